/*
 * Provides small building blocks for other code: position geometry and its XML form, lists that
 * own their items, text comparison without regard to case, and conversions of colours and scale
 * origins. The functions mostly stand alone and keep no state between calls. Colours are handled
 * as numbers with red in the lowest byte, and system colours are resolved through the Qt palette
 * before they are formatted.
 */
#include "foundation/xml/value_types.h"

#include "foundation/xml/xml_doc.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPalette>

namespace woc {

namespace detail {

int CompareNamesIgnoringCase(const QByteArray& a, const QByteArray& b)
{
    return a.compare(b, Qt::CaseInsensitive);
}

} // namespace detail

std::unique_ptr<TPositionData> CopyPositionData(const TPositionData& source)
{
    return std::make_unique<TPositionData>(source);
}

// Positions are stored as centre and full size, so the edge lies half a size before the centre:
// centre 50 and size 20 give 40.
double GetPositionLeft(const TPositionData& position)
{
    return position.HCenter - position.HSize / 2;
}

double GetPositionTop(const TPositionData& position)
{
    return position.VCenter - position.VSize / 2;
}

std::unique_ptr<TRelativePositionData> TRelativePositionData::CreateFromXML(const TXMLNode& node)
{
    auto data = std::make_unique<TRelativePositionData>();
    data->HSizeRatio = GetAttrFloatDef(node, "hsize_ratio", 0);
    data->VSizeRatio = GetAttrFloatDef(node, "vsize_ratio", 0);
    data->HCenterRatio = GetAttrFloatDef(node, "hcenter_ratio", 0);
    data->VCenterRatio = GetAttrFloatDef(node, "vcenter_ratio", 0);
    return data;
}

void TRelativePositionData::SaveToXML(const TXMLNode& parent) const
{
    // The values go into a new child of `parent`, whereas CreateFromXML reads them from the node
    // it is given. To load them back, pass that child, not the parent.
    const TXMLNode node = TXMLNode(parent).AddChild("relative_position_data");
    SetAttrFloat(node, "hsize_ratio", HSizeRatio, 2, true);
    SetAttrFloat(node, "vsize_ratio", VSizeRatio, 2, true);
    SetAttrFloat(node, "hcenter_ratio", HCenterRatio, 2, true);
    SetAttrFloat(node, "vcenter_ratio", VCenterRatio, 2, true);
}

std::unique_ptr<TRelativePositionData> TRelativePositionData::Clone() const
{
    return std::make_unique<TRelativePositionData>(*this);
}

void TRelativePositionData::Assign(const TRelativePositionData& source)
{
    *this = source;
}

void TIntegerList::AddValue(int32_t value)
{
    m_items.push_back(std::make_unique<TIntegerObject>(value));
}

int32_t TIntegerList::GetValue(qsizetype index) const
{
    // An index out of range gives -1, which looks the same as a stored -1; compare with Count()
    // where that matters.
    if (index < 0 || index >= Count())
        return -1;
    return m_items[static_cast<size_t>(index)]->Value;
}

void TIntegerList::DeleteValue(qsizetype index)
{
    // An index out of range is ignored here, unlike in TOrientationFileList::Delete, which raises.
    if (index < 0 || index >= Count())
        return;
    m_items.erase(m_items.begin() + index);
}

void TIntegerList::Clear()
{
    m_items.clear();
}

void TOrientationFileList::Add(std::unique_ptr<TPropertyItemDataWrapper> item)
{
    m_items.push_back(std::move(item));
}

void TOrientationFileList::AppendCopies(const TOrientationFileList& list)
{
    // Copied first, so that a list can append copies of itself.
    std::vector<std::unique_ptr<TPropertyItemDataWrapper>> copies;
    copies.reserve(list.m_items.size());
    // The items themselves are duplicated, so the two lists share none. If a copy fails, m_items
    // is still unchanged.
    for (const auto& item : list.m_items)
        copies.push_back(std::make_unique<TPropertyItemDataWrapper>(*item));
    for (auto& copy : copies)
        m_items.push_back(std::move(copy));
}

qsizetype TOrientationFileList::IndexOfFile(const QString& path) const
{
    // The directory part of `path` is ignored: "a/b/Page.PDF" finds an entry named "page.pdf". The
    // stored FileName is compared whole, so an entry that includes a directory does not match. The
    // first match wins.
    const QString name = QFileInfo(path).fileName();
    for (qsizetype i = 0; i < Count(); ++i)
        if (m_items[static_cast<size_t>(i)]->FileName.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TOrientationFileList::Delete(qsizetype index)
{
    if (index < 0 || index >= Count())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    m_items.erase(m_items.begin() + index);
}

bool IsSameText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// On bytes only ASCII letters are folded, so UTF-8 "É" and "é" differ here, while the QString
// overload treats them as equal.
bool IsSameText(const QByteArray& a, const QByteArray& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString GetParamStr(int index)
{
    // Without an application object Qt returns an empty list, and the result is then an empty
    // string.
    const QStringList args = QCoreApplication::arguments();
    return index >= 0 && index < args.size() ? args.at(index) : QString();
}

TDoublePoint MakeDoublePoint(float x, float y)
{
    return {static_cast<double>(x), static_cast<double>(y)};
}

TExtendedPoint MakeExtendedPoint(long double x, long double y)
{
    return {x, y};
}

// The top bit marks a system colour whose low byte is an index into the table; other values are
// returned unchanged. 0x80000005 has index 5 and takes QPalette::Base. The position in the table
// is the index, so the unused entry must stay to keep the later ones in place.
uint32_t ResolveSystemColor(uint32_t color)
{
    if ((color & 0x80000000u) == 0)
        return color;
    static const QPalette::ColorRole roles[] = {
        QPalette::Button,          // scroll bar
        QPalette::Dark,            // desktop
        QPalette::Highlight,       // active caption
        QPalette::Mid,             // inactive caption
        QPalette::Window,          // menu
        QPalette::Base,            // window
        QPalette::Shadow,          // window frame
        QPalette::WindowText,      // menu text
        QPalette::Text,            // window text
        QPalette::HighlightedText, // caption text
        QPalette::Window,          // active border
        QPalette::Window,          // inactive border
        QPalette::Dark,            // application workspace
        QPalette::Highlight,       // highlight
        QPalette::HighlightedText, // highlight text
        QPalette::Button,          // button face
        QPalette::Dark,            // button shadow
        QPalette::PlaceholderText, // grey text
        QPalette::ButtonText,      // button text
        QPalette::Text,            // inactive caption text
        QPalette::Light,           // button highlight
        QPalette::Shadow,          // 3-D dark shadow
        QPalette::Midlight,        // 3-D light
        QPalette::ToolTipText,     // info text
        QPalette::ToolTipBase,     // info background
        QPalette::Window,          // (unused)
        QPalette::Link,            // hot light
        QPalette::Highlight,       // gradient active caption
        QPalette::Mid,             // gradient inactive caption
        QPalette::Highlight,       // menu highlight
        QPalette::Window,          // menu bar
    };
    const uint32_t index = color & 0xFFu;
    // The table ends at index 30; higher ones give black.
    if (index >= std::size(roles))
        return 0;
    // The application palette needs a QGuiApplication; a console program gets a default-built
    // palette instead.
    const QPalette palette = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::palette()
                                                                                            : QPalette();
    const QColor c = palette.color(roles[index]);
    return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8)
        | (static_cast<uint32_t>(c.blue()) << 16);
}

QByteArray ColorToHexStr(uint32_t color)
{
    // The mask drops the top byte, and padding keeps six digits: 0x1F gives "00001F". The digits
    // follow the number, so red comes last: 0x000080FF gives "0080FF".
    const uint32_t rgb = ResolveSystemColor(color) & 0xFFFFFFu;
    return QByteArray::number(rgb, 16).toUpper().rightJustified(6, '0');
}

// Stored 2 and 1 swap places in memory, and an unknown stored value is read as 2. ScaleOriginToXML
// reverses this for 0, 1 and 2; it writes another value as -1, which reads back as 2.
int32_t ScaleOriginFromXML(int32_t stored)
{
    switch (stored) {
    case 0: return 0;
    case 2: return 1;
    default: return 2;
    }
}

int32_t ScaleOriginToXML(int32_t value)
{
    switch (value) {
    case 0: return 0;
    case 1: return 2;
    case 2: return 1;
    default: return -1;
    }
}

} // namespace woc
