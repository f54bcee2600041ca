// Draws the photo book editor's small pictures:
// - the frames behind the page thumbnails ("pagethmbsrc*.bmp"). The editor stretches each one
//   around a thumbnail, cutting it at columns 2 and 4 and at its top offset row (1, or 2 when a
//   selection colour frames the thumbnails: the "2" variants). So a frame is 7 pixels wide: a
//   margin and a border column on the left, the two stretched halves of the page with the fold
//   between them (photo books only; the "_nf" variants have none), then a border and a shadow
//   column; below the page a border and a shadow row.
// - the placeholders of empty photo frames ("EmptyPhoto.jpg": a landscape sign) and empty text
//   frames ("EmptyText.bmp": three lines of text), light enough to read as "nothing here yet".
// - the picture the decoration previews frame ("EmptyDeco.jpg", 3:2 like their frames): a
//   landscape in mid tones, so that light and dark decorations both show against it.
// Deterministic: the same files on every run.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

const QColor kMargin(0xF4, 0xF5, 0xF7);  // the thumbnail view's surface
const QColor kBorder(0xB4, 0xB9, 0xC0);
const QColor kShadow(0xD9, 0xDC, 0xE0);
const QColor kPage(0xFF, 0xFF, 0xFF);
const QColor kFold(0xCF, 0xD3, 0xD9);

QImage ThumbFrame(int topRows, bool fold)
{
    const int width = 7;
    const int height = topRows + 3; // top rows, the stretched page row, border and shadow rows
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(kMargin);
    const int pageRow = topRows;
    // The border around the page: columns 1 and 5, rows pageRow - 1 and pageRow + 1.
    for (int x = 1; x <= 5; ++x) {
        image.setPixelColor(x, pageRow - 1, kBorder);
        image.setPixelColor(x, pageRow + 1, kBorder);
    }
    for (int y = pageRow - 1; y <= pageRow + 1; ++y) {
        image.setPixelColor(1, y, kBorder);
        image.setPixelColor(5, y, kBorder);
    }
    for (int x = 2; x <= 4; ++x)
        image.setPixelColor(x, pageRow, kPage);
    if (fold)
        image.setPixelColor(3, pageRow, kFold);
    // The shadow, one pixel right and below, starting one pixel in from the corners.
    for (int y = pageRow; y <= pageRow + 2; ++y)
        image.setPixelColor(6, y, kShadow);
    for (int x = 2; x <= 6; ++x)
        image.setPixelColor(x, pageRow + 2, kShadow);
    return image;
}

QImage EmptyPhoto()
{
    QImage image(200, 150, QImage::Format_RGB32);
    image.fill(QColor(0xE9, 0xEB, 0xEE));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // A framed landscape: the sun and two mountains, in the middle.
    painter.setBrush(QColor(0xF7, 0xF8, 0xF9));
    painter.drawRoundedRect(QRectF(60, 40, 80, 64), 6, 6);
    painter.setBrush(QColor(0xC9, 0xCE, 0xD5));
    painter.drawEllipse(QPointF(120, 58), 8, 8);
    QPainterPath mountains;
    mountains.moveTo(66, 98);
    mountains.lineTo(90, 66);
    mountains.lineTo(104, 84);
    mountains.lineTo(114, 74);
    mountains.lineTo(134, 98);
    mountains.closeSubpath();
    painter.setBrush(QColor(0xB4, 0xBA, 0xC3));
    painter.drawPath(mountains);
    return image;
}

QImage EmptyDeco()
{
    QImage image(240, 160, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 160);
    sky.setColorAt(0, QColor(0x9F, 0xB8, 0xCF));
    sky.setColorAt(1, QColor(0xD8, 0xE1, 0xEA));
    painter.fillRect(image.rect(), sky);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xF2, 0xE6, 0xC4));
    painter.drawEllipse(QPointF(176, 46), 16, 16);
    QPainterPath hills;
    hills.moveTo(0, 160);
    hills.lineTo(0, 112);
    hills.cubicTo(60, 82, 110, 96, 150, 112);
    hills.cubicTo(190, 126, 220, 104, 240, 98);
    hills.lineTo(240, 160);
    hills.closeSubpath();
    painter.setBrush(QColor(0x7E, 0x95, 0x82));
    painter.drawPath(hills);
    return image;
}

QImage EmptyText()
{
    QImage image(96, 48, QImage::Format_RGB888);
    image.fill(QColor(0xF7, 0xF8, 0xF9));
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xC9, 0xCE, 0xD5));
    const int lengths[] = {72, 80, 48};
    for (int i = 0; i < 3; ++i)
        painter.drawRect(8, 10 + i * 11, lengths[i], 5);
    return image;
}

bool Save(const QImage& image, const QDir& folder, const char* name, const char* format, int quality = -1)
{
    const QString file = folder.filePath(QString::fromLatin1(name));
    if (image.save(file, format, quality))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_page_thumb_pictures <Images/PhotoBook folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.exists() && !QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    bool ok = Save(ThumbFrame(1, true), folder, "pagethmbsrc.bmp", "BMP");
    ok = Save(ThumbFrame(2, true), folder, "pagethmbsrc2.bmp", "BMP") && ok;
    ok = Save(ThumbFrame(1, false), folder, "pagethmbsrc_nf.bmp", "BMP") && ok;
    ok = Save(ThumbFrame(2, false), folder, "pagethmbsrc2_nf.bmp", "BMP") && ok;
    ok = Save(EmptyPhoto(), folder, "EmptyPhoto.jpg", "JPEG", 90) && ok;
    ok = Save(EmptyText(), folder, "EmptyText.bmp", "BMP") && ok;
    ok = Save(EmptyDeco(), folder, "EmptyDeco.jpg", "JPEG", 90) && ok;
    return ok ? 0 : 1;
}
