#pragma once
// The product catalogue: "Products.dat" read into a tree of TProductItem nodes (top-level
// groups, nested groups and orderable products), most of whose attributes are inherited from
// the node above when the node does not set them, and the queries the rest of the program
// asks of the tree: full dotted ids, lookups, inherited values, the exchange article behind a
// product and the values it gives, book page ranges, the attachment and pruning of articles,
// and the definition files the order protocols send.
//
// Full ids are the node ids from the top-level group down joined by "." and compared ignoring
// case. Levels: 0 is a top-level group (its Root), GetTopGroup is the level-1 ancestor.
//
// Read once at start-up, pruned once the articles are known, then only read. Main thread.

#include "app/catalogue/catalogue_pages.h"
#include "app/catalogue/product_options.h"
#include "app/catalogue/xchg.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace woc {

class TPageDef;
class TPhotoProductProperties;
class TProductItemList;
class TXchg;
class TXMLDocument;
class TXMLNode;

// Fixed layout modes of the product's pages.
enum TFixedLayoutMode : uint8_t { flmNone = 0, flmFillIn = 1, flmFitIn = 2 };
// Edit kinds.
enum TEditKind : int32_t { ekPrints = 1, ekProducts = 2, ekBooks = 3 };
// Selection of a group's children.
enum TSelectMode : uint8_t { smRadio = 0, smCheck = 1, smCombo = 2 };

// The document classes a product's document can have.
enum class TDocumentClass : uint8_t {
    None,
    MultiPageDef,
    PhotoBookDef,
    CalendarDocument,
    DVDShowDocument,
    CustomMultiPageDocument,
};
// The class of the name ("TCalendarDocument", "TPhotoBookDef", "TMultiPageDef",
// "TDVDShowDocument", "TCustomMultiPageDocument", ignoring case); None for any other.
TDocumentClass FindDocumentClass(const QByteArray& name);
// The class is the base or derives from it.
bool DocumentClassInheritsFrom(TDocumentClass documentClass, TDocumentClass base);
// The class query of the documents: true for photo books and calendars.
bool DocumentClassDefinesOwnPages(TDocumentClass documentClass);

// One entry of a product's tab overrides.
struct TTabControlOverride {
    QByteArray Name;       // the element name of the entry
    QString OverrideName;  // expanded `overridename`, empty when missing
    bool Selected = false; // `selected` is "true"
};

// The display names a list shows, each with its product.
struct TProductNameList {
    QList<QByteArray> Strings; // marked UTF-8
    std::vector<class TProductItem*> Objects;
    void Clear()
    {
        Strings.clear();
        Objects.clear();
    }
    int Count() const { return static_cast<int>(Strings.size()); }
};

class TProductItem {
public:
    // Reads one node and all its descendants. Raises on a node the catalogue refuses.
    TProductItem(TProductItem* parent, int32_t level, const TXMLNode& element);
    // A deep copy of the source below the given parent (see CreateCopy).
    static std::unique_ptr<TProductItem> CreateCopy(TProductItem* parent, const TProductItem& source);
    ~TProductItem();
    TProductItem(const TProductItem&) = delete;
    TProductItem& operator=(const TProductItem&) = delete;

    // ---- Identity and tree ----
    QByteArray GetFullId() const;
    bool IsTopGroup() const { return Parent == nullptr; }
    bool HasChildren() const;
    bool HasChildList() const { return Children != nullptr; }
    // The level-1 ancestor; a node at level 0 or 1 is its own top group.
    TProductItem* GetTopGroup();
    const TProductItem* GetTopGroup() const;
    QString GetTopGroupName() const;
    // The ancestor at the level; the node itself when the level is not above it.
    TProductItem* GetAtLevel(int32_t level);
    // From this node up, the first that has a direct child with the id (ignoring case).
    bool FindParentWithChildId(const QByteArray& id, TProductItem*& node);
    // Default children first, else first children, down to a product without children.
    TProductItem* GetFirstLeafProduct();
    const TProductItem* GetFirstLeafProduct() const;
    // From the start down along the parts of the id (default child or first child where a
    // part names no child) to a product without children.
    static TProductItem* ResolveProduct(TProductItem* start, const QByteArray& id);
    bool IsListed() const;
    bool ContainsCartItemClass(const QByteArray& name) const;
    bool TopGroupHasIdText(const QByteArray& text) const;
    QString GetDisplayNamePlural() const;

    // ---- Inherited values ----
    int32_t GetMaxProducts() const;
    int32_t GetMinCount() const;
    int32_t GetCalStartMonth() const;
    int32_t GetCalStartYear() const;
    bool IsCalendar() const;
    int32_t GetViewColor() const;
    const std::vector<TTabControlOverride>& GetTabOverrides() const;
    TExtProductOptions* GetExtOptions() const;
    std::unique_ptr<TOptionList> CollectOptions() const;
    std::unique_ptr<TPaperTypeList> GetPaperTypes() const;
    bool HasMaxCartItemCount() const { return MaxCartItemCount >= 0; }
    QString GetScene3DConfigFile() const;
    QByteArray GetRatioText() const { return Ratio; }

    // ---- Exchange article values ----
    // The article of the nearest node that has one, else the default article.
    const TXchg& GetXchg() const;
    const TProductItem* FindXchgOwner() const;
    float GetWidthMM() const;
    float GetMaxWidthMM() const;
    bool HasWidthRange() const;
    float GetHeightMM() const;
    int32_t GetMinBookPages() const;
    int32_t GetMaxBookPages() const;
    double GetSpineWidth() const;
    int32_t GetMaxSpineFontHeight() const;
    float GetDotsPerMM() const;
    int32_t GetDeliveryHours() const;
    // Whole days from today to the day the delivery hours end (application clock).
    int32_t GetDeliveryDays() const;
    double GetAspectRatio() const;

    // ---- Document classes ----
    TDocumentClass GetDocumentClass() const;
    bool IsPhotoBook() const { return EditKind == ekBooks; }
    bool IsMultiPageDocument() const;
    bool IsCalendarDocument() const;
    bool IsDVDShow() const;
    bool DocumentDefinesOwnPages() const;
    bool UsesPartialDefTransfer() const;
    bool IsFitInLayout() const { return FixedLayoutMode == flmFitIn; }
    void SetFitInLayout(bool on) { FixedLayoutMode = on ? flmFitIn : flmNone; }
    // The first page of Pages; none without pages.
    TPageDef* GetFirstConfPage() const;
    bool HasMultiPageConf() const;

    // ---- Definition files for orders ----
    void WriteCalendarDefinition(const QString& fileName, const QString& pictureFolder, uint8_t defaultMode,
                                 uint8_t productMode, double heightMM, double widthMM, bool encrypted, bool forOrder,
                                 TPageDef* page) const;
    void WriteProductDefinition(const QString& fileName, const QString& pictureFolder, uint8_t defaultMode,
                                uint8_t productMode, double heightMM, double widthMM, bool encrypted, bool forOrder,
                                TPageDef* page) const;

    // ---- Fields ----
    TProductItem* Parent = nullptr;
    QByteArray Id;
    QString DisplayName;
    QString DisplayNamePlural;
    QString HeaderDisplayName;
    QString ComplexPriceText;
    const TXchg* Xchg = nullptr; // not owned: the order interface's article
    QString SubgroupName;
    QString FileName;
    QString InfoFile;
    QByteArray Size;
    bool IndexPrint = false;
    int32_t MaxProducts = -1;
    int32_t MinCount = -1;
    TCataloguePagesPtr Pages;
    bool Teaser = false;
    uint8_t SelectMode = smCombo;
    int32_t Level = 0;
    std::unique_ptr<TProductItemList> Children;
    TProductItem* DefaultChild = nullptr;
    int32_t EditKind = ekProducts;
    QString ResourceFolder;
    TProductItem* Root = nullptr;
    int32_t OrderedCount = 0;
    double OrderedTotal = 0;
    double OrderedUnitPrice = 0;
    int32_t CalMonth = 0;
    int32_t CalYear = 0;
    bool CalIndivMonthsMask = false;
    int32_t CalStartMonth = 0;
    int32_t CalStartYear = 0;
    int32_t CalEndYear = 0;
    uint8_t BackendImageOptimization = 0;
    float Format = 0;
    QByteArray Ratio;
    bool Hidden = false;
    bool ForcePortrait = false;
    bool InsideDefault = false;
    QByteArray PriceListDescription;
    double ShippingTime = 0;
    bool IsPocket = false;
    bool Uniformat = false;
    QByteArray GroupConvertibilityId;
    std::unique_ptr<TExtProductOptions> ExtOptions;
    bool IsCalendarNode = false;
    QByteArray MaskWildCard;
    bool OverallValid = false;
    QStringList Keywords;
    bool SupportsPaperTypeSelection = false;
    bool ShowKandrosaControls = false;
    uint8_t DimensionCalculationMode = 0;
    bool TransferCompleteDefFile = false;
    bool PrintFittingAddBordersEnabled = false;
    bool PrintFittingCutEnabled = false;
    bool PrintFittingCut43Enabled = false;
    int32_t VirtualGroupId = -1;
    double VirtualRatio = 0;
    double QualityCorrectionFactor = 1.0;
    uint8_t FixedLayoutMode = flmFillIn;
    bool FreeLayoutMode = true;
    int32_t HelpId = 0;
    bool SupportsCompatibleFormatSearch = false;
    bool DefaultBackendImageOptimization = false;
    QByteArray DocumentClass;
    int32_t ViewColor = 0x1000000;
    bool DecorableProduct = false;
    bool FitInSupport = false;
    bool FillInSupport = true;
    bool ClassicFormatMenuItem = true;
    bool DigitalFormatMenuItem = false;
    uint8_t DefaultFitting = 2;
    double DefaultRatio = 2.0 / 3.0;
    bool FittingExplicit = false;
    bool AlwaysAllowLabelDefs = false;
    bool KeepDecoEffectOnNamedPictureDefs = false;
    std::unique_ptr<TOption> Option;
    QByteArray CartItemClass;
    QString Scene3DConfigFile;
    bool SupportsPrintsWizard = true;
    bool GroupConvertibilityForbidden = false;
    bool KeepPosAlign = false;
    std::vector<TTabControlOverride> TabOverrides;
    int32_t MaxCartItemCount = -1;
    bool SupportsPhotobookWizard = true;
    QByteArray PropertiesDescriptor;
    QByteArray PreferredTargetPropertiesDescriptor;

private:
    friend class TProductItemList;
    friend void EnsureXchgData(TProductItemList& catalogue);
    TProductItem() = default;

    void ReadAttributes(const TXMLNode& element, const TXMLNode& subgroup);
    void ReadLayoutModes(const TXMLNode& element);
    void ReadKeywords(const TXMLNode& element);
    void ReadCalendar(const TXMLNode& element);
    void ReadEditKind(const TXMLNode& element);
    void ReadPages(const TXMLNode& element);
    void ReadChildren(const TXMLNode& element);
    void ApplyOverride(const TXMLNode& element);
    void ApplyCopyItem(const TXMLNode& element);
    void ReadSubgroup(const TXMLNode& subgroup);
    // Step of reading and of the pruning: the default child by its id, else the fallback;
    // `context` names the id in the debug-mode failure.
    void ResolveDefaultChild(const QByteArray& context);
    void WriteDefinition(bool calendar, const QString& fileName, const QString& pictureFolder, uint8_t defaultMode,
                         uint8_t productMode, double heightMM, double widthMM, bool encrypted, bool forOrder,
                         TPageDef* page) const;
    TProductItem* AddChild(std::unique_ptr<TProductItem> child);

    // The `defchild` of the node's subgroup, for resolving the default child again.
    QByteArray m_defChildId;
};

// Owns its products.
class TProductItemList {
public:
    TProductItemList();
    ~TProductItemList();
    TProductItemList(const TProductItemList&) = delete;
    TProductItemList& operator=(const TProductItemList&) = delete;

    void Add(std::unique_ptr<TProductItem> product);
    TProductItem* GetItem(int index) const { return m_items.at(static_cast<size_t>(index)).get(); }
    int GetCount() const { return static_cast<int>(m_items.size()); }
    // Removes and frees the item.
    void Delete(int index);
    int IndexOf(const TProductItem* product) const;

    // Position of the item whose Id equals the id ignoring case; -1 when none.
    int IndexOfId(const QByteArray& id) const;
    bool FindByFullId(const QByteArray& fullId, TProductItem*& product) const;
    // FindByFullId, dropping trailing parts until found and following as many default children.
    bool FindByFullIdWithFallback(const QByteArray& fullId, TProductItem*& product) const;
    void ListFullIds(QStringList& strings, bool clear) const;
    void ListDisplayNames(TProductNameList& strings, bool clear, bool leafMode) const;
    int FillAndIndexOfId(TProductNameList& strings, const QByteArray& id, bool leafMode) const;
    int FillAndIndexOfItem(TProductNameList& strings, const TProductItem* product, bool leafMode) const;
    void ClearXchg();
    void ResetOrderSummary();

private:
    std::vector<std::unique_ptr<TProductItem>> m_items;
};

// Reads the catalogue file. Raises on a file the catalogue refuses; no list is left then.
std::unique_ptr<TProductItemList> ReadProductsXML(const QString& fileName);
// The same on a document already read (its links are resolved here); `fileName` is for messages.
std::unique_ptr<TProductItemList> ReadProductsDocument(TXMLDocument& document, const QString& fileName);

// Attaches the articles by full id (after clearing every article) and prunes the catalogue.
void AttachXchgData(TProductItemList& catalogue, const TXchgList& articles);
// Prunes the products without an article (see the catalogue queries).
void EnsureXchgData(TProductItemList& catalogue);

std::unique_ptr<TPhotoProductProperties> MakePhotoProductProperties(const TProductItem& product,
                                                                    uint8_t defaultMode);
std::pair<int32_t, int32_t> GetBookPageRange(TProductItem& product);
TProductItem* FindBookProductForPageCount(TProductItem& product, int32_t pages);

// The top-level group (level 0) of the product: its Root, or the top of its Parent chain for a
// node whose Root is not set (one made by hand rather than read); null for null.
TProductItem* RootOf(TProductItem* product);
const TProductItem* RootOf(const TProductItem* product);

} // namespace woc
