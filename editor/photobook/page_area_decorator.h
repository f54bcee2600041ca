#pragma once
// The binding and border decoration around the page the designer shows: corner pieces, side
// borders and top and bottom pieces that make the page look bound (a photo book, or a calendar
// with its own set). The pictures are read once per book format; painting only scales them into
// the margin the designer leaves around the page, whose size GetExtraSpace gives.

#include <QImage>
#include <QRectF>
#include <QString>

#include <array>
#include <vector>

class QPainter;

namespace woc {

class TPageDef;
class TProductDesigner;

// The places of a decoration set. The inner set leaves the two top borders empty; the calendar
// set has only the inner set's first eight places.
enum class TDecorationPiece : int {
    TopMiddle,
    BottomMiddle,
    TopLeftCorner,
    TopRightCorner,
    BottomLeftCorner,
    BottomRightCorner,
    LeftBorder,
    RightBorder,
    TopLeftBorder,
    TopRightBorder,
    BottomLeftBorder,
    BottomRightBorder,
};
constexpr int kDecorationPieceCount = 12;
using TDecorationSizes = std::array<QSize, kDecorationPieceCount>;

struct TDecorationPlacement {
    TDecorationPiece Piece;
    QRectF Rect;
    bool operator==(const TDecorationPlacement&) const = default;
};

// What the designer gives the geometry: its pixels per millimetre, the zoom and its margins in
// picture pixels.
struct TDecorationScale {
    double PixelPerMM = 1.0;
    double Zoom = 1.0;
    int ExtraSpaceW = 0;
    int ExtraSpaceH = 0;
};

// The destination of every present piece around the page rectangle, in drawing order. Pieces
// with an empty size are left out. A calendar set without a top or bottom middle counts its
// height as 0.
std::vector<TDecorationPlacement> DecorationPlacements(const TDecorationSizes& sizes, bool calendar,
                                                       const QRectF& page, const TDecorationScale& scale);

// The margin a calendar's pieces take around a page of that size, in the designer's unzoomed
// pixels (its extra space): the width beside the page, the height above and below it. The
// calendar's pieces grow with the page, so the margin does too.
QSize CalendarDecorationRoom(const TDecorationSizes& sizes, const QSizeF& pageMillimetres, double pixelPerMM);

// A binding name as a folder: trimmed, empty as "HC"; a name that is not one plain path
// component (a separator, "." or "..") is refused and "HC" used instead.
QString DecorationBindingFolder(const QString& binding);

class TPageAreaDecorator {
public:
    // `folder` holds the pictures ("Images/PhotoBook/" of the data folder); those of the
    // binding's subfolder win.
    TPageAreaDecorator(const QString& folder, bool calendar, const QString& binding);

    // The margin the decoration needs, in picture pixels (0 without pictures).
    void GetExtraSpace(bool cover, int& height, int& width) const;

    // Paints around the page rectangle (screen pixels) of `page` (null: the designer's current
    // page); `zoom` -1 takes the designer's scale.
    void Paint(TProductDesigner* designer, QPainter& painter, int left, int top, int width, int height,
               TPageDef* page = nullptr, double zoom = -1) const;

    bool IsCalendar() const { return m_calendar; }
    // The file found for a piece (empty when none) and its picture (null when none).
    const QString& FileOf(bool cover, TDecorationPiece piece) const { return Set(cover).Files[size_t(piece)]; }
    const QImage& PictureOf(bool cover, TDecorationPiece piece) const { return Set(cover).Pictures[size_t(piece)]; }
    TDecorationSizes SizesOf(bool cover) const;

private:
    struct TPieceSet {
        std::array<QString, kDecorationPieceCount> Files;
        std::array<QImage, kDecorationPieceCount> Pictures;
    };
    const TPieceSet& Set(bool cover) const { return cover ? m_cover : m_inner; }
    QString ResolveFile(const QString& name) const;
    void Load(TPieceSet& set, TDecorationPiece piece, const char* name);
    static void MirrorFrom(TPieceSet& set, TDecorationPiece target, TDecorationPiece source);

    QString m_folder;
    QString m_binding;
    bool m_calendar;
    TPieceSet m_inner;
    TPieceSet m_cover;
};

} // namespace woc
