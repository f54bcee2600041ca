// Photo book operations around its pages: page-count limits, empty pages, the pages after the
// cover, page numbers, the spine label, layouts fitted to other pages, conversions to another
// book, linked pictures in copies and the cover thumbnail.

#include "common/demo_book.h"
#include "common/test_util.h"
#include "foundation/files/path_macros.h"
#include "foundation/text/utf8_string_list.h"
#include "foundation/xml/xml_doc.h"
#include "foundation/xml/xml_dom.h"
#include "imaging/files/image_utils.h"
#include "model/documents/content_transfer.h"
#include "model/documents/photo_book_def.h"
#include "model/documents/product_documents.h"
#include "model/elements/label_def.h"
#include "model/elements/picture_def.h"
#include "model/layout/quillmar.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

namespace woc {
namespace {

template <class T>
std::unique_ptr<T> FromText(const QByteArray& text)
{
    auto xml = TXMLDocument::Parse(text);
    auto document = std::make_unique<T>();
    int64_t version = 11000;
    document->LoadFrom(document->FindRootNode(*xml), {}, version, -1, -1, {});
    return document;
}

// A label with a paragraph of text: content for the page.
TLabelDef* AddText(TPrintDef* area, const char* text)
{
    auto label = std::make_unique<TLabelDef>(area);
    label->SetRect(50, 50, 60, 10);
    label->Text->AddWide(QString::fromLatin1(text));
    TLabelDef* added = label.get();
    area->InsertLabelDef(std::move(label), -1);
    return added;
}

TEST(PhotoBookPageCount, LimitsGrowBeforeTheLastPageAndShrinkFromTheEnd)
{
    auto book = test::LoadDemoBook();
    ASSERT_EQ(book->Pages.Count(), test::kDemoBookPages);
    TPageDef* last = book->Pages.GetItem(test::kDemoBookLastPage);
    // 30 printed pages with the cover counted: 16 entries.
    book->SetPageCountLimits(30, 120, true, true);
    ASSERT_EQ(book->Pages.Count(), 16);
    EXPECT_EQ(book->Pages.GetItem(15), last) << "the last page stays last";
    for (int added = test::kDemoBookLastPage; added < 15; ++added)
        EXPECT_EQ(book->Pages.GetItem(added)->PrintDefs.Count(), 2) << "new page " << added << " takes the layout of a spread";

    // At most 10 pages: 6 entries; the page before the last takes the last page's side.
    book->SetPageCountLimits(4, 10, true, true);
    ASSERT_EQ(book->Pages.Count(), 6);
    const TPageDef* now = book->Pages.GetItem(5);
    EXPECT_EQ(now->PrintDefs.Count(), 1);
    EXPECT_EQ(now->Tag & 7, 1);
    EXPECT_EQ(book->MinPageCount, 4);
    EXPECT_EQ(book->MaxPageCount, 10);
}

TEST(PhotoBookPageCount, DensityBoundsAreThePictureCounts)
{
    TPhotoBookDef book;
    auto page = std::make_unique<TProductPageDef>(&book);
    page->HSize = 300;
    page->VSize = 300;
    book.InsertPage(std::move(page), -1);
    struct Case {
        int density, low, high;
    };
    // v = 45000: small 36000/14040 .. 36000/10530, medium 36000/18000 .. 36000/13500, large
    // 36000/28080 .. 36000/21060 (half to even), standard 1 .. 1.
    for (const Case c : {Case{0, 2, 3}, Case{1, 2, 3}, Case{2, 1, 2}, Case{3, 1, 1}}) {
        SCOPED_TRACE(c.density);
        book.DensityIndex = c.density;
        EXPECT_EQ(book.GetMinPageCount(), c.low);
        EXPECT_EQ(book.GetMaxPageCount(), c.high);
    }
    TPhotoBookDef empty;
    EXPECT_THROW(empty.GetMinPageCount(), std::runtime_error);
}

TEST(PhotoBookPageCount, DensityChoicesFromTheLayoutDatabase)
{
    ASSERT_TRUE(QuillmarSetLibraryFile(QStringLiteral(WOC_QUILLMAR_LIBRARY)));
    auto book = test::LoadDemoBook();
    book->LayoutDatabasePath = QStringLiteral(WOC_DATA_FOLDER "/Products/PhotoBookA4Landscape");
    // The last page is 600 x 210 mm: v = 63000, 0.8 v = 50400; the database has layouts for one
    // to eight pictures.
    int defaultIndex = -1;
    const auto choices = book->GetPageCountChoicesWithDefault(defaultIndex);
    ASSERT_TRUE(choices);
    EXPECT_EQ(*choices, (QStringList{QStringLiteral("Large (1 - 2 Images/Page)"),
                                     QStringLiteral("Medium (2 - 4 Images/Page)"),
                                     QStringLiteral("Small (3 - 5 Images/Page)")}));
    EXPECT_EQ(defaultIndex, 0);
    EXPECT_EQ(book->GetDefaultDensityChoice(), 2);
    EXPECT_EQ(book->IndexOfPageCountChoice(0, *choices), 2);
    EXPECT_EQ(book->IndexOfPageCountChoice(3, *choices), -1);
    // The answer comes from the list asked about, not from the last list built.
    struct Lookup {
        int value;
        QStringList list;
        int index;
    };
    const Lookup lookups[] = {
        {0, {}, -1},
        {0, {QStringLiteral("Large (1 Image/Page)")}, -1},
        {2, {QStringLiteral("Large (1 Image/Page)")}, 0},
        {1, {QStringLiteral("Small (3 - 5 Images/Page)"), QStringLiteral("Medium (2 - 4 Images/Page)")}, 1},
        {-1, {QStringLiteral("Large (1 Image/Page)")}, -1},
    };
    for (const Lookup& lookup : lookups) {
        SCOPED_TRACE(lookup.value * 10 + int(lookup.list.size()));
        EXPECT_EQ(book->IndexOfPageCountChoice(lookup.value, lookup.list), lookup.index);
    }

    // A page so small that every density promises one picture keeps the large one only.
    TPhotoBookDef small;
    small.LayoutDatabasePath = book->LayoutDatabasePath;
    auto page = std::make_unique<TProductPageDef>(&small);
    page->HSize = 100;
    page->VSize = 100;
    small.InsertPage(std::move(page), -1);
    const auto one = small.GetPageCountChoicesWithDefault(defaultIndex);
    EXPECT_EQ(*one, QStringList{QStringLiteral("Large (1 Image/Page)")});
    EXPECT_EQ(defaultIndex, 0) << "a single choice is the default";
}

TEST(PhotoBookPages, EmptyInnerPagesBeforeContent)
{
    // The demo photos found where the program finds them: they are content.
    QString data;
    RegisterPathMacro(data, QStringLiteral("{Data}"), test::DemoDataPath());
    auto book = test::LoadDemoBook();
    ClearPathMacros();
    // 40 printed pages: eight empty spreads more before the last page.
    book->SetPageCountLimits(40, 120, true, false);
    const int count = book->Pages.Count();
    ASSERT_EQ(count, 21);
    AddText(book->Pages.GetItem(count - 1)->PrintDefs.GetItem(0), "end");
    AddText(book->Pages.GetItem(4)->PrintDefs.GetItem(0), "middle");
    // The demo photos are on pages 1, 3, 5 and 8; the empty frames of pages 2, 6, 7 and 9 .. 11
    // and the added spreads are no content, and they all lie before the page with content.
    std::vector<const TPageDef*> kept;
    for (int p : {0, 1, 3, 4, 5, 8, count - 1})
        kept.push_back(book->Pages.GetItem(p));
    const int empty = count - int(kept.size());
    EXPECT_EQ(book->RemoveInnerEmptyPages(false), empty);
    EXPECT_EQ(book->Pages.Count(), count);
    EXPECT_EQ(book->RemoveInnerEmptyPages(true), empty);
    ASSERT_EQ(book->Pages.Count(), int(kept.size()));
    for (int p = 0; p < book->Pages.Count(); ++p)
        EXPECT_EQ(book->Pages.GetItem(p), kept[size_t(p)]) << p;
    EXPECT_EQ(book->RemoveInnerEmptyPages(false), 0);
}

TEST(PhotoBookPages, PageNumbersAloneLeaveAPageEmpty)
{
    auto book = test::LoadDemoBook();
    TPageDef* last = book->Pages.GetItem(test::kDemoBookLastPage);
    TPrintDef* half = last->PrintDefs.GetItem(0);
    ASSERT_EQ(half->LabelDefs.Count(), 1);
    ASSERT_TRUE(half->LabelDefs.GetItem(0)->HasContent()) << "the page number has its text";
    EXPECT_FALSE(half->HasContent());
    EXPECT_TRUE(half->IsEmpty(true));
    EXPECT_FALSE(last->HasContent());
    AddText(half, "written by the customer");
    EXPECT_TRUE(half->HasContent());
    EXPECT_FALSE(half->IsEmpty(true));
}

TEST(PhotoBookPages, TrailingEmptyPagesGoDownToTheMinimum)
{
    auto book = test::LoadDemoBook();
    // 30 printed pages: three empty spreads more before the last page.
    book->SetPageCountLimits(30, 120, true, false);
    ASSERT_EQ(book->Pages.Count(), 16);
    // A text on the right half of an empty spread after the demo photos.
    AddText(book->Pages.GetItem(10)->PrintDefs.GetItem(1), "kept");
    const int before = book->Pages.Count();
    EXPECT_GT(book->CountTrailingEmptyPages(), 0);
    book->DeleteTrailingEmptyPages(2);
    EXPECT_LT(book->Pages.Count(), before);
    // The pages up to the one with content and the last page remain.
    EXPECT_EQ(book->Pages.Count(), 12);
    EXPECT_TRUE(book->Pages.GetItem(10)->HasContent());

    // A spread whose right half is empty before an empty last page becomes the last page.
    auto shortBook = test::LoadShortDemoBook();
    AddText(shortBook->Pages.GetItem(2)->PrintDefs.GetItem(0), "left only");
    shortBook->DeleteTrailingEmptyPages(2);
    ASSERT_EQ(shortBook->Pages.Count(), 3);
    const TPageDef* last = shortBook->Pages.GetItem(2);
    ASSERT_EQ(last->PrintDefs.Count(), 1);
    EXPECT_TRUE(last->PrintDefs.GetItem(0)->HasContent());
    EXPECT_EQ(last->Tag & 7, 1);
}

TEST(PhotoBookPages, PagesAfterTheCoverFollowTheBookKind)
{
    struct Case {
        const char* name;
        bool front, back, single, expand, rtl;
        std::vector<std::vector<int32_t>> areaTags;
        std::vector<int32_t> pageTags;
    };
    const Case cases[] = {
        {"plain", false, false, false, false, false, {{2}, {1, 2}, {1}}, {2, 7, 1}},
        {"editable covers", true, true, false, false, false, {{1, 2}, {1, 2}, {1, 2}}, {7, 7, 7}},
        {"right to left", false, false, false, false, true, {{1}, {1, 2}, {2}}, {1, 7, 2}},
        {"double inner pages", false, false, false, true, false, {{2}, {4}, {1}}, {2, 7, 1}},
        // One area per page, the last one included: its editable back inner cover is the half
        // on the single side.
        {"single areas", false, false, true, false, false, {{2}, {2}, {2}}, {2, 2, 2}},
        {"single areas right to left", false, false, true, false, true, {{1}, {1}, {1}}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto book = test::LoadDemoBook();
        book->EditableInnerCoverFront = c.front;
        book->EditableInnerCoverBack = c.back;
        book->SinglePrintDef = c.single;
        book->ExpandInnerPagesAsDoublePages = c.expand;
        book->ReadDirection = c.rtl ? 1 : 0;
        // The product template: cover and first page only.
        while (book->Pages.Count() > 2)
            book->DeletePage(book->Pages.Count() - 1);
        book->BuildInnerCoverPages(nullptr);
        ASSERT_EQ(book->Pages.Count(), 4);
        for (int p = 0; p < 3; ++p) {
            SCOPED_TRACE(p);
            const TPageDef* page = book->Pages.GetItem(p + 1);
            EXPECT_DOUBLE_EQ(page->HSize, 600);
            EXPECT_EQ(page->Tag, c.pageTags[size_t(p)]);
            ASSERT_EQ(page->PrintDefs.Count(), int(c.areaTags[size_t(p)].size()));
            for (int a = 0; a < page->PrintDefs.Count(); ++a) {
                const TPrintDef* area = page->PrintDefs.GetItem(a);
                EXPECT_EQ(area->Tag, c.areaTags[size_t(p)][size_t(a)]);
                const double expected = area->Tag == 4 ? 300 : area->Tag == 1 ? 150 : 450;
                EXPECT_DOUBLE_EQ(area->HCenter, expected);
            }
        }
        if (c.single) {
            EXPECT_FALSE(book->EditableInnerCoverFront);
            EXPECT_TRUE(book->EditableInnerCoverBack);
        }
    }
}

TEST(PhotoBookNumbers, PlaceholdersTakeThePageNumbersOfTheArea)
{
    auto book = test::LoadDemoBook();
    struct Case {
        int page, area;
        const char* expected;
    };
    for (const Case c : {Case{2, 0, "2|"}, Case{2, 1, "|3"}, Case{1, 0, "|1"}, Case{3, 0, "4|"}}) {
        SCOPED_TRACE(c.page * 10 + c.area);
        const TPrintDef* area = book->Pages.GetItem(c.page)->PrintDefs.GetItem(c.area);
        EXPECT_EQ(book->ReplacePageNumbers(area, QStringLiteral("{lPageNo}|{rPageNo}")),
                  QString::fromLatin1(c.expected));
    }
    TPrintDef spread(nullptr);
    EXPECT_EQ(book->ReplacePageNumbers(&spread, QStringLiteral("{lPageNo}")), QStringLiteral("{lPageNo}"));
    // The document-wide page-number labels copied onto a spread read their own numbers.
    const TPrintDef* left = book->Pages.GetItem(2)->PrintDefs.GetItem(0);
    ASSERT_EQ(left->LabelDefs.Count(), 1);
    EXPECT_EQ(left->LabelDefs.GetItem(0)->ReplacePageNumbers(QStringLiteral("{lPageNo}")), QStringLiteral("2"));
}

TEST(PhotoBookLabels, SpineLabelAndReadingDirection)
{
    auto book = test::LoadDemoBook();
    TPrintDef* cover = book->Pages.GetItem(0)->PrintDefs.GetItem(0);
    double left = 0, top = 0, right = 0, bottom = 0;
    book->CutRects[ctCoverSpine]->GetBounds(cover, nullptr, left, top, right, bottom);
    TLabelDef* spine = AddText(cover, "Summer");
    spine->SetRect((left + right) / 2, (top + bottom) / 2, 5, 20);
    spine->FixedPos = true;
    EXPECT_TRUE(spine->IsSpineLabel());
    spine->FixedPos = false;
    EXPECT_FALSE(spine->IsSpineLabel()) << "only a fixed label is the spine's";
    // Without a spine rectangle the name tells.
    book->CutRects[ctCoverSpine].reset();
    EXPECT_FALSE(spine->IsSpineLabel());
    spine->Name = "SpineLabel";
    EXPECT_TRUE(spine->IsSpineLabel());
    TLabelDef loose(nullptr);
    loose.Name = "SpineLabel";
    EXPECT_FALSE(loose.IsSpineLabel());

    // A label without its own direction reads like its document.
    for (const char* direction : {"RightToLeft", "LeftToRight"}) {
        SCOPED_TRACE(direction);
        auto read = FromText<TPhotoBookDef>(
            QByteArray("<product_def read_direction='") + direction
            + "'><page_def><print_def tag='4'><label_def/><label_def bidi_mode='bdLeftToRight'/></print_def>"
              "</page_def></product_def>");
        const TPrintDef* area = read->Pages.GetItem(0)->PrintDefs.GetItem(0);
        ASSERT_EQ(area->LabelDefs.Count(), 2);
        EXPECT_EQ(area->LabelDefs.GetItem(0)->BiDiMode, QByteArray(direction) == "RightToLeft" ? 1 : 0);
        EXPECT_EQ(area->LabelDefs.GetItem(1)->BiDiMode, 0);
    }
}

TEST(PhotoBookLabels, TransferLeavesTheSpineLabel)
{
    auto book = test::LoadDemoBook();
    TPrintDef* cover = book->Pages.GetItem(0)->PrintDefs.GetItem(0);
    book->CutRects[ctCoverSpine].reset();
    TLabelDef* automatic = AddText(cover, "auto");
    automatic->AutoText = 3;
    TLabelDef* spine = AddText(cover, "Spine text");
    spine->Name = "SpineLabel";
    AddText(cover, "Back text");
    TPrintDef target(nullptr);
    TLabelDef* targetAuto = AddText(&target, "");
    targetAuto->AutoText = 3;
    TLabelDef* slot = AddText(&target, "");
    slot->Text->Clear();
    TransferLabelsFrom(&target, {cover});
    ASSERT_TRUE(spine->Text->Count() > 0);
    EXPECT_EQ(spine->Text->GetWide(0), QStringLiteral("Spine text"));
    // The cover's first other text, its title, fills the one free slot instead.
    ASSERT_TRUE(slot->Text->Count() > 0);
    EXPECT_EQ(slot->Text->GetWide(0), QStringLiteral("Summer 2026"));
}

TEST(PhotoBookLayouts, ANettoHalfFitsTheCutOfItsSide)
{
    auto book = test::LoadDemoBook();
    TPageDef* page = book->Pages.GetItem(2);
    auto area = std::make_unique<TPrintDef>(nullptr);
    area->SetHSize(200);
    area->SetVSize(140);
    area->Tag = 1;
    TPictureDef* frame = area->PictureDefs.GetItem(area->InsertPictureDef(nullptr, -1));
    frame->SetRect(100, 70, 100, 70);
    // Not a netto layout: left alone while conversions keep layouts.
    EXPECT_EQ(book->AdaptLayoutToPage(area.get(), page, true), 0);
    area->IsNettoLayout = true;
    EXPECT_EQ(book->AdaptLayoutToPage(area.get(), page, true), 1);
    EXPECT_DOUBLE_EQ(area->HSize, 300);
    EXPECT_DOUBLE_EQ(area->VSize, 210);
    // The frame went into the net area (3 mm left, top and bottom cuts on the left page).
    EXPECT_GT(frame->HCenter - frame->HSize / 2, 3 - 1e-9);
    EXPECT_GT(frame->VCenter - frame->VSize / 2, 3 - 1e-9);
    EXPECT_EQ(book->AdaptLayoutToPage(area.get(), page, true), 0) << "already the page's size";
}

TEST(PhotoBookConversion, AdaptFromTakesTheSpineOfTheSizeList)
{
    auto book = test::LoadDemoBook();
    auto other = test::LoadDemoBook();
    TPhotobookSizeList sizes;
    auto size = std::make_unique<TPhotobookSize>();
    size->MinPageCount = 1;
    size->MaxPageCount = 50;
    size->SpineWidth = 10.5;
    sizes.Add(std::move(size));
    const double coverWidth = other->Pages.GetItem(0)->HSize;
    // The other's cover grew by the spine difference: its area no longer matches this one's
    // (the cover page itself never counts).
    EXPECT_FALSE(book->AdaptFrom(other.get(), &sizes, 0));
    EXPECT_DOUBLE_EQ(other->SpineWidth, 10.5);
    EXPECT_DOUBLE_EQ(other->Pages.GetItem(0)->HSize, coverWidth + 4);

    // With adapt on, narrower pages take the other's size.
    for (int p = 1; p < book->Pages.Count(); ++p)
        book->Pages.GetItem(p)->HSize -= 0.2;
    EXPECT_FALSE(book->AdaptFrom(other.get(), nullptr, 1));
    EXPECT_DOUBLE_EQ(book->Pages.GetItem(2)->HSize, 600);
    EXPECT_TRUE(book->AdaptFrom(other.get(), nullptr, 0));
}

TEST(PhotoBookConversion, InnerSpreadsBecomeEditableHalves)
{
    auto book = test::LoadDemoBook();
    auto other = test::LoadDemoBook();
    other->EditableInnerCoverFront = true;
    other->EditableInnerCoverBack = true;
    // An inner spread holding a spread area beside its left half.
    TPageDef* spread = book->Pages.GetItem(2);
    spread->DeletePrintDef(1);
    auto wide = std::make_unique<TPrintDef>(spread);
    wide->SetHSize(600);
    wide->Tag = 4;
    TPictureDef* frame = wide->PictureDefs.GetItem(wide->InsertPictureDef(nullptr, -1));
    frame->Photo->File = QStringLiteral("only-here.jpg");
    TPictureDef* shared = wide->PictureDefs.GetItem(wide->InsertPictureDef(nullptr, -1));
    shared->Photo->File = QStringLiteral("also-elsewhere.jpg");
    spread->InsertPrintDef(std::move(wide), -1);
    book->Pages.GetItem(3)->PrintDefs.GetItem(0)->PictureDefs.GetItem(0)->Photo->File =
        QStringLiteral("also-elsewhere.jpg");

    QStringList messages, removed;
    EXPECT_FALSE(book->PrepareConversionFrom(other.get(), &messages, &removed));
    ASSERT_EQ(spread->PrintDefs.Count(), 2);
    EXPECT_TRUE(spread->PrintDefs.GetItem(0)->IsLeftPage());
    EXPECT_TRUE(spread->PrintDefs.GetItem(1)->IsRightPage());
    EXPECT_DOUBLE_EQ(spread->PrintDefs.GetItem(1)->HCenter, 450);
    EXPECT_EQ(messages, (QStringList{QStringLiteral("<ul>"),
                                     QStringLiteral("<li>A non editable inner page was detected. Page has been made "
                                                    "editable."),
                                     QStringLiteral("</ul>")}));
    EXPECT_EQ(removed, QStringList{QStringLiteral("only-here.jpg")});

    // A book that needs nothing reports so and lists nothing.
    auto same = test::LoadDemoBook();
    messages.clear();
    EXPECT_TRUE(same->PrepareConversionFrom(other.get(), &messages, nullptr));
    EXPECT_TRUE(messages.isEmpty());
}

TEST(PhotoBookLinks, ACopyLinksItsOwnFrames)
{
    auto book = test::LoadDemoBook();
    TPhotoBookDef copy;
    copy.Assign(book.get(), 0);
    ASSERT_TRUE(copy.LinkedPicture1);
    ASSERT_TRUE(copy.LinkedPicture2);
    EXPECT_EQ(copy.LinkedPicture1->GetPicture(), copy.Pages.GetItem(0)->PrintDefs.GetItem(0)->PictureDefs.GetItem(0));
    EXPECT_EQ(copy.LinkedPicture2->GetPicture(), copy.Pages.GetItem(1)->PrintDefs.GetItem(0)->PictureDefs.GetItem(0));
    EXPECT_EQ(copy.LinkedPage2, 1);
    EXPECT_FALSE(book->LinkedPicture1->IsLocked()) << "the source's references are free again";
    EXPECT_EQ(book->LinkedPicture1->GetPicture(), book->Pages.GetItem(0)->PrintDefs.GetItem(0)->PictureDefs.GetItem(0));

    // The first linked frame has a reference of its own; a copied frame refers to itself.
    TPictureDef* linked = book->LinkedPicture1->GetPicture();
    ASSERT_TRUE(linked->PictureReference);
    TPictureDef twin(book->Pages.GetItem(2)->PrintDefs.GetItem(0));
    twin.Assign(linked, 0);
    ASSERT_TRUE(twin.PictureReference);
    EXPECT_EQ(twin.PictureReference->GetPicture(), &twin);
    TPictureDef pageCopy(nullptr);
    pageCopy.Assign(linked, 2);
    EXPECT_FALSE(pageCopy.PictureReference);
}

TEST(PhotoBookLinks, ReplacedPagesTakeTheirLinksAlong)
{
    // Every way of replacing a linked book's pages: its links must name frames of the new
    // pages or none, never a frame that went with the old ones.
    struct Case {
        const char* name;
        std::function<void(TPhotoBookDef&)> replace;
        bool linked;
    };
    const Case cases[] = {
        {"a copy of another book", [](TPhotoBookDef& book) { book.Assign(test::LoadDemoBook().get(), 0); }, true},
        {"a copy that keeps the links", [](TPhotoBookDef& book) { book.Assign(test::LoadDemoBook().get(), 1); }, false},
        {"a document of another kind",
         [](TPhotoBookDef& book) {
             TProductMultiPageDef product;
             product.InsertPage(std::make_unique<TProductPageDef>(&product), -1);
             book.Assign(&product, 0);
         },
         false},
        {"a document of another kind, pages kept",
         [](TPhotoBookDef& book) {
             TProductMultiPageDef product;
             book.Assign(&product, 16);
         },
         true},
        {"a file without linked frames",
         [](TPhotoBookDef& book) {
             auto xml = TXMLDocument::Parse("<product_def><page_def/><page_def/></product_def>");
             int64_t version = 10000;
             book.LoadFrom(book.FindRootNode(*xml), {}, version, -1, -1, {});
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto book = test::LoadDemoBook();
        ASSERT_TRUE(book->LinkedPicture1 && book->LinkedPicture2);
        c.replace(*book);
        for (const auto& link : {book->LinkedPicture1, book->LinkedPicture2}) {
            ASSERT_TRUE(link);
            TPictureDef* frame = link->GetPicture();
            if (!c.linked) {
                EXPECT_EQ(frame, nullptr);
                continue;
            }
            ASSERT_TRUE(frame);
            const TPageDef* page = frame->GetOwnerPage();
            ASSERT_TRUE(page);
            EXPECT_EQ(book->Pages.IndexOf(page), link == book->LinkedPicture1 ? book->LinkedPage1 : book->LinkedPage2);
        }
    }
}

TEST(PhotoBookLinks, FilledLinkedFramesRefuseAMask)
{
    auto book = test::LoadDemoBook();
    TPictureDef* first = book->LinkedPicture1->GetPicture();
    TPictureDef* second = book->LinkedPicture2->GetPicture();
    TPictureDef* other = book->Pages.GetItem(2)->PrintDefs.GetItem(0)->PictureDefs.GetItem(0);
    for (TPictureDef* frame : {first, second, other})
        frame->AllowMaskOnEmptyPhoto = true;
    // Empty linked pictures do not count as set and filled.
    EXPECT_TRUE(first->CanApplyMask());
    first->Photo->Valid = true;
    second->Photo->Valid = true;
    EXPECT_FALSE(first->CanApplyMask());
    EXPECT_FALSE(second->CanApplyMask());
    EXPECT_TRUE(other->CanApplyMask());
}

TEST(PhotoBookCover, ThumbnailIsAReadOnlyJpegOfTheLongerSide)
{
    auto book = test::LoadDemoBook();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("cover.jpg"));
    SetCoverThumbnailRenderer(nullptr);
    EXPECT_FALSE(book->SaveCoverThumbnail(200, file));
    EXPECT_FALSE(QFile::exists(file));

    QSize asked;
    SetCoverThumbnailRenderer([&asked](TPageDef*, int width, int height) {
        asked = QSize(width, height);
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(Qt::darkGreen);
        return image;
    });
    ASSERT_TRUE(book->SaveCoverThumbnail(200, file));
    SetCoverThumbnailRenderer(nullptr);
    // The cover is 632 x 240 mm.
    EXPECT_EQ(asked, QSize(200, 76));
    QImageReader reader(file);
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    EXPECT_EQ(reader.size(), QSize(200, 76));
    EXPECT_FALSE(QFile::permissions(file) & QFile::WriteOwner);
    QFile::setPermissions(file, QFile::permissions(file) | QFile::WriteOwner);
}

TEST(PhotoBookCover, ARecalculatedCoverKeepsItsElements)
{
    auto book = test::LoadDemoBook();
    book->ConversionMode = 1;
    TPrintDef* area = book->Pages.GetItem(0)->PrintDefs.GetItem(0);
    const int frames = area->PictureDefs.Count();
    const int labels = area->LabelDefs.Count();
    EXPECT_TRUE(book->SetCoverSizes(12, 640, 640, 10.5));
    area = book->Pages.GetItem(0)->PrintDefs.GetItem(0);
    EXPECT_DOUBLE_EQ(area->HSize, 640);
    EXPECT_EQ(area->PictureDefs.Count(), frames);
    EXPECT_EQ(area->LabelDefs.Count(), labels);
    EXPECT_FALSE(area->HasCutRects()) << "the cut rectangles were only lent for the relayout";
    ASSERT_TRUE(book->LinkedPicture1);
    EXPECT_EQ(book->LinkedPicture1->GetPicture(), area->PictureDefs.GetItem(0));
}

} // namespace
} // namespace woc
