/*
 * Runs the installers of the picture preview, the auto save dialog and the slide control bar.
 */
#include "ui/products/product_windows.h"

#include "ui/products/pb_auto_save_dialog.h"
#include "ui/products/pic_preview.h"
#include "ui/products/slide_control_frame.h"

namespace woc {

void InstallProductWindows()
{
    InstallPicturePreview();
    InstallAutoSaveDialog();
    InstallSlideControlBar();
}

} // namespace woc
