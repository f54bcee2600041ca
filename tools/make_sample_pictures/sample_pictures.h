#pragma once
// Sample photos for the demo data, the tests and the benchmarks: small JPEGs drawn here, with
// the EXIF and IPTC fields a camera or a photo program leaves (maker, model, capture date,
// orientation, keywords) written through exiv2. Deterministic: the same bytes on every run.

#include <QByteArray>
#include <QDateTime>
#include <QSize>
#include <QString>
#include <QStringList>

#include <vector>

namespace woc::samples {

struct TSamplePicture {
    QString RelativePath;  // below the target folder, '/' separated
    QSize Size;            // the stored pixels
    int Orientation = 1;   // EXIF orientation; 0 leaves the tag out
    QDateTime Taken;       // capture date; invalid leaves the tag out
    QByteArray Make;       // camera maker; empty leaves maker and model out
    QByteArray Model;
    QStringList Keywords;  // IPTC keywords
    unsigned Seed = 1;     // the drawing's colours
};

// The demo folder: pictures of two cameras over several days in 4:3, 3:2 (3872 x 2592 and
// 6000 x 4000), 16:9 and 1:1, upright and taken with the camera on its side (orientation 6),
// with keywords, some in subfolders.
std::vector<TSamplePicture> DemoPictures();

// The name of the demo folder's file that looks like a JPEG by its name only.
QString NotAPictureName();

// Draws the picture (a calm landscape of colour bands: large sizes stay small files; with an
// orientation tag of 3, 6 or 8 the scene lies turned in the stored pixels, as a camera held on
// its side stores it) and writes it with its fields below the folder, making subfolders. False with a reason on failure.
bool WritePicture(const QString& folder, const TSamplePicture& picture, QString* error = nullptr);

// Every demo picture plus the non-picture; the number of files written, -1 on a failure.
int WriteDemoFolder(const QString& folder, QString* error = nullptr);

// `count` plain pictures for timing runs: 4:3 at the given size, two cameras, one capture date
// per picture spread over a year, every seventh turned; no keywords.
std::vector<TSamplePicture> BulkPictures(int count, const QSize& size);

} // namespace woc::samples
