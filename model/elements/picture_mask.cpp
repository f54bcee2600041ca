/*
 * Loads, stores, copies and measures the masks that can be laid over a photo frame, and picks the
 * one that suits a given size. A list parses an inventory document into masks, keeps those whose
 * keywords match the product, and is then searched by id, by group or for the best variant of a
 * group. That variant search relies on size limits which a mask derives from its overlay or
 * cut-mask tile, its stretch ratios and its shadow. The shape, client and shadow areas are only
 * copied and written here, so whoever knows the frame's size has to fill them in first. Bitmaps
 * are not held by the mask but fetched from a shared cache by file name and transformation.
 */
#include "model/elements/picture_mask.h"

#include "foundation/xml/xml_doc.h"
#include "imaging/files/exif_helpers.h"

#include <cmath>

namespace woc {

namespace {

// Sets bits above the 24 colour bits, so it differs from any hairline colour that ReadXML stores.
constexpr uint32_t kNoColor = 0x1FFFFFFF;

// A missing area stays missing in the copy, so assigning the result also clears an area the target
// had before.
std::unique_ptr<TPositionData> CopyArea(const std::unique_ptr<TPositionData>& area)
{
    return area ? std::make_unique<TPositionData>(*area) : nullptr;
}

std::unique_ptr<TTileData> CopyTile(const std::unique_ptr<TTileData>& tile)
{
    return tile ? std::make_unique<TTileData>(*tile) : nullptr;
}

// The attribute names are the same for each kind of area; only the node they are put on (shadow,
// cutmask or overlay) tells which area is meant.
void WriteArea(const TXMLNode& node, const TPositionData& area)
{
    SetAttrFloat(node, "client_h_center", area.HCenter, 2);
    SetAttrFloat(node, "client_v_center", area.VCenter, 2);
    SetAttrFloat(node, "client_h_size", area.HSize, 2);
    SetAttrFloat(node, "client_v_size", area.VSize, 2);
}

// Ignores case but follows Unicode values, not the user's language settings, so ids match alike on
// every machine. Two empty texts count as equal.
bool SameTextInLocale(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

} // namespace

TPictureMask::TPictureMask() = default;

TPictureMask::TPictureMask(const TXMLNode& node)
{
    ReadXML(node);
}

TPictureMask::~TPictureMask() = default;

// Replaces the stored description of the mask but leaves the three areas and OwnerList as they
// were. Without a hairline node the colour, width and style also keep their old values, so check
// HairlineEnabled before using them.
void TPictureMask::ReadXML(const TXMLNode& node)
{
    DisplayName = GetAttrWideStrDef(node, "display_name", {});
    Id = GetAttrWideStrDef(node, "id", {});
    GroupId = GetAttrWideStrDef(node, "group_id", {});
    // A mask without a group forms a group under its own id, so the group searches in
    // TPictureMaskList can still find it.
    if (GroupId.isEmpty())
        GroupId = Id;
    // The ratios bound how far the tile's centre may stretch: by default from 80 to 120 percent of
    // its own size. LimitOf turns them into widths and heights.
    VertStretchMinRatio = GetAttrFloatDef(node, "vert_stretch_min_ratio", 0.8);
    VertStretchMaxRatio = GetAttrFloatDef(node, "vert_stretch_max_ratio", 1.2);
    HorzStretchMinRatio = GetAttrFloatDef(node, "horz_stretch_min_ratio", 0.8);
    HorzStretchMaxRatio = GetAttrFloatDef(node, "horz_stretch_max_ratio", 1.2);
    ClientDistAbsLeft = GetAttrFloatDef(node, "client_dist_abs_left", 0);
    ClientDistAbsTop = GetAttrFloatDef(node, "client_dist_abs_top", 0);
    ClientDistAbsRight = GetAttrFloatDef(node, "client_dist_abs_right", 0);
    ClientDistAbsBottom = GetAttrFloatDef(node, "client_dist_abs_bottom", 0);
    ClientDistRelLeft = GetAttrFloatDef(node, "client_dist_rel_left", 0);
    ClientDistRelTop = GetAttrFloatDef(node, "client_dist_rel_top", 0);
    ClientDistRelRight = GetAttrFloatDef(node, "client_dist_rel_right", 0);
    ClientDistRelBottom = GetAttrFloatDef(node, "client_dist_rel_bottom", 0);
    ExclusiveProductIds = CommaTextToKeywords(GetAttrWideStrDef(node, "exclusive_product_ids", {}));
    // The default applies to a missing attribute, which therefore yields a keyword and not an
    // empty list. TPictureMaskList treats an empty list differently, by putting the product's id
    // in its place.
    Keywords = CommaTextToKeywords(GetAttrWideStrDef(node, "keywords", QStringLiteral("uncategorized")));
    OverlapRule = uint8_t(GetAttrIntDef(node, "overlap_rule", 0));
    SupportsColorization = GetAttrBoolDef(node, "supports_colorization", false);
    SupportsShadow = GetAttrBoolDef(node, "supports_shadow", false);
    SupportsShadowColorization = GetAttrBoolDef(node, "supports_shadow_colorization", false);
    Transformation = GetAttrStrDef(node, "transformation", {});
    OptAspectRatio = GetAttrFloatDef(node, "opt_aspect_ratio", 0);
    MinAspectRatio = GetAttrFloatDef(node, "min_aspect_ratio", 0);
    MaxAspectRatio = GetAttrFloatDef(node, "max_aspect_ratio", 0);

    // The optional parts are dropped before the early return below; otherwise an object read a
    // second time from a node without children would keep the tiles of the first.
    Shadow.reset();
    ShadowTile.reset();
    CutMaskTile.reset();
    OverlayTile.reset();
    HairlineEnabled = false;
    if (!node.HasChildNodes())
        return;
    if (const TXMLNode shadow = node.FindChild("shadow"); !shadow.IsNull()) {
        Shadow = std::make_unique<TPictureShadow>(shadow);
        // The shadow's settings and its tile share one node, so both are built from it. WriteXML
        // mirrors this by writing the tile into the node that the shadow has created.
        ShadowTile = std::make_unique<TTileData>(shadow);
    }
    if (const TXMLNode cutMask = node.FindChild("cutmask"); !cutMask.IsNull())
        CutMaskTile = std::make_unique<TTileData>(cutMask);
    if (const TXMLNode overlay = node.FindChild("overlay"); !overlay.IsNull())
        OverlayTile = std::make_unique<TTileData>(overlay);
    if (const TXMLNode hairline = node.FindChild("hairline"); !hairline.IsNull()) {
        HairlineEnabled = true;
        // A missing colour (no colour) masks to white.
        HairlineColor = uint32_t(GetAttrInt64Def(hairline, "color", kNoColor)) & 0xFFFFFF;
        HairlineWidth = GetAttrFloatDef(hairline, "width", 0.1);
        HairlineStyle = GetAttrIntDef(hairline, "style", 0);
    }
}

void TPictureMask::WriteXML(const TXMLNode& parent) const
{
    const TXMLNode node = TXMLNode(parent).AddChild("picture_mask");
    SetAttrWideStr(node, "display_name", DisplayName, true);
    SetAttrWideStr(node, "group_id", GroupId, true);
    SetAttrWideStr(node, "id", Id, true);
    SetAttrFloat(node, "vert_stretch_min_ratio", VertStretchMinRatio, 2, true);
    SetAttrFloat(node, "vert_stretch_max_ratio", VertStretchMaxRatio, 2, true);
    SetAttrFloat(node, "horz_stretch_min_ratio", HorzStretchMinRatio, 2, true);
    SetAttrFloat(node, "horz_stretch_max_ratio", HorzStretchMaxRatio, 2, true);
    SetAttrFloat(node, "client_dist_abs_left", ClientDistAbsLeft, 2, true);
    SetAttrFloat(node, "client_dist_abs_top", ClientDistAbsTop, 2, true);
    SetAttrFloat(node, "client_dist_abs_right", ClientDistAbsRight, 2, true);
    SetAttrFloat(node, "client_dist_abs_bottom", ClientDistAbsBottom, 2, true);
    // Relative distances get four decimals because they are multiplied by the frame's size: 0.0125
    // of a width of 200 is 2.5, while a value cut to 0.01 would give 2.
    SetAttrFloat(node, "client_dist_rel_left", ClientDistRelLeft, 4, true);
    SetAttrFloat(node, "client_dist_rel_top", ClientDistRelTop, 4, true);
    SetAttrFloat(node, "client_dist_rel_right", ClientDistRelRight, 4, true);
    SetAttrFloat(node, "client_dist_rel_bottom", ClientDistRelBottom, 4, true);
    SetAttrWideStr(node, "exclusive_product_ids", KeywordsToCommaText(ExclusiveProductIds), true);
    SetAttrWideStr(node, "keywords", KeywordsToCommaText(Keywords), true);
    SetAttrInt(node, "overlap_rule", OverlapRule, true);
    SetAttrBool(node, "supports_colorization", SupportsColorization, true);
    SetAttrBool(node, "supports_shadow", SupportsShadow, true);
    SetAttrBool(node, "supports_shadow_colorization", SupportsShadowColorization, true);
    SetAttrStr(node, "transformation", Transformation, true);
    SetAttrFloat(node, "opt_aspect_ratio", OptAspectRatio, 2, true);
    SetAttrFloat(node, "min_aspect_ratio", MinAspectRatio, 2, true);
    SetAttrFloat(node, "max_aspect_ratio", MaxAspectRatio, 2, true);

    // The tile and area are written only along with the shadow's own settings, since those create
    // the node that holds them.
    if (Shadow) {
        const TXMLNode shadow = Shadow->WriteXML(node);
        if (ShadowTile)
            ShadowTile->WriteXML(shadow);
        if (ShadowArea)
            WriteArea(shadow, *ShadowArea);
    }
    if (CutMaskTile) {
        const TXMLNode cutMask = TXMLNode(node).AddChild("cutmask");
        CutMaskTile->WriteXML(cutMask);
        // The client area travels with the cut mask and the shape area with the overlay. A mask
        // lacking that tile writes no such area, even if it has been computed.
        if (ClientArea)
            WriteArea(cutMask, *ClientArea);
    }
    if (OverlayTile) {
        const TXMLNode overlay = TXMLNode(node).AddChild("overlay");
        OverlayTile->WriteXML(overlay);
        if (ShapeArea)
            WriteArea(overlay, *ShapeArea);
    }
    if (HairlineEnabled) {
        const TXMLNode hairline = TXMLNode(node).AddChild("hairline");
        SetAttrStr(hairline, "color", "$" + ColorToHexStr(HairlineColor));
        SetAttrFloat(hairline, "width", HairlineWidth, 2);
        SetAttrInt(hairline, "style", HairlineStyle);
    }
}

// Tiles and shadow are duplicated, so the two masks can be changed and destroyed independently.
// Without full, the target's areas are left alone, not cleared: a target already in use keeps
// areas that belong to its previous mask until they are recomputed.
void TPictureMask::CopyTo(TPictureMask& target, bool full) const
{
    target.DisplayName = DisplayName;
    target.Keywords = Keywords;
    target.GroupId = GroupId;
    target.Id = Id;
    target.VertStretchMinRatio = VertStretchMinRatio;
    target.VertStretchMaxRatio = VertStretchMaxRatio;
    target.HorzStretchMinRatio = HorzStretchMinRatio;
    target.HorzStretchMaxRatio = HorzStretchMaxRatio;
    target.ClientDistAbsLeft = ClientDistAbsLeft;
    target.ClientDistAbsTop = ClientDistAbsTop;
    target.ClientDistAbsRight = ClientDistAbsRight;
    target.ClientDistAbsBottom = ClientDistAbsBottom;
    target.ClientDistRelLeft = ClientDistRelLeft;
    target.ClientDistRelTop = ClientDistRelTop;
    target.ClientDistRelRight = ClientDistRelRight;
    target.ClientDistRelBottom = ClientDistRelBottom;
    target.ExclusiveProductIds = ExclusiveProductIds;
    target.SupportsColorization = SupportsColorization;
    target.SupportsShadowColorization = SupportsShadowColorization;
    target.SupportsShadow = SupportsShadow;
    target.OverlapRule = OverlapRule;
    target.Shadow = Shadow ? Shadow->Clone() : nullptr;
    target.ShadowTile = CopyTile(ShadowTile);
    target.OverlayTile = CopyTile(OverlayTile);
    target.CutMaskTile = CopyTile(CutMaskTile);
    target.HairlineEnabled = HairlineEnabled;
    target.HairlineColor = HairlineColor;
    target.HairlineStyle = HairlineStyle;
    target.HairlineWidth = HairlineWidth;
    target.MinAspectRatio = MinAspectRatio;
    target.MaxAspectRatio = MaxAspectRatio;
    target.OptAspectRatio = OptAspectRatio;
    target.Transformation = Transformation;
    target.OwnerList = OwnerList;
    if (full) {
        target.ShapeArea = CopyArea(ShapeArea);
        target.ClientArea = CopyArea(ClientArea);
        target.ShadowArea = CopyArea(ShadowArea);
    }
}

std::unique_ptr<TPictureMask> TPictureMask::Clone(bool full) const
{
    auto copy = std::make_unique<TPictureMask>();
    CopyTo(*copy, full);
    return copy;
}

// A mask without this tile gives null even when raiseOnFailure is set, because the cache is not
// asked at all. The cut-mask and shadow versions below behave the same way.
const QImage* TPictureMask::GetOverlayBitmap(bool raiseOnFailure) const
{
    return OverlayTile ? GetOverlayCache().GetBitmap(OverlayTile->FileName, Transformation, raiseOnFailure) : nullptr;
}

const QImage* TPictureMask::GetCutMaskBitmap(bool raiseOnFailure) const
{
    return CutMaskTile ? GetOverlayCache().GetBitmap(CutMaskTile->FileName, Transformation, raiseOnFailure) : nullptr;
}

const QImage* TPictureMask::GetShadowBitmap(bool raiseOnFailure) const
{
    return ShadowTile ? GetOverlayCache().GetBitmap(ShadowTile->FileName, Transformation, raiseOnFailure) : nullptr;
}

// The overlay decides the mask's size when there is one, else the cut mask. The result is null
// when both are missing, which LimitOf turns into a limit of 0.
const TTileData* TPictureMask::SizeTile() const
{
    return OverlayTile ? OverlayTile.get() : CutMaskTile.get();
}

namespace {

// k x (centre x ratio + borders) + 2 x shadow; 0 without a tile or a measured width.
double LimitOf(const TTileData* tile, bool horizontal, double ratio, float shadow)
{
    // Keeps the division below from failing. A limit of 0 also makes FindVariant's first pass
    // reject the mask for any positive size.
    if (!tile || tile->OriginalBitmapWidth == 0)
        return 0;
    // Millimetres per bitmap unit, taken from the width and used for heights as well, so the tile
    // keeps its proportions.
    const double k = tile->WidthMM / tile->OriginalBitmapWidth;
    const double centre = horizontal ? tile->GetCentreWidth() : tile->GetCentreHeight();
    const double borders = horizontal ? double(tile->LeftWidth) + tile->RightWidth
                                      : double(tile->TopHeight) + tile->BottomHeight;
    // Only the centre stretches; the borders keep their size and the shadow counts once for each
    // side. With 100 mm over 1000 units, a centre of 600, borders of 200 + 200 and a shadow of 3,
    // ratio 0.8 gives 0.1 x (480 + 400) + 6 = 94 and ratio 1.2 gives 118.
    return k * (centre * ratio + borders) + 2.0 * shadow;
}

} // namespace

double TPictureMask::GetMinWidth() const
{
    return LimitOf(SizeTile(), true, HorzStretchMinRatio, GetShadowAllowance());
}

double TPictureMask::GetMaxWidth() const
{
    return LimitOf(SizeTile(), true, HorzStretchMaxRatio, GetShadowAllowance());
}

double TPictureMask::GetMinHeight() const
{
    return LimitOf(SizeTile(), false, VertStretchMinRatio, GetShadowAllowance());
}

double TPictureMask::GetMaxHeight() const
{
    return LimitOf(SizeTile(), false, VertStretchMaxRatio, GetShadowAllowance());
}

float TPictureMask::GetShadowAllowance() const
{
    return Shadow ? Shadow->GetShadowExtent() : 0.0f;
}

// The relative part grows with the frame while the absolute part stays: 0.05 and 2 give 7 at a
// width of 100 and 12 at 200. The other three offsets work alike, top and bottom with the height.
double TPictureMask::GetClientOffsetX(double width) const
{
    return ClientDistRelLeft * width + ClientDistAbsLeft;
}

double TPictureMask::GetClientOffsetRight(double width) const
{
    return ClientDistRelRight * width + ClientDistAbsRight;
}

double TPictureMask::GetClientOffsetY(double height) const
{
    return ClientDistRelTop * height + ClientDistAbsTop;
}

double TPictureMask::GetClientOffsetBottom(double height) const
{
    return ClientDistRelBottom * height + ClientDistAbsBottom;
}

// ---- Product filter ----

bool ProductIdListsMatch(const QStringList& a, const QStringList& b)
{
    // Empty lists are settled before the wildcard is looked for, so "#anyproduct" does not match
    // an empty list.
    if (a.isEmpty() && b.isEmpty())
        return true;
    if (a.isEmpty() || b.isEmpty())
        return false;
    // The wildcard may stand in either list and then matches whatever the other one holds. Without
    // it, a single common entry is enough.
    const QString any = QStringLiteral("#anyproduct");
    for (const QString& item : a) {
        if (SameTextInLocale(item, any))
            return true;
    }
    for (const QString& item : b) {
        if (SameTextInLocale(item, any))
            return true;
    }
    for (const QString& x : a) {
        for (const QString& y : b) {
            if (SameTextInLocale(x, y))
                return true;
        }
    }
    return false;
}

// ---- TPictureMaskList ----

TPictureMaskList::TPictureMaskList(const TXMLDocument* inventory, const QStringList& productKeywords,
                                   const QString& productId)
{
    // Without a usable inventory the list simply stays empty; no error is raised.
    if (!inventory)
        return;
    const TXMLNode root = inventory->DocumentElement();
    if (root.IsNull())
        return;
    // The inventory node is the document element itself or its child.
    const TXMLNode list = root.NodeName() == "mask_inventory" ? root : root.FindChild("mask_inventory");
    if (list.IsNull() || !list.HasChildNodes())
        return;
    TXMLNode node = list.FindChild("picture_mask");
    // Starts at the first picture_mask but then visits every following sibling. Text and comment
    // nodes are skipped, while any other element is read as a mask without a check of its name.
    for (; !node.IsNull(); node = node.NextSibling()) {
        if (!node.IsElement())
            continue;
        auto mask = std::make_shared<TPictureMask>(node);
        mask->SetOwnerList(this);
        // An empty list would match only a product that has no keywords either. The substitute
        // ties the mask to this product: for the id "A1" the product's keywords must contain "#A1"
        // or the wildcard. It remains in the mask and is written out with it.
        if (mask->Keywords.isEmpty())
            mask->Keywords.append(QStringLiteral("#") + productId);
        if (ProductIdListsMatch(mask->Keywords, productKeywords))
            m_items.push_back(std::move(mask));
    }
}

TPictureMaskList::~TPictureMaskList()
{
    // Masks that callers still hold must not point at a list that is gone.
    for (const auto& mask : m_items) {
        // Add does not set OwnerList, so a mask held here may belong to another list, and that
        // link has to survive.
        if (mask->OwnerList == this)
            mask->OwnerList = nullptr;
    }
}

std::shared_ptr<TPictureMask> TPictureMaskList::GetItem(int index) const
{
    return index >= 0 && index < Count() ? m_items[size_t(index)] : nullptr;
}

// Takes the mask as it is, with no product filter or duplicate check, and returns its index. It
// must not be null, since the searches and the destructor dereference each item.
int TPictureMaskList::Add(std::shared_ptr<TPictureMask> mask)
{
    m_items.push_back(std::move(mask));
    return Count() - 1;
}

// Compares the id, not the display name. With duplicates the first in list order wins.
std::shared_ptr<TPictureMask> TPictureMaskList::FindByName(const QString& name) const
{
    for (const auto& mask : m_items) {
        if (SameTextInLocale(mask->Id, name))
            return mask;
    }
    return nullptr;
}

std::shared_ptr<TPictureMask> TPictureMaskList::FindByGroup(const QString& group) const
{
    for (const auto& mask : m_items) {
        if (SameTextInLocale(mask->GroupId, group))
            return mask;
    }
    return nullptr;
}

// Works in two passes over the mask's group: first the variants whose aspect and size limits all
// admit the frame, then, if there are none, the one whose smallest aspect ratio is nearest. The
// second pass ignores sizes, and may return the item the caller already uses.
std::shared_ptr<TPictureMask> TPictureMaskList::FindVariant(const TPictureMask& mask, double width,
                                                            double height) const
{
    if (height == 0)
        return nullptr;
    const double r = width / height;
    std::shared_ptr<TPictureMask> fitting;
    for (const auto& item : m_items) {
        if (!SameTextInLocale(item->GroupId, mask.GroupId))
            continue;
        // The loop does not stop at a hit, so the last fitting variant in list order is returned.
        // Limits are inclusive at both ends.
        if (item->MinAspectRatio <= r && r <= item->MaxAspectRatio && item->GetMinWidth() <= width
            && width <= item->GetMaxWidth() && item->GetMinHeight() <= height && height <= item->GetMaxHeight())
            fitting = item;
    }
    if (fitting)
        return fitting;
    // The given mask's own distance is the bar, so a variant further off is never offered. With r
    // = 1.5 and a minimum of 1.0 the bar is 0.5: a variant at 1.2 (0.3 away) qualifies, one at 2.1
    // (0.6 away) does not.
    const double limit = std::fabs(mask.MinAspectRatio - r);
    std::shared_ptr<TPictureMask> nearest;
    double best = 0;
    for (const auto& item : m_items) {
        if (!SameTextInLocale(item->GroupId, mask.GroupId))
            continue;
        const double distance = std::fabs(item->MinAspectRatio - r);
        if (distance > limit)
            continue;
        // At equal distance the later item wins, as in the first pass. Testing nearest first lets
        // best start at 0 without blocking the first candidate.
        if (!nearest || distance <= best) {
            nearest = item;
            best = distance;
        }
    }
    // Null when no item of the group is at least as near as the given mask.
    return nearest;
}

} // namespace woc
