#include "ui/products/common/pic_preview.h"

#include "app/core/reg_configuration.h"
#include "app/core/woc_app.h"
#include "controls/geometry/control_geometry.h"
#include "foundation/files/path_macros.h"
#include "imaging/formats/picture_budget.h"

#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QScreen>

namespace woc {

namespace {
constexpr int kDesignWidth = 456;
constexpr int kDesignHeight = 336;
constexpr int kMinimumSide = 200;

} // namespace

TPreviewImage::TPreviewImage(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("PreviewImg")); }

void TPreviewImage::SetPicture(const QImage& picture)
{
    m_picture = picture;
    update();
}

QRect TPreviewImage::PictureRect() const
{
    if (m_picture.isNull() || width() <= 0 || height() <= 0)
        return {};
    const QSize size = m_picture.size().scaled(this->size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void TPreviewImage::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const QRect target = PictureRect();
    if (target.isEmpty())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_picture);
}

TPicPreview::TPicPreview(TPageServices services, QWidget* parent)
    : TUnicodeForm(parent, QStringLiteral("TPicPreview")), m_services(services)
{
    setObjectName(QStringLiteral("PicPreview"));
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Through the form's caption: the form sets its caption again when it is shown.
    SetCaption("Preview");
    setModal(false);
    setMinimumSize(kMinimumSide, kMinimumSide);
    resize(kDesignWidth, kDesignHeight);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    PreviewImg = new TPreviewImage(this);
    SetAlign(PreviewImg, alClient);
}

TPicPreview::~TPicPreview()
{
    // The main window frees the window for the close action without closing it first.
    if (isVisible())
        FormClose();
}

bool TPicPreview::PrepareShow(QObject* /*subject*/, const QStringList& arguments)
{
    ShowPicture(arguments.value(0));
    return true;
}

void TPicPreview::ShowPicture(const QString& fileName)
{
    m_requestSize = size();
    m_fileName = fileName;
    // Which file the window shows, for the program's test socket.
    setProperty("ShownFile", fileName);
    PreviewImg->SetPicture(LoadPicture(ExpandPathMacros(fileName)));
    if (isVisible())
        return; // where the user left it
    m_restored = false;
    show();
    // Placed once the frame is known; a place from the registry wins.
    if (!m_restored)
        PlaceAtScreenCorner();
}

QImage TPicPreview::LoadPicture(const QString& fileName)
{
    if (fileName.isEmpty())
        return {};
    {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QImageReader bitmap(&file, "bmp");
        bitmap.setDecideFormatFromContent(false);
        if (bitmap.canRead()) {
            if (QImage picture = ReadPictureWithinBudget(bitmap); !picture.isNull())
                return picture;
        }
    }
    QImageReader reader(fileName);
    reader.setAutoTransform(true);
    const QSize own = reader.size();
    if (own.isValid() && (own.width() > kMaxWidth || own.height() > kMaxHeight))
        reader.setScaledSize(own.scaled(kMaxWidth, kMaxHeight, Qt::KeepAspectRatio));
    QImage picture = ReadPictureWithinBudget(reader);
    // A picture the reader cannot scale while decoding (or turned by its orientation tag).
    if (!picture.isNull() && (picture.width() > kMaxWidth || picture.height() > kMaxHeight))
        picture = picture.scaled(kMaxWidth, kMaxHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return picture;
}

void TPicPreview::PlaceAtScreenCorner()
{
    QScreen* screen = parentWidget() != nullptr && parentWidget()->screen() != nullptr ? parentWidget()->screen()
                                                                                        : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    // The available area leaves out the task bar and the panels.
    const QRect area = screen->availableGeometry();
    const QSize outer = frameGeometry().size();
    move(area.right() + 1 - outer.width(), area.bottom() + 1 - outer.height());
}

void TPicPreview::showEvent(QShowEvent* event)
{
    TUnicodeForm::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TPicPreview::FormShow()
{
    m_placementSaved = false;
    TRegConfiguration* config = Config();
    // Nothing stored yet: the window stays at the screen's corner.
    if (config == nullptr || config->GetElement("Left" + objectName().toLatin1(), {}).isEmpty())
        return;
    config->RestoreFormPlacement(this, 2);
    m_restored = true;
    setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
}

void TPicPreview::closeEvent(QCloseEvent* event)
{
    FormClose();
    TUnicodeForm::closeEvent(event);
}

void TPicPreview::FormClose()
{
    if (m_placementSaved)
        return;
    m_placementSaved = true;
    if (TRegConfiguration* config = Config())
        config->SaveFormPlacement(this);
}

TRegConfiguration* TPicPreview::Config() const
{
    TWOCApp* app = m_services.App();
    return app != nullptr ? app->RegConfig.get() : nullptr;
}

void InstallPicturePreview(TPageServices services)
{
    ShellDialogClasses().Set("TPicPreview",
                             [services](QWidget* owner) -> QDialog* { return new TPicPreview(services, owner); });
}

} // namespace woc
