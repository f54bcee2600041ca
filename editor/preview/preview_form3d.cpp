#include "editor/preview/preview_form3d.h"

#include "app/core/language_texts.h"
#include "controls/base/ec_button.h"
#include "foundation/log/log.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>

#include <exception>

namespace woc {

TPreviewForm3D::TPreviewForm3D(QWidget* parent, TPreviewSettingReader settings)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_paintBox(new QWidget(this)),
      m_closeButton(new TECButton(this))
{
    setAutoFillBackground(true);
    QPalette back = palette();
    back.setColor(QPalette::Window, Qt::black);
    setPalette(back);
    m_paintBox->setGeometry(rect());
    m_paintBox->installEventFilter(this);
    // A way out the customer sees: the window has no frame and no title bar.
    m_closeButton->setObjectName(QStringLiteral("CloseButton"));
    m_closeButton->SetStyle("Grey");
    m_closeButton->SetCaption(LanguageTextOrKey("Close").toUtf8());
    m_closeButton->OnClick = [this](QObject*) { done(1); };
    PlaceCloseButton();
    m_preview = std::make_unique<TPBPreviewBase>(this, std::move(settings));
    m_preview->PaintBox = m_paintBox;
    // Init3D logs its own failures and draws flat afterwards; nothing else may escape here.
    try {
        m_preview->Init3D();
    } catch (const std::exception& error) {
        LogWide(QString::fromUtf8(error.what()), QStringLiteral("TPreviewForm3D"));
    }
}

TPreviewForm3D::~TPreviewForm3D() = default;

int TPreviewForm3D::ShowFullScreen()
{
    setWindowState(windowState() | Qt::WindowFullScreen);
    return exec();
}

void TPreviewForm3D::keyPressEvent(QKeyEvent* event)
{
    // QDialog would close on Escape and act on Enter at once; this window acts on release only.
    event->accept();
}

void TPreviewForm3D::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Escape)
        done(1);
    event->accept();
}

void TPreviewForm3D::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    m_paintBox->setGeometry(rect());
    PlaceCloseButton();
}

void TPreviewForm3D::PlaceCloseButton()
{
    // The button takes the size its caption and skin give it.
    constexpr int kMargin = 16;
    m_closeButton->move(width() - m_closeButton->width() - kMargin, kMargin);
    m_closeButton->raise();
}

bool TPreviewForm3D::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_paintBox) {
        if (event->type() == QEvent::Paint) {
            QPainter painter(m_paintBox);
            try {
                m_preview->DrawPage(&painter, m_paintBox->width(), m_paintBox->height());
            } catch (const std::exception& error) {
                // A page that cannot be drawn leaves the black background.
                LogWide(QString::fromUtf8(error.what()), QStringLiteral("TPreviewForm3D"));
            }
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            done(1);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace woc
