#include "ordering/pages/prices_frame.h"

#include "app/core/app_services.h"
#include "app/core/app_settings.h"
#include "app/core/html_layout_guard.h"
#include "app/core/language_texts.h"
#include "app/core/modal_dialogs.h"
#include "app/core/update_controller.h"
#include "app/core/woc_app.h"
#include "app/core/xnf_viewer_port.h"
#include "app/order/order_interface.h"
#include "app/order/price_list_settings.h"
#include "foundation/errors/woc_error.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/text/date_format.h"
#include "ordering/shared/price_list_texts.h"

#include <QAbstractScrollArea>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>

#include <algorithm>
#include <exception>

namespace woc {

namespace {

constexpr char kDetailsPage[] = "{Data}\\Details.xnf";

// Pixels between the controls and inside the panels.
constexpr int kSpacing = 6;
// Far above every control: a bottom-aligned control placed there goes above the others.
constexpr int kOrderOffset = 10000;

void SetStyle(QWidget* control, const char* style)
{
    control->setProperty("Style", QString::fromLatin1(style));
}

// The form geometry places the control.
void SetAlign(QWidget* control, const char* align)
{
    control->setProperty("Align", QString::fromLatin1(align));
}

// A resource format filled with the price data's date in the short date format.
QString FormatWithPriceDate(const char* format, const TWOCApp& app)
{
    QString text = QString::fromUtf8(format);
    if (!text.contains(QStringLiteral("%s")))
        return text;
    const double days = app.OrderInterface ? app.OrderInterface->GetPriceDataDate() : 0;
    const QByteArray date = FormatDateTimeText(GetDefaultFormatSettings().ShortDateFormat, DaysToDateTime(days));
    return text.replace(QStringLiteral("%s"), QString::fromUtf8(date));
}

TPricesControlMaker& ControlMaker()
{
    static TPricesControlMaker maker;
    return maker;
}

// The look's control, or a plain button.
QWidget* MakeControl(QWidget* parent, const char* name, const TPricesControlSpec& spec)
{
    QWidget* control = ControlMaker() ? ControlMaker()(parent, spec) : nullptr;
    if (control == nullptr) {
        auto* button = new QPushButton(spec.Caption, parent);
        button->setEnabled(spec.Kind == TPricesControl::Button);
        if (spec.OnClick)
            QObject::connect(button, &QPushButton::clicked, button, spec.OnClick);
        button->resize(button->sizeHint());
        control = button;
    }
    control->setObjectName(QString::fromLatin1(name));
    control->setProperty("Picture", QString::fromLatin1(spec.Picture));
    return control;
}

// The list is as wide as its window: a horizontal bar would only shift it by a few pixels.
void NoHorizontalBar(QWidget* widget)
{
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget))
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

} // namespace

void SetPricesControlMaker(TPricesControlMaker maker)
{
    ControlMaker() = std::move(maker);
}

TPricesFrame::TPricesFrame(QWidget* owner) : QWidget(owner)
{
    setObjectName(QStringLiteral("PricesFrame"));
    TWOCApp* app = GetWOCApp();

    // The controls sit on the form geometry: each gets its alignment ("Align"), and aligned
    // controls keep their own height (top, bottom) or width (left, right).
    BackgroundPanel = new QFrame(this);
    BackgroundPanel->setObjectName(QStringLiteral("BackgroundPanel"));
    SetStyle(BackgroundPanel, "PopupFrame");
    BackgroundPanel->setContentsMargins(kSpacing, kSpacing, kSpacing, kSpacing);
    SetAlign(BackgroundPanel, "alClient");

    HeaderButton = MakeControl(BackgroundPanel, "HeaderButton",
                               {TPricesControl::Header, "Pricelist", TranslateText("Price list"), {}});
    SetAlign(HeaderButton, "alTop");

    // The list in the rest: the article line on top, the viewer below.
    LinkListPanel = new QFrame(BackgroundPanel);
    LinkListPanel->setObjectName(QStringLiteral("LinkListPanel"));
    SetStyle(LinkListPanel, "PopupFrameTitle");
    LinkListPanel->setContentsMargins(kSpacing, kSpacing, kSpacing, kSpacing);
    ArticleLabel = new QLabel(TranslateText("Article"), LinkListPanel);
    ArticleLabel->setObjectName(QStringLiteral("ArticleLabel"));
    SetStyle(ArticleLabel, "TitleBar");
    ArticleLabel->resize(ArticleLabel->sizeHint());
    SetAlign(ArticleLabel, "alTop");
    XNFViewer = MakeXNFViewer(LinkListPanel);
    XNFViewer->Widget()->setObjectName(QStringLiteral("XNFViewer"));
    SetAlign(XNFViewer->Widget(), "alClient");
    SetAlign(LinkListPanel, "alClient");

    // The button row at the bottom: "Refresh" and "Close" in a box at its right end, with a gap
    // between them.
    auto* buttonPanel = new QWidget(BackgroundPanel);
    buttonPanel->setObjectName(QStringLiteral("ButtonPanel"));
    buttonPanel->setContentsMargins(0, kSpacing, 0, 0);
    auto* buttonBox = new QWidget(buttonPanel);
    UpdateButton = MakeControl(buttonBox, "UpdateButton",
                               {TPricesControl::Button, "Update", TranslateText("Refresh"), [this] { UpdateButtonClick(); }});
    SetAlign(UpdateButton, "alLeft");
    CloseButton = MakeControl(buttonBox, "CloseButton",
                              {TPricesControl::Button, "Close", TranslateText("Close"), [this] { CloseButtonClick(); }});
    SetAlign(CloseButton, "alRight");
    const int buttonHeight = std::max(UpdateButton->height(), CloseButton->height());
    buttonBox->resize(UpdateButton->width() + kSpacing + CloseButton->width(), buttonHeight);
    SetAlign(buttonBox, "alRight");
    buttonPanel->resize(buttonPanel->width(), kSpacing + buttonHeight);
    SetAlign(buttonPanel, "alBottom");

    PriceConditionsLabel = new QLabel(BackgroundPanel);
    PriceConditionsLabel->setObjectName(QStringLiteral("PriceConditionsLabel"));
    SetStyle(PriceConditionsLabel, "BG01_Text");
    PriceConditionsLabel->setVisible(false);
    PriceConditionsLabel->setContentsMargins(0, kSpacing, 0, 0);
    PriceConditionsLabel->resize(PriceConditionsLabel->width(),
                                 kSpacing + PriceConditionsLabel->fontMetrics().height());
    // Above the button row: bottom-aligned controls stack up in the order of their lower edges,
    // the lowest first.
    PriceConditionsLabel->move(0, -kOrderOffset);
    SetAlign(PriceConditionsLabel, "alBottom");


    int width = kDesignWidth;
    int height = kDesignHeight;
    if (app) {
        const int32_t settingWidth = ReadIntSetting(app->Settings, "pricelist_width", 0);
        const int32_t settingHeight = ReadIntSetting(app->Settings, "pricelist_height", 0);
        if (settingWidth > 0)
            width = settingWidth;
        if (settingHeight > 0)
            height = settingHeight;
    }
    resize(width, height);

    XNFViewer->SetNavigateHandler([](const QByteArray& action) {
        if (TWOCApp* current = GetWOCApp())
            current->ExecuteActionTextA(action);
    });
    XNFViewer->SetTextHook([](const QByteArray& text) {
        const TWOCApp* current = GetWOCApp();
        return current ? current->ExpandViewerText(text) : text;
    });
    XNFViewer->SetHtmlStyle(QStringLiteral("Standard"));
    NoHorizontalBar(XNFViewer->Widget());

    if (app)
        SetPriceListTexts(FormatWithPriceDate(kPriceListHeaderFormat, *app),
                          FormatWithPriceDate(kPriceListBottomFormat, *app));
}

TPricesFrame::~TPricesFrame() = default;

void TPricesFrame::CloseButtonClick()
{
    window()->hide();
}

void TPricesFrame::UpdateButtonClick()
{
    try {
        TWOCApp* app = GetWOCApp();
        if (!app)
            return;
        if (app->IsProductPageActive()) {
            app->ShowMessageDialogW(TranslateText(kUpdateBlockedByEditorText), mlLeft, mkWarning,
                                    {TAppMsgDlgBtn::bOK}, 310, 280);
            BringModalDialogToFront(true);
            return;
        }
        if (!app->Services || !app->Services->CheckInternetConnection(false))
            return;
        IUpdateController* controller = GetUpdateController();
        // A run already in progress would not tell this page its end: start nothing, stay usable.
        if (!controller || controller->IsRunning())
            return;
        m_holderDisabled = true;
        window()->setEnabled(false);
        controller->StartPriceListUpdate(this);
    } catch (...) {
        // Told through the dialog service; nothing leaves the click handler.
        EnableHolder();
        const TWOCError error = SetLastWOCErrorFromException(std::current_exception(), "TPricesFrame.UpdateButtonClick");
        try {
            if (TWOCApp* app = GetWOCApp())
                app->ShowMessageDialog(GetWOCErrorText(error), mlLeft, mkError, {TAppMsgDlgBtn::bOK}, 0, 0);
        } catch (...) {
        }
    }
}

void TPricesFrame::EnableHolder()
{
    m_holderDisabled = false;
    window()->setEnabled(true);
}

void TPricesFrame::Refresh()
{
    EnableHolder();
    window()->raise();
    window()->activateWindow();
    TWOCApp* app = GetWOCApp();
    if (!app)
        return;
    const auto mode = static_cast<uint8_t>(ReadIntSetting(app->Settings, "pricelist_mode", -1));
    if (mode == 2) {
        ArticleLabel->setVisible(false);
        XNFViewer->SetXNFFile(QString::fromLatin1(kDetailsPage));
    } else {
        ArticleLabel->setVisible(true);
        QTextBrowser* viewer = XNFViewer->GetHtmlViewer();
        NoHorizontalBar(viewer);
        QString html;
        GeneratePriceListFor(*app, width() - 50, html);
        // The list is made of the lab's prices and names: laid out only when it is sure to finish.
        viewer->setHtml(HtmlForTextLayout(html));
    }
    PriceConditionsLabel->setVisible(!app->Settings.Value("price_info_star").isEmpty());
}

bool TPricesFrame::event(QEvent* e)
{
    if (AsWOCMessage(e, kPageRefreshMessage)) {
        Refresh();
        return true;
    }
    if (AsWOCMessage(e, kAppMessageDlgMessage)) {
        setEnabled(true);
        // The end of a failed or cancelled price-list run: the window is usable again.
        if (m_holderDisabled)
            EnableHolder();
        return true;
    }
    return QWidget::event(e);
}

} // namespace woc
