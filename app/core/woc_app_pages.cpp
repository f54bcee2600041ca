// The application object's page frames and the route of application messages.

#include "app/core/modal_dialogs.h"
#include "app/core/woc_app.h"
#include "foundation/errors/woc_error.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"

#include <QString>
#include <QVariant>

namespace woc {

// From foundation/ui/form_utils.h, whose dialog-button record this header's own clashes with.
void FocusControlIfShowing(QWidget* control);

void TWOCApp::HandleAppMessage(TWOCMessage& message)
{
    if (CurrentPage != nullptr && !IsModalDialogOpen()) {
        const intptr_t answer = SendWOCMessage(CurrentPage, kAppMessageDlgMessage, message.WParam, message.LParam);
        if (answer > 0) {
            message.Result = answer;
            return;
        }
    }
    const auto* params = reinterpret_cast<const TErrorMsgParams*>(message.LParam);
    const TErrorMsgParams none;
    const TErrorMsgParams& p = params ? *params : none;
    message.Result = ShowMessageDialog(p.Text, mlLeft, mkError, p.Buttons, 300, 360);
}

QWidget* TWOCApp::ShowPage(QWidget* hostPanel, QPointer<QWidget>& page, int32_t reason, bool checkLeave,
                           const TPageFactory& makePage, bool* leaveRefused)
{
    if (leaveRefused)
        *leaveRefused = false;
    if (page.data() != CurrentPage && checkLeave && !CanLeavePage(reason)) {
        if (leaveRefused)
            *leaveRefused = true;
        return nullptr;
    }
    // The page entered may make itself the current page (the overview does, so that the order's
    // messages reach it): the page shown before is the one to leave and hide.
    const QPointer<QWidget> shownBefore = CurrentPage;
    const bool created = page.isNull();
    if (created) {
        page = makePage(hostPanel);
        if (hostPanel != nullptr) {
            if (page->parentWidget() != hostPanel)
                page->setParent(hostPanel);
            // The form geometry fills the host with the page and keeps it so.
            page->setProperty("Align", QStringLiteral("alClient"));
        }
    }
    SendWOCMessage(page, kPageRefreshMessage, reason);
    if (created) {
        ApplyFormLayout(page, 0);
        SendWOCMessage(page, kPageCreatedMessage);
    }
    page->show();
    page->raise();
    if (page.data() != shownBefore.data()) {
        if (checkLeave && shownBefore != nullptr && !shownBefore->objectName().isEmpty())
            SendWOCMessage(shownBefore, kLeavePageMessage);
        PreviousPage = shownBefore;
    }
    CurrentPage = page;
    if (page->window()->isVisible()) {
        if (!IsModalDialogOpen())
            FocusControlIfShowing(page);
        else
            BringModalDialogToFront(true);
    }
    if (PreviousPage != nullptr && PreviousPage != page.data())
        PreviousPage->hide();
    PostWOCMessage(page, kPageShownMessage);
    return page;
}

void TWOCApp::LeavePage()
{
    if (CurrentPage != nullptr && !CurrentPage->objectName().isEmpty())
        SendWOCMessage(CurrentPage, kLeavePageMessage);
}

bool TWOCApp::IsProductPageActive()
{
    return SendWOCMessage(MainWindowHandle, kProductPageQueryMessage) == 1;
}

} // namespace woc
