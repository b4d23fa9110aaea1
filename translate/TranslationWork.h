#pragma once

#include "platform/HttpClient.h"
#include "translate/ServiceClients.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>

// The hand-off messages of a translation, one per piece: a reply came (OK;
// it may still be no translation), or the request failed (ERROR).
inline constexpr int WM_TRANSLATE_OK = 0x1401;
inline constexpr int WM_TRANSLATE_ERROR = 0x1402;

// One piece of a run: a text and its languages.
struct TranslationPiece
{
    QString text;
    QString sourceLang;
    QString targetLang;
};

// When the last request of the window's translations was sent (its
// connection open), shared by the window and the workers of its runs, so that
// the spacing of a text's pieces holds across a stop.
class RequestSpacing
{
public:
    using Clock = std::chrono::steady_clock;
    // A request began to send at `time` (later than any before: earlier
    // times are passed over).
    void sent(Clock::time_point time)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_last = std::max(m_last, time);
    }
    // The time of the last request sent; the clock's epoch when none was.
    Clock::time_point last() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_last;
    }

private:
    mutable std::mutex m_lock;
    Clock::time_point m_last;
};

// What a run sends: its pieces in order, to the service at baseUrl, with the
// client's settings (headers, proxy, limits) of the moment the run starts.
// Each piece goes with the client values of `clients` (the one that worked
// last first) until one is not refused; a piece's first request starts at
// least pieceIntervalMs after the previous piece's last one was sent; the
// first piece too when spaceFirst is set (a text going on after a stop),
// after the last request that `spacing` knows. Without clients, the
// service's first value alone.
struct TranslationWork
{
    QString baseUrl;
    HttpSettings settings;
    QList<TranslationPiece> pieces;
    std::shared_ptr<ServiceClients> clients;
    int pieceIntervalMs = 0;
    std::shared_ptr<RequestSpacing> spacing = std::make_shared<RequestSpacing>();
    bool spaceFirst = false;
    // The pieces (one word or short phrase) ask for the dictionary entry too.
    bool dictionary = false;
};
