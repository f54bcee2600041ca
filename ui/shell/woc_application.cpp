/*
 * Catches whatever an event handler throws during Qt's dispatch, turns it into text by exception
 * type, and passes it to one routine that logs and shows it.
 */
#include "ui/shell/woc_application.h"

#include "app/core/woc_app.h"
#include "foundation/errors/woc_error.h"
#include "foundation/log/log.h"
#include "foundation/text/utf8_text.h"

#include <exception>

namespace woc {

TWOCApplication::TWOCApplication(int& argc, char** argv) : QApplication(argc, argv) {}

void TWOCApplication::ShowException(const QString& text)
{
    // Logged before the dialog, so a record remains even when GetWOCApp returns null and nothing
    // is shown.
    LogWide(QStringLiteral("Exception in the message loop: ") + text);
    if (TWOCApp* app = GetWOCApp())
        app->ShowMessageDialogW(text, mlLeft, mkWarning, {TAppMsgDlgBtn::bOK}, 0, 0);
}

bool TWOCApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const EWOCException& e) {
        // The customer reads the message; its detail, source and class names go to the log.
        LogMessage(QByteArray("Exception in the message loop: ") + e.what());
        // ShowException logs as well, so this branch leaves two entries: what() and the customer's
        // text.
        ShowException(Utf8ToWide(GetWOCErrorText(e.Error())));
    } catch (const std::exception& e) {
        ShowException(Utf8ToWide(e.what()));
    } catch (...) {
        ShowException(QStringLiteral("Unknown error"));
    }
    // Reached only after a catch; the sender sees the event as not handled.
    return false;
}

} // namespace woc
