#include "translate/PiecedText.h"

#include "platform/ShownText.h"
#include "translate/TranslateTexts.h"

#include <algorithm>
#include <cstdio>

namespace {

// A rough length of time: seconds up to a minute and a half, then minutes.
QString roughly(qint64 ms)
{
    const qint64 seconds = (ms + 999) / 1000;
    if (seconds < 90)
        return seconds == 1 ? Text(TranslateText::OneSecond) : Text(TranslateText::Seconds).arg(seconds);
    return Text(TranslateText::Minutes).arg((seconds + 30) / 60);
}

} // namespace

QString ManyRequestsQuestion(qsizetype pieces, int intervalMs)
{
    // The sentences are joined here: a language file keeps no blank at a
    // text's end.
    QString question = Text(TranslateText::ManyRequests).arg(pieces) + u' ';
    if (intervalMs > 0 && pieces > 1) {
        question +=
            Text(TranslateText::RequestsTake).arg(roughly(intervalMs), roughly(qint64(intervalMs) * (pieces - 1)))
            + u' ';
    }
    return question + Text(TranslateText::TranslateAnyway);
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
    return Text(TranslateText::GoOn).arg(piece).arg(pieces);
}

QString PiecedText::waitText() const
{
    QString wait = Text(TranslateText::Wait);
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
