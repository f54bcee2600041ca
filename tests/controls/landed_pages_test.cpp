// The application core's pages, dialog frames, page viewer, sliding and view separation on the
// form geometry: code below the controls only sets the property "Align", and the geometry acts
// on it through the watch the program installs. Without the watch nothing would be placed.
#include "app/core/modal_dialogs.h"
#include "app/core/woc_app.h"
#include "app/core/xnf_viewer_port.h"
#include "controls/base/ec_splitter.h"
#include "controls/geometry/control_geometry.h"
#include "foundation/ui/form_utils.h"

#include "common/test_util.h"
#include "skin_fixture.h"

#include <QDialog>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <memory>

namespace woc::test {
namespace {

class LandedPagesTest : public SkinTest {
protected:
    TAlignWatch Watch;
};

TEST_F(LandedPagesTest, ShownPagesFillTheirHostAndFollowIt)
{
    QWidget host;
    host.resize(200, 100);
    host.show();
    QPointer<QWidget> first;
    QPointer<QWidget> second;
    const auto make = [](QWidget* parent) {
        auto* page = new QWidget(parent);
        page->setGeometry(10, 10, 50, 30); // as a page is designed, smaller than its host
        return page;
    };
    ASSERT_NE(App.ShowPage(&host, first, 0, false, make), nullptr);
    EXPECT_EQ(first->geometry(), QRect(0, 0, 200, 100));
    host.resize(300, 150);
    EXPECT_EQ(first->geometry(), QRect(0, 0, 300, 150));

    // A page made without a parent is put into the host.
    ASSERT_NE(App.ShowPage(&host, second, 0, false, [](QWidget*) { return new QWidget; }), nullptr);
    EXPECT_EQ(second->parentWidget(), &host);
    EXPECT_FALSE(first->isVisible());
    EXPECT_EQ(second->geometry(), QRect(0, 0, 300, 150));
    host.resize(120, 80);
    App.ShowPage(&host, first, 0, false, make);
    EXPECT_EQ(first->geometry(), QRect(0, 0, 120, 80)); // aligned again when shown
    App.CurrentPage = nullptr;
    App.PreviousPage = nullptr;
}

TEST_F(LandedPagesTest, AFrameInAPlainDialogFillsItAndFollowsIt)
{
    QDialog* dialog = nullptr;
    QPointer<QWidget> frame;
    ShowFrameInDialog([] { return new QDialog; },
                      [&](QWidget* parent) {
                          frame = new QWidget(parent);
                          frame->resize(160, 90);
                          return frame.data();
                      },
                      false, 0, true, &dialog);
    ASSERT_NE(dialog, nullptr);
    const std::unique_ptr<QDialog> owned(dialog);
    EXPECT_EQ(dialog->size(), QSize(160, 90));
    EXPECT_EQ(frame->geometry(), QRect(0, 0, 160, 90));
    dialog->resize(250, 140); // sizeable: the frame goes along
    EXPECT_EQ(frame->geometry(), QRect(0, 0, 250, 140));
}

TEST_F(LandedPagesTest, ThePlainViewersBrowserFillsIt)
{
    QWidget page;
    IXNFViewer* viewer = MakeXNFViewer(&page);
    ASSERT_NE(viewer, nullptr);
    page.show(); // a hidden widget hears of its new size only when shown
    viewer->Widget()->resize(240, 180);
    EXPECT_EQ(viewer->GetHtmlViewer()->geometry(), QRect(0, 0, 240, 180));
    viewer->Widget()->resize(100, 70);
    EXPECT_EQ(viewer->GetHtmlViewer()->geometry(), QRect(0, 0, 100, 70));
}

// A page switch as a page panel of the application core slides: the new page starts beside the
// host, slides in and is client-aligned and enabled again when the slide ends.
TEST_F(LandedPagesTest, AnAnimatedPageSwitchEndsClientAlignedAndEnabled)
{
    QWidget host;
    host.resize(200, 100);
    auto* page = new QWidget(&host);
    page->setProperty("Align", QStringLiteral("alClient"));
    host.show();
    ASSERT_EQ(page->geometry(), QRect(0, 0, 200, 100));

    TControlMoveAnimator animator(page);
    animator.Factor = 2;
    bool finished = false;
    animator.OnFinished = [&](TControlMoveAnimator*, int tag) {
        EXPECT_EQ(tag, 2);
        page->setProperty("Align", QStringLiteral("alClient"));
        page->setEnabled(true);
        finished = true;
    };
    page->move(200, 0); // beside the host, out of sight
    EXPECT_EQ(page->pos(), QPoint(0, 0)) << "still aligned: the geometry puts it back";
    animator.Start(2, 4, 200); // unaligns it first
    EXPECT_EQ(GetAlign(page), alNone);
    EXPECT_FALSE(page->isEnabled());
    page->move(200, 0);
    host.resize(210, 100); // a realign while sliding leaves the sliding page alone
    EXPECT_EQ(page->pos(), QPoint(200, 0));
    ASSERT_TRUE(WaitUntil([&] { return finished; }, 20000));
    EXPECT_TRUE(page->isEnabled());
    EXPECT_EQ(GetAlign(page), alClient);
    EXPECT_EQ(page->geometry(), QRect(0, 0, 210, 100));
}

TEST_F(LandedPagesTest, ViewSeparationPutsTheTreeAboveTheViewWithTheSplitterBetween)
{
    ReadSheet(R"(<splitter style="Horizontal" position="horizontal"/><splitter style="V" position="vertical"/>)");
    struct Case {
        const char* name;
        const char* setting;
        bool separated;
    } cases[] = {{"on", "true", true}, {"off", "false", false}, {"not set", "", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        App.Settings.SetValue("horizontal_separation_of_imageview_and_treeview", c.setting); // empty: removed
        // The tree in the corner, the splitter beside it, the view in the rest.
        QWidget panel;
        panel.resize(400, 300);
        auto* tree = new QWidget(&panel);
        SetBounds(tree, QRect(0, 0, 120, 80));
        auto* splitter = new TECSplitter(&panel);
        SetBounds(splitter, QRect(150, 0, 5, 300));
        SetAlign(splitter, alLeft);
        splitter->SetStyle("V");
        auto* view = new QWidget(&panel);
        SetAlign(view, alClient);
        panel.show();
        const QRect viewBefore = view->geometry();

        App.ApplyViewSeparation(tree, splitter, view);
        if (!c.separated) {
            EXPECT_EQ(GetAlign(tree), alNone);
            EXPECT_EQ(view->geometry(), viewBefore);
            continue;
        }
        EXPECT_EQ(splitter->Style(), QByteArray("Horizontal"));
        EXPECT_EQ(tree->geometry(), QRect(0, 0, 400, 80));
        EXPECT_EQ(splitter->geometry(), QRect(0, 80, 400, splitter->StyleData().Size));
        EXPECT_EQ(view->geometry(), QRect(0, 80 + splitter->height(), 400, 220 - splitter->height()));
        EXPECT_EQ(splitter->FindControl(), tree); // a drag resizes the tree
        panel.resize(500, 400);
        EXPECT_EQ(view->geometry(), QRect(0, 80 + splitter->height(), 500, 320 - splitter->height()));
    }
}

} // namespace
} // namespace woc::test
