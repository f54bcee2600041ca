/*
 * Runs the date and time formatter on fixed German settings, so expected texts don't depend on the
 * host's locale. The first tests hand FormatDateTimeText a pattern, a moment from At and the
 * tables of the two German helpers. ProcessWideTablesAndTranslation leaves the tables out and
 * relies on process-wide ones, so its setup calls must come before the formatting they affect. The
 * remaining tests cover settings built from a QLocale, substrings counted in bytes, the message
 * dialog and day numbers. Text with non-ASCII characters carries a UTF-8 byte order mark, which is
 * why many comparisons decode it first.
 */
#include "foundation/text/date_format.h"
#include "foundation/text/utf8_text.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace woc {
namespace {

// German names and separators, injected: never the host's locale.
TFormatSettings GermanSettings()
{
    TFormatSettings fs;
    fs.DateSeparator = '.';
    fs.TimeSeparator = ':';
    // The slash stands for DateSeparator and is not copied: 5 March 2024 prints as 05.03.2024 with
    // the dot set above.
    fs.ShortDateFormat = "dd/mm/yyyy";
    fs.LongDateFormat = "dddd, d. mmmm yyyy";
    fs.ShortTimeFormat = "hh:mm";
    fs.LongTimeFormat = "hh:mm:ss";
    // Only the AMPM letters print these two strings; AM/PM, am/pm and a/p print their own letters,
    // as the rows of FormatLetters show.
    fs.TimeAMString = "vorm.";
    fs.TimePMString = "nachm.";
    return fs;
}

// Index 0 is Sunday and January, the order in which the formatter looks names up: March is
// LongMonthNames[2].
TFormatSettingsW GermanNames()
{
    TFormatSettingsW w;
    const char* const shortDays[] = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
    const char* const longDays[] = {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"};
    const char* const longMonths[] = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                                      "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
    for (int i = 0; i < 7; ++i) {
        w.ShortDayNames[i] = QString::fromUtf8(shortDays[i]);
        w.LongDayNames[i] = QString::fromUtf8(longDays[i]);
    }
    for (int i = 0; i < 12; ++i) {
        w.LongMonthNames[i] = QString::fromUtf8(longMonths[i]);
        // The cut is made on the wide string, so it counts characters: "März" gives "Mär". Three
        // bytes of its UTF-8 form would end after the "ä".
        w.ShortMonthNames[i] = w.LongMonthNames[i].left(3);
    }
    return w;
}

// Tuesday, 5 March 2024.
const QDate kDate(2024, 3, 5);
QDateTime At(int h, int m, int s = 0, int ms = 0)
{
    return QDateTime(kDate, QTime(h, m, s, ms));
}

struct DateCase {
    const char* format;
    QDateTime when;
    QString expected;
};

// An empty pattern and "c" print the date and add the time only when it isn't midnight, so one
// second past midnight already shows 00:00:01. An "m" means minutes right after an hour, as in
// "h:m", but the month when it stands alone or when other text such as the "x" in "h x m" comes
// between.
TEST(DateFormat, FormatLetters)
{
    const TFormatSettings fs = GermanSettings();
    const TFormatSettingsW names = GermanNames();
    // An unquoted AM/PM marker switches the hour to twelve-hour counting even though it stands
    // behind the "h": 14 becomes 2, and both 0 and 12 become 12. The quoted marker is plain text
    // and leaves 14 as it is. In "[g]" the letter prints nothing, while the brackets are copied.
    const DateCase cases[] = {
        {"", At(0, 0), QStringLiteral("05.03.2024")},
        {"", At(14, 7, 9), QStringLiteral("05.03.2024 14:07:09")},
        {"c", At(0, 0, 1), QStringLiteral("05.03.2024 00:00:01")},
        {"d/m/yy", At(0, 0), QStringLiteral("5.3.24")},
        {"dd/mm/yyyy", At(0, 0), QStringLiteral("05.03.2024")},
        {"ddd dddd", At(0, 0), QStringLiteral("Di Dienstag")},
        {"ddddd", At(0, 0), QStringLiteral("05.03.2024")},
        {"dddddd", At(0, 0), QStringLiteral("Dienstag, 5. März 2024")},
        {"DD/MM/YYYY", At(0, 0), QStringLiteral("05.03.2024")},
        {"h:m", At(14, 7), QStringLiteral("14:7")},
        {"hh:mm", At(9, 7), QStringLiteral("09:07")},
        {"m", At(14, 7), QStringLiteral("3")},
        {"h x m", At(14, 7), QStringLiteral("14 x 3")},
        {"hh:nn:ss.zzz", At(14, 7, 9, 45), QStringLiteral("14:07:09.045")},
        {"z", At(0, 0, 0, 45), QStringLiteral("45")},
        {"h AM/PM", At(14, 7), QStringLiteral("2 PM")},
        {"h am/pm", At(9, 7), QStringLiteral("9 am")},
        {"h a/p", At(14, 7), QStringLiteral("2 p")},
        {"h:nn AMPM", At(14, 7), QStringLiteral("2:07 nachm.")},
        {"h AM/PM", At(0, 30), QStringLiteral("12 AM")},
        {"h AM/PM", At(12, 0), QStringLiteral("12 PM")},
        {"hh 'AM/PM'", At(14, 7), QStringLiteral("14 AM/PM")},
        {"t", At(14, 7, 9), QStringLiteral("14:07")},
        {"tt", At(14, 7, 9), QStringLiteral("14:07:09")},
        {"y yy yyy yyyy", At(0, 0), QStringLiteral("24 24 2024 2024")},
        {"mmm mmmm", At(0, 0), QStringLiteral("Mär März")},
        {"aaa aaaa", At(0, 0), QStringLiteral("Di Dienstag")},
        {"'dd' \"mm\" x", At(0, 0), QStringLiteral("dd mm x")},
        {"e ee eeee", QDateTime(QDate(2005, 1, 1), QTime(0, 0)), QStringLiteral("5 05 2005")},
        {"[g]", At(0, 0), QStringLiteral("[]")},
        {"abc", At(0, 0), QStringLiteral("ab05.03.2024")}, // a, b, then c
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        const QByteArray bytes = FormatDateTimeText(c.format, c.when, fs, names);
        EXPECT_EQ(Utf8ToWide(bytes), c.expected);
        // The mark must be there exactly when the text has a non-ASCII character, so pure ASCII
        // results can be compared as plain bytes.
        EXPECT_EQ(HasUtf8Bom(bytes), HasNonAsciiChars(c.expected));
    }
}

// The short date format set here contains "c", which expands the short date format again, so
// without a depth limit the expansion would never end.
TEST(DateFormat, NestingStopsAtDepthTwo)
{
    TFormatSettings fs = GermanSettings();
    fs.ShortDateFormat = "dd/'X'c";
    const TFormatSettingsW names = GermanNames();
    // "ddddd" expands the short date format once; the "c" inside it would be a third level.
    EXPECT_EQ(FormatDateTimeText("ddddd", At(0, 0), fs, names), "05.X");
    // The inner "c" still adds its blank before the (refused) time format.
    EXPECT_EQ(FormatDateTimeText("c", At(14, 7, 9), fs, names), "05.X  14:07:09");
}

// The limit counts bytes of text, so a cut can fall inside a word.
TEST(DateFormat, ResultIsCutAt256Bytes)
{
    const TFormatSettings fs = GermanSettings();
    const TFormatSettingsW names = GermanNames();
    EXPECT_EQ(FormatDateTimeText(QByteArray(300, 'x'), At(0, 0), fs, names), QByteArray(256, 'x'));

    // "März " is 6 bytes in UTF-8: 42 of them and then "Mär" fill the 256 bytes.
    QByteArray format;
    // Sixty repeats would make 360 bytes of text, well above the limit.
    for (int i = 0; i < 60; ++i)
        format += "mmmm ";
    const QByteArray out = FormatDateTimeText(format, At(0, 0), fs, names);
    // The three bytes of the mark come on top of the 256 bytes of text.
    EXPECT_EQ(out.size(), 3 + 256);
    EXPECT_EQ(Utf8ToWide(out), QStringLiteral("März ").repeated(42) + QStringLiteral("Mär"));
}

// The patterns put "März" first, last and twice: the mark must move to the front even when ASCII
// text precedes the name, and a second name must not bring another one.
TEST(DateFormat, TranslatedMonthGivesOneMarkAtTheStart)
{
    const TFormatSettings fs = GermanSettings();
    const TFormatSettingsW names = GermanNames();
    for (const char* format : {"mmmm yyyy", "yyyy mmmm", "mmmm yyyy mmmm"}) {
        SCOPED_TRACE(format);
        const QByteArray out = FormatDateTimeText(format, At(0, 0), fs, names);
        EXPECT_TRUE(HasUtf8Bom(out));
        EXPECT_EQ(out.count("\xEF\xBB\xBF"), 1);
    }
    EXPECT_EQ(Utf8ToWide(FormatDateTimeText("yyyy mmmm", At(0, 0), fs, names)), QStringLiteral("2024 März"));
    // A marked format is read as its characters.
    EXPECT_EQ(Utf8ToWide(FormatDateTimeText(WideToUtf8(QStringLiteral("'Größe' d")), At(0, 0), fs, names)),
              QStringLiteral("Größe 5"));
}

// The order of the calls matters: each setup call replaces names that the checks before it relied
// on. The tables belong to the process and outlive the test body.
TEST(DateFormat, ProcessWideTablesAndTranslation)
{
    SetDefaultFormatSettings(GermanSettings());
    SetLocaleNameTables(GermanNames());
    EXPECT_EQ(Utf8ToWide(FormatDateTimeText("dddd mmmm", At(0, 0))), QStringLiteral("Dienstag März"));
    EXPECT_EQ(DateTimeToStringUtf8("", At(0, 0)), "05.03.2024");
    EXPECT_EQ(DateToWide(kDate), QStringLiteral("05.03.2024"));
    EXPECT_EQ(DateTimeToWide("mmmm", At(0, 0)), QStringLiteral("März"));

    // The program's own names replace the locale's: English defaults, or the translation.
    InitWideFormatSettings();
    // These names are plain ASCII, so the result has no mark and is compared without decoding.
    EXPECT_EQ(FormatDateTimeText("ddd dddd mmm mmmm", At(0, 0)), "Tue Tuesday Mar March");
    // The callback receives the English text and returns the name to use. It answers only for
    // "March", so the short name "Mar" stays English in the next check.
    InitWideFormatSettings([](const QByteArray& text) {
        return text == "March" ? WideToUtf8(QStringLiteral("Märzen")) : text;
    });
    EXPECT_EQ(Utf8ToWide(FormatDateTimeText("mmmm mmm", At(0, 0))), QStringLiteral("Märzen Mar"));
    // The translated name also lands in the default byte settings, where it keeps its mark.
    EXPECT_EQ(GetDefaultFormatSettings().LongMonthNames[2], WideToUtf8(QStringLiteral("Märzen")));
    InitLocaleNameTables();
}

// Locale data is turned into the formatter's own letters and codes. Clocks with a day half end in
// AMPM, the marker that prints the settings' own strings.
TEST(DateFormat, BuildsSettingsFromALocale)
{
    TFormatSettingsW de;
    BuildWideFormatSettings(QLocale(QLocale::German, QLocale::Germany), de);
    EXPECT_EQ(de.LongMonthNames[2], QStringLiteral("März"));
    EXPECT_EQ(de.LongDayNames[0], QStringLiteral("Sonntag"));
    EXPECT_EQ(de.DateSeparator, QChar(u'.'));
    EXPECT_EQ(de.DecimalSeparator, QChar(u','));
    EXPECT_EQ(de.ListSeparator, QChar(u';'));
    EXPECT_EQ(de.TimeSeparator, QChar(u':'));
    EXPECT_EQ(de.ShortTimeFormat, QStringLiteral("hh:mm"));
    EXPECT_EQ(de.LongTimeFormat, QStringLiteral("hh:mm:ss"));
    EXPECT_EQ(de.CurrencyString, QStringLiteral("€"));
    EXPECT_EQ(de.CurrencyFormat, 3); // "1 €"
    EXPECT_EQ(de.CurrencyDecimals, 2);

    TFormatSettingsW us;
    BuildWideFormatSettings(QStringLiteral("en_US"), us);
    EXPECT_EQ(us.ShortTimeFormat, QStringLiteral("h:mm AMPM"));
    EXPECT_EQ(us.LongTimeFormat, QStringLiteral("h:mm:ss AMPM"));
    EXPECT_EQ(us.DateSeparator, QChar(u'/'));
    EXPECT_EQ(us.LongDayNames[6], QStringLiteral("Saturday"));
    EXPECT_EQ(us.CurrencyFormat, 0); // "$1"

    // Separators behind direction marks; a separator outside the ANSI code page.
    TFormatSettingsW ar;
    BuildWideFormatSettings(QLocale(QLocale::Arabic, QLocale::Egypt), ar);
    EXPECT_EQ(ar.DateSeparator, QChar(u'/'));
    TFormatSettings fr;
    GetLocaleFormatSettingsUtf8(QLocale(QLocale::French, QLocale::France), fr);
    // The byte settings hold a separator in a single byte, so one that takes several bytes in
    // UTF-8 has to be mapped to a one-byte form.
    EXPECT_EQ(fr.ThousandSeparator, '\xA0'); // the no-break space, not a lead byte of its UTF-8 form
    EXPECT_EQ(fr.DecimalSeparator, ',');
    EXPECT_EQ(fr.NegCurrFormat, 15); // "(1 €)"

    TFormatSettings bytes;
    // The byte variant holds the same values as the wide one, with names and currency sign as
    // marked UTF-8.
    GetLocaleFormatSettingsUtf8(QLocale(QLocale::German, QLocale::Germany), bytes);
    EXPECT_EQ(bytes.DateSeparator, '.');
    EXPECT_EQ(bytes.DecimalSeparator, ',');
    EXPECT_EQ(bytes.LongMonthNames[2], WideToUtf8(QStringLiteral("März")));
    EXPECT_EQ(bytes.CurrencyString, WideToUtf8(QStringLiteral("€")));
    // The locale's date format in the formatter's letters gives the locale's own text.
    EXPECT_EQ(FormatDateTimeText(bytes.ShortDateFormat, At(0, 0), bytes, de),
              WideToUtf8(QLocale(QLocale::German, QLocale::Germany).toString(kDate, QLocale::ShortFormat)));
    // The pattern comes from the byte settings and the names from the wide ones, so both builders
    // must agree for the text to match Qt's.
    EXPECT_EQ(Utf8ToWide(FormatDateTimeText(bytes.LongDateFormat, At(0, 0), bytes, de)),
              QLocale(QLocale::German, QLocale::Germany).toString(kDate, QLocale::LongFormat));
}

// Positions count from 1, and a start of 0 is treated as 1. Counts past the end are cut to what is
// left, a negative count gives an empty result, and so does a start behind the last byte, such as
// 6 in "abcde".
TEST(DateFormat, ByteSubstrings)
{
    EXPECT_EQ(RightStrBytes("abc", 5), "abc");
    EXPECT_EQ(RightStrBytes("abc", 2), "bc");
    EXPECT_EQ(RightStrBytes("abc", 0), "");
    EXPECT_EQ(LeftStrBytes("abc", 2), "ab");
    EXPECT_EQ(LeftStrBytes("abc", 9), "abc");
    EXPECT_EQ(LeftStrBytes("abc", -1), "");
    EXPECT_EQ(MidStrBytes("abcde", 2, 3), "bcd");
    EXPECT_EQ(MidStrBytes("abcde", 0, 2), "ab");
    EXPECT_EQ(MidStrBytes("abcde", 5, 9), "e");
    EXPECT_EQ(MidStrBytes("abcde", 6, 1), "");
    // Bytes, not characters: a marked text is cut inside its encoding.
    EXPECT_EQ(LeftStrBytes(WideToUtf8(QStringLiteral("ä")), 4), QByteArray("\xEF\xBB\xBF\xC3"));
}

// The dialog is built but not shown, so its properties can be read without user input. The count
// of three covers the mbAll button, which isn't looked up by itself.
TEST(DateFormat, MessageDialogTakesMarkedText)
{
    auto box = CreateMessageDialogUtf8(WideToUtf8(QStringLiteral("Größe?")), TMsgDlgType::mtConfirmation,
                                       mbYes | mbNo | mbAll, 12);
    EXPECT_EQ(box->text(), QStringLiteral("Größe?"));
    EXPECT_EQ(box->icon(), QMessageBox::Question);
    EXPECT_EQ(box->buttons().size(), 3);
    EXPECT_NE(box->button(QMessageBox::Yes), nullptr);
    EXPECT_NE(box->button(QMessageBox::No), nullptr);
    EXPECT_EQ(box->property("HelpContext").toInt(), 12);
}

} // namespace
// The whole part picks the day and the fraction runs forward from its midnight, also below zero.
// So -1.25 is 29 December at 06:00, where plain subtraction would give 28 December at 18:00.
TEST(DateTimeValues, DaysSince1899BothWays)
{
    struct Case {
        double Days;
        QDateTime DateTime;
    };
    const Case cases[] = {
        {0.0, QDateTime(QDate(1899, 12, 30), QTime(0, 0))},
        {2.75, QDateTime(QDate(1900, 1, 1), QTime(18, 0))},
        {-1.25, QDateTime(QDate(1899, 12, 29), QTime(6, 0))},   // the fraction counts from midnight
        {46000.5, QDateTime(QDate(2025, 12, 9), QTime(12, 0))},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DaysToDateTime(c.Days), c.DateTime) << c.Days;
        EXPECT_DOUBLE_EQ(DateTimeToDays(c.DateTime), c.Days) << c.Days;
    }
    // An invalid moment gives 0.0, the same number as midnight on 30 December 1899, so the number
    // alone can't tell the two apart.
    EXPECT_EQ(DateTimeToDays(QDateTime()), 0.0);
}

} // namespace woc
