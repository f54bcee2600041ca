/*
 * Keeps the table that turns class names into page factories and, once at program start, fills the
 * shell's registries from it. ShellPages builds the entries, RegisterShellPages feeds them one by
 * one to a callback, and InstallShellPages supplies the callback that sorts them into the page or
 * the dialog-frame registry. It then registers the stand-alone dialogs, calls the installers that
 * other files of the shell provide, and sets the maker for the prices dialog's controls. Nothing
 * is constructed at that moment: each registered lambda makes its widget when it is called, with
 * its own copy of the page services.
 */
#include "ui/pages/shell_pages.h"

#include "ui/pages/cd_backup_page.h"
#include "ui/pages/cd_burn_page.h"
#include "ui/pages/organizing_page.h"
#include "ui/pages/confirmation_page.h"
#include "ui/pages/delivery_data_page.h"
#include "ui/pages/frame_order_main.h"
#include "ui/pages/help_frame.h"
#include "ui/pages/image_import_page.h"
#include "ui/pages/inhouse_production.h"
#include "ui/pages/online_update_dialog.h"
#include "ui/pages/login_pages.h"
#include "ui/pages/overview_page.h"
#include "ui/pages/payment_page.h"
#include "ui/pages/register_page.h"
#include "ui/pages/selling_terms.h"
#include "ui/pages/image_rotation_dialog.h"
#include "ui/pages/small_dialogs.h"
#include "ui/pages/settings_page.h"
#include "ui/pages/store_search.h"
#include "ui/pages/upload_page.h"
#include "ui/pages/user_data_page.h"
#include "ui/pages/import_xnf_file_frame.h"
#include "ui/shell/app_tour.h"
#include "ui/shell/dialog_form.h"
#include "ui/shell/html_page.h"
#include "ui/shell/progress_window.h"
#include "ui/shell/shell_styles.h"
#include "ui/shell/upselling_window.h"

#include "controls/base/ec_button.h"
#include "foundation/text/utf8_text.h"
#include "ordering/pages/prices_frame.h"

#include <algorithm>

namespace woc {

// Each maker captures the services by value, so it stays usable after this call has returned and
// its parameter is gone. A trailing `true` sets InDialog; entries without it keep the default
// false and count as pages. A wrong flag would put the class into the wrong registry in
// InstallShellPages, where a lookup under the other kind would not find it.
std::vector<TShellPageEntry> ShellPages(TPageServices services)
{
    // The string is the key under which the class is later looked up, so it has to match the
    // registry's users letter by letter. Renaming a C++ class does not change its key.
    return {
        {QStringLiteral("TImportXNFFileFrame"),
         [services](QWidget* parent) -> QWidget* { return new TImportXNFFileFrame(services, parent); }},
        {QStringLiteral("TFrameBrowser"),
         [services](QWidget* parent) -> QWidget* { return new TFrameBrowser(services, parent); }},
        {QStringLiteral("TFrameOrderMain"),
         [services](QWidget* parent) -> QWidget* { return new TFrameOrderMain(services, parent); }},
        {QStringLiteral("TFrameInhouseProduction"),
         [services](QWidget* parent) -> QWidget* { return new TFrameInhouseProduction(services, parent); }, true},
        {QStringLiteral("TSellingTermsFrame"),
         [](QWidget* parent) -> QWidget* { return new TSellingTermsFrame(parent); }, true},
        {QStringLiteral("TCVCInfoFrame"), [](QWidget* parent) -> QWidget* { return new TCVCInfoFrame(parent); }, true},
        {QStringLiteral("TFrameLogin"),
         [services](QWidget* parent) -> QWidget* { return new TFrameLogin(services, parent); }},
        {QStringLiteral("TFrameRegister"),
         [services](QWidget* parent) -> QWidget* { return new TFrameRegister(services, parent); }},
        {QStringLiteral("TFrameStoreSearch"),
         [services](QWidget* parent) -> QWidget* { return new TFrameStoreSearch(services, parent); }},
        {QStringLiteral("TUploadFrame"),
         [services](QWidget* parent) -> QWidget* { return new TUploadFrame(services, parent); }},
        {QStringLiteral("TFrameOrderOverview"),
         [services](QWidget* parent) -> QWidget* { return new TFrameOrderOverview(services, parent); }},
        {QStringLiteral("TFrameOrderConfirmation"),
         [services](QWidget* parent) -> QWidget* { return new TFrameOrderConfirmation(services, parent); }},
        {QStringLiteral("TForgotPwdFrame"),
         [services](QWidget* parent) -> QWidget* { return new TForgotPwdFrame(services, parent); }, true},
        {QStringLiteral("TFrameEditDeliveryInfo"),
         [services](QWidget* parent) -> QWidget* { return new TFrameEditDeliveryInfo(services, parent); }},
        {QStringLiteral("TFrameCDBurn"),
         [services](QWidget* parent) -> QWidget* { return new TFrameCDBurn(services, parent); }},
        {QStringLiteral("TEditUserDataFrame"),
         [services](QWidget* parent) -> QWidget* { return new TEditUserDataFrame(services, parent); }, true},
        {QStringLiteral("TImageImportFrame"),
         [services](QWidget* parent) -> QWidget* { return new TImageImportFrame(services, parent); }, true},
        {QStringLiteral("TSettingsFrame"),
         [services](QWidget* parent) -> QWidget* { return new TSettingsFrame(services, parent); }, true},
    };
}

// Builds the table afresh on each call and passes the entries in table order. The table dies when
// the loop ends, so a callback that wants to keep an entry must copy it rather than hold its
// address.
void RegisterShellPages(TPageServices services, const std::function<void(const TShellPageEntry& entry)>& registerPage)
{
    // The temporary vector lives until the loop is done, which keeps `entry` valid during the
    // callback.
    for (const TShellPageEntry& entry : ShellPages(services))
        registerPage(entry);
}

// Has to run before the main window looks up any of these names. The lambdas below hold copies of
// the services, not the local variable, and so can be called long after this function has
// returned.
void InstallShellPages(TWOCApp& app)
{
    const TPageServices services(app);
    // InDialog picks the registry: "TSettingsFrame" carries true and goes to ShellFrameClasses,
    // "TFrameLogin" has no flag and goes to ShellPageClasses. The names are plain ASCII, so
    // toLatin1 loses nothing.
    RegisterShellPages(services, [](const TShellPageEntry& entry) {
        (entry.InDialog ? ShellFrameClasses() : ShellPageClasses()).Set(entry.ClassName.toLatin1(), entry.Make);
    });
    // The dialogs bypass the entry table because their makers return a QDialog and not a plain
    // QWidget. Those that need no application access are made from the owner alone and capture
    // nothing.
    ShellDialogClasses().Set("TDialogForm", [](QWidget* owner) -> QDialog* { return new TDialogForm(owner); });
    ShellDialogClasses().Set("TAppTourForm",
                             [services](QWidget* owner) -> QDialog* { return new TAppTourForm(services, owner); });
    ShellDialogClasses().Set("TUpsellingForm",
                             [services](QWidget* owner) -> QDialog* { return new TUpsellingForm(services, owner); });
    ShellDialogClasses().Set("TImageDVDDialog",
                             [services](QWidget* owner) -> QDialog* { return new TImageDVDDialog(services, owner); });
    ShellDialogClasses().Set("TRenameKeywordDialog",
                             [](QWidget* owner) -> QDialog* { return new TRenameKeywordDialog(owner); });
    ShellDialogClasses().Set("TImageRotationDialog",
                             [](QWidget* owner) -> QDialog* { return new TImageRotationDialog(owner); });
    ShellDialogClasses().Set("TFormBasedPaymentDialog", [services](QWidget* owner) -> QDialog* {
        return new TFormBasedPaymentDialog(services, owner);
    });
    InstallProgressForms(services);
    InstallHelpFrame(services);
    InstallOnlineUpdateDialog(services);
    InstallCDBackupPage(services);
    InstallOrganizingPage(services);
    // The prices dialog's header and buttons in the look of the shell's windows.
    SetPricesControlMaker([](QWidget* parent, const TPricesControlSpec& spec) -> QWidget* {
        // Owned by the parent, as with any Qt child; the caller gets the pointer only to place and
        // use it.
        auto* button = new TECButton(parent);
        // One button class serves both kinds of control: a header is a button that is disabled
        // further down, so it shows its caption and takes no clicks.
        const bool header = spec.Kind == TPricesControl::Header;
        button->SetStyle(header ? PickStyle("button", "HeaderDesc", "Grey") : PickStyle("button", "Bottom_Blank", "Green"));
        button->SetIndivImageID(spec.Picture);
        button->SetCaption(WideToUtf8(spec.Caption));
        button->setEnabled(!header);
        // The control's OnClick passes a sender, the spec's handler takes no argument, hence the
        // wrapper. It copies the handler, since the spec is only a reference that may be gone by
        // the time of the click.
        if (spec.OnClick)
            button->OnClick = [click = spec.OnClick](QObject*) { click(); };
        // Run before the resize so that the width read next belongs to the finished style, picture
        // and caption.
        button->UpdateLook();
        // A header keeps its width and becomes 30 high. Other buttons are 28 high and at least 90
        // wide: one of 60 grows to 90, one of 130 stays at 130.
        button->resize(header ? button->width() : std::max(button->width(), 90), header ? 30 : 28);
        // Run again because the size has just changed and the caption has to be placed in the
        // final width.
        button->UpdateLook();
        return button;
    });
}

} // namespace woc
