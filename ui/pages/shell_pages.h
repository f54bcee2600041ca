#pragma once
// The pages of this folder and the shell's HTML page, by the class names the main window's
// registry and the stored layouts know them by, and the one call that installs them with the
// shell's own dialogs and progress window at the program's start.

#include "ui/shell/page_registry.h"
#include "ui/shell/page_services.h"

#include <QString>

#include <vector>

namespace woc {

struct TShellPageEntry {
    QString ClassName;
    TShellFrameMaker Make;
    bool InDialog = false; // a frame the main window shows in a dialog, else a page of its own
};

// "TImportXNFFileFrame", "TFrameBrowser", "TFrameOrderMain", "TFrameLogin", "TFrameRegister",
// "TFrameStoreSearch", "TUploadFrame", "TFrameOrderOverview", "TFrameOrderConfirmation" (pages),
// "TFrameInhouseProduction", "TSellingTermsFrame", "TCVCInfoFrame", "TForgotPwdFrame" (frames shown in a dialog).
// The pages take the services they are made with.
std::vector<TShellPageEntry> ShellPages(TPageServices services);
void RegisterShellPages(TPageServices services, const std::function<void(const TShellPageEntry& entry)>& registerPage);

// Registers the pages above (replacing what was registered under their names), the dialogs
// "TDialogForm", "TAppTourForm" and "TUpsellingForm", and the progress form as the main window's
// progress window. The pages are made for `app`, which outlives them.
void InstallShellPages(TWOCApp& app);

} // namespace woc
