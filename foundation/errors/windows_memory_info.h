#pragma once
// The memory watch: how much memory is still available, and the one question the prints module
// asks before it adds each photo to the cart (IsMemoryLow). Physical memory is the kernel's
// MemAvailable estimate and the page file is the free swap, both read from /proc/meminfo through
// a reader that tests replace.
//
// Main thread (the process-wide instance is not guarded).

#include "foundation/errors/woc_error.h"

#include <QByteArray>

#include <cstdint>
#include <functional>

namespace woc {

// Bytes available, as one reading of the system gives them.
struct TMemoryStatus {
    uint64_t AvailPhys = 0;
    uint64_t AvailPageFile = 0;
};

using TMemoryStatusReader = std::function<TMemoryStatus()>;

// MemAvailable and SwapFree (kB values) of a /proc/meminfo text; a missing line counts 0.
TMemoryStatus ParseMemInfo(const QByteArray& meminfo);
// The status of this machine now.
TMemoryStatus ReadSystemMemoryStatus();

class TWindowsMemoryInfo {
public:
    // Unit indexes of AvailPhys and AvailPageFile.
    enum TUnit : int { muBytes = 0, muKilobytes = 1, muMegabytes = 2, muGigabytes = 3 };

    // Reads the status once; without a reader the system's.
    explicit TWindowsMemoryInfo(TMemoryStatusReader reader = {});

    // Reads the status again.
    void Refresh();
    // Available memory divided by the unit's divisor, truncated; an index outside 0..3 counts as
    // bytes, and a value beyond 32 bits gives the largest 32-bit value.
    uint32_t AvailPhys(int unit) const;
    uint32_t AvailPageFile(int unit) const;
    // "Bytes", "Kilobytes", "Megabytes", "Gigabyte".
    static const char* UnitName(int unit);

    void SetReader(TMemoryStatusReader reader);

private:
    TMemoryStatusReader Reader;
    TMemoryStatus Status;
};

// The process-wide memory info.
TWindowsMemoryInfo& GetWindowsMemoryInfo();

// True when physical memory plus page file, each counted in whole megabytes, come to less than
// 100 MB; the caller's prepared error is then shown (ShowWOCError) unless its code is 0. Reads the
// status afresh on every call.
bool IsMemoryLow(const TWOCError& error);

} // namespace woc
