#include "app_services_fake.h"

#include "foundation/messages/messages.h"

#include <memory>

namespace woc::test {

bool TAnsweringPage::event(QEvent* e)
{
    if (TWOCMessage* m = AsWOCMessage(e)) {
        Asked.emplace_back(m->Msg(), m->WParam);
        const auto it = Answers.find(m->Msg());
        m->Result = it == Answers.end() ? 0 : it->second;
        return true;
    }
    return QWidget::event(e);
}

void InstallScriptedDialogs(TWOCApp& app, std::vector<TAskedDialog>& asked, std::vector<int> answers)
{
    auto script = std::make_shared<std::vector<int>>(std::move(answers));
    auto next = [script]() {
        if (script->empty())
            return 0;
        const int answer = script->front();
        if (script->size() > 1)
            script->erase(script->begin());
        return answer;
    };
    app.DialogCallback = [&asked, next](const QByteArray& text, const TMessageDialogParams& params) {
        asked.push_back({QString::fromUtf8(text), params});
        return next();
    };
    app.DialogCallbackW = [&asked, next](const QString& text, const TMessageDialogParams& params) {
        asked.push_back({text, params});
        return next();
    };
}

} // namespace woc::test
