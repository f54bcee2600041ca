// The picture views' shared actions: restoring them from the stored choices, the exclusive
// groups, the handlers' list values and the menu visibility masks.

#include "app/core/reg_configuration.h"
#include "app/core/woc_app.h"
#include "app/main/prj_comps.h"
#include "foundation/files/registry.h"
#include "foundation/resources/ec_resource_manager.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace woc {
namespace {

// Builds the picture views' actions over a registry file of its own and checks what they show
// against what the configuration stores. Stored values go in through app.RegConfig,
// RestoreViewActions or a handler turns them into checked, enabled and visible states, and the
// tests read those from the module's public actions or read the list value back. The module is
// made from app after RegConfig is set, so the configuration must exist first and go last.
// Restoring does not happen on construction here: a test that needs stored choices calls it
// itself.
class PrjCompsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The module's resource settings go to the process-wide manager: the next test gets it back.
        TECResourceManager& resources = GetResourceManager();
        // These four are read before the module is made below, so they hold what the manager had
        // before this test and not the module's own settings.
        m_designMode = resources.DesignMode();
        m_dataFolder = resources.DataFolder();
        m_resourceFile = resources.ResourceFile();
        m_designFile = resources.DesignFile();
        // The file lies in this test's new temporary directory, so a test starts with no stored
        // choices and leaves none for the next.
        SetRegistryFileNameForTests(m_dir.path() + QStringLiteral("/registry.ini"));
        app.RegConfig = std::make_unique<TRegConfiguration>("Software\\DemoLab\\PhotoOrder\\",
                                                            "Software\\DemoLab\\Account\\", QByteArray());
        module = std::make_unique<TPrjComps>(app);
    }
    void TearDown() override
    {
        // The reverse of SetUp: the module goes before the configuration it was made with, and the
        // registry name is taken back after both. The directory itself is deleted later, with the
        // fixture.
        module.reset();
        app.RegConfig.reset();
        SetRegistryFileNameForTests({});
        TECResourceManager& resources = GetResourceManager();
        resources.SetDesignMode(m_designMode);
        resources.SetDataFolder(m_dataFolder);
        resources.SetResourceFile(m_resourceFile);
        resources.SetDesignFile(m_designFile);
    }
    // The checked actions' names, in list order.
    std::vector<std::string> Checked() const
    {
        // The order is that of ActionList1, not that of the groups, and the expected lists must
        // follow it: the orientation action comes after ActionViewImage, although the other
        // grouping actions used here come before it.
        std::vector<std::string> names;
        for (const QAction* action : module->ActionList1) {
            if (action->isChecked())
                names.push_back(action->objectName().toStdString());
        }
        return names;
    }

    // Declared first and so destroyed last, after app and the module; module stands after app for
    // the same reason.
    QTemporaryDir m_dir;
    bool m_designMode = true;
    QString m_dataFolder;
    QString m_resourceFile;
    QString m_designFile;
    TWOCApp app;
    std::unique_ptr<TPrjComps> module;
};

TEST_F(PrjCompsTest, RestoringChecksTheStoredChoicesAndEnablesAfterThem)
{
    struct Case {
        const char* name;
        std::map<std::string, std::string> stored; // list values; nothing: the configuration's defaults
        std::vector<std::string> checked;
        // True for each criterion but "None". The order actions keep their check while disabled:
        // with nothing stored, ActionGroupAsc is checked and disabled.
        bool groupOrdersEnabled;
        // Follows ViewSubfolders alone, not the check: a stored directory grouping without
        // subfolders is restored as checked and disabled.
        bool directoryEnabled;
        const char* caption;
    };
    const Case cases[] = {
        {"nothing stored", {},
         {"ActionSortFileName", "ActionSortAsc", "ActionGroupNone", "ActionGroupAsc", "ActionViewImage"}, false, false,
         "None"},
        {"directory without subfolders",
         {{"GroupCriterion", "1"}, {"GroupOrder", "2"}, {"SortCriterion", "7"}, {"SortOrder", "2"}, {"ViewMode", "1"}},
         {"ActionSortAspectRatio", "ActionSortDesc", "ActionGroupDirectory", "ActionGroupDesc", "ActionViewImageName"},
         true, false, "Directory"},
        {"directory with subfolders", {{"GroupCriterion", "1"}, {"ViewSubfolders", "-1"}},
         {"ActionSortFileName", "ActionSortAsc", "ActionGroupDirectory", "ActionGroupAsc", "ActionViewImage",
          "ActionViewSubfolders"},
         true, true, "Directory"},
        // No action has 5: the group keeps "None" as made; 8 as a byte is no criterion either.
        {"unknown criterion", {{"GroupCriterion", "5"}, {"SortCriterion", "8"}},
         {"ActionSortFileName", "ActionSortAsc", "ActionGroupNone", "ActionGroupAsc", "ActionViewImage"}, false, false,
         "None"},
        // Stored values are bytes: 270 is 14.
        {"criterion above a byte", {{"GroupCriterion", "270"}},
         {"ActionSortFileName", "ActionSortAsc", "ActionGroupAsc", "ActionViewImage", "ActionGroupEXIFOrientation"},
         true, false, "Orientation"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new module for each case, so its actions have the checks they were made with. The
        // unknown criterion relies on this: nothing is checked for 5, and the directory check of
        // the case before would otherwise remain.
        module = std::make_unique<TPrjComps>(app);
        // Written before the case's own values, so a stored "-1" replaces it.
        app.RegConfig->SetValue("ViewSubfolders", "0");
        for (const auto& [name, value] : c.stored)
            app.RegConfig->SetValue(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
        module->RestoreViewActions();
        EXPECT_EQ(Checked(), c.checked);
        EXPECT_EQ(module->ActionGroupAsc->isEnabled(), c.groupOrdersEnabled);
        EXPECT_EQ(module->ActionGroupDesc->isEnabled(), c.groupOrdersEnabled);
        EXPECT_EQ(module->ActionGroupDirectory->isEnabled(), c.directoryEnabled);
        EXPECT_EQ(module->GetGroupCriterionCaption(), QByteArray(c.caption));
        // Reset the list for the next case.
        for (const char* name : {"GroupCriterion", "SortCriterion", "ViewSubfolders"})
            app.RegConfig->SetValue(name, "");
        // The configuration outlives the module in this loop, so a case's values would reach the
        // next one. These give the same choices as the first case: no grouping, ascending, by file
        // name, ascending, images.
        app.RegConfig->SetValue("GroupCriterion", "0");
        app.RegConfig->SetValue("GroupOrder", "1");
        app.RegConfig->SetValue("SortCriterion", "3");
        app.RegConfig->SetValue("SortOrder", "1");
        app.RegConfig->SetValue("ViewMode", "0");
    }
}

TEST_F(PrjCompsTest, SubfoldersOnAfterARestoredDirectoryGroupingResetItToNone)
{
    app.RegConfig->SetValue("GroupCriterion", "1");
    app.RegConfig->SetValue("ViewSubfolders", "0");
    module->RestoreViewActions();
    // The starting state matters: the directory action is checked and disabled at once, which only
    // restoring brings about here. ASSERT stops the test if it is not reached.
    ASSERT_TRUE(module->ActionGroupDirectory->isChecked());
    ASSERT_FALSE(module->ActionGroupDirectory->isEnabled());

    // Each direct call of the handler flips the stored value, "0" to "-1" and back. Switching
    // subfolders on enables the directory action but moves the choice to "None", in the actions
    // and in the stored list alike, and "None" disables the group orders.
    module->ActionViewSubfoldersExecute();
    EXPECT_TRUE(module->ViewSubfoldersChecked());
    EXPECT_EQ(app.RegConfig->Value("ViewSubfolders"), "-1");
    EXPECT_TRUE(module->ActionGroupDirectory->isEnabled());
    EXPECT_TRUE(module->ActionGroupNone->isChecked());
    EXPECT_FALSE(module->ActionGroupDirectory->isChecked());
    EXPECT_EQ(app.RegConfig->Value("GroupCriterion"), "0");
    EXPECT_FALSE(module->ActionGroupAsc->isEnabled());

    module->ActionViewSubfoldersExecute();
    EXPECT_EQ(app.RegConfig->Value("ViewSubfolders"), "0");
    EXPECT_FALSE(module->ActionGroupDirectory->isEnabled());
}

TEST_F(PrjCompsTest, TriggeringAnActionChecksOnlyItInItsGroupAndStoresItsTag)
{
    struct Case {
        QAction* TPrjComps::*action;
        const char* listName;
        const char* value;
        bool groupOrdersEnabled;
    };
    // The rows run in order on one module. The year grouping comes first and keeps the group
    // orders enabled through the sorting and view rows, until "None" ends it.
    const Case cases[] = {
        {&TPrjComps::ActionGroupYear, "GroupCriterion", "7", true},
        {&TPrjComps::ActionGroupDesc, "GroupOrder", "2", true},
        {&TPrjComps::ActionSortModifiedDate, "SortCriterion", "2", true},
        {&TPrjComps::ActionSortDesc, "SortOrder", "2", true},
        {&TPrjComps::ActionViewImageName, "ViewMode", "1", true},
        // "None" disables both group orders again.
        {&TPrjComps::ActionGroupNone, "GroupCriterion", "0", false},
    };
    for (const Case& c : cases) {
        // unique_ptr has no ->* operator, so the member pointer is applied to the raw pointer.
        QAction* action = module.get()->*c.action;
        SCOPED_TRACE(action->objectName().toStdString());
        action->trigger();
        EXPECT_TRUE(action->isChecked());
        EXPECT_EQ(app.RegConfig->Value(c.listName), QByteArray(c.value));
        // Counting the whole group shows that the action checked before has lost its check.
        int checkedInGroup = 0;
        for (QAction* other : action->actionGroup()->actions())
            checkedInGroup += other->isChecked() ? 1 : 0;
        EXPECT_EQ(checkedInGroup, 1);
        EXPECT_EQ(module->ActionGroupAsc->isEnabled(), c.groupOrdersEnabled);
        EXPECT_EQ(module->ActionGroupDesc->isEnabled(), c.groupOrdersEnabled);
    }
    // In no group, so it switches on and off without unchecking another action.
    EXPECT_EQ(module->ActionViewSubfolders->actionGroup(), nullptr);
}

TEST_F(PrjCompsTest, VisibilityMasksShowTheActionsOfTheirBits)
{
    struct Case {
        int32_t grouping;
        int32_t sorting;
        std::vector<std::string> visible; // of the group criteria and sort criteria
    };
    // A mask bit is not one shifted by the stored value: the orientation criterion is stored as
    // 14, yet its bit is 256. "None" shows even for a grouping mask of 0, while a sorting mask of
    // 0 hides all sort criteria.
    const Case cases[] = {
        {256, 0, {"ActionGroupNone", "ActionGroupEXIFOrientation"}},
        {0, 1 | 32, {"ActionSortFileName", "ActionSortRecordDate", "ActionGroupNone"}},
        {8 | 2, 4, {"ActionSortImageSize", "ActionGroupNone", "ActionGroupDirectory", "ActionGroupRecordDate"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grouping);
        // The same module takes each mask in turn, so a call must also hide what the last one
        // showed: the second row no longer lists the orientation.
        module->ApplyMenuVisibility(c.grouping, c.sorting);
        std::vector<std::string> visible;
        for (const QAction* action : module->ActionList1) {
            // Orders, view modes and the subfolder switch are left out; the masks are checked for
            // the criteria only.
            const QByteArray category = TPrjComps::Category(action);
            if ((category == "GroupCriterion" || category == "SortCriterion") && action->isVisible())
                visible.push_back(action->objectName().toStdString());
        }
        EXPECT_EQ(visible, c.visible);
    }
}

} // namespace
} // namespace woc
