#pragma once

#include "platform/HttpClient.h"
#include "translate/ServiceClients.h"

#include <QList>
#include <QString>

#include <memory>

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

// What a run sends: its pieces in order, to the service at baseUrl, with the
// client's settings (headers, proxy, limits) of the moment the run starts.
// Each piece goes with the client values of `clients` (the one that worked
// last first) until one is not refused; a piece's first request starts at
// least pieceIntervalMs after the start of the previous piece's last one.
// Without clients, the service's first value alone.
struct TranslationWork
{
    QString baseUrl;
    HttpSettings settings;
    QList<TranslationPiece> pieces;
    std::shared_ptr<ServiceClients> clients;
    int pieceIntervalMs = 0;
};
