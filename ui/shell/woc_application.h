#pragma once
// The program's QApplication: an exception that reaches the event dispatch is shown as a warning
// with one OK button (through the application object's dialog service, when there is one) and
// logged; the program goes on. Made by the program entry before any widget.

#include <QApplication>

namespace woc {

class TWOCApplication : public QApplication {
public:
    TWOCApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Shows the text as the warning of an exception that reached the dispatch.
    static void ShowException(const QString& text);
};

} // namespace woc
