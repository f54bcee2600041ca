// The editor's QActions made from the table: 101 uniquely named actions with the captions and
// shortcuts the photo book page shows, the states the rules compute, the exclusive brightness
// group, handler hooks, the idle update, and shortcuts that act only in their own view (no
// ambiguous shortcut, and a text edit keeps Ctrl+C).
#include "editor/photobook/editor_actions.h"

#include "common/hang_guard.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QLineEdit>
#include <QMimeData>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <stdexcept>

namespace woc::test {
namespace {

using A = TEditorAction;

TEST(EditorActionsTest, OneHundredAndOneUniquelyNamedActionsFromTheTable)
{
    TEditorActions actions;
    QSet<QString> names;
    // Every index below the count is cast to the enumeration, so its values have to run from 0
    // without gaps. The set drops duplicates, so two actions sharing a name would make it smaller
    // than 101.
    for (int i = 0; i < kEditorActionCount; ++i)
        names.insert(actions.Action(A(i))->objectName());
    EXPECT_EQ(names.size(), 101);
    // Counting the child objects shows that the actions belong to this object and that no further
    // QAction is created beside the table.
    EXPECT_EQ(actions.findChildren<QAction*>().size(), 101);

    // Captions as the page shows them, including the two actions sharing one caption and the
    // captionless ones.
    const struct {
        const char* Name;
        const char* Caption;
    } captions[] = {
        {"ActionPageAdd", "Insert doublepage"},
        {"ActionPageNext", ""},
        {"ActionGraphicEdit", "Edit..."},
        {"ActionPictureAreaHandling", "Delete"},
        {"ActionBrightnessMinus75", "-75%"},
        {"ActionTransferPicToBkGndToAll", "Insert picture as background for all pages"},
        {"ActionToggleQuillmarProductsMode", "Auto-Layout"},
        {"ActionSaveAsReduced", "Save[RED.]"},
        {"ActionINTERNALQSRenderToBitmap", "QS/DEBUG: RenderToBitmap"},
        {"ActionDVDImageDown", "Move down"},
    };
    for (const auto& c : captions) {
        SCOPED_TRACE(c.Name);
        QAction* action = actions.FindAction(QString::fromLatin1(c.Name));
        // This has to stop the test, since the next line uses the pointer.
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), QString::fromUtf8(c.Caption));
    }

    // Exactly these carry shortcuts.
    const QMap<QString, QString> shortcuts = {
        {"ActionSelectAllThumbs", "Ctrl+A"}, {"ActionRefreshThumbs", "F5"},  {"ActionRefreshFileSystemViews", "F5"},
        {"ActionTVShowPreview", "Ctrl+O"},   {"ActionClipboardCopy", "Ctrl+C"}, {"ActionClipboardCut", "Ctrl+X"},
        {"ActionClipboardPaste", "Ctrl+V"},
    };
    // Walks over all actions, not just the listed ones: value() gives an empty string for a name
    // outside the map, so an unexpected shortcut fails as well. PortableText keeps the key names
    // independent of platform and language.
    for (int i = 0; i < kEditorActionCount; ++i) {
        const QAction* action = actions.Action(A(i));
        SCOPED_TRACE(action->objectName().toStdString());
        EXPECT_EQ(action->shortcut().toString(QKeySequence::PortableText), shortcuts.value(action->objectName()));
    }
}

TEST(EditorActionsTest, StartStatesAndCategories)
{
    TEditorActions actions;
    // These start hidden before any rules have run.
    for (const A hidden : {A::ActionLayoutFree, A::ActionHomePrint, A::ActionToggleQuillmarProductsMode})
        EXPECT_FALSE(actions.Action(hidden)->isVisible()) << actions.Action(hidden)->objectName().toStdString();
    EXPECT_TRUE(actions.Action(A::ActionToggleOstrevoMode)->isChecked());
    EXPECT_TRUE(actions.Action(A::ActionLayoutFixed)->isVisible());
    EXPECT_EQ(actions.Action(A::ActionRemoveDeco)->property("Category").toString(), QStringLiteral("DecoEffect"));
    EXPECT_EQ(actions.Action(A::ActionLayoutFree)->toolTip(),
              QStringLiteral("Activate free layout of photos and text here"));
}

TEST(EditorActionsTest, ActionsFollowTheComputedStates)
{
    TEditorActions actions;
    // Starting from the current states means that the changes below are the only differences
    // ApplyStates has to carry over.
    TActionStates states = actions.States();
    states[A::ActionPageAdd].Enabled = false;
    states[A::ActionPastePage].Visible = false; // hidden but enabled: the rules read it
    states[A::ActionPastePage].Enabled = true;
    states[A::ActionLayoutFixed].Checked = true;
    states[A::ActionUndo].Hint = QStringLiteral("Undo Delete");
    actions.ApplyStates(states);
    EXPECT_FALSE(actions.Action(A::ActionPageAdd)->isEnabled());
    EXPECT_FALSE(actions.Action(A::ActionPastePage)->isVisible());
    EXPECT_TRUE(actions.Action(A::ActionLayoutFixed)->isChecked());
    EXPECT_EQ(actions.Action(A::ActionUndo)->toolTip(), QStringLiteral("Undo Delete"));
    // Compares the full set read back from the actions, so a value lost on the way, such as the
    // hidden but enabled pair, fails here.
    EXPECT_EQ(actions.States(), states);

    // A click toggles a checkable action; the next update starts from that.
    actions.Action(A::ActionLayoutFixed)->trigger();
    EXPECT_FALSE(actions.States()[A::ActionLayoutFixed].Checked);
}

TEST(EditorActionsTest, BrightnessActionsAreOneExclusiveGroup)
{
    TEditorActions actions;
    EXPECT_EQ(actions.BrightnessGroup()->actions().size(), 7);
    EXPECT_TRUE(actions.BrightnessGroup()->isExclusive());
    // Two triggers in a row are needed: the second has to take the check mark away from the first.
    actions.Action(A::ActionBrightnessPlus25)->trigger();
    actions.Action(A::ActionBrightnessMinus50)->trigger();
    EXPECT_TRUE(actions.Action(A::ActionBrightnessMinus50)->isChecked());
    EXPECT_FALSE(actions.Action(A::ActionBrightnessPlus25)->isChecked());
}

TEST(EditorActionsTest, HandlerHooksAreSharedByNameAndContainFailures)
{
    TEditorActions actions;
    int freeLayout = 0;
    // Both layout actions run the hook under this one name, so triggering each of them once counts
    // to 2.
    actions.SetHandler("ActionLayoutFreeExecute", [&] { ++freeLayout; });
    actions.Action(A::ActionLayoutFree)->trigger();
    actions.Action(A::ActionLayoutFixed)->trigger();
    EXPECT_EQ(freeLayout, 2);

    // The trigger reaches the hook through Qt's signal dispatch, and exceptions must not travel
    // through that, so they have to be caught around the hook.
    actions.SetHandler("ActionSaveExecute", [] { throw std::runtime_error("disk gone"); });
    actions.Action(A::ActionSave)->trigger(); // logged, not thrown through the dispatch
    actions.Action(A::ActionPageAdd)->trigger(); // no hook yet: nothing happens

    bool shape = false;
    actions.SetHandler("ActionSetCircularShapeExecute", [&] { shape = true; });
    // The return value tells whether a hook is registered under the name; the square shape has
    // none and gives false.
    EXPECT_TRUE(actions.RunHandler("ActionSetCircularShapeExecute"));
    EXPECT_TRUE(shape);
    EXPECT_FALSE(actions.RunHandler("ActionSetSquareShapeExecute"));
}

TEST(EditorActionsTest, TheIdleUpdateRunsWhenTheLoopWaits)
{
    // loop.exec() ends through the quit() in the idle update, so an update that did not run would
    // leave the test waiting; the guard is there for that.
    TWatchdog guard(30);
    TEditorActions actions;
    QEventLoop loop;
    int runs = 0;
    actions.SetIdleUpdate([&] {
        ++runs;
        TEditorSnapshot s;
        s.DesignerBound = s.DesignerShowsPage = true;
        s.IsPhotoBook = true;
        s.Pages.resize(3);
        s.ThumbCount = 3;
        // Entry 0 of 3 has no previous page but a next one, which the two checks at the end
        // confirm.
        s.CurrentPageIndex = 0;
        actions.RunUpdate(s);
        loop.quit();
    });
    // Many posted events, one idle pass after them.
    for (int i = 0; i < 50; ++i)
        QTimer::singleShot(0, &actions, [] {});
    loop.exec();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(actions.Action(A::ActionPagePrevious)->isEnabled()); // on the first page
    EXPECT_TRUE(actions.Action(A::ActionPageNext)->isEnabled());
    // The update refers to runs and loop, which are destroyed before actions, so it is removed
    // while they still exist.
    actions.SetIdleUpdate({});
}

// Collects Qt's log messages while it lives and puts the former handler back afterwards. Messages
// are not passed on in between.
class TMessageCatcher {
public:
    TMessageCatcher() { s_messages.clear(); m_previous = qInstallMessageHandler(&Catch); }
    ~TMessageCatcher() { qInstallMessageHandler(m_previous); }
    // Static because Qt takes a plain function pointer as handler, with no object attached. Two
    // catchers alive at once would share this list, and the second would clear it.
    static QStringList s_messages;

private:
    static void Catch(QtMsgType, const QMessageLogContext&, const QString& text) { s_messages << text; }
    QtMessageHandler m_previous;
};
QStringList TMessageCatcher::s_messages;

// A window with the designer, the picture view, the folder tree and a text edit.
class EditorShortcutsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Window.resize(400, 300);
        for (QWidget* w : {&Designer, &PictureView, &FolderTree}) {
            w->setParent(&Window);
            // A plain QWidget has no focus policy by default, while QLineEdit brings its own.
            w->setFocusPolicy(Qt::StrongFocus);
        }
        Edit.setParent(&Window);
        // Each view is attached to its own scope, which keeps the two F5 actions apart. The text
        // edit is attached to none.
        Actions.AttachToView(TActionShortcutScope::Designer, &Designer);
        Actions.AttachToView(TActionShortcutScope::PictureView, &PictureView);
        Actions.AttachToView(TActionShortcutScope::FolderTree, &FolderTree);
        Actions.AttachToWindow(&Window);
        // The lambda copies the pointer, which stays valid because it points to a string literal.
        // Each hook just records its name.
        for (const char* name : {"ActionClipboardCopyExecute", "ActionRefreshThumbsExecute",
                                 "ActionRefreshFileSystemViewsExecute", "ActionSelectAllThumbsExecute",
                                 "ActionTVShowPreviewExecute"})
            Actions.SetHandler(name, [this, name] { Runs << QString::fromLatin1(name); });
        Window.show();
        Window.activateWindow();
        // Keyboard focus and shortcuts need an active window; if this fails, the test body does
        // not run.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
    }

    void Press(QWidget& target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The focus decides which view's shortcuts apply, so it is set and its events are handled
        // before the key is sent.
        target.setFocus();
        QCoreApplication::processEvents();
        QTest::keyClick(&target, key, modifiers);
    }

    // Declared first, so it is constructed before the widgets and actions and catches messages
    // from their setup too.
    TMessageCatcher Messages;
    // Has to stay above the widgets that become its children. Members are destroyed in reverse
    // order, so the children leave the window before it goes; otherwise its destructor would
    // delete objects it does not own.
    QWidget Window;
    QWidget Designer, PictureView, FolderTree;
    QLineEdit Edit;
    TEditorActions Actions;
    QStringList Runs;
};

TEST_F(EditorShortcutsTest, EachViewGetsItsOwnKeysWithoutAmbiguity)
{
    const struct {
        const char* Name;
        QWidget* Target;
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        // An empty name means that no hook may run, for keys that belong to another view.
        const char* Expected;
    } cases[] = {
        {"F5 in the picture view", &PictureView, Qt::Key_F5, Qt::NoModifier, "ActionRefreshThumbsExecute"},
        {"F5 in the folder tree", &FolderTree, Qt::Key_F5, Qt::NoModifier, "ActionRefreshFileSystemViewsExecute"},
        {"Ctrl+A in the picture view", &PictureView, Qt::Key_A, Qt::ControlModifier, "ActionSelectAllThumbsExecute"},
        {"Ctrl+C in the designer", &Designer, Qt::Key_C, Qt::ControlModifier, "ActionClipboardCopyExecute"},
        {"Ctrl+O in the picture view", &PictureView, Qt::Key_O, Qt::ControlModifier, "ActionTVShowPreviewExecute"},
        {"Ctrl+O in the designer", &Designer, Qt::Key_O, Qt::ControlModifier, ""},
        {"Ctrl+C in the picture view", &PictureView, Qt::Key_C, Qt::ControlModifier, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Runs.clear();
        Press(*c.Target, c.Key, c.Modifiers);
        // The names are joined, so two hooks answering one key would also fail.
        EXPECT_EQ(Runs.join(QLatin1Char(',')).toStdString(), std::string(c.Expected));
    }
    // Qt logs a warning when a key matches several shortcuts. Leaving out the first letter finds
    // the word with either capitalisation.
    for (const QString& message : TMessageCatcher::s_messages)
        EXPECT_FALSE(message.contains(QLatin1String("mbiguous"))) << message.toStdString();
}

TEST_F(EditorShortcutsTest, ATextEditKeepsItsClipboardKeys)
{
    Edit.setText(QStringLiteral("Summer 2026"));
    Edit.selectAll();
    // Emptied first, so that text from before cannot satisfy the check below.
    QApplication::clipboard()->clear();
    Press(Edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Summer 2026"));
    EXPECT_TRUE(Runs.isEmpty());
    // Ctrl+A belongs to the picture view's select-all action, which must stay quiet while the edit
    // has the focus.
    Press(Edit, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(Runs.isEmpty());
}

TEST(EditorClipboardTest, TheSystemClipboardCarriesPrivateFormatsUnderTheirNamesBesideTheText)
{
    TSystemClipboard clipboard;
    TClipboardContent content;
    // The length is given because the data contains zero bytes, and without it the array would end
    // at the first one.
    content.Formats.emplace_back(QLatin1String(kClipboardFormatLabel), QByteArray("<\0l\0/\0>\0", 8));
    content.Text = QStringLiteral("Summer");
    ASSERT_TRUE(clipboard.Put(content));
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    // Read through Qt directly and not through the class under test, which shows the name under
    // which the format really lies on the clipboard.
    EXPECT_TRUE(data->hasFormat(QLatin1String(kClipboardFormatLabel))) << "another instance finds it by name";
    EXPECT_EQ(data->text(), QStringLiteral("Summer"));
    EXPECT_TRUE(clipboard.HasFormat(QLatin1String(kClipboardFormatLabel)));
    EXPECT_EQ(clipboard.Data(QLatin1String(kClipboardFormatLabel)), QByteArray("<\0l\0/\0>\0", 8));
    EXPECT_FALSE(clipboard.HasFormat(QLatin1String(kClipboardFormatPrintDef)));
    EXPECT_TRUE(clipboard.Data(QLatin1String(kClipboardFormatPrintDef)).isEmpty());
    // Cleared behind the back of the object, so HasFormat has to ask the live clipboard and not
    // remember what Put stored.
    QApplication::clipboard()->clear();
    EXPECT_FALSE(clipboard.HasFormat(QLatin1String(kClipboardFormatLabel)));
}

} // namespace
} // namespace woc::test
