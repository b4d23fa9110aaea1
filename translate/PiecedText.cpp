#include "translate/PiecedText.h"

#include <algorithm>

QString ManyRequestsQuestion(qsizetype pieces)
{
    return QStringLiteral("This text needs %1 requests. The service may refuse further requests from this computer for "
                          "a while after about a hundred. Translate it anyway?")
        .arg(pieces);
}

QString PiecedText::waitText() const
{
    const QString wait = QString::fromLatin1(WaitMessage);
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

QString PiecedText::endedEarly(const QString &message) const
{
    if (m_translations.isEmpty())
        return message;
    return soFar() + QStringLiteral("\r\n") + message;
}
