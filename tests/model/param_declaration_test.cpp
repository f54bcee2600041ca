// Document parameter declarations, the font-use record, shared decoration pictures and
// clipping a photo to its frame.

#include "foundation/xml/xml_doc.h"
#include "imaging/fonts/woc_font.h"
#include "model/elements/deco_def.h"
#include "model/elements/param_declaration.h"
#include "model/pages/print_def.h"

#include <gtest/gtest.h>

namespace woc {
namespace {

TEST(ParamDeclaration, ReadsFromTheFirstParamAndRoundTrips)
{
    const auto doc = TXMLDocument::Parse(
        "<param_declarations><note/>"
        "<param dispname='Start month' name='StartMonth' default_value='1' target='currentpage' format='MMMM'/>"
        "<param name='Year' is_ui_param='false'/>"
        "<param name='Colour' target='SELECTEDELEMENTS'/></param_declarations>");
    TParamDeclarationList list;
    // The note element is passed over, so three parameters remain. Target names are matched
    // without regard to case, an Id missing from the file becomes -1, and is_ui_param counts as
    // true when absent: three parameters less Year give two.
    list.ReadFrom(doc->DocumentElement());
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.GetItem(0)->Target, ptCurrentPage);
    EXPECT_EQ(list.GetItem(0)->Id, -1);
    EXPECT_EQ(list.GetItem(2)->Target, ptSelectedElements);
    EXPECT_EQ(list.CountUIParams(), 2);
    EXPECT_EQ(list.FindByName("startmonth"), list.GetItem(0));
    EXPECT_EQ(list.FindByName("Missing"), nullptr);
    list.GetItem(1)->Id = 2;
    EXPECT_EQ(list.FindById(2), list.GetItem(1));

    TXMLDocument out;
    TXMLNode node = out.AddChild("param_declarations");
    // On writing, the target gets its standard spelling and is_ui_param is spelled out even when
    // true, while a target or display name that was not set is left out.
    list.WriteTo(node);
    ASSERT_EQ(node.ChildCount(), 3);
    const TXMLNode first = node.Child(0);
    EXPECT_EQ(first.GetAttribute("target"), QStringLiteral("CurrentPage"));
    EXPECT_EQ(first.GetAttribute("is_ui_param"), QStringLiteral("true"));
    const TXMLNode second = node.Child(1);
    EXPECT_EQ(second.GetAttribute("is_ui_param"), QStringLiteral("false"));
    EXPECT_FALSE(second.HasAttribute("target"));
    EXPECT_FALSE(second.HasAttribute("dispname"));

    TParamDeclarationList again;
    again.ReadFrom(node);
    ASSERT_EQ(again.Count(), 3);
    EXPECT_EQ(again.GetItem(0)->Format, QByteArray("MMMM"));
    EXPECT_EQ(again.GetItem(0)->DisplayName, QByteArray("Start month"));
    EXPECT_FALSE(again.GetItem(1)->IsUIParam);
    EXPECT_THROW(again.GetItem(3), std::out_of_range);
}

TEST(UsedFontAttr, MergesBoldAndItalic)
{
    TWOCFont bold;
    bold.SetStyle(fsBold);
    TWOCFont italic;
    italic.SetStyle(fsItalic | fsUnderline);
    TUsedFontAttr attr(&bold);
    EXPECT_TRUE(attr.Bold);
    EXPECT_FALSE(attr.Italic);
    // Merging null changes nothing. Merging the italic font adds its flag without clearing the
    // bold one already recorded, so the record collects the styles of the fonts merged into it.
    attr.Merge(nullptr);
    attr.Merge(&italic);
    EXPECT_TRUE(attr.Bold);
    EXPECT_TRUE(attr.Italic);
}

TEST(DecoDef, CopiesShareTheDecodedPicture)
{
    // Declared outside the block so that it outlives the source. The shared pointer keeps the
    // decoded image alive after that, without a second copy of the pixels.
    auto copy = std::make_unique<TDecoDef>(nullptr);
    {
        TDecoDef source(nullptr);
        source.SetPicture(std::make_shared<QImage>(4, 4, QImage::Format_ARGB32));
        copy->Assign(&source, 0);
        EXPECT_EQ(copy->Picture, source.Picture);
    }
    // The source is gone; the copy's picture lives on.
    ASSERT_TRUE(copy->Picture);
    EXPECT_EQ(copy->Picture->width(), 4);
    // Two decorations copied from a page: the page's copy shares them too.
    TPrintDef page(nullptr);
    page.InsertDecoration(std::move(copy), -1);
    TPrintDef other(nullptr);
    other.Assign(&page, 0);
    EXPECT_EQ(other.Decorations.GetItem(0)->Picture, page.Decorations.GetItem(0)->Picture);
}

TEST(ClipPhotoToArea, MovesOnlyTheEdgesOutside)
{
    TPrintDef area(nullptr);
    area.HSize = 100;
    area.VSize = 50;
    TPhotoDef& photo = *area.Photo;
    // The photo runs from 55 - 55 = 0 to 110 in an area 100 wide. The right edge is drawn in to
    // 100 and the left one stays, giving width 100 and centre 50.
    photo.HCenter = 55;
    photo.VCenter = 25;
    photo.HSize = 110;
    photo.VSize = 50;
    ClipPhotoToArea(&photo);
    EXPECT_DOUBLE_EQ(photo.HSize, 100);
    EXPECT_DOUBLE_EQ(photo.HCenter, 50);
    EXPECT_DOUBLE_EQ(photo.VSize, 50);

    photo.HCenter = 40;
    photo.VCenter = 20;
    // Left edge at 40 - 45.002 = -5.002 and top at 20 - 30 = -10, both moved to 0. The bottom at
    // 50 already meets the area's edge and stays, so the height becomes 50.
    photo.HSize = 90.004;
    photo.VSize = 60;
    ClipPhotoToArea(&photo);
    EXPECT_DOUBLE_EQ(photo.HCenter - photo.HSize / 2, 0);
    EXPECT_DOUBLE_EQ(photo.VCenter - photo.VSize / 2, 0);
    EXPECT_DOUBLE_EQ(photo.VSize, 50);
    ClipPhotoToArea(nullptr);
}

TEST(TransferSwitches, AreProcessWide)
{
    EXPECT_FALSE(GetTransferExifData());
    SetTransferExifData(true);
    SetAbortOrderOnExifCorruption(true);
    EXPECT_TRUE(GetTransferExifData());
    EXPECT_TRUE(GetAbortOrderOnExifCorruption());
    // Back to false for both, since the switches would carry over into later tests.
    SetTransferExifData(false);
    SetAbortOrderOnExifCorruption(false);
}

} // namespace
} // namespace woc
