#pragma once
// Progress records that workers hand to the main window: upload progress (message 1224) and
// application progress (message 1225). Any thread may post them; the records are process-wide
// and the window reads them when the message arrives.

#include "foundation/messages/message_numbers.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

class QObject;

namespace woc {

// Upload progress codes (wParam of message 1224).
constexpr int kUploadProgressUpdate = 0;
constexpr int kUploadProgressEnd = 1;
constexpr int kUploadProgressStart = 2;

// Application progress kinds (lParam of message 1225) that this unit treats specially.
constexpr uint8_t kAppProgressUpdate = 0;     // updates the value, replaces caption and callback
constexpr uint8_t kAppProgressHide = 1;
constexpr uint8_t kAppProgressHideImageView = 11;
constexpr uint8_t kAppProgressTransfer = 14;  // updates the value, keeps caption and callback

// Names under which the receivers of 1224 and 1225 are known (see SetNamedReceiver).
inline constexpr char kUploadProgressReceiver[] = "UploadProgressWindow";
inline constexpr char kAppProgressReceiver[] = "AppProgressWindow";

// A callback with its object; the argument is the sender (the progress display that cancels).
using TNotifyEvent = std::function<void(QObject* sender)>;

struct TUploadProgressData {
    float FileProgress = 0;   // fraction of the current file
    float TotalProgress = 0;  // fraction of all bytes of the series
    QString FileName;
    uint32_t TotalBytes = 0;
    uint32_t FilesDone = 0;
    uint32_t FileNumber = 0;
    uint32_t CallerCount1 = 0; // counters the order protocol sets on the transport
    uint32_t CallerCount2 = 0;
    bool IsNew = false;        // set each time the record is posted
    TNotifyEvent OnCancel;     // set by the order protocol before an upload series
};

struct TAppProgressData {
    QByteArray Caption;
    TNotifyEvent OnCancel;
};

// The receivers of messages 1224 and 1225 (the main window); nullptr clears.
void SetUploadProgressWindow(QObject* window);
void SetAppProgressWindow(QObject* window);

// Stores the record as the process-wide upload state (code 1 clears it instead), marks it new
// and posts message 1224 with wParam = code, lParam = 0. Any thread.
void PostUploadProgress(int code, const TUploadProgressData& data);
// A copy of the process-wide upload state.
TUploadProgressData GetUploadProgressData();
void GetUploadProgressData(TUploadProgressData& out);

// Unless the kind is 14 stores caption and callback as the process-wide progress data; posts
// message 1225 with wParam = the bit pattern of `value` and lParam = kind; then, on the main
// thread, processes pending events. A negative value leaves the shown progress unchanged.
void PostAppProgress(uint8_t kind, const QByteArray& caption, const TNotifyEvent& onCancel, float value);
TAppProgressData GetAppProgressData();
void GetAppProgressData(TAppProgressData& out);

// wParam of message 1225 from a fraction and back.
intptr_t AppProgressValueToWParam(float value);
float AppProgressValueFromWParam(intptr_t wParam);

} // namespace woc
