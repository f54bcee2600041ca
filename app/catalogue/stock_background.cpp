/*
 * Turns the XML inventory of stock backgrounds into a list of heap objects and answers which of
 * them fit a filter value and a product. The constructor finds the root; ReadGroup then fills the
 * items, the combined filter lists and the default, and checks the checksums.
 * GetFilteredBackgrounds selects from those items and remembers each result in a cache per filter
 * kind. ClampToBackgroundMaxSize builds on it: file names from the filter lead back through
 * FindByFile to the size limits. SetBackgroundList hands a finished list to the application
 * object, which then owns it.
 */
#include "app/catalogue/stock_background.h"

#include "app/catalogue/active_product.h"
#include "app/catalogue/product_item.h"
#include "app/core/language_texts.h"
#include "app/core/woc_app.h"
#include "foundation/errors/woc_error.h"
#include "foundation/files/md5.h"
#include "foundation/files/path_macros.h"
#include "foundation/log/debug_config.h"
#include "foundation/log/log.h"
#include "foundation/xml/xml_doc.h"
#include "foundation/xml/xml_dom.h"
#include "model/elements/picture_mask.h"

#include <QFileInfo>

#include <algorithm>

namespace woc {

namespace {

constexpr char kTag[] = "WOC_Cls_2_0.TBackgroundList";

// Being noreturn, it can end the default branch of a switch in a function that must return a
// value.
[[noreturn]] void RaiseInvalidFilterType()
{
    throw EWOCException::CreateCode(kErrorGeneral, kTag, "Background-filter-type is invalid");
}

void CheckFilterType(int32_t filterType)
{
    // Relies on the kinds being consecutive from 0 to 2; the same numbers index m_caches.
    if (filterType < bftKeywords || filterType > bftExclusiveIds)
        RaiseInvalidFilterType();
}

// The background's value (trimmed) followed by the group's, or the group's alone.
QString MergeWithGroup(const TXMLNode& element, const QByteArray& name, const QString& groupValue)
{
    const std::optional<QString> own = element.Attribute(name);
    const QString trimmed = own ? own->trimmed() : QString();
    if (trimmed.isEmpty())
        return groupValue;
    // Own "a, b" with group "c" gives "a, b,c"; blanks inside the text stay, so readers of single
    // entries have to trim them.
    return groupValue.isEmpty() ? trimmed : trimmed + u',' + groupValue;
}

// Comparison ignores case, so the spelling that came first is the one kept.
void AddOnce(QStringList& list, const QString& value)
{
    if (!value.isEmpty() && !list.contains(value, Qt::CaseInsensitive))
        list.append(value);
}

// Empty entries are dropped: " a,, b" gives "a" and "b".
QStringList SplitTrimmed(const QString& text)
{
    QStringList parts;
    for (const QString& part : text.split(u','))
        if (const QString t = part.trimmed(); !t.isEmpty())
            parts.append(t);
    return parts;
}

float FloatAttr(const TXMLNode& element, const QByteArray& name)
{
    return static_cast<float>(GetAttrFloatDef(element, name, 0));
}

// Booleans of the file; a text that is none counts as false.
bool BoolAttr(const TXMLNode& element, const QByteArray& name)
{
    try {
        return GetAttrBoolDef(element, name, false);
    } catch (const std::exception&) {
        return false;
    }
}

// An unreadable number counts as 0, which for "max_width" and "max_height" means no limit.
int32_t IntAttr(const TXMLNode& element, const QByteArray& name)
{
    try {
        return GetAttrIntDef(element, name, 0);
    } catch (const std::exception&) {
        return 0;
    }
}

// The part after the last separator of either kind.
QString FilePart(const QString& name)
{
    // lastIndexOf gives -1 for a separator that does not occur, so a bare name has cut -1 and is
    // returned whole; "a/b\c.jpg" gives "c.jpg".
    const qsizetype cut = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    return name.mid(cut + 1);
}

} // namespace

QString TStockBackground::GetFilterText(int32_t filterType) const
{
    switch (filterType) {
    case bftKeywords:
        return Keywords;
    case bftUsage:
        return UsageFilter;
    case bftExclusiveIds:
        return ExclusiveProductIds;
    default:
        RaiseInvalidFilterType();
    }
}

TBackgroundList::TBackgroundList(const TXMLDocument& document, const QStringList* keywordFilter,
                                 const QByteArray& productId)
{
    // Stays unset when the document has no "background_inventory" element; the list is then empty
    // and no error is raised.
    TXMLNode root;
    for (const TXMLNode& node : document.DocumentNode().ChildNodes())
        if (node.IsElement() && node.NodeName() == "background_inventory") {
            root = node;
            break;
        }
    if (root)
        for (const TXMLNode& group : root.ChildNodes())
            if (group.IsElement() && group.NodeName() == "group")
                ReadGroup(group, keywordFilter, productId);

    // A default whose file is gone gives way to the first background that has its file.
    if (DefaultBackground == nullptr || !QFileInfo::exists(DefaultBackground->ExpandedFileName)) {
        // Cleared before the search, so that the default ends as null when none of the files
        // exists. Users of DefaultBackground must expect null.
        DefaultBackground = nullptr;
        for (const auto& item : m_items)
            if (QFileInfo::exists(item->ExpandedFileName)) {
                DefaultBackground = item.get();
                break;
            }
    }
}

TBackgroundList::~TBackgroundList() = default;

void TBackgroundList::ReadGroup(const TXMLNode& group, const QStringList* keywordFilter, const QByteArray& productId)
{
    QString groupKeywords = group.GetAttribute("keywords").trimmed();
    // With product id "123" a group without keywords gets "#123". Its backgrounds inherit that
    // through MergeWithGroup, so they can be found under it as a keyword.
    if (groupKeywords.isEmpty())
        groupKeywords = u'#' + QString::fromUtf8(productId);
    // Without a filter every group is taken. The group's keywords are added here before its
    // backgrounds are read, so even a matching group with no backgrounds contributes them to
    // AllKeywords.
    if (keywordFilter != nullptr) {
        const QStringList keywords = SplitTrimmed(groupKeywords);
        if (!ProductIdListsMatch(*keywordFilter, keywords))
            return;
        for (const QString& keyword : keywords)
            AddOnce(AllKeywords, keyword);
    }
    const QString groupExclusive = group.GetAttribute("exclusive_product_ids").trimmed();
    const QString groupUsage = group.GetAttribute("usage_filter").trimmed();
    // The limits exist only on the group; each of its backgrounds gets a copy.
    const int32_t maxWidth = IntAttr(group, "max_width");
    const int32_t maxHeight = IntAttr(group, "max_height");

    for (const TXMLNode& element : group.ChildNodes()) {
        if (!element.IsElement() || element.NodeName() != "background")
            continue;
        auto background = std::make_unique<TStockBackground>();
        TStockBackground& b = *background;
        b.FileName = element.GetAttribute("file");
        b.Keywords = MergeWithGroup(element, "keywords", groupKeywords);
        b.Md5 = element.GetAttribute("md5").toLatin1();
        b.IsDefault = BoolAttr(element, "default");
        b.MinRatio = FloatAttr(element, "pb_min_ratio");
        b.MaxRatio = FloatAttr(element, "pb_max_ratio");
        b.ExclusiveProductIds = MergeWithGroup(element, "exclusive_product_ids", groupExclusive);
        b.UsageFilter = MergeWithGroup(element, "usage_filter", groupUsage);
        b.ThumbAreaX = FloatAttr(element, "thumb_area_x");
        b.ThumbAreaY = FloatAttr(element, "thumb_area_y");
        b.ThumbAreaWidth = FloatAttr(element, "thumb_area_width");
        b.ThumbAreaHeight = FloatAttr(element, "thumb_area_height");
        b.Tile = BoolAttr(element, "tile");
        b.ExpandedFileName = ExpandPathMacros(b.FileName);
        b.MaxWidth = maxWidth;
        b.MaxHeight = maxHeight;
        // Keeps two cases apart: without child elements ChildFiles stays unset, while child
        // elements that have no "file" leave an empty list. Child elements of any name count.
        bool hasChildElements = false;
        QStringList childFiles;
        for (const TXMLNode& child : element.ChildNodes()) {
            if (!child.IsElement())
                continue;
            hasChildElements = true;
            if (const QString file = child.GetAttribute("file"); !file.isEmpty())
                childFiles.append(file);
        }
        if (hasChildElements)
            b.ChildFiles = childFiles;

        // Without a checksum the file is not read and Valid keeps its initial true. Otherwise the
        // hex digests are compared ignoring case, and a mismatch only marks the background; it is
        // still added to the list.
        if (!b.Md5.isEmpty()) {
            const QByteArray digest = MD5DigestToHex(MD5OfFile(b.ExpandedFileName));
            b.Valid = digest.compare(b.Md5, Qt::CaseInsensitive) == 0;
            if (!b.Valid && IsDebugMode())
                LogWide(QStringLiteral("StockBackground %1 is invalid").arg(b.FileName));
        }
        // The first background marked as default wins. The pointer survives the push_back below,
        // as that moves only the unique_ptr and not the object it owns.
        if (b.IsDefault && DefaultBackground == nullptr)
            DefaultBackground = &b;
        // b.Keywords already contains the group's keywords, so the same ones come by for each
        // background; AddOnce absorbs the repeats.
        for (const QString& keyword : SplitTrimmed(b.Keywords))
            AddOnce(AllKeywords, keyword);
        AddOnce(AllExclusiveIds, b.ExclusiveProductIds);
        AddOnce(AllUsageFilters, b.UsageFilter);
        m_items.push_back(std::move(background));
    }
}

QStringList TBackgroundList::GetFilteredBackgrounds(int32_t filterType, const QString& value,
                                                    const QByteArray& productId)
{
    // Must come before the kind is used as an index into m_caches.
    CheckFilterType(filterType);
    // Keyed by product id as well: the exclusive ids make the result depend on it.
    auto& cache = m_caches[filterType];
    const QPair<QByteArray, QString> key(productId, value);
    if (const auto found = cache.constFind(key); found != cache.constEnd())
        return found.value();

    // The value is compared with the translated text, so a caller asking for every background has
    // to pass the "All " text in the current language.
    const bool all = value == TranslateText("All ");
    const QString product = QString::fromUtf8(productId);
    QStringList result;
    for (const auto& item : m_items) {
        if (!item->Valid)
            continue;
        bool matches = all;
        // Entries are expanded before the comparison, so the value must be the expanded text and
        // match it exactly, including case.
        if (!matches)
            for (const QString& entry : item->GetFilterText(filterType).split(u','))
                if (ExpandTextTags(entry, ttLang) == value) {
                    matches = true;
                    break;
                }
        if (!matches)
            continue;
        // A background without exclusive ids is meant for every product. Otherwise one entry
        // contained in the product id is enough: "B1, C3" admits product "AB12" because of "B1".
        // Case matters here.
        if (!item->ExclusiveProductIds.trimmed().isEmpty()) {
            bool meant = false;
            // A stray comma names no product: an empty entry is in every id and would offer
            // the background to all.
            for (const QString& id : item->ExclusiveProductIds.split(u','))
                if (!id.trimmed().isEmpty() && product.contains(id.trimmed())) {
                    meant = true;
                    break;
                }
            if (!meant)
                continue;
        }
        result.append(item->ExpandedFileName);
    }
    // Empty results are stored as well, so a value that matches nothing is searched for only once.
    cache.insert(key, result);
    return result;
}

// The reference points into this list and dies with it, for instance when SetBackgroundList
// replaces the list.
const QStringList& TBackgroundList::GetFilterValues(int32_t filterType) const
{
    switch (filterType) {
    case bftKeywords:
        return AllKeywords;
    case bftUsage:
        return AllUsageFilters;
    case bftExclusiveIds:
        return AllExclusiveIds;
    default:
        RaiseInvalidFilterType();
    }
}

// Results depend on texts from TranslateText and ExpandTextTags, which are not part of the key. A
// stored result therefore stays as first computed until this is called.
void TBackgroundList::ClearCaches()
{
    for (auto& cache : m_caches)
        cache.clear();
}

// The list keeps ownership of the object returned.
TStockBackground* TBackgroundList::FindByFile(const QString& expandedFileName) const
{
    for (const auto& item : m_items)
        if (item->ExpandedFileName.compare(expandedFileName, Qt::CaseInsensitive) == 0)
            return item.get();
    return nullptr;
}

bool TBackgroundList::IsValidFile(const QString& expandedFileName) const
{
    const TStockBackground* background = FindByFile(expandedFileName);
    return background == nullptr || background->Valid;
}

// Folders in the name are ignored, so only the file part decides. On failure `fileName` is left
// untouched.
bool TBackgroundList::FindByChildFile(const QString& name, QString& fileName) const
{
    const QString part = FilePart(name);
    for (const auto& item : m_items)
        if (item->ChildFiles && item->ChildFiles->contains(part, Qt::CaseInsensitive)) {
            fileName = item->FileName;
            return true;
        }
    return false;
}

void TBackgroundList::ClampToBackgroundMaxSize(int32_t& width, int32_t& height)
{
    const TActiveProductInfo& active = ActiveProductInfo();
    if (active.Product == nullptr)
        return;
    // The originals are needed after the loop, which lowers width and height independently and so
    // loses the ratio.
    const int32_t w0 = width;
    const int32_t h0 = height;
    // A size with a zero side has no ratio to keep.
    if (w0 == 0 || h0 == 0)
        return;
    // For each keyword only the first background offered is looked at. The limits add up over the
    // keywords, so the smallest one wins for each side.
    for (const QString& keyword : active.Product->Keywords) {
        const QStringList files = GetFilteredBackgrounds(bftKeywords, keyword, active.ProductId);
        if (files.isEmpty())
            continue;
        const TStockBackground* background = FindByFile(files.first());
        if (background == nullptr)
            continue;
        if (background->MaxWidth > 0)
            width = std::min(width, background->MaxWidth);
        if (background->MaxHeight > 0)
            height = std::min(height, background->MaxHeight);
    }
    // The side that was cut more decides, and the other follows from the original ratio. For 4000
    // x 3000 with limits of 2000 each, the loop leaves 2000 x 2000; 2000/3000 is at least
    // 2000/4000, so height becomes 2000 * 3000 / 4000 = 1500. Without any cut the size comes out
    // unchanged. The products are taken in 64 bits as they can exceed 32.
    if (double(height) / h0 >= double(width) / w0)
        height = static_cast<int32_t>(int64_t(width) * h0 / w0);
    else
        width = static_cast<int32_t>(int64_t(height) * w0 / h0);
}

std::unique_ptr<TBackgroundList> ReadBackgroundList(const QString& fileName, const QStringList* keywordFilter,
                                                    const QByteArray& productId)
{
    // The document lives only until this function returns; the list copies the texts it needs and
    // keeps no nodes.
    std::unique_ptr<TXMLDocument> document = ReadXMLDocumentFromFile(fileName);
    return std::make_unique<TBackgroundList>(*document, keywordFilter, productId);
}

void SetBackgroundList(TWOCApp& app, std::unique_ptr<TBackgroundList> list)
{
    // The old list is freed first, so pointers obtained from it (items, DefaultBackground) must
    // not be used after this call.
    app.Backgrounds.reset();
    app.Backgrounds = TOwnedPtr<TBackgroundList>(list.release(), [](TBackgroundList* l) { delete l; });
}

} // namespace woc
