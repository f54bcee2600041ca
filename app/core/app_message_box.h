#pragma once
// The plain message dialog behind the application object's dialog entry points, installed
// until the main window supplies its skinned one (and by programs without a main window).
//
// What it does with the parameters: the caption follows the kind ("Warning", "Error",
// "Information", "Confirm", "Information"; the title passed in is not shown); layouts 0 to 2
// wrap the text as an HTML body (left, centred, right), 3 shows an HTML document unchanged, 4
// shows the HTML file the text names; width and height apply above 100; the buttons are
// arranged by the application (reversed on request) and followed by the custom buttons, named
// "CustomButton_<index>"; the don't-show-again box appears only with a key, a stored answer for
// the key is returned without showing anything, and a new answer is stored when the box is
// ticked, none is stored yet and the answer is not cancel. Closing the box answers cancel.
//
// The colour and folder dialogs of the service run the same way: modally over the given window, through the
// modal runner when one is installed.
//
// Tests install a modal runner, so that no test waits on a modal box. Main thread.

#include "app/core/woc_app.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <vector>

class QCheckBox;
class QColor;
class QPushButton;
class QTextBrowser;
class QWidget;

namespace woc {

// The modal result of a button.
int AppMsgDlgButtonResult(TAppMsgDlgBtn button);
QString AppMsgDlgButtonCaption(TAppMsgDlgBtn button);
QString AppMsgDlgKindCaption(uint8_t kind);
// The HTML the text view shows for a layout (0 to 3); layout 4 reads the file the text names.
QString AppMsgDlgHtml(const QString& text, uint8_t layout);

class TAppMessageBox : public QDialog {
public:
    // `buttons` are already arranged.
    TAppMessageBox(const QString& text, const TMessageDialogParams& params, const std::vector<TAppMsgDlgBtn>& buttons,
                   QWidget* parent = nullptr);

    // Closing the box without a button (Escape, the window's close button) answers cancel, so
    // it is never stored as a don't-show answer and callers take it as a refusal.
    void reject() override;

    QTextBrowser* TextView = nullptr;
    QCheckBox* DontShowBox = nullptr; // only with a don't-show key
    std::vector<QPushButton*> Buttons; // standard buttons, then custom buttons
};

// Shows the message (stored answers and the check box as above) and returns the answer.
int ShowAppMessageBox(TWOCApp& app, const QString& text, const TMessageDialogParams& params, QWidget* parent);

// Asks for a colour, starting at `color`: true with the chosen one in `color`, false (unchanged)
// when the dialog is cancelled.
bool ShowColorDialog(QColor& color, QWidget* parent);

// Asks for a folder, starting in `start`: the chosen one, empty when the dialog is cancelled.
QString ShowFolderDialog(QWidget* parent, const QString& title, const QString& start);

// Installs the box as the application's DialogCallback and DialogCallbackW.
void InstallAppMessageBox(TWOCApp& app, QWidget* parent);

} // namespace woc
