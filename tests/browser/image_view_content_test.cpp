// The image grid's content: deleting the selection and who is selected after, moving selected
// pictures with the move log, dropping them at a place, keeping the selection by name across
// new content, sorting, the lists it hands out, and following an image source.
#include "browser/grid/image_view.h"
#include "grid_test_support.h"
#include "imaging/server/abstract_image.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>

namespace woc {
namespace {

// A picture file with a name and a date; its clones are equal pictures.
class FakeFile : public TAbstractFileImage {
public:
    FakeFile(const QString& path, double date, int width = 400, int height = 300)
    {
        SetFileName(path);
        SetFileDate(date);
        Width = width;
        Height = height;
    }
    QImage GetBitmap(int32_t) override { return {}; }
    QImage GetBitmapAsync(int32_t, QObject*, intptr_t, int32_t) override { return {}; }
    void Preload(int32_t, QObject*, intptr_t, int32_t) override {}
    std::unique_ptr<TAbstractImage> Clone() const override
    {
        return std::make_unique<FakeFile>(GetFileName(), GetFileDate(), Width, Height);
    }
};

// Pictures named by the letters ("A" is "/p/A.jpg"), dated in list order unless given.
std::unique_ptr<TAbstractImageList> Files(const QStringList& names, const std::vector<double>& dates = {})
{
    auto list = std::make_unique<TAbstractImageList>();
    for (int i = 0; i < names.size(); ++i) {
        const double date = dates.empty() ? i : dates.at(static_cast<size_t>(i));
        list->Add(std::make_unique<FakeFile>(QStringLiteral("/p/%1.jpg").arg(names[i]), date));
    }
    return list;
}

QStringList Letters(int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << QString(QChar('A' + i));
    return names;
}

// The letters of the view's pictures in grid order.
QString Order(TImageView& view)
{
    QString order;
    for (const QString& path : view.GetFileNames(true))
        order += path.mid(3, path.size() - 7);
    return order;
}

QString SelectedLetters(TImageView& view)
{
    QString letters;
    for (const QString& path : view.GetFileNames(false))
        letters += path.mid(3, path.size() - 7);
    return letters;
}

class ImageViewContentTest : public testing::Test {
protected:
    void Fill(const QStringList& names, const std::vector<double>& dates = {})
    {
        auto list = Files(names, dates);
        view.SetImages(*list, true);
        view.OnSelectionChanged = [this](TImageView*) { ++announced; };
        announced = 0;
    }
    void Select(const QString& letters)
    {
        view.ClearSelection();
        for (const QChar letter : letters)
            view.SelectImage(view.IndexOfFile(QStringLiteral("%1.jpg").arg(letter), true), true);
        announced = 0;
    }

    TImageView view;
    int announced = 0;
};

TEST_F(ImageViewContentTest, DeletingSelectsThePictureNowAtTheHighestRemovedIndex)
{
    const struct {
        const char* selected;
        const char* left;
        const char* selectedAfter;
    } cases[] = {
        {"DE", "ABCFGHIJ", "G"}, // indices 3 and 4 of 10: the picture now at index 4
        {"IJ", "ABCDEFGH", ""},  // the last two: nothing is at index 9, or 8
        {"A", "BCDEFGHIJ", "B"}, // one picture: the one that followed it
        {"BH", "ACDEFGIJ", "J"}, // the picture now at the highest removed index
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selected);
        Fill(Letters(10));
        view.MayDeleteImages = true;
        int afterDelete = 0;
        view.OnAfterDelete = [&afterDelete](TImageView*) { ++afterDelete; };
        Select(QString::fromLatin1(c.selected));
        view.DeleteSelected();
        EXPECT_EQ(Order(view), QString::fromLatin1(c.left));
        EXPECT_EQ(SelectedLetters(view), QString::fromLatin1(c.selectedAfter));
        EXPECT_EQ(announced, 1);
        EXPECT_EQ(afterDelete, 1);
        EXPECT_EQ(view.GetSelectedCount(), static_cast<int>(std::strlen(c.selectedAfter)));
    }
}

TEST_F(ImageViewContentTest, DeletingNeedsPermissionTwice)
{
    Fill(Letters(5));
    Select("BC");
    view.DeleteSelected(); // MayDeleteImages is off
    EXPECT_EQ(Order(view), "ABCDE");

    view.MayDeleteImages = true;
    bool asked = false;
    view.OnBeforeDelete = [&asked](TImageView*, bool& allow) {
        asked = true;
        allow = false;
    };
    view.DeleteSelected();
    EXPECT_TRUE(asked);
    EXPECT_EQ(Order(view), "ABCDE");
    EXPECT_EQ(SelectedLetters(view), "BC");
    EXPECT_EQ(announced, 0);
}

// Replays a move log on a plain list, as the receivers of the log do.
QString Replay(QString order, const TImageView::TMoveLog& log)
{
    for (const TImageView::TImageMove& move : log) {
        const QChar moved = order.at(move.OldIndex);
        order.remove(move.OldIndex, 1);
        order.insert(move.NewIndex, moved);
    }
    return order;
}

TEST_F(ImageViewContentTest, MovingSelectedPicturesLogsTheMovedPicturesInReplayOrder)
{
    const struct {
        const char* selected;
        bool down;
        int count;
        const char* order;
        std::vector<std::pair<const char*, std::pair<int, int>>> log; // moved picture, old, new
    } cases[] = {
        {"CD", true, 1, "ABECD", {{"D", {3, 4}}, {"C", {2, 3}}}},
        {"E", true, 1, "ABCDE", {}},                // the last picture cannot go further
        {"BC", false, 1, "BCADE", {{"B", {1, 0}}, {"C", {2, 1}}}},
        {"A", false, 2, "ABCDE", {}},
        {"B", true, 9, "ACDEB", {{"B", {1, 4}}}},  // held at the end
        {"DE", true, 1, "ABCDE", {}},               // a selected picture blocks the one behind
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selected);
        Fill(Letters(5));
        Select(QString::fromLatin1(c.selected));
        int fired = 0;
        int lastIndex = -1;
        view.OnImagesReordered = [&](TImageView*, const TImageView::TMoveLog&, int last) {
            ++fired;
            lastIndex = last;
        };
        const QString before = Order(view);
        const int length = c.down ? view.MoveSelectedDown(c.count) : view.MoveSelectedUp(c.count);
        EXPECT_EQ(Order(view), QString::fromLatin1(c.order));
        ASSERT_EQ(length, static_cast<int>(c.log.size()));
        EXPECT_EQ(fired, c.log.empty() ? 0 : 1);
        EXPECT_EQ(lastIndex, c.log.empty() ? -1 : length - 1);
        for (size_t i = 0; i < c.log.size(); ++i) {
            const TImageView::TImageMove& move = view.MoveLog().at(i);
            ASSERT_NE(move.Image, nullptr);
            EXPECT_EQ(move.Image->GetName(), QStringLiteral("/p/%1.jpg").arg(QLatin1String(c.log[i].first)));
            EXPECT_EQ(move.OldIndex, c.log[i].second.first);
            EXPECT_EQ(move.NewIndex, c.log[i].second.second);
        }
        EXPECT_EQ(Replay(before, view.MoveLog()), Order(view));
        // The selection moved with the pictures.
        EXPECT_EQ(view.GetSelectedCount(), static_cast<int>(std::strlen(c.selected)));
    }
}

TEST_F(ImageViewContentTest, DroppingSelectedPicturesPlacesThemBeforeTheTargetInTheirOrder)
{
    const struct {
        const char* selected;
        int target;
        const char* order;
    } cases[] = {
        {"AE", 2, "BAECD"},
        {"DE", 2, "ABDEC"}, // a block from behind keeps its order
        {"AB", 3, "CABDE"}, // so does one from before
        {"BC", 2, "ABCDE"}, // the target itself selected stays behind the others
        {"AE", -1, "ABCDE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selected);
        Fill(Letters(5));
        Select(QString::fromLatin1(c.selected));
        view.MoveSelectedTo(c.target);
        EXPECT_EQ(Order(view), QString::fromLatin1(c.order));
        EXPECT_EQ(announced, 0);
        EXPECT_TRUE(view.MoveLog().empty());
    }
}

TEST_F(ImageViewContentTest, NewContentKeepsTheSelectionByNameWithOneAnnouncementAtMost)
{
    const struct {
        const char* name;
        QStringList next;
        bool restore;
        bool autoSelectAll;
        const char* selected; // grid order, in the new names' letters
        int announcements;
    } cases[] = {
        {"same names, other order", {"E", "D", "C", "B", "A"}, true, false, "DB", 0},
        {"other case", {"a", "b", "c", "d", "e"}, true, false, "bd", 1},
        {"one of them gone", {"A", "C", "D"}, true, false, "D", 1},
        {"not restored", {"A", "B", "C", "D", "E"}, false, false, "", 1},
        {"all selected", {"A", "B", "C"}, true, true, "ABC", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fill(Letters(5));
        view.RestoreSelection = c.restore;
        view.AutoSelectAll = c.autoSelectAll;
        Select("BD");
        auto next = Files(c.next);
        view.SetImages(*next, true);
        EXPECT_EQ(SelectedLetters(view), QString::fromLatin1(c.selected));
        EXPECT_EQ(announced, c.announcements);
        EXPECT_EQ(view.CurrentCell(), QPoint(0, 0));
    }
}

TEST_F(ImageViewContentTest, TheFilterDecidesWhichPicturesGetCellsAndTheRestStayTheCallers)
{
    Fill(Letters(2));
    auto list = Files({"A", "B", "C", "D"});
    list->Add(std::make_unique<FakeFile>(QStringLiteral("/p/empty.jpg"), 0, 0, 0));
    view.OnFilterImage = [](TAbstractImage& image, bool& accept) { accept = !image.GetName().contains('B'); };
    view.SetImages(*list, true);
    EXPECT_EQ(Order(view), "ACD");
    // The refused picture and the one without a size were not taken.
    EXPECT_EQ(list->FileNames(), (QStringList{"/p/B.jpg", "/p/empty.jpg"}));

    view.OnFilterImage = [](TAbstractImage&, bool& accept) { accept = false; };
    auto again = Files({"A"});
    view.SetImages(*again, true);
    EXPECT_EQ(view.GetImageCount(), 0);
    EXPECT_EQ(view.CurrentCell(), QPoint(-1, -1));
}

TEST_F(ImageViewContentTest, SortsByDateOrPathBothWaysKeepingEqualsInOrder)
{
    // Dates: banana and cherry share one; paths sort apple, banana, cherry, date.
    Fill({"cherry", "apple", "date", "banana"}, {2.0, 3.0, 1.0, 2.0});
    const struct {
        int key;
        bool descending;
        const char* order;
    } cases[] = {
        {1, false, "date cherry banana apple"},
        {1, true, "apple cherry banana date"},
        {2, false, "apple banana cherry date"},
        {2, true, "date cherry banana apple"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << (c.descending ? " descending" : ""));
        // Each sort starts from the same order, so equal dates show the stable order.
        auto list = Files({"cherry", "apple", "date", "banana"}, {2.0, 3.0, 1.0, 2.0});
        view.SetSortOrder(0, false);
        view.SetImages(*list, true);
        view.SetSortOrder(c.key, c.descending);
        QStringList names;
        for (const QString& path : view.GetFileNames(true))
            names << path.mid(3, path.size() - 7);
        EXPECT_EQ(names.join(' '), QString::fromLatin1(c.order));
        EXPECT_EQ(view.SortKey(), c.key);
    }
}

TEST_F(ImageViewContentTest, HandsOutClonesInSelectionOrderAndPathsInGridOrder)
{
    Fill(Letters(5));
    Select("DAC");
    const std::unique_ptr<TAbstractImageList> clones = view.GetImageList(false);
    EXPECT_EQ(clones->FileNames(), (QStringList{"/p/D.jpg", "/p/A.jpg", "/p/C.jpg"}));
    EXPECT_NE(clones->GetItem(0), view.GetImage(3)); // copies, the caller's to keep
    EXPECT_EQ(view.GetFileNames(false), (QStringList{"/p/A.jpg", "/p/C.jpg", "/p/D.jpg"}));
    EXPECT_EQ(view.GetImageList(true)->Count(), 5);
    // Moving changes the grid order of the same selection.
    view.MoveSelectedTo(view.IndexOfFile("/p/B.jpg", false));
    EXPECT_EQ(view.GetFileNames(false), (QStringList{"/p/A.jpg", "/p/C.jpg", "/p/D.jpg"}));
    EXPECT_EQ(Order(view), "ACDBE");

    TImageInfo* cell = nullptr;
    EXPECT_EQ(view.FindFile("/p/D.jpg", &cell), 2);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->GetImageObject(), view.GetImage(2));
    EXPECT_EQ(view.FindFile("/p/d.jpg"), -1); // exact
    EXPECT_EQ(view.IndexOfFile("E.jpg", true), 4);
    EXPECT_EQ(view.IndexOfFile("E.jpg", false), -1);
}

TEST_F(ImageViewContentTest, RemovedAndClearedPicturesLeaveNoTraceInTheSelectionOrDropTarget)
{
    Fill(Letters(5));
    view.resize(600, 400);
    view.SetArrangement(2);
    Select("BD");
    view.SetDropTargetAt(0, 0); // the first picture
    ASSERT_NE(view.GetDropTarget(), nullptr);

    auto gone = Files({"A", "B"});
    view.RemoveImages(*gone);
    EXPECT_EQ(Order(view), "CDE");
    EXPECT_EQ(SelectedLetters(view), "D");
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(view.GetDropTarget(), nullptr);

    // Only an image source empties the view; the view never looks inside it.
    view.SourceCleared(nullptr);
    EXPECT_EQ(view.GetImageCount(), 3);
    alignas(std::max_align_t) unsigned char storage[64] = {};
    view.SourceCleared(reinterpret_cast<TImageSource*>(storage));
    EXPECT_EQ(view.GetImageCount(), 0);
    EXPECT_EQ(view.GetSelectedCount(), 0);
    EXPECT_EQ(announced, 2);
    EXPECT_EQ(view.CurrentCell(), QPoint(-1, -1));
}

TEST_F(ImageViewContentTest, TheSourceListenerForwardsToTheViewWhileItLives)
{
    auto viewOnHeap = std::make_unique<TImageView>();
    const std::shared_ptr<IImageSourceListener> listener = viewOnHeap->GetSourceListener();
    EXPECT_EQ(viewOnHeap->GetSourceListener(), listener);

    auto added = Files({"A", "B", "C"});
    listener->ImagesAdded(*added);
    EXPECT_EQ(Order(*viewOnHeap), "ABC");
    EXPECT_EQ(added->Count(), 3); // the source keeps its pictures
    auto removed = Files({"B"});
    listener->ImagesRemoved(*removed);
    EXPECT_EQ(Order(*viewOnHeap), "AC");
    auto changed = Files({"C"});
    listener->ImagesChanged(*changed);
    EXPECT_FALSE(viewOnHeap->GetCellAt(0, 0)->Changed);
    EXPECT_TRUE(viewOnHeap->GetCellAt(1, 0)->Changed);

    viewOnHeap.reset();
    listener->ImagesAdded(*added); // the view is gone: nothing happens
}

} // namespace
} // namespace woc
