/*
 * Exercises the combo box helpers on real QComboBox widgets, so a QApplication must exist before
 * the first test builds one. Texts enter the item list as bytes, are held by the widget as QString
 * and come back as bytes. Prefix searches run over those items, and key completion builds on such
 * matches. The completion call takes the key by reference, so its result is read from the key, the
 * line edit, the current index and the activated signal together.
 */
#include "foundation/ui/unicode_combo_box.h"
#include "foundation/text/utf8_text.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStorageInfo>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace woc;

namespace {

const QByteArray kMark("\xEF\xBB\xBF");

// Box must stay declared before Items: members are initialised in declaration order, and Items
// receives the address of Box.
struct TCombo {
    QComboBox Box;
    TUnicodeComboBoxStrings Items{&Box};
    explicit TCombo(bool editable, const QStringList& texts)
    {
        Box.setEditable(editable);
        // Texts go in through the adapter rather than Box.addItem, so each fixture also passes
        // through the byte decoding.
        for (const QString& t : texts)
            Items.Add(WideToUtf8(t));
        Box.show();
    }
};

} // namespace

TEST(UnicodeComboBoxStrings, ItemList)
{
    TCombo combo(true, {});
    TUnicodeComboBoxStrings& items = combo.Items;
    EXPECT_EQ(items.Add(kMark + "M\xC3\xBCnchen"), 0);
    EXPECT_EQ(items.Add("Berlin"), 1);
    // Inserting at 0 moves München to 1 and Berlin to 2, the indexes used from here on.
    items.Insert(0, "Aachen");
    EXPECT_EQ(items.GetCount(), 3);
    EXPECT_EQ(combo.Box.itemText(1), QStringLiteral("München"));
    // The mark returns only with the non-ASCII text; Berlin comes back bare. Index 9 yields an
    // empty array, whereas GetObject throws when out of range.
    EXPECT_EQ(items.Get(1), kMark + "M\xC3\xBCnchen");
    EXPECT_EQ(items.Get(2), QByteArray("Berlin"));
    EXPECT_EQ(items.Get(9), QByteArray());
    // Case is ignored, but the whole text has to match, so a mere prefix gives -1.
    EXPECT_EQ(items.IndexOf("BERLIN"), 2);
    EXPECT_EQ(items.IndexOf("Berl"), -1);

    items.PutObject(2, 1234);
    EXPECT_EQ(items.GetObject(2), 1234);
    EXPECT_EQ(items.GetObject(0), 0);
    try {
        items.GetObject(7);
        FAIL();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (7)");
    }

    // Qt silently ignores inserts beyond maxCount. With three items and a limit of three, the
    // adapter has to raise the error itself.
    combo.Box.setMaxCount(3);
    EXPECT_THROW(items.Add("Dresden"), std::length_error);

    items.Delete(0);
    EXPECT_EQ(items.GetCount(), 2);
    combo.Box.setEditText(QStringLiteral("typed"));
    items.Clear();
    EXPECT_EQ(items.GetCount(), 0);
    EXPECT_EQ(combo.Box.currentText(), QStringLiteral("typed"));

    // Without a box the list counts as empty, and adding fails with the same exception as a full
    // box.
    TUnicodeComboBoxStrings none(nullptr);
    EXPECT_EQ(none.GetCount(), 0);
    EXPECT_THROW(none.Add("x"), std::length_error);
}

TEST(UnicodeComboBox, FindAndUniquePrefix)
{
    TCombo combo(true, {"Hamburg", "Hameln", "Bonn", "hamm"});
    // The second argument is the index before the first candidate. Starting after 1, the search
    // passes Bonn at 2 and finds hamm at 3.
    EXPECT_EQ(ComboFindString(&combo.Box, -1, QStringLiteral("ham")), 0);
    EXPECT_EQ(ComboFindString(&combo.Box, 0, QStringLiteral("ham")), 1);
    EXPECT_EQ(ComboFindString(&combo.Box, 1, QStringLiteral("HAM")), 3);
    EXPECT_EQ(ComboFindString(&combo.Box, 3, QStringLiteral("ham")), 0); // wraps round
    EXPECT_EQ(ComboFindString(&combo.Box, -1, QStringLiteral("x")), -1);
    // An ambiguous prefix gives -1, just like no match at all; "hamb" leaves only Hamburg.
    EXPECT_EQ(ComboFindUniquePrefix(&combo.Box, QStringLiteral("Ham")), -1);   // several
    EXPECT_EQ(ComboFindUniquePrefix(&combo.Box, QStringLiteral("hamb")), 0);
    EXPECT_EQ(ComboFindUniquePrefix(&combo.Box, QStringLiteral("bo")), 2);
    EXPECT_EQ(ComboFindUniquePrefix(&combo.Box, QStringLiteral("zz")), -1);
}

TEST(UnicodeComboBox, AutoCompleteInEditableBox)
{
    TCombo combo(true, {"Dresden", "Düsseldorf", "Duisburg"});
    QLineEdit* edit = combo.Box.lineEdit();
    ASSERT_TRUE(edit);
    QSignalSpy activated(&combo.Box, &QComboBox::activated);

    edit->setText(QStringLiteral("d"));
    edit->setCursorPosition(1);
    char16_t key = u'ü';
    // "d" plus the key makes "dü", which fits only item 1. The untyped rest ends up selected.
    ComboBoxAutoCompleteKey(&combo.Box, combo.Items, key, false, true);
    EXPECT_EQ(key, 0);                                           // consumed
    EXPECT_EQ(edit->text(), QStringLiteral("düsseldorf")); // the typed case kept
    EXPECT_EQ(edit->selectedText(), QStringLiteral("sseldorf"));
    EXPECT_EQ(combo.Box.currentIndex(), 1);
    EXPECT_EQ(activated.count(), 1);

    // The selection covers the completion: typing goes on from the typed part.
    key = u's';
    // The selected "sseldorf" does not count as typed, so the prefix is now "düs". The last
    // argument is false this time, which takes over the item's spelling.
    ComboBoxAutoCompleteKey(&combo.Box, combo.Items, key, false, false);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(edit->text(), QStringLiteral("Düsseldorf"));      // the item's own case

    // Caret in the middle: no completion.
    edit->setText(QStringLiteral("Dxx"));
    edit->setCursorPosition(1);
    key = u'u';
    ComboBoxAutoCompleteKey(&combo.Box, combo.Items, key, false, true);
    EXPECT_EQ(key, u'u');
    EXPECT_EQ(edit->text(), QStringLiteral("Dxx"));

    // Unique only: "D" fits three items.
    edit->clear();
    key = u'D';
    ComboBoxAutoCompleteKey(&combo.Box, combo.Items, key, true, true);
    EXPECT_EQ(key, u'D');

    // Backspace and escape pass; switched off, nothing happens.
    key = 8;
    ComboBoxAutoCompleteKey(&combo.Box, combo.Items, key, false, true);
    EXPECT_EQ(key, 8);
    // The switch is a dynamic property on the widget itself, so it applies per box.
    combo.Box.setProperty(kAutoCompleteProperty, false);
    edit->clear();
    key = u'D';
    ComboBoxAutoCompleteKey(&combo.Box, combo.Items, key, false, true);
    EXPECT_EQ(key, u'D');
    EXPECT_TRUE(edit->text().isEmpty());
}

TEST(UnicodeComboBox, SelectMatchInListOnlyBox)
{
    TCombo combo(false, {"Apfel", "Birne"});
    QSignalSpy activated(&combo.Box, &QComboBox::activated);
    combo.Box.setCurrentIndex(0);
    // Qt does not emit activated for setCurrentIndex, so the spy's single count comes from the
    // match.
    EXPECT_TRUE(ComboSelectMatch(&combo.Box, combo.Items, QStringLiteral("bi"), false, true));
    EXPECT_EQ(combo.Box.currentIndex(), 1);
    EXPECT_EQ(activated.count(), 1);
    // True reports that a match was found, even when the selection stays where it was.
    EXPECT_TRUE(ComboSelectMatch(&combo.Box, combo.Items, QStringLiteral("b"), false, true));
    EXPECT_EQ(activated.count(), 1); // unchanged choice: no events
    EXPECT_FALSE(ComboSelectMatch(&combo.Box, combo.Items, QStringLiteral("x"), false, true));

    char16_t key = u'a';
    ComboBoxAutoCompleteKey(&combo.Box, combo.Items, key, false, true);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(combo.Box.currentIndex(), 0);
    MakeComboBoxHandlesUnicode(&combo.Box);
}

TEST(UnicodeComboBox, PlatformHelpers)
{
    EXPECT_TRUE(IsAlphaNumericChar(u'ß'));
    EXPECT_TRUE(IsAlphaNumericChar(u'٣'));
    EXPECT_FALSE(IsAlphaNumericChar(u'-'));
    EXPECT_EQ(GetDriveTypeWide(QStringLiteral("/definitely/missing")), kDRIVE_NO_ROOT_DIR);
    // The kind of the root drive depends on the machine, so four kinds are accepted.
    const int type = GetDriveTypeWide(QStringLiteral("/"));
    EXPECT_TRUE(type == kDRIVE_FIXED || type == kDRIVE_REMOVABLE || type == kDRIVE_RAMDISK || type == kDRIVE_REMOTE);
    if (QStorageInfo(QStringLiteral("/dev/shm")).fileSystemType() == "tmpfs") {
        EXPECT_EQ(GetDriveTypeWide(QStringLiteral("/dev/shm")), kDRIVE_RAMDISK);
    }
}
