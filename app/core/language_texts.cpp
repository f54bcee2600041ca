/*
 * Keeps two process-wide name/value lists behind one lock, the texts read from files and the
 * overrides set at run time, and answers lookups from the overrides first. The tag expander scans
 * a text for braces, picks a tag number, has the inner text turned into a value and splices that
 * in; language tags come back to the lookup here, while price and folder tags go to other units. A
 * lookup never triggers a read, so the files have to be loaded before texts are asked for.
 */
#include "app/core/language_texts.h"

#include "app/core/price_texts.h"
#include "foundation/files/path_macros.h"
#include "foundation/text/utf8_text.h"
#include "foundation/xml/name_value_list.h"
#include "foundation/xml/settings_file.h"

#include <QFileInfo>

#include <array>
#include <mutex>

namespace woc {

namespace {

std::mutex g_textsLock;
TWideNameValueList g_languageTexts;
TWideNameValueList g_overrides;

// Indexed by TTextTag, so the order must match the enum; entry 0 is a placeholder the search
// skips. The closing bracket keeps one literal from being a prefix of another, as with
// [cheapestPrice] and [cheapestPriceRoot].
constexpr std::array<const char16_t*, 10> kTagLiterals = {
    u"", u"[lang]", u"[price]", u"[cheapestPrice]", u"[cheapestPriceRoot]", u"[cheapestScaledPrice]",
    u"[cheapestScaledPriceRoot]", u"[file]", u"[orderlumpsum]", u"[basefee]"};

void ReadLanguageFile(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return;
    TWideNameValueList read;
    {
        std::lock_guard guard(g_textsLock);
        // Starting from a copy of the current texts lets a second file overlay the first, and the
        // parsing runs without the lock. A file that raises leaves the shared list as it was.
        read = g_languageTexts;
    }
    ReadXMLFileAsIniW(read, path);
    std::lock_guard guard(g_textsLock);
    g_languageTexts = std::move(read);
}

// Must be called without g_textsLock held: the language case takes it again, and std::mutex is not
// recursive.
QString TagValue(int tag, const QString& inner)
{
    switch (tag) {
    case ttLang:
        return GetLanguageText(WideToAnsi(inner));
    case ttPrice:
        return FormatPriceTag(inner);
    case ttCheapestPrice:
        return FormatCheapestPrice(WideToAnsi(inner), false, false);
    case ttCheapestPriceRoot:
        return FormatCheapestPrice(WideToAnsi(inner), true, false);
    case ttCheapestScaledPrice:
        return FormatCheapestPrice(WideToAnsi(inner), false, true);
    case ttCheapestScaledPriceRoot:
        return FormatCheapestPrice(WideToAnsi(inner), true, true);
    case ttFile:
        // The braces were cut off with the tag, so they are put back: Data becomes {Data}, the
        // form the macro expander reads.
        return ExpandPathMacros(u'{' + inner + u'}');
    case ttOrderLumpSum:
        return FormatOrderLumpSum(inner);
    case ttBaseFee:
        return FormatBaseFee(inner);
    default:
        return {};
    }
}

} // namespace

void LoadLanguageTexts(const QString& fileName)
{
    ReadLanguageFile(ExpandPathMacros(QStringLiteral("{Data}\\") + fileName));
    if (QFileInfo(ExpandPathMacros(QStringLiteral("{Data}\\AppRgn.dat"))).isFile())
        ReadLanguageFile(ExpandPathMacros(QStringLiteral("{DataLng}\\") + fileName));
}

void ClearLanguageTexts()
{
    std::lock_guard guard(g_textsLock);
    g_languageTexts.Clear();
    g_overrides.Clear();
}

void SetTextOverride(const QByteArray& name, const QString& value)
{
    std::lock_guard guard(g_textsLock);
    g_overrides.SetValue(AnsiToWide(name), value);
}

QString GetLanguageText(const QByteArray& key)
{
    const QString name = AnsiToWide(key);
    std::lock_guard guard(g_textsLock);
    // An override set to an empty string does not blank a text; the lookup falls through to the
    // language list.
    const QString overridden = g_overrides.Value(name);
    if (!overridden.isEmpty())
        return overridden;
    return g_languageTexts.Value(name);
}

QString LanguageTextOrKey(const QByteArray& key)
{
    const QString text = GetLanguageText(key);
    return text.isEmpty() ? QString::fromUtf8(key) : text;
}

QByteArray GetLanguageTextA(const QByteArray& key)
{
    return WideToAnsi(GetLanguageText(key));
}

QString TranslateText(const QByteArray& text)
{
    if (text.isEmpty())
        return {};
    const QString translated = GetLanguageText(text);
    if (translated.isEmpty())
        return Utf8ToWide(text);
    return AnsiToWide(WideToAnsi(translated));
}

QString TranslateCaption(const QByteArray& caption)
{
    const QString written = QString::fromUtf8(caption);
    const QString translated = TranslateText(caption);
    // When the two differ only in case, the caption's own spelling wins; any other difference
    // takes the translation.
    return translated.compare(written, Qt::CaseInsensitive) == 0 ? written : translated;
}

int PosFrom(const QString& pattern, const QString& text, int start)
{
    if (start < 1)
        start = 1;
    if (start > text.size())
        return 0;
    // indexOf counts from 0, hence the shift both ways: "{" in "a{b" from start 1 is found at
    // index 1 and reported as 2. That leaves 0 free to mean not found.
    const qsizetype found = text.indexOf(pattern, start - 1);
    return found < 0 ? 0 : int(found) + 1;
}

QString ExpandTextTags(const QString& text, int defaultTag)
{
    QString result = text;
    // A number outside the table counts as no default, so bare braces then stay in the text.
    if (defaultTag < 0 || defaultTag >= int(kTagLiterals.size()))
        defaultTag = ttNone;
    // 1-based positions, as the algorithm is told.
    int a = PosFrom(QStringLiteral("{"), result, 1);
    while (a != 0) {
        int c = a + 1;
        int tag = ttNone;
        qsizetype literalLength = 0;
        for (int i = 1; i < int(kTagLiterals.size()); ++i) {
            const QString literal = QString::fromUtf16(kTagLiterals[size_t(i)]);
            if (QStringView(result).mid(c - 1).startsWith(literal)) {
                tag = i;
                literalLength = literal.size();
                break;
            }
        }
        if (tag == ttNone)
            tag = defaultTag;
        if (tag == ttNone) {
            // A brace that starts no tag: go on one character later.
            a = PosFrom(QStringLiteral("{"), result, c);
            continue;
        }
        // The first closing brace after the literal ends the tag, so tags do not nest: an opening
        // brace inside is simply part of the inner text.
        const int e = PosFrom(QStringLiteral("}"), result, c + int(literalLength));
        if (e == 0)
            break; // unclosed: the rest stays as it is
        const int innerStart = c + int(literalLength);
        // For "x{[lang]Hi}y": a is 2, c is 3, the literal has 6 characters, so innerStart is 9, e
        // is 11 and the inner text is the 2 characters "Hi".
        const QString inner = result.mid(innerStart - 1, e - innerStart);
        const QString replacement = TagValue(tag, inner);
        result = result.left(a - 1) + replacement + result.mid(e);
        // The search resumes right behind the inserted value, so braces within it are not expanded
        // and a value containing its own tag cannot loop. With a at 2 and a value of 5 characters,
        // c is 7, the first character after it.
        c = a + int(replacement.size());
        a = PosFrom(QStringLiteral("{"), result, c);
    }
    return result;
}

QByteArray ExpandTextTagsUtf8(const QByteArray& text, int defaultTag)
{
    return WideToUtf8(ExpandTextTags(Utf8ToWide(text), defaultTag));
}

QByteArray ExpandTextTagsBytes(const char* data, size_t size, int defaultTag)
{
    if (data == nullptr)
        return {};
    return ExpandTextTagsUtf8(QByteArray(data, qsizetype(size)), defaultTag);
}

} // namespace woc
