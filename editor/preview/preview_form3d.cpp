#include "editor/preview/preview_form3d.h"

#include "foundation/log/log.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>

#include <exception>

namespace woc {

TPreviewForm3D::TPreviewForm3D(QWidget* parent, TPreviewSettingReader settings)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_paintBox(new QWidget(this))
{
    setAutoFillBackground(true);
    QPalette back = palette();
    back.setColor(QPalette::Window, Qt::black);
    setPalette(back);
    m_paintBox->setGeometry(rect());
    m_paintBox->installEventFilter(this);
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
