/*
 * Adapts a folder's image view to the organizer's view interface. Images become plain
 * TOrganizerPicture values, read from the view's image source or from the grid, where the
 * selection is known too. The filter goes the other way: it is installed as the view's callback
 * and judges the same converted values. The view is watched, not owned, so the methods cope with
 * it being gone.
 */
#include "browser/organizer/organizer_view.h"

#include "browser/folders/folder_image_view.h"
#include "imaging/server/image_server.h"
#include "imaging/server/image_source.h"

#include <QDir>

namespace woc {

namespace {

TOrganizerPicture PictureOf(TAbstractImage* image)
{
    TOrganizerPicture picture;
    // The casts are independent: an image of another class leaves that field empty, and a null
    // image gives an empty picture.
    if (auto* file = dynamic_cast<TAbstractFileImage*>(image))
        picture.FileName = file->GetFileName();
    if (auto* served = dynamic_cast<TISImage*>(image))
        picture.Keywords = served->Keywords;
    return picture;
}

} // namespace

TOrganizerFolderView::TOrganizerFolderView(TImageViewEx* view)
    : View(view)
{
}

TOrganizerFolderView::~TOrganizerFolderView()
{
    // The view can outlive this object, so the filter is taken out of it.
    if (View)
        View->OnFilterImage = nullptr;
}

QString TOrganizerFolderView::Folder() const
{
    return View ? QDir::cleanPath(View->Folder()) : QString();
}

std::vector<TOrganizerPicture> TOrganizerFolderView::SourcePictures()
{
    std::vector<TOrganizerPicture> pictures;
    TImageSource* source = View ? View->ImageSource() : nullptr;
    if (!source)
        return GridPictures();
    // The source stays locked while its images are read; the result holds values and can be used
    // after the unlock.
    TISImageList& images = source->LockImages();
    for (int i = 0; i < images.Count(); ++i)
        pictures.push_back(PictureOf(images.GetISImage(i)));
    source->UnlockImages();
    return pictures;
}

std::vector<TOrganizerPicture> TOrganizerFolderView::GridPictures()
{
    std::vector<TOrganizerPicture> pictures;
    if (!View)
        return pictures;
    for (int i = 0; i < View->GetImageCount(); ++i) {
        TOrganizerPicture picture = PictureOf(View->GetImage(i));
        picture.Selected = View->IsImageSelected(i);
        pictures.push_back(std::move(picture));
    }
    return pictures;
}

void TOrganizerFolderView::SetFilter(std::function<bool(const TOrganizerPicture&)> filter)
{
    if (!View)
        return;
    if (!filter) {
        View->OnFilterImage = nullptr;
        return;
    }
    View->OnFilterImage = [filter](TAbstractImage& image, bool& accept) { accept = filter(PictureOf(&image)); };
}

void TOrganizerFolderView::Reload()
{
    if (View)
        View->ReloadFolder(false);
}

void TOrganizerFolderView::SelectFiles(const QStringList& fileNames)
{
    if (!View)
        return;
    View->ClearSelection();
    for (int i = 0; i < View->GetImageCount(); ++i) {
        const TOrganizerPicture picture = PictureOf(View->GetImage(i));
        if (!picture.FileName.isEmpty() && fileNames.contains(picture.FileName))
            View->SelectImage(i, true);
    }
}

} // namespace woc
