// Vector graphics and drawing styles: the demo style file, styles applied by tag, what draws
// nothing, colours and alignments as read, the XML of graphics and vector panels, and one render.

#include "foundation/xml/xml_doc.h"
#include "foundation/xml/xml_dom.h"
#include "model/elements/picture_def.h"
#include "model/elements/vector_graphic.h"
#include "model/elements/vector_panel_def.h"
#include "tests/common/test_util.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>

namespace woc {
namespace {

// Checks how style definitions and graphics read from XML come together, and what they then draw
// and write. The fixture puts a small style list in place of the program's shared one, and tests
// build graphics from XML snippets against it. Reading a graphic yields elements without styles;
// SetDrawingStyleName then gives them copies of the styles whose tags match, and only after that
// do Draw and WriteXML have styles to work with. The last test stands apart and covers the output
// size of a photo product.
std::unique_ptr<TXMLDocument> Parse(const QByteArray& text)
{
    auto document = TXMLDocument::Parse(text);
    EXPECT_TRUE(document);
    return document;
}

// One drawing style with a case for each rule tested below: tag 2 has pen width 0, tag 5 has an
// opacity level, and the node "other" is no kind of style. No entry has tag 42 or 99, which tests
// use for elements that stay without a style.
const QByteArray kStyles = R"(<styles>
  <drawing_style name="Plain" dispname="Plain" white_list="Wall, Desk">
    <line_style name="l" tag="1" pen_color="$FF0000FF" pen_width="4"/>
    <line_style name="thin" tag="2" pen_color="$FF0000FF" pen_width="0"/>
    <rect_style name="r" tag="3" pen_color="$FF000000" brush_color="$0000FF00" pen_width="1"/>
    <font_style name="f" tag="4" fontcolor="$FF000000" alignment="0" vertical_alignment="0"/>
    <font_style name="g" tag="5" fontcolor="$00000000" opacity_level="128" alignment="2" vertical_alignment="3"/>
    <other tag="6"/>
  </drawing_style>
</styles>)";

class VectorGraphicTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The swap parks the shared list in saved and leaves the empty one in its place, so
        // loading starts from nothing. TearDown swaps back; without that, these styles would leak
        // into later tests.
        saved.swap(GetDrawingStyleList());
        LoadDrawingStyles(GetDrawingStyleList(), *Parse(kStyles));
    }
    void TearDown() override { saved.swap(GetDrawingStyleList()); }

    // The parsed document is a temporary that dies at the end of the ReadXML statement, so the
    // graphic has to hold its own values by then.
    static std::unique_ptr<TVectorGraphicDef> Graphic(const QByteArray& body)
    {
        auto graphic = std::make_unique<TVectorGraphicDef>();
        graphic->ReadXML(Parse("<vector_graphic width=\"100\" height=\"50\">" + body + "</vector_graphic>")
                             ->DocumentElement());
        return graphic;
    }

    TDrawingStyleList saved;
};

TEST_F(VectorGraphicTest, DemoStyleFileParsesAndCoversTheCalendarTags)
{
    QFile file(test::DemoDataPath("VPStyles.dat"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    TDrawingStyleList list;
    LoadDrawingStyles(list, *Parse(file.readAll()));
    const TDrawingStyle* standard = FindDrawingStyle(list, "standard");
    ASSERT_NE(standard, nullptr);
    std::vector<int> tags;
    // The three ranges make 28 tags: 1 to 8, 50 to 58, and 101 to 112 without 102. A line whose
    // tag has no style draws nothing, so a gap in the file would leave a gap in the calendar.
    for (int t = 1; t <= 8; ++t)
        tags.push_back(t);
    for (int t = 50; t <= 58; ++t)
        tags.push_back(t);
    // The grids draw no line of number 102.
    for (int t = 101; t <= 112; ++t) {
        if (t != 102)
            tags.push_back(t);
    }
    for (int tag : tags) {
        SCOPED_TRACE(tag);
        EXPECT_NE(FindStyleByTag(standard->Styles, tag), nullptr);
    }
    EXPECT_TRUE(standard->IsWhiteListed("wall calendar"));
    EXPECT_FALSE(standard->IsWhiteListed("Poster"));
}

TEST_F(VectorGraphicTest, StylesApplyByTagAndUnknownNodesAreSkipped)
{
    const TDrawingStyle* plain = FindDrawingStyle(GetDrawingStyleList(), "PLAIN");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->Styles.size(), 5u);
    EXPECT_TRUE(plain->IsWhiteListed("desk"));

    // Four nodes give three elements, as the circle is not a known one. Tag 99 has no style, which
    // leaves the text's Style null even after the name is set.
    auto graphic = Graphic("<line tag=\"1\" x1=\"0\" y1=\"0\" x2=\"10\" y2=\"0\"/><rect tag=\"3\"/>"
                           "<text tag=\"99\" text=\"Mo\"/><circle tag=\"1\"/>");
    ASSERT_EQ(graphic->Elements.size(), 3u);
    graphic->SetDrawingStyleName("Plain");
    EXPECT_NE(dynamic_cast<TLineStyle*>(graphic->Elements[0]->Style.get()), nullptr);
    EXPECT_NE(dynamic_cast<TRectStyle*>(graphic->Elements[1]->Style.get()), nullptr);
    EXPECT_EQ(graphic->Elements[2]->Style, nullptr);
    // The clone is the element's own.
    EXPECT_NE(graphic->Elements[0]->Style.get(), FindStyleByTag(plain->Styles, 1));

    // A node of another name leaves the graphic as it was.
    graphic->ReadXML(Parse("<vector_panel width=\"7\"/>")->DocumentElement());
    EXPECT_EQ(graphic->Elements.size(), 3u);
    EXPECT_FLOAT_EQ(graphic->Width, 100);
}

TEST_F(VectorGraphicTest, ColoursAndAlignmentsAsRead)
{
    const TDrawingStyle* plain = FindDrawingStyle(GetDrawingStyleList(), "Plain");
    const auto* rect = dynamic_cast<const TRectStyle*>(FindStyleByTag(plain->Styles, 3));
    ASSERT_NE(rect, nullptr);
    // Without an opacity level the colour's top byte is the alpha: a plain colour is clear.
    EXPECT_EQ(rect->ToArgb(uint32_t(rect->BrushColor)) >> 24, 0u);
    EXPECT_EQ(rect->ToArgb(uint32_t(rect->PenColor)), 0xFF000000u);
    const auto* left = dynamic_cast<const TFontStyle*>(FindStyleByTag(plain->Styles, 4));
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->Alignment, 2); // 0 reads as centre
    EXPECT_EQ(left->VerticalAlignment, 0);
    const auto* other = dynamic_cast<const TFontStyle*>(FindStyleByTag(plain->Styles, 5));
    // Written 2 and 3 are held as 1 and 2, one less than in the file. A written 0 does not follow
    // this: it is held as 2 for the horizontal and as 0 for the vertical alignment.
    EXPECT_EQ(other->Alignment, 1);
    EXPECT_EQ(other->VerticalAlignment, 2);
    // The opacity level 128 takes the place of the colour's own top byte, 0 here. Red sits in the
    // low byte of a stored colour, so 0x123456 comes out with its bytes reversed, as 0x563412.
    EXPECT_EQ(other->ToArgb(0x00123456) >> 24, 128u);
    EXPECT_EQ(other->ToArgb(0x00123456) & 0xFFFFFF, 0x563412u);
}

TEST_F(VectorGraphicTest, RendersALineAndNothingForZeroWidthOrMissingStyles)
{
    // Three level lines that differ in their style: tag 1 is 4 wide, tag 2 has width 0 and tag 42
    // has none. They lie 15 rows apart, so the wide line at y 25 cannot reach the pixels checked
    // at 10 and 40.
    auto graphic = Graphic("<line tag=\"1\" x1=\"0\" y1=\"25\" x2=\"100\" y2=\"25\"/>"
                           "<line tag=\"2\" x1=\"0\" y1=\"10\" x2=\"100\" y2=\"10\"/>"
                           "<line tag=\"42\" x1=\"0\" y1=\"40\" x2=\"100\" y2=\"40\"/>");
    graphic->SetDrawingStyleName("Plain");
    QImage image(100, 50, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        // The painter has to end before pixels are read, hence its own block.
        QPainter painter(&image);
        graphic->Draw(painter, 1, 1);
    }
    // Pen colour $FF0000FF: red in the low byte.
    EXPECT_EQ(image.pixelColor(50, 25), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(50, 10), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(50, 40), QColor(Qt::white));

    // A text in its box, in the style's colour.
    auto text = Graphic("<text tag=\"4\" left=\"0\" top=\"0\" width=\"100\" height=\"50\" text=\"MW\"/>");
    text->SetDrawingStyleName("Plain");
    text->SetFontName("Arial");
    text->SetFontSize(40);
    QImage canvas(100, 50, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        text->Draw(painter, 2.835, 1);
    }
    int dark = 0;
    // Counts pixels with a brightness below 100 of 255. More than 20 of the 5000 is enough, as the
    // exact glyph shapes and their smoothing depend on the installed fonts.
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x)
            dark += canvas.pixelColor(x, y).value() < 100 ? 1 : 0;
    EXPECT_GT(dark, 20);
}

TEST_F(VectorGraphicTest, WritingKeepsTheElementsAndTheirStyles)
{
    auto graphic = Graphic("<rect tag=\"3\" left=\"1.5\" top=\"2\" width=\"30\" height=\"20\"/>"
                           "<text tag=\"4\" left=\"0\" top=\"0\" width=\"10\" height=\"5\" text=\"Mär\"/>");
    graphic->SetDrawingStyleName("Plain");
    graphic->SetFontName("Arial");
    graphic->SetFontSize(10);
    TXMLDocument document;
    TXMLNode root = document.AddChild("panel");
    graphic->WriteXML(root);
    const QByteArray text = document.Save(false);
    EXPECT_TRUE(text.contains("drawing_style=\"Plain\"")) << text.constData();
    EXPECT_TRUE(text.contains("rect_style")) << text.constData();
    // The style's alignment 0 is held as 2 and written as 3, the same shift by one as on reading.
    EXPECT_TRUE(text.contains("alignment=\"3\"")) << text.constData();
    EXPECT_TRUE(text.contains("pdf_fontname=\"Arial\"")) << text.constData();

    TVectorGraphicDef copy;
    copy.ReadXML(root.FindChild("vector_graphic"));
    ASSERT_EQ(copy.Elements.size(), 2u);
    // Styles come only from the drawing style: none read back.
    EXPECT_EQ(copy.Elements[0]->Style, nullptr);
    const auto* rect = dynamic_cast<const TRectElement*>(copy.Elements[0].get());
    ASSERT_NE(rect, nullptr);
    EXPECT_FLOAT_EQ(rect->Left, 1.5f);
    EXPECT_EQ(dynamic_cast<const TTextElement*>(copy.Elements[1].get())->Text, QString::fromUtf8("Mär"));
}

TEST_F(VectorGraphicTest, PanelFontNameWithoutForceAndItsXml)
{
    TVectorPanelDef panel(nullptr);
    panel.SetVectorGraphic(Graphic("<text tag=\"4\"/>"));
    panel.SetFontName("Arial", true);
    // Without force a name that is already set stays, so Arial survives in the panel, its graphic
    // and the text element.
    panel.SetFontName("Courier New", false);
    EXPECT_EQ(panel.FontName, "Arial");
    EXPECT_EQ(panel.VectorGraphic->FontName, "Arial");
    EXPECT_EQ(dynamic_cast<TTextElement*>(panel.VectorGraphic->Elements[0].get())->FontName, "Arial");

    TVectorPanelDef empty(nullptr);
    TXMLDocument document;
    TXMLNode root = document.AddChild("print_def");
    empty.WriteXML(root, false);
    const TXMLNode node = root.FindChild("vector_panel_def");
    ASSERT_FALSE(node.IsNull());
    for (const char* name : {"grid_type", "fontname", "fontsize", "transfer_name_template", "xtci_transfer_name"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(node.HasAttribute(name));
    }
    EXPECT_FALSE(node.HasChildNodes());

    panel.GridType = "month";
    panel.TransferName = QString::fromUtf8("Kalender Jänner");
    // The size reaches the graphic too, so after the round trip both the panel and its graphic
    // must report 11.
    panel.SetFontSize(11, true);
    TXMLDocument second;
    TXMLNode parent = second.AddChild("print_def");
    panel.WriteXML(parent, false);
    TVectorPanelDef read(nullptr);
    int64_t version = 0;
    read.ReadXML(parent.FindChild("vector_panel_def"), version);
    EXPECT_EQ(read.GridType, "month");
    EXPECT_EQ(read.TransferName, panel.TransferName);
    EXPECT_EQ(read.FontSize, 11);
    ASSERT_TRUE(read.VectorGraphic);
    EXPECT_EQ(read.VectorGraphic->FontSize, 11);

    // A panel without a graphic draws nothing and reads none.
    TVectorPanelDef bare(nullptr);
    // Reads the node that the empty panel wrote above; its document still lives, so the node is
    // valid.
    bare.ReadXML(node, version);
    EXPECT_FALSE(bare.VectorGraphic);
}

TEST(PhotoProductPropertiesTest, OutputSizeByMode)
{
    TPhotoProductProperties properties;
    properties.OutputWidth = 300;
    properties.OutputHeight = 200;
    TPictureDef frame(nullptr);
    frame.HSize = 150;
    frame.VSize = 100;
    struct Case {
        uint8_t Mode;
        double Width, Height;
    };
    // Mode 1 passes on the given 30 x 20 and mode 2 takes the product's 300 x 200. Mode 3 scales
    // by product over frame: 300 / 150 and 200 / 100 are both 2, so 30 x 20 becomes 60 x 40.
    for (const Case& c : {Case{1, 30, 20}, Case{2, 300, 200}, Case{3, 60, 40}}) {
        SCOPED_TRACE(c.Mode);
        properties.DimensionCalculationMode = c.Mode;
        double width = 0, height = 0;
        properties.GetOutputSize(&frame, 30, 20, width, height);
        EXPECT_DOUBLE_EQ(width, c.Width);
        EXPECT_DOUBLE_EQ(height, c.Height);
    }
}

} // namespace
} // namespace woc
