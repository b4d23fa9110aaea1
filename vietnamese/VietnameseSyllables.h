#pragma once

#include <QChar>
#include <QStringView>

// What a word looks like to a reader of Vietnamese. Vietnamese writes one
// syllable a word: an initial consonant (b, ch, gh, ngh, qu, ...), a vowel
// group (a, oa, ươ, uyê, ...), a final (c, ch, m, n, ng, nh, p, t or none) and
// at most one tone mark, with rules between them (a word ending in c, ch, p or
// t takes the acute or the dot below). The letters may come precomposed (ệ)
// or decomposed (e, U+0302, U+0323), in either letter case.
namespace VietnameseSyllables {

struct WordShape
{
    int letters = 0;             // letters of the word (marks not counted)
    bool syllable = false;       // a well-formed Vietnamese syllable
    bool marked = false;         // carries what only Vietnamese writes of English and Vietnamese:
                                 // ă â đ ê ô ơ ư or a tone mark
    bool nonAsciiLetter = false; // holds a letter outside A to Z
};

// Whether the character belongs inside a word: a letter or a combining mark.
inline bool isWordCharacter(QChar c)
{
    return c.isLetter() || c.isMark();
}

// The shape of one word: a run of characters for which isWordCharacter holds.
WordShape shapeOf(QStringView word);

} // namespace VietnameseSyllables
