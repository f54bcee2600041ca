// The Merlo variant against the demo lab server's shop login service and WIPE side (a real
// process on 127.0.0.1, over TLS): a first-time shop user gets the dummy WIPE account, the cart
// goes as one order and the shop's cart page opens with the session and the order number; a
// refused shop login sends nothing to WIPE; an empty shipping charges list fails clearly. Also
// the login request document and the reading of the service's answers.
#include "app/cart/cart.h"
#include "app/cart/print_cart_item.h"
#include "app/cart_file_support.h"
#include "foundation/errors/woc_error.h"
#include "foundation/files/install_config.h"
#include "foundation/log/debug_config.h"
#include "foundation/log/log.h"
#include "foundation/net/ina.h"
#include "foundation/ui/url_opener.h"
#include "foundation/xml/xml_doc.h"
#include "foundation/xml/xml_dom.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "ordering/wipe/merlo_wipe.h"
#include "ordering/wipe/wipe_shop_model.h"
#include "ordering/wipe/wipe_unit.h"
#include "ordering/wipe/wipe_xchg_article.h"
#include "tests/common/test_util.h"
#include "tests/ordering/lab_server_process.h"
#include "tests/ordering/wipe_order_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>

namespace woc {
namespace {

constexpr char kShopUser[] = "jdoe";
constexpr char kShopPassword[] = "Kiefer77";
constexpr char kDummyDomain[] = "@shop.merlo.example";

// The application's order as the workflow would keep it.
class TFakeOrderHost : public IMerloOrderHost {
public:
    void RecalculateCart() override { ++Recalculations; }
    // Handed out by reference, so what the login changes in the order can be read from this object
    // afterwards.
    TWOCOrder& ApplicationOrder() override { return Order; }
    void ReleaseImageCaches() override {}
    void PrepareOrder() override { Order.OrderFolder = Folder; }
    // Keeps the whole sequence, since the last value alone would not show that the mark was set
    // before it was taken back.
    void SetOrderFilesMade(bool made) override { FilesMade.push_back(made); }

    TWOCOrder Order;
    QString Folder;
    int Recalculations = 0;
    std::vector<bool> FilesMade;
};

// Replaces the cart calculation with a fixed sequence count and rules out a shipping address, so
// the login runs without either. CalculateCart dereferences the order's cart, which the fixture
// therefore sets before any login.
class TTestMerlo : public TMerloWIPE {
public:
    void CalculateCart(TWOCOrder& order) override { order.Cart->SequenceCount = 1; }
    bool UsesShippingAddress(TWOCOrder) override { return false; }
};

class MerloWIPETest : public test::TWIPEServerTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_server->Started());
        ASSERT_TRUE(m_dir.isValid());
        // The server is shared through a static pointer, so accounts, orders and a forced login
        // error from an earlier test would still be there. The first-time login in particular
        // needs a WIPE side that does not know the dummy account.
        Control("/wipe/control/reset");
        Control("/wipe/control/orders/reset");
        Control("/merlo/control/reset");
        s_server->Reset(); // the request log
        ClearWIPEProcessObjects();
        SetPicturePreparer(&m_preparer);
        // Addresses are recorded instead of opened, and true reports success to the caller. The
        // lambda holds the fixture's pointer, so TearDown has to replace it before the fixture is
        // destroyed.
        SetUrlOpener([this](const QUrl& url) {
            m_opened << url.toString(QUrl::FullyEncoded);
            return true;
        });
        // The protocol log test searches for this same literal; change both together, or its check
        // no longer proves anything.
        SetInstallConfigValueForTests(QStringLiteral("MerloDummyPassword"), QStringLiteral("KeLmoRaStiVund"));
        SetInstallConfigValueForTests(QStringLiteral("MerloDummyMailDomain"), QString::fromLatin1(kDummyDomain));
        m_app = std::make_unique<test::TCartTestApp>();
        m_app->App.ClientID = "C0FFEE42";
        m_app->App.CountryISO = "DE";
        m_app->App.Settings.SetValue("merlo_login_url", s_server->Url("/merlo/login"));
        m_article.Width = 152;
        m_article.Height = 102;
        m_article.ProductID = 1010;
        // The product keeps a plain pointer to the fixture's article. The cart item below uses the
        // same "Prints.10", which is how its order finds the article.
        m_app->Find("Prints.10")->Xchg = &m_article;
        // The settings are built as text because the server's port is known only once it runs. The
        // operator id given here is the one the shop login must send, seen later as
        // "operator=4711".
        m_settings = TXMLDocument::Parse("<xchgdef><protocol_config type=\"wipe\" version=\"1.4\"><servers>"
                                         "<server service_url=\"" + s_server->Url("/wipe/service") +
                                         "\" upload_url=\"" + s_server->Url("/wipe/upload") +
                                         "\"/></servers><operator id=\"4711\" locale=\"de_DE\"/>"
                                         "</protocol_config></xchgdef>");
        m_merlo.Initialize(m_settings.get());
        m_merlo.OrderHost = &m_host;
        SetCurrentWIPEShopModel(std::make_shared<TWIPEXchgShopModel>(std::make_shared<wipe::TShopModel>()));

        auto item = std::make_unique<TPrintCartItemData>();
        item->SetProduct(m_app->Find("Prints.10"));
        const QString picture = test::WriteJpeg(m_dir.filePath(QStringLiteral("p.jpg")));
        item->GetFirstPictureDef()->Photo->SetPhotoFile(picture, picture, false, QString(), paOutsideDefault, false);
        item->Quantity = 3;
        // AddItem is given a named pointer of the base class, as a temporary converted from the
        // derived one could not be bound to a changeable reference.
        std::unique_ptr<TCartItemData> owned = std::move(item);
        m_cart.AddItem(owned, false);
        m_host.Folder = m_dir.filePath(QStringLiteral("order"));
        m_host.Order.Cart = &m_cart;
        m_host.Order.PaymentInfo.PaymentType = 8;
        TWOCShippingCharges first;
        first.DeliveryType = dtPostalDelivery;
        first.PriceModelKind = kPriceModelOnline;
        first.Price = 3.9f;
        // The copy differs only in its price, so the price found in the order after the login
        // tells which entry was taken.
        TWOCShippingCharges second = first;
        second.Price = 5.9f;
        m_host.Order.ShippingChargesList = {first, second};
    }
    // The preparer, the opener, the shop model and the two configuration values are set outside
    // the fixture and would carry over into the next test; the first two also refer to this
    // object.
    void TearDown() override
    {
        SetPicturePreparer(nullptr);
        SetUrlOpener({});
        SetCurrentWIPEShopModel({});
        SetInstallConfigValueForTests(QStringLiteral("MerloDummyPassword"), QString());
        SetInstallConfigValueForTests(QStringLiteral("MerloDummyMailDomain"), QString());
        ClearWIPEProcessObjects();
        m_app.reset();
    }

    // The body of the first logged WIPE request of the action.
    static QByteArray RequestOf(const QByteArray& action)
    {
        // The log is fetched once, so the loop's end is fixed before the body requests start. Line
        // i of the log and body i belong to the same request.
        const QList<QByteArray> lines = s_server->Log().split('\n');
        for (int i = 0; i < lines.size(); ++i) {
            const QByteArray body = s_server->Body(i);
            // The closing quote is part of the search text, so an action whose name merely begins
            // with the wanted one does not match.
            if (body.contains(QByteArray("action=\"" + action + "\"")))
                return body;
        }
        // Without a match the result is empty, so the callers' checks for contained text fail
        // instead of reading another request.
        return {};
    }

    // Members are destroyed in reverse order: m_merlo goes before m_host and m_settings, to which
    // it was given pointers, and m_host goes before the cart its order points to. Keep this order
    // when adding members.
    QTemporaryDir m_dir;
    test::TPagesInstalled m_pages;
    std::unique_ptr<test::TCartTestApp> m_app;
    TWIPEXchgArticle m_article;
    std::unique_ptr<TXMLDocument> m_settings;
    test::TStubPreparer m_preparer;
    TCart m_cart{nullptr, 1, 0, false};
    TFakeOrderHost m_host;
    TTestMerlo m_merlo;
    QStringList m_opened;
};


TEST_F(MerloWIPETest, AFirstTimeShopUserGetsTheDummyAccountTheOrderAndTheCartPage)
{
    // This one call runs the shop login, the WIPE registration and login, the order and the
    // opening of the cart page. The checks below read what each side recorded after it has
    // returned.
    m_merlo.UserLogin(kShopUser, kShopPassword, false);

    // The shop login: the operator is named, the session comes back.
    const QList<QByteArray> logins = Get("/merlo/control/log").trimmed().split('\n');
    ASSERT_EQ(logins.size(), 1);
    const QList<QByteArray> login = logins[0].split(' ');
    ASSERT_EQ(login.size(), 5);
    EXPECT_EQ(login[1], QByteArray(kShopUser));
    EXPECT_EQ(login[3], QByteArray("operator=4711"));
    // The server makes up the session, so it is taken from the log line (user, session and
    // operator are fields 1, 2 and 3) and used to build the expected cart address.
    const QByteArray session = login[2];

    // WIPE did not know the dummy account: registered with the one "Dummy" address, then in.
    const QList<QByteArray> actions = Get("/wipe/control/actions").split('\n');
    const qsizetype registered = actions.indexOf("registerUser");
    // A missing entry has index -1, and every action found would then count as later; the
    // comparisons below need this check first.
    ASSERT_GE(registered, 0);
    // The last login is compared because an earlier attempt with the unknown account may stand
    // before the registration.
    EXPECT_GT(actions.lastIndexOf("login"), registered);
    EXPECT_GT(actions.indexOf("startOrder"), registered);
    EXPECT_TRUE(actions.contains("finishOrder"));
    const QByteArray registration = RequestOf("registerUser");
    EXPECT_TRUE(registration.contains(QByteArray("<eMailAddress>" + QByteArray(kShopUser) + kDummyDomain + "</eMailAddress>")))
        << registration.constData();
    EXPECT_EQ(registration.count("<addresses>"), 1);
    EXPECT_TRUE(registration.contains("<firstName>Dummy</firstName>"));
    EXPECT_TRUE(registration.contains("<zipCode>00000</zipCode>"));
    EXPECT_TRUE(registration.contains("<countryISOCode>DE</countryISOCode>"));
    const QByteArray order = RequestOf("startOrder");
    EXPECT_TRUE(order.contains("<paymentID>2</paymentID>")) << order.constData(); // invoice

    // The cart page: the session twice, the order number once.
    const QList<QByteArray> orders = Get("/wipe/control/orders").trimmed().split('\n');
    ASSERT_EQ(orders.size(), 1);
    // The order number is the second field of the only order line; it too is known only from the
    // server.
    const QByteArray orderID = orders[0].split(' ')[1];
    ASSERT_EQ(m_opened.size(), 1);
    EXPECT_EQ(m_opened[0], QString::fromUtf8(s_server->Url("/merlo/cart/" + session + "?sid=" + session +
                                                           "&order=" + orderID)));
    QByteArray cartURL;
    m_merlo.GetWebCartURL(cartURL);
    EXPECT_EQ(QString::fromUtf8(cartURL), m_opened[0]);

    // The application's order was set up for it; the shop login is what the user data show.
    EXPECT_EQ(m_host.Recalculations, 1);
    // The list holds 3.9 and 5.9, so the first entry is the one taken over.
    EXPECT_FLOAT_EQ(m_host.Order.ShippingCharges.Price, 3.9f);
    EXPECT_EQ(m_host.Order.PaymentInfo.PaymentType, kPaymentBill);
    EXPECT_TRUE(m_host.Order.OrderId.isEmpty()); // the order went from a copy
    // The files are marked as made for the order and the mark is taken back before the login
    // returns.
    EXPECT_EQ(m_host.FilesMade, (std::vector<bool>{true, false}));
    TWOCUser user;
    m_merlo.GetUserData(user, nullptr);
    // The user data must show the name typed by the user, not the dummy address used with WIPE.
    EXPECT_EQ(user.Login, QByteArray(kShopUser));
    EXPECT_EQ(user.Password, QByteArray(kShopPassword));

    // A second order of the same shop user logs into the account made the first time.
    Control("/wipe/control/orders/reset");
    m_opened.clear();
    m_merlo.UserLogin(kShopUser, kShopPassword, false);
    EXPECT_EQ(Get("/wipe/control/actions").split('\n').count("registerUser"), 1);
    EXPECT_EQ(m_opened.size(), 1);
}

TEST_F(MerloWIPETest, ARefusedShopLoginShowsTheShopsMessageAndSendsNothingToWIPE)
{
    // The request's body becomes the message of the refusal; it must arrive unchanged in the
    // error's detail.
    Control("/merlo/control/error?code=7", "Unknown account");
    try {
        m_merlo.UserLogin(kShopUser, kShopPassword, false);
        // FAIL returns from the test and throws nothing, so the handler below cannot swallow it.
        FAIL() << "the login succeeded";
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Code(), kErrorServerText);
        EXPECT_EQ(e.Error().WideDetail, QStringLiteral("Unknown account"));
    }
    // Not even a login attempt may reach WIPE, so the whole list of actions has to be empty.
    EXPECT_EQ(Get("/wipe/control/actions"), QByteArray());
    EXPECT_TRUE(m_opened.isEmpty());
}

TEST_F(MerloWIPETest, ACartWithoutShippingChargesFailsBeforeTheOrder)
{
    m_host.Order.ShippingChargesList.clear();
    try {
        m_merlo.UserLogin(kShopUser, kShopPassword, false);
        FAIL() << "the login succeeded";
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Code(), kErrorIncompleteProduct);
    }
    // Only the start of an order is ruled out; earlier WIPE actions, such as the login, are
    // allowed.
    EXPECT_FALSE(Get("/wipe/control/actions").contains("startOrder"));
    EXPECT_TRUE(m_opened.isEmpty());
    // The mark was never touched, so there is nothing to take back after the failure.
    EXPECT_TRUE(m_host.FilesMade.empty());
}

TEST_F(MerloWIPETest, NeitherTheShopPasswordNorTheDummyPasswordReachTheProtocolLog)
{
    QTemporaryDir logFolder;
    // The folder is redirected before logging is switched on, so that the protocol log is written
    // where this test reads it and disappears with the temporary folder.
    const test::TTempFolderOverride temp(logFolder.path());
    test::LoadDebugConfigText(logFolder.path(), "EnableProtocolLog=1\n");
    // With logging off the passwords would be missing for the wrong reason, so the test stops
    // here.
    ASSERT_TRUE(IsProtocolLogEnabled());
    m_merlo.UserLogin(kShopUser, kShopPassword, false);
    QFile file(GetProtocolLogFileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray log = file.readAll();
    // Logging is switched off again before the checks, so that it does not stay on for later
    // tests.
    ResetDebugConfig();
    // Shows that the login request was really logged; only then do the two absences below mean
    // anything.
    EXPECT_TRUE(log.contains("login_request"));
    EXPECT_FALSE(log.contains(kShopPassword));
    EXPECT_FALSE(log.contains("KeLmoRaStiVund"));
}

TEST(MerloLoginRequest, LeavesOutOperatorZeroAndEmptyValues)
{
    struct Case {
        int32_t Operator;
        const char* Password;
        bool WithOperator;
        bool WithPassword;
    };
    // The first row has operator 0 and an empty password and expects neither attribute; the second
    // has 7 and "secret" and expects both.
    for (const Case c : {Case{0, "", false, false}, Case{7, "secret", true, true}}) {
        SCOPED_TRACE(c.Operator);
        TMerloLoginRequest request;
        request.OperatorID = c.Operator;
        request.User.Name = "jdoe";
        request.User.Password = c.Password;
        request.Locale.Country = "DE";
        request.Build();
        const TXMLNode root = request.Document->DocumentElement();
        EXPECT_EQ(root.NodeName(), QByteArray("login_request"));
        EXPECT_EQ(root.GetAttribute("protocol_version"), QStringLiteral("1"));
        EXPECT_TRUE(root.GetAttribute("client_id").startsWith(QStringLiteral("quelmo QRW")));
        EXPECT_EQ(root.HasAttribute("operator_id"), c.WithOperator);
        const TXMLNode user = root.FindChild("user");
        EXPECT_EQ(user.GetAttribute("name"), QStringLiteral("jdoe"));
        EXPECT_EQ(user.HasAttribute("password"), c.WithPassword);
        // No row sets a language, so the locale must carry the country alone, without an empty
        // language attribute.
        EXPECT_FALSE(root.FindChild("locale").HasAttribute("language"));
    }
}

TEST(MerloResponse, ReadsTheErrorAndTheLoginFieldsAndRefusesWhatIsNotAnAnswer)
{
    struct Case {
        const char* Text;
        int32_t Code;  // of the failure; 0: read
        const char* Tag;
    };
    // The expected source tag tells where an answer is refused. Empty text and a bare
    // login_response are refused with the general response's tag, text that is not XML as a
    // communication error, and the answer without cartinfo with the login response's own tag.
    const Case cases[] = {
        {"", kErrorGeneral, "TMerloResponse.Create"},
        {"<login_response/>", kErrorGeneral, "TMerloResponse.Create"},
        {"no xml <", kErrorServerCommunication, "THR.C"},
        {"<login_response><error code=\"0\"/><session id=\"S1\"/></login_response>", kErrorGeneral,
         "TMerloLoginResponse.Parse"},
        {"<login_response><error code=\"0\" message=\"\"/><cartinfo url=\"https://x/%SessionID%\"/>"
         "<session id=\"S1\"/></login_response>",
         0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        try {
            TMerloLoginResponse answer(c.Text);
            answer.Parse();
            // Reached only when nothing was thrown, so a row that expects a failure fails here.
            EXPECT_EQ(c.Code, 0);
            EXPECT_EQ(answer.Error.Code, 0);
            EXPECT_EQ(answer.Session.ID, QByteArray("S1"));
            // The placeholder must come through parsing as it is; the session is not filled in at
            // this stage.
            EXPECT_EQ(answer.CartInfo.URL, QByteArray("https://x/%SessionID%"));
        } catch (const EWOCException& e) {
            EXPECT_EQ(e.Code(), c.Code);
            EXPECT_EQ(e.Error().SourceTag, QByteArray(c.Tag));
        }
    }
}

} // namespace
} // namespace woc

namespace woc {
namespace {

TEST(MerloDemoData, TheDemoLabNamesItsLoginServiceAndItsDummyAccountValues)
{
    const std::unique_ptr<TXMLDocument> settings = ReadXMLDocumentFromFile(test::DemoDataPath(QStringLiteral("AppIni.dat")));
    ASSERT_TRUE(settings);
    const QByteArray text = settings->Save(false);
    EXPECT_TRUE(text.contains("<value id=\"merlo_login_url\">https://127.0.0.1:8443/merlo/login</value>"));
    EXPECT_TRUE(text.contains("<value id=\"form_based_payment_popup_location\">0</value>"));

    SetInstallConfigFileForTests(test::DemoDataPath(QStringLiteral("Install.cfg")));
    // Both values are copied out before the configuration is reset, so the checks below do not
    // depend on it and later tests do not see the demo file.
    const QString password = GetInstallConfigValue(QStringLiteral("MerloDummyPassword"));
    const QString domain = GetInstallConfigValue(QStringLiteral("MerloDummyMailDomain"));
    SetInstallConfigFileForTests({});
    ResetInstallConfig();
    // Only the form is checked: 14 characters, all letters. Differing from its lower-case form
    // proves at least one capital, and differing from its upper-case form at least one small
    // letter.
    EXPECT_EQ(password.size(), 14);
    EXPECT_TRUE(std::all_of(password.begin(), password.end(), [](QChar c) { return c.isLetter(); }));
    EXPECT_NE(password.toLower(), password);
    EXPECT_NE(password.toUpper(), password);
    // The domain is put straight behind the user's name, so it has to bring the separator itself.
    EXPECT_TRUE(domain.startsWith(QLatin1Char('@')));
}

} // namespace
} // namespace woc
