/*
 * Offers a registry-like tree of keys and values on top of an INI file handled by QSettings. Keys
 * are settings groups joined with '/', and the open key is just the path in m_group, to which the
 * value methods refer. Names are matched ignoring case by searching the stored names, and the
 * stored spelling is then used for access. Writes pass CheckWritable first; opening, closing and
 * destroying the object synchronise with the file.
 */
#include "foundation/files/registry.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include <mutex>

namespace woc {

namespace {

std::mutex g_fileLock;
QString g_testFileName;

// Both separators count and empty parts vanish, so "\Software\\App\" gives "Software" and "App".
QStringList SplitKeyPath(const QString& key)
{
    QString path = key;
    path.replace(u'\\', u'/');
    return path.split(u'/', Qt::SkipEmptyParts);
}

// Returns the name as stored, not as asked for; an empty result means no match.
QString FindIgnoringCase(const QStringList& names, const QString& name)
{
    for (const QString& n : names)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return n;
    return {};
}

// The children of a group without touching the settings object's own group state.
QStringList ChildGroupsOf(QSettings& settings, const QString& group)
{
    if (group.isEmpty())
        return settings.childGroups();
    settings.beginGroup(group);
    QStringList groups = settings.childGroups();
    settings.endGroup();
    return groups;
}

// The group is left again before returning, because the other methods pass full paths to
// m_settings, which would otherwise be resolved below this group.
QStringList ChildKeysOf(QSettings& settings, const QString& group)
{
    if (group.isEmpty())
        return settings.childKeys();
    settings.beginGroup(group);
    QStringList keys = settings.childKeys();
    settings.endGroup();
    return keys;
}

} // namespace

QString GetRegistryFileName()
{
    {
        std::lock_guard guard(g_fileLock);
        if (!g_testFileName.isEmpty())
            return g_testFileName;
    }
    QString app = QCoreApplication::applicationName();
    if (app.isEmpty())
        app = QStringLiteral("photoorder");
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' + app
        + QStringLiteral("/registry.ini");
}

// Affects only TRegistry objects constructed afterwards; existing ones keep the file they opened.
void SetRegistryFileNameForTests(const QString& fileName)
{
    std::lock_guard guard(g_fileLock);
    g_testFileName = fileName;
}

TRegistry::TRegistry() : m_settings(std::make_unique<QSettings>(GetRegistryFileName(), QSettings::IniFormat)) {}

TRegistry::~TRegistry()
{
    m_settings->sync();
}

// Walks the key segment by segment, replacing each with its stored spelling. A leading separator
// starts at the root, otherwise the walk starts at the open key: with "Software/App" open and
// "View" stored, "view" gives "Software/App/View". Without `create` the result stops before the
// first missing segment, so it is meaningful only when `exists` is true.
QString TRegistry::ResolvePath(const QString& key, bool create, bool* exists) const
{
    const bool fromRoot = key.startsWith(u'\\') || key.startsWith(u'/') || m_group.isEmpty();
    QString group = fromRoot ? QString() : m_group;
    bool found = true;
    for (const QString& segment : SplitKeyPath(key)) {
        // Below a missing segment nothing can exist, so the remaining ones are not looked up but,
        // with `create`, appended as spelled.
        const QString existing = found ? FindIgnoringCase(ChildGroupsOf(*m_settings, group), segment) : QString();
        if (existing.isEmpty()) {
            found = false;
            if (!create)
                break;
        }
        const QString name = existing.isEmpty() ? segment : existing;
        group = group.isEmpty() ? name : group + u'/' + name;
    }
    if (exists)
        *exists = found;
    return group;
}

// A failed open leaves the current key and its read-only state as they were. Creating writes
// nothing by itself: a new key exists only as a path in m_group until a value is stored in it.
bool TRegistry::OpenKey(const QString& key, bool canCreate)
{
    bool exists = false;
    const QString group = ResolvePath(key, canCreate, &exists);
    if (!exists && !canCreate)
        return false;
    m_settings->sync();
    m_group = group;
    m_readOnly = false;
    return true;
}

bool TRegistry::OpenKeyReadOnly(const QString& key)
{
    if (!OpenKey(key, false))
        return false;
    // Must follow OpenKey, which resets the flag to false.
    m_readOnly = true;
    return true;
}

bool TRegistry::KeyExists(const QString& key) const
{
    bool exists = false;
    ResolvePath(key, false, &exists);
    return exists;
}

void TRegistry::CloseKey()
{
    m_settings->sync();
    m_group.clear();
    m_readOnly = false;
}

QString TRegistry::CurrentPath() const
{
    QString path = m_group;
    return path.replace(u'/', u'\\');
}

QString TRegistry::ValueKey(const QString& name) const
{
    return m_group.isEmpty() ? name : m_group + u'/' + name;
}

// Full settings key of a value in the open key, in its stored spelling; empty when there is no
// such value or the name contains a separator.
QString TRegistry::ExistingValueKey(const QString& name) const
{
    if (name.contains(u'/') || name.contains(u'\\'))
        return {};
    const QString actual = FindIgnoringCase(ChildKeysOf(*m_settings, m_group), name);
    return actual.isEmpty() ? QString() : ValueKey(actual);
}

void TRegistry::CheckWritable(const QString& name) const
{
    if (m_readOnly)
        throw ERegistryException(QString("Failed to set data for '" + name + "'").toStdString());
    // A separator would reach into another key.
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\'))
        throw ERegistryException(QString("Invalid value name '" + name + "'").toStdString());
}

bool TRegistry::ValueExists(const QString& name) const
{
    return !ExistingValueKey(name).isEmpty();
}

QString TRegistry::ReadString(const QString& name) const
{
    const QString key = ExistingValueKey(name);
    return key.isEmpty() ? QString() : m_settings->value(key).toString();
}

void TRegistry::WriteString(const QString& name, const QString& value)
{
    CheckWritable(name);
    // An existing value is overwritten under its stored spelling, so writing "width" updates
    // "Width" instead of adding a second entry that differs only in case.
    const QString existing = ExistingValueKey(name);
    m_settings->setValue(existing.isEmpty() ? ValueKey(name) : existing, value);
}

// Unlike ReadString, throws when the value is missing, since `ok` then stays false. Blanks around
// the number are accepted: " 42 " gives 42, while "12a" and 2147483648, one above the range,
// throw.
int32_t TRegistry::ReadInteger(const QString& name) const
{
    const QString key = ExistingValueKey(name);
    bool ok = false;
    const int32_t value = key.isEmpty() ? 0 : m_settings->value(key).toString().trimmed().toInt(&ok);
    if (!ok)
        throw ERegistryException(QString("Invalid data type for '" + name + "'").toStdString());
    return value;
}

void TRegistry::WriteInteger(const QString& name, int32_t value)
{
    CheckWritable(name);
    const QString existing = ExistingValueKey(name);
    m_settings->setValue(existing.isEmpty() ? ValueKey(name) : existing, value);
}

// Any non-zero number is true; a missing value or a text such as "true" throws, as in ReadInteger.
bool TRegistry::ReadBool(const QString& name) const
{
    return ReadInteger(name) != 0;
}

void TRegistry::WriteBool(const QString& name, bool value)
{
    WriteInteger(name, value ? 1 : 0);
}

// A read-only key is reported by false here, not by an exception as in the write methods.
bool TRegistry::DeleteValue(const QString& name)
{
    const QString key = ExistingValueKey(name);
    if (key.isEmpty() || m_readOnly)
        return false;
    m_settings->remove(key);
    return true;
}

bool TRegistry::DeleteKey(const QString& key)
{
    bool exists = false;
    const QString group = ResolvePath(key, false, &exists);
    // The empty group is the root, and QSettings::remove with an empty name would clear
    // everything; other groups go with all their subkeys and values.
    if (!exists || group.isEmpty() || m_readOnly)
        return false;
    m_settings->remove(group);
    return true;
}

QStringList TRegistry::GetKeyNames() const
{
    return ChildGroupsOf(*m_settings, m_group);
}

QStringList TRegistry::GetValueNames() const
{
    return ChildKeysOf(*m_settings, m_group);
}

bool TRegistry::LastWriteSucceeded()
{
    // setValue only changes memory, so the status tells about the file only after the pending
    // changes are written.
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

QString TRegistry::FileName() const
{
    return m_settings->fileName();
}

QString ReadRegWideString(const TRegistry& registry, const QString& name)
{
    return registry.ReadString(name);
}

void WriteRegWideString(TRegistry& registry, const QString& name, const QString& text)
{
    registry.WriteString(name, text);
}

void GetRegKeyNamesW(const TRegistry& registry, QStringList& list)
{
    list = registry.GetKeyNames();
}

} // namespace woc
