// The HTML controls: the check box page, the scroll-bar values, and the display thread with a
// fake downloader (no main page, a failure, a plain-http address, success, and a viewer
// destroyed while its page is being fetched).
#include "controls/base/ec_html.h"

#include "app/core/html_layout_guard.h"

#include "foundation/errors/woc_error.h"
#include "foundation/xml/xml_dom.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QSemaphore>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

namespace woc::test {
namespace {

// The caption goes into its cell as it stands, markup and percent sign included, so "100%" must
// not be read as a placeholder while the page is put together. The alignment argument sets the
// valign of the box's cell; the caption's cell stays at "top" whatever is passed.
TEST(HtmlCheckBox, PageTemplateAlignsOnlyTheBoxCell)
{
    const QString page = HtmlCheckBoxPage("Agree 100%", vaMiddle);
    EXPECT_EQ(page, QStringLiteral("<html><body><form method=\"post\"><table cellspacing=\"0\" cellpadding=\"0\"><tr>"
                                   "<td valign=\"middle\"><input type=\"checkbox\" name=\"checkbox\" value=\"1\"></td>"
                                   "<td width=\"4\" /><td valign=\"top\">Agree 100%</td></tr></table></form></body></html>"));
    // The bytes EF BB BF in front mark the caption as UTF-8, and C3 A4 is the letter U+00E4. The
    // next check wants that letter directly after the bracket, which shows that the mark itself is
    // dropped from the page.
    EXPECT_TRUE(HtmlCheckBoxPage("\xEF\xBB\xBF\xC3\xA4", vaBottom).contains(QStringLiteral("valign=\"bottom\"><input")));
    EXPECT_TRUE(HtmlCheckBoxPage("\xEF\xBB\xBF\xC3\xA4", vaBottom).contains(QStringLiteral(">\u00E4</td>")));
}

// A tick needs a page to live in, and SetCaption is what builds it. Before that SetChecked has no
// lasting effect: Checked stays false and Page stays empty.
TEST(HtmlCheckBox, CheckedOnlyOnceThePageIsBuilt)
{
    TECHtmlCheckBox box;
    box.SetChecked(true);
    EXPECT_FALSE(box.Checked());
    EXPECT_TRUE(box.Page().isEmpty());
    // Building the page does not bring back the tick asked for earlier; the caller has to set it
    // again after the caption.
    box.SetCaption("<b>Terms</b>");
    EXPECT_FALSE(box.Checked());
    box.SetChecked(true);
    EXPECT_TRUE(box.Checked());
    EXPECT_TRUE(box.Page().contains(QStringLiteral("<b>Terms</b>")));
}

// An info box's check box takes its caption from the lab: it is laid out like any page.
TEST(HtmlCheckBox, ACaptionNestedBeyondTheLimitShowsTheNoticeInstead)
{
    TECHtmlCheckBox box;
    box.resize(300, 40);
    // Every opening tag carries a closing tag inside its quoted title. A scan that counted the
    // quoted one would drop back to 0 after each level and report a depth of 1, where the real
    // depth is 12.
    box.SetCaption(QByteArray("<table title=\"</table>\"><tr><td>").repeated(12) + "Agree"
                   + QByteArray("</td></tr></table>").repeated(12));
    auto* caption = box.findChild<QLabel*>();
    ASSERT_NE(caption, nullptr);
    // The label holds markup, so its text is run through a document of its own first. The
    // comparison then depends on the words a reader sees and not on the tags around them.
    QTextDocument shown;
    shown.setHtml(caption->text());
    EXPECT_EQ(shown.toPlainText().trimmed().toStdString(), kHtmlTooDeepText);
}

TEST(HtmlCheckBox, AClickedCaptionLinkReachesTheHotSpotHandlerAndLeavesTheBox)
{
    TECHtmlCheckBox box;
    box.resize(300, 40);
    box.SetCaption("<a href=\"terms\">terms and conditions</a> apply");
    box.show();
    QStringList links;
    // The handler gets the box as sender, not the inner label that took the click, and the address
    // as written in the caption: "terms" stays relative.
    box.OnHotSpotClick = [&](QObject* sender, const QUrl& link) {
        EXPECT_EQ(sender, &box);
        links << link.toString();
    };
    auto* caption = box.findChild<QLabel*>();
    ASSERT_NE(caption, nullptr);
    // A real click on the link's first letters.
    const QPoint onLink(caption->x() + 4 + caption->fontMetrics().horizontalAdvance(QLatin1Char('t')) / 2,
                        caption->y() + caption->fontMetrics().height() / 2);
    // onLink is counted from the box's corner, while mouseClick expects a point inside the widget
    // it is given, hence the mapping into the label.
    QTest::mouseClick(caption, Qt::LeftButton, {}, caption->mapFromParent(onLink));
    EXPECT_EQ(links, QStringList{QStringLiteral("terms")});
    EXPECT_FALSE(box.Checked());

    // A handler that throws is reported, never thrown through the event dispatch.
    box.OnHotSpotClick = [](QObject*, const QUrl&) { throw EWOCException::CreateCode(kErrorGeneral, "test", "thrown"); };
    EXPECT_NO_THROW(QTest::mouseClick(caption, Qt::LeftButton, {}, caption->mapFromParent(onLink)));
}

// The caption's link takes the design's link colour (a green one here), not the desktop's blue.
TEST(HtmlCheckBox, TheCaptionsLinkTakesTheGivenColour)
{
    // Draws the caption of the given box and counts the pixels that are clearly green and clearly
    // blue. The box is shown before the label is grabbed, and both boxes go through the same
    // steps, so the link colour is the one difference between them.
    const auto greenAndBlue = [](TECHtmlCheckBox& box) {
        box.resize(300, 40);
        box.SetCaption("<a href=\"terms\">terms and conditions</a>");
        box.show();
        const QImage drawn = box.findChild<QLabel*>()->grab().toImage();
        int green = 0, blue = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const QColor c = drawn.pixelColor(x, y);
                // A channel has to lead both others by more than 40, which leaves out black, white
                // and grey pixels. The colour 2E 7D 32 is 46, 125, 50 in decimal: green leads by
                // 79 and 75 and is counted.
                green += c.green() > c.red() + 40 && c.green() > c.blue() + 40 ? 1 : 0;
                blue += c.blue() > c.red() + 40 && c.blue() > c.green() + 40 ? 1 : 0;
            }
        return std::pair{green, blue};
    };
    TECHtmlCheckBox plain;
    TECHtmlCheckBox styled;
    // The colour is given before greenAndBlue sets the caption, so the caption is built with the
    // colour already known.
    styled.SetLinkColor(QColor(0x2E, 0x7D, 0x32));
    const auto [plainGreen, plainBlue] = greenAndBlue(plain);
    const auto [styledGreen, styledBlue] = greenAndBlue(styled);
    // The number of coloured pixels varies with the font and its smoothing, so the link's own
    // colour is checked against a floor of 20, while the other colour must be absent altogether.
    EXPECT_GT(plainBlue, 20);
    EXPECT_EQ(plainGreen, 0);
    EXPECT_GT(styledGreen, 20);
    EXPECT_EQ(styledBlue, 0);
}

// A terms box as the order pages have it, two lines high beside a small box: a click anywhere on
// it but its link ticks or unticks it, as the text of a check box does.
TEST(HtmlCheckBox, TheWholeBoxAndItsCaptionTakeTheClickButTheLink)
{
    TECHtmlCheckBox box;
    box.resize(260, 40);
    box.SetCaption("I have read and accept the <a href=\"terms\">terms and conditions</a> of the lab.");
    box.show();
    // The cases below read the caption's geometry and childAt looks up widgets by position, so the
    // window has to be up and laid out before either is used.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    QStringList links;
    box.OnHotSpotClick = [&](QObject*, const QUrl& link) { links << link.toString(); };
    auto* caption = box.findChild<QLabel*>();
    ASSERT_NE(caption, nullptr);
    struct Case {
        const char* where;
        QPoint at; // in the box
    };
    const Case cases[] = {
        {"the middle", QPoint(130, 20)},
        {"the caption's first word", caption->geometry().topLeft() + QPoint(4, 6)},
        {"below the small box", QPoint(3, 36)},
        {"the far end of the second line", QPoint(255, 30)},
    };
    bool checked = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        // childAt gives null where the point lies on the box's bare surface, and then the box
        // itself takes the click. Sending the event to the widget really under the point tests
        // that clicks on the label also reach the box.
        QWidget* target = box.childAt(c.at) ? box.childAt(c.at) : &box;
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&box, c.at));
        // The expected state flips with every click, so the four cases run through true, false,
        // true, false. A click that is lost, or that toggles twice, shows up at the case where it
        // happens.
        checked = !checked;
        EXPECT_EQ(box.Checked(), checked);
    }
    // None of the four points lies on the link, so a recorded address would mean that a plain
    // click had been taken for a link click.
    EXPECT_TRUE(links.isEmpty());
    // Disabled, it takes nothing.
    box.setEnabled(false);
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(3, 36));
    EXPECT_EQ(box.Checked(), checked);
}

// The names are matched without regard to case but as a whole. Anything else is refused with an
// exception that repeats the given text, so a wrong value in a page description can be found from
// the message.
TEST(XnfHtml, ScrollBarValues)
{
    struct Case {
        const char* text;
        THTMLScrollBars bars;
    } cases[] = {{"None", hsbNone}, {"both", hsbBoth}, {"VERTICAL", hsbVertical}, {"Horizontal", hsbHorizontal}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseHtmlScrollBars(QString::fromLatin1(c.text)), c.bars);
    }
    // An empty value does not fall back to a default, and "both " fails because of its trailing
    // blank: the text is not trimmed before it is compared.
    for (const char* bad : {"auto", "", "both "}) {
        SCOPED_TRACE(bad);
        try {
            ParseHtmlScrollBars(QString::fromLatin1(bad));
            // Reached when the call returns normally. Without this line a parser that accepted a
            // bad value would pass the test unnoticed.
            ADD_FAILURE() << "no exception";
        } catch (const EWOCException& e) {
            EXPECT_THAT(e.what(), ::testing::HasSubstr(std::string("invalid scrollbar param: ") + bad));
        }
    }
}

// The caller owns the returned document and keeps it while LoadFromNode works on its root element.
std::unique_ptr<TXMLDocument> Page(const QByteArray& xml)
{
    return TXMLDocument::Parse(xml);
}

// Runs the events until the viewer's display thread has ended.
void WaitForFetch(TXNFHTMLViewer& viewer)
{
    // DisplayThread turns null once the thread is done with. WaitForMoreEvents sleeps until an
    // event arrives, so this loop relies on the thread's end reaching the main thread as an event;
    // there is no time limit here.
    while (viewer.DisplayThread())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // One more pass handles what was still queued when the loop ended, so the checks that follow
    // see the viewer in its final state.
    QCoreApplication::processEvents();
}

// The downloader is one setting shared by all viewers, and some tests install lambdas that refer
// to their own local variables. Resetting it in the destructor, which also runs after a failed
// assertion, keeps such a lambda from being called in a later test.
class XnfHtmlFetch : public ::testing::Test {
protected:
    ~XnfHtmlFetch() override { SetHTMLDownloader({}); }
};

// Resources are asked for in document order, and the viewer appears when the fetch went through
// and one of them had the id "main". In the failing case the first address returns false, so the
// main page is never requested. The plain http address is turned down before the downloader is
// called, which is why its list is empty. In the first case the capitalised Left attribute still
// counts, while the upper-case RES element is not fetched.
TEST_F(XnfHtmlFetch, ShownOnlyWhenEveryResourceArrivedAndOneIsMain)
{
    struct Case {
        const char* name;
        QByteArray element;
        QString failing;
        bool shown;
        QStringList fetched;
    } cases[] = {
        {"success",
         R"(<HTML Left="5" top="6" width="300" height="200" scrollbars="Vertical"><res id="pic" url="https://lab.example/a.png"/>
            <res id="main" url="https://lab.example/p.htm"/><RES id="x" url="https://lab.example/ignored"/></HTML>)",
         {}, true, {"https://lab.example/a.png", "https://lab.example/p.htm"}},
        {"no main", R"(<html><res id="a" url="https://lab.example/a"/><res id="b" url="https://lab.example/b"/></html>)",
         {}, false, {"https://lab.example/a", "https://lab.example/b"}},
        {"a failure stops the fetch",
         R"(<html><res id="a" url="https://lab.example/bad"/><res id="main" url="https://lab.example/p"/></html>)",
         "https://lab.example/bad", false, {"https://lab.example/bad"}},
        {"plain http is not fetched",
         R"(<html><res id="main" url="http://lab.example/p"/></html>)", {}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The list is shared because the downloader outlives one turn of this loop and is called
        // on the display thread. The main thread reads it after WaitForFetch, when nothing writes
        // to it any more, so it needs no lock.
        auto fetched = std::make_shared<QStringList>();
        SetHTMLDownloader([fetched, failing = c.failing](const QString& url, QByteArray& data) {
            fetched->append(url);
            if (url == failing)
                return false;
            // The page refers to its picture as "pic", the id of the resource and not its address.
            // The viewer has to file the downloaded bytes under that id for the image to be found.
            data = url.endsWith(QLatin1String(".png")) ? QByteArray("png") : QByteArray("<p>Prices <img src=\"pic\"></p>");
            return true;
        });
        // Declared before the viewer, so it is destroyed after it.
        auto doc = Page(c.element);
        TXNFHTMLViewer viewer;
        viewer.LoadFromNode(doc->DocumentElement());
        WaitForFetch(viewer);
        // A widget that was never shown counts as hidden, so isHidden turning false proves that
        // the viewer was shown explicitly once its page was complete.
        EXPECT_EQ(!viewer.isHidden(), c.shown);
        EXPECT_EQ(*fetched, c.fetched);
        if (c.shown) {
            EXPECT_EQ(viewer.geometry(), QRect(5, 6, 300, 200));
            // The value "Vertical" permits the vertical bar without forcing it, and switches the
            // horizontal one off.
            EXPECT_EQ(viewer.verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
            EXPECT_EQ(viewer.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
            EXPECT_EQ(viewer.DocumentName(), QStringLiteral("https://lab.example/p.htm"));
            EXPECT_TRUE(viewer.toPlainText().contains(QStringLiteral("Prices")));
            // The picture lives in the document, not in the (freed) thread.
            EXPECT_EQ(viewer.document()->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("pic"))).toByteArray(),
                      QByteArray("png"));
        }
    }
}

// Puts the inner text into the innermost of the given number of tables. Depth 2 gives two opening
// groups, the text, then two closing groups, so the tags are balanced.
QString NestedTables(int depth, const QString& inner = QStringLiteral("deep"))
{
    return QStringLiteral("<table><tr><td>").repeated(depth) + inner + QStringLiteral("</td></tr></table>").repeated(depth);
}

// TableDepth is the greatest depth reached, not the depth at the end. The siblings go 1, 0, 1, 0,
// 1 and give 1. Stray closing tags do not take the count below 0; if they did, two of them
// followed by one table would end at -1 instead of 1. A tag counts when its name is exactly
// "table" in either case, so "tablex" and "table-like" are passed over while "<table >" is
// counted.
TEST(HtmlNesting, DepthCountsOnlyNestedTableElements)
{
    struct Case {
        const char* name;
        QString html;
        int depth;
    } cases[] = {
        {"no table", QStringLiteral("<p>plain <b>text</b></p>"), 0},
        {"siblings", QStringLiteral("<table></table><TABLE border=1></Table><table/>"), 1},
        {"three deep", NestedTables(3), 3},
        {"unclosed tables nest", QStringLiteral("<table><tr><td><table><tr><td><table>"), 3},
        {"stray closing tags stay at 0", QStringLiteral("</table></table><table>"), 1},
        {"other names starting alike", QStringLiteral("<tablex><table-like><tbody><table >"), 1},
        {"inside a comment", QStringLiteral("<!-- <table><table><table> --><table>"), 1},
        {"an unclosed comment ends the scan", QStringLiteral("<table><!-- <table><table>"), 1},
        {"a lone bracket at the end", QStringLiteral("<table><"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MeasureHtmlLayoutLoad(c.html).TableDepth, c.depth);
    }
}

// The limit itself is still allowed: a page at exactly kMaxHtmlTableNesting comes back unchanged,
// character for character, and one table more is replaced.
TEST(HtmlNesting, APageNestedBeyondTheLimitIsReplacedByTheNotice)
{
    const QString limit = NestedTables(kMaxHtmlTableNesting);
    EXPECT_EQ(HtmlForTextLayout(limit), limit);
    const QString shown = HtmlForTextLayout(NestedTables(kMaxHtmlTableNesting + 1));
    EXPECT_TRUE(shown.contains(QString::fromLatin1(kHtmlTooDeepText))) << shown.toStdString();
    // The bracket belongs to the cell's closing tag in NestedTables. Looking for both together
    // finds the page's own text without tripping over the word "deep" in the notice.
    EXPECT_FALSE(shown.contains(QStringLiteral("deep<")));
}

// A lab page of 300 nested tables: unguarded, the text layout would not finish for hours, so
// this test returning at all is the check; the viewer says the page could not be shown.
TEST_F(XnfHtmlFetch, APageOfThreeHundredNestedTablesShowsTheNoticeInstead)
{
    const QByteArray page = NestedTables(300).toUtf8();
    SetHTMLDownloader([page](const QString&, QByteArray& data) {
        data = page;
        return true;
    });
    auto doc = Page(R"(<html width="300" height="200"><res id="main" url="https://lab.example/deep.htm"/></html>)");
    TXNFHTMLViewer viewer;
    viewer.LoadFromNode(doc->DocumentElement());
    WaitForFetch(viewer);
    // The download itself succeeded, so the viewer is shown as for any other page; only its
    // content is exchanged.
    EXPECT_FALSE(viewer.isHidden());
    // Giving the document a width and asking for its size makes it lay itself out here and now.
    // Without these two lines the costly step might not run inside the test.
    viewer.document()->setTextWidth(300);
    EXPECT_GT(viewer.document()->size().height(), 0);
    EXPECT_EQ(viewer.toPlainText(), QString::fromLatin1(kHtmlTooDeepText));
}

// A page's pictures and style sheets named as devices are never read: the document would read
// /dev/zero for ever when a viewer answered with nothing.
TEST(HtmlNesting, PicturesAndStyleSheetsNamingDevicesAreNotRead)
{
    // Three kinds of reference are covered: a style sheet by path, a picture by path and a picture
    // by file address.
    const QString page = QStringLiteral("<html><head><link rel=\"stylesheet\" href=\"/dev/zero\"></head><body><p>x"
                                        "<img src=\"/dev/zero\"><img src=\"file:///dev/urandom\"></p></body></html>");
    TECHtmlViewer plain;
    TXNFHTMLViewer lab;
    // The cast gives both list entries the same pointer type, without which the loop's braced list
    // would not compile. The derived viewer is run too, because it may look up resources in its
    // own way.
    for (TECHtmlViewer* viewer : {&plain, static_cast<TECHtmlViewer*>(&lab)}) {
        viewer->setHtml(page);
        viewer->document()->setTextWidth(300);
        EXPECT_GT(viewer->document()->size().height(), 0);
        // The pictures leave placeholder characters behind the "x" in the plain text, so the start
        // alone is compared.
        EXPECT_TRUE(viewer->toPlainText().startsWith(QStringLiteral("x")));
    }
}

// Every way a page reaches a viewer's text layout is guarded: set as text, opened by its
// address (a lab page file, a link followed) and gone back to. Unguarded, the 300 tables would
// not be laid out for hours; a shallow page comes through whole.
TEST(HtmlNesting, APageReachingAViewerAnyWayIsGuarded)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Writes one page into the folder and returns its address. The file is closed when the lambda
    // ends, before a viewer opens it. A failed open is reported with EXPECT because ASSERT returns
    // without a value, which a lambda returning an address cannot do.
    const auto write = [&](const char* name, const QString& html) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(html.toUtf8());
        return QUrl::fromLocalFile(file.fileName());
    };
    const QString deep = NestedTables(300);
    const QUrl deepPage = write("deep.htm", deep);
    const QUrl shallowPage = write("shallow.htm", NestedTables(3, QStringLiteral("shallow")));
    const QString notice = QString::fromLatin1(kHtmlTooDeepText);
    struct Case {
        const char* name;
        std::function<void(TECHtmlViewer&)> show;
        QString text;
    };
    const Case cases[] = {
        {"set as text", [&](TECHtmlViewer& v) { v.setHtml(deep); }, notice},
        {"opened by address", [&](TECHtmlViewer& v) { v.setSource(deepPage); }, notice},
        {"a shallow page by address", [&](TECHtmlViewer& v) { v.setSource(shallowPage); }, QStringLiteral("shallow")},
        {"gone back to",
         [&](TECHtmlViewer& v) {
             // Two addresses build up a history, and backward then loads the deep page a second
             // time. This checks that returning to a page goes through the guard as well as
             // opening it.
             v.setSource(deepPage);
             v.setSource(shallowPage);
             v.backward();
         },
         notice},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TECHtmlViewer viewer;
        c.show(viewer);
        viewer.document()->setTextWidth(300);
        EXPECT_GT(viewer.document()->size().height(), 0);
        // The layout of a table can add line breaks around the text of its cell, so the ends are
        // trimmed before comparing.
        EXPECT_EQ(viewer.toPlainText().trimmed(), c.text);
    }
}

// With internaluse set, LoadFromNode shows the viewer before it returns and starts no thread, so
// the checks follow directly without WaitForFetch. The resource in the element is there to show
// that it is ignored.
TEST_F(XnfHtmlFetch, InternalUseShowsAtOnceAndFetchesNothing)
{
    std::atomic<int> calls{0};
    SetHTMLDownloader([&](const QString&, QByteArray&) {
        ++calls;
        return true;
    });
    auto doc = Page(R"(<html internaluse="true"><res id="main" url="https://lab.example/p"/></html>)");
    TXNFHTMLViewer viewer;
    viewer.LoadFromNode(doc->DocumentElement());
    EXPECT_TRUE(!viewer.isHidden());
    EXPECT_EQ(viewer.DisplayThread(), nullptr);
    EXPECT_EQ(calls.load(), 0);
}

// The two threads are led into a fixed order: the download starts, the main thread learns of it
// through the semaphore, sets the flag and deletes the viewer. The download can end only after
// that, so its result arrives for a viewer already on its way out.
TEST_F(XnfHtmlFetch, DestroyingTheViewerMidDownloadReturnsAndShowsNothing)
{
    QSemaphore entered;
    std::atomic<bool> destroying{false};
    std::atomic<int> calls{0};
    SetHTMLDownloader([&](const QString&, QByteArray& data) {
        ++calls;
        entered.release();
        // Held until the main thread is inside the viewer's destructor, which serves these
        // calls while it waits for the thread.
        bool go = false;
        // Synchronize runs the lambda on the main thread and waits for it. That thread is blocked
        // in acquire or busy with the steps after it, so the flag is read as true once the
        // destructor serves the call, and the loop ends.
        while (!go)
            TWOCThread::Synchronize([&] { go = destroying.load(); });
        // The download reports success with real content, so a thread that carried on regardless
        // would have a page to show.
        data = "<p>late</p>";
        return true;
    });
    auto doc = Page(R"(<html><res id="main" url="https://lab.example/p"/><res id="b" url="https://lab.example/b"/></html>)");
    QWidget parent;
    auto* viewer = new TXNFHTMLViewer(&parent);
    viewer->LoadFromNode(doc->DocumentElement());
    // This has to stop the test if no thread was started, since acquire below would then wait for
    // ever.
    ASSERT_NE(viewer->DisplayThread(), nullptr);
    entered.acquire();
    destroying = true;
    delete viewer; // returns once the thread has stopped
    // Delivers whatever was still queued for the deleted viewer; none of it may touch the object
    // or bring a new one to life.
    QCoreApplication::processEvents();
    // One call means that the thread noticed the request to stop after the first download and did
    // not go on to resource "b".
    EXPECT_EQ(calls.load(), 1);
    EXPECT_TRUE(parent.children().isEmpty());
}

} // namespace
} // namespace woc::test
