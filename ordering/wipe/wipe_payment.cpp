// The WIPE coupon check and store search (server requests), and the payment methods, card
// brands, payment fees, base fees and shipping-address rules of the shop model.
#include "ordering/wipe/wipe_protocol.h"

#include "app/cart/cart.h"
#include "app/cart/cart_item_data.h"
#include "app/core/app_settings.h"
#include "app/core/settings_source.h"
#include "app/order/order_workflow.h"
#include "app/order/protocol_host.h"
#include "app/order/registration_fields.h"
#include "foundation/errors/woc_error.h"
#include "ordering/wipe/wipe_cart_calc.h"
#include "ordering/wipe/wipe_helpers.h"
#include "ordering/wipe/wipe_protocol_config.h"
#include "ordering/wipe/wipe_shop_model.h"
#include "ordering/wipe/wipe_xchg_article.h"

#include <algorithm>

namespace woc {

namespace {

constexpr char kCouponTag[] = "WIPE.TWIPE.CheckComplexCoupon";
constexpr char kStoresTag[] = "WIPE.TWIPE.GetPickupStoreList";

// Coupon answer codes the protocol reads itself.
constexpr int32_t kWIPECouponUnknown = 300;
constexpr int32_t kWIPECouponInvalid = 302;
constexpr int32_t kErrorCouponInvalid = 160;
constexpr int32_t kErrorPickupStoreNotFound = 142;

// Required registration fields (bits counted from 1).
constexpr uint32_t kFieldLastName = 1u << 0;
constexpr uint32_t kFieldFirstName = 1u << 1;
constexpr uint32_t kFieldStreet = 1u << 2;
constexpr uint32_t kFieldZipCode = 1u << 3;
constexpr uint32_t kFieldCity = 1u << 4;

// The delivery types a payment type may be used with under the fixed rule.
TDeliveryTypeList FixedDeliveryTypes(int32_t paymentType)
{
    // Paying at pickup makes sense only for goods collected in a store, so it is offered with that
    // delivery type alone.
    if (paymentType == kPaymentPickup)
        return {dtPickupAtStore};
    if (paymentType == kPaymentCreditCard || paymentType == kPaymentDebit || paymentType == kPaymentBill
        || paymentType == kPaymentCashOnDelivery || (paymentType >= kPaymentWebFirst && paymentType <= kPaymentWebLast)
        || paymentType == kPaymentFreeOrder)
        return {dtPostalDelivery, dtDHL, dtDHLExpress};
    // A payment type outside the rule gets dtUnknown instead of an empty list, so a search for a
    // real delivery type does not find it.
    return {dtUnknown};
}

} // namespace

// ---- Coupons ----

void TWIPE::ResetCoupon(TWOCCoupon& coupon)
{
    // With the code emptied, CheckComplexCoupon returns before it opens a session, so a coupon
    // reset here is not sent to the server.
    coupon.Article = nullptr;
    coupon.Code.clear();
    coupon.Value = 0;
}

// This protocol needs the cart to judge a coupon, so the check without one is refused; use
// CheckComplexCoupon.
void TWIPE::CheckCoupon(TWOCCoupon&) { RaiseNotSupported("WIPE.CC"); }

void TWIPE::CheckComplexCoupon(TComplexCouponCheck& check)
{
    if (!check.Cart || !check.Coupon || check.Coupon->Code.isEmpty())
        return;
    // Sends the coupon code with the cart's products, quantities and shipping ID, and writes the
    // server's answer back into the caller's coupon. Refusal codes from the server become
    // exceptions.
    RunTagged(kCouponTag, [&] {
        CreateSession(false, true);
        // CreateSession can end with the request aborted instead of an exception, so this is
        // tested before a session is demanded.
        if (IsAborted())
            return;
        const std::shared_ptr<wipe::TSession> session = RequireWIPESession(kCouponTag);
        wipe::TCouponValidationData request;
        request.sessionID = session->sessionID;
        request.wipeVersion = session->wipeVersion;
        request.couponCode = check.Coupon->Code;
        request.shippingID = DeliveryTypeToShippingID(check.DeliveryType);
        QByteArray lastPriceModel;
        for (const TCartItemData* item : check.Cart->Items()) {
            const TWIPEXchgArticle* article = WIPEArticleOfItem(item);
            const std::shared_ptr<wipe::TProduct> product = article ? article->GetProduct() : nullptr;
            auto position = std::make_shared<wipe::TOrderPosition>();
            // The shop model's product gives the number; failing that, the article's own number is
            // used, and 0 if the item has no WIPE article. The item is sent in either case.
            position->productID = product ? product->productID : (article ? article->ProductID : 0);
            position->quantity = item->Quantity;
            request.orderPositions.push_back(std::move(position));
            // Overwritten for each item, so the last one in the cart decides. If that one has no
            // product, the text is empty again and the default below applies, as it does for an
            // empty cart.
            lastPriceModel = product ? product->priceModelID : QByteArray();
        }
        if (lastPriceModel.isEmpty())
            lastPriceModel = RequireShopModel()->DefaultPriceModel;
        request.priceModelID = lastPriceModel;

        const TWIPEContainerPtr answer =
            InvokeRemoteMethod("checkCoupon", request, "Verifying gift certificate code.", true);
        // No answer or an abort leaves the caller's coupon as it was.
        if (!answer || IsAborted())
            return;
        const auto coupon = std::dynamic_pointer_cast<wipe::TCoupon>(answer);
        if (!coupon)
            throw EWOCException::CreateCode(kErrorCommunication, kCouponTag,
                                            "Unexpected answer container " + answer->ClassInfo().ClassName);
        TWOCCoupon& target = *check.Coupon;
        // Built up afresh from 0, so nothing remains from an earlier check. The words are searched
        // for within the text: a type containing both ORDERVAL and SHIPPING sets both bits.
        target.ReductionTargets = 0;
        if (coupon->reductionType.contains("ORDERVAL"))
            target.ReductionTargets |= kCouponReducesOrderValue;
        if (coupon->reductionType.contains("PAYMENT"))
            target.ReductionTargets |= kCouponReducesPaymentFee;
        if (coupon->reductionType.contains("BASE"))
            target.ReductionTargets |= kCouponReducesBaseFee;
        if (coupon->reductionType.contains("SHIPPING"))
            target.ReductionTargets |= kCouponReducesShipping;
        target.ResetMark = false;
        target.Validated = true;
        // The server counts in hundredths and the cart wants a reduction as a negative amount: 500
        // becomes -5.0. An answer of 0 or less leaves the former value in place.
        if (coupon->value > 0)
            target.Value = -(coupon->value / 100.0);
        // These two codes are turned into the program's own errors, with the server's text as
        // detail. Other codes raise nothing here.
        if (coupon->errorCode == kWIPECouponUnknown || coupon->errorCode == kWIPECouponInvalid)
            throw EWOCException::CreateCode(coupon->errorCode == kWIPECouponUnknown ? kErrorCouponUnknown
                                                                                    : kErrorCouponInvalid,
                                            kCouponTag, coupon->internationalizedErrorMessage);
    });
}

// ---- Stores ----

void TWIPE::GetPickupStoreList(TWOCPickupStoreList& stores, const QByteArray& zipCode, const QByteArray& locationId,
                               const QByteArray& externalId, const QByteArray& shopId, const QByteArray& city)
{
    // Zip code and city together count as one criterion. Zip and city give 1 and pass; zip and
    // shop ID give 2 and are refused before a session is opened. With no criterion at all the
    // search still goes out.
    const int criteria = int(!zipCode.isEmpty() || !city.isEmpty()) + int(!shopId.isEmpty()) +
                         int(!externalId.isEmpty()) + int(!locationId.isEmpty());
    if (criteria > 1)
        throw EWOCException::CreateCode(kErrorGeneral, "W.GPSL", {},
                                        QStringLiteral("Only 1 parameter allowed (except city and zip)"));
    RunTagged(kStoresTag, [&] {
        // Emptied first, so an abort leaves the caller an empty list and not the result of an
        // earlier search.
        stores.clear();
        CreateSession(false, true);
        if (IsAborted())
            return;
        const std::shared_ptr<wipe::TSession> session = RequireWIPESession(kStoresTag);
        wipe::TLocationSearch request;
        request.sessionID = session->sessionID;
        request.wipeVersion = session->wipeVersion;
        request.zip = zipCode;
        request.city = city;
        request.shopID = shopId;
        request.externalID = externalId;
        request.locationID = locationId;
        const TWIPEContainerPtr answer =
            InvokeRemoteMethod("getLocationList2", request, "Preparing branch list.", true);
        if (!answer || IsAborted())
            return;
        // The server may answer with either of two containers, both holding the same kind of list.
        // The pointer looks into the answer, which stays alive until the end of this block.
        const wipe::TLocationArray* locations = nullptr;
        if (const auto search = std::dynamic_pointer_cast<wipe::TLocationSearch>(answer))
            locations = &search->locations;
        else if (const auto list = std::dynamic_pointer_cast<wipe::TLocations>(answer))
            locations = &list->locations;
        else
            throw EWOCException::CreateCode(kErrorCommunication, kStoresTag,
                                            "Unexpected answer container " + answer->ClassInfo().ClassName);
        for (const auto& location : *locations) {
            if (!location)
                continue;
            TWOCPickupStore store;
            store.locationID = location->locationID;
            store.externalBranchID = location->externalID;
            store.locationName = location->locationName;
            store.street = location->street;
            store.zipCode = location->zipCode;
            store.city = location->city;
            store.email = location->eMailAddress;
            store.phoneNumber = location->phoneNumber;
            store.faxNumber = location->faxNumber;
            stores.push_back(store);
        }
        // Someone asking for one particular branch gets an error if it is not found. For the other
        // searches an empty list is a normal result.
        if (!externalId.isEmpty() && stores.empty())
            throw EWOCException::CreateCode(kErrorPickupStoreNotFound, kStoresTag);
    });
}

// ---- Payment methods and fees ----

void TWIPE::GetPaymentInfoList(TWOCPaymentInfoList& payments, const TWOCOrder& order)
{
    RunTagged("WIPE.TWIPE.GetPaymentInfoList", [&] {
        payments.clear();
        const TWIPEShopModelPtr model = RequireShopModel();
        // Online orders pay under the online price model, others under "wipe_cd"; a shop priced
        // only under "default" offers its methods there.
        const QByteArray priceModel = order.OnlineOrder ? model->PriceModelFor(kWIPEPriceModelOnline)
                                      : model->HasWipeCD ? QByteArray(kWIPEPriceModelWipeCD)
                                                         : model->DefaultPriceModel;
        const int32_t shippingID = DeliveryTypeToShippingID(order.DeliveryType);
        // Chooses how delivery types are assigned: from the shop model's shipping IDs if set,
        // otherwise from FixedDeliveryTypes.
        const bool dynamicRule = Settings().BoolSetting("dynamic_delivery_type_assignment", false);
        for (const auto& method : model->Model->paymentMethods) {
            // Price model and shipping ID must both match, so the list holds only methods for this
            // order's delivery type.
            if (!method || method->priceModelID != priceModel || method->shippingID != shippingID)
                continue;
            const QByteArray id = QByteArray::number(method->paymentID);
            auto entry = std::find_if(payments.begin(), payments.end(),
                                      [&id](const TWOCPaymentInfo& info) { return info.Id == id; });
            // Under the fixed rule the first entry for a payment ID already has its full list of
            // delivery types, so a second one adds nothing.
            if (entry != payments.end() && !dynamicRule)
                continue;
            if (entry == payments.end()) {
                TWOCPaymentInfo info;
                info.Id = id;
                info.Name = method->internationalizedName;
                info.PaymentType = static_cast<uint8_t>(WIPEPaymentIDToPaymentType(method->paymentID));
                if (!dynamicRule)
                    info.DeliveryTypes = FixedDeliveryTypes(info.PaymentType);
                payments.push_back(info);
                // push_back may move the vector's storage and end() has changed, so the iterator
                // is taken anew before it is used below.
                entry = payments.end() - 1;
            }
            if (dynamicRule) {
                const TDeliveryType type = ShippingIDToDeliveryType(method->shippingID);
                // Several entries of the model may lead to the same payment ID; the search keeps a
                // delivery type from being listed twice.
                if (std::find(entry->DeliveryTypes.begin(), entry->DeliveryTypes.end(), type) ==
                    entry->DeliveryTypes.end())
                    entry->DeliveryTypes.push_back(type);
            }
        }
    });
}

void TWIPE::GetCreditCardTypeList(TWOCCreditCardTypeList& cardTypes)
{
    cardTypes.clear();
    const TWIPEShopModelPtr model = RequireShopModel();
    for (const auto& brand : model->Model->creditCardBrands) {
        // Brands are listed once per price model, and taking those of the default one avoids
        // repeats.
        if (!brand || brand->priceModelID != model->DefaultPriceModel)
            continue;
        TWOCCreditCardType type;
        type.DisplayString = brand->internationalTitle;
        type.Brand = QByteArray::number(brand->ID);
        cardTypes.push_back(type);
    }
}

double TWIPE::GetPaymentFee(uint8_t paymentType, double orderValue)
{
    const TWIPEShopModelPtr model = RequireShopModel();
    int32_t fee = 0;
    for (const auto& method : model->Model->paymentMethods) {
        if (!method || method->priceModelID != model->DefaultPriceModel || method->paymentFees.empty())
            continue;
        // No payment type matches -1, and a method whose ID cannot be mapped is passed over
        // instead of ending the whole search.
        int32_t type = -1;
        try {
            type = WIPEPaymentIDToPaymentType(method->paymentID);
        } catch (const EWIPEMappingError&) {
            continue; // a method the program cannot offer has no fee for it
        }
        if (type != paymentType)
            continue;
        // The last tier whose threshold is reached wins, so the tiers must come in ascending
        // order. With thresholds 0 and 5000 and prices 300 and 0, an order of 40.00 pays 3.00 and
        // one of 50.00 pays nothing. If no tier is reached, the fee is 0.
        for (const auto& tier : method->paymentFees)
            if (tier && tier->sum / 100.0 <= orderValue)
                fee = tier->price;
    }
    return fee / 100.0;
}

float TWIPE::GetBaseFee(int32_t value, const QByteArray& productGroupId)
{
    const TWIPEShopModelPtr model = RequireShopModel();
    const QByteArray priceModel = model->PriceModelFor(value);
    // Without a protocol configuration the unknown product class is looked up. The first fee
    // matching both price model and class is returned, and 0 if there is none.
    const int32_t classID = ProtocolConfig ? ProtocolConfig->GetProductClassID(productGroupId)
                                           : kWIPEUnknownProductClassID;
    for (const auto& fee : model->Model->baseFees)
        if (fee && fee->priceModelID == priceModel && fee->productClassID == classID)
            return static_cast<float>(fee->price);
    return 0;
}

bool TWIPE::SupportsShippingAddress(TDeliveryType paymentType)
{
    // Despite its type, the argument carries a payment type; it is cast back to a number here.
    // UsesShippingAddress makes the matching cast.
    const int32_t wipeID = PaymentTypeToWIPEPaymentID(static_cast<int32_t>(paymentType));
    const TWIPEShopModelPtr model = RequireShopModel();
    // The first method with this payment ID decides, whatever its price model. A payment the shop
    // does not have allows no separate address.
    for (const auto& method : model->Model->paymentMethods)
        if (method && method->paymentID == wipeID)
            return method->deviatingShippingAddress;
    return false;
}

bool TWIPE::UsesShippingAddress(TWOCOrder order)
{
    // The cheap conditions come first, so the shop model is needed only if the customer asked for
    // a separate address and the goods are not collected in a store.
    if (!order.User.SeparateShippingAddress || order.DeliveryType == dtPickupAtStore ||
        !SupportsShippingAddress(static_cast<TDeliveryType>(order.PaymentInfo.PaymentType)))
        return false;
    const uint32_t required = GetRequiredRegistrationFields();
    // The second address is the shipping address. If it is missing, an empty one stands in, which
    // then fails on the first required field.
    const TWOCUserAddress shipping =
        order.User.Addresses.size() > 1 ? order.User.Addresses[1] : TWOCUserAddress();
    const std::pair<uint32_t, const QByteArray*> fields[] = {
        {kFieldFirstName, &shipping.FirstName}, {kFieldLastName, &shipping.LastName},
        {kFieldStreet, &shipping.Street},       {kFieldZipCode, &shipping.ZipCode},
        {kFieldCity, &shipping.City},
    };
    // A field counts only if its bit is set in the required mask: an empty city refuses the
    // address if kFieldCity is required and is ignored otherwise. With none of the five required,
    // an empty address passes.
    for (const auto& [bit, value] : fields)
        if ((required & bit) && value->isEmpty())
            return false;
    return true;
}

bool TWIPE::IsPaymentAllowedForDelivery(uint8_t paymentType, TDeliveryType deliveryType)
{
    TWOCOrder order;
    const IProtocolHost* host = Host();
    // The order workflow's record; without a workflow an online order of the delivery type.
    if (!host || !host->CurrentOrder(order)) {
        order.OnlineOrder = true;
        order.DeliveryType = deliveryType;
    }
    TWOCPaymentInfoList payments;
    GetPaymentInfoList(payments, order);
    // Both conditions must hold for the same entry: the payment has to be offered for the order at
    // all, and its delivery types have to include the one asked for.
    for (const TWOCPaymentInfo& payment : payments)
        if (payment.PaymentType == paymentType &&
            std::find(payment.DeliveryTypes.begin(), payment.DeliveryTypes.end(), deliveryType) !=
                payment.DeliveryTypes.end())
            return true;
    return false;
}

void TWIPE::GetProtocolFeatures(TProtocolFeatures& features)
{
    features.SecurityQuestion = false;
    features.BillingAddress = true;
    // Depends on the operator's settings, and is off while no protocol configuration is loaded.
    features.AlternativeLoginName = ProtocolConfig && ProtocolConfig->Operator.SupportsUserAccAltData;
    features.CouponInCartCalculation = true;
    features.BaseFees = true;
    features.OrderResume = false;
    features.OrderSequences = true;
    features.FreeOrderPayment = true;
}

} // namespace woc
