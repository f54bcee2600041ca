#pragma once
// A folder image view as the rotation data module sees a picture grid (IImageGridView): its
// cells, selection, folder and orientation list. The view owns its adapter (RotationGridView);
// the module only borrows it while the view lives.
//
// Main thread.

#include "imaging/rotation/base_image_transformations.h"

#include <set>

namespace woc {

class TImageViewEx;

class TImageGridAdapter : public IImageGridView {
public:
    explicit TImageGridAdapter(TImageViewEx& view) : m_view(view) {}

    int GetImageCount() const override;
    TAbstractImage* GetImage(int index) const override;
    int GetSelectedCount() const override;
    int GetSelectedIndex(int selected) const override;
    QStringList GetFileNames(bool all) const override;
    void SelectImage(int index, bool add) override;
    void ClearSelection() override;
    // Pictures without a size are left in the list (and freed with it), as the grid shows none.
    void AddImageList(std::unique_ptr<TAbstractImageList> images, bool keepSelection) override;
    void RefreshImageSizes() override;
    int FindImageInfoByFile(const QString& fileName) const override;
    int IndexOfFileName(const QString& name, bool bare) const override;
    void ClearImages() override;
    void ScanOrientationTags() override;
    TFileOrientationList GetOrientationList() const override;
    QString GetFolder() const override;
    // The grid draws its busy mark over these cells until they are cleared or the images go.
    void SetImageBusy(int index, bool busy) override;
    void RefreshDisplay() override;

    bool IsImageBusy(int index) const { return m_busy.count(index) > 0; }
    bool HasBusyImages() const { return !m_busy.empty(); }

private:
    TImageViewEx& m_view;
    std::set<int> m_busy;
};

} // namespace woc
