/*
 * Frames a page on screen with the pictures of a binding, in a photo book or a calendar style. The
 * constructor loads the pieces from files and then derives the mirrored ones, so painting reads
 * only what is in memory. Paint passes the sizes of the loaded pieces to DecorationPlacements,
 * which works out one rectangle per piece from numbers alone, and draws the pictures into these
 * rectangles. A piece without a picture has an empty size and drops out at that point, so an
 * incomplete set of files still paints. The room needed around the page is computed from the same
 * sizes.
 */
#include "editor/photobook/page_area_decorator.h"

#include "editor/designer/product_designer.h"
#include "foundation/log/log.h"
#include "foundation/resources/ec_resource_manager.h"
#include "model/calendar/calendar_document.h"
#include "model/pages/page_def.h"

#include <QDir>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace woc {

namespace {

using P = TDecorationPiece;

struct TPieceFile {
    P Piece;
    const char* Name;
};

// Inner pages have no top left or top right border file: those two pieces stay empty and
// DecorationPlacements leaves them out.
constexpr TPieceFile kPhotoBookInner[] = {
    {P::TopMiddle, "Photobook_TMid.png"},          {P::TopLeftCorner, "Photobook_LTCorner.png"},
    {P::TopRightCorner, "Photobook_RTCorner.png"}, {P::BottomMiddle, "Photobook_BMid.png"},
    {P::BottomLeftCorner, "Photobook_LBCorner.png"}, {P::BottomRightCorner, "Photobook_RBCorner.png"},
    {P::BottomRightBorder, "Photobook_BRBorder.png"}, {P::BottomLeftBorder, "Photobook_BLBorder.png"},
    {P::LeftBorder, "Photobook_LBorder.png"},      {P::RightBorder, "Photobook_RBorder.png"},
};
// The cover alone fills the top left and top right borders. They are not in kMirrors, so each
// comes from its own file.
constexpr TPieceFile kPhotoBookCover[] = {
    {P::TopMiddle, "Photobook_CTMid.png"},           {P::TopLeftBorder, "Photobook_CLTBorder.png"},
    {P::TopRightBorder, "Photobook_CRTBorder.png"},  {P::TopLeftCorner, "Photobook_CLTCorner.png"},
    {P::TopRightCorner, "Photobook_CRTCorner.png"},  {P::BottomMiddle, "Photobook_CBMid.png"},
    {P::BottomLeftCorner, "Photobook_CLBCorner.png"}, {P::BottomRightCorner, "Photobook_CRBCorner.png"},
    {P::BottomRightBorder, "Photobook_CBRBorder.png"}, {P::BottomLeftBorder, "Photobook_CBLBorder.png"},
    {P::LeftBorder, "Photobook_CLBorder.png"},       {P::RightBorder, "Photobook_CRBorder.png"},
};
constexpr TPieceFile kCalendar[] = {
    {P::TopMiddle, "Calendar_TMid.png"},           {P::TopLeftCorner, "Calendar_TLCorner.png"},
    {P::TopRightCorner, "Calendar_TRCorner.png"},  {P::BottomMiddle, "Calendar_BMid.png"},
    {P::BottomLeftCorner, "Calendar_BLCorner.png"}, {P::BottomRightCorner, "Calendar_BRCorner.png"},
    {P::BottomRightBorder, "Calendar_BRBorder.png"}, {P::BottomLeftBorder, "Calendar_BLBorder.png"},
    {P::LeftBorder, "Calendar_LBorder.png"},       {P::RightBorder, "Calendar_RBorder.png"},
};

// Left pieces are right pieces turned over, except at the bottom border, where it is the other
// way round.
constexpr std::pair<P, P> kMirrors[] = {
    {P::TopLeftCorner, P::TopRightCorner},
    {P::BottomLeftCorner, P::BottomRightCorner},
    {P::LeftBorder, P::RightBorder},
    {P::BottomRightBorder, P::BottomLeftBorder},
};

const QString kDefaultBinding = QStringLiteral("HC");

} // namespace

// The order of the result is the paint order: where rectangles overlap, the later piece covers the
// earlier one. The rectangles lie around the page, in the units of the page rectangle.
std::vector<TDecorationPlacement> DecorationPlacements(const TDecorationSizes& sizes, bool calendar,
                                                       const QRectF& page, const TDecorationScale& scale)
{
    const auto size = [&](P piece) { return sizes[size_t(piece)]; };
    const double ppmm = scale.PixelPerMM > 0 ? scale.PixelPerMM : 1.0;
    // Picture pixels to screen units by way of millimetres: 300 pixels at 10 per millimetre and
    // zoom 2 give 60.
    const auto toScreen = [&](double pixels) { return pixels / ppmm * scale.Zoom; };
    const double left = page.left(), top = page.top(), width = page.width(), height = page.height();

    std::vector<TDecorationPlacement> placed;
    // Skips pieces without a picture, so callers may place every piece unconditionally.
    const auto place = [&](P piece, double x, double y, double w, double h) {
        if (!size(piece).isEmpty())
            placed.push_back({piece, QRectF(x, y, w, h)});
    };

    if (calendar) {
        // The top and bottom pieces span the page at their own aspect ratio, the sides its height.
        const auto spanHeight = [&](P piece) {
            const double screenWidth = toScreen(size(piece).width());
            return screenWidth > 0 ? toScreen(size(piece).height()) * width / screenWidth : 0.0;
        };
        // The scale cancels out in spanHeight: a piece of 1000 x 50 pixels over a page 400 wide
        // becomes 20 high at any zoom.
        const double topH = spanHeight(P::TopMiddle);
        const double botH = spanHeight(P::BottomMiddle);
        const double sideHeight = toScreen(size(P::RightBorder).height());
        // The right border sets the width of both sides and of all four corners, so the left
        // column matches the right. Without a right border the width is 0.
        const double sideW = sideHeight > 0 ? toScreen(size(P::RightBorder).width()) * height / sideHeight : 0.0;
        place(P::TopMiddle, left, top - topH, width, topH);
        place(P::BottomMiddle, left, top + height, width, botH);
        place(P::TopLeftCorner, left - sideW, top - topH, sideW, topH);
        place(P::BottomLeftCorner, left - sideW, top + height, sideW, botH);
        place(P::TopRightCorner, left + width, top - topH, sideW, topH);
        place(P::BottomRightCorner, left + width, top + height, sideW, botH);
        place(P::RightBorder, left + width, top, sideW, height);
        place(P::LeftBorder, left - sideW, top, sideW, height);
        return placed;
    }

    // Halves round to even, as the default rounding mode does.
    const double ew = std::nearbyint(toScreen(scale.ExtraSpaceW));
    const double eh = std::nearbyint(toScreen(scale.ExtraSpaceH));
    const double topH = toScreen(size(P::TopMiddle).height());
    const double botW = toScreen(size(P::BottomMiddle).width());
    // A top piece more than twice as wide as the bottom one runs along the page, half the extra
    // space short at each end: page width 400 and ew 20 give 380, starting at 10. A narrower one
    // is centred at the width of the bottom piece. With no bottom piece, any top piece counts as
    // wide.
    if (size(P::TopMiddle).width() > 2 * size(P::BottomMiddle).width())
        place(P::TopMiddle, left + ew / 2, top - topH, width - ew, topH);
    else
        place(P::TopMiddle, left + width / 2 - botW / 2, top - topH, botW, topH);
    place(P::BottomMiddle, left + width / 2 - botW / 2, top + height, botW, eh);
    // Corners and borders take their size from the extra space, not from their own pictures. Those
    // at the top start level with the top middle piece, so they end at the page edge only when eh
    // equals topH.
    place(P::TopLeftCorner, left - ew, top - topH, ew, eh);
    place(P::BottomLeftCorner, left - ew, top + height, ew, eh);
    place(P::TopRightCorner, left + width, top - topH, ew, eh);
    place(P::BottomRightCorner, left + width, top + height, ew, eh);
    // What the centred bottom piece leaves on either side: page width 400 and botW 40 give 180,
    // and the right half starts at 220.
    const double halfSide = width / 2 - botW / 2;
    place(P::TopLeftBorder, left, top - topH, halfSide, eh);
    place(P::TopRightBorder, left + width / 2 + botW / 2, top - topH, halfSide, eh);
    place(P::BottomLeftBorder, left, top + height, halfSide, eh);
    place(P::BottomRightBorder, left + width / 2 + botW / 2, top + height, halfSide, eh);
    place(P::RightBorder, left + width, top, ew, height);
    place(P::LeftBorder, left - ew, top, ew, height);
    return placed;
}

// Returns the room beside the page on one side and the larger of the rooms above and below.
// Rounded up so that no fraction is cut off: a piece of 840 x 31 pixels over a width of 420 needs
// 15.5, thus 16.
QSize CalendarDecorationRoom(const TDecorationSizes& sizes, const QSizeF& pageMillimetres, double pixelPerMM)
{
    const double width = pageMillimetres.width() * pixelPerMM;
    const double height = pageMillimetres.height() * pixelPerMM;
    // As DecorationPlacements spans them: top and bottom across the width, the sides down the height.
    const auto across = [&](P piece) {
        const QSize size = sizes[size_t(piece)];
        return size.width() > 0 ? size.height() * width / size.width() : 0.0;
    };
    const QSize side = sizes[size_t(P::RightBorder)];
    const double beside = side.height() > 0 ? side.width() * height / side.height() : 0.0;
    return QSize(int(std::ceil(beside)), int(std::ceil(std::max(across(P::TopMiddle), across(P::BottomMiddle)))));
}

// The result is one folder name, never a path: an empty name, a dot name or one with a slash or
// backslash gives the default binding.
QString DecorationBindingFolder(const QString& binding)
{
    const QString name = binding.trimmed();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return kDefaultBinding;
    return name;
}

TPageAreaDecorator::TPageAreaDecorator(const QString& folder, bool calendar, const QString& binding)
    : m_folder(folder), m_binding(DecorationBindingFolder(binding)), m_calendar(calendar)
{
    if (calendar) {
        LogMessage("assigning calendar bindings");
        for (const TPieceFile& file : kCalendar)
            Load(m_inner, file.Piece, file.Name);
    } else {
        for (const TPieceFile& file : kPhotoBookInner)
            Load(m_inner, file.Piece, file.Name);
        for (const TPieceFile& file : kPhotoBookCover)
            Load(m_cover, file.Piece, file.Name);
    }
    // Must follow the loading, as it copies from pictures already in the set.
    for (const auto& [target, source] : kMirrors) {
        MirrorFrom(m_inner, target, source);
        if (!calendar)
            MirrorFrom(m_cover, target, source);
    }
}

// The binding's folder comes first, then the common one. This is decided file by file, so a
// binding may hold just the pieces that differ. Empty when neither has the file.
QString TPageAreaDecorator::ResolveFile(const QString& name) const
{
    const QString inBinding = FindInFolderIgnoringCase(m_folder, m_binding + QLatin1Char('/') + name);
    return inBinding.isEmpty() ? FindInFolderIgnoringCase(m_folder, name) : inBinding;
}

void TPageAreaDecorator::Load(TPieceSet& set, TDecorationPiece piece, const char* name)
{
    const QString file = ResolveFile(QString::fromLatin1(name));
    set.Files[size_t(piece)] = file;
    if (!file.isEmpty())
        set.Pictures[size_t(piece)].load(file);
}

// Flips left to right. Without a source picture the target stays as loaded.
void TPageAreaDecorator::MirrorFrom(TPieceSet& set, TDecorationPiece target, TDecorationPiece source)
{
    const QImage& from = set.Pictures[size_t(source)];
    if (from.isNull())
        return;
    QImage& to = set.Pictures[size_t(target)];
    if (to.isNull())
        to = from;
    to = to.mirrored(true, false);
}

TDecorationSizes TPageAreaDecorator::SizesOf(bool cover) const
{
    TDecorationSizes sizes;
    const TPieceSet& set = Set(cover);
    for (size_t i = 0; i < sizes.size(); ++i)
        sizes[i] = set.Pictures[i].size();
    return sizes;
}

// In unscaled picture pixels; note that height comes before width.
void TPageAreaDecorator::GetExtraSpace(bool cover, int& height, int& width) const
{
    // A calendar has one set, the inner one, for every page.
    const bool coverSet = cover && !m_calendar;
    const TDecorationSizes sizes = SizesOf(coverSet);
    const auto at = [&](P piece) { return sizes[size_t(piece)]; };
    width = 0;
    for (P piece : {P::LeftBorder, P::RightBorder, P::TopLeftCorner, P::TopRightCorner, P::BottomLeftCorner,
                    P::BottomRightCorner})
        width = std::max(width, at(piece).width());
    // On a photo book cover the top middle piece does not count towards the height; the corners
    // and the bottom piece do.
    height = coverSet ? 0 : at(P::TopMiddle).height();
    for (P piece : {P::BottomMiddle, P::TopLeftCorner, P::TopRightCorner, P::BottomLeftCorner, P::BottomRightCorner})
        height = std::max(height, at(piece).height());
}

void TPageAreaDecorator::Paint(TProductDesigner* designer, QPainter& painter, int left, int top, int width, int height,
                               TPageDef* page, double zoom) const
{
    if (!designer)
        return;
    // Without any page the inner set is painted.
    if (!page)
        page = designer->GetCurrentPageDef();
    const TMultiPageDef* document = page ? page->GetDocument() : nullptr;
    const bool calendarDocument = dynamic_cast<const TCalendarDocument*>(document) != nullptr;
    // A calendar document gets the calendar placement even from a decorator built for photo books,
    // and then with its inner set, as cover is false for it.
    const bool calendar = m_calendar || calendarDocument;
    const bool cover = page && page->IsCover && !calendar;
    // A zoom of -1 stands for the designer's own scale.
    const TDecorationScale scale{designer->GetPixelPerMM(), zoom == -1 ? designer->GetScale() : zoom,
                                 designer->ExtraSpaceW, designer->ExtraSpaceH};
    const TPieceSet& set = Set(cover);
    const std::vector<TDecorationPlacement> placed =
        DecorationPlacements(SizesOf(cover), calendar, QRectF(left, top, width, height), scale);
    if (placed.empty())
        return;
    painter.save();
    // Nearest-neighbour scaling keeps the pieces' edges hard where they meet.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (const TDecorationPlacement& p : placed)
        painter.drawImage(p.Rect, set.Pictures[size_t(p.Piece)]);
    painter.restore();
}

} // namespace woc
