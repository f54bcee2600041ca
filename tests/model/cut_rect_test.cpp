// Cut rectangles: type names, XML and the net area inside a print area.

#include "foundation/errors/woc_error.h"
#include "foundation/xml/xml_dom.h"
#include "foundation/errors/woc_error.h"
#include "model/pages/cut_rect.h"
#include "model/pages/print_def.h"

#include <gtest/gtest.h>

namespace woc {
namespace {

// Checks cut rectangles: the bounds they leave inside a print area, the names of their types, and
// reading and writing them as XML. MakeArea() and MakeCut() supply the inputs, and the bounds test
// runs them through a table of single pages, double pages and covers with or without a spine. The
// XML tests write a rectangle, read it back, and cover missing attributes and an unknown type.
std::unique_ptr<TPrintDef> MakeArea(double width, double height, int32_t tag)
{
    auto area = std::make_unique<TPrintDef>(nullptr);
    area->HSize = width;
    area->VSize = height;
    area->Tag = tag;
    return area;
}

// Arguments go left, right, top, bottom, while GetBounds() returns left, top, right, bottom.
TCutRect MakeCut(uint8_t type, float left, float right, float top, float bottom)
{
    TCutRect rect(type);
    rect.CutLeft = left;
    rect.CutRight = right;
    rect.CutTop = top;
    rect.CutBottom = bottom;
    return rect;
}

TEST(CutRect, BoundsInsideAPrintArea)
{
    struct Case {
        const char* name;
        double width, height;
        int32_t tag;
        TCutRect rect;
        bool withSpine;
        TCutRect spine;
        double left, top, right, bottom;
    };
    // On a double page each half is 300 wide, so the right half gives 300 + 5 to 600 - 5. With a
    // spine, its left and right cuts of 300 leave 20 of 620: the front runs from 320 + 10 to 610,
    // the back from 10 to 300 - 10. A spine without cuts takes no room, so the front starts at the
    // middle, 310 + 10.
    const Case cases[] = {
        {"inner right of a double page", 600, 300, 4, MakeCut(ctInnerRight, 5, 5, 5, 5), false,
         TCutRect(ctCoverSpine), 305, 5, 595, 295},
        {"inner left of a double page", 600, 300, 4, MakeCut(ctInnerLeft, 5, 5, 5, 5), false, TCutRect(ctCoverSpine),
         5, 5, 295, 295},
        {"front cover beside a 20 mm spine", 620, 300, 4, MakeCut(ctCoverFront, 10, 10, 10, 10), true,
         MakeCut(ctCoverSpine, 300, 300, 0, 0), 330, 10, 610, 290},
        {"back cover beside a 20 mm spine", 620, 300, 4, MakeCut(ctCoverBack, 10, 10, 10, 10), true,
         MakeCut(ctCoverSpine, 300, 300, 0, 0), 10, 10, 290, 290},
        {"spine without cuts changes nothing", 620, 300, 4, MakeCut(ctCoverFront, 10, 10, 10, 10), true,
         TCutRect(ctCoverSpine), 320, 10, 610, 290},
        {"single page", 200, 300, 1, MakeCut(ctInnerRight, 1, 2, 3, 4), false, TCutRect(ctCoverSpine), 1, 3, 198,
         296},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto area = MakeArea(c.width, c.height, c.tag);
        // None of the cases expects -1, so a value that was not written shows up.
        double left = -1, top = -1, right = -1, bottom = -1;
        c.rect.GetBounds(area.get(), c.withSpine ? &c.spine : nullptr, left, top, right, bottom);
        EXPECT_DOUBLE_EQ(left, c.left);
        EXPECT_DOUBLE_EQ(top, c.top);
        EXPECT_DOUBLE_EQ(right, c.right);
        EXPECT_DOUBLE_EQ(bottom, c.bottom);
    }

    // Without a print area the outputs keep the values they had.
    double left = 7, top = 7, right = 7, bottom = 7;
    MakeCut(ctInnerLeft, 1, 1, 1, 1).GetBounds(nullptr, nullptr, left, top, right, bottom);
    EXPECT_EQ(left, 7);
    EXPECT_EQ(bottom, 7);
}

TEST(CutRect, TypeNamesAreCaseSensitive)
{
    uint8_t type = 99;
    EXPECT_TRUE(ParseCutType("cover_spine", type));
    EXPECT_EQ(type, ctCoverSpine);
    EXPECT_FALSE(ParseCutType("Cover_Spine", type));
    EXPECT_FALSE(ParseCutType("", type));
    EXPECT_EQ(CutTypeName(ctInnerRight), QByteArray("inner_right"));
    EXPECT_EQ(CutTypeName(5), QByteArray());
}

TEST(CutRect, XmlRoundTripWritesUnroundedDigits)
{
    TXMLDocument doc;
    TXMLNode root = doc.AddChild("print_def");
    TCutRect rect = MakeCut(ctInnerLeft, 12.3f, 0, 2.5f, 0);
    rect.ToXML(root);
    const TXMLNode node = root.FindChild("cut_area");
    ASSERT_FALSE(node.IsNull());
    EXPECT_EQ(node.GetAttribute("type"), QStringLiteral("inner_left"));
    // A float cannot hold 12.3 exactly; the nearest value is written with 15 significant digits,
    // which is enough to read back the same float below.
    EXPECT_EQ(node.GetAttribute("cut_left"), QStringLiteral("12.3000001907349"));
    EXPECT_EQ(node.GetAttribute("cut_right"), QStringLiteral("0"));
    EXPECT_EQ(node.GetAttribute("cut_top"), QStringLiteral("2.5"));

    TCutRect read(ctCoverFront);
    read.FromXML(node);
    EXPECT_EQ(read.CutType, ctInnerLeft);
    EXPECT_EQ(read.CutLeft, 12.3f);
    EXPECT_EQ(read.CutTop, 2.5f);

    // Readers take a comma as decimal separator too.
    TXMLNode comma = root.AddChild("cut_area");
    comma.SetAttribute("type", QStringLiteral("cover_back"));
    comma.SetAttribute("cut_bottom", QStringLiteral("3,75"));
    read.FromXML(comma);
    EXPECT_EQ(read.CutType, ctCoverBack);
    EXPECT_EQ(read.CutBottom, 3.75f);
    // The same object held 12.3 from the previous read, so this shows that a missing attribute
    // resets the field to 0.
    EXPECT_EQ(read.CutLeft, 0.0f);
}

TEST(CutRect, UnknownTypeFails)
{
    TXMLDocument doc;
    TXMLNode node = doc.AddChild("cut_area");
    node.SetAttribute("type", QStringLiteral("Inner_Left"));
    TCutRect rect(ctInnerRight);
    try {
        rect.FromXML(node);
        FAIL() << "no exception";
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Code(), kErrorGeneral);
        EXPECT_EQ(e.Error().SourceTag, QByteArray("TCutRect.FromXML"));
        EXPECT_TRUE(e.Error().Detail.contains("Unknown Cuttype Inner_Left")) << e.Error().Detail.constData();
    }
    // A failed read leaves the type as it was.
    EXPECT_EQ(rect.CutType, ctInnerRight);
}

TEST(CutRect, CloneCopiesEveryField)
{
    TCutRect rect = MakeCut(ctCoverSpine, 1, 2, 3, 4);
    const auto copy = rect.Clone();
    EXPECT_EQ(copy->CutType, ctCoverSpine);
    EXPECT_EQ(copy->CutLeft, 1.0f);
    EXPECT_EQ(copy->CutRight, 2.0f);
    EXPECT_EQ(copy->CutTop, 3.0f);
    EXPECT_EQ(copy->CutBottom, 4.0f);
}

} // namespace
} // namespace woc
