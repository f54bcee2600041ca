#pragma once
// The project data module: the resource manager's settings for the skins, and the shared
// actions and popup menus with which every picture view is grouped, sorted and displayed.
//
// The actions' check marks are the current view settings of all picture views. Every handler
// writes its value into the registry configuration's list at once and applies the list to the
// active view (TWOCApp::ApplyViewGrouping, which reaches the views only through
// app/core/picture_views.h); the store is written when the program ends.
//
// The exclusive groups are QActionGroups, one per group index; the subfolder switch is in none.
// Main thread.

#include <QByteArray>
#include <QList>
#include <QObject>

#include <cstdint>

class QAction;
class QActionGroup;
class QMenu;

namespace woc {

class TECResManWrapper;
class TWOCApp;

class TPrjComps : public QObject {
public:
    explicit TPrjComps(TWOCApp& app, QObject* parent = nullptr);
    ~TPrjComps() override;
    TPrjComps(const TPrjComps&) = delete;
    TPrjComps& operator=(const TPrjComps&) = delete;

    // ---- Components ----
    TECResManWrapper* ECResManWrapper = nullptr;
    // Every action below, in list order.
    QList<QAction*> ActionList1;
    QAction* ActionSortFileName = nullptr;
    QAction* ActionSortFileSize = nullptr;
    QAction* ActionSortImageSize = nullptr;
    QAction* ActionSortAspectRatio = nullptr;
    QAction* ActionSortModifiedDate = nullptr;
    QAction* ActionSortRecordDate = nullptr;
    QAction* ActionSortAsc = nullptr;
    QAction* ActionSortDesc = nullptr;
    QAction* ActionGroupNone = nullptr;
    QAction* ActionGroupYear = nullptr;
    QAction* ActionGroupAspectRatio = nullptr;
    QAction* ActionGroupDirectory = nullptr;
    QAction* ActionGroupRecordDate = nullptr;
    QAction* ActionGroupCamera = nullptr;
    QAction* ActionGroupRating = nullptr;
    QAction* ActionGroupAsc = nullptr;
    QAction* ActionGroupDesc = nullptr;
    QAction* ActionGroupFileSize = nullptr;
    QAction* ActionGroupImageSize = nullptr;
    QAction* ActionGroupOccasion = nullptr;
    QAction* ActionViewImage = nullptr;
    QAction* ActionViewImageName = nullptr;
    QAction* ActionViewSubfolders = nullptr;
    QAction* ActionGroupEXIFOrientation = nullptr;
    // The menu of the picture views' group buttons and of their view buttons.
    QMenu* GroupButtonPopup = nullptr;
    QMenu* ViewPopup = nullptr;

    // An action's category ("GroupCriterion", "SortOrder", "View", …) and its criterion code.
    static QByteArray Category(const QAction* action);
    static int32_t Tag(const QAction* action);
    // The exclusive group of an action's group index; nullptr for the subfolder switch.
    QActionGroup* Group(int groupIndex) const;

    // ---- Handlers (the action as sender) ----
    void ActionGroupCriterionExecute(QAction* action);
    void ActionGroupOrderExecute(QAction* action);
    void ActionSortCriterionExecute(QAction* action);
    void ActionSortOrderExecute(QAction* action);
    void ActionShowImageNameExecute(QAction* action);
    void ActionViewSubfoldersExecute();

    // Shows the group and sort actions whose bit (bit 1 = value 1) the masks
    // grouping_menu_visibility and sorting_menu_visibility set.
    void ApplyMenuVisibility(int32_t groupingMask, int32_t sortingMask);
    // Checks the actions after the values of the registry configuration's list.
    void RestoreViewActions();
    // The caption of the first checked group criterion action; empty when none is.
    QByteArray GetGroupCriterionCaption() const;
    bool ViewSubfoldersChecked() const;

private:
    TWOCApp& m_app;
    QList<QActionGroup*> m_groups; // group indexes 1 to 5

    void SetListValue(const char* name, const QByteArray& value);
    int32_t ListValue(const char* name, int32_t def) const;
};

} // namespace woc
