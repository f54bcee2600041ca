/*
 * Carries out the catalogue's page operations on the product model's documents. New and copied
 * documents leave as plain pointers that the caller hands back to FreeDocument. Fields that only
 * product pages have are reached by a checked cast, and picture changes go through the photo's
 * SetPhotoFile, with fitIn choosing between the inside and outside placement.
 */
#include "app/catalogue/model_catalogue_pages.h"

#include "foundation/xml/xml_dom.h"
#include "model/documents/product_documents.h"
#include "model/elements/photo_def.h"
#include "model/pages/page_def.h"
#include "model/pages/print_def.h"

namespace woc {

namespace {

// Replaces in the area's own photo file name when its usage lies within the bounds (an upper
// bound below the lower one means no bounds; a negative upper bound means none above).
bool ReplaceInOwnPhoto(TAreaDef& area, const QString& oldText, const QString& newText, int32_t highest,
                       int32_t lowest, bool fitIn)
{
    if (!area.Photo || area.Photo->File.isEmpty() || oldText.isEmpty())
        return false;
    const int32_t usage = area.Tag;
    // Bounds 101 to 105 admit exactly those usages. With highest -1 and lowest 0 there are no
    // bounds; with highest -1 and lowest -5 only usages below -5 are left out.
    const bool bounded = highest >= lowest;
    if (bounded && (usage < lowest || (highest >= 0 && usage > highest)))
        return false;
    if (!area.Photo->File.contains(oldText))
        return false;
    // The replacement works on a copy, because replace changes its string in place; the photo
    // itself changes only through the call below, which keeps its original name and temporary
    // flag.
    const QString file = QString(area.Photo->File).replace(oldText, newText);
    area.Photo->SetPhotoFile(file, area.Photo->OriginalFileName, area.Photo->IsTempFile, QString(),
                             fitIn ? paInsideDefault : paOutsideDefault, false);
    return true;
}

} // namespace

TProductMultiPageDef* TModelCataloguePages::NewDocument()
{
    return std::make_unique<TProductMultiPageDef>().release();
}

void TModelCataloguePages::FreeDocument(TProductMultiPageDef* document)
{
    // Takes the document over and deletes it at the end of the scope; null does nothing.
    std::unique_ptr<TProductMultiPageDef> owned(document);
}

TProductMultiPageDef* TModelCataloguePages::CopyDocument(const TProductMultiPageDef& source)
{
    // Held by the smart pointer until Assign is done, so an exception there frees the half-made
    // copy.
    auto copy = std::make_unique<TProductMultiPageDef>();
    copy->Assign(&source, 0);
    return copy.release();
}

void TModelCataloguePages::AddConfPages(TProductMultiPageDef& document, const TXMLNode& conf,
                                        const QString& baseFolder, const QByteArray& maskFile, int pageCount,
                                        const QByteArray& fullId)
{
    document.LoadFromProductConf(conf, baseFolder, maskFile, pageCount, TFileCheck(), QString::fromUtf8(fullId));
}

int TModelCataloguePages::GetPageCount(const TProductMultiPageDef& document)
{
    return document.Pages.Count();
}

TPageDef* TModelCataloguePages::GetPage(const TProductMultiPageDef& document, int index)
{
    return document.Pages.GetItem(index);
}

bool TModelCataloguePages::IsCalendarPage(const TPageDef& page)
{
    const auto* product = dynamic_cast<const TProductPageDef*>(&page);
    // A page that is not a product page is no calendar page.
    return product && product->IsCalendarPage;
}

QByteArray TModelCataloguePages::GetDefaultBackgroundColor(const TPageDef& page)
{
    const auto* product = dynamic_cast<const TProductPageDef*>(&page);
    return product ? product->DefaultBackgroundColor : QByteArray();
}

void TModelCataloguePages::SetFitInLayout(TPageDef& page, bool on)
{
    page.SetSinglePictureFitIn(on);
}

void TModelCataloguePages::SetFillInLayout(TPageDef& page, bool on)
{
    page.SetFillLayoutMode(on);
}

bool TModelCataloguePages::ReplaceInPhotoFileNames(TAreaDef& area, const QString& oldText, const QString& newText,
                                                   int32_t highestUsage, int32_t lowestUsage, bool fitIn)
{
    bool changed = false;
    if (auto* page = dynamic_cast<TPageDef*>(&area)) {
        // The call stands before "|| changed", so each print area is handled even after an earlier
        // one changed; the other way round, the first hit would skip the rest.
        for (int i = 0; i < page->PrintDefs.Count(); ++i)
            changed = ReplaceInOwnPhoto(*page->PrintDefs.GetItem(i), oldText, newText, highestUsage, lowestUsage,
                                        fitIn)
                      || changed;
    }
    // The page's or area's own photo comes last, again called before the earlier result is looked
    // at.
    return ReplaceInOwnPhoto(area, oldText, newText, highestUsage, lowestUsage, fitIn) || changed;
}

void TModelCataloguePages::SetPhotoFile(TAreaDef& area, const QString& fileName, bool fitIn)
{
    // An area without a photo is left alone. The file is set as not temporary, while the original
    // file name stays.
    if (area.Photo)
        area.Photo->SetPhotoFile(fileName, area.Photo->OriginalFileName, false, QString(),
                                 fitIn ? paInsideDefault : paOutsideDefault, false);
}

void InstallModelCataloguePages()
{
    // Static, because SetCataloguePages keeps only the pointer; installing again passes the same
    // object.
    static TModelCataloguePages pages;
    SetCataloguePages(&pages);
}

} // namespace woc
