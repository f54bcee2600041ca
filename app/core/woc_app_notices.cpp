// The application object's fixed notices and questions: missing picture files, the disc
// recorder, the JPEG 2000 help and the save question of the prints page.

#include "app/core/drive_kind.h"
#include "app/core/app_services.h"
#include "app/core/woc_app.h"

#include "foundation/log/log.h"
#include "foundation/resources/ec_resource_manager.h"

#include <QWidget>

#include <exception>

namespace woc {

namespace {

constexpr int kMrOk = 1;

using B = TAppMsgDlgBtn;

constexpr char kInsertBlankDiscText[] = "Please insert a blank CD to finally burn the order to CD.";

} // namespace

bool TWOCApp::CheckCDRecorder(bool shortForm)
{
    IDiscRecorderState* recorder = GetDiscRecorder ? GetDiscRecorder() : nullptr;
    // Without a drive the recorder still writes an ISO image, as the CD order page offers it.
    if (recorder != nullptr && recorder->HasWriteTarget())
        return true;
    QByteArray text = "A compatible copy device was not found.";
    if (!shortForm) {
        text = "A compatible copy device was not found. You cannot copy your order to CD.<br><br>";
        text += ReadBoolSetting(Settings, "support_online_order", true)
                    ? "Connect a Recorder or order online to transfer your pictures."
                    : "Please connect a Recorder.";
    }
    ShowMessageDialog(text, mlLeft, mkInformation, {B::bOK}, 390, 250);
    return false;
}

void TWOCApp::ShowJpeg2000Help()
{
    QByteArray page;
    try {
        page = GetResourceManager().GetResourceBytes(QStringLiteral("Help/JPG2000.htm"));
    } catch (const std::exception& e) {
        // A help page the installation lacks is no reason to stop the page that asked for it.
        LogMessage(QByteArray("The JPEG 2000 help could not be read: ") + e.what());
        return;
    }
    ShowTitledMessageDialog("Information", page, mlHtml, mkInformation, {B::bClose}, 540, 530);
}

bool TWOCApp::QuerySaveOnExit()
{
    if (!CartModified || !ReadBoolSetting(Settings, "query_save_products_on_exit", false))
        return true;
    const int answer =
        ShowTitledMessageDialog("Information", "The shopping cart has changed. Do you want to save your changes?",
                                mlLeft, mkInformation, {B::bSave, B::bNotSave, B::bCancel}, 320, 275);
    if (answer == kMrCancel)
        return false;
    if (answer == kMrSave && Services != nullptr)
        Services->CartHandling(3);
    return true;
}

void TWOCApp::ReportMissingFile(const QString& fileName, int& answer)
{
    MissingFileReported = true;
    const bool fixed = m_fixedDriveQuery ? m_fixedDriveQuery(fileName) : IsFixedDrivePath(fileName);
    QString text = fixed ? QStringLiteral("The file %1 was not found. Please make sure that the file is available "
                                          "before continuing.")
                         : QStringLiteral("The file %1 was not found. The file might have been moved or is on a "
                                          "removable medium (USB-Stick, CD, Kamera etc.), that already has been "
                                          "removed or been disconnected. <br />Please make the file available again "
                                          " (for example by inserting/connecting the removable medium again or "
                                          "remove the respective image from the order.");
    // The text is shown as HTML; a file name is no markup.
    text = text.arg(fileName.toHtmlEscaped());
    answer = ShowMessageDialogW(text, mlLeft, mkInformation, {B::bRetry, B::bCancel}, 350, 260);
}

void TWOCApp::SetMissingFileReported(bool flag)
{
    MissingFileReported = flag;
}

bool TWOCApp::WaitForBlankCD()
{
    IDiscRecorderState* recorder = GetDiscRecorder ? GetDiscRecorder() : nullptr;
    auto ask = [this] {
        return ShowMessageDialog(kInsertBlankDiscText, mlLeft, mkInformation, {B::bOK, B::bCancel}, 350, 260);
    };
    auto hasBlank = [recorder] { return recorder != nullptr && recorder->HasBlankMedium(); };
    int answer = kMrOk;
    // The customer may have taken the order's disc out to supply a missing file.
    if (MissingFileReported)
        answer = ask();
    bool blank = false;
    for (;;) {
        blank = hasBlank();
        if (blank || answer != kMrOk)
            break;
        answer = ask();
        if (answer == kMrCancel)
            return false;
    }
    return blank && answer == kMrOk;
}

void TWOCApp::InstallApplicationWindowHook()
{
    // The taskbar window's own menu and move command belong to one desktop only; the main
    // window is a normal top-level window here, which the window manager moves itself.
}

void TWOCApp::ShowMainForm()
{
    if (MainForm != nullptr)
        MainForm->show();
}

} // namespace woc
