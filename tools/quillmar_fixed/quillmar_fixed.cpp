// An automatic-layout library of version 1.40 whose layout is fixed: the request's pictures
// become frames in a row, in reverse order (so a caller that matched by position instead of by
// identifier would be caught), each 40 mm wide at height 50 mm, followed by one text field; the
// result value is 42. Extra exports let a test switch to "no layout found", read which
// calculation ids were asked to stop, lower the largest picture count and have the calculation
// find several layouts with given ids.
#include "model/layout/quillmar_record_layout.h"

#include <cstdint>
#include <mutex>
#include <vector>

#define FIXED_EXPORT extern "C" __attribute__((visibility("default")))

namespace L = woc::quillmar_layout;

namespace {

std::mutex g_lock;
int32_t g_nextId = 100;
bool g_noLayout = false;
int32_t g_maxPictures = 8;
std::vector<int32_t> g_stopped;
// The ids of the layouts a calculation finds; empty: one layout with the id 7.
std::vector<int32_t> g_resultIds;

} // namespace

FIXED_EXPORT void VersionInformation(int32_t* major, int32_t* minor)
{
    *major = 1;
    *minor = 40;
}

FIXED_EXPORT int32_t StartLayoutCalculation(uint8_t* request)
{
    std::lock_guard lock(g_lock);
    L::PutI32(request + L::kCalculationIdOffset, g_nextId++);
    uint8_t* record = request + L::kLayoutRecordOffset;
    for (int i = 0; i < L::kLayoutRecordSize; ++i)
        record[i] = 0;
    if (g_noLayout) {
        L::PutI32(request + L::kResultValueOffset, L::kNoLayoutScore);
        return 1;
    }
    const int32_t count = L::GetI32(request + L::kPictureCountOffset);
    const int32_t pictures = count < 0 ? 0 : count > L::kMaxPictures ? L::kMaxPictures : count;
    for (int32_t i = 0; i < pictures; ++i) {
        const uint8_t* picture = request + L::kPictureEntriesOffset + (pictures - 1 - i) * L::kPictureEntrySize;
        L::PutEntry(record + L::kRecEntries + i * L::kRecEntrySize, L::kKindPicture, L::GetI32(picture + L::kPicId),
                    50, 30 + 45 * float(i), 30, 40, 0);
    }
    L::PutEntry(record + L::kRecEntries + pictures * L::kRecEntrySize, L::kKindText, 0, 150, 100, 20, 120, 0);
    L::PutI32(record + L::kRecEntryCount, pictures + 1);
    L::PutF32(record + L::kRecWidth, L::GetF32(request + L::kAreaWidthOffset));
    L::PutF32(record + L::kRecHeight, L::GetF32(request + L::kAreaHeightOffset));
    L::PutI32(record + L::kRecLayoutIndex, 7);
    L::PutI32(record + L::kRecPageSide, L::GetI32(request + L::kPageFlagsOffset));
    L::PutI32(request + L::kResultValueOffset, 42);
    return 1;
}

FIXED_EXPORT int32_t StopCalculation(int32_t calculationId)
{
    std::lock_guard lock(g_lock);
    g_stopped.push_back(calculationId);
    return 0;
}

FIXED_EXPORT void StopAllCalculations() {}

FIXED_EXPORT int32_t LayoutDatabaseHasLayoutWithPictureCount(const char*, int32_t count, uint8_t)
{
    std::lock_guard lock(g_lock);
    return !g_noLayout && count >= 1 && count <= g_maxPictures ? 1 : 0;
}

FIXED_EXPORT int32_t LayoutDatabaseMaxPictureCount(const char*, uint8_t)
{
    std::lock_guard lock(g_lock);
    return g_maxPictures;
}

FIXED_EXPORT uint8_t Equal(float a, float b)
{
    return a == b ? 1 : 0;
}

FIXED_EXPORT void SetCurrentlySelectedLayout(uint8_t* request, int32_t index)
{
    std::lock_guard lock(g_lock);
    if (index >= 0 && size_t(index) < g_resultIds.size())
        L::PutI32(request + L::kLayoutRecordOffset + L::kRecLayoutIndex, g_resultIds[size_t(index)]);
}

FIXED_EXPORT int32_t GetFoundLayoutCount(const uint8_t* request)
{
    std::lock_guard lock(g_lock);
    if (L::GetI32(request + L::kLayoutRecordOffset + L::kRecEntryCount) <= 0)
        return 0;
    return g_resultIds.empty() ? 1 : int32_t(g_resultIds.size());
}

FIXED_EXPORT int32_t LayoutFilesExist(const char*)
{
    return 1;
}

// ---- Test controls ----

// Calculations find no layout from now on (true) or the fixed one (false).
FIXED_EXPORT void FixedQuillmarSetNoLayout(uint8_t noLayout)
{
    std::lock_guard lock(g_lock);
    g_noLayout = noLayout != 0;
}

// The ids passed to StopCalculation, oldest first, into `ids` (at most `capacity`); the number
// of calls made. Clears the record.
FIXED_EXPORT int32_t FixedQuillmarTakeStopped(int32_t* ids, int32_t capacity)
{
    std::lock_guard lock(g_lock);
    const int32_t count = int32_t(g_stopped.size());
    for (int32_t i = 0; i < count && i < capacity; ++i)
        ids[i] = g_stopped[size_t(i)];
    g_stopped.clear();
    return count;
}

// The largest picture count of the database (8 at start).
FIXED_EXPORT void FixedQuillmarSetMaxPictures(int32_t count)
{
    std::lock_guard lock(g_lock);
    g_maxPictures = count;
}

// The ids of the layouts every calculation finds (`count` 0: one layout with the id 7).
FIXED_EXPORT void FixedQuillmarSetResultIds(const int32_t* ids, int32_t count)
{
    std::lock_guard lock(g_lock);
    g_resultIds.assign(ids, ids + (count > 0 ? count : 0));
}
