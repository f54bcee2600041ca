#pragma once
// The product model's photo element as the photo editor names it. The editor only hands the
// photo through (to a result handler, or back to the model), so a declaration is enough here;
// the model defines the class and includes this header for the fit mode.

#include <cstdint>

namespace woc {

// The photo element of a frame (defined by the product model).
class TPhotoDef;
// A cell of the photo browser's image grid, and the grid (defined by the browser).
class TImageInfo;
class TImageView;

// How a photo sits in its frame (stored as a byte; XML "pos_align").
enum TPosAlign : uint8_t {
    paNone = 0,               // no frame
    paFree = 1,               // any other placement
    paOutside = 2,            // covers the fit area
    paInside = 3,             // lies inside the fit area
    paOutsideFit = 4,         // covers, with one pair of edges flush
    paInsideFit = 5,          // inside, with one pair of edges flush
    paOutsideDefault = 6,     // covers, flush on one axis and centred on both
    paInsideDefault = 7,      // inside, flush on one axis and centred on both
    paExact = 8,              // all four edges flush with the fit area
    paAdaptPicture = 9,       // the frame adapts to the picture's aspect ratio
    paDefault = 10,           // resolved from the document when a photo is set
    paSinglePictureFitIn = 11, // fills one axis, inside and centred on the other
};

} // namespace woc
