#pragma once
// The picture preparation of orders over the product model: a whole area rendered through the
// render engine into a JPEG (or JPEG 2000) file, or the area's photo cut out, scaled to the
// product's resolution and written. CalculatePicture reaches it through SetPicturePreparer; the
// program installs one at start.
//
// The request's values go to the model unchanged: the fit mode is the dimension mode the width
// is measured by, the two sizes are handed on in their order, the optimize flag switches the
// cut-out on (off: the photo file is copied as it is), the flag fits the picture into the frame
// with bands of the background colour, the integer is the placement's rounding digits and the
// real the product's dots per millimetre.
//
// Order threads call it; it keeps no state, and every call makes its own render engine.

#include "ordering/base/protocol.h"

namespace woc {

class TModelPicturePreparer : public IPicturePreparer {
public:
    bool IsRenderedWhole(TAreaDef& area) override;
    void RenderToJpegFile(TAreaDef& area, const TRequest& request) override;
    void ExtractPictureTo(TAreaDef& area, const TRequest& request, uint32_t background) override;
};

} // namespace woc
