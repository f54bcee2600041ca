/*
 * Checks the help index parser and its two lookups on a small inline XML text, then the help frame
 * on the demo help. The index tests need no window: they parse, then ask for a topic by context
 * number or by page link and compare list positions. The frame tests install the frame class
 * first, look up its maker by name, build the frame inside a stack dialog and read back the
 * selected tree item and the page text. The opener and the shell values outlive a single frame, so
 * tests that change them also put them back.
 */
#include "ui/pages/help_frame.h"

#include "common/test_util.h"
#include "controls/base/ec_html.h"
#include "foundation/ui/url_opener.h"
#include "foundation/xml/xml_dom.h"
#include "ui/shell/main_form.h"
#include "ui/shell/page_registry.h"
#include "ui_fixture.h"

#include <QTreeWidget>
#include <QUrl>

#include <gtest/gtest.h>

namespace woc {
namespace {

// Two levels, contexts with words and negatives, two default topics, a page in a sub-folder,
// and an element after the first topic that is not named "topic".
constexpr char kIndex[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<help_index>
  <note>before the first topic: not a topic</note>
  <topic title="Start" context_id="0" ref="Start.htm"/>
  <topic title="Printing" context_id="3,word,-2,7" ref="sub/Printing.HTM">
    <topic title="Paper" context_id="9" ref="sub/paper/Paper.htm"/>
    <topic title="Later default" context_id="12, 0"/>
  </topic>
  <chapter title="Any element after the first" context_id="20" ref="Other.htm"/>
</help_index>)";

// The text must be well-formed, as the parse result is dereferenced unchecked. The document dies
// on return, so callers use the index after its source is gone.
THelpIndex ReadIndex(const char* text)
{
    THelpIndex index;
    const std::unique_ptr<TXMLDocument> document = TXMLDocument::Parse(QByteArray(text));
    index.Read(*document);
    return index;
}

TEST(HelpIndex, TopicsKeepTheirLevelsAndDocumentOrder)
{
    const THelpIndex index = ReadIndex(kIndex);
    // Fatal on a mismatch, because the loop below indexes up to 4.
    ASSERT_EQ(index.Links().size(), 5u);
    const char* titles[] = {"Start", "Printing", "Paper", "Later default", "Any element after the first"};
    // Parent is a position in the same flat list, or -1 at the top level: Paper and Later default
    // both point to 1, Printing.
    const int parents[] = {-1, -1, 1, 1, -1};
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(titles[i]);
        EXPECT_EQ(index.Links()[i].Title, titles[i]);
        EXPECT_EQ(index.Links()[i].Parent, parents[i]);
    }
    EXPECT_TRUE(index.Links()[1].HasChildren);
    // Of "3,word,-2,7" only 3 and 7 remain: the word and the negative are dropped without losing
    // the numbers after them.
    EXPECT_EQ(index.Links()[1].Contexts, (std::vector<int32_t>{3, 7}));
    EXPECT_TRUE(ReadIndex("<help_index><note/></help_index>").Links().empty());
    // A topic under a root other than help_index is not read.
    EXPECT_TRUE(ReadIndex("<other><topic title='x'/></other>").Links().empty());
}

TEST(HelpIndex, ContextsAndLinksFindTheirTopics)
{
    const THelpIndex index = ReadIndex(kIndex);
    const struct {
        int32_t context;
        int topic;
    } contexts[] = {
        {3, 1}, {7, 1}, {9, 2}, {12, 3}, {20, 4},
        {-2, 3}, // not listed (negatives are dropped): the later default
        {5, 3},  // unknown: the later of the two defaults
        {0, 0},  // the default itself is the first listing 0
    };
    for (const auto& c : contexts) {
        SCOPED_TRACE(c.context);
        EXPECT_EQ(index.FindContext(c.context), c.topic);
    }
    // With no topic listing 0 there is no default to fall back on, so an unknown context gives -1.
    EXPECT_EQ(ReadIndex("<help_index><topic context_id='4'/></help_index>").FindContext(5), -1);

    // Links match on the bare page name: "other/PRINTING.html" finds "sub/Printing.HTM" although
    // folder, case and extension differ, and "#part" is ignored. Unlike contexts, an unknown link
    // has no default and gives -1.
    const struct {
        const char* link;
        int topic;
    } links[] = {
        {"printing.htm", 1}, {"other/PRINTING.html", 1}, {"paper", 2}, {"Start.htm#part", 0}, {"missing.htm", -1},
    };
    for (const auto& l : links) {
        SCOPED_TRACE(l.link);
        EXPECT_EQ(index.FindLink(l.link), l.topic);
    }
    // The scheme is matched whatever its case, while a relative page path stays inside the help.
    for (const char* shell : {"https://lab.example/help", "HTTP://lab.example", "mailto:service@lab.example"})
        EXPECT_TRUE(THelpIndex::IsShellLink(shell)) << shell;
    EXPECT_FALSE(THelpIndex::IsShellLink("sub/Printing.htm"));
}

// The frame on the demo help.
class HelpFrameTest : public test::UiTest {
protected:
    // The opener set by a test captures that test's local vector by reference. Clearing it here
    // also covers a test that an ASSERT ends early.
    ~HelpFrameTest() override { SetUrlOpener({}); }

    // Gives an empty string when nothing is selected, so a comparison with a title fails instead
    // of crashing.
    QString Selected(const THelpFrame& frame) const
    {
        const QList<QTreeWidgetItem*> items = frame.TopicTreeView->selectedItems();
        return items.isEmpty() ? QString() : items.first()->text(0);
    }
};

TEST_F(HelpFrameTest, TheDemoHelpShowsTheDefaultTopicAndFollowsItsLinks)
{
    std::vector<QUrl> opened;
    SetUrlOpener([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    InstallHelpFrame(App);
    const auto maker = ShellFrameClasses().Find("THelpFrame");
    ASSERT_TRUE(maker.has_value());
    QWidget dialog;
    auto* frame = dynamic_cast<THelpFrame*>((*maker)(&dialog));
    ASSERT_NE(frame, nullptr);
    EXPECT_GE(frame->Index().Links().size(), 5u);
    EXPECT_EQ(Selected(*frame), "Welcome");
    EXPECT_TRUE(frame->Browser->toPlainText().contains("This help explains"));

    // A page link selects its topic, folder and case aside; mail and web links go to the desktop.
    frame->LinkClicked(QUrl("PRINTS.HTM"));
    EXPECT_EQ(Selected(*frame), "Ordering prints");
    EXPECT_TRUE(frame->Browser->toPlainText().contains("put them into the cart"));
    frame->LinkClicked(QUrl("https://lab.example/help"));
    frame->LinkClicked(QUrl("mailto:service@demolab.example"));
    // The page link above must not have reached the opener, hence exactly two entries.
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].toString(), "https://lab.example/help");
    EXPECT_EQ(Selected(*frame), "Ordering prints");

    frame->ShowTopic(7);
    EXPECT_EQ(Selected(*frame), "Faster uploads with JPEG 2000");
    // An unknown number moves the selection back to the default topic rather than leaving the
    // previous one.
    frame->ShowTopic(999);
    EXPECT_EQ(Selected(*frame), "Welcome");

    // Shown first, since a dialog that was never shown would pass the visibility check without the
    // button doing anything.
    dialog.show();
    frame->CloseButtonClick();
    EXPECT_FALSE(dialog.isVisible());
}

// The help buttons of the settings page, the import page, the update choice and the prints
// wizard pass these numbers; none of them may fall back to the welcome page.
TEST_F(HelpFrameTest, TheDemoHelpHasAPageForEachPagesHelpButton)
{
    InstallHelpFrame(App);
    const auto maker = ShellFrameClasses().Find("THelpFrame");
    ASSERT_TRUE(maker.has_value());
    QWidget dialog;
    auto* frame = dynamic_cast<THelpFrame*>((*maker)(&dialog));
    ASSERT_NE(frame, nullptr);
    // Topics 54, 55 and 56 share one title, so each case also looks for a phrase in the page text.
    const struct {
        int topic;
        const char* title;
        const char* text;
    } cases[] = {
        {2, "Settings", "order preferences"},
        {29, "Importing pictures", "memory card"},
        {53, "Updating the program", "Total size"},
        {54, "The prints wizard", "Apply solution"},
        {55, "The prints wizard", "another shape"},
        {56, "The prints wizard", "too few pixels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.topic);
        frame->ShowTopic(c.topic);
        EXPECT_EQ(Selected(*frame), c.title);
        EXPECT_TRUE(frame->Browser->toPlainText().contains(QLatin1String(c.text)));
    }
}

TEST_F(HelpFrameTest, TheHelpTopicOfTheActionIsShown)
{
    InstallHelpFrame(App);
    // Must be set before the maker runs: no ShowTopic call follows, so the frame takes its first
    // topic from this value while it is built.
    ShellValues().HelpTopic = 5;
    const auto maker = ShellFrameClasses().Find("THelpFrame");
    ASSERT_TRUE(maker.has_value());
    QWidget dialog;
    auto* frame = dynamic_cast<THelpFrame*>((*maker)(&dialog));
    // Reset before the ASSERT, so that a failed cast cannot leave topic 5 behind for later tests.
    ShellValues().HelpTopic = -1;
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(Selected(*frame), "Choosing pictures");
    // The book of a topic with sub-topics opens and closes with its picture.
    QTreeWidgetItem* book = frame->TopicTreeView->topLevelItem(1);
    ASSERT_NE(book, nullptr);
    book->setExpanded(true);
    // The key identifies the icon's contents, so differing keys after expanding and collapsing
    // show that the picture was replaced.
    const qint64 open = book->icon(0).cacheKey();
    book->setExpanded(false);
    EXPECT_NE(book->icon(0).cacheKey(), open);
}

} // namespace
} // namespace woc
