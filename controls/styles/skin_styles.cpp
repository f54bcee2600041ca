/*
 * Fills the style objects of the skinned controls from their style-sheet elements and turns a font
 * style into a QFont. Each DoReadStyle starts with the master, because that copy replaces the
 * whole object and would wipe out attributes read earlier. Named fonts are looked up while the
 * element is read, so a font style has to be in the registry before the button or label that
 * refers to it.
 */
#include "controls/styles/skin_styles.h"

namespace woc {

namespace {

// The class library's default font.
constexpr char kDefaultFontName[] = "MS Sans Serif";
// Negative like the results of StyleFontHeight, and equal to 8 points there: 8 x 96 / 72 = 10.67,
// rounded to 11.
constexpr int32_t kDefaultFontHeight = -11;

// Adds the style bit when the Boolean attribute reads true; false never removes one.
void AddFontStyleFlag(const TXMLNode& element, const QByteArray& name, TFontStyles flag, TWOCFont& font)
{
    if (ReadStyleAttrBool(element, name, false))
        font.SetStyle(font.GetStyle() | flag);
}

} // namespace

int32_t StyleFontHeight(int32_t points)
{
    // For example 9 points give -12, and 10 points (13.33 before rounding) give -13.
    return -MulDiv(points, 96, 72);
}

// Makes a font style usable before anything is read: an element without name or size still has a
// face and a height.
TStyleSheetFontStyle::TStyleSheetFontStyle()
{
    Font.SetName(kDefaultFontName);
    Font.SetHeight(kDefaultFontHeight);
}

// Carries over the face, the size and the four style bits. Colour, shadow colour, Charset and
// Pitch are not passed to the QFont.
QFont TStyleSheetFontStyle::ToQFont() const
{
    QFont font(ResolveFontFamily(Utf8ToWide(Font.GetName())));
    // QFont accepts only pixel sizes above 0. A height of 0 therefore leaves Qt's default size,
    // and the sign is dropped: -11 gives 11 pixels.
    if (Font.GetHeight() != 0)
        font.setPixelSize(std::abs(Font.GetHeight()));
    const TFontStyles style = Font.GetStyle();
    font.setBold((style & fsBold) != 0);
    font.setItalic((style & fsItalic) != 0);
    font.setUnderline((style & fsUnderline) != 0);
    font.setStrikeOut((style & fsStrikeOut) != 0);
    return font;
}

void TStyleSheetFontStyle::DoReadStyle(const TXMLNode& element)
{
    ReadStyleMaster(*this, element, "font", nullptr);
    ReadStyleInt(element, "charset", Charset);
    // The font's colour is reached by getter and setter only, so it is read through a local
    // variable. Starting from the present colour keeps the master's one when the attribute is
    // missing.
    uint32_t color = Font.GetColor();
    ReadStyleColor(element, "color", color);
    Font.SetColor(color);
    Font.SetName(ReadStyleAttrStr(element, "name", Font.GetName()));
    ReadStyleInt(element, "pitch", Pitch);
    // The test is needed because the fallback 0 would otherwise replace the master's height with
    // 0.
    if (StyleAttrIsSet(element, "size"))
        Font.SetHeight(StyleFontHeight(ReadStyleAttrInt(element, "size", 0)));
    AddFontStyleFlag(element, "underline", fsUnderline, Font);
    AddFontStyleFlag(element, "bold", fsBold, Font);
    AddFontStyleFlag(element, "italic", fsItalic, Font);
    AddFontStyleFlag(element, "strikeout", fsStrikeOut, Font);
    ReadStyleColor(element, "shadow_color", ShadowColor);
}

void TButtonStyle::DoReadStyle(const TXMLNode& element)
{
    ReadStyleMaster(*this, element, "button", "ButtonsData (%s)-> Master invalid ");
    ReadStyleInt(element, "auto_updown", AutoUpDown);
    // Button enumerations use ReadEnumIfSet, so an empty back_painting keeps the current value.
    // The label, panel, splitter and progress kinds use ReadEnum, where the same empty text
    // reaches the parser and raises.
    ReadEnumIfSet(element, "back_painting", BackPainting, StrToBackPainting);
    ReadStyleBorders(element, "border", BorderTop, BorderRight, BorderBottom, BorderLeft);
    ReadStyleBorders(element, "bg_border", BgBorderTop, BgBorderRight, BgBorderBottom, BgBorderLeft);
    ReadEnumIfSet(element, "buffer_method", BufferMethod, StrToBufferMethod);
    ReadEnumIfSet(element, "center_drawing", CenterDrawing, StrToCenterDrawing);
    ReadStyleColor(element, "color", Color);
    ReadStyleBool(element, "exclusive", Exclusive);
    ReadStyleText(element, "image_id_mask", ImageIdMask);
    ReadStyleText(element, "indiv_path", IndivPath);
    ReadStyleInt(element, "inner_spacing", InnerSpacing);
    ReadStyleBool(element, "show_hint", ShowHint);
    ReadStyleBool(element, "tab_stop", TabStop);
    ReadStyleBool(element, "transparent", Transparent);
    ReadStyleColor(element, "transparent_color", TransparentColor);
    ReadStyleBool(element, "allow_set_max_constraints", AllowSetMaxConstraints);
    ReadStyleBool(element, "message_after_paint", MessageAfterPaint);
    ReadStyleInt(element, "minimum_width", MinimumWidth);
    ReadStyleInt(element, "minimum_height", MinimumHeight);
    ReadEnumIfSet(element, "dyn_resize_direction", DynResizeDirection, StrToResizeDirection);
    ReadStyleCursor(element, "cursor", Cursor);
    ReadEnumIfSet(element, "indiv_image_usage", IndivImageUsage, StrToIndivImageUsage);
    ReadStyleInt(element, "press_offset_x", PressOffsetX);
    ReadStyleInt(element, "press_offset_y", PressOffsetY);
    ReadEnumIfSet(element, "use_caption", UseCaption, StrToUseCaption);
    ReadEnumIfSet(element, "fill_space", FillSpace, StrToFillSpace);
    // The slots are addressed by name because the reading order differs from the slot order. A
    // slot without its attribute keeps the master's font, or an empty name and null style if there
    // is none.
    ReadStyleFont(element, "font", Fonts[fsNormal]);
    ReadStyleFont(element, "font_dis", Fonts[fsDis]);
    ReadStyleFont(element, "font_down", Fonts[fsDown]);
    ReadStyleFont(element, "font_focused", Fonts[fsFocused]);
    ReadStyleFont(element, "font_high", Fonts[fsHigh]);
    ReadStyleFont(element, "font_press", Fonts[fsPress]);
    // Must stay after both the master copy and the bg_border attributes: an element that sets all
    // the master's background margins back to 0 thereby clears the flag too.
    HasBackgroundFrame = BgBorderTop != 0 || BgBorderRight != 0 || BgBorderBottom != 0 || BgBorderLeft != 0;
}

void TLabelData::DoReadStyle(const TXMLNode& element)
{
    ReadStyleMaster(*this, element, "label", nullptr);
    ReadStyleColor(element, "color", Color);
    ReadStyleBool(element, "transparent", Transparent);
    ReadEnum(element, "align", Align, StrToStyleAlign);
    ReadStyleFont(element, "font", Font);
    ReadStyleFont(element, "font_dis", FontDis);
}

void TPanelStyle::DoReadStyle(const TXMLNode& element)
{
    ReadStyleMaster(*this, element, "panel", "PanelsData (%s)-> Master invalid ");
    ReadStyleText(element, "back_image_id", BackImageId);
    ReadStyleText(element, "dis_back_image_id", DisBackImageId);
    ReadEnum(element, "back_painting", BackPainting, StrToBackPainting);
    ReadEnum(element, "fill_style", FillStyle, StrToFillStyle);
    ReadEnum(element, "buffer_method", BufferMethod, StrToBufferMethod);
    // Only the exact lower-case text names the parent's colour; anything else is a number.
    const QByteArray color = ReadStyleAttr(element, "color");
    ParentColor = color.isEmpty() || color == "parent";
    // With the parent's colour, Color keeps the master's or default value, so it has a meaning
    // only while ParentColor is false.
    if (!ParentColor)
        ReadStyleColor(element, "color", Color);
    ReadStyleBool(element, "show_hint", ShowHint);
    ReadStyleBool(element, "tab_stop", TabStop);
    ReadStyleBool(element, "transparent", Transparent);
    ReadStyleColor(element, "transparent_color", TransparentColor);
    ReadStyleBorders(element, "border", BorderTop, BorderRight, BorderBottom, BorderLeft);
    // Each client margin defaults to this element's border of its side, not the master's margin.
    ClientBorderTop = BorderTop;
    ClientBorderRight = BorderRight;
    ClientBorderBottom = BorderBottom;
    ClientBorderLeft = BorderLeft;
    // Runs last so that single sides can still differ: with border_top 4, border_left 2 and only
    // client_border_left 10 given, the client margins are 4 at the top and 10 at the left.
    ReadStyleBorders(element, "client_border", ClientBorderTop, ClientBorderRight, ClientBorderBottom, ClientBorderLeft);
    ReadEnum(element, "fill_mode_x", FillModeX, StrToFillMode);
    ReadEnum(element, "fill_mode_y", FillModeY, StrToFillMode);
    ReadStyleInt(element, "center_width", CenterWidth);
}

void TSplitterStyle::DoReadStyle(const TXMLNode& element)
{
    ReadStyleMaster(*this, element, "splitter", nullptr);
    ReadStyleText(element, "back_image_id", BackImageId);
    ReadEnum(element, "back_painting", BackPainting, StrToBackPainting);
    ReadEnum(element, "fill_style", FillStyle, StrToFillStyle);
    ReadEnum(element, "buffer_method", BufferMethod, StrToBufferMethod);
    ReadEnum(element, "position", Horizontal, StrToSplitterPosition);
    ReadStyleColor(element, "color", Color);
    ReadStyleInt(element, "center_size", CenterSize);
    ReadStyleInt(element, "size", Size);
}

void TECProgressStyle::DoReadStyle(const TXMLNode& element)
{
    ReadStyleMaster(*this, element, "progress", nullptr);
    ReadEnum(element, "fill_mode", FillMode, StrToFillMode);
    ReadStyleInt(element, "center_width", CenterWidth);
    // An empty picture id counts as not set, so an element can replace its master's picture but
    // not remove it.
    ReadStyleText(element, "back_image_id", BackImageId);
    ReadStyleText(element, "fore_image_id", ForeImageId);
}

} // namespace woc
