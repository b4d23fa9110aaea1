#pragma once

#include "platform/HttpClient.h"
#include "translate/DictionaryEntry.h"
#include "translate/PiecedText.h"
#include "translate/ServiceClients.h"
#include "translate/TranslationRun.h"

#include <QString>

#include <memory>

class QObject;

// What the window does for a translation. The job calls these on the
// window's thread, in this order: confirmRequests (only before more than
// PiecesWithoutAsking requests), showWaiting, startTranslating, then
// showProgress for each piece but the last, then one of showTranslation and
// showEnded, which leave the translating state whatever they show.
class TranslationView
{
public:
    virtual ~TranslationView() = default;

    // Asks the question; true to send the requests.
    virtual bool confirmRequests(const QString &question) = 0;
    // The result pane while the requests go: the wait line alone, or, when a
    // text goes on after a stop, the translation so far and the wait line as
    // a paragraph after it.
    virtual void showWaiting(const QString &soFar, const QString &waitLine) = 0;
    // The requests are about to go (the animation, Translate greyed).
    virtual void startTranslating() = 0;
    // A piece arrived: its translation goes after what the pane shows (it
    // continues the last paragraph, its line breaks start new ones), the wait
    // line after it as a paragraph of its own, in place of the one before.
    virtual void showProgress(const QString &added, const QString &waitLine) = 0;
    // The whole translation arrived, with what the reply told of the text as
    // a word or phrase (empty unless asked for and given).
    virtual void showTranslation(const QString &translation, const DictionaryEntry &entry) = 0;
    // The translation ended without it: the pane shows `shown`, as one
    // message paragraph when messageOnly. focusResult: the result pane
    // takes the focus (not after the user stopped it).
    virtual void showEnded(const QString &shown, bool messageOnly, bool focusResult) = 0;
};

// What Translate asks for: the text, the direction and the settings of the
// moment (as the settings file holds them; the job applies its ranges).
struct TranslationOrder
{
    QString text;
    bool englishToVietnamese = true;
    QString baseUrl;
    HttpSettings settings; // the client's (proxy, trust, time-outs); the service's headers are added
    qint64 maxRequestChars = 0;
    QString clients;
    qint64 pieceInterval = -1;
    // Ask for the dictionary entry of a word or short phrase (IsDictionaryText).
    bool dictionary = false;
};

// A text whose translation arrived whole: what was sent, its direction,
// the requests it took, and the client value that got the last of them.
struct FinishedText
{
    QString text;
    bool englishToVietnamese = true;
    int pieces = 0;
    QString client;
};

// One text's way through the service, for the main window: the cut into
// pieces, the client values and the one that works, the spacing, the
// translations as they arrive, and what is kept to go on after a text of
// several pieces ended early (in memory only). The pieces go out through a
// TranslationRun; its events come back to the window, which hands them to
// arrived().
class TranslationJob
{
public:
    TranslationJob(QObject *receiver, std::shared_ptr<HttpConnection> connection);

    // Translate: cuts the text (or takes up the one kept, when the text, the
    // direction and the request limit are those of the text that ended early),
    // asks before many requests, and sends what is left. Nothing when a
    // translation is under way or the text is blank. A failure of the view
    // goes to the caller; nothing is sent then.
    void start(const TranslationOrder &order, TranslationView &view);
    // An event of the run (WM_TRANSLATE_OK: ok) arrived.
    void arrived(bool ok, TranslationView &view);
    // Esc: ends the translation under way at once, keeping what arrived.
    void stop(TranslationView &view);

    bool inFlight() const { return m_run.inFlight(); }
    // To be called for every event the window gets, before it looks at it.
    void received() { m_run.received(); }
    // The service's client values (shared with the workers).
    const std::shared_ptr<ServiceClients> &clients() const { return m_clients; }
    // The text of the translation last shown whole (by showTranslation); a
    // text that went on after a stop is one text with all its pieces.
    const FinishedText &finished() const { return m_finished; }

private:
    // The text ended before its last piece with a message.
    void endEarly(const QString &message, bool focusResult, TranslationView &view);

    TranslationRun m_run;
    std::shared_ptr<ServiceClients> m_clients = std::make_shared<ServiceClients>();
    std::shared_ptr<RequestSpacing> m_spacing = std::make_shared<RequestSpacing>();
    PiecedText m_pieces; // of the text under way, or kept to go on
    // What the kept pieces were made from; m_keep tells whether they are kept.
    bool m_keep = false;
    QString m_keptText;
    bool m_keptEnglish = true;
    int m_keptLimit = 0;
    FinishedText m_finished;
};
