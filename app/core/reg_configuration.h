#pragma once
// The per-user configuration: window placement, proxy, time-outs, the stored login, the
// customer's address when the customer wants it kept, answers to don't-show-again messages,
// the picture views' choices, used coupon codes and many single values.
//
// The object is a name=value list (Booleans "-1"/"0", integers as decimal text, wide values as
// marked UTF-8) mirrored to the per-user store (foundation/files/registry.h, an INI file made
// owner-only, 0600): reading fills the list, every write changes list and store together, so
// readers never touch the store. A key is open only for the duration of one operation.
//
// Stored secrets: the login password, the proxy password and the used coupon codes are kept
// under a repeating-key XOR with a 42-byte key from the installation's configuration
// ("RegistryScrambleKey" in Install.cfg). That is obfuscation, not protection: the store file
// being the user's own (0600) is what keeps them; the login password is stored only with
// auto-login; no list content is ever logged. Without a configured key no secret is written.
//
// Store failures never raise: they are recorded as the last error under the operation's tag.
// Main thread.

#include "app/core/app_settings.h"
#include "app/core/woc_user.h"
#include "foundation/xml/name_value_list.h"

#include <QByteArray>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

class QWidget;

namespace woc {

class TRegistry;

// The system's proxy as the program sees it: switched on, and the proxy text in the form
// "host:port" or "http=host:port;https=host:port".
struct TSystemProxySettings {
    bool Enabled = false;
    QByteArray ProxyServer;
};
using TSystemProxyProvider = std::function<TSystemProxySettings()>;

// The proxy text: the part after "https=" (ignoring case) up to the next ";", else the part
// after "http=", else the whole text; when it holds ":", the host before and the port after the
// first ":". Host and port are left as they are otherwise.
void ParseProxyServerText(const QByteArray& text, QByteArray& host, int32_t& port);
// The same on raw bytes (outside input).
void ParseProxyServerText(const char* data, size_t size, QByteArray& host, int32_t& port);
// The environment's https_proxy and http_proxy (URLs or host:port) as a proxy text.
TSystemProxySettings SystemProxyFromEnvironment(const QByteArray& httpsProxy, const QByteArray& httpProxy);

enum class TRegistryRoot : uint8_t { CurrentUser, LocalMachine };
// Splits at "\": root "HKEY_LOCAL_MACHINE" (exactly) or else the user's; the middle parts each
// followed by "\" form the key; the last part is the value name.
void SplitRegistryPath(const QString& path, TRegistryRoot& root, QString& key, QString& valueName);

// A command as the Exec line of a desktop entry: one quoted argument, escaped for the entry.
QString DesktopExecQuote(const QString& command);

// Whether the savings tip may show before an order while the customer has not chosen: the
// value read at start, the cart's check and the tip's own check box all take it from here, so the
// box shows the state that made the tip appear.
inline constexpr bool kShowUpsellingDefault = true;

class TRegConfiguration : public TNameValueList {
public:
    // Reads the store (and synchronizes the proxy); `versionKey` not empty also writes the
    // program's version there. `settings` gives the defaults that come from the settings list.
    TRegConfiguration(const QByteArray& mainKey, const QByteArray& accountKey, const QByteArray& versionKey,
                      const TSettingsList* settings = nullptr);
    ~TRegConfiguration();
    TRegConfiguration(const TRegConfiguration&) = delete;
    TRegConfiguration& operator=(const TRegConfiguration&) = delete;

    // ---- Fields ----
    std::unique_ptr<TRegistry> Registry; // open only during an operation
    QByteArray MainKey;
    QByteArray AccountKey;
    bool OpenedHere = false;
    bool SystemProxyEnabled = false;
    QByteArray SystemProxyHost;
    int32_t SystemProxyPort = 0;
    bool SyncWithSystemProxy = false;
    bool FirstRun = false;
    QStringList MessageAnswers;
    bool IsAdmin = false;

    void ReadRegistry();

    // ---- List readers ----
    int32_t GetIntValue(const QByteArray& name, int32_t def) const;
    bool GetBoolValue(const QByteArray& name, bool def) const;
    bool HasValue(const QByteArray& name) const;

    // ---- Store readers (the open key, else the main key) ----
    QByteArray GetElement(const QByteArray& name, const QByteArray& def);
    QString GetElementW(const QByteArray& name, const QString& def);
    QByteArray GetElementBytes(const QByteArray& name);
    bool GetElementBool(const QByteArray& name, bool def);
    int32_t GetElementInt(const QByteArray& name, int32_t def);

    // ---- Writers: list and store (the open key, else the main key, opened for the write) ----
    void WriteElement(const QByteArray& name, const QByteArray& value, bool scramble = false);
    void WriteElementW(const QByteArray& name, const QString& value);
    void WriteElementBool(const QByteArray& name, bool value);
    // Without `isSigned` the store gets the absolute value; the list gets the value given.
    void WriteElementInt(const QByteArray& name, int32_t value, bool isSigned = true);
    void WriteSecretElement(const QByteArray& name, const QByteArray& value, bool plainInRegistry, bool plainInList);

    // A key below the user's root (empty: the main key); false and "Cannot open key" recorded
    // when it cannot be opened.
    bool OpenRegistry(const QByteArray& key, bool create);
    void CloseRegistry();

    // The program's version under the key (the per-user store stands for the machine's).
    void UpdateVersionKey(const QByteArray& key);
    // StdFormatID and StdFormat into the list, with the catalogue's first print as default.
    void ReadStdPrintFormat(const QByteArray& defaultId = "Prints.10", const QString& defaultName = QStringLiteral("10x15"));

    // ---- Form placement ----
    void SaveFormPlacement(QWidget* form);
    // Mode 2 restores, 3 restores and maximizes, others do nothing.
    void RestoreFormPlacement(QWidget* form, int mode);

    // ---- Login and address ----
    QByteArray GetPassword(); // scrambled
    void SavePassword(const QByteArray& plain);
    QByteArray GetProxyPassword(); // plain
    void SaveProxyPassword(const QByteArray& plain);
    void SaveLogin(const TWOCUser& user);
    void SaveUserData(const TWOCUser& user);
    void LoadUserData(TWOCUser& user);
    void ForgetUserData(const TWOCUser& user);
    void SaveLastTmpOrderDir(const QString& folder);
    void SaveAutoDisconnect(bool value);

    // ---- Coupons ----
    void RegisterUsedCoupon(const QByteArray& code);
    bool IsCouponUnused(const QByteArray& code) const;
    QByteArray GetUsedCoupons();
    void SaveUsedCoupons(const QByteArray& plain);

    // ---- Proxy ----
    void ReadSystemProxy();
    void CopySystemProxy();
    void CompareWithSystemProxy();
    void SyncProxyAtStart();
    void SyncWithSystemProxyNow();

    // ---- Don't-show-again answers ----
    bool HasMessageAnswer(const QByteArray& key) const;
    int32_t GetMessageAnswer(const QByteArray& key);
    void SetMessageAnswer(const QByteArray& key, int32_t answer);
    void DeleteMessageAnswer(const QByteArray& key);
    void ResetMessageAnswers();
    int GetMessageAnswerCount() const;

    // ---- Other ----
    QString ReadDefaultFontXml(bool clientRendering);
    void WriteDefaultFontXml(const QString& text, bool clientRendering);
    // The program's start with the session: an autostart entry of the user.
    void SetAutorun(const QString& name, const QString& command, bool on);
    void SaveViewSettings();

    // ---- Platform hooks (tests replace them) ----
    static void SetSystemProxyProvider(TSystemProxyProvider provider);
    // The primary screen's geometry and the summed size of all screens.
    static void SetScreenProviders(std::function<QRect()> primary, std::function<QSize()> total);
    static void SetAutostartFolder(const QString& folder);
    static QString AutostartFolder();
    // The name under which a key's default value is stored.
    static constexpr char kDefaultValueName[] = "@Default";

private:
    struct TKeyScope;
    QByteArray ScrambleKey() const;
    QByteArray MessagesKey() const;
    QByteArray MessageKey(const QByteArray& key) const;
    void ProtectStoreFile() const;
    void WriteAccountText(const QByteArray& name, const QByteArray& value);
    QByteArray ReadAccountText(const QByteArray& name);

    const TSettingsList* m_settings = nullptr;
};

} // namespace woc
