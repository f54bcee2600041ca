/*
 * Reads, writes, copies and paints small drawings whose elements get their look from shared, named
 * styles. LoadDrawingStyles fills a style list from XML, and TVectorGraphicDef::ReadXML builds
 * bare elements that hold a tag and a geometry but no style. ApplyDrawingStyle joins the two by
 * giving each element its own clone of the style entry with the same tag. It must therefore run
 * after both loads, since an element without a style paints nothing. Scales and the fallback font
 * are kept in the graphic and pushed down to its elements, which use them when Draw walks the
 * list.
 */
#include "model/elements/vector_graphic.h"

#include "foundation/errors/woc_error.h"
#include "foundation/xml/xml_doc.h"

#include <QFont>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>

namespace woc {

namespace {

// The cast to unsigned keeps a colour with its top bit set from being written with a minus sign.
// The digits are padded to eight, so 255 becomes "$000000FF".
QByteArray HexColor(int32_t color)
{
    return "$" + QByteArray::number(uint32_t(color), 16).toUpper().rightJustified(8, '0');
}

[[noreturn]] void RaiseDraw(const QByteArray& message, const QByteArray& tag)
{
    throw EWOCException::CreateCode(kErrorVectorDraw, tag, message);
}

// Takes the 0xAARRGGBB order that ToArgb returns, not the order in which styles store their
// colours. QColor wants the alpha last, so the top byte moves to the end.
QColor ToQColor(uint32_t argb)
{
    return QColor(int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF), int(argb >> 24));
}

// Gives null both for an element without a style and for one whose tag matched a style of another
// kind, such as a line element that got a rectangle style. The Draw methods treat the two cases
// alike and paint nothing.
template <class T>
const T* StyleAs(const std::unique_ptr<TElementStyle>& style)
{
    return dynamic_cast<const T*>(style.get());
}

} // namespace

// ---- Element styles ----

uint32_t TElementStyle::ToArgb(uint32_t color) const
{
    // Swaps red and blue on the way from the stored order to the drawing order. With an opacity
    // level of 128, 0x00332211 gives alpha 0x80, red 0x11, green 0x22 and blue 0x33, so the result
    // is 0x80112233. Levels above 255 count as 255, because a larger number would spill out of the
    // alpha byte.
    const uint32_t alpha = OpacityLevel >= 0 ? uint32_t(std::min<int>(OpacityLevel, 255)) : (color >> 24);
    const uint32_t red = color & 0xFF;
    const uint32_t green = (color >> 8) & 0xFF;
    const uint32_t blue = (color >> 16) & 0xFF;
    return (alpha << 24) | (red << 16) | (green << 8) | blue;
}

void TElementStyle::Assign(const TElementStyle& style)
{
    Name = style.Name;
    Tag = style.Tag;
    OpacityLevel = style.OpacityLevel;
}

void TElementStyle::ReadXML(const TXMLNode& node)
{
    Name = GetAttrStrDef(node, "name", {});
    Tag = GetAttrIntDef(node, "tag", 0);
    // Clamped before the narrowing cast, since 70000 put straight into 16 bits would wrap round to
    // 4464. A missing attribute gives -1, which leaves the alpha to the colour itself.
    OpacityLevel = int16_t(std::clamp(GetAttrIntDef(node, "opacity_level", -1), -32768, 32767));
}

void TElementStyle::WriteBase(const TXMLNode& node) const
{
    SetAttrStr(node, "name", Name);
    SetAttrInt(node, "tag", Tag);
    // A negative level is left out, and ReadXML turns the missing attribute back into -1, so the
    // meaning survives a round trip.
    if (OpacityLevel >= 0)
        SetAttrInt(node, "opacity_level", OpacityLevel);
}

std::unique_ptr<TElementStyle> TLineStyle::Clone() const
{
    auto copy = std::make_unique<TLineStyle>();
    copy->Assign(*this);
    return copy;
}

void TLineStyle::Assign(const TElementStyle& style)
{
    TElementStyle::Assign(style);
    // A style of another kind passes on only the base fields; the pen of this one then stays as it
    // was. The rectangle and font styles follow the same rule.
    if (const auto* line = dynamic_cast<const TLineStyle*>(&style)) {
        PenColor = line->PenColor;
        PenWidth = line->PenWidth;
    }
}

void TLineStyle::ReadXML(const TXMLNode& node)
{
    TElementStyle::ReadXML(node);
    PenColor = GetAttrIntDef(node, "pen_color", 0);
    PenWidth = float(GetAttrFloatDef(node, "pen_width", 0));
}

void TLineStyle::WriteXML(const TXMLNode& parent, TXMLNode& child) const
{
    child = TXMLNode(parent).AddChild("line_style");
    WriteBase(child);
    SetAttrStr(child, "pen_color", HexColor(PenColor));
    SetAttrFloat(child, "pen_width", PenWidth, 2);
}

std::unique_ptr<TElementStyle> TRectStyle::Clone() const
{
    auto copy = std::make_unique<TRectStyle>();
    copy->Assign(*this);
    return copy;
}

void TRectStyle::Assign(const TElementStyle& style)
{
    TElementStyle::Assign(style);
    if (const auto* rect = dynamic_cast<const TRectStyle*>(&style)) {
        PenColor = rect->PenColor;
        BrushColor = rect->BrushColor;
        PenWidth = rect->PenWidth;
    }
}

void TRectStyle::ReadXML(const TXMLNode& node)
{
    TElementStyle::ReadXML(node);
    PenColor = GetAttrIntDef(node, "pen_color", 0);
    BrushColor = GetAttrIntDef(node, "brush_color", 0);
    PenWidth = float(GetAttrFloatDef(node, "pen_width", 0));
}

void TRectStyle::WriteXML(const TXMLNode& parent, TXMLNode& child) const
{
    child = TXMLNode(parent).AddChild("rect_style");
    WriteBase(child);
    SetAttrStr(child, "pen_color", HexColor(PenColor));
    SetAttrStr(child, "brush_color", HexColor(BrushColor));
    SetAttrFloat(child, "pen_width", PenWidth, 2);
}

std::unique_ptr<TElementStyle> TFontStyle::Clone() const
{
    auto copy = std::make_unique<TFontStyle>();
    copy->Assign(*this);
    return copy;
}

void TFontStyle::Assign(const TElementStyle& style)
{
    TElementStyle::Assign(style);
    if (const auto* font = dynamic_cast<const TFontStyle*>(&style)) {
        FontColor = font->FontColor;
        // The font is owned through a unique_ptr, so it is copied by value and the two styles
        // never share it. A source without a font also clears the font held here.
        Font = font->Font ? std::make_unique<TStyleFont>(*font->Font) : nullptr;
        Alignment = font->Alignment;
        VerticalAlignment = font->VerticalAlignment;
        FontStyle = font->FontStyle;
        FontSizeFactor = font->FontSizeFactor;
    }
}

void TFontStyle::ReadXML(const TXMLNode& node)
{
    TElementStyle::ReadXML(node);
    FontColor = GetAttrIntDef(node, "fontcolor", 0);
    const int32_t size = GetAttrIntDef(node, "fontsize", 0);
    const QByteArray name = GetAttrStrDef(node, "fontname", {});
    FontSizeFactor = float(GetAttrFloatDef(node, "fontsize_factor", 1));
    Font.reset();
    // Only the four known bits are kept: 19 (binary 10011) becomes 3, which is bold and italic.
    // The bits stay in FontStyle as well as in Font, because TTextElement::Draw reads them from
    // here when the style names no font.
    FontStyle = uint8_t(GetAttrIntDef(node, "fontstyle", 0) & 0x0F);
    // Without a font name no font is made and the size read above is dropped. The text element
    // then draws with the name and size handed to it by its graphic.
    if (!name.isEmpty()) {
        Font = std::make_unique<TStyleFont>();
        Font->Name = QString::fromLatin1(name);
        Font->Size = size;
        Font->Bold = FontStyle & 1;
        Font->Italic = FontStyle & 2;
        Font->Underline = FontStyle & 4;
        Font->StrikeOut = FontStyle & 8;
    }
    // Stored one above the value, so that 0 (or none) means the default.
    const int32_t alignment = GetAttrIntDef(node, "alignment", 0);
    // A stored 1, 2 or 3 becomes 0, 1 or 2. Zero, a missing attribute and values out of range fall
    // back to centre here, but to top for the vertical alignment below.
    Alignment = alignment <= 0 || alignment > 3 ? 2 : uint8_t(alignment - 1);
    const int32_t vertical = GetAttrIntDef(node, "vertical_alignment", 0);
    VerticalAlignment = vertical <= 0 || vertical > 3 ? 0 : uint8_t(vertical - 1);
}

void TFontStyle::WriteXML(const TXMLNode& parent, TXMLNode& child) const
{
    child = TXMLNode(parent).AddChild("font_style");
    WriteBase(child);
    SetAttrStr(child, "fontcolor", HexColor(FontColor));
    if (Font) {
        SetAttrStr(child, "fontname", Font->Name.toUtf8());
        SetAttrInt(child, "fontsize", Font->Size);
    }
    SetAttrFloat(child, "fontsize_factor", FontSizeFactor, 2);
    // Adds back the one that ReadXML takes off. Both places must change together, or each save and
    // load would shift the alignment.
    SetAttrInt(child, "alignment", Alignment + 1);
    SetAttrInt(child, "vertical_alignment", VerticalAlignment + 1);
    SetAttrInt(child, "fontstyle", FontStyle);
}

// ---- Drawing styles ----

TDrawingStyle::TDrawingStyle(const TXMLNode& node)
{
    DisplayName = GetAttrStrDef(node, "dispname", {});
    Name = GetAttrStrDef(node, "name", {});
    WhiteList = GetAttrStrDef(node, "white_list", {});
    // A node without children still gives a usable style with its names, only with an empty style
    // list.
    if (!node.HasChildNodes())
        return;
    Styles.clear();
    for (TXMLNode child = node.FirstChild(); !child.IsNull(); child = child.NextSibling()) {
        if (!child.IsElement())
            continue;
        const QByteArray name = child.NodeName();
        std::unique_ptr<TElementStyle> style;
        // These names are compared with their case, unlike the element names in
        // TVectorGraphicDef::ReadXML. A child of another name is skipped and does not stop the
        // reading.
        if (name == "rect_style")
            style = std::make_unique<TRectStyle>();
        else if (name == "line_style")
            style = std::make_unique<TLineStyle>();
        else if (name == "font_style")
            style = std::make_unique<TFontStyle>();
        else
            continue;
        style->ReadXML(child);
        Styles.push_back(std::move(style));
    }
}

bool TDrawingStyle::IsWhiteListed(const QByteArray& name) const
{
    for (const QByteArray& entry : WhiteList.split(',')) {
        // Entries are trimmed, so "a, B" matches "b", but the name passed in is compared as it is
        // and must carry no blanks of its own.
        if (entry.trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

TDrawingStyleList& GetDrawingStyleList()
{
    static TDrawingStyleList list;
    return list;
}

void LoadDrawingStyles(TDrawingStyleList& list, const TXMLDocument& document)
{
    // This destroys the old styles, so pointers obtained from FindDrawingStyle or FindStyleByTag
    // before a reload must not be kept. Elements are not affected, because they hold clones. The
    // list also ends up empty when the document has no root.
    list.clear();
    const TXMLNode root = document.DocumentElement();
    if (root.IsNull())
        return;
    TXMLNode node = root.FirstChild();
    while (!node.IsNull() && node.NodeName().compare("drawing_style", Qt::CaseInsensitive) != 0)
        node = node.NextSibling();
    for (; !node.IsNull(); node = node.NextSibling()) {
        if (node.IsElement() && node.NodeName().compare("drawing_style", Qt::CaseInsensitive) == 0)
            list.push_back(std::make_unique<TDrawingStyle>(node));
    }
}

TDrawingStyle* FindDrawingStyle(const TDrawingStyleList& list, const QByteArray& name)
{
    for (const auto& style : list) {
        // The first match wins when two styles share a name. The list keeps ownership of the
        // result.
        if (style->Name.compare(name, Qt::CaseInsensitive) == 0)
            return style.get();
    }
    return nullptr;
}

// With duplicate tags the first entry is used. Null is an ordinary answer, which ApplyDrawingStyle
// turns into an element without a style.
TElementStyle* FindStyleByTag(const TElementStyleList& styles, int32_t tag)
{
    for (const auto& style : styles) {
        if (style->Tag == tag)
            return style.get();
    }
    return nullptr;
}

// ---- Vector elements ----

void TVectorElement::Assign(const TVectorElement& element)
{
    // The style is cloned, so changing or restyling the copy leaves the source element alone.
    // Because it travels with the element, a cloned element can be drawn without another
    // ApplyDrawingStyle.
    Style = element.Style ? element.Style->Clone() : nullptr;
    Tag = element.Tag;
    ScaleX = element.ScaleX;
    ScaleY = element.ScaleY;
}

void TVectorElement::ReadXML(const TXMLNode& node)
{
    // The default is -1 while a style without a tag gets 0, so an untagged element does not pick
    // up an untagged style by accident.
    Tag = GetAttrIntDef(node, "tag", -1);
}

TXMLNode TVectorElement::WriteBase(const TXMLNode& parent, const QByteArray& name, TXMLNode& styleNode) const
{
    TXMLNode node = TXMLNode(parent).AddChild(name);
    SetAttrInt(node, "tag", Tag);
    // Reset first, so that a null node tells the caller that no style child was written, whatever
    // the variable held before. TTextElement::WriteXML depends on this.
    styleNode = TXMLNode();
    if (Style)
        Style->WriteXML(node, styleNode);
    return node;
}

void TLineElement::Assign(const TVectorElement& element)
{
    TVectorElement::Assign(element);
    if (const auto* line = dynamic_cast<const TLineElement*>(&element)) {
        X1 = line->X1;
        Y1 = line->Y1;
        X2 = line->X2;
        Y2 = line->Y2;
    }
}

std::unique_ptr<TVectorElement> TLineElement::Clone() const
{
    auto copy = std::make_unique<TLineElement>();
    copy->Assign(*this);
    return copy;
}

void TLineElement::Draw(QPainter& painter, double, double) const
{
    const auto* style = StyleAs<TLineStyle>(Style);
    if (!style)
        return;
    static const QByteArray tag = "VectorGraphics.TLineElement.Draw";
    if (!painter.isActive())
        RaiseDraw("Pen.Create failed", tag);
    // Qt draws a pen of width 0 as a thin line one pixel wide, so leaving early is what makes a
    // zero width invisible.
    if (style->PenWidth <= 0)
        return;
    QPen pen(ToQColor(style->ToArgb(uint32_t(style->PenColor))));
    pen.setWidthF(style->PenWidth);
    // The pen and the render hints are put back by the matching restore, so they do not carry over
    // to the next element or to the caller.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(pen);
    painter.drawLine(QPointF(X1 * ScaleX, Y1 * ScaleY), QPointF(X2 * ScaleX, Y2 * ScaleY));
    painter.restore();
}

void TLineElement::WriteXML(const TXMLNode& parent, TXMLNode& styleNode) const
{
    const TXMLNode node = WriteBase(parent, "line", styleNode);
    SetAttrFloat(node, "x1", X1, 2);
    SetAttrFloat(node, "y1", Y1, 2);
    SetAttrFloat(node, "x2", X2, 2);
    SetAttrFloat(node, "y2", Y2, 2);
}

void TLineElement::ReadXML(const TXMLNode& node)
{
    TVectorElement::ReadXML(node);
    X1 = float(GetAttrFloatDef(node, "x1", 0));
    Y1 = float(GetAttrFloatDef(node, "y1", 0));
    X2 = float(GetAttrFloatDef(node, "x2", 0));
    Y2 = float(GetAttrFloatDef(node, "y2", 0));
}

void TRectElement::Assign(const TVectorElement& element)
{
    TVectorElement::Assign(element);
    if (const auto* rect = dynamic_cast<const TRectElement*>(&element)) {
        Left = rect->Left;
        Top = rect->Top;
        Width = rect->Width;
        Height = rect->Height;
    }
}

std::unique_ptr<TVectorElement> TRectElement::Clone() const
{
    auto copy = std::make_unique<TRectElement>();
    copy->Assign(*this);
    return copy;
}

void TRectElement::Draw(QPainter& painter, double, double) const
{
    const auto* style = StyleAs<TRectStyle>(Style);
    if (!style)
        return;
    static const QByteArray tag = "VectorGraphics.TRectElement.Draw";
    if (!painter.isActive())
        RaiseDraw("Pen.Create failed", tag);
    const double w = style->PenWidth;
    // A pen is centred on the line it follows, so the outline is moved in by half its width to
    // keep the stroke within the box. With left 10, width 100, scale 1 and a pen of 2, the outline
    // starts at 11 and is 97 wide. The pen width itself is not scaled.
    const QRectF outline(Left * ScaleX + w / 2, Top * ScaleY + w / 2, Width * ScaleX - w - 1, Height * ScaleY - w - 1);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (w > 0) {
        QPen pen(ToQColor(style->ToArgb(uint32_t(style->PenColor))));
        pen.setWidthF(w);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(outline);
    }
    // Steps in by another half pen width to the inner edge of the stroke, so a translucent fill
    // does not mix with the border. In the example above the fill starts at 12 and is 95 wide.
    // Without a pen it equals the outline.
    const QRectF inner = outline.adjusted(w / 2, w / 2, -w / 2, -w / 2);
    // A box smaller than its border leaves a negative size here, and then there is nothing to
    // fill.
    if (inner.width() > 0 && inner.height() > 0)
        painter.fillRect(inner, ToQColor(style->ToArgb(uint32_t(style->BrushColor))));
    painter.restore();
}

void TRectElement::WriteXML(const TXMLNode& parent, TXMLNode& styleNode) const
{
    const TXMLNode node = WriteBase(parent, "rect", styleNode);
    SetAttrFloat(node, "left", Left, 2);
    SetAttrFloat(node, "top", Top, 2);
    SetAttrFloat(node, "width", Width, 2);
    SetAttrFloat(node, "height", Height, 2);
}

void TRectElement::ReadXML(const TXMLNode& node)
{
    TVectorElement::ReadXML(node);
    Left = float(GetAttrFloatDef(node, "left", 0));
    Top = float(GetAttrFloatDef(node, "top", 0));
    Width = float(GetAttrFloatDef(node, "width", 0));
    Height = float(GetAttrFloatDef(node, "height", 0));
}

void TTextElement::Assign(const TVectorElement& element)
{
    TVectorElement::Assign(element);
    if (const auto* text = dynamic_cast<const TTextElement*>(&element)) {
        Left = text->Left;
        Top = text->Top;
        Width = text->Width;
        Height = text->Height;
        Text = text->Text;
        FontName = text->FontName;
        FontSize = text->FontSize;
    }
}

std::unique_ptr<TVectorElement> TTextElement::Clone() const
{
    auto copy = std::make_unique<TTextElement>();
    copy->Assign(*this);
    return copy;
}

void TTextElement::Draw(QPainter& painter, double printScale, double renderScale) const
{
    const auto* style = StyleAs<TFontStyle>(Style);
    if (!style)
        return;
    static const QByteArray tag = "VectorGraphics.TTextElement.Draw";
    if (!painter.isActive())
        RaiseDraw("Stringformat: Creation failed", tag);
    // Fonts exist only where the font system runs.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        RaiseDraw("Error converting font", tag);
    Qt::Alignment flags;
    flags |= style->Alignment == 0 ? Qt::AlignLeft : style->Alignment == 1 ? Qt::AlignRight : Qt::AlignHCenter;
    flags |= style->VerticalAlignment == 0   ? Qt::AlignTop
             : style->VerticalAlignment == 1 ? Qt::AlignBottom
                                             : Qt::AlignVCenter;
    QFont font;
    double points = FontSize;
    if (style->Font) {
        font.setFamily(style->Font->Name);
        font.setBold(style->Font->Bold);
        font.setItalic(style->Font->Italic);
        font.setUnderline(style->Font->Underline);
        font.setStrikeOut(style->Font->StrikeOut);
        // A font named by the style brings its own size, which replaces the FontSize of the
        // element.
        points = style->Font->Size;
    } else {
        font.setFamily(QString::fromLatin1(FontName));
        font.setBold(style->FontStyle & 1);
        font.setItalic(style->FontStyle & 2);
        font.setUnderline(style->FontStyle & 4);
        font.setStrikeOut(style->FontStyle & 8);
    }
    // Points to millimetres, then to pixels.
    const double pixels = points * printScale * style->FontSizeFactor / 2.835 * renderScale;
    // Written as a negated comparison so that NaN is refused along with zero and negative sizes. A
    // text element whose size was never set therefore raises here instead of drawing nothing.
    if (!(pixels > 0) || pixels > 1e5)
        RaiseDraw("Error converting font", tag);
    // Qt turns point sizes into pixels with the resolution of the device, so that resolution is
    // divided out beforehand. At 96 dpi the 42.3 pixels become about 31.7 points, which Qt renders
    // as 42.3 pixels again.
    const int dpi = painter.device() ? painter.device()->logicalDpiY() : 96;
    font.setPointSizeF(pixels * 72.0 / (dpi > 0 ? dpi : 96));
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setFont(font);
    painter.setPen(ToQColor(style->ToArgb(uint32_t(style->FontColor))));
    painter.drawText(QRectF(Left * ScaleX, Top * ScaleY, Width * ScaleX, Height * ScaleY), int(flags), Text);
    painter.restore();
}

void TTextElement::WriteXML(const TXMLNode& parent, TXMLNode& styleNode) const
{
    const TXMLNode node = WriteBase(parent, "text", styleNode);
    const auto* style = StyleAs<TFontStyle>(Style);
    // The font actually in effect goes onto the style child when there is one, else onto the text
    // node itself. The choice between the two fonts below is the same as in Draw.
    const TXMLNode pdfNode = styleNode.IsNull() ? node : styleNode;
    if (style && style->Font) {
        SetAttrStr(pdfNode, "pdf_fontname", style->Font->Name.toUtf8());
        SetAttrInt(pdfNode, "pdf_fontsize", style->Font->Size);
    } else {
        SetAttrStr(pdfNode, "pdf_fontname", FontName);
        SetAttrInt(pdfNode, "pdf_fontsize", FontSize);
    }
    SetAttrFloat(node, "left", Left, 2);
    SetAttrFloat(node, "top", Top, 2);
    SetAttrFloat(node, "width", Width, 2);
    SetAttrFloat(node, "height", Height, 2);
    SetAttrWideStr(node, "text", Text);
}

void TTextElement::ReadXML(const TXMLNode& node)
{
    // The font name and size are not read here; TVectorGraphicDef::ReadXML hands them over after
    // this call.
    TVectorElement::ReadXML(node);
    Left = float(GetAttrFloatDef(node, "left", 0));
    Top = float(GetAttrFloatDef(node, "top", 0));
    Width = float(GetAttrFloatDef(node, "width", 0));
    Height = float(GetAttrFloatDef(node, "height", 0));
    Text = GetAttrWideStrDef(node, "text", {});
}

// ---- Vector graphic ----

void TVectorGraphicDef::Assign(const TVectorGraphicDef& source)
{
    // Assigning a graphic to itself would otherwise clear the very elements that are about to be
    // cloned.
    if (&source == this)
        return;
    DrawingStyleName = source.DrawingStyleName;
    Width = source.Width;
    Height = source.Height;
    MinAspectRatio = source.MinAspectRatio;
    MaxAspectRatio = source.MaxAspectRatio;
    Elements.clear();
    for (const auto& element : source.Elements)
        Elements.push_back(element->Clone());
    // Called after the cloning, because the setters also pass the font on to the text elements now
    // in the list.
    SetFontName(source.FontName);
    SetFontSize(source.FontSize);
}

void TVectorGraphicDef::ReadXML(const TXMLNode& node)
{
    // A wrong node leaves the graphic as it was, since this test comes before the old elements are
    // cleared.
    if (node.IsNull() || node.NodeName().compare("vector_graphic", Qt::CaseInsensitive) != 0)
        return;
    Elements.clear();
    Width = float(GetAttrFloatDef(node, "width", 0));
    Height = float(GetAttrFloatDef(node, "height", 0));
    MinAspectRatio = float(GetAttrFloatDef(node, "min_ar", 0));
    MaxAspectRatio = float(GetAttrFloatDef(node, "max_ar", 0));
    DrawingStyleName = GetAttrStrDef(node, "drawing_style", {});
    for (TXMLNode child = node.FirstChild(); !child.IsNull(); child = child.NextSibling()) {
        if (!child.IsElement())
            continue;
        const QByteArray name = child.NodeName().toLower();
        std::unique_ptr<TVectorElement> element;
        if (name == "rect")
            element = std::make_unique<TRectElement>();
        else if (name == "line")
            element = std::make_unique<TLineElement>();
        else if (name == "text")
            element = std::make_unique<TTextElement>();
        else
            continue;
        element->ReadXML(child);
        // New elements start with a scale of 1, so the scale set on the graphic earlier has to be
        // handed on. This lets SetScaleX and SetScaleY be called before or after reading.
        element->ScaleX = ScaleX;
        element->ScaleY = ScaleY;
        if (auto* text = dynamic_cast<TTextElement*>(element.get())) {
            text->FontName = FontName;
            text->FontSize = FontSize;
        }
        Elements.push_back(std::move(element));
    }
}

void TVectorGraphicDef::WriteXML(const TXMLNode& parent) const
{
    const TXMLNode node = TXMLNode(parent).AddChild("vector_graphic");
    SetAttrFloat(node, "width", Width, 2);
    SetAttrFloat(node, "height", Height, 2);
    SetAttrFloat(node, "min_ar", MinAspectRatio, 2);
    SetAttrFloat(node, "max_ar", MaxAspectRatio, 2);
    SetAttrStr(node, "drawing_style", DrawingStyleName, true);
    SetAttrFloat(node, "version", 1, 2);
    for (const auto& element : Elements) {
        TXMLNode styleNode;
        element->WriteXML(node, styleNode);
    }
}

void TVectorGraphicDef::Draw(QPainter& painter, double printScale, double renderScale) const
{
    // Elements are painted in list order, so later ones cover earlier ones. An exception from one
    // element passes through and the rest are not drawn.
    for (const auto& element : Elements)
        element->Draw(painter, printScale, renderScale);
}

void TVectorGraphicDef::SetDrawingStyleName(const QByteArray& name)
{
    DrawingStyleName = name;
    ApplyDrawingStyle();
}

void TVectorGraphicDef::SetDefaultDrawingStyleName(const QByteArray& name)
{
    DefaultDrawingStyleName = name;
    ApplyDrawingStyle();
}

void TVectorGraphicDef::ApplyDrawingStyle()
{
    // The default is used only while no name is set. A name that is set but not found in the list
    // does not fall back to it.
    const QByteArray& name = !DrawingStyleName.isEmpty() ? DrawingStyleName : DefaultDrawingStyleName;
    if (name.isEmpty())
        return;
    const TDrawingStyle* style = FindDrawingStyle(GetDrawingStyleList(), name);
    // With no name, or with an unknown one, the elements keep the styles they have. That includes
    // the time before the style list is loaded, so this has to be called again after loading.
    if (!style)
        return;
    for (const auto& element : Elements) {
        const TElementStyle* entry = FindStyleByTag(style->Styles, element->Tag);
        // The old style is destroyed even when the same one is applied again, so pointers to an
        // element's style do not outlive this call. A tag missing from the drawing style removes
        // the style, and the element stops being drawn.
        element->Style = entry ? entry->Clone() : nullptr;
    }
}

void TVectorGraphicDef::SetScaleX(float value)
{
    ScaleX = value;
    for (const auto& element : Elements)
        element->ScaleX = value;
}

void TVectorGraphicDef::SetScaleY(float value)
{
    ScaleY = value;
    for (const auto& element : Elements)
        element->ScaleY = value;
}

void TVectorGraphicDef::SetFontName(const QByteArray& name)
{
    // Kept in the graphic as well as in the elements, so that text elements read later receive it
    // too. Lines and rectangles have no font and are passed over.
    FontName = name;
    for (const auto& element : Elements) {
        if (auto* text = dynamic_cast<TTextElement*>(element.get()))
            text->FontName = name;
    }
}

void TVectorGraphicDef::SetFontSize(int32_t size)
{
    FontSize = size;
    for (const auto& element : Elements) {
        if (auto* text = dynamic_cast<TTextElement*>(element.get()))
            text->FontSize = size;
    }
}

} // namespace woc
