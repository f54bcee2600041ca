#include "ui/products/common/product_windows.h"

#include "app/core/woc_app.h"
#include "browser/folders/ec_image_view.h"
#include "controls/base/ec_panel.h"
#include "foundation/log/program_folders.h"
#include "ui/products/print/direct_print_dialog.h"
#include "ui/products/photobook/pb_auto_save_dialog.h"
#include "ui/products/photobook/photobook_wizard_dialog.h"
#include "ui/products/common/pic_preview.h"
#include "ui/products/print/printer_service.h"
#include "ui/products/dvd/slide_control_frame.h"
#include "ui/shell/gui_test_socket.h"

#include <QApplication>
#include <QDir>
#include <QTabWidget>

#include <exception>

namespace woc {

namespace {

// The home-printing dialog on the demo photo book, its one printer writing PDF files into the
// temporary folder: what a customer with a printer sees.
void ShowDirectPrintSample(TWOCApp& app)
{
    QString pattern;
    try {
        pattern = QDir(GetTempFolder()).filePath(QStringLiteral("direct-print-sample-%1.pdf"));
    } catch (const std::exception&) {
        return;
    }
    TDirectPrintDialog dialog(app, app.MainForm, MakeQtPrinterService(pattern));
    dialog.SetPrintScale(4);
    dialog.SetDocumentFile(GetExeFolder() + QStringLiteral("Data/Documents/DemoPhotoBook.pbf"));
    dialog.SetCurrentPage(0);
    if (dialog.PrepareDialog())
        dialog.ShowModal();
}

// The open photo book wizard's page layout tab, which draws the inner page's picture.
void ShowWizardLayoutSample()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* wizard = qobject_cast<TPhotobookWizard3*>(window); wizard && wizard->isVisible())
            wizard->InsideTabs->setCurrentWidget(wizard->LayoutPage);
}

} // namespace

void InstallProductWindows(TWOCApp& app)
{
    InstallPicturePreview(app);
    InstallAutoSaveDialog(app);
    InstallSlideControlBar();
    InstallPhotobookWizardDialog(app);
    GuiTestDirectPrintSample() = [&app] { ShowDirectPrintSample(app); };
    GuiTestWizardLayoutSample() = ShowWizardLayoutSample;
}

} // namespace woc
