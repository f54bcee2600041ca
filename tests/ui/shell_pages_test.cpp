/*
 * Checks the pages of the shell, from the rules for an in-house output folder up to the whole main
 * window on the demo data. Pages are either made directly and driven by messages, or shown
 * modally; for the modal ones the steps are queued with OnNextModal first, because the call that
 * shows the dialog returns only when it is closed. The page file, the viewer maker, the price
 * source and the class registers are shared by the whole process. The tests that set them put them
 * back or empty them at their end, after the pages using them are gone.
 */
#include "ui/pages/inhouse_production.h"
#include "ui/pages/selling_terms.h"
#include "ui/pages/shell_pages.h"
#include "ui/pages/import_xnf_file_frame.h"
#include "ui/shell/dialog_form.h"
#include "ui/shell/html_page.h"
#include "ui/shell/main_form.h"
#include "ui/shell/page_registry.h"
#include "ui/shell/progress_control.h"

#include "app/core/app_message_box.h"
#include "app/catalogue/product_item.h"
#include "app/core/modal_dialogs.h"
#include "app/core/price_texts.h"
#include "app/core/xnf_viewer_port.h"
#include "common/modal_answerer.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_html.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_text_controls.h"
#include "controls/geometry/control_geometry.h"
#include "controls/xnf/xnf_format.h"
#include "controls/xnf/xnf_viewer.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "ui_fixture.h"

#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QTest>
#include <QTextBrowser>

namespace woc::test {
namespace {

// Shows the frame modally in a dialog form, as the main window shows its dialog frames.
int ShowInDialogForm(QWidget* frame)
{
    // Blocks until the dialog closes and returns its result, so whatever should happen inside has
    // to be queued beforehand. The callers make the frame with new and do not delete it
    // themselves.
    return ShowFrameInDialog([] { return new TDialogForm; }, [frame](QWidget*) { return frame; }, true, 2, false);
}

// Provides an orders folder that holds one folder named Existing. The base ends in a slash, so an
// expected output is simply base plus name.
class InhouseTest : public UiTest {
protected:
    void SetUp() override
    {
        base = TempPath("Orders") + "/";
        QDir().mkpath(base);
        QDir().mkpath(base + "Existing");
    }
    QString base;
};

// Each row has an error or an output, not both. The first row lacks both name and base and reports
// the name, which fixes the order of the checks; a name of blanks counts as none. An existing
// output folder is no error and is only flagged, so that the caller can ask.
TEST_F(InhouseTest, TheChecksComeInTheirOrderAndTheNameFollowsTheBaseFolder)
{
    const struct {
        QString base;
        QString name;
        const char* error;
        QString output;
        bool exists;
    } cases[] = {
        {"", "", kInhouseNoNameText, {}, false},
        {base, "   ", kInhouseNoNameText, {}, false},
        {"", "New", kInhouseNoBaseText, {}, false},
        {TempPath("Nowhere") + "/", "New", kInhouseBaseMissingText, {}, false},
        {base, "New", "", base + "New", false},
        {base, "Existing", "", base + "Existing", true},
        // A base folder given without its separator still gets one.
        {TempPath("Orders"), "New", "", base + "New", false},
        // A pasted name cannot leave the base folder.
        {base, "../Elsewhere", "", base + ".._Elsewhere", false},
        {base, "..", kInhouseNoNameText, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString(c.base + " | " + c.name).toStdString());
        // With the base given as "Orders" without a slash the output is still "Orders/New". In
        // "../Elsewhere" the slash becomes an underscore, which leaves one harmless folder name,
        // ".._Elsewhere".
        const TInhouseCheck check = CheckInhouseOutput(c.base, c.name);
        EXPECT_EQ(check.Error.toStdString(), c.error);
        EXPECT_EQ(check.Output, c.output);
        EXPECT_EQ(check.Exists, c.exists);
    }
}

TEST_F(InhouseTest, TypedSeparatorsAndWildcardsHaveNoEffect)
{
    TFrameInhouseProduction frame(App);
    frame.show();
    // Typed key by key, so each character passes the edit's key handling. The nine separators and
    // wildcards vanish and the letters around them join up to "NewSet".
    QTest::keyClicks(frame.FolderEdit, "Ne:w?*|\"<>/\\Set");
    EXPECT_EQ(frame.FolderEdit->text(), "NewSet");
    EXPECT_TRUE(frame.BaseFolderEdit->isReadOnly());
}

TEST_F(InhouseTest, AnExistingFolderIsUsedOnlyAfterOkAndTheChoiceIsKept)
{
    // Cancel on the question: the dialog stays, nothing stored.
    auto* frame = new TFrameInhouseProduction(App);
    // The folder dialog, answered with the orders folder.
    ASSERT_TRUE(QDir().mkpath(TempPath("Orders")));
    // Answers the folder dialog that BrowseButtonClick opens further down. It is set up before the
    // frame is shown, since by then this function is held up in the modal call.
    test::TModalAnswerer<QFileDialog> answerFolders([this](QFileDialog& folders) {
        EXPECT_EQ(folders.windowTitle(), kInhouseBrowseTitle);
        folders.selectFile(TempPath("Orders"));
        static_cast<QDialog&>(folders).accept(); // the file dialog's own accept takes the selection
    });
    Asked.clear();
    // The script for the overwrite question: 2 is Cancel for the first time it comes, 1 is OK for
    // the second. Each question is recorded in Asked.
    InstallScriptedDialogs(App, Asked, {2, 1});
    int result = -1;
    // These steps run while ShowInDialogForm below is waiting. The frame is first tried without a
    // name, then with an existing folder that is refused, and last with the same folder accepted.
    OnNextModal([&](QWidget* dialog) {
        frame->OKButtonClick();
        EXPECT_EQ(frame->ErrorLabel->WideCaption(), kInhouseNoNameText);
        EXPECT_TRUE(frame->ErrorLabel->isVisible());
        // Under its header; the error stands whole beside the buttons, over none of them.
        ASSERT_NE(frame->HeaderButton, nullptr);
        EXPECT_LT(frame->HeaderButton->geometry().bottom(), frame->FolderLabel->y());
        EXPECT_LT(frame->ErrorLabel->geometry().right(), frame->OKButton->x());
        EXPECT_GT(frame->ErrorLabel->y(), frame->BrowseButton->geometry().bottom());
        // Whichever of the three errors comes up has to fit. Each text is wrapped at the label's
        // width in a rectangle 1000 high, and the height it really takes must not exceed the
        // label's own.
        for (const char* text : {kInhouseNoNameText, kInhouseNoBaseText, kInhouseBaseMissingText}) {
            const QFontMetrics metrics(frame->ErrorLabel->font());
            EXPECT_LE(metrics.boundingRect(QRect(0, 0, frame->ErrorLabel->width(), 1000), Qt::TextWordWrap,
                                           QString::fromLatin1(text))
                          .height(),
                      frame->ErrorLabel->height())
                << text;
        }
        frame->FolderEdit->setText("Existing");
        frame->BrowseButtonClick();
        // The folder was selected without a separator at its end, while the field shows it with
        // one.
        EXPECT_EQ(frame->BaseFolderEdit->text(), base);
        frame->OKButtonClick(); // answered Cancel
        // The name and the base are valid now, so the earlier error must not stay visible although
        // the question was answered with Cancel.
        EXPECT_FALSE(frame->ErrorLabel->isVisible());
        EXPECT_TRUE(dialog->isVisible());
        // After Cancel neither the base folder in the configuration nor the chosen output folder
        // may be set.
        EXPECT_FALSE(App.RegConfig->HasValue("InhouseOutputFolder"));
        EXPECT_TRUE(InhouseOutputFolder().isEmpty());
        QApplication::processEvents();
        Snapshot(*dialog, "inhouse_production");
        frame->OKButtonClick(); // answered OK
    });
    result = ShowInDialogForm(frame);
    EXPECT_EQ(result, 1);
    // One question for each OK with the existing folder. The first OK, without a name, stopped at
    // the error and did not ask.
    ASSERT_EQ(Asked.size(), 2u);
    EXPECT_EQ(Asked[0].Text, kInhouseOverwriteText);
    EXPECT_EQ(Asked[0].Params.Kind, mkConfirmation);
    // The two results differ: the chosen output is the full path with the name, while the
    // configuration keeps only the base folder for the next time.
    EXPECT_EQ(InhouseOutputFolder(), base + "Existing");
    EXPECT_EQ(App.RegConfig->GetElementW("InhouseOutputFolder", {}), base);
    // The next frame starts from the kept base folder.
    TFrameInhouseProduction again(App);
    EXPECT_EQ(again.BaseFolderEdit->text(), base);
    // Making a new frame empties the earlier choice, so an old output folder cannot be taken for
    // the answer of the new dialog.
    EXPECT_TRUE(InhouseOutputFolder().isEmpty());
}

class ShellPagesTest : public UiTest {};

TEST_F(ShellPagesTest, EveryPageIsMadeByItsClassName)
{
    QStringList names;
    // The callback is run for each registered page. An ASSERT that fails inside it leaves only the
    // callback, so the remaining pages are still made and listed.
    RegisterShellPages(App, [&](const TShellPageEntry& entry) {
        names << entry.ClassName;
        // The page gets a host on the stack as its parent and is destroyed with it at the end of
        // the round.
        QWidget host;
        QWidget* page = entry.Make(&host);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(GetFormClassName(page), entry.ClassName);
        EXPECT_EQ(GetFormKind(page), TFormKind::Frame);
    });
    // Compares the complete list in its order, so a page that is added, dropped or moved has to be
    // changed here as well.
    EXPECT_EQ(names, QStringList({"TImportXNFFileFrame", "TFrameBrowser", "TFrameOrderMain", "TFrameInhouseProduction",
                                  "TSellingTermsFrame", "TCVCInfoFrame", "TFrameLogin", "TFrameRegister", "TFrameStoreSearch",
                                  "TUploadFrame", "TFrameOrderOverview", "TFrameOrderConfirmation", "TForgotPwdFrame",
                                  "TFrameEditDeliveryInfo", "TFrameCDBurn", "TEditUserDataFrame",
                                  "TImageImportFrame", "TSettingsFrame"}));
}

TEST_F(ShellPagesTest, TheXnfPageTakesTheFileOfTheActionAndAnUntitledPageLeavesNoTitle)
{
    TImportXNFFileFrame page(App);
    // The file is handed over through a shared setting, and the page picks it up only on the
    // refresh message that follows.
    SetXNFPageFile(DemoDataPath("Overview.xnf"));
    // Planted so that the check below shows the refresh clearing the title; with an empty label to
    // begin with it would prove nothing.
    page.TitleLabel->SetWideCaption("Old title");
    SendWOCMessage(&page, kPageRefreshMessage);
    EXPECT_EQ(page.XNFViewer->XNFFile(), DemoDataPath("Overview.xnf"));
    EXPECT_TRUE(page.TitleLabel->WideCaption().isEmpty());

    // Title and help number are read from properties of the viewer's widget. They are set by hand
    // here, and the next refresh carries them over to the page.
    page.XNFViewer->Widget()->setProperty("PageTitle", QStringLiteral("Our products"));
    page.XNFViewer->Widget()->setProperty("PageHelpId", 42);
    SendWOCMessage(&page, kPageRefreshMessage);
    EXPECT_EQ(page.TitleLabel->WideCaption(), "Our products");
    EXPECT_EQ(page.HelpContext(), 42);
    page.resize(800, 560);
    page.show();
    QApplication::processEvents();
    Snapshot(page, "xnf_page");
    SetXNFPageFile({});
}

TEST_F(ShellPagesTest, TheXnfPageShowsItsPageWithTitleAndNoEmptyBrowserOverIt)
{
    // Makes the page use a real viewer, so the title and the buttons come from the file itself.
    // The maker must be in place before the page is made, and the inner block ends the page's life
    // before the maker is taken away.
    SetXNFViewerMaker([](QWidget* parent) -> IXNFViewer* { return new TXNFViewer(parent); });
    {
        TImportXNFFileFrame page(App);
        page.resize(800, 560);
        page.show();
        SetXNFPageFile(DemoDataPath("Overview.xnf"));
        SendWOCMessage(&page, kPageRefreshMessage);
        QApplication::processEvents();
        EXPECT_EQ(page.TitleLabel->WideCaption(), QStringLiteral("Welcome"));
        EXPECT_EQ(page.HelpContext(), 1);
        const QWidget* browser = page.findChild<QWidget*>(QStringLiteral("XNFHtmlViewer"));
        // Both are accepted: no browser at all, or one that exists but is hidden.
        EXPECT_TRUE(browser == nullptr || !browser->isVisible());
        const QWidget* button = page.findChild<QWidget*>(QStringLiteral("XNFAction_ViewGroup_Prints"));
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isVisible());
        // The control under the button's middle is the button, not something laid over it.
        const QPoint middle = button->mapTo(&page, button->rect().center());
        EXPECT_EQ(page.childAt(middle), button);
    }
    SetXNFViewerMaker({});
    SetXNFPageFile({});
}

// The start page is made while the main window is, before the order protocol knows a price;
// the main window's reload at the end of the start reads it again with the prices known then.
TEST_F(ShellPagesTest, TheReloadAtTheEndOfTheStartShowsTheStartPagesPrice)
{
    // The demo catalogue's products, each at 0.19 and from 50 pieces at 0.15.
    class TStartPrices : public IPriceSource {
    public:
        std::unique_ptr<TProductItemList> Catalogue = ReadProductsXML(DemoDataPath("Products.dat"));
        bool HasCatalogue() const override { return true; }
        const TProductItem* FindByFullId(const QByteArray& id) const override
        {
            // Gives null for an unknown id and also when the catalogue could not be read, so the
            // second case does not end in a crash.
            TProductItem* product = nullptr;
            return Catalogue && Catalogue->FindByFullId(id, product) ? product : nullptr;
        }
        const TProductItem* GetTopGroup(const TProductItem* product) const override { return product; }
        std::vector<const TProductItem*> GetChildList(const TProductItem*) const override { return {}; }
        // One fixed price, whatever the product and the quantity; this is the number expected on
        // the start page after the reload.
        std::optional<float> GetQuantityPrice(const TProductItem*, int32_t) override { return 0.19f; }
        TPriceListEntries GetPriceList(const TProductItem*) override { return {{1, 0.19f}, {50, 0.15f}}; }
        TPriceListEntries GetEffectivePriceList(const TProductItem* p) override { return GetPriceList(p); }
        std::vector<TShippingChargeEntry> GetShippingChargesList() override { return {}; }
        double GetBaseFee(int32_t, const QByteArray&) override { return 0; }
    };
    // Kept so that the end of the test can put back the source that was there before.
    IPriceSource* const before = GetPriceSource();
    SetPriceSource(nullptr);
    SetXNFViewerMaker([](QWidget* parent) -> IXNFViewer* { return new TXNFViewer(parent); });
    {
        TImportXNFFileFrame page(App);
        page.resize(800, 560);
        page.show();
        SetXNFPageFile(DemoDataPath("Overview.xnf"));
        // Searches the labels again at each call, because a reload may replace them. If no visible
        // label ends in "per print", the empty text makes the comparison fail.
        const auto priceLine = [&page] {
            for (const TECLabel* label : page.findChildren<TECLabel*>())
                if (label->isVisible() && label->WideCaption().endsWith(QStringLiteral("per print")))
                    return label->WideCaption();
            return QString();
        };
        SendWOCMessage(&page, kPageRefreshMessage);
        EXPECT_EQ(priceLine(), QStringLiteral("from ??? \u20AC per print"));

        TStartPrices prices;
        SetPriceSource(&prices);
        // Entering the page again shows it as it was made; the reload makes it anew.
        SendWOCMessage(&page, kPageRefreshMessage);
        // The source already knows 0.19 here, and still the old text stays: a refresh alone does
        // not fetch prices for a page that is already made.
        EXPECT_EQ(priceLine(), QStringLiteral("from ??? \u20AC per print"));
        SendWOCMessage(&page, kReloadNavigationMessage);
        QApplication::processEvents();
        EXPECT_EQ(priceLine(), QStringLiteral("from %1 \u20AC per print").arg(FormatPrice(false, false, 0.19f)));
        EXPECT_EQ(page.TitleLabel->WideCaption(), QStringLiteral("Welcome"));
        EXPECT_NE(page.findChild<QWidget*>(QStringLiteral("XNFAction_ViewGroup_Prints")), nullptr);
        // The source is declared after the page and so is destroyed before it. It has to be signed
        // off first, or the shared pointer would lead to a dead object while the page still
        // exists.
        SetPriceSource(nullptr);
    }
    SetXNFViewerMaker({});
    SetXNFPageFile({});
    SetPriceSource(before);
}

TEST_F(ShellPagesTest, TheTermsPageLoadsTheLabsTermsWhenEntered)
{
    auto* terms = new TSellingTermsFrame;
    QString text;
    OnNextModal([&](QWidget* dialog) {
        // The text is copied while the dialog is open, because the click on the close button below
        // ends it; the check after the modal call uses only the copy.
        text = terms->TermsHTML->toPlainText();
        QApplication::processEvents();
        Snapshot(*dialog, "selling_terms");
        terms->CloseButton->Click();
    });
    EXPECT_EQ(ShowInDialogForm(terms), 1);
    EXPECT_TRUE(text.contains("Terms and conditions of the Quelmo photo lab"));
}

// The overview's "?" beside the card verification code (action 29) finds its frame, which shows
// the lab's explanation (it said "not available").
TEST_F(ShellPagesTest, TheCardVerificationCodesFrameShowsTheLabsExplanation)
{
    auto* info = new TCVCInfoFrame;
    QString text;
    OnNextModal([&](QWidget* dialog) {
        // Taken before the close button is clicked, for the same reason as with the terms.
        text = info->InfoHTML->toPlainText();
        QApplication::processEvents();
        Snapshot(*dialog, "cvc_info");
        info->CloseButton->Click();
    });
    EXPECT_EQ(ShowInDialogForm(info), 1);
    EXPECT_TRUE(text.contains("three digits")) << text.toStdString();
}

TEST_F(ShellPagesTest, TheMainWindowShowsItsNavigationBarAndTheStartPageOnTheDemoDesign)
{
    // As the program starts.
    App.BuildActionTable();
    // The viewer maker and the page classes must be there before the main form is made, since the
    // form builds its navigation bar and its start page from them.
    InstallXNFViewerMaker(&App);
    InstallShellPages(App);
    {
        TMainForm form(App);
        form.resize(1280, 800);
        form.show();
        // Positions and visibility can be relied on only when the window is really on the screen.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
        QApplication::processEvents();
        ASSERT_NE(form.XNFNavigation, nullptr);
        QWidget* bar = form.XNFNavigation->Widget();
        ASSERT_NE(bar, nullptr);
        EXPECT_FALSE(bar->findChildren<TECButton*>().isEmpty());
        auto* start = form.MainFrame->findChild<TImportXNFFileFrame*>();
        ASSERT_NE(start, nullptr);
        EXPECT_TRUE(start->isVisible());
        EXPECT_TRUE(start->XNFViewer->XNFFile().endsWith(QLatin1String("Overview.xnf")))
            << start->XNFViewer->XNFFile().toStdString();
        QWidget* viewer = start->XNFViewer->Widget();
        // The start page shows its product cards, not an empty HTML view laid over them.
        const auto* html = viewer->findChild<QTextBrowser*>(QString(), Qt::FindDirectChildrenOnly);
        EXPECT_TRUE(html == nullptr || html->isHidden());
        EXPECT_FALSE(viewer->findChildren<TECButton*>().isEmpty());
        Snapshot(form, "main_form");

        // The bar marks the start page's button; a lock greys every button and marks none, and
        // the unlock marks the location again.
        const auto buttons = bar->findChildren<TECButton*>();
        // The start page's button is recognised by its action, not by its caption or place. If
        // none has that action, the pointer stays null and the ASSERT stops the test before it is
        // used.
        TECButton* home = nullptr;
        for (TECButton* button : buttons)
            if (XNFActionOf(button) == "Browse()")
                home = button;
        ASSERT_NE(home, nullptr);
        EXPECT_TRUE(home->Down());
        // A parameter of 1 locks the bar and 0 unlocks it.
        SendWOCMessage(&form, kNavigationLockMessage, 1);
        for (TECButton* button : buttons)
            EXPECT_FALSE(button->isEnabled());
        // The lock takes the mark from the start button as well, so the check after the unlock
        // shows that the mark was really set again.
        EXPECT_FALSE(home->Down());
        SendWOCMessage(&form, kNavigationLockMessage, 0);
        EXPECT_TRUE(home->isEnabled());
        EXPECT_TRUE(home->Down());
    }
    // The form is already gone here. What was installed for it is shared by the process and is now
    // taken out, or later tests would find these pages registered.
    InstallXNFViewerMaker(nullptr);
    // Removes every name in the register, not only those added by this test; the same goes for the
    // frame and dialog classes below.
    for (const QByteArray& name : ShellPageClasses().Names())
        ShellPageClasses().Remove(name);
    for (const QByteArray& name : ShellFrameClasses().Names())
        ShellFrameClasses().Remove(name);
    for (const QByteArray& name : ShellDialogClasses().Names())
        ShellDialogClasses().Remove(name);
    SetProgressWindowMaker({});
}

} // namespace
} // namespace woc::test
