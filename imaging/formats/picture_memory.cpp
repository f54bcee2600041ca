#include "imaging/formats/picture_memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <limits>
#include <new>

namespace woc {

namespace {

constexpr size_t kLargePage = size_t(2) << 20;

struct TMapping {
    void* Base = nullptr;
    size_t Length = 0;
};

void ReleaseMapping(void* info)
{
    auto* mapping = static_cast<TMapping*>(info);
    munmap(mapping->Base, mapping->Length);
    delete mapping;
}

bool HasColourTable(QImage::Format format)
{
    return format == QImage::Format_Mono || format == QImage::Format_MonoLSB || format == QImage::Format_Indexed8;
}

// A mapping of at least `bytes`, starting on a large-page boundary so that every large page of it
// can be one.
TMapping MapAligned(size_t bytes)
{
    const size_t length = (bytes + kLargePage - 1) / kLargePage * kLargePage;
    void* raw = mmap(nullptr, length + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return {};
    const auto start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kLargePage - 1) / kLargePage * kLargePage;
    if (aligned > start)
        munmap(raw, aligned - start);
    const uintptr_t end = start + length + kLargePage;
    if (end > aligned + length)
        munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
#ifdef MADV_HUGEPAGE
    madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
#endif
    return {reinterpret_cast<void*>(aligned), length};
}

} // namespace

QImage NewPicture(int width, int height, QImage::Format format)
{
    if (width <= 0 || height <= 0 || format == QImage::Format_Invalid)
        return {};
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    // QImage's own line length: whole 32-bit words.
    const qint64 bytesPerLine = (qint64(width) * depth + 31) / 32 * 4;
    const qint64 bytes = bytesPerLine * height;
    if (HasColourTable(format) || bytes < kOwnMappingBytes || bytesPerLine > std::numeric_limits<int>::max())
        return QImage(width, height, format);
    const TMapping mapping = MapAligned(size_t(bytes));
    if (!mapping.Base)
        return QImage(width, height, format);
    auto* info = new (std::nothrow) TMapping(mapping);
    if (!info) {
        munmap(mapping.Base, mapping.Length);
        return {};
    }
    QImage picture(static_cast<uchar*>(mapping.Base), width, height, qsizetype(bytesPerLine), format, ReleaseMapping,
                   info);
    if (picture.isNull()) {
        ReleaseMapping(info);
        return {};
    }
    return picture;
}

} // namespace woc
