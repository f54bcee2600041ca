// The text editing and font substitution dialogs on a fake font world: which fonts cover which
// characters, which families are installed with their styles, and the stored standard font.
#include "ui/products/photobook/dialog_edit_text.h"
#include "ui/products/photobook/dialog_substitute_font.h"

#include "app/core/app_message_box.h"
#include "app/core/woc_app.h"
#include "common/modal_answerer.h"
#include "common/scripted_dialogs.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_label.h"
#include "editor/photobook/pb_definitions.h"
#include "foundation/text/utf8_string_list.h"
#include "imaging/fonts/woc_font.h"
#include "model/elements/label_def.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QColorDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTimer>

namespace woc::test {
namespace {

// "Latin" lacks the euro sign and Greek; "Euro" lacks Greek; "Broken" is listed but not
// installed with its styles.
class TextDialogsTest : public ::testing::Test {
protected:
    // Builds the fake font world. Scripted dialogs answer Yes and record each question in Asked,
    // and the service functions stand in for coverage, installed styles and the stored standard
    // font. A test that needs another behaviour replaces a service before it opens its dialog.
    void SetUp() override
    {
        InstallScriptedDialogs(App, Asked, {kMrYes});
        AddFont("Latin", {8, 10, 14}, true);
        AddFont("Euro", {10, 12}, false);
        AddFont("Broken", {10}, true);
        Services.Covers = [](const QString& face, const QString& text, QString& missing) {
            // A face that is neither "Latin" nor "Euro" lacks nothing here, so "Broken" covers any
            // text and fails on its styles alone.
            QString lacking = face == "Latin" ? QStringLiteral("\u20ac\u03a9") : face == "Euro" ? QStringLiteral("\u03a9") : QString();
            missing.clear();
            for (QChar c : text)
                if (lacking.contains(c) && !missing.contains(c))
                    missing += c;
            return missing.isEmpty();
        };
        // Reads the member at the time of the call, so a test can switch the check off after
        // SetUp.
        Services.CompatibilityCheckOn = [this] { return CheckOn; };
        Services.FamilyHasStyles = [](const QString& family) { return family != "Broken"; };
        Services.LoadDefaultFont = [](TWOCFont& font, uint8_t& alignment, int slot) {
            font.SetName(slot == 0 ? "Euro" : "Latin");
            font.SetSize(12);
            alignment = 2;
        };
        // Flattens what would be stored into name/size/alignment/slot, so one string comparison
        // covers the four values.
        Services.SaveDefaultFont = [this](const TWOCFont& font, uint8_t alignment, int slot) {
            Saved = QStringLiteral("%1/%2/%3/%4").arg(QString::fromUtf8(font.GetName())).arg(font.GetSize()).arg(alignment).arg(slot);
        };
        Services.HasDefaultFont = [](int slot) { return slot == 0; };
        ElementFont.SetName("Latin");
        ElementFont.SetSize(10);
    }

    // The list takes ownership of the font. The order of the calls is the order of the rows, and
    // tests choose fonts by row: 0 is "Latin", 1 "Euro", 2 "Broken".
    void AddFont(const char* name, QList<int> sizes, bool canItalic)
    {
        auto font = std::make_unique<TFontAttr>();
        font->Name = name;
        font->Sizes = std::move(sizes);
        font->CanItalic = canItalic;
        Fonts.Add(std::move(font));
    }

    // Opens the dialog on an element's text with alignment 1, which differs from the standard
    // font's 2, so a test can see which of them was taken. Options 31 sets the five lowest bits
    // and so permits every change tested here.
    std::unique_ptr<TEditTextDialog> Open(const QString& text, int mode = etmTextAndFont, int options = 31)
    {
        TEditTextParams params;
        params.Text = text;
        params.Font = &ElementFont;
        params.Alignment = 1;
        params.Fonts = &Fonts;
        params.Mode = mode;
        params.OptionSet = options;
        return Open(params);
    }
    // Fills in the fixture's fonts and element font where the caller left them null, so a test
    // sets just the parameters it is about. The parameters point at fixture members, which outlive
    // the dialogs a test holds.
    std::unique_ptr<TEditTextDialog> Open(TEditTextParams params)
    {
        if (params.Fonts == nullptr)
            params.Fonts = &Fonts;
        if (params.Font == nullptr)
            params.Font = &ElementFont;
        return std::make_unique<TEditTextDialog>(nullptr, params, Services);
    }

    static QStringList Items(const QListWidget* list)
    {
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->item(i)->text();
        return items;
    }

    TWOCApp App;
    std::vector<TAskedDialog> Asked;
    TFontAttrList Fonts;
    TFontDialogServices Services;
    TWOCFont ElementFont;
    bool CheckOn = true;
    QString Saved;
};

TEST(FontSizeListTest, NonListedSizeGoesInOrderAndTheMaximumLimitsTheList)
{
    struct Case {
        QList<int> Allowed;
        int Size, Max;
        QList<int> Expected;
    };
    // A maximum of 0 means no limit. Without one, 12 goes between 10 and 14, 16 goes last, and 6,
    // smaller than the whole list, goes last as well. With a maximum of 12, {8, 14, 16} loses 14
    // and 16 and then takes in the current size 10. If neither an allowed size nor the current one
    // fits, the maximum stands alone.
    const Case cases[] = {
        {{8, 10, 14}, 12, 0, {8, 10, 12, 14}},
        {{8, 10, 14}, 16, 0, {8, 10, 14, 16}},
        {{8, 10, 14}, 6, 0, {8, 10, 14, 6}},
        {{8, 10, 14}, 10, 0, {8, 10, 14}},
        // A spine label: nothing allowed fits below the maximum, which becomes the only entry.
        {{14, 16}, 14, 12, {12}},
        {{14, 16}, 18, 12, {12}},
        {{8, 14, 16}, 10, 12, {8, 10}},
        {{}, 0, 0, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildFontSizeList(c.Allowed, c.Size, c.Max), c.Expected) << c.Size << " max " << c.Max;
}

TEST(RemoveCharactersTest, EveryOccurrenceGoesAndTheCaretKeepsItsPlace)
{
    struct Case {
        QString Text, Missing;
        int Caret;
        QString Expected;
        int ExpectedCaret;
    };
    const Case cases[] = {
        {"a\u20acb\u20acc", "\u20ac", 5, "abc", 3},
        {"a\u20acb\u20acc", "\u20ac", 2, "abc", 1},
        {"a\u20acb\u03a9c", "\u20ac\u03a9", 0, "abc", 0},
        {"abc", "", 2, "abc", 2},
    };
    for (const Case& c : cases) {
        // The function changes the caret through its argument, so it gets a copy of the constant
        // case's value.
        int caret = c.Caret;
        EXPECT_EQ(RemoveCharacters(c.Text, c.Missing, caret), c.Expected);
        EXPECT_EQ(caret, c.ExpectedCaret);
    }
}

TEST_F(TextDialogsTest, OpensWithTheTextCutAndTheElementsOrTheStandardFont)
{
    auto existing = Open(QStringLiteral("123456789012345"), etmTextAndFont);
    EXPECT_EQ(existing->Text(), QStringLiteral("123456789012345"));
    TEditTextParams cut;
    cut.Text = QStringLiteral("123456789012345");
    // The limit cuts the 15 characters given at opening to 10 and also becomes the single line
    // edit's own limit for typing.
    cut.MaxLength = 10;
    auto limited = Open(cut);
    EXPECT_EQ(limited->Text(), QStringLiteral("1234567890"));
    EXPECT_EQ(limited->MaxLength(), 10);
    EXPECT_EQ(limited->SingleLineEdit->maxLength(), 10);

    // An existing text keeps its own font and alignment.
    EXPECT_EQ(existing->WorkingFont().GetName(), QByteArray("Latin"));
    EXPECT_EQ(existing->WorkingFont().GetSize(), 10);
    EXPECT_EQ(existing->Alignment(), 1);
    EXPECT_EQ(existing->FontNameEdit->text(), QStringLiteral("Latin"));
    EXPECT_EQ(Items(existing->FontSizeListBox), QStringList({"8", "10", "14"}));
    EXPECT_EQ(existing->FontSizeEdit->text(), QStringLiteral("10"));
    // Slot 0 has a stored standard font, so the button that applies it is enabled.
    EXPECT_TRUE(existing->SetToDefaultButton->isEnabled());

    // A new, empty text takes the slot's standard font: "Euro" 12 centred in slot 0.
    auto fresh = Open(QString());
    EXPECT_EQ(fresh->WorkingFont().GetName(), QByteArray("Euro"));
    EXPECT_EQ(fresh->WorkingFont().GetSize(), 12);
    EXPECT_EQ(fresh->Alignment(), 2);
    EXPECT_EQ(Items(fresh->FontSizeListBox), QStringList({"10", "12"}));

    // Slot 1 has no stored standard font to apply.
    TEditTextParams other;
    // The text is empty as in the case before, but without a stored font for its slot the dialog
    // keeps the element's own.
    other.DefaultFontSlot = 1;
    auto slotOne = Open(other);
    EXPECT_EQ(slotOne->WorkingFont().GetName(), QByteArray("Latin"));
    EXPECT_FALSE(slotOne->SetToDefaultButton->isEnabled());

    // A font size the font does not allow is offered beside the allowed ones; a spine label's
    // maximum leaves only itself.
    ElementFont.SetSize(12);
    EXPECT_EQ(Items(Open(QStringLiteral("x"))->FontSizeListBox), QStringList({"8", "10", "12", "14"}));
    TEditTextParams spine;
    spine.Text = QStringLiteral("Spine");
    // Of the allowed 8, 10 and 14 just 8 fits under 9, and the element's 12 is over it too. The
    // maximum itself would be listed if no size fitted.
    spine.MaxFontSize = 9;
    auto spineDialog = Open(spine);
    EXPECT_EQ(Items(spineDialog->FontSizeListBox), QStringList({"8"}));
    EXPECT_TRUE(Asked.empty());
}

TEST_F(TextDialogsTest, TheMaximumLengthComesFromTheLabelSettingsWhenNoneIsGiven)
{
    // The label settings are shared by the whole program. They are put back right after the dialog
    // opens, and the text set later is still cut at 4, so the dialog keeps the limit it read on
    // opening.
    const TLabelSettings saved = GetLabelSettings();
    TLabelSettings settings = saved;
    settings.MaxTextLength = 4;
    SetLabelSettings(settings);
    auto dialog = Open(QStringLiteral("abcdefgh"));
    SetLabelSettings(saved);
    EXPECT_EQ(dialog->Text(), QStringLiteral("abcd"));
    // Typing past the limit is cut as well.
    dialog->TextMemo->setPlainText(QStringLiteral("abcdefgh"));
    EXPECT_EQ(dialog->Text(), QStringLiteral("abcd"));
}

TEST_F(TextDialogsTest, CoverageQuestionRemovesCharactersOrSwitchesTheFont)
{
    // No: the characters go, the caret keeps its place, the font stays.
    InstallScriptedDialogs(App, Asked, {kMrNo});
    // Opens with a text "Latin" covers and changes it afterwards, so that the edit is what starts
    // the coverage timer.
    auto dialog = Open(QStringLiteral("ab"));
    dialog->TextMemo->setPlainText(QStringLiteral("a\u20acb\u20acc"));
    EXPECT_TRUE(dialog->CoverageTimer()->isActive());
    QTextCursor cursor = dialog->TextMemo->textCursor();
    // Position 4 is just before the c, behind both euro signs. Their removal takes two from it and
    // leaves the caret at 2, still before the c.
    cursor.setPosition(4);
    dialog->TextMemo->setTextCursor(cursor);
    // Runs the check directly instead of waiting for the timer, which it also stops.
    dialog->CheckCoverage();
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_TRUE(Asked[0].Text.startsWith(QStringLiteral("The font Latin cannot display all characters of your text.")));
    EXPECT_EQ(Asked[0].Params.DontShowKey, QByteArray("RemoveCharactersThatCannotBeDisplayed"));
    EXPECT_EQ(dialog->Text(), QStringLiteral("abc"));
    EXPECT_EQ(dialog->TextMemo->textCursor().position(), 2);
    EXPECT_EQ(dialog->FontNameEdit->text(), QStringLiteral("Latin"));
    EXPECT_FALSE(dialog->CoverageTimer()->isActive());

    // Yes: the list keeps only the covering fonts and the first of them is chosen.
    Asked.clear();
    // Installing the dialogs again replaces the answer No; the record was cleared first so that
    // the count starts at zero.
    InstallScriptedDialogs(App, Asked, {kMrYes});
    auto switching = Open(QStringLiteral("ab"));
    switching->TextMemo->setPlainText(QStringLiteral("5 \u20ac"));
    switching->CheckCoverage();
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(switching->Text(), QStringLiteral("5 \u20ac"));
    // The list is narrowed by coverage, not by installed styles, so "Broken" stays in it. "Euro"
    // comes first and becomes the font.
    EXPECT_EQ(Items(switching->FontNameListBox), QStringList({"Euro", "Broken"}));
    EXPECT_EQ(switching->FontNameEdit->text(), QStringLiteral("Euro"));
    ASSERT_TRUE(switching->OKButtonClick());
    EXPECT_EQ(switching->ModalResult(), 1);
    EXPECT_EQ(switching->WorkingFont().GetName(), QByteArray("Euro"));
    // OK asks nothing more, because the chosen font now covers the text.
    EXPECT_EQ(Asked.size(), 1u);

    // With the check off nothing is asked and every font stays.
    Asked.clear();
    CheckOn = false;
    // "Latin" lacks Omega, so with the check on this text would have raised the question.
    auto unchecked = Open(QStringLiteral("\u03a9"));
    unchecked->CheckCoverage();
    EXPECT_TRUE(Asked.empty());
    EXPECT_EQ(Items(unchecked->FontNameListBox), QStringList({"Latin", "Euro", "Broken"}));
}

TEST_F(TextDialogsTest, OkIsRefusedWhileNoSingleFontCoversTheText)
{
    // No allowed font covers Omega.
    Services.Covers = [](const QString&, const QString& text, QString& missing) {
        missing = text.contains(u'\u03a9') ? QStringLiteral("\u03a9") : QString();
        return missing.isEmpty();
    };
    auto uncovered = Open(QStringLiteral("ab"));
    uncovered->TextMemo->setPlainText(QStringLiteral("a\u03a9"));
    // OK runs the coverage check itself, without waiting for the timer. The first question is
    // answered Yes, which narrows the list to nothing; the second message then says that no single
    // font will do, and the dialog stays open with result 0.
    EXPECT_FALSE(uncovered->OKButtonClick());
    ASSERT_EQ(Asked.size(), 2u);
    EXPECT_EQ(Asked[1].Text, QStringLiteral("Your text cannot be displayed using a single font. Please split up your text."));
    EXPECT_EQ(uncovered->ModalResult(), 0);
    EXPECT_TRUE(uncovered->FontNameEdit->text().isEmpty());
    EXPECT_EQ(uncovered->FontNameListBox->count(), 0);
    // Cancelling is never refused.
    EXPECT_TRUE(uncovered->FormCloseQuery(true));
}

TEST_F(TextDialogsTest, SingleLineModeStripsLineBreaksAndCopiesIntoTheText)
{
    TEditTextParams params;
    // Holds both kinds of line break; each is dropped without a space in its place, so the words
    // run together.
    params.Text = QStringLiteral("first\nsecond\r\nthird");
    params.MultiLine = false;
    auto dialog = Open(params);
    EXPECT_TRUE(dialog->SingleLine());
    EXPECT_EQ(dialog->SingleLineEdit->text(), QStringLiteral("firstsecondthird"));
    EXPECT_FALSE(dialog->SingleLineEdit->isHidden());
    EXPECT_TRUE(dialog->TextMemo->isHidden());
    auto multi = Open(QStringLiteral("x"));
    EXPECT_LT(dialog->height(), multi->height());
    // Text() is read after OK because OK is what carries the single line into the dialog's text.
    ASSERT_TRUE(dialog->OKButtonClick());
    EXPECT_EQ(dialog->Text(), QStringLiteral("firstsecondthird"));
}

TEST_F(TextDialogsTest, OptionBitsAndModesDecideWhatCanBeChanged)
{
    struct Case {
        int Options;
        const char* Font;
        bool Name, Size, Bold, Italic, Align, Color;
    };
    // The rows show the bits by their differences: 1 frees the name, 2 more (3) the size, and 16
    // more (19) the colour. Bold, italic and alignment need what 31 adds to 19, the bits 4 and 8.
    const Case cases[] = {
        {31, "Latin", true, true, true, true, true, true},
        {31, "Euro", true, true, true, false, true, true}, // "Euro" has no italic
        {19, "Latin", true, true, false, false, false, true},
        {3, "Latin", true, true, false, false, false, false},
        {1, "Latin", true, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        // The font is set before opening, since italic depends on the font as well as on the
        // options.
        ElementFont.SetName(c.Font);
        auto dialog = Open(QStringLiteral("x"), etmTextAndFont, c.Options);
        SCOPED_TRACE(c.Options);
        SCOPED_TRACE(c.Font);
        EXPECT_EQ(dialog->FontNameListBox->isEnabled(), c.Name);
        EXPECT_EQ(dialog->FontSizeListBox->isEnabled(), c.Size);
        EXPECT_EQ(dialog->BoldBtn->isEnabled(), c.Bold);
        EXPECT_EQ(dialog->ItalicBtn->isEnabled(), c.Italic);
        EXPECT_EQ(dialog->CenterAlBtn->isEnabled(), c.Align);
        EXPECT_EQ(dialog->TextColorButton->isEnabled(), c.Color);
        // OK stays usable whatever the options forbid.
        EXPECT_TRUE(dialog->OKButton->isEnabled());
    }

    // A text-only dialog hides the font block, a font-only one the text block.
    auto textOnly = Open(QStringLiteral("x"), etmTextOnly);
    EXPECT_TRUE(textOnly->FontNameListBox->isHidden());
    EXPECT_TRUE(textOnly->SaveAsStandardCheck->isHidden());
    EXPECT_FALSE(textOnly->TextMemo->isHidden());
    EXPECT_TRUE(textOnly->OKButton->isEnabled());
    auto fontOnly = Open(QStringLiteral("x"), etmFontOnly, 3);
    EXPECT_TRUE(fontOnly->TextMemo->isHidden());
    EXPECT_TRUE(fontOnly->SetToDefaultButton->isHidden());
    EXPECT_FALSE(fontOnly->FontNameListBox->isHidden());
    auto both = Open(QStringLiteral("x"));
    // A hidden block gives its room back, so either reduced dialog is lower than the full one.
    EXPECT_LT(textOnly->height(), both->height());
    EXPECT_LT(fontOnly->height(), both->height());
}

TEST_F(TextDialogsTest, StyleButtonsColourAndStandardFontReachTheWorkingFont)
{
    auto dialog = Open(QStringLiteral("x"));
    dialog->BoldBtn->Click();
    dialog->UnderlineBtn->Click();
    dialog->LeftAlBtn->Click();
    // The colour dialog, answered with a colour; then cancelled, which keeps it.
    QColor offered;
    {
        // The answerer must exist before the click, because the click opens a modal dialog and
        // does not return until that is closed. Its block ends before the next one is set up.
        test::TModalAnswerer<QColorDialog> answer([&offered](QColorDialog& colours) {
            // Noted before it is changed: this is the colour the dialog was opened with, the
            // text's current black.
            offered = colours.currentColor();
            colours.setCurrentColor(QColor(0x11, 0x22, 0x33));
            colours.accept();
        });
        dialog->TextColorButton->Click();
    }
    {
        test::TModalAnswerer<QColorDialog> answer([](QColorDialog& colours) {
            colours.setCurrentColor(Qt::red);
            colours.reject();
        });
        dialog->TextColorButton->Click();
    }
    EXPECT_EQ(offered, QColor(Qt::black));
    // Row 2 of "Latin" is size 14.
    dialog->FontSizeListBox->setCurrentRow(2);
    EXPECT_EQ(dialog->WorkingFont().GetStyle(), TFontStyles(fsBold | fsUnderline));
    // TColor keeps red in the lowest byte, so red 0x11, green 0x22 and blue 0x33 read as 0x332211.
    // The red of the cancelled dialog left no trace.
    EXPECT_EQ(dialog->WorkingFont().GetColor(), TColor(0x332211));
    EXPECT_EQ(dialog->WorkingFont().GetSize(), 14);
    EXPECT_EQ(dialog->Alignment(), 0);
    dialog->SaveAsStandardCheck->setChecked(true);
    ASSERT_TRUE(dialog->OKButtonClick());
    // Name, size, left alignment 0 and slot 0, written by the fake when OK finds the box ticked.
    EXPECT_EQ(Saved, QStringLiteral("Latin/14/0/0"));

    // The fake always loads "Euro" 12 centred for slot 0, whatever was saved before, so the change
    // from "Latin" 14 is visible.
    dialog->SetToDefaultButtonClick();
    EXPECT_EQ(dialog->FontNameEdit->text(), QStringLiteral("Euro"));
    EXPECT_EQ(dialog->WorkingFont().GetSize(), 12);
    EXPECT_EQ(dialog->Alignment(), 2);
}

TEST_F(TextDialogsTest, AFontWithoutItsStylesIsRefusedUntilAnotherIsChosen)
{
    auto dialog = Open(QStringLiteral("x"));
    // Row 2 is "Broken". Choosing it raises the message at once and locks OK and the sizes;
    // choosing row 0 releases them again.
    dialog->FontNameListBox->setCurrentRow(2);
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Asked[0].Text, QStringLiteral("Font is not supported: Broken"));
    EXPECT_FALSE(dialog->OKButton->isEnabled());
    EXPECT_FALSE(dialog->FontSizeListBox->isEnabled());
    dialog->FontNameListBox->setCurrentRow(0);
    EXPECT_TRUE(dialog->OKButton->isEnabled());
    EXPECT_EQ(dialog->WorkingFont().GetName(), QByteArray("Latin"));
}

// A text in a font the list does not hold opens on the first listed font the dialog takes, not
// on one it refuses at once.
TEST_F(TextDialogsTest, ATextInAnUnlistedFontOpensOnTheFirstFontWithItsStyles)
{
    // Turns the fixture's rule round: now "Latin", the first in the list, is the one without
    // styles and must be passed over silently.
    Services.FamilyHasStyles = [](const QString& family) { return family != "Latin"; };
    CheckOn = false;
    ElementFont.SetName("Gone Sans");
    auto dialog = Open(QStringLiteral("x"));
    EXPECT_TRUE(Asked.empty()) << Asked.front().Text.toStdString();
    EXPECT_EQ(dialog->FontNameEdit->text(), QStringLiteral("Euro"));
    EXPECT_EQ(dialog->WorkingFont().GetName(), QByteArray("Euro"));
    EXPECT_TRUE(dialog->OKButton->isEnabled());
}

// ---- Font substitution ----

TEST_F(TextDialogsTest, SubstitutionListsTheFontsCoveringEveryAffectedText)
{
    TModelObject* none = nullptr;
    TLabelDef euro(none), plain(none);
    euro.Text->SetWideText(QStringLiteral("5 \u20ac"));
    plain.Text->SetWideText(QStringLiteral("abc"));
    // The vector holds plain pointers to the labels, which are declared before the dialogs and so
    // outlive them.
    const std::vector<const TLabelDef*> elements{&euro, &plain};

    // A font must cover both texts. "abc" suits all three, but the euro sign rules out "Latin".
    TSubstituteFontDialog covering(nullptr, elements, QStringLiteral("Gone Sans"), Fonts, Services);
    EXPECT_EQ(Items(covering.FontNameListBox), QStringList({"Euro", "Broken"}));
    EXPECT_EQ(covering.FontNameEdit->text(), QStringLiteral("Euro"));
    EXPECT_EQ(covering.WorkingFont().GetName(), QByteArray("Euro"));
    EXPECT_TRUE(covering.OKButton->isEnabled());
    EXPECT_TRUE(covering.InfoLabel->WideCaption().startsWith(QStringLiteral("The font Gone Sans from the photo album file")));
    // Unlike the text dialog, this one accepts "Broken" without a message, although its styles are
    // not installed.
    covering.FontNameListBox->setCurrentRow(1);
    EXPECT_EQ(covering.WorkingFont().GetName(), QByteArray("Broken"));

    TLabelDef greek(none);
    greek.Text->SetWideText(QStringLiteral("\u03a9"));
    Services.Covers = [](const QString&, const QString& text, QString& missing) {
        missing = text.contains(u'\u03a9') ? QStringLiteral("\u03a9") : QString();
        return missing.isEmpty();
    };
    // The first label could be shown in any font, but Omega in the second rules out each of them.
    // Nothing is left to choose, so cancelling is the way out.
    TSubstituteFontDialog nothing(nullptr, {&plain, &greek}, QStringLiteral("Gone Sans"), Fonts, Services);
    EXPECT_EQ(nothing.FontNameListBox->count(), 0);
    EXPECT_FALSE(nothing.OKButton->isEnabled());
    EXPECT_TRUE(nothing.FontNameEdit->text().isEmpty());
    EXPECT_TRUE(nothing.CancelButton->isEnabled());

    CheckOn = false;
    // Coverage still fails for Omega, but with the check off it is not used to narrow the list,
    // and the first font is taken.
    TSubstituteFontDialog unchecked(nullptr, {&greek}, QStringLiteral("Gone Sans"), Fonts, Services);
    EXPECT_EQ(Items(unchecked.FontNameListBox), QStringList({"Latin", "Euro", "Broken"}));
    EXPECT_EQ(unchecked.WorkingFont().GetName(), QByteArray("Latin"));
    EXPECT_TRUE(unchecked.OKButton->isEnabled());
    EXPECT_TRUE(Asked.empty());
}

} // namespace
} // namespace woc::test
