#pragma once
// Steps of the program's start-up that stand on their own: the splash window's step display
// and its end time, locating the data folder and its language variant, the cleanup before the
// program is removed, and the installation's client id.
//
// Main thread.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include "imaging/editor/base_image_edit.h"
#include "model/elements/photo_def.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>

class QWidget;

namespace woc {

class TECResourceManager;
class TRegConfiguration;
class TWOCApp;
enum class TRegistryRoot : uint8_t;

// What the command line (without the program's name) asks of the start-up. The switches are
// compared ignoring letter case: the modes by the first argument, "-GenerateBook" and "-dd"
// anywhere.
struct TStartupArguments {
    bool PriceUpdateMode = false;     // "-PRICEUPDATE": update the price data, no window
    bool ShopUpdateMode = false;      // "-SHOPUPDATE <shop id>": update for a shop, no window shown
    QString ShopId;                   // the second argument in shop-update mode
    bool CleanupForDeinstall = false; // "-CLEANUP_FOR_DEINSTALL"
    bool GenerateBook = false;        // "-GenerateBook": the main window is made but not shown
    bool SkipTour = false;            // "-dd"
};
TStartupArguments ReadStartupArguments(const QStringList& arguments);

// The external help file: `external_help_filename`, else the program's name with ".chm"; in the
// folder that `external_help_path_registry_key` names (root\key\value: "HKEY_LOCAL_MACHINE"
// reads the machine-wide settings, anything else the user's store), else the program folder.
struct THelpFile {
    QString FileName;
    bool Exists = false;
    bool ContextSensitive = true;
};
// Reads a value of the machine-wide or the user's store; empty when absent.
using TRegistryValueReader = std::function<QString(TRegistryRoot root, const QString& key, const QString& name)>;
// Without a reader the stores themselves are read. An empty key text leaves the name empty.
THelpFile LocateHelpFile(const QByteArray& fileNameSetting, const QByteArray& pathRegistryKey, bool contextSensitive,
                         const QString& programFile, TRegistryValueReader reader = {});

// A crucial update waits: the data folder holds a file named like the program file.
bool IsCrucialUpdatePending(const QString& dataFolder, const QString& programFileName);

// `affiliateid`, unless the data folder holds "al3241.bin": then its trimmed text.
QByteArray ReadAffiliateID(const QByteArray& setting, const QString& dataFolder);

// The splash window's step texts, in the order the start-up shows them.
inline constexpr std::array<const char*, 7> kStartupStepTexts = {
    "Initializing the folder...",       "Reading the configuration...",    "Generating the main window...",
    "Initializing the instructions...", "Reading the product data...",     "Initializing the graphics...",
    "Initializing the protocols...",
};

// The program's monotonic clock in milliseconds, counted from its first reading; one epoch for
// every caller, so times taken in different steps compare.
int64_t SystemMilliseconds();

// Shows step texts in the splash window's control "StepLabel" (found once). In debug mode the
// control is made visible; a hidden control shows nothing. Outside debug mode each shown step
// stays at least 150 ms, waited for in 30 ms sleeps, so that the customer can read it.
class TStartupStepDisplay {
public:
    using TClock = std::function<int64_t()>;     // milliseconds of a monotonic clock
    using TSleep = std::function<void(int ms)>;
    // Without a clock or sleep the system's are used.
    TStartupStepDisplay(QWidget* splash, bool debugMode, TClock clock = {}, TSleep sleep = {});

    void ShowStartupStep(const QString& text);

    static constexpr int kMinStepTime = 150;
    static constexpr int kSleepStep = 30;

private:
    QWidget* m_splash;
    QWidget* m_label = nullptr;
    bool m_labelSearched = false;
    bool m_debugMode;
    TClock m_clock;
    TSleep m_sleep;
    int64_t m_lastStep = 0;
};

// The time (same clock as the arguments, milliseconds) until which the splash window stays: in
// debug mode the start time; otherwise the later of now + minSplashOverlap and start +
// minSplashTime.
int64_t SplashEndTime(int64_t startTime, int64_t now, bool debugMode, int32_t minSplashTime,
                      int32_t minSplashOverlap);

// The start-up's own failure texts.
class EStartupFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
inline constexpr char kDataFolderNotFoundText[] = "Data-Folder could not be located.";

// The data folder: with a registry key, the machine-wide folder it names when that exists;
// else "Data" in the program folder. Registers "{Data}" and returns the folder with a trailing
// '/'. Raises EStartupFailure (kDataFolderNotFoundText) when neither exists.
QString LocateDataFolder(const QString& dataFolderRegKey, const QString& programFolder);

// Registers "{DataLng}": the data folder's language variant ("<data>.<ext>/"), or the data
// folder itself without a language; returns it.
QString RegisterLanguageDataFolder(const QString& dataFolder, const QByteArray& languageExt);

// The per-user folder the program leaves behind ("Vantilo" in the application-data folder),
// deleted with its contents; links inside are removed, never followed. True when it is gone.
bool CleanupForDeinstall();

// The regions and the customer's language: reads "AppRgn.dat" of the data folder root into the
// application's regional settings; CountryISO and LanguageISO from default_iso_country and
// default_iso_language, an empty one from the first region; with LoadLanguageFiles "true" the
// resources take the language extension of the country's region (in debug mode a country
// without region is reported); then the language variants of "AppIni.dat" and "{DataLng}".
// Returns the language extension (empty when none).
QByteArray SetUpRegionsAndLanguage(TWOCApp& app, TECResourceManager& resources);

// Hands the command line's switches and files (1140) and the loading of the navigation page and
// the HTML view (1176) to the main window, in that order.
void PostStartMessages(TWOCApp& app);

// The splash window's end: its tag (SetControlTag) becomes SplashEndTime of minsplashtime and
// minsplashoverlap (defaults 1000 ms); it closes itself then. Without a splash window the main
// window is enabled and the waiting cursor goes.
void FinishSplash(TWOCApp& app, QWidget* splash, int64_t startTime, int64_t now, bool debugMode);

inline constexpr char kCrucialUpdateText[] =
    "A crucial update is available for the application. Do you want to update now?";
// A crucial update waits (IsCrucialUpdatePending): asks (error kind, update or close); update
// starts the online update and answers true, any other answer false: the program ends. True
// when none waits.
bool OfferCrucialUpdate(TWOCApp& app, const QString& programFileName);

// The product tour at start: unless skipped, when the registry value ShowTour is set and
// show_tour is 1, runs action 40.
void OfferTour(TWOCApp& app, bool skipTour);

// The installation's id, "clientid" of the registry configuration; made (a new GUID in its
// braced upper-case form, 38 characters) and stored when there is none.
QByteArray EnsureClientID(TRegConfiguration& config);

// The marks drawn on pictures: "Images/picture_added.png" when the design resources hold it and
// it decodes (else none), and the required "Images/warning_small.png" (a missing one raises the
// resource manager's exception).
void LoadPictureMarks(TWOCApp& app);

// Makes the application's missing-file notice the handler that file users ask.
void InstallMissingFileHandler(TWOCApp& app);

// The print-quality check the model asks for the photos of a product: the application's quality
// warning (GetQualityWarning) for the photo's printed size, pixels, dots per mm and correction.
TCheckPrintQuality MakePrintQualityCheck(TWOCApp& app);

// The picture editor's settings, answered from the application's settings list and, for the undo
// depth ("UndoLevels", default 5), its registry configuration.
std::unique_ptr<IImageEditSettings> MakeImageEditSettings(TWOCApp& app);

} // namespace woc
