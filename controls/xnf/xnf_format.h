#pragma once
// The rules of the XNF page files that need no widget: element and attribute names compared
// ignoring case, the page's globals and the resolution of position values, the "[[PID]]"
// replacement, which handler an action text gets, the table cell arithmetic, the remembered
// radio choices, and the map from a page control to its action text.
//
// XNF files are shipped data but edited by hand and sometimes handed on by labs, so every number
// read here is checked: a table of 0 columns, a giant group id or a missing global ends in a
// defined result or an EXNFError, never in a division by zero or a huge allocation.
//
// Main thread (the action map is not locked).

#include "foundation/errors/woc_error.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QRect>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace woc {

class TXMLNode;

// A page-building failure; its message is the text the page file's author needs, as it is, and
// its error record (code 1) carries the same text for the report.
class EXNFError : public EWOCException {
public:
    explicit EXNFError(const QByteArray& message) : EWOCException(MessageOnly{}, message)
    {
        m_error = MakeWOCError(kErrorGeneral, "TXNFPage.Load", message);
    }
};

// ---- Names -----------------------------------------------------------------------------------

// Whether the element's name is `name`, ignoring case.
bool XNFElementIs(const TXMLNode& element, const char* name);
// The attribute's value, its name compared ignoring case; nullopt when absent.
std::optional<QString> XNFAttribute(const TXMLNode& element, const char* name);
bool HasXNFAttribute(const TXMLNode& element, const char* name);
// "true"/"false" in any case, or a number (non-zero true); anything else gives the default.
bool XNFBool(const TXMLNode& element, const char* name, bool def);
// A plain integer attribute; absent or not a number gives the default.
int XNFInt(const TXMLNode& element, const char* name, int def);

// Names ending in "html" or "htm" (any case) are HTML pages, not XNF files.
bool IsXNFHtmlPageName(const QString& fileName);
// The key a page file is known by: "/" written as "\".
QString XNFPageKey(const QString& fileName);
// Whether two page names name one file: separators as "\", ignoring case.
bool SameXNFPage(const QString& a, const QString& b);

// ---- Globals and values ----------------------------------------------------------------------

// The page's globals: "{name}" = text, looked up ignoring case.
class TXNFGlobals {
public:
    // The children of a "globals" element.
    void Read(const TXMLNode& globalsElement);
    void Add(const QString& name, const QString& value) { m_entries.emplace_back(name, value); }
    std::optional<QString> Value(const QString& name) const;
    int Count() const { return static_cast<int>(m_entries.size()); }

private:
    std::vector<std::pair<QString, QString>> m_entries;
};

// A position or size value: empty gives 0; "{name}" the global's integer; otherwise the text as
// an integer. An unknown or non-numeric global raises EXNFError
// `global "{name}" not defined in <element XML>`; other text that is no integer raises EXNFError
// too (the page file is broken there).
int ResolveXNFValue(const QString& text, const TXNFGlobals& globals, const TXMLNode& element);

// Every "[[PID]]" (any case) replaced by the product id.
QByteArray ReplaceXNFProductId(const QByteArray& text, const QByteArray& productId);

// ---- Actions ---------------------------------------------------------------------------------

enum TXNFClickKind { xckNavigate, xckShell, xckOverlay };

// "://" without "(" and texts starting with "mailto:" (any case) go to the shell; texts holding
// "HtmlHint" (any case) open the product information overlay; all others are navigation.
TXNFClickKind ClassifyXNFAction(const QByteArray& actionText);
// A link of an HTML page goes to the shell when "://" starts at position 1 to 6.
bool IsXNFShellLink(const QString& link);

// The action texts of page controls, keyed by the control; an entry goes when its control is
// destroyed, so a later control never inherits a stale action.
void SetXNFAction(QObject* control, const QByteArray& actionText);
// The control's action text; empty when it has none.
QByteArray XNFActionOf(const QObject* control);
int XNFActionCount();
// The object name a page control with that action gets, so tests and form layouts find it by a
// stable name: "XNFAction_" and the action's letters and digits, each other run turned into one
// "_" ("ViewGroup(Prints)" -> "XNFAction_ViewGroup_Prints"), at most kMaxXNFActionNameLength
// characters; empty for an action without letters or digits.
inline constexpr int kMaxXNFActionNameLength = 64;
QString XNFActionObjectName(const QByteArray& actionText);

// What the customer is told about a lab page that cannot be read or built.
inline constexpr char kUnreadablePageText[] = "The lab's page could not be read.";

// ---- Tables ----------------------------------------------------------------------------------

// The cells of one table. The names of the two spacings are swapped the way the shipped files
// use them: HSpacing is the gap between rows, VSpacing the gap between columns.
class TTableCreator {
public:
    TTableCreator();

    // A count below 1 counts 1.
    void SetCols(int cols);
    void SetVSpacing(int spacing);
    void SetWidth(int width);
    void SetHSpacing(int spacing) { HSpacing = spacing; }
    // Grows the row list with zeros up to the row; a row beyond 10000 is refused.
    void SetRowHeight(int row, int height);
    int Cols() const { return m_cols; }
    int VSpacing() const { return m_vspacing; }
    int Width() const { return m_width; }
    // Every column is as wide as the first.
    int ColumnWidth(int index) const;
    // A row beyond the list uses row 0.
    int RowHeight(int index) const;

    // The cell of column `col` in row `row`: the row's top is row x (its own height + gap), the
    // way the shipped files are laid out (the rows above are taken as high as this one).
    QRect CellRect(int row, int col) const;

    int HSpacing = 0;
    int Rows = 0;
    int CurrentColumn = 0;

private:
    void ComputeColumnWidth();

    int m_vspacing = 0;
    int m_cols = 1;
    int m_width = 50;
    std::vector<int> m_columnWidths;
    std::vector<int> m_rowHeights;
};

// The radio choices of the pages, per page file (names compared lower-cased).
class TParamsStore {
public:
    struct TRadioParam {
        int32_t Group = 0;
        int32_t Index = 0;
        uint8_t Checked = 0;
    };
    struct TFrameParams {
        QString FileName;
        std::vector<TRadioParam> Radios;
    };

    int IndexOfFile(const QString& fileName) const;
    // The last entry of the group and index, or -1.
    static int FindRadio(const TFrameParams& params, int32_t group, int32_t index);
    uint8_t GetChecked(const QString& fileName, int32_t group, int32_t index) const;
    bool HasFile(const QString& fileName) const { return IndexOfFile(fileName) >= 0; }
    void SetChecked(const QString& fileName, int32_t group, uint8_t checked, int32_t index);

private:
    std::vector<TFrameParams> m_frames;
};

} // namespace woc
