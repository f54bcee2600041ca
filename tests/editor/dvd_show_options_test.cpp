// The DVD show's options file and the theme page's editor data: reading the options, writing and
// reading the "editor_data" node, the parameter list and the theme's style reaching the show.

#include "common/test_util.h"
#include "editor/photobook/dvd_show_options.h"
#include "foundation/files/path_macros.h"
#include "foundation/xml/xml_doc.h"
#include "foundation/xml/xml_dom.h"
#include "model/documents/dvd_show_document.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <exception>

namespace woc {
namespace {

// Checks how DVD show options become editor data and reach a show. One test parses inline XML
// through the helper below, while the others mostly read the demo options file, whose themes,
// transitions and effects then feed the theme page's editor data. Setting a parameter there can
// load a style into the show document, and writing and reading the XML node must bring the same
// values back, apart from rounded times. The fixture's path macro has to be registered before a
// test body runs, because the file names start with it.
std::unique_ptr<TXMLDocument> Parse(const char* text)
{
    std::unique_ptr<TXMLDocument> document = TXMLDocument::Parse(QByteArray(text));
    EXPECT_TRUE(document);
    return document;
}

class DVDShowOptionsTest : public testing::Test {
protected:
    // The options file and the style files are named with {Data}, so it must point at the demo
    // data before each test; TearDown clears the macros so that none carries over into another
    // test.
    void SetUp() override
    {
        QString folder;
        RegisterPathMacro(folder, QStringLiteral("{Data}"), test::DemoDataPath());
    }
    void TearDown() override { ClearPathMacros(); }
};

TEST_F(DVDShowOptionsTest, ParsesParametersAndOptionsInFileOrderIgnoringOtherChildren)
{
    // Parameters are picked by element name, so comment_like is skipped although it has an
    // internal_name. Inside a parameter the element name does not matter: "anything" and "choice"
    // both count as options.
    const auto xml = Parse(R"(<?xml version="1.0"?>
<DVDShowOptions>
  <comment_like internal_name="NotAParameter"/>
  <parameter internal_name="Theme" dispname="Theme" default="B">
    <option internal_name="A" dispname="Alpha" dispavi="{Data}\a.webm" stillImage="{Data}\a.png"
            style="{Data}\a.xml"/>
    <anything internal_name="B"/>
  </parameter>
  <parameter internal_name="Effect">
    <choice internal_name="K" warning="careful"/>
  </parameter>
</DVDShowOptions>)");
    const TDVDShowOptions options = ParseDVDShowOptions(xml->DocumentNode(), false);
    // The size is asserted, not just expected, because the lines below index into the list.
    ASSERT_EQ(options.size(), 2u);
    EXPECT_EQ(options[0].InternalName, "Theme");
    EXPECT_EQ(options[0].Default, "B");
    ASSERT_EQ(options[0].Options.size(), 2u);
    const TDVDOption& a = options[0].Options[0];
    EXPECT_EQ(a.InternalName, "A");
    EXPECT_EQ(a.DispName, "Alpha");
    // Paths keep the macro as written in the file; parsing does not expand it.
    EXPECT_EQ(a.DispAvi, "{Data}\\a.webm");
    EXPECT_EQ(a.StillImage, "{Data}\\a.png");
    EXPECT_EQ(a.Style, "{Data}\\a.xml");
    EXPECT_TRUE(a.Warning.isEmpty());
    // Missing attributes read as empty.
    const TDVDOption& b = options[0].Options[1];
    EXPECT_EQ(b.InternalName, "B");
    EXPECT_TRUE(b.DispName.isEmpty() && b.DispAvi.isEmpty() && b.StillImage.isEmpty() && b.Style.isEmpty());
    EXPECT_TRUE(options[1].DispName.isEmpty());
    EXPECT_TRUE(options[1].Default.isEmpty());
    EXPECT_EQ(options[1].Options[0].Warning, "careful");

    // The language texts give the data object's display names: none stored gives empty.
    EXPECT_TRUE(ParseDVDShowOptions(xml->DocumentNode(), true)[0].Options[0].DispName.isEmpty());
    // No options element: no parameters.
    EXPECT_TRUE(ParseDVDShowOptions(Parse("<other/>")->DocumentNode(), false).empty());
}

TEST_F(DVDShowOptionsTest, DemoOptionsFileNamesThemesTransitionsAndAnEffectWithAWarning)
{
    const TDVDShowOptions options = ReadDVDShowOptions(QString::fromLatin1(kDVDShowOptionsFile), false);
    ASSERT_EQ(options.size(), 3u);
    EXPECT_EQ(options[0].InternalName, "Theme");
    EXPECT_EQ(options[1].InternalName, "TransitionStyle");
    EXPECT_EQ(options[2].InternalName, "Effect");
    bool warned = false;
    for (const TDVDOption& effect : options[2].Options)
        warned = warned || !effect.Warning.isEmpty();
    EXPECT_TRUE(warned);
    // Every theme's style file is there and readable.
    for (const TDVDOption& theme : options[0].Options) {
        // A new document for each theme, so that times loaded from one style cannot pass for those
        // of the next.
        TDVDShowDocument show;
        EXPECT_NO_THROW(show.LoadStyle(theme.Style)) << theme.Style.toStdString();
        EXPECT_GT(show.ImageTime, 0);
    }
    // A missing file throws, unlike a readable document without an options element, which gives an
    // empty list.
    EXPECT_ANY_THROW(ReadDVDShowOptions(QStringLiteral("{Data}\\NoSuchOptions.dat"), false));
}

TEST_F(DVDShowOptionsTest, PreviewImagePathCutsTheExtensionElseADriveColon)
{
    // Without an extension the cut falls at the drive colon, so "C:\Shows\Summer" gives "C-files".
    // A dot in a folder name, as in "/home/u.v/Summer", is no extension, and an empty name stays
    // empty instead of becoming "-files".
    const struct {
        const char* file;
        const char* expected;
    } cases[] = {
        {"D:\\Shows\\Summer.xyz", "D:\\Shows\\Summer-files"},
        {"C:\\Shows\\Summer", "C-files"},
        {"/home/u/Shows/Summer.pbf", "/home/u/Shows/Summer-files"},
        {"/home/u.v/Summer", "/home/u.v/Summer-files"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PreviewImagePathFor(QString::fromUtf8(c.file)), QString::fromUtf8(c.expected)) << c.file;
}

TEST_F(DVDShowOptionsTest, SetParamKeepsOneEntryAtTheEndAndTheThemeStyleReachesTheShow)
{
    TDVDThemeEditorData data(ReadDVDShowOptions(QString::fromLatin1(kDVDShowOptionsFile), false));
    TDVDShowDocument show;
    // The theme's style is loaded into this document, so it is set before the first SetParam.
    data.Document = &show;
    data.SetParam(QStringLiteral("Theme"), "Lively");
    data.SetParam(QStringLiteral("Effect"), "None");
    // Setting Theme again drops its first entry and appends the new one: Theme, Effect becomes
    // Effect, Theme.
    data.SetParam(QStringLiteral("Theme"), "Classic");
    ASSERT_EQ(data.Params.size(), 2u);
    EXPECT_EQ(data.Params[0].first, "Effect");
    EXPECT_EQ(data.Params[1].first, "Theme");
    EXPECT_EQ(data.Params[1].second, "Classic");
    EXPECT_TRUE(data.HasParam(QStringLiteral("Theme")));
    // Parameter names are compared with case.
    EXPECT_FALSE(data.HasParam(QStringLiteral("theme")));
    // The last theme's style file: Classic blends 1.5 s and shows each picture 4 s.
    EXPECT_EQ(show.BlendTime, 15000);
    // Times count ten-thousandths of a second, so 4 s is 40000.
    EXPECT_EQ(show.ImageTime, 40000);
    EXPECT_EQ(show.MaxImages, 300);
    EXPECT_TRUE(show.StyleFile.endsWith(QStringLiteral("DVDShowClassic.xml")));
    // Only "Theme" applies a style.
    data.SetParam(QStringLiteral("Effect"), "Lively");
    // Lively is also the name of a theme, but as the value of Effect it must leave the Classic
    // times alone.
    EXPECT_EQ(show.ImageTime, 40000);
    EXPECT_EQ(data.GetStyleForValue("Lively"), "{Data}\\Documents\\DVDShowLively.xml");
    EXPECT_TRUE(data.GetStyleForValue("Unknown").isEmpty());
}

TEST_F(DVDShowOptionsTest, EditorDataRoundTripRoundsTimesAndOmitsEmptyValues)
{
    TDVDThemeEditorData data(ReadDVDShowOptions(QString::fromLatin1(kDVDShowOptionsFile), false));
    // The file name is asked for through a callback; the preview path written with the theme is
    // derived from it.
    data.DocumentFile = [] { return QStringLiteral("D:\\Shows\\Summer.xyz"); };
    data.Title = QStringLiteral("Sommer am Meer");
    data.Author = QStringLiteral("Zoë");
    data.TimePerImage = 45670; // 4.567 s
    data.TransitionTime = 0;
    // Filled directly instead of through SetParam, so no style is loaded and Document can stay
    // unset. No option has the value Jazz, yet the entry must survive the round trip.
    data.Params = {{QStringLiteral("Theme"), "Lively"}, {QStringLiteral("Music"), "Jazz"}};

    TXMLDocument document;
    const TXMLNode page = document.AddChild("page_def");
    // WriteXML gets the parent and adds the editor_data node itself, whereas ReadXML below is
    // given that node.
    data.WriteXML(page);
    const TXMLNode node = page.FindChild("editor_data");
    ASSERT_FALSE(node.IsNull());
    // 45670 is 4.567 s, written with two decimals as 4.57.
    EXPECT_EQ(node.GetAttribute("timePerImage"), "4.57");
    // Zero times and empty texts are left out, and reading turns the missing attributes back into
    // zero and empty.
    EXPECT_FALSE(node.HasAttribute("transitionTime"));
    EXPECT_FALSE(node.HasAttribute("subtitle"));
    EXPECT_EQ(node.GetAttribute("author"), QStringLiteral("Zoë"));
    ASSERT_EQ(node.ChildCount(), 2);
    const TXMLNode theme = node.Child(0);
    EXPECT_EQ(theme.GetAttribute("name"), "Theme");
    EXPECT_EQ(theme.GetAttribute("value"), "Lively");
    EXPECT_EQ(theme.GetAttribute("style"), "{Data}\\Documents\\DVDShowLively.xml");
    EXPECT_EQ(theme.GetAttribute("previewImagePath"), "D:\\Shows\\Summer-files");
    // A value no option has: no style attribute.
    EXPECT_FALSE(node.Child(1).HasAttribute("style"));

    // Read back: unknown children ignored, times kept with four decimals.
    page.FindChild("editor_data").AddChild("unknown").SetAttribute("name", QStringLiteral("x"));
    // Built without any options, since names and values come from the XML alone.
    TDVDThemeEditorData read(TDVDShowOptions{});
    read.ReadXML(node, 11000);
    EXPECT_EQ(read.Title, data.Title);
    EXPECT_EQ(read.Author, data.Author);
    EXPECT_TRUE(read.Subtitle.isEmpty());
    // The rounding is not undone: 4.57 s reads back as 45700, not 45670.
    EXPECT_EQ(read.TimePerImage, 45700);
    EXPECT_EQ(read.TransitionTime, 0);
    // Compares the order too, and shows that the unknown child was skipped despite its name
    // attribute.
    EXPECT_EQ(read.Params, data.Params);

    // Without a product being edited there is no preview path.
    TDVDThemeEditorData none(TDVDShowOptions{});
    // An empty file name gives an empty preview path, and the attribute is then omitted.
    none.DocumentFile = [] { return QString(); };
    none.Params = {{QStringLiteral("Theme"), "Classic"}};
    TXMLDocument other;
    const TXMLNode otherPage = other.AddChild("page_def");
    none.WriteXML(otherPage);
    const TXMLNode bare = otherPage.FindChild("editor_data");
    // Nothing but Params was filled, so the node carries no attributes, yet it is still written
    // with its parameter child.
    EXPECT_EQ(bare.AttributeCount(), 0);
    EXPECT_FALSE(bare.Child(0).HasAttribute("previewImagePath"));
}

} // namespace
} // namespace woc
