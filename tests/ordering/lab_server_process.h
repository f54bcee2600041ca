#pragma once
// The demo lab server (tools/labserver) as a process of the test: started on a free port of
// 127.0.0.1, over HTTPS with the certificate it makes (trusted for the test's transport), and
// ended by closing its standard input. Started through TChildProcess, which the
// ThreadSanitizer build follows (see there).

#include "foundation/net/ina.h"

#include "common/child_process.h"
#include "common/hang_guard.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace woc::test {

class TLabServerProcess {
public:
    explicit TLabServerProcess(bool https)
        : m_https(https), m_process(WOC_LABSERVER, Arguments())
    {
        const std::optional<std::string> line = m_process.ReadLine(std::chrono::seconds(30) * TWatchdog::TimeScale());
        if (!line || line->rfind("port ", 0) != 0)
            return;
        m_port = std::atoi(line->c_str() + 5);
        if (https) {
            QFile file(CertificateFile());
            if (file.open(QIODevice::ReadOnly))
                m_pem = file.readAll();
        }
    }
    // The server ends when its input closes (the child process's end).
    ~TLabServerProcess() = default;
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
    std::vector<std::string> Arguments() const
    {
        if (!m_https)
            return {};
        return {"--https", "--cert-out", QFile::encodeName(CertificateFile()).toStdString()};
    }
    QString CertificateFile() const { return m_folder.filePath(QStringLiteral("lab.pem")); }

    bool m_https;
    QTemporaryDir m_folder;
    TChildProcess m_process;
    int m_port = 0;
    QByteArray m_pem;
};

} // namespace woc::test
