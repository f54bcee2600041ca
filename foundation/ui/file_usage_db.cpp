/*
 * Answers which files are in use from an index that is dropped on a change and rebuilt by a later
 * query. A query goes through LockedIndex, which on the main thread runs Rebuild: the current
 * owner is asked, its AddUsage calls fill m_building, and the result becomes m_lastIndex and
 * normally m_index. A worker thread only posts a rebuild and reads m_lastIndex meanwhile. One
 * mutex guards the shared state; it is not held while owners or views are called, since they may
 * call back into the registry.
 */
#include "foundation/ui/file_usage_db.h"

#include "foundation/messages/handover.h"
#include "foundation/messages/messages.h"

#include <QCoreApplication>
#include <QHash>
#include <QThread>
#include <QWidget>

#include <algorithm>

namespace woc {

// ---- TFileUsageList ------------------------------------------------------------------------

void TFileUsageList::Add(const TFileUsageEntry& entry)
{
    if (!Contains(entry))
        m_items.push_back(entry);
}

int TFileUsageList::IndexOf(const TFileUsageEntry& entry) const
{
    // SameEntry ignores Group and Count, so a match means the same Id and Product only.
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].SameEntry(entry))
            return static_cast<int>(i);
    return -1;
}

bool TFileUsageList::HasGroup(const QByteArray& group) const
{
    return std::any_of(m_items.begin(), m_items.end(), [&](const TFileUsageEntry& e) { return e.Group == group; });
}

const TFileUsageEntry* TFileUsageList::Items(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return &m_items[static_cast<size_t>(index)];
}

TFileUsageEntry* TFileUsageList::Items(int index)
{
    if (index < 0 || index >= Count())
        return nullptr;
    return &m_items[static_cast<size_t>(index)];
}

// ---- TFileUsageDB --------------------------------------------------------------------------

struct TFileUsageDB::TIndex {
    std::vector<TIndexEntry> Entries;
    // Entries is only appended to, so a stored position stays right while the vector grows.
    QHash<QString, int> Positions; // file name -> position in Entries
};

namespace {

bool OnMainThread()
{
    // Without an application object there is no main thread to post to, so the caller counts as
    // being on it and rebuilds directly.
    const auto* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

} // namespace

// The first use may come from a worker thread, so the context object is moved to the application's
// thread; calls queued on it then run there.
TFileUsageDB::TFileUsageDB() : m_context(std::make_unique<QObject>())
{
    if (const auto* app = QCoreApplication::instance())
        m_context->moveToThread(app->thread());
}

TFileUsageDB::~TFileUsageDB() = default;

void TFileUsageDB::SetCart(QObject* cart)
{
    // The owners are held as QPointer, so a destroyed one reads as null. Setting an owner leaves
    // the index alone; the new owner is asked only once the index has been invalidated.
    std::lock_guard guard(m_lock);
    if (m_enabled)
        m_cart = cart;
}

void TFileUsageDB::SetPhotobook(QObject* photobook)
{
    std::lock_guard guard(m_lock);
    if (m_enabled)
        m_photobook = photobook;
}

void TFileUsageDB::SetWizard(QObject* wizard)
{
    std::lock_guard guard(m_lock);
    m_wizard = wizard;
}

void TFileUsageDB::SetDVDContentEditor(QObject* editor)
{
    std::lock_guard guard(m_lock);
    if (m_enabled)
        m_dvdContentEditor = editor;
}

void TFileUsageDB::InvalidatePhotobook()
{
    std::lock_guard guard(m_lock);
    if (m_enabled)
        m_photobook = nullptr;
}

void TFileUsageDB::SetCurrentGroup(const QByteArray& group)
{
    std::lock_guard guard(m_lock);
    // The group is applied when a query is answered, not when the index is built, so changing it
    // needs no rebuild.
    if (m_enabled)
        m_currentGroup = group;
}

void TFileUsageDB::ClearCurrentGroup()
{
    SetCurrentGroup({});
}

QByteArray TFileUsageDB::CurrentGroup() const
{
    std::lock_guard guard(m_lock);
    return m_currentGroup;
}

void TFileUsageDB::AddListener(QWidget* view)
{
    if (!view)
        return;
    std::lock_guard guard(m_lock);
    // Views destroyed since the last call are removed here, and the search below keeps a view from
    // being listed, and so repainted, twice.
    m_listeners.erase(std::remove_if(m_listeners.begin(), m_listeners.end(), [](const auto& v) { return v.isNull(); }),
                      m_listeners.end());
    if (std::find(m_listeners.begin(), m_listeners.end(), view) == m_listeners.end())
        m_listeners.emplace_back(view);
}

int TFileUsageDB::UsageChangedEventType()
{
    static const int type = QEvent::registerEventType();
    return type;
}

bool TFileUsageDB::RemoveListener(QWidget* view)
{
    std::lock_guard guard(m_lock);
    auto it = std::find(m_listeners.begin(), m_listeners.end(), view);
    // A null view must be refused explicitly, because it would compare equal to a listener whose
    // widget has been destroyed.
    if (!view || it == m_listeners.end())
        return false;
    m_listeners.erase(it);
    return true;
}

void TFileUsageDB::AddUsage(const QString& fileName, const TFileUsageEntry& entry)
{
    std::lock_guard guard(m_lock);
    if (!m_enabled)
        return;
    // Owners report while the index is rebuilt; outside a rebuild the entry goes into the
    // current index, and with no index it is not needed (the next rebuild asks again).
    TIndex* index = m_building ? m_building.get() : m_index.get();
    if (!index)
        return;
    auto found = index->Positions.constFind(fileName);
    if (found == index->Positions.constEnd()) {
        TIndexEntry added{fileName, {}};
        added.Usage.Add(entry);
        // The position is the size before the append, so this must come before push_back: the
        // first name gets 0, the second 1.
        index->Positions.insert(fileName, static_cast<int>(index->Entries.size()));
        index->Entries.push_back(std::move(added));
        return;
    }
    TFileUsageList& usage = index->Entries[static_cast<size_t>(found.value())].Usage;
    // A repeated report adds up instead of making a second entry: Count 2 followed by Count 3 for
    // the same Id and Product leaves one entry with 5.
    const int at = usage.IndexOf(entry);
    if (at < 0)
        usage.Add(entry);
    else
        usage.Items(at)->Count += entry.Count;
}

QObject* TFileUsageDB::CurrentOwner() const
{
    // Called with the lock held. Only one owner is returned, so while a wizard is set, for
    // example, the photo book and the cart are not asked.
    if (m_dvdContentEditor)
        return m_dvdContentEditor;
    if (m_wizard)
        return m_wizard;
    if (m_photobook)
        return m_photobook;
    return m_cart;
}

void TFileUsageDB::Rebuild()
{
    QPointer<QObject> owner;
    {
        std::lock_guard guard(m_lock);
        // m_building also marks a rebuild in progress, so a nested or queued call cannot start a
        // second one over it.
        if (m_index || m_building || !m_enabled)
            return;
        m_building = std::make_shared<TIndex>();
        m_invalidatedWhileBuilding = false;
        owner = CurrentOwner();
    }
    // No lock while the owner reports: its AddUsage calls, and queries of other threads,
    // go on meanwhile. A query of this thread from inside the owner answers from the last
    // index.
    if (owner)
        SendWOCMessage(owner.data(), kFileUsageUpdateMessage, reinterpret_cast<intptr_t>(this), 0);
    std::lock_guard guard(m_lock);
    std::shared_ptr<TIndex> built = std::move(m_building);
    m_building.reset();
    // Kept even when an invalidation came in during the reports, as the best answer so far;
    // m_index then stays empty, so a later query rebuilds. Otherwise both pointers share one
    // index.
    m_lastIndex = built;
    if (!m_invalidatedWhileBuilding)
        m_index = built;
}

void TFileUsageDB::RequestRebuildOnMainThread()
{
    // Called with the lock held.
    if (m_rebuildRequested)
        return;
    // However many worker queries miss the index, one call is queued until it runs. That call
    // takes the lock itself, so it must not run inside this function.
    m_rebuildRequested = true;
    PostCall(m_context.get(), [this] {
        {
            std::lock_guard guard(m_lock);
            m_rebuildRequested = false;
        }
        Rebuild();
    });
}

std::unique_lock<std::mutex> TFileUsageDB::LockedIndex()
{
    std::unique_lock lock(m_lock);
    // During a rebuild m_index is still empty, so callers must be ready to fall back to
    // m_lastIndex, which is null before the first rebuild has finished.
    if (m_index || m_building)
        return lock;
    if (OnMainThread()) {
        // Rebuild takes the same non-recursive mutex, so holding it here would deadlock. Another
        // thread may invalidate before it is locked again, so m_index can still be empty on
        // return.
        lock.unlock();
        Rebuild();
        lock.lock();
    } else {
        RequestRebuildOnMainThread();
    }
    return lock;
}

const TFileUsageDB::TIndexEntry* TFileUsageDB::Find(const TIndex& index, const QString& fileName) const
{
    // File names are compared exactly; each name is in the index once.
    auto found = index.Positions.constFind(fileName);
    if (found == index.Positions.constEnd())
        return nullptr;
    const TIndexEntry& entry = index.Entries[static_cast<size_t>(found.value())];
    // With a group set, a file used only by other groups counts as not in use. The returned
    // pointer is good only under the lock, as AddUsage may move the entries.
    if (!m_currentGroup.isEmpty() && !entry.Usage.HasGroup(m_currentGroup))
        return nullptr;
    return &entry;
}

bool TFileUsageDB::IsFileInUse(const QString& fileName)
{
    {
        // Checked in its own scope because LockedIndex locks the mutex again.
        std::lock_guard guard(m_lock);
        if (!m_enabled)
            return false;
    }
    auto lock = LockedIndex();
    const TIndex* index = m_index ? m_index.get() : m_lastIndex.get();
    return index && Find(*index, fileName);
}

std::optional<TFileUsageList> TFileUsageDB::GetUsage(const QString& fileName, bool filtered)
{
    {
        std::lock_guard guard(m_lock);
        if (!m_enabled)
            return std::nullopt;
    }
    auto lock = LockedIndex();
    const TIndex* index = m_index ? m_index.get() : m_lastIndex.get();
    // Find applies the current group even when `filtered` is false: that flag only decides whether
    // entries of other groups are left out of the copy.
    const TIndexEntry* entry = index ? Find(*index, fileName) : nullptr;
    if (!entry)
        return std::nullopt;
    if (!filtered || m_currentGroup.isEmpty())
        return entry->Usage;
    TFileUsageList result;
    for (int i = 0; i < entry->Usage.Count(); ++i)
        if (entry->Usage.Items(i)->Group == m_currentGroup)
            result.Add(*entry->Usage.Items(i));
    return result;
}

void TFileUsageDB::InvalidateUsage()
{
    {
        std::lock_guard guard(m_lock);
        // Nothing is recorded during a multi-update, because its outermost end invalidates in any
        // case.
        if (!m_enabled || m_multiUpdate > 0)
            return;
        // Dropped also without listeners: the index is rebuilt lazily, so a stale one would
        // only give wrong answers later.
        m_index.reset();
        // The running rebuild may already hold outdated reports, so its result must not become the
        // current index.
        if (m_building)
            m_invalidatedWhileBuilding = true;
    }
    // Runs after the lock is released, since a view may query the registry while handling the
    // event.
    RepaintListeners();
}

void TFileUsageDB::StartMultiUpdate()
{
    std::lock_guard guard(m_lock);
    ++m_multiUpdate;
}

void TFileUsageDB::EndMultiUpdate()
{
    {
        std::lock_guard guard(m_lock);
        if (m_multiUpdate == 0)
            return;
        // Updates nest: after two starts the first end brings the count from 2 to 1 and returns,
        // and the second reaches 0 and invalidates. An end without a start is ignored above.
        if (--m_multiUpdate > 0)
            return;
    }
    InvalidateUsage();
}

bool TFileUsageDB::Enabled() const
{
    std::lock_guard guard(m_lock);
    return m_enabled;
}

void TFileUsageDB::SetEnabled(bool enabled)
{
    std::lock_guard guard(m_lock);
    if (enabled && !m_enabled) {
        // Changes were ignored while off: the index may be stale.
        m_index.reset();
        if (m_building)
            m_invalidatedWhileBuilding = true;
    }
    m_enabled = enabled;
}

void TFileUsageDB::RepaintListeners()
{
    std::vector<QPointer<QWidget>> listeners;
    {
        std::lock_guard guard(m_lock);
        // Working on a copy lets a view add or remove listeners from its event handler without
        // deadlock or a broken loop.
        listeners = m_listeners;
    }
    for (const QPointer<QWidget>& view : listeners) {
        if (!view)
            continue;
        const auto repaint = [](QWidget* target) {
            QEvent changed(static_cast<QEvent::Type>(UsageChangedEventType()));
            QCoreApplication::sendEvent(target, &changed);
            target->update();
        };
        // Qt allows an event to be sent directly only in the receiver's own thread; other views
        // get the same steps through a posted call.
        if (view->thread() == QThread::currentThread()) {
            repaint(view.data());
        } else {
            QWidget* target = view.data();
            PostCall(target, [target, repaint] { repaint(target); });
        }
    }
}

TFileUsageDB* GetFileUsageDB()
{
    static TFileUsageDB registry;
    return &registry;
}

} // namespace woc
