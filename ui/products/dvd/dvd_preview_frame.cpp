#include "ui/products/dvd/dvd_preview_frame.h"

#include "controls/base/ec_button.h"
#include "controls/base/ec_control.h"
#include "controls/base/ec_label.h"
#include "controls/base/ec_panel.h"
#include "controls/geometry/control_geometry.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/ui/form_utils.h"
#include "ui/shell/shell_styles.h"

#include <QPainter>
#include <QResizeEvent>

namespace woc {

namespace {

constexpr int kPictureWidth = 480;
constexpr int kPictureHeight = 400;

template <typename F>
void Guarded(const char* where, F&& f)
{
    try {
        f();
    } catch (...) {
        ReportHandlerException(where);
    }
}

} // namespace

TDVDPreviewFrame::TDVDPreviewFrame(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DVDPreviewFrame"));
    MarkAsFrame(this, QStringLiteral("TDVDPreviewFrame"));
    resize(800, 560);
    {
        TFormBuildGuard building(this);
        BackgroundPanel = MakeBackgroundPanel(this);

        SpacerPanel = new QWidget(BackgroundPanel);
        SpacerPanel->setObjectName(QStringLiteral("SpacerPanel"));
        SetBounds(SpacerPanel, QRect((width() - 360) / 2, height() - 48, 360, 40));
        SetAnchors(SpacerPanel, akBottom);
        BackButton = new TECButton(SpacerPanel);
        BackButton->setObjectName(QStringLiteral("BackButton"));
        BackButton->SetStyle(PickStyle("button", "Grey", "Standard"));
        BackButton->SetCaption("Back");
        SetBounds(BackButton, QRect(120, 4, 120, 32));
        BackButton->OnClick = [this](QObject*) { Guarded("BackButtonClick", [this] { BackButtonClick(); }); };

        ContentArea = new QWidget(BackgroundPanel);
        ContentArea->setObjectName(QStringLiteral("ContentArea"));
        SetBounds(ContentArea, QRect(8, 8, width() - 16, height() - 64));
        SetAnchors(ContentArea, akLeft | akTop | akRight | akBottom);

        ContentPanel = new TECPanel(ContentArea);
        ContentPanel->setObjectName(QStringLiteral("ContentPanel"));
        ContentPanel->SetStyle(PickStyle("panel", "Preview", "Standard"));
        SetBounds(ContentPanel, QRect(0, 0, kPictureWidth + 16, kPictureHeight + 48));

        TitleLabel = new TECLabel(ContentPanel);
        TitleLabel->setObjectName(QStringLiteral("TitleLabel"));
        TitleLabel->SetStyle(PickStyle("label", "BG01_Text_Bold", "Standard"));
        TitleLabel->SetLabelCaption("Preview");
        SetBounds(TitleLabel, QRect(8, 8, kPictureWidth, 22));

        DVDPreviewImage = new TECImage(ContentPanel);
        DVDPreviewImage->setObjectName(QStringLiteral("DVDPreviewImage"));
        DVDPreviewImage->SetResourceID("Images/dvd_preview.png");
        SetBounds(DVDPreviewImage, QRect(8, 40, kPictureWidth, kPictureHeight));

        PreviewPanel = new QWidget(ContentPanel);
        PreviewPanel->setObjectName(QStringLiteral("PreviewPanel"));
        PreviewPanel->installEventFilter(this);
        PreviewPanel->hide();
    }
    Reposition();
}

void TDVDPreviewFrame::LayOut()
{
    if (QWidget* parent = SpacerPanel->parentWidget()) {
        QRect spacer = SpacerPanel->geometry();
        spacer.moveLeft((parent->width() - spacer.width()) / 2);
        SetBounds(SpacerPanel, spacer);
    }
    QRect back = BackButton->geometry();
    back.moveLeft((SpacerPanel->width() - back.width()) / 2);
    SetBounds(BackButton, back);
}

void TDVDPreviewFrame::Reposition()
{
    CenterPanelContents(ContentArea, 0, 0);
    const QPoint screen = DVDPreviewImage->geometry().topLeft() + QPoint(kScreenLeft, kScreenTop);
    SetBounds(PreviewPanel, QRect(screen, QSize(kPanelWidth, kPanelHeight)));
    PreviewPanel->raise();
    if (PlaceRendererWindow)
        PlaceRendererWindow();
}

void TDVDPreviewFrame::BackButtonClick()
{
    hide();
    if (HidePreview)
        HidePreview();
}

void TDVDPreviewFrame::ShowPicture(const QImage& picture)
{
    m_picture = picture;
    PreviewPanel->show();
    PreviewPanel->update();
}

void TDVDPreviewFrame::ClearPicture()
{
    m_picture = QImage();
    PreviewPanel->hide();
}

bool TDVDPreviewFrame::event(QEvent* event)
{
    if (AsWOCMessage(event, kPageCreatedMessage) != nullptr) {
        Guarded("TDVDPreviewFrame.Message", [this] { Reposition(); });
        return true;
    }
    return QWidget::event(event);
}

void TDVDPreviewFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Guarded("FrameResize", [this] { Reposition(); });
}

bool TDVDPreviewFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == PreviewPanel && event->type() == QEvent::Paint) {
        QPainter painter(PreviewPanel);
        painter.fillRect(PreviewPanel->rect(), Qt::black);
        if (!m_picture.isNull()) {
            const QImage fitted = m_picture.scaled(PreviewPanel->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
            painter.drawImage((PreviewPanel->width() - fitted.width()) / 2,
                              (PreviewPanel->height() - fitted.height()) / 2, fitted);
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace woc
