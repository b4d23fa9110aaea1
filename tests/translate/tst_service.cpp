// A service that refuses clients and blocks quick senders: client fallback, spacing, going on after a stop.

#include "platform/Application.h"
#include "platform/HttpModule.h"
#include "settings/Params.h"
#include "shell/frm_Main.h"
#include "support/MainWindowFixture.h"
#include "support/TestServer.h"
#include "translate/TextCutting.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QtTest>

#include <memory>

using Reply = TestServer::Reply;
using testsupport::MainWindowFixture;
Q_DECLARE_METATYPE(TestServer::Reply)

namespace {

using Answers = QMap<int, Reply>;

// The service as these tests need it: a text comes back as itself, so the
// result pane shows the source again exactly when every piece arrived whole
// and in order; `answers` answers given requests (by number, from 0) instead.
// Refused client values get the service's block page first (the server sees
// to that).
TestServer::Responder echo(const Answers &answers = {})
{
    return [answers](const QByteArray &request, int index) {
        if (answers.contains(index))
            return answers.value(index);
        const QString text = TestServer::queryText(request);
        const QJsonArray reply{QJsonArray{QJsonArray{text, text}}, QJsonValue(), QStringLiteral("en")};
        return Reply::text(QJsonDocument(reply).toJson(QJsonDocument::Compact));
    };
}

// `count` paragraphs of `length` characters, each of its own words, CR LF
// between them.
QString paragraphs(int count, int length)
{
    QStringList list;
    for (int i = 0; i < count; ++i) {
        QString paragraph = QStringLiteral("Paragraph %1 says").arg(i + 1);
        while (paragraph.size() < length)
            paragraph += QStringLiteral(" word");
        paragraph.truncate(length - 1);
        list << paragraph + QLatin1Char('.');
    }
    return list.join(QStringLiteral("\r\n"));
}

} // namespace

// What a service that refuses clients and blocks quick senders meets: the
// client values and the fallback between them, the spacing of pieces, the
// pieces shown as they arrive, and going on after a text stopped early.
class TestService : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<MainWindowFixture> m_main;

    // The client value of each request that arrived, in order.
    QList<QByteArray> clientsSent() const
    {
        QList<QByteArray> clients;
        for (const QByteArray &request : m_server->requests())
            clients << TestServer::fieldValue(request, "client");
        return clients;
    }
    QStringList textsSent() const
    {
        QStringList texts;
        for (const QByteArray &request : m_server->requests())
            texts << TestServer::queryText(request);
        return texts;
    }
    QStringList boxTexts() const
    {
        QStringList texts;
        for (const auto &box : std::as_const(m_main->boxes))
            texts << box.first;
        return texts;
    }
    void pressTranslate() { QTest::mouseClick(m_main->translateButton(), Qt::LeftButton); }

private slots:
    void init()
    {
        m_server = std::make_unique<TestServer>();
        m_server->setResponder(echo());
        m_main = std::make_unique<MainWindowFixture>();
        m_main->serviceUrl = m_server->baseUrl();
    }
    void cleanup()
    {
        m_main.reset();
        m_server.reset();
    }

    void refusedClientGivesWay_data();
    void refusedClientGivesWay();
    void everyClientRefused_data();
    void everyClientRefused();
    void otherFailuresDoNotSwitch_data();
    void otherFailuresDoNotSwitch();
    void piecesSpaced_data();
    void piecesSpaced();
    void escDuringTheWait();
    void goingOnAfterEscKeepsTheSpacing();
    void progressInSight();
    void copyLeavesTheWaitLine();
    void onePieceKeepsNothing_data();
    void onePieceKeepsNothing();
    void goingOnSurvivesAMissingModule();
    void longStatusLine_data();
    void longStatusLine();
    void longModulePath();
    void closingDuringTheWait();
    void piecesShownAsTheyArrive();
    void goesOnWhereItStopped_data();
    void goesOnWhereItStopped();
    void anyChangeStartsAfresh_data();
    void anyChangeStartsAfresh();
    void messageFollowsLastParagraph_data();
    void messageFollowsLastParagraph();
};

void TestService::refusedClientGivesWay_data()
{
    QTest::addColumn<QByteArray>("clientSetting"); // empty: none
    QTest::addColumn<QList<QByteArray>>("refused");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("longText");            // POST
    QTest::addColumn<QList<QByteArray>>("first");  // the values of the first Translate's requests
    QTest::addColumn<QList<QByteArray>>("second"); // and of the next one's

    using L = QList<QByteArray>;
    QTest::newRow("none refused") << QByteArray() << L{} << 429 << false << L{"gtx"} << L{"gtx"};
    QTest::newRow("gtx refused (GET)") << QByteArray() << L{"gtx"} << 429 << false << L{"gtx", "dict-chrome-ex"}
                                       << L{"dict-chrome-ex"};
    QTest::newRow("gtx refused (POST)") << QByteArray() << L{"gtx"} << 429 << true << L{"gtx", "dict-chrome-ex"}
                                        << L{"dict-chrome-ex"};
    QTest::newRow("two refused") << QByteArray() << L{"gtx", "dict-chrome-ex"} << 429 << false
                                 << L{"gtx", "dict-chrome-ex", "at"} << L{"at"};
    QTest::newRow("403 likewise") << QByteArray() << L{"gtx"} << 403 << true << L{"gtx", "dict-chrome-ex"}
                                  << L{"dict-chrome-ex"};
    QTest::newRow("a list of the user's")
        << QByteArray("at , gtx") << L{"at"} << 429 << false << L{"at", "gtx"} << L{"gtx"};
}

void TestService::refusedClientGivesWay()
{
    // A refusal that a later value gets past shows nothing; the value that
    // worked goes first from then on.
    QFETCH(QByteArray, clientSetting);
    QFETCH(QList<QByteArray>, refused);
    QFETCH(int, status);
    QFETCH(bool, longText);
    QFETCH(QList<QByteArray>, first);
    QFETCH(QList<QByteArray>, second);
    QByteArray settings = "[General]\r\nAutoCopy=1\r\n";
    if (!clientSetting.isEmpty())
        settings += "[Connection]\r\nClient=" + clientSetting + "\r\n";
    TfrmMain &window = m_main->start(settings);
    m_server->refuseClients(refused, status);
    const QString text = longText ? paragraphs(1, 2500) : QStringLiteral("hello");
    m_main->translate(text);
    QVERIFY(m_main->settled());
    QCOMPARE(clientsSent(), first);
    QCOMPARE(window.GetPaneText(1), text);
    QCOMPARE(QGuiApplication::clipboard()->text(), text);
    QCOMPARE(boxTexts(), QStringList());
    QCOMPARE(m_main->errors, QStringList());
    // Every request of the piece carried the same text, as the first did.
    QCOMPARE(textsSent(), QStringList(first.size(), text));

    m_server->clear();
    m_main->translate(QStringLiteral("again"));
    QVERIFY(m_main->settled());
    QCOMPARE(clientsSent(), second);
    QCOMPARE(window.GetPaneText(1), QStringLiteral("again"));
}

void TestService::everyClientRefused_data()
{
    QTest::addColumn<QByteArray>("clientSetting"); // empty: none
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("longText");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QList<QByteArray>>("sent"); // the values of the requests
    const QString parseFailure = "ERROR: Failed to parse translation results.";
    const QList<QByteArray> defaults{"gtx", "dict-chrome-ex", "at"};
    const QByteArray none;
    // As a refusal always showed: a GET's box, then what arrived (nothing);
    // a POST's message.
    QTest::newRow("429, GET") << none << 429 << false << parseFailure << QStringList{"HTTP/1.1 429 Too Many Requests"}
                              << defaults;
    QTest::newRow("403, GET") << none << 403 << false << parseFailure << QStringList{"HTTP/1.1 403 Forbidden"}
                              << defaults;
    QTest::newRow("429, POST") << none << 429 << true << "Too many requests, Please try again later." << QStringList()
                               << defaults;
    QTest::newRow("403, POST") << none << 403 << true << "Translate Engine disabled, Please try again later."
                               << QStringList() << defaults;
    // Retries are not spaced: a list of twelve values is eight requests, no
    // burst of twelve.
    QList<QByteArray> twelve;
    for (int i = 1; i <= 12; ++i)
        twelve << "c" + QByteArray::number(i);
    QTest::newRow("twelve values: the first eight tried")
        << twelve.join(',') << 429 << true << "Too many requests, Please try again later." << QStringList()
        << twelve.mid(0, 8);
}

void TestService::everyClientRefused()
{
    QFETCH(QByteArray, clientSetting);
    QFETCH(int, status);
    QFETCH(bool, longText);
    QFETCH(QString, shown);
    QFETCH(QStringList, boxes);
    QFETCH(QList<QByteArray>, sent);
    QByteArray settings = "[General]\r\nAutoCopy=1\r\n";
    if (!clientSetting.isEmpty())
        settings += "[Connection]\r\nClient=" + clientSetting + "\r\n";
    TfrmMain &window = m_main->start(settings);
    QList<QByteArray> refused{"gtx", "dict-chrome-ex", "at"};
    if (!clientSetting.isEmpty())
        refused = clientSetting.split(',');
    m_server->refuseClients(refused, status);
    QGuiApplication::clipboard()->setText("PRECIOUS clipboard");
    m_main->translate(longText ? paragraphs(1, 2500) : QStringLiteral("hello"));
    QVERIFY(m_main->settled());
    QTest::qWait(100); // time for a request that should not go
    // One request per value, the last refusal's outcome, nothing more.
    QCOMPARE(clientsSent(), sent);
    QCOMPARE(window.GetPaneText(1), shown);
    QCOMPARE(boxTexts(), boxes);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("PRECIOUS clipboard"));
    QVERIFY(m_main->idle());
    // What the pane shows is not the window's last result: coming back pastes it.
    QVERIFY(m_main->pastesOnComingBack(shown));
}

void TestService::otherFailuresDoNotSwitch_data()
{
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QString>("shown");
    const QString parseFailure = "ERROR: Failed to parse translation results.";
    QTest::newRow("a page with status 200") << Reply::text("<html>busy</html>", "text/html") << parseFailure;
    QTest::newRow("closed early") << [] {
        Reply r = Reply::text("[[[\"cut short\"]]]");
        r.behaviour = Reply::CloseEarly;
        return r;
    }() << "Internet Connection Closed.";
    QTest::newRow("reset") << Reply::withBehaviour(Reply::Reset) << parseFailure;
    QTest::newRow("500 with the block page") << [] {
        Reply r = TestServer::blockPage(429, "GET /translate_a/single HTTP/1.1\r\nHost: x\r\n\r\n");
        r.status = 500;
        r.reason = "Internal Server Error";
        return r;
    }() << parseFailure;
    QTest::newRow("429 with a translation")
        << Reply(429, "Too Many Requests", "[[[\"x\"]]]") << "Too many requests, Please try again later.";
    QTest::newRow("time-out") << Reply::withBehaviour(Reply::Stall) << "Connection timed out. ( Blocked? )";
}

void TestService::otherFailuresDoNotSwitch()
{
    QFETCH(Reply, reply);
    QFETCH(QString, shown);
    TfrmMain &window = m_main->start();
    window.HTTP().setTotalTimeout(1000);
    m_server->setResponder(echo({{0, reply}}));
    m_main->translate(paragraphs(1, 2500)); // a POST: its failure shows in the pane alone
    QVERIFY(m_main->settled());
    QTest::qWait(100);
    QCOMPARE(clientsSent(), QList<QByteArray>{"gtx"});
    QCOMPARE(window.GetPaneText(1), shown);
    QVERIFY(m_main->idle());
}

void TestService::piecesSpaced_data()
{
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("replyDelay");
    QTest::addColumn<bool>("firstRefused"); // piece 1 goes twice: gtx refused
    QTest::addColumn<bool>("https");        // a connection that takes a while to open (TLS)
    QTest::newRow("300 ms") << 300 << 0 << false << false;
    QTest::newRow("300 ms, slow replies use up the wait") << 300 << 200 << false << false;
    QTest::newRow("300 ms, a retry is not delayed") << 300 << 0 << true << false;
    QTest::newRow("0: no wait") << 0 << 0 << false << false;
    QTest::newRow("300 ms over HTTPS") << 300 << 0 << false << true;
}

void TestService::piecesSpaced()
{
    QFETCH(int, interval);
    QFETCH(int, replyDelay);
    QFETCH(bool, firstRefused);
    QFETCH(bool, https);
    if (https) {
        m_server = std::make_unique<TestServer>(TestServer::Mode::Https);
        m_server->setResponder(echo());
        m_main->serviceUrl = m_server->baseUrl();
    }
    TfrmMain &window = m_main->start("[Connection]\r\nPieceInterval=" + QByteArray::number(interval) + "\r\n");
    if (https)
        window.HTTP().setCaFile(TestServer::dataFile("ca.pem"));
    if (replyDelay > 0) {
        Answers slow;
        for (int i = 0; i < 4; ++i) {
            QString text = paragraphs(4, 3000).split(QStringLiteral("\r\n")).value(i);
            Reply r = Reply::text(QJsonDocument(QJsonArray{QJsonArray{QJsonArray{text, text}}}).toJson());
            r.delayMs = replyDelay;
            slow.insert(i, r);
        }
        m_server->setResponder(echo(slow));
    }
    if (firstRefused) {
        // Only the first request is refused: the piece goes again at once.
        m_server->setResponder(echo({{0, TestServer::blockPage(429, "GET / HTTP/1.1\r\n\r\n")}}));
    }
    const QString text = paragraphs(4, 3000);
    m_main->translate(text);
    QVERIFY(m_main->settled());
    QCOMPARE(window.GetPaneText(1), text);
    const QList<qint64> times = m_server->requestTimes();
    QCOMPARE(times.size(), firstRefused ? 5 : 4);
    QString gaps;
    for (qsizetype i = 1; i < times.size(); ++i)
        gaps += QString::number(times[i] - times[i - 1]) + QLatin1Char(' ');
    qInfo("gaps between requests (ms): %s", qPrintable(gaps));
    for (qsizetype i = 1; i < times.size(); ++i) {
        const qint64 gap = times[i] - times[i - 1];
        if (firstRefused && i == 1) {
            QVERIFY2(gap < 150, qPrintable(gaps)); // the retry of piece 1
            continue;
        }
        // From when the previous request was sent: a reply that took 200 ms
        // leaves 100 ms to wait. The first request's connection (and TLS) is
        // not part of the gap. (The server sees a request once it has read
        // it, a long one after the interim answer its client waits for.)
        QVERIFY2(gap >= interval - 20, qPrintable(gaps));
        // No more than that (over TLS a reply's own time varies too much to
        // tell).
        if (!https)
            QVERIFY2(gap < interval + 150, qPrintable(gaps));
    }
}

void TestService::escDuringTheWait()
{
    TfrmMain &window = m_main->start("[Connection]\r\nPieceInterval=5000\r\n");
    const QString text = paragraphs(3, 3000);
    m_main->translate(text);
    QVERIFY(m_server->waitForRequests(1));
    const QString first = text.split(QStringLiteral("\r\n")).first();
    QTRY_COMPARE(window.GetPaneText(1), first + "\r\nTranslation, please wait ... (2/3)");
    m_main->source()->setFocus();
    QElapsedTimer timer;
    timer.start();
    QTest::keyClick(m_main->source(), Qt::Key_Escape);
    QVERIFY(m_main->idle());
    QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(window.GetPaneText(1), first + "\r\nTranslation stopped.\r\nPress Translate to go on from piece 2 of 3.");
    QTest::qWait(200);
    QCOMPARE(m_server->requests().size(), 1);
}

void TestService::goingOnAfterEscKeepsTheSpacing()
{
    // Esc during the wait between pieces, then Translate at once: the next
    // piece still waits for what is left of the interval since the last
    // request.
    TfrmMain &window = m_main->start("[Connection]\r\nPieceInterval=3000\r\nClient=gtx\r\n");
    const QString text = paragraphs(3, 3000);
    const QString first = text.split(QStringLiteral("\r\n")).first();
    m_main->translate(text);
    QVERIFY(m_server->waitForRequests(1));
    QTRY_COMPARE(window.GetPaneText(1), first + "\r\nTranslation, please wait ... (2/3)");
    m_main->source()->setFocus();
    QTest::keyClick(m_main->source(), Qt::Key_Escape);
    QVERIFY(m_main->idle());
    pressTranslate();
    // Meanwhile the pane shows the piece so far and the wait line.
    QCOMPARE(window.GetPaneText(1), first + "\r\nTranslation, please wait ... (2/3)");
    QVERIFY(m_main->settled(20000));
    QCOMPARE(window.GetPaneText(1), text);
    const QList<qint64> times = m_server->requestTimes();
    QCOMPARE(times.size(), 3);
    const QString gaps = QStringLiteral("%1 %2").arg(times[1] - times[0]).arg(times[2] - times[1]);
    // The server sees a request once its thread has read it, some
    // milliseconds after the client sent it on a busy machine, more for one
    // than for the next: its gaps may come out a little short of the
    // interval (2,980 ms seen under load). Going on at once gave 25 ms.
    QVERIFY2(times[1] - times[0] >= 2900, qPrintable(gaps));
    QVERIFY2(times[2] - times[1] >= 2900, qPrintable(gaps));
}

void TestService::progressInSight()
{
    // Pieces that fill the result pane: how far the text has come, and that
    // it stopped, show without scrolling, while the reader keeps their place.
    TfrmMain &window = m_main->start("[Connection]\r\nPieceInterval=0\r\n");
    const QString text = paragraphs(3, 4500);
    const QStringList pieces = text.split(QStringLiteral("\r\n"));
    m_server->setResponder(echo({{1, Reply::withBehaviour(Reply::Stall)}}));
    m_main->translate(text);
    QTextEdit *result = m_main->result();
    QTRY_COMPARE(window.GetPaneText(1), pieces[0] + "\r\nTranslation, please wait ... (2/3)");
    auto *strip = result->findChild<QLabel *>(QStringLiteral("EndInSight"));
    QVERIFY(strip);
    QScrollBar *bar = result->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 100); // the piece is taller than the pane
    QTRY_VERIFY(strip->isVisible());
    QCOMPARE(strip->text(), QStringLiteral("Translation, please wait ... (2/3)"));
    QVERIFY(result->rect().contains(strip->geometry()));
    // Set off from the text above it by a line of the theme's mid tone, on
    // the pane's own background, its text in the pane's text colour.
    const QImage look = strip->grab().toImage();
    const QPalette colours = result->palette();
    QCOMPARE(look.pixel(look.width() / 2, 0), colours.color(QPalette::Mid).rgb());
    QCOMPARE(look.pixel(1, look.height() / 2), colours.color(QPalette::Base).rgb());
    bool textDrawn = false;
    for (int x = 0; x < look.width() && !textDrawn; ++x)
        textDrawn = look.pixel(x, look.height() / 2 + 1) == colours.color(QPalette::Text).rgb();
    QVERIFY(textDrawn);
    QCOMPARE(bar->value(), 0); // the reader is where the translation starts

    // The reader scrolls and selects in the finished part; Esc.
    bar->setValue(60);
    QTextCursor selection(result->document());
    selection.setPosition(100);
    selection.setPosition(180, QTextCursor::KeepAnchor);
    result->setTextCursor(selection);
    m_main->source()->setFocus();
    QTest::keyClick(m_main->source(), Qt::Key_Escape);
    QVERIFY(m_main->idle());
    QCOMPARE(window.GetPaneText(1),
             pieces[0] + "\r\nTranslation stopped.\r\nPress Translate to go on from piece 2 of 3.");
    QTRY_VERIFY(strip->isVisible());
    QCOMPARE(strip->text(), QStringLiteral("Translation stopped.\nPress Translate to go on from piece 2 of 3."));
    QCOMPARE(bar->value(), 60);
    QCOMPARE(result->textCursor().selectedText(), pieces[0].mid(100, 80));

    // Ctrl+End and Ctrl+Home, in both panes.
    result->setFocus();
    QTest::keyClick(result, Qt::Key_End, Qt::ControlModifier);
    QTRY_COMPARE(bar->value(), bar->maximum());
    QVERIFY(!strip->isVisible()); // the end itself is in view
    QVERIFY(result->viewport()->rect().contains(result->cursorRect()));
    QTest::keyClick(result, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(bar->value(), 0);
    QTRY_VERIFY(strip->isVisible());
    QTextEdit *source = m_main->source();
    source->setFocus();
    QTest::keyClick(source, Qt::Key_End, Qt::ControlModifier);
    QTRY_VERIFY(source->verticalScrollBar()->value() > 0);
    QTRY_VERIFY(source->viewport()->rect().contains(source->cursorRect()));
    QTest::keyClick(source, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(source->textCursor().position(), 0);
    QTRY_VERIFY(source->verticalScrollBar()->value() < 10);
    QVERIFY(source->viewport()->rect().contains(source->cursorRect()));

    // A text that ends whole leaves no strip.
    m_server->setResponder(echo());
    pressTranslate();
    QVERIFY(m_main->settled());
    QCOMPARE(window.GetPaneText(1), text);
    QVERIFY(!strip->isVisible());
}

void TestService::copyLeavesTheWaitLine()
{
    // Mid-run, the result pane's Copy takes the finished pieces, not the
    // wait line after them.
    TfrmMain &window = m_main->start("[Connection]\r\nPieceInterval=0\r\n");
    const QString text = paragraphs(3, 3000);
    const QStringList pieces = text.split(QStringLiteral("\r\n"));
    m_server->setResponder(echo({{2, Reply::withBehaviour(Reply::Stall)}}));
    m_main->translate(text);
    QTRY_COMPARE(window.GetPaneText(1), pieces[0] + "\r\n" + pieces[1] + "\r\nTranslation, please wait ... (3/3)");
    QTest::mouseClick(m_main->child<QAbstractButton>("btnCopy2"), Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), pieces[0] + "\r\n" + pieces[1]);
    QVERIFY(window.translating());
}

void TestService::onePieceKeepsNothing_data()
{
    // A text of one request that fails: its message alone, one paragraph,
    // and nothing kept to go on from: Translate sends it whole again.
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<bool>("longText"); // POST
    QTest::addColumn<QString>("shown");
    QTest::newRow("GET refused") << Reply(429, "Too Many Requests") << false
                                 << "ERROR: Failed to parse translation results.";
    QTest::newRow("POST refused") << Reply(429, "Too Many Requests") << true
                                  << "Too many requests, Please try again later.";
    QTest::newRow("Esc") << Reply::withBehaviour(Reply::Stall) << true << "Translation stopped.";
}

void TestService::onePieceKeepsNothing()
{
    QFETCH(Reply, reply);
    QFETCH(bool, longText);
    QFETCH(QString, shown);
    TfrmMain &window = m_main->start("[Connection]\r\nClient=gtx\r\n");
    const QString text = longText ? paragraphs(1, 3000) : QStringLiteral("hello");
    m_server->setResponder(echo({{0, reply}}));
    m_main->translate(text);
    if (reply.behaviour == Reply::Stall) {
        QVERIFY(m_server->waitForRequests(1));
        m_main->source()->setFocus();
        QTest::keyClick(m_main->source(), Qt::Key_Escape);
    }
    QVERIFY(m_main->settled());
    QCOMPARE(window.GetPaneText(1), shown);
    QCOMPARE(m_main->result()->document()->blockCount(), 1);

    m_server->clear();
    m_server->setResponder(echo());
    pressTranslate();
    QVERIFY(m_main->settled());
    QCOMPARE(textsSent(), QStringList{text});
    QCOMPARE(window.GetPaneText(1), text);
}

void TestService::goingOnSurvivesAMissingModule()
{
    // A text stopped at piece 3 of 5; Translate with the connection module
    // missing sends nothing and keeps the text, with the pieces so far shown;
    // with the module back, only the rest goes.
    TfrmMain &window = m_main->start("[Connection]\r\nPieceInterval=0\r\nClient=gtx\r\n");
    const QString text = paragraphs(5, 2800);
    const QStringList pieces = text.split(QStringLiteral("\r\n"));
    m_server->setResponder(echo({{2, Reply(500, "Internal Server Error")}}));
    m_main->translate(text);
    QVERIFY(m_main->settled());
    const QString goOn = QStringLiteral("Press Translate to go on from piece 3 of 5.");
    QVERIFY(window.GetPaneText(1).endsWith(goOn));

    m_server->clear();
    m_server->setResponder(echo());
    const QString missing = m_main->path(QStringLiteral("lexorvia-http.so"));
    const QString previous = HttpModule::setPath(missing);
    pressTranslate();
    HttpModule::setPath(previous);
    QVERIFY(m_main->idle());
    const QString cannotLoad =
        QStringLiteral("Cannot load %1: cannot open shared object file: No such file or directory").arg(missing);
    QCOMPARE(window.GetPaneText(1), pieces[0] + "\r\n" + pieces[1] + "\r\n" + cannotLoad + "\r\n" + goOn);
    QTest::qWait(100);
    QCOMPARE(m_server->requests().size(), 0);

    pressTranslate();
    QVERIFY(m_main->settled());
    QCOMPARE(textsSent(), pieces.mid(2));
    QCOMPARE(window.GetPaneText(1), text);
}

void TestService::longStatusLine_data()
{
    QTest::addColumn<bool>("longText"); // POST: no box
    QTest::addColumn<QString>("shown");
    QTest::newRow("GET") << false << "ERROR: Failed to parse translation results.";
    QTest::newRow("POST") << true << "ERROR: Failed to parse translation results.";
}

void TestService::longStatusLine()
{
    // A status line of 100,000 letters: no pane, label or strip of the
    // window holds more than a few hundred characters of it.
    QFETCH(bool, longText);
    QFETCH(QString, shown);
    TfrmMain &window = m_main->start("[Connection]\r\nClient=gtx\r\n");
    Reply reply;
    reply.raw = "HTTP/1.1 500 " + QByteArray(100000, 'x') + "\r\nContent-Length: 0\r\n\r\n";
    m_server->setResponder(echo({{0, reply}}));
    m_main->translate(longText ? paragraphs(1, 3000) : QStringLiteral("hello"));
    QVERIFY(m_main->settled());
    QCOMPARE(window.GetPaneText(1), shown);
    const QString letters(1000, u'x');
    for (const QLabel *label : window.findChildren<QLabel *>())
        QVERIFY2(!label->text().contains(letters), qPrintable(label->objectName()));
    for (const QTextEdit *pane : window.findChildren<QTextEdit *>())
        QVERIFY2(!pane->toPlainText().contains(letters), qPrintable(pane->objectName()));
    QCOMPARE(m_main->boxes.size(), longText ? 0 : 1);
}

void TestService::longModulePath()
{
    // The connection module looked for under a name of 100,000 letters: the
    // result pane shows the message's start and end, a few hundred
    // characters.
    TfrmMain &window = m_main->start();
    const QString path = QLatin1Char('/') + QString(100000, u'x');
    const QString previous = HttpModule::setPath(path);
    m_main->translate(QStringLiteral("hello"));
    HttpModule::setPath(previous);
    QVERIFY(m_main->idle());
    const QString shown = window.GetPaneText(1);
    QVERIFY2(shown.size() <= 400, qPrintable(QString::number(shown.size())));
    QVERIFY2(shown.startsWith(QLatin1String("Cannot load /xxx")), qPrintable(shown));
    QVERIFY(shown.contains(QChar(0x2026)));
    QCOMPARE(m_main->result()->document()->blockCount(), 1);
    QCOMPARE(m_server->requests().size(), 0);
}

void TestService::closingDuringTheWait()
{
    m_main->start("[Connection]\r\nPieceInterval=60000\r\n");
    m_main->translate(paragraphs(3, 3000));
    QVERIFY(m_server->waitForRequests(1));
    QTest::qWait(100);
    QElapsedTimer timer;
    timer.start();
    m_main->close();
    QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(m_server->requests().size(), 1);
}

void TestService::piecesShownAsTheyArrive()
{
    // Pieces of 3,000 characters, the third one slow: meanwhile the pane
    // holds the first two and the wait line, the user can select and copy
    // them, and nothing of the translation is on the clipboard yet.
    TfrmMain &window = m_main->start("[General]\r\nAutoCopy=1\r\n[Connection]\r\nPieceInterval=0\r\n");
    const QString text = paragraphs(4, 3000);
    const QStringList pieces = text.split(QStringLiteral("\r\n"));
    Reply stall = Reply::withBehaviour(Reply::Stall);
    Reply slow = Reply::text(QJsonDocument(QJsonArray{QJsonArray{QJsonArray{pieces[2], pieces[2]}}}).toJson());
    slow.delayMs = 800;
    m_server->setResponder(echo({{2, slow}}));
    QGuiApplication::clipboard()->setText("PRECIOUS clipboard");

    // Where each change of the pane starts: after the first piece is shown,
    // a piece's arrival touches only the end of the pane.
    QList<int> changedFrom;
    connect(m_main->result()->document(), &QTextDocument::contentsChange, this,
            [&](int from, int, int) { changedFrom << from; });
    m_main->translate(text);
    const QString midRun = pieces[0] + "\r\n" + pieces[1] + "\r\nTranslation, please wait ... (3/4)";
    QTRY_COMPARE(window.GetPaneText(1), midRun);
    QCOMPARE(m_main->result()->document()->blockCount(), 3);
    QVERIFY(window.translating());
    const QList<int> shownSoFar = changedFrom;

    QTextCursor selection(m_main->result()->document());
    selection.setPosition(0);
    selection.setPosition(int(pieces[0].size()), QTextCursor::KeepAnchor);
    m_main->result()->setTextCursor(selection);
    m_main->result()->copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), pieces[0]);
    // A piece copied by hand is no result of the window's: coming back
    // pastes it.
    QVERIFY(m_main->pastesOnComingBack(pieces[0]));
    // The second piece's arrival changed the pane from the end of the first.
    QVERIFY2(shownSoFar.size() >= 2, qPrintable(QString::number(shownSoFar.size())));
    QVERIFY2(shownSoFar.last() >= pieces[0].size(), qPrintable(QString::number(shownSoFar.last())));
    QCOMPARE(m_main->result()->textCursor().selectedText(), pieces[0]);

    QVERIFY(m_main->settled());
    disconnect(m_main->result()->document(), nullptr, this, nullptr);
    QCOMPARE(window.GetPaneText(1), text);
    QCOMPARE(QGuiApplication::clipboard()->text(), text);
    QVERIFY(!m_main->pastesOnComingBack(text));
}

void TestService::goesOnWhereItStopped_data()
{
    // Five pieces; the third ends the run, then Translate again.
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("message");
    QTest::newRow("every client refused") << "refused"
                                          << "Too many requests, Please try again later.";
    QTest::newRow("another failure") << "500"
                                     << "ERROR: Failed to parse translation results.";
    QTest::newRow("Esc") << "esc"
                         << "Translation stopped.";
}

void TestService::goesOnWhereItStopped()
{
    QFETCH(QString, how);
    QFETCH(QString, message);
    TfrmMain &window = m_main->start("[General]\r\nAutoCopy=1\r\n[Connection]\r\nPieceInterval=0\r\nClient=gtx\r\n");
    const QString text = paragraphs(5, 2800);
    const QStringList pieces = text.split(QStringLiteral("\r\n"));
    QGuiApplication::clipboard()->setText("PRECIOUS clipboard");
    Reply ending = how == "refused" ? TestServer::blockPage(429, "GET / HTTP/1.1\r\n\r\n")
                   : how == "500"   ? Reply(500, "Internal Server Error")
                                    : Reply::withBehaviour(Reply::Stall);
    m_server->setResponder(echo({{2, ending}}));
    m_main->translate(text);
    if (how == "esc") {
        QVERIFY(m_server->waitForRequests(3));
        QTRY_COMPARE(window.GetPaneText(1), pieces[0] + "\r\n" + pieces[1] + "\r\nTranslation, please wait ... (3/5)");
        m_main->source()->setFocus();
        QTest::keyClick(m_main->source(), Qt::Key_Escape);
    }
    QVERIFY(m_main->settled());
    QCOMPARE(window.GetPaneText(1),
             pieces[0] + "\r\n" + pieces[1] + "\r\n" + message + "\r\nPress Translate to go on from piece 3 of 5.");
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("PRECIOUS clipboard"));

    // Again: from piece 3 on, none of the first two sent again; the whole
    // translation at the end, as if it had gone in one run.
    m_server->clear();
    m_server->setResponder(echo());
    QCOMPARE(m_main->source()->textCursor().hasSelection(), false);
    pressTranslate();
    QVERIFY(m_main->settled());
    QCOMPARE(textsSent(), pieces.mid(2));
    QCOMPARE(window.GetPaneText(1), text);
    QCOMPARE(QGuiApplication::clipboard()->text(), text);
    QVERIFY(m_main->idle());

    // Once whole, the next Translate sends the whole text again.
    m_server->clear();
    pressTranslate();
    QVERIFY(m_main->settled());
    QCOMPARE(textsSent(), pieces);
    // The translation is the window's last result: coming back does not paste it.
    QVERIFY(!m_main->pastesOnComingBack(text));
}

void TestService::anyChangeStartsAfresh_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("the text") << "text";
    QTest::newRow("the direction") << "direction";
    QTest::newRow("the request limit") << "limit";
    QTest::newRow("a selection") << "selection";
}

void TestService::anyChangeStartsAfresh()
{
    QFETCH(QString, change);
    TfrmMain &window = m_main->start("[Connection]\r\nPieceInterval=0\r\nClient=gtx\r\n");
    const QString text = paragraphs(4, 2800);
    m_server->setResponder(echo({{1, Reply(500, "Internal Server Error")}}));
    m_main->translate(text);
    QVERIFY(m_main->settled());
    QVERIFY(window.GetPaneText(1).endsWith(QLatin1String("Press Translate to go on from piece 2 of 4.")));

    m_server->clear();
    m_server->setResponder(echo());
    QString sent = text;
    if (change == "text") {
        sent = text + QStringLiteral(" More.");
        window.SetPaneText(0, sent);
    } else if (change == "direction") {
        m_main->child<QRadioButton>("rbChnToEng")->click();
    } else if (change == "limit") {
        Settings.MaxRequestChars = 4000; // as Options leaves it after a change
    } else {
        QTextCursor cursor(m_main->source()->document());
        cursor.setPosition(0);
        cursor.setPosition(m_main->source()->document()->characterCount() - 2, QTextCursor::KeepAnchor);
        m_main->source()->setTextCursor(cursor);
        sent = text.left(text.size() - 1);
    }
    pressTranslate();
    QVERIFY(m_main->settled());
    // Sent whole again, from its first piece.
    const int limit = change == "limit" ? 4000 : DefaultMaxRequestChars;
    QCOMPARE(textsSent(), CutText(sent, limit).pieces);
    QCOMPARE(window.GetPaneText(1), sent);
}

void TestService::messageFollowsLastParagraph_data()
{
    QTest::addColumn<bool>("selection");           // the text sent is a selection ending in a line break
    QTest::addColumn<QString>("firstTranslation"); // what the service gives for piece 1; empty: the piece
    QTest::newRow("a selection ending in a line break") << true << QString();
    QTest::newRow("a translation ending in a line break") << false << "Đoạn một.\n";
    QTest::newRow("a translation ending in blank lines") << false << "Đoạn một.\r\n\r\n ";
}

void TestService::messageFollowsLastParagraph()
{
    // Esc during piece 2: the message comes right after piece 1's last
    // paragraph, with no empty paragraph between.
    QFETCH(bool, selection);
    QFETCH(QString, firstTranslation);
    TfrmMain &window = m_main->start("[Connection]\r\nPieceInterval=0\r\n");
    const QString text = paragraphs(2, 3000);
    const QStringList pieces = text.split(QStringLiteral("\r\n"));
    Answers answers{{1, Reply::withBehaviour(Reply::Stall)}};
    if (!firstTranslation.isEmpty()) {
        answers.insert(0, Reply::text(QJsonDocument(QJsonArray{QJsonArray{QJsonArray{firstTranslation, pieces[0]}}})
                                          .toJson(QJsonDocument::Compact)));
    }
    m_server->setResponder(echo(answers));
    window.SetPaneText(0, text + QStringLiteral("\r\nA paragraph not selected."));
    if (selection) {
        // From the start to the beginning of the last paragraph: the selection
        // ends with the line break after piece 2.
        QTextCursor cursor(m_main->source()->document());
        cursor.setPosition(m_main->source()->document()->lastBlock().position());
        cursor.setPosition(0, QTextCursor::KeepAnchor);
        m_main->source()->setTextCursor(cursor);
    } else {
        window.SetPaneText(0, text);
    }
    pressTranslate();
    QVERIFY(m_server->waitForRequests(2));
    QTRY_VERIFY(window.GetPaneText(1).endsWith(QLatin1String("(2/2)")));
    m_main->source()->setFocus();
    QTest::keyClick(m_main->source(), Qt::Key_Escape);
    const QString first = firstTranslation.isEmpty() ? pieces[0] : QStringLiteral("Đoạn một.");
    QCOMPARE(window.GetPaneText(1), first + "\r\nTranslation stopped.\r\nPress Translate to go on from piece 2 of 2.");
    QCOMPARE(m_main->result()->document()->blockCount(), 3);
}

int main(int argc, char **argv)
{
    Application app(argc, argv);
    TestService test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_service.moc"
