/*
 * Formats a design error, asks the user about it and turns the answer into one of three outcomes:
 * carry on, carry on without further prompts, or throw.
 */
#include "controls/styles/design_error_prompt.h"

#include "app/core/app_message_box.h"
#include "app/core/woc_app.h"
#include "foundation/log/log.h"
#include "foundation/text/utf8_text.h"
#include "foundation/ui/form_utils.h"

#include <stdexcept>

namespace woc {

void TDesignErrorPrompt::ReportDesignError(const QByteArray& format, const TVarRecArray& args)
{
    // After Yes to all an error is neither formatted nor logged, and the failing operation goes on
    // as after Yes.
    if (!ErrorPromptEnabled)
        return;
    const QString message = FormatUtf8ToWide(format, args);
    TCustomButtonDlgArgs dialog;
    dialog.Buttons = {TAppMsgDlgBtn::bYes, TAppMsgDlgBtn::bNo, TAppMsgDlgBtn::bYesToAll};
    dialog.DlgType = mkWarning;
    const int answer = ShowCustomButtonDlg(nullptr, WideToUtf8(message + QString::fromLatin1(kDesignErrorQuestion)),
                                           dialog, {});
    if (answer == 0)
        LogWide(QString::fromLatin1(kDesignErrorLogPrefix) + message);
    ErrorPromptEnabled = answer != AppMsgDlgButtonResult(TAppMsgDlgBtn::bYesToAll);
    if (answer == kMrNo)
        throw std::runtime_error(message.toStdString());
}

} // namespace woc
