#pragma once

#include "support/Sync.h"

#include <QString>
#include <QThread>

#include <memory>

class QTcpServer;

namespace testsupport {

// The thread a local test server runs in, with its own event loop. The
// listener is made, listens on 127.0.0.1 on a free port and is destroyed in
// that thread, taking its connections with it.
//
// begin() returns once the listener listens (and stops the test program with
// a message naming `what` when it cannot); end() quits the loop and returns
// once the thread has ended, the listener gone. The owner calls end() before
// it destroys what the listener uses.
class ServerThread : public QThread
{
public:
    explicit ServerThread(const char *what) : m_what(what) {}
    ~ServerThread() override;

    void begin();
    void end();
    // The port the listener listens on (valid after begin()).
    quint16 port() const { return m_port; }

protected:
    // Called in the thread: the listener, not listening yet.
    virtual std::unique_ptr<QTcpServer> makeListener() = 0;

private:
    void run() override;

    const char *m_what;
    Semaphore m_ready;
    quint16 m_port = 0;
    QString m_error;
    bool m_ended = false;
};

} // namespace testsupport
