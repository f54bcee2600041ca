/*
 * Computes what the page strip and the shown page display: captions, hints, stretched backgrounds,
 * thumbnail copies and overlay choices. Apart from the picture cache, the functions keep no state
 * and work from their arguments. For a thumbnail, LoadPageThumbBackBmp builds the background,
 * PageThumbTargetRect says where an area lands and CopyAreaToThumbnail paints it there; the same
 * TPageThumbGeometry has to go to all three or the picture will not sit inside its frame.
 */
#include "editor/photobook/page_thumbs.h"

#include "app/catalogue/product_item.h"
#include "foundation/errors/woc_error.h"
#include "foundation/resources/ec_resource_manager.h"
#include "model/calendar/calendar_document.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

namespace woc {

QString GetPageCaption(const TPageCaptionSource& source, int index, const QLocale& locale)
{
    if (!source.OwnCaption.isEmpty())
        return source.OwnCaption;
    if (!source.MultiPageDesignedProduct)
        return source.DocumentPageName;
    if (index == 0)
        return source.TitleText;
    // Page 1 is the start month; the index counts on through the year and wraps.
    const int month = (((index + source.CalendarStartMonth - 2) % 12) + 12) % 12;
    // The sum above is zero-based while QLocale counts months from 1, hence the + 1. With start
    // month 9, index 1 gives 8 and so September, and index 5 gives 12 % 12 = 0 and so January.
    // Adding 12 before the second remainder keeps the result from going negative for out-of-range
    // input.
    return locale.standaloneMonthName(month + 1, QLocale::LongFormat);
}

int CalendarCaptionStartMonth(const TMultiPageDef& document, const TProductItem* product)
{
    int month = 0;
    if (const auto* calendar = dynamic_cast<const TCalendarDocument*>(&document))
        month = calendar->StartMonth;
    else if (product != nullptr)
        month = product->CalMonth;
    // A calendar document whose own month is out of range gets January; the product's month is not
    // tried as a second choice.
    return month >= 1 && month <= 12 ? month : 1;
}

// The returned reference points into the map. std::map keeps its entries in place when others are
// added, so it stays valid across later lookups, but Clear ends its life. A failed load is
// recorded as the last error and does not reach the caller.
const QImage& TBitmapCache::GetCachedBitmap(const QString& name)
{
    const auto found = m_bitmaps.find(name);
    if (found != m_bitmaps.end())
        return found->second;
    QImage bitmap;
    try {
        if (m_resources.ResourceExists(name))
            bitmap = m_resources.GetGPBitmap(name);
    } catch (const std::exception& e) {
        SetLastWOCErrorFromException(e, "Base_PhotoBook_2_0.TPhotoBookBase.GetCachedBitmap");
    }
    return m_bitmaps.emplace(name, std::move(bitmap)).first->second;
}

TPageThumbProblems GetPageThumbProblems(int warningFlags)
{
    TPageThumbProblems problems;
    // Other bits are ignored, so a page with only those gets no overlay and an empty hint. Flags 5
    // give the heading followed by the picture line and the background line.
    if ((warningFlags & (pwLowQualityPhoto | pwTextCut | pwLowQualityBackground)) == 0)
        return problems;
    problems.OverlayIndex = 1;
    problems.Hint = QStringLiteral("The following problems are on this page:");
    if ((warningFlags & pwLowQualityPhoto) != 0)
        problems.Hint += QStringLiteral("\r\nPictures of lesser quality are available.");
    if ((warningFlags & pwTextCut) != 0)
        problems.Hint += QStringLiteral("\r\nText has been cut off.");
    if ((warningFlags & pwLowQualityBackground) != 0)
        problems.Hint += QStringLiteral("\r\nBackground pictures are available in less quality.");
    return problems;
}

QString PageThumbBackSource(bool photoBook, bool selectionColourGiven)
{
    if (photoBook)
        return selectionColourGiven ? QStringLiteral("Images/PhotoBook/pagethmbsrc2.bmp")
                                    : QStringLiteral("Images/PhotoBook/pagethmbsrc.bmp");
    return selectionColourGiven ? QStringLiteral("Images/PhotoBook/pagethmbsrc2_nf.bmp")
                                : QStringLiteral("Images/PhotoBook/pagethmbsrc_nf.bmp");
}

namespace {

// For each target coordinate the source coordinate it copies, or -1 where nothing is copied.
// Parts: [0, a) fixed, `first` stretched over w1, (first, second) fixed, `second` over w2, the rest
// fixed.
std::vector<int> StretchMap(int sourceSize, int first, int second, int targetSize, bool twoStretches)
{
    std::vector<int> map(size_t(std::max(targetSize, 0)), -1);
    const int before = first;
    const int between = twoStretches ? second - first - 1 : 0;
    const int after = twoStretches ? sourceSize - second - 1 : sourceSize - first - 1;
    // What the fixed parts leave over. For a source of 10 with stretches at 3 and 6 and a target
    // of 21, the fixed parts take 3 + 2 + 3 = 8, leaving 13, split into 6 and 7. A target smaller
    // than the fixed parts makes this negative; the stretches then get no width and the fixed
    // parts are cut off at the end.
    const int left = targetSize - before - between - after;
    const int w1 = twoStretches ? left / 2 : left; // toward zero
    const int w2 = twoStretches ? left - w1 : 0;
    int x = 0;
    // Writes one part and moves x on, so the calls below must run in source order. A stretched
    // part repeats its one source coordinate, a fixed part counts upward.
    auto put = [&](int sourceStart, int count, bool stretch) {
        for (int k = 0; k < count && x < targetSize; ++k, ++x)
            map[size_t(x)] = stretch ? sourceStart : sourceStart + k;
    };
    put(0, before, false);
    put(first, std::max(w1, 0), true);
    if (twoStretches) {
        put(first + 1, between, false);
        put(second, std::max(w2, 0), true);
        put(second + 1, after, false);
    } else {
        put(first + 1, after, false);
    }
    return map;
}

} // namespace

// Mind the argument order: cx2 comes before cx1, and ry stands between them.
QImage StretchFrameImage(const QImage& source, int width, int cx2, int ry, int cx1, int height)
{
    if (source.isNull() || width <= 0 || height <= 0)
        return {};
    const int sw = source.width();
    const int sh = source.height();
    // Keeps both stretch columns and the stretch row inside the source and in order, so the part
    // sizes cannot be negative and the coordinates in the maps are valid for the source.
    if (cx1 < 0 || cx2 <= cx1 || cx2 >= sw || ry < 0 || ry >= sh)
        return {};
    // Both formats hold 32 bits per pixel, which the QRgb access to the scan lines below relies
    // on.
    const QImage::Format format = source.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    const QImage src = source.convertToFormat(format);
    QImage target(width, height, format);
    target.fill(QColor(Qt::black));
    const std::vector<int> xs = StretchMap(sw, cx1, cx2, width, true);
    const std::vector<int> ys = StretchMap(sh, ry, 0, height, false);
    for (int y = 0; y < height; ++y) {
        if (ys[size_t(y)] < 0)
            continue;
        const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(ys[size_t(y)]));
        auto* out = reinterpret_cast<QRgb*>(target.scanLine(y));
        for (int x = 0; x < width; ++x)
            if (xs[size_t(x)] >= 0)
                out[x] = in[xs[size_t(x)]];
    }
    // Keep the source's pixel format where it is a direct one.
    if (source.format() != format && source.format() != QImage::Format_Indexed8 &&
        source.format() != QImage::Format_Mono && source.format() != QImage::Format_MonoLSB)
        return target.convertToFormat(source.format());
    // Sources already in the working format end here, and so do indexed and one-bit ones, which
    // come back as 32-bit images.
    return target;
}

QImage StretchFrameBitmap(TECResourceManager& resources, const QString& name, int width, int cx2, int ry, int cx1,
                          int height)
{
    if (!resources.ResourceExists(name))
        return {};
    return StretchFrameImage(resources.GetGPBitmap(name), width, cx2, ry, cx1, height);
}

QImage LoadPageThumbBackBmp(TECResourceManager& resources, bool photoBook, bool selectionColourGiven,
                            bool dvdShowProduct, QSize viewThumb, const TPageThumbGeometry& geometry)
{
    if (dvdShowProduct)
        return {};
    try {
        // With the default offsets 2 and 1, a 100 x 80 view thumbnail gives a 104 x 83 background
        // with stretch columns 2 and 4 and stretch row 1. The frame picture must then be at least
        // 5 pixels wide and 2 high, or the result is null.
        return StretchFrameBitmap(resources, PageThumbBackSource(photoBook, selectionColourGiven), viewThumb.width() + 4,
                                  geometry.OffsetX + 2, geometry.OffsetY, geometry.OffsetX,
                                  viewThumb.height() + geometry.OffsetY + 2);
    } catch (const std::exception& e) {
        SetLastWOCError(1, "Base_PhotoBook_2_0.TPhotoBookBase.LoadPageThumbBackBmp", e.what());
        return {};
    }
}

QRect PageThumbTargetRect(bool pageArea, const QRect& areaRect, QSize pageAreaSize, const TPageThumbGeometry& geometry)
{
    // An empty page area also takes the whole page rectangle, which avoids dividing by zero below.
    if (pageArea || pageAreaSize.width() <= 0 || pageAreaSize.height() <= 0)
        return {geometry.OffsetX, geometry.OffsetY, geometry.ThumbWidth, geometry.ThumbHeight};
    const double sx = double(geometry.ThumbWidth) / pageAreaSize.width();
    const double sy = double(geometry.ThumbHeight) / pageAreaSize.height();
    // Rounds halves to the even neighbour in the default rounding mode. At a scale of 0.125,
    // widths of 396 and 404 give 49.5 and 50.5, and both become 50. Position and size are rounded
    // separately.
    const auto round = [](double v) { return int(std::nearbyint(v)); };
    return {round(areaRect.left() * sx) + geometry.OffsetX, round(areaRect.top() * sy) + geometry.OffsetY,
            round(areaRect.width() * sx), round(areaRect.height() * sy)};
}

void CopyAreaToThumbnail(QImage& thumbnail, const QImage& area, const QRect& target, const TPageThumbGeometry& geometry,
                         std::optional<QColor> selectionColour)
{
    if (thumbnail.isNull())
        return;
    QPainter painter(&thumbnail);
    if (selectionColour) {
        QPen pen(*selectionColour);
        pen.setWidth(2);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // A 2-pixel pen is centred on its path, so a path one pixel inside the edge fills exactly
        // the outer two pixels. The frame is drawn before the clip is set, otherwise the right and
        // bottom margins would cut it off.
        painter.drawRect(QRectF(thumbnail.rect()).adjusted(1, 1, -1, -1));
    }
    // Tested after the frame is drawn, so a selected thumbnail shows its frame even without a
    // painted area.
    if (area.isNull() || target.isEmpty())
        return;
    painter.setClipRect(QRect(0, 0, thumbnail.width() - geometry.MarginRight, thumbnail.height() - geometry.MarginBottom));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The area is scaled to the target size beforehand, so drawing it needs no further stretching.
    painter.drawImage(target, area.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

TShownPageLook GetShownPageLook(bool photoBook, bool calendar, bool coverEditable, bool firstPage, bool hasCutAreaLegend)
{
    TShownPageLook look;
    // With a legend the two parts add up: an editable cover on the first page gives 40. Without
    // one, coverEditable has no effect.
    if (hasCutAreaLegend)
        look.FooterHeight = (coverEditable ? 20 : 0) + (firstPage ? 20 : 0);
    else
        look.FooterHeight = firstPage ? 20 : 0;
    if (!photoBook && !calendar)
        look.FooterHeight = 0;
    look.EmptyTextPlaceholder = photoBook && firstPage ? QStringLiteral("Your title") : QStringLiteral("Your text");
    return look;
}

TOverlaySettings ReadOverlaySettings(const TSettingsList& settings)
{
    TOverlaySettings s;
    const auto alpha = [&](const QByteArray& key) {
        // Clamping first keeps the result within 0 to 255 whatever the setting holds; 1.5 gives
        // 255.
        return int(std::nearbyint(std::clamp(ReadFloatSetting(settings, key, 0.7), 0.0, 1.0) * 255));
    };
    s.DrawOwn = ReadBoolSetting(settings, "pb_overlay_draw_own", true);
    s.Colour = uint32_t(ReadIntSetting(settings, "pb_overlay_color", 12566463));
    s.Alpha = alpha("pb_overlay_alpha");
    s.SeparatorColour = uint32_t(ReadIntSetting(settings, "pb_separator_color", 14540253));
    s.SeparatorAlpha = alpha("pb_separator_alpha");
    s.SeparatorWidth = ReadIntSetting(settings, "pb_separator_width", 1);
    return s;
}

TOverlayPicture ChooseOverlayPicture(bool cover, bool leftPage, const TOverlayPictures& available)
{
    // A cover never falls back to an inner page picture.
    if (cover)
        return available.Cover ? TOverlayPicture::Cover : TOverlayPicture::None;
    if (!available.Page)
        return TOverlayPicture::None;
    if (leftPage && available.PageLeft)
        return TOverlayPicture::PageLeft;
    if (!leftPage && available.PageRight)
        return TOverlayPicture::PageRight;
    return TOverlayPicture::Page;
}

} // namespace woc
