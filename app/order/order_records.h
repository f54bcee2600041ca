#pragma once
// The records that carry an order and the customer through the program: the application object
// holds one order and one user record, the order and account pages fill them, the order
// workflow prepares them, and the order protocols read them, fill them from the servers'
// answers and write them into requests and order files.
//
// Plain copyable values. Byte texts (QByteArray) are marked UTF-8 or ANSI as everywhere in the
// program; wide texts are QString. Pointers in them are not owned.
//
// Card numbers, card validation codes and account numbers sit here in the clear while an order
// is prepared: they never go to a log.

#include "app/core/woc_user.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace woc {

class TCart;
class TXchg;

// How the order reaches the customer.
enum TDeliveryType : uint8_t {
    dtUndefined = 0,
    dtPostalDelivery = 1,
    dtPickupAtStore = 2,
    dtDHL = 3,
    dtDHLExpress = 4,
    dtUnknown = 5,
};
using TDeliveryTypeList = std::vector<TDeliveryType>;

// Payment types (a byte in the records). 6 and 12 are further kinds the protocols' payment lists
// name themselves.
constexpr uint8_t kPaymentCreditCard = 1;
constexpr uint8_t kPaymentDebit = 2;
constexpr uint8_t kPaymentBill = 3;
constexpr uint8_t kPaymentPickup = 4;
constexpr uint8_t kPaymentCashOnDelivery = 5;
// 7 to 10: paid on the payment provider's web page, one type per method the provider offers.
constexpr uint8_t kPaymentWebFirst = 7;
constexpr uint8_t kPaymentWebLast = 10;
constexpr uint8_t kPaymentFreeOrder = 11; // an order of value 0, when the payment list offers it

// The customer pays on the payment provider's web page.
constexpr bool IsWebPaymentType(uint8_t paymentType)
{
    return paymentType >= kPaymentWebFirst && paymentType <= kPaymentWebLast;
}

// Price model kinds of a shipping option.
constexpr int32_t kPriceModelOnline = 1;
constexpr int32_t kPriceModelCD = 2;

// One shipping option.
struct TWOCShippingCharges {
    const TXchg* Article = nullptr; // the article standing for the shipping; none until priced
    TDeliveryType DeliveryType = dtUndefined;
    uint8_t InputSource = 0;  // input-source mark of the price row
    QByteArray ProductGroupId; // a group of the fee's product class
    int32_t PriceModelKind = 0; // kPriceModelOnline or kPriceModelCD
    float Price = 0;            // currency units
    int32_t DiscountLevel = 0;  // discount level, or price tier index
    float Threshold = 0;        // order value from which this tier applies
};
using TWOCShippingChargesList = std::vector<TWOCShippingCharges>;

// What a coupon may reduce (bits of TWOCCoupon::ReductionTargets).
constexpr uint8_t kCouponReducesOrderValue = 1;
constexpr uint8_t kCouponReducesPaymentFee = 2;
constexpr uint8_t kCouponReducesShipping = 4;
constexpr uint8_t kCouponReducesBaseFee = 8;

struct TWOCCoupon {
    const TXchg* Article = nullptr; // the article the coupon check returned; none before
    QByteArray Code;
    double Value = 0; // an amount, or a fraction for percent coupons; a reduction may be negative
    uint8_t ReductionTargets = 0;
    bool ResetMark = false; // cleared by a check, set by a reset
    bool Validated = false;
    bool PlainValue = false; // the value is added to the total unchanged
};

// The coupon check the order interface hands to the protocol.
struct TComplexCouponCheck {
    TWOCCoupon* Coupon = nullptr;
    TCart* Cart = nullptr;
    TDeliveryType DeliveryType = dtUndefined;
};

struct TWOCPaymentInfo {
    QByteArray Id; // the protocol's id
    QByteArray Name;
    uint8_t PaymentType = 0;
    TDeliveryTypeList DeliveryTypes; // the delivery types it may be used with
};
using TWOCPaymentInfoList = std::vector<TWOCPaymentInfo>;

struct TWOCPickupStore {
    QByteArray locationID;
    QByteArray externalBranchID;
    QByteArray locationName;
    QByteArray street;
    QByteArray zipCode;
    QByteArray city;
    QByteArray country;
    QByteArray email;
    QByteArray phoneNumber;
    QByteArray faxNumber;
    QByteArray merchantID;
    QByteArray businessHours;
    QByteArray summary;
    QByteArray details;
};
using TWOCPickupStoreList = std::vector<TWOCPickupStore>;

struct TWOCCountry {
    QByteArray Name;
    QByteArray IsoCode;
};
using TWOCCountryList = std::vector<TWOCCountry>;

struct TWOCCreditCardType {
    QByteArray Brand; // id text
    QByteArray DisplayString;
};
using TWOCCreditCardTypeList = std::vector<TWOCCreditCardType>;

struct TWOCCreditCardData {
    QByteArray Brand;
    QByteArray Holder;
    QByteArray Number;         // never logged
    QByteArray ValidationCode; // never logged
    QByteArray ValidMonth;
    QByteArray ValidYear;
    QByteArray BirthDate;
};

struct TWOCDebitData {
    QByteArray Holder;
    QByteArray AccountNumber; // never logged
    QByteArray BankName;
    QByteArray BankCode;
};

// An alternative account of the customer.
struct TWOCUserAccountAltData {
    QByteArray GUID;
    QByteArray EMailAddress;
};

struct TWOCOrder {
    int32_t SequenceIndex = 0; // the order sequence being sent
    bool OnlineOrder = false;  // sent to the server; false: written to a disc or folder
    bool Jpeg2000Transfer = false;
    bool ResolutionLimitation = false;
    TCart* Cart = nullptr;
    TWOCShippingChargesList ShippingChargesList;
    TWOCShippingCharges ShippingCharges;
    TDeliveryType DeliveryType = dtUndefined;
    TWOCCoupon Coupon;
    QString IndexTitle;
    TWOCPaymentInfo PaymentInfo; // its payment type is the order's
    TWOCPickupStore PickupStore;
    TWOCCreditCardData CreditCardData;
    TWOCDebitData DebitData;
    TWOCUser User; // copy of the customer's data made when the order is prepared
    QByteArray OrderId;
    QStringList OrderIdList; // the order numbers of all order sequences
    QByteArray MailOrderLocation;
    QByteArray PaymentNumber;
    double OrderDate = 0; // days since 1899-12-30
    QString OrderFolder;
    float OrderValue = 0;
    int32_t ItemCount = 0;
    QByteArray FirmId;
    QByteArray DealerNumber;
    QStringList OrderTextLines;
    QByteArray SoftwareId;
    QByteArray PlumevarLanguage;
    TWOCUserAccountAltData AccountAltData;
    QByteArray PictureErrors; // details of picture preparations that failed
    bool Resumed = false;
    float ResumedShippingFee = 0;
};

struct TProtocolFeatures;

// The alternative account's e-mail address when the protocol supports alternative login names
// and both its texts are set; otherwise the user's login.
QString GetOrderLoginName(const TWOCOrder& order, const TProtocolFeatures& features);
// Card types that ask for a birth date ("CartePass", any letter case).
bool IsBirthdayCardType(const QByteArray& brand);
// Brand "7": such cards have 14-digit numbers.
bool AllowsShortCardNumber(const QByteArray& brand);

} // namespace woc
