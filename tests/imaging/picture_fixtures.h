/*
 * Each helper is inline and free-standing, so any test can include the header without sharing
 * state with another. Pictures are made in memory first, then either saved through Qt or encoded
 * here into GIF or PCX bytes that WriteBytes can put on disk. The EXIF helpers work on a finished
 * file, so the picture has to be saved before they are called. Failures to save or open a file are
 * reported as test failures, not through return values.
 */
#pragma once
// Pictures the image tests make for themselves: JPEGs with EXIF data, GIF and PCX files written
// byte by byte (Qt writes neither), and a stand-in converter program that records its
// arguments.

#include "common/test_util.h"
#include "foundation/log/program_folders.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <QtEndian>

#include <exiv2/exiv2.hpp>

#include <functional>
#include <vector>

namespace woc::test {

// The colour goes in as a raw pixel value, so it suits the 24-bit and 32-bit formats; an 8-bit
// format would keep only its lowest byte.
inline QImage Filled(int w, int h, QRgb colour, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(w, h, format);
    image.fill(colour);
    return image;
}

// A picture of many colours, like a photo (smooth, no single colour).
inline QImage Photo(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // The divisors are held to at least 1, so a picture one pixel wide or high does not divide
        // by zero. With w = 10, x = 1 gives red 28 and x = 9 gives 255.
        for (int x = 0; x < w; ++x)
            line[x] = qRgb((x * 255) / std::max(1, w - 1), (y * 255) / std::max(1, h - 1),
                           ((x + y) * 255) / std::max(1, w + h - 2));
    }
    return image;
}

// Each channel may differ by up to the tolerance, inclusive; alpha is not compared.
inline bool Near(QRgb a, QRgb b, int tolerance = 24)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
        && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// A failed save is only recorded, so the path comes back either way and the calling test runs on.
inline QString SaveImage(const QImage& image, const QString& file, const char* format, int quality = 95)
{
    EXPECT_TRUE(image.save(file, format, quality)) << file.toStdString();
    return file;
}

// An existing file is replaced. The ASSERT leaves this function only, not the test that called it.
inline void WriteBytes(const QString& file, const QByteArray& bytes)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << file.toStdString();
    f.write(bytes);
}

inline void EditExif(const QString& file, const std::function<void(Exiv2::ExifData&)>& fill)
{
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(QFile::encodeName(file).toStdString());
    image->readMetadata();
    // The handler changes a copy of the tags read from the file, so existing tags stay unless it
    // removes them. Nothing reaches the file until the copy is set back and written.
    Exiv2::ExifData exif = image->exifData();
    fill(exif);
    image->setExifData(exif);
    image->writeMetadata();
}

inline Exiv2::ExifData ReadExif(const QString& file)
{
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(QFile::encodeName(file).toStdString());
    image->readMetadata();
    return image->exifData();
}

inline QByteArray JpegBytes(const QImage& image, int quality = 90)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", quality);
    return bytes;
}

// A GIF of one colour: LZW codes of 3 bits, a clear code before every two pixels keeps the
// code size from growing.
inline QByteArray OneColourGif(int width, int height, QRgb colour)
{
    QByteArray gif("GIF89a");
    // Low byte first, as GIF stores its numbers: 300 goes out as 0x2C, 0x01.
    auto word = [&gif](int v) {
        gif.append(char(v & 0xFF));
        gif.append(char((v >> 8) & 0xFF));
    };
    word(width);
    word(height);
    gif.append(char(0x80));   // global table of two colours
    gif.append(char(0));
    gif.append(char(0));
    // Entry 0 of the table is the colour asked for and entry 1 is black; the pixels below use
    // entry 0 only.
    gif.append(char(qRed(colour))).append(char(qGreen(colour))).append(char(qBlue(colour)));
    gif.append(char(0)).append(char(0)).append(char(0));
    gif.append(char(0x2C));
    word(0);
    word(0);
    word(width);
    word(height);
    gif.append(char(0));
    gif.append(char(2));   // minimum code size

    std::vector<int> codes;
    const int pixels = width * height;
    for (int i = 0; i < pixels; i += 2) {
        // With a minimum code size of 2, code 4 clears the table and 5 ends the data. An odd pixel
        // count leaves one pixel after the last clear.
        codes.push_back(4);
        codes.push_back(0);
        if (i + 1 < pixels)
            codes.push_back(0);
    }
    codes.push_back(5);
    QByteArray data;
    uint32_t bits = 0;
    int count = 0;
    // Codes are packed from the lowest bit up. Two pixels give 4, 0, 0, 5, which is 12 bits and
    // comes out as the bytes 0x04, 0x0A.
    for (int code : codes) {
        bits |= uint32_t(code) << count;
        count += 3;
        while (count >= 8) {
            data.append(char(bits & 0xFF));
            bits >>= 8;
            count -= 8;
        }
    }
    if (count > 0)
        data.append(char(bits & 0xFF));
    // A length byte precedes each block, so a block holds at most 255 bytes; a zero length ends
    // the list.
    for (qsizetype i = 0; i < data.size(); i += 255) {
        const QByteArray block = data.mid(i, 255);
        gif.append(char(block.size()));
        gif.append(block);
    }
    gif.append(char(0));
    gif.append(char(0x3B));
    return gif;
}

// A run-length coded PCX picture: 24-bit (three planes) or 8-bit with a palette.
inline QByteArray Pcx(const QImage& picture, bool palette8)
{
    const int width = picture.width();
    const int height = picture.height();
    const int planes = palette8 ? 1 : 3;
    // PCX lines have an even length: a width of 5 gives 6 bytes, the last staying zero.
    const int bytesPerLine = (width + 1) & ~1;
    QByteArray pcx(128, '\0');
    // This pointer holds only until the first append, which may move the data, so the whole header
    // is filled in before any line is encoded.
    auto* h = reinterpret_cast<uchar*>(pcx.data());
    h[0] = 0x0A;
    h[1] = 5;
    h[2] = 1;
    h[3] = 8;
    qToLittleEndian<quint16>(0, h + 4);
    qToLittleEndian<quint16>(0, h + 6);
    // The header stores the last column and row, not the size, hence the minus one.
    qToLittleEndian<quint16>(quint16(width - 1), h + 8);
    qToLittleEndian<quint16>(quint16(height - 1), h + 10);
    h[65] = uchar(planes);
    qToLittleEndian<quint16>(quint16(bytesPerLine), h + 66);
    h[68] = 1;

    // Palette of the 8-bit form: the picture's colours by their index (red channel as index).
    auto encode = [&pcx](const QByteArray& line) {
        for (qsizetype i = 0; i < line.size();) {
            qsizetype run = 1;
            while (i + run < line.size() && run < 63 && line[i + run] == line[i])
                ++run;
            // A byte with both top bits set would be read as a run count, so even a single one is
            // written as a run: 200 becomes 0xC1, 0xC8. The count has six bits, which limits a run
            // to 63.
            if (run > 1 || (uchar(line[i]) & 0xC0) == 0xC0) {
                pcx.append(char(0xC0 | run));
                pcx.append(line[i]);
            } else {
                pcx.append(line[i]);
            }
            i += run;
        }
    };
    for (int y = 0; y < height; ++y) {
        for (int plane = 0; plane < planes; ++plane) {
            QByteArray line(bytesPerLine, '\0');
            for (int x = 0; x < width; ++x) {
                const QRgb p = picture.pixel(x, y);
                line[x] = char(palette8 ? qRed(p) : (plane == 0 ? qRed(p) : plane == 1 ? qGreen(p) : qBlue(p)));
            }
            encode(line);
        }
    }
    if (palette8) {
        // The byte 12 announces the 768 palette bytes at the end of the file. Index 100 shows as
        // (100, 155, 50), so the decoded colours are not those of the source picture.
        pcx.append(char(12));
        for (int i = 0; i < 256; ++i)
            pcx.append(char(i)).append(char(255 - i)).append(char(i / 2));
    }
    return pcx;
}

// A converter program that records its command line in `log` and writes a small target file.
inline QString RecordingConverter(const QTemporaryDir& dir, const QString& log)
{
    const QString script = dir.filePath(QStringLiteral("recording_converter.sh"));
    QFile f(script);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    QByteArray content = "#!/bin/sh\necho \"$@\" >> \"";
    content += QFile::encodeName(log);
    // The shell loop takes the argument after -o as the target. The three bytes written there are
    // not a picture, so only the file's existence and content can be tested.
    content += "\"\n"
               "while [ $# -gt 0 ]; do if [ \"$1\" = \"-o\" ]; then out=\"$2\"; fi; shift; done\n"
               "printf 'jp2' > \"$out\"\n";
    f.write(content);
    // Closing writes out the buffered text before anything runs the script.
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return script;
}

} // namespace woc::test
