#include "translate/TextLanguage.h"

#include "platform/VietnameseSyllables.h"

#include <algorithm>
#include <string_view>

namespace {

using VietnameseSyllables::isWordCharacter;
using VietnameseSyllables::shapeOf;

// Frequent English words, in lower case and sorted. Words that are also
// Vietnamese written without marks ("an", "do", "the", "to") are here: they
// count as English, so they never make a text Vietnamese.
constexpr std::string_view EnglishWords[] = {
    "about",    "after",     "again", "all",   "also",  "always",  "am",      "an",      "and",    "any",    "are",
    "aren",     "as",        "ask",   "at",    "back",  "be",      "because", "been",    "before", "being",  "best",
    "better",   "both",      "bring", "but",   "buy",   "by",      "call",    "came",    "can",    "come",   "could",
    "couldn",   "day",       "did",   "didn",  "do",    "does",    "doesn",   "don",     "down",   "each",   "even",
    "every",    "feel",      "few",   "find",  "first", "for",     "from",    "get",     "give",   "go",     "going",
    "good",     "got",       "had",   "has",   "hasn",  "have",    "haven",   "he",      "hello",  "help",   "her",
    "here",     "him",       "his",   "how",   "if",    "in",      "into",    "is",      "isn",    "it",     "its",
    "just",     "keep",      "know",  "last",  "let",   "like",    "little",  "ll",      "look",   "love",   "made",
    "make",     "many",      "may",   "me",    "more",  "morning", "most",    "much",    "must",   "my",     "need",
    "never",    "new",       "next",  "night", "no",    "not",     "now",     "of",      "off",    "on",     "one",
    "only",     "or",        "other", "our",   "out",   "over",    "own",     "people",  "please", "put",    "re",
    "right",    "said",      "same",  "say",   "see",   "she",     "should",  "shouldn", "so",     "some",   "still",
    "such",     "take",      "tell",  "than",  "thank", "thanks",  "that",    "the",     "their",  "them",   "then",
    "there",    "these",     "they",  "thing", "think", "this",    "those",   "through", "time",   "to",     "today",
    "tomorrow", "too",       "two",   "under", "until", "up",      "us",      "use",     "ve",     "very",   "want",
    "was",      "wasn",      "way",   "we",    "well",  "went",    "were",    "what",    "when",   "where",  "which",
    "while",    "who",       "why",   "will",  "with",  "without", "won",     "work",    "would",  "wouldn", "year",
    "yes",      "yesterday", "yet",   "you",   "your",
};

// Frequent Vietnamese words as they are typed without marks, in lower case
// and sorted; none of them is an English word above.
constexpr std::string_view VietnameseWords[] = {
    "ai",   "anh",  "ba",    "bai",   "ban",   "bao",   "biet", "bon",  "cac",  "cai",   "cam",   "chao",
    "chi",  "cho",  "choi",  "chua",  "chung", "co",    "con",  "cua",  "cung", "da",    "dang",  "den",
    "dep",  "di",   "dong",  "duoc",  "duoi",  "em",    "gi",   "gio",  "hay",  "hieu",  "hoc",   "hom",
    "hon",  "khi",  "khong", "la",    "lai",   "lam",   "len",  "mai",  "minh", "mot",   "muon",  "nam",
    "nay",  "neu",  "ngay",  "nghe",  "ngoai", "nguoi", "nha",  "nhat", "nhe",  "nhieu", "nhu",   "nhung",
    "noi",  "nuoc", "ong",   "phai",  "qua",   "ra",    "rat",  "roi",  "sang", "sao",   "sau",   "se",
    "tai",  "thay", "thi",   "thich", "tien",  "tieng", "toi",  "tot",  "tren", "trong", "truoc", "tu",
    "uong", "va",   "vao",   "viec",  "viet",  "voi",   "xin",  "yeu",
};

static_assert(std::is_sorted(std::begin(EnglishWords), std::end(EnglishWords)));
static_assert(std::is_sorted(std::begin(VietnameseWords), std::end(VietnameseWords)));

template <std::size_t N>
bool listed(const std::string_view (&words)[N], std::string_view word)
{
    return std::binary_search(std::begin(words), std::end(words), word);
}

// Characters that mark program code rather than prose.
bool codeSymbol(QChar c)
{
    switch (c.unicode()) {
    case u'{':
    case u'}':
    case u';':
    case u'=':
    case u'<':
    case u'>':
    case u'(':
    case u')':
    case u'[':
    case u']':
    case u'_':
    case u'#':
    case u'$':
    case u'|':
    case u'&':
    case u'*':
    case u'\\':
        return true;
    default:
        return false;
    }
}

} // namespace

TextLanguage GuessTextLanguage(QStringView text)
{
    int words = 0;       // words of more than one letter, and marked one-letter words
    int vietnamese = 0;  // marked Vietnamese syllables and common Vietnamese words
    int english = 0;     // common English words
    int unspellable = 0; // words Vietnamese cannot write
    int letters = 0;
    int codeSymbols = 0;

    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (!isWordCharacter(c)) {
            codeSymbols += codeSymbol(c);
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < n && isWordCharacter(text[i]))
            ++i;
        const QStringView word = text.sliced(start, i - start);
        const VietnameseSyllables::WordShape shape = shapeOf(word);
        letters += shape.letters;
        if (shape.letters < 2 && !shape.marked)
            continue;
        ++words;
        if (shape.syllable && shape.marked) {
            ++vietnamese;
            continue;
        }
        if (shape.nonAsciiLetter || shape.marked) {
            ++unspellable;
            continue;
        }
        // A word of ASCII letters: look it up in lower case.
        char lower[12];
        const bool fits = word.size() <= qsizetype(sizeof lower);
        if (fits) {
            for (qsizetype k = 0; k < word.size(); ++k)
                lower[k] = char(word[k].unicode() | 0x20);
        }
        const std::string_view key(lower, fits ? std::size_t(word.size()) : 0);
        if (fits && listed(EnglishWords, key))
            ++english;
        else if (fits && listed(VietnameseWords, key))
            ++vietnamese;
        else if (!shape.syllable)
            ++unspellable;
    }

    // Program code: its symbols are as frequent as its letters are few.
    if (letters < 4 || codeSymbols * 8 > letters)
        return TextLanguage::Undecided;
    if (vietnamese >= 2 && vietnamese >= 3 * (english + unspellable) && vietnamese * 5 >= words * 2)
        return TextLanguage::Vietnamese;
    if (english >= 2 && english >= 3 * vietnamese && english * 4 >= words)
        return TextLanguage::English;
    return TextLanguage::Undecided;
}
