/*
 * Keeps the grid's cells and the sets of cells chosen from them. TImageInfoList owns its cells and
 * bumps a counter when one joins or leaves, so that an index built from it can tell it is stale.
 * TImageInfoSelectedList holds plain pointers; when notifying, it marks cells as they come and go
 * and passes additions and removals to Changed. Inside a bracket Changed only sets a flag, and the
 * outermost EndUpdate compares picture names with those BeginUpdate remembered before it calls the
 * handler. A cell must leave the selected lists before its owner frees it.
 */
#include "browser/grid/image_info.h"

#include "imaging/server/abstract_image.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <utility>

namespace woc {

// ---------------------------------------------------------------------------------------------
// TImageInfo

TImageInfo::TImageInfo(TAbstractImage* image) : Image(image) {}

// Image is declared before OwnedImage, so it is set from get() before the move empties the
// argument; swapping the two members would leave Image null.
TImageInfo::TImageInfo(std::unique_ptr<TAbstractImage> image)
    : Image(image.get()), OwnedImage(std::move(image))
{
}

// Defaulted here and not in the header, which only forward-declares TAbstractImage: unique_ptr
// needs the complete type to delete the picture.
TImageInfo::~TImageInfo() = default;

// ---------------------------------------------------------------------------------------------
// TImageInfoList

TImageInfo* TImageInfoList::Get(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return Items[static_cast<size_t>(index)].get();
}

int TImageInfoList::Add(std::unique_ptr<TImageInfo> cell)
{
    Items.push_back(std::move(cell));
    ++MembershipValue;
    return Count() - 1;
}

void TImageInfoList::Insert(int index, std::unique_ptr<TImageInfo> cell)
{
    // With 5 cells, index 9 becomes 5 and appends, and -3 becomes 0 and goes to the front.
    index = std::clamp(index, 0, Count());
    Items.insert(Items.begin() + index, std::move(cell));
    ++MembershipValue;
}

void TImageInfoList::Delete(int index)
{
    if (index >= 0 && index < Count()) {
        Items.erase(Items.begin() + index);
        ++MembershipValue;
    }
}

std::unique_ptr<TImageInfo> TImageInfoList::Extract(int index)
{
    if (index < 0 || index >= Count())
        return nullptr;
    // The cell is moved out first, so the erase destroys only an empty pointer and the caller
    // becomes the owner.
    std::unique_ptr<TImageInfo> cell = std::move(Items[static_cast<size_t>(index)]);
    Items.erase(Items.begin() + index);
    ++MembershipValue;
    return cell;
}

void TImageInfoList::Clear()
{
    Items.clear();
    ++MembershipValue;
}

int TImageInfoList::IndexOf(const TImageInfo* cell) const
{
    for (int i = 0; i < Count(); ++i)
        if (Items[static_cast<size_t>(i)].get() == cell)
            return i;
    return -1;
}

// ---------------------------------------------------------------------------------------------
// TImageInfoSelectedList

TImageInfoSelectedList::TImageInfoSelectedList(bool notifying) : Notifying(notifying) {}

TImageInfoSelectedList::~TImageInfoSelectedList()
{
    // Nothing is announced while the list goes away.
    ChangeHandler = nullptr;
    HasNames = false;
}

int TImageInfoSelectedList::IndexOf(const TImageInfo* cell) const
{
    const auto it = std::find(Items.begin(), Items.end(), cell);
    return it == Items.end() ? -1 : static_cast<int>(it - Items.begin());
}

int TImageInfoSelectedList::Add(TImageInfo* cell)
{
    // The linear search keeps a cell from entering twice; a repeated add returns the old index
    // without marking or announcing.
    const int existing = IndexOf(cell);
    if (existing >= 0)
        return existing;
    Items.push_back(cell);
    if (Notifying) {
        if (cell != nullptr && !cell->Selected)
            cell->Selected = true;
        Changed();
    }
    return Count() - 1;
}

int TImageInfoSelectedList::Remove(TImageInfo* cell)
{
    if (cell == nullptr)
        return -1;
    const int index = IndexOf(cell);
    if (index >= 0)
        Items.erase(Items.begin() + index);
    if (Notifying) {
        if (cell->Selected)
            cell->Selected = false;
        // A stray mark is mended silently: the set itself did not change.
        if (index >= 0)
            Changed();
    }
    return index;
}

void TImageInfoSelectedList::Delete(int index)
{
    if (index >= 0 && index < Count())
        Remove(Items[static_cast<size_t>(index)]);
}

void TImageInfoSelectedList::Clear()
{
    // The guard closes the bracket on leaving, after the list is empty, so many removals end in at
    // most one announcement.
    BeginUpdate();
    struct EndGuard {
        TImageInfoSelectedList* List;
        ~EndGuard() { List->EndUpdate(); }
    } guard{this};
    for (int i = Count() - 1; i >= 0; --i)
        Remove(Items[static_cast<size_t>(i)]);
    // Remove refuses nullptr, so null entries outlast the loop and are dropped here.
    Items.clear();
}

TImageInfo* TImageInfoSelectedList::GetItem(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return Items[static_cast<size_t>(index)];
}

void TImageInfoSelectedList::Exchange(int first, int second)
{
    if (first < 0 || second < 0 || first >= Count() || second >= Count())
        return;
    std::swap(Items[static_cast<size_t>(first)], Items[static_cast<size_t>(second)]);
}

void TImageInfoSelectedList::Changed()
{
    Pending = UpdateDepth > 0;
    if (UpdateDepth <= 0 && ChangeHandler)
        ChangeHandler(this);
}

void TImageInfoSelectedList::BeginUpdate()
{
    if (!Notifying)
        return;
    // Only the outermost bracket remembers the names: a nested one would otherwise replace the
    // starting state with a halfway one.
    if (UpdateDepth == 0) {
        Names.clear();
        for (const TImageInfo* cell : Items)
            if (cell != nullptr && cell->GetImageObject() != nullptr)
                Names.append(cell->GetImageObject()->GetName());
    }
    ++UpdateDepth;
}

void TImageInfoSelectedList::EndUpdate()
{
    if (!Notifying || UpdateDepth <= 0)
        return;
    --UpdateDepth;
    if (UpdateDepth != 0)
        return;
    // Example: a and b are selected, cleared and added again within one outer bracket. Pending is
    // set, but both names are found again, so nothing is announced.
    const bool announce = Pending && DiffersFromSnapshot();
    // A bracket whose changes cancelled out leaves nothing pending for the next one.
    Pending = false;
    if (announce)
        Changed();
}

bool TImageInfoSelectedList::DiffersFromSnapshot() const
{
    if (!HasNames)
        return false;
    if (Names.size() != Count())
        return true;
    // The key of a remembered name is computed by the first item's picture class and matched
    // against each picture's own key together with the exact name: one pass over the items
    // into a set instead of a scan per name, which large selections would feel.
    const TAbstractImage* keyMaker = nullptr;
    QSet<std::pair<uint32_t, QString>> present;
    for (const TImageInfo* cell : Items) {
        const TAbstractImage* image = cell != nullptr ? cell->GetImageObject() : nullptr;
        if (image == nullptr)
            continue;
        // Only the first item may supply the key maker; if it has no picture, the first remembered
        // name already counts as a change.
        if (keyMaker == nullptr && cell == Items.front())
            keyMaker = image;
        const QString name = image->GetName();
        present.insert({image->GetNameKey(name), name});
    }
    for (const QString& name : Names) {
        if (keyMaker == nullptr || !present.contains({keyMaker->GetNameKey(name), name}))
            return true;
    }
    return false;
}

} // namespace woc
