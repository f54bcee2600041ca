// The photo book page on the demo design with the real editor controller: tab selection and its
// remembered index, the product's tab overrides, the text dialog's mode per element, the
// page-editor frames it knows, the preview choice and its restore failure, the clipboard.
#include "ui/products/frame_photobook.h"

#include "app/catalogue/product_item.h"
#include "controls/base/ec_button.h"
#include "editor/photobook/photobook_editor.h"
#include "foundation/text/utf8_string_list.h"
#include "imaging/fonts/woc_font.h"
#include "editor/photobook/pb_definitions.h"
#include "model/documents/photo_book_def.h"
#include "model/elements/label_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"
#include "model/elements/vector_panel_def.h"
#include "ui/products/dialog_edit_text.h"
#include "ui/products/dialog_substitute_font.h"
#include "ui_fixture.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

namespace woc::test {
namespace {

class FramePhotoBookTest : public UiTest {
protected:
    std::unique_ptr<TFramePhotoBook> MakePage(const TPBTabInputs& inputs)
    {
        auto page = std::make_unique<TFramePhotoBook>();
        page->TabInputs = [inputs] { return inputs; };
        return page;
    }

    static TPBTabInputs BookInside()
    {
        TPBTabInputs in;
        in.PhotoBook = true;
        in.CurrentPageIndex = 2;
        in.ValidPageIndex = true;
        in.HasLayouts = true;
        in.BackgroundTemplateCount = 3;
        in.HasEffects = true;
        in.ProductActive = true;
        return in;
    }
};

TEST_F(FramePhotoBookTest, MakesTheControllerAndSelectsTabsWithFallbacks)
{
    {
        auto page = MakePage(BookInside());
        ASSERT_NE(page->Editor(), nullptr);
        EXPECT_EQ(CurrentPhotoBookBase(), page->Editor());
    }
    // The page that made the controller frees it.
    EXPECT_EQ(CurrentPhotoBookBase(), nullptr);
    auto page = MakePage(BookInside());
    EXPECT_EQ(page->CurrentTab(), pbtPhotos);
    page->RefreshTabs();
    EXPECT_EQ(page->ShownContentPage(), page->ContentPage(pbbPictures));
    EXPECT_TRUE(page->TabButton(pbbPictures)->Down());
    // The row: Photos, Backgrounds, Effects, Layouts from the left offset on.
    EXPECT_EQ(page->TabButton(pbbPictures)->x(), 5);
    EXPECT_GT(page->TabButton(pbbBackGnd)->x(), page->TabButton(pbbPictures)->x());
    EXPECT_GT(page->TabButton(pbbDeco)->x(), page->TabButton(pbbBackGnd)->x());
    EXPECT_GT(page->TabButton(pbbLayout)->x(), page->TabButton(pbbDeco)->x());
    EXPECT_TRUE(page->TabButton(pbbCoverBkgnd)->isHidden());

    page->TabButtonClick(page->TabButton(pbbLayout));
    EXPECT_EQ(page->ShownContentPage(), page->ContentPage(pbbLayout));
    EXPECT_FALSE(page->TabButton(pbbPictures)->Down());

    // Effects hidden on a fixed page: the click shows the photos but effects stay remembered.
    TPBTabInputs fixed = BookInside();
    fixed.CurrentFixedLayout = true;
    page->TabInputs = [fixed] { return fixed; };
    page->RefreshTabs();
    page->TabButtonClick(page->TabButton(pbbDeco));
    EXPECT_EQ(page->ShownContentPage(), page->ContentPage(pbbPictures));
    EXPECT_EQ(page->CurrentTab(), pbtEffects);
    page->TabInputs = [] { return BookInside(); };
    page->RefreshTabs();
    EXPECT_EQ(page->ShownContentPage(), page->ContentPage(pbbDeco));
}

TEST_F(FramePhotoBookTest, APageOnAnotherCreatorsControllerLeavesItWithoutThePagesControls)
{
    TPhotoBookBase shared; // made first: the current controller, owned here
    {
        auto page = MakePage(BookInside());
        EXPECT_EQ(page->Editor(), &shared);
        EXPECT_EQ(shared.FScrollBox, page->ScrollBox);
    }
    EXPECT_EQ(CurrentPhotoBookBase(), &shared);
    EXPECT_EQ(shared.FScrollBox, nullptr);
    EXPECT_EQ(shared.FFrame, nullptr);
    EXPECT_FALSE(shared.OnSubstituteFont) << "the font question would reach a freed page";
}

TEST_F(FramePhotoBookTest, TheControllersFontCheckAsksThePagesDialog)
{
    auto page = MakePage(BookInside());
    TPhotoBookBase* editor = page->Editor();
    auto known = std::make_unique<TFontAttr>();
    known->Name = "Known";
    editor->FFonts.Add(std::move(known));
    editor->FontInstalled = [](const QString&) { return true; };
    editor->FDocument = std::make_unique<TPhotoBookDef>();
    auto bookPage = std::make_unique<TPageDef>(editor->FDocument.get());
    TPageDef* rawPage = editor->FDocument->Pages.GetItem(editor->FDocument->InsertPage(std::move(bookPage), -1));
    TPrintDef* area = rawPage->PrintDefs.GetItem(rawPage->InsertPrintDef(std::make_unique<TPrintDef>(rawPage), -1));
    auto label = std::make_unique<TLabelDef>(area);
    label->Font->SetName("Missing");
    area->InsertLabelDef(std::move(label), -1);

    QStringList asked;
    page->RunFontDialog = [&](TSubstituteFontDialog& dialog) {
        asked << dialog.windowTitle();
        return 0; // cancelled
    };
    EXPECT_EQ(editor->CheckDocumentFonts(), 2);
    EXPECT_EQ(asked.size(), 1);
}

TEST_F(FramePhotoBookTest, DefaultTabSevenShowsNoPageUntilAClick)
{
    App.Settings.SetValue("pb_default_tab", "7");
    auto page = MakePage(BookInside());
    EXPECT_EQ(page->CurrentTab(), pbtNone);
    page->RefreshTabs();
    EXPECT_EQ(page->ShownContentPage(), nullptr);
    for (int i = 0; i < pbbCount; ++i)
        EXPECT_FALSE(page->TabButton(i)->Down());
    page->TabButtonClick(page->TabButton(pbbBackGnd));
    EXPECT_EQ(page->ShownContentPage(), page->ContentPage(pbbBackGnd));
}

TEST_F(FramePhotoBookTest, OverridesRenameTabsAndTheLastSelectedWins)
{
    auto page = MakePage(BookInside());
    page->RefreshTabs();
    std::vector<TTabControlOverride> overrides{{"images", QStringLiteral("My photos"), false},
                                               {"layouts", QString(), true},
                                               {"backgrounds", QStringLiteral("Papers"), true}};
    page->ApplyTabOverrides(overrides);
    EXPECT_EQ(page->TabButton(pbbPictures)->Caption(), QByteArray("My photos"));
    EXPECT_EQ(page->TabButton(pbbBackGnd)->Caption(), QByteArray("Papers"));
    EXPECT_EQ(page->ShownContentPage(), page->ContentPage(pbbBackGnd));
    EXPECT_EQ(page->CurrentTab(), pbtBackgrounds);
}

TEST_F(FramePhotoBookTest, TextElementsOpenTheDialogInTheirModeAndOkApplies)
{
    auto page = MakePage(BookInside());
    TModelObject* none = nullptr;
    TLabelDef label(none);
    label.Text->SetWideText(QStringLiteral("Hello"));
    label.MaxLength = 3;
    struct Case {
        uint8_t AutoText;
        bool FixedFont;
        int Mode;
    };
    const Case cases[] = {{1, false, etmFontOnly}, {0, true, etmTextOnly}, {0, false, etmTextAndFont}};
    for (const Case& c : cases) {
        label.AutoText = c.AutoText;
        label.FixedFont = c.FixedFont;
        int mode = -1;
        QString text;
        page->RunTextDialog = [&](TEditTextDialog& dialog) {
            mode = dialog.FontNameListBox->isHidden() ? etmTextOnly : dialog.TextMemo->isHidden() ? etmFontOnly : etmTextAndFont;
            text = dialog.Text();
            return 2;
        };
        EXPECT_FALSE(page->EditText(&label, false));
        EXPECT_EQ(mode, c.Mode);
        EXPECT_EQ(text, QStringLiteral("Hel"));
    }
    label.AutoText = 0;
    label.FixedFont = true;
    page->RunTextDialog = [](TEditTextDialog& dialog) {
        dialog.TextMemo->setPlainText(QStringLiteral("Bye"));
        return 1;
    };
    EXPECT_TRUE(page->EditText(&label, false));
    ASSERT_EQ(label.Text->Count(), 1);
    EXPECT_EQ(label.Text->GetWide(0), QStringLiteral("Bye"));

    // A vector panel chooses only its font; OK gives the panel the dialog's font.
    TVectorPanelDef panel(none);
    panel.FontName = "Arial";
    panel.FontSize = 14;
    bool fontOnly = false;
    page->RunTextDialog = [&](TEditTextDialog& dialog) {
        fontOnly = dialog.TextMemo->isHidden() && !dialog.FontSizeEdit->isHidden();
        EXPECT_EQ(dialog.WorkingFont().GetSize(), 14);
        dialog.FontSizeEdit->setText(QStringLiteral("20"));
        dialog.FontSizeListBoxClick();
        return 1;
    };
    EXPECT_TRUE(page->EditText(&panel, false));
    EXPECT_TRUE(fontOnly);
    EXPECT_EQ(panel.FontSize, 20);
    EXPECT_EQ(panel.FontName, QByteArray("Arial"));
}

TEST_F(FramePhotoBookTest, UnknownPageEditorsRaiseAndKnownOnesAreMade)
{
    auto page = MakePage(BookInside());
    QWidget host;
    page->PageEditorFrames["TDVDThemeEditor"] = [](QWidget* parent) { return new QWidget(parent); };
    QWidget* frame = page->MakePageEditorFrame("TDVDThemeEditor", &host);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->parentWidget(), &host);
    try {
        page->MakePageEditorFrame("TDVDContentEditor", &host);
        FAIL() << "no maker, no frame";
    } catch (const std::exception& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Unknown editor:TDVDContentEditor"));
    }
}

TEST_F(FramePhotoBookTest, PreviewChoiceAndTheRestoreFailure)
{
    auto page = MakePage(BookInside());
    int pagePreviews = 0, dvdPreviews = 0, exits = 0, restores = 0;
    page->ShowPagePreview = [&] { ++pagePreviews; };
    page->ShowDVDPreview = [&] { ++dvdPreviews; };
    page->ExitApplication = [&] { ++exits; };
    page->IsDVDShow = [] { return true; };
    page->ShowPreview();
    EXPECT_EQ(dvdPreviews, 1);
    EXPECT_EQ(pagePreviews, 0);

    // A failed preview restores the book; a failed restore tells the user and ends the program.
    page->IsDVDShow = [] { return false; };
    page->ShowPagePreview = [] { throw std::runtime_error("no preview"); };
    page->RestoreSavedPhotoBook = [&] { ++restores; };
    EXPECT_THROW(page->ShowPreview(), std::runtime_error);
    EXPECT_EQ(restores, 1);
    EXPECT_EQ(exits, 0);
    EXPECT_TRUE(Asked.empty());
    page->RestoreSavedPhotoBook = [] { throw std::runtime_error("no copy"); };
    EXPECT_THROW(page->ShowPreview(), std::runtime_error);
    EXPECT_EQ(exits, 1);
    ASSERT_FALSE(Asked.empty());
    EXPECT_EQ(Asked[0].Text, QStringLiteral("The photobook is defect and could not be restored properly. The application "
                                            "will be closed."));
}

TEST_F(FramePhotoBookTest, ADoubleDropKeepsOneClipboardEntry)
{
    auto page = MakePage(BookInside());
    page->DropOnClipboard({QStringLiteral("/p/a.jpg"), QStringLiteral("/p/b.jpg")});
    page->DropOnClipboard({QStringLiteral("/p/a.jpg")});
    EXPECT_EQ(page->PictureClipboard(), QStringList({"/p/a.jpg", "/p/b.jpg"}));
}

} // namespace
} // namespace woc::test
