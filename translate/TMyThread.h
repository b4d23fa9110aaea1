#pragma once

#include "platform/HttpClient.h"
#include "translate/TranslationRun.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>
#include <memory>
#include <mutex>

// The window's end of the hand-off. A message posted through it reaches the
// window while the window exists and is dropped once it has gone.
class HandOff
{
public:
    explicit HandOff(QObject *receiver) : m_receiver(receiver) {}

    void post(int type);
    void detach(); // the window is going away
    // Called by the window when a posted message arrives, before it looks at
    // it: marks the hand-off for race checkers, which cannot see the event
    // queue's own lock.
    void received();
    bool detached() const { return m_detached; }
    const std::atomic<bool> *detachedFlag() const { return &m_detached; }

private:
    std::mutex m_lock;
    QObject *m_receiver;
    std::atomic<bool> m_detached{false};
};

// The replies of a run's pieces, left by the worker for the receiver in the
// order of their events, and the run's cancel request. Shared by the run and
// its worker, which may outlive the run.
class RunOutcomes
{
public:
    void put(const QByteArray &reply);
    QByteArray take(); // the oldest reply not yet taken; empty when none
    void cancel() { m_cancelled = true; }
    bool cancelled() const { return m_cancelled; }

private:
    std::mutex m_lock;
    QList<QByteArray> m_replies;
    std::atomic<bool> m_cancelled{false};
};

// The requests of a run, on a thread of their own, one after another: each
// piece's text is encoded and sent, its reply left in the outcomes and its
// outcome posted to the window. It starts itself and frees itself when it
// ends.
class TMyThread : public QThread
{
    Q_OBJECT
public:
    TMyThread(std::shared_ptr<HandOff> wnd, std::shared_ptr<RunOutcomes> outcomes, std::shared_ptr<HttpConnection> http,
              TranslationWork work);
    ~TMyThread() override;

protected:
    void run() override;

private:
    void DoWork(const TranslationPiece &piece);

    std::shared_ptr<HandOff> FWnd;
    std::shared_ptr<RunOutcomes> FOutcomes;
    std::shared_ptr<HttpConnection> FHTTP;
    TranslationWork FWork;
};
