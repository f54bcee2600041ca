/*
 * Plays one video file without sound in a widget that covers a panel, through Qt Multimedia. Open
 * sets the file, Play shows the widget and starts, and the end of the media, invalid media or Stop
 * all lead to Complete, which calls OnCompleted at most once.
 */
#include "ui/products/dvd/preview_player.h"

#include <QMediaPlayer>
#include <QPointer>
#include <QUrl>
#include <QVideoWidget>
#include <QWidget>

#include <stdexcept>

namespace woc {

namespace {

// A video widget filling the display panel, removed with the player.
class TMultimediaPreviewPlayer : public IPreviewPlayer {
public:
    explicit TMultimediaPreviewPlayer(QWidget* display)
    {
        m_video = new QVideoWidget(display);
        if (display != nullptr)
            m_video->setGeometry(display->rect());
        m_player.setVideoOutput(m_video);
        // No audio output: previews are silent, and no audio device is needed.
        QObject::connect(&m_player, &QMediaPlayer::mediaStatusChanged, &m_player, [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia)
                Complete();
        });
    }
    // The callback is cleared and the signals cut before the stop, so no completion reaches the
    // owner from a half-destroyed player.
    ~TMultimediaPreviewPlayer() override
    {
        OnCompleted = nullptr;
        m_player.disconnect();
        m_player.stop();
        // The panel owns the widget as its parent and may have deleted it already; the QPointer is
        // then null and the delete does nothing.
        delete m_video.data();
    }

    void Open(const QString& videoFile) override
    {
        m_player.setSource(QUrl::fromLocalFile(videoFile));
        if (m_player.error() != QMediaPlayer::NoError)
            throw std::runtime_error(QString(QStringLiteral("Cannot open video ") + videoFile + QStringLiteral(": ") + m_player.errorString()).toStdString());
    }
    void Play() override
    {
        m_video->show();
        m_player.play();
    }
    void Stop() override
    {
        m_player.stop();
        Complete();
    }

private:
    void Complete()
    {
        if (m_completed)
            return;
        m_completed = true;
        if (OnCompleted)
            OnCompleted();
    }

    QMediaPlayer m_player;
    QPointer<QVideoWidget> m_video;
    bool m_completed = false;
};

} // namespace

std::unique_ptr<IPreviewPlayer> MakePreviewPlayer(QWidget* display)
{
    return std::make_unique<TMultimediaPreviewPlayer>(display);
}

} // namespace woc
