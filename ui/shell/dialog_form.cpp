#include "ui/shell/dialog_form.h"

#include "app/core/modal_dialogs.h"
#include "controls/geometry/control_geometry.h"
#include "foundation/messages/messages.h"

#include <QShowEvent>

namespace woc {

TDialogForm::TDialogForm(QWidget* parent) : TUnicodeForm(parent, QStringLiteral("TDialogForm"))
{
    setObjectName(QStringLiteral("DialogForm"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(kDesignWidth, kDesignHeight);
}

QWidget* TDialogForm::HostedFrame()
{
    if (!m_frame)
        for (QObject* child : children())
            if (auto* widget = qobject_cast<QWidget*>(child); widget && GetFormKind(widget) == TFormKind::Frame) {
                m_frame = widget;
                break;
            }
    return m_frame;
}

int TDialogForm::ShowFrame(QWidget* frame, bool modal, bool sizeable)
{
    ApplyFormLayout(frame, 3);
    hide();
    m_frame = frame;
    const QSize size = frame->size();
    frame->setParent(this);
    frame->move(0, 0);
    frame->show();
    EnsureCreated();
    // The window takes the frame's size once; from then on the user or the frame decides.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(size);
    if (sizeable) {
        SetAlign(frame, alClient);
        setSizeGripEnabled(true);
    } else {
        setFixedSize(size);
    }
    if (!modal) {
        show();
        return 0;
    }
    return ShowModalDialog(this, true);
}

bool TDialogForm::CanClose()
{
    QWidget* frame = HostedFrame();
    return frame == nullptr || SendWOCMessage(frame, kCanLeavePageMessage) == 0;
}

void TDialogForm::done(int result)
{
    if (!CanClose())
        return;
    if (QWidget* frame = HostedFrame())
        SendWOCMessage(frame, kLeavePageMessage);
    TUnicodeForm::done(result);
}

bool TDialogForm::event(QEvent* event)
{
    if (AsWOCMessage(event, kSettingsChangedMessage) != nullptr) {
        setEnabled(!isEnabled());
        return true;
    }
    return TUnicodeForm::event(event);
}

void TDialogForm::showEvent(QShowEvent* event)
{
    TUnicodeForm::showEvent(event);
    if (QWidget* frame = HostedFrame())
        PostWOCMessage(frame, kDialogShownMessage);
}

} // namespace woc
