#pragma once
// Small helpers on byte and wide strings: splitting, joining, picking parts out of texts and
// URLs, comparing bytes, formatting byte counts and splitting an address line.
//
// Positions are 1-based, as everywhere in the program's text code; byte-string functions count
// bytes.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace woc {

using TByteStringArray = QList<QByteArray>;

// Splitting and joining --------------------------------------------------------------------

// Splits at every occurrence of `separator` (any length), left to right, non-overlapping. The
// text after the last separator is always the last element, also when empty; an empty text
// gives one empty element. An empty separator does not split.
TByteStringArray SplitToStringArray(const QByteArray& text, const QByteArray& separator);
QStringList SplitToWideStringArray(const QString& text, const QString& separator);

// All items in order with `separator` between neighbours (empty items included).
QByteArray JoinAnsiArray(const TByteStringArray& items, const QByteArray& separator);
QString JoinWideArray(const QStringList& items, const QString& separator);

// The items joined by ", ". An empty list raises std::out_of_range ("List index out of bounds (0)").
QByteArray JoinWithCommas(const TByteStringArray& items);

// Joins the items that are not empty after trimming blanks and control characters. The first
// separator goes after the first item, the last separator before the last one; when exactly two
// items remain, the last separator wins, then the first. Empty first/last separators mean
// `separator`.
QByteArray JoinNonEmptyAnsi(const TByteStringArray& items, const QByteArray& separator,
                            const QByteArray& firstSeparator = {}, const QByteArray& lastSeparator = {});
QString JoinNonEmptyWide(const QStringList& items, const QString& separator,
                         const QString& firstSeparator = {}, const QString& lastSeparator = {});

QString JoinNonEmptyWithBlank(const QStringList& items);           // " "
QString JoinNonEmptyWithLineBreaks(const QStringList& items);      // CR LF
QString JoinNonEmptyWithBreaks(const QStringList& items);          // "<br>", first "<br><br>"
QByteArray JoinNonEmptyAnsiWithLineBreaks(const TByteStringArray& items); // CR LF, first CR LF CR LF

// Parts of texts ---------------------------------------------------------------------------

// Part `number` (from 0) of the text divided at `separator`. A text without the separator comes
// back whole for every number; a number past the last part (or negative) gives an empty text.
QByteArray GetDelimitedPart(const QByteArray& text, const QByteArray& separator, int number);

// The text from the first `startMarker` up to the first `endMarker` after it, with or without
// the markers. A missing end marker runs the result to the end of the text; a missing (or
// empty) start marker gives an empty text.
QByteArray ExtractTextBetween(const QByteArray& text, const QByteArray& startMarker,
                              const QByteArray& endMarker, bool includeMarkers);

// The text after the first "//" (all of it without one), cut before its first "/", then before
// its first "?": host and port of a URL.
QByteArray ExtractUrlHost(const QByteArray& url);
// The text after the last "/" (all of it without one).
QByteArray ExtractLastUrlSegment(const QByteArray& text);

// 1-based position of the last occurrence, -1 when none.
int LastCharPos(char c, const QByteArray& text);
int LastWideCharPos(QChar c, const QString& text);

// An address line split into street and house number: after trailing blanks are cut, a line
// with a blank and at least one digit has its house number after the last blank.
QByteArray ExtractStreetName(const QByteArray& addressLine);
QByteArray ExtractHouseNumber(const QByteArray& addressLine);

// Comparisons and tests --------------------------------------------------------------------

// Same length and same bytes.
bool SameBytes(const QByteArray& a, const QByteArray& b);
// 1-based position where `prefix` differs from `text` or `text` ends; 0 when `text` starts
// with all of `prefix`.
int FindFirstDifference(const QByteArray& prefix, const QByteArray& text);
// The lower-cased text is "true", "yes" or "1".
bool IsTrueText(const QByteArray& text);

// Numbers ----------------------------------------------------------------------------------

// "<number> <unit>" with the unit "Byte", "kB" or "MB" (at most two divisions by 1024) and
// 0, 1 or 2 decimals for values from 100, from 10, and below.
QByteArray FormatByteSize(int64_t count);

} // namespace woc
