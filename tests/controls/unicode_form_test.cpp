// The base form: the byte-string caption, Enter and Esc, the modal result, the creation hook,
// and exceptions stopped at the event handler.
#include "controls/base/ec_control.h"
#include "controls/base/unicode_form.h"

#include "common/scripted_dialogs.h"

#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

namespace woc::test {
namespace {

// Shows real forms and drives them with simulated keys and clicks. For Enter and Esc the form
// looks for a child that calls itself the default or cancel button and hands it the key; that
// button sets the modal result, which ends the dialog. Small subclasses record when the creation
// hook runs or throw from event handlers, and thrown errors must come back as scripted dialogs.
TEST(UnicodeForm, CaptionSetBeforeShowAppearsDecoded)
{
    // Bytes count as UTF-8 only when they begin with the UTF-8 mark; without it they are read in
    // the ANSI code page, where a lone high byte is a whole character.
    struct Case {
        QByteArray caption;
        QString title;
    } cases[] = {
        {"Order", QStringLiteral("Order")},
        {"\xEF\xBB\xBF\xD0\x97\xD0\xB0\xD0\xBA\xD0\xB0\xD0\xB7 \xE2\x82\xAC", QStringLiteral(u"Заказ €")}, // marked UTF-8
        {"Caf\xE9 \x80", QStringLiteral(u"Café €")}, // ANSI
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        TUnicodeForm form;
        form.SetCaption(c.caption);
        form.show();
        EXPECT_EQ(form.windowTitle(), c.title);
        // The caption comes back as the bytes that were set, mark included; only the window title
        // is decoded.
        EXPECT_EQ(form.Caption(), c.caption);
        EXPECT_FALSE(form.CaptionDirty());
    }
}

// A widget the form hands its dialog keys to.
class TKeyButton : public QWidget, public IDialogKeyButton {
public:
    // The form is the parent and so deletes the button, which is why the tests never free theirs.
    TKeyButton(TUnicodeForm* form, bool isDefault, bool isCancel, int result)
        : QWidget(form), m_form(form), m_default(isDefault), m_cancel(isCancel), m_result(result)
    {
    }
    bool IsDefaultButton() const override { return m_default; }
    bool IsCancelButton() const override { return m_cancel; }
    void DialogKeyClick() override
    {
        ++Clicks;
        // Setting the result is what closes the form; the click does nothing else to end it.
        m_form->SetModalResult(m_result);
    }
    int Clicks = 0;

private:
    TUnicodeForm* m_form;
    bool m_default, m_cancel;
    int m_result;
};

TEST(UnicodeForm, EnterAndEscapeEndTheDialogWithTheirButtonsResults)
{
    struct Case {
        Qt::Key key;
        int result;
    } cases[] = {{Qt::Key_Return, 1}, {Qt::Key_Enter, 1}, {Qt::Key_Escape, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        TUnicodeForm form;
        auto* ok = new TKeyButton(&form, true, false, 1);
        auto* cancel = new TKeyButton(&form, false, true, 2);
        // The focus sits on a widget that is no button, so the key can end the dialog only through
        // the form's own search for one.
        auto* focus = new QWidget(&form);
        focus->setFocusPolicy(Qt::StrongFocus);
        form.SetActiveControl(focus);
        form.show();
        EXPECT_EQ(form.ActiveControl(), focus);
        QTest::keyClick(focus, c.key);
        EXPECT_EQ(form.result(), c.result);
        EXPECT_EQ(form.ModalResult(), c.result);
        EXPECT_FALSE(form.isVisible());
        // One click in total, and the result tells whose: Esc gives 2, so it was the cancel button
        // and the default one stayed untouched.
        EXPECT_EQ(ok->Clicks + cancel->Clicks, 1);
    }
}

TEST(UnicodeForm, DisabledOrMissingDefaultButtonLeavesTheDialogOpen)
{
    TUnicodeForm form;
    auto* ok = new TKeyButton(&form, true, false, 1);
    // A disabled default button must neither be clicked nor let Enter close the dialog some other
    // way.
    ok->setEnabled(false);
    form.show();
    QTest::keyClick(&form, Qt::Key_Return);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(ok->Clicks, 0);
    QTest::keyClick(&form, Qt::Key_Escape); // no cancel button: the plain dialog rejects
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), int(QDialog::Rejected));
}

// Counts its creation hook and checks that it runs while the form is still hidden.
class THookForm : public TUnicodeForm {
public:
    using TUnicodeForm::TUnicodeForm;
    int Calls = 0;
    bool VisibleAtCreation = false;

protected:
    // A virtual call made in the base constructor would not reach this override, so the form has
    // to call the hook later, yet before it becomes visible.
    void FormCreate() override
    {
        ++Calls;
        VisibleAtCreation = isVisible();
    }
};

TEST(UnicodeForm, CreationHookRunsOnceBeforeTheFirstShow)
{
    THookForm form(nullptr, QStringLiteral("TDialogForm"));
    form.show();
    form.hide();
    // The second show is what would reveal a hook tied to each showing.
    form.show();
    EXPECT_EQ(form.Calls, 1);
    EXPECT_FALSE(form.VisibleAtCreation);
}

class TThrowingControl : public TECControl {
public:
    using TECControl::TECControl;
    void ApplyStyle() override {}

protected:
    void mousePressEvent(QMouseEvent*) override { throw std::runtime_error("pressed badly"); }
};

// Throws at form level, where the control above throws inside a child, so the guards of both base
// classes are exercised.
class TThrowingForm : public TUnicodeForm {
public:
    using TUnicodeForm::TUnicodeForm;

protected:
    void keyPressEvent(QKeyEvent*) override { throw std::runtime_error("typed badly"); }
};

TEST(UnicodeForm, ExceptionsOfHandlersAreShownNotPassedOn)
{
    TWOCApp app;
    std::vector<TAskedDialog> asked;
    InstallScriptedDialogs(app, asked, {1});
    TThrowingForm form;
    auto* control = new TThrowingControl(&form);
    control->setGeometry(0, 0, 20, 20);
    form.show();
    // Qt does not support exceptions leaving an event handler, so each must be caught before it
    // gets back into Qt's event delivery.
    QTest::mouseClick(control, Qt::LeftButton);
    QTest::keyClick(&form, Qt::Key_A);
    // Stops here if a dialog is missing, since the next lines index both.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_TRUE(asked[0].Text.contains(QStringLiteral("pressed badly"))) << asked[0].Text.toStdString();
    EXPECT_TRUE(asked[1].Text.contains(QStringLiteral("typed badly"))) << asked[1].Text.toStdString();
}

} // namespace
} // namespace woc::test
