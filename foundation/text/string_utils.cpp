/*
 * Splits, joins, searches and cuts byte and wide strings, and formats byte counts for display. The
 * byte and wide variants of splitting and joining call the same templates, so their rules for
 * blanks, empty items and separators cannot drift apart. Positions and lengths count bytes in a
 * QByteArray and UTF-16 units in a QString. Inputs are left unchanged and nothing is stored
 * between calls; FormatByteSize also depends on the default QLocale.
 */
#include "foundation/text/string_utils.h"

#include "foundation/text/utf8_text.h"

#include <QLocale>

#include <stdexcept>

namespace woc {

namespace {

// The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 sequences, would be
// negative there and count as blanks.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }
bool IsBlankOrControl(QChar c) { return c.unicode() <= u' '; }

QByteArray TrimBlanks(const QByteArray& s)
{
    qsizetype a = 0, b = s.size();
    while (a < b && IsBlankOrControl(s[a]))
        ++a;
    while (b > a && IsBlankOrControl(s[b - 1]))
        --b;
    return s.mid(a, b - a);
}

QString TrimBlanks(const QString& s)
{
    qsizetype a = 0, b = s.size();
    while (a < b && IsBlankOrControl(s[a]))
        ++a;
    while (b > a && IsBlankOrControl(s[b - 1]))
        --b;
    return s.mid(a, b - a);
}

template <class S>
QList<S> SplitAll(const S& text, const S& separator)
{
    QList<S> parts;
    // An empty separator would be found at the same position again and again, and the loop below
    // would never end.
    if (separator.isEmpty()) {
        parts.append(text);
        return parts;
    }
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(separator, from);
        if (at < 0)
            break;
        parts.append(text.mid(from, at - from));
        from = at + separator.size();
    }
    // The rest after the last separator is appended even when empty, so n separators give n + 1
    // parts: "a,,b," yields "a", "", "b" and "". Empty text yields one empty part.
    parts.append(text.mid(from));
    return parts;
}

template <class S>
S JoinAll(const QList<S>& items, const S& separator)
{
    S result;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            result += separator;
        result += items[i];
    }
    return result;
}

// Joins the trimmed items that are not blank, with optional special separators for the first and
// last gap. With ", " as separator, ": " first and " and " last, the items a, b, c, d become "a:
// b, c and d". When nothing is kept the result is empty.
template <class S>
S JoinNonEmpty(const QList<S>& items, const S& separator, S firstSeparator, S lastSeparator)
{
    // Noted before the defaults are filled in, because the two-item case must still know which
    // separators the caller gave.
    const bool haveFirst = !firstSeparator.isEmpty();
    const bool haveLast = !lastSeparator.isEmpty();
    if (!haveFirst)
        firstSeparator = separator;
    if (!haveLast)
        lastSeparator = separator;

    QList<S> kept;
    for (const S& item : items) {
        S t = TrimBlanks(item);
        if (!t.isEmpty())
            kept.append(t);
    }
    const qsizetype n = kept.size();
    S result;
    for (qsizetype k = 1; k <= n; ++k) {
        if (k >= 2) {
            // Two items have a single gap that is both first and last; a given last separator wins
            // over a given first one.
            if (n == 2)
                result += haveLast ? lastSeparator : (haveFirst ? firstSeparator : separator);
            else if (k == 2)
                result += firstSeparator;
            else if (k == n)
                result += lastSeparator;
            else
                result += separator;
        }
        result += kept[k - 1];
    }
    return result;
}

} // namespace

TByteStringArray SplitToStringArray(const QByteArray& text, const QByteArray& separator)
{
    return SplitAll(text, separator);
}

QStringList SplitToWideStringArray(const QString& text, const QString& separator)
{
    return SplitAll(text, separator);
}

QByteArray JoinAnsiArray(const TByteStringArray& items, const QByteArray& separator)
{
    return JoinAll(items, separator);
}

QString JoinWideArray(const QStringList& items, const QString& separator)
{
    return JoinAll(items, separator);
}

QByteArray JoinWithCommas(const TByteStringArray& items)
{
    // Unlike the other joins, this one throws on an empty list, so callers must be ready for that.
    if (items.isEmpty())
        throw std::out_of_range("List index out of bounds (0)");
    return JoinAll(items, QByteArray(", "));
}

QByteArray JoinNonEmptyAnsi(const TByteStringArray& items, const QByteArray& separator,
                            const QByteArray& firstSeparator, const QByteArray& lastSeparator)
{
    return JoinNonEmpty(items, separator, firstSeparator, lastSeparator);
}

QString JoinNonEmptyWide(const QStringList& items, const QString& separator, const QString& firstSeparator,
                         const QString& lastSeparator)
{
    return JoinNonEmpty(items, separator, firstSeparator, lastSeparator);
}

QString JoinNonEmptyWithBlank(const QStringList& items)
{
    return JoinNonEmptyWide(items, QStringLiteral(" "));
}

QString JoinNonEmptyWithLineBreaks(const QStringList& items)
{
    return JoinNonEmptyWide(items, QStringLiteral("\r\n"));
}

QString JoinNonEmptyWithBreaks(const QStringList& items)
{
    // With three or more kept items, the double break sets the first one apart from those after
    // it.
    return JoinNonEmptyWide(items, QStringLiteral("<br>"), QStringLiteral("<br><br>"));
}

QByteArray JoinNonEmptyAnsiWithLineBreaks(const TByteStringArray& items)
{
    return JoinNonEmptyAnsi(items, QByteArray("\r\n"), QByteArray("\r\n\r\n"));
}

QByteArray GetDelimitedPart(const QByteArray& text, const QByteArray& separator, int number)
{
    // Text without the separator comes back whole, whatever the number: part 5 of "a" is "a",
    // while part 5 of "a;b" is empty. Numbers count from 0.
    if (separator.isEmpty() || !text.contains(separator))
        return text;
    const TByteStringArray parts = SplitAll(text, separator);
    if (number < 0 || number >= parts.size())
        return {};
    return parts[number];
}

QByteArray ExtractTextBetween(const QByteArray& text, const QByteArray& startMarker,
                              const QByteArray& endMarker, bool includeMarkers)
{
    if (startMarker.isEmpty())
        return {};
    const qsizetype start = text.indexOf(startMarker);
    if (start < 0)
        return {};
    const qsizetype afterStart = start + startMarker.size();
    // The search starts behind the start marker, so both markers may be the same text. A missing
    // or empty end marker makes the result run to the end of the text.
    const qsizetype end = endMarker.isEmpty() ? -1 : text.indexOf(endMarker, afterStart);
    if (end < 0)
        return includeMarkers ? text.mid(start) : text.mid(afterStart);
    if (includeMarkers)
        return text.mid(start, end + endMarker.size() - start);
    return text.mid(afterStart, end - afterStart);
}

QByteArray ExtractUrlHost(const QByteArray& url)
{
    QByteArray host = url;
    const qsizetype scheme = host.indexOf("//");
    if (scheme >= 0)
        host = host.mid(scheme + 2);
    // The slash search must follow the removal of "//", or it would stop at the scheme's own
    // slashes. A port stays: "//host:80/a?b" gives "host:80".
    const qsizetype slash = host.indexOf('/');
    if (slash >= 0)
        host.truncate(slash);
    // Needed when a query follows the host without a slash between them, as in "host?x=1".
    const qsizetype query = host.indexOf('?');
    if (query >= 0)
        host.truncate(query);
    return host;
}

QByteArray ExtractLastUrlSegment(const QByteArray& text)
{
    const qsizetype slash = text.lastIndexOf('/');
    // Text without a slash is returned whole; a trailing slash gives an empty segment.
    return slash < 0 ? text : text.mid(slash + 1);
}

int LastCharPos(char c, const QByteArray& text)
{
    const qsizetype at = text.lastIndexOf(c);
    // Positions count from 1, but a missing character gives -1, not 0: '/' in "a/b" is at 2.
    return at < 0 ? -1 : static_cast<int>(at + 1);
}

int LastWideCharPos(QChar c, const QString& text)
{
    const qsizetype at = text.lastIndexOf(c);
    return at < 0 ? -1 : static_cast<int>(at + 1);
}

namespace {

// Street and house number of an address line; the number is empty when the line has none.
void SplitAddressLine(const QByteArray& line, QByteArray& street, QByteArray& number)
{
    QByteArray s = line;
    // A trailing space left in place would be the last blank found below and make the number
    // empty.
    while (!s.isEmpty() && IsBlankOrControl(s.back()))
        s.chop(1);
    street = s;
    number.clear();
    const qsizetype blank = s.lastIndexOf(' ');
    bool hasDigit = false;
    for (char c : s)
        hasDigit = hasDigit || (c >= '0' && c <= '9');
    // A digit anywhere in the line allows the split, and the number is whatever follows the last
    // space: "Elm Street 12b" gives "Elm Street" and "12b". Otherwise the whole trimmed line stays
    // the street.
    if (blank >= 0 && hasDigit) {
        number = s.mid(blank + 1);
        street = s.left(blank);
    }
}

} // namespace

QByteArray ExtractStreetName(const QByteArray& addressLine)
{
    QByteArray street, number;
    SplitAddressLine(addressLine, street, number);
    return street;
}

QByteArray ExtractHouseNumber(const QByteArray& addressLine)
{
    QByteArray street, number;
    SplitAddressLine(addressLine, street, number);
    return number;
}

bool SameBytes(const QByteArray& a, const QByteArray& b)
{
    return a.size() == b.size() && a == b;
}

int FindFirstDifference(const QByteArray& prefix, const QByteArray& text)
{
    // Only the prefix's length is compared, so extra text behind it is no difference and gives 0.
    // The result counts from 1: "abc" against "abd" or "ab" gives 3.
    for (qsizetype i = 0; i < prefix.size(); ++i) {
        if (i >= text.size() || prefix[i] != text[i])
            return static_cast<int>(i + 1);
    }
    return 0;
}

bool IsTrueText(const QByteArray& text)
{
    // Letter case is ignored but blanks are not trimmed, so " yes" is not true.
    const QByteArray lower = text.toLower();
    return lower == "true" || lower == "yes" || lower == "1";
}

QByteArray FormatByteSize(int64_t count)
{
    // The unit names and the "%s %s" form are the program's (translatable) texts.
    static const char* const kUnits[] = {"Byte", "kB", "MB"};
    double value = static_cast<double>(count);
    int unit = 0;
    // The unit stops at the last entry of kUnits, so larger counts stay in MB: 5000 x 1024 x 1024
    // bytes gives "5000 MB".
    while (value >= 1024.0 && unit < 2) {
        value /= 1024.0;
        ++unit;
    }
    // Fewer decimals as the value grows: 1536 bytes show 1.50 kB, 15360 show 15.0 kB and 153600
    // show 150 kB, before the locale's decimal point is applied.
    const int decimals = value >= 100.0 ? 0 : (value >= 10.0 ? 1 : 2);
    // QString::number writes "." in any locale, so the locale's decimal point is put in
    // afterwards.
    QString number = QString::number(value, 'f', decimals);
    const QString decimalPoint = QLocale().decimalPoint();
    if (decimals > 0 && decimalPoint != QStringLiteral("."))
        number.replace(u'.', decimalPoint);
    return WideToUtf8(number + u' ' + QLatin1String(kUnits[unit]));
}

} // namespace woc
