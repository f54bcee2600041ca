#pragma once
// The stack of the modal dialogs that are open, and the ways dialog forms and page frames in a
// dialog window are made and shown.
//
// Focus requests and application messages ask the stack where to go: the innermost modal dialog
// gets activation, and the current page gets application messages only while no modal dialog
// is open. The stack holds guarded pointers, so a form freed behind its back drops out, and
// ShowModalDialog pops its entry in every case, also when the modal loop ends with an exception.
//
// Main thread.

#include <QPointer>
#include <QWidget>

#include <functional>

class QDialog;

namespace woc {

void PushModalDialog(QWidget* form);
void PopModalDialog();
// The innermost open modal dialog; nullptr when none.
QWidget* TopModalDialog();
// True when a modal dialog is open; the top one is then enabled.
bool IsModalDialogOpen();
// True when no modal dialog is open. Otherwise enables the top one (raised and activated
// first when `raise`) and answers false.
bool BringModalDialogToFront(bool raise);
// The number of entries (freed forms dropped first).
int ModalDialogCount();

// Pushes the dialog, runs its modal loop and pops it; with `notify`, message 1125 is then posted
// to the main window. Returns the modal result. A shown window carrying the property below (the
// "Please wait" window) is hidden meanwhile and shown again after, if it still exists.
int ShowModalDialog(QDialog* form, bool notify);
inline constexpr char kStepsAsideForDialogsProperty[] = "StepsAsideForDialogs";

// Applies a form's or frame's stored layout (mode 0 page, 1 dialog form, 3 frame in a dialog
// that sizes itself). Installed by the form-layout unit; none installed leaves forms as built.
using TFormLayoutApplier = std::function<void(QWidget* control, int mode)>;
void SetFormLayoutApplier(TFormLayoutApplier applier);
void ApplyFormLayout(QWidget* control, int mode);

// Prepares each dialog ShowModalDialog runs, just before it shows (the look unit puts its closing
// buttons into the desktop's order and gives them their roles' looks); none installed shows the
// dialog as built.
using TModalDialogPreparer = std::function<void(QDialog* form)>;
void SetModalDialogPreparer(TModalDialogPreparer preparer);

// Makes the form once: when `form` holds none, a new one without owner is stored in it and,
// when it is a top-level form, its stored layout is applied in mode 1.
template <class TForm>
void CreateDialogForm(QPointer<TForm>& form)
{
    if (form)
        return;
    form = new TForm(nullptr);
    if (form->isWindow())
        ApplyFormLayout(form, 1);
}

// Shows a frame inside a new dialog window. Modal: the dialog's modal result, the dialog freed
// afterwards in every case, and `dialogOut` left empty. Not modal: the dialog is shown, stays
// alive and is handed out in `dialogOut` (result 0). The dialog starts at the frame's size and
// the frame fills it (property "Align" "alClient", for the form geometry); with layout mode 3
// the dialog instead takes the frame's size whenever that changes, and nothing else sizes it.
using TDialogFactory = std::function<QDialog*()>;
using TFrameFactory = std::function<QWidget*(QWidget* parent)>;
int ShowFrameInDialog(const TDialogFactory& makeDialog, const TFrameFactory& makeFrame, bool modal, int layoutMode,
                      bool sizeable, QDialog** dialogOut = nullptr, bool notify = false);

} // namespace woc
