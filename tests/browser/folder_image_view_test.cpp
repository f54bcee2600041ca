/*
 * Exercises the folder view against real files in a temporary folder: scanning, format filters,
 * drops, pasting, orientation lists, hint texts, actions and the link to the folder tree. Scans
 * run in the background and their results come in through the main thread's events, so tests call
 * Settled or WaitUntil before they count pictures. The fixture sets up the global services a scan
 * needs before it makes the view, and takes them down after the view is gone. Drag and drop events
 * are built by hand and passed to the view's handlers directly.
 */
#include "app/core/language_texts.h"
#include "browser/folders/folder_image_view.h"
#include "browser/folders/folder_tree.h"

#include "common/test_util.h"
#include "foundation/files/path_macros.h"
#include "foundation/files/shell_operations.h"
#include "foundation/text/string_utils.h"
#include "foundation/text/utf8_text.h"
#include "imaging/files/image_utils.h"
#include "imaging/files/image_utils_gdiplus.h"
#include "imaging/server/abstract_image.h"
#include "imaging/server/directory_server.h"
#include "imaging/server/keywords.h"
#include "imaging/server/meta_data_source.h"
#include "imaging/server/photo_file_data.h"

#include <gtest/gtest.h>

#include <exiv2/exiv2.hpp>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

namespace woc {
namespace {

using shellctrls::TModCustomShellTreeView;
using test::WaitUntil;

constexpr int kWaitMs = 20000;

// Writes a small JPEG; orientation 0 leaves the EXIF data out.
QString Picture(const QString& folder, const QString& name, int orientation = 0, int w = 40, int h = 30)
{
    QDir().mkpath(folder);
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString path = folder + u'/' + name;
    EXPECT_TRUE(image.save(path, "JPG", 90)) << path.toStdString();
    if (orientation != 0) {
        // The EXIF data goes in after saving: the file is opened again, its metadata read, the one
        // tag set and the whole written back.
        auto file = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
        file->readMetadata();
        Exiv2::ExifData exif = file->exifData();
        exif["Exif.Image.Orientation"] = static_cast<uint16_t>(orientation);
        file->setExifData(exif);
        file->writeMetadata();
    }
    return path;
}

// A set, because the order in which a scan finds files is not part of what is tested.
std::set<QString> Names(const TOrientationFileList& list)
{
    std::set<QString> names;
    for (qsizetype i = 0; i < list.Count(); ++i)
        names.insert(list.Item(i)->FileName);
    return names;
}

// Hands a synthesised drop straight to the view's handler (no drag is running for the
// application to route it).
class DropView : public TImageViewEx {
public:
    using TImageViewEx::dragLeaveEvent;
    using TImageViewEx::dragMoveEvent;
    using TImageViewEx::dropEvent;
};

class FolderImageViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        QDir(Dir.path()).mkpath("appdata");
        QDir(Dir.path()).mkpath("Data");
        // Keeps the metadata store inside the temporary folder, so nothing carries over from one
        // test to the next.
        SetMetaDataFolder(Dir.filePath("appdata"));
        QString dataFolder;
        RegisterPathMacro(dataFolder, QStringLiteral("{Data}"), Dir.filePath("Data"));
        TKeywordFileAccess access;
        // Both readers report no keywords, so a scan does not depend on what the picture files
        // hold.
        access.GetIPTCKeywords = [](const QString&) -> std::optional<QStringList> { return std::nullopt; };
        access.ReadXPKeywords = [](const QString&) -> std::optional<QStringList> { return std::nullopt; };
        SetKeywordFileAccess(access);
        // GetImageUtils throws when nothing is registered. The fixture then registers its own and
        // remembers it, so TearDown frees what this test made and leaves another's in place.
        try {
            GetImageUtils();
        } catch (const std::exception&) {
            RegisterImageUtils(std::make_unique<TImageUtilsGDIPlus>());
            OwnUtils = true;
        }
        View = std::make_unique<DropView>();
        View->resize(400, 300);
        // The scan goes by these extensions; tests that want other files change the set
        // themselves.
        View->SetFormatSet(QStringLiteral(".jpg,.jpeg"));
        View->OnBeforeDirChange = [this](TImageViewEx*) { ++DirChanges; };
        View->OnRefresh = [this](TImageViewEx*) { ++Refreshes; };
    }
    void TearDown() override
    {
        // The view goes first, while the services it uses still exist.
        View.reset();
        FreeMetaDataSource();
        SetKeywordFileAccess({});
        SetMetaDataFolder({});
        ClearPathMacros();
        if (OwnUtils)
            FreeImageUtils();
        SetShellConfirmHandler({});
    }

    QString Folder(const QString& name) const { return Dir.filePath(name); }

    // The folder is shown, its scan taken and its orientation scan handed over.
    ::testing::AssertionResult Settled(int pictures)
    {
        // The count alone would not do: all pictures can be shown while the orientation scan still
        // runs, and its list would be read too early. On a timeout the message gives the state
        // reached.
        const bool done = WaitUntil(
            [&] { return View->ScanFinished() && !View->OrientationScanRunning() && View->GetImageCount() == pictures; },
            kWaitMs);
        if (done)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "finished " << View->ScanFinished() << ", pictures "
                                             << View->GetImageCount() << " of " << pictures;
    }

    QTemporaryDir Dir;
    std::unique_ptr<DropView> View;
    int DirChanges = 0;
    int Refreshes = 0;
    bool OwnUtils = false;
};

TEST_F(FolderImageViewTest, TheSameFilledFolderIsNotShownAgainButAnEmptyViewRescans)
{
    const QString folder = Folder("photos");
    Picture(folder, "a.jpg");
    Picture(folder, "b.jpg");
    // The content is a JPEG but the name ends in .png, so the format set leaves it out and two
    // pictures remain.
    Picture(folder, "notes.txt.png");

    View->SetFolder(folder);
    ASSERT_TRUE(Settled(2));
    EXPECT_EQ(DirChanges, 1);
    EXPECT_EQ(View->Folder(), folder);

    // The folder is the same and the view holds pictures, so nothing is announced and the finished
    // scan stands.
    View->SetFolder(folder);
    EXPECT_EQ(DirChanges, 1);
    EXPECT_TRUE(View->ScanFinished());
    EXPECT_EQ(View->GetImageCount(), 2);

    View->ClearImages();
    ASSERT_EQ(View->GetImageCount(), 0);
    // The path has not changed, but an empty view takes the call as a request to scan, so the
    // count of folder changes goes from 1 to 2.
    View->SetFolder(folder);
    EXPECT_EQ(DirChanges, 2);
    ASSERT_TRUE(Settled(2));

    // A renamed folder is followed without announcing a folder change.
    const QString renamed = Folder("renamed");
    ASSERT_TRUE(QDir().rename(folder, renamed));
    // The folder has already been renamed on disk; this call tells the view where its pictures are
    // now.
    View->ChangeFolderPath(renamed);
    ASSERT_TRUE(Settled(2));
    EXPECT_EQ(DirChanges, 2);
    // The pictures must carry the new path, or later work on their files would look in a folder
    // that is gone.
    EXPECT_TRUE(View->GetImage(0)->GetName().startsWith(renamed));
}

// A folder shown again while its first scan still runs (the tree and the page both show it)
// joins that scan: the view still learns of its end, also when every picture reached it
// before the scan's end was handed to the main thread.
TEST_F(FolderImageViewTest, AFolderShownAgainDuringItsScanStillFinishes)
{
    const QString folder = Folder("photos");
    Picture(folder, "a.jpg");
    Picture(folder, "b.jpg");
    Picture(folder, "c.jpg");
    std::atomic<bool> open{false};
    std::atomic<int> waiting{0};
    TKeywordFileAccess access;
    // The keyword reader is called during the scan, so blocking in it holds the scan open for as
    // long as the test needs. The counter shows that the scan has really reached it.
    access.GetIPTCKeywords = [&](const QString&) -> std::optional<QStringList> {
        ++waiting;
        while (!open.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return std::nullopt;
    };
    access.ReadXPKeywords = [](const QString&) -> std::optional<QStringList> { return std::nullopt; };
    SetKeywordFileAccess(access);
    // Opens the gate on every way out of the test. Without it a failed assertion would leave the
    // scan looping in the reader.
    const auto opener = qScopeGuard([&] { open = true; });

    View->SetFolder(folder);
    ASSERT_TRUE(WaitUntil([&] { return waiting.load() > 0; }, kWaitMs));
    // The second call comes while the first scan is surely still held in the reader, which is the
    // case under test.
    View->SetFolder(folder);
    EXPECT_FALSE(View->ScanFinished());
    // Without the main thread's events the scan's end waits in the queue while the pictures
    // are handed out.
    open = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (View->GetImageCount() < 3 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Hands the pictures found so far to the view on this thread without running the event
        // loop, so the queued end of the scan cannot overtake them.
        GetDirectoryServer()->DispatchAll();
    }
    ASSERT_EQ(View->GetImageCount(), 3);
    // Settled lets the events run, and the scan's end now reaches a view that already has its
    // three pictures.
    EXPECT_TRUE(Settled(3));
}

TEST_F(FolderImageViewTest, OnlyAChangedFormatSetRescans)
{
    const QString folder = Folder("mixed");
    Picture(folder, "a.jpg");
    {
        // These are true PNG files beside one JPEG, so the two format sets show different counts:
        // 1 and then 2.
        QImage image(20, 20, QImage::Format_RGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(folder + "/b.png", "PNG"));
        ASSERT_TRUE(image.save(folder + "/c.png", "PNG"));
    }
    View->SetFolder(folder);
    ASSERT_TRUE(Settled(1));

    // The test compares with the count so far, as the first scan has already caused an unknown
    // number of refreshes.
    const int refreshes = Refreshes;
    // The same set once more must neither start a scan nor tell the owner.
    View->SetFormatSet(QStringLiteral(".jpg,.jpeg"));
    EXPECT_FALSE(View->ScanRunning());
    EXPECT_EQ(Refreshes, refreshes);

    View->SetFormatSet(QStringLiteral(".png"));
    EXPECT_GT(Refreshes, refreshes);
    // The JPEG has to leave as well: two pictures, both .png, not three.
    ASSERT_TRUE(Settled(2));
    for (int i = 0; i < View->GetImageCount(); ++i)
        EXPECT_TRUE(View->GetImage(i)->GetName().endsWith(".png"));
}

TEST_F(FolderImageViewTest, AddingFilesSkipsNamesShownInAnyLetterCase)
{
    // Here the view holds single files added by the test instead of the content of a folder.
    View->ContentMode = cmClipboard;
    const QString folder = Folder("loose");
    const QString lower = Picture(folder, "x.jpg");
    // Needs a file system that tells x.jpg from X.JPG; elsewhere this would write over the first
    // picture.
    const QString upper = Picture(folder, "X.JPG");
    const QString other = Picture(folder, "y.jpg");
    QFile fake(folder + "/fake.jpg");
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write("not a picture");
    fake.close();

    View->AddImageFiles({lower}, true, true);
    ASSERT_EQ(View->GetImageCount(), 1);
    // One of the four comes in: X.JPG matches the shown x.jpg, fake.jpg is not a picture and
    // missing.jpg does not exist. So 1 + 1 = 2.
    View->AddImageFiles({upper, other, folder + "/fake.jpg", folder + "/missing.jpg"}, true, true);
    EXPECT_EQ(View->GetImageCount(), 2);

    // The last argument turns the check for shown names off, so the same X.JPG is now added and
    // the count becomes 3.
    View->AddImageFiles({upper}, true, false);
    EXPECT_EQ(View->GetImageCount(), 3);

    // Without append the files replace the content.
    View->AddImageFiles({other}, false, false);
    ASSERT_EQ(View->GetImageCount(), 1);
    EXPECT_EQ(View->GetImage(0)->GetName(), other);
}

TEST_F(FolderImageViewTest, DropEffectsFollowKeysFormatsAndTheSource)
{
    const QString folder = Folder("target");
    const QString elsewhere = Folder("source");
    const QString jpg = Picture(elsewhere, "p.jpg");
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const QString png = elsewhere + "/q.png";
    ASSERT_TRUE(image.save(png, "PNG"));
    QDir().mkpath(folder);
    View->SetFolder(folder);
    ASSERT_TRUE(Settled(0));
    View->SetDragBehaviour(dbAcceptIDataObject);

    const auto uris = [](const QStringList& files) {
        auto* data = new QMimeData;
        QList<QUrl> urls;
        for (const QString& f : files)
            urls << QUrl::fromLocalFile(f);
        data->setUrls(urls);
        return std::unique_ptr<QMimeData>(data);
    };
    struct Case {
        const char* name;
        QStringList files;
        Qt::KeyboardModifiers keys;
        Qt::DropAction effect;
    };
    // Source and target both lie in the temporary folder, so a drop without keys is a move. In the
    // fifth case the PNG is passed over and the JPEG after it decides; a list with no wanted
    // format, or a file that does not exist, gives no action.
    const Case cases[] = {
        {"ctrl copies", {jpg}, Qt::ControlModifier, Qt::CopyAction},
        {"shift moves", {jpg}, Qt::ShiftModifier, Qt::MoveAction},
        {"same file system moves", {jpg}, Qt::NoModifier, Qt::MoveAction},
        {"only foreign formats", {png}, Qt::ControlModifier, Qt::IgnoreAction},
        {"the first picture decides", {png, jpg}, Qt::ControlModifier, Qt::CopyAction},
        {"missing file", {elsewhere + "/gone.jpg"}, Qt::NoModifier, Qt::IgnoreAction},
    };
    for (const Case& c : cases) {
        const auto data = uris(c.files);
        EXPECT_EQ(View->DropEffect(data.get(), c.keys), c.effect) << c.name;
    }

    // A folder dragged from the tree is refused; photos of another view follow the keys.
    auto folderDrag = TPhotoFileDataObject::CreateForView(nullptr);
    folderDrag->AddFile(elsewhere, elsewhere, QString(), 0, 0);
    // With this flag the drag is refused although Ctrl is held and the path exists.
    folderDrag->SetIsFolder(true);
    TPhotoFileMimeData folderData(folderDrag);
    EXPECT_EQ(View->DropEffect(&folderData, Qt::ControlModifier), Qt::IgnoreAction);
    auto photos = TPhotoFileDataObject::CreateForView(nullptr);
    photos->AddFile(jpg, jpg, QString(), 0, 0);
    TPhotoFileMimeData photoData(photos);
    EXPECT_EQ(View->DropEffect(&photoData, Qt::ControlModifier), Qt::CopyAction);

    // Without accepting shell data nothing is taken.
    View->SetDragBehaviour(0);
    const auto data = uris({jpg});
    EXPECT_EQ(View->DropEffect(data.get(), Qt::ControlModifier), Qt::IgnoreAction);
}

// Dragging the view's own pictures over it: the marker stands at the cell under the pointer
// only while the view places or reorders by drag, and goes when the drag leaves.
TEST_F(FolderImageViewTest, TheDropMarkerFollowsAnOwnDragAndGoesWhenItLeaves)
{
    const QString folder = Folder("own");
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        Picture(folder, name);
    View->SetDragBehaviour(dbAcceptIDataObject | dbStartIDataObject);
    View->SetFolder(folder);
    ASSERT_TRUE(Settled(3));
    // The data names this view as its source, which is how the view knows its own pictures.
    auto own = TPhotoFileDataObject::CreateForView(View.get());
    own->AddFile(View->GetImage(0)->GetName(), View->GetImage(0)->GetName(), QString(), 0, 0);
    TPhotoFileMimeData data(own);
    const auto moveTo = [&](const QPoint& at) {
        // Copy and move are both offered, so a refusal is the view's own decision and not a lack
        // of possible actions.
        QDragMoveEvent event(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        View->dragMoveEvent(&event);
        return event.isAccepted();
    };
    int column = -1;
    int row = -1;
    const QPoint inside(20, 20);
    View->MouseToCell(inside.x(), inside.y(), column, row);
    TImageInfo* const under = View->GetCellAt(row, column);
    // Makes sure the point really lies on a picture; over an empty spot a missing marker would
    // prove nothing.
    ASSERT_NE(under, nullptr);

    // Neither placing nor reordering: the view refuses its own pictures and shows no marker.
    EXPECT_FALSE(moveTo(inside));
    EXPECT_EQ(View->GetDropTarget(), nullptr);

    // The same move at the same point is now accepted, and the marker stands at the cell found
    // above.
    View->FreePlacing = true;
    EXPECT_TRUE(moveTo(inside));
    EXPECT_EQ(View->GetDropTarget(), under);
    QDragLeaveEvent leave;
    View->dragLeaveEvent(&leave);
    EXPECT_EQ(View->GetDropTarget(), nullptr);

    // Photos of another view never set the marker.
    auto other = TPhotoFileDataObject::CreateForView(nullptr);
    other->AddFile(View->GetImage(1)->GetName(), View->GetImage(1)->GetName(), QString(), 0, 0);
    TPhotoFileMimeData otherData(other);
    QDragMoveEvent foreign(inside, Qt::CopyAction | Qt::MoveAction, &otherData, Qt::LeftButton, Qt::NoModifier);
    // FreePlacing is still on and the point is the same, so the source of the drag is the one
    // thing that differs.
    View->dragMoveEvent(&foreign);
    EXPECT_EQ(View->GetDropTarget(), nullptr);
}

TEST_F(FolderImageViewTest, ACtrlDropCopiesIntoTheFolderAndLeavesTheClipboardAlone)
{
    const QString folder = Folder("drop");
    QDir().mkpath(folder);
    const QString elsewhere = Folder("from");
    const QString copied = Picture(elsewhere, "copied.jpg");
    const QString moved = Picture(elsewhere, "moved.jpg");
    View->SetDragBehaviour(dbAcceptIDataObject);
    View->SetFolder(folder);
    ASSERT_TRUE(Settled(0));
    // A known text on the clipboard shows afterwards whether the drop used the clipboard on its
    // way.
    QGuiApplication::clipboard()->setText(QStringLiteral("keep me"));

    const auto drop = [&](const QString& file, Qt::KeyboardModifiers keys) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(file)});
        QDropEvent event(QPointF(10, 10), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, keys);
        View->dropEvent(&event);
        // An event the handler did not accept counts as no action, whatever drop action it still
        // carries.
        return event.isAccepted() ? event.dropAction() : Qt::IgnoreAction;
    };
    EXPECT_EQ(drop(copied, Qt::ControlModifier), Qt::CopyAction);
    // Checked without waiting: the file work is done by the time the drop handler returns.
    EXPECT_TRUE(QFile::exists(folder + "/copied.jpg"));
    EXPECT_TRUE(QFile::exists(copied));

    EXPECT_EQ(drop(moved, Qt::ShiftModifier), Qt::MoveAction);
    EXPECT_TRUE(QFile::exists(folder + "/moved.jpg"));
    // A move has to remove the source as well as create the new file.
    EXPECT_FALSE(QFile::exists(moved));

    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("keep me"));
    // File operations could pass their files through the clipboard as URLs; none may be left
    // there.
    EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasUrls());
    // The folder's watcher brings the new pictures into the view.
    EXPECT_TRUE(WaitUntil([&] { return View->GetImageCount() == 2; }, kWaitMs));
}

// Pictures pasted into the folder shown arrive through its watcher after the scan: the owner
// hears of them (its counts and actions follow), and of pictures that go.
TEST_F(FolderImageViewTest, PicturesArrivingOrLeavingAfterTheScanReachTheOwner)
{
    const QString folder = Folder("target");
    QDir().mkpath(folder);
    const QString source = Picture(Folder("source"), "pasted.jpg");
    View->SetFolder(folder);
    ASSERT_TRUE(Settled(0));
    // Starts at -1 so that "never told" differs from "told that the view is empty".
    int seen = -1;
    View->OnRefresh = [&](TImageViewEx* view) { seen = view->GetImageCount(); };
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(source)});
    // The clipboard takes ownership of the data, so the test does not delete it.
    QGuiApplication::clipboard()->setMimeData(data);
    ASSERT_TRUE(View->CanDoFileOperation(kImageViewPaste));
    // Pasting only puts the file into the folder. The picture shows up later through the watcher,
    // hence the wait.
    View->DoFileOperation(kImageViewPaste);
    EXPECT_TRUE(WaitUntil([&] { return seen == 1; }, kWaitMs)) << "last count told: " << seen;
    // The file is deleted behind the view's back, so the news of it can come from the watcher
    // alone.
    ASSERT_TRUE(QFile::remove(folder + "/pasted.jpg"));
    EXPECT_TRUE(WaitUntil([&] { return seen == 0; }, kWaitMs)) << "last count told: " << seen;
    // The clipboard is shared by the whole process; a later test should not find these files on
    // it.
    QGuiApplication::clipboard()->clear();
}

TEST_F(FolderImageViewTest, OrientationFilesDescribeTheFolderShownAfterQuickChanges)
{
    // The list is meant to hold pictures that need turning: 1 is upright and a file without EXIF
    // data counts as upright too, so of these three turned.jpg with 6 is the one expected.
    const QString first = Folder("first");
    Picture(first, "upright.jpg", 1);
    Picture(first, "turned.jpg", 6);
    Picture(first, "plain.jpg");
    const QString second = Folder("second");
    Picture(second, "other.jpg", 8);
    Picture(second, "flat.jpg", 1);
    int finished = 0;
    View->OnOrientationScanFinished = [&finished](TImageViewEx*) { ++finished; };

    View->SetFolder(first);
    // The folder changes before the first scan can have been handed over. Nothing found in the
    // first folder may end up in the list of the second.
    View->SetFolder(second);
    ASSERT_TRUE(Settled(2));
    EXPECT_EQ(Names(View->OrientationFiles()), (std::set<QString>{"other.jpg"}));
    // Checked as more than none, since how many of the quick changes report an end is not fixed.
    EXPECT_GT(finished, 0);

    View->SetFolder(first);
    View->SetFolder(second);
    // Back to the first folder: its list must be complete again and hold nothing from the second,
    // whose scan was overtaken.
    View->SetFolder(first);
    ASSERT_TRUE(Settled(3));
    EXPECT_EQ(Names(View->OrientationFiles()), (std::set<QString>{"turned.jpg"}));
    EXPECT_EQ(View->OrientationFiles().Item(0)->Orientation, 6);
}

TEST_F(FolderImageViewTest, HintLinesNameDimensionsSizeAndKeywords)
{
    struct Case {
        bool extended;
        int64_t size;
        QStringList keywords;
        QString text;
    };
    // Without the extended flag size and keywords are left out even when given. A size of -1 means
    // unknown and drops its line; keywords are trimmed and blank ones skipped, so " Urlaub ", "",
    // "Meer" gives two lines.
    const Case cases[] = {
        {false, 2048, {"Urlaub"}, "Dateiname: a.jpg\r\nAbmessungen: 40 x 30"},
        {true, -1, {}, "Dateiname: a.jpg\r\nAbmessungen: 40 x 30"},
        {true, -1, {" Urlaub ", "", "Meer"}, "Dateiname: a.jpg\r\nAbmessungen: 40 x 30\r\nUrlaub\r\nMeer"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildFileHintText("/p/a.jpg", 40, 30, c.extended, c.size, c.keywords), c.text);
    const QString sized = BuildFileHintText("/p/a.jpg", 0, 0, true, 2048, {});
    // Dimensions of 0 x 0 are still printed. Only the start is compared, because the wording of
    // the size comes from the byte formatter.
    EXPECT_TRUE(sized.startsWith("Dateiname: a.jpg\r\nAbmessungen: 0 x 0\r\nGröße: ")) << sized.toStdString();
}

// The hint lines and the action captions are language texts (keyed in the ANSI code page, so
// the umlauts of the built-in texts find their translations).
TEST_F(FolderImageViewTest, HintLinesAndActionCaptionsComeFromTheLanguageTexts)
{
    SetTextOverride("Dateiname: %s", "File name: %s");
    // The key must have the same bytes as the built-in text in the ANSI code page; a UTF-8 "Größe"
    // would not be found.
    SetTextOverride(WideToAnsi(QStringLiteral("Größe: %s")), "Size: %s");
    SetTextOverride("Abmessungen: %d x %d", "Dimensions: %s"); // does not fit the numbers
    SetTextOverride(WideToAnsi(QStringLiteral("Einfügen")), "Paste");
    // Name and size are translated. The dimensions keep the built-in German, as the replacement
    // with a single %s cannot take the two numbers 40 and 30.
    EXPECT_EQ(BuildFileHintText("/p/a.jpg", 40, 30, true, 2048, {}),
              "File name: a.jpg\r\nAbmessungen: 40 x 30\r\nSize: " + QString::fromUtf8(FormatByteSize(2048)));
    EXPECT_EQ(TImageViewPaste().text(), "Paste");
    // No override was set for this caption, so it shows the built-in text.
    EXPECT_EQ(TImageViewCopy().text(), "Kopieren");
    // The overrides are global and would otherwise reach later tests; the next check shows the
    // German text back.
    ClearLanguageTexts();
    EXPECT_TRUE(BuildFileHintText("/p/a.jpg", 40, 30, false, -1, {}).startsWith("Dateiname: a.jpg"));
}

TEST_F(FolderImageViewTest, ActionsNeedAViewAndDeleteLeavesNoSelectionWhenDeclined)
{
    const QString folder = Folder("act");
    const QString a = Picture(folder, "a.jpg");
    Picture(folder, "b.jpg");
    View->SetFolder(folder);
    ASSERT_TRUE(Settled(2));

    TImageViewSelectAll selectAll;
    TImageViewDelete remove;
    selectAll.UpdateTarget();
    // An action without a view turns itself off.
    EXPECT_FALSE(selectAll.isEnabled());
    selectAll.ImageView = View.get();
    remove.ImageView = View.get();
    // This time the view is set but nothing is selected, so there is nothing to delete.
    remove.UpdateTarget();
    EXPECT_FALSE(remove.isEnabled());
    // Setting the view does not refresh the action by itself in this test; the update works out
    // the enabled state again.
    selectAll.UpdateTarget();
    ASSERT_TRUE(selectAll.isEnabled());
    selectAll.trigger();
    EXPECT_EQ(View->GetSelectedCount(), 2);
    EXPECT_TRUE(View->IsImageSelected(1));
    // With two pictures index 2 is past the end, and the view answers false for it.
    EXPECT_FALSE(View->IsImageSelected(2));

    // Answers no to each question, so the delete runs its full course without touching a file.
    SetShellConfirmHandler([](TShellConfirm, const QStringList&) { return false; });
    remove.UpdateTarget();
    ASSERT_TRUE(remove.isEnabled());
    remove.trigger();
    // The selection is dropped although the user declined and both pictures are still there.
    EXPECT_EQ(View->GetSelectedCount(), 0);
    EXPECT_TRUE(QFile::exists(a));
}

TEST_F(FolderImageViewTest, TheTreeShowsTheChosenFolderAndTheViewFollowsItsRename)
{
    Picture(Folder("root/trip"), "a.jpg");
    // A second folder named "trip" at another place, so that a match by name alone would hit the
    // wrong one.
    Picture(Folder("root/other/trip"), "b.jpg");
    TWOCShellTreeView tree;
    tree.resize(200, 300);
    tree.SetRoot(Folder("root"));
    tree.SetImageView(View.get());
    // Choosing a folder in the tree is enough: the linked view takes the path over without a call
    // of its own.
    tree.SelectPath(Folder("root/trip"));
    EXPECT_EQ(View->Folder(), Folder("root/trip"));
    ASSERT_TRUE(Settled(1));

    // A namesake elsewhere is renamed: the view stays.
    tree.SelectionBlocked = true;
    QTreeWidgetItem* namesake = tree.FindChildByCaption(tree.FindChildByCaption(tree.topLevelItem(0), "other"), "trip");
    ASSERT_NE(namesake, nullptr);
    // Renaming takes two steps: the folder on disk first, then the caption of the node, which is
    // where the tree passes the change on to the view.
    ASSERT_TRUE(TModCustomShellTreeView::NodeItem(namesake)->Rename("tour"));
    tree.SetNodeCaption(namesake, "tour");
    // The view compares whole paths: root/other/trip became root/other/tour, and the folder shown
    // is root/trip.
    EXPECT_EQ(View->Folder(), Folder("root/trip"));

    // Searched directly under the root node, so this is the folder the view shows and not its
    // former namesake.
    QTreeWidgetItem* shown = tree.FindChildByCaption(tree.topLevelItem(0), "trip");
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(TModCustomShellTreeView::NodeItem(shown)->Rename("voyage"));
    tree.SetNodeCaption(shown, "voyage");
    EXPECT_EQ(View->Folder(), Folder("root/voyage"));
    ASSERT_TRUE(Settled(1));
    // The picture has to carry the new folder in its path, not just the view.
    EXPECT_EQ(View->GetImage(0)->GetName(), Folder("root/voyage") + "/a.jpg");
}

} // namespace
} // namespace woc
