#pragma once
// Thumbnail grouping: orders the cells of an image grid and divides them into captioned groups.
// A group criterion decides which pictures belong together and the order of the groups; a sort
// criterion orders the pictures that are equal on the group criterion. The codes are the stored
// registry values (GroupCriterion, GroupOrder, SortCriterion, SortOrder) and the menu tags:
//
//   group  0 none, 1 folder, 3 rating, 5 whole kilobytes, 6 camera, 7 year of the file date,
//          8 day (capture date, else file date), 9 aspect ratio, 10 occasion, 11 file size and
//          12 image size (clusters), 13 capture day, 14 orientation; 2, 4 and 15+ only sort.
//   sort   0 none, 1 capture date, 2 file date, 3 file name, 4 pixels, 5 file size, 6 camera,
//          7 aspect ratio, 8 orientation.
//   order  2 reverses, any other value keeps the ascending order.
//
// Every sort is stable and reads each picture's metadata once per regroup (not per comparison).
// Pictures without a metadata entry come first whatever the order, so a criterion that needs
// metadata still gives a consistent order; the first item always opens a group, so no cell is
// left outside the groups the grid lays out.
//
// Main thread.

#include "app/core/picture_views.h"
#include "browser/grid/grouped_object.h"
#include "browser/grid/image_view.h"
#include "foundation/errors/woc_error.h"

#include <QByteArray>
#include <QLocale>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace woc {

class TECLabel;
class TECPanel;
class TImageInfoList;

// ---------------------------------------------------------------------------------------------
// What the grouping reads of a picture file.

struct TGroupingMetaData {
    double FileDate = 0;   // days (TDateTime); the file's modification date
    double ExifDate = 0;   // capture date; 0 without one
    QByteArray Camera;     // maker and model
    int32_t Width = 0;
    int32_t Height = 0;
    int64_t FileSize = 0;
    int32_t Orientation = 0; // EXIF orientation, 0 without one
    float Rating = 0;
};

class IGroupingMetaSource {
public:
    virtual ~IGroupingMetaSource() = default;
    // The entry of the file, read again when its stored file date differs from `fileDate`;
    // nothing when the file has none.
    virtual std::optional<TGroupingMetaData> GetMetaData(const QString& fileName, double fileDate) = 0;
};

// Over the process-wide metadata database (which keeps no rating: 0).
class TDatabaseGroupingMetaSource : public IGroupingMetaSource {
public:
    std::optional<TGroupingMetaData> GetMetaData(const QString& fileName, double fileDate) override;
};

// ---------------------------------------------------------------------------------------------
// The list the engine sorts in place: the grid's cells, or a plain list in tests.

class IGroupedItemList {
public:
    virtual ~IGroupedItemList() = default;
    virtual int Count() const = 0;
    virtual TGroupedObject* Item(int index) const = 0;
    // Puts the same items into the given order.
    virtual void Reorder(const std::vector<TGroupedObject*>& order) = 0;
};

class TGroupedItemVector : public IGroupedItemList {
public:
    int Count() const override { return static_cast<int>(Items.size()); }
    TGroupedObject* Item(int index) const override { return Items.at(static_cast<size_t>(index)); }
    void Reorder(const std::vector<TGroupedObject*>& order) override { Items = order; }

    std::vector<TGroupedObject*> Items;
};

// The grid's owning cell list seen as grouped items.
class TImageInfoListItems : public IGroupedItemList {
public:
    explicit TImageInfoListItems(TImageInfoList& cells) : Cells(cells) {}
    int Count() const override;
    TGroupedObject* Item(int index) const override;
    void Reorder(const std::vector<TGroupedObject*>& order) override;

private:
    TImageInfoList& Cells;
};

// ---------------------------------------------------------------------------------------------
// Captions (pure; the engine's tests walk them as tables)

// "%d:%d" of the picture's side ratio (the nearest small fraction, denominators 1 to 9), the
// wider side first as the picture is; "unbekannt" when a side is 0.
QByteArray AspectRatioCaption(int64_t width, int64_t height);
// Trunc(width / height x 100); 0 when the height is 0.
int64_t AspectRatioKey(int64_t width, int64_t height);
// An occasion cluster from its pictures' dates (capture date, else file date; days).
QByteArray OccasionCaption(const std::vector<double>& dates, const QLocale& locale);
// A file-size cluster from its pictures' sizes in bytes.
QByteArray FileSizeRangeCaption(const std::vector<int64_t>& sizes);
// An image-size cluster from its pictures' sizes.
QByteArray MegapixelRangeCaption(const std::vector<std::pair<int64_t, int64_t>>& sides);

// The caption of a group or a key the engine could not work out.
inline constexpr char kUnknownCaption[] = "unbekannt";

// ---------------------------------------------------------------------------------------------

class TGroupImagesEngine;

// The header control of a group: a styled panel with the caption centred on it. A click on it
// selects the group's pictures in the view.
class TGroupHeaderFrame : public QWidget {
    Q_OBJECT

public:
    explicit TGroupHeaderFrame(QWidget* parent = nullptr);

    TECPanel* ECPanel1 = nullptr;
    TECLabel* HeadLabel = nullptr;
    TGroup* Group = nullptr;          // none while free in the pool
    QPointer<TImageView> View;

    // Ctrl: the group leaves the selection when its first item is selected, else joins it.
    // Exactly the left button: the selection becomes the group.
    void Shape1MouseDown(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

// A header control asked of a widget that is no image grid.
class EGroupHeaderParent : public EWOCException {
public:
    EGroupHeaderParent();
};

class TGroupImagesEngine : public IGroupImagesEngine, public IImageViewGrouping {
public:
    TGroupImagesEngine();
    ~TGroupImagesEngine() override;
    TGroupImagesEngine(const TGroupImagesEngine&) = delete;
    TGroupImagesEngine& operator=(const TGroupImagesEngine&) = delete;

    // ---- IGroupImagesEngine
    int32_t GroupCriterion() const override { return GroupCriterionValue; }
    int32_t GroupOrder() const override { return GroupOrderValue; }
    int32_t SortCriterion() const override { return SortCriterionValue; }
    int32_t SortOrder() const override { return SortOrderValue; }
    // Store the value (a byte); nothing is regrouped until Regroup.
    void SetGroupCriterion(int32_t value) override { GroupCriterionValue = static_cast<uint8_t>(value); }
    void SetGroupOrder(int32_t value) override { GroupOrderValue = static_cast<uint8_t>(value); }
    void SetSortCriterion(int32_t value) override { SortCriterionValue = static_cast<uint8_t>(value); }
    void SetSortOrder(int32_t value) override { SortOrderValue = static_cast<uint8_t>(value); }
    // The criteria come from the user's settings: the folder view keeps them after its scan.
    void MarkForRegroup() override { KeepCriteria = true; }
    // Rebuilds the groups from the items, unless Suspended; fires OnGrouped.
    void Regroup() override;

    // ---- IImageViewGrouping (what the grid lays out and paints)
    bool GroupingActive() const override { return IsGrouping(); }
    int GroupCount() const override { return static_cast<int>(Groups.size()); }
    TGroup* GetGroup(int index) const override;
    int HeaderHeight() const override { return GetHeaderHeight(0); }
    void DrawHeader(QPainter& painter, int group, const QRect& rect) override { DrawGroupHeader(painter, rect, group); }
    void RemoveHeaderControls() override;

    // The items to group (not owned; sorted in place by Regroup).
    void SetImages(IGroupedItemList* images) { Images = images; }
    IGroupedItemList* GetImages() const { return Images; }
    // Where the metadata comes from; nullptr: the process-wide database.
    void SetMetaSource(IGroupingMetaSource* source) { MetaSource = source; }

    bool IsGrouping() const { return GroupCriterionValue != 0 || SortCriterionValue != 0; }
    // Grid rows taken by the groups before the given one.
    int RowsBeforeGroup(int group, int columns) const;
    // The first group whose rows reach beyond the row; -1 after the last group.
    int GroupOfRow(int row, int columns) const;
    int GetHeaderHeight(int group) const;
    QByteArray GetGroupCaption(int group) const; // empty outside the groups

    // ---- overridable steps
    virtual void DoGroupClick(Qt::MouseButton button, Qt::KeyboardModifiers shift, int group, int x, int y);
    // OnDrawGroupHeader when set; else a blue band with a green frame and the caption in silver.
    virtual void DrawGroupHeader(QPainter& painter, const QRect& rect, int group);
    // A header control for the group on the view (pooled frames are reused).
    virtual void CreateHeaderControl(QWidget* view, int group, const QRect& rect);
    virtual void RemoveHeaderControl(int group);

    float ClusterThreshold = 1.0F;
    int32_t ClusterParameter = 0;
    std::vector<std::unique_ptr<TGroup>> Groups;
    uint8_t Suspended = 0;
    bool KeepCriteria = false;
    // Dates in captions and names in comparisons follow this locale.
    QLocale Locale = QLocale::system();

    std::function<void(TGroupImagesEngine*)> OnGrouped;
    std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, int group, int x, int y)> OnGroupClick;
    std::function<void(QPainter&, const QRect&, int group)> OnDrawGroupHeader;

    TGroupHeaderFrame* GetHeaderTemplate() const { return HeaderTemplate.get(); }
    // The live frames made so far (freed ones are dropped).
    std::vector<TGroupHeaderFrame*> HeaderPoolFrames() const;

private:
    struct TItemData;
    void ClearGroups();
    void SortItems(std::vector<TItemData>& data) const;
    void GroupByKeys(std::vector<TItemData>& data);
    void GroupByClusters(std::vector<TItemData>& data);
    void Publish(const std::vector<TItemData>& data);
    IGroupingMetaSource& Meta();

    uint8_t GroupCriterionValue = 0;
    uint8_t SortCriterionValue = 0;
    uint8_t GroupOrderValue = 0;
    uint8_t SortOrderValue = 0;
    IGroupedItemList* Images = nullptr;
    IGroupingMetaSource* MetaSource = nullptr;
    TDatabaseGroupingMetaSource DatabaseMeta;
    std::unique_ptr<TGroupHeaderFrame> HeaderTemplate;
    std::vector<QPointer<TGroupHeaderFrame>> HeaderPool;
};

} // namespace woc
