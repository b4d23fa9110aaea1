#pragma once

#include "history/HistoryStore.h"

#include <QByteArray>
#include <QList>

// The history's entries as files other programs read, UTF-8, one entry a
// line with its source, result, direction ("en-vi" or "vi-en") and time (local,
// "yyyy-MM-dd HH:mm:ss"), in that order.
namespace HistoryExport {

// Tab-separated, as flash-card programs import it: a line break inside a
// text is written "<br>", a tab a blank; each line ends with LF.
QByteArray tabSeparated(const QList<HistoryEntry> &entries);

// Comma-separated (RFC 4180): every field in double quotes, a quote inside
// doubled, line breaks kept inside the quotes; each line ends with CR LF.
QByteArray commaSeparated(const QList<HistoryEntry> &entries);

// "en-vi" or "vi-en".
QString directionCode(bool englishToVietnamese);
// The entry's time as the files write it.
QString timeText(qint64 msecsSinceEpoch);

} // namespace HistoryExport
