/*
 * Answers the service calls that lower layers make on the application. Product lookups go straight
 * to the catalogue in m_app.Products, and nearly all other calls are forwarded to a callback in
 * Hooks. Each callback is tested before use, because calling an empty std::function throws
 * std::bad_function_call. StoreEditedPhotobook does its own work instead: it carries the active
 * product's saved state back into its cart item and marks the cart as modified.
 */
#include "app/main/app_services_impl.h"

#include "app/cart/photo_book_ref_item.h"
#include "app/catalogue/active_product.h"
#include "app/catalogue/product_item.h"
#include "app/core/app_services.h"
#include "app/core/price_texts.h"
#include "app/core/woc_app.h"

#include <QFileInfo>

namespace woc {

TAppServices::TAppServices(TWOCApp& app) : m_app(app) {}

bool TAppServices::IsCatalogueLoaded() const
{
    return m_app.Products != nullptr;
}

// The output is written only after a successful lookup, so on false the caller's product keeps its
// earlier values.
bool TAppServices::FindProduct(const QByteArray& fullId, TAppProductInfo& product) const
{
    TProductItem* item = nullptr;
    if (m_app.Products == nullptr || fullId.isEmpty() || !m_app.Products->FindByFullId(fullId, item) || item == nullptr)
        return false;
    product.FullId = item->GetFullId();
    product.Name = item->DisplayName;
    product.FileName = item->FileName;
    product.EditKind = item->EditKind;
    return true;
}

bool TAppServices::UseStaticPriceListPage() const
{
    return Hooks.UseStaticPriceListPage && Hooks.UseStaticPriceListPage();
}

bool TAppServices::CheckCartCompatibility(const QByteArray& fullId)
{
    return Hooks.CheckCartCompatibility && Hooks.CheckCartCompatibility(fullId);
}

// A result of 0 is ambiguous: either the callback counted nothing or no callback is attached.
int32_t TAppServices::GetGroupQuantity(const QByteArray& fullId) const
{
    return Hooks.GetGroupQuantity ? Hooks.GetGroupQuantity(fullId) : 0;
}

QByteArray TAppServices::LastGroupId() const
{
    return Hooks.LastGroupId ? Hooks.LastGroupId() : QByteArray();
}

bool TAppServices::CartHandling(int kind)
{
    return Hooks.CartHandling && Hooks.CartHandling(kind);
}

void TAppServices::NewActiveProduct(const QByteArray& fullId)
{
    if (Hooks.NewActiveProduct)
        Hooks.NewActiveProduct(fullId);
}

void TAppServices::SetActiveProductFile(const QString& fileName, bool newDocument)
{
    if (Hooks.SetActiveProductFile)
        Hooks.SetActiveProductFile(fileName, newDocument);
}

void TAppServices::MakeActiveProduct(TCartItemData* item, bool newDocument)
{
    if (Hooks.MakeActiveProduct)
        Hooks.MakeActiveProduct(item, newDocument);
}

void TAppServices::StoreEditedPhotobook()
{
    const TActiveProductInfo& active = ActiveProductInfo();
    auto* item = dynamic_cast<TPhotoBookRefCartItemData*>(active.CartItem);
    // The cast gives null both for no cart item and for an item of another type. Each of these
    // early exits leaves the item and CartModified untouched.
    if (item == nullptr || active.NewDocument || active.DocumentFile.isEmpty() || !QFileInfo::exists(active.DocumentFile))
        return;
    item->DocumentFileName = active.DocumentFile;
    item->BookPageCount = active.PageCount;
    item->SetPageCount(active.PageCount);
    // The page count picks the book's variant; the variant its price.
    if (item->Product != nullptr)
        item->SetProduct(FindBookProductForPageCount(*item->Product, active.PageCount));
    // Product is read afresh here, after SetProduct, so the lookup uses the variant for the new
    // page count. Pricing before that step would use the old variant.
    if (IPriceSource* prices = GetPriceSource(); prices != nullptr && item->Product != nullptr) {
        // The order interface may raise: the price stays until the cart's own calculation.
        try {
            // Only the first entry counts: a list priced 20 then 18 sets UnitPrice to 20. An empty
            // list keeps the previous price.
            const TPriceListEntries list = prices->GetPriceList(item->Product);
            if (!list.empty())
                item->UnitPrice = list.front().Price;
        } catch (const std::exception&) {
        }
    }
    // The preview is drawn again from the saved file.
    item->PreviewBitmap = QImage();
    // This is reached even when no price was found, since the file and page count have already
    // changed.
    m_app.CartModified = true;
}

bool TAppServices::IsEditedInPhotobookEditor(const TCartItemData* item) const
{
    return Hooks.IsEditedInPhotobookEditor && Hooks.IsEditedInPhotobookEditor(item);
}

int32_t TAppServices::CurrentImageViewNumber() const
{
    return Hooks.CurrentImageViewNumber ? Hooks.CurrentImageViewNumber() : 0;
}

void TAppServices::StartOrganizing()
{
    if (Hooks.StartOrganizing)
        Hooks.StartOrganizing();
}

bool TAppServices::CheckInternetConnection(bool silent)
{
    return Hooks.CheckInternetConnection && Hooks.CheckInternetConnection(silent);
}

void TAppServices::StartPriceListUpdate()
{
    if (Hooks.StartPriceListUpdate)
        Hooks.StartPriceListUpdate();
}

void TAppServices::StartUpdate(uint32_t flags)
{
    if (Hooks.StartUpdate)
        Hooks.StartUpdate(flags);
}

} // namespace woc
