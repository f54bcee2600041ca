#pragma once
// The reading rules every style kind shares: the value types of the style sheet on top of the
// current value, font references, and the master a style starts from.
//
//   integer, colour  read when present and not empty ("$" hexadecimal); bad text raises
//   Boolean, text    read when present and not empty
//   enumeration      ReadEnum: read when present, even when empty (empty raises);
//                    ReadEnumIfSet: only when present and not empty
//   font             the name when present and not empty, looked up at once (no create)
//   float            "." or ","; unreadable text or a value above 1e25 keeps the current one

#include "controls/styles/style_registry.h"
#include "foundation/resources/style_attr_parsers.h"

#include <QByteArray>

#include <cstdint>

namespace woc {

class TStyleSheetFontStyle;

// A font named by a style: the name as written and the font style it named when read (null
// when that style did not exist yet).
struct TStyleFontRef {
    QByteArray Name;
    TStyleSheetFontStyle* Style = nullptr;
};

void ReadStyleInt(const TXMLNode& element, const QByteArray& name, int32_t& value);
void ReadStyleColor(const TXMLNode& element, const QByteArray& name, uint32_t& value);
void ReadStyleBool(const TXMLNode& element, const QByteArray& name, bool& value);
void ReadStyleText(const TXMLNode& element, const QByteArray& name, QByteArray& value);
void ReadStyleFont(const TXMLNode& element, const QByteArray& name, TStyleFontRef& font);
void ReadStyleFloat(const TXMLNode& element, const QByteArray& name, double& value);
// The four sides "<prefix>_top", "_right", "_bottom" and "_left", read in that order.
void ReadStyleBorders(const TXMLNode& element, const QByteArray& prefix, int32_t& top, int32_t& right, int32_t& bottom,
                      int32_t& left);

template <class T, class Parser>
void ReadEnum(const TXMLNode& element, const QByteArray& name, T& value, Parser parse)
{
    if (element.HasAttribute(name))
        value = parse(ReadStyleAttr(element, name));
}

template <class T, class Parser>
void ReadEnumIfSet(const TXMLNode& element, const QByteArray& name, T& value, Parser parse)
{
    if (StyleAttrIsSet(element, name))
        value = parse(ReadStyleAttr(element, name));
}

// The mouse cursor named by a style ("arrow", "cross", "handpoint", "help"; any other text the
// default cursor), read when present and not empty.
void ReadStyleCursor(const TXMLNode& element, const QByteArray& name, Qt::CursorShape& cursor);

// Starts `style` from its master when the element names one: the master must have been read
// before (found without create); its fields are copied. A master that does not exist leaves the
// style as it is, after the prompt `invalidFormat` (with the master's name) when one is given.
template <class T>
void ReadStyleMaster(T& style, const TXMLNode& element, const QByteArray& kind, const char* invalidFormat)
{
    if (!element.HasAttribute("master"))
        return;
    const QByteArray master = ReadStyleAttr(element, "master");
    if (T* found = dynamic_cast<T*>(FindStyleData(kind, master, false))) {
        if (found != &style)
            style = *found;
        return;
    }
    if (invalidFormat)
        ShowDesignError(invalidFormat, {master});
}

} // namespace woc
