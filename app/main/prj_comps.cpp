/*
 * Builds the check-marked actions for grouping, sorting and display of pictures, and the two popup
 * menus that offer them. A static table describes the actions, and the constructor turns its rows
 * into QAction objects, puts them into exclusive groups and binds them to a handler chosen by
 * category. A triggered action stores its tag as a setting through SetListValue and then has the
 * application apply the view grouping. RestoreViewActions goes the other way, from stored settings
 * back to check marks, without running the handlers. The tag is therefore both the action's
 * identity within its category and the value kept in the configuration.
 */
#include "app/main/prj_comps.h"

#include "app/core/app_settings.h"
#include "app/core/reg_configuration.h"
#include "app/core/woc_app.h"
#include "foundation/resources/ec_resource_manager.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

#include <array>

namespace woc {

namespace {

// Dynamic property that carries an action's category; the constructor writes it and Category()
// reads it back, so both must use this one name.
constexpr char kCategoryProperty[] = "Category";
// The resource manager's settings of the skins; the design-folder key is the machine-wide
// setting the designer reads in design mode.
constexpr char kDevFolderRegKey[] = "Software\\photoorder\\DesignFolder\\Default";

// One table row per action. The category and tag together identify an action, because tags repeat
// between categories: 7 is Year among the group criteria and Aspect ratio among the sort criteria.
struct TActionDef {
    // The field of TPrjComps that receives the created action, so a row both describes the action
    // and fills its pointer.
    QAction* TPrjComps::*Member;
    // Becomes the object name, by which ApplyMenuVisibility finds the action; renaming it breaks
    // that match.
    const char* Name;
    const char* Category;
    // Written to the configuration as the chosen value, so changing a tag changes what already
    // stored settings select.
    int32_t Tag;
    const char* Caption;
    bool Checked;
    // Counts from 1, so group 3 is m_groups[2]; 0 means the action belongs to no group and toggles
    // by itself.
    int GroupIndex;
};

// The actions in list order.
const TActionDef kActions[] = {
    {&TPrjComps::ActionSortFileName, "ActionSortFileName", "SortCriterion", 3, "File name", true, 1},
    {&TPrjComps::ActionSortFileSize, "ActionSortFileSize", "SortCriterion", 5, "File size", false, 1},
    {&TPrjComps::ActionSortImageSize, "ActionSortImageSize", "SortCriterion", 4, "Image size", false, 1},
    {&TPrjComps::ActionSortAspectRatio, "ActionSortAspectRatio", "SortCriterion", 7, "Aspect ratio", false, 1},
    {&TPrjComps::ActionSortModifiedDate, "ActionSortModifiedDate", "SortCriterion", 2, "Modified date", false, 1},
    {&TPrjComps::ActionSortRecordDate, "ActionSortRecordDate", "SortCriterion", 1, "Record date", false, 1},
    {&TPrjComps::ActionSortAsc, "ActionSortAsc", "SortOrder", 1, "Ascending", true, 2},
    {&TPrjComps::ActionSortDesc, "ActionSortDesc", "SortOrder", 2, "Descending", false, 2},
    {&TPrjComps::ActionGroupNone, "ActionGroupNone", "GroupCriterion", 0, "None", true, 3},
    {&TPrjComps::ActionGroupYear, "ActionGroupYear", "GroupCriterion", 7, "Year", false, 3},
    {&TPrjComps::ActionGroupAspectRatio, "ActionGroupAspectRatio", "GroupCriterion", 9, "Aspect ratio", false, 3},
    {&TPrjComps::ActionGroupDirectory, "ActionGroupDirectory", "GroupCriterion", 1, "Directory", false, 3},
    {&TPrjComps::ActionGroupRecordDate, "ActionGroupRecordDate", "GroupCriterion", 13, "Day", false, 3},
    {&TPrjComps::ActionGroupCamera, "ActionGroupCamera", "GroupCriterion", 6, "Camera", false, 3},
    {&TPrjComps::ActionGroupRating, "ActionGroupRating", "GroupCriterion", 3, "Rating", false, 3},
    {&TPrjComps::ActionGroupAsc, "ActionGroupAsc", "GroupOrder", 1, "Ascending", true, 4},
    {&TPrjComps::ActionGroupDesc, "ActionGroupDesc", "GroupOrder", 2, "Descending", false, 4},
    {&TPrjComps::ActionGroupFileSize, "ActionGroupFileSize", "GroupCriterion", 11, "File size", false, 3},
    {&TPrjComps::ActionGroupImageSize, "ActionGroupImageSize", "GroupCriterion", 12, "Image size", false, 3},
    {&TPrjComps::ActionGroupOccasion, "ActionGroupOccasion", "GroupCriterion", 10, "Occasion", false, 3},
    {&TPrjComps::ActionViewImage, "ActionViewImage", "View", 0, "Images", false, 5},
    {&TPrjComps::ActionViewImageName, "ActionViewImageName", "View", 1, "Images and file names", true, 5},
    {&TPrjComps::ActionViewSubfolders, "ActionViewSubfolders", "View", 0, "Include subdirectories", false, 0},
    {&TPrjComps::ActionGroupEXIFOrientation, "ActionGroupEXIFOrientation", "GroupCriterion", 14, "Orientation", false,
     3},
};

} // namespace

TPrjComps::TPrjComps(TWOCApp& app, QObject* parent) : QObject(parent), m_app(app)
{
    setObjectName(QStringLiteral("PrjComps"));
    ECResManWrapper = new TECResManWrapper(this);
    ECResManWrapper->setObjectName(QStringLiteral("ECResManWrapper"));
    ECResManWrapper->SetDataFolder(QStringLiteral("Data"));
    ECResManWrapper->SetResourceFile(QStringLiteral("Resources"));
    ECResManWrapper->SetDesignFile(QStringLiteral("Design.dat"));
    ECResManWrapper->SetDevFolderRegKey(kDevFolderRegKey);

    // Five groups, matching the highest GroupIndex in the table; a row with a higher index needs
    // this bound raised first, or the lookup below runs past the list.
    for (int i = 1; i <= 5; ++i) {
        auto* group = new QActionGroup(this);
        group->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
        m_groups.append(group);
    }
    for (const TActionDef& def : kActions) {
        auto* action = new QAction(QString::fromUtf8(def.Caption), this);
        action->setObjectName(QString::fromLatin1(def.Name));
        action->setProperty(kCategoryProperty, QByteArray(def.Category));
        action->setData(def.Tag);
        action->setCheckable(true);
        if (def.GroupIndex > 0)
            m_groups[def.GroupIndex - 1]->addAction(action);
        // Set once the action is in its group, so the exclusive group knows its checked member and
        // clears it when another one is chosen.
        action->setChecked(def.Checked);
        this->*def.Member = action;
        ActionList1.append(action);
    }
    ActionGroupRating->setVisible(false);

    // The handlers take the action as an argument, which lets one method serve a whole category
    // and lets code call it directly with an action nobody clicked.
    const auto bind = [this](QAction* action, void (TPrjComps::*handler)(QAction*)) {
        connect(action, &QAction::triggered, this, [this, action, handler] { (this->*handler)(action); });
    };
    for (QAction* action : ActionList1) {
        const QByteArray category = Category(action);
        // This action shares the category "View" and tag 0 with ActionViewImage; bound like the
        // others it would store ViewMode 0 on each toggle. It gets its own connection below.
        if (action == ActionViewSubfolders)
            continue;
        if (category == "GroupCriterion")
            bind(action, &TPrjComps::ActionGroupCriterionExecute);
        else if (category == "GroupOrder")
            bind(action, &TPrjComps::ActionGroupOrderExecute);
        else if (category == "SortCriterion")
            bind(action, &TPrjComps::ActionSortCriterionExecute);
        else if (category == "SortOrder")
            bind(action, &TPrjComps::ActionSortOrderExecute);
        else if (category == "View")
            bind(action, &TPrjComps::ActionShowImageNameExecute);
    }
    // Qt has toggled the check mark when the signal comes: the handler only follows it.
    connect(ActionViewSubfolders, &QAction::triggered, this, [this] {
        SetListValue("ViewSubfolders", ActionViewSubfolders->isChecked() ? "-1" : "0");
        m_app.ApplyViewGrouping(false);
        ActionGroupDirectory->setEnabled(ActionViewSubfolders->isChecked());
        // Grouping by directory is given up here. When subfolders are switched off with Directory
        // checked, the None handler moves the check mark, stores "0", disables the two order
        // actions and applies the grouping a second time.
        if (ActionGroupDirectory->isChecked())
            ActionGroupCriterionExecute(ActionGroupNone);
    });

    // A QMenu can only have a widget as parent and this object is none, so both popups are made
    // without one and deleted in the destructor.
    GroupButtonPopup = new QMenu;
    GroupButtonPopup->setObjectName(QStringLiteral("GroupButtonPopup"));
    // The menu order is set here and differs from the table order. Adding an action to a menu does
    // not pass ownership; the actions stay children of this object.
    for (QAction* action : {ActionGroupNone, ActionGroupOccasion, ActionGroupRecordDate, ActionGroupYear,
                            ActionGroupDirectory, ActionGroupCamera, ActionGroupImageSize, ActionGroupFileSize,
                            ActionGroupAspectRatio, ActionGroupEXIFOrientation})
        GroupButtonPopup->addAction(action);
    GroupButtonPopup->addSeparator();
    GroupButtonPopup->addAction(ActionGroupAsc);
    GroupButtonPopup->addAction(ActionGroupDesc);
    GroupButtonPopup->addSeparator();
    QMenu* sortMenu = GroupButtonPopup->addMenu(QStringLiteral("Sort by"));
    for (QAction* action : {ActionSortFileName, ActionSortFileSize, ActionSortImageSize, ActionSortAspectRatio,
                            ActionSortModifiedDate, ActionSortRecordDate})
        sortMenu->addAction(action);
    sortMenu->addSeparator();
    sortMenu->addAction(ActionSortAsc);
    sortMenu->addAction(ActionSortDesc);

    ViewPopup = new QMenu;
    ViewPopup->setObjectName(QStringLiteral("ViewPopup"));
    ViewPopup->addAction(ActionViewImage);
    ViewPopup->addAction(ActionViewImageName);
    ViewPopup->addSeparator();
    ViewPopup->addAction(ActionViewSubfolders);
}

// The sort submenu is a child of the group popup and goes with it. The actions outlive both menus,
// since QObject deletes its children after this body has run.
TPrjComps::~TPrjComps()
{
    delete GroupButtonPopup;
    delete ViewPopup;
}

QByteArray TPrjComps::Category(const QAction* action)
{
    return action != nullptr ? action->property(kCategoryProperty).toByteArray() : QByteArray();
}

int32_t TPrjComps::Tag(const QAction* action)
{
    return action != nullptr ? action->data().toInt() : 0;
}

QActionGroup* TPrjComps::Group(int groupIndex) const
{
    return groupIndex >= 1 && groupIndex <= m_groups.size() ? m_groups[groupIndex - 1] : nullptr;
}

// Without a configuration the value is dropped, and the choice then lives in the check marks
// alone.
void TPrjComps::SetListValue(const char* name, const QByteArray& value)
{
    if (m_app.RegConfig != nullptr)
        m_app.RegConfig->SetValue(QByteArray(name), value);
}

int32_t TPrjComps::ListValue(const char* name, int32_t def) const
{
    return m_app.RegConfig != nullptr ? m_app.RegConfig->GetIntValue(QByteArray(name), def) : def;
}

// Also called directly for ActionGroupNone, when no click has set the mark, hence the explicit
// setChecked. Day, for example, has tag 13: the order actions are enabled and "13" is stored,
// while None with tag 0 disables them. The setting is written before the view grouping is applied.
void TPrjComps::ActionGroupCriterionExecute(QAction* action)
{
    action->setChecked(true);
    const bool grouped = Tag(action) != 0;
    ActionGroupAsc->setEnabled(grouped);
    ActionGroupDesc->setEnabled(grouped);
    SetListValue("GroupCriterion", QByteArray::number(Tag(action)));
    m_app.ApplyViewGrouping(false);
}

void TPrjComps::ActionGroupOrderExecute(QAction* action)
{
    action->setChecked(true);
    SetListValue("GroupOrder", QByteArray::number(Tag(action)));
    m_app.ApplyViewGrouping(false);
}

void TPrjComps::ActionSortCriterionExecute(QAction* action)
{
    action->setChecked(true);
    SetListValue("SortCriterion", QByteArray::number(Tag(action)));
    m_app.ApplyViewGrouping(false);
}

void TPrjComps::ActionSortOrderExecute(QAction* action)
{
    action->setChecked(true);
    SetListValue("SortOrder", QByteArray::number(Tag(action)));
    m_app.ApplyViewGrouping(false);
}

void TPrjComps::ActionShowImageNameExecute(QAction* action)
{
    action->setChecked(true);
    SetListValue("ViewMode", QByteArray::number(Tag(action)));
    m_app.ApplyViewGrouping(false);
}

// Goes through trigger() so that Qt flips the check mark before the connected handler reads it;
// running the handler's steps alone would store the old state again.
void TPrjComps::ActionViewSubfoldersExecute()
{
    ActionViewSubfolders->trigger();
}

void TPrjComps::ApplyMenuVisibility(int32_t groupingMask, int32_t sortingMask)
{
    // The masks' bits follow the action tables of the settings readers; actions go by name.
    const auto apply = [this](const auto& names, int32_t mask) {
        // The table's length is passed along because visible[i] is read for each name. A name that
        // no action has is skipped, and actions in neither table keep their visibility.
        const std::vector<bool> visible = MenuVisibility(static_cast<uint32_t>(mask), names.size());
        for (size_t i = 0; i < names.size(); ++i) {
            for (QAction* action : std::as_const(ActionList1)) {
                if (action->objectName() == QLatin1String(names[i]))
                    action->setVisible(visible[i]);
            }
        }
    };
    apply(kGroupingMenuActions, groupingMask);
    apply(kSortingMenuActions, sortingMask);
}

// Uses setChecked, which emits toggled but not triggered, so restoring neither writes settings nor
// applies the grouping.
void TPrjComps::RestoreViewActions()
{
    // The stored criteria are bytes; a value no action has leaves its group as it is.
    const auto byteValue = [this](const char* name) { return static_cast<uint8_t>(ListValue(name, 0)); };
    const struct {
        const char* Category;
        int32_t Value;
    } stored[] = {
        {"GroupCriterion", byteValue("GroupCriterion")}, {"GroupOrder", byteValue("GroupOrder")},
        {"SortCriterion", byteValue("SortCriterion")},   {"SortOrder", byteValue("SortOrder")},
        {"View", ListValue("ViewMode", 0)},
    };
    for (QAction* action : ActionList1) {
        const QByteArray category = Category(action);
        for (const auto& s : stored) {
            // Category and tag must both match. Checking an action clears the previous one in its
            // exclusive group, so the defaults from the table need no reset.
            if (category == s.Category && Tag(action) == s.Value)
                action->setChecked(true);
        }
    }
    // Must follow the loop: with ViewMode 0 the loop also checks this action, as it has the same
    // category and tag as ActionViewImage, and this line replaces that mark with the stored
    // setting.
    ActionViewSubfolders->setChecked(m_app.RegConfig != nullptr
                                     && m_app.RegConfig->GetBoolValue("ViewSubfolders", false));
    // Read from the check mark instead of the stored number, so it also holds when that number
    // matched no action and the earlier choice stayed.
    const bool grouped = !ActionGroupNone->isChecked();
    ActionGroupAsc->setEnabled(grouped);
    ActionGroupDesc->setEnabled(grouped);
    ActionGroupDirectory->setEnabled(ActionViewSubfolders->isChecked());
}

// The exclusive group allows one checked criterion at a time, so the first hit is the answer, for
// example "Day" in UTF-8.
QByteArray TPrjComps::GetGroupCriterionCaption() const
{
    for (const QAction* action : ActionList1) {
        if (Category(action) == "GroupCriterion" && action->isChecked())
            return action->text().toUtf8();
    }
    return {};
}

bool TPrjComps::ViewSubfoldersChecked() const
{
    return ActionViewSubfolders->isChecked();
}

} // namespace woc
