#pragma once
// A product cart item orders a designed product of the catalogue: a product whose pages come
// from the catalogue's page descriptions, a calendar, or a document class of its own. Its
// document lives in the cart file or in a file of its own. Switching to another product of the
// same family takes the new product's pages and carries the pictures and texts of the old pages
// over. A DVD show item checks the number of pictures of its show.
//
// Also here: the page operations the cart file reader applies to product items (the template
// page's settings, the substitute product's layout) and the fixed layout of a document.
//
// Main thread.

#include "app/cart/cart_item_data.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace woc {

class TPageDef;
class TProductItem;
class TXMLNode;

class TProductCartItemData : public TCartItemData {
public:
    // Made for the product's first leaf product (ApplyProduct with take layout mode).
    explicit TProductCartItemData(TProductItem* product);
    ~TProductCartItemData() override;

    int32_t GetPageCount() override;
    bool HasIncompletePicture() override;
    bool RenderPreview() override;
    void Validate() override;

    // Takes the product (a sibling of the current one: the same path below it) and its pages,
    // carrying the old pages' pictures (and, unless `picturesOnly`, texts) over page by page.
    void ApplyProduct(TProductItem* product, bool picturesOnly, bool takeLayoutMode);
    TPageDef* GetFirstPage() const;

    // Failures raise EWOCException tagged "WOCProdCls_2_0.TProductCartItemData.SaveTo" / ".LoadFrom".
    void SaveTo(const TXMLNode& node, const QString& pictureFolder, uint8_t saveFlags, uint8_t furtherFlag,
                int64_t& sizeTotal);
    bool LoadFrom(const TXMLNode& node, const QString& pictureFolder, uint32_t loadFlags, int64_t fileVersion);

protected:
    TProductCartItemData() = default;
};

class TDVDShowCartItemData : public TProductCartItemData {
public:
    explicit TDVDShowCartItemData(TProductItem* product);
    // Errors 3003 / 3004 when the show has too few / too many pictures.
    void Validate() override;
};

// A DVD show item only when the product's document class is exactly "TDVDShowDocument".
std::unique_ptr<TProductCartItemData> CreateProductCartItem(TProductItem* product);

// A picture count and limits of a loaded show in place of the DVD show document's own (tests
// stand in shows of their own); none uses the document's. False when the document is no show.
using TDVDShowPictureCounter = std::function<bool(TMultiPageDef& show, int& count, int& minimum, int& maximum)>;
void SetDVDShowPictureCounter(TDVDShowPictureCounter counter);

// Every frame placed inside (fit-in) or covering its frame; unless a calendar, frames first
// take their print area's size and areas and frames get their fixed mark.
void ApplyFixedLayoutToDocument(TMultiPageDef& document, bool fitIn, bool calendar);
// Each page of the item's document takes the page-level settings of the product's template page
// at the same index; nothing when the product has no pages.
void ApplyProductPageSettings(TCartItemData& item, const TProductItem& product);
// Carries the item's first page over to the product's first template page, keeping its photos
// area by area and frame by frame. False (nothing changed) when either page is missing or their
// numbers of print areas differ. Frames beyond the old area's frames stay empty.
bool ApplySubstituteProductLayout(TCartItemData& item, const TProductItem& product);
// The pictures of the old page's print areas into the new page's, area by area and frame by
// frame, as many as both have. A photo keeps its placement; in a frame of another size a photo
// placed by a standard placement is placed so again, a freely placed one keeps its crop in
// proportion to the new frame in mode 0 and its geometry in mode 1 (pages with a fixed layout).
void MovePictures(TPageDef& from, TPageDef& to, int mode);
// MovePictures with mode 1 for each page into the page with the same number.
void MoveDocumentPictures(TMultiPageDef& from, TMultiPageDef& to);
// The pictures (as MovePictures with mode 0) and the texts of the old page's print areas.
void TransferPageContent(TPageDef& from, TPageDef& to);
// TransferPageContent for each page into the page with the same number.
void TransferDocumentContent(TMultiPageDef& from, TMultiPageDef& to);

} // namespace woc
