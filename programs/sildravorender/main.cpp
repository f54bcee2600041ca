// sildravorender: the slide-show renderer the client starts for a DVD show's preview. It has no
// window: it connects to the client's private socket named on its command line, answers the
// client's requests and draws the show at the size the client asks for into pictures it sends
// back, which the client paints over its preview panel. It reads its style file and the
// play-order file from "files/" under its working folder, replies 1529 when both are there,
// 1527 without the style file and 1528 on any other failure, and ends with the channel.
//
// Usage: sildravorender --channel NAME [--data FOLDER] [--show FOLDER]
// (--data: the lab's data folder, where the show's "{Data}" pictures lie; --show: the saved
// show's folder, where the pictures it names without a folder lie)

#include "programs/sildravorender/play_order.h"
#include "ui/products/photobook/renderer_frames.h"

#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QLocalSocket>
#include <QPainter>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <vector>

namespace woc::render {
namespace {

// Requests and replies; the client's hand-off names the same numbers.
constexpr int kConnect = 1125;
constexpr int kStop = 1126;
constexpr int kPlay = 1224;
constexpr int kSetPosition = 1227;
constexpr int kSetSize = 1228;
constexpr int kOpen = 1229;
constexpr uint32_t kReplyStyleMissing = 1527;
constexpr uint32_t kReplyInternalError = 1528;
constexpr uint32_t kReplyReady = 1529;

constexpr char kStyleFile[] = "files/sildravostyle.xml";
constexpr char kPlayOrderFile[] = "files/sildravopreview.xml";
constexpr int kTickMs = 100;
// Play-order and style files are small; anything larger is refused.
constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

bool ReadSmallFile(const QString& name, QByteArray& bytes)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileBytes)
        return false;
    bytes = file.readAll();
    return true;
}

class TRenderer : public QObject {
public:
    TRenderer(const QString& channel, const QString& dataFolder, const QString& showFolder)
        : m_dataFolder(dataFolder)
        , m_showFolder(showFolder)
    {
        connect(&m_socket, &QLocalSocket::readyRead, this, [this] { Read(); });
        connect(&m_socket, &QLocalSocket::disconnected, qApp, &QCoreApplication::quit);
        connect(&m_socket, &QLocalSocket::errorOccurred, qApp, [] { QCoreApplication::exit(1); });
        m_timer.setInterval(kTickMs);
        connect(&m_timer, &QTimer::timeout, this, [this] { Tick(); });
        m_socket.connectToServer(channel);
    }

private:
    void Read()
    {
        m_buffer.append(m_socket.readAll());
        uint32_t code = 0;
        QByteArray payload;
        bool bad = false;
        while (TakeRendererFrame(m_buffer, code, payload, bad)) {
            int64_t w = 0, l = 0;
            const int64_t result = DecodeRendererRequest(payload, w, l) ? Handle(int(code), w, l) : 0;
            m_socket.write(EncodeRendererFrame(kRendererAnswerFrame, EncodeRendererAnswer(result)));
        }
        if (bad)
            QCoreApplication::exit(1);
    }

    int64_t Handle(int request, int64_t w, int64_t l)
    {
        switch (request) {
        case kConnect:
            // The answer goes first; the readiness check follows from the event loop.
            QTimer::singleShot(0, this, [this] { CheckFiles(); });
            return 1;
        case kSetPosition:
            return 1; // no window of its own: the client places the pictures
        case kSetSize:
            if (w < 16 || l < 16 || w > kRendererMaxWidth || l > kRendererMaxHeight)
                return 0;
            m_size = QSize(int(w), int(l));
            m_cards.clear();
            return 1;
        case kOpen:
            return Open() ? 1 : 0;
        case kPlay:
            if (!m_opened)
                return 0;
            m_tick = 0;
            m_lastShown = -1;
            m_timer.start();
            Tick();
            return 1;
        case kStop:
            m_timer.stop();
            return 1;
        default:
            return 0;
        }
    }

    void Reply(uint32_t code) { m_socket.write(EncodeRendererFrame(code)); }

    void CheckFiles()
    {
        QByteArray bytes;
        if (!ReadSmallFile(QString::fromLatin1(kStyleFile), bytes) || !ReadRenderStyle(bytes, m_style)) {
            Reply(kReplyStyleMissing);
            return;
        }
        TPlayOrder order;
        if (!ReadSmallFile(QString::fromLatin1(kPlayOrderFile), bytes) || !ReadPlayOrder(bytes, order)) {
            Reply(kReplyInternalError);
            return;
        }
        Reply(kReplyReady);
    }

    bool Open()
    {
        QByteArray bytes;
        if (!ReadSmallFile(QString::fromLatin1(kPlayOrderFile), bytes) || !ReadPlayOrder(bytes, m_order))
            return false;
        m_cards.clear();
        m_opened = true;
        return true;
    }

    int CardCount() const { return 1 + int(m_order.Slides.size()); }

    // Card 0 is the menu with the show's texts, then one card per slide, each fitted on black.
    const QImage& Card(int index)
    {
        if (m_cards.size() != size_t(CardCount()))
            m_cards.assign(size_t(CardCount()), QImage());
        QImage& card = m_cards[size_t(index)];
        if (!card.isNull())
            return card;
        card = QImage(m_size, QImage::Format_RGB32);
        card.fill(Qt::black);
        QPainter painter(&card);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        if (index == 0) {
            QLinearGradient gradient(0, 0, 0, m_size.height());
            gradient.setColorAt(0, QColor(0x1d, 0x3b, 0x6a));
            gradient.setColorAt(1, QColor(0x0b, 0x14, 0x26));
            painter.fillRect(card.rect(), gradient);
            painter.setPen(Qt::white);
            QFont font = painter.font();
            font.setPixelSize(qMax(12, m_size.height() / 12));
            painter.setFont(font);
            painter.drawText(card.rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap,
                             m_order.MenuTexts.join(u'\n'));
        } else {
            QImageReader reader(
                ExpandSlidePath(m_order.Slides[index - 1], m_dataFolder, QCoreApplication::applicationDirPath(),
                                m_showFolder));
            reader.setAutoTransform(true);
            const QSize source = reader.size();
            if (source.isValid() && !source.isEmpty())
                reader.setScaledSize(source.scaled(m_size, Qt::KeepAspectRatio));
            const QImage picture = reader.read();
            if (!picture.isNull()) {
                const QImage fitted = picture.scaled(m_size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
                painter.drawImage((m_size.width() - fitted.width()) / 2, (m_size.height() - fitted.height()) / 2,
                                  fitted);
            } else {
                painter.fillRect(card.rect(), QColor(0x30, 0x30, 0x30));
            }
        }
        return card;
    }

    void Send(const QImage& picture)
    {
        m_socket.write(EncodeRendererFrame(kRendererPictureFrame, EncodeRendererPicture(picture)));
    }

    void Tick()
    {
        const int holdTicks = qMax(1, int(std::lround(m_style.ImageTime * 1000 / kTickMs)));
        const int blendTicks = int(std::lround(m_style.BlendTime * 1000 / kTickMs));
        const int perCard = holdTicks + blendTicks;
        const int count = CardCount();
        const int card = (m_tick / perCard) % count;
        const int within = m_tick % perCard;
        ++m_tick;
        if (within < holdTicks || count == 1) {
            if (m_lastShown != card)
                Send(Card(card));
            m_lastShown = card;
            return;
        }
        // Cross-fade into the next card.
        QImage blend = Card(card).copy();
        QPainter painter(&blend);
        painter.setOpacity(double(within - holdTicks + 1) / double(blendTicks + 1));
        painter.drawImage(0, 0, Card((card + 1) % count));
        painter.end();
        Send(blend);
        m_lastShown = -1;
    }

    QString m_dataFolder;
    QString m_showFolder;
    QLocalSocket m_socket;
    QByteArray m_buffer;
    QTimer m_timer;
    QSize m_size{385, 280};
    TRenderStyle m_style;
    TPlayOrder m_order;
    bool m_opened = false;
    std::vector<QImage> m_cards;
    int m_tick = 0;
    int m_lastShown = -1;
};

} // namespace
} // namespace woc::render

int main(int argc, char** argv)
{
    // No window of its own: it draws into pictures, whatever display the session has.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype at = arguments.indexOf(QStringLiteral("--channel"));
    if (at < 0 || at + 1 >= arguments.size()) {
        std::fputs("usage: sildravorender --channel NAME [--data FOLDER] [--show FOLDER]\n", stderr);
        return 2;
    }
    const qsizetype data = arguments.indexOf(QStringLiteral("--data"));
    const QString dataFolder = data >= 0 && data + 1 < arguments.size() ? arguments[data + 1] : QString();
    const qsizetype show = arguments.indexOf(QStringLiteral("--show"));
    const QString showFolder = show >= 0 && show + 1 < arguments.size() ? arguments[show + 1] : QString();
    woc::render::TRenderer renderer(arguments[at + 1], dataFolder, showFolder);
    return QGuiApplication::exec();
}
