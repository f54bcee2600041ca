/*
 * Keeps the pictures of a slide show as the frames of a page's first print area, so frame order is
 * show order and no second list has to be kept in step. Adding turns a file name and pixel size
 * into a frame in millimetres with a photo covering it; listing goes the other way and reads each
 * file again. ContentPage and the picture size must be set before pictures are added; without a
 * page nothing is changed.
 */
#include "editor/photobook/dvd_content_data.h"

#include "foundation/log/log.h"
#include "foundation/text/utf8_text.h"
#include "imaging/files/image_utils.h"
#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/pages/print_def.h"

#include <exception>

namespace woc {

namespace {

// Added frames all share this centre in both directions, so only their order in the area tells the
// pictures apart.
constexpr double kFrameCentreMM = 2.0;

// Null without a page; each caller tests the result before using it.
TPrintDef* FirstArea(TPageDef* page)
{
    return page != nullptr ? page->PrintDefs.GetItem(0) : nullptr;
}

} // namespace

bool ReadDVDContentPicture(const QString& fileName, TDVDContentPicture& picture)
{
    // Cleared first so that a reused entry keeps no old size; the name is set before the read and
    // so survives a failure.
    picture = {};
    picture.FileName = fileName;
    try {
        if (!GetImageUtils().GetImageFileSize(fileName, picture.Width, picture.Height, picture.BitsPerPixel))
            return false;
    } catch (const std::exception&) {
        // An exception counts as an unreadable file, so one bad picture does not end the loop in
        // BuildImageList.
        return false;
    }
    return picture.Width > 0 && picture.Height > 0;
}

bool TDVDContentData::AddPicture(const TDVDContentPicture& picture)
{
    TPrintDef* area = FirstArea(ContentPage);
    if (area == nullptr)
        return false;
    // The negated comparison also refuses a NaN, which a plain test for <= 0 would let through to
    // the divisions below.
    if (picture.Width <= 0 || picture.Height <= 0 || PictureWidth <= 0 || PictureHeight <= 0 || !(DotsPerMM > 0)) {
        LogWide(QStringLiteral("DVD show: picture without a readable size refused: ") + picture.FileName);
        return false;
    }
    auto frame = std::make_unique<TPictureDef>(area);
    const double width = PictureWidth / DotsPerMM;
    const double height = PictureHeight / DotsPerMM;
    frame->SetHSize(width);
    frame->SetVSize(height);
    frame->SetHCenter(kFrameCentreMM);
    frame->SetVCenter(kFrameCentreMM);
    // Taken before the move, which leaves frame empty.
    TPictureDef* added = frame.get();
    area->InsertPictureDef(std::move(frame), -1);
    TPhotoDef* photo = added->Photo.get();
    photo->SetPhotoFile(picture.FileName, picture.FileName, false, picture.FileName, paOutsideDefault, true);
    photo->PixelWidth = picture.Width;
    photo->PixelHeight = picture.Height;
    // Covering the frame: the relatively wider photo takes the frame's height, else its width.
    double photoWidth = width;
    double photoHeight = height;
    // A 72 x 57.6 mm frame has the ratio 1.25. A 3000 x 2000 photo (1.5) becomes 86.4 x 57.6 mm
    // and overhangs at the sides; a 2000 x 3000 one becomes 72 x 108 mm.
    if (double(picture.Width) / picture.Height > width / height)
        photoWidth = height * picture.Width / picture.Height;
    else
        photoHeight = width * picture.Height / picture.Width;
    photo->SetHSize(photoWidth);
    photo->SetVSize(photoHeight);
    // Measured within the frame, not on the page, so half the frame's size centres the photo and
    // splits the overhang evenly.
    photo->SetHCenter(width / 2);
    photo->SetVCenter(height / 2);
    return true;
}

std::vector<TDVDContentPicture> TDVDContentData::BuildImageList() const
{
    std::vector<TDVDContentPicture> pictures;
    const TPrintDef* area = FirstArea(ContentPage);
    if (area == nullptr)
        return pictures;
    for (int i = 0; i < area->PictureDefs.Count(); ++i) {
        const TPictureDef* frame = area->PictureDefs.GetItem(i);
        TDVDContentPicture picture;
        // A frame without a photo still gives an entry, with an empty name, so list indexes match
        // the frame indexes that MovePicture and DeletePicture take.
        const QString name = frame->Photo ? frame->Photo->OriginalFileName : QString();
        if (!ReadDVDContentPicture(name, picture))
            picture = TDVDContentPicture{name, 0, 0, 0};
        pictures.push_back(picture);
    }
    return pictures;
}

void TDVDContentData::MovePicture(int oldIndex, int newIndex)
{
    TPrintDef* area = FirstArea(ContentPage);
    if (area == nullptr || oldIndex < 0 || oldIndex >= area->PictureDefs.Count() || oldIndex == newIndex)
        return;
    // The new index counts after the removal: moving 0 to 2 in A B C D gives B C A D.
    std::unique_ptr<TPictureDef> frame = area->PictureDefs.Extract(oldIndex);
    area->PictureDefs.Insert(std::move(frame), newIndex);
}

void TDVDContentData::DeletePicture(int index)
{
    if (TPrintDef* area = FirstArea(ContentPage))
        area->DeletePictureDef(index);
}

} // namespace woc
