/*
 * Accepts a child process on a local socket, sends it requests that block until their answer
 * comes, and passes its other frames to callbacks. Listen comes first, then SetPeerProcess, since
 * a connection taken up while the id is still 0 is refused. Send and Deliver take frames off the
 * same Buffer: Send keeps the answer it waits for and moves other frames to Pending, which Deliver
 * empties before it reads on from Buffer. Sending shuts out a nested Send and Deliver, Delivering
 * a nested Deliver, so a callback may itself call Send.
 */
#include "ui/products/photobook/renderer_channel.h"

#include "controls/base/ec_control.h"
#include "foundation/log/log.h"
#include "ui/products/photobook/renderer_frames.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

#include <deque>
#include <utility>

namespace woc {

namespace {

// The process at the other end of the socket, when it runs as this user; else 0.
qint64 PeerProcessOfOurUser(const QLocalSocket* socket)
{
    const qintptr fd = socket->socketDescriptor();
    if (fd < 0)
        return 0;
    ucred credentials{};
    socklen_t length = sizeof credentials;
    // The kernel fills in these credentials as they were when the peer connected; the peer does
    // not state them itself.
    if (::getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return 0;
    if (credentials.uid != ::getuid())
        return 0;
    return credentials.pid;
}

// Puts up to 32 hexadecimal digits from the system's random source after a prefix of 19
// characters. The name then takes at most 51 bytes, so a folder path of up to 56 bytes still fits.
QString PrivateSocketName()
{
    quint64 random[2];
    QRandomGenerator::system()->fillRange(random);
    const QString name = QStringLiteral("/photoorder-render-") + QString::number(random[0], 16) +
                         QString::number(random[1], 16);
    // A socket's path must fit its address (108 bytes with the closing zero); a long home or
    // runtime folder would make the listen fail, and with it the preview: take a shorter folder.
    const QString candidates[] = {QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation),
                                  QDir::tempPath(), QStringLiteral("/tmp")};
    for (const QString& folder : candidates) {
        if (!folder.isEmpty() && (folder + name).toUtf8().size() < int(sizeof(sockaddr_un::sun_path)))
            return folder + name;
    }
    return candidates[2] + name;
}

} // namespace

struct TRendererServer::Private {
    QLocalServer Server;
    // Becomes null by itself when the socket object is deleted, so the checks against nullptr hold
    // after deleteLater has run.
    QPointer<QLocalSocket> Socket;
    qint64 PeerProcess = 0;
    QByteArray Buffer;
    // Replies and pictures that came while a request waited for its answer.
    std::deque<std::pair<uint32_t, QByteArray>> Pending;
    bool Sending = false;
    bool Delivering = false;
};

TRendererServer::TRendererServer(QObject* parent) : QObject(parent), d(new Private)
{
    d->Server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&d->Server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = d->Server.nextPendingConnection()) {
            const qint64 peer = PeerProcessOfOurUser(socket);
            // PeerProcessOfOurUser gives 0 on failure, which would equal an unset PeerProcess; the
            // separate test for 0 keeps that pair from matching.
            if (d->Socket != nullptr || d->PeerProcess == 0 || peer != d->PeerProcess) {
                LogMessage("renderer channel: refused the connection of process " + QByteArray::number(peer));
                socket->abort();
                socket->deleteLater();
                continue;
            }
            d->Socket = socket;
            connect(socket, &QLocalSocket::readyRead, this, [this] { Deliver(); });
            connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
                // Cleared before OnDisconnected runs, so Connection already gives none inside the
                // callback, and a Send that is waiting sees the change and leaves its loop.
                if (d->Socket == socket)
                    d->Socket = nullptr;
                socket->deleteLater();
                if (OnDisconnected)
                    OnDisconnected();
            });
        }
    });
}

TRendererServer::~TRendererServer()
{
    Close();
}

bool TRendererServer::Listen()
{
    const QString name = PrivateSocketName();
    if (!d->Server.listen(name)) {
        LogMessage("renderer channel: cannot listen - " + d->Server.errorString().toUtf8());
        return false;
    }
    return true;
}

QString TRendererServer::ServerName() const
{
    return d->Server.fullServerName();
}

void TRendererServer::SetPeerProcess(qint64 processId)
{
    d->PeerProcess = processId;
}

IRendererChannel* TRendererServer::Connection()
{
    return d->Socket != nullptr && d->Socket->state() == QLocalSocket::ConnectedState ? this : nullptr;
}

void TRendererServer::Close()
{
    if (QLocalSocket* socket = d->Socket) {
        d->Socket = nullptr;
        // The handlers are cut off before the abort, so closing from this side does not call
        // OnDisconnected.
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    d->Server.close();
    d->Buffer.clear();
    d->Pending.clear();
}

// Writes the request, then reads frames itself until the answer is there, without returning to the
// event loop. Gives 0 without a connection, for a call made during another Send, and when no
// answer came; a caller cannot tell these from an answer of 0.
int64_t TRendererServer::Send(int request, int64_t wParam, int64_t lParam)
{
    QLocalSocket* socket = d->Socket;
    if (socket == nullptr || d->Sending)
        return 0;
    d->Sending = true;
    socket->write(EncodeRendererFrame(uint32_t(request), EncodeRendererRequest(wParam, lParam)));
    socket->flush();
    int64_t result = 0;
    bool answered = false;
    const QDeadlineTimer deadline(kAnswerLimitMs);
    while (!answered && d->Socket == socket) {
        uint32_t code = 0;
        QByteArray payload;
        bool bad = false;
        if (TakeRendererFrame(d->Buffer, code, payload, bad)) {
            // An answer whose payload is not 8 bytes leaves answered false, and the wait goes on.
            if (code == kRendererAnswerFrame)
                answered = DecodeRendererAnswer(payload, result);
            else
                d->Pending.emplace_back(code, std::move(payload));
            continue;
        }
        if (bad) {
            LogMessage("renderer channel: a frame over the limit; the renderer is dropped");
            socket->abort();
            break;
        }
        // The limit covers the whole request: the wait gets what remains of it, so unrelated
        // frames do not extend it.
        if (deadline.hasExpired() || socket->state() != QLocalSocket::ConnectedState ||
            !socket->waitForReadyRead(int(deadline.remainingTime())))
            break;
        d->Buffer.append(socket->readAll());
    }
    d->Sending = false;
    if (!answered)
        LogMessage("renderer channel: no answer to " + QByteArray::number(request));
    // The readyRead signals that came during the wait found Sending set and delivered nothing. A
    // queued call makes up for them once the caller has returned to the event loop.
    if (!d->Pending.empty() || !d->Buffer.isEmpty())
        QMetaObject::invokeMethod(this, [this] { Deliver(); }, Qt::QueuedConnection);
    return answered ? result : 0;
}

void TRendererServer::Deliver()
{
    if (d->Sending || d->Delivering)
        return;
    d->Delivering = true;
    if (d->Socket != nullptr)
        d->Buffer.append(d->Socket->readAll());
    while (true) {
        std::pair<uint32_t, QByteArray> frame;
        // Pending frames were taken off Buffer earlier than what it holds now, so they go first to
        // keep the order of arrival.
        if (!d->Pending.empty()) {
            frame = std::move(d->Pending.front());
            d->Pending.pop_front();
        } else {
            bool bad = false;
            if (!TakeRendererFrame(d->Buffer, frame.first, frame.second, bad)) {
                if (bad && d->Socket != nullptr) {
                    LogMessage("renderer channel: a frame over the limit; the renderer is dropped");
                    d->Socket->abort();
                }
                break;
            }
        }
        // An exception must not pass through Qt's event loop, and one leaving here would also keep
        // Delivering set, which would stop later deliveries.
        try {
            if (frame.first == kRendererPictureFrame) {
                const QImage picture = DecodeRendererPicture(frame.second);
                if (!picture.isNull() && OnPicture)
                    OnPicture(picture);
            } else if (frame.first >= 1525 && frame.first <= 1529 && OnReply) {
                OnReply(int(frame.first));
            }
        } catch (...) {
            ReportHandlerException("renderer reply");
        }
    }
    d->Delivering = false;
}

} // namespace woc
