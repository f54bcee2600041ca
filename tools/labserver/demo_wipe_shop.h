#pragma once
// The demo lab's WIPE shop: its shop model (product classes, products priced under "wipe" for
// online orders and "wipe_cd" for disc orders, base fees, payment methods, shipping fees, card
// brands), its coupons and its stores. data/WSM.dat is this shop model as the client saves it;
// a test keeps the two equal.
//
// Constant data; any thread.

#include "wipe_wire.h"

#include <map>
#include <string>
#include <vector>

namespace woc::labserver {

// Writes the shop model's fields (after the session fields of the TShopModel element).
// `firstPrices` (product id -> cents) replaces the first price of those products in both price
// models: the lab changed them since the demo's prices.
void WriteDemoShopModel(TWireWriter& out, const std::map<long, long>& firstPrices = {});

struct TDemoCoupon {
    std::string Code;
    long ErrorCode = 0; // 0 valid, 300 unknown, 302 invalid, 303 used, 304 reserved
    long Value = 0;     // cents
    std::string ReductionType;
    std::string Message; // the server's message for a refused coupon
};
// The coupon of the code (exact); an unknown code gives the answer of code 300.
TDemoCoupon FindDemoCoupon(const std::string& code);

struct TDemoStore {
    std::string LocationID, ExternalID, ShopID, Name, Street, ZipCode, City, Country, EMail, Phone, Fax;
};
// The stores matching the one criterion given: the zip code's beginning and the city (ignoring
// case), the shop id, the external id or the location id (exact). No criterion: every store.
std::vector<TDemoStore> FindDemoStores(const std::string& zip, const std::string& city, const std::string& shopID,
                                       const std::string& externalID, const std::string& locationID);

} // namespace woc::labserver
