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
    QString text = m_cut.lead;
    for (qsizetype i = 0; i < m_translations.size(); ++i) {
        if (i > 0 && i - 1 < m_cut.joins.size())
            text += m_cut.joins[i - 1];
        text += m_translations[i];
    }
    return text;
}

QString PiecedText::endedEarly(const QString &message) const
{
    if (m_translations.isEmpty())
        return message;
    return soFar() + QStringLiteral("\r\n") + message;
}
