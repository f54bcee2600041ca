// Reading another program's photo book definition: the layout attribute's two readings, the
// layout mode, the cover and the inner pages' photos, and a document of another kind.
#include "app/core/external_photobook_definition.h"

#include "foundation/xml/xml_dom.h"

#include <gtest/gtest.h>

namespace woc::test {
namespace {

// Feeds short XML texts to the photo book definition and compares the fields it holds afterwards.
// Read parses the bytes, loads a fresh definition and returns it by value; the document is gone by
// then, so the fields must hold their own data. A text that does not parse is reported with its
// XML, and the definition comes back as constructed, so the caller's comparisons still run. The
// table checks single readings, and the two tests after it check a refused root and what Clear
// resets.
TExternalPhotobookDefinition Read(const QByteArray& xml)
{
    const std::unique_ptr<TXMLDocument> document = TXMLDocument::Parse(xml);
    EXPECT_TRUE(document) << xml.constData();
    TExternalPhotobookDefinition definition;
    if (document)
        definition.LoadFromDocument(*document);
    return definition;
}

TEST(ExternalPhotobookDefinition, ParseTable)
{
    struct Case {
        const char* name;
        QByteArray xml;
        // Size is 0 for small, 1 for medium and 2 for large, and a numeric layout leaves it at 1.
        // Number is -1 when the attribute is a word or absent. Mode is 0 for static and 1
        // otherwise. These defaults come from loading: a refused root leaves 0, 0, 0 instead of 1,
        // -1, 1.
        int32_t size, number, mode;
        // A file element without a name keeps its place as an empty string. An upper-case FILE
        // before the first file is passed over, while File after it counts.
        QStringList inner;
        // Comes from a file element inside the cover; the name attribute of the cover itself does
        // not fill it.
        QString coverFile;
        // Bytes, because the mark EF BB BF goes in front only when the title leaves ASCII: "Lake"
        // stays bare.
        QByteArray coverText;
    };
    const Case cases[] = {
        {"layout number", R"(<photobook_generation layout="3"/>)", 1, 3, 1, {}, {}, {}},
        {"layout word", R"(<photobook_generation layout="large"/>)", 2, -1, 1, {}, {}, {}},
        {"small in any case", R"(<photobook_generation layout="SMALL"/>)", 0, -1, 1, {}, {}, {}},
        {"medium is the default size", R"(<photobook_generation layout="medium"/>)", 1, -1, 1, {}, {}, {}},
        // The program's integer reading: blanks in front and "$" hexadecimal.
        {"hex layout", R"(<photobook_generation layout=" $1A"/>)", 1, 26, 1, {}, {}, {}},
        {"no layout", R"(<photobook_generation/>)", 1, -1, 1, {}, {}, {}},
        {"static in lower case", R"(<photobook_generation layout_mode="static"/>)", 1, -1, 0, {}, {}, {}},
        {"empty mode is automatic", R"(<photobook_generation layout_mode=""/>)", 1, -1, 1, {}, {}, {}},
        {"other mode is automatic", R"(<photobook_generation layout_mode="Statics"/>)", 1, -1, 1, {}, {}, {}},
        {"root in any case", R"(<PHOTOBOOK_Generation layout_mode="Static"/>)", 1, -1, 0, {}, {}, {}},
        {"wrong root leaves the new object", R"(<photobook layout="3" layout_mode="auto" format_id="A"/>)", 0, 0, 0,
         {}, {}, {}},
        {"photos in order, other elements skipped",
         R"(<photobook_generation><inner_pages background="Paper.jpg"><note/><FILE name="before.jpg"/><file name="1.jpg"/>
              <page name="x.jpg"/><!-- c --><File name="2.jpg"/><file/><file name="3.jpg"/></inner_pages></photobook_generation>)",
         1, -1, 1, {"1.jpg", "2.jpg", "", "3.jpg"}, {}, {}},
        {"cover without children",
         R"(<photobook_generation><cover color="Red" name="c.jpg" cover_text="Lake"/></photobook_generation>)", 1, -1,
         1, {}, {}, "Lake"},
        {"cover photo is the first file",
         R"(<photobook_generation><cover><x/><file name="c1.jpg"/><file name="c2.jpg"/></cover></photobook_generation>)",
         1, -1, 1, {}, "c1.jpg", {}},
        {"title outside ASCII is marked UTF-8",
         QByteArray(R"(<photobook_generation><cover cover_text="Sommer am Seeufer )") + "\xC3\xA4" + R"("/></photobook_generation>)",
         1, -1, 1, {}, {}, QByteArray("\xEF\xBB\xBFSommer am Seeufer \xC3\xA4")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TExternalPhotobookDefinition d = Read(c.xml);
        EXPECT_EQ(d.LayoutSize, c.size);
        EXPECT_EQ(d.LayoutNumber, c.number);
        EXPECT_EQ(d.LayoutMode, c.mode);
        EXPECT_EQ(d.InnerFiles, c.inner);
        EXPECT_EQ(d.CoverFile, c.coverFile);
        EXPECT_EQ(d.CoverText, c.coverText);
    }
}

TEST(ExternalPhotobookDefinition, WrongRootLeavesEverythingEmpty)
{
    // The same attributes and elements would fill these fields under the right root, so empty
    // fields show that the root alone decides.
    const TExternalPhotobookDefinition d = Read(
        R"(<book format_id="Books.A4" deco_effect_id="Oval"><cover color="Red"><file name="c.jpg"/></cover>
             <inner_pages background="P.jpg"><file name="1.jpg"/></inner_pages></book>)");
    EXPECT_TRUE(d.FormatId.isEmpty());
    EXPECT_TRUE(d.DecoEffectId.isEmpty());
    EXPECT_TRUE(d.CoverColor.isEmpty());
    EXPECT_TRUE(d.CoverFile.isEmpty());
    EXPECT_TRUE(d.InnerBackground.isEmpty());
    EXPECT_TRUE(d.InnerFiles.isEmpty());
}

TEST(ExternalPhotobookDefinition, ClearKeepsTheLayoutNumber)
{
    // Static gives mode 0, so the 1 expected below can only come from Clear.
    TExternalPhotobookDefinition d = Read(
        R"(<photobook_generation format_id="Books.A4" layout="7" layout_mode="Static"><cover color="Red"/>
             <inner_pages><file name="1.jpg"/></inner_pages></photobook_generation>)");
    // Stops here unless 7 was really read, since the check after Clear would otherwise say nothing
    // about keeping it.
    ASSERT_EQ(d.LayoutNumber, 7);
    d.Clear();
    EXPECT_EQ(d.LayoutNumber, 7);
    EXPECT_EQ(d.LayoutSize, 1);
    EXPECT_EQ(d.LayoutMode, 1);
    EXPECT_TRUE(d.FormatId.isEmpty());
    EXPECT_TRUE(d.CoverColor.isEmpty());
    EXPECT_TRUE(d.InnerFiles.isEmpty());
}

} // namespace
} // namespace woc::test
