/*
 * Formats dates and times as UTF-8 text from letter patterns, with names, separators and default
 * patterns taken from a locale. BuildWideFormatSettings turns Qt's locale data into these tables;
 * the process keeps one wide and one byte table behind a lock, fills them on first use and
 * replaces them whole. DateFormatter takes day and month names from the wide table, but patterns,
 * separators and AM/PM texts from the byte table, so a change must go into the right one.
 * InitLocaleNameTables rebuilds both and must therefore run before InitWideFormatSettings or the
 * setters. The remaining functions cut byte strings, build message boxes and convert dates to day
 * counts.
 */
#include "foundation/text/date_format.h"

#include "foundation/text/utf8_text.h"

#include <QAbstractButton>
#include <QMessageBox>

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace woc {

namespace {

// Limit on the length of a formatted result, counted in DateFormatter::Append. Longer text is cut
// off without an error.
constexpr int kMaxFormattedBytes = 256;
// The caller's format is level one, and a stored pattern pulled in by c, t or a run of five or
// more d is level two. A third level adds nothing, which keeps a ShortDateFormat that itself
// contains "c" from recursing without end.
constexpr int kMaxFormatNesting = 2;

// Sunday comes first, as in DateFormatter's m_dayIndex. InitWideFormatSettings hands these English
// names to the translator, so their spelling is also the text it looks up.
const char* const kShortDayDefaults[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kLongDayDefaults[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kShortMonthDefaults[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kLongMonthDefaults[12] = {"January", "February", "March",     "April",   "May",      "June",
                                            "July",    "August",   "September", "October", "November", "December"};

// The lock guards the flag and both pointers. The tables behind the pointers are const once
// published: a change builds a new table and swaps the pointer, so readers can go on using the one
// they hold.
struct Globals {
    std::mutex lock;
    bool initialised = false;
    std::shared_ptr<const TFormatSettingsW> names;
    std::shared_ptr<const TFormatSettings> settings;
};

// Never destroyed: the log stamps its lines with these settings, and a worker thread may still
// log while the process's static objects are being destroyed at exit.
Globals& G()
{
    // The language runs this initialisation once, even when several threads arrive here first.
    static Globals* g = new Globals;
    return *g;
}

// Fills both tables from the locale; the caller holds the lock.
void InitLocked(Globals& g, const QLocale& locale)
{
    // Both tables are finished before either pointer changes, so an exception while building
    // leaves the former pair in place.
    auto names = std::make_shared<TFormatSettingsW>();
    BuildWideFormatSettings(locale, *names);
    auto settings = std::make_shared<TFormatSettings>();
    GetLocaleFormatSettingsUtf8(locale, *settings);
    g.names = std::move(names);
    g.settings = std::move(settings);
    g.initialised = true;
}

// The caller holds the lock. Both pointers are null until this has run, so each function that
// reads or replaces a table on its own calls it first.
void EnsureInitialised(Globals& g)
{
    if (!g.initialised)
        InitLocked(g, QLocale::system());
}

// The returned pointer shares ownership: the table stays alive and unchanged for its reader even
// when a setter publishes another one meanwhile.
std::shared_ptr<const TFormatSettings> SettingsSnapshot()
{
    auto& g = G();
    std::lock_guard guard(g.lock);
    EnsureInitialised(g);
    return g.settings;
}

std::shared_ptr<const TFormatSettingsW> NamesSnapshot()
{
    auto& g = G();
    std::lock_guard guard(g.lock);
    EnsureInitialised(g);
    return g.names;
}

QChar FirstCharOr(const QString& s, QChar fallback)
{
    return s.isEmpty() ? fallback : s[0];
}

bool IsAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

// The first separator character of a Qt date or time pattern (outside quotes).
QChar PatternSeparator(const QString& pattern, QChar fallback)
{
    // "M/d/yy" gives '/' and "dd.MM.yy" gives '.'. A pattern of nothing but letters, blanks and
    // quoted text gives the fallback.
    bool quoted = false;
    for (QChar c : pattern) {
        if (c == u'\'') {
            quoted = !quoted;
            continue;
        }
        // Direction marks around the separators are no separators.
        if (quoted || c.isLetter() || c.isSpace() || c.category() == QChar::Other_Format)
            continue;
        return c;
    }
    return fallback;
}

struct TimePatternFlags {
    bool twelveHour = false;
    bool leadingZero = false;
    bool amPmFirst = false;
};

// "h:mm AP" gives twelveHour without leadingZero, "HH:mm" gives only leadingZero, and "AP h:mm"
// also sets amPmFirst. Quoted letters are skipped, so an 'h' printed as a unit is not taken for an
// hour field.
TimePatternFlags AnalyseTimePattern(const QString& pattern)
{
    TimePatternFlags f;
    bool quoted = false;
    int firstHour = -1, firstAmPm = -1;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'\'') {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        if (c == u'h' || c == u'H') {
            if (firstHour < 0)
                firstHour = i;
            if (i + 1 < pattern.size() && pattern[i + 1] == c)
                f.leadingZero = true;
        } else if (c == u'a' || c == u'A') {
            f.twelveHour = true;
            if (firstAmPm < 0)
                firstAmPm = i;
        }
    }
    // Both positions must have been found: -1 for a missing hour would otherwise enter the
    // comparison as if it were a place in the pattern.
    f.amPmFirst = f.twelveHour && firstAmPm >= 0 && firstHour >= 0 && firstAmPm < firstHour;
    return f;
}

// A Qt date pattern in the formatter's letters: "/" stands for the date separator.
QString ConvertDatePattern(const QString& pattern, QChar dateSeparator)
{
    QString out;
    const int n = static_cast<int>(pattern.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = pattern[i];
        if (c == u'\'') {
            // Quoted text, with '' for a quote itself.
            QString text;
            int j = i + 1;
            // Two quotes in a row outside quoted text stand for one printed quote. DateFormatter
            // ends a quoted part at the character that opened it, so the single quote has to go
            // out between double quotes.
            if (j < n && pattern[j] == u'\'') {
                out += QStringLiteral("\"'\"");
                i = j;
                continue;
            }
            while (j < n) {
                if (pattern[j] == u'\'') {
                    // Inside quoted text a doubled quote is one quote and the text goes on, while
                    // a single one ends it. j then stands on the closing quote, or at n if there
                    // is none, and the ++i of the outer loop steps past it.
                    if (j + 1 < n && pattern[j + 1] == u'\'') {
                        text += u'\'';
                        j += 2;
                        continue;
                    }
                    break;
                }
                text += pattern[j++];
            }
            out += u'"' + text + u'"';
            i = j;
            continue;
        }
        // Letters are copied one by one, so run lengths survive: "dddd, MMMM d" becomes "dddd,
        // mmmm d", and DateFormatter gives those counts the same meaning.
        if (c == u'M' || c == u'd' || c == u'y') {
            out += c == u'M' ? QChar(u'm') : c;
            continue;
        }
        // This test must come before the next one. Otherwise a '/' that is the locale's separator
        // would be quoted as plain text and would no longer follow DateSeparator.
        if (c == dateSeparator) {
            out += u'/';
            continue;
        }
        // DateFormatter would read these characters as fields, separators or quotes, so they are
        // quoted to print as themselves. A double quote goes between single quotes for the same
        // reason as above.
        if (IsAsciiLetter(c) || c == u'/' || c == u':' || c == u'"') {
            out += c == u'"' ? QStringLiteral("'\"'") : u'"' + QString(c) + u'"';
            continue;
        }
        out += c;
    }
    return out;
}

// A separator as the one ANSI byte the byte settings keep.
char SeparatorByte(QChar c, char fallback)
{
    if (c.isNull())
        return fallback;
    const QByteArray b = WideToAnsi(QString(c));
    // A '?' that was not a '?' before means the character has no ANSI byte. A blank of some kind
    // then becomes the no-break space, for example the narrow one (U+202F) that some locales put
    // between digit groups; anything else becomes the fallback.
    if (b[0] != '?' || c == u'?')
        return b[0];
    return c.isSpace() ? '\xA0' : fallback;
}

// Currency layout from the locale's own currency texts.
void AnalyseCurrency(const QLocale& locale, TFormatSettingsW& s)
{
    const QString sym = s.CurrencyString.isEmpty() ? QStringLiteral("$") : s.CurrencyString;
    // Formats v without decimals and reduces the text to the form used in the tables below: '$'
    // for the symbol, plain blanks and a plain minus. "1 €" with a no-break space between becomes
    // "1 $".
    auto shape = [&](double v) {
        QString t = locale.toCurrencyString(v, sym, 0);
        t.replace(sym, QStringLiteral("$"));
        QString out;
        for (QChar c : t) {
            if (c.isSpace())
                out += u' ';
            else if (c == QChar(0x2212))
                out += u'-';
            else
                out += c;
        }
        return out;
    };
    // The position in the table is the number stored in CurrencyFormat or NegCurrFormat, so the
    // order must not change: "1 $" is 3 and "-1 $" is 8.
    static const char* const kPositive[] = {"$1", "1$", "$ 1", "1 $"};
    static const char* const kNegative[] = {"($1)",  "-$1",  "$-1",  "$1-",  "(1$)", "-1$",  "1-$",   "1$-",
                                            "-1 $", "-$ 1", "1 $-", "$ 1-", "$ -1", "1- $", "($ 1)", "(1 $)"};
    const QString pos = shape(1.0);
    for (int i = 0; i < 4; ++i)
        if (pos == QLatin1String(kPositive[i]))
            s.CurrencyFormat = static_cast<uint8_t>(i);
    const QString neg = shape(-1.0);
    // Stays at 1, the form "-$1", when no entry matches. An unmatched positive form leaves
    // CurrencyFormat as it was.
    s.NegCurrFormat = 1;
    for (int i = 0; i < 16; ++i)
        if (neg == QLatin1String(kNegative[i]))
            s.NegCurrFormat = static_cast<uint8_t>(i);
    const QString full = locale.toCurrencyString(1.0, sym);
    const qsizetype dot = full.lastIndexOf(locale.decimalPoint());
    // No decimal point means a currency without a fraction. Otherwise the digits right after it
    // are counted, so "1,00 €" gives 2: the count ends at the blank.
    if (dot < 0) {
        s.CurrencyDecimals = 0;
    } else {
        int digits = 0;
        for (qsizetype i = dot + 1; i < full.size() && full[i].isDigit(); ++i)
            ++digits;
        s.CurrencyDecimals = static_cast<uint8_t>(digits);
    }
}

// Keeps references to both tables, so they must outlive the object. The output, its byte count and
// the full mark grow across nested AppendFormat calls and are not reset, so one object serves one
// Run.
class DateFormatter {
public:
    DateFormatter(const QDateTime& dt, const TFormatSettings& fs, const TFormatSettingsW& names)
        : m_fs(fs), m_names(names)
    {
        QDate date = dt.date();
        QTime time = dt.time();
        // An invalid time is formatted as midnight of day 0, the same day that DateTimeToDays
        // counts from, so the month and day indexes below stay in range.
        if (!dt.isValid()) {
            date = QDate(1899, 12, 30);
            time = QTime(0, 0);
        }
        m_year = date.year();
        m_month = date.month();
        m_day = date.day();
        m_dayIndex = date.dayOfWeek() % 7; // Sunday first
        m_hour = time.hour();
        m_min = time.minute();
        m_sec = time.second();
        m_msec = time.msec();
    }

    QByteArray Run(const QString& format)
    {
        // An empty format acts as "C": the short date, followed by the long time unless it is
        // midnight.
        AppendFormat(format.isEmpty() ? QStringLiteral("C") : format);
        return WideToUtf8(m_out);
    }

private:
    static int ByteCount(char16_t c) { return c <= 0x7F ? 1 : c <= 0x7FF ? 2 : 3; }

    // Appends as much of the text as the byte limit allows.
    void Append(const QString& text)
    {
        const qsizetype n = text.size();
        for (qsizetype i = 0; i < n && !m_full; ++i) {
            const QChar c = text[i];
            int bytes = ByteCount(c.unicode());
            // The two halves of a surrogate pair go in together or not at all, so the limit cannot
            // split a pair in this text. A pair counts as 3 + 3 = 6 bytes.
            const bool pair = c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate();
            if (pair)
                bytes += 3;
            // Once a character does not fit, m_full also keeps out later, shorter pieces, so the
            // result is an unbroken beginning of the whole text. With 255 bytes used, a two-byte
            // letter ends the output at 255.
            if (m_bytes + bytes > kMaxFormattedBytes) {
                m_full = true;
                return;
            }
            m_out += c;
            if (pair)
                m_out += text[++i];
            m_bytes += bytes;
        }
    }

    // Pads with zeros but never shortens: 7 with two digits gives "07", while 12 with one digit
    // stays "12".
    void AppendNumber(int value, int digits)
    {
        QString s = QString::number(value);
        while (s.size() < digits)
            s.prepend(u'0');
        Append(s);
    }

    // Walks through the format one token at a time, with i always behind what has been read. The
    // 12-hour flag and the last letter are local, so a nested pattern neither sees nor changes
    // those of the format that pulled it in.
    void AppendFormat(const QString& format)
    {
        if (m_level >= kMaxFormatNesting)
            return;
        ++m_level;
        bool use12Hour = false;
        char16_t lastToken = 0;
        const qsizetype n = format.size();
        qsizetype i = 0;
        while (i < n && !m_full) {
            const QChar starter = format[i++];
            char16_t token = starter.unicode();
            // Letters are matched without regard to case, while starter keeps the character as
            // written for counting and for output.
            if (token >= 'a' && token <= 'z')
                token -= 32;
            if (token >= 'A' && token <= 'Z') {
                // An m run whose preceding letter token is h means minutes, which is why "hh:mm"
                // works as a time. Separators and quoted text in between do not break the link,
                // since only letters update lastToken. It becomes 'N' here, so the next m run is a
                // month again.
                if (token == 'M' && lastToken == 'H')
                    token = 'N';
                lastToken = token;
            }
            // Repeats of the same character (case as written).
            auto getCount = [&] {
                // Moves i past the run, and must be called even where the count does not matter,
                // or the rest of the run would be read as further tokens. The comparison with
                // starter makes "Dd" two runs of one.
                int count = 1;
                while (i < n && format[i] == starter) {
                    ++count;
                    ++i;
                }
                return count;
            };
            auto startsWithNoCase = [&](qsizetype at, const char* word) {
                const qsizetype len = static_cast<qsizetype>(std::strlen(word));
                if (at + len > n)
                    return false;
                return QStringView(format).mid(at, len).compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
            };

            switch (token) {
            case 'Y': {
                const int count = getCount();
                // For 2024 one or two letters give "24", three or more give "2024".
                if (count <= 2)
                    AppendNumber(m_year % 100, 2);
                else
                    AppendNumber(m_year, 4);
                break;
            }
            case 'G':
                getCount();
                Append(QString()); // no era calendar: no era name
                break;
            case 'E': {
                const int count = getCount();
                if (count <= 2) {
                    QString s = QString::number(m_year % 100).rightJustified(2, u'0');
                    // A single e drops the leading zero: 2005 gives "5" with e and "05" with ee.
                    if (count == 1 && s.startsWith(u'0'))
                        s.remove(0, 1);
                    Append(s);
                } else {
                    AppendNumber(m_year, 4);
                }
                break;
            }
            case 'M': {
                const int count = getCount();
                if (count <= 2)
                    AppendNumber(m_month, count);
                else if (count == 3)
                    Append(m_names.ShortMonthNames[m_month - 1]);
                else
                    Append(m_names.LongMonthNames[m_month - 1]);
                break;
            }
            // The run length picks the form. For Friday, 5 April 2024, d gives "5", dd gives "05",
            // ddd and dddd give the short and long day name, ddddd expands the short date pattern,
            // and longer runs expand the long one.
            case 'D': {
                const int count = getCount();
                if (count <= 2)
                    AppendNumber(m_day, count);
                else if (count == 3)
                    Append(m_names.ShortDayNames[m_dayIndex]);
                else if (count == 4)
                    Append(m_names.LongDayNames[m_dayIndex]);
                else if (count == 5)
                    AppendFormat(Utf8ToWide(m_fs.ShortDateFormat));
                else
                    AppendFormat(Utf8ToWide(m_fs.LongDateFormat));
                break;
            }
            case 'H': {
                int count = getCount();
                // 12-hour clock when an AM/PM marker stands before the next h (outside quotes).
                bool quoted = false;
                // The hour is printed before a marker further on has been reached, so the rest of
                // the format is searched from here. A marker that stood earlier has already set
                // use12Hour in its own case.
                for (qsizetype p = i; p < n; ++p) {
                    const QChar c = format[p];
                    if (c == u'\'' || c == u'"') {
                        quoted = !quoted;
                    } else if (c == u'h' || c == u'H') {
                        break;
                    } else if ((c == u'a' || c == u'A') && !quoted) {
                        if (startsWithNoCase(p, "AM/PM") || startsWithNoCase(p, "A/P") || startsWithNoCase(p, "AMPM"))
                            use12Hour = true;
                        break;
                    }
                }
                int h = m_hour;
                if (use12Hour) {
                    // Midnight becomes 12 and 13 becomes 1; hours 1 to 12 stay as they are.
                    if (h == 0)
                        h = 12;
                    else if (h > 12)
                        h -= 12;
                }
                AppendNumber(h, std::min(count, 2));
                break;
            }
            case 'N':
                AppendNumber(m_min, std::min(getCount(), 2));
                break;
            case 'S':
                AppendNumber(m_sec, std::min(getCount(), 2));
                break;
            case 'Z':
                // The value is padded, not scaled: 7 milliseconds give "7" with z and "007" with
                // zzz. Runs beyond three act like three.
                AppendNumber(m_msec, std::min(getCount(), 3));
                break;
            case 'T':
                if (getCount() == 1)
                    AppendFormat(Utf8ToWide(m_fs.ShortTimeFormat));
                else
                    AppendFormat(Utf8ToWide(m_fs.LongTimeFormat));
                break;
            case 'C':
                getCount();
                AppendFormat(Utf8ToWide(m_fs.ShortDateFormat));
                // The time is left out at midnight, judged by hours, minutes and seconds alone.
                if (m_hour != 0 || m_min != 0 || m_sec != 0) {
                    Append(QStringLiteral(" "));
                    AppendFormat(Utf8ToWide(m_fs.LongTimeFormat));
                }
                break;
            case 'A': {
                // i already stands behind the first letter, so the words are matched from one
                // place back. "AAAA" has to be tried before "AAA", which is its beginning.
                const qsizetype at = i - 1;
                if (startsWithNoCase(at, "AM/PM")) {
                    // Copies the fitting half out of the format, which keeps its letter case: at
                    // 15:00 "am/pm" gives "pm" and "AM/PM" gives "PM". The second half starts
                    // three characters in, behind "AM/".
                    Append(format.mid(m_hour >= 12 ? at + 3 : at, 2));
                    i = at + 5;
                    use12Hour = true;
                } else if (startsWithNoCase(at, "A/P")) {
                    Append(format.mid(m_hour >= 12 ? at + 2 : at, 1));
                    i = at + 3;
                    use12Hour = true;
                } else if (startsWithNoCase(at, "AMPM")) {
                    // Unlike the two forms above, AMPM prints the locale's own texts from the byte
                    // settings.
                    Append(Utf8ToWide(m_hour < 12 ? m_fs.TimeAMString : m_fs.TimePMString));
                    i = at + 4;
                    use12Hour = true;
                } else if (startsWithNoCase(at, "AAAA")) {
                    Append(m_names.LongDayNames[m_dayIndex]);
                    i = at + 4;
                } else if (startsWithNoCase(at, "AAA")) {
                    Append(m_names.ShortDayNames[m_dayIndex]);
                    i = at + 3;
                } else {
                    Append(QString(starter));
                }
                break;
            }
            case '/':
                // A separator of 0 prints nothing, so the parts of the date stand side by side.
                if (m_fs.DateSeparator != 0)
                    Append(AnsiCharToWide(m_fs.DateSeparator));
                break;
            case ':':
                if (m_fs.TimeSeparator != 0)
                    Append(AnsiCharToWide(m_fs.TimeSeparator));
                break;
            case '\'':
            case '"': {
                const qsizetype start = i;
                // Only the quote character that opened the text ends it, so the other kind can
                // stand inside. Without a closing quote, the rest of the format is printed as
                // text.
                while (i < n && format[i] != starter)
                    ++i;
                Append(format.mid(start, i - start));
                if (i < n)
                    ++i;
                break;
            }
            default:
                Append(QString(starter));
                break;
            }
        }
        --m_level;
    }

    const TFormatSettings& m_fs;
    const TFormatSettingsW& m_names;
    QString m_out;
    int m_bytes = 0;
    bool m_full = false;
    int m_level = 0;
    int m_year = 0, m_month = 1, m_day = 1, m_dayIndex = 0;
    int m_hour = 0, m_min = 0, m_sec = 0, m_msec = 0;
};

} // namespace

void BuildWideFormatSettings(const QLocale& locale, TFormatSettingsW& s)
{
    // Clears the former contents. The order below matters: AnalyseCurrency reads CurrencyString,
    // ListSeparator depends on DecimalSeparator, and both date patterns need DateSeparator.
    s = TFormatSettingsW();
    for (int m = 1; m <= 12; ++m) {
        s.ShortMonthNames[m - 1] = locale.monthName(m, QLocale::ShortFormat);
        s.LongMonthNames[m - 1] = locale.monthName(m, QLocale::LongFormat);
    }
    for (int d = 0; d < 7; ++d) {
        const int qtDay = d == 0 ? 7 : d; // Qt counts from Monday
        s.ShortDayNames[d] = locale.dayName(qtDay, QLocale::ShortFormat);
        s.LongDayNames[d] = locale.dayName(qtDay, QLocale::LongFormat);
    }
    // Qt offers no era calendars: the era names stay empty.

    s.CurrencyString = locale.currencySymbol(QLocale::CurrencySymbol);
    AnalyseCurrency(locale, s);
    s.ThousandSeparator = FirstCharOr(locale.groupSeparator(), u',');
    s.DecimalSeparator = FirstCharOr(locale.decimalPoint(), u'.');
    const QString shortDate = locale.dateFormat(QLocale::ShortFormat);
    const QString shortTime = locale.timeFormat(QLocale::ShortFormat);
    s.DateSeparator = PatternSeparator(shortDate, u'/');
    s.TimeSeparator = PatternSeparator(shortTime, u':');
    s.TimeAMString = locale.amText().isEmpty() ? QStringLiteral("am") : locale.amText();
    s.TimePMString = locale.pmText().isEmpty() ? QStringLiteral("pm") : locale.pmText();

    // Only the hour width, the clock and the marker's place come from the locale. The ':' is a
    // placeholder that DateFormatter replaces with TimeSeparator. "h:mm AP" becomes "h:mm AMPM"
    // and "h:mm:ss AMPM", while "HH:mm" becomes "hh:mm" and "hh:mm:ss".
    const TimePatternFlags flags = AnalyseTimePattern(shortTime);
    const QString hourPart = flags.leadingZero ? QStringLiteral("hh") : QStringLiteral("h");
    QString front, back;
    if (flags.twelveHour) {
        if (flags.amPmFirst)
            front = QStringLiteral("AMPM ");
        else
            back = QStringLiteral(" AMPM");
    }
    s.ShortTimeFormat = front + hourPart + QStringLiteral(":mm") + back;
    s.LongTimeFormat = front + hourPart + QStringLiteral(":mm:ss") + back;

    // The list separator is not in Qt's locale data; follow the usual convention.
    s.ListSeparator = s.DecimalSeparator == u',' ? QChar(u';') : QChar(u',');
    // The date formats, which the byte settings need for "c" and "ddddd".
    s.ShortDateFormat = ConvertDatePattern(shortDate, s.DateSeparator);
    // The long pattern is converted with the short pattern's separator, because the settings hold
    // one DateSeparator for both.
    s.LongDateFormat = ConvertDatePattern(locale.dateFormat(QLocale::LongFormat), s.DateSeparator);
    s.TwoDigitYearCenturyWindow = 50;
}

void BuildWideFormatSettings(const QString& localeName, TFormatSettingsW& settings)
{
    // An empty or unknown name ends in the system locale. "C" itself, in any letter case, is a
    // valid request and is kept.
    QLocale locale(localeName);
    // QLocale falls back to "C" for a name it does not know.
    if (localeName.isEmpty() || (locale.language() == QLocale::C && localeName.compare(u"C", Qt::CaseInsensitive) != 0))
        locale = QLocale::system();
    BuildWideFormatSettings(locale, settings);
}

// Narrows a freshly built wide table. Texts become UTF-8 but separators become one ANSI byte, so
// readers have to decode the two differently, as DateFormatter does with Utf8ToWide and
// AnsiCharToWide.
void GetLocaleFormatSettingsUtf8(const QLocale& locale, TFormatSettings& out)
{
    TFormatSettingsW w;
    BuildWideFormatSettings(locale, w);
    out = TFormatSettings();
    out.CurrencyFormat = w.CurrencyFormat;
    out.NegCurrFormat = w.NegCurrFormat;
    out.ThousandSeparator = SeparatorByte(w.ThousandSeparator, ',');
    out.DecimalSeparator = SeparatorByte(w.DecimalSeparator, '.');
    out.CurrencyDecimals = w.CurrencyDecimals;
    out.DateSeparator = SeparatorByte(w.DateSeparator, '/');
    out.TimeSeparator = SeparatorByte(w.TimeSeparator, ':');
    out.ListSeparator = SeparatorByte(w.ListSeparator, ',');
    out.CurrencyString = WideToUtf8(w.CurrencyString);
    out.ShortDateFormat = WideToUtf8(w.ShortDateFormat);
    out.LongDateFormat = WideToUtf8(w.LongDateFormat);
    out.TimeAMString = WideToUtf8(w.TimeAMString);
    out.TimePMString = WideToUtf8(w.TimePMString);
    out.ShortTimeFormat = WideToUtf8(w.ShortTimeFormat);
    out.LongTimeFormat = WideToUtf8(w.LongTimeFormat);
    for (int i = 0; i < 12; ++i) {
        out.ShortMonthNames[i] = WideToUtf8(w.ShortMonthNames[i]);
        out.LongMonthNames[i] = WideToUtf8(w.LongMonthNames[i]);
    }
    for (int i = 0; i < 7; ++i) {
        out.ShortDayNames[i] = WideToUtf8(w.ShortDayNames[i]);
        out.LongDayNames[i] = WideToUtf8(w.LongDayNames[i]);
    }
    out.TwoDigitYearCenturyWindow = w.TwoDigitYearCenturyWindow;
}

void InitLocaleNameTables()
{
    InitLocaleNameTables(QLocale::system());
}

// Rebuilds both tables from the locale, discarding translated names and anything stored by the
// setters.
void InitLocaleNameTables(const QLocale& locale)
{
    auto& g = G();
    std::lock_guard guard(g.lock);
    InitLocked(g, locale);
}

// Replaces the day and month names in both tables with translations of the English ones and keeps
// all else, such as separators and patterns. Without a translator the names are English, whatever
// the locale.
void InitWideFormatSettings(const TTextTranslator& translate)
{
    auto name = [&](const char* english) {
        const QByteArray text(english);
        return Utf8ToWide(translate ? translate(text) : text);
    };
    auto& g = G();
    // The lock is held while translate runs and is not recursive, so the translator must not call
    // a function here that takes it, such as FormatDateTimeText without explicit settings.
    std::lock_guard guard(g.lock);
    EnsureInitialised(g);
    // Works on copies, because other threads may still be reading the published tables.
    auto names = std::make_shared<TFormatSettingsW>(*g.names);
    auto settings = std::make_shared<TFormatSettings>(*g.settings);
    for (int i = 0; i < 7; ++i) {
        names->ShortDayNames[i] = name(kShortDayDefaults[i]);
        names->LongDayNames[i] = name(kLongDayDefaults[i]);
        settings->ShortDayNames[i] = WideToUtf8(names->ShortDayNames[i]);
        settings->LongDayNames[i] = WideToUtf8(names->LongDayNames[i]);
    }
    for (int i = 0; i < 12; ++i) {
        names->ShortMonthNames[i] = name(kShortMonthDefaults[i]);
        names->LongMonthNames[i] = name(kLongMonthDefaults[i]);
        settings->ShortMonthNames[i] = WideToUtf8(names->ShortMonthNames[i]);
        settings->LongMonthNames[i] = WideToUtf8(names->LongMonthNames[i]);
    }
    g.names = std::move(names);
    g.settings = std::move(settings);
}

// Gives a copy: changes to it take effect only through SetLocaleNameTables.
TFormatSettingsW GetLocaleNameTables()
{
    return *NamesSnapshot();
}

void SetLocaleNameTables(const TFormatSettingsW& tables)
{
    auto& g = G();
    std::lock_guard guard(g.lock);
    // Without this, the first later read would find the tables uninitialised and overwrite the one
    // stored here with the system locale's.
    EnsureInitialised(g);
    g.names = std::make_shared<const TFormatSettingsW>(tables);
}

TFormatSettings GetDefaultFormatSettings()
{
    return *SettingsSnapshot();
}

// Governs the patterns, separators and AM/PM texts of FormatDateTimeText. The day and month names
// in these settings do not affect it; those come from SetLocaleNameTables.
void SetDefaultFormatSettings(const TFormatSettings& settings)
{
    auto& g = G();
    std::lock_guard guard(g.lock);
    EnsureInitialised(g);
    g.settings = std::make_shared<const TFormatSettings>(settings);
}

QByteArray FormatDateTimeText(const QByteArray& format, const QDateTime& dateTime)
{
    // The formatter only refers to the tables, so these two pointers must live until it has
    // finished.
    const auto settings = SettingsSnapshot();
    const auto names = NamesSnapshot();
    return FormatDateTimeText(format, dateTime, *settings, *names);
}

// Works from its arguments alone and takes no lock, which suits callers with settings of their
// own.
QByteArray FormatDateTimeText(const QByteArray& format, const QDateTime& dateTime, const TFormatSettings& settings,
                              const TFormatSettingsW& names)
{
    DateFormatter formatter(dateTime, settings, names);
    return formatter.Run(Utf8ToWide(format));
}

QByteArray DateTimeToStringUtf8(const QByteArray& format, const QDateTime& dateTime)
{
    return FormatDateTimeText(format, dateTime);
}

// Counts bytes, as do the two functions below, so a cut can fall inside a multi-byte UTF-8
// character.
QByteArray LeftStrBytes(const QByteArray& text, int count)
{
    return count <= 0 ? QByteArray() : text.left(count);
}

QByteArray RightStrBytes(const QByteArray& text, int count)
{
    if (count <= 0)
        return {};
    return count >= text.size() ? text : text.right(count);
}

QByteArray MidStrBytes(const QByteArray& text, int start, int count)
{
    // start counts from 1. A smaller value moves to the first byte without shortening count: start
    // 0 and count 2 of "abcd" give "ab".
    if (start < 1)
        start = 1;
    // A count of 0 or less must stop here, because QByteArray::mid takes -1 as "up to the end". A
    // count that runs past the end is cut: start 3 and count 5 of "abcd" give "cd".
    if (count <= 0 || start > text.size())
        return {};
    return text.mid(start - 1, count);
}

// Builds the box without showing it. The caller owns it, but a parent also deletes its children,
// so the returned pointer has to be released or destroyed before the parent goes.
std::unique_ptr<QMessageBox> CreateMessageDialogUtf8(const QByteArray& message, TMsgDlgType dialogType,
                                                     TMsgDlgButtons buttons, int helpContext, QWidget* parent)
{
    auto box = std::make_unique<QMessageBox>(parent);
    box->setText(Utf8ToWide(message));
    switch (dialogType) {
    case TMsgDlgType::mtWarning:
        box->setIcon(QMessageBox::Warning);
        box->setWindowTitle(QStringLiteral("Warning"));
        break;
    case TMsgDlgType::mtError:
        box->setIcon(QMessageBox::Critical);
        box->setWindowTitle(QStringLiteral("Error"));
        break;
    case TMsgDlgType::mtInformation:
        box->setIcon(QMessageBox::Information);
        box->setWindowTitle(QStringLiteral("Information"));
        break;
    case TMsgDlgType::mtConfirmation:
        box->setIcon(QMessageBox::Question);
        box->setWindowTitle(QStringLiteral("Confirm"));
        break;
    case TMsgDlgType::mtCustom:
        box->setIcon(QMessageBox::NoIcon);
        box->setWindowTitle(QCoreApplication::applicationName());
        break;
    }
    static const std::pair<TMsgDlgBtn, QMessageBox::StandardButton> kButtons[] = {
        {mbYes, QMessageBox::Yes},          {mbNo, QMessageBox::No},           {mbOK, QMessageBox::Ok},
        {mbCancel, QMessageBox::Cancel},    {mbAbort, QMessageBox::Abort},     {mbRetry, QMessageBox::Retry},
        {mbIgnore, QMessageBox::Ignore},    {mbNoToAll, QMessageBox::NoToAll}, {mbYesToAll, QMessageBox::YesToAll},
        {mbHelp, QMessageBox::Help},
    };
    // buttons is a set of flags, so each one present adds its own button.
    for (const auto& [flag, standard] : kButtons)
        if (buttons & flag)
            box->addButton(standard);
    // QMessageBox has no standard button for this one, so a caller has to recognise it through
    // clickedButton() rather than by a standard button value.
    if (buttons & mbAll)
        box->addButton(QStringLiteral("All"), QMessageBox::YesRole);
    box->setProperty("HelpContext", helpContext);
    return box;
}

// Whole days since 30 December 1899 in local time, with the time of day as the fraction. An
// invalid value gives 0, the same as midnight of that day.
double DateTimeToDays(const QDateTime& dateTime)
{
    if (!dateTime.isValid())
        return 0;
    static const qint64 epoch = QDate(1899, 12, 30).toJulianDay();
    const QDateTime local = dateTime.toLocalTime();
    const double days = static_cast<double>(local.date().toJulianDay() - epoch);
    const double fraction = local.time().msecsSinceStartOfDay() / 86400000.0;
    // The fraction always points away from zero. 31 December 1899 18:00 is 1.75 and 29 December
    // 1899 18:00 is -1.75, not -0.25. DaysToDateAndTime relies on this when it splits the number.
    return days >= 0 ? days + fraction : days - fraction;
}

QDateTime DaysToDateTime(double days)
{
    QDate date;
    QTime time;
    DaysToDateAndTime(days, date, time);
    return QDateTime(date, time);
}

// Same count as DateTimeToDays, but without a QDateTime, so no time zone or daylight saving rule
// touches the given time.
double DateAndTimeToDays(const QDate& date, const QTime& time)
{
    if (!date.isValid() || !time.isValid())
        return 0;
    static const qint64 epoch = QDate(1899, 12, 30).toJulianDay();
    const double days = static_cast<double>(date.toJulianDay() - epoch);
    const double fraction = time.msecsSinceStartOfDay() / 86400000.0;
    return days >= 0 ? days + fraction : days - fraction;
}

void DaysToDateAndTime(double days, QDate& date, QTime& time)
{
    if (!std::isfinite(days)) {
        date = QDate(1899, 12, 30);
        time = QTime(0, 0);
        return;
    }
    // Cuts toward zero, so the rest is the time of day on either side of day 0: -1.75 gives day -1
    // and 0.75, which is 18:00 on 29 December 1899.
    const double whole = std::trunc(days);
    date = QDate(1899, 12, 30).addDays(static_cast<qint64>(whole));
    const qint64 ms = std::llround(std::fabs(days - whole) * 86400000.0);
    // Rounding can reach a full 86400000 milliseconds, which QTime would wrap to 00:00 of the same
    // day. The limit keeps such a value at 23:59:59.999.
    time = QTime(0, 0).addMSecs(static_cast<int>(std::min<qint64>(ms, 86399999)));
}

} // namespace woc
