/*
 * Checks the photo metadata database against files built byte by byte here, so the reader and the
 * writer are each held to a layout that does not come from their own code. The small writers
 * append tagged little-endian values, which the entry, folder and database builders stack into a
 * whole file. The fixture gives each test a temporary folder with its own database file and a map
 * that stands in for keywords read from photos. A test typically fills that folder, works with a
 * source inside a block, and lets the end of the block save the file before it is read back. The
 * damaged-file tests push the same builders' output through truncation, wrong counts and random
 * bytes.
 */
#include "imaging/server/meta_data_source.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <future>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>

namespace woc {
namespace {

// --- the database file as the format lays it out, written independently of the database ----

struct TEntryRecord {
    // The defaults make a complete, plausible entry, so a test sets just the fields it is about.
    // Dates are in days with the time as a fraction: 44000.25 is day 44000 at 06:00.
    QString name;
    double entryTime = 44000.25;
    int64_t size = 1234;
    int32_t width = 40;
    int32_t height = 30;
    double fileDate = 45000.5;
    double exifDate = 0;
    QByteArray camera;
    QByteArray note;
    int32_t number = 0;
    int32_t orientation = 0;
    QString keywords; // comma text
};

// Gives an entry that differs from the defaults in its name alone. It has no camera, note or
// keywords, so its bytes hold a single text, the name.
TEntryRecord Entry(const QString& name)
{
    TEntryRecord e;
    e.name = name;
    return e;
}

struct TFolderRecord {
    QString folder;
    std::vector<TEntryRecord> entries;
};

// Fixes the byte order whatever the host uses: tag 1024 is written as 00 04 00 00. Tags, counts
// and 32-bit values all pass through here.
void PutInt32(QByteArray& out, int32_t v)
{
    char raw[4];
    qToLittleEndian<qint32>(v, raw);
    out.append(raw, 4);
}

void PutInt64(QByteArray& out, int64_t v)
{
    char raw[8];
    qToLittleEndian<qint64>(v, raw);
    out.append(raw, 8);
}

// Copies the bit pattern instead of converting the value, so fractions and NaN reach the file
// unchanged.
void PutDouble(QByteArray& out, double v)
{
    int64_t bits;
    std::memcpy(&bits, &v, 8);
    PutInt64(out, bits);
}

// Writes tag, count and UTF-16 text. The count is in 16-bit units, not bytes: "a.jpg" gives 4 + 4
// + 10 = 18 bytes with a count of 5.
void PutWide(QByteArray& out, int32_t tag, const QString& text)
{
    // An empty text leaves out its tag as well, so a reader meets no zero count and has to treat
    // the missing tag as empty.
    if (text.isEmpty())
        return;
    PutInt32(out, tag);
    PutInt32(out, static_cast<int32_t>(text.size()));
    for (QChar c : text) {
        char raw[2];
        qToLittleEndian<quint16>(c.unicode(), raw);
        out.append(raw, 2);
    }
}

// The counterpart of PutWide for 8-bit text: the count is in bytes and the bytes go out without
// conversion. Nothing is padded, so "Cam" takes 4 + 4 + 3 = 11 bytes and what follows is no longer
// on a four-byte boundary.
void PutBytes(QByteArray& out, int32_t tag, const QByteArray& text)
{
    if (text.isEmpty())
        return;
    PutInt32(out, tag);
    PutInt32(out, static_cast<int32_t>(text.size()));
    out.append(text);
}

// The result is 19 bytes: the magic takes offsets 0 to 2, then four 32-bit values start at 3, 7,
// 11 and 15. The damage tests rely on these positions, with the marker at 3 and the folder count
// at 15.
QByteArray Header(float version = 1.1f, int32_t folders = 1)
{
    QByteArray out("MDB");
    PutInt32(out, 65536);
    int32_t bits;
    // The version is stored as the bits of a 32-bit float, so it has to be copied as a pattern; a
    // cast would turn 1.1 into 1.
    std::memcpy(&bits, &version, 4);
    PutInt32(out, bits);
    PutInt32(out, 2);
    PutInt32(out, folders);
    return out;
}

// The order of the tags matters, since one test compares a saved file with these bytes exactly.
// Numbers are written even when they are zero, while empty camera, note and keyword texts vanish
// together with their tags. Tag 4 opens the entry and 16384 closes it.
QByteArray EntryBytes(const TEntryRecord& e)
{
    QByteArray out;
    PutInt32(out, 4);
    PutInt32(out, 32);
    PutDouble(out, e.entryTime);
    PutWide(out, 1024, e.name);
    PutInt32(out, 256);
    PutInt64(out, e.size);
    PutInt32(out, 16);
    PutInt32(out, e.width);
    PutInt32(out, e.height);
    PutInt32(out, 64);
    PutDouble(out, e.fileDate);
    PutInt32(out, 128);
    PutDouble(out, e.exifDate);
    PutBytes(out, 512, e.camera);
    PutBytes(out, 2048, e.note);
    PutInt32(out, 4096);
    PutInt32(out, e.number);
    PutInt32(out, 131072);
    PutInt32(out, e.orientation);
    PutWide(out, 8192, e.keywords);
    PutInt32(out, 16384);
    return out;
}

// Tag 1 opens the block, 1024 carries the folder's name, and 2 announces the number of entries
// that follow.
QByteArray FolderBytes(const TFolderRecord& f)
{
    QByteArray out;
    PutInt32(out, 1);
    PutWide(out, 1024, f.folder);
    PutInt32(out, 2);
    PutInt32(out, static_cast<int32_t>(f.entries.size()));
    // A folder without entries ends right after its count of 0; the closing tag 32768 is written
    // just behind a list of entries.
    if (f.entries.empty())
        return out;
    for (const TEntryRecord& e : f.entries)
        out += EntryBytes(e);
    PutInt32(out, 32768);
    return out;
}

// The folder count in the header is taken from the list, so the result is consistent; tests that
// need a wrong count patch the bytes afterwards.
QByteArray DatabaseBytes(const std::vector<TFolderRecord>& folders, float version = 1.1f)
{
    QByteArray out = Header(version, static_cast<int32_t>(folders.size()));
    for (const TFolderRecord& f : folders)
        out += FolderBytes(f);
    return out;
}

// Gives the unit of the database's dates: whole days since 30 December 1899 plus the share of the
// day. 31 December 1899 at 06:00 is 1 + 21600 / 86400 = 1.25. No time zone is applied.
double DaysSince1899(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0)
{
    return static_cast<double>(QDate(y, m, d).toJulianDay() - QDate(1899, 12, 30).toJulianDay()) +
           (hh * 3600 + mm * 60 + ss) / 86400.0;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
// The photo must already exist in a format Exiv2 can write; otherwise Exiv2 throws. This rewrites
// the file, so its size and modification date can change, and it has to run before a lookup whose
// stored values are compared with the file.
void WriteExif(const QString& path, const char* date, const char* make, const char* model, int orientation)
{
    auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    image->readMetadata();
    // Starts from an empty set, so the four tags below replace whatever Exif data the photo had
    // instead of being merged into it.
    Exiv2::ExifData exif;
    exif["Exif.Photo.DateTimeOriginal"] = std::string(date);
    exif["Exif.Image.Make"] = std::string(make);
    exif["Exif.Image.Model"] = std::string(model);
    // Exif keeps the orientation as an unsigned 16-bit value, and the type assigned here decides
    // the type Exiv2 writes.
    exif["Exif.Image.Orientation"] = static_cast<uint16_t>(orientation);
    image->setExifData(exif);
    image->writeMetadata();
}
#pragma GCC diagnostic pop

// The keyword access is shared by the whole process, so SetUp installs one that answers from
// xpKeywords and TearDown takes it away again. Tests must fill the map under the same path string
// they later look up.
class MetaDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        dbFile = dir.filePath("appdata/mdbu.bin");
        QDir(dir.path()).mkpath("appdata");
        QDir(dir.path()).mkpath("photos");
        QDir(dir.path()).mkpath("data/Images");
        // The name starts like "data" on purpose: a plain prefix comparison would wrongly count
        // data2 as part of the data folder.
        QDir(dir.path()).mkpath("data2");
        TKeywordFileAccess access;
        // The callback holds a pointer to this fixture, so it must not outlive it. A file missing
        // from the map yields nullopt, which differs from a file with an empty list.
        access.ReadXPKeywords = [this](const QString& file) -> std::optional<QStringList> {
            const auto it = xpKeywords.find(file);
            return it == xpKeywords.end() ? std::nullopt : std::optional<QStringList>(it->second);
        };
        SetKeywordFileAccess(access);
    }
    // Runs before the fixture is destroyed, so no callback remains that points at a dead map.
    void TearDown() override { SetKeywordFileAccess({}); }

    // The folder must exist, since saving does not create it, and an existing file is overwritten,
    // which the reread test uses to change a photo's size. Failures are reported with EXPECT
    // because ASSERT cannot be used in a function that returns a value.
    QString MakePhoto(const QString& relative, int w = 40, int h = 30, const char* format = "JPG")
    {
        const QString path = dir.filePath(relative);
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        EXPECT_TRUE(image.save(path, format));
        return path;
    }

    // Replaces the whole file. Opening for writing truncates it, so nothing of a longer earlier
    // database remains behind the new bytes.
    void WriteDb(const QByteArray& bytes)
    {
        QFile f(dbFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // A file that cannot be opened gives the same empty array as an empty one, so callers compare
    // with expected content instead of testing for emptiness.
    QByteArray ReadDb()
    {
        QFile f(dbFile);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Loads the given bytes and returns how many entries survived. The source is destroyed on
    // return and saves, so afterwards the file holds what the source made of the bytes, not the
    // bytes themselves.
    int32_t LoadCount(const QByteArray& bytes, const QString& dataFolder = {})
    {
        WriteDb(bytes);
        TMetaDataSource source(dbFile, dataFolder);
        return source.TotalEntries();
    }

    QTemporaryDir dir;
    QString dbFile;
    std::map<QString, QStringList> xpKeywords;
};

// Reads three photos into a new database, lets the source save on destruction, and checks that a
// second source answers the same with the photos deleted.
TEST_F(MetaDataTest, ReadsAPhotoAndRoundTripsThroughTheFile)
{
    const QString a = MakePhoto("photos/a.jpg", 40, 30);
    const QString b = MakePhoto("photos/b.png", 17, 9, "PNG");
    QDir(dir.path()).mkpath("photos/sub");
    const QString c = MakePhoto("photos/sub/c.jpg", 8, 8);
    WriteExif(a, "2021:06:15 14:30:00", "Canon", " EOS 5D ", 6);
    // The keywords are chosen to strain the comma text they are stored as: one has a comma, one a
    // space and one quotation marks, and all must come back as separate, unchanged items.
    xpKeywords[a] = {"a,b", "new york", "Beach", "say \"hi\""};

    const QStringList keywords{"a,b", "new york", "Beach", "say \"hi\""};
    const double exifDate = DaysSince1899(2021, 6, 15, 14, 30);
    {
        TMetaDataSource source(dbFile);
        EXPECT_EQ(source.TotalEntries(), 0);
        const TMetaDataRef ea = source.GetMetaData(a, true, false);
        ASSERT_TRUE(ea);
        EXPECT_TRUE(ea->Stored);
        EXPECT_EQ(ea->FileName, "a.jpg");
        EXPECT_EQ(ea->Width, 40);
        EXPECT_EQ(ea->Height, 30);
        EXPECT_EQ(ea->FileSize, QFileInfo(a).size());
        EXPECT_GT(ea->FileDate, DaysSince1899(2020, 1, 1));
        EXPECT_DOUBLE_EQ(ea->ExifDate, exifDate);
        // The model was written with a blank on both sides; the result has it trimmed and joined
        // to the make by a single space.
        EXPECT_EQ(ea->Camera, "Canon EOS 5D");
        EXPECT_EQ(ea->Orientation, 6);
        ASSERT_TRUE(ea->Keywords);
        EXPECT_EQ(ea->Keywords->GetKeywords(), keywords);
        EXPECT_TRUE(ea->Note.isEmpty());
        EXPECT_EQ(ea->Number, 0);

        const TMetaDataRef eb = source.GetMetaData(b, true, false);
        ASSERT_TRUE(eb);
        EXPECT_EQ(eb->Width, 17);
        EXPECT_EQ(eb->ExifDate, 0);
        EXPECT_TRUE(eb->Camera.isEmpty());
        ASSERT_TRUE(source.GetMetaData(c, true, false));
        // Compares the references, not the fields: the same object must come back.
        EXPECT_EQ(source.GetMetaData(a, true, false), ea) << "a second lookup is answered from memory";
        EXPECT_EQ(source.TotalEntries(), 3);
    }
    // The photos go: whatever is answered now comes from the file.
    const qint64 sizeA = QFileInfo(a).size();
    ASSERT_TRUE(QFile::remove(a) && QFile::remove(b) && QFile::remove(c));

    TMetaDataSource source(dbFile);
    EXPECT_EQ(source.TotalEntries(), 3);
    const TMetaDataRef ea = source.GetMetaData(a, true, false);
    ASSERT_TRUE(ea);
    EXPECT_EQ(ea->FileName, "a.jpg");
    EXPECT_EQ(ea->Width, 40);
    EXPECT_EQ(ea->Height, 30);
    EXPECT_EQ(ea->FileSize, sizeA);
    EXPECT_DOUBLE_EQ(ea->ExifDate, exifDate);
    EXPECT_EQ(ea->Camera, "Canon EOS 5D");
    EXPECT_EQ(ea->Orientation, 6);
    ASSERT_TRUE(ea->Keywords);
    EXPECT_EQ(ea->Keywords->GetKeywords(), keywords);
    const TMetaDataRef eb = source.GetMetaData(b, true, false);
    ASSERT_TRUE(eb);
    EXPECT_FALSE(eb->Keywords) << "an entry without keywords has none after loading";
    EXPECT_EQ(eb->Width, 17);
    EXPECT_EQ(eb->Height, 9);
    const auto directories = source.GetDirectories();
    // Folders come back in the order in which their first photo was looked up, and their names end
    // with a slash.
    ASSERT_EQ(directories.size(), 2u);
    EXPECT_EQ(directories[0].Folder, dir.filePath("photos") + '/');
    EXPECT_EQ(directories[1].Folder, dir.filePath("photos/sub") + '/');
}

// Loads built bytes, saves them and compares the file byte for byte. One entry fills all the
// fields, the other leaves out the optional texts and has zero dimensions, so both forms of an
// entry are covered.
TEST_F(MetaDataTest, WritesTheTaggedLayoutExactly)
{
    TEntryRecord full;
    full.name = QString::fromUtf8("Ölberg 1.jpg");
    // This is 4,886,718,345, above the 4,294,967,296 that 32 bits can count, so a size cut to 32
    // bits would show up.
    full.size = 0x1'2345'6789LL;
    full.width = 4000;
    full.height = 3000;
    full.fileDate = 45123.75;
    full.exifDate = 45120.5;
    full.camera = "Canon EOS 5D";
    // The last byte alone is not valid UTF-8. It survives only if the note is carried as bytes and
    // never converted through Unicode.
    full.note = "n\xE9";
    full.number = 7;
    full.orientation = 8;
    full.keywords = "\"a,b\",\"new york\",Sea";
    TEntryRecord bare;
    bare.name = "b.jpg";
    bare.width = 0;
    bare.height = 0;
    const std::vector<TFolderRecord> folders{{"/home/u/Pictures/", {full, bare}}, {"/home/u/Other/", {bare}}};
    WriteDb(DatabaseBytes(folders));

    TMetaDataSource source(dbFile);
    ASSERT_EQ(source.TotalEntries(), 3);
    // Saves explicitly, because the file is compared while the source is still alive and its
    // destructor has not run.
    ASSERT_TRUE(source.Save());
    // Loading gives every entry the time of loading: the expected bytes use those.
    std::vector<TFolderRecord> expected = folders;
    const auto directories = source.GetDirectories();
    ASSERT_EQ(directories.size(), 2u);
    // Relies on folders and entries keeping the file's order, so that equal indexes mean the same
    // entry.
    for (size_t f = 0; f < 2; ++f)
        for (size_t e = 0; e < expected[f].entries.size(); ++e)
            expected[f].entries[e].entryTime = directories[f].Entries[e]->EntryTime;
    EXPECT_EQ(ReadDb(), DatabaseBytes(expected));
    EXPECT_EQ(directories[0].Entries[0]->FileSize, 0x1'2345'6789LL) << "sizes above 4 GiB survive";
    EXPECT_EQ(directories[0].Entries[0]->Keywords->GetKeywords(), QStringList({"a,b", "new york", "Sea"}));
}

TEST_F(MetaDataTest, IgnoresAnotherVersionAndWritesItsOwn)
{
    const std::vector<TFolderRecord> folders{{"/home/u/Pictures/", {Entry("a.jpg")}}};
    EXPECT_EQ(LoadCount(DatabaseBytes(folders, 1.0f)), 0);
    // Has to be read before the next LoadCount, which writes over the file. It shows that entries
    // of an unaccepted version are replaced by an empty database, not kept.
    const QByteArray saved = ReadDb();
    EXPECT_EQ(saved, Header(1.1f, 0)) << "the next save writes version 1.1";
    EXPECT_EQ(LoadCount(DatabaseBytes(folders, 1.1f)), 1);
}

// Entries leave from the front of the folder list until 10000 remain, and a folder that runs empty
// goes too. With 3 and 9999 entries the total is 10002, so two go: the first folder keeps its
// third entry and the second folder stays whole.
TEST_F(MetaDataTest, CompactsToTenThousandOldestFirst)
{
    struct TCase {
        std::vector<int> counts;          // entries per folder
        std::vector<int> remaining;       // entries per folder after compacting (empty ones dropped)
        std::vector<int> firstKept;       // index of the first kept entry of each kept folder
    };
    const TCase cases[] = {
        {{10001}, {10000}, {1}},
        {{2, 10000}, {10000}, {0}},
        {{3, 9999}, {1, 9999}, {2, 0}},
        {{5000, 5000}, {5000, 5000}, {0, 0}},
        {{4000, 4000, 4000}, {2000, 4000, 4000}, {2000, 0, 0}},
    };
    for (const TCase& c : cases) {
        std::vector<TFolderRecord> folders;
        for (size_t f = 0; f < c.counts.size(); ++f) {
            TFolderRecord folder{QString("/pics/f%1/").arg(f), {}};
            for (int e = 0; e < c.counts[f]; ++e)
                folder.entries.push_back(Entry(QString("e%1.jpg").arg(e)));
            folders.push_back(folder);
        }
        WriteDb(DatabaseBytes(folders));
        int total = 0;
        for (int n : c.counts)
            total += n;
        {
            TMetaDataSource source(dbFile);
            ASSERT_EQ(source.TotalEntries(), total);
            // Compact reports whether it dropped something, so exactly 10000 entries give false,
            // and so does a second call right after the first.
            EXPECT_EQ(source.Compact(), total > 10000);
            EXPECT_FALSE(source.Compact());
        }
        // Saved compacted; read it back.
        TMetaDataSource source(dbFile);
        const auto directories = source.GetDirectories();
        ASSERT_EQ(directories.size(), c.remaining.size());
        const size_t dropped = c.counts.size() - c.remaining.size();
        for (size_t f = 0; f < directories.size(); ++f) {
            // Emptied folders are missing at the front, which shifts the names: with counts 2 and
            // 10000 the first folder read back is f1.
            EXPECT_EQ(directories[f].Folder, QString("/pics/f%1/").arg(f + dropped));
            ASSERT_EQ(static_cast<int>(directories[f].Entries.size()), c.remaining[f]);
            EXPECT_EQ(directories[f].Entries.front()->FileName, QString("e%1.jpg").arg(c.firstKept[f]));
        }
    }
}

TEST_F(MetaDataTest, NeverStoresPhotosOfTheDataFolder)
{
    const QString dataFolder = dir.filePath("data");
    const QString inData = MakePhoto("data/Images/sample.jpg");
    const QString sibling = MakePhoto("data2/own.jpg");
    const QString own = MakePhoto("photos/own.jpg");
    {
        TMetaDataSource source(dbFile, dataFolder);
        EXPECT_FALSE(source.IsOutsideDataFolder(inData));
        EXPECT_TRUE(source.IsOutsideDataFolder(sibling));
        // When storing is requested, a photo in the data folder gets no answer at all; asked for
        // without storing, as below, it is read and returned with Stored false.
        EXPECT_FALSE(source.GetMetaData(inData, true, false));
        EXPECT_FALSE(source.GetValidMetaData(inData, true, 0));
        const TMetaDataRef unstored = source.GetMetaData(inData, false, false);
        ASSERT_TRUE(unstored);
        EXPECT_FALSE(unstored->Stored);
        EXPECT_EQ(unstored->Width, 40);
        // Starts as true so that the check for false proves the call set it. The photo has no Exif
        // date, so the file date is the answer.
        bool fromExif = true;
        EXPECT_EQ(source.GetImageDate(inData, fromExif, true), unstored->FileDate);
        EXPECT_FALSE(fromExif);
        ASSERT_TRUE(source.GetMetaData(sibling, true, false));
        ASSERT_TRUE(source.GetMetaData(own, true, false));
        EXPECT_EQ(source.TotalEntries(), 2);
    }
    const QByteArray saved = ReadDb();
    const QString dataPath = dataFolder + '/';
    // Looks for the folder's path in the form it would have in the file, two bytes per character.
    // The host's own order is used, which matches the file on a little-endian machine.
    const QByteArray utf16(reinterpret_cast<const char*>(dataPath.utf16()), dataPath.size() * 2);
    EXPECT_FALSE(saved.contains(utf16));
    // Guards the check above against passing on an empty file: a stored name, 7 characters in 14
    // bytes, is found by the same kind of search.
    EXPECT_TRUE(saved.contains(QByteArray(reinterpret_cast<const char*>(u"own.jpg"), 14)));

    // A file that holds data-folder entries anyway (another data folder then): they are dropped.
    const std::vector<TFolderRecord> folders{{dataPath + "Images/", {Entry("sample.jpg")}},
                                           {dir.filePath("photos") + '/', {Entry("own.jpg")}}};
    EXPECT_EQ(LoadCount(DatabaseBytes(folders), dataFolder), 1);
    // Written again because LoadCount saved the file without the data-folder entry. This time the
    // source starts with no data folder, keeps both entries, and drops one when the folder is set.
    WriteDb(DatabaseBytes(folders));
    TMetaDataSource source(dbFile);
    EXPECT_EQ(source.TotalEntries(), 2);
    source.SetDataFolder(dataFolder);
    EXPECT_EQ(source.TotalEntries(), 1);
}

// The date passed to GetValidMetaData decides: if it matches the entry, the entry is returned,
// otherwise the photo is read again and its entry replaced, so the total stays 1. GetMetaData
// without reload never notices the change.
TEST_F(MetaDataTest, RereadsAnEntryWhoseFileDateChanged)
{
    const QString a = MakePhoto("photos/a.jpg", 40, 30);
    TMetaDataSource source(dbFile);
    const TMetaDataRef first = source.GetMetaData(a, true, false);
    ASSERT_TRUE(first);
    EXPECT_EQ(source.GetValidMetaData(a, true, first->FileDate), first) << "an unchanged file comes from memory";

    MakePhoto("photos/a.jpg", 80, 60);
    {
        QFile f(a);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Sets a date far from the first one, since two writes in quick succession could carry
        // nearly the same time.
        ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2022, 3, 4), QTime(5, 6, 7)), QFileDevice::FileModificationTime));
    }
    EXPECT_EQ(source.GetMetaData(a, true, false), first) << "a plain lookup does not look at the file";
    const double newDate = DaysSince1899(2022, 3, 4, 5, 6, 7);
    const TMetaDataRef second = source.GetValidMetaData(a, true, newDate);
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->Width, 80);
    EXPECT_DOUBLE_EQ(second->FileDate, newDate);
    EXPECT_EQ(first->Width, 40) << "the caller's old entry stays alive and unchanged";
    EXPECT_EQ(source.TotalEntries(), 1);

    const TMetaDataRef reloaded = source.GetMetaData(a, true, true);
    ASSERT_TRUE(reloaded);
    EXPECT_NE(reloaded, second) << "reload reads the file again";
    EXPECT_EQ(source.TotalEntries(), 1);
}

// A byte copy (a cart's save copies its pictures) takes the entry of its original when that one
// is current: the same entry a read of the copy makes; else the copy is left to be read.
TEST_F(MetaDataTest, ACopyTakesTheEntryOfItsCurrentOriginal)
{
    const QString a = MakePhoto("photos/a.jpg", 40, 30);
    WriteExif(a, "2021:06:15 14:30:00", "Canon", " EOS 5D ", 6);
    QDir(dir.path()).mkpath("cart");
    // Copies the photo and its keywords under a new name. The keywords of the original must be in
    // the map before the first call, or the copy would get an empty list.
    const auto copyOf = [&](const QString& name) {
        const QString copy = dir.filePath("cart/" + name);
        EXPECT_TRUE(QFile::copy(a, copy));
        xpKeywords[copy] = xpKeywords[a]; // the same bytes hold the same keywords
        return copy;
    };
    xpKeywords[a] = {"beach", "new york"};
    const QString copy = copyOf("File_001.jpg");

    TMetaDataSource source(dbFile);
    EXPECT_FALSE(source.RecordCopy(a, copy)) << "an original without an entry";
    ASSERT_TRUE(source.GetMetaData(a, true, false));
    const TMetaDataRef recorded = source.RecordCopy(a, copy);
    ASSERT_TRUE(recorded);
    EXPECT_EQ(source.GetMetaData(copy, true, false), recorded);
    EXPECT_EQ(source.RecordCopy(a, copy), recorded) << "an entry the copy has stays";

    // A second source with its own file knows nothing of the copy and has to read it, which gives
    // the values the recorded entry must equal. The name compared is the copy's, File_001.jpg, not
    // a.jpg.
    TMetaDataSource reader(dir.filePath("appdata/other.bin"));
    const TMetaDataRef read = reader.GetMetaData(copy, true, false);
    ASSERT_TRUE(read);
    EXPECT_EQ(recorded->FileName, read->FileName);
    EXPECT_EQ(recorded->FileSize, read->FileSize);
    EXPECT_DOUBLE_EQ(recorded->FileDate, read->FileDate);
    EXPECT_DOUBLE_EQ(recorded->ExifDate, read->ExifDate);
    EXPECT_EQ(recorded->Width, read->Width);
    EXPECT_EQ(recorded->Height, read->Height);
    EXPECT_EQ(recorded->Camera, read->Camera);
    EXPECT_EQ(recorded->Orientation, read->Orientation);
    EXPECT_EQ(recorded->Note, read->Note);
    EXPECT_EQ(recorded->Number, read->Number);
    EXPECT_TRUE(recorded->Stored);
    ASSERT_TRUE(recorded->Keywords && read->Keywords);
    EXPECT_EQ(recorded->Keywords->GetKeywords(), read->Keywords->GetKeywords());

    // A copy in the data folder is not stored.
    QDir(dir.path()).mkpath("data/cart");
    const QString inData = dir.filePath("data/cart/File_001.jpg");
    ASSERT_TRUE(QFile::copy(a, inData));
    source.SetDataFolder(dir.filePath("data"));
    EXPECT_FALSE(source.RecordCopy(a, inData));

    // The original changed since its entry was made: the copy is to be read.
    const QString later = copyOf("File_002.jpg");
    {
        QFile f(a);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2022, 3, 4), QTime(5, 6, 7)), QFileDevice::FileModificationTime));
    }
    EXPECT_FALSE(source.RecordCopy(a, later));
}

// The Exif date wins, a photo without one falls back to its file date, and a missing file gives 0.
// A file that is not a picture still has a file date, though no entry is made for it.
TEST_F(MetaDataTest, AnswersTheImageDate)
{
    const QString plain = MakePhoto("photos/plain.jpg");
    const QString shot = MakePhoto("photos/shot.jpg");
    WriteExif(shot, "2019:12:24 18:00:00", "Nikon", "D70", 1);
    const QString text = dir.filePath("photos/notes.jpg");
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    TMetaDataSource source(dbFile);
    bool fromExif = true;
    const double plainDate = source.GetImageDate(plain, fromExif, false);
    EXPECT_FALSE(fromExif);
    EXPECT_GT(plainDate, DaysSince1899(2020, 1, 1));
    EXPECT_EQ(source.TotalEntries(), 0) << "without store nothing is kept";

    EXPECT_DOUBLE_EQ(source.GetImageDate(shot, fromExif, true), DaysSince1899(2019, 12, 24, 18));
    EXPECT_TRUE(fromExif);
    EXPECT_EQ(source.TotalEntries(), 1);

    EXPECT_FALSE(source.GetMetaData(text, true, false)) << "a file without a readable picture has no entry";
    EXPECT_GT(source.GetImageDate(text, fromExif, true), DaysSince1899(2020, 1, 1));
    EXPECT_FALSE(fromExif);
    EXPECT_EQ(source.GetImageDate(dir.filePath("photos/missing.jpg"), fromExif, true), 0);
    EXPECT_EQ(source.TotalEntries(), 1);
}

TEST_F(MetaDataTest, InvalidateForgetsTheEntry)
{
    const QString a = MakePhoto("photos/a.jpg");
    const QString b = MakePhoto("photos/b.jpg");
    TMetaDataSource source(dbFile);
    ASSERT_TRUE(source.GetMetaData(a, true, false));
    ASSERT_TRUE(source.GetMetaData(b, true, false));
    source.Invalidate(a);
    // Invalidating a path in an unknown folder must do nothing, even though the name a.jpg is the
    // same.
    source.Invalidate(dir.filePath("elsewhere/a.jpg"));
    EXPECT_EQ(source.TotalEntries(), 1);
    EXPECT_EQ(source.GetDirectories().front().Entries.front()->FileName, "b.jpg");
}

// A lookup answers what the folder's list holds, first entry of a name first, through
// invalidations and compaction.
TEST_F(MetaDataTest, FindsTheEntriesTheListsHold)
{
    TEntryRecord first = Entry("same.jpg");
    first.width = 1;
    TEntryRecord second = Entry("same.jpg");
    second.width = 2;
    TFolderRecord big{"/pics/big/", {}};
    for (int e = 0; e < 10000; ++e)
        big.entries.push_back(Entry(QString("e%1.jpg").arg(e)));
    WriteDb(DatabaseBytes({{"/pics/one/", {first, Entry("other.jpg"), second}}, big}));
    TMetaDataSource source(dbFile);
    // Returns -1 for no entry, a value that no entry here has as its width.
    const auto widthOf = [&source](const QString& path) {
        const TMetaDataRef entry = source.FindMetaData(path);
        return entry ? entry->Width : -1;
    };
    EXPECT_EQ(widthOf("/pics/one/same.jpg"), 1);
    EXPECT_EQ(widthOf("/pics/big/e9999.jpg"), 40);
    EXPECT_EQ(widthOf("/pics/one/e9999.jpg"), -1);
    EXPECT_EQ(widthOf("/pics/big/same.jpg"), -1);
    source.Invalidate("/pics/one/same.jpg");
    EXPECT_EQ(widthOf("/pics/one/same.jpg"), 2);
    source.Invalidate("/pics/one/same.jpg");
    EXPECT_EQ(widthOf("/pics/one/same.jpg"), -1);
    // 10,002 entries: compaction drops the first folder's last one and the big folder's oldest.
    const QString photo = MakePhoto("photos/new.jpg");
    // Brings the total to 10002: 10003 were loaded, the two same.jpg entries were invalidated and
    // this photo is added.
    ASSERT_TRUE(source.GetMetaData(photo, true, false));
    EXPECT_TRUE(source.Compact());
    EXPECT_EQ(widthOf("/pics/one/other.jpg"), -1);
    EXPECT_EQ(widthOf("/pics/big/e0.jpg"), -1);
    EXPECT_EQ(widthOf("/pics/big/e1.jpg"), 40);
    EXPECT_EQ(source.FindMetaData(photo), source.GetMetaData(photo, true, false));
}

// --- damaged files -------------------------------------------------------------------------

std::vector<TFolderRecord> ThreeEntries()
{
    TEntryRecord a = Entry("a.jpg");
    a.camera = "Cam";
    a.keywords = "one,two";
    TEntryRecord b = Entry("b.jpg");
    TEntryRecord c = Entry("c.jpg");
    return {{"/pics/one/", {a, b}}, {"/pics/two/", {c}}};
}

// Whatever the bytes, loading must end with a bounded number of entries. The first part damages
// single known places, the second cuts the file at each length, the third uses random bytes.
TEST_F(MetaDataTest, SurvivesDamagedFiles)
{
    const QByteArray good = DatabaseBytes(ThreeEntries());
    const QByteArray firstEntry = EntryBytes(ThreeEntries()[0].entries[0]);
    const qsizetype firstEntryAt = good.indexOf(firstEntry);
    ASSERT_GT(firstEntryAt, 0);

    // Overwrites four bytes in a fresh copy, so the length and all other offsets stay and each
    // case has exactly one damaged value.
    auto replaced = [&](qsizetype at, int32_t value) {
        QByteArray bytes = good;
        char raw[4];
        qToLittleEndian<qint32>(value, raw);
        bytes.replace(at, 4, QByteArray(raw, 4));
        return bytes;
    };
    // Offsets inside the first entry: 4 tag, 32 + double, then 1024 + count + "a.jpg".
    const qsizetype nameCountAt = firstEntryAt + 4 + 12 + 4;
    // The count sits in the four bytes right before the text.
    const qsizetype cameraCountAt = good.indexOf(QByteArray("Cam")) - 4;
    // The number tag of the second entry, which has no texts behind it: the rest stays aligned.
    const QByteArray numberAndOrientation("\x00\x10\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00", 12);
    const qsizetype secondEntryAt = good.indexOf(EntryBytes(ThreeEntries()[0].entries[1]));
    const qsizetype numberTagAt = good.indexOf(numberAndOrientation, secondEntryAt);
    ASSERT_GT(secondEntryAt, firstEntryAt);
    ASSERT_GT(numberTagAt, secondEntryAt);
    // Two entries of which the second loses its end tag with the end of the file.
    QByteArray withoutEnd = DatabaseBytes({ThreeEntries()[0]});
    // Takes off two tags of four bytes each: the folder's 32768 and, before it, the second entry's
    // 16384.
    withoutEnd.chop(8);
    // The first block goes from tag 1 straight to its entry count without a name, so its entry
    // belongs to no folder. The block after it is intact and must still be read, which leaves one
    // entry.
    QByteArray nameless = Header(1.1f, 2);
    {
        QByteArray block;
        PutInt32(block, 1);
        PutInt32(block, 2);
        PutInt32(block, 1);
        block += EntryBytes(Entry("lost.jpg"));
        PutInt32(block, 32768);
        nameless += block + FolderBytes(ThreeEntries()[1]);
    }
    TEntryRecord odd = Entry("odd.jpg");
    odd.width = -5;
    odd.height = 30;
    odd.fileDate = std::nan("");
    // A name of blanks counts as no name, so of the two entries in the "odd values" case one
    // remains.
    TEntryRecord blankName = Entry("   ");

    struct TCase {
        const char* what;
        QByteArray bytes;
        int expected; // -1: any number up to 3
    };
    // The counts in the file are not taken at their word: 77 folders or 999 entries still give 3,
    // but a folder count of 0 gives 0. Text counts that are negative or beyond the end may cost
    // entries, so there the limit is just that none are invented.
    const TCase cases[] = {
        {"intact", good, 3},
        {"empty file", QByteArray(), 0},
        {"short magic", QByteArray("MD"), 0},
        {"magic only", QByteArray("MDB"), 0},
        {"foreign magic", QByteArray("MDX") + good.mid(3), 0},
        {"no version marker", replaced(3, 65535), 0},
        {"header without count", good.left(15), 0},
        {"folder count 0", replaced(15, 0), 0},
        {"wrong folder count", replaced(15, 77), 3},
        {"wrong entry count", replaced(good.indexOf(firstEntry) - 4, 999), 3},
        {"name count beyond the end", replaced(nameCountAt, 0x7FFFFFFF), -1},
        {"negative name count", replaced(nameCountAt, -3), -1},
        {"negative camera count", replaced(cameraCountAt, -1), -1},
        {"unknown tag ends the entry", replaced(numberTagAt, 999), 2},
        {"entry without end at the end of the file", withoutEnd, 1},
        {"folder block without a name", nameless, 1},
        {"garbage after the header", Header() + QByteArray(4000, '\xA5'), 0},
        {"odd values", DatabaseBytes({{"/pics/", {odd, blankName}}}), 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t count = LoadCount(c.bytes);
        if (c.expected >= 0)
            EXPECT_EQ(count, c.expected);
        else
            EXPECT_LE(count, 3);
    }

    WriteDb(DatabaseBytes({{"/pics/", {odd}}}));
    {
        TMetaDataSource source(dbFile);
        const auto directories = source.GetDirectories();
        ASSERT_EQ(directories.size(), 1u);
        const auto& entry = directories[0].Entries.at(0);
        // One negative dimension clears both, although the height of 30 was valid on its own. The
        // date that is not a number becomes 0.
        EXPECT_EQ(entry->Width, 0);
        EXPECT_EQ(entry->Height, 0);
        EXPECT_EQ(entry->FileDate, 0);
    }

    // Every truncation of an intact file.
    for (qsizetype length = 0; length <= good.size(); ++length) {
        SCOPED_TRACE(length);
        EXPECT_LE(LoadCount(good.left(length)), 3);
    }
    EXPECT_EQ(LoadCount(good.left(good.size() - 4)), 3) << "the last folder's end tag is not needed";

    // Random bytes behind a valid header and in place of single bytes of an intact file.
    std::mt19937 random(20240611);
    for (int round = 0; round < 200; ++round) {
        QByteArray bytes = round % 2 ? Header() : good;
        if (round % 2) {
            // About one byte in eight is between 0 and 4, which makes small tags and counts
            // likelier than evenly spread bytes would.
            for (int i = 0; i < 600; ++i)
                bytes.append(static_cast<char>(random() % 8 == 0 ? random() % 5 : random() & 0xFF));
        } else {
            // Leaves the first 19 bytes, the header, alone; damage there is covered by the cases
            // above.
            for (int i = 0; i < 6; ++i)
                bytes[19 + random() % (bytes.size() - 19)] = static_cast<char>(random() & 0xFF);
        }
        // A loose upper limit: 600 bytes hold at most 150 four-byte tags, so a higher count could
        // not have come from the data.
        EXPECT_LE(LoadCount(bytes), 200);
    }
}

// Four threads look up, invalidate, compact and count on one source. Each photo has its own width,
// 10 to 21, so an entry that ended up under the wrong name is noticed.
TEST_F(MetaDataTest, SerialisesLookupsFromSeveralThreads)
{
    QStringList photos;
    for (int i = 0; i < 12; ++i)
        photos << MakePhoto(QString("photos/p%1.jpg").arg(i), 10 + i, 10);
    TMetaDataSource source(dbFile);
    std::vector<std::future<void>> workers;
    for (int t = 0; t < 4; ++t)
        workers.push_back(std::async(std::launch::async, [&source, &photos, t] {
            for (int round = 0; round < 3; ++round)
                for (int i = 0; i < photos.size(); ++i) {
                    // Each thread starts three photos after the previous one, so they work on
                    // different photos at first and still cross each other's entries.
                    const QString& photo = photos[(i + t * 3) % photos.size()];
                    if ((i + round + t) % 5 == 0)
                        source.Invalidate(photo);
                    else
                        source.GetValidMetaData(photo, true, -1);
                    source.Compact();
                    source.TotalEntries();
                }
        }));
    for (auto& worker : workers)
        if (worker.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            ADD_FAILURE() << "lookups deadlocked";
            // Leaving the test normally would hang: a future from std::async waits in its
            // destructor for its thread. _Exit ends the process without running destructors.
            std::_Exit(1);
        }
    // Some photos may have been invalidated last, so each is looked up once more to enter it
    // again. After that the total must equal the number of photos, with no duplicates.
    for (const QString& photo : photos) {
        const TMetaDataRef entry = source.GetMetaData(photo, true, false);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->Width, 10 + photos.indexOf(photo));
    }
    EXPECT_EQ(source.TotalEntries(), photos.size()) << "no file is entered twice";
}

// The shared source is created on demand, stays the same object until freed, and keeps its file as
// mdbu.bin in the folder that was set.
TEST_F(MetaDataTest, TheProcessWideDatabaseLivesInItsFolder)
{
    SetMetaDataFolder(dir.filePath("appdata"));
    EXPECT_EQ(GetMetaDataFileName(), dbFile);
    const QString a = MakePhoto("photos/a.jpg");
    ASSERT_TRUE(GetMetaDataSource()->GetMetaData(a, true, false));
    EXPECT_EQ(GetMetaDataSource(), GetMetaDataSource());
    // Freeing saves the file, so this comes while the folder is still set. The folder is then
    // cleared, so that later tests do not use this test's temporary folder.
    FreeMetaDataSource();
    SetMetaDataFolder({});
    EXPECT_EQ(LoadCount(ReadDb()), 1);
}

// A process that ends without freeing the database (an exit from anywhere) still saves it, and
// neither the saving nor its log line touches what the exit already took down. The exit runs in
// a fresh process of this test program (its own statics); it works in a folder named after this
// process, which the child knows as its parent.
TEST_F(MetaDataTest, AnExitThatNeverFreesTheDatabaseSavesItSafely)
{
    // Kept so that the style can be restored below; the flag applies to the whole program.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto folderOf = [](qint64 process) {
        return QDir::temp().filePath(QStringLiteral("photoorder-metadata-exit-%1").arg(process));
    };
    // The child leaves with code 3 through _Exit if its photo cannot be saved or entered, so a
    // failed preparation is not taken for a successful exit. std::exit does not destroy the
    // fixture, which is why the child removes its temporary folder itself.
    EXPECT_EXIT(
        {
            const QString folder = folderOf(::getppid());
            QDir().mkpath(folder);
            QImage photo(8, 6, QImage::Format_RGB32);
            photo.fill(Qt::red);
            const QString file = folder + QStringLiteral("/a.jpg");
            SetMetaDataFolder(folder + QStringLiteral("/appdata"));
            if (!photo.save(file) || !GetMetaDataSource()->GetMetaData(file, true, false))
                std::_Exit(3);
            dir.remove(); // the child's own fixture folder
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
    const QString folder = folderOf(::getpid());
    QFile saved(folder + QStringLiteral("/appdata/mdbu.bin"));
    EXPECT_TRUE(saved.open(QIODevice::ReadOnly));
    // Loads a copy of the child's bytes from this fixture's own database file, so the file the
    // child saved is not rewritten by the check.
    EXPECT_EQ(LoadCount(saved.readAll()), 1);
    saved.close();
    // This folder lies beside the fixture's temporary folder, not in it, so it has to be removed
    // here.
    QDir(folder).removeRecursively();
}

} // namespace
} // namespace woc
