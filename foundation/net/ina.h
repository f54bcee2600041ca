#pragma once
// The program's HTTP(S) transport: a pool of five clients, the proxy, XML posts (one at a time
// for each server), multipart uploads with progress to the main window, downloads,
// connection checks. Called from worker threads.
//
// TLS is 1.2 or newer, with the server's certificate and host name verified against the
// system's certificate store; a redirect from HTTPS to HTTP is refused, and a post (with its
// password, session or photo) follows a redirect only to the same scheme, host and port; a
// connection closed without any response is a failure. Every request has a deadline, and an
// answer kept in memory is at most kMaxINAAnswerBytes: a server cannot hold a request or fill
// the memory for ever.

#include "foundation/errors/woc_error.h"
#include "foundation/messages/progress.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

class QIODevice;

namespace woc {

// A failure of the transport itself (posts raise it unchanged to the order protocols).
class EINAException : public ETransportException {
public:
    explicit EINAException(const QByteArray& message, int curlCode = 0, int httpStatus = 0);

    QByteArray Message() const { return QByteArray(what()); }
    int CurlCode() const { return m_curlCode; }
    int HttpStatus() const { return m_httpStatus; } // 0 when no answer came

private:
    int m_curlCode;
    int m_httpStatus;
};

// The SSL method that the setting `ssl_version` asks for. SSL 2 and 3 are broken: every value
// gives TLS 1.2 or newer.
enum class TINASSLMethod : uint8_t { SSLv2 = 0, SSLv23 = 1, SSLv3 = 2 };

// For clients of pools made from now on.
void SetINASSLMethod(TINASSLMethod method);
TINASSLMethod GetINASSLMethod();
// "2", "23" or "3"; any other value keeps the method.
void SetINASSLMethodFromSetting(const QByteArray& value);
// Read time-out of the clients (default 120000), taken each time a client is handed out.
void SetINAReadTimeout(int milliseconds);
int GetINAReadTimeout();
// The deadline of a whole request (default 300000), taken each time a client is handed out. A
// transfer of a file (upload, download to a file) gets more time for every byte it moves at
// no less than a slow line's pace; an XML post, a check or a download into memory gets exactly
// this long.
void SetINARequestTimeout(int milliseconds);
int GetINARequestTimeout();
// The largest answer the transport keeps in memory (XML answers of posts and uploads, downloads
// into a stream): the lab's answers are a few hundred kB; a larger one is refused unread.
constexpr int64_t kMaxINAAnswerBytes = 8 * 1024 * 1024;
// Certificates (PEM) trusted in addition to the system's store, such as a lab's own CA;
// empty removes them. A change ends the TLS sessions kept for resumption: a session made under
// the old trust does not outlive it.
void SetINATrustedCertificates(const QByteArray& pem);

struct TProxyParams {
    QByteArray Host;
    int32_t Port = 0;
    QByteArray User;
    QByteArray Password;
    bool BasicAuthentication = false; // on when a user is set
};

// One file of an upload series.
struct TWOCUploadInfo {
    QByteArray URL;
    QString FileName;
    QByteArray ContentType;   // "image/jpeg" from the order protocols
    uint32_t TotalBytes = 0;  // bytes of all files of the series
    uint32_t BytesBefore = 0; // bytes of the series sent before this file
    std::vector<std::pair<QByteArray, QByteArray>> Fields; // form fields, sent in this order
    uint32_t FilesDone = 0;
    uint32_t FileNumber = 0;
};

struct TUploadProgressFractions {
    float FileProgress = 0;
    float TotalProgress = 0;
};

// File progress: min(sent, request size) / request size (0 without a size); total progress:
// (bytes before + sent) / transfer total (0 without a total), at most 1.
TUploadProgressFractions ComputeUploadProgress(uint64_t requestSize, uint64_t fileBytesSent, uint64_t bytesBefore,
                                               uint64_t transferTotal);

class THTTPClientPool;

class TINA {
public:
    static constexpr int kPoolSize = 5;

    // Called before a post follows a redirect: may change the target and the method
    // ("GET"/"POST"), and cancels the redirect by clearing `handled`.
    using TRedirectEvent =
        std::function<void(QByteArray& dest, int& numRedirect, bool& handled, QByteArray& method)>;

    explicit TINA(TRedirectEvent onRedirect = {});
    ~TINA();
    TINA(const TINA&) = delete;
    TINA& operator=(const TINA&) = delete;

    // An empty host or a port of 0 or less clears the proxy. Both replace the pool; clients
    // in use keep their settings until they are done.
    void SetProxy(const QByteArray& host, int32_t port, const QByteArray& password, const QByteArray& login);
    void ClearProxy();
    bool HasProxy() const;
    std::optional<TProxyParams> GetProxyParams() const;

    // Posts `body` as "text/xml"; the answer positioned at 0. Raises EINAException.
    std::unique_ptr<QBuffer> PostXML(const QByteArray& url, const QByteArray& body, const QByteArray& userAgent = {});
    // Posts the whole request stream (at most one redirect followed, one post at a time to each
    // server, the wait counted against the deadline) and writes the answer into `response`,
    // positioned at 0 afterwards.
    // Raises EINAException.
    void PostStream(const QByteArray& url, QIODevice* request, const QByteArray& userAgent,
                    const QByteArray& contentType, QIODevice* response);
    // Sends the fields, the file as part "filename" and the field "dummy" = "eof" as
    // multipart form data, posting upload progress (message 1224, code 0). Raises
    // EWOCException code 52 with the file name on failure.
    std::unique_ptr<QBuffer> UploadFile(const TWOCUploadInfo& request);
    // GETs the URL into the stream (positioned at 0 on success); false on any failure of the
    // transfer, an answer above kMaxINAAnswerBytes included. Without `quiet`, progress kind 14
    // goes to the main window.
    bool DownloadFile(const QByteArray& url, QIODevice* target, bool quiet);
    // The content, or nullptr when the download failed.
    std::unique_ptr<QBuffer> DownloadToStream(const QByteArray& url, bool quiet);
    // GETs the URL into the file, written beside it and put in place only when complete. An
    // answer that declares or brings more than `maxBytes` or than the folder's free space is
    // refused, one that brings less than it declared fails. False on any failure (the reason is
    // logged); the file is then left as it was.
    bool DownloadToFile(const QByteArray& url, const QString& fileName, bool quiet, int64_t maxBytes);
    // A TCP connection (3 s at most) to the proxy when one is set, else to the host on port 80.
    bool ConnectTest(const QByteArray& host);
    // True when a GET of the URL (one redirect followed) ends with status 200.
    bool CheckURL(const QByteArray& url);

    // Breaks off every running transfer of the pool; they fail at once.
    void DisconnectAll();
    void AbortTransfers();
    // RequestSize, FileBytesSent and TransferTotal to 0.
    void ResetProgress();
    void ResetTransferProgress();

    // The upload progress record: the order protocol sets its counters and its cancel
    // handler before an upload series.
    void SetUploadCallerCounts(uint32_t callerCount1, uint32_t callerCount2);
    void SetUploadCancelHandler(TNotifyEvent onCancel);
    TUploadProgressData UploadProgress() const;

    uint64_t RequestSize() const;
    uint64_t FileBytesSent() const;
    uint64_t TransferTotal() const;
    QByteArray ConnectTestHost() const;
    // Clients of the current pool in use.
    int BusyClientCount() const;

private:
    struct TLease;
    struct TExchange;
    struct TExchangeResult;

    TLease GetHTTPClient();
    std::shared_ptr<THTTPClientPool> CurrentPool() const;
    void ReplacePool();
    // The deadline counts from `start` (now when none is given).
    TExchangeResult Execute(TLease& lease, TExchange exchange, int maxRedirects, bool withRedirectHandler,
                            std::optional<std::chrono::steady_clock::time_point> start = std::nullopt);
    bool Download(const QByteArray& url, QIODevice* target, bool quiet, int64_t maxBytes, bool deadlineGrows);
    void UploadWorkBegin(int64_t expectedSize);
    void UploadWork(int64_t bytesSoFar);
    void DownloadWorkBegin(int64_t expectedSize);
    void DownloadWork(int64_t bytesSoFar);

    mutable std::mutex m_stateLock; // proxy and pool
    QByteArray ProxyHost;
    int32_t ProxyPort = 0;
    QByteArray ProxyUser;
    QByteArray ProxyPassword;
    std::shared_ptr<THTTPClientPool> Pool;
    std::vector<std::weak_ptr<THTTPClientPool>> m_retiredPools; // still aborted by AbortTransfers

    mutable std::mutex m_progressLock; // the progress state below
    uint64_t m_requestSize = 0;   // RequestSize
    uint64_t m_fileBytesSent = 0; // FileBytesSent
    uint64_t m_transferTotal = 0; // TransferTotal
    QString FileName;
    uint64_t BytesBefore = 0;
    uint32_t FilesDone = 0;
    uint32_t FileNumber = 0;
    TUploadProgressData m_uploadProgress; // UploadProgress
    QByteArray m_connectTestHost;         // ConnectTestHost

    TRedirectEvent OnRedirect;
    std::shared_ptr<void> m_cookies; // cookies shared by every client of every pool
};

// The process-wide transport, made on first use.
TINA* GetINA();

// A GET of the URL through the process-wide transport ends with status 200; false on any error.
bool CheckServerURL(const QByteArray& url);

// Dial-up connections. Linux has no remote-access service: the layer reports none.
struct TDialUpConnection {
    QByteArray Name;
    QByteArray DeviceType; // "modem", "isdn", ...
};
std::vector<TDialUpConnection> EnumDialUpConnections();
bool HangUpDialUpConnection(const TDialUpConnection& connection);
// Hangs up every dial-up connection whose device type is "modem" (any letter case).
// Every error is ignored.
void HangUpModemConnections();

} // namespace woc
