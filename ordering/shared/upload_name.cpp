#include "ordering/shared/upload_name.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace woc {

namespace {

bool IsPlainPart(const QString& part)
{
    if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
        return false;
    for (const QChar c : part)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == QLatin1Char('\\') || c == QLatin1Char(':'))
            return false;
    return true;
}

bool IsInside(const QString& path, const QString& folder)
{
    return path.startsWith(folder + QLatin1Char('/'));
}

// The file, or its nearest existing folder, with every link followed, stays in the folder.
bool StaysInsideAfterLinks(const QString& folder, const QString& file)
{
    const QString realFolder = QFileInfo(folder).canonicalFilePath();
    if (realFolder.isEmpty())
        return true; // no folder yet: nothing on disk can lead anywhere
    QString existing = file;
    while (existing != folder && !QFileInfo(existing).isSymLink() && !QFileInfo::exists(existing))
        existing = QFileInfo(existing).path();
    if (existing == folder)
        return true;
    const QString real = QFileInfo(existing).canonicalFilePath();
    // A dangling link has no canonical path: refused, as its target is unknown.
    return !real.isEmpty() && IsInside(real, realFolder);
}

} // namespace

bool ResolveUploadName(const QString& orderFolder, const QString& name, QString& localFile)
{
    if (name.isEmpty() || QDir::isAbsolutePath(name))
        return false;
    const QStringList parts = name.split(QLatin1Char('/'));
    for (const QString& part : parts)
        if (!IsPlainPart(part))
            return false;
    const QString folder = QDir::cleanPath(QDir(orderFolder).absolutePath());
    const QString file = QDir::cleanPath(folder + QLatin1Char('/') + name);
    if (!IsInside(file, folder) || !StaysInsideAfterLinks(folder, file))
        return false;
    localFile = file;
    return true;
}

} // namespace woc
