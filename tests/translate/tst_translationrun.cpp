#include "platform/AppError.h"
#include "platform/HttpClient.h"
#include "support/TestServer.h"
#include "translate/Request.h"
#include "translate/TranslationRun.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QtTest>

#include <memory>

using Reply = TestServer::Reply;
Q_DECLARE_METATYPE(TestServer::Reply)

namespace {

// Stands in for the window: records each outcome event with the reply it
// takes from the run when the event arrives.
class Receiver : public QObject
{
public:
    TranslationRun *run = nullptr;
    QList<QPair<int, QByteArray>> outcomes;

    bool event(QEvent *event) override
    {
        if (run)
            run->received();
        const int type = int(event->type());
        if (type != WM_TRANSLATE_OK && type != WM_TRANSLATE_ERROR)
            return QObject::event(event);
        outcomes.append({type, run ? run->takeReply() : QByteArray("(after the run)")});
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

} // namespace

// A translation run without a window, against the local server: the requests
// of a run, its outcomes through the hand-off, one run at a time, and its end
// when it is destroyed in flight.
class TestTranslationRun : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<HttpClient> m_http;
    std::unique_ptr<Receiver> m_receiver;
    std::unique_ptr<TranslationRun> m_run;
    int m_prepared = 0;

    // The work of a run: these texts, English to Vietnamese, to the server.
    std::function<TranslationWork()> work(const QStringList &texts)
    {
        return [this, texts] {
            ++m_prepared;
            ConfigureRequest(*m_http, m_server->baseUrl());
            TranslationWork work{m_server->baseUrl(), m_http->settings(), {}};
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

private slots:
    void init()
    {
        m_prepared = 0;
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
    }

    void outcomeThroughHandOff_data();
    void outcomeThroughHandOff();
    void oneRunAtATime();
    void failedPreparation();
    void piecesInOrder_data();
    void piecesInOrder();
    void destroyedInFlight();
};

void TestTranslationRun::outcomeThroughHandOff_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QByteArray>("taken");
    const QString longText(1200, QChar(u'é')); // encoded beyond the GET limit: a POST
    QTest::newRow("GET answered") << "hello" << Reply::text("[[[\"xin chào\"]]]") << WM_TRANSLATE_OK
                                  << QByteArray("[[[\"xin chào\"]]]");
    QTest::newRow("POST answered") << longText << Reply::text("[[[\"dài\"]]]") << WM_TRANSLATE_OK
                                   << QByteArray("[[[\"dài\"]]]");
    QTest::newRow("POST refused") << longText << Reply(403, "Forbidden") << WM_TRANSLATE_ERROR
                                  << QByteArray("HTTP/1.1 403 Forbidden");
}

void TestTranslationRun::outcomeThroughHandOff()
{
    QFETCH(QString, text);
    QFETCH(Reply, reply);
    QFETCH(int, outcome);
    QFETCH(QByteArray, taken);
    m_server->enqueue(reply);
    QVERIFY(m_run->start(work({text})));
    QVERIFY(m_run->inFlight());
    QVERIFY(outcomesArrived(1));
    QCOMPARE(m_receiver->outcomes, (QList<QPair<int, QByteArray>>{{outcome, taken}}));
    // The request went to the address of the work, with the client's headers.
    const QByteArray request = m_server->lastRequest();
    QVERIFY(TestServer::requestLine(request).contains(" /translate_a/single"));
    QCOMPARE(TestServer::headerValue(request, "Referer"), m_server->baseUrl().toUtf8());
    // In flight until the receiver has dealt with the outcome.
    QVERIFY(m_run->inFlight());
    m_run->finish();
    QVERIFY(!m_run->inFlight());
    QCOMPARE(m_run->takeReply(), QByteArray());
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
    QCOMPARE(m_receiver->outcomes.at(1).second, QByteArray("[[[\"hai\"]]]"));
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
    QTest::addColumn<bool>("cancel");
    QTest::newRow("all sent") << false;
    QTest::newRow("cancelled during the first") << true;
}

void TestTranslationRun::piecesInOrder()
{
    QFETCH(bool, cancel);
    Reply first = Reply::text("[[[\"một\"]]]");
    first.delayMs = 300;
    m_server->enqueue(first);
    m_server->enqueue(Reply::text("[[[\"hai\"]]]"));
    QVERIFY(m_run->start(work({"one", "two"})));
    if (cancel) {
        QVERIFY(m_server->waitForRequests(1));
        m_run->cancel();
    }
    QVERIFY(outcomesArrived(2));
    QTest::qWait(50);
    const QList<QPair<int, QByteArray>> expected{
        {WM_TRANSLATE_OK, "[[[\"một\"]]]"},
        cancel ? qMakePair(int(WM_TRANSLATE_ERROR), QByteArray("Operation aborted."))
               : qMakePair(int(WM_TRANSLATE_OK), QByteArray("[[[\"hai\"]]]"))};
    QCOMPARE(m_receiver->outcomes, expected);
    QCOMPARE(m_server->requests().size(), cancel ? 1 : 2);
    QCOMPARE(q(m_server->requests().first()), QByteArray("one"));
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
