// The online update as the program puts it together: the start-up's parts, the application
// services and the order interface reach one controller made from the application object, whose
// runs go to the lab server (a real process, over TLS) at the settings' address and talk to the
// main window by its messages.
#include "ordering/update/update_setup.h"

#include "app/core/reg_configuration.h"
#include "app/core/woc_app.h"
#include "app/main/app_services_impl.h"
#include "app/main/app_startup.h"
#include "app/main/order_workflow_host.h"
#include "app/order/order_workflow.h"
#include "foundation/files/registry.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/net/ina.h"
#include "common/test_util.h"
#include "lab_server_process.h"
#include "tests/app/fake_order_interface.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace woc {
namespace {

using test::WriteFile;

using test::ReadFile;

// The main window as the update reaches it: its selection dialog (1183, answered 1 when it ran)
// ticks the packages named in Tick; it notes the notices (1186).
class TMainWindowStandIn : public QObject {
public:
    bool HasSelectionDialog = true;
    QStringList Tick;
    QStringList Notices;
    int Selections = 0;

    bool event(QEvent* e) override
    {
        if (TWOCMessage* message = AsWOCMessage(e, kUpdateSelectionMessage)) {
            ++Selections;
            if (!HasSelectionDialog)
                return true;
            message->Result = 1;
            auto* groups = reinterpret_cast<TUpdateGroupList*>(message->LParam);
            for (int g = 0; g < groups->Count(); ++g)
                for (TUpdateItemInfo& item : groups->Group(g).Items)
                    if (item.Selected != 2)
                        item.Selected = Tick.contains(item.Title) ? 1 : 0;
            return true;
        }
        if (TWOCMessage* message = AsWOCMessage(e, kUpdateNoticeMessage)) {
            const auto* text = reinterpret_cast<const QString*>(message->LParam);
            Notices << QString::number(message->WParam) + ":" + (text ? *text : QString());
            return true;
        }
        return QObject::event(e);
    }
};

class UpdateSetupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_temp.isValid());
        ASSERT_TRUE(m_server.Started());
        SetINATrustedCertificates(m_server.CertificatePem());
        m_tempFolder = std::make_unique<test::TTempFolderOverride>(m_temp.filePath("tmp"));
        SetRegistryFileNameForTests(m_temp.filePath("config/registry.ini"));
        SetNamedReceiver(kMainWindowReceiverName, &m_mainWindow);

        m_program = m_temp.filePath("client/app");
        m_serverFolder = m_temp.filePath("server");
        WriteFile(m_program + "/photo-order", "program 1");
        WriteFile(m_temp.filePath("client/data/Products.dat"), "products 1");
        WriteFile(m_serverFolder + "/data/Products.dat", "products 2");
        WriteFile(m_serverFolder + "/data/Design.dat", "design 2");

        m_app.DataFolder = m_temp.filePath("client/data");
        m_app.AppInfo.ProductVersion = "3.2.0";
        m_app.Settings.SetValue("updateurl", m_server.Url("/update"));
        m_app.Settings.SetValue("updateoperator", "demo-lab");
        m_app.DialogCallbackW = [this](const QString& text, const TMessageDialogParams&) {
            m_dialogs << text;
            return kMrYes;
        };
        m_services.Hooks.CheckInternetConnection = [](bool) { return true; };
        m_app.Services = &m_services;
        MakeRegConfig();

        TUpdateSetup::THooks hooks;
        hooks.StartProductUpdate = [this](int step, bool) { m_productUpdates << step; };
        m_setup = std::make_unique<TUpdateSetup>(m_app, m_program, hooks);
        m_setup->Install(m_parts);
        m_setup->Install(m_services);
    }
    void TearDown() override
    {
        m_setup.reset();
        m_app.Services = nullptr;
        m_app.RegConfig.reset();
        SetNamedReceiver(kMainWindowReceiverName, nullptr);
        SetRegistryFileNameForTests({});
    }

    void MakeRegConfig()
    {
        m_app.RegConfig = std::make_unique<TRegConfiguration>("Software\\DemoLab\\PhotoOrder\\",
                                                              "Software\\DemoLab\\Account\\", QByteArray(),
                                                              &m_app.Settings);
    }
    void SetSet(const QByteArray& packages)
    {
        const QString file = m_serverFolder + "/updates.txt";
        WriteFile(file, "operator\tdemo-lab\nroot\tdata\tdata\nroot\tapp\tapp\n" + packages);
        GetINA()->PostXML(m_server.Url("/control/update_set"), QFile::encodeName(file));
    }

    test::TLabServerProcess m_server{true};
    QTemporaryDir m_temp;
    std::unique_ptr<test::TTempFolderOverride> m_tempFolder;
    QString m_program;
    QString m_serverFolder;
    TMainWindowStandIn m_mainWindow;
    TWOCApp m_app;
    TAppServices m_services{m_app};
    TStartupParts m_parts;
    std::unique_ptr<TUpdateSetup> m_setup;
    QStringList m_dialogs;
    QList<int> m_productUpdates;
};

TEST_F(UpdateSetupTest, TheStartUpdateRunsAgainstTheSettingsAddressAndTheMainWindowChooses)
{
    SetSet("package\tdirect\tprices.zip\tdata\tProducts.dat\n"
           "package\toptional\tdesigns.zip\tdata\tDesign.dat\tdesigns\tDesigns\tDesigns\tNew designs\t1\t\n");
    m_mainWindow.Tick = QStringList{"Designs"};
    EXPECT_FALSE(m_setup->HasController()) << "nothing is made before the first use";
    m_parts.StartUpdate(0, true);
    ASSERT_TRUE(m_setup->HasController());
    EXPECT_FALSE(m_setup->Controller().Failed) << m_mainWindow.Notices.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(ReadFile(m_app.DataFolder + "/Products.dat"), "products 2");
    EXPECT_EQ(m_mainWindow.Selections, 1);
    EXPECT_EQ(ReadFile(m_program + "/new/data/Design.dat"), "design 2");
    EXPECT_EQ(m_productUpdates, QList<int>{114});
    EXPECT_TRUE(m_server.Body(0).contains("demo-lab")) << "the operator of the settings";
    EXPECT_TRUE(m_mainWindow.Notices.isEmpty());
}

TEST_F(UpdateSetupTest, WithoutASelectionDialogNoProposedPackageIsFetched)
{
    WriteFile(m_serverFolder + "/app/photo-order", "program 2");
    SetSet("package\tdirect\tprices.zip\tdata\tProducts.dat\n"
           "package\tindirect\tprogram.zip\tapp\tphoto-order\n"
           "package\toptional\tdesigns.zip\tdata\tDesign.dat\tdesigns\tDesigns\tDesigns\tNew designs\t1\t\n");
    m_mainWindow.HasSelectionDialog = false;
    m_parts.StartUpdate(0, true);
    EXPECT_FALSE(m_setup->Controller().Failed);
    EXPECT_EQ(m_mainWindow.Selections, 1);
    EXPECT_EQ(ReadFile(m_app.DataFolder + "/Products.dat"), "products 2") << "direct archives need no choice";
    EXPECT_FALSE(QFileInfo::exists(m_program + "/new")) << "neither the program update nor the package";
    EXPECT_FALSE(m_server.Log().contains("designs.zip"));
    EXPECT_FALSE(m_server.Log().contains("program.zip"));
    EXPECT_TRUE(m_setup->Controller().ProgramUpdateDeclined);
}

TEST_F(UpdateSetupTest, AFailedRunIsToldToTheMainWindow)
{
    // The archive's file is not on the server: its download fails.
    SetSet("package\tdirect\tprices.zip\tdata\tMissing.dat\n");
    m_services.StartUpdate(0);
    ASSERT_TRUE(test::WaitUntil([&] { return !m_setup->Controller().IsRunning(); }, 60000));
    EXPECT_TRUE(m_setup->Controller().Failed);
    ASSERT_EQ(m_mainWindow.Notices.size(), 1);
    EXPECT_TRUE(m_mainWindow.Notices[0].startsWith("3:")) << m_mainWindow.Notices[0].toStdString();
    EXPECT_GT(m_mainWindow.Notices[0].size(), 2) << "with the error's text";
    EXPECT_EQ(ReadFile(m_app.DataFolder + "/Products.dat"), "products 1");
    EXPECT_TRUE(m_productUpdates.isEmpty());
}

TEST_F(UpdateSetupTest, TheUpdateLoginRestoresTheOrderSequenceThenLogsInForTheUpdate)
{
    test::TFakeOrderInterface oi;
    m_app.OrderInterface = TOwnedPtr<IOrderInterface>(&oi, [](IOrderInterface*) {});
    TOrderWorkflowHost host(m_app, {});
    TOrderWorkflow flow(m_app, host);
    m_app.OrderWorkflow = &flow;
    m_setup->InstallGetter();
    SetLastWOCError(46, "test");

    flow.StartUpdateLogin();
    EXPECT_EQ(oi.Restored, 1);
    EXPECT_EQ(oi.Logins, 1);
    EXPECT_EQ(GetLastWOCError().Code, 0);
    EXPECT_EQ(flow.RetryStep, osLogin);
    EXPECT_EQ(flow.NextStep, osOrderDataThenUpdate);

    m_setup->Finish();
    m_app.OrderWorkflow = nullptr;
    m_app.OrderInterface.reset();
}

TEST_F(UpdateSetupTest, TheStartupModeIsTheRegistryConfigurationsAndIsWrittenBack)
{
    const struct {
        const char* setting;
        int mode;
    } cases[] = {{"", -1}, {"1", 1}, {"2", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        m_setup = std::make_unique<TUpdateSetup>(m_app, m_program);
        m_setup->Install(m_parts);
        m_app.Settings.SetValue("update_at_startup_mode", c.setting);
        QFile::remove(m_temp.filePath("config/registry.ini"));
        MakeRegConfig();
        EXPECT_EQ(m_parts.GetCustomUpdateAtStartupMode(), c.mode);
    }
    // The answer the start-up stores is the mode from then on, also for a later start.
    m_parts.SetCustomUpdateAtStartupMode(0);
    EXPECT_EQ(m_parts.GetCustomUpdateAtStartupMode(), 0);
    MakeRegConfig();
    EXPECT_EQ(m_app.RegConfig->GetIntValue("CustomUpdateAtStartupMode", -1), 0);
}

TEST_F(UpdateSetupTest, TheOrderInterfacesConsentFollowsTheUpdateState)
{
    const std::function<bool()> consent = m_setup->CanPlaceOrderHook();
    const struct {
        uint8_t state;
        bool allowed;
        const char* text;
    } cases[] = {
        {0, true, ""},
        {2, true, ""},
        {5, false, "Please update your software before you place a new order."},
        {6, false, "Please restart the application for the update to complete before you place a new order."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        m_dialogs.clear();
        m_setup->Controller().State = c.state;
        EXPECT_EQ(consent(), c.allowed);
        if (c.allowed)
            EXPECT_TRUE(m_dialogs.isEmpty());
        else
            EXPECT_EQ(m_dialogs, QStringList{QString::fromLatin1(c.text)});
    }
}

} // namespace
} // namespace woc
