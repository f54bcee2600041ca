#include "app/main/app_services_impl.h"

#include "app/catalogue/product_item.h"
#include "app/core/app_services.h"
#include "app/core/woc_app.h"

namespace woc {

TAppServices::TAppServices(TWOCApp& app) : m_app(app) {}

bool TAppServices::IsCatalogueLoaded() const
{
    return m_app.Products != nullptr;
}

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
    if (Hooks.StoreEditedPhotobook)
        Hooks.StoreEditedPhotobook();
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
