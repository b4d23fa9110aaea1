/*
 * Runs an HTTP proxy for tests in its own server thread on 127.0.0.1. It forwards plain requests
 * and CONNECT tunnels only to the local host. ProxyListener accepts each connection, counts it and
 * hands it to a ProxyConnection. That connection records each request head, checks Basic
 * credentials, then either tunnels bytes both ways or rewrites the request to origin form and
 * relays the answer before reading the next head. Shared is the only state the test thread and the
 * server thread both touch: every access takes its mutex, and `changed` wakes waitForRequests when
 * a head or a connection arrives.
 */
#include "support/TestProxy.h"

#include "support/TestServer.h"

#include "support/ServerThread.h"
#include "support/Sync.h"
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>

#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>
#include <utility>

#include <unistd.h>

// Mutex and condition are mutable so that const readers such as requests() can lock.
struct TestProxy::Shared
{
    mutable testsupport::Mutex mutex;
    mutable testsupport::Condition changed;
    // Every head as received, blank line included, in arrival order, including heads later refused
    // or answered 407.
    QList<QByteArray> requests;
    int connections = 0;
    QByteArray credentials; // "user:password", empty: none asked for
    QByteArray cookie;      // set by the proxy's own answers, empty: none
};

namespace {

// A request or response head still lacking its blank line past 1 MiB ends the connection (431 for
// a request).
constexpr qsizetype kMaxHead = 1024 * 1024;
// Caps each socket's read buffer and the output left pending on the receiving side, so a slow
// reader holds the sender back; bytesWritten resumes the flow.
constexpr qint64 kHighWater = 256 * 1024;
constexpr qint64 kPiece = 64 * 1024;

// Ends without the blank line so callers can append the proxy's own headers and, when needed,
// Connection: close.
const QByteArray kAuthenticate = "HTTP/1.1 407 Proxy Authentication Required\r\n"
                                 "Proxy-Authenticate: Basic realm=\"lexorvia-test\"\r\n"
                                 "Content-Length: 0\r\n";

bool sameName(QByteArrayView a, QByteArrayView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The upstream socket always connects to the loopback address whatever the name, so only loopback
// names pass.
bool allowedHost(const QByteArray &host)
{
    return host == "127.0.0.1" || sameName(host, "localhost");
}

// A missing, unparsable, zero or negative length gives 0: "12" gives 12, "-5" gives 0.
qint64 contentLength(const QByteArray &head)
{
    const QByteArray field = TestServer::headerValue(head, "Content-Length");
    bool ok = false;
    const qint64 length = field.toLongLong(&ok);
    return ok && length > 0 ? length : 0;
}

// Serves one client connection, owning the client socket and the current upstream socket as
// children, and deletes itself once both are unconnected.
class ProxyConnection : public QObject
{
public:
    ProxyConnection(QTcpSocket *client, TestProxy::Shared *shared, QObject *parent)
        : QObject(parent), m_client(client), m_shared(shared)
    {
        client->setParent(this);
        connect(client, &QIODevice::readyRead, this, [this] { onClientReadable(); });
        connect(client, &QIODevice::bytesWritten, this, [this] { onClientWritten(); });
        connect(client, &QAbstractSocket::disconnected, this, [this] { onClientGone(); });
    }

private:
    // ReadingHead goes to Connecting, then to Forwarding (back to ReadingHead after a full answer)
    // or to Tunnel for CONNECT; Closing is final.
    enum class State { ReadingHead, Connecting, Forwarding, Tunnel, Closing };
    enum class Response { Head, Body, UntilClose };

    void onClientReadable()
    {
        switch (m_state) {
        case State::ReadingHead:
            processHeads();
            break;
        case State::Forwarding:
            relayRequestBody();
            break;
        case State::Tunnel:
            pump(m_client, m_upstream);
            break;
        case State::Closing:
            m_client->readAll();
            break;
        case State::Connecting:
            break; // kept until the target answers
        }
    }

    // The client took some output, so more of the target's answer may now be moved.
    void onClientWritten()
    {
        if (m_state == State::Tunnel)
            pump(m_upstream, m_client);
        else if (m_state == State::Forwarding)
            relayResponse();
    }

    void onClientGone()
    {
        // Closing first: the upstream socket reports its end from inside abort().
        const State was = std::exchange(m_state, State::Closing);
        if (m_upstream) {
            // In a tunnel, what the client sent before leaving still goes upstream and is followed
            // by a half-close; otherwise the request is incomplete and the target is dropped.
            if (was == State::Tunnel) {
                pump(m_client, m_upstream);
                m_upstream->disconnectFromHost();
            } else {
                m_upstream->abort();
            }
        }
        finishWhenDone();
    }

    void processHeads()
    {
        // Loops because one read can hold several pipelined requests; it stops once handleHead
        // leaves ReadingHead.
        while (m_state == State::ReadingHead) {
            m_buffer += m_client->readAll();
            // The body of a request answered 407 is skipped here, even when it spans several
            // reads.
            if (m_discard > 0) {
                const qint64 dropped = std::min<qint64>(m_discard, m_buffer.size());
                m_buffer.remove(0, dropped);
                m_discard -= dropped;
                if (m_discard > 0)
                    return;
            }
            const qsizetype end = m_buffer.indexOf("\r\n\r\n");
            if (end < 0) {
                if (m_buffer.size() > kMaxHead)
                    refuse(431, "Request Header Fields Too Large");
                return;
            }
            const QByteArray head = m_buffer.left(end + 4);
            m_buffer.remove(0, head.size());
            {
                testsupport::Locker lock(m_shared->mutex);
                m_shared->requests.append(head);
                m_shared->changed.wakeAll();
            }
            handleHead(head);
        }
    }

    // The header lines the proxy adds to its own answers.
    QByteArray ownHeaders() const
    {
        testsupport::Locker lock(m_shared->mutex);
        return m_shared->cookie.isEmpty() ? QByteArray() : "Set-Cookie: " + m_shared->cookie + "\r\n";
    }

    // Passes when no credentials are set; otherwise the scheme must be Basic (any case) and the
    // strictly decoded token must equal "user:password" exactly.
    bool authorized(const QByteArray &head) const
    {
        QByteArray expected;
        {
            testsupport::Locker lock(m_shared->mutex);
            expected = m_shared->credentials;
        }
        if (expected.isEmpty())
            return true;
        const QByteArray field = TestServer::headerValue(head, "Proxy-Authorization");
        const qsizetype space = field.indexOf(' ');
        if (space < 0 || !sameName(QByteArrayView(field).first(space), "Basic"))
            return false;
        const auto decoded =
            QByteArray::fromBase64Encoding(field.mid(space + 1).trimmed(), QByteArray::AbortOnBase64DecodingErrors);
        return decoded && *decoded == expected;
    }

    void handleHead(const QByteArray &head)
    {
        const QList<QByteArray> parts = TestServer::requestLine(head).split(' ');
        if (parts.size() != 3 || !parts[2].startsWith("HTTP/1.")) {
            refuse(400, "Bad Request");
            return;
        }
        const QByteArray &method = parts[0];
        const QByteArray &target = parts[1];

        if (!authorized(head)) {
            const qint64 bodyLength = contentLength(head);
            // Without Expect the body follows and is skipped through m_discard, keeping the
            // connection usable; with 100-continue the client may hold the body back, so the
            // connection is closed instead.
            if (bodyLength > 0 && sameName(TestServer::headerValue(head, "Expect"), "100-continue")) {
                // The body will not come; nothing tells where the next request starts.
                m_client->write(kAuthenticate + ownHeaders() + "Connection: close\r\n\r\n");
                close();
                return;
            }
            m_discard = bodyLength;
            m_client->write(kAuthenticate + ownHeaders() + "\r\n");
            return;
        }

        if (method == "CONNECT") {
            const qsizetype colon = target.lastIndexOf(':');
            bool ok = false;
            const quint16 port = colon > 0 ? target.mid(colon + 1).toUShort(&ok) : 0;
            if (!ok || port == 0 || !allowedHost(target.left(colon))) {
                refuse(403, "Forbidden");
                return;
            }
            // Bytes the client sent after the CONNECT head stay in m_buffer and go upstream once
            // connected.
            m_tunnel = true;
            connectUpstream(port);
            return;
        }

        if (!target.startsWith("http://")) {
            refuse(400, "Bad Request");
            return;
        }
        qsizetype pathStart = target.indexOf('/', 7);
        const qsizetype queryStart = target.indexOf('?', 7);
        if (queryStart >= 0 && (pathStart < 0 || queryStart < pathStart))
            pathStart = queryStart;
        const QByteArray authority = pathStart < 0 ? target.mid(7) : target.mid(7, pathStart - 7);
        QByteArray origin = pathStart < 0 ? QByteArray("/") : target.mid(pathStart);
        if (origin.startsWith('?'))
            origin.prepend('/');
        const qsizetype colon = authority.lastIndexOf(':');
        const QByteArray host = colon < 0 ? authority : authority.left(colon);
        // No colon means the default port 80, which needs no parsing.
        bool ok = colon < 0;
        const quint16 port = colon < 0 ? 80 : authority.mid(colon + 1).toUShort(&ok);
        if (!ok || port == 0 || !allowedHost(host)) {
            refuse(403, "Forbidden");
            return;
        }
        // Only Content-Length framing is relayed for request bodies, so chunked uploads are
        // refused.
        if (!TestServer::headerValue(head, "Transfer-Encoding").isEmpty()) {
            refuse(501, "Not Implemented");
            return;
        }

        // The same request in origin form, without what was meant for the proxy.
        QByteArray forwarded = method + ' ' + origin + ' ' + parts[2] + "\r\n";
        // Drops the final CRLFCRLF and starts at 1 to skip the request line; lines are split on LF
        // and lose their CR.
        const QList<QByteArray> lines = head.left(head.size() - 4).split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i) {
            QByteArray line = lines[i];
            if (line.endsWith('\r'))
                line.chop(1);
            // The name is the text before the colon; a line with no colon gives an empty name and
            // is kept.
            const QByteArrayView name = QByteArrayView(line).first(std::max<qsizetype>(line.indexOf(':'), 0)).trimmed();
            if (sameName(name, "Proxy-Authorization") || sameName(name, "Proxy-Connection"))
                continue;
            forwarded += line + "\r\n";
        }
        forwarded += "\r\n";
        m_forwardHead = forwarded;
        m_requestBodyLeft = contentLength(head);
        m_headRequest = method == "HEAD";
        m_tunnel = false;
        connectUpstream(port);
    }

    void connectUpstream(quint16 port)
    {
        m_state = State::Connecting;
        m_upstream = new QTcpSocket(this);
        // Limiting the read buffer lets back-pressure reach the target instead of buffering its
        // whole answer.
        m_upstream->setReadBufferSize(kHighWater);
        connect(m_upstream, &QAbstractSocket::connected, this, [this] { onUpstreamConnected(); });
        connect(m_upstream, &QIODevice::readyRead, this, [this] { onUpstreamReadable(); });
        connect(m_upstream, &QIODevice::bytesWritten, this, [this] {
            if (m_state == State::Tunnel)
                pump(m_client, m_upstream);
        });
        connect(m_upstream, &QAbstractSocket::disconnected, this, [this] { onUpstreamGone(); });
        // Only a failed connect is answered 502; later errors end in disconnected and
        // onUpstreamGone.
        connect(m_upstream, &QAbstractSocket::errorOccurred, this, [this] {
            if (m_state == State::Connecting)
                refuse(502, "Bad Gateway");
        });
        m_upstream->connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    }

    void onUpstreamConnected()
    {
        if (m_state != State::Connecting)
            return;
        if (m_tunnel) {
            m_state = State::Tunnel;
            // The client's buffer is limited only in a tunnel; elsewhere heads are read whole.
            m_client->setReadBufferSize(kHighWater);
            m_client->write("HTTP/1.1 200 Connection established\r\n" + ownHeaders() + "\r\n");
            if (!m_buffer.isEmpty())
                m_upstream->write(std::exchange(m_buffer, QByteArray()));
            pump(m_client, m_upstream);
            return;
        }
        m_state = State::Forwarding;
        m_response = Response::Head;
        m_responseHead.clear();
        m_upstream->write(m_forwardHead);
        // Body bytes that arrived together with the head are in m_buffer and go first.
        relayRequestBody();
    }

    void onUpstreamReadable()
    {
        if (m_state == State::Tunnel)
            pump(m_upstream, m_client);
        else if (m_state == State::Forwarding)
            relayResponse();
    }

    void onUpstreamGone()
    {
        if (m_state == State::Tunnel) {
            // A target that closes still has its remaining bytes passed on, and then the end of
            // stream.
            pump(m_upstream, m_client);
        } else if (m_state == State::Forwarding) {
            relayResponse();
            if (m_state == State::Forwarding) // the answer was cut short: so is the client's
                close();
        }
        finishWhenDone();
    }

    // Sends the bytes already buffered, then reads the socket up to the remaining length, so later
    // bytes stay for the next head. With Content-Length 10 and 4 buffered bytes, it writes 4, then
    // up to 6 more.
    void relayRequestBody()
    {
        if (m_state != State::Forwarding || m_requestBodyLeft <= 0)
            return;
        const qint64 fromBuffer = std::min<qint64>(m_requestBodyLeft, m_buffer.size());
        if (fromBuffer > 0) {
            m_upstream->write(m_buffer.left(fromBuffer));
            m_buffer.remove(0, fromBuffer);
            m_requestBodyLeft -= fromBuffer;
        }
        while (m_requestBodyLeft > 0 && m_client->bytesAvailable() > 0) {
            const QByteArray piece = m_client->read(std::min(m_requestBodyLeft, kPiece));
            m_upstream->write(piece);
            m_requestBodyLeft -= piece.size();
        }
    }

    // Passes the target's answer on, framed by its Content-Length (or by the
    // end of the connection when it has none).
    void relayResponse()
    {
        // Loops so that a 1xx head and the final head that follows it in the same read are both
        // handled.
        while (m_state == State::Forwarding) {
            if (m_response == Response::Head) {
                m_responseHead += m_upstream->readAll();
                const qsizetype end = m_responseHead.indexOf("\r\n\r\n");
                if (end < 0) {
                    if (m_responseHead.size() > kMaxHead)
                        close();
                    return;
                }
                const QByteArray head = m_responseHead.left(end + 4);
                QByteArray rest = m_responseHead.mid(end + 4);
                m_responseHead.clear();
                m_client->write(head);
                const QList<QByteArray> statusLine = TestServer::requestLine(head).split(' ');
                const int status = statusLine.size() > 1 ? statusLine[1].toInt() : 0;
                // Informational answers such as 100 Continue are passed on, and the real head is
                // then awaited.
                if (status >= 100 && status < 200) {
                    m_responseHead = rest;
                    continue;
                }
                const QByteArray lengthField = TestServer::headerValue(head, "Content-Length");
                // HEAD answers, 204 and 304 have no body whatever their Content-Length says.
                if (m_headRequest || status == 204 || status == 304) {
                    m_response = Response::Body;
                    m_responseLeft = 0;
                } else if (!lengthField.isEmpty() && TestServer::headerValue(head, "Transfer-Encoding").isEmpty()) {
                    m_response = Response::Body;
                    m_responseLeft = lengthField.toLongLong();
                } else {
                    m_response = Response::UntilClose;
                    m_responseLeft = -1;
                }
                // With Content-Length 10 and 15 bytes after the head, rest is cut to 10, leaving 0
                // and ending the answer; with 4 bytes, 6 remain.
                if (m_responseLeft >= 0)
                    rest.truncate(m_responseLeft);
                m_client->write(rest);
                if (m_responseLeft > 0)
                    m_responseLeft -= rest.size();
                continue;
            }
            // Stops while the client has 256 KiB unsent; the client's bytesWritten calls back in
            // to continue.
            while (m_responseLeft != 0 && m_upstream->bytesAvailable() > 0 && m_client->bytesToWrite() < kHighWater) {
                const qint64 wanted = m_responseLeft < 0 ? kPiece : std::min(m_responseLeft, kPiece);
                const QByteArray piece = m_upstream->read(wanted);
                m_client->write(piece);
                if (m_responseLeft > 0)
                    m_responseLeft -= piece.size();
            }
            if (m_responseLeft == 0) {
                responseDone();
            } else if (m_upstream->state() == QAbstractSocket::UnconnectedState && m_upstream->bytesAvailable() == 0) {
                // Only an answer framed by the end of the connection ends here; a cut-short sized
                // one is closed by onUpstreamGone.
                close(); // the end of the connection ends the answer
            }
            return;
        }
    }

    // Each request gets a fresh upstream connection. The old socket's signals are cut first so its
    // disconnect does not reach onUpstreamGone, then heads already buffered are read.
    void responseDone()
    {
        QTcpSocket *upstream = std::exchange(m_upstream, nullptr);
        upstream->disconnect(this);
        upstream->disconnectFromHost();
        upstream->deleteLater();
        m_state = State::ReadingHead;
        processHeads();
    }

    // Moves what one side sent to the other as fast as the other takes it,
    // and passes the end of the stream on.
    void pump(QTcpSocket *from, QTcpSocket *to)
    {
        // A null side, before connecting or after responseDone, moves nothing.
        if (!from || !to)
            return;
        while (from->bytesAvailable() > 0 && to->state() == QAbstractSocket::ConnectedState
               && to->bytesToWrite() < kHighWater)
            to->write(from->read(kPiece));
        // The half-close is passed on only after every byte has been read from the side that
        // ended.
        if (from->state() == QAbstractSocket::UnconnectedState && from->bytesAvailable() == 0
            && to->state() == QAbstractSocket::ConnectedState)
            to->disconnectFromHost();
    }

    // Always closes, since the rest of the client's stream cannot be framed after a refused head.
    void refuse(int status, const QByteArray &reason)
    {
        m_client->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason
                        + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        close();
    }

    // The upstream socket is aborted at once, while the client gets a graceful disconnect so the
    // answer already written is flushed.
    void close()
    {
        m_state = State::Closing;
        if (m_upstream)
            m_upstream->abort();
        m_client->disconnectFromHost();
        finishWhenDone();
    }

    // Called on every disconnect path; it frees the connection only when both sockets are down.
    void finishWhenDone()
    {
        const bool clientDown = m_client->state() == QAbstractSocket::UnconnectedState;
        const bool upstreamDown = !m_upstream || m_upstream->state() == QAbstractSocket::UnconnectedState;
        if (clientDown && upstreamDown)
            deleteLater();
    }

    QTcpSocket *m_client;
    QTcpSocket *m_upstream = nullptr;
    TestProxy::Shared *m_shared;
    State m_state = State::ReadingHead;
    QByteArray m_buffer;
    // Request body bytes still to drop after a 407.
    qint64 m_discard = 0;
    bool m_tunnel = false;
    QByteArray m_forwardHead;
    qint64 m_requestBodyLeft = 0;
    bool m_headRequest = false;
    Response m_response = Response::Head;
    QByteArray m_responseHead;
    // -1 means the answer ends when the target closes.
    qint64 m_responseLeft = 0;
};

// Runs in the server thread; connections are its children and are destroyed with it when the
// thread ends.
class ProxyListener : public QTcpServer
{
public:
    explicit ProxyListener(TestProxy::Shared *shared) : m_shared(shared) {}

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QTcpSocket;
        // The descriptor is closed by hand because no socket took ownership of it.
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            ::close(int(descriptor));
            return;
        }
        {
            testsupport::Locker lock(m_shared->mutex);
            ++m_shared->connections;
            m_shared->changed.wakeAll();
        }
        new ProxyConnection(socket, m_shared, this);
    }

private:
    TestProxy::Shared *m_shared;
};

// Both empty means no check; user "u" with an empty password gives "u:".
QByteArray credentialsOf(const QString &user, const QString &password)
{
    if (user.isEmpty() && password.isEmpty())
        return QByteArray();
    return user.toUtf8() + ':' + password.toUtf8();
}

} // namespace

class TestProxy::Thread : public testsupport::ServerThread
{
public:
    explicit Thread(Shared *shared) : ServerThread("TestProxy"), m_shared(shared) {}

protected:
    // Called in the server thread, so the listener and its connections live there.
    std::unique_ptr<QTcpServer> makeListener() override { return std::make_unique<ProxyListener>(m_shared); }

private:
    Shared *m_shared;
};

TestProxy::TestProxy(const QString &user, const QString &password) : m_shared(std::make_unique<Shared>())
{
    // Set before the thread starts, so no lock is needed yet.
    m_shared->credentials = credentialsOf(user, password);
    m_thread = std::make_unique<Thread>(m_shared.get());
    m_thread->begin();
}

TestProxy::~TestProxy()
{
    // Ends the thread first, so no connection uses Shared once it is freed.
    m_thread->end();
}

quint16 TestProxy::port() const
{
    return m_thread->port();
}

QString TestProxy::url() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

// Each head is checked on its own, so new credentials apply to the next request, also on open
// connections.
void TestProxy::setCredentials(const QString &user, const QString &password)
{
    testsupport::Locker lock(m_shared->mutex);
    m_shared->credentials = credentialsOf(user, password);
}

void TestProxy::setCookie(const QByteArray &value)
{
    testsupport::Locker lock(m_shared->mutex);
    m_shared->cookie = value;
}

QList<QByteArray> TestProxy::requests() const
{
    testsupport::Locker lock(m_shared->mutex);
    return m_shared->requests;
}

int TestProxy::connectionsAccepted() const
{
    testsupport::Locker lock(m_shared->mutex);
    return m_shared->connections;
}

// With an event loop in the calling thread it waits in 5 ms slices and handles events between
// them, so the test's own clients keep working; without one it sleeps on the condition until the
// deadline. A negative timeout checks once more after waiting 0 ms.
bool TestProxy::waitForRequests(int count, int timeoutMs) const
{
    const QDeadlineTimer deadline(std::max(timeoutMs, 0));
    const bool runEvents = QThread::currentThread()->eventDispatcher() != nullptr;
    for (;;) {
        {
            testsupport::Locker lock(m_shared->mutex);
            if (m_shared->requests.size() >= count)
                return true;
            if (deadline.hasExpired())
                return false;
            m_shared->changed.wait(lock, runEvents ? QDeadlineTimer(std::min<qint64>(5, deadline.remainingTime()))
                                                   : deadline);
            if (m_shared->requests.size() >= count)
                return true;
        }
        if (runEvents)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// Credentials and cookie are kept.
void TestProxy::clear()
{
    testsupport::Locker lock(m_shared->mutex);
    m_shared->requests.clear();
    m_shared->connections = 0;
}
