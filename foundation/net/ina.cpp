/*
 * Carries the program's HTTP traffic over libcurl: XML posts, multipart uploads, downloads and
 * address checks. Apart from the bare connect test, an operation leases a client from the current
 * pool, fills an exchange record and lets Execute run it, one Perform for each hop of a redirect
 * chain. Curl's callbacks feed the body, store the answer and report progress. Posts to one origin
 * queue behind each other first. Failed posts and uploads throw, while failed downloads and checks
 * return false. A change of proxy swaps the pool; running transfers finish on the old one, and the
 * cookies carry over.
 */
#include "foundation/net/ina.h"

#include "foundation/errors/woc_error.h"
#include "foundation/log/log.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QRandomGenerator>
#include <QUrl>

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <QSaveFile>
#include <QStorageInfo>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <condition_variable>
#include <set>
#include <shared_mutex>

namespace woc {

// A transfer that failed inside curl has a non-zero curl code. An error status or a refused
// redirect leaves the curl code at 0 and is told by the HTTP status, so a caller has to look at
// both numbers.
EINAException::EINAException(const QByteArray& message, int curlCode, int httpStatus)
    : ETransportException(message.toStdString()), m_curlCode(curlCode), m_httpStatus(httpStatus)
{
}

// ---- Process-wide settings -----------------------------------------------------------------

namespace {

struct TINASettings {
    std::mutex Lock;
    TINASSLMethod SSLMethod = TINASSLMethod::SSLv3;
    // Both time-outs are in milliseconds. A client copies them when it is leased, so a change
    // reaches the next operation and not one already running.
    int ReadTimeout = 120000;
    int RequestTimeout = 300000;
    QByteArray TrustedPem;
    uint64_t TrustGeneration = 0; // counts the changes of TrustedPem
};

TINASettings& Settings()
{
    static TINASettings settings;
    return settings;
}

// XML posts to one server run one at a time: they share its cookies and the session they
// carry, so one post's answer may set what the next sends. Posts to other servers, uploads and
// downloads never wait on them: a server that trickles its answer holds only its own posts.
class TServerPostGates {
public:
    // Waits until no other post to the origin runs; false when `giveUp` says so first (checked
    // now and then while waiting).
    bool Enter(const QString& origin, const std::function<bool()>& giveUp)
    {
        std::unique_lock guard(m_lock);
        // Leave wakes the waiters, but the wait also ends after 100 ms, so giveUp is asked again
        // even when nobody leaves. giveUp runs with m_lock held and must therefore not enter or
        // leave a gate itself. Waiters are not served in order of arrival.
        while (m_busy.count(origin) > 0) {
            if (giveUp())
                return false;
            m_released.wait_for(guard, std::chrono::milliseconds(100));
        }
        m_busy.insert(origin);
        return true;
    }
    // Has to follow each successful Enter, also when the post throws; an origin left in m_busy
    // would hold later posts to it until their own giveUp ends the wait.
    void Leave(const QString& origin)
    {
        {
            std::lock_guard guard(m_lock);
            m_busy.erase(origin);
        }
        // Wakes every waiter because they may wait for different origins: one whose origin is
        // still busy finds it in m_busy and goes back to waiting.
        m_released.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_released;
    std::set<QString> m_busy;
};

TServerPostGates& PostGates()
{
    static TServerPostGates gates;
    return gates;
}

void EnsureCurl()
{
    // curl_global_init must have run before other curl calls. The initialiser of a static local
    // runs once, even when several threads arrive together.
    static const bool initialised = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    (void)initialised;
}

const char* SSLMethodName(TINASSLMethod method)
{
    switch (method) {
    case TINASSLMethod::SSLv2: return "SSL 2";
    case TINASSLMethod::SSLv23: return "SSL 2/3";
    case TINASSLMethod::SSLv3: return "SSL 3";
    }
    return "?";
}

// An address as the log may show it: without user, password, query or fragment, which can
// carry session keys.
QByteArray LoggedAddress(const QByteArray& url)
{
    // User, password, query and fragment are cut and the rest is kept: a path "/order?sid=1" is
    // logged as "/order". An address that does not parse is not echoed at all.
    const QUrl parsed = QUrl::fromEncoded(url);
    if (!parsed.isValid())
        return "(invalid address)";
    return parsed.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toEncoded();
}

QByteArray SchemeOf(const QByteArray& url)
{
    // "HTTPS:" and "https:" both give "https". Text without a colon, or with one at the very
    // start, gives an empty scheme, which Execute refuses as a redirect target.
    const int colon = url.indexOf(':');
    return colon > 0 ? url.left(colon).toLower() : QByteArray();
}

// Scheme, host and port (the scheme's own when none is named): the server a request reaches.
QString OriginOf(const QByteArray& url)
{
    // Case and an unwritten port must not make one server look like two, since both the post gates
    // and the redirect check compare these strings. Host "Lab" under https without a port ends as
    // "lab:443", the same as with port 443 written out.
    const QUrl parsed = QUrl::fromEncoded(url);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return {};
    const QString scheme = parsed.scheme().toLower();
    const int port = parsed.port(scheme == u"https" ? 443 : scheme == u"http" ? 80 : -1);
    return scheme + QStringLiteral("://") + parsed.host().toLower() + u':' + QString::number(port);
}

// The transfer of a file gets one more second for every this many bytes it moves.
constexpr int64_t kSlowLineBytesPerSecond = 4096;

// What the customer reads when the server took too long (in the communication error's text).
constexpr char kNoAnswerInTime[] = "the lab's server did not answer in time";

} // namespace

void SetINASSLMethod(TINASSLMethod method)
{
    std::lock_guard guard(Settings().Lock);
    Settings().SSLMethod = method;
}

TINASSLMethod GetINASSLMethod()
{
    std::lock_guard guard(Settings().Lock);
    return Settings().SSLMethod;
}

void SetINASSLMethodFromSetting(const QByteArray& value)
{
    // Surrounding blanks are ignored, so " 23 " selects SSLv23. A value other than 2, 23 or 3
    // leaves the current method as it is.
    const QByteArray v = value.trimmed();
    if (v == "2")
        SetINASSLMethod(TINASSLMethod::SSLv2);
    else if (v == "23")
        SetINASSLMethod(TINASSLMethod::SSLv23);
    else if (v == "3")
        SetINASSLMethod(TINASSLMethod::SSLv3);
}

// Zero and negative values are stored as given; SetConnectionOptions raises them to 1 ms when a
// request is prepared.
void SetINAReadTimeout(int milliseconds)
{
    std::lock_guard guard(Settings().Lock);
    Settings().ReadTimeout = milliseconds;
}

int GetINAReadTimeout()
{
    std::lock_guard guard(Settings().Lock);
    return Settings().ReadTimeout;
}

// Bounds a whole operation, including redirects and a post's wait at the gate. For file transfers
// it is the starting allowance, which grows with the bytes moved.
void SetINARequestTimeout(int milliseconds)
{
    std::lock_guard guard(Settings().Lock);
    Settings().RequestTimeout = milliseconds;
}

int GetINARequestTimeout()
{
    std::lock_guard guard(Settings().Lock);
    return Settings().RequestTimeout;
}

void SetINATrustedCertificates(const QByteArray& pem)
{
    std::lock_guard guard(Settings().Lock);
    // Setting the same text again must not raise the generation, or every client would rebuild its
    // handles at its next lease for nothing. Text and generation change under one lock, so they
    // stay in step.
    if (Settings().TrustedPem == pem)
        return;
    Settings().TrustedPem = pem;
    ++Settings().TrustGeneration;
}

namespace {

QByteArray TrustedPem()
{
    std::lock_guard guard(Settings().Lock);
    return Settings().TrustedPem;
}

uint64_t TrustGeneration()
{
    std::lock_guard guard(Settings().Lock);
    return Settings().TrustGeneration;
}

} // namespace

TUploadProgressFractions ComputeUploadProgress(uint64_t requestSize, uint64_t fileBytesSent, uint64_t bytesBefore,
                                               uint64_t transferTotal)
{
    TUploadProgressFractions result;
    // Example: a request of 1000 bytes with 250 sent, 500 bytes done before it and 2000 in the
    // whole series gives 250 / 1000 = 0.25 for the file and (500 + 250) / 2000 = 0.375 in total. A
    // size of 0 skips its division and leaves that fraction at its initial value.
    if (requestSize != 0)
        result.FileProgress =
            static_cast<float>(static_cast<double>(std::min(fileBytesSent, requestSize)) / requestSize);
    if (transferTotal != 0)
        // The multipart framing is counted as sent bytes: keep the end of a series at 1.
        result.TotalProgress = static_cast<float>(
            std::min(1.0, static_cast<double>(bytesBefore + fileBytesSent) / static_cast<double>(transferTotal)));
    return result;
}

// ---- Request bodies ------------------------------------------------------------------------

namespace {

// A body made of byte blocks and at most a few files, read in order and rewound for
// redirects.
class TRequestBody {
public:
    void AddBytes(const QByteArray& bytes)
    {
        if (!bytes.isEmpty())
            m_segments.push_back({bytes, nullptr, bytes.size()});
    }

    // Opens the file now, so that a missing file fails before anything is sent.
    void AddFile(const QString& fileName)
    {
        auto file = std::make_unique<QFile>(fileName);
        if (!file->open(QIODevice::ReadOnly))
            throw EINAException("Cannot open file \"" + fileName.toUtf8() + "\": " + file->errorString().toUtf8());
        // The size is fixed here and goes into the announced length of the request. A file that
        // grows later is read up to this size and no further.
        const qint64 size = file->size();
        m_segments.push_back({{}, std::move(file), size});
    }

    int64_t Size() const
    {
        int64_t size = 0;
        for (const auto& segment : m_segments)
            size += segment.Size;
        return size;
    }

    // Moves just the logical position; Read repositions the file when it gets there. The end
    // itself is a valid position, from which Read returns 0.
    bool Seek(int64_t position)
    {
        if (position < 0 || position > Size())
            return false;
        m_position = position;
        return true;
    }

    // -1 on a read error.
    int64_t Read(char* buffer, int64_t maxSize)
    {
        // Walks the segments and copies from those that reach past the current position until the
        // buffer is full. With segments of 100, 1000 and 50 bytes, position 90 and a buffer of
        // 200, it takes 10 bytes from the first and 190 from the second, and the position becomes
        // 290. At the end of the body it returns 0.
        int64_t done = 0;
        int64_t segmentStart = 0;
        for (auto& segment : m_segments) {
            const int64_t segmentEnd = segmentStart + segment.Size;
            if (m_position < segmentEnd && done < maxSize) {
                const int64_t offset = m_position - segmentStart;
                const int64_t wanted = std::min(maxSize - done, segment.Size - offset);
                int64_t got = 0;
                if (segment.File) {
                    // Reading straight on needs no seek. After a rewind the file still stands
                    // where the last attempt stopped, and without this check the body would go out
                    // with the wrong bytes.
                    if (segment.File->pos() != offset && !segment.File->seek(offset))
                        return -1;
                    got = segment.File->read(buffer + done, wanted);
                    if (got < 0)
                        return -1;
                } else {
                    std::memcpy(buffer + done, segment.Bytes.constData() + offset, static_cast<size_t>(wanted));
                    got = wanted;
                }
                done += got;
                m_position += got;
                if (got < wanted)
                    break; // the file shrank; the transfer then fails as too short
            }
            segmentStart = segmentEnd;
        }
        return done;
    }

private:
    struct TSegment {
        QByteArray Bytes;
        std::unique_ptr<QFile> File;
        int64_t Size = 0;
    };
    std::vector<TSegment> m_segments;
    int64_t m_position = 0;
};

// Text that goes into a quoted header parameter.
QByteArray QuotedParameter(const QByteArray& text)
{
    // A quote would end the parameter and a line break would end the header line, so these three
    // characters are replaced: a"b becomes a%22b. Other bytes, the percent sign included, pass
    // unchanged.
    QByteArray result;
    for (char c : text) {
        if (c == '"')
            result += "%22";
        else if (c == '\r')
            result += "%0D";
        else if (c == '\n')
            result += "%0A";
        else
            result += c;
    }
    return result;
}

QByteArray NewBoundary()
{
    // 16 random bytes become 32 hex digits. The file's content is not searched for the boundary,
    // so its length is what makes a chance match practically impossible.
    QByteArray random(16, '\0');
    for (char& c : random)
        c = static_cast<char>(QRandomGenerator::global()->bounded(256));
    return "----WOCFormBoundary" + random.toHex();
}

QByteArray TextPart(const QByteArray& boundary, const QByteArray& name, const QByteArray& value)
{
    // The value goes in unescaped, because the boundary and not a quote ends it. The closing line
    // break belongs to the part: the next boundary has to start on a line of its own.
    return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + QuotedParameter(name) + "\"\r\n\r\n" +
           value + "\r\n";
}

} // namespace

// ---- Cookies shared by the clients ---------------------------------------------------------

// Classes of this file only; a named namespace, since the pool (declared in the header) holds them.
namespace ina_internal {

// Holds the cookie store that the clients use together, so a session opened through one client is
// sent by the next. Curl reaches the locks through the `this` given in the constructor, which is
// why the object must not be copied. Clients share ownership of it, and it therefore outlives a
// replaced pool.
class TCookieShare {
public:
    TCookieShare() : m_share(curl_share_init())
    {
        curl_share_setopt(m_share, CURLSHOPT_LOCKFUNC, &TCookieShare::Lock);
        curl_share_setopt(m_share, CURLSHOPT_UNLOCKFUNC, &TCookieShare::Unlock);
        curl_share_setopt(m_share, CURLSHOPT_USERDATA, this);
        curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    }
    ~TCookieShare() { curl_share_cleanup(m_share); }
    TCookieShare(const TCookieShare&) = delete;
    TCookieShare& operator=(const TCookieShare&) = delete;

    CURLSH* Handle() const { return m_share; }

private:
    static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* user)
    {
        // The kind of access is ignored and readers lock exclusively too: Unlock is not told which
        // kind it ends, so a shared lock could not be matched to its release.
        static_cast<TCookieShare*>(user)->m_locks[Slot(data)].lock();
    }
    static void Unlock(CURL*, curl_lock_data data, void* user)
    {
        static_cast<TCookieShare*>(user)->m_locks[Slot(data)].unlock();
    }
    static size_t Slot(curl_lock_data data)
    {
        // Lock and Unlock must map a kind of data to the same mutex. A value beyond the known
        // kinds falls back to slot 0 instead of indexing past the array.
        const auto slot = static_cast<size_t>(data);
        return slot < kSlots ? slot : 0;
    }

    static constexpr size_t kSlots = CURL_LOCK_DATA_LAST;
    CURLSH* m_share;
    std::mutex m_locks[kSlots];
};

} // namespace ina_internal

using ina_internal::TCookieShare;

// ---- Clients and the pool ------------------------------------------------------------------

struct TINA::TExchange {
    QByteArray Method = "GET";
    QByteArray Url;
    QByteArray ContentType;
    QByteArray UserAgent;
    // Body and Sink are borrowed and must outlive Execute. Without a body a post has length 0;
    // without a sink the answer's body is dropped.
    TRequestBody* Body = nullptr;
    // No value means a direct connection.
    std::optional<TProxyParams> Proxy;
    QIODevice* Sink = nullptr;
    // The four callbacks may be empty. They run on the thread that performs the request. The begin
    // callbacks get the expected size and the others the running count of bytes, not the latest
    // block.
    std::function<void(int64_t)> OnUploadBegin;
    std::function<void(int64_t)> OnUpload;
    std::function<void(int64_t)> OnDownloadBegin;
    std::function<void(int64_t)> OnDownload;
    int64_t MaxBytes = kMaxINAAnswerBytes; // of the answer's body
    bool DeadlineGrows = false;            // the transfer of a file: more time for more bytes
};

struct TINA::TExchangeResult {
    // A value of 0 does not mean success: an answer with an error status and a refused redirect
    // leave it at 0 too. Ok therefore looks at Failure.
    int CurlCode = 0;
    long Status = 0;
    QByteArray StatusLine;
    QByteArray RedirectUrl;
    QByteArray Failure; // empty on success

    bool Ok() const { return Failure.isEmpty(); }
};

namespace ina_internal {

// The bounds of one request: the answer's size, and the deadline counted from Start (with
// DeadlineGrows one more second for every kSlowLineBytesPerSecond moved).
struct TLimits {
    int64_t MaxBytes = kMaxINAAnswerBytes;
    // One start serves all hops of a redirect chain, so a server cannot gain time by redirecting.
    // For a post it lies before the wait at the gate.
    std::chrono::steady_clock::time_point Start;
    int64_t DeadlineMs = 0;
    bool DeadlineGrows = false;
};

// One HTTP client: an easy handle driven through a multi handle of its own, so that another
// thread can break off a transfer at once.
class THTTPClient {
public:
    explicit THTTPClient(std::shared_ptr<TCookieShare> cookies)
        : m_easy(curl_easy_init())
        , m_multi(curl_multi_init())
        , m_cookies(std::move(cookies))
        , m_trustGeneration(TrustGeneration())
    {
    }
    ~THTTPClient()
    {
        // RunTransfer has already taken the easy handle out of the multi handle, so the two are
        // freed separately. m_cookies is released after this body has run, which keeps the share
        // alive until the handle using it is gone.
        curl_multi_cleanup(m_multi);
        curl_easy_cleanup(m_easy);
    }
    THTTPClient(const THTTPClient&) = delete;
    THTTPClient& operator=(const THTTPClient&) = delete;

    // Guarded by the pool's lock.
    bool Busy = false;
    int ReadTimeout = 120000;
    int RequestTimeout = 300000;

    // After a change of the trusted certificates the handles are made anew: the TLS sessions
    // kept for resumption (and any connection) were verified under the old trust. Called
    // under the pool's lock while the client is idle.
    void RenewAfterTrustChange()
    {
        const uint64_t generation = TrustGeneration();
        if (generation == m_trustGeneration)
            return;
        // The cookies survive this because they live in the share. The new easy handle needs no
        // options here: SetConnectionOptions sets them for each request.
        curl_multi_cleanup(m_multi);
        curl_easy_cleanup(m_easy);
        m_easy = curl_easy_init();
        m_multi = curl_multi_init();
        m_trustGeneration = generation;
    }

    void ResetAbort() { m_abort = false; }
    bool Aborted() const { return m_abort; }
    // Called from another thread while the transfer runs. The flag stays set until the next lease,
    // so it also ends a wait at the post gate and the later hops of a redirect chain.
    void Abort()
    {
        // The flag must be set before the wake-up. The other way round, the transfer loop could
        // wake, find no flag and sleep for up to another second.
        m_abort = true;
        curl_multi_wakeup(m_multi);
    }

    struct TOutcome {
        CURLcode Code = CURLE_OK;
        QByteArray Error;
        long Status = 0;
        QByteArray StatusLine;
        QByteArray RedirectUrl;
    };

    // One request and its answer; redirects are not followed here.
    TOutcome Perform(const QByteArray& method, const QByteArray& url, const QByteArray& contentType,
                     const QByteArray& userAgent, TRequestBody* body, const std::optional<TProxyParams>& proxy,
                     QIODevice* sink, const std::function<void(int64_t)>& onUploadBegin,
                     const std::function<void(int64_t)>& onUpload,
                     const std::function<void(int64_t)>& onDownloadBegin,
                     const std::function<void(int64_t)>& onDownload, const TLimits& limits);

private:
    // What the curl callbacks know of one hop, passed to them as their user pointer. It lives on
    // Perform's stack and borrows all it points to. The flags keep the real reason when a callback
    // stops the transfer, since curl's own code would just name a failed write or a callback.
    struct TTransfer {
        THTTPClient* Client = nullptr;
        TRequestBody* Body = nullptr;
        QIODevice* Sink = nullptr;
        const std::function<void(int64_t)>* OnUpload = nullptr;
        const std::function<void(int64_t)>* OnDownloadBegin = nullptr;
        const std::function<void(int64_t)>* OnDownload = nullptr;
        const TLimits* Limits = nullptr;
        QByteArray StatusLine;
        int64_t Uploaded = 0;
        int64_t Downloaded = 0;
        bool DownloadBegun = false;
        bool SinkFailed = false;
        bool TooLarge = false; // the answer declared or brought more than MaxBytes
        bool TimedOut = false; // the growing deadline passed
    };

    static size_t WriteBody(char* data, size_t size, size_t count, void* user);
    static size_t WriteHeader(char* data, size_t size, size_t count, void* user);
    static size_t ReadBody(char* buffer, size_t size, size_t count, void* user);
    static int SeekBody(void* user, curl_off_t offset, int origin);
    static int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow);
    static CURLcode AddTrustedCertificates(CURL*, void* sslContext, void*);

    // The steps of Perform.
    void SetConnectionOptions(const QByteArray& url, const QByteArray& userAgent,
                              const std::optional<TProxyParams>& proxy, const TLimits& limits);
    TOutcome RunTransfer();
    void ExplainFailure(TOutcome& outcome, const TTransfer& transfer, const TLimits& limits) const;

    CURL* m_easy;
    CURLM* m_multi;
    std::shared_ptr<TCookieShare> m_cookies;
    std::atomic<bool> m_abort{false};
    uint64_t m_trustGeneration = 0;
    char m_errorBuffer[CURL_ERROR_SIZE] = {};
};

// Curl takes any return value other than the number of bytes offered as a failed write and ends
// the transfer. The returns of 0 below use that, and the flag set before each gives ExplainFailure
// the reason.
size_t THTTPClient::WriteBody(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<TTransfer*>(user);
    const size_t bytes = size * count;
    long status = 0;
    curl_easy_getinfo(transfer->Client->m_easy, CURLINFO_RESPONSE_CODE, &status);
    // Only a successful answer's body reaches the caller's stream; redirect and error
    // bodies are dropped.
    if (status < 200 || status >= 300 || !transfer->Sink)
        return bytes;
    const int64_t maxBytes = transfer->Limits->MaxBytes;
    if (!transfer->DownloadBegun) {
        transfer->DownloadBegun = true;
        // Stays -1 when the server declares no length. The begin callback then gets 0, which
        // DownloadWork reads as an unknown total.
        curl_off_t length = -1;
        curl_easy_getinfo(transfer->Client->m_easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        // An answer that announces too much is refused before any of it is kept.
        if (length > maxBytes) {
            transfer->TooLarge = true;
            return 0;
        }
        if (*transfer->OnDownloadBegin)
            (*transfer->OnDownloadBegin)(length > 0 ? length : 0);
    }
    // Counts what arrives, because an answer without a declared length passes the check above.
    // With a limit of 1000 and 900 bytes stored, a block of 101 exceeds the 100 left and is
    // refused whole. The 900 bytes stay in the sink, so the caller must discard them.
    if (static_cast<int64_t>(bytes) > maxBytes - transfer->Downloaded) {
        transfer->TooLarge = true;
        return 0;
    }
    if (transfer->Sink->write(data, static_cast<qint64>(bytes)) != static_cast<qint64>(bytes)) {
        transfer->SinkFailed = true;
        return 0;
    }
    transfer->Downloaded += static_cast<int64_t>(bytes);
    if (*transfer->OnDownload)
        (*transfer->OnDownload)(transfer->Downloaded);
    return bytes;
}

// Called once for each header line. A later status line replaces an earlier one, so after an
// interim answer the final status remains.
size_t THTTPClient::WriteHeader(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<TTransfer*>(user);
    const size_t bytes = size * count;
    const QByteArray line = QByteArray(data, static_cast<qsizetype>(bytes)).trimmed();
    if (line.startsWith("HTTP/"))
        transfer->StatusLine = line;
    return bytes;
}

size_t THTTPClient::ReadBody(char* buffer, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<TTransfer*>(user);
    const int64_t got = transfer->Body->Read(buffer, static_cast<int64_t>(size * count));
    if (got < 0)
        return CURL_READFUNC_ABORT;
    return static_cast<size_t>(got);
}

// Curl rewinds the body when it has to send it again within one request, for example after a proxy
// asked for authentication. Positions are accepted from the start of the body alone.
int THTTPClient::SeekBody(void* user, curl_off_t offset, int origin)
{
    auto* transfer = static_cast<TTransfer*>(user);
    if (origin != SEEK_SET)
        return CURL_SEEKFUNC_CANTSEEK;
    return transfer->Body->Seek(offset) ? CURL_SEEKFUNC_OK : CURL_SEEKFUNC_FAIL;
}

// Returning non-zero makes curl end the transfer. Curl calls this from curl_multi_perform also
// while no bytes move, which lets an abort and the growing deadline take effect on a silent line.
int THTTPClient::Progress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow)
{
    auto* transfer = static_cast<TTransfer*>(user);
    if (transfer->Client->m_abort)
        return 1;
    if (const TLimits& limits = *transfer->Limits; limits.DeadlineGrows) {
        const int64_t elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::steady_clock::now() - limits.Start)
                                      .count();
        // Example: a deadline of 300000 ms and 4096000 bytes moved add 4096000 * 1000 / 4096 =
        // 1000000 ms, so 1300000 ms are allowed. A line faster than the slow-line rate gains time
        // more quickly than it uses it.
        const int64_t allowedMs = limits.DeadlineMs + (dlnow + ulnow) * 1000 / kSlowLineBytesPerSecond;
        if (elapsedMs > allowedMs) {
            transfer->TimedOut = true;
            return 1;
        }
    }
    // Curl calls this often with an unchanged count; a report goes out when the count has grown.
    // Should curl rewind the body, the lower count stays unreported until it passes the old one.
    if (ulnow > transfer->Uploaded) {
        transfer->Uploaded = ulnow;
        if (*transfer->OnUpload)
            (*transfer->OnUpload)(ulnow);
    }
    return 0;
}

CURLcode THTTPClient::AddTrustedCertificates(CURL*, void* sslContext, void*)
{
    // Takes a copy under the settings lock, so a change of the certificates during the handshake
    // does not disturb the parsing. The certificates are added to the store curl has prepared and
    // do not replace it.
    const QByteArray pem = TrustedPem();
    if (pem.isEmpty())
        return CURLE_OK;
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
    // The memory BIO reads from the buffer of `pem` without copying it, so `pem` must live until
    // BIO_free.
    BIO* bio = BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size()));
    if (!bio)
        return CURLE_OUT_OF_MEMORY;
    // Reads one certificate after another until none can be parsed; those added before that point
    // stay. The store takes its own reference, so the one from the parser is freed in each round.
    while (X509* certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
        X509_STORE_add_cert(store, certificate); // a certificate already present is no error
        X509_free(certificate);
    }
    ERR_clear_error(); // the end of the PEM text reads as an error
    BIO_free(bio);
    return CURLE_OK;
}

// The connection of one request: the address, TLS always verified, the time-outs, the cookies,
// the proxy (or none, not even the environment's) and the user agent.
void THTTPClient::SetConnectionOptions(const QByteArray& url, const QByteArray& userAgent,
                                       const std::optional<TProxyParams>& proxy, const TLimits& limits)
{
    CURL* e = m_easy;
    // Drops all options of the previous request, such as its proxy or its body callbacks. Whatever
    // a request needs must therefore be set again here or in Perform; an option set once at
    // creation would be lost.
    curl_easy_reset(e);
    // ExplainFailure takes a non-empty buffer for curl's words on this request, so the text of an
    // earlier one must go.
    m_errorBuffer[0] = 0;
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, m_errorBuffer);
    // Curl copies string options, so the byte arrays need not outlive this call.
    curl_easy_setopt(e, CURLOPT_URL, url.constData());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps curl from using signals for its time-outs, which would not work with transfers on
    // several threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    // Each operation has its own connection, closed at its end.
    curl_easy_setopt(e, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
    // Execute follows redirects itself, since it has to check each target before anything is sent
    // there.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 8192L);
    // TLS 1.2 or newer, always verified, whatever SSL method the settings name.
    curl_easy_setopt(e, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, &THTTPClient::AddTrustedCertificates);
    // The read time-out: fail when less than one byte per second arrives for that long.
    const long timeoutMs = std::max(ReadTimeout, 1);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // This option counts whole seconds, so the milliseconds are rounded up: 1500 ms gives (1500 +
    // 999) / 1000 = 2 s.
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, std::max(1L, (timeoutMs + 999) / 1000));
    // The whole request's deadline: a server that sends a byte now and then passes the read
    // time-out for ever. A transfer of a file checks its growing deadline in Progress.
    if (!limits.DeadlineGrows) {
        const int64_t elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::steady_clock::now() - limits.Start)
                                      .count();
        // Gives the hop what is left of the operation's time: 300000 ms with 45000 already used
        // leaves 255000. The lower bound of 1 matters, because curl reads 0 as no time-out at all.
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<int64_t>(1, limits.DeadlineMs - elapsedMs)));
    }
    curl_easy_setopt(e, CURLOPT_SHARE, m_cookies->Handle());
    curl_easy_setopt(e, CURLOPT_COOKIEFILE, "");
    if (proxy) {
        curl_easy_setopt(e, CURLOPT_PROXY, proxy->Host.constData());
        curl_easy_setopt(e, CURLOPT_PROXYPORT, static_cast<long>(proxy->Port));
        curl_easy_setopt(e, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
        if (!proxy->User.isEmpty()) {
            curl_easy_setopt(e, CURLOPT_PROXYUSERNAME, proxy->User.constData());
            curl_easy_setopt(e, CURLOPT_PROXYPASSWORD, proxy->Password.constData());
        }
        if (proxy->BasicAuthentication)
            curl_easy_setopt(e, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
    } else {
        curl_easy_setopt(e, CURLOPT_PROXY, ""); // no proxy from the environment either
    }
    if (!userAgent.isEmpty())
        curl_easy_setopt(e, CURLOPT_USERAGENT, userAgent.constData());
}

// Drives the prepared transfer to its end or to an abort; the code, the status and any redirect.
THTTPClient::TOutcome THTTPClient::RunTransfer()
{
    CURL* e = m_easy;
    TOutcome outcome;
    curl_multi_add_handle(m_multi, e);
    int running = 1;
    bool aborted = false;
    while (running) {
        // Checked before each round, so an abort raised before the transfer began ends it without
        // any network work.
        if (m_abort) {
            aborted = true;
            break;
        }
        if (curl_multi_perform(m_multi, &running) != CURLM_OK)
            break;
        // The poll returns on network activity, on the wake-up from Abort, or after 1000 ms at the
        // latest. The upper limit makes curl run Progress regularly even when the server is
        // silent.
        if (running && curl_multi_poll(m_multi, nullptr, 0, 1000, nullptr) != CURLM_OK)
            break;
    }
    bool done = false;
    int queued = 0;
    // The result of the transfer comes through this queue; curl_multi_perform just tells whether
    // the driving itself worked.
    while (CURLMsg* message = curl_multi_info_read(m_multi, &queued)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == e) {
            outcome.Code = message->data.result;
            done = true;
        }
    }
    // An abort that arrives after the transfer has finished leaves its result alone: it counts if
    // it broke the loop or if no result was queued.
    if (aborted || (m_abort && !done)) {
        outcome.Code = CURLE_ABORTED_BY_CALLBACK;
        outcome.Error = "the transfer was broken off";
    } else if (!done) {
        outcome.Code = CURLE_RECV_ERROR;
        outcome.Error = "the transfer ended without a result";
    }
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &outcome.Status);
    // The string belongs to the handle, so it is copied before the handle is used again. It is set
    // because following redirects is switched off.
    char* redirect = nullptr;
    if (curl_easy_getinfo(e, CURLINFO_REDIRECT_URL, &redirect) == CURLE_OK && redirect)
        outcome.RedirectUrl = redirect;
    // The handle must leave the multi handle before the next hop can add it again. For a transfer
    // broken off midway this is also what stops it.
    curl_multi_remove_handle(m_multi, e);
    return outcome;
}

// The words of a failed transfer: the size limit, the time-outs, and curl's own words.
void THTTPClient::ExplainFailure(TOutcome& outcome, const TTransfer& transfer, const TLimits& limits) const
{
    outcome.StatusLine = transfer.StatusLine;
    // The flags come before curl's code: a refused answer would otherwise read as a failed write,
    // and a passed deadline as a transfer broken off by the callback.
    if (transfer.TooLarge) {
        outcome.Code = CURLE_FILESIZE_EXCEEDED;
        outcome.Error = "the answer is larger than " + QByteArray::number(static_cast<qlonglong>(limits.MaxBytes)) +
                        " bytes and was refused";
    } else if (transfer.TimedOut || outcome.Code == CURLE_OPERATION_TIMEDOUT) {
        const QByteArray detail = transfer.TimedOut ? QByteArray("the transfer was too slow")
                                  : m_errorBuffer[0] ? QByteArray(m_errorBuffer)
                                                     : QByteArray(curl_easy_strerror(outcome.Code));
        outcome.Code = CURLE_OPERATION_TIMEDOUT;
        outcome.Error = QByteArray(kNoAnswerInTime) + " (" + detail + ")";
    }
    // Words already chosen above or in RunTransfer are kept. The specific causes come first and
    // curl's own text last, where the error buffer is preferred to the general name of the code.
    if (outcome.Code != CURLE_OK && outcome.Error.isEmpty()) {
        if (outcome.Code == CURLE_GOT_NOTHING)
            outcome.Error = "the server closed the connection without an answer";
        else if (transfer.SinkFailed)
            outcome.Error = "the answer could not be stored";
        else if (outcome.Code == CURLE_ABORTED_BY_CALLBACK)
            outcome.Error = "the transfer was broken off";
        else
            outcome.Error = m_errorBuffer[0] ? QByteArray(m_errorBuffer) : QByteArray(curl_easy_strerror(outcome.Code));
    }
}

THTTPClient::TOutcome THTTPClient::Perform(const QByteArray& method, const QByteArray& url,
                                           const QByteArray& contentType, const QByteArray& userAgent,
                                           TRequestBody* body, const std::optional<TProxyParams>& proxy,
                                           QIODevice* sink, const std::function<void(int64_t)>& onUploadBegin,
                                           const std::function<void(int64_t)>& onUpload,
                                           const std::function<void(int64_t)>& onDownloadBegin,
                                           const std::function<void(int64_t)>& onDownload, const TLimits& limits)
{
    // Curl gets pointers to this record and, through it, to the caller's callbacks. They stay
    // valid because RunTransfer returns after the handle has let go of the transfer.
    TTransfer transfer;
    transfer.Client = this;
    transfer.Body = body;
    transfer.Sink = sink;
    transfer.OnUpload = &onUpload;
    transfer.OnDownloadBegin = &onDownloadBegin;
    transfer.OnDownload = &onDownload;
    transfer.Limits = &limits;

    CURL* e = m_easy;
    SetConnectionOptions(url, userAgent, proxy, limits);

    // A header name without a value removes the header curl would add. With it, curl could hold a
    // large post back while waiting for an interim answer that some servers do not send.
    curl_slist* headers = curl_slist_append(nullptr, "Expect:");
    if (!contentType.isEmpty())
        headers = curl_slist_append(headers, QByteArray("Content-Type: " + contentType).constData());
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers);

    if (method == "POST") {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        const curl_off_t size = body ? body->Size() : 0;
        // The exact size is announced up front. If the body then delivers less, because a file
        // shrank meanwhile, the transfer fails instead of passing as complete.
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, size);
        if (body) {
            // A redirected post sends the same body again, and the previous hop has left it at its
            // end.
            body->Seek(0);
            curl_easy_setopt(e, CURLOPT_READFUNCTION, &THTTPClient::ReadBody);
            curl_easy_setopt(e, CURLOPT_READDATA, &transfer);
            curl_easy_setopt(e, CURLOPT_SEEKFUNCTION, &THTTPClient::SeekBody);
            curl_easy_setopt(e, CURLOPT_SEEKDATA, &transfer);
        } else {
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, "");
        }
        if (onUploadBegin)
            onUploadBegin(size);
    } else {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &THTTPClient::WriteBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &THTTPClient::WriteHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &transfer);
    // Without this curl would not call Progress at all, and neither aborts within
    // curl_multi_perform, upload reports nor the growing deadline would work.
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &THTTPClient::Progress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &transfer);

    TOutcome outcome = RunTransfer();
    // Curl does not copy the header list, so it may be freed only now that the transfer is over.
    curl_slist_free_all(headers);

    ExplainFailure(outcome, transfer, limits);
    return outcome;
}

} // namespace ina_internal

using ina_internal::THTTPClient;

// A fixed set of clients, each given to one operation at a time. The lock guards the Busy flags
// and the list and is not held during a transfer, so taking, returning and aborting clients stay
// quick.
class THTTPClientPool {
public:
    THTTPClientPool(TINASSLMethod method, std::shared_ptr<TCookieShare> cookies) : m_sslMethod(method)
    {
        for (int i = 0; i < TINA::kPoolSize; ++i)
            m_clients.push_back(std::make_unique<THTTPClient>(cookies));
    }

    // The last idle client, marked busy; raises code 1 when all are busy.
    THTTPClient* GetHTTPClient()
    {
        std::unique_lock guard(m_lock);
        for (auto it = m_clients.rbegin(); it != m_clients.rend(); ++it) {
            THTTPClient* client = it->get();
            if (client->Busy)
                continue;
            client->Busy = true;
            // Clears an abort meant for the previous operation. This happens under the exclusive
            // lock, so an abort for the new one cannot come earlier and be wiped out.
            client->ResetAbort();
            client->RenewAfterTrustChange();
            client->ReadTimeout = GetINAReadTimeout();
            client->RequestTimeout = GetINARequestTimeout();
            return client;
        }
        // A full pool raises at once and does not wait for a client. Operations that lease one
        // must expect this exception in addition to transfer failures.
        throw EWOCException::CreateCode(kErrorGeneral, "INA.THTTPClientPool.GetHTTPClient",
                                        "max number of http connections (" + QByteArray::number(TINA::kPoolSize) +
                                            ") was reached");
    }

    void Release(THTTPClient* client)
    {
        std::unique_lock guard(m_lock);
        client->Busy = false;
    }

    void DisconnectAll()
    {
        // A shared lock is enough, since Busy is read and not changed. It keeps out GetHTTPClient
        // and Release meanwhile, so a client cannot pass to another operation, or have its handles
        // rebuilt, between the test and the abort.
        std::shared_lock guard(m_lock);
        for (auto& client : m_clients)
            if (client->Busy)
                client->Abort();
    }

    int BusyCount() const
    {
        std::shared_lock guard(m_lock);
        return static_cast<int>(
            std::count_if(m_clients.begin(), m_clients.end(), [](const auto& c) { return c->Busy; }));
    }

    TINASSLMethod SSLMethod() const { return m_sslMethod; }

private:
    mutable std::shared_mutex m_lock;
    std::vector<std::unique_ptr<THTTPClient>> m_clients;
    TINASSLMethod m_sslMethod;
};

// A client taken from a pool, given back (disconnected) when the lease ends. It keeps its
// pool alive when the proxy change replaced it meanwhile.
struct TINA::TLease {
    std::shared_ptr<THTTPClientPool> Pool;
    THTTPClient* Client = nullptr;

    TLease(std::shared_ptr<THTTPClientPool> pool, THTTPClient* client) : Pool(std::move(pool)), Client(client) {}
    // The moved-from lease loses its client, so the client is released once, by the lease that now
    // holds it.
    TLease(TLease&& other) noexcept : Pool(std::move(other.Pool)), Client(std::exchange(other.Client, nullptr)) {}
    TLease& operator=(TLease&&) = delete;
    ~TLease()
    {
        if (Client)
            Pool->Release(Client);
    }
};

// ---- TINA ----------------------------------------------------------------------------------

TINA::TINA(TRedirectEvent onRedirect) : OnRedirect(std::move(onRedirect))
{
    // The order matters: curl must be initialised before the share is created, and the share must
    // exist before the pool gives it to its clients.
    EnsureCurl();
    m_cookies = std::make_shared<TCookieShare>();
    ReplacePool();
}

TINA::~TINA() = default;

void TINA::ReplacePool()
{
    const TINASSLMethod method = GetINASSLMethod();
    LogMessage(QByteArray("INA: SSL method ") + SSLMethodName(method) + " requested, TLS 1.2 or newer is used");
    // The new pool is built before the state lock is taken, so other threads wait just for the
    // exchange of the pointers.
    auto pool = std::make_shared<THTTPClientPool>(method, std::static_pointer_cast<TCookieShare>(m_cookies));
    std::lock_guard guard(m_stateLock);
    // The old pool is remembered weakly: DisconnectAll can still reach its running transfers, but
    // its life ends with its last lease. Entries whose pool is gone are swept out at each
    // replacement.
    if (Pool)
        m_retiredPools.push_back(Pool);
    m_retiredPools.erase(std::remove_if(m_retiredPools.begin(), m_retiredPools.end(),
                                        [](const auto& weak) { return weak.expired(); }),
                         m_retiredPools.end());
    Pool = std::move(pool);
}

// Returns shared ownership, so the pool stays alive for the caller even if it is replaced a moment
// later.
std::shared_ptr<THTTPClientPool> TINA::CurrentPool() const
{
    std::lock_guard guard(m_stateLock);
    return Pool;
}

TINA::TLease TINA::GetHTTPClient()
{
    std::shared_ptr<THTTPClientPool> pool = CurrentPool();
    THTTPClient* client = pool->GetHTTPClient();
    return TLease(std::move(pool), client);
}

// The password comes before the login, and both have the same type, so swapped arguments would
// compile. An empty host or a port of 0 or less means no proxy. Running transfers keep the proxy
// they started with.
void TINA::SetProxy(const QByteArray& host, int32_t port, const QByteArray& password, const QByteArray& login)
{
    if (host.isEmpty() || port <= 0) {
        ClearProxy();
        return;
    }
    {
        std::lock_guard guard(m_stateLock);
        ProxyHost = host;
        ProxyPort = port;
        ProxyUser = login;
        ProxyPassword = password;
    }
    // The password is never written to the log.
    LogMessage("INA: proxy " + host + ":" + QByteArray::number(port) +
               (login.isEmpty() ? QByteArray() : " with user " + login));
    // Called after the state lock has been released, because ReplacePool takes that lock itself.
    ReplacePool();
}

void TINA::ClearProxy()
{
    {
        std::lock_guard guard(m_stateLock);
        ProxyHost.clear();
        ProxyPort = 0;
        ProxyUser.clear();
        ProxyPassword.clear();
    }
    ReplacePool();
}

bool TINA::HasProxy() const
{
    std::lock_guard guard(m_stateLock);
    return !ProxyHost.isEmpty() && ProxyPort > 0;
}

std::optional<TProxyParams> TINA::GetProxyParams() const
{
    // One lock covers all fields, so a request cannot combine the host of one proxy with the
    // password of another.
    std::lock_guard guard(m_stateLock);
    if (ProxyHost.isEmpty() || ProxyPort <= 0)
        return std::nullopt;
    TProxyParams params;
    params.Host = ProxyHost;
    params.Port = ProxyPort;
    params.User = ProxyUser;
    params.Password = ProxyPassword;
    params.BasicAuthentication = !ProxyUser.isEmpty();
    return params;
}

// Runs one operation from its first request to the last redirect and returns its outcome. Transfer
// failures and refused redirects come back as text in Failure and are not thrown, so the callers
// decide between an exception and false.
TINA::TExchangeResult TINA::Execute(TLease& lease, TExchange exchange, int maxRedirects, bool withRedirectHandler,
                                    std::optional<std::chrono::steady_clock::time_point> start)
{
    TExchangeResult result;
    ina_internal::TLimits limits;
    limits.MaxBytes = exchange.MaxBytes;
    limits.Start = start.value_or(std::chrono::steady_clock::now());
    limits.DeadlineMs = std::max(lease.Client->RequestTimeout, 1);
    limits.DeadlineGrows = exchange.DeadlineGrows;
    // A post carries the password, the session or the photos: only its own server gets them.
    const bool posted = exchange.Method == "POST";
    const QString origin = OriginOf(exchange.Url);
    for (int redirects = 0;; ++redirects) {
        const THTTPClient::TOutcome outcome = lease.Client->Perform(
            exchange.Method, exchange.Url, exchange.ContentType, exchange.UserAgent, exchange.Body, exchange.Proxy,
            exchange.Sink, exchange.OnUploadBegin, exchange.OnUpload, exchange.OnDownloadBegin, exchange.OnDownload,
            limits);
        result.CurlCode = outcome.Code;
        result.Status = outcome.Status;
        result.StatusLine = outcome.StatusLine;
        result.RedirectUrl = outcome.RedirectUrl;
        if (outcome.Code != CURLE_OK) {
            result.Failure = outcome.Error;
            return result;
        }
        const bool redirect = (outcome.Status == 301 || outcome.Status == 302 || outcome.Status == 303 ||
                               outcome.Status == 307 || outcome.Status == 308) &&
                              !outcome.RedirectUrl.isEmpty();
        if (!redirect)
            break;
        // With maxRedirects 1 the first redirect is followed (0 >= 1 is false) and a second one is
        // a failure (1 >= 1).
        if (redirects >= maxRedirects) {
            result.Failure = outcome.StatusLine + " (no further redirect is followed)";
            return result;
        }
        QByteArray dest = outcome.RedirectUrl;
        // A 303 asks for the result to be fetched with GET. After the other four codes a post
        // remains a post and its body is sent again.
        QByteArray method = outcome.Status == 303 ? QByteArray("GET") : exchange.Method;
        int numRedirect = redirects + 1;
        bool handled = true;
        if (withRedirectHandler && OnRedirect)
            OnRedirect(dest, numRedirect, handled, method);
        // A declined redirect keeps its 3xx status, so the check after the loop turns it into a
        // failure with the server's status line.
        if (!handled)
            break;
        // The address is examined after the handler has run, so one supplied by the handler has to
        // pass the same checks as one from the server.
        const QByteArray fromScheme = SchemeOf(exchange.Url);
        const QByteArray toScheme = SchemeOf(dest);
        if (toScheme != "http" && toScheme != "https") {
            result.Failure = "redirect to an unsupported address refused: " + LoggedAddress(dest);
            return result;
        }
        if (fromScheme == "https" && toScheme != "https") {
            result.Failure = "redirect from HTTPS to HTTP refused: " + LoggedAddress(dest);
            return result;
        }
        if (posted && OriginOf(dest) != origin) {
            result.Failure = "redirect of a post to another server refused: " + LoggedAddress(dest);
            return result;
        }
        // The GET that follows a post carries neither its body nor the type describing it.
        if (exchange.Method == "POST" && method != "POST") {
            exchange.Body = nullptr;
            exchange.ContentType.clear();
        }
        exchange.Url = dest;
        exchange.Method = method;
    }
    // Any 2xx is a success. Otherwise the server's own status line is the failure text; without
    // one, a 404 reads "HTTP status 404".
    if (result.Status < 200 || result.Status >= 300)
        result.Failure = result.StatusLine.isEmpty() ? "HTTP status " + QByteArray::number(result.Status)
                                                     : result.StatusLine;
    return result;
}

// The buffer comes back open and positioned at the start of the answer. If the post fails, the
// exception from PostStream passes through and the partial answer is freed.
std::unique_ptr<QBuffer> TINA::PostXML(const QByteArray& url, const QByteArray& body, const QByteArray& userAgent)
{
    QBuffer request;
    request.setData(body);
    request.open(QIODevice::ReadOnly);
    auto response = std::make_unique<QBuffer>();
    response->open(QIODevice::ReadWrite);
    PostStream(url, &request, userAgent, "text/xml", response.get());
    return response;
}

void TINA::PostStream(const QByteArray& url, QIODevice* request, const QByteArray& userAgent,
                      const QByteArray& contentType, QIODevice* response)
{
    // The client is leased before the wait at the gate. A waiting post thus occupies one of the
    // pool's clients, but DisconnectAll can reach it there and end the wait.
    TLease lease = GetHTTPClient();
    TRequestBody body;
    if (request) {
        // A seekable request is sent from its beginning wherever it stands; a sequential one from
        // its current point. Either is read into memory whole, so that it can be sent again.
        if (!request->isSequential())
            request->seek(0);
        body.AddBytes(request->readAll());
    }
    TExchange exchange;
    exchange.Method = "POST";
    exchange.Url = url;
    exchange.ContentType = contentType;
    exchange.UserAgent = userAgent;
    exchange.Body = &body;
    exchange.Proxy = GetProxyParams();
    exchange.Sink = response;
    TExchangeResult result;
    // The wait for the server's other posts counts against this post's deadline, and a break-off
    // of the transfers ends it.
    const QString origin = OriginOf(url);
    const auto waitStart = std::chrono::steady_clock::now();
    const int deadlineMs = std::max(lease.Client->RequestTimeout, 1);
    const bool entered = PostGates().Enter(origin, [&] {
        return lease.Client->Aborted()
            || std::chrono::steady_clock::now() - waitStart > std::chrono::milliseconds(deadlineMs);
    });
    if (!entered) {
        // The two reasons to give up are told apart by the abort flag, which stays set until the
        // client's next lease.
        result.Failure = lease.Client->Aborted() ? QByteArray("the transfer was broken off")
                                                 : QByteArray(kNoAnswerInTime) + " (another request to it is still running)";
        result.CurlCode = lease.Client->Aborted() ? CURLE_ABORTED_BY_CALLBACK : CURLE_OPERATION_TIMEDOUT;
    } else {
        try {
            result = Execute(lease, std::move(exchange), 1, true, waitStart);
        } catch (...) {
            // The gate must be left on the exception path too, or later posts to this server would
            // wait until their own deadlines.
            PostGates().Leave(origin);
            throw;
        }
        PostGates().Leave(origin);
    }
    // Done for failures as well, so a caller that catches the exception still finds the stream at
    // its start.
    if (response && !response->isSequential())
        response->seek(0);
    if (!result.Ok()) {
        LogMessage("INA: post to " + LoggedAddress(url) + " failed: " + result.Failure);
        throw EINAException(result.Failure, result.CurlCode, static_cast<int>(result.Status));
    }
}

std::unique_ptr<QBuffer> TINA::UploadFile(const TWOCUploadInfo& request)
{
    TLease lease = GetHTTPClient();
    {
        std::lock_guard guard(m_progressLock);
        // Must restart at 0 for each file: UploadWork keeps the highest count seen, and the
        // previous file's count would otherwise hide the new file's progress.
        m_fileBytesSent = 0;
        m_transferTotal = request.TotalBytes;
        BytesBefore = request.BytesBefore;
        FileName = request.FileName;
        FilesDone = request.FilesDone;
        FileNumber = request.FileNumber;
    }
    auto response = std::make_unique<QBuffer>();
    response->open(QIODevice::ReadWrite);
    TExchangeResult result;
    try {
        const QByteArray boundary = NewBoundary();
        TRequestBody body;
        QByteArray head;
        for (const auto& [name, value] : request.Fields)
            head += TextPart(boundary, name, value);
        // The server gets the bare file name without its folder. The text fields stand before the
        // file, so they arrive ahead of its content.
        head += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"filename\"; filename=\"" +
                QuotedParameter(QFileInfo(request.FileName).fileName().toUtf8()) + "\"\r\nContent-Type: " +
                (request.ContentType.isEmpty() ? QByteArray("application/octet-stream") : request.ContentType) +
                "\r\n\r\n";
        body.AddBytes(head);
        body.AddFile(request.FileName);
        // The line break ends the file's content, a small text part follows, and the boundary with
        // two more dashes closes the form. Head and tail count in the request size, so the bytes
        // sent come to more than the file holds.
        body.AddBytes("\r\n" + TextPart(boundary, "dummy", "eof") + "--" + boundary + "--\r\n");

        TExchange exchange;
        exchange.Method = "POST";
        exchange.Url = request.URL;
        exchange.ContentType = "multipart/form-data; boundary=" + boundary;
        exchange.Body = &body;
        exchange.Proxy = GetProxyParams();
        exchange.Sink = response.get();
        exchange.OnUploadBegin = [this](int64_t size) { UploadWorkBegin(size); };
        exchange.OnUpload = [this](int64_t sent) { UploadWork(sent); };
        exchange.DeadlineGrows = true;
        result = Execute(lease, std::move(exchange), 15, false);
    } catch (const EINAException& e) {
        // A file that cannot be opened takes the same way as a failed transfer: it is logged and
        // raised with the upload error code.
        result.Failure = e.Message();
    }
    if (!result.Ok()) {
        LogMessage("INA: upload to " + LoggedAddress(request.URL) + " failed: " + result.Failure);
        // The message names the file as the order names it: the folder is the program's own
        // temporary one and means nothing to the customer (the log above keeps the path).
        const QString name = QFileInfo(request.FileName).fileName();
        QByteArray failure = result.Failure;
        if (!request.FileName.isEmpty())
            failure.replace(request.FileName.toUtf8(), name.toUtf8());
        throw EWOCException::CreateCode(kErrorUploadFailed, "INA.TINA.UploadFile", failure, name);
    }
    response->seek(0);
    return response;
}

// Meant for answers that stay within the default size limit and the fixed deadline. Transfers that
// need more time for more bytes go through DownloadToFile.
bool TINA::DownloadFile(const QByteArray& url, QIODevice* target, bool quiet)
{
    return Download(url, target, quiet, kMaxINAAnswerBytes, false);
}

bool TINA::DownloadToFile(const QByteArray& url, const QString& fileName, bool quiet, int64_t maxBytes)
{
    if (url.isEmpty() || fileName.isEmpty())
        return false;
    const QString folder = QFileInfo(fileName).absolutePath();
    const QStorageInfo volume(folder);
    // The limit shrinks to the free space of the target volume, so a declared size that cannot fit
    // is refused before any of it is written. With a limit of 500 MB and 300 MB free, 300 MB
    // apply.
    if (volume.isValid() && volume.bytesAvailable() >= 0)
        maxBytes = std::min<int64_t>(maxBytes, volume.bytesAvailable());
    // QSaveFile writes to a temporary file and replaces the target in commit. A failed download
    // therefore leaves an existing file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        LogMessage("INA: download of " + LoggedAddress(url) + " failed: cannot write " + fileName.toUtf8());
        return false;
    }
    if (!Download(url, &file, quiet, maxBytes, true)) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        LogMessage("INA: download of " + LoggedAddress(url) + " failed: cannot write " + fileName.toUtf8());
        return false;
    }
    return true;
}

bool TINA::Download(const QByteArray& url, QIODevice* target, bool quiet, int64_t maxBytes, bool deadlineGrows)
{
    if (url.isEmpty() || !target)
        return false;
    // A full pool throws here and the exception reaches the caller, unlike the failures of the
    // transfer itself, which are returned as false.
    TLease lease = GetHTTPClient();
    TExchange exchange;
    exchange.Url = url;
    exchange.Proxy = GetProxyParams();
    exchange.Sink = target;
    exchange.MaxBytes = maxBytes;
    exchange.DeadlineGrows = deadlineGrows;
    // Progress reports made on the main thread also process pending events, so a download that is
    // not quiet can run other handlers before it returns. A quiet one does neither.
    if (!quiet) {
        exchange.OnDownloadBegin = [this](int64_t size) { DownloadWorkBegin(size); };
        exchange.OnDownload = [this](int64_t received) { DownloadWork(received); };
    }
    const TExchangeResult result = Execute(lease, std::move(exchange), 15, false);
    // Bytes that arrived before the failure stay in the target. DownloadToFile cancels its file
    // and DownloadToStream frees its buffer; a caller passing its own device must drop them
    // itself.
    if (!result.Ok()) {
        LogMessage("INA: download of " + LoggedAddress(url) + " failed: " + result.Failure);
        return false;
    }
    if (!target->isSequential())
        target->seek(0);
    return true;
}

std::unique_ptr<QBuffer> TINA::DownloadToStream(const QByteArray& url, bool quiet)
{
    auto stream = std::make_unique<QBuffer>();
    stream->open(QIODevice::ReadWrite);
    if (!DownloadFile(url, stream.get(), quiet))
        return nullptr;
    return stream;
}

// Tells whether a TCP connection can be opened; no HTTP request is sent. When a proxy is set, the
// proxy is tested in place of the given host. The call blocks its thread, for about three seconds
// at most while connecting.
bool TINA::ConnectTest(const QByteArray& host)
{
    QByteArray target;
    int32_t port = 80;
    if (const std::optional<TProxyParams> proxy = GetProxyParams()) {
        target = proxy->Host;
        port = proxy->Port;
    } else {
        {
            std::lock_guard guard(m_progressLock);
            m_connectTestHost = host;
        }
        target = host;
    }
    // A bare host name or address: nothing that would change the address it is put into.
    if (target.isEmpty() || target.contains('/') || target.contains('@') || target.contains('?') ||
        target.contains('#') || target.contains('\\') || target.contains(' '))
        return false;
    // The host of an order or update address may name its port ("lab:8443", "[::1]:8443"): the
    // server listens there, not on port 80.
    if (!GetProxyParams()) {
        // Finds the colon before the port. "lab:8443" has one colon, at 3, giving port 8443 and
        // target "lab". In "[::1]:8443" the bracket closes at 4, so the colon is expected at 5. A
        // bare "::1" has several colons and is taken as an address without a port.
        const qsizetype close = target.startsWith('[') ? target.indexOf(']') : -1;
        const qsizetype colon = target.startsWith('[') ? (close > 0 && target.size() > close + 1 ? close + 1 : -1)
                                                       : (target.count(':') == 1 ? target.indexOf(':') : -1);
        if (colon > 0) {
            if (target[colon] != ':')
                return false;
            bool numeric = false;
            const int named = target.mid(colon + 1).toInt(&numeric);
            if (!numeric || named < 1 || named > 65535)
                return false;
            port = named;
            target = target.left(colon);
        }
    }
    // A bare IPv6 address needs brackets, or its last group would be read as the port.
    if (target.contains(':') && !target.startsWith('['))
        target = '[' + target + ']';
    const QByteArray url = "http://" + target + ":" + QByteArray::number(port) + "/";
    // A handle of its own, outside the pool: the test works when all clients are busy, and
    // DisconnectAll does not reach it.
    CURL* e = curl_easy_init();
    if (!e)
        return false;
    curl_easy_setopt(e, CURLOPT_URL, url.constData());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(e, CURLOPT_CONNECT_ONLY, 1L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, 3000L);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PROXY, "");
    const bool connected = curl_easy_perform(e) == CURLE_OK;
    curl_easy_cleanup(e);
    return connected;
}

bool TINA::CheckURL(const QByteArray& url)
{
    if (url.isEmpty())
        return false;
    // Any exception, a full pool included, counts as unreachable, so this does not throw.
    try {
        TLease lease = GetHTTPClient();
        TExchange exchange;
        exchange.Url = url;
        exchange.ContentType = "text/xml";
        exchange.Proxy = GetProxyParams();
        exchange.Sink = nullptr; // only the status counts: the body is dropped as it comes
        const TExchangeResult result = Execute(lease, std::move(exchange), 1, false);
        // Stricter than Ok, which accepts any 2xx: an answer of 204 gives false here. One redirect
        // may lie in between.
        return result.Ok() && result.Status == 200;
    } catch (...) {
        return false;
    }
}

void TINA::DisconnectAll()
{
    // The pools are collected as shared pointers under the state lock and aborted after it is
    // released. They cannot vanish in between, and the state lock is not held while the pools' own
    // locks are taken.
    std::vector<std::shared_ptr<THTTPClientPool>> pools;
    {
        std::lock_guard guard(m_stateLock);
        pools.push_back(Pool);
        for (const auto& weak : m_retiredPools)
            if (auto pool = weak.lock())
                pools.push_back(std::move(pool));
    }
    // This marks and wakes the busy clients and returns without waiting. The operations then fail
    // on their own threads, while idle clients stay usable for the next request.
    for (const auto& pool : pools)
        pool->DisconnectAll();
}

void TINA::AbortTransfers()
{
    DisconnectAll();
}

void TINA::ResetProgress()
{
    std::lock_guard guard(m_progressLock);
    m_requestSize = 0;
    m_fileBytesSent = 0;
    m_transferTotal = 0;
}

void TINA::ResetTransferProgress()
{
    // Every operation has its own connection, released when it ends: only the counters
    // remain to clear.
    ResetProgress();
}

// The upload reports fill in the other fields of the record and leave these alone, so the counts
// go out with each later report until they are set again. The cancel handler is kept in the same
// way.
void TINA::SetUploadCallerCounts(uint32_t callerCount1, uint32_t callerCount2)
{
    std::lock_guard guard(m_progressLock);
    m_uploadProgress.CallerCount1 = callerCount1;
    m_uploadProgress.CallerCount2 = callerCount2;
}

void TINA::SetUploadCancelHandler(TNotifyEvent onCancel)
{
    std::lock_guard guard(m_progressLock);
    m_uploadProgress.OnCancel = std::move(onCancel);
}

TUploadProgressData TINA::UploadProgress() const
{
    std::lock_guard guard(m_progressLock);
    return m_uploadProgress;
}

uint64_t TINA::RequestSize() const
{
    std::lock_guard guard(m_progressLock);
    return m_requestSize;
}

uint64_t TINA::FileBytesSent() const
{
    std::lock_guard guard(m_progressLock);
    return m_fileBytesSent;
}

uint64_t TINA::TransferTotal() const
{
    std::lock_guard guard(m_progressLock);
    return m_transferTotal;
}

QByteArray TINA::ConnectTestHost() const
{
    std::lock_guard guard(m_progressLock);
    return m_connectTestHost;
}

// Counts the current pool alone; transfers still finishing on a replaced pool are left out.
int TINA::BusyClientCount() const
{
    return CurrentPool()->BusyCount();
}

// Runs once for each hop that posts the body. The count of sent bytes is not reset here, so a
// redirect that sends the file again does not throw the display back.
void TINA::UploadWorkBegin(int64_t expectedSize)
{
    TUploadProgressData record;
    {
        std::lock_guard guard(m_progressLock);
        m_requestSize = static_cast<uint64_t>(std::max<int64_t>(expectedSize, 0));
        const TUploadProgressFractions fractions =
            ComputeUploadProgress(m_requestSize, m_fileBytesSent, BytesBefore, m_transferTotal);
        m_uploadProgress.FileProgress = fractions.FileProgress;
        m_uploadProgress.TotalProgress = fractions.TotalProgress;
        m_uploadProgress.FileName = FileName;
        m_uploadProgress.TotalBytes = static_cast<uint32_t>(m_transferTotal);
        m_uploadProgress.FilesDone = FilesDone;
        m_uploadProgress.FileNumber = FileNumber;
        record = m_uploadProgress;
    }
    // Posted from a copy after the lock is released, so the progress lock is not held while the
    // message layer takes its own locks.
    PostUploadProgress(kUploadProgressUpdate, record);
}

void TINA::UploadWork(int64_t bytesSoFar)
{
    TUploadProgressData record;
    {
        std::lock_guard guard(m_progressLock);
        // The count can rise but not fall: if 800 bytes were reported and a repeated send starts
        // again at 100, it stays at 800 until the new count passes it.
        m_fileBytesSent = std::max(m_fileBytesSent, static_cast<uint64_t>(std::max<int64_t>(bytesSoFar, 0)));
        const TUploadProgressFractions fractions =
            ComputeUploadProgress(m_requestSize, m_fileBytesSent, BytesBefore, m_transferTotal);
        m_uploadProgress.FileProgress = fractions.FileProgress;
        m_uploadProgress.TotalProgress = fractions.TotalProgress;
        m_uploadProgress.FileName = FileName;
        m_uploadProgress.TotalBytes = static_cast<uint32_t>(m_transferTotal);
        m_uploadProgress.FilesDone = FilesDone;
        m_uploadProgress.FileNumber = FileNumber;
        record = m_uploadProgress;
    }
    PostUploadProgress(kUploadProgressUpdate, record);
}

void TINA::DownloadWorkBegin(int64_t expectedSize)
{
    {
        std::lock_guard guard(m_progressLock);
        // 0 stands for an unknown size; DownloadWork then sends no fractions and the display stays
        // at the 0 posted here.
        m_transferTotal = static_cast<uint64_t>(std::max<int64_t>(expectedSize, 0));
    }
    // This kind leaves the stored caption and cancel callback untouched, so the empty ones passed
    // here are ignored.
    PostAppProgress(kAppProgressTransfer, {}, {}, 0.0f);
}

void TINA::DownloadWork(int64_t bytesSoFar)
{
    uint64_t total = 0;
    {
        std::lock_guard guard(m_progressLock);
        total = m_transferTotal;
    }
    // Guards the division when the size is unknown. With a known total, 250 of 1000 bytes are
    // reported as 0.25.
    if (total != 0)
        PostAppProgress(kAppProgressTransfer, {}, {},
                        static_cast<float>(static_cast<double>(bytesSoFar) / static_cast<double>(total)));
}

// Created on first use, which also initialises curl, and shared by the whole process. The caller
// must not delete it.
TINA* GetINA()
{
    static TINA transport;
    return &transport;
}

bool CheckServerURL(const QByteArray& url)
{
    return GetINA()->CheckURL(url);
}

std::vector<TDialUpConnection> EnumDialUpConnections()
{
    // No remote-access service here: dial-up links, if any, belong to the system's network
    // management, not to this program.
    return {};
}

bool HangUpDialUpConnection(const TDialUpConnection&)
{
    return false;
}

void HangUpModemConnections()
{
    // With the empty list returned above the loop does nothing. The device type is compared
    // without regard to case.
    for (const TDialUpConnection& connection : EnumDialUpConnections())
        if (connection.DeviceType.compare("modem", Qt::CaseInsensitive) == 0)
            HangUpDialUpConnection(connection);
}

} // namespace woc
