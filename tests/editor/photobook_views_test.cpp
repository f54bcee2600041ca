// The photo book editor's views offscreen: what the set-up offers for the lab and the product
// kind, the page strip's spacing, the footer page, the designer's double click and placeholder
// texts, and re-reading a changed photo file.
#include "editor/photobook/photobook_editor.h"

#include "fake_photobook_page.h"
#include "scripted_editor.h"

#include "app/catalogue/active_product.h"
#include "app/catalogue/product_item.h"
#include "app/core/woc_app.h"
#include "common/scripted_dialogs.h"
#include "editor/designer/picture_area.h"
#include "editor/designer/product_designer.h"
#include "editor/photobook/area_thumb_view.h"
#include "editor/photobook/editor_actions.h"
#include "foundation/resources/ec_resource_manager.h"
#include "foundation/xml/xml_dom.h"
#include "imaging/server/image_server.h"
#include "model/calendar/calendar_document.h"
#include "model/documents/photo_book_def.h"
#include "model/elements/label_def.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLocale>
#include <QTemporaryDir>
#include <QWidget>

namespace woc::test {
namespace {

// Assigns the four fields directly, from a centre and a full size: 100, 50, 200, 100 covers 0 to
// 200 across and 0 to 100 down. Pages, print areas and labels are all placed through their shared
// base.
void Place(TSizeDef& def, double hcenter, double vcenter, double hsize, double vsize)
{
    def.HCenter = hcenter;
    def.VCenter = vcenter;
    def.HSize = hsize;
    def.VSize = vsize;
}

// A photo book of two double pages (the first the cover), each with one print area of two
// picture frames and three text frames, in an editor of its own; the application with a data
// folder holding the editor's warning mark.
class PhotoBookViewsTest : public ::testing::Test {
protected:
    // The order matters: the resources and the scripted dialogs are in App before the editor is
    // built over it. A failed ASSERT returns early and leaves Editor null, which TearDown
    // tolerates.
    void SetUp() override
    {
        ASSERT_TRUE(m_program.isValid());
        ASSERT_TRUE(QDir(m_program.path()).mkpath(QStringLiteral("Data/Images")));
        QImage mark(8, 8, QImage::Format_ARGB32);
        mark.fill(Qt::red);
        ASSERT_TRUE(mark.save(m_program.filePath(QStringLiteral("Data/Images/warning_small.png"))));
        // QTemporaryDir gives its path without a trailing separator, so the slash is added here.
        m_resources.SetProjectDirectory(m_program.path() + u'/');
        m_resources.SetDataFolder(QStringLiteral("Data"));
        m_resources.ResolveRoots();
        App.Resources = &m_resources;
        InstallScriptedDialogs(App, Asked, {1});
        // The active product is shared by the whole process, so it is emptied before and after
        // each test; otherwise a product set by one test would show up in the next.
        ActiveProductInfo().Clear();

        Editor = std::make_unique<TScriptedEditor>(std::make_unique<TEditorApplication>(App));
        auto book = std::make_unique<TPhotoBookDef>();
        for (int p = 0; p < 2; ++p) {
            auto page = std::make_unique<TPageDef>(book.get());
            Place(*page, 100, 50, 200, 100);
            // The placeholder test relies on this tag: once it sets the cover's tag to 1, the
            // cover's texts are no longer replaced.
            page->Tag = 4;
            page->IsCover = p == 0;
            // The page is moved into the book, so the local pointer is empty afterwards and the
            // page is fetched back by the index that InsertPage returns. The position -1 appends,
            // which keeps the cover at index 0.
            TPageDef* raw = book->Pages.GetItem(book->InsertPage(std::move(page), -1));
            auto area = std::make_unique<TPrintDef>(raw);
            Place(*area, 100, 50, 200, 100);
            area->Tag = 4;
            area->OstrevoEnabled = false;
            TPrintDef* print = raw->PrintDefs.GetItem(raw->InsertPrintDef(std::move(area), -1));
            // The first argument runs 20, 80 with a size of 40, so the two frames stay 20 apart
            // and do not overlap.
            for (int i = 0; i < 2; ++i)
                print->PictureDefs.GetItem(print->InsertPictureDef(nullptr, -1))->SetRect(20 + 60 * i, 30, 40, 40);
            // The labels are centred at 20, 45 and 70 with a height of 10, so they lie below one
            // another in index order. The placeholder test tells them apart by that index.
            for (int i = 0; i < 3; ++i) {
                auto label = std::make_unique<TLabelDef>(print);
                Place(*label, 150, 20 + 25 * i, 40, 10);
                print->InsertLabelDef(std::move(label), -1);
            }
        }
        Editor->FDocument = std::move(book);
    }
    void TearDown() override
    {
        // The editor goes first because it works on App and its resources. Members are destroyed
        // in reverse order, so without this reset m_resources would be gone before the editor, and
        // App.Resources would still point to it.
        Editor.reset();
        ActiveProductInfo().Clear();
        App.Resources = nullptr;
    }

    // Gives the page's first print area, which is the only one SetUp creates. The index is not
    // checked here; valid pages are 0 and 1.
    TPrintDef* Print(int page) { return Editor->FDocument->Pages.GetItem(page)->PrintDefs.GetItem(0); }
    QString Placeholder(const TLabelDef* label)
    {
        // The text starts with a marker, so a call that leaves it alone can be told from one that
        // writes a text.
        QString text = QStringLiteral("unchanged");
        Editor->GetEmptyLabelText(label, text);
        return text;
    }

    TWOCApp App;
    std::vector<TAskedDialog> Asked;
    // Declared after App so that App outlives it even when TearDown has not reset it.
    std::unique_ptr<TScriptedEditor> Editor;

private:
    QTemporaryDir m_program;
    TECResourceManager m_resources;
};

TEST_F(PhotoBookViewsTest, TheLabsProtocolDecidesWhetherPagesCanBeJoinedAndSeparated)
{
    struct Case {
        const char* Protocol;
        bool Offered;
    };
    // The protocol is compared as a whole and without regard to case: "XtCi" hides both actions,
    // while "xtci2" and an empty value keep them.
    const Case cases[] = {{"XTCI", false}, {"xtci", false}, {"XtCi", false}, {"wipe", true}, {"", true}, {"xtci2", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Protocol);
        EXPECT_EQ(JoinPagesOffered(c.Protocol), c.Offered);
        App.Settings.SetValue("web_protocol", c.Protocol);
        // The set-up has to run again for each case, because it turns the changed setting into the
        // visibility of the actions.
        Editor->SetupView();
        EXPECT_EQ(Editor->Actions().Action(TEditorAction::ActionJoinPages)->isVisible(), c.Offered);
        EXPECT_EQ(Editor->Actions().Action(TEditorAction::ActionSeparatePages)->isVisible(), c.Offered);
        // The enabling rules of the next idle pass keep what the set-up decided.
        Editor->UpdateActions();
        EXPECT_EQ(Editor->Actions().Action(TEditorAction::ActionJoinPages)->isVisible(), c.Offered);
        EXPECT_EQ(Editor->Actions().States()[TEditorAction::ActionSeparatePages].Visible, c.Offered);
    }
}

TEST_F(PhotoBookViewsTest, ThePageStripIsSpacedForTheDocumentAndListsItsPages)
{
    EXPECT_EQ(PageThumbHSpacing(true), 48);
    EXPECT_EQ(PageThumbHSpacing(false), 16);
    TAreaThumbView strip;
    // The strip is a local that dies before TearDown destroys the editor, so the test has to
    // detach it again before it returns.
    Editor->AttachPageControls({.PageThumbView = &strip});
    // Set before the set-up, which hands the width on to the strip.
    Editor->FThumbWidth = 80;
    Editor->SetupView();
    EXPECT_EQ(strip.GetThumbHSpacing(), 16); // a photo book is no calendar
    EXPECT_EQ(strip.GetThumbVSpacing(), 10);
    EXPECT_EQ(strip.GetThumbWidth(), 80);
    EXPECT_EQ(strip.GetThumbHeight(), Editor->ThumbHeight());
    EXPECT_FALSE(strip.CacheEnabled);
    ASSERT_NE(strip.GetAreaDefs(), nullptr);
    EXPECT_EQ(strip.GetAreaDefs()->size(), 2u);
    ASSERT_NE(Editor->PageThumbsLink(), nullptr);
    // Rebuilding the thumbnails forgets the warning overlay.
    Editor->FWarningImageIndex = 3;
    // Clearing the strip itself must reach the editor: the index goes from 3 to -1 without a
    // direct call to the editor.
    strip.ClearItems();
    EXPECT_EQ(Editor->FWarningImageIndex, -1);
    Editor->DisconnectViews();
    EXPECT_EQ(strip.GetAreaDefs(), nullptr);
    Editor->AttachPageControls({});
}

TEST_F(PhotoBookViewsTest, TheFooterPageFollowsTheProductKindAmongThePagesThatExist)
{
    using F = TFooterPage;
    const TFooterPages all{true, true, true, true};
    struct Case {
        const char* Name;
        bool Print, DVD, Designed;
        TFooterPages Available;
        F Shown;
    };
    // The kinds are tried in the order print, DVD, designed, photo book, and the first that
    // applies decides. If its page does not exist the result is None, not the next kind: a print
    // product with only the other three pages shows nothing.
    const Case cases[] = {
        {"print product with a DVD page", true, true, true, all, F::Prints},
        {"print product without its page", true, false, false, {false, true, true, true}, F::None},
        {"DVD show", false, true, true, all, F::DVD},
        {"designed product", false, false, true, all, F::Products},
        {"designed product without its page", false, false, true, {true, true, false, true}, F::None},
        {"photo book", false, false, false, all, F::PhotoBook},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ChooseFooterPage(c.Print, c.DVD, c.Designed, c.Available), c.Shown);
    }

    // The panel is declared first, so its children are destroyed before it and take themselves off
    // its child list. In the other order the panel would delete widgets that live on the stack.
    QWidget panel, prints(&panel), dvd(&panel), products(&panel), book(&panel);
    {
        // Starts from the editor's current controls, so only the four footer pages change.
        TPageControls controls = Editor->PageControls();
        controls.FooterPrintsPage = &prints;
        controls.FooterDVDPage = &dvd;
        controls.FooterProductsPage = &products;
        controls.FooterPBPage = &book;
        Editor->AttachPageControls(controls);
    }
    // A child widget counts as visible only while its parent is shown. Without this the check for
    // the book page would fail whatever the set-up chose.
    panel.show();
    Editor->SetupView();
    EXPECT_TRUE(book.isVisible());
    EXPECT_FALSE(prints.isVisible());
    EXPECT_FALSE(dvd.isVisible());
    EXPECT_FALSE(products.isVisible());
    Editor->AttachPageControls({});
}

TEST_F(PhotoBookViewsTest, ADoubleClickEditsOnlyTheSelectedArea)
{
    TProductDesigner designer;
    // The factory is set before a page is shown, so that the page's areas are built with it and
    // the two picture areas can be looked up below.
    designer.AreaFactory = PictureAreaFactory();
    designer.resize(440, 240);
    designer.show();
    Editor->AttachPageControls({.ProductDesigner = &designer});
    Editor->SetupView();
    TFakePhotoBookPage shownOn;
    Editor->SetPage(&shownOn);
    const auto edited = [&shownOn] { return shownOn.Count(QStringLiteral("edit element")); };
    designer.SetPageDef(Editor->FDocument->Pages.GetItem(1));
    // These are plain pointers into areas that the designer owns; they are valid only while it
    // shows this page.
    TPrintArea* print = designer.GetPageArea()->PrintAreas()[0].get();
    IDesignerArea* first = print->PictureAreas()[0].get();
    IDesignerArea* second = print->PictureAreas()[1].get();
    designer.SelectArea(first, false);
    ASSERT_EQ(designer.GetSelectedArea(), first);

    // The double clicks are reported straight to the owner, without mouse events, so the test
    // covers the editor's decision alone: another area or none is ignored, and the selected one is
    // edited once.
    IDesignerOwner* owner = designer.GetOwner();
    ASSERT_NE(owner, nullptr);
    owner->DesignerDoubleClicked(second);
    EXPECT_EQ(edited(), 0);
    owner->DesignerDoubleClicked(nullptr);
    EXPECT_EQ(edited(), 0);
    owner->DesignerDoubleClicked(first);
    EXPECT_EQ(edited(), 1);
    QCoreApplication::processEvents(); // the release that ends the capture reaches the designer

    // A change marks the book modified and refreshes the current page's mark.
    QList<int> refreshed;
    Editor->OnPageThumbState = [&](int page) { refreshed << page; };
    Editor->SetModified(false);
    // The change report below names no page; the editor takes the current one, so index 1 is what
    // the callback has to receive.
    Editor->SetCurrentPageIndex(1);
    owner->DesignerChanged(&designer);
    EXPECT_TRUE(Editor->GetModified());
    EXPECT_EQ(refreshed, QList<int>{1});

    Editor->DisconnectViews();
    EXPECT_EQ(designer.GetCurrentPageDef(), nullptr);
    EXPECT_EQ(designer.GetOwner(), nullptr) << "a disconnected designer reports to nobody";
    // The designer and the fake page are locals that end before the editor does, so the editor
    // must let go of both here.
    Editor->AttachPageControls({});
    Editor->SetPage(nullptr);
}

// The designer's questions go to the application's message dialog with their keys: an element
// of another page is refused with a warning, one dropped outside the page goes on Yes, a rotation
// asks whether it is locked (no question when the setting says so); the element reset mode is
// the setting's.
TEST_F(PhotoBookViewsTest, TheDesignersQuestionsAreTheApplicationsDialogs)
{
    TProductDesigner designer;
    Editor->AttachPageControls({.ProductDesigner = &designer});
    Editor->SetupView();
    IDesignerOwner* owner = designer.GetOwner();
    ASSERT_NE(owner, nullptr);
    // The scripted answer and the expected result are kept apart because they can differ: the
    // warning about another page is answered Yes and still gives No.
    struct TCase {
        const char* what;
        int (IDesignerOwner::*question)();
        int answer;
        int expected;
        const char* key;
    };
    const TCase cases[] = {
        {"an element of another page", &IDesignerOwner::AskSelectElementOfOtherPrintArea, kMrYes, kMrNo,
         "AreaNotOnSamePrintDefWarning"},
        {"an element outside the page", &IDesignerOwner::AskDeleteElementsOutOfBounds, kMrYes, kMrYes,
         "ImageOutOfAreaWarning"},
        {"a rotation", &IDesignerOwner::AskTurnPictureFiles, kMrNo, kMrNo, "AutoRotatePhotosDialogInEditor"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        Asked.clear();
        // Installed anew for each case with a single answer, after the list is emptied, so exactly
        // one dialog may be recorded.
        InstallScriptedDialogs(App, Asked, {c.answer});
        EXPECT_EQ((owner->*c.question)(), c.expected);
        ASSERT_EQ(Asked.size(), 1u);
        EXPECT_EQ(Asked[0].Params.DontShowKey, QByteArray(c.key));
    }
    App.Settings.SetValue("pb_disable_auto_rotate_pictures_msg", "1");
    Asked.clear();
    // With the setting on, the result is No without a dialog, so the empty list is as much a part
    // of the check as the return value.
    EXPECT_EQ(owner->AskTurnPictureFiles(), kMrNo);
    EXPECT_TRUE(Asked.empty());
    EXPECT_EQ(designer.GetDragOutMode(), 1);
    // The mode is 1 without a setting and follows a new value at once, with no further set-up, so
    // it is read when the designer asks.
    App.Settings.SetValue("pb_element_reset_mode", "2");
    EXPECT_EQ(designer.GetDragOutMode(), 2);

    // A single designed page has no page beside it: no question, the element stays out.
    Editor->FDocument = std::make_unique<TMultiPageDef>();
    // The events are connected again for the new document, and the owner is then fetched afresh
    // instead of using the earlier pointer. Yes is scripted, so a No can only come from the editor
    // itself.
    Editor->ConnectEvents();
    Asked.clear();
    InstallScriptedDialogs(App, Asked, {kMrYes});
    EXPECT_EQ(designer.GetOwner()->AskSelectElementOfOtherPrintArea(), kMrNo);
    EXPECT_TRUE(Asked.empty());
    Editor->DisconnectViews();
    Editor->AttachPageControls({});
}

TEST_F(PhotoBookViewsTest, EmptyTextsOfADoubleCoverPageAskForATitleFirst)
{
    struct Case {
        int Page;
        int Label;
        const char* Text;
    };
    // On the cover, labels 0 and 1 ask for the title and label 2 for a text; the inner page's
    // labels keep the marker.
    const Case cases[] = {
        {0, 0, "Your title"}, {0, 1, "Your title"}, {0, 2, "Your text"}, // the cover
        {1, 0, "unchanged"}, {1, 2, "unchanged"},                      // an inner page
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.Page << " label " << c.Label);
        EXPECT_EQ(Placeholder(Print(c.Page)->LabelDefs.GetItem(c.Label)), c.Text);
    }
    EXPECT_EQ(Placeholder(nullptr), "unchanged");

    // A text outside the cover's first print area counts as one of its first two.
    TPageDef* cover = Editor->FDocument->Pages.GetItem(0);
    auto area = std::make_unique<TPrintDef>(cover);
    Place(*area, 100, 50, 200, 100);
    TPrintDef* second = cover->PrintDefs.GetItem(cover->InsertPrintDef(std::move(area), -1));
    auto label = std::make_unique<TLabelDef>(second);
    Place(*label, 50, 50, 40, 10);
    const TLabelDef* outside = second->LabelDefs.GetItem(second->InsertLabelDef(std::move(label), -1));
    EXPECT_EQ(Placeholder(outside), "Your title");
    // With false as the first argument the index no longer matters: even 0, which asks for a title
    // on the cover above, gives the plain text.
    EXPECT_EQ(EmptyCoverLabelText(false, -1), "Your text");
    EXPECT_EQ(EmptyCoverLabelText(false, 0), "Your text");

    // A single cover page leaves the text as it is.
    cover->Tag = 1;
    // The same label gave "Your title" in the first case, so only the changed tag makes the
    // difference.
    EXPECT_EQ(Placeholder(Print(0)->LabelDefs.GetItem(0)), "unchanged");
}

TEST_F(PhotoBookViewsTest, AChangedPhotoFileIsReadAgainByThePicturesOfExactlyThatName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString changed = dir.filePath("a.jpg");
    // The two names differ only in case, which the reload must respect. Where the file system
    // ignores case both name one file, but the frames still hold different strings.
    const QString other = dir.filePath("A.jpg");
    for (const QString& file : {changed, other}) {
        QImage image(60, 40, QImage::Format_RGB32);
        image.fill(Qt::blue);
        ASSERT_TRUE(image.save(file));
    }
    struct Frame {
        int Page, Index;
        QString File;
        bool Reloaded;
    };
    const Frame frames[] = {
        {0, 0, changed, true},
        {0, 1, other, false},
        {1, 0, changed, true},
        {1, 1, changed + ".bak", false},
    };
    std::map<const TPictureDef*, int> changes;
    for (const Frame& f : frames) {
        TPictureDef* frame = Print(f.Page)->PictureDefs.GetItem(f.Index);
        frame->Photo->File = f.File;
        // Attached after the file name is set, so that the counts show what the reload causes.
        frame->SetOnChange([&changes, frame](TSizeDef*, bool) { ++changes[frame]; });
    }
    // The photo's file grew: the re-read takes its new size.
    QImage bigger(120, 40, QImage::Format_RGB32);
    bigger.fill(Qt::red);
    // Overwrites the file under the same name, going from 60 by 40 to 120 by 40, so the name alone
    // does not reveal the change.
    ASSERT_TRUE(bigger.save(changed));
    Editor->ReloadPhotoFile(changed);
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.File.toStdString());
        const TPictureDef* frame = Print(f.Page)->PictureDefs.GetItem(f.Index);
        // Looking up a frame that never reported a change inserts a count of 0, which reads as not
        // reloaded. Only whether a change was reported matters, not how often.
        EXPECT_EQ(changes[frame] > 0, f.Reloaded);
    }
    // An empty name only has to return; nothing is checked after it.
    Editor->ReloadPhotoFile(QString());
    FreeServers();
}

TEST_F(PhotoBookViewsTest, TheTopElementIsTheLastOneBeforeThePrintArea)
{
    TPictureDef* frame = Print(0)->PictureDefs.GetItem(0);
    // A frame placed directly in the print area is its own top element, and null gives null.
    EXPECT_EQ(Editor->GetTopElement(frame), frame);
    EXPECT_EQ(Editor->GetTopElement(nullptr), nullptr);
}

// The page strip and the page's name call the first month page after the calendar's start month:
// a calendar document's own, a designed calendar's from its product (whose start-month choice sets
// it). Pages are named in the program's language.
TEST_F(PhotoBookViewsTest, MonthPagesAreNamedFromTheCalendarsStartMonth)
{
    // Keeps the default locale of the process, which is put back at the end so that later tests do
    // not run in English.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    auto xml = TXMLDocument::Parse("<product id=\"Wall\" calmonth=\"9\"/>");
    // The product is built from an element of the parsed document, so xml is declared first and
    // outlives it.
    TProductItem product(nullptr, 1, xml->DocumentElement());
    // A designed product's cart item is edited.
    int someItem = 0;
    SetCartItemAccess({{}, {}, {}, {}, {}, [](const TCartItemData*) { return true; }});
    // The address only stands for some cart item and must never be read as one. The callback
    // installed above ignores its argument and answers true.
    ActiveProductInfo().CartItem = reinterpret_cast<TCartItemData*>(&someItem);
    ActiveProductInfo().Product = &product;
    const auto pages = [](TMultiPageDef& document) {
        // Fourteen pages are a title and thirteen months, so index 13 reaches the start month a
        // second time.
        for (int p = 0; p < 14; ++p) {
            auto page = std::make_unique<TPageDef>(&document);
            Place(*page, 100, 50, 200, 100);
            document.InsertPage(std::move(page), -1);
        }
    };
    struct Case {
        const char* Name;
        bool CalendarDocument;
        int Index;
        const char* Caption;
    };
    // Page 0 is the title and page 1 the start month; later pages count on and wrap after
    // December. With start month 4, page 9 is month 12 and page 10 is January; with the product's
    // month 9, page 5 is January.
    const Case cases[] = {
        {"calendar document: title", true, 0, "Title"},
        {"calendar document: its start month", true, 1, "April"},
        {"calendar document: the year's end", true, 9, "December"},
        {"calendar document: the next year", true, 10, "January"},
        {"calendar document: thirteenth month", true, 13, "April"},
        {"designed calendar: the product's month", false, 1, "September"},
        {"designed calendar: on", false, 5, "January"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.CalendarDocument) {
            auto calendar = std::make_unique<TCalendarDocument>();
            calendar->StartMonth = 4;
            pages(*calendar);
            Editor->FDocument = std::move(calendar);
        } else {
            auto designed = std::make_unique<TMultiPageDef>();
            pages(*designed);
            Editor->FDocument = std::move(designed);
        }
        EXPECT_EQ(Editor->PageThumbCaption(c.Index).toStdString(), std::string(c.Caption));
    }
    // The active product points at locals of this test, so it is cleared before they go. The
    // checks above are EXPECTs, so a failed case still gets here.
    ActiveProductInfo().Clear();
    SetCartItemAccess({});
    QLocale::setDefault(before);
}

} // namespace
} // namespace woc::test
