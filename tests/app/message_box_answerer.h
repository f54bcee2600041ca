#pragma once
// Answers every plain message box of the application the moment its own modal loop shows it, so
// the box runs exactly as in the program (QDialog::exec) and the test still decides the answer.

#include "app/core/app_message_box.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>

#include <functional>
#include <utility>

namespace woc::test {

class TMessageBoxAnswerer : public QObject {
public:
    // `answer` sees the shown box and must close it (a button's click, or reject).
    explicit TMessageBoxAnswerer(std::function<void(TAppMessageBox& box)> answer) : m_answer(std::move(answer))
    {
        QApplication::instance()->installEventFilter(this);
    }
    ~TMessageBoxAnswerer() override { QApplication::instance()->removeEventFilter(this); }
    TMessageBoxAnswerer(const TMessageBoxAnswerer&) = delete;
    TMessageBoxAnswerer& operator=(const TMessageBoxAnswerer&) = delete;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto* box = dynamic_cast<TAppMessageBox*>(watched)) {
                // Answered from the box's own loop, once the show has finished.
                QMetaObject::invokeMethod(
                    this,
                    [this, shown = QPointer<TAppMessageBox>(box)] {
                        if (shown && shown->isVisible())
                            m_answer(*shown);
                    },
                    Qt::QueuedConnection);
            }
        }
        return false;
    }

private:
    std::function<void(TAppMessageBox& box)> m_answer;
};

} // namespace woc::test
