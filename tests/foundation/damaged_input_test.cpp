// Inputs that once made the readers allocate gigabytes or work for seconds (tests/fixtures/
// damaged-input): each is refused with the reader's own error, and valid input is untouched.
#include "foundation/resources/ec_picture.h"
#include "foundation/text/utf8_text.h"
#include "foundation/xml/xml_doc.h"
#include "foundation/xml/xml_dom.h"

#include "common/test_util.h"
#include "png_builder.h"

#include <gtest/gtest.h>

#include <QFile>

namespace woc {
namespace {

QByteArray Fixture(const QString& name)
{
    QFile file(test::FixturePath(QStringLiteral("damaged-input/") + name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(name);
    return file.readAll();
}

// <root> with `levels` masters, each holding `fanOut` links to the next, and one link to the first.
QByteArray FanOutDocument(int levels, int fanOut)
{
    QByteArray xml = "<root>";
    for (int level = 0; level < levels; ++level) {
        xml += "<master mid=\"m" + QByteArray::number(level) + "\" orgname=\"e" + QByteArray::number(level) + "\">";
        for (int i = 0; i < fanOut && level + 1 < levels; ++i)
            xml += "<link mref=\"m" + QByteArray::number(level + 1) + "\"/>";
        if (level + 1 == levels)
            xml += "<leaf/>";
        xml += "</master>";
    }
    return xml + "<link mref=\"m0\"/></root>";
}

int CountElements(const TXMLNode& node, const QByteArray& name)
{
    int count = node.IsElement() && node.NodeName() == name ? 1 : 0;
    for (TXMLNode c = node.FirstChild(); c; c = c.NextSibling())
        count += CountElements(c, name);
    return count;
}

TEST(DamagedInput, MasterLinksThatFanOutAreRefusedAndNothingIsHalfResolved)
{
    const std::unique_ptr<TXMLDocument> document = TXMLDocument::Parse(Fixture("xml-master-links-fanout-16.xml"));
    const QByteArray before = document->Save(false);
    try {
        ResolveMasterLinks(document->DocumentElement());
        FAIL() << "the fan-out was resolved";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), kMasterLinksTooLarge);
    }
    EXPECT_EQ(document->Save(false), before);
}

TEST(DamagedInput, MasterLinksWithinTheBudgetStillResolve)
{
    // A fan-out of two over ten levels: a few thousand copied nodes.
    const std::unique_ptr<TXMLDocument> document = TXMLDocument::Parse(FanOutDocument(10, 2));
    ResolveMasterLinks(document->DocumentElement());
    // The masters resolve too: m<k> ends with 2^(9-k) leaves, and the top link copies m0.
    EXPECT_EQ(CountElements(document->DocumentElement(), "leaf"), 1023 + 512);
    EXPECT_EQ(CountElements(document->DocumentElement(), "link"), 0);
}

TEST(DamagedInput, FormatterRefusesWidthsAboveTheCap)
{
    const TVarRecArray args = {42, 3.5, QByteArray("a"), QStringLiteral("b"), int64_t(5), QStringLiteral("text"), 2.25};
    EXPECT_THROW(FormatUtf8(Fixture("format-huge-width.txt"), args), EFormatError);

    struct Case {
        const char* format;
        TVarRecArray args;
        bool refused;
    };
    const Case cases[] = {
        {"%4096d", {1}, false},
        {"%4097d", {1}, true},
        {"%-4097s", {QStringLiteral("x")}, true},
        {"%.4097f", {1.5}, true},
        {"%.99999999d", {7}, true},
        {"%*d", {100000, 1}, true},
        {"%*d", {12, 1}, false},
        {"%4097:s", {QStringLiteral("x")}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        if (c.refused) {
            EXPECT_THROW(FormatUtf8(c.format, c.args), EFormatError);
        } else {
            QByteArray text;
            EXPECT_NO_THROW(text = FormatUtf8(c.format, c.args));
            EXPECT_GE(text.size(), 12);
        }
    }
    EXPECT_EQ(FormatUtf8("%4096d", {1}).size(), 4096);
}

TEST(DamagedInput, PngChunkRunningPastTheEndIsRefusedBeforeDecoding)
{
    TPNGObjectEx png;
    EXPECT_FALSE(png.LoadFromData(Fixture("png-text-chunk-past-end.png")));
    EXPECT_TRUE(png.IsEmpty());
    TECPicture picture;
    picture.LoadFromData(Fixture("png-text-chunk-past-end.png"));
    EXPECT_EQ(picture.Kind(), TECGraphicKind::PNG);
    EXPECT_TRUE(picture.IsEmpty());

    // The same damage behind the image data is refused too; a whole text chunk there is fine.
    const QByteArray rows("\x10\x20\x30\x40", 4);
    QByteArray valid = test::MakePNG(2, 2, 0, rows);
    QByteArray withText = valid;
    const QByteArray end = valid.right(12); // IEND
    withText.chop(12);
    test::AppendPNGChunk(withText, "tEXt", QByteArray("Comment\0after", 13));
    QByteArray damaged = withText;
    withText += end;
    damaged += QByteArray("\x70\x00\x00\x00tEXtabc", 11);
    EXPECT_TRUE(png.LoadFromData(withText));
    EXPECT_EQ(png.Width(), 2);
    EXPECT_FALSE(png.LoadFromData(damaged));
}

} // namespace
} // namespace woc
