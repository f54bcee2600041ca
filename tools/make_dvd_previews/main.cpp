// Draws the DVD show theme page's previews: for each theme, transition style and effect of the
// demo lab's options file a short silent WebM clip (VP8) and a still picture, at the preview
// panels' 240 x 180. The clips play three drawn "holiday photos" the way the option shows a
// show's pictures. Deterministic: the same files on every run.
//
// Usage: make_dvd_previews <data folder>   (writes <data folder>/Images/DVDShow/)
#include "webm_writer.h"
#include "../common/picture_noise.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using woc::previews::TClipSettings;

// Frame size shared by the pictures, clips and stills, in the same 4:3 shape as the photo
// rectangles in the themes. ClassicFrame and LivelyFrame place their mounts with pixel numbers
// made for 240 x 180 (40 + 160 + 40 = 240 across), so a new size here needs new numbers there.
constexpr int kWidth = 240;
constexpr int kHeight = 180;
constexpr int kFps = 12;

using woc::tools::Hash;

double Smooth(double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// ---- The three pictures the clips show -------------------------------------------------------

// A sunset over the sea.
void DrawSunset(QPainter& p, const QRectF& r)
{
    QLinearGradient sky(r.topLeft(), QPointF(r.left(), r.top() + r.height() * 0.62));
    sky.setColorAt(0, QColor(70, 40, 110));
    sky.setColorAt(0.55, QColor(230, 110, 70));
    sky.setColorAt(1, QColor(255, 200, 110));
    p.fillRect(QRectF(r.left(), r.top(), r.width(), r.height() * 0.62), sky);
    // The disc reaches below the horizon: at height 180 it ends at 104.4 + 14.4 = 118.8, while the
    // horizon lies at 111.6. The sea is painted after the sun and hides the lower part, so this
    // order must stay.
    const QPointF sun(r.left() + r.width() * 0.62, r.top() + r.height() * 0.58);
    QRadialGradient glow(sun, r.height() * 0.3);
    glow.setColorAt(0, QColor(255, 240, 190, 230));
    glow.setColorAt(1, QColor(255, 200, 120, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(sun, r.height() * 0.3, r.height() * 0.3);
    p.setBrush(QColor(255, 236, 170));
    p.drawEllipse(sun, r.height() * 0.08, r.height() * 0.08);
    QLinearGradient sea(QPointF(r.left(), r.top() + r.height() * 0.62), r.bottomLeft());
    sea.setColorAt(0, QColor(40, 60, 110));
    sea.setColorAt(1, QColor(15, 25, 55));
    p.fillRect(QRectF(r.left(), r.top() + r.height() * 0.62, r.width(), r.height() * 0.38), sea);
    // The sun's path on the water.
    for (int i = 0; i < 9; ++i) {
        // Each strip is wider and fainter than the one above it: the half width grows from 3% to
        // 12.6% of the picture, and alpha falls from 170 to 50. More strips would soon run past
        // the bottom edge, as the ninth already ends at 94.2% of the height.
        const double y = r.top() + r.height() * (0.65 + 0.035 * i);
        const double half = r.width() * (0.03 + 0.012 * i);
        p.fillRect(QRectF(sun.x() - half, y, 2 * half, r.height() * 0.012), QColor(255, 200, 120, 170 - 15 * i));
    }
    // A sailing boat.
    const double bx = r.left() + r.width() * 0.28, by = r.top() + r.height() * 0.64;
    // The boat's measures are pixels of a 180 high picture; s scales them, so the boat keeps its
    // share of the scene when drawn larger.
    const double s = r.height() / 180.0;
    p.setBrush(QColor(20, 20, 30));
    QPainterPath hull;
    hull.moveTo(bx - 18 * s, by);
    hull.lineTo(bx + 18 * s, by);
    hull.lineTo(bx + 12 * s, by + 5 * s);
    hull.lineTo(bx - 12 * s, by + 5 * s);
    hull.closeSubpath();
    p.drawPath(hull);
    QPainterPath sail;
    sail.moveTo(bx, by - 2 * s);
    sail.lineTo(bx, by - 30 * s);
    sail.lineTo(bx + 14 * s, by - 2 * s);
    sail.closeSubpath();
    p.drawPath(sail);
}

// Green hills with a red-roofed house under a blue sky.
void DrawHills(QPainter& p, const QRectF& r)
{
    QLinearGradient sky(r.topLeft(), r.bottomLeft());
    sky.setColorAt(0, QColor(70, 140, 220));
    sky.setColorAt(0.6, QColor(170, 210, 245));
    p.fillRect(r, sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 220));
    const double s = r.height() / 180.0;
    for (const auto& c : {QPointF(0.2, 0.18), QPointF(0.7, 0.12)}) {
        const QPointF at(r.left() + r.width() * c.x(), r.top() + r.height() * c.y());
        p.drawEllipse(at, 22 * s, 9 * s);
        p.drawEllipse(at + QPointF(16 * s, -4 * s), 16 * s, 10 * s);
        p.drawEllipse(at + QPointF(-14 * s, 2 * s), 12 * s, 7 * s);
    }
    // Fills a sine-shaped crest down to the bottom edge, about one full wave across the width.
    // Because y grows downwards, a smaller top means a higher hill. The brush is left set to the
    // hill's colour, so whatever is drawn next has to set its own.
    const auto hill = [&](double top, double amplitude, double phase, const QColor& colour) {
        QPainterPath path;
        path.moveTo(r.bottomLeft());
        for (int i = 0; i <= 48; ++i) {
            const double x = r.left() + r.width() * i / 48.0;
            const double y = r.top() + r.height() * (top + amplitude * std::sin(i / 48.0 * 6.28 + phase));
            path.lineTo(x, y);
        }
        path.lineTo(r.bottomRight());
        path.closeSubpath();
        p.setBrush(colour);
        p.drawPath(path);
    };
    // Hills go from back to front, since each covers what lies behind its crest. The house is
    // drawn after these two so that they don't hide it, and the nearest hill comes last.
    hill(0.55, 0.06, 0.5, QColor(90, 160, 80));
    hill(0.68, 0.05, 2.4, QColor(60, 130, 55));
    // The house.
    const double hx = r.left() + r.width() * 0.62, hy = r.top() + r.height() * 0.56;
    p.setBrush(QColor(245, 235, 215));
    p.drawRect(QRectF(hx, hy, 34 * s, 22 * s));
    p.setBrush(QColor(190, 60, 45));
    QPainterPath roof;
    roof.moveTo(hx - 5 * s, hy);
    roof.lineTo(hx + 17 * s, hy - 16 * s);
    roof.lineTo(hx + 39 * s, hy);
    roof.closeSubpath();
    p.drawPath(roof);
    p.setBrush(QColor(90, 60, 40));
    p.drawRect(QRectF(hx + 14 * s, hy + 9 * s, 7 * s, 13 * s));
    hill(0.82, 0.04, 4.0, QColor(45, 110, 45));
}

// A mountain lake: a snowy peak mirrored in still water, pines at the shore.
void DrawLake(QPainter& p, const QRectF& r)
{
    QLinearGradient sky(r.topLeft(), QPointF(r.left(), r.top() + r.height() * 0.6));
    sky.setColorAt(0, QColor(120, 170, 215));
    sky.setColorAt(1, QColor(220, 235, 245));
    p.fillRect(r, sky);
    p.setPen(Qt::NoPen);
    const double shore = r.top() + r.height() * 0.6;
    // Draws the mountain with heights measured from the shore line; mirror -1 flips them below it.
    // At height 180 the shore is at 108, so the summit (0.14) lands at 108 - 82.8 = 25.2 upright
    // and at 190.8 mirrored, where the picture's edge cuts it off.
    const auto peak = [&](double mirror) {
        QPainterPath m;
        const auto at = [&](double fx, double fy) {
            const double y = shore + (fy - 0.6) * r.height() * mirror;
            return QPointF(r.left() + r.width() * fx, y);
        };
        m.moveTo(at(0.05, 0.6));
        m.lineTo(at(0.45, 0.14));
        m.lineTo(at(0.62, 0.32));
        m.lineTo(at(0.75, 0.24));
        m.lineTo(at(1.0, 0.6));
        m.closeSubpath();
        p.setBrush(mirror > 0 ? QColor(95, 105, 125) : QColor(70, 90, 115));
        p.drawPath(m);
        QPainterPath snow;
        snow.moveTo(at(0.45, 0.14));
        snow.lineTo(at(0.53, 0.23));
        snow.lineTo(at(0.48, 0.22));
        snow.lineTo(at(0.44, 0.26));
        snow.lineTo(at(0.38, 0.22));
        snow.closeSubpath();
        p.setBrush(mirror > 0 ? QColor(250, 250, 252) : QColor(180, 200, 220));
        p.drawPath(snow);
    };
    peak(1);
    QLinearGradient water(QPointF(r.left(), shore), r.bottomLeft());
    water.setColorAt(0, QColor(60, 110, 150));
    water.setColorAt(1, QColor(30, 70, 100));
    // The water goes between the two peak calls: it covers the sky's lower part, and the
    // reflection then lies on top of it.
    p.fillRect(QRectF(r.left(), shore, r.width(), r.bottom() - shore), water);
    p.setOpacity(0.55);
    peak(-1);
    // The opacity set for the reflection stays on the painter, so it must go back to 1 or the
    // pines would be see-through too.
    p.setOpacity(1);
    // Pines along the shore.
    for (int i = 0; i < 11; ++i) {
        // Place, height and shade vary with the tree's index instead of a random generator, which
        // keeps the output repeatable. At 240 x 180 a pine moves up to 3.6 pixels to the right and
        // stands 21.6 to 30.2 pixels tall.
        const double x = r.left() + r.width() * (0.02 + 0.09 * i) + (Hash(uint32_t(i)) % 7) * r.width() / 400;
        const double h = r.height() * (0.12 + (Hash(uint32_t(i + 40)) % 5) * 0.012);
        QPainterPath tree;
        tree.moveTo(x, shore - h);
        tree.lineTo(x + h * 0.28, shore + 1);
        tree.lineTo(x - h * 0.28, shore + 1);
        tree.closeSubpath();
        p.setBrush(QColor(30, 70 + int(Hash(uint32_t(i + 9)) % 20), 40));
        p.drawPath(tree);
    }
}

using TScene = std::function<void(QPainter&, const QRectF&)>;

// Runs a scene over the whole of a new image. The scenes lay themselves out from the rectangle
// they get, so the same drawing serves the 240 x 180 photos and the double-size one for the pan
// and zoom.
QImage Picture(const TScene& scene, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    scene(painter, QRectF(0, 0, width, height));
    return image;
}

// Drawn once, on the first call, and kept until the program ends. The order matters to callers
// that pick by index: 0 is the sunset, 1 the hills, 2 the lake.
const std::vector<QImage>& Photos()
{
    static const std::vector<QImage> photos = {Picture(DrawSunset, kWidth, kHeight), Picture(DrawHills, kWidth, kHeight),
                                               Picture(DrawLake, kWidth, kHeight)};
    return photos;
}

QImage Canvas()
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so it is filled before anything is painted on it.
    image.fill(Qt::black);
    return image;
}

// Paints b over a copy of a with opacity t, which gives a * (1 - t) + b * t for opaque pictures.
// Both must have the same size, as b is drawn unscaled at the top left corner. The copy keeps the
// shared photos unchanged.
QImage Blend(const QImage& a, const QImage& b, double t)
{
    QImage out = a.copy();
    QPainter painter(&out);
    painter.setOpacity(std::clamp(t, 0.0, 1.0));
    painter.drawImage(0, 0, b);
    return out;
}

// ---- Themes -----------------------------------------------------------------------------------

// Classic: each picture in a white mount on dark blue, calm cross-fades between them.
QImage ClassicFrame(double seconds)
{
    constexpr double kHold = 1.2, kFade = 0.6;
    const int count = int(Photos().size());
    const double period = kHold + kFade;
    // One period holds a picture and then fades to the next. At 1.5 s the first is 0.3 s into its
    // 0.6 s fade, so both show at half strength. The modulo on the next index lets the last
    // picture fade back into the first.
    const int index = int(seconds / period) % count;
    const double within = std::fmod(seconds, period);
    const QImage mounted = [&] {
        QImage shown = Photos()[size_t(index)];
        if (within > kHold)
            shown = Blend(shown, Photos()[size_t((index + 1) % count)], Smooth((within - kHold) / kFade));
        return shown;
    }();
    QImage frame = Canvas();
    QPainter p(&frame);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient back(0, 0, 0, kHeight);
    back.setColorAt(0, QColor(28, 44, 84));
    back.setColorAt(1, QColor(10, 16, 34));
    p.fillRect(frame.rect(), back);
    // Shadow, mount and picture are painted in that order, each partly covering the one before.
    // The mount reaches 6 pixels beyond the photo and the shadow 9 to the right and below, so 3
    // pixels of shadow stay visible there.
    const QRectF photo(40, 26, 160, 120);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 110));
    p.drawRect(photo.adjusted(-3, -3, 9, 9));
    p.setBrush(QColor(248, 246, 238));
    p.drawRect(photo.adjusted(-6, -6, 6, 6));
    p.drawImage(photo, mounted);
    // A thin gold line under the picture, as on the show's menu.
    p.fillRect(QRectF(70, 160, 100, 2), QColor(212, 175, 90));
    return frame;
}

// Lively: tilted pictures slide in over a bright, moving background with confetti.
QImage LivelyFrame(double seconds)
{
    constexpr double kPer = 1.5;
    const int count = int(Photos().size());
    const int index = int(seconds / kPer) % count;
    const double within = std::fmod(seconds, kPer) / kPer;
    QImage frame = Canvas();
    QPainter p(&frame);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient back(0, 0, kWidth, kHeight);
    // Swings between 0 and 1, which keeps the two hues within 0.5 to 0.58 and 0.9 to 0.96.
    // fromHsvF accepts hues only up to 1, so a wider swing has to respect that limit.
    const double shift = 0.5 + 0.5 * std::sin(seconds * 1.3);
    back.setColorAt(0, QColor::fromHsvF(0.5 + 0.08 * shift, 0.55, 0.95));
    back.setColorAt(1, QColor::fromHsvF(0.9 + 0.06 * shift, 0.55, 0.98));
    p.fillRect(frame.rect(), back);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 28; ++i) {
        // Column, start height, speed and colour of a dot come from its index alone, so it keeps
        // them from frame to frame and only the time moves it.
        const uint32_t h = Hash(uint32_t(i) * 7919U);
        const double x = double(h % kWidth);
        const double speed = 20 + (h >> 8) % 30;
        // Dots fall 20 to 49 pixels a second and wrap over a range 10 pixels taller than the
        // frame. Shifted by 5, y runs from -5 to 185, so a dot of radius 2.5 is fully out of sight
        // when it jumps back to the top.
        const double y = std::fmod(double((h >> 16) % kHeight) + seconds * speed, kHeight + 10.0) - 5;
        p.setBrush(QColor::fromHsv(int((h >> 4) % 360), 200, 255));
        p.drawEllipse(QPointF(x, y), 2.5, 2.5);
    }
    const auto place = [&](const QImage& picture, double t, double tilt) {
        // Slides in from the right (t 0..0.2), stands, leaves to the left (t 0.88..1).
        double dx = 0;
        // A shift by the full frame width takes the mounted picture wholly out of view. Halfway
        // through the entry (t = 0.1) Smooth gives 0.5 and the picture stands 120 pixels right of
        // its place.
        if (t < 0.2)
            dx = (1 - Smooth(t / 0.2)) * kWidth;
        else if (t > 0.88)
            dx = -Smooth((t - 0.88) / 0.12) * kWidth;
        // The shift and the tilt must end with this picture, hence the save and restore. Moving
        // the origin to the picture's centre before rotating makes it turn about its own middle.
        p.save();
        p.translate(kWidth / 2.0 + dx, kHeight / 2.0);
        p.rotate(tilt);
        const QRectF photo(-70, -52, 140, 105);
        p.setBrush(QColor(0, 0, 0, 70));
        p.drawRect(photo.adjusted(0, 0, 8, 8));
        p.setBrush(Qt::white);
        p.drawRect(photo.adjusted(-5, -5, 5, 14));
        p.drawImage(photo, picture);
        p.restore();
    };
    place(Photos()[size_t(index)], within, index % 2 == 0 ? -6 : 5);
    return frame;
}

// ---- Transitions and effects --------------------------------------------------------------------

QImage CrossfadeFrame(double seconds)
{
    // The first picture, a one-second blend, the second.
    return Blend(Photos()[0], Photos()[1], Smooth((seconds - 0.8) / 1.0));
}

// No blend at all: at 12 frames a second, frame 15 (1.25 s) still shows the first picture and
// frame 16 (1.33 s) the second.
QImage CutFrame(double seconds)
{
    return seconds < 1.3 ? Photos()[0] : Photos()[1];
}

// The time is ignored; the parameter is there because Clip calls its frame functions with one. It
// shows the lake, the same scene as the pan and zoom, so the two effects can be compared.
QImage NoEffectFrame(double)
{
    return Photos()[2];
}

// The part of the picture a pan-and-zoom move shows at a time 0..1.
QRectF PanZoomWindow(double t)
{
    // Dividing both sides by the same zoom keeps the window's shape. At t = 1 the zoom is 1.45 and
    // the window is about 165.5 x 124.1 with its corner at (37.2, 13.5).
    const double zoom = 1.0 + 0.45 * Smooth(t);
    const double w = kWidth / zoom, h = kHeight / zoom;
    // From the whole picture towards the peak at the upper middle.
    const QPointF target(0.5 * kWidth, 0.42 * kHeight);
    const QPointF centre = QPointF(kWidth / 2.0, kHeight / 2.0) * (1 - Smooth(t)) + target * Smooth(t);
    QRectF window(centre.x() - w / 2, centre.y() - h / 2, w, h);
    // Keeps the window inside the picture if the target or the zoom is changed. The zoom must not
    // drop below 1, as the clamp's upper limit would then be negative.
    window.moveLeft(std::clamp(window.left(), 0.0, kWidth - w));
    window.moveTop(std::clamp(window.top(), 0.0, kHeight - h));
    return window;
}

QImage PanZoomFrame(double seconds)
{
    // Drawn once at twice the size. Even the closest view still takes about 331 x 248 source
    // pixels for a 240 x 180 frame, so the zoom shrinks the picture and never has to enlarge it.
    static const QImage large = Picture(DrawLake, kWidth * 2, kHeight * 2);
    // The divisor is the clip's length in main; the move would stop early or be cut off if only
    // one of them changed.
    const QRectF window = PanZoomWindow(seconds / 2.5);
    QImage frame = Canvas();
    QPainter p(&frame);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(frame.rect()), large,
                QRectF(window.left() * 2, window.top() * 2, window.width() * 2, window.height() * 2));
    return frame;
}

// ---- Stills ---------------------------------------------------------------------------------------

QImage CutStill()
{
    // Both pictures, split by a hard diagonal edge.
    QImage still = Photos()[0].copy();
    QPainter p(&still);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath right;
    right.moveTo(kWidth * 0.58, 0);
    right.lineTo(kWidth, 0);
    right.lineTo(kWidth, kHeight);
    right.lineTo(kWidth * 0.42, kHeight);
    right.closeSubpath();
    p.setClipPath(right);
    p.drawImage(0, 0, Photos()[1]);
    // Clipping ends before the white line is drawn, otherwise the half of it left of the edge
    // would be lost.
    p.setClipping(false);
    p.setPen(QPen(Qt::white, 3));
    p.drawLine(QPointF(kWidth * 0.58, 0), QPointF(kWidth * 0.42, kHeight));
    return still;
}

QImage PanZoomStill()
{
    // The whole picture with the frame the move ends on, arrows from the corners towards it.
    QImage still = Photos()[2].copy();
    QPainter p(&still);
    p.setRenderHint(QPainter::Antialiasing);
    // Taken from the function that drives the clip, so the dashed frame follows when the move is
    // changed.
    const QRectF end = PanZoomWindow(1);
    const QColor ink(255, 255, 255, 235);
    p.setPen(QPen(ink, 2, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(end);
    p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap));
    const QRectF whole = QRectF(still.rect()).adjusted(6, 6, -6, -6);
    const QPointF from[] = {whole.topLeft(), whole.topRight(), whole.bottomLeft(), whole.bottomRight()};
    const QPointF to[] = {end.topLeft(), end.topRight(), end.bottomLeft(), end.bottomRight()};
    for (int i = 0; i < 4; ++i) {
        // An arrow covers 70% of the way from the inset corner to the frame's corner. d is its
        // unit direction and n the normal to it; the two barbs run 7 pixels back and 5 to either
        // side. Start and target must differ, or the division would be by zero.
        const QPointF tip = from[i] + (to[i] - from[i]) * 0.7;
        const QPointF d = (tip - from[i]) / std::hypot((tip - from[i]).x(), (tip - from[i]).y());
        const QPointF n(-d.y(), d.x());
        p.drawLine(from[i], tip);
        p.drawLine(tip, tip - d * 7 + n * 5);
        p.drawLine(tip, tip - d * 7 - n * 5);
    }
    return still;
}

// ---- Output -----------------------------------------------------------------------------------------

bool WriteFile(const QString& name, const QByteArray& bytes)
{
    QFile file(name);
    // EncodeWebM reports failure as empty bytes. That test comes before open, so a refused clip
    // doesn't truncate a file that is already there.
    if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "make_dvd_previews: cannot write %s\n", qPrintable(name));
        return false;
    }
    return true;
}

bool Clip(const QDir& folder, const QString& name, double seconds, const std::function<QImage(double)>& frameAt,
          const QImage& still)
{
    std::vector<QImage> frames;
    // Rounds to whole frames: 5.4 s gives 64.8, so 65 frames, the last one at 64 / 12 = 5.33 s.
    const int count = int(std::lround(seconds * kFps));
    for (int i = 0; i < count; ++i)
        frames.push_back(frameAt(double(i) / kFps));
    TClipSettings settings;
    settings.Width = kWidth;
    settings.Height = kHeight;
    settings.FramesPerSecond = kFps;
    bool ok = WriteFile(folder.filePath(name + QStringLiteral(".webm")), woc::previews::EncodeWebM(frames, settings));
    // The still is written even if the clip failed, and either failure makes the result false.
    if (!still.save(folder.filePath(name + QStringLiteral(".jpg")), "JPG", 88)) {
        std::fprintf(stderr, "make_dvd_previews: cannot write the still of %s\n", qPrintable(name));
        ok = false;
    }
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_dvd_previews <data folder>\n");
        return 2;
    }
    QDir folder(QString::fromLocal8Bit(argv[1]));
    // The folder is made first because cd succeeds only on one that exists.
    folder.mkpath(QStringLiteral("Images/DVDShow"));
    folder.cd(QStringLiteral("Images/DVDShow"));
    // 5.4 s is three periods of 1.8 s, so the clip shows each picture once and ends on the fade
    // back to the first. The still's time, 0.5 s, falls in the first hold.
    bool ok = Clip(folder, QStringLiteral("Theme_Classic"), 5.4, ClassicFrame, ClassicFrame(0.5));
    // Clip stands left of && so that it runs even after an earlier failure: one bad preview
    // doesn't stop the others, but the exit code still becomes 1.
    ok = Clip(folder, QStringLiteral("Theme_Lively"), 4.5, LivelyFrame, LivelyFrame(0.6)) && ok;
    ok = Clip(folder, QStringLiteral("Transition_Crossfade"), 2.6, CrossfadeFrame, CrossfadeFrame(1.3)) && ok;
    ok = Clip(folder, QStringLiteral("Transition_Cut"), 2.6, CutFrame, CutStill()) && ok;
    ok = Clip(folder, QStringLiteral("Effect_None"), 2.0, NoEffectFrame, NoEffectFrame(0)) && ok;
    ok = Clip(folder, QStringLiteral("Effect_PanZoom"), 2.5, PanZoomFrame, PanZoomStill()) && ok;
    return ok ? 0 : 1;
}
