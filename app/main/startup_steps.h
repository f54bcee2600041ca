#pragma once
// Steps of the program's start-up that stand on their own: the splash window's step display
// and its end time, locating the data folder and its language variant, the cleanup before the
// program is removed, and the installation's client id.
//
// Main thread.

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>

class QWidget;

namespace woc {

class TRegConfiguration;

// The splash window's step texts, in the order the start-up shows them.
inline constexpr std::array<const char*, 7> kStartupStepTexts = {
    "Initializing the folder...",       "Reading the configuration...",    "Generating the main window...",
    "Initializing the instructions...", "Reading the product data...",     "Initializing the graphics...",
    "Initializing the protocols...",
};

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

// The installation's id, "clientid" of the registry configuration; made (a new GUID in its
// braced upper-case form, 38 characters) and stored when there is none.
QByteArray EnsureClientID(TRegConfiguration& config);

} // namespace woc
