#include "translate/TMyThread.h"

#include "platform/MessageBoxes.h"
#include "platform/RaceAnnotations.h"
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
}

ParsedReply RunOutcomes::take()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_outcomes.isEmpty() ? ParsedReply() : m_outcomes.takeFirst();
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
    // The service limits the requests of an address: one at a time, and none
    // after a piece that failed.
    for (const TranslationPiece &piece : std::as_const(FWork.pieces)) {
        if (FOutcomes->stopped() || !DoWork(piece))
            break;
    }
    RaceAnnotations::released(this);
}

bool TMyThread::DoWork(const TranslationPiece &piece)
{
    const std::atomic<bool> *stop = FOutcomes->stopFlag();
    QByteArray reply;
    int outcome = WM_TRANSLATE_OK;
    try {
        const TranslationRequest request =
            BuildTranslationRequest(FWork.baseUrl, piece.text, piece.sourceLang, piece.targetLang);
        if (!request.post) {
            try {
                FHTTP->get(FWork.settings, request.url, reply, stop);
            } catch (const std::exception &e) {
                // A short text that fails is reported at once; the window then
                // gets whatever arrived (normally nothing).
                if (!FWnd->detached())
                    MessageBoxes::show(QString::fromUtf8(e.what()), MessageBoxes::Information, FWnd->detachedFlag());
            }
        } else {
            QByteArray local;
            FHTTP->post(FWork.settings, request.url, request.body, local, stop);
            reply = local;
        }
    } catch (const std::exception &e) {
        // A failed POST shows its failure text, not the part of a body that
        // arrived before it.
        reply = QByteArray(e.what());
        outcome = WM_TRANSLATE_ERROR;
    }
    // Read here, off the window's thread: the window only shows the outcome.
    const ParsedReply read = ParseReply(DecodeReply(reply));
    reply.clear();
    FOutcomes->put(read);
    FWnd->post(outcome);
    return outcome == WM_TRANSLATE_OK && read.message.isEmpty();
}
