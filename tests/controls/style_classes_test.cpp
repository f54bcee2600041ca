// The style classes read from sheets given as strings: value types, masters, fonts, the panel's
// colour and client margins, tables, lists and views, and the errors that end a sheet.
#include "style_sheet_fixture.h"

#include "controls/styles/control_styles.h"
#include "controls/styles/skin_styles.h"
#include "controls/styles/table_style.h"

namespace woc::test {
namespace {

using StyleClassesTest = StyleSheetTest;

// A value that cannot be converted stops the reading of the sheet. The message names the value
// type, then repeats the raw text, so an empty attribute leaves a message that ends in a space;
// the strings must match to that last character.
TEST_F(StyleClassesTest, BadValuesEndTheSheetWithTheirExactMessage)
{
    const struct {
        const char* element;
        const char* error;
    } cases[] = {
        {R"(<panel style="P" back_painting="parent"/>)", "Wrong attribute content:  BackPainting parent"},
        {R"(<panel style="P" back_painting=""/>)", "Wrong attribute content:  BackPainting "},
        {R"(<button style="B" exclusive="yes"/>)", "Wrong attribute content:  Boolean yes"},
        {R"(<imageview style="I" focus_frame_pen_style=""/>)", "Wrong attribute content:  PenStyle "},
        {R"(<label style="L" align="middle"/>)", "Wrong attribute content:  Align middle"},
        {R"(<splitter style="S" position="diagonal"/>)", "Wrong attribute content:  SplitterPosition diagonal"},
        {R"(<photobook_gauge style="G" value_label_mode="x"/>)", "Wrong attribute content:  ValueLabelMode x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element);
        // What follows the bad element is not read.
        EXPECT_EQ(SheetError(QByteArray(c.element) + R"(<font style="After"/>)"), c.error);
        // The font comes after the bad element in the same sheet, so its absence shows that
        // reading stopped there and did not just skip one attribute.
        EXPECT_FALSE(Registry.HasStyle("font", "After"));
    }
    // A bad number raises the conversion error.
    EXPECT_FALSE(SheetError(R"(<splitter style="S" size="wide"/>)").empty());
}

// An empty value is not treated alike everywhere: a panel's empty back_painting ends the sheet in
// the test above, while a button's is skipped and the default stays. The same holds inside the
// image view, where header_align may be empty but focus_frame_pen_style may not.
TEST_F(StyleClassesTest, EnumerationsIgnoreLetterCaseAndButtonsSkipEmptyValues)
{
    ReadSheet(R"(<panel style="P" back_painting="ParentColor" fill_mode_x="tileleftTOP"/>
                 <button style="B" back_painting="" dyn_resize_direction="" cursor="handpoint"/>
                 <imageview style="I" header_align=""/>)");
    auto* panel = Style<TPanelStyle>("panel", "P");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->BackPainting, bpParentColor);
    EXPECT_EQ(panel->FillModeX, fmTileLeftTop);
    auto* button = Style<TButtonStyle>("button", "B");
    ASSERT_NE(button, nullptr);
    // Both attributes were present but empty, so these are the defaults of the button style.
    EXPECT_EQ(button->BackPainting, bpFillColor);
    EXPECT_EQ(button->DynResizeDirection, rdRight);
    EXPECT_EQ(button->Cursor, Qt::PointingHandCursor);
    EXPECT_EQ(Style<TECImageViewStyle>("imageview", "I")->HeaderAlign, saLeft);
}

// A master is looked up at the moment its element is read, so the order of the elements in the
// sheet matters. A failed lookup does not end the sheet: the style is still registered and the
// elements after it are read.
TEST_F(StyleClassesTest, AMasterNotYetReadKeepsTheDefaultsAfterTwoPrompts)
{
    Registry.SetStylesLoaded(true);
    ReadSheet(R"(<button style="Early" master="Later"/><button style="Later" color="$FF" press_offset_x="4"/>
                 <imageview style="View" master="Nothing"/><label style="Text" master="Nothing"/>)");
    auto* early = Style<TButtonStyle>("button", "Early");
    ASSERT_NE(early, nullptr);
    // Later sets $FF and 4. Finding 0 and 1 here shows that nothing is copied back once the master
    // turns up further down.
    EXPECT_EQ(early->Color, 0u);
    EXPECT_EQ(early->PressOffsetX, 1);
    // The whole list is compared, so both the order and the number of prompts count: two for the
    // button, two for the image view and one for the label. The second text of a pair uses its own
    // name for the kind, not the element name.
    const QStringList expected = {
        Prompt(R"(Style "Later" of class "button" does not exist.)"), Prompt("ButtonsData (Later)-> Master invalid "),
        Prompt(R"(Style "Nothing" of class "imageview" does not exist.)"), Prompt("ImageViewStyle (Nothing)-> Master invalid "),
        // Kinds without a master prompt only tell that the style does not exist.
        Prompt(R"(Style "Nothing" of class "label" does not exist.)")};
    EXPECT_EQ(AskedTexts(), expected);
}

// A child starts as a copy of its master, and its own attributes then overwrite single values.
// Here Child changes only the left margin and the minimum width; colour and font come from Base.
TEST_F(StyleClassesTest, AMasterReadBeforeIsCopiedAndTheElementReadOnTop)
{
    ReadSheet(R"(<font style="Text" size="9"/>
                 <button style="Base" color="#102030" font="Text" bg_border_left="2" minimum_width="80"/>
                 <button style="Child" master="Base" bg_border_left="0" minimum_width="90"/>)");
    auto* base = Style<TButtonStyle>("button", "Base");
    auto* child = Style<TButtonStyle>("button", "Child");
    ASSERT_NE(child, nullptr);
    // "#RRGGBB" was turned into 0x00BBGGRR before the sheet was read.
    EXPECT_EQ(child->Color, 0x302010u);
    EXPECT_EQ(child->Fonts[TButtonStyle::fsNormal].Name, "Text");
    // The copy carries the resolved reference as well as the name, and it points at the very
    // object the registry holds. This works because Text stands before Base in the sheet.
    EXPECT_EQ(child->Fonts[TButtonStyle::fsNormal].Style, Style<TStyleSheetFontStyle>("font", "Text"));
    EXPECT_EQ(child->MinimumWidth, 90);
    // The background-frame flag follows the margins after the copy and after reading.
    EXPECT_TRUE(base->HasBackgroundFrame);
    // Child first receives the margin 2 and a set flag from Base. Its own margin 0 must clear the
    // flag again, so working it out only once, right after the copy, would leave it true.
    EXPECT_FALSE(child->HasBackgroundFrame);
}

// Sizes become negative heights that fit size * 4 / 3: 12 gives -16 and 9 gives -12. A flag set to
// false does not take away what the master brought.
TEST_F(StyleClassesTest, FontsTakeFixedPixelHeightsAndOnlyAddStyleFlags)
{
    ReadSheet(R"(<font style="Bold" name="Arial" size="12" bold="true" color="$0000FF"/>
                 <font style="Plain" master="Bold" bold="false" italic="true" size="9"/>
                 <font style="Default"/>)");
    auto* bold = Style<TStyleSheetFontStyle>("font", "Bold");
    auto* plain = Style<TStyleSheetFontStyle>("font", "Plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(bold->Font.GetHeight(), -16);
    EXPECT_EQ(plain->Font.GetHeight(), -12);
    // Bold comes from the master and survives bold="false"; italic is added by the element itself.
    EXPECT_EQ(plain->Font.GetStyle(), fsBold | fsItalic);
    EXPECT_EQ(plain->Font.GetName(), "Arial");
    EXPECT_EQ(plain->Font.GetColor(), 0xFFu);
    // The Qt font takes the height without its sign, as a pixel size.
    EXPECT_EQ(plain->ToQFont().pixelSize(), 12);
    EXPECT_EQ(Style<TStyleSheetFontStyle>("font", "Default")->ShadowColor, kNoColor);
    // Half a pixel rounds away from zero.
    EXPECT_EQ(StyleFontHeight(9), -12);
    // 10 * 4 / 3 is 13.33 and goes down to 13; 11 * 4 / 3 is 14.67 and goes up to 15.
    EXPECT_EQ(StyleFontHeight(10), -13);
    EXPECT_EQ(StyleFontHeight(11), -15);
}

// Font references are resolved while the label is read and are not patched later, so a font has to
// stand before the styles that use it. The name alone is kept.
TEST_F(StyleClassesTest, AFontDefinedFurtherDownKeepsItsNameButNoReference)
{
    ReadSheet(R"(<label style="Title" font="Late" font_dis=""/><font style="Late" size="20"/>)");
    auto* label = Style<TLabelData>("label", "Title");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Font.Name, "Late");
    EXPECT_EQ(label->Font.Style, nullptr);
    EXPECT_TRUE(label->FontDis.Name.isEmpty());
}

// Each panel element starts again from the parent's colour, whether the style was read before or
// copied from a master. Only a color attribute on the element itself switches that off.
TEST_F(StyleClassesTest, PanelColourResetsToParentAndClientMarginsFollowTheBorders)
{
    ReadSheet(R"(<panel style="Twice" color="$FF00"/><panel style="Twice" border_top="3"/>
                 <panel style="Base" color="5" client_border_left="9"/>
                 <panel style="Child" master="Base" border_left="4" client_border_top="1"/>
                 <panel style="Coloured" master="Base" color="6"/>)");
    auto* twice = Style<TPanelStyle>("panel", "Twice");
    ASSERT_NE(twice, nullptr);
    EXPECT_TRUE(twice->ParentColor);
    EXPECT_EQ(twice->BorderTop, 3);
    auto* child = Style<TPanelStyle>("panel", "Child");
    EXPECT_TRUE(child->ParentColor);
    // The 9 set in Base does not survive: the client margin restarts from Child's own border of 4.
    // The top margin is given explicitly and wins over its border.
    EXPECT_EQ(child->ClientBorderLeft, 4);
    EXPECT_EQ(child->ClientBorderTop, 1);
    EXPECT_EQ(child->ClientBorderRight, 0);
    auto* coloured = Style<TPanelStyle>("panel", "Coloured");
    EXPECT_FALSE(coloured->ParentColor);
    EXPECT_EQ(coloured->Color, 6u);
    EXPECT_FALSE(SheetError(R"(<panel style="P" color="Parent"/>)").empty());
}

// Any child of the table uses up a row number, even a comment, while a stray element inside a row
// uses no column. Both raise one prompt. Spans extend the counts: a cell in the second row with
// rowspan 2 makes three rows.
TEST_F(StyleClassesTest, TableCountsFollowRowsSpansAndEveryChild)
{
    const struct {
        const char* name;
        const char* rows;
        int rowCount, columnCount, cells, prompts;
    } cases[] = {
        {"two rows of three", R"(<tr><td control="a"/><td control="b"/><td control="c"/></tr>
                                 <tr><td control="d"/><td control="e"/><td control="f"/></tr>)", 2, 3, 6, 0},
        {"one wide cell over three", R"(<tr><td control="a" colspan="3"/></tr>
                                        <tr><td control="d"/><td control="e"/><td control="f"/></tr>)", 2, 3, 4, 0},
        {"a comment takes a row number", R"(<tr><td control="a"/></tr><!-- gap --><tr><td control="b"/></tr>)", 3, 1, 2, 1},
        {"rowspan in the last row", R"(<tr><td control="a"/></tr><tr><td control="b" rowspan="2"/></tr>)", 3, 1, 2, 0},
        {"a stray element in a row", R"(<tr><td control="a"/><span/><td control="b"/></tr>)", 1, 2, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Prompts pile up over the loop, so the list is emptied to count those of this case only.
        Asked.clear();
        // Each case reuses the name T. The reload has to drop the earlier table, since a repeated
        // definition within one sheet adds its cells to the existing ones.
        ReadSheet(QByteArray(R"(<table style="T">)") + c.rows + "</table>");
        auto* table = Style<TTableStyle>("table", "T");
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->RowCount, c.rowCount);
        EXPECT_EQ(table->ColumnCount, c.columnCount);
        EXPECT_EQ(table->CellCount(), c.cells);
        EXPECT_EQ(int(Asked.size()), c.prompts);
    }
}

TEST_F(StyleClassesTest, TableCellsCarryPositionsAlignmentsAndLimits)
{
    ReadSheet(R"(<table style="T" align="left" spacingx="4">
                   <tr valign="top"><td control="a" style="S" min_x="10" max_y="20"/></tr>
                   <!-- note -->
                   <tr><td control="b" align="right" colspan="2"/><td control="c"/></tr>
                 </table>
                 <table style="T"><tr><td control="d"/></tr></table>)");
    auto* table = Style<TTableStyle>("table", "T");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(AskedTexts(), QStringList{Prompt(R"(Invalid table node: " note " in table "T".)")});
    ASSERT_EQ(table->CellCount(), 4);
    // The comment takes row 1, which puts b in row 2, and b covers columns 0 and 1, which puts c
    // in column 2. Cell d belongs to the second definition: its position starts again at 0, and it
    // is centred because that element gives no align of its own.
    const struct {
        int column, row;
        const char* control;
        TStyleAlign align;
        TStyleVAlign valign;
    } expected[] = {{0, 0, "a", saLeft, svaTop}, {0, 2, "b", saRight, svaCenter},
                    {2, 2, "c", saLeft, svaCenter}, {0, 0, "d", saCenter, svaCenter}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const TTableCellStyle* cell = table->Cell(i);
        EXPECT_EQ(cell->Column, expected[i].column);
        EXPECT_EQ(cell->Row, expected[i].row);
        EXPECT_EQ(cell->Control, expected[i].control);
        EXPECT_EQ(cell->Align, expected[i].align);
        EXPECT_EQ(cell->VAlign, expected[i].valign);
    }
    EXPECT_EQ(table->Cell(0)->Style, "S");
    EXPECT_EQ(table->Cell(0)->MinWidth, 10);
    EXPECT_EQ(table->Cell(0)->MaxHeight, 20);
    // Four cells have the indexes 0 to 3; one past the end gives null.
    EXPECT_EQ(table->Cell(4), nullptr);
    // The second definition has no spacingx and leaves the earlier value in place.
    EXPECT_EQ(table->SpacingX, 4);
    // The second definition added its cell; the counts only grew.
    EXPECT_EQ(table->ColumnCount, 3);
    EXPECT_EQ(table->RowCount, 3);
    // The widest cell is b with colspan 2. Together with c it also makes the three columns above.
    EXPECT_EQ(table->MaxColumnSpan, 2);
}

TEST_F(StyleClassesTest, TableCellsWithoutControlOrWithAnEmptyNumberEndTheSheet)
{
    for (const char* cell : {R"(<td/>)", R"(<td control="a" colspan=""/>)"}) {
        SCOPED_TRACE(cell);
        EXPECT_FALSE(SheetError(QByteArray(R"(<table style="T"><tr>)") + cell + R"(</tr></table><font style="After"/>)").empty());
        // The table is registered before its cells are read, so it exists after the error, but the
        // failed cell was not added.
        EXPECT_EQ(Style<TTableStyle>("table", "T")->CellCount(), 0);
        EXPECT_FALSE(Registry.HasStyle("font", "After"));
    }
}

TEST_F(StyleClassesTest, ListBoxItemsTakeTheirColours)
{
    ReadSheet(R"(<list_box style="L" bg_color="1" bg_color_change="2" bg_color_active="3" font_color="4" font_color_active="5"/>)");
    auto* list = Style<TECListBoxStyle>("list_box", "L");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->ItemBackground(0, false), 1u);
    EXPECT_EQ(list->ItemBackground(1, false), 2u);
    // The active colour takes precedence over the colour the item would have by its index.
    EXPECT_EQ(list->ItemBackground(2, true), 3u);
    EXPECT_EQ(list->ItemTextColor(false), 4u);
    EXPECT_EQ(list->ItemTextColor(true), 5u);
    const TECListBoxStyle defaults;
    EXPECT_EQ(defaults.ItemBackground(0, false), 0x808080u);
}

TEST_F(StyleClassesTest, ViewsAndGaugesReadTheirSettings)
{
    // The blur is written once with a decimal comma and once as a number far too large, to show
    // which of them is taken.
    ReadSheet(R"(<font style="F"/>
                 <edit style="E" font="F" font_dis="F"/><tree_view style="T" font="F" font_dis="F"/>
                 <imageview style="I" shadow_blur="2,5" image_size="96" focus_frame_pen_style="Clear"/>
                 <imageview style="J" master="I" shadow_blur="1e30"/>
                 <photobook_gauge style="G" show_legend_text="TRUE" value_label_mode="fixed_interval"/>
                 <product_designer style="Calendar" corner_color="7"/>)");
    auto* edit = Style<TECEditStyle>("edit", "E");
    ASSERT_NE(edit, nullptr);
    // Index 1 is the font read from font_dis; an index without a font gives null.
    EXPECT_EQ(edit->FontName(1), "F");
    EXPECT_NE(edit->FontStyle(1), nullptr);
    EXPECT_EQ(edit->FontStyle(2), nullptr);
    // A kind with one font reads no font_dis.
    EXPECT_TRUE(Style<TECTreeViewStyle>("tree_view", "T")->FontName(1).isEmpty());
    auto* view = Style<TECImageViewStyle>("imageview", "J");
    ASSERT_NE(view, nullptr);
    // J rejects 1e30 without ending the sheet and keeps the 2.5 copied from I.
    EXPECT_DOUBLE_EQ(view->ShadowBlur, 2.5);
    EXPECT_EQ(view->ImageSize, 96);
    EXPECT_EQ(PenStyleToQt(view->FocusFramePenStyle), Qt::NoPen);
    auto* gauge = Style<TECPhotobookGaugeStyle>("photobook_gauge", "G");
    EXPECT_TRUE(gauge->ShowLegendText);
    EXPECT_TRUE(gauge->ValueLabelFixedInterval);
    // The sheet gives no border colour, so this is the default.
    EXPECT_EQ(gauge->BorderColor, 0x754410u);
    // The style was defined as Calendar; the lookup by name ignores letter case.
    EXPECT_EQ(Style<TECProductDesignerStyle>("product_designer", "calendar")->CornerColor, 7u);
}

} // namespace
} // namespace woc::test
