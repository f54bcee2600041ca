/*
 * Describes the message classes of the WIPE exchange, from session and user data to shop model,
 * orders and coupons, as static tables that can be walked at run time. Each table points to its
 * parent's, so a class lists just its own fields and finds the inherited ones by following the
 * chain up to TWIPEContainer. Scalars and nested objects are bound by member pointer, while arrays
 * go through named getter and setter pairs that convert between typed lists and the generic
 * container array. RegisterWIPEContainerClasses publishes the concrete classes through one shared
 * list, and UnregisterWIPEContainerClasses walks the same list to withdraw them. Product prices
 * are checked on their way in, and a small counter for print fitting modes closes the set.
 */
#include "ordering/wipe/wipe_containers.h"

#include "ordering/shared/lab_price_check.h"

// One descriptor table per class: the wire names in declaration order (the element order), the
// published array accessors, the factory. The accessors hand the items out and take them in
// shared, not copied.

namespace woc::wipe {

// Root of the answer and request classes in this hierarchy. errorCode, errorMessage and
// wipeVersion are declared here once, so TError, TSession, TPaymentStatus and the classes below
// TSession carry them without listing them.
const TWIPEClassInfo& TWIPEMainContainer::StaticClassInfo()
{
    // The table is a function-local static: it is built on the first call, and C++ makes that
    // initialization thread-safe. Asking the parent for its table inside the initializer builds
    // the parent first, so the order in which classes are first used does not matter.
    static const TWIPEClassInfo info{"TWIPEMainContainer", &TWIPEContainer::StaticClassInfo(),
        {
            WIPEIntegerProperty("errorCode", &TWIPEMainContainer::errorCode),
            WIPETextProperty("errorMessage", &TWIPEMainContainer::errorMessage),
            WIPETextProperty("wipeVersion", &TWIPEMainContainer::wipeVersion),
        },
        {},
        WIPEFactory<TWIPEMainContainer>()};
    // Returning a reference keeps the address stable for the whole run. Child tables and the
    // registration list store that address, so returning a copy would break them.
    return info;
}

// Common parent of the parts that sit inside a message, such as a product or an address. It adds
// no fields, and in contrast to TWIPEMainContainer its children get no error fields.
const TWIPEClassInfo& TWIPESubContainer::StaticClassInfo()
{
    static const TWIPEClassInfo info{"TWIPESubContainer", &TWIPEContainer::StaticClassInfo(),
        {},
        {},
        WIPEFactory<TWIPESubContainer>()};
    return info;
}

// Adds nothing to its parent; its content is the inherited errorCode, errorMessage and
// wipeVersion. It still needs a table of its own, since that gives it a separate class name and a
// factory that creates a TError.
const TWIPEClassInfo& TError::StaticClassInfo()
{
    static const TWIPEClassInfo info{"TError", &TWIPEMainContainer::StaticClassInfo(),
        {},
        {},
        WIPEFactory<TError>()};
    return info;
}

// Parent of the messages that carry session data. A field added here appears in TShopModel, TUser,
// TLocations, TLocationSearch, TOrder and the other tables that name TSession as parent, and it
// comes ahead of their own fields in the chain.
const TWIPEClassInfo& TSession::StaticClassInfo()
{
    // The wire name and the member are given separately, so renaming a member leaves the format
    // alone, while changing the quoted name or moving a row changes what is exchanged.
    static const TWIPEClassInfo info{"TSession", &TWIPEMainContainer::StaticClassInfo(),
        {
            WIPEIntegerProperty("opID", &TSession::opID),
            WIPETextProperty("clientName", &TSession::clientName),
            WIPETextProperty("clientVersion", &TSession::clientVersion),
            WIPETextProperty("localeID", &TSession::localeID),
            WIPETextProperty("sessionID", &TSession::sessionID),
            WIPETextProperty("clientLogInfo", &TSession::clientLogInfo),
        },
        {},
        WIPEFactory<TSession>()};
    return info;
}

// One price tier of a product. TProduct::SetPrices reads the price field of this class for its
// check, so a change to that member's type or meaning affects the check too.
const TWIPEClassInfo& TProductPrice::StaticClassInfo()
{
    static const TWIPEClassInfo info{"TProductPrice", &TWIPESubContainer::StaticClassInfo(),
        {
            WIPEIntegerProperty("quantity", &TProductPrice::quantity),
            WIPEIntegerProperty("price", &TProductPrice::price),
            WIPEBooleanProperty("exclusive", &TProductPrice::exclusive),
            WIPEIntegerProperty("offset", &TProductPrice::offset),
            WIPETextProperty("price_type", &TProductPrice::price_type),
        },
        {},
        WIPEFactory<TProductPrice>()};
    return info;
}

// Turns the typed tiers into the generic array that the published accessors share as their
// signature. Because the items are shared, changing a tier through the result changes the tier
// this product holds.
TWIPEContainerArray TProduct::GetPrices() const
{
    return ToContainerArray(prices);
}

// Takes the tiers in three steps: convert to the typed list, check each price, then store. The
// stored list is replaced as a whole, not extended, so an empty input leaves the product without
// tiers.
void TProduct::SetPrices(const TWIPEContainerArray& items)
{
    // The result goes into a local list first. If the check below leaves by an exception, the
    // member has not been touched and the product keeps its former prices. A null entry has no
    // price to check, so it is skipped, but it stays in the list. The product is named by the
    // first of these that is not empty: internationalizedName, abstractName, productID. With both
    // names empty and productID 42, the message says "42".
    TProductPriceArray tiers = FromContainerArray<TProductPrice>(items);
    // An invalid price refuses the whole answer or shop model it came in, naming the product.
    for (const auto& tier : tiers)
        if (tier)
            CheckLabPrice(tier->price,
                          QString::fromUtf8(!internationalizedName.isEmpty() ? internationalizedName
                                            : !abstractName.isEmpty()        ? abstractName
                                                                             : QByteArray::number(productID)),
                          "WIPE.TProduct.SetPrices");
    // Reached only once the loop has gone through the whole list. The move hands over the
    // converted list without copying it, and tiers must not be used afterwards.
    prices = std::move(tiers);
}

// The table pairs the array property with its two accessors. Renaming one side alone would
// separate the property prices from GetPrices and SetPrices, whose names are the property name
// with a capital first letter after Get or Set.
const TWIPEClassInfo& TProduct::StaticClassInfo()
{
    // prices stands last, behind productID and the two names that SetPrices uses to identify the
    // product. A reader that fills the fields in table order therefore has them in place when the
    // prices arrive; moving prices up could leave the error text with an empty name or an unset
    // number.
    static const TWIPEClassInfo info{"TProduct", &TWIPESubContainer::StaticClassInfo(),
        {
            WIPETextProperty("priceModelID", &TProduct::priceModelID),
            WIPEIntegerProperty("productClassID", &TProduct::productClassID),
            WIPEIntegerProperty("productID", &TProduct::productID),
            WIPETextProperty("abstractName", &TProduct::abstractName),
            WIPETextProperty("internationalizedName", &TProduct::internationalizedName),
            WIPEIntegerProperty("printWidth", &TProduct::printWidth),
            WIPEIntegerProperty("printHeight", &TProduct::printHeight),
            WIPEIntegerProperty("deliveryPeriod", &TProduct::deliveryPeriod),
            WIPEIntegerProperty("printDotsPerMM", &TProduct::printDotsPerMM),
            WIPEArrayProperty("prices", "TProductPriceArray"),
        },
        {
            WIPEArrayGetter("GetPrices", &TProduct::GetPrices),
            WIPEArraySetter("SetPrices", &TProduct::SetPrices),
        },
        WIPEFactory<TProduct>()};
    return info;
}

// Keyed by priceModelID and productClassID, two names that also occur in TProduct, TPayment,
// TShippingFee and TProductClass. The spelling has to stay the same in those tables. sum and price
// are both plain integers here, with no conversion or check.
const TWIPEClassInfo& TBaseFee::StaticClassInfo()
{
    static const TWIPEClassInfo info{"TBaseFee", &TWIPESubContainer::StaticClassInfo(),
        {
            WIPETextProperty("priceModelID", &TBaseFee::priceModelID),
            WIPEIntegerProperty("productClassID", &TBaseFee::productClassID),
            WIPEIntegerProperty("sum", &TBaseFee::sum),
            WIPEIntegerProperty("price", &TBaseFee::price),
        },
        {},
        WIPEFactory<TBaseFee>()};
    return info;
}

// A single step of a payment method's fees, held by TPayment in paymentFees. It carries no key of
// its own; the payment it belongs to follows from the list that contains it.
const TWIPEClassInfo& TPaymentFee::StaticClassInfo()
{
    static const TWIPEClassInfo info{"TPaymentFee", &TWIPESubContainer::StaticClassInfo(),
        {
            WIPEIntegerProperty("sum", &TPaymentFee::sum),
            WIPEIntegerProperty("price", &TPaymentFee::price),
        },
        {},
        WIPEFactory<TPaymentFee>()};
    return info;
}

// Gives the fee steps in their generic form, the counterpart of SetPaymentFees. The method is
// const and leaves the typed list as it is.
TWIPEContainerArray TPayment::GetPaymentFees() const
{
    return ToContainerArray(paymentFees);
}

// Narrows the generic items to TPaymentFee and replaces the former list. The assignment happens
// after the conversion has returned, so an exception from the conversion leaves the old fees in
// place.
void TPayment::SetPaymentFees(const TWIPEContainerArray& items)
{
    paymentFees = FromContainerArray<TPaymentFee>(items);
}

// The array row names just its wire name and element list type; unlike the other rows it has no
// member pointer. The data is reached through the accessor pair in the second list, so an array
// row without that pair would have no route to paymentFees.
const TWIPEClassInfo& TPayment::StaticClassInfo()
{
    static const TWIPEClassInfo info{"TPayment", &TWIPESubContainer::StaticClassInfo(),
        {
            WIPEIntegerProperty("paymentID", &TPayment::paymentID),
            WIPEIntegerProperty("productClassID", &TPayment::productClassID),
            WIPETextProperty("priceModelID", &TPayment::priceModelID),
            WIPEIntegerProperty("shippingID", &TPayment::shippingID),
            WIPETextProperty("internationalizedName", &TPayment::internationalizedName),
            WIPEBooleanProperty("deviatingShippingAddress", &TPayment::deviatingShippingAddress),
            WIPEArrayProperty("paymentFees", "TPaymentFeeArray"),
        },
        {
            WIPEArrayGetter("GetPaymentFees", &TPayment::GetPaymentFees),
            WIPEArraySetter("SetPaymentFees", &TPayment::SetPaymentFees),
        },
        WIPEFactory<TPayment>()};
    return info;
}

// One step of a shipping fee. It has both sum and quantity beside the price, where TPaymentFee has
// sum alone; nothing in this table says which of the two a given step uses.
const TWIPEClassInfo& TShippingFeePrice::StaticClassInfo()
{
    static const TWIPEClassInfo info{"TShippingFeePrice", &TWIPESubContainer::StaticClassInfo(),
        {
            WIPEIntegerProperty("sum", &TShippingFeePrice::sum),
            WIPEIntegerProperty("price", &TShippingFeePrice::price),
            WIPEIntegerProperty("quantity", &TShippingFeePrice::quantity),
        },
        {},
        WIPEFactory<TShippingFeePrice>()};
    return info;
}

// Hands out TShippingFeePrice items, not the TProductPrice items that the method of the same name
// in TProduct returns. The accessor names are looked at per class, so the two do not collide.
TWIPEContainerArray TShippingFee::GetPrices() const
{
    return ToContainerArray(prices);
}

// Replaces the steps with the converted list. The template argument has to match the element type
// of the member, here TShippingFeePrice.
void TShippingFee::SetPrices(const TWIPEContainerArray& items)
{
    prices = FromContainerArray<TShippingFeePrice>(items);
}

// The element list type is written as "TShippingFeePriceArray" although the property is simply
// called prices, as in TProduct. The type name is what tells the two arrays apart.
const TWIPEClassInfo& TShippingFee::StaticClassInfo()
{
    static const TWIPEClassInfo info{"TShippingFee", &TWIPESubContainer::StaticClassInfo(),
        {
            WIPEIntegerProperty("shippingID", &TShippingFee::shippingID),
            WIPEIntegerProperty("productClassID", &TShippingFee::productClassID),
            WIPETextProperty("priceModelID", &TShippingFee::priceModelID),
            WIPEArrayProperty("prices", "TShippingFeePriceArray"),
        },
        {
            WIPEArrayGetter("GetPrices", &TShippingFee::GetPrices),
            WIPEArraySetter("SetPrices", &TShippingFee::SetPrices),
        },
        WIPEFactory<TShippingFee>()};
    return info;
}

// Used in two places: as a list in TShopModel under creditCardBrands, and as the name behind the
// nested ccBrand object in TPaymentInfo. The key is spelled "ID" in capitals, without a prefix as
// in paymentID or shippingID.
const TWIPEClassInfo& TCreditCardBrand::StaticClassInfo()
{
    static const TWIPEClassInfo info{"TCreditCardBrand", &TWIPESubContainer::StaticClassInfo(),
        {
            WIPEIntegerProperty("ID", &TCreditCardBrand::ID),
            WIPETextProperty("internationalTitle", &TCreditCardBrand::internationalTitle),
            WIPETextProperty("abstractName", &TCreditCardBrand::abstractName),
            WIPETextProperty("priceModelID", &TCreditCardBrand::priceModelID),
        },
        {},
        WIPEFactory<TCreditCardBrand>()};
    return info;
}

// value is a plain integer and discountType is text beside it. The table passes both on unread, so
// any interpretation of the pair belongs to the code that uses them.
const TWIPEClassInfo& TSumDiscount::StaticClassInfo()
{
    static const TWIPEClassInfo info{"TSumDiscount", &TWIPESubContainer::StaticClassInfo(),
        {
            WIPETextProperty("priceModelID", &TSumDiscount::priceModelID),
            WIPEIntegerProperty("sum", &TSumDiscount::sum),
            WIPETextProperty("discountType", &TSumDiscount::discountType),
            WIPEIntegerProperty("value", &TSumDiscount::value),
        },
        {},
        WIPEFactory<TSumDiscount>()};
    return info;
}

// A free name and value pair, both text. TOrderPosition and TPaymentStatus each hold a list of
// these, so a new field here shows up in both messages.
const TWIPEClassInfo& TAdditionalParam::StaticClassInfo()
{
    static const TWIPEClassInfo info{"TAdditionalParam", &TWIPESubContainer::StaticClassInfo(),
        {
            WIPETextProperty("name", &TAdditionalParam::name),
            WIPETextProperty("value", &TAdditionalParam::value),
        },
        {},
        WIPEFactory<TAdditionalParam>()};
    return info;
}

// One past order within TOrderTrackingInfo. orderDate and orderStatus travel as text, so nothing
// here parses a date or restricts the status to known words, while the counts and the order value
// are integers.
const TWIPEClassInfo& TTracedOrder::StaticClassInfo()
{
    static const TWIPEClassInfo info{"TTracedOrder", &TWIPESubContainer::StaticClassInfo(),
        {
            WIPETextProperty("orderID", &TTracedOrder::orderID),
            WIPETextProperty("orderDate", &TTracedOrder::orderDate),
            WIPEIntegerProperty("numberOfProducts", &TTracedOrder::numberOfProducts),
            WIPEIntegerProperty("totalOrderValue", &TTracedOrder::totalOrderValue),
            WIPEIntegerProperty("paymentID", &TTracedOrder::paymentID),
            WIPEIntegerProperty("shippingID", &TTracedOrder::shippingID),
            WIPETextProperty("orderStatus", &TTracedOrder::orderStatus),
        },
        {},
        WIPEFactory<TTracedOrder>()};
    return info;
}

// Returns the orders as generic containers; requestInfo is a separate flag and has no influence on
// what is returned.
TWIPEContainerArray TOrderTrackingInfo::GetTracedOrders() const
{
    return ToContainerArray(tracedOrders);
}

// Sets the list only and leaves requestInfo alone, so a caller that needs both has to set both.
void TOrderTrackingInfo::SetTracedOrders(const TWIPEContainerArray& items)
{
    tracedOrders = FromContainerArray<TTracedOrder>(items);
}

// TUser refers to this class as a nested object, which makes the path to a past order TUser,
// orderTrackingInfo, tracedOrders, TTracedOrder. Each step on that path has its own table.
const TWIPEClassInfo& TOrderTrackingInfo::StaticClassInfo()
{
    static const TWIPEClassInfo info{"TOrderTrackingInfo", &TWIPESubContainer::StaticClassInfo(),
        {
            WIPEBooleanProperty("requestInfo", &TOrderTrackingInfo::requestInfo),
            WIPEArrayProperty("tracedOrders", "TTracedOrderArray"),
        },
        {
            WIPEArrayGetter("GetTracedOrders", &TOrderTrackingInfo::GetTracedOrders),
            WIPEArraySetter("SetTracedOrders", &TOrderTrackingInfo::SetTracedOrders),
        },
        WIPEFactory<TOrderTrackingInfo>()};
    return info;
}

// The wire names here are firstName and lastName with a capital N, whereas TUser writes firstname
// and lastname. The two spellings are part of the format and must not be unified. zipCode is text,
// so a code such as 01067 keeps its leading zero.
const TWIPEClassInfo& TUserAddress::StaticClassInfo()
{
    static const TWIPEClassInfo info{"TUserAddress", &TWIPESubContainer::StaticClassInfo(),
        {
            WIPETextProperty("addressType", &TUserAddress::addressType),
            WIPETextProperty("salutation", &TUserAddress::salutation),
            WIPETextProperty("firstName", &TUserAddress::firstName),
            WIPETextProperty("lastName", &TUserAddress::lastName),
            WIPETextProperty("companyName", &TUserAddress::companyName),
            WIPETextProperty("street", &TUserAddress::street),
            WIPETextProperty("zipCode", &TUserAddress::zipCode),
            WIPETextProperty("city", &TUserAddress::city),
            WIPETextProperty("stateProvince", &TUserAddress::stateProvince),
            WIPETextProperty("countryISOCode", &TUserAddress::countryISOCode),
            WIPETextProperty("phoneNumber", &TUserAddress::phoneNumber),
        },
        {},
        WIPEFactory<TUserAddress>()};
    return info;
}

// Describes a class of products by productClassID, the name under which TProduct refers to a class
// as well. titleKey and exportName are separate text fields, and sortIndex is carried as data: no
// list here is sorted by it.
const TWIPEClassInfo& TProductClass::StaticClassInfo()
{
    static const TWIPEClassInfo info{"TProductClass", &TWIPESubContainer::StaticClassInfo(),
        {
            WIPETextProperty("priceModelID", &TProductClass::priceModelID),
            WIPEIntegerProperty("productClassID", &TProductClass::productClassID),
            WIPETextProperty("titleKey", &TProductClass::titleKey),
            WIPETextProperty("exportName", &TProductClass::exportName),
            WIPEIntegerProperty("sortIndex", &TProductClass::sortIndex),
            WIPEIntegerProperty("classMixID", &TProductClass::classMixID),
            WIPEIntegerProperty("partialDeliveryID", &TProductClass::partialDeliveryID),
        },
        {},
        WIPEFactory<TProductClass>()};
    return info;
}

// Element type of the location lists in both TLocations and TLocationSearch. The postal code is
// called zipCode here but zip in those two messages, so a name taken from one table does not work
// in the other.
const TWIPEClassInfo& TLocation::StaticClassInfo()
{
    static const TWIPEClassInfo info{"TLocation", &TWIPESubContainer::StaticClassInfo(),
        {
            WIPETextProperty("locationID", &TLocation::locationID),
            WIPETextProperty("locationName", &TLocation::locationName),
            WIPETextProperty("street", &TLocation::street),
            WIPETextProperty("zipCode", &TLocation::zipCode),
            WIPETextProperty("city", &TLocation::city),
            WIPETextProperty("country", &TLocation::country),
            WIPETextProperty("eMailAddress", &TLocation::eMailAddress),
            WIPETextProperty("phoneNumber", &TLocation::phoneNumber),
            WIPETextProperty("faxNumber", &TLocation::faxNumber),
            WIPETextProperty("externalID", &TLocation::externalID),
        },
        {},
        WIPEFactory<TLocation>()};
    return info;
}

// Describes a file by name, size and options; the table has no field for the file's contents. name
// and orgFilename use the wide property kind instead of the text kind, and filesize the cardinal
// kind instead of the integer kind, so the helper has to be chosen with the member in mind.
const TWIPEClassInfo& TFile::StaticClassInfo()
{
    static const TWIPEClassInfo info{"TFile", &TWIPESubContainer::StaticClassInfo(),
        {
            WIPEWideProperty("name", &TFile::name),
            WIPECardinalProperty("filesize", &TFile::filesize),
            WIPEBooleanProperty("optimize", &TFile::optimize),
            WIPEBooleanProperty("intoAlbum", &TFile::intoAlbum),
            WIPEWideProperty("orgFilename", &TFile::orgFilename),
        },
        {},
        WIPEFactory<TFile>()};
    return info;
}

// ccBrand is a nested object bound directly by member pointer, so it needs no accessor pair and
// the second list stays empty. Month and year are text like the other fields, which keeps a value
// such as 04 as written.
const TWIPEClassInfo& TPaymentInfo::StaticClassInfo()
{
    static const TWIPEClassInfo info{"TPaymentInfo", &TWIPESubContainer::StaticClassInfo(),
        {
            WIPETextProperty("holder", &TPaymentInfo::holder),
            WIPETextProperty("number", &TPaymentInfo::number),
            WIPEObjectProperty("ccBrand", &TPaymentInfo::ccBrand),
            WIPETextProperty("ccMonth", &TPaymentInfo::ccMonth),
            WIPETextProperty("ccYear", &TPaymentInfo::ccYear),
            WIPETextProperty("ccCode", &TPaymentInfo::ccCode),
            WIPETextProperty("bankName", &TPaymentInfo::bankName),
            WIPETextProperty("bankCode", &TPaymentInfo::bankCode),
        },
        {},
        WIPEFactory<TPaymentInfo>()};
    return info;
}

// First of two independent array pairs in this class. The pictures are TFile items, and
// metaInfFile is a separate nested object that does not appear in this list.
TWIPEContainerArray TOrderPosition::GetPictures() const
{
    return ToContainerArray(pictures);
}

// Replaces the pictures and leaves additionalParams, quantity and metaInfFile as they were.
void TOrderPosition::SetPictures(const TWIPEContainerArray& items)
{
    pictures = FromContainerArray<TFile>(items);
}

TWIPEContainerArray TOrderPosition::GetAdditionalParams() const
{
    return ToContainerArray(additionalParams);
}

// Works like SetPictures on the other list. Swapping the template arguments of the two setters
// would try to store the wrong element class.
void TOrderPosition::SetAdditionalParams(const TWIPEContainerArray& items)
{
    additionalParams = FromContainerArray<TAdditionalParam>(items);
}

// With two arrays in one class, the second list holds two getter and setter pairs. Each pair
// belongs to the array row whose name it carries: pictures to GetPictures and SetPictures,
// additionalParams to the other two. paperType stands between the two array rows and its place is
// part of the element order.
const TWIPEClassInfo& TOrderPosition::StaticClassInfo()
{
    static const TWIPEClassInfo info{"TOrderPosition", &TWIPESubContainer::StaticClassInfo(),
        {
            WIPEIntegerProperty("productID", &TOrderPosition::productID),
            WIPEIntegerProperty("quantity", &TOrderPosition::quantity),
            WIPEObjectProperty("metaInfFile", &TOrderPosition::metaInfFile),
            WIPEArrayProperty("pictures", "TFileArray"),
            WIPETextProperty("paperType", &TOrderPosition::paperType),
            WIPEArrayProperty("additionalParams", "TAdditionalParamArray"),
        },
        {
            WIPEArrayGetter("GetPictures", &TOrderPosition::GetPictures),
            WIPEArraySetter("SetPictures", &TOrderPosition::SetPictures),
            WIPEArrayGetter("GetAdditionalParams", &TOrderPosition::GetAdditionalParams),
            WIPEArraySetter("SetAdditionalParams", &TOrderPosition::SetAdditionalParams),
        },
        WIPEFactory<TOrderPosition>()};
    return info;
}

// A small pair of GUID and eMailAddress. TOrder carries a nested object under the shorter wire
// name userAccAltData, which differs from this class name.
const TWIPEClassInfo& TUserAccountAltData::StaticClassInfo()
{
    static const TWIPEClassInfo info{"TUserAccountAltData", &TWIPESubContainer::StaticClassInfo(),
        {
            WIPETextProperty("GUID", &TUserAccountAltData::GUID),
            WIPETextProperty("eMailAddress", &TUserAccountAltData::eMailAddress),
        },
        {},
        WIPEFactory<TUserAccountAltData>()};
    return info;
}

// Element of the countries list in TOpConfiguration. The code is called isoCode here and
// countryISOCode in TUserAddress, so matching the two needs the different names.
const TWIPEClassInfo& TOpCountry::StaticClassInfo()
{
    static const TWIPEClassInfo info{"TOpCountry", &TWIPESubContainer::StaticClassInfo(),
        {
            WIPETextProperty("isoCode", &TOpCountry::isoCode),
            WIPETextProperty("internationalizedName", &TOpCountry::internationalizedName),
        },
        {},
        WIPEFactory<TOpCountry>()};
    return info;
}

TWIPEContainerArray TPaymentStatus::GetAdditionalParams() const
{
    return ToContainerArray(additionalParams);
}

// Stores the same element class that TOrderPosition uses for its parameters, but in this object's
// own list.
void TPaymentStatus::SetAdditionalParams(const TWIPEContainerArray& items)
{
    additionalParams = FromContainerArray<TAdditionalParam>(items);
}

// Its parent is TWIPEMainContainer and not TSession, so it has the error fields but neither opID
// nor sessionID. Changing the parent would add six session fields ahead of formBasedPaymentURL.
const TWIPEClassInfo& TPaymentStatus::StaticClassInfo()
{
    static const TWIPEClassInfo info{"TPaymentStatus", &TWIPEMainContainer::StaticClassInfo(),
        {
            WIPETextProperty("formBasedPaymentURL", &TPaymentStatus::formBasedPaymentURL),
            WIPEArrayProperty("additionalParams", "TAdditionalParamArray"),
        },
        {
            WIPEArrayGetter("GetAdditionalParams", &TPaymentStatus::GetAdditionalParams),
            WIPEArraySetter("SetAdditionalParams", &TPaymentStatus::SetAdditionalParams),
        },
        WIPEFactory<TPaymentStatus>()};
    return info;
}

// First of seven array pairs in this class. They follow one pattern, each touching a single list,
// so one can be read or replaced without affecting the others.
TWIPEContainerArray TShopModel::GetProductClasses() const
{
    return ToContainerArray(productClasses);
}

// Replaces the product classes only. Products already in the assortment keep their productClassID,
// and nothing here checks that a matching class exists.
void TShopModel::SetProductClasses(const TWIPEContainerArray& items)
{
    productClasses = FromContainerArray<TProductClass>(items);
}

TWIPEContainerArray TShopModel::GetAssortment() const
{
    return ToContainerArray(assortment);
}

// Stores the products as they come. Their prices are checked earlier, when TProduct::SetPrices
// runs for the single product, and are not checked again here.
void TShopModel::SetAssortment(const TWIPEContainerArray& items)
{
    assortment = FromContainerArray<TProduct>(items);
}

TWIPEContainerArray TShopModel::GetBaseFees() const
{
    return ToContainerArray(baseFees);
}

void TShopModel::SetBaseFees(const TWIPEContainerArray& items)
{
    baseFees = FromContainerArray<TBaseFee>(items);
}

TWIPEContainerArray TShopModel::GetPaymentMethods() const
{
    return ToContainerArray(paymentMethods);
}

// Each TPayment brings its own fee list along, so replacing the payment methods replaces their
// paymentFees too.
void TShopModel::SetPaymentMethods(const TWIPEContainerArray& items)
{
    paymentMethods = FromContainerArray<TPayment>(items);
}

TWIPEContainerArray TShopModel::GetShippingFees() const
{
    return ToContainerArray(shippingFees);
}

// As with payments, the steps of a shipping fee are held inside the TShippingFee item and arrive
// with it.
void TShopModel::SetShippingFees(const TWIPEContainerArray& items)
{
    shippingFees = FromContainerArray<TShippingFee>(items);
}

TWIPEContainerArray TShopModel::GetCreditCardBrands() const
{
    return ToContainerArray(creditCardBrands);
}

void TShopModel::SetCreditCardBrands(const TWIPEContainerArray& items)
{
    creditCardBrands = FromContainerArray<TCreditCardBrand>(items);
}

TWIPEContainerArray TShopModel::GetSumDiscounts() const
{
    return ToContainerArray(sumDiscounts);
}

void TShopModel::SetSumDiscounts(const TWIPEContainerArray& items)
{
    sumDiscounts = FromContainerArray<TSumDiscount>(items);
}

// The shop model has no scalar fields of its own: its own part consists of seven lists, and
// everything else comes from TSession and TWIPEMainContainer.
const TWIPEClassInfo& TShopModel::StaticClassInfo()
{
    // A further list needs changes in several places that must agree: the array row, the getter
    // and setter entries, the two methods and the member. Its element class also has to be in
    // RegisteredClasses below, if it is to be registered like the present ones.
    static const TWIPEClassInfo info{"TShopModel", &TSession::StaticClassInfo(),
        {
            WIPEArrayProperty("productClasses", "TProductClassArray"),
            WIPEArrayProperty("assortment", "TProductArray"),
            WIPEArrayProperty("baseFees", "TBaseFeeArray"),
            WIPEArrayProperty("paymentMethods", "TPaymentArray"),
            WIPEArrayProperty("shippingFees", "TShippingFeeArray"),
            WIPEArrayProperty("creditCardBrands", "TCreditCardBrandArray"),
            WIPEArrayProperty("sumDiscounts", "TSumDiscountArray"),
        },
        {
            WIPEArrayGetter("GetProductClasses", &TShopModel::GetProductClasses),
            WIPEArraySetter("SetProductClasses", &TShopModel::SetProductClasses),
            WIPEArrayGetter("GetAssortment", &TShopModel::GetAssortment),
            WIPEArraySetter("SetAssortment", &TShopModel::SetAssortment),
            WIPEArrayGetter("GetBaseFees", &TShopModel::GetBaseFees),
            WIPEArraySetter("SetBaseFees", &TShopModel::SetBaseFees),
            WIPEArrayGetter("GetPaymentMethods", &TShopModel::GetPaymentMethods),
            WIPEArraySetter("SetPaymentMethods", &TShopModel::SetPaymentMethods),
            WIPEArrayGetter("GetShippingFees", &TShopModel::GetShippingFees),
            WIPEArraySetter("SetShippingFees", &TShopModel::SetShippingFees),
            WIPEArrayGetter("GetCreditCardBrands", &TShopModel::GetCreditCardBrands),
            WIPEArraySetter("SetCreditCardBrands", &TShopModel::SetCreditCardBrands),
            WIPEArrayGetter("GetSumDiscounts", &TShopModel::GetSumDiscounts),
            WIPEArraySetter("SetSumDiscounts", &TShopModel::SetSumDiscounts),
        },
        WIPEFactory<TShopModel>()};
    return info;
}

// Gives the addresses in stored order as generic items; the kind of an address is found in its own
// addressType field, not in its position.
TWIPEContainerArray TUser::GetAddresses() const
{
    return ToContainerArray(addresses);
}

// Replaces the whole address list. To add one address, a caller passes the existing items together
// with the new one.
void TUser::SetAddresses(const TWIPEContainerArray& items)
{
    addresses = FromContainerArray<TUserAddress>(items);
}

// Combines scalars, one array and one nested object. addresses sits between sex and
// acceptNewsletter, not at the end as in TProduct, and orderTrackingInfo is bound by member
// pointer without accessors.
const TWIPEClassInfo& TUser::StaticClassInfo()
{
    static const TWIPEClassInfo info{"TUser", &TSession::StaticClassInfo(),
        {
            WIPETextProperty("name", &TUser::name),
            WIPETextProperty("password", &TUser::password),
            WIPETextProperty("eMailAddress", &TUser::eMailAddress),
            WIPETextProperty("firstname", &TUser::firstname),
            WIPETextProperty("lastname", &TUser::lastname),
            WIPETextProperty("sex", &TUser::sex),
            WIPEArrayProperty("addresses", "TUserAddressArray"),
            WIPEBooleanProperty("acceptNewsletter", &TUser::acceptNewsletter),
            WIPEBooleanProperty("acceptPromotion", &TUser::acceptPromotion),
            WIPETextProperty("paybackID", &TUser::paybackID),
            WIPETextProperty("loyaltyID", &TUser::loyaltyID),
            WIPETextProperty("customerCardID", &TUser::customerCardID),
            WIPEObjectProperty("orderTrackingInfo", &TUser::orderTrackingInfo),
        },
        {
            WIPEArrayGetter("GetAddresses", &TUser::GetAddresses),
            WIPEArraySetter("SetAddresses", &TUser::SetAddresses),
        },
        WIPEFactory<TUser>()};
    return info;
}

// The same accessor name exists in TLocationSearch. Both return TLocation items, but the classes
// are siblings below TSession and share no list.
TWIPEContainerArray TLocations::GetLocations() const
{
    return ToContainerArray(locations);
}

void TLocations::SetLocations(const TWIPEContainerArray& items)
{
    locations = FromContainerArray<TLocation>(items);
}

// Carries zip and city as message fields next to the list of locations; each TLocation has an
// address of its own, so the message fields can differ from those of the items.
const TWIPEClassInfo& TLocations::StaticClassInfo()
{
    static const TWIPEClassInfo info{"TLocations", &TSession::StaticClassInfo(),
        {
            WIPETextProperty("zip", &TLocations::zip),
            WIPETextProperty("city", &TLocations::city),
            WIPEArrayProperty("locations", "TLocationArray"),
        },
        {
            WIPEArrayGetter("GetLocations", &TLocations::GetLocations),
            WIPEArraySetter("SetLocations", &TLocations::SetLocations),
        },
        WIPEFactory<TLocations>()};
    return info;
}

TWIPEContainerArray TLocationSearch::GetLocations() const
{
    return ToContainerArray(locations);
}

// Replaces the locations and leaves the fields locationID, externalID, shopID, zip and city
// untouched.
void TLocationSearch::SetLocations(const TWIPEContainerArray& items)
{
    locations = FromContainerArray<TLocation>(items);
}

// Beyond the zip and city of TLocations it has three identifiers. It is not derived from
// TLocations, so a change to the common fields has to be made in both tables.
const TWIPEClassInfo& TLocationSearch::StaticClassInfo()
{
    static const TWIPEClassInfo info{"TLocationSearch", &TSession::StaticClassInfo(),
        {
            WIPETextProperty("locationID", &TLocationSearch::locationID),
            WIPETextProperty("externalID", &TLocationSearch::externalID),
            WIPETextProperty("shopID", &TLocationSearch::shopID),
            WIPETextProperty("zip", &TLocationSearch::zip),
            WIPETextProperty("city", &TLocationSearch::city),
            WIPEArrayProperty("locations", "TLocationArray"),
        },
        {
            WIPEArrayGetter("GetLocations", &TLocationSearch::GetLocations),
            WIPEArraySetter("SetLocations", &TLocationSearch::SetLocations),
        },
        WIPEFactory<TLocationSearch>()};
    return info;
}

// Returns the positions as generic items; each position brings its pictures and additional
// parameters with it.
TWIPEContainerArray TOrder::GetPositions() const
{
    return ToContainerArray(positions);
}

// Exchanges the complete list of positions. Totals or fees are not worked out here, and the other
// fields of the order stay as they were.
void TOrder::SetPositions(const TWIPEContainerArray& items)
{
    positions = FromContainerArray<TOrderPosition>(items);
}

// Holds four nested objects by member pointer: paymentInfo, billingAddress, shippingAddress and
// userAccAltData. positions comes first in the element order, ahead of the scalars. indexTitle is
// of the wide kind, like the file names in TFile, while the other strings are text.
const TWIPEClassInfo& TOrder::StaticClassInfo()
{
    static const TWIPEClassInfo info{"TOrder", &TSession::StaticClassInfo(),
        {
            WIPEArrayProperty("positions", "TOrderPositionArray"),
            WIPEIntegerProperty("paymentID", &TOrder::paymentID),
            WIPETextProperty("locationID", &TOrder::locationID),
            WIPETextProperty("couponCode", &TOrder::couponCode),
            WIPEObjectProperty("paymentInfo", &TOrder::paymentInfo),
            WIPETextProperty("priceModelID", &TOrder::priceModelID),
            WIPEIntegerProperty("shippingID", &TOrder::shippingID),
            WIPEWideProperty("indexTitle", &TOrder::indexTitle),
            WIPEObjectProperty("billingAddress", &TOrder::billingAddress),
            WIPEObjectProperty("shippingAddress", &TOrder::shippingAddress),
            WIPEObjectProperty("userAccAltData", &TOrder::userAccAltData),
        },
        {
            WIPEArrayGetter("GetPositions", &TOrder::GetPositions),
            WIPEArraySetter("SetPositions", &TOrder::SetPositions),
        },
        WIPEFactory<TOrder>()};
    return info;
}

// One field of its own, orderID as text, under the same wire name as in TTracedOrder. Whether the
// order succeeded is not repeated here, since the error fields come through TSession.
const TWIPEClassInfo& TOrderConfirmation::StaticClassInfo()
{
    static const TWIPEClassInfo info{"TOrderConfirmation", &TSession::StaticClassInfo(),
        {
            WIPETextProperty("orderID", &TOrderConfirmation::orderID),
        },
        {},
        WIPEFactory<TOrderConfirmation>()};
    return info;
}

TWIPEContainerArray TOrderResumeInfo::GetFiles() const
{
    return ToContainerArray(files);
}

// Takes TFile items, the class that also serves as picture in TOrderPosition.
void TOrderResumeInfo::SetFiles(const TWIPEContainerArray& items)
{
    files = FromContainerArray<TFile>(items);
}

// The list of files is its only own content; the session fields come from the parent, and there is
// no order number in this table.
const TWIPEClassInfo& TOrderResumeInfo::StaticClassInfo()
{
    static const TWIPEClassInfo info{"TOrderResumeInfo", &TSession::StaticClassInfo(),
        {
            WIPEArrayProperty("files", "TFileArray"),
        },
        {
            WIPEArrayGetter("GetFiles", &TOrderResumeInfo::GetFiles),
            WIPEArraySetter("SetFiles", &TOrderResumeInfo::SetFiles),
        },
        WIPEFactory<TOrderResumeInfo>()};
    return info;
}

TWIPEContainerArray TOpConfiguration::GetCountries() const
{
    return ToContainerArray(countries);
}

// Replaces the countries in the given order, without sorting them or removing duplicates.
void TOpConfiguration::SetCountries(const TWIPEContainerArray& items)
{
    countries = FromContainerArray<TOpCountry>(items);
}

// Consists of the countries list alone, on top of the session fields.
const TWIPEClassInfo& TOpConfiguration::StaticClassInfo()
{
    static const TWIPEClassInfo info{"TOpConfiguration", &TSession::StaticClassInfo(),
        {
            WIPEArrayProperty("countries", "TOpCountryArray"),
        },
        {
            WIPEArrayGetter("GetCountries", &TOpConfiguration::GetCountries),
            WIPEArraySetter("SetCountries", &TOpConfiguration::SetCountries),
        },
        WIPEFactory<TOpConfiguration>()};
    return info;
}

// The coupon is identified by code here, whereas TOrder and TCouponValidationData send it as
// couponCode. internationalizedErrorMessage is a field apart from the inherited errorMessage, so
// both can be filled in one message.
const TWIPEClassInfo& TCoupon::StaticClassInfo()
{
    static const TWIPEClassInfo info{"TCoupon", &TSession::StaticClassInfo(),
        {
            WIPETextProperty("code", &TCoupon::code),
            WIPEIntegerProperty("value", &TCoupon::value),
            WIPETextProperty("internationalizedErrorMessage", &TCoupon::internationalizedErrorMessage),
            WIPETextProperty("reductionType", &TCoupon::reductionType),
        },
        {},
        WIPEFactory<TCoupon>()};
    return info;
}

TWIPEContainerArray TCouponValidationData::GetOrderPositions() const
{
    return ToContainerArray(orderPositions);
}

// Uses the same TOrderPosition class as TOrder, so positions can be passed to both messages. As
// the items are shared, a later change to a position is seen in both.
void TCouponValidationData::SetOrderPositions(const TWIPEContainerArray& items)
{
    orderPositions = FromContainerArray<TOrderPosition>(items);
}

// Repeats part of an order, namely positions, price model, shipping and coupon code. The list is
// called orderPositions here but positions in TOrder, and the accessor names follow that
// difference.
const TWIPEClassInfo& TCouponValidationData::StaticClassInfo()
{
    static const TWIPEClassInfo info{"TCouponValidationData", &TSession::StaticClassInfo(),
        {
            WIPETextProperty("couponCode", &TCouponValidationData::couponCode),
            WIPEArrayProperty("orderPositions", "TOrderPositionArray"),
            WIPETextProperty("priceModelID", &TCouponValidationData::priceModelID),
            WIPEIntegerProperty("shippingID", &TCouponValidationData::shippingID),
        },
        {
            WIPEArrayGetter("GetOrderPositions", &TCouponValidationData::GetOrderPositions),
            WIPEArraySetter("SetOrderPositions", &TCouponValidationData::SetOrderPositions),
        },
        WIPEFactory<TCouponValidationData>()};
    return info;
}

// ---- TPrintFittingStatistics ----

void TPrintFittingStatistics::Count(int32_t fittingMode)
{
    // Maps the mode number to one of three counters. A call raises at most one of them, and the
    // counters are never reset here.
    switch (fittingMode) {
    case 1:
        ++FitIn;
        break;
    case 2:
        ++FillIn;
        break;
    case 3:
        ++Variable;
        break;
    // A mode outside 1 to 3, such as 0 or 4, is ignored without a message, so the three counters
    // together can be lower than the number of calls.
    default:
        break;
    }
}

// Puts the counters on one line in a fixed order and does not change them. Starting from zero,
// Count called with 1, 1 and 3 gives "FitIn=2 FillIn=0 Variable=1".
QByteArray TPrintFittingStatistics::AsText() const
{
    return "FitIn=" + QByteArray::number(FitIn) + " FillIn=" + QByteArray::number(FillIn)
           + " Variable=" + QByteArray::number(Variable);
}

namespace {

// The classes an answer or the shop model file may name, in registration order.
const std::vector<const TWIPEClassInfo*>& RegisteredClasses()
{
    // Filling the list calls StaticClassInfo of each entry, so the tables are complete before the
    // first pointer is used. They also outlive the list, because statics are destroyed in the
    // reverse order of their completion. TWIPEMainContainer and TWIPESubContainer are left out and
    // are reached only as parents. A new message class has to be added here by hand.
    static const std::vector<const TWIPEClassInfo*> classes{
        &TPaymentFee::StaticClassInfo(),
        &TError::StaticClassInfo(),
        &TSession::StaticClassInfo(),
        &TShopModel::StaticClassInfo(),
        &TProduct::StaticClassInfo(),
        &TProductPrice::StaticClassInfo(),
        &TBaseFee::StaticClassInfo(),
        &TPayment::StaticClassInfo(),
        &TShippingFee::StaticClassInfo(),
        &TShippingFeePrice::StaticClassInfo(),
        &TCreditCardBrand::StaticClassInfo(),
        &TSumDiscount::StaticClassInfo(),
        &TUser::StaticClassInfo(),
        &TUserAddress::StaticClassInfo(),
        &TProductClass::StaticClassInfo(),
        &TLocation::StaticClassInfo(),
        &TLocations::StaticClassInfo(),
        &TLocationSearch::StaticClassInfo(),
        &TFile::StaticClassInfo(),
        &TPaymentInfo::StaticClassInfo(),
        &TOrderPosition::StaticClassInfo(),
        &TOrder::StaticClassInfo(),
        &TOrderConfirmation::StaticClassInfo(),
        &TOrderResumeInfo::StaticClassInfo(),
        &TUserAccountAltData::StaticClassInfo(),
        &TOpConfiguration::StaticClassInfo(),
        &TOpCountry::StaticClassInfo(),
        &TCoupon::StaticClassInfo(),
        &TCouponValidationData::StaticClassInfo(),
        &TTracedOrder::StaticClassInfo(),
        &TOrderTrackingInfo::StaticClassInfo(),
        &TPaymentStatus::StaticClassInfo(),
        &TAdditionalParam::StaticClassInfo(),
    };
    return classes;
}

} // namespace

} // namespace woc::wipe

namespace woc {

// Has to run before code that looks classes up by name in the registry. The list is built on the
// first call and reused by later ones.
void RegisterWIPEContainerClasses()
{
    // The registry receives a reference to the static table itself. Parents need no earlier place
    // in the list, because each table already holds the pointer to its parent; TPaymentFee can
    // therefore come first.
    for (const TWIPEClassInfo* info : wipe::RegisteredClasses())
        RegisterWIPEContainerClass(*info);
}

// Counterpart of RegisterWIPEContainerClasses. Both walk the same list, so a class added there is
// registered and withdrawn without a second change.
void UnregisterWIPEContainerClasses()
{
    // Goes through the classes in the order of registration, not in reverse. The tables themselves
    // stay alive, so objects that still exist can use their class information, and registering
    // again later passes the same addresses.
    for (const TWIPEClassInfo* info : wipe::RegisteredClasses())
        UnregisterWIPEContainerClass(*info);
}

} // namespace woc
