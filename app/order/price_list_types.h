#pragma once

// Price list and protocol feature records shared by the order interface, the protocols, the
// HTML price list generator and the application object. Plain copyable values: the order
// interface copies them across its worker threads.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <utility>
#include <vector>

namespace woc {

class TProductItemList;

// What the active protocol supports (answer of the protocol's feature query).
struct TProtocolFeatures {
    bool SecurityQuestion = false;        // password recovery by a security question
    bool BillingAddress = false;          // separate billing address on the order summary
    bool AlternativeLoginName = false;    // the account may carry its own login name
    bool CouponInCartCalculation = false; // coupons checked by the cart calculation
    bool BaseFees = false;                // base fees are displayed
    bool OrderResume = false;             // interrupted online orders can be resumed
    bool OrderSequences = false;          // the cart may split into order sequences
    bool FreeOrderPayment = false;        // an order of value 0 gets the free payment type

    bool operator==(const TProtocolFeatures&) const = default;
};

// Prices or thresholds in currency units.
using TPriceList = std::vector<float>;

// One price and its mark (a discount or exclusive price).
struct TPriceEntry {
    float Price = 0.0f;
    bool Marked = false;

    bool operator==(const TPriceEntry&) const = default;
};
using TPrices = std::vector<TPriceEntry>;

// A discount level and the quantity it starts at.
struct TDiscountLevel {
    int32_t Level = 0;
    int32_t MinQuantity = 0;

    bool operator==(const TDiscountLevel&) const = default;
};
using TDiscountLevelList = std::vector<TDiscountLevel>;
using TPriceListDiscountLevel = TDiscountLevelList;
using TDiscountThresholds = std::vector<float>;

struct TPriceListProductGroup {
    QString GroupId;
    QString Description; // the group's price list description
};

// One price row: Prices[0] is the normal price, Prices[k + 1] applies from Levels[k].
struct TPriceInformation {
    TPrices Prices;
    QString Name;
    bool Hidden = false;
    TPriceListDiscountLevel Levels;
};
using TPriceInformationList = std::vector<TPriceInformation>;

struct THandlingInformation {
    float Price = 0.0f; // in cents
    QString Text;
};
using THandlingInformationList = std::vector<THandlingInformation>;

// One shipping row.
struct TDeliveryInformation {
    QString Name;
    bool Online = false; // online order; otherwise a disc order
    bool Visible = false;
    bool ShowSource = false; // append the order kind to the name
    TDiscountThresholds Thresholds;
    TPriceList Prices;
};
using TDeliveryInformationList = std::vector<TDeliveryInformation>;

// One product row: a top-level product group.
struct TPriceListProduct {
    QString DisplayName;
    QString SubgroupName; // shown as the group's title
    bool Package = false; // the group is offered as one package
    TPriceListProductGroup Group;
    TPriceInformationList PriceRows;
    THandlingInformationList Handling;
    TDeliveryInformationList Deliveries;
    bool Tiered = false; // quantity prices; false for pack-priced groups
};
using TPriceListProducts = std::vector<TPriceListProduct>;

// Parameters of one price list generation, filled by the application.
struct TPriceListParams {
    int32_t Width = 0;                          // pixels the table may use
    const TProductItemList* Products = nullptr; // the catalogue's top-level groups (not owned)
    QStringList GroupFilter;                    // when not empty, only these groups
    bool ShowKeyAccountInfo = false;
    bool SeparateShippingInfo = false;
    bool ShowShippingInfoHeader = false;
    bool SortedDeliveryCharges = false;
    bool CollapseShippingLevels = false;
    QString StyleSheet; // CSS; empty for none
};

} // namespace woc
