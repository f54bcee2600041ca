#pragma once
// What the customer chose in the photo book wizard (photos in chunks, layout mode, photo size)
// and the fill count: how many pages those photos fill and how many do not fit.
//
// The fill count of automatic layout runs in a worker (TComputeFillCountThread). Its passes work
// on a private copy of the book made by the pass function, never on the editor's document, and
// publish only counts, through queued calls into the main thread. A request is a generation
// number: a pass whose generation is no longer the latest stops at its next progress check and
// the worker computes again with the latest photo list, so no request is lost, whichever thread
// makes it.
//
// Main thread, except TComputeFillCountThread's worker side.

#include "foundation/threads/woc_thread.h"

#include <QDateTime>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace woc {

// The date attached to a photo of the photo list.
struct TDateTimeObject {
    QDateTime DateTime;
    bool FromExif = false; // else the file date
};

// The photos of one add action, in the order of the view they came from.
struct TImageListChunk {
    enum : uint8_t { ByDate = 1, ByName = 2 };
    TImageListChunk(const QStringList& names, uint8_t sortOrder);
    QStringList Names;
    // Per name: its position in the sorted selection, -1 none.
    std::vector<int> Index;
    uint8_t SortOrder = ByName;
};

// The chunks in the order they were added.
class TImageListInChunks {
public:
    void Add(const QStringList& names, uint8_t sortOrder);
    int Count() const { return int(m_chunks.size()); }
    TImageListChunk& Item(int index) { return *m_chunks[size_t(index)]; }
    const TImageListChunk& Item(int index) const { return *m_chunks[size_t(index)]; }
    int TotalCount() const;
    void Clear() { m_chunks.clear(); }

private:
    std::vector<std::unique_ptr<TImageListChunk>> m_chunks;
};

// Entry i: the photo at position i of the sorted selection; an empty name marks a position
// without a photo.
struct TWizardPhoto {
    QString Name;
    TDateTimeObject Date;
};
using TWizardPhotoList = std::vector<TWizardPhoto>;

// ---- Ordering of the selection ----

// One photo of the wizard's selection with its sort keys.
struct TSelectionPhoto {
    QString Name;
    int Group = 0;
    QDateTime Date; // capture date when known, else the file date
    uint8_t Order = 0; // TImageListChunk::ByDate, ByName, 0 equal
};

// Sorts the selection (stable). Below version 4 every photo's Group comes from the grouping
// service and `order` applies to all; names compare in the user locale's order. From version 4
// the groups and orders come from the chunks (AssignChunkGroups) and names compare ordinally.
void SortSelection(std::vector<TSelectionPhoto>& photos, int version, uint8_t order,
                   const QLocale& locale = QLocale::system());

// Version 4 and more: in specific-layout mode (mode 0) a photo's group is the index of the first
// chunk naming it, and the photo a chunk name marks is the first with that exact name; its order
// is the chunk's. In automatic mode every photo is group 0 by date.
void AssignChunkGroups(std::vector<TSelectionPhoto>& photos, const TImageListInChunks& chunks,
                       uint8_t mode);

// Gives each chunk entry the position of its photo in the sorted selection: the first entry of
// that exact name no earlier chunk entry has taken, -1 none.
void MapChunksToSelection(TImageListInChunks& chunks, const QStringList& sortedNames);

// ---- Fill-count arithmetic ----

struct TSpecificFillCount {
    int Needed = 0; // pages the photos need
    int Pages = 0; // pages the book can give of those
    int LeftOver = 0; // photos that do not fit when positive
};
// `capacity`: the format's maximum page count plus the book's fixed pages.
TSpecificFillCount SpecificFillCount(int photos, int perPage, int capacity);

// The inner pages a specific-layout book is sized for: every photo gets a frame, within the
// format's page range.
int SpecificLayoutPageCount(int photos, int perLayout, int minPages, int maxPages);

// The book-full test. Automatic layout (mode 1) is never full when strict, else full when the
// current page count reaches the capacity.
bool IsBookFull(uint8_t mode, bool strict, int photos, int perPage, int capacity,
                int currentPageCount, int& leftOver);

// The pages shown for `filled` filled prints; `printCounts` holds, per page those prints lie
// on, its number of prints (a print over the whole spread counts as two pages when the book is
// not made of single prints and the photos start behind a title page).
int ShownPageCount(int filled, int firstPageIndex, bool singlePrintDef,
                   const std::vector<int>& printCounts);

// ---- The fill-count worker ----

class TComputeFillCountThread : public TWOCThread {
public:
    // One trial pass on a private copy of the book: returns the photos not placed and whether
    // the book came out full. `aborted` answers true once the pass should stop.
    using TPass = std::function<int(const TWizardPhotoList& photos,
                                    const std::function<bool()>& aborted, bool& filled)>;
    // Runs in the receiver's thread after a pass that was not overtaken by a newer request.
    using TPublish = std::function<void(int notPlaced, bool filled, bool warn)>;

    // The receiver (a main-thread object) outlives the thread: its owner frees the thread first.
    TComputeFillCountThread(TPass pass, QObject* receiver, TPublish publish);
    ~TComputeFillCountThread() override;

    // Any thread: a new pass with this list; a running pass stops and the list replaces any
    // not yet computed. `warn` asks for the book-full message; a false one keeps a pending one.
    void Request(TWizardPhotoList photos, bool warn);
    // Stops the running pass (before a real build).
    void AbortPass() { m_abort.store(true); }
    bool Running() const { return m_running.load(); }
    // No pass running and none pending.
    bool Idle() const;
    int NotPlaced() const { return m_notPlaced.load(); }
    bool Filled() const { return m_filled.load(); }

protected:
    void Execute() override;

private:
    TPass m_pass;
    QPointer<QObject> m_receiver;
    TPublish m_publish;
    mutable std::mutex m_lock; // guards m_photos
    std::condition_variable m_requested;
    TWizardPhotoList m_photos;
    std::atomic<uint64_t> m_generation{0};
    std::atomic<uint64_t> m_done{0};
    std::atomic<bool> m_warnWhenFull{false};
    std::atomic<bool> m_abort{false};
    std::atomic<bool> m_running{false};
    std::atomic<int> m_notPlaced{0};
    std::atomic<bool> m_filled{false};
};

// The user input's change tracking and the fill-count request.
class TUserInput {
public:
    enum : uint8_t { SpecificLayout = 0, AutomaticLayout = 1 };
    // Reads a photo's date; false when it cannot be read.
    using TDateReader = std::function<bool(const QString& name, TDateTimeObject& date)>;

    TUserInput();
    ~TUserInput();

    uint8_t Mode = SpecificLayout;
    uint8_t PhotoSize = 0;
    int32_t FirstPageIndex = 1;
    int32_t LastPhotoCount = -1;
    uint8_t LastMode = 0;
    uint8_t LastPhotoSize = 0;
    TImageListInChunks* Chunks = nullptr; // not owned

    bool HasChanged() const;
    void RememberState();
    // The photos of the chunks at their selection positions. Names whose date cannot be read
    // stay out and come back in `failed`.
    TWizardPhotoList BuildPhotoList(const TDateReader& readDate, QStringList& failed) const;

    // Makes the (suspended) worker; the wizard does at its start.
    void SetFillCountThread(TComputeFillCountThread::TPass pass, QObject* receiver,
                            TComputeFillCountThread::TPublish publish);
    TComputeFillCountThread* FillCountThread() const { return m_thread; }
    void AbortFillCount();
    // Nothing when nothing changed; else a new pass over the current photos (starting the
    // worker on first use). The names left out for want of a date come back in `failed`.
    bool RequestFillCount(bool warn, const TDateReader& readDate, QStringList& failed);

private:
    TComputeFillCountThread* m_thread = nullptr;
};

// "The following files could not be added: %s", the names joined by ", ".
QString FilesNotAddedText(const QStringList& names);

} // namespace woc
