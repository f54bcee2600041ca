/*
 * Keeps the program's settings both in a value list in memory and in a registry-like store file.
 * Construction creates the file, reads the main key into the list with defaults, settles the proxy
 * and loads the remembered message answers; afterwards the general writers update the list first
 * and then the store. One Registry object is shared by the methods, and reads and writes go to
 * whichever key it has open, so the order of opening and closing decides where a value lands.
 * Address data is kept under a separate account key and bypasses the list.
 */
#include "app/core/reg_configuration.h"

#include "foundation/messages/message_numbers.h"
#include "foundation/errors/woc_error.h"
#include "foundation/xml/app_info.h"
#include "foundation/files/file_utils.h"
#include "foundation/files/install_config.h"
#include "foundation/files/registry.h"
#include "foundation/text/utf8_text.h"
#include "foundation/xml/stored_data.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>

#include <array>
#include <cstdlib>
#include <mutex>

namespace woc {

namespace {

// Guards the four process-wide hooks below, which replace the system's proxy, screens and
// autostart folder when they are set.
std::mutex g_hookLock;
TSystemProxyProvider g_proxyProvider;
std::function<QRect()> g_primaryScreen;
std::function<QSize()> g_totalScreen;
QString g_autostartFolder;

// These names go with an error into the last-error record and tell which operation failed. Some
// operations share a name.
constexpr char kTagWriteElement[] = "RegConfiguration.TRegConfiguration.WriteElement";
constexpr char kTagWriteWide[] = "TRC.WEW";
constexpr char kTagGetElement[] = "RegConfiguration.TRegConfiguration.GetElement";
constexpr char kTagGetWide[] = "TRC.GEW";
constexpr char kTagReadRegistry[] = "RegConfiguration.TRegConfiguration.ReadRegistry";
constexpr char kTagOpenRegistry[] = "RegConfiguration.TRegConfiguration.OpenRegistry";
constexpr char kTagUpdateVersionKey[] = "RegConfiguration.TRegConfiguration.UpdateVersionKey";
constexpr char kTagReadStdPrintFormat[] = "RegConfiguration.TRegConfiguration.ReadStdPrintFormat";

// The customer's address values under the account key, in the order of the address record.
constexpr std::array<const char*, 22> kAddressValues = {
    "Salutation", "Title", "FirstName", "LastName", "Company", "Street", "Street_StreetPart",
    "Street_HouseNoPart", "Zip", "City", "CityPart", "StateProvince", "Country", "CountryISOCode",
    "Language", "LanguageISOCode", "EMail", "PhoneNumber", "CellPhoneNumber", "FaxNumber",
    "Residence", "Entry"};

// Pointers to the fields in exactly the order of kAddressValues, so index 6 pairs
// "Street_StreetPart" with StreetName. Both arrays must change together, or addresses are stored
// under the wrong names. The pointers are valid as long as the address they were taken from.
std::array<QByteArray*, 22> AddressFields(TWOCUserAddress& a)
{
    return {&a.Salutation, &a.Title, &a.FirstName, &a.LastName, &a.CompanyName, &a.Street, &a.StreetName,
            &a.HouseNumber, &a.ZipCode, &a.City, &a.CityPart, &a.StateProvince, &a.Country, &a.CountryIsoCode,
            &a.Language, &a.LanguageIsoCode, &a.EMail, &a.Phone, &a.MobilePhone, &a.Fax, &a.Residence, &a.Entry};
}

// True is "-1", the text LoadUserData compares with when it reads the consents back. GetBoolValue
// accepts it as a nonzero number.
QByteArray BoolText(bool value)
{
    return value ? "-1" : "0";
}

QString Wide(const QByteArray& ansi)
{
    return AnsiToWide(ansi);
}

// Asks the hook, then Qt, and assumes 1024x768 if there is no screen. The hook runs with
// g_hookLock held, so it must not call a function that takes this lock again.
QRect PrimaryScreen()
{
    {
        std::lock_guard guard(g_hookLock);
        if (g_primaryScreen)
            return g_primaryScreen();
    }
    if (QScreen* screen = QGuiApplication::primaryScreen())
        return screen->geometry();
    return QRect(0, 0, 1024, 768);
}

// Adds up widths and heights separately, without looking at the arrangement: two 1920x1080 screens
// give 3840x2160 whether they stand side by side or one above the other.
QSize TotalScreen()
{
    {
        std::lock_guard guard(g_hookLock);
        if (g_totalScreen)
            return g_totalScreen();
    }
    int width = 0;
    int height = 0;
    for (QScreen* screen : QGuiApplication::screens()) {
        width += screen->geometry().width();
        height += screen->geometry().height();
    }
    // PrimaryScreen takes g_hookLock itself, which is why the block above has to end before this
    // point.
    if (width == 0) {
        const QRect primary = PrimaryScreen();
        return primary.size();
    }
    return QSize(width, height);
}

QByteArray HostPortOfProxyUrl(QByteArray url)
{
    url = url.trimmed();
    const qsizetype scheme = url.indexOf("://");
    if (scheme >= 0)
        url = url.mid(scheme + 3);
    const qsizetype slash = url.indexOf('/');
    if (slash >= 0)
        url.truncate(slash);
    // Credentials in the URL stay out of the proxy host.
    const qsizetype at = url.lastIndexOf('@');
    // The last '@' counts, because a user name or password may contain one as well.
    if (at >= 0)
        url = url.mid(at + 1);
    return url;
}

// The folder must already exist; it is not created here. The constructor uses the answer as
// IsAdmin.
bool IsXdgDataFolderWritable()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QFileInfo info(folder);
    return !folder.isEmpty() && info.isDir() && info.isWritable();
}

} // namespace

// Opens the main key for one operation when no key is open, and closes it again.
struct TRegConfiguration::TKeyScope {
    TRegConfiguration& Config;
    bool Opened = false;
    // A key that is already open is reused, whichever key it is. This lets one outer scope serve a
    // run of reads or writes without reopening the store for each value.
    TKeyScope(TRegConfiguration& config, bool create) : Config(config)
    {
        if (!Config.Registry) {
            Opened = Config.OpenRegistry({}, create);
            Config.OpenedHere = Opened;
        }
    }
    ~TKeyScope()
    {
        // Closes the key only if this scope opened it. A nested scope that closed it would take
        // the key away from the operation around it.
        if (Opened) {
            Config.CloseRegistry();
            Config.OpenedHere = false;
        }
    }
    bool Ok() const { return Config.Registry != nullptr; }
};

// Reads either a plain "host:port" or a list by protocol, preferring "https=" to "http=". From
// "http=a:80;https=b:443" it takes b and 443; "proxy:3128" is used whole. Without a colon host and
// port keep the values the caller passed in.
void ParseProxyServerText(const QByteArray& text, QByteArray& host, int32_t& port)
{
    QByteArray part = text;
    // The lower-case copy serves the search alone. It has the same length as the text, so
    // positions found in it also fit the original.
    const QByteArray lower = text.toLower();
    qsizetype at = lower.indexOf("https=");
    qsizetype length = 6;
    if (at < 0) {
        at = lower.indexOf("http=");
        length = 5;
    }
    if (at >= 0) {
        part = text.mid(at + length);
        const qsizetype semicolon = part.indexOf(';');
        if (semicolon >= 0)
            part.truncate(semicolon);
    }
    const qsizetype colon = part.indexOf(':');
    if (colon >= 0) {
        bool ok = false;
        const int32_t number = part.mid(colon + 1).trimmed().toInt(&ok);
        // A port that is not a number becomes 0, while the host is still taken.
        port = ok ? number : 0;
        host = part.left(colon).trimmed();
    }
}

void ParseProxyServerText(const char* data, size_t size, QByteArray& host, int32_t& port)
{
    // With no data the caller's host and port stay as they are.
    if (data == nullptr)
        return;
    ParseProxyServerText(QByteArray(data, qsizetype(size)), host, port);
}

// Builds the same list form that ParseProxyServerText reads, such as "https=a:1;http=b:2". Blank
// variables add no part, and the proxy counts as enabled once one part exists.
TSystemProxySettings SystemProxyFromEnvironment(const QByteArray& httpsProxy, const QByteArray& httpProxy)
{
    TSystemProxySettings result;
    QByteArrayList parts;
    if (!httpsProxy.trimmed().isEmpty())
        parts.append("https=" + HostPortOfProxyUrl(httpsProxy));
    if (!httpProxy.trimmed().isEmpty())
        parts.append("http=" + HostPortOfProxyUrl(httpProxy));
    result.Enabled = !parts.isEmpty();
    result.ProxyServer = parts.join(';');
    return result;
}

void SplitRegistryPath(const QString& path, TRegistryRoot& root, QString& key, QString& valueName)
{
    const QStringList parts = path.split(u'\\');
    root = parts.first() == QStringLiteral("HKEY_LOCAL_MACHINE") ? TRegistryRoot::LocalMachine
                                                                 : TRegistryRoot::CurrentUser;
    key.clear();
    for (qsizetype i = 1; i + 1 < parts.size(); ++i)
        key += parts[i] + u'\\';
    valueName = parts.last();
}

// Two layers of escaping, and their order matters: the backslashes added while quoting must be
// doubled by the second step too, so a '$' in the command ends up as two backslashes and '$'. The
// whole command becomes a single quoted argument.
QString DesktopExecQuote(const QString& command)
{
    QString quoted;
    for (QChar c : command) {
        // Inside a quoted argument these four take a backslash.
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted = u'"' + quoted + u'"';
    // The value itself is a desktop-entry string: backslashes doubled, '%' is a field code.
    quoted.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    quoted.replace(QStringLiteral("%"), QStringLiteral("%%"));
    return quoted;
}

// ---------------------------------------------------------------------------------------------

TRegConfiguration::TRegConfiguration(const QByteArray& mainKey, const QByteArray& accountKey,
                                     const QByteArray& versionKey, const TSettingsList* settings)
    : MainKey(mainKey), AccountKey(accountKey), m_settings(settings)
{
    // The order below matters: the file must exist before its permissions can be set and before
    // ReadRegistry opens the key. The settings are held by pointer, may be null and must outlive
    // this object.
    SyncWithSystemProxy = false;
    IsAdmin = IsXdgDataFolderWritable();
    // The store is the user's own: make it before anything is written into it.
    const QString file = GetRegistryFileName();
    // Creates an empty file first, because ProtectStoreFile does nothing while the file is
    // missing.
    if (!QFileInfo::exists(file)) {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile create(file);
        if (create.open(QIODevice::WriteOnly))
            create.close();
    }
    ProtectStoreFile();

    ReadRegistry();
    if (!versionKey.isEmpty())
        UpdateVersionKey(versionKey);
    try {
        if (OpenRegistry(MessagesKey(), true)) {
            // The subkey names are the keys of the remembered answers. They have to be loaded
            // before a wipe, since ResetMessageAnswers deletes what this list names.
            MessageAnswers = Registry->GetKeyNames();
            // Read into a variable because CloseRegistry destroys the Registry object, and
            // ResetMessageAnswers then opens the key for itself.
            const bool wipe = Registry->ReadString(QLatin1String(kDefaultValueName)) == QStringLiteral("WipeMessages");
            CloseRegistry();
            if (wipe)
                ResetMessageAnswers();
        }
    } catch (const std::exception& e) {
        CloseRegistry();
        SetLastWOCErrorFromException(e, kTagReadRegistry);
    }
}

TRegConfiguration::~TRegConfiguration()
{
    CloseRegistry();
}

// Empty when the installation configures no key. The decoding readers then return an empty value,
// and the writers refuse to scramble a value that is not empty.
QByteArray TRegConfiguration::ScrambleKey() const
{
    return WideToAnsi(GetInstallConfigValue(QStringLiteral("RegistryScrambleKey")));
}

QByteArray TRegConfiguration::MessagesKey() const
{
    return MainKey + "Messages\\";
}

QByteArray TRegConfiguration::MessageKey(const QByteArray& key) const
{
    // A message key names one subkey, never a path.
    QByteArray name = key;
    name.replace('\\', '_').replace('/', '_');
    return MessagesKey() + name;
}

// Limits the file to reading and writing by its owner. CloseRegistry repeats this after closing a
// key, so the permissions are set again after changes.
void TRegConfiguration::ProtectStoreFile() const
{
    const QString file = GetRegistryFileName();
    if (QFileInfo::exists(file))
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Replaces whatever key was open; an empty name means the main key. After a refused open Registry
// is null, and the helpers take a null Registry as "no key open". If OpenKey raises, Registry
// stays set, which is why ReadRegistry and the constructor also close it after an exception.
bool TRegConfiguration::OpenRegistry(const QByteArray& key, bool create)
{
    CloseRegistry();
    Registry = std::make_unique<TRegistry>();
    const QByteArray path = key.isEmpty() ? MainKey : key;
    if (!Registry->OpenKey(u'\\' + Wide(path), create)) {
        Registry.reset();
        SetLastWOCError(kErrorGeneral, kTagOpenRegistry, "Cannot open key");
        return false;
    }
    return true;
}

void TRegConfiguration::CloseRegistry()
{
    // Closing twice is harmless, so error paths can call this without knowing how far they got.
    if (!Registry)
        return;
    Registry->CloseKey();
    Registry.reset();
    ProtectStoreFile();
}

// ---- Reading ----

void TRegConfiguration::ReadRegistry()
{
    auto setting = [this](const QByteArray& key) { return m_settings ? m_settings->Value(key) : QByteArray(); };
    try {
        if (OpenRegistry({}, true)) {
            // Has to be tested before SyncProxyAtStart, which on a first start copies the system
            // proxy and so writes this value, even if the host is empty.
            FirstRun = !Registry->ValueExists(QStringLiteral("ProxyHostname"));
            auto readInt = [this](const char* name, int32_t def) {
                // The readers below put the stored value or the default into the list and do not
                // write defaults to the store. As the main key is open here, the getters reuse it.
                SetValue(name, QByteArray::number(GetElementInt(name, def)));
            };
            auto readBool = [this](const char* name, bool def) { SetValue(name, BoolText(GetElementBool(name, def))); };
            auto readText = [this](const char* name, const QByteArray& def = {}) {
                SetValue(name, GetElement(name, def));
            };
            readInt("StdQuantity", 1);
            readBool("JPG2000", false);
            readInt("UndoLevels", 5);
            readBool("AutoLogin", true);
            readBool("AutoDisconnect", false);
            readBool("ShowUpselling", kShowUpsellingDefault);
            readBool("ShowPhotobookWizard", true);
            readBool("UseProxyServer", false);
            readText("ProxyHostname");
            readInt("ProxyPort", 0);
            readText("ProxyLogin");
            // The list holds the proxy password decoded, unlike "PasswordU" further down, which
            // stays scrambled until LoadUserData decodes it.
            SetValue("ProxyPasswordU", GetProxyPassword());
            readBool("SaveCreditCardData", false);
            readText("AltOrderPath");
            readInt("TimeOut", 120);
            readInt("CCTimeOut", 300);
            readInt("Retries", 1);
            readBool("SaveUserDataB", false);
            readBool("ShowISO", false);
            SetValue("LastTmpOrderDir", WideToAnsi(GetElementW("LastTmpOrderDir", {})));
            for (const char* name : {"MD5Info", "MD5Update", "MD5Restart", "MD5Critical", "MD5NewInstaller"})
                readText(name);
            readText("LastTreeViewPath", "Desktop");
            const QRect screen = PrimaryScreen();
            readInt("Width", 800);
            readInt("Height", 600);
            // Centres the window by default, so Height and Width must already be in the list: on a
            // 1920x1080 screen the standard size of 800x600 gives Top 240 and Left 560.
            readInt("Top", (screen.height() - GetIntValue("Height", 600)) / 2);
            readInt("Left", (screen.width() - GetIntValue("Width", 800)) / 2);
            readInt("WindowState", 0);
            readText("LoginName");
            SetValue("PasswordU", GetPassword());
            readBool("ExtTypes", false);
            readBool("ShowPicturePreview", true);
            readBool("ShowTour", true);
            readBool("CheckToSaveEditedImage", true);
            readBool("UseResolutionLimitation", true);
            readText("SelectedStoreID");
            readBool("SaveAddressLocally", false);
            readInt("DD State", 2);
            // Entered in the list only if it is stored, so that HasValue can still tell "not
            // chosen yet" from a chosen value.
            if (Registry->ValueExists(QStringLiteral("OptimizePrintsForTransfer")))
                readBool("OptimizePrintsForTransfer", true);
            readInt("HasUsedXActionCodes", 0);
            SetValue("DorArithmoiU", GetUsedCoupons());
            readText("ImageImportPath");
            SetValue("MyPicturesPath", WideToUtf8(GetElementW("MyPicturesPath", GetPicturesFolder())));
            readBool("SyncIEProxy", false);
            readText("clientid");
            // The default comes from the settings list, and is 15 if that has no entry; a stored
            // interval takes precedence over both.
            QByteArray autoSave = setting("def_pb_auto_save_interval");
            readText("PBAutoSaveInterval", autoSave.isEmpty() ? QByteArray("15") : autoSave);
            readInt("GroupCriterion", 0);
            readInt("GroupOrder", 1);
            readInt("SortCriterion", 3);
            readInt("SortOrder", 1);
            bool ok = false;
            const int32_t viewMode = setting("initial_viewmode_imageview").trimmed().toInt(&ok);
            readInt("ViewMode", ok ? viewMode : 0);
            readBool("ViewSubfolders", false);
            readText("InhouseOutputFolder");
            readInt("LastPaymentType", 0);
            const QByteArray updateMode = setting("update_at_startup_mode");
            // Without this setting a stored mode is ignored and the list gets -1.
            if (updateMode.isEmpty()) {
                SetValue("CustomUpdateAtStartupMode", "-1");
            } else {
                const int32_t mode = updateMode.trimmed().toInt(&ok);
                readInt("CustomUpdateAtStartupMode", ok ? mode : -1);
            }
        }
    } catch (const std::exception& e) {
        SetLastWOCErrorFromException(e, kTagReadRegistry);
    }
    // Stands outside the try block so that the key is closed after an exception too.
    // SyncProxyAtStart needs the list filled above and opens the key again by itself.
    CloseRegistry();
    SyncProxyAtStart();
}

// ---- List readers ----

int32_t TRegConfiguration::GetIntValue(const QByteArray& name, int32_t def) const
{
    // Empty, unreadable and out-of-range text all give the default, because toInt reports each of
    // them through ok.
    bool ok = false;
    const int32_t value = Value(name).trimmed().toInt(&ok);
    return ok ? value : def;
}

// Understands "true" and "false" in any case as well as numbers, where nonzero is true; "-1" is
// therefore true. Other text, such as "yes", gives the default.
bool TRegConfiguration::GetBoolValue(const QByteArray& name, bool def) const
{
    const QByteArray value = Value(name).trimmed();
    if (value.isEmpty())
        return def;
    if (value.compare("true", Qt::CaseInsensitive) == 0)
        return true;
    if (value.compare("false", Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const int number = value.toInt(&ok);
    return ok ? number != 0 : def;
}

// A value that is present but empty counts as missing.
bool TRegConfiguration::HasValue(const QByteArray& name) const
{
    return !Value(name).isEmpty();
}

// ---- Store readers ----

QByteArray TRegConfiguration::GetElement(const QByteArray& name, const QByteArray& def)
{
    // A missing key, a missing value and an exception all lead to the default. A value stored as
    // empty text is returned empty and does not fall back, which the callers with two value names
    // rely on when they test for empty.
    try {
        TKeyScope scope(*this, false);
        if (scope.Ok() && Registry->ValueExists(Wide(name)))
            return WideToAnsi(Registry->ReadString(Wide(name)));
    } catch (const std::exception& e) {
        SetLastWOCErrorFromException(e, kTagGetElement);
    }
    return def;
}

// Counterpart of WriteElementW: both use the special wide-string form of the store, so a value
// should be written and read by this pair.
QString TRegConfiguration::GetElementW(const QByteArray& name, const QString& def)
{
    try {
        TKeyScope scope(*this, false);
        if (scope.Ok() && Registry->ValueExists(Wide(name)))
            return ReadRegWideString(*Registry, Wide(name));
    } catch (const std::exception& e) {
        SetLastWOCErrorFromException(e, kTagGetWide);
    }
    return def;
}

// For scrambled values, which are arbitrary bytes and not text. They were widened with
// AnsiBytesToWide and are narrowed back here instead of passing through the text conversion of
// GetElement.
QByteArray TRegConfiguration::GetElementBytes(const QByteArray& name)
{
    try {
        TKeyScope scope(*this, false);
        if (scope.Ok() && Registry->ValueExists(Wide(name)))
            return WideLowBytesToAnsi(Registry->ReadString(Wide(name)));
    } catch (const std::exception& e) {
        SetLastWOCErrorFromException(e, kTagGetElement);
    }
    return {};
}

// If the store raises while reading the value as a bool, the default is returned and the error
// recorded.
bool TRegConfiguration::GetElementBool(const QByteArray& name, bool def)
{
    try {
        TKeyScope scope(*this, false);
        if (scope.Ok() && Registry->ValueExists(Wide(name)))
            return Registry->ReadBool(Wide(name));
    } catch (const std::exception& e) {
        SetLastWOCErrorFromException(e, kTagGetElement);
    }
    return def;
}

int32_t TRegConfiguration::GetElementInt(const QByteArray& name, int32_t def)
{
    try {
        TKeyScope scope(*this, false);
        if (scope.Ok() && Registry->ValueExists(Wide(name)))
            return Registry->ReadInteger(Wide(name));
    } catch (const std::exception& e) {
        SetLastWOCErrorFromException(e, kTagGetElement);
    }
    return def;
}

// ---- Writers ----

void TRegConfiguration::WriteElement(const QByteArray& name, const QByteArray& value, bool scramble)
{
    try {
        // The value is expected as UTF-8. With scramble the store gets the scrambled bytes
        // instead, while the list below still receives the value as it was passed.
        QString stored = Utf8ToWide(value);
        if (scramble) {
            const QByteArray key = ScrambleKey();
            // Raised before the list is touched, so without a key neither the list nor the store
            // changes. An empty value is let through, so that it can still be cleared.
            if (key.isEmpty() && !value.isEmpty())
                throw std::runtime_error("No registry scramble key is configured");
            stored = AnsiBytesToWide(XorCryptString(key, value));
        }
        // The list is updated before the key is opened; the running program sees the new value
        // even if the store cannot be written.
        SetValue(name, value);
        TKeyScope scope(*this, true);
        if (scope.Ok())
            Registry->WriteString(Wide(name), stored);
    } catch (const std::exception& e) {
        SetLastWOCErrorFromException(e, kTagWriteElement);
    }
}

void TRegConfiguration::WriteElementW(const QByteArray& name, const QString& value)
{
    try {
        // The list holds UTF-8, while the store gets the wide-string form that GetElementW reads.
        SetValue(name, WideToUtf8(value));
        TKeyScope scope(*this, true);
        if (scope.Ok())
            WriteRegWideString(*Registry, Wide(name), value);
    } catch (const std::exception& e) {
        SetLastWOCErrorFromException(e, kTagWriteWide);
    }
}

void TRegConfiguration::WriteElementBool(const QByteArray& name, bool value)
{
    try {
        SetValue(name, BoolText(value));
        TKeyScope scope(*this, true);
        if (scope.Ok())
            Registry->WriteBool(Wide(name), value);
    } catch (const std::exception& e) {
        SetLastWOCErrorFromException(e, kTagWriteElement);
    }
}

// With isSigned false the store receives the magnitude while the list keeps the number as passed:
// -5 is "-5" in the list and 5 in the store.
void TRegConfiguration::WriteElementInt(const QByteArray& name, int32_t value, bool isSigned)
{
    try {
        SetValue(name, QByteArray::number(value));
        int32_t stored = value;
        // The magnitude of INT32_MIN does not fit into int32_t, so the largest positive value
        // takes its place.
        if (!isSigned && value < 0)
            stored = value == INT32_MIN ? INT32_MAX : -value;
        TKeyScope scope(*this, true);
        if (scope.Ok())
            Registry->WriteInteger(Wide(name), stored);
    } catch (const std::exception& e) {
        SetLastWOCErrorFromException(e, kTagWriteElement);
    }
}

// The two flags choose the form for the store and for the list separately. The login password is
// scrambled in both; the proxy password and the coupon list are scrambled in the store and plain
// in the list.
void TRegConfiguration::WriteSecretElement(const QByteArray& name, const QByteArray& value, bool plainInRegistry,
                                           bool plainInList)
{
    try {
        QByteArray scrambled;
        if (!plainInRegistry || !plainInList) {
            // The key is needed if at least one side is scrambled. A missing key is reported
            // before the list or the store changes, except that an empty value may still be
            // written.
            const QByteArray key = ScrambleKey();
            if (key.isEmpty() && !value.isEmpty())
                throw std::runtime_error("No registry scramble key is configured");
            scrambled = XorCryptString(key, value);
        }
        const QString stored = plainInRegistry ? Utf8ToWide(value) : AnsiBytesToWide(scrambled);
        SetValue(name, plainInList ? WideToAnsi(Utf8ToWide(value)) : scrambled);
        TKeyScope scope(*this, true);
        if (scope.Ok())
            Registry->WriteString(Wide(name), stored);
    } catch (const std::exception& e) {
        SetLastWOCErrorFromException(e, kTagWriteWide);
    }
}

// Opening this key closes the one that was open before, so a caller must not count on its own key
// afterwards. The constructor calls it after ReadRegistry has finished with the main key.
void TRegConfiguration::UpdateVersionKey(const QByteArray& key)
{
    try {
        if (OpenRegistry(key, true)) {
            WriteRegWideString(*Registry, QStringLiteral("Version"), AnsiToWide(GetAppInfo().ProductVersion));
            CloseRegistry();
        }
    } catch (const std::exception& e) {
        CloseRegistry();
        SetLastWOCErrorFromException(e, kTagUpdateVersionKey);
    }
}

// Fills the list from the store or from the caller's defaults. The defaults are not written back.
void TRegConfiguration::ReadStdPrintFormat(const QByteArray& defaultId, const QString& defaultName)
{
    try {
        SetValue("StdFormatID", GetElement("StdFormatID", defaultId));
        SetValue("StdFormat", WideToUtf8(GetElementW("StdFormat", defaultName)));
    } catch (const std::exception& e) {
        SetLastWOCErrorFromException(e, kTagReadStdPrintFormat);
    }
}

// ---- Form placement ----

void TRegConfiguration::SaveFormPlacement(QWidget* form)
{
    if (form == nullptr)
        return;
    // The object name becomes the suffix of the value names, so a form called "Main" uses
    // "LeftMain". Forms with the same name share one stored place, and renaming a form loses its
    // place.
    const QByteArray name = form->objectName().toLatin1();
    const Qt::WindowStates states = form->windowState();
    const int32_t state = states.testFlag(Qt::WindowMaximized) ? 2 : states.testFlag(Qt::WindowMinimized) ? 1 : 0;
    // Keeps the main key open across the writes below, whose own scopes then find it open.
    TKeyScope scope(*this, true);
    // A maximised or minimised window saves its state alone. The last normal position and size
    // stay in the store and are what the window returns to.
    if (state == 0) {
        const QRect geometry = form->geometry();
        // Left and top are signed because a window on a screen to the left of or above the primary
        // one has negative coordinates.
        WriteElementInt("Left" + name, geometry.left(), true);
        WriteElementInt("Top" + name, geometry.top(), true);
        WriteElementInt("Height" + name, geometry.height(), false);
        WriteElementInt("Width" + name, geometry.width(), false);
    }
    WriteElementInt("WindowState" + name, state, false);
}

void TRegConfiguration::RestoreFormPlacement(QWidget* form, int mode)
{
    // Modes other than 2 and 3 leave the form alone. Both restore the place, and 3 maximises the
    // window afterwards.
    if (form == nullptr || (mode != 2 && mode != 3))
        return;
    const QByteArray name = form->objectName().toLatin1();
    // A window whose place was never stored (the first start, or a run that ended before its
    // window was closed) opens centred at its own size, not in a corner at a guessed one.
    bool stored = !FirstRun;
    int height = 0, width = 0, top = 0, left = 0, state = 0;
    if (stored) {
        TKeyScope scope(*this, false);
        // -1 marks a size that was not stored. Position cannot serve as the mark, since 0 and
        // negative coordinates are valid places.
        height = GetElementInt("Height" + name, -1);
        width = GetElementInt("Width" + name, -1);
        top = GetElementInt("Top" + name, 0);
        left = GetElementInt("Left" + name, 0);
        state = GetElementInt("WindowState" + name, 0);
        stored = height > 0 && width > 0;
    }
    if (!stored) {
        // Only the position changes here; the form keeps the size it already has.
        const QRect screen = PrimaryScreen();
        QRect geometry = form->geometry();
        geometry.moveCenter(screen.center());
        form->setGeometry(geometry);
    } else {
        const QSize total = TotalScreen();
        // Pulls the window back when it would reach beyond the right edge: with a total width of
        // 1920, a stored left of 1800 and a width of 800 give 1120. The bottom edge is treated
        // alike. Negative positions are kept, as they may lie on another screen.
        if (left > total.width() - width)
            left = total.width() - width;
        if (top > total.height() - height)
            top = total.height() - height;
        form->setGeometry(left, top, width, height);
        if (state == 2)
            form->setWindowState(Qt::WindowMaximized);
        else if (state == 1)
            form->setWindowState(Qt::WindowMinimized);
    }
    // Comes last, so that it overrides a stored minimised state and the window already has its
    // normal geometry to return to.
    if (mode == 3)
        form->setWindowState(Qt::WindowMaximized);
}

// ---- Login and address ----

QByteArray TRegConfiguration::GetPassword()
{
    // Returns the stored form without decoding it. The older value "Password" wins as long as it
    // is not empty; otherwise the bytes of "PasswordU" are used.
    const QByteArray old = GetElement("Password", {});
    return old.isEmpty() ? GetElementBytes("PasswordU") : old;
}

// The older value has to be emptied as well, because GetPassword prefers it and would go on
// returning the previous password.
void TRegConfiguration::SavePassword(const QByteArray& plain)
{
    WriteElement("Password", {});
    WriteSecretElement("PasswordU", plain, false, false);
}

QByteArray TRegConfiguration::GetProxyPassword()
{
    // Unlike GetPassword this returns decoded text. XorCryptString with the same key serves both
    // directions, so reading applies the function that writing used.
    const QByteArray key = ScrambleKey();
    if (key.isEmpty())
        return {};
    QByteArray scrambled = GetElement("ProxyPassword", {});
    if (scrambled.isEmpty())
        scrambled = GetElementBytes("ProxyPasswordU");
    return XorCryptString(key, scrambled);
}

// Empties the older value first, since GetProxyPassword looks there before "ProxyPasswordU". The
// list receives the plain form, matching what ReadRegistry puts there.
void TRegConfiguration::SaveProxyPassword(const QByteArray& plain)
{
    WriteElement("ProxyPassword", {});
    WriteSecretElement("ProxyPasswordU", plain, false, true);
}

void TRegConfiguration::SaveLogin(const TWOCUser& user)
{
    WriteElementBool("AutoLogin", user.AutoLogin);
    if (user.AutoLogin) {
        WriteElement("LoginName", user.Login);
        SavePassword(user.Password);
    } else if (Value("LoginName") == user.Login) {
        // Reached with automatic login off, when the remembered login is this user's. If somebody
        // else's login is remembered, it stays.
        WriteElement("LoginName", {});
        SavePassword({});
    }
}

// Needs the account key to be open already; without an open key it does nothing. It opens no key
// of its own because TKeyScope would open the main key.
void TRegConfiguration::WriteAccountText(const QByteArray& name, const QByteArray& value)
{
    // Registry only: the address stays out of the list that the program reads everywhere.
    try {
        if (Registry)
            Registry->WriteString(Wide(name), Utf8ToWide(value));
    } catch (const std::exception& e) {
        SetLastWOCErrorFromException(e, kTagWriteElement);
    }
}

// Reads from the key the caller has opened. No open key, a missing value and an exception all give
// an empty value, which LoadUserData takes as "not set".
QByteArray TRegConfiguration::ReadAccountText(const QByteArray& name)
{
    try {
        if (Registry && Registry->ValueExists(Wide(name)))
            return WideToUtf8(Registry->ReadString(Wide(name)));
    } catch (const std::exception& e) {
        SetLastWOCErrorFromException(e, kTagGetElement);
    }
    return {};
}

void TRegConfiguration::SaveUserData(const TWOCUser& user)
{
    // Both calls must come before the account key is opened. Their writes go to a key that is
    // already open, so after OpenRegistry(AccountKey) the login would land among the address
    // values.
    SaveLogin(user);
    WriteElementBool("SaveAddressLocally", user.SaveAddressLocally);
    if (!OpenRegistry(AccountKey, true))
        return;
    WriteAccountText("AcceptNewsletter", BoolText(user.AcceptNewsletter));
    WriteAccountText("AcceptPromotion", BoolText(user.AcceptPromotion));
    WriteAccountText("CustomerCardNumber", user.CustomerCardId);
    WriteAccountText("PaybackID", user.PaybackId);
    WriteAccountText("LoyaltyID", user.LoyaltyId);
    WriteAccountText("FavoritePickupStoreID", user.FavoriteLocationId);
    WriteAccountText("IMEI", user.Imei);
    WriteAccountText("UseShippingAddress", BoolText(user.SeparateShippingAddress));
    // At most two addresses are stored: the first under the plain names, the second with a prefix,
    // so "City" becomes "ShippingCity". Further addresses are left out.
    for (size_t n = 0; n < 2 && n < user.Addresses.size(); ++n) {
        // A copy, because AddressFields hands out writable pointers and the user is const here.
        TWOCUserAddress address = user.Addresses[n];
        const auto fields = AddressFields(address);
        for (size_t i = 0; i < kAddressValues.size(); ++i)
            WriteAccountText((n == 0 ? QByteArray() : QByteArray("Shipping")) + kAddressValues[i], *fields[i]);
    }
    CloseRegistry();
}

void TRegConfiguration::LoadUserData(TWOCUser& user)
{
    user.AutoLogin = GetBoolValue("AutoLogin", true);
    user.SaveAddressLocally = GetBoolValue("SaveAddressLocally", false);
    user.Login = Value("LoginName");
    const QByteArray key = ScrambleKey();
    // The list holds the password scrambled, both after ReadRegistry and after SavePassword, so it
    // is decoded here. Without a key it is left empty.
    user.Password = key.isEmpty() ? QByteArray() : XorCryptString(key, Value("PasswordU"));
    // Replaces the user's addresses with exactly two, so the loop below can index both without a
    // check. If the account key cannot be opened, they remain blank.
    user.Addresses.assign(2, TWOCUserAddress{});
    user.Addresses[1].Kind = 1;
    if (!OpenRegistry(AccountKey, true))
        return;
    user.AcceptNewsletter = ReadAccountText("AcceptNewsletter") == "-1";
    user.AcceptPromotion = ReadAccountText("AcceptPromotion") == "-1";
    user.SeparateShippingAddress = ReadAccountText("UseShippingAddress") == "-1";
    user.CustomerCardId = ReadAccountText("CustomerCardNumber");
    user.PaybackId = ReadAccountText("PaybackID");
    user.LoyaltyId = ReadAccountText("LoyaltyID");
    user.FavoriteLocationId = ReadAccountText("FavoritePickupStoreID");
    user.Imei = ReadAccountText("IMEI");
    for (size_t n = 0; n < 2; ++n) {
        // The pointers lead into the vector, so its size must not change while they are in use.
        const auto fields = AddressFields(user.Addresses[n]);
        for (size_t i = 0; i < kAddressValues.size(); ++i)
            *fields[i] = ReadAccountText((n == 0 ? QByteArray() : QByteArray("Shipping")) + kAddressValues[i]);
    }
    CloseRegistry();
}

void TRegConfiguration::ForgetUserData(const TWOCUser& user)
{
    // A customer who wants the address kept is left alone, and without an address there is nothing
    // to compare the stored one with.
    if (user.SaveAddressLocally || user.Addresses.empty())
        return;
    SetValue("SaveAddressLocally", "0");
    if (OpenRegistry(AccountKey, true)) {
        const TWOCUserAddress& first = user.Addresses.front();
        // The stored address is erased only if it matches this customer in six fields. A different
        // person's address on the same computer stays.
        const bool same = ReadAccountText("FirstName") == first.FirstName && ReadAccountText("LastName") == first.LastName
            && ReadAccountText("Street") == first.Street && ReadAccountText("Zip") == first.ZipCode
            && ReadAccountText("City") == first.City && ReadAccountText("Country") == first.Country;
        if (same) {
            WriteAccountText("AcceptNewsletter", "0");
            WriteAccountText("UseShippingAddress", "0");
            // The customer asked to be forgotten: the bonus-card and loyalty ids and the
            // promotion consent go as well.
            WriteAccountText("AcceptPromotion", "0");
            for (const char* name : {"CustomerCardNumber", "FavoritePickupStoreID", "IMEI", "PaybackID", "LoyaltyID"})
                WriteAccountText(name, {});
            // The values are emptied, not deleted. ReadAccountText gives an empty value in either
            // case.
            for (const char* name : kAddressValues) {
                WriteAccountText(name, {});
                WriteAccountText(QByteArray("Shipping") + name, {});
            }
        }
        CloseRegistry();
    }
    // Placed after CloseRegistry so that the value goes to the main key, where ReadRegistry looks
    // for it, and not to the account key.
    WriteElementBool("SaveAddressLocally", false);
}

void TRegConfiguration::SaveLastTmpOrderDir(const QString& folder)
{
    WriteElement("LastTmpOrderDir", WideToUtf8(folder));
}

void TRegConfiguration::SaveAutoDisconnect(bool value)
{
    WriteElementBool("AutoDisconnect", value);
}

// ---- Coupons ----

namespace {
// Coupons are registered unless the setting turns it off; missing settings count as on.
bool RegisterUsedCoupons(const TSettingsList* settings)
{
    return settings == nullptr || ReadBoolSetting(*settings, "register_used_coupons", true);
}
} // namespace

void TRegConfiguration::RegisterUsedCoupon(const QByteArray& code)
{
    if (!RegisterUsedCoupons(m_settings) || code.trimmed().isEmpty())
        return;
    // Counts registrations, not distinct codes: registering the same code again raises the number
    // too.
    WriteElementInt("HasUsedXActionCodes", GetIntValue("HasUsedXActionCodes", 0) + 1);
    // The newest code goes to the front and each is followed by ';'. Registering B on top of "A;"
    // gives "B;A;". The list value is plain text, so it can be extended without decoding.
    const QByteArray list = code + ';' + Value("DorArithmoiU");
    SaveUsedCoupons(list);
}

bool TRegConfiguration::IsCouponUnused(const QByteArray& code) const
{
    // An empty code must return early: the list ends with ';', so split yields an empty last entry
    // that would match it. With registration turned off, codes count as unused.
    if (!RegisterUsedCoupons(m_settings) || code.isEmpty())
        return true;
    for (const QByteArray& entry : Value("DorArithmoiU").split(';')) {
        if (entry.compare(code, Qt::CaseInsensitive) == 0)
            return false;
    }
    return true;
}

// Works like GetProxyPassword: the older value first, then the newer one, and the result is
// decoded. Without a key the list of used codes is empty.
QByteArray TRegConfiguration::GetUsedCoupons()
{
    const QByteArray key = ScrambleKey();
    if (key.isEmpty())
        return {};
    QByteArray scrambled = GetElement("DorArithmoi", {});
    if (scrambled.isEmpty())
        scrambled = GetElementBytes("DorArithmoiU");
    return XorCryptString(key, scrambled);
}

// Empties the older value, which GetUsedCoupons would otherwise prefer, and leaves plain text in
// the list for IsCouponUnused.
void TRegConfiguration::SaveUsedCoupons(const QByteArray& plain)
{
    WriteElement("DorArithmoi", {});
    WriteSecretElement("DorArithmoiU", plain, false, true);
}

// ---- Proxy ----

void TRegConfiguration::ReadSystemProxy()
{
    // Starts from "no proxy", because ParseProxyServerText leaves host and port alone if the text
    // has no colon, and old values would otherwise survive.
    SystemProxyEnabled = false;
    SystemProxyHost.clear();
    SystemProxyPort = 0;
    try {
        TSystemProxySettings system;
        {
            std::unique_lock guard(g_hookLock);
            if (g_proxyProvider) {
                // The provider is copied and called after unlocking, so it may take its time or
                // set hooks itself without blocking on g_hookLock.
                const TSystemProxyProvider provider = g_proxyProvider;
                guard.unlock();
                system = provider();
            } else {
                guard.unlock();
                system = SystemProxyFromEnvironment(qgetenv("https_proxy"), qgetenv("http_proxy"));
            }
        }
        SystemProxyEnabled = system.Enabled;
        if (SystemProxyEnabled)
            ParseProxyServerText(system.ProxyServer, SystemProxyHost, SystemProxyPort);
    } catch (...) {
        // A failing provider counts as no proxy, and a host or port that was already set is
        // dropped again.
        SystemProxyEnabled = false;
        SystemProxyHost.clear();
        SystemProxyPort = 0;
    }
}

// Takes over the result of the last ReadSystemProxy. If the system has no proxy, this switches the
// program's proxy off and clears host and port; login and password are not touched.
void TRegConfiguration::CopySystemProxy()
{
    WriteElementBool("UseProxyServer", SystemProxyEnabled);
    WriteElement("ProxyHostname", SystemProxyHost);
    WriteElementInt("ProxyPort", SystemProxyPort);
}

// In step means both off, or both on with the same host, ignoring case, and the same port. With
// both off, a remembered host or port does not matter.
void TRegConfiguration::CompareWithSystemProxy()
{
    const bool listOn = GetBoolValue("UseProxyServer", false);
    if (listOn != SystemProxyEnabled)
        SyncWithSystemProxy = false;
    else if (listOn)
        SyncWithSystemProxy = Value("ProxyHostname").compare(SystemProxyHost, Qt::CaseInsensitive) == 0
            && GetIntValue("ProxyPort", 0) == SystemProxyPort;
    else
        SyncWithSystemProxy = true;
}

void TRegConfiguration::SyncProxyAtStart()
{
    ReadSystemProxy();
    try {
        // Leaving without a close is fine, as a refused OpenRegistry has already dropped the
        // Registry object.
        if (!OpenRegistry({}, true))
            return;
        if (!Registry->ValueExists(QStringLiteral("UseProxyServer"))) {
            // No proxy choice has been stored yet, so the program starts by following the system.
            SyncWithSystemProxy = true;
        } else if (!Registry->ValueExists(QStringLiteral("SyncIEProxy"))) {
            CompareWithSystemProxy();
        } else {
            // The choice to follow the system is stored. It is given up if a proxy is in use whose
            // host differs from the system's; otherwise the stored choice holds, so a changed port
            // alone does not end it.
            const QByteArray host = Value("ProxyHostname");
            if (GetBoolValue("UseProxyServer", false) && !host.isEmpty()
                && host.compare(SystemProxyHost, Qt::CaseInsensitive) != 0)
                SyncWithSystemProxy = false;
            else
                SyncWithSystemProxy = GetBoolValue("SyncIEProxy", false);
        }
        if (SyncWithSystemProxy)
            CopySystemProxy();
        else if (GetElementBool("SyncIEProxy", false))
            SetValue("UseProxyServer", "0");
        // Must follow the test above, which still needs the previously stored value of
        // "SyncIEProxy".
        WriteElementBool("SyncIEProxy", SyncWithSystemProxy);
    } catch (const std::exception& e) {
        SetLastWOCErrorFromException(e, kTagReadRegistry);
    }
    CloseRegistry();
}

// Follows the system from now on only if the program's proxy already agrees with it; a differing
// proxy is kept and "SyncIEProxy" becomes false. When both are off, the copy still clears a
// remembered host and port.
void TRegConfiguration::SyncWithSystemProxyNow()
{
    ReadSystemProxy();
    CompareWithSystemProxy();
    if (!OpenRegistry({}, true))
        return;
    if (SyncWithSystemProxy)
        CopySystemProxy();
    WriteElementBool("SyncIEProxy", SyncWithSystemProxy);
    CloseRegistry();
}

// ---- Don't-show-again answers ----

bool TRegConfiguration::HasMessageAnswer(const QByteArray& key) const
{
    // Answers from the list loaded at the start, without opening the store, and ignores case.
    return MessageAnswers.contains(Wide(key), Qt::CaseInsensitive);
}

int32_t TRegConfiguration::GetMessageAnswer(const QByteArray& key)
{
    if (!HasMessageAnswer(key))
        return -1;
    // -1 means "no answer" and is also the result if the key, the value or the reading fails.
    int32_t answer = -1;
    try {
        // Uses a registry object of its own, so a key that is open in Registry stays open.
        TRegistry registry;
        if (registry.OpenKey(u'\\' + Wide(MessageKey(key)), false)
            && registry.ValueExists(QLatin1String(kDefaultValueName)))
            answer = registry.ReadInteger(QLatin1String(kDefaultValueName));
        registry.CloseKey();
    } catch (const std::exception& e) {
        SetLastWOCErrorFromException(e, kTagGetElement);
        answer = -1;
    }
    return answer;
}

void TRegConfiguration::SetMessageAnswer(const QByteArray& key, int32_t answer)
{
    try {
        if (OpenRegistry(MessageKey(key), true)) {
            // Stores the magnitude, so that a remembered answer cannot be confused with the -1 of
            // GetMessageAnswer. An answer of -2 is stored as 2.
            Registry->WriteInteger(QLatin1String(kDefaultValueName), answer < 0 ? -answer : answer);
            CloseRegistry();
            // Added after the store has been written, and once only: ResetMessageAnswers relies on
            // names being unique regardless of case.
            if (!HasMessageAnswer(key))
                MessageAnswers.append(Wide(key));
        }
    } catch (const std::exception& e) {
        CloseRegistry();
        SetLastWOCErrorFromException(e, kTagWriteElement);
    }
}

void TRegConfiguration::DeleteMessageAnswer(const QByteArray& key)
{
    try {
        TRegistry registry;
        registry.DeleteKey(u'\\' + Wide(MessageKey(key)));
        registry.CloseKey();
        // Called directly because this deletion bypasses CloseRegistry, which otherwise sets the
        // permissions.
        ProtectStoreFile();
    } catch (const std::exception& e) {
        SetLastWOCErrorFromException(e, kTagWriteElement);
    }
    // Runs even if the store raised, so the message appears again in this session. Going backwards
    // keeps the remaining indexes valid while entries are removed.
    for (qsizetype i = MessageAnswers.size() - 1; i >= 0; --i) {
        if (MessageAnswers[i].compare(Wide(key), Qt::CaseInsensitive) == 0)
            MessageAnswers.removeAt(i);
    }
}

void TRegConfiguration::ResetMessageAnswers()
{
    // DeleteMessageAnswer removes the entry from this same list, so the loop runs from the end,
    // where a removal does not shift entries still to come.
    for (qsizetype i = MessageAnswers.size() - 1; i >= 0; --i)
        DeleteMessageAnswer(WideToAnsi(MessageAnswers[i]));
    try {
        if (OpenRegistry(MessagesKey(), true)) {
            // Clears the "WipeMessages" text that makes the constructor call this method;
            // otherwise the answers would be wiped at the next start as well.
            Registry->WriteString(QLatin1String(kDefaultValueName), QString());
            CloseRegistry();
        }
    } catch (const std::exception& e) {
        CloseRegistry();
        SetLastWOCErrorFromException(e, kTagWriteElement);
    }
}

int TRegConfiguration::GetMessageAnswerCount() const
{
    return int(MessageAnswers.size());
}

// ---- Other ----

QString TRegConfiguration::ReadDefaultFontXml(bool clientRendering)
{
    // Client rendering keeps its default font under a separate name, so the two choices do not
    // overwrite each other. An empty result means that none is stored.
    return GetElementW(clientRendering ? "DefaultPBFontClientRendering" : "DefaultPBFont", {});
}

void TRegConfiguration::WriteDefaultFontXml(const QString& text, bool clientRendering)
{
    const QByteArray name = clientRendering ? "DefaultPBFontClientRendering" : "DefaultPBFont";
    if (!text.isEmpty()) {
        WriteElementW(name, text);
        return;
    }
    try {
        // Empty text removes the value from the store instead of storing it empty, and empties it
        // in the list, so HasValue reports it as missing.
        SetValue(name, {});
        TKeyScope scope(*this, true);
        if (scope.Ok())
            Registry->DeleteValue(Wide(name));
    } catch (const std::exception& e) {
        SetLastWOCErrorFromException(e, kTagWriteWide);
    }
}

// Turns autostart on by writing a desktop entry named after the cleaned name, and off by deleting
// that file. The same name must be passed both times, or the entry is not found.
void TRegConfiguration::SetAutorun(const QString& name, const QString& command, bool on)
{
    const QString folder = AutostartFolder();
    const QString file = IncludeTrailingSlash(folder) + CleanFileName(name) + QStringLiteral(".desktop");
    if (!on) {
        QFile::remove(file);
        return;
    }
    // An existing entry is kept as it is, so a new command takes effect only after switching off
    // and on again. A line break in the command would start a new line in the entry and is
    // refused.
    if (QFileInfo::exists(file) || command.contains(u'\n') || command.contains(u'\r'))
        return;
    // The folder may not exist yet, and opening the file would then fail.
    QDir().mkpath(folder);
    QFile entry(file);
    if (!entry.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        SetLastWOCError(kErrorGeneral, kTagWriteElement, "Cannot write the autostart entry");
        return;
    }
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=") + CleanFileName(name)
        + QStringLiteral("\nExec=") + DesktopExecQuote(command) + QStringLiteral("\nX-GNOME-Autostart-enabled=true\n");
    entry.write(text.toUtf8());
}

// Writes the current list values to the store. The program changes these in memory while running;
// the defaults apply if an entry is missing or unreadable.
void TRegConfiguration::SaveViewSettings()
{
    TKeyScope scope(*this, true);
    WriteElementInt("GroupCriterion", GetIntValue("GroupCriterion", 0));
    WriteElementInt("GroupOrder", GetIntValue("GroupOrder", 1));
    WriteElementInt("SortCriterion", GetIntValue("SortCriterion", 3));
    WriteElementInt("SortOrder", GetIntValue("SortOrder", 1));
    WriteElementInt("ViewMode", GetIntValue("ViewMode", 0));
    WriteElementBool("ViewSubfolders", GetBoolValue("ViewSubfolders", false));
}

// Affects the whole process and takes effect at the next ReadSystemProxy. An empty provider brings
// back the environment variables.
void TRegConfiguration::SetSystemProxyProvider(TSystemProxyProvider provider)
{
    std::lock_guard guard(g_hookLock);
    g_proxyProvider = std::move(provider);
}

// Both are exchanged under one lock. An empty function brings back the values from Qt.
void TRegConfiguration::SetScreenProviders(std::function<QRect()> primary, std::function<QSize()> total)
{
    std::lock_guard guard(g_hookLock);
    g_primaryScreen = std::move(primary);
    g_totalScreen = std::move(total);
}

void TRegConfiguration::SetAutostartFolder(const QString& folder)
{
    std::lock_guard guard(g_hookLock);
    g_autostartFolder = folder;
}

// Returns the folder that was set, or the user's configuration folder plus "/autostart" if it is
// empty. The result is not checked for existence; SetAutorun creates it when needed.
QString TRegConfiguration::AutostartFolder()
{
    {
        std::lock_guard guard(g_hookLock);
        if (!g_autostartFolder.isEmpty())
            return g_autostartFolder;
    }
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
}

} // namespace woc
