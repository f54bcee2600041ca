/*
 * Runs whole imports on the real copy thread, from a folder tree that plays a memory card and from
 * in-memory cameras, and checks which files land in the target and under which names. The first
 * tests drive the thread directly through Run; the later ones go through the factory, which also
 * puts a progress dialog into the parent window. End handlers and progress values reach the test
 * through the event loop, so each test waits with WaitUntil before it looks at results. The camera
 * tests replace the global backend factory and must put it back.
 */
#include "browser/devices/file_copy_thread.h"
#include "app/core/language_texts.h"
#include "browser/devices/progress_dialog.h"
#include "browser/devices/system_acquisition.h"
#include "common/test_util.h"
#include "foundation/files/path_macros.h"
#include "fake_acquisition.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace woc {
namespace {

// Returns void because the ASSERT macros need it. A failed ASSERT leaves this helper alone, not
// the test that called it.
void Write(const QString& path, const QByteArray& bytes)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Lists plain files sorted by name with capitals first, which is the order the expected lists are
// written in: "IMG_0001 - Copy.JPG" before "IMG_0001.JPG", as a space sorts before a dot. A folder
// that does not exist gives an empty list.
QStringList Names(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// A memory card: the same name in two folders, other types, a folder deeper than the import
// looks, and links to a file and a folder outside the card.
class FileCopyThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Temp.isValid());
        Write(Card("DCIM/100/IMG_0001.JPG"), "one");
        Write(Card("DCIM/101/IMG_0001.JPG"), "two");
        Write(Card("DCIM/101/scan.tif"), "tif");
        Write(Card("DCIM/101/a/b/deep.jpg"), "deep");
        Write(Temp.path() + "/outside/secret.jpg", "secret");
        // This link has a .jpg name and lies beside a wanted picture, so the masks and the depth
        // would both let it in.
        ASSERT_TRUE(QFile::link(Temp.path() + "/outside/secret.jpg", Card("DCIM/100/link.jpg")));
        ASSERT_TRUE(QFile::link(Temp.path() + "/outside", Card("DCIM/outside")));
    }
    // Without an argument this gives the card's root with a slash at its end.
    QString Card(const QString& relative = {}) const { return Temp.path() + "/card/" + relative; }
    QString Target() const { return Temp.path() + "/target/imported"; }

    // Runs one import to its end; the result.
    bool Run(const TFileCopyInfo& info, const TDevCheckRecord& record, bool cancelFirst = false)
    {
        // The end handler sets both values and the wait below watches the first, so they must
        // outlive the thread declared after them.
        bool ended = false;
        bool result = false;
        TFileCopyThread thread(info, record, [&](IFileCopyThread* done) {
            ended = true;
            result = done->GetResult();
        });
        // Cancelling before the start makes the outcome certain; a cancel sent to a running thread
        // could come after the last picture.
        if (cancelFirst)
            thread.Cancel();
        thread.start();
        EXPECT_TRUE(test::WaitUntil([&] { return ended; }, 20000));
        return result;
    }

    QTemporaryDir Temp;
};

TEST_F(FileCopyThreadTest, ADriveGivesItsPicturesOfTheWantedTypesUnderFreeNames)
{
    struct Case {
        const char* name;
        QStringList masks;
        int depth;
        int operation;
        QStringList expected;
        bool sourcesStay;
    };
    // The cases share one card, so the move must stay last: it takes the sources away. Masks match
    // in any letter case, as "jpg" finds IMG_0001.JPG and "TIF" finds scan.tif. Depth 1 from the
    // card's root reaches DCIM/100 and DCIM/101 but not DCIM/101/a/b, which needs the 99.
    // Operation 2 copies and 1 moves.
    const Case cases[] = {
        {"copy, one level below", {"JPG"}, 1, 2, {"IMG_0001 - Copy.JPG", "IMG_0001.JPG"}, true},
        {"no types: JPG", {}, 1, 2, {"IMG_0001 - Copy.JPG", "IMG_0001.JPG"}, true},
        {"all levels, two types", {"jpg", "TIF"}, 99, 2, {"IMG_0001 - Copy.JPG", "IMG_0001.JPG", "deep.jpg", "scan.tif"}, true},
        {"move", {"JPG"}, 1, 1, {"IMG_0001 - Copy.JPG", "IMG_0001.JPG"}, false},
    };
    for (const Case& c : cases) {
        // Files left from the case before would push the new ones to other free names. Removing a
        // folder that does not exist counts as success, so the first case passes too.
        ASSERT_TRUE(QDir(Temp.path() + "/target").removeRecursively());
        TFileCopyInfo info;
        // The target is given with a closing slash here and without one in other tests; both forms
        // must work.
        info.Target = Target() + "/";
        info.Masks = c.masks;
        info.Depth = c.depth;
        info.Operation = c.operation;
        TDevCheckRecord record;
        record.DrivePath = Card().toUtf8();
        EXPECT_TRUE(Run(info, record)) << c.name;
        EXPECT_EQ(Names(Target()), c.expected) << c.name;
        EXPECT_EQ(QFile::exists(Card("DCIM/100/IMG_0001.JPG")), c.sourcesStay) << c.name;
        // The link's target never comes in.
        EXPECT_FALSE(QFile::exists(Target() + "/link.jpg")) << c.name;
        // DCIM/outside/secret.jpg would lie no deeper than the pictures in DCIM/100, so what keeps
        // it out is that the linked folder is not entered.
        EXPECT_FALSE(QFile::exists(Target() + "/secret.jpg")) << c.name;
        // This matters most for the move, which must not take away a file outside the card through
        // a link.
        EXPECT_TRUE(QFile::exists(Temp.path() + "/outside/secret.jpg")) << c.name;
    }
}

TEST_F(FileCopyThreadTest, NothingIsCopiedWithoutTargetOrSource)
{
    TFileCopyInfo info;
    TDevCheckRecord record;
    record.DrivePath = Card().toUtf8();
    EXPECT_FALSE(Run(info, record)) << "no target";
    info.Target = Target();
    // The target is valid by now, so the empty record alone makes this import fail.
    EXPECT_FALSE(Run(info, TDevCheckRecord())) << "no source";
    // A plain file stands where the target's parent folder would have to be, so the folder cannot
    // be created.
    Write(Temp.path() + "/file", "x");
    info.Target = Temp.path() + "/file/sub";
    EXPECT_FALSE(Run(info, record)) << "a target that cannot be made";
}

TEST_F(FileCopyThreadTest, TheTwoSameNamesKeepTheirOwnContents)
{
    TFileCopyInfo info;
    info.Target = Target() + "/";
    info.Depth = 99;
    info.ShellFlags = 136;
    info.Operation = 2;
    TDevCheckRecord record;
    record.DrivePath = Card().toUtf8();
    ASSERT_TRUE(Run(info, record));
    QFile first(Target() + "/IMG_0001.JPG");
    QFile second(Target() + "/IMG_0001 - Copy.JPG");
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    // Folder 100 is taken before 101, so its picture keeps the plain name and the one from 101
    // gets the " - Copy".
    EXPECT_EQ(first.readAll(), "one");
    EXPECT_EQ(second.readAll(), "two");
    // A second import of the same card renames again; nothing is overwritten.
    ASSERT_TRUE(Run(info, record));
    // Each run brings three files: the two IMG_0001 and deep.jpg. With no masks given scan.tif
    // stays out, so two runs make 3 + 3 = 6.
    EXPECT_EQ(Names(Target()).size(), 6);
}

TEST_F(FileCopyThreadTest, ACameraImportSucceedsOnlyWhenItWroteItsPicturesFromTheNamedDevice)
{
    std::vector<test::FakeDevice> devices{
        test::FakeCamera("gphoto2:usb:001,003:Nikon", {test::FakeDevicePicture("NIK_1", "n")}),
        test::FakeCamera("gphoto2:usb:001,004:Canon",
                         {test::FakeFolder("DCIM", {test::FakeDevicePicture("IMG_1", "a"), test::FakeDevicePicture("IMG_2", "b")})}),
        test::FakeCamera("gphoto2:usb:001,005:Scanner", {test::FakeDevicePicture("RAW_1", "r", WiaImgFmtTIFF())}),
    };
    // The list is captured by reference and each import makes a new backend from it, so emptying
    // the list further down changes what the next import finds.
    SetAcquisitionBackendFactory([&] { return std::make_unique<test::FakeBackend>(devices); });
    struct Case {
        const char* name;
        QByteArray id;
        int operation;
        bool cancelFirst;
        bool expected;
        QStringList files;
    };
    // The record holds a part of the device's id: "001,004" is found inside
    // "gphoto2:usb:001,004:Canon", and the Nikon listed before it must not be taken. The camera
    // names its items without an extension; the import adds .jpg. A run that writes no picture
    // counts as failed, as with the scanner, which offers TIFF data only.
    const Case cases[] = {
        {"the named camera", "001,004", 2, false, true, {"IMG_1.jpg", "IMG_2.jpg"}},
        {"a move still copies", "001,004", 1, false, true, {"IMG_1.jpg", "IMG_2.jpg"}},
        {"an id no device holds", "sony", 2, false, false, {}},
        {"no id at all", "", 2, false, false, {}},
        {"a cancel before the first picture", "001,004", 2, true, false, {}},
        {"nothing written (no JPEG data)", "001,005", 2, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this a failing case could pass on the files of the one before.
        QDir(Target()).removeRecursively();
        TFileCopyInfo info;
        info.Target = Target();
        info.Operation = c.operation;
        TDevCheckRecord record;
        record.DeviceID = c.id;
        EXPECT_EQ(Run(info, record, c.cancelFirst), c.expected);
        EXPECT_EQ(Names(Target()), c.files);
    }
    // The factory still works but now offers a backend with no devices.
    devices.clear();
    TFileCopyInfo info;
    info.Target = Target();
    TDevCheckRecord record;
    record.DeviceID = "001,004";
    EXPECT_FALSE(Run(info, record)) << "no device";
    // The factory is global and refers to this test's local list, so it has to be taken back
    // before the list goes.
    SetAcquisitionBackendFactory({});
}

TEST_F(FileCopyThreadTest, ACameraImportShowsItsProgressAndTheDialogCancelsIt)
{
    std::vector<test::FakeDevice> devices{test::FakeCamera(
        "cam-1", {test::FakeDevicePicture("IMG_1", "a"), test::FakeDevicePicture("IMG_2", "b"), test::FakeDevicePicture("IMG_3", "c")})};
    // The copy thread waits at its start until the test lets it go, so a cancel can come first.
    QSemaphore go;
    SetAcquisitionBackendFactory([&] {
        // Runs on the copy thread and holds it here until the test releases the semaphore, before
        // it has seen a device.
        go.acquire();
        return std::make_unique<test::FakeBackend>(devices);
    });
    QWidget window;
    TFileCopyInfo info;
    info.Target = Target();
    info.SourceName = "Canon";
    TDevCheckRecord record;
    record.DeviceID = "cam-1";

    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "to the end");
        QDir(Target()).removeRecursively();
        bool ended = false;
        bool result = true;
        std::unique_ptr<IFileCopyThread> thread;
        TProgressDialog* dialog = nullptr;
        thread = MakeFileCopyThreadFactory()(info, record, &window, [&](IFileCopyThread* done) {
            ended = true;
            result = done->GetResult();
        });
        // The factory makes the dialog a child of the window it is given, and it is there as soon
        // as the call returns.
        dialog = window.findChild<TProgressDialog*>();
        // The assertion below leaves the test when there is no dialog; without this release the
        // copy thread would then wait for good.
        if (dialog == nullptr)
            go.release();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->windowTitle(), "Kopieren von Canon");
        EXPECT_EQ(dialog->Line(1), "Kopiervorgang wird vorbereitet");
        // Each picture's values, read off the dialog just after it has taken them (the
        // connections run in the order made, each picture's after the dialog's).
        QString lastLine1, lastLine2;
        int lastPosition = 0, lastTotal = 0, seen = 0;
        // Becomes null by itself when the dialog is deleted, which the end of the round checks.
        QPointer<TProgressDialog> watched(dialog);
        // The factory returns the interface, while the signal belongs to the concrete class, hence
        // the cast. With the window as context and a queued connection the handler runs on the
        // main thread.
        QObject::connect(static_cast<TFileCopyThread*>(thread.get()), &TFileCopyThread::Progress, &window,
                         [&](const QString&, int, int) {
                             ASSERT_FALSE(watched.isNull());
                             ++seen;
                             lastLine1 = watched->Line(1);
                             lastLine2 = watched->Line(2);
                             lastPosition = watched->Position;
                             lastTotal = watched->Total;
                         }, Qt::QueuedConnection);
        if (cancel) {
            // The copy thread is still held at the semaphore, so the cancel surely comes before
            // the first picture: no file and no progress value may follow.
            dialog->Cancel();
            EXPECT_EQ(dialog->Line(1), "Der Vorgang wird beendet");
        }
        go.release();
        ASSERT_TRUE(test::WaitUntil([&] { return ended; }, 20000));
        EXPECT_EQ(result, !cancel);
        if (cancel) {
            EXPECT_TRUE(Names(Target()).isEmpty());
            EXPECT_EQ(seen, 0);
        } else {
            EXPECT_EQ(Names(Target()).size(), 3);
            EXPECT_EQ(seen, 3);
            EXPECT_EQ(lastLine1, "IMG_3");
            EXPECT_EQ(lastLine2, QStringLiteral("Von \"Canon\" nach \"%1\"").arg(Target()));
            // Position counts finished pictures: the third of three leaves it equal to the total.
            EXPECT_EQ(lastPosition, 3);
            EXPECT_EQ(lastTotal, 3);
        }
        // The dialog goes with the end of the thread.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(watched.isNull());
        thread.reset();
    }
    SetAcquisitionBackendFactory({});
}

TEST_F(FileCopyThreadTest, TheHandlersFactoryStartsTheThreadAndReportsItsEnd)
{
    TFileCopyInfo info;
    info.Target = Target();
    info.Masks = {"JPG"};
    // Depth 0 from DCIM still reaches the pictures in 100 and 101, one folder down.
    info.Depth = 0;
    info.Operation = 2;
    TDevCheckRecord record;
    record.DrivePath = Card("DCIM").toUtf8();
    bool ended = false;
    bool result = false;
    // A card's import shows its progress too, named by the card's folder, one step per picture.
    // The end handler comes after the pictures' values have reached the dialog and before it goes.
    QWidget window;
    QString last;
    std::unique_ptr<IFileCopyThread> thread =
        MakeFileCopyThreadFactory()(info, record, &window, [&](IFileCopyThread* done) {
            ended = true;
            result = done->GetResult();
            // The dialog is looked up inside the end handler because it still exists there, and
            // its last values can be read.
            if (const TProgressDialog* shown = window.findChild<TProgressDialog*>())
                last = QStringLiteral("%1 %2/%3").arg(shown->Line(1)).arg(shown->Position).arg(shown->Total);
        });
    ASSERT_NE(thread, nullptr);
    QPointer<TProgressDialog> dialog = window.findChild<TProgressDialog*>();
    ASSERT_FALSE(dialog.isNull());
    // The info holds no source name here, so the title falls back to the drive path in the
    // platform's own spelling.
    EXPECT_EQ(dialog->windowTitle(), "Kopieren von " + QDir::toNativeSeparators(Card("DCIM")));
    ASSERT_TRUE(test::WaitUntil([&] { return ended; }, 20000));
    EXPECT_TRUE(result);
    EXPECT_EQ(Names(Target()), (QStringList{"IMG_0001 - Copy.JPG", "IMG_0001.JPG"}));
    // The second picture was written as "IMG_0001 - Copy.JPG", yet the dialog shows the name it
    // has on the card.
    EXPECT_EQ(last, "IMG_0001.JPG 2/2");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull()) << "the dialog goes with the end of the import";
}

// The progress window speaks the customer's language: with the shipped English texts a card's
// import reads English from its first line to the last, none of the built-in German left.
TEST_F(FileCopyThreadTest, TheProgressWindowReadsTheLanguageTexts)
{
    QString folder;
    RegisterPathMacro(folder, QStringLiteral("{Data}"), QDir::cleanPath(test::FixturePath(QStringLiteral("../../data"))));
    ClearLanguageTexts();
    LoadLanguageTexts(QStringLiteral("Texts.dat"));
    // Texts and path macros are global. The guard clears them even when an assertion leaves the
    // test early, so other tests find the built-in German again.
    const auto cleanUp = qScopeGuard([] {
        ClearLanguageTexts();
        ClearPathMacros();
    });
    TFileCopyInfo info;
    info.Target = Target();
    info.Masks = {"JPG"};
    info.Depth = 0;
    TDevCheckRecord record;
    record.DrivePath = Card("DCIM").toUtf8();
    const QString card = QDir::toNativeSeparators(Card("DCIM"));
    QWidget window;
    bool ended = false;
    QString from;
    std::unique_ptr<IFileCopyThread> thread =
        MakeFileCopyThreadFactory()(info, record, &window, [&](IFileCopyThread*) {
            ended = true;
            if (const TProgressDialog* shown = window.findChild<TProgressDialog*>())
                from = shown->Line(2);
        });
    const TProgressDialog* dialog = window.findChild<TProgressDialog*>();
    ASSERT_NE(dialog, nullptr);
    // Read before the pictures' values arrive (they come queued, on this thread).
    EXPECT_EQ(dialog->windowTitle(), "Copying from " + card);
    EXPECT_EQ(dialog->Line(1), "Preparing to copy");
    EXPECT_EQ(dialog->CancelMessage, "The copying is being stopped");
    ASSERT_TRUE(test::WaitUntil([&] { return ended; }, 20000));
    EXPECT_EQ(from, QStringLiteral("From \"%1\" to \"%2\"").arg(card, Target()));
}

} // namespace
} // namespace woc
