#include "foundation/messages/progress.h"

#include "foundation/messages/messages.h"

#include <QCoreApplication>
#include <QThread>

#include <cstring>
#include <mutex>

namespace woc {

namespace {

// Worker threads write the records and the main window reads them when a message arrives;
// the reader may see a newer state than the message announced, which is fine.
std::mutex& ProgressLock()
{
    static std::mutex lock;
    return lock;
}

TUploadProgressData& UploadRecord()
{
    static TUploadProgressData record;
    return record;
}

TAppProgressData& AppRecord()
{
    static TAppProgressData record;
    return record;
}

bool OnMainThread()
{
    const auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

void SetUploadProgressWindow(QObject* window)
{
    SetNamedReceiver(kUploadProgressReceiver, window);
}

void SetAppProgressWindow(QObject* window)
{
    SetNamedReceiver(kAppProgressReceiver, window);
}

void PostUploadProgress(int code, const TUploadProgressData& data)
{
    {
        std::lock_guard guard(ProgressLock());
        auto& record = UploadRecord();
        if (code == kUploadProgressEnd)
            record = TUploadProgressData{};
        else
            record = data;
        record.IsNew = true;
    }
    PostWOCMessage(QByteArray(kUploadProgressReceiver), kUploadProgressMessage, code, 0);
}

TUploadProgressData GetUploadProgressData()
{
    std::lock_guard guard(ProgressLock());
    return UploadRecord();
}

void GetUploadProgressData(TUploadProgressData& out)
{
    out = GetUploadProgressData();
}

intptr_t AppProgressValueToWParam(float value)
{
    uint32_t bits = 0;
    static_assert(sizeof(bits) == sizeof(value));
    std::memcpy(&bits, &value, sizeof(bits));
    return static_cast<intptr_t>(bits);
}

float AppProgressValueFromWParam(intptr_t wParam)
{
    const auto bits = static_cast<uint32_t>(wParam);
    float value = 0;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

void PostAppProgress(uint8_t kind, const QByteArray& caption, const TNotifyEvent& onCancel, float value)
{
    if (kind != kAppProgressTransfer) {
        std::lock_guard guard(ProgressLock());
        AppRecord().Caption = caption;
        AppRecord().OnCancel = onCancel;
    }
    PostWOCMessage(QByteArray(kAppProgressReceiver), kAppProgressMessage, AppProgressValueToWParam(value), kind);
    // Lets the display show the new state at once when the caller blocks the main thread.
    // A worker's own events are its business; the main thread's are not its to process.
    if (OnMainThread())
        QCoreApplication::processEvents();
}

TAppProgressData GetAppProgressData()
{
    std::lock_guard guard(ProgressLock());
    return AppRecord();
}

void GetAppProgressData(TAppProgressData& out)
{
    out = GetAppProgressData();
}

} // namespace woc
