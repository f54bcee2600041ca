/*
 * Implements a dialog base that delays work until it is needed and keeps exceptions inside the
 * form. Text set as caption is kept as bytes with a dirty flag and decoded when applied, at once
 * or at the show. The creation hook runs once, from EnsureCreated or the first setVisible(true).
 * Enter and Esc are resolved at each key press by searching the child widgets for a button that
 * reports the matching role.
 */
#include "controls/base/unicode_form.h"

#include "controls/base/ec_control.h"
#include "controls/geometry/control_geometry.h"
#include "foundation/text/utf8_text.h"

#include <QKeyEvent>

namespace woc {

TUnicodeForm::TUnicodeForm(QWidget* parent, const QString& className) : QDialog(parent)
{
    if (!className.isEmpty())
        MarkAsForm(this, className);
}

void TUnicodeForm::SetCaption(const QByteArray& caption)
{
    m_caption = caption;
    m_captionDirty = true;
    ApplyWideCaption();
}

void TUnicodeForm::ApplyWideCaption()
{
    if (!m_captionDirty)
        return;
    m_captionDirty = false;
    setWindowTitle(Utf8ToWide(m_caption));
}

void TUnicodeForm::SetModalResult(int result)
{
    // Stored before done(), so code that reacts to the dialog's end can already read it.
    m_modalResult = result;
    if (result != 0)
        done(result);
}

// While the form is visible the real focus wins; before that, or when nothing has focus, the
// control remembered by SetActiveControl is returned.
QWidget* TUnicodeForm::ActiveControl() const
{
    if (QWidget* focused = focusWidget(); focused && isVisible())
        return focused;
    return m_activeControl;
}

void TUnicodeForm::SetActiveControl(QWidget* control)
{
    m_activeControl = control;
    if (control && isVisible())
        control->setFocus(Qt::OtherFocusReason);
}

void TUnicodeForm::EnsureCreated()
{
    if (m_created)
        return;
    // Set before the hook runs, so a FormCreate that shows the form or calls EnsureCreated does
    // not start itself again. It also stays set when the hook throws.
    m_created = true;
    FormCreate();
}

IDialogKeyButton* TUnicodeForm::FindDialogKeyButton(bool cancel) const
{
    // Takes the first match in child order. The window() test leaves out buttons of other windows
    // that are children of this form.
    for (QWidget* widget : findChildren<QWidget*>()) {
        auto* button = dynamic_cast<IDialogKeyButton*>(widget);
        if (!button || !widget->isVisibleTo(this) || !widget->isEnabled() || widget->window() != this)
            continue;
        if (cancel ? button->IsCancelButton() : button->IsDefaultButton())
            return button;
    }
    return nullptr;
}

bool TUnicodeForm::event(QEvent* event)
{
    try {
        return QDialog::event(event);
    } catch (...) {
        ReportHandlerException(metaObject()->className());
        // The event counts as handled once its handler has thrown, so it is not offered to anyone
        // else.
        return true;
    }
}

void TUnicodeForm::setVisible(bool visible)
{
    // The hook runs before the window first appears, as forms built it before showing.
    if (visible && !m_created) {
        // Needs its own guard, as setVisible can be called directly and not from event(). After a
        // failed hook the form is still shown.
        try {
            EnsureCreated();
        } catch (...) {
            ReportHandlerException(metaObject()->className());
        }
    }
    QDialog::setVisible(visible);
}

void TUnicodeForm::showEvent(QShowEvent* event)
{
    ApplyWideCaption();
    QDialog::showEvent(event);
    if (m_activeControl)
        m_activeControl->setFocus(Qt::OtherFocusReason);
}

void TUnicodeForm::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool escape = event->key() == Qt::Key_Escape;
    if ((enter || escape) && event->modifiers() == Qt::NoModifier) {
        // Esc asks for the cancel button and Enter for the default one. Esc without a cancel
        // button falls through to QDialog, which rejects the dialog.
        if (IDialogKeyButton* button = FindDialogKeyButton(escape)) {
            button->DialogKeyClick();
            event->accept();
            return;
        }
        if (enter) {
            // Without a default button Enter does nothing (QDialog would look for a push button).
            event->ignore();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

} // namespace woc
