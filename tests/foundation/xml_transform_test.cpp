// The XSL transformation of one file into another: how the inputs are decoded, what the result
// file holds, which failures name the file, and that a style sheet reaches nothing but its source.
#include "foundation/errors/woc_error.h"
#include "foundation/xml/xml_doc.h"
#include "foundation/xml/xml_dom.h"
#include "common/test_util.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace woc;

namespace {

// Gives the tests a result they can compare byte for byte: the sheet copies the `v` attribute of
// the source's root `a` into an `out` element. It asks for ISO-8859-1 output, yet the tests expect
// UTF-8 with a mark, so they also pin down that the sheet's encoding does not reach the result
// file.
const QByteArray kCopySheet = "<?xml version=\"1.0\"?>\n"
                              "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                              "<xsl:output method=\"xml\" encoding=\"ISO-8859-1\"/>"
                              "<xsl:template match=\"/\"><out><xsl:value-of select=\"/a/@v\"/></out></xsl:template>"
                              "</xsl:stylesheet>";

class XmlTransformTest : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    // A failed ASSERT_TRUE returns only from this helper, not from the calling test, which goes on
    // with the file missing. Opening with WriteOnly truncates, so a name can be written again, and
    // the local QFile closes on return, so the bytes are on disk before a transformation reads
    // them.
    void Write(const QString& name, const QByteArray& bytes) const
    {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray Read(const QString& name) const
    {
        QFile file(Path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // The failure text of a transformation that must fail, empty when it did not.
    QString Failure(const QByteArray& sheet)
    {
        Write("source.xml", "<a v=\"x\"/>");
        Write("sheet.xsl", sheet);
        // Catches std::exception rather than EWOCException, so a failure of another standard type
        // also counts. An exception with an empty text would look like success to the callers.
        try {
            TransformXmlFile(Path("source.xml"), Path("sheet.xsl"), Path("out.xml"));
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }
    // GoogleTest builds a new fixture for each test, so each starts with an empty directory; cases
    // looped over inside one test share it.
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(XmlTransformTest, SourcesAreDecodedByMarkOrDeclarationElseAsAnsi)
{
    struct Case {
        const char* name;
        QByteArray source;
    };
    // All four sources spell the same two characters, the euro sign and u-umlaut: E2 82 AC C3 BC
    // in UTF-8, 80 FC in Windows-1252. The last case is the telling one, because in true
    // ISO-8859-1 the byte 80 is a control character and not the euro sign.
    const Case cases[] = {
        {"UTF-8 declared, no mark", "<?xml version=\"1.0\" encoding=\"utf-8\"?><a v=\"\xE2\x82\xAC\xC3\xBC\"/>"},
        {"marked UTF-8, no declaration", "\xEF\xBB\xBF<a v=\"\xE2\x82\xAC\xC3\xBC\"/>"},
        {"ANSI, no declaration", "<a v=\"\x80\xFC\"/>"},
        // The declaration's own name is not what decides: the text is ANSI.
        {"ANSI declared as ISO-8859-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a v=\"\x80\xFC\"/>"},
    };
    Write("sheet.xsl", kCopySheet);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write("source.xml", c.source);
        TransformXmlFile(Path("source.xml"), Path("sheet.xsl"), Path("out.xml"));
        // One expected value serves every case, so the source's encoding must leave no trace in
        // the result.
        EXPECT_EQ(Read("out.xml"), QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                              "<out>\xE2\x82\xAC\xC3\xBC</out>\n"));
    }
}

TEST_F(XmlTransformTest, TheTargetIsReplacedWhole)
{
    // The old content is far longer than the 55 bytes of the new result, so writing over it
    // without truncating would leave a tail of z and fail the comparison.
    Write("out.xml", QByteArray(5000, 'z'));
    Write("source.xml", "<a v=\"1\"/>");
    Write("sheet.xsl", kCopySheet);
    TransformXmlFile(Path("source.xml"), Path("sheet.xsl"), Path("out.xml"));
    EXPECT_EQ(Read("out.xml"), QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<out>1</out>\n"));
}

TEST_F(XmlTransformTest, AnUnreadableOrBrokenInputIsNamedInTheError)
{
    Write("source.xml", "<a v=\"1\"/>");
    // Well-formedness is broken by the missing end tag; the file itself exists and can be read.
    Write("broken.xml", "<a v=\"1\">");
    Write("sheet.xsl", kCopySheet);
    struct Case {
        const char* name;
        QString source;
        QString sheet;
        // The path the error must carry, which is the faulty input and not the other, good one.
        QString named;
    };
    const Case cases[] = {
        {"missing source", Path("none.xml"), Path("sheet.xsl"), Path("none.xml")},
        {"broken source", Path("broken.xml"), Path("sheet.xsl"), Path("broken.xml")},
        {"missing sheet", Path("source.xml"), Path("none.xsl"), Path("none.xsl")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            TransformXmlFile(c.source, c.sheet, Path("out.xml"));
            // Records a failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const EWOCException& e) {
            EXPECT_EQ(e.Error().SourceTag, "XSLRXD (" + c.named.toUtf8() + ")");
        }
        // Holds only while no case in this loop succeeds: out.xml is not removed between cases, so
        // one unexpected success would fail the later ones here too.
        EXPECT_FALSE(QFile::exists(Path("out.xml")));
    }
}

TEST_F(XmlTransformTest, ASheetReachesNothingButItsSource)
{
    Write("secret.xml", "<s>hidden</s>");
    // Version 1.1 matters for the case that writes a file, since xsl:document belongs to XSLT 1.1
    // and not to 1.0.
    const QByteArray head = "<xsl:stylesheet version=\"1.1\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">";
    struct Case {
        const char* name;
        QByteArray sheet;
    };
    // Each sheet tries another way out: reading a local file, reading over the network, writing a
    // second file, and importing. The import stands before the template because XSLT wants imports
    // ahead of all other top-level elements.
    const Case cases[] = {
        {"document() of another file",
         head + "<xsl:template match=\"/\"><out><xsl:value-of select=\"document('" + Path("secret.xml").toUtf8() +
             "')/s\"/></out></xsl:template></xsl:stylesheet>"},
        {"document() over the network",
         head + "<xsl:template match=\"/\"><out><xsl:value-of select=\"document('http://127.0.0.1:9/x.xml')/s\"/>"
                "</out></xsl:template></xsl:stylesheet>"},
        {"a file written by the sheet",
         head + "<xsl:template match=\"/\"><xsl:document href=\"" + Path("written.xml").toUtf8() +
             "\"><w/></xsl:document><out/></xsl:template></xsl:stylesheet>"},
        {"an imported sheet",
         head + "<xsl:import href=\"" + Path("secret.xml").toUtf8() + "\"/>"
                "<xsl:template match=\"/\"><out/></xsl:template></xsl:stylesheet>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what an earlier case may have left, so the check for the hidden text below judges
        // this sheet alone.
        QFile::remove(Path("out.xml"));
        const QString failure = Failure(c.sheet);
        EXPECT_FALSE(failure.isEmpty());
        EXPECT_FALSE(QFile::exists(Path("written.xml")));
        EXPECT_FALSE(Read("out.xml").contains("hidden"));
    }
}

TEST_F(XmlTransformTest, ASheetThatIsNoStyleSheetFailsWithTheTransformersText)
{
    // The sheet is well-formed XML but has neither an xsl:stylesheet root nor an xsl:version
    // attribute, so it is refused as a style sheet and not as broken XML.
    EXPECT_FALSE(Failure("<notasheet/>").isEmpty());
    EXPECT_FALSE(QFile::exists(Path("out.xml")));
}

TEST_F(XmlTransformTest, TheShippedSheetListsAShowsPicturesInPlayingOrder)
{
    const QByteArray page = "<page_def><print_def>";
    // Four pages cover the cases: a text page, a page with two filled pictures around an empty
    // picture_def, a page with a two-paragraph label and a blank one, and an empty page.
    Write("show.pbf",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<product_def product_id=\"DVD.SlideShow\" version=\"1.1\" imgmin=\"10\" imgmax=\"300\">"
          "<page_def><print_def><label_def><text><paragraph value=\"Play\"/></text></label_def></print_def></page_def>"
          "<page_def><print_def>"
          "<picture_def><photo_def><file filename=\"C:\\Fotos\\Sommer \xC3\xA4.jpg\" width=\"3000\" height=\"2000\" "
          "transferid=\"7\"/></photo_def></picture_def>"
          "<picture_def/>"
          "<picture_def><photo_def><file filename=\"beach.jpg\" width=\"800\" height=\"600\"/></photo_def></picture_def>"
          "</print_def></page_def>"
          "<page_def><print_def><label_def><text><paragraph value=\"Summer\"/><paragraph value=\"2026\"/></text>"
          "</label_def><label_def><text><paragraph value=\"\"/></text></label_def></print_def></page_def>"
          "<page_def><print_def/></page_def>"
          "</product_def>");
    TransformXmlFile(Path("show.pbf"), test::DemoDataPath("DVDSildravo/pbf2photoshoworder.xsl"), Path("order.xml"));
    const QByteArray out = Read("order.xml");
    // Stops the test before parsing if the start is wrong, and prints the whole result to show
    // why.
    ASSERT_TRUE(out.startsWith("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << out.constData();
    const std::unique_ptr<TXMLDocument> doc = TXMLDocument::Parse(out);
    const TXMLNode root = doc->DocumentElement();
    EXPECT_EQ(root.NodeName(), "photoshowOrder");
    EXPECT_EQ(root.GetAttribute("product", {}), "DVD.SlideShow");
    EXPECT_EQ(root.GetAttribute("maxImages", {}), "300");
    EXPECT_EQ(root.FindChild("menu").FindChild("text").Text(), "Play");
    const TXMLNode slides = root.FindChild("slides");
    EXPECT_EQ(slides.GetAttribute("count", {}), "2");
    // Compares the real number of elements with the count attribute checked above, and must be an
    // ASSERT because Child(0) and Child(1) are read next.
    ASSERT_EQ(slides.ChildCount(), 2);
    EXPECT_EQ(slides.Child(0).GetAttribute("number", {}), "1");
    // The backslashes of the source path come out as forward slashes, and the a-umlaut survives
    // the trip through UTF-8.
    EXPECT_EQ(slides.Child(0).GetAttribute("file", {}), QString::fromUtf8("C:/Fotos/Sommer \xC3\xA4.jpg"));
    EXPECT_EQ(slides.Child(0).GetAttribute("transferid", {}), "7");
    // The empty picture_def between the two pictures uses up no number, so beach.jpg is 2 and not
    // 3.
    EXPECT_EQ(slides.Child(1).GetAttribute("number", {}), "2");
    EXPECT_EQ(slides.Child(1).GetAttribute("file", {}), "beach.jpg");
    EXPECT_EQ(slides.Child(1).GetAttribute("width", {}), "800");
    const TXMLNode label = root.FindChild("discLabel");
    // Two labels go in and one comes out: the one whose only paragraph is empty is dropped.
    ASSERT_EQ(label.ChildCount(), 1);
    // Paragraphs of one label are joined by a line feed, with none after the last.
    EXPECT_EQ(label.Child(0).Text(), "Summer\n2026");
}
