#pragma once
// The two small classes on which the grid's cells and the grouping engine rest: an item that can
// be grouped, and one group of such items under a header. They stand apart from the engine so the
// grid can be built and tested without it; the engine makes, fills and frees the groups.
//
// Main thread.

#include <QByteArray>
#include <QPointer>

#include <cstdint>
#include <vector>

class QWidget;

namespace woc {

class TAbstractImage;
class TGroup;

// Anything a grouping engine can group (the grid's cells derive from it).
class TGroupedObject {
public:
    TGroupedObject() = default;
    virtual ~TGroupedObject() = default;
    TGroupedObject(const TGroupedObject&) = delete;
    TGroupedObject& operator=(const TGroupedObject&) = delete;

    // The picture the item shows (a file picture for the engine's criteria), or nullptr.
    virtual TAbstractImage* GetImageData() const = 0;

    // The group after the last grouping; valid only until the next one, which sets it again.
    TGroup* Group = nullptr;
    // Written and compared by the cluster criteria of the engine.
    int32_t ClusterNumber = 0;
};

// One group. Its item list does not own the items; the header control is owned by the group.
class TGroup {
public:
    TGroup() = default;
    // Frees the header control (detached from its parent first), never the items.
    ~TGroup();
    TGroup(const TGroup&) = delete;
    TGroup& operator=(const TGroup&) = delete;

    // Detaches and frees the header control; the group has none afterwards.
    void FreeHeaderControl();

    QByteArray Key;     // decides where a new group begins (clusters: the number in decimal)
    QByteArray Caption; // shown in the header (folder captions are marked UTF-8)
    std::vector<TGroupedObject*> Items; // display order, not owned
    // Guarded: a parent that went first leaves no dangling pointer behind.
    QPointer<QWidget> HeaderControl;
};

} // namespace woc
