/*
 * Builds, loads, saves and checks cart items whose class is named by a catalogue node. A registry
 * maps class names to factories, and CreateFixedItemList walks the product tree and looks each
 * node's class up there, so classes must be registered before the list is built. LoadFrom and
 * SaveTo form a chain in which an override calls its base first, so one XML node carries the
 * attributes of the whole class line. The image DVD falls back on class-wide defaults for theme
 * and duration, and finds the prints it belongs with by comparing Product->Root pointers.
 */
#include "app/cart/managed_cart_items.h"

#include "app/cart/print_cart_item.h"
#include "app/catalogue/product_item.h"
#include "app/core/language_texts.h"
#include "foundation/errors/woc_error.h"
#include "foundation/text/name_registry.h"
#include "foundation/text/utf8_text.h"
#include "foundation/xml/xml_doc.h"
#include "foundation/xml/xml_dom.h"
#include "imaging/server/meta_data_source.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <map>

namespace woc {

namespace {

TNameRegistry<TManagedCartItemFactory>& Registry()
{
    // Built on the first call, so a registration made during static initialisation elsewhere still
    // finds a constructed registry.
    static TNameRegistry<TManagedCartItemFactory> registry;
    return registry;
}

// Names of the program's own item classes: a managed class may not take one of them.
bool IsProgramClassName(const QByteArray& name)
{
    // The image DVD class is absent because it goes through RegisterManagedCartItemClass itself
    // and would be refused if listed here.
    static const char* const names[] = {"TCartItemData", "TPrintCartItemData", "TProductCartItemData",
                                        "TDVDShowCartItemData", "TPhotoBookRefCartItemData",
                                        "TManagedCartItemData", "TFixedManagedCartItemData", "TCart"};
    for (const char* known : names) {
        if (name.compare(known, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool ReadCartBool(const TXMLNode& node, const QByteArray& name, bool def)
{
    // A flag that cannot be read gives the default, so one damaged attribute does not stop the
    // whole item from loading.
    try {
        return GetAttrBoolDef(node, name, def);
    } catch (const std::exception&) {
        return def;
    }
}


} // namespace

// ---- TManagedCartItemData ----

bool TManagedCartItemData::LoadFrom(const TXMLNode& node, const QString&, uint32_t, int64_t)
{
    DisplayName = node.GetAttribute("display_name_after_product_deletion");
    // A name of blanks only counts as missing, and the plain display name is used then.
    if (DisplayName.trimmed().isEmpty())
        DisplayName = node.GetAttribute("display_name");
    return true;
}

void TManagedCartItemData::SaveTo(const TXMLNode& node, const QString&, uint8_t, uint8_t, int64_t&)
{
    // The parameter is const, so the attributes are set through a copy, which relies on both
    // handles referring to the same XML node.
    TXMLNode item(node);
    WriteCartFileVersion(item);
    item.SetAttribute("cart_item_class", QString::fromLatin1(GetClassName()));
    if (Product)
        item.SetAttribute("display_name_after_product_deletion", Product->FindXchgOwner()->DisplayName);
}

// ---- TFixedManagedCartItemData ----

bool TFixedManagedCartItemData::LoadFrom(const TXMLNode& node, const QString& pictureFolder, uint32_t loadFlags,
                                         int64_t fileVersion)
{
    const bool result = TManagedCartItemData::LoadFrom(node, pictureFolder, loadFlags, fileVersion);
    Selected = ReadCartBool(node, "selected", false);
    return result;
}

void TFixedManagedCartItemData::SaveTo(const TXMLNode& node, const QString& pictureFolder, uint8_t saveFlags,
                                       uint8_t furtherFlag, int64_t& sizeTotal)
{
    TManagedCartItemData::SaveTo(node, pictureFolder, saveFlags, furtherFlag, sizeTotal);
    // Only true is written; LoadFrom reads a missing attribute as false, so both states survive a
    // save and load.
    if (Selected)
        SetAttrBool(node, "selected", true);
}

bool TFixedManagedCartItemData::EvaluateOrderCondition(const std::vector<TCartItemData*>& items)
{
    return Selected && CheckOrderCondition(items);
}

// ---- TImageDVDCartItemData ----

namespace {
// Holds an empty function until SetPictureDateSource is called; GetSortedPrints tests for that and
// then asks the metadata source instead.
TImageDVDCartItemData::TPictureDateSource& PictureDateSource()
{
    static TImageDVDCartItemData::TPictureDateSource source;
    return source;
}
} // namespace

TImageDVDCartItemData::TImageDVDCartItemData()
{
    // Shares the reset code, so a new item starts with the same values as one that is reset. The
    // qualified call names this class's version, the one a constructor would reach in any case.
    TImageDVDCartItemData::SetDefaultQuantity();
}

void TImageDVDCartItemData::SetDefaultQuantity()
{
    TCartItemData::SetDefaultQuantity();
    Selected = false;
    SortOrder = dsoChronological;
    // 0 means that the item has no duration of its own; GetSecondsPerPicture fills in the class
    // default when asked.
    SecondsPerPicture = 0;
    Title = LanguageTextOrKey("My pictures");
}

QList<QString>& TImageDVDCartItemData::ThemeList()
{
    static QList<QString> themes;
    return themes;
}

int32_t& TImageDVDCartItemData::DefaultThemeIndex()
{
    static int32_t index = 0;
    return index;
}

int32_t& TImageDVDCartItemData::DefaultSecondsPerPicture()
{
    static int32_t seconds = 5;
    return seconds;
}

void TImageDVDCartItemData::SetClassDefaults(const QList<QString>& themes, int32_t defaultThemeIndex,
                                             int32_t defaultSeconds)
{
    // Items that have already stored a default through GetTheme or GetSecondsPerPicture keep it;
    // new defaults reach only items still without a value.
    ThemeList() = themes;
    DefaultThemeIndex() = defaultThemeIndex;
    DefaultSecondsPerPicture() = defaultSeconds;
}

void TImageDVDCartItemData::SetClassDefaultsFromSettings(const TSettingsList& settings)
{
    const TPrintOrderSettings values = ReadPrintOrderSettings(settings);
    QList<QString> themes;
    for (const QByteArray& theme : values.image_dvd_themes)
        themes << Utf8ToWide(theme);
    SetClassDefaults(themes, values.image_dvd_default_theme, values.image_dvd_default_duration);
}

void TImageDVDCartItemData::SetPictureDateSource(TPictureDateSource source)
{
    PictureDateSource() = std::move(source);
}

QString TImageDVDCartItemData::GetTheme()
{
    // The default is stored in the item, not just returned, so SaveTo writes it afterwards. With
    // two themes, index 1 takes the second, while index 2 or -1 leaves the theme empty and the
    // next call tries again.
    if (Theme.isEmpty()) {
        const QList<QString>& themes = ThemeList();
        const int32_t index = DefaultThemeIndex();
        if (index >= 0 && index < themes.size())
            Theme = themes.at(index);
    }
    return Theme;
}

int32_t TImageDVDCartItemData::GetSecondsPerPicture()
{
    // With a default of 5, an item holding 0 becomes 5 here and is then saved with 5; an item
    // never asked stays at 0 and is saved without the attribute.
    if (SecondsPerPicture == 0)
        SecondsPerPicture = DefaultSecondsPerPicture();
    return SecondsPerPicture;
}

bool TImageDVDCartItemData::CheckOrderCondition(const std::vector<TCartItemData*>& items)
{
    if (!Product)
        return false;
    // One print of the same product root is enough. Items of other classes give a null cast and
    // are passed over.
    for (TCartItemData* item : items) {
        auto* print = dynamic_cast<TPrintCartItemData*>(item);
        if (print && print->Product && print->Product->Root == Product->Root)
            return true;
    }
    return false;
}

std::vector<TPrintCartItemData*> TImageDVDCartItemData::GetSortedPrints(const std::vector<TCartItemData*>& items) const
{
    std::vector<TPrintCartItemData*> prints;
    for (TCartItemData* item : items) {
        auto* print = dynamic_cast<TPrintCartItemData*>(item);
        if (print && print->Product && Product && print->Product->Root == Product->Root)
            prints.push_back(print);
    }
    if (SortOrder == dsoChronological) {
        // The dates are fetched once per print before sorting, so comparisons neither repeat the
        // lookup nor see a date change midway.
        std::map<TPrintCartItemData*, double> dates;
        const TPictureDateSource& source = PictureDateSource();
        for (TPrintCartItemData* print : prints) {
            const QString file = print->GetPictureFileName();
            // Stays 0 when there is neither an installed source nor a metadata source; all prints
            // then compare equal and keep their cart order.
            double date = 0;
            if (source) {
                date = source(file);
            } else if (TMetaDataSource* metadata = GetMetaDataSource()) {
                date = metadata->GetImageDateChecked(file);
            }
            dates[print] = date;
        }
        // Stable, so prints with equal dates keep their cart order: A, B, C with dates 5, 0, 5
        // become B, A, C.
        std::stable_sort(prints.begin(), prints.end(),
                         [&](TPrintCartItemData* a, TPrintCartItemData* b) { return dates[a] < dates[b]; });
    } else if (SortOrder == dsoAlphabetical) {
        // Compares by the rules of the default locale, not by character codes. Manual order
        // matches neither branch and leaves the prints in the order of the items passed in.
        QCollator collator{QLocale()};
        collator.setCaseSensitivity(Qt::CaseSensitive);
        std::stable_sort(prints.begin(), prints.end(), [&](TPrintCartItemData* a, TPrintCartItemData* b) {
            return collator.compare(a->GetPictureFileName(), b->GetPictureFileName()) < 0;
        });
    }
    return prints;
}

bool TImageDVDCartItemData::LoadFrom(const TXMLNode& node, const QString& pictureFolder, uint32_t loadFlags,
                                     int64_t fileVersion)
{
    const bool result = TFixedManagedCartItemData::LoadFrom(node, pictureFolder, loadFlags, fileVersion);
    // Without a value the class default applies (GetSecondsPerPicture); 0 keeps it so, and the
    // file is written back as it was read.
    int32_t seconds = 0;
    SecondsPerPicture = TryStrToInt32(node.GetAttribute("seconds_per_picture"), seconds) ? seconds : 0;
    // Only a missing title takes the default text; one stored as empty stays empty, which is why
    // SaveTo writes the title even then.
    Title = node.HasAttribute("title") ? node.GetAttribute("title") : LanguageTextOrKey("My pictures");
    Theme = node.GetAttribute("theme");
    if (!node.HasAttribute("theme")) {
        Theme.clear();
        // Called for its side effect: it stores the class default in Theme, so a file without a
        // theme gets one at load time.
        GetTheme();
    }
    const QString order = node.GetAttribute("sort_order", QStringLiteral("chronological"));
    // An unknown word is treated like a missing attribute and gives chronological order.
    SortOrder = order == QLatin1String("manual") ? dsoManual
                : order == QLatin1String("alphabetical") ? dsoAlphabetical
                                                           : dsoChronological;
    return result;
}

void TImageDVDCartItemData::SaveTo(const TXMLNode& node, const QString& pictureFolder, uint8_t saveFlags,
                                   uint8_t furtherFlag, int64_t& sizeTotal)
{
    TFixedManagedCartItemData::SaveTo(node, pictureFolder, saveFlags, furtherFlag, sizeTotal);
    TXMLNode item(node);
    if (SecondsPerPicture != 0)
        item.SetAttribute("seconds_per_picture", QString::number(SecondsPerPicture));
    item.SetAttribute("title", Title);
    if (!Theme.isEmpty())
        item.SetAttribute("theme", Theme);
    const char* order = SortOrder == dsoManual ? "manual" : SortOrder == dsoAlphabetical ? "alphabetical"
                                                                                           : "chronological";
    item.SetAttribute("sort_order", QString::fromLatin1(order));
}

// ---- Registry ----

void RegisterManagedCartItemClass(const QByteArray& name, TManagedCartItemFactory factory)
{
    // The program's own names are tested first, so a refused name never reaches the registry; Add
    // reports a name already taken by returning false.
    if (IsProgramClassName(name) || !Registry().Add(name, std::move(factory)))
        throw EWOCException::CreateCode(kErrorGeneral, "RegisterManagedCartItemClass", "duplicate class name");
}

TManagedCartItemFactory FindManagedCartItemClass(const QByteArray& name)
{
    // An unknown name gives an empty function, which callers must test before calling.
    return Registry().Find(name).value_or(TManagedCartItemFactory{});
}

void RegisterBuiltInManagedCartItemClasses()
{
    // The test makes repeated calls harmless, since registering the same name again would throw.
    if (!FindManagedCartItemClass(TImageDVDCartItemData::kClassName))
        RegisterManagedCartItemClass(TImageDVDCartItemData::kClassName,
                                     [] { return std::make_unique<TImageDVDCartItemData>(); });
}

// ---- Fixed item list ----

TFixedManagedCartItemList CreateFixedItemList(const TProductItemList& catalogue, TFixedManagedCartItemList* old)
{
    TFixedManagedCartItemList list;
    // A std::function, because the lambda has to call itself for the children. A node is handled
    // before its children, which gives the list its tree order.
    std::function<void(const TProductItemList&)> visit = [&](const TProductItemList& nodes) {
        for (int i = 0; i < nodes.GetCount(); ++i) {
            TProductItem* node = nodes.GetItem(i);
            if (!node->CartItemClass.isEmpty()) {
                const TManagedCartItemFactory factory = FindManagedCartItemClass(node->CartItemClass);
                // An object is made even if an old item will be kept, because its type and its
                // GetClassName are needed for the checks below.
                std::unique_ptr<TManagedCartItemData> made = factory ? factory() : nullptr;
                // Lets through fixed classes only; an unregistered name (null) or a managed class
                // that is not fixed adds nothing.
                if (dynamic_cast<TFixedManagedCartItemData*>(made.get())) {
                    std::unique_ptr<TFixedManagedCartItemData> item;
                    const QByteArray fullId = node->GetFullId();
                    // The item of the same node keeps its state (Selected) over the rebuild.
                    if (old) {
                        // Searches with the class's own spelling of its name, not the node's: the
                        // registry ignores case, but this search does not.
                        if (TFixedManagedCartItemData* kept = FindFixedItemByProductId(*old, made->GetClassName(), fullId)) {
                            // The search returned a bare pointer, so the entry owning it has to be
                            // found again; it is certain to exist, as both searches use the same
                            // list.
                            const auto it = std::find_if(old->begin(), old->end(),
                                                         [kept](const auto& entry) { return entry.get() == kept; });
                            // Ownership must move out before the erase, which would otherwise
                            // destroy the item.
                            item = std::move(*it);
                            // Removing the emptied entry matters, as the next search dereferences
                            // every entry. It also keeps a second node from taking the same item;
                            // what is left in the old list found no node.
                            old->erase(it);
                        }
                    }
                    if (!item)
                        item.reset(static_cast<TFixedManagedCartItemData*>(made.release()));
                    // Set for kept items too, so that they point to the node of this catalogue and
                    // not to the one they were made from.
                    item->Product = node;
                    item->ProductFullId = fullId;
                    list.push_back(std::move(item));
                }
            }
            if (node->Children)
                visit(*node->Children);
        }
    };
    visit(catalogue);
    return list;
}

TFixedManagedCartItemData* FindFixedItemByProductId(const TFixedManagedCartItemList& list, const QByteArray& className,
                                                    const QByteArray& fullId)
{
    for (const auto& item : list) {
        // Matches by full id and not by node pointer, so an item can be found again after the
        // catalogue's nodes have been replaced.
        if (item->GetClassName() == className && item->ProductFullId == fullId)
            return item.get();
    }
    return nullptr;
}

TFixedManagedCartItemData* FindFixedItemForGroup(const TFixedManagedCartItemList& list, const QByteArray& className,
                                                 const TProductItem* group)
{
    for (const auto& item : list) {
        // Returns the first match, so if several nodes of a group name the class, the earliest in
        // the list counts. The list keeps ownership.
        if (item->GetClassName() == className && item->Product && item->Product->Root == group)
            return item.get();
    }
    return nullptr;
}

bool IsFixedItemSelected(const TFixedManagedCartItemList& list, const QByteArray& className,
                         const TProductItem* group)
{
    const TFixedManagedCartItemData* item = FindFixedItemForGroup(list, className, group);
    // A group without such an item counts as not selected.
    return item && item->Selected;
}

} // namespace woc
