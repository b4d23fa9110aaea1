#pragma once

#include "platform/HttpClient.h"
#include "translate/ReplyParser.h"
#include "translate/TranslationWork.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

// The window's end of the hand-off of one run. A message posted through it
// reaches the window until the window goes or the run is stopped (detach()),
// and is dropped after that.
class HandOff
{
public:
    explicit HandOff(QObject *receiver) : m_receiver(receiver) {}

    void post(int type);
    void detach(); // the window is going away, or the run was stopped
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

// The outcomes of a run's pieces, left by the worker for the receiver in the
// order of their events, and the run's stop request. Shared by the run and
// its worker, which may outlive the run.
class RunOutcomes
{
public:
    void put(const ParsedReply &outcome);
    ParsedReply take(); // the oldest outcome not yet taken; empty when none
    // No further piece goes out, the request under way ends (the
    // connection is woken separately) and a wait for the next piece's turn
    // ends at once.
    void stop();
    bool stopped() const { return m_stopped; }
    const std::atomic<bool> *stopFlag() const { return &m_stopped; }
    // Waits until the time comes; false, at once, when the run is stopped.
    bool waitUntil(std::chrono::steady_clock::time_point time);
    // The window has shown an outcome it took.
    void shown();
    // Waits until the window has shown every outcome put so far; false, at
    // once, when the run is stopped. A worker that ran ahead of the window
    // would leave it a queue of outcomes, which Qt hands it one after another
    // without returning to the event loop: the window would take no input and
    // paint nothing until the queue is empty.
    bool waitShown();

private:
    std::mutex m_lock;
    std::condition_variable m_stopping; // also woken when an outcome is shown
    QList<ParsedReply> m_outcomes;
    int m_notShown = 0;
    std::atomic<bool> m_stopped{false};
};

// The requests of a run, on a thread of their own, one after another: each
// piece's text is encoded and sent, its reply read, the outcome left in the
// outcomes and posted to the window. A piece that the service refuses for
// its client value goes again at once with the next value; the pieces after
// the first wait for their turn (TranslationWork::pieceIntervalMs). A piece
// that fails ends the run; so does the run's stop request. It starts itself
// and frees itself when it ends.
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
    // One piece; false when it failed.
    bool DoWork(const TranslationPiece &piece);
    // One request of a piece with a client value: the reply, or the failure
    // (its text, and the refusal's status and body when the server refused).
    struct Attempt
    {
        QByteArray reply;
        bool post = false;
        bool failed = false;
        QString failure;
        bool refusedClient = false;
    };
    Attempt send(const TranslationPiece &piece, const QString &client);

    std::shared_ptr<HandOff> FWnd;
    std::shared_ptr<RunOutcomes> FOutcomes;
    std::shared_ptr<HttpConnection> FHTTP;
    TranslationWork FWork;
};
