#pragma once
// The program's text convention: a byte string holds UTF-8 behind the mark EF BB BF when it has
// a character above 127, and is ANSI (Windows-1252) without the mark.
//
// Our UTF-8 form writes every UTF-16 code unit on its own (1 to 3 bytes), so a character beyond
// U+FFFF travels as its two surrogates of 3 bytes each; the decoder reads that form back and
// also accepts the standard 4-byte form.

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QVariant>

#include <concepts>
#include <cstdint>
#include <stdexcept>
#include <vector>

class QDate;
class QDateTime;
class QFontMetrics;
class QPainter;

namespace woc {

// ---------------------------------------------------------------------------------------------
// Mark handling

bool HasUtf8Bom(const QByteArray& text);
// Without force a text that already has the mark is returned unchanged.
QByteArray AddUtf8Bom(const QByteArray& text, bool force = false);
// With force the first three bytes go unconditionally; without, only a present mark.
QByteArray StripUtf8Bom(const QByteArray& text, bool force = false);

// ---------------------------------------------------------------------------------------------
// Conversions

// Decodes a marked UTF-8 or ANSI byte string. A marked text that is not valid UTF-8 gives
// "DECERR", or with rawOnFailure the whole byte string (mark included) read as ANSI.
QString Utf8ToWide(const QByteArray& text, bool rawOnFailure = false);
// Plain bytes when every character is ASCII, marked UTF-8 otherwise.
QByteArray WideToUtf8(const QString& text);

// The bare encoder and decoder of our UTF-8 form (no mark). Utf8DecodeChecked returns false
// for undecodable input.
QByteArray Utf8EncodeUnits(const QString& text);
bool Utf8DecodeChecked(const char* data, qsizetype size, QString& out);

// Windows-1252 (our ANSI code page). Characters it cannot hold become '?'.
QString AnsiToWide(const QByteArray& text);
QByteArray WideToAnsi(const QString& text);
QString AnsiCharToWide(char c);

bool HasNonAsciiChars(const QString& text);
// True when the text converts to the ANSI code page without any replacement character.
bool IsAnsiCodePageText(const QString& text);
// Byte n becomes character n and back (key material, not user text).
QString AnsiBytesToWide(const QByteArray& text);
QByteArray WideLowBytesToAnsi(const QString& text);
QString WideFromPWideChar(const char16_t* text);

// ---------------------------------------------------------------------------------------------
// Argument lists: the tagged values that the joining and formatting routines take.

enum class TVarKind : uint8_t {
    vtInteger,
    vtBoolean,
    vtChar, // ANSI character
    vtExtended,
    vtString, // short string
    vtPointer,
    vtPChar, // zero-terminated byte text (ANSI)
    vtObject,
    vtClass,
    vtWideChar,
    vtPWideChar,
    vtAnsiString, // byte string (marked UTF-8 or ANSI)
    vtCurrency,
    vtVariant,
    vtInterface,
    vtWideString,
    vtInt64,
};

class TVarRec {
public:
    template <std::integral T>
        requires(!std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, char16_t>
                 && !std::same_as<T, char8_t> && !std::same_as<T, wchar_t> && !std::same_as<T, char32_t>)
    TVarRec(T value) // NOLINT: implicit by design, like an open array
        : VType(std::is_signed_v<T> && sizeof(T) <= 4   ? TVarKind::vtInteger
                : !std::is_signed_v<T> && sizeof(T) < 4 ? TVarKind::vtInteger
                                                        : TVarKind::vtInt64),
          m_int(static_cast<int64_t>(value))
    {
    }
    TVarRec(bool value) : VType(TVarKind::vtBoolean), m_int(value ? 1 : 0) {}
    TVarRec(char value) : VType(TVarKind::vtChar), m_int(static_cast<unsigned char>(value)) {}
    TVarRec(double value) : VType(TVarKind::vtExtended), m_float(value) {}
    TVarRec(float value) : VType(TVarKind::vtExtended), m_float(value) {}
    TVarRec(long double value) : VType(TVarKind::vtExtended), m_float(static_cast<double>(value)) {}
    // Zero-terminated text is ANSI: pass non-ASCII text as QString or as a marked QByteArray.
    TVarRec(const char* value) : VType(TVarKind::vtPChar), m_bytes(value) {}
    TVarRec(const QByteArray& value) : VType(TVarKind::vtAnsiString), m_bytes(value) {}
    TVarRec(const QString& value) : VType(TVarKind::vtWideString), m_wide(value) {}
    TVarRec(const char16_t* value) : VType(TVarKind::vtPWideChar), m_wide(WideFromPWideChar(value)) {}
    TVarRec(QChar value) : VType(TVarKind::vtWideChar), m_wide(value) {}
    TVarRec(char16_t value) : VType(TVarKind::vtWideChar), m_wide(QChar(value)) {}
    TVarRec(const void* value) : VType(TVarKind::vtPointer), m_ptr(value) {}

    static TVarRec ShortString(const QByteArray& value);
    static TVarRec Currency(double value);
    static TVarRec Variant(const QVariant& value);
    static TVarRec Object(const void* object);
    static TVarRec Class(const void* classRef);
    static TVarRec Interface(const void* intf);

    TVarKind VType;

    int64_t AsInt64() const { return m_int; }
    double AsFloat() const { return m_float; }
    const QByteArray& AsBytes() const { return m_bytes; }
    const QString& AsWide() const { return m_wide; }
    const void* AsPointer() const { return m_ptr; }
    const QVariant& AsVariant() const { return m_variant; }

private:
    explicit TVarRec(TVarKind kind) : VType(kind) {}

    int64_t m_int = 0;
    double m_float = 0;
    QByteArray m_bytes;
    QString m_wide;
    const void* m_ptr = nullptr;
    QVariant m_variant;
};

using TVarRecArray = std::vector<TVarRec>;

// Raised by the joining routines for an argument that has no text form ("CCU8-NWS").
class EConcatArgError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Raised by the formatting routines for a bad format or a placeholder that does not match
// its argument.
class EFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A byte-string item becomes a wide-string item; everything else is copied as it is.
TVarRec CopyVarRecAsWide(const TVarRec& value);
TVarRecArray MakeWideConstArray(const TVarRecArray& args);

QString ConcatArgsToWide(const TVarRecArray& args);
QByteArray ConcatArgsToUtf8(const TVarRecArray& args);

// The largest width, precision or argument index a format may give (digits or "*"); a larger
// one raises EFormatError.
inline constexpr int kMaxFormatWidth = 4096;

// printf-like: %s, %d, %u, %x, %e, %f, %g, %n, %m, %p, with [index:][-][width][.prec], "*"
// and "%%". Surplus arguments are ignored.
QString FormatUtf8ToWide(const QByteArray& format, const TVarRecArray& args);
QByteArray FormatUtf8(const QByteArray& format, const TVarRecArray& args);
// The same on a wide format.
QString FormatWide(const QString& format, const TVarRecArray& args);
// General number format: fixed when the point stands within `precision` digits and the value
// is not below 0.00001, else scientific ("1.5E20"); trailing zeros dropped.
QString FloatToWideGeneral(double value, int precision, int minExponentDigits = 0);

// ---------------------------------------------------------------------------------------------
// Helpers on marked text: each decodes, works on the wide text and re-encodes.

QByteArray UpperCaseUtf8(const QByteArray& text);
QString UpperCaseUtf8ToWide(const QByteArray& text);
QByteArray TrimUtf8(const QByteArray& text);
QString TrimUtf8ToWide(const QByteArray& text);
QByteArray TrimRightUtf8(const QByteArray& text);
QString TrimRightUtf8ToWide(const QByteArray& text);
// index counts characters from 1.
QByteArray CopyUtf8(const QByteArray& text, int index, int count);
QString CopyUtf8ToWide(const QByteArray& text, int index, int count);
int Utf8Length(const QByteArray& text);
bool IsUtf8ShorterThan(const QByteArray& text, bool trimFirst, int minimum);
bool ContainsUtf8Text(const QByteArray& text, const QByteArray& part);
bool SameUtf8Text(const QByteArray& a, const QByteArray& b);
bool MatchesRegExprUtf8(const QByteArray& expression, const QByteArray& input);
int Utf8ToIntDef(const QByteArray& text, int defaultValue);
// Mark removed, leading blanks allowed, decimal or "$"/"0x" hexadecimal; false when no integer.
bool Utf8TryToInt(const QByteArray& text, int& value);

// ---------------------------------------------------------------------------------------------
// Wide helpers

int WideLength(const QString& text);
bool IsWideShorterThan(const QString& text, bool trimFirst, int minimum);
// Both upper-cased, then a plain search; an empty part is never found.
bool ContainsWideText(const QString& text, const QString& part);
bool SameWideStr(const QString& a, const QString& b);
QString IntToWide(int64_t value);
QByteArray IntToAnsiStr(int64_t value);
// Formatted with the program's date formatter (date_format.h).
QString DateTimeToWide(const QByteArray& format, const QDateTime& dateTime);
QString DateToWide(const QDate& date);

constexpr char16_t kRightToLeftMark = 0x200F;
QString AppendDirMark(const QString& text, bool rightToLeft);
QString ParenthesizeWithDirMark(const QString& text, bool rightToLeft);

// "41(A) 42(B)": diagnostics of the edit controls.
QByteArray AnsiToHexDump(const QByteArray& text);
QByteArray WideToHexDump(const QString& text);

// ---------------------------------------------------------------------------------------------
// Canvas helpers (the canvas is a painter with its font).

int Utf8TextWidth(const QFontMetrics& metrics, const QByteArray& text);
int Utf8TextWidth(const QPainter& canvas, const QByteArray& text);
// Draws with the top-left corner of the text at x, y.
void Utf8TextOut(QPainter& canvas, int x, int y, const QByteArray& text);
// The widest line; lines end at CR, LF or CR LF.
int MaxLineTextWidth(const QFontMetrics& metrics, const QString& text);
int MaxLineTextWidth(const QPainter& canvas, const QString& text);

} // namespace woc
