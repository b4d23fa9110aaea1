#include "translate/TMyThread.h"

#include "platform/MessageBoxes.h"
#include "platform/RaceAnnotations.h"
#include "translate/FailureText.h"
#include "translate/Request.h"

#include <QCoreApplication>
#include <QEvent>

void HandOff::post(int type)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_receiver) {
        auto *event = new QEvent(QEvent::Type(type));
        RaceAnnotations::released(this);
        QCoreApplication::postEvent(m_receiver, event);
    }
}

void HandOff::received()
{
    RaceAnnotations::acquired(this);
}

void HandOff::detach()
{
    m_detached = true;
    std::lock_guard<std::mutex> guard(m_lock);
    m_receiver = nullptr;
}

void RunOutcomes::put(const ParsedReply &outcome)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_outcomes.append(outcome);
    ++m_notShown;
}

void RunOutcomes::shown()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_notShown > 0)
            --m_notShown;
    }
    m_stopping.notify_all();
}

bool RunOutcomes::waitShown()
{
    std::unique_lock<std::mutex> lock(m_lock);
    m_stopping.wait(lock, [this] { return m_notShown == 0 || m_stopped.load(); });
    return !m_stopped;
}

ParsedReply RunOutcomes::take()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_outcomes.isEmpty() ? ParsedReply() : m_outcomes.takeFirst();
}

void RunOutcomes::stop()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stopped = true;
    }
    m_stopping.notify_all();
}

bool RunOutcomes::waitUntil(std::chrono::steady_clock::time_point time)
{
    std::unique_lock<std::mutex> lock(m_lock);
    return !m_stopping.wait_until(lock, time, [this] { return m_stopped.load(); });
}

TMyThread::TMyThread(std::shared_ptr<HandOff> wnd, std::shared_ptr<RunOutcomes> outcomes,
                     std::shared_ptr<HttpConnection> http, TranslationWork work)
    : FWnd(std::move(wnd)), FOutcomes(std::move(outcomes)), FHTTP(std::move(http)), FWork(std::move(work))
{
    connect(this, &QThread::finished, this, &QObject::deleteLater);
    start();
}

TMyThread::~TMyThread()
{
    RaceAnnotations::acquired(this); // the thread has ended (Qt's finished signal)
}

void TMyThread::run()
{
    // The service limits the requests of an address: one at a time, spaced,
    // and none after a piece that failed.
    // The spacing counts from when the last request was sent, its connection
    // open, whichever run sent it.
    const auto spacing = std::chrono::milliseconds(FWork.pieceIntervalMs);
    bool first = true;
    for (const TranslationPiece &piece : std::as_const(FWork.pieces)) {
        if (FOutcomes->stopped())
            break;
        if (!first && !FOutcomes->waitShown())
            break;
        const auto last = FWork.spacing->last();
        const bool spaced = !first || FWork.spaceFirst;
        if (spaced && spacing.count() > 0 && last != RequestSpacing::Clock::time_point()
            && !FOutcomes->waitUntil(last + spacing))
            break;
        first = false;
        if (!DoWork(piece))
            break;
    }
    RaceAnnotations::released(this);
}

TMyThread::Attempt TMyThread::send(const TranslationPiece &piece, const QString &client)
{
    Attempt attempt;
    const std::atomic<bool> *stop = FOutcomes->stopFlag();
    // Whatever the outcome, a request that got as far as sending counts for
    // the spacing of the next piece.
    struct Sent
    {
        TMyThread *thread;
        ~Sent() { thread->FWork.spacing->sent(thread->FHTTP->lastRequestSent()); }
    } sent{this};
    try {
        const TranslationRequest request = BuildTranslationRequest(FWork.baseUrl, piece.text, piece.sourceLang,
                                                                   piece.targetLang, client, FWork.dictionary);
        attempt.post = request.post;
        if (request.post)
            FHTTP->post(FWork.settings, request.url, request.body, attempt.reply, stop);
        else
            FHTTP->get(FWork.settings, request.url, attempt.reply, stop);
    } catch (const HttpStatusError &e) {
        attempt.failed = true;
        attempt.failure = e.text();
        attempt.refusedClient = RefusesClient(e.status(), e.body());
    } catch (const std::exception &e) {
        attempt.failed = true;
        attempt.failure = QString::fromUtf8(e.what());
    }
    return attempt;
}

bool TMyThread::DoWork(const TranslationPiece &piece)
{
    // Each client value at most once; a refusal of the value goes on with the
    // next one at once, and shows nothing when a later value gets through.
    const QStringList clients = FWork.clients ? FWork.clients->order() : QStringList{ClientList(QString()).first()};
    Attempt attempt;
    QString client;
    for (const QString &value : clients) {
        client = value;
        attempt = send(piece, client);
        if (!attempt.refusedClient || FOutcomes->stopped())
            break;
    }
    QByteArray reply;
    int outcome = WM_TRANSLATE_OK;
    if (!attempt.failed) {
        reply = std::move(attempt.reply);
    } else if (!attempt.post) {
        // A short text that fails is reported at once; the window then gets
        // whatever arrived (normally nothing).
        if (!FWnd->detached())
            MessageBoxes::show(ShownFailure(attempt.failure), MessageBoxes::Information, FWnd->detachedFlag());
        reply = std::move(attempt.reply);
    } else {
        // A failed POST shows its failure text, not the part of a body that
        // arrived before it.
        reply = attempt.failure.toUtf8();
        outcome = WM_TRANSLATE_ERROR;
    }
    // Read here, off the window's thread: the window only shows the outcome.
    const ParsedReply read = ParseReply(DecodeReply(reply), FWork.dictionary);
    reply.clear();
    const bool translated = outcome == WM_TRANSLATE_OK && read.message.isEmpty();
    if (translated && FWork.clients)
        FWork.clients->worked(client);
    FOutcomes->put(read);
    FWnd->post(outcome);
    return translated;
}
