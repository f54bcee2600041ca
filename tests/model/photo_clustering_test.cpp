// Photo clustering: gaps against their surroundings, sensitivity, folders kept apart with
// continuing cluster numbers, equal dates, the other sort keys, the page weighting, and the
// photo records read from a metadata database of the test's own.

#include "foundation/errors/woc_error.h"
#include "foundation/text/date_format.h"
#include "imaging/server/meta_data_source.h"
#include "model/documents/photo_clustering.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace woc {
namespace {

// Dates here are day counts held as doubles, so one second is 1/86400 of a day; every gap in the
// tests is built from this unit.
constexpr double kSecond = 1.0 / 86400.0;

// The defaults for size and megapixels, 0 and -1, are the values a record also gets when its file
// cannot be read, so tests that sort by date can leave them out.
TPhotoFileDataEx Photo(const QString& path, double date, uint32_t size = 0, float megapixels = -1)
{
    TPhotoFileDataEx record;
    record.FileName = path;
    record.OriginalName = path;
    record.Date = date;
    record.FileSize = size;
    record.Megapixels = megapixels;
    return record;
}

// Reads the numbers in list order, so a comparison fails on a wrong order of photos as well as on
// a wrong split.
std::vector<int> Clusters(const TPhotoFileListEx& list)
{
    std::vector<int> clusters;
    for (int i = 0; i < list.Count(); ++i)
        clusters.push_back(list.GetItem(i)->ClusterNumber);
    return clusters;
}

QStringList Names(const TPhotoFileListEx& list)
{
    QStringList names;
    for (int i = 0; i < list.Count(); ++i)
        names << list.GetItem(i)->FileName;
    return names;
}

TEST(PhotoClustering, TwoPhotosSplitOnlyWithoutSensitivity)
{
    TPhotoFileListEx photos;
    photos.AddCopy(Photo("/p/a.jpg", 46000.0));
    photos.AddCopy(Photo("/p/b.jpg", 46000.0 + 60 * kSecond));
    struct Case {
        long double sensitivity;
        std::vector<int> clusters;
    };
    // The lone gap of 60 s has no other gaps to be measured against, so the sensitivity alone
    // decides: 1 keeps the pair together, 0 splits it.
    for (const Case& c : {Case{1.0L, {0, 0}}, Case{0.0L, {0, 1}}}) {
        SCOPED_TRACE(double(c.sensitivity));
        TOstrevoClustering clustering(photos, 0, false, c.sensitivity, 0);
        const TPhotoFileListEx* result = clustering.Execute();
        EXPECT_EQ(Clusters(*result), c.clusters);
        // A gap is stored on the earlier photo of the pair as the natural logarithm of its
        // seconds, here ln 60, about 4.09. The last photo has no gap after it and keeps 0.
        EXPECT_NEAR(double(result->GetItem(0)->LogGap), std::log(60.0), 1e-6);
        EXPECT_EQ(result->GetItem(1)->LogGap, 0);
        EXPECT_EQ(result->GetItem(1)->GapRatio, 0);
    }
}

TEST(PhotoClustering, LongPauseAmongShortGapsStartsACluster)
{
    TPhotoFileListEx photos;
    double date = 46200.5;
    for (int i = 0; i < 20; ++i) {
        photos.AddCopy(Photo(QStringLiteral("/trip/%1.jpg").arg(i), date));
        // The step is taken after photo 9 was added, so the pause of 36000 s lies between photos 9
        // and 10, while the other gaps are 10 s.
        date += (i == 9 ? 10 * 3600 : 10) * kSecond;
    }
    TOstrevoClustering clustering(photos, 0, false, 1.0L, 0);
    const TPhotoFileListEx* result = clustering.Execute();
    std::vector<int> expected(20, 0);
    std::fill(expected.begin() + 10, expected.end(), 1);
    EXPECT_EQ(Clusters(*result), expected);
    // The ratio belongs to the gap after the photo, so the value above 1 is found on photo 9, the
    // last of the first cluster, not on photo 10.
    EXPECT_GT(result->GetItem(9)->GapRatio, 1) << "the pause is above its threshold";
    EXPECT_LT(result->GetItem(3)->GapRatio, 1);
}

TEST(PhotoClustering, FoldersStayApartOrderedByTheirEarliestPhoto)
{
    TPhotoFileListEx photos;
    // Interleaved: the second folder holds the older photos.
    photos.AddCopy(Photo("/new/1.jpg", 46300.0));
    photos.AddCopy(Photo("C:\\old\\1.jpg", 46100.0));
    photos.AddCopy(Photo("/new/2.jpg", 46300.0 + 20 * kSecond));
    photos.AddCopy(Photo("C:\\old\\2.jpg", 46100.0 + 10 * kSecond));
    photos.AddCopy(Photo("/new/3.jpg", 46301.0));
    // Even sensitivity 0 does not split at every gap. The single 10 s gap of the old folder
    // splits, but of the new folder's gaps, 20 s and almost one day, only the long one does.
    TOstrevoClustering clustering(photos, 0, false, 0.0L, 0);
    const TPhotoFileListEx* result = clustering.Execute();
    EXPECT_EQ(Names(*result), (QStringList{"C:\\old\\1.jpg", "C:\\old\\2.jpg", "/new/1.jpg", "/new/2.jpg", "/new/3.jpg"}));
    EXPECT_EQ(Clusters(*result), (std::vector<int>{0, 1, 2, 2, 3}))
        << "the second folder continues after the first folder's last cluster";
    // The index follows the sorted order of the folders, not the order of adding: the new folder
    // came first into the list and still gets 1.
    EXPECT_EQ(result->GetItem(0)->FolderIndex, 0);
    EXPECT_EQ(result->GetItem(4)->FolderIndex, 1);

    // Ignoring folders: one run by date, across the folders.
    TOstrevoClustering together(photos, 0, true, 1.0L, 0);
    EXPECT_EQ(Names(*together.Execute()).first(), QStringLiteral("C:\\old\\1.jpg"));
}

TEST(PhotoClustering, EqualDatesStayInOneCluster)
{
    TPhotoFileListEx photos;
    for (int i = 0; i < 6; ++i)
        photos.AddCopy(Photo(QStringLiteral("/same/%1.jpg").arg(i), 46000.25));
    TOstrevoClustering clustering(photos, 0, false, 1.0L, 0);
    const TPhotoFileListEx* result = clustering.Execute();
    EXPECT_EQ(Clusters(*result), std::vector<int>(6, 0));
    // The logarithm of a zero gap would be minus infinity; the result has to stay finite at
    // ln(1e-8), about -18.42.
    EXPECT_NEAR(double(result->GetItem(0)->LogGap), std::log(1e-8), 1e-9);
    EXPECT_EQ(Names(*result).first(), QStringLiteral("/same/0.jpg")) << "the given order is kept";
}

// The dates rise in the order of adding, so sorting by date would give big, small, mid. File size
// and megapixels both rise from small to mid to big, so the two keys share one expected order and
// the test does not tell which key reads which value.
TEST(PhotoClustering, OtherSortKeysOrderByTheirValue)
{
    TPhotoFileListEx photos;
    photos.AddCopy(Photo("/s/big.jpg", 1, 9000000, 12.0f));
    photos.AddCopy(Photo("/s/small.jpg", 2, 100000, 0.3f));
    photos.AddCopy(Photo("/s/mid.jpg", 3, 2000000, 5.0f));
    for (uint8_t key : {uint8_t(1), uint8_t(2)}) {
        SCOPED_TRACE(int(key));
        TOstrevoClustering clustering(photos, key, false, 1.0L, 0);
        EXPECT_EQ(Names(*clustering.Execute()), (QStringList{"/s/small.jpg", "/s/mid.jpg", "/s/big.jpg"}));
    }
}

TEST(PhotoClustering, UnknownSortKeyRaises704)
{
    TPhotoFileListEx photos;
    photos.AddCopy(Photo("/a/1.jpg", 1));
    photos.AddCopy(Photo("/a/2.jpg", 2));
    // The constructor stands outside the try block because it accepts the unknown key; the error
    // comes only from Execute, with the key as its detail text.
    TOstrevoClustering clustering(photos, 3, false, 1.0L, 0);
    try {
        clustering.Execute();
        FAIL() << "clustered";
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Code(), kErrorClustering);
        EXPECT_EQ(e.Error().SourceTag, "CPDFXI");
        EXPECT_EQ(e.Error().WideDetail, QStringLiteral("3"));
    }
    TPhotoFileListEx empty;
    TOstrevoClustering none(empty, 3, false, 1.0L, 0);
    EXPECT_EQ(none.Execute()->Count(), 0) << "an empty list is returned as it is";
}

// The expected factors equal four times the square of the mean gap ratio, leaving out the last
// valid photo, whose gap leads off the page. Photos 0 to 2 have the mean 0.2, giving 4 * 0.04 =
// 0.16; photos 1 to 3 have (0.2 + 2.0) / 2 = 1.1, giving 4.84; photos 3 and 4 leave only 0.4,
// giving 0.64.
TEST(PhotoClustering, PageWeightFollowsTheGapRatiosItSpans)
{
    TPhotoFileListEx clustered;
    for (long double ratio : {0.2L, 0.2L, 2.0L, 0.4L, 0.0L}) {
        TPhotoFileDataEx record;
        record.GapRatio = ratio;
        clustered.AddCopy(record);
    }
    // The page's records carry nothing but ListIndex, their position in the clustered list; the
    // ratios are looked up there, and -1 stands for a photo without a position.
    auto page = [](std::vector<int> indices) {
        auto list = std::make_unique<TPhotoFileListEx>();
        for (int index : indices) {
            TPhotoFileDataEx record;
            record.ListIndex = index;
            list->AddCopy(record);
        }
        return list;
    };
    struct Case {
        std::vector<int> indices;
        double value, expected;
    };
    const Case cases[] = {
        {{0, 1, 2}, 100, 100 * 0.16},        // close photos: cheaper
        {{1, 2, 3}, 100, 100 * 4.84},        // across the large gap: dearer
        {{2, -1}, 100, 100 * 4.0},           // no ratio between: factor 4
        {{}, 100, 100},                      // no photos
        {{0, 1, 2}, 1000000, 1000000},       // impossible stays impossible
        {{3, 4, 5, 6}, 100, 100 * 0.64},     // entries past the list are left out
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.indices.size());
        // The weight is applied in place, so each case works on a copy of its starting value.
        double value = c.value;
        WeightByGapRatio(value, *page(c.indices), clustered);
        EXPECT_NEAR(value, c.expected, 1e-9);
    }
}

TEST(PhotoClustering, RecordsReadTheMetadataDatabase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString photo = dir.filePath("photo.png");
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    ASSERT_TRUE(image.save(photo));
    QFile file(photo);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QDateTime when(QDate(2025, 6, 1), QTime(14, 30, 0));
    // Set after the image is saved, since writing the file would renew its modification time. This
    // is the time the record's date is compared with below.
    ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
    file.close();

    // Declared before the list, which is given its address, and after the directory that holds its
    // file, so that destruction runs in the reverse order.
    TMetaDataSource database(dir.filePath("mdbu.bin"));
    TPhotoFileListEx list(&database);
    int tag = 0;
    const TPhotoFileDataEx* record = list.AddFileWithData(photo, &tag);
    EXPECT_EQ(record->FileName, photo);
    EXPECT_EQ(record->OriginalName, photo);
    EXPECT_EQ(record->Data, &tag);
    EXPECT_EQ(record->ClusterNumber, -1);
    EXPECT_EQ(record->FileSize, uint32_t(QFileInfo(photo).size()));
    // 40 x 30 pixels are 1200, or 0.0012 megapixels.
    EXPECT_NEAR(record->Megapixels, 0.0012f, 1e-7);
    EXPECT_NEAR(record->AspectRatio, 40.0f / 30.0f, 1e-6);
    // The tolerance admits a difference of one second, but not of two.
    EXPECT_NEAR(record->Date, DateTimeToDays(when), 1.5 * kSecond);
    EXPECT_EQ(database.TotalEntries(), 0) << "read without storing";

    // An empty path and a missing file still add a record each, with the name kept and the other
    // values at their unknown defaults. That is why the list counts three entries afterwards.
    for (const QString& path : {QString(), dir.filePath("missing.jpg")}) {
        SCOPED_TRACE(path.toStdString());
        const TPhotoFileDataEx* unknown = list.AddFile(path);
        EXPECT_EQ(unknown->FileName, path);
        EXPECT_EQ(unknown->Date, 0);
        EXPECT_EQ(unknown->FileSize, 0u);
        EXPECT_EQ(unknown->Megapixels, -1);
        EXPECT_EQ(unknown->AspectRatio, -1);
    }

    TPhotoFileListEx copy;
    copy.CopyFrom(list);
    ASSERT_EQ(copy.Count(), 3);
    // The copy carries the same pointer, not a duplicate of what it points to, so the caller's
    // object has to outlive its use through either list.
    EXPECT_EQ(copy.GetItem(0)->Data, &tag);
    // Adding no files leaves the list empty: the three copied records do not survive the call, so
    // it cannot be used to append.
    copy.AddFiles({});
    EXPECT_EQ(copy.Count(), 0);
}

} // namespace
} // namespace woc
