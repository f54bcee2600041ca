#pragma once
// Locale names and separators kept as wide text, the program's own date formatter, and the
// process-wide format settings it reads.
//
// The formatter has its own format letters (d, m, y, h, n, s, z, c, t, AM/PM ...), which are not
// QDateTime::toString's: every date the program shows or logs goes through FormatDateTimeText.

#include <QByteArray>
#include <QChar>
#include <QDateTime>
#include <QLocale>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class QMessageBox;
class QWidget;

namespace woc {

// Wide locale settings.
struct TFormatSettingsW {
    uint8_t CurrencyFormat = 0;
    uint8_t NegCurrFormat = 0;
    QChar ThousandSeparator = u',';
    QChar DecimalSeparator = u'.';
    uint8_t CurrencyDecimals = 2;
    QChar DateSeparator = u'/';
    QChar TimeSeparator = u':';
    QChar ListSeparator = u',';
    QString CurrencyString;
    QString ShortDateFormat;
    QString LongDateFormat;
    QString TimeAMString = QStringLiteral("am");
    QString TimePMString = QStringLiteral("pm");
    QString ShortTimeFormat;
    QString LongTimeFormat;
    std::array<QString, 12> ShortMonthNames; // January first
    std::array<QString, 12> LongMonthNames;
    std::array<QString, 7> ShortDayNames; // Sunday first
    std::array<QString, 7> LongDayNames;
    uint16_t TwoDigitYearCenturyWindow = 50;
    // Era names, filled only for locales with an era calendar (none that Qt offers).
    std::array<QByteArray, 7> EraNames;
};

// The process-wide byte format settings, as the rest of the program reads them: strings are
// marked UTF-8 or plain, separators one ANSI byte. Date and time formats use the formatter's
// letters, with "/" and ":" standing for the separators.
struct TFormatSettings {
    uint8_t CurrencyFormat = 0;
    uint8_t NegCurrFormat = 0;
    char ThousandSeparator = ',';
    char DecimalSeparator = '.';
    uint8_t CurrencyDecimals = 2;
    char DateSeparator = '/';
    char TimeSeparator = ':';
    char ListSeparator = ',';
    QByteArray CurrencyString = "$";
    QByteArray ShortDateFormat = "m/d/yyyy";
    QByteArray LongDateFormat = "dddd, mmmm d, yyyy";
    QByteArray TimeAMString = "AM";
    QByteArray TimePMString = "PM";
    QByteArray ShortTimeFormat = "h:mm AMPM";
    QByteArray LongTimeFormat = "h:mm:ss AMPM";
    std::array<QByteArray, 12> ShortMonthNames;
    std::array<QByteArray, 12> LongMonthNames;
    std::array<QByteArray, 7> ShortDayNames;
    std::array<QByteArray, 7> LongDayNames;
    uint16_t TwoDigitYearCenturyWindow = 50;
};

// Fills the record from the locale. An invalid locale name stands for the system locale.
void BuildWideFormatSettings(const QLocale& locale, TFormatSettingsW& settings);
void BuildWideFormatSettings(const QString& localeName, TFormatSettingsW& settings);

// The byte form of the locale's settings: the wide record turned into marked UTF-8.
void GetLocaleFormatSettingsUtf8(const QLocale& locale, TFormatSettings& settings);

// At start: the name tables and the byte settings from the system locale (done on first use
// when nobody called it).
void InitLocaleNameTables();
void InitLocaleNameTables(const QLocale& locale);

// Translates a default English text of the program (byte string in, byte string out).
using TTextTranslator = std::function<QByteArray(const QByteArray& text)>;
// After the language texts are loaded: the day and month names from the program's translation
// ("Sun" ... "Sat", "Sunday" ..., "Jan" ... "Dec", "January" ... when no translator is given).
void InitWideFormatSettings(const TTextTranslator& translate = {});

// The process-wide name tables (month and day names, separators, AM/PM, time formats).
TFormatSettingsW GetLocaleNameTables();
void SetLocaleNameTables(const TFormatSettingsW& tables);
// The process-wide byte settings (separators, AM/PM strings, date and time formats).
TFormatSettings GetDefaultFormatSettings();
void SetDefaultFormatSettings(const TFormatSettings& settings);

// The date formatter. The result is plain bytes when every character is ASCII, else marked
// UTF-8 with one mark; it is cut at 256 bytes. An empty format means "C".
QByteArray FormatDateTimeText(const QByteArray& format, const QDateTime& dateTime);
// The same with explicit settings (separators, AM/PM, formats) and names.
QByteArray FormatDateTimeText(const QByteArray& format, const QDateTime& dateTime, const TFormatSettings& settings,
                              const TFormatSettingsW& names);
// The platform's date-time-to-text routine as the program uses it.
QByteArray DateTimeToStringUtf8(const QByteArray& format, const QDateTime& dateTime);

// Byte substrings that never cut through character conversions: count bytes, not characters.
QByteArray LeftStrBytes(const QByteArray& text, int count);
QByteArray RightStrBytes(const QByteArray& text, int count);
// start counts from 1.
QByteArray MidStrBytes(const QByteArray& text, int start, int count);

// The standard message dialog with a byte-string message (marked UTF-8 or ANSI).
enum class TMsgDlgType : uint8_t { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn : uint16_t {
    mbYes = 1 << 0,
    mbNo = 1 << 1,
    mbOK = 1 << 2,
    mbCancel = 1 << 3,
    mbAbort = 1 << 4,
    mbRetry = 1 << 5,
    mbIgnore = 1 << 6,
    mbAll = 1 << 7,
    mbNoToAll = 1 << 8,
    mbYesToAll = 1 << 9,
    mbHelp = 1 << 10,
};
using TMsgDlgButtons = uint16_t;
std::unique_ptr<QMessageBox> CreateMessageDialogUtf8(const QByteArray& message, TMsgDlgType dialogType,
                                                     TMsgDlgButtons buttons, int helpContext = 0,
                                                     QWidget* parent = nullptr);

// Date-time values as files and peers carry them: days since 1899-12-30 in local time, the
// fraction the time of day (before the epoch the fraction still counts forward from midnight).
// An invalid date-time gives 0.
double DateTimeToDays(const QDateTime& dateTime);
QDateTime DaysToDateTime(double days);
// The same for a wall-clock date and time taken as they are: no time-zone lookup, which Qt makes
// behind one lock for all threads (a time in a daylight-saving gap keeps its fields here). An
// invalid date or time gives 0.
double DateAndTimeToDays(const QDate& date, const QTime& time);
void DaysToDateAndTime(double days, QDate& date, QTime& time);

} // namespace woc
