// The picture backup to disc: what to save, the medium checks, erasing and writing.
#include "app/core/language_texts.h"
#include "browser/organizer/backup_register.h"
#include "browser/organizer/ctx_organizing.h"
#include "foundation/text/utf8_text.h"

#include <QDir>
#include <QFileInfo>
#include <QCursor>
#include <QGuiApplication>

namespace woc {

namespace {

// Modes index Totals: 0 counts files that still need a backup, 1 every existing file of the grid,
// 2 the selected ones.
constexpr int kBackupModes = 3;

// The wait cursor while the view's files are looked at.
class TWaitCursor {
public:
    TWaitCursor()
    {
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~TWaitCursor()
    {
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            QGuiApplication::restoreOverrideCursor();
    }
    Q_DISABLE_COPY(TWaitCursor)
};

} // namespace

// Built on first use and kept, so the register file's path is read from the ports once.
TBackupRegister& TCtxOrganizing::Register()
{
    if (!RegisterValue)
        RegisterValue = std::make_unique<TBackupRegister>(PortsValue.BackupRegisterFile);
    return *RegisterValue;
}

bool TCtxOrganizing::FileNeedsBackup(const QString& fileName) const
{
    return const_cast<TCtxOrganizing*>(this)->Register().NeedsBackup(fileName);
}

void TCtxOrganizing::BackupChanged()
{
    UpdateMediaInfoActionUpdate();
    if (OnBackupChanged)
        OnBackupChanged();
}

void TCtxOrganizing::SetBackupRecorder(IBackupRecorder* recorder)
{
    // The old recorder's callbacks capture this object; clearing them keeps a late finish from
    // reaching it.
    if (Recorder) {
        Recorder->OnEraseFinished = nullptr;
        Recorder->OnFinished = nullptr;
    }
    Recorder = recorder;
}

QString TCtxOrganizing::BackupTotalsText(int mode) const
{
    if (mode < 0 || mode >= kBackupModes)
        return {};
    const TBackupTotals& totals = Totals[static_cast<size_t>(mode)];
    // For example, 3 files of 5,242,880 bytes in total give "3 data - 5.0 MB" before translation.
    return FormatWide(TranslateText("%d data - %.1f MB"), {totals.Count, static_cast<double>(totals.Bytes) / 1024.0 / 1024.0});
}

void TCtxOrganizing::SetBackupState(TBackupState state)
{
    BackupStateValue = state;
    BackupChanged();
}

// Starts a backup session. The totals are scanned before the medium is checked, because the check
// needs the size of the chosen mode.
void TCtxOrganizing::PrepareBackup()
{
    CloseBackupAction->setText(TranslateText("Cancel"));
    BurnStatusValue.clear();
    SetBackupState(bsIdle);
    ScanBackupFiles(0);
    // A selection makes mode 2 the choice; without one BackupMode keeps its value.
    if (Totals[2].Count > 0)
        BackupMode = 2;
    if (Recorder) {
        Recorder->SetMultisessionMode(0);
        Recorder->SetAllowDVD(true);
        Recorder->OnEraseFinished = [this](const QString& text, int32_t code) { EraseFinished(text, code); };
        Recorder->OnFinished = [this](const QString& text, int32_t code) { BackupFinished(text, code); };
        const QStringList recorders = Recorder->Recorders();
        if (!recorders.isEmpty())
            Recorder->SelectRecorder(recorders.front());
    }
    UpdateMediaInfoActionExecute();
}

// One walk over the grid serves three operations: 0 counts files and bytes for each mode, 1 adds
// the files of BackupMode to the recorder, 2 marks those files as saved. Pictures without a name
// or an existing file are skipped.
void TCtxOrganizing::ScanBackupFiles(int operation)
{
    TWaitCursor waitCursor;
    QString baseFolder;
    QString backupFolder;
    if (operation == 1) {
        baseFolder = ViewValue ? QDir::cleanPath(ViewValue->Folder()) : QString();
        backupFolder = BackupFolderName(BackupClock ? BackupClock() : QDateTime::currentDateTime());
    }
    if (operation == 0)
        Totals.fill(TBackupTotals{});
    bool marked = false;
    const std::vector<TOrganizerPicture> pictures = ViewValue ? ViewValue->GridPictures() : std::vector<TOrganizerPicture>{};
    for (const TOrganizerPicture& picture : pictures) {
        if (picture.FileName.isEmpty())
            continue;
        const QFileInfo info(picture.FileName);
        if (!info.isFile())
            continue;
        const auto handle = [&](int mode) {
            if (operation == 0) {
                ++Totals[static_cast<size_t>(mode)].Count;
                Totals[static_cast<size_t>(mode)].Bytes += info.size();
            } else if (mode == BackupMode && operation == 1 && Recorder) {
                // Subfolders of the shown folder keep their path under the backup folder; a file
                // elsewhere keeps its whole path.
                const QString path = info.absoluteFilePath();
                QString relative = path;
                // With the base folder C:/Pics, C:/Pics/Trip/a.jpg becomes Trip/a.jpg; the added
                // slash keeps C:/Pics2/b.jpg from matching.
                if (!baseFolder.isEmpty() && path.startsWith(baseFolder + QLatin1Char('/')))
                    relative = path.mid(baseFolder.size() + 1);
                // A whole path such as /data/a.jpg loses its leading slash, so the join below
                // makes no double one.
                while (relative.startsWith(QLatin1Char('/')))
                    relative.remove(0, 1);
                Recorder->AddFile(path, backupFolder + QLatin1Char('/') + relative);
            } else if (mode == BackupMode && operation == 2) {
                // MarkSaved stands first in the ||, so it runs for each file even when marked is
                // already true.
                marked = Register().MarkSaved(info.absoluteFilePath()) || marked;
            }
        };
        handle(1);
        if (FileNeedsBackup(info.absoluteFilePath()))
            handle(0);
        if (picture.Selected)
            handle(2);
    }
    if (marked)
        Register().Save();
}

void TCtxOrganizing::UpdateMediaInfoActionExecute()
{
    const int64_t neededKB = Totals[static_cast<size_t>(std::clamp(BackupMode, 0, 2))].Bytes / 1024;
    bool erasable = false;
    QString info;
    WritePossibleValue = Recorder && Recorder->CheckMedium(false, info, erasable, neededKB);
    MediumIsErasableValue = Recorder && erasable;
    MediumInfoValue = info;
    BackupChanged();
}

void TCtxOrganizing::UpdateMediaInfoActionUpdate()
{
    const bool idle = BackupStateValue == bsIdle;
    UpdateMediaInfoAction->setEnabled(idle);
    // Erasing and writing need the idle state and a fitting answer from the last medium check.
    EraseMediumAction->setEnabled(idle && MediumIsErasableValue);
    WriteDiscAction->setEnabled(idle && WritePossibleValue);
    CloseBackupAction->setEnabled(IsBackupIdle());
}

void TCtxOrganizing::EraseMediumActionExecute()
{
    // The disc may have been changed since the last check, so it is examined again before the
    // question.
    UpdateMediaInfoActionExecute();
    if (!MediumIsErasableValue || !Recorder || BackupStateValue != bsIdle)
        return;
    // A missing AskYesNo port counts as No, so nothing is erased unasked.
    if (!PortsValue.AskYesNo ||
        !PortsValue.AskYesNo(TranslateText("Delete CD"), TranslateText("\"Deletion will erase all data on the CD. Do you really want to continue?\"")))
        return;
    // Set before the recorder starts: should it report the end from within EraseMedium, the return
    // to idle is not overwritten.
    SetBackupState(bsErasing);
    Recorder->EraseMedium();
}

void TCtxOrganizing::EraseFinished(const QString& text, int32_t code)
{
    (void)code;
    BurnStatusValue = text;
    SetBackupState(bsIdle);
    UpdateMediaInfoActionExecute();
}

void TCtxOrganizing::WriteDiscActionExecute()
{
    if (!Recorder || BackupStateValue != bsIdle)
        return;
    const int64_t neededKB = Totals[static_cast<size_t>(std::clamp(BackupMode, 0, 2))].Bytes / 1024;
    bool erasable = false;
    QString info;
    const bool possible = Recorder->CheckMedium(true, info, erasable, neededKB);
    MediumInfoValue = info;
    if (!possible) {
        BackupChanged();
        return;
    }
    // The pictures must be added after the reset and before StartWrite, which gets no file list of
    // its own.
    Recorder->ResetFileSet();
    Recorder->ImportLastSession();
    ScanBackupFiles(1);
    SetBackupState(bsWriting);
    Recorder->StartWrite(CloseMedium, true, TranslateText("Backup pictures"));
}

void TCtxOrganizing::BackupFinished(const QString& text, int32_t code)
{
    BurnStatusValue = text;
    // A nonzero code returns to idle, so writing can be tried again, and no file is marked.
    if (code != 0) {
        SetBackupState(bsIdle);
        return;
    }
    // Only a successful write marks the files as saved.
    SetBackupState(bsWritten);
    CloseBackupAction->setText(TranslateText("Close"));
    ScanBackupFiles(2);
    // Marking changes which files need a backup, so the listener is told once more after the scan.
    BackupChanged();
}

void TCtxOrganizing::CloseBackupActionExecute()
{
    // Detaches the recorder and its callbacks; the state stays until the next PrepareBackup resets
    // it.
    SetBackupRecorder(nullptr);
}

} // namespace woc
