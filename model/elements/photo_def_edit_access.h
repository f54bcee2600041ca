#pragma once
// The picture editor's view of the product model's photo element: what it reads of a photo
// (its file, the file the customer chose, its pixel size, its transfer name and placement) and
// how an edited picture goes back into it. The start-up installs it (SetPhotoDefAccess).
//
// The transfer name of a photo is the name its picture is ordered under: for a temporary file
// (an edit saved only for ordering) the photo's source file, else its file.
//
// Main thread.

#include "imaging/editor/base_image_edit.h"

namespace woc {

TPhotoDefAccess MakePhotoDefEditAccess();

} // namespace woc
