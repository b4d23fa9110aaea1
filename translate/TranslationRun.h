#pragma once

#include "platform/HttpClient.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

// The hand-off messages of a translation: the piece's reply holds the reply
// body (OK) or a failure text (ERROR).
inline constexpr int WM_TRANSLATE_OK = 0x1401;
inline constexpr int WM_TRANSLATE_ERROR = 0x1402;

class HandOff;
class QObject;
class RunOutcomes;
class TMyThread;

// One request of a run: a text and its languages.
struct TranslationPiece
{
    QString text;
    QString sourceLang;
    QString targetLang;
};

// What a run sends: its pieces in order, to the service at baseUrl, with the
// client's settings (headers, proxy, limits) of the moment the run starts.
struct TranslationWork
{
    QString baseUrl;
    HttpSettings settings;
    QList<TranslationPiece> pieces;
};

// The translation run of one receiver (the main window): the worker that
// sends the requests, the hand-off that brings their outcomes back, and the
// in-flight state. The receiver gets one WM_TRANSLATE_OK or
// WM_TRANSLATE_ERROR event per piece, in order, and takes each piece's reply
// with takeReply() when its event arrives. A run is in flight from start()
// until the receiver calls finish(); one run at a time.
//
// Destroying the run ends a run under way: from then on nothing reaches the
// receiver, the transfer is aborted, and the worker has ended when the
// destructor returns (unless the system holds it for more than 5 s; it then
// ends on its own and frees itself).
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
    // once (idle, nothing sent).
    bool start(const std::function<TranslationWork()> &prepare);
    bool inFlight() const { return m_inFlight; }
    // The receiver has dealt with the run's outcome: the run is idle again.
    void finish() { m_inFlight = false; }

    // No further piece of the run under way is sent; each piece not yet begun
    // is reported as WM_TRANSLATE_ERROR with "Operation aborted.". The piece
    // under way runs to its end.
    void cancel();

    // The reply of the next piece whose event has arrived: its body (OK) or
    // its failure text (ERROR); empty when there is none.
    QByteArray takeReply();

    // To be called by the receiver for each event it gets, before it looks at
    // it (an outcome may come from the worker; see HandOff::received).
    void received();

private:
    std::shared_ptr<HandOff> m_handOff;
    std::shared_ptr<HttpConnection> m_connection;
    std::shared_ptr<RunOutcomes> m_outcomes;
    QPointer<TMyThread> m_worker;
    bool m_inFlight = false;
};
