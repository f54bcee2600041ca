/*
 * Turns a date, a base folder and picture sizes into the names, placement and text the import page
 * shows. The cleaned date is offered alone and under the existing subfolders, and the entry picked
 * or typed is cleaned again part by part. Only the subfolder listing reads the disk, and nothing
 * is created here.
 */
#include "ui/pages/image_import_rules.h"

#include "foundation/files/file_utils.h"

#include <QDir>

#include <cmath>

namespace woc {

QString ImportDateName(const QDate& date, const QLocale& locale)
{
    // A short date such as 3/14/2024 holds slashes, which would otherwise read as folder levels.
    return CleanFileName(locale.toString(date, QLocale::ShortFormat));
}

QStringList FillTargetFolderNames(const QString& baseFolder, const QString& dateName)
{
    QStringList names{dateName};
    // An empty or missing base folder still yields one entry, the date name.
    if (baseFolder.isEmpty() || !QDir(baseFolder).exists())
        return names;
    const QDir base(QDir::cleanPath(baseFolder));
    QStringList folders;
    // Levels 0 to 2 of the walk are the folders one to three levels below the base.
    SearchFolderFiles(
        folders, base.path(),
        [&base](QStringList& list, const QString&, const QString& folder, const TSearchEntry& entry,
                const QStringList&) {
            if (!entry.IsEmpty() && entry.IsDirectory())
                list.append(base.relativeFilePath(QDir(folder).filePath(entry.Name)));
        },
        {}, 2, false, true, false);
    for (const QString& folder : folders)
        names.append(folder + u'/' + dateName);
    return names;
}

QString CleanTargetName(const QString& entry)
{
    QStringList parts;
    for (const QString& part : QString(entry).replace(u'\\', u'/').split(u'/', Qt::SkipEmptyParts)) {
        const QString cleaned = CleanFileName(part.trimmed());
        if (cleaned.isEmpty())
            continue;
        parts.append(cleaned == QLatin1String(".") || cleaned == QLatin1String("..") ? QStringLiteral("_") : cleaned);
    }
    return parts.join(u'/');
}

QRectF ImportPreviewRect(QSize control, QSize picture)
{
    if (control.isEmpty() || picture.isEmpty())
        return QRectF(0, 0, control.width(), control.height());
    const double W = control.width(), H = control.height();
    double s = W / picture.width();
    // Rounding up keeps a fraction lost in the division from leaving a gap. A 400x200 picture in a
    // 100x100 control gives s 0.25 and h 50, too low, so s becomes 0.5 and the result is (-50, 0,
    // 200, 100).
    double w = std::ceil(picture.width() * s), h = std::ceil(s * picture.height());
    if (w < W || h < H) {
        s = H / picture.height();
        w = std::ceil(picture.width() * s);
        h = std::ceil(s * picture.height());
    }
    return QRectF((W - w) / 2, (H - h) / 2, w, h);
}

QString ImportCountText(int32_t count, uint64_t bytes)
{
    // 1572864 bytes print as 1.50 MB.
    return QStringLiteral("Files found: %1 (%2 MB)")
        .arg(count)
        .arg(static_cast<double>(bytes) / 1024.0 / 1024.0, 0, 'f', 2);
}

} // namespace woc
