#pragma once
// The customer's account record with its addresses, as the account pages fill it, the registry
// configuration keeps it and the order protocols send it. Plain value records: texts are byte
// strings (marked UTF-8 or ANSI).

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace woc {

struct TWOCUserAddress {
    int32_t Kind = 0; // 0 billing, 1 shipping
    QByteArray Salutation;
    QByteArray Title;
    QByteArray FirstName;
    QByteArray LastName;
    QByteArray CompanyName;
    QByteArray Street;
    QByteArray StreetName;  // the street line without its last word
    QByteArray HouseNumber; // the last word of the street line
    QByteArray ZipCode;
    QByteArray City;
    QByteArray CityPart;
    QByteArray Spare;
    QByteArray Country;
    QByteArray CountryIsoCode;
    QByteArray Language; // the program's language code, filled when the order is prepared
    QByteArray LanguageIsoCode;
    QByteArray EMail;
    QByteArray Phone;
    QByteArray MobilePhone;
    QByteArray Fax;
    QByteArray StateProvince;
    QByteArray Residence;
    QByteArray Entry;
};
using TWOCUserAddressList = std::vector<TWOCUserAddress>;

struct TWOCTracedOrder {
    QByteArray OrderId;
    QByteArray OrderDate;
    int32_t NumberOfProducts = 0;
    int32_t TotalOrderValue = 0;
    int32_t PaymentId = 0;
    int32_t ShippingId = 0;
    QByteArray OrderStatus;
};
using TWOCTracedOrderList = std::vector<TWOCTracedOrder>;

struct TWOCUser {
    QByteArray UserId;
    QByteArray EMailAddress;
    QByteArray Login;
    QByteArray Password;
    QByteArray SecurityQuestion;
    QByteArray SecurityAnswer;
    bool AcceptNewsletter = false;
    bool SeparateShippingAddress = false;
    QByteArray CustomerCardId;
    QByteArray PaybackId;
    QByteArray LoyaltyId;
    QByteArray Imei;
    QByteArray FavoriteLocationId;
    TWOCUserAddressList Addresses; // 0 billing, 1 shipping
    bool LoggedIn = false;
    bool AutoLogin = false;
    bool SaveAddressLocally = false;
    bool AcceptPromotion = false;
    TWOCTracedOrderList TracedOrders;
    bool RequestTrackingInfo = false;
};

// Every address gets kind 0 and empty texts; the list keeps its length.
void ClearUserAddresses(TWOCUser& user);

} // namespace woc
