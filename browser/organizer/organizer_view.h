#pragma once
// The organizer's view of a folder view: the pictures of its folder source with their keywords,
// the grid's pictures and selection, and the keyword filter installed as the grid's filter.
//
// Main thread.

#include "browser/folders/folder_image_view.h"
#include "browser/organizer/ctx_organizing.h"

#include <QPointer>

namespace woc {

class TOrganizerFolderView : public IOrganizerView {
public:
    explicit TOrganizerFolderView(TImageViewEx* view);
    ~TOrganizerFolderView() override;

    TImageViewEx* ImageView() const { return View; }

    QString Folder() const override;
    std::vector<TOrganizerPicture> SourcePictures() override;
    std::vector<TOrganizerPicture> GridPictures() override;
    void SetFilter(std::function<bool(const TOrganizerPicture&)> filter) override;
    void Reload() override;
    void SelectFiles(const QStringList& fileNames) override;

private:
    QPointer<TImageViewEx> View;
};

} // namespace woc
