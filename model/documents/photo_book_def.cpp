// The photo book: its limits and formats in the product file, numbering and captions, the
// linked pictures, the wizard's picture densities and the comparison with another format.

#include "model/documents/photo_book_def.h"

#include "foundation/errors/woc_error.h"
#include "foundation/resources/ec_resource_manager.h"
#include "foundation/xml/xml_doc.h"
#include "model/documents/product_documents.h"
#include "foundation/text/utf8_string_list.h"
#include "model/elements/label_def.h"
#include "model/elements/picture_def.h"
#include "imaging/fonts/woc_font.h"
#include "model/layout/quillmar.h"
#include "imaging/files/image_utils.h"

#include <QFile>
#include <QImage>

#include <cmath>

namespace woc {

namespace {

QString Translated(const QByteArray& text) { return GetResourceManager().TranslateText(text); }

// Square millimetres of page per picture for the densities small, medium and large.
constexpr double kDensityArea[3] = {11700, 15000, 23400};
// The first three names share their index with kDensityArea, so a density index picks both the
// area and the word shown for it.
const char* const kDensityNames[4] = {"Small", "Medium", "Large", "Standard"};

// The density an entry of the choice list stands for, read from the name it starts with: the
// list is plain text, and the caller's list may not be the last one built.
int DensityOfChoice(const QString& entry)
{
    // The opening bracket belongs to the match: GetPageCountChoices writes the translated name,
    // then " (" and the counts. Without it, a name that merely begins with another density's name
    // would match too. Both sides go through the translation, so the list must be in the current
    // language; an entry that fits none gives -1.
    for (int index = 0; index < 3; ++index) {
        if (entry.startsWith(Translated(kDensityNames[index]) + QStringLiteral(" (")))
            return index;
    }
    return -1;
}

// Sizes count as the same up to and including a difference of 0.1, so 210 and 210.08 match while
// 210 and 210.2 do not. AdaptFrom relies on this to leave pages alone that differ only by
// rounding.
bool SameSize(double a, double b) { return std::fabs(a - b) <= 0.1; }

// No print area of the page has content.
bool HasNoContent(const TPageDef* page)
{
    // A page without any print area passes the loop untouched and so counts as empty.
    for (int a = 0; a < page->PrintDefs.Count(); ++a) {
        if (page->PrintDefs.GetItem(a)->HasContent())
            return false;
    }
    return true;
}

// The renderer lives in a function-local static, which is built on first use, so it can be set
// during start-up whatever the order of other static objects. It stays empty until
// SetCoverThumbnailRenderer is called, and SaveCoverThumbnail gives up while it is empty.
std::function<QImage(TPageDef*, int, int)>& CoverRenderer()
{
    static std::function<QImage(TPageDef*, int, int)> renderer;
    return renderer;
}

} // namespace

// One renderer serves all books; a later call replaces the earlier one, and passing an empty
// function turns cover thumbnails off again.
void SetCoverThumbnailRenderer(std::function<QImage(TPageDef* page, int width, int height)> renderer)
{
    CoverRenderer() = std::move(renderer);
}

TPhotoBookDef::TPhotoBookDef() = default;

TPhotoBookDef::~TPhotoBookDef()
{
    // The body runs before the members and the base class are destroyed, so the cut rectangles are
    // gone while the rest of the book still exists.
    for (auto& rect : CutRects)
        rect.reset();
}

// Looks only at the first page, and only if that page is marked as the cover. A label counts as
// soon as its text list has an entry; what the entry says is not examined.
bool TPhotoBookDef::HasCoverTexts() const
{
    const TPageDef* cover = Pages.GetItem(0);
    if (!cover || !cover->IsCover)
        return false;
    for (int a = 0; a < cover->PrintDefs.Count(); ++a) {
        const TPrintDef* area = cover->PrintDefs.GetItem(a);
        for (int l = 0; l < area->LabelDefs.Count(); ++l) {
            const TLabelDef* label = area->LabelDefs.GetItem(l);
            if (label->Text && label->Text->Count() > 0)
                return true;
        }
    }
    return false;
}

void TPhotoBookDef::ReadXML(const TXMLNode& node, int64_t& version)
{
    try {
        TMultiPageDef::ReadXML(node, version);
        MinPageCount = GetAttrIntDef(node, "min_page_count", 0);
        // A missing, zero or negative limit becomes 16 pages here and 100 for the maximum below,
        // so the page count methods get a positive range from a loaded file.
        if (MinPageCount <= 0)
            MinPageCount = 16;
        MaxPageCount = GetAttrIntDef(node, "max_page_count", 0);
        if (MaxPageCount <= 0)
            MaxPageCount = 100;
        // Missing overlay options read as 4, not 0, which is why WriteXML has to write a 0
        // explicitly.
        CoverPageOverlayOptions = GetAttrIntDef(node, "cover_page_overlay_options", 4);
        InnerPageOverlayOptions = GetAttrIntDef(node, "inner_page_overlay_options", 4);
        CountCoverAsPages = GetAttrBoolDef(node, "count_cover_as_pages", false);
        PdfHSize = static_cast<float>(GetAttrFloatDef(node, "pdf_h_size", 0));
        PdfVSize = static_cast<float>(GetAttrFloatDef(node, "pdf_v_size", 0));
        LeadingEmptyPages = GetAttrIntDef(node, "leading_empty_pages", 0);
        TrailingEmptyPages = GetAttrIntDef(node, "trailing_empty_pages", 0);
        BindingType = GetAttrStrDef(node, "binding_type", {});
        MaskScaleFactor = GetAttrFloatDef(node, "mask_scale_factor", 1);
        EditableInnerCoverFront = GetAttrBoolDef(node, "editable_inner_cover_front", false);
        EditableInnerCoverBack = GetAttrBoolDef(node, "editable_inner_cover_back", false);
        SpineWidth = GetAttrFloatDef(node, "spine_width", 0);
        HasCoverColor = GetAttrBoolDef(node, "has_covercolor", false);
        SinglePrintDef = GetAttrBoolDef(node, "single_print_def", false);
        ExpandInnerPagesAsDoublePages = GetAttrBoolDef(node, "expand_inner_pages_as_doublepages", false);
    } catch (const std::exception& e) {
        // Whatever the base class or an attribute throws leaves here as a read error that carries
        // the original text, so callers handle one kind of exception. Fields read before the
        // failure keep their new values.
        throw EWOCException::CreateCode(kErrorReadDocument, "ProductDef.TPhotoBookDef.ReadXML", QByteArray(e.what()));
    }
}

void TPhotoBookDef::WriteXML(const TXMLNode& node, bool writeVersion)
{
    try {
        // The base class writes its part first, as it reads its part first in ReadXML. Each
        // attribute name below has to match the one ReadXML asks for; a name changed on one side
        // only would silently fall back to the default on loading.
        TMultiPageDef::WriteXML(node, writeVersion);
        SetAttrInt(node, "min_page_count", MinPageCount, true);
        SetAttrInt(node, "max_page_count", MaxPageCount, true);
        // No overlays (0) is a value of its own: left out it would read back as the default 4.
        SetAttrInt(node, "inner_page_overlay_options", InnerPageOverlayOptions);
        SetAttrInt(node, "cover_page_overlay_options", CoverPageOverlayOptions);
        SetAttrBool(node, "count_cover_as_pages", CountCoverAsPages, true);
        SetAttrFloat(node, "pdf_h_size", PdfHSize, 2, true);
        SetAttrFloat(node, "pdf_v_size", PdfVSize, 2, true);
        SetAttrInt(node, "leading_empty_pages", LeadingEmptyPages, true);
        SetAttrInt(node, "trailing_empty_pages", TrailingEmptyPages, true);
        SetAttrStr(node, "binding_type", BindingType, true);
        SetAttrFloat(node, "mask_scale_factor", MaskScaleFactor, 2, true);
        SetAttrBool(node, "editable_inner_cover_front", EditableInnerCoverFront, true);
        SetAttrBool(node, "editable_inner_cover_back", EditableInnerCoverBack, true);
        SetAttrFloat(node, "spine_width", SpineWidth, 2, true);
        SetAttrBool(node, "has_covercolor", HasCoverColor, true);
        SetAttrBool(node, "single_print_def", SinglePrintDef, true);
        SetAttrBool(node, "expand_inner_pages_as_doublepages", ExpandInnerPagesAsDoublePages, true);
    } catch (const std::exception& e) {
        throw EWOCException::CreateFromException(e, "ProductDef.TPhotoBookDef.WriteXML");
    }
}

void TPhotoBookDef::InternalSaveTo(const TXMLNode& node, const TSaveParams& params)
{
    try {
        TMultiPageDef::InternalSaveTo(node, params);
    } catch (const std::exception& e) {
        throw EWOCException::CreateFromException(e, "ProductDef.TPhotoBookDef.InternalSaveTo");
    }
}

void TPhotoBookDef::SaveTo(const TXMLNode& node, const TSaveParams& params)
{
    try {
        TMultiPageDef::SaveTo(node, params);
    } catch (const std::exception& e) {
        throw EWOCException::CreateFromException(e, "ProductDef.TPhotoBookDef.SaveTo");
    }
}

// The count meant here is pictures per page at the chosen density, not the MinPageCount limit of
// the book. With no density chosen (an index outside 0 to 2) it is 1; with a density chosen, a
// last page without a size makes the estimate throw.
int TPhotoBookDef::GetMinPageCount() const
{
    int low = 1, high = 1;
    EstimatePicturesPerPage(DensityIndex, low, high);
    return low;
}

// The upper end of the same estimate, again pictures per page and unrelated to the MaxPageCount
// limit.
int TPhotoBookDef::GetMaxPageCount() const
{
    int low = 1, high = 1;
    EstimatePicturesPerPage(DensityIndex, low, high);
    return high;
}
QByteArray TPhotoBookDef::GetDocumentClass() const { return "TPhotoBookDef"; }
bool TPhotoBookDef::IsBookDocument() const { return true; }
int TPhotoBookDef::CountPictureFiles() { return TMultiPageDef::CountPictureFiles() + 1; }

// The document's own root name is tried first, then "photobook_def", so files with either root can
// be opened. The result is a null node if neither is there, which the caller has to test.
TXMLNode TPhotoBookDef::FindRootNode(const TXMLDocument& document) const
{
    const TXMLNode top = document.DocumentNode();
    TXMLNode root = top.FindChild(GetRootNodeName());
    if (root.IsNull())
        root = top.FindChild("photobook_def");
    return root;
}

bool TPhotoBookDef::LoadFromFile(const QString& fileName, const QString& picturePath, int64_t& version,
                                 float progressFrom, float progressTo, const TFileCheck& check)
{
    try {
        return TMultiPageDef::LoadFromFile(fileName, picturePath, version, progressFrom, progressTo, check);
    } catch (const std::exception& e) {
        throw EWOCException::CreateFromException(e, "ProductDef.TPhotoBookDef.LoadFrom");
    }
}

bool TPhotoBookDef::LoadFrom(const TXMLNode& node, const QString& picturePath, int64_t& version, float progressFrom,
                             float progressTo, const TFileCheck& check)
{
    // The links have to let go before the base class replaces the pages, since afterwards their
    // pointers would name frames that no longer exist.
    ReleaseLinkedFrames();
    try {
        TMultiPageDef::LoadFrom(node, picturePath, version, progressFrom, progressTo, check);
        ReducedDef = GetAttrBoolDef(node, "reduced_def", false);
    } catch (const std::exception& e) {
        throw EWOCException::CreateFromException(e, "ProductDef.TPhotoBookDef.LoadFrom");
    }
    // Binding needs the finished pages, because it finds the linked frames by their tags. It
    // stands outside the try block, so an error from it is passed on as it is.
    BindPictureReferences();
    return true;
}

// Three cases: a null source changes nothing, another kind of document is left to the base class,
// and a photo book is copied field by field here without calling the base class. A field that
// photo books should share therefore has to be added here too. Flag 1 limits the copy to pages,
// limits, elements and cut rectangles.
void TPhotoBookDef::Assign(const TMultiPageDef* source, uint32_t flags)
{
    const auto* book = dynamic_cast<const TPhotoBookDef*>(source);
    if (!source)
        return;
    if (!book) {
        // Flag 16 keeps the pages, and with them the frames the links name.
        if (!(flags & 16))
            ReleaseLinkedFrames();
        TMultiPageDef::Assign(source, flags);
        return;
    }
    ReleaseLinkedFrames();
    Pages.Clear();
    for (int i = 0; i < book->Pages.Count(); ++i) {
        auto page = std::make_unique<TProductPageDef>(this);
        TPageDef* added = page.get();
        // The page is put into the book first and filled afterwards, so it already has its place
        // in this document while its content is copied. The raw pointer stays good because the
        // book now owns the page.
        InsertPage(std::move(page), -1);
        added->Assign(book->Pages.GetItem(i), flags);
    }
    SinglePrintDef = book->SinglePrintDef;
    ExpandInnerPagesAsDoublePages = book->ExpandInnerPagesAsDoublePages;
    ProductId = book->ProductId;
    MinPageCount = book->MinPageCount;
    MaxPageCount = book->MaxPageCount;
    // Dropped first, so that a source without document elements leaves this book without them as
    // well.
    DocumentElements.reset();
    if (book->DocumentElements) {
        DocumentElements = std::make_unique<TPrintDef>(nullptr);
        DocumentElements->Assign(book->DocumentElements.get(), 3);
    }
    HasPageNumbers = book->HasPageNumbers;
    // Only the rectangles the source has are replaced; for the other types this book keeps its
    // own. They are cloned, so neither book depends on the lifetime of the other.
    for (uint8_t type = 0; type < kCutTypeCount; ++type) {
        if (book->CutRects[type])
            SetCutRect(type, book->CutRects[type]->Clone());
    }
    if (!(flags & 1)) {
        BindingType = book->BindingType;
        CountCoverAsPages = book->CountCoverAsPages;
        CoverPageOverlayOptions = book->CoverPageOverlayOptions;
        // Has to come after the page loop: the copied links are resolved by page, area and frame
        // index, and those indices need the new pages in place.
        CopyLinkedPicturesFrom(*book);
        InnerPageOverlayOptions = book->InnerPageOverlayOptions;
        LeadingEmptyPages = book->LeadingEmptyPages;
        PdfHSize = book->PdfHSize;
        PdfVSize = book->PdfVSize;
        TrailingEmptyPages = book->TrailingEmptyPages;
        MaskScaleFactor = book->MaskScaleFactor;
    } else if (OnChange) {
        // Reached only for a copy with flag 1; a full copy does not report a change from here.
        OnChange(this);
    }
}

void TPhotoBookDef::ReleaseLinkedFrames()
{
    // The linked pictures name frames of the pages about to be replaced; kept, they would name
    // freed frames (a copy with flag 1 keeps the links, a load binds only the frames it finds).
    for (TPictureReference* reference : {LinkedPicture1.get(), LinkedPicture2.get()}) {
        // A locked reference is left alone, as it goes by indices instead of a frame pointer. The
        // reference objects themselves stay, so that BindPictureReferences or a copy can replace
        // them later.
        if (reference && !reference->IsLocked())
            reference->Picture = nullptr;
    }
}

void TPhotoBookDef::CopyLinkedPicturesFrom(const TPhotoBookDef& book)
{
    // The first linked frame may hold a reference to itself, made by BindPictureReferences. It is
    // removed through the link while the link still leads to the frame; ReleaseLinkedFrames, if
    // called before, has already cleared that pointer.
    if (LinkedPicture1 && LinkedPicture1->Picture)
        LinkedPicture1->Picture->PictureReference.reset();
    LinkedPicture1.reset();
    LinkedPicture2.reset();
    PictureReferences.clear();
    // The source's references are locked to their page, area and frame indices, which address
    // the same frames in the copied pages.
    auto* source = const_cast<TPhotoBookDef*>(&book);
    // A copy of the list is used for both calls, so exactly the references that were attached are
    // detached again, even if the source's own list changed in between. The const cast is needed
    // because locking alters the source for a moment; it is restored on both ways out.
    const TPictureReferenceList sourceReferences = source->PictureReferences;
    AttachDocument(sourceReferences, source);
    try {
        auto copy = [this](const std::shared_ptr<TPictureReference>& from) -> std::shared_ptr<TPictureReference> {
            if (!from)
                return nullptr;
            auto reference = std::make_shared<TPictureReference>(this);
            // The new reference is locked before it takes over the source's values, so that it
            // receives indices rather than a pointer into the other book. Unlocking it against
            // this book then turns the indices into a frame of the copied pages.
            reference->Lock(this);
            reference->Assign(*from);
            reference->Unlock(this);
            return reference;
        };
        LinkedPicture1 = copy(book.LinkedPicture1);
        LinkedPicture2 = copy(book.LinkedPicture2);
    } catch (...) {
        // The source was handed in as const, so it must not stay locked when copying a link fails;
        // it is detached before the exception goes on.
        DetachDocument(sourceReferences, source);
        throw;
    }
    DetachDocument(sourceReferences, source);
    // The page numbers can be taken over unchanged because Assign copied the pages in the same
    // order.
    LinkedPage1 = book.LinkedPage1;
    LinkedPage2 = book.LinkedPage2;
}

TPrintDef* TPhotoBookDef::GetNextPrintDef(TPrintDef* printArea)
{
    TPrintDef* next = TMultiPageDef::GetNextPrintDef(printArea);
    const TPageDef* page = next ? next->GetOwnerPage() : nullptr;
    // An inner page holds at most a left and a right half, so a third area means a damaged
    // document and stops the walk with an error. Reaching the end, where the base class gives
    // null, is not an error.
    if (page && page->PrintDefs.Count() > 2)
        throw EWOCException::CreateCode(kErrorGeneral, "MPDNPD", QByteArray::number(page->PrintDefs.Count()));
    return next;
}

TPrintDef* TPhotoBookDef::GetPreviousPrintDef(TPrintDef* printArea)
{
    TPrintDef* previous = TMultiPageDef::GetPreviousPrintDef(printArea);
    const TPageDef* page = previous ? previous->GetOwnerPage() : nullptr;
    // The same check as in GetNextPrintDef for walking backwards; the error text differs so that
    // the direction can be told from the message.
    if (page && page->PrintDefs.Count() > 2)
        throw EWOCException::CreateCode(kErrorGeneral, "MPDPPD", QByteArray::number(page->PrintDefs.Count()));
    return previous;
}

// An entry is one item of Pages, the cover included, and stands for two pages. Ten entries with an
// uncounted cover and no editable inner covers give 20 - 2 - 1 - 1 = 16 pages; with both inner
// covers editable they give 18.
int TPhotoBookDef::EntryCountToPageCount(int entries) const
{
    // The cover's two sides are pages only when they count as such; this is the inverse of
    // PageCountToEntryCount.
    return 2 * entries - 2 * (CountCoverAsPages ? 0 : 1) - (EditableInnerCoverFront ? 0 : 1)
           - (EditableInnerCoverBack ? 0 : 1);
}

// For 16 pages with an uncounted cover and no editable inner covers this is (16 + 2) / 2 + 1 = 10
// entries. The integer division rounds down, so 17 pages also give 10 entries, which hold only 16:
// the way back is exact only for page counts that fill their entries.
int TPhotoBookDef::PageCountToEntryCount(int pages) const
{
    return (pages + (EditableInnerCoverFront ? 0 : 1) + (EditableInnerCoverBack ? 0 : 1)) / 2
           + (CountCoverAsPages ? 0 : 1);
}

// The wording follows GetPageKind: kind 0 is the cover, kind 1 is captioned as the opening page,
// kinds 2 and 3 are numbered from the index, and any other kind clears the caption. Pairs get the
// first word from GetPageWords, single pages the second.
void TPhotoBookDef::GetPageCaption(int index, QString& caption, bool withWords)
{
    QString first, second;
    GetPageWords(withWords, first, second);
    const int kind = GetPageKind(index);
    const TPageDef* entry1 = Pages.GetItem(1);
    const bool secondIsSpread = entry1 && entry1->IsSpread();
    auto pair = [&](int a, int b) -> QString { return first + QString::number(a) + u" + " + QString::number(b); };
    switch (kind) {
    case 0:
        caption = Translated("Cover");
        return;
    case 1:
        // A spread in entry 1 reads "2 + 3". A single page there is 1 when the cover does not
        // count. When it does, it is 3, or 2 in a book of single areas, where the cover takes up
        // one number instead of two.
        if (secondIsSpread)
            caption = first + u"2 + 3";
        else
            caption = second + (CountCoverAsPages && !SinglePrintDef ? u"3"_qs : CountCoverAsPages ? u"2"_qs : u"1"_qs);
        return;
    case 2:
    case 3: {
        if (SinglePrintDef) {
            caption = second + QString::number(CountCoverAsPages ? index + 1 : index);
            return;
        }
        // The numbers move on by two if the cover counts or entry 1 is already a spread. Entry 2
        // is then 4 and 5, following "2 + 3" or 3; otherwise it is 2 and 3, following page 1.
        const bool shifted = CountCoverAsPages || secondIsSpread;
        const int a = shifted ? 2 * index : 2 * index - 2;
        const int b = shifted ? 2 * index + 1 : 2 * index - 1;
        const TPageDef* page = Pages.GetItem(index);
        // A page of kind 2 that is not a spread has just one side, so only the lower number of the
        // pair is shown.
        if (kind == 2 && !page->IsSpread())
            caption = second + QString::number(a);
        else
            caption = pair(a, b);
        return;
    }
    default:
        caption.clear();
    }
}



// Gives the range of pictures per page for a density. An index outside 0 to 2 yields 1 to 1 and
// returns before the page is looked at, so it works even for a book without pages.
void TPhotoBookDef::EstimatePicturesPerPage(int densityIndex, int& minimum, int& maximum) const
{
    if (densityIndex < 0 || densityIndex > 2) {
        minimum = maximum = 1;
        return;
    }
    const TPageDef* last = Pages.GetItem(Pages.Count() - 1);
    // Half the last entry's area, thus one page of a spread. A zero area would make each density
    // look like one picture, so it is reported as an error instead.
    const double v = last ? last->HSize * last->VSize / 2 : 0;
    if (v == 0)
        throw std::runtime_error("PageValue undefined in Wizard.");
    // Four fifths of the page count as usable; the lower end allows 1.2 times the area per picture
    // and rounds down, the upper end 0.9 times and rounds to nearest. A 420 by 297 entry gives
    // 62370 per page, 49896 usable: small 3.55 to 4.74, so 3 to 5; medium 2 to 4; large 1 to 2.
    // Neither end drops below 1.
    minimum = std::max(1, static_cast<int>(std::floor(0.8 * v / (1.2 * kDensityArea[densityIndex]))));
    maximum = std::max(1, static_cast<int>(std::nearbyint(0.8 * v / (0.9 * kDensityArea[densityIndex]))));
}

std::unique_ptr<QStringList> TPhotoBookDef::GetPageCountChoices()
{
    if (LayoutDatabasePath.isEmpty())
        throw EWOCException::CreateCode(700, "PSLBI-LAYPNS");
    // A layout for a single picture is demanded up front, whatever densities follow; without one
    // the list is refused altogether.
    if (QuillmarHasLayoutWithPictureCount(LayoutDatabasePath, 1, true) <= 0)
        throw EWOCException::CreateCode(700, "PSLBI-FCBU-NLW1PPP");
    struct Entry {
        QString Text;
        int Index;
    };
    // Entries carry the density index beside the text, because densities can be left out and the
    // position in the list then no longer tells which one is meant.
    std::vector<Entry> entries;
    // Runs from large to small, so the list starts with the fewest pictures per page.
    for (int index = 2; index >= 0; --index) {
        const TPageDef* last = Pages.GetItem(Pages.Count() - 1);
        const double v = last ? last->HSize * last->VSize / 2 : 0;
        // Densities whose unrounded upper end exceeds 8 pictures are left out. With 120000 per
        // page, small comes to 96000 / 10530 = 9.1 and is skipped, while medium at 7.1 stays. A
        // zero area is let through, so that the estimate below raises its error.
        if (v > 0 && 0.8 * v / (0.9 * kDensityArea[index]) > 8)
            continue;
        int low = 1, high = 1;
        EstimatePicturesPerPage(index, low, high);
        bool found = false;
        // One layout anywhere in the range is enough to offer the density; the search stops at the
        // first hit.
        for (int n = low; n <= high && !found; ++n)
            found = QuillmarHasLayoutWithPictureCount(LayoutDatabasePath, n, true) > 0;
        if (!found)
            continue;
        QString text;
        // The leading " (" of all three forms is what DensityOfChoice looks for after the name, so
        // the formats and that function have to change together.
        if (low == 1 && high == 1)
            text = QStringLiteral(" (1 %1)").arg(Translated("Image/Page"));
        else if (low == high)
            text = QStringLiteral(" (%1 %2)").arg(low).arg(Translated("Images/Page"));
        else
            text = QStringLiteral(" (%1 - %2 %3)").arg(low).arg(high).arg(Translated("Images/Page"));
        entries.push_back({text, index});
    }
    if (entries.empty())
        throw EWOCException::CreateCode(700, "PSLBI-NLWASPC");
    // Neighbours that promise the same are thinned: medium goes first, then small.
    for (bool again = true; again;) {
        again = false;
        // After a removal the search starts over, since the erased entry has brought two others
        // together that were not compared before. The loop ends because each round either removes
        // an entry or finds no equal pair.
        for (size_t i = 0; i + 1 < entries.size(); ++i) {
            if (entries[i].Text != entries[i + 1].Text)
                continue;
            size_t drop = entries[i].Index == 1       ? i
                          : entries[i + 1].Index == 1 ? i + 1
                          : entries[i].Index == 0     ? i
                                                      : i + 1;
            entries.erase(entries.begin() + static_cast<long>(drop));
            again = true;
            break;
        }
    }
    auto list = std::make_unique<QStringList>();
    for (const Entry& entry : entries)
        list->append(Translated(kDensityNames[entry.Index]) + entry.Text);
    return list;
}

std::unique_ptr<QStringList> TPhotoBookDef::GetPageCountChoicesWithDefault(int& defaultIndex)
{
    auto list = GetPageCountChoices();
    // The middle entry, the lower one of two; a single entry is the default itself (the formula
    // alone gives -1 there, which selects nothing).
    defaultIndex = std::max(0, static_cast<int>(std::nearbyint(list->size() / 2.0 - 0.01)) - 1);
    return list;
}

// Turns the default entry back into its density index, which differs from the position in the list
// as the list runs from large to small and may have gaps. Errors from building the list are passed
// on.
int TPhotoBookDef::GetDefaultDensityChoice()
{
    int index = -1;
    const auto list = GetPageCountChoicesWithDefault(index);
    return index >= 0 && index < list->size() ? DensityOfChoice(list->at(index)) : -1;
}

int TPhotoBookDef::IndexOfPageCountChoice(int value, const QStringList& list) const
{
    // Needed because DensityOfChoice returns -1 for text it does not know: searching for -1 would
    // otherwise select such an entry. A valid density that was left out of the list also gives -1.
    if (value < 0)
        return -1;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (DensityOfChoice(list.at(i)) == value)
            return static_cast<int>(i);
    }
    return -1;
}

// Finds the linked frames by their tag bits, 256 for the first link and 512 for the second. If
// several frames carry a bit, the last one in page order wins. A link whose bit is not found keeps
// its present reference and page number.
void TPhotoBookDef::BindPictureReferences()
{
    TPictureDef* first = nullptr;
    TPictureDef* second = nullptr;
    for (int p = 0; p < Pages.Count(); ++p) {
        const TPageDef* page = Pages.GetItem(p);
        for (int a = 0; a < page->PrintDefs.Count(); ++a) {
            const TPrintDef* area = page->PrintDefs.GetItem(a);
            for (int f = 0; f < area->PictureDefs.Count(); ++f) {
                TPictureDef* frame = area->PictureDefs.GetItem(f);
                if (frame->Tag & 256) {
                    first = frame;
                    LinkedPage1 = p;
                }
                if (frame->Tag & 512) {
                    second = frame;
                    LinkedPage2 = p;
                }
            }
        }
    }
    if (first) {
        LinkedPicture1 = std::make_shared<TPictureReference>(this);
        LinkedPicture1->SetPicture(first);
    }
    if (second) {
        LinkedPicture2 = std::make_shared<TPictureReference>(this);
        LinkedPicture2->SetPicture(second);
    }
    // The first linked frame also gets a reference of its own that points back at itself, unless
    // it already has one. CopyLinkedPicturesFrom removes it again before the link is dropped.
    if (LinkedPicture1 && LinkedPicture1->Picture && !LinkedPicture1->Picture->PictureReference) {
        TPictureDef* frame = LinkedPicture1->Picture;
        frame->PictureReference = std::make_shared<TPictureReference>(this);
        frame->PictureReference->SetPicture(frame);
    }
}

// ---- Small queries ----

int TPhotoBookDef::GetFixedPageCount() const
{
    // Each editable inner cover adds one page, giving 0 to 2. In a book of single areas the back
    // one is not counted, although BuildInnerCoverPages marks it editable there.
    return (EditableInnerCoverFront ? 1 : 0) + (EditableInnerCoverBack && !SinglePrintDef ? 1 : 0);
}

bool TPhotoBookDef::LastIsSpread() const
{
    const TPageDef* last = Pages.GetItem(Pages.Count() - 1);
    return last && last->IsSpread();
}

bool TPhotoBookDef::SecondIsSpread() const
{
    const TPageDef* second = Pages.GetItem(1);
    return second && second->IsSpread();
}

TLabelDef* TPhotoBookDef::GetCoverAutoTextLabel() const
{
    const TPageDef* cover = Pages.GetItem(0);
    const TPrintDef* area = cover ? cover->PrintDefs.GetItem(0) : nullptr;
    return area ? area->GetFirstAutoTextLabel() : nullptr;
}

namespace {

// The middle of one cover side, taken from its cut rectangle together with the spine's. It is 0 if
// there is no cover area or no rectangle of that type, so callers cannot tell that case from a
// centre at 0.
double CoverCenterX(const TMultiPageDef& book, uint8_t type)
{
    const TPageDef* cover = book.Pages.GetItem(0);
    const TPrintDef* area = cover ? cover->PrintDefs.GetItem(0) : nullptr;
    const TCutRect* rect = book.CutRects[type].get();
    if (!area || !rect)
        return 0;
    double left = 0, top = 0, right = 0, bottom = 0;
    rect->GetBounds(area, book.CutRects[ctCoverSpine].get(), left, top, right, bottom);
    return (left + right) / 2;
}

// The pointers are only borrowed: the document keeps ownership, the position in the array is the
// cut type, and missing types are null. Areas that were given them should drop them with
// FreeCutRects when the layout work is done, as the methods below do.
std::array<TCutRect*, kCutTypeCount> RectPointers(const TMultiPageDef& document)
{
    std::array<TCutRect*, kCutTypeCount> rects{};
    for (size_t i = 0; i < rects.size(); ++i)
        rects[i] = document.CutRects[i].get();
    return rects;
}

} // namespace

double TPhotoBookDef::GetBackCoverCenterX() const { return CoverCenterX(*this, ctCoverBack); }
double TPhotoBookDef::GetFrontCoverCenterX() const { return CoverCenterX(*this, ctCoverFront); }

int TPhotoBookDef::AddPictureReference(TPictureReference* reference)
{
    // The list stores the plain pointer, and the returned index holds only until the list is
    // changed; CopyLinkedPicturesFrom, for one, clears it.
    PictureReferences.push_back(reference);
    return static_cast<int>(PictureReferences.size()) - 1;
}

void TPhotoBookDef::ClearCover()
{
    TPageDef* cover = Pages.GetItem(0);
    // Only the first area of a page marked as cover is cleared, so a document whose first page is
    // an inner page is left as it is.
    if (cover && cover->IsCover && cover->PrintDefs.Count() > 0)
        cover->PrintDefs.GetItem(0)->ClearPhoto(true);
}

// Fills in the page numbers for the sides the area covers. Text comes back unchanged if the area
// is not part of a page in a document, since there is no index to number from.
QString TPhotoBookDef::ReplacePageNumbers(const TPrintDef* area, const QString& text) const
{
    const TPageDef* page = area ? area->GetPageDef() : nullptr;
    if (!page || !page->GetDocument())
        return text;
    // Entry 1 holds page 1 on its right, so counting starts one entry later: for index 2, p is 1,
    // the left page is 2 and the right page 3. Whether the cover counts as pages plays no part
    // here, unlike in GetPageCaption.
    const int p = page->GetPageIndex() - 1;
    QString right, left;
    // Bit 2 is a right half, bit 1 a left half and bit 4 a whole spread, so the spread bit is in
    // both masks. The placeholder of a side the area does not cover is replaced by nothing.
    if (area->Tag & 0x6)
        right = QString::number(2 * p + 1);
    if (area->Tag & 0x5)
        left = QString::number(2 * p);
    QString result = text;
    result.replace(QLatin1String("{rPageNo}"), right);
    result.replace(QLatin1String("{lPageNo}"), left);
    return result;
}

// ---- Page count ----

void TPhotoBookDef::SetPageCount(int pages, int fontSize, double coverAreaWidth, double coverPageWidth,
                                 double spineWidth)
{
    // Odd counts are rounded up: 24 pages need 12 + 2 = 14 entries, 25 pages need 15. A book of
    // single areas has one entry per page plus the cover.
    const int entries = SinglePrintDef ? pages + 1 : (pages + 1) / 2 + 2;
    if (Pages.Count() < entries)
        GrowTo(entries);
    else if (Pages.Count() > entries)
        ShrinkTo(entries);
    // Called even if the number of entries is already right, because the spine and cover widths
    // may still differ.
    SetCoverSizes(fontSize, coverAreaWidth, coverPageWidth, spineWidth);
}

void TPhotoBookDef::AdjustPageCount(bool grow, bool shrink)
{
    if (grow) {
        const int needed = PageCountToEntryCount(MinPageCount);
        // An empty book is left empty; there would be no last page to insert in front of.
        while (Pages.Count() > 0 && Pages.Count() < needed) {
            auto page = std::make_unique<TProductPageDef>(this);
            // New pages go in before the last entry, so the book keeps its ending, and take the
            // layout of the entry just before it. With only two entries that one would be the
            // cover, so the new page stays plain.
            if (Pages.Count() > 2)
                page->AssignLayout(Pages.GetItem(Pages.Count() - 2));
            InsertPage(std::move(page), Pages.Count() - 1);
        }
    }
    if (shrink) {
        // The cover and one page remain however small the maximum is. A maximum of 100 pages with
        // an uncounted cover and no editable inner covers allows 102 / 2 + 1 = 52 entries.
        const int allowed = std::max(PageCountToEntryCount(MaxPageCount), 2);
        const bool rtl = ReadDirection == 1;
        while (Pages.Count() > allowed) {
            const TPageDef* last = Pages.GetItem(Pages.Count() - 1);
            TPageDef* before = Pages.GetItem(Pages.Count() - 2);
            // The page before becomes the last page: it keeps the half of a last page.
            if (!last->IsDoublePage() && before->PrintDefs.Count() > 1) {
                before->DeletePrintDef(rtl ? 0 : 1);
                before->Tag = last->Tag;
            }
            DeletePage(Pages.Count() - 1);
        }
    }
}

void TPhotoBookDef::SetPageCountLimits(int minimum, int maximum, bool grow, bool shrink)
{
    // The limits are stored first because AdjustPageCount reads them from the book. With both
    // switches off only the limits change and the pages stay.
    MinPageCount = minimum;
    MaxPageCount = maximum;
    AdjustPageCount(grow, shrink);
}

int TPhotoBookDef::RemoveInnerEmptyPages(bool remove)
{
    int count = 0;
    bool contentFollows = false;
    // Going backwards lets a page be deleted without shifting those still to be visited. Entries 0
    // and 1 are not touched. Empty pages after the last content do not count as inner ones: with
    // content in 2 and 5 of entries 0 to 6, pages 3 and 4 count and page 6 does not.
    for (int i = Pages.Count() - 1; i >= 2; --i) {
        if (!HasNoContent(Pages.GetItem(i))) {
            contentFollows = true;
            continue;
        }
        if (!contentFollows)
            continue;
        ++count;
        // Without the switch the method is a plain count, so a caller can ask first and remove
        // later.
        if (remove)
            DeletePage(i);
    }
    return count;
}

int TPhotoBookDef::CountTrailingEmptyPages() const
{
    const int count = Pages.Count();
    if (count < 2)
        return 0;
    const TPageDef* last = Pages.GetItem(count - 1);
    // A last entry with just one half cannot be judged alone, so counting starts at the entry
    // before it. If it has two areas, or the book has single areas, the last entry itself is the
    // first one examined.
    const int k = SinglePrintDef || last->PrintDefs.Count() > 1 ? 1 : 2;
    int empty = 0;
    int index = count - k;
    for (; index > 1 && HasNoContent(Pages.GetItem(index)); --index)
        ++empty;
    const TPrintDef* lastFirst = last->PrintDefs.GetItem(0);
    const TPageDef* stop = Pages.GetItem(index);
    // The empty half at the end and the empty second half of the page where counting stopped make
    // up one more entry. With eight entries ending in an empty half, entries 5 and 6 empty and
    // entry 4 filled only in its first area, the result is 2 + 1 = 3.
    if (lastFirst && !lastFirst->HasContent() && index > 1 && stop && stop->PrintDefs.Count() == 2
        && !stop->PrintDefs.GetItem(1)->HasContent() && last->PrintDefs.Count() < 2)
        ++empty;
    return empty;
}

void TPhotoBookDef::DeleteTrailingEmptyPages(int minIndex)
{
    while (minIndex < GetPageCount()) {
        const TPageDef* last = Pages.GetItem(Pages.Count() - 1);
        // As in CountTrailingEmptyPages, a closing single half is stepped over: the entry before
        // it is deleted, and the half stays as the end of the book.
        const int k = SinglePrintDef || last->PrintDefs.Count() > 1 ? 1 : 2;
        const int index = Pages.Count() - k;
        // The cover stays whatever the count says.
        if (index < 1 || !HasNoContent(Pages.GetItem(index)))
            break;
        DeletePage(index);
    }
    // Continues only if the loop stopped two above the wanted count, where no whole empty entry
    // could be removed but two empty halves may still be left.
    if (GetPageCount() != minIndex + 2 || Pages.Count() < 3)
        return;
    const TPageDef* last = Pages.GetItem(Pages.Count() - 1);
    TPageDef* before = Pages.GetItem(Pages.Count() - 2);
    const TPrintDef* lastFirst = last->PrintDefs.GetItem(0);
    const TPrintDef* beforeSecond = before->PrintDefs.GetItem(1);
    if (!lastFirst || lastFirst->HasContent() || !beforeSecond || beforeSecond->HasContent())
        return;
    // The closing half goes first, then the empty second area of the page before it, which thereby
    // becomes the new single-sided end.
    DeletePage(Pages.Count() - 1);
    before->DeletePrintDef(1);
    // The page now has only its left half, so the right and spread bits are cleared: a tag of 7
    // becomes 1.
    before->Tag = (before->Tag & ~0x6) | 0x1;
}

// ---- Cover and layouts ----

bool TPhotoBookDef::SetCoverSizes(int fontSize, double coverAreaWidth, double coverPageWidth, double spineWidth)
{
    // Without a real spine width nothing is changed, not even the label's font size. SetPageCount
    // depends on this when it is called without cover measures.
    if (spineWidth <= 1e-6)
        return false;
    bool changed = false;
    if (SpineWidth != spineWidth) {
        SpineWidth = spineWidth;
        changed = true;
    }
    TPageDef* cover = Pages.GetItem(0);
    if (!cover)
        return changed;
    if (cover->HSize != coverPageWidth) {
        cover->SetHSize(coverPageWidth);
        changed = true;
    }
    TPrintDef* area = cover->PrintDefs.GetItem(0);
    if (area && area->HSize != coverAreaWidth) {
        const double oldWidth = area->HSize;
        // The copy keeps the elements at the old width while the area itself takes the new one.
        // The layout is recalculated on the copy, so the cover's own elements stay untouched until
        // it is known that a new layout exists.
        auto copy = std::make_unique<TPrintDef>(nullptr);
        copy->Assign(area, 3);
        area->SetHSize(coverAreaWidth);
        const auto rects = RectPointers(*this);
        area->AssignCutRects(rects, true, false);
        copy->AssignCutRects(rects, true, false);
        area->GetCutRect(ctCoverSpine);
        TPrintDef* relaid = copy.get();
        const bool recalculated = RecalcLayoutIfNeeded(relaid, cover, false);
        // The rectangles belong to the book and were only lent for the calculation, so both areas
        // give them back before the copy is assigned.
        area->FreeCutRects();
        copy->FreeCutRects();
        if (recalculated) {
            // The assignment replaces the cover's frames. The references are attached around it so
            // that they survive by index, and the links are then bound anew from the tags.
            AttachDocument(PictureReferences, this);
            area->Assign(copy.get(), 3);
            cover->FitBackgroundPhotos();
            DetachDocument(PictureReferences, this);
            BindPictureReferences();
        } else {
            // A cover the conversion mode keeps is not relaid: its elements are resized with
            // it, so the area still takes the new width.
            area->SetHSize(oldWidth);
            area->ResizeWithElements(true, esmNone, coverAreaWidth, area->VSize, true, -2);
            cover->FitBackgroundPhotos();
        }
        changed = true;
    }
    if (TLabelDef* label = area ? area->GetFirstAutoTextLabel() : nullptr; label && label->Font) {
        const int current = label->Font->GetSize();
        // A larger size is taken over only by a label still at the recorded size, a smaller one by
        // each label above it. Going from 12 to 14, a label at 12 becomes 14 and one at 10 stays;
        // going from 14 to 10, labels at 12 and 14 become 10 and one at 8 stays.
        if ((fontSize > CoverLabelFontSize && current == CoverLabelFontSize)
            || (fontSize < CoverLabelFontSize && current > fontSize)) {
            label->Font->SetSize(fontSize);
            label->Relayout();
            changed = true;
        }
    }
    // Recorded even if there is no label or it was left alone, since the next call compares
    // against this value.
    CoverLabelFontSize = fontSize;
    return changed;
}

// Replaces entry 1 by three pages, a first, a middle and a last one, built in its size. The given
// cover area, if any, is also laid out onto the cover.
void TPhotoBookDef::BuildInnerCoverPages(const TPrintDef* coverArea)
{
    const bool rtl = ReadDirection == 1;
    TPageDef* cover = Pages.GetItem(0);
    if (rtl && cover)
        cover->MirrorDecorations();
    // The flags are set before any page is built, as the loop below reads them to decide which
    // halves exist.
    if (SinglePrintDef) {
        EditableInnerCoverFront = false;
        EditableInnerCoverBack = true;
    }
    const TPageDef* first = Pages.GetItem(1);
    if (!first)
        return;
    // The size is copied out before the page is deleted, because the pointer is no longer valid
    // after that.
    const double w = first->HSize, h = first->VSize;
    DeletePage(1);

    if (coverArea && cover && cover->PrintDefs.Count() > 0) {
        TPrintDef* target = cover->PrintDefs.GetItem(0);
        target->AssignCutRects(RectPointers(*this), true, false);
        auto copy = std::make_unique<TPrintDef>(nullptr);
        copy->Assign(coverArea, 3);
        // The label is reduced before the layout is calculated, so the calculation already works
        // with the final font size. A smaller label keeps its size.
        if (TLabelDef* label = copy->GetFirstAutoTextLabel();
            label && label->Font && CoverLabelFontSize > 0 && label->Font->GetSize() > CoverLabelFontSize)
            label->Font->SetSize(CoverLabelFontSize);
        TPrintDef* relaid = copy.get();
        RecalcLayoutIfNeeded(relaid, cover, false);
        target->Assign(copy.get(), 3);
        target->FreeCutRects();
    }

    // Halves on the left (bit 0) and right (bit 1) page; the single side is the right one for
    // books read left to right.
    const int32_t singleSide = rtl ? 1 : 2;
    const int32_t otherSide = rtl ? 2 : 1;
    // Side 1 is the left half, 2 the right half and 4 the whole page. With a width of 420 the
    // halves are 210 wide, centred at 105 and 315, and a full area is centred at 210. The side is
    // also added to the page's tag, which thus collects what the page holds.
    auto addArea = [&](TPageDef* page, int32_t side) {
        auto area = std::make_unique<TPrintDef>(page);
        const bool full = side == 4;
        area->SetHSize(full ? w : w / 2);
        area->SetVSize(h);
        area->SetHCenter(full ? w / 2 : side == 1 ? w / 4 : 3 * w / 4);
        area->SetVCenter(h / 2);
        area->Tag = side;
        page->Tag |= side;
        page->InsertPrintDef(std::move(area), -1);
    };
    for (int kind = 0; kind < 3; ++kind) {
        auto page = std::make_unique<TProductPageDef>(this);
        page->SetHSize(w);
        page->SetVSize(h);
        page->SetHCenter(w / 2);
        page->SetVCenter(h / 2);
        page->Tag = 0;
        TPageDef* built = page.get();
        InsertPage(std::move(page), -1);
        // The first page has its single side and gets the other only if the inner front cover is
        // editable. The last page mirrors this: the other side belongs to the book, the single
        // side to the inner back cover.
        if (kind == 0) {
            if (EditableInnerCoverFront)
                addArea(built, otherSide);
            addArea(built, singleSide);
        } else if (kind == 1) {
            if (SinglePrintDef) {
                addArea(built, singleSide);
            } else if (ExpandInnerPagesAsDoublePages) {
                addArea(built, 4);
            } else {
                addArea(built, 1);
                addArea(built, 2);
            }
        } else {
            // A book of single areas has its back inner cover editable (set above), so its last
            // page still gets the half on the single side.
            if (!SinglePrintDef)
                addArea(built, otherSide);
            if (EditableInnerCoverBack)
                addArea(built, singleSide);
        }
        // Two halves (3) and one full area (4) both end as 7, so later tests see a spread either
        // way. A page with one half keeps 1 or 2.
        if ((built->Tag & 0x3) == 0x3)
            built->Tag |= 0x4;
        if (built->Tag & 0x4)
            built->Tag |= 0x3;
    }
}

// Changes the given area so that it fits the page, and returns 1 if it did, 0 if there was nothing
// to fit or nothing to do. The page itself is not altered.
int TPhotoBookDef::AdaptLayoutToPage(TPrintDef* area, TPageDef* page, bool isLeft)
{
    if (!area || !page || page->PrintDefs.Count() == 0)
        return 0;
    TPrintDef* target = page->PrintDefs.GetItem(0);
    if (!page->IsDoublePage() && !isLeft && page->PrintDefs.Count() > 1)
        target = page->PrintDefs.GetItem(1);
    // The width is put in the area's own terms before comparing: a half meant for a 420 wide
    // double area is measured against 210, and a double area meant for a 210 wide half against
    // 420.
    double width = target->HSize;
    if (target->IsDoublePage() && !area->IsDoublePage())
        width /= 2;
    else if (!target->IsDoublePage() && area->IsDoublePage())
        width *= 2;
    // In conversion mode 0 only areas with a netto layout are fitted; all others stay as they are.
    if (ConversionMode == 0 && !area->IsNettoLayout)
        return 0;
    // Compared in single precision, so tiny differences in the double values do not trigger a
    // resize.
    if (static_cast<float>(area->HSize) == static_cast<float>(width)
        && static_cast<float>(area->VSize) == static_cast<float>(target->VSize))
        return 0;
    const TCutRect* rect = CutRects[isLeft ? ctInnerLeft : ctInnerRight].get();
    const TCutRect empty(ctInnerLeft);
    if (!rect)
        rect = &empty;
    double left = 0, top = 0, right = 0, bottom = 0;
    rect->GetBounds(target, nullptr, left, top, right, bottom);
    // A half is first scaled to the space inside the cut rectangle and moved to its corner. The
    // last resize then gives it the full size but passes false as its first argument, as the
    // elements are already in place. A double area skips this step and is scaled directly.
    if (!area->IsDoublePage()) {
        area->ResizeWithElements(true, esmNone, right - left, bottom - top, true, -2);
        area->MoveElements(static_cast<float>(left), static_cast<float>(top));
    }
    area->ResizeWithElements(area->IsDoublePage(), esmNone, width, target->VSize, true, -2);
    return 1;
}

bool TPhotoBookDef::AdaptFrom(TMultiPageDef* source, const TPhotobookSizeList* sizes, int option)
{
    auto* other = dynamic_cast<TPhotoBookDef*>(source);
    if (!other || other->Pages.Count() <= 1 || other->Pages.GetItem(0)->PrintDefs.Count() == 0)
        return true;
    // The spine comes from the size table for this book's page count if one matches, otherwise
    // from the book itself.
    double spine = SpineWidth;
    if (sizes) {
        if (const TPhotobookSize* size = sizes->FindForPageCount(EntryCountToPageCount(Pages.Count())))
            spine = size->SpineWidth;
    }
    // The other book is changed as well: it takes over the conversion mode, and its cover is
    // brought to this book's spine, so that spine width alone does not count as a difference. With
    // spines of 12 and 10, its cover page and area each become 2 wider.
    other->ConversionMode = ConversionMode;
    const double d = spine - other->SpineWidth;
    TPageDef* otherCover = other->Pages.GetItem(0);
    other->SetCoverSizes(CoverLabelFontSize, otherCover->PrintDefs.GetItem(0)->HSize + d, otherCover->HSize + d,
                         spine);
    const int firstContent = GetFirstContentPageIndex();
    if (other->ReducedDef) {
        // A reduced definition may lack the area on its first content page. It gets a right half,
        // so the comparison below finds a page built as usual.
        TPageDef* page = other->Pages.GetItem(other->GetFirstContentPageIndex());
        if (page && page->PrintDefs.Count() == 0) {
            auto half = std::make_unique<TPrintDef>(page);
            TPrintDef* added = half.get();
            page->InsertPrintDef(std::move(half), -1);
            added->MakeRightHalf();
        }
    }

    // Option 0 only compares and leaves this book's pages as they are; any other value also adapts
    // them. In both cases the result tells whether the sizes matched beforehand, not whether they
    // match now.
    const bool adapt = option != 0;
    bool equal = true;
    const auto rects = RectPointers(*this);
    // Only pages both books have are compared, so a different number of pages does not make them
    // unequal. Pages between the cover and the first content page are skipped.
    for (int p = 0; p < Pages.Count() && p < other->Pages.Count(); ++p) {
        if (p > 0 && p < firstContent)
            continue;
        TPageDef* page = Pages.GetItem(p);
        TPageDef* target = other->Pages.GetItem(p);
        if (!SameSize(page->HSize, target->HSize) || !SameSize(page->VSize, target->VSize)) {
            // A different cover page size is adapted but not counted as a difference; the cover's
            // area is still judged below.
            if (p != 0)
                equal = false;
            if (adapt) {
                page->SetHSize(target->HSize);
                page->SetVSize(target->VSize);
                for (int a = 0; a < page->PrintDefs.Count(); ++a) {
                    TPrintDef* area = page->PrintDefs.GetItem(a);
                    // A lone area marked as both halves becomes a true double area if the other
                    // book has one in that place, so 3 or 7 turns into 4. This comes before the
                    // centre is set, which depends on the kind of area.
                    if ((area->Tag & 0x3) == 0x3 && page->PrintDefs.Count() == 1 && target->HasOneDoublePageArea())
                        area->Tag = (area->Tag & ~0x7) | 0x4;
                    const double factor = area->IsDoublePage() || p == 0 ? 0.5 : area->IsLeftPage() ? 0.25 : 0.75;
                    area->SetHCenter(target->HSize * factor);
                    area->SetVCenter(target->VSize / 2);
                }
            }
        }
        const int areaCount = p == 0 ? std::min(1, page->PrintDefs.Count()) : page->PrintDefs.Count();
        for (int a = 0; a < areaCount; ++a) {
            TPrintDef* area = page->PrintDefs.GetItem(a);
            const double width = p == 0 || area->IsDoublePage() ? target->HSize : target->HSize / 2;
            if (SameSize(area->HSize, width) && SameSize(area->VSize, target->VSize))
                continue;
            equal = false;
            if (!adapt)
                continue;
            const bool isLeft = area->IsLeftPage();
            area->AssignCutRects(rects, p == 0, isLeft);
            TPrintDef* relaid = area;
            // If the layout is not recalculated, the elements are simply scaled to the new size,
            // so the area ends up with the other book's measures in either case.
            if (!RecalcLayoutIfNeeded(relaid, target, isLeft))
                area->ResizeWithElements(true, esmNone, width, target->VSize, true, -2);
            area->FreeCutRects();
        }
        if (adapt)
            page->FitBackgroundPhotos();
    }
    return equal;
}

// The flags serve as the option of AdaptFrom: 0 leaves this book's pages alone. The definition is
// not constant because its cover and conversion mode are adjusted for the comparison.
bool TPhotoBookDef::CheckAgainstDefinition(TPhotoBookDef& definition, const TPhotobookSizeList* sizes, int flags)
{
    return AdaptFrom(&definition, sizes, flags);
}

bool TPhotoBookDef::ListDefinitionProblems(const TPhotoBookDef& definition, QStringList& problems) const
{
    // The range is the definition's: the book's own copy of it dates from when it was designed.
    const int pages = EntryCountToPageCount(Pages.Count());
    // Both limits are included. The page count, in contrast, follows this book's own cover
    // settings: ten entries with an uncounted cover and no editable inner covers are 16 pages.
    if (pages >= definition.MinPageCount && pages <= definition.MaxPageCount)
        return true;
    problems << QStringLiteral("The book has %1 pages; %2 to %3 pages can be ordered.")
                    .arg(pages)
                    .arg(definition.MinPageCount)
                    .arg(definition.MaxPageCount);
    return false;
}

// Changes this book's pages to suit the inner covers and areas of the other book, which is only
// read. True means nothing had to be changed. Messages and removed files are optional; without
// them the pages are changed all the same.
bool TPhotoBookDef::PrepareConversionFrom(TMultiPageDef* source, QStringList* messages, QStringList* removedFiles)
{
    auto* other = dynamic_cast<TPhotoBookDef*>(source);
    if (!other)
        return true;
    bool unchanged = true;
    bool listOpen = false;
    // The list is opened with the first message only, so a conversion without remarks adds
    // nothing. The result is marked as changed even if nobody collects messages.
    auto say = [&](const char* text) {
        unchanged = false;
        if (!messages)
            return;
        if (!listOpen)
            messages->append(QStringLiteral("<ul>"));
        listOpen = true;
        messages->append(u"<li>"_qs + QString::fromLatin1(text));
    };
    QStringList dropped;
    // File names are collected before the area is deleted, since its frames go with it.
    auto removeArea = [&](TPageDef* page, int index) {
        const TPrintDef* area = page->PrintDefs.GetItem(index);
        for (int f = 0; f < area->PictureDefs.Count(); ++f) {
            const QString file = area->PictureDefs.GetItem(f)->Photo->File;
            if (!file.isEmpty())
                dropped.append(file);
        }
        page->DeletePrintDef(index);
    };
    // Keeps the first area of the side; the others go. A page with fewer than two areas stays.
    auto keepOnly = [&](TPageDef* page, bool wantRight) {
        if (page->PrintDefs.Count() < 2)
            return false;
        int keep = -1;
        for (int a = 0; a < page->PrintDefs.Count() && keep < 0; ++a) {
            const TPrintDef* area = page->PrintDefs.GetItem(a);
            if (wantRight ? area->IsRightPage() : area->IsLeftPage())
                keep = a;
        }
        // Deleting from the end keeps the index of the kept area valid until it has been passed.
        // If no area lies on the wanted side, all of them are removed.
        for (int a = page->PrintDefs.Count() - 1; a >= 0; --a) {
            if (a != keep)
                removeArea(page, a);
        }
        return true;
    };
    auto addHalf = [&](TPageDef* page, bool left) {
        auto half = std::make_unique<TPrintDef>(page);
        half->SetHSize(page->HSize / 2);
        half->SetVSize(page->VSize);
        half->SetHCenter(page->HSize * (left ? 0.25 : 0.75));
        half->SetVCenter(page->VSize / 2);
        half->Tag = left ? 1 : 2;
        // A left half goes to the front and a right half to the end, so the areas stay in order
        // from left to right.
        page->InsertPrintDef(std::move(half), left ? 0 : -1);
        say("A non editable inner page was detected. Page has been made editable.");
    };

    if (!SinglePrintDef && !other->EditableInnerCoverFront && Pages.Count() > 1 && keepOnly(Pages.GetItem(1), true))
        say("The first page has been removed and it's elements have been moved to the clipboard.");
    // The last entry is not treated as an inner page, and if the other book's inner back cover is
    // not editable, the entry before it is left out as well.
    const int end = other->EditableInnerCoverBack ? Pages.Count() - 1 : Pages.Count() - 2;
    for (int i = 2; i < end; ++i) {
        TPageDef* page = Pages.GetItem(i);
        if (page->IsSpread() && page->PrintDefs.Count() > 1) {
            // Double areas are removed from pages that also hold others. If a single half is left,
            // the opposite one is added, unless the other book works with single areas.
            for (int a = page->PrintDefs.Count() - 1; a >= 0; --a) {
                if (page->PrintDefs.GetItem(a)->IsDoublePage())
                    removeArea(page, a);
            }
            if (page->PrintDefs.Count() == 1 && !other->SinglePrintDef)
                addHalf(page, !page->PrintDefs.GetItem(0)->IsLeftPage());
        } else if (page->PrintDefs.Count() == 0) {
            addHalf(page, page->IsLeftTag());
        }
    }
    if (!other->EditableInnerCoverBack && Pages.Count() > 2 && keepOnly(Pages.GetItem(Pages.Count() - 1), false))
        say("The last page has been removed and it's elements have been moved to clipboard.");
    if (listOpen)
        messages->append(QStringLiteral("</ul>"));
    if (removedFiles) {
        for (const QString& file : dropped) {
            // Checked only after all areas are gone: a picture that is still used elsewhere in the
            // book is not reported, and a file used several times is listed once.
            if (!FindPhotoByFileName(file) && !removedFiles->contains(file))
                removedFiles->append(file);
        }
    }
    return unchanged;
}

bool TPhotoBookDef::SaveCoverThumbnail(int size, const QString& file)
{
    TPageDef* cover = Pages.GetItem(0);
    const auto& render = CoverRenderer();
    if (!cover || !render || size <= 0 || cover->HSize <= 0 || cover->VSize <= 0)
        return false;
    // The given size is the longer side and the other follows the cover's proportions, at least 1
    // pixel. A 420 by 297 cover at size 200 becomes 200 by 141.
    const bool wide = cover->HSize >= cover->VSize;
    const int width = wide ? size : std::max(1, static_cast<int>(std::nearbyint(size * cover->HSize / cover->VSize)));
    const int height = wide ? std::max(1, static_cast<int>(std::nearbyint(size * cover->VSize / cover->HSize))) : size;
    const QImage image = render(cover, width, height);
    if (image.isNull())
        return false;
    if (!GetImageUtils().SaveBitmapAsJPG(image.convertToFormat(QImage::Format_RGB32), file, 95, 0, 0))
        return false;
    // The finished thumbnail is made read-only. Whether that worked is not checked, so true means
    // only that the picture was saved.
    QFile::setPermissions(file, QFile::permissions(file) & ~(QFile::WriteOwner | QFile::WriteUser | QFile::WriteGroup
                                                             | QFile::WriteOther));
    return true;
}

} // namespace woc

namespace woc {

namespace {

// Takes the pictures and labels out of an area but leaves the area itself, so that GrowTo can turn
// a copied page into an empty one of the same shape.
void ClearElements(TPrintDef* area)
{
    area->ClearPictureDefs(false);
    area->ClearLabelDefs();
    area->SetOstrevoEnabled(true);
}

} // namespace

// Appends pages while keeping the kind of ending the book had, a spread or a single half. The old
// last page is completed first, as it turns into an inner page, and the new last page is cut back
// at the end. Fewer than two entries offer no pattern, so nothing happens.
void TPhotoBookDef::GrowTo(int entries)
{
    const int n = Pages.Count();
    if (n < 2)
        return;
    TPageDef* last = Pages.GetItem(n - 1);
    const bool wasSpread = last->IsDoublePage();
    const bool rtl = ReadDirection == 1;
    const int32_t singleBit = rtl ? 1 : 2;
    std::unique_ptr<TPrintDef> templateArea;
    if (last->PrintDefs.Count() == 1 && !last->PrintDefs.GetItem(0)->IsDoublePage()) {
        TPrintDef* old = last->PrintDefs.GetItem(0);
        // In a book of double areas the closing half is replaced by a full one. A copy of the half
        // is kept as the pattern for the new ending.
        if (ExpandInnerPagesAsDoublePages) {
            templateArea = std::make_unique<TPrintDef>(nullptr);
            templateArea->Assign(old, 3);
            last->Tag = 7;
            last->ClearPrintDefs(false);
            last->AddMissingDoubleArea();
        } else if (!SinglePrintDef) {
            // The missing half of the last spread, empty, with the layout of the other half.
            auto half = std::make_unique<TPrintDef>(last);
            half->AssignLayout(old);
            ClearElements(half.get());
            // The missing half is the right one, centred at three quarters of the width, or the
            // left one at a quarter in books read right to left.
            half->SetHCenter(last->HSize * (rtl ? 0.25 : 0.75));
            half->SetVCenter(last->VSize / 2);
            half->Tag = singleBit;
            last->InsertPrintDef(std::move(half), rtl ? 0 : 1);
            last->Tag |= singleBit | 4;
        }
    }
    while (Pages.Count() < entries) {
        auto page = std::make_unique<TProductPageDef>(this);
        // The number of entries before growing is used throughout, so each new page takes its
        // layout from the same original page and its tag from the old last page, which by now is a
        // full spread if it was completed above.
        page->AssignLayout(Pages.GetItem(n - 2));
        for (int a = 0; a < page->PrintDefs.Count(); ++a)
            ClearElements(page->PrintDefs.GetItem(a));
        page->Tag = Pages.GetItem(n - 1)->Tag;
        InsertPage(std::move(page), -1);
    }
    last = Pages.GetItem(Pages.Count() - 1);
    // The book ended on a half, so the new last page loses the half that was missing before: the
    // first area when reading right to left, otherwise the second.
    if (last->PrintDefs.Count() == 2 && !wasSpread)
        last->DeletePrintDef(rtl ? 0 : 1);
    // A double area cannot be cut in two, so it is swapped for the saved half, emptied of its
    // elements because the original content is still on the old last page.
    if (last->PrintDefs.Count() == 1 && !wasSpread && last->PrintDefs.GetItem(0)->IsDoublePage() && templateArea) {
        last->DeletePrintDef(0);
        auto copy = std::make_unique<TPrintDef>(last);
        copy->Assign(templateArea.get(), 3);
        ClearElements(copy.get());
        last->InsertPrintDef(std::move(copy), -1);
    }
    // A spread carries all three bits, 7. A closing half is the left one (1), or the right one (2)
    // when reading right to left. The tags of single-area books are left as they are.
    if (!SinglePrintDef)
        last->Tag = wasSpread ? (last->Tag | 7) : ((last->Tag & ~7) | (rtl ? 2 : 1));
}

void TPhotoBookDef::ShrinkTo(int entries)
{
    if (Pages.Count() <= entries || entries < 1)
        return;
    const bool wasSpread = Pages.GetItem(Pages.Count() - 1)->IsDoublePage();
    const bool rtl = ReadDirection == 1;
    std::unique_ptr<TPrintDef> kept;
    // The closing half is copied before its page is deleted. It is created for the page that will
    // be last afterwards, since that is where it may be inserted.
    if (!wasSpread && Pages.GetItem(Pages.Count() - 1)->PrintDefs.Count() > 0) {
        kept = std::make_unique<TPrintDef>(Pages.GetItem(entries - 1));
        kept->Assign(Pages.GetItem(Pages.Count() - 1)->PrintDefs.GetItem(0), 3);
    }
    // Pages are taken from the end, together with whatever they contain.
    while (Pages.Count() > entries)
        DeletePage(Pages.Count() - 1);
    TPageDef* last = Pages.GetItem(Pages.Count() - 1);
    if (!wasSpread) {
        // The new last page keeps one half only, on the same side as the old ending.
        while (last->PrintDefs.Count() > 1)
            last->DeletePrintDef(rtl ? 0 : last->PrintDefs.Count() - 1);
        // If what is left is one double area, the saved closing half takes its place, here with
        // its content. Otherwise the page's own half stays and the copy is discarded.
        if (kept && last->HasOneDoublePageArea()) {
            last->DeletePrintDef(0);
            last->InsertPrintDef(std::move(kept), -1);
        }
    }
    // The same tags as at the end of GrowTo, so a book has the same marks on its last page
    // whichever way it reached its length.
    if (!SinglePrintDef)
        last->Tag = wasSpread ? (last->Tag | 7) : ((last->Tag & ~7) | (rtl ? 2 : 1));
}



} // namespace woc
