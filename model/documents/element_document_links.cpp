// The operations of the element classes that ask the document: the fit mode a photo takes by
// default, the bounds a graphic element must stay within on a photo book page, and the print
// scale. The document's class lives above the elements.

#include "model/documents/multi_page_def.h"
#include "model/documents/photo_book_def.h"
#include "model/documents/product_documents.h"
#include "model/elements/area_def.h"
#include "model/elements/label_def.h"
#include "model/elements/picture_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <utility>

namespace woc {

// Has a side effect besides its answer: once a document is found, the photo's image optimization
// is set anew, whichever branch then picks the mode. Without a document nothing is set.
TPosAlign TPhotoDef::ResolveDefaultPosAlign(const QString& file)
{
    TMultiPageDef* document = GetOwnerDocument();
    if (!document)
        return paOutsideDefault;
    SetBackendImageOptimization(IsUserImageFile(file) && document->DefaultImageOptimization);
    const TPageDef* page = GetOwnerPage();
    if (page && document->Pages.GetItem(0) == page)
        return paOutsideDefault;
    // The frames that hold the two linked pictures.
    if (const auto* frame = Owner ? dynamic_cast<const TPictureDef*>(Owner) : nullptr) {
        for (const auto* link : {document->LinkedPicture1.get(), document->LinkedPicture2.get()}) {
            if (link && link->Picture == frame)
                return paOutsideDefault;
        }
    }
    // A document that names no mode of its own (or the default itself) keeps the usual cover.
    const TPosAlign mode = document->DefaultPosAlign;
    // Relies on the numeric order of TPosAlign: a value above paSinglePictureFitIn is answered
    // with the usual cover, so a mode added behind it would not take effect as a document default.
    return mode == paDefault || mode > paSinglePictureFitIn ? paOutsideDefault : mode;
}

// Works in the print area's own coordinates, from 0,0 to its size. An inner left page of 200 x 100
// with cuts of 3 on each edge gives 3 to 197 across and 3 to 97 down. With no print area or a side
// of 0 it returns early, and the bounds and BoundsValid keep the values they had.
void TGraphicDef::ComputeBounds()
{
    const TPrintDef* printArea = GetPrintDef();
    if (!printArea || printArea->GetHSize() == 0 || printArea->GetVSize() == 0)
        return;
    double left = 0, top = 0, right = printArea->GetHSize(), bottom = printArea->GetVSize();
    const TMultiPageDef* document = GetOwnerDocument();
    const TPageDef* page = printArea->GetPageDef();
    if (document && page && const_cast<TMultiPageDef*>(document)->IsBookDocument()) {
        const TCutRect* rect = nullptr;
        float rightCut = 0;
        if (page->IsCover || document->Pages.GetItem(0) == page) {
            // The cover: the back cover's margins, the right one from the front cover.
            rect = document->CutRects[ctCoverBack].get();
            const TCutRect* front = document->CutRects[ctCoverFront].get();
            rightCut = front ? front->CutRight : (rect ? rect->CutRight : 0);
        } else if (printArea->IsLeftPage()) {
            rect = document->CutRects[ctInnerLeft].get();
        } else if (printArea->IsRightPage()) {
            rect = document->CutRects[ctInnerRight].get();
        }
        if (rect) {
            if (!(page->IsCover || document->Pages.GetItem(0) == page))
                rightCut = rect->CutRight;
            left += rect->CutLeft;
            top += rect->CutTop;
            right -= rightCut;
            bottom -= rect->CutBottom;
        }
    }
    // Widens the bounds by a share of the element's own size, after the cuts: a fraction of 0.1 on
    // an element 50 wide lets it reach 5 further on the left and on the right.
    if (OverlapFraction != 0) {
        left -= OverlapFraction * GetHSize();
        right += OverlapFraction * GetHSize();
        top -= OverlapFraction * GetVSize();
        bottom += OverlapFraction * GetVSize();
    }
    BoundsLeft = left;
    BoundsTop = top;
    BoundsRight = right;
    BoundsBottom = bottom;
    // Margins larger than the area leave nothing between the edges; the flag tells that apart from
    // usable bounds.
    BoundsValid = right > left && bottom > top;
}

// Area width divided by output width, once the output is turned to the area's orientation. Output
// 300 x 200 and an area of 100 x 150: the sides are swapped to 200 x 300 and the scale is 100 /
// 200 = 0.5.
double TGraphicDef::GetPrintScale() const
{
    const TPrintDef* printArea = GetPrintDef();
    const TMultiPageDef* document = GetOwnerDocument();
    const TPhotoProductProperties* properties = document ? document->PhotoProductProperties.get() : nullptr;
    if (!printArea || !properties || properties->OutputWidth <= 0 || properties->OutputHeight <= 0)
        return 1;
    double width = properties->OutputWidth, height = properties->OutputHeight;
    // A square counts as not wider than high, so a square area also swaps a landscape output and
    // is measured against its shorter side.
    if ((width > height) != (printArea->HSize > printArea->VSize))
        std::swap(width, height);
    return printArea->HSize / width;
}

// ---- Labels ----

QString TLabelDef::ReplacePageNumbers(const QString& text) const
{
    const auto* book = dynamic_cast<const TPhotoBookDef*>(GetOwnerDocument());
    return book ? book->ReplacePageNumbers(GetPrintDef(), text) : text;
}

// With a spine rectangle the geometry decides and the name plays no part; without one the name
// alone decides.
bool TLabelDef::IsSpineLabel() const
{
    const TPrintDef* area = GetPrintDef();
    const auto* book = area ? dynamic_cast<const TPhotoBookDef*>(GetOwnerDocument()) : nullptr;
    if (!book)
        return false;
    const TCutRect* spine = book->CutRects[ctCoverSpine].get();
    if (!spine)
        return Name == "SpineLabel";
    if (!FixedPos)
        return false;
    double left = 0, top = 0, right = 0, bottom = 0;
    spine->GetBounds(area, spine, left, top, right, bottom);
    // Absorbs rounding at the edges: with a spine starting at 100, a left edge of 99.9995 still
    // counts as inside, 99.998 does not.
    constexpr double tolerance = 0.001;
    return GetLeft() >= left - tolerance && GetTop() >= top - tolerance
           && GetLeft() + GetHSize() <= right + tolerance && GetTop() + GetVSize() <= bottom + tolerance;
}

uint8_t TLabelDef::GetDocumentBiDiMode() const
{
    const TMultiPageDef* document = GetOwnerDocument();
    return document && document->ReadDirection == 1 ? 1 : 0;
}

// ---- Picture frames ----

bool TPictureDef::HoldsFilledLinkedPicture() const
{
    // Needs both linked frames to hold a valid photo: while one is empty the answer is false for
    // the other frame too.
    const TMultiPageDef* document = GetOwnerDocument();
    if (!document || !document->LinkedPicture1 || !document->LinkedPicture2)
        return false;
    const TPictureDef* first = document->LinkedPicture1->Picture;
    const TPictureDef* second = document->LinkedPicture2->Picture;
    auto filled = [](const TPictureDef* frame) { return frame && frame->Photo && frame->Photo->Valid; };
    return filled(first) && filled(second) && (this == first || this == second);
}

void TPictureDef::CopyPictureReference(const TPictureDef& source)
{
    if (!source.PictureReference) {
        PictureReference.reset();
        return;
    }
    // When only this frame's reference is locked, neither branch below applies and it goes on
    // referring to what it did.
    if (!PictureReference)
        PictureReference = std::make_shared<TPictureReference>(GetOwnerDocument());
    // While the pages are rearranged both references are locked and the indices travel; a
    // plain copy refers to the copied frame itself.
    if (source.PictureReference->IsLocked() && PictureReference->IsLocked())
        PictureReference->Assign(*source.PictureReference);
    else if (!PictureReference->IsLocked())
        PictureReference->SetPicture(this);
}

} // namespace woc
