// The application object's side of the picture views: captions, usage hints, the view
// grouping and the folder tree's start.

#include "app/core/language_texts.h"
#include "app/core/picture_views.h"
#include "app/core/reg_configuration.h"
#include "app/core/woc_app.h"
#include "foundation/files/registry.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTemporaryDir>
#include <QWidget>

#include <vector>

namespace woc {
namespace {

// Captions count the selected pictures, or all pictures when none is selected: 3 of 10 reads "3
// photos", 0 of 10 reads "10 photos". Only a count of 1 takes the singular, so an empty view reads
// "0 photos". The tests below carry such rules on to the application object, which reads stored
// settings, passes them to fake views and a fake folder tree, and tells open windows when the
// grouping has changed.
TEST(PictureViewsTest, CountCaption)
{
    struct Case {
        int selected;
        int images;
        const char* caption;
    };
    const Case cases[] = {{3, 10, "3 photos"}, {0, 10, "10 photos"}, {0, 1, "1 photo"}, {1, 5, "1 photo"},
                          {0, 0, "0 photos"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(SelectionCountCaption(c.selected, c.images), QString::fromUtf8(c.caption));
    }
}

TEST(PictureViewsTest, UsageText)
{
    struct Case {
        std::vector<TFileUsageEntry> entries;
        const char* text;
    };
    // The count stands in brackets only when it is above 1, so 2 gives "Cover(2)" and 1 gives a
    // plain "4". A page of 0 or -1 reads "Cover", and an entry with its own text shows that text
    // in place of the page number. An empty list gives no heading either.
    const Case cases[] = {
        {{}, ""},
        {{{"Books", 0, {}, 2}, {"Books", 4, {}, 1}}, "\r\n\r\nUsed on the following pages:\r\nCover(2),4"},
        {{{"Prints", 1, QStringLiteral("10x15"), 3}, {"Books", -1, {}, 1}}, "\r\n\r\nUsed on:\r\n10x15(3),Cover"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TFileUsageList list;
        for (const TFileUsageEntry& e : c.entries)
            list.Add(e);
        EXPECT_EQ(FileUsageText(list), QString::fromUtf8(c.text));
    }
}

// Keeps the four grouping values in one array, in the order group criterion, group order, sort
// criterion, sort order. The grouping test fills and reads the array by index, so this order must
// match its list of setting names. Regrouping is only counted.
class TFakeEngine : public IGroupImagesEngine {
public:
    int32_t GroupCriterion() const override { return Values[0]; }
    int32_t GroupOrder() const override { return Values[1]; }
    int32_t SortCriterion() const override { return Values[2]; }
    int32_t SortOrder() const override { return Values[3]; }
    void SetGroupCriterion(int32_t v) override { Values[0] = v; }
    void SetGroupOrder(int32_t v) override { Values[1] = v; }
    void SetSortCriterion(int32_t v) override { Values[2] = v; }
    void SetSortOrder(int32_t v) override { Values[3] = v; }
    void MarkForRegroup() override { ++Marks; }
    void Regroup() override { ++Regroups; }
    int32_t Values[4] = {0, 0, 0, 0};
    int Marks = 0;
    int Regroups = 0;
};

// Remember starts true and Captions false, the opposite of what the grouping test expects after
// activation, so a call that never comes is noticed.
class TFakeView : public IImageViewEx {
public:
    IGroupImagesEngine* GroupingEngine() override { return &Engine; }
    IImageRotationBar* RotationBar() override { return nullptr; }
    int Tag() const override { return ViewTag; }
    void SetShowCaptions(bool show) override { Captions = show; }
    void SetIncludeSubfolders(bool include) override { Subfolders = include; }
    void SetRememberSelection(bool remember) override { Remember = remember; }
    int GetImageCount() const override { return 0; }
    int GetSelectedCount() const override { return 0; }
    TFakeEngine Engine;
    int ViewTag = 0;
    bool Captions = false;
    bool Subfolders = false;
    bool Remember = true;
};

// Holds the root as one value from which all three root questions are answered, so at most one of
// them is true. At rFolder, the starting value, all three are false.
class TFakeTreeServer : public ITreeViewServer {
public:
    enum TRoot { rDesktop, rHome, rClipboard, rFolder };
    void SetRememberedPath(const QString& path) override { Remembered = path; }
    void SetPicturesFolder(const QString&) override {}
    void SetChangeCallback(std::function<void()> callback) override { Changed = std::move(callback); }
    bool IsRootDesktop() const override { return Root == rDesktop; }
    bool IsRootHomeFolder() const override { return Root == rHome; }
    void ResetRootToDesktop() override { Root = rDesktop; }
    void SetRootToHomeFolder() override { Root = rHome; }
    // A root marked as changed is kept as the clipboard, which is the state the Clipboard menu
    // entry has to reach.
    void MarkRootChanged() override { Root = rClipboard; }
    bool IsRootChangedElsewhere() const override { return Root == rClipboard; }
    void BindTreeView(QWidget* view, bool) override { Bound = view; }
    QWidget* BoundTreeView() const override { return Bound; }
    // Notes the folder in any case but reports success only when a tree view is bound.
    bool OpenFolder(const QString& folder) override
    {
        Pending = folder;
        return Bound != nullptr;
    }
    TRoot Root = rFolder;
    QString Remembered;
    QString Pending;
    QWidget* Bound = nullptr;
    std::function<void()> Changed;
};

class TFakeViewServices : public IAppViewServices {
public:
    // Hands out the address of a member, so the server belongs to this object and the application
    // must not delete it.
    ITreeViewServer* MakeTreeViewServer() override { return &Server; }
    TFakeTreeServer Server;
    void MakeRotationBar(QWidget*, IImageViewEx*) override { ++RotationBars; }
    int RotationBars = 0;
};

// A top-level window that counts the grouping broadcasts.
class TCountingWindow : public QWidget {
public:
    int Grouping = 0;

protected:
    // Counts the grouping message and reports it as handled; every other event takes the normal
    // way through QWidget.
    bool event(QEvent* e) override
    {
        if (AsWOCMessage(e, kViewGroupingChangedMessage)) {
            ++Grouping;
            return true;
        }
        return QWidget::event(e);
    }
};

// Joins an application object with fake services, a registry kept in a temporary file and a window
// that listens for broadcasts.
class PictureViewGroupingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Captions are translated through the process-wide texts an earlier test may have read.
        ClearLanguageTexts();
        // Sends registry access to a file of this test, so values of the machine or of other tests
        // cannot change the result.
        SetRegistryFileNameForTests(m_dir.path() + QStringLiteral("/registry.ini"));
        app.RegConfig = std::make_unique<TRegConfiguration>("Software\\DemoLab\\PhotoOrder\\",
                                                            "Software\\DemoLab\\Account\\", QByteArray());
        app.ViewServices = &services;
    }
    void TearDown() override
    {
        // The active view is a local variable of the test and is already gone here, while the
        // application object still lives.
        app.ActiveImageView = nullptr;
        SetRegistryFileNameForTests({});
        ClearLanguageTexts();
    }
    // Broadcasts are posted and wait in the event queue, so they have to be delivered before
    // counting. The counter is set back, and each call therefore returns the broadcasts since the
    // one before it.
    int Broadcasts()
    {
        QCoreApplication::sendPostedEvents(&window);
        const int n = window.Grouping;
        window.Grouping = 0;
        return n;
    }

    QTemporaryDir m_dir;
    TWOCApp app;
    TFakeViewServices services;
    TCountingWindow window;
};

// Compares the engine's values with the stored ones: a difference in any of the four regroups, and
// the group criterion also tells the windows. Without a difference only the force flag does both.
TEST_F(PictureViewGroupingTest, RegroupsAndBroadcastsOnlyWhenForcedOrChanged)
{
    TFakeView view;
    // The engine starts where the stored values are: nothing changes.
    const char* names[] = {"GroupCriterion", "GroupOrder", "SortCriterion", "SortOrder"};
    // Copies the stored values into the engine, so that activating the view below finds no
    // difference.
    for (int i = 0; i < 4; ++i)
        view.Engine.Values[i] = app.RegConfig->GetIntValue(names[i], 0);
    // "Include subdirectories" as the action stores it.
    app.RegConfig->SetValue("ViewSubfolders", "-1");
    app.SetActiveImageView(&view);
    // Activation applies the settings without force. The subfolder and selection flags are still
    // set, though nothing is regrouped.
    EXPECT_EQ(view.Engine.Regroups, 0);
    EXPECT_EQ(Broadcasts(), 0);
    EXPECT_TRUE(view.Subfolders);
    EXPECT_FALSE(view.Remember);

    struct Step {
        const char* name;
        int32_t value;
        bool force;
        int regroups;
        int broadcasts;
    };
    // The rows build on each other, as a stored value stays for the rows after it. Once SortOrder
    // 7 has reached the engine, the next row differs only in GroupCriterion, which is why each row
    // expects exactly one regrouping.
    const Step steps[] = {
        {nullptr, 0, false, 0, 0},          // unchanged, not forced
        {nullptr, 0, true, 1, 1},           // forced
        {"SortOrder", 7, false, 1, 0},      // a sort value regroups without broadcast
        {"GroupCriterion", 9, false, 1, 1}, // the group criterion also broadcasts
        {"ViewMode", 1, false, 0, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name ? s.name : (s.force ? "forced" : "unchanged"));
        if (s.name)
            app.RegConfig->SetValue(s.name, QByteArray::number(s.value));
        // Only the regroup counter needs clearing by hand, since Broadcasts clears its own.
        view.Engine.Regroups = 0;
        app.ApplyViewGrouping(s.force);
        EXPECT_EQ(view.Engine.Regroups, s.regroups);
        EXPECT_EQ(Broadcasts(), s.broadcasts);
    }
    // Both changed values must have arrived in the engine and stayed there, not merely have caused
    // a regrouping.
    EXPECT_EQ(view.Engine.Values[0], 9);
    EXPECT_EQ(view.Engine.Values[3], 7);
    EXPECT_TRUE(view.Captions);
    // Switched off, the view leaves the subfolders out.
    app.RegConfig->SetValue("ViewSubfolders", "0");
    app.ApplyViewGrouping(false);
    EXPECT_FALSE(view.Subfolders);
}

TEST_F(PictureViewGroupingTest, TaggedViewNeverIncludesSubfolders)
{
    TFakeView view;
    // The tag carries further bits next to the flag, so the flag must be tested as a bit;
    // comparing the whole tag would miss it.
    view.ViewTag = kNoSubfoldersTag | 3;
    app.RegConfig->SetValue("ViewSubfolders", "-1");
    app.SetActiveImageView(&view);
    EXPECT_FALSE(view.Subfolders);
}

// Covers the way from a menu entry through the server's root to the button's caption, then opening
// a folder in a registered tree.
TEST_F(PictureViewGroupingTest, SourceMenuMovesTheRootAndTheButtonFollows)
{
    // Has to be stored before the first call of GetTreeViewServer, which moves a new server to the
    // configured root. The fake starts at rFolder, so rHome shows that this happened.
    app.Settings.SetValue("default_treeview_location", "MyPictures");
    ITreeViewServer* server = app.GetTreeViewServer();
    ASSERT_EQ(server, &services.Server);
    EXPECT_EQ(services.Server.Root, TFakeTreeServer::rHome);
    EXPECT_EQ(app.GetTreeViewServer(), server); // made once

    QToolButton button;
    button.setText(QStringLiteral("before"));
    app.BuildSourceMenu(&button);
    ASSERT_NE(button.menu(), nullptr);
    const QList<QAction*> entries = button.menu()->actions();
    ASSERT_EQ(entries.size(), 3);
    struct Step {
        int entry;
        const char* caption;
        TFakeTreeServer::TRoot root;
    };
    // The order makes every step a real change: the root starts at rHome, goes to the clipboard,
    // then to the desktop and back to rHome. It also leaves "My Pictures" on the button for the
    // check after the loop.
    const Step steps[] = {{2, "Clipboard", TFakeTreeServer::rClipboard},
                          {0, "My Computer", TFakeTreeServer::rDesktop},
                          {1, "My Pictures", TFakeTreeServer::rHome}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.caption);
        // Triggering runs the connected code at once, so root and caption can be read on the next
        // lines.
        entries[s.entry]->trigger();
        EXPECT_EQ(services.Server.Root, s.root);
        EXPECT_EQ(button.text(), QString::fromUtf8(s.caption));
    }
    // A tree at an ordinary folder keeps the caption.
    services.Server.Root = TFakeTreeServer::rFolder;
    // None of the three root questions is true now, so there is no new caption to set and the last
    // one remains.
    app.UpdateSourceButton(&button);
    EXPECT_EQ(button.text(), QStringLiteral("My Pictures"));

    QWidget tree;
    // Fails as long as no tree is bound; the same call succeeds after RegisterTreeView.
    EXPECT_FALSE(app.ShowFolderInTree(QStringLiteral("/home/me/Import")));
    app.RegisterTreeView(&tree, true);
    EXPECT_TRUE(app.IsRegisteredTreeView(&tree));
    EXPECT_TRUE(app.ShowFolderInTree(QStringLiteral("/home/me/Import")));
    // The server is a member of services, which is destroyed before app because it is declared
    // after it. The application must not keep the pointer until then.
    app.TreeViewServer = nullptr;
}

TEST_F(PictureViewGroupingTest, CaptionsAndButtonsFollowTheView)
{
    // Adds settable counts, as the plain fake view reports 0 for both.
    class TCountView : public TFakeView {
    public:
        int GetImageCount() const override { return Images; }
        int GetSelectedCount() const override { return Selected; }
        int Images = 0;
        int Selected = 0;
    };
    struct Case {
        int images;
        int selected;
        const char* label;
        bool enabled;
    };
    // The buttons depend on the number the caption shows. With 10 pictures and none selected they
    // stay enabled, since all 10 are meant; only 0 disables them.
    const Case cases[] = {{10, 3, "3 photos", true}, {10, 0, "10 photos", true}, {0, 0, "0 photos", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TCountView view;
        view.Images = c.images;
        view.Selected = c.selected;
        QLabel label;
        QPushButton remove;
        QPushButton add;
        QAction addAction(nullptr);
        // The null stands for an absent action, so the remove button itself gets caption and
        // state. For adding there is an action, and it receives both in place of the button.
        app.UpdateSelectionCaptions(&view, &label, &remove, &add, nullptr, &addAction);
        EXPECT_EQ(label.text(), QString::fromUtf8(c.label));
        EXPECT_EQ(remove.text(), QStringLiteral("Remove photos"));
        EXPECT_EQ(remove.isEnabled(), c.enabled);
        EXPECT_EQ(addAction.text(), QStringLiteral("Add photos"));
        EXPECT_EQ(addAction.isEnabled(), c.enabled);
        EXPECT_TRUE(add.text().isEmpty()); // the action stands for the button
    }
}

TEST_F(PictureViewGroupingTest, RotationBarOnlyInAnEmptyPanelWhenRotationIsAllowed)
{
    struct Case {
        const char* disableBar;
        const char* allowRotation;
        bool panelHasChild;
        int made;
    };
    // The first row meets all conditions, and each later row breaks exactly one of them: bar
    // disabled, rotation not allowed, panel already in use.
    const Case cases[] = {{"0", "1", false, 1}, {"1", "1", false, 0}, {"0", "0", false, 0}, {"0", "1", true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.disableBar << c.allowRotation << c.panelHasChild);
        services.RotationBars = 0;
        app.Settings.SetValue("disable_rotation_bar_of_imageview", c.disableBar);
        app.Settings.SetValue("allow_image_rotation", c.allowRotation);
        QWidget panel;
        // The panel owns the child and deletes it at the end of the round.
        if (c.panelHasChild)
            new QWidget(&panel);
        TFakeView view;
        app.AddRotationBar(&panel, &view);
        EXPECT_EQ(services.RotationBars, c.made);
    }
}

} // namespace
} // namespace woc
