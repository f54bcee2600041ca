/*
 * Pins how image items compare, copy and live in lists, using a minimal file item whose bitmap
 * calls return null images and a bitmap item that holds real pixels. The first two tests work on
 * single items: key, match, CopyFrom and Clone. The list tests build their input with ListOf and
 * check lookup, filtering, merging and removal, mostly by comparing file names in list order.
 * Lists own their items, so a raw pointer from GetItem may be used only while its list still holds
 * the item.
 */
#include "imaging/server/abstract_image.h"

#include "foundation/errors/woc_error.h"
#include "foundation/files/file_utils.h"

#include <gtest/gtest.h>

#include <QColor>

namespace woc {
namespace {

// The least file image: it only names a file.
class TTestFileImage : public TAbstractFileImage {
public:
    explicit TTestFileImage(const QString& fileName = {}) { SetFileName(fileName); }
    QImage GetBitmap(int32_t) override { return {}; }
    QImage GetBitmapAsync(int32_t, QObject*, intptr_t, int32_t) override { return {}; }
    void Preload(int32_t, QObject*, intptr_t, int32_t) override {}
    std::unique_ptr<TAbstractImage> Clone() const override
    {
        // The clone starts without a name and gets it from CopyFrom. A field added to this class
        // would have to be copied here as well.
        auto clone = std::make_unique<TTestFileImage>();
        clone->CopyFrom(*this);
        return clone;
    }
};

std::unique_ptr<TAbstractImage> File(const QString& name, int width = 10)
{
    auto image = std::make_unique<TTestFileImage>(name);
    // No picture is read for this item, so the width has to be set by hand.
    image->Width = width;
    return image;
}

std::unique_ptr<TAbstractImageList> ListOf(std::initializer_list<const char*> names)
{
    // Items go in as given and repeated names stay, which the merge test needs for its list of
    // "/a", "/b", "/b".
    auto list = std::make_unique<TAbstractImageList>();
    for (const char* name : names)
        list->Add(File(QString::fromUtf8(name)));
    return list;
}

QImage Filled(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(color);
    return image;
}

TEST(AbstractImageTest, FileImageKeyMatchAndCopy)
{
    TTestFileImage a("/p/IMG_0001.jpg");
    // The expected key is computed with the same function, so the test fixes which name is hashed
    // and not the hash value itself.
    EXPECT_EQ(a.GetFileNameKey(), HashFileNameTail("/p/IMG_0001.jpg"));
    EXPECT_EQ(a.GetName(), "/p/IMG_0001.jpg");
    // Here the name passed in is hashed, not the item's own.
    EXPECT_EQ(a.GetNameKey("/p/x.jpg"), HashFileNameTail("/p/x.jpg"));

    TTestFileImage same("/p/IMG_0001.jpg");
    TTestFileImage otherCase("/p/img_0001.jpg");
    EXPECT_TRUE(a.Matches(same));
    EXPECT_FALSE(a.Matches(otherCase)); // file names are case-sensitive

    a.Width = 4000;
    a.Height = 3000;
    a.BitsPerPixel = 24;
    a.SetFileDate(45123.25);
    TTestFileImage copy;
    copy.CopyFrom(a);
    EXPECT_EQ(copy.GetFileName(), a.GetFileName());
    EXPECT_EQ(copy.GetFileNameKey(), a.GetFileNameKey());
    EXPECT_EQ(copy.GetFileDate(), 45123.25);
    EXPECT_EQ(copy.Width, 4000);
    EXPECT_EQ(copy.BitsPerPixel, 24);

    // From an item of another kind only the picture fields come.
    TConcreteBitmapImage bitmap(Filled(7, 5, Qt::red));
    copy.CopyFrom(bitmap);
    EXPECT_EQ(copy.Width, 7);
    EXPECT_EQ(copy.Height, 5);
    EXPECT_EQ(copy.GetFileName(), a.GetFileName());
    // Both items now measure 7 x 5, so equal picture fields alone do not make a match.
    EXPECT_FALSE(copy.Matches(bitmap));
}

TEST(AbstractImageTest, ConcreteBitmapImageHoldsItsOwnBitmap)
{
    TConcreteBitmapImage image(Filled(40, 20, Qt::blue));
    image.Name = "Sepia";
    image.Caption = QStringLiteral("Sépia");
    image.Tag = 3;
    EXPECT_EQ(image.Width, 40);
    EXPECT_EQ(image.Height, 20);
    // The requested size has no effect on a held bitmap: asking for 1000 or for 8 gives the same
    // 40 x 20.
    EXPECT_EQ(image.GetBitmap(1000).size(), QSize(40, 20));
    EXPECT_EQ(image.GetBitmapAsync(8, nullptr, 0, 0).size(), QSize(40, 20));
    EXPECT_EQ(image.GetName(), "Sepia");
    EXPECT_FALSE(image.IsPlaceholder(image.GetBitmap(0)));
    // Fitting keeps the proportions: the smaller of 10/40 and 10/20 is 0.25, which makes 40 x 20
    // into 10 x 5.
    EXPECT_EQ(image.LoadFittedBitmap(10, 10).size(), QSize(10, 5));

    auto clone = image.Clone();
    auto* concrete = dynamic_cast<TConcreteBitmapImage*>(clone.get());
    ASSERT_NE(concrete, nullptr);
    EXPECT_EQ(concrete->Name, "Sepia");
    EXPECT_EQ(concrete->Caption, image.Caption);
    EXPECT_EQ(concrete->Tag, 3);
    EXPECT_EQ(concrete->GetBitmap(0).size(), QSize(40, 20));

    const QImage given = Filled(40, 20, Qt::yellow);
    image.SetBitmapCopy(given);
    // Copies of a QImage that share their pixels also share the cache key, so a different key
    // proves separate pixel data.
    EXPECT_NE(image.GetHeldBitmap().cacheKey(), given.cacheKey()); // a copy of its own
    EXPECT_EQ(QColor(image.GetBitmap(0).pixel(0, 0)), QColor(Qt::yellow));
    // The clone was made before the bitmap was replaced and must stay blue.
    EXPECT_EQ(QColor(concrete->GetBitmap(0).pixel(0, 0)), QColor(Qt::blue));
}

TEST(AbstractImageListTest, IndexOfMatchAndFileNames)
{
    const auto listOwner = ListOf({"/p/b.jpg", "/p/A.jpg", "/p/c.jpg", "/p/a2.jpg"});
    TAbstractImageList& list = *listOwner;
    // This item becomes index 4 and has no file name, so both name lists below leave it out.
    list.Add(std::make_unique<TConcreteBitmapImage>(Filled(2, 2, Qt::red)));
    // The argument is a new object with the same name, so the lookup goes by Matches and not by
    // pointer.
    EXPECT_EQ(list.IndexOfMatch(TTestFileImage("/p/c.jpg")), 2);
    EXPECT_EQ(list.IndexOfMatch(TTestFileImage("/p/C.jpg")), -1);
    EXPECT_EQ(list.FileNames(), (QStringList{"/p/b.jpg", "/p/A.jpg", "/p/c.jpg", "/p/a2.jpg"}));
    EXPECT_EQ(list.FileNamesSorted(), (QStringList{"/p/A.jpg", "/p/a2.jpg", "/p/b.jpg", "/p/c.jpg"}));
    // With five items the valid indexes are 0 to 4. The nearest wrong index on either side must
    // throw.
    EXPECT_THROW(list.GetItem(5), EWOCException);
    EXPECT_THROW(list.GetItem(-1), EWOCException);
}

TEST(AbstractImageListTest, CopyFilteredClonesWhatTheFilterAccepts)
{
    const auto listOwner = ListOf({"/p/a.jpg", "/p/b.jpg", "/p/c.jpg"});
    TAbstractImageList& list = *listOwner;

    // Without a filter every item is accepted.
    auto all = list.CopyFiltered(nullptr, 0);
    ASSERT_EQ(all->Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(all->GetItem(i), list.GetItem(i)); // clones, owned by the new list
        EXPECT_TRUE(all->GetItem(i)->Matches(*list.GetItem(i)));
    }

    intptr_t seenUser = 0;
    // The user value 77 is handed through to the filter unchanged. As accept arrives as true, a
    // filter that leaves it alone keeps the item.
    auto filtered = list.CopyFiltered(
        [&seenUser](intptr_t user, const TAbstractImage& item, bool& accept) {
            seenUser = user;
            EXPECT_TRUE(accept); // preset
            accept = item.GetName() != "/p/b.jpg";
        },
        77);
    EXPECT_EQ(seenUser, 77);
    EXPECT_EQ(filtered->FileNames(), (QStringList{"/p/a.jpg", "/p/c.jpg"}));
    all.reset();
    EXPECT_EQ(list.Count(), 3); // the originals are untouched
}

TEST(AbstractImageListTest, AddClonesSkipsOrMovesExistingItems)
{
    struct TCase {
        bool skip;
        bool remove;
        QStringList mine;
        QStringList others;
    };
    // With both flags set, "/b" is already in mine, so it is not added and is taken out of others.
    // "/c" and "/d" are cloned and stay in others.
    const TCase cases[] = {
        {false, false, {"/a", "/b", "/b", "/c", "/d"}, {"/b", "/c", "/d"}},
        {true, false, {"/a", "/b", "/c", "/d"}, {"/b", "/c", "/d"}},
        {true, true, {"/a", "/b", "/c", "/d"}, {"/c", "/d"}},
        {false, true, {"/a", "/b", "/b", "/c", "/d"}, {"/b", "/c", "/d"}}, // remove needs skip
    };
    for (const TCase& c : cases) {
        const auto mineOwner = ListOf({"/a", "/b"});
        TAbstractImageList& mine = *mineOwner;
        const auto othersOwner = ListOf({"/b", "/c", "/d"});
        TAbstractImageList& others = *othersOwner;
        // This pointer stays valid in all four cases, because "/c" is not in mine beforehand and
        // so is never removed from others.
        TAbstractImage* originalC = others.GetItem(1);
        mine.AddClones(others, c.skip, c.remove);
        EXPECT_EQ(mine.FileNames(), c.mine) << c.skip << c.remove;
        EXPECT_EQ(others.FileNames(), c.others) << c.skip << c.remove;
        const int index = mine.IndexOfMatch(*originalC);
        ASSERT_GE(index, 0);
        EXPECT_NE(mine.GetItem(index), originalC); // cloned, not moved
    }

    // A second round adds nothing new, and a list never clones into itself.
    const auto mineOwner = ListOf({"/a"});
    TAbstractImageList& mine = *mineOwner;
    const auto othersOwner = ListOf({"/a", "/b", "/b"});
    TAbstractImageList& others = *othersOwner;
    // Items are also checked against clones added in the same call. "/a" matches and is removed,
    // the first "/b" is cloned and stays, and the second "/b" matches that new clone and is
    // removed, which leaves one "/b" in others.
    mine.AddClones(others, true, true);
    EXPECT_EQ(mine.FileNames(), (QStringList{"/a", "/b"}));
    EXPECT_EQ(others.FileNames(), (QStringList{"/b"}));
    mine.AddClones(mine, false, false);
    EXPECT_EQ(mine.Count(), 2);
}

TEST(AbstractImageListTest, ClearMarksResetsEveryFileItem)
{
    const auto listOwner = ListOf({"/a", "/b"});
    TAbstractImageList& list = *listOwner;
    // An item that is no file image is mixed in, so ClearMarks has to cope with it. The unchecked
    // casts below may only be used on indexes 0 and 1.
    list.Add(std::make_unique<TConcreteBitmapImage>(Filled(2, 2, Qt::red)));
    static_cast<TAbstractFileImage*>(list.GetItem(0))->Marked = true;
    static_cast<TAbstractFileImage*>(list.GetItem(1))->Marked = true;
    list.ClearMarks();
    EXPECT_FALSE(static_cast<TAbstractFileImage*>(list.GetItem(0))->Marked);
    EXPECT_FALSE(static_cast<TAbstractFileImage*>(list.GetItem(1))->Marked);

    // Extract passes ownership to the caller and closes the gap, so the Delete(0) that follows
    // removes "/b".
    auto extracted = list.Extract(0);
    EXPECT_EQ(extracted->GetName(), "/a");
    EXPECT_EQ(list.Count(), 2);
    list.Delete(0);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_NE(dynamic_cast<TAbstractImageList*>(list.NewList().get()), nullptr);
}

} // namespace
} // namespace woc
