#pragma once

#include "platform/HttpClient.h"

#include <QString>
#include <QStringList>

#include <functional>

// Asks the service with each client value, in order, whether it translates:
// one short request ("hello", English to Vietnamese) per value, their starts
// intervalMs apart as the pieces of a text go. `line` gets one line per
// value: the value, the HTTP status or the failure's text, and "works" or
// "refused". True when at least one value works. Runs on the calling thread
// (a few seconds at most per value, as any request).
bool CheckService(const QString &baseUrl, const HttpSettings &settings, const QStringList &clients, int intervalMs,
                  const std::function<void(const QString &line)> &line);
