#include "app/main/startup_steps.h"

#include "app/core/reg_configuration.h"
#include "app/core/woc_app.h"
#include "foundation/files/file_utils.h"
#include "foundation/files/path_macros.h"
#include "foundation/files/registry.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWidget>

#include <tuple>
#include <vector>

namespace woc {
namespace {

// A splash window with its step label, a clock that moves only when slept on.
class StartupStepDisplayTest : public ::testing::Test {
protected:
    StartupStepDisplayTest()
    {
        label = new QLabel(&splash);
        label->setObjectName(QStringLiteral("StepLabel"));
    }
    TStartupStepDisplay Make(bool debug)
    {
        return TStartupStepDisplay(&splash, debug, [this] { return now; },
                                   [this](int ms) {
                                       sleeps.push_back(ms);
                                       now += ms;
                                   });
    }

    QWidget splash;
    QLabel* label = nullptr;
    int64_t now = 10000;
    std::vector<int> sleeps;
};

TEST_F(StartupStepDisplayTest, TheSevenStepsEachStayAtLeastTheirTime)
{
    TStartupStepDisplay display = Make(false);
    std::vector<QString> shown;
    std::vector<int64_t> times;
    for (const char* step : kStartupStepTexts) {
        display.ShowStartupStep(QString::fromLatin1(step));
        shown.push_back(label->text());
        times.push_back(now);
    }
    EXPECT_EQ(shown, (std::vector<QString>{"Initializing the folder...", "Reading the configuration...",
                                           "Generating the main window...", "Initializing the instructions...",
                                           "Reading the product data...", "Initializing the graphics...",
                                           "Initializing the protocols..."}));
    // The first step shows at once; each further one waits in 30 ms sleeps until 150 ms passed.
    EXPECT_EQ(times.front(), 10000);
    for (size_t i = 1; i < times.size(); ++i)
        EXPECT_EQ(times[i] - times[i - 1], 150) << i;
    EXPECT_EQ(sleeps, std::vector<int>(30, 30));
}

TEST_F(StartupStepDisplayTest, DebugModeShowsTheLabelAndDoesNotWait)
{
    label->hide();
    TStartupStepDisplay display = Make(true);
    display.ShowStartupStep(QStringLiteral("Initializing the folder..."));
    display.ShowStartupStep(QStringLiteral("Reading the configuration..."));
    EXPECT_FALSE(label->isHidden());
    EXPECT_EQ(label->text(), QStringLiteral("Reading the configuration..."));
    EXPECT_TRUE(sleeps.empty());
}

TEST_F(StartupStepDisplayTest, AHiddenLabelOrNoSplashShowsNothing)
{
    label->hide();
    TStartupStepDisplay display = Make(false);
    display.ShowStartupStep(QStringLiteral("Initializing the folder..."));
    display.ShowStartupStep(QStringLiteral("Reading the configuration..."));
    EXPECT_TRUE(label->text().isEmpty());
    EXPECT_TRUE(sleeps.empty());
    TStartupStepDisplay none(nullptr, false);
    none.ShowStartupStep(QStringLiteral("x"));
}

TEST(SplashEndTimeTest, TheSplashStaysForTheLongerOfItsTwoTimes)
{
    struct Case {
        int64_t start, now;
        bool debug;
        int32_t minTime, overlap;
        int64_t end;
    };
    const Case cases[] = {
        {1000, 1500, false, 1000, 1000, 2500}, // overlap after now wins
        {1000, 1100, false, 3000, 1000, 4000}, // minimum time wins
        {1000, 9000, true, 1000, 1000, 1000},  // debug: the start time
        {1000, 1000, false, 0, 0, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " " << c.now << " " << c.debug);
        EXPECT_EQ(SplashEndTime(c.start, c.now, c.debug, c.minTime, c.overlap), c.end);
    }
}

class DataFolderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void TearDown() override { ClearPathMacros(); }
    QTemporaryDir dir;
};

TEST_F(DataFolderTest, TheProgramFoldersDataFolderIsRegistered)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Data")));
    const QString data = LocateDataFolder(QString(), dir.path());
    EXPECT_EQ(data, dir.path() + QStringLiteral("/Data/"));
    EXPECT_EQ(ExpandPathMacros(QStringLiteral("{Data}\\Texts.dat")), dir.path() + QStringLiteral("/Data/Texts.dat"));

    EXPECT_EQ(RegisterLanguageDataFolder(data, "de"), dir.path() + QStringLiteral("/Data.de/"));
    EXPECT_EQ(ExpandPathMacros(QStringLiteral("{DataLng}\\Texts.dat")), dir.path() + QStringLiteral("/Data.de/Texts.dat"));
    EXPECT_EQ(RegisterLanguageDataFolder(data, QByteArray()), data);
    EXPECT_EQ(ExpandPathMacros(QStringLiteral("{DataLng}\\Texts.dat")), dir.path() + QStringLiteral("/Data/Texts.dat"));
}

TEST_F(DataFolderTest, WithoutADataFolderTheStartFailsWithItsText)
{
    try {
        LocateDataFolder(QString(), dir.path());
        FAIL() << "no failure";
    } catch (const EStartupFailure& e) {
        EXPECT_STREQ(e.what(), "Data-Folder could not be located.");
    }
}

TEST(ClientIdTest, MadeOnceInRegistryForm)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SetRegistryFileNameForTests(dir.path() + QStringLiteral("/registry.ini"));
    QByteArray first;
    {
        TRegConfiguration config("Software\\DemoLab\\PhotoOrder\\", "Software\\DemoLab\\Account\\", QByteArray());
        first = EnsureClientID(config);
        EXPECT_EQ(EnsureClientID(config), first);
    }
    EXPECT_EQ(first.size(), 38);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"))
                    .match(QString::fromLatin1(first))
                    .hasMatch());
    TRegConfiguration again("Software\\DemoLab\\PhotoOrder\\", "Software\\DemoLab\\Account\\", QByteArray());
    EXPECT_EQ(EnsureClientID(again), first);
    SetRegistryFileNameForTests({});
}

} // namespace
} // namespace woc

namespace woc {
namespace {

TEST(StartupArgumentsTest, ModesComeFromTheFirstArgumentAndSwitchesFromAny)
{
    struct Case {
        QStringList arguments;
        bool price, shop, cleanup, generate, skipTour;
        const char* shopId;
    };
    const Case cases[] = {
        {{}, false, false, false, false, false, ""},
        {{"-PRICEUPDATE"}, true, false, false, false, false, ""},
        {{"-priceupdate", "-dd"}, true, false, false, false, true, ""},
        {{"-SHOPUPDATE", "12"}, false, true, false, false, false, "12"},
        {{"-ShopUpdate"}, false, true, false, false, false, ""},
        {{"/home/me/book.pbf", "-PRICEUPDATE"}, false, false, false, false, false, ""},
        {{"-CLEANUP_FOR_DEINSTALL"}, false, false, true, false, false, ""},
        {{"-PRODUCTS", "x", "-generatebook"}, false, false, false, true, false, ""},
        {{"-DD"}, false, false, false, false, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const TStartupArguments a = ReadStartupArguments(c.arguments);
        EXPECT_EQ(a.PriceUpdateMode, c.price);
        EXPECT_EQ(a.ShopUpdateMode, c.shop);
        EXPECT_EQ(a.CleanupForDeinstall, c.cleanup);
        EXPECT_EQ(a.GenerateBook, c.generate);
        EXPECT_EQ(a.SkipTour, c.skipTour);
        EXPECT_EQ(a.ShopId, QString::fromLatin1(c.shopId));
    }
}

TEST(HelpFileTest, NameAndFolderFromTheSettingsOrTheProgram)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString program = dir.path() + QStringLiteral("/bin/photoorder");
    ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/bin")));
    ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/help")));
    QFile(dir.path() + QStringLiteral("/bin/photoorder.chm")).open(QIODevice::WriteOnly);
    QFile(dir.path() + QStringLiteral("/help/Manual.chm")).open(QIODevice::WriteOnly);

    std::vector<std::tuple<int, QString, QString>> asked;
    auto reader = [&](TRegistryRoot root, const QString& key, const QString& name) {
        asked.emplace_back(int(root), key, name);
        return name == QLatin1String("HelpPath") ? dir.path() + QStringLiteral("\\help\\") : QString();
    };

    THelpFile help = LocateHelpFile({}, {}, true, program, reader);
    EXPECT_EQ(help.FileName, dir.path() + QStringLiteral("/bin/photoorder.chm"));
    EXPECT_TRUE(help.Exists);
    EXPECT_TRUE(help.ContextSensitive);

    help = LocateHelpFile("Manual.chm", "HKEY_LOCAL_MACHINE\\Software\\DemoLab\\HelpPath", false, program, reader);
    EXPECT_EQ(help.FileName, dir.path() + QStringLiteral("/help/Manual.chm"));
    EXPECT_TRUE(help.Exists);
    EXPECT_FALSE(help.ContextSensitive);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(std::get<0>(asked[0]), int(TRegistryRoot::LocalMachine));
    EXPECT_EQ(std::get<2>(asked[0]), QStringLiteral("HelpPath"));

    help = LocateHelpFile("Manual.chm", "HKEY_CURRENT_USER\\Software\\DemoLab\\Nothing", true, program, reader);
    EXPECT_TRUE(help.FileName.isEmpty());
    EXPECT_FALSE(help.Exists);
    EXPECT_EQ(std::get<0>(asked.back()), int(TRegistryRoot::CurrentUser));

    help = LocateHelpFile("Missing.chm", {}, true, program, reader);
    EXPECT_FALSE(help.Exists);
}

TEST(StartupFilesTest, CrucialUpdateMarkerAndAffiliateFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_FALSE(IsCrucialUpdatePending(dir.path(), QStringLiteral("/opt/lab/photoorder")));
    EXPECT_EQ(ReadAffiliateID("partner-7", dir.path()), QByteArray("partner-7"));

    QFile marker(dir.path() + QStringLiteral("/photoorder"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    EXPECT_TRUE(IsCrucialUpdatePending(dir.path() + QStringLiteral("/"), QStringLiteral("/opt/lab/photoorder")));
    EXPECT_FALSE(IsCrucialUpdatePending(dir.path(), QString()));

    QFile affiliate(dir.path() + QStringLiteral("/al3241.bin"));
    ASSERT_TRUE(affiliate.open(QIODevice::WriteOnly));
    affiliate.write("  shop-4711 \r\n");
    affiliate.close();
    EXPECT_EQ(ReadAffiliateID("partner-7", dir.path()), QByteArray("shop-4711"));
}

TEST(MissingFileHandlerTest, FileUsersReachTheApplicationsNotice)
{
    QTemporaryDir dir;
    TWOCApp app;
    app.FixedDriveQuery = [](const QString&) { return true; };
    int asked = 0;
    app.DialogCallbackW = [&](const QString&, const TMessageDialogParams&) {
        ++asked;
        return kMrCancel;
    };
    InstallMissingFileHandler(app);
    EXPECT_EQ(EnsureFileAvailable(dir.path() + QStringLiteral("/gone.jpg")), 2);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(app.MissingFileReported);
    SetFileAvailableHandler([](const QString&, int& answer) { answer = 2; });
}

} // namespace
} // namespace woc
