#pragma once
// A small progress dialog of our own for work that runs on another thread: a title, three text
// lines (long paths shortened in the middle), a progress bar with an optional time estimate and a
// cancel button. It lives on the main thread; a worker hands it values through signals
// connected queued and reads `IsCancelled`, which any thread may call.
//
// Main thread, except `IsCancelled`.

#include <QDialog>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace woc {

class TProgressDialog : public QDialog {
    Q_OBJECT

public:
    // The animations the dialog can show; only the picture strip of a copy is drawn here.
    enum : uint8_t { kAnimationNone = 0, kAnimationCopyFiles = 4 };

    // A dialog needs a window to sit over.
    explicit TProgressDialog(QWidget* owner);
    ~TProgressDialog() override;

    void SetTitle(const QString& title);
    void SetLine1(const QString& text);
    void SetLine2(const QString& text);
    void SetLine3(const QString& text);
    void SetPosition(int32_t position);
    void SetTotal(int32_t total);
    QString Line(int number) const; // the text of line 1, 2 or 3 as stored

    // Shows the dialog with the values set so far.
    void Execute();
    // Hides it; a stop does not count as a cancel. Until then closing the window cancels.
    void Stop();

    bool IsCancelled() const { return Cancelled.load(); }
    // What the cancel button does (the tests press it this way too).
    void Cancel();

    uint8_t Animation = kAnimationNone;
    QString CancelMessage;
    bool Modal = false;
    bool AutoTime = false;
    bool NoMinimize = false;
    int32_t Total = 0;
    int32_t Position = 0;
    // Runs on the main thread once the user has cancelled.
    std::function<void()> OnCancel;

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowValues();

    struct Private;
    const std::unique_ptr<Private> d;
    std::atomic<bool> Cancelled{false};
};

} // namespace woc
