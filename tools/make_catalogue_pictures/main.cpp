// Draws the demo lab's small catalogue pictures, deterministically (the same bytes on every run):
//   MenuIcons/MyComputer.png, MyPictures.png, Clipboard.png   16 x 16, the picture source menu
//   Images/picture_added.png      16 x 16 with transparency: a picture already in the cart
//   Images/printeditor_shadow.png 24 x 24 with transparency: the prints box frame's shadow,
//                                 stretched by its 5-pixel borders (the middle stays clear)
//   Images/Import.jpg             120 x 90, the import page: a camera handing photos over
//   Images/Backgrounds/*.jpg      the stock backgrounds (cloth, wood, sand, sky) and Sky_thumb
//   Images/dvd_preview.png        480 x 400 with transparency: the DVD preview's television,
//                                 its black screen at (47, 40), 386 x 281, where the show plays
//   Products/PhotoBook*/SelectorIcon.png  96 x 96 with transparency: the photo book wizard's
//                                 format list, a closed book of the format's proportions
//   Images/Cards/birthday_red.jpg, birthday_blue.jpg  296 x 210, the greeting cards' page
//                                 backgrounds: a tinted ground with confetti along the edges
//   Images/Calendar/white_cover.jpg, black_cover.jpg  297 x 210, the wall calendar's cover
//                                 backgrounds: a plain ground with a thin frame
//   Masks/canvas_30x40.png, canvas_40x60.png, canvas_50x70.png  one pixel a millimetre of the
//                                 canvas page (400 x 300, 600 x 400, 700 x 500) with transparency:
//                                 the page's ground, clear over the front and shaded over the
//                                 band that wraps round the stretcher frame, with its fold lines
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include "../common/picture_noise.h"

namespace {

using woc::tools::Hash;

int Noise(int x, int y, int seed, int range)
{
    return int(Hash(uint32_t(y * 7919 + x) ^ uint32_t(seed * 104729)) % uint32_t(range));
}

int Clamp(int v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// Menu icons sit on the menu's white; drawn at 16 px with one-pixel lines.
QImage MenuIcon()
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

QImage MyComputer()
{
    QImage image = MenuIcon();
    QPainter p(&image);
    p.setPen(QColor(60, 60, 70));
    p.setBrush(QColor(200, 204, 212));
    p.drawRect(1, 1, 13, 10);   // the monitor's case
    p.fillRect(3, 3, 10, 7, QColor(70, 130, 200)); // its screen
    p.fillRect(4, 4, 4, 2, QColor(150, 195, 240)); // a reflection
    p.fillRect(6, 12, 4, 1, QColor(60, 60, 70));   // the neck
    p.fillRect(3, 13, 10, 2, QColor(120, 120, 130)); // the foot
    return image;
}

QImage MyPictures()
{
    QImage image = MenuIcon();
    QPainter p(&image);
    // A yellow folder with a landscape photo standing in it.
    p.setPen(QColor(150, 110, 20));
    p.setBrush(QColor(240, 200, 80));
    p.drawRect(0, 4, 15, 10);
    p.fillRect(1, 2, 5, 2, QColor(240, 200, 80));
    p.setPen(QColor(90, 90, 90));
    p.setBrush(Qt::white);
    p.drawRect(4, 5, 9, 7);
    p.fillRect(5, 6, 8, 3, QColor(120, 180, 235));  // sky
    p.fillRect(5, 9, 8, 3, QColor(80, 160, 70));    // meadow
    p.fillRect(10, 7, 2, 2, QColor(250, 220, 60));  // sun
    return image;
}

QImage Clipboard()
{
    QImage image = MenuIcon();
    QPainter p(&image);
    p.setPen(QColor(110, 70, 30));
    p.setBrush(QColor(190, 140, 80));
    p.drawRect(2, 2, 11, 13);                       // the board
    p.setPen(QColor(130, 130, 130));
    p.setBrush(Qt::white);
    p.drawRect(4, 4, 7, 9);                         // the sheet
    p.fillRect(5, 1, 5, 3, QColor(150, 150, 160));  // the clip
    p.fillRect(6, 6, 4, 3, QColor(100, 160, 220));  // a photo on the sheet
    p.fillRect(5, 10, 5, 1, QColor(170, 170, 170)); // a line of writing
    return image;
}

QImage PictureAdded()
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(20, 90, 30), 1.0));
    p.setBrush(QColor(60, 170, 70));
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(4.2, 8.3), QPointF(6.9, 11.0), QPointF(11.8, 5.2)}));
    return image;
}

// A soft shadow around a frame whose light falls from the top left: five rings at the top and
// left, seven at the right and bottom, growing darker towards the frame; the middle is clear so
// that the frame's own picture shows through when the borders are stretched around it.
QImage FrameShadow()
{
    const int size = 24;
    const int inner = 5;      // rings at the top and left
    const int outer = 7;      // rings at the right and bottom
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const bool middle = x >= inner && y >= inner && x < size - outer && y < size - outer;
            if (middle)
                continue;
            // Rings counted from the outside edge; where the two sides meet the darker right
            // and bottom rings win, so the frame seems lifted towards the top left.
            const int topLeftRing = std::min(x, y);
            const int bottomRightRing = std::min(size - 1 - x, size - 1 - y);
            const int alpha = bottomRightRing < outer && bottomRightRing <= topLeftRing + 1
                                  ? 13 + 14 * bottomRightRing
                                  : 18 + 18 * topLeftRing;
            image.setPixel(x, y, qRgba(0, 0, 0, Clamp(alpha)));
        }
    return image;
}

QImage ImportPicture()
{
    QImage image(120, 90, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient back(0, 0, 0, 90);
    back.setColorAt(0, QColor(236, 242, 248));
    back.setColorAt(1, QColor(205, 218, 232));
    p.fillRect(image.rect(), back);
    // The camera at the left.
    p.setPen(QPen(QColor(40, 40, 48), 1.5));
    p.setBrush(QColor(70, 72, 82));
    p.drawRoundedRect(QRectF(8, 34, 40, 28), 4, 4);
    p.drawRect(QRectF(14, 29, 10, 6));
    p.setBrush(QColor(30, 30, 36));
    p.drawEllipse(QPointF(30, 48), 10, 10);
    p.setBrush(QColor(90, 130, 190));
    p.drawEllipse(QPointF(30, 48), 5.5, 5.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(230, 240, 255, 200));
    p.drawEllipse(QPointF(28, 46), 1.8, 1.8);
    // The arrow carrying the photos over.
    p.setBrush(QColor(46, 125, 50));
    p.drawPolygon(QPolygonF({QPointF(52, 44), QPointF(64, 44), QPointF(64, 38), QPointF(74, 48),
                             QPointF(64, 58), QPointF(64, 52), QPointF(52, 52)}));
    // A fan of three photos at the right, each with a white border.
    const QColor skies[] = {QColor(240, 170, 90), QColor(120, 180, 235), QColor(110, 190, 120)};
    for (int i = 0; i < 3; ++i) {
        p.save();
        p.translate(96, 50);
        p.rotate(-14 + i * 14);
        p.setPen(QPen(QColor(150, 150, 150), 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(-14, -18, 28, 22));
        p.setPen(Qt::NoPen);
        p.setBrush(skies[i]);
        p.drawRect(QRectF(-12, -16, 24, 10));
        p.setBrush(QColor(70, 130, 60));
        p.drawRect(QRectF(-12, -6, 24, 8));
        p.restore();
    }
    return image;
}

// A flat-screen television on its stand; the screen is left black for the show's pictures.
QImage DVDPreview()
{
    QImage image(480, 400, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The stand: a neck and a foot with a soft shadow under it.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawEllipse(QRectF(150, 378, 180, 16));
    QLinearGradient metal(0, 340, 0, 392);
    metal.setColorAt(0, QColor(96, 100, 108));
    metal.setColorAt(1, QColor(52, 54, 60));
    p.setBrush(metal);
    p.drawRect(QRectF(226, 340, 28, 36));
    p.drawRoundedRect(QRectF(160, 372, 160, 14), 6, 6);
    // The case: dark, with a light edge along its top.
    QLinearGradient body(0, 16, 0, 350);
    body.setColorAt(0, QColor(58, 60, 66));
    body.setColorAt(1, QColor(30, 31, 35));
    p.setPen(QPen(QColor(20, 20, 24), 2));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(17, 17, 446, 330), 12, 12);
    p.setPen(QPen(QColor(120, 124, 132, 160), 1.5));
    p.drawLine(QPointF(32, 19), QPointF(448, 19));
    // The bezel around the screen, then the screen itself.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(14, 14, 16));
    p.drawRoundedRect(QRectF(41, 34, 398, 293), 4, 4);
    p.setBrush(Qt::black);
    p.drawRect(QRectF(47, 40, 386, 281));
    // The maker's bar below the screen: a power light and two buttons.
    p.setBrush(QColor(46, 125, 50));
    p.drawEllipse(QPointF(424, 337), 3, 3);
    p.setBrush(QColor(80, 82, 90));
    p.drawRoundedRect(QRectF(56, 333, 18, 6), 2, 2);
    p.drawRoundedRect(QRectF(80, 333, 18, 6), 2, 2);
    return image;
}

// Linen: warp and weft of slightly uneven threads in a warm off-white.
QImage Linen(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool warp = (x + y) % 2 == 0;
            const int thread = warp ? Noise(x, 0, 1, 14) : Noise(0, y, 2, 14);
            const int level = 200 + (warp ? 8 : 0) + thread + Noise(x, y, 3, 6);
            image.setPixel(x, y, qRgb(Clamp(level + 12), Clamp(level + 6), Clamp(level - 10)));
        }
    return image;
}

// Pine: vertical boards with wavy annual rings and a knot.
QImage Pine(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double dx = x - w * 0.6, dy = (y - h * 0.45) * 0.5;
            const double knot = std::exp(-(dx * dx + dy * dy) / 40.0);
            const double wave = x + 3.0 * std::sin(y / 9.0) + 14.0 * knot;
            const double ring = 0.5 + 0.5 * std::sin(wave * 0.9);
            const int seam = (x % 32 == 0) ? -40 : 0;
            const int base = int(200 - 45 * ring - 60 * knot) + seam + Noise(x, y, 4, 8);
            image.setPixel(x, y, qRgb(Clamp(base + 25), Clamp(base - 5), Clamp(base - 60)));
        }
    return image;
}

// Sand: fine grain over a soft diagonal ripple.
QImage Sand(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double ripple = std::sin((x + 2 * y) / 6.0);
            const int level = int(205 + 10 * ripple) + Noise(x, y, 5, 22) - 11;
            image.setPixel(x, y, qRgb(Clamp(level + 25), Clamp(level + 8), Clamp(level - 35)));
        }
    return image;
}

// Sky: a blue gradient with a few soft clouds.
QImage Sky(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient blue(0, 0, 0, h);
    blue.setColorAt(0, QColor(60, 120, 200));
    blue.setColorAt(1, QColor(165, 205, 240));
    p.fillRect(image.rect(), blue);
    p.setPen(Qt::NoPen);
    const struct { double x, y, r; } puffs[] = {{20, 20, 7}, {28, 17, 9}, {37, 21, 7}, {62, 40, 6},
                                                {70, 37, 8}, {78, 41, 6}};
    for (const auto& c : puffs) {
        QRadialGradient cloud(c.x, c.y, c.r);
        cloud.setColorAt(0, QColor(255, 255, 255, 235));
        cloud.setColorAt(1, QColor(255, 255, 255, 0));
        p.setBrush(cloud);
        p.drawEllipse(QPointF(c.x, c.y), c.r, c.r);
    }
    return image;
}

// A closed photo book of width:height proportions, standing on a soft shadow, its cover showing
// a landscape photo under a title bar.
QImage SelectorIcon(double width, double height)
{
    QImage image(96, 96, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double scale = 78.0 / std::max(width, height);
    const double w = width * scale;
    const double h = height * scale;
    const QRectF cover((96 - w) / 2 + 2, (96 - h) / 2, w - 4, h);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 60));
    p.drawRoundedRect(cover.translated(3, 3), 2, 2);
    // The page block shows at the fore edge.
    p.setBrush(QColor(245, 242, 232));
    p.drawRect(cover.adjusted(4, 2, 2, -2));
    p.setBrush(QColor(11, 120, 110));
    p.drawRoundedRect(cover, 2, 2);
    p.setBrush(QColor(8, 92, 84));
    p.drawRect(QRectF(cover.left(), cover.top(), 5, cover.height()));
    const QRectF photo = cover.adjusted(11, 9, -6, -cover.height() * 0.32);
    QLinearGradient sky(photo.topLeft(), photo.bottomLeft());
    sky.setColorAt(0, QColor(120, 175, 225));
    sky.setColorAt(1, QColor(205, 228, 245));
    p.setBrush(sky);
    p.drawRect(photo);
    QPainterPath hills;
    hills.moveTo(photo.left(), photo.bottom());
    hills.lineTo(photo.left(), photo.bottom() - photo.height() * 0.35);
    hills.quadTo(photo.left() + photo.width() * 0.35, photo.bottom() - photo.height() * 0.7,
                 photo.left() + photo.width() * 0.65, photo.bottom() - photo.height() * 0.4);
    hills.quadTo(photo.right() - photo.width() * 0.15, photo.bottom() - photo.height() * 0.25, photo.right(),
                 photo.bottom() - photo.height() * 0.45);
    hills.lineTo(photo.right(), photo.bottom());
    hills.closeSubpath();
    p.setBrush(QColor(70, 140, 70));
    p.drawPath(hills);
    p.setBrush(QColor(250, 215, 90));
    p.drawEllipse(QPointF(photo.right() - photo.width() * 0.22, photo.top() + photo.height() * 0.25),
                  photo.height() * 0.1, photo.height() * 0.1);
    p.setBrush(QColor(235, 235, 225));
    const double barTop = photo.bottom() + (cover.bottom() - photo.bottom()) * 0.35;
    p.drawRect(QRectF(photo.left() + photo.width() * 0.15, barTop, photo.width() * 0.7, 4));
    return image;
}

// A card's ground: light at the middle, where the photo and the text sit, confetti at the edges.
QImage CardGround(QColor tint)
{
    QImage image(296, 210, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient ground(QPointF(148, 105), 190);
    ground.setColorAt(0, QColor(252, 250, 246));
    ground.setColorAt(1, tint.lighter(150));
    p.fillRect(image.rect(), ground);
    const QColor colours[] = {tint, tint.darker(130), QColor(250, 200, 60), QColor(90, 170, 120)};
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 90; ++i) {
        const int x = Noise(i, 1, 11, 296);
        const int y = Noise(i, 2, 11, 210);
        // Keep the middle clear.
        if (x > 40 && x < 256 && y > 30 && y < 180)
            continue;
        p.setBrush(colours[Noise(i, 3, 11, 4)]);
        p.save();
        p.translate(x, y);
        p.rotate(Noise(i, 4, 11, 180));
        p.drawRoundedRect(QRectF(-4, -1.5, 8, 3), 1, 1);
        p.restore();
    }
    return image;
}

// A calendar cover's ground with a thin frame a little inside its edge.
QImage CalendarCover(QColor ground, QColor line)
{
    QImage image(297, 210, QImage::Format_RGB32);
    image.fill(ground);
    QPainter p(&image);
    p.setPen(QPen(line, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(8, 8, 297 - 17, 210 - 17));
    return image;
}

// The ground of a canvas page, one pixel a millimetre. The front stays clear, so the page colour
// shows; the outer band is the part of the print that folds round the stretcher frame's sides,
// shaded so the customer keeps faces and text off it. A dashed line marks where it folds, and the
// corners, folded behind, are darker with their mitre drawn.
QImage CanvasMask(int width, int height)
{
    const int wrap = 20; // the stretcher frame's depth in millimetres
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    const QRect front(wrap, wrap, width - 2 * wrap, height - 2 * wrap);
    const QColor band(30, 30, 34, 96);
    p.fillRect(QRect(0, 0, width, wrap), band);
    p.fillRect(QRect(0, height - wrap, width, wrap), band);
    p.fillRect(QRect(0, wrap, wrap, height - 2 * wrap), band);
    p.fillRect(QRect(width - wrap, wrap, wrap, height - 2 * wrap), band);
    const QColor corner(30, 30, 34, 150);
    const QPoint corners[] = {{0, 0}, {width - wrap, 0}, {0, height - wrap}, {width - wrap, height - wrap}};
    for (const QPoint& at : corners)
        p.fillRect(QRect(at, QSize(wrap, wrap)), corner);
    p.setPen(QPen(QColor(0, 0, 0, 120), 1));
    p.drawLine(0, 0, wrap, wrap);
    p.drawLine(width - 1, 0, width - 1 - wrap, wrap);
    p.drawLine(0, height - 1, wrap, height - 1 - wrap);
    p.drawLine(width - 1, height - 1, width - 1 - wrap, height - 1 - wrap);
    // The fold: a dark line with light dashes on it, seen on dark and light photos alike.
    const QRect fold = front.adjusted(0, 0, -1, -1);
    p.drawRect(fold);
    QPen dashes(QColor(255, 255, 255, 220), 1);
    dashes.setDashPattern({6, 4});
    p.setPen(dashes);
    p.drawRect(fold);
    return image;
}

bool Save(const QImage& image, const QDir& data, const QString& name)
{
    const QString file = data.filePath(name);
    const bool jpeg = name.endsWith(QStringLiteral(".jpg"));
    if (image.save(file, jpeg ? "JPG" : "PNG", jpeg ? 92 : -1))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_catalogue_pictures <data folder>\n");
        return 2;
    }
    const QDir data(QString::fromLocal8Bit(argv[1]));
    data.mkpath(QStringLiteral("MenuIcons"));
    data.mkpath(QStringLiteral("Images/Backgrounds"));
    bool ok = Save(MyComputer(), data, QStringLiteral("MenuIcons/MyComputer.png"));
    ok = Save(MyPictures(), data, QStringLiteral("MenuIcons/MyPictures.png")) && ok;
    ok = Save(Clipboard(), data, QStringLiteral("MenuIcons/Clipboard.png")) && ok;
    ok = Save(PictureAdded(), data, QStringLiteral("Images/picture_added.png")) && ok;
    ok = Save(FrameShadow(), data, QStringLiteral("Images/printeditor_shadow.png")) && ok;
    ok = Save(ImportPicture(), data, QStringLiteral("Images/Import.jpg")) && ok;
    ok = Save(DVDPreview(), data, QStringLiteral("Images/dvd_preview.png")) && ok;
    ok = Save(Linen(64, 64), data, QStringLiteral("Images/Backgrounds/Linen.jpg")) && ok;
    ok = Save(Pine(64, 96), data, QStringLiteral("Images/Backgrounds/Pine.jpg")) && ok;
    ok = Save(Sand(96, 64), data, QStringLiteral("Images/Backgrounds/Sand.jpg")) && ok;
    const QImage sky = Sky(96, 64);
    ok = Save(sky, data, QStringLiteral("Images/Backgrounds/Sky.jpg")) && ok;
    ok = Save(sky.scaled(24, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), data,
              QStringLiteral("Images/Backgrounds/Sky_thumb.jpg")) && ok;
    data.mkpath(QStringLiteral("Images/Cards"));
    data.mkpath(QStringLiteral("Images/Calendar"));
    ok = Save(CardGround(QColor(205, 70, 70)), data, QStringLiteral("Images/Cards/birthday_red.jpg")) && ok;
    ok = Save(CardGround(QColor(70, 110, 200)), data, QStringLiteral("Images/Cards/birthday_blue.jpg")) && ok;
    ok = Save(CalendarCover(QColor(250, 250, 248), QColor(190, 190, 185)), data,
              QStringLiteral("Images/Calendar/white_cover.jpg")) && ok;
    ok = Save(CalendarCover(QColor(32, 32, 34), QColor(120, 120, 118)), data,
              QStringLiteral("Images/Calendar/black_cover.jpg")) && ok;
    data.mkpath(QStringLiteral("Masks"));
    ok = Save(CanvasMask(400, 300), data, QStringLiteral("Masks/canvas_30x40.png")) && ok;
    ok = Save(CanvasMask(600, 400), data, QStringLiteral("Masks/canvas_40x60.png")) && ok;
    ok = Save(CanvasMask(700, 500), data, QStringLiteral("Masks/canvas_50x70.png")) && ok;
    const struct { const char* folder; double width, height; } books[] = {
        {"PhotoBook21x21", 21, 21}, {"PhotoBookA4Landscape", 29.7, 21}, {"PhotoBookA4Portrait", 21, 29.7}};
    for (const auto& book : books) {
        const QString folder = QStringLiteral("Products/") + QString::fromLatin1(book.folder);
        data.mkpath(folder);
        ok = Save(SelectorIcon(book.width, book.height), data, folder + QStringLiteral("/SelectorIcon.png")) && ok;
    }
    return ok ? 0 : 1;
}
