/*
 * Checks the dialog that lists available updates, first through the plain functions that order the
 * rows and format the total, then through a real dialog built on the fixture's App. The tests
 * share one three-group list from FillList, which must outlive the dialog: ShowList gets its
 * address and closing the dialog writes the choice back into it. Row numbers in the tests are
 * display positions, so they differ from the group numbers in the list.
 */
#include "ui/pages/online_update_dialog.h"

#include "controls/base/ec_label.h"
#include "controls/base/ec_text_controls.h"
#include "foundation/text/string_utils.h"
#include "ordering/shared/update_exchange.h"
#include "ui_fixture.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

namespace woc {
namespace {

// The selected value is 0 for an unticked item, 1 for a ticked one and 2 for a required one. The
// description is long on purpose, so that an expanded row must grow taller than a collapsed one.
TUpdateItemInfo Item(const char* title, uint8_t selected, int32_t size)
{
    TUpdateItemInfo item;
    item.Title = title;
    item.Description = QByteArray("Details of ") + title + ", long enough to wrap over more than one line of the "
                                                           "row when the row is expanded to show them all.";
    item.Selected = selected;
    item.SizeSum = size;
    return item;
}

TUpdateGroup Group(const char* id, const char* title, std::vector<TUpdateItemInfo> items)
{
    TUpdateGroup group;
    group.Id = id;
    group.Description = title;
    group.Items = std::move(items);
    return group;
}

// A data group before the program update in the list, then a second data group.
void FillList(TUpdateGroupList& list)
{
    // Display order becomes Version 2, the Products header, Calendars, Mugs, the Layouts header,
    // Summer. The sizes differ so that a wrong item in the total shows up in the sum.
    list.Add(Group("catalogue", "Products", {Item("Calendars", 1, 2048), Item("Mugs", 0, 1024)}));
    list.Add(Group("application_update", "Program", {Item("Version 2", 2, 4 * 1024 * 1024)}));
    list.Add(Group("layouts", "Layouts", {Item("Summer", 1, 512)}));
}

TEST(OnlineUpdateRows, TheProgramUpdateStandsFirstAndExpanded)
{
    TUpdateGroupList list;
    FillList(list);
    // Each entry holds the group index, the item index, whether it is a header and whether it
    // starts expanded. A header has item index -1. The program update is group 1 in the list yet
    // comes first, and it gets no header of its own.
    const std::vector<TUpdateRowDesc> expected = {
        {1, 0, false, true}, {0, -1, true, false}, {0, 0, false, false},
        {0, 1, false, false}, {2, -1, true, false}, {2, 0, false, false},
    };
    EXPECT_EQ(UpdateRowOrder(list), expected);

    TUpdateGroupList alone;
    alone.Add(Group("application_update", "Program", {Item("Version 2", 2, 100)}));
    EXPECT_EQ(UpdateRowOrder(alone), (std::vector<TUpdateRowDesc>{{0, 0, false, true}}));

    // A program group without items must not leave a row behind, since there is no item for it to
    // point to.
    TUpdateGroupList emptyProgram;
    emptyProgram.Add(Group("application_update", "Program", {}));
    EXPECT_TRUE(UpdateRowOrder(emptyProgram).empty());

    EXPECT_EQ(UpdateTotalSizeText(0), "Total size: " + QString::fromUtf8(FormatByteSize(0)));
}

class OnlineUpdateDialogTest : public test::UiTest {};

TEST_F(OnlineUpdateDialogTest, OkWritesTheTicksBackAndKeepsRequiredItems)
{
    TUpdateGroupList list;
    FillList(list);
    TOnlineUpdateDialog dialog(App);
    dialog.ShowList(&list);
    const auto& rows = dialog.Rows();
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0]->objectName(), "Item0");
    // The required program update: ticked and fixed.
    EXPECT_TRUE(rows[0]->UpdateCheckbox->isChecked());
    EXPECT_FALSE(rows[0]->UpdateCheckbox->isEnabled());
    EXPECT_EQ(rows[1]->GroupTitelLabel->WideCaption(), "Products");
    // The required item counts too: 4194304 + 2048 + 512 = 4196864 bytes. Mugs starts unticked and
    // is left out.
    EXPECT_EQ(dialog.TotalSizeLabel->WideCaption(), UpdateTotalSizeText(4 * 1024 * 1024 + 2048 + 512));

    // Swapping Calendars for Mugs takes 2048 off and adds 1024, so the total follows each tick at
    // once and before OK is pressed.
    rows[2]->UpdateCheckbox->setChecked(false); // Calendars out
    rows[3]->UpdateCheckbox->setChecked(true);  // Mugs in
    EXPECT_EQ(dialog.TotalSizeLabel->WideCaption(), UpdateTotalSizeText(4 * 1024 * 1024 + 1024 + 512));
    dialog.OKButtonClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(list.Group(0).Items[0].Selected, 0);
    EXPECT_EQ(list.Group(0).Items[1].Selected, 1);
    // The required item must come back as 2, not as the 1 of an ordinary tick, or it would lose
    // its required state.
    EXPECT_EQ(list.Group(1).Items[0].Selected, 2);
    EXPECT_EQ(list.Group(2).Items[0].Selected, 1);
}

TEST_F(OnlineUpdateDialogTest, AnyOtherCloseChoosesNothing)
{
    TUpdateGroupList list;
    FillList(list);
    TOnlineUpdateDialog dialog(App);
    dialog.ShowList(&list);
    // Rejecting clears the ticks the list came with, the required program update included, so a
    // caller can rely on AnySelected alone.
    dialog.reject();
    EXPECT_FALSE(list.AnySelected());
}

TEST_F(OnlineUpdateDialogTest, OneRowIsExpandedAtATime)
{
    TUpdateGroupList list;
    FillList(list);
    TOnlineUpdateDialog dialog(App);
    dialog.ShowList(&list);
    const auto& rows = dialog.Rows();
    ASSERT_EQ(rows.size(), 6u);
    // Row 2 is still collapsed here, which makes its height the reference for every later
    // comparison.
    const int standard = rows[2]->height();
    EXPECT_GT(rows[0]->height(), standard) << "the program update opens expanded";

    dialog.ToggleRow(rows[2]);
    EXPECT_TRUE(rows[2]->Row.Expanded);
    EXPECT_FALSE(rows[0]->Row.Expanded);
    EXPECT_EQ(rows[0]->height(), standard);
    EXPECT_GT(rows[2]->height(), standard);
    EXPECT_FALSE(rows[2]->UpdateDetailsLabel->isHidden());
    // The rows stay stacked without gaps.
    EXPECT_EQ(rows[3]->y(), rows[2]->y() + rows[2]->height());

    dialog.ToggleRow(rows[3]);
    EXPECT_FALSE(rows[2]->Row.Expanded);
    EXPECT_TRUE(rows[3]->Row.Expanded);
    // Toggling the expanded row again collapses it and opens no other, so it is allowed that no
    // row is expanded.
    dialog.ToggleRow(rows[3]);
    EXPECT_FALSE(rows[3]->Row.Expanded);
    dialog.ToggleRow(rows[1]);
    EXPECT_FALSE(rows[1]->Row.Expanded) << "a header never changes";
}

TEST_F(OnlineUpdateDialogTest, AClickOnTheTitlePictureOrSizeExpandsTheRowOnce)
{
    TUpdateGroupList list;
    FillList(list);
    TOnlineUpdateDialog dialog(App);
    dialog.ShowList(&list);
    dialog.show();
    const auto& rows = dialog.Rows();
    ASSERT_EQ(rows.size(), 6u);
    TFrameItemUpdate* row = rows[2];
    const struct {
        const char* Name;
        QWidget* Target;
    } targets[] = {{"title", row->UpdateTitelLabel}, {"picture", row->UpdateImage}, {"size", row->UpdateSizeLabel}};
    // Two clicks per target return the row to collapsed for the next one. A click handled by both
    // label and panel would toggle twice and leave Expanded false after the first click.
    for (const auto& t : targets) {
        SCOPED_TRACE(t.Name);
        ASSERT_FALSE(row->Row.Expanded);
        // The label lies over the row's panel: the click reaches both unless it is taken once.
        QTest::mouseClick(t.Target, Qt::LeftButton, {}, QPoint(4, 4));
        EXPECT_TRUE(row->Row.Expanded);
        EXPECT_FALSE(row->UpdateDetailsLabel->isHidden());
        QTest::mouseClick(t.Target, Qt::LeftButton, {}, QPoint(4, 4));
        EXPECT_FALSE(row->Row.Expanded);
    }
}

} // namespace
} // namespace woc
