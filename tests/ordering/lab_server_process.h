#pragma once
// The demo lab server (tools/labserver) as a process of the test: started on a free port of
// 127.0.0.1, over HTTPS with the certificate it makes (trusted for the test's transport), and
// ended by closing its standard input.

#include "foundation/net/ina.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

namespace woc::test {

class TLabServerProcess {
public:
    explicit TLabServerProcess(bool https) : m_https(https)
    {
        QStringList arguments;
        if (https)
            arguments << QStringLiteral("--https") << QStringLiteral("--cert-out") << CertificateFile();
        m_process.setProgram(QStringLiteral(WOC_LABSERVER));
        m_process.setArguments(arguments);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        if (!m_process.waitForStarted(30000))
            return;
        QByteArray line;
        while (!line.contains('\n')) {
            if (!m_process.waitForReadyRead(30000))
                return;
            line += m_process.readAll();
        }
        line = line.left(line.indexOf('\n')).trimmed();
        if (!line.startsWith("port "))
            return;
        m_port = line.mid(5).toInt();
        if (https) {
            QFile file(CertificateFile());
            if (file.open(QIODevice::ReadOnly))
                m_pem = file.readAll();
        }
    }
    ~TLabServerProcess()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(30000)) {
            m_process.kill();
            m_process.waitForFinished(30000);
        }
    }
    TLabServerProcess(const TLabServerProcess&) = delete;
    TLabServerProcess& operator=(const TLabServerProcess&) = delete;

    bool Started() const { return m_port > 0 && (!m_https || !m_pem.isEmpty()); }
    const QByteArray& CertificatePem() const { return m_pem; }

    QByteArray Url(const QByteArray& path) const
    {
        return QByteArray(m_https ? "https" : "http") + "://127.0.0.1:" + QByteArray::number(m_port) + path;
    }

    // The answer of an operation; `query` carries status=, delay_ms=, drop=1.
    void SetAnswer(const QByteArray& operation, const QByteArray& body, const QByteArray& query = {})
    {
        QByteArray path = "/control/answer/" + operation;
        if (!query.isEmpty())
            path += "?" + query;
        GetINA()->PostXML(Url(path), body);
    }
    // One request a line: "METHOD target".
    QByteArray Log() const
    {
        const std::unique_ptr<QBuffer> answer = GetINA()->DownloadToStream(Url("/control/log"), true);
        return answer ? answer->data() : QByteArray("(no log)");
    }
    // The body of the request at the log's index (from 0).
    QByteArray Body(int index) const
    {
        const std::unique_ptr<QBuffer> answer =
            GetINA()->DownloadToStream(Url("/control/body?index=" + QByteArray::number(index)), true);
        return answer ? answer->data() : QByteArray("(no body)");
    }
    void Reset() { GetINA()->PostXML(Url("/control/reset"), {}); }

private:
    QString CertificateFile() const { return m_folder.filePath(QStringLiteral("lab.pem")); }

    bool m_https;
    QTemporaryDir m_folder;
    QProcess m_process;
    int m_port = 0;
    QByteArray m_pem;
};

} // namespace woc::test
