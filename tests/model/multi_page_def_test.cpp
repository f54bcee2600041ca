// Documents and their product files: reading and writing the demo photo book in every stored
// form, the root attributes, the picture folder beside the file, and a save that is stopped.

#include "common/demo_book.h"
#include "common/test_util.h"
#include "foundation/errors/woc_error.h"
#include "foundation/text/utf8_string_list.h"
#include "foundation/xml/stored_data.h"
#include "foundation/xml/xml_doc.h"
#include "foundation/xml/xml_dom.h"
#include "model/documents/multi_page_def.h"
#include "model/documents/photo_book_def.h"
#include "imaging/fonts/woc_font.h"
#include "model/documents/product_documents.h"
#include "model/elements/label_def.h"
#include "model/elements/picture_def.h"
#include "model/elements/picture_mask.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace woc {
namespace {

// The protected forms need the lab's key; the tests bring their own.
class MultiPageDefFile : public ::testing::Test {
protected:
    // The passphrase is a global default, not part of a document, so TearDown clears it again to
    // keep it out of tests that do not use this fixture.
    void SetUp() override { SetDefaultPassphrase("document test key"); }
    void TearDown() override { SetDefaultPassphrase({}); }
};

// A failed load is recorded by EXPECT_TRUE but does not stop the caller, which still gets a
// document, possibly an empty one.
std::unique_ptr<TProductMultiPageDef> Load(const QString& file)
{
    auto document = std::make_unique<TProductMultiPageDef>();
    int64_t version = 10000;
    EXPECT_TRUE(document->LoadFromFile(file, file, version, -1, -1, {}));
    return document;
}

// Reads a document from XML text without a file. The parsed XML is released on return, so the
// document must have taken over everything it needs by then. Exceptions from reading pass to the
// caller, which some tests rely on.
std::unique_ptr<TProductMultiPageDef> LoadText(const QByteArray& text)
{
    auto xml = TXMLDocument::Parse(text);
    auto document = std::make_unique<TProductMultiPageDef>();
    int64_t version = 10000;
    document->LoadFrom(document->FindRootNode(*xml), {}, version, -1, -1, {});
    return document;
}

// The document as the node form of SaveTo writes it, without the program's version record.
QByteArray Canonical(TMultiPageDef& document, const QString& pictureFolder = {})
{
    // The root name is fixed and empty nodes are removed, so two documents can be compared byte by
    // byte as text. The picture folder is passed on because it decides whether the
    // picture_foldername attribute is written.
    TXMLDocument xml;
    const TXMLNode root = xml.AddChild("product_def");
    TSaveParams params;
    params.PictureFolder = pictureFolder;
    document.SaveTo(root, params);
    RemoveEmptyXMLNodes(root);
    return xml.Save(true);
}

// What the XML does not show: the cover flag, the bound linked pictures, the texts of the labels
// the pages took over from the document elements.
QStringList ObjectState(const TPhotoBookDef& book)
{
    // One line sums up the links and picture references, followed by one line per page. A
    // difference between two states thus points to the page where it arose.
    QStringList state;
    state << QStringLiteral("links %1 %2 refs %3")
                 .arg(book.LinkedPage1)
                 .arg(book.LinkedPage2)
                 .arg(book.PictureReferences.size());
    for (int p = 0; p < book.Pages.Count(); ++p) {
        const TPageDef* page = book.Pages.GetItem(p);
        QString line = QStringLiteral("page %1 cover %2:").arg(p).arg(page->IsCover);
        for (int a = 0; a < page->PrintDefs.Count(); ++a) {
            const TPrintDef* area = page->PrintDefs.GetItem(a);
            line += QStringLiteral(" [%1 frames").arg(area->PictureDefs.Count());
            for (int l = 0; l < area->LabelDefs.Count(); ++l) {
                const TLabelDef* label = area->LabelDefs.GetItem(l);
                line += u' ' + (label->Text->Count() > 0 ? label->Text->GetWide(0) : QStringLiteral("-"));
            }
            line += u']';
        }
        state << line;
    }
    return state;
}

// Takes the XML text and the object state of the shipped book once, then saves it in three forms
// and expects each reloaded copy to match both. The XML alone is not enough, because some state is
// rebuilt on loading and never written.
TEST_F(MultiPageDefFile, DemoBookReloadsUnchangedInEveryStoredForm)
{
    auto original = test::LoadDemoBook();
    // The page count is asserted first because the checks below fetch pages by index.
    ASSERT_EQ(original->Pages.Count(), test::kDemoBookPages);
    // The shipped book is as long as its product's smallest size: opening it adds no pages.
    EXPECT_EQ(original->EntryCountToPageCount(original->Pages.Count()), original->MinPageCount);
    EXPECT_TRUE(original->Pages.GetItem(0)->IsCover);
    EXPECT_FALSE(original->Pages.GetItem(1)->IsCover);
    EXPECT_EQ(original->ProductId, "PhotoBooks.A4Landscape");
    EXPECT_TRUE(original->HasPageNumbers);
    ASSERT_TRUE(original->DocumentElements);
    EXPECT_EQ(original->DocumentElements->LabelDefs.Count(), 2);
    EXPECT_EQ(original->ParamDeclarations->Count(), 1);
    // Each cut type must have a rectangle, and each rectangle must point back to this very
    // document.
    for (uint8_t type = 0; type < kCutTypeCount; ++type) {
        ASSERT_NE(original->GetCutRect(type), nullptr) << int(type);
        EXPECT_EQ(original->GetCutRect(type)->Document, original.get());
    }
    EXPECT_FLOAT_EQ(original->GetCutRect(2)->CutLeft, 3.25f);
    EXPECT_EQ(original->CountTaggedPictureDefs(), 1);
    EXPECT_EQ(original->GetFirstContentPageIndex(), 2);
    // The expected values are taken before the first save, so a save that altered the original
    // would show up in a later pass as well.
    const QByteArray expected = Canonical(*original);
    const QStringList state = ObjectState(*original);

    QTemporaryDir folder;
    struct Form {
        const char* name;
        const char* switches;
        bool strong;
        bool clear;
    };
    // strong is handed to SaveTo and clear tells whether the root tag may be readable in the
    // stored bytes. The last row asks for the strong form and still expects plain text:
    // DisableEncrypting=1 overrides the argument.
    const Form forms[] = {
        {"scrambled", "DisableEncrypting=0\n", false, false},
        {"enciphered", "DisableEncrypting=0\n", true, false},
        {"plain", "DisableEncrypting=1\n", true, true},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        // The switches have to be loaded before SaveTo, since they decide the form in which the
        // file is written.
        test::LoadDebugConfigText(folder.path(), form.switches);
        const QString file = folder.filePath(QStringLiteral("book.pbf"));
        // Every pass writes to the same path, so this also covers replacing an existing file of
        // another form.
        ASSERT_TRUE(original->SaveTo(file, {}, form.strong));
        QFile stored(file);
        ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
        const QByteArray bytes = stored.readAll();
        // Looks at the raw bytes, because a reload would succeed just as well if the file had been
        // stored in the wrong form.
        EXPECT_EQ(bytes.contains("<product_def"), form.clear);
        auto reloaded = test::LoadDemoBook(file);
        EXPECT_EQ(Canonical(*reloaded), expected);
        EXPECT_EQ(ObjectState(*reloaded), state);
        EXPECT_EQ(reloaded->GetPageNumberTag(), 256);
    }
    // The debug switches outlast the test, so they are reset with an empty configuration for the
    // tests that follow.
    test::LoadDebugConfigText(folder.path(), {});
}

// Follows texts from the file to the places where they are used: the title on the cover, and the
// page numbers that are defined once for the document and appear on each half of a spread.
TEST_F(MultiPageDefFile, DemoBookLabelsCarryTheirTexts)
{
    auto book = test::LoadDemoBook();
    EXPECT_TRUE(book->HasCoverTexts());
    const TPrintDef* cover = book->Pages.GetItem(0)->PrintDefs.GetItem(0);
    // Stops the test if the label is absent, before GetItem(0) is used on the list.
    ASSERT_EQ(cover->LabelDefs.Count(), 1);
    EXPECT_EQ(cover->LabelDefs.GetItem(0)->Text->GetWide(0), QStringLiteral("Summer 2026"));
    EXPECT_EQ(cover->LabelDefs.GetItem(0)->Font->GetName(), QByteArray("DejaVu Serif"));
    EXPECT_EQ(cover->Decorations.Count(), 1);

    // The page-number labels reach the halves of the spread from the document elements.
    const TPageDef* spread = book->Pages.GetItem(2);
    struct Half {
        int area;
        const char* text;
        const char* number;
    };
    // The label keeps its placeholder as text; the number appears only when ReplacePageNumbers is
    // asked for the area that holds it. For the entry at index 2 the left half gives 2 and the
    // right half gives 3, so entry index and page number must not be mixed up.
    for (const Half half : {Half{0, "{lPageNo}", "2"}, Half{1, "{rPageNo}", "3"}}) {
        SCOPED_TRACE(half.text);
        const TPrintDef* area = spread->PrintDefs.GetItem(half.area);
        ASSERT_EQ(area->LabelDefs.Count(), 1);
        const QString text = area->LabelDefs.GetItem(0)->Text->GetWide(0);
        EXPECT_EQ(text, QString::fromLatin1(half.text));
        EXPECT_EQ(book->ReplacePageNumbers(area, text), QString::fromLatin1(half.number));
    }
}

// Missing or unknown root attributes are replaced by defaults and are no error: no
// renderer_version reads as 1, and an unknown direction reads as left to right. The direction is
// matched without regard to letter case, and the root may also be called multi_page_def.
TEST_F(MultiPageDefFile, RootAttributes)
{
    struct Case {
        const char* name;
        QByteArray text;
        int32_t rendererVersion;
        uint8_t readDirection;
    };
    const Case cases[] = {
        {"no renderer version", "<product_def read_direction='LeftToRight'/>", 1, 0},
        {"direction in any case", "<product_def read_direction='rIGHTtOlEFT' renderer_version='3'/>", 3, 1},
        {"other direction text", "<product_def read_direction='Upwards'/>", 1, 0},
        {"older root name", "<multi_page_def read_direction='RightToLeft'><page_def/></multi_page_def>", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto document = LoadText(c.text);
        EXPECT_EQ(document->RendererVersion, c.rendererVersion);
        EXPECT_EQ(document->ReadDirection, c.readDirection);
    }
    // Under the older root name the pages are read as well, not just the attributes.
    EXPECT_EQ(LoadText("<multi_page_def><page_def/><page_def/></multi_page_def>")->Pages.Count(), 2);

    // A new document starts with renderer version -1 and writes that value out. This differs from
    // a file without the attribute, which reads as 1, so the two cases must be kept apart.
    TProductMultiPageDef fresh;
    EXPECT_EQ(fresh.RendererVersion, -1);
    const QByteArray written = Canonical(fresh);
    EXPECT_TRUE(written.contains("renderer_version=\"-1\"")) << written.constData();
    EXPECT_TRUE(written.contains("read_direction=\"LeftToRight\"")) << written.constData();
}

// The names of the elements below `node` that carry a format version.
QStringList VersionedBelow(const TXMLNode& node)
{
    // Goes through the tree depth first, parents before their children. The node passed in is not
    // looked at itself, so a version on the root does not appear in the result.
    QStringList names;
    for (const TXMLNode& child : node.ChildNodes()) {
        // Child nodes can also be text or comments, which have no attributes to ask for.
        if (!child.IsElement())
            continue;
        if (child.HasAttribute("version"))
            names << QString::fromUtf8(child.NodeName());
        // The search goes on below an element whether or not it has a version itself.
        names << VersionedBelow(child);
    }
    return names;
}

// The version belongs on the outermost saved element only. SaveTo writes it, InternalSaveTo does
// not, and so parents can save their children through the internal form without repeating it.
TEST_F(MultiPageDefFile, VersionOnTheRoot)
{
    auto document = test::LoadDemoBook();
    TXMLDocument xml;
    const TXMLNode root = xml.AddChild("product_def");
    document->SaveTo(root, {});
    EXPECT_EQ(root.GetAttribute("version"), QStringLiteral("1.1"));
    EXPECT_EQ(VersionedBelow(root), QStringList{}) << "pages and document elements carry none";
    TXMLDocument inner;
    const TXMLNode node = inner.AddChild("product_def");
    // The same document through the inner call leaves the root without a version.
    document->InternalSaveTo(node, {});
    EXPECT_FALSE(node.HasAttribute("version"));

    // Without versions of their own the labels still read their paragraphs from the root's.
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("book.pbf"));
    // Reading must pass the root's version down to the labels. If it got lost on the way, the
    // cover title would not come back as written.
    ASSERT_TRUE(document->SaveTo(file, {}, false));
    auto reloaded = test::LoadDemoBook(file);
    EXPECT_EQ(reloaded->Pages.GetItem(0)->PrintDefs.GetItem(0)->LabelDefs.GetItem(0)->Text->GetWide(0),
              QStringLiteral("Summer 2026"));

    // A single element saved on its own carries the version itself, its children do not.
    TXMLDocument single;
    const TXMLNode page = single.AddChild("page_def");
    // Here the page is the outermost element, so the same page that had no version inside the
    // document now gets one.
    document->Pages.GetItem(0)->SaveTo(page, {});
    EXPECT_EQ(page.GetAttribute("version"), QStringLiteral("1.1"));
    EXPECT_EQ(VersionedBelow(page), QStringList{});
}

// Covers the folder name in three steps: what is written for a given folder, how a stored name is
// resolved against the document's file, and which names are refused while reading.
TEST_F(MultiPageDefFile, PictureFolderName)
{
    TProductMultiPageDef document;
    // With this folder no attribute is written and the member stays empty. For the next one only
    // the last part of the path, Summer-files, is stored, which keeps the file independent of
    // where the book lies.
    EXPECT_FALSE(Canonical(document, QStringLiteral("C:\\Books\\Summer\\")).contains("picture_foldername"));
    EXPECT_EQ(document.PictureFolderName, QString());
    EXPECT_TRUE(Canonical(document, QStringLiteral("/home/u/Books/Summer-files")).contains(
        "picture_foldername=\"Summer-files\""));

    // The folder beside the document becomes the base of relative picture names when it exists.
    QTemporaryDir folder;
    // The folder has to exist on disk, because resolving checks for it.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("book-files")));
    const QString file = folder.filePath(QStringLiteral("book.pbf"));
    auto beside = LoadText("<product_def picture_foldername='book-files'/>");
    // Both paths are cleaned first, so a trailing or doubled separator makes no difference.
    EXPECT_EQ(QDir::cleanPath(beside->ResolvePictureFolder(file)), QDir::cleanPath(folder.filePath("book-files")));
    auto missing = LoadText("<product_def picture_foldername='other-files'/>");
    // When there is no such folder, the path that was passed in comes back unchanged.
    EXPECT_EQ(missing->ResolvePictureFolder(file), file);

    // A name that leaves the document's folder is refused.
    for (const char* name : {"..", "../elsewhere", "a\\b", "/tmp"}) {
        SCOPED_TRACE(name);
        // The names are a parent folder, a path through the parent, a name with a backslash and an
        // absolute path. The exception comes from loading itself, so a refused name never gets as
        // far as being resolved.
        try {
            LoadText("<product_def picture_foldername='" + QByteArray(name) + "'/>");
            // ADD_FAILURE records the error and goes on, so the remaining names are still tried.
            ADD_FAILURE() << "accepted";
        } catch (const EWOCException& e) {
            EXPECT_EQ(e.Code(), kErrorReadDocument);
        }
    }
}

// The source tag of an error names the document class that was reading: TPhotoBookDef for a book,
// TMultiPageDef for a TProductMultiPageDef. This holds both for content that is not understood and
// for a file whose XML is broken.
TEST_F(MultiPageDefFile, ReadingFailuresNameTheDocumentThatReadThem)
{
    QTemporaryDir folder;
    const QString damaged = folder.filePath(QStringLiteral("damaged.pbf"));
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<product_def><page_def>");
    // Closing writes out the buffered text, so the load below sees the whole fragment with its two
    // unclosed elements.
    file.close();
    const QByteArray unknownCut = "<product_def><cut_area type='cover_middle'/></product_def>";

    struct Case {
        const char* name;
        bool book;
        bool fromFile;
        QByteArray tag;
        int32_t code;
        QByteArray detail;
    };
    // Code 0 in a row means that the code is not checked. For the damaged files only the source
    // tag matters.
    const Case cases[] = {
        {"unknown cut type", false, false, "ProductDef.TMultiPageDef.LoadFrom", kErrorReadDocument,
         "Unknown Cuttype cover_middle"},
        {"unknown cut type in a book", true, false, "ProductDef.TPhotoBookDef.LoadFrom", kErrorReadDocument,
         "Unknown Cuttype cover_middle"},
        {"damaged file", false, true, "ProductDef.TMultiPageDef.LoadFrom", 0, {}},
        {"damaged book file", true, true, "ProductDef.TPhotoBookDef.LoadFrom", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The pointer has the base type, so both classes are read through the same calls and only
        // the object behind it decides which tag appears.
        std::unique_ptr<TMultiPageDef> document;
        if (c.book)
            document = std::make_unique<TPhotoBookDef>();
        else
            document = std::make_unique<TProductMultiPageDef>();
        int64_t version = 10000;
        try {
            if (c.fromFile) {
                document->LoadFromFile(damaged, damaged, version, -1, -1, {});
            } else {
                // The XML itself is well formed, so the error can only come from LoadFrom, which
                // does not know the cut type.
                auto xml = TXMLDocument::Parse(unknownCut);
                document->LoadFrom(document->FindRootNode(*xml), {}, version, -1, -1, {});
            }
            ADD_FAILURE() << "read";
        } catch (const EWOCException& e) {
            // Both sides become std::string so that a mismatch is printed as readable text.
            EXPECT_EQ(e.Error().SourceTag.toStdString(), c.tag.toStdString());
            if (c.code != 0) {
                EXPECT_EQ(e.Code(), c.code);
            }
            EXPECT_TRUE(e.Message().contains(c.detail)) << e.Message().constData();
        }
    }
}

// A save that is stopped must leave the earlier file byte for byte as it was. The test saves a
// full book, deletes a page, stops the second save at a chosen query and compares the bytes, then
// lets a third save run through.
TEST_F(MultiPageDefFile, StoppedSaveKeepsThePreviousFile)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("book.pbf"));
    struct Case {
        const char* name;
        int stopAt;
    };
    // The queries: before page 0, before the cover's frame, before page 1, ...
    for (const Case c : {Case{"between pages", 3}, Case{"inside a print area", 2}}) {
        // Stopping at query 3 falls between the cover and page 1, when a whole page is done. Query
        // 2 falls inside the cover's print area, so the abort has to travel up through the nested
        // saves.
        SCOPED_TRACE(c.name);
        auto document = test::LoadDemoBook();
        ASSERT_TRUE(document->SaveTo(file, {}, false));
        QFile stored(file);
        ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
        const QByteArray before = stored.readAll();
        // Closed here so that it can be opened again after the stopped save and read from the
        // start.
        stored.close();

        int asked = 0;
        // Counts the queries and answers true at the chosen one only. The handler captures asked
        // and c by reference, so it must not be called after this pass of the loop.
        document->OnQueryAbort = [&asked, &c](void*, bool& abort) { abort = ++asked == c.stopAt; };
        // Without a change to the document, a finished save could write the same bytes and the
        // comparison below would prove nothing.
        document->DeletePage(3);
        EXPECT_FALSE(document->SaveTo(file, {}, false));
        // Equality also shows that no further query follows once the answer was to abort.
        EXPECT_EQ(asked, c.stopAt);
        EXPECT_TRUE(document->SaveAborted);
        ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
        EXPECT_EQ(stored.readAll(), before);
        // The old file is still a complete book, with the page that was deleted only in memory.
        EXPECT_EQ(test::LoadDemoBook(file)->Pages.Count(), test::kDemoBookPages);

        // Not stopped, the next save writes the file and clears the mark.
        document->OnQueryAbort = nullptr;
        // The deletion stayed in the document through the stopped save, so the file now holds one
        // page fewer.
        EXPECT_TRUE(document->SaveTo(file, {}, false));
        EXPECT_FALSE(document->SaveAborted);
        EXPECT_EQ(test::LoadDemoBook(file)->Pages.Count(), test::kDemoBookPages - 1);
    }
}

// LoadFromFile returns false and does not throw when there is no file to read. The path of a
// folder is treated in the same way as one that does not exist.
TEST_F(MultiPageDefFile, MissingFileIsNoError)
{
    TProductMultiPageDef document;
    int64_t version = 10000;
    EXPECT_FALSE(document.LoadFromFile(QStringLiteral("/nonexistent/book.pbf"), {}, version, -1, -1, {}));
    QTemporaryDir folder;
    EXPECT_FALSE(document.LoadFromFile(folder.path(), {}, version, -1, -1, {}));
}

// Assign copies the pages into the target and tells its listener. The second argument decides
// about the product id: with 2 it is taken from the source, with 1 the target keeps its own.
TEST(MultiPageDef, AssignCopiesPagesAndFires)
{
    auto source = Load(test::DemoBookPath());
    source->PageSources = std::make_unique<QStringList>(QStringList{QStringLiteral("conf")});
    TProductMultiPageDef copy;
    int fired = 0;
    // The handler is set before Assign, since it is the copying that fires it.
    copy.OnChange = [&fired](TMultiPageDef*) { ++fired; };
    copy.Assign(source.get(), 2);
    EXPECT_EQ(copy.Pages.Count(), test::kDemoBookPages);
    // Copied pages must belong to the copy; a page still pointing to the source would be left with
    // a dangling document once the source goes.
    EXPECT_EQ(copy.Pages.GetItem(0)->GetDocument(), &copy);
    EXPECT_EQ(copy.ProductId, source->ProductId);
    ASSERT_TRUE(copy.PageSources);
    EXPECT_EQ(*copy.PageSources, *source->PageSources);
    // Only a lower bound is checked, so additional notifications do not break the test.
    EXPECT_GE(fired, 5);

    TProductMultiPageDef keepId;
    keepId.ProductId = "own";
    keepId.Assign(source.get(), 1);
    EXPECT_EQ(keepId.ProductId, "own");
}

// Page 0 is marked with skip_page_on_transfer and page 2 with skip_on_transfer. Both marks lead to
// removal, which leaves two of four pages, and FirstPageSkipped records that the first page was
// among them.
TEST(MultiPageDef, SkippedPagesAndPhotos)
{
    auto document = LoadText("<product_def><page_def skip_page_on_transfer='1'/><page_def/>"
                             "<page_def skip_on_transfer='1'/><page_def/></product_def>");
    ASSERT_EQ(document->Pages.Count(), 4);
    document->RemovePagesSkippedOnTransfer();
    EXPECT_TRUE(document->FirstPageSkipped);
    EXPECT_EQ(document->Pages.Count(), 2);
    EXPECT_TRUE(document->HasNoPhotos(true, true));
    bool abort = true;
    // With no handler set the answer is false, so a document that nobody watches is never stopped.
    EXPECT_FALSE(document->QueryAbort());
    document->OnQueryAbort = [&abort](void*, bool& answer) { answer = abort; };
    EXPECT_TRUE(document->QueryAbort());
    EXPECT_FALSE(document->CheckFile("a.jpg"));
}

// A mask read from a file knows no list until SetMaskList hands one to the document, which passes
// it on to the masks of its frames and has their areas computed.
TEST(MultiPageDef, FramesMasksLookForVariantsInTheDocumentsList)
{
    auto document = LoadText("<product_def><page_def><print_def client_h_size='100' client_v_size='100'>"
                             "<picture_def client_h_center='50' client_v_center='50' client_h_size='40'"
                             " client_v_size='30'><picture_mask id='oval'/></picture_def>"
                             "<picture_def client_h_size='10' client_v_size='10'/></print_def></page_def></product_def>");
    // Only the first of the two frames has a mask; the second checks that frames without one are
    // passed over.
    TPictureDef* masked = document->Pages.GetItem(0)->PrintDefs.GetItem(0)->PictureDefs.GetItem(0);
    ASSERT_TRUE(masked->PictureMask);
    EXPECT_EQ(masked->PictureMask->OwnerList, nullptr) << "read from the file without a list";
    TPictureMaskList masks;
    document->SetMaskList(&masks);
    EXPECT_EQ(document->MaskList, &masks);
    EXPECT_EQ(masked->PictureMask->OwnerList, &masks);
    EXPECT_TRUE(masked->PictureMask->ShapeArea) << "the mask's areas are computed for the frame";
    // The document only refers to the list and does not own it. masks is declared later and so is
    // destroyed first, which is why the reference is taken back here, and the masks in the frames
    // have to follow.
    document->SetMaskList(nullptr);
    EXPECT_EQ(masked->PictureMask->OwnerList, nullptr) << "a list that goes is no longer named";
}

// Labels of two pages in Arial (one bold), "arial" italic and Tahoma.
std::unique_ptr<TProductMultiPageDef> LabelledDocument()
{
    // Each page gets one print area, and an index of -1 appends at the end. The labels are
    // therefore in the order of the table below, which the tests rely on when they fetch them by
    // number.
    auto document = std::make_unique<TProductMultiPageDef>();
    struct Label {
        int page;
        const char* font;
        TFontStyles style;
    };
    for (int p = 0; p < 2; ++p) {
        auto page = std::make_unique<TProductPageDef>(document.get());
        page->InsertPrintDef(std::make_unique<TPrintDef>(nullptr), -1);
        document->InsertPage(std::move(page), -1);
    }
    for (const Label l : {Label{0, "Arial", fsBold}, Label{0, "Tahoma", 0}, Label{1, "arial", fsItalic},
                          Label{1, "Arial", 0}}) {
        // The area is looked up after its page was handed over to the document, which owns it from
        // then on.
        TPrintDef* area = document->Pages.GetItem(l.page)->PrintDefs.GetItem(0);
        auto label = std::make_unique<TLabelDef>(area);
        label->Font->SetName(l.font);
        label->Font->SetStyle(l.style);
        area->InsertLabelDef(std::move(label), -1);
    }
    return document;
}

// Two different comparisons meet here. CollectLabels compares font names with their letter case
// and finds two labels for Arial, while CollectUsedFonts treats Arial and arial as one font and
// joins their styles.
TEST(MultiPageDefFonts, LabelsAndTheFontsTheyUse)
{
    auto document = LabelledDocument();
    EXPECT_EQ(document->CollectLabels().size(), 4u);
    const TLabelDefRefs arial = document->CollectLabels("Arial");
    ASSERT_EQ(arial.size(), 2u) << "the name is compared with its letter case";
    // On page 1 the label at index 0 is spelled arial and is left out, so the second match is the
    // one at index 1.
    EXPECT_EQ(arial[1], document->Pages.GetItem(1)->PrintDefs.GetItem(0)->LabelDefs.GetItem(1));

    const auto fonts = document->CollectUsedFonts();
    ASSERT_TRUE(fonts);
    // Four labels give two entries. The entry for Arial keeps the first spelling met and is both
    // bold and italic, although no single label is both.
    ASSERT_EQ(fonts->size(), 2u);
    EXPECT_EQ((*fonts)[0].Name, QByteArray("Arial"));
    EXPECT_TRUE((*fonts)[0].Attr.Bold);
    EXPECT_TRUE((*fonts)[0].Attr.Italic) << "the lower-case spelling merges into the entry";
    EXPECT_EQ((*fonts)[1].Name, QByteArray("Tahoma"));
    EXPECT_FALSE((*fonts)[1].Attr.Bold);

    // Limited to the two labels found above, one bold and one plain, the italic of the lower-case
    // label no longer plays a part.
    const auto ofArial = document->CollectUsedFonts(&arial);
    ASSERT_TRUE(ofArial);
    ASSERT_EQ(ofArial->size(), 1u);
    EXPECT_FALSE((*ofArial)[0].Attr.Italic);
    // An empty selection yields no list at all, not an empty one, so callers must test the result
    // before using it. Passing no selection means all labels instead.
    const TLabelDefRefs none;
    EXPECT_FALSE(document->CollectUsedFonts(&none));
}

// ReplaceFontName matches without regard to letter case, unlike CollectLabels: ARIAL reaches both
// Arial and arial. A style that is not asked for is removed from the replaced labels.
TEST(MultiPageDefFonts, ReplacingAFontKeepsOnlyTheStylesAsked)
{
    struct Case {
        bool keepBold, keepItalic;
        TFontStyles first, third;
    };
    // first and third are the styles expected on labels 0 and 2, which start out bold and italic.
    // With only bold kept, label 0 stays bold and label 2 loses its italic.
    for (const Case c : {Case{false, false, 0, 0}, Case{true, false, fsBold, 0}, Case{true, true, fsBold, fsItalic}}) {
        // The trace shows the two flags as one number, bold counting 2 and italic 1, so the rows
        // appear as 0, 2 and 3.
        SCOPED_TRACE(int(c.keepBold) * 2 + int(c.keepItalic));
        auto document = LabelledDocument();
        document->ReplaceFontName("ARIAL", "Liberation Sans", c.keepBold, c.keepItalic);
        const TLabelDefRefs labels = document->CollectLabels();
        EXPECT_EQ(labels[0]->Font->GetName(), QByteArray("Liberation Sans"));
        EXPECT_EQ(labels[0]->Font->GetStyle(), c.first);
        // A label in another font must come through unchanged.
        EXPECT_EQ(labels[1]->Font->GetName(), QByteArray("Tahoma"));
        EXPECT_EQ(labels[2]->Font->GetName(), QByteArray("Liberation Sans"));
        EXPECT_EQ(labels[2]->Font->GetStyle(), c.third);
    }
}

} // namespace
} // namespace woc
