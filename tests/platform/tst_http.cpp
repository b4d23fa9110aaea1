// The HTTP client and its connection module: the request on the wire and every failure of the transport.

#include "modules/http/HostHeader.h"
#include "modules/http/HttpOutcome.h"
#include "platform/AppError.h"
#include "platform/HttpClient.h"
#include "support/TestProxy.h"
#include "support/TestServer.h"
#include "translate/Request.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <netdb.h>
#include <thread>

// The name "slow-lookup.test" takes this long to look up, like a name server
// that answers late, and then stands for 127.0.0.1. The program exports this
// function, so libcurl's resolver calls it in place of the C library's.
constexpr int SlowLookupMs = 3000;

// Stands in for the C library's name lookup for the whole test process. Only the name
// "slow-lookup.test" is delayed and redirected to loopback. Every other call, and the service,
// hints and result pointer of every call, go unchanged to the next definition found after this
// program.
extern "C" int getaddrinfo(const char *node, const char *service, const struct addrinfo *hints,
                           struct addrinfo **result)
{
    using Lookup = int (*)(const char *, const char *, const struct addrinfo *, struct addrinfo **);
    // A function-local static is set up once, on the first call, even when several threads make
    // that first call at once, so dlsym runs a single time.
    static const auto next = reinterpret_cast<Lookup>(::dlsym(RTLD_NEXT, "getaddrinfo"));
    // The node may be null when only a service is looked up, so it is tested before strcmp.
    if (node && std::strcmp(node, "slow-lookup.test") == 0) {
        // The delay blocks the calling thread. slowNameLookup requires its request to end in under
        // half of this time, so a request must not wait for the lookup to finish.
        std::this_thread::sleep_for(std::chrono::milliseconds(SlowLookupMs));
        node = "127.0.0.1";
    }
    return next(node, service, hints, result);
}

// Registering these types lets QTest::addColumn and QFETCH store them in data rows. The failures
// and failureForOutcome tables depend on this.
Q_DECLARE_METATYPE(TestServer::Reply)
Q_DECLARE_METATYPE(HttpOutcome)

// The request on the wire and the failures of the transport, against the
// local server and proxy.
class TestHttp : public QObject
{
    Q_OBJECT

    // What a translation request to `base` starts from: the client's
    // settings with the service's headers, as the translation prepares them.
    static HttpSettings prepared(const HttpClient &http, const QString &base)
    {
        // Only this local copy is changed, so the headers added for one base URL do not stay in
        // the client's own settings.
        HttpSettings settings = http.settings();
        // This must run before the request is sent. Headers that the byte-exact tests expect, such
        // as the Referer equal to the base URL, come from this step.
        ConfigureRequest(settings, base);
        return settings;
    }

    // Sends the translation request for a text and returns the reply body;
    // a failure comes back as its text in `failure`.
    static QByteArray translate(HttpClient &http, const QString &base, const QString &text, QString *failure = nullptr,
                                bool english = true)
    {
        // With `english` set, the request goes from "en" to "vi". Otherwise it is reversed, which
        // is why postRequestBytes expects "sl=vi&tl=en" in the body.
        const HttpSettings settings = prepared(http, base);
        const TranslationRequest request =
            BuildTranslationRequest(base, text, english ? "en" : "vi", english ? "vi" : "en");
        QByteArray out;
        try {
            // BuildTranslationRequest chooses the method. In these tests the two-letter "hi" goes
            // as a GET with q in the query, while texts of 1994 and 2000 characters go as a POST
            // with the fields in the body.
            if (request.post)
                http.connection()->post(settings, request.url, request.body, out);
            else
                http.connection()->get(settings, request.url, out);
            // The text is cleared on success, so a caller that reuses one QString across requests,
            // as failures() does with `got`, sees an empty text after a good request.
            if (failure)
                failure->clear();
        } catch (const AppError &e) {
            // Without a `failure` pointer an error only prints a warning and the test goes on.
            // Tests that expect a failure must therefore pass a pointer and compare it.
            if (!failure)
                qWarning("unexpected failure: %s", e.what());
            else
                *failure = e.text();
        }
        // After a failure, `out` still holds whatever the connection wrote before it threw. The
        // "closed early" row relies on this to see a partial body.
        return out;
    }

private slots:
    void getRequestBytes();
    void postRequestBytes();
    // Each *_data slot fills a table, and QtTest runs the slot of the same name once for each row,
    // with QFETCH reading that row's columns.
    void hostHeader_data();
    void hostHeader();
    void cookiesAndOneConnection();
    void cookieStore_data();
    void cookieStore();
    void failures_data();
    void failures();
    void failureForOutcome_data();
    void failureForOutcome();
    void refused();
    void stalledServerTimesOut();
    void defaultLimits();
    void slowReaderIsNotAStall_data();
    void slowReaderIsNotAStall();
    void tricklingServerEndsInTime_data();
    void tricklingServerEndsInTime();
    void abortEndsAStalledRequest();
    void stopFlagEndsThatRequestOnly();
    void abortBeforeTheFirstRequest();
    void slowNameLookup_data();
    void slowNameLookup();
    void httpsVerification_data();
    void httpsVerification();
    void proxyAsksForCredentials_data();
    void proxyAsksForCredentials();
    void proxyCookiesAreNotKept_data();
    void proxyCookiesAreNotKept();
    void environmentProxyVariables_data();
    void environmentProxyVariables();
};

void TestHttp::getRequestBytes()
{
    // The local server records each request exactly as it arrived, so the tests can compare the
    // bytes on the wire.
    TestServer server;
    server.enqueue(TestServer::Reply::text("[[[\"chào\",\"hi\"]]]"));
    HttpClient http;
    // The reply body comes back byte for byte, UTF-8 included, with no decoding by the client.
    QCOMPARE(translate(http, server.baseUrl(), "hi"), QByteArray("[[[\"chào\",\"hi\"]]]"));

    // The port is not a default one, so the Host header must carry it.
    const QByteArray host = "127.0.0.1:" + QByteArray::number(server.port());
    // The whole request is compared byte by byte, so header order, the letter case of
    // "Cache-control", Content-Type on a GET and the absence of Content-Length all matter. A
    // change to the headers or their order fails here.
    const QByteArray expected = "GET /translate_a/single?client=gtx&sl=en&tl=vi&dt=t&q=hi HTTP/1.1\r\n"
                                "Connection: keep-alive\r\n"
                                "Content-Type: application/x-www-form-urlencoded\r\n"
                                "Cache-control: no-cache\r\n"
                                "Pragma: no-cache\r\n"
                                "Host: "
                                + host
                                + "\r\n"
                                  "Accept: */*\r\n"
                                  "Accept-Language: en\r\n"
                                  "Referer: "
                                + server.baseUrl().toLatin1()
                                + "\r\n"
                                  "User-Agent: "
                                + QByteArray(UserAgent)
                                + "\r\n"
                                  "\r\n";
    QCOMPARE(server.lastRequest(), expected);
}

void TestHttp::postRequestBytes()
{
    TestServer server;
    HttpClient http;
    // 1990 'b' characters plus " & ~" make 1994 characters. That is long enough to be sent as a
    // POST and exercises the escaping of the space, '&' and '~'.
    const QString text = QString(1990, u'b') + " & ~";
    // The result is ignored, since only the bytes the server received are checked. With no failure
    // pointer, any error just prints a warning.
    translate(http, server.baseUrl(), text, nullptr, false);
    // In the body, a space becomes '+', '&' becomes %26 and '~' becomes %7E. The fields come in
    // the order client, dt, q, sl, tl, which differs from the GET query's order. The length is 18
    // + 1990 + 8 + 12 = 2028 bytes.
    const QByteArray body = "client=gtx&dt=t&q=" + QByteArray(1990, 'b') + "+%26+%7E&sl=vi&tl=en";
    const QByteArray host = "127.0.0.1:" + QByteArray::number(server.port());
    // On a POST, Content-Length goes between Content-Type and Cache-control, and the body follows
    // the blank line with nothing after it.
    const QByteArray expected = "POST /translate_a/single HTTP/1.1\r\n"
                                "Connection: keep-alive\r\n"
                                "Content-Type: application/x-www-form-urlencoded\r\n"
                                "Content-Length: "
                                + QByteArray::number(body.size())
                                + "\r\n"
                                  "Cache-control: no-cache\r\n"
                                  "Pragma: no-cache\r\n"
                                  "Host: "
                                + host
                                + "\r\n"
                                  "Accept: */*\r\n"
                                  "Accept-Language: en\r\n"
                                  "Referer: "
                                + server.baseUrl().toLatin1()
                                + "\r\n"
                                  "User-Agent: "
                                + QByteArray(UserAgent)
                                + "\r\n"
                                  "\r\n"
                                + body;
    QCOMPARE(server.lastRequest(), expected);
}

void TestHttp::hostHeader_data()
{
    QTest::addColumn<QByteArray>("url");
    QTest::addColumn<QByteArray>("host");
    // The rows show that a default port is left out, a non-default port is kept, IPv6 literals
    // keep their brackets with or without a port, and a percent-encoded non-ASCII name is sent in
    // its ASCII "xn--" form.
    QTest::newRow("name") << QByteArray("https://translate.googleapis.com/translate_a/single")
                          << QByteArray("translate.googleapis.com");
    QTest::newRow("name and port") << QByteArray("http://proxy.lan:8080/x") << QByteArray("proxy.lan:8080");
    QTest::newRow("IPv4 and port") << QByteArray("http://127.0.0.1:5000/") << QByteArray("127.0.0.1:5000");
    QTest::newRow("IPv6") << QByteArray("https://[2001:db8::1]/x") << QByteArray("[2001:db8::1]");
    QTest::newRow("IPv6 and port") << QByteArray("http://[::1]:8080/x") << QByteArray("[::1]:8080");
    QTest::newRow("international name") << QByteArray("https://b%C3%BCcher.example/")
                                        << QByteArray("xn--bcher-kva.example");
}

void TestHttp::hostHeader()
{
    QFETCH(QByteArray, url);
    QFETCH(QByteArray, host);
    // HostHeaderFor works on the raw URL bytes alone, with no connection, so each row is a pure
    // mapping.
    QCOMPARE(HostHeaderFor(url), host);
}

void TestHttp::cookiesAndOneConnection()
{
    TestServer server;
    // Only the first reply sets the cookie, so any Cookie header on later requests can only come
    // from what the client stored.
    server.enqueue(TestServer::Reply::text("[[]]").header("Set-Cookie", "NID=abc123; Path=/"));
    HttpClient http;
    translate(http, server.baseUrl(), "one");
    // Putting a POST in the middle checks that its Content-Length and body do not leak into the
    // GET that follows.
    translate(http, server.baseUrl(), QString(2000, u'x')); // a POST too
    translate(http, server.baseUrl(), "three");
    const QList<QByteArray> requests = server.requests();
    QCOMPARE(requests.size(), 3);
    // The first request goes out before any reply, so the store is empty and no Cookie header is
    // sent.
    QVERIFY(TestServer::headerValue(requests[0], "Cookie").isNull());
    // The cookie goes back as the last header, after User-Agent.
    QCOMPARE(TestServer::headerNames(requests[1]).last(), QByteArray("Cookie"));
    // The Path attribute is not sent back, only name=value.
    QCOMPARE(TestServer::headerValue(requests[1], "Cookie"), QByteArray("NID=abc123"));
    const QByteArray expected = "GET /translate_a/single?client=gtx&sl=en&tl=vi&dt=t&q=three HTTP/1.1\r\n"
                                "Connection: keep-alive\r\n"
                                "Content-Type: application/x-www-form-urlencoded\r\n"
                                "Cache-control: no-cache\r\n"
                                "Pragma: no-cache\r\n"
                                "Host: 127.0.0.1:"
                                + QByteArray::number(server.port())
                                + "\r\n"
                                  "Accept: */*\r\n"
                                  "Accept-Language: en\r\n"
                                  "Referer: "
                                + server.baseUrl().toLatin1()
                                + "\r\n"
                                  "User-Agent: "
                                + QByteArray(UserAgent)
                                + "\r\n"
                                  "Cookie: NID=abc123\r\n"
                                  "\r\n";
    // The third request must equal a plain GET exactly, with the stored cookie as its final
    // header.
    QCOMPARE(requests[2], expected);
    // All three requests, GET, POST and GET, share one kept-alive connection.
    QCOMPARE(server.connectionsAccepted(), 1);
    // A GET after a POST is a plain GET again.
    QVERIFY(TestServer::requestLine(requests[2]).startsWith("GET "));
    // A leftover Content-Length from the POST would make the server wait for a body, so its
    // absence is checked directly as well.
    QVERIFY(TestServer::headerValue(requests[2], "Content-Length").isNull());
    QCOMPARE(TestServer::requestBody(requests[2]), QByteArray());

    // A second client (a second run of the program) starts without them.
    HttpClient other;
    translate(other, server.baseUrl(), "four");
    QVERIFY(TestServer::headerValue(server.lastRequest(), "Cookie").isNull());
}

void TestHttp::cookieStore_data()
{
    QTest::addColumn<QList<QByteArray>>("setCookies");
    // A null QByteArray() means the header must be absent. That differs from an empty value, and
    // headerValue's isNull tells the two apart.
    QTest::addColumn<QByteArray>("sentBack"); // null: no Cookie header

    using Lines = QList<QByteArray>;
    QTest::newRow("no attributes") << Lines{"NID=abc"} << QByteArray("NID=abc");
    QTest::newRow("two cookies in the order set") << Lines{"A=1; Path=/", "B=2; Path=/"} << QByteArray("A=1; B=2");
    // "/translate_a" is a prefix of the request path "/translate_a/single", so B applies. Having
    // the longer path, it is listed first: "B=2; A=1".
    QTest::newRow("longer path first") << Lines{"A=1; Path=/", "B=2; Path=/translate_a"} << QByteArray("B=2; A=1");
    QTest::newRow("replaced") << Lines{"A=1", "A=2"} << QByteArray("A=2");
    // "/elsewhere" is not a prefix of the request path, so A is stored but never sent here.
    QTest::newRow("other path") << Lines{"A=1; Path=/elsewhere"} << QByteArray();
    // An Expires date in the past removes the cookie at once, and Max-Age=0 in the next row does
    // the same.
    QTest::newRow("expired") << Lines{"A=1; Expires=Thu, 01 Jan 1970 00:00:00 GMT"} << QByteArray();
    QTest::newRow("max-age 0") << Lines{"A=1; Max-Age=0"} << QByteArray();
    QTest::newRow("other domain") << Lines{"A=1; Domain=example.com"} << QByteArray();
    // The server speaks plain HTTP, so the Secure cookie is held back while B still goes out.
    QTest::newRow("secure only, over plain HTTP") << Lines{"A=1; Secure", "B=2"} << QByteArray("B=2");
}

// What the service sets comes back where and while it applies.
void TestHttp::cookieStore()
{
    QFETCH(QList<QByteArray>, setCookies);
    QFETCH(QByteArray, sentBack);
    TestServer server;
    TestServer::Reply reply = TestServer::Reply::text("[[]]");
    // All Set-Cookie lines go on one reply, so their order within that reply decides the "in the
    // order set" row.
    for (const QByteArray &line : setCookies)
        reply.header("Set-Cookie", line);
    server.enqueue(reply);
    HttpClient http;
    translate(http, server.baseUrl(), "one");
    // The second request is the first one that can carry anything the first reply set.
    translate(http, server.baseUrl(), "two");
    QCOMPARE(server.requests().size(), 2);
    const QByteArray second = server.requests().at(1);
    QCOMPARE(TestServer::headerValue(second, "Cookie"), sentBack);
    // The position is checked only when a cookie is expected, since an absent header has no
    // position.
    if (!sentBack.isNull())
        QCOMPARE(TestServer::headerNames(second).last(), QByteArray("Cookie"));
}

void TestHttp::failures_data()
{
    using Reply = TestServer::Reply;
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QByteArray>("bodyKept");

    // The reply is cut after 7 bytes: "[[[\"par" is exactly those 7. The failure text is the
    // graceful-close one, and the bytes received so far are still returned.
    Reply early = Reply::text("[[[\"partial reply that stops\"]]]");
    early.behaviour = Reply::CloseEarly;
    early.earlyCloseAfter = 7;
    QTest::newRow("closed early") << early << "Connection Closed Gracefully." << QByteArray("[[[\"par");
    QTest::newRow("closed without reply")
        << Reply::withBehaviour(Reply::CloseWithoutReply) << "Connection Closed Gracefully." << QByteArray();
    // A reset gives the reset text and no body, not the graceful-close text.
    QTest::newRow("reset") << Reply::withBehaviour(Reply::Reset) << "Socket Error # 10054\r\nConnection reset by peer."
                           << QByteArray();
    // Any non-success status fails with its status line, and the HTML body is not returned.
    QTest::newRow("403") << Reply(403, "Forbidden", "<html>no</html>") << "HTTP/1.1 403 Forbidden" << QByteArray();
    QTest::newRow("429") << Reply(429, "Too Many Requests", "slow down") << "HTTP/1.1 429 Too Many Requests"
                         << QByteArray();
    // The Location points to port 1. Following it would add a second request or a different
    // failure, and failures() checks that neither happens.
    QTest::newRow("redirect not followed") << Reply(302, "Found").header("Location", "http://127.0.0.1:1/elsewhere")
                                           << "HTTP/1.1 302 Found" << QByteArray();
    // 1 << 20 is 1 MiB, repeated 40 times for 40 MiB in all.
    Reply huge = Reply::text(QByteArray(1 << 20, 'x'));
    huge.bodyRepeat = 40; // 40 MiB
    QTest::newRow("too large") << huge << "Reply too large." << QByteArray();

    // The head stops without its blank line and the connection closes, which counts as a graceful
    // close, not as a bad reply.
    Reply cutInHead;
    cutInHead.raw = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n";
    cutInHead.closeConnection = true;
    QTest::newRow("closed during the headers") << cutInHead << "Connection Closed Gracefully." << QByteArray();
    // The trailing space after "Forbidden" must survive into the failure text.
    QTest::newRow("status line kept as received")
        << Reply(403, "Forbidden ") << "HTTP/1.1 403 Forbidden " << QByteArray();

    Reply hugeLine;
    // 10 << 20 bytes make a single 10 MiB header line. Content-Length and the body that follow are
    // never reached.
    hugeLine.raw = "HTTP/1.1 200 OK\r\nX-Flood: " + QByteArray(10 << 20, 'a') + "\r\nContent-Length: 2\r\n\r\n[]";
    QTest::newRow("one 10 MB header line") << hugeLine << "Reply headers too large." << QByteArray();
    Reply hugeStatus;
    // A 1 MiB reason phrase counts against the same header limit as the header lines.
    hugeStatus.raw = "HTTP/1.1 200 " + QByteArray(1 << 20, 'o') + "\r\nContent-Length: 2\r\n\r\n[]";
    QTest::newRow("one 1 MB status line") << hugeStatus << "Reply headers too large." << QByteArray();
    Reply manyLines;
    manyLines.raw = "HTTP/1.1 200 OK\r\n";
    // The loop adds header lines until the head reaches 579,000 bytes. Each line is 63 to 66 bytes
    // as `i` gains digits, so it makes roughly 9,000 lines, none of them large on its own.
    for (int i = 0; manyLines.raw.size() < 579 * 1000; ++i)
        manyLines.raw += "X-Flood-" + QByteArray::number(i) + ": " + QByteArray(50, 'b') + "\r\n";
    manyLines.raw += "Content-Length: 2\r\n\r\n[]";
    QTest::newRow("579 KB of header lines") << manyLines << "Reply headers too large." << QByteArray();
}

void TestHttp::failures()
{
    QFETCH(TestServer::Reply, reply);
    QFETCH(QString, failure);
    QFETCH(QByteArray, bodyKept);
    TestServer server;
    server.enqueue(reply);
    HttpClient http;
    QString got;
    const QByteArray body = translate(http, server.baseUrl(), "hello", &got);
    QCOMPARE(got, failure);
    // When bodyKept is empty, the body must also be empty, except for "Reply too large.", whose
    // partly received body is not compared.
    if (!bodyKept.isEmpty())
        QCOMPARE(body, bodyKept);
    else if (failure != "Reply too large.")
        QCOMPARE(body, QByteArray());
    // Exactly one request reached the server. The 302 was not followed and no failure was retried.
    QCOMPARE(server.requests().size(), 1); // no redirect, no retry

    // The connection is usable again afterwards.
    server.enqueue(TestServer::Reply::text("[[[\"ok\"]]]"));
    QCOMPARE(translate(http, server.baseUrl(), "again", &got), QByteArray("[[[\"ok\"]]]"));
    QCOMPARE(got, QString());
}

// Every way a transfer can end, without a server: the failure text and
// whether the body received so far is dropped.
void TestHttp::failureForOutcome_data()
{
    // These rows test HttpFailureFor alone. It maps an outcome to the failure text, empty on
    // success, and to whether the body received so far is dropped.
    QTest::addColumn<HttpOutcome>("outcome");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<bool>("dropBody");

    // A complete reply; each row changes what it names.
    HttpOutcome done;
    // The baseline is a finished 200 with complete headers and a request that went out, so each
    // row changes only the fields it is about.
    done.finished = true;
    done.status = 200;
    done.requestSize = 120;
    done.headersComplete = true;
    done.statusLine = "HTTP/1.1 200 OK";
    const auto with = [&done](auto change) {
        HttpOutcome outcome = done;
        change(outcome);
        return outcome;
    };
    // `failed` stands for a transport failure before any reply: no status, headers incomplete, no
    // status line, with the given curl result and OS error number.
    const auto failed = [&with](CURLcode result, long osErrno = 0) {
        return with([=](HttpOutcome &o) {
            o.result = result;
            o.osErrno = osErrno;
            o.status = 0;
            o.headersComplete = false;
            o.statusLine.clear();
        });
    };
    const QString timedOut = QStringLiteral("Socket Error # 10060\r\nConnection timed out.");
    const QString closed = QStringLiteral("Connection Closed Gracefully.");

    QTest::newRow("complete") << done << QString() << false;
    // A status of 299 still counts as success, while the 300 row below fails with its status line.
    QTest::newRow("complete, 299") << with([](HttpOutcome &o) { o.status = 299; }) << QString() << false;
    // An abort wins over every other state, including a request still left running with its idle
    // time-out passed.
    QTest::newRow("aborted") << with([](HttpOutcome &o) { o.aborted = true; }) << "Operation aborted." << false;
    QTest::newRow("aborted while left running") << with([](HttpOutcome &o) {
        o.aborted = true;
        o.finished = false;
        o.idleTimedOut = true;
    }) << "Operation aborted." << false;
    QTest::newRow("idle time-out") << with([](HttpOutcome &o) {
        o.finished = false;
        o.idleTimedOut = true;
    }) << timedOut << false;
    // A transfer that never finished gives the time-out text whether or not the idle flag is set.
    QTest::newRow("left running") << with([](HttpOutcome &o) { o.finished = false; }) << timedOut << false;
    // Headers over the client's own limit give this text and drop whatever body was gathered.
    QTest::newRow("headers beyond the limit") << with([](HttpOutcome &o) {
        o.result = CURLE_WRITE_ERROR;
        o.headersComplete = false;
        o.headersTooLarge = true;
    }) << "Reply headers too large." << true;
    // An out-of-memory result while the headers are incomplete, after the request went out, is
    // read as the library's header-line limit.
    QTest::newRow("header line beyond the library's limit") << with([](HttpOutcome &o) {
        o.result = CURLE_OUT_OF_MEMORY;
        o.headersComplete = false;
    }) << "Reply headers too large." << true;
    // The same result with requestSize 0 happened before sending, so the library's own description
    // of the code is used instead.
    QTest::newRow("out of memory before sending") << with([](HttpOutcome &o) {
        o.result = CURLE_OUT_OF_MEMORY;
        o.requestSize = 0;
        o.headersComplete = false;
    }) << QString::fromUtf8(curl_easy_strerror(CURLE_OUT_OF_MEMORY))
                                                  << false;
    // Once the headers are complete, an out-of-memory result uses errorText, and the body is kept.
    QTest::newRow("out of memory after the headers") << with([](HttpOutcome &o) {
        o.result = CURLE_OUT_OF_MEMORY;
        o.errorText = "no memory for the body";
    }) << "no memory for the body" << false;
    // A finished transfer whose headers never reached their blank line counts as a graceful close.
    QTest::newRow("done without the blank line")
        << with([](HttpOutcome &o) { o.headersComplete = false; }) << closed << false;
    // A refusing status uses the status line as the failure and drops the body, which belongs to
    // the refusal page and not to the translation.
    QTest::newRow("403") << with([](HttpOutcome &o) {
        o.status = 403;
        o.statusLine = "HTTP/1.1 403 Forbidden";
    }) << "HTTP/1.1 403 Forbidden"
                         << true;
    QTest::newRow("status line as received") << with([](HttpOutcome &o) {
        o.status = 429;
        o.statusLine = "HTTP/1.0 429 Slow down ";
    }) << "HTTP/1.0 429 Slow down " << true;
    QTest::newRow("redirect") << with([](HttpOutcome &o) {
        o.status = 300;
        o.statusLine = "HTTP/1.1 300 Choices";
    }) << "HTTP/1.1 300 Choices"
                              << true;
    // A reply over the size limit keeps the body received so far, unlike the header limit above.
    QTest::newRow("reply beyond the limit") << with([](HttpOutcome &o) {
        o.result = CURLE_WRITE_ERROR;
        o.replyTooLarge = true;
    }) << "Reply too large." << false;
    QTest::newRow("write refused otherwise") << with([](HttpOutcome &o) {
        o.result = CURLE_WRITE_ERROR;
        o.errorText = "Failure writing output";
    }) << "Failure writing output" << false;
    // Failing to resolve the host and failing to resolve the proxy give the same text.
    QTest::newRow("host not found") << failed(CURLE_COULDNT_RESOLVE_HOST) << "Socket Error # 11001\r\nHost not found."
                                    << false;
    QTest::newRow("proxy not found") << failed(CURLE_COULDNT_RESOLVE_PROXY) << "Socket Error # 11001\r\nHost not found."
                                     << false;
    QTest::newRow("library time-out") << failed(CURLE_OPERATION_TIMEDOUT) << timedOut << false;
    QTest::newRow("nothing received") << failed(CURLE_GOT_NOTHING) << closed << false;
    // CURLE_PARTIAL_FILE after complete headers means the body was cut short, so it reads as a
    // graceful close with the body kept.
    QTest::newRow("part of the body") << with([](HttpOutcome &o) { o.result = CURLE_PARTIAL_FILE; }) << closed << false;

    // Each OS error number maps to one text. ECONNRESET and EPIPE share theirs.
    const struct
    {
        int osErrno;
        const char *text;
    } socketErrors[] = {
        {ECONNREFUSED, "Socket Error # 10061\r\nConnection refused."},
        {ECONNRESET, "Socket Error # 10054\r\nConnection reset by peer."},
        {EPIPE, "Socket Error # 10054\r\nConnection reset by peer."},
        {ETIMEDOUT, "Socket Error # 10060\r\nConnection timed out."},
        {EHOSTUNREACH, "Socket Error # 10065\r\nNo route to host."},
        {ENETUNREACH, "Socket Error # 10051\r\nNetwork is unreachable."},
        {ENETDOWN, "Socket Error # 10050\r\nNetwork is down."},
        {EHOSTDOWN, "Socket Error # 10064\r\nHost is down."},
        {ECONNABORTED, "Socket Error # 10053\r\nSoftware caused connection abort."},
    };
    // Each of the 9 error numbers is tried with each of the 3 transport results, making 27 rows.
    // The text depends only on the error number.
    for (const auto &[osErrno, text] : socketErrors) {
        for (const CURLcode result : {CURLE_COULDNT_CONNECT, CURLE_SEND_ERROR, CURLE_RECV_ERROR}) {
            QTest::addRow("errno %d, curl %d", osErrno, int(result)) << failed(result, osErrno) << text << false;
        }
    }
    // A receive error with no error number reads as a graceful close.
    QTest::newRow("received nothing, no error number") << failed(CURLE_RECV_ERROR) << closed << false;
    // A send error with no error number falls back to the library's errorText.
    QTest::newRow("send failed, no error number") << with([](HttpOutcome &o) {
        o.result = CURLE_SEND_ERROR;
        o.errorText = "Send failure: Broken pipe";
    }) << "Send failure: Broken pipe" << false;
    // EIO is not in the table above, so the text is the library's description of the curl result.
    QTest::newRow("unknown error number")
        << failed(CURLE_RECV_ERROR, EIO) << QString::fromUtf8(curl_easy_strerror(CURLE_RECV_ERROR)) << false;
    // A proxy refusing the tunnel: its status line wins over the ECONNREFUSED error number, and
    // the body is dropped.
    QTest::newRow("tunnel refused") << with([](HttpOutcome &o) {
        o.result = CURLE_COULDNT_CONNECT;
        o.status = 0;
        o.connectStatus = 407;
        o.osErrno = ECONNREFUSED;
        o.statusLine = "HTTP/1.1 407 Proxy Authentication Required";
    }) << "HTTP/1.1 407 Proxy Authentication Required"
                                    << true;
    // A tunnel refusal with no status line falls through to the graceful-close text.
    QTest::newRow("tunnel refused without a status line") << with([](HttpOutcome &o) {
        o.result = CURLE_RECV_ERROR;
        o.connectStatus = 502;
        o.statusLine.clear();
    }) << closed << false;
    // A failed certificate check uses the library's errorText. httpsVerification relies on this
    // being no socket error text.
    QTest::newRow("certificate refused") << with([](HttpOutcome &o) {
        o.result = CURLE_PEER_FAILED_VERIFICATION;
        o.errorText = "SSL: no alternative";
    }) << "SSL: no alternative" << false;
    // With no errorText and no other rule that applies, the library's description of the code is
    // used.
    QTest::newRow("other failure, no description")
        << failed(CURLE_UNSUPPORTED_PROTOCOL) << QString::fromUtf8(curl_easy_strerror(CURLE_UNSUPPORTED_PROTOCOL))
        << false;
}

void TestHttp::failureForOutcome()
{
    QFETCH(HttpOutcome, outcome);
    QFETCH(QString, failure);
    QFETCH(bool, dropBody);
    // No server is involved, so every ending in the table is checked without any timing.
    const HttpFailureText got = HttpFailureFor(outcome);
    QCOMPARE(got.text, failure);
    QCOMPARE(got.dropBody, dropBody);
}

void TestHttp::refused()
{
    // Listening on a free port and closing it at once gives a local port with nothing behind it,
    // so the connection is refused.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    HttpClient http;
    QString failure;
    translate(http, QStringLiteral("http://127.0.0.1:%1").arg(port), "hello", &failure);
    QCOMPARE(failure, QStringLiteral("Socket Error # 10061\r\nConnection refused."));
}

void TestHttp::stalledServerTimesOut()
{
    TestServer server;
    server.enqueue(TestServer::Reply::withBehaviour(TestServer::Reply::Stall));
    HttpClient http;
    // The first value is the connect limit and the second the idle limit, the same order
    // slowNameLookup uses. The stalled server accepts and never answers, so the 300 ms idle limit
    // ends the request.
    http.setTimeouts(1000, 300);
    QString failure;
    QElapsedTimer timer;
    timer.start();
    translate(http, server.baseUrl(), "hello", &failure);
    QCOMPARE(failure, QStringLiteral("Socket Error # 10060\r\nConnection timed out."));
    // The 3000 ms bound shows that the short idle limit ended the request, not the 30 s default.
    QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
}

void TestHttp::defaultLimits()
{
    HttpClient http;
    // The defaults are 20 s to connect, 30 s without progress and 120 s in all.
    QCOMPARE(http.settings().connectTimeoutMs, 20000);
    QCOMPARE(http.settings().idleTimeoutMs, 30000);
    QCOMPARE(http.settings().totalTimeoutMs, 120000);

    // A service that thinks a few seconds is still waited for.
    TestServer server;
    TestServer::Reply late = TestServer::Reply::text("[[[\"muộn\"]]]");
    // The reply comes after 4 s, well inside the 30 s idle default, so it must succeed.
    late.delayMs = 4000;
    server.enqueue(late);
    QString failure;
    QCOMPARE(translate(http, server.baseUrl(), "late", &failure), QByteArray("[[[\"muộn\"]]]"));
    QCOMPARE(failure, QString());
}

void TestHttp::slowReaderIsNotAStall_data()
{
    QTest::addColumn<qint64>("readRate");
    QTest::addColumn<QString>("failure");
    // 4 MiB taken in at about 1 MiB a second: several times the idle limit
    // of sending, never a second without progress.
    QTest::newRow("reads slowly") << qint64(1) << QString();
    QTest::newRow("reads nothing") << qint64(0) << "Socket Error # 10060\r\nConnection timed out.";
}

void TestHttp::slowReaderIsNotAStall()
{
    QFETCH(qint64, readRate);
    QFETCH(QString, failure);
    TestServer server;
    // readRate counts MiB per second: 1 << 20 is 1,048,576 bytes a second, and 0 means the server
    // reads nothing.
    server.setReadRate(readRate << 20);
    server.enqueue(TestServer::Reply::text("[[[\"đã nhận\"]]]"));
    HttpClient http;
    // The limits are 2 s to connect and 1 s without progress. Sending 4 MiB at 1 MiB a second
    // takes about 4 s, yet no second passes without progress.
    http.setTimeouts(2000, 1000);
    const QByteArray body = "client=gtx&dt=t&q=" + QByteArray(4 << 20, 'a') + "&sl=en&tl=vi";
    QByteArray out;
    QString seen;
    QElapsedTimer timer;
    timer.start();
    try {
        // The connection is called directly so that a body of exactly 4 MiB of 'a' plus its fields
        // goes out, which translate() could not build.
        http.connection()->post(prepared(http, server.baseUrl()), server.url("/translate_a/single").toLatin1(), body,
                                out);
    } catch (const AppError &e) {
        seen = e.text();
    }
    QCOMPARE(seen, failure);
    if (failure.isEmpty()) {
        QCOMPARE(out, QByteArray("[[[\"đã nhận\"]]]"));
        // Only the server's read rate limits the request, so the server must have read the whole
        // body.
        QCOMPARE(TestServer::requestBody(server.lastRequest()).size(), body.size());
        // More than 2 s shows the upload really was throttled, so the idle limit was tested while
        // sending.
        QVERIFY2(timer.elapsed() > 2000, qPrintable(QString::number(timer.elapsed()))); // it did take its time
    }
}

void TestHttp::tricklingServerEndsInTime_data()
{
    using Reply = TestServer::Reply;
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<int>("idleMs");
    QTest::addColumn<int>("totalMs");

    // Each would take 8 s or more to arrive whole, and each piece (each
    // header line) comes well within the idle limit.
    Reply body = Reply::text(QByteArray(64 * 80, 'x'));
    body.trickleBytes = 64;
    body.trickleIntervalMs = 100;
    QTest::newRow("body, fast enough, past the total limit") << body << 1000 << 2000;
    Reply head;
    head.raw = "HTTP/1.1 200 OK\r\n";
    // There are 80 lines, for i from 10 to 89, of 22 bytes each. With the 17-byte status line and
    // the final CRLF that makes 1779 bytes, sent 20 at a time every 100 ms, about 8.9 s.
    for (int i = 10; i < 90; ++i)
        head.raw += "X-Slow-" + QByteArray::number(i) + ": abcdefghi\r\n";
    head.raw += "\r\n";
    head.closeConnection = true;
    head.trickleBytes = 20;
    head.trickleIntervalMs = 100;
    QTest::newRow("headers, fast enough, past the total limit") << head << 1000 << 2000;
    // 12 bytes arrive one every 700 ms, about 8.4 s in all. Each gap is below the 1500 ms idle
    // limit, and the total limit is set to the 120 s default.
    Reply slowBody = Reply::text(QByteArray(12, 'y'));
    slowBody.trickleBytes = 1;
    slowBody.trickleIntervalMs = 700;
    QTest::newRow("body, a byte at a time") << slowBody << 1500 << 120000;
    Reply slowHead;
    // The head is 17 + 8 × 4 + 2 = 51 bytes, one every 300 ms, over 15 s in all, with each gap
    // below the idle limit.
    slowHead.raw = "HTTP/1.1 200 OK\r\n" + QByteArray("a:\r\n").repeated(8) + "\r\n";
    slowHead.closeConnection = true;
    slowHead.trickleBytes = 1;
    slowHead.trickleIntervalMs = 300;
    QTest::newRow("headers, a byte at a time") << slowHead << 1500 << 120000;
}

// However the bytes drip in, a request ends, with the time-out text.
void TestHttp::tricklingServerEndsInTime()
{
    QFETCH(TestServer::Reply, reply);
    QFETCH(int, idleMs);
    QFETCH(int, totalMs);
    TestServer server;
    server.enqueue(reply);
    HttpClient http;
    // The connect limit is 2 s for every row. Only the idle and total limits vary.
    http.setTimeouts(2000, idleMs);
    http.setTotalTimeout(totalMs);
    QString failure;
    QElapsedTimer timer;
    timer.start();
    translate(http, server.baseUrl(), "drip", &failure);
    QCOMPARE(failure, QStringLiteral("Socket Error # 10060\r\nConnection timed out."));
    // Whichever limit applies, the request must end with the time-out text in under 6 s, before
    // any of these replies could arrive whole.
    QVERIFY2(timer.elapsed() < 6000, qPrintable(QString::number(timer.elapsed())));
}

void TestHttp::abortEndsAStalledRequest()
{
    TestServer server;
    // The default reply stalls every request, not only the first one queued.
    server.setDefaultReply(TestServer::Reply::withBehaviour(TestServer::Reply::Stall));
    HttpClient http;
    // The worker and this thread share the connection, so abort() is called on the object that is
    // running get().
    std::shared_ptr<HttpConnection> connection = http.connection();
    const HttpSettings settings = prepared(http, server.baseUrl());
    QString failure;
    std::thread worker([&] {
        QByteArray out;
        try {
            connection->get(settings, server.url("/translate_a/single?q=x").toLatin1(), out);
        } catch (const AppError &e) {
            failure = e.text();
        }
    });
    // Waiting until the server holds the request means abort() ends a transfer in progress, not
    // one that has not started.
    QVERIFY(server.waitForRequests(1));
    QElapsedTimer timer;
    timer.start();
    connection->abort();
    worker.join();
    // Under 500 ms shows the abort woke the blocked transfer rather than waiting for a time-out.
    QVERIFY2(timer.elapsed() < 500, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(failure, QStringLiteral("Operation aborted."));
}

void TestHttp::stopFlagEndsThatRequestOnly()
{
    // A request's own stop flag ends it as abort() does, at once when the
    // connection is woken; the connection then takes the next request.
    TestServer server;
    // The first request stalls. Later ones get the default reply, so the same connection can show
    // it still works.
    server.enqueue(TestServer::Reply::withBehaviour(TestServer::Reply::Stall));
    server.setDefaultReply(TestServer::Reply::text("[[[\"sau\"]]]"));
    HttpClient http;
    std::shared_ptr<HttpConnection> connection = http.connection();
    const HttpSettings settings = prepared(http, server.baseUrl());
    const QByteArray url = server.url("/translate_a/single?q=x").toLatin1();
    std::atomic<bool> stop{false};
    QString failure;
    std::thread worker([&] {
        QByteArray out;
        try {
            connection->get(settings, url, out, &stop);
        } catch (const AppError &e) {
            failure = e.text();
        }
    });
    QVERIFY(server.waitForRequests(1));
    QElapsedTimer timer;
    timer.start();
    // Setting the flag alone is not enough for an immediate end; wake() makes the connection look
    // at it.
    stop = true;
    connection->wake();
    worker.join();
    QVERIFY2(timer.elapsed() < 500, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(failure, QStringLiteral("Operation aborted."));

    // Set before the request: it does not go out.
    QByteArray out;
    // The flag is still set, so this call throws before sending. The server count staying at 1
    // proves nothing went out.
    QVERIFY_THROWS_EXCEPTION(AppError, connection->get(settings, url, out, &stop));
    QCOMPARE(server.requests().size(), 1);
    // Another request, with a flag of its own (or none), goes as usual.
    std::atomic<bool> next{false};
    // A fresh flag lets the request through on the same connection, so stopping one request does
    // not stop the connection.
    connection->get(settings, url, out, &next);
    QCOMPARE(out, QByteArray("[[[\"sau\"]]]"));
    QCOMPARE(server.requests().size(), 2);
}

// The connection's code is loaded at the first request; an abort that came
// before (the window closed at once) is not lost on the way.
void TestHttp::abortBeforeTheFirstRequest()
{
    TestServer server;
    server.enqueue(TestServer::Reply::text("[[[\"x\"]]]"));
    HttpClient http;
    // The abort comes before the connection has handled any request. It must still be in force
    // when the first request arrives.
    http.connection()->abort();
    QString failure;
    translate(http, server.baseUrl(), "hello", &failure);
    QCOMPARE(failure, QStringLiteral("Operation aborted."));
    // The short wait lets any request that slipped out reach the server before the count is
    // checked.
    QTest::qWait(50);
    QCOMPARE(server.requests().size(), 0);
}

void TestHttp::slowNameLookup_data()
{
    QTest::addColumn<bool>("abort");
    QTest::addColumn<QString>("failure");
    // Closing the window while the name is looked up, and the connection
    // time-out running out during the lookup: neither waits for the lookup.
    QTest::newRow("aborted") << true << "Operation aborted.";
    QTest::newRow("timed out") << false << "Socket Error # 10060\r\nConnection timed out.";
}

void TestHttp::slowNameLookup()
{
    QFETCH(bool, abort);
    QFETCH(QString, failure);
    HttpClient http;
    // In the abort row the 20 s connect limit cannot expire first, so only abort() ends the
    // request. In the other row the 300 ms connect limit runs out during the 3000 ms lookup.
    http.setTimeouts(abort ? 20000 : 300, 30000);
    std::shared_ptr<HttpConnection> connection = http.connection();
    // The slow name serves as the base, so the prepared headers match the URL requested below.
    const HttpSettings settings = prepared(http, "http://slow-lookup.test/");
    QString seen;
    QElapsedTimer timer;
    timer.start();
    std::thread worker([&] {
        QByteArray out;
        try {
            connection->get(settings, "http://slow-lookup.test:9/translate_a/single?q=x", out);
        } catch (const AppError &e) {
            seen = e.text();
        }
    });
    if (abort) {
        // Waiting 300 ms means the lookup has started, so the abort hits the lookup itself.
        QTest::qWait(300);
        connection->abort();
    }
    worker.join();
    // Under 1500 ms, half of SlowLookupMs, shows the request did not wait for the lookup to
    // return.
    QVERIFY2(timer.elapsed() < SlowLookupMs / 2, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(seen, failure);
}

void TestHttp::httpsVerification_data()
{
    QTest::addColumn<QString>("certificate");
    QTest::addColumn<QString>("ca");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("trusted") << "server"
                             << "ca.pem" << true;
    QTest::newRow("unknown authority") << "server"
                                       << "other-ca.pem" << false;
    QTest::newRow("wrong host name") << "wrong-host"
                                     << "ca.pem" << false;
}

void TestHttp::httpsVerification()
{
    QFETCH(QString, certificate);
    QFETCH(QString, ca);
    QFETCH(bool, accepted);
    // The server presents the certificate named in the row, and the client trusts only the CA file
    // named in the row.
    TestServer server(TestServer::Mode::Https, certificate);
    server.enqueue(TestServer::Reply::text("[[[\"an toàn\"]]]"));
    HttpClient http;
    http.setCaFile(TestServer::dataFile(ca));
    QString failure;
    const QByteArray body = translate(http, server.baseUrl(), "safe", &failure);
    if (accepted) {
        QCOMPARE(failure, QString());
        QCOMPARE(body, QByteArray("[[[\"an toàn\"]]]"));
    } else {
        QVERIFY(!failure.isEmpty());
        // A refused certificate must not be reported as a socket error. The text comes from the
        // certificate check.
        QVERIFY2(!failure.startsWith("Socket Error"), qPrintable(failure));
        // The handshake failed, so no request, and with it no text to translate, reached the
        // server.
        QCOMPARE(server.requests().size(), 0); // the text never left
    }
}

void TestHttp::proxyAsksForCredentials_data()
{
    QTest::addColumn<bool>("https");
    QTest::newRow("tunnel to HTTPS") << true;
    QTest::newRow("plain HTTP forwarded") << false;
}

void TestHttp::proxyAsksForCredentials()
{
    QFETCH(bool, https);
    TestServer server(https ? TestServer::Mode::Https : TestServer::Mode::Http);
    server.enqueue(TestServer::Reply::text("[[[\"qua proxy\"]]]"));
    // The proxy requires exactly these credentials.
    TestProxy proxy("alice", "s3cret");
    HttpClient http;
    http.setCaFile(TestServer::dataFile("ca.pem"));
    http.setProxyServer("127.0.0.1");
    http.setProxyPort(proxy.port());
    http.setProxyUserName("alice");
    http.setProxyPassword("s3cret");
    QString failure;
    const QByteArray viaProxy = translate(http, server.baseUrl(), "via proxy", &failure);
    QCOMPARE(failure, QString());
    QCOMPARE(viaProxy, QByteArray("[[[\"qua proxy\"]]]"));

    const QList<QByteArray> heads = proxy.requests();
    // There are at least two heads: the first, without credentials, draws the proxy's challenge,
    // and a later one answers it.
    QVERIFY(heads.size() >= 2);
    // Credentials go only in answer to the challenge.
    QVERIFY(TestServer::headerValue(heads[0], "Proxy-Authorization").isNull());
    // Basic credentials are the Base64 of "user:password".
    QCOMPARE(TestServer::headerValue(heads.last(), "Proxy-Authorization"),
             "Basic " + QByteArray("alice:s3cret").toBase64());
    if (https)
        QVERIFY(heads.last().startsWith("CONNECT localhost:" + QByteArray::number(server.port())));

    // Wrong credentials: the proxy's refusal is the failure.
    http.setProxyPassword("wrong");
    translate(http, server.baseUrl(), "again", &failure);
    QCOMPARE(failure, QStringLiteral("HTTP/1.1 407 Proxy Authentication Required"));
}

void TestHttp::proxyCookiesAreNotKept_data()
{
    QTest::addColumn<bool>("https");
    QTest::newRow("tunnel to HTTPS") << true;
    QTest::newRow("plain HTTP forwarded") << false;
}

// A proxy that sets a cookie on its own answers (the 407 that asks for
// credentials, the 407 that refuses them, the "200 Connection established"
// of a tunnel): the cookie never reaches the service, whose own cookies still
// come back to it.
void TestHttp::proxyCookiesAreNotKept()
{
    QFETCH(bool, https);
    TestServer server(https ? TestServer::Mode::Https : TestServer::Mode::Http);
    // Every service reply sets NID, so any request after a good one can carry it back.
    server.setDefaultReply(TestServer::Reply::text("[[[\"qua proxy\"]]]").header("Set-Cookie", "NID=service; Path=/"));
    TestProxy proxy("alice", "s3cret");
    // The proxy adds its own cookie to its 407 and tunnel answers.
    proxy.setCookie("PROXY=own; Path=/");
    // Each call builds a new client with its own empty cookie store.
    const auto client = [&proxy](const QString &password) {
        auto http = std::make_unique<HttpClient>();
        http->setCaFile(TestServer::dataFile("ca.pem"));
        http->setProxyServer("127.0.0.1");
        http->setProxyPort(proxy.port());
        http->setProxyUserName("alice");
        http->setProxyPassword(password);
        return http;
    };
    QString failure;

    // Refused: the proxy's final answer; then let through.
    const auto refused = client("wrong");
    translate(*refused, server.baseUrl(), "refused", &failure);
    QCOMPARE(failure, QStringLiteral("HTTP/1.1 407 Proxy Authentication Required"));
    // Nothing reached the service while the proxy refused.
    QCOMPARE(server.requests().size(), 0);
    refused->setProxyPassword("s3cret");
    // The same client, now let through, sends service request 0 with no cookie, so PROXY was not
    // kept from the 407 answers.
    translate(*refused, server.baseUrl(), "one", &failure);
    QCOMPARE(failure, QString());

    // Let through after the challenge, on a new connection.
    const auto challenged = client("s3cret");
    for (const char *text : {"two", "three"}) {
        translate(*challenged, server.baseUrl(), text, &failure);
        QCOMPARE(failure, QString());
    }

    const QList<QByteArray> requests = server.requests();
    QCOMPARE(requests.size(), 3);
    QVERIFY(TestServer::headerValue(requests[0], "Cookie").isNull());
    QVERIFY(TestServer::headerValue(requests[1], "Cookie").isNull());
    QCOMPARE(TestServer::headerValue(requests[2], "Cookie"), QByteArray("NID=service"));
    // Each client was challenged, and the proxy's answers set its cookie.
    const QList<QByteArray> heads = proxy.requests();
    const auto unauthorized = std::count_if(heads.cbegin(), heads.cend(), [](const QByteArray &head) {
        return TestServer::headerValue(head, "Proxy-Authorization").isNull();
    });
    // Exactly two heads went without credentials, one for each client's first contact with the
    // proxy.
    QCOMPARE(unauthorized, 2);
    if (https)
        QVERIFY(heads.last().startsWith("CONNECT "));
}

void TestHttp::environmentProxyVariables_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<bool>("https");
    QTest::addColumn<bool>("configured"); // a proxy in the settings

    // There are 10 variable rows, each run with and without a proxy in the settings, making 20
    // rows. The https_proxy rows and one row of each no_proxy name use the HTTPS server.
    const QList<QPair<QByteArray, bool>> variables = {
        {"http_proxy", false}, {"HTTP_PROXY", false}, {"https_proxy", true}, {"HTTPS_PROXY", true},
        {"all_proxy", false},  {"ALL_PROXY", false},  {"no_proxy", false},   {"NO_PROXY", false},
        {"no_proxy", true},    {"NO_PROXY", true},
    };
    for (const auto &[variable, https] : variables) {
        for (const bool configured : {false, true}) {
            QTest::addRow("%s%s, %s", variable.constData(), https ? " (HTTPS)" : "",
                          configured ? "proxy set" : "direct")
                << variable << https << configured;
        }
    }
}

// Only the settings choose the proxy: whatever the environment says, the
// request goes straight to the service without one, and through it with one.
void TestHttp::environmentProxyVariables()
{
    QFETCH(QByteArray, variable);
    QFETCH(bool, https);
    QFETCH(bool, configured);
    TestServer server(https ? TestServer::Mode::Https : TestServer::Mode::Http);
    server.enqueue(TestServer::Reply::text("[]"));
    TestProxy configuredProxy;
    TestProxy environmentProxy;
    // The no_proxy rows exclude the loopback addresses. Every other variable points at
    // environmentProxy.
    const bool exception = variable.compare("no_proxy", Qt::CaseInsensitive) == 0;
    // The variable is set before the client exists, so it is in the environment when the client
    // and its first request are set up.
    qputenv(variable.constData(), exception ? QByteArray("127.0.0.1,localhost") : environmentProxy.url().toLatin1());
    HttpClient http;
    http.setCaFile(TestServer::dataFile("ca.pem"));
    if (configured) {
        http.setProxyServer("127.0.0.1");
        http.setProxyPort(configuredProxy.port());
    }
    QString failure;
    const QByteArray reply = translate(http, server.baseUrl(), "where to", &failure);
    // The variable is removed before any comparison. A failing QCOMPARE returns early and would
    // otherwise leave it set for later rows.
    qunsetenv(variable.constData());
    QCOMPARE(failure, QString());
    QCOMPARE(reply, QByteArray("[]"));
    QCOMPARE(server.requests().size(), 1);
    // The environment's proxy never even received a connection.
    QCOMPARE(environmentProxy.connectionsAccepted(), 0);
    // The configured proxy carries the one request exactly when it is set, even in the no_proxy
    // rows.
    QCOMPARE(configuredProxy.requests().size(), configured ? 1 : 0);
}

// QTEST_GUILESS_MAIN runs the test under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestHttp)
#include "tst_http.moc"
