// Scanners through SANE: local scanners become devices with one picture item each; the item's
// transfer scans one page and delivers it as a JPEG file. The only unit that includes SANE.

#include "browser/devices/system_acquisition.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <sane/sane.h>

#include <algorithm>
#include <mutex>

namespace woc {

namespace {

constexpr char kPrefix[] = "sane:";
// Serves both as the size of one read from the scanner and as the largest piece handed to the
// transfer callback.
constexpr int kBand = 64 * 1024;

// sane_init and sane_exit once for all users in the process.
class TSaneLibrary {
public:
    // The count rises only after a successful sane_init, so a failed Acquire must not be paired
    // with a Release, and the next Acquire tries again. The lock is held across the SANE call so
    // that no second user gets in before the library is ready.
    static bool Acquire()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        if (Users() == 0) {
            SANE_Int version = 0;
            if (sane_init(&version, nullptr) != SANE_STATUS_GOOD)
                return false;
        }
        ++Users();
        return true;
    }
    static void Release()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        if (Users() > 0 && --Users() == 0)
            sane_exit();
    }

private:
    static std::mutex& Mutex()
    {
        static std::mutex m;
        return m;
    }
    static int& Users()
    {
        static int n = 0;
        return n;
    }
};

// One page scanned into an image; a null image when the scan failed or its format is not one of
// the plain grey or colour frames.
QImage ScanPage(const QByteArray& deviceName)
{
    SANE_Handle handle = nullptr;
    if (sane_open(deviceName.constData(), &handle) != SANE_STATUS_GOOD)
        return {};
    QImage image;
    SANE_Parameters p;
    // The parameters are exact only once the scan has started, hence this order. Scanners that
    // send red, green and blue as separate frames, and depths other than 8 bits, end with a null
    // image.
    if (sane_start(handle) == SANE_STATUS_GOOD && sane_get_parameters(handle, &p) == SANE_STATUS_GOOD &&
        (p.format == SANE_FRAME_GRAY || p.format == SANE_FRAME_RGB) && p.depth == 8 && p.bytes_per_line > 0 &&
        p.pixels_per_line > 0) {
        QByteArray raw;
        SANE_Byte chunk[kBand];
        SANE_Int got = 0;
        SANE_Status status = SANE_STATUS_GOOD;
        // Reads until SANE reports the end instead of relying on a line count given beforehand.
        // Any other final status, such as a paper jam, discards what was read.
        while ((status = sane_read(handle, chunk, kBand, &got)) == SANE_STATUS_GOOD)
            raw.append(reinterpret_cast<const char*>(chunk), got);
        if (status == SANE_STATUS_EOF) {
            // An incomplete last row is dropped: 2,600 bytes at 1,000 per line make 2 lines.
            const int lines = static_cast<int>(raw.size() / p.bytes_per_line);
            const int width = p.pixels_per_line;
            const bool grey = p.format == SANE_FRAME_GRAY;
            if (lines > 0) {
                image = QImage(width, lines, grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
                // Rows are copied one by one because the two sides pad them differently. A colour
                // row of 101 pixels has 303 bytes, while QImage rounds its own row up to 304; only
                // the 303 are copied.
                const int rowBytes = static_cast<int>(std::min<qsizetype>(image.bytesPerLine(), qsizetype(width) * (grey ? 1 : 3)));
                for (int y = 0; y < lines; ++y)
                    std::copy_n(raw.constData() + static_cast<qsizetype>(y) * p.bytes_per_line, rowBytes,
                                reinterpret_cast<char*>(image.scanLine(y)));
            }
        }
    }
    // Reached on each path after a successful open, so the scan is ended before the handle is
    // closed.
    sane_cancel(handle);
    sane_close(handle);
    return image;
}

// One class plays both the device's root and its single child, told apart by m_root. It keeps only
// the device name; the scanner is open just while ScanPage runs.
class TScanItem : public IAcquisitionItem {
public:
    TScanItem(QByteArray deviceName, bool root) : m_device(std::move(deviceName)), m_root(root) {}

    uint32_t GetItemType() override
    {
        return m_root ? (WiaItemTypeRoot | WiaItemTypeFolder | WiaItemTypeDevice) : (WiaItemTypeImage | WiaItemTypeFile);
    }
    std::vector<std::unique_ptr<IAcquisitionItem>> EnumChildItems() override
    {
        std::vector<std::unique_ptr<IAcquisitionItem>> children;
        if (m_root)
            children.push_back(std::make_unique<TScanItem>(m_device, false));
        return children;
    }
    bool ReadProperty(uint32_t id, QVariant& value) override
    {
        if (id != WIA_IPA_ITEM_NAME)
            return false;
        value = m_root ? QStringLiteral("Root") : QStringLiteral("Scan");
        return true;
    }
    // The transfer type is accepted but not stored, since the transfer delivers JPEG in any case.
    bool WriteProperty(uint32_t id, const QVariant&) override { return id == WIA_IPA_TYMED; }
    bool HasDataTransfer() override { return !m_root; }
    // False means that no page could be produced. A callback that declines to go on ends the
    // transfer early, but the result is still true. The page is scanned and encoded whole before
    // the first callback, so no progress is reported until then.
    bool GetBandedData(IWiaDataCallback& callback) override
    {
        if (m_root)
            return false;
        const QImage page = ScanPage(m_device);
        if (page.isNull())
            return false;
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(92);
        if (!writer.write(page))
            return false;
        TWiaDataHeader header;
        header.Format = WiaImgFmtJPEG();
        header.BufferSize = static_cast<int32_t>(std::min<qsizetype>(jpeg.size(), kBand));
        header.PageCount = 1;
        const QByteArray head = EncodeWiaDataHeader(header);
        if (!callback.BandedDataCallback(IT_MSG_DATA_HEADER, 0, 0, 0, kWiaDataHeaderSize, head.constData()))
            return true;
        // A file of 150,000 bytes goes out as 65,536, 65,536 and 18,928 bytes, reported as 43, 87
        // and 100 percent.
        for (qsizetype at = 0; at < jpeg.size(); at += kBand) {
            const int32_t n = static_cast<int32_t>(std::min<qsizetype>(kBand, jpeg.size() - at));
            if (!callback.BandedDataCallback(IT_MSG_DATA, 0, static_cast<int32_t>((at + n) * 100 / jpeg.size()),
                                             static_cast<int32_t>(at), n, jpeg.constData() + at))
                return true;
        }
        callback.BandedDataCallback(IT_MSG_TERMINATION, 0, 100, 0, 0, nullptr);
        return true;
    }

private:
    QByteArray m_device;
    bool m_root;
};

class TSaneBackend : public IAcquisitionBackend {
public:
    TSaneBackend() : m_ready(TSaneLibrary::Acquire()) {}
    ~TSaneBackend() override
    {
        if (m_ready)
            TSaneLibrary::Release();
    }
    // A copy would release the library a second time for a single Acquire.
    TSaneBackend(const TSaneBackend&) = delete;
    TSaneBackend& operator=(const TSaneBackend&) = delete;

    std::vector<TDevicePropertySet> EnumDeviceInfo() override
    {
        std::vector<TDevicePropertySet> devices;
        const SANE_Device** list = nullptr;
        // The list belongs to SANE and ends with a null pointer, so the strings are copied into
        // the property sets below.
        if (!m_ready || sane_get_devices(&list, SANE_TRUE) != SANE_STATUS_GOOD || list == nullptr)
            return devices;
        for (int i = 0; list[i] != nullptr; ++i) {
            const SANE_Device* d = list[i];
            if (d->name == nullptr)
                continue;
            const QByteArray vendor = d->vendor != nullptr ? QByteArray(d->vendor) : QByteArray();
            const QByteArray model = d->model != nullptr ? QByteArray(d->model) : QByteArray();
            TDevicePropertySet props;
            props.insert(WIA_DIP_DEV_ID, QByteArray(QByteArray(kPrefix) + d->name));
            // Trimming removes the space left over when the vendor or the model is missing.
            props.insert(WIA_DIP_DEV_NAME, QByteArray(vendor + ' ' + model).trimmed());
            props.insert(WIA_DIP_DEV_TYPE, QVariant(uint32_t(kStiDeviceScanner) << 16));
            props.insert(WIA_DIP_DRIVER_VERSION, QByteArray("sane"));
            props.insert(WIA_DIP_PORT_NAME, QByteArray(d->name));
            props.insert(WIA_DIP_SERVER_NAME, QByteArray("local"));
            props.insert(WIA_DIP_VEND_DESC, vendor);
            devices.push_back(std::move(props));
        }
        return devices;
    }

    // Doesn't check that the device exists; a wrong name shows up only when the transfer fails.
    // The item takes no hold on the library itself, so a backend must stay alive while it scans.
    std::unique_ptr<IAcquisitionItem> CreateDevice(const QByteArray& id) override
    {
        // sizeof counts the terminating zero, so the prefix is 6 - 1 = 5 characters long.
        // "sane:test:0" gives the device "test:0", and a bare "sane:" is refused.
        if (!m_ready || !id.startsWith(kPrefix) || id.size() <= int(sizeof(kPrefix)) - 1)
            return nullptr;
        return std::make_unique<TScanItem>(id.mid(int(sizeof(kPrefix)) - 1), true);
    }

private:
    bool m_ready;
};

} // namespace

std::unique_ptr<IAcquisitionBackend> MakeSaneBackend()
{
    return std::make_unique<TSaneBackend>();
}

} // namespace woc
