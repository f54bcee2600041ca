/*
 * Builds the user data form in code, fills it from the customer record of the order workflow,
 * checks the input and writes it back. The constructor creates the widgets once; a show event then
 * runs FrameEnter, which reloads the boxes, and OKButtonClick goes the other way. The checks are
 * free functions over plain structs, so they run without widgets. The workflow's user record is
 * the shared state: its address 0 is the billing address and address 1 the delivery address.
 * Typing filters depend on the selected country and are looked up again when a box changes.
 */
#include "ui/pages/user_data_page.h"

#include "app/core/action_table.h"
#include "app/core/app_utils.h"
#include "app/core/language_texts.h"
#include "app/core/reg_configuration.h"
#include "app/core/woc_app.h"
#include "app/core/woc_user.h"
#include "app/order/account_input.h"
#include "app/order/input_validation.h"
#include "app/order/order_interface.h"
#include "app/order/order_workflow.h"
#include "app/order/price_list_types.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_html.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/base/ec_text_controls.h"
#include "controls/geometry/control_geometry.h"
#include "foundation/errors/woc_error.h"
#include "foundation/log/log.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/text/utf8_text.h"
#include "foundation/ui/form_utils.h"
#include "ui/pages/register_page.h"
#include "ui/shell/shell_styles.h"

#include <QAction>
#include <QUrl>

#include <tuple>
#include <utility>
#include <vector>

namespace woc {

namespace {

// Mask bits count from 1, so Bit(1) is 1, Bit(7) is 64 and Bit(10) is 512. The default mask 63 is
// bits 1 to 6. An n of 0 would shift by a negative count, which is undefined.
constexpr uint32_t Bit(int n)
{
    return 1u << (n - 1);
}

// Narrows an address to the three fields that have country rules, each with its shown flag, so the
// billing and the delivery address go through the same CheckAddressRules call.
TAddressRuleInput AddressRules(const TUserAddressInput& a)
{
    TAddressRuleInput r;
    r.Zip = a.Zip;
    r.Phone = a.Phone;
    r.Street = a.Street;
    r.ZipShown = a.ZipShown;
    r.PhoneShown = a.PhoneShown;
    r.StreetShown = a.StreetShown;
    return r;
}

} // namespace

// With Street "Main St 5", StreetName "Main St" and HouseNumber "5", a shown number box gives
// "Main St" and "5"; a hidden one gives "Main St 5" and an empty number. SaveAddress is the
// counterpart and must keep the three fields consistent with this.
void SplitStreetForEdit(const TWOCUserAddress& address, bool houseNoShown, QByteArray& street, QByteArray& houseNo)
{
    if (!houseNoShown) {
        street = address.Street;
        houseNo.clear();
        return;
    }
    street = address.StreetName.isEmpty() ? address.Street : address.StreetName;
    houseNo = address.HouseNumber;
}

// The flag switches the address only: the e-mail, password and question tests at the end run on
// either call.
bool HasMissingUserFields(const TUserDataInput& in, bool delivery)
{
    const TUserAddressInput& a = delivery ? in.Delivery : in.Billing;
    const auto required = [&](int bit) { return (in.Mask & Bit(bit)) != 0; };
    if ((required(1) && a.LastName.isEmpty()) || (required(2) && a.FirstName.isEmpty()))
        return true;
    // The house number counts as part of the street requirement, but only while it has a box of
    // its own; otherwise it is typed into the street box.
    if (required(3) && (a.Street.isEmpty() || (a.HouseNoShown && a.HouseNo.isEmpty())))
        return true;
    if ((required(5) && a.City.isEmpty()) || (required(10) && a.Phone.isEmpty()))
        return true;
    if (required(9) && a.StateShown && a.State.isEmpty())
        return true;
    if (required(7) && in.EmailShown && in.Email.isEmpty())
        return true;
    // Passwords are trimmed for this test, so one made of blanks counts as missing. These boxes
    // are required whenever they are shown, whatever the mask says.
    if ((in.PasswordShown && TrimUtf8(in.Password).isEmpty()) || (in.ConfirmShown && TrimUtf8(in.Confirm).isEmpty()))
        return true;
    return in.AskQuestion && (in.Question.isEmpty() || in.Answer.isEmpty());
}

// The order decides which message the user sees when several things are wrong: password mismatch,
// missing fields, billing rules, account rules, privacy, then delivery rules. Any of the rule
// lists may be null, since CountryRules and AccountRules return null when there is nothing to look
// up.
QString CheckUserDataInput(const TUserDataInput& in, const TValidatableFieldsList* billingCountryRules,
                           const TValidatableFieldsList* deliveryCountryRules,
                           const TValidatableFieldsList* accountRules)
{
    if (in.PasswordShown && in.ConfirmShown && in.Password != in.Confirm)
        return LanguageTextOrKey(kUserDataPasswordMismatchText);
    if (HasMissingUserFields(in, false))
        return LanguageTextOrKey(kUserDataMissingText);
    // The account boxes have passed in the call above, so a failure here comes from the delivery
    // address. The prefix tells the user which of the two addresses is meant.
    if (in.DeliveryTicked && HasMissingUserFields(in, true))
        return LanguageTextOrKey(kShippingAddressText) + QStringLiteral(": ") + LanguageTextOrKey(kUserDataMissingText);
    if (QString error = CheckAddressRules(AddressRules(in.Billing), billingCountryRules); !error.isEmpty())
        return error;
    // The page changes no login name: even where the e-mail box sets it (a dummy account) it is
    // the password and e-mail rules that apply, not the login-name rule of a new account.
    TAccountRuleInput account;
    account.SetsLoginName = false;
    account.Password = in.Password;
    account.Email = in.Email;
    account.PasswordShown = in.PasswordShown;
    account.EmailShown = in.EmailShown;
    account.MinPasswordLength = in.MinPasswordLength;
    if (QString error = CheckAccountRules(account, accountRules); !error.isEmpty())
        return error;
    if (in.PrivacyShown && !in.PrivacyTicked)
        return LanguageTextOrKey(kPrivacyNotConfirmedText);
    // Delivery rules count only while the separate address is in use; otherwise leftover text in
    // those boxes cannot block OK.
    if (in.DeliveryTicked)
        return CheckAddressRules(AddressRules(in.Delivery), deliveryCountryRules);
    return {};
}

// ---- The page -------------------------------------------------------------------------------------

namespace {

// Label column, box column and row pitch in pixels. Boxes are 28 high, so a pitch of 34 leaves a
// gap of 6 between rows.
constexpr int kLabelW = 112, kFieldW = 168, kStep = 34;
// The frame as designed; the delivery address panel's width; the top of the address rows.
constexpr int kFrameW = 940, kFrameH = 520, kShippingW = 316, kRowsTop = 84;

// The parent owns the box, so the page never deletes it. The object name matters beyond lookup:
// ArrangeTabs sorts boxes into groups by whether it contains "shipping".
template <class Box>
Box* Field(QWidget* parent, const QString& name, const QRect& r)
{
    auto* box = new Box(parent);
    box->setObjectName(name);
    box->SetStyle("Standard");
    SetBounds(box, r);
    return box;
}

// x is the right edge of the box the star belongs to; the star stands 4 pixels beyond it.
TECLabel* Star(QWidget* parent, const QString& name, int x, int top)
{
    TECLabel* star = MakeLabel(parent, "", "Error", "*", QRect(x + 4, top + 4, 10, 20));
    star->setObjectName(name);
    return star;
}

} // namespace

// isVisibleTo ignores whether the page itself is on screen yet, so the answer already holds while
// the show event is being handled. A box on a hidden panel counts as not shown, and so does a null
// pointer.
bool TEditUserDataFrame::Shown(const QWidget* w) const
{
    return w != nullptr && w->isVisibleTo(this);
}

// Used for both addresses; prefix keeps the object names of the two sets apart. For the billing
// address x is 16, so boxes start at 128 and end at 296, and with top 84 the country row (row 7)
// lies at 322.
void TEditUserDataFrame::BuildAddress(QWidget* parent, TAddressBoxes& b, const char* prefix, int x, int top)
{
    const QString p = QString::fromLatin1(prefix);
    const int fx = x + kLabelW, end = fx + kFieldW;
    int row = 0;
    // Reads row by reference, so each ++row below moves the label, box and star that follow it
    // together.
    const auto y = [&] { return top + row * kStep; };
    const auto label = [&](const char* caption) {
        TECLabel* l = MakeLabel(parent, "", "Standard", WideToUtf8(TranslateCaption(caption)),
                                QRect(x, y() + 4, kLabelW - 8, 20));
        // The name comes from the untranslated caption, so it is the same in every language:
        // "First name:" with prefix "Shipping" becomes "ShippingFirstnameLabel".
        l->setObjectName(p + QString::fromLatin1(caption).remove(QLatin1Char(':')).remove(QLatin1Char(' ')) +
                         QStringLiteral("Label"));
        return l;
    };
    const auto edit = [&](const char* name, int maxLength) {
        auto* e = Field<TECEdit>(parent, p + QString::fromLatin1(name), QRect(fx, y(), kFieldW, 28));
        e->setMaxLength(maxLength);
        return e;
    };
    label("Title:");
    b.Salutation = Field<TECComboBox>(parent, p + QStringLiteral("SalutationCombo"), QRect(fx, y(), 100, 28));
    b.Salutation->AssignWideItems({QStringLiteral("Mrs."), QStringLiteral("Mr.")});
    ++row;
    label("First name:");
    b.FirstName = edit("FirstNameEdit", 25);
    b.FirstNameStar = Star(parent, p + QStringLiteral("FirstNameStar"), end, y());
    ++row;
    label("Last name:");
    b.LastName = edit("LastNameEdit", 25);
    b.LastNameStar = Star(parent, p + QStringLiteral("LastNameStar"), end, y());
    ++row;
    label("Company:");
    b.Company = edit("CompanyEdit", 25);
    ++row;
    label("Street:");
    b.Street = edit("StreetEdit", 25);
    // Lies over the right 48 pixels of the street box and therefore starts hidden. Whether it is
    // shown decides how LoadAddress and SaveAddress treat the street.
    b.HouseNo = Field<TECEdit>(parent, p + QStringLiteral("HouseNoEdit"), QRect(end - 48, y(), 48, 28));
    b.HouseNo->hide();
    b.StreetStar = Star(parent, p + QStringLiteral("StreetStar"), end, y());
    ++row;
    label("Zipcode:");
    b.Zip = Field<TECEdit>(parent, p + QStringLiteral("ZipEdit"), QRect(fx, y(), 80, 28));
    b.Zip->setMaxLength(5);
    b.ZipStar = Star(parent, p + QStringLiteral("ZipStar"), fx + 80, y());
    ++row;
    label("City:");
    b.City = edit("CityEdit", 25);
    // Like the house number, this box covers the right end of the box before it, here the city,
    // and starts hidden.
    b.CityPart = Field<TECEdit>(parent, p + QStringLiteral("CityPartEdit"), QRect(end - 64, y(), 64, 28));
    b.CityPart->setMaxLength(50);
    b.CityPart->hide();
    b.CityStar = Star(parent, p + QStringLiteral("CityStar"), end, y());
    ++row;
    label("Country:");
    b.Country = Field<TECComboBox>(parent, p + QStringLiteral("CountryCombo"), QRect(fx, y(), kFieldW, 28));
    b.CountryStar = Star(parent, p + QStringLiteral("CountryStar"), end, y());
    ++row;
    // Shown only by a stored layout; they take the row below the country.
    b.State = Field<TECEdit>(parent, p + QStringLiteral("StateEdit"), QRect(fx, y(), kFieldW, 28));
    b.State->hide();
    b.Phone = Field<TECEdit>(parent, p + QStringLiteral("PhoneEdit"), QRect(fx, y(), kFieldW, 28));
    b.Phone->hide();
    b.PhoneStar = Star(parent, p + QStringLiteral("PhoneStar"), end, y());
    b.PhoneStar->hide();
    // The handler passes on the combo itself, which is how CountryComboChange tells the billing
    // address from the delivery address.
    TECComboBox* country = b.Country;
    connect(country, &QComboBox::currentIndexChanged, this, [this, country] { CountryComboChange(country); });
}

// The order of the steps matters: the panels must exist before boxes are placed on them,
// FitShippingAddress needs the delivery panel and its check box, and AttachAccountRules needs the
// password, e-mail and zip boxes.
TEditUserDataFrame::TEditUserDataFrame(TPageServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("EditUserDataFrame"));
    MarkAsFrame(this, QStringLiteral("TEditUserDataFrame"));
    setProperty("HelpContext", 8);
    resize(kFrameW, kFrameH);
    // Held by pointer so that it can end before the constructor does: the rules are attached and
    // the button looks refreshed after the guard is gone.
    auto building = std::make_unique<TFormBuildGuard>(this);

    BackgroundPanel = MakeBackgroundPanel(this);
    HeaderButton = MakeHeaderButton(BackgroundPanel, {}, "User data");
    Title =
        MakeLabel(BackgroundPanel, "Title", "PageHint", "Here you can edit your user account.", QRect(16, 52, 600, 20));
    BuildAddress(BackgroundPanel, Billing, "", 16, kRowsTop);
    BuildAccountColumn();
    BuildShippingPanel();
    BuildFooter();
    FitShippingAddress();
    building.reset();
    AttachAccountRules();
    RefreshButtonLooks(this);
}

// Beside the billing address: password, security question and answer (and the e-mail address a
// stored layout shows); below them the newsletter and the privacy statement.
void TEditUserDataFrame::BuildAccountColumn()
{
    // Works out to 320 for the labels, 440 for the boxes and 592 for their right edge. The stars
    // end at 606, just short of the delivery panel at 616.
    const int ax = 16 + kLabelW + kFieldW + 24, afx = ax + 120, aend = afx + 152;
    int row = 0;
    const auto y = [&] { return kRowsTop + row * kStep; };
    // Adds one label and box and moves on a row. Callers that show or hide the pair later keep
    // both pointers, the others take only the box.
    const auto account = [&](const char* labelName, const char* caption, const char* name, int maxLength) {
        TECLabel* l = MakeLabel(BackgroundPanel, labelName, "Standard", caption, QRect(ax, y() + 4, 112, 20));
        auto* e = Field<TECEdit>(BackgroundPanel, QString::fromLatin1(name), QRect(afx, y(), 152, 28));
        e->setMaxLength(maxLength);
        ++row;
        return std::pair{l, e};
    };
    PasswordEdit = account("PasswordLabel", "Password:", "PasswordEdit", 25).second;
    PasswordEdit->setEchoMode(QLineEdit::Password);
    Star(BackgroundPanel, QStringLiteral("PasswordStar"), aend, PasswordEdit->y());
    ConfirmEdit = account("ConfirmLabel", "Confirm password:", "ConfirmEdit", 25).second;
    ConfirmEdit->setEchoMode(QLineEdit::Password);
    Star(BackgroundPanel, QStringLiteral("ConfirmStar"), aend, ConfirmEdit->y());
    std::tie(QuestionLabel, QuestionEdit) = account("QuestionLabel", "Security question:", "QuestionEdit", 25);
    QuestionStar = Star(BackgroundPanel, QStringLiteral("QuestionStar"), aend, QuestionEdit->y());
    std::tie(AnswerLabel, AnswerEdit) = account("AnswerLabel", "Security answer:", "AnswerEdit", 25);
    AnswerStar = Star(BackgroundPanel, QStringLiteral("AnswerStar"), aend, AnswerEdit->y());
    // Shown only by a stored layout (labs whose login is not the e-mail address).
    TECLabel* emailLabel = nullptr;
    std::tie(emailLabel, EmailEdit) = account("EmailLabel", "Email-address:", "EmailEdit", 255);
    EmailStar = Star(BackgroundPanel, QStringLiteral("EmailStar"), aend, EmailEdit->y());
    for (QWidget* hidden : std::initializer_list<QWidget*>{emailLabel, EmailEdit, EmailStar})
        hidden->hide();
    // Steps back to the e-mail row, which is normally hidden. The privacy line is placed 30 below
    // that row's top, at 84 + 4 * 34 + 30 = 250, so it clears the box (220 to 248) when a layout
    // shows it.
    --row;
    NewsletterCheckbox = new TECCheckBox(BackgroundPanel);
    NewsletterCheckbox->setObjectName(QStringLiteral("NewsletterCheckbox"));
    NewsletterCheckbox->SetStyle("Standard");
    NewsletterCheckbox->SetCaption("Keep me informed by sending a newsletter to my Email address.");
    // Below the billing address: the caption needs the width.
    SetBounds(NewsletterCheckbox, QRect(16, kRowsTop + 9 * kStep + 4, 600, 24));
    NewsletterCheckbox->hide();
    PrivacyCheckBox = new TECCheckBox(BackgroundPanel);
    PrivacyCheckBox->setObjectName(QStringLiteral("PrivacyCheckBox"));
    PrivacyCheckBox->SetStyle("Standard");
    SetBounds(PrivacyCheckBox, QRect(ax, y() + 30, 24, 24));
    PrivacyCheckBox->hide();
    PrivacyViewer = new TECHtmlViewer(BackgroundPanel);
    PrivacyViewer->setObjectName(QStringLiteral("PrivacyViewer"));
    PrivacyViewer->SetStyle("Standard");
    // The viewer must not follow the link itself; "showhelp:40" is handed to the application
    // through OnLinkClick.
    PrivacyViewer->setOpenLinks(false);
    PrivacyViewer->setHtml(QStringLiteral("I have read and accept the <a href=\"showhelp:40\">privacy statement</a>."));
    SetBounds(PrivacyViewer, QRect(ax + 28, y() + 28, 256, 40));
    PrivacyViewer->hide();
    PrivacyViewer->OnLinkClick = [this](QObject*, const QUrl& link) {
        if (TWOCApp* app = m_services.App())
            app->HandleHtmlLink(link.toString().toUtf8());
    };
}

// The delivery address on a panel of its own at the right, with the box that switches it on.
void TEditUserDataFrame::BuildShippingPanel()
{
    const int sx = kFrameW - kShippingW - 8;
    ShippingPanel = new TECPanel(BackgroundPanel);
    ShippingPanel->setObjectName(QStringLiteral("ShippingPanel"));
    ShippingPanel->SetStyle(PickStyle("panel", "Spacer", "Standard"));
    // The panel starts 36 above the rows and BuildAddress gets a top of 36 inside it, so the
    // delivery rows line up with the billing rows at 84.
    SetBounds(ShippingPanel, QRect(sx, kRowsTop - 36, kShippingW, 9 * kStep + 40));
    cbUseShipping = new TECCheckBox(ShippingPanel);
    cbUseShipping->setObjectName(QStringLiteral("cbUseShipping"));
    cbUseShipping->SetStyle("Standard");
    cbUseShipping->SetCaption("Use different delivery address:");
    SetBounds(cbUseShipping, QRect(8, 4, kShippingW - 16, 24));
    BuildAddress(ShippingPanel, Shipping, "Shipping", 8, 36);
    // clicked fires for the user's action but not for setChecked, so code that sets the box, as
    // FrameEnter does, must call cbUseShippingClick itself.
    connect(cbUseShipping, &QAbstractButton::clicked, this, [this] { cbUseShippingClick(); });
}

// The required-fields note, the error line, the buttons and F1.
void TEditUserDataFrame::BuildFooter()
{
    Label14 = MakeLabel(BackgroundPanel, "Label14", "PageHint", kUserDataMissingText, QRect(16, kFrameH - 92, 400, 20));
    ErrorLabel = MakeLabel(BackgroundPanel, "ErrorLabel", "Error", {}, QRect(16, kFrameH - 68, kFrameW - 32, 20));
    ErrorLabel->WordWrap = true;
    ErrorLabel->hide();

    HelpButton = new TECButton(BackgroundPanel);
    HelpButton->setObjectName(QStringLiteral("HelpButton"));
    HelpButton->SetStyle(PickStyle("button", "Bottom_Blank", "Grey"));
    HelpButton->SetCaption("Help");
    SetBounds(HelpButton, QRect(16, kFrameH - 44, 88, 32));
    HelpButton->hide();
    CancelButton = new TECButton(BackgroundPanel);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->SetStyle(PickStyle("button", "Bottom_Blank", "Grey"));
    CancelButton->SetCaption("Cancel");
    CancelButton->SetCancel(true);
    // Cancel carries a modal result while OK gets none here: OK has to run its checks first and
    // may leave the page open with an error.
    CancelButton->SetModalResult(2);
    SetBounds(CancelButton, QRect(kFrameW - 16 - 88, kFrameH - 44, 88, 32));
    OKButton = new TECButton(BackgroundPanel);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->SetStyle(PickStyle("button", "Green", "Standard"));
    OKButton->SetCaption("OK");
    OKButton->SetDefault(true);
    SetBounds(OKButton, QRect(kFrameW - 16 - 88 - 8 - 80, kFrameH - 44, 80, 32));
    OKButton->OnClick = [this](QObject*) { OKButtonClick(); };
    HelpButton->OnClick = [this](QObject*) {
        if (TWOCApp* app = m_services.App())
            app->ExecuteAction(kActHelp, QStringLiteral("8"));
    };
    auto* help = new QAction(this);
    help->setShortcut(QKeySequence(Qt::Key_F1));
    // F1 works while the focus is on the page or on any widget inside it, but not elsewhere in the
    // window.
    help->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(help, &QAction::triggered, this, [this] {
        if (TWOCApp* app = m_services.App())
            app->ExecuteAction(kActHelp, QString());
    });
    addAction(help);
}

// Runs once, from the constructor. Without a workflow, or when the protocol throws, allowed stays
// false and the order is treated as having no separate delivery address. When the panel goes, the
// page shrinks from 940 to 624.
void TEditUserDataFrame::FitShippingAddress()
{
    int w = kFrameW;
    // A payment kind without a separate delivery address: the panel goes (the page narrows) when
    // the form may change its size, else only its check box is disabled.
    TOrderWorkflow* flow = m_services.Workflow();
    bool allowed = false;
    try {
        // The order's payment kind is asked (the protocol answers per payment kind, not per way of
        // delivery). Opened before a payment kind was chosen, the protocol may know none: no
        // separate delivery address then, and the page still opens.
        allowed = flow && flow->SupportsShippingAddress(static_cast<TDeliveryType>(flow->Order.PaymentInfo.PaymentType));
    } catch (const std::exception& e) {
        LogMessage(QByteArray("User data: no delivery address for this payment kind: ") + e.what());
    }
    if (m_services.BoolSetting("user_data_allow_change_of_form_size", false)) {
        // isHidden asks for the explicit hide state. isVisible would be false here for any panel,
        // because the page is not on screen during construction.
        if (!allowed && !ShippingPanel->isHidden()) {
            ShippingPanel->hide();
            w -= kShippingW;
        } else if (allowed && ShippingPanel->isHidden()) {
            ShippingPanel->show();
            w += kShippingW;
        }
        resize(w, kFrameH);
    } else {
        // FrameEnter and OKButtonClick read the enabled state as "a separate delivery address is
        // possible", so a disabled box counts as not ticked.
        cbUseShipping->setEnabled(allowed);
    }
}

// Takes over two events: an application error message, which is shown in the page's own error
// line, and the show event, which reloads the boxes from the customer record and so replaces text
// that was not saved.
bool TEditUserDataFrame::event(QEvent* event)
{
    if (TWOCMessage* message = AsWOCMessage(event); message && message->Msg() == kAppMessageDlgMessage) {
        // The message carries either a pointer to a text or, when that is null, an error code in
        // WParam that is turned into text. Setting Result to 1 and returning true reports it as
        // handled.
        const auto* params = reinterpret_cast<const TErrorMsgParams*>(message->LParam);
        ShowError(params ? Utf8ToWide(params->Text) : Utf8ToWide(GetErrorCodeText(int32_t(message->WParam))));
        message->Result = 1;
        return true;
    }
    if (event->type() == QEvent::Show)
        FrameEnter();
    return QWidget::event(event);
}

const TValidatableFieldsList* TEditUserDataFrame::AccountRules() const
{
    const TWOCApp* app = m_services.App();
    return app ? app->ValidationRules.get() : nullptr;
}

// Null when there is no workflow, no selected country or no settings for it; callers pass that on
// as "no rules".
const TValidatableFieldsList* TEditUserDataFrame::CountryRules(const TECComboBox* combo) const
{
    TOrderWorkflow* flow = m_services.Workflow();
    if (!flow || combo->currentIndex() < 0)
        return nullptr;
    // The item data, not the row, identifies the country. It is the index into the workflow's
    // Countries, as SaveAddress uses it, so sorting the list does not break the link.
    TRegionalSettings* region = flow->GetRegionalSettings(combo->currentData().toInt());
    return region ? GetRegionalValidation(*region) : nullptr;
}

// The callbacks capture the box but not the rule. They look the rule up again when they run, so a
// country chosen later takes effect for typing too.
void TEditUserDataFrame::AttachRule(TECEdit* edit, const TValidatableFieldsList* rules, uint8_t kind)
{
    AttachInputRule(
        edit, FindRule(rules, kind), [this, edit](const QString&) { ValidateOnChange(edit); },
        [this, edit](QChar& key) { ValidateOnKeyPress(edit, key); });
}

void TEditUserDataFrame::AttachAccountRules()
{
    const TValidatableFieldsList* account = AccountRules();
    if (!account)
        return;
    AttachRule(EmailEdit, account, vfEmail);
    AttachRule(PasswordEdit, account, vfPassword);
    AttachRule(ConfirmEdit, account, vfPassword);
    // The zip rule belongs to the country and not to the account; CountryComboChange attaches it
    // as well, together with phone and street.
    AttachRule(Billing.Zip, CountryRules(Billing.Country), vfZip);
}

// Also called directly by FrameEnter, because refilling a combo need not change its index and then
// no signal arrives.
void TEditUserDataFrame::CountryComboChange(TECComboBox* combo)
{
    TAddressBoxes& b = combo == Billing.Country ? Billing : Shipping;
    const TValidatableFieldsList* rules = CountryRules(combo);
    AttachRule(b.Zip, rules, vfZip);
    AttachRule(b.Phone, rules, vfPhone);
    AttachRule(b.Street, rules, vfStreet);
}

// Compares widget pointers, so names and layout play no part. A box that is not in the table has
// no typing rule and gives vfNone.
uint8_t TEditUserDataFrame::FieldKind(const QObject* edit) const
{
    const std::pair<const QObject*, uint8_t> kinds[] = {
        {Billing.Zip, vfZip},       {Billing.Phone, vfPhone},       {Billing.Street, vfStreet}, {Shipping.Zip, vfZip},
        {Shipping.Phone, vfPhone}, {Shipping.Street, vfStreet}, {PasswordEdit, vfPassword}, {EmailEdit, vfEmail}};
    for (const auto& [box, kind] : kinds)
        if (box == edit)
            return kind;
    return vfNone;
}

const TFieldValidationParams* TEditUserDataFrame::TypingRuleOf(const TECEdit* edit) const
{
    // The billing boxes follow the billing country, every other box the delivery country.
    const bool billing = edit == Billing.Zip || edit == Billing.Phone || edit == Billing.Street;
    return TypingRule(FieldKind(edit), CountryRules(billing ? Billing.Country : Shipping.Country), AccountRules());
}

// Works on the whole text of the box, whereas ValidateOnKeyPress handles a single character, which
// it can change through the reference.
void TEditUserDataFrame::ValidateOnChange(TECEdit* edit)
{
    FilterTypedText(edit, TypingRuleOf(edit));
}

void TEditUserDataFrame::ValidateOnKeyPress(TECEdit* edit, QChar& key)
{
    FilterTypedKey(key, TypingRuleOf(edit));
}

void TEditUserDataFrame::cbUseShippingClick()
{
    const bool on = cbUseShipping->isChecked();
    // Direct children are enough, since Qt disables nested widgets with their parent. The check
    // box is left out, or it could not be ticked again. The text in the boxes stays.
    for (QWidget* child : ShippingPanel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child != cbUseShipping)
            child->setEnabled(on);
}

void TEditUserDataFrame::LoadAddress(TAddressBoxes& b, const TWOCUserAddress& a)
{
    b.Salutation->SetText(a.Salutation);
    // A stored title that matches no entry falls back to the first one, "Mrs.", so the combo is
    // not left without a selection.
    if (b.Salutation->currentIndex() < 0)
        b.Salutation->setCurrentIndex(0);
    b.FirstName->SetText(a.FirstName);
    b.LastName->SetText(a.LastName);
    b.Company->SetText(a.CompanyName);
    b.Phone->SetText(a.Phone);
    b.Zip->SetText(a.ZipCode);
    b.CityPart->SetText(a.CityPart);
    b.City->SetText(a.City);
    b.State->SetText(a.StateProvince);
    QByteArray street, houseNo;
    SplitStreetForEdit(a, Shown(b.HouseNo), street, houseNo);
    b.Street->SetText(street);
    b.HouseNo->SetText(houseNo);
    // A blank stored country leaves the current selection alone. Otherwise the match ignores case,
    // and an unknown name selects the first entry. The list must be filled before this, and a
    // changed index runs CountryComboChange.
    if (!TrimUtf8(a.Country).isEmpty()) {
        const int index = b.Country->findText(Utf8ToWide(a.Country), Qt::MatchFixedString);
        b.Country->setCurrentIndex(index >= 0 ? index : 0);
    }
}

void TEditUserDataFrame::UpdateRequiredStars()
{
    const TOrderWorkflow* flow = m_services.Workflow();
    // Without a workflow 63 stands in, as in OKButtonClick: the stars of bits 1 to 6 show, while
    // e-mail (64) and phone (512) have none.
    const uint32_t mask = flow ? flow->GetRequiredRegistrationFields() : 63;
    for (TAddressBoxes* b : {&Billing, &Shipping}) {
        const std::pair<TECLabel*, int> stars[] = {{b->LastNameStar, 1}, {b->FirstNameStar, 2}, {b->StreetStar, 3},
                                                   {b->ZipStar, 4},      {b->CityStar, 5},      {b->CountryStar, 6}};
        for (const auto& [star, bit] : stars)
            star->setVisible((mask & Bit(bit)) != 0);
        // The phone star follows its bit where the phone box is shown.
        b->PhoneStar->setVisible((mask & Bit(10)) != 0 && Shown(b->Phone));
    }
    EmailStar->setVisible((mask & Bit(7)) != 0 && Shown(EmailEdit));
}

// Numbers the billing and account boxes first and the delivery boxes after them. A box must have
// both the right parent and the right kind of name; the parent test also drops nested edits, such
// as the one inside an editable combo.
void TEditUserDataFrame::ArrangeTabs()
{
    std::vector<QWidget*> main, shipping;
    for (QWidget* child : BackgroundPanel->findChildren<QWidget*>()) {
        if (!qobject_cast<QLineEdit*>(child) && !qobject_cast<QComboBox*>(child))
            continue;
        if (child->parentWidget() == BackgroundPanel && !child->objectName().toLower().contains(QLatin1String("shipping")))
            main.push_back(child);
        else if (child->parentWidget() == ShippingPanel && child->objectName().toLower().contains(QLatin1String("shipping")))
            shipping.push_back(child);
    }
    const int next = ArrangeTabOrder(0, main);
    ArrangeTabOrder(next + 1, shipping);
}

// Brings the page in line with the current order each time it is shown. Country lists come first,
// because both the rules and LoadAddress depend on their entries; the stars and tab order come
// last, once it is settled what is shown.
void TEditUserDataFrame::FrameEnter()
{
    TWOCApp* app = m_services.App();
    TOrderWorkflow* flow = m_services.Workflow();
    ErrorLabel->hide();
    const TProtocolFeatures features =
        app && app->OrderInterface ? app->OrderInterface->GetProtocolFeatures() : TProtocolFeatures{};
    // Needs both the protocol's support and the program's setting. OKButtonClick relies on this
    // value and on m_alternativeAccountData, so both must be set here first.
    m_askQuestion = features.SecurityQuestion && app && app->IsPasswordRetrievalWithQuestion();
    m_alternativeAccountData = features.AlternativeLoginName;
    if (flow) {
        const QByteArray sort = app->GetSettingDef("sort_country_lists", "0");
        for (TECComboBox* combo : {Billing.Country, Shipping.Country})
            FillCountryCombo(combo, flow->Countries, app->CountryISO, sort);
    }
    // The delivery box follows the billing box, so a length that was changed there applies to
    // both.
    Shipping.Zip->setMaxLength(Billing.Zip->maxLength());
    AttachAccountRules();
    CountryComboChange(Billing.Country);
    CountryComboChange(Shipping.Country);
    if (!flow) {
        UpdateRequiredStars();
        return;
    }
    TWOCUser& user = flow->User;
    // A stored wish for a separate address is not shown as ticked when the order cannot have one.
    cbUseShipping->setChecked(cbUseShipping->isEnabled() && user.SeparateShippingAddress);
    cbUseShippingClick();
    if (Shown(EmailEdit)) {
        if (m_services.BoolSetting("login_with_dummyaccount", false))
            EmailEdit->SetText(user.Login);
        else if (m_services.BoolSetting("use_separate_login_name", false))
            EmailEdit->SetText(user.EMailAddress);
    }
    // Only grows the list, so the two fixed positions used below exist and further addresses are
    // kept.
    if (user.Addresses.size() < 2)
        user.Addresses.resize(2);
    LoadAddress(Billing, user.Addresses[0]);
    LoadAddress(Shipping, user.Addresses[1]);
    PasswordEdit->SetText(user.Password);
    // Filled with the stored password too, so a user who changes only the address passes the
    // comparison on OK.
    ConfirmEdit->SetText(user.Password);
    // Loaded even when the boxes are hidden because the program does not ask the question:
    // OKButtonClick writes both boxes back either way and would otherwise blank the stored values.
    if (features.SecurityQuestion) {
        QuestionEdit->SetText(user.SecurityQuestion);
        AnswerEdit->SetText(user.SecurityAnswer);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{QuestionLabel, QuestionEdit, QuestionStar, AnswerLabel, AnswerEdit,
                                                      AnswerStar})
        w->setVisible(m_askQuestion);
    NewsletterCheckbox->setChecked(user.AcceptNewsletter);
    NewsletterCheckbox->setVisible(m_services.BoolSetting("show_newsletteroption", false));
    UpdateRequiredStars();
    ArrangeTabs();
}

// Takes the text of hidden boxes as well and records beside it which ones are shown, leaving it to
// the checks what to do with each.
TUserAddressInput TEditUserDataFrame::AddressInput(const TAddressBoxes& b) const
{
    TUserAddressInput a;
    a.LastName = b.LastName->Text();
    a.FirstName = b.FirstName->Text();
    a.Street = b.Street->Text();
    a.HouseNo = b.HouseNo->Text();
    a.City = b.City->Text();
    a.Phone = b.Phone->Text();
    a.State = b.State->Text();
    a.Zip = b.Zip->Text();
    a.HouseNoShown = Shown(b.HouseNo);
    a.StateShown = Shown(b.State);
    a.ZipShown = Shown(b.Zip);
    a.PhoneShown = Shown(b.Phone);
    a.StreetShown = Shown(b.Street);
    return a;
}

void TEditUserDataFrame::SaveAddress(const TAddressBoxes& b, TWOCUserAddress& a) const
{
    a.Salutation = b.Salutation->Text();
    a.FirstName = b.FirstName->Text();
    a.LastName = b.LastName->Text();
    a.CompanyName = b.Company->Text();
    a.Phone = b.Phone->Text();
    if (Shown(b.HouseNo)) {
        // Keeps the joined street beside its two parts, so code that reads only Street still gets
        // the number.
        a.Street = ComposeStreet(b.Street->Text(), b.HouseNo->Text());
        a.StreetName = b.Street->Text();
        a.HouseNumber = b.HouseNo->Text();
    } else {
        a.Street = b.Street->Text();
        // The parts are cleared because SplitStreetForEdit prefers StreetName: an old part would
        // otherwise replace the street just typed when the number box is shown.
        a.StreetName.clear();
        a.HouseNumber.clear();
    }
    a.ZipCode = b.Zip->Text();
    a.CityPart = b.CityPart->Text();
    a.City = b.City->Text();
    a.StateProvince = b.State->Text();
    a.Country = b.Country->Text();
    const TOrderWorkflow* flow = m_services.Workflow();
    // With no selection the index is -1 and the stored ISO code stays as it was; the bounds check
    // covers item data that does not fit the list.
    const int index = b.Country->currentIndex() >= 0 ? b.Country->currentData().toInt() : -1;
    if (flow && index >= 0 && size_t(index) < flow->Countries.size())
        a.CountryIsoCode = flow->Countries[size_t(index)].IsoCode;
}

void TEditUserDataFrame::ShowError(const QString& text)
{
    ErrorLabel->SetWideCaption(text);
    ErrorLabel->show();
}

// Collects the boxes into a TUserDataInput, checks it and stores it. Nothing in the customer
// record changes until every check has passed.
void TEditUserDataFrame::OKButtonClick()
{
    // Without a selected billing country CountryRules returns null, so the first one is chosen
    // before the input is read. The change also runs CountryComboChange.
    if (Billing.Country->currentIndex() < 0 && Billing.Country->count() > 0)
        Billing.Country->setCurrentIndex(0);
    ErrorLabel->hide();
    TWOCApp* app = m_services.App();
    TOrderWorkflow* flow = m_services.Workflow();
    TUserDataInput in;
    in.Mask = flow ? flow->GetRequiredRegistrationFields() : 63;
    in.Billing = AddressInput(Billing);
    in.Delivery = AddressInput(Shipping);
    in.DeliveryTicked = cbUseShipping->isEnabled() && cbUseShipping->isChecked();
    in.Email = EmailEdit->Text();
    in.Password = PasswordEdit->Text();
    in.Confirm = ConfirmEdit->Text();
    in.Question = QuestionEdit->Text();
    in.Answer = AnswerEdit->Text();
    in.EmailShown = Shown(EmailEdit);
    in.PasswordShown = Shown(PasswordEdit);
    in.ConfirmShown = Shown(ConfirmEdit);
    in.AskQuestion = m_askQuestion;
    in.PrivacyShown = Shown(PrivacyCheckBox);
    in.PrivacyTicked = PrivacyCheckBox->isChecked();
    in.MinPasswordLength = app ? app->GetMinPasswordLength() : 0;
    const QString error =
        CheckUserDataInput(in, CountryRules(Billing.Country), CountryRules(Shipping.Country), AccountRules());
    if (!error.isEmpty()) {
        ShowError(error);
        return;
    }
    // The checks work without a workflow, but then there is no record to write to.
    if (!app || !flow)
        return;
    TWOCUser& user = flow->User;
    const bool dummyAccount = m_services.BoolSetting("login_with_dummyaccount", false);
    if (m_services.BoolSetting("use_separate_login_name", false) && in.EmailShown)
        user.EMailAddress = in.Email;
    else if (dummyAccount && in.EmailShown)
        user.Login = in.Email;
    // When the box is disabled the user had no choice, so the stored preference survives for an
    // order that does allow a separate address.
    if (cbUseShipping->isEnabled())
        user.SeparateShippingAddress = cbUseShipping->isChecked();
    if (user.Addresses.size() < 2)
        user.Addresses.resize(2);
    SaveAddress(Billing, user.Addresses[0]);
    // Saved whether or not the box is ticked, so a typed delivery address is still there when the
    // user switches it on later.
    SaveAddress(Shipping, user.Addresses[1]);
    user.Addresses[1].Kind = 1;
    user.Password = in.Password;
    user.SecurityQuestion = in.Question;
    user.SecurityAnswer = in.Answer;
    user.AcceptNewsletter = NewsletterCheckbox->isChecked();
    // With a dummy account the address entered also goes into the billing address, and the record
    // is kept through RegConfig where there is one. This comes after SaveAddress and the account
    // fields so that the saved record holds all the new values.
    if (dummyAccount && in.EmailShown) {
        user.Addresses[0].EMail = in.Email;
        if (app->RegConfig)
            app->RegConfig->SaveUserData(user);
    }
    flow->SaveLoginData();
    // A lab that keeps alternative account data takes the changes with the next order.
    if (!m_alternativeAccountData)
        flow->UpdateUserData();
}

} // namespace woc
