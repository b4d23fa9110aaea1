#include "translate/TranslationRun.h"

#include "translate/TMyThread.h"

#include <QCoreApplication>

#include <utility>

namespace {

// How long the window waits for a worker it told to stop. A stopped worker
// ends at once (the transfer is woken; a message box it waits for is closed
// within its polling time); this is for a system that holds it.
constexpr int WorkerEndMs = 5000;

} // namespace

TranslationRun::TranslationRun(QObject *receiver, std::shared_ptr<HttpConnection> connection)
    : m_receiver(receiver), m_handOff(std::make_shared<HandOff>(receiver)), m_connection(std::move(connection)),
      m_outcomes(std::make_shared<RunOutcomes>())
{}

TranslationRun::~TranslationRun()
{
    // A request under way ends here: nothing reaches the receiver any more,
    // the transfer stops, and the worker is gone before the run is.
    cutOff();
    m_connection->abort();
    if (m_worker && !m_worker->wait(WorkerEndMs))
        m_worker->setParent(nullptr); // still stuck in the system: let it end on its own
    else
        delete m_worker;
}

void TranslationRun::cutOff()
{
    // In this order: a worker that sees its request stopped also sees the
    // hand-off detached, and shows no message box for it.
    m_handOff->detach();
    m_outcomes->stop();
    m_connection->wake();
}

bool TranslationRun::endWorker(int timeoutMs)
{
    if (!m_worker)
        return true;
    if (!m_worker->wait(timeoutMs))
        return false;
    delete m_worker;
    return true;
}

bool TranslationRun::start(const std::function<TranslationWork()> &prepare)
{
    if (m_inFlight)
        return false; // one run at a time
    // The connection serves one request at a time: the worker of the last run
    // (normally over, or about to be) goes first.
    if (!endWorker(WorkerEndMs))
        return false;
    m_inFlight = true;
    TranslationWork work;
    try {
        work = prepare();
    } catch (...) {
        m_inFlight = false;
        throw;
    }
    if (work.pieces.isEmpty()) {
        m_inFlight = false;
        return true;
    }
    m_handOff = std::make_shared<HandOff>(m_receiver);
    m_outcomes = std::make_shared<RunOutcomes>();
    m_worker = new TMyThread(m_handOff, m_outcomes, m_connection, std::move(work));
    return true;
}

void TranslationRun::stop()
{
    if (!m_inFlight)
        return;
    m_inFlight = false;
    cutOff();
    // Outcomes the worker posted before the cut are no longer wanted: the
    // receiver would take them for the next run's.
    QCoreApplication::removePostedEvents(m_receiver, WM_TRANSLATE_OK);
    QCoreApplication::removePostedEvents(m_receiver, WM_TRANSLATE_ERROR);
    endWorker(WorkerEndMs);
}

ParsedReply TranslationRun::takeOutcome()
{
    return m_outcomes->take();
}

void TranslationRun::outcomeShown()
{
    m_outcomes->shown();
}

void TranslationRun::received()
{
    m_handOff->received();
}
