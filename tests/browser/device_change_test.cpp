/*
 * Follows a device change from the mount table to the record that the rest of the program reads.
 * Mount table text is parsed into mounts, the monitor compares successive tables and reports
 * arrivals and removals as headers, and DecodeDeviceChange turns a header into a drive path or
 * device id. The remaining tests cover item lists: whether a list names a scanner or camera, and
 * which attached device it belongs to. That last lookup uses a replaceable backend factory, which
 * has to be reset after each test.
 */
#include "browser/devices/device_change.h"
#include "browser/devices/device_monitor.h"
#include "browser/devices/system_acquisition.h"
#include "fake_acquisition.h"

#include <gtest/gtest.h>

namespace woc {
namespace {

TDeviceChangeHeader Volumes(std::initializer_list<TVolumeMount> mounts, uint32_t flags = 0)
{
    TDeviceChangeHeader h;
    h.DeviceType = DBT_DEVTYP_VOLUME;
    h.Flags = flags;
    h.Volumes = QList<TVolumeMount>(mounts);
    return h;
}

TEST(DecodeDeviceChangeTest, ArrivalsFillTheRecordAsTheirKindSays)
{
    // All characters are ASCII, so the length equals the byte count: 7 for "/media/" plus 293 or
    // 248. The two paths lie on either side of the limit, with 255 bytes still accepted.
    const QString longPath = QStringLiteral("/media/") + QString(293, u'a'); // 300 bytes
    const QString longestPath = QStringLiteral("/media/") + QString(248, u'b'); // 255 bytes
    TDeviceChangeHeader usb;
    usb.DeviceType = DBT_DEVTYP_DEVICEINTERFACE;
    usb.ClassGuid = UsbDeviceInterfaceClass();
    // The drive and device fields hold the expected results; "old-drive" and "old-id" mean that
    // the decoder must leave the preset value alone.
    struct Case {
        const char* name;
        uint32_t event;
        TDeviceChangeHeader header;
        QByteArray drive;
        QByteArray device;
    };
    const std::vector<Case> cases{
        {"one card", DBT_DEVICEARRIVAL, Volumes({{"/media/u/CARD", "vfat"}}), "/media/u/CARD", "old-id"},
        {"two volumes: the newest", DBT_DEVICEARRIVAL,
         Volumes({{"/media/u/SLOT1", "vfat"}, {"/media/u/SLOT2", "exfat"}}), "/media/u/SLOT2", "old-id"},
        {"non-ASCII label", DBT_DEVICEARRIVAL, Volumes({{QStringLiteral("/media/u/Fotos-\u00e4\u00f6\u00fc"), "vfat"}}),
         QStringLiteral("/media/u/Fotos-\u00e4\u00f6\u00fc").toUtf8(), "old-id"},
        {"nfs", DBT_DEVICEARRIVAL, Volumes({{"/net/share", "nfs4"}}), "old-drive", "old-id"},
        {"cifs", DBT_DEVICEARRIVAL, Volumes({{"/mnt/win", "cifs"}}), "old-drive", "old-id"},
        {"network flag", DBT_DEVICEARRIVAL, Volumes({{"/mnt/x", "ext4"}}, DBTF_NET), "old-drive", "old-id"},
        {"300-byte path", DBT_DEVICEARRIVAL, Volumes({{longPath, "vfat"}}), "old-drive", "old-id"},
        {"255-byte path", DBT_DEVICEARRIVAL, Volumes({{longestPath, "vfat"}}), longestPath.toUtf8(), "old-id"},
        {"volume removed", DBT_DEVICEREMOVECOMPLETE, Volumes({{"/media/u/CARD", "vfat"}}), "old-drive", "old-id"},
        {"interface arrival", DBT_DEVICEARRIVAL, usb, "old-drive", "{A5DCBF10-6530-11D2-901F-00C04FB951ED}"},
        {"interface removed", DBT_DEVICEREMOVECOMPLETE, usb, "old-drive", "old-id"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled beforehand so that an unwanted write shows. The event code and device type change
        // in each case, even when the volume itself is ignored, and FileTypes never does.
        TDevCheckRecord record;
        record.DrivePath = "old-drive";
        record.DeviceID = "old-id";
        record.FileTypes = "JPG";
        DecodeDeviceChange(c.event, &c.header, record);
        EXPECT_EQ(record.DrivePath, c.drive);
        EXPECT_EQ(record.DeviceID, c.device);
        EXPECT_EQ(record.EventCode, c.event);
        EXPECT_EQ(record.DeviceType, c.header.DeviceType);
        EXPECT_EQ(record.FileTypes, QByteArray("JPG"));
    }
}

TEST(DecodeDeviceChangeTest, WithoutAHeaderOnlyTheEventIsWritten)
{
    TDevCheckRecord record;
    // Preset to a nonzero value, so that resetting the type would be noticed.
    record.DeviceType = 7;
    record.DrivePath = "/media/x";
    DecodeDeviceChange(DBT_DEVICEARRIVAL, nullptr, record);
    EXPECT_EQ(record.EventCode, uint32_t(DBT_DEVICEARRIVAL));
    EXPECT_EQ(record.DeviceType, 7u);
    EXPECT_EQ(record.DrivePath, QByteArray("/media/x"));
}

TEST(MountInfoTest, ReadsMountPointsAndTypesAndSkipsBrokenLines)
{
    // The number of optional fields before the lone "-" varies, here one, two or none, so the type
    // has to be found from that separator and not by a fixed position. The octal escape \040
    // stands for a space. Three of the six lines are dropped: the broken one, the one with a
    // relative mount point and the one with nothing after the separator.
    const QByteArray table = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                             "broken line\n"
                             "40 22 8:17 / /media/u/MY\\040CARD rw,nosuid shared:20 master:3 - vfat /dev/sdb1 rw\n"
                             "41 22 0:50 / /net/share rw - nfs4 srv:/x rw\n"
                             "42 22 0:51 / relative rw - ext4 /dev/x rw\n"
                             "43 22 0:52 / /trailing\\04 rw - \n";
    const QList<TVolumeMount> mounts = ParseMountInfo(table);
    ASSERT_EQ(mounts.size(), 3);
    EXPECT_EQ(mounts[0].MountPath, QStringLiteral("/"));
    EXPECT_EQ(mounts[1].MountPath, QStringLiteral("/media/u/MY CARD"));
    EXPECT_EQ(mounts[1].FileSystemType, QByteArray("vfat"));
    EXPECT_EQ(mounts[2].FileSystemType, QByteArray("nfs4"));
    // Upper case must match too, as must a network type that runs through fuse.
    EXPECT_TRUE(IsNetworkFileSystem("NFS4"));
    EXPECT_TRUE(IsNetworkFileSystem("fuse.sshfs"));
    EXPECT_FALSE(IsNetworkFileSystem("vfat"));
}

// The monitor reports what a new mount table adds as one arrival (both new mounts, in order,
// so the decoder takes the newest) and what it lacks as one removal.
TEST(DeviceMonitorTest, MountTableChangesBecomeVolumeEvents)
{
    std::vector<std::pair<uint32_t, TDeviceChangeHeader>> events;
    // The header arrives by reference, so the callback stores a copy for the checks that follow.
    TDeviceMonitor monitor([&](uint32_t event, const TDeviceChangeHeader& h) { events.push_back({event, h}); });
    const QList<TVolumeMount> base{{"/", "ext4"}, {"/home", "ext4"}};
    // Gives the monitor a known table to compare with. Whatever this call reports is discarded, so
    // the counts below cover later changes only.
    monitor.MountTableChanged(base);
    events.clear();
    monitor.MountTableChanged({{"/", "ext4"}, {"/home", "ext4"}, {"/media/a", "vfat"}, {"/media/b", "vfat"}});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, uint32_t(DBT_DEVICEARRIVAL));
    ASSERT_EQ(events[0].second.Volumes.size(), 2);
    TDevCheckRecord record;
    DecodeDeviceChange(events[0].first, &events[0].second, record);
    EXPECT_EQ(record.DrivePath, QByteArray("/media/b"));

    events.clear();
    // A single call can report both directions, with the removal first. The one new mount is cifs,
    // so its arrival carries the network flag that makes the decoder ignore it.
    monitor.MountTableChanged({{"/", "ext4"}, {"/media/b", "vfat"}, {"/net/x", "cifs"}});
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].first, uint32_t(DBT_DEVICEREMOVECOMPLETE));
    EXPECT_EQ(events[0].second.Volumes.size(), 2); // "/home" and "/media/a"
    EXPECT_EQ(events[1].first, uint32_t(DBT_DEVICEARRIVAL));
    EXPECT_EQ(events[1].second.Flags & DBTF_NET, uint32_t(DBTF_NET));

    events.clear();
    // The same table again is no change and must stay silent.
    monitor.MountTableChanged({{"/", "ext4"}, {"/media/b", "vfat"}, {"/net/x", "cifs"}});
    EXPECT_TRUE(events.empty());
}

// Starts at the desktop and appends one item per name, so an empty list of names gives the desktop
// alone.
TItemIDList ListOf(const QStringList& names)
{
    TItemIDList list = AllocItemIDList(2); // the desktop
    for (const QString& name : names)
        list = JoinItemIDLists(list, MakeItemID(name));
    return list;
}

TEST(ScannerDeviceTest, OnlyItemsInsideTheScannersAndCamerasFolderAreDevices)
{
    const QString folder = QString::fromLatin1(kScannersAndCamerasParsingName);
    struct Case {
        QStringList names;
        bool device;
    };
    // The folder itself isn't a device; an item has to follow it. Either spelling of the computer
    // item may stand in front.
    const std::vector<Case> cases{
        {{"::computer", folder}, false},
        {{"::computer", folder.toLower()}, false},
        {{"::computer", folder, "gphoto2:usb:001,004:Canon"}, true},
        {{QString::fromLatin1(kMyComputerClassParsingName), folder, "sane:genesys:libusb:001:005"}, true},
        {{"::computer", folder.toLower(), "x"}, false}, // the folder's name is compared case-sensitively
        {{"::computer", "/", "home"}, false},
        {{}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names.join(u'\\').toStdString());
        EXPECT_EQ(IsScannerDevice(ListOf(c.names)), c.device);
    }
}

class ScannerDeviceIdTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The factory reads Devices whenever it is called, so a test can plug devices in between
        // two lookups.
        SetAcquisitionBackendFactory([this] {
            return std::make_unique<test::FakeBackend>(Devices);
        });
    }
    // The installed lambda captures this fixture, so it must be removed before the fixture is
    // destroyed.
    void TearDown() override { SetAcquisitionBackendFactory({}); }
    std::vector<test::FakeDevice> Devices;
};

TEST_F(ScannerDeviceIdTest, TheFirstAttachedDeviceNamedInTheItemIsItsId)
{
    const QString folder = QString::fromLatin1(kScannersAndCamerasParsingName);
    const TItemIDList item = ListOf({"::computer", folder, "gphoto2:usb:001,004:Canon"});
    EXPECT_EQ(GetScannerDeviceID(item), QByteArray()) << "unplugged";
    // Both gphoto2 ids occur in the item's name, and the third device even matches it in full. The
    // second one wins because it is listed earlier: order decides, not the longest match.
    Devices = {test::FakeCamera("sane:other", {}), test::FakeCamera("gphoto2:usb:001,004", {}),
               test::FakeCamera("gphoto2:usb:001,004:Canon", {})};
    EXPECT_EQ(GetScannerDeviceID(item), QByteArray("gphoto2:usb:001,004"));
    EXPECT_EQ(GetScannerDeviceID(TItemIDList()), QByteArray());
}

} // namespace
} // namespace woc
