#pragma once

#include "platform/HttpClient.h"
#include "translate/ReplyParser.h"
#include "translate/TranslationWork.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class HandOff;
class QObject;
class RunOutcomes;
class TMyThread;

// The translation run of one receiver (the main window): the worker that
// sends the requests, the hand-off that brings their outcomes back, and the
// in-flight state. A run is in flight from start() until the receiver calls
// finish() or stop(); one run at a time.
//
// The pieces go out one after another from the one worker, never two at a
// time. Each piece's reply is read on the worker (ParseReply); the receiver
// gets one WM_TRANSLATE_OK or WM_TRANSLATE_ERROR event per piece, in order,
// and takes each piece's outcome with takeOutcome() when its event arrives. A
// piece that fails (its request failed, or its reply gave a message) is the
// last one: the pieces after it are not sent and give no event.
//
// Destroying the run ends a run under way as stop() does, for good: the
// connection is aborted and takes no further requests.
class TranslationRun
{
public:
    // The connection is the one the requests go over; it is aborted when the
    // run is destroyed.
    TranslationRun(QObject *receiver, std::shared_ptr<HttpConnection> connection);
    ~TranslationRun();

    TranslationRun(const TranslationRun &) = delete;
    TranslationRun &operator=(const TranslationRun &) = delete;

    // Starts a run unless one is in flight (then false, and prepare is not
    // called). prepare runs first, on the calling thread, with the run
    // already in flight, and gives the work; when it throws, the run is idle
    // again and the failure goes to the caller. A run without pieces ends at
    // once (idle, nothing sent). Also false, with nothing done, when the
    // worker of a stopped run still holds the connection (it did not end
    // within its time, see stop()).
    bool start(const std::function<TranslationWork()> &prepare);
    bool inFlight() const { return m_inFlight; }
    // The receiver has dealt with the run's outcome: the run is idle again.
    void finish() { m_inFlight = false; }

    // Ends the run under way at once: the transfer under way is aborted, no
    // further piece is sent, nothing more of this run reaches the receiver
    // (events already posted are withdrawn, a message box of the worker
    // closes), and the run is idle. The worker has ended when it returns
    // (unless the system holds it for more than 5 s; it then ends on its own,
    // and the next start waits for it). The connection takes the next run's
    // requests as before. Nothing when no run is in flight.
    void stop();

    // The outcome of the next piece whose event has arrived: the translation,
    // or the message of a failure (ParseReply's, for the reply or for the
    // failure text); empty when there is none.
    ParsedReply takeOutcome();
    // To be called by the receiver once it has shown an outcome it took: the
    // worker sends the next piece only then.
    void outcomeShown();

    // To be called by the receiver for each event it gets, before it looks at
    // it (an outcome may come from the worker; see HandOff::received).
    void received();

private:
    // Ends the hand-off of the run under way and tells its worker to stop.
    void cutOff();
    // Waits up to timeoutMs for the last worker to end and frees it; false
    // when it is still running.
    bool endWorker(int timeoutMs);

    QObject *m_receiver;
    std::shared_ptr<HandOff> m_handOff;
    std::shared_ptr<HttpConnection> m_connection;
    std::shared_ptr<RunOutcomes> m_outcomes;
    QPointer<TMyThread> m_worker;
    bool m_inFlight = false;
};
