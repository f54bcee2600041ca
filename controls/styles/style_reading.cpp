/*
 * Reads single style-sheet attributes on top of the value the caller already holds. The number,
 * colour, Boolean and text readers pass that value as the parser's default, which is how a
 * master's setting survives a missing attribute. A font attribute also leads to a registry lookup.
 */
#include "controls/styles/style_reading.h"

#include "controls/styles/skin_styles.h"

#include <cmath>

namespace woc {

void ReadStyleInt(const TXMLNode& element, const QByteArray& name, int32_t& value)
{
    value = ReadStyleAttrInt(element, name, value);
}

void ReadStyleBorders(const TXMLNode& element, const QByteArray& prefix, int32_t& top, int32_t& right, int32_t& bottom,
                      int32_t& left)
{
    ReadStyleInt(element, prefix + "_top", top);
    ReadStyleInt(element, prefix + "_right", right);
    ReadStyleInt(element, prefix + "_bottom", bottom);
    ReadStyleInt(element, prefix + "_left", left);
}

void ReadStyleColor(const TXMLNode& element, const QByteArray& name, uint32_t& value)
{
    // The casts keep all 32 bits, so a colour with the top bit set comes through the signed reader
    // unchanged.
    value = uint32_t(ReadStyleAttrInt(element, name, int32_t(value)));
}

void ReadStyleBool(const TXMLNode& element, const QByteArray& name, bool& value)
{
    value = ReadStyleAttrBool(element, name, value);
}

void ReadStyleText(const TXMLNode& element, const QByteArray& name, QByteArray& value)
{
    value = ReadStyleAttrStr(element, name, value);
}

void ReadStyleFont(const TXMLNode& element, const QByteArray& name, TStyleFontRef& font)
{
    if (!StyleAttrIsSet(element, name))
        return;
    font.Name = ReadStyleAttr(element, name);
    // Name and Style change together: an unknown font leaves the new name with a null Style, not
    // the master's font. The pointer is not owned.
    font.Style = dynamic_cast<TStyleSheetFontStyle*>(FindStyleData("font", font.Name, false));
}

void ReadStyleFloat(const TXMLNode& element, const QByteArray& name, double& value)
{
    if (!element.HasAttribute(name))
        return;
    QByteArray text = ReadStyleAttr(element, name).trimmed();
    // "2,5" is read as 2.5, while "1,234.5" becomes "1.234.5", which does not convert, so the
    // current value stays.
    text.replace(',', '.');
    bool ok = false;
    const double read = text.toDouble(&ok);
    if (ok && std::isfinite(read) && read <= 1e25)
        value = read;
}

void ReadStyleCursor(const TXMLNode& element, const QByteArray& name, Qt::CursorShape& cursor)
{
    if (!StyleAttrIsSet(element, name))
        return;
    const QByteArray text = ReadStyleAttr(element, name);
    if (text.compare("arrow", Qt::CaseInsensitive) == 0)
        cursor = Qt::ArrowCursor;
    else if (text.compare("cross", Qt::CaseInsensitive) == 0)
        cursor = Qt::CrossCursor;
    else if (text.compare("handpoint", Qt::CaseInsensitive) == 0)
        cursor = Qt::PointingHandCursor;
    else if (text.compare("help", Qt::CaseInsensitive) == 0)
        cursor = Qt::WhatsThisCursor;
    else
        cursor = Qt::ArrowCursor;
}

} // namespace woc
