<?xml version="1.0" encoding="UTF-8"?>
<!-- Turns a saved DVD slide show into the play-order file of the show renderer and of a disc
     order. The show's pages: 1 the menu, 2 the pictures in playing order (one frame each),
     3 the disc label, 4 the inlay. Frames without a picture are left out; the timing comes from
     the show's style file, which the renderer reads itself. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="xml" version="1.0" encoding="UTF-8" indent="yes"/>
  <xsl:strip-space elements="*"/>

  <xsl:template match="/">
    <xsl:apply-templates select="product_def"/>
  </xsl:template>

  <xsl:template match="product_def">
    <photoshowOrder version="1.0">
      <xsl:attribute name="product"><xsl:value-of select="@product_id"/></xsl:attribute>
      <xsl:if test="@imgmin"><xsl:attribute name="minImages"><xsl:value-of select="@imgmin"/></xsl:attribute></xsl:if>
      <xsl:if test="@imgmax"><xsl:attribute name="maxImages"><xsl:value-of select="@imgmax"/></xsl:attribute></xsl:if>
      <menu>
        <xsl:apply-templates select="page_def[1]//label_def" mode="text"/>
      </menu>
      <slides>
        <xsl:attribute name="count"><xsl:value-of select="count(page_def[2]//photo_def/file[@filename != ''])"/></xsl:attribute>
        <xsl:for-each select="page_def[2]//photo_def/file[@filename != '']">
          <slide>
            <xsl:attribute name="number"><xsl:value-of select="position()"/></xsl:attribute>
            <xsl:attribute name="file"><xsl:value-of select="translate(@filename, '\', '/')"/></xsl:attribute>
            <xsl:if test="@width"><xsl:attribute name="width"><xsl:value-of select="@width"/></xsl:attribute></xsl:if>
            <xsl:if test="@height"><xsl:attribute name="height"><xsl:value-of select="@height"/></xsl:attribute></xsl:if>
            <xsl:if test="@transferid"><xsl:attribute name="transferid"><xsl:value-of select="@transferid"/></xsl:attribute></xsl:if>
          </slide>
        </xsl:for-each>
      </slides>
      <discLabel>
        <xsl:apply-templates select="page_def[3]//label_def" mode="text"/>
      </discLabel>
      <inlay>
        <xsl:apply-templates select="page_def[4]//label_def" mode="text"/>
      </inlay>
    </photoshowOrder>
  </xsl:template>

  <!-- One text per label: its paragraphs joined by line breaks; empty labels are left out. -->
  <xsl:template match="label_def" mode="text">
    <xsl:if test="text/paragraph[@value != '']">
      <text>
        <xsl:for-each select="text/paragraph">
          <xsl:if test="position() &gt; 1"><xsl:text>&#10;</xsl:text></xsl:if>
          <xsl:value-of select="@value"/>
        </xsl:for-each>
      </text>
    </xsl:if>
  </xsl:template>
</xsl:stylesheet>
