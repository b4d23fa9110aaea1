/*
 * Lists the interface languages by scanning the .ini files of the program folder and the data
 * folder for a [Language] Name, and picks one from the stored choice or the desktop's locale. It
 * also builds and drives the windows' language resources. DesignTexts keeps a window's design
 * texts so that a language switch, or WriteEntries, can start again from them. The run-time texts
 * are loaded by a function the program installs once and LoadTexts calls.
 */
#include "settings/InterfaceLanguage.h"

#include "lang/SMLFormLangRes.h"
#include "lang/SMLLangRes.h"
#include "platform/IniFile.h"
#include "platform/Properties.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstdlib>

namespace InterfaceLanguage {

namespace {

// The folders searched, the program's first; each with the prefix that a
// language resource's LangFileName needs to reach it from the program folder.
QList<std::pair<QString, QString>> searchedFolders()
{
    const QString program = TsmlLangRes::ProgramFolder();
    QList<std::pair<QString, QString>> folders{{program, QString()}};
    // Two levels above the program folder: a program in /usr/lib/lexorvia gets
    // /usr/share/lexorvia, with the prefix "../../share/lexorvia/".
    const QString data = QDir::cleanPath(program + QStringLiteral("/../../share/lexorvia"));
    // Skipped when it resolves to the program folder itself, so that one folder is never scanned
    // twice.
    if (QFileInfo(data).isDir() && QFileInfo(data).canonicalFilePath() != QFileInfo(program).canonicalFilePath())
        folders.append({data, QDir(program).relativeFilePath(data) + u'/'});
    return folders;
}

} // namespace

QList<Entry> Available()
{
    QList<Entry> found;
    QList<Entry> others;
    // Checks both lists, so a name already taken (English's included) is never listed again.
    const auto known = [&](const QString &name) {
        return std::any_of(found.begin(), found.end(), [&](const Entry &e) { return e.name == name; })
               || std::any_of(others.begin(), others.end(), [&](const Entry &e) { return e.name == name; });
    };
    // English goes first whatever the folders hold, so an English.ini naming itself "English" is
    // dropped as already known.
    found.append({QString::fromLatin1(BuiltInName), QString::fromLatin1(BuiltInFile)});
    for (const auto &[folder, prefix] : searchedFolders()) {
        const QStringList files =
            QDir(folder).entryList({QStringLiteral("*.ini")}, QDir::Files | QDir::Readable, QDir::Name);
        for (const QString &file : files) {
            const QString path = folder + u'/' + file;
            // A settings file or anything else that names no language is no
            // language file; one too large to read names none either.
            const IniFile ini(path);
            const QString name =
                ini.readString(QLatin1String(NameSection), QLatin1String(NameKey), QString()).trimmed();
            if (name.isEmpty() || known(name))
                continue;
            others.append({name, prefix + file});
        }
    }
    // Only the others are sorted, by the locale's collation, so English stays first.
    std::sort(others.begin(), others.end(),
              [](const Entry &a, const Entry &b) { return a.name.localeAwareCompare(b.name) < 0; });
    return found + others;
}

QString FileNameFor(const QString &name)
{
    // Each call scans the folders again.
    for (const Entry &entry : Available()) {
        if (entry.name == name)
            return entry.fileName;
    }
    return QString::fromLatin1(BuiltInFile);
}

namespace {

// Whether the desktop's locale is Vietnamese: the first of the three that is
// set decides, as for the C library.
bool DesktopIsVietnamese()
{
    // An empty variable counts as unset: with LC_ALL unset, LC_MESSAGES "en_US.UTF-8" and LANG
    // "vi_VN", the answer is false.
    for (const char *variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QByteArray value = qgetenv(variable);
        if (!value.isEmpty())
            return value.startsWith("vi");
    }
    return false;
}

} // namespace

QString DesktopChoice()
{
    return Chosen(QString()).name;
}

Entry Chosen(const QString &stored)
{
    Entry english{QString::fromLatin1(BuiltInName), QString::fromLatin1(BuiltInFile)};
    const bool desktop = stored.isEmpty();
    // English needs no look at the files.
    if (desktop ? !DesktopIsVietnamese() : stored == english.name)
        return english;
    for (const Entry &entry : Available()) {
        // The desktop case matches by file name, the first in Available's order; a stored choice
        // matches the name exactly. A stored language whose file is gone falls through to English.
        if (desktop ? entry.fileName.endsWith(QLatin1String("Vietnamese.ini")) : entry.name == stored)
            return entry;
    }
    return english;
}

TsmlFormLangRes *NewFormResource(QWidget *form)
{
    auto *resource = new TsmlFormLangRes(form);
    resource->setObjectName(QStringLiteral("smlFormLangRes1"));
    resource->setProperty("IgnoreEmptyString", true);
    resource->setProperty("AutoCreateMode", false);
    resource->setProperty("AddBracket", false);
    resource->setProperty("StringProperties", TextProperties());
    resource->setProperty("StringsProperties", QStringList());
    resource->setProperty("IgnoreFormCaption", true);
    return resource;
}

DesignTexts::DesignTexts(QObject *owner, const QStringList &properties)
{
    // The owner first, then named descendants at any depth; unnamed ones are left out.
    QList<QObject *> objects{owner};
    for (QObject *child : owner->findChildren<QObject *>()) {
        if (!child->objectName().isEmpty())
            objects.append(child);
    }
    for (QObject *object : objects) {
        for (const QString &property : properties) {
            // A window's own caption is its title, which no language file sets.
            if (object == owner && property.compare(QLatin1String("Caption"), Qt::CaseInsensitive) == 0)
                continue;
            // Only properties the object has are kept; the QPointer lets restore skip objects
            // deleted since.
            if (FindProperty(object, property).isValid())
                m_kept.append({object, property, ReadTextProperty(object, property)});
        }
    }
}

void DesignTexts::restore() const
{
    for (const Kept &kept : m_kept) {
        if (kept.object)
            WriteTextProperty(kept.object, kept.property, kept.text);
    }
}

namespace {
std::function<void(const QString &)> &textsLoader()
{
    static std::function<void(const QString &)> loader;
    return loader;
}
} // namespace

void SetTextsLoader(std::function<void(const QString &langFileName)> loader)
{
    textsLoader() = std::move(loader);
}

void LoadTexts(const QString &langFileName)
{
    if (textsLoader())
        textsLoader()(langFileName);
}

void WriteEntries(const DesignTexts &design, TsmlFormLangRes *resource, const QString &langFileName)
{
    // The resource's file and active state are saved here and put back at the end.
    const QString before = resource->LangFileName();
    const bool active = resource->Active();
    // The design texts go back first, so the entries written carry the form's own wording rather
    // than the current language's.
    design.restore();
    // Deactivated before its settings change; the activation that follows, with AutoCreateMode on,
    // is what writes the missing entries into langFileName.
    resource->setProperty("Active", false);
    resource->setProperty("AutoCreateMode", true);
    resource->setProperty("LangFileName", langFileName);
    resource->setProperty("Active", true);
    resource->setProperty("Active", false);
    resource->setProperty("AutoCreateMode", false);
    // The design texts go back again before the earlier file is reapplied, so a text that file
    // lacks shows its design wording.
    design.restore();
    resource->setProperty("LangFileName", before);
    resource->setProperty("Active", active);
}

QStringList TextProperties()
{
    return {QStringLiteral("Caption"), QStringLiteral("Hint"), QStringLiteral("AccessibleName"),
            QStringLiteral("AccessibleDescription")};
}

} // namespace InterfaceLanguage
