// Draws the pictures the photo book editor lays over the demo product's pages: the shadow of the
// book's gutter (painted at the binding of every spread), the cover's spine with its two hinge
// grooves, a faint fold over a spread and the hinge lines over the whole cover. All are mostly
// transparent, so the page shows through. Deterministic: the same files on every run.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdio>

namespace {

// Darkest at the middle column, fading out towards both sides with a soft square law.
QImage GutterShadow(int width, int height, int maxAlpha)
{
    QImage image(width, height, QImage::Format_ARGB32);
    const double half = width / 2.0;
    for (int x = 0; x < width; ++x) {
        const double distance = std::abs(x + 0.5 - half) / half; // 0 at the middle, 1 at the edges
        const int alpha = int(maxAlpha * (1 - distance) * (1 - distance));
        for (int y = 0; y < height; ++y)
            image.setPixel(x, y, qRgba(0, 0, 0, alpha));
    }
    return image;
}

// The cover's spine: a light band with two dark hinge grooves a little in from each edge.
QImage CoverSpine(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.fillRect(image.rect(), QColor(255, 255, 255, 40));
    for (const int x : {width / 6, width - 1 - width / 6}) {
        painter.fillRect(QRect(x - 1, 0, 3, height), QColor(0, 0, 0, 90));
        painter.fillRect(QRect(x + 2, 0, 1, height), QColor(255, 255, 255, 70));
    }
    return image;
}

// A spread's overlay: transparent but for the fold in the middle.
QImage SpreadFold(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.drawImage(QRect(width / 2 - width / 40, 0, width / 20, height), GutterShadow(width / 20, height, 70));
    return image;
}

// The cover's overlay: the two hinge lines either side of the spine in the middle.
QImage CoverHinges(int width, int height, int spine)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    for (const int x : {(width - spine) / 2 - spine / 2, (width + spine) / 2 + spine / 2}) {
        painter.fillRect(QRect(x - 1, 0, 2, height), QColor(0, 0, 0, 60));
        painter.fillRect(QRect(x + 1, 0, 1, height), QColor(255, 255, 255, 60));
    }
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
        std::fprintf(stderr, "usage: make_binding_pictures <product data folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.exists() && !QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    // The demo product's spreads are 600 x 210 mm and its cover 632 x 240 mm with a 6.5 mm
    // spine; half a pixel per millimetre is plenty for pictures that are stretched anyway.
    bool ok = Save(GutterShadow(32, 128, 110), folder.filePath(QStringLiteral("BookBinding.png")));
    ok = Save(CoverSpine(16, 128), folder.filePath(QStringLiteral("CoverBinding.png"))) && ok;
    ok = Save(SpreadFold(300, 105), folder.filePath(QStringLiteral("PageOverlay.png"))) && ok;
    ok = Save(CoverHinges(316, 120, 4), folder.filePath(QStringLiteral("CoverOverlay.png"))) && ok;
    return ok ? 0 : 1;
}
