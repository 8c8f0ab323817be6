<?xml version="1.0" encoding="utf-8"?>
<!-- A library XML as web tables: the header, then one table per kind of key, in the order the
     kinds first come in the file. Each row holds a key's plain values; curves, windings, stages
     and other nested records are left to the XML itself. The columns take the captions of the
     file's table_info where it gives one caption for each plain value, and the values' own names
     where it does not. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="utf-8" indent="yes"/>

  <xsl:key name="records-by-kind" match="library_data_record/*" use="local-name()"/>

  <xsl:template match="/library_data_file">
    <html>
      <head>
        <meta charset="utf-8"/>
        <title>Library Data</title>
        <style>
          body { font-family: Arial, sans-serif; font-size: 10pt; }
          table { border-collapse: collapse; margin-bottom: 1.5em; }
          th, td { border: 1px solid #808080; padding: 2px 6px; }
          th { background: #E0E0E0; }
        </style>
      </head>
      <body>
        <h1>Library Data</h1>
        <p>Version <xsl:value-of select="header_record/version"/>,
           exported <xsl:value-of select="header_record/export_date"/></p>
        <xsl:for-each select="library_data_record/*[generate-id() = generate-id(key('records-by-kind', local-name())[1])]">
          <xsl:variable name="kind" select="local-name()"/>
          <xsl:variable name="info" select="/library_data_file/table_info/*[local-name() = $kind]"/>
          <xsl:variable name="first" select="."/>
          <h2>
            <xsl:choose>
              <xsl:when test="$info/title"><xsl:value-of select="$info/title"/></xsl:when>
              <xsl:otherwise><xsl:value-of select="$kind"/></xsl:otherwise>
            </xsl:choose>
          </h2>
          <xsl:variable name="values" select="$first/*[not(*)][not(self::memo or self::doclist or self::keyid or self::keyversion)]"/>
          <xsl:variable name="captions" select="$info//*[starts-with(local-name(), 'col') or starts-with(local-name(), 'botcol')][not(*)]"/>
          <table>
            <tr>
              <xsl:choose>
                <xsl:when test="count($captions) = count($values)">
                  <xsl:for-each select="$captions">
                    <th><xsl:value-of select="."/></th>
                  </xsl:for-each>
                </xsl:when>
                <xsl:otherwise>
                  <xsl:for-each select="$values">
                    <th><xsl:value-of select="local-name()"/></th>
                  </xsl:for-each>
                </xsl:otherwise>
              </xsl:choose>
            </tr>
            <xsl:for-each select="key('records-by-kind', $kind)">
              <tr>
                <xsl:for-each select="*[not(*)][not(self::memo or self::doclist or self::keyid or self::keyversion)]">
                  <td><xsl:value-of select="."/></td>
                </xsl:for-each>
              </tr>
            </xsl:for-each>
          </table>
        </xsl:for-each>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
