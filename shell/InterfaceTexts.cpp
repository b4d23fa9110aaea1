/*
 * Gathers every layer's wordings, hands them as "name=English" lines to a language resource, reads
 * its lines back and installs them as the program's texts. Load builds the lines with MessageLines
 * and lets the resource fill them from the file. It then splits each line at its first '=' and
 * unescapes the value before Wordings::set.
 */
#include "shell/InterfaceTexts.h"

#include "lang/SMLMsgLangRes.h"
#include "panes/PaneTexts.h"
#include "platform/PlatformTexts.h"
#include "platform/StringList.h"
#include "platform/Wording.h"
#include "settings/SettingsTexts.h"
#include "shell/ShellTexts.h"
#include "translate/TranslateTexts.h"

#include <iterator>

namespace {

QString escaped(const QString &text)
{
    QString out = text;
    // The backslash is doubled before breaks are written as "\n"; in the other order, the
    // backslash written for a break would be doubled too.
    out.replace(u'\\', QLatin1String("\\\\"));
    out.replace(u'\n', QLatin1String("\\n"));
    return out;
}

QString unescaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Only "\n" and "\\" are read as escapes; any other backslash stays, so "\t" comes back as
        // those two characters.
        if (text[i] == u'\\' && i + 1 < text.size() && (text[i + 1] == u'n' || text[i + 1] == u'\\')) {
            out += text[i + 1] == u'n' ? QChar(u'\n') : QChar(u'\\');
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

QList<Wording> InterfaceTexts::All()
{
    QList<Wording> all;
    const auto add = [&all](const auto &list) {
        for (const Wording &wording : list)
            all.append(wording);
    };
    add(ShellText::All);
    add(SettingsText::All);
    add(TranslateText::All);
    add(FileText::All);
    add(PlatformText::All);
    return all;
}

QStringList InterfaceTexts::MessageLines()
{
    QStringList lines;
    for (const Wording &wording : All())
        lines.append(QLatin1String(wording.name) + u'=' + escaped(QString::fromUtf8(wording.english)));
    return lines;
}

void InterfaceTexts::Load(const QString &langFileName, bool autoCreate)
{
    TdmMessages owner;
    TsmlMsgLangRes messages(&owner);
    messages.setProperty("LangFileName", langFileName);
    messages.setProperty("IgnoreEmptyString", true);
    messages.setProperty("AutoCreateMode", autoCreate);
    messages.setProperty("AddBracket", false);
    messages.setProperty("MsgList", MessageLines());
    messages.setProperty("Active", true);
    QList<std::pair<QString, QString>> texts;
    for (const QString &line : messages.MsgList()->lines()) {
        const qsizetype equals = line.indexOf(u'=');
        texts.append({line.left(equals), unescaped(line.mid(equals + 1))});
    }
    Wordings::set(texts);
}
