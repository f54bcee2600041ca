// The rotation data module: actions, dialog mode with preview copies, and batches that rewrite
// JPEG photos on a worker thread and tell the current page (message 1182).

#include "imaging/rotation/base_image_transformations.h"

#include "foundation/files/file_utils.h"
#include "foundation/log/program_folders.h"
#include "foundation/ui/form_utils.h"
#include "imaging/rotation/image_transformations.h"
#include "imaging/files/image_utils.h"
#include "imaging/files/image_utils_gdiplus.h"
#include "imaging/server/directory_server.h"
#include "imaging/server/image_server.h"
#include "picture_fixtures.h"
#include "server_test_support.h"
#include "common/test_util.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <map>
#include <mutex>
#include <set>

namespace woc {
namespace {

using test::EditExif;
using test::ReadExif;
using test::WaitUntil;

// Longest wait for one batch, in milliseconds. Three waits in a row make 90 s, still below the 120
// s of the watchdog, so a slow batch fails its own assertion first.
constexpr int kBatchTimeoutMs = 30000;

// --- Stand-ins for the browser's picture grid, the application and the current page ---

class TFakeGridView : public IImageGridView {
public:
    int GetImageCount() const override { return static_cast<int>(Images.size()); }
    // Out-of-range indexes give null here, while GetSelectedIndex throws through `at`. The grid
    // keeps ownership of the returned image.
    TAbstractImage* GetImage(int index) const override
    {
        return index >= 0 && index < GetImageCount() ? Images[static_cast<size_t>(index)].get() : nullptr;
    }
    int GetSelectedCount() const override { return static_cast<int>(Selected.size()); }
    int GetSelectedIndex(int selected) const override { return Selected.at(static_cast<size_t>(selected)); }
    // With `all` the names come in grid order, otherwise in the order in which the photos were
    // selected.
    QStringList GetFileNames(bool all) const override
    {
        QStringList names;
        if (all) {
            for (int i = 0; i < GetImageCount(); ++i)
                names.append(NameAt(i));
        } else {
            for (const int index : Selected)
                names.append(NameAt(index));
        }
        return names;
    }
    void SelectImage(int index, bool add) override
    {
        // A bad index is refused before the selection is cleared, so the old selection survives. A
        // repeated index is not filtered out: adding 0 twice stores it twice.
        if (index < 0 || index >= GetImageCount())
            return;
        if (!add)
            Selected.clear();
        Selected.push_back(index);
    }
    void ClearSelection() override { Selected.clear(); }
    void AddImageList(std::unique_ptr<TAbstractImageList> images, bool) override
    {
        // Extract shortens the list and hands over ownership, so taking item 0 until the list is
        // empty keeps the order. Images already in the grid stay in front of the new ones.
        while (images->Count() > 0)
            Images.push_back(images->Extract(0));
    }
    void RefreshImageSizes() override {}
    int FindImageInfoByFile(const QString& fileName) const override
    {
        for (int i = 0; i < GetImageCount(); ++i)
            if (NameAt(i) == fileName)
                return i;
        return -1;
    }
    int IndexOfFileName(const QString& name, bool bare) const override
    {
        // With `bare` only the part after the last slash is compared, so with equal names in two
        // folders the lower index wins. The comparison is case-sensitive.
        for (int i = 0; i < GetImageCount(); ++i)
            if ((bare ? QFileInfo(NameAt(i)).fileName() : NameAt(i)) == name)
                return i;
        return -1;
    }
    void ClearImages() override
    {
        // Selected holds indexes into Images, so both have to be emptied together.
        Images.clear();
        Selected.clear();
    }
    void ScanOrientationTags() override { ++OrientationScans; }
    TFileOrientationList GetOrientationList() const override { return Orientations; }
    QString GetFolder() const override { return Folder; }
    void SetImageBusy(int index, bool busy) override
    {
        // Marks are kept by file name, not by index. An empty set at the end of a test therefore
        // proves that each name marked busy was released under the same name.
        if (busy)
            Busy.insert(NameAt(index));
        else
            Busy.erase(NameAt(index));
    }
    void RefreshDisplay() override { ++Refreshes; }

    // Test set-up.
    void AddPhoto(const QString& fileName, TImageServer* server)
    {
        auto image = std::make_unique<TISImage>(server);
        image->SetFileName(fileName);
        Images.push_back(std::move(image));
    }
    // Fills only the list that the grid hands out; the file's Exif data is not touched. A test
    // that wants both in step passes the same value to Photo.
    void AddOrientation(const QString& fileName, int orientation)
    {
        Orientations.Add({QFileInfo(fileName).fileName(), fileName, orientation});
    }
    QString NameAt(int index) const
    {
        // The cast gives null for a missing image as well as for one that is not backed by a file,
        // and both end as an empty name.
        const auto* image = dynamic_cast<const TAbstractFileImage*>(GetImage(index));
        return image ? image->GetFileName() : QString();
    }

    std::vector<std::unique_ptr<TAbstractImage>> Images;
    // Indexes into Images in the order of selection; the tests compare this vector directly to see
    // that a selection outlived a preview change.
    std::vector<int> Selected;
    TFileOrientationList Orientations;
    QString Folder;
    std::set<QString> Busy;
    int OrientationScans = 0;
    int Refreshes = 0;
};

class TFakeHost : public IRotationHost {
public:
    // A name missing from Settings gives the caller's own default, so a test that sets nothing
    // runs with the module's defaults.
    bool ReadBoolSetting(const QByteArray& name, bool defaultValue) override
    {
        const auto it = Settings.find(name);
        return it == Settings.end() ? defaultValue : it->second;
    }
    bool IsTreeViewClipboardMode() override { return ClipboardMode; }
    void ExecuteAction(int action, const QString& argument) override { Actions.emplace_back(action, argument); }
    IImageGridView* GetMainBrowserView() override { return MainView; }

    std::map<QByteArray, bool> Settings;
    bool ClipboardMode = false;
    std::vector<std::pair<int, QString>> Actions;
    // Not owned. The fixture points it at its main grid, and a test may set it to null to play a
    // program without a view.
    IImageGridView* MainView = nullptr;
};

// The current page frame: records message 1182 and the thread it arrived on.
class TStubPage : public QObject {
public:
    bool event(QEvent* e) override
    {
        if (TPhotoFileChangedMessage* message = AsPhotoFileChangedMessage(e)) {
            Files.push_back(message->FileName);
            // Once false this stays false, so a single message on a wrong thread is still visible
            // after later correct ones.
            OnMainThread = OnMainThread && QThread::currentThread() == qApp->thread();
            // The photo is already in place when the page hears of it.
            PhotoSizes.push_back(QImage(message->FileName).size());
            // The hook runs inside the handling of the message, before the result is set. A test
            // can thus act at the exact moment between two photos of a batch.
            if (OnFile)
                OnFile(message->FileName);
            message->Result = 1;
            return true;
        }
        return QObject::event(e);
    }

    std::vector<QString> Files;
    std::vector<QSize> PhotoSizes;
    // Starts true, so it proves something only together with a check that Files is not empty.
    bool OnMainThread = true;
    std::function<void(const QString&)> OnFile;
};

// Counts message 1129 (the rotation dialog's close request).
class TStubDialog : public QObject {
public:
    bool event(QEvent* e) override
    {
        if (AsWOCMessage(e, kCloseDialogMessage)) {
            ++CloseRequests;
            return true;
        }
        return QObject::event(e);
    }
    int CloseRequests = 0;
};

// A photo whose top-left quarter is red and the rest blue, so a turn shows where it went.
QImage QuarterPhoto()
{
    // The unequal sides make a quarter turn visible in the size alone (64x32 becomes 32x64). The
    // colour borders at x = 32 and y = 16 lie on multiples of 16, so JPEG blocks do not mix red
    // and blue.
    QImage image(64, 32, QImage::Format_RGB32);
    image.fill(qRgb(0, 0, 255));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            image.setPixel(x, y, qRgb(255, 0, 0));
    return image;
}

bool IsRed(QRgb pixel)
{
    // Limits instead of exact values, because JPEG compression shifts colours a little. A mixed
    // pixel can fail both IsRed and IsBlue.
    return qRed(pixel) > 200 && qBlue(pixel) < 60;
}
bool IsBlue(QRgb pixel)
{
    return qBlue(pixel) > 200 && qRed(pixel) < 60;
}

QByteArray FileBytes(const QString& fileName)
{
    QFile file(fileName);
    // A file that can't be opened gives the same empty array as an empty file, so comparisons are
    // meaningful only for photos known to exist.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::optional<int64_t> OrientationOf(const QString& fileName)
{
    const Exiv2::ExifData exif = ReadExif(fileName);
    const auto item = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
    // A missing item is kept apart from any stored value, because the tests distinguish "set to
    // upright" from "removed".
    if (item == exif.end())
        return std::nullopt;
    return item->toLong();
}

// The batch's working copies are gone (the folder itself may stay).
bool NoWorkingCopiesLeft()
{
    const QDir folder(TBaseImageTransformations::TransformationFolder());
    // Hidden entries are listed too, so a leftover with a hidden name also counts. A folder that
    // was never created passes as empty.
    return !folder.exists() || folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty();
}

// Builds a module wired to the fake host, grid and page, with real JPEG files in a temporary
// folder. The module gets raw pointers to fixture members, which outlive it because TearDown
// destroys the module first.
class BatchRotation : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A deadlock between the worker and the main thread ends the test instead of hanging it.
        m_watchdog = std::make_unique<test::TWatchdog>(std::chrono::seconds(120));
        ASSERT_TRUE(m_tmp.isValid());
        ASSERT_TRUE(m_photos.isValid());
        // The program's temporary folder goes under a folder of this test.
        m_tempOverride = std::make_unique<test::TTempFolderOverride>(m_tmp.path());
        // The image utilities are registered for the whole process. The exception shows that no
        // earlier test has done so; otherwise the present instance is kept.
        try {
            GetImageUtils();
        } catch (const std::exception&) {
            RegisterImageUtils(std::make_unique<TImageUtilsGDIPlus>());
        }
        m_server = std::make_unique<TImageServer>(false, 256ull << 20, false);
        m_module = std::make_unique<TBaseImageTransformations>();
        m_module->SetHost(&m_host);
        m_module->SetImageServer(m_server.get());
        m_host.MainView = &m_main;
        m_main.Folder = m_photos.path();
        // The batch finds the page through this named receiver, so it must be set before a test
        // starts any change.
        SetNamedReceiver(kCurrentPageFrameReceiver, &m_page);
    }

    void TearDown() override
    {
        // The module goes first: its destructor waits for a running batch, which may still need
        // the page, the image server and the temporary folder. Releasing any of those earlier
        // would take them away from the worker.
        m_module.reset();
        SetNamedReceiver(kCurrentPageFrameReceiver, nullptr);
        // A test that leaves early through a failed ASSERT skips its own reset. The hook may hold
        // references to that test's locals, so it must not stay installed.
        SetFileOpFaultHook(nullptr);
        m_server.reset();
        m_tempOverride.reset();
        m_watchdog.reset();
    }

    // Writes the quarter photo and returns its full path. The orientation is only a tag: a photo
    // made with 6 still stores 64x32 pixels with red at the top left. With 0 no tag is written.
    // `folder` comes without a trailing slash, as one is added here.
    QString Photo(const QString& name, int orientation = 0, const QString& folder = {})
    {
        const QString fileName = (folder.isEmpty() ? m_photos.path() : folder) + QLatin1Char('/') + name;
        test::SaveImage(QuarterPhoto(), fileName, "JPEG", 95);
        if (orientation > 0)
            EditExif(fileName, [orientation](Exiv2::ExifData& exif) {
                exif["Exif.Image.Orientation"] = uint16_t(orientation);
            });
        return fileName;
    }

    bool WaitForBatch()
    {
        // The page's messages are handled on the main thread, so the wait has to let that thread
        // keep serving events; simply blocking here would stall a worker that is telling the page
        // of a photo.
        return WaitUntil([this] { return !m_module->IsBusy(); }, kBatchTimeoutMs);
    }

    std::unique_ptr<test::TWatchdog> m_watchdog;
    QTemporaryDir m_tmp;
    QTemporaryDir m_photos;
    std::unique_ptr<test::TTempFolderOverride> m_tempOverride;
    std::unique_ptr<TImageServer> m_server;
    std::unique_ptr<TBaseImageTransformations> m_module;
    TFakeHost m_host;
    TFakeGridView m_main;
    TStubPage m_page;
};

// --- Direct mode ---

TEST_F(BatchRotation, AutoRotateTurnsThePixelsAndSetsTheOrientationUpright)
{
    const QString photo = Photo("sideways.jpg", 6);
    m_main.AddPhoto(photo, m_server.get());
    m_main.AddOrientation(photo, 6);
    m_main.SelectImage(0, false);

    // The folder watcher is paused while the photo is replaced (called from the worker).
    std::mutex watcherLock;
    // Filled on the worker thread, hence the lock in the handler. The final comparison needs no
    // lock because the batch is over and the handler has been removed.
    std::vector<std::pair<QString, bool>> watcherCalls;
    SetSuspendWatcherHandler([&](const QString& path, bool resume) {
        std::lock_guard guard(watcherLock);
        watcherCalls.emplace_back(path, resume);
    });

    // The enabled state is worked out only here, from the current selection and orientation list,
    // so it has to follow both of them.
    m_module->UpdateActions();
    ASSERT_TRUE(m_module->ActionAutoRotate->isEnabled());
    m_module->ActionAutoRotate->trigger();
    // The trigger returns while the batch is still under way; checking the file at this point
    // would be too early.
    ASSERT_TRUE(m_module->IsBusy());
    ASSERT_TRUE(WaitForBatch());
    // The handler refers to locals of this test and must be gone before they are.
    SetSuspendWatcherHandler(nullptr);
    // False stands for the pause and true for the resume. The exact vector demands one pair for
    // the photo, in that order.
    EXPECT_EQ(watcherCalls, (std::vector<std::pair<QString, bool>>{{photo, false}, {photo, true}}));

    const QImage turned(photo);
    // Must hold before pixels are read, since the positions below lie outside a picture that was
    // not turned.
    ASSERT_EQ(turned.size(), QSize(32, 64));
    // The red top-left quarter is now at the top right: turned 90 degrees clockwise.
    EXPECT_TRUE(IsRed(turned.pixel(24, 8)));
    // A clockwise turn moves (x, y) to (31 - y, x). Red at x 0..31, y 0..15 thus lands at x
    // 16..31, y 0..31, which leaves both (8, 8) and (24, 40) blue.
    EXPECT_TRUE(IsBlue(turned.pixel(8, 8)));
    EXPECT_TRUE(IsBlue(turned.pixel(24, 40)));
    // The tag has to change along with the pixels. Had it stayed 6, a viewer that honours it would
    // turn the photo a second time.
    EXPECT_EQ(OrientationOf(photo), 1);

    // The page was told once, from the worker through the main thread, with the photo in place.
    ASSERT_EQ(m_page.Files, std::vector<QString>{photo});
    EXPECT_TRUE(m_page.OnMainThread);
    EXPECT_EQ(m_page.PhotoSizes.front(), QSize(32, 64));
    EXPECT_EQ(m_main.OrientationScans, 1);
    EXPECT_TRUE(m_module->GetPending().IsEmpty());
    // Nothing is left of the working copies.
    EXPECT_TRUE(NoWorkingCopiesLeft());
}

// Three batches run one after another, each awaited before the next, so the order of page messages
// is fixed. Orientation 6 asks for a clockwise quarter turn: turning right fulfils it, while
// turning left does not.
TEST_F(BatchRotation, TurnsByHandFixOrRemoveTheOrientation)
{
    const QString right = Photo("right.jpg", 6);
    const QString left = Photo("left.jpg", 6);
    const QString upright = Photo("upright.jpg");
    for (const QString& photo : {right, left, upright})
        m_main.AddPhoto(photo, m_server.get());
    m_main.AddOrientation(right, 6);
    m_main.AddOrientation(left, 6);

    m_main.SelectImage(0, false);
    m_module->ActionRotateRight->trigger();
    ASSERT_TRUE(WaitForBatch());
    m_main.SelectImage(1, false);
    m_module->ActionRotateLeft->trigger();
    ASSERT_TRUE(WaitForBatch());
    m_main.SelectImage(2, false);
    m_module->Transform(RotateNoneFlipX);
    ASSERT_TRUE(WaitForBatch());

    EXPECT_EQ(OrientationOf(right), 1);          // the upright turn by hand
    EXPECT_EQ(OrientationOf(left), std::nullopt); // any other turn removes the item
    // A left turn moves (x, y) to (y, 63 - x), so (8, 56) shows what was at (7, 8), inside the red
    // quarter.
    EXPECT_TRUE(IsRed(QImage(left).pixel(8, 56)));  // turned left: red at the bottom left
    const QImage mirrored(upright);
    // Mirroring moves x to 63 - x, so (56, 8) also comes from (7, 8).
    EXPECT_TRUE(IsRed(mirrored.pixel(56, 8)));   // mirrored: red at the top right
    EXPECT_EQ(m_page.Files, (std::vector<QString>{right, left, upright}));
    EXPECT_TRUE(m_main.Busy.empty());
}

TEST_F(BatchRotation, CancelLeavesThePhotosNotYetReplacedUntouched)
{
    std::vector<QString> photos;
    std::map<QString, QByteArray> before;
    for (int i = 0; i < 4; ++i) {
        photos.push_back(Photo(QStringLiteral("p%1.jpg").arg(i)));
        // The bytes are kept for each photo because the test does not assume which of the four is
        // replaced first.
        before[photos.back()] = FileBytes(photos.back());
        m_main.AddPhoto(photos.back(), m_server.get());
        m_main.SelectImage(i, true);
    }
    // The user cancels while the page is being told of the first photo.
    m_page.OnFile = [](const QString&) {
        const TAppProgressData progress = GetAppProgressData();
        // A failed ASSERT leaves only this lambda, not the test; the batch would then run on and
        // the count of page messages below would fail.
        ASSERT_TRUE(progress.OnCancel);
        progress.OnCancel(nullptr);
    };
    m_module->Transform(Rotate180FlipNone);
    ASSERT_TRUE(WaitForBatch());

    // The cancel takes effect before the second photo is replaced. The one already replaced is not
    // rolled back, which the loop checks by expecting changed bytes for it alone.
    ASSERT_EQ(m_page.Files.size(), 1u);
    for (const QString& photo : photos) {
        if (photo == m_page.Files.front())
            EXPECT_NE(FileBytes(photo), before[photo]);
        else
            EXPECT_EQ(FileBytes(photo), before[photo]) << photo.toStdString();
    }
    EXPECT_TRUE(NoWorkingCopiesLeft());
    EXPECT_TRUE(m_module->GetPending().IsEmpty());
}

TEST_F(BatchRotation, AFailedCopyLeavesThePhotoAsItWas)
{
    const QString photo = Photo("keep.jpg");
    const QByteArray before = FileBytes(photo);
    m_main.AddPhoto(photo, m_server.get());
    m_main.SelectImage(0, false);
    // Returning true makes the operation fail. Only entry copies are hit, so other file operations
    // still work.
    SetFileOpFaultHook([](TFileOp op, const QString&) { return op == TFileOp::CopyEntry; });

    m_module->Transform(Rotate90FlipNone);
    ASSERT_TRUE(WaitForBatch());
    SetFileOpFaultHook(nullptr);

    EXPECT_EQ(FileBytes(photo), before);
    // The page hears only of photos that were really replaced, so a failed copy sends no message.
    EXPECT_TRUE(m_page.Files.empty());
    EXPECT_TRUE(NoWorkingCopiesLeft());
}

TEST_F(BatchRotation, AFailedChangeEndsTheBatchWithoutReplacingAnyPhoto)
{
    const QString good = Photo("good.jpg");
    const QString broken = m_photos.filePath("broken.jpg");
    // The two bytes that open a JPEG, followed by plain text: the file looks like a photo by name
    // and start but can't be decoded. The space also ends the `\xD8` escape.
    test::WriteBytes(broken, QByteArray("\xFF\xD8 this is no picture"));
    const QByteArray goodBytes = FileBytes(good);
    m_main.AddPhoto(good, m_server.get());
    m_main.AddPhoto(broken, m_server.get());
    m_main.SelectImage(0, false);
    m_main.SelectImage(1, true);

    m_module->Transform(Rotate90FlipNone);
    ASSERT_TRUE(WaitForBatch());
    // The good photo comes first and could be turned by itself, yet it must stay identical:
    // replacing may begin only after the changes of the whole batch have succeeded.
    EXPECT_EQ(FileBytes(good), goodBytes);
    EXPECT_TRUE(m_page.Files.empty());
    EXPECT_TRUE(NoWorkingCopiesLeft());
    // The busy marks have to be released on the failure path as well.
    EXPECT_TRUE(m_main.Busy.empty());
}

// Working copies named by the bare file name alone would overwrite each other here. Different
// sizes and contents reveal a swap: 64x32 must become 32x64, and 40x20 must become 20x40.
TEST_F(BatchRotation, SameNamesInTwoFoldersKeepTheirOwnPictures)
{
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    const QString first = Photo("same.jpg");
    // The second photo is a plain blue picture of another size.
    const QString second = other.filePath("same.jpg");
    test::SaveImage(test::Filled(40, 20, qRgb(0, 0, 255)), second, "JPEG", 95);
    m_main.AddPhoto(first, m_server.get());
    m_main.AddPhoto(second, m_server.get());
    m_main.SelectImage(0, false);
    m_main.SelectImage(1, true);

    m_module->Transform(Rotate90FlipNone);
    ASSERT_TRUE(WaitForBatch());
    EXPECT_EQ(QImage(first).size(), QSize(32, 64));
    EXPECT_EQ(QImage(second).size(), QSize(20, 40));
    EXPECT_TRUE(IsBlue(QImage(second).pixel(10, 10)));
}

TEST_F(BatchRotation, FileIdentityIsCaseSensitive)
{
    // Needs a file system that tells case apart; elsewhere the next call would write over this
    // photo.
    const QString lower = Photo("case.jpg", 6);
    const QString upper = Photo("CASE.jpg");
    m_main.AddPhoto(lower, m_server.get());
    m_main.AddPhoto(upper, m_server.get());
    m_main.AddOrientation(lower, 6);
    m_main.SelectImage(1, false);

    // Only "case.jpg" is sideways: the upper-case photo offers no auto-rotation.
    m_module->UpdateActions();
    EXPECT_FALSE(m_module->ActionAutoRotate->isEnabled());
    // With false the call goes beyond the selection: only the upper-case photo is selected, yet
    // the lower-case one gets turned.
    m_module->AutoRotate(false);
    ASSERT_TRUE(WaitForBatch());
    EXPECT_EQ(QImage(lower).size(), QSize(32, 64));
    // The upper-case photo has no orientation entry, so it keeps its size. A lookup ignoring case
    // would have turned it too.
    EXPECT_EQ(QImage(upper).size(), QSize(64, 32));
    EXPECT_EQ(m_page.Files, std::vector<QString>{lower});
}

// --- Actions ---

TEST_F(BatchRotation, SettingAndClipboardModeShowAndEnableTheActions)
{
    const QString photo = Photo("a.jpg", 6);
    m_main.AddPhoto(photo, m_server.get());
    m_main.AddOrientation(photo, 6);

    // The order of the six values matters for the comparisons below: auto-rotate, left, right,
    // mirror horizontally, mirror vertically, 180.
    const auto visible = [this] {
        return std::vector<bool>{m_module->ActionAutoRotate->isVisible(),        m_module->ActionRotateLeft->isVisible(),
                                 m_module->ActionRotateRight->isVisible(),       m_module->ActionMirrorHorizontally->isVisible(),
                                 m_module->ActionMirrorVertically->isVisible(), m_module->ActionRotate180->isVisible()};
    };
    const std::vector<bool> all(6, true);
    const std::vector<bool> none(6, false);

    // Nothing selected: shown, the single-photo actions disabled.
    m_module->UpdateActions();
    EXPECT_EQ(visible(), all);
    EXPECT_FALSE(m_module->ActionRotateRight->isEnabled());
    EXPECT_FALSE(m_module->ActionAutoRotate->isEnabled());
    // Depends on the orientation list and not on the selection, so it is offered although nothing
    // is selected.
    EXPECT_TRUE(m_module->ActionAutoRotateAll->isEnabled());
    // There is no waiting change yet that it could carry out.
    EXPECT_FALSE(m_module->ActionExecuteTransformation->isEnabled());

    m_main.SelectImage(0, false);
    m_module->UpdateActions();
    for (QAction* action : {m_module->ActionRotateLeft, m_module->ActionRotateRight, m_module->ActionRotate180,
                            m_module->ActionMirrorHorizontally, m_module->ActionMirrorVertically,
                            m_module->ActionAutoRotate})
        EXPECT_TRUE(action->isEnabled()) << action->objectName().toStdString();

    // The setting is read on every update.
    m_host.Settings["allow_image_rotation"] = false;
    m_module->UpdateActions();
    EXPECT_EQ(visible(), none);
    // The setting hides the six actions of `visible` only; rotating all photos stays available.
    EXPECT_TRUE(m_module->ActionAutoRotateAll->isVisible());
    EXPECT_TRUE(m_module->ActionAutoRotateAll->isEnabled());

    // Switched back on, so that clipboard mode is the only cause of what follows.
    m_host.Settings["allow_image_rotation"] = true;
    m_host.ClipboardMode = true;
    m_module->UpdateActions();
    // Clipboard mode hides auto-rotate and the two quarter turns. The mirror actions and the half
    // turn stay visible but are disabled.
    EXPECT_EQ(visible(), (std::vector<bool>{false, false, false, true, true, true}));
    EXPECT_FALSE(m_module->ActionMirrorHorizontally->isEnabled());
    EXPECT_FALSE(m_module->ActionRotate180->isEnabled());

    // No view: nothing to work on.
    m_host.ClipboardMode = false;
    m_host.MainView = nullptr;
    m_module->UpdateActions();
    EXPECT_FALSE(m_module->ActionRotateRight->isEnabled());
    EXPECT_FALSE(m_module->ActionAutoRotateAll->isEnabled());
}

TEST_F(BatchRotation, ActionsCarryTheirNamesCaptionsAndShortcuts)
{
    struct Expect {
        QAction* Action;
        const char* Name;
        const char* Caption;
        // An empty sequence states that the action must have no shortcut; it does not skip the
        // check.
        QKeySequence Shortcut;
    };
    const std::vector<Expect> table = {
        {m_module->ActionAutoRotate, "ActionAutoRotate", "Auto-rotate", QKeySequence("Ctrl+Alt+A")},
        {m_module->ActionRotateLeft, "ActionRotateLeft", "Rotate left", QKeySequence("Ctrl+Alt+L")},
        {m_module->ActionRotateRight, "ActionRotateRight", "Rotate right", QKeySequence("Ctrl+Alt+R")},
        {m_module->ActionRotate180, "ActionRotate180", "Rotate 180", QKeySequence()},
        {m_module->ActionAutoRotateAll, "ActionAutoRotateAll", "Auto-rotate all photos", QKeySequence()},
        {m_module->ActionExecuteTransformation, "ActionExecuteTransformation", "OK", QKeySequence()},
        {m_module->ActionMirrorHorizontally, "ActionMirrorHorizontally", "Mirror horizontally", QKeySequence()},
        {m_module->ActionMirrorVertically, "ActionMirrorVertically", "Mirror vertically", QKeySequence()},
    };
    for (const Expect& e : table) {
        EXPECT_EQ(e.Action->objectName(), QString::fromLatin1(e.Name));
        EXPECT_EQ(e.Action->text(), QString::fromLatin1(e.Caption));
        EXPECT_EQ(e.Action->shortcut(), e.Shortcut) << e.Name;
    }
    EXPECT_EQ(m_module->ActionRotateLeft->toolTip(), QStringLiteral("Rotate photo counter-clockwise"));
    EXPECT_EQ(m_module->ActionRotateRight->toolTip(), QStringLiteral("Rotate photo clockwise"));
}

// --- Dialog mode ---

class DialogRotation : public BatchRotation {
protected:
    void SetUp() override
    {
        // The base set-up creates m_module, so it has to run before the dialog parts are attached.
        BatchRotation::SetUp();
        m_module->SetDialogView(&m_dialogView);
        m_module->SetDialogRecord(&m_record);
        m_module->SetNotifyWindow(&m_dialog);
    }

    // Adds the photos to the main grid, selects them all and lets Init carry them into the dialog
    // grid. Orientation entries are added to the main grid before this call, so that Init finds
    // them.
    void OpenDialog(const std::vector<QString>& photos)
    {
        for (const QString& photo : photos) {
            m_main.AddPhoto(photo, m_server.get());
            m_main.SelectImage(m_main.GetImageCount() - 1, true);
        }
        m_module->SetSourceView(&m_main);
        m_module->Init();
        // A failed ASSERT ends only this helper; the calling test goes on.
        ASSERT_EQ(m_dialogView.GetImageCount(), static_cast<int>(photos.size()));
    }

    TFakeGridView m_dialogView;
    TRotationDialogRecord m_record;
    TStubDialog m_dialog;
};

// The fixture attaches a dialog view but no source view. Init must then throw an error with a
// fixed code, tag and text, and FAIL covers the case that it returns normally.
TEST_F(DialogRotation, InitNeedsASourceView)
{
    try {
        m_module->Init();
        FAIL() << "no error";
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Code(), 1);
        EXPECT_EQ(e.Error().SourceTag, QByteArray("TBaseTransformations.Init"));
        EXPECT_EQ(e.Error().Detail, QByteArray("ActiveImageview not defined."));
    }
}

TEST_F(DialogRotation, InitShowsTheSelectionAndSetsTheHelp)
{
    const QString a = Photo("a.jpg", 8);
    const QString b = Photo("b.jpg");
    m_main.AddOrientation(a, 8);
    OpenDialog({a, b});

    EXPECT_EQ(m_dialogView.GetFileNames(true), (QStringList{a, b}));
    ASSERT_EQ(m_module->GetDialogImages()->Count(), 2);
    // The size is that of the stored pixels: orientation 8 asks for a quarter turn, but width and
    // height are not swapped.
    EXPECT_EQ(m_module->GetDialogImages()->GetItem(0)->Width, 64);
    EXPECT_EQ(m_module->GetDialogImages()->GetItem(0)->Height, 32);
    ASSERT_EQ(m_module->GetDialogOrientations()->Count(), 1);
    EXPECT_EQ(m_module->GetWorkFolder(), m_main.Folder);

    // Init itself puts the help callback into the record. Calling it must pass through the host as
    // exactly one action.
    ASSERT_TRUE(m_record.OnHelp);
    m_record.OnHelp();
    ASSERT_EQ(m_host.Actions.size(), 1u);
    EXPECT_EQ(m_host.Actions.front(), std::make_pair(9, QStringLiteral("52")));
}

TEST_F(DialogRotation, WithNothingSelectedTheWizardTakesEveryPhotoOfTheView)
{
    // The rotation bar opens the wizard on a folder where nothing is chosen yet: it shows the
    // folder's photos, not an empty grid.
    const QString a = Photo("a.jpg");
    const QString b = Photo("b.jpg");
    m_main.AddPhoto(a, m_server.get());
    m_main.AddPhoto(b, m_server.get());
    // OpenDialog is not used here because it selects each photo it adds.
    m_module->SetSourceView(&m_main);
    m_module->Init();
    EXPECT_EQ(m_dialogView.GetFileNames(true), (QStringList{a, b}));
    ASSERT_EQ(m_module->GetDialogImages()->Count(), 2);
}

TEST_F(DialogRotation, TwoChangesOfOnePhotoAreWrittenOnce)
{
    const QString photo = Photo("twice.jpg");
    const QByteArray before = FileBytes(photo);
    OpenDialog({photo});
    m_dialogView.SelectImage(0, false);

    m_module->Transform(Rotate90FlipNone);
    m_module->Transform(Rotate90FlipNone);

    // Both changes wait in one entry; the photo is untouched, its cell shows the preview copy.
    ASSERT_EQ(m_module->GetPending().Count(), 1);
    const TFileTransformationInfo* info = m_module->GetPending().GetItem(0);
    EXPECT_EQ(info->FileName, photo);
    ASSERT_EQ(info->Transformations.size(), 2u);
    EXPECT_EQ(FileBytes(photo), before);
    // The cell now names the preview copy instead of the photo; the link back to the photo is in
    // the pending entry.
    const QString preview = m_dialogView.NameAt(0);
    EXPECT_NE(preview, photo);
    EXPECT_TRUE(preview.startsWith(GetTempFolder()));
    EXPECT_EQ(QFileInfo(preview).fileName(), QStringLiteral("twice.jpg"));
    const QImage shown(preview);
    // The preview is a reduced copy, at most 100 pixels on its longer side, so only its shape is
    // compared and not its exact size.
    EXPECT_LE(std::max(shown.width(), shown.height()), 100);
    EXPECT_GT(shown.width(), shown.height()); // turned twice: landscape again
    EXPECT_EQ(m_dialogView.Selected, std::vector<int>{0}); // the selection survives
    m_module->UpdateActions();
    EXPECT_TRUE(m_module->ActionExecuteTransformation->isEnabled());

    // Count the copies that replace photos.
    std::vector<QString> copies;
    // Installed after the previews were made, so their files are not counted. Returning false lets
    // each operation go ahead; the hook only listens.
    SetFileOpFaultHook([&copies](TFileOp op, const QString& path) {
        if (op == TFileOp::CopyEntry)
            copies.push_back(path);
        return false;
    });
    m_module->ActionExecuteTransformation->trigger();
    ASSERT_TRUE(WaitForBatch());
    SetFileOpFaultHook(nullptr);

    // Both turns are applied before the photo is replaced, so two waiting changes cost one copy
    // and one page message.
    EXPECT_EQ(copies.size(), 1u);
    EXPECT_EQ(m_page.Files, std::vector<QString>{photo});
    const QImage turned(photo);
    ASSERT_EQ(turned.size(), QSize(64, 32));
    // A half turn moves (x, y) to (63 - x, 31 - y), so (56, 24) shows the old (7, 7), which was
    // red.
    EXPECT_TRUE(IsRed(turned.pixel(56, 24))); // turned 180: red at the bottom right
    EXPECT_TRUE(IsBlue(turned.pixel(8, 8)));
    // The dialog is asked to close.
    ASSERT_TRUE(WaitUntil([this] { return m_dialog.CloseRequests == 1; }, 5000));

    // The finished batch leaves the preview to EndDialog, which deletes the copy and empties the
    // dialog grid.
    m_module->EndDialog();
    EXPECT_FALSE(QFile::exists(preview));
    EXPECT_EQ(m_dialogView.GetImageCount(), 0);
}

TEST_F(DialogRotation, AutoRotateAllPreviewsTheSidewaysPhotosOnly)
{
    const QString sideways = Photo("s.jpg", 6);
    const QString plain = Photo("p.jpg");
    m_main.AddOrientation(sideways, 6);
    OpenDialog({sideways, plain});
    m_dialogView.SelectImage(1, false);

    // The mark is drawn for the sideways photo only, at the cell's bottom-right corner.
    m_module->AutoRotateMark = test::Filled(4, 4, qRgb(255, 0, 0));
    QImage canvas = test::Filled(20, 20, qRgb(255, 255, 255));
    {
        // The inner block ends the painter before the canvas is read.
        QPainter painter(&canvas);
        m_module->DrawAutoRotateMark(plain, QRect(0, 0, 20, 20), painter);
        m_module->DrawAutoRotateMark(sideways, QRect(0, 0, 20, 20), painter);
    }
    EXPECT_TRUE(IsRed(canvas.pixel(19, 19)));
    // A 4x4 mark in a 20x20 cell covers 16..19 in both directions. Pixel 16 is its first corner
    // and 15 must still be background, which fixes both place and size.
    EXPECT_TRUE(IsRed(canvas.pixel(16, 16)));
    EXPECT_EQ(canvas.pixel(15, 15), qRgb(255, 255, 255));

    m_module->UpdateActions();
    EXPECT_FALSE(m_module->ActionAutoRotate->isEnabled()); // the selected photo is upright
    EXPECT_TRUE(m_module->ActionAutoRotateAll->isEnabled());
    m_module->ActionAutoRotateAll->trigger();

    ASSERT_EQ(m_module->GetPending().Count(), 1);
    EXPECT_EQ(m_module->GetPending().GetItem(0)->FileName, sideways);
    EXPECT_EQ(m_module->GetPending().GetItem(0)->Transformations.front()->Value, Rotate90FlipNone);
    // The entry leaves the dialog's list once the photo is turned in the preview. That is why the
    // action below becomes disabled and a second run can't turn the photo again.
    EXPECT_EQ(m_module->GetDialogOrientations()->Count(), 0);
    EXPECT_EQ(m_dialogView.NameAt(1), plain);
    EXPECT_EQ(m_dialogView.Selected, std::vector<int>{1});
    m_module->UpdateActions();
    EXPECT_FALSE(m_module->ActionAutoRotateAll->isEnabled());

    // Once turned the mark is gone.
    QImage after = test::Filled(20, 20, qRgb(255, 255, 255));
    {
        QPainter painter(&after);
        m_module->DrawAutoRotateMark(m_dialogView.NameAt(0), QRect(0, 0, 20, 20), painter);
    }
    EXPECT_EQ(after.pixel(19, 19), qRgb(255, 255, 255));
}

// With photos and previews both below the temporary folder, a clean-up that went by location would
// delete the user's files. The module has to remember which copies it made.
TEST_F(DialogRotation, EndDialogDeletesOnlyItsOwnPreviewCopies)
{
    // The user's photos live in the program's temporary folder itself.
    const QString tempFolder = GetTempFolder();
    // The slash is cut off because Photo adds its own.
    const QString turned = Photo("turned.jpg", 0, ExcludeTrailingSlash(tempFolder));
    const QString untouched = Photo("untouched.jpg", 0, ExcludeTrailingSlash(tempFolder));
    const QByteArray turnedBytes = FileBytes(turned);
    const QByteArray untouchedBytes = FileBytes(untouched);
    OpenDialog({turned, untouched});
    m_dialogView.SelectImage(0, false);

    m_module->Transform(Rotate90FlipNone);
    const QString preview = m_dialogView.NameAt(0);
    // The preview keeps the bare name of the photo, so it needs a folder of its own; otherwise
    // writing it would replace the photo.
    ASSERT_NE(preview, turned);
    ASSERT_TRUE(QFile::exists(preview));
    EXPECT_EQ(FileBytes(turned), turnedBytes); // the preview never overwrites the photo

    // Cancelled: nothing reaches the photos, not even with a later batch.
    m_module->EndDialog();
    EXPECT_FALSE(QFile::exists(preview));
    EXPECT_EQ(FileBytes(turned), turnedBytes);
    EXPECT_EQ(FileBytes(untouched), untouchedBytes);
    EXPECT_TRUE(m_module->GetPending().IsEmpty());
    // After EndDialog the list is gone altogether, not just empty, so callers have to expect null.
    EXPECT_EQ(m_module->GetDialogImages(), nullptr);
    EXPECT_TRUE(m_module->GetWorkFolder().isEmpty());
    EXPECT_FALSE(m_module->IsDialogMode());
}

// Destroys the module while its batch is running, as when the program closes early. The destructor
// must let the worker finish and then remove the previews, without a prior EndDialog.
TEST_F(DialogRotation, ModuleGoneDuringABatchWaitsForIt)
{
    std::vector<QString> photos;
    for (int i = 0; i < 3; ++i)
        photos.push_back(Photo(QStringLiteral("d%1.jpg").arg(i)));
    OpenDialog(photos);
    for (int i = 0; i < 3; ++i)
        m_dialogView.SelectImage(i, true);
    m_module->Transform(Rotate180FlipNone);
    const QString preview = m_dialogView.NameAt(0);
    m_module->ExecuteTransformation();
    // Makes sure that the reset below really meets a running batch.
    ASSERT_TRUE(m_module->IsBusy());
    // The worker may be waiting for the page right now: the module serves it while it waits.
    m_module.reset();
    EXPECT_FALSE(QFile::exists(preview));
    // Only existence is checked, because the test does not settle how many photos were turned by
    // then. What counts is that none is lost halfway through its replacement.
    for (const QString& photo : photos)
        EXPECT_TRUE(QFile::exists(photo));
}

} // namespace
} // namespace woc
