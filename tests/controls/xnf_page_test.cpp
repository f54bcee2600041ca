// XNF pages: HTML pages by name, globals, table cells (with the shipped row-top quirk and a table
// of no columns), the table errors, radio groups across the page, unknown elements, the left
// space, "[[PID]]" under product panels, the products container's rows and the controls it
// pushes down, the radio store, the action map and the click classification.
#include "xnf_fixture.h"

#include "controls/xnf/xnf_format.h"
#include "controls/xnf/xnf_page.h"

#include <gtest/gtest.h>

#include <QScreen>
#include <QSet>
#include <QStyle>

#include <algorithm>

namespace woc::test {
namespace {

// The upper-case extension is the point: a case-sensitive check of the name would miss it, and the
// page would not answer IsHtmlPage().
TEST_F(XnfTest, NameEndingInCapitalHtmIsShownAsHtml)
{
    Show("Info.HTM", "<html><body><p>Hello page</p></body></html>");
    ASSERT_TRUE(Viewer->ShownPage()->IsHtmlPage());
    auto* html = Panel()->findChild<TECXNFHtmlViewer*>();
    ASSERT_NE(html, nullptr);
    EXPECT_TRUE(html->toPlainText().contains(QStringLiteral("Hello page")));
    // 600 x 400 is the size the fixture gives the viewer, so the HTML control fills it with no
    // margin and no room kept for scroll bars.
    EXPECT_EQ(html->geometry(), QRect(0, 0, 600, 400));
}

TEST_F(XnfTest, GlobalsResolveIgnoringCaseAndAnUndefinedOneNamesItself)
{
    // The global is defined as "gap" and used as "{gap}" and "{GAP}", one per axis, so a lookup
    // that minds case would fail on top alone. Centring is off and panel a stands at 0,0 as the
    // reference point.
    Show("G.xnf", "<page hcenter='false' vcenter='false'><globals><gap>12</gap></globals>"
                  "<panel hint='a' left='0' top='0' width='10' height='10'/>"
                  "<panel hint='b' left='{gap}' top='{GAP}' width='10' height='10'/></page>");
    // Comparing the two positions keeps the check free of where the page places its content as a
    // whole: 12 - 0 on both axes.
    EXPECT_EQ(ByHint<QWidget>("b")->pos() - ByHint<QWidget>("a")->pos(), QPoint(12, 12));

    WriteFile(DataPath("Bad.xnf"), "<page><panel left=\"{nope}\"/></page>");
    try {
        Viewer->LoadXNFFile(QStringLiteral("{Data}\\Bad.xnf"));
        ADD_FAILURE() << "no exception";
    } catch (const EXNFError& e) {
        // The whole message is compared: the reference keeps its braces and is followed by the
        // element it stands in, which lets a page writer find the spot.
        EXPECT_STREQ(e.what(), "global \"{nope}\" not defined in <panel left=\"{nope}\"/>");
    }
    // The viewer's interface reports the failure instead of raising, and keeps the page shown.
    Viewer->SetXNFFile(QStringLiteral("{Data}\\Bad.xnf"));
    // Exactly one dialog also proves that the LoadXNFFile call above asked nothing; it reports by
    // raising alone.
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_TRUE(Asked[0].Text.contains(QStringLiteral("{nope}"))) << Asked[0].Text.toStdString();
    EXPECT_EQ(Viewer->XNFFile(), QStringLiteral("{Data}\\G.xnf"));
}

TEST_F(XnfTest, TableCellsOfTheSecondRow)
{
    Show("T.xnf", "<page><table cols='3' vspacing='10' width='320'><tr><td hint='first'/></tr>"
                  "<tr><td hint='c0'/><td hint='c1'/><td hint='c2'/></tr></table></page>");
    // Column width is the table width less the gaps, shared out: (320 - 2 x 10) / 3 = 100. Despite
    // its name, vspacing is the gap between columns, so they start at 0, 110 and 220. No row
    // height is given, so the default of 200 applies and the second row starts at 200.
    EXPECT_EQ(ByHint<QWidget>("first")->geometry(), QRect(0, 0, 100, 200));
    EXPECT_EQ(ByHint<QWidget>("c0")->geometry(), QRect(0, 200, 100, 200));
    EXPECT_EQ(ByHint<QWidget>("c1")->geometry(), QRect(110, 200, 100, 200));
    EXPECT_EQ(ByHint<QWidget>("c2")->geometry(), QRect(220, 200, 100, 200));
}

TEST_F(XnfTest, RowTopUsesTheCurrentRowsHeightForTheRowsAbove)
{
    // Shipped pages are laid out with this rule: row 1 starts at 1 x (its own 50 + 5), not below
    // row 0's default 200.
    Show("R.xnf", "<page><table cols='1' hspacing='5' width='100'><tr><td hint='r0'/></tr>"
                  "<tr rowheight='50'><td hint='r1'/></tr></table></page>");
    EXPECT_EQ(ByHint<QWidget>("r0")->geometry(), QRect(0, 0, 100, 200));
    // The top is row index x (own height + hspacing) = 1 x (50 + 5) = 55; summing the rows above
    // would give 205. With rows of equal height both rules agree, so the differing heights are
    // what make this test tell them apart.
    EXPECT_EQ(ByHint<QWidget>("r1")->geometry(), QRect(0, 55, 100, 50));
}

// A count of 0 must not reach the division that gives the column width. Taken as one column, the
// cell gets the full 90. The second cell does not wrap to a new row: it goes to 1 x (90 + 10) =
// 100, past the table's own width.
TEST_F(XnfTest, TableOfNoColumnsHasOne)
{
    Show("C.xnf", "<page><table cols='0' vspacing='10' width='90'><tr><td hint='a'/><td hint='b'/></tr></table></page>");
    EXPECT_EQ(ByHint<QWidget>("a")->geometry(), QRect(0, 0, 90, 200));
    EXPECT_EQ(ByHint<QWidget>("b")->geometry(), QRect(100, 0, 90, 200));
}

TEST_F(XnfTest, TableElementsOutOfPlaceRaise)
{
    // The third case has a table with a width but no cols, which counts as no table at all. The
    // last one closes its table before the row, so a finished table no longer serves later rows. A
    // stray td has a shorter message than a stray tr, and another one when a table is open but no
    // row is.
    struct Case {
        const char* page;
        const char* message;
    } cases[] = {
        {"<page><td/></page>", "no table element defined"},
        {"<page><tr/></page>", "no table element defined before tr element"},
        {"<page><table width='50'><tr/></table></page>", "no table element defined before tr element"},
        {"<page><table cols='2'><td/></table></page>", "\"td\" was defined but no \"tr\" before"},
        {"<page><table cols='2'/><tr/></page>", "no table element defined before tr element"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        WriteFile(DataPath("E.xnf"), c.page);
        try {
            // The page is built directly, without the viewer's reporting, so the error arrives
            // here as an exception. Since the constructor throws, the destructor of the page never
            // runs; whatever was already created has to be removed while the constructor unwinds,
            // which the check after the catch looks at.
            TXNFPage page(Viewer.get(), QStringLiteral("{Data}\\E.xnf"));
            ADD_FAILURE() << "no exception";
        } catch (const EXNFError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        // A page that failed leaves nothing behind in the viewer.
        EXPECT_TRUE(Viewer->PageContainer()->findChildren<TECXNFPanel*>().isEmpty());
    }
}

TEST_F(XnfTest, AnUnreadablePageOrAGiantElementIsRefusedInOneSentence)
{
    // The limit for an element follows the screen: four times the largest of its width, its height
    // and 1024. An 800 x 600 screen gives 4096, a 1920 x 1080 one 7680. It is computed here
    // because the screen differs between machines.
    const int screens = 4 * std::max({Viewer->screen()->size().width(), Viewer->screen()->size().height(), 1024});
    QByteArray deep = "<page>";
    // All 300 panels are closed again below, so the page is well formed and its nesting is the one
    // reason to refuse it.
    for (int i = 0; i < 300; ++i)
        deep += "<panel>";
    for (int i = 0; i < 300; ++i)
        deep += "</panel>";
    deep += "</page>";
    struct Case {
        const char* name;
        QByteArray page;
        bool refused;
    };
    // The accepted case has to stay last. A refused page leaves the page shown before it in place,
    // so an accepted one earlier in the table would still have its panel in the container when the
    // emptiness check of a later case runs. The last two cases sit on both sides of the limit, one
    // pixel apart.
    const Case cases[] = {
        {"nested beyond the reader's depth", deep, true},
        {"not XML at all", "<page><panel", true},
        {"a panel 2147483647 wide", "<page><panel width='2147483647' height='2147483647'/></page>", true},
        {"a text far out", "<page><text left='2147483647' top='5'>x</text></page>", true},
        {"a row taller than the limit", "<page><table cols='1'><tr rowheight='99999999'><td/></tr></table></page>", true},
        {"a panel a screen wider than its limit",
         "<page><panel width='" + QByteArray::number(screens + 1) + "' height='10'/></page>", true},
        {"a panel at the limit", "<page><panel width='" + QByteArray::number(screens) + "' height='10'/></page>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(DataPath("Big.xnf"), c.page);
        // The dialogs add up over the cases, and the count of one below holds for a single case.
        Asked.clear();
        // The viewer reports what it could not show through the dialog service.
        Viewer->SetXNFFile(QStringLiteral("{Data}\\Big.xnf"));
        if (!c.refused) {
            // The streamed text is evaluated only when the expectation fails, that is when Asked
            // has an entry, so front() is not called on an empty list.
            EXPECT_TRUE(Asked.empty()) << Asked.front().Text.toStdString();
            ASSERT_NE(Viewer->ShownPage(), nullptr);
            continue;
        }
        ASSERT_EQ(Asked.size(), 1u);
        EXPECT_TRUE(Asked[0].Text.endsWith(QLatin1String(kUnreadablePageText))) << Asked[0].Text.toStdString();
        // The reader's own wording about nesting must not reach the user; the general sentence
        // stands in for it.
        EXPECT_FALSE(Asked[0].Text.contains(QLatin1String("depth"), Qt::CaseInsensitive));
        EXPECT_TRUE(Viewer->PageContainer()->findChildren<TECXNFPanel*>().isEmpty());
    }
}

TEST_F(XnfTest, RadioGroupsBelongToThePageNotToTheirPanel)
{
    // The attribute checked='' selects a button just as checked='1' does: its presence counts, not
    // a value in it. All three buttons share one panel, so the group id is all that separates
    // them.
    Show("Radio.xnf", "<page><panel><radio hint='a' groupid='2' text='A'/><radio hint='b' groupid='2' checked='' text='B'/>"
                      "<radio hint='other' groupid='7' checked='1' text='C'/></panel></page>");
    // The matrix is keyed by group id, not by position: ids 2 and 7 give two entries, and at(2)
    // holds buttons a and b.
    const TXNFPage::TRadioMatrix matrix = Viewer->GetRadioMatrix();
    ASSERT_EQ(matrix.size(), 2u);
    ASSERT_EQ(matrix.at(2).size(), 2u);
    auto* a = ByHint<TECXNFRadioButton>("a");
    auto* b = ByHint<TECXNFRadioButton>("b");
    auto* other = ByHint<TECXNFRadioButton>("other");
    EXPECT_FALSE(a->isChecked());
    EXPECT_TRUE(b->isChecked());
    a->click();
    EXPECT_TRUE(a->isChecked());
    EXPECT_FALSE(b->isChecked());
    // The click in group 2 must leave group 7 alone, though its button has the same parent; Qt's
    // own exclusiveness among siblings would have cleared it.
    EXPECT_TRUE(other->isChecked());
    // Clicking the checked button keeps it checked.
    a->click();
    EXPECT_TRUE(a->isChecked());
}

// The page itself marks a as checked, so after the reload b can be checked only if the stored
// choice wins over the attribute.
TEST_F(XnfTest, RadioChoicesComeBackWhenThePageIsBuiltAgain)
{
    Viewer->RestoreStoredParams = true;
    const QByteArray page = "<page><radio hint='a' groupid='1' checked=''/><radio hint='b' groupid='1'/></page>";
    Show("Keep.xnf", page);
    ByHint<TECXNFRadioButton>("b")->click();
    Viewer->ReloadPage();
    // The buttons are looked up anew, because a reload builds the controls again and pointers
    // taken before it must not be used.
    EXPECT_FALSE(ByHint<TECXNFRadioButton>("a")->isChecked());
    EXPECT_TRUE(ByHint<TECXNFRadioButton>("b")->isChecked());
}

TEST_F(XnfTest, UnknownElementsCreateNothing)
{
    // An unknown element takes its whole content with it: the panel and the button inside foo are
    // not built either. Known names match in any case, so PANEL yields the single widget counted
    // below.
    Show("U.xnf", "<page><res id='x' url='https://lab.example/'/><foo><panel/><button/></foo><PANEL hint='p'/></page>");
    EXPECT_EQ(Panel()->findChildren<QWidget*>().size(), 1);
    EXPECT_NE(ByHint<TECXNFPanel>("p"), nullptr);
}

TEST_F(XnfTest, LeftSpaceWithoutCentring)
{
    Show("L.xnf", "<page hcenter='false' vcenter='false' leftspace='10' topspace='4'>"
                  "<panel hint='a' left='40' top='30' width='30' height='30'/><panel hint='b' left='100' top='30' width='5' height='5'/></page>");
    // The content is moved as one block so that its top left corner, 40,30, lands on leftspace and
    // topspace, 10,4. The shift is -30,-26, which takes b from 100,30 to 70,4.
    EXPECT_EQ(ByHint<QWidget>("a")->pos(), QPoint(10, 4));
    EXPECT_EQ(ByHint<QWidget>("b")->pos(), QPoint(70, 4));
}

TEST_F(XnfTest, CentredContentSitsInTheMiddle)
{
    Show("M.xnf", "<page><panel hint='a' width='100' height='40'/></page>");
    // Centring is the default when the page says nothing: (600 - 100) / 2 = 250 and (400 - 40) / 2
    // = 180.
    EXPECT_EQ(ByHint<QWidget>("a")->geometry(), QRect(250, 180, 100, 40));
}

TEST_F(XnfTest, PagePanelLeavesRoomForTheScrollBarsItCounts)
{
    // The extent depends on the style in use, so the expected sizes are derived from it.
    const int bar = Viewer->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    struct Case {
        const char* name;
        const char* page;
        // In fits.xnf the space is added to the viewer's height, 400 + 7, even though the content
        // fits. A bar costs room on the other axis: content too tall narrows the panel, content
        // too wide lowers it. In spaced.xnf the 380 alone would fit, but 20 + 380 + 30 = 430
        // exceeds 400 and brings the bar.
        QSize panel;
    } cases[] = {
        {"fits.xnf", "<page space='7'><panel width='100' height='100'/></page>", QSize(600, 407)},
        {"tall.xnf", "<page><panel width='100' height='1000'/></page>", QSize(600 - bar, 1000)},
        {"wide.xnf", "<page><panel width='1000' height='100'/></page>", QSize(1000, 400 - bar)},
        {"tallnobars.xnf", "<page no_scrollbars='true'><panel width='100' height='1000'/></page>", QSize(600, 1000)},
        {"spaced.xnf", "<page topspace='20' bottomspace='30'><panel width='100' height='380'/></page>", QSize(600 - bar, 430)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Show(c.name, c.page);
        EXPECT_EQ(Panel()->size(), c.panel);
        EXPECT_EQ(Viewer->PageContainer()->size(), c.panel);
    }
}

class XnfProductTest : public XnfTest {
protected:
    // The base constructor has already created the viewer, so the callbacks can be set here,
    // before a test shows its first page. Prints_10 is the one product reported as available.
    XnfProductTest()
    {
        Viewer->OnProductsLoaded = [] { return true; };
        Viewer->OnCheckProductAvailability = [](const QString& id) { return id == QLatin1String("Prints_10"); };
    }
};

TEST_F(XnfProductTest, ProductIdReplacesPidInActionsAndTexts)
{
    // The marker is written in three spellings and twice in one action, so replacement has to
    // ignore case and cover repeats. The text holds a backslash and an n as two characters, which
    // the label turns into a real line break.
    Show("P.xnf", "<page><products_container width='300'>"
                  "<product_panel product_id='Prints_10' width='100' height='60'>"
                  "<button hint='add' onclick='AddProduct([[pid]];[[PID]])'/><text hint='t'>Order [[Pid]]\\nnow</text>"
                  "</product_panel></products_container><button hint='outside' onclick='AddProduct([[PID]])'/></page>");
    EXPECT_EQ(XNFActionOf(ByHint<QWidget>("add")), QByteArray("AddProduct(Prints_10;Prints_10)"));
    EXPECT_EQ(ByHint<TECXNFLabel>("t")->Caption(), QByteArray("Order Prints_10\nnow"));
    // Outside a product panel the marker stays.
    EXPECT_EQ(XNFActionOf(ByHint<QWidget>("outside")), QByteArray("AddProduct([[PID]])"));
}

TEST_F(XnfProductTest, ProductPanelsNeedTheCatalogueAContainerAndAKnownProduct)
{
    const QByteArray page = "<page><products_container width='300'>"
                            "<product_panel hint='known' product_id='Prints_10'/><product_panel hint='unknown' product_id='X'/>"
                            "<product_panel hint='none' product_id='NOT_A_PRODUCT'/><product_panel hint='noid'/>"
                            "</products_container><product_panel hint='loose' product_id='Prints_10'/></page>";
    Show("Q.xnf", page);
    QSet<QString> built;
    for (auto* panel : All<TECXNFProductPanel>())
        built << panel->toolTip();
    // Dropped are the product the check turns down, the panel without an id and the one outside a
    // container. NOT_A_PRODUCT is built although the availability callback returns false for it.
    EXPECT_EQ(built, (QSet<QString>{QStringLiteral("known"), QStringLiteral("none")}));

    // Without the callback the catalogue counts as not loaded, and then even the NOT_A_PRODUCT
    // panel is left out.
    Viewer->OnProductsLoaded = nullptr;
    Viewer->ReloadPage();
    EXPECT_TRUE(All<TECXNFProductPanel>().isEmpty());
}

TEST_F(XnfProductTest, ContainerRowsPushTheControlsBelowDown)
{
    Show("Rows.xnf", "<page hcenter='false' vcenter='false'>"
                     "<panel hint='above' left='0' top='0' width='10' height='10'/>"
                     "<products_container hint='box' top='100' width='400' max_panels_per_row='2' margin_horz='20' "
                     "margin_vert='10' margin_top='5' margin_bottom='7' minimum_height='30'>"
                     "<product_panel hint='p0' product_id='Prints_10' width='100' height='50'/>"
                     "<product_panel hint='p1' product_id='Prints_10' width='100' height='50'/>"
                     "<product_panel hint='p2' product_id='Prints_10' width='100' height='50'/>"
                     "</products_container><panel hint='below' left='0' top='300' width='10' height='10'/></page>");
    // A full row is 2 x 100 + 20 = 220 wide and is centred in 400, so it starts at 90 and its
    // second panel at 90 + 100 + 20 = 210. The second row starts at 5 + 50 + 10 = 65; its single
    // panel keeps the left edge of the full row and is not centred by itself.
    EXPECT_EQ(ByHint<QWidget>("p0")->geometry(), QRect(90, 5, 100, 50));
    EXPECT_EQ(ByHint<QWidget>("p1")->geometry(), QRect(210, 5, 100, 50));
    EXPECT_EQ(ByHint<QWidget>("p2")->geometry(), QRect(90, 65, 100, 50));
    EXPECT_EQ(ByHint<QWidget>("box")->geometry(), QRect(0, 100, 400, 2 * 50 + 5 + 10 + 7));
    EXPECT_EQ(ByHint<QWidget>("above")->y(), 0);
    // Controls below move by the container's whole final height of 122, not by its growth over
    // minimum_height; the one above stays.
    EXPECT_EQ(ByHint<QWidget>("below")->y(), 300 + 122);
}

TEST_F(XnfProductTest, ContainerWithoutACountPerRowStacksItsPanels)
{
    // A missing count and a count of 0 mean the same, one panel per row: left is (400 - 100) / 2 =
    // 150 and the second top is 50 + 10 = 60.
    for (const char* perRow : {"", "max_panels_per_row='0'"}) {
        SCOPED_TRACE(perRow);
        Show(perRow[0] ? "S0.xnf" : "S.xnf",
             QByteArray("<page><products_container width='400' margin_vert='10' ") + perRow + ">"
                 "<product_panel hint='p0' product_id='Prints_10' width='100' height='50'/>"
                 "<product_panel hint='p1' product_id='Prints_10' width='100' height='50'/>"
                 "</products_container></page>");
        EXPECT_EQ(ByHint<QWidget>("p0")->geometry(), QRect(150, 0, 100, 50));
        EXPECT_EQ(ByHint<QWidget>("p1")->geometry(), QRect(150, 60, 100, 50));
    }
}

TEST(XnfParamsStore, RemembersPerFileGroupAndIndex)
{
    TParamsStore store;
    EXPECT_FALSE(store.HasFile(QStringLiteral("a.xnf")));
    EXPECT_EQ(store.GetChecked(QStringLiteral("a.xnf"), 1, 0), 0);
    // Mind the argument order: SetChecked takes the value before the index, while GetChecked takes
    // the index last with no value. This call stores 1 at index 0, the next stores 0 at index 1,
    // and the third stores 7 at index 0, which comes back as 7 and not as a plain 1.
    store.SetChecked(QStringLiteral("{Data}\\A.xnf"), 1, 1, 0);
    store.SetChecked(QStringLiteral("{data}\\a.XNF"), 1, 0, 1);
    store.SetChecked(QStringLiteral("{Data}\\B.xnf"), 1, 7, 0);
    struct Case {
        const char* file;
        int group, index, checked;
    } cases[] = {{"{DATA}\\a.xnf", 1, 0, 1}, {"{Data}\\A.xnf", 1, 1, 0}, {"{Data}\\A.xnf", 2, 0, 0},
                 {"{Data}\\B.xnf", 1, 0, 7}, {"{Data}\\C.xnf", 1, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(store.GetChecked(QString::fromLatin1(c.file), c.group, c.index), c.checked);
    }
    store.SetChecked(QStringLiteral("{Data}\\A.xnf"), 1, 0, 0);
    EXPECT_EQ(store.GetChecked(QStringLiteral("{Data}\\A.xnf"), 1, 0), 0);
    // Both spellings of A share entry 0, so B is entry 1. The early queries for a.xnf added no
    // entry, or B would be further back.
    EXPECT_EQ(store.IndexOfFile(QStringLiteral("{DATA}\\B.XNF")), 1);
}

TEST(XnfActionMap, ForgetsAControlWhenItIsDestroyed)
{
    // The count is compared with its value at the start, since controls from elsewhere may have
    // entries. Setting a second action on the same control replaces the first, hence a rise of
    // one.
    const int before = XNFActionCount();
    auto* control = new QObject;
    SetXNFAction(control, "Browse()");
    SetXNFAction(control, "OrderMain()");
    EXPECT_EQ(XNFActionOf(control), QByteArray("OrderMain()"));
    EXPECT_EQ(XNFActionCount(), before + 1);
    delete control;
    EXPECT_EQ(XNFActionCount(), before);
}

TEST(XnfActions, ClickKindOfActionTexts)
{
    // The kind hangs on how the text begins: an address inside Run(...) is still a program action.
    // Scheme and hint names match in any case, and an empty text falls to xckNavigate.
    struct Case {
        const char* text;
        TXNFClickKind kind;
    } cases[] = {
        {"http://x", xckShell},          {"Run(http://x)", xckNavigate}, {"MAILTO:a@b", xckShell},
        {"mailto:a@b", xckShell},        {"ShowHtmlHint", xckOverlay},   {"htmlhint", xckOverlay},
        {"file:///etc/passwd", xckShell}, {"Browse()", xckNavigate},      {"", xckNavigate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ClassifyXNFAction(c.text), c.kind);
    }
}

TEST(XnfActions, ObjectNameOfAnAction)
{
    // The prefix has 10 characters, and with 54 more the name is cut at 64.
    const QString longest = QStringLiteral("XNFAction_") + QString(54, QLatin1Char('a'));
    struct Case {
        QByteArray text;
        QString name;
    } cases[] = {
        {"Prices()", QStringLiteral("XNFAction_Prices")},
        {"ViewGroup(Prints)", QStringLiteral("XNFAction_ViewGroup_Prints")},
        {"Browse({Data}\\HTML\\LabInfo.html)", QStringLiteral("XNFAction_Browse_Data_HTML_LabInfo_html")},
        {"  (Run)  ", QStringLiteral("XNFAction_Run")},
        {"\xc3\xa4ndern(\xc3\xbc)", QStringLiteral("XNFAction_ndern")},
        {"()", QString()},
        {"", QString()},
        {QByteArray(200, 'a'), longest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.constData());
        EXPECT_EQ(XNFActionObjectName(c.text), c.name);
    }
}

TEST_F(XnfTest, ControlsWithAnActionAreNamedAfterItOthersKeepNoName)
{
    Show("N.xnf", "<page><button hint='a' onclick='Prices()'/><text hint='b' onclick='ViewGroup(Prints)'>x</text>"
                  "<button hint='c'/></page>");
    EXPECT_EQ(ByHint<QWidget>("a")->objectName(), QStringLiteral("XNFAction_Prices"));
    EXPECT_EQ(ByHint<QWidget>("b")->objectName(), QStringLiteral("XNFAction_ViewGroup_Prints"));
    EXPECT_TRUE(ByHint<QWidget>("c")->objectName().isEmpty());
}

TEST(XnfActions, ShellLinksHaveTheSchemeMarkNearTheStart)
{
    // The mark "://" is accepted up to position 5, as in https, and refused at 6, as in abcdef. A
    // mailto address has no such mark and is no shell link here, yet ClassifyXNFAction gives it
    // xckShell, so the two functions cannot stand in for each other.
    struct Case {
        const char* link;
        bool shell;
    } cases[] = {{"http://x", true}, {"https://x", true}, {"a://x", true}, {"abcdef://x", false},
                 {"Browse(http://x)", false}, {"mailto:a@b", false}, {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        EXPECT_EQ(IsXNFShellLink(QString::fromLatin1(c.link)), c.shell);
    }
}

} // namespace
} // namespace woc::test
