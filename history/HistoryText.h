#pragma once

#include <QString>

// How the history finds a text again whatever marks it was typed with: the
// words of a text and of a query, each folded the same way (decomposed, the
// combining marks dropped, đ and Đ as d, lower case), so that "nguyen" finds
// "Nguyễn" and a decomposed text is found like a composed one.
namespace HistoryText {

// The text folded: NFD, combining marks dropped, đ/Đ (and the look-alike Ð)
// as d, case folded.
QString fold(const QString &text);

// The words of a text as the index keeps them: the folded text's runs of
// letters and digits, one blank between them.
QString indexWords(const QString &text);

// A full-text query for what the user typed: every word of it (as
// indexWords cuts them) must begin a word of the entry. Nothing the user
// types is query syntax: quotes, *, -, ^, :, brackets and words such as NEAR
// or AND are text. Empty when the query has no word.
QString matchQuery(const QString &typed);

// The largest text kept in one field, in UTF-8 bytes.
inline constexpr qsizetype MaxTextBytes = 4 * 1024 * 1024;
// What ends a text that was cut to MaxTextBytes.
inline constexpr char16_t CutMark[] = u"\n[…]";

// The text, or when its UTF-8 form is longer than `limit` bytes its start
// cut at a character boundary followed by CutMark, the whole within `limit`.
QString cutToLimit(const QString &text, qsizetype limit = MaxTextBytes);

} // namespace HistoryText
