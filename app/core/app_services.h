#pragma once
// What the application object's own operations (actions, page hooks, notices) reach in units
// above app/core: the catalogue, the cart and its rules, the product being designed, the
// online update, the connection check, the organizing view, the disc recorder and the picture
// views. app/core declares these; the units that own the objects implement them and the
// program entry installs them on the application object. Tests install fakes.
//
// Main thread.

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace woc {

class TCartItemData;

// A product of the catalogue as these operations need it.
struct TAppProductInfo {
    QByteArray FullId;
    QString Name;
    QString FileName;     // the group's page file, empty when none
    int32_t EditKind = 0; // 1 prints
};

class IAppServices {
public:
    virtual ~IAppServices() = default;

    // ---- Catalogue ----
    virtual bool IsCatalogueLoaded() const = 0;
    // The product of the full id (compared ignoring case); false when none or no catalogue.
    virtual bool FindProduct(const QByteArray& fullId, TAppProductInfo& product) const = 0;
    // Whether the static price-list page is used instead of the dynamic one.
    virtual bool UseStaticPriceListPage() const = 0;

    // ---- Cart ----
    // The cart's checks for a temporary item of the product (format conflicts, cart size);
    // they may ask the customer.
    virtual bool CheckCartCompatibility(const QByteArray& fullId) = 0;
    // The summed quantity of the cart items of the product's top-level group, fixed items left
    // out.
    virtual int32_t GetGroupQuantity(const QByteArray& fullId) const = 0;
    // The group the customer last added a product from.
    virtual QByteArray LastGroupId() const = 0;
    // The cart handling of the save questions (3 saves the cart); true when done.
    virtual bool CartHandling(int kind) = 0;

    // ---- The product being designed ----
    // Takes the product id and becomes a new product.
    virtual void NewActiveProduct(const QByteArray& fullId) = 0;
    // Takes a product file and its new-document flag.
    virtual void SetActiveProductFile(const QString& fileName, bool newDocument) = 0;
    // Makes the cart item the active product; its document takes the active page setting.
    virtual void MakeActiveProduct(TCartItemData* item, bool newDocument) = 0;
    // When the active product's document file exists, is no new document and its cart item is a
    // photo book reference: the item takes the catalogue's unit price, the file, the page count
    // and the book product of that page count.
    virtual void StoreEditedPhotobook() = 0;
    // A photo book editor is open and `item` is the cart item it edits.
    virtual bool IsEditedInPhotobookEditor(const TCartItemData* item) const = 0;
    // The number of the current image view, for the rotation wizard.
    virtual int32_t CurrentImageViewNumber() const = 0;

    // ---- Other services ----
    virtual void StartOrganizing() = 0;
    virtual bool CheckInternetConnection(bool silent) = 0;
    virtual void StartPriceListUpdate() = 0;
    virtual void StartUpdate(uint32_t flags) = 0;
};

// The disc recorder as the notices need it (made on first use by its owner).
class IDiscRecorderState {
public:
    virtual ~IDiscRecorderState() = default;
    virtual bool HasUsableWriter() = 0;
    // A writing drive or the ISO image writer: somewhere a disc's files can go.
    virtual bool HasWriteTarget() = 0;
    virtual bool HasBlankMedium() = 0;
};

// Picture views that the picture preview reads. A thumbnail view gives the file of its selected
// item, else of its focused item; an image view the file of its first selected image when that
// is a file image. Empty when there is none.
class IThumbViewItems {
public:
    virtual ~IThumbViewItems() = default;
    virtual QString SelectedItemFile() const = 0;
    virtual QString FocusedItemFile() const = 0;
};

class IImageViewSelection {
public:
    virtual ~IImageViewSelection() = default;
    virtual QString FirstSelectedFileImage() const = 0;
};

} // namespace woc
