// The translation run on its worker: outcomes handed over in order, one run at a time, stop and spacing.

#include "platform/AppError.h"
#include "platform/HttpClient.h"
#include "platform/MessageBoxes.h"
#include "support/TestServer.h"
#include "translate/Request.h"
#include "translate/TranslationRun.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QtTest>

#include <chrono>
#include <memory>
#include <mutex>

using Reply = TestServer::Reply;
using Outcomes = QList<QPair<int, QString>>;
Q_DECLARE_METATYPE(TestServer::Reply)
Q_DECLARE_METATYPE(Outcomes)

namespace {

// A piece's outcome as the tests compare it: the translation, or "message: "
// and the message.
QString described(const ParsedReply &reply)
{
    return reply.message.isEmpty() ? reply.translation : QStringLiteral("message: ") + reply.message;
}

// Stands in for the window: records each outcome event with the outcome it
// takes from the run when the event arrives, and (unless told not to) says it
// has shown it.
class Receiver : public QObject
{
public:
    TranslationRun *run = nullptr;
    Outcomes outcomes;
    bool showsOutcomes = true;

    bool event(QEvent *event) override
    {
        if (run)
            run->received();
        const int type = int(event->type());
        if (type != WM_TRANSLATE_OK && type != WM_TRANSLATE_ERROR)
            return QObject::event(event);
        outcomes.append({type, run ? described(run->takeOutcome()) : QStringLiteral("(after the run)")});
        if (run && showsOutcomes)
            run->outcomeShown();
        return true;
    }
};

QByteArray q(const QByteArray &request)
{
    const QByteArray line = TestServer::requestLine(request);
    const QByteArray fields =
        line.startsWith("GET") ? line.mid(line.indexOf('?') + 1).split(' ').first() : TestServer::requestBody(request);
    for (const QByteArray &field : fields.split('&')) {
        if (field.startsWith("q="))
            return field.mid(2);
    }
    return QByteArray();
}

// A connection whose every request takes a while to get its connection open
// before it sends (a slow proxy, a slow TLS handshake), and answers at once
// once it has sent.
class SlowToConnect final : public HttpConnection
{
public:
    using Clock = std::chrono::steady_clock;
    explicit SlowToConnect(int connectMs) : m_connectMs(connectMs) {}

    void get(const HttpSettings &, const QByteArray &, QByteArray &out, const std::atomic<bool> *) override
    {
        const Clock::time_point called = Clock::now();
        QThread::msleep(m_connectMs);
        std::lock_guard<std::mutex> guard(m_lock);
        m_calls.append(called);
        m_sent = Clock::now();
        out = "[[[\"x\"]]]";
    }
    void post(const HttpSettings &settings, const QByteArray &url, const QByteArray &, QByteArray &out,
              const std::atomic<bool> *stop) override
    {
        get(settings, url, out, stop);
    }
    Clock::time_point lastRequestSent() const override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_sent;
    }
    void abort() override {}
    void wake() override {}

    // When each request was asked for, and when the last was sent.
    QList<Clock::time_point> calls() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_calls;
    }

private:
    int m_connectMs;
    mutable std::mutex m_lock;
    QList<Clock::time_point> m_calls;
    Clock::time_point m_sent;
};

} // namespace

// A translation run without a window, against the local server: the requests
// of a run, its outcomes through the hand-off, one run at a time, a failing
// piece that ends the run, stopping a run, and its end when it is destroyed in
// flight.
class TestTranslationRun : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<HttpClient> m_http;
    std::unique_ptr<Receiver> m_receiver;
    std::unique_ptr<TranslationRun> m_run;
    int m_prepared = 0;
    QStringList m_boxes; // what the worker's message boxes said
    MessageBoxes::Sink m_boxSink;

    // The work of a run: these texts, English to Vietnamese, to the server.
    std::function<TranslationWork()> work(const QStringList &texts)
    {
        return [this, texts] {
            ++m_prepared;
            TranslationWork work{m_server->baseUrl(), m_http->settings(), {}, {}, 0};
            ConfigureRequest(work.settings, m_server->baseUrl());
            for (const QString &text : texts)
                work.pieces.append(TranslationPiece{text, QStringLiteral("en"), QStringLiteral("vi")});
            return work;
        };
    }
    bool outcomesArrived(int count, int timeoutMs = 10000)
    {
        QElapsedTimer timer;
        timer.start();
        while (m_receiver->outcomes.size() < count && timer.elapsed() < timeoutMs)
            QTest::qWait(5);
        return m_receiver->outcomes.size() >= count;
    }
    // Waits for the server to have `count` requests without running this
    // thread's events: what the worker posts meanwhile stays in the queue.
    bool requestsArrivedUnseen(int count)
    {
        QElapsedTimer timer;
        timer.start();
        while (m_server->requests().size() < count && timer.elapsed() < 5000)
            QThread::msleep(5);
        return m_server->requests().size() >= count;
    }

private slots:
    void init()
    {
        m_prepared = 0;
        m_boxes.clear();
        m_boxSink = MessageBoxes::setSink([this](const QString &text, int) {
            m_boxes << text;
            return int(MessageBoxes::Ok);
        });
        m_server = std::make_unique<TestServer>();
        m_http = std::make_unique<HttpClient>();
        m_receiver = std::make_unique<Receiver>();
        m_run = std::make_unique<TranslationRun>(m_receiver.get(), m_http->connection());
        m_receiver->run = m_run.get();
    }
    void cleanup()
    {
        m_run.reset();
        m_receiver.reset();
        m_http.reset();
        m_server.reset();
        MessageBoxes::setSink(std::move(m_boxSink));
    }

    void outcomeThroughHandOff_data();
    void outcomeThroughHandOff();
    void oneRunAtATime();
    void failedPreparation();
    void piecesInOrder_data();
    void piecesInOrder();
    void stop_data();
    void stop();
    void nextPieceWaitsUntilShown();
    void spacingCountsFromSending();
    void destroyedInFlight();
};

void TestTranslationRun::outcomeThroughHandOff_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("taken");
    const QString longText(1200, QChar(u'é')); // encoded beyond the GET limit: a POST
    QTest::newRow("GET answered") << "hello" << Reply::text("[[[\"xin chào\"]]]") << WM_TRANSLATE_OK << "xin chào";
    QTest::newRow("POST answered") << longText << Reply::text("[[[\"dài\"]]]") << WM_TRANSLATE_OK << "dài";
    QTest::newRow("POST refused") << longText << Reply(403, "Forbidden") << WM_TRANSLATE_ERROR
                                  << "message: Translate Engine disabled, Please try again later.";
    QTest::newRow("reply that is no translation")
        << "hello" << Reply::text("<html>busy</html>", "text/html") << WM_TRANSLATE_OK
        << "message: ERROR: Failed to parse translation results.";
}

void TestTranslationRun::outcomeThroughHandOff()
{
    QFETCH(QString, text);
    QFETCH(Reply, reply);
    QFETCH(int, outcome);
    QFETCH(QString, taken);
    m_server->enqueue(reply);
    QVERIFY(m_run->start(work({text})));
    QVERIFY(m_run->inFlight());
    QVERIFY(outcomesArrived(1));
    QCOMPARE(m_receiver->outcomes, (Outcomes{{outcome, taken}}));
    // The request went to the address of the work, with the client's headers.
    const QByteArray request = m_server->lastRequest();
    QVERIFY(TestServer::requestLine(request).contains(" /translate_a/single"));
    QCOMPARE(TestServer::headerValue(request, "Referer"), m_server->baseUrl().toUtf8());
    // In flight until the receiver has dealt with the outcome.
    QVERIFY(m_run->inFlight());
    m_run->finish();
    QVERIFY(!m_run->inFlight());
    QCOMPARE(described(m_run->takeOutcome()), QString());
}

void TestTranslationRun::oneRunAtATime()
{
    Reply slow = Reply::text("[[[\"một\"]]]");
    slow.delayMs = 300;
    m_server->enqueue(slow);
    QVERIFY(m_run->start(work({"one"})));
    QVERIFY(!m_run->start(work({"two"})));
    QCOMPARE(m_prepared, 1);
    QVERIFY(outcomesArrived(1));
    QVERIFY(!m_run->start(work({"two"}))); // the outcome arrived but has not been dealt with
    m_run->finish();

    m_server->enqueue(Reply::text("[[[\"hai\"]]]"));
    QVERIFY(m_run->start(work({"two"})));
    QVERIFY(outcomesArrived(2));
    QCOMPARE(m_receiver->outcomes.at(1).second, QStringLiteral("hai"));
    QCOMPARE(m_server->requests().size(), 2);
    QCOMPARE(q(m_server->requests().at(1)), QByteArray("two"));
}

void TestTranslationRun::failedPreparation()
{
    QVERIFY_THROWS_EXCEPTION(AppError, m_run->start([]() -> TranslationWork {
        throw AppError(QStringLiteral("Resource LOADING not found"));
    }));
    QVERIFY(!m_run->inFlight());

    // A run without pieces sends nothing and is over at once.
    QVERIFY(m_run->start(work({})));
    QVERIFY(!m_run->inFlight());
    QTest::qWait(50);
    QVERIFY(m_receiver->outcomes.isEmpty());
    QCOMPARE(m_server->requests().size(), 0);

    m_server->enqueue(Reply::text("[[[\"được\"]]]"));
    QVERIFY(m_run->start(work({"ok"})));
    QVERIFY(outcomesArrived(1));
}

void TestTranslationRun::piecesInOrder_data()
{
    // Three pieces; the second is answered with `second`. A piece that fails
    // is the last one sent.
    QTest::addColumn<QString>("secondText");
    QTest::addColumn<Reply>("second");
    QTest::addColumn<Outcomes>("outcomes");
    QTest::addColumn<QStringList>("boxes");
    const QString longText(1200, QChar(u'é')); // a POST
    const QString parseFailure = "message: ERROR: Failed to parse translation results.";
    QTest::newRow("all sent") << "two" << Reply::text("[[[\"hai\"]]]")
                              << Outcomes{{WM_TRANSLATE_OK, "một"}, {WM_TRANSLATE_OK, "hai"}, {WM_TRANSLATE_OK, "ba"}}
                              << QStringList();
    QTest::newRow("a refused POST ends the run")
        << longText << Reply(429, "Too Many Requests")
        << Outcomes{{WM_TRANSLATE_OK, "một"},
                    {WM_TRANSLATE_ERROR, "message: Too many requests, Please try again later."}}
        << QStringList();
    // A failed GET shows its box first, then gives what arrived: nothing.
    QTest::newRow("a refused GET ends the run") << "two" << Reply(429, "Too Many Requests")
                                                << Outcomes{{WM_TRANSLATE_OK, "một"}, {WM_TRANSLATE_OK, parseFailure}}
                                                << QStringList{"HTTP/1.1 429 Too Many Requests"};
    QTest::newRow("a reply that is no translation ends the run")
        << "two" << Reply::text("<html>captcha</html>", "text/html")
        << Outcomes{{WM_TRANSLATE_OK, "một"}, {WM_TRANSLATE_OK, parseFailure}} << QStringList();
}

void TestTranslationRun::piecesInOrder()
{
    QFETCH(QString, secondText);
    QFETCH(Reply, second);
    QFETCH(Outcomes, outcomes);
    QFETCH(QStringList, boxes);
    Reply first = Reply::text("[[[\"một\"]]]");
    first.delayMs = 100;
    m_server->enqueue(first);
    m_server->enqueue(second);
    m_server->enqueue(Reply::text("[[[\"ba\"]]]"));
    QVERIFY(m_run->start(work({"one", secondText, "three"})));
    QVERIFY(outcomesArrived(int(outcomes.size())));
    QTest::qWait(200); // time for a piece that should not go
    QCOMPARE(m_receiver->outcomes, outcomes);
    QCOMPARE(m_server->requests().size(), outcomes.size());
    QCOMPARE(q(m_server->requests().first()), QByteArray("one"));
    QCOMPARE(m_boxes, boxes);
}

void TestTranslationRun::spacingCountsFromSending()
{
    // Each request takes 400 ms to get its connection open; the pieces are
    // spaced 300 ms from when the previous one was sent, not from when it was
    // asked for (that would send the next at once).
    auto connection = std::make_shared<SlowToConnect>(400);
    m_run = std::make_unique<TranslationRun>(m_receiver.get(), connection);
    m_receiver->run = m_run.get();
    QVERIFY(m_run->start([] {
        TranslationWork work{QStringLiteral("http://127.0.0.1:9"), HttpSettings(), {}, {}, 300};
        for (const char *text : {"one", "two"})
            work.pieces.append(TranslationPiece{QString::fromLatin1(text), QStringLiteral("en"), QStringLiteral("vi")});
        return work;
    }));
    QVERIFY(outcomesArrived(2));
    const QList<SlowToConnect::Clock::time_point> calls = connection->calls();
    QCOMPARE(calls.size(), 2);
    // The first was sent 400 ms after it was asked for, the second asked for
    // at least 300 ms after that.
    const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(calls[1] - calls[0]).count();
    QVERIFY2(gap >= 700, qPrintable(QString::number(gap)));
    m_run->finish();
}

void TestTranslationRun::nextPieceWaitsUntilShown()
{
    // However fast the service answers, the worker never runs ahead of the
    // window: a queue of outcomes would be handed to the window in one go,
    // with no input or painting in between.
    m_receiver->showsOutcomes = false;
    m_server->setDefaultReply(Reply::text("[[[\"x\"]]]"));
    QVERIFY(m_run->start(work({"one", "two", "three"})));
    QVERIFY(outcomesArrived(1));
    QTest::qWait(300);
    QCOMPARE(m_receiver->outcomes.size(), 1);
    QCOMPARE(m_server->requests().size(), 1);
    m_run->outcomeShown();
    QVERIFY(outcomesArrived(2));
    QTest::qWait(100);
    QCOMPARE(m_server->requests().size(), 2);
    m_receiver->showsOutcomes = true;
    m_run->outcomeShown();
    QVERIFY(outcomesArrived(3));
    QCOMPARE(m_server->requests().size(), 3);
    m_run->finish();
}

void TestTranslationRun::stop_data()
{
    // Where the run is when it is stopped: the first piece never answered, or
    // the first piece answered (its outcome posted, not yet delivered) and
    // the second never answered.
    QTest::addColumn<bool>("firstAnswered");
    QTest::newRow("during the first request") << false;
    QTest::newRow("outcome waiting in the queue") << true;
}

void TestTranslationRun::stop()
{
    QFETCH(bool, firstAnswered);
    if (firstAnswered)
        m_server->enqueue(Reply::text("[[[\"một\"]]]"));
    m_server->setDefaultReply(Reply::withBehaviour(Reply::Stall));
    QVERIFY(m_run->start(work({"one", "two", "three"})));
    QVERIFY(requestsArrivedUnseen(1));
    if (firstAnswered)
        QThread::msleep(200); // the first outcome is posted; the worker waits for it to be shown
    QElapsedTimer timer;
    timer.start();
    m_run->stop();
    // At once: the transfer was aborted, not waited out (the server never
    // answers), and the run is idle.
    QVERIFY2(timer.elapsed() < 4000, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(!m_run->inFlight());
    // Nothing of the stopped run reaches the receiver, not even an outcome
    // posted before the stop, and no further piece goes out.
    QTest::qWait(200);
    QCOMPARE(m_receiver->outcomes, Outcomes());
    QCOMPARE(m_server->requests().size(), 1);
    QVERIFY(m_boxes.isEmpty()); // the aborted GET is no failure to report

    // The connection takes the next run's requests.
    m_server->enqueue(Reply::text("[[[\"lại\"]]]"));
    QVERIFY(m_run->start(work({"again"})));
    QVERIFY(outcomesArrived(1));
    QCOMPARE(m_receiver->outcomes, (Outcomes{{WM_TRANSLATE_OK, "lại"}}));
    QCOMPARE(q(m_server->lastRequest()), QByteArray("again"));
}

void TestTranslationRun::destroyedInFlight()
{
    m_server->setDefaultReply(Reply::withBehaviour(Reply::Stall));
    QVERIFY(m_run->start(work({"never answered"})));
    QVERIFY(m_server->waitForRequests(1));
    const std::shared_ptr<HttpConnection> connection = m_http->connection();
    const long holders = connection.use_count(); // the client, the run, the worker and this test
    QElapsedTimer timer;
    timer.start();
    m_run.reset();
    m_receiver->run = nullptr;
    // The transfer was aborted, not waited out (the server never answers)...
    QVERIFY2(timer.elapsed() < 4000, qPrintable(QString::number(timer.elapsed())));
    // ... and the worker has ended and is gone with the run.
    QCOMPARE(connection.use_count(), holders - 2);
    // Nothing reaches the receiver any more, though the aborted request failed.
    QTest::qWait(200);
    QVERIFY(m_receiver->outcomes.isEmpty());
    QByteArray out;
    QVERIFY_THROWS_EXCEPTION(AppError, connection->get(m_http->settings(), m_server->url("/").toUtf8(), out));
}

QTEST_MAIN(TestTranslationRun)
#include "tst_translationrun.moc"
