/*
 * Turns the attribute texts of design nodes into style values: strings, integers, booleans and
 * small enums. The readers with a default first ask StyleAttrIsSet, so a null node, an absent
 * attribute and an empty value all end in that default; only then do they fetch the text and
 * convert it. The keyword parsers take a text that is already fetched and differ only in the kind
 * name and table they hand to ParseKeyword. An unknown keyword ends in RaiseWrongContent, which
 * throws. Nothing here keeps state between calls.
 */
#include "foundation/resources/style_attr_parsers.h"

#include "foundation/text/utf8_text.h"
#include "foundation/xml/xml_doc.h"

#include <initializer_list>
#include <stdexcept>
#include <utility>

namespace woc {

namespace {

// Shared by ParseKeyword and ReadStyleAttrBool. Because it is marked [[noreturn]], both can end on
// this call without returning a value.
[[noreturn]] void RaiseWrongContent(const char* kind, const QByteArray& text)
{
    // The blank after the kind is written even when the kind is empty, so the message of
    // StrToResizeDirection has three blanks between the colon and the text.
    const QByteArray message = "Wrong attribute content:  " + QByteArray(kind) + ' ' + text;
    throw std::runtime_error(message.toStdString());
}

// The value of the keyword that equals `text` ignoring case; raises for any other text.
template <class T>
T ParseKeyword(const char* kind, const QByteArray& text, std::initializer_list<std::pair<const char*, T>> table)
{
    // The whole text has to match: blanks around it are not trimmed, and an empty text equals no
    // keyword and raises. Where an attribute may be missing, ask StyleAttrIsSet before parsing,
    // since ReadStyleAttr then gives an empty text. T is named at each call because it cannot be
    // deduced from the nested braces.
    for (const auto& [keyword, value] : table) {
        if (text.compare(keyword, Qt::CaseInsensitive) == 0)
            return value;
    }
    RaiseWrongContent(kind, text);
}

} // namespace

QByteArray ReadStyleAttrStr(const TXMLNode& node, const QByteArray& name, const QByteArray& def)
{
    if (!StyleAttrIsSet(node, name))
        return def;
    return ReadStyleAttr(node, name);
}

int32_t ReadStyleAttrInt(const TXMLNode& node, const QByteArray& name, int32_t def)
{
    if (!StyleAttrIsSet(node, name))
        return def;
    // StyleAttrIsSet has just found a value that is not empty, so the optional can be
    // dereferenced, and an empty attribute gives the default instead of a conversion error.
    return StrToInt32(*node.Attribute(name));
}

// Accepts the same two words as StrToStyleBool and raises the same message; what it adds is the
// default for an attribute that is not set.
bool ReadStyleAttrBool(const TXMLNode& node, const QByteArray& name, bool def)
{
    if (!StyleAttrIsSet(node, name))
        return def;
    const QByteArray value = ReadStyleAttr(node, name);
    if (value.compare("true", Qt::CaseInsensitive) == 0)
        return true;
    if (value.compare("false", Qt::CaseInsensitive) == 0)
        return false;
    RaiseWrongContent("Boolean", value);
}

bool StyleAttrIsSet(const TXMLNode& node, const QByteArray& name)
{
    if (node.IsNull())
        return false;
    const std::optional<QString> value = node.Attribute(name);
    return value.has_value() && !value->isEmpty();
}

QByteArray ReadStyleAttr(const TXMLNode& node, const QByteArray& name)
{
    if (node.IsNull())
        return {};
    const std::optional<QString> value = node.Attribute(name);
    return value ? WideToUtf8(*value) : QByteArray();
}

TBackPainting StrToBackPainting(const QByteArray& text)
{
    return ParseKeyword<TBackPainting>("BackPainting", text,
                                       {{"none", bpNone},
                                        {"fillcolor", bpFillColor},
                                        {"alphaparent", bpAlphaParent},
                                        {"parentcolor", bpParentColor}});
}

bool StrToStyleBool(const QByteArray& text)
{
    return ParseKeyword<bool>("Boolean", text, {{"true", true}, {"false", false}});
}

TBufferMethod StrToBufferMethod(const QByteArray& text)
{
    return ParseKeyword<TBufferMethod>("BufferMethod", text, {{"none", bmNone}, {"vcl", bmVCL}, {"buffer", bmBuffer}});
}

TCenterDrawing StrToCenterDrawing(const QByteArray& text)
{
    return ParseKeyword<TCenterDrawing>("CenterDrawing", text,
                                        {{"none", cdNone}, {"color", cdColor}, {"image", cdImage}});
}

bool StrToFillStyle(const QByteArray& text)
{
    return ParseKeyword<bool>("FillStyle", text, {{"color", false}, {"image", true}});
}

TResizeDirection StrToResizeDirection(const QByteArray& text)
{
    // This kind has no name of its own in the message.
    return ParseKeyword<TResizeDirection>(
        "", text, {{"none", rdNone}, {"left", rdLeft}, {"right", rdRight}, {"up", rdUp}, {"down", rdDown}});
}

bool StrToValueLabelMode(const QByteArray& text)
{
    return ParseKeyword<bool>("ValueLabelMode", text,
                              {{"according_to_price_marks", false}, {"fixed_interval", true}});
}

// Only four of the six pen styles have a keyword: psDashDot and psDashDotDot cannot come from a
// text, though PenStyleToQt maps them.
TStylePenStyle StrToPenStyle(const QByteArray& text)
{
    return ParseKeyword<TStylePenStyle>("PenStyle", text,
                                        {{"solid", psSolid}, {"dash", psDash}, {"dot", psDot}, {"clear", psClear}});
}

TIndivImageUsage StrToIndivImageUsage(const QByteArray& text)
{
    return ParseKeyword<TIndivImageUsage>("IndivImageUsage", text,
                                          {{"ignore", iiuIgnore},
                                           {"background", iiuBackground},
                                           {"iconleft", iiuIconLeft},
                                           {"iconright", iiuIconRight},
                                           {"icontop", iiuIconTop},
                                           {"iconbottom", iiuIconBottom}});
}

TFillMode StrToFillMode(const QByteArray& text)
{
    return ParseKeyword<TFillMode>(
        "FillMode", text,
        {{"Stretch", fmStretch}, {"TileLeftTop", fmTileLeftTop}, {"TileRightBottom", fmTileRightBottom}});
}

// "Stretch" is also a keyword of StrToFillMode, but there it is 0 and here it is 2, so the two
// kinds must not be mixed up.
TFillSpace StrToFillSpace(const QByteArray& text)
{
    return ParseKeyword<TFillSpace>(
        "FillSpace", text,
        {{"lefttop", fsLeftTop}, {"rightbottom", fsRightBottom}, {"Stretch", fsStretch}, {"center", fsCenter}});
}

TStyleAlign StrToStyleAlign(const QByteArray& text)
{
    return ParseKeyword<TStyleAlign>("Align", text, {{"left", saLeft}, {"right", saRight}, {"center", saCenter}});
}

// "center" is 1 in this kind, 2 in TStyleAlign and 3 in TFillSpace.
TStyleVAlign StrToStyleVAlign(const QByteArray& text)
{
    return ParseKeyword<TStyleVAlign>("VAlign", text,
                                      {{"top", svaTop}, {"center", svaCenter}, {"bottom", svaBottom}});
}

TUseCaption StrToUseCaption(const QByteArray& text)
{
    return ParseKeyword<TUseCaption>("UseCaption", text,
                                     {{"AsCaption", ucAsCaption}, {"AsHint", ucAsHint}, {"ignore", ucIgnore}});
}

bool StrToSplitterPosition(const QByteArray& text)
{
    return ParseKeyword<bool>("SplitterPosition", text, {{"horizontal", true}, {"vertical", false}});
}

Qt::PenStyle PenStyleToQt(TStylePenStyle style)
{
    switch (style) {
    case psSolid:
        return Qt::SolidLine;
    case psDash:
        return Qt::DashLine;
    case psDot:
        return Qt::DotLine;
    case psDashDot:
        return Qt::DashDotLine;
    case psDashDotDot:
        return Qt::DashDotDotLine;
    case psClear:
        return Qt::NoPen;
    }
    // Reached only by a number outside the enum, such as one cast from stored data; it is drawn
    // solid.
    return Qt::SolidLine;
}

int ButtonStateToFontSlot(int state)
{
    switch (state) {
    case 0:
        return 5;
    case 1:
        return 2;
    case 2:
        return 3;
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
        return 1;
    case 8:
        return 0;
    // An unknown state gets the slot of state 0. Slot 4 is never returned.
    default:
        return 5;
    }
}

bool IsPointInsideRect(int x, int y, const QRect& rect)
{
    // QRect::right() would be one less, the last column inside. With left 10 and width 5 this
    // gives 15, so x from 11 to 14 is inside while 10 and 15 are not.
    const int right = rect.x() + rect.width();
    const int bottom = rect.y() + rect.height();
    return x > 0 && y > 0 && rect.x() < x && x < right && rect.y() < y && y < bottom;
}

} // namespace woc
