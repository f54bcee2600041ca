#pragma once
// Cart items the program keeps in the cart by itself, as the catalogue says: a product whose
// node names a `cart_item_class` gets an item of that class, saved with the class name so that
// the cart can make the right class again. Fixed managed items stand in the cart all the time,
// one per catalogue node naming such a class; the user only switches them on or off, and each
// class says whether it may be ordered with the rest of the cart. The image DVD is one: a slide
// show of the prints of its product group, ordered only together with such prints.
//
// Main thread.

#include "app/cart/cart_item_data.h"
#include "app/core/app_settings.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace woc {

class TCart;
class TPrintCartItemData;
class TProductItemList;
class TWOCApp;
class TXMLNode;

class TManagedCartItemData : public TCartItemData {
public:
    // The registered class name written as `cart_item_class`.
    virtual QByteArray GetClassName() const = 0;
    virtual bool LoadFrom(const TXMLNode& node, const QString& pictureFolder, uint32_t loadFlags,
                          int64_t fileVersion);
    virtual void SaveTo(const TXMLNode& node, const QString& pictureFolder, uint8_t saveFlags, uint8_t furtherFlag,
                        int64_t& sizeTotal);
};

class TFixedManagedCartItemData : public TManagedCartItemData {
public:
    // Whether the item may be ordered with these items.
    virtual bool CheckOrderCondition(const std::vector<TCartItemData*>& items) = 0;
    bool LoadFrom(const TXMLNode& node, const QString& pictureFolder, uint32_t loadFlags,
                  int64_t fileVersion) override;
    void SaveTo(const TXMLNode& node, const QString& pictureFolder, uint8_t saveFlags, uint8_t furtherFlag,
                int64_t& sizeTotal) override;

    void SetSelected(bool flag) { Selected = flag; }
    // False when not selected, else CheckOrderCondition.
    bool EvaluateOrderCondition(const std::vector<TCartItemData*>& items);

    bool Selected = false;
};

enum TImageDVDSortOrder : uint8_t { dsoManual = 0, dsoChronological = 1, dsoAlphabetical = 2 };

class TImageDVDCartItemData : public TFixedManagedCartItemData {
public:
    static constexpr char kClassName[] = "TImageDVDCartItemData";

    TImageDVDCartItemData();

    QByteArray GetClassName() const override { return kClassName; }
    void SetDefaultQuantity() override;
    bool CheckOrderCondition(const std::vector<TCartItemData*>& items) override;
    bool LoadFrom(const TXMLNode& node, const QString& pictureFolder, uint32_t loadFlags,
                  int64_t fileVersion) override;
    void SaveTo(const TXMLNode& node, const QString& pictureFolder, uint8_t saveFlags, uint8_t furtherFlag,
                int64_t& sizeTotal) override;

    // The theme; an empty one takes the default theme first (empty when the index lies outside).
    QString GetTheme();
    int32_t GetSecondsPerPicture();
    // The print items of the DVD's product group in the DVD's picture order (not owned).
    std::vector<TPrintCartItemData*> GetSortedPrints(const std::vector<TCartItemData*>& items) const;

    // Class-wide values from the settings `image_dvd_themes`, `image_dvd_default_theme`,
    // `image_dvd_default_duration`.
    // The same from the application's settings list (start-up).
    static void SetClassDefaultsFromSettings(const TSettingsList& settings);
    static void SetClassDefaults(const QList<QString>& themes, int32_t defaultThemeIndex, int32_t defaultSeconds);
    static QList<QString>& ThemeList();
    static int32_t& DefaultThemeIndex();
    static int32_t& DefaultSecondsPerPicture();
    // The picture date the chronological order uses; the metadata database unless a test sets one.
    using TPictureDateSource = std::function<double(const QString& fileName)>;
    static void SetPictureDateSource(TPictureDateSource source);

    int32_t SecondsPerPicture = 0;
    QString Title;
    QString Theme;
    uint8_t SortOrder = dsoChronological;
};

// The registry of managed classes: name -> factory. A name registered twice, or one the program
// already uses for a class of its own, fails with EWOCException "duplicate class name".
using TManagedCartItemFactory = std::function<std::unique_ptr<TManagedCartItemData>()>;
void RegisterManagedCartItemClass(const QByteArray& name, TManagedCartItemFactory factory);
// The factory of the name (ignoring case); empty when none is registered.
TManagedCartItemFactory FindManagedCartItemClass(const QByteArray& name);
// Registers the program's own classes (the image DVD) once.
void RegisterBuiltInManagedCartItemClasses();

// The fixed managed items of the cart; owned.
using TFixedManagedCartItemList = std::vector<std::unique_ptr<TFixedManagedCartItemData>>;

// One item per catalogue node naming a registered fixed class, in tree order; items of the old
// list with the same class and full id are taken over with their state.
TFixedManagedCartItemList CreateFixedItemList(const TProductItemList& catalogue, TFixedManagedCartItemList* old);
TFixedManagedCartItemData* FindFixedItemByProductId(const TFixedManagedCartItemList& list, const QByteArray& className,
                                                    const QByteArray& fullId);
TFixedManagedCartItemData* FindFixedItemForGroup(const TFixedManagedCartItemList& list, const QByteArray& className,
                                                 const TProductItem* group);
bool IsFixedItemSelected(const TFixedManagedCartItemList& list, const QByteArray& className,
                         const TProductItem* group);

} // namespace woc
