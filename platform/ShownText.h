#pragma once

#include <QString>

// Texts from outside the program (a file's name, a server's status line, a
// handed-over request) are shown in boxes and labels that lay the whole text
// out at once: a name of megabytes would hold the window for a minute. What a
// box or label shows of such a text is therefore bounded here.
namespace ShownText {

// The longest line a box shows, and the most lines, in UTF-16 code units.
constexpr qsizetype lineLimit = 400;
constexpr qsizetype lineCount = 40;

// The text cut in its middle to at most `limit` code units (limit >= 1),
// "…" standing where it was cut; never between the two halves of a
// surrogate pair. A text within the limit comes back as it is.
QString elideMiddle(const QString &text, qsizetype limit);

// The text as a box shows it: every line (split at '\n') cut in its middle to
// lineLimit, and of more than lineCount lines the first and the last ones
// with a line "…" between them. `cut` (when given) tells whether anything
// was left out.
QString bounded(const QString &text, bool *cut = nullptr);

// bounded(), for a message box: when anything was left out, the whole text
// goes to standard error, where it can still be read.
QString forBox(const QString &text);

} // namespace ShownText
