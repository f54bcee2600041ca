// What the editor reads from the bound product's folder: the layouts that suit the product, the
// cover colours or a free cover, the static-layout switch, the page count brought into the
// product's sizes, the unsupported-font message, and a bind of the demo book.
#include "editor/photobook/photobook_editor.h"
#include "editor/photobook/picture_filling.h"

#include "fake_photobook_page.h"
#include "fake_template_views.h"
#include "scripted_editor.h"

#include "app/catalogue/active_product.h"
#include "app/catalogue/app_catalogue.h"
#include "app/catalogue/product_item.h"
#include "app/catalogue/xchg.h"
#include "app/core/woc_app.h"
#include "common/demo_book.h"
#include "common/scripted_dialogs.h"
#include "common/test_util.h"
#include "controls/base/ec_button.h"
#include "editor/commands/undo_buffer.h"
#include "editor/photobook/editor_actions.h"
#include "editor/photobook/ostrevo_actions.h"
#include "foundation/files/path_macros.h"
#include "foundation/resources/ec_resource_manager.h"
#include "foundation/xml/xml_doc.h"
#include "foundation/xml/xml_dom.h"
#include "imaging/fonts/woc_font.h"
#include "imaging/server/photo_file_data.h"
#include "model/documents/photo_book_def.h"
#include "model/elements/label_def.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"
#include "model/layout/quillmar.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <map>

namespace woc::test {
namespace {

constexpr char kPage[] = R"(client_h_center="100" client_v_center="50" client_h_size="200" client_v_size="100")";

// Layout 1 has no keywords, 2 only local ones, 3 the group's; 4 belongs to another group and 5 to
// another product.
const QString kLayouts = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<pb_layouts>
  <print_def %1 tag="4" layout_id="1"/>
  <print_def %1 tag="4" layout_id="2" keywords="#lftwo"/>
  <print_def %1 tag="4" layout_id="3" keywords="books"/>
  <print_def %1 tag="4" layout_id="4" keywords="cards"/>
  <print_def %1 tag="4" layout_id="5" exclusive_product_ids="Other"/>
</pb_layouts>)").arg(QLatin1String(kPage));

const QString kCoverLayouts = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<pb_cover_layouts>
  <print_def %1 tag="4" layout_id="11" is_default_layout="true"/>
  <print_def %1 tag="4" layout_id="12" keywords="cards"/>
</pb_cover_layouts>)").arg(QLatin1String(kPage));

const QString kCoverColours = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<pb_cover_bkgnds>
  <photo_def %1 pos_align="3"><file filename="Red.jpg"/></photo_def>
  <photo_def %1 pos_align="3"><file filename="Blue.jpg"/></photo_def>
</pb_cover_bkgnds>)").arg(QLatin1String(kPage));

void Write(const QString& file, const QString& text)
{
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate)) << file.toStdString();
    out.write(text.toUtf8());
}

// A program folder with the editor's warning picture and PBFonts.dat, a catalogue whose book
// "Books.Square" sells 24-40 and 42-100 pages, that book's data folder, and a photo book of
// `Pages` pages (a label in font `LabelFont` on its first inner page) for the editor to bind.
class PhotoBookSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_program.isValid());
        ASSERT_TRUE(QDir(m_program.path()).mkpath(QStringLiteral("Data/Images")));
        ASSERT_TRUE(QDir(m_program.path()).mkpath(QStringLiteral("Square")));
        QImage mark(8, 8, QImage::Format_ARGB32);
        mark.fill(Qt::red);
        ASSERT_TRUE(mark.save(m_program.filePath(QStringLiteral("Data/Images/warning_small.png"))));
        Write(m_program.filePath(QStringLiteral("Data/PBFonts.dat")),
              QStringLiteral("<pb_fonts><font name=\"Known\"><size value=\"12\"/></font>"
                             "<font name=\"NotInstalled\"/></pb_fonts>"));
        m_resources.SetProjectDirectory(m_program.path() + u'/');
        m_resources.SetDataFolder(QStringLiteral("Data"));
        m_resources.ResolveRoots();
        App.Resources = &m_resources;
        InstallScriptedDialogs(App, Asked, {1});

        const QString catalogue = QStringLiteral(R"(<productsdef version="1.0">
          <group id="Books" edit="books" document_class="TPhotoBookDef" keywords="books">
            <subgroup name="Format" select="combo" defchild="Square"/>
            <product id="Square" resfolder="%1">
              <subgroup name="Pages" select="combo" defchild="P24"/>
              <item id="P24" dispname="24 to 40 pages"/>
              <item id="P42" dispname="42 to 100 pages"/>
            </product>
          </group>
        </productsdef>)").arg(Folder());
        const std::unique_ptr<TXMLDocument> document = TXMLDocument::Parse(catalogue.toUtf8());
        ASSERT_TRUE(document);
        SetAppCatalogue(App, ReadProductsDocument(*document, QStringLiteral("Products.dat")));
        TProductItem* square = nullptr;
        ASSERT_TRUE(App.Products->FindByFullId("Books.Square", square));
        m_small.MinBookPages = 24;
        m_small.MaxBookPages = 40;
        m_large.MinBookPages = 42;
        m_large.MaxBookPages = 100;
        square->Children->GetItem(0)->Xchg = &m_small;
        square->Children->GetItem(1)->Xchg = &m_large;

        ActiveProductInfo().Clear();
        ActiveProductInfo().InitWithProductId("Books.Square");
        ActiveProductInfo().LookUpProduct();
    }
    void TearDown() override
    {
        ClearPathMacros();
        ActiveProductInfo().Clear();
        App.Resources = nullptr;
    }

    QString Folder() const { return m_program.filePath(QStringLiteral("Square")); }
    void WriteFile(const char* name, const QString& text) { Write(QDir(Folder()).filePath(QLatin1String(name)), text); }

    // The editor bound to a fresh book of `Pages` pages.
    std::unique_ptr<TPhotoBookBase> Bind()
    {
        auto editor = std::make_unique<TScriptedEditor>(std::make_unique<TEditorApplication>(App));
        editor->Version = 1.40;
        editor->InstalledFonts = QStringList{QStringLiteral("Known")};
        // The page's font question: the user chooses none.
        editor->SetPage(&Page);
        editor->OnLoadDocument = [this](TPhotoBookBase& e) {
            auto book = std::make_unique<TPhotoBookDef>();
            book->ProductId = BookProductId;
            for (int i = 0; i < book->PageCountToEntryCount(Pages); ++i) {
                auto page = std::make_unique<TPageDef>(book.get());
                page->HSize = 200;
                page->VSize = 100;
                page->HCenter = 100;
                page->VCenter = 50;
                page->IsCover = i == 0;
                auto area = std::make_unique<TPrintDef>(page.get());
                area->HSize = 200;
                area->VSize = 100;
                area->HCenter = 100;
                area->VCenter = 50;
                area->Tag = 4;
                TPrintDef* placed = page->PrintDefs.GetItem(page->InsertPrintDef(std::move(area), -1));
                if (i == 1) {
                    auto label = std::make_unique<TLabelDef>(placed);
                    label->Font->SetName(LabelFont);
                    placed->InsertLabelDef(std::move(label), -1);
                }
                book->InsertPage(std::move(page), -1);
            }
            e.FDocument = std::move(book);
        };
        Shown.clear();
        editor->SetTemplateViews(&Views);
        editor->Init(false, true);
        return editor;
    }

    // The demo book bound the way the photo book page binds it, with its lab's sizes.
    void BindDemoBook(TScriptedEditor& editor)
    {
        QString data;
        RegisterPathMacro(data, QStringLiteral("{Data}"), DemoDataPath());
        SetAppCatalogue(App, ReadProductsXML(DemoDataPath(QStringLiteral("Products.dat"))));
        // The lab's page ranges and spines of the book's sizes, as its shipped articles give them:
        // a spine other than the one the book was made for would refit its cover when it opens.
        TProductItem* format = nullptr;
        ASSERT_TRUE(App.Products->FindByFullId("PhotoBooks.A4Landscape", format));
        ASSERT_EQ(format->Children->GetCount(), 2);
        QFile shipped(DemoDataPath(QStringLiteral("XChg.dat")));
        ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
        const std::unique_ptr<TXMLDocument> articles = TXMLDocument::Parse(shipped.readAll());
        TXchg& small = m_demoSmall;
        TXchg& large = m_demoLarge;
        for (TXchg* size : {&small, &large}) {
            const QString id = size == &small ? QStringLiteral("PhotoBooks.A4Landscape.P24")
                                              : QStringLiteral("PhotoBooks.A4Landscape.P62");
            for (const TXMLNode& article : articles->DocumentElement().ChildNodes()) {
                if (article.GetAttribute("id") != id || article.GetAttribute("type") != QLatin1String("xtci"))
                    continue;
                const TXMLNode pages = article.FindChild("params").FindChild("book_pages");
                size->MinBookPages = pages.GetAttribute("min").toInt();
                size->MaxBookPages = pages.GetAttribute("max").toInt();
                size->SpineWidth = ParseFloatDotOrComma(article.GetAttribute("spine_width"), 0);
                size->MaxSpineFontHeight = article.GetAttribute("max_spine_font_height").toInt();
            }
        }
        ASSERT_EQ(small.MinBookPages, 24);
        ASSERT_EQ(small.MaxBookPages, 60);
        ASSERT_EQ(large.MinBookPages, 62);
        ASSERT_EQ(large.MaxBookPages, 100);
        format->Children->GetItem(0)->Xchg = &small;
        format->Children->GetItem(1)->Xchg = &large;
        ActiveProductInfo().Clear();
        ActiveProductInfo().InitWithDocumentFile(DemoBookPath(), false);
        editor.Version = 1.40;
        editor.Init(false, true);
    }

    static QList<int> LayoutIds(const TPhotoBookBase& editor)
    {
        QList<int> ids;
        for (const auto& layout : editor.FLayouts)
            ids << layout->LayoutId;
        return ids;
    }

    TWOCApp App;
    std::vector<TAskedDialog> Asked;
    QStringList Shown;
    TFakeTemplateViews Views{&Shown};
    TFakePhotoBookPage Page;
    int Pages = 24;
    QByteArray LabelFont = "Known";
    QByteArray BookProductId = "Books.Square";

private:
    QTemporaryDir m_program;
    TECResourceManager m_resources;
    TXchg m_small;
    TXchg m_large;
    TXchg m_demoSmall;
    TXchg m_demoLarge;
};

TEST_F(PhotoBookSettingsTest, TheProductsLayoutsAndCoverLayoutsAreReadForIt)
{
    WriteFile("Layouts.pbl", kLayouts);
    WriteFile("CoverLayouts.pbl", kCoverLayouts);
    const auto editor = Bind();
    EXPECT_TRUE(Asked.empty());
    EXPECT_EQ(LayoutIds(*editor), QList<int>({1, 2, 3}));
    for (size_t i = 0; i < editor->FLayouts.size(); ++i)
        EXPECT_EQ(editor->FLayouts[i]->ListIndex, int(i));
    ASSERT_EQ(editor->FCoverLayouts.size(), 1u);
    const TPageDef& cover = *editor->FCoverLayouts[0];
    ASSERT_EQ(cover.PrintDefs.Count(), 1);
    EXPECT_EQ(cover.PrintDefs.GetItem(0)->LayoutId, 11);
    // The cover keeps no cut rectangles of the fitting.
    EXPECT_FALSE(editor->FDocument->Pages.GetItem(0)->PrintDefs.GetItem(0)->HasCutRects());
    EXPECT_TRUE(Shown.contains(QStringLiteral("cover layouts 1")));
    EXPECT_EQ(editor->LayoutsFile(), QDir(Folder()).filePath(QStringLiteral("Layouts.pbl")));

    // A layout view that shows a filter's choice follows a new bind with the new layouts.
    TECButton filterButton;
    editor->AttachPageControls({.LayoutFilterDropDownButton = &filterButton});
    const std::vector<std::vector<const TPrintDef*>>& shown = Views.ShownLayouts;
    editor->BuildLayoutFilterMenu();
    editor->LayoutFilterMenuItemClick(-1);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().size(), 3u);
    const QRegularExpression twoAndThree(QStringLiteral(R"(\s*<print_def[^>]*layout_id="[23]"[^>]*/>)"));
    WriteFile("Layouts.pbl", QString(kLayouts).remove(twoAndThree));
    editor->Init(false, true);
    EXPECT_EQ(LayoutIds(*editor), QList<int>({1}));
    ASSERT_EQ(shown.back().size(), 1u);
    EXPECT_EQ(shown.back()[0], editor->FLayouts[0].get());
    EXPECT_EQ(editor->FilteredLayouts(), std::vector<TPrintDef*>{editor->FLayouts[0].get()});

    // Without static layouts no page layout is read, whatever files exist.
    App.Settings.SetValue("disable_static_layouts", "1");
    const auto without = Bind();
    EXPECT_TRUE(without->FLayouts.empty());
    EXPECT_EQ(without->FCoverLayouts.size(), 1u);
}

TEST_F(PhotoBookSettingsTest, CoverColoursOrAFreeCover)
{
    const struct {
        const char* Name;
        bool Colours;
        size_t Count;
        bool Editable;
    } cases[] = {{"no CoverBkgnds.pbc: a free cover", false, 0, true}, {"two colours", true, 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QFile::remove(QDir(Folder()).filePath(QStringLiteral("CoverBkgnds.pbc")));
        if (c.Colours)
            WriteFile("CoverBkgnds.pbc", kCoverColours);
        const auto editor = Bind();
        EXPECT_EQ(editor->FCoverBackgrounds.size(), c.Count);
        EXPECT_EQ(editor->IsCoverEditable(), c.Editable);
        EXPECT_EQ(editor->GetPhotoBookDef()->HasCoverColor, c.Colours);
        EXPECT_TRUE(Shown.contains(QStringLiteral("colours %1").arg(c.Count))) << Shown.join(u',').toStdString();
    }
}

TEST_F(PhotoBookSettingsTest, ABookInsideTheProductsSizesIsPaddedToTheTopOfItsSize)
{
    Pages = 30; // the sizes span 24-100; its own size 24-40
    const auto editor = Bind();
    EXPECT_EQ(editor->OldPageCount(), 30);
    EXPECT_EQ(editor->FDocument->GetPageCount(), 40);
    EXPECT_EQ(ActiveProductInfo().PageCount, 40);
    // The limits are the product's again, without cutting the padded pages.
    const auto* book = editor->GetPhotoBookDef();
    EXPECT_EQ(book->MinPageCount, 24);
    EXPECT_EQ(book->MaxPageCount, 100);
    ASSERT_EQ(Asked.size(), 1u) << "the notice of the changed page count";
    EXPECT_TRUE(Asked[0].Text.contains(QStringLiteral("empty pages were added"))) << Asked[0].Text.toStdString();

    // Below the smallest size the book grows to it; at the group's minimum or the top of its
    // size it stays; inside the larger size it grows to that size's top.
    for (const auto& [pages, expected] : {std::pair{10, 24}, std::pair{24, 24}, std::pair{40, 40}, std::pair{60, 100}}) {
        Pages = pages;
        EXPECT_EQ(Bind()->FDocument->GetPageCount(), expected) << pages;
    }
}

// A bound photo book puts layouts and backgrounds on a side; it has no "Apply layout" of a
// designed product's page. The customer's own photo is a background where the lab lets it be
// (its product allows free layouts).
TEST_F(PhotoBookSettingsTest, ABoundBookOffersTheTransfersOfABook)
{
    using A = TEditorAction;
    for (const bool ownBackgrounds : {false, true}) {
        SCOPED_TRACE(ownBackgrounds ? "own photos as backgrounds" : "stock backgrounds only");
        App.Settings.SetValue("pb_ownpictures_asbackgrounds", ownBackgrounds ? "1" : "0");
        const auto editor = Bind();
        TEditorActions& actions = editor->Actions();
        EXPECT_FALSE(actions.Action(A::ActionTransferLayout)->isVisible());
        for (const A shown : {A::ActionAssignLayoutLeft, A::ActionAssignLayoutRight, A::ActionAssignLayoutBothSides,
                              A::ActionAssignBackgroundLeft, A::ActionTransferLayoutToAll})
            EXPECT_TRUE(actions.Action(shown)->isVisible()) << actions.Action(shown)->objectName().toStdString();
        for (const A own : {A::ActionTransferPicToBkGnd, A::ActionTransferPicToBkGndToAll})
            EXPECT_EQ(actions.Action(own)->isVisible(), ownBackgrounds) << actions.Action(own)->objectName().toStdString();
    }
}

// A book saved for a size variant (the cart's books are priced by the variant of their page
// count) is edited as its product: the product's sizes, with the variant of its page count chosen.
TEST_F(PhotoBookSettingsTest, ABookOfASizeVariantIsEditedAsItsProduct)
{
    for (const char* id : {"Books.Square.P42", "Books.Square"}) {
        SCOPED_TRACE(id);
        BookProductId = id;
        Pages = 60;
        ActiveProductInfo().InitWithProductId(id);
        const auto editor = Bind();
        EXPECT_EQ(ActiveProductInfo().ProductId, QByteArray("Books.Square"));
        ASSERT_NE(ActiveProductInfo().Product, nullptr);
        EXPECT_EQ(ActiveProductInfo().Product->GetFullId(), QByteArray("Books.Square"));
        EXPECT_EQ(editor->FDocument->GetPageCount(), 100) << "padded to the top of its size";
    }
}

TEST_F(PhotoBookSettingsTest, AnUnsupportedFontKeptInTheDocumentIsReported)
{
    LabelFont = "Missing";
    const auto editor = Bind();
    EXPECT_EQ(Page.FontQuestions, QStringList{QStringLiteral("Missing")});
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(Asked[0].Text, QStringLiteral("The photo album file contains one or more unsupported fonts. Some texts "
                                            "will not be displayed correctly."));
    // Only the installed fonts of PBFonts.dat are offered.
    ASSERT_EQ(editor->GetFontAttrList().Count(), 1);
    EXPECT_EQ(editor->GetFontAttrList().GetItem(0)->Name, QByteArray("Known"));

    LabelFont = "Known";
    Asked.clear();
    Bind();
    EXPECT_TRUE(Asked.empty());
}

// Photos left after the last page of a book that can grow: the book takes its next size and the
// rest go into the new pages, in the one undo step of the insertion, with no "could not be
// inserted".
TEST_F(PhotoBookSettingsTest, PhotosLeftAfterTheLastPageGrowTheBookToItsNextSize)
{
    TScriptedEditor editor(std::make_unique<TEditorApplication>(App));
    BindDemoBook(editor);
    ASSERT_TRUE(QuillmarSetLibraryFile(QStringLiteral(WOC_QUILLMAR_LIBRARY)));
    const int pages = editor.FDocument->GetPageCount();
    const int entries = editor.FDocument->Pages.Count();
    // The last page gets two empty frames more; one photo more than its empty frames is left.
    TPrintDef* last = editor.FDocument->Pages.GetItem(entries - 1)->PrintDefs.GetItem(0);
    for (double x : {20.0, 120.0})
        last->PictureDefs.GetItem(last->InsertPictureDef(nullptr, -1))->SetRect(x, 20, 60, 60);
    int empty = 0;
    for (int f = 0; f < last->PictureDefs.Count(); ++f)
        empty += last->PictureDefs.GetItem(f)->Photo->Valid ? 0 : 1;
    QTemporaryDir folder;
    TPhotoFileList photos;
    QStringList names;
    for (int i = 0; i <= empty; ++i) {
        names << QStringLiteral("p%1.jpg").arg(i);
        QImage image(300, 200, QImage::Format_RGB32);
        image.fill(Qt::gray);
        ASSERT_TRUE(image.save(folder.filePath(names.back())));
        photos.Add(folder.filePath(names.back()), folder.filePath(names.back()), QString(), 0, 0, 0, 0, 0);
    }
    const int steps = editor.FUndoBuffer->GetCount();
    Asked.clear();
    TOstrevoActions notes(editor);
    TPictureFiller filler(editor, notes);
    TInsertTarget target;
    target.PrintArea = last;
    target.Shown = false;
    ASSERT_TRUE(filler.InsertPictures(photos, target, false, true, 0, 0));

    EXPECT_GT(editor.FDocument->GetPageCount(), pages);
    // Where each photo went: the last page's frames, or a print area of the new pages.
    std::map<QString, const TPrintDef*> placed;
    for (int e = 0; e < editor.FDocument->Pages.Count(); ++e) {
        const TPageDef* page = editor.FDocument->Pages.GetItem(e);
        for (int a = 0; a < page->PrintDefs.Count(); ++a) {
            const TPrintDef* area = page->PrintDefs.GetItem(a);
            for (int f = 0; f < area->PictureDefs.Count(); ++f)
                if (const TPictureDef* frame = area->PictureDefs.GetItem(f); frame->Photo->Valid)
                    placed[QFileInfo(frame->Photo->File).fileName()] = area;
        }
    }
    for (const QString& name : names)
        EXPECT_EQ(placed.count(name), 1u) << name.toStdString();
    EXPECT_EQ(placed[names.front()], last);
    EXPECT_NE(placed[names.back()], last) << "the photo left over went to a new page";
    for (const TAskedDialog& asked : Asked)
        EXPECT_FALSE(asked.Text.contains(QStringLiteral("could not be inserted"))) << asked.Text.toStdString();
    EXPECT_EQ(editor.FUndoBuffer->GetCount(), steps + 1);
    QuillmarSetLibraryFile({});
}

// The demo book bound the way the photo book page binds it fills the page and cover layouts and
// keeps its pages.
TEST_F(PhotoBookSettingsTest, TheDemoBooksBindFillsItsLayouts)
{
    TScriptedEditor editor(std::make_unique<TEditorApplication>(App));
    BindDemoBook(editor);
    ASSERT_TRUE(editor.IsPhotoBook());
    EXPECT_FALSE(editor.FLayouts.empty());
    EXPECT_FALSE(editor.FCoverLayouts.empty());
    EXPECT_FALSE(editor.FCoverBackgrounds.empty());
    EXPECT_FALSE(editor.IsCoverEditable());
    // The shipped book already has the smallest size: it opens as the file holds it, with no
    // pages added and no notice in the way.
    EXPECT_EQ(PrintedPageCount(*editor.GetPhotoBookDef()), 24);
    EXPECT_EQ(editor.GetPhotoBookDef()->Pages.Count(), LoadDemoBook()->Pages.Count());
    EXPECT_EQ(editor.OldPageCount(), editor.FDocument->GetPageCount());
    EXPECT_TRUE(Asked.empty()) << Asked[0].Text.toStdString();
}

} // namespace
} // namespace woc::test
