#pragma once
// The picture copy of one import, on a thread of its own: from a drive the picture files of the
// wanted types in the source and its folders below (down to the given depth) are copied or moved
// straight into the target, file by file through the shell transfer, a name taken there renamed;
// from a camera every picture is transferred as JPEG. Either way a progress dialog on the main
// thread shows it. The end handler runs on the main thread with the result.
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

Q_SIGNALS:
    // Each picture (of a camera or a card) as it is reached: its name, its number (1 for the
    // first) and the count of pictures. Sent from the copy thread; connect queued.
    void Progress(const QString& itemName, int index, int total);

protected:
    void run() override;

private:
    bool CopyFromDrive();
    bool CopyFromDevice();

    TFileCopyInfo Info;
    TDevCheckRecord Record;
    std::function<void(IFileCopyThread*)> OnDone;
    std::atomic<bool> Cancelled{false};
    std::atomic<bool> CopyResult{false};
};

// The handler's copy threads: TFileCopyThread, started at once; a camera's or a card's import
// shows its progress (with a cancel button) over the progress window when one is given.
TCopyThreadFactory MakeFileCopyThreadFactory();

} // namespace woc
