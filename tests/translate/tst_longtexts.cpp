// Texts longer than one request through the whole window: pieces, progress, failures, Esc and memory.

#include "platform/Application.h"
#include "platform/ErrorDisplay.h"
#include "settings/Params.h"
#include "shell/frm_Main.h"
#include "shell/untCommon.h"
#include "support/MainWindowFixture.h"
#include "support/Memory.h"
#include "support/TestServer.h"
#include "translate/TextCutting.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMap>
#include <QMovie>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <memory>

using Reply = TestServer::Reply;
using testsupport::MainWindowFixture;
using Special = QMap<int, Reply>;
Q_DECLARE_METATYPE(TestServer::Reply)
Q_DECLARE_METATYPE(Special)

namespace {

// The translation service as far as these tests need it: a request whose text
// is longer than `limit` characters is refused (413, as the real service
// refuses long texts), any other is "translated" into itself, so that the
// result pane shows the source text again exactly when every piece arrived
// whole and in order. `special` answers given requests (by number, from 0)
// otherwise.
TestServer::Responder service(int limit, const Special &special = {})
{
    return [limit, special](const QByteArray &request, int index) {
        const QString text = TestServer::queryText(request);
        if (text.size() > limit)
            return Reply(413, "Payload Too Large", "<html>too long</html>");
        if (special.contains(index))
            return special.value(index);
        const QJsonArray segment{text, text};
        const QJsonArray reply{QJsonArray{segment}, QJsonValue(), QStringLiteral("en")};
        return Reply::text(QJsonDocument(reply).toJson(QJsonDocument::Compact));
    };
}

// Sentences of English and Vietnamese words, exactly `length` characters long
// (ending in a full stop when it is long enough).
QString sentences(qsizetype length, int seed)
{
    static const QStringList words{"the",  "quick", "brown", "fox", "jumps", "over", "xin",
                                   "chào", "thế",   "giới",  "một", "ngày",  "đẹp",  "trời"};
    QString text;
    int i = seed;
    while (text.size() < length) {
        text += words[i++ % words.size()];
        text += (i % 9 == 0) ? QStringLiteral(". ") : QStringLiteral(" ");
    }
    text.truncate(length);
    if (length > 1)
        text[length - 1] = QLatin1Char('.');
    return text;
}

// `count` paragraphs of sentences, each `length` characters, CR LF between.
QString paragraphs(int count, qsizetype length)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << sentences(length, i);
    return list.join(QStringLiteral("\r\n"));
}

// A run-on paragraph: words and commas, no sentence end.
QString runOn(qsizetype length)
{
    QString text = sentences(length, 3).replace(QLatin1Char('.'), QLatin1Char(','));
    return text;
}

} // namespace

// Texts longer than the service takes in one request, through the whole
// window, against a local server that refuses any request above the limit.
class TestLongTexts : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<MainWindowFixture> m_main;

    // Starts the window with these settings, its pieces going without a
    // pause between them (PieceInterval=0) and, with one client value
    // (Client=gtx), a refusal refusing the piece.
    TfrmMain &start(const QByteArray &settings = QByteArray())
    {
        QByteArray file = settings;
        const QByteArray quick =
            QByteArray(file.contains("PieceInterval=") ? "" : "PieceInterval=0\r\n") + "Client=gtx\r\n";
        if (file.contains("[Connection]\r\n"))
            file.replace("[Connection]\r\n", "[Connection]\r\n" + quick);
        else
            file += "[Connection]\r\n" + quick;
        return m_main->start(file);
    }
    // The texts of the requests that arrived, decoded, in order.
    QStringList sentTexts() const
    {
        QStringList texts;
        for (const QByteArray &request : m_server->requests())
            texts << TestServer::queryText(request);
        return texts;
    }

private slots:
    void init()
    {
        m_server = std::make_unique<TestServer>();
        m_main = std::make_unique<MainWindowFixture>();
        m_main->serviceUrl = m_server->baseUrl();
    }
    void cleanup()
    {
        m_main.reset();
        m_server.reset();
    }

    void arrivesWhole_data();
    void arrivesWhole();
    void manyRequestsAskFirst_data();
    void manyRequestsAskFirst();
    void progressPerPiece();
    void failingPiece_data();
    void failingPiece();
    void escStops_data();
    void escStops();
    void escWhenIdle();
    void closingMidRun();
    void replyLimitFollowsRequestLimit_data();
    void replyLimitFollowsRequestLimit();
    void twoMebibyteFile();
};

void TestLongTexts::arrivesWhole_data()
{
    QTest::addColumn<QByteArray>("settings"); // besides AutoCopy=1
    QTest::addColumn<int>("serviceLimit");    // the server refuses longer texts
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("requests"); // -1: as many as the text's cut has pieces

    // Ten paragraphs and a run-on one longer than a request: cut at
    // paragraph breaks, and inside the run-on paragraph at a blank.
    const QString fourteenThousand = paragraphs(10, 850) + QStringLiteral("\r\n") + runOn(5480);
    QCOMPARE(fourteenThousand.size(), 14000);
    const QByteArray none;
    QTest::newRow("14,000 characters in ten paragraphs") << none << 5000 << fourteenThousand << 4;
    QTest::newRow("exactly the limit: one request") << none << 5000 << sentences(5000, 1) << 1;
    QTest::newRow("limit + 1: two requests") << none << 5000 << sentences(5001, 1) << 2;
    const QByteArray small = "[Connection]\r\nMaxRequestChars=100\r\n";
    QTest::newRow("MaxRequestChars=100") << small << 100 << paragraphs(3, 250) << -1;
    const QByteArray large = "[Connection]\r\nMaxRequestChars=20000\r\n";
    QTest::newRow("MaxRequestChars=20000: one request") << large << 20000 << fourteenThousand << 1;
    // Out of range: the default limit, not one request per 50 characters.
    const QByteArray tooSmall = "[Connection]\r\nMaxRequestChars=50\r\n";
    QTest::newRow("MaxRequestChars=50 is not taken") << tooSmall << 5000 << sentences(3000, 2) << 1;
    const QByteArray word = "[Connection]\r\nMaxRequestChars=many\r\n";
    QTest::newRow("MaxRequestChars=many is not taken") << word << 5000 << sentences(5001, 2) << 2;
}

void TestLongTexts::arrivesWhole()
{
    QFETCH(QByteArray, settings);
    QFETCH(int, serviceLimit);
    QFETCH(QString, text);
    QFETCH(int, requests);
    TfrmMain &window = start("[General]\r\nAutoCopy=1\r\n" + settings);
    m_server->setResponder(service(serviceLimit));
    m_main->translate(text);
    QVERIFY(m_main->settled());
    if (requests < 0)
        requests = int(CutText(text, serviceLimit).pieces.size());

    // Every piece went whole and within the limit (the server would have
    // refused it), one after another, and came back in order, with the
    // paragraphs as they were.
    QCOMPARE(m_main->errors, QStringList());
    QCOMPARE(m_main->boxes, (QList<QPair<QString, int>>()));
    QCOMPARE(m_server->requests().size(), requests);
    QCOMPARE(window.GetPaneText(1), text);
    QCOMPARE(m_main->result()->document()->blockCount(), text.count(QStringLiteral("\r\n")) + 1);
    QString sentAgain;
    for (const QString &piece : sentTexts()) {
        QVERIFY(!piece.trimmed().isEmpty());
        QVERIFY(piece.size() <= serviceLimit);
        sentAgain += piece;
    }
    QString withoutBlanks = text;
    withoutBlanks.remove(QRegularExpression(QStringLiteral("\\s")));
    QCOMPARE(sentAgain.remove(QRegularExpression(QStringLiteral("\\s"))), withoutBlanks);
    // A text within the limit is the request it always was.
    if (requests == 1)
        QCOMPARE(sentTexts(), QStringList{text});
    // The joined translation is the result, as for one request.
    QCOMPARE(QGuiApplication::clipboard()->text(), text);
    QCOMPARE(QApplication::focusWidget(), m_main->result());
    QVERIFY(m_main->idle());
    // It is the window's last result, which coming back does not paste.
    QVERIFY(!m_main->pastesOnComingBack(text));
}

void TestLongTexts::manyRequestsAskFirst_data()
{
    QTest::addColumn<int>("pieces");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<int>("requests");
    QTest::addColumn<QByteArray>("interval"); // PieceInterval; none: 0
    QTest::addColumn<QString>("duration");    // what the question says of it
    QTest::newRow("20 requests: no question") << 20 << 1 << false << 20 << QByteArray() << QString();
    QTest::newRow("21 requests, OK") << 21 << 1 << true << 21 << QByteArray() << QString();
    QTest::newRow("21 requests, Cancel") << 21 << 2 << true << 0 << QByteArray() << QString();
    QTest::newRow("21 requests 2 s apart, Cancel")
        << 21 << 2 << true << 0 << QByteArray("2000") << "Sent 2 seconds apart, they take at least 40 seconds. ";
    QTest::newRow("60 requests 2 s apart, Cancel")
        << 60 << 2 << true << 0 << QByteArray("2000") << "Sent 2 seconds apart, they take at least 2 minutes. ";
    QTest::newRow("30 requests 1 min apart, Cancel")
        << 30 << 2 << true << 0 << QByteArray("60000") << "Sent 60 seconds apart, they take at least 29 minutes. ";
}

void TestLongTexts::manyRequestsAskFirst()
{
    QFETCH(int, pieces);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(int, requests);
    QFETCH(QByteArray, interval);
    QFETCH(QString, duration);
    TfrmMain &window = start("[Connection]\r\nMaxRequestChars=100\r\n"
                             + (interval.isEmpty() ? QByteArray() : "PieceInterval=" + interval + "\r\n"));
    m_server->setResponder(service(100));
    m_main->boxAnswer = answer;
    window.SetPaneText(1, "earlier result");
    const QString text = paragraphs(pieces, 100);
    m_main->translate(text);
    QVERIFY(m_main->settled());
    QTest::qWait(100);

    const QString question = QStringLiteral("This text needs %1 requests. The service may refuse further requests from "
                                            "this computer for a while after about a hundred. %2Translate it anyway?")
                                 .arg(pieces)
                                 .arg(duration);
    QCOMPARE(m_main->boxes, asked ? (QList<QPair<QString, int>>{{question, 3}}) : (QList<QPair<QString, int>>()));
    QCOMPARE(m_server->requests().size(), requests);
    // Cancel leaves everything as it was.
    QCOMPARE(window.GetPaneText(1), requests ? text : QStringLiteral("earlier result"));
    QCOMPARE(window.GetPaneText(0), text);
    QVERIFY(m_main->idle());
}

void TestLongTexts::progressPerPiece()
{
    // While the pieces go, the wait text tells which one; the animation runs
    // and Translate stays greyed throughout.
    TfrmMain &window = start();
    Special slow;
    for (int i = 0; i < 3; ++i) {
        Reply reply = Reply::text("[[[\"x\"]]]");
        reply.delayMs = 100;
        slow.insert(i, reply);
    }
    m_server->setResponder(service(5000, slow));
    struct Seen
    {
        QString text;
        bool animated;
        bool translateEnabled;
    };
    QList<Seen> seen;
    connect(m_main->result()->document(), &QTextDocument::contentsChanged, this, [&] {
        seen.append({window.GetPaneText(1),
                     m_main->loadingImage()->movie() && m_main->loadingImage()->movie()->state() == QMovie::Running,
                     m_main->translateButton()->isEnabled()});
    });
    m_main->translate(paragraphs(3, 4000));
    QVERIFY(m_main->settled());
    disconnect(m_main->result()->document(), nullptr, this, nullptr);

    QStringList texts;
    for (const Seen &s : std::as_const(seen)) {
        if (!s.text.isEmpty() && (texts.isEmpty() || texts.last() != s.text))
            texts << s.text;
    }
    // Each piece is shown as it arrives, the wait line after it.
    QCOMPARE(texts, (QStringList{"Translation, please wait ... (1/3)", "x\r\nTranslation, please wait ... (2/3)",
                                 "x\r\nx\r\nTranslation, please wait ... (3/3)", "x\r\nx\r\nx"}));
    // (The first wait text comes before the animation starts.)
    for (const Seen &s : std::as_const(seen)) {
        if (s.text.endsWith(QLatin1String("(2/3)")) || s.text.endsWith(QLatin1String("(3/3)"))) {
            QVERIFY2(s.animated, qPrintable(s.text));
            QVERIFY2(!s.translateEnabled, qPrintable(s.text));
        }
    }
}

void TestLongTexts::failingPiece_data()
{
    // Five paragraphs, each a piece of its own; piece 3 fails.
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<int>("length"); // of a paragraph
    QTest::addColumn<int>("failing");
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("boxes");

    const QByteArray small = "[Connection]\r\nMaxRequestChars=100\r\n";
    const QString tooMany = "Too many requests, Please try again later.";
    const QString parseFailure = "ERROR: Failed to parse translation results.";
    const Reply refused(429, "Too Many Requests");
    QTest::newRow("429 on piece 3 (POST)") << QByteArray() << 2800 << 2 << refused << tooMany << QStringList();
    // A GET that fails shows its box first, and then what arrived: nothing.
    QTest::newRow("429 on piece 3 (GET)")
        << small << 90 << 2 << refused << parseFailure << QStringList{"HTTP/1.1 429 Too Many Requests"};
    QTest::newRow("a page that is no translation")
        << QByteArray() << 2800 << 2 << Reply::text("<html>captcha</html>", "text/html") << parseFailure
        << QStringList();
    QTest::newRow("403 on piece 1: the message, then how to go on")
        << QByteArray() << 2800 << 0 << Reply(403, "Forbidden") << "Translate Engine disabled, Please try again later."
        << QStringList();
}

void TestLongTexts::failingPiece()
{
    QFETCH(QByteArray, settings);
    QFETCH(int, length);
    QFETCH(int, failing);
    QFETCH(Reply, reply);
    QFETCH(QString, message);
    QFETCH(QStringList, boxes);
    TfrmMain &window = start("[General]\r\nAutoCopy=1\r\n" + settings);
    m_server->setResponder(service(5000, Special{{failing, reply}}));
    QGuiApplication::clipboard()->setText("PRECIOUS clipboard");
    QStringList source;
    for (int i = 0; i < 5; ++i)
        source << sentences(length, i);
    m_main->translate(source.join(QStringLiteral("\r\n")));
    QVERIFY(m_main->settled());
    QTest::qWait(200); // time for a piece that should not go

    // The pieces before the failing one stay, the message follows as a
    // paragraph of its own; the rest was never sent.
    QCOMPARE(m_server->requests().size(), failing + 1);
    const QStringList shown = source.mid(0, failing)
                              << message
                              << QStringLiteral("Press Translate to go on from piece %1 of 5.").arg(failing + 1);
    QCOMPARE(window.GetPaneText(1), shown.join(QStringLiteral("\r\n")));
    QCOMPARE(m_main->result()->document()->blockCount(), failing + 2);
    QStringList shownBoxes;
    for (const auto &box : std::as_const(m_main->boxes))
        shownBoxes << box.first;
    QCOMPARE(shownBoxes, boxes);
    // Nothing goes to the clipboard.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("PRECIOUS clipboard"));
    QCOMPARE(QApplication::focusWidget(), m_main->result());
    QCOMPARE(m_main->errors, QStringList());
    QVERIFY(m_main->idle());
    // Nor is what the pane shows the window's last result: coming back pastes it.
    QVERIFY(m_main->pastesOnComingBack(window.GetPaneText(1)));
}

void TestLongTexts::escStops_data()
{
    // Esc while the piece `stalled` (of `pieces`) waits for a server that never
    // answers.
    QTest::addColumn<int>("pieces");
    QTest::addColumn<int>("stalled");
    QTest::addColumn<bool>("outcomeQueued"); // the piece before it answered, its outcome not yet shown
    QTest::newRow("one request") << 1 << 0 << false;
    QTest::newRow("during piece 2 of 5") << 5 << 1 << false;
    QTest::newRow("piece 1 answered, not yet shown") << 5 << 1 << true;
}

void TestLongTexts::escStops()
{
    QFETCH(int, pieces);
    QFETCH(int, stalled);
    QFETCH(bool, outcomeQueued);
    TfrmMain &window = start();
    m_server->setResponder(service(5000, Special{{stalled, Reply::withBehaviour(Reply::Stall)}}));
    QStringList source;
    for (int i = 0; i < pieces; ++i)
        source << sentences(pieces == 1 ? 40 : 2800, i);
    m_main->translate(source.join(QStringLiteral("\r\n")));
    if (outcomeQueued) {
        // Waits without running the window's events: piece 1's outcome stays
        // in the queue, and piece 2 waits until the window has shown it.
        QElapsedTimer wait;
        wait.start();
        while (m_server->requests().size() < 1 && wait.elapsed() < 5000)
            QThread::msleep(5);
        QThread::msleep(100);
        QCOMPARE(m_server->requests().size(), 1);
    } else {
        QVERIFY(m_server->waitForRequests(stalled + 1));
        QTRY_COMPARE(window.GetPaneText(1),
                     pieces == 1 ? QStringLiteral("Translation, please wait ...")
                                 : source.first() + QStringLiteral("\r\nTranslation, please wait ... (2/5)"));
    }

    // Typed where the user types: in the source pane.
    QTextEdit *sourcePane = m_main->source();
    sourcePane->setFocus();
    QElapsedTimer timer;
    timer.start();
    QTest::keyClick(sourcePane, Qt::Key_Escape);
    QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
    // Stopped at once: what had been shown stays, then the message.
    const QString stopped = QStringLiteral("Translation stopped.");
    QString expected = outcomeQueued || stalled == 0 ? stopped : source.first() + "\r\n" + stopped;
    if (pieces > 1) // an outcome not yet shown is not kept
        expected += QStringLiteral("\r\nPress Translate to go on from piece %1 of 5.").arg(outcomeQueued ? 1 : 2);
    QCOMPARE(window.GetPaneText(1), expected);
    QVERIFY(m_main->idle());
    QTest::qWait(200);
    QCOMPARE(window.GetPaneText(1), expected);
    // No piece after the stopped one.
    QCOMPARE(m_server->requests().size(), outcomeQueued ? 1 : stalled + 1);
    QVERIFY(m_main->boxes.isEmpty());
    QCOMPARE(m_main->errors, QStringList());

    // The next translation goes out as usual.
    m_server->setResponder(service(5000));
    m_main->translate(QStringLiteral("again"));
    QVERIFY(m_main->settled());
    QCOMPARE(window.GetPaneText(1), QStringLiteral("again"));
}

void TestLongTexts::escWhenIdle()
{
    // With nothing under way, Esc does nothing.
    TfrmMain &window = start();
    window.SetPaneText(0, "source");
    window.SetPaneText(1, "result");
    QTextEdit *source = m_main->source();
    source->setFocus();
    QTest::keyClick(source, Qt::Key_Escape);
    QTest::qWait(50);
    QCOMPARE(window.GetPaneText(0), QStringLiteral("source"));
    QCOMPARE(window.GetPaneText(1), QStringLiteral("result"));
    QCOMPARE(m_server->requests().size(), 0);
    QVERIFY(m_main->idle());
    QVERIFY(m_main->errors.isEmpty());
}

void TestLongTexts::closingMidRun()
{
    start();
    m_server->setResponder(service(5000, Special{{1, Reply::withBehaviour(Reply::Stall)}}));
    m_main->translate(paragraphs(5, 2800));
    QVERIFY(m_server->waitForRequests(2));
    QElapsedTimer timer;
    timer.start();
    m_main->close();
    QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
    QTest::qWait(200);
    QCOMPARE(m_server->requests().size(), 2);
    QCOMPARE(m_main->errors, QStringList());
    QVERIFY(m_main->boxes.isEmpty());
}

void TestLongTexts::replyLimitFollowsRequestLimit_data()
{
    // A reply of 5 MiB: more than requests of 5,000 characters need, within
    // what requests of 20,000 may bring.
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("boxes");
    QTest::newRow("default limit") << QByteArray() << "ERROR: Failed to parse translation results."
                                   << QStringList{"Reply too large."};
    QTest::newRow("MaxRequestChars=20000")
        << QByteArray("[Connection]\r\nMaxRequestChars=20000\r\n") << "ok" << QStringList();
}

void TestLongTexts::replyLimitFollowsRequestLimit()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, shown);
    QFETCH(QStringList, boxes);
    TfrmMain &window = start(settings);
    m_server->enqueue(Reply::text("[[[\"ok\"]],\"" + QByteArray(5 << 20, 'x') + "\"]"));
    m_main->translate(QStringLiteral("hello"));
    QVERIFY(m_main->settled());
    QCOMPARE(window.GetPaneText(1), shown);
    QStringList shownBoxes;
    for (const auto &box : std::as_const(m_main->boxes))
        shownBoxes << box.first;
    QCOMPARE(shownBoxes, boxes);
}

void TestLongTexts::twoMebibyteFile()
{
    // A file as large as Open takes, in paragraphs, translated piece by
    // piece: it arrives whole, the window keeps taking its events between
    // pieces, and memory does not grow with the pieces.
    TfrmMain &window = start();
    m_server->setResponder(service(5000));
    QByteArray bytes;
    for (int i = 0; bytes.size() < (2 << 20) - 2200; ++i)
        bytes += sentences(700 + i % 300, i).toUtf8() + "\r\n";
    const QString path = m_main->path(QStringLiteral("large.txt"));
    QVERIFY(testsupport::writeBytes(path, bytes));
    {
        testsupport::FileDialogRecorder dialogs;
        dialogs.answer = path;
        m_main->click("btnOpen");
        QCOMPARE(dialogs.shown, QStringList{"open"});
    }
    const QString source = window.GetPaneText(0);
    QVERIFY2(source.size() > 1'500'000, qPrintable(QString::number(source.size())));
    QTest::qWait(1000); // the source pane lays its new text out

    qint64 before = 0, peak = 0;
    QVERIFY(residentBytes(before, peak));
    // Between pieces the window runs its timers: the wait text is seen at
    // several pieces, and the resident memory is sampled there.
    QStringList progress;
    qint64 early = 0, late = 0;
    QTimer sampler;
    connect(&sampler, &QTimer::timeout, this, [&] {
        // The wait line ends the pane while the pieces go.
        const QString text = m_main->result()->document()->lastBlock().text();
        if (!text.startsWith(QLatin1String("Translation, please wait")))
            return;
        if (progress.isEmpty() || progress.last() != text)
            progress << text;
        qint64 now = 0, top = 0;
        if (residentBytes(now, top)) {
            if (early == 0)
                early = now;
            late = now;
        }
    });
    sampler.start(5);
    QTest::mouseClick(m_main->translateButton(), Qt::LeftButton);
    QVERIFY(m_main->settled(100000));
    sampler.stop();

    QCOMPARE(m_main->errors, QStringList());
    QCOMPARE(m_main->boxes.size(), 1); // the question about the many requests
    const int pieces = int(m_server->requests().size());
    QVERIFY2(pieces > 350, qPrintable(QString::number(pieces)));
    QVERIFY(window.GetPaneText(1) == source); // (not QCOMPARE: 2 MiB in a failure message)
    const auto mib = [](qint64 b) { return QByteArray::number(double(b) / (1 << 20), 'f', 1); };
    const QByteArray figures = "before " + mib(before) + " MiB, first sample in the run " + mib(early) + " MiB, last "
                               + mib(late) + " MiB; " + QByteArray::number(pieces) + " pieces, the wait text seen at "
                               + QByteArray::number(progress.size());
    qInfo("%s", figures.constData());
    // A window that sent the pieces on its own thread would show no wait
    // text between them.
    QVERIFY2(progress.size() >= 3, figures.constData());
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // Flat: what the later pieces add is their translation (some 4 MiB for
    // the whole text), not their replies nor copies of the text so far.
    QVERIFY2(late - early < 48 << 20, figures.constData());
#endif
}

int main(int argc, char **argv)
{
    Application app(argc, argv);
    TestLongTexts test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_longtexts.moc"
