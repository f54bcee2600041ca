/*
 * Prepares the lists behind the photo book's decoration and background filters. DecoFilterNames
 * gathers the names, BuildDecoFilterMenu turns them into menu actions and fills TDecoFilter, whose
 * Text() gives the choice back as a name. An action's data, its position in the menu and its index
 * in Texts are one number, so a change to one must keep the others in step. The background
 * functions read the file system on each call and keep nothing.
 */
#include "editor/photobook/filter_menus.h"

#include "foundation/xml/xml_doc.h"

#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QDirIterator>
#include <QMenu>

#include <algorithm>

namespace woc {

namespace {

// Names that differ only in case keep the order they came in.
void SortIgnoringCase(QStringList& list)
{
    std::stable_sort(list.begin(), list.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
}

const QStringList kPictureFilters{QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.png"),
                                  QStringLiteral("*.bmp")};

} // namespace

QStringList DecoFilterNames(const QString& allEffects, const QList<QStringList>& groupsOfApplyingMasks)
{
    QStringList names{allEffects};
    for (const QStringList& groups : groupsOfApplyingMasks)
        for (const QString& group : groups)
            if (!names.contains(group))
                names << group;
    return names;
}

QString TDecoFilter::Text() const
{
    // Index 0 gives an empty text too, which BuildDecoFilterMenu takes as nothing to remember.
    return Chosen > 0 && Chosen < Texts.size() ? Texts.at(Chosen) : QString();
}

void BuildDecoFilterMenu(QMenu& menu, const QStringList& names, TDecoFilter& filter)
{
    // Read before Texts is cleared, since Text() looks the choice up there.
    const QString remembered = filter.Text();
    menu.clear();
    filter.Texts.clear();
    if (names.isEmpty())
        return;
    auto* group = new QActionGroup(&menu);
    group->setExclusive(true);
    const auto addItem = [&](const QString& name) {
        QAction* item = menu.addAction(name);
        item->setCheckable(true);
        // The size before the append is the new index, so skipped names leave no gap: All, #x,
        // Cats gives Cats index 1.
        item->setData(int(filter.Texts.size()));
        group->addAction(item);
        filter.Texts << name;
    };
    addItem(names.first());
    for (qsizetype i = 1; i < names.size(); ++i)
        if (!names.at(i).startsWith(u'#'))
            addItem(names.at(i));
    const qsizetype kept = remembered.isEmpty() ? -1 : filter.Texts.indexOf(remembered);
    filter.Chosen = kept > 0 ? int(kept) : 0;
    menu.actions().at(filter.Chosen)->setChecked(true);
}

TDecoPreviewGeometry DecoPreviewGeometry(const QByteArray& widthSetting, const QByteArray& factorSetting)
{
    bool ok = false;
    int width = widthSetting.trimmed().toInt(&ok);
    if (!ok)
        width = 80;
    const double factor = ParseFloatDotOrComma(QString::fromLatin1(factorSetting), 1.3);
    TDecoPreviewGeometry g;
    // A width of 90 and a factor of 1.3 give a frame of 90 x 60 and a page of 117 x 78.
    g.FrameWidth = width;
    g.FrameHeight = width / 1.5;
    g.PageWidth = g.FrameWidth * factor;
    g.PageHeight = g.FrameHeight * factor;
    return g;
}

QStringList ListBackgroundFolders(const QString& root)
{
    QStringList folders = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    SortIgnoringCase(folders);
    return folders;
}

QStringList BackgroundFilesForItem(const QString& root, const QStringList& folders, int tag)
{
    const bool whole = tag <= 0 || tag >= folders.size();
    const QString folder = whole ? root : QDir(root).filePath(folders.at(tag));
    QStringList files;
    QDirIterator it(folder, kPictureFilters, QDir::Files,
                    tag == 0 ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext())
        files << it.next();
    SortIgnoringCase(files);
    return files;
}

} // namespace woc
