#include "translate/TextLanguage.h"

#include "vietnamese/VietnameseSyllables.h"

#include <QRegularExpression>

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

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

// The first words of SQL statements, and the words that must follow one
// somewhere in the statement.
constexpr std::string_view SqlStatements[] = {"alter", "create", "delete", "drop", "insert", "select", "update"};
constexpr std::string_view SqlClauses[] = {"from", "index", "into", "set", "table", "values", "view", "where"};

// Commands that are no English words: a line that starts with one is a
// command line. And commands that are (cat, find, make): a line that starts
// with one is a command line when it also holds an option, a path, a pipe or
// a redirection.
constexpr std::string_view Commands[] = {
    "apt",  "apt-get", "awk",       "cd",  "chmod",  "chown",   "cmake",    "cp",    "curl",  "dnf",
    "dpkg", "g++",     "gcc",       "git", "grep",   "ls",      "mkdir",    "mv",    "ninja", "npm",
    "pip",  "pip3",    "ps",        "pwd", "python", "python3", "rm",       "rmdir", "scp",   "sed",
    "ssh",  "sudo",    "systemctl", "tar", "unzip",  "wget",    "xdg-open", "yum",
};
constexpr std::string_view WordCommands[] = {"cat",  "diff", "docker", "echo",   "export", "find",  "head", "kill",
                                             "less", "make", "man",    "source", "tail",   "touch", "which"};

// Words that begin statements in C and the languages written like it.
constexpr std::string_view CodeKeywords[] = {
    "auto",   "char",     "class",  "const",  "def",      "double",  "else",  "enum",      "float",   "fn",
    "for",    "function", "if",     "import", "int",      "let",     "long",  "namespace", "private", "public",
    "return", "static",   "struct", "switch", "template", "typedef", "using", "var",       "void",    "while",
};

template <std::size_t N>
bool among(const std::string_view (&words)[N], std::string_view word)
{
    return std::find(std::begin(words), std::end(words), word) != std::end(words);
}

// The ASCII words of a line in lower case, with the characters a command or
// an identifier holds ("apt-get", "g++", "user_id"); anything else
// separates them.
std::vector<std::string> asciiWords(QStringView line)
{
    std::vector<std::string> words;
    std::string word;
    for (const QChar c : line) {
        const char16_t u = c.unicode();
        if (u < 0x80 && (std::isalnum(int(u)) || u == '-' || u == '_' || u == '+')) {
            word.push_back(char(std::tolower(int(u))));
        } else {
            if (!word.empty())
                words.push_back(std::move(word));
            word.clear();
        }
    }
    if (!word.empty())
        words.push_back(std::move(word));
    return words;
}

// Whether one line is an SQL statement, a command line or a line of C-like
// code rather than prose.
bool isCodeLine(QStringView line)
{
    line = line.trimmed();
    if (line.isEmpty())
        return false;
    if (line.startsWith(u"#include") || line.startsWith(u"#define") || line.startsWith(u"#!") || line.startsWith(u"//")
        || line.startsWith(u"/*"))
        return true;
    // A shell's prompt before a command.
    if (line.size() > 2 && line.startsWith(u"$ ") && line[2].isLetter())
        return true;

    const std::vector<std::string> words = asciiWords(line);
    if (words.empty() || !line.front().isLetterOrNumber())
        return false;
    const std::string &first = words.front();
    auto holds = [&line](std::u16string_view symbols) {
        return std::any_of(line.begin(), line.end(),
                           [symbols](QChar c) { return symbols.find(c.unicode()) != std::u16string_view::npos; });
    };

    if (among(SqlStatements, first)) {
        const bool clause =
            std::any_of(words.begin() + 1, words.end(), [](const std::string &w) { return among(SqlClauses, w); });
        const qsizetype firstLength = qsizetype(first.size());
        bool capitals = true;
        for (qsizetype k = 0; k < firstLength; ++k)
            capitals = capitals && line[k].isUpper();
        if ((clause && capitals) || ((clause || capitals) && holds(u"*;=<>(,")))
            return true;
    }

    if (among(Commands, first))
        return true;
    if (among(WordCommands, first)) {
        // An option ("-la", "--force") or a path ("/etc/hosts", "~/notes", "./run").
        static const QRegularExpression argument(QStringLiteral(R"((^|\s)(--?[A-Za-z]|[~.]{0,2}/\S))"));
        if (argument.match(line).hasMatch() || holds(u"|>$&"))
            return true;
    }

    // A statement: a call or an assignment that ends as statements end, or
    // one that starts with a keyword.
    const QChar last = line.back();
    const bool statementEnd = last == u';' || last == u'{' || last == u'}' || last == u')' || last == u':';
    static const QRegularExpression call(QStringLiteral(R"(\w\()"));
    const bool callOrAssignment = call.match(line).hasMatch() || holds(u"=");
    if (statementEnd && callOrAssignment)
        return true;
    if (among(CodeKeywords, first) && (last == u';' || last == u'{') && holds(u"(="))
        return true;
    return false;
}

// What the words of a text say about its language.
struct Tally
{
    int words = 0;       // words of more than one letter, and marked one-letter words
    int vietnamese = 0;  // marked Vietnamese syllables and common Vietnamese words
    int english = 0;     // common English words
    int unspellable = 0; // words Vietnamese cannot write
    int letters = 0;
    int codeSymbols = 0;
};

void tallyProse(QStringView text, Tally &t)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (!isWordCharacter(c)) {
            t.codeSymbols += codeSymbol(c);
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < n && isWordCharacter(text[i]))
            ++i;
        const QStringView word = text.sliced(start, i - start);
        const VietnameseSyllables::WordShape shape = shapeOf(word);
        t.letters += shape.letters;
        if (shape.letters < 2 && !shape.marked)
            continue;
        ++t.words;
        if (shape.syllable && shape.marked) {
            ++t.vietnamese;
            continue;
        }
        if (shape.nonAsciiLetter || shape.marked) {
            ++t.unspellable;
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
            ++t.english;
        else if (fits && listed(VietnameseWords, key))
            ++t.vietnamese;
        else if (!shape.syllable)
            ++t.unspellable;
    }
}

bool isLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// Whether a line goes on with the statement of the code line before it: it
// is indented, or starts with a word in capitals ("FROM users").
bool continuesCode(QStringView line)
{
    if (line.isEmpty() || line.front().isSpace())
        return !line.trimmed().isEmpty();
    qsizetype k = 0;
    while (k < line.size() && line[k].unicode() < 0x80 && line[k].isUpper())
        ++k;
    return k >= 2 && (k == line.size() || !line[k].isLetterOrNumber());
}

// Tallies the lines of the text that are prose; lines of code, and the lines
// that go on with their statements, are left out.
void tallyLines(QStringView text, Tally &t)
{
    const qsizetype n = text.size();
    qsizetype start = 0;
    bool inStatement = false;
    while (start < n) {
        qsizetype end = start;
        while (end < n && !isLineBreak(text[end]))
            ++end;
        const QStringView line = text.sliced(start, end - start);
        const bool code = isCodeLine(line) || (inStatement && continuesCode(line));
        if (!code)
            tallyProse(line, t);
        const QStringView trimmed = line.trimmed();
        inStatement = code && !trimmed.endsWith(u';');
        start = end + (end + 1 < n && text[end] == u'\r' && text[end + 1] == u'\n' ? 2 : 1);
    }
}

// The parts of a long text that are read: all of it up to SampleLength
// characters, otherwise SampleCount pieces spread evenly over it, each cut
// at line breaks where the lines are short enough, else at blanks, so that
// no word is cut.
constexpr qsizetype SampleLength = 16 * 1024;
constexpr int SampleCount = 8;

template <typename Visit>
void forEachSample(QStringView text, Visit visit)
{
    const qsizetype size = text.size();
    if (size <= SampleLength) {
        visit(text);
        return;
    }
    const qsizetype piece = SampleLength / SampleCount;
    const qsizetype stride = size / SampleCount;
    auto cutAfter = [&text](qsizetype at, qsizetype limit) {
        // The first line break after `at` within a quarter piece, else the
        // first blank.
        for (qsizetype k = at; k < limit; ++k) {
            if (isLineBreak(text[k]))
                return k + 1;
        }
        for (qsizetype k = at; k < limit; ++k) {
            if (text[k].isSpace())
                return k + 1;
        }
        return limit;
    };
    for (int k = 0; k < SampleCount; ++k) {
        const qsizetype from = k * stride;
        const qsizetype to = std::min(size, from + piece);
        const qsizetype begin = from == 0 ? 0 : cutAfter(from, std::min(to, from + piece / 4));
        qsizetype end = to;
        if (to < size) {
            end = begin;
            for (qsizetype j = to; j > begin; --j) {
                if (text[j - 1].isSpace()) {
                    end = j;
                    break;
                }
            }
        }
        if (end > begin)
            visit(text.sliced(begin, end - begin));
    }
}

} // namespace

TextLanguage GuessTextLanguage(QStringView text)
{
    Tally t;
    forEachSample(text, [&t](QStringView sample) { tallyLines(sample, t); });
    const int words = t.words;
    const int vietnamese = t.vietnamese;
    const int english = t.english;
    const int unspellable = t.unspellable;

    // Program code: its symbols are as frequent as its letters are few.
    if (t.letters < 4 || t.codeSymbols * 8 > t.letters)
        return TextLanguage::Undecided;
    if (vietnamese >= 2 && vietnamese >= 3 * (english + unspellable) && vietnamese * 5 >= words * 2)
        return TextLanguage::Vietnamese;
    if (english >= 2 && english >= 3 * vietnamese && english * 4 >= words)
        return TextLanguage::English;
    return TextLanguage::Undecided;
}
