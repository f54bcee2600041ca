#pragma once
// The program's start-up and end: fills the application object step by step in the fixed order
// (settings, data folder, regions and texts, cart, registry configuration, order workflow and
// store file, main window, action table, catalogue, order interface, updates, first messages,
// marks, effects, backgrounds, checks) and takes it apart again at the end.
//
// The order workflow (the application object's OrderWorkflow) is made with the registry configuration, since the
// proxy and the customer record are read from it, and its store file right after: the store's
// branch id goes with the first request to the lab, a price update's included. It goes at the
// end after the order interface, whose workers fill its records.
//
// app/ never sees the units above it: the main window, the splash window, the order interface
// and the online update reach the start-up through the factories and hooks of TStartupParts,
// which the program entry fills (tests fill fakes). A part left empty is not there: no splash,
// no main window, no order interface (the protocol step fails), no update.
//
// Main thread.

#include "app/main/startup_steps.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class QWidget;

namespace woc {

class IOrderInterface;
class TBaseImageEdit;
class TECResourceManager;
class TOrderTotals;
class TOrderWorkflow;
class TPrintItemFactory;
class TWOCApp;

struct TStartupParts {
    // The main window; it completes the application object (callbacks, ready mark).
    std::function<QWidget*(TWOCApp& app)> MakeMainWindow;
    // The splash window with its "StepLabel"; none: no splash.
    std::function<QWidget*()> MakeSplash;
    // The order interface of the protocol; raises when it cannot be made.
    std::function<std::unique_ptr<IOrderInterface>(TWOCApp& app, uint8_t protocolNumber, int32_t priceCheckDays,
                                                    const QByteArray& locale, const QByteArray& languageCode)>
        MakeOrderInterface;
    // The online update controller.
    std::function<void()> StartPriceUpdateRun;
    std::function<void(uint32_t flags, bool silent)> StartUpdate;
    std::function<void()> StartPriceListUpdate;
    // 0 none, 1 ask, 2 always.
    std::function<int()> GetCustomUpdateAtStartupMode;
    std::function<void(int mode)> SetCustomUpdateAtStartupMode;
    // A later unit's step: the device check.
    std::function<void()> StartDeviceCheck;
    // The picture editing dialog's registration, once the editing engine exists. Empty: none.
    std::function<void(TBaseImageEdit* engine)> RegisterEditDialog;
    // The desktop's file associations of the program's documents: the maintenance switches
    // "-SET_EXT_ASSOC" and "-REMOVE_EXT_ASSOC" (true when the first argument was one: the program
    // ends), whether all associations are set, and registering them. Empty: associations are left
    // alone.
    std::function<bool(const QStringList& arguments)> HandleExtAssocSwitch;
    std::function<bool()> AreFileAssociationsSet;
    std::function<void()> RegisterFileAssociations;
    // The order workflow's reach into units above the application core (TOrderWorkflowHost):
    // whether the order interface runs a product update now, and the disc recorder freed after a
    // disc order. Empty: none runs, nothing to free.
    std::function<bool()> IsProductUpdateRunning;
    std::function<void()> FreeDiscRecorder;
    // The application-events object of debug mode (the run-time form designer's key and mouse
    // hook); asked for only in debug mode. Empty: none.
    std::function<std::unique_ptr<QObject>(TWOCApp& app)> MakeDebugEvents;
    // The first step of the end: the caches of units above the application core that draw
    // through the image servers (the layout cache) are emptied while everything they reach
    // still exists. Empty: nothing to empty.
    std::function<void()> ClearEditorCaches;
    // At the end, before the view settings are saved: stores the folder tree server's remembered
    // folder as LastTreeViewPath and frees the server. Empty: nothing stored.
    std::function<void(TWOCApp& app)> StoreTreeViewPath;
    // At the end, once the main window and its pages are gone: frees the organizer's data module.
    // Empty: none was made.
    std::function<void()> FreeOrganizer;
    // Millisecond clock and sleep of the splash steps; empty: the system's.
    TStartupStepDisplay::TClock Clock;
    TStartupStepDisplay::TSleep Sleep;
};

// What became of the start.
enum class TStartupOutcome : uint8_t {
    Run,       // the main window is up: run the message loop
    End,       // the program ends now with ExitCode (a maintenance mode, a refused start)
};

inline constexpr char kProductDataInvalidText[] = "The product data is invalid.<br><br>Please consult the vendor.";
inline constexpr char kProductDataUpdateText[] =
    "Serious error! The product data is invalid. Please update the application in order to continue using it. ";
inline constexpr char kPriceDataUpdateText[] =
    "Serious error! The price data is invalid. Please update the application in order to continue using it. ";
inline constexpr char kStartupUpdateQuestion[] = "Do you want to search for updates now?";
inline constexpr char kStartupUpdateDebugText[] =
    "The Vantilo is in DebugMode. The startup-update will not execute unless it is explicitly configured in the "
    "Debug.cfg.";
inline constexpr char kStartupUpdateKey[] = "UpdateAtStartupConfirmation";
inline constexpr char kFileAssociationQuestion[] =
    "The file associations are currently not set for this application. Should they be set now?";
inline constexpr char kFileAssociationKey[] = "VerifyingFileExtensioAssociationResultedFalse";
// The report log's line when the start-up handed over to the message loop.
inline constexpr char kStartupCompleteLogLine[] = "The start-up is complete";
// The report log's lines of the steps that install what the order protocols and the picture
// modules reach: the first is followed by the mask the protocols now see.
inline constexpr char kRegistrationFieldsLogLine[] = "Required registration fields: ";
inline constexpr char kRotationModuleLogLine[] = "The rotation module is ready";
inline constexpr char kPictureEditorLogLine[] = "The picture editor is ready";
inline constexpr char kTrustedCertificatesLogLine[] = "Trusting the lab's certificates of ";
// A file of the data folder with certificates (PEM) the transport trusts in addition to the
// system's, such as a lab's own authority; verification stays on.
inline constexpr char kTrustedCertificatesFile[] = "TrustedCertificates.pem";

// The report log's line after the design was read at start, followed by the number of styles.
inline constexpr char kDesignStylesLogLine[] = "Design styles read: ";
// What the customer is told once at start when the lab's design could not be read.
inline constexpr char kDesignUnreadableText[] =
    "The lab's design could not be read. The program shows its built-in look.";

// `web_protocol`: "WIPE" 5, "XTCI" 0, "MerloWIPE" 6, compared exactly; anything else keeps the
// default.
uint8_t ProtocolNumberOf(const QByteArray& webProtocol, uint8_t defaultNumber);

// The start-up's step that makes the application's DebugEvents with the parts' factory, in
// debug mode only; otherwise it stays empty.
void MakeDebugEvents(TWOCApp& app, const TStartupParts& parts);

class TAppStartup {
public:
    // `resources` has its roots set up (the program's folder, or a test's); `arguments` are the
    // command line without the program's name.
    TAppStartup(TWOCApp& app, TECResourceManager& resources, TStartupParts parts, QStringList arguments,
                QString programFile);
    ~TAppStartup();
    TAppStartup(const TAppStartup&) = delete;
    TAppStartup& operator=(const TAppStartup&) = delete;

    // The whole start-up, in order. Raises EStartupFailure when the data folder cannot be
    // located and the resource manager's exception without "Images/warning_small.png".
    TStartupOutcome Run();
    // The process's exit code when Run answered End.
    int ExitCode() const { return m_exitCode; }

    // Makes the order interface when there is none and loads the catalogue's exchange articles,
    // pruning the products without one; a failure is raised again tagged for this step.
    void InitializeOrderInterface();
    // Reads "Products.dat" of the data folder into the catalogue (the old list goes) and hands
    // the cart its fixed items.
    void ReadProductData();
    void ShowStartupStep(const QString& text);

    // The end: what must survive is stored, the cart's unsaved temporary files go, the objects
    // are freed in order and the main window with them.
    void Shutdown();

    QWidget* Splash() const;
    QWidget* MainWindow() const;
    TOrderWorkflow* OrderWorkflow() const;
    // The services that remember between calls, for the pages that show them.
    TPrintItemFactory& PrintItems();
    TOrderTotals& OrderTotals();

private:
    struct Private;
    const std::unique_ptr<Private> d;
    int m_exitCode = 0;

    // The steps of Run, in their order.
    // The project data module: the skins' resource settings and the picture views' actions.
    void MakeDataModule();
    void ShowSplash();
    void MakeRegistryConfiguration();
    void RunPriceUpdate();
    void RunShopUpdate();
    void ApplyRunningSettings();
    // Effects, editing settings, stock backgrounds and the catalogue's checks; false ends the start.
    bool LoadEditingData();
    void ApplyOrderPictureSettings();

    bool ReadProductDataOrRecover();
    bool InitializeProtocols();
    bool OfferDataUpdate(const char* text);
    void ReadSettings();
    void LoadDesign();
    void ApplyEarlySettings();
    void MakeMainWindow();
    void MakeOrderWorkflow();
    void ReadCatalogueAgain();
    void OfferStartupUpdate();
    void CheckFileAssociations();
    void TrustDataFolderCertificates();
    void InstallErrorTexts();
    void InstallRegistrationFieldsSource();
    void MakeRotationModule();
    void InstallPictureEditor();
    void FreePictureModules();
    void Terminate(int exitCode);
};

} // namespace woc
