#include "translate/TranslationRun.h"

#include "translate/TMyThread.h"

#include <utility>

TranslationRun::TranslationRun(QObject *receiver, std::shared_ptr<HttpConnection> connection)
    : m_handOff(std::make_shared<HandOff>(receiver)), m_connection(std::move(connection)),
      m_outcomes(std::make_shared<RunOutcomes>())
{}

TranslationRun::~TranslationRun()
{
    // A request under way ends here: nothing reaches the receiver any more,
    // the transfer stops, and the worker is gone before the run is.
    m_handOff->detach();
    m_outcomes->cancel();
    m_connection->abort();
    if (m_worker && !m_worker->wait(5000))
        m_worker->setParent(nullptr); // still stuck in the system: let it end on its own
    else
        delete m_worker;
}

bool TranslationRun::start(const std::function<TranslationWork()> &prepare)
{
    if (m_inFlight)
        return false; // one run at a time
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
    m_outcomes = std::make_shared<RunOutcomes>();
    m_worker = new TMyThread(m_handOff, m_outcomes, m_connection, std::move(work));
    return true;
}

void TranslationRun::cancel()
{
    m_outcomes->cancel();
}

QByteArray TranslationRun::takeReply()
{
    return m_outcomes->take();
}

void TranslationRun::received()
{
    m_handOff->received();
}
