// The photo book wizard's build: the cover picture shows the cover the customer gets (the demo
// book's cover built from a wide and from a tall photo draws exactly as the wizard previewed it);
// one layout for all pages makes the book the smallest size that holds every photo.
#include "ui/products/photobook/frame_photobook.h"

#include "app/catalogue/active_product.h"
#include "app/catalogue/photobook_generation.h"
#include "app/catalogue/product_item.h"
#include "app/catalogue/xchg.h"
#include "common/demo_book.h"
#include "common/scripted_dialogs.h"
#include "editor/photobook/photobook_editor.h"
#include "editor/preview/pb_preview.h"
#include "editor/wizard/book_wizard_input.h"
#include "editor/wizard/wizard_host.h"
#include "editor/wizard/wizard_previews.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "imaging/server/image_server.h"
#include "model/documents/photo_book_def.h"
#include "model/documents/product_documents.h"
#include "model/elements/label_def.h"
#include "model/layout/quillmar.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"
#include "foundation/text/utf8_string_list.h"
#include "foundation/text/utf8_text.h"
#include "ui_fixture.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QScopeGuard>
#include <QTemporaryDir>

namespace woc::test {
namespace {

// The built book as the previews draw a book: its pages, nothing around them.
class TBuiltBook : public IPreviewEditor {
public:
    explicit TBuiltBook(TMultiPageDef* book) : m_book(book) {}
    TMultiPageDef* PreviewDocument() const override { return m_book; }
    QString GetPageTitle(int) const override { return {}; }
    QSize SetDesignerExtraSpace(TPageDef*, bool) override { return {}; }
    bool IsPhotoBook() const override { return true; }
    bool IsDesignedProduct() const override { return false; }
    void PaintPageDecorations(QPainter&, int, double, TPageDef*, int, int, int) override {}
    void PaintBindingPicture(QPainter&, int, int, double, TPageDef*, int, int) override {}
    void PaintProductMask(QPainter&, int, TPageDef*, int, int, int) override {}
    QString GetScene3DConfigFile() const override { return {}; }

private:
    TMultiPageDef* m_book;
};

class PhotobookWizardCoverTest : public UiTest {
protected:
    PhotobookWizardCoverTest()
    {
        App.Products = TOwnedPtr<TProductItemList>(ReadProductsXML(DemoDataPath(QStringLiteral("Products.dat"))).release(),
                                                   [](TProductItemList* l) { delete l; });
        QuillmarSetLibraryFile(QStringLiteral(WOC_QUILLMAR_LIBRARY));
        RegisterBookWizardInput();
    }
    ~PhotobookWizardCoverTest() override
    {
        SetWizardInputFactory({});
        QuillmarSetLibraryFile(QString());
        ActiveProductInfo().Clear();
        FreeServers();
        App.Products.reset();
    }
    // A photo of that shape: two colours side by side, so a frame that crops it differently
    // draws differently.
    QString Photo(const QString& name, QSize size)
    {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(QColor(30, 90, 200));
        QPainter(&picture).fillRect(QRect(0, 0, size.width() / 3, size.height()), QColor(220, 160, 20));
        const QString file = m_files.filePath(name);
        EXPECT_TRUE(picture.save(file, "JPG", 95));
        return file;
    }

    QTemporaryDir m_files;
};

TEST_F(PhotobookWizardCoverTest, TheBuiltCoverDrawsAsThePreviewShowedIt)
{
    ASSERT_TRUE(m_files.isValid());
    const QSize size(260, 250);
    const QColor around(0xF0, 0xF0, 0xF0);
    // A background the customer chose: a plain green picture (the demo book's cover links its
    // title page, which takes it: the cover drawn and built stay alike).
    QImage green(400, 300, QImage::Format_RGB32);
    green.fill(QColor(20, 160, 60));
    const QString chosenBackground = m_files.filePath(QStringLiteral("green.jpg"));
    ASSERT_TRUE(green.save(chosenBackground, "JPG", 95));
    for (const auto& [shape, coverBackground] : {std::pair{QSize(480, 320), QString()}, std::pair{QSize(320, 480), QString()},
                                                 std::pair{QSize(480, 320), chosenBackground}}) {
        SCOPED_TRACE(testing::Message() << shape.width() << " " << coverBackground.toStdString());
        const QString photo = Photo(QStringLiteral("%1x%2.jpg").arg(shape.width()).arg(shape.height()), shape);
        ActiveProductInfo().InitWithDocumentFile(DemoBookPath(), false);
        TFramePhotoBook page(App);
        page.resize(1100, 760);
        page.show();
        SendWOCMessage(&page, kPageRefreshMessage, 0);
        TPhotoBookBase& editor = *page.Editor();
        ASSERT_NE(editor.GetPhotoBookDef(), nullptr);

        TEditorWizardHost host(App, editor);
        IBookWizardInput* input = host.BookInput();
        ASSERT_NE(input, nullptr);
        // Stored as the photos page is left, before the cover page shows.
        input->SetCoverBackground(coverBackground);
        const QImage preview = host.CoverPreview(size, photo, QStringLiteral("Summer"), around);
        ASSERT_EQ(preview.size(), size);

        input->SetCoverPicture(photo);
        input->SetCoverText("Summer");
        input->SetPictures({photo});
        host.BuildBook();

        TPhotoBookDef& book = *editor.GetPhotoBookDef();
        TBuiltBook source(&book);
        TPBPreviewBase drawing(nullptr, [](const QByteArray&, bool def) { return def; });
        drawing.Editor = &source;
        const QImage built = RenderCoverFront(drawing, book.Pages.GetItem(0), size, around, book.ReadDirection == 1);
        EXPECT_EQ(built.convertToFormat(QImage::Format_RGB32), preview.convertToFormat(QImage::Format_RGB32));
    }
}

// The controller whose size list the test has read again after it changed the product's sizes.
class TSizeListEditor : public TPhotoBookBase {
public:
    using TPhotoBookBase::TPhotoBookBase;
    using TPhotoBookBase::FSizeListStale;
};

TEST_F(PhotobookWizardCoverTest, OneLayoutForAllPagesTakesTheSmallestSizeThatHoldsThePhotos)
{
    ASSERT_TRUE(m_files.isValid());
    const QString photo = Photo(QStringLiteral("photo.jpg"), QSize(480, 320));
    for (const bool many : {false, true}) {
        SCOPED_TRACE(many);
        ActiveProductInfo().InitWithDocumentFile(DemoBookPath(), false);
        TSizeListEditor controller(std::make_unique<TEditorApplication>(App)); // made first: the page takes it
        TFramePhotoBook page(App);
        page.resize(1100, 760);
        page.show();
        SendWOCMessage(&page, kPageRefreshMessage, 0);
        TPhotoBookBase& editor = *page.Editor();
        ASSERT_EQ(&editor, &controller);
        ASSERT_NE(editor.GetPhotoBookDef(), nullptr);
        // The demo book's two variants as sizes: up to 20 pages, then up to 60.
        TProductItem* product = ActiveProductInfo().Product;
        ASSERT_TRUE(product != nullptr && product->Children && product->Children->GetCount() == 2);
        TXchg shortBooks;
        TXchg longBooks;
        shortBooks.MinBookPages = 2;
        shortBooks.MaxBookPages = 20;
        longBooks.MinBookPages = 21;
        longBooks.MaxBookPages = 60;
        product->Children->GetItem(0)->Xchg = &shortBooks;
        product->Children->GetItem(1)->Xchg = &longBooks;
        const auto detach = qScopeGuard([product] {
            product->Children->GetItem(0)->Xchg = nullptr;
            product->Children->GetItem(1)->Xchg = nullptr;
        });
        controller.FSizeListStale = true;
        const TPhotobookSizeList* sizes = editor.GetSizeList();
        ASSERT_NE(sizes, nullptr);
        ASSERT_GE(sizes->Count(), 2);
        const TPhotobookSize* smallest = sizes->FindSmallestForPages(0);
        ASSERT_NE(smallest, nullptr);
        const int smallestMax = smallest->MaxPageCount;

        TEditorWizardHost host(App, editor);
        auto* input = dynamic_cast<TWizardBookInput*>(host.BookInput());
        ASSERT_NE(input, nullptr);
        input->SetLayoutMode(0);
        input->SetPageLayout(-1);
        const int frames = host.SpecificLayoutFrames();
        ASSERT_GT(frames, 0);
        const int first = FirstFilledPage(*editor.GetPhotoBookDef());
        // Few photos: the smallest size; photos for more pages than it has: a larger one.
        const int photos = many ? frames * (smallestMax + 1) : 1;
        input->SetPictures(QStringList(photos, photo));
        // The demo book holds photos on its pages: a smaller size asks before it drops them.
        std::vector<TAskedDialog> asked;
        InstallScriptedDialogs(App, asked, {kMrYes});
        host.BuildBook();

        EXPECT_EQ(input->NotPlaced, 0);
        const int needed = (photos + frames - 1) / frames + first - 1;
        sizes = editor.GetSizeList(); // the resize may have made it anew
        ASSERT_NE(sizes, nullptr);
        const TPhotobookSize* fitting = sizes->FindSmallestForPages(needed);
        ASSERT_NE(fitting, nullptr);
        const int pages = editor.GetPhotoBookDef()->GetPageCount();
        EXPECT_GE(pages, std::max(needed, fitting->MinPageCount));
        EXPECT_LE(pages, fitting->MaxPageCount);
        if (many)
            EXPECT_GT(pages, smallestMax);
        else
            EXPECT_LE(pages, smallestMax);
    }
}

TEST_F(PhotobookWizardCoverTest, TheBuildTellsHowManyPhotoFilesCouldNotBeRead)
{
    ASSERT_TRUE(m_files.isValid());
    const QString photo = Photo(QStringLiteral("photo.jpg"), QSize(480, 320));
    const QString broken = m_files.filePath(QStringLiteral("broken.jpg"));
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
    }
    ActiveProductInfo().InitWithDocumentFile(DemoBookPath(), false);
    TFramePhotoBook page(App);
    page.resize(1100, 760);
    page.show();
    SendWOCMessage(&page, kPageRefreshMessage, 0);
    TPhotoBookBase& editor = *page.Editor();
    ASSERT_NE(editor.GetPhotoBookDef(), nullptr);
    TEditorWizardHost host(App, editor);
    auto* input = dynamic_cast<TWizardBookInput*>(host.BookInput());
    ASSERT_NE(input, nullptr);
    input->SetLayoutMode(0);
    input->SetPageLayout(-1);
    input->SetPictures({photo, broken, broken, photo});
    std::vector<TAskedDialog> asked;
    InstallScriptedDialogs(App, asked, {kMrYes, kMrYes});
    host.BuildBook();
    EXPECT_EQ(input->Incorrect, 2);
    int told = 0;
    for (const TAskedDialog& dialog : asked)
        told += dialog.Text.contains(QLatin1String("2 incorrect photo files could not be inserted."));
    EXPECT_EQ(told, 1);
}

// The title typed on the wizard's cover page reaches the new book, whichever layout mode made its
// pages (the automatic one left the template's title in place).
TEST_F(PhotobookWizardCoverTest, TheTypedTitleReachesTheNewBookInEitherLayoutMode)
{
    ASSERT_TRUE(m_files.isValid());
    const QString photo = Photo(QStringLiteral("photo.jpg"), QSize(480, 320));
    const QString title = QStringLiteral("Summer at the lake 2026");
    for (const int mode : {1, 0}) {
        SCOPED_TRACE(mode == 1 ? "automatic layout" : "one layout for all pages");
        ActiveProductInfo().Clear();
        ActiveProductInfo().InitWithNewProduct("PhotoBooks.A4Landscape");
        TFramePhotoBook page(App);
        page.resize(1100, 760);
        page.show();
        SendWOCMessage(&page, kPageRefreshMessage, 0);
        TPhotoBookBase& editor = *page.Editor();
        ASSERT_NE(editor.GetPhotoBookDef(), nullptr);
        TEditorWizardHost host(App, editor);
        auto* input = dynamic_cast<TWizardBookInput*>(host.BookInput());
        ASSERT_NE(input, nullptr);
        input->SetLayoutMode(mode);
        input->SetPageLayout(-1);
        input->SetCoverPicture(photo);
        input->SetCoverText(WideToUtf8(title));
        input->SetPictures(QStringList(8, photo));
        std::vector<TAskedDialog> asked;
        InstallScriptedDialogs(App, asked, {kMrYes, kMrYes});
        host.BuildBook();

        // The cover, or the title page a linked cover hands its title to.
        QStringList texts;
        const TPhotoBookDef& book = *editor.GetPhotoBookDef();
        for (int p = 0; p < std::min(2, book.Pages.Count()); ++p)
            for (int a = 0; a < book.Pages.GetItem(p)->PrintDefs.Count(); ++a) {
                const TPrintDef* area = book.Pages.GetItem(p)->PrintDefs.GetItem(a);
                for (int l = 0; l < area->LabelDefs.Count(); ++l)
                    texts << area->LabelDefs.GetItem(l)->Text->GetWideText().trimmed();
            }
        EXPECT_TRUE(texts.contains(title)) << texts.join(QStringLiteral(" | ")).toStdString();
        EXPECT_FALSE(texts.contains(QStringLiteral("My holidays"))) << texts.join(QStringLiteral(" | ")).toStdString();
    }
}

} // namespace
} // namespace woc::test
