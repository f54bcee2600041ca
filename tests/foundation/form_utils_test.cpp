/*
 * Checks form helpers by calling them on small hand-built widget trees or plain position records
 * and comparing the outcome with exact numbers. Messages are caught by a logging QObject, and much
 * of the order of calls concerns when the Qt event loop runs, since posted messages and animation
 * steps need it. The progress windows and the dialog handler are set through free functions, so
 * the tests that set them clear them again before their locals go away. The animation tests
 * replace the clock with a counter, which makes the moved distances independent of the machine's
 * speed. The classes with Q_OBJECT live in this source, which is why its .moc is included at the
 * very end.
 */
#include "foundation/ui/form_utils.h"

#include "common/test_util.h"
#include "foundation/messages/messages.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QWidget>

#include <thread>

namespace woc {

// A control of our own, copyable through its invokable constructor.
class TTestStyledPanel : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QString StyleName MEMBER StyleName)
public:
    // Q_INVOKABLE puts the constructor into the meta-object, so a copier that knows only the
    // QMetaObject can create the class through newInstance. The single QWidget* argument is the
    // new control's parent.
    Q_INVOKABLE explicit TTestStyledPanel(QWidget* parent = nullptr) : QFrame(parent) {}
    // Reachable by name as a Qt property through MEMBER, so generic property copying can carry it
    // over. The clone test relies on that.
    QString StyleName;
};

// Controls without an invokable constructor; only the second one gets registered.
class TTestPlainControl : public QWidget {
    Q_OBJECT
public:
    // Without Q_INVOKABLE the meta-object lists no constructor, and newInstance gives null for
    // this class.
    explicit TTestPlainControl(QWidget* parent = nullptr) : QWidget(parent) {}
};

class TTestRegisteredControl : public QWidget {
    Q_OBJECT
public:
    explicit TTestRegisteredControl(QWidget* parent = nullptr) : QWidget(parent) {}
};

namespace {

// Stores the numbers of each message rather than the event, because Qt deletes a posted event once
// it has been delivered. Entries keep the order of delivery.
class MessageLog : public QObject {
public:
    struct Entry {
        int Msg;
        intptr_t WParam;
        intptr_t LParam;
    };
    std::vector<Entry> Entries;

protected:
    bool event(QEvent* e) override
    {
        // A null result means an ordinary Qt event, which goes on to QObject::event so that
        // timers, deferred deletion and the like still work.
        if (auto* m = AsWOCMessage(e)) {
            Entries.push_back({m->Msg(), m->WParam, m->LParam});
            return true;
        }
        return QObject::event(e);
    }
};

// ---- Progress messages ---------------------------------------------------------------------

TEST(FormUtilsProgress, UploadProgressIsPostedAndTheEndClearsTheRecord)
{
    MessageLog window;
    SetUploadProgressWindow(&window);

    TUploadProgressData data;
    data.FileName = QStringLiteral("C:/Order/IMG_1.jpg");
    data.TotalBytes = 3000;
    data.FileNumber = 2;
    data.FileProgress = 0.5f;
    PostUploadProgress(kUploadProgressStart, data);
    EXPECT_TRUE(window.Entries.empty()); // posted, not sent
    // Taken by value, so the end message further down cannot change what is compared here.
    const TUploadProgressData stored = GetUploadProgressData();
    EXPECT_TRUE(stored.IsNew);
    EXPECT_EQ(stored.FileName, data.FileName);
    EXPECT_EQ(stored.TotalBytes, 3000u);
    EXPECT_FLOAT_EQ(stored.FileProgress, 0.5f);

    // The same filled data goes in with the end kind, yet the record must come out empty: the kind
    // decides, not the data passed along.
    PostUploadProgress(kUploadProgressEnd, data);
    const TUploadProgressData cleared = GetUploadProgressData();
    // IsNew is true after the start and after the end alike, so it cannot tell the two states
    // apart; the empty name and the zero counts can.
    EXPECT_TRUE(cleared.IsNew);
    EXPECT_TRUE(cleared.FileName.isEmpty());
    EXPECT_EQ(cleared.TotalBytes, 0u);
    EXPECT_EQ(cleared.FileNumber, 0u);

    // Both messages have been waiting in the queue until now. They arrive in one go, in the order
    // they were posted.
    QCoreApplication::processEvents();
    ASSERT_EQ(window.Entries.size(), 2u);
    EXPECT_EQ(window.Entries[0].Msg, kUploadProgressMessage);
    EXPECT_EQ(window.Entries[0].WParam, kUploadProgressStart);
    EXPECT_EQ(window.Entries[1].WParam, kUploadProgressEnd);
    EXPECT_EQ(window.Entries[1].LParam, 0);
    // The window is a local of this test while the setting outlives it, so it is cleared before
    // the object dies.
    SetUploadProgressWindow(nullptr);
}

TEST(FormUtilsProgress, AppProgressCarriesTheFloatAndKeepsTheCaptionForKind14)
{
    MessageLog window;
    SetAppProgressWindow(&window);
    int cancelled = 0;
    PostAppProgress(9, "Saving cart", [&](QObject*) { ++cancelled; }, 0.25f);
    // On the main thread the pending messages are processed before it returns.
    ASSERT_EQ(window.Entries.size(), 1u);
    EXPECT_EQ(window.Entries[0].Msg, kAppProgressMessage);
    // The kind travels in LParam here because WParam is taken by the progress value. Upload
    // progress does it the other way round, with the kind in WParam.
    EXPECT_EQ(window.Entries[0].LParam, 9);
    EXPECT_FLOAT_EQ(AppProgressValueFromWParam(window.Entries[0].WParam), 0.25f);

    // The transfer kind brings only a new value. The caption and the empty callback given here are
    // dropped, and those of the previous call stay in force.
    PostAppProgress(kAppProgressTransfer, "ignored", {}, 0.75f);
    EXPECT_EQ(GetAppProgressData().Caption, "Saving cart");
    ASSERT_TRUE(static_cast<bool>(GetAppProgressData().OnCancel));
    // Running the stored callback raises the counter from 0 to 1, which proves it is the one from
    // the first call. It ignores its argument, so null will do.
    GetAppProgressData().OnCancel(nullptr);
    EXPECT_EQ(cancelled, 1);

    // Another kind replaces caption and callback together, so passing an empty callback takes the
    // cancel action away. The value is negative to show that the sign survives the packing into
    // WParam.
    PostAppProgress(kAppProgressUpdate, "Next step", {}, -1.0f);
    EXPECT_EQ(GetAppProgressData().Caption, "Next step");
    EXPECT_FALSE(static_cast<bool>(GetAppProgressData().OnCancel));
    ASSERT_EQ(window.Entries.size(), 3u);
    EXPECT_LT(AppProgressValueFromWParam(window.Entries[2].WParam), 0.0f);

    // From a worker: posted, and delivered by the main thread's loop.
    std::thread worker([] { PostAppProgress(kAppProgressHide, {}, {}, 0.0f); });
    // The join comes before the event loop runs again. If a call from a worker waited for its
    // message to be delivered, the two threads would block each other here.
    worker.join();
    // Qt delivers a posted event in the thread its receiver lives in, so Entries is touched by the
    // main thread alone and needs no lock.
    EXPECT_TRUE(test::WaitUntil([&] { return window.Entries.size() == 4; }, 2000));
    EXPECT_EQ(window.Entries.back().LParam, kAppProgressHide);
    SetAppProgressWindow(nullptr);
}

TEST(FormUtilsDialog, TheCustomButtonDialogGoesThroughTheInstalledHandler)
{
    SetCustomButtonDlgHandler({}, nullptr);
    // With no handler installed the answer is 0, the same as when the main window is gone.
    EXPECT_EQ(ShowCustomButtonDlg(nullptr, "Close the wizard?", {}, {}), 0);

    // Held by pointer so that the test can destroy it halfway through while the handler stays
    // installed.
    auto mainWindow = std::make_unique<QObject>();
    QByteArray seenText;
    TCustomButtonDlgArgs seenArgs;
    TCustomButtonRecArray seenButtons;
    SetCustomButtonDlgHandler(
        [&](QObject*, const QByteArray& text, const TCustomButtonDlgArgs& args, const TCustomButtonRecArray& buttons) {
            seenText = text;
            seenArgs = args;
            seenButtons = buttons;
            // The handler's result is handed back to the caller unchanged. 101 is also the number
            // given to the extra button "Later".
            return 101;
        },
        mainWindow.get());
    TCustomButtonDlgArgs args;
    args.Caption = "Wizard";
    args.Buttons = {TAppMsgDlgBtn::bYes, TAppMsgDlgBtn::bNo};
    EXPECT_EQ(ShowCustomButtonDlg(nullptr, "Close the wizard?", args, {{"Later", 101}}), 101);
    EXPECT_EQ(seenText, "Close the wizard?");
    EXPECT_EQ(seenArgs.Caption, "Wizard");
    EXPECT_EQ(seenArgs.Buttons, (std::vector<TAppMsgDlgBtn>{TAppMsgDlgBtn::bYes, TAppMsgDlgBtn::bNo}));
    ASSERT_EQ(seenButtons.size(), 1u);
    EXPECT_EQ(seenButtons[0].Caption, "Later");

    mainWindow.reset(); // the main window is gone: no dialog
    EXPECT_EQ(ShowCustomButtonDlg(nullptr, "Close the wizard?", args, {}), 0);
    // The handler holds references to this test's locals, so it must be removed before they go out
    // of scope.
    SetCustomButtonDlgHandler({}, nullptr);
}

// ---- Key, focus and search helpers ---------------------------------------------------------

TEST(FormUtilsControls, FilterDigitKey)
{
    // A result of 0 means the key is dropped. '/' and ':' are the direct neighbours of '0' and '9'
    // in ASCII and catch a range that is off by one. Backspace (8) and Ctrl+V (22) must pass, or
    // the field could be neither corrected nor pasted into; Enter (13) is dropped.
    const struct {
        char16_t key;
        char16_t result;
    } cases[] = {{u'a', 0}, {u'-', 0}, {u'7', u'7'}, {8, 8}, {22, 22}, {u'0', u'0'}, {u'9', u'9'},
                 {u'/', 0}, {u':', 0}, {u' ', 0}, {13, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(FilterDigitKey(c.key), c.result) << static_cast<int>(c.key);

    // The same rule applied to whole key events. Left has no text and must not be suppressed, or
    // the cursor could not be moved. Ctrl+V arrives with the text "\x16", which is the 22 of the
    // table above.
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* text;
        bool suppressed;
    } events[] = {{Qt::Key_A, Qt::NoModifier, "a", true},          {Qt::Key_5, Qt::NoModifier, "5", false},
                  {Qt::Key_Left, Qt::NoModifier, "", false},       {Qt::Key_V, Qt::ControlModifier, "\x16", false},
                  {Qt::Key_Backspace, Qt::NoModifier, "\b", false}, {Qt::Key_Minus, Qt::NoModifier, "-", true}};
    for (const auto& e : events) {
        QKeyEvent event(QEvent::KeyPress, e.key, e.modifiers, QString::fromLatin1(e.text));
        EXPECT_EQ(IsKeySuppressedByDigitFilter(&event), e.suppressed) << e.text;
    }
}

TEST(FormUtilsControls, FindControlByTagAndClassSearchesDepthFirst)
{
    QWidget form;
    auto* panel1 = new QFrame(&form);
    auto* panel2 = new QFrame(&form);
    auto* deep = new QLabel(panel1);
    // The button below gets tag 5 as well, so the tag alone is not enough and the class has to
    // decide between them.
    SetControlTag(deep, 5);
    auto* direct = new QLabel(&form);
    SetControlTag(direct, 6);
    auto* button = new QPushButton(panel2);
    SetControlTag(button, 5);
    auto* derived = new TTestStyledPanel(&form); // a QFrame by inheritance only
    SetControlTag(derived, 7);

    EXPECT_EQ(FindControlByTagAndClass(&form, 5, QLabel::staticMetaObject, true), deep);
    // With the last argument false only direct children count. The label with tag 5 sits one level
    // deeper, inside panel1, and is not found.
    EXPECT_EQ(FindControlByTagAndClass(&form, 5, QLabel::staticMetaObject, false), nullptr);
    EXPECT_EQ(FindControlByTagAndClass(&form, 6, QLabel::staticMetaObject, false), direct);
    EXPECT_EQ(FindControlByTagAndClass(&form, 5, QPushButton::staticMetaObject, true), button);
    EXPECT_EQ(FindControlByTagAndClass(&form, 7, QFrame::staticMetaObject, true), nullptr); // class exactly
    EXPECT_EQ(FindControlByTagAndClass(&form, 7, TTestStyledPanel::staticMetaObject, true), derived);
    EXPECT_EQ(FindControlByTagAndClass(nullptr, 5, QLabel::staticMetaObject, true), nullptr);
    (void)panel2;
}

TEST(FormUtilsControls, ParentsOfAControl)
{
    QWidget form;
    auto* panel = new TTestStyledPanel(&form);
    auto* inner = new QWidget(panel);
    auto* edit = new QLineEdit(inner);
    // The plain QWidget in between is passed over, and the styled panel matches because it derives
    // from QFrame. The search by tag differs here: it wants the exact class.
    EXPECT_EQ(FindParentOfClass(edit, QFrame::staticMetaObject), panel); // inheritance counts
    EXPECT_EQ(FindParentOfClass<TTestStyledPanel>(edit), panel);
    // The search begins with the control itself, so a control of the wanted class is its own
    // answer.
    EXPECT_EQ(FindParentOfClass(edit, QLineEdit::staticMetaObject), edit);
    EXPECT_EQ(FindParentOfClass(edit, QLabel::staticMetaObject), nullptr);
    EXPECT_EQ(FindParentOfClass(nullptr, QWidget::staticMetaObject), nullptr);
    EXPECT_EQ(GetTopParentControl(edit), &form);
    // A control without a parent is its own top, so the result is not null for a top-level form.
    EXPECT_EQ(GetTopParentControl(&form), &form);
}

TEST(FormUtilsControls, FocusOnlyWhenShowingAndEnabled)
{
    QWidget form;
    auto* panel = new QWidget(&form);
    auto* first = new QLineEdit(panel);
    auto* second = new QLineEdit(&form);
    // Children count as visible only once their window is shown, so without this line no control
    // would qualify for the focus.
    form.show();
    FocusControlIfShowing(second);
    // focusWidget() names the child that last received setFocus in this form, even when the window
    // is not the active one. That makes it steadier than hasFocus() on a test machine.
    EXPECT_EQ(form.focusWidget(), second);

    // The panel is disabled and later hidden, never the edit itself, so the check has to take the
    // parents' state into account.
    panel->setEnabled(false);
    FocusControlIfShowing(first);
    EXPECT_EQ(form.focusWidget(), second);
    panel->setEnabled(true);
    panel->hide();
    FocusControlIfShowing(first);
    EXPECT_EQ(form.focusWidget(), second);
    panel->show();
    FocusControlIfShowing(first);
    EXPECT_EQ(form.focusWidget(), first);
}

// ---- Bounds and centring -------------------------------------------------------------------

TEST(FormUtilsControls, ChildBoundsAndCentring)
{
    QWidget panel;
    panel.resize(200, 100);
    // Without children the result is an empty rectangle at the origin, and the margins of 5 are
    // not applied to it.
    EXPECT_EQ(GetChildControlsBounds(&panel, 5, 5), QRect(0, 0, 0, 0));

    auto* a = new QWidget(&panel);
    a->setGeometry(10, 10, 20, 20);
    auto* b = new QWidget(&panel);
    b->setGeometry(50, 30, 20, 20);
    auto* hidden = new QWidget(&panel);
    hidden->setGeometry(150, 80, 40, 40);
    hidden->hide();

    // The two shown children reach from 10 to 70 across and from 10 to 50 down, giving 60 by 40.
    // The hidden one at 150, 80 is left out.
    EXPECT_EQ(GetChildControlsBounds(&panel, 0, 0), QRect(10, 10, 60, 40));
    // The margins extend the left and top only: 10 - 5 = 5 and 10 - 3 = 7. Right and bottom stay
    // at 70 and 50, hence the size 65 by 43.
    EXPECT_EQ(GetChildControlsBounds(&panel, 5, 3), QRect(5, 7, 65, 43));

    CenterPanelContents(&panel, 0, 0);
    // dx = (200 - 60) / 2 - 10 = 60, dy = (100 - 40) / 2 - 10 = 20; hidden ones move too
    EXPECT_EQ(a->pos(), QPoint(70, 30));
    EXPECT_EQ(b->pos(), QPoint(110, 50));
    EXPECT_EQ(hidden->pos(), QPoint(210, 100));

    // Without centring the bounds go to the corner; a reserve shrinks the height.
    CenterChildControls(&panel, 20, false, QRect(70, 30, 60, 40), true);
    // The rectangle passed in is where the shown children lie after the centring above. The first
    // flag stands for the horizontal direction and is off, so dx = 0 - 70 = -70 and the left goes
    // from 70 to 0. The second, vertical flag is on, and 30 - 10 gives 20.
    EXPECT_EQ(a->pos(), QPoint(0, 20)); // dy = (100 - 20 - 40) / 2 - 30 = -10
}

TEST(FormUtilsControls, CentringTruncatesTowardZero)
{
    QWidget panel;
    panel.resize(50, 50);
    auto* wide = new QWidget(&panel);
    // The excess 50 - 61 = -11 is odd on purpose: with an even one, truncating and rounding down
    // would give the same offset.
    wide->setGeometry(0, 0, 61, 10);
    // (50 - 61) / 2 is -5 (toward zero), not -6
    CenterChildControls(&panel, 0, true, QRect(0, 0, 61, 10), false);
    EXPECT_EQ(wide->pos(), QPoint(-5, 0));
}

// ---- Copying controls ----------------------------------------------------------------------

TEST(FormUtilsControls, CloneControlTreeCopiesTheTreeOutOfView)
{
    QWidget form;
    auto* panel = new TTestStyledPanel(&form);
    panel->setObjectName(QStringLiteral("OrderPanel"));
    panel->StyleName = QStringLiteral("OrderBox");
    panel->setGeometry(5, 6, 300, 200);
    SetControlTag(panel, 3);
    auto* caption = new QLabel(QStringLiteral("Your order"), panel);
    caption->setObjectName(QStringLiteral("CaptionLabel"));
    caption->setToolTip(QStringLiteral("The order"));
    caption->setGeometry(10, 12, 100, 20);
    auto* ok = new QPushButton(QStringLiteral("OK"), panel);
    ok->setObjectName(QStringLiteral("OkButton"));
    ok->setEnabled(false);
    auto* inner = new QFrame(panel);
    inner->setObjectName(QStringLiteral("InnerPanel"));
    inner->setGeometry(0, 50, 200, 100);
    auto* edit = new QLineEdit(QStringLiteral("abc"), inner);
    edit->setObjectName(QStringLiteral("NameEdit"));
    edit->move(4, 40);
    auto* spin = new QSpinBox(inner);
    spin->setObjectName(QStringLiteral("CountSpin"));
    // The maximum of 20 differs from QSpinBox's default of 99, so finding it in the copy proves
    // that the range was carried over.
    spin->setRange(1, 20);
    spin->setValue(7);
    auto* gone = new QLabel(QStringLiteral("hidden"), panel);
    gone->setObjectName(QStringLiteral("HiddenLabel"));
    gone->hide();

    QWidget* copy = CloneControlTree(panel);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, panel);
    // The copy becomes a sibling of the original, not a child of it.
    EXPECT_EQ(copy->parentWidget(), &form);
    // Comparing meta-objects demands the exact class, and that is what makes the static_cast to
    // TTestStyledPanel below valid.
    EXPECT_EQ(copy->metaObject(), &TTestStyledPanel::staticMetaObject);
    EXPECT_EQ(copy->objectName(), QStringLiteral("OrderPanel"));
    EXPECT_EQ(static_cast<TTestStyledPanel*>(copy)->StyleName, QStringLiteral("OrderBox"));
    EXPECT_EQ(GetControlTag(copy), 3);
    // The left is kept while the top becomes 10000, which puts the copy far below the form's
    // visible area. Only the root of the tree is moved this way.
    EXPECT_EQ(copy->pos(), QPoint(5, 10000));
    EXPECT_EQ(copy->size(), QSize(300, 200));

    // Looking among direct children only proves that the label sits at the same level as in the
    // original, not merely somewhere in the copy.
    auto* copiedCaption = copy->findChild<QLabel*>(QStringLiteral("CaptionLabel"), Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(copiedCaption);
    EXPECT_EQ(copiedCaption->text(), QStringLiteral("Your order"));
    EXPECT_EQ(copiedCaption->toolTip(), QStringLiteral("The order"));
    EXPECT_EQ(copiedCaption->pos(), QPoint(10, 12));
    auto* copiedOk = copy->findChild<QPushButton*>(QStringLiteral("OkButton"));
    ASSERT_TRUE(copiedOk);
    EXPECT_FALSE(copiedOk->isEnabled());
    auto* copiedInner = copy->findChild<QFrame*>(QStringLiteral("InnerPanel"), Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(copiedInner);
    EXPECT_EQ(copiedInner->pos(), QPoint(0, 50)); // children keep their top
    auto* copiedEdit = copiedInner->findChild<QLineEdit*>(QStringLiteral("NameEdit"), Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(copiedEdit);
    EXPECT_EQ(copiedEdit->text(), QStringLiteral("abc"));
    EXPECT_EQ(copiedEdit->pos(), QPoint(4, 40));
    auto* copiedSpin = copiedInner->findChild<QSpinBox*>(QStringLiteral("CountSpin"));
    ASSERT_TRUE(copiedSpin);
    EXPECT_EQ(copiedSpin->value(), 7);
    EXPECT_EQ(copiedSpin->maximum(), 20);
    // The spin box's own editor is not copied a second time.
    EXPECT_EQ(copiedSpin->findChildren<QLineEdit*>().size(), 1);
    auto* copiedGone = copy->findChild<QLabel*>(QStringLiteral("HiddenLabel"));
    ASSERT_TRUE(copiedGone);
    // isHidden() reports an explicit hide. isVisible() would prove nothing, as the form is never
    // shown and is false for each of its children.
    EXPECT_TRUE(copiedGone->isHidden());
    // The original is untouched.
    EXPECT_EQ(panel->pos(), QPoint(5, 6));
    // Caption, button, inner frame and hidden label: nothing was added to the original or taken
    // out of it.
    EXPECT_EQ(panel->children().size(), 4);
}

TEST(FormUtilsControls, CloneComponentNeedsAWayToMakeTheClass)
{
    QWidget parent;
    TTestPlainControl plain;
    EXPECT_EQ(CloneComponent(&plain, &parent), nullptr); // no invokable constructor, not registered
    TTestRegisteredControl control;
    control.setObjectName(QStringLiteral("Plain"));
    // The factory supplies what the meta-object lacks. It captures nothing, so it stays valid
    // after this test however long it is kept.
    RegisterCloneableClass(TTestRegisteredControl::staticMetaObject,
                           [](QWidget* p) -> QWidget* { return new TTestRegisteredControl(p); });
    QWidget* copy = CloneComponent(&control, &parent);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->metaObject(), &TTestRegisteredControl::staticMetaObject);
    // A factory only makes an empty control; the name shows that the properties are copied on this
    // path too.
    EXPECT_EQ(copy->objectName(), QStringLiteral("Plain"));
    EXPECT_EQ(copy->parentWidget(), &parent);
    EXPECT_EQ(CloneComponent(nullptr, &parent), nullptr);
}

// ---- Tab orders ----------------------------------------------------------------------------

std::vector<TTabOrderItem*> Pointers(std::vector<TTabOrderItem>& items)
{
    // The pointers refer to the caller's elements, so the vector must not grow while they are in
    // use. Numbers are written through them, and the tests read them back by index from the
    // vector, whose order stays put even if the pointers get sorted.
    std::vector<TTabOrderItem*> result;
    for (auto& item : items)
        result.push_back(&item);
    return result;
}

TEST(FormUtilsTabOrder, PositionOrderHasAFourPixelRowTolerance)
{
    const struct {
        // The expected value is -1 when a comes first, 1 when b does and 0 when neither does. Tops
        // 100 and 103 differ by 3 and share a row, so the left decides; 100 and 104 differ by 4,
        // so the top decides and the left no longer matters.
        int topA, leftA, topB, leftB, expected;
    } cases[] = {
        {100, 200, 102, 10, 1},  // same row: the one at left 10 first
        {100, 10, 103, 200, -1},
        {100, 10, 104, 5, -1},   // 4 pixels lower is the next row
        {104, 5, 100, 10, 1},
        {100, 10, 100, 13, 0},   // within 4 pixels both ways: equal
        {100, 10, 100, 14, -1},
    };
    for (const auto& c : cases) {
        TTabOrderItem a, b;
        a.Top = c.topA, a.Left = c.leftA, b.Top = c.topB, b.Left = c.leftB;
        EXPECT_EQ(CompareTabPosition(a, b), c.expected) << c.topA << "," << c.leftA << " vs " << c.topB << "," << c.leftB;
    }
}

TEST(FormUtilsTabOrder, ArrangeTabOrderNumbersTabStopsInPositionOrder)
{
    std::vector<TTabOrderItem> items(2);
    // The values are left, top, width, height, tab stop and the present tab order.
    items[0] = {200, 100, 80, 20, true, 0};
    items[1] = {10, 102, 80, 20, true, 1};
    auto pointers = Pointers(items);
    // The result is the last number given out, not the next free one: two items from 0 on end at
    // 1.
    EXPECT_EQ(ArrangeTabOrder(0, pointers), 1);
    EXPECT_EQ(items[1].TabOrder, 0); // left 10 first in the row
    EXPECT_EQ(items[0].TabOrder, 1);

    // A negative start begins at the smallest order of a tab stop.
    std::vector<TTabOrderItem> three(3);
    three[0] = {10, 10, 50, 20, true, 5};
    three[1] = {10, 40, 50, 20, true, 3};
    three[2] = {10, 70, 50, 20, true, 7};
    auto p3 = Pointers(three);
    // The smallest order present is 3, so the three rows get 3, 4 and 5, whatever order each had
    // before.
    EXPECT_EQ(ArrangeTabOrder(-1, p3), 5);
    EXPECT_EQ(three[0].TabOrder, 3);
    EXPECT_EQ(three[1].TabOrder, 4);
    EXPECT_EQ(three[2].TabOrder, 5);

    // Controls without a tab stop keep their order and get none.
    std::vector<TTabOrderItem> labels(2);
    labels[0] = {10, 10, 50, 20, false, 9};
    labels[1] = {10, 40, 50, 20, false, 8};
    auto pl = Pointers(labels);
    // -1 says that no number was given out. The start value of 2 is not returned, so a caller
    // cannot take the result for a used number.
    EXPECT_EQ(ArrangeTabOrder(2, pl), -1);
    EXPECT_EQ(labels[0].TabOrder, 9);
    std::vector<TTabOrderItem*> none;
    EXPECT_EQ(ArrangeTabOrder(2, none), -1);
}

TEST(FormUtilsTabOrder, GroupedTabOrderNumbersColumnByColumn)
{
    // Two columns of labels and edits, given mixed up.
    std::vector<TTabOrderItem> items = {
        {300, 40, 100, 20, true, 0},  {10, 70, 90, 20, true, 0},   {10, 10, 90, 20, false, 0},
        {300, 10, 100, 20, false, 0}, {10, 40, 90, 20, true, 0},   {300, 70, 100, 20, true, 0},
    };
    auto pointers = Pointers(items);
    // The columns span 10 to 100 and 300 to 400. The labels help to form them but use up no
    // number, so the four edits get 0 to 3.
    EXPECT_EQ(AssignGroupedTabOrder(0, pointers), 3);
    EXPECT_EQ(items[4].TabOrder, 0); // left column, top to bottom
    EXPECT_EQ(items[1].TabOrder, 1);
    EXPECT_EQ(items[0].TabOrder, 2); // then the right column
    EXPECT_EQ(items[5].TabOrder, 3);

    std::vector<TTabOrderItem*> none;
    // With nothing to number, the result is the one before the start, 4 - 1 = 3, so adding 1 gives
    // the start again. A negative start stays -1 instead of going to -2. ArrangeTabOrder answers
    // -1 in both cases.
    EXPECT_EQ(AssignGroupedTabOrder(4, none), 3);
    EXPECT_EQ(AssignGroupedTabOrder(-1, none), -1);
}

TEST(FormUtilsTabOrder, ColumnsThatGrowTogetherAreMerged)
{
    // Columns at 10-60 and 100-150 become one when a wide control spans both.
    std::vector<TTabOrderItem> items = {
        {10, 10, 50, 20, true, 0}, {100, 10, 50, 20, true, 0}, {40, 40, 80, 20, true, 0}, {10, 70, 50, 20, true, 0}};
    TSortedTabGroupList groups;
    for (auto& item : items)
        groups.AddItem(&item);
    // The third item spans 40 to 120 and overlaps both columns, but adding it only widens one of
    // them. Joining columns that have come to overlap is left to MergeGroups.
    EXPECT_EQ(groups.Groups.size(), 2u);
    groups.MergeGroups();
    ASSERT_EQ(groups.Groups.size(), 1u);
    EXPECT_EQ(groups.Groups[0]->Count(), 4);
    EXPECT_EQ(groups.Groups[0]->SpanLeft, 10);
    EXPECT_EQ(groups.Groups[0]->SpanRight, 150);

    auto pointers = Pointers(items);
    // The rows lie at 10, 40 and 70, with two items in the first. If the columns had stayed apart,
    // items[1] could not be numbered between items[0] and items[3].
    EXPECT_EQ(AssignGroupedTabOrder(0, pointers), 3); // one column, rows in order
    EXPECT_EQ(items[0].TabOrder, 0);
    EXPECT_EQ(items[1].TabOrder, 1);
    EXPECT_EQ(items[2].TabOrder, 2);
    EXPECT_EQ(items[3].TabOrder, 3);
}

TEST(FormUtilsTabOrder, AColumnWithoutTabStopsDoesNotRestartTheNumbering)
{
    std::vector<TTabOrderItem> items = {
        {10, 10, 50, 20, true, 0}, {200, 10, 50, 20, false, 0}, {400, 10, 50, 20, true, 0}};
    auto pointers = Pointers(items);
    // The middle column holds only an item without a tab stop and yields no number. The last
    // number, 4, has to be carried across it so that the third column goes on with 5.
    EXPECT_EQ(AssignGroupedTabOrder(4, pointers), 5);
    EXPECT_EQ(items[0].TabOrder, 4);
    EXPECT_EQ(items[2].TabOrder, 5);
}

TEST(FormUtilsTabOrder, WidgetsGetTheirOrderAndFocusChain)
{
    QWidget form;
    auto* right = new QLineEdit(&form);
    right->setGeometry(200, 100, 80, 20);
    auto* left = new QLineEdit(&form);
    left->setGeometry(10, 102, 80, 20);
    auto* label = new QLabel(&form); // no tab focus
    label->setGeometry(10, 10, 80, 20);
    auto* below = new QLineEdit(&form);
    below->setGeometry(10, 150, 80, 20);
    // A dynamic property takes this edit out of the numbering although a QLineEdit accepts tab
    // focus by itself.
    below->setProperty("TabStop", false);

    // Only two of the four widgets take part, so the last number is 1. Tops 100 and 102 form one
    // row, which puts the left one first.
    EXPECT_EQ(ArrangeTabOrder(0, std::vector<QWidget*>{right, left, label, below}), 1);
    EXPECT_EQ(left->property("TabOrder").toInt(), 0);
    EXPECT_EQ(right->property("TabOrder").toInt(), 1);
    // An invalid value means the property was never set, which is different from an order of 0.
    EXPECT_FALSE(label->property("TabOrder").isValid());
    // The edits were created with the right one first, and Qt's chain follows creation. This holds
    // only if the chain was really rearranged.
    EXPECT_EQ(left->nextInFocusChain(), right);
}

// ---- Sliding animation ---------------------------------------------------------------------

struct FakeClock {
    int64_t now = 1000;
    int64_t step = 50; // milliseconds per reading
    int64_t operator()()
    {
        // Returns the present reading and only then advances, so two readings in a row always
        // differ by one step: 1000, then 1050.
        const int64_t t = now;
        now += step;
        return t;
    }
};

TEST(FormUtilsAnimation, TenPixelsStopOneStepShortAndFinishOnce)
{
    QWidget parent;
    parent.resize(300, 300);
    auto* a = new QWidget(&parent);
    a->setGeometry(0, 0, 50, 50);
    auto* b = new QWidget(&parent);
    b->setGeometry(100, 0, 50, 50);
    TControlMoveAnimator animator(a);
    animator.AddControl(b);
    // Shared, because the function given to SetClock may be copied; each copy then advances the
    // same time.
    auto clock = std::make_shared<FakeClock>();
    animator.SetClock([clock] { return (*clock)(); });
    int finished = 0;
    int finishedTag = 0;
    std::vector<int> tops;
    animator.OnFinished = [&](TControlMoveAnimator* which, int tag) {
        EXPECT_EQ(which, &animator);
        ++finished;
        finishedTag = tag;
    };
    animator.Start(42, 0, 0); // keeps direction 1 (down) and distance 10
    EXPECT_FALSE(a->isEnabled());
    EXPECT_FALSE(b->isEnabled());
    ASSERT_TRUE(test::WaitUntil([&] {
        // Records the position at each poll so that the check at the end also covers the way
        // there, not just the resting place.
        tops.push_back(a->y());
        return finished > 0;
    }, 5000));
    // Further turns of the event loop give a second finish the chance to show up before the count
    // is checked.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(finishedTag, 42);
    // With 50 ms per step the steps are 1,1,1,1,2,1,1,1 pixels: 9, and the last one is not made.
    EXPECT_EQ(a->y(), 9);
    EXPECT_EQ(b->y(), 9);
    EXPECT_EQ(b->x(), 100);
    for (int top : tops)
        EXPECT_NE(top, 10);
}

TEST(FormUtilsAnimation, TimeAccumulatesWhileTooShortForAPixel)
{
    QWidget parent;
    auto* a = new QWidget(&parent);
    a->setGeometry(100, 0, 50, 50);
    TControlMoveAnimator animator(a);
    auto clock = std::make_shared<FakeClock>();
    clock->step = 0; // time stands still
    animator.SetClock([clock] { return (*clock)(); });
    bool finished = false;
    animator.OnFinished = [&](TControlMoveAnimator*, int) { finished = true; };
    animator.Start(1, 4, 30); // left, 30 pixels
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(a->x(), 100); // no time, no movement, but the animation keeps going
    EXPECT_FALSE(finished);

    // The running animator sees the change because its clock function shares this object with the
    // test.
    clock->step = 40;
    ASSERT_TRUE(test::WaitUntil([&] { return finished; }, 5000));
    EXPECT_LT(a->x(), 100);
    EXPECT_GT(a->x(), 70); // never the whole distance
    // Values other than 0 given to Start replace the stored direction and distance, and they
    // remain there after the animation.
    EXPECT_EQ(animator.Direction, 4);
    EXPECT_EQ(animator.Distance, 30);
}

TEST(FormUtilsAnimation, AStepBeyondTheDistanceFinishesWithoutMoving)
{
    QWidget parent;
    auto* panel = new QWidget(&parent);
    panel->setProperty("Align", QStringLiteral("alClient"));
    panel->setGeometry(0, 20, 50, 50);
    TControlMoveAnimator animator(panel);
    animator.Factor = 100; // a huge speed: the first step passes the distance
    auto clock = std::make_shared<FakeClock>();
    animator.SetClock([clock] { return (*clock)(); });
    int finished = 0;
    animator.OnFinished = [&](TControlMoveAnimator*, int) { ++finished; };
    animator.Start(0, 2, 10);
    // Checked before the event loop runs, so Start itself has to release the alignment and not the
    // first step.
    EXPECT_EQ(panel->property("Align").toString(), QStringLiteral("alNone")); // the geometry lets it move
    ASSERT_TRUE(test::WaitUntil([&] { return finished == 1; }, 5000));
    // The finish is reported although the panel never moved, so a caller must not take OnFinished
    // as a sign that the target was reached.
    EXPECT_EQ(panel->y(), 20);
}

TEST(FormUtilsAnimation, NothingHappensWithoutAFirstControl)
{
    TControlMoveAnimator animator(nullptr);
    bool finished = false;
    animator.OnFinished = [&](TControlMoveAnimator*, int) { finished = true; };
    animator.Start(1, 1, 10);
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    // Without a first control there is not even a finish call, so code waiting for OnFinished
    // would wait for good.
    EXPECT_FALSE(finished);
}

TEST(FormUtilsAnimation, ControlMoveSettings)
{
    TControlMove move;
    EXPECT_FALSE(move.IsActive());
    TControlMove other;
    other.MoveDirection = mdRightLeft;
    other.MovePixel = 120;
    other.MovePixelPerMilliSecond = 0.5;
    other.OnAnimationComplete = [](QObject*) {};
    move.CopyFrom(other);
    EXPECT_TRUE(move.IsActive());
    EXPECT_EQ(move.MoveDirection, mdRightLeft);
    EXPECT_EQ(move.MovePixel, 120);
    EXPECT_DOUBLE_EQ(move.MovePixelPerMilliSecond, 0.5);
    // CopyFrom takes over the settings but leaves the callback behind, so the copy does not notify
    // the other object's listener.
    EXPECT_FALSE(static_cast<bool>(move.OnAnimationComplete));
    // The number matters as well as the name: Start takes the direction as a plain int, and 4 is
    // the value that moves a control to the left.
    EXPECT_EQ(static_cast<int>(mdRightLeft), 4);
}

} // namespace
} // namespace woc

#include "form_utils_test.moc"
