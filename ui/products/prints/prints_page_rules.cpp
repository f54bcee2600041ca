/*
 * Turns plain numbers and texts into what the prints page displays: a layout mode, pack messages,
 * a sum line and a click test. The functions share no state and do not call each other, so they
 * can be called in any order. Wording goes through TranslateText before the numbers are filled in,
 * so a translation has to keep the placeholders.
 */
#include "ui/products/prints/prints_page_rules.h"

#include "app/core/language_texts.h"
#include "foundation/text/utf8_text.h"

#include <stdexcept>

namespace woc {

uint8_t PrintsLayoutMode(bool hideControlsIfOneFormat, int formatCount, bool uniformat)
{
    // The one-format case is tested first, so it wins for a uniformat group that has a single
    // format.
    if (hideControlsIfOneFormat && formatCount == 1)
        return plmOneFormat;
    return uniformat ? plmUniformat : plmNormal;
}

TPackTexts PackTexts(int packSize, int selected)
{
    TPackTexts texts;
    // With packs of 4, 2 selected asks for 2 more, 3 asks for 1 more, and 4 or 5 both read as
    // full.
    if (selected == 0)
        texts.Info = TranslateText("Nimbrel is empty");
    else if (packSize - selected >= 2)
        texts.Info = FormatWide(TranslateText("Please select %d more images"), {packSize - selected});
    else if (packSize == selected + 1)
        texts.Info = TranslateText("Please select 1 more image");
    else
        texts.Info = TranslateText("Nimbrel is full");
    texts.ProductName = FormatWide(TranslateText("%d-pack"), {packSize});
    if (packSize != 0) {
        // 5 selected in packs of 4 gives "4 + 1 selected".
        texts.Status = selected > packSize
                           ? FormatWide(TranslateText("%d + %d selected"), {packSize, selected - packSize})
                           : FormatWide(TranslateText("%d/%d selected"), {selected, packSize});
    }
    return texts;
}

QString PrintsSumText(int quantity, const QString& displayName, const QString& pluralName,
                      const QString& complexPriceText, const QString& formattedTotal)
{
    if (!complexPriceText.isEmpty()) {
        try {
            return FormatWide(complexPriceText, {displayName, formattedTotal});
        } catch (const std::exception&) {
            return complexPriceText; // the catalogue's text is no format: shown as written
        }
    }
    // A quantity of 0 takes the plural too; without a plural the display name serves for any
    // number.
    const QString name = quantity == 1 || pluralName.isEmpty() ? displayName : pluralName;
    return FormatWide(TranslateText("Sum: %d %s %s"), {quantity, QString(name + u' '), formattedTotal});
}

bool IsPreviewClick(Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    return button == Qt::LeftButton && modifiers == Qt::AltModifier;
}

} // namespace woc
