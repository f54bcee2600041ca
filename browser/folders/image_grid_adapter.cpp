/*
 * Forwards the calls of a picture grid interface to one folder image view, which holds the cells
 * and the selection. The adapter's own state is the set of busy cells; changing one ends in a
 * repaint request, so the mark shows without a further call. The set is keyed by cell position,
 * not by picture, and so is emptied together with the view.
 */
#include "browser/folders/image_grid_adapter.h"

#include "browser/folders/folder_image_view.h"

namespace woc {

int TImageGridAdapter::GetImageCount() const
{
    return m_view.GetImageCount();
}

TAbstractImage* TImageGridAdapter::GetImage(int index) const
{
    return m_view.GetImage(index);
}

int TImageGridAdapter::GetSelectedCount() const
{
    return m_view.GetSelectedCount();
}

int TImageGridAdapter::GetSelectedIndex(int selected) const
{
    // `selected` counts within the selection, the result within the cell list.
    return m_view.CellList().IndexOf(m_view.GetSelection().GetItem(selected));
}

QStringList TImageGridAdapter::GetFileNames(bool all) const
{
    return m_view.GetFileNames(all);
}

void TImageGridAdapter::SelectImage(int index, bool add)
{
    m_view.SelectImage(index, add);
}

void TImageGridAdapter::ClearSelection()
{
    m_view.ClearSelection();
}

void TImageGridAdapter::AddImageList(std::unique_ptr<TAbstractImageList> images, bool keepSelection)
{
    if (!images)
        return;
    // The selection is remembered by name, because positions may no longer fit once pictures are
    // added.
    const QStringList selected = keepSelection ? m_view.GetFileNames(false) : QStringList();
    // The view gets a reference; `images` still owns the list object and frees it on return.
    m_view.AddImageList(*images, true);
    if (!keepSelection)
        return;
    m_view.ClearSelection();
    for (const QString& name : selected)
        m_view.SelectImage(m_view.FindFile(name), true);
}

void TImageGridAdapter::RefreshImageSizes()
{
    m_view.RefreshImageSizes();
}

int TImageGridAdapter::FindImageInfoByFile(const QString& fileName) const
{
    return m_view.FindFile(fileName);
}

int TImageGridAdapter::IndexOfFileName(const QString& name, bool bare) const
{
    return m_view.IndexOfFile(name, bare);
}

void TImageGridAdapter::ClearImages()
{
    m_busy.clear();
    m_view.ClearImages();
}

void TImageGridAdapter::ScanOrientationTags()
{
    m_view.StartOrientationScan();
}

TFileOrientationList TImageGridAdapter::GetOrientationList() const
{
    TFileOrientationList list;
    const TOrientationFileList& files = m_view.OrientationFiles();
    for (qsizetype i = 0; i < files.Count(); ++i) {
        const TPropertyItemDataWrapper* item = files.Item(i);
        list.Add({item->FileName, item->FilePath, item->Orientation});
    }
    return list;
}

QString TImageGridAdapter::GetFolder() const
{
    return m_view.Folder();
}

void TImageGridAdapter::SetImageBusy(int index, bool busy)
{
    if (busy)
        m_busy.insert(index);
    else
        m_busy.erase(index);
    RefreshDisplay();
}

void TImageGridAdapter::RefreshDisplay()
{
    m_view.InvalidateSnapshot();
    // update() only queues a paint, so several changes in a row can share one.
    m_view.update();
}

} // namespace woc
