/*
 * Stands in for real camera hardware behind the acquisition interfaces, so an import can be tested
 * without a device. Tests describe devices as plain data, and the backend turns that data into
 * item objects when a device is opened or its children are listed. Backend and items share one
 * log, through which a test can see what was opened, transferred and written. Picture bytes travel
 * through the same banded callback messages a real transfer uses.
 */
#pragma once
// An in-memory camera for the device tests: a device list and per device a tree of items, each
// with type flags, properties and the picture bytes it delivers in a given format.

#include "browser/devices/acquisition_backend.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QUuid>
#include <QVariant>

#include <memory>
#include <vector>

namespace woc::test {

// An aggregate filled by position in the helpers below, so a change in the order of its fields
// changes what their braces mean.
struct FakeItemDesc {
    uint32_t Type = 0;
    QString Name;
    QUuid Format;
    QByteArray Data;
    std::vector<FakeItemDesc> Children;
};

inline FakeItemDesc FakeFolder(const QString& name, std::vector<FakeItemDesc> children)
{
    return {WiaItemTypeFolder, name, {}, {}, std::move(children)};
}
inline FakeItemDesc FakeDevicePicture(const QString& name, const QByteArray& data, const QUuid& format = WiaImgFmtJPEG())
{
    return {WiaItemTypeImage | WiaItemTypeFile, name, format, data, {}};
}

// What the items saw, shared by the backend and its items.
struct FakeLog {
    int Opened = 0;
    int Transfers = 0;
    // Keyed by property id alone: a second write of the same property replaces the first,
    // whichever item it came from.
    QMap<uint32_t, QVariant> Written;
};

class FakeItem : public IAcquisitionItem {
public:
    // Copies its description, so an item stays usable after the backend that made it is gone.
    FakeItem(const FakeItemDesc& desc, std::shared_ptr<FakeLog> log) : m_desc(desc), m_log(std::move(log)) {}
    uint32_t GetItemType() override { return m_desc.Type; }
    std::vector<std::unique_ptr<IAcquisitionItem>> EnumChildItems() override
    {
        std::vector<std::unique_ptr<IAcquisitionItem>> out;
        for (const auto& c : m_desc.Children)
            out.push_back(std::make_unique<FakeItem>(c, m_log));
        return out;
    }
    bool ReadProperty(uint32_t id, QVariant& value) override
    {
        // Name and format are the two properties an item answers. A folder made by FakeFolder has
        // a null format, so asking for it returns false and leaves the value untouched.
        if (id == WIA_IPA_ITEM_NAME) {
            value = m_desc.Name;
            return true;
        }
        if (id == WIA_IPA_FORMAT && !m_desc.Format.isNull()) {
            value = QVariant::fromValue(m_desc.Format);
            return true;
        }
        return false;
    }
    bool WriteProperty(uint32_t id, const QVariant& value) override
    {
        m_log->Written[id] = value;
        return true;
    }
    bool HasDataTransfer() override { return (m_desc.Type & WiaItemTypeFile) != 0; }
    bool GetBandedData(IWiaDataCallback& cb) override
    {
        ++m_log->Transfers;
        TWiaDataHeader h;
        h.Format = m_desc.Format;
        const QByteArray head = EncodeWiaDataHeader(h);
        // The header goes first, since it tells the receiver the format of the bytes that follow.
        cb.BandedDataCallback(IT_MSG_DATA_HEADER, 0, 0, 0, head.size(), head.constData());
        // Two bands, so the callback must join them.
        const int half = static_cast<int>(m_desc.Data.size() / 2);
        // Half is rounded down: 3 bytes go as 1 and 2, and a one-byte picture such as "a" as an
        // empty band followed by the whole byte at offset 0.
        cb.BandedDataCallback(IT_MSG_DATA, 0, 50, 0, half, m_desc.Data.constData());
        // A status message between the bands carries no bytes, so the receiver must not take it
        // for picture data.
        cb.BandedDataCallback(IT_MSG_STATUS, 0, 60, 0, 0, nullptr);
        cb.BandedDataCallback(IT_MSG_DATA, 0, 100, half, static_cast<int>(m_desc.Data.size()) - half,
                              m_desc.Data.constData() + half);
        cb.BandedDataCallback(IT_MSG_TERMINATION, 0, 100, 0, 0, nullptr);
        return true;
    }

private:
    FakeItemDesc m_desc;
    std::shared_ptr<FakeLog> m_log;
};

struct FakeDevice {
    QByteArray Id;
    QByteArray Name;
    // The kind of device sits in the upper 16 bits of the type value.
    uint32_t Type = uint32_t(kStiDeviceCamera) << 16;
    FakeItemDesc Root{WiaItemTypeRoot | WiaItemTypeFolder | WiaItemTypeDevice, QStringLiteral("Root"), {}, {}, {}};
};

class FakeBackend : public IAcquisitionBackend {
public:
    // Pass a log in to read the counts after the backend is gone; otherwise the backend makes its
    // own.
    explicit FakeBackend(std::vector<FakeDevice> devices, std::shared_ptr<FakeLog> log = std::make_shared<FakeLog>())
        : Devices(std::move(devices)), Log(std::move(log))
    {
    }
    std::vector<TDevicePropertySet> EnumDeviceInfo() override
    {
        std::vector<TDevicePropertySet> out;
        for (const auto& d : Devices) {
            TDevicePropertySet p;
            p.insert(WIA_DIP_DEV_ID, d.Id);
            p.insert(WIA_DIP_DEV_NAME, d.Name);
            p.insert(WIA_DIP_DEV_TYPE, QVariant(d.Type));
            out.push_back(p);
        }
        return out;
    }
    std::unique_ptr<IAcquisitionItem> CreateDevice(const QByteArray& id) override
    {
        // Ids are compared whole here; finding a device by a part of its id is left to the caller.
        // An unknown id gives null and does not count as opened.
        for (const auto& d : Devices) {
            if (d.Id == id) {
                ++Log->Opened;
                return std::make_unique<FakeItem>(d.Root, Log);
            }
        }
        return nullptr;
    }

    std::vector<FakeDevice> Devices;
    std::shared_ptr<FakeLog> Log;
};

// A camera whose root holds the given items.
inline FakeDevice FakeCamera(const QByteArray& id, std::vector<FakeItemDesc> items)
{
    FakeDevice d;
    d.Id = id;
    d.Name = "Camera " + id;
    d.Root.Children = std::move(items);
    return d;
}

} // namespace woc::test
