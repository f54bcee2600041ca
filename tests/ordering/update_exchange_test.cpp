// The online update's request (file list, cache) and the reading of the server's answer.
#include "ordering/shared/update_exchange.h"

#include "foundation/errors/woc_error.h"
#include "foundation/files/md5.h"
#include "foundation/text/utf8_text.h"
#include "foundation/xml/xml_dom.h"
#include "common/test_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

namespace woc {
namespace {

using test::WriteFile;

// Gives the digest as hex text, the form the request's md5 attributes use, so the expected request
// can be built from the same content strings that SetUp writes to disk.
QByteArray Md5(const QByteArray& content)
{
    return MD5DigestToHex(MD5OfBuffer(content));
}

// A program folder with a data folder and a language folder elsewhere, as installed on Linux.
class UpdateRequestTest : public ::testing::Test {
protected:
    // Runs before each test on a fresh temporary folder, so a cache file or an extra file from one
    // test never reaches the next. If the temporary folder can't be made, the fatal ASSERT keeps
    // the test body from running on paths that don't exist.
    void SetUp() override
    {
        ASSERT_TRUE(m_temp.isValid());
        const QString base = m_temp.path();
        m_info.UpdateDtd = "https://updates.example/update.dtd";
        // ResourceLanguage and Locale are separate values: this one becomes the locale attribute
        // of the root element ("de"), while Locale fills the <locale> element ("de_DE").
        m_info.ResourceLanguage = QStringLiteral("de");
        m_info.OperatorID = 4711;
        m_info.UpdateSoftware = "vantilo";
        m_info.Locale = "de_DE";
        m_info.ProductVersion = "3.2.0";
        m_info.FileVersion = "3.2.0.118";
        // With "-1" the expected request has no shop_id element; a later test sets "318" and finds
        // one.
        m_info.ExternalStoreId = "-1";
        m_info.AffiliateID = "demo-lab";
        m_info.ProgramFolder = base + QStringLiteral("/opt/vantilo/");
        m_info.DataFolder = base + QStringLiteral("/share/lab-data/");
        // The last folder name, Data.de, is what the request gives as the root of this folder, so
        // it must differ from the fixed roots "data" and "app".
        m_info.LanguageFolder = base + QStringLiteral("/share/lang/Data.de/");
        // The cache lies beside the three listed folders and not inside one of them, otherwise
        // writing it would change the very list it stores.
        m_info.CacheFile = base + QStringLiteral("/cache.xml");

        WriteFile(m_info.ProgramFolder + "vantilo", "program");
        WriteFile(m_info.ProgramFolder + "plugins/jp2.so", "plugin"); // not below the program folder's top
        WriteFile(m_info.DataFolder + "Products.dat", "products");
        WriteFile(m_info.DataFolder + "Layouts/frame.xml", "layout a");
        WriteFile(m_info.DataFolder + "Layouts/Deep/b.xml", "layout b");
        QDir().mkpath(m_info.DataFolder + "Zeta"); // empty: a file entry, no "dir"
        WriteFile(m_info.LanguageFolder + "Texts.dat", "texts");
    }

    QTemporaryDir m_temp;
    TUpdateRequestInfo m_info;
};

// Pins the whole request byte for byte. The language folder comes first, then the data folder with
// its deepest subfolder leading (Layouts\Deep, Layouts, then the top), then the program folder. A
// data subfolder also appears in its parent as a file entry, sorted among the files. The program
// folder lists only its top files, so neither plugins nor jp2.so shows up.
TEST_F(UpdateRequestTest, RequestListsTheFoldersInTheirWireOrder)
{
    // Starts as true so that the false checked below can only come from the call itself.
    bool fromCache = true;
    const QByteArray request = BuildUpdateRequest(m_info, nullptr, &fromCache);
    EXPECT_FALSE(fromCache);
    // This is the MD5 of zero bytes, which the request carries for a subfolder listed as a file
    // entry.
    const QByteArray empty = "d41d8cd98f00b204e9800998ecf8427e";
    const QByteArray expected =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
        "<!DOCTYPE update_request SYSTEM \"https://updates.example/update.dtd\">\n"
        "<update_request version=\"2.2\" locale=\"de\">\n"
        "  <operator>4711_vantilo</operator>\n"
        "  <locale>de_DE</locale>\n"
        "  <software>deprecated</software>\n"
        "  <version>deprecated</version>\n"
        "  <product_version>3.2.0</product_version>\n"
        "  <program_version>3.2.0.118</program_version>\n"
        "  <affiliate_id>demo-lab</affiliate_id>\n"
        "  <dir root=\"Data.de\">\n"
        "    <file name=\"Texts.dat\" md5=\"" + Md5("texts") + "\"/>\n"
        "  </dir>\n"
        "  <dir root=\"data\" name=\"Layouts\\Deep\">\n"
        "    <file name=\"b.xml\" md5=\"" + Md5("layout b") + "\"/>\n"
        "  </dir>\n"
        "  <dir root=\"data\" name=\"Layouts\">\n"
        "    <file name=\"Deep\" md5=\"" + empty + "\"/>\n"
        "    <file name=\"frame.xml\" md5=\"" + Md5("layout a") + "\"/>\n"
        "  </dir>\n"
        "  <dir root=\"data\">\n"
        "    <file name=\"Layouts\" md5=\"" + empty + "\"/>\n"
        "    <file name=\"Products.dat\" md5=\"" + Md5("products") + "\"/>\n"
        "    <file name=\"Zeta\" md5=\"" + empty + "\"/>\n"
        "  </dir>\n"
        "  <dir root=\"app\">\n"
        "    <file name=\"vantilo\" md5=\"" + Md5("program") + "\"/>\n"
        "  </dir>\n"
        "</update_request>\n";
    // Compared as std::string so that a mismatch is printed as readable text.
    EXPECT_EQ(request.toStdString(), expected.toStdString());
}

TEST_F(UpdateRequestTest, OptionalElementsAndTheDebugVersionFollowTheirSettings)
{
    m_info.CacheFile.clear();
    // A set UpdateOperator replaces the whole combined text, so "lab-7" appears where the
    // fixture's values would give "4711_vantilo".
    m_info.UpdateOperator = "lab-7";
    m_info.Locale.clear();
    m_info.ExternalStoreId = "318";
    m_info.AffiliateID.clear();
    m_info.DebugMode = true;
    m_info.TestOverrideVersion = "1.0";
    const QByteArray request = BuildUpdateRequest(m_info);
    EXPECT_TRUE(request.contains("<operator>lab-7</operator>"));
    EXPECT_FALSE(request.contains("<locale>"));
    // The searched text spans the line break, so it also checks that the two elements stay
    // adjacent and in this order.
    EXPECT_TRUE(request.contains("<product_version>1.0</product_version>\n  <program_version>1.0</program_version>"));
    EXPECT_TRUE(request.contains("<shop_id>318</shop_id>"));
    EXPECT_FALSE(request.contains("affiliate_id"));
}

TEST_F(UpdateRequestTest, FileNamesBeyondLatin1SurviveAsReferences)
{
    m_info.CacheFile.clear();
    WriteFile(m_info.LanguageFolder + QStringLiteral("\u041f\u0440\u0430\u0439\u0441.dat"), "price");
    WriteFile(m_info.LanguageFolder + QStringLiteral("M\u00e4rz.dat"), "march");
    const QByteArray request = BuildUpdateRequest(m_info);
    const auto document = TXMLDocument::Parse(request);
    QStringList names;
    // The language folder is written first, so the first dir element is the one that holds both
    // new names.
    const TXMLNode dir = document->DocumentElement().FindChild("dir");
    for (const TXMLNode& file : dir.ChildNodes())
        names.append(file.GetAttribute("name"));
    EXPECT_TRUE(names.contains(QStringLiteral("\u041f\u0440\u0430\u0439\u0441.dat")));
    EXPECT_TRUE(names.contains(QStringLiteral("M\u00e4rz.dat")));
    // The hex escape ends at the "r", which is no hex digit, so the pattern is the single byte E4
    // followed by "rz.dat".
    EXPECT_TRUE(request.contains("M\xe4rz.dat")); // Latin-1 itself
}

TEST_F(UpdateRequestTest, SecondRequestComesFromTheCacheWithoutAScan)
{
    bool fromCache = false;
    const QByteArray first = BuildUpdateRequest(m_info, nullptr, &fromCache);
    EXPECT_FALSE(fromCache);
    ASSERT_TRUE(QFileInfo::exists(m_info.CacheFile));
    // Written after the first request, so the two ways of answering differ: a scan would add this
    // file, while the cached list can't know it. Equal bytes in the second request therefore prove
    // that no scan took place.
    WriteFile(m_info.DataFolder + "New.dat", "new"); // a scan would list it
    const QByteArray second = BuildUpdateRequest(m_info, nullptr, &fromCache);
    EXPECT_TRUE(fromCache);
    EXPECT_EQ(second, first);
    QFile::remove(m_info.CacheFile); // the worker does so after a download
    // With the cache gone the folders are scanned again and the new file is listed.
    EXPECT_TRUE(BuildUpdateRequest(m_info, nullptr, &fromCache).contains("New.dat"));
    EXPECT_FALSE(fromCache);
}

TEST_F(UpdateRequestTest, AStoppedScanIsNotCached)
{
    // The flag is set before the call, so the scan ends before it lists a folder. The request
    // still comes back, only without dir elements. If that partial list were cached, following
    // requests would pass it on as the complete one.
    std::atomic<bool> stop{true};
    const QByteArray request = BuildUpdateRequest(m_info, &stop);
    EXPECT_FALSE(request.contains("<dir"));
    EXPECT_FALSE(QFileInfo::exists(m_info.CacheFile));
}

TEST_F(UpdateRequestTest, UnreadableCacheFailsTheRequestOnceAndTheNextOneScans)
{
    // The tag is cut off in the middle, so the cache exists but can't be parsed as XML.
    WriteFile(m_info.CacheFile, "<CachedFileList><dir");
    try {
        BuildUpdateRequest(m_info);
        FAIL() << "no error";
    } catch (const EWOCException& e) {
        EXPECT_EQ(e.Code(), kErrorUpdateRequest);
    }
    // No download can follow a failed request, and only a download removed the cache before.
    bool fromCache = true;
    // Nothing in the test removes the cache in between, so this call succeeds only if the failed
    // one left no unreadable cache to be read again.
    EXPECT_TRUE(BuildUpdateRequest(m_info, nullptr, &fromCache).contains("Products.dat"));
    EXPECT_FALSE(fromCache);
}

// The key starts at the first path part beginning with "Data." and drops the trailing slash, so
// /srv/Data.fr/Data.en/ gives Data.fr/Data.en. Without such a part the path stays whole apart from
// that slash. The operator text is the ID alone, then ID and software joined by an underscore, and
// UpdateOperator overrides both.
TEST(UpdateExchange, LanguageKeyAndOperatorText)
{
    EXPECT_EQ(LanguageFolderKey(QStringLiteral("/usr/share/vantilo/Data.de/")), QStringLiteral("Data.de"));
    EXPECT_EQ(LanguageFolderKey(QStringLiteral("/srv/Data.fr/Data.en/")), QStringLiteral("Data.fr/Data.en"));
    EXPECT_EQ(LanguageFolderKey(QStringLiteral("/srv/lang/")), QStringLiteral("/srv/lang"));
    EXPECT_EQ(LanguageFolderKey(QString()), QString());
    TUpdateRequestInfo info;
    info.OperatorID = 12;
    EXPECT_EQ(UpdateOperatorText(info), QByteArray("12"));
    info.UpdateSoftware = "pb";
    EXPECT_EQ(UpdateOperatorText(info), QByteArray("12_pb"));
    info.UpdateOperator = "op";
    EXPECT_EQ(UpdateOperatorText(info), QByteArray("op"));
}

// ---- Answers ----

int ErrorCodeOf(const std::function<void()>& call)
{
    // Only EWOCException is turned into a code. Another exception passes through and fails the
    // test, and 0 means that the call didn't throw.
    try {
        call();
    } catch (const EWOCException& e) {
        return e.Code();
    }
    return 0;
}

// An error reported by the server is not an exception: ParseUpdateAnswer returns normally and
// leaves code and text in the result. It throws only where no result can be read, here for a
// missing result element and for broken XML. A result without a code counts as 0, and an unlisted
// code such as 77 gets the general text.
TEST(UpdateAnswer, ResultCodesAndTheirTexts)
{
    struct Case {
        const char* answer;
        int error;
        int code;
        const char* text;
    };
    const Case cases[] = {
        {"<update_answer><result code=\"0\"/></update_answer>", 0, 0, ""},
        {"<update_answer><result/></update_answer>", 0, 0, ""},
        {"<update_answer><result code=\"2004\"/></update_answer>", 0, 2004,
         "Unknown Update-Operator. Please check your configuration."},
        {"<update_answer><result code=\"1\"/></update_answer>", 0, 1,
         "Unknown Update-Operator. Please check your configuration."},
        {"<update_answer><result code=\"1000\"/></update_answer>", 0, 1000, "Internal server error."},
        {"<update_answer><result code=\"1002\"/></update_answer>", 0, 1002, "Internal server exception occured."},
        {"<update_answer><result code=\"77\"/></update_answer>", 0, 77, "General Error"},
        {"<update_answer><direct/></update_answer>", kErrorUpdateInvalidAnswer, 0, ""},
        {"<update_answer><result", kErrorUpdateInvalidAnswer, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        TUpdateResult result;
        EXPECT_EQ(ErrorCodeOf([&] { ParseUpdateAnswer(c.answer, result); }), c.error);
        if (c.error == 0) {
            EXPECT_EQ(result.Code, c.code);
            EXPECT_EQ(result.Text, QString::fromLatin1(c.text));
        }
    }
}

// Collects the three output lists of one read. Preview pictures fetched for the groups live no
// longer than this object, which the preview test relies on.
struct TReadLists {
    TUpdateGroupList Groups;
    TUpdateFileList Direct;
    TUpdateFileList Info;
};

// Runs both steps, parsing and list reading, and gives the error code of whichever fails, or 0.
// The answers read without a fetcher name no preview picture.
int ReadLists(const QByteArray& answer, TReadLists& lists, const TPreviewFetcher& fetch = {})
{
    TUpdateResult result;
    return ErrorCodeOf([&] {
        const auto document = ParseUpdateAnswer(answer, result);
        ReadUpdateLists(*document, lists.Groups, lists.Direct, lists.Info, fetch);
    });
}

// The indirect files become a group of their own, "Application update", placed before the optional
// groups, which makes two groups here. A file with the root "info" goes to the info list instead
// of that group's files, yet its size is added: 1000 + 10 = 1010.
TEST(UpdateAnswer, ListsAreReadIntoGroupsDirectAndInfoFiles)
{
    const QByteArray answer =
        "<update_answer><result code=\"0\"/>"
        "<indirect><file root=\"app\" name=\"vantilo-3.3.zip\" size=\"1000\" md5=\"aa\" type=\"zip\"/>"
        "<file root=\"info\" name=\"update.zip\" size=\"10\" md5=\"bb\" type=\"zip\"/></indirect>"
        "<direct><file root=\"data\" name=\"https://cdn.example/prices.zip\" size=\"5\" md5=\"cc\" type=\"zip\"/>"
        "</direct>"
        "<optional><group id=\"designs\" description=\"New designs\">"
        "<item title=\"Christmas\" description=\"Cards\" selected=\"1\" preview_url=\"\">"
        "<file root=\"data\" name=\"xmas.zip\" size=\"300\" md5=\"dd\" type=\"zip\"/>"
        "<file root=\"Data.de\" name=\"xmas-de.zip\" size=\"20\" md5=\"ee\" type=\"zip\"/></item>"
        "<item title=\"Spring\" description=\"\" selected=\"0\" preview_url=\"\"/>"
        "</group></optional></update_answer>";
    TReadLists lists;
    ASSERT_EQ(ReadLists(answer, lists), 0);
    ASSERT_EQ(lists.Groups.Count(), 2);
    EXPECT_EQ(lists.Groups.IndexOfApplicationUpdate(), 0);
    TUpdateGroup program;
    lists.Groups.GetGroup(0, program);
    ASSERT_EQ(program.Items.size(), 1u);
    // The program's item gets 2, while the optional items of this answer carry 1 and 0.
    EXPECT_EQ(program.Items[0].Selected, 2);
    EXPECT_EQ(program.Items[0].Title, QByteArray("Application update"));
    ASSERT_EQ(program.Items[0].Files.size(), 1u);
    EXPECT_EQ(program.Items[0].Files[0].Name, QStringLiteral("vantilo-3.3.zip"));
    EXPECT_EQ(program.Items[0].SizeSum, 1010); // the info archive counts to the size too
    ASSERT_EQ(lists.Info.size(), 1u);
    EXPECT_EQ(lists.Info[0].Name, QStringLiteral("update.zip"));
    ASSERT_EQ(lists.Direct.size(), 1u);
    EXPECT_EQ(lists.Direct[0].MD5, QByteArray("cc"));
    EXPECT_EQ(lists.Direct[0].Type, QByteArray("zip"));
    TUpdateGroup designs;
    lists.Groups.GetGroup(1, designs);
    EXPECT_EQ(designs.Id, QByteArray("designs"));
    ASSERT_EQ(designs.Items.size(), 2u);
    // Each item sums its own files: 300 + 20 = 320.
    EXPECT_EQ(designs.Items[0].SizeSum, 320);
    EXPECT_EQ(designs.Items[0].Files[1].Root, QStringLiteral("Data.de"));
    // An item without files is kept with an empty file list rather than dropped.
    EXPECT_EQ(designs.Items[1].Files.size(), 0u);

    EXPECT_TRUE(lists.Groups.AnySelected());
    // Until now both the program's item (2) and "Christmas" (1) were selected; afterwards neither
    // may count.
    lists.Groups.ClearSelection();
    EXPECT_FALSE(lists.Groups.AnySelected());
}

TEST(UpdateAnswer, BadListsGiveTheirError)
{
    struct Case {
        const char* name;
        const char* lists;
        int error;
        int groups;
    };
    // Sizes must be plain non-negative numbers, and their sum is limited too: 2000000000 fits a
    // signed 32-bit number, but two of them make 4000000000, above 2147483647. An indirect list
    // with nothing but info files forms no program group, and the comment node beside the empty
    // group isn't counted as a second group.
    const Case cases[] = {
        {"empty indirect", "<indirect/>", 0, 0},
        {"indirect of info only", "<indirect><f root=\"info\" name=\"a\" size=\"1\"/></indirect>", 0, 0},
        {"no lists", "", 0, 0},
        {"size no number", "<direct><f root=\"data\" name=\"a\" size=\"1k\"/></direct>", kErrorUpdateAnswerLists, 0},
        {"size missing", "<indirect><f root=\"app\" name=\"a\"/></indirect>", kErrorUpdateAnswerLists, 0},
        {"size negative", "<direct><f root=\"data\" name=\"a\" size=\"-5\"/></direct>", kErrorUpdateAnswerLists, 0},
        {"sizes beyond 2 GB",
         "<direct><f root=\"data\" name=\"a\" size=\"2000000000\"/><f root=\"data\" name=\"b\" size=\"2000000000\"/>"
         "</direct>",
         kErrorUpdateAnswerLists, 0},
        {"selected missing", "<optional><g id=\"x\"><i title=\"t\"/></g></optional>", kErrorUpdateAnswerLists, 0},
        {"group without items", "<optional><g id=\"x\"/><!-- c --></optional>", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TReadLists lists;
        // The short names a, f, g and i work because only result, indirect, direct and optional
        // are recognised by name here; groups, items and files are found by their place.
        const QByteArray answer = QByteArray("<a><result/>") + c.lists + "</a>";
        EXPECT_EQ(ReadLists(answer, lists), c.error);
        if (c.error == 0) {
            EXPECT_EQ(lists.Groups.Count(), c.groups);
        }
    }
}

TEST(UpdateAnswer, PreviewPicturesArePlainFilesDeletedWithTheList)
{
    struct Case {
        const char* url;
        const char* name;
    };
    // The name is the last part of the path without the query. An empty name means that there is
    // no usable picture: the part is missing, is "..", or holds an encoded slash or backslash.
    const Case cases[] = {
        {"https://cdn.example/previews/xmas.png", "xmas.png"},
        {"https://cdn.example/p/xmas.png?v=3", "xmas.png"},
        {"https://cdn.example/p/..", ""},
        {"https://cdn.example/p/a%2F..%2F..%2Fb.png", ""},
        {"https://cdn.example/p/..%5Cb.png", ""},
        {"https://cdn.example/p/", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(PreviewFileName(QString::fromLatin1(c.url)), QString::fromLatin1(c.name));
    }

    QTemporaryDir temp;
    QString kept;
    // Sets an old error, and the failing fetch below sets 1510 as well. The 0 expected after
    // reading shows that a missing picture leaves no error behind for a later caller to report.
    SetLastWOCError(1, "test");
    {
        TReadLists lists;
        const QByteArray answer =
            "<a><result/><optional><g id=\"x\"><i title=\"ok\" selected=\"0\" preview_url=\"https://c.example/ok.png\"/>"
            "<i title=\"bad\" selected=\"0\" preview_url=\"https://c.example/missing.png\"/>"
            "<i title=\"sneaky\" selected=\"0\" preview_url=\"https://c.example/..\"/></g></optional></a>";
        QStringList asked;
        // Receives the address and the plain name and returns the path of the stored picture.
        // Throwing means only that this item goes without one; the lists are still read with
        // result 0.
        const auto fetch = [&](const QString& url, const QString& name) {
            asked.append(name);
            if (url.contains(QStringLiteral("missing"))) {
                SetLastWOCError(1510, "download");
                throw std::runtime_error("404");
            }
            const QString path = temp.filePath(name);
            WriteFile(path, "png");
            return path;
        };
        ASSERT_EQ(ReadLists(answer, lists, fetch), 0);
        // The third item is absent because its address ends in "..", which gives no name, so the
        // fetcher isn't called for it.
        EXPECT_EQ(asked, QStringList({QStringLiteral("ok.png"), QStringLiteral("missing.png")}));
        TUpdateGroup group;
        lists.Groups.GetGroup(0, group);
        // The path is kept outside the scope, so the file can be looked for after the lists are
        // gone.
        kept = group.Items[0].PreviewFile;
        EXPECT_TRUE(QFileInfo::exists(kept));
        EXPECT_TRUE(group.Items[1].PreviewFile.isEmpty());
        EXPECT_EQ(GetLastWOCError().Code, 0);
    }
    EXPECT_FALSE(QFileInfo::exists(kept));

    // A group that fails after a picture was fetched leaves no picture behind.
    TReadLists failed;
    QString fetched;
    // The first item's picture is fetched before the second item fails on its missing size, so
    // there is a file to clean up.
    const QByteArray broken =
        "<a><result/><optional><g id=\"x\"><i title=\"ok\" selected=\"0\" preview_url=\"https://c.example/a.png\"/>"
        "<i title=\"no size\" selected=\"0\"><f root=\"data\" name=\"b.zip\"/></i></g></optional></a>";
    EXPECT_EQ(ReadLists(broken, failed,
                        [&](const QString&, const QString& name) {
                            fetched = temp.filePath(name);
                            WriteFile(fetched, "png");
                            return fetched;
                        }),
              kErrorUpdateAnswerLists);
    // Without this check the next one would pass for an empty path too, even if no picture had
    // ever been fetched.
    ASSERT_FALSE(fetched.isEmpty());
    // The variable `failed` still exists here, so it is the failing read that removed the picture,
    // not the end of the lists.
    EXPECT_FALSE(QFileInfo::exists(fetched));
}

} // namespace
} // namespace woc
