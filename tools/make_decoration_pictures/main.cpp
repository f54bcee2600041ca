// Draws the page decoration pictures: the stacked page edges at the right of a photo book page
// (border and corners; the editor mirrors them for the left), the binding's shadow at the top
// and bottom middle, a cover set with a thicker board, and a hard-cover ("HC") variant with a
// darker board. For calendars: the wire binding over the top and a soft shadow at the side and
// bottom. Beside them the editor's two small marks: the warning overlay of a page thumbnail
// (PageThumbWarning.bmp, on the image lists' fuchsia key colour) and the legend swatch of the cut
// area under the designer, solid and hatched (CutAreaLegend.png, CutAreaLegendForward.png).
// Deterministic: the same files on every run.
#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

bool Save(const QImage& image, const QString& file)
{
    if (image.save(file, "PNG"))
        return true;
    std::fprintf(stderr, "make_decoration_pictures: cannot write %s\n", qPrintable(file));
    return false;
}

QImage Blank(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

// Page edges running down: from the page (x 0) outwards, thin light and dark lines fading out.
QImage PageEdges(int width, int height, QColor board, int boardWidth)
{
    QImage image = Blank(width, height);
    for (int x = 0; x < width; ++x) {
        QColor colour;
        if (x >= width - boardWidth)
            colour = board;
        else {
            const int level = (x % 2 == 0) ? 245 : 215;
            colour = QColor(level, level, level - 6);
        }
        for (int y = 0; y < height; ++y)
            image.setPixelColor(x, y, colour);
    }
    return image;
}

// A corner of the page edges: the edges bent round towards the top (top) or bottom.
QImage EdgeCorner(int width, int height, QColor board, int boardWidth, bool top)
{
    QImage edges = PageEdges(width, height, board, boardWidth);
    QImage image = Blank(width, height);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    const QRectF rounded(-width, top ? 0 : -height, 2.0 * width, 2.0 * height);
    clip.addRoundedRect(rounded, width * 0.6, height * 0.6);
    painter.setClipPath(clip);
    painter.drawImage(0, 0, edges);
    return image;
}

// The binding's shadow in the middle of the spread: darkest at the centre line.
QImage Gutter(int width, int height, int darkest)
{
    QImage image = Blank(width, height);
    for (int x = 0; x < width; ++x) {
        const double distance = std::abs(x - (width - 1) / 2.0) / (width / 2.0);
        const int alpha = int(darkest * (1.0 - distance) * (1.0 - distance));
        for (int y = 0; y < height; ++y)
            image.setPixelColor(x, y, QColor(40, 30, 20, alpha));
    }
    return image;
}

// A band of board colour along the cover's top or bottom.
QImage Board(int width, int height, QColor board)
{
    QImage image = Blank(width, height);
    image.fill(board);
    return image;
}

// A soft shadow falling away from the page: across (vertical band) or down.
QImage Shadow(int width, int height, bool across)
{
    QImage image = Blank(width, height);
    const int extent = across ? width : height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double t = double(across ? x : y) / std::max(1, extent - 1);
            image.setPixelColor(x, y, QColor(0, 0, 0, int(90 * (1.0 - t) * (1.0 - t))));
        }
    return image;
}

// The calendar's wire binding: loops at an even pitch over a thin shadow line.
QImage WireBinding(int width, int height)
{
    QImage image = Blank(width, height);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 0, 0, 60), 2));
    painter.drawLine(QPointF(0, height - 2), QPointF(width, height - 2));
    const int pitch = 12;
    for (int x = pitch / 2; x < width; x += pitch) {
        painter.setPen(QPen(QColor(90, 92, 96), 2.2));
        painter.drawArc(QRectF(x - 3, 2, 6, height - 4), 0, 180 * 16);
        painter.setPen(QPen(QColor(40, 40, 40), 1.5));
        painter.drawEllipse(QPointF(x, height - 5), 1.6, 1.6);
    }
    return image;
}

// A yellow warning triangle with an exclamation mark, on fuchsia (the key colour an image list
// reads as transparent): BMP has no alpha.
QImage ThumbWarning(int size)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 255));
    QPainter painter(&image);
    QPainterPath triangle;
    triangle.moveTo(size / 2.0, 1);
    triangle.lineTo(size - 1, size - 1);
    triangle.lineTo(1, size - 1);
    triangle.closeSubpath();
    painter.fillPath(triangle, QColor(250, 200, 30));
    painter.setPen(QPen(QColor(120, 80, 0), 1));
    painter.drawPath(triangle);
    painter.fillRect(QRect(size / 2 - 1, size / 3, 2, size / 3), QColor(40, 30, 0));
    painter.fillRect(QRect(size / 2 - 1, size - 4, 2, 2), QColor(40, 30, 0));
    return image;
}

// The legend of the cut area: a swatch of the overlay (solid, or hatched forward diagonal) with
// the cut line on its inner edge.
QImage CutAreaLegend(bool hatched)
{
    const int width = 28;
    const int height = 16;
    QImage image = Blank(width, height);
    QPainter painter(&image);
    const QRect swatch(1, 1, width - 2, height - 2);
    painter.fillRect(swatch, QColor(0xEF, 0xEF, 0xEF, 80));
    if (hatched)
        painter.fillRect(swatch, QBrush(QColor(128, 128, 128, 200), Qt::FDiagPattern));
    else
        painter.fillRect(swatch, QColor(128, 128, 128, 140));
    painter.setPen(QPen(QColor(200, 40, 40), 1, Qt::DashLine));
    painter.drawLine(QPoint(width - 2, 1), QPoint(width - 2, height - 2));
    painter.setPen(QPen(QColor(90, 90, 90), 1));
    painter.drawRect(swatch.adjusted(0, 0, -1, -1));
    return image;
}

struct TBookLook {
    QColor Board;
    int BoardWidth;
};

bool WriteBookSet(const QDir& folder, const TBookLook& look)
{
    bool ok = true;
    const auto save = [&](const QImage& image, const char* name) {
        ok = Save(image, folder.filePath(QString::fromLatin1(name))) && ok;
    };
    // The inner pages: edges 16 pixels wide, the binding in the middle.
    save(PageEdges(16, 64, look.Board, look.BoardWidth), "Photobook_RBorder.png");
    save(EdgeCorner(16, 16, look.Board, look.BoardWidth, true), "Photobook_RTCorner.png");
    save(EdgeCorner(16, 16, look.Board, look.BoardWidth, false), "Photobook_RBCorner.png");
    save(Gutter(32, 12, 110), "Photobook_TMid.png");
    save(Gutter(32, 16, 110), "Photobook_BMid.png");
    save(Board(32, 16, look.Board.lighter(115)), "Photobook_BLBorder.png");
    // The cover: the board all round, the spine at the middle.
    save(PageEdges(20, 64, look.Board, 20 - 4), "Photobook_CRBorder.png");
    save(EdgeCorner(20, 20, look.Board, 20 - 4, true), "Photobook_CRTCorner.png");
    save(EdgeCorner(20, 20, look.Board, 20 - 4, false), "Photobook_CRBCorner.png");
    save(Gutter(24, 20, 160), "Photobook_CTMid.png");
    save(Gutter(24, 20, 160), "Photobook_CBMid.png");
    save(Board(32, 20, look.Board), "Photobook_CLTBorder.png");
    save(Board(32, 20, look.Board), "Photobook_CRTBorder.png");
    save(Board(32, 20, look.Board), "Photobook_CBLBorder.png");
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_decoration_pictures <data folder>\n");
        return 2;
    }
    const QDir data(QString::fromLocal8Bit(argv[1]));
    for (const char* path : {"Images/PhotoBook/HC", "Images/Calendar"})
        data.mkpath(QString::fromLatin1(path));
    bool ok = WriteBookSet(QDir(data.filePath(QStringLiteral("Images/PhotoBook"))), {QColor(200, 196, 188), 2});
    ok = WriteBookSet(QDir(data.filePath(QStringLiteral("Images/PhotoBook/HC"))), {QColor(60, 64, 72), 3}) && ok;

    const QDir photoBook(data.filePath(QStringLiteral("Images/PhotoBook")));
    ok = Save(CutAreaLegend(false), photoBook.filePath(QStringLiteral("CutAreaLegend.png"))) && ok;
    ok = Save(CutAreaLegend(true), photoBook.filePath(QStringLiteral("CutAreaLegendForward.png"))) && ok;
    const QString warning = data.filePath(QStringLiteral("Images/PageThumbWarning.bmp"));
    if (!ThumbWarning(16).save(warning, "BMP")) {
        std::fprintf(stderr, "make_decoration_pictures: cannot write %s\n", qPrintable(warning));
        ok = false;
    }

    const QDir calendar(data.filePath(QStringLiteral("Images/Calendar")));
    ok = Save(WireBinding(480, 18), calendar.filePath(QStringLiteral("Calendar_TMid.png"))) && ok;
    ok = Save(Shadow(480, 8, false), calendar.filePath(QStringLiteral("Calendar_BMid.png"))) && ok;
    ok = Save(Shadow(8, 320, true), calendar.filePath(QStringLiteral("Calendar_RBorder.png"))) && ok;
    ok = Save(Shadow(8, 8, true), calendar.filePath(QStringLiteral("Calendar_BRCorner.png"))) && ok;
    return ok ? 0 : 1;
}
