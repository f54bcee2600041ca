/*
 * Lists a backend's devices, opens one as an owned tree of items, and saves the tree's JPEG
 * pictures into a folder. List and connection are made on demand: asking for the device count or
 * an item property connects the first device when none is connected. A transfer walks the tree,
 * reports each picture through OnProgress and lets a TWiaDataCallBack gather the bands, which
 * reach SaveJpegPage through the page handler. TargetFolder and CurrentItemName carry the
 * destination to that handler, so both are set before an item's transfer starts.
 */
#include "browser/devices/device_acquisition.h"

#include "browser/devices/system_acquisition.h"
#include "foundation/files/file_utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace woc {

uint8_t DeviceKindOfType(uint32_t deviceType)
{
    // The kind sits in the high word; the low word is ignored, so 0x00020005 is a camera just like
    // 0x00020000.
    switch (deviceType >> 16) {
    case kStiDeviceScanner:
        return 0;
    case kStiDeviceCamera:
        return 1;
    case kStiDeviceVideo:
        return 2;
    default:
        return 0;
    }
}

uint32_t ItemKindsOfType(uint32_t itemType)
{
    uint32_t kinds = 0;
    for (uint32_t bit = 0; bit <= 17; ++bit) {
        // Each flag moves up one place because member 0 stays unused: type 0x3 (bits 0 and 1)
        // gives 0x6, which is kItemKindImage with kItemKindFile.
        if (itemType & (1u << bit))
            kinds |= 1u << (bit + 1);
    }
    if (itemType & WiaItemTypeRemoved)
        kinds |= 1u << 19;
    if (itemType & WiaItemTypeMask)
        kinds |= 1u << 20;
    return kinds;
}

// ---- TWiaDataCallBack ----

bool TWiaDataCallBack::BandedDataCallback(int32_t message, int32_t, int32_t, int32_t, int32_t length,
                                          const char* data)
{
    // The return value tells the sender whether to go on; among these messages, just the end of a
    // page can answer false, when the page handler does.
    switch (message) {
    case IT_MSG_DATA_HEADER:
        if (DecodeWiaDataHeader(data, length, Header))
            HeaderReceived = true;
        return true;
    case IT_MSG_DATA:
        if (data != nullptr && length > 0) {
            Buffer.append(data, length);
            BufferSize += length;
        }
        return true;
    case IT_MSG_TERMINATION:
    case IT_MSG_NEW_PAGE: {
        bool go = true;
        if (HeaderReceived && OnPage)
            go = OnPage(Header, Buffer.constData(), BufferSize);
        // Lowered so that one header yields one page: a termination right after a new-page message
        // finds no header and does not hand the page over twice.
        HeaderReceived = false;
        return go;
    }
    default:
        return true;
    }
}

// ---- TIEMemStream ----

TIEMemStream::TIEMemStream(const char* data, int64_t size) : m_data(data), m_size(size < 0 ? 0 : size)
{
    // Opened here so that the stream can be read at once; the memory must outlive it, as no copy
    // is made.
    QIODevice::open(QIODevice::ReadOnly);
}

qint64 TIEMemStream::readData(char* data, qint64 maxSize)
{
    const qint64 at = pos();
    // Limits the read to what is left: at position 90 of 100 bytes, a request for 64 gets 10.
    const qint64 n = qMin(maxSize, m_size - at);
    if (n <= 0)
        return 0;
    std::memcpy(data, m_data + at, static_cast<size_t>(n));
    return n;
}

// ---- TIEWia ----

TIEWia::TIEWia() : TIEWia(MakeSystemAcquisitionBackend()) {}

TIEWia::TIEWia(std::unique_ptr<IAcquisitionBackend> deviceManager) : DeviceManager(std::move(deviceManager)) {}

TIEWia::~TIEWia() = default;

void TIEWia::ReadDeviceList()
{
    // Frees the device infos, so pointers from GetDevice end here. The callers come here just when
    // the list is empty; a filled list is therefore kept and not read again.
    Devices.clear();
    if (!DeviceManager)
        return;
    for (const TDevicePropertySet& props : DeviceManager->EnumDeviceInfo()) {
        if (!props.contains(WIA_DIP_DEV_ID))
            continue; // a device without readable properties is skipped
        auto info = std::make_unique<TIEWiaDeviceInfo>();
        info->ID = props.value(WIA_DIP_DEV_ID).toByteArray();
        info->Name = props.value(WIA_DIP_DEV_NAME).toByteArray();
        info->Kind = DeviceKindOfType(props.value(WIA_DIP_DEV_TYPE).toUInt());
        info->DriverVersion = props.value(WIA_DIP_DRIVER_VERSION).toByteArray();
        info->PortName = props.value(WIA_DIP_PORT_NAME).toByteArray();
        info->ServerName = props.value(WIA_DIP_SERVER_NAME).toByteArray();
        info->VendorDescription = props.value(WIA_DIP_VEND_DESC).toByteArray();
        Devices.push_back(std::move(info));
    }
}

int TIEWia::GetDevicesCount()
{
    if (!DeviceManager)
        return 0;
    // Tried again on each call while nothing is connected. ConnectTo fills the list through
    // GetDevice, so the check below reads it just when that found no device.
    if (!ConnectedItem)
        ConnectTo(0);
    if (Devices.empty())
        ReadDeviceList();
    return static_cast<int>(Devices.size());
}

TIEWiaDeviceInfo* TIEWia::GetDevice(int index)
{
    if (!DeviceManager)
        return nullptr;
    if (Devices.empty())
        ReadDeviceList();
    if (index < 0 || index >= static_cast<int>(Devices.size()))
        return nullptr;
    return Devices[static_cast<size_t>(index)].get();
}

void TIEWia::ReadChildren(TIEWiaItem& item)
{
    for (auto& child : item.ItemInterface->EnumChildItems()) {
        if (!child)
            continue;
        auto node = std::make_unique<TIEWiaItem>();
        // Read before the move below, which leaves `child` null.
        const uint32_t type = child->GetItemType();
        node->ItemKinds = ItemKindsOfType(type);
        node->ItemInterface = std::move(child);
        if (type & WiaItemTypeFolder)
            ReadChildren(*node);
        item.ChildItems.push_back(std::move(node));
    }
}

bool TIEWia::ConnectTo(int index)
{
    // Pointers to items of the former tree are invalid from here on, even when the new connection
    // fails.
    ConnectedItem.reset();
    TIEWiaDeviceInfo* info = GetDevice(index);
    if (info == nullptr)
        return false;
    std::unique_ptr<IAcquisitionItem> root = DeviceManager->CreateDevice(info->ID);
    if (!root)
        return false;
    auto item = std::make_unique<TIEWiaItem>();
    item->ItemKinds = ItemKindsOfType(root->GetItemType());
    item->ItemInterface = std::move(root);
    ReadChildren(*item);
    // Published after the whole tree is read, so ConnectedItem is either a full tree or null.
    ConnectedItem = std::move(item);
    return true;
}

TIEWiaItem* TIEWia::FindFirstImageItem(TIEWiaItem* item) const
{
    if (item == nullptr)
        return nullptr;
    if (item->IsImage())
        return item;
    if (!item->IsFolder())
        return nullptr;
    for (auto& child : item->ChildItems) {
        if (TIEWiaItem* found = FindFirstImageItem(child.get()))
            return found;
    }
    return nullptr;
}

// The item rule shared by reading and writing properties. It may open a device as a side effect,
// and it answers null when no picture is found, which the callers turn into false.
TIEWiaItem* TIEWia::ResolveItem(TIEWiaItem* item)
{
    if (!DeviceManager)
        return nullptr;
    if (!ConnectedItem)
        ConnectTo(0);
    if (item == nullptr)
        item = FindFirstImageItem(ConnectedItem.get());
    return item;
}

bool TIEWia::GetItemProperty(uint32_t id, TIEWiaItem* item, QVariant& value)
{
    item = ResolveItem(item);
    if (item == nullptr || !item->ItemInterface)
        return false;
    // Read into a local, so the caller's `value` stays as it was when the read fails.
    QVariant read;
    if (!item->ItemInterface->ReadProperty(id, read))
        return false;
    if (read.metaType() == QMetaType::fromType<QUuid>())
        value = GuidToText(read.value<QUuid>());
    else
        value = read;
    return true;
}

bool TIEWia::SetItemProperty(uint32_t id, const QVariant& value, TIEWiaItem* item)
{
    item = ResolveItem(item);
    if (item == nullptr || !item->ItemInterface)
        return false;
    if (value.metaType() == QMetaType::fromType<QString>() || value.metaType() == QMetaType::fromType<QByteArray>()) {
        const QString text = value.toString();
        if (LooksLikeClassIdText(text)) {
            // 38 characters are 32 hex digits, 4 hyphens and 2 braces; text after them is dropped.
            // A text that does not parse gives a null id and is written as plain text below.
            const QUuid id128 = QUuid::fromString(QStringView(text).left(38));
            if (!id128.isNull())
                return item->ItemInterface->WriteProperty(id, QVariant::fromValue(id128));
        }
    }
    return item->ItemInterface->WriteProperty(id, value);
}

bool TIEWia::SetItemPropertyInt(uint32_t id, int32_t value, TIEWiaItem* item)
{
    return SetItemProperty(id, QVariant(value), item);
}

namespace {

int CountFileItems(const TIEWiaItem* item)
{
    if (item == nullptr)
        return 0;
    // Counts the item itself as well as everything below it; folders without the file flag add
    // nothing of their own.
    int n = item->IsFile() ? 1 : 0;
    for (const auto& child : item->ChildItems)
        n += CountFileItems(child.get());
    return n;
}

} // namespace

void TIEWia::TransferAll(TIEWiaItem* root, const QString& targetFolder)
{
    if (!DeviceManager || root == nullptr || targetFolder.isEmpty() || !QFileInfo(targetFolder).isDir())
        return;
    TIEWiaProgressInfo info;
    info.Total = CountFileItems(ConnectedItem.get());
    info.Index = 0;
    info.Cancel = false;
    TargetFolder = targetFolder;
    TransferWalk(root, info);
}

void TIEWia::TransferWalk(TIEWiaItem* item, TIEWiaProgressInfo& info)
{
    if (item->IsImage()) {
        QVariant name;
        CurrentItemName.clear();
        if (item->ItemInterface && item->ItemInterface->ReadProperty(WIA_IPA_ITEM_NAME, name))
            CurrentItemName = name.toString();
        // Counted before the handler runs, so the first picture is reported as 1, ahead of its
        // transfer.
        ++info.Index;
        info.ItemName = CurrentItemName;
        if (OnProgress)
            OnProgress(this, info);
        // One progress record serves the whole walk, so a Cancel left set also skips the pictures
        // after this one, though the handler is still called for each.
        if (info.Cancel)
            return; // neither this picture nor what lies below it
        TransferItem(item, [this](const TWiaDataHeader& header, const char* buffer, int64_t size) {
            return SaveJpegPage(header, buffer, size);
        });
    }
    for (auto& child : item->ChildItems)
        TransferWalk(child.get(), info);
}

bool TIEWia::TransferItem(TIEWiaItem* item, TWiaDataCallBack::TPageHandler pageHandler)
{
    if (item == nullptr || !item->ItemInterface)
        return false;
    // The transfer type is written before the transfer is asked for; the write's result is not
    // checked.
    item->ItemInterface->WriteProperty(WIA_IPA_TYMED, QVariant(TYMED_CALLBACK));
    if (!item->ItemInterface->HasDataTransfer())
        return false;
    TWiaDataCallBack callback(std::move(pageHandler));
    return item->ItemInterface->GetBandedData(callback);
}

QString UniqueJpegFileName(const QString& folder, const QString& itemName)
{
    const QString base = IncludeTrailingSlash(folder) + CleanFileName(itemName);
    QString name = base + QStringLiteral(".jpg");
    // With "a.jpg" and "a (1).jpg" present the result is "a (2).jpg". The name is merely found
    // free, not reserved, so the writer must still guard against a file appearing meanwhile.
    for (int n = 1; QFileInfo::exists(name); ++n)
        name = base + QStringLiteral(" (") + QString::number(n) + QStringLiteral(").jpg");
    return name;
}

bool TIEWia::SaveJpegPage(const TWiaDataHeader& header, const char* buffer, int64_t size)
{
    // The answer is true on every path here, so a skipped or unsaved page does not cancel the rest
    // of the transfer.
    if (header.Format != WiaImgFmtJPEG())
        return true; // other formats are skipped without a word
    TIEMemStream stream(buffer, size);
    // NewOnly: a file that appeared after the name was chosen is never overwritten.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The name is chosen anew on each attempt, since a failed open may mean it was just taken.
        // The limit of 100 ends the loop when the folder cannot be written at all.
        QFile file(UniqueJpegFileName(TargetFolder, CurrentItemName));
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            continue;
        // Read after the open succeeds, because readAll moves the stream to its end and a second
        // read would be empty.
        const QByteArray data = stream.readAll();
        if (file.write(data) == data.size() && file.flush())
            ++SavedFiles;
        return true;
    }
    return true;
}

} // namespace woc
