#include "translate/PiecedText.h"

#include "platform/ShownText.h"

#include <algorithm>
#include <cstdio>

namespace {

// A rough length of time: seconds up to a minute and a half, then minutes.
QString roughly(qint64 ms)
{
    const qint64 seconds = (ms + 999) / 1000;
    if (seconds < 90)
        return seconds == 1 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(seconds);
    return QStringLiteral("%1 minutes").arg((seconds + 30) / 60);
}

} // namespace

QString ManyRequestsQuestion(qsizetype pieces, int intervalMs)
{
    QString question = QStringLiteral("This text needs %1 requests. The service may refuse further requests from this "
                                      "computer for a while after about a hundred. ")
                           .arg(pieces);
    if (intervalMs > 0 && pieces > 1) {
        question += QStringLiteral("Sent %1 apart, they take at least %2. ")
                        .arg(roughly(intervalMs), roughly(qint64(intervalMs) * (pieces - 1)));
    }
    return question + QStringLiteral("Translate it anyway?");
}

QString ShownMessage(const QString &message)
{
    if (message.size() <= MaxShownMessage)
        return message;
    std::fprintf(stderr, "lexorvia: %s\n", message.toLocal8Bit().constData());
    return ShownText::elideMiddle(message, MaxShownMessage);
}

QString GoOnMessage(qsizetype piece, qsizetype pieces)
{
    return QStringLiteral("Press Translate to go on from piece %1 of %2.").arg(piece).arg(pieces);
}

QString PiecedText::waitText() const
{
    QString wait = QString::fromLatin1(WaitMessage);
    if (pieceCount() <= 1)
        return wait;
    return wait + QStringLiteral(" (%1/%2)").arg(std::min(arrived() + 1, pieceCount())).arg(pieceCount());
}

QString PiecedText::soFar() const
{
    if (m_translations.isEmpty())
        return QString();
    // Joined as the whole text is, without the text's trailing blanks.
    QString text = m_cut.join(m_translations);
    text.chop(m_cut.trail.size());
    return text;
}

QString PiecedText::added(qsizetype index) const
{
    const QString &before = index == 0 ? m_cut.lead : m_cut.joins.value(index - 1);
    return before + m_translations.value(index);
}

QString PiecedText::endedEarly(const QString &message) const
{
    QString shown = message;
    if (!m_translations.isEmpty()) {
        // The message follows the last translated paragraph directly.
        QString text = soFar();
        qsizetype end = text.size();
        while (end > 0 && (text.at(end - 1).isSpace() || text.at(end - 1) == QChar::LineSeparator))
            --end;
        text.truncate(end);
        shown = text.isEmpty() ? message : text + QStringLiteral("\r\n") + message;
    }
    if (pieceCount() > 1)
        shown += QStringLiteral("\r\n") + GoOnMessage(arrived() + 1, pieceCount());
    return shown;
}
