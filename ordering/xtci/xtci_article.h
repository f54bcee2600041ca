#pragma once
// The XTCI exchange article with its price table, the article model of a key account (its
// articles by format number, its transfer article with the shipping costs, its quantity
// discount levels and order-value threshold), the process-wide model registry, and the small
// mappings between the program's codes and XTCI's.
//
// XTCI codes: input source 0 online order, 1 CD order; delivery type 0 pickup at a store,
// 1 postal delivery; discount level 0 none, 1, 2, ... the key account's levels.
//
// Threads: the registry is read from the main thread and the order interface's workers; its
// own lock guards the list. The articles' current price rows are written by the cart
// calculation under the protocol's lock.

#include "app/catalogue/xchg.h"
#include "app/order/order_records.h"
#include "foundation/xml/value_types.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace woc {

class TXMLNode;

inline constexpr int32_t kXTCIInputOnline = 0;
inline constexpr int32_t kXTCIInputCD = 1;
inline constexpr int32_t kXTCIPickupAtStore = 0;
inline constexpr int32_t kXTCIPostalDelivery = 1;
// A first discount level from this quantity means the account grants no quantity discount.
inline constexpr int32_t kXTCINoDiscountQuantity = 9999;

// One row of an article's price table.
struct TXTCIArtPriceInfo {
    int32_t InputSource = 0;
    int32_t DeliveryType = 0; // XTCI code
    int32_t DiscountLevel = 0;
    int32_t ArticleId = 0;
    float Price = 0; // currency units (the wire carries cents)
    int32_t ArticleNo = 0;
    int32_t CampaignNo = 0; // coupon articles only

    bool operator==(const TXTCIArtPriceInfo&) const = default;
};
using TXTCIArtPriceInfoList = std::vector<TXTCIArtPriceInfo>;

// One quantity discount level.
struct TXTCIHomogMin {
    int32_t Level = 0;
    int32_t MinQuantity = 0;
};
using TXTCIHomogMinList = std::vector<TXTCIHomogMin>;

// The product section lines the server prescribes for the article in order files.
struct TXTCIOrderTxtInfo {
    QByteArray Head;
    QStringList Lines;
};
struct TXTCIPlumevarInfo {
    QByteArray Type;
};

class TXTCIArticle : public TXchg {
public:
    TXTCIArticle() = default;

    // The article id of the current price row (coupon article lists match on it).
    int32_t GetArticleNumber() const override { return CurrentPriceInfo.ArticleId; }
    // Reads an "xchg" element of the exchange settings. Raises EAppException 102
    // "\"formatid\" not defined for xchg", EConvertError on non-numeric numbers.
    void LoadFromXml(const TXMLNode& element) override;

    // Appends the row unless its input source is neither online nor CD.
    void AddPriceInfo(const TXTCIArtPriceInfo& row);
    // The first row matching all three; when none matches `row` receives CurrentPriceInfo and
    // the result is false.
    bool FindPriceInfo(int32_t inputSource, int32_t deliveryType, int32_t level, TXTCIArtPriceInfo& row) const;
    // The first row with the current row's input source and delivery type and the level; `row`
    // stays as it was when none matches.
    void FindPriceInfoForLevel(int32_t level, TXTCIArtPriceInfo& row) const;
    // The row that prices the article in the order (input source by OnlineOrder, delivery type
    // of the order's shipping, the current level); CurrentPriceInfo with an ERROR protocol line
    // when the server has none.
    void SelectPriceInfo(const TWOCOrder& order, TXTCIArtPriceInfo& row) const;

    QByteArray VisibleName;
    QByteArray ArticleDescription;
    int32_t FormatId = 0;
    TXTCIArtPriceInfoList PriceInfos;
    TXTCIOrderTxtInfo OrderTxtInfo;
    TXTCIPlumevarInfo PlumevarInfo;
    TXTCIArtPriceInfo CurrentPriceInfo;
    QByteArray KeyAccountId;
};
using TXTCIArticleList = std::vector<TXTCIArticle*>;

// Everything priced for one key account. Owns its articles.
class TXTCIArticleModel {
public:
    TXTCIArticleModel() = default;
    TXTCIArticleModel(const TXTCIArticleModel&) = delete;
    TXTCIArticleModel& operator=(const TXTCIArticleModel&) = delete;

    // Current row := the first row; key account := the model's; filed under its format id (a
    // second article of a format number is dropped).
    void AddArticle(std::unique_ptr<TXTCIArticle> article);
    // Collects the delivery types and input sources of its rows; its current row becomes the
    // first (0, 0) row, else the first row.
    void SetTransferArticle(std::unique_ptr<TXTCIArticle> article);
    TXTCIArticle* FindArticleByFormatId(int32_t formatId) const;
    // In key order: the format ids as text ("10" before "9").
    TXTCIArticleList GetArticles() const;
    bool HasDiscountLevels() const;

    TObjList<TXTCIArticle> Articles; // by format id text; owning
    std::unique_ptr<TXTCIArticle> TransferArticle;
    QByteArrayList DeliveryTypes;
    QByteArrayList InputSources;
    float OrderValueThreshold = 0;
    TXTCIHomogMinList DiscountLevels;
    int32_t MaxOrderItems = 0;
    QByteArray KeyAccountId;
    bool Teaser = false;
};

// ---- The model registry (process-wide) ----

// None when no model is registered under the id (any case).
TXTCIArticleModel* FindArticleModel(const QByteArray& keyAccountId);
// Adds the model; an id already registered keeps its old model (the new one is dropped).
void RegisterArticleModel(std::unique_ptr<TXTCIArticleModel> model);
// Puts the model in place of the one registered under its id. The old model is kept alive
// until the registry is cleared, so articles handed out earlier stay valid.
void ReplaceArticleModel(std::unique_ptr<TXTCIArticleModel> model);
// Frees every model.
void ClearArticleModels();
bool ArticleModelsExist();

// ---- Mappings ----

// "glossy" "1", "matt" "2", "silk" "3" (any case); anything else empty.
QByteArray PaperTypeCode(const QByteArray& paperType);
TDeliveryType XtciToDeliveryType(int32_t xtciDeliveryType);
int32_t DeliveryTypeToXtci(TDeliveryType deliveryType);
// "0" 4, "1" 1, "2" 2, "3" 3, "4" 4, "5" 6; else raises
// "GetCommonPaymentType(): unknown XtciPaymentType: <id>".
uint8_t GetCommonPaymentType(const QByteArray& xtciPaymentId);
// 1 "1", 2 "2", 3 "3", 4 "0", 6 "5"; else raises "GetXtciPaymentID(): unknown PaymentType".
QByteArray GetXtciPaymentID(uint8_t paymentType);
QByteArray BoolToDigit(bool flag);
inline constexpr uint8_t kCouponTypeValue = 0;
inline constexpr uint8_t kCouponTypeQuantity = 1;
inline constexpr uint8_t kCouponTypePercent = 2;
// "value" 0, "quantity" 1, "percent" 2 (any case); else EWOCException 1 "coupon type=<text>", "GCT".
uint8_t GetCouponType(const QString& text);
// The background id of a print: empty without a picture; else the picture file's base name as a
// number (0 when it is none) plus 2000 when the photo sits within 20 units of the area's middle,
// 1000 right of it, 3000 left of it.
QByteArray BackgroundIdOf(bool hasPicture, const QString& pictureFile, float photoX, float areaWidth);
// Each line with its backslashes doubled, trimmed, joined by the two characters "\n".
QString JoinLabelLines(const QStringList& lines);

} // namespace woc
