#pragma once
// The filters of the photo book page's thumbnail views: the decoration groups' menu, the
// decoration preview pages, and the stock background folders.
//
// Main thread.

#include <QString>
#include <QStringList>

class QActionGroup;
class QMenu;

namespace woc {

// The names the decoration filter offers: `allEffects` first, then each group of the masks that
// apply to the product, once, in mask order.
QStringList DecoFilterNames(const QString& allEffects, const QList<QStringList>& groupsOfApplyingMasks);

// The decoration filter: its texts (index 0 all effects) and the chosen one.
struct TDecoFilter {
    QStringList Texts;
    int Chosen = 0;
    // The chosen group's text; empty for all effects or an index outside the list.
    QString Text() const;
};

// Rebuilds the menu (exclusive, checkable items whose data is their index) from the names:
// names beginning with "#" are internal and get no item. The remembered choice stays when its
// text is still offered, else the choice falls back to all effects; its item is checked.
void BuildDecoFilterMenu(QMenu& menu, const QStringList& names, TDecoFilter& filter);

// The size of a decoration preview: a frame `deco_view_pic_width_mm` wide (default 80) in 3:2,
// on a page `deco_view_page_size_factor` (default 1.3, "." or ",") times larger.
struct TDecoPreviewGeometry {
    double FrameWidth = 80;
    double FrameHeight = 80 / 1.5;
    double PageWidth = 104;
    double PageHeight = 80 / 1.5 * 1.3;
};
TDecoPreviewGeometry DecoPreviewGeometry(const QByteArray& widthSetting, const QByteArray& factorSetting);

// The category folders below the stock background folder, sorted by name ignoring case (the
// file system's order is arbitrary); none when the folder does not exist.
QStringList ListBackgroundFolders(const QString& root);
// The pictures a background filter item shows: item 0 (or an item beyond the folder list) the
// whole folder with its subfolders, any other item only its own folder. Sorted as above.
QStringList BackgroundFilesForItem(const QString& root, const QStringList& folders, int tag);

} // namespace woc
