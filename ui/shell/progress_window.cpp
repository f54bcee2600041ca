#include "ui/shell/progress_window.h"

#include "app/core/woc_app.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_control.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/geometry/control_geometry.h"
#include "foundation/log/debug_config.h"
#include "foundation/log/log.h"
#include "foundation/messages/messages.h"
#include "foundation/text/utf8_text.h"
#include "app/core/modal_dialogs.h"
#include "ui/shell/progress_control.h"
#include "ui/shell/shell_styles.h"

#include <QApplication>
#include <QBuffer>
#include <QCloseEvent>
#include <QLabel>
#include <QMovie>
#include <QPointer>

#include <cmath>

#include <memory>

namespace woc {

namespace {

constexpr char kServerText[] = "Data is being exchanged with the server. Please be patient...";
constexpr char kLayoutText[] =
    "The Assistant is optimizing the layout of your pictures. Depending on the sizes of the pictures and the "
    "processor speed this can take a while. Please be patient...";
constexpr char kPrepareText[] =
    "Preparing pictures for your order. Depending on the size of your pictures this can take some time. Please "
    "be patient.";
constexpr char kCopyText[] =
    "The selected pictures have been copied to the shopping cart. Depending on the size and quantity of pictures "
    "this can take some time. Please be patient.";
constexpr char kScanText[] =
    "Scanning the drive. Depending on the number of pictures this can take some time. Please be patient.";
constexpr char kPhotoDataText[] = "The photo data is being calculated. Please be patient...";

// A caption of nothing but white space counts as empty and gives the fallback; other captions keep
// their spaces. The fallbacks are plain ASCII, so reading them as Latin-1 changes nothing.
QString CaptionOr(const QByteArray& caption, const char* fallback)
{
    return caption.trimmed().isEmpty() ? QString::fromLatin1(fallback) : Utf8ToWide(caption);
}

// A movie of a resource; none when the resource cannot be read.
QMovie* ResourceMovie(const QString& name, QObject* owner)
{
    try {
        std::unique_ptr<QBuffer> data = ControlResources().GetResourceStream(name);
        if (!data)
            return nullptr;
        auto* movie = new QMovie(owner);
        // QMovie does not own its device. As a child of the movie the buffer lives as long as the
        // movie reads from it and is freed with it, which is why the unique_ptr lets go two lines
        // below.
        data->setParent(movie);
        data->open(QIODevice::ReadOnly);
        movie->setDevice(data.release());
        // Deleting an invalid movie also frees the buffer, by now its child.
        return movie->isValid() ? movie : (delete movie, nullptr);
    } catch (const std::exception& e) {
        LogMessage(QByteArray("Progress animation: ") + e.what());
        return nullptr;
    }
}

} // namespace

// Looks up one kind in a list such as "3(w420,h180);13(w500,h200)". A kind without an entry gets
// the designed size, a malformed entry gives nullopt so that the caller leaves the size alone, and
// a number that cannot be read is replaced by the designed value for that side only.
std::optional<QSize> ProgressSizeFromList(const QString& list, int kind, QSize designed)
{
    const QString key = QString::number(kind) + QLatin1Char('(');
    int at = -1;
    for (int from = 0;;) {
        at = list.indexOf(key, from);
        if (at < 0)
            return designed;
        // "3(" also occurs inside "13(". For kind 3 in "13(w500,h200);3(w420,h180)" the match at 1
        // follows a digit and is passed over; the search goes on from 2 and stops at 14.
        if (at == 0 || !list.at(at - 1).isDigit())
            break;
        from = at + 1;
    }
    int pos = at + int(key.size());
    // The w must follow the bracket directly, and the h the comma; spaces are accepted only around
    // the numbers.
    if (pos >= list.size() || list.at(pos) != QLatin1Char('w'))
        return std::nullopt;
    const int comma = list.indexOf(QLatin1Char(','), pos);
    if (comma < 0 || comma + 1 >= list.size() || list.at(comma + 1) != QLatin1Char('h'))
        return std::nullopt;
    const int close = list.indexOf(QLatin1Char(')'), comma);
    if (close < 0)
        return std::nullopt;
    bool okW = false, okH = false;
    // In "3(w420,h180)" pos is 2, comma 6 and close 11, so the width is the 3 characters from 3
    // ("420") and the height the 3 from 8 ("180").
    const int w = list.mid(pos + 1, comma - pos - 1).trimmed().toInt(&okW);
    const int h = list.mid(comma + 2, close - comma - 2).trimmed().toInt(&okH);
    // "3(wide,h180)" keeps the designed width and takes 180 as the height.
    return QSize(okW ? w : designed.width(), okH ? h : designed.height());
}

// Maps a kind to the controls it shows, without touching the form. Every kind but 13 starts from a
// fresh view, so nothing of the kind before carries over; `shown` matters to kind 13 alone.
TProgressKindView ProgressKindView(uint8_t kind, const QByteArray& caption, const TProgressKindView& shown)
{
    TProgressKindView v;
    switch (kind) {
    case 3:
        v.Animated = v.NetPanel = true;
        v.AnimatedText = CaptionOr(caption, kServerText);
        break;
    case 4:
        v.TextOnly = v.Gauge = true;
        v.TextOnlyText = CaptionOr(caption, kLayoutText);
        break;
    case 5:
    case 6:
        // Kinds 5 and 6 look the same except for the Cancel button, which the last step withholds
        // from 5.
        v.TextOnly = v.Gauge = v.MultiOrder = true;
        v.TextOnlyText = CaptionOr(caption, kPrepareText);
        break;
    case 7:
        v.TextOnly = true;
        v.TextOnlyText = CaptionOr(caption, kCopyText);
        break;
    case 9:
        v.Animated = v.CopyAnimation = v.Gauge = true;
        v.AnimatedText = CaptionOr(caption, kCopyText);
        break;
    case 10:
        v.TextOnly = v.Gauge = true;
        v.TextOnlyText = CaptionOr(caption, kScanText);
        break;
    case 12:
        v.Animated = v.NetPanel = true;
        // The caption is ignored here; the text is fixed.
        v.AnimatedText = QString::fromLatin1(kPhotoDataText);
        break;
    case 13:
        // The controls of the kind before stay; only the texts and the gauge change.
        v = shown;
        v.MultiOrder = false;
        if (!caption.isEmpty())
            v.AnimatedText = Utf8ToWide(caption);
        v.Gauge = true;
        break;
    default:
        // A kind without a case of its own still gets a gauge, and a text only if a caption was
        // set.
        v.Gauge = true;
        if (!caption.isEmpty()) {
            v.TextOnly = true;
            v.TextOnlyText = Utf8ToWide(caption);
        }
        break;
    }
    // Set after the switch, so it also overrides what kind 13 copied: after kind 4, which has no
    // Cancel button, kind 13 brings the button back.
    v.Cancel = kind != 4 && kind != 5 && kind != 9 && kind != 12;
    return v;
}

TProgressForm::TProgressForm(TPageServices services, QWidget* parent)
    : TUnicodeForm(parent, QStringLiteral("TProgressForm"))
    , m_services(services)
{
    setObjectName(QStringLiteral("ProgressForm"));
    // A question or dialog that comes while it shows is shown alone, this window steps aside.
    setProperty(kStepsAsideForDialogsProperty, true);
    // With CustomizeWindowHint Qt adds no default title bar buttons, only what is listed, so the
    // window does not ask for a close button.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::CustomizeWindowHint);
    resize(kDesignWidth, kDesignHeight);
    const int w = kDesignWidth;
    auto building = std::make_unique<TFormBuildGuard>(this);

    BackgroundPanel = MakeBackgroundPanel(this);

    HeaderButton = MakeHeaderButton(BackgroundPanel, "ProgressDlg", "Please wait...");

    auto makeLabel = [this](const char* name) {
        auto* label = new TECLabel(BackgroundPanel);
        label->setObjectName(QLatin1String(name));
        label->SetStyle(PickStyle("label", "BG01_Text_Center", "Standard"));
        label->WordWrap = true;
        // Labels, animations and gauge start hidden; ShowView brings out what the first kind
        // needs.
        label->hide();
        return label;
    };
    DescriptionLabelTextOnly = makeLabel("DescriptionLabelTextOnly");
    SetBounds(DescriptionLabelTextOnly, QRect(10, 46, w - 20, 60));
    SetAnchors(DescriptionLabelTextOnly, akLeft | akTop | akRight);
    DescriptionLabelAnimate = makeLabel("DescriptionLabelAnimate");
    // The animation ends at 14 + 48 = 62, so the text starts at 70, and a width of w - 80 leaves
    // 10 on the right.
    SetBounds(DescriptionLabelAnimate, QRect(70, 46, w - 80, 60));
    SetAnchors(DescriptionLabelAnimate, akLeft | akTop | akRight);
    MultiOrderLabel = makeLabel("MultiOrderLabel");
    SetBounds(MultiOrderLabel, QRect(10, 108, w - 20, 18));
    SetAnchors(MultiOrderLabel, akLeft | akTop | akRight);

    Animate = new QLabel(BackgroundPanel);
    Animate->setObjectName(QStringLiteral("Animate"));
    Animate->hide();
    SetBounds(Animate, QRect(14, 50, 48, 48));

    NetProgressPanel = new TECPanel(BackgroundPanel);
    NetProgressPanel->setObjectName(QStringLiteral("NetProgressPanel"));
    NetProgressPanel->SetStyle(PickStyle("panel", "Content", "Standard"));
    NetProgressPanel->hide();
    // Same place as Animate: no kind switches on both the copy animation and the net panel.
    SetBounds(NetProgressPanel, QRect(14, 50, 48, 48));
    Animation = new QLabel(NetProgressPanel);
    Animation->setObjectName(QStringLiteral("Animation"));
    Animation->setAlignment(Qt::AlignCenter);
    SetBounds(Animation, QRect(0, 0, 48, 48));
    SetAlign(Animation, alClient);

    Gauge = new TECGauge(BackgroundPanel);
    Gauge->setObjectName(QStringLiteral("Gauge"));
    Gauge->SetStyle("Standard");
    Gauge->hide();
    SetBounds(Gauge, QRect(10, 132, w - 20, 16));
    SetAnchors(Gauge, akLeft | akTop | akRight);

    CancelButton = new TECButton(BackgroundPanel);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->SetStyle(PickStyle("button", "Bottom_Blank", "Green"));
    CancelButton->SetIndivImageID("Cancel");
    CancelButton->SetCaption("Cancel");
    SetBounds(CancelButton, QRect(w - 10 - 90, kDesignHeight - 40, 90, 28));
    SetAnchors(CancelButton, akRight | akBottom);
    CancelButton->OnClick = [this](QObject*) { CancelButtonClick(); };

    // Each label gets a movie of its own, so one can stop without halting the other. Either may be
    // nullptr, hence the checks wherever they are used.
    m_copyMovie = ResourceMovie(QStringLiteral("Animations/Comm.gif"), this);
    m_netMovie = ResourceMovie(QStringLiteral("Animations/Comm.gif"), this);
    if (m_copyMovie)
        Animate->setMovie(m_copyMovie);
    if (m_netMovie)
        Animation->setMovie(m_netMovie);
    building.reset();
    RefreshButtonLooks(this);
}

TProgressForm::~TProgressForm() = default;

// Reads caption and cancel callback from the process-wide record, so the record must be filled
// before the kind is applied.
void TProgressForm::SetKind(uint8_t kind)
{
    const TAppProgressData data = GetAppProgressData();
    m_caption = data.Caption;
    m_onCancel = data.OnCancel;
    // A transfer renews the stored caption and callback only; kind, controls and size stay as they
    // are.
    if (kind == kAppProgressTransfer)
        return;
    if (IsDebugMode() && windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
        // Changing the flag hides the window; a shown one comes back.
        const bool shown = isVisible();
        setWindowFlag(Qt::WindowStaysOnTopHint, false);
        if (shown)
            show();
    }
    m_kind = kind;
    // The old view goes in and the new one comes back by value, so kind 13 can still read what was
    // shown before it is overwritten.
    m_view = ProgressKindView(kind, m_caption, m_view);
    ShowView();
    ApplySize();
}

void TProgressForm::ShowView()
{
    const TProgressKindView& v = m_view;
    DescriptionLabelTextOnly->SetWideCaption(v.TextOnlyText);
    DescriptionLabelTextOnly->setVisible(v.TextOnly);
    DescriptionLabelAnimate->SetWideCaption(v.AnimatedText);
    DescriptionLabelAnimate->setVisible(v.Animated);
    // The line appears only for a series: 2 of 3 reads "Order 2 of 3", while a count of 1 or a
    // missing callback hides it.
    if (v.MultiOrder && OrderSequence) {
        const auto [current, count] = OrderSequence();
        MultiOrderLabel->SetWideCaption(QStringLiteral("Order %1 of %2").arg(current).arg(count));
        MultiOrderLabel->setVisible(count > 1);
    } else {
        MultiOrderLabel->hide();
    }
    Animate->setVisible(v.CopyAnimation);
    // Starting a movie that already runs does nothing, so applying the same kind again does not
    // restart the animation.
    if (m_copyMovie)
        v.CopyAnimation ? m_copyMovie->start() : m_copyMovie->stop();
    NetProgressPanel->setVisible(v.NetPanel);
    if (m_netMovie)
        v.NetPanel ? m_netMovie->start() : m_netMovie->stop();
    Gauge->setVisible(v.Gauge);
    CancelButton->setVisible(v.Cancel);
}

void TProgressForm::ApplySize()
{
    // A negative width means the size has not been taken yet. It is recorded once, before the
    // first resize, so a kind without an entry returns to the designed size and not to that of the
    // kind before.
    if (m_designed.width() < 0)
        m_designed = size();
    TWOCApp* app = m_services.App();
    const QString list =
        app ? QString::fromUtf8(app->GetSettingDef("progress_dialog_sizes_list", QByteArray())) : QString();
    // Without a value the entry was malformed, and the window keeps its present size.
    if (const std::optional<QSize> wanted = ProgressSizeFromList(list, m_kind, m_designed))
        resize(*wanted);
}

void TProgressForm::SetPosition(float value)
{
    // The value is a fraction. Rounding matters because 29 per cent arrives as a float just under
    // 0.29, and cutting off the decimals would give 28.
    Gauge->SetProgress(int(std::lround(double(value) * 100.0)));
    // Draws at once; update() would wait for the event loop, which work on the main thread may
    // hold up.
    repaint();
}

void TProgressForm::RefreshCallback()
{
    // Only the callback is renewed; a new caption waits for the next SetKind.
    m_onCancel = GetAppProgressData().OnCancel;
}

// Tries the callback of the running progress first, then the application's, then the default
// below. Only one of them runs, so a callback that wants the window gone or the abort mark set has
// to see to it itself.
void TProgressForm::CancelButtonClick()
{
    if (m_onCancel) {
        m_onCancel(this);
        return;
    }
    TWOCApp* app = m_services.App();
    if (app == nullptr)
        return;
    if (app->ProgressCancelCallback) {
        app->ProgressCancelCallback();
        return;
    }
    // The application's default cancel: the mark the running work checks, the window away, and
    // the current page told that a progress was cancelled.
    app->AbortRequest = true;
    // Hiding does not free the form; that is left to the adapter that owns it.
    hide();
    if (app->CurrentPage != nullptr)
        PostWOCMessage(app->CurrentPage, kPageRefreshMessage, 5);
}

void TProgressForm::reject()
{
    // Escape and the window's close button do nothing: the window goes only when it is freed.
}

void TProgressForm::showEvent(QShowEvent* event)
{
    TUnicodeForm::showEvent(event);
    // However the button was left when the window last showed, it can be pressed again on each
    // show.
    CancelButton->setEnabled(true);
}

void TProgressForm::hideEvent(QHideEvent* event)
{
    // An animation nobody sees need not run; ShowView starts it again with the next kind that has
    // the net panel.
    if (m_netMovie)
        m_netMovie->stop();
    TUnicodeForm::hideEvent(event);
}

void TProgressForm::closeEvent(QCloseEvent* event)
{
    // Refusing the event does not stand in the way of the adapter, which hides and deletes the
    // form without closing it.
    event->ignore();
}

// ---- The progress control's window ----

namespace {

// The form seen through the progress control's window interface.
class TProgressFormWindow final : public IProgressWindow {
public:
    // A window of its own, not the owner's child: the owner is disabled while the progress runs,
    // and a child window would be disabled with it (greyed text, a dead Cancel button).
    TProgressFormWindow(TPageServices services, QWidget* owner)
        : m_owner(owner)
        , m_form(new TProgressForm(services, nullptr))
    {
    }
    ~TProgressFormWindow() override
    {
        // Hidden at once: the deletion waits for the event loop it was asked in, and a dialog
        // opened right after the progress (the prints wizard after its check) runs a loop of its own.
        if (m_form) {
            m_form->hide();
            // Deferred, so that a handler of the form still on the call stack, such as a Cancel
            // click that ends the progress, returns into a live object.
            m_form->deleteLater();
        }
    }

    void SetKind(uint8_t kind) override
    {
        if (m_form)
            m_form->SetKind(kind);
    }
    uint8_t Kind() const override { return m_form ? m_form->Kind() : 0; }
    void SetPosition(int percent) override
    {
        // The interface counts in per cent and the form in fractions: 42 becomes 0.42.
        if (m_form)
            m_form->SetPosition(float(percent) / 100.0f);
    }
    void SetProgressData(const TAppProgressData&) override
    {
        // The form reads the process-wide record when its kind is applied.
        if (m_form)
            m_form->RefreshCallback();
    }
    bool IsShown() const override { return m_form && m_form->isVisible(); }
    void ShowWindow(bool stayOnTop) override
    {
        if (!m_form)
            return;
        // Qt reads this attribute when the window is shown, so it has to be set before show().
        m_form->setAttribute(Qt::WA_ShowWithoutActivating, true);
        // Changing a flag hides a visible window, so show() must come after it.
        m_form->setWindowFlag(Qt::WindowStaysOnTopHint, stayOnTop);
        // Centres the form on the owner: an 800 by 600 owner at (100, 100) has its centre at (499,
        // 399), a 400 by 200 form at (199, 99), so the form goes to (300, 300). Without an owner
        // Qt picks the place.
        if (m_owner)
            m_form->move(m_owner->geometry().center() - m_form->rect().center());
        m_form->show();
    }
    void SetStayOnTop(bool stayOnTop) override
    {
        // Leaves early when nothing changes, which spares a shown window being hidden and shown
        // again.
        if (!m_form || StaysOnTop() == stayOnTop)
            return;
        const bool shown = m_form->isVisible();
        m_form->setWindowFlag(Qt::WindowStaysOnTopHint, stayOnTop);
        // Changing the flags hides a window: show it again.
        if (shown)
            m_form->show();
    }
    bool StaysOnTop() const override { return m_form && m_form->windowFlags().testFlag(Qt::WindowStaysOnTopHint); }
    void BringToFront() override
    {
        if (m_form)
            m_form->raise();
    }
    QWidget* Widget() override { return m_form; }

private:
    // Guarded pointers turn to nullptr if Qt deletes the widget first, so neither the owner nor
    // the form is used after its end.
    QPointer<QWidget> m_owner;
    QPointer<TProgressForm> m_form;
};

} // namespace

void InstallProgressForms(TPageServices services)
{
    // The maker copies the services, and with them the plain application pointer, so the
    // application must outlive the installed maker. Each call makes a new form.
    SetProgressWindowMaker([services](QWidget* owner) -> std::unique_ptr<IProgressWindow> {
        return std::make_unique<TProgressFormWindow>(services, owner);
    });
}

} // namespace woc
