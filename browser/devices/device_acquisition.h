#pragma once
// Camera and scanner access: the list of local devices, one connected device with its whole
// item tree, item properties, and the transfer of every picture of a tree into a folder as
// JPEG files with a progress handler that can cancel.
//
// The devices come from an IAcquisitionBackend (by default the system's: libgphoto2 cameras
// and SANE scanners, see system_acquisition.h). With no device present every list is empty.
// No operation raises: a missing backend, a device that cannot be opened, an item without
// properties or without a transfer make the operation answer false, none or nothing.
//
// Item names come from the device. Before one becomes a file name it is cleaned with
// CleanFileName, so no name can reach outside the target folder.
//
// One thread at a time; progress is reported synchronously on that thread.

#include "browser/devices/acquisition_backend.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace woc {

class TIEWiaDeviceInfo {
public:
    QByteArray Name;
    QByteArray ID;
    uint8_t Kind = 0; // 0 scanner, 1 camera, 2 video
    QByteArray DriverVersion;
    QByteArray PortName;
    QByteArray ServerName;
    QByteArray VendorDescription;
};

// The kind of a device from its WIA_DIP_DEV_TYPE: the high word 1, 2, 3 gives 0, 1, 2; any
// other value 0.
uint8_t DeviceKindOfType(uint32_t deviceType);

// The ItemKinds set of item type flags: member k+1 for flag bit k (bits 0 to 17), member 19 for
// the top bit, member 20 when any bit of WiaItemTypeMask is set; member 0 never. Bit m of the
// result is member m.
uint32_t ItemKindsOfType(uint32_t itemType);
enum : uint32_t {
    kItemKindImage = 1u << 1,
    kItemKindFile = 1u << 2,
    kItemKindFolder = 1u << 3,
};

class TIEWiaItem {
public:
    std::unique_ptr<IAcquisitionItem> ItemInterface;
    std::vector<std::unique_ptr<TIEWiaItem>> ChildItems;
    uint32_t ItemKinds = 0;

    bool IsImage() const { return (ItemKinds & kItemKindImage) != 0; }
    bool IsFile() const { return (ItemKinds & kItemKindFile) != 0; }
    bool IsFolder() const { return (ItemKinds & kItemKindFolder) != 0; }
};

// The progress record of a transfer, handed to the handler for each picture (in and out).
struct TIEWiaProgressInfo {
    bool Cancel = false;
    QString ItemName;
    int32_t Index = 0; // pictures reached so far, 1 for the first
    int32_t Total = 0; // items of the connected tree that carry WiaItemTypeFile
};

// Collects a banded transfer and hands each finished page to its handler.
class TWiaDataCallBack : public IWiaDataCallback {
public:
    // (header, buffer, size) -> false cancels the transfer.
    using TPageHandler = std::function<bool(const TWiaDataHeader& header, const char* buffer, int64_t size)>;
    explicit TWiaDataCallBack(TPageHandler onPage) : OnPage(std::move(onPage)) {}

    bool BandedDataCallback(int32_t message, int32_t status, int32_t percentComplete, int32_t offset,
                            int32_t length, const char* data) override;

    TWiaDataHeader Header;
    QByteArray Buffer;
    int64_t BufferSize = 0;
    TPageHandler OnPage;
    bool HeaderReceived = false;
};

// A read-only stream over memory it does not own; writing and resizing do nothing.
class TIEMemStream : public QIODevice {
public:
    TIEMemStream(const char* data, int64_t size);
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_size; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return 0; }

private:
    const char* m_data;
    int64_t m_size;
};

class TIEWia {
public:
    // The system's devices.
    TIEWia();
    // The devices of `deviceManager`; none means no devices at all.
    explicit TIEWia(std::unique_ptr<IAcquisitionBackend> deviceManager);
    ~TIEWia();
    TIEWia(const TIEWia&) = delete;
    TIEWia& operator=(const TIEWia&) = delete;

    // Connects the first device when none is connected, reads the list when it is empty, and
    // answers its length.
    int GetDevicesCount();
    // Reads the list when it is empty; nullptr past the end.
    TIEWiaDeviceInfo* GetDevice(int index);
    // Frees the current tree; opens the device and reads its whole tree. False when there is no
    // such device or it cannot be opened (nothing is connected then).
    bool ConnectTo(int index);
    TIEWiaItem* GetConnectedItem() const { return ConnectedItem.get(); }
    // The item itself when it is a picture; else, for a folder, the first picture among its
    // children, depth-first in list order.
    TIEWiaItem* FindFirstImageItem(TIEWiaItem* item) const;
    // Connects the first device when none is; a null item means the first picture of the
    // connected tree. A class identifier comes back as its text (lower case, braces); false when
    // nothing was read.
    bool GetItemProperty(uint32_t id, TIEWiaItem* item, QVariant& value);
    // The same item rule; a text in the form of a class identifier is written as one.
    bool SetItemProperty(uint32_t id, const QVariant& value, TIEWiaItem* item);
    bool SetItemPropertyInt(uint32_t id, int32_t value, TIEWiaItem* item);
    // Every picture of the tree below `root` as a JPEG file into the existing folder.
    void TransferAll(TIEWiaItem* root, const QString& targetFolder);
    // One banded transfer of the item into the page handler.
    bool TransferItem(TIEWiaItem* item, TWiaDataCallBack::TPageHandler pageHandler);

    std::function<void(TIEWia* sender, TIEWiaProgressInfo& info)> OnProgress;

    std::unique_ptr<IAcquisitionBackend> DeviceManager;
    std::vector<std::unique_ptr<TIEWiaDeviceInfo>> Devices;
    std::unique_ptr<TIEWiaItem> ConnectedItem;
    QString TargetFolder;
    QString CurrentItemName;
    // JPEG files written by the transfers so far.
    int SavedFiles = 0;

private:
    void ReadDeviceList();
    void ReadChildren(TIEWiaItem& item);
    TIEWiaItem* ResolveItem(TIEWiaItem* item);
    void TransferWalk(TIEWiaItem* item, TIEWiaProgressInfo& info);
    bool SaveJpegPage(const TWiaDataHeader& header, const char* buffer, int64_t size);
};

// The file the JPEG page handler writes for an item name: the cleaned name with ".jpg" in the
// folder, or, when that exists, the name followed by " (n)" for the first free n from 1.
QString UniqueJpegFileName(const QString& folder, const QString& itemName);

} // namespace woc
