#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QObject;
class QWidget;
class TsmlFormLangRes;

// The interface languages: one language file each, beside the program or in
// the installed program's data folder, naming itself in its entry
// [Language] Name, in the language itself ("Tiếng Việt"). English is built in
// and always offered; its file, when present, holds the built-in texts.
namespace InterfaceLanguage {

inline constexpr char BuiltInName[] = "English";
inline constexpr char BuiltInFile[] = "English.ini";
inline constexpr char NameSection[] = "Language";
inline constexpr char NameKey[] = "Name";

struct Entry
{
    QString name;     // as the file names itself
    QString fileName; // as a language resource's LangFileName takes it
};

// The languages offered, English first, then the others by name. A file is
// left out when it names no language, names one already found (the program's
// folder wins over the data folder) or cannot be read.
QList<Entry> Available();

// The LangFileName of the language of that name; English's for a name no file
// has (an empty one included).
QString FileNameFor(const QString &name);

// The language to start with when the user has chosen none: Vietnamese where
// the desktop's locale is (LC_ALL, else LC_MESSAGES, else LANG start with
// "vi"), English otherwise.
QString DesktopChoice();

// The language in use for a stored choice (Settings.DisplayLanguage): the
// entry of that name, or with none stored the desktop's (DesktopChoice);
// English when no file has it. Looks at the files only for another language
// than English.
Entry Chosen(const QString &stored);

// A window's language resource as every window but Options has it: its
// captions, hints and accessible names (TextProperties()), never its title,
// nothing written to the file. Not active: the window sets its file and
// activates it.
TsmlFormLangRes *NewFormResource(QWidget *form);

// The texts a window has before any language file is applied, kept so that a
// window switched from one language to another never keeps a text the second
// file does not have. Take it once, right after the window's controls exist.
class DesignTexts
{
public:
    DesignTexts() = default;
    // The texts of `owner` and every named descendant, for each property of
    // `properties` they have (the owner's caption, its title, excepted).
    DesignTexts(QObject *owner, const QStringList &properties);
    // Puts every kept text back.
    void restore() const;

private:
    struct Kept
    {
        QPointer<QObject> object;
        QString property;
        QString text;
    };
    QList<Kept> m_kept;
};

// The run-time texts (platform/Wording.h) of a language file into use, by
// the loader the program sets: the texts of every layer are the program's to
// know. Without a loader nothing changes.
void SetTextsLoader(std::function<void(const QString &langFileName)> loader);
void LoadTexts(const QString &langFileName);

// Writes into the language file every entry of the form's texts that it
// lacks, each with the text the form was built with: a template for a
// translator. `resource` is the form's language resource; its settings are
// kept, and it reads the file it read before once done.
void WriteEntries(const DesignTexts &design, TsmlFormLangRes *resource, const QString &langFileName);

// The text properties every window's language resource applies, besides the
// owner's own lists: the captions, the hints and what a screen reader says.
QStringList TextProperties();

} // namespace InterfaceLanguage
