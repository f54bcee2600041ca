/*
 * Plain data holders for the messages of an ordering protocol, in two families: top-level messages
 * built on TWIPEMainContainer, many of them through TSession, and the parts nested inside them,
 * built on TWIPESubContainer. Code that holds just a TWIPEContainer calls the virtual ClassInfo to
 * reach the descriptor table of the object's real class. Each list member has a Get and Set pair
 * that passes its items as the generic TWIPEContainerArray. Single nested objects are shared
 * pointers that start null. The classes read from answers are found by name, so registration has
 * to come before the first answer is read.
 */
#pragma once
// The WIPE protocol's wire vocabulary: the container classes whose published properties are the
// message fields. Each class's descriptor table (wipe_container.h) lists its properties in
// declaration order, which is the element order on the wire, inherited ones first; the names
// are the wire names letter for letter ("firstname" in TUser but "firstName" in TUserAddress,
// "ID", "GUID", "price_type").
//
// Money ("price", "sum", the "value" of fees and discounts, "totalOrderValue") is in cents.
// "Text" fields are byte strings (marked UTF-8 or ANSI); "wide" fields are QString.
//
// The classes live in woc::wipe, as they lived in their own unit: their names (TUser, TOrder,
// TFile, ...) are the wire's and too plain to share the program's namespace.

#include "ordering/wipe/wipe_container.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace woc::wipe {

// The array aliases below name these classes before they are defined. A shared_ptr to an
// incomplete type is allowed there, and it lets the containers refer to each other in any order.
class TProductClass;
class TProduct;
class TProductPrice;
class TBaseFee;
class TPayment;
class TPaymentFee;
class TShippingFee;
class TShippingFeePrice;
class TCreditCardBrand;
class TSumDiscount;
class TUserAddress;
class TLocation;
class TFile;
class TOrderPosition;
class TOpCountry;
class TTracedOrder;
class TAdditionalParam;

// Array types: the item class is the name without "Array".
using TProductClassArray = std::vector<std::shared_ptr<TProductClass>>;
using TProductArray = std::vector<std::shared_ptr<TProduct>>;
using TProductPriceArray = std::vector<std::shared_ptr<TProductPrice>>;
using TBaseFeeArray = std::vector<std::shared_ptr<TBaseFee>>;
using TPaymentArray = std::vector<std::shared_ptr<TPayment>>;
using TPaymentFeeArray = std::vector<std::shared_ptr<TPaymentFee>>;
using TShippingFeeArray = std::vector<std::shared_ptr<TShippingFee>>;
using TShippingFeePriceArray = std::vector<std::shared_ptr<TShippingFeePrice>>;
using TCreditCardBrandArray = std::vector<std::shared_ptr<TCreditCardBrand>>;
using TSumDiscountArray = std::vector<std::shared_ptr<TSumDiscount>>;
using TUserAddressArray = std::vector<std::shared_ptr<TUserAddress>>;
using TLocationArray = std::vector<std::shared_ptr<TLocation>>;
using TFileArray = std::vector<std::shared_ptr<TFile>>;
using TOrderPositionArray = std::vector<std::shared_ptr<TOrderPosition>>;
using TOpCountryArray = std::vector<std::shared_ptr<TOpCountry>>;
using TTracedOrderArray = std::vector<std::shared_ptr<TTracedOrder>>;
using TAdditionalParamArray = std::vector<std::shared_ptr<TAdditionalParam>>;

// Base of the top-level messages: the server's answer code and text, the protocol version.
class TWIPEMainContainer : public TWIPEContainer {
public:
    static const TWIPEClassInfo& StaticClassInfo();
    // A derived class that left out this override would report its base's table, and the
    // properties it adds would not be listed. Each new container class therefore needs both this
    // pair of functions and a table of its own.
    const TWIPEClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    // As inherited properties come first, these three lead the elements of each derived message. A
    // TOrder lists errorCode, errorMessage and wipeVersion, then opID to clientLogInfo from
    // TSession, and only then positions.
    int32_t errorCode = 0;
    QByteArray errorMessage;
    QByteArray wipeVersion;
};

// Base of the parts of messages; no properties of its own.
class TWIPESubContainer : public TWIPEContainer {
public:
    static const TWIPEClassInfo& StaticClassInfo();
    const TWIPEClassInfo& ClassInfo() const override { return StaticClassInfo(); }

};

// Adds nothing to its base, so it holds just code, text and version. It stands outside TSession
// and has no session fields.
class TError : public TWIPEMainContainer {
public:
    static const TWIPEClassInfo& StaticClassInfo();
    const TWIPEClassInfo& ClassInfo() const override { return StaticClassInfo(); }

};

// The session frame every request below it carries.
class TSession : public TWIPEMainContainer {
public:
    static const TWIPEClassInfo& StaticClassInfo();
    const TWIPEClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    // Declaration order is wire order, so a field inserted here shifts the elements of each
    // message derived from TSession.
    int32_t opID = 0;
    QByteArray clientName;
    QByteArray clientVersion;
    QByteArray localeID;
    QByteArray sessionID;
    QByteArray clientLogInfo;
};

// One price tier of a product. NextPriceTier selects tiers by quantity, so that field decides a
// tier's place whatever its position in the list.
class TProductPrice : public TWIPESubContainer {
public:
    static const TWIPEClassInfo& StaticClassInfo();
    const TWIPEClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    int32_t quantity = 0;
    int32_t price = 0;
    bool exclusive = false;
    int32_t offset = 0;
    QByteArray price_type;
};

// Tied to its product class and price model by the values of productClassID and priceModelID
// alone. There is no pointer between the objects, so changing an id in one does not carry over to
// the other.
class TProduct : public TWIPESubContainer {
public:
    static const TWIPEClassInfo& StaticClassInfo();
    const TWIPEClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    QByteArray priceModelID;
    int32_t productClassID = 0;
    int32_t productID = 0;
    QByteArray abstractName;
    QByteArray internationalizedName;
    int32_t printWidth = 0;
    int32_t printHeight = 0;
    int32_t deliveryPeriod = 0;
    int32_t printDotsPerMM = 0;
    // The tiers may stand in any order and may include null entries: NextPriceTier searches the
    // whole list and skips nulls.
    TProductPriceArray prices;

    // A vector of pointers to a derived class does not convert to a vector of base pointers in
    // C++, so typed lists need this pair to pass through code that knows only the generic array.
    TWIPEContainerArray GetPrices() const;
    // The signature takes containers of any class, so the compiler does not check that the items
    // really are TProductPrice.
    void SetPrices(const TWIPEContainerArray& items);
};

// Sits directly in the shop model's baseFees and so names its price model and product class
// itself, unlike TPaymentFee and TShippingFeePrice, whose parents carry those keys.
class TBaseFee : public TWIPESubContainer {
public:
    static const TWIPEClassInfo& StaticClassInfo();
    const TWIPEClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    QByteArray priceModelID;
    int32_t productClassID = 0;
    int32_t sum = 0;
    int32_t price = 0;
};

// Holds amounts only. The payment, product class and price model they apply to are in the TPayment
// that owns the list, so an entry taken out on its own loses that context.
class TPaymentFee : public TWIPESubContainer {
public:
    static const TWIPEClassInfo& StaticClassInfo();
    const TWIPEClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    int32_t sum = 0;
    int32_t price = 0;
};

class TPayment : public TWIPESubContainer {
public:
    static const TWIPEClassInfo& StaticClassInfo();
    const TWIPEClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    // In WIPE's numbering, which differs from the program's payment types:
    // WIPEPaymentIDToPaymentType turns id 1 into type 4. Comparing the two without that conversion
    // picks the wrong method.
    int32_t paymentID = 0;
    int32_t productClassID = 0;
    QByteArray priceModelID;
    // The default 0 lies outside the ids 1 to 4, so ShippingIDToDeliveryType gives dtUnknown for a
    // payment whose shipping id was not set.
    int32_t shippingID = 0;
    QByteArray internationalizedName;
    bool deviatingShippingAddress = false;
    TPaymentFeeArray paymentFees;

    TWIPEContainerArray GetPaymentFees() const;
    void SetPaymentFees(const TWIPEContainerArray& items);
};

// As with TPaymentFee, the keys are in the parent, here a TShippingFee; this one also has a
// quantity beside the amounts.
class TShippingFeePrice : public TWIPESubContainer {
public:
    static const TWIPEClassInfo& StaticClassInfo();
    const TWIPEClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    int32_t sum = 0;
    int32_t price = 0;
    int32_t quantity = 0;
};

class TShippingFee : public TWIPESubContainer {
public:
    static const TWIPEClassInfo& StaticClassInfo();
    const TWIPEClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    int32_t shippingID = 0;
    int32_t productClassID = 0;
    QByteArray priceModelID;
    TShippingFeePriceArray prices;

    TWIPEContainerArray GetPrices() const;
    void SetPrices(const TWIPEContainerArray& items);
};

// Used in two places: the shop model lists the brands, and TPaymentInfo points to a single one. If
// both share the same object, a change made through one shows in the other.
class TCreditCardBrand : public TWIPESubContainer {
public:
    static const TWIPEClassInfo& StaticClassInfo();
    const TWIPEClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    int32_t ID = 0;
    QByteArray internationalTitle;
    QByteArray abstractName;
    QByteArray priceModelID;
};

// Has a price model but no productClassID, so unlike a TBaseFee it cannot be tied to one product
// class.
class TSumDiscount : public TWIPESubContainer {
public:
    static const TWIPEClassInfo& StaticClassInfo();
    const TWIPEClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    QByteArray priceModelID;
    int32_t sum = 0;
    QByteArray discountType;
    int32_t value = 0;
};

// A pair of texts, so numbers and flags must be turned into text first. AddAdditionalParam appends
// without looking for an equal name, so a list can hold the same name twice.
class TAdditionalParam : public TWIPESubContainer {
public:
    static const TWIPEClassInfo& StaticClassInfo();
    const TWIPEClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    QByteArray name;
    QByteArray value;
};

class TTracedOrder : public TWIPESubContainer {
public:
    static const TWIPEClassInfo& StaticClassInfo();
    const TWIPEClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    QByteArray orderID;
    // Kept as the text that was received; the class neither parses nor checks it.
    QByteArray orderDate;
    int32_t numberOfProducts = 0;
    // In cents, so 1999 stands for 19.99. A signed 32-bit value reaches 2147483647, which limits a
    // total to 21474836.47.
    int32_t totalOrderValue = 0;
    int32_t paymentID = 0;
    int32_t shippingID = 0;
    QByteArray orderStatus;
};

// Serves both directions: requestInfo carries the question and tracedOrders the orders found. A
// TUser holds it through orderTrackingInfo.
class TOrderTrackingInfo : public TWIPESubContainer {
public:
    // Must be declared because the constructor below suppresses the implicit one, and an object
    // could then no longer be made without arguments.
    TOrderTrackingInfo() = default;
    // Asks the server for the customer's orders (requestInfo) or not; no orders yet.
    explicit TOrderTrackingInfo(bool request) : requestInfo(request) {}
    static const TWIPEClassInfo& StaticClassInfo();
    const TWIPEClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    bool requestInfo = false;
    TTracedOrderArray tracedOrders;

    TWIPEContainerArray GetTracedOrders() const;
    void SetTracedOrders(const TWIPEContainerArray& items);
};

// Used as a list in TUser and singly in TOrder, for billing and for shipping.
class TUserAddress : public TWIPESubContainer {
public:
    static const TWIPEClassInfo& StaticClassInfo();
    const TWIPEClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    QByteArray addressType;
    QByteArray salutation;
    QByteArray firstName;
    QByteArray lastName;
    QByteArray companyName;
    QByteArray street;
    QByteArray zipCode;
    QByteArray city;
    QByteArray stateProvince;
    QByteArray countryISOCode;
    QByteArray phoneNumber;
};

class TProductClass : public TWIPESubContainer {
public:
    static const TWIPEClassInfo& StaticClassInfo();
    const TWIPEClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    QByteArray priceModelID;
    int32_t productClassID = 0;
    QByteArray titleKey;
    QByteArray exportName;
    int32_t sortIndex = 0;
    int32_t classMixID = 0;
    int32_t partialDeliveryID = 0;
};

// Appears in the lists of TLocations and TLocationSearch. An order refers to a location by
// locationID alone and does not carry this object.
class TLocation : public TWIPESubContainer {
public:
    static const TWIPEClassInfo& StaticClassInfo();
    const TWIPEClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    QByteArray locationID;
    QByteArray locationName;
    QByteArray street;
    QByteArray zipCode;
    QByteArray city;
    QByteArray country;
    QByteArray eMailAddress;
    QByteArray phoneNumber;
    QByteArray faxNumber;
    QByteArray externalID;
};

// An uploaded file; filesize travels as its signed 32-bit value.
class TFile : public TWIPESubContainer {
public:
    static const TWIPEClassInfo& StaticClassInfo();
    const TWIPEClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    QString name;
    // Sizes up to 2147483647 look the same on the wire. Above that the value turns negative,
    // 3000000000 becoming -1294967296, and converting it back to uint32_t restores the size.
    uint32_t filesize = 0;
    bool optimize = false;
    bool intoAlbum = false;
    QString orgFilename;
};

// Card and bank fields stand side by side, and no member says which group is in use.
class TPaymentInfo : public TWIPESubContainer {
public:
    static const TWIPEClassInfo& StaticClassInfo();
    const TWIPEClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    QByteArray holder;
    QByteArray number;
    // Null until assigned, as when no card is involved, so test it before reading the brand.
    std::shared_ptr<TCreditCardBrand> ccBrand;
    // Text rather than a number, so a leading zero, as in 07, is kept.
    QByteArray ccMonth;
    QByteArray ccYear;
    QByteArray ccCode;
    QByteArray bankName;
    QByteArray bankCode;
};

class TOrderPosition : public TWIPESubContainer {
public:
    static const TWIPEClassInfo& StaticClassInfo();
    const TWIPEClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    int32_t productID = 0;
    int32_t quantity = 0;
    // A single nested object needs no Get and Set pair, but it stays null until assigned.
    std::shared_ptr<TFile> metaInfFile;
    TFileArray pictures;
    QByteArray paperType;
    // AddOptionParams fills this with one entry for each option, in the order of the option list.
    TAdditionalParamArray additionalParams;

    TWIPEContainerArray GetPictures() const;
    void SetPictures(const TWIPEContainerArray& items);
    TWIPEContainerArray GetAdditionalParams() const;
    void SetAdditionalParams(const TWIPEContainerArray& items);
};

class TUserAccountAltData : public TWIPESubContainer {
public:
    static const TWIPEClassInfo& StaticClassInfo();
    const TWIPEClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    QByteArray GUID;
    QByteArray eMailAddress;
};

class TOpCountry : public TWIPESubContainer {
public:
    static const TWIPEClassInfo& StaticClassInfo();
    const TWIPEClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    QByteArray isoCode;
    QByteArray internationalizedName;
};

// Derives from TWIPEMainContainer directly, so it has no sessionID or other session field, and
// code written for TSession does not accept it.
class TPaymentStatus : public TWIPEMainContainer {
public:
    static const TWIPEClassInfo& StaticClassInfo();
    const TWIPEClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    QByteArray formBasedPaymentURL;
    TAdditionalParamArray additionalParams;

    TWIPEContainerArray GetAdditionalParams() const;
    void SetAdditionalParams(const TWIPEContainerArray& items);
};

// The lists are flat and tied together only by keys such as productClassID, priceModelID and
// shippingID. Nothing in this class checks that a key used in one list occurs in another.
class TShopModel : public TSession {
public:
    static const TWIPEClassInfo& StaticClassInfo();
    const TWIPEClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    // The order of these seven lists is also their element order on the wire, so moving or adding
    // one calls for the same change in the descriptor table.
    TProductClassArray productClasses;
    TProductArray assortment;
    TBaseFeeArray baseFees;
    TPaymentArray paymentMethods;
    TShippingFeeArray shippingFees;
    TCreditCardBrandArray creditCardBrands;
    TSumDiscountArray sumDiscounts;

    TWIPEContainerArray GetProductClasses() const;
    void SetProductClasses(const TWIPEContainerArray& items);
    TWIPEContainerArray GetAssortment() const;
    void SetAssortment(const TWIPEContainerArray& items);
    TWIPEContainerArray GetBaseFees() const;
    void SetBaseFees(const TWIPEContainerArray& items);
    TWIPEContainerArray GetPaymentMethods() const;
    void SetPaymentMethods(const TWIPEContainerArray& items);
    TWIPEContainerArray GetShippingFees() const;
    void SetShippingFees(const TWIPEContainerArray& items);
    TWIPEContainerArray GetCreditCardBrands() const;
    void SetCreditCardBrands(const TWIPEContainerArray& items);
    TWIPEContainerArray GetSumDiscounts() const;
    void SetSumDiscounts(const TWIPEContainerArray& items);
};

class TUser : public TSession {
public:
    static const TWIPEClassInfo& StaticClassInfo();
    const TWIPEClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    QByteArray name;
    QByteArray password;
    QByteArray eMailAddress;
    QByteArray firstname;
    QByteArray lastname;
    QByteArray sex;
    TUserAddressArray addresses;
    // Both consents start as false, so a user who was never asked is sent as not agreeing.
    bool acceptNewsletter = false;
    bool acceptPromotion = false;
    QByteArray paybackID;
    QByteArray loyaltyID;
    QByteArray customerCardID;
    // Null until assigned. An object made with true asks for the orders; one made with false
    // states that they are not wanted.
    std::shared_ptr<TOrderTrackingInfo> orderTrackingInfo;

    TWIPEContainerArray GetAddresses() const;
    void SetAddresses(const TWIPEContainerArray& items);
};

class TLocations : public TSession {
public:
    static const TWIPEClassInfo& StaticClassInfo();
    const TWIPEClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    QByteArray zip;
    QByteArray city;
    TLocationArray locations;

    TWIPEContainerArray GetLocations() const;
    void SetLocations(const TWIPEContainerArray& items);
};

// Has the zip, city and locations of TLocations, preceded by three more ids. Neither class derives
// from the other, so code for one does not accept the other.
class TLocationSearch : public TSession {
public:
    static const TWIPEClassInfo& StaticClassInfo();
    const TWIPEClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    QByteArray locationID;
    QByteArray externalID;
    QByteArray shopID;
    QByteArray zip;
    QByteArray city;
    TLocationArray locations;

    TWIPEContainerArray GetLocations() const;
    void SetLocations(const TWIPEContainerArray& items);
};

class TOrder : public TSession {
public:
    static const TWIPEClassInfo& StaticClassInfo();
    const TWIPEClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    TOrderPositionArray positions;
    // A WIPE payment id, so a program payment type goes through PaymentTypeToWIPEPaymentID first:
    // type 4 becomes id 1.
    int32_t paymentID = 0;
    QByteArray locationID;
    QByteArray couponCode;
    std::shared_ptr<TPaymentInfo> paymentInfo;
    QByteArray priceModelID;
    int32_t shippingID = 0;
    QString indexTitle;
    // Both pointers may refer to one object when the addresses are equal; an edit made through
    // either then changes both.
    std::shared_ptr<TUserAddress> billingAddress;
    std::shared_ptr<TUserAddress> shippingAddress;
    std::shared_ptr<TUserAccountAltData> userAccAltData;

    TWIPEContainerArray GetPositions() const;
    void SetPositions(const TWIPEContainerArray& items);
};

class TOrderConfirmation : public TSession {
public:
    static const TWIPEClassInfo& StaticClassInfo();
    const TWIPEClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    QByteArray orderID;
};

// Describes its files with the same TFile class as the order positions, so the signed filesize
// rule holds here too.
class TOrderResumeInfo : public TSession {
public:
    static const TWIPEClassInfo& StaticClassInfo();
    const TWIPEClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    TFileArray files;

    TWIPEContainerArray GetFiles() const;
    void SetFiles(const TWIPEContainerArray& items);
};

class TOpConfiguration : public TSession {
public:
    static const TWIPEClassInfo& StaticClassInfo();
    const TWIPEClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    TOpCountryArray countries;

    TWIPEContainerArray GetCountries() const;
    void SetCountries(const TWIPEContainerArray& items);
};

class TCoupon : public TSession {
public:
    static const TWIPEClassInfo& StaticClassInfo();
    const TWIPEClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    QByteArray code;
    int32_t value = 0;
    // Separate from the inherited errorMessage: setting one leaves the other as it was.
    QByteArray internationalizedErrorMessage;
    QByteArray reductionType;
};

// Its positions have the same type as those of TOrder, so the position objects of an order can be
// shared with this message instead of being rebuilt.
class TCouponValidationData : public TSession {
public:
    static const TWIPEClassInfo& StaticClassInfo();
    const TWIPEClassInfo& ClassInfo() const override { return StaticClassInfo(); }

    QByteArray couponCode;
    TOrderPositionArray orderPositions;
    QByteArray priceModelID;
    int32_t shippingID = 0;

    TWIPEContainerArray GetOrderPositions() const;
    void SetOrderPositions(const TWIPEContainerArray& items);
};


// The fitting modes of the print positions of an order, for the order's client log text.
class TPrintFittingStatistics {
public:
    // Mode 1 counts FitIn, 2 FillIn, 3 Variable; any other mode is ignored.
    void Count(int32_t fittingMode);
    // "FitIn=<n> FillIn=<n> Variable=<n>".
    QByteArray AsText() const;

    // The three counts can add up to less than the number of prints, since other modes are
    // ignored. Modes 1 and 2 are those to which CropFlagText gives a flag; mode 3 is counted here
    // but has none there.
    int32_t FitIn = 0;
    int32_t FillIn = 0;
    int32_t Variable = 0;
};

} // namespace woc::wipe

namespace woc {

// Registers the container classes the deserializer must find by name, in the order the wire
// unit has always used, and TAdditionalParam after them (answers carry additional parameters
// in the payment status and order positions). Safe to call again.
void RegisterWIPEContainerClasses();
// Afterwards the deserializer can no longer find these classes by name until they are registered
// again.
void UnregisterWIPEContainerClasses();

} // namespace woc
