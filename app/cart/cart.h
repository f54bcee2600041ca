#pragma once
// The shopping cart: the ordered list of cart items the customer collected, the cart-wide order
// options, and the cart file (".psc") in which the cart is kept between sessions, with its
// picture folder beside it. The customer's work lives in that file: a save that fails keeps the
// previous file and pictures; deleting touches only the cart's own folder.
//
// Cart file: root `cart` with the program's version attributes and `picture_foldername`; one
// `item` per cart item (`saveinalbum`, `cartdispname`, `id`, the item's own content,
// `productid`, `quantity`); last a `misc` element with the optional `indexprint`.
//
// Main thread.

#include "app/cart/managed_cart_items.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class QMenu;
class QObject;

namespace woc {

class TBaseCart;
class TCartItemData;
class TPhotoBookRefCartItemData;
class TProductItem;
class TProductItemList;
class TXchg;
class TXMLNode;

// Save flags.
enum TCartSaveFlag : uint8_t {
    csfWrite = 0x1,       // write the file (and create the picture folder)
    csfCount = 0x2,       // count the bytes the cart needs
    csfFixedFolder = 0x4, // the fixed form of the picture folder name
    csfSequence = 0x10,   // only the items of the lowest sequence and above
};

class TCart {
public:
    // Registers with the file-usage registry, which asks it for the pictures its items use.
    TCart(QObject* owner, uint8_t handlingMode, uint8_t compoundOrders, bool partialDelivery);
    ~TCart();
    TCart(const TCart&) = delete;
    TCart& operator=(const TCart&) = delete;

    // ---- List ----
    void Clear();
    int Count() const { return static_cast<int>(m_items.size()); }
    TCartItemData* GetItem(int index) const;
    bool IsEmpty() const { return m_items.empty(); }
    // The items in cart order (not owned).
    std::vector<TCartItemData*> Items() const;
    // Adds the item and takes it, or answers the index of an equal entry (the same object, or a
    // product or photo book item with the same document file ignoring case) and leaves the
    // item with the caller.
    int AddItem(std::unique_ptr<TCartItemData>& item, bool changed, const QString& documentFileName = {});
    // Fixed managed items belong to FixedItems; the cart lists them without owning them.
    int AddFixedItem(TFixedManagedCartItemData* item);
    void RemoveItem(TCartItemData* item);
    void ReplaceItem(int index, std::unique_ptr<TCartItemData> item);
    int IndexOfEqualItem(const TCartItemData* item) const;
    TCartItemData* FindItemByFile(const QString& fileName, const QString& secondName, bool matchBoth) const;
    TPhotoBookRefCartItemData* FindPhotoBookRefByFile(const QString& fileName, const QString& secondName,
                                                      bool matchBoth) const;
    TCartItemData* FindItemByDocument(const QString& fileName) const;
    void MarkAllForRemoval();
    void ClearRemovalMarks();
    void RemoveMarkedItems();
    TCartItemData* GetFirstUnmarkedItem() const;
    bool HasUnmarkedItem() const { return GetFirstUnmarkedItem() != nullptr; }
    void RemoveGroupItems(const QByteArray& groupId);
    bool AllItemsOfOneProduct() const;
    void SetChanged(bool value) { Changed = value; }
    void RequestAbort() { Aborted = true; }

    // ---- Cart file ----
    // The bytes the cart needs (with csfCount), else 0; -1 on failure.
    int64_t Save(bool silent, uint8_t flags, int32_t lowestSequence);
    // True when nothing needs the customer's attention; `message` tells what does.
    bool Load(const QString& fileName, const TProductItemList& catalogue, bool silent, QString& message);
    // Empties the cart and, unless `keepFiles`, deletes the cart file and its picture folder.
    void DeleteCartFiles(bool keepFiles);
    // <documents>/<program base name>/
    static QString GetDefaultCartFolder();
    // The picture folder of the cart file (the stored name when such a folder exists beside it).
    QString GetPictureFolder(bool fixedForm) const;

    // Reports every picture file of the items to the file-usage registry.
    void ReportFileUsage() const;

    // ---- Photo book references ----
    std::unique_ptr<TPhotoBookRefCartItemData> CreatePhotoBookRefItem(const QString& fileName,
                                                                        const QByteArray& defaultProductId,
                                                                        const TProductItemList& catalogue);
    std::unique_ptr<TPhotoBookRefCartItemData> CreatePhotoBookRefItemFromNode(const TXMLNode& node,
                                                                              const QByteArray& defaultProductId,
                                                                              const TProductItemList& catalogue);
    void CheckPhotoBookRefs();
    void CheckPhotoBookRefPageCounts();

    // ---- Rules: what may go in, what it costs (cart_rules.cpp) ----
    // True when the item must not be added (a group of the same convertibility is in the cart
    // and may not, or the customer would not, be converted). Raises on a cart that holds two
    // such groups already.
    bool CheckFormatConflict(const TCartItemData& item);
    TProductItem* GetConvertibleGroup(const QByteArray& convertibilityId) const;
    void ConvertPrintItems(TProductItem* from, TProductItem* to);
    TProductItem* GetMostFrequentPrintProduct() const;
    // True when one more item of the product may be added; `message` says why not.
    bool CheckMaxCartItemCount(TProductItem* product, QString& message) const;
    int CountItemsInGroup(const TProductItem* node) const;
    bool ValidateForOrder();
    void SetFittingForAll(uint8_t fittingMode, const QByteArray& groupId, float targetRatio);
    // `printItems`: the print items, else the product items.
    void SetImageOptimizationForAll(bool printItems, bool on, const QByteArray& groupId);
    void SetGroupVariant(const QByteArray& groupId, const QByteArray& variantKey);
    QByteArray GetGroupVariant(const QByteArray& groupId) const;
    void ApplyGroupVariants();
    bool GroupItemsMatchVariant(const QByteArray& groupId, const QByteArray& variantKey, bool withoutFixed) const;
    // Items marked for removal are left out of the counts and values below.
    int GetPocketCount() const;
    int GetTotalQuantity() const;
    int GetGroupQuantity(const TProductItem* topGroup, bool withoutFixed) const;
    float GetGroupTotal(const QByteArray& groupId, bool withoutFixed) const;
    int QuantityOfArticle(int32_t articleNumber) const;
    int GetMaxDeliveryDays(const QByteArray& groupId) const;
    bool HasTeaserItem() const;
    // Whether an item is of the class `T` or derives from it.
    template <class T>
    bool HasItemOfClass() const
    {
        for (const TEntry& entry : m_items) {
            if (dynamic_cast<const T*>(entry.Item))
                return true;
        }
        return false;
    }
    // Applies a coupon whose article carries extended properties to the shipping fee and the
    // items' total. Works on copies of the coupon's counts: computing twice gives the same.
    void CalculateComplexCoupon(const TXchg* couponArticle, double couponValue, const TXchg* shippingArticle,
                                double& shippingFee, double& itemsTotal) const;
    bool SplitsIntoOrderSequences() const { return CompoundOrders == 1 || CompoundOrders == 2; }
    // The catalogue's per-product order summary (items marked for removal included).
    void FillOrderSummary(TProductItemList& catalogue) const;

    // ---- Maintenance (cart_maintenance.cpp) ----
    // True when at least one reference was made again from its book file.
    bool RefreshPhotoBookRefs(const TProductItemList& catalogue);
    // After a catalogue update: items follow their products into the new catalogue; items of
    // products it lost are removed and named in `removed`.
    bool RefreshProducts(const TProductItemList& catalogue, QStringList& removed);
    void RemoveManagedItems();
    void ReevaluateFixedItems();
    void SetFixedItemList(TFixedManagedCartItemList list);
    // Opens a saved single product file for editing: a print product in the prints module, any
    // other in the product panel (product_file_modules.h). False, after telling the customer,
    // for a file that holds no document and for a product the catalogue does not know.
    bool OpenProductFile(const QString& fileName);
    // Opens the item in its editor (the product given, else the item's own); a photo book
    // whose file is missing is reported and nothing changes.
    void OpenCartItem(TCartItemData* item, TProductItem* product);
    // The product item the products page is to show after it opened.
    TCartItemData* GetItemToShow() const { return m_itemToShow; }
    // The products page took the item to show (or made a new one instead).
    void ClearItemToShow() { m_itemToShow = nullptr; }
    // The cart's menu (load, save, empty), made on first request and kept with this cart.
    QMenu* GetCartMenu();
    // The module that holds the cart's menu and its actions; none before GetCartMenu. Shared so
    // that an action replacing the cart keeps it alive while it is handled.
    const std::shared_ptr<TBaseCart>& CartMenuModule() const { return m_cartModule; }

    // ---- Fields ----
    int32_t ProtocolCount = 0;
    QObject* Owner = nullptr;
    bool IndexPrint = false;
    QByteArray IndexPrintText;
    bool Changed = false;
    uint8_t HandlingMode = 1;
    QString FileName;
    std::vector<bool> SummaryMarks;
    QByteArray LastGroupId;
    int32_t SequenceCount = 0;
    bool PartialDelivery = false;
    uint8_t CompoundOrders = 0;
    // Group id -> the variant key every item of that group is to use.
    QList<QPair<QByteArray, QByteArray>> GroupVariants;
    bool Aborted = false;
    QString PictureFolderName;
    TFixedManagedCartItemList FixedItems;
    bool SaveInAlbum = false;

private:
    struct TEntry {
        std::unique_ptr<TCartItemData> Owned;
        TCartItemData* Item = nullptr;
    };
    // What a load gathers for its closing message (cart.cpp).
    struct TLoadTally;
    // The fixed cart file of handling mode 0.
    static QString GetDefaultCartFileName();
    void ResolveFileName(const QString& given);
    // ---- Steps of Load: each reads one `item` node into the cart, or lists it as removed ----
    void LoadMisc(const TXMLNode& node);
    void LoadManagedItem(const TXMLNode& node, TProductItem* group, const TProductItemList& catalogue,
                         const QString& pictureFolder, TLoadTally& tally);
    void LoadPrintItem(const TXMLNode& node, const TProductItemList& catalogue, const QString& pictureFolder,
                       TLoadTally& tally);
    void LoadProductItem(const TXMLNode& node, const TProductItemList& catalogue, TLoadTally& tally);
    void LoadPhotoBookRef(const TXMLNode& node, const QByteArray& id, const TProductItemList& catalogue,
                          TLoadTally& tally);
    // After a read that met a locked picture: asks the customer; true to read the node again,
    // `drop` to leave the item out.
    bool AskLockedPictureRetry(bool& drop, TLoadTally& tally);
    // The closing step of every load, also of one that raised; false when `message` was set.
    bool FinishLoad(TLoadTally& tally, QString& message);
    QByteArray GroupVariant(const QByteArray& groupId) const;
    int64_t WriteFile(bool silent, uint8_t flags, int32_t lowestSequence);
    std::vector<TEntry> m_items;
    // Answers the file-usage registry's requests for the cart's pictures.
    std::unique_ptr<QObject> m_usageOwner;
    TCartItemData* m_itemToShow = nullptr;
    std::shared_ptr<TBaseCart> m_cartModule;
};

// "Some items had to be removed: " and the names (HTML-escaped) as a list.
QString FormatRemovedItemsList(const QStringList& names);

} // namespace woc
