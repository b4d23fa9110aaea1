// Translations through the whole window as the user drives it, against the local server.

#include "platform/AnimatedImage.h"
#include "platform/Application.h"
#include "platform/ErrorDisplay.h"
#include "platform/HttpModule.h"
#include "platform/Seam.h"
#include "settings/Params.h"
#include "shell/frm_Main.h"
#include "shell/untCommon.h"
#include "support/Files.h"
#include "support/MainWindowFixture.h"
#include "support/TestServer.h"

#include <QAccessible>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTextEdit>
#include <QtTest>

#include <algorithm>
#include <cstring>
#include <memory>

#include <link.h>
#include <sys/stat.h>

using Reply = TestServer::Reply;
using testsupport::MainWindowFixture;
// Registers Reply as a metatype, so that addColumn<Reply> and QFETCH can carry whole server
// replies through the data-driven rows below.
Q_DECLARE_METATYPE(TestServer::Reply)

// Translations through the whole window, as the user drives it, against the
// local server.
class TestTranslation : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestServer> m_server;
    // Both are rebuilt for every test function by init() and released by cleanup(), so no queued
    // reply, request log, setting or window carries over from one test to the next.
    std::unique_ptr<MainWindowFixture> m_main;

    // Returns the q= field of the last request the server received, still percent-encoded. A GET
    // request is read from its query string and any other request from its body, so one helper
    // serves both GET and POST. It returns an empty string when no field starts with q=.
    QString q() const
    {
        const QByteArray request = m_server->lastRequest();
        const QByteArray line = TestServer::requestLine(request);
        const QByteArray body = TestServer::requestBody(request);
        // For a GET line such as "GET /t?sl=en&q=a+b HTTP/1.1", this keeps what follows the '?'
        // and cuts at the first space, leaving "sl=en&q=a+b".
        const QByteArray fields = line.startsWith("GET") ? line.mid(line.indexOf('?') + 1).split(' ').first() : body;
        for (const QByteArray &field : fields.split('&')) {
            // The first q= field wins and is never decoded, which is why the tests compare encoded
            // forms such as %3F and %0D%0A.
            if (field.startsWith("q="))
                return QString::fromLatin1(field.mid(2));
        }
        return QString();
    }

private slots:
    void init()
    {
        // The server comes first because the fixture is pointed at its base URL. The window itself
        // starts only when a test calls start(), which lets httpsEndToEnd swap the server
        // beforehand.
        m_server = std::make_unique<TestServer>();
        m_main = std::make_unique<MainWindowFixture>();
        m_main->serviceUrl = m_server->baseUrl();
    }
    void cleanup()
    {
        // The window goes before the server, so nothing still in flight outlives the server it
        // talks to.
        m_main.reset();
        m_server.reset();
    }

    void translationShown();
    void stateWhileTranslating();
    void emptyPaneDoesNothing();
    void selectionOnly();
    void twiceQuicklyIsOneRequest();
    void directionChangeInFlight();
    void autoCopy();
    void autoCopyOnlyTranslations_data();
    void autoCopyOnlyTranslations();
    void outcomes_data();
    void outcomes();
    void shortTextFailureShowsBoxFirst_data();
    void shortTextFailureShowsBoxFirst();
    void tricklingReplyEnds();
    void proxyChangeInFlight();
    void closingInFlight();
    void httpsEndToEnd();
    void missingResourceModule();
    void connectionModuleNotLoaded_data();
    void connectionModuleNotLoaded();
};

// Each reply segment pairs a translated part with its source part. The expected pane text is the
// translated parts joined in order, with the segment's "\n" shown as CR LF, which gives the result
// document two blocks. In the request, spaces go out as '+', '?' as %3F and the line break as
// %0D%0A. With default settings the direction is en to vi.
void TestTranslation::translationShown()
{
    TfrmMain &window = m_main->start();
    m_server->enqueue(
        Reply::text(R"([[["Xin chào. ","Hello. "],["Bạn khỏe không?\nTốt.","How are you?\nFine."]],null,"en"])"));
    m_main->translate("Hello. How are you?\nFine.");
    QVERIFY(m_main->settled());
    QCOMPARE(window.GetPaneText(1), QString::fromUtf8("Xin chào. Bạn khỏe không?\r\nTốt."));
    QCOMPARE(m_main->result()->document()->blockCount(), 2);
    QCOMPARE(q(), QStringLiteral("Hello.+How+are+you%3F%0D%0AFine."));
    QVERIFY(TestServer::requestLine(m_server->lastRequest()).contains("sl=en&tl=vi"));
    QVERIFY(m_main->translateButton()->isEnabled());
    QVERIFY(!m_main->loadingImage()->movie());
    QCOMPARE(QApplication::focusWidget(), m_main->result());
    QVERIFY(m_main->errors.isEmpty());
    QVERIFY(m_main->boxes.isEmpty());
    QCOMPARE(QGuiApplication::clipboard()->text(), QString()); // AutoCopy is off
}

// Direction=1 reverses the languages to sl=vi&tl=en. The 300 ms delay keeps the request open, so
// the in-between state can be checked right after translate() returns.
void TestTranslation::stateWhileTranslating()
{
    m_main->start("[General]\r\nDirection=1\r\n");
    Reply slow = Reply::text("[[[\"Hello\"]]]");
    slow.delayMs = 300;
    m_server->enqueue(slow);
    m_main->translate(QString::fromUtf8("Xin chào"));
    QCOMPARE(m_main->window().GetPaneText(1), QStringLiteral("Translation, please wait ..."));
    QVERIFY(!m_main->translateButton()->isEnabled());
    QLabel *image = m_main->loadingImage();
    QVERIFY(image->isVisible());
    QVERIFY(image->movie());
    QCOMPARE(image->movie()->state(), QMovie::Running);
    // A screen reader finds the picture, named, while it plays, and skips it
    // once it is empty.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(image);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Translating"));
    QVERIFY(!accessible->state().invisible);
    // The panes stay usable meanwhile.
    QTest::keyClicks(m_main->source(), "!");
    QVERIFY(m_main->settled());
    QCOMPARE(m_main->window().GetPaneText(1), QStringLiteral("Hello"));
    QVERIFY(TestServer::requestLine(m_server->lastRequest()).contains("sl=vi&tl=en"));
    // When the request ends, the label stays on screen but loses its movie, and its accessible
    // state turns invisible.
    QVERIFY(image->isVisible());
    QVERIFY(!image->movie());
    QVERIFY(accessible->state().invisible);
}

// Spaces, CR LF and a tab count as an empty pane, so no request is sent and the earlier result
// stays. The short wait gives any queued work time to run, so that a request count of zero means
// something.
void TestTranslation::emptyPaneDoesNothing()
{
    TfrmMain &window = m_main->start();
    window.SetPaneText(1, "earlier result");
    m_main->translate(" \r\n\t ");
    QTest::qWait(50);
    QVERIFY(!window.translating());
    QCOMPARE(window.GetPaneText(1), QStringLiteral("earlier result"));
    QCOMPARE(m_server->requests().size(), 0);
    QVERIFY(m_main->translateButton()->isEnabled());
}

// In the document the line break counts as one position. The selection from 6 to 17 is therefore
// 11 characters: 4 of "line", the break, and 6 of "second". Only the selection is sent.
void TestTranslation::selectionOnly()
{
    TfrmMain &window = m_main->start();
    window.SetPaneText(0, "first line\r\nsecond line");
    QTextCursor cursor = m_main->source()->textCursor();
    cursor.setPosition(6);
    cursor.setPosition(17, QTextCursor::KeepAnchor); // "line" CR LF "second"
    m_main->source()->setTextCursor(cursor);
    QTest::mouseClick(m_main->translateButton(), Qt::LeftButton);
    QVERIFY(m_main->settled());
    QCOMPARE(q(), QStringLiteral("line%0D%0Asecond"));
}

// The reply is delayed so the button is still disabled for the second click, which
// QAbstractButton::click ignores. The Return key is also ignored while translating. The extra 100
// ms after settling lets any late second request arrive before the count is checked.
void TestTranslation::twiceQuicklyIsOneRequest()
{
    m_main->start();
    Reply slow = Reply::text("[[[\"một\"]]]");
    slow.delayMs = 200;
    m_server->enqueue(slow);
    m_main->translate("one");
    QMetaObject::invokeMethod(m_main->translateButton(), "click"); // disabled: ignored
    QTest::keyClick(&m_main->window(), Qt::Key_Return);
    QVERIFY(m_main->settled());
    QTest::qWait(100);
    QCOMPARE(m_server->requests().size(), 1);
    QCOMPARE(m_main->window().GetPaneText(1), QString::fromUtf8("một"));
}

// Waiting for the request makes sure it left with the old direction. The radio click then changes
// Settings.Direction at once, but the request already under way keeps sl=en&tl=vi and its result
// is still shown.
void TestTranslation::directionChangeInFlight()
{
    m_main->start();
    Reply slow = Reply::text("[[[\"xin chào\"]]]");
    slow.delayMs = 300;
    m_server->enqueue(slow);
    m_main->translate("hello");
    QVERIFY(m_server->waitForRequests(1));
    QTest::mouseClick(m_main->child<QRadioButton>("rbChnToEng"), Qt::LeftButton);
    QCOMPARE(Settings.Direction, 1);
    QVERIFY(m_main->settled());
    QVERIFY(TestServer::requestLine(m_server->lastRequest()).contains("sl=en&tl=vi"));
    QCOMPARE(m_main->window().GetPaneText(1), QStringLiteral("xin chào"));
}

// With AutoCopy the translation lands on the clipboard. Sending WindowActivate stands for the user
// coming back. With AutoPaste on, the source pane keeps "the cat", because the clipboard holds the
// window's own last result.
void TestTranslation::autoCopy()
{
    TfrmMain &window = m_main->start("[General]\r\nAutoCopy=1\r\nAutoPaste=1\r\n");
    m_server->enqueue(Reply::text("[[[\"con mèo\"]]]"));
    m_main->translate("the cat");
    QVERIFY(m_main->settled());
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("con mèo"));

    // Coming back to the window does not paste the translation back.
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&window, &activate);
    QTest::qWait(30);
    QCOMPARE(window.GetPaneText(0), QStringLiteral("the cat"));
    QVERIFY(!m_main->pastesOnComingBack(QStringLiteral("con mèo")));
}

// Long rows use 2500 characters, the same length that the outcomes rows name as POST requests. The
// clipboard column is the text expected on it afterwards.
void TestTranslation::autoCopyOnlyTranslations_data()
{
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<bool>("longText");
    QTest::addColumn<QString>("clipboard"); // afterwards
    const QString kept = QStringLiteral("PRECIOUS clipboard");
    QTest::newRow("short text, 429") << Reply(429, "Too Many Requests") << false << kept;
    QTest::newRow("long text, 403") << Reply(403, "Forbidden") << true << kept;
    QTest::newRow("HTML page") << Reply::text("<html>busy</html>", "text/html") << false << kept;
    // An empty segment list counts as a translation, so the clipboard is overwritten with an empty
    // string.
    QTest::newRow("empty segment list") << Reply::text("[[],null,\"en\"]") << false << "";
    QTest::newRow("translation") << Reply::text("[[[\"con chó\"]]]") << false << "con chó";
}

void TestTranslation::autoCopyOnlyTranslations()
{
    // A failure shows its message in the result pane and leaves the clipboard
    // and the last result alone; a reply understood is copied, even empty.
    QFETCH(Reply, reply);
    QFETCH(bool, longText);
    QFETCH(QString, clipboard);
    // Client=gtx is set so that a refusal is final.
    TfrmMain &window = m_main->start("[General]\r\nAutoCopy=1\r\n[Connection]\r\nClient=gtx\r\n");
    // The clipboard is seeded first, so that a failure can be told apart from a copy by whether
    // this text survives.
    QGuiApplication::clipboard()->setText("PRECIOUS clipboard");
    m_server->enqueue(reply);
    m_main->translate(longText ? QString(2500, u'w') : QStringLiteral("the dog"));
    QVERIFY(m_main->settled());
    QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
    // The translation copied is the last result, which coming back does not
    // paste; a failure's message is none.
    const bool copied = clipboard != "PRECIOUS clipboard";
    const QString shown = window.GetPaneText(1);
    QCOMPARE(m_main->pastesOnComingBack(copied ? clipboard : shown), !copied);
}

// Only exact status reasons map to their own messages. A trailing space after "Forbidden", a
// reset, a redirect that is not followed, HTML, invalid UTF-8 and a JSON object all fall to the
// generic parse failure. A leading byte-order mark is skipped, and a body reading "Connection
// Closed Gracefully." is reported like a closed connection.
void TestTranslation::outcomes_data()
{
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<bool>("longText");
    QTest::addColumn<QString>("shown");

    const QString parseFailure = "ERROR: Failed to parse translation results.";
    Reply early = Reply::text("[[[\"cut short\"]]]");
    early.behaviour = Reply::CloseEarly;
    QTest::newRow("POST closed early") << early << true << "Internet Connection Closed.";
    // Raw headers with no blank line, and the connection closed, so the reply ends before its head
    // is complete.
    Reply cutInHead;
    cutInHead.raw = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n";
    cutInHead.closeConnection = true;
    QTest::newRow("POST closed during the headers") << cutInHead << true << "Internet Connection Closed.";
    QTest::newRow("POST 403 with a trailing space") << Reply(403, "Forbidden ") << true << parseFailure;
    QTest::newRow("POST 403") << Reply(403, "Forbidden") << true
                              << "Translate Engine disabled, Please try again later.";
    QTest::newRow("POST 429") << Reply(429, "Too Many Requests") << true
                              << "Too many requests, Please try again later.";
    QTest::newRow("POST reset") << Reply::withBehaviour(Reply::Reset) << true << parseFailure;
    QTest::newRow("POST redirect") << Reply(301, "Moved Permanently").header("Location", "https://x.example/") << true
                                   << parseFailure;
    QTest::newRow("HTML page") << Reply::text("<html><body>captcha</body></html>", "text/html") << false
                               << parseFailure;
    QTest::newRow("invalid UTF-8") << Reply::text("[[[\"ch\xC3\"]]]") << false << parseFailure;
    QTest::newRow("JSON object") << Reply::text("{\"a\":1}") << false << parseFailure;
    QTest::newRow("empty segment list") << Reply::text("[[],null,\"en\"]") << false << "";
    QTest::newRow("failure text as a body")
        << Reply::text("Connection Closed Gracefully.") << false << "Internet Connection Closed.";
    QTest::newRow("byte-order mark") << Reply::text("\xEF\xBB\xBF[[[\"ok\"]]]") << false << "ok";
}

// The short rows here all arrive with a 200 status, which is why no message box is expected.
// Short-text refusals that do raise a box are checked in shortTextFailureShowsBoxFirst.
void TestTranslation::outcomes()
{
    QFETCH(Reply, reply);
    QFETCH(bool, longText);
    QFETCH(QString, shown);
    // One client value: a refusal is the outcome, with no other value to try.
    m_main->start("[Connection]\r\nClient=gtx\r\n");
    m_server->enqueue(reply);
    m_main->translate(longText ? QString(2500, u'w') : QStringLiteral("short"));
    QVERIFY(m_main->settled());
    QCOMPARE(m_main->window().GetPaneText(1), shown);
    QVERIFY(m_main->boxes.isEmpty());
    QVERIFY(m_main->translateButton()->isEnabled());
    QVERIFY(m_main->errors.isEmpty());
}

// The box column is the text expected in the message box: the status line exactly as sent
// (trailing space included) or the transport message.
void TestTranslation::shortTextFailureShowsBoxFirst_data()
{
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QString>("box");
    QTest::newRow("403") << Reply(403, "Forbidden") << "HTTP/1.1 403 Forbidden";
    QTest::newRow("403 with a trailing space") << Reply(403, "Forbidden ") << "HTTP/1.1 403 Forbidden ";
    Reply cutInHead;
    cutInHead.raw = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n";
    cutInHead.closeConnection = true;
    QTest::newRow("closed during the headers") << cutInHead << "Connection Closed Gracefully.";
    Reply flood;
    flood.raw = "HTTP/1.1 200 OK\r\n";
    // Headers of 50 'b' characters each are added until the head reaches 300 KiB. The reply then
    // ends with a valid Content-Length of 2 and body "[]", so its only fault is the size of its
    // head.
    for (int i = 0; flood.raw.size() < 300 * 1024; ++i)
        flood.raw += "X-Flood-" + QByteArray::number(i) + ": " + QByteArray(50, 'b') + "\r\n";
    flood.raw += "Content-Length: 2\r\n\r\n[]";
    QTest::newRow("header flood") << flood << "Reply headers too large.";
}

// For short text, a failure first appears as one message box, and only then does the pane get the
// generic parse-failure text.
void TestTranslation::shortTextFailureShowsBoxFirst()
{
    QFETCH(Reply, reply);
    QFETCH(QString, box);
    m_main->start("[Connection]\r\nClient=gtx\r\n"); // a refusal is the outcome
    m_server->enqueue(reply);
    m_main->translate("short");
    QVERIFY(m_main->settled());
    QCOMPARE(m_main->boxes, (QList<QPair<QString, int>>{{box, 2}}));
    QCOMPARE(m_main->window().GetPaneText(1), QStringLiteral("ERROR: Failed to parse translation results."));
}

// The body is 6400 bytes sent 64 at a time every 100 ms, which is 100 drips or about 10 s. That is
// far past the 2000 ms total limit, so the timeout message must appear. settled(8000) allows more
// than the limit but less than the whole drip.
void TestTranslation::tricklingReplyEnds()
{
    // A reply that keeps dripping in, a byte at a time well within the idle
    // limit, still ends within the request's total limit.
    TfrmMain &window = m_main->start();
    window.HTTP().setTotalTimeout(2000);
    Reply drip = Reply::text(QByteArray(64 * 100, 'x'));
    drip.trickleBytes = 64;
    drip.trickleIntervalMs = 100;
    m_server->enqueue(drip);
    m_main->translate(QString(2500, u'w'));
    QVERIFY(m_main->settled(8000));
    QCOMPARE(window.GetPaneText(1), QStringLiteral("Connection timed out. ( Blocked? )"));
    QVERIFY(m_main->translateButton()->isEnabled());
    QVERIFY(m_main->boxes.isEmpty());
}

// Proxy settings changed mid-request do not touch the request already under way, which still ends
// with its direct reply.
void TestTranslation::proxyChangeInFlight()
{
    TfrmMain &window = m_main->start();
    Reply slow = Reply::text("[[[\"vẫn trực tiếp\"]]]");
    slow.delayMs = 300;
    m_server->enqueue(slow);
    m_main->translate("still direct");
    QVERIFY(m_server->waitForRequests(1));
    // The user applies a proxy that does not exist while the request is under way.
    window.HTTP().setProxyServer("127.0.0.1");
    window.HTTP().setProxyPort(9);
    QVERIFY(m_main->settled());
    QCOMPARE(window.GetPaneText(1), QString::fromUtf8("vẫn trực tiếp"));

    // The next request goes through it, and fails.
    m_main->translate(QString(2100, u'p'));
    QVERIFY(m_main->settled());
    QCOMPARE(window.GetPaneText(1), QStringLiteral("ERROR: Failed to parse translation results."));
    QCOMPARE(m_server->requests().size(), 1);
}

// The Stall reply never answers, so closing must not wait for it. It must return within 1 s, and
// the 50 ms wait then shows that no late error reaches the closed window.
void TestTranslation::closingInFlight()
{
    m_main->start();
    m_server->setDefaultReply(Reply::withBehaviour(Reply::Stall));
    m_main->translate("never answered");
    QVERIFY(m_server->waitForRequests(1));
    QElapsedTimer timer;
    timer.start();
    m_main->close();
    QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
    QTest::qWait(50); // nothing arrives for the window that is gone
    QVERIFY(m_main->errors.isEmpty());

    // Closed while the worker's message box is open: the box goes too.
    MessageBoxes::setSink({});
    m_main->start();
    m_server->setDefaultReply(Reply(403, "Forbidden"));
    m_main->translate("boxed");
    QTRY_VERIFY(QApplication::topLevelWidgets().size() > 1 && m_main->window().translating());
    QTest::qWait(50);
    timer.restart();
    m_main->close();
    QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
    QTRY_VERIFY(std::none_of(QApplication::topLevelWidgets().cbegin(), QApplication::topLevelWidgets().cend(),
                             [](QWidget *w) { return w->isVisible(); }));
}

// The server is replaced before start(), so the window uses the HTTPS URL. The CA file is set
// after start() but before translating, so that the test server's certificate is accepted.
void TestTranslation::httpsEndToEnd()
{
    m_server = std::make_unique<TestServer>(TestServer::Mode::Https);
    m_main->serviceUrl = m_server->baseUrl();
    m_server->enqueue(Reply::text("[[[\"bảo mật\"]]]"));
    TfrmMain &window = m_main->start();
    window.HTTP().setCaFile(TestServer::dataFile("ca.pem"));
    m_main->translate("secure");
    QVERIFY(m_main->settled());
    QCOMPARE(window.GetPaneText(1), QString::fromUtf8("bảo mật"));
}

// The seam swaps the animation module path only for this one translate. Loading fails before any
// request: one error is reported, the waiting text stays in the pane, and the button is enabled
// again. When the scope ends the path is restored, so the second half works.
void TestTranslation::missingResourceModule()
{
    TfrmMain &window = m_main->start();
    window.SetPaneText(1, "before");
    {
        ScopedSeam noModule(&AnimatedImage::setModulePath, m_main->path("MorvaneSys.DLL"));
        m_main->translate("hello");
    }
    QCOMPARE(m_main->errors, QStringList{"Resource LOADING not found"});
    QVERIFY(!window.translating());
    QVERIFY(m_main->translateButton()->isEnabled());
    QCOMPARE(window.GetPaneText(1), QStringLiteral("Translation, please wait ..."));
    QTest::qWait(50);
    QCOMPARE(m_server->requests().size(), 0);

    // With the module back, Translate works again.
    m_server->enqueue(Reply::text("[[[\"xin chào\"]]]"));
    m_main->translate("hello");
    QVERIFY(m_main->settled());
    QCOMPARE(window.GetPaneText(1), QStringLiteral("xin chào"));
}

// Each row names what is placed at the module path and the reason expected after "Cannot load
// <path>: ".
void TestTranslation::connectionModuleNotLoaded_data()
{
    QTest::addColumn<QString>("module"); // what stands where the module is looked for
    QTest::addColumn<QString>("reason");

    QTest::newRow("missing") << "missing"
                             << "cannot open shared object file: No such file or directory";
    QTest::newRow("no shared object") << "text"
                                      << "invalid ELF header";
    // A real shared object without the entry point: the resource module.
    QTest::newRow("no entry point") << "resource module"
                                    << "it has no function LexorviaHttpConnection";
    // Its entry calls a function that nothing defines.
    QTest::newRow("undefined symbol") << "unresolved"
                                      << "undefined symbol: lexorvia_defined_nowhere";
    // The real module cut in the middle of what the loader maps from it.
    QTest::newRow("truncated") << "truncated"
                               << "File truncated (its loadable segments reach past its end)";
    // Cut inside its last loadable segment, after the end of every other.
    QTest::newRow("truncated in its last segment") << "truncated last"
                                                   << "File truncated (its loadable segments reach past its end)";
    // The ELF magic and then random bytes, of either class: the loader itself
    // would say of some that they do not exist.
    const QString invalid = "Not a valid module (its ELF header is not that of a shared object for this system)";
    // In the first row the class byte stays random; in the other two it is forced to 64-bit and
    // then 32-bit.
    QTest::newRow("ELF magic, random bytes") << "random" << invalid;
    QTest::newRow("ELF magic, 64-bit class, random bytes") << "random 64" << invalid;
    QTest::newRow("ELF magic, 32-bit class, random bytes") << "random 32" << invalid;
    QTest::newRow("FIFO") << "fifo"
                          << "Not a regular file";
}

namespace {

// The ends of the loadable segments of the ELF file `bytes`, in the order of
// its program headers (none when it has none, or they lie outside it).
QList<quint64> loadableEnds(const QByteArray &bytes)
{
    // ElfW picks the header layout of the test's own word size, so only files of that class are
    // read correctly. A file shorter than the ELF header gives an empty list.
    ElfW(Ehdr) header = {};
    if (bytes.size() < qsizetype(sizeof header))
        return {};
    std::memcpy(&header, bytes.constData(), sizeof header);
    QList<quint64> ends;
    for (int i = 0; i < header.e_phnum; ++i) {
        ElfW(Phdr) segment = {};
        // The program headers sit back to back from e_phoff. With the 64-bit header's e_phoff of
        // 64 and 56-byte entries, the third is at 64 + 2×56 = 176.
        const quint64 at = header.e_phoff + quint64(i) * sizeof segment;
        // One header running past the end empties the whole result, rather than returning a
        // partial list.
        if (at + sizeof segment > quint64(bytes.size()))
            return {};
        std::memcpy(&segment, bytes.constData() + at, sizeof segment);
        // A segment ends in the file at p_offset + p_filesz. For example, offset 0x1000 plus size
        // 0x200 gives 0x1200.
        if (segment.p_type == PT_LOAD)
            ends << segment.p_offset + segment.p_filesz;
    }
    return ends;
}

} // namespace

// Each row puts something at the module path, or points the path at an existing file. The
// "missing" row leaves the fixture path with nothing there.
void TestTranslation::connectionModuleNotLoaded()
{
    QFETCH(QString, module);
    QFETCH(QString, reason);
    TfrmMain &window = m_main->start();
    const QString besideTest = QCoreApplication::applicationDirPath();
    QString path = m_main->path("lexorvia-http.so");
    if (module == "text") {
        QVERIFY(testsupport::writeBytes(path, QByteArray("not a module\n").repeated(20)));
    } else if (module == "resource module") {
        path = besideTest + QStringLiteral("/MorvaneSys.DLL");
    } else if (module == "unresolved") {
        path = QStringLiteral(LEXORVIA_UNRESOLVED_MODULE);
    } else if (module.startsWith("truncated")) {
        QFile real(besideTest + QStringLiteral("/lexorvia-http.so"));
        QVERIFY(real.open(QIODevice::ReadOnly));
        const QByteArray bytes = real.readAll();
        QList<quint64> ends = loadableEnds(bytes);
        // At least two loadable segments are needed, so that the "truncated last" row has another
        // segment to keep whole.
        QVERIFY(ends.size() >= 2);
        const quint64 end = *std::max_element(ends.cbegin(), ends.cend());
        // The cut falls halfway to the furthest segment end. With ends {0x800, 0x3000} the file is
        // cut at 0x1800.
        quint64 cut = end / 2;
        if (module == "truncated last") {
            ends.removeOne(end);
            const quint64 others = *std::max_element(ends.cbegin(), ends.cend());
            QVERIFY(others < end - 1);
            // With the same ends, others is 0x800 and the cut is 0x800 + (0x3000 − 0x800)/2 =
            // 0x1C00. Every other segment stays whole and only the last one is cut. The check
            // above keeps the cut strictly between the two ends.
            cut = others + (end - others) / 2;
        }
        QVERIFY(testsupport::writeBytes(path, bytes.left(qsizetype(cut))));
    } else if (module.startsWith("random")) {
        // The fixed seed gives the same bytes on every run, so the expected reason stays stable.
        QRandomGenerator random(20261213);
        QByteArray bytes(4096, Qt::Uninitialized);
        // Fills 4096/4 = 1024 words, so every byte is set before the first four are replaced with
        // the ELF magic.
        random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
        bytes.replace(0, 4,
                      "\x7f"
                      "ELF");
        // EI_CLASS is the ELF identification byte that states 32-bit or 64-bit.
        if (module == "random 64")
            bytes[EI_CLASS] = char(ELFCLASS64);
        else if (module == "random 32")
            bytes[EI_CLASS] = char(ELFCLASS32);
        QVERIFY(testsupport::writeBytes(path, bytes));
    } else if (module == "fifo") {
        // The FIFO is created at the module path itself, and the loader must turn it down as not a
        // regular file.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    }
    // setPath returns the path it replaced. That path is restored right after the call, and the
    // checks that follow show the load failure was already complete when translate() returned.
    const QString previous = HttpModule::setPath(path);
    m_main->translate("hello");
    HttpModule::setPath(previous);
    // The pane shows the path tried and the reason, while the source text stays untouched.
    QCOMPARE(window.GetPaneText(1), QStringLiteral("Cannot load %1: %2").arg(path, reason));
    QCOMPARE(window.GetPaneText(0), QStringLiteral("hello"));
    QVERIFY(!window.translating());
    QVERIFY(m_main->translateButton()->isEnabled());
    QVERIFY(!m_main->loadingImage()->movie());
    QVERIFY(m_main->errors.isEmpty());
    QVERIFY(m_main->boxes.isEmpty());
    QTest::qWait(50);
    // The load failed before any request was made, so the server saw none even after a wait.
    QCOMPARE(m_server->requests().size(), 0);

    // With the module in its place, Translate works again.
    m_server->enqueue(Reply::text("[[[\"xin chào\"]]]"));
    m_main->translate("hello");
    QVERIFY(m_main->settled());
    QCOMPARE(window.GetPaneText(1), QStringLiteral("xin chào"));
}

// The Application is built before the test object so that its widgets have an application, and
// qExec then runs every private slot in declaration order.
int main(int argc, char **argv)
{
    Application app(argc, argv);
    TestTranslation test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_translation.moc"
