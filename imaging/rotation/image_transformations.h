#pragma once
// Quarter turns and mirrors of pictures: the rotate-flip codes, the code that sets a photo with
// an EXIF orientation upright, the rule interpreter that turns and mirrors the overlay pictures
// of masks by a rule text, and the file step of a batch change (turn a picture, renew its EXIF
// thumbnail, stamp it, fix its orientation item, save it).
//
// This unit reads and writes EXIF items; the batch rotation data module builds on it
// (base_image_transformations.h).

#include "imaging/files/gp_bitmap.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <vector>

namespace woc {

// Rotate-flip codes. Turns are clockwise on screen; a mirror after a turn mirrors the turned
// picture left to right.
enum TRotateFlipType : int32_t {
    RotateNoneFlipNone = 0,
    Rotate90FlipNone = 1,
    Rotate180FlipNone = 2,
    Rotate270FlipNone = 3,
    RotateNoneFlipX = 4,   // mirror horizontally (left to right)
    Rotate90FlipX = 5,
    RotateNoneFlipY = 6,   // mirror vertically (top to bottom)
    Rotate270FlipX = 7,
};

// The code that makes a picture of the EXIF orientation (tag 274) upright:
// 2 -> 4, 3 -> 2, 4 -> 6, 5 -> 5, 6 -> 1, 7 -> 7, 8 -> 3; any other value -> 0.
int32_t OrientationToRotateFlip(int32_t orientation);

// Whether the code exchanges width and height.
bool RotateFlipSwapsSides(int32_t code);

// The picture turned and mirrored by the code (codes outside 1..7 leave it as it is).
QImage RotateFlipImage(const QImage& image, int32_t code);
void RotateFlip(QImage& image, int32_t code);
// The same on a picture with property items; the pixel dimension items follow the new size.
void RotateFlip(TGPBitmap& bitmap, int32_t code);

// Applies rotate and mirror rules given as text to the overlay pictures of masks.
//
// Rules are separated by ";"; a rule is a name, "(" and its arguments separated by "," up to
// the rule's last character (the closing bracket). Names ignore letter case. "Rotate" takes
// "90", "180" or "270" (any other value turns nothing); "Mirror" takes "H" or "V" (either case;
// any other value mirrors nothing). Other names are ignored. A rule without "(" or a Rotate or
// Mirror rule without exactly one argument raises only in debug mode (code 1, tag
// "IUGP.TIT.AT"); otherwise it is skipped. Empty rules (as after a trailing ";") are skipped.
class TImageTransformations {
public:
    TImageTransformations() = default;
    explicit TImageTransformations(const QByteArray& rule) : Rule(rule) {}

    void ApplyTransformationRule(QImage& image, const QByteArray& rule) const;
    // The same on a picture with property items (the pixel dimension items follow).
    void ApplyTransformationRule(TGPBitmap& image, const QByteArray& rule) const;
    // With the object's own rule.
    void ApplyTransformationRule(QImage& image) const { ApplyTransformationRule(image, Rule); }

    // The rotate-flip codes the rule text applies, in order (for callers that combine them).
    static std::vector<int32_t> ParseTransformationRule(const QByteArray& rule);

    QByteArray Rule;
};

// --- The file step of a batch change ---

// A photo file with its property items, for turning (the whole picture, raw pixels: the EXIF
// orientation is not applied). Raises code 603 as the image utilities do.
TGPBitmap LoadBitmapForTransformation(const QString& fileName);

// Turns the bitmap by the code, gives it a new EXIF thumbnail and the program's stamp (marker
// "edited" when the target file already carries "edited", else "fitted"). With fixOrientation
// and an orientation above 0: when the code is the one that sets that orientation upright the
// orientation item becomes 1 (when the picture has one), otherwise the item is removed.
void TransformBitmap(TGPBitmap& bitmap, int32_t code, const QString& targetFileName, bool fixOrientation,
                     int32_t orientation);

// Saves a turned picture in the format its file name asks for: JPEG files (and names with an
// unknown extension) as JPEG at quality 100 with their EXIF items, BMP and JPEG 2000 by their
// savers, PNG and TIFF by the platform encoder. The file is replaced only by a complete new
// one. Code 605 when it cannot be saved.
void SaveTransformedBitmap(const TGPBitmap& bitmap, const QString& fileName);

} // namespace woc
