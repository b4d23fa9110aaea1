#include "translate/TranslationJob.h"

#include "platform/AppError.h"
#include "platform/HttpModule.h"
#include "translate/Request.h"
#include "translate/TextCutting.h"
#include "translate/TranslateTexts.h"

#include <utility>

TranslationJob::TranslationJob(QObject *receiver, std::shared_ptr<HttpConnection> connection)
    : m_run(receiver, std::move(connection))
{}

void TranslationJob::start(const TranslationOrder &order, TranslationView &view)
{
    if (m_run.inFlight())
        return; // one translation at a time
    if (order.text.isEmpty())
        return;
    // A text longer than the service takes in one request goes in pieces; one
    // that ended early goes on from its first piece not translated.
    const int limit = RequestCharLimit(order.maxRequestChars);
    const bool goOn =
        m_keep && m_keptText == order.text && m_keptEnglish == order.englishToVietnamese && m_keptLimit == limit;
    PiecedText pieces = goOn ? m_pieces : PiecedText(CutText(order.text, limit));
    if (pieces.pieceCount() == 0)
        return; // a selection of blanks only
    const qsizetype first = pieces.arrived();
    const int interval = PieceIntervalMs(order.pieceInterval);
    const qsizetype requests = pieces.pieceCount() - first;
    if (requests > PiecesWithoutAsking && !view.confirmRequests(ManyRequestsQuestion(requests, interval)))
        return;

    m_clients->setValues(ClientList(order.clients));
    m_run.start([&] {
        m_pieces = std::move(pieces);
        m_keep = false;
        view.showWaiting(m_pieces.soFar(), m_pieces.waitText());
        // The connection's code is loaded with the first request. Without it
        // nothing is sent: the result pane says why, Translate stays usable,
        // and a text kept to go on stays kept, its translation so far shown
        // with the message.
        try {
            HttpModule::load();
        } catch (const AppError &e) {
            const QString message = ShownMessage(e.text());
            m_keep = goOn;
            if (goOn)
                view.showEnded(m_pieces.endedEarly(message), false, false);
            else
                view.showEnded(message, true, false);
            return TranslationWork();
        }
        // The pieces of a text that goes on after a stop keep their spacing:
        // its first piece waits for what is left of the interval since the
        // last request.
        TranslationWork work{order.baseUrl, order.settings, {}, m_clients, interval, m_spacing, goOn};
        ConfigureRequest(work.settings, order.baseUrl);
        work.settings.maxReplyBytes = ReplyLimitFor(limit);
        // A text of one piece that is a word or a short phrase (the selection
        // when there is one: that is the text sent) gets its dictionary entry.
        work.dictionary = order.dictionary && m_pieces.pieceCount() == 1 && first == 0 && IsDictionaryText(order.text);
        view.startTranslating();
        const QString en = QStringLiteral("en");
        const QString vi = QStringLiteral("vi");
        const bool english = order.englishToVietnamese;
        for (qsizetype i = first; i < m_pieces.pieceCount(); ++i)
            work.pieces.append(TranslationPiece{m_pieces.cut().pieces[i], english ? en : vi, english ? vi : en});
        m_keptText = order.text;
        m_keptEnglish = english;
        m_keptLimit = limit;
        return work;
    });
}

void TranslationJob::arrived(bool ok, TranslationView &view)
{
    if (!m_run.inFlight())
        return;
    const ParsedReply reply = m_run.takeOutcome();
    // A failed request shows its message, even an empty one; a reply that is
    // no translation shows the message it gave.
    if (!ok || !reply.message.isEmpty()) {
        endEarly(reply.message, true, view);
        return;
    }
    m_pieces.add(reply.translation);
    if (!m_pieces.complete()) {
        view.showProgress(m_pieces.added(m_pieces.arrived() - 1), m_pieces.waitText());
        // Only now does the next piece go: the window gets back to its event
        // loop between pieces however fast the service answers.
        m_run.outcomeShown();
        return;
    }
    const QString translation = m_pieces.result();
    m_finished = FinishedText{m_keptText, m_keptEnglish, int(m_pieces.pieceCount()), m_clients->working()};
    // The pieces and their translations are shown: they need not stay in
    // memory.
    m_pieces = PiecedText();
    m_run.finish();
    view.showTranslation(translation, reply.dictionary);
}

void TranslationJob::stop(TranslationView &view)
{
    if (!m_run.inFlight())
        return;
    m_run.stop();
    endEarly(Text(TranslateText::Stopped), false, view);
}

void TranslationJob::endEarly(const QString &message, bool focusResult, TranslationView &view)
{
    // The pieces translated so far stay, in the pane and, for a text of
    // several pieces, here to go on from; the rest was not sent. Nothing goes
    // to the clipboard.
    const QString shown = m_pieces.endedEarly(ShownMessage(message));
    const bool several = m_pieces.pieceCount() > 1;
    m_keep = several;
    if (!several)
        m_pieces = PiecedText();
    m_run.finish();
    view.showEnded(shown, !several, focusResult);
}
