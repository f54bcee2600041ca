#pragma once
// The interface every camera and scanner source offers the device access (TIEWia): a list of
// local devices described by numbered properties, and per device a tree of items that have
// type flags, numbered properties and a banded data transfer. The shapes follow the picture
// acquisition interface the program was written against, so TIEWia keeps its logic; the
// numbers below (property ids, item flags, transfer messages, format ids) are that interface's.
//
// Implementations: libgphoto2 cameras and SANE scanners (system_acquisition.h); tests give
// fakes. Everything is used on one thread at a time.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QUuid>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <vector>

namespace woc {

// Device information properties.
enum : uint32_t {
    WIA_DIP_DEV_ID = 2,
    WIA_DIP_VEND_DESC = 3,
    WIA_DIP_DEV_TYPE = 5,
    WIA_DIP_PORT_NAME = 6,
    WIA_DIP_DEV_NAME = 7,
    WIA_DIP_SERVER_NAME = 8,
    WIA_DIP_DRIVER_VERSION = 15,
};
// Item properties.
enum : uint32_t {
    WIA_IPA_ITEM_NAME = 4098,
    WIA_IPA_FORMAT = 4106,
    WIA_IPA_TYMED = 4108,
};
constexpr int32_t TYMED_CALLBACK = 128;
// The device kind sits in the high word of WIA_DIP_DEV_TYPE.
enum : uint32_t { kStiDeviceScanner = 1, kStiDeviceCamera = 2, kStiDeviceVideo = 3 };

// Item type flags.
enum : uint32_t {
    WiaItemTypeImage = 0x00000001,
    WiaItemTypeFile = 0x00000002,
    WiaItemTypeFolder = 0x00000004,
    WiaItemTypeRoot = 0x00000008,
    WiaItemTypeAnalyze = 0x00000010,
    WiaItemTypeAudio = 0x00000020,
    WiaItemTypeDevice = 0x00000040,
    WiaItemTypeDeleted = 0x00000080,
    WiaItemTypeDisconnected = 0x00000100,
    WiaItemTypeHPanorama = 0x00000200,
    WiaItemTypeVPanorama = 0x00000400,
    WiaItemTypeBurst = 0x00000800,
    WiaItemTypeStorage = 0x00001000,
    WiaItemTypeTransfer = 0x00002000,
    WiaItemTypeGenerated = 0x00004000,
    WiaItemTypeHasAttachments = 0x00008000,
    WiaItemTypeVideo = 0x00010000,
    WiaItemTypeRemoved = 0x80000000,
    WiaItemTypeMask = 0x8003FFFF,
};

// Messages of the banded transfer.
enum : int32_t {
    IT_MSG_DATA_HEADER = 1,
    IT_MSG_DATA = 2,
    IT_MSG_STATUS = 3,
    IT_MSG_TERMINATION = 4,
    IT_MSG_NEW_PAGE = 5,
};

// Picture format identifiers.
QUuid WiaImgFmtJPEG();      // {B96B3CAE-0728-11D3-9D7B-0000F81EF32E}
QUuid WiaImgFmtBMP();       // {B96B3CAB-0728-11D3-9D7B-0000F81EF32E}
QUuid WiaImgFmtMemoryBMP(); // {B96B3CAA-0728-11D3-9D7B-0000F81EF32E}
QUuid WiaImgFmtPNG();       // {B96B3CAF-0728-11D3-9D7B-0000F81EF32E}
QUuid WiaImgFmtTIFF();      // {B96B3CB1-0728-11D3-9D7B-0000F81EF32E}
// The format identifier of a MIME type ("image/jpeg" ...); a null id for others.
QUuid WiaFormatOfMimeType(const QByteArray& mimeType);

// A class identifier as text: eight, four, four, four and twelve hexadecimal digits in lower
// case, joined by '-', between braces. Reading (QUuid::fromString) accepts either case.
QString GuidToText(const QUuid& id);
// A text of the form of a class identifier: at least 38 characters, '{' first, '-' at the 10th,
// 15th, 20th and 25th and '}' at the 38th character.
bool LooksLikeClassIdText(const QString& text);

// The header of a banded transfer: 28 bytes, little-endian (size, format id in its memory
// layout, buffer size, page count).
struct TWiaDataHeader {
    int32_t Size = 28;
    QUuid Format;
    int32_t BufferSize = 0;
    int32_t PageCount = 0;
};
constexpr int kWiaDataHeaderSize = 28;
QByteArray EncodeWiaDataHeader(const TWiaDataHeader& header);
// Reads the first 28 bytes; false (header untouched) when fewer are given.
bool DecodeWiaDataHeader(const char* data, int length, TWiaDataHeader& header);

// Receives the banded transfer of one item. The answer false asks the sender to cancel.
class IWiaDataCallback {
public:
    virtual ~IWiaDataCallback() = default;
    virtual bool BandedDataCallback(int32_t message, int32_t status, int32_t percentComplete, int32_t offset,
                                    int32_t length, const char* data) = 0;
};

// One item of a device's tree; the root item stands for the device.
class IAcquisitionItem {
public:
    virtual ~IAcquisitionItem() = default;
    // The item type flags (WiaItemType...).
    virtual uint32_t GetItemType() = 0;
    // The children in the device's order.
    virtual std::vector<std::unique_ptr<IAcquisitionItem>> EnumChildItems() = 0;
    // One property; false when the item has none of that id. A class identifier comes as a
    // QUuid, a byte vector as a QByteArray, a vector of 16-bit numbers as a QList<quint16>.
    virtual bool ReadProperty(uint32_t id, QVariant& value) = 0;
    // A QUuid is written as a class identifier; false when refused.
    virtual bool WriteProperty(uint32_t id, const QVariant& value) = 0;
    // Whether the item can deliver data at all.
    virtual bool HasDataTransfer() = 0;
    // One banded transfer: header, data blocks, termination; true when the transfer ran.
    virtual bool GetBandedData(IWiaDataCallback& callback) = 0;
};

using TDevicePropertySet = QMap<uint32_t, QVariant>;

// A source of devices.
class IAcquisitionBackend {
public:
    virtual ~IAcquisitionBackend() = default;
    // The local devices, each with its information properties; a device whose properties cannot
    // be read is left out.
    virtual std::vector<TDevicePropertySet> EnumDeviceInfo() = 0;
    // The root item of the device with that id; nullptr when it cannot be opened.
    virtual std::unique_ptr<IAcquisitionItem> CreateDevice(const QByteArray& id) = 0;
};

} // namespace woc
