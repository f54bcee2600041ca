#include "imaging/formats/picture_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace woc {

namespace {

constexpr size_t kLargePage = size_t(2) << 20;

using TClock = std::chrono::steady_clock;

struct TMapping {
    void* Base = nullptr;
    size_t Length = 0;
};

bool HasColourTable(QImage::Format format)
{
    return format == QImage::Format_Mono || format == QImage::Format_MonoLSB || format == QImage::Format_Indexed8;
}

size_t MappedLength(size_t bytes)
{
    return (bytes + kLargePage - 1) / kLargePage * kLargePage;
}

// A mapping of at least `bytes`, starting on a large-page boundary so that every large page of it
// can be one.
TMapping MapAligned(size_t bytes)
{
    const size_t length = MappedLength(bytes);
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

// The mappings of pictures that went, kept a moment for the next picture of about their size.
// The system clears every page of a new mapping before it hands it out; rendering the pages of an
// order one after another (a page canvas, a full-size photo, a composed frame, again and again)
// spent more time in that clearing than in decoding. Memory kept unused for kKeep goes back to
// the system, so an idle program holds none of it.
class TMappingPool {
public:
    static TMappingPool& Get()
    {
        // Never destroyed: pictures may go after the statics, from any thread.
        static TMappingPool* pool = new TMappingPool;
        return *pool;
    }

    // A kept mapping of at least `length` bytes and not much more, else a new one.
    TMapping Take(size_t length)
    {
        {
            std::lock_guard guard(m_lock);
            size_t best = m_free.size();
            for (size_t i = 0; i < m_free.size(); ++i) {
                const size_t have = m_free[i].Mapping.Length;
                if (have < length || have > length + length / 2)
                    continue;
                // The smallest that fits; of equal ones the last freed, whose pages are warm.
                if (best == m_free.size() || have <= m_free[best].Mapping.Length)
                    best = i;
            }
            if (best < m_free.size()) {
                const TMapping mapping = m_free[best].Mapping;
                m_freeBytes -= mapping.Length;
                m_free.erase(m_free.begin() + std::ptrdiff_t(best));
                return mapping;
            }
        }
        return MapAligned(length);
    }

    // Keeps the mapping for a later Take, within the bound; the oldest kept go first.
    void Give(const TMapping& mapping)
    {
        std::vector<TMapping> dropped;
        {
            std::lock_guard guard(m_lock);
            if (mapping.Length > m_bound) {
                dropped.push_back(mapping);
            } else {
                m_free.push_back({mapping, TClock::now()});
                m_freeBytes += mapping.Length;
                while (m_freeBytes > m_bound) {
                    dropped.push_back(m_free.front().Mapping);
                    m_freeBytes -= m_free.front().Mapping.Length;
                    m_free.erase(m_free.begin());
                }
                if (!m_reaper.joinable())
                    m_reaper = std::thread([this] { Reap(); });
            }
        }
        m_changed.notify_one();
        for (const TMapping& old : dropped)
            munmap(old.Base, old.Length);
    }

private:
    static constexpr auto kKeep = std::chrono::milliseconds(1500);

    struct TKept {
        TMapping Mapping;
        TClock::time_point Since;
    };

    TMappingPool()
    {
        // An eighth of the memory: enough for the pictures the render threads of an order pass on
        // to each other, far from what the program needs for anything else.
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGESIZE);
        m_bound = pages > 0 && pageSize > 0 ? size_t(pages) * size_t(pageSize) / 8 : size_t(512) << 20;
    }

    // Gives back what was kept unused for kKeep; sleeps while nothing is kept.
    void Reap()
    {
        std::unique_lock guard(m_lock);
        for (;;) {
            if (m_free.empty()) {
                m_changed.wait(guard);
                continue;
            }
            const TClock::time_point due = m_free.front().Since + kKeep;
            if (TClock::now() < due) {
                m_changed.wait_until(guard, due);
                continue;
            }
            const TMapping old = m_free.front().Mapping;
            m_freeBytes -= old.Length;
            m_free.erase(m_free.begin());
            guard.unlock();
            munmap(old.Base, old.Length);
            guard.lock();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<TKept> m_free; // oldest first; guarded by m_lock
    size_t m_freeBytes = 0;    // guarded by m_lock
    size_t m_bound = 0;
    std::thread m_reaper;      // made with the first kept mapping; runs to the end of the process
};

void ReleaseMapping(void* info)
{
    auto* mapping = static_cast<TMapping*>(info);
    TMappingPool::Get().Give(*mapping);
    delete mapping;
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
    const TMapping mapping = TMappingPool::Get().Take(MappedLength(size_t(bytes)));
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
