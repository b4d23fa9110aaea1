// The reply reader agrees with Qt's JSON reader, dictionary parts included, in about the memory of the text.

#include "support/DictionaryDump.h"
#include "support/Memory.h"
#include "translate/ReplyParser.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QtTest>

#include <malloc.h>

// The reply reader against Qt's JSON document reader: the same texts are
// understood and give the same translation, and reading a reply of any shape
// takes about the memory of its text.
class TestReplyReader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void sameAsDocument_data();
    void sameAsDocument();
    void fuzzCorpus();
    void generated();

    void memory_data();
    void memory();

    void dictionaryHostile_data();
    void dictionaryHostile();
};

namespace {

const QString ParseFailure = QStringLiteral("ERROR: Failed to parse translation results.");

// The reply read through a QJsonDocument: element 0 of each array segment of
// the top-level array's element 0, when that is an array.
ParsedReply documentReading(const QString &text)
{
    ParsedReply reply;
    const ParsedReply known = ParseReply(text);
    if (!known.message.isEmpty() && known.message != ParseFailure)
        return known; // a known failure text, mapped before any reading
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    const QJsonArray top = document.array();
    if (error.error != QJsonParseError::NoError || !document.isArray() || top.isEmpty() || !top.at(0).isArray()) {
        reply.message = ParseFailure;
        return reply;
    }
    for (const QJsonValue &segment : top.at(0).toArray()) {
        const QJsonValue piece = segment.toArray().at(0);
        if (segment.isArray() && piece.isString())
            reply.translation += piece.toString();
    }
    return reply;
}

QString shown(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size() && i < 300; ++i) {
        const char16_t c = text.at(i).unicode();
        out += c >= 0x20 && c < 0x7F ? QString(QChar(c)) : QStringLiteral("\\u%1").arg(unsigned(c), 4, 16, QChar(u'0'));
    }
    return out;
}

// Whether the reader and the document agree on `text`; a failure message names it.
bool agree(const QString &text, QByteArray *failure)
{
    const ParsedReply want = documentReading(text);
    // Asking for the dictionary parts changes nothing of that.
    const ParsedReply got = ParseReply(text);
    const ParsedReply withDictionary = ParseReply(text, true);
    if (got.message == want.message && got.translation == want.translation && withDictionary.message == want.message
        && withDictionary.translation == want.translation)
        return true;
    *failure = "differs on: " + shown(text).toUtf8() + "\n   reader: " + shown(got.message + got.translation).toUtf8()
               + "\n document: " + shown(want.message + want.translation).toUtf8();
    return false;
}

// Random texts shaped like replies, with the odd corners of JSON in them.
class ReplyGenerator
{
public:
    explicit ReplyGenerator(quint32 seed) : m_random(seed) {}

    QByteArray reply()
    {
        QByteArray out = space() + "[" + space();
        if (chance(90)) {
            out += "[";
            const int segments = int(m_random.bounded(5));
            for (int i = 0; i < segments; ++i)
                out += (i ? "," : "") + space() + segment() + space();
            out += "]";
        } else {
            out += value(2);
        }
        for (int i = int(m_random.bounded(3)); i > 0; --i)
            out += "," + space() + value(2);
        out += space() + "]" + space();
        if (chance(3))
            out.prepend("\xEF\xBB\xBF");
        return chance(30) ? mutated(out) : out;
    }

private:
    bool chance(int percent) { return int(m_random.bounded(100)) < percent; }

    QByteArray pick(std::initializer_list<const char *> items)
    {
        return QByteArray(*(items.begin() + m_random.bounded(int(items.size()))));
    }

    QByteArray space() { return chance(80) ? QByteArray() : pick({" ", "\n", "\t", "\r\n ", "\f", "\v"}); }

    QByteArray segment()
    {
        if (chance(10))
            return value(1);
        QByteArray out = "[";
        const int count = int(m_random.bounded(4));
        for (int i = 0; i < count; ++i)
            out += (i ? "," : "") + space() + (i == 0 && chance(80) ? string() : value(1));
        return out + "]";
    }

    QByteArray string()
    {
        QByteArray out = "\"";
        for (int i = int(m_random.bounded(8)); i > 0; --i) {
            out += pick({"a",
                         "Xin ch\xC3\xA0o",
                         " ",
                         "\\n",
                         "\\\"",
                         "\\\\",
                         "\\/",
                         "\\b",
                         "\\f",
                         "\\r",
                         "\\t",
                         "\\u003c",
                         "\\u00E0",
                         "\\ud83d\\ude00",
                         "\\ud800",
                         "\\udc00x",
                         "\\u12",
                         "\\u12G4",
                         "\\x",
                         "\\'",
                         "\\0",
                         "\\\xC3\xA0",
                         "\t",
                         "\n",
                         "\x01",
                         "\xF0\x9F\x98\x80",
                         "\xEF\xBF\xBF",
                         "\\"});
        }
        return chance(97) ? out + "\"" : out;
    }

    QByteArray number()
    {
        if (chance(50))
            return QByteArray::number(qint64(m_random.generate64()) >> m_random.bounded(64));
        return pick({"0",
                     "-0",
                     "01",
                     "1.",
                     ".5",
                     "-",
                     "1e",
                     "1e5",
                     "1E+2",
                     "1e-2",
                     "1.0",
                     "1.5",
                     "-1.000",
                     "99999999999999999999",
                     "9223372036854775807",
                     "9223372036854775808",
                     "1e308",
                     "1e309",
                     "1e-400",
                     "0x10",
                     "+1",
                     "1.e3",
                     "Infinity",
                     "NaN",
                     "-.1",
                     "2e-",
                     "0.0e0"});
    }

    QByteArray value(int depth)
    {
        switch (m_random.bounded(depth > 0 ? 8 : 5)) {
        case 0:
            return string();
        case 1:
            return number();
        case 2:
            return pick({"null", "true", "false", "nul", "True", "nulll", "fals"});
        case 3:
            return pick({"[]", "{}", "[,]", "[1,]", "{\"a\":}", "{\"a\" 1}", "{\"a\":1,}", "{,}", ""});
        case 4:
            return string();
        case 5: {
            QByteArray out = "{";
            const int count = int(m_random.bounded(3));
            for (int i = 0; i < count; ++i)
                out += (i ? "," : "") + space() + string() + space() + ":" + space() + value(depth - 1);
            return out + "}";
        }
        default: {
            QByteArray out = "[";
            const int count = int(m_random.bounded(4));
            for (int i = 0; i < count; ++i)
                out += (i ? "," : "") + space() + value(depth - 1) + space();
            return out + "]";
        }
        }
    }

    QByteArray mutated(QByteArray text)
    {
        for (int edits = 1 + int(m_random.bounded(3)); edits > 0 && !text.isEmpty(); --edits) {
            const int at = int(m_random.bounded(int(text.size())));
            switch (m_random.bounded(3)) {
            case 0:
                text.remove(at, 1 + int(m_random.bounded(3)));
                break;
            case 1:
                text.insert(at, pick({"[", "]", ",", "\"", "\\", "{", "}", ":", "0", "e", " ", "\x80"}));
                break;
            default:
                text[at] = char(m_random.bounded(256));
                break;
            }
        }
        return text;
    }

    QRandomGenerator m_random;
};

// A reply of about `size` bytes: `head`, `unit` repeated, `tail`.
QByteArray repeated(qsizetype size, const QByteArray &head, const QByteArray &unit, const QByteArray &tail)
{
    QByteArray reply = head;
    reply.reserve(size + unit.size());
    while (reply.size() + unit.size() + tail.size() <= size)
        reply += unit;
    if (reply.endsWith(','))
        reply.chop(1);
    return reply + tail;
}

} // namespace

void TestReplyReader::initTestCase()
{
    // As the application does: large buffers go back to the system when freed.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
}

void TestReplyReader::sameAsDocument_data()
{
    QTest::addColumn<QString>("text");
    const auto row = [](const char *name, const QByteArray &utf8) { QTest::newRow(name) << QString::fromUtf8(utf8); };
    row("plain reply", R"([[["Xin chào. ","Hello. ",null,null,10],["Tạm biệt","Bye"]],null,"en"])");
    row("pieces of every kind", R"([[["a"],[1],[],["b",{"c":["d"]}],"e",["f",["g"]],[null,null,"h"]]])");
    row("element 0 of the top not an array", R"(["x",[["y"]]])");
    row("object on top", R"({"a":[[["x"]]]})");
    row("garbage after the array", R"([[["x"]]] x)");
    row("white space around", " \t\r\n[ [ [ \"x\" ] ] ]\r\n");
    row("other white space", "\f[[[\"x\"]]]");
    row("byte-order mark", "\xEF\xBB\xBF[[[\"x\"]]]");
    row("two byte-order marks", "\xEF\xBB\xBF\xEF\xBB\xBF[[[\"x\"]]]");
    row("escapes", R"([[["\"\\\/\b\f\n\r\t\u00e0\u003C\ud83d\ude00"]]])");
    row("lone surrogates", R"([[["\ud800","\udc00","a\ud800b"],["\udfff"]]])");
    row("unknown escapes", R"([[["\x\'\0\ "]]])");
    row("escaped non-ASCII", "[[[\"\\\xC3\xA0\"]]]");
    row("short \\u", R"([[["\u12"]]])");
    row("bad hex", R"([[["\u12g4"]]])");
    row("control characters in a string", "[[[\"a\tb\nc\x01\x1F\"]]]");
    row("NUL in a string", QByteArray("[[[\"a\0b\"]]]", 11));
    row("NUL outside", QByteArray("[[[\"a\"]]]\0", 10));
    row("unterminated string", R"([[["abc]]])");
    row("numbers", R"([[[1,0,-0,1.5,-1e5,1E+2,1e-2,1.,.5,99999999999999999999,9223372036854775808]],1])");
    row("number 1e309", "[[[\"x\"]],1e309]");
    row("number 1e-400", "[[[\"x\"]],1e-400]");
    row("number -", "[[[\"x\"]],-]");
    row("number 1e", "[[[\"x\"]],1e]");
    row("number 01", "[[[\"x\"]],01]");
    row("number +1", "[[[\"x\"]],+1]");
    row("number 0x10", "[[[\"x\"]],0x10]");
    row("number NaN", "[[[\"x\"]],NaN]");
    row("literals", R"([[["x",true,false,null]],null])");
    row("bad literal", R"([[["x"]],nul])");
    row("trailing comma", R"([[["x"],]])");
    row("missing comma", R"([[["x"] ["y"]]])");
    row("object forms", R"([[["x",{},{"a":1,"b":[2]},{"a":{"b":{}}}]]])");
    row("object trailing comma", R"([[["x",{"a":1,}]]])");
    row("object without colon", R"([[["x",{"a" 1}]]])");
    row("object key not a string", R"([[["x",{a:1}]]])");
    row("nesting 1024 deep", "[[[\"x\"]," + QByteArray(1022, '[') + QByteArray(1022, ']') + "]]");
    row("nesting 1025 deep", "[[[\"x\"]," + QByteArray(1023, '[') + QByteArray(1023, ']') + "]]");
    row("objects nesting 1025 deep",
        "[[[\"x\"]," + QByteArray(1023, '{').replace("{", "{\"a\":") + "1" + QByteArray(1023, '}') + "]]");
    row("empty", "");
    row("only spaces", "   ");
    row("empty array", "[]");
    row("known failure", "HTTP/1.1 429 Too Many Requests");
}

void TestReplyReader::sameAsDocument()
{
    QFETCH(QString, text);
    QByteArray failure;
    QVERIFY2(agree(text, &failure), failure.constData());
}

// Every reply of the fuzzing corpus, decoded as the main window decodes it
// and, to reach the reader with the broken ones too, leniently.
void TestReplyReader::fuzzCorpus()
{
    const QDir corpus(qEnvironmentVariable("LEXORVIA_TEST_DATA") + QStringLiteral("/fuzz/reply"));
    const QStringList names = corpus.entryList(QDir::Files);
    QVERIFY2(!names.isEmpty(), qPrintable(corpus.path()));
    for (const QString &name : names) {
        QFile file(corpus.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QByteArray failure;
        QVERIFY2(agree(DecodeReply(bytes), &failure), (name.toUtf8() + ": " + failure).constData());
        QVERIFY2(agree(QString::fromUtf8(bytes), &failure), (name.toUtf8() + ": " + failure).constData());
    }
}

void TestReplyReader::generated()
{
    ReplyGenerator generator(20261212);
    int understood = 0;
    for (int i = 0; i < 30000; ++i) {
        const QString text = QString::fromUtf8(generator.reply());
        QByteArray failure;
        QVERIFY2(agree(text, &failure), failure.constData());
        understood += ParseReply(text).message.isEmpty();
    }
    // The generator reaches both sides.
    QVERIFY2(understood > 3000 && understood < 27000, QByteArray::number(understood).constData());
}

void TestReplyReader::memory_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("unit");
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<bool>("dictionary");
    QTest::newRow("millions of [\"\"] segments")
        << QByteArray("[[") << QByteArray("[\"\"],") << QByteArray("]]") << false;
    QTest::newRow("arrays 1,000 deep") << QByteArray("[[") << QByteArray(998, '[') + QByteArray(998, ']') + ","
                                       << QByteArray("]]") << false;
    QTest::newRow("one huge string") << QByteArray("[[[\"") << QByteArray("x") << QByteArray("\"]]]") << false;
    QTest::newRow("escapes") << QByteArray("[[[\"") << QByteArray("\\u003c") << QByteArray("\"]]]") << false;
    // The same, and more, with the dictionary parts read.
    QTest::newRow("dictionary: millions of [\"\"] segments")
        << QByteArray("[[") << QByteArray("[\"\"],") << QByteArray("]]") << true;
    QTest::newRow("dictionary: millions of parts of speech")
        << QByteArray("[[[\"x\"]],[") << QByteArray("[\"noun\",[\"a\"],[[\"a\",[\"b\"],null,1]],\"a\",1],")
        << QByteArray("]]") << true;
    QTest::newRow("dictionary: examples 1,000 deep")
        << QByteArray("[[[\"x\"]],1,2,3,4,5,6,7,8,9,10,11,12,[") << QByteArray(997, '[') + QByteArray(997, ']') + ","
        << QByteArray("]]") << true;
    QTest::newRow("dictionary: one huge reading")
        << QByteArray("[[[\"x\"],[null,null,null,\"") << QByteArray("x") << QByteArray("\"]]]") << true;
    QTest::newRow("dictionary: one huge synonym") << QByteArray("[[[\"x\"]],1,2,3,4,5,6,7,8,9,10,[[\"noun\",[[[\"")
                                                  << QByteArray("x") << QByteArray("\"]]]]]]") << true;
}

// Reading a 32 MiB reply of any shape takes at most 300 MB more than before,
// and leaves the process within 10% of where it was.
void TestReplyReader::memory()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    QSKIP("a sanitizer's allocator keeps freed memory");
#endif
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, unit);
    QFETCH(QByteArray, tail);
    QFETCH(bool, dictionary);
    QByteArray reply = repeated(32 << 20, head, unit, tail);
    qint64 idle = 0, peak = 0, after = 0;
    QVERIFY(residentBytes(idle, peak));
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        QSKIP("the peak of resident memory cannot be reset here");
    clear.close();
    QVERIFY(residentBytes(idle, peak));
    {
        QString text = DecodeReply(std::exchange(reply, QByteArray()));
        const ParsedReply parsed = ParseReply(std::exchange(text, QString()), dictionary);
        QCOMPARE(parsed.message, QString());
        QVERIFY(parsed.dictionary.isEmpty()); // every part too large
    }
    QVERIFY(residentBytes(after, peak));
    const auto mib = [](qint64 bytes) { return QByteArray::number(double(bytes) / (1 << 20), 'f', 1); };
    const QByteArray figures = "idle " + mib(idle) + " MiB, peak " + mib(peak) + " MiB, after " + mib(after) + " MiB";
    QVERIFY2(peak - idle <= 300'000'000, figures.constData());
    QVERIFY2(after <= idle + idle / 10, figures.constData());
}

void TestReplyReader::dictionaryHostile_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QStringList>("entry");

    // The translation "x" with `parts` after it: element 1, then 2 to 4 filled
    // so that the rest lands at 5 (other translations), then 6 to 10, then 11
    // (synonyms), 12 (definitions), 13 (examples).
    const auto reply = [](const QByteArray &bd, const QByteArray &at, const QByteArray &ss, const QByteArray &md,
                          const QByteArray &ex) {
        return "[[[\"x\",\"y\"],[null,null,null,\"r\"]]," + bd + ",\"en\",null,null," + at + ",1,[],null,null,null,"
               + ss + "," + md + "," + ex + "]";
    };
    const QByteArray bd = R"([["noun",["a"],[["a",["b"],null,1]],"y",1]])";
    const QByteArray at = R"([["y",null,[["x",1],["z",1]],[[0,1]],"y",0,0]])";
    const QByteArray ss = R"([["noun",[[["s"],"id"]],"y",1]])";
    const QByteArray md = R"([["noun",[["g","id","e"]],"y",1]])";
    const QByteArray ex = R"([[["<b>y</b>",null,null,null,null,"id"]]])";
    const QStringList all{"reading: r",     "alternatives: z", "pos noun: a = b",
                          "md noun: g {e}", "ex: <b>y</b>",    "ss noun: s"};
    QTest::newRow("every part") << reply(bd, at, ss, md, ex) << all;
    QTest::newRow("every part null") << reply("null", "null", "null", "null", "null") << QStringList{"reading: r"};

    // Each part in turn of every wrong type, at its top and one level in:
    // that part is left out, the others stay.
    const QByteArray wrongs[] = {
        "null",  "1",       "-2.5e3", "true",  "\"text\"",           "{}",   "{\"a\":[1]}", "[]",
        "[1,2]", "[\"a\"]", "[[]]",   "[[1]]", "[[null,null,null]]", "[{}]", "[[{}],{}]"};
    const char *names[] = {"bd", "at", "ss", "md", "ex"};
    const int lines[] = {2, 1, 5, 3, 4}; // each part's line in `all`
    for (int part = 0; part < 5; ++part) {
        for (const QByteArray &wrong : wrongs) {
            QByteArray parts[] = {bd, at, ss, md, ex};
            parts[part] = wrong;
            QStringList left = all;
            left.removeAt(lines[part]);
            QTest::addRow("%s %s", names[part], wrong.constData())
                << reply(parts[0], parts[1], parts[2], parts[3], parts[4]) << left;
        }
    }
    // Wrong types inside a part that is otherwise right.
    QTest::newRow("bd: name and words not strings")
        << reply(R"([[1,["a"],[[2,["b"]],["c",[3,"d",null,{}]]]],[null,[{},"e"]]])", at, ss, md, ex)
        << QStringList{"reading: r",     "alternatives: z", "pos : c = d", "pos : e",
                       "md noun: g {e}", "ex: <b>y</b>",    "ss noun: s"};
    QTest::newRow("md: gloss not a string, example not a string")
        << reply(bd, at, ss, R"([["noun",[[1,"id","e"],["g","id",{"e":1}]]]])", ex)
        << QStringList{"reading: r",    "alternatives: z", "pos noun: a = b",
                       "md noun: g {}", "ex: <b>y</b>",    "ss noun: s"};
    QTest::newRow("reading not a string") << QByteArray(R"([[["x","y"],[null,null,null,["r"]]]])") << QStringList();
    QTest::newRow("reading of 2,001 characters")
        << "[[[\"x\",\"y\"],[null,null,null,\"" + QByteArray(2001, 'r') + "\"]]]" << QStringList();

    // Deep nesting in each part, within what the reader takes.
    const QByteArray deep = QByteArray(1000, '[') + QByteArray(1000, ']');
    QTest::newRow("deep nesting in every part") << reply(deep, deep, deep, deep, deep) << QStringList{"reading: r"};
    QTest::newRow("deep nesting in a sense")
        << reply("[[\"noun\",[],[[\"a\"," + deep + "],[\"c\",[\"d\"]]]]]", at, ss, md, ex)
        << QStringList{"reading: r",     "alternatives: z", "pos noun: a; c = d",
                       "md noun: g {e}", "ex: <b>y</b>",    "ss noun: s"};

    // Huge parts: one within the size read is cut to the lists' limits; one
    // beyond it is left out whole.
    QByteArray senses;
    for (int i = 0; i < 2000; ++i)
        senses += "[\"w" + QByteArray::number(i) + "\",[" + QByteArray("\"b\",").repeated(20) + "\"c\"]],";
    senses.chop(1);
    QStringList cut;
    for (int i = 0; i < 12; ++i)
        cut << "w" + QString::number(i) + " = b, c";
    QTest::newRow("2,000 senses") << reply("[[\"noun\",[],[" + senses + "]]]", "null", "null", "null", "null")
                                  << QStringList{"reading: r", "pos noun: " + cut.join("; ")};
    QByteArray parts;
    for (int i = 0; i < 100; ++i)
        parts += "[\"p" + QByteArray::number(i) + "\",[],[[\"a\",[\"b\"]]]],";
    parts.chop(1);
    QStringList twelve{"reading: r"};
    for (int i = 0; i < 12; ++i)
        twelve << "pos p" + QString::number(i) + ": a = b";
    QTest::newRow("100 parts of speech") << reply("[" + parts + "]", "null", "null", "null", "null") << twelve;
    QByteArray examples;
    for (int i = 0; i < 1000; ++i)
        examples += "[\"e" + QByteArray::number(i) + "\"],";
    examples.chop(1);
    QTest::newRow("1,000 examples") << reply("null", "null", "null", "null", "[[" + examples + "]]")
                                    << QStringList{"reading: r", "ex: e0", "ex: e1", "ex: e2", "ex: e3", "ex: e4"};
    QByteArray beyond = "[[\"noun\",[],[";
    while (beyond.size() <= 256 * 1024)
        beyond += "[\"a\",[\"b\"]],";
    beyond += "[\"a\",[\"b\"]]]]]";
    QTest::newRow("a part beyond 256 KiB")
        << reply(beyond, at, "null", "null", "null") << QStringList{"reading: r", "alternatives: z"};
}

// Dictionary parts of any shape: the translation is kept, and of the entry
// what has the service's shape.
void TestReplyReader::dictionaryHostile()
{
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, entry);
    const ParsedReply parsed = ParseReply(QString::fromUtf8(reply), true);
    QCOMPARE(parsed.message, QString());
    QCOMPARE(parsed.translation, QStringLiteral("x"));
    QCOMPARE(testsupport::dumped(parsed.dictionary), entry);
}

QTEST_GUILESS_MAIN(TestReplyReader)
#include "tst_replyreader.moc"
