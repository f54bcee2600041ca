#pragma once
// The language texts (name=value lists read from the data folder at start-up, plus run-time
// overrides) and the display-text tags expanded in every text the program shows:
// {[lang]key}, {[price]id:count}, {[cheapestPrice]id}, {[cheapestPriceRoot]id},
// {[cheapestScaledPrice]id}, {[cheapestScaledPriceRoot]id}, {[file]Data}, {[orderlumpsum]...},
// {[basefee]...}. With a default tag, bare braces mean that tag: {Greeting} with tag 1.
//
// The lists are process-wide and guarded; they are filled on the main thread at start-up.

#include <QByteArray>
#include <QString>

namespace woc {

// Tag numbers; 0 is no tag.
enum TTextTag : int {
    ttNone = 0,
    ttLang = 1,
    ttPrice = 2,
    ttCheapestPrice = 3,
    ttCheapestPriceRoot = 4,
    ttCheapestScaledPrice = 5,
    ttCheapestScaledPriceRoot = 6,
    ttFile = 7,
    ttOrderLumpSum = 8,
    ttBaseFee = 9,
};

// Reads "{Data}\file", and "{DataLng}\file" over it when "AppRgn.dat" is in the data folder.
// A name read again overwrites; an empty value removes the name. Files that do not parse raise.
void LoadLanguageTexts(const QString& fileName);
// Forgets the texts and the overrides (tests, reload).
void ClearLanguageTexts();

void SetTextOverride(const QByteArray& name, const QString& value);
// The override of the key when it has a value, else the language text, else empty.
QString GetLanguageText(const QByteArray& key);
QByteArray GetLanguageTextA(const QByteArray& key);
// The language text of the key, or the key itself (as UTF-8) while the texts hold none for it,
// so a missing text still shows something a reader can report.
QString LanguageTextOrKey(const QByteArray& key);
// The language text whose key is the text (through the ANSI code page); the text itself when it
// is empty or has none.
QString TranslateText(const QByteArray& text);
// A control's caption through the language texts. They are looked up without letter case, so a
// text kept for another use of the same word ("order", the order folder's name) that differs from
// the caption only in case leaves the caption as written.
QString TranslateCaption(const QByteArray& caption);

// One pass from left to right; replacements are not searched again; an unclosed tag ends the
// expansion and leaves the rest as it is.
QString ExpandTextTags(const QString& text, int defaultTag);
QByteArray ExpandTextTagsUtf8(const QByteArray& text, int defaultTag);
// Fuzzing entry: the bytes as a marked UTF-8 or ANSI text, expanded with the default tag.
QByteArray ExpandTextTagsBytes(const char* data, size_t size, int defaultTag);

// 1-based position of the first occurrence of the pattern at or after `start`; 0 when none.
int PosFrom(const QString& pattern, const QString& text, int start);

} // namespace woc
