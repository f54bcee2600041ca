/*
 * Answers dialogs without showing them: each call becomes a TAskedDialog, is appended to the
 * test's vector and gets the number an answer function returns for it. The scripted installers
 * wrap their list of answers into such a function and then share the path of the choosing one.
 * `asked` is held by reference, so the vector has to outlive the callbacks on the application as
 * well as the custom-button handler. That handler belongs to no application object, which is why a
 * test listener takes it away.
 */
#include "common/scripted_dialogs.h"

#include "app/core/app_message_box.h"
#include "foundation/ui/form_utils.h"

#include <QTextDocument>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace woc::test {

namespace {

using TChoice = std::function<int(const TAskedDialog& dialog)>;

// The answers in turn, whatever the dialog (the last repeats; none: 0).
TChoice MakeScript(std::vector<int> answers)
{
    // The answer function is copied into several callbacks; through the shared pointer the copies
    // use up one list together. With {6, 7} the first dialog gets 6, whichever callback it comes
    // through, and later ones get 7.
    auto script = std::make_shared<std::vector<int>>(std::move(answers));
    return [script](const TAskedDialog&) {
        if (script->empty())
            return 0;
        const int answer = script->front();
        if (script->size() > 1)
            script->erase(script->begin());
        return answer;
    };
}

// The handler records into a test's vector: it must not outlive the test.
class TRemoveHandlerAtTestEnd : public ::testing::EmptyTestEventListener {
public:
    void OnTestEnd(const ::testing::TestInfo&) override { SetCustomButtonDlgHandler({}, nullptr); }
};

void RemoveHandlerAtTestEnd()
{
    // gtest owns an appended listener and keeps it for the whole run, so further installs must not
    // add another.
    static bool appended = false;
    if (appended)
        return;
    appended = true;
    ::testing::UnitTest::GetInstance()->listeners().Append(new TRemoveHandlerAtTestEnd);
}

void InstallCustomButtonHandler(std::vector<TAskedDialog>& asked, TChoice choose)
{
    RemoveHandlerAtTestEnd();
    SetCustomButtonDlgHandler(
        [&asked, choose](QObject*, const QByteArray& text, const TCustomButtonDlgArgs& args,
                         const TCustomButtonRecArray& customButtons) {
            TAskedDialog dialog{QString::fromUtf8(text), {}};
            dialog.Params.Title = args.Caption;
            dialog.Params.Kind = uint8_t(args.DlgType);
            dialog.Params.Buttons = args.Buttons;
            dialog.Params.CustomButtons = customButtons;
            // Recorded before `choose` runs, which sees the stored element itself. Its reference
            // holds only until the next dialog is recorded, as push_back may move the elements.
            asked.push_back(dialog);
            return choose(asked.back());
        },
        nullptr);
}

} // namespace

void InstallChoosingDialogs(TWOCApp& app, std::vector<TAskedDialog>& asked, TChoice choose)
{
    app.DialogCallback = [&asked, choose](const QByteArray& text, const TMessageDialogParams& params) {
        asked.push_back({QString::fromUtf8(text), params});
        return choose(asked.back());
    };
    app.DialogCallbackW = [&asked, choose](const QString& text, const TMessageDialogParams& params) {
        asked.push_back({text, params});
        return choose(asked.back());
    };
    InstallCustomButtonHandler(asked, choose);
}

QString TAskedDialog::Shown() const
{
    if (Params.Layout > mlHtml)
        return Text;
    QTextDocument document;
    // Below mlHtml the text is only the inside of a page, so the page is put around it before the
    // document strips the markup.
    document.setHtml(Params.Layout == mlHtml ? Text : QStringLiteral("<html><body>") + Text + QStringLiteral("</body></html>"));
    return document.toPlainText();
}

void InstallScriptedDialogs(TWOCApp& app, std::vector<TAskedDialog>& asked, std::vector<int> answers)
{
    InstallChoosingDialogs(app, asked, MakeScript(std::move(answers)));
}

void InstallScriptedCustomButtonDlg(std::vector<TAskedDialog>& asked, std::vector<int> answers)
{
    InstallCustomButtonHandler(asked, MakeScript(std::move(answers)));
}

std::vector<int> OfferedAnswers(const TAskedDialog& dialog)
{
    std::vector<int> answers;
    for (const TAppMsgDlgBtn button : dialog.Params.Buttons)
        answers.push_back(AppMsgDlgButtonResult(button));
    for (const TCustomButtonRec& button : dialog.Params.CustomButtons)
        answers.push_back(button.Result);
    return answers;
}

} // namespace woc::test
