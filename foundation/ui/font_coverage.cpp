/*
 * Looks up the glyph index a font has for the characters of a text and, built on that, decides
 * whether the font covers the text. The check runs the lookup first, turns its exceptions into a
 * result, then walks the text again beside the index list, so both loops must split surrogate
 * pairs in the same way.
 */
#include "foundation/ui/font_coverage.h"

#include "foundation/errors/woc_error.h"

#include <QFont>
#include <QGuiApplication>
#include <QRawFont>

namespace woc {

namespace {

// Without a QGuiApplication the raw font stays invalid, because fonts need the GUI application;
// the caller raises its error from that.
QRawFont LoadRawFont(const QString& faceName)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return {};
    QFont font(faceName);
    font.setPixelSize(46);
    return QRawFont::fromFont(font);
}

} // namespace

void GetFontGlyphIndexes(const QString& faceName, const QString& text, QList<int16_t>& indexes)
{
    const QRawFont raw = LoadRawFont(faceName);
    if (!raw.isValid())
        throw EWOCException::CreateCode(kErrorFontCheck, "DET.GGICW", {}, faceName);

    indexes.fill(-1, text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            const char32_t code = QChar::surrogateToUcs4(c, text[i + 1]);
            const QList<quint32> glyphs = raw.glyphIndexesForString(text.mid(i, 2));
            const bool has = raw.supportsCharacter(code) && !glyphs.isEmpty() && glyphs[0] != 0;
            const int16_t index = has ? static_cast<int16_t>(glyphs[0]) : int16_t(-1);
            indexes[i] = index;
            indexes[i + 1] = index;
            ++i;
            continue;
        }
        // A surrogate without its partner is no character and keeps the -1 from fill.
        if (c.isSurrogate())
            continue;
        const QList<quint32> glyphs = raw.glyphIndexesForString(QString(c));
        // Glyph 0 is a font's placeholder for missing characters, so it counts as no glyph.
        if (raw.supportsCharacter(c) && !glyphs.isEmpty() && glyphs[0] != 0)
            indexes[i] = static_cast<int16_t>(glyphs[0]);
    }
}

bool CheckFontCoversText(const QString& faceName, const QString& text, QString& missing)
{
    missing.clear();
    if (text.isEmpty())
        return true;
    QList<int16_t> indexes;
    try {
        GetFontGlyphIndexes(faceName, text, indexes);
    } catch (const EWOCException& e) {
        // A check reported as unsupported counts as covered, with missing left empty.
        return e.Code() == kErrorFontCheckUnsupported;
    } catch (...) {
        return false;
    }
    bool covered = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool pair = c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const QString character = pair ? text.mid(i, 2) : QString(c);
        // Line breaks, tabs and other codes up to 31 need no glyph.
        if (indexes[i] == -1 && c.unicode() > 31) {
            covered = false;
            if (!missing.contains(character))
                missing += character;
        }
        if (pair)
            ++i;
    }
    return covered;
}

} // namespace woc
