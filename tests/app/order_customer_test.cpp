// The order pages' services: card checks, the payment choice, the shipping choice, the store
// location file and the address HTML.
#include "app/order/order_workflow.h"

#include "app/core/app_clock.h"
#include "app/core/language_texts.h"
#include "app/core/woc_app.h"
#include "app/order/shipping_info_html.h"
#include "app/order/store_location.h"
#include "foundation/files/path_macros.h"
#include "foundation/text/utf8_text.h"
#include "foundation/xml/stored_data.h"
#include "foundation/xml/xml_doc.h"
#include "foundation/xml/xml_dom.h"
#include "quiet_workflow_host.h"
#include "tests/common/test_util.h"

#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace woc;

namespace {

// The values fill TWOCCreditCardData by position, so a change to the order of its fields must be
// followed here. The birth date defaults to an empty text, since a single case below supplies one.
TWOCCreditCardData Card(const char* brand, const char* holder, const char* number, const char* code,
                        const char* month, const char* year, const char* birth = "")
{
    return {brand, holder, number, code, month, year, birth};
}

// Salutation, street, zip code and city are the same for all users of this helper; the tests vary
// and look for just the names and the company. The texts go in raw, so markup passed as a last
// name reaches the HTML code unescaped.
TWOCUserAddress Address(const char* first, const char* last, const char* company)
{
    TWOCUserAddress a;
    a.Salutation = "Frau";
    a.FirstName = first;
    a.LastName = last;
    a.CompanyName = company;
    a.Street = "Hauptstr. 5";
    a.ZipCode = "10115";
    a.City = "Berlin";
    return a;
}

} // namespace

TEST(CardCheck, FirstFailingRuleCountsAgainstToday)
{
    // The check takes the day as a parameter, so a fixed date keeps the results the same whenever
    // the test runs.
    const QDate today(2026, 3, 7);
    struct Case {
        const char* name;
        TWOCCreditCardData card;
        int32_t result;
    };
    // Against 7 March 2026, month 3 of year 26 still counts because a card lasts through its
    // month, while month 2 of 2026 is over. Two-digit years up to 49 gain 2000; 50 and 99 are
    // taken as those very years and so lie far in the past. Fifteen digits pass and fourteen do
    // not, except for brand 7. A holder made of one space counts as missing and is reported ahead
    // of the four-digit number. A year of xx is present, so it ends as expired and not as missing
    // data.
    const Case cases[] = {
        {"valid until this month", Card("1", "A. Berger", "411111111111111", "123", "3", "26"), kCardOk},
        {"expired last month", Card("1", "A. Berger", "411111111111111", "123", "2", "2026"), kCardExpired},
        {"49 is 2049", Card("1", "A. Berger", "411111111111111", "123", "1", "49"), kCardOk},
        {"99 stays 99", Card("1", "A. Berger", "411111111111111", "123", "1", "99"), kCardExpired},
        {"50 stays 50", Card("1", "A. Berger", "411111111111111", "123", "12", "50"), kCardExpired},
        {"14 digits, ordinary brand", Card("1", "A. Berger", "41111111111111", "123", "12", "27"),
         kCardNumberTooShort},
        {"14 digits, brand 7", Card("7", "A. Berger", "41111111111111", "123", "12", "27"), kCardOk},
        {"two-character code", Card("1", "A. Berger", "411111111111111", "12", "12", "27"), kCardCodeTooShort},
        {"empty holder beats a short number", Card("1", " ", "4111", "123", "12", "27"), kCardDataMissing},
        {"no year", Card("1", "A. Berger", "411111111111111", "123", "12", ""), kCardDataMissing},
        {"birth date missing", Card("CartePass", "A. Berger", "411111111111111", "123", "12", "27", "1.1.90"),
         kCardBirthDateInvalid},
        {"year no number", Card("1", "A. Berger", "411111111111111", "123", "12", "xx"), kCardExpired},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CheckCreditCard(c.card, today), c.result);
    }
    // Debit data has a plain yes or no result. The bank name of one space counts as missing, as
    // the holder does in the card check.
    EXPECT_TRUE(CheckDebitData({"A. Berger", "1234567", "Stadtbank", "10010010"}));
    EXPECT_FALSE(CheckDebitData({"A. Berger", "1234567", " ", "10010010"}));
}

// Gives each test its own workflow on a fresh app, a quiet host and a temporary folder. The
// workflow is declared after app and host, which it receives at construction, so it is destroyed
// before them.
class OrderCustomerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion here keeps the test body from running, so no test works with an
        // invalid folder or an unset flow pointer.
        ASSERT_TRUE(m_dir.isValid());
        flow = std::make_unique<TOrderWorkflow>(app, host);
    }

    QTemporaryDir m_dir;
    TWOCApp app;
    test::TQuietHost host;
    std::unique_ptr<TOrderWorkflow> flow;
};

TEST_F(OrderCustomerTest, PaymentChoiceFitsTheDeliveryAndPreselectsTheDefault)
{
    // Each entry lists the delivery types it may be used with. For postal delivery, p5 drops out
    // because it names dtDHL alone. Types 4 and 11 stay out of the first list although their
    // entries name postal delivery, which leaves types 1 and 3.
    flow->PaymentInfos = {
        {"p1", "Kreditkarte", 1, {dtPostalDelivery, dtPickupAtStore}},
        {"p4", "Bar bei Abholung", 4, {dtPostalDelivery, dtPickupAtStore}},
        {"p3", "Rechnung", 3, {dtPostalDelivery}},
        {"p11", "Kostenlos", 11, {dtPostalDelivery}},
        {"p5", "Nachnahme", 5, {dtDHL}},
    };
    flow->Order.ShippingCharges.DeliveryType = dtPostalDelivery;
    // The default is a payment type number, not a position: 3 selects Rechnung, which sits at
    // index 1 of the filled box.
    app.Settings.SetValue("payment_type_default", "3");
    QComboBox box;
    flow->FillPaymentTypes(box);
    ASSERT_EQ(box.count(), 2);
    EXPECT_EQ(box.itemText(0), QStringLiteral("Kreditkarte"));
    EXPECT_EQ(box.itemText(1), QStringLiteral("Rechnung"));
    EXPECT_EQ(box.currentIndex(), 1);
    EXPECT_EQ(flow->PaymentTypeCodes, (QStringList{"1", "3"}));

    // With this setting on, type 4 is offered as well, while type 11 still is not. The codes
    // follow the order of PaymentInfos, hence 1, 4, 3 and not a numeric order. The default 9
    // matches no offered type, so the first entry is selected. Filling the same box again replaces
    // the earlier entries and codes.
    app.Settings.SetValue("dynamic_delivery_type_assignment", "1");
    app.Settings.SetValue("payment_type_default", "9");
    flow->FillPaymentTypes(box);
    EXPECT_EQ(flow->PaymentTypeCodes, (QStringList{"1", "4", "3"}));
    EXPECT_EQ(box.currentIndex(), 0);

    // The lookup by name ignores case. A name that is not in PaymentInfos comes back as type 1.
    EXPECT_EQ(flow->PaymentTypeByName("RECHNUNG"), 3);
    EXPECT_EQ(flow->PaymentTypeByName("PayPal"), 1);
}

TEST_F(OrderCustomerTest, EverySelectionThePaymentChoiceSignalsHasItsCode)
{
    flow->PaymentInfos = {
        {"p1", "Kreditkarte", 1, {dtPostalDelivery}},
        {"p3", "Rechnung", 3, {dtPostalDelivery}},
    };
    flow->Order.ShippingCharges.DeliveryType = dtPostalDelivery;
    app.Settings.SetValue("payment_type_default", "3");
    QComboBox box;
    // The order overview shows the fee of the selected payment type as the selection changes.
    QStringList seen;
    // The connection is made before the box is filled, because the signals sent during filling are
    // what is tested. A slot may look up the new index in PaymentTypeCodes at once, so the code
    // must be there before its item. The first item added to an empty box becomes current and
    // signals index 0, code 1; selecting the default then signals index 1, code 3. If an item came
    // before its code, the list would hold the word none. Index -1 means no selection and is
    // skipped.
    QObject::connect(&box, &QComboBox::currentIndexChanged, [&](int index) {
        if (index >= 0)
            seen << (index < flow->PaymentTypeCodes.size() ? flow->PaymentTypeCodes.at(index) : QStringLiteral("none"));
    });
    flow->FillPaymentTypes(box);
    EXPECT_EQ(seen, (QStringList{"1", "3"}));
}

TEST_F(OrderCustomerTest, ShippingChoiceFollowsTheKindOfOrder)
{
    // The two postal entries differ in price model and price alone, so the kind of order has to
    // decide between them: 3.5 for the CD model, 4.9 for the online model.
    flow->Order.ShippingChargesList = {
        {nullptr, dtPostalDelivery, 0, {}, kPriceModelOnline, 4.9f, 0, 0},
        {nullptr, dtPostalDelivery, 0, {}, kPriceModelCD, 3.5f, 0, 0},
        {nullptr, dtPickupAtStore, 0, {}, kPriceModelCD, 0.0f, 0, 0},
    };
    // ShippingCharges is both input and output of SelectShippingCharges: its DeliveryType is the
    // search key, and the price of the entry found is read from the same member afterwards.
    flow->Order.ShippingCharges.DeliveryType = dtPostalDelivery;
    flow->Order.OnlineOrder = false;
    flow->SelectShippingCharges();
    EXPECT_FLOAT_EQ(flow->Order.ShippingCharges.Price, 3.5f);
    flow->Order.OnlineOrder = true;
    flow->SelectShippingCharges();
    EXPECT_FLOAT_EQ(flow->Order.ShippingCharges.Price, 4.9f);
    flow->Order.ShippingCharges.DeliveryType = dtDHL;
    flow->SelectShippingCharges();
    EXPECT_FLOAT_EQ(flow->Order.ShippingCharges.Price, 4.9f); // no match: unchanged
}

TEST_F(OrderCustomerTest, StoreLocationFileCases)
{
    // Points the macro at the temporary folder, so the file written below is the one ReadShopIni
    // finds. The registration is not part of the fixture, which is why the test ends by clearing
    // the macros.
    QString data;
    RegisterPathMacro(data, QStringLiteral("{Data}"), m_dir.path());
    const QString path = m_dir.path() + QStringLiteral("/ShopIni.dat");
    // Truncating makes each call replace the whole file, including a scrambled one from an earlier
    // step. The file object closes as the lambda returns, so the content is on disk before the
    // next ReadShopIni. A failed assertion leaves just the lambda, not the test.
    auto write = [&](const QByteArray& locations) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Tlocations><locations>" + locations
                   + "</locations></Tlocations>");
    };
    struct Case {
        const char* name;
        QByteArray locations;
        bool install;
        QByteArray locationId;
        QByteArray externalId;
    };
    // One usable id is enough to mark a store installation, and an id that is empty or absent
    // reads as -1. Element names are case-sensitive, so LocationID leaves both ids at -1. When a
    // name is repeated the last value wins: 1 followed by 2 gives 2.
    const Case cases[] = {
        {"external id only", "<locationID></locationID><externalBranchID>4711</externalBranchID>", true, "-1", "4711"},
        {"both -1", "<locationID>-1</locationID><externalBranchID>-1</externalBranchID>", false, "-1", "-1"},
        {"capitalised name ignored", "<LocationID>12</LocationID>", false, "-1", "-1"},
        {"repeated name overwrites", "<locationID>1</locationID><locationID>2</locationID>", true, "2", "-1"},
    };
    // The cases share one workflow and run in this order on purpose: a store installation is
    // followed by files that name no store, so a mark or id left over from the reading before
    // would show.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.locations);
        // Each reading starts without the mark: a file naming no store ends a store installation.
        flow->ReadShopIni();
        EXPECT_EQ(flow->IsStoreInstallation, c.install);
        EXPECT_EQ(flow->StoreLocation.locationID, c.locationId);
        EXPECT_EQ(flow->StoreLocation.externalBranchID, c.externalId);
        EXPECT_EQ(flow->IsStoreChoiceNeeded(), !c.install);
    }

    // A store installation with one pickup store needs no choice; with two it does.
    write("<externalBranchID>4711</externalBranchID><locationName>Foto am Markt</locationName>");
    flow->ReadShopIni();
    // Just the number of pickup stores matters to the decision, so default-built entries are
    // enough.
    flow->PickupStores.resize(1);
    EXPECT_FALSE(flow->IsStoreChoiceNeeded());
    flow->PickupStores.resize(2);
    EXPECT_TRUE(flow->IsStoreChoiceNeeded());

    // The choice is written back scrambled and reads back whole.
    SetDefaultPassphrase("store test key");
    TWOCPickupStore store;
    store.locationID = "17";
    store.externalBranchID = "4712";
    // The name holds letters outside Latin-1 and an ampersand, which XML must escape. It comes
    // back unchanged only if encoding and escaping agree in writing and reading.
    store.locationName = WideToUtf8(QStringLiteral("Fotostudio Łódź & Söhne"));
    // The last reading found branch 4711, so the workflow is still marked as a store installation,
    // and that is what lets this call write the file.
    flow->SetStoreLocation(store);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith(ShortScrambleHead()));
    file.close();
    // Emptied first, so that the values checked next can come from the file alone and not from
    // memory.
    flow->StoreLocation = {};
    flow->ReadShopIni();
    EXPECT_EQ(flow->StoreLocation.locationID, "17");
    EXPECT_EQ(Utf8ToWide(flow->StoreLocation.locationName), QStringLiteral("Fotostudio Łódź & Söhne"));
    SetDefaultPassphrase({});

    // Not a store installation: the choice stays in memory, the file is left alone.
    write("<locationID>-1</locationID>");
    flow->ReadShopIni();
    // The id -1 just read has removed the mark, so the same call that wrote the file above now
    // changes StoreLocation and nothing on disk.
    flow->SetStoreLocation(store);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("<locationID>-1</locationID>"));
    EXPECT_EQ(flow->StoreLocation.locationID, "17");

    // No file at all: nothing is made.
    QFile::remove(path);
    // A missing file is no error: the reading ends without the mark, and the following
    // SetStoreLocation therefore does not create one.
    flow->ReadShopIni();
    EXPECT_FALSE(flow->IsStoreInstallation);
    flow->SetStoreLocation(store);
    EXPECT_FALSE(QFile::exists(path));
    ClearPathMacros();
}

TEST(ShippingInfoHtml, TemplateSections)
{
    QFile file(test::DemoDataPath(QStringLiteral("HTML/ShippingInfoTemplate.html")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString tpl = QString::fromUtf8(file.readAll());
    TWOCUser user;
    // The first address is the billing address and the second the shipping address. The first has
    // markup in the name and no company, the second a company with an ampersand, so both escaping
    // and the company section are exercised.
    user.Addresses = {Address("Anna", "<b>Berger</b>", ""), Address("Max", "Berger", "Berger & Co")};
    TWOCPickupStore store;
    store.locationName = "Foto am Markt";

    struct Case {
        const char* name;
        bool separate;
        bool feature;
        bool withBilling;
        TDeliveryType delivery;
        QStringList present;
        QStringList absent;
    };
    // The flags are separate shipping, the feature switch and whether billing is shown. Pickup
    // wins over a separate address: the store appears and Max does not. Without the feature the
    // heading stays Address and the second address is left out. With separate and feature set but
    // no billing, the note replaces the shipping address. No language texts are loaded here, so
    // the page shows the text keys themselves; the spelling adress belongs to the note's key, and
    // its absence shows that the note is gone.
    const Case cases[] = {
        {"no company: the section goes", false, true, true, dtPostalDelivery,
         {"Address", "&lt;b&gt;Berger&lt;/b&gt;"},
         {"<!--USER_HAS_COMPANY", "%COMPANY%", "<b>Berger</b>", "<!--SHIPPINGADDRESS", "Foto am Markt"}},
        {"pickup with separate shipping: the store only", true, true, true, dtPickupAtStore,
         {"Billing address", "Selected branch location for pickup:", "Foto am Markt"},
         {"Max", "<!--SHIPPINGADDRESS", "%SEPARATE_SHIPPING_NOT_SUPPORTED%", "adress"}},
        {"separate shipping address", true, true, true, dtPostalDelivery,
         {"Billing address", "Shipping address", "Max", "Berger &amp; Co"},
         {"<!--PICKUPSTORE", "adress"}},
        {"billing without the feature: Address and no note", true, false, true, dtPostalDelivery,
         {"Address"},
         {"Billing address", "Shipping address", "adress", "Max"}},
        {"separate asked on a protocol that shows billing, without billing: the note", true, true, false,
         dtPostalDelivery,
         {"The delivery adress may only differ"},
         {"Shipping address", "Max"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The user is shared by the cases, so the flag is set anew in each round.
        user.SeparateShippingAddress = c.separate;
        const QString html = FillShippingInfoTemplate(tpl, {&user, c.delivery, &store, c.feature, c.withBilling});
        for (const QString& text : c.present)
            EXPECT_TRUE(html.contains(text)) << text.toStdString();
        for (const QString& text : c.absent)
            EXPECT_FALSE(html.contains(text)) << text.toStdString();
    }
}

TEST(ShippingInfoHtml, SectionRemoval)
{
    struct Case {
        const char* name;
        const char* text;
        const char* result;
    };
    // A section goes only when a start marker is followed by its end marker; otherwise the text
    // stays as it is, so a broken template loses nothing. Removal stops after the first pair: the
    // part with 1 goes, while 2 and the second section remain.
    const Case cases[] = {
        {"whole section with markers", "a<!--X-->b<!--X_END-->c", "ac"},
        {"no start marker", "a<!--X_END-->c", "a<!--X_END-->c"},
        {"missing end marker removes nothing", "<!--X-->abc", "<!--X-->abc"},
        {"end marker before the start removes nothing", "<!--X_END--><!--X-->b", "<!--X_END--><!--X-->b"},
        {"first occurrence only", "<!--X-->1<!--X_END-->2<!--X-->3<!--X_END-->", "2<!--X-->3<!--X_END-->"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RemoveTemplateSection(QStringLiteral("X"), QString::fromLatin1(c.text)), QLatin1String(c.result));
    }
    // The test for a section needs just the start marker, and its name is case-sensitive.
    EXPECT_TRUE(HasTemplateSection(QStringLiteral("X"), QStringLiteral("<!--X-->")));
    EXPECT_FALSE(HasTemplateSection(QStringLiteral("x"), QStringLiteral("<!--X-->")));
    // Each exact occurrence is replaced and the lower-case %a% is left alone. The value is escaped
    // on insertion, so callers pass it raw.
    EXPECT_EQ(ReplaceAll(QStringLiteral("%A% %a% %A%"), QStringLiteral("%A%"), QByteArray("<i>")),
              QStringLiteral("&lt;i&gt; %a% &lt;i&gt;"));
}

TEST(ShippingInfoHtml, FixedTableEscapesTheFields)
{
    TWOCUser user;
    user.Addresses = {Address("Anna", "<script>", "")};
    // With postal delivery no pickup store is needed, so a null store is allowed. The feature is
    // off, which gives the plain heading Address.
    const QString html = MakeAddressHtml({&user, dtPostalDelivery, nullptr, false, true});
    EXPECT_TRUE(html.startsWith(QStringLiteral("<html><body><table width=\"100%\"><tr><td width=\"40%\"><b>Address:")));
    EXPECT_TRUE(html.contains(QStringLiteral("Frau Anna &lt;script&gt;")));
    EXPECT_TRUE(html.endsWith(QStringLiteral("</table></body></html>")));
}

TEST(OrderTexts, TheShippedTextsCarryEveryTextOfTheOrderPagesServices)
{
    QString folder;
    RegisterPathMacro(folder, QStringLiteral("{Data}"), test::DemoDataPath());
    // Emptied first, so the texts found below come from the loaded file and not from an earlier
    // test.
    ClearLanguageTexts();
    LoadLanguageTexts(QStringLiteral("Texts.dat"));
    // These are lookup keys and must match the code's texts character for character, including the
    // placeholders, the spelling and the trailing space of the password text.
    const char* keys[] = {
        "There are no items in your cart. An order-placement is not possible.",
        "<b>One or more items had to be removed from the cart, because they are no longer available.</b>",
        "Do you really want to terminate the connection?",
        "You have correctly answered your security password.",
        "You have correctly answered your personal security question. In a few moments we will send a new password "
        "to use with your login to your email address. After logging in, you can create a new password. ",
        "Your email address:",
        "order",
        "An aborted order has been discovered.",
        "The transfer of your shopping cart of %s with %d products with a value of %s is unfinished.",
        "Would you like to continue sending the contents of the shopping cart?",
        "Address",
        "Billing address",
        "Shipping address",
        "Selected branch location for pickup:",
        "The delivery adress may only differ from the billing adress if you choose credit card as payment method.",
    };
    for (const char* key : keys) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(GetLanguageText(key).isEmpty());
    }
    // The page shows the shipped wording, not the key.
    TWOCUser user;
    user.Addresses = {Address("Anna", "Berger", ""), Address("Max", "Berger", "")};
    user.SeparateShippingAddress = true;
    // The feature is on and billing is off, the combination that brings up the note. Its key
    // spells adress and the shipped text address, so finding the latter proves that the text was
    // looked up.
    const QString html = MakeAddressHtml({&user, dtPostalDelivery, nullptr, true, false});
    EXPECT_TRUE(html.contains(QStringLiteral("The delivery address may only differ from the billing address")))
        << html.toStdString();
    ClearLanguageTexts();
    ClearPathMacros();
}
