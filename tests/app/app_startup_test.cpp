// The start-up sequence on a copy of the demo data, with a recording main window, splash and
// order interface in place of the units above the application core.
#include "app/cart/cart.h"
#include "app/cart/document_files.h"
#include "app/cart/managed_cart_items.h"
#include "app/core/language_texts.h"
#include "app/core/price_texts.h"
#include "app/core/reg_configuration.h"
#include "app/core/woc_app.h"
#include "app/main/app_startup.h"
#include "app/main/prj_comps.h"
#include "app/main/startup_checks.h"
#include "app/order/order_workflow.h"
#include "app/order/store_location.h"
#include "app/order/order_interface.h"
#include "app/order/registration_fields.h"
#include "catalogue_support.h"
#include "common/test_util.h"
#include "fake_order_interface.h"
#include "foundation/resources/design_fallback.h"
#include "foundation/errors/woc_error.h"
#include "foundation/files/path_macros.h"
#include "foundation/log/debug_config.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/resources/ec_resource_manager.h"
#include "foundation/text/utf8_text.h"
#include "foundation/ui/form_utils.h"
#include "foundation/ui/smart_hints.h"
#include "foundation/xml/app_info.h"
#include "foundation/files/install_config.h"
#include "imaging/editor/base_image_edit.h"
#include "imaging/editor/image_edit_dialog_starter.h"
#include "imaging/rotation/base_image_transformations.h"
#include "model/elements/photo_def.h"
#include "model/render/area_render.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QPointer>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QAction>
#include <QLabel>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <tuple>
#include <vector>

namespace woc {
namespace {

// The shared fake, with what the start-up asks of it: the running workers, the catalogue loads
// and the cancel handlers it installs.
class TFakeOrderInterface : public test::TFakeOrderInterface {
public:
    TFakeOrderInterface() { SequenceCount = 0; }
    int Threads = 0;
    int LoadProductsCalls = 0;
    // The two handlers are kept so that a test can call them as a real order interface would.
    TConfirmCancelHandler ConfirmCancel;
    TOrderCompletion CancelCompletion;
    void SetConfirmCancelHandler(TConfirmCancelHandler handler) override { ConfirmCancel = std::move(handler); }
    void SetCancelCompletion(TOrderCompletion completion) override { CancelCompletion = std::move(completion); }
    int ThreadCount() const override { return Threads; }
    void LoadProducts(TProductItemList& products, bool updating) override
    {
        // Counts the load and still lets the shared fake do its part, so a test's `OnLoadProducts`
        // goes on working.
        ++LoadProductsCalls;
        test::TFakeOrderInterface::LoadProducts(products, updating);
    }
};

// Records the application messages it receives and answers every dialog with `Answer`.
class TRecordingMainWindow : public QWidget {
public:
    // Both callbacks write to one list, wide texts as UTF-8, so tests can compare either kind as
    // bytes. They hold that list by reference, so it must outlive the window.
    TRecordingMainWindow(TWOCApp& app, int answer, std::vector<QByteArray>& dialogs) : m_app(app)
    {
        m_app.DialogCallback = [answer, &dialogs](const QByteArray& text, const TMessageDialogParams&) {
            dialogs.push_back(text);
            return answer;
        };
        m_app.DialogCallbackW = [answer, &dialogs](const QString& text, const TMessageDialogParams&) {
            dialogs.push_back(text.toUtf8());
            return answer;
        };
        m_app.MainWindowReady = true;
    }
    // Takes back what the constructor set, so that the application cannot reach callbacks of a
    // window that is gone. The application object must therefore still be alive when the window is
    // deleted.
    ~TRecordingMainWindow() override
    {
        m_app.DialogCallback = nullptr;
        m_app.DialogCallbackW = nullptr;
        m_app.MainWindowReady = false;
    }
    std::vector<int> Messages;

protected:
    bool event(QEvent* event) override
    {
        // Types from `QEvent::User` upwards are the ones open to applications. Qt's own events,
        // such as show and paint, stay off the list so that tests can compare the application's
        // messages exactly.
        if (event->type() >= QEvent::User)
            Messages.push_back(event->type());
        return QWidget::event(event);
    }

private:
    TWOCApp& m_app;
};

class AppStartupTest : public ::testing::Test {
protected:
    // Works on a copy of the demo data because the tests overwrite and remove files in it. The
    // settings file and the resource roots are in place before a test builds its startup object.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QString source = test::DemoDataPath();
        QDirIterator it(source, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            // Keeps each file's path relative to the demo folder, so the subfolders are rebuilt
            // below Data.
            const QString target = dir.filePath(QStringLiteral("Data/") + QDir(source).relativeFilePath(file));
            QDir().mkpath(QFileInfo(target).absolutePath());
            ASSERT_TRUE(QFile::copy(file, target)) << file.toStdString();
        }
        // The demo data's protected files open with the installation's key, as beside the program.
        QFile install(test::DemoDataPath(QStringLiteral("Install.cfg")));
        ASSERT_TRUE(install.open(QIODevice::ReadOnly));
        for (const QByteArray& line : install.readAll().split('\n')) {
            // The prefix is 12 characters long, so `mid(12)` is the value after the equals sign.
            // Trimming removes a carriage return left over from splitting at line feeds.
            if (line.startsWith("DataFileKey="))
                SetInstallConfigValueForTests(QStringLiteral("DataFileKey"), QString::fromUtf8(line.mid(12).trimmed()));
        }
        WriteTestIni({});
        resources.SetProjectDirectory(dir.path() + QLatin1Char('/'));
        resources.SetDataFolder(QStringLiteral("Data"));
        resources.ResolveRoots();
    }
    // The resource manager, the path macros and both configurations are shared by the whole
    // process. What is not put back here would carry over into the next test.
    void TearDown() override
    {
        resources.SetDataFolder(QString());
        resources.SetResourceFile(QString());
        resources.SetProjectDirectory(QString());
        ClearPathMacros();
        ResetDebugConfig();
        ResetInstallConfig();
    }
    // The test's own registry keys, and `extra` values.
    void WriteTestIni(const QByteArray& extra)
    {
        // Every call writes the complete file, so the values of an earlier `extra` are gone while
        // these base values stay. `extra` has to be complete value elements, as it is placed
        // inside the root element unchanged.
        Write(QStringLiteral("TestIni.dat"),
              R"(<ini><value id="regmainkey">Software\StartupTest\Main\</value>)"
              R"(<value id="regacckey">Software\StartupTest\Account\</value>)"
              R"(<value id="regverkey"></value><value id="minsplashtime">500</value>)"
              R"(<value id="minsplashoverlap">200</value>)" + extra + "</ini>");
    }
    void Write(const QString& name, const QByteArray& text)
    {
        QFile file(dir.filePath(name));
        // Opening with `WriteOnly` alone empties an existing file, so the text replaces demo
        // content completely. The folder must exist already, because opening a file does not
        // create it.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // Builds the replaceable parts a start is given. The lambdas hold `this` and fill the
    // fixture's fields as the start goes on, so a test reads the window, the order interface and
    // the step texts from there. `answer` is the button returned for every dialog. Without an
    // order interface the maker throws instead, which plays a program whose protocols cannot be
    // set up.
    TStartupParts Parts(int answer, bool withOrderInterface = true)
    {
        TStartupParts parts;
        parts.MakeMainWindow = [this, answer](TWOCApp& owner) -> QWidget* {
            // A plain pointer that does not turn null when the window is freed, so tests read it
            // before `Shutdown`.
            window = new TRecordingMainWindow(owner, answer, dialogs);
            return window;
        };
        parts.MakeSplash = [this]() -> QWidget* {
            auto* splash = new QWidget;
            splash->resize(200, 100);
            // The start is handed the splash alone and not this label, which is why the label is a
            // named child of it.
            stepLabel = new QLabel(splash);
            stepLabel->setObjectName(QStringLiteral("StepLabel"));
            return splash;
        };
        if (withOrderInterface) {
            parts.MakeOrderInterface = [this](TWOCApp&, uint8_t protocol, int32_t, const QByteArray&,
                                              const QByteArray&) -> std::unique_ptr<IOrderInterface> {
                madeProtocol = protocol;
                auto oi = std::make_unique<TFakeOrderInterface>();
                // Taken before ownership passes to the caller. The pointer is good only until the
                // start destroys the interface.
                orderInterface = oi.get();
                return oi;
            };
        } else {
            parts.MakeOrderInterface = [](TWOCApp&, uint8_t, int32_t, const QByteArray&,
                                          const QByteArray&) -> std::unique_ptr<IOrderInterface> {
                throw std::runtime_error("Invalid protocol type. Protocol is not implemented!");
            };
        }
        // A fake clock that notes each step text the splash shows; time moves 40 ms a reading.
        parts.Clock = [this] {
            // A text is noted only when it differs from the last one, and empty texts are skipped,
            // so a step appears once however often the clock is read. A step that was shown and
            // replaced between two readings would be missed.
            if (stepLabel != nullptr && (steps.empty() || steps.back() != stepLabel->text()) && !stepLabel->text().isEmpty())
                steps.push_back(stepLabel->text());
            // Time moves only by being read: 13 further readings make 520 ms, which is enough for
            // the 500 ms minimum splash time.
            return now += 40;
        };
        // Waiting costs no real time. A loop that sleeps until the clock has moved on still ends,
        // since each reading moves it.
        parts.Sleep = [](int) {};
        parts.StartPriceListUpdate = [this] { ++priceListUpdates; };
        // Drops the silent flag; the shop update test puts its own function here to check it.
        parts.StartUpdate = [this](uint32_t flags, bool) { updates.push_back(flags); };
        return parts;
    }

    QTemporaryDir dir;
    // The shared manager and not a copy, which is why `TearDown` has to empty its folders.
    TECResourceManager& resources = GetResourceManager();
    TWOCApp app;
    std::vector<QByteArray> dialogs;
    TRecordingMainWindow* window = nullptr;
    // Goes with the splash, which frees itself once the start is done; the clock may read later.
    QPointer<QLabel> stepLabel;
    TFakeOrderInterface* orderInterface = nullptr;
    // The maker receives the protocol as a `uint8_t`, so -1 can only mean that no order interface
    // was asked for.
    int madeProtocol = -1;
    std::vector<QString> steps;
    int64_t now = 0;
    int priceListUpdates = 0;
    std::vector<uint32_t> updates;
};

TEST_F(AppStartupTest, ANormalStartShowsTheStepsInOrderAndHandsTheMainWindowItsFirstTwoMessages)
{
    TAppStartup startup(app, resources, Parts(kMrYes), {}, QStringLiteral("/opt/lab/photoorder"));
    // On failure the last dialog text is printed, as it usually names the reason the start ended.
    ASSERT_EQ(startup.Run(), TStartupOutcome::Run) << (dialogs.empty() ? "" : dialogs.back().toStdString());

    // The whole list is compared, so a step that is left out, repeated or moved makes the test
    // fail.
    std::vector<QString> expected;
    for (const char* text : kStartupStepTexts)
        expected.push_back(QString::fromLatin1(text));
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(ExpandPathMacros(QStringLiteral("{Data}")), QDir::cleanPath(dir.filePath(QStringLiteral("Data"))));
    // A result that still begins with a brace would mean that the macro had no value.
    EXPECT_FALSE(ExpandPathMacros(QStringLiteral("{DataLng}")).startsWith(QLatin1Char('{')));
    ASSERT_NE(app.Products, nullptr);
    ASSERT_NE(orderInterface, nullptr);
    EXPECT_EQ(orderInterface->LoadProductsCalls, 1);
    // Ties the number handed to the maker to the one the application keeps, so that both speak of
    // the same protocol.
    EXPECT_EQ(madeProtocol, app.ProtocolNumber);
    EXPECT_FALSE(app.WarningMark.isNull());
    EXPECT_EQ(app.ClientID.size(), 38);
    EXPECT_EQ(GetSmartHintAnchor(), startup.MainWindow());
    EXPECT_FALSE(DesignUnreadable());
    // Order pictures are written at the lab's JPEG quality (the demo asks for 92, not the default).
    EXPECT_EQ(GetOrderFilesJpgQuality(), 92);
    // The quality is kept outside the application object. It is set to 90 here so that the lab's
    // 92 does not reach later tests.
    SetOrderFilesJpgQuality(90);
    // Image DVD items offer the demo lab's themes.
    EXPECT_EQ(TImageDVDCartItemData::ThemeList(),
              (QList<QString>{QStringLiteral("Classic"), QStringLiteral("Holiday"), QStringLiteral("Black and white")}));
    // The theme list belongs to the class and not to an item, so it too has to be emptied by hand.
    TImageDVDCartItemData::SetClassDefaults({}, 0, 5);
    // The splash stays until the later of now + overlap and start + minimum time.
    ASSERT_NE(startup.Splash(), nullptr);
    EXPECT_GT(GetControlTag(startup.Splash()), 0);

    // The first messages are posted and not sent, so they reach the window only when events are
    // processed.
    QCoreApplication::processEvents();
    ASSERT_NE(window, nullptr);
    // Only the first two are compared, since others may follow. `min` keeps the range valid when
    // fewer arrived; the comparison then fails without reading past the end.
    const std::vector<int> first(window->Messages.begin(),
                                 window->Messages.begin() + std::min<size_t>(2, window->Messages.size()));
    EXPECT_EQ(first, (std::vector<int>{kRunCommandLineMessage, kReloadNavigationMessage}));

    // The order workflow is the application's, and the order interface's cancel question is its.
    ASSERT_NE(app.OrderWorkflow, nullptr);
    EXPECT_EQ(app.OrderWorkflow, startup.OrderWorkflow());
    EXPECT_FALSE(app.OrderWorkflow->IsStoreInstallation);
    ASSERT_TRUE(orderInterface->ConfirmCancel);
    ASSERT_TRUE(orderInterface->CancelCompletion);
    // Emptied so that the single dialog counted below can only be the cancel question.
    dialogs.clear();
    orderInterface->ConfirmCancel(0);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_TRUE(dialogs.front().contains("terminate the connection")) << dialogs.front().toStdString();

    // The order interface goes before the catalogue and cart its workers may still fill.
    bool dataAliveWhenInterfaceWent = false;
    // Looks at the application at the very moment the interface is destroyed. The flag starts as
    // false, so the test also fails when the interface is never destroyed.
    orderInterface->OnDestroy = [&] { dataAliveWhenInterfaceWent = app.Products != nullptr && app.Cart != nullptr; };
    startup.Shutdown();
    EXPECT_TRUE(dataAliveWhenInterfaceWent);
    EXPECT_EQ(GetSmartHintAnchor(), nullptr);
    EXPECT_EQ(app.Products, nullptr);
    EXPECT_EQ(app.OrderInterface, nullptr);
    EXPECT_EQ(app.OrderWorkflow, nullptr);
}

TEST_F(AppStartupTest, ADamagedDesignIsToldOnceWhenTheMainWindowIsThere)
{
    // The text breaks off inside a tag, so the design cannot be parsed. The start must still reach
    // `Run`: a damaged design is reported but does not end it.
    Write(QStringLiteral("Data/Design.dat"), "<?xml version=\"1.0\"?><design><button style=\"Green\"");
    TAppStartup startup(app, resources, Parts(kMrYes), {}, QStringLiteral("/opt/lab/photoorder"));
    ASSERT_EQ(startup.Run(), TStartupOutcome::Run);
    EXPECT_TRUE(DesignUnreadable());
    // Counts over all dialogs and not just the last one, because the message must come exactly
    // once.
    EXPECT_EQ(std::count(dialogs.begin(), dialogs.end(), QByteArray(kDesignUnreadableText)), 1);
    startup.Shutdown();
}

TEST_F(AppStartupTest, TheEndEmptiesTheEditorCachesFirst)
{
    TStartupParts parts = Parts(kMrYes);
    int calls = 0;
    bool everythingAlive = false;
    // Takes its picture of the application while the hook runs. Main form, order interface,
    // products and cart must all still exist then, which shows that the caches go before any of
    // them.
    parts.ClearEditorCaches = [&] {
        ++calls;
        everythingAlive = app.MainForm != nullptr && app.OrderInterface != nullptr && app.Products != nullptr &&
                          app.Cart != nullptr;
    };
    // The hook refers to locals declared above `startup`. They outlive it, even when a failed
    // assertion leaves the test early.
    TAppStartup startup(app, resources, std::move(parts), {}, QStringLiteral("/opt/lab/photoorder"));
    ASSERT_EQ(startup.Run(), TStartupOutcome::Run);
    // No call after `Run` shows that the hook belongs to the end and not to the start.
    EXPECT_EQ(calls, 0);
    startup.Shutdown();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(everythingAlive);
}

TEST_F(AppStartupTest, TheEndKeepsASavedCartsFileAndPictures)
{
    TAppStartup startup(app, resources, Parts(kMrYes), {}, QStringLiteral("/opt/lab/photoorder"));
    ASSERT_EQ(startup.Run(), TStartupOutcome::Run);
    ASSERT_NE(app.Cart, nullptr);
    // The cart the user saved: its file and the folder of pictures beside it.
    const QString cartFile = dir.filePath(QStringLiteral("Saved/holiday.psc"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(cartFile).absolutePath()));
    Write(QStringLiteral("Saved/holiday.psc"), "<cart/>");
    // The file name ties the running cart to the saved file. The folder below is worked out from
    // the same name.
    app.Cart->FileName = cartFile;
    // Asks the program's own function for the folder instead of spelling it here, so that the
    // picture lies where the program itself would look for it.
    const QString pictures = GetDocumentFilesFolder(cartFile, false, app.Cart->PictureFolderName);
    ASSERT_TRUE(QDir().mkpath(pictures));
    const QString picture = pictures + QStringLiteral("/beach.jpg");
    {
        QFile file(picture);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("jpeg");
    }
    startup.Shutdown();
    EXPECT_TRUE(QFile::exists(cartFile));
    EXPECT_TRUE(QFile::exists(picture));
}

TEST_F(AppStartupTest, TheEndStoresTheFolderTreesPlaceWhileTheRegistryConfigurationIsThere)
{
    TStartupParts parts = Parts(kMrYes);
    int stored = 0;
    bool configurationThere = false;
    // Notes whether the configuration still exists when the hook runs, as the folder tree's place
    // is to be kept there.
    parts.StoreTreeViewPath = [&](TWOCApp& owner) {
        ++stored;
        configurationThere = owner.RegConfig != nullptr;
        // A failing store does not stop the end.
        throw std::runtime_error("store failed");
    };
    TAppStartup startup(app, resources, std::move(parts), {}, QStringLiteral("/opt/lab/photoorder"));
    ASSERT_EQ(startup.Run(), TStartupOutcome::Run);
    startup.Shutdown();
    EXPECT_EQ(stored, 1);
    EXPECT_TRUE(configurationThere);
    // The configuration is gone although the hook threw, so the steps after the failed store were
    // still carried out.
    EXPECT_EQ(app.RegConfig, nullptr);
}

TEST_F(AppStartupTest, ThePictureEditorReadsTheApplicationsSettingsWhileItRuns)
{
    WriteTestIni(R"(<value id="extended_picture_formats_supported">true</value>)");
    // TestIni.dat already says true, but before the start the editor has no access to the
    // application's settings, so the default false comes back.
    EXPECT_FALSE(ImageEditSettings().ReadBool("extended_picture_formats_supported", false));
    TAppStartup startup(app, resources, Parts(kMrYes), {}, QStringLiteral("/opt/lab/photoorder"));
    ASSERT_EQ(startup.Run(), TStartupOutcome::Run);
    EXPECT_TRUE(ImageEditSettings().ReadBool("extended_picture_formats_supported", false));
    // Both sides read the same stored value. The fallback of -1 shows up only if the configuration
    // has none.
    EXPECT_EQ(ImageEditSettings().UndoLevels(), app.RegConfig->GetIntValue("UndoLevels", -1));
    startup.Shutdown();
    // The file has not changed, so false here means that the editor was cut off from the
    // application's settings at the end.
    EXPECT_FALSE(ImageEditSettings().ReadBool("extended_picture_formats_supported", false));
}

// What the order protocols and the picture modules reach through the lower layers is installed
// while the program runs and gone after its end: the required registration fields of the lab's
// setting, the photo element's access and the editing engine that runs an edit, the rotation
// module that reads the lab's settings, and the error texts in the customer's language.
TEST_F(AppStartupTest, WhatTheProtocolsAndPictureModulesReachIsThereWhileTheProgramRuns)
{
    WriteTestIni(R"(<value id="onlineregistration_requiredfields">5</value>)"
                 R"(<value id="allow_image_rotation">false</value>)");
    Write(QStringLiteral("Data/Texts.dat"),
          R"(<ini><text id="WOCError_46">No internet connection.</text></ini>)");
    int dialogsMade = 0;
    // The factory only counts how often it is asked, which is enough to tell whether an editing
    // engine was there to run the dialog.
    const TEditDialogClassRef dialogClass = RegisterEditDialogClass("TStartupTestEditDialog", [&](QWidget*) {
        ++dialogsMade;
        return nullptr; // nothing to show: the run ends at once
    });
    TPhotoDef photo(nullptr);
    photo.File = QStringLiteral("/photos/a.jpg");
    TImageEditDialogStarter starter;
    starter.DialogClass = dialogClass;
    starter.PhotoDef = &photo;
    const auto rotationAllowed = [] {
        TBaseImageTransformations* module = GetBaseImageTransformations();
        // Makes the module apply the setting to its actions again; the visibility of one of them
        // then shows the result.
        module->UpdateActions();
        return module->ActionRotate180->isVisible();
    };
    // One snapshot of five things, taken in the same way before, during and after the run. The
    // comma expression first starts the editor and then yields the counter, so the number already
    // includes that attempt. The photo access is a function that may be unset, and so it is tested
    // before it is called.
    const auto state = [&] {
        return std::make_tuple(GetRequiredRegistrationFields(),
                               PhotoDefAccess().FileName ? PhotoDefAccess().FileName(&photo) : QString(),
                               (RunEditDialog(starter), dialogsMade), rotationAllowed(),
                               Utf8ToWide(GetErrorCodeText(46)).left(11));
    };
    // Error texts are cut to 11 characters for the comparison, so this is only the beginning of
    // the built-in text.
    const QString builtIn = QStringLiteral("The connect");
    EXPECT_EQ(state(), std::make_tuple(0u, QString(), 0, true, builtIn));
    // The snapshot used the rotation module before the start. Freeing it keeps that instance out
    // of the program run that follows.
    FreeBaseImageTransformations();

    TAppStartup startup(app, resources, Parts(kMrYes), {}, QStringLiteral("/opt/lab/photoorder"));
    ASSERT_EQ(startup.Run(), TStartupOutcome::Run);
    EXPECT_EQ(state(), std::make_tuple(5u, QStringLiteral("/photos/a.jpg"), 1, false, QStringLiteral("No internet")));

    startup.Shutdown();
    // The counter still holds the 1 from the running program; without this the last snapshot could
    // not show 0.
    dialogsMade = 0;
    EXPECT_EQ(state(), std::make_tuple(0u, QString(), 0, true, builtIn));
    FreeBaseImageTransformations();
}

TEST_F(AppStartupTest, ThePriceTextsAskTheProtocolWhileTheProgramRuns)
{
    // The start page's line "from {[cheapestPrice]Prints.10} € per print".
    const auto cheapest = [] {
        return std::make_tuple(FormatCheapestPrice("Prints.10", false, false), FormatCheapestPrice("Prints.13", false, true),
                               FormatCheapestPrice("Prints", false, false));
    };
    // The protocol knows articles of two formats of the prints.
    test::TTestXchgRegistration registration;
    TXchgList articles;
    articles.push_back(test::MakeArticle(R"(<xchg id="Prints.10" type="xtci"/>)"));
    articles.push_back(test::MakeArticle(R"(<xchg id="Prints.13" type="xtci"/>)"));
    TStartupParts parts = Parts(kMrYes);
    // Replaces the maker from `Parts` completely, so `madeProtocol` stays at -1 in this test.
    parts.MakeOrderInterface = [this, &articles](TWOCApp&, uint8_t, int32_t, const QByteArray&,
                                                 const QByteArray&) -> std::unique_ptr<IOrderInterface> {
        auto oi = std::make_unique<TFakeOrderInterface>();
        // The articles are attached while the products load, because the product list does not
        // exist before. The list is held by reference and so has to outlive the start.
        oi->OnLoadProducts = [&articles](TProductItemList& products) { AttachXchgData(products, articles); };
        orderInterface = oi.get();
        return oi;
    };
    TAppStartup startup(app, resources, std::move(parts), {}, QStringLiteral("/opt/lab/photoorder"));
    ASSERT_EQ(startup.Run(), TStartupOutcome::Run);
    ASSERT_NE(orderInterface, nullptr);
    const QString none = QStringLiteral("???");
    // The articles are known by now but have no price yet, so all three questions give the
    // placeholder.
    EXPECT_EQ(cheapest(), std::make_tuple(none, none, none));
    orderInterface->Prices.insert("Prints.10", {0.19f, 0.17f});
    orderInterface->Prices.insert("Prints.13", {0.49f, 0.15f});
    // A format's first level, all its levels, and the first levels of the formats of its group.
    EXPECT_EQ(cheapest(), std::make_tuple(FormatPrice(false, false, 0.19f), FormatPrice(false, false, 0.15f),
                                          FormatPrice(false, false, 0.19f)));

    startup.Shutdown();
    // Back to the placeholder, since after the end the price texts have no protocol left to ask.
    EXPECT_EQ(std::get<0>(cheapest()), none);
}

TEST_F(AppStartupTest, TheStoreFileIsReadBeforeTheFirstRequestAndAShopUpdateNamesItsStore)
{
    // One store with location 12 and branch 4711. The two numbers differ, so a mix-up of the two
    // ids would show.
    Write(QStringLiteral("Data/ShopIni.dat"),
          "<Tlocations><locations><locationID>12</locationID><externalBranchID>4711</externalBranchID>"
          "</locations></Tlocations>");
    struct TCase {
        const char* Name;
        QStringList Arguments;
        QByteArray BranchAtOrderInterface;
        QByteArray BranchAfterStart;
    };
    // The order interface is made with branch 4711 in both cases, because the store file is read
    // first. The 815 given to the shop update takes over only after that.
    const TCase cases[] = {
        {"normal start: the store of the store file", {}, "4711", "4711"},
        {"shop update: the store given to it", {QStringLiteral("-SHOPUPDATE"), QStringLiteral("815")}, "4711", "815"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QByteArray atOrderInterface;
        TStartupParts parts = Parts(kMrYes);
        // A copy taken before the member is replaced. The new maker notes the branch id at the
        // moment it is asked and then passes the call on to this one.
        auto make = parts.MakeOrderInterface;
        parts.MakeOrderInterface = [&atOrderInterface, make](TWOCApp& owner, uint8_t protocol, int32_t days,
                                                             const QByteArray& locale, const QByteArray& language) {
            atOrderInterface = CurrentStoreExternalBranchID();
            return make(owner, protocol, days, locale, language);
        };
        {
            TAppStartup startup(app, resources, std::move(parts), c.Arguments, QStringLiteral("/opt/lab/photoorder"));
            // The outcome is not checked here because it differs: a normal start gives `Run`, a
            // shop update gives `End`.
            startup.Run();
            EXPECT_EQ(atOrderInterface, c.BranchAtOrderInterface);
            EXPECT_EQ(CurrentStoreExternalBranchID(), c.BranchAfterStart);
            ASSERT_NE(startup.OrderWorkflow(), nullptr);
            EXPECT_TRUE(startup.OrderWorkflow()->IsStoreInstallation);
            // The workflow keeps the location from the store file, also when the shop update names
            // another branch.
            EXPECT_EQ(startup.OrderWorkflow()->StoreLocation.locationID, "12");
            startup.Shutdown();
        }
        // The end sets the branch id back to "-1", so the second case does not begin with the
        // store of the first.
        EXPECT_EQ(CurrentStoreExternalBranchID(), "-1");
    }
}

TEST_F(AppStartupTest, TheWindowsTitleIsTheProductsNameInTheLabsTexts)
{
    struct TCase {
        const char* Name;
        const char* Texts;
        QByteArray Title;
    };
    // The product's name serves as the text id. A lab text under "Vantilo" replaces it, and
    // without one the name itself becomes the title.
    const TCase cases[] = {
        {"the lab names its program", R"(<ini><text id="Vantilo">Quelmo photo lab</text></ini>)", "Quelmo photo lab"},
        {"without a text the product's name", "<ini></ini>", "Vantilo"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Write(QStringLiteral("Data/Texts.dat"), c.Texts);
        // The texts live outside the application object, so those of the case before have to be
        // dropped by hand.
        ClearLanguageTexts();
        // `app` is used for both cases and still carries the title of the last one.
        app.AppTitle = "Vantilo";
        TAppStartup startup(app, resources, Parts(kMrYes), {}, QStringLiteral("/opt/lab/photoorder"));
        ASSERT_EQ(startup.Run(), TStartupOutcome::Run);
        EXPECT_EQ(app.AppTitle, c.Title);
        EXPECT_EQ(QGuiApplication::applicationDisplayName(), QString::fromUtf8(c.Title));
        startup.Shutdown();
    }
}

TEST_F(AppStartupTest, TheClientIdIsMadeOnceAndKeptByTheNextStart)
{
    QByteArray first;
    {
        TAppStartup startup(app, resources, Parts(kMrYes), {}, QStringLiteral("/opt/lab/photoorder"));
        ASSERT_EQ(startup.Run(), TStartupOutcome::Run);
        // Copied, because the second start works on the same application object.
        first = app.ClientID;
        startup.Shutdown();
    }
    TAppStartup again(app, resources, Parts(kMrYes), {}, QStringLiteral("/opt/lab/photoorder"));
    ASSERT_EQ(again.Run(), TStartupOutcome::Run);
    EXPECT_EQ(app.ClientID, first);
    again.Shutdown();
}

TEST_F(AppStartupTest, PriceUpdateModeMakesNoWindowAndEndsWithTheLastErrorCode)
{
    TStartupParts parts = Parts(kMrYes);
    bool ran = false;
    // Plays a price update that leaves an error code behind; that code, 214, has to come back as
    // the exit code of the program.
    parts.StartPriceUpdateRun = [&ran] {
        ran = true;
        SetLastWOCError(214, "test");
    };
    TAppStartup startup(app, resources, std::move(parts), {QStringLiteral("-priceupdate")},
                        QStringLiteral("/opt/lab/photoorder"));
    EXPECT_EQ(startup.Run(), TStartupOutcome::End);
    EXPECT_TRUE(ran);
    // Neither a window nor a splash was made at all, which is stricter than not being shown.
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(startup.Splash(), nullptr);
    EXPECT_EQ(startup.ExitCode(), 214);
    startup.Shutdown();
}

TEST_F(AppStartupTest, ShopUpdateModeMakesTheWindowWithoutShowingItAndFreesIt)
{
    bool shown = false;
    TStartupParts parts = Parts(kMrYes);
    // The window is looked at while the update runs, since it is already gone when `Run` returns.
    // The silent flag is checked here because the function from `Parts` ignores it.
    parts.StartUpdate = [this, &shown](uint32_t flags, bool silent) {
        updates.push_back(flags);
        shown = window != nullptr && window->isVisible();
        EXPECT_TRUE(silent);
    };
    TAppStartup startup(app, resources, std::move(parts), {QStringLiteral("-SHOPUPDATE"), QStringLiteral("12")},
                        QStringLiteral("/opt/lab/photoorder"));
    EXPECT_EQ(startup.Run(), TStartupOutcome::End);
    EXPECT_EQ(updates, (std::vector<uint32_t>{32}));
    EXPECT_FALSE(shown);
    // Checked before `Shutdown`, as the run itself has to free the window. From here on the
    // fixture's `window` must not be used.
    EXPECT_EQ(startup.MainWindow(), nullptr);
    EXPECT_EQ(app.MainForm, nullptr);
    startup.Shutdown();
}

TEST_F(AppStartupTest, GenerateBookMakesTheMainWindowButDoesNotShowIt)
{
    // The switch comes second, after a document name, so the start may not look at the first
    // argument alone.
    TAppStartup startup(app, resources, Parts(kMrYes), {QStringLiteral("x.pbf"), QStringLiteral("-generatebook")},
                        QStringLiteral("/opt/lab/photoorder"));
    ASSERT_EQ(startup.Run(), TStartupOutcome::Run);
    ASSERT_NE(startup.MainWindow(), nullptr);
    EXPECT_FALSE(startup.MainWindow()->isVisible());
    startup.Shutdown();
}

TEST_F(AppStartupTest, FailedProtocolsAskForAnUpdateAndEndOnCancel)
{
    // The false makes the order interface maker throw, and cancel is the answer to every dialog.
    TAppStartup startup(app, resources, Parts(kMrCancel, false), {}, QStringLiteral("/opt/lab/photoorder"));
    EXPECT_EQ(startup.Run(), TStartupOutcome::End);
    ASSERT_FALSE(dialogs.empty());
    EXPECT_EQ(dialogs.back(), QByteArray(kPriceDataUpdateText));
    // Cancel must end the start without beginning the update it was offered.
    EXPECT_EQ(priceListUpdates, 0);
    startup.Shutdown();
}

TEST_F(AppStartupTest, BrokenProductDataWithWorkingProtocolsOffersAnUpdateThatContinuesTheStart)
{
    // The text breaks off inside a tag, so the catalogue cannot be read, while the order interface
    // from `Parts` works. Yes is the answer to the offer, and the start then goes on to `Run`.
    Write(QStringLiteral("Data/Products.dat"), "<productsdef version=\"1.0\"><broken");
    TAppStartup startup(app, resources, Parts(kMrYes), {}, QStringLiteral("/opt/lab/photoorder"));
    EXPECT_EQ(startup.Run(), TStartupOutcome::Run);
    ASSERT_FALSE(dialogs.empty());
    // The first dialog has to be this question; what is asked after it is left open. In the same
    // way the number of updates is only given a lower limit.
    EXPECT_EQ(dialogs.front(), QByteArray(kProductDataUpdateText));
    EXPECT_GE(priceListUpdates, 1);
    startup.Shutdown();
}

TEST_F(AppStartupTest, FailureTable)
{
    struct Case {
        const char* name;
        const char* file;     // written into the data folder, or removed when `text` is null
        const char* text;
        QByteArray dialog;    // the last dialog text
    };
    // The data folder is not restored between the cases. In the second one the old inventory is
    // still there, yet the text about the effect file must be the last dialog, so the order of the
    // rows matters.
    const std::vector<Case> cases = {
        {"old deco inventory", "Data/DecoInventory/DecoInventory.dat", "<mask_inventory version=\"1.0\"/>",
         kDecoInventoryTooOldText},
        {"no effect file", "Data/effects.dat", nullptr, kEffectFileInvalidText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        // The pointer would otherwise still lead to the window of the case before, which is gone.
        window = nullptr;
        if (c.text == nullptr) {
            QFile::remove(dir.filePath(QString::fromLatin1(c.file)));
        } else {
            // `Write` does not create folders, so the target's folder is made first.
            QDir().mkpath(QFileInfo(dir.filePath(QString::fromLatin1(c.file))).absolutePath());
            Write(QString::fromLatin1(c.file), c.text);
        }
        // Each case gets its own application object, so that nothing from a failed start reaches
        // the next one.
        TWOCApp fresh;
        TAppStartup startup(fresh, resources, Parts(kMrYes), {}, QStringLiteral("/opt/lab/photoorder"));
        EXPECT_EQ(startup.Run(), TStartupOutcome::End);
        ASSERT_FALSE(dialogs.empty());
        EXPECT_EQ(dialogs.back(), c.dialog);
        startup.Shutdown();
    }
}

TEST_F(AppStartupTest, NoDataFolderFailsWithTheExactText)
{
    // Removes the whole folder that `SetUp` had copied, so the start has nothing to resolve its
    // data against.
    QDir(dir.filePath(QStringLiteral("Data"))).removeRecursively();
    TAppStartup startup(app, resources, Parts(kMrYes), {}, QStringLiteral("/opt/lab/photoorder"));
    // This failure leaves `Run` as an exception and not as an outcome. `FAIL` makes sure that a
    // start that returns normally does not pass.
    try {
        startup.Run();
        FAIL() << "the start went on";
    } catch (const EStartupFailure& e) {
        EXPECT_STREQ(e.what(), kDataFolderNotFoundText);
    }
    // The end must also work after a start that was broken off by an exception.
    startup.Shutdown();
}

TEST_F(AppStartupTest, TheStartupUpdateFollowsItsModeAndTheAnswer)
{
    // Mode 0 does nothing even though the answer would be yes. Mode 2 updates with flag 64
    // although the answer would be no, so it cannot have asked. Mode 1 asks, and updates with
    // flags 0 only after a yes.
    const struct {
        const char* name;
        int mode;
        int answer;
        std::vector<uint32_t> updates;
    } cases[] = {
        {"none", 0, kMrYes, {}},
        {"always", 2, kMrNo, {64}},
        {"ask, yes", 1, kMrYes, {0}}, // asked for: it tells its outcome
        {"ask, no", 1, kMrNo, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both lists belong to the fixture, so the entries of the case before have to go.
        updates.clear();
        dialogs.clear();
        TWOCApp fresh;
        TStartupParts parts = Parts(c.answer);
        parts.GetCustomUpdateAtStartupMode = [&c] { return c.mode; };
        TAppStartup startup(fresh, resources, std::move(parts), {}, QStringLiteral("/opt/lab/photoorder"));
        ASSERT_EQ(startup.Run(), TStartupOutcome::Run);
        EXPECT_EQ(updates, c.updates);
        const bool asked = std::find(dialogs.begin(), dialogs.end(), QByteArray(kStartupUpdateQuestion)) != dialogs.end();
        EXPECT_EQ(asked, c.mode == 1);
        // A question stands over a start page that already shows the prices read with the
        // product data: the page was reloaded before it, not only by the messages posted after.
        ASSERT_NE(window, nullptr);
        // No events are processed before this look, so the reload posted at the end of the start
        // is not on the list yet. What is found here was delivered ahead of the question.
        const bool reloaded = std::find(window->Messages.begin(), window->Messages.end(), kReloadNavigationMessage)
                              != window->Messages.end();
        EXPECT_EQ(reloaded, asked);
        startup.Shutdown();
    }
}

TEST_F(AppStartupTest, ADeclinedCrucialUpdateEndsTheStartBeforeTheFirstMessages)
{
    // A file in the data folder that bears the program's name is the marker that makes the start
    // ask for the crucial update.
    Write(QStringLiteral("Data/photoorder"), "marker");
    TAppStartup startup(app, resources, Parts(kMrCancel), {}, QStringLiteral("/opt/lab/photoorder"));
    EXPECT_EQ(startup.Run(), TStartupOutcome::End);
    ASSERT_FALSE(dialogs.empty());
    EXPECT_EQ(dialogs.back(), QByteArray(kCrucialUpdateText));
    // Gives posted messages the chance to arrive. Without this the empty list below would prove
    // nothing.
    QCoreApplication::processEvents();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->Messages.empty());
    startup.Shutdown();
}

TEST_F(AppStartupTest, TheCrucialUpdateMarkerCarriesTheProgramsRecordedNameNotTheFilesName)
{
    // The program file was renamed; the update still leaves its marker under the recorded name.
    Write(QStringLiteral("Data/") + QString::fromUtf8(GetAppInfo().OriginalFilename), "marker");
    // The file name in this path differs from the marker's, so a start that went by the path would
    // miss the marker.
    TAppStartup startup(app, resources, Parts(kMrCancel), {}, QStringLiteral("/opt/lab/renamed-client"));
    EXPECT_EQ(startup.Run(), TStartupOutcome::End);
    ASSERT_FALSE(dialogs.empty());
    EXPECT_EQ(dialogs.back(), QByteArray(kCrucialUpdateText));
    startup.Shutdown();
}

TEST_F(AppStartupTest, TheLabsSettingTurnsTheExtendedPictureTypesOnOverTheStoredChoice)
{
    const struct {
        const char* name;
        bool stored;
        const char* setting; // show_exttypes_imageview
        bool expected;
    } cases[] = {
        {"stored off, the lab turns them on", false, "true", true},
        {"stored on, the lab says nothing", true, "", true},
        {"stored off, the lab says nothing", false, "", false},
        {"stored off, the lab says off", false, "false", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // Uses the same registry keys as TestIni.dat, so the start reads this as the
            // customer's own choice. The inner block ends this configuration before the start
            // opens its own.
            TRegConfiguration stored("Software\\StartupTest\\Main\\", "Software\\StartupTest\\Account\\", "");
            stored.WriteElementBool("ExtTypes", c.stored);
        }
        WriteTestIni(QByteArray("<value id=\"show_exttypes_imageview\">") + c.setting + "</value>");
        TWOCApp fresh;
        TAppStartup startup(fresh, resources, Parts(kMrYes), {}, QStringLiteral("/opt/lab/photoorder"));
        ASSERT_EQ(startup.Run(), TStartupOutcome::Run);
        // The default is the opposite of the expected value, so a missing entry cannot pass for
        // the right answer. The value is read in two ways, and both must agree.
        EXPECT_EQ(fresh.RegConfig->GetBoolValue("ExtTypes", !c.expected), c.expected);
        EXPECT_EQ(fresh.RegConfig->GetElementBool("ExtTypes", !c.expected), c.expected);
        startup.Shutdown();
    }
}

TEST_F(AppStartupTest, TheDeviceCheckStartsOnlyForTheExactWordTrue)
{
    // The boolean settings reader would also take "1" or "True" for true; this setting must match
    // the word exactly.
    const struct {
        const char* value;
        bool started;
    } cases[] = {{"true", true}, {"1", false}, {"True", false}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        WriteTestIni(QByteArray("<value id=\"usedevcheck\">") + c.value + "</value>");
        int started = 0;
        TStartupParts parts = Parts(kMrYes);
        parts.StartDeviceCheck = [&started] { ++started; };
        TWOCApp fresh;
        TAppStartup startup(fresh, resources, std::move(parts), {}, QStringLiteral("/opt/lab/photoorder"));
        ASSERT_EQ(startup.Run(), TStartupOutcome::Run);
        EXPECT_EQ(started, c.started ? 1 : 0);
        startup.Shutdown();
    }
}

TEST_F(AppStartupTest, AnAssociationSwitchIsAllTheStartDoes)
{
    QStringList handed;
    TStartupParts parts = Parts(kMrYes);
    // Returning true says that the switch was dealt with, and the start then has nothing more to
    // do.
    parts.HandleExtAssocSwitch = [&handed](const QStringList& arguments) {
        handed = arguments;
        return true;
    };
    TAppStartup startup(app, resources, std::move(parts), {QStringLiteral("-SET_EXT_ASSOC")},
                        QStringLiteral("/opt/lab/photoorder"));
    EXPECT_EQ(startup.Run(), TStartupOutcome::End);
    EXPECT_EQ(startup.ExitCode(), 0);
    EXPECT_EQ(handed, QStringList{QStringLiteral("-SET_EXT_ASSOC")});
    EXPECT_EQ(window, nullptr);
    // There is no registry configuration either, so the start stopped before it opened the
    // customer's settings.
    EXPECT_EQ(app.RegConfig, nullptr);
    startup.Shutdown();
}

TEST_F(AppStartupTest, FileAssociationsAreSetByTheirModeForAUserWhoMaySetThem)
{
    // The variable applies to the whole process, so its value is kept and put back after the
    // table.
    const QByteArray oldDataHome = qgetenv("XDG_DATA_HOME");
    // An empty mode registers without a question, while "Ask" and "1" both ask and follow the
    // answer. Nothing is asked or registered when the associations are already set, when the data
    // folder cannot be written, or when the mode is "Off".
    const struct {
        const char* name;
        const char* mode; // file_extension_association_check
        bool mayWrite;    // the user's data folder is writable
        bool alreadySet;
        int answer;
        bool asked;
        bool registered;
    } cases[] = {
        {"force by default", "", true, false, kMrNo, false, true},
        {"all set already", "", true, true, kMrYes, false, false},
        {"no rights to the desktop's registration", "Force", false, false, kMrYes, false, false},
        {"ask, yes", "Ask", true, false, kMrYes, true, true},
        {"ask, no", "1", true, false, kMrNo, true, false},
        {"off", "Off", true, false, kMrYes, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        // The missing right to write is played by a folder that does not exist; "absent" is never
        // created.
        const QString dataHome = dir.filePath(c.mayWrite ? QStringLiteral("xdg-data") : QStringLiteral("absent"));
        if (c.mayWrite)
            QDir().mkpath(dataHome);
        qputenv("XDG_DATA_HOME", dataHome.toUtf8());
        WriteTestIni(QByteArray("<value id=\"file_extension_association_check\">") + c.mode + "</value>");
        int registered = 0;
        TStartupParts parts = Parts(c.answer);
        parts.AreFileAssociationsSet = [&c] { return c.alreadySet; };
        parts.RegisterFileAssociations = [&registered] { ++registered; };
        TWOCApp fresh;
        TAppStartup startup(fresh, resources, std::move(parts), {}, QStringLiteral("/opt/lab/photoorder"));
        EXPECT_EQ(startup.Run(), TStartupOutcome::Run);
        const bool asked =
            std::find(dialogs.begin(), dialogs.end(), QByteArray(kFileAssociationQuestion)) != dialogs.end();
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(registered, c.registered ? 1 : 0);
        startup.Shutdown();
    }
    qputenv("XDG_DATA_HOME", oldDataHome);
}

TEST_F(AppStartupTest, TheStandardPrintFormatIsTheStoredOneElseTheFirstPrint)
{
    QByteArray firstPrint;
    {
        TAppStartup startup(app, resources, Parts(kMrYes), {}, QStringLiteral("/opt/lab/photoorder"));
        ASSERT_EQ(startup.Run(), TStartupOutcome::Run);
        // The start itself has chosen a format here, and by the catalogue's order it must be one
        // of the prints.
        firstPrint = app.RegConfig->Value("StdFormatID");
        EXPECT_TRUE(firstPrint.startsWith("Prints.")) << firstPrint.toStdString();
        EXPECT_FALSE(app.RegConfig->Value("StdFormat").isEmpty());
        // The customer chooses another format on the settings page.
        app.RegConfig->WriteElement("StdFormatID", "Prints.13");
        app.RegConfig->WriteElementW("StdFormat", QStringLiteral("13x18"));
        startup.Shutdown();
    }
    // A new application object, so the format it shows can only come from the stored
    // configuration.
    TWOCApp next;
    TAppStartup again(next, resources, Parts(kMrYes), {}, QStringLiteral("/opt/lab/photoorder"));
    ASSERT_EQ(again.Run(), TStartupOutcome::Run);
    // The start must leave a stored choice alone and not put the first print in its place.
    EXPECT_EQ(next.RegConfig->Value("StdFormatID"), "Prints.13");
    EXPECT_EQ(next.RegConfig->Value("StdFormat"), "13x18");
    again.Shutdown();
}

// The data module comes with the start: it names the design file without leaving the mode the
// caller chose, shows the group and sort actions the lab's masks allow, and checks the choices
// the customer made in the last run.
TEST_F(AppStartupTest, TheDataModuleShowsTheLabsActionsAndTheLastRunsChoices)
{
    // The masks count from the lowest bit: 256 shows only the ninth grouping action, and 2 shows
    // only the second sorting action, here the file size.
    WriteTestIni(R"(<value id="grouping_menu_visibility">256</value><value id="sorting_menu_visibility">2</value>)");
    // Emptied first, so that the name found below must have been set by the start.
    resources.SetDesignFile(QString());
    {
        TAppStartup startup(app, resources, Parts(kMrYes), {}, QStringLiteral("/opt/lab/photoorder"));
        ASSERT_EQ(startup.Run(), TStartupOutcome::Run);
        ASSERT_NE(app.DataModule, nullptr);
        EXPECT_EQ(resources.DesignFile(), QStringLiteral("Design.dat"));
        EXPECT_TRUE(resources.DesignMode()); // the test's project folder stays the program folder
        EXPECT_TRUE(app.DataModule->ActionGroupNone->isChecked());
        EXPECT_FALSE(app.DataModule->ActionGroupOccasion->isVisible());
        EXPECT_TRUE(app.DataModule->ActionGroupEXIFOrientation->isVisible());
        EXPECT_FALSE(app.DataModule->ActionSortFileName->isVisible());
        EXPECT_TRUE(app.DataModule->ActionSortFileSize->isVisible());
        // The customer groups by day.
        app.DataModule->ActionGroupRecordDate->trigger();
        startup.Shutdown();
    }
    // A second application object shows that the choice was stored and not merely left in memory.
    TWOCApp next;
    TAppStartup again(next, resources, Parts(kMrYes), {}, QStringLiteral("/opt/lab/photoorder"));
    ASSERT_EQ(again.Run(), TStartupOutcome::Run);
    ASSERT_NE(next.DataModule, nullptr);
    // The choice is kept even though the mask of 256 leaves this action out of the menu.
    EXPECT_TRUE(next.DataModule->ActionGroupRecordDate->isChecked());
    EXPECT_EQ(next.DataModule->GetGroupCriterionCaption(), "Day");
    EXPECT_TRUE(next.DataModule->ActionGroupAsc->isEnabled());
    again.Shutdown();
}

TEST(WebProtocolTest, NamesAreComparedExactly)
{
    // The second argument, 5, is returned for an unknown name. As WIPE is 5 as well, only XTCI
    // with 0 and MerloWIPE with 6 prove that a name was matched.
    const struct {
        const char* value;
        uint8_t number;
    } cases[] = {{"WIPE", 5}, {"XTCI", 0}, {"MerloWIPE", 6}, {"wipe", 5}, {"xtci", 5}, {"", 5}, {"SOAP", 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(ProtocolNumberOf(c.value, 5), c.number);
    }
}

// The debug-mode hook is made by the program's factory only when Debug.cfg switches debug mode
// on; otherwise the factory is never asked and the application has none.
TEST(DebugEventsStepTest, MadeByTheFactoryOnlyInDebugMode)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The last row has debug mode on but no factory. The step must then leave the application
    // without a hook instead of calling an empty function.
    const struct {
        const char* cfg;
        bool withFactory;
        bool made;
    } cases[] = {{"DebugMode=1\n", true, true}, {"DebugMode=0\n", true, false}, {"\n", true, false},
                 {"DebugMode=1\n", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cfg << c.withFactory);
        const QString cfg = dir.filePath(QStringLiteral("Debug.cfg"));
        QFile file(cfg);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.cfg);
        // Closed before loading, so that the text is written out by the time the configuration is
        // read.
        file.close();
        LoadDebugConfig(cfg);
        TWOCApp app;
        TStartupParts parts;
        int asked = 0;
        if (c.withFactory)
            parts.MakeDebugEvents = [&asked](TWOCApp&) {
                ++asked;
                return std::make_unique<QObject>();
            };
        MakeDebugEvents(app, parts);
        EXPECT_EQ(app.DebugEvents != nullptr, c.made);
        // Counting the calls shows more than the missing object does: with debug mode off the
        // factory must not even be asked.
        EXPECT_EQ(asked, c.made ? 1 : 0);
    }
    // The debug configuration is shared by the process, and this test has no fixture to reset it.
    ResetDebugConfig();
}

} // namespace
} // namespace woc
