#pragma once
// Picture masks: the decorative shape of a picture frame (a cut mask, an overlay and a shadow
// picture, a drop shadow and a hairline) with the rules how far it may stretch, which aspect
// ratios it suits and where the photo's client area lies inside it; and the mask inventory
// ("DecoInventory\DecoInventory.dat"), read into a list of the masks that suit the product.
//
// Ownership: the list shares its masks (std::shared_ptr), so a mask the editor took from a list
// outlives the list's rebuild. A frame always holds a copy of its own (Clone). A mask's
// OwnerList is a plain pointer that the list clears on the masks it still holds when it goes.

#include "foundation/xml/value_types.h"
#include "foundation/xml/xml_dom.h"
#include "model/elements/mask_tiles.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace woc {

class TPictureMaskList;

class TPictureMask {
public:
    // A mask with the defaults; with a node, read from it.
    TPictureMask();
    explicit TPictureMask(const TXMLNode& node);
    ~TPictureMask();
    TPictureMask(const TPictureMask&) = delete;
    TPictureMask& operator=(const TPictureMask&) = delete;

    // Reads a "picture_mask" node.
    void ReadXML(const TXMLNode& node);
    // Appends a "picture_mask" child to the parent.
    void WriteXML(const TXMLNode& parent) const;
    // Copies everything but the three areas into the target; with full the areas as well.
    void CopyTo(TPictureMask& target, bool full) const;
    std::unique_ptr<TPictureMask> Clone(bool full) const;

    // The pictures from the overlay cache (kept by the cache; null without the tile or when the
    // picture is missing).
    const QImage* GetOverlayBitmap(bool raiseOnFailure) const;
    const QImage* GetCutMaskBitmap(bool raiseOnFailure) const;
    const QImage* GetShadowBitmap(bool raiseOnFailure) const;

    // Size limits in millimetres from the overlay tile (else the cut mask tile); all 0 without
    // either.
    double GetMinWidth() const;
    double GetMaxWidth() const;
    double GetMinHeight() const;
    double GetMaxHeight() const;
    // The shadow's extent, 0 without a shadow.
    float GetShadowAllowance() const;
    // Client distances for a shape of that size: relative distance x size + absolute distance.
    double GetClientOffsetX(double width) const;
    double GetClientOffsetRight(double width) const;
    double GetClientOffsetY(double height) const;
    double GetClientOffsetBottom(double height) const;
    void SetOwnerList(TPictureMaskList* list) { OwnerList = list; }

    TPictureMaskList* OwnerList = nullptr;
    QString DisplayName;
    QStringList Keywords;
    QString GroupId;
    QString Id;
    double VertStretchMinRatio = 0.8;
    double VertStretchMaxRatio = 1.2;
    double HorzStretchMinRatio = 0.8;
    double HorzStretchMaxRatio = 1.2;
    double ClientDistAbsLeft = 0;
    double ClientDistAbsTop = 0;
    double ClientDistAbsRight = 0;
    double ClientDistAbsBottom = 0;
    double ClientDistRelLeft = 0;
    double ClientDistRelTop = 0;
    double ClientDistRelRight = 0;
    double ClientDistRelBottom = 0;
    std::unique_ptr<TPictureShadow> Shadow;
    bool SupportsColorization = false;
    bool SupportsShadowColorization = false;
    bool SupportsShadow = false;
    uint8_t OverlapRule = 0;
    QStringList ExclusiveProductIds;
    std::unique_ptr<TPositionData> ShapeArea;
    std::unique_ptr<TPositionData> ClientArea;
    std::unique_ptr<TPositionData> ShadowArea;
    std::unique_ptr<TTileData> ShadowTile;
    std::unique_ptr<TTileData> OverlayTile;
    std::unique_ptr<TTileData> CutMaskTile;
    bool HairlineEnabled = false;
    // 24-bit 0x00BBGGRR.
    uint32_t HairlineColor = 0;
    int32_t HairlineStyle = 0;
    double HairlineWidth = 0;
    double MinAspectRatio = 0;
    double MaxAspectRatio = 0;
    double OptAspectRatio = 0;
    // Rotate and mirror rule applied to every picture of the mask when it is loaded.
    QByteArray Transformation;

private:
    const TTileData* SizeTile() const;
};

// True when both lists are empty, or when some items are equal ignoring case, or when either
// holds "#anyproduct"; false when exactly one list is empty.
bool ProductIdListsMatch(const QStringList& a, const QStringList& b);

// The masks of an inventory that suit a product, in inventory order.
class TPictureMaskList {
public:
    // Without a document (or without masks in it) the list is empty. A mask without keywords
    // gets "#" + productId; masks whose keywords do not match the product's are left out.
    TPictureMaskList(const TXMLDocument* inventory, const QStringList& productKeywords, const QString& productId);
    TPictureMaskList() = default;
    ~TPictureMaskList();
    TPictureMaskList(const TPictureMaskList&) = delete;
    TPictureMaskList& operator=(const TPictureMaskList&) = delete;

    int Count() const { return static_cast<int>(m_items.size()); }
    // None for an index outside the list.
    std::shared_ptr<TPictureMask> GetItem(int index) const;
    std::shared_ptr<TPictureMask> First() const { return GetItem(0); }
    int Add(std::shared_ptr<TPictureMask> mask);
    // First mask whose Id (GroupId) equals the text ignoring case.
    std::shared_ptr<TPictureMask> FindByName(const QString& name) const;
    std::shared_ptr<TPictureMask> FindByGroup(const QString& group) const;
    // The member of the mask's group that suits the size: the last one that fits it, else the
    // one whose minimum aspect ratio is nearest (later ones win ties); none when nothing
    // qualifies.
    std::shared_ptr<TPictureMask> FindVariant(const TPictureMask& mask, double width, double height) const;

private:
    std::vector<std::shared_ptr<TPictureMask>> m_items;
};

} // namespace woc
