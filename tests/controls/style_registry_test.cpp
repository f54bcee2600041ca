// The style registry: kinds and names ignoring case, the default style, the design-error
// prompt's answers, and styles that outlive a reload.
#include "style_sheet_fixture.h"

#include "app/core/app_message_box.h"
#include "controls/styles/control_styles.h"
#include "controls/styles/skin_styles.h"

namespace woc::test {
namespace {

using StyleRegistryTest = StyleSheetTest;

// Reads styles back from the fixture's registry by kind and name, after feeding it sheets as
// strings or setting the loaded flag by hand. Problems the registry reports pass through the
// fixture's prompt, whose dialogs are answered from a script and recorded in Asked, so the tests
// check both what a lookup returned and what was asked. FindStyleData is the plain lookup, while
// GetStyleData falls back to a default style. For a missing name, GetStyleData asks only once
// styles count as loaded, so a test that expects that prompt has to set the flag first.
const int kMrYesToAll = AppMsgDlgButtonResult(TAppMsgDlgBtn::bYesToAll);

TEST_F(StyleRegistryTest, RegistersTheTwentyKindsInOrder)
{
    const QList<QByteArray> expected = {"font", "button", "label", "panel", "table", "splitter", "list_box",
                                        "progress", "combo_box", "check_box", "radio_button", "edit",
                                        "html_viewer", "memo", "photobook_gauge", "imageview", "tree_view",
                                        "check_list_box", "area_thumb_view", "product_designer"};
    EXPECT_EQ(Registry.KindNames(), expected);
    // The fixture's constructor has already registered "button", so this spelling collides with it
    // and is refused rather than replacing the first factory.
    EXPECT_THROW(Registry.RegisterStyleClass("BUTTON", [] { return std::make_unique<TButtonStyle>(); }),
                 std::logic_error);
}

TEST_F(StyleRegistryTest, KindsAndNamesIgnoreCaseAndMissingNamesGetOneDefaultStyle)
{
    ReadSheet(R"(<button style="HeaderDesc" color="5"/>)");
    TStyleData* style = Registry.FindStyleData("button", "HeaderDesc", false);
    ASSERT_NE(style, nullptr);
    for (const char* kind : {"Button", "BUTTON"}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(Registry.GetStyleData(kind, "headerdesc"), style);
        EXPECT_TRUE(Registry.HasStyle(kind, "HEADERDESC"));
    }
    // An empty name and a name of no style both give the kind's default, the same object each time.
    TStyleData* fallback = Registry.GetStyleData("button", "");
    ASSERT_NE(fallback, nullptr);
    EXPECT_NE(fallback, style);
    EXPECT_EQ(Registry.GetStyleData("button", "Nowhere"), fallback);
    // The sheet's colour 5 must not leak into the default, which starts from plain values.
    EXPECT_EQ(dynamic_cast<TButtonStyle*>(fallback)->Color, 0u);
    // The two are HeaderDesc and the shared default; looking up "Nowhere" added no third.
    EXPECT_EQ(Registry.StyleCount(), 2);
}

TEST_F(StyleRegistryTest, AMissingStyleIsReportedOnlyOnceStylesAreLoaded)
{
    Registry.GetStyleData("label", "Missing");
    EXPECT_TRUE(Asked.empty());
    Registry.SetStylesLoaded(true);
    // The same lookup is repeated on purpose: the silent first one must not mark the name as known
    // and so hide the report here.
    Registry.GetStyleData("label", "Missing");
    EXPECT_EQ(AskedTexts(), QStringList{Prompt(R"(Style "Missing" of class "label" does not exist.)")});
    ASSERT_EQ(Asked.size(), 1u);
    const std::vector<TAppMsgDlgBtn> buttons = {TAppMsgDlgBtn::bYes, TAppMsgDlgBtn::bNo, TAppMsgDlgBtn::bYesToAll};
    EXPECT_EQ(Asked[0].Params.Buttons, buttons);
    EXPECT_EQ(Asked[0].Params.Kind, mkWarning);
}

TEST_F(StyleRegistryTest, ThePromptsAnswersDecideWhatFollows)
{
    const QString message = R"(Unknown style class: "slider" with style "Thin".)";
    const struct {
        const char* name;
        int answer;
        const char* raised;     // the exception's message, or null
        size_t promptsOfThree;  // prompts shown for three errors in a row
    } cases[] = {
        {"yes goes on", kMrYes, nullptr, 3},
        {"no handler goes on as yes", 0, nullptr, 3},
        {"yes to all silences the rest", kMrYesToAll, nullptr, 1},
        {"no raises the message without the question", kMrNo, R"(Unknown style class: "slider" with style "Thin".)", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one registry and one reporter. Without this reset the row after "yes to
        // all" would still have its prompts silenced and would inherit the earlier dialogs.
        Asked.clear();
        Reporter.ErrorPromptEnabled = true;
        // One scripted answer serves all three prompts of the case.
        Answer({c.answer});
        for (int i = 0; i < 3; ++i) {
            try {
                EXPECT_EQ(Registry.FindStyleData("slider", "Thin", true), nullptr);
                // Reached only when nothing was thrown, so a No that fails to raise is caught
                // here, on each of the three tries.
                EXPECT_EQ(c.raised, nullptr);
            } catch (const std::runtime_error& e) {
                ASSERT_NE(c.raised, nullptr);
                EXPECT_STREQ(e.what(), c.raised);
            }
        }
        EXPECT_EQ(Asked.size(), c.promptsOfThree);
        EXPECT_EQ(Asked.front().Text, Prompt(message));
    }
}

TEST_F(StyleRegistryTest, AFailedLookupEndsInAMessageBoxAndStillGivesTheDefaultStyle)
{
    Registry.SetStylesLoaded(true);
    // The No makes the lookup raise; GetStyleData turns that into a second dialog, which takes the
    // 1, and then still returns the default.
    Answer({kMrNo, 1});
    TStyleData* style = Registry.GetStyleData("panel", "Gone");
    // The default is kept under the empty name, so the quiet lookup finds the same object.
    EXPECT_EQ(style, Registry.FindStyleData("panel", "", false));
    EXPECT_NE(style, nullptr);
    ASSERT_EQ(Asked.size(), 2u);
    EXPECT_EQ(Asked[1].Text, R"(Style "Gone" of class "panel" does not exist.)");
    EXPECT_EQ(Asked[1].Params.Title, "GetStyleDataFromReload");
}

TEST_F(StyleRegistryTest, AStyleHeldAcrossAReloadStaysValid)
{
    ReadSheet(R"(<font style="Standard" size="12"/><label style="Title" font="Standard" color="7"/>)");
    auto* oldLabel = Style<TLabelData>("label", "Title");
    ASSERT_NE(oldLabel, nullptr);
    ASSERT_NE(oldLabel->Font.Style, nullptr);

    ReadSheet(R"(<label style="Title" color="9"/>)");
    // The old objects are retired, not freed: a control that did not look again still reads them.
    EXPECT_EQ(oldLabel->Color, 7u);
    // Size 12 gives 12 * 96 / 72 = 16 pixels, stored negative as a character height. The old label
    // reaches this through its font pointer, so the font has to be kept along with the label.
    EXPECT_EQ(oldLabel->Font.Style->Font.GetHeight(), -16);
    // The font and the label of the first sheet.
    EXPECT_EQ(Registry.RetiredCount(), 2);
    auto* newLabel = Style<TLabelData>("label", "Title");
    ASSERT_NE(newLabel, nullptr);
    EXPECT_NE(newLabel, oldLabel);
    EXPECT_EQ(newLabel->Color, 9u);
    EXPECT_FALSE(Registry.HasStyle("font", "Standard"));
    EXPECT_TRUE(Registry.StylesLoaded());
    EXPECT_TRUE(Registry.ClearStyleLists());
    // Nothing is left after the first call, and the result says so.
    EXPECT_FALSE(Registry.ClearStyleLists());
}

TEST_F(StyleRegistryTest, OnlyTheChooserClassesOfferStyleNames)
{
    const struct {
        const char* className;
        const char* kind;
    } cases[] = {
        {"TECButton", "button"}, {"TECGauge", "progress"}, {"TECPhotobookGauge", "photobook_gauge"},
        {"TECMemo", ""},         {"TECHtmlViewer", ""},    {"QWidget", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.className);
        EXPECT_EQ(StyleKindForControlClass(c.className), c.kind);
    }
    ReadSheet(R"(<button style="b"/><button style="A"/>)");
    QObject plain;
    EXPECT_FALSE(GetStyleNamesForControl(&plain).has_value());
    // The sheet lists b first, so the names come back sorted, not in sheet order.
    EXPECT_EQ(Registry.StyleNames("button"), (QList<QByteArray>{"A", "b"}));
    // An unknown kind gives no list at all, which callers can tell from an empty one.
    EXPECT_FALSE(Registry.StyleNames("slider").has_value());
}

} // namespace
} // namespace woc::test
