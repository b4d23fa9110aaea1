#include "support/ServerThread.h"

#include "platform/RaceAnnotations.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QScopeGuard>
#include <QTcpServer>

#include <openssl/crypto.h>

namespace testsupport {

ServerThread::~ServerThread()
{
    if (isRunning())
        end();
}

void ServerThread::begin()
{
    start();
    if (!m_ready.tryAcquire(1, 10000) || !m_error.isEmpty())
        qFatal("%s: cannot listen on 127.0.0.1: %s", m_what, qPrintable(m_error));
}

void ServerThread::end()
{
    if (m_ended)
        return;
    quit();
    if (!wait(QDeadlineTimer(10000)))
        qFatal("%s: the server thread did not stop", m_what);
    RaceAnnotations::acquired(this); // the thread has ended
    m_ended = true;
}

void ServerThread::run()
{
    // Marks the end of the thread, after the listener is gone. OpenSSL's
    // state for this thread (its error queue) is freed here, before the
    // thread is reported finished: freed by OpenSSL's own handler for an
    // ending thread, it could come after the program's exit had torn OpenSSL
    // down (a server of a test object that ends with main()), and stay
    // behind as a leak.
    const auto ended = qScopeGuard([this] {
        OPENSSL_thread_stop();
        RaceAnnotations::released(this);
    });
    const std::unique_ptr<QTcpServer> listener = makeListener();
    if (!listener->listen(QHostAddress::LocalHost, 0)) {
        m_error = listener->errorString();
        m_ready.release();
        return;
    }
    m_port = listener->serverPort();
    m_ready.release();
    exec();
}

} // namespace testsupport
