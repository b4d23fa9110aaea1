// The connection module's libcurl code: the connection it hands out
// (modules/http/HttpModuleEntry.h).

#include "modules/http/HostHeader.h"
#include "modules/http/HttpModuleEntry.h"
#include "modules/http/HttpOutcome.h"
#include "platform/AppError.h"
#include "platform/HttpConnection.h"
#include "platform/HttpFailures.h"

#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Reply headers beyond this size end the request: no real reply comes near it.
constexpr qint64 kMaxHeaderBytes = 256 * 1024;
// A transfer slower than this over the idle time counts as stalled. A reply
// still on its way moves far faster, even on a poor line; a server dripping
// a byte every few seconds does not.
constexpr long kMinBytesPerSecond = 16;

void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Fills the derived headers and renders the list for libcurl, the cookies for
// the address last. An empty "Host:" first turns off libcurl's own Host line,
// so that ours keeps its place.
curl_slist *headerList(const HttpSettings &settings, const QByteArray &url, const QByteArray *body,
                       const QByteArray &cookies)
{
    curl_slist *list = curl_slist_append(nullptr, "Host:");
    for (const auto &[name, value] : settings.headers) {
        QByteArray line = name + ": ";
        if (value.isEmpty() && name.compare("Host", Qt::CaseInsensitive) == 0) {
            line += HostHeaderFor(url);
        } else if (value.isEmpty() && name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
            if (!body)
                continue;
            line += QByteArray::number(body->size());
        } else {
            line += value;
        }
        list = curl_slist_append(list, line.constData());
    }
    if (!cookies.isEmpty())
        list = curl_slist_append(list, QByteArray("Cookie: " + cookies).constData());
    if (body)
        list = curl_slist_append(list, "Expect:"); // the body goes at once, without asking first
    return list;
}

// libcurl's handles with their cookie store and connection cache: the
// connection the module hands out.
class CurlConnection final : public HttpConnection
{
public:
    CurlConnection();
    ~CurlConnection() override;

    void get(const HttpSettings &settings, const QByteArray &url, QByteArray &out,
             const std::atomic<bool> *stop) override;
    void post(const HttpSettings &settings, const QByteArray &url, const QByteArray &body, QByteArray &out,
              const std::atomic<bool> *stop) override;
    std::chrono::steady_clock::time_point lastRequestSent() const override;
    void abort() override;
    void wake() override;

private:
    struct Impl;
    void perform(const HttpSettings &settings, const QByteArray &url, const QByteArray *body, QByteArray &out,
                 const std::atomic<bool> *stop);
    std::unique_ptr<Impl> d;
};

} // namespace

// The module's entry (HttpEntryName): a new connection.
extern "C" __attribute__((visibility("default"))) HttpConnection *LexorviaHttpConnection()
{
    return new CurlConnection;
}

struct CurlConnection::Impl
{
    CURLM *multi = nullptr;
    CURL *easy = nullptr;
    std::atomic<bool> aborted{false};
    std::mutex wakeLock;     // guards multi against a wake-up while it is freed
    QByteArray systemCaFile; // the trust store libcurl uses by default
    QByteArray systemCaPath;
    // The cookies of the run. It belongs to no thread: whichever thread runs
    // the request uses it, and requests come one at a time.
    std::unique_ptr<QNetworkCookieJar> cookieJar;

    // State of the request under way.
    QByteArray *out = nullptr;
    qint64 received = 0;
    qint64 limit = 0;
    bool tooLarge = false;
    qint64 headerBytes = 0;
    bool headersTooLarge = false;
    bool headersComplete = false; // the blank line after the last reply's headers came
    Clock::time_point lastByte;   // the last sign of life: a byte sent or received
    curl_off_t sentSoFar = 0;
    curl_off_t receivedSoFar = 0;
    qint64 lastQueued = 0;
    // The sockets of the open connections (the one in use and those kept).
    QList<curl_socket_t> sockets;
    QByteArray statusLine;
    QList<QByteArray> setCookies; // of the last reply
    // When the last request that got its connection open began to send.
    std::atomic<Clock::rep> sentAt{Clock::time_point().time_since_epoch().count()};
    char errorText[CURL_ERROR_SIZE] = {};

    static size_t onBody(char *data, size_t size, size_t count, void *self)
    {
        auto *d = static_cast<Impl *>(self);
        const size_t bytes = size * count;
        d->lastByte = Clock::now();
        d->received += qint64(bytes);
        if (d->received > d->limit) {
            d->tooLarge = true;
            return 0; // ends the transfer
        }
        d->out->append(data, qsizetype(bytes));
        return bytes;
    }

    static size_t onHeader(char *data, size_t size, size_t count, void *self)
    {
        auto *d = static_cast<Impl *>(self);
        const size_t bytes = size * count;
        d->lastByte = Clock::now();
        d->headerBytes += qint64(bytes);
        if (d->headerBytes > kMaxHeaderBytes) {
            d->headersTooLarge = true;
            return 0; // ends the transfer
        }
        QByteArray line(data, qsizetype(bytes));
        if (line.endsWith('\n'))
            line.chop(line.endsWith("\r\n") ? 2 : 1);
        if (line.startsWith("HTTP/")) {
            // A new reply (an interim one, a proxy's, or the answer); the last
            // one is the answer to the request. Its line stays as it came.
            d->statusLine = line;
            d->headersComplete = false;
            d->setCookies.clear();
        } else if (line.isEmpty()) {
            d->headersComplete = true;
        } else if (line.size() > 11 && qstrnicmp(line.constData(), "Set-Cookie:", 11) == 0) {
            d->setCookies.append(line.mid(11).trimmed());
        }
        return bytes;
    }

    static int onSocketOpened(void *self, curl_socket_t socket, curlsocktype purpose)
    {
        if (purpose == CURLSOCKTYPE_IPCXN)
            static_cast<Impl *>(self)->sockets.append(socket);
        return CURL_SOCKOPT_OK;
    }

    static int onSocketClosing(void *self, curl_socket_t socket)
    {
        static_cast<Impl *>(self)->sockets.removeAll(socket);
        return ::close(socket);
    }

    // The bytes handed to the system that the peer has not yet taken, on all
    // open connections (those not in use hold none). When this changes, the
    // body is still leaving, even after the library has handed over its last
    // byte.
    qint64 bytesLeavingSockets() const
    {
        qint64 total = 0;
        for (const curl_socket_t socket : sockets) {
            int queued = 0;
            if (::ioctl(socket, SIOCOUTQ, &queued) == 0)
                total += queued;
        }
        return total;
    }

    // Progress either way is a sign of life: a large body that a slow server
    // takes in is not a stall.
    static int onProgress(void *self, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent)
    {
        auto *d = static_cast<Impl *>(self);
        if (sent != d->sentSoFar || received != d->receivedSoFar) {
            d->sentSoFar = sent;
            d->receivedSoFar = received;
            d->lastByte = Clock::now();
        }
        return 0;
    }

    // Clears the state of the previous request for one whose body goes to `out`.
    void begin(const HttpSettings &settings, QByteArray &target);
    // The cookies of the store for an address, as the value of a Cookie header.
    QByteArray cookiesFor(const QUrl &target) const;
    // Sets every option a request depends on anew, so nothing of the previous
    // request carries over but the cookies and the open connections. The
    // library copies the strings; `headers` and `body` must outlive the transfer.
    void setOptions(const HttpSettings &settings, const QByteArray &url, const QByteArray *body, curl_slist *headers);
    // The part of the options that says how the server is reached: the proxy
    // and the trust store.
    void setProxyAndTrust(const HttpSettings &settings);
    // Runs the transfer until it ends, is aborted (abort(), or `stop` set) or
    // stalls for the idle time, and takes the handle off the multi handle again.
    HttpOutcome transfer(const HttpSettings &settings, const std::atomic<bool> *stop);
    bool stopped(const std::atomic<bool> *stop) const { return aborted || (stop && *stop); }
    // Keeps the cookies of the last reply when it came from the service.
    void keepCookies(const HttpOutcome &outcome, const QUrl &target);
};

CurlConnection::CurlConnection() : d(std::make_unique<Impl>())
{
    initCurlOnce();
    d->multi = curl_multi_init();
    d->easy = curl_easy_init();
    d->cookieJar = std::make_unique<QNetworkCookieJar>();
    d->cookieJar->moveToThread(nullptr);
    if (!d->easy)
        return;
    curl_easy_setopt(d->easy, CURLOPT_SOCKOPTFUNCTION, &Impl::onSocketOpened);
    curl_easy_setopt(d->easy, CURLOPT_SOCKOPTDATA, d.get());
    curl_easy_setopt(d->easy, CURLOPT_CLOSESOCKETFUNCTION, &Impl::onSocketClosing);
    curl_easy_setopt(d->easy, CURLOPT_CLOSESOCKETDATA, d.get());
    char *path = nullptr;
    if (curl_easy_getinfo(d->easy, CURLINFO_CAINFO, &path) == CURLE_OK && path)
        d->systemCaFile = path;
    path = nullptr;
    if (curl_easy_getinfo(d->easy, CURLINFO_CAPATH, &path) == CURLE_OK && path)
        d->systemCaPath = path;
}

CurlConnection::~CurlConnection()
{
    std::lock_guard<std::mutex> guard(d->wakeLock);
    curl_easy_cleanup(d->easy);
    curl_multi_cleanup(d->multi);
    d->multi = nullptr;
}

void CurlConnection::abort()
{
    d->aborted = true;
    std::lock_guard<std::mutex> guard(d->wakeLock);
    if (d->multi)
        curl_multi_wakeup(d->multi);
}

void CurlConnection::wake()
{
    std::lock_guard<std::mutex> guard(d->wakeLock);
    if (d->multi)
        curl_multi_wakeup(d->multi);
}

void CurlConnection::get(const HttpSettings &settings, const QByteArray &url, QByteArray &out,
                         const std::atomic<bool> *stop)
{
    perform(settings, url, nullptr, out, stop);
}

void CurlConnection::post(const HttpSettings &settings, const QByteArray &url, const QByteArray &body, QByteArray &out,
                          const std::atomic<bool> *stop)
{
    perform(settings, url, &body, out, stop);
}

void CurlConnection::Impl::begin(const HttpSettings &settings, QByteArray &target)
{
    out = &target;
    received = 0;
    limit = settings.maxReplyBytes;
    tooLarge = false;
    headerBytes = 0;
    headersTooLarge = false;
    headersComplete = false;
    sentSoFar = 0;
    receivedSoFar = 0;
    lastQueued = bytesLeavingSockets();
    statusLine.clear();
    setCookies.clear();
    errorText[0] = 0;
}

QByteArray CurlConnection::Impl::cookiesFor(const QUrl &target) const
{
    QByteArray cookies;
    for (const QNetworkCookie &cookie : cookieJar->cookiesForUrl(target)) {
        if (!cookies.isEmpty())
            cookies += "; ";
        cookies += cookie.toRawForm(QNetworkCookie::NameAndValueOnly);
    }
    return cookies;
}

void CurlConnection::Impl::setOptions(const HttpSettings &settings, const QByteArray &url, const QByteArray *body,
                                      curl_slist *headers)
{
    curl_easy_setopt(easy, CURLOPT_URL, url.constData());
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Impl::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Impl::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Impl::onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(settings.connectTimeoutMs));
    // However the bytes come, a request ends within its total limit, and a
    // trickle too slow to be a reply on its way ends after the idle time.
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(settings.totalTimeoutMs));
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, kMinBytesPerSecond);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, long(std::max(1, (settings.idleTimeoutMs + 999) / 1000)));
#if LIBCURL_VERSION_NUM >= 0x075700
    // A name lookup runs on a thread of the library's own. Without this, an
    // abort or a time-out waits until the lookup ends, however long the name
    // server takes; with it, the lookup is left to end by itself.
    curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
#endif
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    if (body) {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body->size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body->constData());
    } else {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }
    setProxyAndTrust(settings);
}

void CurlConnection::Impl::setProxyAndTrust(const HttpSettings &settings)
{
    const QByteArray proxy = settings.proxyServer.toUtf8();
    const QByteArray proxyUser = settings.proxyUserName.toUtf8();
    const QByteArray proxyPassword = settings.proxyPassword.toUtf8();
    const QByteArray caFile = settings.caFile.toLocal8Bit();
    // The proxy is only what the settings say: an empty one means a direct
    // connection, whatever the environment holds (its exceptions included).
    // Credentials go only in answer to the proxy's challenge.
    curl_easy_setopt(easy, CURLOPT_PROXY, proxy.constData());
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "");
    curl_easy_setopt(easy, CURLOPT_PROXYPORT, long(settings.proxyPort));
    curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, proxyUser.constData());
    curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, proxyPassword.constData());
    curl_easy_setopt(easy, CURLOPT_PROXYAUTH, long(CURLAUTH_ANY));
    // The user's text goes only to a server that proves who it is.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    if (caFile.isEmpty()) {
        curl_easy_setopt(easy, CURLOPT_CAINFO, systemCaFile.isEmpty() ? nullptr : systemCaFile.constData());
        curl_easy_setopt(easy, CURLOPT_CAPATH, systemCaPath.isEmpty() ? nullptr : systemCaPath.constData());
    } else {
        curl_easy_setopt(easy, CURLOPT_CAINFO, caFile.constData());
        curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
    }
}

HttpOutcome CurlConnection::Impl::transfer(const HttpSettings &settings, const std::atomic<bool> *stop)
{
    HttpOutcome outcome;
    const Clock::time_point started = Clock::now();
    curl_multi_add_handle(multi, easy);
    lastByte = started;
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK)
            break;
        if (running == 0)
            break;
        if (stopped(stop))
            break;
        const qint64 queued = bytesLeavingSockets();
        if (queued != lastQueued) {
            lastQueued = queued;
            lastByte = Clock::now();
        }
        if (Clock::now() - lastByte > std::chrono::milliseconds(settings.idleTimeoutMs)) {
            outcome.idleTimedOut = true;
            break;
        }
        curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
    int queued = 0;
    while (CURLMsg *message = curl_multi_info_read(multi, &queued)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
            outcome.result = message->data.result;
            outcome.finished = true;
        }
    }
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &outcome.status);
    curl_easy_getinfo(easy, CURLINFO_HTTP_CONNECTCODE, &outcome.connectStatus);
    curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &outcome.osErrno);
    // The request began to go out once its connection was open: a spacing
    // between requests counts from there, not from the time spent connecting.
    curl_off_t beforeSending = 0;
    if (curl_easy_getinfo(easy, CURLINFO_PRETRANSFER_TIME_T, &beforeSending) == CURLE_OK && beforeSending > 0) {
        const Clock::time_point sent = started + std::chrono::microseconds(beforeSending);
        sentAt = std::chrono::time_point_cast<Clock::duration>(sent).time_since_epoch().count();
    }
    curl_multi_remove_handle(multi, easy);
    curl_easy_getinfo(easy, CURLINFO_REQUEST_SIZE, &outcome.requestSize);
    outcome.headersComplete = headersComplete;
    outcome.headersTooLarge = headersTooLarge;
    outcome.replyTooLarge = tooLarge;
    outcome.statusLine = statusLine;
    outcome.errorText = QByteArray(errorText);
    return outcome;
}

void CurlConnection::Impl::keepCookies(const HttpOutcome &outcome, const QUrl &target)
{
    // Cookies come from the service only, not from a proxy's own answers.
    if (outcome.headersComplete && outcome.status != 407 && outcome.connectStatus < 300 && !setCookies.isEmpty()) {
        QList<QNetworkCookie> cookies;
        for (const QByteArray &value : std::as_const(setCookies))
            cookies += QNetworkCookie::parseCookies(value);
        cookieJar->setCookiesFromUrl(cookies, target);
    }
}

std::chrono::steady_clock::time_point CurlConnection::lastRequestSent() const
{
    return Clock::time_point(Clock::duration(d->sentAt.load()));
}

void CurlConnection::perform(const HttpSettings &settings, const QByteArray &url, const QByteArray *body,
                             QByteArray &out, const std::atomic<bool> *stop)
{
    if (d->stopped(stop))
        throw AppError(QString::fromLatin1(HttpFailure::Aborted));
    if (!d->multi || !d->easy)
        throw AppError(QString::fromLatin1(HttpFailure::NotStarted));

    const qsizetype before = out.size();
    d->begin(settings, out);
    const QUrl target = QUrl::fromEncoded(url);
    curl_slist *headers = headerList(settings, url, body, d->cookiesFor(target));
    d->setOptions(settings, url, body, headers);
    HttpOutcome outcome = d->transfer(settings, stop);
    curl_easy_setopt(d->easy, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headers);
    d->out = nullptr;
    d->keepCookies(outcome, target);

    outcome.aborted = d->stopped(stop);
    const HttpFailureText failure = HttpFailureFor(outcome);
    if (failure.status != 0) {
        // The server answered with an error status: what it said comes with
        // the failure, not in the reply.
        QByteArray said = out.mid(before);
        out.truncate(before);
        throw HttpStatusError(failure.text, int(failure.status), std::move(said));
    }
    if (failure.dropBody)
        out.clear();
    if (!failure.text.isEmpty())
        throw AppError(failure.text);
}
