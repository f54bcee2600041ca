#include "ui/pages/organizing_page.h"

#include "app/core/picture_views.h"
#include "app/core/shell_classes.h"
#include "app/core/woc_app.h"
#include "app/main/app_services_impl.h"
#include "browser/folders/ec_image_view.h"
#include "browser/folders/folder_image_view.h"
#include "browser/folders/folder_tree.h"
#include "browser/organizer/organizer_ports.h"
#include "browser/grid/image_info.h"
#include "browser/organizer/ctx_organizing.h"
#include "browser/organizer_fakes.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/base/ec_slider.h"
#include "controls/base/ec_text_controls.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "imaging/editor/image_edit_dialog_starter.h"
#include "imaging/server/image_server.h"
#include "ui/pages/edit_picture_dialog.h"
#include "ui_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QAction>
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>
#include <QCoreApplication>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

namespace woc {
namespace {

struct TOrganizingPageFixture : ::testing::Test {
    test::TFakeOrganizerView View;
    std::unique_ptr<TCtxOrganizing> Module;
    std::array<std::unique_ptr<QAction>, 3> Rotation;
    bool ClipboardMode = false;
    // The rotation module's rule for its actions' enabled state, when a test gives one.
    std::function<bool()> RotationEnabled;
    int Renames = 0;

    TOrganizingPagePorts Ports()
    {
        TOrganizerPorts modulePorts;
        modulePorts.AskKeywordName = [this](QString&) {
            ++Renames;
            return false;
        };
        Module = std::make_unique<TCtxOrganizing>(modulePorts);
        TOrganizingPagePorts ports;
        ports.Module = Module.get();
        for (size_t i = 0; i < Rotation.size(); ++i) {
            Rotation[i] = std::make_unique<QAction>(QStringLiteral("Rotate %1").arg(i));
            ports.RotationActions[i] = Rotation[i].get();
        }
        ports.RefreshRotationActions = [this] {
            for (auto& action : Rotation) {
                action->setVisible(!ClipboardMode);
                if (RotationEnabled)
                    action->setEnabled(RotationEnabled());
            }
        };
        return ports;
    }

    void TearDown() override { FreeServers(); }
};

TEST_F(TOrganizingPageFixture, EnteringTwiceBindsEverythingOnce)
{
    TFrameOrganizing page(nullptr, Ports());
    SendWOCMessage(&page, kPageRefreshMessage, 0);
    SendWOCMessage(&page, kPageRefreshMessage, 0);
    // The module works on the test's pictures from here on.
    View.Add("/pictures/a.jpg", QStringList{"Sea"}, true);
    View.Add("/pictures/b.jpg");
    Module->SetView(&View);
    int inserted = 0;
    QObject::connect(page.KeywordFilterBox->model(), &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex&, int first, int last) { inserted += last - first + 1; });
    Module->RebuildKeywordFilter(false);
    EXPECT_EQ(inserted, 2);
    ASSERT_EQ(page.KeywordFilterBox->count(), 2);
    EXPECT_EQ(page.KeywordFilterBox->item(0)->text(), QStringLiteral("Photos without a keyword (1)"));

    // One keyword row, made once; its label opens the rename dialog once.
    ASSERT_EQ(page.KeywordRowControls().size(), 1u);
    TECLabel* label = page.KeywordRowControls()[0].Label;
    EXPECT_EQ(label->WideCaption(), QStringLiteral("Sea"));
    page.show();
    page.KeywordEditButton->Click();
    ASSERT_TRUE(label->isVisible());
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_EQ(Renames, 1);

    // Unchecking an entry in the box filters the module's view.
    page.KeywordFilterBox->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(Module->FilterEntries()[1].Checked);
    EXPECT_EQ(View.Shown(), 1);
}

// "Include subdirectories" runs the picture views' action, which stores the choice and reads the
// view again; the view menu's entry and the box show one state. Ticking the box only set the
// action's check mark, so nothing changed until another view entry was picked.
TEST_F(TOrganizingPageFixture, TheSubfoldersBoxRunsTheViewsActionAndFollowsItsMenuEntry)
{
    QAction subfolders(QStringLiteral("Include subdirectories"));
    subfolders.setCheckable(true);
    subfolders.setChecked(true); // as stored by the last run
    std::vector<bool> runs;
    QObject::connect(&subfolders, &QAction::triggered, [&] { runs.push_back(subfolders.isChecked()); });
    TOrganizingPagePorts ports = Ports();
    ports.ViewSubfoldersAction = &subfolders;
    TFrameOrganizing page(nullptr, std::move(ports));
    SendWOCMessage(&page, kPageRefreshMessage, 0);
    page.show();
    TECCheckBox* box = page.RecursiveSearchCheckBox;
    EXPECT_TRUE(box->isChecked()) << "the stored choice shows";

    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    EXPECT_EQ(runs, std::vector<bool>{false});
    EXPECT_FALSE(box->isChecked());

    // The view menu's entry: the box follows and the action runs once, not again through the box.
    subfolders.trigger();
    EXPECT_EQ(runs, (std::vector<bool>{false, true}));
    EXPECT_TRUE(box->isChecked());
}

TEST_F(TOrganizingPageFixture, EditNeedsExactlyOneSelectedPictureAndADoubleClickOnASelectedOne)
{
    QTemporaryDir dir;
    QStringList files;
    for (int i = 0; i < 2; ++i) {
        QImage image(32, 24, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        files << dir.filePath(QStringLiteral("p%1.jpg").arg(i));
        ASSERT_TRUE(image.save(files.back()));
    }
    TFrameOrganizing page(nullptr, Ports());
    SendWOCMessage(&page, kPageRefreshMessage, 0);
    page.ImageViewer->AddImageFiles(files, false, false);
    ASSERT_EQ(page.ImageViewer->GetImageCount(), 2);
    EXPECT_FALSE(page.EditButton->isEnabled());
    page.ImageViewer->SelectImage(0, false);
    EXPECT_TRUE(page.EditButton->isEnabled());
    page.ImageViewer->SelectImage(1, true);
    EXPECT_EQ(page.ImageViewer->GetSelectedCount(), 2);
    EXPECT_FALSE(page.EditButton->isEnabled());

    // A double click on a selected picture opens the picture editing dialog on it, through the
    // editing engine's run (recorded here).
    if (!FindEditDialogClass(kEditPictureDialogClassName))
        RegisterEditDialogClass(kEditPictureDialogClassName, [](QWidget* owner) { return new QDialog(owner); });
    std::vector<TImageEditDialogStarter> edited;
    SetRunEditDialogHandler([&edited](TImageEditDialogStarter& starter) {
        edited.push_back(starter);
        return false;
    });
    TImageInfo unselected;
    unselected.Selected = false;
    page.ImageViewerImageDblClick(page.ImageViewer, &unselected);
    EXPECT_TRUE(edited.empty());
    TImageInfo selected;
    selected.Selected = true;
    page.ImageViewerImageDblClick(page.ImageViewer, &selected);
    SetRunEditDialogHandler(nullptr);
    ASSERT_EQ(edited.size(), 1u);
    EXPECT_EQ(edited[0].ImageInfo, &selected);
    EXPECT_EQ(edited[0].DialogClass, FindEditDialogClass(kEditPictureDialogClassName));
    EXPECT_EQ(edited[0].ImageView, page.ImageViewer);
}

// The picture view's entries are offered only where they can act, and their keys work while the
// view has the focus: Ctrl+A selects every picture (and copying becomes possible).
TEST_F(TOrganizingPageFixture, ThePictureActionsFollowTheViewAndAnswerTheirKeys)
{
    QTemporaryDir dir;
    QList<QUrl> urls;
    QStringList files;
    for (int i = 0; i < 2; ++i) {
        QImage image(32, 24, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        files << dir.filePath(QStringLiteral("p%1.jpg").arg(i));
        ASSERT_TRUE(image.save(files.back()));
        urls << QUrl::fromLocalFile(files.back());
    }
    QGuiApplication::clipboard()->clear();
    TFrameOrganizing page(nullptr, Ports());
    SendWOCMessage(&page, kPageRefreshMessage, 0);
    page.ImageViewPopupMenuPopup();
    for (QAction* entry : {page.ImageViewCutAction, page.ImageViewCopyAction, page.ImageViewPasteAction,
                           page.ImageViewSelectAllAction, page.ImageViewDeleteAction}) {
        SCOPED_TRACE(entry->objectName().toStdString());
        EXPECT_TRUE(page.ImageViewPopupMenu->actions().contains(entry));
        EXPECT_FALSE(entry->isEnabled()) << "an empty view";
    }
    EXPECT_TRUE(page.ImageViewRefreshAction->isEnabled());

    page.ImageViewer->AddImageFiles(files, false, false);
    ASSERT_EQ(page.ImageViewer->GetImageCount(), 2);
    page.ImageViewerSelectionChanged();
    EXPECT_TRUE(page.ImageViewSelectAllAction->isEnabled());
    EXPECT_FALSE(page.ImageViewCopyAction->isEnabled());
    page.resize(1000, 700);
    page.show();
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    page.ImageViewer->setFocus();
    QTest::keyClick(page.ImageViewer, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(page.ImageViewer->GetSelectedCount(), 2);
    EXPECT_TRUE(page.ImageViewCopyAction->isEnabled());
    QGuiApplication::clipboard()->clear();
}

TEST_F(TOrganizingPageFixture, ThePopupHidesTheRotationEntriesInClipboardMode)
{
    TFrameOrganizing page(nullptr, Ports());
    for (const bool clipboard : {false, true}) {
        SCOPED_TRACE(clipboard);
        ClipboardMode = clipboard;
        page.ImageViewPopupMenuPopup();
        int visibleRotations = 0;
        for (QAction* entry : page.ImageViewPopupMenu->actions()) {
            for (auto& rotation : Rotation)
                visibleRotations += entry == rotation.get() && entry->isVisible() ? 1 : 0;
        }
        EXPECT_EQ(visibleRotations, clipboard ? 0 : 3);
    }
    // The view and grouping submenus are there.
    QStringList captions;
    for (QAction* entry : page.ImageViewPopupMenu->actions())
        captions << entry->text();
    EXPECT_TRUE(captions.contains("View"));
    EXPECT_TRUE(captions.contains("Grouping"));
}

TEST_F(TOrganizingPageFixture, TheRotateButtonsShowTheirPictureAndFollowTheirAction)
{
    TFrameOrganizing page(nullptr, Ports());
    const struct {
        TECButton* button;
        QAction* action;
        const char* picture;
    } cases[] = {{page.RotateLeftButton, Rotation[0].get(), "RotateLeft"},
                 {page.RotateRightButton, Rotation[1].get(), "RotateRight"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        int triggered = 0;
        QObject::connect(c.action, &QAction::triggered, [&triggered] { ++triggered; });
        EXPECT_EQ(c.button->IndivImageID(), QByteArray(c.picture));
        // A change of the action keeps the button a picture without a caption.
        c.action->setText(QStringLiteral("Turn"));
        c.action->setEnabled(false);
        EXPECT_TRUE(c.button->Caption().isEmpty());
        EXPECT_EQ(c.button->toolTip(), QStringLiteral("Turn"));
        EXPECT_FALSE(c.button->isEnabled());
        c.action->setEnabled(true);
        EXPECT_TRUE(c.button->isEnabled());
        c.button->Click();
        EXPECT_EQ(triggered, 1);
    }
}

// The rotation module enables its turns for selected pictures: the buttons follow the selection.
TEST_F(TOrganizingPageFixture, TheRotateButtonsFollowTheSelection)
{
    QTemporaryDir dir;
    QStringList files;
    for (int i = 0; i < 2; ++i) {
        QImage image(32, 24, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        files << dir.filePath(QStringLiteral("p%1.jpg").arg(i));
        ASSERT_TRUE(image.save(files.back()));
    }
    TFrameOrganizing page(nullptr, Ports());
    RotationEnabled = [&page] { return page.ImageViewer->GetSelectedCount() > 0; };
    SendWOCMessage(&page, kPageRefreshMessage, 0);
    page.ImageViewer->AddImageFiles(files, false, false);
    ASSERT_EQ(page.ImageViewer->GetImageCount(), 2);
    const struct {
        const char* step;
        std::function<void()> act;
        bool enabled;
    } steps[] = {{"nothing selected", [] {}, false},
                 {"one selected", [&page] { page.ImageViewer->SelectImage(0, false); }, true},
                 {"both selected", [&page] { page.ImageViewer->SelectImage(1, true); }, true},
                 {"page left", [&page] { SendWOCMessage(&page, kLeavePageMessage, 0); }, false}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        s.act();
        EXPECT_EQ(page.RotateLeftButton->isEnabled(), s.enabled);
        EXPECT_EQ(page.RotateRightButton->isEnabled(), s.enabled);
    }
    RotationEnabled = nullptr;
}

TEST_F(TOrganizingPageFixture, TheZoomSliderSizesTheThumbnails)
{
    QTemporaryDir dir;
    QStringList files;
    for (int i = 0; i < 3; ++i) {
        QImage image(32, 24, QImage::Format_RGB32);
        image.fill(Qt::darkBlue);
        files << dir.filePath(QStringLiteral("z%1.jpg").arg(i));
        ASSERT_TRUE(image.save(files.back()));
    }
    TFrameOrganizing page(nullptr, Ports());
    page.resize(1000, 640);
    SendWOCMessage(&page, kPageRefreshMessage, 0);
    page.ImageViewer->AddImageFiles(files, false, false);
    ASSERT_EQ(page.ImageViewer->GetImageCount(), 3);
    for (const int position : {page.ZoomSlider->Min(), 0, page.ZoomSlider->Max()}) {
        SCOPED_TRACE(position);
        page.ZoomSlider->SetPosition(position);
        EXPECT_DOUBLE_EQ(page.ImageViewer->Zoom(), ZoomForSliderPosition(position));
    }
    // The view takes the common thumbnail look: the pictures flow into as many columns as fit.
    page.ZoomSlider->SetPosition(0);
    EXPECT_GT(page.ImageViewer->ColumnCount(), 1);
    // A view zoomed while it was empty kept its own zoom; the end of its scan takes the slider's.
    page.ImageViewer->SetZoom(1.0);
    ASSERT_TRUE(page.ImageViewer->OnScanFinished);
    page.ImageViewer->OnScanFinished(page.ImageViewer);
    EXPECT_DOUBLE_EQ(page.ImageViewer->Zoom(), ZoomForSliderPosition(page.ZoomSlider->Position()));
}

TEST_F(TOrganizingPageFixture, ALongFolderNameScrollsInsteadOfBeingCut)
{
    TFrameOrganizing page(nullptr, Ports());
    page.resize(1000, 640);
    page.show();
    const QString name = QStringLiteral("Holidays at the seaside with the whole family, summer of the long evenings");
    auto* node = new QTreeWidgetItem(page.TreeView, QStringList{name});
    page.TreeView->expandAll();
    QCoreApplication::processEvents();
    const int needed = page.TreeView->fontMetrics().horizontalAdvance(name);
    ASSERT_GT(needed, page.TreeView->viewport()->width()); // the name is wider than the tree
    EXPECT_GE(page.TreeView->visualItemRect(node).width() + page.TreeView->visualItemRect(node).left(), needed);
    EXPECT_GT(page.TreeView->horizontalScrollBar()->maximum(), 0);
}

// The rotation bar shows its panel above the pictures once the folder is read, and its close
// button hides it: the pictures move below the bar and take its room back. The pictures stayed
// where they were and covered the bar, which took no click.
TEST_F(TOrganizingPageFixture, ThePicturesMakeRoomForTheRotationBarsPanel)
{
    TFrameOrganizing page(nullptr, Ports());
    page.resize(1000, 640);
    page.show();
    QWidget* panel = page.InfoBarPlaceholderPanel;
    ASSERT_TRUE(panel->isHidden());
    const QRect pictures = page.ImageViewer->geometry();
    EXPECT_EQ(pictures.top(), 0);
    panel->setFixedHeight(23); // as the bar fixes it
    panel->show();
    EXPECT_EQ(panel->geometry(), QRect(0, 0, pictures.width(), 23));
    EXPECT_EQ(page.ImageViewer->geometry(), pictures.adjusted(0, 23, 0, 0));
    panel->hide();
    EXPECT_EQ(page.ImageViewer->geometry(), pictures);
}

TEST(OrganizingAction, Action48ShowsThePage)
{
    TWOCApp app;
    TAppServices services(app);
    app.Services = &services;
    TCtxOrganizing module(MakeApplicationOrganizerPorts(app));
    services.Hooks.StartOrganizing = [&module] { module.OpenOrganizer(); };
    {
        QWidget panel;
        panel.resize(1000, 640);
        SetMainPanel(&panel);
        SetShellClass(TShellClass::OrganizingPage, [&module, &app](QWidget* parent) -> QWidget* {
            TOrganizingPagePorts ports;
            ports.Services = app;
            ports.Module = &module;
            return new TFrameOrganizing(parent, ports);
        });
        EXPECT_TRUE(app.ExecuteAction(48, {}));
        auto* page = panel.findChild<TFrameOrganizing*>();
        ASSERT_NE(page, nullptr);
        EXPECT_FALSE(page->isHidden());
        EXPECT_EQ(module.View() != nullptr, true); // the page's entry registered its view
        ClearShellClasses();
    }
    app.Services = nullptr;
    FreeServers();
}

// The folder tree's root as the page sees it, counting the resets to the home folder.
class TRootServer : public ITreeViewServer {
public:
    enum TRoot { rDesktop, rHome, rClipboard };
    void SetRememberedPath(const QString&) override {}
    void SetPicturesFolder(const QString&) override {}
    void SetChangeCallback(std::function<void()>) override {}
    bool IsRootDesktop() const override { return Root == rDesktop; }
    bool IsRootHomeFolder() const override { return Root == rHome; }
    void ResetRootToDesktop() override { Root = rDesktop; }
    void SetRootToHomeFolder() override
    {
        ++HomeResets;
        Root = rHome;
    }
    void MarkRootChanged() override { Root = rClipboard; }
    bool IsRootChangedElsewhere() const override { return Root == rClipboard; }
    void BindTreeView(QWidget* view, bool) override { Bound = view; }
    QWidget* BoundTreeView() const override { return Bound; }
    bool OpenFolder(const QString&) override { return false; }
    TRoot Root = rClipboard;
    int HomeResets = 0;
    QWidget* Bound = nullptr;
};

TEST(OrganizingAction, TheClipboardSourceGivesWayToTheHomeFolderOnThePage)
{
    TWOCApp app;
    TAppServices services(app);
    app.Services = &services;
    TRootServer server;
    app.TreeViewServer = &server;
    TCtxOrganizing module(MakeApplicationOrganizerPorts(app));
    services.Hooks.StartOrganizing = [&module] { module.OpenOrganizer(); };
    {
        QWidget panel;
        panel.resize(1000, 640);
        SetMainPanel(&panel);
        SetShellClass(TShellClass::OrganizingPage, [&module, &app](QWidget* parent) -> QWidget* {
            TOrganizingPagePorts ports;
            ports.Services = app;
            ports.Module = &module;
            return new TFrameOrganizing(parent, ports);
        });
        ASSERT_TRUE(app.ExecuteAction(48, {}));
        auto* page = panel.findChild<TFrameOrganizing*>();
        ASSERT_NE(page, nullptr);
        // Entered with the clipboard as the source: the tree shows the home folder, the button
        // says so and the folder's pictures are the current view.
        EXPECT_EQ(server.Root, TRootServer::rHome);
        EXPECT_EQ(server.HomeResets, 1);
        EXPECT_EQ(page->FolderButton->Caption(), QByteArray("My Pictures"));
        EXPECT_FALSE(page->ImageViewPanel->isHidden());
        EXPECT_TRUE(page->ImportImageView->isHidden());
        EXPECT_EQ(app.ActiveImageView, static_cast<IImageViewEx*>(page->ImageViewer));

        // The button's menu offers the three sources; "My Computer" goes to the desktop.
        page->FolderButtonClick();
        const QList<QAction*> entries = page->FolderSourceMenu->actions();
        ASSERT_EQ(entries.size(), 3);
        EXPECT_EQ(entries[0]->text(), QStringLiteral("My Computer"));
        EXPECT_EQ(entries[2]->text(), QStringLiteral("Clipboard"));
        page->FolderSourceMenu->close();
        entries[0]->trigger();
        EXPECT_EQ(server.Root, TRootServer::rDesktop);
        EXPECT_EQ(page->FolderButton->Caption(), QByteArray("My Computer"));

        // A source change to the clipboard while the page is current resets it again; while
        // another page is current it stays.
        server.Root = TRootServer::rClipboard;
        SendWOCMessage(page, kPictureSourceChangedMessage, 0);
        EXPECT_EQ(server.Root, TRootServer::rHome);
        EXPECT_EQ(server.HomeResets, 2);
        QWidget other;
        app.CurrentPage = &other;
        server.Root = TRootServer::rClipboard;
        SendWOCMessage(page, kPictureSourceChangedMessage, 0);
        EXPECT_EQ(server.Root, TRootServer::rClipboard);
        EXPECT_EQ(server.HomeResets, 2);
        app.CurrentPage = page;
        ClearShellClasses();
    }
    app.TreeViewServer = nullptr;
    app.Services = nullptr;
    FreeServers();
}

// On the demo design the skin makes buttons taller and wider than the page asks: the keyword
// tabs, the filter's "All" and "None" and the list below them, and "Select all" in the row under
// the pictures still each keep their own room.
class OrganizingPageLookTest : public test::UiTest {};

TEST_F(OrganizingPageLookTest, TheActionAndKeywordControlsDoNotCoverEachOther)
{
    TFrameOrganizing page(nullptr, {});
    page.resize(1000, 640);
    page.show();
    QCoreApplication::processEvents();
    for (const bool edit : {false, true}) {
        SCOPED_TRACE(edit ? "edit page" : "view page");
        // The tabs press a page the same way a click does.
        (edit ? page.KeywordEditButton : page.KeywordViewButton)->Click();
        for (QWidget* parent : {static_cast<QWidget*>(page.ActionsPanel), static_cast<QWidget*>(page.KeywordViewPage),
                                static_cast<QWidget*>(page.KeywordEditPage), page.SelectAllButton->parentWidget()}) {
            if (!parent->isVisible())
                continue;
            std::vector<QWidget*> shown;
            for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (child->isVisible())
                    shown.push_back(child);
            for (size_t i = 0; i < shown.size(); ++i) {
                SCOPED_TRACE(shown[i]->objectName().toStdString());
                EXPECT_TRUE(parent->rect().contains(shown[i]->geometry()))
                    << "outside " << parent->objectName().toStdString();
                for (size_t j = i + 1; j < shown.size(); ++j)
                    EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry()))
                        << "covers " << shown[j]->objectName().toStdString();
            }
        }
    }
    // The skin did make the filter's buttons taller than asked: the page placed them by the size
    // they took.
    EXPECT_GT(page.SelAllButton->height(), 24);
}

TEST(OrganizingBottomRow, NothingOverlapsAndANarrowRowPutsTheSliderUnderTheTree)
{
    const QRect underTree(8, 500, 220, 30);
    for (const int width : {900, 600, 400, 380, 300, 200}) {
        SCOPED_TRACE(width);
        const TOrganizingBottomRow row = OrganizingBottomRow(240, 560, width, 30, underTree);
        EXPECT_FALSE(row.RotateLeft.intersects(row.RotateRight));
        EXPECT_FALSE(row.RotateRight.intersects(row.SelectionCount));
        EXPECT_FALSE(row.SelectionCount.intersects(row.ZoomSlider));
        EXPECT_FALSE(row.RotateRight.intersects(row.ZoomSlider));
        EXPECT_EQ(row.SliderUnderTree, row.ZoomSlider == underTree);
        if (!row.SliderUnderTree) {
            EXPECT_LE(row.ZoomSlider.right(), 240 + width - 1);
        }
    }
    EXPECT_FALSE(OrganizingBottomRow(240, 560, 900, 30, underTree).SliderUnderTree);
    EXPECT_TRUE(OrganizingBottomRow(240, 560, 300, 30, underTree).SliderUnderTree);
}

} // namespace
} // namespace woc
