/*
 * Connects the font and text dialogs to the installed fonts and the application's stored settings
 * by filling a struct of callbacks. Those that need the application hold its raw pointer, so it
 * must outlive every copy of the struct. A null application is accepted: the compatibility check
 * is then off, loading gives the built-in fallback with centred alignment, and saving does
 * nothing.
 */
#include "ui/products/photobook/font_dialog_services.h"

#include "app/core/reg_configuration.h"
#include "app/core/woc_app.h"
#include "foundation/ui/font_coverage.h"
#include "imaging/fonts/woc_font.h"

namespace woc {

namespace {

// The font a slot without a stored standard font gives.
TWOCFont FallbackFont(const TWOCApp* app)
{
    TWOCFont font;
    font.SetName(app ? app->GetSettingDef("default_font_name", "Arial") : QByteArray("Arial"));
    font.SetSize(app ? app->GetIntSetting("default_font_size", 12) : 12);
    font.SetColor(clBlack);
    return font;
}

} // namespace

TFontDialogServices FontDialogServicesFor(TWOCApp* app)
{
    TFontDialogServices services;
    services.App = app;
    services.Covers = [](const QString& face, const QString& text, QString& missing) {
        return CheckFontCoversText(face, text, missing);
    };
    services.CompatibilityCheckOn = [app] { return app != nullptr && app->IsFontCompatibilityCheckOn(); };
    services.FamilyHasStyles = [](const QString& family) {
        // All four flags must come back true: a family without italic is refused even when the
        // call itself succeeds.
        bool regular = false, bold = false, italic = false, underline = false;
        return CheckFontStyles(family, regular, bold, italic, underline) && regular && bold && italic && underline;
    };
    services.LoadDefaultFont = [app](TWOCFont& font, uint8_t& alignment, int slot) {
        const TWOCFont fallback = FallbackFont(app);
        if (app == nullptr) {
            font.CopyFrom(fallback);
            alignment = 2;
            return;
        }
        app->LoadDefaultFont(font, alignment, slot, fallback);
    };
    services.SaveDefaultFont = [app](const TWOCFont& font, uint8_t alignment, int slot) {
        if (app != nullptr)
            app->SaveDefaultFont(font, alignment, slot);
    };
    services.HasDefaultFont = [app](int slot) {
        // The slot is reduced to a flag, so 0 picks one stored font and any other number the
        // second.
        return app != nullptr && app->RegConfig && !app->RegConfig->ReadDefaultFontXml(slot != 0).isEmpty();
    };
    return services;
}

TFontDialogServices DefaultFontDialogServices()
{
    return FontDialogServicesFor(GetWOCApp());
}

// Calling an empty std::function throws, so the gaps are filled before a dialog uses them. The
// filled-in callbacks work on the process's application, even when the caller has set a different
// App.
TFontDialogServices CompleteFontDialogServices(TFontDialogServices services)
{
    const TFontDialogServices defaults = DefaultFontDialogServices();
    if (!services.Covers)
        services.Covers = defaults.Covers;
    if (!services.CompatibilityCheckOn)
        services.CompatibilityCheckOn = defaults.CompatibilityCheckOn;
    if (!services.FamilyHasStyles)
        services.FamilyHasStyles = defaults.FamilyHasStyles;
    if (!services.LoadDefaultFont)
        services.LoadDefaultFont = defaults.LoadDefaultFont;
    if (!services.SaveDefaultFont)
        services.SaveDefaultFont = defaults.SaveDefaultFont;
    if (!services.HasDefaultFont)
        services.HasDefaultFont = defaults.HasDefaultFont;
    if (!services.App)
        services.App = defaults.App;
    return services;
}

} // namespace woc
