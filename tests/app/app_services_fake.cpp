/*
 * Answers application messages sent to a page from a prepared table and logs each one, leaving
 * other events to QWidget.
 */
#include "app_services_fake.h"

#include "foundation/messages/messages.h"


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

} // namespace woc::test
