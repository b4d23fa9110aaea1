/*
 * Turns history entries into tab- or comma-separated UTF-8 bytes. Both writers take each entry's
 * four fields from fieldsOf, which formats direction and time through the public helpers. The
 * writers differ only in escaping, separator and line ending.
 */
#include "history/HistoryExport.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>

namespace HistoryExport {

QString directionCode(bool englishToVietnamese)
{
    return englishToVietnamese ? QStringLiteral("en-vi") : QStringLiteral("vi-en");
}

QString timeText(qint64 msecsSinceEpoch)
{
    // fromMSecsSinceEpoch gives local time, so the text follows the machine's time zone: 0 gives
    // "1970-01-01 00:00:00" only under UTC.
    return QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

namespace {

QStringList fieldsOf(const HistoryEntry &entry)
{
    return {entry.source, entry.result, directionCode(entry.englishToVietnamese), timeText(entry.time)};
}

} // namespace

QByteArray tabSeparated(const QList<HistoryEntry> &entries)
{
    // CR LF, a lone CR or LF, and the Unicode line and paragraph separators
    // are each one break.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|[\r\n\u2028\u2029]"));
    QByteArray bytes;
    for (const HistoryEntry &entry : entries) {
        QStringList fields = fieldsOf(entry);
        // An escaped field holds no tab and no line break, so each entry stays one line of exactly
        // four fields.
        for (QString &field : fields)
            field = field.replace(lineBreak, QStringLiteral("<br>")).replace(u'\t', u' ');
        bytes += fields.join(u'\t').toUtf8();
        bytes += '\n';
    }
    return bytes;
}

QByteArray commaSeparated(const QList<HistoryEntry> &entries)
{
    QByteArray bytes;
    for (const HistoryEntry &entry : entries) {
        QStringList fields = fieldsOf(entry);
        // Quotes are doubled, then the field is wrapped: He said "hi" becomes "He said ""hi""".
        for (QString &field : fields)
            field = u'"' + field.replace(u'"', QStringLiteral("\"\"")) + u'"';
        bytes += fields.join(u',').toUtf8();
        bytes += "\r\n";
    }
    return bytes;
}

} // namespace HistoryExport
