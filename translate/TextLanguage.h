#pragma once

#include <QStringView>

// Which of the two languages a text is written in, judged from the text
// alone (nothing is sent anywhere to find out).
enum class TextLanguage { Undecided, English, Vietnamese };

// Vietnamese: most words are Vietnamese syllables that carry letters only
// Vietnamese writes (ă â đ ê ô ơ ư, the tone marks; precomposed or
// decomposed), or, in text typed without marks ("toi khong biet"), common
// Vietnamese words, and they clearly outnumber the English words and the
// words Vietnamese cannot spell. English: common English words make up a fair
// share of the words and clearly outnumber the Vietnamese ones. Anything else
// is undecided: numbers, names, program code, a single word, a text mixing
// the two, other languages (a few French or German accents, as in "café" or
// "crème brûlée", are no Vietnamese). Lines of code (an SQL statement, a
// command line, a line of C-like code) are left out, so that code alone is
// undecided. One-letter words without marks ("a", "I", "x") count for
// neither. A long text is judged from samples spread over it (16K characters
// in all), so that a 2 MB text takes no longer than a short one; a request's
// 5,000 characters are read whole, in well under a millisecond.
TextLanguage GuessTextLanguage(QStringView text);
