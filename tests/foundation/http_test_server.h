#pragma once
// Servers for the transport's tests, all on 127.0.0.1 in threads of the test process: an
// HTTP or HTTPS server (cpp-httplib) with a self-signed certificate made here, a server that
// closes every connection without answering (the hang guard comes from common/).

#include "common/hang_guard.h"

#include <httplib.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace woc::test {

// A self-signed certificate (its own CA) with the given subject alternative names, such as
// "IP:127.0.0.1,DNS:localhost".
class TTestCertificate {
public:
    explicit TTestCertificate(const char* subjectAltNames)
    {
        m_key = EVP_EC_gen("P-256");
        m_cert = X509_new();
        X509_set_version(m_cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(m_cert), static_cast<long>(std::rand() % 100000 + 1));
        X509_gmtime_adj(X509_getm_notBefore(m_cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(m_cert), 24 * 3600);
        X509_set_pubkey(m_cert, m_key);
        X509_NAME* name = X509_get_subject_name(m_cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("WOC test lab"),
                                   -1, -1, 0);
        X509_set_issuer_name(m_cert, name);
        AddExtension(NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(NID_subject_key_identifier, "hash");
        AddExtension(NID_subject_alt_name, subjectAltNames);
        X509_sign(m_cert, m_key, EVP_sha256());

        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_X509(bio, m_cert);
        char* data = nullptr;
        const long size = BIO_get_mem_data(bio, &data);
        m_pem = QByteArray(data, static_cast<qsizetype>(size));
        BIO_free(bio);
    }
    ~TTestCertificate()
    {
        X509_free(m_cert);
        EVP_PKEY_free(m_key);
    }
    TTestCertificate(const TTestCertificate&) = delete;
    TTestCertificate& operator=(const TTestCertificate&) = delete;

    X509* Certificate() const { return m_cert; }
    EVP_PKEY* Key() const { return m_key; }
    const QByteArray& Pem() const { return m_pem; }

private:
    void AddExtension(int nid, const char* value)
    {
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        X509V3_set_ctx(&context, m_cert, m_cert, nullptr, nullptr, 0);
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
        X509_add_ext(m_cert, extension, -1);
        X509_EXTENSION_free(extension);
    }

    EVP_PKEY* m_key = nullptr;
    X509* m_cert = nullptr;
    QByteArray m_pem;
};

// cpp-httplib on 127.0.0.1 and a free port; HTTPS when a certificate is given. Routes are
// added before Start.
class TTestHttpServer {
public:
    explicit TTestHttpServer(const TTestCertificate* certificate = nullptr)
    {
        if (certificate)
            m_server = std::make_unique<httplib::SSLServer>(certificate->Certificate(), certificate->Key());
        else
            m_server = std::make_unique<httplib::Server>();
        m_https = certificate != nullptr;
        // The TLS handshake waits under the read limit; a client loading its CA store on a
        // busy machine may take far longer than the library's 5 s before it answers.
        m_server->set_read_timeout(60, 0);
    }
    ~TTestHttpServer() { Stop(); }

    httplib::Server& Server() { return *m_server; }

    bool Start()
    {
        m_port = m_server->bind_to_any_port("127.0.0.1");
        if (m_port <= 0)
            return false;
        m_thread = std::thread([this] { m_server->listen_after_bind(); });
        // stop() does nothing before the accept loop runs: wait for it.
        for (int i = 0; i < 5000 && !m_server->is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return m_server->is_running();
    }

    void Stop()
    {
        if (m_thread.joinable()) {
            m_server->stop();
            m_thread.join();
        }
    }

    int Port() const { return m_port; }

    QByteArray Url(const char* path) const
    {
        return QByteArray(m_https ? "https" : "http") + "://127.0.0.1:" + QByteArray::number(m_port) + path;
    }

private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    bool m_https = false;
};

// A bare HTTP server on a socket: it reads each request whole (head and Content-Length body)
// and keeps the last one's raw bytes. Silent, it closes every connection without a word;
// otherwise it answers 200 with a fixed body.
class TRawHttpServer {
public:
    explicit TRawHttpServer(bool silent, std::string answer = "stored") : m_silent(silent), m_answer(std::move(answer))
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        ::listen(m_socket, 8);
        socklen_t length = sizeof(address);
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~TRawHttpServer()
    {
        m_stop = true;
        ::shutdown(m_socket, SHUT_RDWR);
        ::close(m_socket);
        m_thread.join();
    }

    int Port() const { return m_port; }
    int Accepted() const { return m_accepted; }
    QByteArray Url(const char* path) const { return "http://127.0.0.1:" + QByteArray::number(m_port) + path; }

    // The head (request line and header lines) and the body of the last request.
    QByteArray LastHead() const
    {
        std::lock_guard lock(m_lock);
        return m_head;
    }
    QByteArray LastBody() const
    {
        std::lock_guard lock(m_lock);
        return m_body;
    }

private:
    void Serve()
    {
        while (!m_stop) {
            const int client = ::accept(m_socket, nullptr, nullptr);
            if (client < 0)
                return;
            ++m_accepted;
            QByteArray data;
            char buffer[16384];
            qsizetype headEnd = -1;
            qsizetype wanted = -1;
            for (;;) {
                if (headEnd < 0) {
                    headEnd = data.indexOf("\r\n\r\n");
                    if (headEnd >= 0) {
                        const QByteArray head = data.left(headEnd).toLower();
                        const qsizetype at = head.indexOf("content-length:");
                        const qsizetype length =
                            at < 0 ? 0 : head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toLongLong();
                        wanted = headEnd + 4 + length;
                    }
                }
                if (wanted >= 0 && data.size() >= wanted)
                    break;
                const ssize_t got = ::recv(client, buffer, sizeof(buffer), 0);
                if (got <= 0)
                    break;
                data.append(buffer, got);
            }
            if (headEnd >= 0) {
                std::lock_guard lock(m_lock);
                m_head = data.left(headEnd);
                m_body = data.mid(headEnd + 4);
            }
            if (!m_silent) {
                const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                                          std::to_string(m_answer.size()) + "\r\nConnection: close\r\n\r\n" + m_answer;
                ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
            }
            ::close(client);
        }
    }

    const bool m_silent;
    const std::string m_answer;
    int m_socket = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_accepted{0};
    mutable std::mutex m_lock;
    QByteArray m_head;
    QByteArray m_body;
    std::thread m_thread;
};

// A port of 127.0.0.1 on which nothing listens (it was free a moment ago).
inline int ClosedLocalPort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(s);
    return ntohs(address.sin_port);
}

// A gate that handlers wait at until the test opens it (or the time limit passes).
class TGate {
public:
    void Open()
    {
        {
            std::lock_guard lock(m_lock);
            m_open = true;
        }
        m_cv.notify_all();
    }
    bool Wait(int seconds)
    {
        std::unique_lock lock(m_lock);
        return m_cv.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_open; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_cv;
    bool m_open = false;
};

} // namespace woc::test
