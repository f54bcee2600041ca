/*
 * Holds the rules for reading XNF markup and the small stores a page works with. Element and
 * attribute names match ignoring letter case; the bool and int readers fall back to a default,
 * while ResolveXNFValue raises on a bad number. The action functions sort a click's text by kind
 * and keep it per control in one shared map, which drops the entry when the control is destroyed.
 * TTableCreator turns a total width, spacings and row heights into cell rectangles, with one width
 * shared by all columns. TParamsStore remembers radio states by page file, group and index.
 */
#include "controls/xnf/xnf_format.h"

#include "foundation/text/utf8_text.h"
#include "foundation/xml/xml_dom.h"

#include <QRect>

#include <algorithm>
#include <cmath>

namespace woc {

namespace {

// Rows a table may name; a larger row number is a broken file, not a page.
constexpr int kMaxTableRows = 10000;

// Keyed by address without ownership: an entry must go when its object dies, or a new object at
// the same address would inherit the old action.
QHash<const QObject*, QByteArray>& ActionMap()
{
    static QHash<const QObject*, QByteArray> map;
    return map;
}

} // namespace

// ---- Names -----------------------------------------------------------------------------------

bool XNFElementIs(const TXMLNode& element, const char* name)
{
    return element.IsElement() && element.NodeName().compare(QByteArray(name), Qt::CaseInsensitive) == 0;
}

std::optional<QString> XNFAttribute(const TXMLNode& element, const char* name)
{
    const QByteArray wanted(name);
    for (int i = 0; i < element.AttributeCount(); ++i) {
        const TXMLNode attribute = element.AttributeNode(i);
        if (attribute.NodeName().compare(wanted, Qt::CaseInsensitive) == 0)
            return attribute.NodeValue();
    }
    return std::nullopt;
}

bool HasXNFAttribute(const TXMLNode& element, const char* name)
{
    return XNFAttribute(element, name).has_value();
}

// Outer spaces and letter case are ignored and a non-zero number is true: " TRUE " and "2" give
// true, "0" gives false, "yes" or an empty value gives def.
bool XNFBool(const TXMLNode& element, const char* name, bool def)
{
    const std::optional<QString> value = XNFAttribute(element, name);
    if (!value)
        return def;
    const QString text = value->trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const qlonglong number = text.toLongLong(&ok);
    return ok ? number != 0 : def;
}

int XNFInt(const TXMLNode& element, const char* name, int def)
{
    const std::optional<QString> value = XNFAttribute(element, name);
    if (!value)
        return def;
    bool ok = false;
    const int number = value->trimmed().toInt(&ok);
    return ok ? number : def;
}

bool IsXNFHtmlPageName(const QString& fileName)
{
    return fileName.endsWith(QLatin1String("html"), Qt::CaseInsensitive) ||
           fileName.endsWith(QLatin1String("htm"), Qt::CaseInsensitive);
}

// Unifies only the slashes; letter case is kept, so a comparison must ignore it as SameXNFPage
// does.
QString XNFPageKey(const QString& fileName)
{
    QString key = fileName;
    key.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return key;
}

bool SameXNFPage(const QString& a, const QString& b)
{
    return XNFPageKey(a).compare(XNFPageKey(b), Qt::CaseInsensitive) == 0;
}

// ---- Globals and values ----------------------------------------------------------------------

void TXNFGlobals::Read(const TXMLNode& globalsElement)
{
    // The braces go into the stored name so that a value written as {gap} can be looked up as it
    // stands.
    for (const TXMLNode& child : globalsElement.ChildNodes())
        if (child.IsElement())
            Add(QLatin1Char('{') + QString::fromUtf8(child.NodeName()) + QLatin1Char('}'), child.Text());
}

std::optional<QString> TXNFGlobals::Value(const QString& name) const
{
    for (const auto& [key, value] : m_entries)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return std::nullopt;
}

int ResolveXNFValue(const QString& text, const TXNFGlobals& globals, const TXMLNode& element)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0;
    bool ok = false;
    // A global's own text must be a plain number: it is not resolved again, so a global naming
    // another raises, as does an undefined or empty one.
    if (trimmed.startsWith(QLatin1Char('{'))) {
        const std::optional<QString> value = globals.Value(trimmed);
        const int number = value ? value->trimmed().toInt(&ok) : 0;
        if (!ok)
            throw EXNFError("global \"" + WideToUtf8(trimmed) + "\" not defined in " + GetNodeXML(element));
        return number;
    }
    const int number = trimmed.toInt(&ok);
    if (!ok)
        throw EXNFError("\"" + WideToUtf8(trimmed) + "\" is not a valid integer value in " + GetNodeXML(element));
    return number;
}

QByteArray ReplaceXNFProductId(const QByteArray& text, const QByteArray& productId)
{
    static const QByteArray marker("[[pid]]");
    QByteArray result;
    // The lower-cased copy has the same length, so its positions fit the original text: in
    // "a[[PID]]b" with id "7" the marker is found at 1, the search goes on from 8 and the result
    // is "a7b". An inserted id is not searched again.
    const QByteArray lower = text.toLower();
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = lower.indexOf(marker, from);
        if (at < 0)
            break;
        result += text.mid(from, at - from);
        result += productId;
        from = at + marker.size();
    }
    result += text.mid(from);
    return result;
}

// ---- Actions ---------------------------------------------------------------------------------

TXNFClickKind ClassifyXNFAction(const QByteArray& actionText)
{
    // The order of the tests decides: a text with "://" and no parenthesis is a shell link even if
    // it mentions htmlhint, while a call with an address among its arguments falls through to the
    // later tests.
    if (actionText.contains("://") && !actionText.contains('('))
        return xckShell;
    if (actionText.left(7).compare("mailto:", Qt::CaseInsensitive) == 0)
        return xckShell;
    if (actionText.toLower().contains("htmlhint"))
        return xckOverlay;
    return xckNavigate;
}

bool IsXNFShellLink(const QString& link)
{
    const qsizetype at = link.indexOf(QLatin1String("://"));
    // Admits at most five characters before the mark, so "https", with the mark at 5, just fits.
    return at >= 0 && at <= 5;
}

void SetXNFAction(QObject* control, const QByteArray& actionText)
{
    if (!control)
        return;
    QHash<const QObject*, QByteArray>& map = ActionMap();
    // Connected only with the control's first action; doing it at every change would pile up
    // handlers on the control.
    if (!map.contains(control))
        QObject::connect(control, &QObject::destroyed, [control] { ActionMap().remove(control); });
    map.insert(control, actionText);
}

// A run of other characters between plain ones becomes one underscore, and runs at either end
// vanish: "Go(1, 2)" gives XNFAction_Go_1_2. The length limit counts the prefix too.
QString XNFActionObjectName(const QByteArray& actionText)
{
    QString body;
    bool gap = false;
    for (const char c : actionText) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!plain) {
            gap = !body.isEmpty();
            continue;
        }
        if (gap)
            body += QLatin1Char('_');
        gap = false;
        body += QLatin1Char(c);
    }
    if (body.isEmpty())
        return {};
    body.prepend(QStringLiteral("XNFAction_"));
    return body.left(kMaxXNFActionNameLength);
}

QByteArray XNFActionOf(const QObject* control)
{
    return ActionMap().value(control);
}

int XNFActionCount()
{
    return static_cast<int>(ActionMap().size());
}

// ---- Tables ----------------------------------------------------------------------------------

TTableCreator::TTableCreator() : m_columnWidths(1, 0), m_rowHeights{200}
{
    ComputeColumnWidth();
}

void TTableCreator::SetCols(int cols)
{
    // A table of no columns still has one: the division below needs it.
    m_cols = std::max(cols, 1);
    ComputeColumnWidth();
}

void TTableCreator::SetVSpacing(int spacing)
{
    m_vspacing = spacing;
    ComputeColumnWidth();
}

void TTableCreator::SetWidth(int width)
{
    m_width = width;
    ComputeColumnWidth();
}

void TTableCreator::ComputeColumnWidth()
{
    // Spacing lies only between columns: width 620, 3 columns and spacing 10 leave 600, so 200
    // each. The result is clamped before the cast because casting an out-of-range double to int is
    // undefined.
    const double spare = double(m_width) - double(m_vspacing) * double(m_cols - 1);
    m_columnWidths[0] = static_cast<int>(std::clamp(std::floor(spare / m_cols), -1e9, 1e9));
}

void TTableCreator::SetRowHeight(int row, int height)
{
    if (row < 0 || row > kMaxTableRows)
        return;
    // Rows skipped over get height 0: setting row 3 on a new table leaves rows 1 and 2 at 0, where
    // RowHeight gave them row 0's height before.
    if (static_cast<size_t>(row) >= m_rowHeights.size())
        m_rowHeights.resize(row + 1, 0);
    m_rowHeights[row] = height;
}

int TTableCreator::ColumnWidth(int) const
{
    return m_columnWidths[0];
}

int TTableCreator::RowHeight(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_rowHeights.size())
        return m_rowHeights[0];
    return m_rowHeights[index];
}

QRect TTableCreator::CellRect(int row, int col) const
{
    // HSpacing separates rows and m_vspacing columns: with height 200 and HSpacing 10, row 2
    // starts at 420. The 64-bit results are clamped before they narrow to int.
    const qint64 top = qint64(row) * (qint64(RowHeight(row)) + HSpacing);
    const qint64 left = qint64(col) * (qint64(ColumnWidth(col)) + m_vspacing);
    auto clampInt = [](qint64 v) { return static_cast<int>(std::clamp<qint64>(v, -1000000000, 1000000000)); };
    return QRect(clampInt(left), clampInt(top), std::max(ColumnWidth(col), 0), std::max(RowHeight(row), 0));
}

// ---- Radio choices ---------------------------------------------------------------------------

int TParamsStore::IndexOfFile(const QString& fileName) const
{
    const QString wanted = fileName.toLower();
    for (size_t i = 0; i < m_frames.size(); ++i)
        if (m_frames[i].FileName.toLower() == wanted)
            return static_cast<int>(i);
    return -1;
}

int TParamsStore::FindRadio(const TFrameParams& params, int32_t group, int32_t index)
{
    // The search runs from the end, so the last of two equal pairs would win; SetChecked adds a
    // pair only when none is found here.
    for (int i = static_cast<int>(params.Radios.size()) - 1; i >= 0; --i)
        if (params.Radios[i].Group == group && params.Radios[i].Index == index)
            return i;
    return -1;
}

// An unknown page or radio reads as 0, the same as an unchecked one, and no entry is made for it.
uint8_t TParamsStore::GetChecked(const QString& fileName, int32_t group, int32_t index) const
{
    const int file = IndexOfFile(fileName);
    if (file < 0)
        return 0;
    const int radio = FindRadio(m_frames[file], group, index);
    return radio < 0 ? 0 : m_frames[file].Radios[radio].Checked;
}

void TParamsStore::SetChecked(const QString& fileName, int32_t group, uint8_t checked, int32_t index)
{
    int file = IndexOfFile(fileName);
    if (file < 0) {
        m_frames.push_back({fileName, {}});
        file = static_cast<int>(m_frames.size()) - 1;
    }
    // Taken only after the push_back above, which may move the frames.
    TFrameParams& params = m_frames[file];
    int radio = FindRadio(params, group, index);
    if (radio < 0) {
        params.Radios.push_back({group, index, 0});
        radio = static_cast<int>(params.Radios.size()) - 1;
    }
    // Only this pair changes; other radios of the group keep their flags.
    params.Radios[radio].Checked = checked;
}

} // namespace woc
