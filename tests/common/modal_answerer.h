#pragma once
// Answers every dialog of one kind (the application's message box, the colour or folder dialog)
// the moment its own modal loop shows it, so the dialog runs exactly as in the program
// (QDialog::exec) and the test still decides the answer.

#include "app/core/app_message_box.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>

#include <functional>
#include <utility>

namespace woc::test {

template <class TDialog>
class TModalAnswerer : public QObject {
public:
    // `answer` sees the shown dialog and must close it (a button's click, accept or reject).
    explicit TModalAnswerer(std::function<void(TDialog& dialog)> answer) : m_answer(std::move(answer))
    {
        QApplication::instance()->installEventFilter(this);
    }
    ~TModalAnswerer() override { QApplication::instance()->removeEventFilter(this); }
    TModalAnswerer(const TModalAnswerer&) = delete;
    TModalAnswerer& operator=(const TModalAnswerer&) = delete;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto* box = dynamic_cast<TDialog*>(watched)) {
                // Answered from the box's own loop, once the show has finished.
                QMetaObject::invokeMethod(
                    this,
                    [this, shown = QPointer<TDialog>(box)] {
                        if (shown && shown->isVisible())
                            m_answer(*shown);
                    },
                    Qt::QueuedConnection);
            }
        }
        return false;
    }

private:
    std::function<void(TDialog& dialog)> m_answer;
};

using TMessageBoxAnswerer = TModalAnswerer<TAppMessageBox>;

} // namespace woc::test
