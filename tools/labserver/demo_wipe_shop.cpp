// The demo lab's WIPE shop. Amounts are cents. The products are those of data/XChg.dat's
// "wipe" articles (product ids) in the classes of its product_group_xchg.
#include "demo_wipe_shop.h"

#include <algorithm>
#include <cctype>

namespace woc::labserver {

namespace {

// Each class and product is written once for every name in this list. The fee, payment, card brand
// and discount rows spell these names out themselves, so a further price model also needs rows of
// its own there.
constexpr const char* kPriceModels[] = {"wipe", "wipe_cd"};

// One step of a price list. The steps rise by Quantity from 1, and WriteDemoShopModel relies on
// that when it reprices the first. Offset is a fixed amount beside the piece price: the pocket
// prints start with Price 0 and Offset 199, so the pack's 1.99 comes from Offset alone.
struct TTier {
    long Quantity;
    long Price;
    long Offset;
    bool Exclusive;
};

// The rows of Products() fill these members by position, so a member added in the middle shifts
// the values behind it. Width and Height are millimetres: 152 x 102 at 12 dots per millimetre
// gives 1824 x 1224 dots. The DVD products have 0 in all three.
struct TDemoProduct {
    long ClassID;
    long ProductID;
    const char* AbstractName;
    const char* Name;
    long Width, Height, DotsPerMM, DeliveryHours;
    std::vector<TTier> Tiers;   // online
    std::vector<TTier> CDTiers; // disc orders; empty: as online
};

// ClassID ties products, base fees and shipping fees to their class. It is also written as the
// sort index, so renumbering a class changes that as well.
struct TDemoClass {
    long ClassID;
    const char* TitleKey;
    const char* ExportName;
    long ClassMix;
    long PartialDelivery;
};

// A shipping fee row with class 0 is spread over this table, so a class added here gets those fees
// at once. The fees of shipping 1 have a row for each of the classes 1 to 5; class 6 has none.
const TDemoClass kClasses[] = {
    {1, "CLASS_PRINTS", "Prints", 1, 1},       {2, "CLASS_PANORAMA", "Panorama", 1, 2},
    {3, "CLASS_WALLPICTURES", "WallPictures", 2, 3}, {4, "CLASS_CALENDARS", "Calendars", 2, 3},
    {5, "CLASS_PHOTOBOOKS", "PhotoBooks", 2, 4}, {6, "CLASS_DVDSHOWS", "DVDShows", 2, 4},
};

// The list is built at the first call and lives until the program ends, so the reference stays
// valid, and C++ makes that first construction thread-safe. Product ids are unique, so a changed
// first price reaches exactly one product in each price model.
const std::vector<TDemoProduct>& Products()
{
    static const std::vector<TDemoProduct> products = {
        {1, 1010, "P10", "Prints 10 x 15 cm", 152, 102, 12, 48, {{1, 19, 0, false}, {50, 15, 0, false}, {200, 12, 0, false}},
         {{1, 22, 0, false}, {50, 18, 0, false}, {200, 14, 0, false}}},
        {1, 1011, "P11G", "Prints 11 x 15 cm glossy", 150, 110, 12, 48, {{1, 25, 0, false}, {50, 20, 0, false}}, {}},
        {1, 1012, "P11M", "Prints 11 x 15 cm matt", 150, 110, 12, 48, {{1, 25, 0, false}, {50, 20, 0, false}}, {}},
        {1, 1013, "P13", "Prints 13 x 18 cm", 178, 127, 12, 48, {{1, 39, 0, false}, {50, 32, 0, false}}, {}},
        // A pack of 10 for 1.99, each further piece 0.15.
        {1, 1020, "PPOCKET", "Pocket prints 6 x 8 cm", 80, 60, 12, 48, {{1, 0, 199, false}, {11, 15, 0, false}}, {}},
        {1, 1090, "DVD", "Picture DVD", 0, 0, 0, 72, {{1, 990, 0, false}}, {}},
        // The trial offer's price holds only while it is the cart's one product.
        {1, 1900, "TRIAL20", "20 prints 10 x 15 cm", 152, 102, 12, 48, {{1, 19, 0, false}, {20, 10, 0, true}}, {}},
        {2, 1030, "PAN30", "Panorama 10 x 30 cm", 305, 102, 12, 72, {{1, 99, 0, false}, {10, 89, 0, false}}, {}},
        {2, 1031, "BANNER", "Banner 30 cm high", 1200, 300, 8, 96, {{1, 1490, 0, false}}, {}},
        {3, 2040, "CV3040", "Canvas 30 x 40 cm", 400, 300, 8, 120, {{1, 2990, 0, false}}, {}},
        {3, 2041, "CV4060", "Canvas 40 x 60 cm", 600, 400, 8, 120, {{1, 3990, 0, false}}, {}},
        {3, 2042, "CV5070", "Canvas 50 x 70 cm", 700, 500, 8, 120, {{1, 4990, 0, false}}, {}},
        {3, 2060, "PO3040M", "Poster 30 x 40 cm, matt", 400, 300, 8, 120, {{1, 1490, 0, false}}, {}},
        {3, 2061, "PO3040G", "Poster 30 x 40 cm, glossy", 400, 300, 8, 120, {{1, 1490, 0, false}}, {}},
        {3, 2062, "PO4060M", "Poster 40 x 60 cm, matt", 600, 400, 8, 120, {{1, 1990, 0, false}}, {}},
        {3, 2063, "PO4060G", "Poster 40 x 60 cm, glossy", 600, 400, 8, 120, {{1, 1990, 0, false}}, {}},
        {3, 2050, "CARDB", "Birthday card", 148, 105, 12, 72, {{1, 149, 0, false}, {10, 129, 0, false}, {50, 99, 0, false}}, {}},
        {3, 2051, "CARDBB", "Birthday card blue", 148, 105, 12, 72, {{1, 149, 0, false}, {10, 129, 0, false}, {50, 99, 0, false}}, {}},
        {4, 3010, "CALA4W", "Wall calendar A4 white", 297, 210, 12, 96, {{1, 1990, 0, false}, {5, 1790, 0, false}}, {}},
        {4, 3011, "CALA4B", "Wall calendar A4 black", 297, 210, 12, 96, {{1, 1990, 0, false}, {5, 1790, 0, false}}, {}},
        {4, 3020, "CALDESK", "Desk calendar", 210, 105, 12, 96, {{1, 1290, 0, false}}, {}},
        {5, 4010, "PB21S", "Photo book 21 x 21 cm, 24 to 60 pages", 210, 210, 12, 120, {{1, 2490, 0, false}}, {}},
        {5, 4011, "PB21L", "Photo book 21 x 21 cm, 62 to 100 pages", 210, 210, 12, 120, {{1, 3990, 0, false}}, {}},
        {5, 4020, "PBA4L", "Photo book A4 landscape, 24 to 60 pages", 297, 210, 12, 120, {{1, 2990, 0, false}}, {}},
        {5, 4021, "PBA4LL", "Photo book A4 landscape, 62 to 100 pages", 297, 210, 12, 120, {{1, 4490, 0, false}}, {}},
        {5, 4030, "PBA4P", "Photo book A4 portrait, 24 to 60 pages", 210, 297, 12, 120, {{1, 2990, 0, false}}, {}},
        {6, 5010, "DVDSHOW", "DVD slide show", 0, 0, 0, 96, {{1, 1490, 0, false}}, {}},
    };
    return products;
}

struct TDemoFee {
    const char* PriceModel;
    long ShippingID;
    long Class; // 0: every class
    // The triples lie flat in one list: {0, 390, 0, 5000, 0, 0} is 3.90 from a sum of 0 and
    // nothing from 50.00.
    std::vector<long> Tiers; // sum, price, quantity triples
};

// Mail is free from an order value of 50.00 (prints) or 75.00 (products); the store is free.
const std::vector<TDemoFee>& Fees()
{
    // The shipping ids pair with those in Payments(): "wipe" has 1 to 4 in both tables, "wipe_cd"
    // only 2. Change the two together.
    static const std::vector<TDemoFee> fees = {
        {"wipe", 1, 1, {0, 390, 0, 5000, 0, 0}},   {"wipe", 1, 2, {0, 390, 0, 5000, 0, 0}},
        {"wipe", 1, 3, {0, 490, 0, 7500, 0, 0}},   {"wipe", 1, 4, {0, 490, 0, 7500, 0, 0}},
        {"wipe", 1, 5, {0, 490, 0, 7500, 0, 0}},   {"wipe", 2, 0, {0, 0, 0}},
        {"wipe", 3, 0, {0, 590, 0}},               {"wipe", 4, 0, {0, 1290, 0}},
        {"wipe_cd", 2, 0, {0, 0, 0}},
    };
    return fees;
}

// One row joins one payment method to one way of shipping, so a method offered with several is
// repeated: payment 3 has rows for shipping 1, 3 and 4.
struct TDemoPayment {
    const char* PriceModel;
    long PaymentID;
    long ShippingID;
    const char* Name;
    bool DeviatingShippingAddress;
    // {0, 150, 10000, 0} means 1.50 from a sum of 0 and nothing from 100.00. With an empty list
    // the method is written without any "paymentFees".
    std::vector<long> Fees; // sum, price pairs
};

const std::vector<TDemoPayment>& Payments()
{
    static const std::vector<TDemoPayment> payments = {
        {"wipe", 3, 1, "Credit card", true, {}},
        {"wipe", 3, 3, "Credit card", true, {}},
        {"wipe", 3, 4, "Credit card", true, {}},
        {"wipe", 2, 1, "Invoice", false, {0, 150, 10000, 0}},
        {"wipe", 2, 3, "Invoice", false, {0, 150, 10000, 0}},
        {"wipe", 6, 1, "Cash on delivery", true, {0, 500}},
        {"wipe", 9, 1, "Online payment", false, {}},
        {"wipe", 1, 2, "Payment at pickup", false, {}},
        {"wipe_cd", 1, 2, "Payment at pickup", false, {}},
    };
    return payments;
}

// Adds one "prices" element per tier, in list order, to whatever element the caller has open. The
// caller closes that one.
void WriteTiers(TWireWriter& out, const std::vector<TTier>& tiers)
{
    for (const TTier& tier : tiers) {
        out.Open("prices").Field("quantity", tier.Quantity).Field("price", tier.Price);
        out.Flag("exclusive", tier.Exclusive).Field("offset", tier.Offset).Field("price_type", "");
        out.Close();
    }
}

std::string Lower(std::string text)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // the bytes of UTF-8 umlauts are where char is signed. In the C locale only ASCII letters
    // change.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

} // namespace

// Writes the tables as flat groups: classes, products, base fees, payment methods, shipping fees,
// card brands, discount. Rows refer to each other only by priceModelID, productClassID and
// shippingID, so an id changed in one table must be changed in the others.
void WriteDemoShopModel(TWireWriter& out, const std::map<long, long>& firstPrices)
{
    for (const char* model : kPriceModels)
        for (const TDemoClass& productClass : kClasses) {
            out.Open("productClasses").Field("priceModelID", model).Field("productClassID", productClass.ClassID);
            out.Field("titleKey", productClass.TitleKey).Field("exportName", productClass.ExportName);
            out.Field("sortIndex", productClass.ClassID).Field("classMixID", productClass.ClassMix);
            out.Field("partialDeliveryID", productClass.PartialDelivery).Close();
        }
    for (const char* model : kPriceModels)
        for (const TDemoProduct& product : Products()) {
            // The comparison goes through std::string because two char pointers would compare
            // addresses, not text.
            const bool cd = std::string(model) == "wipe_cd";
            out.Open("assortment").Field("priceModelID", model).Field("productClassID", product.ClassID);
            out.Field("productID", product.ProductID).Field("abstractName", product.AbstractName);
            out.Field("internationalizedName", product.Name).Field("printWidth", product.Width);
            out.Field("printHeight", product.Height).Field("deliveryPeriod", product.DeliveryHours);
            out.Field("printDotsPerMM", product.DotsPerMM);
            // This is a copy, since the first price may be replaced below and the shared list must
            // keep its own. With 1010 set to 21, "wipe" gets 21, 15, 12 and "wipe_cd" gets 21, 18,
            // 14.
            std::vector<TTier> tiers = cd && !product.CDTiers.empty() ? product.CDTiers : product.Tiers;
            const auto changed = firstPrices.find(product.ProductID);
            // Only Price is replaced; Quantity, Offset and the later tiers stay. The check for an
            // empty list is needed because front() is undefined on one.
            if (changed != firstPrices.end() && !tiers.empty())
                tiers.front().Price = changed->second;
            WriteTiers(out, tiers);
            out.Close();
        }
    // Editing costs: the same for both order kinds for books, cheaper in the store for pictures.
    const struct {
        const char* Model;
        long Class;
        long Price;
    } baseFees[] = {{"wipe", 3, 200}, {"wipe_cd", 3, 100}, {"wipe", 5, 150}, {"wipe_cd", 5, 150}};
    for (const auto& fee : baseFees)
        out.Open("baseFees").Field("priceModelID", fee.Model).Field("productClassID", fee.Class)
            .Field("sum", 0L).Field("price", fee.Price).Close();
    for (const TDemoPayment& payment : Payments()) {
        out.Open("paymentMethods").Field("paymentID", payment.PaymentID).Field("productClassID", 0L);
        out.Field("priceModelID", payment.PriceModel).Field("shippingID", payment.ShippingID);
        out.Field("internationalizedName", payment.Name).Flag("deviatingShippingAddress", payment.DeviatingShippingAddress);
        // Written as i + 1 < size() because size() - 1 would wrap around to a huge number for the
        // methods without fees. An odd value at the end is skipped.
        for (size_t i = 0; i + 1 < payment.Fees.size(); i += 2)
            out.Open("paymentFees").Field("sum", payment.Fees[i]).Field("price", payment.Fees[i + 1]).Close();
        out.Close();
    }
    for (const TDemoFee& fee : Fees()) {
        for (const TDemoClass& productClass : kClasses) {
            // Class 0 passes for every class, so the four rows with it give 24 elements and the
            // five others one each, 29 in all.
            if (fee.Class != 0 && fee.Class != productClass.ClassID)
                continue;
            out.Open("shippingFees").Field("shippingID", fee.ShippingID).Field("productClassID", productClass.ClassID);
            out.Field("priceModelID", fee.PriceModel);
            for (size_t i = 0; i + 2 < fee.Tiers.size(); i += 3)
                out.Open("prices").Field("sum", fee.Tiers[i]).Field("price", fee.Tiers[i + 1])
                    .Field("quantity", fee.Tiers[i + 2]).Close();
            out.Close();
        }
    }
    const struct {
        long ID;
        const char* Title;
        const char* Name;
    } brands[] = {{1, "VISA", "VISA"}, {2, "MasterCard", "MASTER"}, {3, "American Express", "AMEX"}};
    // The brands are written for "wipe" alone, the one price model whose payment rows include the
    // credit card.
    for (const auto& brand : brands)
        out.Open("creditCardBrands").Field("ID", brand.ID).Field("internationalTitle", brand.Title)
            .Field("abstractName", brand.Name).Field("priceModelID", "wipe").Close();
    // Five percent from an order sum of 100.00, for "wipe" only; "wipe_cd" gets no discount
    // element.
    out.Open("sumDiscounts").Field("priceModelID", "wipe").Field("sum", 10000L).Field("discountType", "PERCENT")
        .Field("value", 5L).Close();
}

TDemoCoupon FindDemoCoupon(const std::string& code)
{
    // A hex escape runs on as long as hex digits follow. The "s" after \xB6 ends it here; a letter
    // from a to f would need the literal split in two.
    static const std::vector<TDemoCoupon> coupons = {
        {"SOMMER5", 0, 500, "ORDERVAL,SHIPPING", ""},
        {"VERSANDFREI", 0, 0, "SHIPPING", ""},
        {"WINTER2025", 302, 0, "", "Der Gutschein ist abgelaufen."},
        {"EINGELOEST", 303, 0, "", "Der Gutschein wurde bereits eingel\xC3\xB6st."},
    };
    for (const TDemoCoupon& coupon : coupons)
        if (coupon.Code == code)
            return coupon;
    // The code asked for is returned in the answer. Case counts, so "sommer5" ends up here too.
    return {code, 300, 0, "", "Unbekannter Gutscheincode."};
}

// Empty arguments are ignored and the others must all match: zip "50" finds L100 and L200, but zip
// "50" with city "Hamburg" finds nothing. All five are strings, so the compiler won't notice two
// swapped.
std::vector<TDemoStore> FindDemoStores(const std::string& zip, const std::string& city, const std::string& shopID,
                                       const std::string& externalID, const std::string& locationID)
{
    // The rows follow the member order of TDemoStore, location id, external id, shop id, which is
    // the reverse of the order of these parameters.
    static const std::vector<TDemoStore> stores = {
        {"L100", "F-0815", "S1", "Fotostudio am Dom", "Domkloster 4", "50667", "K\xC3\xB6ln", "DE",
         "dom@example.com", "0221 100100", "0221 100101"},
        {"L200", "F-0816", "S2", "Foto Ehrenfeld", "Venloer Str. 300", "50823", "K\xC3\xB6ln", "DE",
         "ehrenfeld@example.com", "0221 200200", ""},
        {"L300", "F-0900", "S3", "Fotohaus Altona", "Ottenser Hauptstr. 10", "22765", "Hamburg", "DE",
         "altona@example.com", "040 300300", ""},
    };
    std::vector<TDemoStore> found;
    for (const TDemoStore& store : stores) {
        bool match = true;
        // compare() stops at the end of the store's zip code, so a longer search text such as
        // "506670" is simply unequal to "50667".
        if (!zip.empty())
            match = match && store.ZipCode.compare(0, zip.size(), zip) == 0;
        if (!city.empty())
            match = match && Lower(store.City) == Lower(city);
        if (!shopID.empty())
            match = match && store.ShopID == shopID;
        if (!externalID.empty())
            match = match && store.ExternalID == externalID;
        if (!locationID.empty())
            match = match && store.LocationID == locationID;
        if (match)
            found.push_back(store);
    }
    return found;
}

} // namespace woc::labserver
