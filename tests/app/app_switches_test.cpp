// The application object's answers from settings and registry: registry-key placeholders from
// the exchange settings, the order value limits, the default fonts, the vector panel styles and
// the switch readers.
#include "app/core/reg_configuration.h"
#include "app/core/woc_app.h"
#include "app/catalogue/product_item.h"
#include "app/order/price_list_settings.h"
#include "fake_order_interface.h"
#include "common/test_util.h"
#include "foundation/errors/woc_error.h"
#include "foundation/files/install_config.h"
#include "foundation/files/path_macros.h"
#include "foundation/files/registry.h"
#include "foundation/log/debug_config.h"
#include "foundation/net/ina.h"
#include "foundation/resources/ec_resource_manager.h"
#include "imaging/fonts/woc_font.h"
#include "model/documents/multi_page_def.h"
#include "model/elements/vector_graphic.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <map>

namespace woc {
namespace {

// Runs a real application object against a temporary project folder, with both dialog callbacks
// routed into Answer. A test puts settings and data files in place, calls a method of the
// application and then looks at its result and at m_shown. Path macros and the debug configuration
// live outside the fixture, so TearDown has to undo them for the tests that follow.
class AppSwitchesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test works on a folder that
        // could not be made.
        ASSERT_TRUE(m_dir.isValid());
        QDir(m_dir.path()).mkpath(QStringLiteral("Data"));
        // Design mode, project directory and data folder go in before ResolveRoots, which works
        // from them. Tests that add or remove a data file later call ResolveRoots again where the
        // lookup has to see the change.
        m_resources.SetDesignMode(true);
        m_resources.SetProjectDirectory(m_dir.path() + u'/');
        m_resources.SetDataFolder(QStringLiteral("Data"));
        m_resources.ResolveRoots();
        m_app.Resources = &m_resources;
        QString folder;
        RegisterPathMacro(folder, QStringLiteral("{Data}"), m_dir.filePath(QStringLiteral("Data")));
        // Debug mode starts switched off, because in debug mode failed lookups bring up dialogs
        // and short timeouts are accepted. Tests that need it load DebugMode=1 themselves.
        test::LoadDebugConfigText(m_dir.path(), "DebugMode=0\n");
        // The application reports through a callback with UTF-8 bytes or through one with a
        // QString. Both end in Answer, so a test checks one common list whichever way a message
        // took.
        m_app.DialogCallback = [this](const QByteArray& text, const TMessageDialogParams& params) {
            return Answer(QString::fromUtf8(text), params);
        };
        m_app.DialogCallbackW = [this](const QString& text, const TMessageDialogParams& params) {
            return Answer(text, params);
        };
    }
    void TearDown() override
    {
        ClearPathMacros();
        ResetDebugConfig();
    }

    // A dialog that answers m_answer and keeps an answer for its don't-show key, as the message
    // dialog does when the user ticks the box.
    int Answer(const QString& text, const TMessageDialogParams& params)
    {
        // A stored answer returns before the dialog is recorded, so m_shown holds just the dialogs
        // that a user would have seen.
        if (!params.DontShowKey.isEmpty() && m_stored.count(params.DontShowKey) > 0)
            return m_stored[params.DontShowKey];
        m_shown.push_back({text, params.Kind});
        // Without a key there is nothing to store the answer under, and without the tick the same
        // dialog comes up again on the next call.
        if (!params.DontShowKey.isEmpty() && m_tick)
            m_stored[params.DontShowKey] = m_answer;
        return m_answer;
    }

    // Replaces the named file in the Data folder. The QFile closes on return, so the content is
    // written out before the caller goes on. A failed open ends this helper alone: the calling
    // test runs on with the failure recorded.
    void WriteData(const QString& name, const QByteArray& content)
    {
        QFile file(m_dir.filePath(QStringLiteral("Data/") + name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    struct Shown {
        QString text;
        uint8_t kind;
    };
    // Members are destroyed in reverse order. The application holds a plain pointer to m_resources
    // and must therefore be declared after it, and the folder comes first so that it is removed
    // last.
    QTemporaryDir m_dir;
    TECResourceManager m_resources;
    TWOCApp m_app;
    std::vector<Shown> m_shown;
    std::map<QByteArray, int> m_stored;
    int m_answer = kMrYes;
    bool m_tick = false;
};

// The lookup has to pass over the xtci operator with id 5 and over a WIPE entry that has no
// operator, and then accept the last entry although its element name and type are written in other
// case.
const QByteArray kTwoWipeEntries = R"(<xchgdef>
  <protocol_config type="xtci"><operator id="5" locale="en_GB"/></protocol_config>
  <protocol_config type="WIPE"><servers/></protocol_config>
  <PROTOCOL_CONFIG type="wipe"><operator id="1000" locale="de_DE"/></PROTOCOL_CONFIG>
</xchgdef>)";

TEST_F(AppSwitchesTest, PlaceholdersTakeTheMaskedOperatorAndTheLocale)
{
    WriteData(QStringLiteral("XChg.dat"), kTwoWipeEntries);
    // Two spellings of the operator placeholder stand in one key: both must be replaced, whatever
    // their case.
    m_app.Settings.SetValue("regmainkey", "Software\\Lab\\{Operator-ID}\\{Locale}\\{operator-id}");
    // A key without placeholders must come through unchanged while its neighbours are rewritten.
    m_app.Settings.SetValue("regacckey", "Software\\Lab\\Account");
    m_app.Settings.SetValue("regverkey", "Software\\Lab\\{locale}");
    int64_t id = 0;
    QString locale;
    ASSERT_TRUE(m_app.ReadWipeOperator(id, locale)); // the second WIPE entry
    EXPECT_EQ(id, 1000);
    EXPECT_EQ(locale, QStringLiteral("de_DE"));
    m_app.ReplaceRegistryKeyPlaceholders();
    // The masked number of operator 1000 is fixed for good: the settings are stored under it.
    EXPECT_EQ(m_app.Settings.Value("regmainkey"),
              "Software\\Lab\\6502237859155392959\\de_DE\\6502237859155392959");
    EXPECT_EQ(m_app.Settings.Value("regacckey"), "Software\\Lab\\Account");
    EXPECT_EQ(m_app.Settings.Value("regverkey"), "Software\\Lab\\de_DE");
}

// A lookup that yields no usable pair of id and locale must leave the setting exactly as it was,
// because a half-replaced key would point to a different place in the registry.
TEST_F(AppSwitchesTest, WithoutAUsableOperatorThePlaceholdersStay)
{
    struct Row {
        const char* name;
        QByteArray xchg; // empty: no file
    };
    // The second row shows where the search ends: an operator with id 0 makes the lookup fail, and
    // the valid id 7 in the next WIPE entry is not tried. Compare kTwoWipeEntries, where an entry
    // with no operator at all is passed over.
    const std::vector<Row> rows{
        {"no file", {}},
        {"first WIPE operator has id 0",
         R"(<x><protocol_config type="wipe"><operator id="0" locale="de"/></protocol_config>
            <protocol_config type="wipe"><operator id="7" locale="de"/></protocol_config></x>)"},
        {"no locale", R"(<x><protocol_config type="wipe"><operator id="7"/></protocol_config></x>)"},
        {"only XTCI", R"(<x><protocol_config type="xtci"><operator id="7" locale="de"/></protocol_config></x>)"},
        {"not XML", "Software"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Removes the previous row's file, so that a row without content really runs without one.
        QFile::remove(m_dir.filePath(QStringLiteral("Data/XChg.dat")));
        if (!row.xchg.isEmpty())
            WriteData(QStringLiteral("XChg.dat"), row.xchg);
        m_resources.ResolveRoots();
        m_app.Settings.SetValue("regmainkey", "Software\\{Operator-ID}");
        int64_t id = 0;
        QString locale;
        EXPECT_FALSE(m_app.ReadWipeOperator(id, locale));
        m_app.ReplaceRegistryKeyPlaceholders();
        EXPECT_EQ(m_app.Settings.Value("regmainkey"), "Software\\{Operator-ID}");
    }
    EXPECT_TRUE(m_shown.empty()); // messages only in debug mode

    // Keys without placeholders never read the file.
    test::LoadDebugConfigText(m_dir.path(), "DebugMode=1\n");
    // The file of the last row, which is not XML, is still in place. The lower-case spelling
    // standing alone brings up no dialog, whereas in the first test it was replaced in settings
    // that also held {Operator-ID}.
    m_app.Settings.SetValue("regmainkey", "Software\\{operator-id}");
    m_app.ReplaceRegistryKeyPlaceholders();
    EXPECT_TRUE(m_shown.empty());
    // In debug mode a failed lookup says why.
    QFile::remove(m_dir.filePath(QStringLiteral("Data/XChg.dat")));
    m_resources.ResolveRoots();
    m_app.Settings.SetValue("regverkey", "Software\\{Locale}");
    m_app.ReplaceRegistryKeyPlaceholders();
    // One failed lookup gives two dialogs in this order: first the reading of the file, then the
    // replacement that depended on it. The fatal size check guards the two index accesses below.
    ASSERT_EQ(m_shown.size(), 2u);
    EXPECT_EQ(m_shown[0].text, QStringLiteral("could not read from Xchg.dat"));
    EXPECT_TRUE(m_shown[1].text.startsWith(QStringLiteral("Replace AppIni PlaceHolder:")));
    EXPECT_EQ(m_app.Settings.Value("regverkey"), "Software\\{Locale}");
}

// The hard limit refuses outright, while the soft limit asks and lets the answer decide. Both let
// a total pass that equals the limit.
TEST_F(AppSwitchesTest, OrderValueLimits)
{
    struct Row {
        const char* name;
        QByteArray soft, hard;
        // Without a value the total function returns false, as if no total could be worked out.
        std::optional<double> total;
        int answer;
        bool expected;
        QString message; // empty: no dialog
    };
    // As a double, 500.01F is about 500.0100098, so a plain comparison with 500.01 would refuse an
    // order that is exactly at the limit; 100.01F lies above 100.01 in the same way. With limits
    // 100 and 200, a total of 250 gets the hard message, and the yes kept ready for the soft
    // question does not help. If a limit is set but no total is available, the order is refused
    // without a dialog; with no limits the missing total does not matter.
    const std::vector<Row> rows{
        {"hard at the limit", "", "500", 500.00, kMrYes, true, {}},
        {"hard above", "", "500", 500.01, kMrYes, false, QStringLiteral("maximum of 500.00 €")},
        // The cart's total is a single-precision number.
        {"hard at a limit with cents", "", "500.01", double(500.01F), kMrYes, true, {}},
        {"soft at a limit with cents", "100.01", "", double(100.01F), kMrNo, true, {}},
        {"hard with comma", "", "99,5", 99.51, kMrYes, false, QStringLiteral("maximum of 99.50 €")},
        {"soft asked, no", "100", "", 150, kMrNo, false, QStringLiteral("high order value of 150.00")},
        {"soft asked, yes", "100", "", 150, kMrYes, true, QStringLiteral("high order value of 150.00")},
        {"soft below", "100", "500", 99.99, kMrNo, true, {}},
        {"hard before soft", "100", "200", 250, kMrYes, false, QStringLiteral("maximum of 200.00 €")},
        {"no total", "100", "", std::nullopt, kMrYes, false, {}},
        {"no limits, no total needed", "", "", std::nullopt, kMrYes, true, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The dialogs are counted per row, so those of the previous row have to go.
        m_shown.clear();
        m_app.Settings.SetValue("soft_order_value_limitation", row.soft);
        m_app.Settings.SetValue("hard_order_value_limitation", row.hard);
        m_app.OrderTotalFunc = [&row](double& total) {
            if (!row.total)
                return false;
            total = *row.total;
            return true;
        };
        m_answer = row.answer;
        EXPECT_EQ(m_app.CheckOrderValueLimits(), row.expected);
        // Fatal on purpose: the message check below reads m_shown[0], which must exist.
        ASSERT_EQ(m_shown.size(), row.message.isEmpty() ? 0u : 1u);
        if (!row.message.isEmpty()) {
            EXPECT_TRUE(m_shown[0].text.contains(row.message)) << m_shown[0].text.toStdString();
        }
    }
}

// The total of 150 exceeds the soft limit of 100 in both calls. The first call asks and the ticked
// yes is stored under the dialog's key; the second gets that yes from Answer before anything is
// recorded, so the count of dialogs stays at 1.
TEST_F(AppSwitchesTest, AStoredYesToTheSoftLimitPassesSilently)
{
    m_app.Settings.SetValue("soft_order_value_limitation", "100");
    m_app.OrderTotalFunc = [](double& total) {
        total = 150;
        return true;
    };
    m_tick = true;
    m_answer = kMrYes;
    EXPECT_TRUE(m_app.CheckOrderValueLimits());
    ASSERT_EQ(m_shown.size(), 1u);
    EXPECT_EQ(m_shown[0].kind, mkConfirmation);
    m_answer = kMrNo; // would refuse if asked
    EXPECT_TRUE(m_app.CheckOrderValueLimits());
    EXPECT_EQ(m_shown.size(), 1u);
}

TEST_F(AppSwitchesTest, SwitchReaders)
{
    struct Row {
        QByteArray value;
        int expected;
    };
    // The words do not pair up as one might expect: yes stands with Force and the empty value for
    // mode 0, while TRUE and 1 mean mode 1, the same as ask. Case is ignored.
    for (const Row& row : std::vector<Row>{{"yes", 0}, {"Force", 0}, {"", 0}, {"ask", 1}, {"TRUE", 1}, {"1", 1},
                                           {"Off", 2}, {"false", 2}, {"0", 2}}) {
        SCOPED_TRACE(row.value.constData());
        m_app.Settings.SetValue("file_extension_association_check", row.value);
        EXPECT_EQ(m_app.GetFileAssociationCheckMode(), row.expected);
    }

    // Blanks around the word and its case do not matter, so " Session " is read as session.
    for (const Row& row : std::vector<Row>{{"none", 0}, {" Session ", 1}, {"OPTION", 2}}) {
        SCOPED_TRACE(row.value.constData());
        m_app.SetVirtualSaveMode(row.value);
        EXPECT_EQ(m_app.VirtualSaveMode, row.expected);
    }
    // An unknown word raises an exception here instead of falling back to a default, unlike the
    // other readers in this test.
    try {
        m_app.SetVirtualSaveMode("sometimes");
        ADD_FAILURE() << "accepted";
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Code(), 1);
        EXPECT_EQ(e.Error().SourceTag, "TWA.SVSM");
    }

    // Reading the mode also sets the global layout mode, which is why both are checked. Unknown
    // and empty values fall back to compatibility.
    for (const Row& row : std::vector<Row>{{"Whenever_Necessary", 1}, {"compatibility", 0}, {"", 0}, {"often", 0}}) {
        SCOPED_TRACE(row.value.constData());
        m_app.Settings.SetValue("layout_recalc_mode", row.value);
        EXPECT_EQ(m_app.ReadLayoutRecalcMode(), row.expected);
        EXPECT_EQ(GetLayoutRecalcMode(), row.expected == 1 ? "whenever_necessary" : "compatibility");
    }
    // The mode is global and would otherwise carry over into later tests.
    SetLayoutRecalcMode("compatibility");

    struct Direct {
        QByteArray direct, home;
        bool expected;
    };
    // The home printing setting counts just when the direct printing setting is empty: an explicit
    // 0 wins over a home value of 1.
    for (const Direct& row : std::vector<Direct>{{"", "", false}, {"", "1", true}, {"0", "1", false}, {"true", "", true}}) {
        SCOPED_TRACE(QByteArray(row.direct + '/' + row.home).constData());
        m_app.Settings.SetValue("directprinting_enabled", row.direct);
        m_app.Settings.SetValue("homeprinting_enabled", row.home);
        EXPECT_EQ(m_app.IsDirectPrintingEnabled(), row.expected);
    }

    // From here on a getter is first asked with its setting missing, which pins down the built-in
    // default. Changing such a default changes the behaviour of installations that do not set the
    // value.
    EXPECT_EQ(m_app.GetImageFormatSet(), ".jpg,.jpeg");
    m_app.Settings.SetValue("img_format_set_standard", ".jpg,.png");
    EXPECT_EQ(m_app.GetImageFormatSet(), ".jpg,.png");
    EXPECT_TRUE(m_app.IsCouponShown());
    m_app.Settings.SetValue("show_coupon", "0");
    EXPECT_FALSE(m_app.IsCouponShown());
    EXPECT_EQ(m_app.GetDiscountQuantityDiff(), 3);
    EXPECT_EQ(m_app.GetShippingRebatePriceDiff(), 1);
    EXPECT_EQ(m_app.GetMaxPicturesPerPrintDef(), 36);
    EXPECT_TRUE(m_app.IsJpeg2000ControlsShown());
    EXPECT_TRUE(m_app.IsPasswordRetrievalWithQuestion());
    EXPECT_EQ(m_app.GetMinPasswordLength(), 0);
    EXPECT_TRUE(m_app.IsPrintTransferOptimized());
    m_app.Settings.SetValue("transfer_prints_optimized", "false");
    EXPECT_FALSE(m_app.IsPrintTransferOptimized());

    // The starting values are the opposite of what is expected, or outside it, so an output that
    // is left untouched shows up as a failure.
    uint8_t session = 0;
    bool changed = true;
    bool dvd = false;
    m_app.ApplyDiscRecorderSettings(session, changed, dvd);
    EXPECT_EQ(session, 1);
    EXPECT_FALSE(changed);
    EXPECT_TRUE(dvd);
    m_app.Settings.SetValue("cd_burn_allow_multisession", "False");
    m_app.ApplyDiscRecorderSettings(session, changed, dvd);
    EXPECT_EQ(session, 2);

    // The login is compared by the domain at its end, and passing false switches the check off.
    // The filter itself still counts as active for a login from another domain.
    m_app.LoginName = "anna@corp.example";
    m_app.Settings.SetValue("save_to_onlinearchive_with_excluding_maildomain", "@corp.example");
    EXPECT_TRUE(m_app.IsLoginInExcludedMailDomain(true));
    EXPECT_FALSE(m_app.IsLoginInExcludedMailDomain(false));
    m_app.LoginName = "anna@home.example";
    EXPECT_FALSE(m_app.IsLoginInExcludedMailDomain(true));
    EXPECT_TRUE(m_app.IsMailDomainFilterActive(true));
}

TEST_F(AppSwitchesTest, PriceListPageChoice)
{
    struct Row {
        uint8_t mode;
        QByteArray dynamic;
        bool expected;
    };
    // Value 255 leaves the choice to the setting, where "0" selects the static page and an empty
    // value does not. Mode 2 stays off the static page even with "0".
    for (const Row& row : std::vector<Row>{{3, "", true}, {255, "", false}, {255, "0", true}, {2, "0", false}}) {
        SCOPED_TRACE(row.mode);
        m_app.PricelistMode = row.mode;
        m_app.Settings.SetValue("show_dynamic_pricelist", row.dynamic);
        EXPECT_EQ(m_app.UseStaticPriceListPage(), row.expected);
    }
}

TEST(PriceListSettingsTest, SixFieldsComeFromTheSettingsAndTheRestStays)
{
    TSettingsList settings;
    settings.SetValue("pricelist_style", "td { color: red }");
    settings.SetValue("pricelist_seperate_shippinginfo", "True");
    settings.SetValue("collapse_shipping_discount_levels", "1");
    // A word that does not mean true is read as false and raises no error.
    settings.SetValue("sorteddeliverycharges", "maybe");
    TPriceListParams params;
    params.Width = 550;
    // Starts as true with no matching setting, to show that a missing switch writes false instead
    // of keeping the caller's value. Width is not among the six fields and survives.
    params.ShowKeyAccountInfo = true;
    ApplyPriceListSettings(settings, params);
    EXPECT_EQ(params.Width, 550);
    EXPECT_EQ(params.StyleSheet, QStringLiteral("td { color: red }"));
    EXPECT_FALSE(params.ShowKeyAccountInfo);
    EXPECT_TRUE(params.SeparateShippingInfo);
    EXPECT_FALSE(params.ShowShippingInfoHeader);
    EXPECT_FALSE(params.SortedDeliveryCharges);
    EXPECT_TRUE(params.CollapseShippingLevels);
}

// Follows the price list from the application to the order interface: first without an interface,
// where old output must be cleared, then with the application's catalogue, then with a list
// supplied by the caller.
TEST_F(AppSwitchesTest, PriceListOfAWidthAsksTheOrderInterfaceWithTheSettingsAndTheCatalogue)
{
    QString html = QStringLiteral("old");
    GeneratePriceListFor(m_app, 400, html);
    EXPECT_TRUE(html.isEmpty()) << "no order interface installed";

    auto* orders = new test::TFakeOrderInterface;
    orders->PriceListHtml = QStringLiteral("<table/>");
    // The application takes over the fake together with its deleter. The plain pointer stays
    // usable for the checks as long as OrderInterface is not replaced.
    m_app.OrderInterface = TOwnedPtr<IOrderInterface>(orders, [](IOrderInterface* o) { delete o; });
    m_app.Products = TOwnedPtr<TProductItemList>(new TProductItemList, [](TProductItemList* l) { delete l; });
    m_app.Settings.SetValue("pricelist_show_ka_info", "1");
    m_app.Settings.SetValue("pricelist_style", "th { color: blue }");
    GeneratePriceListFor(m_app, 400, html);
    EXPECT_EQ(html, QStringLiteral("<table/>"));
    ASSERT_EQ(orders->PriceListsAsked.size(), 1u);
    // Refers into the fake's record of calls, which grows with the next price list. The checks
    // after that call index the record again instead of using this reference.
    const TPriceListParams& asked = orders->PriceListsAsked[0];
    EXPECT_EQ(asked.Width, 400);
    EXPECT_EQ(asked.Products, m_app.Products.get()) << "a list without products would list nothing";
    EXPECT_TRUE(asked.GroupFilter.isEmpty());
    EXPECT_TRUE(asked.ShowKeyAccountInfo);
    EXPECT_FALSE(asked.SeparateShippingInfo);
    EXPECT_EQ(asked.StyleSheet, QStringLiteral("th { color: blue }"));

    // A caller's own product list stays.
    TProductItemList own;
    TPriceListParams params;
    params.Products = &own;
    params.GroupFilter << QStringLiteral("Prints");
    // Products and GroupFilter come from the caller, but the settings are still applied on top, so
    // ShowKeyAccountInfo arrives as true although params did not set it.
    GeneratePriceList(m_app, params, html);
    ASSERT_EQ(orders->PriceListsAsked.size(), 2u);
    EXPECT_EQ(orders->PriceListsAsked[1].Products, &own);
    EXPECT_EQ(orders->PriceListsAsked[1].GroupFilter, QStringList{QStringLiteral("Prints")});
    EXPECT_TRUE(orders->PriceListsAsked[1].ShowKeyAccountInfo);
}

TEST_F(AppSwitchesTest, TransportTimeoutOnlyFromTenSecondsOutsideDebugMode)
{
    struct Row {
        QByteArray value;
        bool debug;
        int expected; // -1: unchanged
    };
    // Both timeouts are global. They are saved here and put back at the end, which is reached even
    // when a check in the loop fails, because those checks are not fatal.
    const int before = GetINAReadTimeout();
    const int beforeRequest = GetINARequestTimeout();
    // Seconds become milliseconds, so 10 gives 10000. Below ten seconds the value is ignored
    // unless debug mode is on, where 5 gives 5000. 9999999 seconds would be 9999999000 ms, more
    // than an int holds, and ends at the largest int, 2147483647.
    for (const Row& row : std::vector<Row>{{"5", false, -1}, {"0", false, -1}, {"10", false, 10000}, {"-5", false, -1},
                                           {"x", false, -1}, {"5", true, 5000}, {"9999999", false, 2147483647}}) {
        SCOPED_TRACE(QByteArray(row.value + (row.debug ? " debug" : "")).constData());
        test::LoadDebugConfigText(m_dir.path(), row.debug ? "DebugMode=1\n" : "DebugMode=0\n");
        // No row yields 123, so finding it afterwards proves that the timeout was left alone.
        SetINAReadTimeout(123);
        m_app.Settings.SetValue("ina_read_time_out_in_seconds", row.value);
        m_app.ApplyTransportTimeout();
        EXPECT_EQ(GetINAReadTimeout(), row.expected < 0 ? 123 : row.expected);
        // The whole request's deadline follows the same rule from its own setting.
        SetINARequestTimeout(456);
        m_app.Settings.SetValue("ina_request_time_out_in_seconds", row.value);
        m_app.ApplyTransportTimeout();
        EXPECT_EQ(GetINARequestTimeout(), row.expected < 0 ? 456 : row.expected);
        // Emptied so that the first call in the next round acts on the read timeout alone.
        m_app.Settings.SetValue("ina_request_time_out_in_seconds", "");
    }
    SetINAReadTimeout(before);
    SetINARequestTimeout(beforeRequest);
}

TEST_F(AppSwitchesTest, WidgetsFollowTheirSwitches)
{
    // The window is declared before its children, so they are destroyed first and leave it. In the
    // other order the window would delete objects that live on the stack.
    QWidget window;
    QWidget label(&window);
    QWidget slider(&window);
    m_app.HidePriceLabels({&label, nullptr});
    // The window is not shown in this test, so isVisible would be false in either case; isHidden
    // tells whether the label itself was hidden.
    EXPECT_FALSE(label.isHidden());
    m_app.Settings.SetValue("show_prices", "0");
    m_app.HidePriceLabels({&label});
    EXPECT_TRUE(label.isHidden());
    m_app.ApplyZoomSliderVisibility(slider);
    EXPECT_FALSE(slider.isHidden());
    m_app.Settings.SetValue("active_zoom_slider", "0");
    m_app.ApplyZoomSliderVisibility(slider);
    EXPECT_TRUE(slider.isHidden());
    m_app.Settings.SetValue("min_constraints_height", "480");
    m_app.ApplyMinConstraints(window);
    EXPECT_EQ(window.minimumHeight(), 480);
    EXPECT_EQ(window.minimumWidth(), 0);
    // Text that is not a number raises an exception here, whereas the transport timeout ignores
    // such a value.
    m_app.Settings.SetValue("min_constraints_width", "wide");
    EXPECT_ANY_THROW(m_app.ApplyMinConstraints(window));
}

TEST_F(AppSwitchesTest, TheExhibitionFolderIsTakenOnlyWhenItExistsAndIsWritable)
{
    QString given;
    const auto set = [&given](const QString& folder) { given = folder; };
    m_app.ReadExpoMode(set);
    EXPECT_TRUE(given.isEmpty()); // no file
    const QString expo = m_dir.filePath(QStringLiteral("expo"));
    // The first line alone names the folder, and its carriage return must not become part of the
    // path.
    WriteData(QStringLiteral("ExpoMode.dat"), expo.toUtf8() + "\r\nsecond line\r\n");
    m_app.ReadExpoMode(set);
    EXPECT_TRUE(given.isEmpty()); // no such folder
    ASSERT_TRUE(QDir().mkpath(expo));
    m_app.ReadExpoMode(set);
    // The callback receives the folder with a slash added at the end, so callers can append a file
    // name directly.
    EXPECT_EQ(given, expo + u'/');
}

// Adds a registry kept in a file of the temporary folder, so that saving fonts does not touch the
// user's own settings, and a fixed resolution of 96 pixels per inch, so that font sizes do not
// depend on the screen.
class DefaultFontTest : public AppSwitchesTest {
protected:
    void SetUp() override
    {
        AppSwitchesTest::SetUp();
        // Redirected before the registry configuration is created, and in TearDown put back after
        // it is gone, so the configuration exists only while the test file is in use.
        SetRegistryFileNameForTests(m_dir.filePath(QStringLiteral("config/registry.ini")));
        SetScreenPixelsPerInch(96);
        m_app.RegConfig = std::make_unique<TRegConfiguration>("Software\\DemoLab\\PhotoOrder\\",
                                                              "Software\\DemoLab\\Account\\", QByteArray());
        m_fallback.SetName("Tahoma");
        m_fallback.SetSize(9);
    }
    void TearDown() override
    {
        m_app.RegConfig.reset();
        SetRegistryFileNameForTests({});
        SetScreenPixelsPerInch(0);
        AppSwitchesTest::TearDown();
    }
    TWOCFont m_fallback;
};

TEST_F(DefaultFontTest, ASlotRoundTripsAndKeepsOnlyTheFourStyleBits)
{
    TWOCFont font;
    font.SetName("Liberation Serif");
    font.SetSize(14);
    font.SetColor(0x00336699);
    font.SetStyle(fsItalic | fsUnderline);
    // Slot 1 is the one that ReadDefaultFontXml reads with true. The empty result for false shows
    // that saving one slot leaves the other alone.
    m_app.SaveDefaultFont(font, 1 /* right */, 1);
    EXPECT_TRUE(m_app.RegConfig->ReadDefaultFontXml(true).contains(QStringLiteral("color=\"$336699\"")));
    EXPECT_TRUE(m_app.RegConfig->ReadDefaultFontXml(false).isEmpty());

    TWOCFont loaded;
    // No load gives 9, so an alignment that was not written is noticed.
    uint8_t alignment = 9;
    m_app.LoadDefaultFont(loaded, alignment, 1, m_fallback);
    EXPECT_EQ(loaded.GetName(), "Liberation Serif");
    EXPECT_EQ(loaded.GetSize(), 14);
    EXPECT_EQ(loaded.GetColor(), 0x00336699u);
    EXPECT_EQ(loaded.GetStyle(), fsItalic | fsUnderline);
    EXPECT_EQ(alignment, 1);

    struct Row {
        const char* name;
        QString xml;
        QByteArray fontName;
        int size;
        TFontStyles style;
        uint8_t alignment;
    };
    // Style 17 is 16 + 1, and keeping the low four bits leaves 1, which is bold. A font element
    // with missing attributes gets Arial 12, not the fallback font. The fallback is used when no
    // font element can be read or its size is not a number, and then it replaces the whole font.
    // The alignment number in the XML is not the loaded one: "1" loads as 0.
    const std::vector<Row> rows{
        {"style 17", QStringLiteral(R"(<font name="Arial" size="10" style="17" alignment="1"/>)"), "Arial", 10, fsBold, 0},
        {"defaults", QStringLiteral("<font/>"), "Arial", 12, 0, 2},
        {"not XML", QStringLiteral("font"), "Tahoma", 9, 0, 2},
        {"no font element", QStringLiteral("<fonts/>"), "Tahoma", 9, 0, 2},
        {"size no number", QStringLiteral(R"(<font size="big"/>)"), "Tahoma", 9, 0, 2},
        {"empty slot", QString(), "Tahoma", 9, 0, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_app.RegConfig->WriteDefaultFontXml(row.xml, false);
        TWOCFont font2;
        alignment = 9;
        m_app.LoadDefaultFont(font2, alignment, 0, m_fallback);
        EXPECT_EQ(font2.GetName(), row.fontName);
        EXPECT_EQ(font2.GetSize(), row.size);
        EXPECT_EQ(font2.GetStyle(), row.style);
        EXPECT_EQ(alignment, row.alignment);
    }
}

// With true the styles are loaded just when the global list is empty; with false they are loaded
// afresh.
TEST_F(AppSwitchesTest, VectorPanelStylesComeFromTheDataFolder)
{
    GetDrawingStyleList().clear();
    m_app.LoadVPStyles(false); // no file: nothing
    EXPECT_TRUE(GetDrawingStyleList().empty());
    QFile::copy(test::DemoDataPath(QStringLiteral("VPStyles.dat")), m_dir.filePath(QStringLiteral("Data/VPStyles.dat")));
    m_resources.ResolveRoots();
    m_app.LoadVPStyles(true);
    const size_t count = GetDrawingStyleList().size();
    ASSERT_GT(count, 0u);
    // Taking one style out makes the two modes tell apart: a kept list has count - 1 entries and a
    // reloaded one has count again. The reload replaces the list, or the entries would add up.
    GetDrawingStyleList().pop_back();
    m_app.LoadVPStyles(true); // not empty: kept
    EXPECT_EQ(GetDrawingStyleList().size(), count - 1);
    m_app.LoadVPStyles(false);
    EXPECT_EQ(GetDrawingStyleList().size(), count);
    // The list is global, so it is left empty for later tests.
    GetDrawingStyleList().clear();
}

} // namespace
} // namespace woc
