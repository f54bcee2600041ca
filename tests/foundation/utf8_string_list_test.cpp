/*
 * Covers a string list that stores its items as UTF-8 without a mark and makes callers name the
 * encoding. The wide and UTF-8 methods convert on the way in and out, while the general ones
 * throw. Whole texts are split into lines and joined again, sorting and duplicate rules act on
 * adding, and free functions do the same line splitting for plain byte lists.
 */
#include "foundation/text/utf8_string_list.h"

#include <gtest/gtest.h>

using namespace woc;

namespace {
const QByteArray kMark("\xEF\xBB\xBF");
}

TEST(UTF8StringList, AmbiguousOperationsAreRefused)
{
    TUTF8StringList list;
    EXPECT_THROW(list.Add("text"), EDeprecatedMethodException);
    EXPECT_THROW(list.AddObject("text", 1), EDeprecatedMethodException);
    // Index 0 shows that the two refused calls before it left nothing in the list.
    EXPECT_EQ(list.AddWide(QStringLiteral("text")), 0);
    EXPECT_THROW(list.Get(0), EDeprecatedMethodException);
    TUTF8StringList other;
    EXPECT_THROW(other.AddStrings(list), EDeprecatedMethodException);
    try {
        list.Add("x");
    } catch (const EDeprecatedMethodException& e) {
        EXPECT_STREQ(e.what(), "Ambiguous string operation, please use new methods");
    }
    EXPECT_EQ(list.GetWide(0), QStringLiteral("text"));
}

TEST(UTF8StringList, ItemsArePlainUtf8)
{
    TUTF8StringList list;
    list.AddWide(QStringLiteral("Grüße"));
    list.AddUtf8(kMark + QByteArray("\xC3\xA4"));  // marked: stored without the mark
    list.AddUtf8(QByteArray("\xE4"));              // unmarked: ANSI "ä"
    list.AddUtf8("plain");
    // Items 1 and 2 arrived as different bytes and are now stored identically.
    EXPECT_EQ(list.Utf8Items(), (QList<QByteArray>{"Gr\xC3\xBC\xC3\x9F" "e", "\xC3\xA4", "\xC3\xA4", "plain"}));
    EXPECT_EQ(list.GetWide(1), QStringLiteral("ä"));
    EXPECT_EQ(list.GetWide(2), QStringLiteral("ä"));
    EXPECT_THROW(list.GetWide(4), std::out_of_range);
}

TEST(UTF8StringList, TextForms)
{
    TUTF8StringList list;
    // An empty list gives empty text without even the mark.
    EXPECT_EQ(list.GetUtf8Text(), QByteArray());
    EXPECT_EQ(list.GetWideText(), QString());
    list.AddWide(QStringLiteral("line"));
    EXPECT_EQ(list.GetUtf8Text(), kMark + "line\r\n"); // marked also when pure ASCII
    list.AddWide(QStringLiteral("ü"));
    // Each line gets CR LF, the last one included.
    EXPECT_EQ(list.GetWideText(), QStringLiteral("line\r\nü\r\n"));
    EXPECT_EQ(list.GetUtf8Text(), kMark + "line\r\n\xC3\xBC\r\n");

    struct Case {
        QString text;
        QStringList lines;
    };
    // CR LF together is one line end, and a final line end opens no further line. So "\r\n" holds
    // one empty line, while empty text holds none.
    const Case cases[] = {
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"a\n\nb\r\n", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},     // LF then CR: two line ends
        {"", {}},
        {"\r\n", {""}},
        {"only", {"only"}},
    };
    for (const Case& c : cases) {
        // Setting the text replaces the former lines, which lets one list serve all cases.
        list.SetWideText(c.text);
        QStringList got;
        for (int i = 0; i < list.Count(); ++i)
            got.append(list.GetWide(i));
        EXPECT_EQ(got, c.lines) << c.text.toStdString();
    }

    list.SetUtf8Text(kMark + "x\r\n\xC3\xA9");
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetWide(1), QStringLiteral("é"));
    // Without a mark, a lone E9 byte is not valid UTF-8 and is read as ANSI.
    list.SetUtf8Text("caf\xE9"); // ANSI
    EXPECT_EQ(list.GetWide(0), QStringLiteral("café"));
}

TEST(UTF8StringList, AssignAndSorting)
{
    TUTF8StringList source;
    source.AddWide(QStringLiteral("b"));
    source.AddWide(QStringLiteral("A"));
    // The object attached to an item has to travel with it when the list is copied.
    source.PutObject(0, 42);
    TUTF8StringList copy;
    CopyUtf8StringList(source, copy);
    EXPECT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy.GetObject(0).toInt(), 42);
    TUTF8StringList assigned = source;
    EXPECT_EQ(assigned.GetWide(1), QStringLiteral("A"));

    // Guarded AddStrings works once a list's own method opened it (Assign does).
    copy.SetSorted(true);
    EXPECT_EQ(copy.GetWide(0), QStringLiteral("A"));
    // An ignored duplicate returns the index of the item already there.
    EXPECT_EQ(copy.AddWide(QStringLiteral("a")), 0);   // duplicates ignored (case-insensitive)
    EXPECT_EQ(copy.Count(), 2);
    copy.SetDuplicates(TUTF8StringList::TDuplicates::Error);
    EXPECT_THROW(copy.AddWide(QStringLiteral("B")), std::invalid_argument);
    // With A and b in place, "c" sorts behind both and lands at 2.
    EXPECT_EQ(copy.AddWide(QStringLiteral("c")), 2);
    EXPECT_EQ(copy.IndexOfWide(QStringLiteral("C")), 2);
    EXPECT_EQ(copy.IndexOfWide(QStringLiteral("zz")), -1);
    copy.Delete(0);
    EXPECT_EQ(copy.GetWide(0), QStringLiteral("b"));
}

TEST(UTF8StringList, LineHelpers)
{
    QList<QByteArray> lines{"old"};
    // The former content "old" is replaced, not appended to.
    WideTextToUtf8Lines(QStringLiteral("ä\r\nb"), lines);
    EXPECT_EQ(lines, (QList<QByteArray>{"\xC3\xA4", "b"}));
    // This input carries no mark and is still taken as UTF-8, unlike in SetUtf8Text.
    Utf8TextToUtf8Lines("x\n\xC3\xB6", lines);
    EXPECT_EQ(lines, (QList<QByteArray>{"x", "\xC3\xB6"}));
    TUTF8StringList list;
    WideListToUtf8List({QStringLiteral("1"), QStringLiteral("ß")}, list);
    EXPECT_EQ(list.Utf8Items(), (QList<QByteArray>{"1", "\xC3\x9F"}));
    Utf8TextToUtf8Lines("a\rb", list);
    EXPECT_EQ(list.Count(), 2);
    // The plain conversions neither add a mark nor need one.
    EXPECT_EQ(WideToPlainUtf8(QStringLiteral("ü")), QByteArray("\xC3\xBC"));
    EXPECT_EQ(PlainUtf8ToWide("\xC3\xBC"), QStringLiteral("ü"));
    EXPECT_EQ(PlainUtf8ToWide("ascii"), QStringLiteral("ascii"));
}
