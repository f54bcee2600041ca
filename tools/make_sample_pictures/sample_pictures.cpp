/*
 * Turns picture descriptions into JPEG files with camera fields. A table or a generated list
 * supplies the descriptions; each is drawn upright, turned to match its orientation tag and saved,
 * and only then is the saved file reopened to add EXIF and IPTC data. Colours and bulk capture
 * dates come from hashes of fixed numbers rather than a clock or random source, so runs repeat.
 * Failures travel back as a false or -1 result, with the reason in an optional string.
 */
#include "tools/make_sample_pictures/sample_pictures.h"
#include "../common/picture_noise.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTransform>

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <exception>

namespace woc::samples {

namespace {

// Large sizes are stored in a low quality: they only need their size and fields.
constexpr int kLargePixels = 2'000'000;

using woc::tools::Hash;

// The scene as the photographer saw it, `size` upright.
QImage DrawScene(const TSamplePicture& picture, const QSize& size)
{
    // The new image's pixels are uninitialised; the sky and land rectangles below must cover all
    // of it between them.
    QImage image(size, QImage::Format_RGB32);
    const int width = size.width();
    const int height = size.height();
    // One hash feeds every choice: different shifts pick the hues, and h % 60 sets both the sky's
    // hue (190 to 249) and the sun's place.
    const uint32_t h = Hash(picture.Seed);
    const QColor sky = QColor::fromHsv(int(h % 60) + 190, 90, 230);
    const QColor land = QColor::fromHsv(int((h >> 8) % 80) + 60, 150, 140);
    const QColor sun = QColor::fromHsv(int((h >> 16) % 40) + 20, 200, 255);
    QPainter painter(&image);
    painter.fillRect(0, 0, width, height * 3 / 5, sky);
    // Land takes the remaining rows instead of its own 2/5, so rounding leaves no gap: 480 rows
    // give 288 of sky and 192 of land.
    painter.fillRect(0, height * 3 / 5, width, height - height * 3 / 5, land);
    painter.setPen(Qt::NoPen);
    painter.setBrush(sun);
    const int r = std::max(2, std::min(width, height) / 8);
    // The centre lies at 20 to 79 percent of the width and the radius is about an eighth of the
    // shorter side, so the disc clears the side edges and the horizon.
    painter.drawEllipse(QPoint(int(width * (0.2 + (h % 60) / 100.0)), height / 4), r, r);
    // An arrow pointing at the top of the scene: a turned picture shows which way it was held.
    painter.setBrush(Qt::white);
    // For a 640 x 480 scene the arrow is 48 high: tip at (320, 48), base from (296, 96) to (344,
    // 96).
    const int a = std::max(2, std::min(width, height) / 10);
    const QPoint tip(width / 2, height / 10);
    const QPoint arrow[] = {tip, tip + QPoint(-a / 2, a), tip + QPoint(a / 2, a)};
    painter.drawPolygon(arrow, 3);
    return image;
}

// The pixels as the camera stores them: a camera held on its side keeps the sensor's rows and
// notes the turn in the orientation tag, so the upright scene lies turned in the file and only
// a reader that follows the tag shows it upright.
QImage Draw(const TSamplePicture& picture)
{
    int turn = 0; // clockwise degrees from the upright scene to the stored pixels
    switch (picture.Orientation) {
    case 6:
        turn = -90; // the top of the scene lies at the left edge
        break;
    case 8:
        turn = 90;
        break;
    case 3:
        turn = 180;
        break;
    // Values 0, 1 and the rest keep the scene unturned.
    default:
        break;
    }
    if (turn == 0 || turn == 180) {
        const QImage scene = DrawScene(picture, picture.Size);
        return turn == 0 ? scene : scene.transformed(QTransform().rotate(turn));
    }
    // A quarter turn swaps the sides, so the scene is drawn with them swapped beforehand. A stored
    // size of 640 x 480 with orientation 6 is drawn as 480 x 640 and comes out as 640 x 480 again.
    return DrawScene(picture, picture.Size.transposed()).transformed(QTransform().rotate(turn));
}

// Returns false in each case, so callers can report and leave in one statement; the caller's
// string is touched only on failure.
bool Fail(QString* error, const QString& text)
{
    if (error != nullptr)
        *error = text;
    return false;
}

} // namespace

// The braces fill TSamplePicture's members in declaration order, so reordering the struct means
// reordering these rows. Scan_01 has orientation 0, no date and no maker, which takes the branches
// of WritePicture that leave tags out.
std::vector<TSamplePicture> DemoPictures()
{
    const auto at = [](int month, int day, int hour, int minute) {
        return QDateTime(QDate(2024, month, day), QTime(hour, minute, 0));
    };
    const QByteArray canon = "Canon";
    const QByteArray canonModel = "Canon EOS 80D";
    const QByteArray nikon = "NIKON CORPORATION";
    const QByteArray nikonModel = "NIKON D300";
    const QStringList beach = {QStringLiteral("Beach"), QStringLiteral("Holiday")};
    const QStringList hills = {QStringLiteral("Hills"), QStringLiteral("Holiday")};
    return {
        {QStringLiteral("Beach_01.jpg"), {640, 480}, 1, at(7, 12, 10, 15), canon, canonModel, beach, 1},
        {QStringLiteral("Beach_02.jpg"), {640, 480}, 6, at(7, 12, 10, 42), canon, canonModel, beach, 2},
        {QStringLiteral("Beach_03.jpg"), {3872, 2592}, 1, at(7, 12, 18, 5), nikon, nikonModel, beach, 3},
        {QStringLiteral("Harbour_01.jpg"), {6000, 4000}, 1, at(7, 13, 9, 30), nikon, nikonModel, {}, 4},
        {QStringLiteral("Harbour_02.jpg"), {1280, 720}, 1, at(7, 13, 11, 0), canon, canonModel,
         {QStringLiteral("Harbour")}, 5},
        {QStringLiteral("Harbour_03.jpg"), {600, 600}, 1, at(7, 13, 11, 20), canon, canonModel, {}, 6},
        {QStringLiteral("Scan_01.jpg"), {480, 640}, 0, QDateTime(), {}, {}, {}, 7},
        {QStringLiteral("Hills/Hills_01.jpg"), {640, 480}, 1, at(7, 15, 14, 10), canon, canonModel, hills, 8},
        {QStringLiteral("Hills/Hills_02.jpg"), {640, 480}, 6, at(7, 15, 14, 25), nikon, nikonModel, hills, 9},
        {QStringLiteral("Hills/Evening/Hills_03.jpg"), {1280, 720}, 1, at(7, 16, 20, 45), nikon, nikonModel,
         {QStringLiteral("Evening")}, 10},
    };
}

QString NotAPictureName()
{
    return QStringLiteral("Readme.jpg");
}

bool WritePicture(const QString& folder, const TSamplePicture& picture, QString* error)
{
    const QString path = QDir(folder).filePath(picture.RelativePath);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return Fail(error, QStringLiteral("cannot make the folder of ") + path);
    // 3872 x 2592 is about 10 million pixels and gets quality 30; 1280 x 720 is 921,600 and gets
    // 80.
    const bool large = picture.Size.width() * picture.Size.height() > kLargePixels;
    if (!Draw(picture).save(path, "JPEG", large ? 30 : 80))
        return Fail(error, QStringLiteral("cannot write ") + path);
    // exiv2 reports errors by throwing. The JPEG is already on disk at this point and is not
    // removed when adding the fields fails.
    try {
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
        image->readMetadata();
        Exiv2::ExifData exif;
        if (!picture.Make.isEmpty()) {
            exif["Exif.Image.Make"] = picture.Make.toStdString();
            exif["Exif.Image.Model"] = picture.Model.toStdString();
        }
        // The integer type assigned decides the EXIF type stored: uint16_t makes this a Short, the
        // type the tag is defined with.
        if (picture.Orientation != 0)
            exif["Exif.Image.Orientation"] = static_cast<uint16_t>(picture.Orientation);
        if (picture.Taken.isValid()) {
            const std::string taken = picture.Taken.toString(QStringLiteral("yyyy:MM:dd HH:mm:ss")).toStdString();
            exif["Exif.Image.DateTime"] = taken;
            exif["Exif.Photo.DateTimeOriginal"] = taken;
            exif["Exif.Photo.DateTimeDigitized"] = taken;
        }
        // These are the stored sides, not the upright ones: a picture with orientation 6 still
        // records 640 x 480.
        exif["Exif.Photo.PixelXDimension"] = static_cast<uint32_t>(picture.Size.width());
        exif["Exif.Photo.PixelYDimension"] = static_cast<uint32_t>(picture.Size.height());
        image->setExifData(exif);
        Exiv2::IptcData iptc;
        for (const QString& keyword : picture.Keywords) {
            Exiv2::Value::AutoPtr value = Exiv2::Value::create(Exiv2::string);
            value->read(keyword.toLatin1().toStdString());
            // Keywords is a repeatable field, so each one is added as its own entry; assigning
            // through the key would keep replacing a single entry. add() copies the value, which
            // is freed at the end of the pass.
            iptc.add(Exiv2::IptcKey("Iptc.Application2.Keywords"), value.get());
        }
        image->setIptcData(iptc);
        // The setters above only change the image object; this call puts the fields into the file.
        image->writeMetadata();
    } catch (const std::exception& e) {
        return Fail(error, QStringLiteral("cannot write the fields of %1: %2").arg(path, QString::fromLocal8Bit(e.what())));
    }
    return true;
}

// Stops at the first failure and leaves the files written so far. The text file comes last, when
// WritePicture has already made the folder.
int WriteDemoFolder(const QString& folder, QString* error)
{
    int written = 0;
    for (const TSamplePicture& picture : DemoPictures()) {
        if (!WritePicture(folder, picture, error))
            return -1;
        ++written;
    }
    QFile text(QDir(folder).filePath(NotAPictureName()));
    if (!text.open(QIODevice::WriteOnly)
        || text.write("These demo pictures were drawn by the sample-picture maker.\n") < 0) {
        Fail(error, QStringLiteral("cannot write ") + text.fileName());
        return -1;
    }
    // Counts the text file too: ten pictures give 11.
    return written + 1;
}

std::vector<TSamplePicture> BulkPictures(int count, const QSize& size)
{
    std::vector<TSamplePicture> pictures;
    // A negative count would become a huge size_t here; clamped to 0, it yields an empty list.
    pictures.reserve(static_cast<size_t>(std::max(0, count)));
    const QDateTime start(QDate(2023, 1, 1), QTime(8, 0, 0));
    for (int i = 0; i < count; ++i) {
        TSamplePicture picture;
        // Zero-padded to five digits, so names sort by index: photo_00000.jpg, photo_00001.jpg.
        picture.RelativePath = QStringLiteral("photo_%1.jpg").arg(i, 5, 10, QChar('0'));
        picture.Size = size;
        // Indexes 3, 10, 17 and so on are turned; as they alternate between odd and even, both
        // cameras get turned pictures.
        picture.Orientation = i % 7 == 3 ? 6 : 1;
        // The offset stays below 365 days. Dates are scattered, not ascending with the index.
        picture.Taken = start.addSecs(qint64(Hash(uint32_t(i)) % (365U * 24U * 3600U)));
        picture.Make = i % 2 == 0 ? QByteArray("Canon") : QByteArray("NIKON CORPORATION");
        picture.Model = i % 2 == 0 ? QByteArray("Canon EOS 80D") : QByteArray("NIKON D300");
        picture.Seed = uint32_t(i + 1);
        pictures.push_back(picture);
    }
    return pictures;
}

} // namespace woc::samples
