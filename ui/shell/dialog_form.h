#pragma once
// The empty dialog window any page frame is shown in: the main window makes it and puts the
// frame in with ShowFrameInDialog, which sizes it and runs it. It answers the page messages for
// its frame: shown, it posts 1173 to the frame; it closes only when the frame answers 1126 with 0
// (a frame that refuses keeps its dialog); closing sends 1130 to the frame. Message 1142 toggles
// its enabled state (a price update runs meanwhile). Main thread.

#include "controls/base/unicode_form.h"

#include <QPointer>

namespace woc {

class TDialogForm : public TUnicodeForm {
    Q_OBJECT

public:
    static constexpr int kDesignWidth = 363;
    static constexpr int kDesignHeight = 223;

    explicit TDialogForm(QWidget* parent = nullptr);

    // The hosted frame: the first child frame, found once.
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
