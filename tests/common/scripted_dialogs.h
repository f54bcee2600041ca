#pragma once
// The scripted fake of the dialog service: every message dialog of the application object and
// every dialog with custom buttons (ShowCustomButtonDlg) is recorded and answered from a script.
// The custom-button handler lives for one test: it is removed when the test ends.

#include "app/core/woc_app.h"

#include <QString>

#include <functional>
#include <vector>

namespace woc::test {

// One recorded call of a dialog. Dialogs with custom buttons fill Params' Title (their caption),
// Kind (their dialog type), Buttons and CustomButtons.
struct TAskedDialog {
    QString Text;
    TMessageDialogParams Params;
    // The words the customer reads: the message box lays layouts 0..3 out as HTML, so markup is
    // gone and a "<" that is no markup must have come escaped.
    QString Shown() const;
};

// Installs both dialog callbacks on the application and the custom-button handler: they record
// each call and answer from `answers` in turn (the last answer repeats; none: 0).
void InstallScriptedDialogs(TWOCApp& app, std::vector<TAskedDialog>& asked, std::vector<int> answers);
// The custom-button handler alone.
void InstallScriptedCustomButtonDlg(std::vector<TAskedDialog>& asked, std::vector<int> answers);

// The modal results of the buttons a recorded dialog offered, in their order (its custom buttons
// after its standard ones); none when it named no button.
std::vector<int> OfferedAnswers(const TAskedDialog& dialog);
// Both dialog callbacks and the custom-button handler answer each dialog with `choose`, which
// sees the dialog as it is recorded (its buttons included).
void InstallChoosingDialogs(TWOCApp& app, std::vector<TAskedDialog>& asked,
                            std::function<int(const TAskedDialog& dialog)> choose);

} // namespace woc::test
