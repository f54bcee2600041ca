#pragma once
// The photo book editor's menus: the layout filter menu (layouts by picture count, with a hidden
// last entry for the automatic-layout proposals), and the visibility rules of the designer's
// popup menu.
//
// The layout filter's entries and its choice after a selection change are pure functions; the
// menu class makes the radio items of a TECPopupMenu from them and runs the filter hook when an
// item is clicked (the controller fills the hook with its layout filter handler).

#include "editor/photobook/editor_action_rules.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

class QAction;
class QActionGroup;
class QMenu;
class QWidget;

namespace woc {

class TECMenuItem;
class TECPopupMenu;

// ---- Layout filter ----

struct TLayoutFilterRange {
    int16_t Minimum = 0;
    int16_t Maximum = 0;
    bool operator==(const TLayoutFilterRange&) const = default;
};
// The range of the automatic-layout proposals entry.
inline constexpr int16_t kAutoLayoutFilterValue = 1001;
inline constexpr int16_t kLayoutFilterAllMaximum = 1000;

// Resource texts of the menu, decoded.
struct TLayoutFilterTexts {
    QString All = QStringLiteral("All ");
    QString Picture = QStringLiteral("Picture");
    QString Pictures = QStringLiteral("Pictures");
    QString AndMore = QStringLiteral("and more pictures");
    QString AutoLayout = QStringLiteral("Quillmar (%d Pictures)");
};

struct TLayoutFilterEntry {
    QString Caption;
    TLayoutFilterRange Range;
    bool Visible = true;
};

// "All ", one entry per picture count below `filterMax` that some layout has, "`filterMax` and
// more pictures" when a layout has at least that many, then the hidden automatic-layout entry.
// Layouts without pictures do not count.
std::vector<TLayoutFilterEntry> BuildLayoutFilterEntries(const std::vector<int>& layoutPictureCounts, int filterMax,
                                                         const TLayoutFilterTexts& texts = {});
QString AutoLayoutFilterCaption(const TLayoutFilterTexts& texts, int pictureCount);

// The layouts of a filter range: picture count inside it and not reserved for the wizard.
struct TFilterLayoutFacts {
    int PictureCount = 0;
    bool WizardExclusive = false;
};
std::vector<int> FilterLayoutIndexes(const std::vector<TFilterLayoutFacts>& layouts, TLayoutFilterRange range);

// What the layout filter does after the designer's selection changed.
struct TLayoutFilterSync {
    bool AutoEntryVisible = false;
    int Choose = -1;            // the entry to choose (clicked unless already checked), -1 none
    bool RelabelAuto = false;   // the automatic-layout entry shows the picture count, and is re-run
    bool Remember = false;      // remember the print area as the last synchronised one
};
// `ranges` of the menu; `pictureCount` of the current print area; `sameAsRemembered` when the
// print area (page, index, picture count) is the one last synchronised.
TLayoutFilterSync SyncLayoutFilterChoice(const std::vector<TLayoutFilterRange>& ranges, int pictureCount,
                                         bool productSupportsAutoLayout, bool areaAutoLayoutOn, bool sameAsRemembered);

class TLayoutFilterMenu : public QObject {
    Q_OBJECT
public:
    explicit TLayoutFilterMenu(QObject* parent = nullptr);
    ~TLayoutFilterMenu() override;

    // Made on first use, attached to the button when one is given.
    TECPopupMenu* Menu(QWidget* button = nullptr);

    // Rebuilds the items and ranges; the first item ends checked. Returns whether the filter
    // button and its label are shown (more than one item before the automatic-layout entry).
    bool Build(const std::vector<int>& layoutPictureCounts, int filterMax, const TLayoutFilterTexts& texts = {});
    const std::vector<TLayoutFilterRange>& Ranges() const { return m_ranges; }
    int Count() const;
    TECMenuItem* Item(int index) const;
    int CheckedIndex() const;
    bool LastChecked() const;

    // After a selection change; the key names the print area (page index, print area index).
    void Sync(int pageIndex, int printAreaIndex, int pictureCount, bool productSupportsAutoLayout, bool areaAutoLayoutOn);
    // Clicks the last item.
    void Reapply();

    // The layout filter handler: the index and range of the clicked item.
    std::function<void(int index, TLayoutFilterRange range)> OnFilter;

private:
    void Click(int index);

    QPointer<TECPopupMenu> m_menu;
    QActionGroup* m_group = nullptr;
    std::vector<TLayoutFilterRange> m_ranges;
    TLayoutFilterTexts m_texts;
    int m_lastPage = -1, m_lastPrintArea = -1, m_lastPictureCount = -1;
};

// ---- Background filter ----

struct TBackgroundFilterEntry {
    QString Caption;
    QString Group; // the group name; empty for "All "
    int Tag = 0;
};
struct TBackgroundFilterSource {
    QString AllText = QStringLiteral("All ");
    QByteArray ProductId;           // of the edited cart item's product
    QStringList ProductGroups;      // the groups the product names, in order
    bool HasStockList = false;      // the application has a stock background list
    QStringList StockGroups;        // its group names
    QStringList LocalGroups;        // the editor's own background groups (without a stock list)
    // The display name of a group (the application's texts); the name itself when unset.
    std::function<QString(const QString& group)> DisplayName;
};
// "All " unless the product's first group is another than "#" + its id; then the stock list's
// groups not beginning with "#" (only those the product names, when it names any of them), each
// tagged 0, or without a stock list the editor's own groups tagged by position. The filter button
// shows with more than one entry.
std::vector<TBackgroundFilterEntry> BuildBackgroundFilterEntries(const TBackgroundFilterSource& source);

// ---- The designer's popup menu ----

struct TPopupSnapshot {
    bool OnPrintArea = false;     // opened on a print area or an element on one
    bool BackgroundRemovable = false;
    bool BackgroundIsStock = false;
    bool PageCollage = false;
    bool PageFixedLayout = false;
    int PagePrintAreaCount = 0;
    bool FreeLayoutSupport = false;
    bool IsPhotoBook = false;
    bool ElementSelected = false;
    bool PageFixedLayoutMode = false; // the current page has a fixed layout mode
    bool LockedCoverShown = false;    // a photo book shows its cover and the cover is not editable
};
struct TPopupSeparators {
    bool Clipboard = true;
    bool RemoveBackground = true;
    bool Brightness = true; // the brightness submenu, shown while it has entries to show
};
// The popup actions' states as the popup opens; the separators and the brightness submenu follow
// their actions.
TPopupSeparators UpdatePopupActions(const TPopupSnapshot& s, TActionStates& states);

// A picture frame's shape as the shape entries name it: 0 square, 1 rectangle, 2 ellipse,
// 3 circle (the frame's calculated shape and its fixed 1:1 ratio, in units of 1/10000).
int FrameShapeOf(uint8_t calculatedShape, int64_t fixedImageRatio);

// The menu behind a popup action: a menu item's menu, a menu itself, the menu an action was
// invoked from; else nullptr.
QMenu* GetPopupMenu(QObject* sender);

} // namespace woc
