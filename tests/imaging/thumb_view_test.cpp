/*
 * Tests the picture-browsing views from the file-name rules up to the finished list. The first
 * tests call the filter and the folder listing directly. Most others write pictures into a
 * temporary folder, give the folder to a view and poll until its background generator has
 * delivered, or fill a generator-free view by hand when only marks, borders or drag data matter.
 * The LZW switch, the number of decoding workers and the registered image utility are
 * process-wide, so a test that changes one has to put it back, also when an assertion ends the
 * test early.
 */
#include "imaging/server/thumb_view.h"

#include "common/test_util.h"
#include "foundation/errors/woc_error.h"
#include "imaging/files/image_utils_gdiplus.h"
#include "imaging/server/option_list_view.h"
#include "imaging/server/photo_file_data.h"
#include "server_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <chrono>
#include <memory>

namespace woc {
namespace {

using test::TWatchdog;
using test::WaitUntil;

// Upper limit for one wait, in milliseconds. Waits end as soon as their condition holds, so a high
// value costs time only when a test fails.
constexpr int kPassWaitMs = 20000;

// Writes a one-colour picture and returns its path joined with '/', the same form the views
// report, so tests can compare the strings directly. With a null format Qt picks the encoder from
// the name's extension; an explicit format lets name and content differ.
QString Picture(const QString& folder, const QString& name, int w = 40, int h = 30, const char* format = nullptr)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString path = folder + u'/' + name;
    EXPECT_TRUE(image.save(path, format)) << path.toStdString();
    return path;
}

// Creates a file whose name passes the filter but whose content cannot be decoded. It returns
// nothing because ASSERT_TRUE works only in void functions, and a failed open therefore ends just
// this helper and not the calling test.
void Garbage(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("this is not a picture at all");
}

// Cuts each path after its last slash. A name without a slash stays whole, because lastIndexOf
// gives -1 and mid then starts at 0.
QStringList FileNamesOf(const QStringList& paths)
{
    QStringList names;
    for (const QString& path : paths)
        names << path.mid(path.lastIndexOf(u'/') + 1);
    return names;
}

// Reads the paths in row order from the items themselves, so it shows what the view displays,
// independently of the list that GetFileNames returns.
QStringList ItemPaths(const TThumbView& view)
{
    QStringList paths;
    for (int i = 0; i < view.count(); ++i)
        paths << view.item(i)->data(TCustomListViewEx::kPathRole).toString();
    return paths;
}

// Each row sets the three switches and says whether the name is shown. JPEG names need no switch,
// PNG, BMP and TIFF need ExtTypes, and GIF and JP2 need ExtTypes plus their own switch. The last
// rows check that only a real final extension counts: "jpg" has no dot, "dir.jpg/file" has it in
// the folder part, and "a.jpg.txt" ends in something else.
TEST(ThumbFilesTest, ExtensionRules)
{
    const struct {
        const char* Name;
        bool ExtTypes;
        bool UseLZW;
        bool Jpg2000;
        bool Shown;
    } cases[] = {
        {"a.jpg", false, false, false, true},       {"a.JPEG", false, false, false, true},
        {"a.png", false, true, true, false},        {"a.png", true, false, false, true},
        {"a.BMP", true, false, false, true},        {"a.tif", true, false, false, true},
        {"a.tiff", true, false, false, true},       {"a.gif", true, false, false, false},
        {"a.gif", true, true, false, true},         {"a.gif", false, true, false, false},
        {"a.jp2", true, false, false, false},       {"a.jp2", true, false, true, true},
        {"a.jp2", false, false, true, false},       {"jpg", true, true, true, false},
        {"dir.jpg/file", true, true, true, false},  {"a.jpg.txt", true, true, true, false},
    };
    for (const auto& c : cases) {
        TThumbFileFilter filter;
        filter.ExtTypes = c.ExtTypes;
        filter.UseLZW = c.UseLZW;
        filter.ShowJpg2000 = c.Jpg2000;
        EXPECT_EQ(IsThumbFileName(QString::fromLatin1(c.Name), filter), c.Shown)
            << c.Name << " ext " << c.ExtTypes << " lzw " << c.UseLZW << " jp2 " << c.Jpg2000;
    }
}

TEST(ThumbFilesTest, ListingPutsAFoldersFilesBeforeItsSubfolders)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkpath("sub/deeper");
    QDir(dir.path()).mkpath("a_sub");
    // Empty files are enough here, since listing goes by name and does not open the pictures.
    for (const char* name : {"b.jpg", "A.jpg", ".hidden.jpg", "c.png", "sub/x.jpg", "sub/deeper/y.jpg", "a_sub/z.jpg"})
        QFile(dir.filePath(name)).open(QIODevice::WriteOnly);
    // The link points back to "sub". If the listing followed it, x.jpg and y.jpg would turn up a
    // second time in the deep result.
    ASSERT_TRUE(QFile::link(dir.filePath("sub"), dir.filePath("loop")));

    TThumbFileFilter filter;
    QStringList flat;
    ListThumbFiles(dir.path(), false, filter, flat);
    EXPECT_EQ(FileNamesOf(flat), QStringList({".hidden.jpg", "A.jpg", "b.jpg"}));
    EXPECT_TRUE(flat.first().startsWith(dir.path() + u'/'));

    QStringList deep;
    // The trailing slash is deliberate: the folder must be accepted with or without one. Files of
    // a folder come first, then a_sub before sub, and within sub its own x.jpg before y.jpg from
    // deeper.
    ListThumbFiles(dir.path() + u'/', true, filter, deep);
    EXPECT_EQ(FileNamesOf(deep), QStringList({".hidden.jpg", "A.jpg", "b.jpg", "z.jpg", "x.jpg", "y.jpg"}))
        << "linked folders are not entered";

    QStringList none;
    ListThumbFiles(dir.filePath("missing"), true, filter, none);
    EXPECT_TRUE(none.isEmpty());
    QStringList stopped;
    // The callback asks the listing to stop once two names are collected. Exactly two in the
    // result means it is consulted between files and not only between folders.
    ListThumbFiles(dir.path(), true, filter, stopped, [&stopped] { return stopped.size() >= 2; });
    EXPECT_EQ(stopped.size(), 2);
}

// Gives each test its own folder and a known LZW setting. The folder is a member while the views
// are locals of the test bodies, so a view is destroyed before the files it reads are removed.
class ThumbViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The switch is global, so it is set before the test and again in TearDown; otherwise a
        // test that turned it off would change which GIF files later tests see.
        SetUseLZW(true);
    }
    void TearDown() override { SetUseLZW(true); }

    QString Folder(const QString& relative)
    {
        QDir(m_dir.path()).mkpath(relative);
        return m_dir.filePath(relative);
    }

    // Waits until the generator's pass has ended: every listed file has its item.
    static bool WaitForPass(TThumbView& view, int items)
    {
        // Both counts are needed. With two good files and a broken one, the view can already hold
        // 2 items while the name list still has 3; the list shrinks to 2 only when the pass ends.
        return WaitUntil([&] { return view.count() == items && view.GetFileNames().size() == items; }, kPassWaitMs);
    }

    QTemporaryDir m_dir;
    // A limit for the whole test, well above a single 20-second wait, for hangs that happen
    // outside the polling loops.
    TWatchdog m_watchdog{std::chrono::seconds(120)};
};

// Follows one view through several passes over the same folder, changing one setting at a time and
// checking items, captions and names after each pass.
TEST_F(ThumbViewTest, ShowsTheWantedFilesAndDropsUnreadableOnes)
{
    const QString folder = Folder("photos");
    const QString a = Picture(folder, "a.jpg", 40, 30, "JPG");
    const QString b = Picture(folder, "b.JPG", 30, 50, "JPG");
    Picture(folder, "c.png", 20, 20, "PNG");
    Picture(folder, "d.gif", 20, 20, "PNG"); // the name is what counts
    Garbage(folder + "/broken.jpg");

    TThumbView view;
    int listings = 0;
    view.OnFilenamesSet = [&](TThumbView*) { ++listings; };
    view.SetDirectory(folder);
    ASSERT_TRUE(WaitForPass(view, 2));
    EXPECT_EQ(ItemPaths(view), QStringList({a, b}));
    EXPECT_EQ(view.GetFileNames(), QStringList({a, b})) << "the unreadable file is dropped after the pass";
    // One pass sets the names twice: once with the three listed files and once more without
    // broken.jpg.
    EXPECT_EQ(listings, 2);
    EXPECT_EQ(view.item(0)->text(), "a.jpg (40x30)");
    EXPECT_EQ(view.item(1)->text(), "b.JPG (30x50)");
    EXPECT_FALSE(view.item(0)->data(TCustomListViewEx::kDateRole).toString().isEmpty());
    // The item stores only an index; the pixels are in the view's image list. The 40x30 picture
    // gets a full 128x128 cell, while its caption keeps the original size.
    const QImage thumbnail = view.GetImages().GetImage(view.item(0)->data(TCustomListViewEx::kImageIndexRole).toInt());
    EXPECT_EQ(thumbnail.size(), QSize(128, 128));

    // The further formats, with GIF only while LZW is allowed.
    SetUseLZW(false);
    // Changing this setting starts a new pass by itself, so LZW has to be off before this line, or
    // d.gif would be listed too.
    view.SetExtTypes(true);
    ASSERT_TRUE(WaitForPass(view, 3));
    EXPECT_EQ(FileNamesOf(view.GetFileNames()), QStringList({"a.jpg", "b.JPG", "c.png"}));
    SetUseLZW(true);
    // The view does not notice a change of the global LZW switch, so the pass has to be asked for.
    view.Refresh();
    ASSERT_TRUE(WaitForPass(view, 4));
    EXPECT_EQ(FileNamesOf(view.GetFileNames()), QStringList({"a.jpg", "b.JPG", "c.png", "d.gif"}));

    view.HasFileNameCaption = false;
    view.Refresh();
    // The previous pass also ended with 4 items, so the count alone could be satisfied by old
    // ones; the empty caption proves the rebuild. Testing the count first also keeps item(3) from
    // being read while it does not exist.
    ASSERT_TRUE(WaitUntil([&] { return view.count() == 4 && view.item(3)->text().isEmpty(); }, kPassWaitMs));
}

// Runs the same folder with one worker and with four and expects the same order both times. Of the
// 24 files, numbers 3, 10 and 17 are unreadable, which leaves 21 items.
TEST_F(ThumbViewTest, ManyDecodingThreadsDeliverInFileOrderAndKeepOneCopyPerItem)
{
    // Pictures of very different sizes finish decoding out of order; unreadable ones in between.
    const QString folder = Folder("many");
    QStringList expected;
    for (int i = 0; i < 24; ++i) {
        // The number is padded to two digits so that name order equals creation order; unpadded,
        // p10 would sort before p2.
        const QString name = QStringLiteral("p%1.jpg").arg(i, 2, 10, QChar('0'));
        if (i % 7 == 3) {
            Garbage(folder + u'/' + name);
            continue;
        }
        // Every third picture is 900x675 and the rest are small, for example 41x30 for number 1,
        // so later files tend to be decoded before earlier ones.
        const int side = (i % 3 == 0) ? 900 : 40 + i;
        expected << Picture(folder, name, side, side * 3 / 4, "JPG");
    }
    // Sets the worker count back to 0 in a destructor, because a failed ASSERT returns from the
    // test and would skip a plain call at the end.
    struct Workers {
        ~Workers() { SetThumbGenWorkers(0); }
    } restore;
    for (const int workers : {1, 4}) {
        SCOPED_TRACE(workers);
        SetThumbGenWorkers(workers);
        TThumbView view;
        QStringList added;
        view.OnAdded = [&](TCustomListViewEx*, QListWidgetItem* item, int) {
            added << item->data(TCustomListViewEx::kPathRole).toString();
        };
        view.SetDirectory(folder);
        ASSERT_TRUE(WaitForPass(view, int(expected.size())));
        // OnAdded records the order of delivery, which the final item order alone would not prove.
        EXPECT_EQ(added, expected);
        EXPECT_EQ(view.GetFileNames(), expected);
        // The item shows the image list's own picture: the pixels are held once.
        for (int i = 0; i < view.count(); ++i) {
            const QImage shown = view.item(i)->data(Qt::DecorationRole).value<QImage>();
            const QImage listed =
                view.GetImages().GetImage(view.item(i)->data(TCustomListViewEx::kImageIndexRole).toInt());
            ASSERT_FALSE(shown.isNull());
            // Equal pointers mean both QImage objects share one pixel buffer. constBits is used
            // because bits() would detach and make a copy.
            EXPECT_EQ(shown.constBits(), listed.constBits()) << i;
        }
    }
}

TEST_F(ThumbViewTest, APausedGeneratorDeliversNothingUntilResumed)
{
    const QString folder = Folder("paused");
    for (int i = 0; i < 6; ++i)
        Picture(folder, QStringLiteral("p%1.jpg").arg(i), 60, 40, "JPG");
    TThumbView view;
    // Paused before the folder is set, so that no thumbnail can slip through first.
    view.GetGenerator()->Paused = true;
    view.SetDirectory(folder);
    // Pausing holds back thumbnails but not the listing: all six names arrive while the view stays
    // empty.
    ASSERT_TRUE(WaitUntil([&] { return view.GetFileNames().size() == 6; }, kPassWaitMs));
    // Keeps the event loop running for a while, so a thumbnail delivered despite the pause would
    // show up in the count below.
    QTest::qWait(300);
    EXPECT_EQ(view.count(), 0);
    view.GetGenerator()->Paused = false;
    ASSERT_TRUE(WaitForPass(view, 6));
}

// Stops a pass after one item, switches folders and resumes. The event log must then hold f0, s0
// and s1 and nothing else.
TEST_F(ThumbViewTest, ADirectoryChangeMidPassStartsOverWithAnEmptyView)
{
    const QString first = Folder("first");
    const QString second = Folder("second");
    for (int i = 0; i < 5; ++i)
        Picture(first, QStringLiteral("f%1.jpg").arg(i), 40, 30, "JPG");
    const QString s0 = Picture(second, "s0.jpg", 40, 30, "JPG");
    const QString s1 = Picture(second, "s1.jpg", 40, 30, "JPG");

    TThumbView view;
    std::vector<std::pair<QString, int>> added;
    view.OnAdded = [&](TCustomListViewEx* sender, QListWidgetItem* item, int index) {
        added.emplace_back(item->data(TCustomListViewEx::kPathRole).toString(), index);
        // Hold the generator after its first thumbnail of the first folder.
        if (added.size() == 1)
            static_cast<TThumbView*>(sender)->GetGenerator()->Paused = true;
    };
    view.SetDirectory(first);
    ASSERT_TRUE(WaitUntil([&] { return added.size() == 1; }, kPassWaitMs));
    EXPECT_EQ(view.GetFileNames().size(), 5);

    // The folder is changed while the generator is still paused. Resuming first would let f1.jpg
    // arrive and add a fourth entry to the log.
    view.SetDirectory(second);
    view.GetGenerator()->Paused = false;
    ASSERT_TRUE(WaitForPass(view, 2));
    EXPECT_EQ(ItemPaths(view), QStringList({s0, s1}));
    EXPECT_EQ(view.GetFileNames(), QStringList({s0, s1}));
    ASSERT_EQ(added.size(), 3u) << "the first pass stopped before its next file";
    EXPECT_EQ(added[1], std::make_pair(s0, 0)) << "the new pass began with an empty view";
}

// Passes thumbnails by hand to a view without a generator. The 64x64 image does not fit the
// 128x128 cells, so no item appears and its path also leaves the file names, keeping both lists in
// step.
TEST_F(ThumbViewTest, AThumbnailTheImageListRefusesIsDroppedFromTheFileNames)
{
    TThumbView view(nullptr, true);
    view.ClearThumbnails();
    view.SetFileNames({"/p/a.jpg", "/p/b.jpg"});
    view.AddThumbnail(QImage(64, 64, QImage::Format_RGB32), "/p/a.jpg", 10, 10, "/p/a.jpg", 1.0);
    EXPECT_EQ(view.count(), 0);
    EXPECT_EQ(view.GetFileNames(), QStringList{"/p/b.jpg"});
    QImage full(128, 128, QImage::Format_RGB32);
    full.fill(Qt::white);
    view.AddThumbnail(full, "/p/b.jpg", 10, 10, "/p/b.jpg", 45000.5);
    ASSERT_EQ(view.count(), 1);
    EXPECT_EQ(view.item(0)->data(TCustomListViewEx::kPathRole).toString(), "/p/b.jpg");
}

// A view of five items without a generator.
class TFiveItemView {
public:
    // The paths name no real files; AddThumbnail gets finished pixels, so nothing is read from
    // disk. The bitmap must be 128x128 or the image list refuses it.
    TFiveItemView()
    {
        View.ClearThumbnails();
        QImage bitmap(128, 128, QImage::Format_RGB32);
        bitmap.fill(Qt::gray);
        for (int i = 0; i < 5; ++i) {
            const QString path = QStringLiteral("/p/%1.jpg").arg(i);
            View.AddThumbnail(bitmap, path, 128, 128, path, 45000.0);
        }
    }
    // Row of the marked item, or -1 when nothing is marked.
    int Marked() const
    {
        const QListWidgetItem* item = View.GetSelected();
        return item ? View.row(item) : -1;
    }
    TThumbView View{nullptr, true};
};

// In overlay mode the current item is shown by an overlay picture, and the keys move that mark
// while the list's own selection stays empty.
TEST_F(ThumbViewTest, OverlayModeMovesTheMarkWithTheKeyboard)
{
    TFiveItemView five;
    TThumbView& view = five.View;
    view.SetSelectByOverlayMode(true);
    EXPECT_TRUE(view.GetUseSelectionBorder());
    int changes = 0;
    view.OnSelectionChanged = [&](TCustomListViewEx*) { ++changes; };

    view.SetSelected(nullptr);
    EXPECT_EQ(five.Marked(), -1);
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_EQ(five.Marked(), 0) << "without a mark the first item is marked";

    view.SetSelected(view.item(3));
    // Marking item 3 from code may itself have raised the event, so counting starts afresh here.
    changes = 0;
    const struct {
        Qt::Key Key;
        int Expected;
        bool Moves;
    } steps[] = {
        {Qt::Key_PageDown, 3, false}, {Qt::Key_End, 4, true},    {Qt::Key_Down, 4, false},
        {Qt::Key_PageUp, 1, true},    {Qt::Key_PageUp, 1, false}, {Qt::Key_Up, 0, true},
        {Qt::Key_Up, 0, false},       {Qt::Key_PageDown, 3, true}, {Qt::Key_Home, 0, true},
        {Qt::Key_A, 0, false},
    };
    for (const auto& step : steps) {
        const int before = changes;
        QTest::keyClick(&view, step.Key);
        EXPECT_EQ(five.Marked(), step.Expected) << "key " << step.Key;
        EXPECT_EQ(changes, before + (step.Moves ? 1 : 0)) << "key " << step.Key;
    }
    int overlays = 0;
    for (int i = 0; i < view.count(); ++i)
        overlays += TCustomListViewEx::GetOverlay(view.item(i)) != 0;
    // Exactly one item carries an overlay after all the moves, so each move also cleared the
    // previous mark.
    EXPECT_EQ(overlays, 1);
    EXPECT_TRUE(view.selectedItems().isEmpty()) << "the keys do not touch the list's own selection";
}

TEST_F(ThumbViewTest, ClickingAnItemInOverlayModeMovesTheOverlay)
{
    TFiveItemView five;
    TThumbView& view = five.View;
    view.SetSelectByOverlayMode(true);
    EXPECT_EQ(five.Marked(), -1) << "items added before the mode was on carry no overlay";
    int changes = 0;
    view.OnSelectionChanged = [&](TCustomListViewEx*) { ++changes; };
    // Goes through the list's ordinary selection, as a click does, and the view turns that into a
    // moved mark with a single change event.
    view.item(2)->setSelected(true);
    EXPECT_EQ(five.Marked(), 2);
    EXPECT_EQ(changes, 1);
}

TEST_F(ThumbViewTest, SelectionBorderIsAnOverlayPictureWithATransparentInside)
{
    TFiveItemView five;
    TThumbView& view = five.View;
    EXPECT_EQ(view.GetBorderImageIndex(), -1) << "no border picture without the selection border";
    view.SetSelectionBorderWidth(2);
    view.SetUseSelectionBorder(true);
    // The border picture is drawn on this call, after width and use have been set; its index is
    // read only afterwards.
    view.UpdateSelectionBorder();
    const int index = view.GetBorderImageIndex();
    ASSERT_GE(index, 0);
    EXPECT_EQ(view.GetImages().GetOverlayImage(1), index);
    const QImage border = view.GetImages().GetImage(index);
    EXPECT_EQ(border.size(), QSize(128, 128));
    EXPECT_EQ(QColor::fromRgba(border.pixel(1, 64)), QColor(Qt::red));
    EXPECT_EQ(qAlpha(border.pixel(64, 64)), 0);
    EXPECT_EQ(qAlpha(border.pixel(3, 64)), 0) << "the pen of width 4 reaches 2 pixels inside";

    // Blue sits in the high byte of this colour value, so 0xFF0000 is blue, where Qt's own QRgb
    // order would make it red.
    view.SetSelectionBorderColor(0xFF0000); // blue
    view.UpdateSelectionBorder();
    EXPECT_EQ(view.GetBorderImageIndex(), index) << "the border picture is replaced in place";
    EXPECT_EQ(QColor::fromRgba(view.GetImages().GetImage(index).pixel(0, 64)), QColor(Qt::blue));
}

TEST_F(ThumbViewTest, DragDataCarriesTheSelectedPaths)
{
    TFiveItemView five;
    TThumbView& view = five.View;
    // Selected in the order 3, 1 on purpose: the drag data must follow the rows and give 1 before
    // 3.
    view.item(3)->setSelected(true);
    view.item(1)->setSelected(true);
    auto data = std::make_shared<TPhotoFileDataObject>();
    view.FillDragData(*data);
    ASSERT_EQ(data->Items.Count(), 2);
    const TPhotoFileData* first = data->Items.GetItem(0);
    EXPECT_EQ(first->FileName, "/p/1.jpg");
    EXPECT_EQ(first->OriginalName, "/p/1.jpg");
    EXPECT_EQ(first->IsTemporary + first->CanDrag + first->Reserved + first->Tag + first->PhotoNumber, 0);
    EXPECT_TRUE(first->TransferName.isEmpty());
    EXPECT_EQ(data->FileNames, QStringList({"/p/1.jpg", "/p/3.jpg"}));

    // Inside the program the drop carries the object; others see the files as URLs.
    const TPhotoFileMimeData mime(data);
    EXPECT_EQ(mime.urls(), QList<QUrl>({QUrl::fromLocalFile("/p/1.jpg"), QUrl::fromLocalFile("/p/3.jpg")}));
    const auto read = ReadDroppedFiles(&mime);
    ASSERT_EQ(read->Count(), 2);
    EXPECT_EQ(read->GetItem(1)->FileName, "/p/3.jpg");
    QMimeData foreign;
    // Only the local URL becomes an entry; the web address is left out, hence a count of 1.
    foreign.setUrls({QUrl::fromLocalFile("/q/x.jpg"), QUrl("https://example.com/y.jpg")});
    const auto fromUrls = ReadDroppedFiles(&foreign);
    ASSERT_EQ(fromUrls->Count(), 1);
    EXPECT_EQ(fromUrls->GetItem(0)->OriginalName, "/q/x.jpg");
}

// The band along each edge is 30 pixels wide, and the speed is the depth inside it, capped at 10.
// In a width of 200, x = 175 is 25 from the edge and gives 30 - 25 = 5, x = 170 gives 0, and x =
// 195 would give 25 and is capped. The left and top edges give negative speeds, and a direction
// that is switched off stays 0.
TEST(CustomListViewExTest, AutoScrollSpeedFollowsTheEdgeBands)
{
    const QSize area(200, 100);
    const struct {
        QPoint Pos;
        bool H;
        bool V;
        QPoint Speed;
    } cases[] = {
        {{100, 50}, true, true, {0, 0}},     {{195, 50}, true, true, {10, 0}}, {{175, 50}, true, true, {5, 0}},
        {{171, 50}, true, true, {1, 0}},     {{170, 50}, true, true, {0, 0}}, {{25, 50}, true, true, {-5, 0}},
        {{0, 50}, true, true, {-10, 0}},     {{100, 95}, true, true, {0, 10}}, {{100, 2}, true, true, {0, -10}},
        {{195, 95}, false, true, {0, 10}},   {{195, 95}, true, false, {10, 0}}, {{0, 0}, false, false, {0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TCustomListViewEx::AutoScrollSpeed(c.Pos, area, c.H, c.V), c.Speed)
            << c.Pos.x() << "," << c.Pos.y() << " h " << c.H << " v " << c.V;
}

// Reads nothing but raises the given code.
class TRaisingImageUtils : public TImageUtilsGDIPlus {
public:
    explicit TRaisingImageUtils(int code) : Code(code) {}
    QImage LoadFileAsBitmap(const QString&) override
    {
        // The code travels in the exception, which lets a test choose between an error the caller
        // handles and one it passes on.
        throw EWOCException::CreateCode(Code, "test", "cannot read");
    }
    int Code;
};

// Exchanges the process-wide image utility for the life of the object. The destructor registers a
// new TImageUtilsGDIPlus and not whatever was there before, so these objects should not be nested.
class TImageUtilsSwap {
public:
    explicit TImageUtilsSwap(std::unique_ptr<TImageUtils> utils)
    {
        FreeImageUtils();
        RegisterImageUtils(std::move(utils));
    }
    ~TImageUtilsSwap()
    {
        FreeImageUtils();
        RegisterImageUtils(std::make_unique<TImageUtilsGDIPlus>());
    }
};

TEST_F(ThumbViewTest, AnOptionWithoutAPictureIsTheBlueNoImageTile)
{
    const QString picture = Picture(Folder("options"), "format.png", 40, 30, "PNG");
    TOptionListView options;
    options.AddOption(m_dir.filePath("missing.png"), "First", QVariant(11));
    ASSERT_EQ(options.count(), 1);
    // With no picture to take a size from, the first option sets the thumbnails to 100x100, and
    // that size then holds for the 40x30 picture added later.
    EXPECT_EQ(options.GetThumbWidth(), 100);
    EXPECT_EQ(options.GetThumbHeight(), 100);
    EXPECT_EQ(options.item(0)->text(), "First");
    const QImage tile = options.GetImages().GetImage(options.item(0)->data(TCustomListViewEx::kImageIndexRole).toInt());
    ASSERT_EQ(tile.size(), QSize(100, 100));
    EXPECT_EQ(QColor(tile.pixel(2, 2)), QColor(Qt::blue));
    EXPECT_EQ(QColor(tile.pixel(95, 95)), QColor(Qt::blue));
    bool text = false;
    // Looks for any pixel that is not blue in the area where the text is expected and stops at the
    // first hit, so the test does not depend on the font.
    for (int y = 40; y < 60 && !text; ++y)
        for (int x = 5; x < 60 && !text; ++x)
            text = QColor(tile.pixel(x, y)) != QColor(Qt::blue);
    EXPECT_TRUE(text) << "the tile says \"no image\"";

    options.AddOption(picture, "Second", QVariant(22));
    ASSERT_EQ(options.count(), 2);
    const QImage second =
        options.GetImages().GetImage(options.item(1)->data(TCustomListViewEx::kImageIndexRole).toInt());
    EXPECT_EQ(second.size(), QSize(100, 100)) << "later pictures take the first one's size";
    // Adding options selects none of them, so the data is an invalid QVariant until SetSelected is
    // called.
    EXPECT_FALSE(options.GetSelectedData().isValid());
    options.SetSelected(options.item(1));
    EXPECT_EQ(options.GetSelectedData().toInt(), 22);

    {
        TImageUtilsSwap swap(std::make_unique<TRaisingImageUtils>(600));
        EXPECT_THROW(options.AddOption(picture, "Third", {}), EWOCException) << "only code 603 means no picture";
    }
    {
        TImageUtilsSwap swap(std::make_unique<TRaisingImageUtils>(603));
        options.AddOption(picture, "Fourth", {});
        // Three and not four: the "Third" option, whose error was passed on, left no item behind.
        EXPECT_EQ(options.count(), 3);
    }
}

// Expected places in a 300x400 view with 100x100 tiles. Centring a column gives x = (300 - 100) /
// 2 = 100; the row is centred vertically at (400 - 100 - 20) / 2 = 140.
TEST_F(ThumbViewTest, OptionsAreArrangedInAColumnOrARow)
{
    TOptionListView options;
    options.resize(300, 400);
    options.show();
    options.AddOption(m_dir.filePath("none1"), "a", {});
    options.AddOption(m_dir.filePath("none2"), "b", {});
    EXPECT_EQ(options.ItemPosition(1), QPoint(8, 108));
    options.Centered = true;
    EXPECT_EQ(options.ItemPosition(0), QPoint((300 - 100) / 2, 0));
    options.SetArrangement(TOptionArrangement::oaTopRow);
    EXPECT_EQ(options.ItemPosition(1), QPoint(108, (400 - 100 - 20) / 2));
}

// There is little to compare here: the test passes if destroying the view in mid-pass neither
// crashes nor hangs. The 1600x1200 pictures make decoding slow enough for the generator to be busy
// at that moment.
TEST_F(ThumbViewTest, AViewFreedInTheMiddleOfAPassDoesNotCrash)
{
    const QString folder = Folder("many");
    for (int i = 0; i < 12; ++i)
        Picture(folder, QStringLiteral("p%1.jpg").arg(i, 2, 10, QChar('0')), 1600, 1200, "JPG");
    // Freed at different moments: at once, while listing or decoding, between thumbnails.
    for (int wanted : {0, 1, 3}) {
        SCOPED_TRACE(wanted);
        auto view = std::make_unique<TThumbView>();
        view->SetDirectory(folder);
        if (wanted > 0) {
            ASSERT_TRUE(WaitUntil([&] { return view->count() >= wanted; }, kPassWaitMs));
        }
        view.reset();
        // The condition is never true, so this simply waits 150 ms, giving late work for the
        // destroyed view time to surface before the next round.
        WaitUntil([] { return false; }, 150);
    }
}

} // namespace
} // namespace woc
