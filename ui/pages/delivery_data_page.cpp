/*
 * Collects the customer's name and address, checks them and sends the order on to its next step.
 * On a refresh message Enter loads a kept record or a login's address into the workflow's user and
 * then into the boxes. Changes in the boxes lead to UpdateNextButton, which copies the page into a
 * TDeliveryInput so that the completeness check needs no widgets. Next writes the boxes back to
 * the workflow's user, keeps or forgets the record, checks terms and limits, and chooses a route.
 * The country list read on entry serves both the country box and the ISO code.
 */
#include "ui/pages/delivery_data_page.h"

#include "app/core/action_table.h"
#include "app/core/app_utils.h"
#include "app/core/language_texts.h"
#include "app/core/reg_configuration.h"
#include "app/core/woc_app.h"
#include "app/core/woc_user.h"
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
#include "foundation/log/debug_config.h"
#include "foundation/log/log.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/resources/ec_resource_manager.h"
#include "foundation/text/utf8_text.h"
#include "foundation/ui/form_utils.h"
#include "foundation/xml/xml_doc.h"
#include "foundation/xml/xml_dom.h"

#include <QBuffer>
#include "ui/shell/shell_styles.h"

#include <QUrl>

#include <exception>
#include <utility>

namespace woc {

namespace {

// Field numbers count from 1: Bit(1) is 1, Bit(3) is 4 and Bit(9) is 256. The number must lie
// between 1 and 32, since a shift outside the width of the type is undefined.
constexpr uint32_t Bit(int n)
{
    return 1u << (n - 1);
}

bool Given(const QByteArray& text)
{
    return !text.isEmpty();
}

// A shown combo box decides alone, then a shown edit box. If neither is shown the choice counts as
// given, so a field the customer cannot see does not hold up the order.
bool ChoiceGiven(bool comboShown, bool comboSelected, const TDeliveryInput::TBox& edit)
{
    if (comboShown)
        return comboSelected;
    if (edit.Shown)
        return Given(edit.Text);
    return true;
}

// Selects the entry of the text; a text that is not an entry gives the first entry.
void SelectOrFirst(TECComboBox* box, const QByteArray& text)
{
    box->SetText(text);
    // The count test leaves an empty box without a selection instead of asking for an entry that
    // does not exist.
    if (box->currentIndex() < 0 && box->count() > 0)
        box->setCurrentIndex(0);
}

} // namespace

// Reads only the direct children of the root. Comments, white space and elements without a
// description are skipped. An entry with an empty code stays in the list, because its name can
// still be chosen and CountryIsoCode has a fallback for the code.
std::vector<TCountryEntry> ReadCountryList(const TXMLDocument& document)
{
    std::vector<TCountryEntry> list;
    const TXMLNode root = document.DocumentElement();
    if (root.IsNull())
        return list;
    for (const TXMLNode& child : root.ChildNodes()) {
        if (!child.IsElement())
            continue;
        const std::optional<QString> description = child.Attribute("description");
        if (!description)
            continue;
        list.push_back({*description, child.GetAttribute("code2").toUtf8()});
    }
    return list;
}

// The first entry whose name matches wins, whatever the case: with "Germany" and "DE" in the list,
// "germany" gives "DE". A country that is not listed, or is listed with an empty code, gives
// appCode.
QByteArray CountryIsoCode(const std::vector<TCountryEntry>& list, const QString& country, const QByteArray& appCode)
{
    QByteArray code;
    for (const TCountryEntry& entry : list) {
        if (entry.Description.compare(country, Qt::CaseInsensitive) == 0) {
            code = entry.Code2;
            break;
        }
    }
    return code.isEmpty() ? appCode : code;
}

// An empty field holds up the order only if the mask requires it and its box is shown. A mask of
// 255 sets bits 1 to 8, so it asks for neither the state (9) nor the telephone (10).
bool IsDeliveryInputComplete(const TDeliveryInput& in, const TFieldValidationParams* emailRule)
{
    const auto required = [&](int bit) { return (in.Mask & Bit(bit)) != 0; };
    const auto boxGiven = [&](int bit, const TDeliveryInput::TBox& box) {
        return !required(bit) || !box.Shown || Given(box.Text);
    };
    if (!boxGiven(1, in.FirstName) || !boxGiven(2, in.LastName))
        return false;
    // The house number has no mask bit of its own: where its box is shown, it is required together
    // with the street.
    if (required(3) && in.Street.Shown && (!Given(in.Street.Text) || (in.HouseNo.Shown && !Given(in.HouseNo.Text))))
        return false;
    if (!boxGiven(4, in.Zip) || !boxGiven(5, in.City))
        return false;
    if (required(9) && !ChoiceGiven(in.StateComboShown, in.StateComboSelected, in.StateEdit))
        return false;
    if (required(6) && !ChoiceGiven(in.CountryComboShown, in.CountryComboSelected, in.CountryEdit))
        return false;
    // An optional e-mail address may be left empty, but once something is typed it must pass the
    // rule as well. A required address that is empty is left to the validation call. The message
    // it returns is not used, because this check only answers yes or no.
    if ((required(7) || Given(in.Email.Text)) && in.Email.Shown) {
        QByteArray message;
        if (!ValidateFieldValue(in.Email.Text, emailRule, message))
            return false;
    }
    return boxGiven(10, in.Phone);
}

// The dummy account wins over the other two inputs. Alternative account data counts only for an
// online order, and each remaining combination gives the disc order route.
TDeliveryRoute ChooseDeliveryRoute(bool dummyAccount, bool onlineOrder, bool alternativeAccountData)
{
    if (dummyAccount)
        return TDeliveryRoute::WorkflowLogin;
    if (onlineOrder && alternativeAccountData)
        return TDeliveryRoute::AltAccount;
    return TDeliveryRoute::CDOrder;
}

// ---- The page -------------------------------------------------------------------------------------

namespace {

// Places the labels, fields and stars of one column from three horizontal values, so both columns
// line up by the same rule. In the left column labels start at 24 and fields at 160, which leaves
// 160 - 24 - 8 = 128 for a label. The controls get Parent as their Qt parent, which owns them.
struct TRowMaker {
    QWidget* Parent;
    int LabelX, FieldX, FieldW;

    // A label is 20 high beside a field of 28, so the offset of 4 centres it on the row.
    TECLabel* Label(const char* name, const QByteArray& caption, int top) const
    {
        // The lab's texts may word a field's caption in its customers' terms.
        return MakeLabel(Parent, name, "Standard", WideToUtf8(TranslateCaption(caption)),
                         QRect(LabelX, top + 4, FieldX - LabelX - 8, 20));
    }
    TECLabel* Star(const char* name, int top, int right) const
    {
        return MakeLabel(Parent, name, "Error", "*", QRect(right + 4, top + 4, 12, 20));
    }
    // A negative left or width stands for the column's own value; the title box, for example,
    // passes -1 and 120 to keep the left edge but be narrower.
    template <class Box>
    Box* Field(const char* name, int top, int left = -1, int width = -1) const
    {
        auto* box = new Box(Parent);
        box->setObjectName(QString::fromLatin1(name));
        box->SetStyle("Standard");
        SetBounds(box, QRect(left < 0 ? FieldX : left, top, width < 0 ? FieldW : width, 28));
        return box;
    }
};

TECCheckBox* MakeCheck(QWidget* parent, const char* name, const QByteArray& caption, const QRect& bounds)
{
    auto* box = new TECCheckBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->SetStyle("Standard");
    box->SetCaption(caption);
    SetBounds(box, bounds);
    return box;
}

// The content panel; the rows of both columns; the right column's left edge.
constexpr int kContentW = 860, kContentH = 500, kRowsTop = 100, kRowStep = 36, kRightColumnX = 444;

// Row 0 starts at 100 and row 5 at 280. The step of 36 leaves 8 between fields that are 28 high.
int RowTop(int row)
{
    return kRowsTop + row * kRowStep;
}

// An address someone gave: a name or a street (a record cleared for the next customer has none).
bool HasAddress(const TWOCUserAddress& a)
{
    return !TrimUtf8(a.FirstName).isEmpty() || !TrimUtf8(a.LastName).isEmpty() || !TrimUtf8(a.Street).isEmpty();
}

} // namespace

// With plain isVisible() the boxes would count as hidden as long as the page is, and
// IsDeliveryInputComplete would then accept an empty page.
bool TFrameEditDeliveryInfo::Shown(const QWidget* w) const
{
    // Visible once the page is: the page itself may still be hidden while it is filled.
    return w != nullptr && w->isVisibleTo(this);
}

TFrameEditDeliveryInfo::TFrameEditDeliveryInfo(TPageServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("FrameEditDeliveryInfo"));
    MarkAsFrame(this, QStringLiteral("TFrameEditDeliveryInfo"));
    setProperty("HelpContext", 50);
    resize(960, 680);
    auto building = std::make_unique<TFormBuildGuard>(this);
    // The content panel comes first because the following builders use it as the parent of their
    // controls.
    BuildContentPanel();
    // Two columns of address rows; the boxes beside the street and the city are narrow.
    BuildPersonColumn();
    BuildAddressColumn();
    BuildChoices();
    BuildFooter();
    // Connected after all the builders, so the entries they preset cannot call UpdateNextButton
    // while some of the boxes it reads are still null.
    ConnectHandlers();
    building.reset();
    RefreshButtonLooks(this);
    hide();
}

// The page's background and the content panel centred on it, with its header and hint.
void TFrameEditDeliveryInfo::BuildContentPanel()
{
    FramePanel = MakeFramePanel(this);
    BackgroundPanel = MakeCenterBackgroundPanel(FramePanel);
    BackgroundPanel->installEventFilter(this);

    ConfirmationContent = new TECPanel(BackgroundPanel);
    ConfirmationContent->setObjectName(QStringLiteral("ConfirmationContent"));
    ConfirmationContent->SetStyle(PickStyle("panel", "EditDeliveryInfoFrame", "PopupFrame"));
    SetBounds(ConfirmationContent, QRect((width() - kContentW) / 2, 24, kContentW, kContentH));

    HeaderButton = new TECButton(ConfirmationContent);
    HeaderButton->setObjectName(QStringLiteral("HeaderButton"));
    HeaderButton->SetStyle(PickStyle("button", "HeaderDesc", "Grey"));
    HeaderButton->SetCaption("Address information");
    HeaderButton->setEnabled(false);
    SetBounds(HeaderButton, QRect(12, 12, kContentW - 24, 32));
    ECLabel1 = new TECLabel(ConfirmationContent);
    ECLabel1->setObjectName(QStringLiteral("ECLabel1"));
    ECLabel1->SetStyle(PickStyle("label", "PageHint", "Standard"));
    ECLabel1->SetLabelCaption("Please enter your personal data. This will make it easier for you to identify your order "
                              "when collecting it at your local branch.");
    ECLabel1->WordWrap = true;
    SetBounds(ECLabel1, QRect(24, 52, kContentW - 48, 40));
}

// The left column: title, names, company, telephone and e-mail address.
void TFrameEditDeliveryInfo::BuildPersonColumn()
{
    const TRowMaker left{ConfirmationContent, 24, 160, 236};
    const int leftEnd = left.FieldX + left.FieldW;
    left.Label("TitleLabel", "Title:", RowTop(0));
    TitleCombo = left.Field<TECComboBox>("TitleCombo", RowTop(0), -1, 120);
    TitleCombo->AssignWideItems({QStringLiteral("Mrs."), QStringLiteral("Mr.")});
    TitleCombo->setProperty("HelpContext", 91);
    left.Label("FirstNameLabel", "First name:", RowTop(1));
    FirstNameEdit = left.Field<TECEdit>("FirstNameEdit", RowTop(1));
    FirstNameEdit->setMaxLength(50);
    FirstNameStar = left.Star("FirstNameStar", RowTop(1), leftEnd);
    left.Label("LastNameLabel", "Last name:", RowTop(2));
    LastNameEdit = left.Field<TECEdit>("LastNameEdit", RowTop(2));
    LastNameEdit->setMaxLength(50);
    LastNameStar = left.Star("LastNameStar", RowTop(2), leftEnd);
    left.Label("CompanyLabel", "Company:", RowTop(3));
    CompanyEdit = left.Field<TECEdit>("CompanyEdit", RowTop(3));
    CompanyEdit->setMaxLength(50);
    left.Label("PhoneLabel", "Telephone:", RowTop(4));
    PhoneEdit = left.Field<TECEdit>("PhoneEdit", RowTop(4));
    PhoneEdit->setMaxLength(32);
    PhoneStar = left.Star("PhoneStar", RowTop(4), leftEnd);
    PhoneStar->hide();
    left.Label("EmailLabel", "Email address:", RowTop(5));
    EmailEdit = left.Field<TECEdit>("EmailEdit", RowTop(5));
    EmailEdit->setMaxLength(80);
    EMailStar = left.Star("EMailStar", RowTop(5), leftEnd);
}

// The right column: street, zipcode, city, country and state.
void TFrameEditDeliveryInfo::BuildAddressColumn()
{
    const TRowMaker right{ConfirmationContent, kRightColumnX, 580, 236};
    const int rightEnd = right.FieldX + right.FieldW;
    right.Label("StreetLabel", "Street and number:", RowTop(0));
    StreetEdit = right.Field<TECEdit>("StreetEdit", RowTop(0));
    StreetEdit->setMaxLength(60);
    // The box starts 176 into the field and is 60 wide, so it ends at the column's right edge at
    // 236. While it is hidden, the street box holds street and number together.
    HouseNoEdit = right.Field<TECEdit>("HouseNoEdit", RowTop(0), right.FieldX + 176, 60);
    HouseNoEdit->hide();
    StreetStar = right.Star("StreetStar", RowTop(0), rightEnd);
    right.Label("ZipLabel", "Zipcode:", RowTop(1));
    ZipEdit = right.Field<TECEdit>("ZipEdit", RowTop(1), -1, 120);
    ZipEdit->setMaxLength(15);
    // The zip box is only 120 wide, so its star is placed from that box's end and not from the
    // column's.
    ZipStar = right.Star("ZipStar", RowTop(1), right.FieldX + 120);
    right.Label("CityLabel", "City:", RowTop(2));
    CityEdit = right.Field<TECEdit>("CityEdit", RowTop(2));
    CityEdit->setMaxLength(60);
    CityPartEdit = right.Field<TECEdit>("CityPartEdit", RowTop(2), right.FieldX + 156, 80);
    CityPartEdit->setMaxLength(50);
    CityPartEdit->hide();
    CityStar = right.Star("CityStar", RowTop(2), rightEnd);
    right.Label("CountryLabel", "Country:", RowTop(3));
    CountryCombo = right.Field<TECComboBox>("CountryCombo", RowTop(3));
    // This entry stands until a country list has been read, and also when reading one fails.
    // FillCountryList looks for its text again in the new list.
    CountryCombo->AssignWideItems({QStringLiteral("Germany")});
    CountryCombo->setCurrentIndex(0);
    // The edit box lies on the same spot as the combo box, so only one of them should be shown at
    // a time; WriteRecord reads the combo box if it is shown and the edit box otherwise.
    CountryEdit = right.Field<TECEdit>("CountryEdit", RowTop(3));
    CountryEdit->hide();
    CountryStar = right.Star("CountryStar", RowTop(3), rightEnd);
    StateLabel = right.Label("StateLabel", "State:", RowTop(4));
    StateCombo = right.Field<TECComboBox>("StateCombo", RowTop(4));
    StateCombo->AssignWideItems({QStringLiteral("N/A")});
    StateEdit = right.Field<TECEdit>("StateEdit", RowTop(4));
    StateStar = right.Star("StateStar", RowTop(4), rightEnd);
    // The state row starts hidden. While both of its boxes stay hidden, ChoiceGiven counts the
    // state as given, so mask bit 9 alone cannot block Next.
    for (QWidget* hidden : std::initializer_list<QWidget*>{StateLabel, StateCombo, StateEdit, StateStar})
        hidden->hide();
}

// Under the rows: keeping the data, the newsletter, the data protection note, the terms and the
// privacy statement.
void TFrameEditDeliveryInfo::BuildChoices()
{
    // The choices start at 100 + 6 * 36 + 8 = 324, below the six rows of fields.
    constexpr int choices = kRowsTop + 6 * kRowStep + 8;
    SaveSettings = MakeCheck(ConfirmationContent, "SaveSettings", "Save personal data for next order.",
                             QRect(24, choices, 400, 24));
    NewsletterCheckbox = MakeCheck(ConfirmationContent, "NewsletterCheckbox",
                                   WideToUtf8(LanguageTextOrKey("Newsletter akzeptieren")),
                                   QRect(24, choices + 28, 400, 24));
    // Enter decides by a setting whether the newsletter box is shown, and does the same for the
    // data protection note below.
    NewsletterCheckbox->hide();
    DataProtectionLabel = new TECLabel(ConfirmationContent);
    DataProtectionLabel->setObjectName(QStringLiteral("DataProtectionLabel"));
    DataProtectionLabel->SetStyle(PickStyle("label", "PageHint", "Standard"));
    DataProtectionLabel->SetLabelCaption("Your address is only used for the order transaction. The transfer of personal "
                                         "information to a third party is not allowed.");
    DataProtectionLabel->WordWrap = true;
    SetBounds(DataProtectionLabel, QRect(kRightColumnX, choices, 392, 40));
    DataProtectionLabel->hide();
    SellingTermsCheckBox = new TECHtmlCheckBox(ConfirmationContent);
    SellingTermsCheckBox->setObjectName(QStringLiteral("SellingTermsCheckBox"));
    SellingTermsCheckBox->SetCaption("I have read and accept the <a href=\"terms\">terms and conditions</a>.");
    SetBounds(SellingTermsCheckBox, QRect(24, choices + 56, 400, 28));
    SellingTermsCheckBox->hide();
    PrivacyCheckBox = MakeCheck(ConfirmationContent, "PrivacyCheckBox", {}, QRect(kRightColumnX, choices + 52, 24, 24));
    PrivacyCheckBox->hide();
    PrivacyViewer = new TECHtmlViewer(ConfirmationContent);
    PrivacyViewer->setObjectName(QStringLiteral("PrivacyViewer"));
    PrivacyViewer->SetStyle("Standard");
    // The viewer must not follow links itself: the click goes to OnLinkClick, which passes the
    // target to the app.
    PrivacyViewer->setOpenLinks(false);
    SetBounds(PrivacyViewer, QRect(kRightColumnX + 28, choices + 50, 364, 28));
    PrivacyViewer->hide();
}

// The required-fields note, the terms error and the buttons along the bottom.
void TFrameEditDeliveryInfo::BuildFooter()
{
    Label14 = new TECLabel(ConfirmationContent);
    Label14->setObjectName(QStringLiteral("Label14"));
    Label14->SetStyle(PickStyle("label", "PageHint", "Standard"));
    Label14->SetLabelCaption("* These fields need to be completed.");
    SetBounds(Label14, QRect(24, kContentH - 92, 400, 20));
    TermsErrorLabel = new TECLabel(ConfirmationContent);
    TermsErrorLabel->setObjectName(QStringLiteral("TermsErrorLabel"));
    TermsErrorLabel->SetStyle(PickStyle("label", "Information", "Error"));
    TermsErrorLabel->WordWrap = true;
    SetBounds(TermsErrorLabel, QRect(kRightColumnX, kContentH - 94, 392, 40));
    TermsErrorLabel->hide();
    OrderInfoBackButton = new TECButton(ConfirmationContent);
    OrderInfoBackButton->setObjectName(QStringLiteral("OrderInfoBackButton"));
    OrderInfoBackButton->SetStyle(PickStyle("button", "Bottom_Blank", "Grey"));
    OrderInfoBackButton->SetCaption("Back");
    SetBounds(OrderInfoBackButton, QRect(24, kContentH - 52, 88, 32));
    NextButton = new TECButton(ConfirmationContent);
    NextButton->setObjectName(QStringLiteral("NextButton"));
    NextButton->SetStyle(PickStyle("button", "Bottom_Arrow-right", "GreenRight"));
    NextButton->SetCaption("Next");
    NextButton->SetIndivImageID("Next");
    // Next stays disabled until UpdateNextButton has found the input complete.
    NextButton->setEnabled(false);
    SetBounds(NextButton, QRect(kContentW - 24 - 88, kContentH - 52, 88, 32));
}

void TFrameEditDeliveryInfo::ConnectHandlers()
{
    NextButton->OnClick = [this](QObject*) { NextButtonClick(); };
    OrderInfoBackButton->OnClick = [this](QObject*) { OrderInfoBackButtonClick(); };
    SellingTermsCheckBox->OnHotSpotClick = [this](QObject*, const QUrl& link) {
        TWOCApp* app = m_services.App();
        if (!app)
            return;
        // A link named "click", in upper or lower case, is taken to mean the terms; other links
        // are passed on unchanged.
        const QByteArray text = link.toString().toUtf8();
        app->HandleHtmlLink(text.compare("click", Qt::CaseInsensitive) == 0 ? QByteArray("terms") : text);
    };
    PrivacyViewer->OnLinkClick = [this](QObject*, const QUrl& link) {
        if (TWOCApp* app = m_services.App())
            app->HandleHtmlLink(link.toString().toUtf8());
    };
    // Qt emits textChanged for changes made by the program too, so filling the boxes runs the
    // check as well as typing does. The page is the context object of these connections, so they
    // end with it.
    for (TECEdit* edit : {FirstNameEdit, LastNameEdit, CompanyEdit, PhoneEdit, StreetEdit, HouseNoEdit, ZipEdit,
                          CityEdit, CityPartEdit, CountryEdit, StateEdit, EmailEdit})
        connect(edit, &QLineEdit::textChanged, this, [this] { UpdateNextButton(); });
    for (TECComboBox* combo : {TitleCombo, CountryCombo, StateCombo})
        connect(combo, &QComboBox::currentIndexChanged, this, [this] { UpdateNextButton(); });
}

TFrameEditDeliveryInfo::~TFrameEditDeliveryInfo() = default;

bool TFrameEditDeliveryInfo::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == BackgroundPanel && event->type() == QEvent::Resize)
        CenterPanelContents(BackgroundPanel, 0, 0);
    return QWidget::eventFilter(watched, event);
}

bool TFrameEditDeliveryInfo::event(QEvent* event)
{
    if (TWOCMessage* message = AsWOCMessage(event)) {
        switch (message->Msg()) {
        case kPageRefreshMessage:
            // A refresh with 2 counts as handled but does not enter the page again, so the texts
            // in the boxes stay as they are.
            if (message->WParam != 2)
                Enter();
            return true;
        case kPageCreatedMessage:
            CenterPanelContents(BackgroundPanel, 0, 0);
            ArrangeTabs();
            return true;
        case kAppMessageDlgMessage: {
            // LParam is either a pointer to the message parameters or 0, in which case WParam is
            // read as an error code. The pointer is used only during this call, so the sender has
            // to keep the parameters alive until the event has been handled.
            const auto* params = reinterpret_cast<const TErrorMsgParams*>(message->LParam);
            ShowError(params ? Utf8ToWide(params->Text) : Utf8ToWide(GetErrorCodeText(int32_t(message->WParam))));
            message->Result = 1;
            return true;
        }
        default: break;
        }
    }
    return QWidget::event(event);
}

// The order of the steps matters. The workflow's user is settled first, because the fields are
// filled from it. The countries are loaded before FillFields, so that a saved country can be found
// in the full list. The e-mail rule and the Next button come last, when texts and visibility are
// final.
void TFrameEditDeliveryInfo::Enter()
{
    TWOCApp* app = m_services.App();
    TOrderWorkflow* flow = m_services.Workflow();
    // Stays empty unless the address of a login is used below; FillFields recognises the empty one
    // with HasAddress.
    TWOCUserAddress account;
    if (flow) {
        // The copy kept on this computer replaces the record whole. Without an address kept
        // here, the one the customer's account gave at a login of this run (or the one typed
        // here before) fills the page: a disc order after a login starts from it.
        TWOCUser stored;
        if (app && app->RegConfig)
            app->RegConfig->LoadUserData(stored);
        if (!stored.SaveAddressLocally && !flow->User.Addresses.empty() && HasAddress(flow->User.Addresses.front())) {
            account = flow->User.Addresses.front();
            // The whole list is carried over, not just the first entry, because the move below
            // replaces the workflow's user and would otherwise drop the other addresses.
            stored.Addresses = flow->User.Addresses;
        }
        flow->User = std::move(stored);
    }
    LoadCountries();
    FillFields(account);
    const bool dummyAccount = m_services.BoolSetting("login_with_dummyaccount", false);
    // FillFields leaves the e-mail box alone in this mode. It shows the login of the record just
    // taken over, and NextButtonClick writes the box back to that login.
    if (dummyAccount && flow)
        EmailEdit->SetText(flow->User.Login);
    TermsErrorLabel->hide();
    // Without a workflow the order does not count as a disc order, so the terms are not brought up
    // here.
    const bool cdOrder = flow && !flow->Order.OnlineOrder;
    if (SellingTermsCheckBox->isHidden() && cdOrder &&
        m_services.BoolSetting("show_terms_at_delivery_info_at_cdburn", false))
        SellingTermsCheckBox->show();
    // Consent is asked for on each entry: a tick left from an earlier visit is removed. The test
    // looks at the box's own hidden state, which works while the page itself is not yet shown.
    if (!SellingTermsCheckBox->isHidden())
        SellingTermsCheckBox->SetChecked(false);
    PrivacyViewer->setHtml(
        QStringLiteral("I have read and accept the <a href=\"showhelp:40\">privacy statement</a>."));
    if (TitleCombo->currentIndex() < 0 && TitleCombo->count() > 0)
        TitleCombo->setCurrentIndex(0);
    UpdateRequiredStars();
    DataProtectionLabel->setVisible(m_services.BoolSetting("show_data_proctection_info", false));
    NewsletterCheckbox->setChecked(flow && flow->User.AcceptNewsletter);
    NewsletterCheckbox->setVisible(m_services.BoolSetting("show_newsletteroption", false));
    AttachEmailRule();
    // Showing or hiding a box sends no change signal, so the button's state is worked out once
    // more at the end.
    UpdateNextButton();
}

// Starts from an empty list on each entry. If the resource is missing or cannot be read, the list
// stays empty, FillCountryList leaves the box alone and CountryIsoCode gives the app's own code.
// Standard exceptions are logged and go no further, so the page still opens.
void TFrameEditDeliveryInfo::LoadCountries()
{
    m_countries.clear();
    try {
        TWOCApp* app = m_services.App();
        // The app's own resource manager is preferred; the global one serves when there is no app
        // or it holds none.
        TECResourceManager& resources = app && app->Resources ? *app->Resources : GetResourceManager();
        const QString name = QString::fromLatin1(kCountriesFile);
        if (resources.ResourceExistsInRoot(name, 0)) {
            const std::unique_ptr<QBuffer> stream = resources.GetRootStream(name, 0);
            if (stream) {
                const std::unique_ptr<TXMLDocument> document = ReadXMLDocument(stream.get());
                if (document)
                    m_countries = ReadCountryList(*document);
            }
        }
    } catch (const std::exception& e) {
        // A broken list leaves the design's entries; the address still gets the program's code.
        LogMessage(QByteArray("The country list could not be read: ") + e.what());
        m_countries.clear();
    }
    FillCountryList();
}

void TFrameEditDeliveryInfo::FillCountryList()
{
    if (m_countries.empty())
        return;
    // The shown name is saved before AssignWideItems replaces the entries, so the same country can
    // be selected again in the new list.
    const QString shown = CountryCombo->currentText();
    QStringList names;
    for (const TCountryEntry& entry : m_countries)
        names << entry.Description;
    CountryCombo->AssignWideItems(names);
    // This search is exact, unlike the one in CountryIsoCode: a name that differs only in case is
    // not found and the first entry is taken.
    const int index = CountryCombo->findText(shown, Qt::MatchExactly);
    if (index >= 0) {
        CountryCombo->setCurrentIndex(index);
        return;
    }
    CountryCombo->setCurrentIndex(0);
    // Outside debug mode the change to the first entry happens silently; in debug mode a message
    // names the country that was not found.
    if (IsDebugMode()) {
        if (TWOCApp* app = m_services.App())
            app->ShowMessageDialogW(QStringLiteral("Country: \"") + shown + QStringLiteral("\" was not found in ") +
                                        QString::fromLatin1(kCountriesFile),
                                    mlLeft, mkInformation, {TAppMsgDlgBtn::bOK}, 350, 200);
    }
}

// Fills the boxes from the kept record or, without one, from the address of a login. With neither
// it returns after setting the tick, and the boxes keep what they hold, so earlier typing survives
// a new entry.
void TFrameEditDeliveryInfo::FillFields(const TWOCUserAddress& account)
{
    TOrderWorkflow* flow = m_services.Workflow();
    const bool kept = flow && flow->User.SaveAddressLocally;
    SaveSettings->setChecked(kept);
    if (!kept && !HasAddress(account))
        return;
    // A record marked as kept may hold no address. An empty one then clears the boxes, where
    // front() on an empty list would be undefined.
    const TWOCUserAddress a = kept ? (flow->User.Addresses.empty() ? TWOCUserAddress{} : flow->User.Addresses.front())
                                   : account;
    TitleCombo->SetText(a.Salutation);
    FirstNameEdit->SetText(a.FirstName);
    LastNameEdit->SetText(a.LastName);
    CompanyEdit->SetText(a.CompanyName);
    if (Shown(HouseNoEdit)) {
        // A record that holds only the joined street puts that text into the street box, so the
        // street is not lost when the separate boxes are shown.
        StreetEdit->SetText(TrimUtf8(a.StreetName).isEmpty() ? a.Street : a.StreetName);
        HouseNoEdit->SetText(a.HouseNumber);
    } else {
        StreetEdit->SetText(a.Street);
    }
    ZipEdit->SetText(a.ZipCode);
    CityPartEdit->SetText(a.CityPart);
    CityEdit->SetText(a.City);
    // State and country go into both the combo box and the edit box, because WriteRecord later
    // reads whichever of the two is shown.
    SelectOrFirst(StateCombo, a.StateProvince);
    StateEdit->SetText(a.StateProvince);
    SelectOrFirst(CountryCombo, a.Country);
    CountryEdit->SetText(a.Country);
    PhoneEdit->SetText(a.Phone);
    if (!m_services.BoolSetting("login_with_dummyaccount", false))
        EmailEdit->SetText(a.EMail);
}

void TFrameEditDeliveryInfo::UpdateRequiredStars()
{
    const TOrderWorkflow* flow = m_services.Workflow();
    // Without a workflow the mask is 255, bits 1 to 8, so the state's star (bit 9, value 256) is
    // hidden. UpdateNextButton uses the same fallback, which keeps stars and check in step.
    const uint32_t mask = flow ? flow->GetDeliveryInfoRequiredFields() : 255;
    const std::pair<TECLabel*, int> stars[] = {{FirstNameStar, 1}, {StreetStar, 3}, {ZipStar, 4}, {CityStar, 5},
                                               {CountryStar, 6},   {EMailStar, 7},  {StateStar, 9}};
    for (const auto& [star, bit] : stars)
        star->setVisible((mask & Bit(bit)) != 0);
}

// Looks the rule up at each call instead of storing the pointer, so the page follows whatever
// rules the app holds at that moment. Null means there is no rule, and callers have to expect it.
const TFieldValidationParams* TFrameEditDeliveryInfo::EmailRule() const
{
    const TWOCApp* app = m_services.App();
    return app && app->ValidationRules ? app->ValidationRules->FindByField(vfEmail) : nullptr;
}

// Sets the e-mail box up with the rule's length and case. The callbacks ask for the rule again
// instead of capturing it, so they do not hold a pointer from the time of the setup. The first
// filters the whole text and then checks the page again; the second filters one typed character.
void TFrameEditDeliveryInfo::AttachEmailRule()
{
    const TFieldValidationParams* rule = EmailRule();
    if (!rule)
        return;
    SetupInputEdit(
        EmailEdit, rule->MaxLength, rule->AutoUpperCase,
        [this](const QString&) {
            if (const TFieldValidationParams* r = EmailRule())
                FilterEditText(EmailEdit, r->Mode);
            UpdateNextButton();
        },
        [this](QChar& key) {
            const TFieldValidationParams* r = EmailRule();
            if (!r)
                return;
            // The filter changes the character in place, so it works on a copy that is then
            // written back through the reference to the caller.
            char16_t typed = key.unicode();
            FilterKeyPressChar(typed, r->Mode);
            key = QChar(typed);
        });
}

void TFrameEditDeliveryInfo::ArrangeTabs()
{
    // The e-mail box is listed last, after the address fields, although it stands at the bottom of
    // the left column.
    AssignGroupedTabOrder(-1, {TitleCombo, FirstNameEdit, LastNameEdit, CompanyEdit, PhoneEdit, StreetEdit,
                               HouseNoEdit, ZipEdit, CityEdit, CityPartEdit, CountryCombo, CountryEdit, StateCombo,
                               StateEdit, EmailEdit});
}

// Takes a snapshot of what is shown and typed and lets IsDeliveryInputComplete judge it. Title,
// company and city part are not handed over, so they never hold up the order.
void TFrameEditDeliveryInfo::UpdateNextButton()
{
    const TOrderWorkflow* flow = m_services.Workflow();
    TDeliveryInput in;
    in.Mask = flow ? flow->GetDeliveryInfoRequiredFields() : 255;
    const auto box = [this](const TECEdit* edit) { return TDeliveryInput::TBox{Shown(edit), edit->Text()}; };
    in.FirstName = box(FirstNameEdit);
    in.LastName = box(LastNameEdit);
    in.Street = box(StreetEdit);
    in.HouseNo = box(HouseNoEdit);
    in.Zip = box(ZipEdit);
    in.City = box(CityEdit);
    in.Email = box(EmailEdit);
    in.Phone = box(PhoneEdit);
    in.StateComboShown = Shown(StateCombo);
    // For the combo boxes the selection counts and not the text, so an index of -1 means that
    // nothing was chosen.
    in.StateComboSelected = StateCombo->currentIndex() >= 0;
    in.StateEdit = box(StateEdit);
    in.CountryComboShown = Shown(CountryCombo);
    in.CountryComboSelected = CountryCombo->currentIndex() >= 0;
    in.CountryEdit = box(CountryEdit);
    NextButton->setEnabled(IsDeliveryInputComplete(in, EmailRule()));
}

// Serves the missing consents as well as messages the app sends to the page. The text stays until
// the page is entered again or Next is clicked.
void TFrameEditDeliveryInfo::ShowError(const QString& text)
{
    TermsErrorLabel->SetWideCaption(text);
    TermsErrorLabel->show();
}

// Carries the boxes into the first address of the workflow's user. The old addresses are cleared
// first, so nothing of an earlier customer remains in fields this page does not write.
void TFrameEditDeliveryInfo::WriteRecord()
{
    TOrderWorkflow* flow = m_services.Workflow();
    if (!flow)
        return;
    TWOCUser& user = flow->User;
    woc::ClearUserAddresses(user);
    // The clearing may leave the list empty, and front() below needs at least one entry.
    if (user.Addresses.empty())
        user.Addresses.emplace_back();
    user.SaveAddressLocally = SaveSettings->isChecked();
    user.AcceptNewsletter = NewsletterCheckbox->isChecked();
    TWOCUserAddress& a = user.Addresses.front();
    a.Salutation = TitleCombo->Text();
    a.FirstName = FirstNameEdit->Text();
    a.LastName = LastNameEdit->Text();
    a.CompanyName = CompanyEdit->Text();
    if (Shown(HouseNoEdit)) {
        // The parts are joined with one blank: "Main St " and " 5" become "Main St 5". StreetName
        // and HouseNumber keep the texts as they were typed.
        a.Street = TrimRightUtf8(StreetEdit->Text()) + ' ' + TrimUtf8(HouseNoEdit->Text());
        a.StreetName = StreetEdit->Text();
        a.HouseNumber = HouseNoEdit->Text();
    } else {
        a.Street = StreetEdit->Text();
        // The separate parts are emptied so that they cannot contradict Street; FillFields would
        // prefer a leftover street name to it when the house number box is shown.
        a.StreetName.clear();
        a.HouseNumber.clear();
    }
    a.ZipCode = ZipEdit->Text();
    a.CityPart = CityPartEdit->Text();
    a.City = CityEdit->Text();
    // If neither state box is shown, the edit box is read, so a state that FillFields put there
    // from the record is kept although the customer cannot see it.
    a.StateProvince = Shown(StateCombo) ? StateCombo->Text() : StateEdit->Text();
    a.Country = Shown(CountryCombo) ? CountryCombo->Text() : CountryEdit->Text();
    const TWOCApp* app = m_services.App();
    // The code is looked up from the country written just above, so this line has to follow it.
    a.CountryIsoCode = CountryIsoCode(m_countries, Utf8ToWide(a.Country), app ? app->CountryISO : QByteArray());
    a.Phone = PhoneEdit->Text();
    a.EMail = EmailEdit->Text();
}

// The checks run in a fixed order. A missing privacy consent stops before anything is written;
// missing terms or a failed value limit stop after the record has been written and kept or
// forgotten. Only when all of them pass does the order leave the page.
void TFrameEditDeliveryInfo::NextButtonClick()
{
    TermsErrorLabel->hide();
    // The tick is asked for only where the box is shown, since a hidden box could never be ticked
    // and would block the page.
    if (Shown(PrivacyCheckBox) && !PrivacyCheckBox->isChecked()) {
        ShowError(LanguageTextOrKey(kDeliveryPrivacyText));
        return;
    }
    TWOCApp* app = m_services.App();
    TOrderWorkflow* flow = m_services.Workflow();
    if (!app || !flow)
        return;
    WriteRecord();
    if (flow->User.SaveAddressLocally) {
        if (app->RegConfig)
            app->RegConfig->SaveUserData(flow->User);
    } else {
        flow->ForgetUserData();
    }
    // The address is kept before the terms are asked, so a refusal does not lose the typing.
    if (Shown(SellingTermsCheckBox) && !SellingTermsCheckBox->Checked()) {
        ShowError(LanguageTextOrKey(kDeliveryTermsText));
        return;
    }
    if (!app->CheckOrderValueLimits())
        return;
    // Without an order interface the default features apply in place of the protocol's own.
    const TProtocolFeatures features =
        app->OrderInterface ? app->OrderInterface->GetProtocolFeatures() : TProtocolFeatures{};
    switch (ChooseDeliveryRoute(m_services.BoolSetting("login_with_dummyaccount", false), flow->Order.OnlineOrder,
                                features.AlternativeLoginName)) {
    case TDeliveryRoute::WorkflowLogin:
        // An empty box leaves the login as it is. The name is set before the two calls below, so
        // both saving and the login update work with the new one.
        if (!EmailEdit->Text().isEmpty())
            flow->User.Login = EmailEdit->Text();
        flow->SaveLoginData();
        flow->StartUpdateLogin();
        break;
    case TDeliveryRoute::AltAccount:
        // The alternative account is made of the typed e-mail address and the stored "clientid";
        // the latter is empty without a configuration. Both are set before the action that opens
        // the order overview.
        flow->Order.AccountAltData.EMailAddress = EmailEdit->Text();
        flow->Order.AccountAltData.GUID = app->RegConfig ? app->RegConfig->GetElement("clientid", QByteArray()) : QByteArray();
        app->ExecuteAction(kActOrderOverview, QStringLiteral("AfterLogin"));
        break;
    case TDeliveryRoute::CDOrder:
        // The recorder is made ready before its page asks it.
        if (app->GetDiscRecorder)
            app->GetDiscRecorder();
        app->ExecuteAction(kActCDOrder, QString());
        break;
    }
}

// Goes back without WriteRecord, so what was typed since the page was entered does not reach the
// workflow's user.
void TFrameEditDeliveryInfo::OrderInfoBackButtonClick()
{
    if (TWOCApp* app = m_services.App())
        app->ExecuteAction(kActOrderMain, QString());
}

} // namespace woc
