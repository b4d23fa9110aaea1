// The pure parts of a translation: the text's encoding, the request, the headers, the reply and the address.

#include "platform/HttpClient.h"
#include "settings/Params.h"
#include "support/DictionaryDump.h"
#include "support/DictionaryReplies.h"
#include "support/Files.h"
#include "translate/PiecedText.h"
#include "translate/QueryEncoding.h"
#include "translate/ReplyParser.h"
#include "translate/Request.h"
#include "translate/ServiceClients.h"

#include <QTemporaryDir>
#include <QtTest>

// The pure parts of a translation: the encoding of the text, the request for
// it, the reading of the reply, and the service address.
class TestRequest : public QObject
{
    Q_OBJECT

private slots:
    void encode_data();
    void encode();
    void encodeEveryByte();

    void request_data();
    void request();
    void requestWithClient_data();
    void requestWithClient();
    void headers();
    void dictionaryText_data();
    void dictionaryText();
    void dictionaryRequest_data();
    void dictionaryRequest();

    void shownMessage_data();
    void shownMessage();
    void clientList_data();
    void clientList();
    void clientOrder();
    void refusesClient_data();
    void refusesClient();
    void pieceInterval_data();
    void pieceInterval();

    void parse_data();
    void parse();
    void dictionaryReply_data();
    void dictionaryReply();

    void serviceUrl_data();
    void serviceUrl();
};

void TestRequest::encode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("encoded");
    QTest::newRow("space") << "a b" << QByteArray("a+b");
    QTest::newRow("comma and bang") << "Hello, world!" << QByteArray("Hello%2C+world!");
    QTest::newRow("query characters") << "x=1&y=2" << QByteArray("x%3D1%26y%3D2");
    QTest::newRow("percent") << "50%" << QByteArray("50%25");
    QTest::newRow("tilde") << "~" << QByteArray("%7E");
    QTest::newRow("CR LF") << "\r\n" << QByteArray("%0D%0A");
    QTest::newRow("tab") << "\t" << QByteArray("%09");
    QTest::newRow("e acute") << QString::fromUtf8("é") << QByteArray("%C3%A9");
    QTest::newRow("Vietnamese letter") << QString::fromUtf8("ệ") << QByteArray("%E1%BB%87");
    QTest::newRow("empty") << "" << QByteArray("");
    QTest::newRow("stops at NUL") << QString::fromLatin1("ab\0cd", 5) << QByteArray("ab");
    QTest::newRow("unchanged set") << "!$'()*-.@_09AZaz" << QByteArray("!$'()*-.@_09AZaz");
    QTest::newRow("escaped punctuation") << "\"#+/:;<>?[\\]^`{|}"
                                         << QByteArray("%22%23%2B%2F%3A%3B%3C%3E%3F%5B%5C%5D%5E%60%7B%7C%7D");
    QTest::newRow("outside the BMP") << QString::fromUtf8("😀") << QByteArray("%F0%9F%98%80");
}

void TestRequest::encode()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, encoded);
    QCOMPARE(EncodeQueryText(text.toUtf8()), encoded);
}

void TestRequest::encodeEveryByte()
{
    // Exactly 72 bytes pass unchanged, the space becomes "+", everything else
    // (bytes 1 to 255) is written as %XX.
    int kept = 0;
    for (int b = 1; b < 256; ++b) {
        const QByteArray out = EncodeQueryText(QByteArray(1, char(b)));
        if (out.size() == 1 && out != "+") {
            QCOMPARE(out.at(0), char(b));
            ++kept;
        } else if (b == ' ') {
            QCOMPARE(out, QByteArray("+"));
        } else {
            QCOMPARE(out, "%" + QByteArray::number(b, 16).toUpper().rightJustified(2, '0'));
        }
    }
    QCOMPARE(kept, 72);
}

void TestRequest::request_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("english");
    QTest::addColumn<bool>("post");
    QTest::addColumn<QByteArray>("url");
    QTest::addColumn<QByteArray>("body");

    const QByteArray base = "https://service.test/translate_a/single";
    QTest::newRow("hi") << "hi" << true << false << base + "?client=gtx&sl=en&tl=vi&dt=t&q=hi" << QByteArray();
    QTest::newRow("Vietnamese to English")
        << "xin chào" << false << false << base + "?client=gtx&sl=vi&tl=en&dt=t&q=xin+ch%C3%A0o" << QByteArray();
    QTest::newRow("1959 letters: GET") << QString(1959, u'a') << true << false
                                       << base + "?client=gtx&sl=en&tl=vi&dt=t&q=" + QByteArray(1959, 'a')
                                       << QByteArray();
    QTest::newRow("1960 letters: POST") << QString(1960, u'a') << true << true << base
                                        << "client=gtx&dt=t&q=" + QByteArray(1960, 'a') + "&sl=en&tl=vi";
    const QByteArray e326 = QByteArray("%C3%A9").repeated(326); // 1956 bytes
    const QByteArray e327 = QByteArray("%C3%A9").repeated(327); // 1962 bytes
    QTest::newRow("326 e-acute: GET") << QString(326, QChar(0xE9)) << true << false
                                      << base + "?client=gtx&sl=en&tl=vi&dt=t&q=" + e326 << QByteArray();
    QTest::newRow("327 e-acute: POST") << QString(327, QChar(0xE9)) << false << true << base
                                       << "client=gtx&dt=t&q=" + e327 + "&sl=vi&tl=en";
}

void TestRequest::request()
{
    QFETCH(QString, text);
    QFETCH(bool, english);
    QFETCH(bool, post);
    QFETCH(QByteArray, url);
    QFETCH(QByteArray, body);
    const TranslationRequest r =
        BuildTranslationRequest("https://service.test", text, english ? "en" : "vi", english ? "vi" : "en");
    QCOMPARE(r.post, post);
    QCOMPARE(r.url, url);
    QCOMPARE(r.body, body);
}

void TestRequest::requestWithClient_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("client");
    const QString longText(1960, u'a');
    QTest::newRow("GET, gtx") << "hello"
                              << "gtx";
    QTest::newRow("GET, dict-chrome-ex") << "hello"
                                         << "dict-chrome-ex";
    QTest::newRow("GET, at") << "hello"
                             << "at";
    QTest::newRow("POST, dict-chrome-ex") << longText << "dict-chrome-ex";
    QTest::newRow("POST, at") << longText << "at";
}

void TestRequest::requestWithClient()
{
    // Another value takes the place of "gtx" and changes nothing else: the
    // request with it, with "gtx" put back, is the request with "gtx".
    QFETCH(QString, text);
    QFETCH(QString, client);
    const QString base = "https://service.test";
    const TranslationRequest plain = BuildTranslationRequest(base, text, "en", "vi");
    const TranslationRequest other = BuildTranslationRequest(base, text, "en", "vi", client);
    QCOMPARE(other.post, plain.post);
    const QByteArray field = "client=" + client.toLatin1() + "&";
    if (other.post) {
        QVERIFY(other.body.startsWith(field));
        QCOMPARE(other.url, plain.url);
        QCOMPARE("client=gtx&" + other.body.mid(field.size()), plain.body);
    } else {
        const QByteArray path = base.toLatin1() + "/translate_a/single?";
        QVERIFY(other.url.startsWith(path + field));
        QCOMPARE(path + "client=gtx&" + other.url.mid(path.size() + field.size()), plain.url);
        QCOMPARE(other.body, QByteArray());
    }
}

void TestRequest::dictionaryText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("word");
    const QString five = QStringLiteral("one two three four five");
    QTest::newRow("a word") << "hello" << true;
    QTest::newRow("a phrase") << "good morning" << true;
    QTest::newRow("5 words") << five << true;
    QTest::newRow("6 words") << five + QStringLiteral(" six") << false;
    QTest::newRow("5 words among blanks and lines") << "  one\ttwo\r\nthree  four\u00A0five \n" << true;
    QTest::newRow("6 words on lines") << "one\ntwo\nthree\nfour\nfive\nsix" << false;
    // Punctuation inside or beside a word is part of it; standing alone it is
    // no word.
    QTest::newRow("hyphen and apostrophe") << "well-known don't mother-in-law's x-ray e-mail" << true;
    QTest::newRow("punctuation beside words") << "Hello, world! (really) \"yes\" ok?" << true;
    QTest::newRow("a dash alone is no word") << "one two - three four ... five" << true;
    QTest::newRow("a number is a word") << "1 2 3 4 5 6" << false;
    QTest::newRow("punctuation only") << "... - !" << false;
    QTest::newRow("blank") << " \t\r\n" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("80 characters") << QString(80, u'a') << true;
    QTest::newRow("81 characters") << QString(81, u'a') << false;
    QTest::newRow("80 after trimming") << "  " + QString(80, u'a') + "\r\n" << true;
    QTest::newRow("80 characters in 5 words") << QString(16, u'a') + " " + QString(15, u'b') + " " + QString(15, u'c')
                                                     + " " + QString(15, u'd') + " " + QString(15, u'e')
                                              << true;
    // A letter with its marks counts once, as a reader counts it: 80
    // Vietnamese letters written with combining marks (160 UTF-16 units).
    QTest::newRow("80 letters with combining marks") << QStringLiteral("e\u0302").repeated(80) << true;
    QTest::newRow("81 letters with combining marks") << QStringLiteral("e\u0302").repeated(81) << false;
    QTest::newRow("Vietnamese phrase") << QString::fromUtf8("xin chào các bạn") << true;
    QTest::newRow("Vietnamese 6 words") << QString::fromUtf8("tôi không biết nói tiếng Anh") << false;
}

void TestRequest::dictionaryText()
{
    QFETCH(QString, text);
    QFETCH(bool, word);
    QCOMPARE(IsDictionaryText(text), word);
}

void TestRequest::dictionaryRequest_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("english");
    QTest::addColumn<bool>("dictionary");
    QTest::addColumn<QByteArray>("url");
    QTest::addColumn<QByteArray>("body");

    const QByteArray base = "https://service.test/translate_a/single";
    const QByteArray fields = "dt=bd&dt=md&dt=ex&dt=ss&dt=rm&dt=at";
    QTest::newRow("word, asked") << "hello" << true << true
                                 << base + "?client=gtx&sl=en&tl=vi&dt=t&" + fields + "&q=hello" << QByteArray();
    QTest::newRow("word, Vietnamese to English, asked")
        << QString::fromUtf8("nhà") << false << true << base + "?client=gtx&sl=vi&tl=en&dt=t&" + fields + "&q=nh%C3%A0"
        << QByteArray();
    QTest::newRow("word, not asked") << "hello" << true << false << base + "?client=gtx&sl=en&tl=vi&dt=t&q=hello"
                                     << QByteArray();
    // A POST (a long text) never asks, whatever it is given.
    QTest::newRow("POST, asked") << QString(1960, u'a') << true << true << base
                                 << "client=gtx&dt=t&q=" + QByteArray(1960, 'a') + "&sl=en&tl=vi";
}

void TestRequest::dictionaryRequest()
{
    QFETCH(QString, text);
    QFETCH(bool, english);
    QFETCH(bool, dictionary);
    QFETCH(QByteArray, url);
    QFETCH(QByteArray, body);
    const TranslationRequest r = BuildTranslationRequest("https://service.test", text, english ? "en" : "vi",
                                                         english ? "vi" : "en", "gtx", dictionary);
    QCOMPARE(r.url, url);
    QCOMPARE(r.body, body);
}

void TestRequest::shownMessage_data()
{
    // A message made from outside text, as the result pane shows it.
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("cut");
    const QString emoji = QString::fromUtf8("\U0001F600");
    QTest::newRow("short: whole") << QStringLiteral("Cannot load /opt/x.so: reason") << false;
    QTest::newRow("400 characters: whole") << QString(400, u'x') << false;
    QTest::newRow("401 characters: cut") << QString(401, u'x') << true;
    QTest::newRow("100,000 letters") << QStringLiteral("HTTP/1.1 500 ") + QString(100000, u'x') << true;
    // The cut falls inside a pair at the start's end, or at the end's start.
    QTest::newRow("pairs, the start's end in a pair") << emoji.repeated(300) << true;
    QTest::newRow("pairs, the end's start in a pair") << emoji.repeated(300) + QLatin1Char('a') << true;
    QTest::newRow("pairs after one letter") << QLatin1Char('a') + emoji.repeated(300) << true;
}

void TestRequest::shownMessage()
{
    QFETCH(QString, message);
    QFETCH(bool, cut);
    const QString shown = ShownMessage(message);
    if (!cut) {
        QCOMPARE(shown, message);
        return;
    }
    QVERIFY2(shown.size() <= MaxShownMessage, qPrintable(QString::number(shown.size())));
    QVERIFY(shown.size() >= MaxShownMessage - 2);
    QVERIFY(shown.isValidUtf16());
    // Its start and its end, "…" between them.
    const qsizetype mark = shown.indexOf(QChar(0x2026));
    QVERIFY(mark > 150);
    QVERIFY(message.startsWith(shown.left(mark)));
    QVERIFY(message.endsWith(shown.mid(mark + 1)));
    QVERIFY(shown.size() - mark > 150);
}

void TestRequest::clientList_data()
{
    QTest::addColumn<QString>("configured");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QStringList>("ignored"); // valid values beyond the most taken
    const QStringList defaults{"gtx", "dict-chrome-ex", "at"};
    QTest::newRow("missing") << QString() << defaults << QStringList();
    QTest::newRow("blanks only") << "  " << defaults << QStringList();
    QTest::newRow("commas only") << ",,," << defaults << QStringList();
    QTest::newRow("one value") << "at" << QStringList{"at"} << QStringList();
    QTest::newRow("order kept") << "at,gtx" << QStringList{"at", "gtx"} << QStringList();
    QTest::newRow("blanks around") << " dict-chrome-ex ,\tat " << QStringList{"dict-chrome-ex", "at"} << QStringList();
    QTest::newRow("empty entries skipped") << "gtx,,at," << QStringList{"gtx", "at"} << QStringList();
    QTest::newRow("all allowed characters") << "A.z_0-9" << QStringList{"A.z_0-9"} << QStringList();
    QTest::newRow("blank inside: invalid") << "g tx,at" << QStringList{"at"} << QStringList();
    QTest::newRow("query characters: invalid") << "gtx&sl=de,at" << QStringList{"at"} << QStringList();
    QTest::newRow("percent: invalid") << "gtx%26,at" << QStringList{"at"} << QStringList();
    QTest::newRow("non-ASCII letter: invalid") << QString::fromUtf8("gté,at") << QStringList{"at"} << QStringList();
    QTest::newRow("32 characters") << QString(32, u'x') << QStringList{QString(32, u'x')} << QStringList();
    QTest::newRow("33 characters: invalid") << QString(33, u'x') + ",at" << QStringList{"at"} << QStringList();
    QTest::newRow("wholly invalid") << "a b,c/d," + QString(40, u'y') << defaults << QStringList();
    QTest::newRow("twice: once") << "at,gtx,at" << QStringList{"at", "gtx"} << QStringList();
    const QStringList eight{"c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8"};
    QTest::newRow("eight values") << eight.join(',') << eight << QStringList();
    QTest::newRow("beyond the eighth: ignored")
        << eight.join(',') + ",c9,gtx,c10,c9" << eight << QStringList{"c9", "gtx", "c10"};
    QTest::newRow("invalid and repeated values do not count")
        << "c1,c1,bad value,c2,c3,c4,c5,c6,c7,c2,c8,c9" << eight << QStringList{"c9"};
}

void TestRequest::clientList()
{
    QFETCH(QString, configured);
    QFETCH(QStringList, values);
    QFETCH(QStringList, ignored);
    QCOMPARE(ClientList(configured), values);
    QStringList left;
    QCOMPARE(ClientList(configured, &left), values);
    QCOMPARE(left, ignored);
}

void TestRequest::clientOrder()
{
    ServiceClients clients(ClientList(QString()));
    QCOMPARE(clients.order(), (QStringList{"gtx", "dict-chrome-ex", "at"}));
    // The value that got a translation goes first, the others keep their order.
    clients.worked("at");
    QCOMPARE(clients.order(), (QStringList{"at", "gtx", "dict-chrome-ex"}));
    // A new list keeps it first while it is in the list...
    clients.setValues({"gtx", "webapp", "at"});
    QCOMPARE(clients.order(), (QStringList{"at", "gtx", "webapp"}));
    // ...and goes by the list's order when it is not.
    clients.setValues({"gtx", "webapp"});
    QCOMPARE(clients.order(), (QStringList{"gtx", "webapp"}));
}

void TestRequest::refusesClient_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("refused");
    const QByteArray page = "<html><head><title>https://translate.googleapis.com/translate_a/single?client=gtx"
                            "</title></head><body><form id=\"captcha-form\"></form></body></html>";
    const QByteArray translation = "[[[\"xin chào\",\"hello\"]],null,\"en\"]";
    QTest::newRow("429 with the block page") << 429 << page << true;
    QTest::newRow("403 with the block page") << 403 << page << true;
    QTest::newRow("429 without a body") << 429 << QByteArray() << true;
    QTest::newRow("429 with a translation") << 429 << translation << false;
    QTest::newRow("500 with the block page") << 500 << page << false;
    QTest::newRow("404") << 404 << page << false;
    QTest::newRow("302") << 302 << QByteArray() << false;
}

void TestRequest::refusesClient()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, refused);
    QCOMPARE(RefusesClient(status, body), refused);
}

void TestRequest::pieceInterval_data()
{
    QTest::addColumn<qint64>("configured");
    QTest::addColumn<int>("ms");
    QTest::newRow("missing (-1)") << qint64(-1) << 2000;
    QTest::newRow("0") << qint64(0) << 0;
    QTest::newRow("500") << qint64(500) << 500;
    QTest::newRow("60000") << qint64(60000) << 60000;
    QTest::newRow("60001") << qint64(60001) << 2000;
    QTest::newRow("negative") << qint64(-5) << 2000;
}

void TestRequest::pieceInterval()
{
    QFETCH(qint64, configured);
    QFETCH(int, ms);
    QCOMPARE(PieceIntervalMs(configured), ms);
}

void TestRequest::headers()
{
    // The settings a request starts from, with a header left from before.
    HttpClient http;
    http.setProxyServer("proxy.lan");
    HttpSettings settings = http.settings();
    settings.headers.append(qMakePair(QByteArray("X-Stale"), QByteArray("1")));
    ConfigureRequest(settings, "https://translate.googleapis.com");
    QList<QByteArray> names;
    for (const auto &header : settings.headers)
        names << header.first;
    QCOMPARE(names, QList<QByteArray>({"Connection", "Content-Type", "Content-Length", "Cache-control", "Pragma",
                                       "Host", "Accept", "Accept-Language", "Referer", "User-Agent"}));
    QCOMPARE(settings.headers.at(8).second, QByteArray("https://translate.googleapis.com"));
    QCOMPARE(qstrlen(UserAgent), 115u);
    QCOMPARE(settings.proxyServer, QStringLiteral("proxy.lan")); // the proxy is not a request setting
}

void TestRequest::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("translation");
    QTest::addColumn<QString>("message");

    const QString parseFailure = "ERROR: Failed to parse translation results.";
    QTest::newRow("three segments")
        << R"([[["Xin chào. ","Hello. ",null,null,10],["Bạn khỏe không?\n","How are you?\n"],["Tạm biệt","Bye"]],null,"en"])"
        << QString::fromUtf8("Xin chào. Bạn khỏe không?\nTạm biệt") << "";
    QTest::newRow("no segments") << "[[],null,\"en\"]"
                                 << ""
                                 << "";
    QTest::newRow("romanization row skipped")
        << R"([[["Chào","Hi"],[null,null,"Chao"]]])" << QString::fromUtf8("Chào") << "";
    QTest::newRow("odd segments skipped") << R"([[5,"x",[],[7],["ok"]]])"
                                          << "ok"
                                          << "";
    QTest::newRow("closed") << "Connection Closed Gracefully."
                            << ""
                            << "Internet Connection Closed.";
    QTest::newRow("timed out") << "Socket Error # 10060\r\nConnection timed out."
                               << ""
                               << "Connection timed out. ( Blocked? )";
    QTest::newRow("forbidden") << "HTTP/1.1 403 Forbidden"
                               << ""
                               << "Translate Engine disabled, Please try again later.";
    QTest::newRow("too many requests") << "HTTP/1.1 429 Too Many Requests"
                                       << ""
                                       << "Too many requests, Please try again later.";
    QTest::newRow("known text in other case") << "connection closed gracefully."
                                              << "" << parseFailure;
    QTest::newRow("known text with trailing space") << "HTTP/1.1 403 Forbidden "
                                                    << "" << parseFailure;
    QTest::newRow("refused") << "Socket Error # 10061\r\nConnection refused."
                             << "" << parseFailure;
    QTest::newRow("HTML page") << "<html><body>Sorry</body></html>"
                               << "" << parseFailure;
    QTest::newRow("object") << R"({"sentences":[]})"
                            << "" << parseFailure;
    QTest::newRow("empty") << ""
                           << "" << parseFailure;
    QTest::newRow("truncated JSON") << R"([[["Xin chào","Hello"],)"
                                    << "" << parseFailure;
    QTest::newRow("empty array") << "[]"
                                 << "" << parseFailure;
    QTest::newRow("element 0 not an array") << "[null,[[\"x\"]]]"
                                            << "" << parseFailure;
    QTest::newRow("deep nesting") << QString(5000, u'[') + QString(5000, u']') << "" << parseFailure;
}

void TestRequest::parse()
{
    QFETCH(QString, text);
    QFETCH(QString, translation);
    QFETCH(QString, message);
    const ParsedReply reply = ParseReply(text);
    QCOMPARE(reply.translation, translation);
    QCOMPARE(reply.message, message);
}

void TestRequest::dictionaryReply_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("translation");
    QTest::addColumn<QStringList>("entry");
    namespace replies = testsupport::replies;

    QTest::newRow("example, every part") << QString::fromUtf8(replies::Example) << QString::fromUtf8("例子")
                                         << QStringList{
                                                QString::fromUtf8("reading: iɡˈzampəl"),
                                                QString::fromUtf8("alternatives: 例 | 示例"),
                                                QString::fromUtf8("pos 名词: 例 = example, case, instance, regulation, "
                                                                  "precedent, rule; 例子 = example, case, instance; "
                                                                  "范例 = example, paradigm, model, exemplification, "
                                                                  "pattern"),
                                                QString::fromUtf8("md 名词: a thing characteristic of its kind or "
                                                                  "illustrating a general rule. {it's a good example "
                                                                  "of how European action can produce results}"),
                                                QString::fromUtf8("md 名词: a person or thing regarded in terms of "
                                                                  "their fitness to be imitated or the likelihood of "
                                                                  "their being imitated. {it is vitally important "
                                                                  "that parents should set an example}"),
                                                QString::fromUtf8("md 动词: be illustrated or exemplified. {the extent "
                                                                  "of Allied naval support is exampled by the "
                                                                  "navigational specialists provided}"),
                                                "ex: it's a good <b>example</b> of how European action can produce "
                                                "results",
                                                "ex: it is vitally important that parents should set an <b>example</b>",
                                                "ex: she followed her brother's <b>example</b> and deserted her family",
                                                // At most ten words a group.
                                                QString::fromUtf8("ss 名词: specimen, sample, exemplar, "
                                                                  "exemplification, instance, case, representative "
                                                                  "case, typical case, case in point, illustration | "
                                                                  "precedent, lead, guide, model, pattern, blueprint, "
                                                                  "template, paradigm, exemplar, ideal"),
                                            };
    QTest::newRow("a, no dictionary by part of speech")
        << QString::fromUtf8(replies::A) << "a"
        << QStringList{
               "md article: used when referring to someone or something for the first time in a text or "
               "conversation. {a man came out of the room}",
               "md article: used to indicate membership of a class of people or things. {he is a lawyer}",
               "ex: The site takes in 2,000 tons of trash on a typical day, charging an average $30 <b>a</b> ton.",
               "ex: <b>a</b> hundred",
               "ss noun: axerophthol | adenine | angstrom unit, angstrom | ampere, amp",
           };
    QTest::newRow("English to Vietnamese")
        << QString::fromUtf8(replies::HelloToVietnamese) << QString::fromUtf8("Xin chào")
        << QStringList{
               QString::fromUtf8("reading: həˈlō"),
               QString::fromUtf8("alternatives: Chào"),
               QString::fromUtf8("pos thán từ: xin chào = hello, hi; chào = hello, goodbye"),
               QString::fromUtf8("pos danh từ: lời chào = greeting, hello"),
               QString::fromUtf8("md thán từ: used as a greeting or to begin a phone conversation. {hello there, "
                                 "Katie!}"),
               "ex: <b>hello</b> there, Katie!",
               QString::fromUtf8("ss thán từ: hi, hey, howdy, greetings"),
           };
    QTest::newRow("Vietnamese to English, translations only")
        << QString::fromUtf8(replies::HouseToEnglish) << "House"
        << QStringList{
               "alternatives: home",
               QString::fromUtf8("pos noun: house = nhà, căn nhà; home = nhà, quê nhà; building = tòa nhà, nhà"),
           };
    QTest::newRow("plain reply: nothing")
        << R"([[["Xin chào","hello",null,null,10]],null,"en"])" << QString::fromUtf8("Xin chào") << QStringList();
    // Without the detailed list, the plain list of translations (as older
    // replies gave them).
    QTest::newRow("terms only") << R"([[["x","y"]],[["noun",["a","b","a"]],["verb",[]]]])"
                                << "x" << QStringList{"pos noun: a; b"};
}

void TestRequest::dictionaryReply()
{
    QFETCH(QString, text);
    QFETCH(QString, translation);
    QFETCH(QStringList, entry);
    const ParsedReply reply = ParseReply(text, true);
    QCOMPARE(reply.message, QString());
    QCOMPARE(reply.translation, translation);
    QCOMPARE(testsupport::dumped(reply.dictionary), entry);
    // Not asked for, nothing of it is read.
    const ParsedReply plain = ParseReply(text);
    QCOMPARE(plain.translation, translation);
    QVERIFY(plain.dictionary.isEmpty());
}

void TestRequest::serviceUrl_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("url");
    const QString google = "https://translate.googleapis.com";
    QTest::newRow("no file") << QByteArray() << google;
    QTest::newRow("no key") << QByteArray("[Connection]\r\nNoProxy=1\r\n") << google;
    QTest::newRow("local http") << QByteArray("[Connection]\r\nServiceUrl=http://127.0.0.1:8080\r\n")
                                << "http://127.0.0.1:8080";
    QTest::newRow("trailing slashes dropped")
        << QByteArray("[Connection]\r\nServiceUrl=https://mirror.example//\r\n") << "https://mirror.example";
    QTest::newRow("path kept") << QByteArray("[connection]\r\nserviceurl=https://mirror.example/gt\r\n")
                               << "https://mirror.example/gt";
    QTest::newRow("not absolute") << QByteArray("[Connection]\r\nServiceUrl=mirror.example\r\n") << google;
    QTest::newRow("other scheme") << QByteArray("[Connection]\r\nServiceUrl=ftp://mirror.example\r\n") << google;
    QTest::newRow("no host") << QByteArray("[Connection]\r\nServiceUrl=https://\r\n") << google;
    QTest::newRow("query") << QByteArray("[Connection]\r\nServiceUrl=https://m.example/?a=1\r\n") << google;
    QTest::newRow("wrong section") << QByteArray("[General]\r\nServiceUrl=http://127.0.0.1:1\r\n") << google;
}

void TestRequest::serviceUrl()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, url);
    QTemporaryDir dir;
    const QString path = dir.filePath("Zudadir2Evidivezav.ini");
    if (!file.isNull())
        testsupport::writeBytes(path, file);
    QCOMPARE(ReadServiceUrl(path), url);
}

QTEST_GUILESS_MAIN(TestRequest)
#include "tst_request.moc"
