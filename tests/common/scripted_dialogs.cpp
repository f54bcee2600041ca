#include "common/scripted_dialogs.h"

#include "foundation/ui/form_utils.h"

#include <QTextDocument>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace woc::test {

namespace {

using TScript = std::function<int()>;

TScript MakeScript(std::vector<int> answers)
{
    auto script = std::make_shared<std::vector<int>>(std::move(answers));
    return [script]() {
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
    static bool appended = false;
    if (appended)
        return;
    appended = true;
    ::testing::UnitTest::GetInstance()->listeners().Append(new TRemoveHandlerAtTestEnd);
}

void InstallCustomButtonHandler(std::vector<TAskedDialog>& asked, TScript next)
{
    RemoveHandlerAtTestEnd();
    SetCustomButtonDlgHandler(
        [&asked, next](QObject*, const QByteArray& text, const TCustomButtonDlgArgs& args,
                       const TCustomButtonRecArray& customButtons) {
            TAskedDialog dialog{QString::fromUtf8(text), {}};
            dialog.Params.Title = args.Caption;
            dialog.Params.Kind = uint8_t(args.DlgType);
            dialog.Params.Buttons = args.Buttons;
            dialog.Params.CustomButtons = customButtons;
            asked.push_back(dialog);
            return next();
        },
        nullptr);
}

} // namespace

QString TAskedDialog::Shown() const
{
    if (Params.Layout > mlHtml)
        return Text;
    QTextDocument document;
    document.setHtml(Params.Layout == mlHtml ? Text : QStringLiteral("<html><body>") + Text + QStringLiteral("</body></html>"));
    return document.toPlainText();
}

void InstallScriptedDialogs(TWOCApp& app, std::vector<TAskedDialog>& asked, std::vector<int> answers)
{
    TScript next = MakeScript(std::move(answers));
    app.DialogCallback = [&asked, next](const QByteArray& text, const TMessageDialogParams& params) {
        asked.push_back({QString::fromUtf8(text), params});
        return next();
    };
    app.DialogCallbackW = [&asked, next](const QString& text, const TMessageDialogParams& params) {
        asked.push_back({text, params});
        return next();
    };
    InstallCustomButtonHandler(asked, next);
}

void InstallScriptedCustomButtonDlg(std::vector<TAskedDialog>& asked, std::vector<int> answers)
{
    InstallCustomButtonHandler(asked, MakeScript(std::move(answers)));
}

} // namespace woc::test
