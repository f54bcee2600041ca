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

std::vector<TShellPageEntry> ShellPages()
{
    return {
        {QStringLiteral("TImportXNFFileFrame"), [](QWidget* parent) -> QWidget* { return new TImportXNFFileFrame(parent); }},
        {QStringLiteral("TFrameBrowser"), [](QWidget* parent) -> QWidget* { return new TFrameBrowser(parent); }},
        {QStringLiteral("TFrameOrderMain"), [](QWidget* parent) -> QWidget* { return new TFrameOrderMain(parent); }},
        {QStringLiteral("TFrameInhouseProduction"),
         [](QWidget* parent) -> QWidget* { return new TFrameInhouseProduction(parent); }, true},
        {QStringLiteral("TSellingTermsFrame"), [](QWidget* parent) -> QWidget* { return new TSellingTermsFrame(parent); },
         true},
        {QStringLiteral("TFrameLogin"), [](QWidget* parent) -> QWidget* { return new TFrameLogin(parent); }},
        {QStringLiteral("TFrameRegister"), [](QWidget* parent) -> QWidget* { return new TFrameRegister(parent); }},
        {QStringLiteral("TFrameStoreSearch"), [](QWidget* parent) -> QWidget* { return new TFrameStoreSearch(parent); }},
        {QStringLiteral("TUploadFrame"), [](QWidget* parent) -> QWidget* { return new TUploadFrame(parent); }},
        {QStringLiteral("TFrameOrderOverview"),
         [](QWidget* parent) -> QWidget* { return new TFrameOrderOverview(parent); }},
        {QStringLiteral("TFrameOrderConfirmation"),
         [](QWidget* parent) -> QWidget* { return new TFrameOrderConfirmation(parent); }},
        {QStringLiteral("TForgotPwdFrame"), [](QWidget* parent) -> QWidget* { return new TForgotPwdFrame(parent); },
         true},
        {QStringLiteral("TFrameEditDeliveryInfo"),
         [](QWidget* parent) -> QWidget* { return new TFrameEditDeliveryInfo(parent); }},
        {QStringLiteral("TFrameCDBurn"), [](QWidget* parent) -> QWidget* { return new TFrameCDBurn(parent); }},
        {QStringLiteral("TEditUserDataFrame"), [](QWidget* parent) -> QWidget* { return new TEditUserDataFrame(parent); },
         true},
        {QStringLiteral("TImageImportFrame"),
         [](QWidget* parent) -> QWidget* { return new TImageImportFrame(parent); }, true},
        {QStringLiteral("TSettingsFrame"), [](QWidget* parent) -> QWidget* { return new TSettingsFrame(parent); }, true},
    };
}

void RegisterShellPages(const std::function<void(const TShellPageEntry& entry)>& registerPage)
{
    for (const TShellPageEntry& entry : ShellPages())
        registerPage(entry);
}

void InstallShellPages()
{
    RegisterShellPages([](const TShellPageEntry& entry) {
        (entry.InDialog ? ShellFrameClasses() : ShellPageClasses()).Set(entry.ClassName.toLatin1(), entry.Make);
    });
    ShellDialogClasses().Set("TDialogForm", [](QWidget* owner) -> QDialog* { return new TDialogForm(owner); });
    ShellDialogClasses().Set("TAppTourForm", [](QWidget* owner) -> QDialog* { return new TAppTourForm(owner); });
    ShellDialogClasses().Set("TUpsellingForm", [](QWidget* owner) -> QDialog* { return new TUpsellingForm(owner); });
    ShellDialogClasses().Set("TImageDVDDialog", [](QWidget* owner) -> QDialog* { return new TImageDVDDialog(owner); });
    ShellDialogClasses().Set("TRenameKeywordDialog",
                             [](QWidget* owner) -> QDialog* { return new TRenameKeywordDialog(owner); });
    ShellDialogClasses().Set("TImageRotationDialog",
                             [](QWidget* owner) -> QDialog* { return new TImageRotationDialog(owner); });
    ShellDialogClasses().Set("TFormBasedPaymentDialog",
                             [](QWidget* owner) -> QDialog* { return new TFormBasedPaymentDialog(owner); });
    InstallProgressForms();
    InstallHelpFrame();
    InstallOnlineUpdateDialog();
    InstallCDBackupPage();
    InstallOrganizingPage();
    // The prices dialog's header and buttons in the look of the shell's windows.
    SetPricesControlMaker([](QWidget* parent, const TPricesControlSpec& spec) -> QWidget* {
        auto* button = new TECButton(parent);
        const bool header = spec.Kind == TPricesControl::Header;
        button->SetStyle(header ? PickStyle("button", "HeaderDesc", "Grey") : PickStyle("button", "Bottom_Blank", "Green"));
        button->SetIndivImageID(spec.Picture);
        button->SetCaption(WideToUtf8(spec.Caption));
        button->setEnabled(!header);
        if (spec.OnClick)
            button->OnClick = [click = spec.OnClick](QObject*) { click(); };
        button->UpdateLook();
        button->resize(header ? button->width() : std::max(button->width(), 90), header ? 30 : 28);
        button->UpdateLook();
        return button;
    });
}

} // namespace woc
