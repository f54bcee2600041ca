#pragma once
// The window-free rules of the picture import page: the names of the target folders it offers,
// the cleaning of a chosen or typed name, the preview's "cover" placement and the count line.

#include <QDate>
#include <QLocale>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace woc {

// Today's folder name: the date in the locale's short format, cleaned for a file name.
QString ImportDateName(const QDate& date, const QLocale& locale = QLocale());
// The target entries: the date name first, then for every folder down to three levels below the
// base folder (depth first, in name order) its relative path, "/" and the date name.
QStringList FillTargetFolderNames(const QString& baseFolder, const QString& dateName);
// A chosen or typed entry as a relative path below the base folder: every component cleaned on
// its own ("." and ".." become "_", empty ones are dropped), so a subfolder entry keeps its path.
QString CleanTargetName(const QString& entry);
// Where a picture of `picture` size is drawn in a control of `control` size: scaled to the
// control's width, or to its height when that would leave a gap, and centred; it always covers
// the control.
QRectF ImportPreviewRect(QSize control, QSize picture);
// "Files found: <count> (<megabytes with two decimals> MB)".
QString ImportCountText(int32_t count, uint64_t bytes);

} // namespace woc
