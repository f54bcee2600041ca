#pragma once
// The per-user configuration store that stands where the program kept its registry keys: one
// INI file (QSettings) in the user's XDG configuration folder, owned by this program. A registry
// key path ("Software\Lab\Client") becomes the group path; key and value names are found
// ignoring letter case, as in the registry. Nothing can be written outside this file.

#include <QSettings>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <stdexcept>

namespace woc {

class ERegistryException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The store's file: <XDG config>/<application name>/registry.ini.
QString GetRegistryFileName();
// Tests: use another file (empty: the default again).
void SetRegistryFileNameForTests(const QString& fileName);

// One open key of the store, as the registry object of the program used it.
class TRegistry {
public:
    TRegistry();
    ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    // Opens a key: a path with a leading separator (or with no key open) starts at the root,
    // any other is below the current key. Separators are '\' or '/'. Without `canCreate` a
    // missing key is not opened (false).
    bool OpenKey(const QString& key, bool canCreate);
    bool OpenKeyReadOnly(const QString& key);
    bool KeyExists(const QString& key) const;
    // Writes pending changes and returns to the root.
    void CloseKey();
    // The open key as a '\' separated path; empty at the root.
    QString CurrentPath() const;

    bool ValueExists(const QString& name) const;
    // Empty when the value is absent.
    QString ReadString(const QString& name) const;
    void WriteString(const QString& name, const QString& value);
    // Raise ERegistryException when the value is absent or not an integer.
    int32_t ReadInteger(const QString& name) const;
    void WriteInteger(const QString& name, int32_t value);
    bool ReadBool(const QString& name) const;
    void WriteBool(const QString& name, bool value);
    bool DeleteValue(const QString& name);
    // Deletes a key and everything below it (path as for OpenKey).
    bool DeleteKey(const QString& key);

    QStringList GetKeyNames() const;
    QStringList GetValueNames() const;

    // Whether the last write reached the file.
    bool LastWriteSucceeded();
    QString FileName() const;

private:
    QString ResolvePath(const QString& key, bool create, bool* exists) const;
    QString ValueKey(const QString& name) const;
    QString ExistingValueKey(const QString& name) const;
    void CheckWritable(const QString& name) const;

    std::unique_ptr<QSettings> m_settings;
    QString m_group; // '/' separated, as stored
    bool m_readOnly = false;
};

// Text values of the open key as wide text.
QString ReadRegWideString(const TRegistry& registry, const QString& name);
void WriteRegWideString(TRegistry& registry, const QString& name, const QString& text);
// The subkey names of the open key.
void GetRegKeyNamesW(const TRegistry& registry, QStringList& list);

} // namespace woc
