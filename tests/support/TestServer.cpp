/*
 * A scripted HTTP or HTTPS server for tests, run on a ServerThread: a Listener accepts each
 * connection and wraps it in a Connection in that thread. The Connection splits the byte stream
 * into requests and records each one, with its time, in Shared. It answers from, in order, the
 * refusal list, the queue of replies, the responder callback or the default reply. Every public
 * method locks Shared's mutex, so a test can script replies and read recorded requests from its
 * own thread while connections are served, and waitForRequests sleeps on the condition each
 * recorded request wakes. Replies can be delayed, trickled, streamed at the client's pace,
 * stalled, cut short or reset, and the static helpers pick request lines, headers, bodies and form
 * fields out of recorded requests.
 */
#include "support/TestServer.h"

#include "support/ServerThread.h"
#include "support/Sync.h"
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <optional>

#include <sys/socket.h>
#include <unistd.h>

#ifndef LEXORVIA_TEST_DATA_DIR
// With this empty default and no LEXORVIA_TEST_DATA variable, dataFile resolves names against the
// current directory.
#define LEXORVIA_TEST_DATA_DIR ""
#endif

// State shared by the test thread and the server thread; once the thread runs, Connection and the
// public methods touch it only under mutex.
struct TestServer::Shared
{
    // Mutable so that const accessors such as requests() can lock it.
    mutable testsupport::Mutex mutex;
    // Woken for each recorded request and each accepted connection; waitUntil sleeps on it.
    mutable testsupport::Condition changed;
    QList<QByteArray> requests;
    int connections = 0;
    // One-shot replies: each is taken by exactly one request, in arrival order across all
    // connections, ahead of the responder and the default.
    QList<Reply> queue;
    Reply defaultReply;
    // Consulted only while the queue is empty; Connection calls it outside the lock with the
    // request and its index in requests.
    Responder responder;
    // Bytes per second that a connection reads, copied when the connection is accepted. Negative
    // reads everything as it arrives; zero shrinks the buffers but reads nothing, so the client
    // ends up blocked.
    qint64 readRate = -1;
    QElapsedTimer clock; // since the server started
    // Parallel to requests: times[i] belongs to requests[i].
    QList<qint64> times; // of the requests, in ms on that clock
    // Values of the "client" form field whose requests get blockPage instead of any scripted
    // reply.
    QList<QByteArray> refusedClients;
    // Passed to blockPage: 429 gives "Too Many Requests", any other status "Forbidden".
    int refusalStatus = 429;
};

namespace {

// A head that grows past this without its blank line counts as malformed and gets 400.
constexpr qsizetype kMaxHead = 1024 * 1024;
// A large body is produced in pieces, while less than this waits to be sent.
constexpr qint64 kHighWater = 256 * 1024;
// Largest single write in pump.
constexpr qint64 kPiece = 64 * 1024;
// A connection that reads slowly takes its bytes in on this beat, and holds
// at most this much in its own buffer (the rest waits in the socket's).
constexpr int kReadBeatMs = 20;
// Per beat a throttled connection reads rate * 20 / 1000 bytes, at least one: 1000 B/s reads 20
// bytes a beat, 10 B/s reads 1 byte.
constexpr qint64 kThrottledBuffer = 16 * 1024;

// ASCII case-insensitive comparison, used for header names and a few header values.
bool sameName(QByteArrayView a, QByteArrayView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Offset of the blank line that ends the head, or -1 if it has not arrived; the head including it
// ends at the offset plus 4.
qsizetype headEnd(const QByteArray &request)
{
    return request.indexOf("\r\n\r\n");
}

// Result of parseRequest for the request at the start of a buffer.
struct Parsed
{
    qint64 size = 0; // of the first complete request; 0: incomplete; -1: malformed
    bool expectsContinue = false;
};

// Where a chunked body that starts at `pos` ends, 0 when incomplete, -1 when malformed.
qint64 chunkedEnd(const QByteArray &buffer, qsizetype pos)
{
    // Each pass takes one chunk, "size[;extension]\r\n", then size data bytes and a CRLF. The
    // result is an absolute offset, so it is the length of the whole request. Head of 50 bytes,
    // body "5\r\nhello\r\n0\r\n\r\n": the chunk ends at 60, the last chunk's line at 63, and the
    // empty trailer line gives 65.
    for (;;) {
        const qsizetype eol = buffer.indexOf("\r\n", pos);
        // Without a line end, over 1024 bytes counts as malformed; anything less waits for more
        // data.
        if (eol < 0)
            return buffer.size() - pos > 1024 ? -1 : 0;
        QByteArray sizeField = buffer.mid(pos, eol - pos);
        const qsizetype semicolon = sizeField.indexOf(';');
        if (semicolon >= 0)
            sizeField.truncate(semicolon);
        bool ok = false;
        // The size is hexadecimal: "1a" is 26 bytes.
        const qint64 size = sizeField.trimmed().toLongLong(&ok, 16);
        if (!ok || size < 0)
            return -1;
        pos = eol + 2;
        // The last chunk ends the body only after any trailer lines and one empty line.
        if (size == 0) {
            // Trailer lines up to an empty one.
            for (;;) {
                const qsizetype end = buffer.indexOf("\r\n", pos);
                if (end < 0)
                    return 0;
                if (end == pos)
                    return end + 2;
                pos = end + 2;
            }
        }
        // The data and its CRLF have not all arrived yet.
        if (buffer.size() - pos < size + 2)
            return 0;
        // The CRLF must follow the data directly, or the body is malformed.
        if (buffer.at(pos + size) != '\r' || buffer.at(pos + size + 1) != '\n')
            return -1;
        pos += size + 2;
    }
}

// Finds where the first request in the buffer ends, so that pipelined requests can be split off
// one at a time.
Parsed parseRequest(const QByteArray &buffer)
{
    Parsed parsed;
    const qsizetype end = headEnd(buffer);
    if (end < 0) {
        // Without a blank line the head is incomplete, or malformed once it exceeds kMaxHead.
        parsed.size = buffer.size() > kMaxHead ? -1 : 0;
        return parsed;
    }
    const QByteArray head = buffer.left(end + 4);
    const qsizetype bodyStart = end + 4;
    // Only this value, in any case, makes handleBuffer send 100 Continue.
    parsed.expectsContinue = sameName(TestServer::headerValue(head, "Expect"), "100-continue");
    // Chunked framing takes precedence over any Content-Length.
    if (TestServer::headerValue(head, "Transfer-Encoding").toLower().contains("chunked")) {
        parsed.size = chunkedEnd(buffer, bodyStart);
        return parsed;
    }
    qint64 length = 0;
    const QByteArray lengthField = TestServer::headerValue(head, "Content-Length");
    // Without Content-Length the request has no body, as for a plain GET.
    if (!lengthField.isEmpty()) {
        bool ok = false;
        length = lengthField.toLongLong(&ok);
        if (!ok || length < 0) {
            parsed.size = -1;
            return parsed;
        }
    }
    // Head of 100 bytes and Content-Length 20: a 110-byte buffer gives 0 (wait); a 130-byte one
    // gives 120, leaving 10 bytes for the next request.
    parsed.size = buffer.size() - bodyStart >= length ? bodyStart + length : 0;
    return parsed;
}

// "close" anywhere in Connection ends the connection in any version; HTTP/1.0 closes unless it
// asks for keep-alive.
bool clientCloses(const QByteArray &request)
{
    const QByteArray connection = TestServer::headerValue(request, "Connection").toLower();
    if (connection.contains("close"))
        return true;
    return TestServer::requestLine(request).endsWith("HTTP/1.0") && !connection.contains("keep-alive");
}

// Content-Length is added only when the scripted headers don't frame the body, and "Connection:
// close" only when closing and the reply gives no Connection header. bodySize is the full size, so
// a HEAD or CloseEarly head announces more than is sent.
QByteArray responseHead(const TestServer::Reply &reply, qint64 bodySize, bool closing)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reply.reason + "\r\n";
    bool framed = false;
    bool connectionGiven = false;
    for (const auto &[name, value] : reply.headers) {
        head += name + ": " + value + "\r\n";
        framed = framed || sameName(name, "Content-Length") || sameName(name, "Transfer-Encoding");
        connectionGiven = connectionGiven || sameName(name, "Connection");
    }
    if (!framed)
        head += "Content-Length: " + QByteArray::number(bodySize) + "\r\n";
    if (closing && !connectionGiven)
        head += "Connection: close\r\n";
    return head + "\r\n";
}

// One client connection, living in the server's thread.
class Connection : public QObject
{
public:
    // Takes ownership of the socket by reparenting it; the socket dies with this object.
    Connection(QTcpSocket *socket, TestServer::Shared *shared, QObject *parent)
        : QObject(parent), m_socket(socket), m_ssl(qobject_cast<QSslSocket *>(socket)), m_shared(shared)
    {
        socket->setParent(this);
        connect(socket, &QIODevice::readyRead, this, [this] { onReadyRead(); });
        // Each drained write, plain or encrypted, calls pump so that a streamed body resumes as
        // the client reads.
        connect(socket, &QIODevice::bytesWritten, this, [this] { pump(); });
        if (m_ssl)
            connect(m_ssl, &QSslSocket::encryptedBytesWritten, this, [this] { pump(); });
        // A disconnect or any socket error destroys the connection.
        connect(socket, &QAbstractSocket::disconnected, this, [this] { finish(); });
        connect(socket, &QAbstractSocket::errorOccurred, this, [this] { finish(); });
        {
            testsupport::Locker lock(m_shared->mutex);
            // The rate is copied once, so setReadRate affects only connections accepted later.
            m_readRate = m_shared->readRate;
        }
        if (m_readRate >= 0) {
            // Small buffers all the way, so that the client's sending follows
            // the reading closely.
            const qintptr fd = socket->socketDescriptor();
            const int size = int(kThrottledBuffer);
            if (fd >= 0)
                ::setsockopt(int(fd), SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
            // Qt's buffer is capped too, so unread bytes stay in the socket until the beat takes
            // them; readyRead is ignored in this mode.
            socket->setReadBufferSize(kThrottledBuffer);
            auto *beat = new QTimer(this);
            connect(beat, &QTimer::timeout, this, [this] {
                if (m_readRate > 0)
                    consume(m_socket->read(std::max<qint64>(1, m_readRate * kReadBeatMs / 1000)));
            });
            beat->start(kReadBeatMs);
        }
    }

private:
    // Reading parses requests; in Answering new data is buffered but not parsed; Stalled and
    // Closing drop incoming data.
    enum class State { Reading, Answering, Stalled, Closing };

    void onReadyRead()
    {
        if (m_readRate < 0)
            consume(m_socket->readAll()); // otherwise the beat takes the bytes in
    }

    void consume(const QByteArray &data)
    {
        // A stalled or closing connection discards what arrives.
        if (data.isEmpty() || m_state == State::Stalled || m_state == State::Closing)
            return;
        m_buffer += data;
        // m_handling keeps handleBuffer from re-entering itself when data arrives during its loop.
        if (m_state == State::Reading && !m_handling)
            handleBuffer();
    }

    // Handles pipelined requests one by one. The loop stops when a request is incomplete or a
    // reply leaves Reading; a reply sent at once sets Reading again through answered, and the loop
    // goes on with the next buffered request.
    void handleBuffer()
    {
        m_handling = true;
        while (m_state == State::Reading) {
            const Parsed parsed = parseRequest(m_buffer);
            if (parsed.size == 0) {
                // Sent once per request, when the head is complete but the body is not.
                if (parsed.expectsContinue && !m_continueSent) {
                    m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
                    m_continueSent = true;
                }
                break;
            }
            const bool malformed = parsed.size < 0;
            // A malformed request takes the whole buffer; it is recorded, answered with 400 and
            // the connection closed.
            const QByteArray request = malformed ? m_buffer : m_buffer.left(parsed.size);
            m_buffer.remove(0, request.size());
            // Lets the next request get its own 100 Continue.
            m_continueSent = false;

            TestServer::Reply reply;
            TestServer::Responder responder;
            int index = 0;
            {
                testsupport::Locker lock(m_shared->mutex);
                // Recording and choosing the reply under one lock keeps index equal to this
                // request's position in requests.
                m_shared->requests.append(request);
                m_shared->times.append(m_shared->clock.elapsed());
                index = int(m_shared->requests.size()) - 1;
                if (malformed)
                    reply = TestServer::Reply(400, "Bad Request");
                else if (m_shared->refusedClients.contains(TestServer::fieldValue(request, "client")))
                    reply = TestServer::blockPage(m_shared->refusalStatus, request);
                else if (!m_shared->queue.isEmpty())
                    reply = m_shared->queue.takeFirst();
                else if (m_shared->responder)
                    responder = m_shared->responder;
                else
                    reply = m_shared->defaultReply;
                m_shared->changed.wakeAll();
            }
            // Called after the lock is released, so the mutex is not held while the responder
            // runs.
            if (responder)
                reply = responder(request, index);
            // Closes even when the scripted reply would keep the connection open.
            if (malformed)
                reply.closeConnection = true;
            answer(reply, request.startsWith("HEAD "), clientCloses(request));
        }
        m_handling = false;
    }

    // Answering is set before any delay, so data arriving meanwhile is buffered but not parsed.
    void answer(const TestServer::Reply &reply, bool headRequest, bool closing)
    {
        m_state = State::Answering;
        // The timer has this as context, so it is dropped if the connection is destroyed first.
        if (reply.delayMs > 0)
            QTimer::singleShot(reply.delayMs, Qt::PreciseTimer, this, [=, this] { send(reply, headRequest, closing); });
        else
            send(reply, headRequest, closing);
    }

    void send(const TestServer::Reply &reply, bool headRequest, bool clientClosing)
    {
        // The client may have gone during the delay.
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            return;
        switch (reply.behaviour) {
        case TestServer::Reply::CloseWithoutReply:
            close();
            return;
        case TestServer::Reply::Reset:
            reset();
            return;
        // Nothing is answered and incoming data is dropped; the connection stays until the client
        // leaves.
        case TestServer::Reply::Stall:
            m_state = State::Stalled;
            return;
        case TestServer::Reply::Normal:
        case TestServer::Reply::CloseEarly:
            break;
        }
        const bool closing = reply.closeConnection || clientClosing;
        // CloseEarly always closes after its partial body, even on a keep-alive connection.
        m_closeAfter = closing || reply.behaviour == TestServer::Reply::CloseEarly;
        if (reply.trickleBytes > 0) {
            qint64 toSend = headRequest ? 0 : reply.bodySize();
            if (reply.behaviour == TestServer::Reply::CloseEarly)
                toSend = reply.earlyCloseAfter >= 0 ? std::min(reply.earlyCloseAfter, toSend) : toSend / 2;
            QByteArray rest = reply.raw;
            if (rest.isEmpty()) {
                m_socket->write(responseHead(reply, reply.bodySize(), closing));
                // The body is repeated from its start when toSend exceeds it.
                for (qint64 i = 0; i < toSend; ++i)
                    rest += reply.body.at(i % reply.body.size());
            } else {
                // A raw reply sends its first line at once and trickles the rest; without a '\n'
                // nothing goes up front and all of it trickles.
                const qsizetype firstLine = rest.indexOf('\n') + 1;
                m_socket->write(rest.left(firstLine));
                rest.remove(0, firstLine);
            }
            trickle(rest, reply.trickleBytes, reply.trickleIntervalMs);
            return;
        }
        // A raw reply goes out as given; HEAD and CloseEarly don't shorten it.
        if (!reply.raw.isEmpty()) {
            m_socket->write(reply.raw);
            answered();
            return;
        }
        m_socket->write(responseHead(reply, reply.bodySize(), closing));
        qint64 toSend = headRequest ? 0 : reply.bodySize();
        if (reply.behaviour == TestServer::Reply::CloseEarly)
            toSend = reply.earlyCloseAfter >= 0 ? std::min(reply.earlyCloseAfter, toSend) : toSend / 2;
        // State that pump works from across bytesWritten signals.
        m_chunk = reply.body;
        m_sent = 0;
        m_toSend = toSend;
        m_streaming = true;
        pump();
    }

    // Sends `bytes` a piece at a time on a timer, then ends the answer.
    void trickle(const QByteArray &bytes, int piece, int intervalMs)
    {
        // The timer belongs to the connection. Bytes of 10 in pieces of 4 go out as 4, 4 and 2 on
        // three ticks, then answered runs. It stops without answering if the state has left
        // Answering or the socket is no longer connected.
        auto *timer = new QTimer(this);
        auto sendPiece = [this, timer, bytes, piece, offset = qsizetype(0)]() mutable {
            if (m_state != State::Answering || m_socket->state() != QAbstractSocket::ConnectedState) {
                timer->deleteLater();
                return;
            }
            m_socket->write(bytes.mid(offset, piece));
            offset += piece;
            if (offset >= bytes.size()) {
                timer->deleteLater();
                answered();
            }
        };
        connect(timer, &QTimer::timeout, this, sendPiece);
        timer->start(intervalMs);
    }

    // Counts TLS bytes not yet sent as well as plain ones.
    qint64 pendingOutput() const { return m_socket->bytesToWrite() + (m_ssl ? m_ssl->encryptedBytesToWrite() : 0); }

    // Writes the body as the client takes it.
    void pump()
    {
        if (!m_streaming)
            return;
        // Writing stops at the high-water mark; the next bytesWritten calls pump again to refill.
        while (m_sent < m_toSend && pendingOutput() < kHighWater) {
            // The offset wraps around m_chunk: a 10-byte chunk and 25 bytes to send give writes of
            // 10, 10 and 5.
            const qint64 offset = m_sent % m_chunk.size();
            const qint64 length = std::min({qint64(m_chunk.size()) - offset, m_toSend - m_sent, kPiece});
            // A short write is treated as a failed connection.
            if (m_socket->write(m_chunk.constData() + offset, length) != length) {
                finish();
                return;
            }
            m_sent += length;
        }
        // Also true at once when nothing is to be sent, as for HEAD.
        if (m_sent >= m_toSend) {
            m_streaming = false;
            m_chunk.clear();
            answered();
        }
    }

    // Ends one reply: either closes, or goes back to Reading and handles any request already
    // buffered. Inside handleBuffer's loop the loop itself continues.
    void answered()
    {
        if (m_closeAfter) {
            close();
            return;
        }
        m_state = State::Reading;
        if (!m_handling)
            handleBuffer();
    }

    // Closes after what was written has gone out.
    void close()
    {
        m_state = State::Closing;
        m_streaming = false;
        // disconnectFromHost lets pending output go first; the disconnected signal then calls
        // finish.
        m_socket->disconnectFromHost();
    }

    void reset()
    {
        m_state = State::Closing;
        m_streaming = false;
        const qintptr fd = m_socket->socketDescriptor();
        if (fd >= 0) {
            // Linger with a zero timeout makes the close send a reset instead of an orderly
            // shutdown.
            const linger hard{1, 0};
            ::setsockopt(int(fd), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        }
        m_socket->abort();
        // Schedules deletion at once instead of waiting for a signal.
        finish();
    }

    void finish()
    {
        m_state = State::Closing;
        m_streaming = false;
        deleteLater();
    }

    QTcpSocket *m_socket;
    QSslSocket *m_ssl;
    TestServer::Shared *m_shared;
    qint64 m_readRate = -1;
    State m_state = State::Reading;
    QByteArray m_buffer;
    bool m_handling = false;
    bool m_continueSent = false;
    // Set per reply in send; answered closes when it is true.
    bool m_closeAfter = false;
    bool m_streaming = false;
    // Body pattern repeated by pump until m_toSend bytes have been written.
    QByteArray m_chunk;
    qint64 m_sent = 0;
    qint64 m_toSend = 0;
};

// Wraps each accepted descriptor in a plain or TLS socket, depending on whether a TLS
// configuration was given.
class Listener : public QTcpServer
{
public:
    Listener(TestServer::Shared *shared, const std::optional<QSslConfiguration> &tls) : m_shared(shared), m_tls(tls) {}

protected:
    void incomingConnection(qintptr descriptor) override
    {
        QSslSocket *ssl = m_tls ? new QSslSocket : nullptr;
        QTcpSocket *socket = ssl ? ssl : new QTcpSocket;
        // No socket owns the descriptor after a failure, so it is closed by hand.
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
        // Parented to the listener, so connections still open die with it.
        new Connection(socket, m_shared, this);
        // Encryption starts only after Connection has connected its signals, so handshake errors
        // reach finish.
        if (ssl) {
            ssl->setSslConfiguration(*m_tls);
            ssl->startServerEncryption();
        }
    }

private:
    TestServer::Shared *m_shared;
    std::optional<QSslConfiguration> m_tls;
};

// A missing data file aborts the run with qFatal.
QByteArray readDataFile(const QString &name)
{
    QFile file(TestServer::dataFile(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("TestServer: cannot read %s", qPrintable(file.fileName()));
    return file.readAll();
}

// Loads "<name>.pem" as the chain and "<name>-key.pem" as the key, which is tried as RSA, then as
// EC.
QSslConfiguration serverTls(const QString &certificate)
{
    if (!QSslSocket::supportsSsl())
        qFatal("TestServer: Qt has no TLS backend here");
    const QList<QSslCertificate> chain = QSslCertificate::fromData(readDataFile(certificate + ".pem"), QSsl::Pem);
    const QByteArray keyBytes = readDataFile(certificate + "-key.pem");
    QSslKey key(keyBytes, QSsl::Rsa, QSsl::Pem);
    if (key.isNull())
        key = QSslKey(keyBytes, QSsl::Ec, QSsl::Pem);
    if (chain.isEmpty() || key.isNull())
        qFatal("TestServer: the certificate or key \"%s\" is not usable", qPrintable(certificate));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificateChain(chain);
    tls.setPrivateKey(key);
    // Clients are not asked for certificates.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    return tls;
}

// Waits, in slices, until done() holds (checked under the mutex). A thread
// with an event loop keeps running its events, so a client living there
// goes on talking to the server.
template <typename Done>
bool waitUntil(testsupport::Mutex &mutex, testsupport::Condition &changed, int timeoutMs, Done done)
{
    // A negative timeout is treated as 0: done() is checked once, then false.
    const QDeadlineTimer deadline(std::max(timeoutMs, 0));
    // A thread without an event dispatcher simply blocks on the condition until the deadline.
    const bool runEvents = QThread::currentThread()->eventDispatcher() != nullptr;
    for (;;) {
        {
            testsupport::Locker lock(mutex);
            if (done())
                return true;
            if (deadline.hasExpired())
                return false;
            // With events to run, each wait lasts at most 5 ms, followed by up to 5 ms of event
            // processing.
            changed.wait(lock, runEvents ? QDeadlineTimer(std::min<qint64>(5, deadline.remainingTime())) : deadline);
            if (done())
                return true;
        }
        if (runEvents)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

} // namespace

// Gives ServerThread a Listener; Shared is owned by TestServer and only pointed to here.
class TestServer::Thread : public testsupport::ServerThread
{
public:
    Thread(Shared *shared, const std::optional<QSslConfiguration> &tls)
        : ServerThread("TestServer"), m_shared(shared), m_tls(tls)
    {}

protected:
    std::unique_ptr<QTcpServer> makeListener() override { return std::make_unique<Listener>(m_shared, m_tls); }

private:
    Shared *m_shared;
    std::optional<QSslConfiguration> m_tls;
};

TestServer::Reply::Reply(int status, const QByteArray &reason, const QByteArray &body)
    : status(status), reason(reason), body(body)
{}

TestServer::Reply TestServer::Reply::text(const QByteArray &body, const QByteArray &contentType)
{
    Reply reply(200, "OK", body);
    reply.header("Content-Type", contentType);
    return reply;
}

TestServer::Reply TestServer::Reply::withBehaviour(Behaviour behaviour, int delayMs)
{
    Reply reply;
    reply.behaviour = behaviour;
    reply.delayMs = delayMs;
    return reply;
}

TestServer::Reply &TestServer::Reply::header(const QByteArray &name, const QByteArray &value)
{
    headers.append({name, value});
    return *this;
}

// The clock starts before the thread, so requestTimes count from construction; TLS is loaded here,
// in the constructing thread.
TestServer::TestServer(Mode mode, const QString &certificate) : m_shared(std::make_unique<Shared>()), m_mode(mode)
{
    m_shared->clock.start();
    std::optional<QSslConfiguration> tls;
    if (mode == Mode::Https)
        tls = serverTls(certificate);
    m_thread = std::make_unique<Thread>(m_shared.get(), tls);
    m_thread->begin();
}

TestServer::~TestServer()
{
    // Stops the thread while Shared is still alive, since connections hold raw pointers to it.
    m_thread->end();
}

quint16 TestServer::port() const
{
    return m_thread->port();
}

bool TestServer::isHttps() const
{
    return m_mode == Mode::Https;
}

QString TestServer::baseUrl() const
{
    return isHttps() ? QStringLiteral("https://localhost:%1").arg(port())
                     : QStringLiteral("http://127.0.0.1:%1").arg(port());
}

// Queued replies serve the next requests on any connection, in arrival order.
void TestServer::enqueue(const Reply &reply)
{
    testsupport::Locker lock(m_shared->mutex);
    m_shared->queue.append(reply);
}

void TestServer::setDefaultReply(const Reply &reply)
{
    testsupport::Locker lock(m_shared->mutex);
    m_shared->defaultReply = reply;
}

void TestServer::setResponder(Responder responder)
{
    testsupport::Locker lock(m_shared->mutex);
    m_shared->responder = std::move(responder);
}

void TestServer::setReadRate(qint64 bytesPerSecond)
{
    testsupport::Locker lock(m_shared->mutex);
    m_shared->readRate = bytesPerSecond;
}

QList<QByteArray> TestServer::requests() const
{
    testsupport::Locker lock(m_shared->mutex);
    return m_shared->requests;
}

QByteArray TestServer::lastRequest() const
{
    testsupport::Locker lock(m_shared->mutex);
    return m_shared->requests.isEmpty() ? QByteArray() : m_shared->requests.last();
}

int TestServer::connectionsAccepted() const
{
    testsupport::Locker lock(m_shared->mutex);
    return m_shared->connections;
}

bool TestServer::waitForRequests(int count, int timeoutMs) const
{
    return waitUntil(m_shared->mutex, m_shared->changed, timeoutMs, [&] { return m_shared->requests.size() >= count; });
}

QList<qint64> TestServer::requestTimes() const
{
    testsupport::Locker lock(m_shared->mutex);
    return m_shared->times;
}

// Replaces the previous list; an empty list refuses nobody.
void TestServer::refuseClients(const QList<QByteArray> &values, int status)
{
    testsupport::Locker lock(m_shared->mutex);
    m_shared->refusedClients = values;
    m_shared->refusalStatus = status;
}

TestServer::Reply TestServer::blockPage(int status, const QByteArray &request)
{
    // Shaped like the service's own page for an address it takes for a robot:
    // its title is the address asked for, and it holds a form to prove
    // otherwise.
    const QByteArray target = requestLine(request).split(' ').value(1);
    const QByteArray host = headerValue(request, "Host");
    const QByteArray address = QString::fromLatin1("https://" + host + target).toHtmlEscaped().toLatin1();
    QByteArray page = "<html>\n<head><meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\">"
                      "<meta name=\"viewport\" content=\"initial-scale=1\"><title>"
                      + address
                      + "</title></head>\n<body style=\"font-family: arial, sans-serif\">\n"
                        "<div style=\"max-width:400px;\"><hr noshade size=\"1\" style=\"color:#ccc\">"
                        "<div style=\"font-size:13px;\">Our systems have detected unusual traffic from your "
                        "computer network. This page checks to see if it's really you sending the requests, and "
                        "not a robot.</div>\n"
                        "<form id=\"captcha-form\" action=\"index\" method=\"post\">"
                        "<div id=\"recaptcha\" class=\"g-recaptcha\" data-sitekey=\"test-site-key\"></div>"
                        "<input type=\"hidden\" name=\"q\" value=\"EgQKAAAB\">"
                        "<input type=\"hidden\" name=\"continue\" value=\""
                      + address
                      + "\"></form>\n<hr noshade size=\"1\" style=\"color:#ccc\">"
                        "<div style=\"font-size:13px;\"><b>About this page</b><br><br>This page appears when "
                        "automated systems detect requests from your computer network which appear to be in "
                        "violation of the Terms of Service. The block will expire shortly after those requests "
                        "stop.<br><br>This traffic may have been sent by malicious software, a browser plug-in, or "
                        "a script that sends automated requests.</div></div>\n</body>\n</html>\n";
    Reply reply(status, status == 429 ? "Too Many Requests" : "Forbidden", page);
    reply.headers = {{"Content-Type", "text/html"}, {"Cache-Control", "no-store, no-cache, must-revalidate"}};
    return reply;
}

// The default reply, responder, read rate, refusals and clock are kept.
void TestServer::clear()
{
    testsupport::Locker lock(m_shared->mutex);
    m_shared->requests.clear();
    m_shared->times.clear();
    m_shared->connections = 0;
    m_shared->queue.clear();
}

// Without a CRLF the whole request is returned.
QByteArray TestServer::requestLine(const QByteArray &request)
{
    const qsizetype end = request.indexOf("\r\n");
    return end < 0 ? request : request.left(end);
}

static QList<QByteArray> headerLines(const QByteArray &request)
{
    const qsizetype end = headEnd(request);
    // Splitting on '\n' and chopping '\r' also accepts bare line feeds.
    QList<QByteArray> lines = (end < 0 ? request : request.left(end)).split('\n');
    if (!lines.isEmpty())
        lines.removeFirst(); // the request line
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    return lines;
}

QByteArray TestServer::headerValue(const QByteArray &request, const QByteArray &name)
{
    for (const QByteArray &line : headerLines(request)) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && sameName(QByteArrayView(line).first(colon).trimmed(), name)) {
            QByteArray value = line.mid(colon + 1).trimmed();
            // A header present with an empty value returns an empty, non-null array; an absent
            // header returns a null one, so callers can tell them apart with isNull.
            if (value.isNull())
                value = QByteArray("");
            return value;
        }
    }
    return QByteArray();
}

// Names keep their case and order; repeated headers appear once per line.
QList<QByteArray> TestServer::headerNames(const QByteArray &request)
{
    QList<QByteArray> names;
    for (const QByteArray &line : headerLines(request)) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            names.append(line.left(colon).trimmed());
    }
    return names;
}

QByteArray TestServer::requestBody(const QByteArray &request)
{
    const qsizetype end = headEnd(request);
    return end < 0 ? QByteArray() : request.mid(end + 4);
}

// GET fields come from the query string, others from the body read as a form; without '?' the
// whole target is searched.
QByteArray TestServer::fieldValue(const QByteArray &request, const QByteArray &name)
{
    const QByteArray line = requestLine(request);
    QByteArray fields = requestBody(request);
    if (line.startsWith("GET ")) {
        const QByteArray target = line.split(' ').value(1);
        fields = target.mid(target.indexOf('?') + 1);
    }
    for (const QByteArray &field : fields.split('&')) {
        // The first field whose name matches exactly wins: "q=a+b%21" gives "a b!".
        if (field.startsWith(name + '=')) {
            QByteArray value = field.mid(name.size() + 1);
            value.replace('+', ' ');
            return QByteArray::fromPercentEncoding(value);
        }
    }
    return QByteArray();
}

QString TestServer::queryText(const QByteArray &request)
{
    return QString::fromUtf8(fieldValue(request, "q"));
}

QString TestServer::dataFile(const QString &name)
{
    // The environment variable overrides the built-in folder.
    QString folder = qEnvironmentVariable("LEXORVIA_TEST_DATA");
    if (folder.isEmpty())
        folder = QStringLiteral(LEXORVIA_TEST_DATA_DIR);
    return QDir(folder).filePath(name);
}
