/*
 * Orders the wizard's photos, does its page arithmetic and counts in a worker thread how many
 * photos find no place. AssignChunkGroups sets the group and order that SortSelection sorts by;
 * MapChunksToSelection then writes the sorted positions into the chunks, and BuildPhotoList places
 * the photos by them. TUserInput sends that list to TComputeFillCountThread when the input has
 * changed. Request and the worker share the list under a lock, and a generation number tells the
 * worker that a newer list has overtaken its pass.
 */
#include "editor/wizard/user_input.h"

#include "foundation/messages/handover.h"

#include <QCollator>

#include <algorithm>
#include <chrono>

namespace woc {

// Index starts as long as Names and at -1, so BuildPhotoList can read it before any mapping and
// skips such photos.
TImageListChunk::TImageListChunk(const QStringList& names, uint8_t sortOrder)
    : Names(names), Index(size_t(names.size()), -1), SortOrder(sortOrder)
{
}

void TImageListInChunks::Add(const QStringList& names, uint8_t sortOrder)
{
    m_chunks.push_back(std::make_unique<TImageListChunk>(names, sortOrder));
}

int TImageListInChunks::TotalCount() const
{
    int total = 0;
    for (const auto& chunk : m_chunks)
        total += int(chunk->Names.size());
    return total;
}

// Below version 4 one order holds for the whole selection and names compare by the locale's rules.
// From 4 on each photo brings its own order and names compare by character code, so the result
// does not depend on the locale.
void SortSelection(std::vector<TSelectionPhoto>& photos, int version, uint8_t order, const QLocale& locale)
{
    if (version < 4) {
        QCollator collator(locale);
        std::stable_sort(photos.begin(), photos.end(),
                         [&](const TSelectionPhoto& a, const TSelectionPhoto& b) {
                             if (a.Group != b.Group)
                                 return a.Group < b.Group;
                             if (order == TImageListChunk::ByDate)
                                 return a.Date < b.Date;
                             return collator.compare(a.Name, b.Name) < 0;
                         });
        return;
    }
    std::stable_sort(photos.begin(), photos.end(),
                     [](const TSelectionPhoto& a, const TSelectionPhoto& b) {
                         if (a.Group != b.Group)
                             return a.Group < b.Group;
                         if (a.Order == TImageListChunk::ByDate)
                             return a.Date < b.Date;
                         if (a.Order == TImageListChunk::ByName)
                             return QString::compare(a.Name, b.Name, Qt::CaseSensitive) < 0;
                         // Neither order applies: the photos count as equal, and the stable sort
                         // leaves them as they came.
                         return false;
                     });
}

void AssignChunkGroups(std::vector<TSelectionPhoto>& photos, const TImageListInChunks& chunks,
                       uint8_t mode)
{
    for (auto& photo : photos) {
        photo.Group = 0;
        photo.Order = mode == TUserInput::AutomaticLayout ? TImageListChunk::ByDate : 0;
    }
    // Automatic layout ignores the chunks: all photos stay in group 0, by date.
    if (mode == TUserInput::AutomaticLayout)
        return;
    std::vector<bool> assigned(photos.size(), false);
    for (int c = 0; c < chunks.Count(); ++c) {
        const TImageListChunk& chunk = chunks.Item(c);
        for (const QString& name : chunk.Names) {
            for (size_t i = 0; i < photos.size(); ++i) {
                if (photos[i].Name != name)
                    continue;
                // Only the first photo of that name is the one the chunk names.
                if (!assigned[i]) {
                    assigned[i] = true;
                    photos[i].Group = c;
                    photos[i].Order = chunk.SortOrder;
                }
                // The search ends at the first photo of that name even if it is already assigned,
                // so a later chunk cannot move it and further photos of the same name stay in
                // group 0.
                break;
            }
        }
    }
}

void MapChunksToSelection(TImageListInChunks& chunks, const QStringList& sortedNames)
{
    // Each position is given out once, so repeated names get different ones: with a, a, b sorted,
    // a chunk naming a twice gets 0 and 1. A name with no position left keeps -1.
    std::vector<bool> taken(size_t(sortedNames.size()), false);
    for (int c = 0; c < chunks.Count(); ++c) {
        TImageListChunk& chunk = chunks.Item(c);
        chunk.Index.assign(size_t(chunk.Names.size()), -1);
        for (qsizetype n = 0; n < chunk.Names.size(); ++n) {
            for (qsizetype i = 0; i < sortedNames.size(); ++i) {
                if (!taken[size_t(i)] && sortedNames[i] == chunk.Names[n]) {
                    taken[size_t(i)] = true;
                    chunk.Index[size_t(n)] = int(i);
                    break;
                }
            }
        }
    }
}

TSpecificFillCount SpecificFillCount(int photos, int perPage, int capacity)
{
    TSpecificFillCount result;
    if (perPage <= 0)
        return result;
    // Rounds up: 10 photos at 4 per page need 3 pages. With a capacity of 2 that leaves 2 photos
    // over; with 5, LeftOver is -2, the empty frames of the last page.
    result.Needed = (photos + perPage - 1) / perPage;
    result.Pages = std::min(result.Needed, capacity);
    result.LeftOver = photos - perPage * result.Pages;
    return result;
}

int SpecificLayoutPageCount(int photos, int perLayout, int minPages, int maxPages)
{
    // Every photo gets a frame: a partly filled last page counts too.
    const int pages = perLayout > 0 ? (photos + perLayout - 1) / perLayout : 0;
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires; minPages wins if the two conflict.
    return std::clamp(pages, minPages, std::max(minPages, maxPages));
}

bool IsBookFull(uint8_t mode, bool strict, int photos, int perPage, int capacity,
                int currentPageCount, int& leftOver)
{
    leftOver = 0;
    if (mode == TUserInput::AutomaticLayout)
        return !strict && currentPageCount >= capacity;
    if (perPage <= 0)
        return false;
    // With 4 per page and a capacity of 2, 8 photos fill the book exactly: full when not strict,
    // not full when strict. A ninth makes it full either way, with leftOver 1.
    leftOver = std::max(0, photos - capacity * perPage);
    const int fullPages = photos / perPage;
    if (fullPages == capacity)
        return !strict || photos % perPage != 0;
    return fullPages > capacity;
}

int ShownPageCount(int filled, int firstPageIndex, bool singlePrintDef,
                   const std::vector<int>& printCounts)
{
    // With 5 areas filled from page index 2 and print counts 1, 2, 2 the result is 5 + 2 - 1 = 6,
    // plus 1 for the page with a single area: 7.
    int shown = filled + firstPageIndex - 1;
    if (!singlePrintDef && firstPageIndex >= 2)
        for (int count : printCounts)
            if (count < 2)
                ++shown;
    return shown;
}

// ---- TComputeFillCountThread ----

TComputeFillCountThread::TComputeFillCountThread(TPass pass, QObject* receiver, TPublish publish)
    : TWOCThread(true, "ComputeFillCount"), m_pass(std::move(pass)), m_receiver(receiver),
      m_publish(std::move(publish))
{
}

TComputeFillCountThread::~TComputeFillCountThread()
{
    // Execute works on this class's members, so the worker has to end here, before they are
    // destroyed; the base destructor would run too late.
    EndBeforeDestruction();
}

void TComputeFillCountThread::Request(TWizardPhotoList photos, bool warn)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_photos = std::move(photos);
    // The flag is only raised here: a request without a warning does not cancel the one an
    // overtaken request asked for.
    if (warn)
        m_warnWhenFull.store(true);
    // Raised under the lock with the list, so the worker never pairs a generation with an
    // older list.
    m_generation.fetch_add(1);
    m_requested.notify_all();
}

bool TComputeFillCountThread::Idle() const
{
    // Comparing the generations covers a request the worker has not picked up yet, while m_running
    // is still false.
    return !m_running.load() && m_done.load() == m_generation.load();
}

void TComputeFillCountThread::Execute()
{
    while (!Terminated()) {
        TWizardPhotoList photos;
        uint64_t generation = 0;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            generation = m_generation.load();
            if (generation != m_done.load())
                photos = m_photos;
        }
        if (generation == m_done.load()) {
            m_abort.store(false);
            std::unique_lock<std::mutex> wait(m_lock);
            // The condition catches a request made between the check above and the wait, whose
            // notification would be missed. The timeout lets the loop test Terminated() without
            // any request.
            m_requested.wait_for(wait, std::chrono::milliseconds(100),
                                 [this] { return m_generation.load() != m_done.load(); });
            continue;
        }
        m_running.store(true);
        bool filled = false;
        int notPlaced = 0;
        const auto aborted = [this, generation] {
            return m_abort.load() || Terminated() || m_generation.load() != generation;
        };
        try {
            notPlaced = m_pass(photos, aborted, filled);
        } catch (...) {
            notPlaced = 0; // the pass reports its own failure; the worker goes on
        }
        // Asked before m_abort is cleared below, or an aborted pass would publish its count.
        const bool overtaken = aborted();
        m_running.store(false);
        // Stores the generation this pass started with, not the current one, so a request made
        // meanwhile still differs and gets its own pass. An aborted pass counts as done and is not
        // repeated.
        m_done.store(generation);
        if (!overtaken) {
            m_notPlaced.store(notPlaced);
            m_filled.store(filled);
            const bool warn = m_warnWhenFull.exchange(false);
            if (m_receiver && m_publish) {
                TPublish publish = m_publish;
                // The posted call carries copies of the callback and the results and reads nothing
                // from this thread object.
                PostCall(m_receiver.data(), [publish, notPlaced, filled, warn] { publish(notPlaced, filled, warn); });
            }
        }
        m_abort.store(false);
    }
}

// ---- TUserInput ----

TUserInput::TUserInput() = default;

TUserInput::~TUserInput()
{
    if (m_thread)
        FreeThread(m_thread, true);
}

bool TUserInput::HasChanged() const
{
    if (!Chunks || Chunks->TotalCount() != LastPhotoCount || Mode != LastMode)
        return true;
    // The photo size matters in automatic layout only; changing it in another mode asks for no new
    // count.
    return Mode == AutomaticLayout && PhotoSize != LastPhotoSize;
}

void TUserInput::RememberState()
{
    // No real total is -1, so an empty chunk list set later still counts as a change.
    LastPhotoCount = Chunks ? Chunks->TotalCount() : -1;
    LastMode = Mode;
    LastPhotoSize = PhotoSize;
}

TWizardPhotoList TUserInput::BuildPhotoList(const TDateReader& readDate, QStringList& failed) const
{
    TWizardPhotoList list;
    if (!Chunks)
        return list;
    for (int c = 0; c < Chunks->Count(); ++c) {
        const TImageListChunk& chunk = Chunks->Item(c);
        for (qsizetype n = 0; n < chunk.Names.size(); ++n) {
            TDateTimeObject date;
            // The date is read before the position is checked, so an unreadable photo is reported
            // even if it has no position. Without a reader every photo fails.
            if (!readDate || !readDate(chunk.Names[n], date)) {
                failed.append(chunk.Names[n]);
                continue;
            }
            const int index = chunk.Index[size_t(n)];
            if (index < 0)
                continue;
            // Photos arrive in chunk order but go to their sorted position, so the list grows as
            // needed. If positions 0 and 2 are read and 1 fails, the list has 3 entries and the
            // middle one stays default.
            if (list.size() <= size_t(index))
                list.resize(size_t(index) + 1);
            list[size_t(index)] = TWizardPhoto{chunk.Names[n], date};
        }
    }
    return list;
}

void TUserInput::SetFillCountThread(TComputeFillCountThread::TPass pass, QObject* receiver,
                                    TComputeFillCountThread::TPublish publish)
{
    if (m_thread)
        FreeThread(m_thread, true);
    m_thread = CreateWOCThread<TComputeFillCountThread>(std::move(pass), receiver, std::move(publish));
}

void TUserInput::AbortFillCount()
{
    if (m_thread)
        m_thread->AbortPass();
}

bool TUserInput::RequestFillCount(bool warn, const TDateReader& readDate, QStringList& failed)
{
    if (!HasChanged())
        return false;
    RememberState();
    if (!m_thread)
        return false;
    // The list is handed over before Resume, so a worker started here finds it at its first look.
    m_thread->Request(BuildPhotoList(readDate, failed), warn);
    if (m_thread->Suspended())
        m_thread->Resume();
    return true;
}

QString FilesNotAddedText(const QStringList& names)
{
    return QStringLiteral("The following files could not be added: %1").arg(names.join(QStringLiteral(", ")));
}

} // namespace woc
