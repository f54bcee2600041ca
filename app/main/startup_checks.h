#pragma once
// Checks the start-up makes on the shipped data before the customer works with it: products
// whose configuration the client cannot render or transfer, and a decoration inventory older
// than the program reads.
//
// Main thread.

#include <QString>

namespace woc {

class TProductItemList;
class TWOCApp;
class TXMLDocument;

// Print areas above this many dots (width plus height at the product's resolution) are too big
// to render.
constexpr double kMaxRenderableDots = 12000;

// The HTML warning about the catalogue's configuration; empty when there is nothing to say.
// Products sent as partial definitions whose first print area is too big list their parent
// group's name; products sent as complete definitions with a dimension mode other than 1, or
// with a size that matches the first print area in neither orientation, list their root's id.
QString ProductConfigurationWarning(const TProductItemList& catalogue);
// Shows the warning (warning kind, OK), unless the setting
// show_product_configuration_error_message_only_in_debug_mode keeps it to debug mode.
void CheckProductConfiguration(TWOCApp& app, const TProductItemList& catalogue);

// The decoration inventory's version ("version" of "mask_inventory") is at least 1.1.
bool IsDecoInventoryCurrent(const TXMLDocument& inventory);
inline constexpr char kDecoInventoryTooOldText[] = "A newer version of the deco inventory is required!";
// Reads "DecoInventory\DecoInventory.dat" of the data folder root when it is there; an older
// version shows kDecoInventoryTooOldText (error kind, OK) and answers false: the start ends.
bool CheckDecoInventory(TWOCApp& app);

// The design texts of the resources and of the image effects may name language texts: both get
// the application's ExpandDesignText as their text hook.
void InstallDesignTextHooks(TWOCApp& app);

inline constexpr char kEffectFileInvalidText[] =
    "The image effect file is either missing or is invalid. Please re-install the application.";
// Loads "effects.dat" of the data folder into the process-wide effect library. A missing or
// invalid file shows kEffectFileInvalidText (error kind, close) and answers false: the start ends.
bool LoadImageEffects(TWOCApp& app, const QString& dataFolder);

} // namespace woc
