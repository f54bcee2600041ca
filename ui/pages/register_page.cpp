/*
 * Collects a new customer's address and account, checks them and registers them through the order
 * workflow. The constructor builds two columns of boxes; later, messages arriving in event()
 * centre the page, set the stars and run Enter, which adapts it to the settings and attaches
 * typing rules. Next passes through missing fields, CheckRegistrationInput, FillRecord and
 * Register, stopping at the first step that finds a problem. A box's own visibility steers much of
 * this, so hiding a box can also change what is demanded and checked. Server errors come back
 * through event() too.
 */
#include "ui/pages/register_page.h"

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
#include "controls/geometry/control_geometry.h"
#include "foundation/errors/woc_error.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/text/utf8_text.h"
#include "foundation/ui/form_utils.h"
#include "ui/shell/shell_styles.h"

#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include <memory>
#include <utility>
#include <vector>

namespace woc {

namespace {

// The code that makes event() leave the page; other errors it handles itself go to the error line.
constexpr int kErrorRegistrationRefused = 109;

// Bits of the required-fields mask, counted from 1.
constexpr uint32_t Bit(int n)
{
    // Bit(1) is 1, Bit(3) is 4 and Bit(10) is 512. n must lie between 1 and 32, or the shift is
    // undefined.
    return 1u << (n - 1);
}

bool Shown(const QWidget* w)
{
    // isHidden() asks for the box's own state, so a box still counts as shown while the page
    // around it is not on screen; isVisible() would say no then.
    return w != nullptr && !w->isHidden();
}

QString ErrorText(int32_t code)
{
    return Utf8ToWide(GetErrorCodeText(code));
}

} // namespace

QString MissingFieldsMessage(const QStringList& hints)
{
    if (hints.isEmpty())
        return {};
    // The separators are language resources; they are trimmed before use.
    const QString comma = LanguageTextOrKey(",").trimmed();
    const QString andWord = LanguageTextOrKey(" and ").trimmed();
    // Joins the hints with commas and puts the "and" before the last one: two give "City and
    // Login", three give "First name, City and Login". A single hint stands alone.
    QString list = hints.first();
    for (int i = 1; i < hints.size(); ++i)
        list += (i == hints.size() - 1 ? QString(QLatin1Char(' ') + andWord + QLatin1Char(' ')) : comma + QLatin1Char(' ')) +
                hints[i];
    return LanguageTextOrKey(kMissingFieldsText) + QLatin1Char(' ') + list + QLatin1Char('.');
}

// Trims the street at its end and the number on both sides, so "Main Street " and " 12 " become
// "Main Street 12". The blank between them is added even if the number is empty.
QByteArray ComposeStreet(const QByteArray& street, const QByteArray& houseNumber)
{
    return TrimRightUtf8(street) + ' ' + TrimUtf8(houseNumber);
}

// Works on plain values and needs no widgets. It returns the text of the first problem found, or
// an empty string when the input passes; the order of the checks therefore decides which message
// the customer sees.
QString CheckRegistrationInput(const TRegistrationInput& in, const TValidatableFieldsList* countryRules,
                               const TValidatableFieldsList* accountRules)
{
    TAddressRuleInput address;
    address.Zip = in.Zip;
    address.Phone = in.Phone;
    address.Street = in.Street;
    address.ZipShown = in.ZipShown;
    address.PhoneShown = in.PhoneShown;
    address.StreetShown = in.StreetShown;
    if (QString error = CheckAddressRules(address, countryRules); !error.isEmpty())
        return error;
    // The new account's login name is its own box's or else the e-mail address.
    TAccountRuleInput account;
    account.SeparateLoginName = in.SeparateLoginName;
    // With neither a login box nor a visible e-mail box, the input sets no login name.
    account.SetsLoginName = in.SeparateLoginName || in.EmailShown;
    account.LoginName = in.SeparateLoginName ? in.Login : in.Email;
    account.Password = in.Password;
    account.Email = in.Email;
    account.PasswordShown = in.PasswordShown;
    account.EmailShown = in.EmailShown;
    account.MinPasswordLength = in.MinPasswordLength;
    if (QString error = CheckAccountRules(account, accountRules); !error.isEmpty())
        return error;
    // The comparison is exact, including upper and lower case. A hidden confirmation box is
    // skipped, since the customer had no chance to fill it in.
    if (in.EmailConfirmShown && in.EmailConfirm != in.Email)
        return LanguageTextOrKey(kEmailConfirmMismatchText);
    // Compared without asking whether the boxes are shown; two empty texts are equal and pass.
    if (in.Password != in.PasswordConfirm)
        return LanguageTextOrKey(kPasswordMismatchText);
    // A hidden tick box demands nothing, so products without the privacy line can still register.
    if (in.PrivacyShown && !in.PrivacyTicked)
        return LanguageTextOrKey(kPrivacyNotConfirmedText);
    return {};
}

// ---- The box without paste ------------------------------------------------------------------------

TNoPasteEdit::TNoPasteEdit(QWidget* parent) : TECEdit(parent)
{
    // Qt's line edit turns drops on while it is constructed, so this has to come after the base
    // constructor.
    setAcceptDrops(false);
}

// Tells the handler about the refused text, for example so that it can explain the refusal.
// Whatever the handler writes into accept is not read back, and nothing is inserted here.
void TNoPasteEdit::Refuse(const QString& text)
{
    bool accept = false;
    if (OnPaste)
        OnPaste(this, WideToUtf8(text), accept);
}

void TNoPasteEdit::dragEnterEvent(QDragEnterEvent* event)
{
    event->ignore();
}

void TNoPasteEdit::dropEvent(QDropEvent* event)
{
    // Refused before the handler runs, which may open a message box. A drop without data is
    // reported as an empty text.
    event->ignore();
    Refuse(event->mimeData() ? event->mimeData()->text() : QString());
}

void TNoPasteEdit::mouseReleaseEvent(QMouseEvent* event)
{
    // The middle button pastes the X11 selection; the release is where the line edit does it.
    if (event->button() == Qt::MiddleButton) {
        // The event ends here and does not reach the base class, which would insert the selection.
        event->accept();
        const QClipboard* clipboard = QGuiApplication::clipboard();
        // An empty selection, or a platform without one, has nothing to paste, so the click passes
        // without a message.
        if (clipboard->supportsSelection() && !clipboard->text(QClipboard::Selection).isEmpty())
            Refuse(clipboard->text(QClipboard::Selection));
        return;
    }
    TECEdit::mouseReleaseEvent(event);
}

// ---- The page -------------------------------------------------------------------------------------

namespace {

// Lays out one row of a column from three numbers. In the address column (24, 160, 236) the label
// is 160 - 24 - 8 = 128 wide, the box runs from 160 to 396 and the star stands at 400. Labels and
// stars sit 4 pixels lower than the box to line up with its text.
struct TRowMaker {
    QWidget* Parent;
    int LabelX, FieldX, FieldW;

    TECLabel* Label(const char* name, const QByteArray& caption, int top) const
    {
        return MakeLabel(Parent, name, "Standard", WideToUtf8(TranslateCaption(caption)),
                         QRect(LabelX, top + 4, FieldX - LabelX - 8, 20));
    }
    TECLabel* Star(const char* name, int top) const
    {
        return MakeLabel(Parent, name, "Error", "*", QRect(FieldX + FieldW + 4, top + 4, 12, 20));
    }
    // Makes edits and combos alike; the type needs a constructor taking the parent, SetStyle and a
    // tooltip.
    template <class Edit>
    Edit* Field(const char* name, const QByteArray& hint, int top) const
    {
        auto* edit = new Edit(Parent);
        edit->setObjectName(QString::fromLatin1(name));
        edit->SetStyle("Standard");
        // More than a tooltip: ReportMissingFields reads it back as the name of the box, so a
        // changed hint also changes the error message.
        edit->setToolTip(TranslateCaption(hint));
        SetBounds(edit, QRect(FieldX, top, FieldW, 28));
        return edit;
    }
};

// The content panel; the rows of both columns; the account column's left edge.
constexpr int kContentW = 860, kContentH = 560, kRowsTop = 96, kRowStep = 36, kRightColumnX = 444;

// Rows count from 0: row 0 starts at 96, row 8 at 96 + 8 * 36 = 384.
int RowTop(int row)
{
    return kRowsTop + row * kRowStep;
}

// The hint of a box, used as its name in the missing-fields message.
QString Hint(const QWidget* w)
{
    return w->toolTip();
}

} // namespace

TFrameRegister::TFrameRegister(TPageServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("FrameRegister"));
    MarkAsFrame(this, QStringLiteral("TFrameRegister"));
    resize(960, 640);
    auto building = std::make_unique<TFormBuildGuard>(this);
    // Read once, at construction. The stars and IsFieldRequired both work from this copy, so they
    // agree with each other.
    if (TOrderWorkflow* flow = m_services.Workflow())
        m_required = flow->GetRequiredRegistrationFields();

    BuildContentPanel();
    // Two columns: the address on the left, the account on the right; the boxes a product
    // shows only through its stored layout sit at the end of their column.
    BuildAddressColumn();
    BuildAccountColumn();
    BuildFooter();
    // Comes after the build steps because it writes to the boxes they create.
    ConnectHandlers();
    FillCountries();
    building.reset();
    // Buttons that sized themselves while placed centre their captions in their final width.
    RefreshButtonLooks(this);
    hide();
}

// The page's background and the content panel centred on it, with its header and hint.
void TFrameRegister::BuildContentPanel()
{
    FramePanel = MakeFramePanel(this);
    BackgroundPanel = MakeCenterBackgroundPanel(FramePanel);
    // Lets eventFilter centre the content again when the background changes its size.
    BackgroundPanel->installEventFilter(this);

    RegisterContent = new TECPanel(BackgroundPanel);
    RegisterContent->setObjectName(QStringLiteral("RegisterContent"));
    RegisterContent->SetStyle(PickStyle("panel", "LoginFrame", "PopupFrame"));
    SetBounds(RegisterContent, QRect((width() - kContentW) / 2, 24, kContentW, kContentH));

    HeaderButton = new TECButton(RegisterContent);
    HeaderButton->setObjectName(QStringLiteral("HeaderButton"));
    HeaderButton->SetStyle(PickStyle("button", "HeaderDesc", "Grey"));
    HeaderButton->SetCaption("Registration");
    // Serves as a heading, so it takes no clicks.
    HeaderButton->setEnabled(false);
    SetBounds(HeaderButton, QRect(12, 12, kContentW - 24, 32));
    RegLabel = new TECLabel(RegisterContent);
    RegLabel->setObjectName(QStringLiteral("RegLabel"));
    RegLabel->SetStyle(PickStyle("label", "PageHint", "Standard"));
    RegLabel->SetLabelCaption("Create your user account here. You will need your email address and your password to "
                              "login for ordering.");
    RegLabel->WordWrap = true;
    SetBounds(RegLabel, QRect(24, 52, kContentW - 48, 36));
}

// The row number is raised in the last call of a row, so label, box and star share one top. A new
// row needs its row++ in that last call, or the following row lands on top of it.
void TFrameRegister::BuildAddressColumn()
{
    const TRowMaker left{RegisterContent, 24, 160, 236};
    int row = 0;
    left.Label("RegTitleLabel", "Title:", RowTop(row));
    RegTitleCombo = left.Field<TECComboBox>("RegTitleCombo", "Title", RowTop(row++));
    RegTitleCombo->AssignWideItems({QStringLiteral("Mrs."), QStringLiteral("Mr.")});
    left.Label("RegFirstNameLabel", "First name:", RowTop(row));
    RegFirstNameEdit = left.Field<TECEdit>("RegFirstNameEdit", "First name", RowTop(row));
    Label3 = left.Star("Label3", RowTop(row++));
    left.Label("RegLastNameLabel", "Last name:", RowTop(row));
    RegLastNameEdit = left.Field<TECEdit>("RegLastNameEdit", "Last name", RowTop(row));
    Label4 = left.Star("Label4", RowTop(row++));
    left.Label("RegCompanyLabel", "Company:", RowTop(row));
    RegCompanyEdit = left.Field<TECEdit>("RegCompanyEdit", "Company", RowTop(row++));
    left.Label("RegStreetLabel", "Street:", RowTop(row));
    RegStreetEdit = left.Field<TECEdit>("RegStreetEdit", "Street", RowTop(row));
    Label6 = left.Star("Label6", RowTop(row++));
    left.Label("RegZipLabel", "Zipcode:", RowTop(row));
    RegZipEdit = left.Field<TECEdit>("RegZipEdit", "Zipcode", RowTop(row));
    RegZipEdit->setMaxLength(5);
    Label7 = left.Star("Label7", RowTop(row++));
    left.Label("RegCityLabel", "City:", RowTop(row));
    RegCityEdit = left.Field<TECEdit>("RegCityEdit", "City", RowTop(row));
    Label8 = left.Star("Label8", RowTop(row++));
    left.Label("RegCountryLabel", "Country:", RowTop(row));
    RegCountryCombo = left.Field<TECComboBox>("RegCountryCombo", "Country", RowTop(row));
    Label9 = left.Star("Label9", RowTop(row++));
    // From here on row is no longer raised: these boxes all lie on row 8, at 384, and are hidden
    // below. A layout that shows several of them has to give them places of their own.
    RegHouseNoEdit = left.Field<TECEdit>("RegHouseNoEdit", "Street name and number", RowTop(row));
    RegCityPartEdit = left.Field<TECEdit>("RegCityPartEdit", "City part", RowTop(row));
    RegCityPartEdit->setMaxLength(50);
    RegStateEdit = left.Field<TECEdit>("RegStateEdit", "State", RowTop(row));
    PhoneEdit = left.Field<TECEdit>("PhoneEdit", "Phone", RowTop(row));
    LabelPhoneStar = left.Star("LabelPhoneStar", RowTop(row));
    for (QWidget* hidden : std::initializer_list<QWidget*>{RegHouseNoEdit, RegCityPartEdit, RegStateEdit, PhoneEdit, LabelPhoneStar})
        hidden->hide();
}

// Same scheme as the address column. The boxes run from 600 to 836 and the stars stand at 840,
// inside the panel's width of 860.
void TFrameRegister::BuildAccountColumn()
{
    const TRowMaker right{RegisterContent, kRightColumnX, 600, 236};
    int row = 0;
    right.Label("RegEMailLabel", "Email address:", RowTop(row));
    RegEMailEdit = right.Field<TECEdit>("RegEMailEdit", "Email address", RowTop(row));
    right.Star("Label10", RowTop(row++));
    right.Label("RegPasswordLabel", "Password:", RowTop(row));
    RegPasswordEdit = right.Field<TECEdit>("RegPasswordEdit", "Password", RowTop(row));
    RegPasswordEdit->setEchoMode(QLineEdit::Password);
    right.Star("Label5", RowTop(row++));
    right.Label("RegConfirmLabel", "Confirm password:", RowTop(row));
    // Takes no dropped or middle-click text, so that the confirmation is typed and a slip in the
    // first box can show up.
    RegConfirmEdit = right.Field<TNoPasteEdit>("RegConfirmEdit", "Password confirmation", RowTop(row));
    RegConfirmEdit->setEchoMode(QLineEdit::Password);
    right.Star("Label11", RowTop(row++));
    RegQuestionLabel = right.Label("RegQuestionLabel", "Security question:", RowTop(row));
    RegQuestionEdit = right.Field<TECEdit>("RegQuestionEdit", "Security question", RowTop(row));
    Label12 = right.Star("Label12", RowTop(row++));
    RegAnswerLabel = right.Label("RegAnswerLabel", "Security answer", RowTop(row));
    RegAnswerEdit = right.Field<TECEdit>("RegAnswerEdit", "Security answer", RowTop(row));
    Label13 = right.Star("Label13", RowTop(row++));
    AutoSaveUserDataCheckbox = new TECCheckBox(RegisterContent);
    AutoSaveUserDataCheckbox->setObjectName(QStringLiteral("AutoSaveUserDataCheckbox"));
    AutoSaveUserDataCheckbox->SetStyle("Standard");
    AutoSaveUserDataCheckbox->SetCaption("Save user account for future orders");
    SetBounds(AutoSaveUserDataCheckbox, QRect(right.LabelX, RowTop(row++) + 2, 400, 24));
    NewsletterCheckbox = new TECCheckBox(RegisterContent);
    NewsletterCheckbox->setObjectName(QStringLiteral("NewsletterCheckbox"));
    NewsletterCheckbox->SetStyle("Standard");
    NewsletterCheckbox->SetCaption("Keep me informed by sending a newsletter to my Email address.");
    SetBounds(NewsletterCheckbox, QRect(right.LabelX, RowTop(row++) + 2, 400, 24));
    NewsletterCheckbox->hide();
    PrivacyCheckBox = new TECCheckBox(RegisterContent);
    PrivacyCheckBox->setObjectName(QStringLiteral("PrivacyCheckBox"));
    PrivacyCheckBox->SetStyle("Standard");
    // The tick box and its text share row 7. The text is a viewer of its own because it holds a
    // link.
    SetBounds(PrivacyCheckBox, QRect(right.LabelX, RowTop(row) + 2, 24, 24));
    PrivacyViewer = new TECHtmlViewer(RegisterContent);
    PrivacyViewer->setObjectName(QStringLiteral("PrivacyViewer"));
    PrivacyViewer->SetStyle("Standard");
    // Stops the viewer from following the link itself; OnLinkClick hands it to the application,
    // which knows the program's own link forms.
    PrivacyViewer->setOpenLinks(false);
    PrivacyViewer->setHtml(
        QStringLiteral("I have read and accept the <a href=\"showhelp:40\">privacy statement</a>."));
    SetBounds(PrivacyViewer, QRect(right.LabelX + 28, RowTop(row), 372, 28));
    PrivacyViewer->OnLinkClick = [this](QObject*, const QUrl& link) {
        if (TWOCApp* app = m_services.App())
            app->HandleHtmlLink(link.toString().toUtf8());
    };
    // The check in RegOKButtonClick asks whether the tick box is shown, so while it stays hidden
    // no consent is demanded.
    PrivacyCheckBox->hide();
    PrivacyViewer->hide();
    // Shares the row below the privacy line with the login box; both start hidden.
    RegEMailConfirmEdit =
        right.Field<TNoPasteEdit>("RegEMailConfirmEdit", "Email address confirmation", RowTop(row + 1));
    RegLoginEdit = right.Field<TECEdit>("RegLoginEdit", "Login", RowTop(row + 1));
    RegEMailConfirmEdit->hide();
    RegLoginEdit->hide();
}

// The required-fields note, the error line and the buttons along the bottom.
void TFrameRegister::BuildFooter()
{
    // Placed from the bottom edge: the error line runs from 560 - 104 = 456 to 496 and leaves 12
    // pixels before the buttons at 508.
    Label14 = new TECLabel(RegisterContent);
    Label14->setObjectName(QStringLiteral("Label14"));
    Label14->SetStyle(PickStyle("label", "PageHint", "Standard"));
    Label14->SetLabelCaption("* These fields need to be completed to register.");
    SetBounds(Label14, QRect(24, kContentH - 96, 400, 20));
    RegErrorLabel = new TECLabel(RegisterContent);
    RegErrorLabel->setObjectName(QStringLiteral("RegErrorLabel"));
    RegErrorLabel->SetStyle(PickStyle("label", "Error", "Standard"));
    RegErrorLabel->WordWrap = true;
    SetBounds(RegErrorLabel, QRect(kRightColumnX, kContentH - 104, 350, 40));
    RegErrorLabel->hide();
    RegBackButton = new TECButton(RegisterContent);
    RegBackButton->setObjectName(QStringLiteral("RegBackButton"));
    RegBackButton->SetStyle(PickStyle("button", "Bottom_Blank", "Grey"));
    RegBackButton->SetCaption("Cancel");
    SetBounds(RegBackButton, QRect(24, kContentH - 52, 88, 32));
    RegOKButton = new TECButton(RegisterContent);
    RegOKButton->setObjectName(QStringLiteral("RegOKButton"));
    RegOKButton->SetStyle(PickStyle("button", "Bottom_Arrow-right", "GreenRight"));
    RegOKButton->SetCaption("Next");
    RegOKButton->SetIndivImageID("Next");
    SetBounds(RegOKButton, QRect(kContentW - 24 - 88, kContentH - 52, 88, 32));
}

void TFrameRegister::ConnectHandlers()
{
    RegOKButton->OnClick = [this](QObject*) { RegOKButtonClick(); };
    RegBackButton->OnClick = [this](QObject*) { RegBackButtonClick(); };
    // Another country can bring other rules for zip code, phone and street, so they are attached
    // anew at each change.
    connect(RegCountryCombo, &QComboBox::currentIndexChanged, this, [this] { RegCountryComboChange(); });
    // The text is not taken over; the message tells the customer why.
    RegEMailConfirmEdit->OnPaste = [this](QObject*, const QByteArray&, bool& accept) {
        accept = false;
        if (TWOCApp* app = m_services.App())
            app->ShowMessageDialogW(LanguageTextOrKey(kEmailPasteText), mlLeft, mkInformation, {TAppMsgDlgBtn::bOK}, 350, 260);
    };
    RegConfirmEdit->OnPaste = [this](QObject*, const QByteArray&, bool& accept) {
        accept = false;
        if (TWOCApp* app = m_services.App())
            app->ShowMessageDialogW(LanguageTextOrKey(kPasswordPasteText), mlLeft, mkInformation, {TAppMsgDlgBtn::bOK}, 350, 260);
    };
}

// Names and codes are gathered in step, so entry i of both lists belongs to country i of the
// workflow. Without a workflow the combo stays empty.
void TFrameRegister::FillCountries()
{
    if (TOrderWorkflow* flow = m_services.Workflow()) {
        QStringList names;
        QList<QByteArray> codes;
        for (const TWOCCountry& country : flow->Countries) {
            names << CountryNameToWide(country.Name);
            codes << country.IsoCode;
        }
        const TWOCApp* app = m_services.App();
        // Passes the program's own country and the sorting setting; without an application these
        // are an empty code and "0".
        FillCountryCombo(RegCountryCombo, names, codes, app ? app->CountryISO : QByteArray(),
                         app ? app->GetSettingDef("sort_country_lists", "0") : QByteArray("0"));
    }
}

bool TFrameRegister::eventFilter(QObject* watched, QEvent* event)
{
    // Centres the content and then lets the event go on to the base class, so the panel still
    // handles its own resize.
    if (watched == BackgroundPanel && event->type() == QEvent::Resize)
        CenterPanelContents(BackgroundPanel, 0, 0);
    return QWidget::eventFilter(watched, event);
}

bool TFrameRegister::event(QEvent* event)
{
    if (TWOCMessage* message = AsWOCMessage(event)) {
        switch (message->Msg()) {
        case kPageRefreshMessage: Enter(); return true;
        case kPageCreatedMessage:
            CenterPanelContents(BackgroundPanel, 0, 0);
            UpdateRequiredStars();
            ArrangeTabs();
            return true;
        case kAppMessageDlgMessage: {
            const auto* params = reinterpret_cast<const TErrorMsgParams*>(message->LParam);
            // A lab that cannot be reached asks Retry or Cancel in the message box.
            if (AsksToRetry(params)) {
                // Result 0 leaves the error to the message box, while the 1 set below reports it
                // as dealt with here.
                message->Result = 0;
                return true;
            }
            if (message->WParam == kErrorRegistrationRefused) {
                if (TWOCApp* app = m_services.App()) {
                    // Switches to the order page first and then posts the error code to the main
                    // window. The message is handled after this call has returned, so it carries 0
                    // and not the pointer to the parameters.
                    app->ExecuteAction(kActOrderMain, QString());
                    if (app->MainWindowHandle)
                        PostWOCMessage(app->MainWindowHandle, kAppMessageDlgMessage, message->WParam, 0);
                }
            } else {
                // The text sent along takes precedence; without parameters the code's general text
                // is shown.
                ShowError(params ? Utf8ToWide(params->Text) : ErrorText(int32_t(message->WParam)));
            }
            message->Result = 1;
            return true;
        }
        default: break;
        }
    }
    return QWidget::event(event);
}

// Runs at every refresh of the page, so each step has to bear repetition: the shift is guarded by
// a flag, and rules and visibility are simply set again.
void TFrameRegister::Enter()
{
    TWOCApp* app = m_services.App();
    // The question needs both the protocol's support and the program's setting. Without an
    // application or order interface it counts as unsupported.
    const bool withQuestion = app && app->OrderInterface && app->OrderInterface->GetProtocolFeatures().SecurityQuestion &&
                              app->IsPasswordRetrievalWithQuestion();
    // The flag keeps a second refresh from moving the choices up once more.
    if (!withQuestion && !m_questionHidden) {
        // Never shown again by the page; the choices below move up into their place.
        m_questionHidden = true;
        for (QWidget* w : std::initializer_list<QWidget*>{RegQuestionLabel, RegQuestionEdit, Label12, RegAnswerLabel,
                                                          RegAnswerEdit, Label13})
            w->hide();
        // The distance between the lower edges of the answer and the confirmation box, taken from
        // their current places. With the built-in layout that is 268 - 196 = 72, two rows, so the
        // save choice moves from 278 to 206.
        const int shift = RegAnswerEdit->y() + RegAnswerEdit->height() - RegConfirmEdit->y() - RegConfirmEdit->height();
        for (QWidget* w : std::initializer_list<QWidget*>{AutoSaveUserDataCheckbox, NewsletterCheckbox, PrivacyCheckBox,
                                                          PrivacyViewer})
            SetBounds(w, w->geometry().translated(0, -shift));
    }
    RegCountryComboChange();
    if (const TValidatableFieldsList* account = AccountRules()) {
        // The account's rules come from the application and do not depend on the country, so Enter
        // attaches them and a change of country leaves them alone.
        AttachRule(RegLoginEdit, account, vfLoginName);
        AttachRule(RegEMailEdit, account, vfEmail);
        AttachRule(RegEMailConfirmEdit, account, vfEmail);
        AttachRule(RegPasswordEdit, account, vfPassword);
        AttachRule(RegConfirmEdit, account, vfPassword);
        AttachRule(RegZipEdit, CountryRules(), vfZip);
    }
    // Hidden unless the setting turns it on.
    NewsletterCheckbox->setVisible(m_services.BoolSetting("show_newsletteroption", false));
}

// Finds the rules of the chosen country through the number stored with the combo entry, or -1
// while none is chosen. The result is null without a workflow or regional settings, and the caller
// does not own it.
const TValidatableFieldsList* TFrameRegister::CountryRules() const
{
    TOrderWorkflow* flow = m_services.Workflow();
    if (!flow)
        return nullptr;
    const int index = RegCountryCombo->currentIndex() >= 0 ? RegCountryCombo->currentData().toInt() : -1;
    TRegionalSettings* region = flow->GetRegionalSettings(index);
    return region ? GetRegionalValidation(*region) : nullptr;
}

// The list stays in the application's ownership; null when there is no application or it has no
// rules.
const TValidatableFieldsList* TFrameRegister::AccountRules() const
{
    const TWOCApp* app = m_services.App();
    return app ? app->ValidationRules.get() : nullptr;
}

// Looks the box up by identity. A box that is not in the table gives vfNone.
uint8_t TFrameRegister::FieldKind(const QObject* edit) const
{
    const std::pair<const QObject*, uint8_t> kinds[] = {{RegZipEdit, vfZip},           {PhoneEdit, vfPhone},
                                                        {RegStreetEdit, vfStreet},     {RegLoginEdit, vfLoginName},
                                                        {RegPasswordEdit, vfPassword}, {RegEMailEdit, vfEmail}};
    for (const auto& [box, kind] : kinds)
        if (box == edit)
            return kind;
    return vfNone;
}

// The handlers capture the box and not the rule: they look the rule up again at each input and so
// follow the country chosen at that moment. The rule found here serves the attaching itself.
void TFrameRegister::AttachRule(TECEdit* edit, const TValidatableFieldsList* rules, uint8_t kind)
{
    AttachInputRule(
        edit, FindRule(rules, kind), [this, edit](const QString&) { ValidateOnChange(edit); },
        [this, edit](QChar& key) { ValidateOnKeyPress(edit, key); });
}

// Filters the whole text after a change, which also covers text that did not come from single key
// presses.
void TFrameRegister::ValidateOnChange(TECEdit* edit)
{
    FilterTypedText(edit, TypingRule(FieldKind(edit), CountryRules(), AccountRules()));
}

// Filters one key before it reaches the box; the key is passed by reference so that the filter can
// alter it.
void TFrameRegister::ValidateOnKeyPress(TECEdit* edit, QChar& key)
{
    FilterTypedKey(key, TypingRule(FieldKind(edit), CountryRules(), AccountRules()));
}

// Attaches the rules of the current country to the three boxes that depend on it. Enter calls it
// as well, so the rules are in place before the customer first changes the country.
void TFrameRegister::RegCountryComboChange()
{
    const TValidatableFieldsList* rules = CountryRules();
    AttachRule(RegZipEdit, rules, vfZip);
    AttachRule(PhoneEdit, rules, vfPhone);
    AttachRule(RegStreetEdit, rules, vfStreet);
}

// The mask alone decides: with 5, bits 1 and 3 are set, and the last name and the street get a
// star while the first name does not. This also overrides the hiding of the phone star in
// BuildAddressColumn.
void TFrameRegister::UpdateRequiredStars()
{
    const std::pair<TECLabel*, int> stars[] = {{Label4, 1}, {Label3, 2}, {Label6, 3}, {Label7, 4},
                                               {Label8, 5}, {Label9, 6}, {LabelPhoneStar, 10}};
    for (const auto& [star, bit] : stars)
        star->setVisible((m_required & Bit(bit)) != 0);
}

void TFrameRegister::ArrangeTabs()
{
    const std::vector<QWidget*> address = {PhoneEdit,   RegTitleCombo, RegFirstNameEdit, RegLastNameEdit,
                                           RegCompanyEdit, RegStreetEdit, RegHouseNoEdit, RegZipEdit,
                                           RegCityEdit,  RegCityPartEdit, RegCountryCombo, RegStateEdit};
    const std::vector<QWidget*> account = {RegEMailConfirmEdit, RegQuestionEdit, RegAnswerEdit, RegLoginEdit,
                                           RegEMailEdit,        RegPasswordEdit, RegConfirmEdit};
    // The number returned for the address boxes is where the account boxes continue, which puts
    // the left column first in the tab order.
    const int next = ArrangeTabOrder(0, address);
    ArrangeTabOrder(next, account);
}

// A hidden box is not required. For a listed box the mask decides, where street and house number
// share bit 3 and the two e-mail boxes bit 7. An unlisted box, such as the password, is required
// whenever it is shown.
bool TFrameRegister::IsFieldRequired(const QWidget* control) const
{
    if (!Shown(control))
        return false;
    const std::pair<const QWidget*, int> byBit[] = {
        {RegLastNameEdit, 1}, {RegFirstNameEdit, 2}, {RegStreetEdit, 3},     {RegHouseNoEdit, 3}, {RegCityEdit, 5},
        {RegCountryCombo, 6}, {RegEMailEdit, 7},     {RegEMailConfirmEdit, 7}, {PhoneEdit, 10}};
    for (const auto& [w, bit] : byBit)
        if (w == control)
            return (m_required & Bit(bit)) != 0;
    return true;
}

bool TFrameRegister::ReportMissingFields()
{
    // This order sets both the order of the names in the message and which box receives the focus.
    const std::vector<QWidget*> order = {RegFirstNameEdit, RegLastNameEdit, RegStreetEdit,  RegHouseNoEdit,
                                         RegCityEdit,      RegStateEdit,    RegCountryCombo, RegEMailEdit,
                                         RegEMailConfirmEdit, RegPasswordEdit, RegConfirmEdit, RegQuestionEdit,
                                         RegAnswerEdit,    RegLoginEdit,    PhoneEdit};
    QStringList hints;
    QWidget* first = nullptr;
    for (QWidget* w : order) {
        bool missing = false;
        if (auto* combo = qobject_cast<QComboBox*>(w))
            missing = Shown(w) && combo->currentText().isEmpty();
        else if (auto* edit = qobject_cast<QLineEdit*>(w))
            missing = IsFieldRequired(w) && edit->text().isEmpty();
        if (!missing)
            continue;
        hints << Hint(w);
        if (!first)
            first = w;
    }
    if (hints.isEmpty())
        return false;
    // The message names all the missing boxes, while the focus goes to the first so that typing
    // can start there.
    first->setFocus();
    ShowError(MissingFieldsMessage(hints));
    return true;
}

// The text stays until the next click on Next hides it or another error replaces it.
void TFrameRegister::ShowError(const QString& text)
{
    RegErrorLabel->SetWideCaption(text);
    RegErrorLabel->show();
}

// Writes the boxes into the workflow's user record, from which the registration and the local copy
// are made. It checks nothing itself, so the input has to pass the checks first.
void TFrameRegister::FillRecord()
{
    TOrderWorkflow* flow = m_services.Workflow();
    if (!flow)
        return;
    const bool separateLogin = m_services.BoolSetting("use_separate_login_name", false);
    const TWOCApp* app = m_services.App();
    // Cleared before filling, so that nothing of an earlier user remains in fields the page does
    // not set.
    flow->ClearUserData();
    TWOCUser& user = flow->User;
    // Without a login box of its own the account uses the e-mail address as its login name.
    user.Login = separateLogin ? RegLoginEdit->Text() : RegEMailEdit->Text();
    user.EMailAddress = RegEMailEdit->Text();
    user.Password = RegPasswordEdit->Text();
    const bool withQuestion = app && app->IsPasswordRetrievalWithQuestion();
    // Stored empty while the question is not in use, whatever the boxes hold.
    user.SecurityQuestion = withQuestion ? RegQuestionEdit->Text() : QByteArray();
    user.SecurityAnswer = withQuestion ? RegAnswerEdit->Text() : QByteArray();
    user.SaveAddressLocally = AutoSaveUserDataCheckbox->isChecked();
    // Two blank addresses: the first takes the data of the page, the second gets kind 1 and is
    // otherwise left blank. Assigning may move the elements, so the reference to the first is
    // taken afterwards.
    user.Addresses.assign(2, TWOCUserAddress{});
    user.Addresses[1].Kind = 1;
    user.SeparateShippingAddress = false;
    user.AcceptNewsletter = NewsletterCheckbox->isChecked();
    TWOCUserAddress& a = user.Addresses[0];
    a.Salutation = RegTitleCombo->Text();
    a.FirstName = RegFirstNameEdit->Text();
    a.LastName = RegLastNameEdit->Text();
    a.CompanyName = RegCompanyEdit->Text();
    a.Phone = PhoneEdit->Text();
    // With a house number box the record holds the joined street and also its two parts; otherwise
    // the street box is stored as typed and the parts are not set.
    if (Shown(RegHouseNoEdit)) {
        a.Street = ComposeStreet(RegStreetEdit->Text(), RegHouseNoEdit->Text());
        a.StreetName = RegStreetEdit->Text();
        a.HouseNumber = RegHouseNoEdit->Text();
    } else {
        a.Street = RegStreetEdit->Text();
    }
    a.ZipCode = RegZipEdit->Text();
    a.CityPart = RegCityPartEdit->Text();
    a.City = RegCityEdit->Text();
    a.StateProvince = RegStateEdit->Text();
    a.Country = RegCountryCombo->Text();
    // The number comes from the entry's data and not from its position in the combo, since the
    // names may be sorted differently from the workflow's list.
    const int index = RegCountryCombo->currentIndex() >= 0 ? RegCountryCombo->currentData().toInt() : -1;
    // With no country chosen, or a number beyond the list, the ISO code is left unset and the name
    // above stands alone.
    if (index >= 0 && size_t(index) < flow->Countries.size())
        a.CountryIsoCode = flow->Countries[size_t(index)].IsoCode;
    a.EMail = RegEMailEdit->Text();
    user.AutoLogin = false;
}

void TFrameRegister::RegOKButtonClick()
{
    // Clears the message of the previous try, so an error seen afterwards belongs to this one.
    RegErrorLabel->hide();
    // Empty boxes are reported before the rules run, so the customer hears which boxes are missing
    // and not that an empty text breaks a rule.
    if (ReportMissingFields())
        return;
    TWOCApp* app = m_services.App();
    TRegistrationInput in;
    in.Zip = RegZipEdit->Text();
    in.Phone = PhoneEdit->Text();
    in.Street = RegStreetEdit->Text();
    in.Login = RegLoginEdit->Text();
    in.Email = RegEMailEdit->Text();
    in.EmailConfirm = RegEMailConfirmEdit->Text();
    in.Password = RegPasswordEdit->Text();
    in.PasswordConfirm = RegConfirmEdit->Text();
    // Visibility travels with the values, because CheckRegistrationInput cannot ask the widgets
    // and has to skip what the customer cannot see.
    in.ZipShown = Shown(RegZipEdit);
    in.PhoneShown = Shown(PhoneEdit);
    in.StreetShown = Shown(RegStreetEdit);
    in.EmailShown = Shown(RegEMailEdit);
    in.EmailConfirmShown = Shown(RegEMailConfirmEdit);
    in.PasswordShown = Shown(RegPasswordEdit);
    in.PrivacyShown = Shown(PrivacyCheckBox);
    in.PrivacyTicked = PrivacyCheckBox->isChecked();
    in.SeparateLoginName = m_services.BoolSetting("use_separate_login_name", false);
    in.MinPasswordLength = app ? app->GetMinPasswordLength() : 0;
    if (const QString error = CheckRegistrationInput(in, CountryRules(), AccountRules()); !error.isEmpty()) {
        ShowError(error);
        return;
    }
    TOrderWorkflow* flow = m_services.Workflow();
    if (!flow)
        return;
    // Has to come before Register, which takes no arguments and relies on the record in the
    // workflow.
    FillRecord();
    flow->Register();
    // Kept on this computer at once, also when the server then refuses the registration.
    if (AutoSaveUserDataCheckbox->isChecked() && app && app->RegConfig)
        app->RegConfig->SaveUserData(flow->User);
}

// Goes back to the login page without saving or registering; the boxes are not cleared here.
void TFrameRegister::RegBackButtonClick()
{
    if (TWOCApp* app = m_services.App())
        app->ExecuteAction(kActLogin, QString());
}

} // namespace woc
