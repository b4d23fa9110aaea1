#pragma once

#include "platform/AppError.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <atomic>
#include <chrono>
#include <utility>

// What the program and the connection module (modules/http/) share: the
// settings a request starts from, the connection's interface and its failure
// for an error status. The module implements HttpConnection; the program's
// client (platform/HttpClient.h) hands one out.

// What a request starts from: the headers, the proxy, the trust store and the
// waiting limits. A request copies these when it starts, so a change made
// while it is under way reaches the next request only.
struct HttpSettings
{
    // Request headers in the order they are sent. "Host" and "Content-Length"
    // with an empty value stand for the values the client derives when it
    // sends (the address's host, the body's length; no Content-Length without
    // a body). The connection adds "Cookie" after them when its cookie store
    // holds cookies for the address.
    QList<QPair<QByteArray, QByteArray>> headers;

    QString proxyServer; // empty: connect directly
    int proxyPort = 0;
    QString proxyUserName;
    QString proxyPassword;

    QString caFile;               // certificates to trust; empty: the system's
    int connectTimeoutMs = 20000; // giving up on a connection attempt
    int idleTimeoutMs = 30000;    // giving up when nothing is sent or received for so long, or when
                                  // the transfer runs slower than a few bytes a second over that time
    int totalTimeoutMs = 120000;  // giving up on a request this long after its start, whatever arrives
    // A reply longer than this is refused. The service takes at most 5,000
    // characters a request; its reply holds each segment's translation and
    // source, JSON-escaped (up to 6 bytes a character: \u003c), the
    // translation at most a few times the source, and some 100 bytes more a
    // segment (at most one segment per 2 characters): about 400 KB. 4 MiB
    // leaves ten times that. Requests of more characters need it in
    // proportion (the translation sets it from its own limit).
    qint64 maxReplyBytes = qint64(4) << 20;
};

// The failure of a request that the server answered with an error or
// redirect status: the text is the reply's status line as received (as for
// every such failure, see HttpConnection::get), and the status and the body
// the server sent with it come along, for a caller that looks at why it was
// refused.
class HttpStatusError : public AppError
{
public:
    HttpStatusError(const QString &statusLine, int status, QByteArray body)
        : AppError(statusLine), m_status(status), m_body(std::move(body))
    {}
    int status() const noexcept { return m_status; }
    const QByteArray &body() const noexcept { return m_body; }

private:
    int m_status;
    QByteArray m_body;
};

// The open side of the client: its cookie store and its open connections.
// Shared by the client and the request under way, so either may go first.
//
// The code behind it (libcurl with the TLS libraries, and the cookie store)
// is the connection module, lexorvia-http.so beside the program
// (modules/http/, loaded by platform/HttpModule.h) at the first request: a
// start that sends nothing loads none of it. The program reaches that code
// only through these virtual functions.
class HttpConnection
{
public:
    virtual ~HttpConnection() = default;

    HttpConnection(const HttpConnection &) = delete;
    HttpConnection &operator=(const HttpConnection &) = delete;

    // Sends a GET (no body) or a POST of the body and appends the reply body
    // to `out`. Throws AppError with the failure text when it fails (the texts
    // are named in platform/HttpFailures.h, the rules in HttpFailureFor): a socket
    // error as "Socket Error # N" CR LF description, a time-out (connection,
    // stall or the total limit) as "Socket Error # 10060" CR LF "Connection
    // timed out.", a close before the reply was complete (its headers
    // included) as "Connection Closed Gracefully.", reply headers beyond
    // 256 KiB as "Reply headers too large.", an error or redirect status as
    // its status line as received without its line end
    // ("HTTP/1.1 403 Forbidden", thrown as HttpStatusError with the reply's
    // status and body, which then are not in `out`); bytes of the body that arrived before a
    // connection failure stay in `out`. Cookies the replies set are kept for
    // the connection's life and sent back where they belong. When the
    // connection module cannot be loaded, throws HttpModule::load()'s text.
    //
    // `stop`, when given, ends this request alone: once it holds true the
    // request fails as an aborted one does (HttpFailure::Aborted), whether it
    // was set before the request started or while it runs. The flag is the
    // caller's; setting it does not reach the connection's later requests.
    virtual void get(const HttpSettings &settings, const QByteArray &url, QByteArray &out,
                     const std::atomic<bool> *stop = nullptr) = 0;
    virtual void post(const HttpSettings &settings, const QByteArray &url, const QByteArray &body, QByteArray &out,
                      const std::atomic<bool> *stop = nullptr) = 0;

    // When the last request whose connection was open (the proxy's tunnel and
    // TLS included) began to send, on the steady clock; the clock's epoch
    // while none has. A request that never got so far leaves it as it was.
    // For the thread that ran the requests.
    virtual std::chrono::steady_clock::time_point lastRequestSent() const = 0;

    // Ends the request under way (from any thread) and refuses new ones.
    virtual void abort() = 0;
    // Makes the request under way look at its stop flag at once instead of
    // at its next sign of network activity; from any thread. Call it after
    // setting the flag.
    virtual void wake() = 0;

protected:
    HttpConnection() = default;
};
