/*
 * Converts between wide text and byte strings that are either UTF-8 with a leading mark or
 * Windows-1252 without one, and builds formatted text on top of that. Utf8ToWide and WideToUtf8
 * are the two gates: the helpers on marked text decode, work on UTF-16 units and encode again.
 * FormatWide parses a format and passes each conversion to FormatOneArgument, which uses the
 * number routines at the top; these take separators and currency patterns from the default format
 * settings. Line measuring, drawing, hexadecimal dumps and integer parsing complete the set.
 */
#include "foundation/text/utf8_text.h"

#include "foundation/text/date_format.h"

#include <QDate>
#include <QDateTime>
#include <QFontMetrics>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace woc {

namespace {

// Plain bytes, not a QByteArray: text is still converted by objects that go at program exit,
// after a QByteArray here would be gone.
constexpr QByteArrayView kBom("\xEF\xBB\xBF", 3);

// Windows-1252 0x80..0x9F; the five holes map to the control characters of the same value,
// as the system's conversion does.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The byte for a character, or -1 when the code page has none.
int WideCharToAnsiByte(char16_t c)
{
    // ASCII and 0xA0..0xFF have the same value in both sets. The rest is looked up in the table:
    // U+2122 stands at index 25 and gives 0x99. U+0080 is not in the table and gives -1.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == c)
            return 0x80 + i;
    return -1;
}

[[noreturn]] void ThrowFormatError(const QString& format)
{
    throw EFormatError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(format).toStdString());
}

// Turns the text kinds of argument into wide text; for other kinds ok becomes false and the caller
// decides. vtPChar is always read as Windows-1252, while vtString and vtAnsiString may carry the
// UTF-8 mark.
QString ArgAsText(const TVarRec& a, bool& ok)
{
    ok = true;
    switch (a.VType) {
    case TVarKind::vtChar:
        return AnsiCharToWide(static_cast<char>(a.AsInt64()));
    case TVarKind::vtString:
    case TVarKind::vtAnsiString:
        return Utf8ToWide(a.AsBytes());
    case TVarKind::vtPChar:
        return AnsiToWide(a.AsBytes());
    case TVarKind::vtWideChar:
    case TVarKind::vtPWideChar:
    case TVarKind::vtWideString:
        return a.AsWide();
    default:
        ok = false;
        return {};
    }
}

// Adds one unit in the last place to a string of decimal digits (carry may grow it).
void IncrementDigits(std::string& digits)
{
    // Works from the right: each 9 turns to 0 and carries on, the first other digit takes the
    // carry. "199" becomes "200". If all were 9, a leading 1 is added, so "99" becomes "100".
    int i = static_cast<int>(digits.size()) - 1;
    while (i >= 0) {
        if (digits[i] == '9') {
            digits[i] = '0';
            --i;
        } else {
            ++digits[i];
            return;
        }
    }
    digits.insert(digits.begin(), '1');
}

// |value| with `decimals` decimals, rounded half away from zero on the exact binary value:
// integer digits and fraction digits.
void FixedParts(double value, int decimals, std::string& intPart, std::string& fracPart)
{
    value = std::fabs(value);
    decimals = std::clamp(decimals, 0, 30);
    // Enough extra digits to tell an exact tie from a value merely near one.
    const int extra = 25;
    // The largest double has 309 digits before the point, so 400 leaves room for them, the point
    // and the terminator.
    std::vector<char> buf(400 + decimals + extra);
    std::snprintf(buf.data(), buf.size(), "%.*f", decimals + extra, value);
    std::string s(buf.data());
    const auto dot = s.find('.');
    intPart = s.substr(0, dot);
    std::string frac = s.substr(dot + 1);
    std::string kept = frac.substr(0, decimals);
    // These further digits decide the rounding. 0.125 at two decimals leaves "5000..." and goes up
    // to 0.13, while 2.675 is stored slightly lower, leaves "4999..." and stays 2.67.
    const std::string rest = frac.substr(decimals);
    // Half away from zero, as the number formatting has always rounded.
    if (!rest.empty() && rest[0] >= '5') {
        std::string all = intPart + kept;
        IncrementDigits(all);
        // Integer and fraction digits are rounded as one number so that a carry can cross the
        // point. 9.996 at two decimals: "999" becomes "1000", and cutting the last two digits off
        // gives "10" and "00".
        intPart = all.substr(0, all.size() - kept.size());
        kept = all.substr(all.size() - kept.size());
    }
    fracPart = kept;
}

// A separator goes in wherever the number of digits still to come is a multiple of three:
// "1234567" is split before index 1 and index 4. A zero character as separator means no grouping.
QString GroupThousands(const std::string& intPart, const QString& separator)
{
    QString out;
    const int n = static_cast<int>(intPart.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0 && separator != QChar(0))
            out += separator;
        out += QChar(intPart[i]);
    }
    return out;
}

QString FixedText(double value, int decimals, bool thousands)
{
    const TFormatSettings fs = GetDefaultFormatSettings();
    std::string ip, fp;
    FixedParts(value, decimals, ip, fp);
    QString out = thousands ? GroupThousands(ip, AnsiCharToWide(fs.ThousandSeparator)) : QString::fromLatin1(ip);
    if (!fp.empty())
        out += AnsiCharToWide(fs.DecimalSeparator) + QString::fromLatin1(fp);
    // A negative value that rounds to nothing but zeros loses its sign: -0.004 at two decimals is
    // shown as 0.00 and not as -0.00.
    bool allZero = true;
    for (char c : ip + fp)
        allZero = allZero && c == '0';
    if (std::signbit(value) && !allZero)
        out.prepend(u'-');
    return out;
}

// Significant digits and decimal point position of |value| (digits "123", exponent 1 = 1.23).
void SignificantDigits(double value, int precision, std::string& digits, int& exponent)
{
    // The limit of 18 digits also keeps the output well inside the 64-byte buffer.
    precision = std::clamp(precision, 1, 18);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", precision - 1, std::fabs(value));
    std::string s(buf);
    const auto e = s.find('e');
    digits.clear();
    for (size_t i = 0; i < e; ++i)
        if (s[i] != '.')
            digits += s[i];
    // The exponent of the "e" form counts from the first digit; adding 1 turns it into the number
    // of digits before the point. 1234.5 at three digits prints as 1.23e+03 and gives "123" with
    // 4; 0.05 gives -1.
    exponent = std::atoi(s.c_str() + e + 1) + 1;
    if (std::fabs(value) == 0.0)
        exponent = 0;
}

// Pads the exponent with zeros to the minimum length but never shortens it: 5 with three digits
// and plus sign gives "E+005", and -5 gives "E-005".
QString ExponentText(int exp, int minDigits, bool plusSign)
{
    QString out = QStringLiteral("E");
    if (exp < 0)
        out += u'-';
    else if (plusSign)
        out += u'+';
    QString d = QString::number(std::abs(exp));
    while (d.size() < minDigits)
        d.prepend(u'0');
    return out + d;
}

QString NonFiniteText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// Always shows precision significant digits, trailing zeros included. 12345.678 at five digits
// becomes 1.2346E+004 with a point as decimal separator.
QString ScientificText(double value, int precision, int minExpDigits)
{
    if (!std::isfinite(value))
        return NonFiniteText(value);
    std::string digits;
    int exponent = 0;
    SignificantDigits(value, precision, digits, exponent);
    const QString dec = AnsiCharToWide(GetDefaultFormatSettings().DecimalSeparator);
    QString out = std::signbit(value) && value != 0 ? QStringLiteral("-") : QString();
    out += QChar(digits[0]);
    if (digits.size() > 1)
        out += dec + QString::fromLatin1(digits.substr(1));
    // SignificantDigits counts the digits before the point, but one digit is already written
    // there, hence minus 1. Zero has no such position and shows exponent 0.
    return out + ExponentText(value == 0 ? 0 : exponent - 1, minExpDigits, true);
}

// Builds the unsigned number first and then places sign and currency text by the pattern number
// from the settings. The value must be finite, as for FixedParts.
QString CurrencyText(double value, int decimals)
{
    const TFormatSettings fs = GetDefaultFormatSettings();
    // The currency text follows the same rule as other byte strings: without a mark it is read as
    // Windows-1252.
    const QString cur = Utf8ToWide(fs.CurrencyString);
    std::string ip, fp;
    FixedParts(value, decimals, ip, fp);
    QString num = GroupThousands(ip, AnsiCharToWide(fs.ThousandSeparator));
    if (!fp.empty())
        num += AnsiCharToWide(fs.DecimalSeparator) + QString::fromLatin1(fp);
    bool allZero = true;
    for (char c : ip + fp)
        allZero = allZero && c == '0';
    // An amount that rounds to zero takes the positive pattern, so neither a minus nor brackets
    // stand around 0.00.
    if (!(value < 0) || allZero) {
        switch (fs.CurrencyFormat) {
        case 1: return num + cur;
        case 2: return cur + u' ' + num;
        case 3: return num + u' ' + cur;
        default: return cur + num;
        }
    }
    // Pattern 8, for example, gives "-1.234,50 €" for -1234.5 with two decimals, point as
    // thousands and comma as decimal separator. Numbers not listed fall to the bracketed form of
    // pattern 0.
    switch (fs.NegCurrFormat) {
    case 1: return u'-' + cur + num;
    case 2: return cur + u'-' + num;
    case 3: return cur + num + u'-';
    case 4: return u'(' + num + cur + u')';
    case 5: return u'-' + num + cur;
    case 6: return num + u'-' + cur;
    case 7: return num + cur + u'-';
    case 8: return u'-' + num + u' ' + cur;
    case 9: return u'-' + cur + u' ' + num;
    case 10: return num + u' ' + cur + u'-';
    case 11: return cur + u' ' + num + u'-';
    case 12: return cur + u' ' + u'-' + num;
    case 13: return num + u'-' + u' ' + cur;
    case 14: return QStringLiteral("(") + cur + u' ' + num + u')';
    case 15: return u'(' + num + u' ' + cur + u')';
    default: return u'(' + cur + num + u')';
    }
}

// Integer arguments are not converted: "%f" with an integer ends in the format error. A variant
// counts if Qt can convert its content to a double.
bool ArgAsFloat(const TVarRec& a, double& v)
{
    switch (a.VType) {
    case TVarKind::vtExtended:
    case TVarKind::vtCurrency:
        v = a.AsFloat();
        return true;
    case TVarKind::vtVariant: {
        bool ok = false;
        v = a.AsVariant().toDouble(&ok);
        return ok;
    }
    default:
        return false;
    }
}

// is64 tells the caller how wide the value is, which matters for "%u" and "%x" of negative
// numbers. A variant always counts as 64 bits, whatever integer it holds.
bool ArgAsInteger(const TVarRec& a, int64_t& v, bool& is64)
{
    switch (a.VType) {
    case TVarKind::vtInteger:
        v = a.AsInt64();
        is64 = false;
        return true;
    case TVarKind::vtInt64:
        v = a.AsInt64();
        is64 = true;
        return true;
    case TVarKind::vtVariant: {
        bool ok = false;
        v = a.AsVariant().toLongLong(&ok);
        is64 = true;
        return ok;
    }
    default:
        return false;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Mark handling

bool HasUtf8Bom(const QByteArray& text)
{
    return text.startsWith(kBom);
}

QByteArray AddUtf8Bom(const QByteArray& text, bool force)
{
    // With force a mark is put in front even of marked text, which callers use for bytes known to
    // be plain UTF-8.
    return (!force && HasUtf8Bom(text)) ? text : kBom.toByteArray() + text;
}

QByteArray StripUtf8Bom(const QByteArray& text, bool force)
{
    // With force three bytes are cut without a look at them, so the caller must know that a mark
    // is there.
    return (force || HasUtf8Bom(text)) ? text.mid(3) : text;
}

// ---------------------------------------------------------------------------------------------
// Conversions

QByteArray Utf8EncodeUnits(const QString& text)
{
    QByteArray out;
    out.reserve(text.size() * 3);
    for (QChar qc : text) {
        const char16_t c = qc.unicode();
        if (c <= 0x7F) {
            out += static_cast<char>(c);
        } else if (c <= 0x7FF) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Expects the bytes after the mark. On false, out may hold the characters decoded before the bad
// sequence, so it must not be used.
bool Utf8DecodeChecked(const char* data, qsizetype size, QString& out)
{
    out.clear();
    out.reserve(size);
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    qsizetype i = 0;
    while (i < size) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            out += QChar(b);
            ++i;
            continue;
        }
        int follow;
        uint32_t value;
        if (b >= 0xC0 && b <= 0xDF) {
            follow = 1;
            value = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            follow = 2;
            value = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF7) {
            follow = 3; // the standard form of a character beyond U+FFFF
            value = b & 0x07;
        } else {
            return false; // a continuation byte without a lead, or no UTF-8 lead at all
        }
        // The last byte of the sequence is at i + follow and must lie inside the text. At the
        // start of a two-byte text, a three-byte lead gives 2 >= 2 and fails.
        if (i + follow >= size)
            return false; // the text ends inside the sequence
        for (int k = 1; k <= follow; ++k) {
            const unsigned char c = p[i + k];
            if ((c & 0xC0) != 0x80)
                return false;
            value = (value << 6) | (c & 0x3F);
        }
        // Four-byte sequences must give U+10000 to U+10FFFF, the range a surrogate pair can
        // express. Shorter ones yield a single unit and may be half of a pair, which is how text
        // from Utf8EncodeUnits is put together again.
        if (follow == 3) {
            if (value < 0x10000 || value > 0x10FFFF)
                return false;
            out += QChar::highSurrogate(value);
            out += QChar::lowSurrogate(value);
        } else {
            out += QChar(static_cast<char16_t>(value));
        }
        i += follow + 1;
    }
    return true;
}

// The mark alone selects the decoding: bytes C3 A9 after a mark are "é", without it they are "Ã©".
QString Utf8ToWide(const QByteArray& text, bool rawOnFailure)
{
    if (!HasUtf8Bom(text))
        return AnsiToWide(text);
    if (text.size() == 3)
        return {};
    QString out;
    if (Utf8DecodeChecked(text.constData() + 3, text.size() - 3, out) && !out.isEmpty())
        return out;
    // Text that is marked but not decodable either comes back byte by byte as Windows-1252, with
    // the mark's three bytes visible, or as the fixed text DECERR.
    return rawOnFailure ? AnsiToWide(text) : QStringLiteral("DECERR");
}

// Pure ASCII stays without a mark, as its bytes are the same in both encodings. Anything above 127
// forces marked UTF-8, even "é", which Windows-1252 could hold, so Utf8ToWide can read back
// whichever form was written.
QByteArray WideToUtf8(const QString& text)
{
    if (HasNonAsciiChars(text))
        return kBom.toByteArray() + Utf8EncodeUnits(text);
    return WideToAnsi(text);
}

QString AnsiCharToWide(char c)
{
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x80 && b <= 0x9F)
        return QString(QChar(kCp1252High[b - 0x80]));
    return QString(QChar(b));
}

QString AnsiToWide(const QByteArray& text)
{
    QString out;
    out.resize(text.size());
    QChar* d = out.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        // Each byte gives exactly one character. Only 0x80..0x9F need the table; byte 0x80 becomes
        // U+20AC.
        d[i] = (b >= 0x80 && b <= 0x9F) ? QChar(kCp1252High[b - 0x80]) : QChar(b);
    }
    return out;
}

QByteArray WideToAnsi(const QString& text)
{
    QByteArray out;
    out.resize(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int b = WideCharToAnsiByte(text[i].unicode());
        // Characters the code page lacks become a question mark, so the way back is lost; a
        // surrogate pair gives two. IsAnsiCodePageText tells beforehand whether this would happen.
        out[i] = static_cast<char>(b < 0 ? '?' : b);
    }
    return out;
}

bool HasNonAsciiChars(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() > 127)
            return true;
    return false;
}

bool IsAnsiCodePageText(const QString& text)
{
    for (QChar c : text)
        if (WideCharToAnsiByte(c.unicode()) < 0)
            return false;
    return true;
}

// Byte value and character code stay equal here: 0x80 becomes U+0080 and not U+20AC as in
// AnsiToWide. Together with WideLowBytesToAnsi this carries all 256 byte values through a QString
// unchanged.
QString AnsiBytesToWide(const QByteArray& text)
{
    return QString::fromLatin1(text);
}

QByteArray WideLowBytesToAnsi(const QString& text)
{
    QByteArray out;
    out.resize(text.size());
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = static_cast<char>(text[i].unicode() & 0xFF);
    return out;
}

// Reads up to the terminating zero; a null pointer gives a null string.
QString WideFromPWideChar(const char16_t* text)
{
    return text ? QString::fromUtf16(text) : QString();
}

// ---------------------------------------------------------------------------------------------
// Argument lists

TVarRec TVarRec::ShortString(const QByteArray& value)
{
    TVarRec r(TVarKind::vtString);
    r.m_bytes = value;
    return r;
}

TVarRec TVarRec::Currency(double value)
{
    TVarRec r(TVarKind::vtCurrency);
    r.m_float = value;
    return r;
}

TVarRec TVarRec::Variant(const QVariant& value)
{
    TVarRec r(TVarKind::vtVariant);
    r.m_variant = value;
    return r;
}

// Only the address is stored here and in Class and Interface below; the argument does not own what
// it points to.
TVarRec TVarRec::Object(const void* object)
{
    TVarRec r(TVarKind::vtObject);
    r.m_ptr = object;
    return r;
}

TVarRec TVarRec::Class(const void* classRef)
{
    TVarRec r(TVarKind::vtClass);
    r.m_ptr = classRef;
    return r;
}

TVarRec TVarRec::Interface(const void* intf)
{
    TVarRec r(TVarKind::vtInterface);
    r.m_ptr = intf;
    return r;
}

// Decodes a vtAnsiString argument once, up front; other kinds pass through unchanged.
TVarRec CopyVarRecAsWide(const TVarRec& value)
{
    if (value.VType == TVarKind::vtAnsiString)
        return TVarRec(Utf8ToWide(value.AsBytes()));
    return value;
}

TVarRecArray MakeWideConstArray(const TVarRecArray& args)
{
    TVarRecArray out;
    out.reserve(args.size());
    for (const TVarRec& a : args)
        out.push_back(CopyVarRecAsWide(a));
    return out;
}

// Accepts only the text kinds known to ArgAsText. A number, pointer or variant raises
// EConcatArgError, so callers must turn such values into text first.
QString ConcatArgsToWide(const TVarRecArray& args)
{
    QString out;
    for (const TVarRec& a : MakeWideConstArray(args)) {
        bool ok = false;
        const QString part = ArgAsText(a, ok);
        if (!ok)
            throw EConcatArgError("CCU8-NWS");
        out += part;
    }
    return out;
}

QByteArray ConcatArgsToUtf8(const TVarRecArray& args)
{
    return WideToUtf8(ConcatArgsToWide(args));
}

namespace {

// One conversion of a format ("%d", "%x", "%f", "%s" ...) of one argument at a precision (-1:
// none), before its width; an argument of the wrong kind raises the format error.
QString FormatOneArgument(const QString& format, char16_t type, const TVarRec& arg, int precision)
{
    QString item;
    switch (type) {
    case u'd':
    case u'u': {
        int64_t v = 0;
        bool is64 = false;
        if (!ArgAsInteger(arg, v, is64))
            ThrowFormatError(format);
        QString digits;
        bool negative = false;
        if (type == u'u') {
            // A 32-bit argument is cut to 32 bits before it is widened: -1 shows as 4294967295,
            // while a 64-bit -1 shows as 18446744073709551615.
            const uint64_t u = is64 ? static_cast<uint64_t>(v) : static_cast<uint32_t>(v);
            digits = QString::number(u);
        } else {
            negative = v < 0;
            // The magnitude is formed in unsigned arithmetic, because the smallest 64-bit value
            // has no positive counterpart in int64_t.
            digits = QString::number(negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v));
        }
        // For integers the precision is a minimum number of digits. The sign is put on afterwards,
        // so "%.5d" of -42 gives "-00042".
        while (precision > 0 && digits.size() < precision)
            digits.prepend(u'0');
        item = negative ? u'-' + digits : digits;
        break;
    }
    case u'x': {
        int64_t v = 0;
        bool is64 = false;
        if (!ArgAsInteger(arg, v, is64))
            ThrowFormatError(format);
        // As for "%u", the argument's width decides: -1 gives eight F digits for a 32-bit argument
        // and sixteen for a 64-bit one. "%.4x" of 255 gives "00FF".
        const uint64_t u = is64 ? static_cast<uint64_t>(v) : static_cast<uint32_t>(v);
        item = QString::number(u, 16).toUpper();
        while (precision > 0 && item.size() < precision)
            item.prepend(u'0');
        break;
    }
    case u'e':
    case u'f':
    case u'g':
    case u'n':
    case u'm': {
        double v = 0;
        if (!ArgAsFloat(arg, v))
            ThrowFormatError(format);
        // Infinities and NaN must leave here, since the routines for "f", "n" and "m" cut printed
        // digits at a decimal point.
        if (!std::isfinite(v)) {
            item = NonFiniteText(v);
            break;
        }
        // Without a precision, "e" and "g" use 15 significant digits, "f" and "n" two decimals,
        // and "m" the currency decimals from the settings.
        if (type == u'e')
            item = ScientificText(v, precision < 0 ? 15 : precision, 3);
        else if (type == u'f')
            item = FixedText(v, precision < 0 ? 2 : precision, false);
        else if (type == u'n')
            item = FixedText(v, precision < 0 ? 2 : precision, true);
        else if (type == u'm')
            item = CurrencyText(v, precision < 0 ? GetDefaultFormatSettings().CurrencyDecimals : precision);
        else
            item = FloatToWideGeneral(v, precision < 0 ? 15 : precision, 3);
        break;
    }
    case u'p': {
        if (arg.VType != TVarKind::vtPointer)
            ThrowFormatError(format);
        // Padded with zeros to two hexadecimal digits for each byte of a pointer, so 16 digits on
        // a 64-bit platform.
        item = QStringLiteral("%1")
                   .arg(reinterpret_cast<quintptr>(arg.AsPointer()), int(sizeof(void*) * 2), 16, QChar(u'0'))
                   .toUpper();
        break;
    }
    case u's': {
        bool ok = false;
        item = ArgAsText(arg, ok);
        if (!ok) {
            // A variant is no text kind for ArgAsText, but "%s" still takes its string form. Plain
            // numbers raise the format error.
            if (arg.VType == TVarKind::vtVariant)
                item = arg.AsVariant().toString();
            else
                ThrowFormatError(format);
        }
        // For text the precision is a maximum length: "%.3s" of "abcdef" gives "abc".
        if (precision >= 0 && item.size() > precision)
            item.truncate(precision);
        break;
    }
    default:
        ThrowFormatError(format);
    }
    return item;
}

} // namespace

// A conversion reads as percent sign, optional "index:", optional "-", width, "." with precision,
// and the type letter. "%-6s|%.3d" with "ab" and 7 gives "ab    |007". Malformed conversions and
// missing arguments raise EFormatError; surplus arguments are ignored.
QString FormatWide(const QString& format, const TVarRecArray& rawArgs)
{
    // Widths, precisions and indexes above kMaxFormatWidth are refused: no message needs them,
    // and a width is a padding string of that many characters.
    const TVarRecArray args = MakeWideConstArray(rawArgs);
    QString out;
    size_t argIndex = 0;
    const qsizetype n = format.size();
    qsizetype i = 0;

    // Stars and values draw from the same counter, so in "%*.*f" the width comes first, then the
    // precision, then the number.
    auto nextArg = [&]() -> const TVarRec& {
        if (argIndex >= args.size())
            ThrowFormatError(format);
        return args[argIndex++];
    };
    // A number or "*" (taken from the arguments); false when neither stands here.
    auto readNumber = [&](int& value) -> bool {
        if (i < n && format[i] == u'*') {
            ++i;
            int64_t v = 0;
            bool is64 = false;
            // A negative number from a star is allowed: as a width it pads nothing, as a precision
            // it counts as not given.
            if (!ArgAsInteger(nextArg(), v, is64) || v > kMaxFormatWidth || v < -kMaxFormatWidth)
                ThrowFormatError(format);
            value = static_cast<int>(v);
            return true;
        }
        // isDigit also accepts digits of other scripts, which the loop below cannot read, hence
        // the limit to ASCII.
        if (i >= n || !format[i].isDigit() || format[i].unicode() > 127)
            return false;
        int64_t v = 0;
        while (i < n && format[i].unicode() >= '0' && format[i].unicode() <= '9') {
            v = v * 10 + (format[i].unicode() - '0');
            // Checked after every digit, so a long row of digits is refused before v could
            // overflow.
            if (v > kMaxFormatWidth)
                ThrowFormatError(format);
            ++i;
        }
        value = static_cast<int>(v);
        return true;
    };

    while (i < n) {
        const QChar c = format[i];
        if (c != u'%') {
            out += c;
            ++i;
            continue;
        }
        ++i;
        if (i >= n)
            ThrowFormatError(format);
        if (format[i] == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        bool leftJustify = false;
        int width = -1;
        int precision = -1;
        int value = 0;
        bool widthDone = false;
        // The first number is an index or a width; only the colon after it tells which.
        if (readNumber(value)) {
            if (i < n && format[i] == u':') {
                // Indexes count from 0, and later conversions go on from there: in "%1:s %s" the
                // second conversion takes argument 2.
                argIndex = static_cast<size_t>(std::max(value, 0));
                ++i;
            } else {
                width = value;
                widthDone = true;
            }
        }
        // Reached after an index or when no number came first, as in "%0:-5d" or "%-5d". A width
        // already read may not be followed by a minus.
        if (!widthDone) {
            if (i < n && format[i] == u'-') {
                leftJustify = true;
                ++i;
            }
            if (readNumber(value))
                width = value;
        }
        if (i < n && format[i] == u'.') {
            ++i;
            // A point without a number means precision 0, not the default.
            if (!readNumber(value))
                value = 0;
            precision = value;
        }
        if (i >= n)
            ThrowFormatError(format);
        const char16_t type = format[i].toLower().unicode();
        ++i;
        QString item = FormatOneArgument(format, type, nextArg(), precision);
        // The width is a minimum: shorter items are filled with blanks, on the left unless "-" was
        // given, and longer ones stay whole.
        if (width > item.size()) {
            const QString pad(width - item.size(), u' ');
            item = leftJustify ? item + pad : pad + item;
        }
        out += item;
    }
    return out;
}

// Shortest form with up to precision significant digits, in fixed or exponent notation depending
// on the size of the number.
QString FloatToWideGeneral(double value, int precision, int minExponentDigits)
{
    if (!std::isfinite(value))
        return NonFiniteText(value);
    if (value == 0)
        return QStringLiteral("0");
    precision = std::clamp(precision, 1, 18);
    std::string digits;
    int exponent = 0;
    SignificantDigits(value, precision, digits, exponent);
    // Trailing zeros carry no information here, but one digit must stay for the code below.
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    const QString dec = AnsiCharToWide(GetDefaultFormatSettings().DecimalSeparator);
    QString out = value < 0 ? QStringLiteral("-") : QString();
    // exponent is the number of digits before the point. At 15 digits, 1E15 has 16 and becomes
    // "1E015" with a three-digit minimum. On the small side 0.00001234 (exponent -4) is still
    // written out, while 0.000001234 becomes "1.234E-006".
    if (exponent > precision || exponent < -4) {
        out += QChar(digits[0]);
        if (digits.size() > 1)
            out += dec + QString::fromLatin1(digits.substr(1));
        return out + ExponentText(exponent - 1, minExponentDigits, false);
    }
    // The three cases, with a point as separator: digits "5" and exponent -1 give "0.05"; "12" and
    // 4 are filled up to "1200"; "125" and 2 are split into "12.5".
    if (exponent <= 0) {
        out += u'0' + dec + QString(-exponent, u'0') + QString::fromLatin1(digits);
    } else if (static_cast<int>(digits.size()) <= exponent) {
        out += QString::fromLatin1(digits) + QString(exponent - static_cast<int>(digits.size()), u'0');
    } else {
        out += QString::fromLatin1(digits.substr(0, exponent)) + dec + QString::fromLatin1(digits.substr(exponent));
    }
    return out;
}

// The format itself needs the mark if it holds UTF-8 beyond ASCII; otherwise it is read as
// Windows-1252.
QString FormatUtf8ToWide(const QByteArray& format, const TVarRecArray& args)
{
    return FormatWide(Utf8ToWide(format), args);
}

QByteArray FormatUtf8(const QByteArray& format, const TVarRecArray& args)
{
    return WideToUtf8(FormatUtf8ToWide(format, args));
}

// ---------------------------------------------------------------------------------------------
// Helpers on marked text

namespace {

// Cuts everything up to code 32, so control characters and line breaks go as well as blanks; a
// no-break space (U+00A0) stays.
QString TrimWide(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 32)
        ++b;
    while (e > b && s[e - 1].unicode() <= 32)
        --e;
    return s.mid(b, e - b);
}

QString TrimRightWide(const QString& s)
{
    qsizetype e = s.size();
    while (e > 0 && s[e - 1].unicode() <= 32)
        --e;
    return s.left(e);
}

// Positions count from 1. An index below 1 is moved to 1 without shortening count, so index 0 and
// count 2 give the first two characters; a count past the end takes what is there.
QString CopyWide(const QString& s, int index, int count)
{
    if (index < 1)
        index = 1;
    if (count <= 0 || index > s.size())
        return {};
    return s.mid(index - 1, count);
}

} // namespace

// As in the other helpers that return bytes, WideToUtf8 chooses the form of the result: an
// unmarked Windows-1252 "é" comes back as marked UTF-8 "É", and a marked text whose result is pure
// ASCII loses its mark.
QByteArray UpperCaseUtf8(const QByteArray& text)
{
    return WideToUtf8(UpperCaseUtf8ToWide(text));
}

QString UpperCaseUtf8ToWide(const QByteArray& text)
{
    // The result can be longer than the input, as Qt turns "ß" into "SS".
    return Utf8ToWide(text).toUpper();
}

QByteArray TrimUtf8(const QByteArray& text)
{
    return WideToUtf8(TrimUtf8ToWide(text));
}

QString TrimUtf8ToWide(const QByteArray& text)
{
    return TrimWide(Utf8ToWide(text));
}

QByteArray TrimRightUtf8(const QByteArray& text)
{
    return WideToUtf8(TrimRightUtf8ToWide(text));
}

QString TrimRightUtf8ToWide(const QByteArray& text)
{
    return TrimRightWide(Utf8ToWide(text));
}

QByteArray CopyUtf8(const QByteArray& text, int index, int count)
{
    return WideToUtf8(CopyUtf8ToWide(text, index, count));
}

// Cutting happens after decoding, so a position means a UTF-16 unit and a multi-byte sequence is
// not cut through.
QString CopyUtf8ToWide(const QByteArray& text, int index, int count)
{
    return CopyWide(Utf8ToWide(text), index, count);
}

// Counts UTF-16 units without the mark; a character beyond U+FFFF counts as two.
int Utf8Length(const QByteArray& text)
{
    return static_cast<int>(Utf8ToWide(text).size());
}

bool IsUtf8ShorterThan(const QByteArray& text, bool trimFirst, int minimum)
{
    return IsWideShorterThan(Utf8ToWide(text), trimFirst, minimum);
}

bool ContainsUtf8Text(const QByteArray& text, const QByteArray& part)
{
    return ContainsWideText(Utf8ToWide(text), Utf8ToWide(part));
}

// Comparing the decoded texts makes a marked UTF-8 "é" equal to a Windows-1252 "é", although their
// bytes differ.
bool SameUtf8Text(const QByteArray& a, const QByteArray& b)
{
    return QString::compare(Utf8ToWide(a), Utf8ToWide(b), Qt::CaseInsensitive) == 0;
}

// An expression that does not compile counts as no match. A match anywhere in the input is enough
// unless the expression has anchors.
bool MatchesRegExprUtf8(const QByteArray& expression, const QByteArray& input)
{
    const QRegularExpression re(Utf8ToWide(expression));
    if (!re.isValid())
        return false;
    return re.match(Utf8ToWide(input)).hasMatch();
}

// Takes leading blanks, one sign, then decimal digits or hexadecimal ones after "$" or "0x".
// Anything else, trailing blanks included, fails, and value is then left untouched.
bool Utf8TryToInt(const QByteArray& text, int& value)
{
    const QByteArray s = StripUtf8Bom(text);
    qsizetype i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
        negative = s[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < s.size() && s[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // A sign or a hexadecimal prefix without a digit after it is no number.
    if (i >= s.size())
        return false;
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        v = v * base + d;
        // Stopping at the first excess keeps v far from the 64-bit limit. Decimal input may reach
        // 2147483648 here, one above the largest int, because with a minus sign that is the
        // smallest int.
        if (v > (base == 16 ? int64_t(0xFFFFFFFF) : int64_t(std::numeric_limits<int>::max()) + 1))
            return false;
    }
    if (base == 16) {
        // Hexadecimal digits give the 32-bit pattern.
        const auto bits = static_cast<uint32_t>(v);
        // "$FFFFFFFF" gives -1 and "-$1" gives -1 too; the unsigned subtraction wraps without
        // undefined behaviour.
        value = static_cast<int>(negative ? 0u - bits : bits);
        return true;
    }
    v = negative ? -v : v;
    // Turns away 2147483648 without a minus sign, which the limit in the loop let pass.
    if (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min())
        return false;
    value = static_cast<int>(v);
    return true;
}

int Utf8ToIntDef(const QByteArray& text, int defaultValue)
{
    int value = 0;
    return Utf8TryToInt(text, value) ? value : defaultValue;
}

// ---------------------------------------------------------------------------------------------
// Wide helpers

int WideLength(const QString& text)
{
    return static_cast<int>(text.size());
}

bool IsWideShorterThan(const QString& text, bool trimFirst, int minimum)
{
    // Blanks and control characters at both ends do not count when trimFirst is set; a text of
    // exactly minimum units is not shorter.
    return (trimFirst ? TrimWide(text) : text).size() < minimum;
}

bool ContainsWideText(const QString& text, const QString& part)
{
    // contains would find an empty part in every text; here an empty part counts as not contained.
    if (part.isEmpty())
        return false;
    return text.toUpper().contains(part.toUpper());
}

bool SameWideStr(const QString& a, const QString& b)
{
    return a == b;
}

QString IntToWide(int64_t value)
{
    return QString::number(value);
}

QByteArray IntToAnsiStr(int64_t value)
{
    return QByteArray::number(static_cast<qlonglong>(value));
}

QString DateTimeToWide(const QByteArray& format, const QDateTime& dateTime)
{
    return Utf8ToWide(FormatDateTimeText(format, dateTime));
}

QString DateToWide(const QDate& date)
{
    // A date alone has no time, so midnight is used to satisfy the formatter.
    return Utf8ToWide(FormatDateTimeText(GetDefaultFormatSettings().ShortDateFormat, QDateTime(date, QTime(0, 0))));
}

QString AppendDirMark(const QString& text, bool rightToLeft)
{
    return rightToLeft ? text + QChar(kRightToLeftMark) : text;
}

QString ParenthesizeWithDirMark(const QString& text, bool rightToLeft)
{
    // Brackets have no direction of their own and follow the text around them, so in right-to-left
    // text a mark stands directly before each of them.
    const QString mark = rightToLeft ? QString(QChar(kRightToLeftMark)) : QString();
    return mark + u'(' + text + mark + u')';
}

// Writes each byte as two hexadecimal digits with the byte itself in brackets: "AB" gives "41(A)
// 42(B)". Bytes are copied as they are, control characters included.
QByteArray AnsiToHexDump(const QByteArray& text)
{
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (i > 0)
            out += ' ';
        out += QByteArray::number(static_cast<unsigned char>(text[i]), 16).toUpper().rightJustified(2, '0');
        out += '(';
        out += text[i];
        out += ')';
    }
    return out;
}

// Writes four digits for each UTF-16 unit, so "A" gives "0041(A)" and a surrogate pair appears as
// two entries. The result carries the mark as soon as one unit is above 127.
QByteArray WideToHexDump(const QString& text)
{
    TVarRecArray parts;
    for (qsizetype i = 0; i < text.size(); ++i) {
        QString item = i > 0 ? QStringLiteral(" ") : QString();
        item += QString::number(text[i].unicode(), 16).toUpper().rightJustified(4, u'0');
        item += u'(' + QString(text[i]) + u')';
        parts.emplace_back(item);
    }
    return ConcatArgsToUtf8(parts);
}

// ---------------------------------------------------------------------------------------------
// Canvas helpers

int Utf8TextWidth(const QFontMetrics& metrics, const QByteArray& text)
{
    return metrics.horizontalAdvance(Utf8ToWide(text));
}

int Utf8TextWidth(const QPainter& canvas, const QByteArray& text)
{
    return Utf8TextWidth(canvas.fontMetrics(), text);
}

void Utf8TextOut(QPainter& canvas, int x, int y, const QByteArray& text)
{
    // drawText expects the baseline, so the ascent is added and y means the top edge of the text.
    canvas.drawText(x, y + canvas.fontMetrics().ascent(), Utf8ToWide(text));
}

int MaxLineTextWidth(const QFontMetrics& metrics, const QString& text)
{
    int widest = 0;
    qsizetype start = 0;
    const qsizetype n = text.size();
    // Runs one step past the last character so that the final line, which has no line end, is
    // measured too.
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n && text[i] != u'\r' && text[i] != u'\n')
            continue;
        widest = std::max(widest, metrics.horizontalAdvance(text.mid(start, i - start)));
        // CR LF is one line end; the LF is skipped here so that the next line starts after it.
        if (i + 1 < n && text[i] == u'\r' && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    return widest;
}

int MaxLineTextWidth(const QPainter& canvas, const QString& text)
{
    return MaxLineTextWidth(canvas.fontMetrics(), text);
}

} // namespace woc
