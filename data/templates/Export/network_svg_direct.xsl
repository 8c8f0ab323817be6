<?xml version="1.0" encoding="utf-8"?>
<!-- The diagram of a network XML as SVG: busbars as their boxes with their identifiers, lines,
     cables and series elements as the lines of their points, the free texts at their
     baselines. A branch's tooltip names its busbars and the description of its library key,
     read from the library file beside the network file. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
                xmlns="http://www.w3.org/2000/svg">
  <xsl:output method="xml" encoding="utf-8" indent="yes"/>

  <xsl:key name="busbar-by-id" match="element_data_record/busbar" use="id"/>
  <xsl:key name="key-by-name" match="library_data_record/*" use="concat(local-name(), '|', keyname)"/>

  <xsl:variable name="library" select="document(/network_data_file/header_record/libfile, /)"/>

  <xsl:template match="/network_data_file">
    <svg version="1.1" width="{canvas_info/width}" height="{canvas_info/height}"
         viewBox="0 0 {canvas_info/width} {canvas_info/height}">
      <title><xsl:value-of select="header_record/netname"/> - <xsl:value-of select="header_record/statename"/></title>
      <rect x="0" y="0" width="{canvas_info/width}" height="{canvas_info/height}" fill="{canvas_info/colour}"/>
      <g id="branches" fill="none" stroke-width="1">
        <xsl:apply-templates select="element_data_record/line | element_data_record/cable | element_data_record/series_element"/>
      </g>
      <g id="busbars">
        <xsl:apply-templates select="element_data_record/busbar"/>
      </g>
      <g id="texts">
        <xsl:apply-templates select="text_data_record/text"/>
      </g>
    </svg>
  </xsl:template>

  <xsl:template match="busbar">
    <g class="busbar">
      <title><xsl:value-of select="id"/> (<xsl:value-of select="kv"/> kV)</title>
      <rect x="{xcoord}" y="{ycoord}" width="{width}" height="{height}" fill="#000000"/>
      <xsl:if test="idvisible = 'True' or idvisible = 'true'">
        <text x="{idxcoord}" y="{idycoord + 10}" font-family="Arial" font-size="10" fill="#000000">
          <xsl:value-of select="id"/>
        </text>
      </xsl:if>
    </g>
  </xsl:template>

  <xsl:template match="line | cable | series_element">
    <xsl:variable name="kind" select="local-name()"/>
    <xsl:variable name="keyname" select="keyname"/>
    <polyline class="{$kind}">
      <xsl:attribute name="stroke">
        <xsl:choose>
          <xsl:when test="$kind = 'cable'">#0000C0</xsl:when>
          <xsl:when test="$kind = 'series_element'">#C00000</xsl:when>
          <xsl:otherwise>#008000</xsl:otherwise>
        </xsl:choose>
      </xsl:attribute>
      <xsl:if test="$kind = 'cable'">
        <xsl:attribute name="stroke-dasharray">6,3</xsl:attribute>
      </xsl:if>
      <xsl:attribute name="points">
        <xsl:for-each select="section_info/section">
          <xsl:value-of select="concat(x, ',', y)"/>
          <xsl:if test="position() != last()"><xsl:text> </xsl:text></xsl:if>
        </xsl:for-each>
      </xsl:attribute>
      <title>
        <xsl:value-of select="concat(id, ': ', key('busbar-by-id', busbar1)/id, ' - ', key('busbar-by-id', busbar2)/id)"/>
        <xsl:for-each select="$library">
          <xsl:variable name="key" select="key('key-by-name', concat($kind, '|', $keyname))"/>
          <xsl:if test="$key">
            <xsl:value-of select="concat(' (', $key/keyname, ': ', $key/description, ')')"/>
          </xsl:if>
        </xsl:for-each>
      </title>
    </polyline>
    <xsl:if test="symbol_info/id">
      <rect class="{symbol_info/id}" x="{symbol_info/x - 4}" y="{symbol_info/y - 4}" width="8" height="8"
            fill="#FFFFFF" stroke="#C00000"/>
    </xsl:if>
  </xsl:template>

  <xsl:template match="text">
    <g class="text">
      <xsl:if test="text_background/bgcolour">
        <rect x="{text_background/x}" y="{text_background/y}" width="{text_background/width}"
              height="{text_background/height}" fill="{text_background/bgcolour}"/>
      </xsl:if>
      <text x="{xcoord}" y="{ycoord}" font-family="{fontname}" font-size="{fontsize}pt" fill="{fontcolour}">
        <xsl:if test="bold = 'Yes'"><xsl:attribute name="font-weight">bold</xsl:attribute></xsl:if>
        <xsl:if test="italic = 'Yes'"><xsl:attribute name="font-style">italic</xsl:attribute></xsl:if>
        <xsl:if test="rotation != 0">
          <xsl:attribute name="transform">rotate(<xsl:value-of select="-rotation"/>,<xsl:value-of select="xcoord"/>,<xsl:value-of select="ycoord"/>)</xsl:attribute>
        </xsl:if>
        <xsl:value-of select="caption"/>
      </text>
    </g>
  </xsl:template>
</xsl:stylesheet>
