#pragma once
// The lab server object: cpp-httplib on 127.0.0.1 (HTTP, or HTTPS with the certificate made at
// start), the log of every request the routes served, the answers the tests set per operation,
// and delays that end at once when the server stops.
//
// Threads: httplib serves each connection in a thread of its pool; the log and the answers are
// guarded by one lock.

#include <httplib.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace woc::labserver {

class TLabCertificate;

// What a route answers.
struct TCannedAnswer {
    int Status = 200;
    std::string Body = "<answer/>";
    std::string ContentType = "text/xml";
    int DelayMs = 0;   // before answering; cut short when the server stops
    bool Drop = false; // the connection breaks off in the middle of the answer
};

class TLabServer {
public:
    // HTTPS with the certificate, HTTP without.
    explicit TLabServer(const TLabCertificate* certificate);
    ~TLabServer();
    TLabServer(const TLabServer&) = delete;
    TLabServer& operator=(const TLabServer&) = delete;

    httplib::Server& Http() { return *m_http; }

    // Binds 127.0.0.1 (port 0: a free one); the port, or -1.
    int Bind(int port);
    // Serves until Stop.
    void Run();
    void Stop();
    bool Stopping() const;

    // The request log: one line "METHOD target" per served request, target as sent, and the
    // request's body.
    void Log(const httplib::Request& request);
    std::string LogText() const;
    // The body of the request at the index of the log (from 0); false when there is none.
    bool LoggedBody(size_t index, std::string& body) const;
    void ClearLog();

    void SetAnswer(const std::string& operation, const TCannedAnswer& answer);
    TCannedAnswer Answer(const std::string& operation) const;
    void ClearAnswers();

    // Waits the time; false when the server stopped first.
    bool Delay(int milliseconds);
    // Answers as the record says (after its delay).
    void Serve(const TCannedAnswer& answer, httplib::Response& response);

private:
    std::unique_ptr<httplib::Server> m_http;
    mutable std::mutex m_lock;
    std::condition_variable m_stopped;
    bool m_stopping = false;
    struct TLogEntry {
        std::string Line;
        std::string Body;
    };
    std::vector<TLogEntry> m_log;
    std::map<std::string, TCannedAnswer> m_answers;
};

} // namespace woc::labserver
