// The WIPE shop model cache file (WSM.dat): read as a data file, its TShopModel read by the wire
// rules, and every price the program takes from it looked up: tiers of each product, shipping
// fee tiers, the shipping charges under both rules, sequences of classes.
#include "fuzz/fuzz_target.h"

#include "foundation/errors/woc_error.h"
#include "foundation/xml/xml_dom.h"
#include "ordering/wipe/swp_serializer.h"
#include "ordering/wipe/wipe_containers.h"
#include "ordering/wipe/wipe_helpers.h"
#include "ordering/wipe/wipe_protocol_config.h"
#include "ordering/wipe/wipe_shop_model.h"

#include <exception>
#include <stdexcept>

WOC_FUZZ_TARGET(wipe_shop_model)
{
    woc::fuzz::EnsureFuzzEnvironment();
    static const std::unique_ptr<woc::TXMLDocument> settings = [] {
        woc::RegisterWIPEContainerClasses();
        return woc::TXMLDocument::Parse("<x><product_group_xchg><group id=\"Prints\" product_class_id=\"1\"/>"
                                        "<group id=\"Books\" product_class_id=\"5\"/></product_group_xchg></x>");
    }();
    static const woc::TWIPEProtocolConfig config(settings.get());
    const std::unique_ptr<woc::TXMLDocument> document = woc::fuzz::ReadDataFileDocument(data, size);
    if (!document)
        return 0;
    std::shared_ptr<woc::wipe::TShopModel> container;
    try {
        container = woc::TSWPDeserializer(document->DocumentElement()).ResultAs<woc::wipe::TShopModel>();
    } catch (const woc::ESWPError&) {
        return 0; // no registered class, an unconvertible value
    } catch (const woc::EWOCException&) {
        return 0; // a product price outside the valid range refuses the model
    }
    if (!container)
        return 0;
    const auto model = std::make_shared<const woc::TWIPEXchgShopModel>(container);
    std::vector<std::shared_ptr<woc::wipe::TProduct>> classProducts;
    std::vector<double> amounts;
    std::vector<int32_t> quantities;
    for (const auto& product : container->assortment) {
        if (!product)
            continue;
        for (const int32_t quantity : {-1, 0, 1, 10, 1000000})
            for (const bool single : {false, true})
                (void)woc::TWIPEXchgShopModel::GetPrice(*product, quantity, single);
        int32_t from = -1;
        for (int guard = 0; guard < 10000; ++guard) {
            const auto next = woc::NextPriceTier(from, product->prices);
            if (!next)
                break;
            from = next->quantity;
        }
        (void)model->FindProduct(product->priceModelID, product->productClassID, product->productID);
        (void)model->FindProductClass(model->DefaultPriceModel, product->productClassID);
        if (classProducts.size() < 4) {
            classProducts.push_back(product);
            amounts.push_back(12.5 * double(classProducts.size()));
            quantities.push_back(int32_t(classProducts.size()) * 7);
        }
    }
    for (const auto& fee : container->shippingFees) {
        if (!fee)
            continue;
        try {
            (void)model->FindShippingFeePrice(*fee, 3, 49.99);
        } catch (const std::runtime_error&) {
            // "No shipping fee defined."
        }
        (void)model->FindShippingFee(fee->priceModelID, fee->productClassID, woc::kWIPEAnyShippingID);
    }
    for (const bool possibleFees : {false, true}) {
        woc::TWOCShippingChargesList charges;
        try {
            model->CalcShippingCharges(classProducts, amounts, charges, config, quantities, possibleFees);
        } catch (const std::runtime_error&) {
            // no tier for a fee, an unknown price model of a record
        }
    }
    return 0;
}
