/*
 * Tracks open modal dialogs on a process-wide stack and runs dialogs on top of it. A frame shown
 * modally passes through the frame function into the modal runner, which pushes the form, lets the
 * installed preparer touch it, hides windows marked to step aside, runs the loop and undoes the
 * rest through destructors. The layout applier and the preparer are optional hooks that other
 * units install; until then those steps do nothing.
 */
#include "app/core/modal_dialogs.h"

#include "app/core/woc_app.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMargins>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <memory>
#include <vector>

namespace woc {

namespace {

std::vector<QPointer<QWidget>>& Stack()
{
    static std::vector<QPointer<QWidget>> stack;
    return stack;
}

void DropFreed()
{
    auto& stack = Stack();
    // Freed forms can sit anywhere in the stack, not only on top, so the whole of it is swept; the
    // order of the remaining entries is kept.
    stack.erase(std::remove_if(stack.begin(), stack.end(), [](const QPointer<QWidget>& p) { return p.isNull(); }),
                stack.end());
}

TFormLayoutApplier& Applier()
{
    static TFormLayoutApplier applier;
    return applier;
}

TModalDialogPreparer& Preparer()
{
    static TModalDialogPreparer preparer;
    return preparer;
}

// The self-sizing dialog of a frame: the dialog takes the frame's size, now and whenever the
// frame's size changes, and the user cannot resize it.
class TDialogFitter : public QObject {
public:
    // The dialog becomes the parent of the fitter and frees it, so m_dialog stays valid for as
    // long as the filter can run. The first Fit is needed because no resize event may come before
    // the dialog shows.
    TDialogFitter(QDialog* dialog, QWidget* frame) : QObject(dialog), m_dialog(dialog)
    {
        frame->installEventFilter(this);
        Fit(frame->size());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize && watched->isWidgetType())
            Fit(static_cast<QWidget*>(watched)->size());
        // The event is only observed; returning true would keep the frame from handling its own
        // resize.
        return false;
    }

private:
    void Fit(const QSize& frameSize)
    {
        const QMargins margins = m_dialog->contentsMargins();
        // A frame of 400 by 300 in a dialog with margins of 10 on each side gives a fixed size of
        // 420 by 320.
        m_dialog->setFixedSize(frameSize.grownBy(margins));
    }

    QDialog* m_dialog;
};

} // namespace

void PushModalDialog(QWidget* form)
{
    Stack().emplace_back(form);
}

void PopModalDialog()
{
    auto& stack = Stack();
    // Pops before sweeping: if the top form is already freed, its empty entry is the one to go.
    // Sweeping first would make the pop take the live dialog below it.
    if (!stack.empty())
        stack.pop_back();
    DropFreed();
}

QWidget* TopModalDialog()
{
    DropFreed();
    return Stack().empty() ? nullptr : Stack().back().data();
}

int ModalDialogCount()
{
    DropFreed();
    return static_cast<int>(Stack().size());
}

bool IsModalDialogOpen()
{
    if (!TopModalDialog())
        return false;
    BringModalDialogToFront(false);
    return true;
}

bool BringModalDialogToFront(bool raise)
{
    QWidget* top = TopModalDialog();
    if (!top)
        return true;
    if (raise) {
        top->raise();
        top->activateWindow();
    }
    top->setEnabled(true);
    return false;
}

int ShowModalDialog(QDialog* form, bool notify)
{
    PushModalDialog(form);
    // The entry goes whatever way the loop ends, so no freed form stays on the stack.
    struct TPopGuard {
        // A guarded pointer, so a form freed during its loop compares as null here and matches an
        // emptied entry instead of a dangling address.
        QPointer<QWidget> form;
        ~TPopGuard()
        {
            auto& stack = Stack();
            // Searches from the top and removes this form's entry alone, so entries pushed above
            // it and left there survive.
            for (auto it = stack.rbegin(); it != stack.rend(); ++it)
                if (*it == form) {
                    // A reverse iterator's base lies one element further on, so the step by one
                    // makes the forward iterator name the matched entry: for the last of three,
                    // base is the end and this gives the third.
                    stack.erase(std::next(it).base());
                    break;
                }
            DropFreed();
        }
    } guard{form};
    if (Preparer())
        Preparer()(form);
    // A progress window behind the dialog steps aside for its time: the dialog is the one window
    // the customer deals with now, not one half hidden behind another.
    struct TAside {
        // Declared after the pop guard, so it is destroyed first: the windows are shown again
        // before the dialog's entry leaves the stack, also when the loop throws.
        std::vector<QPointer<QWidget>> windows;
        ~TAside()
        {
            for (const QPointer<QWidget>& window : windows)
                if (!window.isNull())
                    window->show();
        }
    } aside;
    // Only windows visible now are recorded, so one that was already hidden is not brought up
    // afterwards.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != form && top->isVisible() && top->property(kStepsAsideForDialogsProperty).toBool()) {
            top->hide();
            aside.windows.emplace_back(top);
        }
    const int result = form->exec();
    if (notify)
        if (TWOCApp* app = GetWOCApp(); app && app->MainWindowHandle)
            PostWOCMessage(app->MainWindowHandle, kPageRefreshMessage);
    return result;
}

void SetFormLayoutApplier(TFormLayoutApplier applier)
{
    Applier() = std::move(applier);
}

void SetModalDialogPreparer(TModalDialogPreparer preparer)
{
    Preparer() = std::move(preparer);
}

void ApplyFormLayout(QWidget* control, int mode)
{
    if (control && Applier())
        Applier()(control, mode);
}

int ShowFrameInDialog(const TDialogFactory& makeDialog, const TFrameFactory& makeFrame, bool modal, int layoutMode,
                      bool sizeable, QDialog** dialogOut, bool notify)
{
    // Cleared before anything can throw, so the caller never reads a stale pointer, and a modal
    // call leaves it null.
    if (dialogOut)
        *dialogOut = nullptr;
    std::unique_ptr<QDialog> dialog(makeDialog());
    dialog->hide();
    QWidget* frame = makeFrame(dialog.get());
    // Applied before the frame's size is read below, because a stored layout may change that size.
    ApplyFormLayout(frame, layoutMode);
    if (sizeable)
        dialog->setSizeGripEnabled(true);
    else
        dialog->setWindowFlags(dialog->windowFlags() | Qt::MSWindowsFixedSizeDialogHint);
    if (frame->parentWidget() != dialog.get()) {
        // A factory may ignore the parent it is given. Qt hides a widget when setParent is called,
        // so it needs the explicit show.
        frame->setParent(dialog.get());
        frame->show(); // with the dialog
    }
    frame->move(dialog->contentsRect().topLeft());
    if (layoutMode == 3) {
        // The frame leads here and gets no Align property: filling the dialog while the dialog
        // follows the frame would make each size the other.
        new TDialogFitter(dialog.get(), frame);
    } else if (!sizeable) {
        // The window manager honours no Windows hint: a size of its own keeps the dialog fixed.
        dialog->setFixedSize(frame->size());
        frame->setProperty("Align", QStringLiteral("alClient"));
    } else {
        dialog->resize(frame->size());
        // The form geometry keeps the frame filling the dialog.
        frame->setProperty("Align", QStringLiteral("alClient"));
    }
    SendWOCMessage(frame, kPageRefreshMessage);
    // The unique pointer still owns the dialog, so it is freed with its frame when the loop
    // returns or throws.
    if (modal)
        return ShowModalDialog(dialog.get(), notify);
    // From here Qt owns the dialog and deletes it on close, which is why the unique pointer lets
    // go below. A caller keeping the handed-out pointer must not use it after that.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    if (dialogOut)
        *dialogOut = dialog.get();
    dialog.release();
    return 0;
}

} // namespace woc
