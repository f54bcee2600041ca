/*
 * Stands in for the application services so that tests can set answers through plain public fields
 * and read back what was asked of it. Operations append a line of text to one shared list in call
 * order, while queries only return their field and leave no trace. The page class does the same
 * for messages, with a table of results on one side and a log on the other. Nothing here empties
 * these records, so a test that reuses an object has to clear them itself.
 */
#pragma once
// A recording stand-in for the units above the application core, and helpers the tests of the
// application object's actions and notices share.

#include "app/core/app_services.h"
#include "app/core/woc_app.h"
#include "common/scripted_dialogs.h"

#include <QEvent>
#include <QObject>
#include <QStringList>
#include <QWidget>

#include <map>
#include <utility>
#include <vector>

namespace woc::test {

class TFakeAppServices : public IAppServices {
public:
    bool IsCatalogueLoaded() const override { return CatalogueLoaded; }
    // The id is put in lower case before the lookup, so a product filed under "Books.A4" is never
    // found, while one filed under "books.a4" answers to both spellings. On a miss `product` keeps
    // what it held.
    bool FindProduct(const QByteArray& fullId, TAppProductInfo& product) const override
    {
        const auto it = Products.find(fullId.toLower());
        if (!CatalogueLoaded || it == Products.end())
            return false;
        product = it->second;
        return true;
    }
    bool UseStaticPriceListPage() const override { return StaticPriceListPage; }
    bool CheckCartCompatibility(const QByteArray& fullId) override
    {
        Calls.push_back("CheckCartCompatibility " + fullId);
        return CartCompatible;
    }
    int32_t GetGroupQuantity(const QByteArray&) const override { return GroupQuantity; }
    QByteArray LastGroupId() const override { return LastGroup; }
    bool CartHandling(int kind) override
    {
        Calls.push_back("CartHandling " + QByteArray::number(kind));
        return true;
    }
    void NewActiveProduct(const QByteArray& fullId) override { Calls.push_back("NewActiveProduct " + fullId); }
    void SetActiveProductFile(const QString& fileName, bool newDocument) override
    {
        Calls.push_back("SetActiveProductFile " + fileName.toUtf8() + (newDocument ? " new" : " old"));
    }
    void MakeActiveProduct(TCartItemData*, bool newDocument) override
    {
        Calls.push_back(QByteArray("MakeActiveProduct") + (newDocument ? " new" : " old"));
    }
    void StoreEditedPhotobook() override { Calls.push_back("StoreEditedPhotobook"); }
    // Compares pointers, so while `EditedItem` is null a null item counts as the edited one.
    bool IsEditedInPhotobookEditor(const TCartItemData* item) const override { return item == EditedItem; }
    int32_t CurrentImageViewNumber() const override { return ImageViewNumber; }
    void StartOrganizing() override { Calls.push_back("StartOrganizing"); }
    bool CheckInternetConnection(bool silent) override
    {
        // Only the silent form gets a suffix; the other is logged as the bare name.
        Calls.push_back(QByteArray("CheckInternetConnection") + (silent ? " silent" : ""));
        return Online;
    }
    void StartPriceListUpdate() override { Calls.push_back("StartPriceListUpdate"); }
    void StartUpdate(uint32_t flags) override { Calls.push_back("StartUpdate " + QByteArray::number(flags)); }

    bool CatalogueLoaded = true;
    std::map<QByteArray, TAppProductInfo> Products; // keys in lower case
    bool StaticPriceListPage = false;
    bool CartCompatible = true;
    int32_t GroupQuantity = 0;
    QByteArray LastGroup;
    const TCartItemData* EditedItem = nullptr;
    int32_t ImageViewNumber = 0;
    bool Online = true;
    std::vector<QByteArray> Calls;
};

// A page that answers chosen messages with chosen results and records what it was asked.
class TAnsweringPage : public QWidget {
public:
    explicit TAnsweringPage(const QString& name) { setObjectName(name); }
    bool event(QEvent* e) override;

    std::map<int, intptr_t> Answers;
    std::vector<std::pair<int, intptr_t>> Asked; // message, wParam
};

} // namespace woc::test
