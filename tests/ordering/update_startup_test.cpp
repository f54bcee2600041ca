// The start-up with the program's online update in place: on a copy of the demo data whose
// settings ask for the update at every start, the start-up runs it against the lab server (a
// process, over TLS) and the server's new data file is there before the main window gets its
// first messages.
#include "ordering/update/update_setup.h"

#include "app/core/woc_app.h"
#include "app/main/app_services_impl.h"
#include "app/main/app_startup.h"
#include "app/order/order_interface.h"
#include "app/fake_order_interface.h"
#include "common/test_util.h"
#include "foundation/files/install_config.h"
#include "foundation/files/path_macros.h"
#include "foundation/files/registry.h"
#include "foundation/log/debug_config.h"
#include "foundation/net/ina.h"
#include "foundation/resources/ec_resource_manager.h"
#include "foundation/xml/stored_data.h"
#include "imaging/server/meta_data_source.h"
#include "lab_server_process.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace woc {
namespace {

using test::WriteFile;

// Runs the application's start-up with the online update hooked in and checks that a file offered
// by a local server process lands in the data folder. SetUp copies the demo data into a temporary
// folder, points the registry, install settings and resource roots there, and gives the server its
// list of updates. The test then installs TUpdateSetup into both the services and the start-up
// parts, runs TAppStartup and looks at the controller, the new file and the recorded hook calls.
// Much of the redirection is process-wide, so TearDown undoes it for the tests that follow.
class UpdateStartupTest : public ::testing::Test {
protected:
    // A failed ASSERT here ends SetUp and skips the test body, but GoogleTest still runs TearDown,
    // which therefore has to cope with a half-finished setup.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_server.Started());
        SetINATrustedCertificates(m_server.CertificatePem());
        m_tempFolder = std::make_unique<test::TTempFolderOverride>(m_dir.filePath("tmp"));
        SetRegistryFileNameForTests(m_dir.filePath("config/registry.ini"));
        const QString source = test::DemoDataPath();
        QDirIterator it(source, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            // The path relative to the demo folder is kept, so a file in a subfolder lands in the
            // same subfolder under Data. QFile::copy creates no folders, hence the mkpath before
            // it.
            const QString target = m_dir.filePath("Data/" + QDir(source).relativeFilePath(file));
            QDir().mkpath(QFileInfo(target).absolutePath());
            ASSERT_TRUE(QFile::copy(file, target)) << file.toStdString();
        }
        QFile install(test::DemoDataPath("Install.cfg"));
        ASSERT_TRUE(install.open(QIODevice::ReadOnly));
        for (const QByteArray& line : install.readAll().split('\n')) {
            // The prefix is 12 characters long, so mid(12) leaves just the value, and trimmed()
            // drops a carriage return that splitting at the line feed leaves behind.
            if (line.startsWith("DataFileKey="))
                SetInstallConfigValueForTests("DataFileKey", QString::fromUtf8(line.mid(12).trimmed()));
        }
        // The key read now, whatever an earlier test of this process left.
        ClearPassphrases();
        WriteFile(m_dir.filePath("TestIni.dat"),
                  "<ini><value id=\"regmainkey\">Software\\UpdateStartupTest\\Main\\</value>"
                  "<value id=\"regacckey\">Software\\UpdateStartupTest\\Account\\</value>"
                  "<value id=\"regverkey\"></value>"
                  "<value id=\"updateurl\">" + m_server.Url("/update") + "</value>"
                  "<value id=\"updateoperator\">demo-lab</value>"
                  "<value id=\"update_at_startup_mode\">2</value></ini>");
        m_resources.SetProjectDirectory(m_dir.path() + '/');
        m_resources.SetDataFolder("Data");
        m_resources.ResolveRoots();

        const QString serverFolder = m_dir.filePath("server");
        WriteFile(serverFolder + "/data/News.txt", "new this week");
        WriteFile(serverFolder + "/updates.txt",
                  "operator\tdemo-lab\nroot\tdata\tdata\npackage\tdirect\tnews.zip\tdata\tNews.txt\n");
        // The body sent is the path of the list, not its text, so the files have to be on disk
        // before this call.
        GetINA()->PostXML(m_server.Url("/control/update_set"), QFile::encodeName(serverFolder + "/updates.txt"));
    }
    void TearDown() override
    {
        // The start-up made the picture metadata database: it goes before the process's end.
        FreeMetaDataSource();
        m_resources.SetDataFolder(QString());
        m_resources.SetProjectDirectory(QString());
        ClearPathMacros();
        ResetDebugConfig();
        ResetInstallConfig();
        ClearPassphrases();
        SetRegistryFileNameForTests({});
    }

    TStartupParts Parts()
    {
        TStartupParts parts;
        parts.MakeMainWindow = [this](TWOCApp& owner) -> QWidget* {
            // Both dialog callbacks answer yes and keep the text, so a message needs no user
            // during the run and a failed start can print what was shown.
            owner.DialogCallback = [this](const QByteArray& text, const TMessageDialogParams&) {
                m_dialogs << QString::fromUtf8(text);
                return kMrYes;
            };
            owner.DialogCallbackW = [this](const QString& text, const TMessageDialogParams&) {
                m_dialogs << text;
                return kMrYes;
            };
            owner.MainWindowReady = true;
            return new QWidget;
        };
        parts.MakeOrderInterface = [](TWOCApp&, uint8_t, int32_t, const QByteArray&,
                                      const QByteArray&) -> std::unique_ptr<IOrderInterface> {
            return std::make_unique<test::TFakeOrderInterface>();
        };
        // Each reading of the clock is 40 further on than the last while Sleep does nothing, so a
        // wait measured with this clock runs out without real time passing: the first three
        // readings are 40, 80 and 120.
        parts.Clock = [this] { return m_now += 40; };
        parts.Sleep = [](int) {};
        return parts;
    }

    test::TLabServerProcess m_server{true};
    QTemporaryDir m_dir;
    // Members are destroyed in reverse order, so the override goes before the directory it points
    // into.
    std::unique_ptr<test::TTempFolderOverride> m_tempFolder;
    TECResourceManager& m_resources = GetResourceManager();
    QStringList m_dialogs;
    int64_t m_now = 0;
};

TEST_F(UpdateStartupTest, TheStartupUpdateRunsThroughTheProgramsController)
{
    TWOCApp app;
    TAppServices services(app);
    services.Hooks.CheckInternetConnection = [](bool) { return true; };
    app.Services = &services;
    QList<int> productUpdates;
    TUpdateSetup::THooks hooks;
    hooks.StartProductUpdate = [&productUpdates](int step, bool) { productUpdates << step; };
    TUpdateSetup update(app, m_dir.path(), hooks);
    update.Install(services);
    TStartupParts parts = Parts();
    // This has to come before the parts are moved into TAppStartup below.
    update.Install(parts);

    TAppStartup startup(app, m_resources, std::move(parts), {}, m_dir.filePath("photoorder"));
    ASSERT_EQ(startup.Run(), TStartupOutcome::Run) << m_dialogs.join('|').toStdString();
    ASSERT_TRUE(update.HasController());
    EXPECT_EQ(update.Controller().GetCustomUpdateAtStartupMode(), 2);
    EXPECT_TRUE(update.Controller().Quiet) << "the start-up's update is quiet";
    EXPECT_FALSE(update.Controller().Failed);
    EXPECT_FALSE(update.Controller().IsRunning()) << "the start-up waited for its end";
    QFile news(m_dir.filePath("Data/News.txt"));
    ASSERT_TRUE(news.open(QIODevice::ReadOnly)) << m_server.Log().toStdString();
    EXPECT_EQ(news.readAll(), "new this week");
    // Comparing the whole list also proves that the hook ran exactly once.
    EXPECT_EQ(productUpdates, QList<int>{114});
    update.Finish();
    startup.Shutdown();
    // services is declared after app and so is destroyed first; clearing the pointer keeps app
    // from holding a dangling one while it goes.
    app.Services = nullptr;
}

} // namespace
} // namespace woc
