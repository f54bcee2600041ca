// The skinned button: its state rules as tables, the look builder, and the press semantics
// driven by QTest on offscreen buttons with small skins made here.
#include "controls/base/ec_button.h"

#include "skin_fixture.h"

#include <QFontMetrics>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <utility>

namespace woc::test {
namespace {

// Mouse states 0 to 3, a key flag, focus and the down flag fold into one number. Up buttons give 0
// to 3 and down buttons 4 to 7, in the same order: idle, focused, hovered, pressed. Hover outranks
// focus, and a held key counts as a press. Mouse state 3, a press that slid off, looks like hover
// (2). Disabled gives 8 whatever the other inputs say.
TEST(ButtonRules, VisualState)
{
    struct Case {
        bool enabled;
        int mouse, key;
        bool focused, down;
        int state;
    } cases[] = {
        {true, 0, 0, false, false, 0}, {true, 0, 0, true, false, 1},  {true, 1, 0, true, false, 2},
        {true, 3, 0, false, false, 2}, {true, 2, 0, false, false, 3}, {true, 0, 1, true, false, 3},
        {true, 0, 0, false, true, 4},  {true, 0, 0, true, true, 5},   {true, 1, 0, false, true, 6},
        {true, 2, 0, false, true, 7},  {false, 2, 1, true, true, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        EXPECT_EQ(ButtonVisualState(c.enabled, c.mouse, c.key, c.focused, c.down), c.state);
    }
}

// Opacity above 200 counts as over the button and below 50 as off it, both limits strict; between
// them the old state stays, so a soft skin edge does not make the button flicker. From idle, 201
// leads to 1, but 200 leaves it at 0; from hover, 49 leads to 0, but 50 keeps 1.
TEST(ButtonRules, MouseStateKeepsBetweenFiftyAndTwoHundred)
{
    // With the left button held, state 2 (pressed) falls to 3 at opacity 49 and comes back only at
    // 201. An exclusive button has already acted on the press, so at 201 it goes from 2 to plain
    // hover (1) even though the mouse button is still held.
    struct Case {
        int state, opacity;
        bool leftHeld, exclusive;
        int next;
    } cases[] = {
        {0, 201, false, false, 1}, {0, 201, true, false, 2}, {0, 200, false, false, 0}, {0, 128, false, false, 0},
        {1, 49, false, false, 0},  {1, 50, false, false, 1}, {1, 128, false, false, 1},
        {2, 49, true, false, 3},   {2, 128, true, false, 2}, {2, 201, true, true, 1},  {2, 128, true, true, 2},
        {3, 201, true, false, 2},  {3, 200, true, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << " at " << c.opacity);
        EXPECT_EQ(ButtonMouseStateAfterMove(c.state, c.opacity, c.leftHeld, c.exclusive), c.next);
    }
}

TEST(ButtonRules, SlicedCoordinates)
{
    // Columns b1 and b2 are the fixed borders, control the drawn length and picture the source
    // length. In the second border the distance to the far end is kept: 97 lies 3 before 100, so
    // it maps to 3 before 20, which is 17. Hit testing on a stretched skin depends on this
    // mapping.
    struct Case {
        int value, b1, b2, control, picture, mapped;
    } cases[] = {
        {3, 5, 5, 100, 20, 3},    // in the first border
        {5, 5, 5, 100, 20, 5},    // its edge
        {50, 5, 5, 100, 20, 10},  // 5 + round(45 / 90 x 10) = 5 + round(5.0)
        {14, 5, 5, 100, 20, 6},   // 5 + round(0.5) to even
        {23, 5, 5, 100, 20, 7},   // 5 + round(2.0)
        {97, 5, 5, 100, 20, 17},  // in the second border
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(MapSlicedCoordinate(c.value, c.b1, c.b2, c.control, c.picture), c.mapped);
    }
}

TEST(ButtonRules, IconPlacesAndSizes)
{
    // With borders of 3 the 80 x 24 button leaves 74 x 18 for content. Side by side, the content
    // is 16 + 4 + 40 = 60 wide, so it starts at x = 10 and the caption follows the icon at 10 + 16
    // + 4 = 30.
    TButtonLookInput in;
    in.Size = QSize(80, 24);
    in.BorderLeft = in.BorderTop = in.BorderRight = in.BorderBottom = 3;
    in.Spacing = 4;
    in.HasCaption = true;
    in.Caption = QSize(40, 14);
    in.Icon = QSize(16, 20);
    // The minimum size is the content plus both borders: 60 + 6 = 66 by 20 + 6 = 26 side by side,
    // 40 + 6 = 46 by 14 + 4 + 20 + 6 = 44 stacked. Content taller than the button is still
    // centred, which is why the stacked rows start at a negative y.
    struct Case {
        TIndivImageUsage usage;
        QRect caption, icon;
        QSize min;
    } cases[] = {
        // content 74 x 18; side by side x0 = (74 - 60) / 2 + 3, the taller icon at y0
        {iiuIconLeft, {30, 5, 40, 14}, {10, 2, 16, 20}, {66, 26}},
        {iiuIconRight, {10, 5, 40, 14}, {54, 2, 16, 20}, {66, 26}},
        // stacked: x0 = (74 - 40) / 2 + 3 = 20, y0 = (18 - 14 - 4 - 20) / 2 + 3 = -7
        {iiuIconTop, {20, 17, 40, 14}, {32, -7, 16, 20}, {46, 44}},
        {iiuIconBottom, {20, -7, 40, 14}, {32, 11, 16, 20}, {46, 44}},
        // no icon: the caption centred, no spacing
        {iiuIgnore, {20, 5, 40, 14}, {}, {46, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.usage));
        in.Usage = c.usage;
        const TButtonLook look = BuildButtonLook(in);
        EXPECT_EQ(look.CaptionRect, c.caption);
        EXPECT_EQ(look.IconRect, c.icon);
        EXPECT_EQ(QSize(look.MinWidth, look.MinHeight), c.min);
        EXPECT_TRUE(look.SetWidth);
    }
}

// The builder may replace the spacing and the background borders with computed values, but only in
// its result. The input has to come back unchanged, because its values are styled ones that other
// buttons may use too.
TEST(ButtonRules, ComputedValuesStayInTheLook)
{
    TButtonLookInput in;
    in.Size = QSize(80, 24);
    in.Spacing = 6;
    in.Usage = iiuIconLeft;
    in.CaptionSetBefore = true; // set once, now empty: no spacing
    in.Picture = QSize(20, 24);
    in.Icon = QSize(30, 10);
    const TButtonLook look = BuildButtonLook(in);
    EXPECT_EQ(look.Spacing, 0);
    // With all four borders zero, a 20-pixel picture is split near its middle: 20 / 2 - 1 = 9
    // columns stay fixed at the left and at the right, and the rest stretches.
    EXPECT_EQ(look.BgBorders, (std::array<int, 4>{9, 0, 9, 0})); // 20 div 2 - 1
    EXPECT_EQ(in.Spacing, 6);
    in.BgBorders = {2, 0, 0, 0}; // one side set: the split stays as styled
    EXPECT_EQ(BuildButtonLook(in).BgBorders, (std::array<int, 4>{2, 0, 0, 0}));
}

class ButtonTest : public SkinTest {
protected:
    // Writes one picture for each state name that the %s in image_id_mask stands for. Each state
    // has its own flat colour, so a rendered pixel tells which picture was drawn; alpha applies to
    // all six and sets the hit opacity.
    void WriteStates(QSize size, int alpha = 255)
    {
        const char* names[] = {"Up", "Focus", "High", "Press", "Down", "Dis"};
        const QRgb colours[] = {qRgb(200, 200, 200), qRgb(0, 0, 200), qRgb(0, 200, 0),
                                qRgb(200, 0, 0), qRgb(100, 0, 100), qRgb(90, 90, 90)};
        for (int i = 0; i < 6; ++i) {
            const QByteArray name = QByteArray("btn_") + names[i] + ".png";
            const QRgb c = colours[i];
            WritePicture(name.constData(), size, [&](int, int) { return qRgba(qRed(c), qGreen(c), qBlue(c), alpha); });
        }
    }
    // Mouse clicks are posted, not run inside the press or release, so the queue of this button
    // must be emptied before counting. The result is the running total, not the clicks since the
    // last call.
    int ClicksAfterPosted(TECButton& button)
    {
        QCoreApplication::sendPostedEvents(&button, 0);
        return clicks;
    }
    void Count(TECButton& button)
    {
        button.OnClick = [this](QObject*) { ++clicks; };
    }
    // Shared by all buttons given to Count() and never reset by the helpers, so expected numbers
    // add up over a whole test.
    int clicks = 0;
};

TEST_F(ButtonTest, PlainButtonClicksOnceOnRelease)
{
    WriteStates(QSize(60, 24));
    ReadSheet(R"(<button style="B" image_id_mask="btn_%s.png"/>)");
    QWidget form;
    TECButton& button = *new TECButton(&form);
    button.SetStyle("B");
    Count(button);
    form.show();
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(ClicksAfterPosted(button), 0);
    // State 3 shows that the press was taken, so the zero above means the click waits for the
    // release and not that the press missed the button.
    EXPECT_EQ(button.VisualState(), 3);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(ClicksAfterPosted(button), 1);
    // Emptying the queue a second time proves that the release posted one click and not two.
    EXPECT_EQ(ClicksAfterPosted(button), 1);
    EXPECT_FALSE(button.Down());
}

TEST_F(ButtonTest, APopupButtonOpensItsMenuAgainAfterTheMenuClosed)
{
    // The release of the press that opened the menu goes to the menu, never to the button.
    WriteStates(QSize(60, 24));
    ReadSheet(R"(<button style="B" image_id_mask="btn_%s.png"/>)");
    QWidget form;
    TECButton& button = *new TECButton(&form);
    button.SetStyle("B");
    QMenu menu;
    menu.addAction(QStringLiteral("Entry"));
    button.SetPopupMenu(&menu);
    form.show();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10 + round, 10));
        // The check is reached while the menu is open, so opening it must not block inside the
        // press. The second round fails if the first press left the button believing it is still
        // held.
        ASSERT_TRUE(menu.isVisible());
        menu.close();
        EXPECT_NE(button.VisualState(), 3) << "the button does not stay pressed";
    }
}

// An exclusive button acts on the press: the click and the toggle both come before the release,
// which then adds nothing. AllowAllUp is needed for the second click to let the button up again,
// as it is the only one here.
TEST_F(ButtonTest, ExclusiveStyleClicksAndTogglesOnPress)
{
    WriteStates(QSize(60, 24));
    ReadSheet(R"(<button style="X" image_id_mask="btn_%s.png" exclusive="true"/>)");
    QWidget form;
    TECButton& button = *new TECButton(&form);
    button.SetStyle("X");
    button.SetAllowAllUp(true);
    Count(button);
    form.show();
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(ClicksAfterPosted(button), 1);
    EXPECT_TRUE(button.Down());
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(ClicksAfterPosted(button), 1);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(ClicksAfterPosted(button), 2);
    EXPECT_FALSE(button.Down());
}

// Both buttons count into the same total, so the first click on the second button brings it to 2.
// Putting one button down must lift the other in the same group.
TEST_F(ButtonTest, TabGroupKeepsOneButtonDown)
{
    WriteStates(QSize(60, 24));
    ReadSheet(R"(<button style="T" image_id_mask="btn_%s.png"/>)");
    QWidget form;
    TECButton* buttons[2];
    for (int i = 0; i < 2; ++i) {
        buttons[i] = new TECButton(&form);
        buttons[i]->SetStyle("T");
        buttons[i]->SetTabGroup(1);
        buttons[i]->move(i * 100, 0);
        Count(*buttons[i]);
    }
    form.show();
    QTest::mouseClick(buttons[0], Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(ClicksAfterPosted(*buttons[0]), 1);
    EXPECT_TRUE(buttons[0]->Down());
    QTest::mouseClick(buttons[1], Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(ClicksAfterPosted(*buttons[1]), 2);
    EXPECT_TRUE(buttons[1]->Down());
    EXPECT_FALSE(buttons[0]->Down());
    // Down and not AllowAllUp: pressing again does nothing.
    QTest::mouseClick(buttons[1], Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(ClicksAfterPosted(*buttons[1]), 2);
    EXPECT_TRUE(buttons[1]->Down());
    // With AllowAllUp a press lets it go up.
    buttons[1]->SetAllowAllUp(true);
    QTest::mouseClick(buttons[1], Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(ClicksAfterPosted(*buttons[1]), 3);
    EXPECT_FALSE(buttons[1]->Down());
    // A click from elsewhere (keys, the program) puts a group button down.
    buttons[0]->Click();
    EXPECT_TRUE(buttons[0]->Down());
}

// The sender of a repeated click is the timer, not the button. The timer therefore carries the
// button's tag (42), so that a handler reading the sender's tag gets the same value either way.
TEST_F(ButtonTest, AutoRepeatClicksWithTheTimerAsSender)
{
    ReadSheet(R"(<button style="R" auto_updown="200"/>)");
    QWidget form;
    TECButton& button = *new TECButton(&form);
    button.SetStyle("R");
    SetControlTag(&button, 42);
    std::vector<QObject*> senders;
    button.OnClick = [&](QObject* sender) { senders.push_back(sender); };
    form.show();
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_NE(button.RepeatTimer(), nullptr);
    QTimer* timer = button.RepeatTimer();
    EXPECT_EQ(GetControlTag(timer), 42);
    // The ticks are called directly, so the test need not wait for real intervals. Three ticks
    // give two clicks, since the first one only ends the initial delay.
    button.RepeatTick(); // the first interval only waits
    EXPECT_TRUE(senders.empty());
    button.RepeatTick();
    button.RepeatTick();
    EXPECT_EQ(senders, (std::vector<QObject*>{timer, timer}));
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(5, 5));
    // The release removes the timer, so the pointer kept above must not be used from here on; the
    // comparison with the senders is done before.
    EXPECT_EQ(button.RepeatTimer(), nullptr);
}

// Opacity 128 lies between the limits 50 and 200, so moving over the button changes nothing: it
// starts at 0 and stays there.
TEST_F(ButtonTest, HalfTransparentSkinKeepsTheHoverState)
{
    WriteStates(QSize(60, 24), 128);
    ReadSheet(R"(<button style="H" image_id_mask="btn_%s.png"/>)");
    QWidget form;
    TECButton& button = *new TECButton(&form);
    button.SetStyle("H");
    form.show();
    EXPECT_EQ(button.HitOpacity(10, 10), 128);
    QTest::mouseMove(&button, QPoint(10, 10));
    EXPECT_EQ(button.MouseState(), 0); // not over enough to enter
}

// Both captions hold the same two letters in a different order, so their advances should add up
// alike and the difference in width is the extra blank alone.
TEST_F(ButtonTest, CaptionStartingWithWIsOneBlankWider)
{
    ReadSheet(R"(<font style="F" name="Arial" size="10"/><button style="C" font="F"/>)");
    QWidget form;
    TECButton& plain = *new TECButton(&form);
    TECButton& wide = *new TECButton(&form);
    plain.SetStyle("C");
    wide.SetStyle("C");
    plain.SetCaption("xW");
    wide.SetCaption("Wx");
    const auto* font = Registry.FindStyleData("font", "F", false);
    ASSERT_NE(font, nullptr);
    const QFontMetrics metrics(dynamic_cast<const TStyleSheetFontStyle*>(font)->ToQFont());
    EXPECT_EQ(wide.width() - plain.width(), metrics.horizontalAdvance(QLatin1Char(' ')));
    EXPECT_GT(plain.width(), 0);
}

// A button sizes itself to its caption: the caption is placed for the size it takes, not for the
// one it had ("Add format" on an 80-pixel button was cut), and again for a size given later.
TEST_F(ButtonTest, TheCaptionIsCentredOnTheSizeTheButtonTakes)
{
    ReadSheet(R"(<font style="F" name="Arial" size="10"/><button style="C" font="F"/>)");
    QWidget form;
    form.resize(600, 100);
    form.show();
    for (const char* caption : {"Add format", "Delete", "Go on to the next page", "+"}) {
        SCOPED_TRACE(caption);
        TECButton& button = *new TECButton(&form);
        button.show();
        button.SetStyle("C");
        button.SetCaption(caption);
        // If the width were still the old 80, the checks below could not tell a caption placed for
        // the new size from one placed for the old size.
        ASSERT_NE(button.width(), 80) << "sized to the caption";
        const QRect text = button.Look().CaptionRect;
        EXPECT_GE(text.left(), 0);
        EXPECT_LE(text.right(), button.width() - 1);
        // One pixel of tolerance covers an odd remainder: 21 spare pixels halve to 10 on one side
        // and 11 on the other.
        EXPECT_LE(std::abs(text.left() - (button.width() - text.width()) / 2), 1);
        // A later resize must place the caption again without a new SetCaption(). The text keeps
        // its width and moves right by about 30, half of the added 60.
        button.resize(button.width() + 60, button.height());
        const QRect wider = button.Look().CaptionRect;
        EXPECT_EQ(wider.width(), text.width());
        EXPECT_LE(std::abs(wider.left() - (button.width() - wider.width()) / 2), 1);
    }
}

TEST_F(ButtonTest, CaptionChangeKeepsTheRightEdgeWhenResizingLeft)
{
    ReadSheet(R"(<font style="F" name="Arial" size="10"/><button style="L" font="F" dyn_resize_direction="left"/>
                 <button style="N" font="F"/>)");
    QWidget form;
    form.resize(600, 100);
    for (const char* style : {"L", "N"}) {
        SCOPED_TRACE(style);
        TECButton& button = *new TECButton(&form);
        button.SetStyle(style);
        button.SetCaption("Go");
        // Moved only after the first caption has set the width, so the next caption change is the
        // only thing that can shift an edge. Growing by 50, for example, must take style L from x
        // = 300 to 250 and leave style N at 300.
        button.move(300, 20);
        const QRect before = button.geometry();
        button.SetCaption("Go on to the next page");
        EXPECT_GT(button.width(), before.width());
        if (QByteArray(style) == "L")
            EXPECT_EQ(button.geometry().right(), before.right());
        else
            EXPECT_EQ(button.x(), before.x());
    }
}

// Both buttons read one shared style object. The first drops its spacing to 0 because its caption
// was set and then emptied; if it wrote that into the style, the second button would lose its 6 as
// well. The registry check at the end catches such a write directly.
TEST_F(ButtonTest, ButtonsOfOneStyleDoNotChangeEachOther)
{
    ReadSheet(R"(<font style="F" name="Arial" size="10"/><button style="S" font="F" inner_spacing="6"
                 indiv_image_usage="iconleft"/>)");
    QWidget form;
    TECButton& empty = *new TECButton(&form);
    empty.SetStyle("S");
    empty.SetCaption("A");
    empty.SetCaption(""); // set once, now empty: no spacing for this one
    TECButton& other = *new TECButton(&form);
    other.SetStyle("S");
    other.SetCaption("B");
    EXPECT_EQ(empty.Look().Spacing, 0);
    EXPECT_EQ(other.Look().Spacing, 6);
    const auto* style = dynamic_cast<const TButtonStyle*>(Registry.FindStyleData("button", "S", false));
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->InnerSpacing, 6);
}

TEST_F(ButtonTest, EnterAndEscapeEndTheDialogWithTheirButtonsResults)
{
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        SCOPED_TRACE(key);
        TUnicodeForm form;
        auto* ok = new TECButton(&form);
        ok->SetDefault(true);
        ok->SetModalResult(1);
        auto* cancel = new TECButton(&form);
        cancel->SetCancel(true);
        cancel->SetModalResult(2);
        cancel->move(100, 0);
        form.show();
        // The key goes to the form, not to a button, so the form has to find its default or cancel
        // button itself. The different results 1 and 2 tell which one was clicked.
        QTest::keyClick(&form, key);
        EXPECT_EQ(form.result(), key == Qt::Key_Return ? 1 : 2);
        EXPECT_FALSE(form.isVisible());
    }
}

TEST_F(ButtonTest, AClickThatEndsTheButtonsPageEndsCleanly)
{
    // The photo book page's cart button leaves the page, which goes with its buttons, while the
    // click still runs: by the mouse (the posted click) and by another button's click.
    WriteStates(QSize(60, 24));
    ReadSheet(R"(<button style="B" image_id_mask="btn_%s.png"/>)");
    for (const bool byMouse : {true, false}) {
        SCOPED_TRACE(byMouse ? "mouse" : "Click()");
        auto* page = new QWidget;
        TECButton& button = *new TECButton(page);
        button.SetStyle("B");
        // The handler goes with the button: it touches nothing of its own after the delete.
        button.OnClick = [this, &page](QObject*) {
            ++clicks;
            delete std::exchange(page, nullptr);
        };
        const QPointer<TECButton> watched(&button);
        page->show();
        if (byMouse) {
            QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
            QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(10, 10));
            // A null receiver delivers the posted events of every object, the button's click among
            // them. After this the button is gone, so only the counter and the guarded pointer may
            // be read.
            QCoreApplication::sendPostedEvents(nullptr, 0);
        } else {
            button.Click();
        }
        EXPECT_EQ(clicks, 1);
        EXPECT_TRUE(watched.isNull());
        // Does nothing once the handler has emptied the pointer; it frees the page only if the
        // click never came.
        delete page;
        clicks = 0;
    }
}

TEST_F(ButtonTest, DesignReloadRepaintsTheButton)
{
    WriteStates(QSize(60, 24));
    WritePicture("alt_Up.png", QSize(60, 24), [](int, int) { return qRgb(10, 20, 30); });
    ReadSheet(R"(<button style="B" image_id_mask="btn_%s.png"/>)");
    QWidget form;
    TECButton& button = *new TECButton(&form);
    button.SetStyle("B");
    form.show();
    EXPECT_EQ(Render(button).pixel(30, 12), qRgb(200, 200, 200));
    // The second sheet is read while the button is alive, and SetStyle() is not called again: the
    // button has to take up the new picture by itself. Only the Up picture exists under the new
    // mask, which is enough for an idle button.
    ReadSheet(R"(<button style="B" image_id_mask="alt_%s.png"/>)");
    EXPECT_EQ(Render(button).pixel(30, 12), qRgb(10, 20, 30));
}

} // namespace
} // namespace woc::test
