#include "translate/ReplyParser.h"

#include "platform/HttpFailures.h"
#include "translate/DictionaryReply.h"
#include "translate/TranslateTexts.h"

#include <QStringDecoder>

#include <cstring>

namespace {

struct KnownFailure
{
    const char *text;
    const Wording &message;
};

// Failure texts of the connection, compared with the whole text, exactly.
constexpr KnownFailure KnownFailures[] = {
    {HttpFailure::ConnectionClosed, TranslateText::ConnectionClosed},
    {HttpFailure::TimedOut, TranslateText::TimedOut},
    {HttpFailure::StatusForbidden, TranslateText::EngineDisabled},
    {HttpFailure::StatusTooManyRequests, TranslateText::TooManyRequests},
};

// A JSON reader that checks the whole text but keeps only the translation: the
// strings at element 0 of each segment, a segment being an array in the
// top-level array's element 0. Nothing else is built, so reading a reply
// takes about the memory of its text and its translation, whatever its shape
// (a tree of values costs some fifty times the text for a reply of millions
// of tiny arrays).
//
// It accepts exactly the texts that the platform's JSON document reader
// accepts, and reads the same strings from them:
//  - one UTF-8 byte-order mark is passed over when anything follows it;
//    white space is space, tab, line feed and carriage return;
//  - arrays and objects nest at most 1024 deep;
//  - a string holds any characters, control characters included, and any
//    escape: \uXXXX gives that UTF-16 unit as it is (a lone surrogate
//    included), an unknown escape \c gives the character c;
//  - a number is the longest run of the shape -?(0|[0-9]*)(.[0-9]*)?([eE][+-]?[0-9]*)?
//    and must convert to a finite double (1e999 does not, nor does 1e-999)
//    and be followed by another byte.
// The text comes from QString::toUtf8, which is always well-formed UTF-8, so
// the bytes of a multi-byte character are passed over as they are.
class ReplyReader
{
public:
    explicit ReplyReader(const QByteArray &json) : m_at(json.constData()), m_end(json.constData() + json.size()) {}

    // Also keeps where the dictionary parts are in the text, and the
    // readings of the source in the segments' rows.
    void keepDictionaryParts(DictionaryParts *parts) { m_parts = parts; }

    // Whether the text is a JSON array whose element 0 is an array; the
    // translation is then in `translation`.
    bool read(QString &translation)
    {
        m_translation = &translation;
        if (m_end - m_at > 3 && uchar(m_at[0]) == 0xEF && uchar(m_at[1]) == 0xBB && uchar(m_at[2]) == 0xBF)
            m_at += 3;
        if (nextToken() != '[')
            return false; // an object, or no JSON at all
        if (!readArray(Role::Top))
            return false;
        skipSpace();
        return m_at == m_end && m_haveSegments;
    }

private:
    // Where an array sits in the reply.
    enum class Role { Top, Segments, Segment, Other };

    static constexpr int NestingLimit = 1024;

    bool skipSpace()
    {
        while (m_at < m_end && (*m_at == ' ' || *m_at == '\t' || *m_at == '\n' || *m_at == '\r'))
            ++m_at;
        return m_at < m_end;
    }

    // The next structural character, consumed; 0 for anything else (also
    // consumed) and at the end.
    char nextToken()
    {
        if (!skipSpace())
            return 0;
        const char token = *m_at++;
        switch (token) {
        case '[':
        case ']':
        case '{':
        case '}':
        case ':':
        case ',':
        case '"':
            return token;
        default:
            return 0;
        }
    }

    // After the '['.
    bool readArray(Role role)
    {
        if (++m_depth > NestingLimit)
            return false;
        if (!skipSpace())
            return false;
        if (*m_at == ']') {
            ++m_at;
        } else {
            for (int index = 0;; ++index) {
                if (!skipSpace())
                    return false;
                if (!readElement(role, index))
                    return false;
                const char token = nextToken();
                if (token == ']')
                    break;
                if (token != ',')
                    return false;
            }
        }
        --m_depth;
        return true;
    }

    // An element of an array in the given role. Each segment is an array whose
    // element 0 is its translation; rows of another shape (the service adds
    // some, such as a romanization row [null, null, "..."]) carry no
    // translation and are skipped.
    bool readElement(Role role, int index)
    {
        if (m_parts && role == Role::Top) {
            QByteArrayView *part = m_parts->at(index);
            if (part) {
                const char *start = m_at;
                if (!readValue())
                    return false;
                *part = QByteArrayView(start, m_at - start);
                return true;
            }
        }
        if (m_parts && role == Role::Segment && index == DictionaryParts::ReadingIndex && *m_at == '"') {
            // A row after the translation's carries the reading of the
            // source here ([null, null, "target reading", "source reading"]).
            ++m_at;
            QString reading;
            if (!readString(&reading))
                return false;
            m_parts->addReading(reading);
            return true;
        }
        if (*m_at == '[') {
            Role inner = Role::Other;
            if (role == Role::Top && index == 0) {
                m_haveSegments = true;
                inner = Role::Segments;
            } else if (role == Role::Segments) {
                inner = Role::Segment;
            }
            ++m_at;
            return readArray(inner);
        }
        if (*m_at == '"' && role == Role::Segment && index == 0) {
            ++m_at;
            return readString(m_translation);
        }
        return readValue();
    }

    // After the '{'.
    bool readObject()
    {
        if (++m_depth > NestingLimit)
            return false;
        char token = nextToken();
        while (token == '"') {
            if (!readString(nullptr) || nextToken() != ':' || !skipSpace() || !readValue())
                return false;
            token = nextToken();
            if (token != ',')
                break;
            token = nextToken();
            if (token == '}')
                return false;
        }
        if (token != '}')
            return false;
        --m_depth;
        return true;
    }

    // A value whose content is not kept; m_at is on its first byte.
    bool readValue()
    {
        switch (*m_at++) {
        case 'n':
            return literal("ull");
        case 't':
            return literal("rue");
        case 'f':
            return literal("alse");
        case '"':
            return readString(nullptr);
        case '[':
            return readArray(Role::Other);
        case '{':
            return readObject();
        case ',':
        case ']':
        case '}':
            return false;
        default:
            --m_at;
            return readNumber();
        }
    }

    // The rest of a literal, which must be followed by another byte.
    bool literal(const char *rest)
    {
        const qsizetype length = qsizetype(std::strlen(rest));
        if (m_end - m_at <= length || std::memcmp(m_at, rest, size_t(length)) != 0)
            return false;
        m_at += length;
        return true;
    }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    bool readNumber()
    {
        const char *start = m_at;
        if (m_at < m_end && *m_at == '-')
            ++m_at;
        if (m_at < m_end && *m_at == '0') {
            ++m_at;
        } else {
            while (m_at < m_end && isDigit(*m_at))
                ++m_at;
        }
        if (m_at < m_end && *m_at == '.') {
            ++m_at;
            while (m_at < m_end && isDigit(*m_at))
                ++m_at;
        }
        if (m_at < m_end && (*m_at == 'e' || *m_at == 'E')) {
            ++m_at;
            if (m_at < m_end && (*m_at == '-' || *m_at == '+'))
                ++m_at;
            while (m_at < m_end && isDigit(*m_at))
                ++m_at;
        }
        if (m_at >= m_end)
            return false;
        // Every integer of that shape also converts as a double.
        bool ok = false;
        QByteArray::fromRawData(start, m_at - start).toDouble(&ok);
        return ok;
    }

    static int hexValue(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // After the opening quote; appends the string to `out` when it is given.
    bool readString(QString *out)
    {
        const char *run = m_at; // characters not yet appended
        auto flush = [&] {
            if (out && m_at > run)
                out->append(QString::fromUtf8(run, m_at - run));
        };
        while (m_at < m_end && *m_at != '"') {
            if (*m_at != '\\') {
                ++m_at;
                continue;
            }
            flush();
            ++m_at;
            if (m_at >= m_end)
                return false;
            const char escaped = *m_at++;
            char16_t unit = 0;
            switch (escaped) {
            case 'b':
                unit = 0x08;
                break;
            case 'f':
                unit = 0x0C;
                break;
            case 'n':
                unit = 0x0A;
                break;
            case 'r':
                unit = 0x0D;
                break;
            case 't':
                unit = 0x09;
                break;
            case 'u':
                if (m_end - m_at < 4)
                    return false;
                for (int i = 0; i < 4; ++i) {
                    const int digit = hexValue(*m_at++);
                    if (digit < 0)
                        return false;
                    unit = char16_t(unit << 4 | digit);
                }
                break;
            default:
                // Any other character stands for itself; a byte of a
                // multi-byte character cannot follow a backslash.
                if (uchar(escaped) >= 0x80)
                    return false;
                unit = char16_t(uchar(escaped));
                break;
            }
            if (out)
                out->append(QChar(unit));
            run = m_at;
        }
        if (m_at >= m_end)
            return false;
        flush();
        ++m_at;
        return true;
    }

    const char *m_at;
    const char *const m_end;
    int m_depth = 0;
    bool m_haveSegments = false; // the top-level array's element 0 is an array
    QString *m_translation = nullptr;
    DictionaryParts *m_parts = nullptr;
};

} // namespace

QString DecodeReply(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        text.clear();
    return text;
}

ParsedReply ParseReply(const QString &text, bool dictionary)
{
    ParsedReply reply;
    for (const KnownFailure &known : KnownFailures) {
        if (text == QLatin1String(known.text)) {
            reply.message = Text(known.message);
            return reply;
        }
    }

    const QByteArray json = text.toUtf8();
    ReplyReader reader(json);
    DictionaryParts parts;
    if (dictionary)
        reader.keepDictionaryParts(&parts);
    if (!reader.read(reply.translation)) {
        reply.translation.clear();
        reply.message = Text(TranslateText::ParseFailure);
        return reply;
    }
    if (dictionary)
        reply.dictionary = ReadDictionary(parts, reply.translation);
    return reply;
}
