/*
 * Holds name=text message lines; ApplyLanguage rewrites each text with the result of
 * ReadLangString for its name, and list edits made outside that pass call ApplyIfActive.
 */
#include "lang/SMLMsgLangRes.h"

#include <QScopedValueRollback>

TsmlMsgLangRes::TsmlMsgLangRes(QObject *owner) : TsmlLangRes(owner), m_msgList(std::make_unique<TsmlMsgList>())
{
    m_msgList->setOnChange([this] { MsgListChanged(); });
}

TsmlMsgLangRes::~TsmlMsgLangRes() = default;

QStringList TsmlMsgLangRes::MsgListLines() const
{
    return m_msgList->lines();
}

void TsmlMsgLangRes::SetMsgList(const QStringList &lines)
{
    m_msgList->assign(lines);
}

void TsmlMsgLangRes::MsgListChanged()
{
    if (!m_loading)
        ApplyIfActive();
}

void TsmlMsgLangRes::ApplyLanguage()
{
    // Raised for the loop and restored on exit, so list changes made by the loop do not call
    // ApplyIfActive again.
    const QScopedValueRollback<bool> loading(m_loading, true);

    for (int i = 0; i < m_msgList->count(); ++i) {
        const QString line = m_msgList->at(i);
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        // For "Title=Hello" the name is "Title" and the current text is "Hello".
        const QString name = line.left(eq);
        if (name.trimmed().isEmpty())
            continue;
        const QString text = ReadLangString(name, line.mid(eq + 1));
        // An empty result leaves the line as it was.
        if (!text.isEmpty())
            m_msgList->replace(i, name + u'=' + text);
    }
}
