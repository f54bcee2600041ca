/*
 * Wraps a page frame in a dialog and puts the frame in charge of closing. done() first asks the
 * frame through CanClose, then tells it to leave, and ends the dialog last, so a refusal changes
 * nothing.
 */
#include "ui/shell/dialog_form.h"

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
    // The pointer is a QPointer: it turns null when the frame is destroyed, and the next call
    // searches the children again.
    if (!m_frame)
        for (QObject* child : children())
            if (auto* widget = qobject_cast<QWidget*>(child); widget && GetFormKind(widget) == TFormKind::Frame) {
                m_frame = widget;
                break;
            }
    return m_frame;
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
    // Posted, not sent, so the frame hears of it once the event loop runs again.
    if (QWidget* frame = HostedFrame())
        PostWOCMessage(frame, kDialogShownMessage);
}

} // namespace woc
