/*
 * Adapts the program's disc recorder to the interface of the backup. Most calls are passed on
 * unchanged, while the check of the medium and the request to erase are answered here. The end of
 * a write comes back through the recorder's Finished signal, which is handed to OnFinished if one
 * is set.
 */
#include "browser/organizer/backup_recorder.h"

#include "app/core/language_texts.h"
#include "browser/disc/disc_recorder.h"
#include "foundation/text/utf8_text.h"

#include <QObject>

namespace woc {

TDiscBackupRecorder::TDiscBackupRecorder(TDiscRecorder* recorder)
    : Recorder(recorder ? recorder : GetDiscRecorder())
{
    // The context object is the recorder, not this adapter, so Qt does not end the connection when
    // the adapter goes. The lambda holds this, hence the connection is kept for the destructor to
    // cut.
    FinishedConnection = QObject::connect(Recorder, &TDiscRecorder::Finished, Recorder, [this](const QString& text, int32_t code) {
        if (OnFinished)
            OnFinished(text, code);
    });
}

TDiscBackupRecorder::~TDiscBackupRecorder()
{
    QObject::disconnect(FinishedConnection);
}

QStringList TDiscBackupRecorder::Recorders()
{
    return Recorder->Recorders();
}

void TDiscBackupRecorder::SelectRecorder(const QString& name)
{
    Recorder->SelectRecorder(name);
}

void TDiscBackupRecorder::SetMultisessionMode(uint8_t mode)
{
    Recorder->SetMultisessionMode(mode);
}

void TDiscBackupRecorder::SetAllowDVD(bool allow)
{
    Recorder->SetAllowDVD(allow);
}

bool TDiscBackupRecorder::CheckMedium(bool interactive, QString& info, bool& erasable, int64_t neededKB)
{
    (void)interactive;
    erasable = false;
    // An image needs no medium, so the check succeeds at once and reports only the size: 1536 KB
    // gives 1.5 MB.
    if (Recorder->IsIsoImageMode()) {
        info = FormatWide(TranslateText("ISO image, %.1f MB"), {static_cast<double>(neededKB) / 1024.0});
        return true;
    }
    // The state is refreshed first, so that both questions below concern the medium now in the
    // drive.
    Recorder->RefreshMedium();
    const bool usable = Recorder->HasUsableWriter() && Recorder->HasBlankMedium();
    info = usable ? TranslateText("Blank medium") : TranslateText("No writable medium");
    return usable;
}

void TDiscBackupRecorder::EraseMedium()
{
    // The writer offers no erasing; the backup hears at once that nothing was erased.
    if (OnEraseFinished)
        OnEraseFinished(TranslateText("The medium cannot be deleted."), -3);
}

void TDiscBackupRecorder::ResetFileSet()
{
    Recorder->ClearFiles();
}

void TDiscBackupRecorder::ImportLastSession()
{
    // Images are written whole: there is no earlier session to take over.
}

void TDiscBackupRecorder::AddFile(const QString& sourceFile, const QString& discPath)
{
    Recorder->AddFile(sourceFile, discPath);
}

void TDiscBackupRecorder::StartWrite(bool finalize, bool reload, const QString& volumeLabel)
{
    Recorder->StartWrite(finalize, reload, volumeLabel);
}

} // namespace woc
