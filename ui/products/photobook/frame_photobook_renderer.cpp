// The photo book page's DVD preview: the renderer program of our own is started from the
// program's folder (never from the data folder, which the online update writes) with an argument
// list, and talks to the page only over the page's private socket, from which only the started
// process is accepted. The page keeps the process and ends it when the preview closes and before
// the next start, so no renderer outlives its preview.

#include "ui/products/photobook/frame_photobook.h"

#include "app/cart/document_files.h"
#include "app/core/language_texts.h"
#include "app/core/woc_app.h"
#include "controls/base/form_config.h"
#include "controls/geometry/control_geometry.h"
#include "editor/photobook/photobook_editor.h"
#include "foundation/errors/woc_error.h"
#include "foundation/files/path_macros.h"
#include "foundation/log/log.h"
#include "foundation/log/program_folders.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/xml/xml_doc.h"
#include "model/documents/dvd_show_document.h"
#include "ui/products/dvd/dvd_preview_frame.h"
#include "ui/products/photobook/renderer_channel.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

namespace woc {

namespace {

constexpr char kRendererProgramName[] = "sildravorender";
constexpr char kRendererFolder[] = "{Data}\\DVDSildravo\\Render\\";
constexpr char kPlayOrderStyleSheet[] = "{Data}\\DVDSildravo\\pbf2photoshoworder.xsl";
constexpr char kPlayOrderFile[] = "files/sildravopreview.xml";
// How long the renderer gets to end after its channel closed before it is killed.
constexpr int kRendererEndMs = 2000;

// Ends the wait for a renderer that the preview's close (or a new start) ended meanwhile.
struct TRendererWaitEnded {};

QString LocalPath(const QString& path)
{
    return QDir::fromNativeSeparators(path);
}

} // namespace

TDVDPreviewFrame* TFramePhotoBook::DVDPreviewFrame()
{
    if (m_dvdPreview == nullptr) {
        m_dvdPreview = new TDVDPreviewFrame(this);
        m_dvdPreview->hide();
        // Over the whole page, following its size.
        SetAlign(m_dvdPreview, alClient);
        m_dvdPreview->PlaceRendererWindow = [this] { PlaceRendererWindow(); };
        m_dvdPreview->HidePreview = [this] { HidePreview(); };
        // A lab's stored layout of the frame first; the frame centres its content after it.
        ApplyStoredFormLayout(m_dvdPreview, 0);
        SendWOCMessage(m_dvdPreview, kPageCreatedMessage);
        m_dvdPreview->LayOut();
    }
    return m_dvdPreview;
}

void TFramePhotoBook::StartSlideShowRenderer()
{
    IRendererShowSource& source = *(RendererShow != nullptr ? RendererShow : m_editorShow.get());
    if (source.HasUnsavedChanges()) {
        TWOCApp* app = m_services.App();
        const int answer =
            app == nullptr ? kMrNo
                           : app->ShowMessageDialogW(TranslateText("The DVD show must be saved before the preview can "
                                                                   "be displayed. Save it now?"),
                                                     mlLeft, mkConfirmation,
                                                     {TAppMsgDlgBtn::bYes, TAppMsgDlgBtn::bNo}, 0, 0);
        if (answer != kMrYes)
            return;
    }
    TDVDShowDocument* show = source.Show();
    if (show == nullptr)
        return;
    source.SaveShow();
    // A save the user gave no name (or that failed) leaves no file for the renderer to play.
    if (show->SavedFileName.isEmpty() || !QFileInfo::exists(show->SavedFileName)) {
        LogMessage("renderer: the show has no saved file to play");
        return;
    }

    EndRenderer();
    DVDPreviewFrame()->ClearPicture();
    const QString program =
        RendererProgram.isEmpty() ? GetExeFolder() + QLatin1String(kRendererProgramName) : RendererProgram;
    const QString folder =
        LocalPath(ExpandPathMacros(RendererFolder.isEmpty() ? QString::fromLatin1(kRendererFolder) : RendererFolder));
    const QString styleSheet = ExpandPathMacros(
        PlayOrderStyleSheet.isEmpty() ? QString::fromLatin1(kPlayOrderStyleSheet) : PlayOrderStyleSheet);
    QDir().mkpath(folder + QStringLiteral("/files"));

    m_rendererServer = new TRendererServer(this);
    m_rendererServer->OnReply = [this](int code) { m_handOff.Reply(code); };
    m_rendererServer->OnPicture = [this](const QImage& picture) {
        if (m_dvdPreview != nullptr)
            m_dvdPreview->ShowPicture(picture);
    };
    m_rendererServer->OnDisconnected = [this] { m_handOff.Forget(); };
    if (m_rendererServer->Listen() && QFileInfo(program).isAbsolute()) {
        m_rendererProcess = new QProcess(this);
        m_rendererProcess->setProgram(program);
        QStringList arguments{QStringLiteral("--channel"), m_rendererServer->ServerName()};
        // The show names pictures of the data folder with "{Data}": the renderer resolves them.
        const QString dataFolder = ExpandPathMacros(QStringLiteral("{Data}"));
        if (dataFolder != QLatin1String("{Data}"))
            arguments << QStringLiteral("--data") << LocalPath(dataFolder);
        // The saved show names its pictures without a folder: they lie in its pictures folder
        // ("<show>-files" beside it), where the save put them.
        arguments << QStringLiteral("--show")
                  << QFileInfo(GetDocumentFilesFolder(QFileInfo(show->SavedFileName).absoluteFilePath(), false))
                         .absoluteFilePath();
        m_rendererProcess->setArguments(arguments);
        m_rendererProcess->setWorkingDirectory(folder);
        m_rendererProcess->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_rendererProcess->setStandardOutputFile(QProcess::nullDevice());
        m_rendererProcess->start();
        m_rendererServer->SetPeerProcess(m_rendererProcess->processId());
        if (m_rendererProcess->processId() == 0)
            LogMessage("renderer: cannot start " + program.toUtf8());
    }

    TransformXmlFile(show->SavedFileName, styleSheet, QDir(folder).filePath(QLatin1String(kPlayOrderFile)));

    const QPointer<TRendererServer> server = m_rendererServer;
    m_handOff.FindChannel = [server]() -> IRendererChannel* { return server ? server->Connection() : nullptr; };
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    m_handOff.NowMs = [clock] { return uint64_t(clock->elapsed()); };
    const uint64_t ends = m_rendererEnds;
    m_handOff.ServeEvents = [this, ends] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (m_rendererEnds != ends)
            throw TRendererWaitEnded();
        QThread::msleep(10);
    };
    m_handOff.PanelPosition = [this] {
        return m_dvdPreview != nullptr ? m_dvdPreview->PreviewPanel->mapToGlobal(QPoint(0, 0)) : QPoint();
    };
    try {
        m_handOff.WaitForRenderer();
    } catch (const TRendererWaitEnded&) {
        LogMessage("renderer: the preview was closed while waiting for the renderer");
    }
}

void TFramePhotoBook::PlaceRendererWindow()
{
    m_handOff.PlaceRendererWindow();
}

void TFramePhotoBook::HideDVDPreview()
{
    m_handOff.Stop();
    EndRenderer();
    if (m_dvdPreview != nullptr) {
        m_dvdPreview->hide();
        m_dvdPreview->ClearPicture();
    }
}

QProcess* TFramePhotoBook::RendererProcess() const
{
    return m_rendererProcess;
}

void TFramePhotoBook::EndRenderer()
{
    ++m_rendererEnds;
    m_handOff.Forget();
    if (TRendererServer* server = m_rendererServer) {
        m_rendererServer = nullptr;
        server->OnReply = nullptr;
        server->OnPicture = nullptr;
        server->OnDisconnected = nullptr;
        // The renderer ends with its channel.
        server->Close();
        server->deleteLater();
    }
    if (QProcess* process = m_rendererProcess) {
        m_rendererProcess = nullptr;
        if (process->state() != QProcess::NotRunning && !process->waitForFinished(kRendererEndMs)) {
            process->kill();
            process->waitForFinished(kRendererEndMs);
        }
        process->deleteLater();
    }
}

} // namespace woc
