#pragma once
// The plain main window the program runs with until the styled main window with its pages
// exists. It completes the application object as the main window does: it installs the action
// dispatcher, the text getter and the two message dialogs (the plain message box), sets the
// ready mark and its caption, and runs action 2 (the navigation page). It answers the
// application messages (1398) with the same box and closes on action 66. It runs the command
// line on 1140, answers a second start's question and takes what it hands over. It has no pages, so
// every other action number is unknown to it and refused.
//
// When it goes, it takes its callbacks with it. Main thread.

#include "foundation/errors/woc_error.h"

#include <QMainWindow>
#include <QStringList>

#include <cstdint>

class QLabel;

namespace woc {

class TWOCApp;

class TStandInMainWindow : public QMainWindow, public IAppMessageReceiver {
public:
    explicit TStandInMainWindow(TWOCApp& app, QWidget* parent = nullptr);
    ~TStandInMainWindow() override;

    // The page dispatcher: true for the numbers it performs.
    bool DispatchAction(int32_t action, const QStringList& arguments);
    int ShowAppMessage(int32_t code, const TErrorMsgParams& params) override;

protected:
    bool event(QEvent* event) override;

private:
    TWOCApp& m_app;
    QLabel* m_title = nullptr;
};

} // namespace woc
