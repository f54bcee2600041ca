#pragma once
// The application's services as the units above the core provide them. The catalogue's part is
// here (the application's Products); the cart, the product being designed, the online update,
// the connection check, the organizing view and the image views attach their operations as
// they come, each through its hook. An operation without its hook refuses or answers nothing:
// no cart check passes, no quantity is counted, nothing is started.
//
// Main thread.

#include "app/core/app_services.h"

#include <functional>

namespace woc {

class TWOCApp;

class TAppServices : public IAppServices {
public:
    explicit TAppServices(TWOCApp& app);

    struct THooks {
        std::function<bool()> UseStaticPriceListPage;
        std::function<bool(const QByteArray& fullId)> CheckCartCompatibility;
        std::function<int32_t(const QByteArray& fullId)> GetGroupQuantity;
        std::function<QByteArray()> LastGroupId;
        std::function<bool(int kind)> CartHandling;
        std::function<void(const QByteArray& fullId)> NewActiveProduct;
        std::function<void(const QString& fileName, bool newDocument)> SetActiveProductFile;
        std::function<void(TCartItemData* item, bool newDocument)> MakeActiveProduct;
        std::function<bool(const TCartItemData* item)> IsEditedInPhotobookEditor;
        std::function<int32_t()> CurrentImageViewNumber;
        std::function<void()> StartOrganizing;
        std::function<bool(bool silent)> CheckInternetConnection;
        std::function<void()> StartPriceListUpdate;
        std::function<void(uint32_t flags)> StartUpdate;
    } Hooks;

    bool IsCatalogueLoaded() const override;
    bool FindProduct(const QByteArray& fullId, TAppProductInfo& product) const override;
    bool UseStaticPriceListPage() const override;
    bool CheckCartCompatibility(const QByteArray& fullId) override;
    int32_t GetGroupQuantity(const QByteArray& fullId) const override;
    QByteArray LastGroupId() const override;
    bool CartHandling(int kind) override;
    void NewActiveProduct(const QByteArray& fullId) override;
    void SetActiveProductFile(const QString& fileName, bool newDocument) override;
    void MakeActiveProduct(TCartItemData* item, bool newDocument) override;
    void StoreEditedPhotobook() override;
    bool IsEditedInPhotobookEditor(const TCartItemData* item) const override;
    int32_t CurrentImageViewNumber() const override;
    void StartOrganizing() override;
    bool CheckInternetConnection(bool silent) override;
    void StartPriceListUpdate() override;
    void StartUpdate(uint32_t flags) override;

private:
    TWOCApp& m_app;
};

} // namespace woc
