#include "lab_server.h"

#include "lab_certificate.h"

#include <sys/socket.h>

#include <chrono>

namespace woc::labserver {

TLabServer::TLabServer(const TLabCertificate* certificate)
{
    if (certificate)
        m_http = std::make_unique<httplib::SSLServer>(certificate->Certificate(), certificate->Key());
    else
        m_http = std::make_unique<httplib::Server>();
    // Idle kept-alive connections hold up the end of the server only this long.
    m_http->set_keep_alive_timeout(1);
    // The TLS handshake waits under the read limit; a client loading its CA store on a busy
    // machine may take far longer than the library's 5 s before it answers.
    m_http->set_read_timeout(60, 0);
    // The port is this server's alone: the library's default adds SO_REUSEPORT, with which a
    // second server binds the same port and the two share its connections. SO_REUSEADDR only
    // lets a restart take the port while old connections linger; Linux refuses it for a port
    // another socket listens on.
    m_http->set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
}

TLabServer::~TLabServer() = default;

int TLabServer::Bind(int port)
{
    if (port == 0)
        return m_http->bind_to_any_port("127.0.0.1");
    return m_http->bind_to_port("127.0.0.1", port) ? port : -1;
}

void TLabServer::Run()
{
    m_http->listen_after_bind();
}

void TLabServer::Stop()
{
    {
        std::lock_guard guard(m_lock);
        m_stopping = true;
    }
    m_stopped.notify_all();
    m_http->stop();
}

bool TLabServer::Stopping() const
{
    std::lock_guard guard(m_lock);
    return m_stopping;
}

void TLabServer::Log(const httplib::Request& request)
{
    std::lock_guard guard(m_lock);
    m_log.push_back({request.method + " " + request.target, request.body});
}

std::string TLabServer::LogText() const
{
    std::lock_guard guard(m_lock);
    std::string text;
    for (const TLogEntry& entry : m_log)
        text += entry.Line + "\n";
    return text;
}

bool TLabServer::LoggedBody(size_t index, std::string& body) const
{
    std::lock_guard guard(m_lock);
    if (index >= m_log.size())
        return false;
    body = m_log[index].Body;
    return true;
}

void TLabServer::ClearLog()
{
    std::lock_guard guard(m_lock);
    m_log.clear();
}

void TLabServer::SetAnswer(const std::string& operation, const TCannedAnswer& answer)
{
    std::lock_guard guard(m_lock);
    m_answers[operation] = answer;
}

TCannedAnswer TLabServer::Answer(const std::string& operation) const
{
    std::lock_guard guard(m_lock);
    const auto it = m_answers.find(operation);
    return it == m_answers.end() ? TCannedAnswer{} : it->second;
}

void TLabServer::ClearAnswers()
{
    std::lock_guard guard(m_lock);
    m_answers.clear();
}

bool TLabServer::Delay(int milliseconds)
{
    if (milliseconds <= 0)
        return true;
    std::unique_lock guard(m_lock);
    return !m_stopped.wait_for(guard, std::chrono::milliseconds(milliseconds), [this] { return m_stopping; });
}

void TLabServer::Serve(const TCannedAnswer& answer, httplib::Response& response)
{
    if (!Delay(answer.DelayMs)) {
        response.status = 503;
        return;
    }
    if (answer.Drop) {
        // The head goes out, then the connection ends without a body: a broken transfer.
        response.status = 200;
        response.set_chunked_content_provider(answer.ContentType,
                                              [](size_t, httplib::DataSink&) { return false; });
        return;
    }
    response.status = answer.Status;
    response.set_content(answer.Body, answer.ContentType);
}

} // namespace woc::labserver
