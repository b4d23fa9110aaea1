#include "vietnamese/VietnameseSyllables.h"

#include <QString>

#include <array>
#include <cstring>
#include <string_view>

namespace VietnameseSyllables {
namespace {

// A letter as the syllable rules see it: the base letter in lower case with
// its vowel mark folded in (A: â, W: ă, E: ê, O: ô, P: ơ, U: ư, D: đ), and
// its tone (0: none, 1: grave, 2: acute, 3: hook above, 4: tilde, 5: dot below).
struct Letter
{
    char code = 0; // 0: not a letter Vietnamese writes
    unsigned char tone = 0;
};

enum Mark : char { NoMark, Circumflex, Breve, Horn };

int toneOf(char32_t mark)
{
    switch (mark) {
    case 0x0300:
    case 0x0340:
        return 1;
    case 0x0301:
    case 0x0341:
        return 2;
    case 0x0309:
        return 3;
    case 0x0303:
        return 4;
    case 0x0323:
        return 5;
    default:
        return 0;
    }
}

Mark vowelMarkOf(char32_t mark)
{
    switch (mark) {
    case 0x0302:
        return Circumflex;
    case 0x0306:
        return Breve;
    case 0x031B:
        return Horn;
    default:
        return NoMark;
    }
}

// The code of a lower-case base letter with a vowel mark; 0 where Vietnamese
// puts no such mark on that letter.
char withMark(char base, Mark mark)
{
    switch (mark) {
    case NoMark:
        return base;
    case Circumflex:
        return base == 'a' ? 'A' : base == 'e' ? 'E' : base == 'o' ? 'O' : 0;
    case Breve:
        return base == 'a' ? 'W' : 0;
    case Horn:
        return base == 'o' ? 'P' : base == 'u' ? 'U' : 0;
    }
    return 0;
}

// The precomposed Latin letters, from their canonical decompositions: the
// Latin-1 and Latin Extended-A/B letters up to ư, and the Vietnamese block.
class PrecomposedTable
{
public:
    static constexpr char32_t LowFirst = 0x00C0, LowLast = 0x01B0;
    static constexpr char32_t HighFirst = 0x1EA0, HighLast = 0x1EF9;

    PrecomposedTable()
    {
        for (char32_t c = LowFirst; c <= LowLast; ++c)
            m_low[c - LowFirst] = decompose(c);
        for (char32_t c = HighFirst; c <= HighLast; ++c)
            m_high[c - HighFirst] = decompose(c);
    }

    Letter at(char32_t c) const
    {
        if (c >= LowFirst && c <= LowLast)
            return m_low[c - LowFirst];
        if (c >= HighFirst && c <= HighLast)
            return m_high[c - HighFirst];
        return {};
    }

private:
    static Letter decompose(char32_t c)
    {
        if (c == 0x0110 || c == 0x0111)
            return {'D', 0};
        const QString parts = QString(QChar(char16_t(c))).normalized(QString::NormalizationForm_D);
        if (parts.size() < 2 || parts.at(0).unicode() > 0x7F || !parts.at(0).isLetter())
            return {};
        const char base = char(parts.at(0).toLower().unicode());
        Mark mark = NoMark;
        int tone = 0;
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const char32_t m = parts.at(i).unicode();
            if (const int t = toneOf(m); t != 0 && tone == 0)
                tone = t;
            else if (const Mark v = vowelMarkOf(m); v != NoMark && mark == NoMark)
                mark = v;
            else
                return {};
        }
        const char code = withMark(base, mark);
        if (code == 0 || (tone != 0 && !std::strchr("aeiouy", base)))
            return {};
        return {code, static_cast<unsigned char>(tone)};
    }

    std::array<Letter, LowLast - LowFirst + 1> m_low{};
    std::array<Letter, HighLast - HighFirst + 1> m_high{};
};

const PrecomposedTable &precomposed()
{
    static const PrecomposedTable table;
    return table;
}

bool isVowel(char code)
{
    return code != 0 && std::strchr("aAWeEioOPuUy", code) != nullptr;
}

// The vowel groups, and whether a final consonant may (1), may not (0) or
// must (2) follow each.
struct VowelGroup
{
    std::string_view letters;
    int final;
};
constexpr VowelGroup VowelGroups[] = {
    {"a", 1},   {"e", 1},   {"E", 1},   {"i", 1},   {"o", 1},   {"O", 1},   {"P", 1},   {"u", 1},
    {"U", 1},   {"y", 1},   {"oa", 1},  {"oe", 1},  {"uE", 1},  {"uy", 1},  {"W", 2},   {"A", 2},
    {"iE", 2},  {"yE", 2},  {"uO", 2},  {"UP", 2},  {"oW", 2},  {"uA", 2},  {"uyE", 2}, {"oo", 2},
    {"ai", 0},  {"ao", 0},  {"au", 0},  {"ay", 0},  {"Au", 0},  {"Ay", 0},  {"eo", 0},  {"Eu", 0},
    {"ia", 0},  {"iu", 0},  {"oi", 0},  {"Oi", 0},  {"Pi", 0},  {"ua", 0},  {"ui", 0},  {"Ui", 0},
    {"Ua", 0},  {"Uu", 0},  {"uP", 0},  {"iEu", 0}, {"yEu", 0}, {"oai", 0}, {"oao", 0}, {"oay", 0},
    {"oeo", 0}, {"uAy", 0}, {"uOi", 0}, {"uya", 0}, {"uyu", 0}, {"UPi", 0}, {"UPu", 0},
};

constexpr std::string_view Onsets[] = {"ngh", "ng", "nh", "ch", "gh", "gi", "kh", "ph", "qu", "th", "tr", "b", "c", "d",
                                       "D",   "g",  "h",  "k",  "l",  "m",  "n",  "p",  "r",  "s",  "t",  "v", "x", ""};

constexpr std::string_view Finals[] = {"", "c", "ch", "m", "n", "ng", "nh", "p", "t"};

bool contains(std::string_view set, char c)
{
    return set.find(c) != std::string_view::npos;
}

bool validRhyme(std::string_view onset, std::string_view rhyme, int tone)
{
    std::size_t vowels = 0;
    while (vowels < rhyme.size() && isVowel(rhyme[vowels]))
        ++vowels;
    if (vowels == 0)
        return false;
    const std::string_view group = rhyme.substr(0, vowels);
    const std::string_view final = rhyme.substr(vowels);

    const VowelGroup *found = nullptr;
    for (const VowelGroup &g : VowelGroups) {
        if (g.letters == group)
            found = &g;
    }
    if (!found)
        return false;
    bool finalKnown = false;
    for (std::string_view f : Finals)
        finalKnown = finalKnown || f == final;
    if (!finalKnown || (final.empty() && found->final == 2) || (!final.empty() && found->final == 0))
        return false;

    // ch and nh follow only a front vowel; c and ng never follow one.
    const bool frontGroup =
        group == "a" || group == "E" || group == "i" || group == "y" || group == "oa" || group == "uE" || group == "uy";
    if ((final == "ch" || final == "nh") && !frontGroup)
        return false;
    if ((final == "c" || final == "ng")
        && (group == "i" || group == "E" || group == "y" || group == "uE" || group == "uy"))
        return false;
    // A syllable ending in a stop takes the acute or the dot below.
    if ((final == "c" || final == "ch" || final == "p" || final == "t") && tone != 2 && tone != 5)
        return false;

    // The spelling of the initial depends on the vowel that follows it.
    const char first = group.front();
    const bool front = contains("eEi", first);
    if (onset == "k")
        return front || first == 'y';
    if (onset == "c")
        return !front && first != 'y';
    if (onset == "gh" || onset == "ngh")
        return front;
    if (onset == "g")
        return first != 'e' && first != 'E';
    if (onset == "ng")
        return !front;
    if (onset == "qu")
        return first != 'u' && first != 'o';
    return true;
}

bool validSyllable(std::string_view codes, int tone)
{
    for (std::string_view onset : Onsets) {
        if (codes.substr(0, onset.size()) == onset && validRhyme(onset, codes.substr(onset.size()), tone))
            return true;
    }
    return false;
}

} // namespace

WordShape shapeOf(QStringView word)
{
    WordShape shape;
    // The longest Vietnamese words have seven letters ("nghiêng").
    constexpr qsizetype MaxLetters = 8;
    char codes[MaxLetters];
    qsizetype count = 0;
    int tone = 0;
    bool writable = true; // every letter and mark is one Vietnamese writes, where it does

    for (const QChar ch : word) {
        const char16_t c = ch.unicode();
        Letter letter;
        if (c < 0x80) {
            if (!ch.isLetter()) {
                writable = false;
                continue;
            }
            letter.code = char(c | 0x20);
        } else if (const int t = toneOf(c); t != 0) {
            shape.marked = true;
            if (tone != 0 || count == 0 || !isVowel(codes[count - 1]))
                writable = false;
            tone = t;
            continue;
        } else if (const Mark m = vowelMarkOf(c); m != NoMark) {
            shape.marked = true;
            const char marked = count > 0 ? withMark(codes[count - 1], m) : 0;
            if (marked == 0 || marked == codes[count - 1])
                writable = false;
            else
                codes[count - 1] = marked;
            continue;
        } else {
            if (ch.isLetter())
                shape.nonAsciiLetter = true;
            letter = precomposed().at(c);
            if (letter.code == 0) {
                if (ch.isLetter())
                    ++shape.letters;
                writable = false;
                continue;
            }
            if (letter.tone != 0 || !std::strchr("aeiouy", letter.code))
                shape.marked = true;
            if (letter.tone != 0) {
                if (tone != 0)
                    writable = false;
                tone = letter.tone;
            }
        }
        ++shape.letters;
        if (count == MaxLetters)
            writable = false;
        else
            codes[count++] = letter.code;
    }
    shape.syllable = writable && count > 0 && validSyllable(std::string_view(codes, std::size_t(count)), tone);
    return shape;
}

} // namespace VietnameseSyllables
