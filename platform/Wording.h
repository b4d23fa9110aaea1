#pragma once

#include <QList>
#include <QString>

// The texts the program shows at run time (box messages, what it writes into
// the panes, menu items, dialog titles) in the interface language.
//
// Each text has a name, its key in a language file, and its English wording,
// which is also what shows while no language is loaded. A layer lists its
// texts once, with LEXORVIA_WORDINGS (below), and reads them with Text(); the
// program gives the loaded language's texts to SetWordings.
struct Wording
{
    const char *name;    // "strCannotRead": the key in a language file
    const char *english; // the English text, with %1, %2 ... where values go
};

// The text in the interface language; its English wording when the language
// has none. Safe on any thread.
QString Text(const Wording &wording);

namespace Wordings {

// Replaces the texts in use by name ("strCannotRead" -> text); names not
// given read their English wording again. Safe on any thread; a text read
// before the change keeps its old wording.
void set(const QList<std::pair<QString, QString>> &texts);

} // namespace Wordings

// Lists a layer's texts: `#define MY_TEXTS(X) X(Name, "English") ...` then
// LEXORVIA_WORDINGS(MyTexts, MY_TEXTS) gives the constants MyTexts::Name
// (named "strName" in language files) and MyTexts::All, every one in order.
#define LEXORVIA_WORDING_CONSTANT(name, english) inline constexpr Wording name{"str" #name, english};
#define LEXORVIA_WORDING_ENTRY(name, english) name,
#define LEXORVIA_WORDINGS(space, list)                                                                                 \
    namespace space {                                                                                                  \
    list(LEXORVIA_WORDING_CONSTANT) inline constexpr Wording All[] = {list(LEXORVIA_WORDING_ENTRY)};                   \
    }
