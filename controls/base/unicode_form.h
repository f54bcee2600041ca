#pragma once
// The base of the main window and of every dialog: the caption is one of the program's byte
// strings (marked UTF-8 or ANSI) shown decoded as the window title, and the form carries the
// form semantics the program's windows rely on: the modal result that ends the dialog, Enter
// and Esc going to the default and cancel buttons, the control that gets focus when the form is
// shown, and a creation hook that runs once before the first show (forms apply their stored
// layout there).
//
// No exception leaves an event handler of the form: it is caught, logged and shown through the
// dialog service. Main thread only.

#include "foundation/messages/progress.h"

#include <QByteArray>
#include <QDialog>
#include <QPointer>
#include <QString>


namespace woc {

// A button the form hands Enter or Esc to (the skinned button).
class IDialogKeyButton {
public:
    virtual ~IDialogKeyButton() = default;
    virtual bool IsDefaultButton() const = 0;
    virtual bool IsCancelButton() const = 0;
    // Presses the button as a click would.
    virtual void DialogKeyClick() = 0;
};

class TUnicodeForm : public QDialog {
    Q_OBJECT

public:
    // A non-empty class name marks the widget as a form known by that name to the stored
    // layouts.
    explicit TUnicodeForm(QWidget* parent = nullptr, const QString& className = {});

    QByteArray Caption() const { return m_caption; }
    // Stores the text and shows it (also when it is the same text).
    void SetCaption(const QByteArray& caption);
    // When the caption changed since it was last shown: shows it decoded.
    void ApplyWideCaption();
    bool CaptionDirty() const { return m_captionDirty; }

    int ModalResult() const { return m_modalResult; }
    // A result other than 0 ends the dialog with it.
    void SetModalResult(int result);

    QWidget* ActiveControl() const;
    // Focuses the control now when the form is shown, else when it is shown.
    void SetActiveControl(QWidget* control);

    // Runs the creation hook (FormCreate) once; the first show calls it.
    void EnsureCreated();
    bool Created() const { return m_created; }

    // The button Enter and Esc would press (visible and enabled), or nullptr.
    IDialogKeyButton* FindDialogKeyButton(bool cancel) const;

protected:
    // Where subclasses build the rest of their state and apply their stored layout.
    virtual void FormCreate() {}
    bool event(QEvent* event) override;
    void setVisible(bool visible) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QByteArray m_caption;
    bool m_captionDirty = true;
    int m_modalResult = 0;
    QPointer<QWidget> m_activeControl;
    bool m_created = false;
};

} // namespace woc
