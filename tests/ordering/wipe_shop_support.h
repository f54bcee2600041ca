/*
 * Builds WIPE shop data by hand and prepares the process-wide state that the shop tests run
 * against. The Make functions return newly allocated objects that a test puts into a
 * wipe::TShopModel, and InstallShopModel wraps such a model in a const snapshot. The base fixture
 * starts the WIPE unit per suite, then clears the process objects and the last error before a test
 * and again after it, because they outlive the fixture object. The server fixture adds a lab
 * server process shared by its suite and a second protocol object whose settings point to that
 * server.
 */
#pragma once
// Helpers of the WIPE shop tests: shop models built in code (products with tiers, classes,
// fees, payments) and a fixture with a WIPE protocol whose exchange settings map the groups
// "Prints" and "Teaser" to class 1, "PrintsPanorama" to class 2, "Mirelune" to 3, "Calendars" to
// 4 and "PhotoBooks" to 5, an application object for the settings, and a temporary data folder
// for the cache file.

#include "app/core/woc_app.h"
#include "foundation/files/path_macros.h"
#include "foundation/log/debug_config.h"
#include "foundation/net/ina.h"
#include "foundation/xml/stored_data.h"
#include "foundation/xml/xml_dom.h"
#include "ordering/wipe/wipe_containers.h"
#include "ordering/wipe/wipe_protocol.h"
#include "ordering/wipe/wipe_shop_model.h"
#include "ordering/wipe/wipe_unit.h"
#include "tests/common/test_util.h"
#include "tests/ordering/lab_server_process.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <initializer_list>
#include <memory>

namespace woc::test {

// Filled by position in braces, so the field order matters: {10, 40, true} is a tier from quantity
// 10 at price 40 that is exclusive.
struct TTierSpec {
    int32_t Quantity = 0;
    int32_t Price = 0;
    bool Exclusive = false;
    int32_t Offset = 0;
};

// Tiers are stored in the order given and are not sorted, because the price lookup depends on
// array order and a test passes {{50, 15}, {1, 19}} on purpose. An empty list gives a product
// without prices.
inline std::shared_ptr<wipe::TProduct> MakeShopProduct(const QByteArray& priceModel, int32_t classID, int32_t productID,
                                                       std::initializer_list<TTierSpec> tiers)
{
    auto product = std::make_shared<wipe::TProduct>();
    product->priceModelID = priceModel;
    product->productClassID = classID;
    product->productID = productID;
    product->abstractName = "A" + QByteArray::number(productID);
    // These four values are the same for every product made here; a test that depends on them has
    // to change the returned object.
    product->printWidth = 152;
    product->printHeight = 102;
    product->printDotsPerMM = 12;
    product->deliveryPeriod = 48;
    for (const TTierSpec& spec : tiers) {
        auto tier = std::make_shared<wipe::TProductPrice>();
        tier->quantity = spec.Quantity;
        tier->price = spec.Price;
        tier->exclusive = spec.Exclusive;
        tier->offset = spec.Offset;
        product->prices.push_back(std::move(tier));
    }
    return product;
}

// The last three arguments are plain integers, so swapping the mix and the partial delivery ID
// compiles without a warning.
inline std::shared_ptr<wipe::TProductClass> MakeShopClass(const QByteArray& priceModel, int32_t classID, int32_t mix,
                                                          int32_t partialDelivery)
{
    auto productClass = std::make_shared<wipe::TProductClass>();
    productClass->priceModelID = priceModel;
    productClass->productClassID = classID;
    productClass->classMixID = mix;
    productClass->partialDeliveryID = partialDelivery;
    return productClass;
}

// Unlike TTierSpec, the quantity comes last: {5000, 0, 0} is a tier by order value, free from
// 50.00, while {0, 900, 500} costs 900 from quantity 500.
struct TFeeTierSpec {
    int32_t Sum = 0;
    int32_t Price = 0;
    int32_t Quantity = 0;
};

inline std::shared_ptr<wipe::TShippingFee> MakeShippingFee(const QByteArray& priceModel, int32_t classID,
                                                           int32_t shippingID, std::initializer_list<TFeeTierSpec> tiers)
{
    auto fee = std::make_shared<wipe::TShippingFee>();
    fee->priceModelID = priceModel;
    fee->productClassID = classID;
    fee->shippingID = shippingID;
    for (const TFeeTierSpec& spec : tiers) {
        auto tier = std::make_shared<wipe::TShippingFeePrice>();
        tier->sum = spec.Sum;
        tier->price = spec.Price;
        tier->quantity = spec.Quantity;
        fee->prices.push_back(std::move(tier));
    }
    return fee;
}

// Each pair in fees is the sum first and the price second. Without the last two arguments the
// payment has no fees and no deviating address.
inline std::shared_ptr<wipe::TPayment> MakePayment(const QByteArray& priceModel, int32_t paymentID, int32_t shippingID,
                                                   bool deviatingAddress = false,
                                                   std::initializer_list<std::pair<int32_t, int32_t>> fees = {})
{
    auto payment = std::make_shared<wipe::TPayment>();
    payment->priceModelID = priceModel;
    payment->paymentID = paymentID;
    payment->shippingID = shippingID;
    payment->internationalizedName = "Payment " + QByteArray::number(paymentID);
    payment->deviatingShippingAddress = deviatingAddress;
    for (const auto& [sum, price] : fees) {
        auto fee = std::make_shared<wipe::TPaymentFee>();
        fee->sum = sum;
        fee->price = price;
        payment->paymentFees.push_back(std::move(fee));
    }
    return payment;
}

inline std::shared_ptr<wipe::TBaseFee> MakeBaseFee(const QByteArray& priceModel, int32_t classID, int32_t price)
{
    auto fee = std::make_shared<wipe::TBaseFee>();
    fee->priceModelID = priceModel;
    fee->productClassID = classID;
    fee->price = price;
    return fee;
}

// Makes the shop model current and answers it.
inline TWIPEShopModelPtr InstallShopModel(std::shared_ptr<wipe::TShopModel> model)
{
    // The returned pointer shares ownership, so the caller's snapshot stays alive even after
    // another model has become current.
    auto snapshot = std::make_shared<const TWIPEXchgShopModel>(std::move(model));
    SetCurrentWIPEShopModel(snapshot);
    return snapshot;
}

// Two groups share class 1, which lets a test see one class fee offered for more than one group.
inline constexpr char kShopTestGroups[] =
    "<product_group_xchg><group id=\"Prints\" product_class_id=\"1\"/><group id=\"Teaser\" product_class_id=\"1\"/>"
    "<group id=\"PrintsPanorama\" product_class_id=\"2\"/><group id=\"Mirelune\" product_class_id=\"3\"/>"
    "<group id=\"Calendars\" product_class_id=\"4\"/><group id=\"PhotoBooks\" product_class_id=\"5\"/>"
    "</product_group_xchg>";

class TWIPEShopTest : public ::testing::Test {
protected:
    // GoogleTest runs these per suite, not per test. A derived fixture that declares its own pair
    // hides them and has to call them itself.
    static void SetUpTestSuite() { InitializeWIPEUnit(); }
    static void TearDownTestSuite() { FinalizeWIPEUnit(); }

    void SetUp() override
    {
        ASSERT_TRUE(m_dataDir.isValid());
        QString folder;
        // {Data} leads to this test's own folder, so a cache file left by one test is not found by
        // the next.
        RegisterPathMacro(folder, QStringLiteral("{Data}"), m_dataDir.path());
        ClearWIPEProcessObjects();
        ClearLastWOCError();
        SetDefaultPassphrase("shop model test key");
        InitializeProtocol(m_wipe, QByteArray());
    }
    void TearDown() override
    {
        ClearWIPEProcessObjects();
        ClearLastWOCError();
        ClearPathMacros();
        // Undoes what a test loaded with LoadDebugConfigText, such as DisableEncrypting=1.
        ResetDebugConfig();
        SetDefaultPassphrase({});
    }

    // The exchange settings with the test's groups and, when given, a server.
    void InitializeProtocol(TWIPE& wipe, const QByteArray& serviceURL)
    {
        // The URL is pasted into attributes without escaping, so it must not contain quotes or
        // ampersands. An empty URL leaves out the whole protocol_config element, which gives a
        // protocol with groups but no server.
        QByteArray xml = "<xchgdef>";
        if (!serviceURL.isEmpty())
            xml += "<protocol_config type=\"wipe\" version=\"1.4\"><servers><server service_url=\"" + serviceURL +
                   "\" upload_url=\"" + serviceURL + "\"/></servers><operator id=\"4711\" locale=\"de_DE\"/>"
                   "</protocol_config>";
        xml += kShopTestGroups;
        xml += "</xchgdef>";
        m_settings.push_back(TXMLDocument::Parse(xml));
        wipe.Initialize(m_settings.back().get());
    }

    QTemporaryDir m_dataDir;
    TWOCApp m_app;
    // Owns the parsed documents, since Initialize receives a bare pointer. Members are destroyed
    // in reverse order, so declaring this before m_wipe keeps the documents alive longer than the
    // protocols, including m_online of the derived fixture.
    std::vector<std::unique_ptr<TXMLDocument>> m_settings;
    TWIPE m_wipe;
};

// A shop test against the lab server's WIPE side (HTTPS), reset for every test, with a protocol
// object that talks to it.
class TWIPEShopServerTest : public TWIPEShopTest {
protected:
    static void SetUpTestSuite()
    {
        TWIPEShopTest::SetUpTestSuite();
        s_server = std::make_unique<TLabServerProcess>(true);
        // A failed start is not reported here; the assertion in SetUp makes the tests fail
        // instead.
        if (s_server->Started())
            SetINATrustedCertificates(s_server->CertificatePem());
    }
    static void TearDownTestSuite()
    {
        SetINATrustedCertificates({});
        s_server.reset();
        TWIPEShopTest::TearDownTestSuite();
    }
    void SetUp() override
    {
        TWIPEShopTest::SetUp();
        ASSERT_TRUE(s_server->Started());
        // The server process lives as long as the suite, so a changed price or an injected fault
        // would otherwise carry over into the next test.
        GetINA()->PostXML(s_server->Url("/wipe/control/reset"), {});
        InitializeProtocol(m_online, s_server->Url("/wipe/service"));
    }

    static inline std::unique_ptr<TLabServerProcess> s_server;
    // Stands beside m_wipe, which the base SetUp leaves without a server, so a test can choose
    // between the two.
    TWIPE m_online;
};

} // namespace woc::test
