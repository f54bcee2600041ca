// The closing buttons of the windows: one order (the desktop's) and one look for each role,
// whichever order and look a window built them in.

#include "ui/shell/dialog_buttons.h"

#include "controls/base/ec_button.h"
#include "controls/geometry/control_geometry.h"
#include "ui/shell/shell_styles.h"
#include "ui_fixture.h"

#include <QLabel>
#include <QWidget>

#include <algorithm>

namespace woc::test {
namespace {

class DialogButtonsTest : public UiTest {
protected:
    TECButton* Button(const char* name, const QByteArray& style, const QByteArray& icon, int x, int y = 200)
    {
        return MakeButton(&Window, name, style, name, QRect(x, y, 96, 32), "Standard", icon);
    }
    // The names of the row's buttons from left to right.
    static QStringList LeftToRight(std::vector<TECButton*> row)
    {
        std::sort(row.begin(), row.end(), [](const TECButton* a, const TECButton* b) { return a->x() < b->x(); });
        QStringList names;
        for (const TECButton* button : row)
            names << button->objectName();
        return names;
    }
    QWidget Window;
};

TEST_F(DialogButtonsTest, EveryRowTakesTheDesktopsOrderOnThePlacesItHad)
{
    Window.resize(600, 300);
    // As the forgotten-password window had them: Cancel left of OK, Help apart at the left.
    TECButton* help = Button("HelpButton", "Bottom_Blank", "Help", 10);
    TECButton* cancel = Button("CancelButton", "Bottom_Blank", {}, 380);
    TECButton* ok = Button("OKButton", "Green", {}, 484);
    const int right = ok->geometry().right();
    const std::vector<QDialogButtonBox::ButtonRole> roles = {QDialogButtonBox::RejectRole,
                                                             QDialogButtonBox::AcceptRole};
    const std::vector<size_t> order = DesktopButtonOrder(roles);
    const QStringList expected = order == std::vector<size_t>{0, 1} ? QStringList{"CancelButton", "OKButton"}
                                                                    : QStringList{"OKButton", "CancelButton"};
    ArrangeDialogButtons(&Window);
    EXPECT_EQ(LeftToRight({cancel, ok}), expected);
    // The row ends where it ended; the gap stays; Help keeps its place.
    EXPECT_EQ(std::max(cancel->geometry().right(), ok->geometry().right()), right);
    EXPECT_EQ(help->x(), 10);

    // A window built the other way round ends the same.
    QWidget other;
    other.resize(600, 300);
    TECButton* ok2 = MakeButton(&other, "OKButton", "Green", "OK", QRect(380, 200, 96, 32));
    TECButton* cancel2 = MakeButton(&other, "CancelButton", "Bottom_Blank", "Cancel", QRect(484, 200, 96, 32));
    ArrangeDialogButtons(&other);
    EXPECT_EQ(LeftToRight({ok2, cancel2}), expected);

    // The payment window's main answer opens the browser: it stands where OK stands.
    QWidget payment;
    payment.resize(600, 300);
    TECButton* cancel4 = MakeButton(&payment, "CancelButton", "Bottom_Blank", "Cancel", QRect(380, 200, 96, 32));
    TECButton* browser = MakeButton(&payment, "OpenURLButton", "Green", "Open browser", QRect(484, 200, 96, 32));
    ArrangeDialogButtons(&payment);
    EXPECT_EQ(LeftToRight({cancel4, browser}),
              QStringList(expected).replaceInStrings(QStringLiteral("OKButton"), QStringLiteral("OpenURLButton")));

    // A question's three answers, the desktop's order as its own dialogs give it.
    QWidget question;
    question.resize(600, 300);
    TECButton* no = MakeButton(&question, "DoNotSaveButton", "Bottom_Blank", "Do not save", QRect(100, 10, 96, 32));
    TECButton* save = MakeButton(&question, "SaveButton", "Bottom_Blank", "Save", QRect(200, 10, 96, 32));
    TECButton* cancel3 = MakeButton(&question, "CancelButton", "Bottom_Blank", "Cancel", QRect(300, 10, 96, 32));
    ArrangeDialogButtons(&question);
    QStringList wanted;
    const std::vector<TECButton*> made = {no, save, cancel3};
    for (const size_t i : DesktopButtonOrder({QDialogButtonBox::DestructiveRole, QDialogButtonBox::AcceptRole,
                                              QDialogButtonBox::RejectRole}))
        wanted << made[i]->objectName();
    EXPECT_EQ(LeftToRight(made), wanted);
}

TEST_F(DialogButtonsTest, EachRoleHasOneLook)
{
    Window.resize(800, 300);
    const struct {
        const char* name;
        QByteArray style;
        QByteArray icon;
        QByteArray wantedStyle;
        QByteArray wantedIcon;
    } cases[] = {
        // The main answer is the green button, without the plain button's tick.
        {"OKButton", "Bottom_Blank", "OKButton", "Green", ""},
        {"YesButton", "Bottom_Blank", "YesButton", "Green", ""},
        {"SaveButton", "Standard", "SaveButton", "Green", ""},
        // A green one of the window's own (with its arrow) stays.
        {"ContinueButton", "Bottom_Arrow-right", "Next", "Bottom_Arrow-right", "Next"},
        // Cancel and Close are the way out, with the cross.
        {"CancelButton", "Standard", "", "Bottom_Blank", "CancelButton"},
        {"CloseButton", "Bottom_Blank", "", "Bottom_Blank", "CloseButton"},
        // No and Do not save are answers: no cross of Cancel's.
        {"NoButton", "Bottom_Blank", "NoButton", "Bottom_Blank", ""},
        {"DoNotSaveButton", "Bottom_Blank", "DoNotSaveButton", "Bottom_Blank", ""},
        // Any other button is the window's own.
        {"PrintButton", "Bottom_Blank", "Print", "Bottom_Blank", "Print"},
    };
    int x = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        TECButton* button = MakeButton(&window, c.name, c.style, c.name, QRect(x, 10, 96, 32), "Standard", c.icon);
        ArrangeDialogButtons(&window);
        EXPECT_EQ(button->Style(), c.wantedStyle);
        EXPECT_EQ(button->IndivImageID(), c.wantedIcon);
    }
}

TEST_F(DialogButtonsTest, ARowWithAnotherControlBetweenItsButtonsStaysAsItIs)
{
    Window.resize(600, 300);
    TECButton* cancel = Button("CancelButton", "Bottom_Blank", {}, 100);
    auto* between = new QLabel(QStringLiteral("Page 1 of 3"), &Window);
    between->setGeometry(210, 200, 80, 32);
    TECButton* ok = Button("OKButton", "Green", {}, 400);
    ArrangeDialogButtons(&Window);
    EXPECT_EQ(cancel->x(), 100);
    EXPECT_EQ(ok->x(), 400);
}

// The message box orders its answers itself (reversed where the lab asks): its row is left as
// the box placed it, whichever order the desktop has.
TEST_F(DialogButtonsTest, AWindowThatOrdersItsOwnButtonsIsLeftAlone)
{
    Window.resize(600, 300);
    Window.setProperty(kOwnButtonOrderProperty, true);
    TECButton* ok = Button("OKButton", "Bottom_Blank", {}, 380);
    TECButton* cancel = Button("CancelButton", "Bottom_Blank", {}, 484);
    const QByteArray okStyle = ok->Style();
    ArrangeDialogButtons(&Window);
    EXPECT_EQ(ok->x(), 380);
    EXPECT_EQ(cancel->x(), 484);
    EXPECT_EQ(ok->Style(), okStyle);
}

} // namespace
} // namespace woc::test
