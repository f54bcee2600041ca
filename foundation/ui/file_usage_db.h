#pragma once
// The registry of which photo files the cart and the editors use, behind the "already used"
// marks of the image views.
//
// The index is built lazily by asking one owner of photos (message 1215, sent on the main
// thread); the owner answers with AddUsage calls. Queries come from image views on the main
// thread and from thumbnail and preload threads: only the main thread rebuilds, with no lock
// held while the owner reports, and a worker thread answers from the last index built.

#include "foundation/messages/message_numbers.h"
#include <QByteArray>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QObject;
class QWidget;

namespace woc {

// Message 1215 (kFileUsageUpdateMessage) asks the owner of photos to report its files with
// AddUsage; wParam: the asking registry.

struct TFileUsageEntry {
    QByteArray Group; // product group key of the user
    int32_t Id = -1;  // -1 when not used
    QString Product;  // display text of the product
    int32_t Count = 0;

    // The group is not compared.
    bool SameEntry(const TFileUsageEntry& other) const { return Id == other.Id && Product == other.Product; }
};

class TFileUsageList {
public:
    // Adds a copy unless the same entry is present.
    void Add(const TFileUsageEntry& entry);
    int IndexOf(const TFileUsageEntry& entry) const;
    bool Contains(const TFileUsageEntry& entry) const { return IndexOf(entry) >= 0; }
    void Clear() { m_items.clear(); }
    // True when an entry has exactly this group.
    bool HasGroup(const QByteArray& group) const;
    // nullptr out of range.
    const TFileUsageEntry* Items(int index) const;
    TFileUsageEntry* Items(int index);
    int Count() const { return static_cast<int>(m_items.size()); }

private:
    std::vector<TFileUsageEntry> m_items;
};

class TFileUsageDB {
public:
    TFileUsageDB();
    ~TFileUsageDB();
    TFileUsageDB(const TFileUsageDB&) = delete;
    TFileUsageDB& operator=(const TFileUsageDB&) = delete;

    // Owners of photos; the first one set of DVD content editor, wizard, photo book and cart
    // is asked. They do nothing while the registry is disabled, except SetWizard.
    void SetCart(QObject* cart);
    void SetPhotobook(QObject* photobook);
    void SetWizard(QObject* wizard);
    void SetDVDContentEditor(QObject* editor);
    void InvalidatePhotobook();

    // Only usages of this group count (an empty group: all).
    void SetCurrentGroup(const QByteArray& group);
    void ClearCurrentGroup();
    QByteArray CurrentGroup() const;

    // Views repainted when usage changes (work while disabled too). Before the repaint each view
    // is sent an event of UsageChangedEventType() on its own thread, so a view that reuses pixels
    // it drew before can drop them (the marks they carry may be gone).
    void AddListener(QWidget* view);
    static int UsageChangedEventType();
    bool RemoveListener(QWidget* view);

    // Records a usage; called by the owner while it reports its files.
    void AddUsage(const QString& fileName, const TFileUsageEntry& entry);

    bool IsFileInUse(const QString& fileName);
    // A copy of the file's usage list, none when the file is not in use. Filtered: only the
    // entries of the current group (all entries when no group is set).
    std::optional<TFileUsageList> GetUsage(const QString& fileName, bool filtered);

    // Drops the index (unless a multi-update runs) and repaints the listeners.
    void InvalidateUsage();
    void StartMultiUpdate();
    void EndMultiUpdate();

    bool Enabled() const;
    void SetEnabled(bool enabled);

private:
    struct TIndexEntry {
        QString FileName;
        TFileUsageList Usage;
    };
    struct TIndex;

    // The index to answer from; rebuilds first when on the main thread and it is missing.
    // Returns with the lock held.
    std::unique_lock<std::mutex> LockedIndex();
    void Rebuild();
    void RequestRebuildOnMainThread();
    // In `index`: the position of the first entry of the name that counts for the group.
    const TIndexEntry* Find(const TIndex& index, const QString& fileName) const;
    QObject* CurrentOwner() const;
    void RepaintListeners();

    mutable std::mutex m_lock;
    std::shared_ptr<TIndex> m_index;     // missing while invalid
    std::shared_ptr<TIndex> m_lastIndex; // the last complete index, for answers while invalid
    std::shared_ptr<TIndex> m_building;  // receives AddUsage during a rebuild
    bool m_invalidatedWhileBuilding = false;
    bool m_rebuildRequested = false;
    std::vector<QPointer<QWidget>> m_listeners;
    QPointer<QObject> m_cart;
    QPointer<QObject> m_photobook;
    QPointer<QObject> m_wizard;
    QPointer<QObject> m_dvdContentEditor;
    QByteArray m_currentGroup;
    int m_multiUpdate = 0;
    bool m_enabled = true;
    std::unique_ptr<QObject> m_context; // lives on the main thread, for queued rebuilds
};

// The process-wide registry, made on first use.
TFileUsageDB* GetFileUsageDB();

} // namespace woc
