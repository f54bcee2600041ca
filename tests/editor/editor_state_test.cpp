// The editor's state answers and its document-change bracket, against a designer and a page strip
// that record what they are asked; the page numbers under which a book's photos count as used.
#include "editor/photobook/editor_state.h"

#include "app/cart/photo_book_ref_item.h"
#include "app/catalogue/active_product.h"
#include "app/core/woc_app.h"
#include "common/demo_book.h"
#include "common/scripted_dialogs.h"
#include "fake_photobook_page.h"
#include "editor/commands/text_and_layout_commands.h"
#include "editor/photobook/photobook_editor.h"
#include "scripted_editor.h"
#include "foundation/resources/ec_resource_manager.h"
#include "foundation/ui/file_usage_db.h"
#include "imaging/fonts/woc_font.h"
#include "model/documents/photo_book_def.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "app/catalogue/product_item.h"
#include "foundation/xml/xml_doc.h"
#include "foundation/xml/xml_dom.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace woc::test {
namespace {

// From index 1 on, the number is 2 * (index - 1), plus 1 if bit 2 is set: index 3 gives 4, or 5
// for a right entry. Other bits change nothing, so 1 still gives 4 and 0x67, which contains bit 2,
// gives 5. The cover and the invalid index -1 give 0 whatever the flags, a number the left side of
// page 1 shares.
TEST(PageUsageNumberTest, CoverZeroInnerPagesEvenRightEntriesOdd)
{
    struct Case {
        int Index;
        uint32_t Flags;
        int32_t Number;
    };
    const Case cases[] = {
        {0, 0, 0}, {0, 2, 0}, {1, 0, 0}, {1, 2, 1}, {3, 0, 4}, {3, 2, 5}, {3, 1, 4}, {3, 0x67, 5}, {-1, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Index << " flags " << c.Flags);
        EXPECT_EQ(PageUsageNumber(c.Index, c.Flags), c.Number);
    }
}

TEST(EditorStateFunctionsTest, HelpIdAndCoverColourFile)
{
    // The active product is shared by the whole process, so it is cleared before the answer for
    // "no product" is checked.
    ActiveProductInfo().Clear();
    EXPECT_EQ(GetActiveProductHelpId(), -1);

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    EXPECT_TRUE(IsCoverBackgroundsFileMissing(folder.path()));
    QFile file(folder.filePath(QStringLiteral("CoverBkgnds.pbc")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Closed without a byte written: the file's presence counts, not its content.
    file.close();
    EXPECT_FALSE(IsCoverBackgroundsFileMissing(folder.path()));
    // A folder that does not exist counts as one without the file.
    EXPECT_TRUE(IsCoverBackgroundsFileMissing(folder.path() + QStringLiteral("/missing")));
}

// What the bracket asks of the designer and the page strip, in order.
struct TRecorder {
    QStringList Calls;
    // What the fake reports as the current print area; tests change it midway to see when the
    // editor reads it.
    int AreaIndex = -1;
    int ThumbCount = 0;
};

// Plays the designer for the editor: questions are answered from the recorder, commands are
// written into its list. The two selection calls leave no entry, so the expected lists do not show
// them.
class TFakeDesigner : public IEditorDesigner {
public:
    explicit TFakeDesigner(TRecorder& r) : m_r(r) {}
    int CurrentPrintAreaIndex() const override { return m_r.AreaIndex; }
    TGraphicDef* CurrentElementDef() const override { return Element; }
    // Any element set by a test counts as a picture.
    bool CurrentElementIsPicture() const override { return Element != nullptr; }
    void DetachPage() override { m_r.Calls << QStringLiteral("detach"); }
    void SelectPrintArea(int index) override { m_r.Calls << QStringLiteral("select area %1").arg(index); }
    void RememberSelection(TEditingContext*) override {}
    void RestoreSelection() override {}
    TGraphicDef* Element = nullptr;

private:
    // Held by reference, so the recorder has to outlive the editor that owns this fake.
    TRecorder& m_r;
};

class TFakeThumbs : public IEditorPageThumbs {
public:
    explicit TFakeThumbs(TRecorder& r) : m_r(r) {}
    // Stays at the number the test set; Rebuild does not adjust it to the document.
    int Count() const override { return m_r.ThumbCount; }
    // The flag is written as 1 or 0, hence "rebuild 1" and "rebuild 0" in the expected lists.
    void Rebuild(bool clear) override { m_r.Calls << QStringLiteral("rebuild %1").arg(clear); }
    void RefreshAll() override { m_r.Calls << QStringLiteral("refresh"); }
    void Select(int index) override { m_r.Calls << QStringLiteral("select page %1").arg(index); }
    void ClearStateImage(int index) override { m_r.Calls << QStringLiteral("unmark %1").arg(index); }

private:
    TRecorder& m_r;
};

// An editor on a book of six blank pages, marked as attached but with neither designer nor page
// strip. Tests add these through WithDesigner and WithThumbs, so the missing-view cases need no
// extra setup.
class EditorStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_program.isValid());
        // Folder, image and both path settings are in place before ResolveRoots is called, and the
        // manager is ready before the editor is created.
        ASSERT_TRUE(QDir(m_program.path()).mkpath(QStringLiteral("Data/Images")));
        QImage mark(8, 8, QImage::Format_ARGB32);
        mark.fill(Qt::red);
        ASSERT_TRUE(mark.save(m_program.filePath(QStringLiteral("Data/Images/warning_small.png"))));
        m_resources.SetProjectDirectory(m_program.path() + u'/');
        m_resources.SetDataFolder(QStringLiteral("Data"));
        m_resources.ResolveRoots();
        App.Resources = &m_resources;
        InstallScriptedDialogs(App, Asked, {1});
        ActiveProductInfo().Clear();
        Editor = std::make_unique<TScriptedEditor>(std::make_unique<TEditorApplication>(App));
        Editor->FDocument = std::make_unique<TPhotoBookDef>();
        for (int i = 0; i < 6; ++i) {
            auto page = std::make_unique<TPageDef>(Editor->FDocument.get());
            // 254 by 127 millimetres are 10 by 5 inches, which gives round pixel sizes.
            page->HSize = 254;
            page->VSize = 127;
            Editor->FDocument->InsertPage(std::move(page), -1);
        }
        Editor->FDesignerAttached = true;
        Page.Only = {QStringLiteral("page changed")};
        Editor->SetPage(&Page);
    }
    void TearDown() override
    {
        // The page is unhooked first, then the editor goes while the resources still exist. Left
        // to member destruction, m_resources would die before Editor, as it is declared later, and
        // App.Resources would point at a dead object.
        Editor->SetPage(nullptr);
        Editor.reset();
        App.Resources = nullptr;
    }

    // The editor takes ownership; the returned pointer lets a test set Element and is good as long
    // as the editor keeps this link.
    TFakeDesigner* WithDesigner()
    {
        auto designer = std::make_unique<TFakeDesigner>(Recorder);
        TFakeDesigner* raw = designer.get();
        Editor->SetDesignerLink(std::move(designer));
        return raw;
    }
    void WithThumbs(int count)
    {
        // Set before the link is handed over, so the strip reports the right count from its first
        // query.
        Recorder.ThumbCount = count;
        Editor->SetPageThumbsLink(std::make_unique<TFakeThumbs>(Recorder));
    }

    // App and Recorder are declared ahead of Editor because the editor and its fakes refer to
    // them.
    TWOCApp App;
    std::vector<TAskedDialog> Asked;
    TRecorder Recorder;
    // The page's calls go into the recorder's list, in order with the views' own.
    TFakePhotoBookPage Page{&Recorder.Calls};
    std::unique_ptr<TScriptedEditor> Editor;

private:
    QTemporaryDir m_program;
    TECResourceManager m_resources;
};

TEST_F(EditorStateTest, BeginRefusesWhileLockedOrWithoutADesigner)
{
    // A refused Begin must change nothing: the attached flag stays set and no "detach" is
    // recorded.
    EXPECT_FALSE(Editor->BeginDocumentChange()); // no designer
    EXPECT_TRUE(Editor->FDesignerAttached);
    WithDesigner();
    Editor->FChangeLocked = true;
    EXPECT_FALSE(Editor->BeginDocumentChange());
    EXPECT_TRUE(Editor->FDesignerAttached);
    WithThumbs(6);
    // Without a successful Begin there is nothing to finish, so even with a designer and a strip
    // linked no view is called.
    Editor->FinishDocumentChange();
    EXPECT_TRUE(Recorder.Calls.isEmpty());
}

TEST_F(EditorStateTest, EndAfterDeletedPagesClampsTheCurrentPageAndShowsIt)
{
    WithDesigner();
    WithThumbs(6);
    Editor->SetCurrentPageIndex(5);
    // Drops the calls caused by going to page 5, leaving those of the bracket alone.
    Recorder.Calls.clear();
    ASSERT_TRUE(Editor->BeginDocumentChange());
    EXPECT_FALSE(Editor->FDesignerAttached);
    // Deleted from the end, so index 4 still names the intended page. Pages 0 to 3 remain and the
    // current index 5 is clamped to 3.
    Editor->FDocument->DeletePage(5);
    Editor->FDocument->DeletePage(4);
    Editor->EndDocumentChange(true);
    EXPECT_TRUE(Editor->FDesignerAttached);
    EXPECT_EQ(Editor->GetCurrentPageIndex(), 3);
    // The order matters: the strip is rebuilt before anything is selected in it. The mark is taken
    // from the old index 5, while the selection goes to the clamped 3.
    EXPECT_EQ(Recorder.Calls,
              QStringList({"detach", "rebuild 1", "refresh", "unmark 5", "page changed", "select page 3"}));
}

TEST_F(EditorStateTest, FinishWithoutPageStripReattachesWithTheRememberedArea)
{
    TFakeDesigner* designer = WithDesigner();
    (void)designer;
    // Neither the recorder's starting -1 nor the later 0, so "select area 3" can come only from
    // the value read at Begin.
    Recorder.AreaIndex = 3;
    ASSERT_TRUE(Editor->BeginDocumentChange());
    Recorder.AreaIndex = 0; // what the designer shows while detached does not count
    Editor->FinishDocumentChange();
    EXPECT_TRUE(Editor->FDesignerAttached);
    // The designer itself reads anything outside 0..1 as 0.
    EXPECT_EQ(Recorder.Calls, QStringList({"detach", "select area 3"}));
}

TEST_F(EditorStateTest, APageChangeWhileDetachedIsToldOnceAtTheFinish)
{
    WithDesigner();
    // While attached, a page change is passed on at once.
    Editor->SetCurrentPageIndex(1);
    EXPECT_EQ(Recorder.Calls, QStringList({"page changed"}));
    Recorder.Calls.clear();
    ASSERT_TRUE(Editor->BeginDocumentChange());
    // Two real changes and one repeat, all held back until the designer is attached again. Finish
    // then reports them as one, and the second Finish, with no bracket open, adds nothing.
    Editor->SetCurrentPageIndex(2);
    Editor->SetCurrentPageIndex(3);
    Editor->SetCurrentPageIndex(3);
    EXPECT_EQ(Recorder.Calls.count("page changed"), 0);
    Editor->FinishDocumentChange();
    EXPECT_EQ(Recorder.Calls.count("page changed"), 1);
    Editor->FinishDocumentChange();
    EXPECT_EQ(Recorder.Calls.count("page changed"), 1);
}

TEST_F(EditorStateTest, EditingContextsCarryPageAreaAndModifiedFlag)
{
    TFakeDesigner* designer = WithDesigner();
    Editor->SetCurrentPageIndex(2);
    Editor->SetModified(true);
    // With no element selected, the context takes the area index from the designer.
    Recorder.AreaIndex = 1;
    auto attached = Editor->CreateEditingContext();
    EXPECT_EQ(attached->PageIndex, 2);
    EXPECT_TRUE(attached->Modified);
    EXPECT_EQ(attached->Element, nullptr);
    EXPECT_EQ(attached->AreaIndex, 1);

    TPageDef* page = Editor->FDocument->Pages.GetItem(2);
    for (int i = 0; i < 2; ++i) {
        auto area = std::make_unique<TPrintDef>(page);
        area->HSize = 100;
        area->VSize = 100;
        page->InsertPrintDef(std::move(area), -1);
    }
    TPrintDef* right = page->PrintDefs.GetItem(1);
    // The frame sits in the second area, index 1, while the designer is made to report 0. The
    // context still says 1: the area that holds the element wins over the designer's answer.
    designer->Element = right->PictureDefs.GetItem(right->InsertPictureDef(nullptr, -1));
    Recorder.AreaIndex = 0;
    auto onElement = Editor->CreateEditingContext();
    EXPECT_EQ(onElement->Element, designer->Element);
    EXPECT_EQ(onElement->AreaIndex, 1);

    designer->Element = nullptr;
    ASSERT_TRUE(Editor->BeginDocumentChange());
    // While detached there is no current area, so the result is -1 although the designer would
    // still answer 0.
    EXPECT_EQ(Editor->CreateEditingContext()->AreaIndex, -1);

    // Restoring goes to the page (at most the last) and takes the flag back.
    Editor->SetModified(false);
    TPhotoBookEditingContext old;
    // Far beyond the book's six pages, so restoring stops at the last one, index 5.
    old.PageIndex = 40;
    old.Modified = true;
    Editor->RestoreEditingContext(nullptr, &old);
    EXPECT_EQ(Editor->GetCurrentPageIndex(), 5);
    EXPECT_TRUE(Editor->GetModified());
}

TEST_F(EditorStateTest, PageSizeInScreenPixels)
{
    // The resolution is a process-wide setting. EXPECT checks carry on after a failure, so the
    // line that puts the old value back is reached either way.
    const int saved = ScreenPixelsPerInch();
    SetScreenPixelsPerInch(120);
    // Without a current page the width is 1 rather than 0.
    EXPECT_FLOAT_EQ(Editor->GetPageWidthPixels(), 1.0f); // no current page
    Editor->SetCurrentPageIndex(0);
    // 254 mm / 25.4 * 120 = 1200 for the width, and 127 mm gives 600 for the height.
    EXPECT_FLOAT_EQ(Editor->GetPageWidthPixels(), 1200.0f);
    EXPECT_FLOAT_EQ(Editor->GetPageHeightPixels(), 600.0f);
    SetScreenPixelsPerInch(saved);
}

TEST_F(EditorStateTest, NewTextFieldsTakeTheLabsDefaultTextSize)
{
    App.Settings.SetValue("default_font_size", "20");
    // Constructing the editor is enough to copy the setting into the global default size. That
    // global outlives the test, so it is set to 12 again at the end.
    TPhotoBookBase editor(std::make_unique<TEditorApplication>(App));
    EXPECT_EQ(GetDefaultTextFontSize(), 20);
    App.Settings.SetValue("default_font_size", "12");
    SetDefaultTextFontSize(12);
}

// The answers follow the type of the current document. For a photo book FFreeCover decides whether
// the cover can be edited; for a plain multi-page document the flag, still true here, does not
// help. With no document at all the queries still answer, with false and 0.
TEST_F(EditorStateTest, KindsOfDocument)
{
    EXPECT_TRUE(Editor->IsPhotoBook());
    EXPECT_FALSE(Editor->IsDesignedProduct());
    EXPECT_FALSE(Editor->IsCustomMultiPageDocument());
    Editor->FFreeCover = false;
    EXPECT_FALSE(Editor->IsCoverEditable());
    Editor->FFreeCover = true;
    EXPECT_TRUE(Editor->IsCoverEditable());
    Editor->FDocument = std::make_unique<TMultiPageDef>();
    EXPECT_FALSE(Editor->IsPhotoBook());
    EXPECT_EQ(Editor->GetPhotoBookDef(), nullptr);
    EXPECT_FALSE(Editor->IsCoverEditable()); // no designed product in the cart
    Editor->FDocument.reset();
    EXPECT_FALSE(Editor->IsPhotoBook());
    EXPECT_EQ(Editor->GetMaxPagesForPageCount(24), 0);
}

TEST_F(EditorStateTest, ASavedCopyComesBackIntoTheDocument)
{
    WithDesigner();
    WithThumbs(6);
    // Three pages of 50 against the editor's six of 254, so count and size both tell which book
    // came back.
    auto book = std::make_unique<TPhotoBookDef>();
    for (int i = 0; i < 3; ++i) {
        auto page = std::make_unique<TPageDef>(book.get());
        page->HSize = 50;
        page->VSize = 50;
        book->InsertPage(std::move(page), -1);
    }
    Editor->SaveCopyOfPhotoBook(book.get());
    EXPECT_TRUE(Editor->HasSavedCopy());
    // The source is destroyed before the restore, so the saved copy must not depend on it.
    book.reset();
    Editor->RestoreSavedPhotoBook();
    EXPECT_FALSE(Editor->HasSavedCopy());
    ASSERT_EQ(Editor->FDocument->Pages.Count(), 3);
    EXPECT_DOUBLE_EQ(Editor->FDocument->Pages.GetItem(0)->HSize, 50);
    EXPECT_TRUE(Editor->FDesignerAttached);
    // Restoring rebuilds the strip with the flag off, unlike the change that ended with "rebuild
    // 1".
    EXPECT_TRUE(Recorder.Calls.contains("rebuild 0"));

    Editor->SaveCopyOfPhotoBook(Editor->GetPhotoBookDef());
    // Saving null discards the copy held so far.
    Editor->SaveCopyOfPhotoBook(nullptr);
    EXPECT_FALSE(Editor->HasSavedCopy());
    EXPECT_TRUE(Asked.empty()); // the notice is for debug mode only
}

// The registry gets its usage from the editor, which walks the book's pages. Pages 1 to 3 each
// receive one area with one photo, so every file must be found exactly once.
TEST_F(EditorStateTest, TheRegistrysRebuildListsTheBooksPhotos)
{
    auto xml = TXMLDocument::Parse("<product id=\"BOOK\" name=\"Book\"/>");
    TProductItem product(nullptr, 1, xml->DocumentElement());
    QStringList files;
    for (int p = 1; p < 4; ++p) {
        TPageDef* page = Editor->FDocument->Pages.GetItem(p);
        auto area = std::make_unique<TPrintDef>(page);
        area->HSize = 100;
        area->VSize = 100;
        TPrintDef* print = page->PrintDefs.GetItem(page->InsertPrintDef(std::move(area), -1));
        TPictureDef* frame = print->PictureDefs.GetItem(print->InsertPictureDef(nullptr, -1));
        files << QStringLiteral("/photos/page%1.jpg").arg(p);
        frame->Photo->File = files.last();
    }
    TFileUsageDB* registry = GetFileUsageDB();
    // The registry is shared, so its enabled state is remembered here and put back at the end.
    const bool wasEnabled = registry->Enabled();
    registry->SetEnabled(true);
    registry->SetPhotobook(Editor.get());
    registry->InvalidateUsage();
    // Without an active product the editor reports nothing.
    for (const QString& file : files)
        EXPECT_FALSE(registry->IsFileInUse(file)) << file.toStdString();

    ActiveProductInfo().Product = &product;
    // Usage was already worked out without a product, so it has to be invalidated before the new
    // one counts.
    registry->InvalidateUsage();
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_TRUE(registry->IsFileInUse(file));
        const auto usage = registry->GetUsage(file, false);
        // Stops the test before an empty optional is dereferenced.
        ASSERT_TRUE(usage.has_value());
        ASSERT_EQ(usage->Count(), 1);
        EXPECT_EQ(usage->Items(0)->Group, product.GetFullId());
        // The book's photos are filed under the product's full id as group, with the product field
        // left empty.
        EXPECT_TRUE(usage->Items(0)->Product.isEmpty());
    }
    EXPECT_FALSE(registry->IsFileInUse(QStringLiteral("/photos/elsewhere.jpg")));
    // The product is a local object, so the shared pointer to it is cleared before the test
    // returns.
    ActiveProductInfo().Product = nullptr;
    registry->InvalidateUsage();
    registry->SetEnabled(wasEnabled);
}

} // namespace
} // namespace woc::test
