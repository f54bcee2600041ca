#pragma once
// Small scalable drawings made of lines, rectangles and text boxes (calendar grids, in
// practice), held by vector panels. Their look is not stored with the elements: each element
// carries a tag, and a named drawing style (loaded process-wide from "VPStyles.dat") gives every
// tag a line, rectangle or font style.
//
// Colours are 0x00BBGGRR values; the drawing alpha is the style's opacity level when it is 0 or
// more, else the colour's top byte (so a plain colour without an opacity level draws clear).

#include "foundation/xml/xml_dom.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class QPainter;

namespace woc {

class TXMLDocument;

class TElementStyle {
public:
    virtual ~TElementStyle() = default;
    virtual std::unique_ptr<TElementStyle> Clone() const = 0;
    virtual void Assign(const TElementStyle& style);
    virtual void ReadXML(const TXMLNode& node);
    // Adds the style's child to the parent and hands it back.
    virtual void WriteXML(const TXMLNode& parent, TXMLNode& child) const = 0;

    // The drawing colour as 0xAARRGGBB.
    uint32_t ToArgb(uint32_t color) const;

    QByteArray Name;
    int32_t Tag = 0;
    // -1: the alpha comes from the colour's top byte.
    int16_t OpacityLevel = -1;

protected:
    void WriteBase(const TXMLNode& node) const;
};

class TLineStyle : public TElementStyle {
public:
    std::unique_ptr<TElementStyle> Clone() const override;
    void Assign(const TElementStyle& style) override;
    void ReadXML(const TXMLNode& node) override;
    void WriteXML(const TXMLNode& parent, TXMLNode& child) const override;

    int32_t PenColor = 0;
    float PenWidth = 0;
};

class TRectStyle : public TElementStyle {
public:
    std::unique_ptr<TElementStyle> Clone() const override;
    void Assign(const TElementStyle& style) override;
    void ReadXML(const TXMLNode& node) override;
    void WriteXML(const TXMLNode& parent, TXMLNode& child) const override;

    int32_t PenColor = 0;
    int32_t BrushColor = 0;
    float PenWidth = 0;
};

// The font a font style names: plain values, so that styles can be read where no font system
// is running (a QFont is made only for drawing).
struct TStyleFont {
    QString Name;
    int32_t Size = 0;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
};

class TFontStyle : public TElementStyle {
public:
    std::unique_ptr<TElementStyle> Clone() const override;
    void Assign(const TElementStyle& style) override;
    void ReadXML(const TXMLNode& node) override;
    void WriteXML(const TXMLNode& parent, TXMLNode& child) const override;

    int32_t FontColor = 0;
    // None when the style names no font.
    std::unique_ptr<TStyleFont> Font;
    // 0 left, 1 right, 2 centre.
    uint8_t Alignment = 2;
    // 0 top, 1 bottom, 2 centre.
    uint8_t VerticalAlignment = 0;
    // Bits: 1 bold, 2 italic, 4 underline, 8 strike-out.
    uint8_t FontStyle = 0;
    float FontSizeFactor = 1;
};

using TElementStyleList = std::vector<std::unique_ptr<TElementStyle>>;

class TDrawingStyle {
public:
    TDrawingStyle() = default;
    // Reads "dispname", "name", "white_list" and the style children.
    explicit TDrawingStyle(const TXMLNode& node);

    // The name is one of the comma-separated white-list entries (case ignored).
    bool IsWhiteListed(const QByteArray& name) const;

    TElementStyleList Styles;
    QByteArray DisplayName;
    QByteArray Name;
    QByteArray WhiteList;
};

using TDrawingStyleList = std::vector<std::unique_ptr<TDrawingStyle>>;

// The process-wide list (empty until loaded). Main thread only.
TDrawingStyleList& GetDrawingStyleList();
// Clears the list and reads every "drawing_style" child of the document element, from the first
// one on.
void LoadDrawingStyles(TDrawingStyleList& list, const TXMLDocument& document);
TDrawingStyle* FindDrawingStyle(const TDrawingStyleList& list, const QByteArray& name);
TElementStyle* FindStyleByTag(const TElementStyleList& styles, int32_t tag);

class TVectorElement {
public:
    virtual ~TVectorElement() = default;
    virtual void Assign(const TVectorElement& element);
    virtual std::unique_ptr<TVectorElement> Clone() const = 0;
    // Raises EWOCException 649 when drawing fails; an element without a style of its kind draws
    // nothing.
    virtual void Draw(QPainter& painter, double printScale, double renderScale) const = 0;
    // Adds the element's node to the parent; `styleNode` is its style's child (null without one).
    virtual void WriteXML(const TXMLNode& parent, TXMLNode& styleNode) const = 0;
    virtual void ReadXML(const TXMLNode& node);

    std::unique_ptr<TElementStyle> Style;
    int32_t Tag = -1;
    float ScaleX = 1;
    float ScaleY = 1;

protected:
    TXMLNode WriteBase(const TXMLNode& parent, const QByteArray& name, TXMLNode& styleNode) const;
};

class TLineElement : public TVectorElement {
public:
    void Assign(const TVectorElement& element) override;
    std::unique_ptr<TVectorElement> Clone() const override;
    void Draw(QPainter& painter, double printScale, double renderScale) const override;
    void WriteXML(const TXMLNode& parent, TXMLNode& styleNode) const override;
    void ReadXML(const TXMLNode& node) override;

    float X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};

class TRectElement : public TVectorElement {
public:
    void Assign(const TVectorElement& element) override;
    std::unique_ptr<TVectorElement> Clone() const override;
    void Draw(QPainter& painter, double printScale, double renderScale) const override;
    void WriteXML(const TXMLNode& parent, TXMLNode& styleNode) const override;
    void ReadXML(const TXMLNode& node) override;

    float Left = 0, Top = 0, Width = 0, Height = 0;
};

class TTextElement : public TVectorElement {
public:
    void Assign(const TVectorElement& element) override;
    std::unique_ptr<TVectorElement> Clone() const override;
    void Draw(QPainter& painter, double printScale, double renderScale) const override;
    void WriteXML(const TXMLNode& parent, TXMLNode& styleNode) const override;
    void ReadXML(const TXMLNode& node) override;

    float Left = 0, Top = 0, Width = 0, Height = 0;
    QString Text;
    QByteArray FontName;
    int32_t FontSize = 0;
};

class TVectorGraphicDef {
public:
    TVectorGraphicDef() = default;
    TVectorGraphicDef(const TVectorGraphicDef&) = delete;
    TVectorGraphicDef& operator=(const TVectorGraphicDef&) = delete;

    void Assign(const TVectorGraphicDef& source);
    // Nothing unless the node is a "vector_graphic"; styles written with the elements are not
    // read back (they come from the drawing style).
    void ReadXML(const TXMLNode& node);
    void WriteXML(const TXMLNode& parent) const;
    void Draw(QPainter& painter, double printScale, double renderScale) const;

    void SetDrawingStyleName(const QByteArray& name);
    void SetDefaultDrawingStyleName(const QByteArray& name);
    // Gives every element a clone of the named (else the default) style's entry for its tag.
    void ApplyDrawingStyle();
    void SetScaleX(float value);
    void SetScaleY(float value);
    void SetFontName(const QByteArray& name);
    void SetFontSize(int32_t size);

    float Width = 0;
    float Height = 0;
    float MinAspectRatio = 0;
    float MaxAspectRatio = 0;
    float ScaleX = 1;
    float ScaleY = 1;
    std::vector<std::unique_ptr<TVectorElement>> Elements;
    int32_t FontSize = 0;
    QByteArray DrawingStyleName;
    QByteArray DefaultDrawingStyleName;
    QByteArray FontName;
};

} // namespace woc
