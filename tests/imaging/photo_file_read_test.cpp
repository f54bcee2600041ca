// The one read of a photo file that the folder scan and the metadata database share gives what
// the separate readers give: the EXIF texts, the IPTC and XP keywords, the picture's size, the
// thumbnail, and the database entry made from it.

#include "imaging/files/bitmap_wrapper.h"
#include "imaging/files/gp_bitmap.h"
#include "imaging/files/image_utils.h"
#include "imaging/files/property_item_io.h"
#include "imaging/server/file_stamp.h"
#include "imaging/server/keywords.h"
#include "imaging/server/meta_data_source.h"
#include "picture_fixtures.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

namespace woc {
namespace {

// Encodes the text as little-endian UTF-16 with a closing zero, the form Windows uses for its XP
// tags. The buffer is two bytes longer than the text needs: "Hund" takes 4 * 2 + 2 = 10 bytes, and
// the last two, which the loop never writes, stay zero as the terminator.
Exiv2::DataBuf Utf16(const QString& text)
{
    Exiv2::DataBuf buffer(long(text.size() * 2 + 2));
    std::memset(buffer.pData_, 0, size_t(buffer.size_));
    for (qsizetype i = 0; i < text.size(); ++i)
        qToLittleEndian<quint16>(text[i].unicode(), buffer.pData_ + 2 * i);
    return buffer;
}

void SetXPKeywordsOf(Exiv2::ExifData& exif, const QString& commaText)
{
    const Exiv2::DataBuf bytes = Utf16(commaText);
    // XPKeywords is a byte array in the file, so the value is created as unsigned bytes and its
    // count is the number of bytes, not of characters. The datum keeps its own copy, and the
    // AutoPtr frees this one.
    Exiv2::Value::AutoPtr value = Exiv2::Value::create(Exiv2::unsignedByte);
    value->read(bytes.pData_, bytes.size_, Exiv2::littleEndian);
    exif["Exif.Image.XPKeywords"].setValue(value.get());
}

// One row describes one file that Make builds. The rows are filled by position, so a new field
// belongs at the end with a default; otherwise the existing rows shift their values into the wrong
// fields.
struct TPhotoCase {
    const char* Name;
    bool Exif;         // make, model, capture date, orientation
    const char* XP;    // XP keywords as comma text, or none
    QList<QByteArray> Iptc;
    bool Picture;      // false: a text file named like a photo
    bool Thumbnail = false; // a red EXIF thumbnail of the picture's shape
    int Comments = 0;  // comment segments of 64 kB before the metadata
    int CutAt = 0;     // the file cut to this many bytes
    int MakerSegments = 0; // the makers' own application segments (APP2, APP4, ...) of 64 kB first
};

// The picture itself is drawn by test::Photo, so a pixel near this red in a fitted image shows
// that the image came from the EXIF thumbnail and not from the full picture.
constexpr QRgb kThumbnailColour = qRgb(220, 20, 30);

// The file with `count` segments of the marker and of the largest size right behind its start
// marker (the marker's second byte counting up from `marker`).
void InsertSegments(const QString& path, int count, uchar marker)
{
    QFile file(path);
    // ASSERT leaves only this helper, which must return void for that. Make carries on with the
    // unchanged file, and the test still counts as failed.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();
    QByteArray segments;
    // The length field 0xFFFF counts its own two bytes but not the marker, so the filler is 0xFFFF
    // - 2 bytes and the whole segment 0xFFFF + 2 = 65537. Starting from 0xE2, three segments get
    // 0xE2, 0xE4 and 0xE6; the step of two passes over the odd markers 0xE1 (Exif) and 0xED
    // (Photoshop). The comment marker 0xFE stays as it is, since adding to it would leave the
    // range of a byte.
    for (int i = 0; i < count; ++i)
        segments += QByteArray("\xFF", 1) + char(marker + (marker == 0xFE ? 0 : 2 * i)) + QByteArray("\xFF\xFF", 2)
            + QByteArray(0xFFFF - 2, char('a' + i));
    bytes.insert(2, segments);
    test::WriteBytes(path, bytes);
}

void InsertComments(const QString& path, int count)
{
    InsertSegments(path, count, 0xFE);
}

class PhotoFileReadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        SetKeywordFileAccess({});
    }

    // Builds the file in a fixed order: picture, thumbnail, EXIF and XP, IPTC, inserted segments,
    // cut. The segments come after the metadata are written so that they end up in front of them,
    // and the cut comes last because CutAt counts bytes of the finished file. As the method
    // returns a value, it can use EXPECT but not ASSERT.
    QString Make(const TPhotoCase& c)
    {
        const QString path = m_dir.filePath(QString::fromLatin1(c.Name));
        if (!c.Picture) {
            test::WriteBytes(path, "no picture at all");
            return path;
        }
        test::SaveImage(test::Photo(64, 48), path, "JPEG");
        if (c.Thumbnail) {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            file.close();
            test::WriteBytes(path, EmbedPropertyItemsInJpeg(bytes, {MakeBytesItem(PropertyTagThumbnailData, PropertyTypeByte,
                                                                                  test::JpegBytes(test::Filled(32, 24, kThumbnailColour)))}));
        }
        // Both kinds of EXIF data go in with one edit. A row with neither skips the edit, so
        // plain.jpg and iptc_only.jpg get no EXIF tags from here.
        if (c.Exif || c.XP)
            test::EditExif(path, [&](Exiv2::ExifData& exif) {
                if (c.Exif) {
                    exif["Exif.Image.Make"] = "Kamerawerk";
                    // The trailing space is deliberate input: the database test expects the camera
                    // as "Kamerawerk KW 7", without it.
                    exif["Exif.Image.Model"] = "KW 7 ";
                    exif["Exif.Photo.DateTimeOriginal"] = "2021:07:14 18:05:09";
                    // The cast selects the assignment that stores an unsigned short, the type the
                    // Exif standard gives this tag.
                    exif["Exif.Image.Orientation"] = uint16_t(6);
                }
                if (c.XP)
                    SetXPKeywordsOf(exif, QString::fromUtf8(c.XP));
            });
        if (!c.Iptc.isEmpty())
            WriteIptcKeywords(path, c.Iptc);
        if (c.Comments > 0)
            InsertComments(path, c.Comments);
        if (c.MakerSegments > 0)
            InsertSegments(path, c.MakerSegments, 0xE2);
        if (c.CutAt > 0) {
            EXPECT_TRUE(QFile::resize(path, c.CutAt));
        }
        return path;
    }

    QTemporaryDir m_dir;
};

// A cut at 2 + 0xFFFF + 2 + 20 = 65559 bytes keeps the start marker, one whole inserted segment
// and 20 bytes of what follows. In cut_maker.jpg these 20 bytes are the beginning of the second
// maker segment. The names must be unique, as they become file names and some files are opened
// again by name after the loops.
const TPhotoCase kCases[] = {
    {"all.jpg", true, "Urlaub,\"Am Strand\",familie", {"Familie", "Berge"}, true},
    {"exif_only.jpg", true, nullptr, {}, true},
    {"xp_only.jpg", false, "Hund,Katze", {}, true},
    {"iptc_only.jpg", false, nullptr, {"Garten"}, true},
    {"plain.jpg", false, nullptr, {}, true},
    {"text.jpg", false, nullptr, {}, false},
    // The reads of a file with a thumbnail, of a head longer than the first read, and of a head
    // cut short.
    {"thumbnail.jpg", true, "Hund", {"Garten"}, true, true},
    {"long_head.jpg", true, "Hund", {"Garten"}, true, true, 3},
    {"cut_head.jpg", true, "Hund", {"Garten"}, true, true, 1, 2 + 0xFFFF + 2 + 20},
    // Makers' segments before the metadata, and a file cut inside one of them.
    {"maker_segments.jpg", true, "Hund", {"Garten"}, true, true, 0, 0, 3},
    {"cut_maker.jpg", true, "Hund", {"Garten"}, true, true, 0, 2 + 0xFFFF + 2 + 20, 2},
};

// Each file is read in three ways that must agree: by the separate readers, by the metadata read,
// and by the folder scan's read of all facts. Expected values taken from the case table are
// checked as well, so that readers failing alike do not pass unnoticed.
TEST_F(PhotoFileReadTest, OneReadGivesWhatTheSeparateReadersGive)
{
    for (const TPhotoCase& c : kCases) {
        SCOPED_TRACE(c.Name);
        const QString path = Make(c);
        const TPhotoFileMetadata metadata = TImageUtils::ReadPhotoFileMetadata(path);
        // The kind is also the index into ExifTexts: for all.jpg, slot 1 holds the make and slot 5
        // the orientation, as checked after the loop.
        for (const int kind : {1, 2, 4, 5})
            EXPECT_EQ(metadata.ExifTexts[kind], TImageUtils::GetEXIFText(path, kind)) << "kind " << kind;
        EXPECT_EQ(metadata.IPTCKeywords, TImageUtils::GetIPTCKeywords(path));

        TKeywords separate;
        separate.LoadFromFile(path);
        TKeywords shared;
        shared.LoadFromMetadata(path, metadata);
        EXPECT_EQ(shared.FileKeywords, separate.FileKeywords);
        // Filling the keywords from metadata is a load, not an edit, so it must not mark them as
        // changed.
        EXPECT_FALSE(shared.IsModified());

        int width = 0;
        int height = 0;
        int depth = 0;
        const bool sized = GetImageUtils().GetImageFileSize(path, width, height, depth);
        // The scan's read, with the thumbnail the thumbnail cache would load.
        const TPhotoFileFacts facts = ReadPhotoFileFacts(path, 96);
        EXPECT_EQ(facts.SizeRead, sized);
        // The separate reader's numbers count only if it succeeded. After a failure the facts must
        // hold zeros, whatever that reader left in its variables.
        EXPECT_EQ(facts.Width, sized ? width : 0);
        EXPECT_EQ(facts.Height, sized ? height : 0);
        EXPECT_EQ(facts.BitsPerPixel, sized ? depth : 0);
        // Ties the result to the table: eight files have a readable size, while the text file and
        // the two cut files have none.
        EXPECT_EQ(sized, c.Picture && c.CutAt == 0);
        for (const int kind : {1, 2, 4, 5})
            EXPECT_EQ(facts.Metadata.ExifTexts[kind], metadata.ExifTexts[kind]) << "kind " << kind;
        EXPECT_EQ(facts.Metadata.IPTCKeywords, metadata.IPTCKeywords);
        EXPECT_EQ(facts.Metadata.XPKeywords, metadata.XPKeywords);
        EXPECT_EQ(facts.FileKeywords, separate.FileKeywords);
        EXPECT_EQ(facts.Stamp.Time, GetFileStamp(path).Time);
        const QImage fitted = GetImageUtils().LoadFittedBitmap(path, 96, 96, width, height);
        // The box of 96 is the one given to ReadPhotoFileFacts above; the two must stay equal for
        // the images to match. Two null images compare equal, so a file without a size must yield
        // no image at all.
        EXPECT_EQ(facts.Fitted, sized ? fitted : QImage());
        if (c.Thumbnail && sized) {
            ASSERT_FALSE(facts.Fitted.isNull());
            // The pixel is taken from the middle, and the comparison is approximate because the
            // thumbnail was stored as a JPEG, which changes colours slightly.
            EXPECT_TRUE(test::Near(facts.Fitted.pixel(facts.Fitted.width() / 2, facts.Fitted.height() / 2), kThumbnailColour))
                << "made from the EXIF thumbnail";
        }
        // The head the read takes holds the metadata however far into the file they lie, and
        // nothing of a file cut inside them.
        EXPECT_EQ(ReadJpegHead(path).isEmpty(), !c.Picture || c.CutAt > 0);
    }
    // Comment segments stay in the head, unlike the makers' segments: three of them alone take 3 *
    // 65537 bytes, so the head must be longer than this bound.
    EXPECT_GT(ReadJpegHead(m_dir.filePath("long_head.jpg")).size(), 3 * 0xFFFF);
    // The makers' segments are not read: the head is the file without them.
    const QString maker = m_dir.filePath("maker_segments.jpg");
    QFile makerFile(maker);
    ASSERT_TRUE(makerFile.open(QIODevice::ReadOnly));
    const QByteArray makerBytes = makerFile.readAll();
    const QByteArray makerHead = ReadJpegHead(maker);
    // A single maker segment is already longer than this, so the bound fails if even one of them
    // is kept.
    EXPECT_LT(makerHead.size(), 0xFFFF);
    EXPECT_TRUE(makerHead.startsWith(QByteArray("\xFF\xD8", 2)));
    // Without its start marker the head must be found in the file in one piece, directly behind
    // the three maker segments: 2 + 3 * 65537 = 196613.
    EXPECT_EQ(makerBytes.indexOf(makerHead.mid(2)), 2 + 3 * (2 + 0xFFFF));
    // The case with everything reads as a camera writes it.
    const TPhotoFileMetadata all = TImageUtils::ReadPhotoFileMetadata(m_dir.filePath("all.jpg"));
    EXPECT_EQ(all.ExifTexts[1], QStringLiteral("Kamerawerk"));
    EXPECT_EQ(all.ExifTexts[5], QStringLiteral("6"));
    TKeywords keywords;
    keywords.LoadFromMetadata(m_dir.filePath("all.jpg"), all);
    EXPECT_EQ(keywords.GetKeywords(), (QStringList{"Familie", "Berge", "Urlaub", "Am Strand"}))
        << "IPTC first, then the XP keywords not among them (letter case ignored)";
}

// Two databases receive the same files. One reads each file itself, the other is handed the facts
// of the scan's read, and the resulting entries must agree field by field.
TEST_F(PhotoFileReadTest, ADatabaseEntryMadeFromTheReadEqualsOneReadByTheDatabase)
{
    TMetaDataSource reading(m_dir.filePath("reading.bin"));
    TMetaDataSource given(m_dir.filePath("given.bin"));
    for (const TPhotoCase& c : kCases) {
        SCOPED_TRACE(c.Name);
        const QString path = Make(c);
        const TMetaDataRef read = reading.GetMetaData(path, true, false);
        // The second database is given the date the first one recorded, so both entries are made
        // for the same state of the file. Zero stands in when there is no entry.
        const double date = read ? read->FileDate : 0;
        const TMetaDataRef made = given.GetValidMetaData(path, true, date, ReadPhotoFileFacts(path));
        // Both databases must agree on whether there is an entry before any field is compared.
        // With this check and the one below, neither pointer is null from here on.
        ASSERT_EQ(made != nullptr, read != nullptr);
        if (!read)
            continue;
        EXPECT_EQ(made->FileName, read->FileName);
        EXPECT_EQ(made->FileSize, read->FileSize);
        EXPECT_EQ(made->FileDate, read->FileDate);
        EXPECT_EQ(made->ExifDate, read->ExifDate);
        EXPECT_EQ(made->Width, read->Width);
        EXPECT_EQ(made->Height, read->Height);
        EXPECT_EQ(made->Camera, read->Camera);
        EXPECT_EQ(made->Orientation, read->Orientation);
        EXPECT_EQ(made->Stored, read->Stored);
        // An entry may have no keyword object, so both sides must have one or both lack it before
        // the lists are read.
        ASSERT_EQ(made->Keywords != nullptr, read->Keywords != nullptr);
        if (read->Keywords) {
            EXPECT_EQ(made->Keywords->GetKeywords(), read->Keywords->GetKeywords());
        }
    }
    const TMetaDataRef all = given.GetMetaData(m_dir.filePath("all.jpg"), true, false);
    ASSERT_TRUE(all);
    // Make and model are joined by one space, and the blank at the end of the model is gone.
    EXPECT_EQ(all->Camera, QByteArray("Kamerawerk KW 7"));
    EXPECT_EQ(all->Orientation, 6);
    EXPECT_NE(all->ExifDate, 0);
    // Eleven cases less text.jpg, cut_head.jpg and cut_maker.jpg leave eight.
    EXPECT_EQ(given.TotalEntries(), 8) << "the text file and the files cut short get no entry";
}

// Metadata segments laid out by hand, as cameras and other programs write them and as they
// should not: the head's metadata read gives what exiv2 reads of the same file.
struct TTiffEntry {
    // Count is in units of Type, not in bytes, and nothing checks it against Value: a short has
    // Count 1 and two bytes. Some layouts below rely on this freedom to describe unusual entries.
    quint16 Tag;
    quint16 Type;
    quint32 Count;
    QByteArray Value; // the value's bytes in the file's order
};

// TIFF counts the closing zero of a text, so "Kamera 1" goes with a Count of 9.
QByteArray Ascii(const char* text, int extraZeros = 1)
{
    return QByteArray(text) + QByteArray(extraZeros, '\0');
}

// A TIFF block with the two directories; values over four bytes follow the directories.
// `valueShift` moves every outlying value's offset (past the end of the block, for one case).
QByteArray Tiff(bool little, const std::vector<TTiffEntry>& image, const std::vector<TTiffEntry>& photo,
                quint32 valueShift = 0)
{
    const auto u16 = [little](quint32 v) {
        QByteArray b(2, '\0');
        little ? qToLittleEndian<quint16>(quint16(v), b.data()) : qToBigEndian<quint16>(quint16(v), b.data());
        return b;
    };
    const auto u32 = [little](quint32 v) {
        QByteArray b(4, '\0');
        little ? qToLittleEndian<quint32>(v, b.data()) : qToBigEndian<quint32>(v, b.data());
        return b;
    };
    std::vector<TTiffEntry> first = image;
    const quint32 imageAt = 8;
    // A directory is a two-byte count, twelve bytes per entry and a four-byte link. With the four
    // camera entries and the pointer to the second directory this gives 8 + 2 + 12 * 5 + 4 = 74.
    const quint32 photoAt = imageAt + 2 + 12 * quint32(first.size() + (photo.empty() ? 0 : 1)) + 4;
    // The pointer to the Exif directory is one long. It fits into the entry itself, so it does not
    // move the outlying values.
    if (!photo.empty())
        first.push_back({0x8769, 4, 1, u32(photoAt)});
    // Must be settled before any directory is written, because the offsets count from here. With
    // one photo entry it is 74 + 2 + 12 + 4 = 92: the make lies at 92, the nine bytes after it
    // begin the XP keywords at 101, and the date follows at 115.
    quint32 dataAt = photoAt + (photo.empty() ? 0 : 2 + 12 * quint32(photo.size()) + 4);
    QByteArray data;
    // Writes one directory and collects its long values in `data`, which both calls share. Each
    // offset comes from the length of `data` at that moment, so the values must be appended once,
    // behind both directories.
    const auto directory = [&](const std::vector<TTiffEntry>& entries) {
        QByteArray bytes = u16(quint32(entries.size()));
        for (const TTiffEntry& e : entries) {
            bytes.append(u16(e.Tag)).append(u16(e.Type)).append(u32(e.Count));
            // TIFF stores a value of up to four bytes in the entry, from the left in either byte
            // order, hence the zeros behind it. "M 7" with its closing zero just fits.
            if (e.Value.size() <= 4) {
                bytes.append(e.Value).append(QByteArray(4 - e.Value.size(), '\0'));
            } else {
                bytes.append(u32(dataAt + quint32(data.size()) + valueShift));
                data.append(e.Value);
            }
        }
        // A link of zero says that no further directory follows in this chain.
        return bytes.append(u32(0));
    };
    QByteArray tiff(little ? "II" : "MM");
    tiff.append(u16(42)).append(u32(imageAt)).append(directory(first));
    if (!photo.empty())
        tiff.append(directory(photo));
    return tiff.append(data);
}

// JPEG lengths are big-endian whatever the order inside the payload, and include their own two
// bytes: a payload of 300 bytes is written as 302, or 0x01 0x2E. The payload may have at most
// 65533 bytes, or the length no longer fits.
QByteArray Segment(uchar marker, const QByteArray& payload)
{
    QByteArray bytes("\xFF", 1);
    bytes += char(marker);
    const int length = int(payload.size()) + 2;
    bytes += char(length >> 8);
    bytes += char(length & 0xFF);
    return bytes + payload;
}

QByteArray ExifSegment(const QByteArray& tiff)
{
    // The size is given because a QByteArray made from a plain literal would end at the first
    // zero.
    return Segment(0xE1, QByteArray("Exif\0\0", 6) + tiff);
}

// Builds one Photoshop resource block. The name is preceded by a length byte, which limits it to
// 255 bytes, and both name and data are padded to an even length.
QByteArray Block8Bim(quint16 id, const QByteArray& name, const QByteArray& data)
{
    QByteArray bytes("8BIM");
    bytes += char(id >> 8);
    bytes += char(id & 0xFF);
    bytes += char(name.size());
    bytes += name;
    // The length byte counts towards the padding: "odd" takes 1 + 3 = 4 bytes and needs none, an
    // empty name takes one and gets a zero.
    if ((name.size() + 1) % 2)
        bytes += '\0';
    const quint32 size = quint32(data.size());
    QByteArray sizeBytes(4, '\0');
    qToBigEndian<quint32>(size, sizeBytes.data());
    bytes.append(sizeBytes).append(data);
    // The padding is left out of the stored size, so a reader has to step over it by itself.
    if (size % 2)
        bytes += '\0';
    return bytes;
}

// Five header bytes and then the value. Values must stay below 32768 bytes, because the top bit of
// the length marks the extended form in IPTC.
QByteArray IptcDataSet(uchar record, uchar dataSet, const QByteArray& value)
{
    QByteArray bytes("\x1C", 1);
    bytes += char(record);
    bytes += char(dataSet);
    bytes += char(value.size() >> 8);
    bytes += char(value.size() & 0xFF);
    return bytes + value;
}

QByteArray PhotoshopSegment(const QByteArray& blocks)
{
    return Segment(0xED, QByteArray("Photoshop 3.0\0", 14) + blocks);
}

// Writes each layout into a small JPEG and reads it twice, once with exiv2 from the path and once
// from the head alone. Exiv2's answer is the reference, also for damaged layouts, so no expected
// values are listed for them.
TEST_F(PhotoFileReadTest, TheHeadsMetadataReadEqualsExiv2sForEveryLayout)
{
    const QByteArray xp("U\0r\0l\0a\0u\0b\0\0\0", 14);
    // The variants below change entries by index, so the order must stay: make, model,
    // orientation, XP keywords.
    const std::vector<TTiffEntry> camera = {{0x010F, 2, 9, Ascii("Kamera 1")},
                                            {0x0110, 2, 4, Ascii("M 7")},
                                            {0x0112, 3, 1, QByteArray("\x06\x00", 2)},
                                            {0x9C9E, 1, 14, xp}};
    const std::vector<TTiffEntry> taken = {{0x9003, 2, 20, Ascii("2021:07:14 18:05:09")}};
    auto bigEndian = camera;
    // Only the number has to be turned round. Texts are bytes, and the XP keywords stay
    // little-endian UTF-16 even in a big-endian block.
    bigEndian[2].Value = QByteArray("\x00\x06", 2);
    auto longOrientation = camera;
    longOrientation[2] = {0x0112, 4, 1, QByteArray("\x03\x00\x00\x00", 4)};
    auto undefinedMake = camera;
    undefinedMake[0].Type = 7;
    auto twice = camera;
    twice.push_back({0x010F, 2, 6, Ascii("Zweit")});
    auto unended = camera;
    // Eight letters and a Count of 8: the closing zero is neither stored nor counted.
    unended[0] = {0x010F, 2, 8, QByteArray("Kamera 1")};
    auto inner = camera;
    inner[0] = {0x010F, 2, 12, QByteArray("Kam\0era 1\0\0\0", 12)};
    auto wordXP = camera;
    wordXP[3].Type = 3;
    // The same 14 bytes, now counted as seven two-byte words.
    wordXP[3].Count = 7;
    // Record 1, data set 90 declares UTF-8, and 2:25 is a keyword. The second of the three
    // keywords is empty and must not appear in the result. The list takes 42 bytes, so the layout
    // that drops the last two leaves "Ber" where the length still promises five letters.
    const QByteArray iptc = QByteArray()
                                .append(IptcDataSet(1, 90, "\x1B%G"))
                                .append(IptcDataSet(2, 0, QByteArray("\x00\x04", 2)))
                                .append(IptcDataSet(2, 25, "Familie"))
                                .append(IptcDataSet(2, 25, ""))
                                .append(IptcDataSet(2, 25, "Berge"));
    // A block with another id; readers have to step over it by its size to reach the IPTC block
    // behind it.
    const QByteArray resolution = Block8Bim(0x03ED, "", QByteArray(16, '\x01'));

    struct TLayout {
        const char* Name;
        QByteArray Segments;
    };
    // The last row is used again by its index, 18, after the loop, so a row added before it means
    // changing that number.
    const TLayout layouts[] = {
        {"none", {}},
        {"little-endian", ExifSegment(Tiff(true, camera, taken))},
        {"big-endian", ExifSegment(Tiff(false, bigEndian, taken))},
        {"no Exif directory", ExifSegment(Tiff(true, camera, {}))},
        {"orientation as a long", ExifSegment(Tiff(true, longOrientation, taken))},
        {"make of undefined bytes", ExifSegment(Tiff(true, undefinedMake, taken))},
        {"make twice", ExifSegment(Tiff(true, twice, taken))},
        {"make without its zero", ExifSegment(Tiff(true, unended, taken))},
        {"make with a zero inside", ExifSegment(Tiff(true, inner, taken))},
        {"XP keywords as words", ExifSegment(Tiff(true, wordXP, taken))},
        {"values past the end", ExifSegment(Tiff(true, camera, taken, 4096))},
        {"two Exif segments", ExifSegment(Tiff(true, camera, taken)) + ExifSegment(Tiff(false, bigEndian, {}))},
        {"IPTC behind another block", PhotoshopSegment(resolution + Block8Bim(0x0404, "odd", iptc))},
        {"IPTC without keywords", PhotoshopSegment(Block8Bim(0x0404, "", IptcDataSet(2, 5, "Titel")))},
        {"Photoshop without IPTC", PhotoshopSegment(resolution)},
        {"two IPTC blocks", PhotoshopSegment(Block8Bim(0x0404, "", iptc) + Block8Bim(0x0404, "", IptcDataSet(2, 25, "Zoo")))},
        {"two Photoshop segments", PhotoshopSegment(Block8Bim(0x0404, "", iptc)) + PhotoshopSegment(resolution)},
        {"IPTC data set past its block", PhotoshopSegment(Block8Bim(0x0404, "", iptc.left(iptc.size() - 2)))},
        {"everything", ExifSegment(Tiff(false, bigEndian, taken)) + PhotoshopSegment(Block8Bim(0x0404, "", iptc))},
    };
    const QByteArray picture = test::JpegBytes(test::Photo(32, 24));
    const QList<QByteArray> keys = {"Exif.Image.Make", "Exif.Image.Model", "Exif.Photo.DateTimeOriginal",
                                    "Exif.Image.Orientation"};
    for (const TLayout& layout : layouts) {
        SCOPED_TRACE(layout.Name);
        const QString path = m_dir.filePath(QStringLiteral("layout.jpg"));
        test::WriteBytes(path, QByteArray(picture.left(2)).append(layout.Segments).append(picture.mid(2)));
        const TPhotoMetadata exiv2 = ReadPhotoMetadata(path, keys);
        const TPhotoMetadata head = ReadPhotoMetadataFromHead(ReadJpegHead(path), keys);
        // Without this, two reads that both failed to open the file would count as agreement.
        ASSERT_TRUE(exiv2.Opened);
        EXPECT_EQ(head.Opened, exiv2.Opened);
        EXPECT_EQ(head.Exif.Empty, exiv2.Exif.Empty);
        EXPECT_EQ(head.Exif.Texts, exiv2.Exif.Texts);
        EXPECT_EQ(head.Exif.Numbers, exiv2.Exif.Numbers);
        EXPECT_EQ(head.IptcKeywords, exiv2.IptcKeywords);
        EXPECT_EQ(head.XPKeywords, exiv2.XPKeywords);
    }
    // The layouts a camera writes read as expected, not only alike.
    test::WriteBytes(m_dir.filePath("camera.jpg"),
                     QByteArray(picture.left(2)).append(layouts[18].Segments).append(picture.mid(2)));
    // This layout is big-endian, so the orientation of 6 also shows that the byte order was
    // followed.
    const TPhotoMetadata read = ReadPhotoMetadataFromHead(ReadJpegHead(m_dir.filePath("camera.jpg")), keys);
    EXPECT_EQ(read.Exif.Texts.value("Exif.Image.Make"), QByteArray("Kamera 1"));
    EXPECT_EQ(read.Exif.Numbers.value("Exif.Image.Orientation"), 6);
    EXPECT_EQ(read.Exif.Texts.value("Exif.Photo.DateTimeOriginal"), QByteArray("2021:07:14 18:05:09"));
    EXPECT_EQ(read.IptcKeywords, (QList<QByteArray>{"Familie", "Berge"}));
    // The XP keywords come back as raw bytes, with their closing zero, and are not decoded here.
    EXPECT_EQ(read.XPKeywords, xp);
}

// The stamp's time is the one the database compared before, Qt's local modification time, with
// its milliseconds, before and after the time zone changed (summer, winter, the turn of a year).
TEST_F(PhotoFileReadTest, TheStampKeepsQtsLocalModificationTime)
{
    const QString path = m_dir.filePath("stamped.jpg");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write("12345"), 5);
    file.close();
    const QByteArray zone = qgetenv("TZ");
    // A TZ that is set but empty differs from one that is not set, so the value alone is not
    // enough to restore it.
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    for (const char* tz : {"Europe/Berlin", "America/New_York", "UTC"}) {
        qputenv("TZ", tz);
        // In UTC these are noon in summer with 123 ms, the last millisecond of a year, and 7 ms
        // into a new year. The second already falls in the next year in Berlin, and the third is
        // still in the old year in New York.
        for (const qint64 msecs : {qint64(1719835200123), qint64(1704067199999), qint64(631152000007)}) {
            SCOPED_TRACE(std::string(tz) + " " + std::to_string(msecs));
            // The file must be open to set its time. ReadWrite keeps the five bytes, whereas
            // WriteOnly would empty the file and the size check would fail.
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC), QFileDevice::FileModificationTime));
            file.close();
            const TFileStamp stamp = GetFileStamp(path);
            EXPECT_TRUE(stamp.Exists);
            EXPECT_EQ(stamp.Size, 5);
            EXPECT_EQ(stamp.Time, DateTimeToDays(QFileInfo(path).lastModified()));
        }
    }
    // The environment belongs to the whole process, so later tests would otherwise run in the last
    // zone of the loop.
    if (hadZone)
        qputenv("TZ", zone);
    else
        qunsetenv("TZ");
    EXPECT_FALSE(GetFileStamp(m_dir.filePath("missing.jpg")).Exists);
    EXPECT_EQ(GetFileStamp(m_dir.path()).Size, 0) << "a folder has no size";
}

} // namespace
} // namespace woc
