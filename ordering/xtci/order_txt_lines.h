#pragma once
// The line rules of the order text file that do not need an order: how keys are numbered, how
// values are kept on their line, and the codes and numbers of the photo book and calendar
// ("AL") lines. TOrderTXTGenerator writes with them; each is a plain function so that its table
// can be checked on its own.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace woc {

// The lines of one order text under construction. Every line is stripped of carriage returns
// and line feeds as it is added: values are written unquoted, and a line break inside one
// would start a line (or a [SECTION]) of its own in the file the lab processes.
class TOrderTxtLines {
public:
    explicit TOrderTxtLines(QStringList& lines) : m_lines(lines) {}
    void Add(const QString& line);
    // KEY=value
    void Add(const QString& key, const QString& value);
    void AddEmpty() { m_lines.append(QString()); }

private:
    QStringList& m_lines;
};

// The text without its carriage returns and line feeds.
QString StripLineBreaks(const QString& text);

// The key pattern ("IFILE*") with its "*" replaced by the number; with `blankForFirst` the
// number 1 gives the bare key ("FILE*" 1 -> "FILE", 2 -> "FILE2").
QString NumberedKey(const char* pattern, int number, bool blankForFirst = false);

// ALCOLOR: the code of a cover colour, the Windows colour number as stored (0x00BBGGRR):
// 0 -> 1, FF0000 -> 2, 0000FF -> 3, 330000 -> 4, FFFFCC -> 5, 0099CC -> 6, 76B900 -> 7,
// 808080 -> 8, 621E37 -> 9, E1E2BA -> 10; any other 0.
int32_t AlColorCode(int64_t colorNumber);

// ALPOSITIONING: 2 for a book without cover backgrounds; otherwise 1 when the program's version
// is older than `sinceVersion` (dotted numbers compared part by part, a missing part older),
// else 2.
int32_t AlPositioning(const QByteArray& programVersion, const QByteArray& sinceVersion, bool noCoverBackgrounds);

// The page value of a print area of a photo book page: max(0, 2 (pageIndex - 1) + b), b 1 when
// the area's usage flags have the right-page bit (2); plus 2 with `innerCoverShift` (the book
// counts its cover as pages, has an editable front inner cover and the page is not the
// document's first page as loaded).
int32_t AlBookPageValue(int pageIndex, int32_t areaTag, bool innerCoverShift);

// ALFREETEXTFONT: "Arial" 1, "Times New Roman" 2, "Courier New" 3, "Tahoma" 4, "Verdana" 5,
// "Elegant-Script" 6 (exact names); any other 0.
int32_t AlFontCode(const QString& fontName);

// ALTITLEPOS: the first title label's usage flags brought into 1..2.
int32_t AlTitlePosition(int32_t labelTag);

// The vertical placement of a label's text: line height ceil(points x 0.376) in document units,
// text height lines x line height, and the top of the text box: the label's vertical centre
// less half of what the label is higher than its text (the centre when the two are equal).
// All rounded half to even.
struct TAlTextBox {
    int32_t LineHeight = 0;
    int32_t TextHeight = 0;
    int32_t PosY = 0;
};
TAlTextBox AlTextBox(int fontPoints, int lineCount, double vCenter, double vSize);

// Whether a background picture file is one of the program's stock backgrounds (its path holds
// "Data\Images\Backgrounds", either separator, any case).
bool IsStockBackgroundFile(const QString& fileName);

} // namespace woc
