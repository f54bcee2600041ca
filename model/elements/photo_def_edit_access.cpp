#include "model/elements/photo_def_edit_access.h"

#include "model/elements/photo_def.h"
#include "model/elements/picture_def.h"
#include "model/elements/picture_mask.h"

#include <map>
#include <memory>

namespace woc {

namespace {

// The frame of a photo when it is a picture element.
TPictureDef* PictureOf(TPhotoDef* photo)
{
    if (photo == nullptr || photo->Owner == nullptr)
        return nullptr;
    return dynamic_cast<TPictureDef*>(photo->Owner->AsSizeDef());
}

// Masks taken off while a frame is refitted to its edited picture, until they go back on.
std::map<TPictureDef*, std::unique_ptr<TPictureMask>>& MasksTakenOff()
{
    static std::map<TPictureDef*, std::unique_ptr<TPictureMask>> masks;
    return masks;
}

} // namespace

TPhotoDefAccess MakePhotoDefEditAccess()
{
    TPhotoDefAccess access;
    access.FileName = [](TPhotoDef* photo) { return photo->File; };
    access.OriginalFileName = [](TPhotoDef* photo) {
        return photo->OriginalFileName.isEmpty() ? photo->File : photo->OriginalFileName;
    };
    access.PixelSize = [](TPhotoDef* photo) { return QSize(photo->PixelWidth, photo->PixelHeight); };
    access.TransferName = [](TPhotoDef* photo) {
        return photo->SourceFileName.isEmpty() ? photo->File : photo->SourceFileName;
    };
    access.DeterminePosAlign = [](TPhotoDef* photo) { return photo->DeterminePosAlign(); };
    // The photo takes a temporary file into the temporary file manager itself.
    access.SetPhotoFile = [](TPhotoDef* photo, const QString& fileName, const QString& originalName,
                             bool keepPlacement, TPosAlign fitMode, const QString& transferName, bool temporary) {
        photo->SetPhotoFile(fileName, originalName, temporary, transferName, fitMode, keepPlacement);
    };
    access.BackendImageOptimization = [](TPhotoDef* photo) { return photo->GetBackendImageOptimization(); };
    access.SetBackendImageOptimization = [](TPhotoDef* photo, bool value) {
        photo->SetBackendImageOptimization(value);
    };
    access.SetPosAlign = [](TPhotoDef* photo, TPosAlign mode) { photo->ApplyPosAlign(mode); };
    access.MaskOff = [](TPhotoDef* photo) {
        TPictureDef* frame = PictureOf(photo);
        if (frame == nullptr || frame->PictureMask == nullptr)
            return false;
        MasksTakenOff()[frame] = frame->PictureMask->Clone(true);
        frame->SetPictureMask(nullptr);
        return true;
    };
    // The frame's refit knows its mask: the mask goes back on first, then the frame's client area
    // takes the edited picture's side ratio.
    access.RefitAndMaskOn = [](TPhotoDef* photo, bool maskWasOn) {
        TPictureDef* frame = PictureOf(photo);
        if (frame == nullptr)
            return;
        auto& masks = MasksTakenOff();
        if (const auto taken = masks.find(frame); taken != masks.end()) {
            const std::unique_ptr<TPictureMask> mask = std::move(taken->second);
            masks.erase(taken);
            if (maskWasOn && mask != nullptr)
                frame->SetPictureMask(mask.get());
        }
        frame->AdaptToPicture();
    };
    return access;
}

} // namespace woc
