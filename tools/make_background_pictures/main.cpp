// make_background_pictures <folder>
//
// Draws the demo lab's stock backgrounds, one sub-folder per category:
// - Paper: "Cream" and "Kraft", fine fibre grain on a warm ground;
// - Pattern: "Dots" (a staggered dot grid) and "Stripes" (soft diagonal bands);
// - Gradient: "Dusk" and "Mint", vertical blends with a faint vignette.
// Each background has an "_InnerLeft" variant for the inside of a cover: the same ground, calmer
// (the pattern faded to a tenth), so the first page's photos stay in front.
// Deterministic: the grain comes from a hash of the pixel position, not from a random source.
// After a run, the md5 attributes of these files in data/Backgrounds.dat are brought up to date.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>

namespace {

constexpr int kWidth = 600;
constexpr int kHeight = 400;

// A value in [-1, 1] from the position and a seed.
double Grain(int x, int y, uint32_t seed)
{
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xFFFF) / 32767.5 - 1;
}

QColor Shade(const QColor& base, double amount)
{
    auto channel = [amount](int v) { return std::clamp(int(std::lround(v + amount * 255)), 0, 255); };
    return QColor(channel(base.red()), channel(base.green()), channel(base.blue()));
}

using TDraw = std::function<void(QImage& image, double strength)>;

TDraw Paper(QColor ground, uint32_t seed)
{
    return [ground, seed](QImage& image, double strength) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                // Fibres run mostly across: the grain of the row above blends in.
                const double fibre = 0.6 * Grain(x / 3, y, seed) + 0.4 * Grain(x / 3, y - 1, seed);
                image.setPixelColor(x, y, Shade(ground, strength * 0.035 * fibre));
            }
    };
}

TDraw Dots(QColor ground, QColor dot)
{
    return [ground, dot](QImage& image, double strength) {
        image.fill(ground);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QColor faded = dot;
        faded.setAlphaF(strength);
        painter.setBrush(faded);
        const int step = 40;
        for (int row = 0; row * step < image.height() + step; ++row)
            for (int col = 0; col * step < image.width() + step; ++col)
                painter.drawEllipse(QPointF(col * step + (row % 2) * step / 2.0, row * step), 5, 5);
    };
}

TDraw Stripes(QColor ground, QColor band)
{
    return [ground, band](QImage& image, double strength) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const double wave = 0.5 + 0.5 * std::sin((x + y) * 2 * M_PI / 80);
                const double t = strength * 0.35 * wave;
                image.setPixelColor(x, y,
                                    QColor(int(std::lround(ground.red() + t * (band.red() - ground.red()))),
                                           int(std::lround(ground.green() + t * (band.green() - ground.green()))),
                                           int(std::lround(ground.blue() + t * (band.blue() - ground.blue())))));
            }
    };
}

TDraw Blend(QColor top, QColor bottom)
{
    return [top, bottom](QImage& image, double strength) {
        const double cx = image.width() / 2.0;
        const double cy = image.height() / 2.0;
        const double reach = std::hypot(cx, cy);
        for (int y = 0; y < image.height(); ++y) {
            const double t = double(y) / (image.height() - 1);
            const QColor row(int(std::lround(top.red() + t * (bottom.red() - top.red()))),
                             int(std::lround(top.green() + t * (bottom.green() - top.green()))),
                             int(std::lround(top.blue() + t * (bottom.blue() - top.blue()))));
            for (int x = 0; x < image.width(); ++x) {
                const double edge = std::hypot(x - cx, y - cy) / reach;
                image.setPixelColor(x, y, Shade(row, -strength * 0.08 * edge * edge));
            }
        }
    };
}

bool Write(const QString& folder, const char* category, const char* name, const TDraw& draw)
{
    const QString dir = folder + u'/' + QString::fromLatin1(category);
    if (!QDir().mkpath(dir))
        return false;
    for (bool inner : {false, true}) {
        QImage image(kWidth, kHeight, QImage::Format_RGB32);
        draw(image, inner ? 0.1 : 1.0);
        const QString file =
            dir + u'/' + QString::fromLatin1(name) + (inner ? QStringLiteral("_InnerLeft") : QString()) + ".jpg";
        if (!image.save(file, "JPG", 85)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_background_pictures <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const bool ok = Write(folder, "Paper", "Cream", Paper(QColor(0xF3, 0xEC, 0xDC), 11))
                    && Write(folder, "Paper", "Kraft", Paper(QColor(0xC9, 0xA9, 0x7E), 23))
                    && Write(folder, "Pattern", "Dots", Dots(QColor(0xF6, 0xF4, 0xF0), QColor(0x9C, 0xB4, 0xC8)))
                    && Write(folder, "Pattern", "Stripes",
                             Stripes(QColor(0xF7, 0xF3, 0xEA), QColor(0xD9, 0x8E, 0x7A)))
                    && Write(folder, "Gradient", "Dusk", Blend(QColor(0x3D, 0x4E, 0x7A), QColor(0xE9, 0x9A, 0x6C)))
                    && Write(folder, "Gradient", "Mint", Blend(QColor(0xE3, 0xF4, 0xEC), QColor(0x8F, 0xC9, 0xB0)));
    return ok ? 0 : 1;
}
