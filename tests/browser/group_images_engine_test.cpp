/*
 * Tests how pictures are sorted and grouped, how the groups are captioned and how their headers
 * are drawn, pooled and clicked. The caption functions are called directly. GroupingTest builds
 * pictures, items and a metadata table through Add, sets the criteria and calls Regroup, which
 * reorders the item list in place and rebuilds Engine.Groups; Order, Captions and Sizes then read
 * the result. HeaderTest runs the engine over the cells of a real TImageView. The last two tests
 * cover metadata from the database on disk and the reordering of the grid's own cell list.
 * Captions are German unless a text override is set.
 */
#include "app/core/language_texts.h"
#include "browser/folders/group_images_engine.h"
#include "browser/grid/image_info.h"
#include "browser/grid/image_view.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "foundation/text/date_format.h"
#include "foundation/text/utf8_text.h"
#include "imaging/server/abstract_image.h"
#include "imaging/server/meta_data_source.h"

#include <QDateTime>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace woc {
namespace {

// A picture file with a size and a file date; nothing is ever loaded.
class FakeFile : public TAbstractFileImage {
public:
    // Width and Height are set straight away, because no bitmap is ever read that could supply
    // them.
    FakeFile(const QString& path, int width, int height, double fileDate = 0)
    {
        SetFileName(path);
        SetFileDate(fileDate);
        Width = width;
        Height = height;
    }
    QImage GetBitmap(int32_t) override { return {}; }
    QImage GetBitmapAsync(int32_t, QObject*, intptr_t, int32_t) override { return {}; }
    void Preload(int32_t, QObject*, intptr_t, int32_t) override {}
    // The copy takes path, size and date along, so it groups like its source.
    std::unique_ptr<TAbstractImage> Clone() const override
    {
        return std::make_unique<FakeFile>(FileName, Width, Height, FileDate);
    }
};

// Ties a picture to the engine's item type. The pointer does not own the picture, so whoever
// creates the item has to keep the picture alive.
class FakeItem : public TGroupedObject {
public:
    explicit FakeItem(TAbstractImage* image) : Image(image) {}
    TAbstractImage* GetImageData() const override { return Image; }
    TAbstractImage* Image;
};

// Answers metadata requests from a table keyed by the full path and ignores the date passed along.
class FakeMeta : public IGroupingMetaSource {
public:
    std::optional<TGroupingMetaData> GetMetaData(const QString& fileName, double) override
    {
        // Counted before the lookup, so requests for unknown files count too and a count of 0
        // proves that nobody asked.
        ++Reads;
        const auto it = Entries.find(fileName);
        // No entry stands for a file whose metadata cannot be had, which is a different case from
        // an entry with empty fields.
        if (it == Entries.end())
            return std::nullopt;
        return *it;
    }
    QMap<QString, TGroupingMetaData> Entries;
    int Reads = 0;
};

// Gives a local date and time as the day number that the metadata fields hold. The default is
// noon, for tests where just the date matters.
double Day(int year, int month, int day, int hour = 12, int minute = 0)
{
    return DateTimeToDays(QDateTime(QDate(year, month, day), QTime(hour, minute)));
}

// Pictures, their items and metadata; the engine groups the items.
class GroupingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The engine gets the addresses of the fixture's own list and table, so pictures added
        // later are seen without setting them again.
        Engine.SetImages(&Items);
        Engine.SetMetaSource(&Meta);
        // Date captions follow the locale; a fixed one keeps them independent of the machine's
        // settings.
        Engine.Locale = QLocale(QLocale::German, QLocale::Germany);
        // Counts finished groupings, so a test can tell whether Regroup reported back at all.
        Engine.OnGrouped = [this](TGroupImagesEngine*) { ++Grouped; };
    }

    // A picture "/f/<name>"; with metadata unless `meta` is nullptr.
    FakeItem* Add(const QString& name, int width, int height, const TGroupingMetaData* meta, double fileDate = 0)
    {
        // A name with a leading slash is taken as a full path, which lets a test put pictures into
        // different folders.
        const QString path = name.startsWith(u'/') ? name : QStringLiteral("/f/") + name;
        Pictures.push_back(std::make_unique<FakeFile>(path, width, height, fileDate));
        // The item keeps a raw pointer to the picture. It stays valid while the vectors grow,
        // since only the unique_ptrs move and not the objects.
        Owned.push_back(std::make_unique<FakeItem>(Pictures.back().get()));
        Items.Items.push_back(Owned.back().get());
        if (meta != nullptr) {
            // Works on a copy, so one `meta` can serve many calls. A size of zero in it is filled
            // from the picture, and a size that is set wins.
            TGroupingMetaData m = *meta;
            m.Width = m.Width != 0 ? m.Width : width;
            m.Height = m.Height != 0 ? m.Height : height;
            Meta.Entries.insert(path, m);
        }
        return Owned.back().get();
    }

    // File names in the current order of the item list. The cast relies on each item holding a
    // file picture, which Add ensures.
    QStringList Order() const
    {
        QStringList names;
        for (TGroupedObject* item : Items.Items)
            names << static_cast<TAbstractFileImage*>(item->GetImageData())->GetFileName().section(u'/', -1);
        return names;
    }
    // Captions come from the engine as UTF-8 bytes and are widened here, so they can be compared
    // with texts made by QLocale.
    QStringList Captions() const
    {
        QStringList captions;
        for (int g = 0; g < Engine.GroupCount(); ++g)
            captions << Utf8ToWide(Engine.GetGroupCaption(g));
        return captions;
    }
    std::vector<int> Sizes() const
    {
        std::vector<int> sizes;
        for (const auto& group : Engine.Groups)
            sizes.push_back(static_cast<int>(group->Items.size()));
        return sizes;
    }
    // Every item is in exactly the group that lists it.
    void ExpectEveryItemGrouped() const
    {
        // An item listed in two groups fails the pointer check, as it has a single Group; an item
        // that got lost shows in the total.
        size_t total = 0;
        for (const auto& group : Engine.Groups) {
            total += group->Items.size();
            for (TGroupedObject* item : group->Items)
                EXPECT_EQ(item->Group, group.get());
        }
        EXPECT_EQ(total, Items.Items.size());
    }

    // Members are destroyed in reverse order: the engine goes before the list and table it points
    // to, and the items go before the pictures they point to.
    std::vector<std::unique_ptr<FakeFile>> Pictures;
    std::vector<std::unique_ptr<FakeItem>> Owned;
    TGroupedItemVector Items;
    FakeMeta Meta;
    TGroupImagesEngine Engine;
    int Grouped = 0;
};

TEST(GroupCaptionTest, AspectRatioCaptionsFindTheNearestSmallFraction)
{
    struct Case {
        int Width;
        int Height;
        const char* Caption;
    };
    // 3872x2592 is 1.494 and not exactly 3:2, yet it gets that caption as the nearest small
    // fraction. A height of zero must not be divided by and gives the unknown text.
    const Case cases[] = {
        {1000, 1000, "1:1"}, {4000, 3000, "4:3"}, {3000, 4000, "3:4"}, {6000, 4000, "3:2"},
        {1920, 1080, "16:9"}, {3872, 2592, "3:2"}, {2592, 3872, "2:3"}, {100, 0, "unbekannt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Width << "x" << c.Height);
        EXPECT_EQ(AspectRatioCaption(c.Width, c.Height), QByteArray(c.Caption));
    }
    // The key is the ratio times 100 as a whole number: 3872 / 2592 = 1.4938 gives 149. Two keys
    // can therefore share one caption, as 149 and 150 do with 3:2.
    EXPECT_EQ(AspectRatioKey(3872, 2592), 149);
    EXPECT_EQ(AspectRatioKey(6000, 4000), 150);
    EXPECT_EQ(AspectRatioKey(100, 0), 0);
}

TEST(GroupCaptionTest, FileSizeCaptionsCoverEveryBranchAndLargeFiles)
{
    struct Case {
        std::vector<int64_t> Sizes;
        const char* Caption;
    };
    // Each end of a range picks its own unit, bytes below 1024 and KB from there on. Ends that
    // read the same collapse into one value: 2048 and 2100 bytes are both 2 KB. The LL suffix
    // matters, because 3 << 30 does not fit a 32-bit int.
    const Case cases[] = {
        {{2048, 2100}, "2 KB"},
        {{2560}, "2 KB"}, // 2.5 KB rounds to the even neighbour
        {{3584}, "4 KB"}, // 3.5 KB likewise
        {{1024, 3072}, "von 1 KB bis 3 KB"},
        {{500, 2048}, "von 500 Byte bis 2 KB"},
        {{700, 700}, "700 Bytes"},
        {{10, 700}, "von 10 Byte bis 700 Byte"},
        {{3LL << 30}, "3145728 KB"},            // 3 GiB: no 32-bit wrap
        {{1LL << 30, 5LL << 30}, "von 1048576 KB bis 5242880 KB"},
        {{}, "unbekannt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Caption);
        EXPECT_EQ(FileSizeRangeCaption(c.Sizes), QByteArray(c.Caption));
    }
}

TEST(GroupCaptionTest, MegapixelCaptionsShowOneRangeOnlyWhenItIsWide)
{
    EXPECT_EQ(MegapixelRangeCaption({{3000, 2000}}), "6.0 Megapixel");
    // 3000 * 2000 is 6.0 million pixels and 4000 * 3000 is 12.0 million, far enough apart for a
    // range.
    EXPECT_EQ(MegapixelRangeCaption({{3000, 2000}, {4000, 3000}}), "von 6.0 bis 12.0 Megapixel");
    // 1.00 and 1.05 megapixels lie within 0.1 of each other.
    EXPECT_EQ(MegapixelRangeCaption({{1000, 1000}, {1000, 1050}}), "1.0 Megapixel");
    EXPECT_EQ(MegapixelRangeCaption({}), "unbekannt");
}

TEST(GroupCaptionTest, OccasionCaptionsInAFixedLocale)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    // The expected parts are made with the same locale and format as the captions, so the test
    // does not depend on how Qt writes a German date.
    const QString day = german.toString(QDate(2024, 3, 5), QLocale::ShortFormat);
    const QString nextDay = german.toString(QDate(2024, 3, 6), QLocale::ShortFormat);
    const QString ten = german.toString(QTime(10, 0), QLocale::ShortFormat);
    const QString halfPastEleven = german.toString(QTime(11, 30), QLocale::ShortFormat);
    const QString nine = german.toString(QTime(9, 0), QLocale::ShortFormat);

    const double a = Day(2024, 3, 5, 10, 0);
    const double b = Day(2024, 3, 5, 11, 30);
    const double c = Day(2024, 3, 6, 9, 0);
    // The later time is passed first: the caption runs from the earliest to the latest whatever
    // the order of the input. Within one day the date appears once, across two days at both ends,
    // and equal times give a single moment.
    EXPECT_EQ(Utf8ToWide(OccasionCaption({b, a}, german)), day + " von " + ten + " bis " + halfPastEleven);
    EXPECT_EQ(Utf8ToWide(OccasionCaption({a, c}, german)), "von " + day + " " + ten + " bis " + nextDay + " " + nine);
    EXPECT_EQ(Utf8ToWide(OccasionCaption({a, a}, german)), day + " " + ten);
    // 0.0 means that no date is known, and one such value makes the whole caption unknown.
    EXPECT_EQ(OccasionCaption({0.0, a}, german), "unbekannt");
    EXPECT_EQ(OccasionCaption({}, german), "unbekannt");
}

// The captions are language texts: the demo lab's English, and a translation whose
// placeholders do not fit the values falls back to the built-in text instead of failing.
TEST(GroupCaptionTest, CaptionsComeFromTheLanguageTexts)
{
    struct TOverride {
        QByteArray Key;
        QString Text;
    };
    // The key of an override is the built-in German text itself, placeholders included.
    const TOverride overrides[] = {
        {"unbekannt", "unknown"},
        {"von %d KB bis %d KB", "from %d KB to %d KB"},
        {"%.1f Megapixel", "%.1f MP of %s"}, // one placeholder too many
        {"von %s bis %s", "%s - %s"},
    };
    for (const TOverride& o : overrides)
        SetTextOverride(o.Key, o.Text);
    EXPECT_EQ(FileSizeRangeCaption({}), "unknown");
    EXPECT_EQ(MegapixelRangeCaption({}), "unknown");
    EXPECT_EQ(FileSizeRangeCaption({2048, 4096}), "from 2 KB to 4 KB");
    // The override asks for a second value that is not there, so the built-in text is used
    // although an override is set.
    EXPECT_EQ(MegapixelRangeCaption({{3000, 2000}}), "6.0 Megapixel");
    const QLocale german(QLocale::German, QLocale::Germany);
    const double a = Day(2024, 3, 5, 10, 0);
    const double c = Day(2024, 3, 6, 9, 0);
    EXPECT_EQ(Utf8ToWide(OccasionCaption({a, c}, german)),
              german.toString(DaysToDateTime(a), QLocale::ShortFormat) + " - "
                  + german.toString(DaysToDateTime(c), QLocale::ShortFormat));
    // Overrides are global. Without this call the tests after this one would get the English
    // texts.
    ClearLanguageTexts();
    EXPECT_EQ(FileSizeRangeCaption({}), "unbekannt");
}

TEST_F(GroupingTest, AspectRatioGroupsJoinNeighbouringKeysOfOneCaption)
{
    // Left empty on purpose: Add fills in each picture's size, which is all that the aspect ratio
    // needs.
    const TGroupingMetaData meta;
    Add("wide.jpg", 1920, 1080, &meta);
    Add("a.jpg", 6000, 4000, &meta);
    Add("square.jpg", 800, 800, &meta);
    Add("b.jpg", 3872, 2592, &meta);
    Add("four.jpg", 4000, 3000, &meta);
    Add("tall.jpg", 3000, 4000, &meta);
    Engine.SetGroupCriterion(9);
    Engine.SetSortCriterion(3);
    Engine.Regroup();
    // Groups run by rising key: 75, 100, 133, then 149 and 150, then 16:9. The last but one holds
    // two pictures, because neighbouring keys with the same caption become one group.
    EXPECT_EQ(Captions(), QStringList({"3:4", "1:1", "4:3", "3:2", "16:9"}));
    EXPECT_EQ(Sizes(), std::vector<int>({1, 1, 1, 2, 1}));
    // b.jpg comes before a.jpg although names are sorted: inside the joined group the key still
    // goes first, 149 before 150.
    EXPECT_EQ(Order(), QStringList({"tall.jpg", "square.jpg", "four.jpg", "b.jpg", "a.jpg", "wide.jpg"}));
    ExpectEveryItemGrouped();
}

TEST_F(GroupingTest, WithoutCriteriaTheOrderStaysAndOtherCodesOnlySort)
{
    const TGroupingMetaData meta;
    Add("b.jpg", 10, 10, &meta);
    Add("C.jpg", 10, 10, &meta);
    Add("a.jpg", 10, 10, &meta);
    Engine.Regroup();
    EXPECT_EQ(Order(), QStringList({"b.jpg", "C.jpg", "a.jpg"}));
    EXPECT_EQ(Engine.GroupCount(), 0);
    EXPECT_FALSE(Engine.IsGrouping());
    EXPECT_EQ(Grouped, 1); // the grid still lays itself out again without the old groups
    // With nothing to sort or group by, no metadata is fetched, which spares reading the files.
    EXPECT_EQ(Meta.Reads, 0);

    // None of these codes forms groups, but the sort criterion still takes effect. The engine is
    // kept from round to round, so each round sets the order back to 1 first.
    for (int criterion : {0, 2, 4, 15, 200}) {
        SCOPED_TRACE(criterion);
        Engine.SetGroupCriterion(criterion);
        Engine.SetSortCriterion(3);
        Engine.SetSortOrder(1);
        Engine.Regroup();
        // By character code the capital C would come first.
        EXPECT_EQ(Order(), QStringList({"a.jpg", "b.jpg", "C.jpg"})); // names ignore case
        EXPECT_EQ(Engine.GroupCount(), 0);
        Engine.SetSortOrder(2);
        Engine.Regroup();
        EXPECT_EQ(Order(), QStringList({"C.jpg", "b.jpg", "a.jpg"}));
    }
}

TEST_F(GroupingTest, ReversedGroupOrderPutsTheNewestYearAndUprightPicturesFirst)
{
    TGroupingMetaData meta;
    // The year is taken from the metadata: Add leaves the picture's own file date at 0 here.
    meta.FileDate = Day(2019, 6, 1);
    Add("old.jpg", 10, 10, &meta);
    meta.FileDate = Day(2021, 6, 1);
    Add("new.jpg", 10, 10, &meta);
    meta.FileDate = Day(2020, 6, 1);
    Add("mid.jpg", 10, 10, &meta);
    Engine.SetGroupCriterion(7);
    Engine.Regroup();
    EXPECT_EQ(Captions(), QStringList({"2019", "2020", "2021"}));
    // Order 2 turns the groups round, and the item list follows them.
    Engine.SetGroupOrder(2);
    Engine.Regroup();
    EXPECT_EQ(Captions(), QStringList({"2021", "2020", "2019"}));
    EXPECT_EQ(Order(), QStringList({"new.jpg", "mid.jpg", "old.jpg"}));
}

TEST_F(GroupingTest, OrientationGroupsKeepZeroAndOneTogether)
{
    TGroupingMetaData meta;
    for (const auto& [name, orientation] : std::vector<std::pair<QString, int>>{
             {"d.jpg", 1}, {"b.jpg", 6}, {"a.jpg", 0}, {"c.jpg", 8}, {"e.jpg", 6}}) {
        meta.Orientation = orientation;
        Add(name, 10, 10, &meta);
    }
    Engine.SetGroupCriterion(14);
    Engine.SetSortCriterion(3);
    Engine.Regroup();
    // Orientations 8 and 6 share a caption but stay two groups, as their keys differ; 0 and 1 both
    // count as not turned and share the last group.
    EXPECT_EQ(Captions(), QStringList({"Auto-rotatable pictures", "Auto-rotatable pictures", "Other pictures"}));
    EXPECT_EQ(Order(), QStringList({"c.jpg", "b.jpg", "e.jpg", "a.jpg", "d.jpg"}));
    // Reversing the groups leaves the names inside each group ascending, so b.jpg still precedes
    // e.jpg.
    Engine.SetGroupOrder(2);
    Engine.Regroup();
    EXPECT_EQ(Captions().front(), "Other pictures");
    EXPECT_EQ(Order(), QStringList({"a.jpg", "d.jpg", "b.jpg", "e.jpg", "c.jpg"})); // names in order inside
}

TEST_F(GroupingTest, DaysWithoutCaptureDatesFallBackToFileDaysOnlyForTheFileDayCriterion)
{
    TGroupingMetaData meta;
    // The hours are chosen so that the calendar day decides and not the distance: a.jpg at 22:00
    // and b.jpg at 8:00 are 10 hours apart on two days, b.jpg and c.jpg 12 hours apart on one.
    meta.FileDate = Day(2024, 3, 6, 8);
    Add("b.jpg", 10, 10, &meta);
    meta.FileDate = Day(2024, 3, 5, 22);
    Add("a.jpg", 10, 10, &meta);
    meta.FileDate = Day(2024, 3, 6, 20);
    Add("c.jpg", 10, 10, &meta);
    Engine.SetSortCriterion(3);

    Engine.SetGroupCriterion(13);
    Engine.Regroup();
    // Criterion 13 looks at capture dates only. None is set, so all three pictures share the
    // unknown group in spite of their file dates.
    EXPECT_EQ(Captions(), QStringList({"unbekannt"}));
    EXPECT_EQ(Sizes(), std::vector<int>({3}));

    Engine.SetGroupCriterion(8);
    Engine.Regroup();
    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(Captions(), QStringList({german.toString(QDate(2024, 3, 5), QLocale::ShortFormat),
                                       german.toString(QDate(2024, 3, 6), QLocale::ShortFormat)}));
    EXPECT_EQ(Sizes(), std::vector<int>({1, 2}));
    ExpectEveryItemGrouped();
}

TEST_F(GroupingTest, PicturesWithoutMetadataFormALeadingGroupAndStayShown)
{
    TGroupingMetaData meta;
    meta.Camera = "Canon EOS";
    meta.FileSize = 5000;
    Add("a.jpg", 10, 10, &meta);
    Add("lost.jpg", 10, 10, nullptr);
    // The spaces around the name are trimmed before it becomes a caption, as the expected list
    // below shows.
    meta.Camera = "  Nikon D90 ";
    meta.FileSize = 300; // under one kilobyte: the start key of the kilobyte criterion
    Add("b.jpg", 10, 10, &meta);
    Add("gone.jpg", 10, 10, nullptr);
    Engine.SetSortCriterion(3);

    Engine.SetGroupCriterion(6);
    Engine.Regroup();
    EXPECT_EQ(Captions(), QStringList({"unbekannt", "Canon EOS", "Nikon D90"}));
    // Pictures without metadata are sorted by name among themselves and stay in the list, so the
    // grid still shows them.
    EXPECT_EQ(Order(), QStringList({"gone.jpg", "lost.jpg", "a.jpg", "b.jpg"}));
    ExpectEveryItemGrouped();

    Engine.SetGroupCriterion(5);
    Engine.SetGroupOrder(2);
    Engine.Regroup();
    // The unknown group leads even in reversed order; just the groups after it are turned round.
    // 300 bytes form a 0K group of their own and do not slip into the unknown one.
    EXPECT_EQ(Captions(), QStringList({"unbekannt", "4K", "0K"}));
    ExpectEveryItemGrouped();
}

TEST_F(GroupingTest, ClustersByCaptureTimeAreCaptionedAsOccasions)
{
    TGroupingMetaData meta;
    // Three pictures within an hour, three a month later within an hour.
    for (int i = 0; i < 3; ++i) {
        // The two series are added alternately, so the order expected below can only come from
        // sorting by time and not from the order of adding.
        meta.ExifDate = Day(2024, 3, 5, 10, i * 20);
        Add(QStringLiteral("spring%1.jpg").arg(i), 10, 10, &meta);
        meta.ExifDate = Day(2024, 4, 9, 14, i * 20);
        Add(QStringLiteral("later%1.jpg").arg(i), 10, 10, &meta);
    }
    Engine.SetGroupCriterion(10);
    Engine.SetSortCriterion(1);
    Engine.Regroup();
    ASSERT_EQ(Engine.GroupCount(), 2);
    const QLocale german(QLocale::German, QLocale::Germany);
    // Two times are enough for the comparison, since an occasion is described by its first and
    // last picture, 10:00 and 10:40.
    EXPECT_EQ(Engine.GetGroupCaption(0), OccasionCaption({Day(2024, 3, 5, 10, 0), Day(2024, 3, 5, 10, 40)}, german));
    EXPECT_EQ(Engine.Groups[0]->Key, Engine.Groups[0]->Caption);
    EXPECT_EQ(Order(), QStringList({"spring0.jpg", "spring1.jpg", "spring2.jpg", "later0.jpg", "later1.jpg", "later2.jpg"}));
    // Pictures of different occasions carry different cluster numbers.
    EXPECT_NE(Engine.Groups[0]->Items.front()->ClusterNumber, Engine.Groups[1]->Items.front()->ClusterNumber);
    ExpectEveryItemGrouped();
}

TEST_F(GroupingTest, RowsOfGroupsAndTheGroupOfARow)
{
    const TGroupingMetaData meta;
    // The first letter names the folder, so criterion 1 finds folders with 3, 1 and 5 pictures.
    for (const char* name : {"a1", "a2", "a3", "b1", "c1", "c2", "c3", "c4", "c5"}) {
        Add(QStringLiteral("/%1/%2.jpg").arg(QChar(name[0])).arg(name), 10, 10, &meta);
    }
    Engine.SetGroupCriterion(1);
    Engine.Regroup();
    ASSERT_EQ(Sizes(), std::vector<int>({3, 1, 5}));
    // Two columns: 2, 1 and 3 rows.
    EXPECT_EQ(Engine.RowsBeforeGroup(0, 2), 0);
    EXPECT_EQ(Engine.RowsBeforeGroup(2, 2), 3);
    // A group number past the end gives the rows of all groups: 2 + 1 + 3 = 6.
    EXPECT_EQ(Engine.RowsBeforeGroup(9, 2), 6);
    // Rows 0 and 1 belong to group 0, row 2 to group 1 and rows 3 to 5 to group 2. Rows after that
    // belong to no group and give -1.
    const int expected[] = {0, 0, 1, 2, 2, 2, -1, -1};
    for (int row = 0; row < 8; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(Engine.GroupOfRow(row, 2), expected[row]);
    }
    // With one column there are 3 + 1 + 5 = 9 rows, so row 8 is the last and row 9 is already
    // outside.
    EXPECT_EQ(Engine.GroupOfRow(8, 0), 2); // no columns count as one
    EXPECT_EQ(Engine.GroupOfRow(9, 0), -1);
    // A group number outside the range gives an empty caption instead of failing, both below zero
    // and at the count.
    EXPECT_EQ(Engine.GetGroupCaption(-1), QByteArray());
    EXPECT_EQ(Engine.GetGroupCaption(3), QByteArray());
    EXPECT_EQ(Engine.GetHeaderHeight(0), 31);
}

TEST_F(GroupingTest, SuspendedEngineKeepsItsGroups)
{
    const TGroupingMetaData meta;
    Add("/x/a.jpg", 10, 10, &meta);
    Add("/y/b.jpg", 10, 10, &meta);
    Engine.SetGroupCriterion(1);
    Engine.Regroup();
    ASSERT_EQ(Engine.GroupCount(), 2);
    // While this is set, Regroup neither touches the groups nor calls OnGrouped. Criterion 0 would
    // otherwise dissolve both groups, and the counter would reach 2.
    Engine.Suspended = 1;
    Engine.SetGroupCriterion(0);
    Engine.Regroup();
    EXPECT_EQ(Engine.GroupCount(), 2);
    EXPECT_EQ(Grouped, 1);
}

TEST_F(GroupingTest, DefaultHeaderIsABlueBandWithAGreenFrame)
{
    const TGroupingMetaData meta;
    Add("a.jpg", 10, 10, &meta);
    Engine.SetGroupCriterion(1);
    Engine.Regroup();
    QImage image(200, 31, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The painter lives in its own block, so it has finished before the pixels are read and
        // before a second painter opens on the same image.
        QPainter painter(&image);
        Engine.DrawHeader(painter, 0, QRect(0, 0, 200, 31));
    }
    // The corner pixel belongs to the frame, the one further in to the band.
    EXPECT_EQ(image.pixelColor(0, 0), QColor(0, 0x80, 0));
    EXPECT_EQ(image.pixelColor(100, 28), QColor(0, 0, 0xFF));
    int painted = 0;
    // Adds group + 1, so that group 0 leaves a trace as well. A total of 1 means exactly one call,
    // for group 0.
    Engine.OnDrawGroupHeader = [&painted](QPainter&, const QRect&, int group) { painted += group + 1; };
    QPainter painter(&image);
    Engine.DrawHeader(painter, 0, QRect(0, 0, 200, 31));
    EXPECT_EQ(painted, 1);
}

// Pictures shown by a real grid: the engine groups its cells.
class HeaderTest : public ::testing::Test {
protected:
    // Builds a view with two folders, two pictures in /x and three in /y, and groups its cells by
    // folder. Tests can thus rely on group 0 with 2 cells and group 1 with 3.
    void SetUp() override
    {
        auto list = std::make_unique<TAbstractImageList>();
        for (const char* path : {"/x/a.jpg", "/x/b.jpg", "/y/c.jpg", "/y/d.jpg", "/y/e.jpg"})
            list->Add(std::make_unique<FakeFile>(path, 40, 30));
        View.resize(400, 600);
        View.SetImages(*list, true);
        for (int i = 0; i < View.GetImageCount(); ++i)
            Cells.Items.push_back(View.GetCellAt(i, 0)); // one column while nothing is grouped
        Engine.SetImages(&Cells);
        Engine.SetMetaSource(&Meta);
        Engine.SetGroupCriterion(1);
        Engine.Regroup();
    }
    // The cast holds because the engine's items are the view's own cells, put into the list in
    // SetUp. A wrong index throws through at().
    TImageInfo* Cell(int group, int index) const
    {
        return static_cast<TImageInfo*>(Engine.Groups.at(size_t(group))->Items.at(size_t(index)));
    }

    // Declared first and so destroyed last: the list and the engine hold plain pointers to this
    // view's cells.
    TImageView View;
    TGroupedItemVector Cells;
    FakeMeta Meta;
    TGroupImagesEngine Engine;
};

TEST_F(HeaderTest, HeaderControlsArePooledAndForgottenWhenTheirGroupsFreeThem)
{
    QWidget notAGrid;
    // Headers can only sit in a grid; a plain widget as parent is refused with an exception, while
    // a bad group number below is passed over silently.
    EXPECT_THROW(Engine.CreateHeaderControl(&notAGrid, 0, QRect(0, 0, 100, 31)), EGroupHeaderParent);
    Engine.CreateHeaderControl(&View, 5, QRect()); // outside the groups: nothing
    EXPECT_TRUE(Engine.HeaderPoolFrames().empty());

    Engine.CreateHeaderControl(&View, 0, QRect(0, 10, 300, 31));
    auto* frame = qobject_cast<TGroupHeaderFrame*>(Engine.Groups[0]->HeaderControl.data());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->parentWidget(), &View);
    EXPECT_EQ(frame->Group, Engine.Groups[0].get());
    EXPECT_EQ(frame->geometry(), QRect(0, 10, 300, 31));
    EXPECT_EQ(frame->HeadLabel->Caption(), "/x");
    // isHidden() is used because the view itself is never shown: isVisible() would be false for a
    // child in that case, whatever the header's own state.
    EXPECT_FALSE(frame->isHidden());

    // A freed header goes back to the pool and serves the next group.
    Engine.RemoveHeaderControl(0);
    // Removing a header cuts the link on both sides, the group's pointer to the frame and the
    // frame's pointer to the group.
    EXPECT_TRUE(Engine.Groups[0]->HeaderControl.isNull());
    EXPECT_EQ(frame->Group, nullptr);
    EXPECT_TRUE(frame->isHidden());
    Engine.CreateHeaderControl(&View, 1, QRect(0, 100, 300, 31));
    // The same frame comes back with a new group, place and caption; no second one is made while
    // the pool has a free one.
    EXPECT_EQ(Engine.Groups[1]->HeaderControl.data(), frame);
    EXPECT_EQ(frame->HeadLabel->Caption(), "/y");

    // Regrouping frees the groups with their controls; the pool never hands out a freed frame.
    for (int round = 0; round < 3; ++round) {
        Engine.CreateHeaderControl(&View, 0, QRect(0, 10, 300, 31));
        Engine.CreateHeaderControl(&View, 1, QRect(0, 100, 300, 31));
        // At this point one frame is in the pool and the other is still held by group 1, so
        // Regroup meets both states.
        Engine.RemoveHeaderControl(0);
        Engine.Regroup();
        // Reads through each pooled pointer, so a frame that was freed but left in the pool would
        // be touched here.
        for (TGroupHeaderFrame* pooled : Engine.HeaderPoolFrames())
            EXPECT_EQ(pooled->Group, nullptr);
    }
    Engine.CreateHeaderControl(&View, 0, QRect(0, 10, 300, 31));
    EXPECT_FALSE(Engine.Groups[0]->HeaderControl.isNull());
}

TEST_F(HeaderTest, ClickingAHeaderSelectsItsGroup)
{
    Engine.CreateHeaderControl(&View, 1, QRect(0, 100, 300, 31));
    auto* frame = qobject_cast<TGroupHeaderFrame*>(Engine.Groups[1]->HeaderControl.data());
    ASSERT_NE(frame, nullptr);
    TImageInfoSelectedList& selection = View.GetSelection();

    // Starts from a mixed selection, one cell of each group, to show that a plain click replaces
    // it: the three cells of group 1 stay and the cell of group 0 goes.
    View.SelectImage(View.GetImageCount() - 1, false); // a picture of group 1, not its first
    selection.Add(Cell(0, 0));
    // The handler is called directly, with the control that was hit as sender. The label and the
    // panel of the header lead to the same selection logic.
    frame->Shape1MouseDown(frame->HeadLabel, Qt::LeftButton, Qt::NoModifier, 5, 5);
    EXPECT_EQ(selection.Count(), 3);
    EXPECT_FALSE(Cell(0, 0)->Selected);

    // Ctrl with the group's first picture selected: the whole group leaves the selection.
    selection.Add(Cell(0, 1));
    // Leaves group 1 selected in part, with its first cell still in. The first cell alone decides,
    // so the group is taken out and just the cell of group 0 remains.
    selection.Remove(Cell(1, 2));
    frame->Shape1MouseDown(frame->ECPanel1, Qt::LeftButton, Qt::ControlModifier, 5, 5);
    EXPECT_EQ(selection.Count(), 1);
    EXPECT_TRUE(Cell(0, 1)->Selected);

    // Ctrl with the first picture not selected: the whole group joins.
    selection.Add(Cell(1, 1));
    frame->Shape1MouseDown(frame->ECPanel1, Qt::LeftButton, Qt::ControlModifier, 5, 5);
    // The cell of group 0 and the three of group 1. Cell 1 of that group was selected already and
    // is not counted twice.
    EXPECT_EQ(selection.Count(), 4);
}

TEST(GroupingDatabaseTest, WithoutAMetadataSourceTheDatabaseAnswers)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The folder is a global setting. A temporary one keeps the test's database away from any
    // other and lets it start empty.
    SetMetaDataFolder(dir.path());
    // Two pictures in different kilobyte ranges and a file that is no picture.
    std::vector<std::unique_ptr<FakeFile>> pictures;
    std::vector<std::unique_ptr<FakeItem>> items;
    TGroupedItemVector list;
    const std::pair<const char*, int> files[] = {{"large.png", 400}, {"small.png", 8}};
    for (const auto& [name, side] : files) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QImage image(side, side, QImage::Format_RGB32);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                image.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x * y) % 256)); // hard to compress
        ASSERT_TRUE(image.save(path));
        pictures.push_back(std::make_unique<FakeFile>(path, side, side));
    }
    QFile text(dir.filePath("notes.png"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("no picture");
    // Closing writes the buffered text to disk, so the file has its content before the engine asks
    // for it.
    text.close();
    pictures.push_back(std::make_unique<FakeFile>(dir.filePath("notes.png"), 10, 10));
    for (const auto& picture : pictures) {
        items.push_back(std::make_unique<FakeItem>(picture.get()));
        list.Items.push_back(items.back().get());
    }
    {
        // No metadata source is set, which is the point of the test. The block ends the engine
        // before the database is freed below.
        TGroupImagesEngine engine;
        engine.SetImages(&list);
        engine.SetGroupCriterion(5);
        engine.Regroup();
        // One group for the unreadable file, one for the 8 px picture under a kilobyte and one for
        // the 400 px picture.
        ASSERT_EQ(engine.GroupCount(), 3);
        EXPECT_EQ(engine.GetGroupCaption(0), "unbekannt"); // the file the database cannot read
        EXPECT_EQ(engine.GetGroupCaption(1), "0K");
        EXPECT_EQ(engine.Groups[2]->Items.front(), items[0].get());
        // Just the unit is checked, since the exact size depends on how the PNG writer compresses.
        EXPECT_TRUE(engine.GetGroupCaption(2).endsWith('K'));
    }
    // Freed while the folder still exists, because QTemporaryDir deletes it when the test ends.
    // Clearing the path then keeps later tests from using the deleted folder.
    FreeMetaDataSource();
    SetMetaDataFolder(QString());
}

TEST(GroupedItemsTest, TheGridsCellListTakesTheNewOrder)
{
    TImageInfoList cells;
    std::vector<std::unique_ptr<FakeFile>> pictures;
    std::vector<TGroupedObject*> order;
    for (int i = 0; i < 4; ++i) {
        pictures.push_back(std::make_unique<FakeFile>(QStringLiteral("/p/%1.jpg").arg(i), 10, 10));
        cells.Add(std::make_unique<TImageInfo>(pictures.back().get()));
    }
    // An adapter over the grid's list: the new order is given through it and has to arrive in
    // `cells` itself.
    TImageInfoListItems items(cells);
    // The order names three of the four: the one it misses stays, at the end.
    items.Reorder({items.Item(3), items.Item(1), items.Item(0)});
    // The count comes first, as a cell dropped by Reorder would make the last Get below invalid.
    ASSERT_EQ(cells.Count(), 4);
    // Cells are told apart by the picture they show: 3, 1, 0 as ordered, then 2, which the order
    // left out.
    EXPECT_EQ(cells.Get(0)->GetImageObject(), pictures[3].get());
    EXPECT_EQ(cells.Get(1)->GetImageObject(), pictures[1].get());
    EXPECT_EQ(cells.Get(2)->GetImageObject(), pictures[0].get());
    EXPECT_EQ(cells.Get(3)->GetImageObject(), pictures[2].get());
}

} // namespace
} // namespace woc
