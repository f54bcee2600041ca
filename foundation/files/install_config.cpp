/*
 * Parses a name=value text file once into a hash and answers lookups from it. The first lookup
 * triggers the load; later ones use only the hash, until a test function or a reset clears the
 * loaded flag. A single mutex guards the flag, the hash and the test file name, so lookups may
 * come from several threads.
 */
#include "foundation/files/install_config.h"

#include "foundation/log/program_folders.h"
#include "foundation/log/log.h"

#include <QFile>
#include <QHash>

#include <mutex>

namespace woc {

namespace {

std::mutex g_lock;
bool g_loaded = false;
QString g_testFileName;
QHash<QString, QString> g_values; // name lower-cased -> value

// The caller must hold g_lock, which is not recursive, so nothing called from here may take it
// again.
void LoadLocked()
{
    if (g_loaded)
        return;
    // Set before the file is tried, so a missing or unreadable file is not tried again on each
    // lookup, and its failure is logged once.
    g_loaded = true;
    QFile file(g_testFileName.isEmpty() ? GetInstallConfigFileName() : g_testFileName);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        LogMessage("Install.cfg could not be read: " + file.errorString().toUtf8());
        return;
    }
    // Lines "name=value"; blank lines and lines starting with '#' or ';' are comments.
    // The first entry of a name wins.
    const QString text = QString::fromUtf8(file.readAll());
    for (const QString& raw : text.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u';'))
            continue;
        const qsizetype eq = line.indexOf(u'=');
        // Drops lines without '=' or with an empty name; only the first '=' splits, so "a=b=c"
        // gives "a" the value "b=c".
        if (eq <= 0)
            continue;
        const QString name = line.left(eq).trimmed().toLower();
        if (!g_values.contains(name))
            g_values.insert(name, line.mid(eq + 1).trimmed());
    }
}

} // namespace

QString GetInstallConfigFileName()
{
    return GetExeFolder() + QStringLiteral("Install.cfg");
}

void SetInstallConfigFileForTests(const QString& fileName)
{
    std::lock_guard guard(g_lock);
    g_testFileName = fileName;
    g_loaded = false;
    g_values.clear();
}

QString GetInstallConfigValue(const QString& name, const QString& def)
{
    std::lock_guard guard(g_lock);
    LoadLocked();
    const auto it = g_values.constFind(name.trimmed().toLower());
    return it == g_values.constEnd() ? def : *it;
}

void SetInstallConfigValueForTests(const QString& name, const QString& value)
{
    std::lock_guard guard(g_lock);
    g_loaded = true;
    g_values.insert(name.trimmed().toLower(), value);
}

void ResetInstallConfig()
{
    // The test file name is kept, so a reset rereads the same file.
    std::lock_guard guard(g_lock);
    g_loaded = false;
    g_values.clear();
}

} // namespace woc
