/*
 * Builds the product catalogue as a tree of TProductItem nodes from the products XML and answers
 * questions about it. A node's constructor reads its own attributes first, then its pages and
 * children, so children can inherit from a parent still under construction; the subgroup, which
 * picks the default child, follows them. ReadProductsDocument gathers the top-level groups.
 * AttachXchgData then points nodes at articles owned by the caller's list, which must outlive
 * those pointers, and removes branches without any. Page documents go through the ICataloguePages
 * instance, which has to be installed before reading.
 */
#include "app/catalogue/product_item.h"

#include "app/catalogue/xchg.h"
#include "app/core/app_clock.h"
#include "app/core/app_settings.h"
#include "app/core/language_texts.h"
#include "app/core/startup_gate.h"
#include "app/core/woc_app.h"
#include "foundation/errors/woc_error.h"
#include "foundation/files/path_macros.h"
#include "foundation/log/debug_config.h"
#include "foundation/log/log.h"
#include "foundation/text/small_helpers.h"
#include "foundation/text/string_utils.h"
#include "foundation/text/utf8_text.h"
#include "foundation/xml/app_info.h"
#include "foundation/xml/value_types.h"
#include "foundation/xml/xml_doc.h"
#include "foundation/xml/xml_dom.h"
#include "model/elements/photo_def.h"
#include "model/elements/photo_product_properties.h"
#include "model/pages/page_def.h"

#include <QFileInfo>
#include <QLocale>

#include <array>
#include <cmath>
#include <functional>
#include <limits>

namespace woc {

namespace {

constexpr char kCreateTag[] = "WOCProdCls_2_0.TProductItem.Create";

// Raises a general error under the constructor's tag. It does not return, so callers use it as the
// last branch of a choice without setting a fallback value.
[[noreturn]] void Refuse(const QByteArray& text)
{
    throw EWOCException::CreateCode(kErrorGeneral, kCreateTag, text);
}

// Nodes that are not elements, such as text, do not match, so loops over children can pass every
// node without testing its kind.
bool SameName(const TXMLNode& node, const char* name)
{
    return node.IsElement() && node.NodeName().compare(name, Qt::CaseInsensitive) == 0;
}

// Gives the first match. Without one the returned node tests false, which is how callers ask
// whether the element exists.
TXMLNode FindChildIgnoringCase(const TXMLNode& parent, const char* name)
{
    for (int i = 0; i < parent.ChildCount(); ++i) {
        const TXMLNode child = parent.Child(i);
        if (SameName(child, name))
            return child;
    }
    return {};
}

QString ExpandDisplayText(const QString& text)
{
    return ExpandTextTags(text, ttLang);
}

// Language tags are expanded while reading, so a node stores the finished text; a missing
// attribute gives an empty one.
QString ReadDisplayText(const TXMLNode& node, const QByteArray& name)
{
    return ExpandDisplayText(GetAttrWideStrDef(node, name, {}));
}

bool ReadBool(const TXMLNode& node, const QByteArray& name, bool def)
{
    return GetAttrBoolDef(node, name, def);
}

// Reads a number that falls back to a value when the text is unreadable.
double ReadFloatOr(const TXMLNode& node, const QByteArray& name, double inherited, double unreadable)
{
    // Absent and unreadable are different cases. With a parent's quality_correction_factor of 1.2,
    // a node without the attribute gets 1.2, while one with the text "abc" gets 1.0.
    const std::optional<QString> text = node.Attribute(name);
    if (!text)
        return inherited;
    return ParseFloatDotOrComma(*text, unreadable);
}

// The same split as in ReadFloatOr: for virtual_group_id a top group without the attribute gets
// -1, one with unreadable text gets 0.
int32_t ReadIntOr(const TXMLNode& node, const QByteArray& name, int32_t inherited, int32_t unreadable)
{
    const std::optional<QString> text = node.Attribute(name);
    if (!text)
        return inherited;
    int32_t value = 0;
    return TryStrToInt32(*text, value) ? value : unreadable;
}

// The comma text of a list: entries separated by commas or blanks, double quotes keep them.
QStringList SplitCommaText(const QString& text)
{
    // The text a, "b c",,d gives the entries a, b c and d: the blank inside the quotes is kept,
    // and the doubled comma adds nothing.
    QStringList result;
    QString current;
    bool quoted = false;
    // Tells an entry that was opened by a quote from no entry at all, since both leave current
    // empty.
    bool started = false;
    for (const QChar c : text) {
        if (quoted) {
            if (c == u'"')
                quoted = false;
            else
                current += c;
        } else if (c == u'"') {
            quoted = true;
            started = true;
        } else if (c == u',' || c.isSpace()) {
            if (started || !current.isEmpty())
                result.append(current);
            current.clear();
            started = false;
        } else {
            current += c;
            started = true;
        }
    }
    // The last entry has no separator behind it. A quote left open also ends here, with everything
    // up to the end of the text in its entry.
    if (started || !current.isEmpty())
        result.append(current);
    result.removeAll(QString());
    return result;
}

// ---- Calendar months on the pages ----

// Visits the print areas of the first page of a product whose month part (usage modulo 100)
// is set, in page order.
template <class F>
void ForEachMonthArea(TPageDef& page, F&& visit)
{
    for (int i = 0; i < page.PrintDefs.Count(); ++i) {
        TPrintDef* area = page.PrintDefs.GetItem(i);
        // A usage of 103 has month part 3 and is visited; 100 has month part 0 and is passed over.
        if (area != nullptr && area->Tag % 100 != 0)
            visit(*area);
    }
}

// Swaps the month part and keeps the hundreds: usage 205 with month 11 becomes 200 + 11 = 211.
int32_t MonthUsage(int32_t usage, int32_t month)
{
    return (usage / 100) * 100 + month;
}

// After an override: the k-th month area shows CalMonth + k - 1, wrapping after December.
void RenumberAfterOverride(TProductItem& product)
{
    if (TPageDef* page = product.GetFirstConfPage()) {
        int k = 0;
        ForEachMonthArea(*page, [&](TPrintDef& area) {
            ++k;
            // With CalMonth 11 the first three areas get 11, 12 and 1. Adding 12 before the second
            // modulo keeps the result in 1 to 12 when CalMonth is 0: the first area then has -1,
            // which becomes 11 and so month 12.
            area.Tag = MonthUsage(area.Tag, ((product.CalMonth + k - 2) % 12 + 12) % 12 + 1);
        });
    }
    // Each descendant counts from its own CalMonth and starts again at its first month area.
    if (product.Children) {
        for (int i = 0; i < product.Children->GetCount(); ++i)
            RenumberAfterOverride(*product.Children->GetItem(i));
    }
}

// A child of a group: months renumbered from CalMonth (shifted by one when the first print area
// carries a month), each month keeping the picture it had.
void RenumberKeepingPictures(TProductItem& product)
{
    ICataloguePages* pages = GetCataloguePages();
    TPageDef* page = product.GetFirstConfPage();
    if (page != nullptr && pages != nullptr) {
        // Picture names are collected by month part before any usage changes; afterwards it could
        // no longer be told which month a picture belonged to. If two areas share a month, the
        // later one's picture is kept.
        std::array<QString, 100> pictures;
        for (int i = 0; i < page->PrintDefs.Count(); ++i) {
            const TPrintDef* area = page->PrintDefs.GetItem(i);
            if (area != nullptr && area->Photo)
                pictures[static_cast<size_t>(((area->Tag % 100) + 100) % 100)] = area->Photo->File;
        }
        const TPrintDef* first = page->PrintDefs.GetItem(0);
        const int s = (first != nullptr && first->Tag % 100 != 0) ? 1 : 0;
        const bool fitIn = page->FixedLayoutMode == flmFitIn;
        int k = 0;
        ForEachMonthArea(*page, [&](TPrintDef& area) {
            ++k;
            // For CalMonth 1 the first month area gets month 1 when s is 0 and month 2 when s is
            // 1; later areas follow on and wrap after 12.
            const int32_t month = ((product.CalMonth + s + k - 2) % 12 + 12) % 12 + 1;
            area.Tag = MonthUsage(area.Tag, month);
            // An area without a picture stays without one, and a month for which no picture was
            // collected leaves the area's present picture in place.
            if (area.Photo && !area.Photo->File.isEmpty() && !pictures[static_cast<size_t>(month)].isEmpty())
                pages->SetPhotoFile(area, pictures[static_cast<size_t>(month)], fitIn);
        });
    }
    if (product.Children) {
        for (int i = 0; i < product.Children->GetCount(); ++i)
            RenumberKeepingPictures(*product.Children->GetItem(i));
    }
}

bool FirstPageIsCalendar(const TProductItem& product)
{
    // Also false when no page service is installed or the product has no page, so callers need no
    // test of their own before calendar work.
    ICataloguePages* pages = GetCataloguePages();
    const TPageDef* page = product.GetFirstConfPage();
    return pages != nullptr && page != nullptr && pages->IsCalendarPage(*page);
}

// Sets calmonth and calyear (each when greater than 0) on the product and its own children.
void ApplyCalendarValues(TProductItem& product, int32_t month, int32_t year)
{
    // A value of 0, which callers pass for a missing attribute, leaves the node's present one.
    // Only the product and its direct children are reached, not deeper levels.
    auto apply = [&](TProductItem& node) {
        if (month > 0)
            node.CalMonth = month;
        if (year > 0)
            node.CalYear = year;
    };
    apply(product);
    if (product.Children) {
        for (int i = 0; i < product.Children->GetCount(); ++i)
            apply(*product.Children->GetItem(i));
    }
}

// Replaces the pattern in the picture names of the first page of the product and of each of its
// descendants.
void ReplaceInFirstPages(TProductItem& product, const QString& oldPattern, const QString& newPattern,
                         bool copyFitsIn)
{
    ICataloguePages* pages = GetCataloguePages();
    if (pages == nullptr)
        return;
    std::function<void(TProductItem&)> visit = [&](TProductItem& node) {
        if (TPageDef* page = node.GetFirstConfPage()) {
            // The fit-in setting comes from the copy as a whole or from the node's parent, so a
            // child below a fit-in group gets its pictures placed the same way.
            const bool fitIn = copyFitsIn || (node.Parent != nullptr && node.Parent->IsFitInLayout());
            pages->ReplaceInPhotoFileNames(*page, oldPattern, newPattern, -1, -1, fitIn);
        }
        if (node.Children) {
            for (int i = 0; i < node.Children->GetCount(); ++i)
                visit(*node.Children->GetItem(i));
        }
    };
    visit(product);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Document classes

TDocumentClass FindDocumentClass(const QByteArray& name)
{
    // Names are compared without regard to case. An empty or unknown name gives None, on which
    // GetDocumentClass falls back to the edit kind.
    static const std::array<std::pair<const char*, TDocumentClass>, 5> kClasses = {{
        {"TCalendarDocument", TDocumentClass::CalendarDocument},
        {"TPhotoBookDef", TDocumentClass::PhotoBookDef},
        {"TMultiPageDef", TDocumentClass::MultiPageDef},
        {"TDVDShowDocument", TDocumentClass::DVDShowDocument},
        {"TCustomMultiPageDocument", TDocumentClass::CustomMultiPageDocument},
    }};
    for (const auto& [className, documentClass] : kClasses) {
        if (name.compare(className, Qt::CaseInsensitive) == 0)
            return documentClass;
    }
    return TDocumentClass::None;
}

// MultiPageDef is the common base. CustomMultiPageDocument and PhotoBookDef derive from it
// directly, CalendarDocument and DVDShowDocument by way of CustomMultiPageDocument, so a photo
// book does not count as a CustomMultiPageDocument.
bool DocumentClassInheritsFrom(TDocumentClass documentClass, TDocumentClass base)
{
    // Tested before equality, so that None does not inherit even from None.
    if (documentClass == TDocumentClass::None)
        return false;
    if (documentClass == base)
        return true;
    switch (documentClass) {
    case TDocumentClass::CalendarDocument:
    case TDocumentClass::DVDShowDocument:
        return base == TDocumentClass::CustomMultiPageDocument || base == TDocumentClass::MultiPageDef;
    case TDocumentClass::PhotoBookDef:
    case TDocumentClass::CustomMultiPageDocument:
        return base == TDocumentClass::MultiPageDef;
    default:
        return false;
    }
}

bool DocumentClassDefinesOwnPages(TDocumentClass documentClass)
{
    return documentClass == TDocumentClass::PhotoBookDef || documentClass == TDocumentClass::CalendarDocument;
}

// ---------------------------------------------------------------------------------------------
// Reading a node

TProductItem::TProductItem(TProductItem* parent, int32_t level, const TXMLNode& element)
    : Parent(parent), Level(level), ExtOptions(std::make_unique<TExtProductOptions>())
{
    // Fetched first because ReadAttributes needs its name and fitting defaults, long before
    // ReadSubgroup uses the rest.
    const TXMLNode subgroup = FindChildIgnoringCase(element, "subgroup");
    ReadAttributes(element, subgroup);
    ReadLayoutModes(element);
    // Label definitions need the product's output size unless the whole definition travels.
    if (DimensionCalculationMode != 3 && AlwaysAllowLabelDefs && !TransferCompleteDefFile)
        DimensionCalculationMode = 3;
    ReadKeywords(element);
    ReadCalendar(element);
    ReadEditKind(element);
    if (element.HasAttribute("option_name"))
        Option = std::make_unique<TOption>(GetAttrStrDef(element, "option_name", {}),
                                           GetAttrStrDef(element, "option_value", {}));
    // Needs the Id for the full id and the FixedLayoutMode for the pages, so both must have been
    // read by now.
    ReadPages(element);
    ReadChildren(element);
    // The children must exist by now, because the subgroup's default child is looked up among
    // them. A node without children needs no subgroup.
    if (HasChildren()) {
        if (!subgroup)
            Refuse("subgroup info required for parents");
        ReadSubgroup(subgroup);
    }
    // Walks the Parent links instead of taking over Parent->Root: the parent's constructor is
    // still running at this point and has not set its own Root yet.
    Root = this;
    while (Root->Parent != nullptr)
        Root = Root->Parent;
}

TProductItem::~TProductItem() = default;

void TProductItem::ReadAttributes(const TXMLNode& e, const TXMLNode& subgroup)
{
    // Null for a top-level group. Attributes read with p pass down the tree at reading time; the
    // others start from a fixed default on every node.
    const TProductItem* p = Parent;
    if (!e.HasAttribute("id"))
        Refuse("id missing");
    Id = GetAttrStrDef(e, "id", {});
    DisplayName = ReadDisplayText(e, "dispname");
    DisplayNamePlural = ReadDisplayText(e, "dispname_pl");
    HeaderDisplayName = ReadDisplayText(e, "headerdispname");
    ComplexPriceText = ReadDisplayText(e, "complexpricetext");
    if (subgroup)
        SubgroupName = ReadDisplayText(subgroup, "name");
    FileName = GetAttrWideStrDef(e, "file", {});
    InfoFile = GetAttrWideStrDef(e, "infofile", {});
    Size = GetAttrStrDef(e, "size", {});
    IndexPrint = ReadBool(e, "indexprint", false);
    // -1 means not set here; GetMaxProducts and GetMinCount then ask the ancestors.
    MaxProducts = GetAttrIntDef(e, "maxproducts", -1);
    MinCount = GetAttrIntDef(e, "mincount", -1);
    Teaser = ReadBool(e, "teaser", false);
    ResourceFolder = GetAttrWideStrDef(e, "resfolder", {});
    CalMonth = GetAttrIntDef(e, "calmonth", p ? p->CalMonth : 0);
    CalYear = GetAttrIntDef(e, "calyear", p ? p->CalYear : 0);
    CalIndivMonthsMask = ReadBool(e, "calindivmonthsmask", false);
    // The interval values are not handed down here: 0 means not set, and GetCalStartMonth and
    // GetCalStartYear search the ancestors.
    CalStartMonth = GetAttrIntDef(e, "cal_int_start_month", 0);
    CalStartYear = GetAttrIntDef(e, "cal_int_start_year", 0);
    CalEndYear = GetAttrIntDef(e, "cal_int_end_year", 0);
    const QString bio = GetAttrWideStrDef(e, "backend_img_opt_support", {});
    BackendImageOptimization = bio.compare(u"indiv", Qt::CaseInsensitive) == 0 ? 1
                               : bio.compare(u"all", Qt::CaseInsensitive) == 0 ? 2
                                                                                 : 0;
    if (const std::optional<QString> format = e.Attribute("format")) {
        // NaN serves as the marker for unreadable text, since any ordinary number could be a real
        // format. Unlike other numbers of the node, a bad format ends the reading.
        const double value = ParseFloatDotOrComma(*format, std::nan(""));
        if (std::isnan(value))
            throw EWOCException::CreateCode(kErrorGeneral, kCreateTag, "invalid format: " + format->toUtf8());
        Format = float(value);
    }
    Ratio = GetAttrStrDef(e, "ratio", {});
    Hidden = ReadBool(e, "hidden", false);
    ForcePortrait = ReadBool(e, "forcePortrait", false);
    // Present at all means true, whatever the value says.
    InsideDefault = e.HasAttribute("InsideDefault");
    PriceListDescription = WideToUtf8(ReadDisplayText(e, "pricelist_desc"));
    ShippingTime = GetAttrFloatDef(e, "shipping_time", 0);
    IsPocket = ReadBool(e, "is_pocket", false);
    Uniformat = ReadBool(e, "uniformat", false);
    GroupConvertibilityId = GetAttrStrDef(e, "group_convertibility_id", {});
    OverallValid = ReadBool(e, "OverallValid", false);
    SupportsPaperTypeSelection = ReadBool(e, "supports_paper_type_selection", false);
    ShowKandrosaControls = ReadBool(e, "show_kandrosa_controls", false);
    // The constructor may still raise this to 3. That happens before the children are read, so
    // they inherit the raised value.
    DimensionCalculationMode =
        uint8_t(GetAttrIntDef(e, "dimension_calculation_mode", p ? p->DimensionCalculationMode : 0));
    TransferCompleteDefFile = ReadBool(e, "transfer_complete_def_file", p ? p->TransferCompleteDefFile : false);
    PrintFittingAddBordersEnabled = ReadBool(e, "printfitting_addborders_enabled", false);
    PrintFittingCutEnabled = ReadBool(e, "printfitting_cut_enabled", false);
    PrintFittingCut43Enabled = ReadBool(e, "printfitting_cut43_enabled", false);
    VirtualGroupId = ReadIntOr(e, "virtual_group_id", p ? p->VirtualGroupId : -1, 0);
    VirtualRatio = ReadFloatOr(e, "virtual_ratio", p ? p->VirtualRatio : 0, 0);
    QualityCorrectionFactor = ReadFloatOr(e, "quality_correction_factor", p ? p->QualityCorrectionFactor : 1.0, 1.0);
    HelpId = ReadIntOr(e, "help_id", p ? p->HelpId : 0, 0);
    SupportsCompatibleFormatSearch =
        ReadBool(e, "supports_compatibleformat_search", p ? p->SupportsCompatibleFormatSearch : false);
    // A top-level group starts from the application's setting, lower nodes from their parent;
    // default_bio overrides either.
    bool bioDefault = false;
    if (p != nullptr)
        bioDefault = p->DefaultBackendImageOptimization;
    else if (const TWOCApp* app = GetWOCApp())
        bioDefault = ReadBoolSetting(app->Settings, "backend_img_opt_ui_default", false);
    DefaultBackendImageOptimization = ReadBool(e, "default_bio", bioDefault);
    DocumentClass = GetAttrStrDef(e, "document_class", {});
    // The default has a bit set above the three colour bytes, by which GetViewColor sees that the
    // node has no colour of its own.
    ViewColor = ReadIntOr(e, "viewcolor", 0x1000000, 0x1000000);
    DecorableProduct = ReadBool(e, "decorable_product", p ? p->DecorableProduct : false);
    FitInSupport = ReadBool(e, "fit_in_support", p ? p->FitInSupport : false);
    FillInSupport = ReadBool(e, "fill_in_support", p ? p->FillInSupport : true);
    ClassicFormatMenuItem = ReadBool(e, "classic_format_menuitem", p ? p->ClassicFormatMenuItem : true);
    DigitalFormatMenuItem = ReadBool(e, "digital_format_menuitem", p ? p->DigitalFormatMenuItem : false);
    DefaultFitting = p ? p->DefaultFitting : 2;
    DefaultRatio = p ? p->DefaultRatio : 2.0 / 3.0;
    FittingExplicit = p ? p->FittingExplicit : false;
    if (subgroup) {
        if (const std::optional<QString> fitting = subgroup.Attribute("default_fitting")) {
            // Any text other than the two names gives 2, even below a parent with another fitting;
            // only a missing attribute keeps the inherited value.
            DefaultFitting = fitting->compare(u"fit_in", Qt::CaseInsensitive) == 0      ? 1
                             : fitting->compare(u"cut_paper", Qt::CaseInsensitive) == 0 ? 3
                                                                                        : 2;
        }
        // The value written for two thirds when the text cannot be read.
        DefaultRatio = ReadFloatOr(subgroup, "default_ratio", DefaultRatio, 0.66);
    }
    // It is the presence of the attributes that counts, not their value. Once true, it is
    // inherited by all nodes read below and not reset.
    if (e.HasAttribute("fill_in_support") || (subgroup && subgroup.HasAttribute("default_fitting")))
        FittingExplicit = true;
    AlwaysAllowLabelDefs = ReadBool(e, "always_allow_labeldefs", p ? p->AlwaysAllowLabelDefs : false);
    KeepDecoEffectOnNamedPictureDefs =
        ReadBool(e, "keep_deco_effect_on_named_picturedefs", p ? p->KeepDecoEffectOnNamedPictureDefs : false);
    // Not inherited. A node with a class is left out of the product lists by IsListed.
    CartItemClass = GetAttrStrDef(e, "cart_item_class", {});
    Scene3DConfigFile = GetAttrWideStrDef(e, "scene_conf_3d", p ? p->Scene3DConfigFile : QString());
    SupportsPrintsWizard = ReadBool(e, "supports_prints_wizard", p ? p->SupportsPrintsWizard : true);
    GroupConvertibilityForbidden =
        GetAttrWideStrDef(e, "group_convertibility_action", {}).compare(u"forbid", Qt::CaseInsensitive) == 0;
    KeepPosAlign = ReadBool(e, "keep_pos_align", false);
    MaxCartItemCount = GetAttrIntDef(e, "max_cart_item_count", -1);
    SupportsPhotobookWizard = ReadBool(e, "supports_photobook_wizard", p ? p->SupportsPhotobookWizard : true);
    PropertiesDescriptor = GetAttrStrDef(e, "properties_descriptor", {});
    PreferredTargetPropertiesDescriptor = GetAttrStrDef(e, "preferred_target_properties_descriptor", {});
}

void TProductItem::ReadLayoutModes(const TXMLNode& e)
{
    // An invalid text stops the reading only in debug mode; otherwise the caller goes on with the
    // mode switched off.
    auto invalid = [] {
        if (IsDebugMode())
            Refuse("Data inconsistency error: invalid layout attribute");
    };
    // fit_in_support takes precedence: when it is present, fixed_layout_support is not looked at,
    // and a 0 means no fixed layout rather than the parent's.
    if (e.HasAttribute("fit_in_support")) {
        FixedLayoutMode = GetAttrIntDef(e, "fit_in_support", 0) != 0 ? flmFitIn : flmNone;
    } else if (const std::optional<QString> fixed = e.Attribute("fixed_layout_support")) {
        const QString mode = fixed->toUpper();
        if (mode == u"NONE")
            FixedLayoutMode = flmNone;
        else if (mode == u"FILL_IN" || mode == u"FILLIN")
            FixedLayoutMode = flmFillIn;
        else if (mode == u"FIT_IN" || mode == u"FITIN")
            FixedLayoutMode = flmFitIn;
        else {
            invalid();
            FixedLayoutMode = flmNone;
        }
    } else {
        // Without either attribute the parent's mode holds; a top-level group starts with fill-in.
        FixedLayoutMode = Parent ? Parent->FixedLayoutMode : uint8_t(flmFillIn);
    }
    // Only "COLLAGE", in any case, switches the free layout on. A top-level group without the
    // attribute has it on.
    if (const std::optional<QString> free = e.Attribute("free_layout_support")) {
        const QString mode = free->toUpper();
        if (mode == u"COLLAGE")
            FreeLayoutMode = true;
        else {
            if (mode != u"NONE")
                invalid();
            FreeLayoutMode = false;
        }
    } else {
        FreeLayoutMode = Parent ? Parent->FreeLayoutMode : true;
    }
}

void TProductItem::ReadKeywords(const TXMLNode& e)
{
    Keywords = SplitCommaText(GetAttrWideStrDef(e, "keywords", {}));
    // More than one entry means that the parent has keywords besides its own "#" tag. If the
    // parent "cards" has gift and #cards, a child "a5" without keywords gets gift and #a5.
    if (Keywords.isEmpty() && Parent != nullptr && Parent->Keywords.size() > 1) {
        Keywords = Parent->Keywords;
        Keywords.removeAll(u'#' + QString::fromUtf8(Parent->Id));
    }
    Keywords.append(u'#' + QString::fromUtf8(Id));
}

void TProductItem::ReadCalendar(const TXMLNode&)
{
    IsCalendarNode = CalYear != 0;
    // With calyear and cal_int_start_year both 2024, month 3 is refused when the interval starts
    // in month 5. A node without calendar values compares 0 with 0 and passes.
    if (CalYear == CalStartYear && CalMonth < CalStartMonth)
        throw EWOCException::CreateCode(kErrorIncompleteProduct, "TProductItem.Create", "Startmonth invalid");
    if (CalStartYear == 0 || CalEndYear == 0)
        return;
    // Without a fixed month just the start year is left to choose, as a range; the month list
    // below is not built.
    if (CalMonth == 0) {
        ExtOptions->AddIntegerRange("startyear", CalStartYear, CalEndYear);
        return;
    }
    int32_t startMonth = 1;
    // The nearest start month counts, this node's own first; January is taken when no ancestor has
    // one.
    for (const TProductItem* node = this; node != nullptr; node = node->Parent) {
        if (node->CalStartMonth != 0) {
            startMonth = node->CalStartMonth;
            break;
        }
    }
    const int index = ExtOptions->AddOption("startmonth");
    QStringList* values = ExtOptions->GetOptionValues(index);
    const QLocale locale;
    // Only the first year begins at the start month. From month 11 of 2024 up to 2025 the list
    // holds 2 + 12 = 14 entries, named in the default locale of the moment of reading.
    for (int32_t year = CalStartYear; year <= CalEndYear; ++year) {
        for (int32_t month = (year == CalStartYear ? startMonth : 1); month <= 12; ++month)
            values->append(QStringLiteral("%1 %2").arg(locale.monthName(month, QLocale::LongFormat)).arg(year));
    }
    // Needed for a node with an interval but no calyear, which the test at the top did not mark.
    IsCalendarNode = true;
}

void TProductItem::ReadEditKind(const TXMLNode& e)
{
    // The edit kind belongs to the whole top-level group: below it the parent's is taken over and
    // an "edit" attribute is not read.
    if (Parent != nullptr) {
        EditKind = Parent->EditKind;
        return;
    }
    const std::optional<QString> edit = e.Attribute("edit");
    if (!edit) {
        EditKind = ekProducts;
        return;
    }
    if (edit->compare(u"prints", Qt::CaseInsensitive) == 0)
        EditKind = ekPrints;
    else if (edit->compare(u"products", Qt::CaseInsensitive) == 0)
        EditKind = ekProducts;
    else if (edit->compare(u"books", Qt::CaseInsensitive) == 0)
        EditKind = ekBooks;
    else
        Refuse("Invalid edit type");
}

void TProductItem::ReadPages(const TXMLNode& e)
{
    // Without a conf element Pages stays null, which GetFirstConfPage reports as no page.
    if (!FindChildIgnoringCase(e, "conf"))
        return;
    ICataloguePages* pages = GetCataloguePages();
    if (pages == nullptr) {
        // Static, so the message is written once per process and not for every product with pages.
        static bool logged = false;
        if (!logged)
            LogMessage("Products.dat: no page model installed, product pages are not read");
        logged = true;
        return;
    }
    // The deleter carries the service that made the document, so the document goes back to that
    // same instance even if another one is installed later.
    Pages = TCataloguePagesPtr(pages->NewDocument(), TCataloguePagesDeleter{pages});
    const QByteArray fullId = GetFullId();
    // All conf elements of the node go into this one document, in file order; each adds one page
    // unless "pages" says otherwise.
    for (int i = 0; i < e.ChildCount(); ++i) {
        const TXMLNode conf = e.Child(i);
        if (SameName(conf, "conf"))
            pages->AddConfPages(*Pages, conf, {}, GetAttrStrDef(conf, "maskfile", {}),
                                GetAttrIntDef(conf, "pages", 1), fullId);
    }
    // Done after the last conf, so that every page gets the mode. With no fixed layout the pages
    // stay as the service built them.
    for (int i = 0; i < pages->GetPageCount(*Pages); ++i) {
        TPageDef* page = pages->GetPage(*Pages, i);
        if (FixedLayoutMode == flmFitIn)
            pages->SetFitInLayout(*page, true);
        else if (FixedLayoutMode == flmFillIn)
            pages->SetFillInLayout(*page, true);
    }
}

// The child must already have this node as its Parent; it is not set here. The returned pointer
// stays valid while the list grows, since the list stores owning pointers and not the nodes
// themselves.
TProductItem* TProductItem::AddChild(std::unique_ptr<TProductItem> child)
{
    if (!Children)
        Children = std::make_unique<TProductItemList>();
    TProductItem* added = child.get();
    Children->Add(std::move(child));
    return added;
}

void TProductItem::ReadChildren(const TXMLNode& e)
{
    // The element name depends on the level: groups hold "product", everything deeper holds
    // "item". An element with the other name is passed over.
    const char* childName = Level == 0 ? "product" : "item";
    // File order matters: an override changes the last child read so far, and a copyitem finds
    // only the children that stand before it.
    for (int i = 0; i < e.ChildCount(); ++i) {
        const TXMLNode child = e.Child(i);
        if (SameName(child, childName))
            AddChild(std::make_unique<TProductItem>(this, Level + 1, child));
        else if (SameName(child, "override"))
            ApplyOverride(child);
        else if (SameName(child, "copyitem"))
            ApplyCopyItem(child);
        else if (SameName(child, "tabs")) {
            for (int j = 0; j < child.ChildCount(); ++j) {
                const TXMLNode entry = child.Child(j);
                if (!entry.IsElement())
                    continue;
                TTabControlOverride tab;
                // The element's own name identifies the tab, so any element below "tabs" is
                // accepted.
                tab.Name = entry.NodeName();
                tab.OverrideName = ReadDisplayText(entry, "overridename");
                tab.Selected = GetAttrWideStrDef(entry, "selected", {}).compare(u"true", Qt::CaseInsensitive) == 0;
                TabOverrides.push_back(tab);
            }
        }
    }
}

void TProductItem::ApplyOverride(const TXMLNode& e)
{
    // An override has no product of its own; it works on the child that precedes it and is refused
    // without one.
    if (!HasChildren())
        Refuse("No calendar-product found to override");
    // The copy is appended first and so becomes the last child, which the lines below change,
    // while its source stays as it was. Several such overrides in a row each start from the result
    // of the one before.
    if (ReadBool(e, "copy", false))
        AddChild(CreateCopy(this, *Children->GetItem(Children->GetCount() - 1)));
    TProductItem& child = *Children->GetItem(Children->GetCount() - 1);
    const QByteArray id = GetAttrStrDef(e, "id", {});
    if (!id.isEmpty())
        child.Id = id;
    // A missing name does not leave the old one: the entry text takes its place, and the plural
    // follows the name.
    child.DisplayName = ReadDisplayText(e, "dispname");
    if (child.DisplayName.isEmpty())
        child.DisplayName = TranslateText("Entry missing");
    child.DisplayNamePlural = ReadDisplayText(e, "dispname_pl");
    if (child.DisplayNamePlural.isEmpty())
        child.DisplayNamePlural = child.DisplayName;
    // Must come before the renumbering at the end, which counts from the CalMonth set here.
    // Missing attributes arrive as 0 and change nothing.
    ApplyCalendarValues(child, GetAttrIntDef(e, "calmonth", 0), GetAttrIntDef(e, "calyear", 0));
    const QString titleImage = ExpandPathMacros(GetAttrWideStrDef(e, "cal_title_image", {}));
    ICataloguePages* pages = GetCataloguePages();
    if (!titleImage.isEmpty() && pages != nullptr) {
        if (TPageDef* page = child.GetFirstConfPage()) {
            // The title picture goes to the first print area if its usage is exactly 100,
            // otherwise to the page itself. The pages of the direct children get it on the page
            // without this test.
            TPrintDef* area = page->PrintDefs.GetItem(0);
            if (area != nullptr && area->Tag == 100)
                pages->SetPhotoFile(*area, titleImage, false);
            else
                pages->SetPhotoFile(*page, titleImage, false);
        }
        if (child.Children) {
            for (int i = 0; i < child.Children->GetCount(); ++i) {
                if (TPageDef* page = child.Children->GetItem(i)->GetFirstConfPage())
                    pages->SetPhotoFile(*page, titleImage, false);
            }
        }
    }
    RenumberAfterOverride(child);
}

void TProductItem::ApplyCopyItem(const TXMLNode& e)
{
    if (!e.HasAttribute("copyfrom"))
        Refuse("No photocard product selected to copy from");
    if (!HasChildren())
        return;
    const QByteArray copyFrom = GetAttrStrDef(e, "copyfrom", {});
    // The number of children is taken before the loop because every copy is appended to the same
    // list. A copy that keeps the id of its source would otherwise be copied again without end.
    const int present = Children->GetCount();
    for (int i = 0; i < present; ++i) {
        const TProductItem& source = *Children->GetItem(i);
        // The id is compared with regard to case here, unlike in IndexOfId. Each earlier child
        // with this id is copied.
        if (source.Id != copyFrom)
            continue;
        TProductItem& copy = *AddChild(CreateCopy(this, source));
        if (e.HasAttribute("id"))
            copy.Id = GetAttrStrDef(e, "id", {});
        if (e.HasAttribute("dispname"))
            copy.DisplayName = ReadDisplayText(e, "dispname");
        // Without an own plural the copy takes its display name, not the plural of its source,
        // which may belong to another name.
        copy.DisplayNamePlural = e.HasAttribute("dispname_pl") ? ReadDisplayText(e, "dispname_pl") : copy.DisplayName;
        if (e.HasAttribute("oldpattern") && e.HasAttribute("newpattern"))
            ReplaceInFirstPages(copy, GetAttrWideStrDef(e, "oldpattern", {}), GetAttrWideStrDef(e, "newpattern", {}),
                                copy.IsFitInLayout());
        if (FirstPageIsCalendar(copy))
            ApplyCalendarValues(copy, GetAttrIntDef(e, "calmonth", 0), GetAttrIntDef(e, "calyear", 0));
        ICataloguePages* pages = GetCataloguePages();
        // Skips only the replace elements of this copy; the loop goes on to further sources.
        if (pages == nullptr || !copy.Children)
            continue;
        for (int r = 0; r < e.ChildCount(); ++r) {
            const TXMLNode replace = e.Child(r);
            if (!SameName(replace, "replace") || !replace.HasAttribute("oldpattern")
                || !replace.HasAttribute("newpattern"))
                continue;
            // ReplaceInPhotoFileNames takes the highest usage before the lowest, so totag is
            // passed ahead of fromtag: fromtag 101 and totag 112 arrive as 112, 101.
            const int32_t from = GetAttrIntDef(replace, "fromtag", -1);
            const int32_t to = GetAttrIntDef(replace, "totag", -1);
            // These replacements reach the first page of each direct child, while the pattern pair
            // on the copyitem itself goes through the whole copy.
            for (int c = 0; c < copy.Children->GetCount(); ++c) {
                if (TPageDef* page = copy.Children->GetItem(c)->GetFirstConfPage())
                    pages->ReplaceInPhotoFileNames(*page, GetAttrWideStrDef(replace, "oldpattern", {}),
                                                   GetAttrWideStrDef(replace, "newpattern", {}), to, from,
                                                   copy.IsFitInLayout());
            }
        }
    }
}

void TProductItem::ReadSubgroup(const TXMLNode& subgroup)
{
    // A missing attribute means combo; a present but unknown one is refused.
    const QString select = GetAttrWideStrDef(subgroup, "select", QStringLiteral("combo"));
    if (select.compare(u"combo", Qt::CaseInsensitive) == 0)
        SelectMode = smCombo;
    else if (select.compare(u"radio", Qt::CaseInsensitive) == 0)
        SelectMode = smRadio;
    else if (select.compare(u"check", Qt::CaseInsensitive) == 0)
        SelectMode = smCheck;
    else
        Refuse("Invalid select mode");
    const QByteArray wildCard = GetAttrStrDef(subgroup, "MaskWildCard", {});
    if (!wildCard.isEmpty()) {
        for (int i = 0; i < Children->GetCount(); ++i)
            Children->GetItem(i)->MaskWildCard = wildCard;
    }
    // Kept in the node because EnsureXchgData resolves the default child again after products were
    // removed.
    m_defChildId = GetAttrStrDef(subgroup, "defchild", {});
    ResolveDefaultChild(m_defChildId);
    // Done here, once the children and their calendar values are complete, overrides and copies
    // included.
    for (int i = 0; i < Children->GetCount(); ++i) {
        TProductItem& child = *Children->GetItem(i);
        if (FirstPageIsCalendar(child))
            RenumberKeepingPictures(child);
    }
}

void TProductItem::ResolveDefaultChild(const QByteArray& context)
{
    // Cleared before the search: ResolveProduct below follows DefaultChild links and would
    // otherwise go after the old one.
    DefaultChild = nullptr;
    if (!HasChildren())
        return;
    const int index = Children->IndexOfId(m_defChildId);
    // An empty id must not count as a hit, although IndexOfId would find a child whose own id is
    // empty.
    if (index >= 0 && !m_defChildId.isEmpty()) {
        DefaultChild = Children->GetItem(index);
        return;
    }
    // In debug mode, outside maintenance, a missing default is an error, and context tells which
    // call met it. Otherwise a leaf below this node is taken, which may lie several levels down
    // rather than be a direct child.
    if (IsDebugMode() && !MaintenanceMode())
        throw EWOCException(MakeWOCError(kErrorDefaultChildMissing, "PI.VDC", "DefaultChild " + context + " for " + GetFullId() + " not found"));
    // The first-child chain below this node. The walk starts here, not at the group: a child
    // reads its subgroup in its constructor, before its parent lists it, so a walk from the top
    // would pass by it (to a sibling's product, or back up to an ancestor and round for ever).
    DefaultChild = ResolveProduct(this, GetFullId());
}

// Copies field by field, so a new member has to be added here or copies start with its default.
// The copy gets the given parent but is not listed there; that is left to AddChild.
std::unique_ptr<TProductItem> TProductItem::CreateCopy(TProductItem* parent, const TProductItem& s)
{
    std::unique_ptr<TProductItem> c(new TProductItem());
    c->Parent = parent;
    c->Level = s.Level;
    c->Id = s.Id;
    c->DisplayName = s.DisplayName;
    c->DisplayNamePlural = s.DisplayNamePlural;
    c->SubgroupName = s.SubgroupName;
    c->FileName = s.FileName;
    c->InfoFile = s.InfoFile;
    c->Size = s.Size;
    c->IndexPrint = s.IndexPrint;
    c->MaxProducts = s.MaxProducts;
    c->MinCount = s.MinCount;
    // The page document is duplicated by the service that made it, and the same service goes into
    // the new deleter, so each copy frees its own document.
    if (s.Pages && s.Pages.get_deleter().Pages != nullptr) {
        ICataloguePages* pages = s.Pages.get_deleter().Pages;
        c->Pages = TCataloguePagesPtr(pages->CopyDocument(*s.Pages), TCataloguePagesDeleter{pages});
    }
    c->Teaser = s.Teaser;
    c->SelectMode = s.SelectMode;
    c->EditKind = s.EditKind;
    c->ResourceFolder = s.ResourceFolder;
    c->Root = s.Root;
    c->OrderedCount = s.OrderedCount;
    c->OrderedTotal = s.OrderedTotal;
    c->OrderedUnitPrice = s.OrderedUnitPrice;
    c->CalMonth = s.CalMonth;
    c->CalYear = s.CalYear;
    c->CalIndivMonthsMask = s.CalIndivMonthsMask;
    c->CalStartMonth = s.CalStartMonth;
    c->CalStartYear = s.CalStartYear;
    c->CalEndYear = s.CalEndYear;
    c->BackendImageOptimization = s.BackendImageOptimization;
    c->Ratio = s.Ratio;
    c->Hidden = s.Hidden;
    c->ForcePortrait = s.ForcePortrait;
    c->InsideDefault = s.InsideDefault;
    c->ShippingTime = s.ShippingTime;
    c->Keywords = s.Keywords;
    c->DimensionCalculationMode = s.DimensionCalculationMode;
    c->TransferCompleteDefFile = s.TransferCompleteDefFile;
    c->PrintFittingAddBordersEnabled = s.PrintFittingAddBordersEnabled;
    c->PrintFittingCutEnabled = s.PrintFittingCutEnabled;
    c->PrintFittingCut43Enabled = s.PrintFittingCut43Enabled;
    c->VirtualGroupId = s.VirtualGroupId;
    c->VirtualRatio = s.VirtualRatio;
    c->QualityCorrectionFactor = s.QualityCorrectionFactor;
    c->FixedLayoutMode = s.FixedLayoutMode;
    c->FreeLayoutMode = s.FreeLayoutMode;
    c->HelpId = s.HelpId;
    c->SupportsCompatibleFormatSearch = s.SupportsCompatibleFormatSearch;
    c->DefaultBackendImageOptimization = s.DefaultBackendImageOptimization;
    c->DecorableProduct = s.DecorableProduct;
    c->FitInSupport = s.FitInSupport;
    c->FillInSupport = s.FillInSupport;
    c->ClassicFormatMenuItem = s.ClassicFormatMenuItem;
    c->DigitalFormatMenuItem = s.DigitalFormatMenuItem;
    c->DefaultFitting = s.DefaultFitting;
    c->DefaultRatio = s.DefaultRatio;
    c->FittingExplicit = s.FittingExplicit;
    c->AlwaysAllowLabelDefs = s.AlwaysAllowLabelDefs;
    c->KeepDecoEffectOnNamedPictureDefs = s.KeepDecoEffectOnNamedPictureDefs;
    c->DocumentClass = s.DocumentClass;
    c->ViewColor = s.ViewColor;
    c->SupportsPrintsWizard = s.SupportsPrintsWizard;
    c->SupportsPhotobookWizard = s.SupportsPhotobookWizard;
    c->KeepPosAlign = s.KeepPosAlign;
    c->MaxCartItemCount = s.MaxCartItemCount;
    c->PropertiesDescriptor = s.PropertiesDescriptor;
    c->PreferredTargetPropertiesDescriptor = s.PreferredTargetPropertiesDescriptor;
    if (s.Option)
        c->Option = std::make_unique<TOption>(s.Option->Name, s.Option->Value);
    // These getters look up the ancestors, so the copy stores the values in effect for the source.
    // It keeps them even below another parent.
    c->TabOverrides = s.GetTabOverrides();
    c->IsCalendarNode = s.IsCalendar();
    c->Scene3DConfigFile = ExpandPathMacros(s.Scene3DConfigFile);
    c->m_defChildId = s.m_defChildId;
    if (s.Children) {
        c->Children = std::make_unique<TProductItemList>();
        for (int i = 0; i < s.Children->GetCount(); ++i) {
            // The default is carried over by matching it with the direct children. A default
            // further down finds no match, and the copy has none until it is resolved again, as
            // EnsureXchgData does.
            const TProductItem* sourceChild = s.Children->GetItem(i);
            TProductItem* copied = c->AddChild(CreateCopy(c.get(), *sourceChild));
            if (s.DefaultChild == sourceChild)
                c->DefaultChild = copied;
        }
    }
    // A copy without a parent is the top of its own tree and must not point to the source's root.
    if (c->Parent == nullptr)
        c->Root = c.get();
    return c;
}

// ---------------------------------------------------------------------------------------------
// Identity and tree

QByteArray TProductItem::GetFullId() const
{
    // Put together from the top on every call, for instance "cal.wall.a3", so an id changed by an
    // override shows at once in the ids of all nodes below.
    return Parent ? Parent->GetFullId() + '.' + Id : Id;
}

bool TProductItem::HasChildren() const
{
    // An empty list counts as no children; removing products can leave one behind.
    return Children && Children->GetCount() > 0;
}

TProductItem* TProductItem::GetTopGroup()
{
    // Level 1 is the product directly below the top-level group. For a node of level 0 the result
    // is the node itself.
    return GetAtLevel(1);
}

const TProductItem* TProductItem::GetTopGroup() const
{
    return const_cast<TProductItem*>(this)->GetAtLevel(1);
}

QString TProductItem::GetTopGroupName() const
{
    return GetTopGroup()->DisplayName;
}

TProductItem* TProductItem::GetAtLevel(int32_t level)
{
    // Only climbs: a node already at or above the level asked for is returned unchanged.
    TProductItem* node = this;
    while (node->Level > level && node->Parent != nullptr)
        node = node->Parent;
    return node;
}

bool TProductItem::FindParentWithChildId(const QByteArray& id, TProductItem*& node)
{
    // Begins with this node's own children and moves up one generation at a time, so the nearest
    // match wins. Without a match node is set to null.
    for (TProductItem* current = this; current != nullptr; current = current->Parent) {
        if (current->Children && current->Children->IndexOfId(id) >= 0) {
            node = current;
            return true;
        }
    }
    node = nullptr;
    return false;
}

TProductItem* TProductItem::GetFirstLeafProduct()
{
    TProductItem* node = this;
    // Default children are followed as far as they go, then one first child is taken, and the
    // default is asked again from there, until a node has no children.
    for (;;) {
        while (node->DefaultChild != nullptr)
            node = node->DefaultChild;
        if (!node->HasChildren())
            return node;
        node = node->Children->GetItem(0);
    }
}

const TProductItem* TProductItem::GetFirstLeafProduct() const
{
    return const_cast<TProductItem*>(this)->GetFirstLeafProduct();
}

TProductItem* TProductItem::ResolveProduct(TProductItem* start, const QByteArray& id)
{
    // The start must not be null. At each level the child named in the id is taken, else the
    // default child, else the first, so the result is a leaf even for a short or unknown id.
    TProductItem* node = start;
    while (node->HasChildren()) {
        // The position follows from the node's own level, so the walk may start below the top and
        // stays in step when a default child skips levels.
        const QByteArray part = GetDelimitedPart(id, ".", node->Level + 1);
        const int index = node->Children->IndexOfId(part);
        if (index >= 0 && !part.isEmpty())
            node = node->Children->GetItem(index);
        else if (node->DefaultChild != nullptr)
            node = node->DefaultChild;
        else
            node = node->Children->GetItem(0);
    }
    // A calendar page names its pictures after the background colour; the product's own
    // pictures carry its id in that place.
    ICataloguePages* pages = GetCataloguePages();
    TPageDef* page = node->GetFirstConfPage();
    // This lookup also writes: it changes picture names in the catalogue's own page document, so
    // the change remains for later callers.
    if (pages != nullptr && page != nullptr && pages->IsCalendarPage(*page)) {
        const QString colour = QString::fromUtf8(pages->GetDefaultBackgroundColor(*page));
        const QString ownId = QString::fromUtf8(node->Id);
        if (!colour.isEmpty()) {
            auto replace = [&](TAreaDef& area) {
                if (!area.Photo)
                    return;
                // With colour "white" and id "black", "cal_white_01.jpg" becomes
                // "cal_black_01.jpg". The name then contains the id, so a second call changes
                // nothing; only the first occurrence is replaced.
                const QString file = area.Photo->File;
                const qsizetype at = file.indexOf(colour);
                if (at >= 0 && !file.contains(ownId))
                    pages->SetPhotoFile(area, QString(file).replace(at, colour.size(), ownId), false);
            };
            // The page is itself an area and can carry a picture, so it is treated like its print
            // areas.
            replace(*page);
            for (int i = 0; i < page->PrintDefs.Count(); ++i)
                replace(*page->PrintDefs.GetItem(i));
        }
    }
    return node;
}

bool TProductItem::IsListed() const
{
    return !Hidden && CartItemClass.isEmpty();
}

bool TProductItem::ContainsCartItemClass(const QByteArray& name) const
{
    if (CartItemClass == name)
        return true;
    if (Children) {
        for (int i = 0; i < Children->GetCount(); ++i) {
            if (Children->GetItem(i)->ContainsCartItemClass(name))
                return true;
        }
    }
    return false;
}

bool TProductItem::TopGroupHasIdText(const QByteArray& text) const
{
    // Compares against full ids, so the text may also match in the part of an ancestor: "wall" is
    // found through "cal.wall.a3". A top group without children gives false.
    std::function<bool(const TProductItem&)> below = [&](const TProductItem& node) {
        if (!node.Children)
            return false;
        for (int i = 0; i < node.Children->GetCount(); ++i) {
            const TProductItem& child = *node.Children->GetItem(i);
            if (child.GetFullId().contains(text) || below(child))
                return true;
        }
        return false;
    };
    return below(*GetTopGroup());
}

QString TProductItem::GetDisplayNamePlural() const
{
    return DisplayNamePlural.isEmpty() ? DisplayName : DisplayNamePlural;
}

// ---------------------------------------------------------------------------------------------
// Inherited values

int32_t TProductItem::GetMaxProducts() const
{
    // 0 is a set value and ends the search; only a negative number passes the question on to the
    // parent.
    for (const TProductItem* node = this; node != nullptr; node = node->Parent) {
        if (node->MaxProducts >= 0)
            return node->MaxProducts;
    }
    return -1;
}

int32_t TProductItem::GetMinCount() const
{
    for (const TProductItem* node = this; node != nullptr; node = node->Parent) {
        if (node->MinCount >= 0)
            return node->MinCount;
    }
    return -1;
}

int32_t TProductItem::GetCalStartMonth() const
{
    for (const TProductItem* node = this; node != nullptr; node = node->Parent) {
        if (node->CalStartMonth != 0)
            return node->CalStartMonth;
    }
    return 1;
}

int32_t TProductItem::GetCalStartYear() const
{
    for (const TProductItem* node = this; node != nullptr; node = node->Parent) {
        if (node->CalStartYear != 0)
            return node->CalStartYear;
    }
    // Without a start year in the tree the current year is used, so the result changes with the
    // clock.
    return AppNow().date().year();
}

bool TProductItem::IsCalendar() const
{
    // A single marked ancestor is enough, so products below a calendar count as calendars without
    // calendar values of their own.
    for (const TProductItem* node = this; node != nullptr; node = node->Parent) {
        if (node->IsCalendarNode)
            return true;
    }
    return false;
}

int32_t TProductItem::GetViewColor() const
{
    // A clear top byte marks an own colour. At the top of the tree the value is returned as it is,
    // so the marker 0x1000000 can reach the caller when no node has a colour.
    if ((ViewColor & 0xFF000000) == 0 || Parent == nullptr)
        return ViewColor;
    return Parent->GetViewColor();
}

// The nearest node with entries supplies the whole list; entries of several levels are not merged.
// The reference belongs to that node.
const std::vector<TTabControlOverride>& TProductItem::GetTabOverrides() const
{
    if (!TabOverrides.empty() || Parent == nullptr)
        return TabOverrides;
    return Parent->GetTabOverrides();
}

TExtProductOptions* TProductItem::GetExtOptions() const
{
    if (!ExtOptions)
        return nullptr;
    // A node without options of its own answers with those of its parent. The object belongs to
    // the node it comes from, so callers must not free it.
    if (ExtOptions->Count() > 0 || Parent == nullptr)
        return ExtOptions.get();
    return Parent->GetExtOptions();
}

std::unique_ptr<TOptionList> TProductItem::CollectOptions() const
{
    // Options are gathered from this node upwards, the nearest first. The nodes keep ownership, so
    // the list must not be used after the tree is gone.
    auto list = std::make_unique<TOptionList>();
    for (const TProductItem* node = this; node != nullptr; node = node->Parent) {
        if (node->Option)
            list->Add(node->Option.get());
    }
    return list;
}

std::unique_ptr<TPaperTypeList> TProductItem::GetPaperTypes() const
{
    // Searches this node and then its descendants depth first, not its ancestors. Without such a
    // subgroup the result is null, while a subgroup without children gives an empty list.
    std::function<const TProductItem*(const TProductItem&)> find = [&](const TProductItem& node) -> const TProductItem* {
        if (node.SubgroupName == u"PaperType")
            return &node;
        if (node.Children) {
            for (int i = 0; i < node.Children->GetCount(); ++i) {
                if (const TProductItem* found = find(*node.Children->GetItem(i)))
                    return found;
            }
        }
        return nullptr;
    };
    const TProductItem* owner = find(*this);
    if (owner == nullptr)
        return nullptr;
    auto list = std::make_unique<TPaperTypeList>();
    if (owner->Children) {
        for (int i = 0; i < owner->Children->GetCount(); ++i)
            list->Add(std::make_unique<TPaperType>(*owner->Children->GetItem(i)));
    }
    return list;
}

QString TProductItem::GetScene3DConfigFile() const
{
    return ExpandPathMacros(Scene3DConfigFile);
}

// ---------------------------------------------------------------------------------------------
// Exchange article values

const TProductItem* TProductItem::FindXchgOwner() const
{
    for (const TProductItem* node = this; node != nullptr; node = node->Parent) {
        if (node->Xchg != nullptr)
            return node;
    }
    // Returns the node itself when no article is found, so the result is not null but its Xchg may
    // be; GetXchg tests for that.
    return this;
}

const TXchg& TProductItem::GetXchg() const
{
    // Always gives an article, the default one at worst, so the value getters below need no null
    // test.
    const TProductItem* owner = FindXchgOwner();
    return owner->Xchg != nullptr ? *owner->Xchg : GetDefaultXchg();
}

float TProductItem::GetWidthMM() const
{
    const TXchg& article = GetXchg();
    // For an article with a width range the smallest width stands for the product.
    return article.WidthRangeMin > 0 ? article.WidthRangeMin : article.Width;
}

float TProductItem::GetMaxWidthMM() const
{
    return GetXchg().WidthRangeMax;
}

bool TProductItem::HasWidthRange() const
{
    // A range from 100 to 150 counts, one from 100 to 100 does not, and a maximum of 0 means that
    // there is no range.
    const float maximum = GetMaxWidthMM();
    return maximum != 0 && maximum != GetWidthMM();
}

float TProductItem::GetHeightMM() const
{
    return GetXchg().Height;
}

int32_t TProductItem::GetMinBookPages() const
{
    return GetXchg().MinBookPages;
}

int32_t TProductItem::GetMaxBookPages() const
{
    return GetXchg().MaxBookPages;
}

double TProductItem::GetSpineWidth() const
{
    return GetXchg().SpineWidth;
}

int32_t TProductItem::GetMaxSpineFontHeight() const
{
    return GetXchg().MaxSpineFontHeight;
}

float TProductItem::GetDotsPerMM() const
{
    const float dots = GetXchg().DotsPerMM;
    if (dots != 0)
        return dots;
    // A group's article may lack a resolution, in which case its first leaf product answers. The
    // comparison with this ends the recursion, because a leaf is its own first leaf.
    const TProductItem* leaf = GetFirstLeafProduct();
    return leaf != this ? leaf->GetDotsPerMM() : dots;
}

int32_t TProductItem::GetDeliveryHours() const
{
    // GetXchg already climbs to the nearest article; this loop goes on beyond an article whose
    // period is 0.
    for (const TProductItem* node = this; node != nullptr; node = node->Parent) {
        const int32_t hours = node->GetXchg().DeliveryPeriod;
        if (hours != 0)
            return hours;
    }
    return 0;
}

int32_t TProductItem::GetDeliveryDays() const
{
    // Day fractions as the date arithmetic counts them; a change of daylight saving time does
    // not move the end into another day.
    const QDateTime now = AppNow();
    // At 18:00 the fraction is 0.75. With 8 delivery hours the sum is about 1.08, so the result is
    // 1 day; with 5 hours it is about 0.96 and stays 0.
    const double dayFraction = now.time().msecsSinceStartOfDay() / 86400000.0;
    return int32_t(std::floor(dayFraction + GetDeliveryHours() / 24.0));
}

double TProductItem::GetAspectRatio() const
{
    if (VirtualRatio != 0)
        return VirtualRatio;
    const double height = GetHeightMM();
    const double width = GetWidthMM();
    // An unknown side gives 0 instead of a division by zero. Otherwise the shorter side is divided
    // by the longer, so 100 by 150 and 150 by 100 both give 0.667.
    if (height == 0 || width == 0)
        return 0;
    return RoundToDecimals(3, std::min(height, width) / std::max(height, width));
}

// ---------------------------------------------------------------------------------------------
// Document classes

TDocumentClass TProductItem::GetDocumentClass() const
{
    // The class named in the file wins; without a known name, books get the photo book class and
    // everything else the plain multi-page one.
    const TDocumentClass named = FindDocumentClass(DocumentClass);
    if (named != TDocumentClass::None)
        return named;
    return EditKind == ekBooks ? TDocumentClass::PhotoBookDef : TDocumentClass::MultiPageDef;
}

bool TProductItem::IsMultiPageDocument() const
{
    // True for custom multi-page documents, calendars and DVD shows, but not for photo books or
    // the plain multi-page class.
    return DocumentClassInheritsFrom(GetDocumentClass(), TDocumentClass::CustomMultiPageDocument);
}

bool TProductItem::IsCalendarDocument() const
{
    return DocumentClassInheritsFrom(GetDocumentClass(), TDocumentClass::CalendarDocument);
}

bool TProductItem::IsDVDShow() const
{
    return DocumentClassInheritsFrom(GetDocumentClass(), TDocumentClass::DVDShowDocument);
}

bool TProductItem::DocumentDefinesOwnPages() const
{
    return DocumentClassDefinesOwnPages(GetDocumentClass());
}

bool TProductItem::UsesPartialDefTransfer() const
{
    // Books, calendars and prints are excluded whatever the file says; for other products the
    // answer is the opposite of TransferCompleteDefFile.
    if (EditKind == ekBooks || IsCalendar() || EditKind == ekPrints)
        return false;
    return !TransferCompleteDefFile;
}

TPageDef* TProductItem::GetFirstConfPage() const
{
    if (!Pages)
        return nullptr;
    // Taken from the deleter and not from GetCataloguePages, so that the document is read by the
    // service that made it. The page stays the document's property.
    ICataloguePages* pages = Pages.get_deleter().Pages;
    return pages->GetPageCount(*Pages) > 0 ? pages->GetPage(*Pages, 0) : nullptr;
}

bool TProductItem::HasMultiPageConf() const
{
    // One product with several pages anywhere below is enough to make the answer true for the
    // group.
    if (Pages && Pages.get_deleter().Pages->GetPageCount(*Pages) > 1)
        return true;
    if (Children) {
        for (int i = 0; i < Children->GetCount(); ++i) {
            if (Children->GetItem(i)->HasMultiPageConf())
                return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Definition files

void TProductItem::WriteCalendarDefinition(const QString& fileName, const QString& pictureFolder, uint8_t defaultMode,
                                           uint8_t productMode, double heightMM, double widthMM, bool encrypted,
                                           bool forOrder, TPageDef* page) const
{
    WriteDefinition(true, fileName, pictureFolder, defaultMode, productMode, heightMM, widthMM, encrypted, forOrder,
                    page);
}

void TProductItem::WriteProductDefinition(const QString& fileName, const QString& pictureFolder, uint8_t defaultMode,
                                          uint8_t productMode, double heightMM, double widthMM, bool encrypted,
                                          bool forOrder, TPageDef* page) const
{
    WriteDefinition(false, fileName, pictureFolder, defaultMode, productMode, heightMM, widthMM, encrypted, forOrder,
                    page);
}

void TProductItem::WriteDefinition(bool calendar, const QString& fileName, const QString& pictureFolder,
                                   uint8_t defaultMode, uint8_t productMode, double heightMM, double widthMM,
                                   bool encrypted, bool forOrder, TPageDef* page) const
{
    // A product mode of 0 means that the product has none, and the default applies.
    uint8_t mode = productMode != 0 ? productMode : defaultMode;
    // Modes 2 and 3 are not kept when an extent is zero; mode 1 is written instead, and the log
    // mentions it only in debug mode.
    if ((widthMM == 0 || heightMM == 0) && (mode == 2 || mode == 3)) {
        mode = 1;
        if (IsDebugMode())
            LogMessage("data inconsistency error - print area extents are zero");
    }
    const TWOCApp* app = GetWOCApp();
    // The added values use bits of their own, so the sum can be taken apart again: 33 + 4 + 8 = 45
    // with all three conditions met.
    uint8_t flags = KeepPosAlign ? 33 : 1;
    if (forOrder)
        flags += 4;
    if (app != nullptr && app->OrderJpeg2000)
        flags += 8;

    TXMLDocument document;
    TXMLNode root = document.AddChild(calendar ? "calendar" : "productitem");
    if (calendar) {
        SetAttrInt(root, "startMonth", CalMonth);
        SetAttrInt(root, "startYear", CalYear);
    }
    SetAttrStr(root, "id", GetFullId());
    SetAttrStr(root, "language", app != nullptr ? app->LanguageISO : QByteArray());
    SetAttrStr(root, "country", app != nullptr ? app->CountryISO : QByteArray());
    SetAttrInt(root, "dimension_calculation_mode", mode);
    WriteAppInfoNode(root, true);
    // The page is written only when the whole definition travels, by the setting of the product or
    // its direct parent. Otherwise the file carries just the root's values.
    if (page != nullptr && (TransferCompleteDefFile || (Parent != nullptr && Parent->TransferCompleteDefFile))) {
        TSaveParams params;
        params.PictureFolder = pictureFolder;
        params.DimensionCalculationMode = mode;
        params.ExtentH = widthMM;
        params.ExtentV = heightMM;
        params.TransferFlags = flags;
        params.ResolutionLimit = GetDotsPerMM();
        page->SaveTo(root.AddChild("page_def"), params);
    }
    SaveXMLDocument(document, fileName, !IsEncryptingDisabled(), true, encrypted);
}

// ---------------------------------------------------------------------------------------------
// The list

TProductItemList::TProductItemList() = default;
TProductItemList::~TProductItemList() = default;

void TProductItemList::Add(std::unique_ptr<TProductItem> product)
{
    m_items.push_back(std::move(product));
}

void TProductItemList::Delete(int index)
{
    // Frees the product with everything below it. Links that point into it must be cleared before,
    // as Prune does with ForgetNode. The index must be valid.
    m_items.erase(m_items.begin() + index);
}

int TProductItemList::IndexOf(const TProductItem* product) const
{
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].get() == product)
            return static_cast<int>(i);
    }
    return -1;
}

int TProductItemList::IndexOfId(const QByteArray& id) const
{
    // Case is ignored, and of several siblings with the same id the first is found.
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i]->Id.compare(id, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

bool TProductItemList::FindByFullId(const QByteArray& fullId, TProductItem*& product) const
{
    // Set to null first, so a failed search leaves no old pointer with the caller.
    product = nullptr;
    const qsizetype dot = fullId.indexOf('.');
    const int index = IndexOfId(dot < 0 ? fullId : fullId.left(dot));
    if (index < 0)
        return false;
    TProductItem* item = GetItem(index);
    if (dot < 0) {
        product = item;
        return true;
    }
    if (!item->Children)
        return false;
    // One part is used up per level: "cal.wall.a3" looks for "cal" here and passes "wall.a3" to
    // its children. The whole id must match; there is no fallback.
    return item->Children->FindByFullId(fullId.mid(dot + 1), product);
}

bool TProductItemList::FindByFullIdWithFallback(const QByteArray& fullId, TProductItem*& product) const
{
    QByteArray id = fullId;
    int dropped = 0;
    while (!id.isEmpty()) {
        if (FindByFullId(id, product)) {
            // One default step is taken for each part dropped. If "a9" is unknown in
            // "cal.wall.a9", "cal.wall" is found with one part dropped, and its default child is
            // the result.
            for (int i = 0; i < dropped && product->DefaultChild != nullptr; ++i)
                product = product->DefaultChild;
            return true;
        }
        const qsizetype dot = id.lastIndexOf('.');
        id = dot < 0 ? QByteArray() : id.left(dot);
        ++dropped;
    }
    product = nullptr;
    return false;
}

void TProductItemList::ListFullIds(QStringList& strings, bool clear) const
{
    if (clear)
        strings.clear();
    for (const auto& item : m_items) {
        if (item->IsListed())
            strings.append(QString::fromUtf8(item->GetFullId()));
    }
}

void TProductItemList::ListDisplayNames(TProductNameList& strings, bool clear, bool leafMode) const
{
    if (clear)
        strings.Clear();
    for (const auto& item : m_items) {
        if (!item->IsListed())
            continue;
        TProductItem* product = leafMode ? item->GetFirstLeafProduct() : item.get();
        // Strings and Objects grow together and must keep the same length. In leaf mode the name
        // is still that of the entry, while the object is its leaf product.
        strings.Strings.append(WideToUtf8(item->DisplayName));
        strings.Objects.push_back(product);
    }
}

int TProductItemList::FillAndIndexOfId(TProductNameList& strings, const QByteArray& id, bool leafMode) const
{
    ListDisplayNames(strings, true, leafMode);
    return IndexOfId(id);
}

int TProductItemList::FillAndIndexOfItem(TProductNameList& strings, const TProductItem* product, bool leafMode) const
{
    ListDisplayNames(strings, true, leafMode);
    const TProductItem* node = product;
    // Climbs from the product to its ancestor in this list, since the product may lie deeper. A
    // product from elsewhere, or one whose entry is not listed, gives -1.
    while (node != nullptr && IndexOf(node) < 0)
        node = node->Parent;
    if (node == nullptr)
        return -1;
    if (leafMode)
        node = node->GetFirstLeafProduct();
    for (int i = 0; i < strings.Count(); ++i) {
        if (strings.Objects[static_cast<size_t>(i)] == node)
            return i;
    }
    return -1;
}

void TProductItemList::ClearXchg()
{
    for (const auto& item : m_items) {
        // Only the links are dropped; the articles belong to the list they came from.
        item->Xchg = nullptr;
        if (item->Children)
            item->Children->ClearXchg();
    }
}

void TProductItemList::ResetOrderSummary()
{
    for (const auto& item : m_items) {
        item->OrderedCount = 0;
        item->OrderedTotal = 0;
        item->OrderedUnitPrice = -1;
        if (item->Children)
            item->Children->ResetOrderSummary();
    }
}

// ---------------------------------------------------------------------------------------------
// Reading the file

std::unique_ptr<TProductItemList> ReadProductsDocument(TXMLDocument& document, const QString& fileName)
{
    const TXMLNode root = document.DocumentElement();
    if (!root || root.NodeName().compare("productsdef", Qt::CaseInsensitive) != 0)
        throw EWOCException::CreateCode(kErrorGeneral, "ReadProductsXML",
                                        "wrong content (" + QFileInfo(fileName).fileName().toUtf8() + ")");
    if (root.GetAttribute("version") != u"1.0")
        throw EWOCException::CreateCode(kErrorGeneral, "ReadProductsXML",
                                        "wrong file format (" + fileName.toUtf8() + ")");
    // Comes before the groups are read, because the constructors take their values from the XML
    // once and do not return to it.
    ResolveMasterLinks(root);
    auto list = std::make_unique<TProductItemList>();
    // Holds the id of the last group read completely, so the error text names the one before the
    // group that failed; it is empty if the first one failed.
    QByteArray lastRead;
    try {
        for (int i = 0; i < root.ChildCount(); ++i) {
            const TXMLNode group = root.Child(i);
            if (!SameName(group, "group"))
                continue;
            list->Add(std::make_unique<TProductItem>(nullptr, 0, group));
            lastRead = list->GetItem(list->GetCount() - 1)->Id;
        }
    } catch (const std::exception&) {
        SetLastWOCError(kErrorGeneral, "ReadProductsXML", "Error occured while reading " + lastRead);
        // Passes the original exception on after the error was noted. The groups read so far are
        // freed with the list.
        throw;
    }
    return list;
}

std::unique_ptr<TProductItemList> ReadProductsXML(const QString& fileName)
{
    // The XML document lives only for this call, so whatever the nodes need from it must be read
    // out in their constructors.
    std::unique_ptr<TXMLDocument> document = ReadXMLDocumentFromFile(fileName);
    return ReadProductsDocument(*document, fileName);
}

// ---------------------------------------------------------------------------------------------
// Articles

namespace {

bool ContainsNode(const TProductItem* subtree, const TProductItem* node)
{
    // Climbs from the node instead of searching the subtree. The subtree's own root counts as
    // inside, and a null node as outside.
    for (; node != nullptr; node = node->Parent) {
        if (node == subtree)
            return true;
    }
    return false;
}

// Clears every default child that points into the subtree about to be freed. Besides the
// ancestors, a node whose default child was resolved by the id of its path may point into a
// sibling's subtree when two siblings share an id; all such links stay inside the top-level
// group.
void ForgetNode(TProductItem* node)
{
    // Must run while the subtree still exists, because ContainsNode climbs the Parent links of
    // nodes in it. The subtree itself is not visited, as it goes away as a whole.
    std::function<void(TProductItem&)> clear = [&](TProductItem& current) {
        if (&current == node)
            return;
        if (ContainsNode(node, current.DefaultChild))
            current.DefaultChild = nullptr;
        if (current.Children) {
            for (int i = 0; i < current.Children->GetCount(); ++i)
                clear(*current.Children->GetItem(i));
        }
    };
    TProductItem* root = node;
    while (root->Parent != nullptr)
        root = root->Parent;
    clear(*root);
}

void Prune(TProductItem& node)
{
    if (!node.Children)
        return;
    // Runs backwards, so that deleting an entry does not shift those still to be visited.
    for (int i = node.Children->GetCount() - 1; i >= 0; --i) {
        TProductItem* child = node.Children->GetItem(i);
        // A child with an article stays together with all below it, since those nodes can use its
        // values.
        if (child->Xchg != nullptr)
            continue;
        if (child->HasChildren()) {
            Prune(*child);
            // A child without an article is kept only for what remains under it: once its last
            // product is gone, it is deleted too.
            if (child->HasChildren())
                continue;
        }
        ForgetNode(child);
        node.Children->Delete(i);
    }
}

} // namespace

void EnsureXchgData(TProductItemList& catalogue)
{
    std::function<void(TProductItem&)> resolveAgain = [&](TProductItem& node) {
        if (!node.HasChildren())
            return;
        // Only nodes left without a default child are resolved again; a default that survived the
        // pruning stays as it was.
        if (node.DefaultChild == nullptr)
            node.ResolveDefaultChild("at EnsureXchgData");
        for (int i = 0; i < node.Children->GetCount(); ++i)
            resolveAgain(*node.Children->GetItem(i));
    };
    for (int i = catalogue.GetCount() - 1; i >= 0; --i) {
        TProductItem* item = catalogue.GetItem(i);
        if (item->Xchg == nullptr) {
            if (!item->HasChildren()) {
                catalogue.Delete(i);
                continue;
            }
            Prune(*item);
        }
        // A top-level group without children is removed even if it has an article. No links need
        // clearing here, since default children do not point from one group into another.
        if (!item->HasChildren()) {
            catalogue.Delete(i);
            continue;
        }
        // Follows the pruning, so that a new default child cannot be one that is about to be
        // deleted.
        resolveAgain(*item);
    }
}

void AttachXchgData(TProductItemList& catalogue, const TXchgList& articles)
{
    // Old links go first, or a product missing from the new articles would keep pointing into the
    // previous list. Products removed by an earlier call do not come back; that takes a new
    // reading of the file.
    catalogue.ClearXchg();
    for (const auto& article : articles) {
        TProductItem* product = nullptr;
        // An article whose id is not in the catalogue is passed over, and a later article with the
        // same id replaces the earlier.
        if (catalogue.FindByFullId(article->Id, product))
            product->Xchg = article.get();
    }
    EnsureXchgData(catalogue);
}

std::unique_ptr<TPhotoProductProperties> MakePhotoProductProperties(const TProductItem& product, uint8_t defaultMode)
{
    auto properties = std::make_unique<TPhotoProductProperties>();
    properties->DotsPerMM = product.GetDotsPerMM();
    properties->QualityCorrectionFactor = product.QualityCorrectionFactor;
    // A mode of 0 on the product means that the caller's default applies.
    properties->DimensionCalculationMode =
        product.DimensionCalculationMode != 0 ? product.DimensionCalculationMode : defaultMode;
    properties->OutputWidth = product.GetWidthMM();
    properties->OutputHeight = product.GetHeightMM();
    return properties;
}

namespace {

// The node whose siblings carry the page ranges of the product's family.
TProductItem* BookRangeNode(TProductItem& product)
{
    TProductItem* node = product.GetFirstLeafProduct();
    // Climbs from the leaf until a minimum other than 0 turns up; null means that no node on the
    // way has a page range.
    while (node != nullptr && node->GetMinBookPages() == 0)
        node = node->Parent;
    return node;
}

} // namespace

std::pair<int32_t, int32_t> GetBookPageRange(TProductItem& product)
{
    TProductItem* node = BookRangeNode(product);
    if (node == nullptr)
        return {0, 0};
    if (node->Parent == nullptr || !node->Parent->Children)
        return {node->GetMinBookPages(), node->GetMaxBookPages()};
    // The range spans all siblings: with 24 to 48 and 50 to 96 the result is 24 to 96. Starting
    // from the extremes lets the first sibling set both ends.
    int32_t minimum = std::numeric_limits<int32_t>::max();
    int32_t maximum = 0;
    const TProductItemList& siblings = *node->Parent->Children;
    for (int i = 0; i < siblings.GetCount(); ++i) {
        minimum = std::min(minimum, siblings.GetItem(i)->GetMinBookPages());
        maximum = std::max(maximum, siblings.GetItem(i)->GetMaxBookPages());
    }
    return {minimum, maximum};
}

TProductItem* FindBookProductForPageCount(TProductItem& product, int32_t pages)
{
    const auto [minimum, maximum] = GetBookPageRange(product);
    // Brings the wish into the family's range: for 24 to 96, a wish of 10 becomes 24 and 120
    // becomes 96.
    pages = std::max(minimum, std::min(pages, maximum));
    TProductItem* node = BookRangeNode(product);
    if (node == nullptr)
        return product.GetFirstLeafProduct();
    TProductItem* parent = node->Parent;
    if (parent == nullptr || !parent->Children)
        return node->GetFirstLeafProduct();
    // The first sibling whose range holds the number wins, both ends included. A number in a gap,
    // such as 49 between 24 to 48 and 50 to 96, falls through to the parent's first leaf.
    for (int i = 0; i < parent->Children->GetCount(); ++i) {
        TProductItem* child = parent->Children->GetItem(i);
        if (child->GetMinBookPages() <= pages && pages <= child->GetMaxBookPages())
            return child->GetFirstLeafProduct();
    }
    return parent->GetFirstLeafProduct();
}

TProductItem* RootOf(TProductItem* product)
{
    if (product && product->Root)
        return product->Root;
    // Used while a node is still being constructed and its Root is not set. A null product gives
    // null.
    while (product && product->Parent)
        product = product->Parent;
    return product;
}

const TProductItem* RootOf(const TProductItem* product) { return RootOf(const_cast<TProductItem*>(product)); }

} // namespace woc
