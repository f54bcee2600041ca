/*
 * Exercises TIEWia against scripted cameras, with one case that asks the system's own devices
 * instead. A test builds nested folders and pictures, asks for the device count, which also
 * connects the first device and reads its item tree, and then walks that tree, transfers it or
 * accesses its properties. The FakeLog shared with the fake backend records opens, transfers and
 * written properties, so a test sees what reached the device as well as what came back. Transfer
 * tests share a fixture whose Connect has to run before Wia is used.
 */
#include "browser/devices/device_acquisition.h"
#include "browser/devices/system_acquisition.h"
#include "fake_acquisition.h"
#include "common/test_util.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace woc {
namespace {

using test::FakeBackend;
using test::FakeCamera;
using test::FakeFolder;
using test::FakeLog;
using test::FakeDevicePicture;

// Hidden files count too, so a name with a leading dot such as ".._x.jpg" is seen. Sorting by name
// keeps comparisons independent of directory order; subfolders are left out.
QStringList FilesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// A file that can't be opened gives "(missing)" rather than an empty array, so it can't be
// mistaken for an empty file.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

TEST(IEWiaTest, NoDeviceGivesZeroAndNoDevice)
{
    TIEWia wia(std::make_unique<FakeBackend>(std::vector<test::FakeDevice>{}));
    EXPECT_EQ(wia.GetDevicesCount(), 0);
    EXPECT_EQ(wia.GetDevice(0), nullptr);
    EXPECT_EQ(wia.GetConnectedItem(), nullptr);
    QVariant v;
    EXPECT_FALSE(wia.GetItemProperty(WIA_IPA_ITEM_NAME, nullptr, v));

    // A null backend has to behave like one without devices, not crash.
    TIEWia none(nullptr);
    EXPECT_EQ(none.GetDevicesCount(), 0);
    EXPECT_FALSE(none.ConnectTo(0));
}

// The system's cameras and scanners: whatever is attached, asking must not fail, and every
// device listed has an id of its source.
TEST(IEWiaTest, SystemLayerListsWhateverIsThere)
{
    TIEWia wia;
    const int count = wia.GetDevicesCount();
    ASSERT_GE(count, 0);
    for (int i = 0; i < count; ++i) {
        const TIEWiaDeviceInfo* info = wia.GetDevice(i);
        ASSERT_NE(info, nullptr);
        EXPECT_TRUE(info->ID.startsWith("gphoto2:") || info->ID.startsWith("sane:")) << info->ID.constData();
    }
    // One past the last index, which is also checked when count is 0 and the loop never ran.
    EXPECT_EQ(wia.GetDevice(count), nullptr);
}

TEST(IEWiaTest, CountConnectsTheFirstDeviceAndReadsItsTree)
{
    auto log = std::make_shared<FakeLog>();
    TIEWia wia(std::make_unique<FakeBackend>(
        std::vector<test::FakeDevice>{
            FakeCamera("cam-a", {FakeFolder("DCIM", {FakeDevicePicture("IMG_1", "a"), FakeFolder("100", {FakeDevicePicture("IMG_2", "b")})}),
                                 FakeDevicePicture("IMG_3", "c")}),
            FakeCamera("cam-b", {})},
        log));
    EXPECT_EQ(wia.GetDevicesCount(), 2);
    // Two devices are listed but just one is opened, since counting connects only the first.
    EXPECT_EQ(log->Opened, 1);
    ASSERT_NE(wia.GetConnectedItem(), nullptr);
    // Points into a tree that wia owns. ConnectTo below frees it, so root and dcim must not be
    // used after that, and the later checks call GetConnectedItem again.
    const TIEWiaItem* root = wia.GetConnectedItem();
    ASSERT_EQ(root->ChildItems.size(), 2u);
    const TIEWiaItem* dcim = root->ChildItems[0].get();
    EXPECT_TRUE(dcim->IsFolder());
    ASSERT_EQ(dcim->ChildItems.size(), 2u);
    EXPECT_EQ(dcim->ChildItems[1]->ChildItems.size(), 1u) << "folders inside folders are read too";
    EXPECT_EQ(wia.GetDevice(1)->ID, QByteArray("cam-b"));
    EXPECT_EQ(wia.GetDevice(0)->Kind, 1);

    // The first picture, depth-first, and its name through the property.
    QVariant name;
    ASSERT_TRUE(wia.GetItemProperty(WIA_IPA_ITEM_NAME, nullptr, name));
    EXPECT_EQ(name.toString(), QStringLiteral("IMG_1"));

    // Asking again connects nothing new; connecting another device frees the first tree.
    EXPECT_EQ(wia.GetDevicesCount(), 2);
    EXPECT_EQ(log->Opened, 1);
    EXPECT_TRUE(wia.ConnectTo(1));
    EXPECT_TRUE(wia.GetConnectedItem()->ChildItems.empty());
    // Index 2 is past the last device. The failed call still drops the connection to cam-b, so no
    // earlier tree remains to be taken for the requested one.
    EXPECT_FALSE(wia.ConnectTo(2));
    EXPECT_EQ(wia.GetConnectedItem(), nullptr);
}

TEST(IEWiaTest, KindsAndItemKindsFollowTheirTables)
{
    struct Case {
        uint32_t type;
        uint8_t kind;
    };
    // The kind comes from the upper 16 bits: 2u << 16 gives 1, but a plain 2u has an upper half of
    // 0 and gives 0. The value 4 lies past the mapped 1 to 3 and falls back to 0 as well.
    for (const Case c : {Case{1u << 16, 0}, Case{2u << 16, 1}, Case{3u << 16, 2}, Case{4u << 16, 0}, Case{2u, 0}}) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(DeviceKindOfType(c.type), c.kind);
    }
    EXPECT_EQ(ItemKindsOfType(0), 0u);
    EXPECT_EQ(ItemKindsOfType(WiaItemTypeImage), (1u << 1) | (1u << 20));
    // Combined types add up their bits, here 3 and 17, while bit 20, present in each nonzero
    // result, is set once.
    EXPECT_EQ(ItemKindsOfType(WiaItemTypeFolder | WiaItemTypeVideo), (1u << 3) | (1u << 17) | (1u << 20));
    EXPECT_EQ(ItemKindsOfType(0x20000), (1u << 18) | (1u << 20));
    EXPECT_EQ(ItemKindsOfType(WiaItemTypeRemoved), (1u << 19) | (1u << 20));
    EXPECT_EQ(ItemKindsOfType(0x00040000), 0u) << "a bit outside the mask sets nothing";
}

class TransferTest : public ::testing::Test {
protected:
    // Replaces Wia with a new one that has a single camera. The count call does the connecting, so
    // it is needed even though its result is known.
    void Connect(std::vector<test::FakeItemDesc> items)
    {
        Wia = std::make_unique<TIEWia>(
            std::make_unique<FakeBackend>(std::vector<test::FakeDevice>{FakeCamera("cam", std::move(items))}, Log));
        ASSERT_EQ(Wia->GetDevicesCount(), 1);
        ASSERT_NE(Wia->GetConnectedItem(), nullptr);
    }
    QString Target() const { return Dir.path(); }

    // Declared before Wia and so destroyed after it: the folder and its files are removed once
    // nothing can write there any more.
    QTemporaryDir Dir;
    std::shared_ptr<FakeLog> Log = std::make_shared<FakeLog>();
    std::unique_ptr<TIEWia> Wia;
};

TEST_F(TransferTest, PicturesNamedAlikeAreNumberedAndNothingIsOverwritten)
{
    // Both X pictures land in the one target folder although they come from different device
    // folders, so the second becomes "X (1)". Y collides with a file that was there before the
    // transfer.
    Connect({FakeDevicePicture("X", "first"), FakeFolder("sub", {FakeDevicePicture("X", "second")}), FakeDevicePicture("Y", "third")});
    test::WriteFile(Target() + "/Y.jpg", "kept");
    std::vector<std::pair<int, int>> seen;
    Wia->OnProgress = [&](TIEWia*, TIEWiaProgressInfo& info) { seen.push_back({info.Index, info.Total}); };
    Wia->TransferAll(Wia->GetConnectedItem(), Target());

    EXPECT_EQ(FilesIn(Target()), (QStringList{"X (1).jpg", "X.jpg", "Y (1).jpg", "Y.jpg"}));
    EXPECT_EQ(ReadAll(Target() + "/X.jpg"), QByteArray("first"));
    EXPECT_EQ(ReadAll(Target() + "/X (1).jpg"), QByteArray("second"));
    EXPECT_EQ(ReadAll(Target() + "/Y.jpg"), QByteArray("kept"));
    EXPECT_EQ(ReadAll(Target() + "/Y (1).jpg"), QByteArray("third"));
    // Index starts at 1 and runs on through subfolders. Folders themselves aren't counted, so
    // these four items give a total of 3.
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
    EXPECT_EQ(Log->Written.value(WIA_IPA_TYMED).toInt(), TYMED_CALLBACK);
}

// A device names its pictures; no name may lead the file outside the target folder.
TEST_F(TransferTest, DeviceNamesCannotLeaveTheTargetFolder)
{
    // The target lies one level below the temporary folder, so a picture that climbs out through
    // ".." would show up in Target().
    QDir(Target()).mkdir("inside");
    const QString inside = Target() + "/inside";
    Connect({FakeDevicePicture("../x", "1"), FakeDevicePicture("a/b", "2"), FakeDevicePicture("..", "3"), FakeDevicePicture("/etc/evil", "4"),
             FakeDevicePicture("c\\d", "5")});
    Wia->TransferAll(Wia->GetConnectedItem(), inside);
    EXPECT_EQ(FilesIn(Target()), QStringList{}) << "nothing beside the target folder";
    const QStringList written = FilesIn(inside);
    // Five pictures must leave five files: a hostile name is rewritten, not dropped, and no
    // rewritten name replaces another file.
    EXPECT_EQ(written.size(), 5) << written.join(", ").toStdString();
    for (const QString& name : written)
        EXPECT_FALSE(name.contains('/') || name.contains('\\')) << name.toStdString();
    EXPECT_TRUE(written.contains(".._x.jpg"));
    EXPECT_TRUE(written.contains("a_b.jpg"));
}

TEST_F(TransferTest, OtherFormatsThanJpegLeaveTheFolderEmpty)
{
    Connect({FakeDevicePicture("A", "BM..", WiaImgFmtBMP()), FakeDevicePicture("B", "raw", WiaImgFmtMemoryBMP())});
    Wia->TransferAll(Wia->GetConnectedItem(), Target());
    // Both transfers do run; what matters is that neither leaves a file behind.
    EXPECT_EQ(Log->Transfers, 2);
    EXPECT_TRUE(FilesIn(Target()).isEmpty());
}

TEST_F(TransferTest, CancelAtTheFirstProgressTransfersNothingButStillReports)
{
    Connect({FakeDevicePicture("A", "1"), FakeFolder("f", {FakeDevicePicture("B", "2")}), FakeDevicePicture("C", "3")});
    QStringList reported;
    Wia->OnProgress = [&](TIEWia*, TIEWiaProgressInfo& info) {
        reported << info.ItemName;
        // Cancel is set for A alone. Zero transfers shows that progress is reported before the
        // picture is fetched, and that the cancel also holds for B and C.
        if (info.Index == 1)
            info.Cancel = true;
    };
    Wia->TransferAll(Wia->GetConnectedItem(), Target());
    EXPECT_EQ(Log->Transfers, 0);
    EXPECT_TRUE(FilesIn(Target()).isEmpty());
    EXPECT_EQ(reported, (QStringList{"A", "B", "C"}));
}

TEST_F(TransferTest, AMissingTargetFolderTransfersNothing)
{
    Connect({FakeDevicePicture("A", "1")});
    int calls = 0;
    Wia->OnProgress = [&](TIEWia*, TIEWiaProgressInfo&) { ++calls; };
    // The missing folder must not be created on the way, and neither it nor a null root may get as
    // far as the progress callback.
    Wia->TransferAll(Wia->GetConnectedItem(), Target() + "/missing");
    Wia->TransferAll(nullptr, Target());
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(Log->Transfers, 0);
}

TEST_F(TransferTest, ClassIdTextsAreWrittenAsClassIds)
{
    Connect({FakeDevicePicture("A", "1")});
    struct Case {
        QVariant value;
        bool asClassId;
    };
    const QString jpeg = QStringLiteral("{B96B3CAE-0728-11D3-9D7B-0000F81EF32E}");
    // Braces are required and letter case is ignored. The same identifier without braces stays
    // text, and so does braced text that isn't an identifier.
    for (const Case& c : {Case{jpeg, true}, Case{jpeg.toLower(), true}, Case{QStringLiteral("b96b3cae-0728-11d3-9d7b-0000f81ef32e"), false},
                          Case{QStringLiteral("{not a class id at all but 38 chars!}"), false}, Case{QVariant(7), false}}) {
        SCOPED_TRACE(c.value.toString().toStdString());
        // Cleared so that a value left by the previous case can't pass for this one's.
        Log->Written.clear();
        ASSERT_TRUE(Wia->SetItemProperty(WIA_IPA_FORMAT, c.value, nullptr));
        const QVariant written = Log->Written.value(WIA_IPA_FORMAT);
        // Compares the stored type, because QVariant converts between QUuid and text and a
        // comparison by value could hide the difference.
        EXPECT_EQ(written.metaType() == QMetaType::fromType<QUuid>(), c.asClassId);
        if (c.asClassId) {
            EXPECT_EQ(written.value<QUuid>(), WiaImgFmtJPEG());
        }
    }
    // Read back, a class identifier is its lower-case text with braces.
    QVariant format;
    ASSERT_TRUE(Wia->GetItemProperty(WIA_IPA_FORMAT, nullptr, format));
    EXPECT_EQ(format.toString(), QStringLiteral("{b96b3cae-0728-11d3-9d7b-0000f81ef32e}"));
}

TEST(WiaDataHeaderTest, RoundTripsInItsLittleEndianLayout)
{
    TWiaDataHeader h;
    h.Format = WiaImgFmtJPEG();
    h.BufferSize = 0x01020304;
    h.PageCount = 2;
    const QByteArray bytes = EncodeWiaDataHeader(h);
    ASSERT_EQ(bytes.size(), 28);
    // The header's own size comes first, 28 as 1c000000, then the identifier's first field
    // B96B3CAE with its bytes reversed.
    EXPECT_EQ(bytes.left(8).toHex(), QByteArray("1c000000ae3c6bb9"));
    // Offset 20 follows the 4-byte size and the 16-byte identifier: 0x01020304 is stored as
    // 04030201, and the page count 2 as 02000000.
    EXPECT_EQ(bytes.mid(20).toHex(), QByteArray("0403020102000000"));
    TWiaDataHeader back;
    ASSERT_TRUE(DecodeWiaDataHeader(bytes.constData(), bytes.size(), back));
    EXPECT_EQ(back.Format, h.Format);
    EXPECT_EQ(back.BufferSize, h.BufferSize);
    // One byte short of the full 28 has to be refused.
    EXPECT_FALSE(DecodeWiaDataHeader(bytes.constData(), 27, back));
}

} // namespace
} // namespace woc
