/*
 * Shows how far an order's upload has come and keeps a speed and a time estimate running beside
 * it. Progress messages reach event(), which has UpdateProgress read the shared progress data, set
 * gauges, labels and thumbnail, and keep the total progress and byte count in the frame. A
 * one-second timer works from those two kept values, so speed and time go on changing between
 * reports. Cancelling only calls the handler received with the start report; the page is left when
 * a cancelled or error message arrives.
 */
#include "ui/pages/upload_page.h"

#include "app/cart/cart.h"
#include "app/core/action_table.h"
#include "app/core/woc_app.h"
#include "app/order/order_workflow.h"
#include "controls/base/ec_button.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/base/ec_text_controls.h"
#include "controls/geometry/control_geometry.h"
#include "foundation/errors/woc_error.h"
#include "foundation/messages/messages.h"
#include "foundation/text/utf8_text.h"
#include "foundation/ui/form_utils.h"
#include "imaging/formats/picture_budget.h"
#include "ui/shell/shell_styles.h"

#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLocale>
#include <QPixmap>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <memory>

namespace woc {

namespace {

constexpr int kThumbnailSize = 200;

} // namespace

// Picks the unit by size, with whole seconds throughout: 45 gives "45 sec", 75 gives "01:15 min"
// and 3725 gives "01:02:05 hrs". Hours aren't wrapped into days, so they may take more than two
// digits.
QString FormatSecondsRemaining(int64_t seconds)
{
    if (seconds < 60)
        return QStringLiteral("%1 sec").arg(seconds);
    const auto two = [](int64_t v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    if (seconds < 3600)
        return two(seconds / 60) + QLatin1Char(':') + two(seconds % 60) + QStringLiteral(" min");
    return two(seconds / 3600) + QLatin1Char(':') + two(seconds / 60 % 60) + QLatin1Char(':') + two(seconds % 60) +
           QStringLiteral(" hrs");
}

// Assumes that the rest goes at the mean rate since the clock's zero. For 1,000,000 bytes at
// progress 0.25 after 10,000 ms, the rate is 25 bytes per ms, 750,000 bytes are left, and the
// result is "30 sec".
QString UploadTimeRemaining(int64_t elapsedMs, uint32_t totalBytes, float totalProgress)
{
    if (elapsedMs < 300)
        return QStringLiteral("-");
    const double elapsed = elapsedMs <= 1 ? 1.0 : double(elapsedMs);
    // The lower bound keeps the division below from dividing by zero while nothing has been sent;
    // the estimate is then very long instead.
    const double rate = std::max(0.001, double(totalBytes) * double(totalProgress) / elapsed);
    // Progress is a fraction of 1; a value rounded above 1 counts as nothing left, not as a
    // negative time.
    const double left = double(totalBytes) * std::max(0.0, 1.0 - double(totalProgress));
    // The quotient is in milliseconds; the integer division drops the started second, so 1999 ms
    // shows as 1 sec.
    return FormatSecondsRemaining(int64_t(std::llround(left / rate)) / 1000);
}

QString UploadThumbnailName(const QString& fileName)
{
    // The ending is matched in any letter case and the rest of the name is kept: "IMG.JP2" becomes
    // "IMG_tmb.jpg". Other names come back unchanged.
    if (fileName.toLower().endsWith(QLatin1String(".jp2")))
        return fileName.left(fileName.size() - 4) + QStringLiteral("_tmb.jpg");
    return fileName;
}

// Compares the new values with the oldest sample, then stores them as the newest. With 2,000,000
// bytes, progress risen from 0.20 to 0.25 and 10,000 ms between, the speed is 10 bytes per ms.
// Until the initial zeros have been shifted out, this is the mean since the clock's zero.
double TUploadSpeed::Tick(int64_t elapsedMs, float totalProgress, uint32_t totalBytes)
{
    // Progress that falls back, as when a count starts again, gives speed 0 rather than a negative
    // one.
    const double progress = std::max(0.0, double(totalProgress) - double(m_progress.front()));
    int64_t time = elapsedMs - m_elapsed.front();
    // Guards the division when the clock has not moved on, or has gone back, since the oldest
    // sample.
    if (time <= 1)
        time = 1;
    const double speed = double(totalBytes) * progress / double(time);
    // Rotating by one brings the oldest sample to the back, where it is overwritten. Both arrays
    // must move together, and only after their fronts have been read above.
    std::rotate(m_progress.begin(), m_progress.begin() + 1, m_progress.end());
    std::rotate(m_elapsed.begin(), m_elapsed.begin() + 1, m_elapsed.end());
    m_progress.back() = totalProgress;
    m_elapsed.back() = elapsedMs;
    return speed;
}

TUploadFrame::TUploadFrame(TPageServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("UploadFrame"));
    MarkAsFrame(this, QStringLiteral("TUploadFrame"));
    resize(800, 560);
    // Elapsed time counts from the page's creation, not from the first report.
    m_started.start();
    auto building = std::make_unique<TFormBuildGuard>(this);

    FramePanel = MakeFramePanel(this);
    BackgroundPanel = MakeCenterBackgroundPanel(FramePanel);
    BackgroundPanel->installEventFilter(this);

    // The thumbnail takes the left column and the fields the rest: right is 24 + 200 + 24 = 248,
    // which leaves 560 - 248 - 24 = 288 for fieldW.
    constexpr int w = 560, h = 400, x = 24, right = x + kThumbnailSize + 24, fieldW = w - right - x;
    UploadContent = new TECPanel(BackgroundPanel);
    UploadContent->setObjectName(QStringLiteral("UploadContent"));
    UploadContent->SetStyle(PickStyle("panel", "LoginFrame", "PopupFrame"));
    SetBounds(UploadContent, QRect((width() - w) / 2, 40, w, h));
    HeaderButton = new TECButton(UploadContent);
    HeaderButton->setObjectName(QStringLiteral("HeaderButton"));
    HeaderButton->SetStyle(PickStyle("button", "HeaderDesc", "Grey"));
    HeaderButton->SetCaption("Your order is being sent");
    HeaderButton->setEnabled(false);
    SetBounds(HeaderButton, QRect(12, 12, w - 24, 32));

    UploadImage = new QLabel(UploadContent);
    UploadImage->setObjectName(QStringLiteral("UploadImage"));
    UploadImage->setAlignment(Qt::AlignCenter);
    SetBounds(UploadImage, QRect(x, 60, kThumbnailSize, kThumbnailSize));

    const auto label = [&](const char* name, const QByteArray& caption, int top, const QByteArray& style = "Standard") {
        return MakeLabel(UploadContent, name, style, caption, QRect(right, top, fieldW, 20));
    };
    const auto gauge = [&](const char* name, int top) {
        auto* g = new TECGauge(UploadContent);
        g->setObjectName(QString::fromLatin1(name));
        g->SetStyle(PickStyle("progress", "Upload", "Standard"));
        SetBounds(g, QRect(right, top, fieldW, 20));
        return g;
    };
    OrderProgressLabel = label("OrderProgressLabel", {}, 60, "BG01_Text_Bold");
    label("ImageCaption", "Current picture", 88);
    ImageProgress = gauge("ImageProgress", 112);
    ImageProgressLabel = label("ImageProgressLabel", {}, 136);
    label("TotalCaption", "All pictures", 168);
    TotalProgress = gauge("TotalProgress", 192);
    SpeedLabel = label("SpeedLabel", {}, 224);
    TimeLabel = label("TimeLabel", "-", 248);

    // Tells the customer, while the pictures go out, that the order also fills the online album.
    SaveAllPhotosInOnlineAlbumLabel =
        MakeLabel(UploadContent, "SaveAllPhotosInOnlineAlbumLabel", "Standard",
                  "All photos of this order are saved in your online album.", QRect(x, h - 120, w - 2 * x, 20));
    SaveAllPhotosInOnlineAlbumLabel->hide();

    AutoDisconnectCheck = new TECCheckBox(UploadContent);
    AutoDisconnectCheck->setObjectName(QStringLiteral("AutoDisconnectCheck"));
    AutoDisconnectCheck->SetStyle("Standard");
    AutoDisconnectCheck->SetCaption("End DFU connection automatically after transfer has been completed.");
    SetBounds(AutoDisconnectCheck, QRect(x, h - 92, w - 2 * x, 24));
    const TWOCApp* app = m_services.App();
    // The box is offered only if the setting is on, and then starts with the workflow's present
    // choice.
    if (app && app->GetBoolSetting("support_auto_disconnect", false)) {
        if (TOrderWorkflow* flow = m_services.Workflow())
            AutoDisconnectCheck->setChecked(flow->IsAutoDisconnect());
    } else {
        AutoDisconnectCheck->setChecked(false);
        AutoDisconnectCheck->hide();
    }
    CancelUploadButton = new TECButton(UploadContent);
    CancelUploadButton->setObjectName(QStringLiteral("CancelUploadButton"));
    CancelUploadButton->SetStyle(PickStyle("button", "Bottom_Blank", "Grey"));
    CancelUploadButton->SetIndivImageID("Cancel");
    CancelUploadButton->SetCaption("Cancel");
    SetBounds(CancelUploadButton, QRect(w - x - 88, h - 52, 88, 32));

    CancelUploadButton->OnClick = [this](QObject*) { CancelUploadButtonClick(); };
    // Qt emits clicked for the user's clicks but not for setChecked, so only a real choice is
    // written to the workflow.
    connect(AutoDisconnectCheck, &QCheckBox::clicked, this, [this](bool on) {
        if (TOrderWorkflow* flow = m_services.Workflow())
            flow->SetAutoDisconnect(on);
    });
    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, [this] { Timer1Timer(); });
    m_timer->start();
    building.reset();
    // Buttons that sized themselves while placed centre their captions in their final width.
    RefreshButtonLooks(this);
    hide();
    // Shows progress data that is already waiting. It comes last because it writes to the gauges
    // and labels made above; as the code is not the start code, no cancel handler is taken here.
    UpdateProgress(kUploadProgressEnd);
}

int64_t TUploadFrame::Elapsed() const
{
    return Clock ? Clock() : m_started.elapsed();
}

bool TUploadFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == BackgroundPanel && event->type() == QEvent::Resize)
        CenterPanelContents(BackgroundPanel, 0, 0);
    // The event is passed on, so the panel still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

bool TUploadFrame::event(QEvent* event)
{
    if (TWOCMessage* message = AsWOCMessage(event)) {
        switch (message->Msg()) {
        case kPageCreatedMessage: CenterPanelContents(BackgroundPanel, 0, 0); return true;
        case kPageRefreshMessage: {
            const TWOCApp* app = m_services.App();
            SaveAllPhotosInOnlineAlbumLabel->setVisible(app && app->Cart && app->Cart->SaveInAlbum);
            return true;
        }
        case kUploadProgressMessage: UpdateProgress(int(message->WParam)); return true;
        case kOrderCancelledMessage: LeaveUpload(); return true;
        case kAppMessageDlgMessage: {
            // LParam carries a pointer to the error's text or null; with null, the text is looked
            // up from the error code in WParam.
            const auto* params = reinterpret_cast<const TErrorMsgParams*>(message->LParam);
            if (TWOCApp* app = m_services.App())
                app->ShowMessageDialog(params ? params->Text : GetErrorCodeText(int32_t(message->WParam)), mlLeft, mkError,
                                       {TAppMsgDlgBtn::bOK}, 0, 0);
            LeaveUpload();
            message->Result = 1;
            return true;
        }
        default: break;
        }
    }
    return QWidget::event(event);
}

// Works on a copy of the shared data and changes nothing unless that is marked new. The kind
// matters only for the cancel handler.
void TUploadFrame::UpdateProgress(int kind)
{
    TUploadProgressData data = GetUploadProgressData();
    if (!data.IsNew)
        return;
    // Taken from the start report alone, so later reports without a handler can't clear it.
    if (kind == kUploadProgressStart)
        m_onCancel = data.OnCancel;
    if (data.FileProgress == 0 && data.TotalProgress == 0) {
        ImageProgress->SetProgress(0);
        TotalProgress->SetProgress(0);
    }
    // Fractions become whole percents: 0.456 shows as 46.
    ImageProgress->SetProgress(int(std::lround(data.FileProgress * 100)));
    TotalProgress->SetProgress(int(std::lround(data.TotalProgress * 100)));
    // The thumbnail is decoded once per picture, not at each report. A file that doesn't exist yet
    // leaves m_lastFile alone, so the next report tries again.
    if (data.FileName != m_lastFile && QFileInfo::exists(data.FileName)) {
        m_lastFile = data.FileName;
        const QString shown = UploadThumbnailName(data.FileName);
        const TWOCApp* app = m_services.App();
        const QStringList accepted =
            app ? QString::fromLatin1(app->GetImageFormatSet()).split(QLatin1Char(','), Qt::SkipEmptyParts) : QStringList();
        const QString suffix = QFileInfo(shown).suffix();
        // Entries of the format list may have blanks, a dot or capitals: " .JPG" matches the
        // suffix "jpg". Without a match the previous thumbnail stays.
        const bool known = std::any_of(accepted.begin(), accepted.end(), [&](const QString& ext) {
            return QString::compare(ext.trimmed().remove(QLatin1Char('.')), suffix, Qt::CaseInsensitive) == 0;
        });
        if (known) {
            QImageReader reader(shown);
            // The size is asked for before decoding, so that the reader can deliver the picture
            // already reduced: 4000 x 3000 becomes 200 x 150.
            const QSize size = reader.size();
            if (size.isValid())
                reader.setScaledSize(size.scaled(kThumbnailSize, kThumbnailSize, Qt::KeepAspectRatio));
            UploadImage->setPixmap(QPixmap::fromImage(ReadPictureWithinBudget(reader)));
        }
    }
    m_totalProgress = data.TotalProgress;
    m_totalBytes = data.TotalBytes;
    ImageProgressLabel->SetWideCaption(QStringLiteral("%1 / %2").arg(data.FileNumber).arg(data.FilesDone));
    const TWOCApp* app = m_services.App();
    const TCart* cart = app ? app->Cart.get() : nullptr;
    const TOrderWorkflow* flow = m_services.Workflow();
    // SequenceIndex counts from 0, so index 0 of 3 reads "Order 1 of 3". A single order shows no
    // such line.
    if (cart && flow && cart->SequenceCount > 1)
        OrderProgressLabel->SetWideCaption(
            QStringLiteral("Order %1 of %2").arg(flow->Order.SequenceIndex + 1).arg(cart->SequenceCount));
    else
        OrderProgressLabel->SetWideCaption({});
}

// One reading of the clock serves both labels. Each call also moves the speed's samples on, so
// extra calls would shorten the span it is measured over.
void TUploadFrame::Timer1Timer()
{
    const int64_t elapsed = Elapsed();
    const double speed = m_speed.Tick(elapsed, m_totalProgress, m_totalBytes);
    SpeedLabel->SetWideCaption(QLocale().toString(speed, 'f', 1) + QStringLiteral(" KB/s"));
    TimeLabel->SetWideCaption(UploadTimeRemaining(elapsed, m_totalBytes, m_totalProgress));
}

void TUploadFrame::CancelUploadButtonClick()
{
    // Empty until a start report has brought a handler; a click before that does nothing.
    if (m_onCancel)
        m_onCancel(this);
}

// Changes the page first and then posts an end report with empty data. Without an app only the
// report is posted.
void TUploadFrame::LeaveUpload()
{
    TWOCApp* app = m_services.App();
    if (app)
        app->ExecuteAction(app->GetBoolSetting("supports_order_overview", true) ? kActOrderOverview : kActLogin, QString());
    PostUploadProgress(kUploadProgressEnd, TUploadProgressData{});
}

} // namespace woc
