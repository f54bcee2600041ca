// A WIPE disc order against the demo lab server (a real process on 127.0.0.1, over TLS): every
// sequence's order file is written, the order is declared and finished on the server without
// any upload, the order id is stamped into each order.xml, and the order folder goes to the disc
// (a fake recorder).
#include "order_xml_support.h"
#include "wipe_order_support.h"

#include "foundation/net/ina.h"
#include "ordering/wipe/wipe_protocol.h"
#include "ordering/wipe/wipe_unit.h"
#include "tests/ordering/lab_server_process.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace woc {
namespace {

constexpr char kCustomer[] = "anna.berg@example.com";
constexpr char kCustomerPassword[] = "Sommer2026";

class WIPEDiscOrderTest : public test::TWIPEServerTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_server->Started());
        Control("/wipe/control/reset");
        Control("/wipe/control/orders/reset");
        ClearWIPEProcessObjects();
        m_app.App.ClientID = "C0FFEE42";
        m_settings = TXMLDocument::Parse("<xchgdef><protocol_config type=\"wipe\" version=\"1.4\"><servers>"
                                         "<server service_url=\"" + s_server->Url("/wipe/service") +
                                         "\" upload_url=\"" + s_server->Url("/wipe/upload") +
                                         "\"/></servers><operator id=\"4711\" locale=\"de_DE\"/>"
                                         "</protocol_config></xchgdef>");
        m_wipe.Initialize(m_settings.get());
    }
    void TearDown() override { ClearWIPEProcessObjects(); }


    test::TOrderTestApp m_app;
    std::unique_ptr<TXMLDocument> m_settings;
    TCart m_cart{nullptr, 1, 1, false};
    test::TSequenceWIPE m_wipe;
};

TEST_F(WIPEDiscOrderTest, ADiscOrderIsDeclaredAndFinishedWithoutUploadAndItsIdStampedIntoEachOrderFile)
{
    for (int sequence : {0, 1}) {
        std::unique_ptr<TCartItemData> print =
            m_app.Print("Prints.glossy", QStringLiteral("sequence%1.jpg").arg(sequence));
        print->Quantity = 1;
        print->OrderSequence = sequence;
        m_cart.AddItem(print, false);
    }
    m_cart.SequenceCount = 2;
    m_wipe.Sequences = 2;
    const QString folder = m_app.Path(QStringLiteral("disc"));
    TWOCOrder order = test::MakeOrder(m_cart, folder);
    order.User.Login = kCustomer;
    order.User.Password = kCustomerPassword;
    order.DeliveryType = dtPostalDelivery;
    order.ShippingCharges.DeliveryType = dtPostalDelivery;
    order.ShippingCharges.PriceModelKind = kPriceModelCD;
    order.PaymentInfo.PaymentType = kPaymentBill;
    m_wipe.UserLogin(kCustomer, kCustomerPassword, false);

    m_wipe.WriteOrderOnCD(order, false);

    EXPECT_FALSE(m_wipe.WritingCD);
    ASSERT_FALSE(order.OrderId.isEmpty());
    EXPECT_EQ(order.OrderIdList.size(), 2);
    const QList<QByteArray> actions = Get("/wipe/control/actions").split('\n');
    EXPECT_EQ(actions.count("startOrder"), 2);
    EXPECT_EQ(actions.count("finishOrder"), 2);
    EXPECT_EQ(actions.count("getOrderResumeInfo"), 0);
    EXPECT_TRUE(Get("/wipe/control/uploads").trimmed().isEmpty());
    // The last order number is in each sequence's order file.
    for (const char* sequence : {"CD-order0", "CD-order1"}) {
        SCOPED_TRACE(sequence);
        const QString file = folder + QLatin1Char('/') + QLatin1String(sequence) + QStringLiteral("/order.xml");
        EXPECT_EQ(ReadXMLDocumentFromFile(file)->DocumentElement().GetAttribute("id"), QString::fromUtf8(order.OrderId));
    }
    // The disc holds each sequence's files once, under their relative paths, and nothing else:
    // the declaration's positions are built without leaving picture copies in the order folder.
    QStringList discPaths;
    for (const auto& entry : m_app.Recorder.Files)
        discPaths << entry.second;
    discPaths.sort();
    EXPECT_EQ(discPaths, QStringList({"CD-order0/File_0.jpg", "CD-order0/order.xml", "CD-order1/File_0.jpg",
                                      "CD-order1/order.xml"}));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList());
    ASSERT_EQ(m_app.Recorder.Writes.size(), 1u);
}

} // namespace
} // namespace woc
