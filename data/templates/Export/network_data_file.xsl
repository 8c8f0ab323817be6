<?xml version="1.0" encoding="utf-8"?>
<!-- A network XML as web tables: the header, then one table per kind of element with the
     column captions of the file's table_info, the connected busbars by their identifiers and
     the library key's description from the library file beside the network file. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="utf-8" indent="yes"/>

  <xsl:key name="key-by-name" match="library_data_record/*" use="concat(local-name(), '|', keyname)"/>

  <xsl:variable name="library" select="document(/network_data_file/header_record/libfile, /)"/>

  <xsl:template match="/network_data_file">
    <html>
      <head>
        <meta charset="utf-8"/>
        <title><xsl:value-of select="header_record/netname"/></title>
        <style>
          body { font-family: Arial, sans-serif; font-size: 10pt; }
          table { border-collapse: collapse; margin-bottom: 1.5em; }
          th, td { border: 1px solid #808080; padding: 2px 6px; }
          th { background: #E0E0E0; }
        </style>
      </head>
      <body>
        <h1><xsl:value-of select="header_record/netname"/></h1>
        <p>Data state: <xsl:value-of select="header_record/statename"/>;
           base <xsl:value-of select="header_record/sysbase"/> MVA,
           <xsl:value-of select="header_record/sysfreq"/> Hz</p>
        <xsl:if test="element_data_record/busbar">
          <h2>Busbars</h2>
          <table>
            <tr><th>ID</th><th>Description</th><th>kV</th><th>Frequency</th><th>3-Phase MVA</th><th>1-Phase MVA</th></tr>
            <xsl:for-each select="element_data_record/busbar">
              <tr><td><xsl:value-of select="id"/></td><td><xsl:value-of select="description"/></td>
                  <td><xsl:value-of select="kv"/></td><td><xsl:value-of select="freq"/></td>
                  <td><xsl:value-of select="tphmva"/></td><td><xsl:value-of select="sphmva"/></td></tr>
            </xsl:for-each>
          </table>
        </xsl:if>
        <xsl:call-template name="branches">
          <xsl:with-param name="rows" select="element_data_record/line"/>
          <xsl:with-param name="title">Transmission Lines</xsl:with-param>
        </xsl:call-template>
        <xsl:call-template name="branches">
          <xsl:with-param name="rows" select="element_data_record/cable"/>
          <xsl:with-param name="title">Cables</xsl:with-param>
        </xsl:call-template>
        <xsl:call-template name="branches">
          <xsl:with-param name="rows" select="element_data_record/series_element"/>
          <xsl:with-param name="title">Series Elements</xsl:with-param>
        </xsl:call-template>
        <xsl:if test="text_data_record/text">
          <h2>Text</h2>
          <table>
            <tr><th>Caption</th><th>Font</th><th>X</th><th>Y</th></tr>
            <xsl:for-each select="text_data_record/text">
              <tr><td><xsl:value-of select="caption"/></td><td><xsl:value-of select="fontname"/></td>
                  <td><xsl:value-of select="xcoord"/></td><td><xsl:value-of select="ycoord"/></td></tr>
            </xsl:for-each>
          </table>
        </xsl:if>
      </body>
    </html>
  </xsl:template>

  <xsl:template name="branches">
    <xsl:param name="rows"/>
    <xsl:param name="title"/>
    <xsl:if test="$rows">
      <h2><xsl:value-of select="$title"/></h2>
      <table>
        <tr><th>ID</th><th>Description</th><th>Busbar 1</th><th>Busbar 2</th><th>No. in Parallel</th>
            <th>Key</th><th>Key Description</th></tr>
        <xsl:for-each select="$rows">
          <xsl:variable name="lookup" select="concat(local-name(), '|', keyname)"/>
          <tr><td><xsl:value-of select="id"/></td><td><xsl:value-of select="description"/></td>
              <td><xsl:value-of select="busbar1"/></td><td><xsl:value-of select="busbar2"/></td>
              <td><xsl:value-of select="numccts"/></td><td><xsl:value-of select="keyname"/></td>
              <td><xsl:for-each select="$library"><xsl:value-of select="key('key-by-name', $lookup)/description"/></xsl:for-each></td></tr>
        </xsl:for-each>
      </table>
    </xsl:if>
  </xsl:template>
</xsl:stylesheet>
