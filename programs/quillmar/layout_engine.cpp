/*
 * Turns a request record into a ranked list of page layouts and writes one of them back into the
 * record. A calculation takes its layouts from OpenLayoutDatabase, scores those that suit the
 * request with Evaluate, sorts them, has WriteRecord fill in the best and hands the list to
 * KeepResult. The calculation id in the request links the later calls to that list, so counting or
 * selecting alternatives needs a finished calculation on the same record. Two separate mutexes
 * guard the shared state: one for the database maps, one for running calculations, results and the
 * hook.
 */
#include "layout_engine.h"

#include "model/layout/quillmar_record_layout.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <mutex>
#include <numbers>
#include <sstream>
#include <system_error>

namespace woc::quillmar {

namespace L = woc::quillmar_layout;
namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------------------------------------
// Database cache

struct TCachedDatabase {
    // Time and Size together stand for the file's version; a difference in either makes
    // ReadDatabaseAt parse the file again.
    fs::file_time_type Time;
    std::uintmax_t Size = 0;
    std::shared_ptr<const TLayoutDatabase> Database;
};

// A path a request gave, with the database it led to when last looked at on the disk. Calls in
// between take that database without touching the disk: a calculation runs in microseconds, and
// five file-system calls each cost about as much as the calculation itself.
struct TCheckedPath {
    std::chrono::steady_clock::time_point Checked;
    std::shared_ptr<const TLayoutDatabase> Database;
};

// How long a path's database counts as current before the disk is looked at again.
constexpr std::chrono::seconds kRecheckAfter{1};

// Guards the three maps below. It is released while files are read and parsed, so a slow disk does
// not hold up lookups of other databases.
std::mutex g_cacheLock;
std::map<std::string, TCachedDatabase> g_fileCache;                          // by file path
std::map<std::string, TCheckedPath> g_checkedPaths;                          // by given path
std::map<std::string, std::shared_ptr<const TLayoutDatabase>> g_registered;  // by given name

std::string ToLower(std::string s)
{
    // The cast matters: std::tolower is undefined for negative values, which a plain char can hold
    // for bytes above 127.
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The database file a path names, or empty.
fs::path ResolveDatabaseFile(std::string path)
{
    // Done before any file-system call, so a path written with backslashes also resolves where
    // only the forward slash separates folders.
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.empty())
        return {};
    std::error_code ec;
    const fs::path given(path);
    // A path that names a file directly is taken whatever the file is called; the fixed file name
    // matters only for folders.
    if (fs::is_regular_file(given, ec))
        return given;
    if (!fs::is_directory(given, ec))
        return {};
    // The exact spelling is tried first, which spares the folder scan in the usual case and
    // decides which file wins when several differ only in letter case.
    const fs::path exact = given / kDatabaseFileName;
    if (fs::is_regular_file(exact, ec))
        return exact;
    const std::string wanted = ToLower(kDatabaseFileName);
    // The error_code forms keep this loop from throwing on file-system errors: a folder that
    // cannot be read ends the scan and counts as having no database.
    for (fs::directory_iterator it(given, ec), end; !ec && it != end; it.increment(ec))
        if (ToLower(it->path().filename().string()) == wanted && it->is_regular_file(ec))
            return it->path();
    return {};
}

// ---------------------------------------------------------------------------------------------
// Calculations

struct TPhoto {
    int32_t Id = 0;
    // Stays in force when the request gives an aspect ratio outside 0.01 to 100 or one that is not
    // finite.
    float Aspect = 4.0f / 3.0f;
    // HCenter and VCenter mean something only when this is set; they are in the units of the page
    // size, not fractions of it.
    bool HasPosition = false;
    float HCenter = 0, VCenter = 0;
};

// An element in page units: the slot fractions of the database multiplied by the page size, with
// the angle in radians instead of degrees.
struct TPlacedElement {
    uint8_t Kind = 0;
    int32_t PhotoRef = 0;
    float HCenter = 0, VCenter = 0, Width = 0, Height = 0, Angle = 0;
};

// One scored candidate. Elements keep the order of the database layout, and a lower Score is
// better.
struct TFoundLayout {
    int32_t LayoutId = 0;
    int32_t Score = L::kNoLayoutScore;
    std::vector<TPlacedElement> Elements;
};

// Shared as const once KeepResult has it, so readers can use it after letting go of the lock.
// Owner serves only as an identity to compare and is not dereferenced.
struct TCalculation {
    // The request record it was made for: a new calculation on the same record replaces it.
    const uint8_t* Owner = nullptr;
    float Width = 0, Height = 0;
    int32_t Side = L::kSideLeft;
    std::vector<TFoundLayout> Found;  // best first
};

// Guards g_running, g_results, g_resultOrder and g_hook.
std::mutex g_runLock;
std::atomic<int32_t> g_nextId{1};
std::map<int32_t, std::shared_ptr<std::atomic<bool>>> g_running;  // id -> stop flag
std::map<int32_t, std::shared_ptr<const TCalculation>> g_results;
// Ids in the order they finished. It may still list ids already gone from g_results; KeepResult
// tidies them up.
std::deque<int32_t> g_resultOrder;
std::function<void(int32_t, std::size_t)> g_hook;
// Per thread, so calculations running side by side do not disturb each other's count.
thread_local std::size_t t_lastEvaluated = 0;

// Ids are positive, so the zero in a freshly cleared request matches no calculation.
int32_t NewCalculationId()
{
    for (;;) {
        int32_t id = g_nextId.fetch_add(1);
        if (id > 0)
            return id;
        g_nextId.store(1);  // wrapped: identifiers stay positive
    }
}

// Minimal-cost assignment of rows to columns of a square matrix (Hungarian method, O(n^3)).
// Returns for each row its column.
std::vector<int> AssignMinCost(const std::vector<double>& cost, int n)
{
    // Rows are added one at a time, each by the cheapest chain of reassignments. For costs {1, 2}
    // and {1, 5}, row 0 first takes column 0; row 1 wants it too, and moving row 0 to column 1
    // costs 1 more, against 4 more for row 1 to go there. The result is {1, 0} with a total of 3
    // instead of 6. Costs must be finite, so that every pass finds a next column.
    const double inf = std::numeric_limits<double>::infinity();
    // Indices start at 1 here; slot 0 is a virtual column holding the row being added. u and v are
    // the row and column potentials that reduce the costs, and minv is the smallest reduced cost
    // seen so far for each column.
    std::vector<double> u(n + 1, 0), v(n + 1, 0), minv(n + 1);
    // p gives the row that holds a column, 0 meaning free; way gives the column from which a
    // column was reached, for walking the chain back.
    std::vector<int> p(n + 1, 0), way(n + 1, 0);
    std::vector<char> used(n + 1);
    for (int i = 1; i <= n; ++i) {
        p[0] = i;
        int j0 = 0;
        std::fill(minv.begin(), minv.end(), inf);
        std::fill(used.begin(), used.end(), 0);
        do {
            used[j0] = 1;
            const int i0 = p[j0];
            double delta = inf;
            int j1 = 0;
            for (int j = 1; j <= n; ++j) {
                if (used[j])
                    continue;
                const double cur = cost[std::size_t(i0 - 1) * n + (j - 1)] - u[i0] - v[j];
                if (cur < minv[j]) {
                    minv[j] = cur;
                    way[j] = j0;
                }
                if (minv[j] < delta) {
                    delta = minv[j];
                    j1 = j;
                }
            }
            // Shifting the potentials by delta brings the chosen column's reduced cost to zero
            // while no reduced cost turns negative, which is what keeps the final assignment
            // minimal.
            for (int j = 0; j <= n; ++j) {
                if (used[j]) {
                    u[p[j]] += delta;
                    v[j] -= delta;
                } else {
                    minv[j] -= delta;
                }
            }
            j0 = j1;
        } while (p[j0] != 0);
        // Walks from the free column back to the virtual one, handing each column the row of its
        // predecessor; the new row ends up in the first column of the chain.
        do {
            const int j1 = way[j0];
            p[j0] = p[j1];
            j0 = j1;
        } while (j0);
    }
    // p maps columns to rows, both from 1; callers want the inverse, from 0.
    std::vector<int> column(n, 0);
    for (int j = 1; j <= n; ++j)
        if (p[j] > 0)
            column[p[j] - 1] = j - 1;
    return column;
}

// Size of the largest frame of aspect ratio `aspect` turned by `angle` whose bounding box fits
// into a slot of slotW x slotH.
void FitIntoSlot(double aspect, double angle, double slotW, double slotH, double& w, double& h)
{
    // The turned frame's box is h * (aspect * c + s) wide and h * (aspect * s + c) high, so each
    // side of the slot limits h and the smaller limit wins. Aspect 1.5 at angle 0 in a 300 x 100
    // slot gives min(200, 100) = 100 for h and 150 for w.
    const double c = std::fabs(std::cos(angle)), s = std::fabs(std::sin(angle));
    h = std::min(slotW / (aspect * c + s), slotH / (aspect * s + c));
    w = aspect * h;
}

// Weights of the cost parts: a slot left half empty weighs far more than a photo out of order.
constexpr double kOrderWeight = 0.02;
// Multiplies a distance measured in page diagonals.
constexpr double kPositionWeight = 0.1;
// Applied once per layout to the uncovered part of the page, so it affects the ranking of layouts
// but not which photo goes into which frame.
constexpr double kCoverageWeight = 0.25;
constexpr double kScoreScale = 100000.0;

// Builds a square cost matrix of photos against picture frames, solves it with AssignMinCost and
// places the photos accordingly. The layout must have exactly as many picture elements as there
// are photos, since both are indexed up to n - 1; the caller selects by PictureCount for this.
TFoundLayout Evaluate(const TDatabaseLayout& layout, const std::vector<TPhoto>& photos, double pageW, double pageH)
{
    const int n = int(photos.size());
    std::vector<const TLayoutElement*> frames;
    for (const TLayoutElement& e : layout.Elements)
        if (e.Kind == L::kKindPicture)
            frames.push_back(&e);

    double slotTotal = 0;
    for (const TLayoutElement* f : frames)
        slotTotal += double(f->W) * pageW * double(f->H) * pageH;
    const double diagonal = std::hypot(pageW, pageH);

    std::vector<double> fit(std::size_t(n) * n), cost(std::size_t(n) * n);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const TLayoutElement& f = *frames[j];
            const double slotW = f.W * pageW, slotH = f.H * pageH;
            double w, h;
            FitIntoSlot(photos[i].Aspect, f.AngleDeg * std::numbers::pi / 180.0, slotW, slotH, w, h);
            // Weighting by the slot's share of the total slot area makes waste in a large slot
            // count for more. With two equal slots, a photo filling three quarters of its slot
            // loses 0.5 * 0.25 = 0.125.
            const double share = slotTotal > 0 ? slotW * slotH / slotTotal : 0;
            const double loss = share * (1.0 - std::clamp(w * h / (slotW * slotH), 0.0, 1.0));
            // Reading order costs at most kOrderWeight per photo: with four photos, putting the
            // first into the last frame adds 0.02 * 3 / 3 = 0.02. The max avoids dividing by zero
            // for a single photo.
            double c = loss + kOrderWeight * std::abs(i - j) / std::max(1, n - 1);
            if (photos[i].HasPosition)
                c += kPositionWeight
                    * std::hypot(photos[i].HCenter - f.CX * pageW, photos[i].VCenter - f.CY * pageH) / diagonal;
            fit[std::size_t(i) * n + j] = loss;
            cost[std::size_t(i) * n + j] = c;
        }
    }
    const std::vector<int> column = AssignMinCost(cost, n);

    TFoundLayout found;
    found.LayoutId = layout.Id;
    double total = 0, covered = 0;
    // The inverse of column, needed because the loop below goes through the layout's elements, not
    // through the photos.
    std::vector<int> photoOfFrame(frames.size(), -1);
    for (int i = 0; i < n; ++i) {
        photoOfFrame[column[i]] = i;
        total += cost[std::size_t(i) * n + column[i]];
    }
    int frameIndex = 0;
    for (const TLayoutElement& e : layout.Elements) {
        TPlacedElement placed;
        placed.Kind = e.Kind;
        placed.HCenter = float(e.CX * pageW);
        placed.VCenter = float(e.CY * pageH);
        placed.Angle = float(e.AngleDeg * std::numbers::pi / 180.0);
        if (e.Kind == L::kKindPicture) {
            // frameIndex advances on picture elements only, in the same order in which frames was
            // filled, so both numberings agree.
            const TPhoto& photo = photos[photoOfFrame[frameIndex++]];
            double w, h;
            FitIntoSlot(photo.Aspect, placed.Angle, e.W * pageW, e.H * pageH, w, h);
            placed.PhotoRef = photo.Id;
            placed.Width = float(w);
            placed.Height = float(h);
            covered += w * h;
        } else {
            // Elements other than pictures take no photo and keep their full slot size.
            placed.PhotoRef = -1;
            placed.Width = float(e.W * pageW);
            placed.Height = float(e.H * pageH);
        }
        found.Elements.push_back(placed);
    }
    // Frames covering 60% of the page add 0.25 * 0.4 = 0.1, which is 10000 in the final score.
    total += kCoverageWeight * (1.0 - std::clamp(covered / (pageW * pageH), 0.0, 1.0));
    // The upper limit stays one below kNoLayoutScore, so a layout that was found cannot be
    // mistaken for none, however poor it is.
    found.Score = int32_t(std::clamp(std::nearbyint(total * kScoreScale), 0.0, double(L::kNoLayoutScore - 1)));
    return found;
}

// Rewrites the layout record and the result value. A null layout leaves the page size and side in
// place, with zero entries and the no-layout score.
void WriteRecord(uint8_t* request, const TCalculation& calc, const TFoundLayout* layout)
{
    uint8_t* rec = request + L::kLayoutRecordOffset;
    // Clears what an earlier, longer layout may have left in the entries beyond the new count.
    std::memset(rec, 0, L::kLayoutRecordSize);
    L::PutF32(rec + L::kRecWidth, calc.Width);
    L::PutF32(rec + L::kRecHeight, calc.Height);
    L::PutI32(rec + L::kRecPageSide, calc.Side);
    if (!layout) {
        L::PutI32(request + L::kResultValueOffset, L::kNoLayoutScore);
        return;
    }
    // Elements beyond the record's capacity are left out, which keeps the writes inside it.
    const int count = int(std::min<std::size_t>(layout->Elements.size(), L::kRecMaxEntries));
    L::PutI32(rec + L::kRecEntryCount, count);
    for (int i = 0; i < count; ++i) {
        const TPlacedElement& e = layout->Elements[i];
        // Vertical comes before horizontal and height before width here, the reverse of
        // TPlacedElement.
        L::PutEntry(rec + L::kRecEntries + i * L::kRecEntrySize, e.Kind, e.PhotoRef, e.VCenter, e.HCenter, e.Height,
                    e.Width, e.Angle);
    }
    L::PutI32(rec + L::kRecLayoutIndex, layout->LayoutId);
    L::PutI32(request + L::kResultValueOffset, layout->Score);
}

// Keeps a finished calculation selectable. Each request record holds one calculation at a time,
// so the record's previous result goes; the count limit only drops results of records their
// callers have long given up, oldest first, never one that other threads' work pushed out early.
void KeepResult(int32_t previousId, int32_t id, std::shared_ptr<const TCalculation> calc)
{
    std::lock_guard lock(g_runLock);
    auto previous = g_results.find(previousId);
    // The Owner check matters because the id comes from the caller's bytes: a copied record or a
    // stray number could name a result that belongs to another record.
    if (previous != g_results.end() && previous->second->Owner == calc->Owner)
        g_results.erase(previous);
    g_results[id] = std::move(calc);
    g_resultOrder.push_back(id);
    while (g_results.size() > kKeptCalculations && !g_resultOrder.empty()) {
        // The front id may already have been replaced; the erase then does nothing and the loop
        // goes on to the next one.
        g_results.erase(g_resultOrder.front());
        g_resultOrder.pop_front();
    }
    // Ids of replaced results leave the order at its front, or all at once when they pile up
    // behind a long-kept one.
    while (!g_resultOrder.empty() && !g_results.count(g_resultOrder.front()))
        g_resultOrder.pop_front();
    if (g_resultOrder.size() > 4 * kKeptCalculations)
        std::erase_if(g_resultOrder, [](int32_t kept) { return !g_results.count(kept); });
}

// Returns shared ownership, so the result stays alive for the caller even if another thread's
// KeepResult drops it meanwhile.
std::shared_ptr<const TCalculation> FindResult(const uint8_t* request)
{
    const int32_t id = L::GetI32(request + L::kCalculationIdOffset);
    std::lock_guard lock(g_runLock);
    auto it = g_results.find(id);
    return it == g_results.end() ? nullptr : it->second;
}

std::string NameFromRequest(const uint8_t* request)
{
    const char* name = reinterpret_cast<const char*>(request + L::kDatabaseNameOffset);
    // The search stops at the end of the field; a name without a terminator there is treated as
    // empty instead of being read on into the following bytes.
    const void* nul = std::memchr(name, 0, L::kDatabaseNameBytes);
    return nul ? std::string(name, static_cast<const char*>(nul)) : std::string();
}

bool ValidSize(float v)
{
    // Rejects NaN, infinities, zero and negative sizes, so Evaluate can divide by the page area
    // and diagonal.
    return std::isfinite(v) && v > 0.0f && v <= 100000.0f;
}

// The database of the file the path resolves to now, read again when the file's time or size
// changed.
std::shared_ptr<const TLayoutDatabase> ReadDatabaseAt(const char* path)
{
    const fs::path file = ResolveDatabaseFile(path);
    if (file.empty())
        return nullptr;
    std::error_code ec;
    const auto time = fs::last_write_time(file, ec);
    const auto size = fs::file_size(file, ec);
    if (ec)
        return nullptr;
    // Keyed by the resolved file, so a folder and the full path of the file inside it can share
    // one parsed database.
    const std::string key = file.string();
    {
        std::lock_guard lock(g_cacheLock);
        auto it = g_fileCache.find(key);
        if (it != g_fileCache.end() && it->second.Time == time && it->second.Size == size)
            return it->second.Database;
    }
    if (size > kMaxDatabaseBytes)
        return nullptr;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return nullptr;
    std::ostringstream text;
    text << in.rdbuf();
    auto db = std::make_shared<const TLayoutDatabase>(ParseLayoutDatabase(text.str()));
    // A failed parse is not cached, so the file is tried again at the next call.
    if (!db->HeaderValid)
        return nullptr;
    std::lock_guard lock(g_cacheLock);
    // The stamp was taken before reading. If the file changes during the read, its new time or
    // size differs from this one and causes another read at a later check.
    g_fileCache[key] = {time, size, db};
    return db;
}

} // namespace

// Looks in three places, cheapest first: registered names, paths checked within the last second,
// then the disk. A registered name therefore hides a file of the same path.
std::shared_ptr<const TLayoutDatabase> OpenLayoutDatabase(const char* path)
{
    if (!path)
        return nullptr;
    const auto now = std::chrono::steady_clock::now();
    {
        std::lock_guard lock(g_cacheLock);
        auto it = g_registered.find(path);
        if (it != g_registered.end())
            return it->second;
        auto checked = g_checkedPaths.find(path);
        if (checked != g_checkedPaths.end() && now - checked->second.Checked < kRecheckAfter)
            return checked->second.Database;
    }
    std::shared_ptr<const TLayoutDatabase> db = ReadDatabaseAt(path);
    // The lock was free during the disk access, so two threads may have read the same path; the
    // later one simply overwrites the entry.
    std::lock_guard lock(g_cacheLock);
    // A path without a database is looked for again at the next call: it may be on its way.
    if (db)
        g_checkedPaths[path] = {now, db};
    else
        g_checkedPaths.erase(path);
    return db;
}

// Calculations already holding the earlier database under this name keep it alive through their
// own pointer and finish with it.
void RegisterLayoutDatabase(const std::string& name, std::shared_ptr<const TLayoutDatabase> database)
{
    std::lock_guard lock(g_cacheLock);
    if (database)
        g_registered[name] = std::move(database);
    else
        g_registered.erase(name);
}

// True means only that the request was readable; it is also returned when no layout fits, the
// database is missing or the calculation was stopped. The result is then shown by the score and
// the entry count.
bool StartLayoutCalculation(uint8_t* request)
{
    t_lastEvaluated = 0;
    // Must be read before the new id overwrites it; KeepResult uses it to drop this record's
    // earlier result.
    const int32_t previousId = L::GetI32(request + L::kCalculationIdOffset);
    const int32_t id = NewCalculationId();
    auto stop = std::make_shared<std::atomic<bool>>(false);
    {
        // Entered before the id is written to the request, so whoever reads the id there can
        // already find its stop flag.
        std::lock_guard lock(g_runLock);
        g_running[id] = stop;
    }
    // The id is in the request from the start, so another thread can stop this calculation.
    L::PutI32(request + L::kCalculationIdOffset, id);

    auto calc = std::make_shared<TCalculation>();
    calc->Owner = request;
    calc->Width = L::GetF32(request + L::kAreaWidthOffset);
    calc->Height = L::GetF32(request + L::kAreaHeightOffset);
    const int32_t flags = L::GetI32(request + L::kPageFlagsOffset);
    // Double takes precedence when both flags are set, and left is what remains when neither is.
    const bool doublePage = (flags & L::kSideDouble) != 0;
    const bool rightPage = !doublePage && (flags & L::kSideRight) != 0;
    calc->Side = doublePage ? L::kSideDouble : rightPage ? L::kSideRight : L::kSideLeft;

    bool readable = ValidSize(calc->Width) && ValidSize(calc->Height);
    const int32_t count = L::GetI32(request + L::kPictureCountOffset);
    // Bounding the count keeps the entry reads below within the record. Zero is accepted, but
    // leads to no layout.
    if (count < 0 || count > L::kMaxPictures)
        readable = false;
    std::vector<TPhoto> photos;
    if (readable) {
        for (int i = 0; i < count; ++i) {
            const uint8_t* entry = request + L::kPictureEntriesOffset + i * L::kPictureEntrySize;
            TPhoto photo;
            photo.Id = L::GetI32(entry + L::kPicId);
            const float aspect = L::GetF32(entry + L::kPicAspect);
            if (std::isfinite(aspect) && aspect >= 0.01f && aspect <= 100.0f)
                photo.Aspect = aspect;
            const float h = L::GetF32(entry + L::kPicHCenter), v = L::GetF32(entry + L::kPicVCenter);
            // A position outside the page is ignored, not moved to the edge; the photo is then
            // placed by fit and order alone.
            photo.HasPosition = entry[L::kPicHasPosition] == 1 && std::isfinite(h) && std::isfinite(v) && h >= 0
                && v >= 0 && h <= calc->Width && v <= calc->Height;
            photo.HCenter = h;
            photo.VCenter = v;
            photos.push_back(photo);
        }
    }

    std::shared_ptr<const TLayoutDatabase> db;
    if (readable)
        db = OpenLayoutDatabase(NameFromRequest(request).c_str());
    if (db && count > 0) {
        std::function<void(int32_t, std::size_t)> hook;
        {
            std::lock_guard lock(g_runLock);
            // Copied so that it runs without the lock: a hook that calls StopCalculation would
            // otherwise wait for a mutex its own thread holds.
            hook = g_hook;
        }
        for (std::size_t i = 0; i < db->Layouts.size(); ++i) {
            const TDatabaseLayout& layout = db->Layouts[i];
            if (layout.PictureCount != count || !TLayoutDatabase::Serves(layout, doublePage, rightPage))
                continue;
            if (hook)
                hook(id, i);
            // Checked after the hook, so a stop made there already spares this layout. Those
            // evaluated so far are still ranked and kept.
            if (stop->load())
                break;
            ++t_lastEvaluated;
            calc->Found.push_back(Evaluate(layout, photos, calc->Width, calc->Height));
        }
        // Stable, so layouts with equal scores stay in database order and the same input gives the
        // same ranking.
        std::stable_sort(calc->Found.begin(), calc->Found.end(),
                         [](const TFoundLayout& a, const TFoundLayout& b) { return a.Score < b.Score; });
        if (calc->Found.size() > kMaxAlternatives)
            calc->Found.resize(kMaxAlternatives);
    }
    if (!readable) {
        calc->Width = 0;
        calc->Height = 0;
    }
    WriteRecord(request, *calc, calc->Found.empty() ? nullptr : &calc->Found.front());
    L::PutI32(request + L::kCalculationIdOffset, id);
    {
        std::lock_guard lock(g_runLock);
        g_running.erase(id);
    }
    // Results without layouts are kept as well, which replaces the record's earlier list so that
    // it cannot be selected from any more.
    KeepResult(previousId, id, std::move(calc));
    return readable;
}

// Only raises the flag and does not wait: the calculation notices it before its next layout. False
// means that the id is not running, for instance because it has finished.
bool StopCalculation(int32_t calculationId)
{
    std::lock_guard lock(g_runLock);
    auto it = g_running.find(calculationId);
    if (it == g_running.end())
        return false;
    it->second->store(true);
    return true;
}

// Affects the calculations running at this moment; later ones start with a fresh flag.
void StopAllCalculations()
{
    std::lock_guard lock(g_runLock);
    for (auto& [id, flag] : g_running)
        flag->store(true);
}

// An index out of range writes a record without a layout but with the page size; an unknown id
// gives one with zero size too. The kept list is unchanged, so another index can be selected
// afterwards.
void SetCurrentlySelectedLayout(uint8_t* request, int32_t index)
{
    const auto calc = FindResult(request);
    if (!calc) {
        WriteRecord(request, TCalculation{}, nullptr);
        return;
    }
    // The sign is tested before the cast, which would turn a negative index into a huge one.
    const bool valid = index >= 0 && std::size_t(index) < calc->Found.size();
    WriteRecord(request, *calc, valid ? &calc->Found[index] : nullptr);
}

// Counts the alternatives kept, so it does not exceed kMaxAlternatives even if more layouts were
// evaluated.
int32_t GetFoundLayoutCount(const uint8_t* request)
{
    const auto calc = FindResult(request);
    return calc ? int32_t(calc->Found.size()) : 0;
}

int32_t LayoutDatabaseHasLayoutWithPictureCount(const char* path, int32_t count, bool doublePage)
{
    const auto db = OpenLayoutDatabase(path);
    return db && count > 0 ? db->CountLayoutsWith(count, doublePage) : 0;
}

int32_t LayoutDatabaseMaxPictureCount(const char* path, bool doublePage)
{
    const auto db = OpenLayoutDatabase(path);
    return db ? db->MaxPictureCount(doublePage) : 0;
}

// A database that can be read but holds no layouts gives 0, like a missing one.
int32_t LayoutFilesExist(const char* path)
{
    const auto db = OpenLayoutDatabase(path);
    return db && !db->Layouts.empty() ? 1 : 0;
}

bool Equal(float a, float b)
{
    // Infinity equals only itself and NaN equals nothing; the tolerance below would be meaningless
    // for either.
    if (!std::isfinite(a) || !std::isfinite(b))
        return a == b;
    // The tolerance grows with the larger value but not below 1e-6: 1000 and 1000.0005 are equal
    // within 0.001, while near zero the difference may be 0.000001.
    return std::fabs(a - b) <= 1e-6f * std::max({1.0f, std::fabs(a), std::fabs(b)});
}

void SetEvaluationHook(std::function<void(int32_t, std::size_t)> hook)
{
    std::lock_guard lock(g_runLock);
    g_hook = std::move(hook);
}

std::size_t LastEvaluatedLayoutCount()
{
    return t_lastEvaluated;
}

int FuzzLayoutRequest(const uint8_t* data, std::size_t size)
{
    // A static initializer runs once even with several threads, so the database is built a single
    // time for all inputs.
    static const bool registered = [] {
        // A small fixed database: requests of any content meet real layouts.
        std::vector<TDatabaseLayout> layouts;
        for (int n = 1; n <= 6; ++n) {
            for (int side = 0; side < 2; ++side) {
                TDatabaseLayout layout;
                // Gives the twelve layouts distinct ids from 2 to 13.
                layout.Id = n * 2 + side;
                layout.Side = side ? TLayoutSide::Double : TLayoutSide::Single;
                layout.PictureCount = n;
                for (int i = 0; i < n; ++i)
                    layout.Elements.push_back({0, (i + 0.5f) / n, 0.5f, 0.9f / n, 0.8f, i == 0 ? 10.0f : 0.0f});
                layouts.push_back(layout);
            }
        }
        RegisterLayoutDatabase("<fuzz>", std::make_shared<const TLayoutDatabase>(
                                              ParseLayoutDatabase(WriteLayoutDatabase(layouts, "fuzz"))));
        return true;
    }();
    (void)registered;
    std::vector<uint8_t> request(L::kRequestSize, 0);
    std::memcpy(request.data(), data, std::min<std::size_t>(size, request.size()));
    // The name field is overwritten so that the input cannot steer the run to a file on disk; the
    // zeros left after the six characters end the name.
    std::memset(request.data(), 0, L::kDatabaseNameBytes);
    std::memcpy(request.data(), "<fuzz>", 6);
    StartLayoutCalculation(request.data());
    const uint8_t* rec = request.data() + L::kLayoutRecordOffset;
    const int32_t entries = L::GetI32(rec + L::kRecEntryCount);
    // The abort is how a fuzzer learns of a broken record.
    if (entries < 0 || entries > L::kRecMaxEntries)
        std::abort();
    const int32_t found = GetFoundLayoutCount(request.data());
    // Writes out every alternative, so WriteRecord runs on each of them and not just on the best.
    for (int32_t i = 0; i < found; ++i)
        SetCurrentlySelectedLayout(request.data(), i);
    return 0;
}

} // namespace woc::quillmar
