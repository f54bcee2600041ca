#pragma once
// The disc recorder as the order protocols use it to write an order disc: a file set that is
// filled, then written onto the medium (or into an ISO image file the user chose), and a status
// event through which an order written to a memory card reports its outcome. The program's one
// recorder is reached through TWOCApp::GetDiscRecorder; a recorder that is only an
// IDiscRecorderState cannot write.
//
// The calls come from the order thread; an implementation that talks to the main window (save
// dialog, progress) does so through its own messages.

#include "app/core/app_services.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace woc {

// Status codes of the status event.
inline constexpr int32_t kDiscStatusSuccess = 0;
inline constexpr int32_t kDiscStatusMemoryCardFailed = -3;

// The medium state in which nothing is cleared and the write starts with its first flag set.
inline constexpr int32_t kDiscMediumAppendable = 2;

class IDiscRecorder : public IDiscRecorderState {
public:
    // The user chose to save an ISO image instead of writing to a recorder.
    virtual bool IsIsoImageMode() const = 0;
    // 1 multisession writing allowed, 2 switched off (setting cd_burn_allow_multisession false).
    virtual uint8_t MultisessionMode() const = 0;
    virtual int32_t GetMediumState() const = 0;
    // Lets the writer read the recorder and the inserted medium again.
    virtual void RefreshMedium() = 0;
    // Empties the file set (root "/"), except while multisession writing is switched off.
    virtual void ClearFiles() = 0;
    // Adds the source file under the target path ("CD-order0/File_0.jpg"); the target's folders
    // are made on the disc first.
    virtual void AddFile(const QString& sourceFile, const QString& discPath) = 0;
    // The names the writer reports for the disc's content.
    virtual void GetContentNames(QStringList& names) = 0;
    // Writes the file set; its result is the writer's. Raises when the disc or image could not
    // be written.
    virtual int32_t StartWrite(bool finalize, bool flag, const QString& volumeLabel) = 0;
    // The status event: a text and a code (kDiscStatusSuccess, kDiscStatusMemoryCardFailed).
    virtual void ReportStatus(const QString& text, int32_t code) = 0;
};

} // namespace woc
