// Dictionary entries for short texts: the request on and off, the entry after the translation, what copies take.

#include "lang/SMLLangRes.h"
#include "platform/Wording.h"
#include "settings/Params.h"
#include "settings/frm_Options.h"
#include "shell/DictionaryView.h"
#include "shell/frm_Main.h"
#include "support/DictionaryReplies.h"
#include "support/Files.h"
#include "support/MainWindowFixture.h"
#include "support/TestServer.h"
#include "translate/QueryEncoding.h"

#include <QClipboard>
#include <QComboBox>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QtTest>

#include <memory>

using Reply = TestServer::Reply;
using testsupport::MainWindowFixture;
namespace replies = testsupport::replies;

// Dictionary entries through the whole window against the local server: the
// request a word or a short phrase makes, and the entry the result pane shows
// after the translation.
class TestDictionary : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestServer> m_server;
    // Both the window fixture and the local server are rebuilt in init() for each test function
    // and each data row, so no queued reply, setting or pane text carries over from one case to
    // the next.
    std::unique_ptr<MainWindowFixture> m_main;

    // Translates `text` (of it, `selected` when given, selected) in the
    // direction with the setting, the server answering `reply`.
    void translate(bool dictionary, bool english, const QString &text, const QString &selected, const QByteArray &reply,
                   const QByteArray &more = QByteArray())
    {
        // The settings arrive as INI text. Dictionary=1 turns the entry on. Direction=0 sends
        // English to Vietnamese and Direction=1 the reverse, matching the sl/tl pairs that
        // request() expects. Any `more` lines are added after these inside the same [General]
        // section, as autoCopyTakesTheTranslation does with "AutoCopy=1\r\n".
        m_main->start("[General]\r\nDictionary=" + QByteArray(dictionary ? "1" : "0")
                      + "\r\nDirection=" + QByteArray(english ? "0" : "1") + "\r\n" + more);
        // The reply is queued before the click, so it is waiting when the translation request
        // arrives.
        m_server->enqueue(Reply::text(reply));
        // Pane 0 is the source pane, and the whole text is set there before any selection is made
        // in it.
        m_main->window().SetPaneText(0, text);
        if (!selected.isEmpty()) {
            // The selection covers the first place `selected` occurs in `text`. For example,
            // "brown" in "The quick brown fox jumps over the lazy dog." starts at 10, so the
            // cursor spans 10 to 15.
            const qsizetype at = text.indexOf(selected);
            QTextCursor cursor = m_main->source()->textCursor();
            cursor.setPosition(int(at));
            // KeepAnchor makes this second move extend a selection from the first position instead
            // of just moving the caret.
            cursor.setPosition(int(at + selected.size()), QTextCursor::KeepAnchor);
            m_main->source()->setTextCursor(cursor);
        }
        // The click goes through the real button, so the translation runs the same path the user
        // triggers.
        QTest::mouseClick(m_main->translateButton(), Qt::LeftButton);
        // The test waits for the window to finish the translation before it looks at the server,
        // so the request and the pane contents are both final.
        QVERIFY(m_main->settled());
        QVERIFY(m_server->waitForRequests(1));
    }

    // The paragraph of the result pane that holds `text`.
    QTextBlock paragraphWith(const QString &text) const
    {
        // Walks the paragraphs of the result pane in document order and returns the first one
        // whose text contains `text`.
        for (QTextBlock block = m_main->result()->document()->begin(); block.isValid(); block = block.next()) {
            if (block.text().contains(text))
                return block;
        }
        // A default QTextBlock is invalid, which is how callers such as boldMarksOnly detect that
        // no paragraph matched.
        return {};
    }

private slots:
    // The server comes first because its base URL must be given to the fixture before a test
    // starts the window.
    void init()
    {
        m_server = std::make_unique<TestServer>();
        m_main = std::make_unique<MainWindowFixture>();
        m_main->serviceUrl = m_server->baseUrl();
    }
    // The window is destroyed before the server it talks to. The process-wide wording, language
    // file and program folder, which vietnameseInterface changes, are then put back so later tests
    // start from English.
    void cleanup()
    {
        m_main.reset();
        m_server.reset();
        Wordings::set({});
        CurrentLangFileName = QStringLiteral("English.ini");
        TsmlLangRes::SetProgramFolder(QString());
    }

    // Each _data function fills a table of rows, and QtTest runs the slot of the same name once
    // per row.
    void request_data();
    void request();
    void pane_data();
    void pane();
    void boldMarksOnly();
    void autoCopyTakesTheTranslation();
    void vietnameseInterface_data();
    void vietnameseInterface();
};

// `asks` says whether the request must carry the dictionary fields. The rows probe the limits on
// both sides: five words and 80 characters still ask, while six words or 81 characters do not.
void TestDictionary::request_data()
{
    QTest::addColumn<bool>("dictionary");
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("selected");
    // `selected` is empty when the whole text is translated. Otherwise it names the part of the
    // text that is selected before translating.
    QTest::addColumn<bool>("asks");

    const QString five = QStringLiteral("one two three four five");
    const QString vietnameseFive = QString::fromUtf8("tôi không biết nói tiếng");
    QTest::newRow("word") << true << true << "hello"
                          << "" << true;
    QTest::newRow("word, off") << false << true << "hello"
                               << "" << false;
    QTest::newRow("phrase") << true << true << "good morning"
                            << "" << true;
    // The row "5 words" has five words separated by single spaces, which is the largest word count
    // that still asks for an entry.
    QTest::newRow("5 words") << true << true << five << "" << true;
    QTest::newRow("6 words") << true << true << five + " six"
                             << "" << false;
    // The text is 40 + 1 + 39 = 80 characters in two words, so only the length limit is tested,
    // and this length still asks.
    QTest::newRow("80 characters") << true << true << QString(40, u'a') + " " + QString(39, u'b') << "" << true;
    // The text is 40 + 1 + 40 = 81 characters, one past the limit, so no dictionary fields are
    // sent.
    QTest::newRow("81 characters") << true << true << QString(40, u'a') + " " + QString(40, u'b') << "" << false;
    // The blanks and line breaks around the word are trimmed before counting, so this text counts
    // as the single word "hello".
    QTest::newRow("blanks around a word") << true << true << "  \r\nhello\t \r\n"
                                          << "" << true;
    // With a selection, only the selected word is counted and sent, even though the whole sentence
    // is longer than the limits.
    QTest::newRow("selection: a word of a sentence") << true << true << "The quick brown fox jumps over the lazy dog."
                                                     << "brown" << true;
    // Six selected words exceed the limit, so the selection is sent with "dt=t" alone.
    QTest::newRow("selection: 6 words of a sentence") << true << true << "The quick brown fox jumps over the lazy dog."
                                                      << "quick brown fox jumps over the" << false;
    QTest::newRow("selection: a word, off") << false << true << "The quick brown fox jumps over the lazy dog."
                                            << "brown" << false;
    // `english` is false here, so the direction is Vietnamese to English and the request uses
    // sl=vi&tl=en.
    QTest::newRow("Vietnamese word") << true << false << QString::fromUtf8("nhà") << "" << true;
    QTest::newRow("Vietnamese word, off") << false << false << QString::fromUtf8("nhà") << "" << false;
    // These are five space-separated Vietnamese syllables, counted as five words just like the
    // English row.
    QTest::newRow("Vietnamese 5 words") << true << false << vietnameseFive << "" << true;
    // Adding " Anh" makes six words, so this row does not ask for an entry.
    QTest::newRow("Vietnamese 6 words") << true << false << vietnameseFive + QString::fromUtf8(" Anh") << "" << false;
    QTest::newRow("Vietnamese selection")
        << true << false << QString::fromUtf8("Tôi sống trong một ngôi nhà nhỏ ở Hà Nội.")
        << QString::fromUtf8("ngôi nhà") << true;
    // With the setting off, a full sentence is sent with the translation field alone, like any
    // other text.
    QTest::newRow("sentence, off") << false << true << "The quick brown fox jumps over the lazy dog."
                                   << "" << false;
}

void TestDictionary::request()
{
    QFETCH(bool, dictionary);
    QFETCH(bool, english);
    QFETCH(QString, text);
    QFETCH(QString, selected);
    QFETCH(bool, asks);
    // The reply is a minimal translation, because this test only checks the request line.
    translate(dictionary, english, text, selected, R"([[["x","y"]]])");
    // The request line, byte for byte: the text sent is the selection when
    // there is one (without the blanks at its ends, as always), and the
    // dictionary fields follow "dt=t".
    const QString sent = (selected.isEmpty() ? text : selected).trimmed();
    // This line is also where `english` becomes the sl/tl pair, the same mapping that Direction 0
    // and 1 give in translate().
    const QByteArray languages = english ? "sl=en&tl=vi" : "sl=vi&tl=en";
    // For the row "word" the expected line is "GET
    // /translate_a/single?client=gtx&sl=en&tl=vi&dt=t&dt=bd&dt=md&dt=ex&dt=ss&dt=rm&dt=at&q=hello
    // HTTP/1.1".
    const QByteArray fields = asks ? "dt=t&dt=bd&dt=md&dt=ex&dt=ss&dt=rm&dt=at" : "dt=t";
    // The query text is encoded with the program's own EncodeQueryText, so the comparison checks
    // which text and fields are sent, not how characters are escaped.
    QCOMPARE(TestServer::requestLine(m_server->lastRequest()), "GET /translate_a/single?client=gtx&" + languages + "&"
                                                                   + fields + "&q=" + EncodeQueryText(sent.toUtf8())
                                                                   + " HTTP/1.1");
}

// `shown` is the result pane's text as GetPaneText returns it, with lines joined by "\r\n".
void TestDictionary::pane_data()
{
    QTest::addColumn<bool>("dictionary");
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("shown");

    // Joins UTF-8 lines with CRLF. An empty string in the list becomes the blank line that
    // separates the translation from the entry.
    const auto lines = [](std::initializer_list<const char *> list) {
        QStringList out;
        for (const char *line : list)
            out << QString::fromUtf8(line);
        return out.join(QStringLiteral("\r\n"));
    };
    // The expected layout is: the translation, a blank line, Pronunciation and Other translations,
    // then each part of speech with "word — back-translations" lines, then the Definitions,
    // Examples and Synonyms sections.
    QTest::newRow("English to Vietnamese")
        << true << true << "hello" << QByteArray(replies::HelloToVietnamese)
        << lines({"Xin chào", "", "Pronunciation: həˈlō", "Other translations: Chào", "Interjection",
                  "xin chào — hello, hi", "chào — hello, goodbye", "Noun", "lời chào — greeting, hello",
                  "Definitions:", "Interjection", "1. used as a greeting or to begin a phone conversation.",
                  "    “hello there, Katie!”", "Examples:", "hello there, Katie!", "Synonyms:", "Interjection",
                  "hi, hey, howdy, greetings"});
    // No Pronunciation line is expected here, so that line appears only when the reply gives a
    // pronunciation.
    QTest::newRow("Vietnamese to English")
        << true << false << QString::fromUtf8("nhà") << QByteArray(replies::HouseToEnglish)
        << lines({"House", "", "Other translations: home", "Noun", "house — nhà, căn nhà", "home — nhà, quê nhà",
                  "building — tòa nhà, nhà"});
    // The reply's part-of-speech names (名词, 动词) are shown as they come, because the program does
    // not know them.
    QTest::newRow("recorded reply, a part of speech the program does not know")
        << true << true << "example" << QByteArray(replies::Example)
        << lines({"例子",
                  "",
                  "Pronunciation: iɡˈzampəl",
                  "Other translations: 例, 示例",
                  "名词",
                  "例 — example, case, instance, regulation, precedent, rule",
                  "例子 — example, case, instance",
                  "范例 — example, paradigm, model, exemplification, pattern",
                  "Definitions:",
                  "名词",
                  "1. a thing characteristic of its kind or illustrating a general rule.",
                  "    “it's a good example of how European action can produce results”",
                  "2. a person or thing regarded in terms of their fitness to be imitated or the likelihood of "
                  "their being imitated.",
                  "    “it is vitally important that parents should set an example”",
                  "动词",
                  "1. be illustrated or exemplified.",
                  "    “the extent of Allied naval support is exampled by the navigational specialists provided”",
                  "Examples:",
                  "it's a good example of how European action can produce results",
                  "it is vitally important that parents should set an example",
                  "she followed her brother's example and deserted her family",
                  "Synonyms:",
                  "名词",
                  "specimen, sample, exemplar, exemplification, instance, case, representative case, typical case, "
                  "case in point, illustration",
                  "precedent, lead, guide, model, pattern, blueprint, template, paradigm, exemplar, ideal"});
    // With no translations by part of speech and no "Other translations" line, the entry goes
    // straight from the blank line to Definitions.
    QTest::newRow("recorded reply without translations by part of speech")
        << true << true << "a" << QByteArray(replies::A)
        << lines({"a", "", "Definitions:", "Article",
                  "1. used when referring to someone or something for the first time in a text or conversation.",
                  "    “a man came out of the room”", "2. used to indicate membership of a class of people or things.",
                  "    “he is a lawyer”", "Examples:",
                  "The site takes in 2,000 tons of trash on a typical day, charging an average $30 a ton.", "a hundred",
                  "Synonyms:", "Noun", "axerophthol", "adenine", "angstrom unit, angstrom", "ampere, amp"});
    // With the setting off, even a reply that has dictionary parts shows only the translation.
    QTest::newRow("setting off: the translation alone")
        << false << true << "hello" << QByteArray(replies::HelloToVietnamese) << QString::fromUtf8("Xin chào");
    // The reply carries a full entry, but six words exceed the limit, so only the translation is
    // shown.
    QTest::newRow("6 words: the translation alone")
        << true << true << "one two three four five six" << QByteArray(replies::HelloToVietnamese)
        << QString::fromUtf8("Xin chào");
    // A reply that has only a translation gets no blank line and no headings.
    QTest::newRow("no dictionary parts: the translation alone")
        << true << true << "hello" << QByteArray(R"([[["Xin chào","hello",null,null,10]],null,"en"])")
        << QString::fromUtf8("Xin chào");
    // A line break inside the translation becomes its own paragraph, so the expected text has two
    // translation lines. The part of speech "noun" is shown capitalised as "Noun".
    QTest::newRow("translation of several lines")
        << true << true << "hello" << QByteArray(R"([[["Xin\nchào","hello"]],[["noun",["a"]]]])")
        << lines({"Xin", "chào", "", "Noun", "a"});
    // Every part past the translation has the wrong JSON type. These parts are skipped silently,
    // and pane() also checks that no error is reported.
    QTest::newRow("every part of the wrong type: the translation alone")
        << true << true << "hello"
        << QByteArray(R"([[["Xin chào","hello"],[null,null,null,7]],"bd",1,2,3,{"at":1},5,6,7,8,9,[1],[[2]],[[[3]]]])")
        << QString::fromUtf8("Xin chào");
    // Markup in the reply is text; line breaks and frame marks in its strings
    // do not break the pane's paragraphs.
    QTest::newRow("markup shown as text")
        << true << true << "x"
        << QByteArray(R"([[["y","x"],[null,null,null,"<i>r</i> &amp;"]],)"
                      R"([["<a href=\"http://example.com\">noun</a>",["<img src=\"a.png\">"]]],)"
                      R"(1,2,3,null,5,6,7,8,9,null,null,)"
                      R"([[["&lt;b&gt;one <b>two</b> <B>three</B> <script>x</script>\nfour\r\nfive\ufdd0"]]]])")
        << lines({"y", "", "Pronunciation: <i>r</i> &amp;", "<a href=\"http://example.com\">noun</a>",
                  "<img src=\"a.png\">", "Examples:", "&lt;b&gt;one two three <script>x</script> four  five\uFFFD"});
}

// Each row is translated without a selection, so the whole `text` decides whether an entry is
// asked for.
void TestDictionary::pane()
{
    QFETCH(bool, dictionary);
    QFETCH(bool, english);
    QFETCH(QString, text);
    QFETCH(QByteArray, reply);
    QFETCH(QString, shown);
    translate(dictionary, english, text, QString(), reply);
    // Pane 1 is the result pane, and its plain text must match the row exactly, line breaks
    // included.
    QCOMPARE(m_main->window().GetPaneText(1), shown);
    // One paragraph a line, nothing in the pane but text.
    const QTextDocument *document = m_main->result()->document();
    // Block count = CRLF count + 1. For example, "translation of several lines" has four CRLFs and
    // so must be five paragraphs, which shows that no string broke or merged paragraphs.
    QCOMPARE(document->blockCount(), shown.count(QStringLiteral("\r\n")) + 1);
    // Markup from the reply must end up as text. If any of it were inserted as HTML, the exported
    // document would contain these tags.
    QVERIFY(!document->toHtml().contains(QStringLiteral("<img")));
    QVERIFY(!document->toHtml().contains(QStringLiteral("<a href")));
    // Malformed or odd replies must still produce no error reports through the fixture.
    QVERIFY(m_main->errors.isEmpty());
}

void TestDictionary::boldMarksOnly()
{
    translate(true, true, "example", QString(), replies::Example);
    // This example sentence contains the headword "example", which the check below expects to be
    // the only bold run.
    const QTextBlock example = paragraphWith(QStringLiteral("she followed her brother's"));
    QVERIFY(example.isValid());
    QStringList bold, plain;
    // Each fragment is a run with one character format, so sorting fragments by weight shows
    // exactly which text is bold.
    for (auto it = example.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        (fragment.charFormat().fontWeight() == QFont::Bold ? bold : plain) << fragment.text();
    }
    // Exactly one bold run, the headword, appears in the example sentence.
    QCOMPARE(bold, QStringList{"example"});
    // The plain runs on either side keep their edge spaces, so the bold run is split off at the
    // word's exact boundaries.
    QCOMPARE(plain, (QStringList{"she followed her brother's ", " and deserted her family"}));
    // The translation is written exactly as without the entry: plain runs.
    const QTextBlock first = m_main->result()->document()->begin();
    QCOMPARE(first.text(), QString::fromUtf8("例子"));
    // The translation paragraph is neither bold nor coloured. NoBrush means no foreground was set,
    // so the palette's text colour applies.
    QVERIFY(first.begin().fragment().charFormat().fontWeight() != QFont::Bold);
    QCOMPARE(first.begin().fragment().charFormat().foreground().style(), Qt::NoBrush);
    // Headings stand out, back-translations are quieter.
    const QColor base = m_main->result()->palette().color(QPalette::Base);
    const QTextBlock heading = paragraphWith(QStringLiteral("Examples:"));
    QCOMPARE(heading.begin().fragment().charFormat().fontWeight(), int(QFont::Bold));
    QCOMPARE(heading.begin().fragment().charFormat().foreground().color(), DictionaryView::HeadingColour(base));
    // A sense line has two fragments: the word unstyled, then " — " and the back-translations in
    // the quiet colour.
    const QTextBlock sense = paragraphWith(QString::fromUtf8("例子 — "));
    auto fragments = sense.begin();
    QCOMPARE(fragments.fragment().text(), QString::fromUtf8("例子"));
    QCOMPARE(fragments.fragment().charFormat().foreground().style(), Qt::NoBrush);
    ++fragments;
    QCOMPARE(fragments.fragment().text(), QString::fromUtf8(" — example, case, instance"));
    QCOMPARE(fragments.fragment().charFormat().foreground().color(), DictionaryView::QuietColour(base));
}

void TestDictionary::autoCopyTakesTheTranslation()
{
    // `more` adds AutoCopy=1 to the same [General] section, so the copy happens as the translation
    // completes.
    translate(true, true, "hello", QString(), replies::HelloToVietnamese, "AutoCopy=1\r\n");
    // AutoCopy: the translation alone.
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromUtf8("Xin chào"));
    const QString whole = m_main->window().GetPaneText(1);
    // The pane itself holds the whole entry, beginning with the translation, a blank line and the
    // Pronunciation line.
    QVERIFY(whole.startsWith(QString::fromUtf8("Xin chào\r\n\r\nPronunciation: həˈlō\r\n")));
    // Copy takes the whole pane.
    m_main->click("btnCopy2");
    // The Copy button, unlike the auto copy, takes the pane's full text.
    QCOMPARE(QGuiApplication::clipboard()->text(), whole);
    // So does Save, as text and as HTML (with the entry's formatting).
    testsupport::FileDialogRecorder dialogs;
    dialogs.answer = m_main->path("entry.txt");
    m_main->click("btnSave2");
    const QByteArray text = testsupport::readBytes(dialogs.answer);
    // The text file starts with the bytes FF FE. The rest is read as UTF-16 units, (size - 2) / 2
    // of them, and must equal the pane text.
    QVERIFY(text.startsWith("\xFF\xFE"));
    QCOMPARE(QString::fromUtf16(reinterpret_cast<const char16_t *>(text.constData() + 2), (text.size() - 2) / 2),
             whole);
    dialogs.answer = m_main->path("entry.html");
    // This is the same Save button, but the .html name makes it write HTML, which carries the
    // entry's formatting.
    m_main->click("btnSave2");
    const QString html = QString::fromUtf8(testsupport::readBytes(dialogs.answer));
    QVERIFY(html.contains(QString::fromUtf8("Xin chào")));
    QVERIFY(html.contains(QStringLiteral("Pronunciation:")));
    QVERIFY(html.contains(QString::fromUtf8("greetings")));
    const QColor base = m_main->result()->palette().color(QPalette::Base);
    // The heading is exported as a span with the heading colour and bold weight, its colour given
    // as #rrggbb via name().
    QVERIFY(html.contains(QStringLiteral("color: %1; font-weight: bold\">Pronunciation:</span>")
                              .arg(DictionaryView::HeadingColour(base).name())));
    // The back-translation is exported as a span in the quiet colour that starts with the dash and
    // its leading space.
    QVERIFY(html.contains(
        QStringLiteral("color: %1\"> \u2014 hello, hi</span>").arg(DictionaryView::QuietColour(base).name())));
    // This bold "hello" run is exported with the colour #000000 rather than a colour derived from
    // the palette.
    QVERIFY(html.contains(QStringLiteral("color: #000000; font-weight: bold\">hello</span>")));
}

// The expected text has the same layout as pane_data's rows, with the headings and parts of speech
// in Vietnamese.
void TestDictionary::vietnameseInterface_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("shown");
    QTest::newRow("English to Vietnamese")
        << true << "hello" << QByteArray(replies::HelloToVietnamese)
        << QString::fromUtf8("Xin chào\r\n\r\nPhát âm: həˈlō\r\nCác bản dịch khác: Chào\r\nThán từ\r\n"
                             "xin chào — hello, hi\r\nchào — hello, goodbye\r\nDanh từ\r\nlời chào — greeting, "
                             "hello\r\nĐịnh nghĩa:\r\nThán từ\r\n1. used as a greeting or to begin a phone "
                             "conversation.\r\n    “hello there, Katie!”\r\nVí dụ:\r\nhello there, Katie!\r\n"
                             "Từ đồng nghĩa:\r\nThán từ\r\nhi, hey, howdy, greetings");
    QTest::newRow("Vietnamese to English")
        << false << QString::fromUtf8("nhà") << QByteArray(replies::HouseToEnglish)
        << QString::fromUtf8("House\r\n\r\nCác bản dịch khác: home\r\nDanh từ\r\nhouse — nhà, căn nhà\r\n"
                             "home — nhà, quê nhà\r\nbuilding — tòa nhà, nhà");
}

// With the interface in Vietnamese, the headings and the parts of speech are
// Vietnamese whichever language the reply names them in.
void TestDictionary::vietnameseInterface()
{
    QFETCH(bool, english);
    QFETCH(QString, text);
    QFETCH(QByteArray, reply);
    QFETCH(QString, shown);
    // Language files are looked up in the program folder, so that folder is pointed at the
    // fixture's folder and the two .ini files are copied into it.
    TsmlLangRes::SetProgramFolder(m_main->folder());
    // The resources folder is located relative to the LEXORVIA_TEST_DATA environment variable.
    const QString languages =
        qEnvironmentVariable("LEXORVIA_TEST_DATA") + QStringLiteral("/../../resources/languages/");
    for (const char *name : {"English.ini", "Vietnamese.ini"})
        QVERIFY(QFile::copy(languages + QLatin1String(name), m_main->path(QLatin1String(name))));
    // The Dictionary setting is on for both rows. Direction=1 is added only for the
    // Vietnamese-to-English row.
    m_main->start(english ? "[General]\r\nDictionary=1\r\n" : "[General]\r\nDictionary=1\r\nDirection=1\r\n");
    // Chosen in Options, as the user does.
    m_main->withOptions([](TfrmOptions &dialog) {
        auto *list = dialog.findChild<QComboBox *>(QStringLiteral("cmbLang"));
        // The list is searched by its displayed name. The index check fails the test if the
        // Vietnamese file was not found.
        const int index = list->findText(QString::fromUtf8("Tiếng Việt"));
        QVERIFY(index >= 0);
        list->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, which QComboBox emits only on user interaction,
        // so the signal is emitted by hand to run the dialog's handler.
        emit list->activated(index);
    });
    // The language switch changes a process-wide setting, which cleanup() sets back to
    // English.ini.
    QCOMPARE(CurrentLangFileName, QStringLiteral("Vietnamese.ini"));
    m_server->enqueue(Reply::text(reply));
    // This is the fixture's translate, not the helper above, because the window is already started
    // with the chosen language.
    m_main->translate(text);
    QVERIFY(m_main->settled());
    // The whole pane text must match, including the headings and part-of-speech names that the
    // reply gives in English.
    QCOMPARE(m_main->window().GetPaneText(1), shown);
}

// QTEST_MAIN provides main(). The .moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestDictionary)
#include "tst_dictionary.moc"
