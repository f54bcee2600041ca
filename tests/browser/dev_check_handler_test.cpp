/*
 * Checks the exchange between a detector of plugged-in devices and the handler that receives its
 * news, from the bytes of a record up to the real detector program when WOC_DEVCHECK is defined.
 * Both sides talk over local sockets in frames of a code and a payload: an announcement carries
 * the sender's socket name, a record frame one encoded device record, and a close frame ends the
 * detector. Sockets live in temporary folders, and results are awaited with WaitUntil because they
 * arrive through the event loop. The backend factory and the folder tree's callbacks are shared by
 * the whole process, so a test that sets them must clear them before it ends.
 */
#include "browser/devices/camera_folder.h"
#include "browser/devices/dev_check_handler.h"
#include "browser/folders/folder_tree.h"
#include "browser/devices/device_change.h"
#include "browser/devices/system_acquisition.h"
#include "common/test_util.h"
#include "fake_acquisition.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QStorageInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>

namespace woc {
namespace {

TEST(DevCheckRecordTest, RoundTripsWithFullShortStrings)
{
    TDevCheckRecord r;
    // 255 is the longest text a one-byte length can describe, so this field is filled to its last
    // byte.
    r.DrivePath = QByteArray(255, 'p');
    r.DeviceID = "gphoto2:usb:001,004:Canon";
    r.EventCode = 0x8000;
    r.DeviceType = 2;
    r.FileTypes = "JPG|TIF";
    const QByteArray bytes = EncodeDevCheckRecord(r);
    // The size is the sum of three short strings of 256 bytes (a length byte and 255 characters)
    // and two four-byte numbers: 3 * 256 + 2 * 4 = 776.
    ASSERT_EQ(bytes.size(), 776);
    // Without the cast a signed char would give -1 here instead of 255.
    EXPECT_EQ(static_cast<uint8_t>(bytes[0]), 255);
    // Both numbers are stored with the low byte first, behind the two strings that fill bytes 0 to
    // 511: 0x8000 becomes 00 80 00 00 and 2 becomes 02 00 00 00.
    EXPECT_EQ(bytes.mid(512, 8).toHex(), QByteArray("0080000002000000"));
    // The file types start at 520 with their length. The hex escape ends before J, which is no hex
    // digit, so the literal is the byte 7 followed by seven characters.
    EXPECT_EQ(bytes.mid(520, 8), QByteArray("\x07JPG|TIF", 8));
    TDevCheckRecord back;
    ASSERT_TRUE(DecodeDevCheckRecord(bytes, back));
    EXPECT_EQ(back.DrivePath, r.DrivePath);
    EXPECT_EQ(back.DeviceID, r.DeviceID);
    EXPECT_EQ(back.EventCode, r.EventCode);
    EXPECT_EQ(back.DeviceType, r.DeviceType);
    EXPECT_EQ(back.FileTypes, r.FileTypes);
    // A longer field is cut to what a short string holds.
    r.DrivePath = QByteArray(300, 'q');
    ASSERT_TRUE(DecodeDevCheckRecord(EncodeDevCheckRecord(r), back));
    EXPECT_EQ(back.DrivePath, QByteArray(255, 'q'));
    // Only the exact size is decoded: nothing at all, one byte short and one byte long are all
    // turned down, even though the content is plain zeros.
    for (int size : {0, 775, 777}) {
        SCOPED_TRACE(size);
        EXPECT_FALSE(DecodeDevCheckRecord(QByteArray(size, '\0'), back));
    }
}

TEST(DevCheckRecordTest, KindsAndPictureTypes)
{
    struct Kind {
        QByteArray drive, device;
        int kind;
    };
    // The drive path decides first: with it the kind is 1 whether or not a device is named. A
    // device alone gives 2, and a record with neither gives 99.
    for (const Kind& k : {Kind{"/media/c", "cam", 1}, Kind{"/media/c", "", 1}, Kind{"", "cam", 2}, Kind{"", "", 99}}) {
        TDevCheckRecord r;
        r.DrivePath = k.drive;
        r.DeviceID = k.device;
        EXPECT_EQ(GetDeviceRecordKind(r), k.kind) << k.drive.constData() << "|" << k.device.constData();
    }
    EXPECT_EQ(SplitFileTypes("JPG|TIF"), (QStringList{"JPG", "TIF"}));
    // No types at all means JPG, which is why the empty text also counts as valid below.
    EXPECT_EQ(SplitFileTypes(""), QStringList{"JPG"});
    struct Types {
        QByteArray text;
        bool valid;
    };
    // Upper and lower case and digits pass, and JPEG2000 shows that eight characters still fit
    // while the nine of 123456789 do not. Wildcards, blanks, path characters and an empty part
    // after a bar are refused, so a type can be put into a file name pattern without widening it.
    for (const Types& t : {Types{"", true}, Types{"JPG", true}, Types{"jpg|Tif|JPEG2000", true}, Types{"J*G", false},
                           Types{"JPG|", false}, Types{"123456789", false}, Types{"../x", false}, Types{"JP G", false}}) {
        SCOPED_TRACE(t.text.constData());
        EXPECT_EQ(AreFileTypesValid(t.text), t.valid);
    }
}

TEST(DevCheckFrameTest, FramesSplitAtTheirLengthsAndOversizedOnesAreBad)
{
    // Two frames back to back, with the last five bytes held back, as a socket may deliver them:
    // the first frame is whole, the second lacks the end of its payload.
    QByteArray stream = EncodeDevCheckFrame(1037, "abc") + EncodeDevCheckFrame(74, QByteArray(776, 'r'));
    QByteArray tail = stream.right(5);
    QByteArray buffer = stream.left(stream.size() - 5);
    uint32_t code = 0;
    QByteArray payload;
    bool bad = false;
    ASSERT_TRUE(TakeDevCheckFrame(buffer, code, payload, bad));
    EXPECT_EQ(code, 1037u);
    EXPECT_EQ(payload, QByteArray("abc"));
    // False with bad unset means "wait for more". The partial frame has to stay in the buffer,
    // because the tail appended below completes it.
    EXPECT_FALSE(TakeDevCheckFrame(buffer, code, payload, bad)) << "incomplete";
    EXPECT_FALSE(bad);
    buffer += tail;
    ASSERT_TRUE(TakeDevCheckFrame(buffer, code, payload, bad));
    EXPECT_EQ(payload.size(), 776);
    EXPECT_TRUE(buffer.isEmpty());
    QByteArray huge = EncodeDevCheckFrame(74, {});
    // Raises the length that follows the four-byte code, so a frame without payload now claims at
    // least 65535 bytes.
    huge[4] = '\xff';
    huge[5] = '\xff';
    // An oversized length is reported at once through bad, not treated as incomplete; otherwise a
    // reader would go on collecting bytes for a frame it will not accept.
    EXPECT_FALSE(TakeDevCheckFrame(huge, code, payload, bad));
    EXPECT_TRUE(bad);
}

// A detector stand-in on its socket: counts connections and collects the frames it receives; it
// can also connect to the handler and send frames, as the detector program does.
class FakeDetector : public QObject {
public:
    explicit FakeDetector(const QString& name)
    {
        Server.listen(name);
        connect(&Server, &QLocalServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting connections, so the loop
            // takes them until none is left.
            while (QLocalSocket* s = Server.nextPendingConnection()) {
                ++Connections;
                connect(s, &QLocalSocket::readyRead, this, [this, s] {
                    // A read may end in the middle of a frame or hold several. The bytes are
                    // therefore collected first, and the loop takes out every complete frame and
                    // leaves the rest for the next read.
                    Buffer += s->readAll();
                    uint32_t code = 0;
                    QByteArray payload;
                    bool bad = false;
                    while (TakeDevCheckFrame(Buffer, code, payload, bad))
                        Frames.push_back({code, payload});
                });
            }
        });
    }
    int Count(uint32_t code) const
    {
        int n = 0;
        for (const auto& f : Frames)
            n += f.first == code ? 1 : 0;
        return n;
    }

    QLocalServer Server;
    int Connections = 0;
    // Shared by all connections, so it works as long as two peers do not send parts of frames at
    // the same time.
    QByteArray Buffer;
    std::vector<std::pair<uint32_t, QByteArray>> Frames;
};

class DevCheckHandlerTest : public ::testing::Test {
protected:
    DevCheckHandlerTest()
    {
        Endpoints.HandlerSocket = Dir.path() + "/handler";
        Endpoints.DetectorSocket = Dir.path() + "/detector";
        Endpoints.DetectorProgram = Dir.path() + "/programs/devcheck";
        // Notes the call and reports that nothing was started, so a test sees what the handler
        // would launch without a process coming to life.
        Endpoints.StartProgram = [this](const QString& program, const QStringList& args) {
            Started.push_back({program, args});
            return false;
        };
        // One fixed mount point makes the handler's check of drive paths independent of what is
        // mounted on the machine running the tests.
        Endpoints.IsMountPoint = [](const QString& path) { return path == QStringLiteral("/media/u/CARD"); };
    }
    // Connects to the handler as the detector does and sends the frames.
    std::unique_ptr<QLocalSocket> Send(const QByteArray& frames)
    {
        auto socket = std::make_unique<QLocalSocket>();
        socket->connectToServer(Endpoints.HandlerSocket);
        EXPECT_TRUE(socket->waitForConnected(5000));
        socket->write(frames);
        socket->flush();
        // The caller has to hold on to the socket while the handler reads: destroying it ends the
        // connection.
        return socket;
    }
    // Fills in the event code and device type, which the handler tests do not vary, and returns
    // the encoded 776 bytes ready to be a frame's payload.
    static QByteArray Record(const QByteArray& drive, const QByteArray& types, const QByteArray& device = {})
    {
        TDevCheckRecord r;
        r.DrivePath = drive;
        r.DeviceID = device;
        r.EventCode = 0x8000;
        r.DeviceType = 2;
        r.FileTypes = types;
        return EncodeDevCheckRecord(r);
    }

    QTemporaryDir Dir;
    TDevCheckEndpoints Endpoints;
    std::vector<std::pair<QString, QStringList>> Started;
};

TEST_F(DevCheckHandlerTest, SetActiveContactsOnceClosesAndReconnects)
{
    // Listening before the handler is activated, so the handler finds a running detector and has
    // no reason to start the program.
    FakeDetector detector(Endpoints.DetectorSocket);
    TDevCheckHandler handler(Endpoints);
    handler.SetActive(1);
    // Repeating the same state must not contact the detector again; the counts of one announcement
    // and one connection below would show it.
    handler.SetActive(1);
    ASSERT_TRUE(test::WaitUntil([&] { return detector.Count(kDevCheckFrameAnnounce) == 1; }));
    EXPECT_EQ(detector.Connections, 1);
    // The announcement carries the handler's own socket name, which is what a detector needs to
    // connect back.
    EXPECT_EQ(detector.Frames[0].second, handler.HandlerName().toUtf8());
    handler.SetActive(2); // another running state: only stored
    EXPECT_EQ(handler.State, 2);

    // State 0 sends the close frame and forgets the detector, so the next activation has to
    // introduce the handler afresh.
    handler.SetActive(0);
    ASSERT_TRUE(test::WaitUntil([&] { return detector.Count(kDevCheckFrameClose) == 1; }));
    EXPECT_FALSE(handler.IsDetectorKnown());

    handler.SetActive(1);
    ASSERT_TRUE(test::WaitUntil([&] { return detector.Count(kDevCheckFrameAnnounce) == 2; }));
    // Two connections for three frames: the close went over the first connection, and only the
    // second announcement opened a new one.
    EXPECT_EQ(detector.Connections, 2);
    EXPECT_TRUE(Started.empty()) << "a running detector is not started again";
}

TEST_F(DevCheckHandlerTest, WithoutADetectorItsProgramIsStartedByItsAbsolutePath)
{
    // A "devcheck" in the current folder must never be the one that runs.
    QDir().mkpath(Dir.path() + "/cwd");
    // A decoy with the detector's name. The current folder belongs to the whole process, so it is
    // put back after the handler's block.
    test::WriteFile(Dir.path() + "/cwd/devcheck", "#!/bin/sh\ntouch ran\n");
    const QString before = QDir::currentPath();
    QDir::setCurrent(Dir.path() + "/cwd");
    {
        TDevCheckHandler handler(Endpoints);
        handler.SetActive(1);
        // Nobody listens on the detector's socket here, so SetActive turns to StartProgram before
        // it returns and no waiting is needed.
        ASSERT_EQ(Started.size(), 1u);
        EXPECT_EQ(Started[0].first, Endpoints.DetectorProgram);
        EXPECT_EQ(Started[0].second, QStringList{handler.HandlerName()});
    }
    QDir::setCurrent(before);

    const TDevCheckEndpoints defaults = DefaultDevCheckEndpoints();
    EXPECT_TRUE(QDir::isAbsolutePath(defaults.DetectorProgram));
    EXPECT_TRUE(defaults.DetectorProgram.endsWith("/devcheck"));
    EXPECT_FALSE(defaults.StartProgram(QStringLiteral("devcheck"), {})) << "a bare name is refused";
}

TEST_F(DevCheckHandlerTest, OneRecordOneArrivalAndBadRecordsAreRefused)
{
    TDevCheckHandler handler(Endpoints);
    int arrived = 0;
    handler.OnDeviceArrived = [&] { ++arrived; };
    // Both frames go out in one write, so the handler has to split them itself. The announcement
    // makes the detector known; the record alone counts as an arrival.
    auto peer = Send(EncodeDevCheckFrame(kDevCheckFrameAnnounce, "detector") +
                     EncodeDevCheckFrame(kDevCheckFrameRecord, Record("/media/u/CARD", "JPG|TIF")));
    ASSERT_TRUE(test::WaitUntil([&] { return arrived == 1; }));
    EXPECT_TRUE(handler.IsDetectorKnown());
    EXPECT_EQ(handler.DeviceRecord.DrivePath, QByteArray("/media/u/CARD"));
    EXPECT_EQ(handler.GetFileTypes(), (QStringList{"JPG", "TIF"}));

    // Refused: a short payload, a pattern in the types, a drive that is no mount point; ignored:
    // a paste request. The marker record after them shows they were all read.
    const QByteArray good = Record("", "PNG", "cam-1");
    auto other = Send(EncodeDevCheckFrame(kDevCheckFrameRecord, Record("/media/u/CARD", "JPG").left(775)) +
                      EncodeDevCheckFrame(kDevCheckFrameRecord, Record("/media/u/CARD", "J*G")) +
                      EncodeDevCheckFrame(kDevCheckFrameRecord, Record("/home/u/Downloads", "JPG")) +
                      EncodeDevCheckFrame(kDevCheckFramePaste, {}) + EncodeDevCheckFrame(kDevCheckFrameRecord, good));
    ASSERT_TRUE(test::WaitUntil([&] { return arrived == 2; }));
    // The handler keeps the latest accepted record: cam-1 has replaced the card, and none of the
    // refused ones has left a trace.
    EXPECT_EQ(handler.DeviceRecord.DeviceID, QByteArray("cam-1"));
    EXPECT_EQ(handler.GetFileTypes(), QStringList{"PNG"});
    EXPECT_EQ(arrived, 2) << "the refused records before the marker announced nothing";

    // The folder tree's hand-over in the process takes the same checks.
    EXPECT_FALSE(handler.CopyData(QByteArray(776, '\0').left(775)));
    // The result tells only that the record was accepted; the arrival is waited for separately.
    // Its empty types again come out as JPG.
    EXPECT_TRUE(handler.CopyData(Record("", "", "cam-2")));
    ASSERT_TRUE(test::WaitUntil([&] { return arrived == 3; }));
    EXPECT_EQ(handler.GetFileTypes(), QStringList{"JPG"});
}

TEST_F(DevCheckHandlerTest, CameraNamesComeFromTheDeviceListAndTheLastMatchWins)
{
    std::vector<test::FakeDevice> devices{test::FakeCamera("gphoto2:usb:001,004:Canon A", {}),
                                          test::FakeCamera("sane:other", {}),
                                          test::FakeCamera("gphoto2:usb:001,005:Canon B", {})};
    // The list is captured by reference, so each backend is built from the devices as they stand
    // at that moment. This also means the factory must be cleared before the list goes out of
    // scope.
    SetAcquisitionBackendFactory([&] { return std::make_unique<test::FakeBackend>(devices); });
    TDevCheckHandler handler(Endpoints);
    // Case does not matter and a part of the id is enough. Cameras 004 and 005 both match here,
    // and the later one in the list is returned.
    EXPECT_EQ(handler.FindCameraFolder("GPHOTO2:USB", true), QStringLiteral("Camera gphoto2:usb:001,005:Canon B"));
    // With false the result is not the display name but the device's path in the folder tree: the
    // ids of the enclosing folders, then the device id and a closing backslash.
    EXPECT_EQ(handler.FindCameraFolder("sane:other", false),
              QStringLiteral("::{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\::{21EC2020-3AEA-1069-A2DD-08002B30309D}\\::{"
                             "E211B736-43FD-11D1-9EFB-0000F8757FCD}\\sane:other\\"));
    EXPECT_EQ(handler.FindCameraFolder("nikon", true), QString());
    // The text sits in the middle of the device id, so the search is not limited to the beginning.
    handler.DeviceRecord.DeviceID = "001,004";
    EXPECT_EQ(handler.GetSourceName(), QStringLiteral("Camera gphoto2:usb:001,004:Canon A"));
    handler.DeviceRecord.DeviceID = "usb:002,007";
    EXPECT_EQ(handler.GetSourceName(), QStringLiteral("usb:002,007")) << "a device the list does not know";
    // An empty id must be handled before any search, since an empty text is contained in every
    // device id and would name the last camera.
    handler.DeviceRecord.DeviceID.clear();
    EXPECT_EQ(handler.GetSourceName(), QString());
    SetAcquisitionBackendFactory({});
}

TEST_F(DevCheckHandlerTest, TheFolderTreesImportNamesTheFoldersVolumeOrTheDevice)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    std::vector<test::FakeDevice> devices{test::FakeCamera("gphoto2:usb:001,004:Canon A", {})};
    SetAcquisitionBackendFactory([&] { return std::make_unique<test::FakeBackend>(devices); });
    TDevCheckRecord record;
    // A folder without an item list is imported by its volume: the record gets the root of the
    // file system that holds the folder, not the folder itself, and no device id.
    ASSERT_TRUE(MakeFolderImportRecord(temp.path(), {}, record));
    EXPECT_EQ(record.DrivePath, QFile::encodeName(QStorageInfo(temp.path()).rootPath()));
    EXPECT_TRUE(IsMountPointPath(QString::fromUtf8(record.DrivePath)));
    EXPECT_TRUE(record.DeviceID.isEmpty());

    // An item list names the place step by step: the computer, the cameras' folder in it, and,
    // joined below, the device by its id.
    TItemIDList camera = JoinItemIDLists(MakeItemID(QString::fromLatin1(kMyComputerClassParsingName)),
                                         MakeItemID(QString::fromLatin1(kScannersAndCamerasParsingName)));
    camera = JoinItemIDLists(camera, MakeItemID(QStringLiteral("gphoto2:usb:001,004:Canon A")));
    ASSERT_TRUE(MakeFolderImportRecord({}, camera, record));
    EXPECT_EQ(record.DeviceID, QByteArray("gphoto2:usb:001,004:Canon A"));
    EXPECT_TRUE(record.DrivePath.isEmpty());
    // The record passes the handler's own checks.
    TDevCheckHandler handler(Endpoints);
    int arrived = 0;
    handler.OnDeviceArrived = [&arrived] { ++arrived; };
    // This is the camera's record, with an empty drive path. The volume record made first would
    // depend on the fixture's mount point check, which knows only /media/u/CARD.
    EXPECT_TRUE(handler.CopyData(EncodeDevCheckRecord(record)));
    ASSERT_TRUE(test::WaitUntil([&] { return arrived == 1; }, 10000));
    // Unplugged: nothing to import.
    devices.clear();
    // The item list still names the camera, but the device is looked up again among those present,
    // so an old list entry is not enough. A folder that does not exist fails in the same way.
    EXPECT_FALSE(MakeFolderImportRecord({}, camera, record));
    EXPECT_FALSE(MakeFolderImportRecord(temp.path() + "/missing", {}, record));
    SetAcquisitionBackendFactory({});
}

TEST_F(DevCheckHandlerTest, TheFolderTreeShowsTheCamerasFolderAndImportsFromADeviceInIt)
{
    std::vector<test::FakeDevice> devices{test::FakeCamera("gphoto2:usb:001,004:Canon A", {})};
    SetAcquisitionBackendFactory([&] { return std::make_unique<test::FakeBackend>(devices); });
    // Has to come before the tree is filled, so that the cameras' folder is among the computer's
    // children when the node is expanded.
    InstallScannersAndCamerasFolder({}, 0);
    TWOCShellTreeView::IsImportDevice = [](const QByteArray& list) { return IsScannerDevice(list); };
    QByteArrayList imported;
    // Stands in for the program's import: only a record that could be made is noted, so a vanished
    // device leaves the list unchanged.
    TWOCShellTreeView::ImportPictures = [&imported](const QString& folder, const QByteArray& list) {
        TDevCheckRecord record;
        if (MakeFolderImportRecord(folder, list, record))
            imported << record.DeviceID;
    };
    {
        // The tree lives in a block of its own so that it is gone before the callbacks and the
        // cameras' folder it uses are taken away.
        TWOCShellTreeView tree;
        tree.SetRoot(QString::fromLatin1(kComputerParsingName));
        QTreeWidgetItem* folder = nullptr;
        QTreeWidgetItem* top = tree.topLevelItem(0);
        ASSERT_NE(top, nullptr);
        tree.ExpandNode(top);
        // Looked up by its text, because the other entries beside it, and so its position, depend
        // on the machine.
        for (int i = 0; i < top->childCount(); ++i)
            if (top->child(i)->text(0) == kScannersAndCamerasName)
                folder = top->child(i);
        ASSERT_NE(folder, nullptr);
        tree.ExpandNode(folder);
        ASSERT_EQ(folder->childCount(), 1);
        QTreeWidgetItem* camera = folder->child(0);
        EXPECT_EQ(camera->text(0), "Camera gphoto2:usb:001,004:Canon A");

        QAction import;
        tree.MenuItemImportImages = &import;
        // The cameras' folder is no device itself, so the import entry is hidden for it; for the
        // camera inside, IsImportDevice answers yes and the entry can be used.
        tree.PrepareContextMenu(folder, nullptr);
        EXPECT_FALSE(import.isVisible());
        tree.PrepareContextMenu(camera, nullptr);
        EXPECT_TRUE(import.isEnabled());
        // Works on the node the menu was last prepared for, here the camera, and ends in
        // ImportPictures.
        tree.RunFolderCommand(7);
        EXPECT_EQ(imported, QByteArrayList{"gphoto2:usb:001,004:Canon A"});
        // Unplugged: the import names nothing.
        devices.clear();
        // The tree still holds the camera's node after the device is gone. Setting it directly
        // runs the command without preparing the menu again, and the count stays at 1 because no
        // record can be made.
        tree.ContextNode = camera;
        tree.RunFolderCommand(7);
        EXPECT_EQ(imported.size(), 1);
    }
    // ImportPictures refers to the local list of imports and the factory to the local devices, so
    // neither may remain set once this test returns.
    TWOCShellTreeView::IsImportDevice = {};
    TWOCShellTreeView::ImportPictures = {};
    RemoveScannersAndCamerasFolder();
    SetAcquisitionBackendFactory({});
}

// Does no copying; its fixed true is the result the handler is expected to pass on to OnCopyDone.
class FakeCopyThread : public IFileCopyThread {
public:
    bool GetResult() const override { return true; }
};

TEST_F(DevCheckHandlerTest, StartCopyRunsTheThreadFromTheEventLoopAndReportsItsEnd)
{
    TDevCheckHandler handler(Endpoints);
    handler.DeviceRecord.DrivePath = "/media/u/CARD";
    std::function<void(IFileCopyThread*)> finish;
    TFileCopyInfo seen;
    TDevCheckRecord seenRecord;
    // Keeps what the handler passes in, above all the callback that reports the end, so the test
    // itself decides when the copy is over.
    handler.MakeCopyThread = [&](const TFileCopyInfo& info, const TDevCheckRecord& record, QWidget*,
                                 std::function<void(IFileCopyThread*)> onDone) {
        seen = info;
        seenRecord = record;
        finish = std::move(onDone);
        return std::make_unique<FakeCopyThread>();
    };
    std::vector<bool> results;
    handler.OnCopyDone = [&](bool ok) { results.push_back(ok); };
    TFileCopyInfo info;
    info.Target = "/home/u/Pictures/Import/";
    info.Masks = {"JPG"};
    handler.StartCopy(info);
    // An empty std::function converts to false, so this shows that MakeCopyThread has not been
    // called by the time StartCopy returns.
    EXPECT_FALSE(finish) << "started from the event loop, not at once";
    ASSERT_TRUE(test::WaitUntil([&] { return bool(finish); }));
    EXPECT_EQ(seen.Target, info.Target);
    EXPECT_EQ(seenRecord.DrivePath, QByteArray("/media/u/CARD"));
    // Plays the thread's end. The handler is given its own thread back, reads GetResult from it
    // and reports true exactly once.
    finish(handler.CopyThread.get());
    EXPECT_EQ(results, std::vector<bool>{true});
}

} // namespace
} // namespace woc

#ifdef WOC_DEVCHECK
namespace woc {
namespace {

// The detector program beside the client: started with the handler's name it announces itself,
// and the handler's close ends it.
TEST(DevCheckProgramTest, AnnouncesItselfAndEndsOnClose)
{
    QTemporaryDir runtime;
    // A runtime folder is meant for its owner alone, so group and others get no access.
    QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    TDevCheckEndpoints endpoints;
    endpoints.HandlerSocket = runtime.path() + "/handler";
    // The program finds its socket folder through XDG_RUNTIME_DIR, set below to this same folder;
    // both sides have to arrive at the same path.
    endpoints.DetectorSocket = runtime.path() + "/photoorder.devcheck";
    endpoints.DetectorProgram = QStringLiteral(WOC_DEVCHECK);
    std::vector<QString> started;
    endpoints.StartProgram = [&](const QString& program, const QStringList&) {
        started.push_back(program);
        return false;
    };
    // Created before the program starts, because the detector gets this handler's name as its
    // argument and connects to it.
    TDevCheckHandler handler(endpoints);

    QProcess detector;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    detector.setProcessEnvironment(env);
    detector.start(QStringLiteral(WOC_DEVCHECK), {handler.HandlerName()});
    ASSERT_TRUE(detector.waitForStarted(10000));
    // The detector must be known before SetActive is called; otherwise the handler might try to
    // start one and the check on started would fail.
    ASSERT_TRUE(test::WaitUntil([&] { return handler.IsDetectorKnown(); }, 20000));

    handler.SetActive(1);
    EXPECT_TRUE(started.empty()) << "the announced detector is not started again";
    handler.SetActive(0);
    ASSERT_TRUE(detector.waitForFinished(20000));
    EXPECT_EQ(detector.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(detector.exitCode(), 0);
}

// The detector started for an owner: it runs in a runtime folder of its own, as the program's
// handler starts it (the handler's name its one argument).
class DevCheckProgramLifeTest : public ::testing::Test {
protected:
    DevCheckProgramLifeTest()
    {
        QFile::setPermissions(Runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        Endpoints.HandlerSocket = Runtime.path() + "/handler";
        Endpoints.DetectorSocket = Runtime.path() + "/photoorder.devcheck";
        Endpoints.DetectorProgram = QStringLiteral(WOC_DEVCHECK);
        Endpoints.StartProgram = [this](const QString& program, const QStringList& arguments) {
            Start(program, arguments);
            return true;
        };
    }
    ~DevCheckProgramLifeTest() override
    {
        // A test that stops at a failed ASSERT may leave the detector running, so it is ended
        // here, while the runtime folder still exists.
        if (Detector.state() != QProcess::NotRunning) {
            Detector.kill();
            Detector.waitForFinished(60000);
        }
    }
    void Start(const QString& program, const QStringList& arguments)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", Runtime.path());
        Detector.setProcessEnvironment(env);
        Detector.start(program, arguments);
        // A failed ASSERT leaves only this method, not the test that called it; the caller then
        // fails at its own wait for the announcement.
        ASSERT_TRUE(Detector.waitForStarted(60000));
    }
    // The detector has ended by itself, cleanly.
    void ExpectEnded()
    {
        // When the wait runs out the detector is killed after the failure is noted, so that the
        // next round can start the same QProcess again.
        if (!Detector.waitForFinished(60000)) {
            ADD_FAILURE() << "the detector outlived its owner";
            Detector.kill();
            Detector.waitForFinished(60000);
            return;
        }
        EXPECT_EQ(Detector.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(Detector.exitCode(), 0);
    }
    // A handler stand-in on a socket of that name: it takes the detector's connection and its
    // announcement.
    struct TOwner {
        QLocalServer Server;
        // Becomes null by itself when the socket is deleted, so it does not point to a connection
        // that is gone.
        QPointer<QLocalSocket> Peer;
        QByteArray Received;
        explicit TOwner(const QString& name)
        {
            Server.listen(name);
            QObject::connect(&Server, &QLocalServer::newConnection, &Server, [this] {
                while (QLocalSocket* s = Server.nextPendingConnection()) {
                    Peer = s;
                    QObject::connect(s, &QLocalSocket::readyRead, s, [this, s] { Received += s->readAll(); });
                }
            });
        }
        bool Announced() const
        {
            // Works on a copy, because taking a frame removes it from the buffer and this check is
            // repeated until it succeeds. Only the first frame received is looked at.
            QByteArray frames = Received;
            uint32_t code = 0;
            QByteArray payload;
            bool bad = false;
            return TakeDevCheckFrame(frames, code, payload, bad) && code == kDevCheckFrameAnnounce;
        }
    };
    // Tells the running detector about a new owner, as a handler that finds it does; true once
    // the detector has connected back and announced itself.
    bool Introduce(TOwner& owner)
    {
        QLocalSocket socket;
        socket.connectToServer(Endpoints.DetectorSocket);
        if (!socket.waitForConnected(60000))
            return false;
        // The payload is the owner's full socket name, to which the detector then connects. This
        // socket carries just the one frame and closes when the method returns.
        socket.write(EncodeDevCheckFrame(kDevCheckFrameAnnounce, owner.Server.fullServerName().toUtf8()));
        socket.flush();
        return test::WaitUntil([&] { return owner.Announced(); }, 60000);
    }

    QTemporaryDir Runtime;
    TDevCheckEndpoints Endpoints;
    QProcess Detector;
};

// However its owner goes (freed while the detector runs "while the program runs", crashed or
// killed without a word, or gone before the detector started), the detector goes too: none is
// left running for good by a program that has ended.
TEST_F(DevCheckProgramLifeTest, TheDetectorEndsWithItsOwner)
{
    enum class Goes { HandlerFreed, DiesSilently, GoneBeforeStart };
    // All rounds share one QProcess, so each has to end with the detector stopped before the next
    // may start it.
    for (const Goes goes : {Goes::HandlerFreed, Goes::DiesSilently, Goes::GoneBeforeStart}) {
        SCOPED_TRACE(static_cast<int>(goes));
        switch (goes) {
        case Goes::HandlerFreed: {
            auto handler = std::make_unique<TDevCheckHandler>(Endpoints);
            handler->SetActive(1);
            ASSERT_TRUE(test::WaitUntil([&] { return handler->IsDetectorKnown(); }, 60000));
            // The handler is in state 1, so freeing it must end the detector without a call of
            // SetActive(0).
            handler.reset();
            break;
        }
        case Goes::DiesSilently: {
            TOwner owner(Runtime.path() + "/crashing");
            Start(QStringLiteral(WOC_DEVCHECK), {owner.Server.fullServerName()});
            ASSERT_TRUE(test::WaitUntil([&] { return owner.Announced(); }, 60000));
            // Drops the connection without sending a close frame, as the system does for a process
            // that was killed; the detector has only the lost connection to go by.
            owner.Peer->abort();
            break;
        }
        case Goes::GoneBeforeStart:
            // Nobody listens on this name, so the detector has no owner to announce itself to and
            // must give up by itself.
            Start(QStringLiteral(WOC_DEVCHECK), {Runtime.path() + "/gone"});
            break;
        }
        ExpectEnded();
    }
}

// A program that leaves the detector running with the session (state 2) says so as it ends:
// the detector stays and serves the next owner, whose silent end then ends it.
TEST_F(DevCheckProgramLifeTest, ADetectorLeftForTheSessionServesTheNextOwner)
{
    auto handler = std::make_unique<TDevCheckHandler>(Endpoints);
    // Passes through the same launch as state 1; the difference shows only when the handler is
    // freed, after which the detector has to keep running.
    handler->SetActive(2);
    ASSERT_TRUE(test::WaitUntil([&] { return handler->IsDetectorKnown(); }, 60000));
    handler.reset();

    // Two owners one after the other: the second answer comes from a detector that has seen
    // the first handler's end.
    TOwner first(Runtime.path() + "/first");
    ASSERT_TRUE(Introduce(first));
    TOwner second(Runtime.path() + "/second");
    ASSERT_TRUE(Introduce(second));
    EXPECT_EQ(Detector.state(), QProcess::Running);
    // The first owner still listens, yet losing the second ends the detector: what counts is the
    // owner introduced last. The earlier state 2 no longer keeps it alive either.
    second.Peer->abort();
    ExpectEnded();
}

} // namespace
} // namespace woc
#endif
