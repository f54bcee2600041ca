/*
 * Reads exchange articles from XML, keeps them with their price rows in one model per key account,
 * and translates between XTCI codes and the program's own values. An article needs its price rows
 * and a model its account id before the two are joined, because joining picks the current row and
 * copies the id. Models sit in a process-wide registry whose lock covers lookup and exchange, but
 * not later use of a returned pointer. Replaced models are therefore kept until the registry is
 * cleared.
 */
#include "ordering/xtci/xtci_article.h"

#include "foundation/errors/woc_error.h"
#include "foundation/log/log.h"
#include "foundation/xml/xml_doc.h"
#include "foundation/xml/xml_dom.h"

#include <QFileInfo>

#include <cmath>
#include <map>
#include <mutex>
#include <stdexcept>

namespace woc {

namespace {

constexpr int32_t kFormatIdMissingCode = 102;
constexpr int32_t kFormatIdMissingCategory = 3;

// Lock guards all the other fields. Both containers own their models, and callers hold plain
// pointers into them.
struct TModelRegistry {
    std::mutex Lock;
    bool Exists = false;
    std::map<QByteArray, std::unique_ptr<TXTCIArticleModel>> Models; // by lower-case id
    std::vector<std::unique_ptr<TXTCIArticleModel>> Retired;          // replaced, still referenced
};

TModelRegistry& Registry()
{
    // Created on first use, which the language makes thread-safe, and kept until the program ends.
    static TModelRegistry registry;
    return registry;
}

} // namespace

// ---- TXTCIArticle ----

void TXTCIArticle::LoadFromXml(const TXMLNode& element)
{
    TXchg::LoadFromXml(element);
    // The base fields are already loaded when this raises, so an article that failed here is only
    // partly filled.
    if (!element.HasAttribute("formatid"))
        throw EAppException(kFormatIdMissingCode, kFormatIdMissingCategory,
                            QStringLiteral("\"formatid\" not defined for xchg"));
    FormatId = StrToInt32(element.GetAttribute("formatid"));
    // The shipped file is read the same on every system: "." or "," whatever the user's locale.
    WidthRangeMax = static_cast<float>(ParseFloatDotOrComma(element.GetAttribute("width_range_max_mm"), 0));
    WidthRangeMin = static_cast<float>(ParseFloatDotOrComma(element.GetAttribute("width_range_min_mm"), 0));
    SpineWidth = ParseFloatDotOrComma(element.GetAttribute("spine_width"), 0);
    MaxSpineFontHeight = GetAttrIntDef(element, "max_spine_font_height", 0);
    const TXMLNode params = element.FindChild("params");
    if (!params.IsNull()) {
        for (const TXMLNode& child : params.ChildNodes()) {
            // Other children of params are ignored. If book_pages occurs more than once, the last
            // one sets the limits; without it they keep the values they had.
            if (!child.IsElement() || child.NodeName().compare("book_pages", Qt::CaseInsensitive) != 0)
                continue;
            MinBookPages = StrToInt32(child.GetAttribute("min"));
            MaxBookPages = StrToInt32(child.GetAttribute("max"));
        }
    }
}

void TXTCIArticle::AddPriceInfo(const TXTCIArtPriceInfo& row)
{
    // Rows with any other input source are dropped silently, so an article can end up without
    // price rows.
    if (row.InputSource == kXTCIInputOnline || row.InputSource == kXTCIInputCD)
        PriceInfos.push_back(row);
}

bool TXTCIArticle::FindPriceInfo(int32_t inputSource, int32_t deliveryType, int32_t level,
                                 TXTCIArtPriceInfo& row) const
{
    for (const TXTCIArtPriceInfo& info : PriceInfos) {
        if (info.InputSource == inputSource && info.DeliveryType == deliveryType && info.DiscountLevel == level) {
            row = info;
            return true;
        }
    }
    // The caller gets the current row even without a match; only the false result tells the two
    // cases apart.
    row = CurrentPriceInfo;
    return false;
}

// Looks for another discount level under the current input source and delivery type. Without a
// match the row is left untouched, so the caller must fill it beforehand.
void TXTCIArticle::FindPriceInfoForLevel(int32_t level, TXTCIArtPriceInfo& row) const
{
    for (const TXTCIArtPriceInfo& info : PriceInfos) {
        if (info.InputSource == CurrentPriceInfo.InputSource && info.DeliveryType == CurrentPriceInfo.DeliveryType
            && info.DiscountLevel == level) {
            row = info;
            return;
        }
    }
}

// Chooses the row by how the order is sent and delivered, keeping the discount level of the
// current row. A combination that is not configured is logged and answered with the current row,
// so the order goes on with that price information.
void TXTCIArticle::SelectPriceInfo(const TWOCOrder& order, TXTCIArtPriceInfo& row) const
{
    const int32_t inputSource = order.OnlineOrder ? kXTCIInputOnline : kXTCIInputCD;
    const int32_t deliveryType = DeliveryTypeToXtci(order.ShippingCharges.DeliveryType);
    const int32_t level = CurrentPriceInfo.DiscountLevel;
    for (const TXTCIArtPriceInfo& info : PriceInfos) {
        if (info.InputSource == inputSource && info.DeliveryType == deliveryType && info.DiscountLevel == level) {
            row = info;
            return;
        }
    }
    row = CurrentPriceInfo;
    LogProtocol("ERROR: Article not available for this order type: art_description=" + ArticleDescription
                + " input_source=" + QByteArray::number(inputSource) + " delivery_type="
                + QByteArray::number(deliveryType) + " discount_level=" + QByteArray::number(level)
                + " Cause: Invalid article configuration on the server side.");
}

// ---- TXTCIArticleModel ----

void TXTCIArticleModel::AddArticle(std::unique_ptr<TXTCIArticle> article)
{
    if (!article)
        return;
    // The first row becomes the current one; without rows CurrentPriceInfo keeps what it held.
    if (!article->PriceInfos.empty())
        article->CurrentPriceInfo = article->PriceInfos.front();
    article->KeyAccountId = KeyAccountId;
    // The key must be built before the call, since the article is moved away in the same argument
    // list.
    const QByteArray key = QByteArray::number(article->FormatId);
    Articles.AddNamedObject(key, std::move(article));
}

void TXTCIArticleModel::SetTransferArticle(std::unique_ptr<TXTCIArticle> article)
{
    if (!article)
        return;
    // Collects each delivery type and input source once, in the order first seen: delivery types
    // 1, 2, 1 add "1" and "2".
    for (const TXTCIArtPriceInfo& row : article->PriceInfos) {
        const QByteArray delivery = QByteArray::number(row.DeliveryType);
        if (!DeliveryTypes.contains(delivery))
            DeliveryTypes << delivery;
        const QByteArray input = QByteArray::number(row.InputSource);
        if (!InputSources.contains(input))
            InputSources << input;
    }
    article->KeyAccountId = KeyAccountId;
    if (!article->PriceInfos.empty()) {
        article->CurrentPriceInfo = article->PriceInfos.front();
        // Online pickup at the store is preferred as the current row; the first row set above
        // remains when there is none.
        for (const TXTCIArtPriceInfo& row : article->PriceInfos) {
            if (row.InputSource == kXTCIInputOnline && row.DeliveryType == kXTCIPickupAtStore) {
                article->CurrentPriceInfo = row;
                break;
            }
        }
    }
    TransferArticle = std::move(article);
}

TXTCIArticle* TXTCIArticleModel::FindArticleByFormatId(int32_t formatId) const
{
    return Articles.FindByName(QByteArray::number(formatId));
}

TXTCIArticleList TXTCIArticleModel::GetArticles() const
{
    TXTCIArticleList list;
    for (qsizetype i = 0; i < Articles.Count(); ++i)
        list.push_back(Articles.Object(i));
    return list;
}

bool TXTCIArticleModel::HasDiscountLevels() const
{
    // A first entry with the special quantity means that there are no levels; later entries are
    // not examined.
    return !DiscountLevels.empty() && DiscountLevels.front().MinQuantity != kXTCINoDiscountQuantity;
}

// ---- Registry ----

TXTCIArticleModel* FindArticleModel(const QByteArray& keyAccountId)
{
    TModelRegistry& registry = Registry();
    std::lock_guard guard(registry.Lock);
    const auto it = registry.Models.find(keyAccountId.toLower());
    // The pointer is used after the lock is released. It stays valid when the model is replaced,
    // but not after ClearArticleModels. Ids are compared in lower case.
    return it == registry.Models.end() ? nullptr : it->second.get();
}

void RegisterArticleModel(std::unique_ptr<TXTCIArticleModel> model)
{
    if (!model)
        return;
    TModelRegistry& registry = Registry();
    std::lock_guard guard(registry.Lock);
    registry.Exists = true;
    const QByteArray key = model->KeyAccountId.toLower();
    // The first model registered for an account stays; a later one for the same id is destroyed on
    // return. Use ReplaceArticleModel to exchange it.
    if (registry.Models.find(key) == registry.Models.end())
        registry.Models.emplace(key, std::move(model));
}

void ReplaceArticleModel(std::unique_ptr<TXTCIArticleModel> model)
{
    if (!model)
        return;
    TModelRegistry& registry = Registry();
    std::lock_guard guard(registry.Lock);
    registry.Exists = true;
    // An unknown id creates an empty slot here, so replacing also works as a first registration.
    auto& slot = registry.Models[model->KeyAccountId.toLower()];
    if (slot)
        registry.Retired.push_back(std::move(slot));
    slot = std::move(model);
}

// Destroys the retired models too, so no pointer obtained from FindArticleModel may be used
// afterwards.
void ClearArticleModels()
{
    TModelRegistry& registry = Registry();
    std::lock_guard guard(registry.Lock);
    registry.Models.clear();
    registry.Retired.clear();
    registry.Exists = false;
}

bool ArticleModelsExist()
{
    TModelRegistry& registry = Registry();
    std::lock_guard guard(registry.Lock);
    return registry.Exists;
}

// ---- Mappings ----

QByteArray PaperTypeCode(const QByteArray& paperType)
{
    if (paperType.compare("glossy", Qt::CaseInsensitive) == 0)
        return "1";
    if (paperType.compare("matt", Qt::CaseInsensitive) == 0)
        return "2";
    if (paperType.compare("silk", Qt::CaseInsensitive) == 0)
        return "3";
    return {};
}

TDeliveryType XtciToDeliveryType(int32_t xtciDeliveryType)
{
    switch (xtciDeliveryType) {
    case kXTCIPickupAtStore:
        return dtPickupAtStore;
    case kXTCIPostalDelivery:
        return dtPostalDelivery;
    default:
        return dtUnknown;
    }
}

int32_t DeliveryTypeToXtci(TDeliveryType deliveryType)
{
    switch (deliveryType) {
    case dtPickupAtStore:
        return kXTCIPickupAtStore;
    case dtPostalDelivery:
        return kXTCIPostalDelivery;
    default:
        // No XTCI code exists for other types. In SelectPriceInfo the -1 normally matches no row
        // and leads to the logged fallback.
        return -1;
    }
}

// Both "0" and "4" map to 4, but GetXtciPaymentID turns 4 back into "0", so "4" does not survive a
// round trip. "5" maps to 6; the common value 5 is not assigned, and unknown ids raise.
uint8_t GetCommonPaymentType(const QByteArray& xtciPaymentId)
{
    if (xtciPaymentId == "0" || xtciPaymentId == "4")
        return 4;
    if (xtciPaymentId == "1")
        return 1;
    if (xtciPaymentId == "2")
        return 2;
    if (xtciPaymentId == "3")
        return 3;
    if (xtciPaymentId == "5")
        return 6;
    throw std::runtime_error(QByteArray("GetCommonPaymentType(): unknown XtciPaymentType: " + xtciPaymentId).toStdString());
}

QByteArray GetXtciPaymentID(uint8_t paymentType)
{
    switch (paymentType) {
    case 1:
        return "1";
    case 2:
        return "2";
    case 3:
        return "3";
    case 4:
        return "0";
    case 6:
        return "5";
    default:
        throw std::runtime_error("GetXtciPaymentID(): unknown PaymentType");
    }
}

QByteArray BoolToDigit(bool flag)
{
    return flag ? "1" : "0";
}

uint8_t GetCouponType(const QString& text)
{
    if (text.compare(QLatin1String("value"), Qt::CaseInsensitive) == 0)
        return kCouponTypeValue;
    if (text.compare(QLatin1String("quantity"), Qt::CaseInsensitive) == 0)
        return kCouponTypeQuantity;
    if (text.compare(QLatin1String("percent"), Qt::CaseInsensitive) == 0)
        return kCouponTypePercent;
    throw EWOCException::CreateCode(kErrorGeneral, "GCT", "coupon type=" + text.toUtf8());
}

// Adds a thousands digit for the photo's horizontal position to the number in the file name. With
// 123.jpg in an area 400 wide, a photo centre of 200 gives 2123, 400 gives 1123 and 0 gives 3123.
QByteArray BackgroundIdOf(bool hasPicture, const QString& pictureFile, float photoX, float areaWidth)
{
    if (!hasPicture)
        return {};
    bool ok = false;
    int64_t id = QFileInfo(pictureFile).completeBaseName().toLongLong(&ok);
    // A file name that is not a plain number counts as 0, so only the position part remains, for
    // example 2000.
    if (!ok)
        id = 0;
    const float x = photoX - areaWidth / 2.0f;
    // The middle band excludes its limits: an offset of exactly 20 counts as right, -20 as left.
    if (std::fabs(x) < 20.0f)
        id += 2000;
    else if (x > 0)
        id += 1000;
    else
        id += 3000;
    return QByteArray::number(id);
}

QString JoinLabelLines(const QStringList& lines)
{
    QStringList parts;
    for (QString line : lines) {
        // Backslashes are doubled before joining, so a typed backslash followed by n cannot be
        // mistaken for the separator.
        line.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        parts << line.trimmed();
    }
    // The separator is the two characters backslash and n, not a line feed, so it survives
    // StripLineBreaks when the line is added.
    return parts.join(QLatin1String("\\n"));
}

} // namespace woc
