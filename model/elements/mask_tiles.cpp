/*
 * Reads and writes the shadow and tile attributes of a picture mask, loads mask pictures together
 * with their alpha companion and caches the results. A tile's stored file name goes through
 * placeholder expansion before the disk is touched, while the XML keeps the unexpanded form.
 * GetBitmap searches the cache first; on a miss it loads base and companion, merges them, applies
 * the transformation rule and stores the outcome, even when that is a null picture. The drawing
 * methods take an already loaded picture and only supply the tile's measurements to the nine-piece
 * resize. The cache list is the only shared state here, and its mutex guards it.
 */
#include "model/elements/mask_tiles.h"

#include "foundation/errors/woc_error.h"
#include "foundation/files/file_utils.h"
#include "foundation/files/path_macros.h"
#include "foundation/xml/stored_data.h"
#include "foundation/xml/value_types.h"
#include "foundation/xml/xml_doc.h"
#include "imaging/files/image_utils_gdiplus.h"
#include "imaging/rotation/image_transformations.h"

#include <QFileInfo>
#include <QIODevice>

#include <algorithm>
#include <cmath>

namespace woc {

// ---- TPictureShadow ----

void TPictureShadow::ReadXML(const TXMLNode& node)
{
    Color = GetAttrIntDef(node, "color", 0);
    TransparencyLevel = GetAttrIntDef(node, "transparency_level", 0);
    ShiftX = GetAttrFloatDef(node, "shift_x", 0);
    ShiftY = GetAttrFloatDef(node, "shift_y", 0);
    Id = GetAttrStrDef(node, "id", {});
}

TXMLNode TPictureShadow::WriteXML(const TXMLNode& parent) const
{
    // AddChild is called on a copy of the const parent; the copy refers to the same element, so
    // the child still lands in the caller's tree.
    TXMLNode node = TXMLNode(parent).AddChild("shadow");
    // Never empty, so black is written too.
    SetAttrStr(node, "color", "$" + ColorToHexStr(uint32_t(Color)), true);
    SetAttrInt(node, "transparency_level", TransparencyLevel, true);
    SetAttrFloat(node, "shift_x", ShiftX, 2, true);
    SetAttrFloat(node, "shift_y", ShiftY, 2, true);
    SetAttrStr(node, "id", Id, true);
    return node;
}

float TPictureShadow::GetShadowExtent() const
{
    return float(std::max(ShiftX, ShiftY));
}

// ---- TTileData ----

void TTileData::ReadXML(const TXMLNode& node)
{
    FileName = GetAttrWideStrDef(node, "filename", {});
    LeftWidth = GetAttrIntDef(node, "left_width", 0);
    RightWidth = GetAttrIntDef(node, "right_width", 0);
    TopHeight = GetAttrIntDef(node, "top_height", 0);
    BottomHeight = GetAttrIntDef(node, "bottom_height", 0);
    OriginalBitmapWidth = GetAttrIntDef(node, "original_bitmap_width", 0);
    OriginalBitmapHeight = GetAttrIntDef(node, "original_bitmap_height", 0);
    // Only the three known bits are taken over, so a stored 13 (8 + 4 + 1) becomes 5, corners and
    // edges, and the unknown 8 is gone when the tile is written again.
    const int32_t usage = GetAttrIntDef(node, "tile_usage", 0);
    TileUsage = 0;
    for (const uint8_t piece : {tuCorners, tuCentre, tuEdges}) {
        if ((usage & piece) == piece)
            TileUsage |= piece;
    }
    WidthMM = GetAttrFloatDef(node, "width_mm", 0);
}

void TTileData::WriteXML(const TXMLNode& node) const
{
    SetAttrWideStr(node, "filename", FileName, true);
    const QString alphaName = GetAlphaFileName(FileName);
    const QString expanded = ExpandPathMacros(FileName);
    // The companion is looked for in the expanded folder, but its name is stored with the
    // unexpanded one, so the placeholder survives in the document. ReadXML does not read this
    // attribute; loading derives the companion's name from the file name again.
    if (!FileName.isEmpty() && QFileInfo(ExtractMaskFolder(expanded).replace('\\', '/') + alphaName).isFile())
        SetAttrWideStr(node, "alpha_filename", ExtractMaskFolder(FileName) + alphaName, true);
    SetAttrInt(node, "left_width", LeftWidth, true);
    SetAttrInt(node, "right_width", RightWidth, true);
    SetAttrInt(node, "top_height", TopHeight, true);
    SetAttrInt(node, "bottom_height", BottomHeight, true);
    SetAttrInt(node, "original_bitmap_width", OriginalBitmapWidth, true);
    SetAttrInt(node, "original_bitmap_height", OriginalBitmapHeight, true);
    SetAttrInt(node, "tile_usage", TileUsage, true);
    SetAttrFloat(node, "width_mm", WidthMM, 2, true);
}

QImage TTileData::DrawTiled(const QImage& picture, int targetWidth, int targetHeight, double factor,
                            double pixelsPerMM, bool fillWhite) const
{
    // Left and top go in as border sizes, right and bottom as the positions where those borders
    // begin: an original width of 100 with a right border of 20 passes 80.
    return TImageUtilsGDIPlus::TiledResize(picture, targetWidth, targetHeight, LeftWidth, TopHeight, GetRightStart(),
                                           GetBottomStart(), factor, pixelsPerMM, WidthMM, TileUsage,
                                           OriginalBitmapWidth, OriginalBitmapHeight, false, fillWhite);
}

QImage TTileData::DrawTiledForArea(const QImage& picture, double widthMM, double heightMM, double factor,
                                   double pixelsPerMM, bool fillWhite) const
{
    // Rounding up keeps the target from falling short of the area: 10.2 mm at 3 pixels per mm is
    // 30.6, drawn as 31 pixels.
    const int width = int(std::ceil(widthMM * pixelsPerMM));
    const int height = int(std::ceil(heightMM * pixelsPerMM));
    return DrawTiled(picture, width, height, factor, pixelsPerMM, fillWhite);
}

// ---- Picture files ----

QString ExtractMaskFolder(const QString& fileName)
{
    // lastIndexOf gives -1 for a separator that does not occur, so a bare name has a cut of -1 and
    // left(0) returns the empty folder.
    const int cut = std::max({fileName.lastIndexOf('\\'), fileName.lastIndexOf('/'), fileName.lastIndexOf(':')});
    return fileName.left(cut + 1);
}

QString GetAlphaFileName(const QString& fileName)
{
    // The folder is removed before the dot is searched, so a dot in a folder name cannot be taken
    // for the extension: "v1.2/heart" gives "hearta". With several dots the last one counts.
    const QString name = fileName.mid(ExtractMaskFolder(fileName).size());
    const int dot = name.lastIndexOf('.');
    if (dot < 0)
        return name + QLatin1Char('a');
    return name.left(dot) + QLatin1Char('a') + name.mid(dot);
}

namespace {

// The picture of an existing file through the protected-file reader; null when the file is
// missing or does not decode (raising then when asked).
QImage LoadMaskPicture(const QString& path, bool raiseOnFailure, const char* detail)
{
    // A missing file returns before the raise check, so it is no error even with raiseOnFailure;
    // this lets a picture without a companion load.
    if (!QFileInfo(path).isFile())
        return {};
    QImage image;
    try {
        const std::unique_ptr<QIODevice> stream = OpenDecryptedFileAsStream(path, {});
        if (stream)
            image.loadFromData(stream->readAll());
    } catch (const std::exception&) {
        // A reader exception ends up like undecodable data: the null image either raises the
        // graphics code below or is returned.
        image = QImage();
    }
    if (image.isNull() && raiseOnFailure)
        throw EWOCException::CreateCode(kErrorGraphics, "CreateAlphaTransparentBitmap", detail);
    return image;
}

} // namespace

QImage CreateAlphaTransparentBitmap(const QString& fileName, bool raiseOnFailure)
{
    const QString path = ExpandPathMacros(fileName).replace('\\', '/');
    const QString alphaPath = ExtractMaskFolder(path) + GetAlphaFileName(fileName);
    const QImage base = LoadMaskPicture(path, raiseOnFailure, "Error creating base bitmap");
    const QImage mask = LoadMaskPicture(alphaPath, raiseOnFailure, "Error creating mask bitmap");
    return TImageUtilsGDIPlus::CreateMaskedBitmap(base, mask, raiseOnFailure);
}

// ---- TOverlayCache ----

const TOverlayCacheEntry* TOverlayCache::FindLocked(const QString& fileName, const QByteArray& rule) const
{
    // The caller must already hold m_lock. It is not recursive, which is why GetBitmap calls this
    // method and not Find.
    const QByteArray key = fileName.toUtf8();
    for (const auto& entry : Entries) {
        if (entry->Rule == rule && entry->FileName.toUtf8() == key)
            return entry.get();
    }
    return nullptr;
}

// Never loads anything. Null means the picture has no entry, while an entry with a null Bitmap
// records a failed load; GetBitmap returns null for such an entry.
const TOverlayCacheEntry* TOverlayCache::Find(const QString& fileName, const QByteArray& rule) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return FindLocked(fileName, rule);
}

const QImage* TOverlayCache::GetBitmap(const QString& fileName, const QByteArray& rule, bool raiseOnFailure)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // An existing entry answers whatever raiseOnFailure says, so a failure cached by a call
    // without it gives null to a later call with it.
    if (const TOverlayCacheEntry* found = FindLocked(fileName, rule))
        return found->Bitmap.isNull() ? nullptr : &found->Bitmap;
    auto entry = std::make_unique<TOverlayCacheEntry>();
    entry->FileName = fileName;
    entry->Rule = rule;
    entry->Bitmap = CreateAlphaTransparentBitmap(fileName, raiseOnFailure);
    if (!rule.isEmpty() && !entry->Bitmap.isNull())
        TImageTransformations().ApplyTransformationRule(entry->Bitmap, rule);
    // The vector holds pointers, so its growth moves those and not the entries; image addresses
    // handed out earlier stay valid.
    Entries.push_back(std::move(entry));
    const QImage& bitmap = Entries.back()->Bitmap;
    return bitmap.isNull() ? nullptr : &bitmap;
}

void TOverlayCache::Clear()
{
    // The mutex covers the list, not the use of images already handed out, so callers must be
    // finished with those pointers before clearing.
    std::lock_guard<std::mutex> guard(m_lock);
    Entries.clear();
}

int TOverlayCache::Count() const
{
    // Cached failures count as well.
    std::lock_guard<std::mutex> guard(m_lock);
    return static_cast<int>(Entries.size());
}

TOverlayCache& GetOverlayCache()
{
    // Initialisation of a local static is thread-safe, so simultaneous first calls get the same
    // cache.
    static TOverlayCache cache;
    return cache;
}

} // namespace woc
