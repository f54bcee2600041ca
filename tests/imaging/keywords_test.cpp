/*
 * Checks the keyword list of a picture: editing, loading, saving and its comma text form. A
 * TKeywords holds two optional lists, the one read from the file and the edited one, which takes
 * precedence once it exists. Most fixture tests reach files through a set of replaceable access
 * functions, here backed by maps in memory; one test puts the default access back and works on a
 * real JPEG. The comma text tests need neither files nor fixture.
 */
#include "imaging/server/keywords.h"

#include "foundation/errors/woc_error.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include <map>
#include <stdexcept>

namespace woc {
namespace {

// Keyword fields of pretend files, kept in memory.
struct TFakeKeywordFiles {
    std::map<QString, QStringList> iptc;
    std::map<QString, QStringList> xp;
    QStringList calls; // "XP:file" / "IPTC:file" in the order written
    bool iptcReaderRaises = false;
    bool iptcWriterRaises = false;

    // The functions capture this, so the object must stay in place and outlive their use. The
    // readers look names up with find, as indexing would add an entry and blur the difference
    // between a missing field (nullopt) and an empty one.
    TKeywordFileAccess Access()
    {
        TKeywordFileAccess access;
        access.GetIPTCKeywords = [this](const QString& file) -> std::optional<QStringList> {
            if (iptcReaderRaises)
                throw std::runtime_error("unreadable");
            const auto it = iptc.find(file);
            return it == iptc.end() ? std::nullopt : std::optional<QStringList>(it->second);
        };
        access.ReadXPKeywords = [this](const QString& file) -> std::optional<QStringList> {
            const auto it = xp.find(file);
            return it == xp.end() ? std::nullopt : std::optional<QStringList>(it->second);
        };
        access.WriteXPKeywords = [this](const QString& file, const QStringList& keywords) {
            calls << "XP:" + file;
            xp[file] = keywords;
        };
        access.SetIPTCKeywords = [this](const QString& file, const QStringList& keywords) {
            // Raises before anything is recorded, so a failed write leaves neither a call nor a
            // stored list.
            if (iptcWriterRaises)
                throw EWOCException::CreateCode(610, "test", "read-only");
            calls << "IPTC:" + file;
            iptc[file] = keywords;
        };
        return access;
    }
};

// The access functions are global state. TearDown resets them while the files member still exists,
// so that no later test calls into a destroyed object.
class KeywordsTest : public ::testing::Test {
protected:
    void SetUp() override { SetKeywordFileAccess(files.Access()); }
    void TearDown() override { SetKeywordFileAccess({}); }

    TFakeKeywordFiles files;
};

TEST_F(KeywordsTest, AddKeywordRefusesEmptyAndCaseInsensitiveDuplicates)
{
    TKeywords k;
    EXPECT_EQ(k.GetCount(), 0);
    EXPECT_FALSE(k.AddKeyword(QString()));
    EXPECT_FALSE(k.IsModified());
    EXPECT_TRUE(k.AddKeyword("Beach"));
    EXPECT_TRUE(k.IsModified());
    EXPECT_FALSE(k.AddKeyword("BEACH"));
    EXPECT_TRUE(k.AddKeyword("Sea"));
    EXPECT_EQ(k.GetKeywords(), QStringList({"Beach", "Sea"}));

    TKeywords fromFile;
    // With no edited list yet, the duplicate check runs against the file list. The first accepted
    // change copies that list and edits the copy, leaving the original for a discard.
    fromFile.FileKeywords = QStringList{"Holiday"};
    EXPECT_FALSE(fromFile.AddKeyword("holiday"));
    EXPECT_FALSE(fromFile.IsModified()) << "a refused keyword leaves the file list unedited";
    EXPECT_TRUE(fromFile.AddKeyword("Family"));
    EXPECT_EQ(*fromFile.FileKeywords, QStringList{"Holiday"});
    EXPECT_EQ(*fromFile.EditedKeywords, QStringList({"Holiday", "Family"}));
}

TEST_F(KeywordsTest, RemoveKeywordMakesTheEditedListFromTheFileList)
{
    TKeywords k;
    k.FileKeywords = QStringList{"Holiday", "Sea", "Family"};
    EXPECT_FALSE(k.RemoveKeyword("Mountain"));
    EXPECT_FALSE(k.IsModified());
    EXPECT_TRUE(k.RemoveKeyword("SEA"));
    EXPECT_TRUE(k.IsModified());
    EXPECT_EQ(*k.FileKeywords, QStringList({"Holiday", "Sea", "Family"}));
    EXPECT_EQ(*k.EditedKeywords, QStringList({"Holiday", "Family"}));
    EXPECT_EQ(k.GetCount(), 2);
    EXPECT_EQ(k.GetKeyword(1), "Family");
    EXPECT_FALSE(k.RemoveKeyword("Sea")) << "later lookups use the edited list";
    EXPECT_TRUE(k.RemoveKeyword("holiday"));
    EXPECT_TRUE(k.RemoveKeyword("family"));
    // An emptied edited list still counts as an edit. The count is 0 and does not fall back to the
    // three keywords of the file list.
    EXPECT_TRUE(k.IsModified());
    EXPECT_EQ(k.GetCount(), 0);
}

TEST_F(KeywordsTest, CountsKeywordsAndEditListAndDiscard)
{
    TKeywords k;
    EXPECT_EQ(k.GetCount(), 0);
    EXPECT_THROW(k.GetKeyword(0), EWOCException);
    // Asking for the edit list is enough to create it, so the object counts as modified although
    // nothing was added.
    EXPECT_TRUE(k.EditList().isEmpty());
    EXPECT_TRUE(k.IsModified());
    k.DiscardEdits();
    EXPECT_FALSE(k.IsModified());

    k.FileKeywords = QStringList{"a", "b"};
    EXPECT_EQ(k.GetCount(), 2);
    EXPECT_EQ(k.GetKeyword(0), "a");
    EXPECT_THROW(k.GetKeyword(2), EWOCException);
    EXPECT_THROW(k.GetKeyword(-1), EWOCException);
    k.EditList().append("c");
    EXPECT_EQ(k.GetCount(), 3);
    EXPECT_EQ(k.GetKeyword(2), "c");
    k.DiscardEdits();
    EXPECT_EQ(k.GetCount(), 2);
}

TEST_F(KeywordsTest, LoadMergesXPKeywordsIntoIPTCKeywords)
{
    files.iptc["/p/a.jpg"] = {"Holiday", "Sea"};
    // The IPTC keywords come first and keep their spelling. From the XP list "sea" and "Holiday"
    // drop out as duplicates regardless of case, then "Family" and "Dog" follow in their order.
    files.xp["/p/a.jpg"] = {"sea", "Family", "Holiday", "Dog"};
    files.xp["/p/b.jpg"] = {"Only XP"};
    // A field that is present but empty must yield an empty file list, unlike a file without
    // either field, which yields no list at all.
    files.iptc["/p/c.jpg"] = {};

    TKeywords a;
    a.LoadFromFile("/p/a.jpg");
    EXPECT_EQ(a.GetKeywords(), QStringList({"Holiday", "Sea", "Family", "Dog"}));
    EXPECT_FALSE(a.IsModified());

    TKeywords b;
    b.LoadFromFile("/p/b.jpg");
    EXPECT_EQ(*b.FileKeywords, QStringList{"Only XP"});

    TKeywords c;
    c.LoadFromFile("/p/c.jpg");
    ASSERT_TRUE(c.FileKeywords.has_value());
    EXPECT_EQ(c.GetCount(), 0);

    TKeywords none;
    none.LoadFromFile("/p/none.jpg");
    EXPECT_FALSE(none.FileKeywords.has_value());
    EXPECT_EQ(none.GetCount(), 0);

    // The exception must not leave LoadFromFile. With nothing to merge into, the XP list is taken
    // as it stands, lower-case "sea" included.
    files.iptcReaderRaises = true;
    TKeywords raised;
    raised.LoadFromFile("/p/a.jpg");
    EXPECT_EQ(raised.GetKeywords(), QStringList({"sea", "Family", "Holiday", "Dog"}))
        << "an unreadable IPTC field leaves the XP keywords";
}

TEST_F(KeywordsTest, ReloadDropsEditsOfALoadedList)
{
    files.iptc["/p/a.jpg"] = {"Holiday"};
    TKeywords k;
    k.LoadFromFile("/p/a.jpg");
    k.AddKeyword("Sea");
    // Loading the same file again is no shortcut: the unsaved "Sea" is lost and the list is
    // modified no longer.
    k.LoadFromFile("/p/a.jpg");
    EXPECT_FALSE(k.IsModified());
    EXPECT_EQ(k.GetKeywords(), QStringList{"Holiday"});
}

TEST_F(KeywordsTest, SaveWritesXPThenIPTCAndTakesTheEditsAsFileList)
{
    TKeywords k;
    k.FileKeywords = QStringList{"Holiday"};
    k.SaveToFile("/p/a.jpg");
    EXPECT_TRUE(files.calls.isEmpty()) << "nothing to write without edits";

    // The added keyword creates the edited list, which is what makes this second save write. Both
    // fields receive the full list, not just the addition.
    k.AddKeyword("new york");
    k.SaveToFile("/p/a.jpg");
    EXPECT_EQ(files.calls, QStringList({"XP:/p/a.jpg", "IPTC:/p/a.jpg"}));
    EXPECT_EQ(files.iptc["/p/a.jpg"], QStringList({"Holiday", "new york"}));
    EXPECT_EQ(files.xp["/p/a.jpg"], QStringList({"Holiday", "new york"}));
    EXPECT_FALSE(k.IsModified());
    EXPECT_EQ(*k.FileKeywords, QStringList({"Holiday", "new york"}));

    TKeywords reloaded;
    reloaded.LoadFromFile("/p/a.jpg");
    EXPECT_EQ(reloaded.GetKeywords(), QStringList({"Holiday", "new york"}));
}

TEST_F(KeywordsTest, SavingAnEmptiedListLeavesNoLists)
{
    TKeywords k;
    k.FileKeywords = QStringList{"Holiday"};
    ASSERT_TRUE(k.RemoveKeyword("Holiday"));
    // The empty list is not kept as file list: after the save both optionals are unset, as in a
    // new object.
    k.SaveToFile("/p/a.jpg");
    EXPECT_FALSE(k.FileKeywords.has_value());
    EXPECT_FALSE(k.EditedKeywords.has_value());
    EXPECT_EQ(k.GetCount(), 0);
    EXPECT_TRUE(files.iptc["/p/a.jpg"].isEmpty());
}

TEST_F(KeywordsTest, AFailedSaveKeepsTheEdits)
{
    // Only the IPTC writer fails, and it runs second. The edits may become the file list only
    // after both writes, so here they stay and can be saved again.
    files.iptcWriterRaises = true;
    TKeywords k;
    k.AddKeyword("Sea");
    EXPECT_THROW(k.SaveToFile("/p/a.jpg"), EWOCException);
    EXPECT_TRUE(k.IsModified());
    EXPECT_EQ(*k.EditedKeywords, QStringList{"Sea"});
    EXPECT_FALSE(k.FileKeywords.has_value());
}

TEST_F(KeywordsTest, ByDefaultKeywordsAreSavedIntoTheJpegAndReadBack)
{
    // Undoes the replacement made by SetUp, as empty functions select the built-in file access.
    SetKeywordFileAccess({});
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("photo.jpg"));
    QImage picture(32, 24, QImage::Format_RGB32);
    picture.fill(qRgb(40, 90, 160));
    ASSERT_TRUE(picture.save(file, "JPG"));

    TKeywords k;
    k.LoadFromFile(file);
    EXPECT_EQ(k.GetCount(), 0);
    ASSERT_TRUE(k.AddKeyword("Sea"));
    // The comma and the blank are part of one keyword and must not split it on the way through the
    // file.
    ASSERT_TRUE(k.AddKeyword("Blue, sky"));
    k.SaveToFile(file);
    EXPECT_FALSE(k.IsModified());

    TKeywords reloaded;
    reloaded.LoadFromFile(file);
    EXPECT_EQ(reloaded.GetKeywords(), (QStringList{"Sea", "Blue, sky"}));

    // A file that cannot be written keeps the edits and does not report success.
    TKeywords missing;
    missing.AddKeyword("Sea");
    // The file was never created. Any exception type will do here; what counts is that the failure
    // reaches the caller and the edits survive.
    EXPECT_ANY_THROW(missing.SaveToFile(dir.filePath(QStringLiteral("missing.jpg"))));
    EXPECT_TRUE(missing.IsModified());
}

TEST_F(KeywordsTest, SharedKeywordsSeeEachOthersEdits)
{
    TKeywordsRef original = std::make_shared<TKeywords>();
    EXPECT_EQ(original.use_count(), 1);
    // Copying the reference shares one object instead of duplicating the lists, so an edit through
    // either is seen by both, and it outlives the first owner.
    TKeywordsRef clone = original;
    EXPECT_EQ(original.use_count(), 2);
    clone->AddKeyword("Sea");
    EXPECT_EQ(original->GetKeywords(), QStringList{"Sea"});
    EXPECT_TRUE(original->IsModified());
    original.reset();
    EXPECT_EQ(clone.use_count(), 1);
    EXPECT_EQ(clone->GetCount(), 1);
}

TEST(KeywordsCommaText, WritesAndReadsBack)
{
    struct TCase {
        QStringList list;
        QString text;
    };
    // Each case must hold in both directions. Blanks, commas, tabs and quotes force quoting, and
    // inner quotes are doubled. A list with one empty keyword is written as a pair of quotes, to
    // tell it from the empty list; next to another keyword a bare comma is enough.
    const TCase cases[] = {
        {{}, ""},
        {{"a"}, "a"},
        {{"a", "b"}, "a,b"},
        {{"new york"}, "\"new york\""},
        {{"a,b", "c"}, "\"a,b\",c"},
        {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
        {{""}, "\"\""},
        {{"a", ""}, "a,"},
        {{"", "a"}, ",a"},
        {{QString::fromUtf8("Köln"), QString::fromUtf8("日本")}, QString::fromUtf8("Köln,日本")},
        {{"tab\there"}, "\"tab\there\""},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(KeywordsToCommaText(c.list), c.text) << c.list.join('|').toStdString();
        EXPECT_EQ(CommaTextToKeywords(c.text), c.list) << c.text.toStdString();
    }
}

TEST(KeywordsCommaText, ReadsForeignTexts)
{
    struct TCase {
        QString text;
        QStringList list;
    };
    // These texts are only read, since writing the lists would give another form. Unquoted blanks
    // separate keywords and vanish around commas, a closing quote ends its keyword even without a
    // separator, a missing closing quote is tolerated, and a null character ends the text. A lone
    // comma gives two empty keywords, but blanks alone give none.
    const TCase cases[] = {
        {"a b", {"a", "b"}},
        {"  a ,  b  ", {"a", "b"}},
        {"\"x\"y,z", {"x", "y", "z"}},
        {"\"unterminated", {"unterminated"}},
        {"\"", {""}},
        {",", {"", ""}},
        {"   ", {}},
        {QString("a") + QChar(u'\0') + "b", {"a"}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(CommaTextToKeywords(c.text), c.list) << c.text.toStdString();
}

} // namespace
} // namespace woc
