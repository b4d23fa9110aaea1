#pragma once

#include "translate/DictionaryEntry.h"

#include <QColor>
#include <QList>
#include <QString>

class QTextDocument;
class QTextEdit;
class TRVStyle;

// How the result pane shows a word's dictionary entry after its translation.
namespace DictionaryView {

// What a run of the entry is; the colours come from the pane's background.
enum class Role {
    Plain,
    Heading,  // a section's heading or a part of speech: the captions' colour, bold
    Quiet,    // back-translations and a definition's example: a quieter colour
    Emphasis, // the text itself in an example (the reply's bold marks): bold
};

struct Run
{
    QString text;
    Role role = Role::Plain;
};
using Paragraph = QList<Run>;

// The entry as paragraphs of runs, in the interface language: the reading,
// other translations, each part of speech with its translations (each with
// its back-translations), definitions with their examples, examples and
// synonyms, each left out when the entry has none. The reply's text is shown
// as text: only its <b> and </b> marks in examples become emphasis, any other
// markup shows as it is written.
QList<Paragraph> Paragraphs(const DictionaryEntry &entry);

// The colours of the heading and the quiet runs on a pane's background,
// legible there as the window's captions are.
QColor HeadingColour(const QColor &background);
QColor QuietColour(const QColor &background);

// Writes the entry after what the pane shows (the translation), set off by
// an empty paragraph; nothing for an empty entry. From then on the pane's
// entries take new colours when its palette changes.
void Append(QTextEdit *pane, const DictionaryEntry &entry, const TRVStyle &style);

// Gives the entry's runs in the document the colours for the background.
void Recolour(QTextDocument *document, const QColor &background);

} // namespace DictionaryView
