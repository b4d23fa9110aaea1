#include "platform/SingleInstance.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

// A message: the magic, the payload's length (4 bytes, big-endian), the
// payload. The magic names the format's version.
constexpr char Magic[4] = {'L', 'X', 'V', '1'};
constexpr qsizetype HeaderBytes = 8;
// The answer to a request taken.
constexpr char Accepted = 'A';
// A connection that has not sent its whole request by then is dropped.
constexpr int ReadTimeoutMs = 5000;
// How often the window looks whether its socket and lock are still there.
constexpr int WatchIntervalMs = 1000;
void appendNumber(QByteArray &out, quint32 value)
{
    out.append(char(value >> 24)).append(char(value >> 16)).append(char(value >> 8)).append(char(value));
}

quint32 numberAt(const QByteArray &bytes, qsizetype at)
{
    const auto byte = [&](qsizetype i) { return quint32(quint8(bytes[at + i])); };
    return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}

// A folder that is ours and closed to everyone else.
bool isPrivateFolder(const QByteArray &path)
{
    struct stat status = {};
    return ::lstat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::getuid()
           && (status.st_mode & 077) == 0;
}

// Makes the folders of a path that are missing, each closed to everyone but
// the user; a folder already there is left as it is.
void makeMissingFolders(const QByteArray &path)
{
    struct stat status = {};
    if (::lstat(path.constData(), &status) == 0)
        return;
    for (qsizetype at = path.indexOf('/', 1); at >= 0; at = path.indexOf('/', at + 1)) {
        if (::mkdir(path.left(at).constData(), 0700) != 0 && errno != EEXIST)
            return;
    }
    ::mkdir(path.constData(), 0700);
}

// The file at a path, if any, by its device and inode.
std::optional<std::pair<dev_t, ino_t>> fileIdentity(const QByteArray &path)
{
    struct stat status = {};
    if (::lstat(path.constData(), &status) != 0)
        return std::nullopt;
    return std::pair{status.st_dev, status.st_ino};
}

bool fillAddress(sockaddr_un &address, const QByteArray &path)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.size() >= qsizetype(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    return true;
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Milliseconds left of a deadline, never negative.
int remainingMs(const QElapsedTimer &timer, int timeoutMs)
{
    return int(std::max<qint64>(0, timeoutMs - timer.elapsed()));
}

} // namespace

struct SingleInstance::Connection
{
    QSocketNotifier *notifier = nullptr;
    QTimer *timer = nullptr;
    QByteArray buffer;
};

QByteArray SingleInstance::defaultFolder()
{
    // The session's runtime folder is the user's own (the system makes it so);
    // it is checked all the same, and a folder whose socket path would not fit
    // an address is not taken. One named but not there yet is made here, as
    // the toolkit would make it later: every start of the user's with the same
    // environment then decides alike, before and after.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.startsWith('/'))
        makeMissingFolders(runtime);
    if (runtime.startsWith('/') && isPrivateFolder(runtime)) {
        QByteArray folder = runtime + "/lexorvia";
        sockaddr_un address;
        if (fillAddress(address, folder + "/socket.XXXXXXXXXX"))
            return folder;
    }
    QByteArray temporary = qgetenv("TMPDIR");
    if (!temporary.startsWith('/'))
        temporary = "/tmp";
    return temporary + "/lexorvia-" + QByteArray::number(::getuid());
}

SingleInstance::SingleInstance(WellFormed wellFormed, QByteArray folder)
    : m_wellFormed(std::move(wellFormed)), m_folder(std::move(folder))
{}

SingleInstance::~SingleInstance()
{
    for (auto it = m_connections.cbegin(); it != m_connections.cend(); ++it)
        ::close(it.key());
    m_connections.clear();
    if (m_listenFd >= 0) {
        // Still holding the lock: no later program has taken the socket's name.
        ::unlink(socketPath().constData());
        ::close(m_listenFd);
    }
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

QString SingleInstance::preparePrivateFolder() const
{
    if (::mkdir(m_folder.constData(), 0700) != 0 && errno != EEXIST)
        return QStringLiteral("Cannot make %1: %2").arg(QString::fromLocal8Bit(m_folder), errnoText(errno));
    if (!isPrivateFolder(m_folder))
        return QStringLiteral("%1 is not a folder of this user's alone").arg(QString::fromLocal8Bit(m_folder));
    return QString();
}

bool SingleInstance::takeLock()
{
    if (m_lockFd < 0) {
        m_lockFd = ::open(lockPath().constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_lockFd < 0)
            return false;
    }
    if (::flock(m_lockFd, LOCK_EX | LOCK_NB) != 0)
        return false;
    struct stat status = {};
    if (::fstat(m_lockFd, &status) == 0)
        m_lockFile = std::pair{status.st_dev, status.st_ino};
    return true;
}

bool SingleInstance::listenOn(QString *message)
{
    const QByteArray path = socketPath();
    // Made under a name of its own, closed to others, then given its name, so
    // the socket is never reachable with wider permissions. The lock is ours:
    // a socket still there is a program's that has ended, and the new one
    // takes its place.
    const QByteArray making = path + '.' + QByteArray::number(::getpid());
    sockaddr_un address;
    int fd = -1;
    const auto fail = [&](const char *step) {
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        ::unlink(making.constData());
        *message =
            QStringLiteral("Cannot %1 %2: %3").arg(QLatin1String(step), QString::fromLocal8Bit(path), errnoText(error));
        return false;
    };
    if (!fillAddress(address, making)) {
        errno = ENAMETOOLONG;
        return fail("listen on");
    }
    fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return fail("make");
    ::unlink(making.constData());
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        return fail("listen on");
    if (::chmod(making.constData(), 0600) != 0 || ::listen(fd, 64) != 0
        || ::rename(making.constData(), path.constData()) != 0)
        return fail("listen on");
    m_listenFd = fd;
    m_socketFile = fileIdentity(path);
    return true;
}

SingleInstance::Outcome SingleInstance::start(const QByteArray &payload, QString *message, int answerTimeoutMs)
{
    if (QString problem = preparePrivateFolder(); !problem.isEmpty()) {
        *message = problem;
        return Outcome::Alone;
    }
    if (takeLock())
        return listenOn(message) ? Outcome::First : Outcome::Alone;
    return handOver(payload, message, answerTimeoutMs);
}

SingleInstance::Outcome SingleInstance::handOver(const QByteArray &payload, QString *message, int answerTimeoutMs)
{
    QByteArray bytes(Magic, sizeof Magic);
    appendNumber(bytes, quint32(payload.size()));
    bytes += payload;
    if (bytes.size() - HeaderBytes > MaxMessageBytes) {
        *message = QStringLiteral("the command line is too long to hand over to the running Lexorvia");
        return Outcome::Failed;
    }
    sockaddr_un address;
    if (!fillAddress(address, socketPath())) {
        *message =
            QStringLiteral("Cannot reach %1: %2").arg(QString::fromLocal8Bit(socketPath()), errnoText(ENAMETOOLONG));
        return Outcome::Failed;
    }
    QElapsedTimer timer;
    timer.start();
    // The program holding the lock makes its socket at once; until it is
    // there (or should the holder end meanwhile) this start tries again.
    int fd = -1;
    for (;;) {
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) {
            *message = QStringLiteral("Cannot reach the running Lexorvia: %1").arg(errnoText(errno));
            return Outcome::Failed;
        }
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
            break;
        const int error = errno;
        ::close(fd);
        fd = -1;
        if (takeLock())
            return listenOn(message) ? Outcome::First : Outcome::Alone;
        // EAGAIN: the listener's queue is full for the moment (a busy
        // window), which is waited for as long as an answer.
        if ((error != ENOENT && error != ECONNREFUSED && error != EAGAIN) || timer.elapsed() > answerTimeoutMs) {
            *message = error == EAGAIN ? QStringLiteral("the running Lexorvia did not answer")
                                       : QStringLiteral("Cannot reach the running Lexorvia: %1").arg(errnoText(error));
            return Outcome::Failed;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    const auto finish = [&](Outcome outcome, const QString &text) {
        ::close(fd);
        if (message)
            *message = text;
        return outcome;
    };
    const QString noAnswer = QStringLiteral("the running Lexorvia did not answer");
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        pollfd wait = {fd, POLLOUT, 0};
        const int ready = ::poll(&wait, 1, remainingMs(timer, answerTimeoutMs));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return finish(Outcome::Failed, noAnswer);
        const ssize_t n = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n <= 0)
            return finish(Outcome::Failed, noAnswer);
        sent += n;
    }
    for (;;) {
        pollfd wait = {fd, POLLIN, 0};
        const int ready = ::poll(&wait, 1, remainingMs(timer, answerTimeoutMs));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return finish(Outcome::Failed, noAnswer);
        char answer = 0;
        const ssize_t n = ::recv(fd, &answer, 1, 0);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n == 1 && answer == Accepted)
            return finish(Outcome::HandedOver, QString());
        return finish(Outcome::Failed, QStringLiteral("the running Lexorvia refused the request"));
    }
}

void SingleInstance::serve()
{
    if (m_listenFd < 0 || m_listenNotifier)
        return;
    m_listenNotifier = new QSocketNotifier(qintptr(m_listenFd), QSocketNotifier::Read, this);
    connect(m_listenNotifier, &QSocketNotifier::activated, this, [this] { acceptConnections(); });
    if (!m_watch) {
        m_watch = new QTimer(this);
        m_watch->setInterval(WatchIntervalMs);
        connect(m_watch, &QTimer::timeout, this, [this] { keepReachable(); });
        m_watch->start();
    }
}

void SingleInstance::stopListening()
{
    delete m_listenNotifier;
    m_listenNotifier = nullptr;
    if (m_listenFd >= 0)
        ::close(m_listenFd);
    m_listenFd = -1;
    m_socketFile.reset();
}

void SingleInstance::keepReachable()
{
    if (m_listenFd < 0)
        return;
    if (!m_lockFile || fileIdentity(lockPath()) != m_lockFile) {
        // The lock's file went (and the folder, maybe): a new one, locked, or
        // another start has become the window meanwhile.
        if (!preparePrivateFolder().isEmpty())
            return; // not now; the next look tries again
        const int fd = ::open(lockPath().constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            stopListening();
            return;
        }
        ::close(m_lockFd);
        m_lockFd = fd;
        struct stat status = {};
        if (::fstat(fd, &status) == 0)
            m_lockFile = std::pair{status.st_dev, status.st_ino};
    }
    if (m_socketFile && fileIdentity(socketPath()) == m_socketFile)
        return;
    // A new socket in the old one's place; connections waiting on the old
    // one are read first.
    acceptConnections();
    const int oldFd = m_listenFd;
    QSocketNotifier *oldNotifier = m_listenNotifier;
    m_listenFd = -1;
    m_listenNotifier = nullptr;
    QString message;
    if (!listenOn(&message)) {
        std::fprintf(stderr, "lexorvia: %s\n", message.toLocal8Bit().constData());
        m_listenFd = oldFd;
        m_listenNotifier = oldNotifier;
        return;
    }
    delete oldNotifier;
    ::close(oldFd);
    m_listenNotifier = new QSocketNotifier(qintptr(m_listenFd), QSocketNotifier::Read, this);
    m_listenNotifier->setEnabled(m_connections.size() < MaxConnections);
    connect(m_listenNotifier, &QSocketNotifier::activated, this, [this] { acceptConnections(); });
}

void SingleInstance::acceptConnections()
{
    for (;;) {
        // Full: the others wait in the queue of the socket until one ends.
        if (m_connections.size() >= MaxConnections) {
            m_listenNotifier->setEnabled(false);
            return;
        }
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            return; // EAGAIN: none left; anything else: the next one will tell
        }
        // Only this user's own starts are heard: the folder keeps others out,
        // and the sender's identity is checked all the same.
        ucred peer = {};
        socklen_t size = sizeof peer;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::getuid()) {
            ::close(fd);
            continue;
        }
        auto connection = std::make_shared<Connection>();
        connection->notifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
        connection->timer = new QTimer(this);
        connection->timer->setSingleShot(true);
        connect(connection->notifier, &QSocketNotifier::activated, this, [this, fd] { readFrom(fd); });
        connect(connection->timer, &QTimer::timeout, this, [this, fd] { drop(fd); });
        connection->timer->start(ReadTimeoutMs);
        m_connections.insert(fd, connection);
    }
}

void SingleInstance::readFrom(int fd)
{
    const auto found = m_connections.constFind(fd);
    if (found == m_connections.constEnd())
        return;
    // A copy, not a reference: it keeps the connection alive once drop() has
    // taken it out of the list.
    const std::shared_ptr<Connection> connection = *found; // NOLINT(performance-unnecessary-copy-initialization)
    QByteArray &buffer = connection->buffer;
    char chunk[65536];
    bool ended = false;
    for (;;) {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (n <= 0) {
            ended = true;
            break;
        }
        buffer.append(chunk, n);
        // The header says how much follows; a sender may not send more.
        if (buffer.size() >= HeaderBytes) {
            const quint32 announced = numberAt(buffer, 4);
            if (std::memcmp(buffer.constData(), Magic, sizeof Magic) != 0 || announced > quint32(MaxMessageBytes)
                || buffer.size() > HeaderBytes + qsizetype(announced)) {
                drop(fd);
                return;
            }
        }
    }
    const bool complete = buffer.size() >= HeaderBytes && buffer.size() == HeaderBytes + qsizetype(numberAt(buffer, 4));
    if (!complete) {
        if (ended)
            drop(fd);
        return;
    }
    const QByteArray payload = buffer.mid(HeaderBytes);
    const bool wellFormed = m_wellFormed && m_wellFormed(payload);
    if (wellFormed)
        ::send(fd, &Accepted, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    drop(fd);
    if (!wellFormed)
        return;
    // Given once the sender has its answer and this read is over: what the
    // window does with it (a message box, say) never holds a sender.
    QMetaObject::invokeMethod(
        this, [this, payload] { emit requested(payload); }, Qt::QueuedConnection);
}

void SingleInstance::drop(int fd)
{
    const auto found = m_connections.constFind(fd);
    if (found == m_connections.constEnd())
        return;
    // A copy, not a reference: it keeps the connection alive once drop() has
    // taken it out of the list.
    const std::shared_ptr<Connection> connection = *found; // NOLINT(performance-unnecessary-copy-initialization)
    m_connections.erase(found);
    connection->notifier->setEnabled(false);
    connection->notifier->deleteLater();
    connection->timer->stop();
    connection->timer->deleteLater();
    ::close(fd);
    // A place is free: the next waiting connection is taken.
    if (m_listenNotifier && !m_listenNotifier->isEnabled()) {
        m_listenNotifier->setEnabled(true);
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_listenNotifier)
                    acceptConnections();
            },
            Qt::QueuedConnection);
    }
}
