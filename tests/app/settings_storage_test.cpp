// The settings page's storage over a temporary store: only controls marked as changed are
// written, each by its type; a second OK writes nothing but reads the configuration again; a
// failing control still leaves the key closed and the configuration re-read.
#include "app/core/reg_configuration.h"
#include "app/order/settings_storage.h"
#include "foundation/files/install_config.h"
#include "foundation/files/registry.h"
#include "foundation/ui/unicode_combo_box.h"
#include "order_app_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace woc {
namespace {

const QByteArray kScrambleKey = "Mk4r!vQe9Zt2LwPb7Hs0Nd5Xy3Jc8Fg1Ua6Ro_Ti-E";

class SettingsStorageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        SetRegistryFileNameForTests(m_dir.filePath(QStringLiteral("config/registry.ini")));
        SetInstallConfigValueForTests(QStringLiteral("RegistryScrambleKey"), QString::fromLatin1(kScrambleKey));
        TRegConfiguration::SetSystemProxyProvider([] { return TSystemProxySettings{}; });
        m_app = std::make_unique<test::TOrderTestApp>();
        App().RegConfig = std::make_unique<TRegConfiguration>("Software\\DemoLab\\PhotoOrder\\",
                                                              "Software\\DemoLab\\Account\\", QByteArray());
        App().AutoSaveIntervals = QStringList{QStringLiteral("0"), QStringLiteral("5"), QStringLiteral("15")};
        // A proxy of the customer's own: the configuration does not follow the system's.
        Config().WriteElementBool("UseProxyServer", true);
        Config().WriteElement("ProxyHostname", "old.proxy.example");
        Config().WriteElementBool("ShowTour", false);

        m_showTour = Add<QCheckBox>("ShowTour", 6);
        m_proxyHost = Add<QLineEdit>("ProxyHostname", 4);
        m_proxyHost->setText(QStringLiteral("new.proxy.example"));
        m_proxyPort = Add<QLineEdit>("ProxyPort", 3);
        m_proxyPort->setText(QStringLiteral("3128"));
        // A control inside a panel is visited as well.
        auto* panel = new QWidget(&m_page);
        m_mailPassword = new QLineEdit(panel);
        m_mailPassword->setObjectName(QStringLiteral("MailPassword"));
        m_mailPassword->setProperty("Tag", 8);
        m_mailPassword->setText(QStringLiteral("letmein"));
        m_autoLogin = Add<QLineEdit>("AutoLoginPassword", 8);
        m_autoLogin->setText(QStringLiteral("secret"));
        m_updateMode = Add<QComboBox>("UpdateAutoModeCombo", 12);
        m_updateMode->addItems({QStringLiteral("never"), QStringLiteral("ask"), QStringLiteral("always"),
                                QStringLiteral("other")});
        m_autoSave = Add<QComboBox>("PBAutoSaveInterval", 11);
        m_autoSave->addItems({QStringLiteral("off"), QStringLiteral("5 minutes"), QStringLiteral("15 minutes")});
        m_stdFormat = Add<QComboBox>("StdFormat", 7);
        TUnicodeComboBoxStrings formats(m_stdFormat);
        formats.Add("10x15");
        formats.PutObject(0, reinterpret_cast<intptr_t>(m_app->Find("Prints.10")));
        formats.Add("13x18");
        formats.PutObject(1, reinterpret_cast<intptr_t>(m_app->Find("Prints.13")));
        m_stdFormat->setCurrentIndex(1);
    }
    void TearDown() override
    {
        App().RegConfig.reset();
        m_app.reset();
        SetRegistryFileNameForTests({});
        ResetInstallConfig();
        TRegConfiguration::SetSystemProxyProvider({});
    }
    template <class T>
    T* Add(const char* name, int tag)
    {
        auto* control = new T(&m_page);
        control->setObjectName(QString::fromLatin1(name));
        control->setProperty("Tag", tag);
        return control;
    }
    static void Change(QObject* control) { control->setProperty("Tag", control->property("Tag").toInt() + 100); }
    TWOCApp& App() { return m_app->App; }
    TRegConfiguration& Config() { return *App().RegConfig; }
    // Written behind the configuration's back: seen only after a re-read.
    void WriteBehind(const QByteArray& name, const QByteArray& value)
    {
        TRegConfiguration other("Software\\DemoLab\\PhotoOrder\\", "Software\\DemoLab\\Account\\", QByteArray());
        other.WriteElement(name, value);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<test::TOrderTestApp> m_app;
    QWidget m_page;
    QCheckBox* m_showTour = nullptr;
    QLineEdit* m_proxyHost = nullptr;
    QLineEdit* m_proxyPort = nullptr;
    QLineEdit* m_mailPassword = nullptr;
    QLineEdit* m_autoLogin = nullptr;
    QComboBox* m_updateMode = nullptr;
    QComboBox* m_autoSave = nullptr;
    QComboBox* m_stdFormat = nullptr;
};

TEST_F(SettingsStorageTest, OnlyChangedControlsAreWrittenAndASecondOkWritesNothingButRereads)
{
    m_showTour->setChecked(true);
    Change(m_showTour);
    TSettingsStorage(App()).SaveSettingsFrame(m_page);
    EXPECT_TRUE(Config().GetElementBool("ShowTour", false));
    EXPECT_EQ(Config().GetElement("ProxyHostname", {}), QByteArray("old.proxy.example")); // not marked
    EXPECT_EQ(m_showTour->property("Tag").toInt(), 6);
    EXPECT_TRUE(Config().GetBoolValue("ShowTour", false));

    m_showTour->setChecked(false); // not marked as changed: not written
    WriteBehind("UndoLevels", "7");
    TSettingsStorage(App()).SaveSettingsFrame(m_page);
    EXPECT_TRUE(Config().GetElementBool("ShowTour", false));
    EXPECT_EQ(Config().GetIntValue("UndoLevels", 0), 7); // the configuration was read again
}

TEST_F(SettingsStorageTest, EachTypeStoresItsOwnWay)
{
    for (QObject* control : std::initializer_list<QObject*>{m_proxyHost, m_proxyPort, m_mailPassword, m_autoLogin,
                                                            m_updateMode, m_autoSave, m_stdFormat})
        Change(control);
    m_updateMode->setCurrentIndex(2);
    m_autoSave->setCurrentIndex(1);
    TSettingsStorage(App()).SaveSettingsFrame(m_page);

    EXPECT_EQ(Config().GetElement("ProxyHostname", {}), QByteArray("new.proxy.example"));
    EXPECT_EQ(Config().GetElementInt("ProxyPort", 0), 3128);
    EXPECT_EQ(Config().GetElementInt("CustomUpdateAtStartupMode", -1), 2);
    EXPECT_EQ(Config().GetElement("PBAutoSaveInterval", {}), QByteArray("5"));
    EXPECT_EQ(Config().GetElement("StdFormat", {}), QByteArray("13x18"));
    EXPECT_EQ(Config().GetElement("StdFormatID", {}), QByteArray("Prints.13"));
    // Another password field is kept scrambled, the auto-login password only for the session.
    const QByteArray stored = Config().GetElementBytes("MailPassword");
    EXPECT_FALSE(stored.isEmpty());
    EXPECT_NE(stored, QByteArray("letmein"));
    EXPECT_EQ(m_app->Workflow->User.Password, QByteArray("secret"));
    EXPECT_FALSE(Config().HasValue("AutoLoginPassword"));

    // An update mode beyond the three writes nothing.
    m_updateMode->setCurrentIndex(3);
    Change(m_updateMode);
    TSettingsStorage(App()).SaveSettingsFrame(m_page);
    EXPECT_EQ(Config().GetElementInt("CustomUpdateAtStartupMode", -1), 2);
}

TEST_F(SettingsStorageTest, AProxyPortThatIsNoNumberFailsYetTheConfigurationIsReread)
{
    m_proxyPort->setText(QStringLiteral("eighty"));
    Change(m_proxyPort);
    WriteBehind("UndoLevels", "9");
    EXPECT_THROW(TSettingsStorage(App()).SaveSettingsFrame(m_page), EWOCException);
    EXPECT_EQ(Config().GetIntValue("UndoLevels", 0), 9);
    EXPECT_EQ(Config().Registry, nullptr); // the key was closed
}

} // namespace
} // namespace woc
