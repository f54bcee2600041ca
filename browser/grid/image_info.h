#pragma once
// The grid's cells and the lists that hold them: the owning cell list in display order, and the
// non-owning selection lists. The view's selection is the one notifying list: it keeps each
// cell's selected mark in step with its membership and announces a change once per bracket of
// changes, and only when the set of selected picture names really differs.
//
// Main thread.

#include "browser/grid/grouped_object.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace woc {

class TImageView;

// Left, top, right, bottom in pixels.
struct TCellEdges {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
};

// One picture shown by the grid.
class TImageInfo : public TGroupedObject {
public:
    // A cell showing a picture it does not own.
    explicit TImageInfo(TAbstractImage* image = nullptr);
    // A cell that owns its picture (OwnsImage is set).
    explicit TImageInfo(std::unique_ptr<TAbstractImage> image);
    ~TImageInfo() override;

    TAbstractImage* GetImageData() const override { return Image; }
    TAbstractImage* GetImageObject() const { return Image; }
    bool OwnsImage() const { return static_cast<bool>(OwnedImage); }

    void SetCaption(const QString& text) { Caption = text; }
    void SetHint(const QString& text) { Hint = text; }

    bool Selected = false;          // kept by the view's notifying selection list
    TImageView* View = nullptr;     // the view that last drew the cell
    TCellEdges PictureBoxOffsets;   // picture box relative to the cell's top-left
    TCellEdges CellRect;            // the cell in client coordinates at the last paint
    bool Delivered = false;         // the thumbnail-ready notification arrived
    bool Changed = false;           // re-measure before the next drawing
    float CenterX = 0;              // centre of the picture box at the last paint
    float CenterY = 0;
    int32_t Row = 0;                // where the cell was last drawn
    int32_t Column = 0;
    QString Caption;                // under the picture (file name without folder)
    QString Hint;                   // full path
    bool Visible = false;           // drawn in the last paint
    int32_t PictureLeft = 0;        // picture box at the last paint
    int32_t PictureTop = 0;
    // The picture's size when the cell is made, then the picture box size of each drawing.
    int32_t PictureWidth = 0;
    int32_t PictureHeight = 0;
    uint32_t Tag = 0;               // sequence number given by the view

private:
    TAbstractImage* Image = nullptr;
    std::unique_ptr<TAbstractImage> OwnedImage;
};

// The view's cells in display order; owns them.
class TImageInfoList {
public:
    int Count() const { return static_cast<int>(Items.size()); }
    TImageInfo* Get(int index) const;                    // nullptr outside the list
    int Add(std::unique_ptr<TImageInfo> cell);           // appended; its index
    void Insert(int index, std::unique_ptr<TImageInfo> cell); // clamped to 0..Count
    void Delete(int index);                              // frees the cell
    std::unique_ptr<TImageInfo> Extract(int index);      // taken out, not freed
    int IndexOf(const TImageInfo* cell) const;           // -1 when absent
    void Clear();
    // Changes whenever a cell joins or leaves the list (not when cells only move): an index
    // of the cells built at one value holds while it stays.
    uint64_t Membership() const { return MembershipValue; }

private:
    std::vector<std::unique_ptr<TImageInfo>> Items;
    uint64_t MembershipValue = 0;
};

// A set of cells in a chosen order; does not own them.
class TImageInfoSelectedList {
public:
    using TChangeHandler = std::function<void(TImageInfoSelectedList* sender)>;

    explicit TImageInfoSelectedList(bool notifying);
    ~TImageInfoSelectedList();
    TImageInfoSelectedList(const TImageInfoSelectedList&) = delete;
    TImageInfoSelectedList& operator=(const TImageInfoSelectedList&) = delete;

    // The index of the cell; appended (and, notifying, marked and announced) when new.
    int Add(TImageInfo* cell);
    // The former index, -1 when absent or nullptr. A notifying list clears the cell's mark
    // either way (a stray mark too) and announces a removal.
    int Remove(TImageInfo* cell);
    void Delete(int index);
    // Removes every cell inside one bracket (last to first).
    void Clear();
    TImageInfo* GetItem(int index) const;
    int Count() const { return static_cast<int>(Items.size()); }
    int IndexOf(const TImageInfo* cell) const;
    const std::vector<TImageInfo*>& ItemsInOrder() const { return Items; }
    // Swaps two entries without announcing (membership by name is unchanged).
    void Exchange(int first, int second);
    bool IsNotifying() const { return Notifying; }

    // Brackets nest; only the outermost end announces, and only a real change by name.
    void BeginUpdate();
    void EndUpdate();
    // Inside a bracket: remembers that something changed; outside: announces now.
    void Changed();
    // The remembered names of the outermost bracket differ from the current items' names.
    bool DiffersFromSnapshot() const;

    void SetChangeHandler(TChangeHandler handler) { ChangeHandler = std::move(handler); }
    int UpdateCount() const { return UpdateDepth; }

private:
    std::vector<TImageInfo*> Items;
    QStringList Names;
    bool HasNames = true;
    int UpdateDepth = 0;
    TChangeHandler ChangeHandler;
    bool Pending = false;
    bool Notifying = false;
};

} // namespace woc
