#pragma once
// The prints set-up page's rules that need no window: which controls the page shows for a
// group, the pack display and the sum line below the prints. The page fills its labels from them.

#include <QString>
#include <Qt>

#include <cstdint>

namespace woc {

// How the page lays out the prints of a group: 1 hides the format controls (the setting
// "hide_controls_if_one_format" and a group of exactly one format), 2 a group whose prints all
// take one format ("uniformat"), else 0.
enum TPrintsLayoutMode : uint8_t { plmNormal = 0, plmOneFormat = 1, plmUniformat = 2 };
uint8_t PrintsLayoutMode(bool hideControlsIfOneFormat, int formatCount, bool uniformat);

// The pack display for `selected` prints in packs of `packSize`.
struct TPackTexts {
    QString Info;        // "Nimbrel is empty", "Please select %d more images", ... "Nimbrel is full"
    QString Status;      // "%d/%d selected", or "%d + %d selected" beyond one pack; empty without a pack size
    QString ProductName; // "%d-pack"
};
TPackTexts PackTexts(int packSize, int selected);

// "Sum: %d %s %s" with the quantity, the name (the plural unless the quantity is 1) and a blank,
// and the formatted total; a group's own price text ("complexpricetext", with the display name
// and the total for its two "%s") replaces it. A price text that is no valid format is shown as it is.
QString PrintsSumText(int quantity, const QString& displayName, const QString& pluralName,
                      const QString& complexPriceText, const QString& formattedTotal);

// A click that opens the large preview of the picture under it: the left button with the Alt
// key and no other key.
bool IsPreviewClick(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);

} // namespace woc
