/*
 * Checks the XML layer from stored bytes to typed attributes: reading and saving the plain and
 * protected forms, and the helpers that search and change the tree. Data goes through ReadBytes or
 * a file in the fixture's folder into a TXMLDocument, whose nodes the tests then query. The key
 * for the protected forms comes from the process-wide install configuration, so SetUp sets it,
 * TearDown resets it, and both clear the remembered passphrases. The typed readers and writers are
 * driven by tables with a row for each edge case.
 */
#include "foundation/errors/woc_error.h"
#include "foundation/files/install_config.h"
#include "foundation/xml/stored_data.h"
#include "foundation/xml/xml_doc.h"
#include "stored_zip_util.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <QDir>

#include <atomic>
#include <csignal>
#include <functional>
#include <thread>
#include <vector>
#include <optional>
#include <sys/resource.h>
#include <unistd.h>

namespace woc {
namespace {

class XmlDocTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reset comes first, as it would otherwise drop the key set next. Passphrases left by
        // an earlier test could make a text readable that is expected to fail.
        ResetInstallConfig();
        SetInstallConfigValueForTests(QStringLiteral("DataFileKey"), QStringLiteral("Plorvathe"));
        ClearPassphrases();
        ASSERT_TRUE(m_dir.isValid());
    }
    void TearDown() override
    {
        ClearPassphrases();
        ResetInstallConfig();
    }

    QString Path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    // The ASSERT macros return from the function they stand in, so this has to return void. A
    // failure is reported but does not stop the calling test.
    static void WriteFile(const QString& name, const QByteArray& data)
    {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(data), data.size());
    }

    // A missing file and an empty one both give an empty result; a test that must tell them apart
    // asks QFile::exists.
    static QByteArray ReadFile(const QString& name)
    {
        QFile file(name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Goes through the reader of stored forms, which looks at the first bytes. The buffer ends
    // with this call, so the document must not need the stream afterwards.
    static std::unique_ptr<TXMLDocument> ReadBytes(const QByteArray& data, const QByteArray& passphrase = {})
    {
        QBuffer stream;
        stream.setData(data);
        stream.open(QIODevice::ReadOnly);
        return ReadXMLDocument(&stream, passphrase);
    }

    // Reads the text directly, without looking for a stored form or using a key.
    static std::unique_ptr<TXMLDocument> Parse(const QByteArray& text) { return TXMLDocument::Parse(text); }

    QTemporaryDir m_dir;
};

// Holds two-byte characters, an escaped & and attributes out of alphabetical order, so a wrong
// encoding, lost escaping or sorting would show. The literal is split after 9F because the
// following e would otherwise be read as part of the hex escape.
const QByteArray kText = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<ini>\n  <group>\n    <value id=\"Greeting\">Gr\xC3\xBC\xC3\x9F"
                         "e &amp; more</value>\n  </group>\n  <title lang=\"de\" z=\"1\" a=\"2\">Demo</title>\n</ini>\n";

// ---- Reading the stored forms ----

TEST_F(XmlDocTest, EveryStoredFormGivesTheSameDocument)
{
    // The same key as in SetUp. ReadBytes is given no passphrase below, so the reader has to find
    // it in the configuration.
    const QByteArray key = "Plorvathe";
    const QByteArray zip = test::MakeStoredZip({{"AppIni.xml", kText}});
    // In the two zip forms the head stands in place of the first 4 or 8 bytes of the archive, so
    // the reader has to make up for the missing bytes. In the others the head is simply put in
    // front.
    const std::pair<const char*, QByteArray> forms[] = {
        {"plain", kText},
        {"short scramble", ShortScrambleHead() + XorCryptString(key, kText)},
        {"long scramble", LongScrambleHead() + XorCryptString(key, kText)},
        {"short zip", ShortZipHead() + zip.mid(4)},
        {"long zip", LongZipHead() + zip.mid(8)},
        {"DES", DESHead() + DESEncryptString(key, kText)},
    };
    const QByteArray expected = GetXMLText(*Parse(kText));
    // Two empty texts would compare equal below, so the reference is checked first.
    ASSERT_FALSE(expected.isEmpty());
    for (const auto& [name, stored] : forms) {
        SCOPED_TRACE(name);
        const std::unique_ptr<TXMLDocument> doc = ReadBytes(stored);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(GetXMLText(*doc), expected);
        EXPECT_EQ(doc->DocumentElement().FindChild("group").FirstChild().NodeValue(),
                  QStringLiteral("Grüße & more"));
    }
}

TEST_F(XmlDocTest, ShortStreamsAndMissingStreams)
{
    // No stream gives no document; only a stream that cannot be read is an error.
    EXPECT_EQ(ReadXMLDocument(nullptr), nullptr);
    try {
        // These five bytes hold a complete element and one more character, but they fail as a read
        // error before any parsing.
        ReadBytes("<a/>x");
        FAIL() << "no error";
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Error().SourceTag, "XMLUTils2.ReadXMLDocument");
        EXPECT_EQ(e.Code(), 2);
        EXPECT_EQ(e.Error().Detail, "Stream read error");
    }
}

TEST_F(XmlDocTest, OldPassphraseIsTriedOnceWhenTheTextDoesNotParse)
{
    // Scrambled with a key that is not the configured one. Undoing it with the configured key
    // gives bytes that do not parse, and only then is the old passphrase tried.
    const QByteArray stored = ShortScrambleHead() + XorCryptString("PreviousKey", kText);
    EXPECT_THROW(ReadBytes(stored), EWOCException);

    SetOldPassphrase("PreviousKey");
    const std::unique_ptr<TXMLDocument> doc = ReadBytes(stored);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->DocumentElement().NodeName(), "ini");

    // A plain text that is not well-formed fails after the one retry, with the tag.
    try {
        // The parser's own error is wrapped: WideDetail names its type and Detail carries its
        // message.
        ReadBytes("<ini><value></ini>");
        FAIL() << "no error";
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Code(), 2);
        EXPECT_EQ(e.Error().SourceTag, "XMLUTils2.ReadXMLDocument");
        EXPECT_EQ(e.Error().WideDetail, QStringLiteral("woc::EXMLParseError"));
        EXPECT_FALSE(e.Error().Detail.isEmpty());
    }
}

TEST_F(XmlDocTest, ReadingFromFileTagsTheFileName)
{
    const QString good = Path("AppIni.dat");
    WriteFile(good, ShortScrambleHead() + XorCryptString("Plorvathe", kText));
    const std::unique_ptr<TXMLDocument> doc = ReadXMLDocumentFromFile(good);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->DocumentElement().NodeName(), "ini");

    const QString bad = Path("Broken.dat");
    WriteFile(bad, "<ini>");
    try {
        ReadXMLDocumentFromFile(bad);
        FAIL() << "no error";
    } catch (const EWOCException& e) {
        // The file reader adds the file name to the tag, so the message tells which file is
        // damaged.
        EXPECT_EQ(e.Error().SourceTag, "XMLUtils2.ReadXMLDocument (" + bad.toUtf8() + ")");
    }
    EXPECT_THROW(ReadXMLDocumentFromFile(Path("Missing.dat")), std::runtime_error);
}

TEST_F(XmlDocTest, DeclaredEncodingsAreRead)
{
    // 80, 84 and 93 are the euro sign and quotation marks in windows-1252 but control codes in
    // ISO-8859-1, so the text comes out right only if the declared encoding is used.
    const auto doc1252 = Parse("<?xml version=\"1.0\" encoding=\"windows-1252\"?><a t=\"\x80\xE9\">\x84x\x93</a>");
    EXPECT_EQ(doc1252->DocumentElement().GetAttribute("t"), QString::fromUtf8("€é"));
    EXPECT_EQ(doc1252->DocumentElement().Text(), QString::fromUtf8("„x“"));
    EXPECT_EQ(doc1252->Encoding(), "windows-1252");

    const auto docLatin1 = Parse("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9</a>");
    EXPECT_EQ(docLatin1->DocumentElement().Text(), QString::fromUtf8("é"));

    QString wide = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>\u00e9\u20ac</a>");
    // FF FE is the mark for little-endian UTF-16. The characters are copied as they lie in memory,
    // two bytes each, which fits the mark on a little-endian machine.
    QByteArray utf16("\xFF\xFE", 2);
    utf16.append(reinterpret_cast<const char*>(wide.utf16()), wide.size() * 2);
    EXPECT_EQ(Parse(utf16)->DocumentElement().Text(), QString::fromUtf8("é€"));
}

TEST_F(XmlDocTest, WritesTheEncodingAskedForAndKeepsOrder)
{
    auto doc = Parse("<a z=\"1\" a=\"2\" m=\"3\"><k/><b/><c/></a>");
    TXMLNode root = doc->DocumentElement();
    // Changing an attribute keeps its place between z and m; a new one goes to the end.
    root.SetAttribute("a", QString::fromUtf8("é"));
    root.SetAttribute("new", QStringLiteral("x<&\""));
    const QByteArray latin1 = doc->SaveAs("ISO-8859-1", false);
    EXPECT_TRUE(latin1.startsWith("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>")) << latin1.constData();
    // The é is the single byte E9 here, as the declared ISO-8859-1 demands, and the characters <,
    // & and the quotation mark are escaped.
    EXPECT_TRUE(latin1.contains("<a z=\"1\" a=\"\xE9\" m=\"3\" new=\"x&lt;&amp;&quot;\"><k/><b/><c/></a>"))
        << latin1.constData();
    // And back: the same attribute values.
    auto again = Parse(latin1);
    EXPECT_EQ(again->DocumentElement().GetAttribute("new"), QStringLiteral("x<&\""));
    EXPECT_EQ(again->DocumentElement().GetAttribute("a"), QString::fromUtf8("é"));
    // An unknown encoding is refused instead of being replaced by another one.
    EXPECT_THROW(doc->SaveAs("no-such-encoding", false), EXMLDocError);
}

// ---- Saving ----

TEST_F(XmlDocTest, SavedFilesReadBackInEveryWrittenForm)
{
    struct Case {
        const char* name;
        bool protect;
        bool reindent;
        bool des;
        QByteArray head;
    };
    // The two blanks before the encoding are what SetXMLEncodingDecl leaves when it replaces an
    // encoding that was already there.
    const Case cases[] = {
        {"plain", false, false, false, "<?xml version=\"1.0\"  encoding=\"UTF-8\"?>"},
        {"plain re-indented", false, true, false, "<?xml version=\"1.0\"  encoding=\"UTF-8\"?>"},
        {"scrambled", true, false, false, ShortScrambleHead()},
        {"DES", true, true, true, DESHead()},
    };
    auto source = Parse(kText);
    // The same name serves for each row, so from the second row on the save also has to replace an
    // existing file.
    const QString name = Path("Product.pbf");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveXMLDocument(*source, name, c.protect, c.reindent, c.des);
        const QByteArray stored = ReadFile(name);
        EXPECT_TRUE(stored.startsWith(c.head)) << stored.left(60).toHex().constData();
        // Read without being told the form: the head alone must lead the reader to the right way
        // back.
        const std::unique_ptr<TXMLDocument> back = ReadXMLDocumentFromFile(name);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->Encoding(), "UTF-8");
        EXPECT_EQ(back->DocumentElement().FindChild("group").FirstChild().NodeValue(),
                  QStringLiteral("Grüße & more"));
        EXPECT_EQ(back->DocumentElement().FindChild("title").GetAttribute("z"), QStringLiteral("1"));
    }
    // Re-indenting puts one element on a line, two blanks a level.
    SaveXMLDocument(*source, name, false, true, false);
    EXPECT_TRUE(ReadFile(name).contains("\n  <group>\n    <value id=\"Greeting\">"));
}

// A re-indented save writes what reading the document's text back and indenting it gives, byte
// for byte, whether the document was built in memory or read; a text the reading would refuse (a
// control character) fails the save either way.
TEST_F(XmlDocTest, ReindentedSaveEqualsTheTextReadBackAndIndented)
{
    struct Case {
        // Builds the content below a fresh root element. It runs anew for each round, so no round
        // sees changes made by another.
        const char* name;
        std::function<void(TXMLNode)> build;
    };
    const Case cases[] = {
        {"nested elements and escaped attributes",
         [](TXMLNode root) {
             TXMLNode item = root.AddChild("item");
             // Line break, tab and carriage return have to be written as character references,
             // since a parser turns the bare characters in an attribute into blanks.
             item.SetAttribute("file", QString::fromUtf8("C:\\Fotos\\Grüße & <mehr> \"1\"\n\tzwei\r"));
             item.AddChild("size").SetAttribute("w", QStringLiteral("300"));
             root.AddChild("empty");
         }},
        {"text and elements mixed",
         [](TXMLNode root) {
             // Line breaks put between text and elements would become part of the text, so mixed
             // content is where indenting can do damage.
             root.AddText(QStringLiteral("before "));
             root.AddChild("b").AddText(QStringLiteral("bold > text"));
             root.AddText(QStringLiteral(" after"));
         }},
        {"a blank text node", [](TXMLNode root) { root.AddText(QStringLiteral("\n  ")); root.AddChild("a"); }},
        {"an empty text node", [](TXMLNode root) { root.AddChild("a").AddText(QString()); root.AddChild("b"); }},
        {"a comment", [](TXMLNode root) { root.AddComment(QStringLiteral(" note ")); root.AddChild("a"); }},
        {"a control character", [](TXMLNode root) { root.AddChild("a").AddText(QStringLiteral("x\x01y")); }},
    };
    const QString name = Path("Cart.psc");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first round saves the document as built in memory, the second one after its text was
        // written and parsed again.
        for (const bool read : {false, true}) {
            auto document = std::make_unique<TXMLDocument>();
            c.build(document->AddChild("cart"));
            if (read) {
                try {
                    document = TXMLDocument::Parse(document->Save(false));
                } catch (const std::exception&) {
                    // The control character ends up here in its second round: its text cannot be
                    // parsed, so there is no read document to save.
                    continue; // not to be read at all
                }
            }
            QByteArray expected;
            // Makes the expected bytes the long way: take the text, parse and indent it, then set
            // the declaration. If a step throws, the expectation stays empty, which stands for a
            // save that must fail.
            try {
                document->SetVersion("1.0");
                document->SetEncoding("UTF-8");
                expected = SetXMLEncodingDecl(FormatXMLUtf8(GetXMLText(*document)), "UTF-8");
            } catch (const std::exception&) {
                expected.clear();
            }
            // Removes what the row before has written, so that a file found afterwards can only
            // come from this save.
            QFile::remove(name);
            if (expected.isEmpty()) {
                EXPECT_THROW(SaveXMLDocument(*document, name, false, true, false), EWOCException);
                EXPECT_FALSE(QFile::exists(name));
                continue;
            }
            SaveXMLDocument(*document, name, false, true, false);
            EXPECT_EQ(ReadFile(name), expected);
        }
    }
}

TEST_F(XmlDocTest, FailedSaveKeepsThePreviousFile)
{
    const QString name = Path("Cart.psc");
    WriteFile(name, "previous cart");
    TXMLDoc big;
    TXMLNode root = big.Document->AddChild("cart");
    // 200 lines of over 30 characters each are several thousand bytes, well past the limit of 100
    // set below.
    for (int i = 0; i < 200; ++i)
        big.AddElementW(root, "item", QStringLiteral("a long enough line of cart text %1").arg(i));

    // Writes beyond 100 bytes fail (as on a full disk).
    std::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write past the limit returns an error; by default the signal would
    // end the process.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // Only the soft limit is lowered. The hard one stays, as an ordinary process could not raise
    // it again.
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The error is kept for later, because the limit holds for the whole process and has to be
    // lifted before a check can return from the test or write its output.
    std::optional<EWOCException> failure;
    try {
        SaveXMLDocument(*big.Document, name, false, false, false);
    } catch (const EWOCException& e) {
        failure = e;
    }
    setrlimit(RLIMIT_FSIZE, &old);

    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->Error().SourceTag, "XMLUtils2.SaveXMLDocument");
    EXPECT_EQ(ReadFile(name), "previous cart");
    // The previous file must be the only one in the folder, so a temporary file left by the failed
    // save would show here.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Cart.psc")});

    // Without the limit the same save replaces the file.
    SaveXMLDocument(*big.Document, name, false, false, false);
    EXPECT_TRUE(ReadFile(name).contains("<cart>"));
}

TEST_F(XmlDocTest, SaveWithoutDataFileKeyFailsInsteadOfWritingAnUnreadableFile)
{
    ResetInstallConfig();
    // Leaves a configuration that has a value but not the key, so the missing key alone makes the
    // protected save fail.
    SetInstallConfigValueForTests(QStringLiteral("Other"), QStringLiteral("1"));
    ClearPassphrases();
    auto doc = Parse("<a/>");
    const QString name = Path("x.pbf");
    EXPECT_THROW(SaveXMLDocument(*doc, name, true, false, false), EWOCException);
    EXPECT_FALSE(QFile::exists(name));
    // An unprotected save needs no key and works with the same configuration.
    SaveXMLDocument(*doc, name, false, false, false);
    EXPECT_TRUE(QFile::exists(name));
}

TEST_F(XmlDocTest, DocumentWithoutRootElementIsNotSaved)
{
    const QString name = Path("Empty.xml");
    // Content that has to survive each refused save.
    WriteFile(name, "<kept/>");
    struct Case {
        const char* name;
        std::unique_ptr<TXMLDocument> document;
    };
    // Filled with push_back because the cases hold a unique_ptr, which an initializer list could
    // not copy.
    std::vector<Case> cases;
    cases.push_back({"no node at all", std::make_unique<TXMLDocument>()});
    cases.push_back({"a comment only", std::make_unique<TXMLDocument>()});
    // A document may hold a comment without having a root element, so having some node is not
    // enough for a save.
    cases.back().document->DocumentNode().AddComment(QStringLiteral("note"));
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<EWOCException> failure;
        try {
            SaveXMLDocument(*c.document, name, false, true, false);
        } catch (const EWOCException& e) {
            failure = e;
        }
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->Error().SourceTag, "XMLUtils2.SaveXMLDocument");
        EXPECT_TRUE(QString::fromUtf8(failure->what()).contains(QStringLiteral("no root element")))
            << failure->what();
        EXPECT_EQ(ReadFile(name), "<kept/>");
    }
}

// ---- Text helpers ----

TEST_F(XmlDocTest, SetXMLEncodingDeclCases)
{
    // An encoding already there is cut out and the new one put in with its own blank, hence two
    // blanks; other parts such as standalone stay. Without one it goes in front of the closing
    // mark. A text without declaration gets one on a line of its own, and an empty text gets the
    // declaration alone.
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>", "<?xml version=\"1.0\"  encoding=\"UTF-8\"?><a/>"},
        {"<?xml version=\"1.0\" encoding=\"x\" standalone=\"yes\"?>\n<a/>",
         "<?xml version=\"1.0\"  encoding=\"UTF-8\" standalone=\"yes\"?>\n<a/>"},
        {"<?xml version=\"1.0\"?><a/>", "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><a/>"},
        {"", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"},
        {"<a/>", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a/>"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(SetXMLEncodingDecl(text, "UTF-8"), expected);
}

TEST_F(XmlDocTest, FormatXMLUtf8KeepsTheDeclaration)
{
    // The declaration names ISO-8859-1 but the é is written in UTF-8. The formatter must take the
    // bytes as UTF-8 and still copy the declaration unchanged, so a caller who stores the result
    // has to correct the declaration afterwards.
    const QByteArray text = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?><a><b x=\"1\">"
                            "\xC3\xA9</b><c/></a>";
    const QByteArray formatted = FormatXMLUtf8(text);
    EXPECT_EQ(formatted.toStdString(), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>\n"
                                       "<a>\n  <b x=\"1\">\xC3\xA9</b>\n  <c/>\n</a>\n");
    EXPECT_THROW(FormatXMLUtf8("<a>"), EXMLParseError);
}

TEST_F(XmlDocTest, TXMLDocHelpers)
{
    TXMLDoc doc;
    // A document without a root element gives no lines at all, not even a declaration.
    EXPECT_TRUE(doc.GetXMLLines().isEmpty());
    TXMLNode root = doc.Document->AddChild("request");
    EXPECT_THROW(doc.Document->AddChild("second"), EXMLDocError);
    // Adding below a null node does nothing and gives a null node back, so calls can be chained
    // without a check.
    EXPECT_TRUE(doc.AddElement(TXMLNode(), "x", "y").IsNull());
    // The UTF-8 mark at the front is taken off: the text read back is just the name.
    const TXMLNode user = doc.AddElement(root, "user", "\xEF\xBB\xBF" "J\xC3\xBCrgen");
    doc.AddElement(root, "empty", "");
    doc.AddElementW(root, "flag", QStringLiteral("Yes"));
    doc.AddElementW(root, "off", QStringLiteral("no"));
    doc.AddAttribute(user, "id", QStringLiteral("7"));
    // Adding an attribute that exists replaces its value, so the user ends up with two attributes,
    // id and blank.
    doc.AddAttribute(user, "id", QStringLiteral("8"));
    doc.AddAttribute(user, "blank", QString());

    EXPECT_EQ(doc.GetChildText(root, "user"), QString::fromUtf8("Jürgen"));
    EXPECT_EQ(doc.GetChildText(root, "empty"), QString());
    // A missing child reads like an empty one; FindChildNode is the way to tell them apart.
    EXPECT_EQ(doc.GetChildText(root, "missing"), QString());
    EXPECT_TRUE(doc.GetChildBool(root, "flag"));
    EXPECT_FALSE(doc.GetChildBool(root, "off"));
    EXPECT_FALSE(doc.GetChildBool(root, "missing"));
    EXPECT_EQ(doc.FindChildNode(root, "flag").NodeName(), "flag");
    // Element names are compared with regard to case, while the value Yes above counts as true in
    // mixed case.
    EXPECT_TRUE(doc.FindChildNode(root, "Flag").IsNull());
    EXPECT_EQ(doc.GetAttributeInt(user, "id", 0), 8);
    EXPECT_EQ(doc.GetAttributeInt(user, "none", 5), 5);
    // The default stands in for a missing attribute only. One that is there but empty gives its
    // empty value.
    EXPECT_EQ(doc.GetAttributeDef(user, "blank", QStringLiteral("d")), QString());
    EXPECT_EQ(doc.GetAttributeDef(user, "none", QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_FALSE(doc.FindAttributeNode(user, "blank").IsNull());
    EXPECT_EQ(user.AttributeCount(), 2);

    const QByteArrayList lines = doc.GetXMLLines();
    // The lines below are read by index, so the test has to stop here if there are fewer than
    // three.
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], "<?xml version=\"1.0\"?>");
    EXPECT_EQ(lines[1], "<request>");
    EXPECT_EQ(lines[2].toStdString(), "  <user id=\"8\" blank=\"\">J\xC3\xBCrgen</user>");
}

// ---- Typed attributes ----

TEST_F(XmlDocTest, TypedReadersTable)
{
    auto doc = Parse("<a empty=\"\" abc=\"abc\" twelve=\"12\" neg=\" -7\" hex=\"$1F\" hex0x=\"0x10\" "
                     "color=\"$FFFFFFFF\" comma=\"1,5\" dot=\"1.5\" huge=\"1e30\" yes=\"TRUE\" no=\"false\" "
                     "zero=\"0\" big=\"9000000000\" toobig=\"2147483648\" trail=\"12 \" umlaut=\"\xC3\xA9\xE2\x82\xAC\"/>");
    const TXMLNode n = doc->DocumentElement();
    // Separates the two ways a reader can go: a missing attribute gives the default, while one
    // that is there but unreadable is an error.
    enum Outcome { Value, Throws };
    struct IntCase {
        const char* attr;
        Outcome outcome;
        int32_t value;
    };
    // A dollar sign or 0x starts a hex number: $1F is 31, and $FFFFFFFF fills all 32 bits and
    // becomes -1. The decimal 2147483648 is one more than an int32_t holds and throws. A blank in
    // front is accepted, one at the end is not.
    const IntCase ints[] = {
        {"absent", Value, 42}, {"empty", Throws, 0},     {"abc", Throws, 0},    {"twelve", Value, 12},
        {"neg", Value, -7},    {"hex", Value, 31},       {"hex0x", Value, 16},  {"color", Value, -1},
        {"comma", Throws, 0},  {"dot", Throws, 0},       {"toobig", Throws, 0}, {"trail", Throws, 0},
        {"yes", Throws, 0},
    };
    for (const IntCase& c : ints) {
        SCOPED_TRACE(c.attr);
        if (c.outcome == Throws)
            EXPECT_THROW(GetAttrIntDef(n, c.attr, 42), EConvertError);
        else
            EXPECT_EQ(GetAttrIntDef(n, c.attr, 42), c.value);
    }

    struct FloatCase {
        const char* attr;
        double value;
    };
    // Unlike the integer reader, this one gives the default for unreadable text instead of
    // throwing. Comma and dot both serve as decimal separator, and 1e30 is treated as unreadable.
    const FloatCase floats[] = {{"absent", 9.5}, {"empty", 9.5}, {"abc", 9.5},    {"twelve", 12},
                                {"comma", 1.5},  {"dot", 1.5},   {"huge", 9.5},   {"neg", -7}};
    for (const FloatCase& c : floats) {
        SCOPED_TRACE(c.attr);
        EXPECT_DOUBLE_EQ(GetAttrFloatDef(n, c.attr, 9.5), c.value);
    }

    struct BoolCase {
        const char* attr;
        Outcome outcome;
        bool value;
    };
    // Besides true and false in any case, a number is accepted: 0 is false, while 12 and 1.5 are
    // true.
    const BoolCase bools[] = {{"absent", Value, true}, {"empty", Throws, false}, {"abc", Throws, false},
                              {"yes", Value, true},    {"no", Value, false},     {"zero", Value, false},
                              {"twelve", Value, true}, {"dot", Value, true}};
    for (const BoolCase& c : bools) {
        SCOPED_TRACE(c.attr);
        if (c.outcome == Throws)
            EXPECT_THROW(GetAttrBoolDef(n, c.attr, true), EConvertError);
        else
            EXPECT_EQ(GetAttrBoolDef(n, c.attr, true), c.value);
    }

    // More than 32 bits can hold, so a value cut down on the way would show.
    EXPECT_EQ(GetAttrInt64Def(n, "big", 1), 9000000000LL);
    EXPECT_EQ(GetAttrInt64Def(n, "absent", 1), 1);
    EXPECT_THROW(GetAttrInt64Def(n, "abc", 1), EConvertError);
    // The Safe variant gives the default for unreadable text and for a null node, where
    // GetAttrInt64Def throws on such text.
    EXPECT_EQ(GetAttrInt64Safe(n, "abc", 3), 3);
    EXPECT_EQ(GetAttrInt64Safe(TXMLNode(), "big", 3), 3);
    EXPECT_EQ(GetAttrInt64Safe(n, "big", 3), 9000000000LL);

    EXPECT_EQ(GetAttrStrDef(n, "absent", "d"), "d");
    EXPECT_EQ(GetAttrStrDef(n, "empty", "d"), "");
    EXPECT_EQ(GetAttrStrDef(n, "abc", "d"), "abc");
    EXPECT_EQ(GetAttrStrSafe(TXMLNode(), "abc", "d"), "d");
    EXPECT_EQ(GetAttrWideStrDef(n, "umlaut", {}), QString::fromUtf8("é€"));
    EXPECT_EQ(GetAttrWideStrDef(n, "absent", QStringLiteral("w")), QStringLiteral("w"));
}

TEST_F(XmlDocTest, ParseFloatDotOrCommaTable)
{
    // The -1 is the default passed in and marks the rejected rows. A number may have one
    // separator, so a dot for thousands with a decimal comma, as in 1.234,5, is rejected, and so
    // is inf.
    const std::pair<const char*, double> cases[] = {
        {"", -1},    {"1.5", 1.5}, {"1,5", 1.5},  {" 2.25 ", 2.25}, {"-3,5", -3.5}, {"1e3", 1000},
        {"1,5e2", 150}, {".5", 0.5}, {"abc", -1}, {"1e30", -1}, {"1.2.3", -1}, {"1.234,5", -1}, {"inf", -1},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_DOUBLE_EQ(ParseFloatDotOrComma(QString::fromLatin1(text), -1), expected);
    }
}

TEST_F(XmlDocTest, SetAttrFloatTable)
{
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    // A value is rounded to the decimals asked for and to at most five significant digits:
    // 1234.5678 gives 1234.6, not 1234.57. Halves go away from zero, so -2.5 gives -3. Trailing
    // zeros are dropped. From 100000 on the exponent form is used, which 99999.5 reaches by
    // rounding. A result of zero has no minus sign, as with -0.004.
    const Case cases[] = {
        {12.345678, 2, "12.35"},   {1234.5678, 2, "1234.6"}, {297.0, 2, "297"},     {123456.7, 2, "1.2346E5"},
        {-12.345678, 2, "-12.35"}, {2.5, 0, "3"},            {-2.5, 0, "-3"},       {0.125, 2, "0.13"},
        {1234.25, 2, "1234.3"},    {99999.5, 0, "1E5"},      {0.000001234, 9, "1.234E-6"},
        {0.0001, 4, "0.0001"},     {12.5, 1, "12.5"},        {0.0, 2, "0"},         {1e-13, 2, "0"},
        {-0.004, 2, "0"},          {1e20, 0, "1E20"},
    };
    auto doc = Parse("<a/>");
    const TXMLNode n = doc->DocumentElement();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SetAttrFloat(n, "v", c.value, c.decimals);
        EXPECT_EQ(n.GetAttribute("v"), QString::fromLatin1(c.text));
        EXPECT_EQ(FormatAttrFloat(c.value, c.decimals), QString::fromLatin1(c.text));
    }
}

TEST_F(XmlDocTest, AttributesAreFoundAndReplacedByTheirQualifiedName)
{
    // Three names that differ only in the prefix and its colon, so a lookup that ignored either
    // would find the wrong attribute.
    auto doc = Parse(R"(<a xmlns:x="urn:x" x:id="1" id="2" xid="3"/>)");
    TXMLNode n = doc->DocumentElement();
    // The names without a value are near misses: cut short, one letter too long, with a foreign
    // prefix, or with one side of the colon empty.
    const struct {
        const char* name;
        const char* value; // nullptr: none
    } cases[] = {{"x:id", "1"}, {"id", "2"}, {"xid", "3"}, {"x:i", nullptr}, {"x:idd", nullptr}, {"y:id", nullptr},
                 {"x", nullptr},  {":id", nullptr}, {"x:", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Compared as an optional, so a missing attribute does not pass for an empty one.
        EXPECT_EQ(n.Attribute(c.name), c.value ? std::optional<QString>(QString::fromLatin1(c.value)) : std::nullopt);
    }
    // Set again, each keeps its place and only its own value changes.
    n.SetAttribute("x:id", QStringLiteral("7"));
    SetAttrInt(n, "id", 8);
    SetAttrFloat(n, "xid", 2.5, 1);
    EXPECT_EQ(n.AttributeCount(), 3);
    EXPECT_EQ(n.AttributeNode(0).NodeValue(), QStringLiteral("7"));
    EXPECT_EQ(n.AttributeNode(1).NodeValue(), QStringLiteral("8"));
    EXPECT_EQ(n.AttributeNode(2).NodeValue(), QStringLiteral("2.5"));
}

TEST_F(XmlDocTest, WritersSkipDefaultsOnlyWhenAsked)
{
    auto doc = Parse("<a keep=\"5\"/>");
    const TXMLNode n = doc->DocumentElement();
    // The last argument asks to skip a default value: zero, empty or false. A value of 1e-12
    // counts as zero too.
    SetAttrInt(n, "i", 0, true);
    SetAttrStr(n, "s", "", true);
    SetAttrWideStr(n, "w", QString(), true);
    SetAttrBool(n, "b", false, true);
    SetAttrFloat(n, "f", 1e-12, 2, true);
    SetAttrInt(n, "keep", 0, true); // leaves the attribute there
    EXPECT_EQ(n.AttributeCount(), 1);
    // The old 5 is still there. To set an existing attribute back to zero, a caller has to write
    // without the skip flag.
    EXPECT_EQ(n.GetAttribute("keep"), QStringLiteral("5"));

    SetAttrInt(n, "i", 0);
    SetAttrStr(n, "s", "");
    SetAttrBool(n, "b", false);
    SetAttrFloat(n, "f", 1e-12, 2);
    SetAttrInt(n, "neg", -42, true);
    SetAttrBool(n, "t", true, true);
    // The first text is UTF-8 with a mark in front, which is removed. The lone byte E9 on the next
    // line is not valid UTF-8 and is taken as a single-byte character, so both give é.
    SetAttrStr(n, "u", "\xEF\xBB\xBF\xC3\xA9", true);
    SetAttrStr(n, "ansi", "\xE9", true);
    EXPECT_EQ(n.Attribute("i"), std::optional<QString>(QStringLiteral("0")));
    // The attribute exists with an empty value, which differs from having none.
    EXPECT_EQ(n.Attribute("s"), std::optional<QString>(QString()));
    EXPECT_EQ(n.GetAttribute("b"), QStringLiteral("false"));
    EXPECT_EQ(n.GetAttribute("f"), QStringLiteral("0"));
    EXPECT_EQ(n.GetAttribute("neg"), QStringLiteral("-42"));
    EXPECT_EQ(n.GetAttribute("t"), QStringLiteral("true"));
    EXPECT_EQ(n.GetAttribute("u"), QString::fromUtf8("é"));
    EXPECT_EQ(n.GetAttribute("ansi"), QString::fromUtf8("é"));
    // Written values read back with the readers.
    EXPECT_EQ(GetAttrIntDef(n, "neg", 0), -42);
    EXPECT_FALSE(GetAttrBoolDef(n, "b", true));
}

TEST_F(XmlDocTest, FloatWritingIsThreadSafe)
{
    auto doc = Parse("<a/>");
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    // Four threads format the same number 2000 times each, so a buffer or locale shared between
    // the calls would spoil some of the texts. The workers only count errors and the check follows
    // after the join.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&wrong] {
            for (int i = 0; i < 2000; ++i)
                if (FormatAttrFloat(1234.5678, 2) != QStringLiteral("1234.6"))
                    ++wrong;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}

// ---- Tree operations ----

TEST_F(XmlDocTest, ResolveMasterLinksExpandsAtTheEnd)
{
    // The master's mid is M and the link asks for m, so the two are matched without regard to
    // case.
    auto doc = Parse("<root><master mid=\"M\" orgname=\"item\" a=\"1\" b=\"2\"><sub/></master>"
                     "<parent><A/><link mref=\"m\" b=\"3\" c=\"4\"><extra/></link><B/></parent></root>");
    ResolveMasterLinks(doc->DocumentElement());
    const TXMLNode parent = doc->DocumentElement().FindChild("parent");
    QByteArrayList names;
    for (const TXMLNode& c : parent.ChildNodes())
        names << c.NodeName();
    // The expanded element is named after orgname and goes to the end of the parent, not to the
    // link's place between A and B.
    EXPECT_EQ(names, (QByteArrayList{"A", "B", "item"}));
    const TXMLNode item = parent.LastChild();
    QStringList attrs;
    for (int i = 0; i < item.AttributeCount(); ++i)
        attrs << QString::fromUtf8(item.AttributeNode(i).NodeName()) + u'=' + item.AttributeNode(i).NodeValue();
    // The master's attributes come first, without mid and orgname. The link's b=3 overrides the
    // master's 2 in place, and its other attributes, mref among them, follow.
    EXPECT_EQ(attrs, (QStringList{"a=1", "b=3", "mref=m", "c=4"}));
    EXPECT_EQ(item.ChildCount(), 2);
    // The children of the master come before those of the link.
    EXPECT_EQ(item.Child(0).NodeName(), "sub");
    EXPECT_EQ(item.Child(1).NodeName(), "extra");
}

TEST_F(XmlDocTest, ResolveMasterLinksPrefersTheNearestMaster)
{
    // Both masters match when case is ignored; the one beside the link wins over the one further
    // up. The element name Link is accepted in this spelling too.
    auto doc = Parse("<root><master mid=\"x\" orgname=\"far\"/><p><master mid=\"X\" orgname=\"near\"/>"
                     "<Link mref=\"x\"/></p></root>");
    ResolveMasterLinks(doc->DocumentElement());
    const TXMLNode p = doc->DocumentElement().FindChild("p");
    EXPECT_EQ(p.LastChild().NodeName(), "near");
    EXPECT_TRUE(p.FindChild("Link").IsNull());
}

TEST_F(XmlDocTest, ResolveMasterLinksReportsAMissingMaster)
{
    auto doc = Parse("<root><link mref=\"nope\" master=\"Frame\"/></root>");
    try {
        ResolveMasterLinks(doc->DocumentElement());
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        // The message names the link's master attribute, Frame, and not the mref that was looked
        // up.
        EXPECT_STREQ(e.what(), "master Frame not found");
    }
    // A master that links to itself stops instead of expanding for ever.
    auto loop = Parse("<root><master mid=\"m\" orgname=\"x\"><link mref=\"m\"/></master><link mref=\"m\"/></root>");
    EXPECT_THROW(ResolveMasterLinks(loop->DocumentElement()), std::runtime_error);
}

TEST_F(XmlDocTest, RemoveEmptyXMLNodesCases)
{
    // An element without attributes and children goes, and the removal works upwards: once e is
    // gone, d is empty and goes as well. The attribute on c keeps it, and c in turn keeps a.
    auto doc = Parse("<r><a><b/><c x=\"1\"/><d><e/></d></a><t>text</t><u k=\"\"><!-- c --></u></r>");
    RemoveEmptyXMLNodes(doc->DocumentElement());
    const TXMLNode a = doc->DocumentElement().FindChild("a");
    ASSERT_FALSE(a.IsNull());
    EXPECT_EQ(a.ChildCount(), 1);
    EXPECT_EQ(a.FirstChild().NodeName(), "c");
    // Text is a leaf without attributes too, so <t>text</t> goes; u keeps its attribute.
    EXPECT_TRUE(doc->DocumentElement().FindChild("t").IsNull());
    EXPECT_FALSE(doc->DocumentElement().FindChild("u").IsNull());
    // The comment inside u was removed, while u stays for its attribute, even though that is
    // empty.
    EXPECT_EQ(doc->DocumentElement().FindChild("u").ChildCount(), 0);
}

TEST_F(XmlDocTest, GetNodeValueWDefCases)
{
    auto doc = Parse("<r><text>v</text><empty/><mixed>a<b/></mixed><cdata><![CDATA[x<y]]></cdata></r>");
    const TXMLNode r = doc->DocumentElement();
    EXPECT_EQ(GetNodeValueWDef(r.FindChild("text"), QStringLiteral("d")), QStringLiteral("v"));
    EXPECT_EQ(GetNodeValueWDef(r.FindChild("empty"), QStringLiteral("d")), QStringLiteral("d"));
    // Text beside an element does not count as a value, so the default comes back. A value needs
    // plain text or a CDATA section as the content.
    EXPECT_EQ(GetNodeValueWDef(r.FindChild("mixed"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(GetNodeValueWDef(r.FindChild("cdata"), QStringLiteral("d")), QStringLiteral("x<y"));
    EXPECT_EQ(GetNodeValueWDef(TXMLNode(), QStringLiteral("d")), QStringLiteral("d"));
    // Given the text node itself instead of its element, the function gives the node's own text.
    EXPECT_EQ(GetNodeValueWDef(r.FindChild("text").FirstChild(), QStringLiteral("d")), QStringLiteral("v"));
}

TEST_F(XmlDocTest, ParserDoesNotFetchExternalEntities)
{
    const QString secret = Path("secret.txt");
    WriteFile(secret, "SECRET");
    // The entity points to a real file, so if the parser loaded it, the word would appear in the
    // text of a.
    const QByteArray text = "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY x SYSTEM \"file://" + secret.toUtf8()
        + "\">]><a>&x;</a>";
    std::unique_ptr<TXMLDocument> doc;
    try {
        doc = Parse(text);
    } catch (const EXMLParseError&) {
        return; // refusing the document is fine too
    }
    EXPECT_FALSE(doc->DocumentElement().Text().contains(QStringLiteral("SECRET")));
}

TEST_F(XmlDocTest, EntityDeclarationsAreRefusedWhateverTheirKind)
{
    // Nested internal entities grow quadratically when read as text; none of the program's
    // documents declares any, so every declaration is refused.
    const struct {
        const char* name;
        QByteArray text;
    } refused[] = {
        {"internal", "<!DOCTYPE a [<!ENTITY e \"text\">]><a>&e;</a>"},
        {"nested in an attribute", "<!DOCTYPE a [<!ENTITY e0 \"xxxxxxxxxx\"><!ENTITY e1 \"&e0;&e0;&e0;\">]><a n=\"&e1;\"/>"},
        {"declared, never used", "<!DOCTYPE a [<!ENTITY e \"text\">]><a/>"},
        {"parameter", "<!DOCTYPE a [<!ENTITY % p \"<!ELEMENT a ANY>\"> %p;]><a/>"},
        {"external", "<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><a>&e;</a>"},
        {"billion laughs",
         "<!DOCTYPE a [<!ENTITY l \"lol\"><!ENTITY l1 \"&l;&l;&l;&l;&l;&l;&l;&l;&l;&l;\">"
         "<!ENTITY l2 \"&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;\">]><a>&l2;</a>"},
        {"after the declaration line", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE a [\n<!ENTITY e \"x\">\n]><a/>"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        try {
            Parse(c.text);
            // Reports the failure and goes on with the remaining rows, where FAIL would leave the
            // test.
            ADD_FAILURE() << "read";
        } catch (const EXMLParseError& e) {
            // The message is checked as well, so that a document refused for some other reason
            // does not pass.
            EXPECT_TRUE(QByteArray(e.what()).contains("declares entities")) << e.what();
        }
    }
    // What documents do carry still reads: a document type without declarations, the
    // predefined entities and character references.
    EXPECT_EQ(Parse("<!DOCTYPE a><a/>")->DocumentElement().NodeName(), QByteArray("a"));
    // The document type names an external DTD, yet the text is read without it.
    EXPECT_EQ(Parse("<!DOCTYPE a SYSTEM \"http://127.0.0.1:1/a.dtd\"><a>x</a>")->DocumentElement().Text(),
              QStringLiteral("x"));
    EXPECT_EQ(Parse("<a t=\"&lt;&#65;&quot;\">&amp;&#x42;&apos;&gt;</a>")->DocumentElement().Text(),
              QStringLiteral("&B'>"));
    // The reader of stored files refuses them the same way.
    const QString file = Path("entities.xml");
    WriteFile(file, "<!DOCTYPE a [<!ENTITY e \"text\">]><a>&e;</a>");
    // The file reader wraps the parse error in its own type, as it does for other damaged files.
    EXPECT_THROW(ReadXMLDocumentFromFile(file), EWOCException);
}

TEST(XmlNodeTextTest, ANodeIsWrittenAsUtf8WithoutDeclaration)
{
    // Whatever encoding the document names, or none: the same UTF-8 text, no references.
    const std::vector<QByteArray> sources{
        QStringLiteral("<r><a k=\"grüße\">Süd &amp; <b/></a></r>").toUtf8(),
        QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r><a k=\"gr\xFC\xDF" "e\">S\xFC" "d &amp; <b/></a></r>"),
    };
    // Both sources hold the same element, once in UTF-8 without a declaration and once in single
    // bytes: FC and DF must come out as C3 BC and C3 9F.
    for (const QByteArray& source : sources) {
        SCOPED_TRACE(source.toStdString());
        const auto doc = TXMLDocument::Parse(source);
        // Kept for the comparison below, since writing the node as UTF-8 must not change the
        // encoding that the document itself names.
        const QByteArray encoding = doc->Encoding();
        const TXMLNode a = doc->DocumentElement().FirstChild();
        EXPECT_EQ(GetNodeXML(a).toStdString(), "<a k=\"gr\xC3\xBC\xC3\x9F" "e\">S\xC3\xBC" "d &amp; <b/></a>");
        EXPECT_EQ(doc->Encoding(), encoding); // the document is left as it was
    }
    // A null node gives an empty text instead of an error.
    EXPECT_TRUE(GetNodeXML(TXMLNode()).isEmpty());
}

} // namespace
} // namespace woc
