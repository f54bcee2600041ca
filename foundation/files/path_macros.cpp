/*
 * Keeps a table of placeholders and folders as two parallel lists and translates paths in both
 * directions. Registering normalises the folder, which the later prefix comparisons rely on.
 * Expanding takes the first match in registration order, collapsing the longest folder. A
 * read-write lock lets translations run side by side while registering and clearing have the table
 * to themselves.
 */
#include "foundation/files/path_macros.h"

#include "foundation/files/file_utils.h"

#include <QReadWriteLock>
#include <QStringList>

namespace woc {

namespace {

QReadWriteLock g_lock;
QStringList g_placeholders;
QStringList g_folders;

// Call only once the first `length` characters are known to match: the path is then at least that
// long, and the index stays in range.
bool EndsAtSeparator(const QString& path, qsizetype length)
{
    return path.size() == length || path[length] == u'/' || path[length] == u'\\';
}

} // namespace

void RegisterPathMacro(QString& folderOut, const QString& placeholder, const QString& folder)
{
    QString stored = BackslashToSlash(folder);
    // Stops at one character so that the root "/" survives; "C:\Data\" is stored as "C:/Data".
    while (stored.size() > 1 && stored.endsWith(u'/'))
        stored.chop(1);
    {
        QWriteLocker guard(&g_lock);
        const qsizetype at = g_placeholders.indexOf(placeholder);
        if (at >= 0 && at < g_folders.size()) {
            // A known placeholder keeps its position, and with it its rank among matches, when its
            // folder changes.
            g_folders[at] = stored;
        } else {
            g_placeholders.append(placeholder);
            g_folders.append(stored);
        }
    }
    folderOut = IncludeTrailingSlash(stored);
}

QString ExpandPathMacros(const QString& path)
{
    QReadLocker guard(&g_lock);
    const qsizetype n = qMin(g_placeholders.size(), g_folders.size());
    for (qsizetype i = 0; i < n; ++i) {
        const QString& placeholder = g_placeholders[i];
        if (placeholder.isEmpty() || !path.startsWith(placeholder, Qt::CaseInsensitive) ||
            !EndsAtSeparator(path, placeholder.size()))
            continue;
        return g_folders[i] + BackslashToSlash(path.mid(placeholder.size()));
    }
    return path;
}

QString CollapsePathMacros(const QString& path)
{
    // The most specific folder wins: the data folder lies inside the program folder, and a data
    // path must keep "{Data}" rather than "{App}/Data". Equal folders keep registration order.
    QReadLocker guard(&g_lock);
    const qsizetype n = qMin(g_placeholders.size(), g_folders.size());
    qsizetype best = -1;
    for (qsizetype i = 0; i < n; ++i) {
        const QString& folder = g_folders[i];
        if (folder.isEmpty() || !path.startsWith(folder, Qt::CaseSensitive))
            continue;
        // The folder "/" ends in its own separator.
        if (!folder.endsWith(u'/') && !EndsAtSeparator(path, folder.size()))
            continue;
        // With "/p" and "/p/Data" registered, "/p/Data/a.jpg" matches both; length 7 beats 2, and
        // "/a.jpg" is left as the rest.
        if (best < 0 || folder.size() > g_folders[best].size())
            best = i;
    }
    if (best < 0)
        return path;
    const QString& folder = g_folders[best];
    QString rest = path.mid(folder.size());
    // The folder "/" took the separator with it: "/a/b" leaves "a/b", which needs its '/' back
    // after the placeholder.
    if (folder.endsWith(u'/') && !rest.isEmpty())
        rest.prepend(u'/');
    return g_placeholders[best] + rest;
}

void ClearPathMacros()
{
    QWriteLocker guard(&g_lock);
    g_placeholders.clear();
    g_folders.clear();
}

} // namespace woc
