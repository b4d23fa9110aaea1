#pragma once

#include "platform/Components.h"

#include <QList>
#include <QString>
#include <QStringList>

struct Wording;

// The owner of the messages' language resource: its class names their section.
class TdmMessages : public DataModule
{
    Q_OBJECT
public:
    using DataModule::DataModule;
};

// The program's run-time texts (every layer's wordings) and their loading from
// a language file, section "TdmMessages", one entry a text. A line break in a
// text is written "\n" in the file, a backslash "\\".
namespace InterfaceTexts {

// Every wording of the program, each layer's in its order.
QList<Wording> All();

// The language resource's lines for the wordings: "strName=English text",
// line breaks written as in the file.
QStringList MessageLines();

// Loads the texts of the language file (a language resource's LangFileName)
// into use; a text the file lacks reads in English. With `autoCreate`, every
// missing entry is written into the file with its English text.
void Load(const QString &langFileName, bool autoCreate = false);

} // namespace InterfaceTexts
