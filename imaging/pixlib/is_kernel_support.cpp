#include "imaging/pixlib/is_kernel_support.h"

#include <QThread>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

#include <sys/mman.h>

namespace woc {

namespace {
thread_local int32_t t_lastError = RgbErrorNone;
}

int32_t RgbGetLastError() { return t_lastError; }

void RgbSetKernelThreads(int32_t count) { rgbkernel::SetKernelThreads(count); }

int32_t RgbKernelThreads() { return rgbkernel::KernelThreads(); }

namespace rgbkernel {

void Fail(int32_t code) { throw TKernelFailure{code}; }

void SetLastError(int32_t code) { t_lastError = code; }

TSourceView CheckedSource(const uint8_t* bits, int32_t width, int32_t height, int32_t rowSize,
                          int32_t bytesPerPixel)
{
    if (!bits || width <= 0 || height <= 0 || bytesPerPixel != 3)
        Fail(RgbErrorBadPicture);
    if (static_cast<int64_t>(width) * 3 > std::numeric_limits<int32_t>::max() ||
        static_cast<int64_t>(rowSize) < static_cast<int64_t>(width) * 3)
        Fail(RgbErrorBadPicture);
    return {bits, width, height, rowSize};
}

void CheckOutput(const uint8_t* output, int32_t outputRowSize, int32_t width)
{
    if (!output || static_cast<int64_t>(outputRowSize) < static_cast<int64_t>(width) * 3)
        Fail(RgbErrorBadPicture);
}

void CheckRange(double value, double lo, double hi)
{
    if (!std::isfinite(value) || value < lo || value > hi)
        Fail(RgbErrorBadParameter);
}

void CheckRange(int64_t value, int64_t lo, int64_t hi)
{
    if (value < lo || value > hi)
        Fail(RgbErrorBadParameter);
}

void CheckChannelMask(uint32_t mask)
{
    if ((mask & RgbAllChannels) == 0 || (mask & ~RgbAllChannels) != 0)
        Fail(RgbErrorBadParameter);
}

TWorkPicture::TWorkPicture(int32_t width, int32_t height)
    : Width(width), Height(height), Bits(static_cast<size_t>(width) * static_cast<size_t>(height) * 3)
{
}

TWorkPicture::TWorkPicture(const TSourceView& source) : TWorkPicture(source.Width, source.Height)
{
    const size_t rowBytes = static_cast<size_t>(Width) * 3;
    for (int32_t y = 0; y < Height; ++y)
        std::memcpy(Row(y), source.Row(y), rowBytes);
}

void TWorkPicture::CommitTo(uint8_t* output, int32_t outputRowSize) const
{
    const size_t rowBytes = static_cast<size_t>(Width) * 3;
    for (int32_t y = 0; y < Height; ++y)
        std::memmove(output + static_cast<size_t>(y) * static_cast<size_t>(outputRowSize),
                     Bits.data() + static_cast<size_t>(y) * rowBytes, rowBytes);
}

TProgressCounter::TProgressCounter(const TRgbProgressProc& proc, int64_t total)
    : m_proc(proc), m_total(std::max<int64_t>(total, 1))
{
}

void TProgressCounter::Step(int64_t count)
{
    m_done = std::min(m_done + count, m_total);
    if (!m_proc)
        return;
    // Totals beyond 32 bits are reported in proportion.
    constexpr int64_t limit = std::numeric_limits<int32_t>::max();
    int64_t done = m_done;
    int64_t total = m_total;
    if (total > limit) {
        done = static_cast<int64_t>(static_cast<double>(done) / static_cast<double>(total) * limit);
        total = limit;
    }
    if (!m_proc(static_cast<int32_t>(done), static_cast<int32_t>(total)))
        Fail(RgbErrorCancelled);
}

namespace {

std::atomic<int32_t> g_kernelThreads{0};

// Rows a block of a row pass holds, and values (a multiple of 3) a column strip of a vertical
// pass holds: small enough to spread over the cores, large enough to keep the overhead low.
constexpr int32_t RowGrain = 8;
constexpr int32_t StripValues = 3 * 96;

// The helper threads of the kernels: started on first use, one less than the cores, waiting on a
// queue of their own (not Qt's global pool, so that a kernel started from a task of that pool never
// waits for it; and standard locks, which the thread checker sees). They end with the process.
class TKernelPool {
public:
    void Start(std::function<void()> task)
    {
        {
            std::lock_guard guard(m_lock);
            const size_t wanted = static_cast<size_t>(std::max(1, QThread::idealThreadCount()) - 1);
            while (m_threads.size() < wanted)
                m_threads.emplace_back([this] { Serve(); });
            m_tasks.push_back(std::move(task));
        }
        m_changed.notify_one();
    }

    ~TKernelPool()
    {
        {
            std::lock_guard guard(m_lock);
            m_stop = true;
        }
        m_changed.notify_all();
        for (std::thread& thread : m_threads)
            thread.join();
    }

private:
    void Serve()
    {
        std::unique_lock guard(m_lock);
        for (;;) {
            m_changed.wait(guard, [this] { return m_stop || !m_tasks.empty(); });
            if (m_tasks.empty())
                return; // stopped
            std::function<void()> task = std::move(m_tasks.front());
            m_tasks.pop_front();
            guard.unlock();
            task();
            guard.lock();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_tasks; // guarded by m_lock
    std::vector<std::thread> m_threads;        // guarded by m_lock
    bool m_stop = false;                       // guarded by m_lock
};

TKernelPool& KernelPool()
{
    static TKernelPool pool;
    return pool;
}

// The blocks of one ParallelFor, shared with the helpers: a helper that starts only after the
// call returned finds no block left and touches nothing else.
struct TParallelRun {
    std::mutex Lock;
    std::condition_variable Changed;
    const std::function<void(int32_t, int32_t)>* Body = nullptr; // used only for a block taken
    int32_t Count = 0;
    int32_t Grain = 1;
    int32_t Next = 0;   // guarded by Lock
    int32_t Done = 0;   // items finished; guarded by Lock
    int32_t Active = 0; // blocks in hand; guarded by Lock
    bool Stop = false;  // guarded by Lock
    std::exception_ptr Error; // guarded by Lock

    // Takes the next block; false when none is left.
    bool Take(int32_t& begin, int32_t& end)
    {
        std::lock_guard guard(Lock);
        if (Stop || Next >= Count)
            return false;
        begin = Next;
        end = std::min(Count, Next + Grain);
        Next = end;
        ++Active;
        return true;
    }

    void Run(int32_t begin, int32_t end)
    {
        std::exception_ptr error;
        try {
            (*Body)(begin, end);
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard guard(Lock);
            --Active;
            Done += end - begin;
            if (error && !Error) {
                Error = error;
                Stop = true;
            }
        }
        Changed.notify_all();
    }

    void Help()
    {
        int32_t begin = 0;
        int32_t end = 0;
        while (Take(begin, end))
            Run(begin, end);
    }
};

} // namespace

void SetKernelThreads(int32_t count) { g_kernelThreads.store(std::max<int32_t>(0, count)); }

int32_t KernelThreads()
{
    const int32_t count = g_kernelThreads.load();
    return count > 0 ? count : std::max(1, QThread::idealThreadCount());
}

void ParallelFor(int32_t count, int32_t grain, const std::function<void(int32_t, int32_t)>& body,
                 TProgressCounter* progress, int64_t steps)
{
    if (count <= 0)
        return;
    auto run = std::make_shared<TParallelRun>();
    run->Body = &body;
    run->Count = count;
    run->Grain = std::max<int32_t>(1, grain);
    const int32_t blocks = (count + run->Grain - 1) / run->Grain;
    const int32_t helpers = std::min(KernelThreads(), blocks) - 1;
    for (int32_t i = 0; i < helpers; ++i)
        KernelPool().Start([run] { run->Help(); });

    int64_t reported = 0;
    const auto report = [&](int32_t done) {
        // One step at a time, as a single-threaded pass reports its rows.
        const int64_t due = steps * done / count;
        while (progress && reported < due) {
            ++reported;
            progress->Step();
        }
    };
    std::exception_ptr failure;
    try {
        int32_t begin = 0;
        int32_t end = 0;
        while (run->Take(begin, end)) {
            run->Run(begin, end);
            int32_t done;
            {
                std::lock_guard guard(run->Lock);
                done = run->Done;
            }
            report(done);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    std::unique_lock guard(run->Lock);
    if (failure)
        run->Stop = true;
    // The blocks in hand end before the body goes out of scope.
    while (run->Active > 0 || (!run->Stop && run->Done < count)) {
        run->Changed.wait(guard);
        if (!failure && !run->Stop) {
            const int32_t done = run->Done;
            guard.unlock();
            try {
                report(done);
            } catch (...) {
                failure = std::current_exception();
            }
            guard.lock();
            if (failure)
                run->Stop = true;
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    if (run->Error)
        std::rethrow_exception(run->Error);
    guard.unlock();
    report(count);
}

TFloatPicture ToFloat(const TSourceView& source)
{
    TFloatPicture result;
    result.Width = source.Width;
    result.Height = source.Height;
    result.Values = TRawBuffer<float>(static_cast<size_t>(source.Width) * static_cast<size_t>(source.Height) * 3);
    ParallelFor(source.Height, RowGrain, [&](int32_t begin, int32_t end) {
        for (int32_t y = begin; y < end; ++y) {
            const uint8_t* in = source.Row(y);
            float* out = result.Row(y);
            for (int32_t i = 0; i < source.Width * 3; ++i)
                out[i] = in[i];
        }
    }, nullptr, 0);
    return result;
}

namespace {

// Above this standard deviation three box blurs stand in for the Gaussian: the same look at a cost
// that does not grow with the radius.
constexpr double BoxBlurSigma = 8.0;

bool UsesBoxes(double sigma) { return sigma > BoxBlurSigma; }

// Writes a strip of values (columns begin .. end of every row, `stride` values a strip row) back
// into the picture, for the channels asked for.
void StoreStrip(TFloatPicture& picture, const float* strip, size_t stride, size_t begin, size_t end,
                const bool (&channel)[3])
{
    const size_t rowValues = static_cast<size_t>(picture.Width) * 3;
    for (int32_t y = 0; y < picture.Height; ++y) {
        float* row = picture.Values.data() + static_cast<size_t>(y) * rowValues;
        const float* in = strip + static_cast<size_t>(y) * stride;
        for (size_t i = begin; i < end; ++i)
            if (channel[i % 3])
                row[i] = in[i - begin];
    }
}

// The vertical pass runs on strips of columns with a strip-sized result each (one value's sums
// never meet another's), so it needs no second full-size picture.
void ForEachStrip(const TFloatPicture& picture, TProgressCounter* progress, int64_t steps,
                  const std::function<void(size_t begin, size_t end)>& strip)
{
    const size_t rowValues = static_cast<size_t>(picture.Width) * 3;
    const int32_t strips = static_cast<int32_t>((rowValues + StripValues - 1) / StripValues);
    ParallelFor(strips, 1, [&](int32_t first, int32_t last) {
        for (int32_t s = first; s < last; ++s) {
            const size_t begin = static_cast<size_t>(s) * StripValues;
            strip(begin, std::min(rowValues, begin + StripValues));
        }
    }, progress, steps);
}

// The weights of the exact blur: a support of 3 sigma, but never wider than needed to reach
// across the picture.
std::vector<float> ExactWeights(double sigma, int32_t width, int32_t height)
{
    const int32_t reach = std::max(width, height);
    const int32_t half = static_cast<int32_t>(std::min<double>(std::ceil(3.0 * sigma), reach));
    const int32_t taps = 2 * half + 1;
    std::vector<double> exact(static_cast<size_t>(taps));
    double sum = 0.0;
    for (int32_t k = -half; k <= half; ++k) {
        exact[static_cast<size_t>(k + half)] = std::exp(-(static_cast<double>(k) * k) / (2.0 * sigma * sigma));
        sum += exact[static_cast<size_t>(k + half)];
    }
    std::vector<float> weights(static_cast<size_t>(taps));
    for (int32_t k = 0; k < taps; ++k)
        weights[static_cast<size_t>(k)] = static_cast<float>(exact[static_cast<size_t>(k)] / sum);
    return weights;
}

// The exact horizontal pass of one row in place, over a copy extended by its edge pixels; `line`
// and `padded` are scratch of the row's size and the row's size plus the support.
// Scratch rows of the blur's horizontal passes, kept by each thread from one block and one call to
// the next. Made afresh for each block of rows, they were memory the allocator handed back to the
// system between blocks and took again, each page faulted and cleared anew: a third of the
// threads' time in a blur.
struct TRowScratch {
    std::vector<double> Line;
    std::vector<double> Padded;
    std::vector<float> FloatLine;
    std::vector<float> FloatPadded;
    std::vector<float> Column;
};

TRowScratch& RowScratch()
{
    thread_local TRowScratch scratch;
    return scratch;
}

void ExactBlurRow(float* row, int32_t width, const std::vector<float>& weights, const bool (&channel)[3],
                  std::vector<float>& line, std::vector<float>& padded)
{
    const int32_t taps = static_cast<int32_t>(weights.size());
    const int32_t half = taps / 2;
    const size_t rowValues = static_cast<size_t>(width) * 3;
    line.resize(rowValues);
    padded.resize((static_cast<size_t>(width) + 2 * static_cast<size_t>(half)) * 3);
    float* out = padded.data();
    for (int32_t i = 0; i < half; ++i, out += 3)
        std::copy(row, row + 3, out);
    out = std::copy(row, row + rowValues, out);
    for (int32_t i = 0; i < half; ++i, out += 3)
        std::copy(row + rowValues - 3, row + rowValues, out);
    for (int32_t x = 0; x < width; ++x) {
        const float* p = padded.data() + static_cast<size_t>(x) * 3;
        float a0 = 0.0f;
        float a1 = 0.0f;
        float a2 = 0.0f;
        for (int32_t k = 0; k < taps; ++k, p += 3) {
            const float w = weights[static_cast<size_t>(k)];
            a0 += w * p[0];
            a1 += w * p[1];
            a2 += w * p[2];
        }
        line[static_cast<size_t>(x) * 3] = a0;
        line[static_cast<size_t>(x) * 3 + 1] = a1;
        line[static_cast<size_t>(x) * 3 + 2] = a2;
    }
    if (channel[0] && channel[1] && channel[2]) {
        std::copy(line.begin(), line.end(), row);
        return;
    }
    for (size_t i = 0; i < rowValues; i += 3)
        for (int c = 0; c < 3; ++c)
            if (channel[c])
                row[i + c] = line[i + c];
}

// One row of the exact vertical pass: `stride` values, each the weighted sum of the values above
// and below it; row(sy) gives the input row sy (0 .. height - 1) at the strip's first value.
template <typename TRowOf>
void ExactBlurColumnRow(float* acc, size_t stride, int32_t y, int32_t height, const std::vector<float>& weights,
                        const TRowOf& row)
{
    const int32_t half = static_cast<int32_t>(weights.size()) / 2;
    std::fill(acc, acc + stride, 0.0f);
    for (int32_t k = -half; k <= half; ++k) {
        const int32_t sy = std::clamp(y + k, 0, height - 1);
        const float w = weights[static_cast<size_t>(k + half)];
        const float* in = row(sy);
        for (size_t i = 0; i < stride; ++i)
            acc[i] += w * in[i];
    }
}

void ExactGaussianBlur(TFloatPicture& picture, double sigma, uint32_t mask, TProgressCounter* progress)
{
    const int32_t width = picture.Width;
    const int32_t height = picture.Height;
    const std::vector<float> weights = ExactWeights(sigma, width, height);
    const bool channel[3] = {(mask & RgbChannelRed) != 0, (mask & RgbChannelGreen) != 0,
                             (mask & RgbChannelBlue) != 0};

    // Horizontal pass; rows apart.
    ParallelFor(height, RowGrain, [&](int32_t begin, int32_t end) {
        TRowScratch& scratch = RowScratch();
        for (int32_t y = begin; y < end; ++y)
            ExactBlurRow(picture.Row(y), width, weights, channel, scratch.FloatLine, scratch.FloatPadded);
    }, progress, height);

    // Vertical pass: each output value is a weighted sum of the values above and below it.
    ForEachStrip(picture, progress, height, [&](size_t begin, size_t end) {
        const size_t stride = end - begin;
        TRawBuffer<float> result(stride * static_cast<size_t>(height));
        for (int32_t y = 0; y < height; ++y)
            ExactBlurColumnRow(result.data() + static_cast<size_t>(y) * stride, stride, y, height, weights,
                               [&](int32_t sy) { return picture.Row(sy) + begin; });
        StoreStrip(picture, result.data(), stride, begin, end, channel);
    });
}

// Half widths of three box blurs whose sequence has the variance sigma^2.
std::array<int32_t, 3> BoxRadii(double sigma)
{
    const int n = 3;
    int32_t lower = static_cast<int32_t>(std::floor(std::sqrt(12.0 * sigma * sigma / n + 1.0)));
    if (lower % 2 == 0)
        --lower;
    const int32_t upper = lower + 2;
    const double m = std::nearbyint((12.0 * sigma * sigma - n * lower * lower - 4.0 * n * lower - 3.0 * n) /
                                    (-4.0 * lower - 4.0));
    std::array<int32_t, 3> radii{};
    for (int i = 0; i < n; ++i)
        radii[static_cast<size_t>(i)] = ((i < m ? lower : upper) - 1) / 2;
    return radii;
}

// The loops that divide: built for AVX2 as well and chosen by the processor at run time. Without
// FMA in the set, each value is computed with the same operations in the same order either way.
// Not under the thread checker: the choice is an ifunc whose resolver the dynamic linker runs when
// it loads the library, and the instrumented resolver then calls into the tool's runtime before it
// is set up (the process ends before main).
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define WOC_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define WOC_VECTOR_CLONES
#endif

WOC_VECTOR_CLONES void DivideValues(double* __restrict values, size_t count, double by)
{
    for (size_t i = 0; i < count; ++i)
        values[i] /= by;
}

// One step of a running box sum down a strip: the mean of the window into `out`, then the
// window moved on by a row.
WOC_VECTOR_CLONES void StepBoxSums(float* __restrict out, double* __restrict sum, const float* __restrict add,
                                   const float* __restrict drop, size_t count, double by)
{
    for (size_t i = 0; i < count; ++i) {
        out[i] = static_cast<float>(sum[i] / by);
        sum[i] += static_cast<double>(add[i]) - drop[i];
    }
}

// The three horizontal box passes of one row in place, each over a copy extended by its edge
// pixels; `line` and `padded` are scratch.
void BoxBlurRow(float* row, int32_t width, const std::array<int32_t, 3>& radii, const bool (&channel)[3],
                std::vector<double>& line, std::vector<double>& padded)
{
    const size_t rowValues = static_cast<size_t>(width) * 3;
    const int32_t widest = std::max({radii[0], radii[1], radii[2]});
    padded.resize((static_cast<size_t>(width) + 2 * static_cast<size_t>(widest) + 1) * 3);
    line.resize(rowValues);
    std::copy(row, row + rowValues, line.begin());
    for (const int32_t r : radii) {
        double* out = padded.data();
        for (int32_t i = 0; i < r; ++i, out += 3)
            std::copy(line.begin(), line.begin() + 3, out);
        out = std::copy(line.begin(), line.end(), out);
        for (int32_t i = 0; i <= r; ++i, out += 3)
            std::copy(line.end() - 3, line.end(), out);
        const double count = 2.0 * r + 1.0;
        double sum[3] = {0.0, 0.0, 0.0};
        for (int32_t k = 0; k < 2 * r + 1; ++k)
            for (int c = 0; c < 3; ++c)
                sum[c] += padded[static_cast<size_t>(k) * 3 + c];
        // The running sums first (one chain a channel), then the divisions, which need not wait
        // for each other.
        for (int32_t x = 0; x < width; ++x) {
            const double* add = padded.data() + static_cast<size_t>(x + 2 * r + 1) * 3;
            const double* drop = padded.data() + static_cast<size_t>(x) * 3;
            for (int c = 0; c < 3; ++c) {
                line[static_cast<size_t>(x) * 3 + c] = sum[c];
                sum[c] += add[c] - drop[c];
            }
        }
        DivideValues(line.data(), rowValues, count);
    }
    for (size_t i = 0; i < rowValues; i += 3)
        for (int c = 0; c < 3; ++c)
            if (channel[c])
                row[i + c] = static_cast<float>(line[i + c]);
}

void BoxGaussianBlur(TFloatPicture& picture, double sigma, uint32_t mask, TProgressCounter* progress)
{
    const int32_t width = picture.Width;
    const int32_t height = picture.Height;
    const std::array<int32_t, 3> radii = BoxRadii(sigma);
    const bool channel[3] = {(mask & RgbChannelRed) != 0, (mask & RgbChannelGreen) != 0,
                             (mask & RgbChannelBlue) != 0};
    const size_t rowValues = static_cast<size_t>(width) * 3;

    // Horizontal: three running-sum passes over each row; rows apart.
    ParallelFor(height, RowGrain, [&](int32_t begin, int32_t end) {
        TRowScratch& scratch = RowScratch();
        for (int32_t y = begin; y < end; ++y)
            BoxBlurRow(picture.Row(y), width, radii, channel, scratch.Line, scratch.Padded);
    }, progress, height);

    // Vertical: the same with one running sum per value, on strips of columns: from the picture
    // into a, a into b, b into a, then a back into the picture.
    ForEachStrip(picture, progress, 3 * static_cast<int64_t>(height), [&](size_t begin, size_t end) {
        const size_t stride = end - begin;
        TRawBuffer<float> a(stride * static_cast<size_t>(height));
        TRawBuffer<float> b(stride * static_cast<size_t>(height));
        std::vector<double> sum(stride);
        const float* from = picture.Values.data() + begin;
        size_t fromStride = rowValues;
        TRawBuffer<float>* to = &a;
        for (const int32_t r : radii) {
            auto fromRow = [&](int32_t y) {
                return from + static_cast<size_t>(std::clamp(y, 0, height - 1)) * fromStride;
            };
            const double count = 2.0 * r + 1.0;
            std::fill(sum.begin(), sum.end(), 0.0);
            for (int32_t k = -r; k <= r; ++k) {
                const float* in = fromRow(k);
                for (size_t i = 0; i < stride; ++i)
                    sum[i] += in[i];
            }
            for (int32_t y = 0; y < height; ++y) {
                float* out = to->data() + static_cast<size_t>(y) * stride;
                const float* add = fromRow(y + r + 1);
                const float* drop = fromRow(y - r);
                for (size_t i = 0; i < stride; ++i) {
                    out[i] = static_cast<float>(sum[i] / count);
                    sum[i] += static_cast<double>(add[i]) - drop[i];
                }
            }
            from = to->data();
            fromStride = stride;
            to = to == &a ? &b : &a;
        }
        StoreStrip(picture, a.data(), stride, begin, end, channel);
    });
}

} // namespace

int64_t GaussianBlurSteps(int32_t height, double sigma)
{
    if (!(sigma > 0.0))
        return 1;
    return (UsesBoxes(sigma) ? 4 : 2) * static_cast<int64_t>(height);
}

void GaussianBlurFloat(TFloatPicture& picture, double sigma, uint32_t mask, TProgressCounter* progress)
{
    if (!(sigma > 0.0)) {
        if (progress)
            progress->Step();
        return;
    }
    if (UsesBoxes(sigma))
        BoxGaussianBlur(picture, sigma, mask, progress);
    else
        ExactGaussianBlur(picture, sigma, mask, progress);
}

namespace {

// Faults in the pages of a fresh buffer with one call (Linux 5.14 and later; a no-op elsewhere):
// far cheaper than a fault at the first touch of each page, which threads pay one at a time.
void Prefault(void* data, size_t size)
{
#ifdef MADV_POPULATE_WRITE
    const uintptr_t page = 4096;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + page - 1) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(page - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)size;
#endif
}

// Rows of a pass kept only while a later pass needs them: row y lives in slot y mod Count.
class TRowRing {
public:
    TRowRing(int32_t count, size_t stride)
        : m_values(static_cast<size_t>(count) * stride), m_stride(stride), m_count(count)
    {
        Prefault(m_values.data(), m_values.size() * sizeof(float));
    }
    float* Row(int32_t y) { return m_values.data() + static_cast<size_t>(y % m_count) * m_stride; }

private:
    TRawBuffer<float> m_values;
    size_t m_stride;
    int32_t m_count;
};

// One strip of columns of the three vertical box passes, streamed down the picture: each pass
// keeps its running sums and the few rows of its result the next pass still reads, and makes
// its rows as the next pass asks for them, with the same sums in the same order as a pass over
// whole columns.
class TBoxColumnStream {
public:
    TBoxColumnStream(const std::array<int32_t, 3>& radii, int32_t height, size_t stride)
        : m_radii(radii), m_height(height), m_stride(stride),
          m_rings{TRowRing(2 * radii[1] + 3, stride), TRowRing(2 * radii[2] + 3, stride)}
    {
        for (auto& sum : m_sums)
            sum.resize(stride);
        m_final.resize(stride);
    }

    // Makes the rows of the last pass up to `last` (in order, each once) and hands each to
    // `take` (row number, values); `input` (row) gives the horizontal pass's row at the strip.
    template <typename TInput, typename TTake>
    void RunTo(int32_t last, const TInput& input, const TTake& take)
    {
        while (m_next[2] <= last) {
            const int32_t y = m_next[2];
            Step(2, input, m_final);
            take(y, m_final.data());
        }
    }

private:
    template <typename TInput>
    const float* InputRow(int pass, int32_t y, const TInput& input)
    {
        y = std::clamp(y, 0, m_height - 1);
        if (pass == 0)
            return input(y);
        while (m_next[pass - 1] <= y)
            Step(pass - 1, input, m_scratch);
        return m_rings[static_cast<size_t>(pass - 1)].Row(y);
    }

    // Makes the next row of a pass into its ring (or into `last` for the last pass).
    template <typename TInput>
    void Step(int pass, const TInput& input, std::vector<float>& last)
    {
        const int32_t r = m_radii[static_cast<size_t>(pass)];
        const int32_t y = m_next[pass];
        std::vector<double>& sum = m_sums[static_cast<size_t>(pass)];
        if (y == 0) {
            std::fill(sum.begin(), sum.end(), 0.0);
            for (int32_t k = -r; k <= r; ++k) {
                const float* in = InputRow(pass, k, input);
                for (size_t i = 0; i < m_stride; ++i)
                    sum[i] += in[i];
            }
        }
        // The rows this step reads are made before its own row takes a ring slot.
        const float* add = InputRow(pass, y + r + 1, input);
        const float* drop = InputRow(pass, y - r, input);
        if (pass == 2)
            last.resize(m_stride);
        float* out = pass == 2 ? last.data() : m_rings[static_cast<size_t>(pass)].Row(y);
        StepBoxSums(out, sum.data(), add, drop, m_stride, 2.0 * r + 1.0);
        ++m_next[pass];
    }

    std::array<int32_t, 3> m_radii;
    int32_t m_height;
    size_t m_stride;
    std::array<TRowRing, 2> m_rings;
    std::array<std::vector<double>, 3> m_sums;
    int32_t m_next[3] = {0, 0, 0};
    std::vector<float> m_final;
    std::vector<float> m_scratch;
};

// Rows of output a band of the streamed blur makes between two waits for all threads.
constexpr int32_t BlurBandRows = 128;

} // namespace

void GaussianBlurRgb(const TSourceView& source, uint8_t* output, int32_t outputRowSize, double sigma,
                     uint32_t mask, TProgressCounter* progress)
{
    const int32_t width = source.Width;
    const int32_t height = source.Height;
    const size_t rowValues = static_cast<size_t>(width) * 3;
    const size_t rowBytes = rowValues;
    // The result is made apart and copied out only when it is complete, unless it cannot be stopped
    // half-way and the output does not overlap the source.
    const auto lastByte = [&](const uint8_t* bits, int32_t rowSize) {
        return reinterpret_cast<uintptr_t>(bits) + static_cast<size_t>(height - 1) * static_cast<size_t>(rowSize)
            + rowBytes;
    };
    const bool apart = lastByte(output, outputRowSize) <= reinterpret_cast<uintptr_t>(source.Bits)
        || lastByte(source.Bits, source.RowSize) <= reinterpret_cast<uintptr_t>(output);
    const bool direct = apart && !(progress && progress->MayCancel()) && sigma > 0.0;
    TRawBuffer<uint8_t> result(direct ? 0 : rowBytes * static_cast<size_t>(height));
    if (!direct)
        Prefault(result.data(), result.size());
    uint8_t* const target = direct ? output : result.data();
    const size_t targetRowSize = direct ? static_cast<size_t>(outputRowSize) : rowBytes;
    const bool channel[3] = {(mask & RgbChannelRed) != 0, (mask & RgbChannelGreen) != 0,
                             (mask & RgbChannelBlue) != 0};
    const auto copyOut = [&] {
        if (direct)
            return;
        ParallelFor(height, 16, [&](int32_t begin, int32_t end) {
            for (int32_t y = begin; y < end; ++y)
                std::memcpy(output + static_cast<size_t>(y) * static_cast<size_t>(outputRowSize),
                            result.data() + static_cast<size_t>(y) * rowBytes, rowBytes);
        }, nullptr, 0);
    };
    // A value of the result: the blurred value for the channels asked for, the source's own
    // otherwise (what rounding its float copy gives).
    const bool allChannels = channel[0] && channel[1] && channel[2];
    const auto store = [&](int32_t y, size_t begin, const float* values, size_t count) {
        const uint8_t* in = source.Row(y) + begin;
        uint8_t* out = target + static_cast<size_t>(y) * targetRowSize + begin;
        if (allChannels) {
            for (size_t i = 0; i < count; ++i)
                out[i] = ClampByte(values[i]);
            return;
        }
        for (size_t i = 0; i < count; ++i)
            out[i] = channel[(begin + i) % 3] ? ClampByte(values[i]) : in[i];
    };
    if (!(sigma > 0.0)) {
        if (progress)
            progress->Step();
        ParallelFor(height, 16, [&](int32_t begin, int32_t end) {
            for (int32_t y = begin; y < end; ++y)
                std::memcpy(result.data() + static_cast<size_t>(y) * rowBytes, source.Row(y), rowBytes);
        }, nullptr, 0);
        copyOut();
        return;
    }

    const bool boxes = UsesBoxes(sigma);
    const std::array<int32_t, 3> radii = boxes ? BoxRadii(sigma) : std::array<int32_t, 3>{};
    const std::vector<float> weights = boxes ? std::vector<float>() : ExactWeights(sigma, width, height);
    // The rows of the horizontal pass an output row reaches below itself.
    const int32_t lag = boxes ? radii[0] + radii[1] + radii[2] + 3 : static_cast<int32_t>(weights.size()) / 2;
    // The horizontal pass's rows, kept while a vertical pass may read them: two bands (the one the
    // vertical passes make and the next) and the reach of the vertical passes above and below.
    const int32_t ringRows = std::min(height, 2 * BlurBandRows + 2 * lag + 4);
    TRowRing horizontal(ringRows, rowValues);

    // Strips of at most StripValues values, as many as a whole number of rounds over the threads
    // (a band's strips finish together).
    const size_t threads = static_cast<size_t>(KernelThreads());
    const size_t rounds = (rowValues + StripValues * threads - 1) / (StripValues * threads);
    const size_t stripValues = std::max<size_t>(3, (rowValues + rounds * threads * 3 - 1) / (rounds * threads * 3) * 3);
    const int32_t strips = static_cast<int32_t>((rowValues + stripValues - 1) / stripValues);
    const auto stripBegin = [&](int32_t s) { return static_cast<size_t>(s) * stripValues; };
    const auto stripEnd = [&](int32_t s) { return std::min(rowValues, stripBegin(s) + stripValues); };
    std::vector<std::unique_ptr<TBoxColumnStream>> columns;
    if (boxes)
        for (int32_t s = 0; s < strips; ++s)
            columns.push_back(std::make_unique<TBoxColumnStream>(radii, height, stripEnd(s) - stripBegin(s)));

    // Horizontal pass of rows `from` .. `to` (at most RowGrain of them).
    const auto horizontalRows = [&](int32_t from, int32_t to) {
        TRowScratch& scratch = RowScratch();
        for (int32_t y = from; y <= to; ++y) {
            const uint8_t* in = source.Row(y);
            float* row = horizontal.Row(y);
            for (size_t i = 0; i < rowValues; ++i)
                row[i] = in[i];
            if (boxes)
                BoxBlurRow(row, width, radii, channel, scratch.Line, scratch.Padded);
            else
                ExactBlurRow(row, width, weights, channel, scratch.FloatLine, scratch.FloatPadded);
        }
    };
    // Vertical passes of one strip of columns for the rows first .. last.
    const auto verticalStrip = [&](int32_t s, int32_t first, int32_t last, std::vector<float>& acc) {
        const size_t begin = stripBegin(s);
        const size_t stride = stripEnd(s) - begin;
        const auto input = [&](int32_t y) -> const float* { return horizontal.Row(y) + begin; };
        if (boxes) {
            columns[static_cast<size_t>(s)]->RunTo(last, input, [&](int32_t y, const float* values) {
                store(y, begin, values, stride);
            });
            return;
        }
        acc.resize(stride);
        for (int32_t y = first; y <= last; ++y) {
            ExactBlurColumnRow(acc.data(), stride, y, height, weights, input);
            store(y, begin, acc.data(), stride);
        }
    };
    const auto bandLast = [&](int32_t first) { return std::min(height, first + BlurBandRows) - 1; };
    const auto rowsNeeded = [&](int32_t first) { return std::min(height - 1, bandLast(first) + lag); };

    // The first band's horizontal rows; then each step makes the vertical passes of one band and,
    // beside them, the horizontal rows of the next band (the ring holds both), so that the threads
    // meet once a band.
    int32_t horizontalDone = rowsNeeded(0) + 1;
    ParallelFor(horizontalDone, RowGrain, [&](int32_t begin, int32_t end) { horizontalRows(begin, end - 1); },
                progress, horizontalDone);
    for (int32_t first = 0; first < height; first += BlurBandRows) {
        const int32_t last = bandLast(first);
        const int32_t next = first + BlurBandRows;
        const int32_t needed = next < height ? rowsNeeded(next) : height - 1;
        const int32_t base = horizontalDone;
        const int32_t count = std::max(0, needed - base + 1);
        const int32_t blocks = (count + RowGrain - 1) / RowGrain;
        const int64_t steps = count + (boxes ? 3 : 1) * static_cast<int64_t>(last - first + 1);
        ParallelFor(blocks + strips, 1, [&](int32_t i0, int32_t i1) {
            for (int32_t i = i0; i < i1; ++i) {
                if (i < blocks)
                    horizontalRows(base + i * RowGrain, std::min(needed, base + (i + 1) * RowGrain - 1));
                else
                    verticalStrip(i - blocks, first, last, RowScratch().Column);
            }
        }, progress, steps);
        horizontalDone = std::max(horizontalDone, needed + 1);
    }
    copyOut();
}

namespace {

void FetchPixel(const TSourceView& source, int32_t x, int32_t y, int32_t fillColour, double out[3])
{
    if (x < 0 || y < 0 || x >= source.Width || y >= source.Height) {
        if (fillColour != -1) {
            out[0] = fillColour & 0xFF;
            out[1] = (fillColour >> 8) & 0xFF;
            out[2] = (fillColour >> 16) & 0xFF;
            return;
        }
        x = std::clamp(x, 0, source.Width - 1);
        y = std::clamp(y, 0, source.Height - 1);
    }
    const uint8_t* p = source.Pixel(x, y);
    out[0] = p[0];
    out[1] = p[1];
    out[2] = p[2];
}

// Limits a coordinate far outside the picture so the integer conversion below stays defined.
double Tame(double v)
{
    if (!std::isfinite(v))
        return -1.0e6;
    return std::clamp(v, -1.0e6, 1.0e6);
}

} // namespace

void SamplePicture(const TSourceView& source, double x, double y, bool interpolate, int32_t fillColour,
                   uint8_t out[3])
{
    x = Tame(x);
    y = Tame(y);
    double c[3];
    if (!interpolate) {
        FetchPixel(source, static_cast<int32_t>(std::nearbyint(x)), static_cast<int32_t>(std::nearbyint(y)),
                   fillColour, c);
        for (int i = 0; i < 3; ++i)
            out[i] = ClampByte(c[i]);
        return;
    }
    const double fx0 = std::floor(x);
    const double fy0 = std::floor(y);
    const double fx = x - fx0;
    const double fy = y - fy0;
    const int32_t x0 = static_cast<int32_t>(fx0);
    const int32_t y0 = static_cast<int32_t>(fy0);
    if (x0 >= 0 && y0 >= 0 && x0 + 1 < source.Width && y0 + 1 < source.Height) {
        const uint8_t* a = source.Pixel(x0, y0);
        const uint8_t* b = a + source.RowSize;
        for (int i = 0; i < 3; ++i) {
            const double top = a[i] + (a[i + 3] - a[i]) * fx;
            const double bottom = b[i] + (b[i + 3] - b[i]) * fx;
            out[i] = ClampByte(top + (bottom - top) * fy);
        }
        return;
    }
    double p00[3], p10[3], p01[3], p11[3];
    FetchPixel(source, x0, y0, fillColour, p00);
    FetchPixel(source, x0 + 1, y0, fillColour, p10);
    FetchPixel(source, x0, y0 + 1, fillColour, p01);
    FetchPixel(source, x0 + 1, y0 + 1, fillColour, p11);
    for (int i = 0; i < 3; ++i) {
        const double top = p00[i] + (p10[i] - p00[i]) * fx;
        const double bottom = p01[i] + (p11[i] - p01[i]) * fx;
        out[i] = ClampByte(top + (bottom - top) * fy);
    }
}

void SampleBilinear(const TSourceView& source, double x, double y, double out[3])
{
    x = std::clamp(Tame(x), 0.0, source.Width - 1.0);
    y = std::clamp(Tame(y), 0.0, source.Height - 1.0);
    const int32_t x0 = std::min(static_cast<int32_t>(x), source.Width - 1);
    const int32_t y0 = std::min(static_cast<int32_t>(y), source.Height - 1);
    const int32_t x1 = std::min(x0 + 1, source.Width - 1);
    const int32_t y1 = std::min(y0 + 1, source.Height - 1);
    const double fx = x - x0;
    const double fy = y - y0;
    const uint8_t* a = source.Pixel(x0, y0);
    const uint8_t* b = source.Pixel(x1, y0);
    const uint8_t* c = source.Pixel(x0, y1);
    const uint8_t* d = source.Pixel(x1, y1);
    for (int i = 0; i < 3; ++i) {
        const double top = a[i] + (b[i] - a[i]) * fx;
        const double bottom = c[i] + (d[i] - c[i]) * fx;
        out[i] = top + (bottom - top) * fy;
    }
}

uint32_t Hash2(int32_t x, int32_t y, uint32_t seed)
{
    uint32_t h = seed * 0x9E3779B9u;
    h ^= static_cast<uint32_t>(x) * 0x85EBCA6Bu;
    h = (h << 13) | (h >> 19);
    h ^= static_cast<uint32_t>(y) * 0xC2B2AE35u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

namespace {

double Fade(double t) { return t * t * t * (t * (t * 6.0 - 15.0) + 10.0); }

struct TGradientTable {
    double X[256];
    double Y[256];
    TGradientTable()
    {
        for (int i = 0; i < 256; ++i) {
            X[i] = std::cos(i * 2.0 * Pi / 256.0);
            Y[i] = std::sin(i * 2.0 * Pi / 256.0);
        }
    }
};

double LatticeDot(int32_t ix, int32_t iy, double dx, double dy, uint32_t seed)
{
    static const TGradientTable table;
    const uint32_t i = Hash2(ix, iy, seed) >> 24;
    return table.X[i] * dx + table.Y[i] * dy;
}

} // namespace

double GradientNoise(double x, double y, uint32_t seed)
{
    x = Tame(x);
    y = Tame(y);
    const double fx0 = std::floor(x);
    const double fy0 = std::floor(y);
    const int32_t ix = static_cast<int32_t>(fx0);
    const int32_t iy = static_cast<int32_t>(fy0);
    const double dx = x - fx0;
    const double dy = y - fy0;
    const double n00 = LatticeDot(ix, iy, dx, dy, seed);
    const double n10 = LatticeDot(ix + 1, iy, dx - 1.0, dy, seed);
    const double n01 = LatticeDot(ix, iy + 1, dx, dy - 1.0, seed);
    const double n11 = LatticeDot(ix + 1, iy + 1, dx - 1.0, dy - 1.0, seed);
    const double u = Fade(dx);
    const double v = Fade(dy);
    const double top = n00 + (n10 - n00) * u;
    const double bottom = n01 + (n11 - n01) * u;
    return std::clamp((top + (bottom - top) * v) * 1.41421356, -1.0, 1.0);
}

double FractalNoise(double x, double y, int32_t octaves, uint32_t seed)
{
    double sum = 0.0;
    double norm = 0.0;
    double amplitude = 1.0;
    double frequency = 1.0;
    for (int32_t i = 0; i < octaves; ++i) {
        sum += amplitude * GradientNoise(x * frequency, y * frequency, seed + static_cast<uint32_t>(i) * 101u);
        norm += amplitude;
        amplitude *= 0.5;
        frequency *= 2.0;
    }
    return norm > 0.0 ? sum / norm : 0.0;
}

double Turbulence(double x, double y, int32_t octaves, uint32_t seed)
{
    double sum = 0.0;
    double norm = 0.0;
    double amplitude = 1.0;
    double frequency = 1.0;
    for (int32_t i = 0; i < octaves; ++i) {
        sum += amplitude *
               std::fabs(GradientNoise(x * frequency, y * frequency, seed + static_cast<uint32_t>(i) * 101u));
        norm += amplitude;
        amplitude *= 0.5;
        frequency *= 2.0;
    }
    return norm > 0.0 ? sum / norm : 0.0;
}

} // namespace rgbkernel
} // namespace woc
