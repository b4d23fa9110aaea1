#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <sys/types.h>
#include <utility>

class QSocketNotifier;
class QTimer;

// One window per user. The first start of the program listens on a Unix
// socket in a folder only the user can reach ($XDG_RUNTIME_DIR/lexorvia, or
// lexorvia-UID in $TMPDIR or /tmp when XDG_RUNTIME_DIR is unset or is not the
// user's alone); every later
// start hands its request over through that socket and ends. A request is
// bytes here (its payload), which the program gives their meaning; the
// socket only refuses a payload the program does not take for well formed.
//
// Who is first is decided by a lock (flock) on a file beside the socket, held
// for the life of the first program and released by the system when the
// program ends in any way: a start that gets the lock is first and replaces
// whatever socket is left there (a crashed program's), so two starts at the
// same moment end with one listener, and a stale socket never stops a start.
//
// The socket speaks plain POSIX: a later start hands over before it has an
// application object or a display, and the program links no network library
// for it. The first program reads requests on the main thread, without ever
// waiting for a sender: a connection from another user, a message that does
// not parse or is larger than MaxMessageBytes, or one that does not arrive
// within a few seconds is dropped and nothing else happens. While
// MaxConnections are being read, further ones wait unaccepted (their starts
// wait for an answer as long as they would for a busy window) until one of
// them ends.
//
// The window looks at its socket and lock every second: should they be
// deleted or replaced (a cleaner of the temporary folder), it makes them
// again, so that later starts keep finding it.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // A request's payload is at most this large (a command line of the
    // system's largest length fits).
    static constexpr qsizetype MaxMessageBytes = 4 * 1024 * 1024;
    // Connections read at once; more wait to be accepted.
    static constexpr int MaxConnections = 8;

    // The folder of the socket and the lock for this user (not created here).
    static QByteArray defaultFolder();

    // Whether a payload is a request the program takes: one that is not is
    // refused (its sender is not answered) and never given by requested().
    using WellFormed = std::function<bool(const QByteArray &payload)>;

    explicit SingleInstance(WellFormed wellFormed, QByteArray folder = defaultFolder());
    ~SingleInstance() override;

    enum class Outcome {
        First,      // this start is the window; serve() takes the later starts
        HandedOver, // the running program took the request
        Alone,      // no private folder for the socket: a window of its own (message says why)
        Failed,     // the running program did not take the request (message says why)
    };
    // Decides, before the application object exists, whether this start is
    // the window or hands the request over. Waits for the running program's
    // answer up to answerTimeoutMs.
    // `payload` is this start's request, handed over when it is not first.
    Outcome start(const QByteArray &payload, QString *message, int answerTimeoutMs = 10000);

    // Once the application object exists (First only): requests are read from
    // then on and given by requested(), on the main thread, each after its
    // sender has been answered. Call it before anything can show a box: the
    // box's event loop then reads the requests that come meanwhile.
    void serve();

    QByteArray socketPath() const { return m_folder + "/socket"; }
    QByteArray lockPath() const { return m_folder + "/lock"; }

signals:
    void requested(const QByteArray &payload);

private:
    struct Connection;

    // The folder exists (made when missing), is ours, and no one else may
    // enter it; empty when fine, else why not.
    QString preparePrivateFolder() const;
    bool takeLock();
    bool listenOn(QString *message);
    Outcome handOver(const QByteArray &payload, QString *message, int answerTimeoutMs);

    void acceptConnections();
    void readFrom(int fd);
    void drop(int fd);
    // Makes the lock and the socket again where they were deleted or
    // replaced; gives up listening when another start took the lock meanwhile.
    void keepReachable();
    void stopListening();

    WellFormed m_wellFormed;
    QByteArray m_folder;
    int m_lockFd = -1;
    int m_listenFd = -1;
    QSocketNotifier *m_listenNotifier = nullptr;
    QTimer *m_watch = nullptr;
    QHash<int, std::shared_ptr<Connection>> m_connections;
    // The socket's and the lock's files as this program made or opened them.
    std::optional<std::pair<dev_t, ino_t>> m_socketFile;
    std::optional<std::pair<dev_t, ino_t>> m_lockFile;
};
