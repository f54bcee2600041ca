#pragma once
// What the text and font dialogs ask of the system: whether a font covers a text, whether the
// font compatibility check is on, whether a family is installed with its four styles, and the
// stored standard fonts, and the application the dialogs put their questions and help through. The
// defaults use the installed fonts and an application object; tests replace single entries.

#include <QString>

#include <cstdint>
#include <functional>

namespace woc {

class TWOCApp;
class TWOCFont;

struct TFontDialogServices {
    // True when the font can display every character of the text; `missing` gets the ones it
    // cannot (each once).
    std::function<bool(const QString& face, const QString& text, QString& missing)> Covers;
    std::function<bool()> CompatibilityCheckOn;
    // The family is installed with the styles regular, bold, italic and underline.
    std::function<bool(const QString& family)> FamilyHasStyles;
    // The slot's stored standard font and alignment (the fallback when none is stored).
    std::function<void(TWOCFont& font, uint8_t& alignment, int slot)> LoadDefaultFont;
    std::function<void(const TWOCFont& font, uint8_t alignment, int slot)> SaveDefaultFont;
    // A standard font is stored for the slot.
    std::function<bool(int slot)> HasDefaultFont;
    // Messages and help go through it; none: the dialogs show none.
    TWOCApp* App = nullptr;
};

// The services on the installed fonts and `app` (may be null).
TFontDialogServices FontDialogServicesFor(TWOCApp* app);
// The same on the process's application object, for a dialog whose maker was handed none.
TFontDialogServices DefaultFontDialogServices();
// Each empty entry of `services` taken from the defaults.
TFontDialogServices CompleteFontDialogServices(TFontDialogServices services);

} // namespace woc
