#include "app/core/reg_configuration.h"

#include "foundation/errors/woc_error.h"
#include "foundation/files/install_config.h"
#include "foundation/files/registry.h"
#include "foundation/text/utf8_text.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace woc {
namespace {

// 42 bytes, as the installation's configuration carries them.
const QByteArray kScrambleKey = "Mk4r!vQe9Zt2LwPb7Hs0Nd5Xy3Jc8Fg1Ua6Ro_Ti-E";

class RegConfigurationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_EQ(kScrambleKey.size(), 42);
        SetRegistryFileNameForTests(StoreFile());
        SetInstallConfigValueForTests(QStringLiteral("RegistryScrambleKey"), QString::fromLatin1(kScrambleKey));
        TRegConfiguration::SetSystemProxyProvider([this] { return m_systemProxy; });
        TRegConfiguration::SetScreenProviders([] { return QRect(0, 0, 1920, 1080); },
                                              [] { return QSize(1920, 1080); });
        TRegConfiguration::SetAutostartFolder(m_dir.path() + QStringLiteral("/autostart"));
        m_settings.SetValue("update_at_startup_mode", "1");
    }
    void TearDown() override
    {
        SetRegistryFileNameForTests({});
        ResetInstallConfig();
        TRegConfiguration::SetSystemProxyProvider({});
        TRegConfiguration::SetScreenProviders({}, {});
        TRegConfiguration::SetAutostartFolder({});
    }

    QString StoreFile() const { return m_dir.path() + QStringLiteral("/config/registry.ini"); }
    std::unique_ptr<TRegConfiguration> Make()
    {
        return std::make_unique<TRegConfiguration>("Software\\DemoLab\\PhotoOrder\\", "Software\\DemoLab\\Account\\",
                                                   QByteArray(), &m_settings);
    }
    QVariant Stored(const QString& key)
    {
        QSettings ini(StoreFile(), QSettings::IniFormat);
        return ini.value(key);
    }

    QTemporaryDir m_dir;
    TSettingsList m_settings;
    TSystemProxySettings m_systemProxy{true, "http=cache.lab.example:8080;https=secure.lab.example:3128"};
};

TEST_F(RegConfigurationTest, FirstStartGivesDefaultsAndCopiesTheSystemProxy)
{
    auto config = Make();
    EXPECT_TRUE(config->FirstRun);
    EXPECT_TRUE(config->SyncWithSystemProxy);
    struct Case {
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {"StdQuantity", "1"}, {"AutoLogin", "-1"}, {"TimeOut", "120"}, {"CCTimeOut", "300"},
        {"LastTreeViewPath", "Desktop"}, {"Width", "800"}, {"Height", "600"}, {"Left", "560"}, {"Top", "240"},
        {"DD State", "2"}, {"SortCriterion", "3"}, {"PBAutoSaveInterval", "15"},
        {"CustomUpdateAtStartupMode", "1"}, {"UseProxyServer", "-1"}, {"ProxyHostname", "secure.lab.example"},
        {"ProxyPort", "3128"}, {"SyncIEProxy", "-1"}, {"OptimizePrintsForTransfer", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(config->Value(c.name), QByteArray(c.expected));
    }
    EXPECT_FALSE(config->Value("MyPicturesPath").isEmpty());

    // The store now holds the proxy: the next start is no first run.
    config.reset();
    m_settings.SetValue("update_at_startup_mode", "");
    config = Make();
    EXPECT_FALSE(config->FirstRun);
    EXPECT_EQ(config->Value("CustomUpdateAtStartupMode"), QByteArray("-1"));
    EXPECT_EQ(config->Value("SyncIEProxy"), QByteArray("-1"));
    const QFileDevice::Permissions mode = QFileInfo(StoreFile()).permissions();
    EXPECT_TRUE(mode.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_FALSE(mode & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
                         | QFileDevice::WriteOther));
}

TEST(ProxyTextTest, SecureProxyFirstThenPlainThenHostPort)
{
    struct Case {
        QByteArray text;
        QByteArray host;
        int32_t port;
    };
    const Case cases[] = {
        {"http=cache:8080;https=secure:3128", "secure", 3128},
        {"HTTPS=secure:443;http=cache:80", "secure", 443},
        {"http=cache:8080;ftp=f:21", "cache", 8080},
        {"proxy.example:8080", "proxy.example", 8080},
        {"proxy.example", "before", 7},
        {"proxy.example:x", "proxy.example", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QByteArray host = "before";
        int32_t port = 7;
        ParseProxyServerText(c.text, host, port);
        EXPECT_EQ(host, c.host);
        EXPECT_EQ(port, c.port);
    }
    const TSystemProxySettings env = SystemProxyFromEnvironment("http://user:secret@secure:3128/", "cache:8080");
    EXPECT_TRUE(env.Enabled);
    EXPECT_EQ(env.ProxyServer, QByteArray("https=secure:3128;http=cache:8080"));
    EXPECT_FALSE(SystemProxyFromEnvironment({}, " ").Enabled);
}

TEST_F(RegConfigurationTest, UnsignedIntegerStoresTheAbsoluteValue)
{
    auto config = Make();
    config->WriteElementInt("HeightMainForm", -5, false);
    config->WriteElementInt("LeftMainForm", -5, true);
    EXPECT_EQ(config->Value("HeightMainForm"), QByteArray("-5"));
    EXPECT_EQ(Stored(QStringLiteral("Software/DemoLab/PhotoOrder/HeightMainForm")).toInt(), 5);
    EXPECT_EQ(Stored(QStringLiteral("Software/DemoLab/PhotoOrder/LeftMainForm")).toInt(), -5);
}

TEST_F(RegConfigurationTest, UsedCouponsAreKeptNewestFirstAndComparedIgnoringCase)
{
    auto config = Make();
    EXPECT_TRUE(config->IsCouponUnused("B"));
    config->RegisterUsedCoupon("A");
    config->RegisterUsedCoupon("B");
    config->RegisterUsedCoupon("  ");
    EXPECT_EQ(config->Value("DorArithmoiU"), QByteArray("B;A;"));
    EXPECT_FALSE(config->IsCouponUnused("b"));
    EXPECT_TRUE(config->IsCouponUnused("C"));
    EXPECT_TRUE(config->IsCouponUnused(""));
    EXPECT_EQ(config->Value("HasUsedXActionCodes"), QByteArray("2"));
    EXPECT_NE(Stored(QStringLiteral("Software/DemoLab/PhotoOrder/DorArithmoiU")).toString(), QStringLiteral("B;A;"));

    config.reset();
    config = Make();
    EXPECT_EQ(config->Value("DorArithmoiU"), QByteArray("B;A;"));

    m_settings.SetValue("register_used_coupons", "false");
    config->RegisterUsedCoupon("D");
    EXPECT_TRUE(config->IsCouponUnused("a"));
    EXPECT_EQ(config->Value("DorArithmoiU"), QByteArray("B;A;"));
}

TEST_F(RegConfigurationTest, MessageAnswersAndTheirWipeMark)
{
    auto config = Make();
    EXPECT_EQ(config->GetMessageAnswer("NeverAsked"), -1);
    config->SetMessageAnswer("UpdateAtStartupConfirmation", 6);
    config->SetMessageAnswer("Other", -7);
    EXPECT_EQ(config->GetMessageAnswer("UpdateAtStartupConfirmation"), 6);
    EXPECT_EQ(config->GetMessageAnswer("Other"), 7);
    config.reset();

    config = Make();
    EXPECT_EQ(config->GetMessageAnswerCount(), 2);
    EXPECT_TRUE(config->HasMessageAnswer("updateatstartupconfirmation"));
    config->DeleteMessageAnswer("Other");
    EXPECT_EQ(config->GetMessageAnswer("Other"), -1);
    config.reset();

    {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(QStringLiteral("\\Software\\DemoLab\\PhotoOrder\\Messages"), true));
        registry.WriteString(QLatin1String(TRegConfiguration::kDefaultValueName), QStringLiteral("WipeMessages"));
        registry.CloseKey();
    }
    config = Make();
    EXPECT_EQ(config->GetMessageAnswerCount(), 0);
    EXPECT_EQ(config->GetMessageAnswer("UpdateAtStartupConfirmation"), -1);
    EXPECT_EQ(Stored(QStringLiteral("Software/DemoLab/PhotoOrder/Messages/@Default")).toString(), QString());
}

TEST_F(RegConfigurationTest, FormPlacementIsCentredFirstThenClampedToTheScreens)
{
    QWidget form;
    form.setObjectName(QStringLiteral("MainForm"));
    form.resize(800, 600);
    auto config = Make();
    ASSERT_TRUE(config->FirstRun);
    config->RestoreFormPlacement(&form, 2);
    EXPECT_EQ(form.geometry().center(), QRect(0, 0, 1920, 1080).center());

    // A later start after a run that ended before its window closed: nothing stored, centred again.
    config->WriteElementInt("ClientID", 7);
    config.reset();
    config = Make();
    ASSERT_FALSE(config->FirstRun);
    form.setGeometry(0, 0, 800, 600);
    config->RestoreFormPlacement(&form, 2);
    EXPECT_EQ(form.geometry().center(), QRect(0, 0, 1920, 1080).center());
    EXPECT_EQ(form.size(), QSize(800, 600));

    config->WriteElementInt("LeftMainForm", 2500);
    config->WriteElementInt("TopMainForm", 100);
    config->WriteElementInt("WidthMainForm", 800);
    config->WriteElementInt("HeightMainForm", 600);
    config.reset();
    config = Make();
    ASSERT_FALSE(config->FirstRun);
    config->RestoreFormPlacement(&form, 2);
    EXPECT_EQ(form.geometry(), QRect(1120, 100, 800, 600));

    form.setGeometry(10, 20, 640, 480);
    config->SaveFormPlacement(&form);
    config->RestoreFormPlacement(&form, 1); // does nothing
    config->RestoreFormPlacement(&form, 2);
    EXPECT_EQ(form.geometry(), QRect(10, 20, 640, 480));
}

TEST_F(RegConfigurationTest, PasswordRoundTripThroughTheStore)
{
    auto config = Make();
    TWOCUser user;
    user.AutoLogin = true;
    user.Login = "anna@example.org";
    // The second byte equals the key's: the scrambled text holds a NUL byte.
    user.Password = QByteArray("x") + kScrambleKey.at(1) + "\xEF\xBB\xBF\xC3\xA9t\xC3\xA9";
    user.SaveAddressLocally = true;
    user.PaybackId = "PB-1";
    TWOCUserAddress billing;
    billing.FirstName = "Anna";
    billing.LastName = "Berg";
    billing.Street = "Lindenweg 4";
    billing.ZipCode = "10115";
    billing.City = "Berlin";
    billing.Country = "Deutschland";
    TWOCUserAddress shipping;
    shipping.Kind = 1;
    shipping.City = "Potsdam";
    user.Addresses = {billing, shipping};
    config->SaveUserData(user);

    const QString stored = Stored(QStringLiteral("Software/DemoLab/PhotoOrder/PasswordU")).toString();
    EXPECT_FALSE(stored.isEmpty());
    EXPECT_NE(stored, Utf8ToWide(user.Password));
    EXPECT_TRUE(stored.contains(QChar(0)));
    EXPECT_EQ(QFileInfo(StoreFile()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    QFile raw(StoreFile());
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_FALSE(raw.readAll().contains(user.Password.right(4)));

    config.reset();
    config = Make();
    TWOCUser loaded;
    config->LoadUserData(loaded);
    EXPECT_EQ(loaded.Password, user.Password);
    EXPECT_EQ(loaded.Login, user.Login);
    EXPECT_TRUE(loaded.AutoLogin);
    EXPECT_EQ(loaded.PaybackId, QByteArray("PB-1"));
    ASSERT_EQ(loaded.Addresses.size(), 2u);
    EXPECT_EQ(loaded.Addresses[0].City, QByteArray("Berlin"));
    EXPECT_EQ(loaded.Addresses[1].Kind, 1);
    EXPECT_EQ(loaded.Addresses[1].City, QByteArray("Potsdam"));

    // Without auto-login the stored login goes.
    user.AutoLogin = false;
    config->SaveLogin(user);
    EXPECT_EQ(config->Value("LoginName"), QByteArray());
    EXPECT_EQ(config->Value("PasswordU"), QByteArray());
}

TEST_F(RegConfigurationTest, ForgetUserDataAlsoDropsLoyaltyIdsAndPromotionConsent)
{
    auto config = Make();
    TWOCUser user;
    user.SaveAddressLocally = true;
    user.AcceptPromotion = true;
    user.AcceptNewsletter = true;
    user.PaybackId = "PB-1";
    user.LoyaltyId = "LY-2";
    user.CustomerCardId = "CC-3";
    TWOCUserAddress billing;
    billing.FirstName = "Anna";
    billing.City = "Berlin";
    user.Addresses = {billing};
    config->SaveUserData(user);

    user.SaveAddressLocally = false;
    config->ForgetUserData(user);
    TWOCUser loaded;
    config->LoadUserData(loaded);
    EXPECT_FALSE(loaded.SaveAddressLocally);
    EXPECT_FALSE(loaded.AcceptNewsletter);
    EXPECT_FALSE(loaded.AcceptPromotion);
    EXPECT_TRUE(loaded.PaybackId.isEmpty());
    EXPECT_TRUE(loaded.LoyaltyId.isEmpty());
    EXPECT_TRUE(loaded.CustomerCardId.isEmpty());
    EXPECT_TRUE(loaded.Addresses[0].FirstName.isEmpty());
}

TEST_F(RegConfigurationTest, ProxyPasswordIsPlainInTheListAndScrambledInTheStore)
{
    auto config = Make();
    config->SaveProxyPassword("s3cret");
    EXPECT_EQ(config->Value("ProxyPasswordU"), QByteArray("s3cret"));
    EXPECT_NE(Stored(QStringLiteral("Software/DemoLab/PhotoOrder/ProxyPasswordU")).toString(), QStringLiteral("s3cret"));
    config.reset();
    config = Make();
    EXPECT_EQ(config->GetProxyPassword(), QByteArray("s3cret"));

    // Every byte value survives the store.
    QByteArray everyByte;
    for (int i = 255; i >= 0; --i)
        everyByte.append(char(i));
    config->SaveProxyPassword(everyByte);
    config.reset();
    config = Make();
    EXPECT_EQ(config->GetProxyPassword(), everyByte);

    // Without a configured key no secret is written at all.
    ResetInstallConfig();
    SetInstallConfigFileForTests(m_dir.path() + QStringLiteral("/none.cfg"));
    ClearLastWOCError();
    config->SaveProxyPassword("other");
    EXPECT_EQ(GetLastWOCError().SourceTag, QByteArray("TRC.WEW"));
    SetInstallConfigFileForTests({});
}

TEST_F(RegConfigurationTest, AutorunEntryQuotesTheCommand)
{
    auto config = Make();
    const QString command = QStringLiteral("/opt/photo \"lab\"/bin/photoorder");
    config->SetAutorun(QStringLiteral("PhotoOrder"), command, true);
    QFile entry(m_dir.path() + QStringLiteral("/autostart/PhotoOrder.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QByteArray text = entry.readAll();
    entry.close();
    EXPECT_TRUE(text.contains("Exec=\"/opt/photo \\\\\"lab\\\\\"/bin/photoorder\"\n")) << text.toStdString();
    config->SetAutorun(QStringLiteral("PhotoOrder"), QStringLiteral("/other"), true); // an entry stays
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    EXPECT_EQ(entry.readAll(), text);
    entry.close();
    config->SetAutorun(QStringLiteral("PhotoOrder"), command, false);
    EXPECT_FALSE(entry.exists());
    EXPECT_EQ(DesktopExecQuote(QStringLiteral("a%b$c")), QStringLiteral("\"a%%b\\\\$c\""));
}

TEST(RegistryPathTest, SplitsRootKeyAndValueName)
{
    struct Case {
        QString path;
        TRegistryRoot root;
        QString key;
        QString value;
    };
    const Case cases[] = {
        {"HKEY_LOCAL_MACHINE\\Software\\Lab\\HelpPath", TRegistryRoot::LocalMachine, "Software\\Lab\\", "HelpPath"},
        {"HKEY_CURRENT_USER\\Software\\X", TRegistryRoot::CurrentUser, "Software\\", "X"},
        {"hkey_local_machine\\A\\B", TRegistryRoot::CurrentUser, "A\\", "B"},
        {"Value", TRegistryRoot::CurrentUser, "", "Value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        TRegistryRoot root;
        QString key;
        QString value;
        SplitRegistryPath(c.path, root, key, value);
        EXPECT_EQ(root, c.root);
        EXPECT_EQ(key, c.key);
        EXPECT_EQ(value, c.value);
    }
}

} // namespace
} // namespace woc
