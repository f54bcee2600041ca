// The operations of print areas and pages that ask their document: reading direction, abort
// query, change notification, document-wide labels, cut rectangles and product properties. The
// document's class lives above the pages.

#include "foundation/errors/woc_error.h"
#include "model/documents/multi_page_def.h"
#include "model/documents/photo_book_def.h"
#include "model/elements/vector_graphic.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

#include <algorithm>


namespace woc {

// ---- Print area ----

bool TPrintDef::QueryAbort() const
{
    TMultiPageDef* document = GetDocument();
    if (!document || !document->OnQueryAbort)
        return false;
    // Starts at false, so a callback that leaves the flag alone lets the work go on.
    bool abort = false;
    document->OnQueryAbort(nullptr, abort);
    // The document's save ends without its file, as when stopped between pages.
    if (abort)
        document->SaveAborted = true;
    return abort;
}

void TPrintDef::NotifyDocumentChanged()
{
    TMultiPageDef* document = GetDocument();
    if (document && document->OnChange)
        document->OnChange(document);
}

// The rectangle stays owned by the document. Null for a spread, for an area without page or
// document, and where the document has no rectangle of that type.
const TCutRect* TPrintDef::GetPlacementCutRect() const
{
    const TMultiPageDef* document = GetDocument();
    const TPageDef* page = GetPageDef();
    if (!document || !page)
        return nullptr;
    // Tested before the sides, so either half of a cover gets the ctCoverBack rectangle.
    if (page->IsCover)
        return document->CutRects[ctCoverBack].get();
    if (IsLeftPage())
        return document->CutRects[ctInnerLeft].get();
    if (IsRightPage())
        return document->CutRects[ctInnerRight].get();
    return nullptr;
}

bool TPrintDef::CanEnableOstrevo() const
{
    const TPageDef* page = GetPageDef();
    if (!page || page->IsCover || page->FixedLayout)
        return false;
    TMultiPageDef* document = GetDocument();
    // The cast holds only while IsBookDocument is true for nothing but TPhotoBookDef and its
    // descendants. Only the spread of a book depends on the book's own setting.
    if (document && document->IsBookDocument() && page->HasOneDoublePageArea())
        return static_cast<const TPhotoBookDef*>(document)->OstrevoAvailable;
    return true;
}

// Turns the area's physical half into its place in reading order: a left half is 0 when reading
// left to right and 1 when reading right to left, a spread is 2 both ways.
int TPrintDef::GetPositionIndex() const
{
    const TMultiPageDef* document = GetDocument();
    if (!document)
        throw EWOCException::CreateCode(kErrorGeneral, "TPD.GIO", "nppd");
    switch (document->ReadDirection) {
    case 0:
        if (IsLeftPage())
            return 0;
        if (IsRightPage())
            return 1;
        if (IsDoublePage())
            return 2;
        throw EWOCException::CreateCode(kErrorGeneral, "TPD.GIO1", "invalid pd");
    case 1:
        if (IsLeftPage())
            return 1;
        if (IsRightPage())
            return 0;
        if (IsDoublePage())
            return 2;
        throw EWOCException::CreateCode(kErrorGeneral, "TPD.GIO2", "invalid pd");
    default:
        throw EWOCException::CreateCode(kErrorGeneral, "TPD.GIO3", "uhc");
    }
}

// Rebuilds this area's copies of the document-wide labels: the old copies go first and fresh ones
// are made from DocumentElements, so repeated calls do not pile up duplicates.
void TPrintDef::SyncTemplateLabels()
{
    const TMultiPageDef* document = GetDocument();
    // DocumentElements is itself a print area and the source of the copies; syncing it would make
    // it delete and copy its own labels.
    if (!document || !document->DocumentElements || document->DocumentElements.get() == this)
        return;
    // Runs backwards because a deletion moves the later labels down by one.
    for (int i = LabelDefs.Count() - 1; i >= 0; --i) {
        const TLabelDef* label = LabelDefs.GetItem(i);
        if (label->TemplateCopy || (label->Tag & 0xFF00))
            DeleteLabelDef(i);
    }
    // Without page numbers the mask is 0, no label passes the test below, and the call just
    // removes old copies.
    const int32_t pageNumberMask = document->HasPageNumbers ? 256 : 0;
    const TPrintDef* source = document->DocumentElements.get();
    for (int i = 0; i < source->LabelDefs.Count(); ++i) {
        const TLabelDef* label = source->LabelDefs.GetItem(i);
        // The label must share a bit with this area's tag and carry the page number bit. A label
        // tagged 258 (256 + 2) is copied to an area tagged 2, but not to one tagged 1.
        if ((label->Tag & Tag) <= 0 || (label->Tag & pageNumberMask) <= 0)
            continue;
        auto copy = std::make_unique<TLabelDef>(this);
        copy->Assign(label, 3);
        // Lets the next sync find and remove the copy, and RelayoutDocumentLabels lay it out
        // again.
        copy->TemplateCopy = true;
        // Subtracts the area's left edge, so the label is placed relative to the right half. With
        // HCenter 300 and HSize 200 the half starts at 200, and a label centred at 350 goes to
        // 150.
        if (Tag == 2)
            copy->SetHCenter(copy->HCenter - (HCenter - HSize / 2));
        InsertLabelDef(std::move(copy), -1);
    }
}

std::unique_ptr<TPhotoProductProperties> TPrintDef::GetPhotoProductProperties() const
{
    const TMultiPageDef* document = GetDocument();
    if (document && document->PhotoProductProperties)
        return TPhotoProductProperties::CopyNew(*document->PhotoProductProperties);
    return nullptr;
}

// ---- Page ----

std::unique_ptr<TPhotoProductProperties> TPageDef::GetPhotoProductProperties() const
{
    const TMultiPageDef* document = GetDocument();
    if (document && document->PhotoProductProperties)
        return TPhotoProductProperties::CopyNew(*document->PhotoProductProperties);
    return nullptr;
}

void TPageDef::NotifyDocumentChanged()
{
    TMultiPageDef* document = GetDocument();
    if (document && document->OnChange)
        document->OnChange(document);
}

uint8_t TPageDef::DocumentReadDirection() const
{
    const TMultiPageDef* document = GetDocument();
    return document ? document->ReadDirection : 0;
}

int TPageDef::PositionToSide(int position) const
{
    const TMultiPageDef* document = GetDocument();
    if (!document)
        return position;
    // The single area counts as position 1, which becomes side 0 when reading right to left.
    if (document->SinglePrintDef)
        position = 1;
    if (position < 2 && document->ReadDirection == 1)
        return 1 - position;
    return position;
}

bool TPageDef::InPhotoBook() const
{
    TMultiPageDef* document = GetDocument();
    return document && document->IsBookDocument();
}

namespace {

bool IsLocalDrawingStyle(const QString& name)
{
    return name.compare(QStringLiteral("LocalDrawingStyle"), Qt::CaseInsensitive) == 0;
}

} // namespace

void TPageDef::SetParamValue(int declarationId, const QString& value)
{
    TMultiPageDef* document = GetDocument();
    const TParamDeclaration* declaration =
        document && document->ParamDeclarations ? document->ParamDeclarations->FindById(declarationId) : nullptr;
    // A declaration is found only through a document, so document is not null past this point.
    if (!declaration || !IsLocalDrawingStyle(QString::fromUtf8(declaration->Name)))
        return;
    for (int i = 0; i < PrintDefs.Count(); ++i) {
        TPrintDef* area = PrintDefs.GetItem(i);
        if (area->VectorPanel && area->VectorPanel->VectorGraphic)
            area->VectorPanel->VectorGraphic->SetDrawingStyleName(value.toUtf8());
    }
    // The document hears of the change: a calendar generates its grids again (they keep the
    // style just set); other documents ignore parameters they do not declare a meaning for.
    document->SetParamValue(declarationId, value);
}

std::unique_ptr<TParamChoiceList> TPageDef::GetParamChoices(const QString& name)
{
    TMultiPageDef* document = GetDocument();
    if (!IsLocalDrawingStyle(name) || !document || !HasVectorPanel())
        return nullptr;
    std::unique_ptr<TParamChoiceList> choices = document->GetParamChoices(QStringLiteral("GlobalDrawingStyle"));
    // Picking one of them sets this page's style, not the document's.
    if (choices)
        choices->SetTargets(ptCurrentPage);
    return choices;
}

// A page falls back to the document's current global style, not to that parameter's own default.
QString TPageDef::GetParamDefault(const QString& name)
{
    TMultiPageDef* document = GetDocument();
    QString text;
    if (IsLocalDrawingStyle(name) && document)
        document->GetParamValue(QStringLiteral("GlobalDrawingStyle"), text);
    return text;
}

QString TPageDef::GetParamValue(const QString& name)
{
    if (!IsLocalDrawingStyle(name))
        return QString();
    for (int i = 0; i < PrintDefs.Count(); ++i) {
        const TPrintDef* area = PrintDefs.GetItem(i);
        if (area->VectorPanel && area->VectorPanel->VectorGraphic) {
            const QByteArray style = area->VectorPanel->VectorGraphic->DrawingStyleName;
            if (!style.isEmpty())
                return QString::fromUtf8(style);
            // The first vector graphic decides for the page; when it has no style of its own,
            // later areas are not asked and the document's style applies.
            break;
        }
    }
    return GetParamDefault(name);
}

void TPageDef::TransferPhotos(const TMultiPageDef* from, TMultiPageDef* to)
{
    if (!from || !to)
        return;
    const int count = std::min(from->Pages.Count(), to->Pages.Count());
    for (int i = 0; i < count; ++i)
        TransferPhotos(from->Pages.GetItem(i), to->Pages.GetItem(i));
}

void TPageDef::TransferAreasResized(TMultiPageDef* from, TMultiPageDef* to)
{
    if (!from || !to)
        return;
    const int count = std::min(from->Pages.Count(), to->Pages.Count());
    for (int i = 0; i < count; ++i)
        TransferAreasResized(from->Pages.GetItem(i), to->Pages.GetItem(i), esmPerAxis);
}

int TPageDef::PositionNumberOf(const TPrintDef* area) const
{
    const int index = GetPageIndex();
    if (index <= 0)
        return 0;
    // Two numbers per entry, starting behind the cover: the left area of entry 3 is 4, the right
    // one 5. The cover shares 0 with the left half of entry 1.
    return 2 * (index - 1) + (area->IsRightPage() ? 1 : 0);
}

} // namespace woc
