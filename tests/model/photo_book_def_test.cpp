// Photo books and product documents: the book's limits in the file, linked pictures, numbering
// and captions, reading order, document-wide labels, picture references, product pages and the
// offered book formats.

#include "common/demo_book.h"
#include "common/test_util.h"
#include "foundation/errors/woc_error.h"
#include "foundation/xml/xml_doc.h"
#include "foundation/xml/xml_dom.h"
#include "model/documents/photo_book_def.h"
#include "model/documents/product_documents.h"
#include "foundation/text/utf8_string_list.h"
#include "model/elements/label_def.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/pages/cut_rect.h"

#include <functional>

#include <gtest/gtest.h>

namespace woc {
namespace {

// Loads a document of the given class from text. The document itself picks its root element out of
// the XML, so the helper needs no root name from its caller. The parsed XML is freed on return.
template <class T>
std::unique_ptr<T> FromText(const QByteArray& text)
{
    auto xml = TXMLDocument::Parse(text);
    auto document = std::make_unique<T>();
    int64_t version = 10000;
    document->LoadFrom(document->FindRootNode(*xml), {}, version, -1, -1, {});
    return document;
}

TEST(PhotoBookDef, LimitsReadWithTheirDefaults)
{
    struct Case {
        const char* name;
        QByteArray text;
        int pages, minimum, maximum;
    };
    const Case cases[] = {
        {"none or below one", "<product_def min_page_count='0' max_page_count='-1'/>", 0, 16, 100},
        {"the photo book's own root", "<photobook_def min_page_count='20' max_page_count='60'><page_def/></photobook_def>",
         1, 20, 60},
        {"the document root", "<product_def min_page_count='-3' max_page_count='80'><page_def/><page_def/></product_def>",
         2, 16, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto xml = TXMLDocument::Parse(c.text);
        TPhotoBookDef book;
        // The limits are set to 30 and 50 first, so the expected 16 and 100 can come from reading
        // alone. A value below one, be it 0, -1 or -3, is replaced by the default, each limit by
        // itself: in the last case the minimum falls back to 16 while 80 stays.
        book.MinPageCount = 30;
        book.MaxPageCount = 50;
        const TXMLNode root = book.FindRootNode(*xml);
        ASSERT_FALSE(root.IsNull());
        int64_t version = 10000;
        book.LoadFrom(root, {}, version, -1, -1, {});
        EXPECT_EQ(book.Pages.Count(), c.pages);
        EXPECT_EQ(book.MinPageCount, c.minimum);
        EXPECT_EQ(book.MaxPageCount, c.maximum);
        EXPECT_EQ(book.CoverPageOverlayOptions, 4);
    }

    auto demo = test::LoadDemoBook();
    EXPECT_EQ(demo->MinPageCount, 24);
    EXPECT_EQ(demo->MaxPageCount, 120);
    EXPECT_TRUE(demo->CountCoverAsPages);
    EXPECT_DOUBLE_EQ(demo->SpineWidth, 6.5);
    EXPECT_TRUE(demo->HasCoverColor);
    EXPECT_TRUE(demo->IsBookDocument());

    TXMLDocument xml;
    const TXMLNode root = xml.AddChild("product_def");
    demo->SaveTo(root, {});
    EXPECT_EQ(root.GetAttribute("document_class"), QStringLiteral("TPhotoBookDef"));
    EXPECT_EQ(root.GetAttribute("spine_width"), QStringLiteral("6.5"));
    EXPECT_EQ(root.GetAttribute("min_page_count"), QStringLiteral("24"));

    // Overlay options come back as saved, none (0) included.
    for (const int32_t options : {0, 4, 5}) {
        SCOPED_TRACE(options);
        // 0 is the telling case: the cover's value after loading a file without the attribute is
        // 4, so a 0 left out on saving, or dropped as empty by the clean-up before reading, would
        // come back as 4.
        demo->CoverPageOverlayOptions = options;
        demo->InnerPageOverlayOptions = options;
        TXMLDocument saved;
        const TXMLNode node = saved.AddChild("product_def");
        demo->SaveTo(node, {});
        RemoveEmptyXMLNodes(node);
        TPhotoBookDef back;
        int64_t version = 10000;
        back.LoadFrom(node, {}, version, -1, -1, {});
        EXPECT_EQ(back.CoverPageOverlayOptions, options);
        EXPECT_EQ(back.InnerPageOverlayOptions, options);
    }
}

TEST(PhotoBookDef, BookAttributesRoundTrip)
{
    struct Row {
        const char* attribute;
        const char* written;
        std::function<void(TPhotoBookDef&)> set;
        std::function<bool(const TPhotoBookDef&)> check;
    };
    // The sizes 303.25 and 216.5 have exact binary values, so they can be compared with == after
    // passing through text.
    const Row rows[] = {
        {"single_print_def", "true", [](TPhotoBookDef& b) { b.SinglePrintDef = true; },
         [](const TPhotoBookDef& b) { return b.SinglePrintDef; }},
        {"expand_inner_pages_as_doublepages", "true", [](TPhotoBookDef& b) { b.ExpandInnerPagesAsDoublePages = true; },
         [](const TPhotoBookDef& b) { return b.ExpandInnerPagesAsDoublePages; }},
        {"editable_inner_cover_front", "true", [](TPhotoBookDef& b) { b.EditableInnerCoverFront = true; },
         [](const TPhotoBookDef& b) { return b.EditableInnerCoverFront; }},
        {"editable_inner_cover_back", "true", [](TPhotoBookDef& b) { b.EditableInnerCoverBack = true; },
         [](const TPhotoBookDef& b) { return b.EditableInnerCoverBack; }},
        {"pdf_h_size", "303.25", [](TPhotoBookDef& b) { b.PdfHSize = 303.25f; },
         [](const TPhotoBookDef& b) { return b.PdfHSize == 303.25f; }},
        {"pdf_v_size", "216.5", [](TPhotoBookDef& b) { b.PdfVSize = 216.5f; },
         [](const TPhotoBookDef& b) { return b.PdfVSize == 216.5f; }},
        {"leading_empty_pages", "2", [](TPhotoBookDef& b) { b.LeadingEmptyPages = 2; },
         [](const TPhotoBookDef& b) { return b.LeadingEmptyPages == 2; }},
        {"trailing_empty_pages", "3", [](TPhotoBookDef& b) { b.TrailingEmptyPages = 3; },
         [](const TPhotoBookDef& b) { return b.TrailingEmptyPages == 3; }},
        {"binding_type", "layflat", [](TPhotoBookDef& b) { b.BindingType = "layflat"; },
         [](const TPhotoBookDef& b) { return b.BindingType == "layflat"; }},
    };
    // Each row goes the full circle: a fresh book leaves the attribute out, the changed book
    // writes it with the expected text, and a new book takes the value on from that node. Checking
    // the new book before it reads proves that the value differs from the default, without which
    // the last check would mean nothing.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.attribute);
        TPhotoBookDef book;
        TXMLDocument plain;
        book.WriteXML(plain.AddChild("product_def"), false);
        EXPECT_FALSE(plain.DocumentElement().HasAttribute(row.attribute)) << "the default is not written";
        row.set(book);
        TXMLDocument saved;
        const TXMLNode node = saved.AddChild("product_def");
        book.WriteXML(node, false);
        EXPECT_EQ(node.GetAttribute(row.attribute), QString::fromLatin1(row.written));
        TPhotoBookDef back;
        EXPECT_FALSE(row.check(back));
        int64_t version = 10000;
        back.ReadXML(node, version);
        EXPECT_TRUE(row.check(back));
    }
}

TEST(PhotoBookDef, SwitchingAnAreasAutomaticLayoutTellsTheDocument)
{
    auto book = test::LoadDemoBook();
    book->OstrevoAvailable = true;
    TPrintDef* area = book->Pages.GetItem(2)->PrintDefs.GetItem(0);
    // Each notice is recorded with the document it names, so the test can tell both how often the
    // change was reported and for which book. Setting the value already held gives none; each real
    // switch gives one.
    std::vector<TMultiPageDef*> notified;
    book->OnChange = [&notified](TMultiPageDef* document) { notified.push_back(document); };
    const bool was = area->OstrevoEnabled;
    area->SetOstrevoEnabled(was);
    EXPECT_TRUE(notified.empty()) << "no change, no notice";
    area->SetOstrevoEnabled(!was);
    EXPECT_EQ(area->OstrevoEnabled, !was);
    EXPECT_EQ(notified, std::vector<TMultiPageDef*>{book.get()});
    area->SetOstrevoEnabled(was);
    EXPECT_EQ(notified.size(), 2u);
}

TEST(PhotoBookDef, FrameSizeLimitFollowsTheProductsSizeConversion)
{
    // A frame on a 300 x 210 mm page half of a product printed at 10 dots per millimetre: the
    // limit is what 5000 dots cover at the printed size, never below the area.
    struct Case {
        const char* name;
        uint8_t mode;
        double outputWidth, outputHeight;
        double maxWidth, maxHeight;
    };
    // 5000 dots at 10 per millimetre cover 500 mm. With mode 2 or 3 and an output of 150 x 105 for
    // the 300 x 210 area, a printed millimetre stands for two in the layout, so the limit doubles
    // to 1000. An output of 600 x 420 halves it to 250; that holds for the height, but the width
    // is raised to the area's 300.
    const Case cases[] = {
        {"the given size", 1, 150, 105, 500, 500},
        {"a fixed output size", 2, 150, 105, 1000, 1000},
        {"scaled to a smaller output", 3, 150, 105, 1000, 1000},
        {"scaled to a larger output", 3, 600, 420, 300, 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto book = test::LoadDemoBook();
        auto properties = std::make_unique<TPhotoProductProperties>();
        properties->DotsPerMM = 10;
        properties->DimensionCalculationMode = c.mode;
        properties->OutputWidth = c.outputWidth;
        properties->OutputHeight = c.outputHeight;
        book->PhotoProductProperties = std::move(properties);
        TPrintDef* area = book->Pages.GetItem(2)->PrintDefs.GetItem(0);
        ASSERT_DOUBLE_EQ(area->HSize, 300);
        ASSERT_DOUBLE_EQ(area->VSize, 210);
        TPictureDef* frame = area->PictureDefs.GetItem(area->InsertPictureDef(nullptr, -1));
        EXPECT_NEAR(frame->GetMaxHSize(), c.maxWidth, 1e-9);
        EXPECT_NEAR(frame->GetMaxVSize(), c.maxHeight, 1e-9);
    }
}

TEST(PhotoBookDef, LinkedPicturesAreTheTaggedFrames)
{
    auto book = test::LoadDemoBook();
    ASSERT_TRUE(book->LinkedPicture1);
    ASSERT_TRUE(book->LinkedPicture2);
    EXPECT_EQ(book->LinkedPicture1->GetPicture()->Tag, 256);
    EXPECT_EQ(book->LinkedPicture2->GetPicture()->Tag, 512);
    EXPECT_EQ(book->LinkedPage1, 0);
    EXPECT_EQ(book->LinkedPage2, 1);
    // The two links and the first linked frame's own reference.
    EXPECT_EQ(book->PictureReferences.size(), 3u);
    // The frame and the reference point at each other: following the frame's own reference has to
    // lead back to the same frame.
    EXPECT_EQ(book->LinkedPicture1->GetPicture()->PictureReference->GetPicture(), book->LinkedPicture1->GetPicture());
}

TEST(PhotoBookDef, PageCountConversions)
{
    struct Case {
        bool coverAsPages, front, back;
        int entries, pages;
    };
    // Twelve entries are the cover, a single first and last page and nine spreads: 2 + 9 * 2 = 20
    // pages, or 12 * 2 - 4. Counting the cover adds two, and so do the two editable inner covers
    // together. The conversion back has to undo the same sum.
    const Case cases[] = {
        {false, false, false, 12, 20},
        {true, false, false, 12, 22},
        {false, true, true, 12, 22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pages);
        TPhotoBookDef book;
        book.CountCoverAsPages = c.coverAsPages;
        book.EditableInnerCoverFront = c.front;
        book.EditableInnerCoverBack = c.back;
        EXPECT_EQ(book.EntryCountToPageCount(c.entries), c.pages);
        EXPECT_EQ(book.PageCountToEntryCount(c.pages), c.entries);
    }
    // The plain document follows the same rule, 10 * 2 - 4 = 16.
    TProductMultiPageDef plain;
    EXPECT_EQ(plain.EntryCountToPageCount(10), 16);
    EXPECT_EQ(plain.PageCountToEntryCount(16), 10);
}

TEST(PhotoBookDef, Captions)
{
    auto book = test::LoadDemoBook();
    // The cover's two sides count: the first inner page is page 3, the last one page 24.
    const struct {
        int index;
        const char* caption;
    } cases[] = {{0, "Cover"},
                 {1, "3"},
                 {2, "4 + 5"},
                 {3, "6 + 7"},
                 {test::kDemoBookLastPage - 1, "22 + 23"},
                 {test::kDemoBookLastPage, "24"},
                 {test::kDemoBookPages, ""}};
    // From index 2 on, a spread n shows pages 2n and 2n + 1, so index 3 gives 6 + 7. The index one
    // past the end gives an empty caption; the text preset to stale proves that it is cleared
    // rather than left alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        QString caption = QStringLiteral("stale");
        book->GetPageCaption(c.index, caption, false);
        EXPECT_EQ(caption, QString::fromLatin1(c.caption));
    }
    TProductMultiPageDef single;
    single.InsertPage(std::make_unique<TProductPageDef>(&single), -1);
    EXPECT_EQ(single.GetPageKind(0), 4);
    QString caption = QStringLiteral("stale");
    single.GetPageCaption(0, caption, true);
    EXPECT_TRUE(caption.isEmpty());
}

TEST(PhotoBookDef, PicturesPerPageEstimate)
{
    TPhotoBookDef book;
    auto page = std::make_unique<TProductPageDef>(&book);
    page->HSize = 300;
    page->VSize = 300;
    book.InsertPage(std::move(page), -1);
    int low = 0, high = 0;
    // The first argument changes the estimate for the same 300 x 300 page: with 0 it gives 2 to 3
    // pictures, with 3 exactly one.
    book.EstimatePicturesPerPage(0, low, high);
    EXPECT_EQ(low, 2);
    EXPECT_EQ(high, 3);
    book.EstimatePicturesPerPage(3, low, high);
    EXPECT_EQ(low, 1);
    EXPECT_EQ(high, 1);
    // Page count choices need a layout database, which this bare book does not have; the call
    // answers with error code 700 instead of an empty list.
    try {
        book.GetPageCountChoices();
        ADD_FAILURE() << "choices without a layout database";
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Code(), 700);
    }
}

TEST(PhotoBookDef, ReadingOrderBothDirections)
{
    auto book = test::LoadDemoBook();
    auto area = [&book](int page, int index) { return book->Pages.GetItem(page)->PrintDefs.GetItem(index); };
    const int last = test::kDemoBookLastPage;
    // From the cover over the first spreads, and over the last spread to the last page.
    const std::vector<std::vector<TPrintDef*>> runs = {
        {area(0, 0), area(1, 0), area(2, 0), area(2, 1), area(3, 0), area(3, 1), area(4, 0)},
        {area(last - 2, 1), area(last - 1, 0), area(last - 1, 1), area(last, 0)}};
    // Each neighbouring pair is checked in both directions, so next and previous have to be exact
    // inverses. The runs cross the single first and last pages as well as the step from one spread
    // to the next.
    for (const auto& leftToRight : runs) {
        for (size_t i = 0; i + 1 < leftToRight.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(book->GetNextPrintDef(leftToRight[i]), leftToRight[i + 1]);
            EXPECT_EQ(book->GetPreviousPrintDef(leftToRight[i + 1]), leftToRight[i]);
        }
    }
    EXPECT_EQ(book->GetNextPrintDef(area(last, 0)), nullptr);
    EXPECT_EQ(book->GetPreviousPrintDef(area(0, 0)), nullptr);

    book->ReadDirection = 1;
    // Read from right to left, a spread begins with its right half: the first page is followed by
    // area 1 of page 2, then by area 0. The way back takes the same places in reverse.
    EXPECT_EQ(book->GetNextPrintDef(area(1, 0)), area(2, 1));
    EXPECT_EQ(book->GetNextPrintDef(area(2, 1)), area(2, 0));
    EXPECT_EQ(book->GetPreviousPrintDef(area(2, 0)), area(2, 1));
    EXPECT_EQ(book->GetPreviousPrintDef(area(2, 1)), area(1, 0));

    TPrintDef stranger(nullptr);
    // An area that is not in the book raises an error. Null is kept for the two ends, so a caller
    // can tell the end of the book from a wrong area.
    EXPECT_THROW(book->GetNextPrintDef(&stranger), EWOCException);
}

TEST(PhotoBookDef, InsertedPageTakesThePageNumberLabels)
{
    auto book = test::LoadDemoBook();
    auto page = std::make_unique<TProductPageDef>(book.get());
    page->HSize = 600;
    page->VSize = 210;
    page->Tag = 7;
    for (int32_t tag : {1, 2}) {
        auto area = std::make_unique<TPrintDef>(page.get());
        area->HSize = 300;
        area->VSize = 210;
        area->HCenter = tag == 1 ? 150 : 450;
        area->VCenter = 105;
        area->Tag = tag;
        page->InsertPrintDef(std::move(area), -1);
    }
    int fired = 0;
    book->OnChange = [&fired](TMultiPageDef*) { ++fired; };
    // Taken before the move, as the book owns the page afterwards. It stays usable because the
    // book keeps the same object.
    TPageDef* inserted = page.get();
    EXPECT_EQ(book->InsertPage(std::move(page), 2), 2);
    EXPECT_EQ(fired, 1);
    ASSERT_EQ(inserted->PrintDefs.GetItem(0)->LabelDefs.Count(), 1);
    // The label tags are 256 plus the side, 257 for left and 258 for right, and each half receives
    // the one of its own side.
    EXPECT_EQ(inserted->PrintDefs.GetItem(0)->LabelDefs.GetItem(0)->Tag, 257);
    ASSERT_EQ(inserted->PrintDefs.GetItem(1)->LabelDefs.Count(), 1);
    EXPECT_EQ(inserted->PrintDefs.GetItem(1)->LabelDefs.GetItem(0)->Tag, 258);
    // The copies stand where the document's labels stand on the spread: a right page's copy is
    // moved by the page's left edge (300 mm), a left page's stays.
    const TPrintDef* elements = book->DocumentElements.get();
    ASSERT_TRUE(elements);
    // The expected place is read from the book's own label instead of being a fixed number, so the
    // test still holds when the demo book's labels are moved. A missing label is reported as a
    // failure and 0 returned.
    auto sourceCentre = [&](int32_t tag) {
        for (int i = 0; i < elements->LabelDefs.Count(); ++i) {
            if (elements->LabelDefs.GetItem(i)->Tag == tag)
                return elements->LabelDefs.GetItem(i)->HCenter;
        }
        ADD_FAILURE() << "no document label " << tag;
        return 0.0;
    };
    EXPECT_DOUBLE_EQ(inserted->PrintDefs.GetItem(0)->LabelDefs.GetItem(0)->HCenter, sourceCentre(257));
    EXPECT_DOUBLE_EQ(inserted->PrintDefs.GetItem(1)->LabelDefs.GetItem(0)->HCenter, sourceCentre(258) - 300);

    book->HasPageNumbers = false;
    // With page numbers switched off the sync has to remove the copy made on insertion, not merely
    // stop adding new ones.
    inserted->PrintDefs.GetItem(0)->SyncTemplateLabels();
    EXPECT_EQ(inserted->PrintDefs.GetItem(0)->LabelDefs.Count(), 0);
}

TEST(PhotoBookDef, AutomaticLayoutOnSpreadsFollowsTheDatabase)
{
    auto book = test::LoadDemoBook();
    auto page = std::make_unique<TProductPageDef>(book.get());
    page->Tag = 4;
    auto area = std::make_unique<TPrintDef>(page.get());
    area->Tag = 4;
    TPrintDef* spread = area.get();
    page->InsertPrintDef(std::move(area), -1);
    book->InsertPage(std::move(page), 2);
    // The availability switch on the book decides for the spread area; the cover's area is refused
    // even while the switch is on.
    book->OstrevoAvailable = false;
    EXPECT_FALSE(spread->CanEnableOstrevo());
    book->OstrevoAvailable = true;
    EXPECT_TRUE(spread->CanEnableOstrevo());
    EXPECT_FALSE(book->Pages.GetItem(0)->PrintDefs.GetItem(0)->CanEnableOstrevo());
}

TEST(PictureReference, LockAndUnlock)
{
    auto book = test::LoadDemoBook();
    TPictureReference reference(book.get());
    TPictureDef* frame = book->Pages.GetItem(2)->PrintDefs.GetItem(0)->PictureDefs.GetItem(1);
    reference.SetPicture(frame);
    const TPictureReferenceList list = {&reference};
    // Attached twice on purpose: locks are counted, so the first detach leaves the reference
    // locked and the second one resolves it. While locked the frame is remembered by its page,
    // area and picture index, and GetPicture raises an error instead of giving a pointer that may
    // be out of date.
    AttachDocument(list, book.get());
    AttachDocument(list, book.get());
    EXPECT_EQ(reference.PageIndex, 2);
    EXPECT_EQ(reference.PrintDefIndex, 0);
    EXPECT_EQ(reference.PictureIndex, 1);
    EXPECT_THROW(reference.GetPicture(), std::runtime_error);
    DetachDocument(list, book.get());
    EXPECT_TRUE(reference.IsLocked());
    EXPECT_EQ(reference.Picture, frame);
    // A later page goes while locked: the indices still address the frame.
    book->DeletePage(3);
    DetachDocument(list, book.get());
    EXPECT_EQ(reference.GetPicture(), frame);

    // A reference to no frame survives a rearrangement; one whose frame is gone does not.
    TPictureReference unset(book.get());
    const TPictureReferenceList both = {&unset, &reference};
    AttachDocument(both, book.get());
    // The frame's page goes with the pages after it: its indices address nothing.
    while (book->Pages.Count() > 2)
        book->DeletePage(2);
    // Two pages remain, so page index 2 leads nowhere and the detach raises an error. The
    // reference that named no frame has nothing to resolve and stays null.
    EXPECT_THROW(DetachDocument(both, book.get()), std::runtime_error);
    EXPECT_EQ(unset.GetPicture(), nullptr);
}

TEST(PictureReference, FailedRearrangementLeavesNoReferenceLocked)
{
    auto book = test::LoadDemoBook();
    TPictureDef* onLastPage = book->Pages.GetItem(book->Pages.Count() - 1)->PrintDefs.GetItem(0)->PictureDefs.GetItem(0);
    TPictureDef* onSecondPage = book->Pages.GetItem(2)->PrintDefs.GetItem(0)->PictureDefs.GetItem(1);
    ASSERT_TRUE(onLastPage && onSecondPage);

    // The page of the first reference goes: it is reported, the second one is still resolved
    // and neither stays locked nor names the freed frame.
    TPictureReference gone(book.get());
    gone.SetPicture(onLastPage);
    TPictureReference kept(book.get());
    kept.SetPicture(onSecondPage);
    // The failing reference comes first in the list: a detach that stopped at the first error
    // would leave the second one locked. The error therefore has to be raised after the whole list
    // has been worked through.
    const TPictureReferenceList both = {&gone, &kept};
    AttachDocument(both, book.get());
    book->DeletePage(book->Pages.Count() - 1);
    EXPECT_THROW(DetachDocument(both, book.get()), std::runtime_error);
    EXPECT_FALSE(kept.IsLocked());
    EXPECT_EQ(kept.GetPicture(), onSecondPage);
    EXPECT_FALSE(gone.IsLocked());
    EXPECT_EQ(gone.GetPicture(), nullptr);

    // A frame outside every page cannot be locked: the attach is refused as a whole.
    TPrintDef loose(nullptr);
    auto frame = std::make_unique<TPictureDef>(&loose);
    TPictureDef* looseFrame = frame.get();
    loose.InsertPictureDef(std::move(frame), -1);
    TPictureReference unlockable(book.get());
    unlockable.SetPicture(looseFrame);
    // Here the good reference comes first and could already be locked when the bad one is met. The
    // refusal has to undo that, and both keep pointing at their frames.
    const TPictureReferenceList mixed = {&kept, &unlockable};
    EXPECT_THROW(AttachDocument(mixed, book.get()), std::runtime_error);
    EXPECT_FALSE(kept.IsLocked());
    EXPECT_FALSE(unlockable.IsLocked());
    EXPECT_EQ(kept.GetPicture(), onSecondPage);
    EXPECT_EQ(unlockable.GetPicture(), looseFrame);
}

TEST(PictureReference, AFrameOfAPageCopyOutsideTheDocumentStaysWhereItIs)
{
    // An undo snapshot copies a page with a linked frame: the copy's reference belongs to the
    // document, its page does not. Rearrangements pass it by, however often.
    auto book = test::LoadDemoBook();
    // The copy is given the book as its document although it is not among the book's pages. That
    // sets it apart from the loose frame in the test above, whose attach is refused.
    std::unique_ptr<TPageDef> copy = book->Pages.GetItem(2)->CreateCopy(book.get());
    TPictureDef* copiedFrame = copy->PrintDefs.GetItem(0)->PictureDefs.GetItem(1);
    TPictureReference reference(book.get());
    reference.SetPicture(copiedFrame);
    const TPictureReferenceList list = {&reference};
    // The second round would show a lock left over from the first one.
    for (int round = 0; round < 2; ++round) {
        AttachDocument(list, book.get());
        EXPECT_NO_THROW(DetachDocument(list, book.get()));
        EXPECT_EQ(reference.GetPicture(), copiedFrame);
    }
}

TEST(ProductPageDef, Defaults)
{
    auto document = FromText<TProductMultiPageDef>(
        "<product_def><page_def/><page_def designer_scroll='Vertical' max_view_width='600'/></product_def>");
    auto* plain = static_cast<TProductPageDef*>(document->Pages.GetItem(0));
    // 0x1FFFFFFF means no colour; it lies above the range of 24-bit colours, so black as 0 remains
    // a real value.
    EXPECT_EQ(plain->PageBackgroundColor, 0x1FFFFFFFu);
    EXPECT_EQ(plain->MaxViewWidth, 450);
    EXPECT_EQ(plain->DesignerScroll, 0);
    auto* vertical = static_cast<TProductPageDef*>(document->Pages.GetItem(1));
    // Vertical is 1 and, in the catalogue template test, horizontal is 2; the page without the
    // attribute has 0.
    EXPECT_EQ(vertical->DesignerScroll, 1);
    EXPECT_EQ(vertical->MaxViewWidth, 600);

    auto xml = TXMLDocument::Parse("<page_def designer_scroll='diagonal'/>");
    TProductPageDef page(nullptr);
    // Set beforehand so that the test can see the unknown word diagonal being ignored: the old 2
    // stays and does not fall back to 0.
    page.DesignerScroll = 2;
    int64_t version = 10000;
    page.ReadXML(xml->DocumentElement(), version);
    EXPECT_EQ(page.DesignerScroll, 2);
}

TEST(ProductPageDef, CopiesTakeTheDesignerSettingsButNotTheTemplatesBackground)
{
    auto document = FromText<TProductMultiPageDef>(
        "<product_def><page_def max_view_width='600' def_bg_color='white' page_background_color='0'>"
        "<mask file='mug.png' x='3' y='4'/><dyn_bg file='dyn.xml'/><print_def tag='4'/></page_def></product_def>");
    const auto* source = static_cast<TProductPageDef*>(document->Pages.GetItem(0));
    ASSERT_EQ(source->DynamicBackgroundFile, QByteArray("dyn.xml"));
    struct Case {
        const char* name;
        uint32_t flags;
        int areas;
    };
    // Flag 0 copies the page with its area, 16 leaves the areas out and takes the settings alone.
    // The settings checks are the same for both, and in both the dynamic background file stays
    // behind.
    for (const Case c : {Case{"whole page", 0, 1}, Case{"page settings only", 16, 0}}) {
        SCOPED_TRACE(c.name);
        TProductPageDef copy(nullptr);
        copy.Assign(source, c.flags);
        EXPECT_EQ(copy.PrintDefs.Count(), c.areas);
        EXPECT_EQ(copy.MaxViewWidth, 600);
        EXPECT_EQ(copy.DefaultBackgroundColor, QByteArray("white"));
        EXPECT_EQ(copy.PageBackgroundColor, 0u) << "black is a colour, not none";
        EXPECT_EQ(copy.PageMaskFile, QByteArray("mug.png"));
        EXPECT_EQ(copy.PageMaskY, 4);
        EXPECT_TRUE(copy.DynamicBackgroundFile.isEmpty());
    }
}

TEST(ProductPageDef, WritesItsSettingsInOrderAndReadsThemBack)
{
    TProductPageDef page(nullptr);
    page.IsCalendarPage = true;
    page.DefaultBackgroundColor = "white";
    page.PageBackgroundColor = 0; // black
    page.MinViewWidth = 200;
    // 0 has to be written out, because a page without the attribute reads as 450.
    page.MaxViewWidth = 0;
    page.MaxViewFitted = true;
    page.FrameChildrenInDesigner = true;
    page.HideFrameInSinglePictureMode = true;
    TXMLDocument xml;
    const TXMLNode node = xml.AddChild("page_def");
    page.WriteXML(node, false);
    const QByteArray text = GetXMLText(xml);
    const char* order[] = {"calendar=",        "def_bg_color=",   "page_background_color=",
                           "min_view_width=",  "max_view_width=", "max_view_fitted=",
                           "frame_children_in_designer=", "hide_frame_in_single_picture_mode="};
    // Starting at -1 makes the first comparison useful too: a missing attribute is found at -1,
    // which is not greater than the previous position, so the loop checks presence and order at
    // once.
    qsizetype previous = -1;
    for (const char* name : order) {
        SCOPED_TRACE(name);
        const qsizetype at = text.indexOf(name);
        EXPECT_GT(at, previous) << text.constData();
        previous = at;
    }

    TProductPageDef back(nullptr);
    int64_t version = 10000;
    back.ReadXML(node, version);
    EXPECT_TRUE(back.IsCalendarPage);
    EXPECT_EQ(back.DefaultBackgroundColor, QByteArray("white"));
    EXPECT_EQ(back.PageBackgroundColor, 0u) << "black must not come back as none";
    EXPECT_EQ(back.MinViewWidth, 200);
    EXPECT_EQ(back.MaxViewWidth, 0) << "a zero width must not come back as the default";
    EXPECT_TRUE(back.MaxViewFitted);
    EXPECT_TRUE(back.FrameChildrenInDesigner);
    EXPECT_TRUE(back.HideFrameInSinglePictureMode);
}

TEST(ProductMultiPageDef, PagesFromACatalogueTemplate)
{
    auto xml = TXMLDocument::Parse("<conf pages='3' print_ready='1' designer_scroll='horizontal'>"
                                   "<mask file='card.png' x='4' y='5'/>"
                                   "<print_def client_h_size='100' client_v_size='150' tag='4'/></conf>");
    TProductMultiPageDef document;
    // The three pages get the tags 101 to 103 and one area each from the template. The mask file
    // is the one passed in, and MaskX stays 0 although the template's mask element says 4.
    document.LoadFromProductConf(xml->DocumentElement(), {}, "card.png", 3, {}, QStringLiteral("conf 7"));
    ASSERT_EQ(document.Pages.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(document.Pages.GetItem(i)->Tag, 101 + i);
        EXPECT_EQ(document.Pages.GetItem(i)->PrintDefs.Count(), 1);
    }
    ASSERT_TRUE(document.PageSources);
    EXPECT_EQ(document.PageSources->size(), 3);
    EXPECT_EQ(document.MaskFile, "card.png");
    EXPECT_EQ(document.MaskX, 0);
    EXPECT_EQ(document.DesignerScroll, 2);
    EXPECT_TRUE(document.PrintReady);
}

TEST(ProductMultiPageDef, DemoCardLoadsItsPagesAndTexts)
{
    TProductMultiPageDef card;
    int64_t version = 10000;
    const QString file = test::DemoDataPath(QStringLiteral("Documents/DemoGreetingCard.ppd"));
    ASSERT_TRUE(card.LoadFromFile(file, file, version, -1, -1, {}));
    EXPECT_EQ(card.ProductId, QByteArray("Mirelune.Cards.Birthday"));
    EXPECT_EQ(card.GetDocumentClass(), QByteArray("TMultiPageDef"));
    ASSERT_EQ(card.Pages.Count(), 2);
    struct Page {
        int tag;
        int frames;
        const char* firstText;
        bool background;
    };
    const Page pages[] = {{101, 1, "Happy Birthday!", true}, {102, 0, "All the best for the year ahead", false}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const auto* page = static_cast<const TProductPageDef*>(card.Pages.GetItem(i));
        EXPECT_EQ(page->Tag, pages[i].tag);
        EXPECT_EQ(page->MaxViewWidth, 600);
        EXPECT_EQ(page->DefaultBackgroundColor, QByteArray("white"));
        EXPECT_EQ(page->PageBackgroundColor, 0xFFFFFFu);
        // The result of the comparison is checked against the flag, so the second page also has to
        // be without this picture. The end of the path is enough, as the folder before it may
        // depend on where the demo data lie.
        EXPECT_EQ(page->Photo->File.endsWith(QStringLiteral("Backgrounds/Sky.jpg")), pages[i].background);
        ASSERT_EQ(page->PrintDefs.Count(), 1);
        const TPrintDef* area = page->PrintDefs.GetItem(0);
        EXPECT_EQ(area->PictureDefs.Count(), pages[i].frames);
        ASSERT_EQ(area->LabelDefs.Count(), 1);
        EXPECT_EQ(area->LabelDefs.GetItem(0)->Text->GetWide(0), QString::fromLatin1(pages[i].firstText));
    }
    EXPECT_EQ(card.Pages.GetItem(1)->PrintDefs.GetItem(0)->LabelDefs.GetItem(0)->Text->Count(), 2);
}

TEST(PhotobookSizeList, Finds)
{
    TPhotobookSizeList sizes;
    EXPECT_EQ(sizes.FindForPageCount(24), nullptr);
    // Added out of order so that the two checks after the loop show the list sorting itself by the
    // smallest page count.
    for (auto [low, high] : {std::pair{26, 60}, std::pair{16, 24}, std::pair{62, 100}}) {
        auto size = std::make_unique<TPhotobookSize>();
        size->MinPageCount = low;
        size->MaxPageCount = high;
        sizes.Add(std::move(size));
    }
    EXPECT_EQ(sizes.GetItem(0)->MinPageCount, 16);
    EXPECT_EQ(sizes.GetItem(2)->MinPageCount, 62);
    // 30 lies in 26 to 60, while 25 falls into the gap between 24 and 26 and finds nothing. The
    // other search asks for the smallest format that can hold the pages: 50 passes over 16 to 24,
    // and 101 exceeds the largest maximum, 100.
    EXPECT_EQ(sizes.FindForPageCount(30)->MinPageCount, 26);
    EXPECT_EQ(sizes.FindForPageCount(25), nullptr);
    EXPECT_EQ(sizes.FindSmallestForPages(50)->MinPageCount, 26);
    EXPECT_EQ(sizes.FindSmallestForPages(101), nullptr);
}

} // namespace
} // namespace woc

namespace woc {
namespace {

std::unique_ptr<TPrintDef> SourceArea(double width, double height)
{
    auto area = std::make_unique<TPrintDef>(nullptr);
    area->HSize = width;
    area->VSize = height;
    area->HCenter = width / 2;
    area->VCenter = height / 2;
    area->Tag = 4;
    // The left rectangle cuts 10 at its left, top and bottom, the right one 10 at its right, top
    // and bottom. The edges where the two face each other are not set here.
    auto left = std::make_unique<TCutRect>(ctInnerLeft);
    left->CutLeft = left->CutTop = left->CutBottom = 10;
    area->SetCutRect(ctInnerLeft, std::move(left));
    auto right = std::make_unique<TCutRect>(ctInnerRight);
    right->CutRight = right->CutTop = right->CutBottom = 10;
    area->SetCutRect(ctInnerRight, std::move(right));
    struct Frame {
        double x, y, w, h;
    };
    // Inside the left cut, across the top cut line, and wholly in the left margin.
    for (const Frame f : {Frame{50, 50, 40, 40}, Frame{200, 10, 30, 30}, Frame{5, 70, 6, 20}}) {
        // By centre and size, the first frame spans 30 to 70 across, the second -5 to 25 down and
        // so over the top cut at 10, the third 2 to 8 across, left of the cut at 10. The last two
        // are the ones a recalculation could lose.
        TPictureDef* frame = area->PictureDefs.GetItem(area->InsertPictureDef(nullptr, -1));
        frame->SetHCenter(f.x);
        frame->SetVCenter(f.y);
        frame->SetHSize(f.w);
        frame->SetVSize(f.h);
    }
    auto label = std::make_unique<TLabelDef>(area.get());
    label->SetHCenter(100);
    label->SetVCenter(100);
    label->SetHSize(50);
    label->SetVSize(10);
    area->InsertLabelDef(std::move(label), -1);
    return area;
}

TEST(LayoutRecalc, ANewSizeKeepsEveryElement)
{
    auto book = test::LoadDemoBook();
    book->ConversionMode = 1;
    TPageDef* page = book->Pages.GetItem(2);
    // Turns the demo spread into a page with one double area of 600 x 210, the target whose size
    // the source has to take.
    page->DeletePrintDef(1);
    page->PrintDefs.GetItem(0)->HSize = 600;
    page->PrintDefs.GetItem(0)->Tag = 4;
    auto source = SourceArea(400, 140);
    TPrintDef* area = source.get();
    for (const QByteArray& mode : {QByteArray(), QByteArray("whenever_necessary")}) {
        SCOPED_TRACE(mode.constData());
        SetLayoutRecalcMode(mode);
        // A fresh source per round, since the last one has been through the recalculation. 400 x
        // 140 becomes 600 x 210, a factor of 1.5 both ways, so the proportions stay; the three
        // frames, including the two at the margin, and the label have to survive.
        auto fresh = SourceArea(400, 140);
        area = fresh.get();
        EXPECT_TRUE(book->RecalcLayoutIfNeeded(area, page, false));
        EXPECT_DOUBLE_EQ(area->HSize, 600);
        EXPECT_DOUBLE_EQ(area->VSize, 210);
        EXPECT_EQ(area->PictureDefs.Count(), 3);
        EXPECT_EQ(area->LabelDefs.Count(), 1);
    }
    SetLayoutRecalcMode({});

    // The cover stays as it is while conversions keep it.
    book->ConversionMode = 0;
    auto locked = SourceArea(400, 140);
    area = locked.get();
    EXPECT_FALSE(book->RecalcLayoutIfNeeded(area, page, false));
    EXPECT_DOUBLE_EQ(area->HSize, 400);

    // Only photo books are recalculated.
    TProductMultiPageDef product;
    auto other = SourceArea(400, 140);
    area = other.get();
    EXPECT_FALSE(product.RecalcLayoutIfNeeded(area, page, false));
    EXPECT_EQ(area->PictureDefs.Count(), 3);
}

} // namespace
} // namespace woc

namespace woc {
namespace {

TEST(PageSequence, ReflowPullsTheFollowingHalvesBack)
{
    auto book = test::LoadDemoBook();
    int fired = 0;
    book->OnChange = [&fired](TMultiPageDef*) { ++fired; };
    // Sides that no longer fit the places of the halves are derived again even when the mode is
    // refused, from the page asked for on, and only from there.
    TPrintDef* laterLeft = book->Pages.GetItem(test::kDemoBookLastPage)->PrintDefs.GetItem(0);
    TPrintDef* earlierRight = book->Pages.GetItem(1)->PrintDefs.GetItem(0);
    // Both areas get the wrong side on purpose. Starting at page 2, the call puts the later one
    // right and must not touch the one on page 1, which is why the test sets that one back itself.
    laterLeft->Tag = 2;
    earlierRight->Tag = 1;
    try {
        book->ReflowPrintDefs(3, 2);
        ADD_FAILURE() << "mode 3 accepted";
    } catch (const EWOCException& e) {
        EXPECT_NE(QByteArray(e.what()).indexOf("uhc"), -1) << e.what();
    }
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(laterLeft->Tag, 1);
    EXPECT_EQ(earlierRight->Tag, 1);
    earlierRight->Tag = 2;

    // Mode 1 pulls the halves behind the given place forward. The demo book's left half on page 2
    // has at least two frames, as the picture reference tests use its second one, so a count of
    // one shows that another half has moved in.
    book->ReflowPrintDefs(1, 2);
    EXPECT_GT(fired, 1);
    const TPageDef* spread = book->Pages.GetItem(2);
    ASSERT_EQ(spread->PrintDefs.Count(), 2);
    const TPrintDef* left = spread->GetPrintDefAt(0, true);
    const TPrintDef* right = spread->GetPrintDefAt(1, true);
    ASSERT_TRUE(left && right);
    EXPECT_EQ(left->PictureDefs.Count(), 1);
    EXPECT_EQ(right->PictureDefs.Count(), 1);
}

TEST(PageSequence, PositionsBecomeSidesByReadingDirection)
{
    struct Case {
        const char* name;
        bool single;
        uint8_t direction;
        int sides[3];     // of positions 0, 1, 2
        int pageSides[3]; // the page's area lookups
    };
    // Sides are 0 left, 1 right and 2 for the whole spread. Right to left swaps the first two and
    // leaves 2 alone. With single areas each position gives side 1, while the lookup on the page
    // gives 1 or, from right to left, 0.
    const Case cases[] = {
        {"pairs, left to right", false, 0, {0, 1, 2}, {0, 1, 2}},
        {"pairs, right to left", false, 1, {1, 0, 2}, {1, 0, 2}},
        {"single areas, left to right", true, 0, {1, 1, 1}, {1, 1, 1}},
        {"single areas, right to left", true, 1, {1, 1, 1}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TProductMultiPageDef document;
        document.SinglePrintDef = c.single;
        document.SetReadDirection(c.direction);
        for (int position = 0; position < 3; ++position) {
            EXPECT_EQ(document.PositionToSide(position), c.sides[position]) << position;
            EXPECT_EQ(document.PositionToPageSide(position), c.pageSides[position]) << position;
        }
        if (!c.single) {
            EXPECT_THROW(document.PositionToPageSide(3), EWOCException);
        }
    }
    TProductMultiPageDef unknown;
    // Direction 2 is taken by the setter without complaint and refused later, when a position is
    // translated.
    unknown.SetReadDirection(2);
    EXPECT_THROW(unknown.PositionToSide(0), EWOCException);
    EXPECT_THROW(unknown.PositionToPageSide(0), EWOCException);
}

TEST(PageSequence, ARemovedSpreadGoesEmptyToTheEndOfTheInnerPages)
{
    auto book = test::LoadDemoBook();
    // Cover, first page, ten spreads, last page; the first spread holds one double-page area.
    ASSERT_EQ(book->Pages.Count(), test::kDemoBookPages);
    const int lastSpread = test::kDemoBookLastPage - 1;
    // Pointers are kept because the test follows page objects, not their content: the removed
    // spread itself has to turn up at the last spread's index, emptied, and its neighbour has to
    // move to index 2.
    TPageDef* spread = book->Pages.GetItem(2);
    const TPageDef* following = book->Pages.GetItem(3);
    spread->ClearPrintDefs(false);
    auto area = std::make_unique<TPrintDef>(spread);
    area->Tag = 4;
    area->PictureDefs.GetItem(area->InsertPictureDef(nullptr, -1))->Photo->File = QStringLiteral("beach.jpg");
    spread->InsertPrintDef(std::move(area), -1);
    ASSERT_TRUE(spread->HasOneDoublePageArea());

    int fired = 0;
    book->OnChange = [&fired](TMultiPageDef*) { ++fired; };
    book->ReflowPrintDefs(0, 2);
    EXPECT_EQ(book->Pages.GetItem(2), following);
    EXPECT_EQ(book->Pages.GetItem(lastSpread), spread) << "behind every inner page, not only the next one";
    EXPECT_FALSE(spread->HasContent());
    EXPECT_EQ(book->Pages.Count(), test::kDemoBookPages);
    EXPECT_EQ(fired, 1);

    // A page without a spread area is refused and stays where it is.
    EXPECT_THROW(book->ReflowPrintDefs(0, 2), EWOCException);
    EXPECT_EQ(book->Pages.GetItem(2), following);
}

TEST(PageSequence, KindsAndInsertion)
{
    auto book = test::LoadDemoBook();
    const int last = test::kDemoBookLastPage;
    // Cover, first page, spreads, last page, beyond the end.
    const std::pair<int, int> kinds[] = {{0, 0}, {1, 1}, {2, 3}, {last - 1, 3}, {last, 2}, {last + 1, 5}, {-1, 5}};
    // Kind 0 is the cover, 1 the first page, 3 a spread, 2 the last page and 5 an index outside
    // the book, below 0 as well as past the end.
    for (const auto& [index, kind] : kinds)
        EXPECT_EQ(book->GetPageKind(index), kind) << index;
    int fired = 0;
    book->OnChange = [&fired](TMultiPageDef*) { ++fired; };
    EXPECT_EQ(book->InsertPage(std::make_unique<TProductPageDef>(nullptr), -1), last + 1);
    EXPECT_EQ(fired, 1);
    // The page was made without a document; inserting it has to hand it the book. It now stands
    // last, so the former last page becomes the last inner one.
    EXPECT_EQ(book->Pages.GetItem(last + 1)->GetDocument(), book.get());
    EXPECT_EQ(book->GetLastInnerPageIndex(), last);
}

} // namespace
} // namespace woc

namespace woc {
namespace {

TEST(PhotoBookDef, GrowingFromASingleLastPage)
{
    auto book = test::LoadDemoBook();
    const int end = test::kDemoBookLastPage;
    ASSERT_EQ(book->Pages.GetItem(end)->PrintDefs.Count(), 1);
    // Two more entries are four more pages. The former last page turns from one half into a
    // spread, another spread follows, and the new last page again has a left half alone. The low
    // three bits of the page tag follow suit: 7 for the spread, 1 for the single left page.
    book->GrowTo(test::kDemoBookPages + 2);
    ASSERT_EQ(book->Pages.Count(), test::kDemoBookPages + 2);
    const TPageDef* former = book->Pages.GetItem(end);
    EXPECT_EQ(former->PrintDefs.Count(), 2);
    EXPECT_EQ(former->Tag & 7, 7);
    EXPECT_EQ(former->PrintDefs.GetItem(0)->PictureDefs.Count(), 1) << "the old half keeps its frame";
    const TPageDef* last = book->Pages.GetItem(end + 2);
    ASSERT_EQ(last->PrintDefs.Count(), 1);
    EXPECT_TRUE(last->PrintDefs.GetItem(0)->IsLeftPage());
    EXPECT_EQ(last->Tag & 7, 1);
    EXPECT_EQ(book->Pages.GetItem(end + 1)->PrintDefs.Count(), 2);

    // Shrinking has to undo this, taking the second half away again and setting the low tag bits
    // back to 1.
    book->ShrinkTo(test::kDemoBookPages);
    ASSERT_EQ(book->Pages.Count(), test::kDemoBookPages);
    EXPECT_EQ(book->Pages.GetItem(end)->PrintDefs.Count(), 1);
    EXPECT_EQ(book->Pages.GetItem(end)->Tag & 7, 1);
}

TEST(PhotoBookDef, CoverSizes)
{
    auto book = test::LoadDemoBook();
    const double width = book->Pages.GetItem(0)->HSize;
    // The first call is refused as a whole: neither the cover's width nor the spine may change.
    EXPECT_FALSE(book->SetCoverSizes(20, 700, 700, 0));
    EXPECT_DOUBLE_EQ(book->Pages.GetItem(0)->HSize, width);
    EXPECT_DOUBLE_EQ(book->SpineWidth, 6.5);
    EXPECT_TRUE(book->SetCoverSizes(20, 640, 640, 8));
    EXPECT_DOUBLE_EQ(book->SpineWidth, 8);
    EXPECT_DOUBLE_EQ(book->Pages.GetItem(0)->HSize, 640);
    EXPECT_DOUBLE_EQ(book->Pages.GetItem(0)->PrintDefs.GetItem(0)->HSize, 640);
    // The same sizes again give false, so true stands for an actual change and not for sizes that
    // fit.
    EXPECT_FALSE(book->SetCoverSizes(20, 640, 640, 8));
}

} // namespace
} // namespace woc

namespace woc {
namespace {

TEST(PhotoBookDef, AdaptFromReportsNarrowerPages)
{
    auto book = test::LoadDemoBook();
    auto other = test::LoadDemoBook();
    // The loop starts at 1 to leave the cover alone. The loss of 0.2 mm is reported by false, and
    // with flag 0 the pages keep their 599.8 instead of being widened to 600.
    for (int p = 1; p < book->Pages.Count(); ++p)
        book->Pages.GetItem(p)->HSize -= 0.2;
    EXPECT_FALSE(book->AdaptFrom(other.get(), nullptr, 0));
    EXPECT_DOUBLE_EQ(book->Pages.GetItem(2)->HSize, 599.8);
    auto same = test::LoadDemoBook();
    EXPECT_TRUE(same->AdaptFrom(other.get(), nullptr, 0));
    TProductMultiPageDef product;
    // A document that is not a photo book sets no sizes to conform to, so the call succeeds even
    // for the narrowed book.
    EXPECT_TRUE(book->AdaptFrom(&product, nullptr, 1));
}

} // namespace
} // namespace woc

namespace woc {
namespace {

TEST(PhotoBookDef, DefinitionCheckAdaptsTheBookToTheDefinitionsSizes)
{
    auto definition = test::LoadDemoBook();
    auto book = test::LoadDemoBook();
    EXPECT_TRUE(book->CheckAgainstDefinition(*definition, nullptr, 1));

    // The lab made the inner pages wider since the book was designed: the check fails once and
    // leaves a book that conforms.
    for (int p = 1; p < definition->Pages.Count(); ++p)
        definition->Pages.GetItem(p)->SetHSize(definition->Pages.GetItem(p)->HSize + 4);
    EXPECT_FALSE(book->CheckAgainstDefinition(*definition, nullptr, 1));
    EXPECT_DOUBLE_EQ(book->Pages.GetItem(2)->HSize, definition->Pages.GetItem(2)->HSize);
    EXPECT_TRUE(book->CheckAgainstDefinition(*definition, nullptr, 1));

    // Without the adapt flag the book is only compared.
    auto untouched = test::LoadDemoBook();
    EXPECT_FALSE(untouched->CheckAgainstDefinition(*definition, nullptr, 0));
    EXPECT_DOUBLE_EQ(untouched->Pages.GetItem(2)->HSize, test::LoadDemoBook()->Pages.GetItem(2)->HSize);
}

TEST(PhotoBookDef, DefinitionProblemsNameAPageCountOutsideTheDefinitionsRange)
{
    auto book = test::LoadDemoBook();
    // The ranges are built around the book's real page count, which makes the borders exact: a
    // range of that one count conforms, and one that begins a page later or ends a page earlier
    // does not.
    const int pages = book->EntryCountToPageCount(book->Pages.Count());
    struct TCase {
        int Minimum;
        int Maximum;
        bool Conforms;
    };
    // The range is the definition's, whatever the book itself carries.
    const TCase cases[] = {{pages, pages, true}, {2, 120, true}, {pages + 1, 120, false}, {2, pages - 1, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1..%2").arg(c.Minimum).arg(c.Maximum).toStdString());
        TPhotoBookDef definition;
        definition.MinPageCount = c.Minimum;
        definition.MaxPageCount = c.Maximum;
        QStringList problems{QStringLiteral("earlier")};
        EXPECT_EQ(book->ListDefinitionProblems(definition, problems), c.Conforms);
        ASSERT_EQ(problems.size(), c.Conforms ? 1 : 2);
        EXPECT_EQ(problems.first(), QStringLiteral("earlier")) << "the caller's entries stay";
        // A conforming book adds nothing, so the last entry is still the caller's, which holds no
        // number; otherwise the last entry is the new one and has to name the page count.
        EXPECT_EQ(problems.last().contains(QString::number(pages)), !c.Conforms);
    }
}

} // namespace
} // namespace woc
