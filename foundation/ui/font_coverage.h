#pragma once
// Whether a font has a glyph for every character of a text.

#include <QList>
#include <QString>

#include <cstdint>

namespace woc {

// One entry per UTF-16 unit of the text: the glyph index in the font, -1 when the font has no
// glyph for the character (both units of a surrogate pair carry the pair's result). The font
// is looked up by family name as the system resolves it (an unknown family falls back to the
// system's substitute). A font that cannot be loaded raises EWOCException 900 "DET.GGICW".
void GetFontGlyphIndexes(const QString& faceName, const QString& text, QList<int16_t>& indexes);

// True when the font covers every character above 31 of the text. `missing` lists each
// uncovered character once, in text order. Never raises: a failing check gives false.
bool CheckFontCoversText(const QString& faceName, const QString& text, QString& missing);

} // namespace woc
