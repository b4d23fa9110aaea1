#include "panes/EightBitEncodings.h"

#include "vietnamese/VietnameseSyllables.h"

#include <QHash>
#include <QSet>
#include <QStringView>

#include <algorithm>
#include <array>
#include <iterator>
#include <string>

namespace {

// Windows-1252 for the bytes 0x80 to 0x9F; the five it leaves undefined keep
// their own code points, as Windows reads them.
constexpr char16_t Windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The tables below give the character of each byte from 0x80 up (and, where
// the encoding puts letters there, from 0x00 up).

// TCVN 5712:1993: the lower-case letters and the capitals without a tone
// (0xA1 to 0xFF) that the "ABC" fonts use, the capitals with a tone (0x80 to
// 0x9F and eleven control bytes), and the five tone marks (0xB0 to 0xB4).
constexpr char16_t Tcvn3Low[32] = {
    0x0000, 0x00DA, 0x1EE4, 0x0003, 0x1EEA, 0x1EEC, 0x1EEE, 0x0007, 0x0008, 0x0009, 0x000A,
    0x000B, 0x000C, 0x000D, 0x000E, 0x000F, 0x0010, 0x1EE8, 0x1EF0, 0x1EF2, 0x1EF6, 0x1EF8,
    0x00DD, 0x1EF4, 0x0018, 0x0019, 0x001A, 0x001B, 0x001C, 0x001D, 0x001E, 0x001F,
};
constexpr char16_t Tcvn3High[128] = {
    0x00C0, 0x1EA2, 0x00C3, 0x00C1, 0x1EA0, 0x1EB6, 0x1EAC, 0x00C8, 0x1EBA, 0x1EBC, 0x00C9, 0x1EB8, 0x1EC6,
    0x00CC, 0x1EC8, 0x0128, 0x00CD, 0x1ECA, 0x00D2, 0x1ECE, 0x00D5, 0x00D3, 0x1ECC, 0x1ED8, 0x1EDC, 0x1EDE,
    0x1EE0, 0x1EDA, 0x1EE2, 0x00D9, 0x1EE6, 0x0168, 0x00A0, 0x0102, 0x00C2, 0x00CA, 0x00D4, 0x01A0, 0x01AF,
    0x0110, 0x0103, 0x00E2, 0x00EA, 0x00F4, 0x01A1, 0x01B0, 0x0111, 0x1EB0, 0x0300, 0x0309, 0x0303, 0x0301,
    0x0323, 0x00E0, 0x1EA3, 0x00E3, 0x00E1, 0x1EA1, 0x1EB2, 0x1EB1, 0x1EB3, 0x1EB5, 0x1EAF, 0x1EB4, 0x1EAE,
    0x1EA6, 0x1EA8, 0x1EAA, 0x1EA4, 0x1EC0, 0x1EB7, 0x1EA7, 0x1EA9, 0x1EAB, 0x1EA5, 0x1EAD, 0x00E8, 0x1EC2,
    0x1EBB, 0x1EBD, 0x00E9, 0x1EB9, 0x1EC1, 0x1EC3, 0x1EC5, 0x1EBF, 0x1EC7, 0x00EC, 0x1EC9, 0x1EC4, 0x1EBE,
    0x1ED2, 0x0129, 0x00ED, 0x1ECB, 0x00F2, 0x1ED4, 0x1ECF, 0x00F5, 0x00F3, 0x1ECD, 0x1ED3, 0x1ED5, 0x1ED7,
    0x1ED1, 0x1ED9, 0x1EDD, 0x1EDF, 0x1EE1, 0x1EDB, 0x1EE3, 0x00F9, 0x1ED6, 0x1EE7, 0x0169, 0x00FA, 0x1EE5,
    0x1EEB, 0x1EED, 0x1EEF, 0x1EE9, 0x1EF1, 0x1EF3, 0x1EF7, 0x1EF9, 0x00FD, 0x1EF5, 0x1ED0,
};

// VISCII (RFC 1456): every Vietnamese letter precomposed, six of them on
// control bytes that text files do not otherwise use.
constexpr char16_t VisciiLow[32] = {
    0x0000, 0x0001, 0x1EB2, 0x0003, 0x0004, 0x1EB4, 0x1EAA, 0x0007, 0x0008, 0x0009, 0x000A,
    0x000B, 0x000C, 0x000D, 0x000E, 0x000F, 0x0010, 0x0011, 0x0012, 0x0013, 0x1EF6, 0x0015,
    0x0016, 0x0017, 0x0018, 0x1EF8, 0x001A, 0x001B, 0x001C, 0x001D, 0x1EF4, 0x001F,
};
constexpr char16_t VisciiHigh[128] = {
    0x1EA0, 0x1EAE, 0x1EB0, 0x1EB6, 0x1EA4, 0x1EA6, 0x1EA8, 0x1EAC, 0x1EBC, 0x1EB8, 0x1EBE, 0x1EC0, 0x1EC2,
    0x1EC4, 0x1EC6, 0x1ED0, 0x1ED2, 0x1ED4, 0x1ED6, 0x1ED8, 0x1EE2, 0x1EDA, 0x1EDC, 0x1EDE, 0x1ECA, 0x1ECE,
    0x1ECC, 0x1EC8, 0x1EE6, 0x0168, 0x1EE4, 0x1EF2, 0x00D5, 0x1EAF, 0x1EB1, 0x1EB7, 0x1EA5, 0x1EA7, 0x1EA9,
    0x1EAD, 0x1EBD, 0x1EB9, 0x1EBF, 0x1EC1, 0x1EC3, 0x1EC5, 0x1EC7, 0x1ED1, 0x1ED3, 0x1ED5, 0x1ED7, 0x1EE0,
    0x01A0, 0x1ED9, 0x1EDD, 0x1EDF, 0x1ECB, 0x1EF0, 0x1EE8, 0x1EEA, 0x1EEC, 0x01A1, 0x1EDB, 0x01AF, 0x00C0,
    0x00C1, 0x00C2, 0x00C3, 0x1EA2, 0x0102, 0x1EB3, 0x1EB5, 0x00C8, 0x00C9, 0x00CA, 0x1EBA, 0x00CC, 0x00CD,
    0x0128, 0x1EF3, 0x0110, 0x1EE9, 0x00D2, 0x00D3, 0x00D4, 0x1EA1, 0x1EF7, 0x1EEB, 0x1EED, 0x00D9, 0x00DA,
    0x1EF9, 0x1EF5, 0x00DD, 0x1EE1, 0x01B0, 0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x1EA3, 0x0103, 0x1EEF, 0x1EAB,
    0x00E8, 0x00E9, 0x00EA, 0x1EBB, 0x00EC, 0x00ED, 0x0129, 0x1EC9, 0x0111, 0x1EF1, 0x00F2, 0x00F3, 0x00F4,
    0x00F5, 0x1ECF, 0x1ECD, 0x1EE5, 0x00F9, 0x00FA, 0x0169, 0x1EE7, 0x00FD, 0x1EE3, 0x1EEE,
};

// Windows-1258: Windows-1252 with the letters ă â đ ơ ư and five tone marks
// in place of some; the bytes it leaves undefined keep their own code points.
constexpr char16_t Windows1258High[128] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x008A, 0x2039, 0x0152,
    0x008D, 0x008E, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122,
    0x009A, 0x203A, 0x0153, 0x009D, 0x009E, 0x0178, 0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF, 0x00B0, 0x00B1, 0x00B2, 0x00B3,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF, 0x00C0,
    0x00C1, 0x00C2, 0x0102, 0x00C4, 0x00C5, 0x00C6, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x0300, 0x00CD,
    0x00CE, 0x00CF, 0x0110, 0x00D1, 0x0309, 0x00D3, 0x00D4, 0x01A0, 0x00D6, 0x00D7, 0x00D8, 0x00D9, 0x00DA,
    0x00DB, 0x00DC, 0x01AF, 0x0303, 0x00DF, 0x00E0, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x0301, 0x00ED, 0x00EE, 0x00EF, 0x0111, 0x00F1, 0x0323, 0x00F3, 0x00F4,
    0x01A1, 0x00F6, 0x00F7, 0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x01B0, 0x20AB, 0x00FF,
};

using Table = std::array<char16_t, 256>;

Table makeTable(const char16_t *low, const char16_t *high)
{
    Table table{};
    for (int byte = 0; byte < 0x80; ++byte)
        table[byte] = low && byte < 0x20 ? low[byte] : char16_t(byte);
    for (int byte = 0x80; byte < 0x100; ++byte)
        table[byte] = high[byte - 0x80];
    return table;
}

Table makeWindows1252()
{
    Table table{};
    for (int byte = 0; byte < 0x100; ++byte)
        table[byte] = byte >= 0x80 && byte < 0xA0 ? Windows1252High[byte - 0x80] : char16_t(byte);
    return table;
}

const Table &tableOf(EightBitEncoding encoding)
{
    static const Table windows1252 = makeWindows1252();
    static const Table tcvn3 = makeTable(Tcvn3Low, Tcvn3High);
    static const Table viscii = makeTable(VisciiLow, VisciiHigh);
    static const Table windows1258 = makeTable(nullptr, Windows1258High);
    switch (encoding) {
    case EightBitEncoding::Tcvn3:
        return tcvn3;
    case EightBitEncoding::Viscii:
        return viscii;
    case EightBitEncoding::Windows1258:
        return windows1258;
    case EightBitEncoding::Windows1252:
        break;
    }
    return windows1252;
}

QString decodeWith(const Table &table, const char *bytes, qsizetype size)
{
    QString text(size, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    for (qsizetype i = 0; i < size; ++i)
        out[i] = table[static_cast<unsigned char>(bytes[i])];
    return text;
}

bool isToneMark(char16_t c)
{
    return c == 0x0300 || c == 0x0301 || c == 0x0303 || c == 0x0309 || c == 0x0323;
}

// The precomposed letter of a letter and a tone mark that follows it, for
// every Latin letter Unicode composes with one: (ê, dot below) gives ệ.
class ToneComposition
{
public:
    ToneComposition()
    {
        auto add = [this](char32_t first, char32_t last) {
            for (char32_t c = first; c <= last; ++c) {
                const QString letter{QChar(char16_t(c))};
                QString parts = letter.normalized(QString::NormalizationForm_D);
                const auto tone =
                    std::find_if(parts.cbegin(), parts.cend(), [](QChar p) { return isToneMark(p.unicode()); });
                if (tone == parts.cend())
                    continue;
                const QChar mark = *tone;
                parts.remove(tone - parts.cbegin(), 1);
                const QString base = parts.normalized(QString::NormalizationForm_C);
                if (base.size() == 1 && (base + mark).normalized(QString::NormalizationForm_C) == letter)
                    m_composed.insert(key(base.at(0).unicode(), mark.unicode()), char16_t(c));
            }
        };
        add(0x00C0, 0x01B0);
        add(0x1EA0, 0x1EF9);
    }

    // 0 when the two do not compose.
    char16_t composed(char16_t letter, char16_t mark) const { return m_composed.value(key(letter, mark), 0); }

private:
    static quint32 key(char16_t letter, char16_t mark) { return quint32(letter) << 16 | mark; }
    QHash<quint32, char16_t> m_composed;
};

// The text in its composed form (NFC), where its only combining characters
// are the tone marks of the Vietnamese encodings: one pass, each tone mark
// joined to the letter before it. A mark that does not compose so, and two
// or more marks in a row (a damaged file), are put in order by the general
// rules, for that letter and its marks alone.
QString composeToneMarks(const QString &text)
{
    static const ToneComposition composition;
    const qsizetype n = text.size();
    const char16_t *in = reinterpret_cast<const char16_t *>(text.constData());
    std::u16string out;
    out.reserve(std::size_t(n));
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = in[i];
        if (!isToneMark(c) || out.empty()) {
            out.push_back(c);
            continue;
        }
        qsizetype end = i + 1;
        while (end < n && QChar::isMark(in[end]))
            ++end;
        const char16_t letter = end == i + 1 ? composition.composed(out.back(), c) : 0;
        if (letter != 0) {
            out.back() = letter;
        } else {
            const QString run = (QChar(out.back()) + text.mid(i, end - i)).normalized(QString::NormalizationForm_C);
            out.pop_back();
            out.append(reinterpret_cast<const char16_t *>(run.constData()), std::size_t(run.size()));
        }
        i = end - 1;
    }
    return QString(reinterpret_cast<const QChar *>(out.data()), qsizetype(out.size()));
}

// How well a text reads as Vietnamese: the words holding a character outside
// ASCII that are well-formed, marked Vietnamese syllables of two letters or
// more (good), and those that are not Vietnamese (bad); a capital after a
// small letter inside a word ("bÕn") is a misread byte, not Vietnamese. A
// lone marked vowel counts for neither: a stray byte between blanks reads as
// one in every Vietnamese encoding. Of the good words, those that hold a
// letter only Vietnamese writes (ă đ ơ ư, a tone mark or a toned letter
// outside Latin-1) tell a Vietnamese reading from a Western one that finds
// the same syllables in the same bytes ("cơm" and "cõm").
struct Reading
{
    int good = 0;
    int bad = 0;
    int vietnameseOnly = 0;
    int balance() const { return good - bad; }
};

// The words a reading finds in a text, with their shapes.
template <typename Visit>
void forEachMarkedWord(QStringView text, Visit visit)
{
    using VietnameseSyllables::isWordCharacter;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        if (!isWordCharacter(text[i])) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        bool ascii = true;
        bool mixedCase = false;
        bool beyondLatin1 = false;
        bool small = false;
        while (i < n && isWordCharacter(text[i])) {
            const QChar c = text[i];
            ascii = ascii && c.unicode() < 0x80;
            beyondLatin1 = beyondLatin1 || c.unicode() > 0xFF;
            if (c.isLower())
                small = true;
            else if (small && c.isUpper())
                mixedCase = true;
            ++i;
        }
        if (ascii)
            continue;
        const QStringView word = text.sliced(start, i - start);
        const VietnameseSyllables::WordShape shape = VietnameseSyllables::shapeOf(word);
        if (!shape.syllable || !shape.marked || mixedCase)
            visit(word, false, false);
        else if (shape.letters >= 2)
            visit(word, true, beyondLatin1);
    }
}

void addReading(QStringView text, Reading &reading)
{
    forEachMarkedWord(text, [&reading](QStringView, bool good, bool vietnameseOnly) {
        if (!good) {
            ++reading.bad;
        } else {
            ++reading.good;
            reading.vietnameseOnly += vietnameseOnly;
        }
    });
}

// The syllables Vietnamese text uses most, in lower case and composed. Where
// two encodings both read a short text as well-formed syllables ("Cảm ơn bạn"
// in VISCII reads "Cọm ẵn bến" in TCVN 5712), the reading that finds more of
// them is the one that was written.
bool isCommonSyllable(const QString &word)
{
    static const QSet<QString> common = [] {
        const char *const words[] = {
            "của",   "và",     "các",   "có",    "được", "là",    "trong", "cho",   "không", "người", "những", "một",
            "với",   "này",    "đã",    "để",    "đến",  "năm",   "về",    "khi",   "từ",    "nhiều", "như",   "đó",
            "làm",   "cũng",   "vào",   "sẽ",    "thì",  "nhà",   "nước",  "việc",  "phải",  "lại",   "đi",    "học",
            "mới",   "đầu",    "hơn",   "còn",   "nên",  "chỉ",   "sự",    "bạn",   "tôi",   "ông",   "bà",    "cảm",
            "ơn",    "chào",   "rất",   "đây",   "đang", "nào",   "gì",    "thế",   "đâu",   "biết",  "muốn",  "cần",
            "giờ",   "ngày",   "tháng", "hôm",   "trên", "dưới",  "trước", "giữa",  "bên",   "cùng",  "vẫn",   "đều",
            "mà",    "nhưng",  "hoặc",  "nếu",   "vì",   "thể",   "chúng", "họ",    "mình",  "ấy",    "đấy",   "rồi",
            "chưa",  "vừa",    "hết",   "tất",   "cả",   "mọi",   "mỗi",   "thêm",  "lớn",   "nhỏ",   "tốt",   "đẹp",
            "nói",   "nghe",   "thấy",  "hiểu",  "yêu",  "thích", "ăn",    "uống",  "ngủ",   "đọc",   "viết",  "cơm",
            "tiền",  "việt",   "nội",   "tiếng", "chữ",  "lời",   "quá",   "lắm",   "thật",  "đúng",  "điều",  "đất",
            "trời",  "nhân",   "dân",   "quốc",  "công", "kinh",  "tế",    "xã",    "hội",   "chính", "phủ",   "thành",
            "phố",   "trường", "mười",  "hai",   "bốn",  "sáu",   "bảy",   "tám",   "chín",  "trăm",  "nghìn", "triệu",
            "đường", "sống",   "mẹ",    "bố",    "gửi",  "nhận",  "thư",   "báo",   "cáo",   "điện",  "thoại", "máy",
            "tính",  "mưa",    "rơi",   "vui",   "buồn", "đêm",   "sáng",  "chiều", "tối",   "nhé",   "ạ",     "ơi",
            "vâng",  "dạ",     "hẹn",   "gặp",   "ở",    "đời",   "lòng",  "tình",  "quê",   "hương", "sông",  "biển",
        };
        QSet<QString> set;
        for (const char *w : words)
            set.insert(QString::fromUtf8(w));
        return set;
    }();
    return common.contains(word);
}

int commonSyllables(QStringView text)
{
    int count = 0;
    forEachMarkedWord(text, [&count](QStringView word, bool good, bool) {
        if (good)
            count += isCommonSyllable(word.toString().normalized(QString::NormalizationForm_C).toLower());
    });
    return count;
}

bool isBlankByte(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The parts of the text that the guess reads: all of it up to SampleBytes,
// otherwise SampleCount pieces spread evenly over it, each from a blank to a
// blank so that no word is cut.
constexpr qsizetype SampleBytes = 32 * 1024;
constexpr int SampleCount = 16;

template <typename Visit>
void forEachSample(const QByteArray &bytes, Visit visit)
{
    const qsizetype size = bytes.size();
    if (size <= SampleBytes) {
        visit(bytes.constData(), size);
        return;
    }
    const qsizetype piece = SampleBytes / SampleCount;
    const qsizetype stride = size / SampleCount;
    const char *data = bytes.constData();
    for (int k = 0; k < SampleCount; ++k) {
        qsizetype begin = k * stride;
        qsizetype end = std::min(size, begin + piece);
        if (begin > 0) {
            while (begin < end && !isBlankByte(data[begin - 1]))
                ++begin;
        }
        while (end < size && end > begin && !isBlankByte(data[end]))
            --end;
        if (end > begin)
            visit(data + begin, end - begin);
    }
}

} // namespace

QString DecodeEightBit(const QByteArray &bytes, EightBitEncoding encoding)
{
    QString text = decodeWith(tableOf(encoding), bytes.constData(), bytes.size());
    if (encoding == EightBitEncoding::Windows1258 || encoding == EightBitEncoding::Tcvn3) {
        const char16_t *chars = reinterpret_cast<const char16_t *>(text.constData());
        if (std::any_of(chars, chars + text.size(), isToneMark))
            text = composeToneMarks(text);
    }
    return text;
}

EightBitEncoding GuessEightBitEncoding(const QByteArray &bytes)
{
    // The Vietnamese encodings in the order a tie is settled: Windows-1258
    // shares most bytes with Windows-1252 and VISCII and is read first.
    constexpr EightBitEncoding Candidates[] = {EightBitEncoding::Windows1252, EightBitEncoding::Windows1258,
                                               EightBitEncoding::Tcvn3, EightBitEncoding::Viscii};
    constexpr std::size_t Count = std::size(Candidates);
    Reading readings[Count];
    QString decoded;
    forEachSample(bytes, [&](const char *sample, qsizetype size) {
        for (std::size_t c = 0; c < Count; ++c) {
            decoded = decodeWith(tableOf(Candidates[c]), sample, size);
            addReading(decoded, readings[c]);
        }
    });

    // A Vietnamese reading is taken when it wins clearly over the Western
    // one, or when it reads the text as well and finds letters that only
    // Vietnamese writes where the Western reading finds accented Latin-1
    // letters in the same syllables.
    const Reading &western = readings[0];
    bool clear[Count] = {};
    for (std::size_t c = 1; c < Count; ++c) {
        const Reading &r = readings[c];
        const bool vietnamese = r.good > 0 && r.good >= 2 * r.bad;
        const bool better = r.good > western.good && r.balance() > western.balance();
        const bool asWell = r.good >= western.good && r.bad <= western.bad && r.vietnameseOnly > 0;
        clear[c] = vietnamese && (better || asWell);
    }

    // Of the clear readings: the better balance, then at an equal balance the
    // one with fewer impossible syllables, then the one that finds more of the
    // syllables Vietnamese uses most, then the order above.
    int common[Count];
    std::fill(std::begin(common), std::end(common), -1);
    auto commonOf = [&](std::size_t c) {
        if (common[c] < 0) {
            int count = 0;
            forEachSample(bytes, [&](const char *sample, qsizetype size) {
                count += commonSyllables(DecodeEightBit(QByteArray::fromRawData(sample, size), Candidates[c]));
            });
            common[c] = count;
        }
        return common[c];
    };
    auto beats = [&](std::size_t a, std::size_t b) {
        const Reading &ra = readings[a];
        const Reading &rb = readings[b];
        if (ra.balance() != rb.balance())
            return ra.balance() > rb.balance();
        if (ra.bad != rb.bad)
            return ra.bad < rb.bad;
        return commonOf(a) > commonOf(b);
    };
    std::size_t best = 0;
    for (std::size_t c = 1; c < Count; ++c) {
        if (clear[c] && (best == 0 || beats(c, best)))
            best = c;
    }
    return Candidates[best];
}
