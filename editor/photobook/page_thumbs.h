#pragma once
// The photo book editor's page thumbnails and the pictures it paints over the designer: page
// captions, the problem marks with their hints, the thumbnail background stretched from a small
// frame picture, the copy of a painted area into its thumbnail, the footer and placeholder of a
// shown page, and the choice of the overlay picture.
//
// These are the controller's pieces that need no controller: each takes what it reads as
// arguments, so the controller calls them with its fields and the tests with small fixtures.

#include "app/core/app_settings.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QLocale>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>

#include <map>
#include <optional>

namespace woc {

class TECResourceManager;
class TMultiPageDef;
class TProductItem;

// ---- Captions ----

struct TPageCaptionSource {
    QString OwnCaption;        // the page's own caption
    QString DocumentPageName;  // the document's name for the page's index
    bool MultiPageDesignedProduct = false;
    int CalendarStartMonth = 1; // 1 = January
    QString TitleText;         // the resource text "Title", decoded
};
// The caption of page `index`: its own, else the document's page name; for a multi-page designed
// product the title page and then the months from the calendar's start month.
QString GetPageCaption(const TPageCaptionSource& source, int index, const QLocale& locale = QLocale());
// The month the first month page is named after: a calendar document's own start month (its
// "Start month" parameter), else the product's (which a designed calendar's start-month choice
// sets); January when neither names a month.
int CalendarCaptionStartMonth(const TMultiPageDef& document, const TProductItem* product);

// ---- Page icons ----

// Pictures of the design resources by name, for page icons: looked up by the exact name; a miss
// loads the picture once and keeps it (a missing or unreadable one as a null image, so it is
// not read again at every paint).
class TBitmapCache {
public:
    explicit TBitmapCache(TECResourceManager& resources) : m_resources(resources) {}
    const QImage& GetCachedBitmap(const QString& name);
    int Count() const { return int(m_bitmaps.size()); }
    void Clear() { m_bitmaps.clear(); }

private:
    TECResourceManager& m_resources;
    std::map<QString, QImage> m_bitmaps;
};

// ---- Problem marks ----

// Warning flags of a page (the model's): 1 a photo of lower quality, 2 a text with a warning, 4 a
// print area's own background photo of lower quality.
enum TPageWarning : int { pwLowQualityPhoto = 1, pwTextCut = 2, pwLowQualityBackground = 4 };

struct TPageThumbProblems {
    int OverlayIndex = -1; // 1 the warning overlay, -1 none
    QString Hint;
};
TPageThumbProblems GetPageThumbProblems(int warningFlags);

// ---- Thumbnail background ----

// The frame picture of the page thumbnails: with or without the selection colour, for photo books
// or the other documents ("_nf").
QString PageThumbBackSource(bool photoBook, bool selectionColourGiven);

// Stretches a small frame picture to W x H: three rows (above ry, row ry, below) and five columns
// (left of cx1, cx1, between, cx2, right of cx2). The fixed parts keep their size, row ry fills
// the height between, column cx1 the smaller half of the width left (rounded toward zero) and
// column cx2 the rest. Pixels outside every part stay black.
QImage StretchFrameImage(const QImage& source, int width, int cx2, int ry, int cx1, int height);
// The same over a design resource; null when the resource is missing or does not decode.
QImage StretchFrameBitmap(TECResourceManager& resources, const QString& name, int width, int cx2, int ry, int cx1,
                          int height);

struct TPageThumbGeometry {
    int ThumbWidth = 0;   // of one page inside a thumbnail
    int ThumbHeight = 0;
    int OffsetX = 2;
    int OffsetY = 1;
    int MarginRight = 2;
    int MarginBottom = 2;
};
// The background of the page thumbnails for a view whose thumbnails are `viewThumb` large; null
// for a designed DVD show product and on any failure (then recorded as the last error).
QImage LoadPageThumbBackBmp(TECResourceManager& resources, bool photoBook, bool selectionColourGiven,
                            bool dvdShowProduct, QSize viewThumb, const TPageThumbGeometry& geometry);

// ---- Area copies ----

// Where a painted area lands in its page's thumbnail: the whole page rectangle for the page area,
// a print area scaled by the thumbnail's size over the page area's size (rounded) and shifted.
QRect PageThumbTargetRect(bool pageArea, const QRect& areaRect, QSize pageAreaSize, const TPageThumbGeometry& geometry);
// Stretches the painted area into the thumbnail (smoothly), clipped to the thumbnail less its
// right and bottom margins; with a selection colour a 2-pixel frame of it runs along the edge.
void CopyAreaToThumbnail(QImage& thumbnail, const QImage& area, const QRect& target, const TPageThumbGeometry& geometry,
                         std::optional<QColor> selectionColour);

// ---- The shown page ----

struct TShownPageLook {
    int FooterHeight = 0;
    QString EmptyTextPlaceholder;
};
TShownPageLook GetShownPageLook(bool photoBook, bool calendar, bool coverEditable, bool firstPage, bool hasCutAreaLegend);

// ---- Overlays ----

struct TOverlaySettings {
    bool DrawOwn = true;
    uint32_t Colour = 12566463;          // 0x00BBGGRR
    int Alpha = 178;                     // 0.7 x 255, rounded half to even
    uint32_t SeparatorColour = 14540253;
    int SeparatorAlpha = 178;
    int SeparatorWidth = 1;
};
TOverlaySettings ReadOverlaySettings(const TSettingsList& settings);

enum class TOverlayPicture { None, Cover, Page, PageLeft, PageRight };
struct TOverlayPictures {
    bool Cover = false, Page = false, PageLeft = false, PageRight = false;
};
// Which overlay picture a page gets when the overlay is not drawn by the editor itself: the cover
// picture on a cover; on inner pages nothing without the page picture, else the side's own
// picture when there is one.
TOverlayPicture ChooseOverlayPicture(bool cover, bool leftPage, const TOverlayPictures& available);

} // namespace woc
