/*
 * Supplies the separate steps of the program start, from reading the arguments and finding the
 * data folder to ending the splash screen and offering the tour. The folder steps register path
 * macros, and the language step needs app.Settings and app.DataFolder filled beforehand. Results
 * go into the application object or come back as return values, as with the pending update, where
 * false means the user declined. The splash steps compare millisecond times, so the times handed
 * to them must come from one clock.
 */
#include "app/main/startup_steps.h"

#include "app/core/action_table.h"
#include "app/core/app_services.h"
#include "app/core/reg_configuration.h"
#include "app/order/regional_settings.h"
#include "app/core/woc_app.h"
#include "foundation/files/file_utils.h"
#include "foundation/files/path_macros.h"
#include "foundation/files/registry.h"
#include "foundation/log/debug_config.h"
#include "foundation/xml/xml_doc.h"
#include "foundation/resources/ec_resource_manager.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/threads/woc_thread.h"
#include "foundation/ui/form_utils.h"
#include "foundation/text/utf8_text.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSettings>
#include <QThread>
#include <QUuid>
#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace woc {

// Counts from its own first call, which starts the timer, and not from a calendar date. Only
// differences between two results mean anything.
int64_t SystemMilliseconds()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}

namespace {

bool Is(const QString& argument, const char* text)
{
    return argument.compare(QLatin1String(text), Qt::CaseInsensitive) == 0;
}

// Default reader for LocateHelpFile. Machine-wide values come from an INI file in system scope,
// other roots from TRegistry; a key that cannot be opened gives an empty string.
QString ReadStoreValue(TRegistryRoot root, const QString& key, const QString& name)
{
    if (root == TRegistryRoot::LocalMachine) {
        // The machine-wide values live in the system-scope settings, as the data folder's do.
        QSettings machine(QSettings::IniFormat, QSettings::SystemScope, QStringLiteral("photoorder"));
        // QSettings separates groups with slashes, so a key such as "\Software\Shop" becomes
        // "Software/Shop" before the group is opened.
        QString group = QString(key).replace(QLatin1Char('\\'), QLatin1Char('/'));
        while (group.startsWith(QLatin1Char('/')))
            group.remove(0, 1);
        machine.beginGroup(group);
        return machine.value(name).toString();
    }
    TRegistry registry;
    if (!registry.OpenKeyReadOnly(QLatin1Char('\\') + key))
        return {};
    return registry.ReadString(name);
}

} // namespace

// The mode switches count only as the first argument, so the list must not begin with the
// program's own name. "-GenerateBook" and "-dd" are found at any position, and case is ignored
// throughout.
TStartupArguments ReadStartupArguments(const QStringList& arguments)
{
    TStartupArguments result;
    // value() gives an empty string beyond the end of the list, so missing arguments, the shop id
    // included, need no length check.
    const QString first = arguments.value(0);
    result.PriceUpdateMode = Is(first, "-PRICEUPDATE");
    result.ShopUpdateMode = Is(first, "-SHOPUPDATE");
    if (result.ShopUpdateMode)
        result.ShopId = arguments.value(1);
    result.CleanupForDeinstall = Is(first, "-CLEANUP_FOR_DEINSTALL");
    for (const QString& argument : arguments) {
        result.GenerateBook = result.GenerateBook || Is(argument, "-GenerateBook");
        result.SkipTour = result.SkipTour || Is(argument, "-dd");
    }
    return result;
}

// Takes the folder from the registry value that pathRegistryKey names, or from the program's
// folder when that key is empty. A key of blanks only, or a value that is empty, returns early
// with no file name set.
THelpFile LocateHelpFile(const QByteArray& fileNameSetting, const QByteArray& pathRegistryKey, bool contextSensitive,
                         const QString& programFile, TRegistryValueReader reader)
{
    THelpFile help;
    help.ContextSensitive = contextSensitive;
    QString name = QString::fromUtf8(fileNameSetting).trimmed();
    // Without a setting the name follows the program: "photo.exe" gives "photo.chm".
    if (name.isEmpty())
        name = QFileInfo(programFile).completeBaseName() + QStringLiteral(".chm");
    QString folder;
    if (!pathRegistryKey.trimmed().isEmpty()) {
        TRegistryRoot root{};
        QString key;
        QString valueName;
        SplitRegistryPath(QString::fromUtf8(pathRegistryKey.trimmed()), root, key, valueName);
        // A reader passed by the caller replaces the stored settings entirely.
        folder = (reader ? reader : ReadStoreValue)(root, key, valueName).trimmed();
        folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (folder.isEmpty())
            return help;
    } else if (!pathRegistryKey.isEmpty()) {
        return help;
    } else {
        folder = QFileInfo(programFile).absolutePath();
    }
    help.FileName = IncludeTrailingSlash(folder) + name;
    help.Exists = QFileInfo(help.FileName).isFile();
    return help;
}

// An update is pending when the data folder holds a file named like the program: for
// "C:/App/photo.exe" and the data folder "C:/App/Data" that is "C:/App/Data/photo.exe".
bool IsCrucialUpdatePending(const QString& dataFolder, const QString& programFileName)
{
    const QString name = QFileInfo(programFileName).fileName();
    return !name.isEmpty() && QFileInfo(IncludeTrailingSlash(dataFolder) + name).isFile();
}

QByteArray ReadAffiliateID(const QByteArray& setting, const QString& dataFolder)
{
    QFile file(IncludeTrailingSlash(dataFolder) + QStringLiteral("al3241.bin"));
    if (!file.open(QIODevice::ReadOnly))
        return setting;
    // A file that opens wins over the setting even when it is empty, and then the id is empty too.
    return file.readAll().trimmed();
}

void LoadPictureMarks(TWOCApp& app)
{
    TECResourceManager& resources = GetResourceManager();
    const QString added = QStringLiteral("Images/picture_added.png");
    // Cleared first, so that no earlier mark remains when the resource does not exist.
    app.PictureAddedMark = QImage();
    if (resources.ResourceExists(added)) {
        try {
            app.PictureAddedMark = resources.GetGPBitmap(added);
        } catch (const std::exception&) {
            app.PictureAddedMark = QImage(); // an unreadable optional mark is left out
        }
    }
    // Loaded outside the try block, unlike the optional mark above: an exception here reaches the
    // caller.
    app.WarningMark = resources.GetGPBitmap(QStringLiteral("Images/warning_small.png"));
}

void InstallMissingFileHandler(TWOCApp& app)
{
    SetFileAvailableHandler([&app](const QString& fileName, int& answer) {
        // File users include worker threads (the order's picture preparation); the notice is a
        // dialog, so it runs in the main thread while the worker waits for the answer.
        TWOCThread::Synchronize([&app, &fileName, &answer] { app.ReportMissingFile(fileName, answer); });
    });
}

// Adapts the application's quality check to the callback's signature. The returned function refers
// to app and must not outlive it.
TCheckPrintQuality MakePrintQualityCheck(TWOCApp& app)
{
    return [&app](int32_t widthMM, int32_t heightMM, QString& text, QImage& icon, bool& warn, int32_t pixelHeight,
                  int32_t pixelWidth, double dotsPerMM, double correctionFactor) {
        QByteArray warning;
        // The last two values change places here: the callback receives the dots per mm before the
        // correction factor, GetQualityWarning takes the factor first.
        app.GetQualityWarning(widthMM, heightMM, warning, icon, warn, pixelHeight, pixelWidth,
                              static_cast<float>(correctionFactor), static_cast<float>(dotsPerMM));
        // Without a warning the caller's text stays untouched, so warn decides whether text means
        // anything.
        if (warn)
            text = Utf8ToWide(warning);
    };
}

namespace {

class TAppImageEditSettings final : public IImageEditSettings {
public:
    explicit TAppImageEditSettings(TWOCApp& app) : m_app(app) {}
    bool ReadBool(const QByteArray& name, bool defaultValue) const override
    {
        return ReadBoolSetting(m_app.Settings, name, defaultValue);
    }
    int32_t ReadInteger(const QByteArray& name, int32_t defaultValue) const override
    {
        return ReadIntSetting(m_app.Settings, name, defaultValue);
    }
    int32_t UndoLevels() const override
    {
        // The same default of 5 applies with no registry configuration at all and with one that
        // lacks the value.
        return m_app.RegConfig != nullptr ? m_app.RegConfig->GetIntValue("UndoLevels", 5) : 5;
    }

private:
    TWOCApp& m_app;
};

} // namespace

std::unique_ptr<IImageEditSettings> MakeImageEditSettings(TWOCApp& app)
{
    return std::make_unique<TAppImageEditSettings>(app);
}

// Clock and sleep can be passed in to replace real time; an empty function falls back to the
// system clock and a real thread sleep.
TStartupStepDisplay::TStartupStepDisplay(QWidget* splash, bool debugMode, TClock clock, TSleep sleep)
    : m_splash(splash), m_debugMode(debugMode), m_clock(std::move(clock)), m_sleep(std::move(sleep))
{
    if (!m_clock)
        m_clock = SystemMilliseconds;
    if (!m_sleep)
        m_sleep = [](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); };
}

void TStartupStepDisplay::ShowStartupStep(const QString& text)
{
    if (m_splash == nullptr)
        return;
    // The search runs once, even when it finds nothing, so a splash without a "StepLabel" is not
    // searched again at every step.
    if (!m_labelSearched) {
        m_labelSearched = true;
        m_label = m_splash->findChild<QWidget*>(QStringLiteral("StepLabel"));
    }
    if (m_label == nullptr)
        return;
    if (m_debugMode)
        m_label->setVisible(true);
    // isHidden() asks about the label's own state; isVisible() would also be false while the
    // splash itself is not shown.
    if (m_label->isHidden())
        return;
    m_label->setProperty("text", text);
    // The start is busy in the main thread, so the new text is painted at once and waiting events
    // are handled here.
    m_splash->repaint();
    QCoreApplication::processEvents();
    if (!m_debugMode) {
        // Holds the new text until kMinStepTime has passed since the previous step ended, so quick
        // steps stay readable. Debug mode skips the wait.
        while (m_clock() - m_lastStep < kMinStepTime)
            m_sleep(kSleepStep);
    }
    m_lastStep = m_clock();
}

int64_t SplashEndTime(int64_t startTime, int64_t now, bool debugMode, int32_t minSplashTime,
                      int32_t minSplashOverlap)
{
    if (debugMode)
        return startTime;
    // The later limit wins: with start 5000, now 5200, minimum time 3000 and overlap 1000, the
    // candidates are 6200 and 8000, and the splash ends at 8000.
    return std::max(now + minSplashOverlap, startTime + minSplashTime);
}

// Prefers the folder registered under the key, but only if it exists as a directory, then falls
// back to "Data" beside the program. If that is missing too, the function throws, so a returned
// folder was found on disk.
QString LocateDataFolder(const QString& dataFolderRegKey, const QString& programFolder)
{
    QString folder;
    if (!dataFolderRegKey.isEmpty()) {
        const QString named = GetDataFolder(dataFolderRegKey, QStringLiteral("Data"));
        if (!named.isEmpty() && QFileInfo(named).isDir())
            folder = named;
    }
    if (folder.isEmpty()) {
        folder = IncludeTrailingSlash(programFolder) + QStringLiteral("Data");
        if (!QFileInfo(folder).isDir())
            throw EStartupFailure(kDataFolderNotFoundText);
    }
    QString registered;
    RegisterPathMacro(registered, QStringLiteral("{Data}"), QDir::cleanPath(folder));
    return registered;
}

QString RegisterLanguageDataFolder(const QString& dataFolder, const QByteArray& languageExt)
{
    // Cleaning removes a trailing slash first, so "/app/Data/" with the extension "de" becomes
    // "/app/Data.de" and not "/app/Data/.de".
    QString folder = QDir::cleanPath(dataFolder);
    if (!languageExt.isEmpty())
        folder += QLatin1Char('.') + QString::fromLatin1(languageExt);
    QString registered;
    RegisterPathMacro(registered, QStringLiteral("{DataLng}"), folder);
    return registered;
}

bool CleanupForDeinstall()
{
    const QString folder = GetAppDataSubFolder(QStringLiteral("Vantilo"), false);
    // Without a known application-data folder the name would be relative: delete nothing.
    if (!QDir::isAbsolutePath(folder))
        return false;
    DeleteFolderTree(folder, true, true);
    // exists() follows links and is false for a dangling one, so the link itself is tested as well
    // before success is reported.
    return !QFileInfo::exists(folder) && !QFileInfo(QDir::cleanPath(folder)).isSymLink();
}

// Settles country, language and file extension in that order, because the region lookup needs the
// country. Returns the extension, which stays empty unless language files are switched on and a
// region matches.
QByteArray SetUpRegionsAndLanguage(TWOCApp& app, TECResourceManager& resources)
{
    auto regions = std::make_unique<TRegionalSettingsList>();
    const QString regionFile = QString::fromLatin1(kRegionalSettingsFile);
    if (resources.ResourceExistsInRoot(regionFile, rrData)) {
        const std::unique_ptr<QBuffer> stream = resources.GetRootStream(regionFile, rrData);
        regions->Read(*ReadXMLDocument(stream.get()));
    }
    app.CountryISO = app.Settings.Value("default_iso_country").trimmed();
    app.LanguageISO = app.Settings.Value("default_iso_language").trimmed();
    // The first region in the file serves as the default, separately for the country and the
    // language that the settings leave blank.
    if (regions->Count() > 0) {
        if (app.CountryISO.isEmpty())
            app.CountryISO = regions->Item(0)->Country;
        if (app.LanguageISO.isEmpty())
            app.LanguageISO = regions->Item(0)->Language;
    }
    QByteArray languageExt;
    if (app.Settings.Value("LoadLanguageFiles").trimmed().compare("true", Qt::CaseInsensitive) == 0) {
        if (const TRegionalSettings* region = regions->FindByCountryCode(app.CountryISO)) {
            languageExt = region->Ext;
            resources.SetLanguageExt(languageExt);
        } else if (IsDebugMode()) {
            app.ShowMessageDialog("Debug: No region for country ISO " + app.CountryISO + " found", mlLeft,
                                  mkInformation, {TAppMsgDlgBtn::bOK}, 0, 0);
        }
    }
    // release() hands the list to the application object, so it has one owner; regions must not be
    // used after this.
    app.RegionalSettings =
        TOwnedPtr<TRegionalSettingsList>(regions.release(), [](TRegionalSettingsList* list) { delete list; });
    // Runs after SetLanguageExt, so the resources passed in already carry the language extension.
    ReadLanguageSettingsSources(app.Settings, resources);
    if (!app.DataFolder.isEmpty())
        RegisterLanguageDataFolder(app.DataFolder, languageExt);
    return languageExt;
}

void PostStartMessages(TWOCApp& app)
{
    // The command line message is posted ahead of the reload. MainWindowHandle must be set by now.
    PostWOCMessage(app.MainWindowHandle, kRunCommandLineMessage);
    PostWOCMessage(app.MainWindowHandle, kReloadNavigationMessage);
}

// With a splash, only its end time is stored in its tag, and the main form and cursor are left
// alone. Without one, the form is enabled and the cursor restored right here.
void FinishSplash(TWOCApp& app, QWidget* splash, int64_t startTime, int64_t now, bool debugMode)
{
    if (splash != nullptr) {
        const int64_t end = SplashEndTime(startTime, now, debugMode, ReadIntSetting(app.Settings, "minsplashtime", 1000),
                                          ReadIntSetting(app.Settings, "minsplashoverlap", 1000));
        SetControlTag(splash, static_cast<int>(end));
        return;
    }
    if (app.MainForm != nullptr)
        app.MainForm->setEnabled(true);
    if (QGuiApplication::overrideCursor() != nullptr)
        QGuiApplication::restoreOverrideCursor();
}

// True lets the start go on: when nothing is pending, and also after the user agreed and the
// update was requested. Any answer other than kMrYes, closing included, returns false.
bool OfferCrucialUpdate(TWOCApp& app, const QString& programFileName)
{
    if (!IsCrucialUpdatePending(app.DataFolder, programFileName))
        return true;
    const int answer = app.ShowMessageDialog(kCrucialUpdateText, mlLeft, mkError,
                                             {TAppMsgDlgBtn::bUpdate, TAppMsgDlgBtn::bClose}, 300, 360);
    if (answer != kMrYes)
        return false;
    if (app.Services != nullptr)
        app.Services->StartUpdate(0);
    return true;
}

void OfferTour(TWOCApp& app, bool skipTour)
{
    if (skipTour || app.RegConfig == nullptr)
        return;
    // Both switches must agree: the user's stored "ShowTour", which counts as false when missing,
    // and the shop's "show_tour", which counts as 1 when missing.
    if (app.RegConfig->GetBoolValue("ShowTour", false) && ReadIntSetting(app.Settings, "show_tour", 1) == 1)
        app.ExecuteAction(kActAppTour, QString());
}

// Creates the id only when none is stored and writes it back, so that later starts can reuse it.
// The form is a UUID in braces and upper case, 38 characters long.
QByteArray EnsureClientID(TRegConfiguration& config)
{
    QByteArray id = config.GetElement("clientid", QByteArray());
    if (id.isEmpty()) {
        id = QUuid::createUuid().toString(QUuid::WithBraces).toUpper().toLatin1();
        config.WriteElement("clientid", id);
    }
    return id;
}

} // namespace woc
