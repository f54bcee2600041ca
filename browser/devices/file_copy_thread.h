#pragma once
// The picture copy of one import, on a thread of its own: from a drive the picture files of the
// wanted types in the source and its folders below (down to the given depth) are copied or moved
// straight into the target, each under a free name; from a camera every picture is transferred
// as JPEG. The end handler runs on the main thread with the result.
//
// The thread owns its copies of the copy info and the device record. Cancel may be called from
// any thread; the transfer stops at the next picture and the result is false.

#include "browser/devices/dev_check_handler.h"

#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <functional>

namespace woc {

class TFileCopyThread : public QThread, public IFileCopyThread {
    Q_OBJECT

public:
    TFileCopyThread(const TFileCopyInfo& info, const TDevCheckRecord& record,
                    std::function<void(IFileCopyThread* thread)> onDone);
    // Asks the transfer to stop and waits for the thread.
    ~TFileCopyThread() override;

    bool GetResult() const override { return CopyResult; }
    void Cancel() { Cancelled = true; }
    bool IsCancelled() const { return Cancelled; }
    const TFileCopyInfo& CopyInfo() const { return Info; }

    // Called on the copy thread for each camera picture: its name, its number (1 for the
    // first) and the count of pictures.
    std::function<void(const QString& itemName, int index, int total)> OnProgress;

protected:
    void run() override;

private:
    bool CopyFromDevice();

    TFileCopyInfo Info;
    TDevCheckRecord Record;
    std::function<void(IFileCopyThread*)> OnDone;
    std::atomic<bool> Cancelled{false};
    std::atomic<bool> CopyResult{false};
};

// The picture files of a drive: in `source` and its folders (not followed through links) down to
// depth + 1 levels, those whose extension is one of the masks (ignoring case), in folder order.
QStringList CollectPictureFiles(const QString& source, const QStringList& masks, int depth);
// Copies (operation 2) or moves (1) the files into the existing target folder; a name taken
// there gets " (1)", " (2)", ... before its extension. False when one failed or on `cancel`.
bool TransferPictureFiles(const QStringList& files, const QString& target, int operation,
                          const std::atomic<bool>* cancel = nullptr);

// The handler's copy threads: TFileCopyThread, started at once; a camera import shows its
// progress (with a cancel button) over the progress window when one is given.
TCopyThreadFactory MakeFileCopyThreadFactory();

} // namespace woc
