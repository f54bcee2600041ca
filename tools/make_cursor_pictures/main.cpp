// Draws the designer's screen cursors as 32 x 32 PNG pictures: black shapes with a white rim, so
// they read on light and dark pages alike. Each picture carries its hot spot in the PNG text keys
// "HotSpotX" and "HotSpotY"; the editor reads them from there, so the drawing and the hot spot
// never part. Deterministic: the same files on every run.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <array>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

constexpr int kSize = 32;
const QPointF kCentre(16, 16);

// Fills the shape in black (or the given colour) with a white rim round it.
void DrawShape(QPainter& painter, const QPainterPath& path, const QColor& fill = Qt::black)
{
    painter.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawPath(path);
}

// A double arrow along x through the centre, 26 px from tip to tip.
QPainterPath DoubleArrow()
{
    QPainterPath path;
    path.moveTo(-13, 0);
    path.lineTo(-6, -6);
    path.lineTo(-6, -1.5);
    path.lineTo(6, -1.5);
    path.lineTo(6, -6);
    path.lineTo(13, 0);
    path.lineTo(6, 6);
    path.lineTo(6, 1.5);
    path.lineTo(-6, 1.5);
    path.lineTo(-6, 6);
    path.closeSubpath();
    return path;
}

// `degrees` counter-clockwise on screen, as the resize handles name their directions.
QPainterPath TurnedAboutCentre(const QPainterPath& path, double degrees)
{
    QTransform transform;
    transform.translate(kCentre.x(), kCentre.y());
    transform.rotate(-degrees);
    return transform.map(path);
}

QImage Blank()
{
    QImage image(kSize, kSize, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

QImage SizeArrow(double degrees)
{
    QImage image = Blank();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    DrawShape(painter, TurnedAboutCentre(DoubleArrow(), degrees));
    return image;
}

QImage MoveArrows()
{
    QImage image = Blank();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath both =
        TurnedAboutCentre(DoubleArrow(), 0).united(TurnedAboutCentre(DoubleArrow(), 90));
    DrawShape(painter, both);
    return image;
}

QImage RotateArrow()
{
    QImage image = Blank();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Three quarters of a ring, open at the top right, with an arrow head at its end.
    QPainterPath ring;
    ring.addEllipse(kCentre, 10, 10);
    QPainterPath hole;
    hole.addEllipse(kCentre, 6.5, 6.5);
    QPainterPath gap;
    gap.moveTo(kCentre);
    gap.lineTo(kCentre.x(), 0);
    gap.lineTo(kSize, 0);
    gap.lineTo(kSize, kCentre.y());
    gap.closeSubpath();
    QPainterPath arc = ring.subtracted(hole).subtracted(gap);
    QPainterPath head;
    head.moveTo(kCentre.x() - 1, kCentre.y() - 14);
    head.lineTo(kCentre.x() + 6, kCentre.y() - 8.25);
    head.lineTo(kCentre.x() - 1, kCentre.y() - 2.5);
    head.closeSubpath();
    DrawShape(painter, arc.united(head));
    return image;
}

QImage NoEntry()
{
    QImage image = Blank();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath ring;
    ring.addEllipse(kCentre, 12, 12);
    QPainterPath hole;
    hole.addEllipse(kCentre, 8.5, 8.5);
    QPainterPath bar;
    bar.addRect(QRectF(-10, -2, 20, 4));
    const QPainterPath sign = ring.subtracted(hole).united(TurnedAboutCentre(bar, 45));
    DrawShape(painter, sign, QColor(200, 30, 30));
    return image;
}

// The plain arrow pointer with its tip at (1, 1).
QPainterPath Pointer()
{
    QPainterPath path;
    path.moveTo(1, 1);
    path.lineTo(1, 18);
    path.lineTo(5, 14);
    path.lineTo(8, 21);
    path.lineTo(11, 20);
    path.lineTo(8, 13);
    path.lineTo(14, 13);
    path.closeSubpath();
    return path;
}

QImage ArrowCopy()
{
    QImage image = Blank();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    DrawShape(painter, Pointer());
    // A small box with a plus below right of the tip.
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(17.5, 17.5, 11, 11));
    painter.setPen(QPen(Qt::black, 2));
    painter.drawLine(QPointF(23, 20), QPointF(23, 26));
    painter.drawLine(QPointF(20, 23), QPointF(26, 23));
    return image;
}

// A hand seen from its back: `fingers` tells each finger's length (0 folds it), left to right.
QImage Hand(const std::array<double, 4>& fingers, bool thumbOut)
{
    QImage image = Blank();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath hand;
    hand.addRoundedRect(QRectF(8, 14, 16, 14), 5, 5);
    for (size_t i = 0; i < fingers.size(); ++i) {
        const double x = 8 + 4.0 * double(i);
        const double length = fingers[i] > 0 ? fingers[i] : 3;
        QPainterPath finger;
        finger.addRoundedRect(QRectF(x, 16 - length, 4, length + 4), 2, 2);
        hand = hand.united(finger);
    }
    QPainterPath thumb;
    if (thumbOut)
        thumb.addRoundedRect(QRectF(3, 17, 8, 4), 2, 2);
    else
        thumb.addRoundedRect(QRectF(6, 17, 5, 4), 2, 2);
    hand = hand.united(thumb);
    DrawShape(painter, hand);
    // The gaps between the fingers.
    painter.setPen(QPen(Qt::white, 0.8));
    for (int i = 1; i < 4; ++i)
        painter.drawLine(QPointF(8 + 4.0 * i, 8), QPointF(8 + 4.0 * i, 17));
    return image;
}

struct TPicture {
    const char* File;
    std::function<QImage()> Draw;
    QPoint HotSpot;
};

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_cursor_pictures <output folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.exists() && !QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    const TPicture pictures[] = {
        {"hand_open.png", [] { return Hand({10, 12, 11, 9}, true); }, QPoint(16, 14)},
        {"hand_closed.png", [] { return Hand({0, 0, 0, 0}, false); }, QPoint(16, 16)},
        {"hand_point.png", [] { return Hand({12, 0, 0, 0}, false); }, QPoint(10, 4)},
        {"size_000.png", [] { return SizeArrow(0); }, QPoint(16, 16)},
        {"size_022.png", [] { return SizeArrow(22.5); }, QPoint(16, 16)},
        {"size_045.png", [] { return SizeArrow(45); }, QPoint(16, 16)},
        {"size_067.png", [] { return SizeArrow(67.5); }, QPoint(16, 16)},
        {"size_090.png", [] { return SizeArrow(90); }, QPoint(16, 16)},
        {"size_112.png", [] { return SizeArrow(112.5); }, QPoint(16, 16)},
        {"size_135.png", [] { return SizeArrow(135); }, QPoint(16, 16)},
        {"size_157.png", [] { return SizeArrow(157.5); }, QPoint(16, 16)},
        {"move.png", [] { return MoveArrows(); }, QPoint(16, 16)},
        {"rotate.png", [] { return RotateArrow(); }, QPoint(16, 16)},
        {"no_entry.png", [] { return NoEntry(); }, QPoint(16, 16)},
        {"arrow_copy.png", [] { return ArrowCopy(); }, QPoint(1, 1)},
    };
    for (const TPicture& picture : pictures) {
        QImage image = picture.Draw();
        image.setText(QStringLiteral("HotSpotX"), QString::number(picture.HotSpot.x()));
        image.setText(QStringLiteral("HotSpotY"), QString::number(picture.HotSpot.y()));
        const QString path = folder.filePath(QString::fromLatin1(picture.File));
        if (!image.save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
