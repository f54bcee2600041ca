#pragma once
// Small companions of the product model that documents, pages and the renderer share: the
// decoration picture pages and print areas keep (their "deco_def" children), the font-use record
// the font substitution collects per font name, the two process-wide EXIF switches of picture
// extraction, and the helpers that clip a photo to its frame.

#include "model/elements/photo_def.h"

#include <QImage>

#include <memory>

namespace woc {

class TWOCFont;

// A decoration placed on a page or print area. It reads, writes and places itself as a photo
// element; the renderer decodes its picture on first paint and keeps it here for later paints.
class TDecoDef : public TPhotoDef {
public:
    explicit TDecoDef(TModelObject* owner);
    ~TDecoDef() override;

    std::unique_ptr<TSizeDef> Create(TModelObject* owner) const override;
    // The photo's Assign; from a decoration the decoded picture is shared, not copied.
    void Assign(const TSizeDef* source, uint32_t flags) override;
    // Holds the given picture instead of the one held. The renderer calls it only while
    // Picture is none.
    void SetPicture(std::shared_ptr<QImage> picture);

    // The decoded picture of the decoration's file, or none before the first paint. Shared by
    // the decorations copied from one another: it lives while any of them holds it.
    std::shared_ptr<QImage> Picture;
};

// Whether any label that uses a font name uses it bold or italic.
class TUsedFontAttr {
public:
    // Both false, then Merge(font).
    explicit TUsedFontAttr(const TWOCFont* font);
    // Nothing for none; otherwise adds the font's bold and italic.
    void Merge(const TWOCFont* font);

    bool Bold = false;
    bool Italic = false;
};

// The switches of the settings "transfer_exif_data" and "abort_order_on_exif_corruption"; both
// false until the application sets them after reading its settings.
void SetTransferExifData(bool value);
bool GetTransferExifData();
void SetAbortOrderOnExifCorruption(bool value);
bool GetAbortOrderOnExifCorruption();

// Moves every edge of the element that lies outside the bounds (mm in the owner's coordinates)
// onto the bound, keeping the opposite edge; left, top, right, bottom in that order, each grow
// rounded to hundredths of a millimetre.
void ClipToBounds(TSizeDef* element, double left, double top, double right, double bottom);
// Keeps the photo inside the box (0, 0)-(HSize, VSize) of the frame or print area holding it.
void ClipPhotoToArea(TPhotoDef* photo);

} // namespace woc
