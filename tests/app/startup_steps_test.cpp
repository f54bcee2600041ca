/*
 * Runs the start of the application one step at a time: splash texts and timing, folder and help
 * file lookup, command line, client id, regions and language, update offer and tour. What a step
 * would ask of the system is handed in as a fake clock, registry reader or dialog callback, so
 * waits and answers are exact and nobody has to click. Files live in temporary folders that vanish
 * with their test. Path macros, the registry file name, the debug configuration and the
 * missing-file handler are process-wide, so tests that set them reset or replace them before they
 * end.
 */
#include "app/main/startup_steps.h"

#include "app/core/reg_configuration.h"
#include "app/core/woc_app.h"
#include "app/order/regional_settings.h"
#include "app_services_fake.h"
#include "catalogue_support.h"
#include "foundation/files/file_utils.h"
#include "foundation/files/path_macros.h"
#include "foundation/files/registry.h"
#include "foundation/log/debug_config.h"
#include "foundation/resources/ec_resource_manager.h"
#include "common/test_util.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWidget>

#include <QThread>

#include <atomic>
#include <thread>
#include <tuple>
#include <vector>

namespace woc {
namespace {

// A splash window with its step label, a clock that moves only when slept on.
class StartupStepDisplayTest : public ::testing::Test {
protected:
    // The display built by Make is handed only the splash, so the label has to be its child to be
    // reached. The splash owns the label and deletes it.
    StartupStepDisplayTest()
    {
        label = new QLabel(&splash);
        label->setObjectName(QStringLiteral("StepLabel"));
    }
    // Both lambdas work on the fixture's own members: a sleep is recorded and moves now forward by
    // the same amount. A wait loop in the display therefore ends without real time passing, and
    // the test can count its sleeps.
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
    // Any start value would do; the tests look at differences from it.
    int64_t now = 10000;
    std::vector<int> sleeps;
};

// Reads the fake clock right after each call, so the distance between two entries is how long the
// earlier step stayed on screen.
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
    // Compares the label's text after each call, so both the wording and the order of
    // kStartupStepTexts are pinned.
    EXPECT_EQ(shown, (std::vector<QString>{"Initializing the folder...", "Reading the configuration...",
                                           "Generating the main window...", "Initializing the instructions...",
                                           "Reading the product data...", "Initializing the graphics...",
                                           "Initializing the protocols..."}));
    // The first step shows at once; each further one waits in 30 ms sleeps until 150 ms passed.
    EXPECT_EQ(times.front(), 10000);
    for (size_t i = 1; i < times.size(); ++i)
        EXPECT_EQ(times[i] - times[i - 1], 150) << i;
    // Six of the seven steps wait, each 150 / 30 = 5 times, which makes 30 sleeps. The parentheses
    // matter: they build 30 elements of value 30, whereas braces would build a list of two.
    EXPECT_EQ(sleeps, std::vector<int>(30, 30));
}

// Debug mode overrides a hidden label, which without it suppresses the step altogether.
TEST_F(StartupStepDisplayTest, DebugModeShowsTheLabelAndDoesNotWait)
{
    label->hide();
    TStartupStepDisplay display = Make(true);
    display.ShowStartupStep(QStringLiteral("Initializing the folder..."));
    display.ShowStartupStep(QStringLiteral("Reading the configuration..."));
    // Asks for the label's own hidden state, because isVisible would also need the splash to be on
    // screen, and it is never shown here.
    EXPECT_FALSE(label->isHidden());
    EXPECT_EQ(label->text(), QStringLiteral("Reading the configuration..."));
    EXPECT_TRUE(sleeps.empty());
}

// A step that shows nothing must not cost time either, so the second call, which would normally
// wait for the first, leaves sleeps empty.
TEST_F(StartupStepDisplayTest, AHiddenLabelOrNoSplashShowsNothing)
{
    label->hide();
    TStartupStepDisplay display = Make(false);
    display.ShowStartupStep(QStringLiteral("Initializing the folder..."));
    display.ShowStartupStep(QStringLiteral("Reading the configuration..."));
    EXPECT_TRUE(label->text().isEmpty());
    EXPECT_TRUE(sleeps.empty());
    // Passing a null splash is allowed, and the call then simply has to return. The clock and the
    // sleep function are left to their defaults.
    TStartupStepDisplay none(nullptr, false);
    none.ShowStartupStep(QStringLiteral("x"));
}

// The end is the later of start + minTime and now + overlap. In the first case 1000 + 1000 = 2000
// loses to 1500 + 1000 = 2500; in the second 1000 + 3000 = 4000 beats 1100 + 1000 = 2100. Debug
// mode ignores both and gives the start time, so the splash has no time left to stay.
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
    // The macros outlive the test, while the folder they point to does not.
    void TearDown() override { ClearPathMacros(); }
    QTemporaryDir dir;
};

// The returned folder ends in a slash, and later steps rely on that when they append file names.
// Expanding a macro also turns the backslash after it into a slash without doubling it.
TEST_F(DataFolderTest, TheProgramFoldersDataFolderIsRegistered)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Data")));
    const QString data = LocateDataFolder(QString(), dir.path());
    EXPECT_EQ(data, dir.path() + QStringLiteral("/Data/"));
    EXPECT_EQ(ExpandPathMacros(QStringLiteral("{Data}\\Texts.dat")), dir.path() + QStringLiteral("/Data/Texts.dat"));

    // Data.de was never created, so the language folder is derived from the data folder's name
    // alone: the extension goes between "Data" and the closing slash.
    EXPECT_EQ(RegisterLanguageDataFolder(data, "de"), dir.path() + QStringLiteral("/Data.de/"));
    EXPECT_EQ(ExpandPathMacros(QStringLiteral("{DataLng}\\Texts.dat")), dir.path() + QStringLiteral("/Data.de/Texts.dat"));
    // With no language extension the macro falls back to the plain data folder, replacing the
    // German one registered just before. {DataLng} paths thus stay usable when there are no
    // language files.
    EXPECT_EQ(RegisterLanguageDataFolder(data, QByteArray()), data);
    EXPECT_EQ(ExpandPathMacros(QStringLiteral("{DataLng}\\Texts.dat")), dir.path() + QStringLiteral("/Data/Texts.dat"));
}

// The temporary folder is empty, so there is no Data folder to find. The text is compared exactly,
// and an exception of another type would escape the catch and fail the test.
TEST_F(DataFolderTest, WithoutADataFolderTheStartFailsWithItsText)
{
    try {
        LocateDataFolder(QString(), dir.path());
        FAIL() << "no failure";
    } catch (const EStartupFailure& e) {
        EXPECT_STREQ(e.what(), "Data-Folder could not be located.");
    }
}

// The id is created at the first request and then has to be found again, both by the same
// configuration object and by a new one reading the same registry file.
TEST(ClientIdTest, MadeOnceInRegistryForm)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SetRegistryFileNameForTests(dir.path() + QStringLiteral("/registry.ini"));
    QByteArray first;
    {
        // The inner scope ends this configuration before the second one is built, so an equal id
        // there can only come from what was stored.
        TRegConfiguration config("Software\\DemoLab\\PhotoOrder\\", "Software\\DemoLab\\Account\\", QByteArray());
        first = EnsureClientID(config);
        EXPECT_EQ(EnsureClientID(config), first);
    }
    // 32 hex digits, 4 hyphens and 2 braces make 38 characters. The pattern below accepts capitals
    // only.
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

// A mode counts only as the first argument, so -PRICEUPDATE behind a book file is ignored, while
// -generatebook and -dd work further back too. Case does not matter. The shop id is the argument
// after -SHOPUPDATE and stays empty when there is none.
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

// Covers where the help file is searched: beside the program under the program's own name when the
// settings give none, otherwise under the given name in the folder that a registry value holds.
TEST(HelpFileTest, NameAndFolderFromTheSettingsOrTheProgram)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString program = dir.path() + QStringLiteral("/bin/photoorder");
    ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/bin")));
    ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/help")));
    // Opening for writing creates an empty file, which is all the existence check needs; the
    // temporary QFile closes it at the end of the statement.
    QFile(dir.path() + QStringLiteral("/bin/photoorder.chm")).open(QIODevice::WriteOnly);
    QFile(dir.path() + QStringLiteral("/help/Manual.chm")).open(QIODevice::WriteOnly);

    std::vector<std::tuple<int, QString, QString>> asked;
    // Stands in for the registry: it logs each question and knows a folder only for the value name
    // HelpPath. The folder is given with backslashes, so the lookup has to convert them.
    auto reader = [&](TRegistryRoot root, const QString& key, const QString& name) {
        asked.emplace_back(int(root), key, name);
        return name == QLatin1String("HelpPath") ? dir.path() + QStringLiteral("\\help\\") : QString();
    };

    THelpFile help = LocateHelpFile({}, {}, true, program, reader);
    EXPECT_EQ(help.FileName, dir.path() + QStringLiteral("/bin/photoorder.chm"));
    EXPECT_TRUE(help.Exists);
    EXPECT_TRUE(help.ContextSensitive);

    // The setting is one path that is split into the root, the key and, after the last backslash,
    // the value name.
    help = LocateHelpFile("Manual.chm", "HKEY_LOCAL_MACHINE\\Software\\DemoLab\\HelpPath", false, program, reader);
    EXPECT_EQ(help.FileName, dir.path() + QStringLiteral("/help/Manual.chm"));
    EXPECT_TRUE(help.Exists);
    EXPECT_FALSE(help.ContextSensitive);
    // One question after two lookups shows that the first lookup, which had no registry path,
    // never used the reader.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(std::get<0>(asked[0]), int(TRegistryRoot::LocalMachine));
    EXPECT_EQ(std::get<2>(asked[0]), QStringLiteral("HelpPath"));

    // The registry value is missing here, so the file name stays empty rather than falling back to
    // the program's folder, although a help file exists there.
    help = LocateHelpFile("Manual.chm", "HKEY_CURRENT_USER\\Software\\DemoLab\\Nothing", true, program, reader);
    EXPECT_TRUE(help.FileName.isEmpty());
    EXPECT_FALSE(help.Exists);
    EXPECT_EQ(std::get<0>(asked.back()), int(TRegistryRoot::CurrentUser));

    help = LocateHelpFile("Missing.chm", {}, true, program, reader);
    EXPECT_FALSE(help.Exists);
}

// Both files are looked for in the data folder: the update marker carries the program's file name
// without its path, and the affiliate file, when present, wins over the id from the settings.
TEST(StartupFilesTest, CrucialUpdateMarkerAndAffiliateFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_FALSE(IsCrucialUpdatePending(dir.path(), QStringLiteral("/opt/lab/photoorder")));
    EXPECT_EQ(ReadAffiliateID("partner-7", dir.path()), QByteArray("partner-7"));

    QFile marker(dir.path() + QStringLiteral("/photoorder"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    // The folder is accepted with and without its closing slash.
    EXPECT_TRUE(IsCrucialUpdatePending(dir.path() + QStringLiteral("/"), QStringLiteral("/opt/lab/photoorder")));
    // Without a program name the path would be the folder itself, which exists, so the empty name
    // has to be answered with false.
    EXPECT_FALSE(IsCrucialUpdatePending(dir.path(), QString()));

    QFile affiliate(dir.path() + QStringLiteral("/al3241.bin"));
    ASSERT_TRUE(affiliate.open(QIODevice::WriteOnly));
    affiliate.write("  shop-4711 \r\n");
    // Closing flushes the buffered text, which ReadAffiliateID then reads through a file of its
    // own. Blanks and the line end around the id are cut off.
    affiliate.close();
    EXPECT_EQ(ReadAffiliateID("partner-7", dir.path()), QByteArray("shop-4711"));
}

// Once the handler is installed, code that needs a file goes through EnsureFileAvailable and ends
// up in the application's dialog; the Cancel answer comes back as 2.
TEST(MissingFileHandlerTest, FileUsersReachTheApplicationsNotice)
{
    QTemporaryDir dir;
    TWOCApp::TOptions options;
    options.FixedDriveQuery = [](const QString&) { return true; };
    TWOCApp app(std::move(options));
    int asked = 0;
    app.DialogCallbackW = [&](const QString&, const TMessageDialogParams&) {
        ++asked;
        return kMrCancel;
    };
    InstallMissingFileHandler(app);
    EXPECT_EQ(EnsureFileAvailable(dir.path() + QStringLiteral("/gone.jpg")), 2);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(app.MissingFileReported);

    // A worker thread's file use asks in the main thread and gets the answer.
    QThread* dialogThread = nullptr;
    app.DialogCallbackW = [&](const QString&, const TMessageDialogParams&) {
        dialogThread = QThread::currentThread();
        return kMrCancel;
    };
    // Written by the worker and polled here, hence atomic; -1 stands for no answer yet.
    std::atomic<int> result{-1};
    std::thread worker([&] { result = EnsureFileAvailable(dir.path() + QStringLiteral("/gone.jpg")); });
    // The worker is blocked until its question is answered in this thread, so a plain join at this
    // point would leave both waiting for each other. The thread must still be joined afterwards
    // even if this check fails, because destroying a joinable std::thread ends the process.
    EXPECT_TRUE(test::WaitUntil([&] { return result.load() != -1; }));
    test::JoinServing(worker, [&] { return result.load() != -1; });
    EXPECT_EQ(result.load(), 2);
    // The pointer started as null, so this also proves that the second missing file asked again
    // although MissingFileReported was already set.
    EXPECT_EQ(dialogThread, QThread::currentThread());
    // The handler outlives this test's app, so it is replaced by one that gives the same answer
    // without touching the application.
    SetFileAvailableHandler([](const QString&, int& answer) { answer = 2; });
}

// 100 mm at 10 dots per mm need 1000 pixels per side, so 1000 passes and 500 is warned about. Zero
// pixels must give the warning as well.
TEST(PrintQualityCheckTest, PhotosTooSmallForTheirPrintGetTheApplicationsWarning)
{
    TWOCApp app;
    app.WarningMark = QImage(8, 8, QImage::Format_ARGB32);
    app.WarningMark.fill(Qt::red);
    const TCheckPrintQuality check = MakePrintQualityCheck(app);
    const struct {
        const char* name;
        int32_t pixels; // of a 100 mm square print at 10 dots per mm
        bool warn;
    } cases[] = {{"enough pixels", 1000, false}, {"half the pixels", 500, true}, {"no pixels", 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The preset text and the null icon reveal whether the check wrote to its outputs; without
        // a warning both have to stay as they were.
        QString text = QStringLiteral("before");
        QImage icon;
        bool warn = false;
        check(100, 100, text, icon, warn, c.pixels, c.pixels, 10.0, 1.0);
        EXPECT_EQ(warn, c.warn);
        if (c.warn) {
            EXPECT_TRUE(text.startsWith(QStringLiteral("Warning: The resolution of this picture"))) << text.toStdString();
            EXPECT_EQ(icon, app.WarningMark);
        } else {
            EXPECT_EQ(text, QStringLiteral("before"));
            EXPECT_TRUE(icon.isNull());
        }
    }
}

// The settings object is made before the values are set and still returns them, so it has to look
// into app.Settings at each read instead of keeping a copy. Defaults apply only while a value is
// missing.
TEST(ImageEditSettingsTest, TheEditorReadsTheSettingsListAndTheUndoDepth)
{
    TWOCApp app;
    const std::unique_ptr<IImageEditSettings> settings = MakeImageEditSettings(app);
    EXPECT_FALSE(settings->ReadBool("extended_picture_formats_supported", false));
    EXPECT_EQ(settings->ReadInteger("pb_max_pictures_per_printdef", 36), 36);
    EXPECT_EQ(settings->UndoLevels(), 5); // no registry configuration yet
    app.Settings.SetValue("extended_picture_formats_supported", "true");
    app.Settings.SetValue("pb_max_pictures_per_printdef", "12");
    EXPECT_TRUE(settings->ReadBool("extended_picture_formats_supported", false));
    EXPECT_EQ(settings->ReadInteger("pb_max_pictures_per_printdef", 36), 12);
}

} // namespace
} // namespace woc

namespace woc {
namespace {

// A data folder with two regions and a German variant that changes one setting.
class RegionsAndLanguageTest : public ::testing::Test {
protected:
    // Lays out a Data folder with the region list and a Data.de folder whose only file overrides
    // websiteurl. The base value is set directly in app.Settings, so a changed address later
    // proves that the German file was read.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Data")));
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Data.de")));
        Write(QStringLiteral("Data/AppRgn.dat"),
              R"(<regions><region country="DE" language="de" ext="de" locale="de_DE"/>)"
              R"(<region country="AT" language="de" ext="at" locale="de_AT"/></regions>)");
        Write(QStringLiteral("Data.de/AppIni.dat"), R"(<ini><value id="websiteurl">https://www.example.de/</value></ini>)");
        resources.SetProjectDirectory(dir.path());
        resources.SetDataFolder(QStringLiteral("Data"));
        app.DataFolder = dir.path() + QStringLiteral("/Data/");
        app.Settings.SetValue("websiteurl", "https://www.example.com/");
        // Collects the messages instead of opening a window, so a test can require that none
        // appeared.
        app.DialogCallback = [this](const QByteArray& text, const TMessageDialogParams&) {
            shown.push_back(text);
            return 1;
        };
    }
    void TearDown() override
    {
        ClearPathMacros();
        ResetDebugConfig();
    }
    // A failed ASSERT leaves only this helper, not its caller, but since SetUp calls it the test
    // body is then skipped.
    void Write(const QString& name, const QByteArray& text)
    {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QTemporaryDir dir;
    TECResourceManager resources;
    TWOCApp app;
    std::vector<QByteArray> shown;
};

// No country is set, so the first entry of the region list decides. The return value is the
// region's ext, which also names the language folder and is passed on to the resources.
TEST_F(RegionsAndLanguageTest, TheFirstRegionGivesCountryLanguageAndTheLanguageFiles)
{
    // Capitals on purpose; the next test writes the same value in lower case.
    app.Settings.SetValue("LoadLanguageFiles", "TRUE");
    EXPECT_EQ(SetUpRegionsAndLanguage(app, resources), QByteArray("de"));
    ASSERT_NE(app.RegionalSettings, nullptr);
    EXPECT_EQ(app.RegionalSettings->Count(), 2);
    EXPECT_EQ(app.CountryISO, QByteArray("DE"));
    EXPECT_EQ(app.LanguageISO, QByteArray("de"));
    EXPECT_EQ(resources.LanguageExt(), QByteArray("de"));
    EXPECT_EQ(app.Settings.Value("websiteurl"), QByteArray("https://www.example.de/"));
    EXPECT_EQ(ExpandPathMacros(QStringLiteral("{DataLng}\\Texts.dat")), dir.path() + QStringLiteral("/Data.de/Texts.dat"));
    EXPECT_TRUE(shown.empty());
}

// The country setting selects the region, and the language setting is taken over even where it
// differs from the region's own: AT has "de" but "fr" stays. An unknown country such as FR is kept
// too, only without an extension, and is reported in debug mode alone.
TEST_F(RegionsAndLanguageTest, SettingsChooseTheCountryAndTheLanguageFilesAreOptional)
{
    struct Case {
        const char* country;
        const char* loadLanguageFiles;
        bool debug;
        const char* ext;
        size_t messages;
    };
    const Case cases[] = {
        {"AT", "true", false, "at", 0},
        {"AT", "false", false, "", 0},
        {"FR", "true", false, "", 0},
        {"FR", "true", true, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.country << " " << c.loadLanguageFiles << " " << c.debug);
        // The app and the resources are shared by all rounds, so messages, extension and debug
        // mode are reset first; otherwise "at" from the first round could pass for a result of the
        // second.
        shown.clear();
        resources.SetLanguageExt(QByteArray());
        test::LoadDebugConfigText(dir.path(), c.debug ? "DebugMode=1\n" : "");
        app.Settings.SetValue("default_iso_country", c.country);
        app.Settings.SetValue("default_iso_language", "fr");
        app.Settings.SetValue("LoadLanguageFiles", c.loadLanguageFiles);
        EXPECT_EQ(SetUpRegionsAndLanguage(app, resources), QByteArray(c.ext));
        EXPECT_EQ(app.CountryISO, QByteArray(c.country));
        EXPECT_EQ(app.LanguageISO, QByteArray("fr"));
        // Fatal on purpose, since the next lines index into the list.
        ASSERT_EQ(shown.size(), c.messages);
        if (c.messages) {
            EXPECT_EQ(shown[0], QByteArray("Debug: No region for country ISO FR found"));
        }
    }
}

} // namespace
} // namespace woc

namespace woc {
namespace {

// Posting lets the start code finish before the window reacts. Events of equal priority for one
// receiver arrive in the order they were posted, so the order of the two numbers is the order in
// PostStartMessages.
TEST(StartMessagesTest, TheCommandLineRunsBeforeTheNavigationPageLoads)
{
    TWOCApp app;
    test::TAnsweringPage mainWindow(QStringLiteral("MainForm"));
    app.MainWindowHandle = &mainWindow;
    PostStartMessages(app);
    EXPECT_TRUE(mainWindow.Asked.empty()); // posted, not sent
    QCoreApplication::sendPostedEvents(&mainWindow);
    ASSERT_EQ(mainWindow.Asked.size(), 2u);
    EXPECT_EQ(mainWindow.Asked[0].first, 1140);
    EXPECT_EQ(mainWindow.Asked[1].first, 1176);
}

// The end time is left on the splash in its "Tag" property. With 3000 set, 1000 + 3000 = 4000
// wins; with the setting empty the result is 2500, which is 1000 after the current time of 1500;
// debug mode gives the start time.
TEST(FinishSplashTest, TheSplashKeepsItsEndTimeOrTheMainWindowIsEnabled)
{
    TWOCApp app;
    QWidget splash;
    app.Settings.SetValue("minsplashtime", "3000");
    FinishSplash(app, &splash, 1000, 1500, false);
    EXPECT_EQ(splash.property("Tag").toInt(), 4000);
    app.Settings.SetValue("minsplashtime", QByteArray());
    FinishSplash(app, &splash, 1000, 1500, false);
    EXPECT_EQ(splash.property("Tag").toInt(), 2500);
    FinishSplash(app, &splash, 1000, 1500, true);
    EXPECT_EQ(splash.property("Tag").toInt(), 1000);

    QWidget mainWindow;
    mainWindow.setEnabled(false);
    app.MainForm = &mainWindow;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // With no splash to wait for, the main window is enabled at once and the wait cursor is taken
    // off the override stack, which is why overrideCursor returns null afterwards.
    FinishSplash(app, nullptr, 1000, 1500, false);
    EXPECT_TRUE(mainWindow.isEnabled());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// The return value says whether the program may go on. It is true when no update waits or the
// update was started, and false for any other answer, including 0.
TEST(CrucialUpdateTest, DecliningTheUpdateEndsTheProgram)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TWOCApp app;
    test::TFakeAppServices services;
    app.Services = &services;
    app.DataFolder = dir.path() + QStringLiteral("/");
    std::vector<QByteArray> asked;
    // Captured by reference, so each round below changes what the dialog returns without
    // installing a new callback.
    int answer = kMrYes;
    app.DialogCallback = [&](const QByteArray& text, const TMessageDialogParams& params) {
        asked.push_back(text);
        EXPECT_EQ(params.Kind, mkError);
        EXPECT_EQ(params.Buttons, (std::vector<TAppMsgDlgBtn>{TAppMsgDlgBtn::bUpdate, TAppMsgDlgBtn::bClose}));
        EXPECT_EQ(params.Width, 300);
        EXPECT_EQ(params.Height, 360);
        return answer;
    };
    const QString program = QStringLiteral("/opt/lab/photoorder");
    EXPECT_TRUE(OfferCrucialUpdate(app, program)); // nothing waits
    EXPECT_TRUE(asked.empty());

    // The file in the data folder with the program's name is what makes the update pending; the
    // same call without it did not ask.
    ASSERT_TRUE(test::WriteText(dir.filePath(QStringLiteral("photoorder")), "marker"));
    struct Case {
        int answer;
        bool goOn;
        std::vector<QByteArray> calls;
    };
    const Case cases[] = {{kMrYes, true, {"StartUpdate 0"}}, {11, false, {}}, {0, false, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        asked.clear();
        services.Calls.clear();
        answer = c.answer;
        EXPECT_EQ(OfferCrucialUpdate(app, program), c.goOn);
        EXPECT_EQ(asked, std::vector<QByteArray>{
                             "A crucial update is available for the application. Do you want to update now?"});
        EXPECT_EQ(services.Calls, c.calls);
    }
}

// The registry flag, the show_tour setting and the skip switch each have a veto. A missing setting
// counts as consent, so only an explicit "0" blocks the tour.
TEST(TourTest, TheTourStartsOnlyWhenAllThreeAllowIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SetRegistryFileNameForTests(dir.path() + QStringLiteral("/registry.ini"));
    {
        // The inner scope destroys the app and its registry configuration before the registry file
        // name is reset.
        TWOCApp app;
        app.RegConfig = std::make_unique<TRegConfiguration>("Software\\DemoLab\\PhotoOrder\\",
                                                            "Software\\DemoLab\\Account\\", QByteArray());
        std::vector<int32_t> run;
        app.ActionCallback = [&](int32_t action, const QStringList&) {
            run.push_back(action);
            return true;
        };
        app.BuildActionTable();
        struct Case {
            bool registry;
            const char* showTour;
            bool skip;
            bool starts;
        };
        const Case cases[] = {
            {true, nullptr, false, true}, {true, "1", false, true}, {true, "0", false, false},
            {true, "1", true, false},     {false, "1", false, false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.registry << " " << (c.showTour ? c.showTour : "-") << " " << c.skip);
            run.clear();
            // Written anew in each round, so the outcome does not depend on what an earlier round
            // left in the registry.
            app.RegConfig->WriteElementBool("ShowTour", c.registry);
            app.Settings.SetValue("show_tour", c.showTour ? QByteArray(c.showTour) : QByteArray());
            OfferTour(app, c.skip);
            EXPECT_EQ(run, c.starts ? std::vector<int32_t>{40} : std::vector<int32_t>{});
        }
    }
    SetRegistryFileNameForTests({});
}

} // namespace
} // namespace woc
