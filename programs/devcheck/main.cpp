// devcheck: the program's device detector. It runs beside the client, watches for arriving
// cards and cameras and hands each to the client's device hand-off as a device record over the
// client's local socket (browser/devices/dev_check_handler.h has the protocol).
//
//   devcheck [handler-socket]
//
// It listens on the detector socket of the user's runtime folder, where the client finds it;
// when one already runs it ends at once. It announces itself to the handler it was given or
// that contacts it, and ends on the handler's close frame. It never outlives its owner
// unasked: a handler it was started for that does not answer, or one that goes without its
// "program ends" frame (a client that crashed or was killed), ends it too. Only a client that
// ends saying so and leaves it running (the detector is to run with the session) keeps it, and
// then only while its socket stays in the runtime folder, which goes with the session.

#include "browser/devices/dev_check_handler.h"
#include "browser/devices/device_monitor.h"
#include "browser/devices/device_acquisition.h"

#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <memory>

using namespace woc;

namespace {

class TDetector : public QObject {
public:
    explicit TDetector(const QString& socketName) : m_socketName(socketName) {}

    bool Listen()
    {
        QLocalSocket probe;
        probe.connectToServer(m_socketName);
        if (probe.waitForConnected(1000))
            return false; // another detector answers there
        QLocalServer::removeServer(m_socketName);
        m_server.setSocketOptions(QLocalServer::UserAccessOption);
        if (!m_server.listen(m_socketName))
            return false;
        connect(&m_server, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* s = m_server.nextPendingConnection()) {
                s->setParent(this);
                connect(s, &QLocalSocket::readyRead, this, [this, s] { Read(s); });
                connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            }
        });
        return true;
    }

    // Connects to the handler of that name and announces this detector.
    // False when that handler does not answer.
    bool ConnectHandler(const QString& name)
    {
        if (name.isEmpty())
            return false;
        auto* socket = new QLocalSocket(this);
        socket->connectToServer(name);
        if (!socket->waitForConnected(2000)) {
            socket->deleteLater();
            return false;
        }
        if (m_handler != nullptr) {
            // The replaced connection's end is no owner's end.
            m_handler->disconnect(this);
            m_handler->deleteLater();
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Read(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            // Still our handler: its program went without saying so.
            if (socket == m_handler)
                QCoreApplication::quit();
        });
        m_handler = socket;
        socket->write(EncodeDevCheckFrame(kDevCheckFrameAnnounce, m_server.fullServerName().toUtf8()));
        socket->flush();
        return true;
    }

    // Ends the detector when its socket has left the runtime folder (the session is over, or
    // another detector took the name).
    void WatchSocket()
    {
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] {
            if (!QFileInfo::exists(m_server.fullServerName()))
                QCoreApplication::quit();
        });
        timer->start(30000);
    }

    void DeviceChanged(uint32_t event, const TDeviceChangeHeader& header)
    {
        if (event != DBT_DEVICEARRIVAL || m_handler == nullptr)
            return;
        TDevCheckRecord record;
        DecodeDeviceChange(event, &header, record);
        if (header.DeviceType == DBT_DEVTYP_DEVICEINTERFACE) {
            // A USB arrival is a camera when the camera list names one; its id goes instead of
            // the interface class.
            record.DeviceID.clear();
            TIEWia wia;
            for (int i = 0; TIEWiaDeviceInfo* info = wia.GetDevice(i); ++i) {
                if (info->Kind == 1) {
                    record.DeviceID = info->ID.left(kShortStringMax);
                    break;
                }
            }
        }
        if (GetDeviceRecordKind(record) == kRecordKindNone)
            return;
        m_handler->write(EncodeDevCheckFrame(kDevCheckFrameRecord, EncodeDevCheckRecord(record)));
        m_handler->flush();
    }

private:
    void Read(QLocalSocket* socket)
    {
        QByteArray buffer = socket->property("frames").toByteArray() + socket->readAll();
        uint32_t code = 0;
        QByteArray payload;
        bool bad = false;
        while (TakeDevCheckFrame(buffer, code, payload, bad)) {
            if (code == kDevCheckFrameAnnounce)
                ConnectHandler(QString::fromUtf8(payload));
            else if (code == kDevCheckFrameClose)
                QCoreApplication::quit();
            else if (code == kDevCheckFrameProgramEnds && socket == m_handler) {
                // Left running on purpose: its end is no longer ours.
                m_handler->disconnect(this);
                m_handler = nullptr;
            }
        }
        if (bad) {
            socket->abort();
            return;
        }
        socket->setProperty("frames", buffer);
    }

    QString m_socketName;
    QLocalServer m_server;
    QPointer<QLocalSocket> m_handler;
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const TDevCheckEndpoints endpoints = DefaultDevCheckEndpoints();
    TDetector detector(endpoints.DetectorSocket);
    if (!detector.Listen())
        return 0;
    // Started for a handler that is gone already (its program ended before we got here).
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() > 1 && !detector.ConnectHandler(arguments.at(1)))
        return 0;
    detector.WatchSocket();
    std::unique_ptr<TDeviceMonitor> monitor = RegisterDeviceChanges(
        [&detector](uint32_t event, const TDeviceChangeHeader& header) { detector.DeviceChanged(event, header); });
    return QCoreApplication::exec();
}
