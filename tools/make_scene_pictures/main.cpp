// Draws the pictures the demo lab's 3D scenes name: a cloth texture for the photo book's cover
// (grey, so the scene's colour gives its hue), and for each page of the open book a mask with
// its alpha companion: the mask's blue keeps the page (black corners leave rounded holes), the
// companion lets the mask's dark gutter shade the page towards the spine. Also the warning sign,
// big for the page preview and small for the marks on thumbnails. Deterministic: the same files
// on every run.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cstdint>
#include <cstdio>
#include "../common/picture_noise.h"

namespace {

using woc::tools::Hash;

QImage Cloth(int size)
{
    QImage image(size, size, QImage::Format_RGB32);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Warp and weft: alternating threads with a little irregularity per thread.
            const bool over = ((x / 2) + (y / 2)) % 2 == 0;
            const int thread = int(Hash(uint32_t(over ? x / 2 : 1000 + y / 2)) % 24);
            const int grain = int(Hash(uint32_t(y * size + x)) % 10);
            const int level = 70 + (over ? 20 : 0) + thread + grain;
            image.setPixel(x, y, qRgb(level, level, level));
        }
    return image;
}

// The page mask (opaque) and its alpha companion; the spine at the right or at the left.
void PageMask(int width, int height, bool spineRight, QImage& mask, QImage& companion)
{
    mask = QImage(width, height, QImage::Format_RGB32);
    companion = QImage(width, height, QImage::Format_RGB32);
    const int gutter = width / 8;
    for (int x = 0; x < width; ++x) {
        const int fromSpine = spineRight ? width - 1 - x : x;
        // 0 away from the spine, up to 1 at it.
        const double shade = fromSpine >= gutter ? 0.0 : double(gutter - fromSpine) / gutter;
        const int level = int(255 - 170 * shade);
        const int alpha = int(150 * shade * shade);
        for (int y = 0; y < height; ++y) {
            mask.setPixel(x, y, qRgb(level, level, level));
            companion.setPixel(x, y, qRgb(alpha, alpha, alpha));
        }
    }
    // Rounded outer corners: black in the mask (holes), opaque in the companion.
    QPainterPath outside;
    outside.addRect(0, 0, width, height);
    QPainterPath page;
    const double r = height / 14.0;
    page.addRoundedRect(QRectF(spineRight ? 0 : -2 * r, 0, width + 2 * r, height), r, r);
    outside = outside.subtracted(page);
    for (QImage* image : {&mask, &companion}) {
        QPainter painter(image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(outside, image == &mask ? Qt::black : Qt::white);
    }
}

QImage WarningSign(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double m = size * 0.06;
    const QPolygonF triangle({QPointF(size / 2.0, m), QPointF(size - m, size - m), QPointF(m, size - m)});
    painter.setPen(QPen(QColor(150, 90, 0), size * 0.05, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(QColor(255, 196, 0));
    painter.drawPolygon(triangle);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 30, 0));
    const double w = size * 0.09;
    painter.drawRoundedRect(QRectF(size / 2.0 - w / 2, size * 0.32, w, size * 0.34), w / 2, w / 2);
    painter.drawEllipse(QPointF(size / 2.0, size * 0.78), w * 0.6, w * 0.6);
    return image;
}

bool Save(const QImage& image, const QString& file)
{
    if (image.save(file, "PNG"))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_scene_pictures <data folder>\n");
        return 2;
    }
    const QDir data(QString::fromLocal8Bit(argv[1]));
    data.mkpath(QStringLiteral("Scenes"));
    data.mkpath(QStringLiteral("Images"));
    bool ok = Save(Cloth(128), data.filePath(QStringLiteral("Scenes/book_cover.png")));
    for (const bool spineRight : {true, false}) {
        QImage mask, companion;
        PageMask(256, 181, spineRight, mask, companion);
        const QString name = spineRight ? QStringLiteral("book_page_left") : QStringLiteral("book_page_right");
        ok = Save(mask, data.filePath(QStringLiteral("Scenes/%1.png").arg(name))) && ok;
        ok = Save(companion, data.filePath(QStringLiteral("Scenes/%1a.png").arg(name))) && ok;
    }
    ok = Save(WarningSign(48), data.filePath(QStringLiteral("Images/warning_big.png"))) && ok;
    // The same sign small, for the marks on thumbnails and in lists.
    ok = Save(WarningSign(16), data.filePath(QStringLiteral("Images/warning_small.png"))) && ok;
    return ok ? 0 : 1;
}
