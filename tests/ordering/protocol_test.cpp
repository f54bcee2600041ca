// The protocol registry, the shared helpers of the protocols and the creation of the order
// interface.
#include "app/cart/cart.h"
#include "app/cart/cart_item_data.h"
#include "app/core/settings_source.h"
#include "app/core/woc_app.h"
#include "app/order/order_records.h"
#include "app/order/protocol_host.h"
#include "foundation/errors/woc_error.h"
#include "foundation/log/debug_config.h"
#include "foundation/resources/ec_resource_manager.h"
#include "foundation/xml/value_types.h"
#include "model/pages/print_def.h"
#include "common/test_util.h"
#include "ordering/base/protocol.h"
#include "ordering/base/woc_order_interface.h"
#include "ordering/wipe/merlo_wipe.h"
#include "ordering/wipe/wipe_protocol.h"
#include "ordering/xtci/xtci_protocol.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <utility>

namespace woc {
namespace {

// A host that answers from its fields and counts the abort requests taken.
class TFakeProtocolHost final : public IProtocolHost {
public:
    bool AbortAsked = false;
    QByteArray Affiliate = "HOST";
    bool TakeAbortRequest() override { return std::exchange(AbortAsked, false); }
    QByteArray CountryISO() const override { return "AT"; }
    QByteArray LanguageISO() const override { return "de"; }
    QByteArray AffiliateID() const override { return Affiliate; }
    QByteArray ClientID() const override { return "C-1"; }
    QByteArray LoginName() const override { return {}; }
    void SetLoginName(const QByteArray&) override {}
    QDateTime Now() const override { return {}; }
    QByteArray FileVersion() const override { return "1.0"; }
    QByteArray StoreExternalBranchID() const override { return "-1"; }
    bool CurrentOrder(TWOCOrder&) const override { return false; }
    bool IsPrintTransferOptimized() const override { return false; }
    void LoadVPStyles(bool) override {}
    IDiscRecorderState* DiscRecorder() const override { return nullptr; }
    bool WaitForBlankCD() override { return false; }
    QByteArray ImageFormatSet() const override { return ".jpg"; }
};

TEST(ProtocolHost, AProtocolMadeWithAHostNeverReadsTheInstalledApplication)
{
    TWOCApp app; // installed while it lives
    app.AbortRequest.store(true);
    TFakeProtocolHost host;
    TProtocol protocol(TProtocolContext{&EmptySettingsSource(), nullptr, &host});
    EXPECT_EQ(protocol.Host(), &host);

    // The application's pending abort is not the protocol's: it stays pending there.
    protocol.TakeAbortRequest();
    EXPECT_FALSE(protocol.IsAborted());
    EXPECT_TRUE(app.AbortRequest.load());

    host.AbortAsked = true;
    protocol.TakeAbortRequest();
    EXPECT_TRUE(protocol.IsAborted());
    EXPECT_FALSE(host.AbortAsked);
}

TEST(ProtocolHost, WithoutAHostTheInstalledApplicationAnswersAndNoneWithoutOne)
{
    {
        TProtocol protocol;
        EXPECT_EQ(protocol.Host(), nullptr);
        protocol.TakeAbortRequest(); // nothing to ask: no crash, no abort
        EXPECT_FALSE(protocol.IsAborted());
    }
    TWOCApp app;
    app.AffiliateID = "A7";
    app.AbortRequest.store(true);
    TProtocol protocol;
    ASSERT_NE(protocol.Host(), nullptr);
    EXPECT_EQ(protocol.Host()->AffiliateID(), "A7");
    protocol.TakeAbortRequest();
    EXPECT_TRUE(protocol.IsAborted());
    EXPECT_FALSE(app.AbortRequest.load());
}

TEST(ProtocolRegistry, ANumberRegisteredTwiceIsRefused)
{
    bool mine = true;
    try {
        RegisterProtocolClass(5, [](const TProtocolContext& context) { return std::make_unique<TProtocol>(context); });
    } catch (const EListError&) {
        mine = false; // the program's own protocol holds the number already
    }
    EXPECT_THROW(RegisterProtocolClass(5, [](const TProtocolContext& context) { return std::make_unique<TProtocol>(context); }), EListError);
    if (mine)
        UnregisterProtocolClass(5);
}

TEST(ProtocolRegistry, ANumberNeverRegisteredIsNotFound)
{
    RegisterProtocolClass(201, [](const TProtocolContext& context) { return std::make_unique<TProtocol>(context); });
    EXPECT_THROW(FindProtocolClass(1), EAppException);
    EXPECT_TRUE(static_cast<bool>(FindProtocolClass(201)));
    UnregisterProtocolClass(201);
}

// A data folder with an empty exchange settings file.
class OrderInterfaceCreation : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_program.isValid());
        ASSERT_TRUE(QDir(m_program.path()).mkpath(QStringLiteral("Data")));
        QFile file(m_program.filePath(QStringLiteral("Data/XChg.dat")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<xchgdef version=\"1.0\"/>");
        file.close();
        test::LoadDebugConfigText(m_program.path(), "DebugMode=0\n");
        m_resources.SetProjectDirectory(m_program.path() + u'/');
        m_resources.SetDataFolder(QStringLiteral("Data"));
        m_resources.ResolveRoots();
    }
    void TearDown() override { ResetDebugConfig(); }

    std::string CreationError(uint8_t number)
    {
        try {
            TWOCOrderInterface oi(number, 0, "de_DE", "de", m_resources);
        } catch (const std::exception& e) {
            return e.what();
        }
        return {};
    }

    QTemporaryDir m_program;
    TECResourceManager m_resources;
};

class TInitSpy : public TProtocol {
public:
    using TProtocol::TProtocol;
    void Initialize(const TXMLDocument* settings) override
    {
        TProtocol::Initialize(settings);
        SeenLocale = Locale;
        SeenDays = PriceCheckDays;
        SeenSetting = Settings().SettingValue("spy_setting");
        SeenTransport = Transport;
    }
    static inline QByteArray SeenLocale;
    static inline int32_t SeenDays = 0;
    static inline QByteArray SeenSetting;
    static inline TINA* SeenTransport = nullptr;
};

TEST_F(OrderInterfaceCreation, UnknownNumbersAndFailingConstructorsGiveTheirMessages)
{
    EXPECT_EQ(CreationError(1), "Invalid protocol type. Protocol is not implemented!");
    RegisterProtocolClass(202, [](const TProtocolContext&) -> std::unique_ptr<TProtocol> { throw std::runtime_error("no memory"); });
    RegisterProtocolClass(203, [](const TProtocolContext&) -> std::unique_ptr<TProtocol> { return nullptr; });
    EXPECT_EQ(CreationError(202), "Error creating protocol!");
    EXPECT_EQ(CreationError(203), "Error creating protocol!");
    UnregisterProtocolClass(202);
    UnregisterProtocolClass(203);
}

TEST_F(OrderInterfaceCreation, TheProtocolKnowsItsSettingsBeforeItIsInitialized)
{
    RegisterProtocolClass(204, [](const TProtocolContext& context) { return std::make_unique<TInitSpy>(context); });
    {
        TWOCOrderInterface oi(204, 30, "fr_CH", "fr", m_resources);
        EXPECT_EQ(TInitSpy::SeenLocale, "fr_CH");
        EXPECT_EQ(TInitSpy::SeenDays, 30);
        EXPECT_EQ(oi.Protocol().LanguageCode, "fr");
        EXPECT_NE(oi.Protocol().Config, nullptr);
        EXPECT_EQ(oi.Protocol().Transport, oi.Transport());
        EXPECT_EQ(oi.GetProtocolNumber(), 204);
        // The one slot no protocol implements leaves the order alone.
        TWOCOrder order;
        order.OrderValue = 12.5f;
        oi.CalculateCartLocal(order);
        EXPECT_EQ(order.OrderValue, 12.5f);
        // The others are abstract in the base.
        EXPECT_THROW(oi.GetProtocolFeatures(), EAbstractError);
    }
    UnregisterProtocolClass(204);
}

TEST_F(OrderInterfaceCreation, TheProtocolReadsTheSettingsAndTransportItWasMadeWith)
{
    // The installed application says otherwise: the protocol must not reach for it.
    TWOCApp app;
    app.Settings.SetValue("spy_setting", "application");
    app.Settings.SetValue("form_based_payment_popup_location", "0");
    TSettingsList given;
    given.SetValue("spy_setting", "given");
    given.SetValue("form_based_payment_popup_location", "1");
    const TSettingsListSource source(given);
    RegisterProtocolClass(204, [](const TProtocolContext& context) { return std::make_unique<TInitSpy>(context); });
    {
        TWOCOrderInterface::THooks hooks;
        hooks.Settings = &source;
        TWOCOrderInterface oi(204, 0, "de_DE", "de", m_resources, std::move(hooks));
        EXPECT_EQ(TInitSpy::SeenSetting, "given");
        EXPECT_EQ(&oi.Protocol().Settings(), &source);
        EXPECT_EQ(oi.Protocol().FormBasedPaymentPopupLocation, 1);
        // Both are there before Initialize runs.
        EXPECT_NE(TInitSpy::SeenTransport, nullptr);
        EXPECT_EQ(TInitSpy::SeenTransport, oi.Transport());
    }
    {
        // Without a source of its own the interface hands on the application's settings.
        TWOCOrderInterface oi(204, 0, "de_DE", "de", m_resources);
        EXPECT_EQ(TInitSpy::SeenSetting, "application");
        EXPECT_EQ(oi.Protocol().FormBasedPaymentPopupLocation, 0);
    }
    UnregisterProtocolClass(204);
}

TEST(ProtocolHelpers, ExtendedImageFormatsAreASubstringTest)
{
    TSettingsList settings;
    const TSettingsListSource source(settings);
    struct Case {
        const char* setting;
        const char* extension;
        bool expected;
    };
    const Case cases[] = {
        {"", ".JPG", true},          {"x", ".jp", true},        {"x", ".tif", true},
        {"x", ".webp", false},       {".jpg,.png", ".PNG", true}, {".jpg,.png", ".bmp", false},
        {".jpg,.png", "g,.p", true}, {"ab", ".jpg", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setting) + " " + c.extension);
        settings.SetValue("img_format_set_extended", c.setting);
        EXPECT_EQ(IsExtendedImageFormat(source, QString::fromLatin1(c.extension)), c.expected);
    }
}

TEST(ProtocolHelpers, TrackerAddressCarriesTheEncodedIdAndTheValueInTheUsersFormat)
{
    struct Case {
        QLocale::Language language;
        const char* url;
        const char* id;
        double value;
        const char* expected;
    };
    const Case cases[] = {
        {QLocale::English, "http://t/?o=ORDERID&v=ORDERVALUE", "A1", 12.5, "http://t/?o=A1&v=12.5"},
        {QLocale::German, "http://t/?o=ORDERID&v=ORDERVALUE", "A1", 12.5, "http://t/?o=A1&v=12%2C5"},
        {QLocale::English, "http://t/?o=ORDERID", "A 1&x=/..", 1234567.25, "http://t/?o=A%201%26x%3D%2F.."},
        {QLocale::English, "http://t/fixed", "A1", 3, "http://t/fixed"},
        {QLocale::English, "http://t/?v=ORDERVALUE", "A1", 1234567.25, "http://t/?v=1234567.25"},
        {QLocale::English, "", "A1", 3, ""},
    };
    const QLocale before;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        QLocale::setDefault(QLocale(c.language, QLocale::AnyTerritory));
        EXPECT_EQ(MakeOrderTrackerURL(c.url, c.id, c.value), QByteArray(c.expected));
    }
    QLocale::setDefault(before);
}

TEST(ProtocolHelpers, FitModeFallsBackWhenAPrintAreaSizeIsZero)
{
    struct Case {
        uint8_t fit;
        uint8_t def;
        double size1;
        double size2;
        uint8_t expected;
    };
    const Case cases[] = {
        {3, 0, 100, 0, 1}, {2, 0, 0, 100, 1}, {0, 2, 100, 150, 2}, {0, 3, 0, 150, 1},
        {4, 2, 0, 0, 4},   {0, 0, 0, 0, 0},   {3, 1, 100, 150, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fit) + "/" + std::to_string(c.def));
        EXPECT_EQ(ChoosePictureFitMode(c.fit, c.def, c.size1, c.size2), c.expected);
    }
}

TEST(ProtocolAbort, TheApplicationsAbortRequestIsTakenOverOnceAndStays)
{
    TWOCApp app;
    struct Case {
        const char* name;
        std::function<std::unique_ptr<TProtocol>()> make;
        bool takesRequest;
    };
    const Case cases[] = {
        {"XTCI", [] { return std::make_unique<TXTCI>(); }, true},
        {"WIPE", [] { return std::make_unique<TWIPE>(); }, true},
        {"Merlo", [] { return std::make_unique<TMerloWIPE>(); }, true},
        {"base", [] { return std::make_unique<TProtocol>(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<TProtocol> protocol = c.make();
        EXPECT_FALSE(protocol->IsAborted());
        app.AbortRequest.store(true);
        EXPECT_EQ(protocol->IsAborted(), c.takesRequest);
        EXPECT_EQ(app.AbortRequest.load(), !c.takesRequest);
        // Taken once, it holds until the next operation clears Aborted.
        EXPECT_EQ(protocol->IsAborted(), c.takesRequest);
        protocol->Aborted.store(false);
        EXPECT_FALSE(protocol->IsAborted());
        app.AbortRequest.store(false);
    }
    // A WIPE protocol also counts a cancelled long step as aborted.
    TWIPE wipe;
    wipe.SetCancelled(true);
    EXPECT_TRUE(wipe.IsAborted());
}

// A cart item with a fixed page count.
class TPagedItem : public TCartItemData {
public:
    TPagedItem(int32_t sequence, int32_t pages) : m_pages(pages) { OrderSequence = sequence; }
    int32_t GetPageCount() override { return m_pages; }

private:
    int32_t m_pages;
};

TEST(ProtocolHelpers, SequencePageCountAddsTheItemsOfTheOrdersSequence)
{
    TWOCApp app;
    TCart cart(nullptr, 1, 0, false);
    for (const auto& [sequence, pages] : {std::pair{0, 3}, std::pair{1, 24}, std::pair{0, 2}, std::pair{1, 0}}) {
        std::unique_ptr<TCartItemData> item = std::make_unique<TPagedItem>(sequence, pages);
        cart.AddItem(item, false);
    }
    ASSERT_EQ(cart.Count(), 4);
    TWOCOrder order;
    EXPECT_EQ(GetSequencePageCount(order), 0); // no cart
    order.Cart = &cart;
    for (const auto& [sequence, pages] : {std::pair{0, 5}, std::pair{1, 24}, std::pair{2, 0}}) {
        SCOPED_TRACE(sequence);
        order.SequenceIndex = sequence;
        EXPECT_EQ(GetSequencePageCount(order), pages);
    }
}

// Records what the preparation was asked; extraction fails a given number of times.
class TPreparerSpy : public IPicturePreparer {
public:
    bool IsRenderedWhole(TAreaDef&) override
    {
        ++Asked;
        return RenderedWhole;
    }
    void RenderToJpegFile(TAreaDef&, const TRequest& request) override
    {
        ++Renders;
        Last = request;
    }
    void ExtractPictureTo(TAreaDef&, const TRequest& request, uint32_t background) override
    {
        ++Extracts;
        Last = request;
        Background = background;
        if (Failures > 0) {
            --Failures;
            throw EWOCException::CreateCode(kErrorMissingPicture, "ExtractPictureTo", "disk full");
        }
    }
    bool RenderedWhole = false;
    int Asked = 0;
    int Renders = 0;
    int Extracts = 0;
    int Failures = 0;
    uint32_t Background = 0;
    TRequest Last;
};

class CalculatePictureTest : public ::testing::Test {
protected:
    void SetUp() override { SetPicturePreparer(&m_spy); }
    void TearDown() override { SetPicturePreparer(nullptr); }

    void Calculate(const TCalculatePictureParams& params)
    {
        CalculatePicture(m_protocol, m_order, *m_area, QStringLiteral("/tmp/x.jpg"), m_error, params);
    }

    TPreparerSpy m_spy;
    TProtocol m_protocol;
    TWOCOrder m_order;
    TWOCError m_error;
    std::unique_ptr<TPrintDef> m_area = std::make_unique<TPrintDef>(nullptr);
};

TEST_F(CalculatePictureTest, ACancelEndsItBeforeAnythingIsTouched)
{
    m_protocol.SetCancelled(true);
    try {
        Calculate({});
        ADD_FAILURE() << "no error";
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Code(), kErrorCancelledByUser);
        EXPECT_EQ(e.Error().SourceTag, "Protocol.CalculatePicture");
    }
    EXPECT_EQ(m_spy.Asked + m_spy.Renders + m_spy.Extracts, 0);
}

TEST_F(CalculatePictureTest, RenderChoiceDecidesBetweenRenderingAndExtracting)
{
    struct Case {
        uint8_t choice;
        bool renderedWhole;
        int asked;
        int renders;
        int extracts;
    };
    const Case cases[] = {
        {0, true, 1, 1, 0}, {0, false, 1, 0, 1}, {1, true, 0, 0, 1}, {2, false, 0, 1, 0}, {7, true, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.choice));
        m_spy = TPreparerSpy{};
        m_spy.RenderedWhole = c.renderedWhole;
        TCalculatePictureParams params;
        params.RenderChoice = c.choice;
        params.FitMode = 3;
        params.Size1MM = 0;
        params.Size2MM = 150;
        m_order.Jpeg2000Transfer = true;
        Calculate(params);
        EXPECT_EQ(m_spy.Asked, c.asked);
        EXPECT_EQ(m_spy.Renders, c.renders);
        EXPECT_EQ(m_spy.Extracts, c.extracts);
        EXPECT_EQ(m_spy.Last.FitMode, 1);
        EXPECT_TRUE(m_spy.Last.Jpeg2000);
        EXPECT_EQ(m_spy.Last.Size2MM, 150);
    }
    EXPECT_EQ(m_spy.Background, 0xFFFFFFu);
}

TEST_F(CalculatePictureTest, ExtractionIsAskedOnceAndAFailureIsNoted)
{
    // The area's extraction retries by itself; a second layer of retries would turn
    // its three attempts into nine and hide the error it raises on purpose in debug mode.
    TCalculatePictureParams params;
    params.RenderChoice = kPictureExtract;
    Calculate(params);
    EXPECT_EQ(m_spy.Extracts, 1);
    EXPECT_TRUE(m_order.PictureErrors.isEmpty());

    m_spy = TPreparerSpy{};
    m_spy.Failures = 1;
    try {
        Calculate(params);
        ADD_FAILURE() << "no error";
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Code(), kErrorMissingPicture);
        EXPECT_EQ(e.Error().SourceTag, "Protocol.CalculatePicture");
    }
    EXPECT_EQ(m_spy.Extracts, 1);
    EXPECT_EQ(m_order.PictureErrors, "disk full");
    EXPECT_EQ(m_error.Code, kErrorMissingPicture);
}

TEST_F(CalculatePictureTest, OnlyTheErrorReportTestSwallowsAFailureAndMarksIt)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    TCalculatePictureParams params;
    params.RenderChoice = kPictureExtract;
    for (bool testOn : {false, true}) {
        SCOPED_TRACE(testOn);
        test::LoadDebugConfigText(folder.path(), testOn ? "GDIP_ClientInfoLogTest=1\n" : "");
        m_spy = TPreparerSpy{};
        m_spy.Failures = 3;
        bool raised = false;
        try {
            Calculate(params);
        } catch (const EWOCException&) {
            raised = true;
        }
        EXPECT_EQ(raised, !testOn);
        EXPECT_EQ(TakeClientInfoLogFlag(), testOn);
        EXPECT_FALSE(TakeClientInfoLogTest(false));
    }
    ResetDebugConfig();
}

} // namespace
} // namespace woc
