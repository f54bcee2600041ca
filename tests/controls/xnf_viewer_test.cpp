// The XNF viewer: two page slots reused by name ("/" and "\" and letter case naming one page),
// what a click on a page element does (shell, navigation, overlay), links of local and remote
// HTML, the navigation buttons of the current action, scrolling, and the program's maker.
#include "xnf_fixture.h"

#include "app/core/xnf_viewer_port.h"
#include "controls/base/ec_html.h"
#include "controls/xnf/xnf_format.h"

#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace woc::test {
namespace {

// Writes small pages to disk, lets one viewer load them, and then reads the widgets it built or
// clicks them. Clicks and links end up in lists shared by the whole test, one for what was opened
// outside and one for navigation actions, so table-driven tests empty both before each case. Pages
// are found again by name, which is why a test that needs a freshly built page has to use a new
// name or ask for a reload.
const QByteArray kOnePanel = "<page><panel hint='one' width='10' height='10'/></page>";
const QByteArray kTwoPanels = "<page><panel width='10' height='10'/><panel left='20' width='10' height='10'/></page>";

TEST_F(XnfTest, OverlayTakesTheCardStylesOnlyWhenTheDesignHasThem)
{
    // The page's HTML style stands where the design has no card style of its own.
    struct Case {
        const char* sheet;
        const char* panelStyle;
        const char* htmlStyle;
    } cases[] = {
        {"<html_viewer style='Page'/>", "", "Page"},
        {"<html_viewer style='Page'/><panel style='XNFOverlay'/>", "XNFOverlay", "Page"},
        {"<html_viewer style='Page'/><panel style='XNFOverlay'/><html_viewer style='ProductInfo'/>", "XNFOverlay", "ProductInfo"},
    };
    Viewer->OnProductsLoaded = [] { return true; };
    // In this order: a style once taken stays while the design keeps it.
    int page = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sheet);
        ReadSheet(c.sheet);
        // The fallback for the card's HTML. In the first two designs the overlay's HTML viewer
        // must still report Page, and the third replaces it with ProductInfo.
        Viewer->SetHtmlStyle(QStringLiteral("Page"));
        // A page held under its name is not built again on loading, so each design gets a name of
        // its own, Card1.xnf to Card3.xnf, and with it new controls.
        const QByteArray name = "Card" + QByteArray::number(++page) + ".xnf";
        Show(name.constData(), "<page><products_container width='300'><product_panel product_id='not_a_product' width='200' height='100'>"
                         "<button hint='info' onclick='ShowHtmlHint'><HtmlHint width='80' height='40' text='Matt'/></button>"
                         "</product_panel></products_container></page>");
        auto* info = ByHint<TECXNFButton>("info");
        ASSERT_NE(info, nullptr);
        info->Click();
        ASSERT_FALSE(Viewer->Overlay()->isHidden());
        EXPECT_EQ(Viewer->Overlay()->Style(), QByteArray(c.panelStyle));
        EXPECT_EQ(Viewer->Overlay()->HtmlViewer()->Style(), QByteArray(c.htmlStyle));
        // The message after the expectation is evaluated only on failure, when the list has an
        // entry, so taking its front element is valid there.
        EXPECT_TRUE(Asked.empty()) << Asked.front().Text.toStdString();
    }
}

TEST_F(XnfTest, SwitchingBetweenTwoPagesBuildsEachOnce)
{
    Show("A.xnf", kOnePanel);
    // The panel pointers identify the built pages: getting the same pointer back later proves that
    // the page was kept and not built anew.
    QWidget* pageA = Panel();
    Show("B.xnf", kOnePanel);
    QWidget* pageB = Panel();
    EXPECT_TRUE(pageA->isHidden());
    // A page built again would show the file as it is now.
    WriteFile(DataPath("A.xnf"), kTwoPanels);
    for (const char* name : {"{Data}\\A.xnf", "{Data}\\B.xnf", "{Data}\\A.xnf"}) {
        SCOPED_TRACE(name);
        Viewer->LoadXNFFile(QString::fromLatin1(name));
        // Character 7 is the file's letter: the prefix {Data} takes positions 0 to 5 and the
        // backslash position 6.
        EXPECT_EQ(Panel(), name[7] == 'A' ? pageA : pageB);
        EXPECT_FALSE(Panel()->isHidden());
    }
    // A.xnf now holds two panels on disk, so finding a single one shows that the kept page is on
    // display.
    EXPECT_EQ(All<TECXNFPanel>().size(), 1);
    // The direct children of the container are the page panels themselves, one for each slot. Two
    // of them means the hidden page is still alive beside the shown one.
    EXPECT_EQ(Viewer->PageContainer()->findChildren<TECXNFPanel*>(Qt::FindDirectChildrenOnly).size(), 2);

    // The page shown again only re-lays out; a reload reads the file.
    Viewer->LoadXNFFile(QStringLiteral("{Data}\\A.xnf"));
    EXPECT_EQ(Panel(), pageA);
    Viewer->ReloadPage();
    // The second panel appears only now, because the reload went back to the changed file.
    EXPECT_EQ(All<TECXNFPanel>().size(), 2);
    EXPECT_EQ(Viewer->XNFFile(), QStringLiteral("{Data}\\A.xnf"));

    // A third page takes the slot of the page not shown.
    Show("C.xnf", kOnePanel);
    // Still two page panels after a third name, so an older page was given up. Pointers to its
    // controls must not be used after this.
    EXPECT_EQ(Viewer->PageContainer()->findChildren<TECXNFPanel*>(Qt::FindDirectChildrenOnly).size(), 2);
}

TEST_F(XnfTest, SlashAndBackslashAndCaseNameOnePage)
{
    Show("Same.xnf", kOnePanel);
    QWidget* page = Panel();
    for (const char* name : {"{Data}/Same.xnf", "{data}\\same.XNF", "{DATA}/SAME.xnf"}) {
        SCOPED_TRACE(name);
        Viewer->LoadXNFFile(QString::fromLatin1(name));
        EXPECT_EQ(Panel(), page);
    }
    // The viewer keeps the spelling of the first load. Later loads that differ in slashes or case
    // find the same page and leave the name as it was.
    EXPECT_EQ(Viewer->XNFFile(), QStringLiteral("{Data}\\Same.xnf"));
}

TEST_F(XnfTest, ClickingPageElements)
{
    Show("Click.xnf", "<page><button hint='web' onclick='http://lab.example/x'/>"
                      "<button hint='run' onclick='Run(http://x)'/>"
                      "<button hint='mail' onclick='MAILTO:a@lab.example'/>"
                      "<button hint='file' onclick='file:///etc/passwd'/>"
                      "<text hint='label' onclick='Browse({Data}\\Overview.xnf)'>Overview</text>"
                      "<button hint='plain'/></page>");
    struct Case {
        const char* hint;
        QStringList opened;
        QList<QByteArray> navigated;
    } cases[] = {
        {"web", {"http://lab.example/x"}, {}},
        {"run", {}, {"Run(http://x)"}},
        {"mail", {"mailto:a@lab.example"}, {}},
        {"file", {}, {}},
        {"label", {}, {"Browse({Data}\\Overview.xnf)"}},
        {"plain", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hint);
        Opened.clear();
        Navigated.clear();
        QWidget* control = ByHint<QWidget>(c.hint);
        ASSERT_NE(control, nullptr);
        // The label is no button and has no Click of its own to call, so it gets a real mouse
        // press and release near its top left corner.
        if (auto* button = qobject_cast<TECXNFButton*>(control))
            button->Click();
        else
            QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(2, 2));
        EXPECT_EQ(Opened, c.opened);
        EXPECT_EQ(Navigated, c.navigated);
        // Whatever the click did, the control must be usable again afterwards, including after an
        // action that disabled it for the time of the handler.
        EXPECT_TRUE(control->isEnabled());
    }
    // The navigation handler runs while its control is disabled.
    ByHint<TECXNFButton>("run")->Click();
    // The last navigation of the loop came from the label, so the button is clicked once more
    // before the state seen by the handler is read.
    EXPECT_FALSE(EnabledDuringNavigation);
}

TEST_F(XnfTest, ProductButtonOpensAndClosesItsOverlay)
{
    Viewer->OnProductsLoaded = [] { return true; };
    Show("Over.xnf", "<page><products_container width='300'><product_panel product_id='not_a_product' width='200' height='100'>"
                     "<button hint='info' onclick='ShowHtmlHint'><HtmlHint top='5' left='6' width='80' height='40' text='&lt;b&gt;Matt&lt;/b&gt;'/></button>"
                     "<button hint='other' left='100' onclick='ShowHtmlHint'><htmlhint text='Glossy'/></button>"
                     "</product_panel></products_container></page>");
    TECXNFOverlay* overlay = Viewer->Overlay();
    auto* info = ByHint<TECXNFButton>("info");
    info->Click();
    ASSERT_FALSE(overlay->isHidden());
    EXPECT_EQ(overlay->parentWidget(), info->parentWidget());
    // Left 6, top 5, width 80 and height 40 of the hint, counted from the button's parent, since
    // the overlay has just become a child of that widget.
    EXPECT_EQ(overlay->geometry(), QRect(6, 5, 80, 40));
    // The page file holds the tags escaped. Reading the attribute turns them back into a bold tag,
    // and the HTML viewer renders it, so the plain text is the bare word.
    EXPECT_EQ(overlay->HtmlViewer()->toPlainText(), QStringLiteral("Matt"));
    // The same button works as a switch: the second click hides the overlay and the third shows it
    // again.
    info->Click();
    EXPECT_TRUE(overlay->isHidden());
    info->Click();
    EXPECT_FALSE(overlay->isHidden());
    // Another button takes it over; any click on the page closes it.
    ByHint<TECXNFButton>("other")->Click();
    // This hint's tag is written in lower case and has no size, and it must still be found. The
    // overlay is a single object, so its text is replaced.
    EXPECT_EQ(overlay->HtmlViewer()->toPlainText(), QStringLiteral("Glossy"));
    QTest::mouseClick(info->parentWidget(), Qt::LeftButton, {}, QPoint(150, 90));
    EXPECT_TRUE(overlay->isHidden());
    // ShowHtmlHint is dealt with inside the viewer and must not reach the navigation handler.
    EXPECT_TRUE(Navigated.isEmpty());
    // The overlay outlives the page it was shown on.
    Show("Next.xnf", kOnePanel);
    // Two loads are needed: after the first, the overlay's page still sits in the hidden slot, and
    // the second pushes it out. Qt deletes children along with their parent, so the overlay must
    // have been moved back to the viewer by then.
    Show("Third.xnf", kOnePanel);
    EXPECT_EQ(overlay->parentWidget(), Viewer.get());
}

TEST_F(XnfTest, LinksOfLocalAndRemoteHtml)
{
    // The downloader refuses every request, so the remote element needs no network and still
    // counts as remote.
    SetHTMLDownloader([](const QString&, QByteArray&) { return false; });
    Show("Links.xnf", "<page><html internaluse='true' left='0' top='0' width='100' height='40'/>"
                      "<html left='0' top='50' width='100' height='40'><res id='main' url='https://lab.example/p.html'/></html></page>");
    TXNFHTMLViewer* local = nullptr;
    TXNFHTMLViewer* remote = nullptr;
    // The conditional picks which of the two pointers is assigned, so one loop sorts both viewers
    // by their internal use flag.
    for (auto* html : All<TXNFHTMLViewer>())
        (html->InternalUse() ? local : remote) = html;
    ASSERT_NE(local, nullptr);
    ASSERT_NE(remote, nullptr);
    // The same kind of action is followed from local HTML and dropped from remote HTML. Web
    // addresses are opened from both, and file links from neither.
    struct Case {
        TXNFHTMLViewer* viewer;
        const char* link;
        QStringList opened;
        QList<QByteArray> navigated;
    } cases[] = {
        {local, "Browse({Data}\\Details.xnf)", {}, {"Browse({Data}\\Details.xnf)"}},
        {local, "https://lab.example/a", {"https://lab.example/a"}, {}},
        {local, "file:///etc/passwd", {}, {}},
        {remote, "OpenPhotobook(/home/x.pbf)", {}, {}},
        {remote, "LoadCartFile(x)", {}, {}},
        {remote, "https://lab.example/b", {"https://lab.example/b"}, {}},
        {remote, "file:///etc/passwd", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        Opened.clear();
        Navigated.clear();
        // Calls the link handler directly, with the viewer as its own sender, so no link has to be
        // rendered or hit with the mouse.
        c.viewer->OnLinkClick(c.viewer, QUrl(QString::fromLatin1(c.link)));
        EXPECT_EQ(Opened, c.opened);
        EXPECT_EQ(Navigated, c.navigated);
    }
    SetHTMLDownloader({});
}

TEST_F(XnfTest, HtmlPageLinksReachTheHost)
{
    Show("Page.html", "<html><body><a href='Browse({Data}\\Overview.xnf)'>Home</a></body></html>");
    auto* html = Panel()->findChild<TECXNFHtmlViewer*>();
    ASSERT_NE(html, nullptr);
    // The viewer attached its own handler to the HTML control while it built the page, and this
    // call goes through it to the navigation list.
    html->OnLinkClick(html, QUrl(QStringLiteral("Browse({Data}\\Overview.xnf)")));
    EXPECT_EQ(Navigated, QList<QByteArray>{"Browse({Data}\\Overview.xnf)"});
}

TEST_F(XnfTest, CurrentActionPressesItsNavigationButton)
{
    // Completes the short form of the home action. The button says Browse() and the current action
    // names the full path, and the two can match only after this step, with letter case ignored.
    Viewer->OnNormalizeProgramLocator = [](const QString& text) {
        return text == QLatin1String("Browse()") ? QStringLiteral("Browse({Data}\\Overview.xnf)") : text;
    };
    Show("Nav.xnf", "<page><button hint='home' onclick='Browse()'/><button hint='cart' left='100' onclick='OrderMain()'/>"
                    "<button hint='none' left='200'/></page>");
    auto* home = ByHint<TECXNFButton>("home");
    auto* cart = ByHint<TECXNFButton>("cart");
    auto* none = ByHint<TECXNFButton>("none");
    Viewer->SetCurrentAction(QStringLiteral("BROWSE({data}\\overview.xnf)"));
    EXPECT_TRUE(home->Down());
    EXPECT_FALSE(cart->Down());
    Viewer->SetCurrentAction(QStringLiteral("OrderMain()"));
    EXPECT_FALSE(home->Down());
    EXPECT_TRUE(cart->Down());

    Viewer->LockNavigation();
    for (TECXNFButton* button : {home, cart, none})
        EXPECT_FALSE(button->isEnabled());
    EXPECT_FALSE(cart->Down());
    // Under the lock the pressed state turns round: the button of the current action is released,
    // while the one without an action is down.
    EXPECT_TRUE(none->Down());
    // Locked, the current action changes nothing; unlocked it does again.
    Viewer->SetCurrentAction(QStringLiteral("OrderMain()"));
    EXPECT_FALSE(cart->isEnabled());
    Viewer->UnlockNavigation();
    // Here the action is set again after unlocking. The next test leaves that out and relies on
    // the remembered action.
    Viewer->SetCurrentAction(QStringLiteral("OrderMain()"));
    EXPECT_TRUE(cart->isEnabled());
    EXPECT_TRUE(cart->Down());
}

TEST_F(XnfTest, NavigationMarksOutliveThePageTheyWereSetOn)
{
    // The main window sets its location and lock through the interface, often before the bar's
    // file is loaded or while another page is shown.
    INavigationMarks& marks = *Viewer;
    const QByteArray bar = "<page><button hint='home' onclick='Browse()'/>"
                           "<button hint='cart' left='100' onclick='OrderMain()'/></page>";
    // No page is loaded yet, so the viewer has to remember the action and apply it once the
    // buttons exist.
    marks.SetCurrentAction(QStringLiteral("ordermain()"));
    Show("Nav.xnf", bar);
    EXPECT_TRUE(ByHint<TECXNFButton>("cart")->Down());
    EXPECT_FALSE(ByHint<TECXNFButton>("home")->Down());

    marks.SetButtonsEnabled(false);
    marks.SetCurrentAction(QStringLiteral("Browse()"));
    // The same content under a new name makes the viewer build new buttons, which must take over
    // the lock although it was set before they existed.
    Show("Other.xnf", bar);
    for (const char* hint : {"home", "cart"}) {
        SCOPED_TRACE(hint);
        EXPECT_FALSE(ByHint<TECXNFButton>(hint)->isEnabled());
        EXPECT_FALSE(ByHint<TECXNFButton>(hint)->Down());
    }
    // Enabled again, the buttons show the location set while they were locked.
    marks.SetButtonsEnabled(true);
    EXPECT_TRUE(ByHint<TECXNFButton>("cart")->isEnabled());
    EXPECT_TRUE(ByHint<TECXNFButton>("home")->Down());
    EXPECT_FALSE(ByHint<TECXNFButton>("cart")->Down());
}

TEST_F(XnfTest, ScrollingALongPage)
{
    Show("Long.xnf", "<page><panel width='100' height='2000'/></page>");
    Viewer->show();
    QScrollBar* bar = Viewer->verticalScrollBar();
    // More than one page of travel is needed, or the page step below would stop at the end of the
    // range and give another value.
    ASSERT_GT(bar->maximum(), Viewer->height());
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(bar->value(), bar->maximum());
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(bar->value(), 0);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(bar->value(), 30);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // A page step is the viewer's height less one single step of 30, so a strip of the old view
    // stays visible. Starting from 30, the value ends at the height itself.
    EXPECT_EQ(bar->value(), 30 + Viewer->height() - 30);
    bar->setValue(100);
    // One wheel notch towards the user, an angle of -120, moves the page by 30, from 100 to 130.
    // It is sent to the viewport, where a scroll area receives its wheel events.
    QWheelEvent down(QPointF(10, 10), Viewer->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(Viewer->viewport(), &down);
    EXPECT_EQ(bar->value(), 130);
}

TEST_F(XnfTest, APageWithoutScrollBarsIsCutNotScrolledAndTheNextPageScrollsAgain)
{
    // The panel of 900 by 200 is larger than this size in both directions, so both bars are needed
    // unless the page forbids them.
    Viewer->resize(300, 83);
    Viewer->show();
    // The page without bars comes before and after the one with bars, so the setting is checked in
    // both directions of the change.
    struct Case {
        const char* name;
        const char* root;
        bool bars;
    } cases[] = {
        {"Bar.xnf", "<page no_scrollbars='true'>", false},
        {"Wide.xnf", "<page>", true},
        {"Bar.xnf", "<page no_scrollbars='true'>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Show(c.name, QByteArray(c.root) + "<panel width='900' height='200'/></page>");
        // Lets pending layout events run first, as the bars' visibility may not be settled right
        // after loading.
        QApplication::processEvents();
        EXPECT_EQ(Viewer->horizontalScrollBar()->isVisible(), c.bars);
        EXPECT_EQ(Viewer->verticalScrollBar()->isVisible(), c.bars);
    }
}

TEST_F(XnfTest, TheProgramsViewerMakerGivesOurs)
{
    QWidget host;
    InstallXNFViewerMaker(&App);
    IXNFViewer* viewer = MakeXNFViewer(&host);
    auto* ours = dynamic_cast<TXNFViewer*>(viewer);
    ASSERT_NE(ours, nullptr);
    // The host is the Qt parent and deletes the viewer with itself, so the test never frees the
    // returned pointer.
    EXPECT_EQ(ours->parentWidget(), &host);
    QList<QByteArray> actions;
    viewer->SetNavigateHandler([&actions](const QByteArray& action) { actions << action; });
    WriteFile(DataPath("Details.xnf"), "<page><button hint='go' onclick='Prices()'/></page>");
    viewer->SetXNFFile(QStringLiteral("{Data}\\Details.xnf"));
    EXPECT_EQ(viewer->XNFFile(), QStringLiteral("{Data}\\Details.xnf"));
    auto* button = ours->ShownPage()->PagePanel()->findChild<TECXNFButton*>();
    ASSERT_NE(button, nullptr);
    button->Click();
    EXPECT_EQ(actions, QList<QByteArray>{"Prices()"});

    InstallXNFViewerMaker(nullptr);
    // With the maker taken away the result is null or some other viewer. The cast gives null for
    // both, so the check holds either way.
    EXPECT_EQ(dynamic_cast<TXNFViewer*>(MakeXNFViewer(&host)), nullptr);
}

} // namespace
} // namespace woc::test
