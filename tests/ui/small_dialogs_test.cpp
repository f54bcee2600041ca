/*
 * Checks the rules for an image DVD's display time and sort order first as plain functions, then
 * through the dialogs that apply them. The DVD tests hand a cart item to the dialog, edit its
 * controls and read the item back after OK. The keyword test watches which edit the rename dialog
 * hands to a shared slot while it lives and after it is gone. The class-wide DVD defaults and that
 * slot outlive a test, so the code here puts both back.
 */
#include "ui/pages/small_dialogs.h"

#include "app/cart/managed_cart_items.h"
#include "browser/organizer/keyword_edit_slot.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_text_controls.h"
#include "ui_fixture.h"

#include <QTest>

namespace woc::test {
namespace {

TEST(ImageDVDChoice, TheDisplayTimeFallsBackToFiveAndNoOrderKeepsTheItemsOrder)
{
    const struct {
        const char* text;
        int32_t seconds;
    } times[] = {{"", 5}, {"abc", 5}, {"12", 12}, {"0", 0}, {"999", 999}};
    for (const auto& t : times)
        EXPECT_EQ(DisplayTimeSeconds(QString::fromLatin1(t.text)), t.seconds) << t.text;

    // The first choice leaves time and order unset: the time becomes 5 and the alphabetical order
    // stays. The second sets the order to manual.
    TImageDVDCartItemData item;
    item.SortOrder = dsoAlphabetical;
    WriteImageDVDChoice({QStringLiteral("Holidays"), QString(), QString(), std::nullopt}, item);
    EXPECT_EQ(item.Title, QStringLiteral("Holidays"));
    EXPECT_EQ(item.SecondsPerPicture, 5);
    EXPECT_EQ(item.Theme, QString());
    EXPECT_EQ(item.SortOrder, dsoAlphabetical);
    WriteImageDVDChoice({QString(), QStringLiteral("7"), QStringLiteral("Jazz"), uint8_t(dsoManual)}, item);
    EXPECT_EQ(item.SortOrder, dsoManual);
    EXPECT_EQ(item.Theme, QStringLiteral("Jazz"));
}

class SmallDialogsTest : public UiTest {
protected:
    // The members below are initialized before this body runs, so they hold the old defaults by
    // the time the new ones are set.
    SmallDialogsTest() { TImageDVDCartItemData::SetClassDefaults({QStringLiteral("Jazz"), QStringLiteral("Pop")}, 0, 4); }
    ~SmallDialogsTest() override { TImageDVDCartItemData::SetClassDefaults(m_themes, m_themeIndex, m_seconds); }

private:
    const QList<QString> m_themes = TImageDVDCartItemData::ThemeList();
    const int32_t m_themeIndex = TImageDVDCartItemData::DefaultThemeIndex();
    const int32_t m_seconds = TImageDVDCartItemData::DefaultSecondsPerPicture();
};

TEST_F(SmallDialogsTest, AThemeMissingFromTheListSelectsNothingAndOkStoresTheEmptyText)
{
    TImageDVDCartItemData item;
    // "Opera" is not among the fixture's themes Jazz and Pop, hence index -1.
    item.Theme = QStringLiteral("Opera");
    item.SecondsPerPicture = 8;
    TImageDVDDialog dialog(App);
    dialog.SetCartItem(&item);
    EXPECT_EQ(dialog.cbTheme->currentIndex(), -1);
    EXPECT_EQ(dialog.edtDisplaytime->WideText(), QStringLiteral("8"));
    EXPECT_TRUE(dialog.rbChrono->isChecked());
    // The emptied time is stored as 5, neither the item's earlier 8 nor the class default of 4.
    dialog.edtDisplaytime->clear();
    dialog.OKButtonClick();
    EXPECT_EQ(item.Theme, QString());
    EXPECT_EQ(item.SecondsPerPicture, 5);
}

TEST_F(SmallDialogsTest, TheDisplayTimeTakesAtMostThreeDigitsTypedOrPasted)
{
    TImageDVDDialog dialog(App);
    dialog.show();
    dialog.edtDisplaytime->clear();
    // Keys arrive one at a time: the letters are dropped, 1, 2 and 3 stay, and 4 would be a fourth
    // digit.
    QTest::keyClicks(dialog.edtDisplaytime, QStringLiteral("1a2b34"));
    EXPECT_EQ(dialog.edtDisplaytime->WideText(), QStringLiteral("123"));
    dialog.edtDisplaytime->clear();
    dialog.edtDisplaytime->insert(QStringLiteral("4x"));
    EXPECT_EQ(dialog.edtDisplaytime->WideText(), QString()) << "a pasted text with letters is refused whole";
}

class TRecordingTaker : public IKeywordEditTaker {
public:
    void SetKeywordEdit(QLineEdit* edit) override { Edit = edit; }
    QLineEdit* Edit = nullptr;
};

TEST_F(SmallDialogsTest, ABlankKeywordKeepsOkDisabledAndTheControllerReadsTheEdit)
{
    TRecordingTaker taker;
    // The slot points at a local object, so it must be cleared before this test returns.
    OrganizingKeywordTaker() = &taker;
    {
        // The inner block destroys the dialog while the taker is still alive to be told of it.
        TRenameKeywordDialog dialog;
        EXPECT_EQ(taker.Edit, dialog.KeywordEdit);
        EXPECT_FALSE(dialog.OKButton->isEnabled());
        dialog.KeywordEdit->SetText("   ");
        EXPECT_FALSE(dialog.OKButton->isEnabled());
        dialog.KeywordEdit->SetText(" Beach ");
        EXPECT_TRUE(dialog.OKButton->isEnabled());
        dialog.KeywordEdit->clear();
        EXPECT_FALSE(dialog.OKButton->isEnabled());
    }
    EXPECT_EQ(taker.Edit, nullptr) << "no edit left behind once the dialog is gone";
    OrganizingKeywordTaker() = nullptr;
}

} // namespace
} // namespace woc::test
