/*
 * Builds the two dialogs in code and moves their values between the controls and the data behind
 * them. The DVD dialog starts with class defaults, SetCartItem replaces them with an item's
 * values, and OK collects the controls into a TImageDVDChoice that WriteImageDVDChoice applies to
 * the same item; Cancel writes nothing. The keyword dialog stores no result itself: it lends its
 * edit box to the organizer's keyword taker for as long as the dialog lives. Both constructors
 * create the controls inside a build guard and apply the form layout only after it has ended.
 */
#include "ui/pages/small_dialogs.h"

#include "app/cart/managed_cart_items.h"
#include "app/core/action_table.h"
#include "app/core/modal_dialogs.h"
#include "app/core/woc_app.h"
#include "browser/organizer/keyword_edit_slot.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/base/ec_text_controls.h"
#include "controls/geometry/control_geometry.h"
#include "foundation/text/utf8_text.h"
#include "ui/shell/shell_styles.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include <memory>

namespace woc {

namespace {

// Seconds, used when the display time box holds no readable number; the value shown for a new item
// comes from TImageDVDCartItemData instead.
constexpr int32_t kDefaultDisplayTime = 5;

// The parent owns the edit box, so callers keep the pointer without deleting it.
TECEdit* MakeEdit(QWidget* parent, const char* name, const QRect& r)
{
    auto* edit = new TECEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->SetStyle("Standard");
    SetBounds(edit, r);
    return edit;
}

TECRadioButton* MakeRadio(QWidget* parent, const char* name, const QByteArray& caption, const QRect& r)
{
    auto* radio = new TECRadioButton(parent);
    radio->setObjectName(QString::fromLatin1(name));
    radio->SetStyle("Standard");
    radio->SetCaption(caption);
    SetBounds(radio, r);
    return radio;
}

} // namespace

// "12" gives 12 and "0" stays 0, since only a failed conversion leads to the default: "", "abc"
// and a number too large for an int all give 5.
int32_t DisplayTimeSeconds(const QString& text)
{
    bool ok = false;
    const int32_t seconds = text.toInt(&ok);
    return ok ? seconds : kDefaultDisplayTime;
}

// Kept apart from the dialog, so the rules for turning control texts into item values work without
// any window. Title and theme are taken as they are, even when empty.
void WriteImageDVDChoice(const TImageDVDChoice& choice, TImageDVDCartItemData& item)
{
    item.Title = choice.Title;
    item.SecondsPerPicture = DisplayTimeSeconds(choice.DisplayTime);
    item.Theme = choice.Theme;
    if (choice.Order)
        item.SortOrder = *choice.Order;
}

// ---- Image DVD ------------------------------------------------------------------------------------

TImageDVDDialog::TImageDVDDialog(TPageServices services, QWidget* parent)
    : TUnicodeForm(parent, QStringLiteral("TImageDVDDialog")), m_services(services)
{
    // The numbers below are window coordinates: the fields start at fx = 24 + 168 = 192 and are fw
    // = 520 - 192 - 24 = 304 wide, which leaves the same margin of 24 on the right.
    setObjectName(QStringLiteral("ImageDVDDialog"));
    constexpr int w = 520, h = 440, x = 24, lw = 168, fx = x + lw, fw = w - fx - x;
    resize(w, h);
    {
        // The guard covers just this block; its end comes before the default values, the handlers
        // and the layout, so code moved across the closing brace changes sides.
        TFormBuildGuard building(this);
        TECPanel* background = MakeBackgroundPanel(this);
        HeaderButton = MakeHeaderButton(background, {}, TranslatedCaption("Image-DVD"));
        ImageDVDPanel = new TECPanel(background);
        ImageDVDPanel->setObjectName(QStringLiteral("ImageDVDPanel"));
        ImageDVDPanel->SetStyle(PickStyle("panel", "Box", "Standard"));
        // The box starts 12 from the window's left edge, which is why the children's x positions
        // subtract 12: a label meant for window x 24 sits at 12 inside it. Its height of 440 - 52
        // - 60 = 328 ends at 380, above the button row at 392.
        SetBounds(ImageDVDPanel, QRect(12, 52, w - 24, h - 52 - 60));
        QWidget* p = ImageDVDPanel;
        const int pw = ImageDVDPanel->width();
        MakeLabel(p, "SettingsTitleLabel", "BG01_Text_Bold", "Settings", QRect(x - 12, 8, 200, 20));
        MakeLabel(p, "DVDTitleLabel", "Standard", TranslatedCaption("DVD Title:"), QRect(x - 12, 40, lw - 8, 20));
        edtTitle = MakeEdit(p, "edtTitle", QRect(fx - 12, 36, fw, 28));
        MakeLabel(p, "DisplayTimeLabel", "Standard", TranslatedCaption("Displaytime per photo:"), QRect(x - 12, 76, lw - 8, 20));
        edtDisplaytime = MakeEdit(p, "edtDisplaytime", QRect(fx - 12, 72, 56, 28));
        edtDisplaytime->setMaxLength(3);
        // Typing and pasting alike: at most three digits.
        edtDisplaytime->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), edtDisplaytime));
        // 64 is the edit box's width of 56 plus a gap of 8.
        MakeLabel(p, "SecondsLabel", "Standard", TranslatedCaption("sec."), QRect(fx - 12 + 64, 76, 60, 20));
        MakeLabel(p, "ThemeLabel", "Standard", TranslatedCaption("Background-music:"), QRect(x - 12, 112, lw - 8, 20));
        cbTheme = new TECComboBox(p);
        cbTheme->setObjectName(QStringLiteral("cbTheme"));
        cbTheme->SetStyle("Standard");
        SetBounds(cbTheme, QRect(fx - 12, 108, fw, 28));
        MakeLabel(p, "DisplayOrderTitleLabel", "BG01_Text_Bold", "Display order of photos", QRect(x - 12, 152, 300, 20));
        rbChrono = MakeRadio(p, "rbChrono", "Chronologically (time of creation)", QRect(x - 12, 178, pw - 2 * x, 24));
        rbAlpha = MakeRadio(p, "rbAlpha", "Alphabetically (filename)", QRect(x - 12, 204, pw - 2 * x, 24));
        rbManual = MakeRadio(p, "rbManual", "Manually (as appearing in the print basket)", QRect(x - 12, 230, pw - 2 * x, 24));
        InfoLabel = MakeLabel(p, "InfoLabel", "PageHint",
                              "The image DVD shows the photos of your print order as a slide show on your TV set.",
                              QRect(x - 12, 264, pw - 2 * x + 12, 40));
        InfoLabel->WordWrap = true;
        HelpButton = MakeButton(background, "HelpButton", "Bottom_Blank", "Help", QRect(x, h - 48, 88, 32));
        HelpButton->hide();
        CancelButton = MakeButton(background, "CancelButton", "Bottom_Blank", "Cancel", QRect(w - x - 88, h - 48, 88, 32));
        CancelButton->SetCancel(true);
        // Cancel closes through its modal result alone, so no handler runs and the cart item stays
        // untouched.
        CancelButton->SetModalResult(2);
        OKButton = MakeButton(background, "OKButton", "Green", "OK", QRect(w - x - 88 - 8 - 80, h - 48, 80, 32));
        OKButton->SetDefault(true);
    }
    // The entries have to be there before an index is set, or the default theme would not be
    // selected.
    cbTheme->AssignWideItems(TImageDVDCartItemData::ThemeList());
    // Until an item is given: the class defaults a new DVD item starts with.
    edtDisplaytime->SetWideText(QString::number(TImageDVDCartItemData::DefaultSecondsPerPicture()));
    cbTheme->setCurrentIndex(TImageDVDCartItemData::DefaultThemeIndex());
    rbChrono->setChecked(true);
    // OK has no modal result of its own, unlike Cancel: the item is written first and the result
    // set afterwards, so a caller that sees 1 finds the new values in place.
    OKButton->OnClick = [this](QObject*) {
        OKButtonClick();
        SetModalResult(1);
    };
    HelpButton->OnClick = [this](QObject*) {
        if (TWOCApp* app = m_services.App())
            app->ExecuteAction(kActHelp, QStringLiteral("57"));
    };
    if (const TWOCApp* app = m_services.App())
        SetCaption(app->AppTitle);
    // The layout may move or resize controls, so the buttons are redrawn after it, not before.
    ApplyFormLayout(this, 3);
    RefreshButtonLooks(this);
}

// Passing null detaches the dialog: the controls keep what they show and OK writes nothing. A
// given item must stay alive until OK has been handled or another item is set, because only its
// address is kept.
void TImageDVDDialog::SetCartItem(TImageDVDCartItemData* item)
{
    m_item = item;
    if (!item)
        return;
    edtTitle->SetWideText(item->Title);
    edtDisplaytime->SetWideText(QString::number(item->GetSecondsPerPicture()));
    // The theme is matched by its whole text. One that is not in the list yields -1, which leaves
    // the box without a selection.
    cbTheme->setCurrentIndex(cbTheme->findText(item->GetTheme(), Qt::MatchExactly));
    rbChrono->setChecked(item->SortOrder == dsoChronological);
    rbAlpha->setChecked(item->SortOrder == dsoAlphabetical);
    rbManual->setChecked(item->SortOrder == dsoManual);
}

// Does not close the dialog; the click handler set in the constructor does that after this
// returns.
void TImageDVDDialog::OKButtonClick()
{
    if (!m_item)
        return;
    // Order starts empty and is filled only by a checked radio button, so with none checked the
    // item's present order survives.
    TImageDVDChoice choice;
    choice.Title = edtTitle->WideText();
    choice.DisplayTime = edtDisplaytime->WideText();
    choice.Theme = cbTheme->currentText();
    if (rbChrono->isChecked())
        choice.Order = dsoChronological;
    else if (rbAlpha->isChecked())
        choice.Order = dsoAlphabetical;
    else if (rbManual->isChecked())
        choice.Order = dsoManual;
    WriteImageDVDChoice(choice, *m_item);
}

// ---- Rename keyword -------------------------------------------------------------------------------

TRenameKeywordDialog::TRenameKeywordDialog(QWidget* parent) : TUnicodeForm(parent, QStringLiteral("TRenameKeywordDialog"))
{
    // With the label column of 88 the edit box starts at 112 and is 400 - 48 - 88 = 264 wide,
    // ending at 376, in line with the right edge of the Cancel button.
    setObjectName(QStringLiteral("RenameKeywordDialog"));
    constexpr int w = 400, h = 200, x = 24;
    resize(w, h);
    {
        TFormBuildGuard building(this);
        TECPanel* background = MakeBackgroundPanel(this);
        DialogTitle = MakeHeaderButton(background, {}, TranslatedCaption("Adopt keyword"));
        DialogTitle->setObjectName(QStringLiteral("DialogTitle"));
        InstructionLabel = MakeLabel(background, "InstructionLabel", "PageHint",
                                     "Please enter the new text for the keyword:", QRect(x, 52, w - 2 * x, 20));
        PromptLabel = MakeLabel(background, "PromptLabel", "Standard", "Keyword:", QRect(x, 88, 80, 20));
        KeywordEdit = MakeEdit(background, "KeywordEdit", QRect(x + 88, 84, w - 2 * x - 88, 28));
        CancelButton = MakeButton(background, "CancelButton", "Bottom_Blank", "Cancel", QRect(w - x - 88, h - 48, 88, 32));
        CancelButton->SetCancel(true);
        CancelButton->SetModalResult(2);
        OKButton = MakeButton(background, "OKButton", "Green", "OK", QRect(w - x - 88 - 8 - 80, h - 48, 80, 32));
        OKButton->SetDefault(true);
        // There is no click handler here: OK only closes with result 1, and the new text has to be
        // read from KeywordEdit while the dialog still exists.
        OKButton->SetModalResult(1);
    }
    connect(KeywordEdit, &QLineEdit::textChanged, this, [this] { KeywordEditChange(); });
    // The connection reports later changes only. Without this call OK would start enabled over an
    // empty box.
    KeywordEditChange();
    // Lends the edit box to the organizer, if there is one; the destructor takes it back.
    if (IKeywordEditTaker* taker = OrganizingKeywordTaker())
        taker->SetKeywordEdit(KeywordEdit);
    ApplyFormLayout(this, 3);
    RefreshButtonLooks(this);
}

// Runs while KeywordEdit still exists, since Qt deletes the children later, in the base
// destructor. Without the reset the taker would be left with a pointer to a deleted box. The taker
// is asked for again because it may be absent by now.
TRenameKeywordDialog::~TRenameKeywordDialog()
{
    if (IKeywordEditTaker* taker = OrganizingKeywordTaker())
        taker->SetKeywordEdit(nullptr);
}

// OK needs at least one character that is not white space: "  " disables it, " sea " enables it.
// The text itself is left untrimmed.
void TRenameKeywordDialog::KeywordEditChange()
{
    OKButton->setEnabled(!KeywordEdit->WideText().trimmed().isEmpty());
}

} // namespace woc
