#pragma once
// The empty dialog window any page frame is shown in. It answers the page messages for its
// frame: shown, it posts 1173 to the frame; it closes only when the frame answers 1126 with 0
// (a frame that refuses keeps its dialog); closing sends 1130 to the frame. Message 1142 toggles
// its enabled state (a price update runs meanwhile).
//
// Sizeable: the frame fills the client area and follows resizes; otherwise the window keeps the
// frame's size. Modal: the window goes on the stack of open modal dialogs while it runs, and
// the main window gets 1125 afterwards. Main thread.

#include "controls/base/unicode_form.h"

#include <QPointer>

namespace woc {

class TDialogForm : public TUnicodeForm {
    Q_OBJECT

public:
    static constexpr int kDesignWidth = 363;
    static constexpr int kDesignHeight = 223;

    explicit TDialogForm(QWidget* parent = nullptr);

    // Puts the frame in and shows the window; modal: runs it and returns the modal result, else
    // returns 0 at once.
    int ShowFrame(QWidget* frame, bool modal, bool sizeable);

    // The hosted frame: the one shown, else the first child frame.
    QWidget* HostedFrame();
    // Whether the frame lets the window close (1126 answered 0, or no frame).
    bool CanClose();

    void done(int result) override;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QPointer<QWidget> m_frame;
};

} // namespace woc
