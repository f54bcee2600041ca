#include "foundation/errors/windows_memory_info.h"

#include <QFile>

#include <algorithm>
#include <limits>

namespace woc {

namespace {

constexpr uint64_t kUnitDivisors[] = {1, 1024, 1048576, 1073741824};
constexpr const char* kUnitNames[] = {"Bytes", "Kilobytes", "Megabytes", "Gigabyte"};
// Below this many megabytes of physical memory and page file together, memory is low.
constexpr uint64_t kLowMemoryMegabytes = 100;

int UnitIndex(int unit)
{
    return unit >= 0 && unit < 4 ? unit : 0;
}

uint32_t InUnit(uint64_t bytes, int unit)
{
    const uint64_t value = bytes / kUnitDivisors[UnitIndex(unit)];
    return static_cast<uint32_t>(std::min<uint64_t>(value, std::numeric_limits<uint32_t>::max()));
}

uint64_t MemInfoKilobytes(const QByteArray& meminfo, const QByteArray& key)
{
    const QByteArray prefix = key + ':';
    for (const QByteArray& line : meminfo.split('\n')) {
        if (!line.startsWith(prefix))
            continue;
        QByteArray value = line.mid(prefix.size()).trimmed();
        if (value.endsWith("kB"))
            value.chop(2);
        bool ok = false;
        const qulonglong kilobytes = value.trimmed().toULongLong(&ok);
        return ok ? kilobytes : 0;
    }
    return 0;
}

uint64_t KilobytesToBytes(uint64_t kilobytes)
{
    constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max() / 1024;
    return std::min(kilobytes, kMax) * 1024;
}

} // namespace

TMemoryStatus ParseMemInfo(const QByteArray& meminfo)
{
    TMemoryStatus status;
    status.AvailPhys = KilobytesToBytes(MemInfoKilobytes(meminfo, "MemAvailable"));
    status.AvailPageFile = KilobytesToBytes(MemInfoKilobytes(meminfo, "SwapFree"));
    return status;
}

TMemoryStatus ReadSystemMemoryStatus()
{
    QFile file(QStringLiteral("/proc/meminfo"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return ParseMemInfo(file.readAll()); // proc files report no size: read to the end
}

TWindowsMemoryInfo::TWindowsMemoryInfo(TMemoryStatusReader reader) : Reader(std::move(reader))
{
    Refresh();
}

void TWindowsMemoryInfo::Refresh()
{
    Status = Reader ? Reader() : ReadSystemMemoryStatus();
}

uint32_t TWindowsMemoryInfo::AvailPhys(int unit) const
{
    return InUnit(Status.AvailPhys, unit);
}

uint32_t TWindowsMemoryInfo::AvailPageFile(int unit) const
{
    return InUnit(Status.AvailPageFile, unit);
}

const char* TWindowsMemoryInfo::UnitName(int unit)
{
    return kUnitNames[UnitIndex(unit)];
}

void TWindowsMemoryInfo::SetReader(TMemoryStatusReader reader)
{
    Reader = std::move(reader);
}

TWindowsMemoryInfo& GetWindowsMemoryInfo()
{
    static TWindowsMemoryInfo info;
    return info;
}

bool IsMemoryLow(const TWOCError& error)
{
    TWindowsMemoryInfo& info = GetWindowsMemoryInfo();
    info.Refresh();
    const uint64_t megabytes = static_cast<uint64_t>(info.AvailPhys(TWindowsMemoryInfo::muMegabytes))
                               + info.AvailPageFile(TWindowsMemoryInfo::muMegabytes);
    if (megabytes >= kLowMemoryMegabytes)
        return false;
    if (error.Code != 0)
        ShowWOCError(error);
    return true;
}

} // namespace woc
