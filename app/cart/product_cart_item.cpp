/*
 * Keeps the page document behind a product cart item and rebuilds it when the product changes.
 * ApplyProduct is the centre: it settles on a leaf product, copies the catalogue's template pages,
 * carries the customer's photos and texts over from the old pages and only then drops those. The
 * carrying functions pair pages, print areas, frames and labels by index, up to the smaller count
 * on either side. Validation, page count and XML storage read the same document, except for
 * calendars and DVD shows, which are counted and checked by other means. The free functions at the
 * end change the pages of a document that already exists.
 */
#include "app/cart/product_cart_item.h"

#include "app/cart/document_files.h"
#include "app/cart/product_mask_painter.h"
#include "app/catalogue/product_item.h"
#include "foundation/errors/woc_error.h"
#include "foundation/text/utf8_string_list.h"
#include "foundation/xml/xml_doc.h"
#include "foundation/xml/xml_dom.h"
#include "model/documents/dvd_show_document.h"
#include "model/documents/multi_page_def.h"
#include "model/documents/product_documents.h"
#include "model/elements/label_def.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <QPainter>

#include <cmath>
#include <vector>

namespace woc {

namespace {

constexpr char kSaveToTag[] = "WOCProdCls_2_0.TProductCartItemData.SaveTo";
constexpr char kLoadFromTag[] = "WOCProdCls_2_0.TProductCartItemData.LoadFrom";

// One counter for the whole process. It is empty until SetDVDShowPictureCounter is called, and
// TDVDShowCartItemData::Validate then uses the show's own limits.
TDVDShowPictureCounter& DVDShowCounter()
{
    static TDVDShowPictureCounter counter;
    return counter;
}

// Items of these classes take their page count from PageCount and are validated from their
// document file, not from the pages in Document.
bool IsCustomDocumentClass(TDocumentClass cls)
{
    return cls == TDocumentClass::CalendarDocument || cls == TDocumentClass::DVDShowDocument;
}

// A copy of the template page's class and content.
std::unique_ptr<TPageDef> CopyPage(const TPageDef& source, TModelObject* owner)
{
    return source.CreateCopy(owner);
}

// Month pictures of a calendar page with individual months: the first print area takes the
// page's own picture; the month areas (0 to 11 on a page of 12 areas, else 1 to 12) take, from
// `month` on, the picture of the template's month area for that month. Done on the item's copy
// of the page: the catalogue's template stays as it is for every other item.
void ArrangeMonthPictures(TPageDef& page, const TPageDef& source, int month)
{
    if (page.PrintDefs.Count() == 0)
        return;
    TPrintDef* first = page.PrintDefs.GetItem(0);
    if (page.Photo && !page.Photo->File.isEmpty())
        first->Photo->SetPhotoFile(page.Photo->File, page.Photo->OriginalFileName, false, QString(),
                                   paOutsideDefault, false);
    const int count = page.PrintDefs.Count();
    const int from = count == 12 ? 0 : 1;
    // A month outside 1 to 12 starts the sequence at January.
    int m = month < 1 || month > 12 ? 1 : month;
    for (int i = from; i < from + 12 && i < count; ++i) {
        TPrintDef* area = page.PrintDefs.GetItem(i);
        for (int j = from; j < from + 12 && j < source.PrintDefs.Count(); ++j) {
            const TPhotoDef* photo = source.PrintDefs.GetItem(j)->Photo.get();
            // The last two digits of the tag are the month: a tag of 203 belongs to month 3. The
            // area receives the bare month number as its tag.
            if (photo && photo->Tag % 100 == m) {
                area->Photo->SetPhotoFile(photo->File, photo->OriginalFileName, false, QString(), paOutsideDefault,
                                          false);
                area->Photo->Tag = m;
                break;
            }
        }
        // Moves on even if no template area matched, so the following areas keep their right
        // months. After 12 comes 1: a start at 11 gives 11, 12, 1, 2 and so on.
        m = m % 12 + 1;
    }
}

} // namespace

void SetDVDShowPictureCounter(TDVDShowPictureCounter counter)
{
    DVDShowCounter() = std::move(counter);
}

namespace {

// Sizes that differ by less than 0.005 in both directions count as equal, so rounding does not
// cause a photo to be placed anew.
bool SameSize(const TSizeDef& a, const TSizeDef& b)
{
    return std::fabs(a.HSize - b.HSize) < 0.005 && std::fabs(a.VSize - b.VSize) < 0.005;
}

// The inside placements other than paInsideDefault, which CarryPhoto handles before it asks here.
bool IsInsideKind(TPosAlign kind)
{
    return kind == paInside || kind == paInsideFit || kind == paSinglePictureFitIn;
}

// The crop scaled with the frame: the photo grows by the larger of the two size ratios, so a
// covering photo still covers, and the frame's centre stays on the same point of the picture.
void FitArea(const TPictureDef& frame, double& left, double& top, double& width, double& height)
{
    // The area the photo has to fill. A client area is stored by its centre, so a centre of 50 and
    // a width of 80 give a left edge of 10; without one the whole frame counts, starting at 0.
    if (const TPositionData* client = frame.GetClientArea()) {
        width = client->HSize;
        height = client->VSize;
        left = client->HCenter - width / 2;
        top = client->VCenter - height / 2;
    } else {
        width = frame.HSize;
        height = frame.VSize;
        left = top = 0;
    }
}

void ScaleCrop(const TPictureDef& source, const TPhotoDef& from, const TPictureDef& target, TPhotoDef& into)
{
    double sl = 0, st = 0, sw = 0, sh = 0, tl = 0, tt = 0, tw = 0, th = 0;
    FitArea(source, sl, st, sw, sh);
    FitArea(target, tl, tt, tw, th);
    // An empty source area gives no ratio to scale by; the photo then keeps the geometry
    // CarryPhoto has already copied.
    if (sw <= 0 || sh <= 0)
        return;
    // From a 100 x 100 area to one of 200 x 150 the ratios are 2 and 1.5, so the scale is 2. A
    // photo of 120 x 100 becomes 240 x 200 and still covers the area. Its centre at 55, 5 beside
    // the middle, moves to 110, 10 beside the new middle.
    const double scale = std::max(tw / sw, th / sh);
    into.HCenter = tl + tw / 2 - (sl + sw / 2 - from.HCenter) * scale;
    into.VCenter = tt + th / 2 - (st + sh / 2 - from.VCenter) * scale;
    into.HSize = from.HSize * scale;
    into.VSize = from.VSize * scale;
    into.InvalidateZoomInfo();
    // Comes last, because it needs the final size and centre.
    into.ClampToFitArea();
}

// The frame's photo takes the source frame's picture with its placement: in a frame of the same
// size exactly as it was. In a frame of another size a photo placed by one of the standard
// placements is placed the same way again; a freely placed one keeps, in mode 0, its crop in
// proportion to the new frame (or lies inside it when it lay inside), in mode 1 its geometry
// (pages with a fixed layout place their photos anew where they must).
void CarryPhoto(TPictureDef& source, TPictureDef& target, int mode)
{
    // Without a picture in the source, or without a photo object in the target, the target frame
    // keeps what its template gave it.
    TPhotoDef* photo = source.Photo.get();
    if (!photo || photo->File.isEmpty() || !target.Photo)
        return;
    const TPosAlign kind = photo->DeterminePosAlign();
    TPhotoDef& into = *target.Photo;
    into.SetPhotoFile(photo->File, photo->OriginalFileName, photo->IsTempFile, photo->SourceFileName, paOutsideDefault,
                      true);
    // Written after SetPhotoFile, which is given a standard placement, so that the customer's own
    // geometry is what remains.
    into.HCenter = photo->HCenter;
    into.VCenter = photo->VCenter;
    into.HSize = photo->HSize;
    into.VSize = photo->VSize;
    into.BackendImageOptimization = photo->BackendImageOptimization;
    into.InvalidateZoomInfo();
    if (SameSize(source, target))
        return;
    // A freely placed photo in mode 1 matches none of the branches, and the copied geometry
    // stands.
    if (kind == paInsideDefault || kind == paOutsideDefault || kind == paExact)
        into.ApplyPosAlign(kind);
    else if (mode == 0 && IsInsideKind(kind))
        into.ApplyPosAlign(paInsideDefault);
    else if (mode == 0)
        ScaleCrop(source, *photo, target, into);
}

// With three frames in the old area and two in the new one, the third photo is not carried over;
// the other way round, the surplus frame keeps the template's content.
void CarryPictures(TPageDef& from, TPageDef& to, int mode)
{
    const int areas = std::min(from.PrintDefs.Count(), to.PrintDefs.Count());
    for (int i = 0; i < areas; ++i) {
        TPrintDef* source = from.PrintDefs.GetItem(i);
        TPrintDef* target = to.PrintDefs.GetItem(i);
        const int frames = std::min(source->PictureDefs.Count(), target->PictureDefs.Count());
        for (int j = 0; j < frames; ++j)
            CarryPhoto(*source->PictureDefs.GetItem(j), *target->PictureDefs.GetItem(j), mode);
    }
}

} // namespace

void MovePictures(TPageDef& from, TPageDef& to, int mode)
{
    CarryPictures(from, to, mode);
}

// Photos only, in mode 1: label texts stay as the new document has them, and freely placed photos
// keep their measures.
void MoveDocumentPictures(TMultiPageDef& from, TMultiPageDef& to)
{
    const int pages = std::min(from.Pages.Count(), to.Pages.Count());
    for (int i = 0; i < pages; ++i)
        MovePictures(*from.Pages.GetItem(i), *to.Pages.GetItem(i), 1);
}

// Photos in mode 0, so that a free crop is scaled with its frame, and the label texts as well.
void TransferPageContent(TPageDef& from, TPageDef& to)
{
    CarryPictures(from, to, 0);
    const int areas = std::min(from.PrintDefs.Count(), to.PrintDefs.Count());
    for (int i = 0; i < areas; ++i) {
        const TPrintDef* source = from.PrintDefs.GetItem(i);
        TPrintDef* target = to.PrintDefs.GetItem(i);
        const int labels = std::min(source->LabelDefs.Count(), target->LabelDefs.Count());
        for (int j = 0; j < labels; ++j) {
            const TLabelDef* label = source->LabelDefs.GetItem(j);
            TLabelDef* into = target->LabelDefs.GetItem(j);
            // Copies the content into the label's existing text object, so each label keeps its
            // own. The lines depend on the text and are updated after it.
            if (label->Text && into->Text) {
                *into->Text = *label->Text;
                into->UpdateLines();
            }
        }
    }
}

// The counterpart of MoveDocumentPictures that also takes the label texts along and scales free
// crops.
void TransferDocumentContent(TMultiPageDef& from, TMultiPageDef& to)
{
    const int pages = std::min(from.Pages.Count(), to.Pages.Count());
    for (int i = 0; i < pages; ++i)
        TransferPageContent(*from.Pages.GetItem(i), *to.Pages.GetItem(i));
}

// ---- TProductCartItemData ----

TProductCartItemData::TProductCartItemData(TProductItem* product)
{
    // ApplyProduct works on an existing document, so a blank product page is put in first; a
    // single template page then replaces it. With a null product ApplyProduct returns at once and
    // the blank page stays.
    Document = std::make_unique<TMultiPageDef>();
    if (product)
        Document->SetPhotoProductProperties(MakePhotoProductProperties(*product, 2));
    Document->InsertPage(std::make_unique<TProductPageDef>(Document.get()), -1);
    ApplyProduct(product, false, true);
}

TProductCartItemData::~TProductCartItemData() = default;

TPageDef* TProductCartItemData::GetFirstPage() const
{
    return Document ? Document->Pages.GetItem(0) : nullptr;
}

int32_t TProductCartItemData::GetPageCount()
{
    if (!Document)
        return 0;
    // Either sign is enough: the type of the document in memory or the class the product names.
    const bool custom = dynamic_cast<TCustomMultiPageDocument*>(Document.get()) != nullptr
                        || (Product && IsCustomDocumentClass(Product->GetDocumentClass()));
    // Such a product counts as one page whatever its document holds. Calendars and DVD shows are
    // left out of this rule and report PageCount; for the rest the pages with content are counted.
    if (Product && Product->UsesPartialDefTransfer() && !custom)
        return 1;
    if (custom)
        return PageCount;
    int count = 0;
    for (int i = 0; i < Document->Pages.Count(); ++i) {
        if (Document->Pages.GetItem(i)->HasContent())
            ++count;
    }
    return count;
}

// Looks at the first page only. One frame without a photo object or without a file is enough for
// true; a page without frames gives false.
bool TProductCartItemData::HasIncompletePicture()
{
    TPageDef* page = GetFirstPage();
    if (!page)
        return false;
    for (int i = 0; i < page->PrintDefs.Count(); ++i) {
        const TPrintDef* area = page->PrintDefs.GetItem(i);
        for (int j = 0; j < area->PictureDefs.Count(); ++j) {
            const TPhotoDef* photo = area->PictureDefs.GetItem(j)->Photo.get();
            if (!photo || photo->File.isEmpty())
                return true;
        }
    }
    return false;
}

bool TProductCartItemData::RenderPreview()
{
    // The base class draws into PreviewBitmap, and the mask is painted on top of that picture, so
    // this call must come first.
    if (!TCartItemData::RenderPreview())
        return false;
    TPageDef* page = GetFirstPage();
    const int mx = GetPreviewMarginX();
    const int my = GetPreviewMarginY();
    TProductMaskPainter painter;
    QPainter canvas(&PreviewBitmap);
    // The height is passed before the width, and the two margins stand at both ends of the list. A
    // bitmap 200 wide with a margin of 10 leaves 180 for the page.
    painter.Paint(canvas, mx, page, PreviewBitmap.height() - 2 * my, PreviewBitmap.width() - 2 * mx, my);
    return true;
}

void TProductCartItemData::Validate()
{
    // The list is emptied first, so a repeated check does not pile up errors. At most one is
    // added: the test for no photos at all comes before the test for single empty frames and ends
    // the check.
    Errors->Clear();
    if (!Product || !Document)
        return;
    if (!IsCustomDocumentClass(Product->GetDocumentClass())) {
        if (Document->HasNoPhotos(false, true)) {
            Errors->Add(3001);
            return;
        }
        for (int i = 0; i < Document->Pages.Count(); ++i) {
            const TPageDef* page = Document->Pages.GetItem(i);
            for (int j = 0; j < page->PrintDefs.Count(); ++j) {
                if (page->PrintDefs.GetItem(j)->CountEmptyPictureDefs() > 0) {
                    Errors->Add(3008);
                    return;
                }
            }
        }
    } else if (!DocumentFileName.isEmpty()) {
        // Read from the file for this check alone and discarded afterwards. A file that gives no
        // document is reported like one without photos; an item without a file name gets no error.
        std::unique_ptr<TMultiPageDef> loaded =
            LoadMultiPageDef(DocumentFileName, TXMLNode(), Product->GetDocumentClass(), -1, -1, false);
        if (!loaded || loaded->HasNoPhotos(false, true))
            Errors->Add(3001);
    }
}

// Gives the item a product and rebuilds its pages after the product's template. `picturesOnly`
// leaves the label texts to the template; `takeLayoutMode` lets a single template page's layout
// mode replace the old page's. Nothing changes when no product at the end of the tree is found.
void TProductCartItemData::ApplyProduct(TProductItem* product, bool picturesOnly, bool takeLayoutMode)
{
    if (!product)
        return;
    // Has to be settled before SetProduct, since it looks at the product the item has had so far:
    // a product with an exchange article of its own is searched for the counterpart of that one.
    TProductItem* used;
    if (!Product)
        used = product->GetFirstLeafProduct();
    else if (product->Xchg)
        used = TProductItem::ResolveProduct(product, Product->Id);
    else
        used = product->GetFirstLeafProduct();
    if (!used)
        return;
    SetProduct(used);

    if (!used->DocumentDefinesOwnPages()) {
        // The pages may be defined further up the tree, so the nearest product with a configured
        // page supplies them.
        const TProductItem* node = used;
        while (node && !node->GetFirstConfPage())
            node = node->Parent;
        if (node && Document) {
            const TProductMultiPageDef& pages = *node->Pages;
            if (pages.Pages.Count() > 1) {
                // The template's pages with the item's document settings, in a document of the
                // product's class: a DVD show's page editors work on the show.
                std::unique_ptr<TMultiPageDef> made = NewDocumentOfClass(used->GetDocumentClass());
                if (!made)
                    made = std::make_unique<TMultiPageDef>();
                made->Assign(&pages, 0);
                // A page copy leaves out who edits the page and its caption: the template names them.
                for (int i = 0; i < pages.Pages.Count() && i < made->Pages.Count(); ++i) {
                    const TPageDef* from = pages.Pages.GetItem(i);
                    TPageDef* to = made->Pages.GetItem(i);
                    to->PageEditor = from->PageEditor;
                    to->ThumbCaption = from->ThumbCaption;
                }
                // The item's settings are applied after the template's copy, and the old document
                // is still needed for the pictures below.
                made->Assign(Document.get(), 16);
                if (picturesOnly)
                    MoveDocumentPictures(*Document, *made);
                else
                    TransferDocumentContent(*Document, *made);
                // Destroys the old document with its pages; pointers to them are invalid from here
                // on.
                Document = std::move(made);
            } else if (TPageDef* templatePage = pages.Pages.GetItem(0)) {
                // The old page stays in the document until the new one has taken over its photos
                // and texts.
                TPageDef* old = GetFirstPage();
                std::unique_ptr<TPageDef> page = CopyPage(*templatePage, Document.get());
                // Asks the product that owns the pages, not the leaf chosen for the item: the mask
                // and the start month belong to the template.
                if (node->CalIndivMonthsMask)
                    ArrangeMonthPictures(*page, *templatePage, node->CalMonth);
                // Must come before the layout mode is read again below, where it decides whether
                // photos are placed anew.
                if (old && !takeLayoutMode)
                    page->FixedLayoutMode = old->FixedLayoutMode;
                if (old && picturesOnly) {
                    // Areas whose first frame changes size: on a page with a fixed layout their
                    // photo is placed again, as the layout places it.
                    const bool calendar = used->IsCalendar();
                    // Stays empty for calendars, whose photos therefore keep what MovePictures
                    // gave them.
                    std::vector<int> resized;
                    if (!calendar) {
                        const int areas = std::min(old->PrintDefs.Count(), page->PrintDefs.Count());
                        for (int i = 0; i < areas; ++i) {
                            const TPrintDef* was = old->PrintDefs.GetItem(i);
                            const TPrintDef* now = page->PrintDefs.GetItem(i);
                            if (was->PictureDefs.Count() > 0 && now->PictureDefs.Count() > 0
                                && !SameSize(*was->PictureDefs.GetItem(0), *now->PictureDefs.GetItem(0)))
                                resized.push_back(i);
                        }
                    }
                    // The old page's layout decides how the photos are carried, the new page's
                    // layout whether the resized ones are placed again afterwards.
                    MovePictures(*old, *page, old->FixedLayoutMode != 0 ? 1 : 0);
                    if (page->FixedLayoutMode != 0) {
                        const TPosAlign placement = page->IsFitInsideLayoutMode() ? paInsideDefault : paOutsideDefault;
                        for (int i : resized)
                            page->PrintDefs.GetItem(i)->PictureDefs.GetItem(0)->Photo->ApplyPosAlign(placement);
                    }
                } else if (old) {
                    TransferPageContent(*old, *page);
                }
                // Inserted before the old page is deleted, so the document is not without a page
                // in between. The old page's index is looked up after the insertion, and `old` is
                // invalid once it is deleted.
                Document->InsertPage(std::move(page), -1);
                if (old)
                    Document->DeletePage(Document->Pages.IndexOf(old));
            }
        }
        if (Document) {
            // Covers the pages in the document whether or not a template was found. The mark is
            // true where a page has exactly one print area.
            for (int i = 0; i < Document->Pages.Count(); ++i) {
                TPageDef* page = Document->Pages.GetItem(i);
                const bool single = page->PrintDefs.Count() == 1;
                for (int j = 0; j < page->PrintDefs.Count(); ++j)
                    page->PrintDefs.GetItem(j)->BackendPictureUnit = single;
            }
            Document->SetPhotoProductProperties(MakePhotoProductProperties(*used, 2));
        }
    }
    // Applies to documents that define their own pages too; for those it is the only change made
    // to the document here.
    if (Document)
        Document->ProductId = used->GetFullId();
}

void TProductCartItemData::SaveTo(const TXMLNode& node, const QString& pictureFolder, uint8_t saveFlags,
                                  uint8_t furtherFlag, int64_t& sizeTotal)
{
    Q_UNUSED(furtherFlag);
    try {
        TXMLNode item(node);
        WriteDocumentNode(item, pictureFolder, saveFlags, sizeTotal);
        // Keeps the name with the item in case the product later leaves the catalogue; LoadFrom
        // prefers this attribute to the ordinary display name.
        if (Product)
            item.SetAttribute("display_name_after_product_deletion", Product->FindXchgOwner()->DisplayName);
    } catch (const std::exception& e) {
        // Standard exceptions are raised again as the program's own kind with the method's tag, so
        // callers of saving and loading deal with one type.
        throw EWOCException::CreateFromException(e, kSaveToTag);
    }
}

bool TProductCartItemData::LoadFrom(const TXMLNode& node, const QString& pictureFolder, uint32_t loadFlags,
                                    int64_t fileVersion)
{
    Q_UNUSED(loadFlags);
    try {
        bool result = true;
        const int32_t version = ReadCartFileVersion(node);
        int64_t documentVersion = fileVersion;
        if (!Document)
            Document = std::make_unique<TMultiPageDef>();
        // Version 10000 has the page's data directly in the node and fills just the first page.
        // Other versions name a document file or hold the document in a child node.
        if (version != 10000) {
            if (node.HasAttribute("filename")) {
                DocumentFileName = node.GetAttribute("filename");
                OriginalFileName = node.GetAttribute("original_filename");
                result = Document->LoadFromFile(DocumentFileName, pictureFolder, documentVersion, -1, -1, TFileCheck());
            } else {
                const TXMLNode child = node.FindChild("multi_page_def");
                // A missing child makes the result false, yet the names and the editing mode below
                // are still read.
                result = !child.IsNull()
                         && Document->LoadFrom(child, pictureFolder, documentVersion, -1, -1, TFileCheck());
            }
        } else if (TPageDef* page = GetFirstPage()) {
            page->LoadFrom(node, pictureFolder, documentVersion, TFileCheck());
        }
        DisplayName = node.GetAttribute("display_name_after_product_deletion");
        if (DisplayName.trimmed().isEmpty())
            DisplayName = node.GetAttribute("display_name");
        // Without the attribute the item keeps the mode it has.
        if (node.HasAttribute("extended_editing_mode"))
            ExtendedEditingMode = GetAttrBoolDef(node, "extended_editing_mode", false);
        return result;
    } catch (const std::exception& e) {
        throw EWOCException::CreateFromException(e, kLoadFromTag);
    }
}

// ---- TDVDShowCartItemData ----

TDVDShowCartItemData::TDVDShowCartItemData(TProductItem* product) : TProductCartItemData(product) {}

// Judges the saved show, not the document in memory. A show that cannot be loaded, or a counter
// that gives no answer, leaves the error list empty.
void TDVDShowCartItemData::Validate()
{
    Errors->Clear();
    std::unique_ptr<TMultiPageDef> show = LoadDocumentDef(DocumentFileName, TXMLNode(), -1, -1);
    if (!show)
        return;
    if (const TDVDShowPictureCounter& counter = DVDShowCounter()) {
        int count = 0, minimum = 0, maximum = 0;
        if (!counter(*show, count, minimum, maximum))
            return;
        if (count < minimum)
            Errors->Add(3003, {TVarRec(minimum)});
        // A maximum of 0 means no upper limit: with 10 and 0 as limits, 500 pictures raise no
        // error and 9 raise the one for too few.
        if (maximum > 0 && count > maximum)
            Errors->Add(3004, {TVarRec(maximum)});
        return;
    }
    auto* dvd = dynamic_cast<TDVDShowDocument*>(show.get());
    if (!dvd)
        return;
    if (dvd->HasTooFewImages())
        Errors->Add(3003, {TVarRec(dvd->MinImages)});
    if (dvd->HasTooManyImages())
        Errors->Add(3004, {TVarRec(dvd->MaxImages)});
}

// The class name must match exactly for a DVD show item; other products, and none at all, give the
// general item.
std::unique_ptr<TProductCartItemData> CreateProductCartItem(TProductItem* product)
{
    if (product && product->DocumentClass == "TDVDShowDocument")
        return std::make_unique<TDVDShowCartItemData>(product->GetFirstLeafProduct());
    return std::make_unique<TProductCartItemData>(product ? product->GetFirstLeafProduct() : nullptr);
}

// ---- Page operations ----

void ApplyFixedLayoutToDocument(TMultiPageDef& document, bool fitIn, bool calendar)
{
    for (int p = 0; p < document.Pages.Count(); ++p) {
        TPageDef* page = document.Pages.GetItem(p);
        for (int a = 0; a < page->PrintDefs.Count(); ++a) {
            TPrintDef* area = page->PrintDefs.GetItem(a);
            for (int f = 0; f < area->PictureDefs.Count(); ++f) {
                TPictureDef* frame = area->PictureDefs.GetItem(f);
                // The frame is stretched over its whole area: an area of 100 x 150 gets a frame of
                // that size centred at 50, 75. Calendar frames keep their place.
                if (fitIn && !calendar) {
                    frame->SetHSize(area->HSize);
                    frame->SetVSize(area->VSize);
                    frame->SetHCenter(area->HSize / 2);
                    frame->SetVCenter(area->VSize / 2);
                }
                // Follows the resizing, because the placement is worked out from the frame's size.
                frame->Photo->ApplyPosAlign(fitIn ? paInsideDefault : paOutsideDefault);
                // On calendars the areas and frames keep their own marks, so only the photo's
                // placement changes there.
                if (!calendar) {
                    area->Fixed = true;
                    frame->FixedPos = true;
                    frame->Fixed = true;
                }
            }
        }
    }
}

// Takes over the settings of the template's pages and leaves areas, frames and photos alone. Pages
// are paired by index, and surplus ones on either side are not touched.
void ApplyProductPageSettings(TCartItemData& item, const TProductItem& product)
{
    if (!product.Pages || !item.Document)
        return;
    const TProductMultiPageDef& templates = *product.Pages;
    const int n = std::min(templates.Pages.Count(), item.Document->Pages.Count());
    for (int i = 0; i < n; ++i) {
        const TPageDef* source = templates.Pages.GetItem(i);
        TPageDef* page = item.Document->Pages.GetItem(i);
        page->FixedLayoutMode = source->FixedLayoutMode;
        page->FixedLayout = source->FixedLayout;
        page->Collage = source->Collage;
        page->Movable = source->Movable;
        const auto* productSource = dynamic_cast<const TProductPageDef*>(source);
        auto* productPage = dynamic_cast<TProductPageDef*>(page);
        // These settings exist on product pages alone, so both sides must be of that type.
        if (productSource && productPage) {
            productPage->PageMaskFile = productSource->PageMaskFile;
            productPage->PageMaskX = productSource->PageMaskX;
            productPage->PageMaskY = productSource->PageMaskY;
            productPage->IsCalendarPage = productSource->IsCalendarPage;
            productPage->DefaultBackgroundColor = productSource->DefaultBackgroundColor;
            productPage->DesignerScroll = productSource->DesignerScroll;
            productPage->MaxViewWidth = productSource->MaxViewWidth;
            productPage->MinViewWidth = productSource->MinViewWidth;
        }
    }
}

// Replaces the first page by the product's template page and puts the photos back in. It refuses
// with false, changing nothing, unless both pages have the same number of print areas.
bool ApplySubstituteProductLayout(TCartItemData& item, const TProductItem& product)
{
    TPageDef* page = item.Document ? item.Document->Pages.GetItem(0) : nullptr;
    TPageDef* templatePage = product.GetFirstConfPage();
    if (!page || !templatePage || page->PrintDefs.Count() != templatePage->PrintDefs.Count())
        return false;
    std::unique_ptr<TPageDef> copy = page->CreateCopy(nullptr);
    std::unique_ptr<TPageDef> replaced = templatePage->CreateCopy(item.Document.get());
    const int index = item.Document->Pages.IndexOf(page);
    for (int i = 0; i < replaced->PrintDefs.Count() && i < copy->PrintDefs.Count(); ++i) {
        const TPrintDef* old = copy->PrintDefs.GetItem(i);
        TPrintDef* area = replaced->PrintDefs.GetItem(i);
        for (int j = 0; j < area->PictureDefs.Count() && j < old->PictureDefs.Count(); ++j) {
            const TPhotoDef* photo = old->PictureDefs.GetItem(j)->Photo.get();
            // Takes over the picture file but not the old crop: the photo is placed by the
            // standard that covers the frame. A frame that had no picture keeps the template's.
            if (photo && !photo->File.isEmpty())
                area->PictureDefs.GetItem(j)->Photo->SetPhotoFile(photo->File, photo->OriginalFileName,
                                                                   photo->IsTempFile, QString(), paOutsideDefault,
                                                                   false);
        }
    }
    // The new page takes the old one's index and pushes it back by one, so with the page at 0 the
    // old one is deleted at 1.
    item.Document->InsertPage(std::move(replaced), index);
    item.Document->DeletePage(index + 1);
    return true;
}

} // namespace woc
