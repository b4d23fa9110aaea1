// Two hundred translations against a server misbehaving at random: each ends, and memory does not grow.

#include "platform/Application.h"
#include "platform/ErrorDisplay.h"
#include "settings/Params.h"
#include "shell/frm_Main.h"
#include "shell/untCommon.h"
#include "support/MainWindowFixture.h"
#include "support/Memory.h"
#include "support/TestServer.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QtTest>

#include <memory>

using Reply = TestServer::Reply;

namespace {

// Resident memory now, in MiB.
double residentNowMiB()
{
    double now = 0;
    double peak = 0;
    residentMiB(now, peak);
    return now;
}

} // namespace

// Two hundred translations through the real window against a server that
// misbehaves at random (from a fixed seed): every one must end with a
// translation or a message, Translate must work again after each, and the
// memory must not grow.
class TestSoak : public QObject
{
    Q_OBJECT

private slots:
    void faultsDoNotAccumulate();
};

void TestSoak::faultsDoNotAccumulate()
{
    TestServer server;
    testsupport::MainWindowFixture main;
    main.serviceUrl = server.baseUrl();
    TfrmMain &window = main.start();
    window.HTTP().setTimeouts(1000, 150);
    auto *translate = window.findChild<QPushButton *>("btnTrans");

    const QByteArray good = R"([[["Xin chào thế giới","Hello world"]],null,"en"])";
    QRandomGenerator random(20261211);
    QHash<QString, int> outcomes;
    double afterWarmUp = 0;
    for (int i = 0; i < 200; ++i) {
        Reply reply = Reply::text(good);
        switch (random.bounded(10)) {
        case 0:
            reply.behaviour = Reply::CloseEarly;
            break;
        case 1:
            reply.behaviour = Reply::Reset;
            break;
        case 2:
            reply.behaviour = Reply::Stall;
            break;
        case 3:
            reply = Reply(429, "Too Many Requests", "slow down");
            break;
        case 4:
            reply = Reply::text("<html><body>unusual traffic</body></html>", "text/html");
            break;
        case 5:
            reply = Reply::text("[[[\"ch\xC3\x28\"]]]");
            break;
        case 6:
            reply = Reply::text(good.left(random.bounded(1, int(good.size()) - 1)));
            break;
        case 7:
            if (random.bounded(4) == 0) {
                reply = Reply::text(QByteArray(1 << 20, 'x'));
                reply.bodyRepeat = 40; // 40 MiB
            }
            break;
        default:
            break;
        }
        server.enqueue(reply);
        // Short texts go by GET, long ones by POST.
        window.SetPaneText(0, random.bounded(2) ? QStringLiteral("Hello world") : QString(2100, u'h'));
        QTest::mouseClick(translate, Qt::LeftButton);
        QElapsedTimer timer;
        timer.start();
        while (window.translating() && timer.elapsed() < 10000)
            QTest::qWait(2);
        QVERIFY2(!window.translating(), qPrintable(QStringLiteral("request %1 never ended").arg(i)));
        QVERIFY(translate->isEnabled());
        const QString shown = window.GetPaneText(1);
        QVERIFY2(!shown.isEmpty() && shown != QStringLiteral("Translation, please wait ..."),
                 qPrintable(QStringLiteral("request %1 left %2").arg(i).arg(shown)));
        ++outcomes[shown];
        if (i == 19)
            afterWarmUp = residentNowMiB();
    }
    const double atEnd = residentNowMiB();
    qInfo("outcomes: %s", qPrintable([&] {
              QStringList parts;
              for (auto it = outcomes.cbegin(); it != outcomes.cend(); ++it)
                  parts << QStringLiteral("%1 x \"%2\"").arg(it.value()).arg(it.key());
              return parts.join(QStringLiteral(", "));
          }()));
    qInfo("resident memory: %.1f MiB after 20 requests, %.1f MiB after 200; %d boxes", afterWarmUp, atEnd,
          int(main.boxes.size()));
    QVERIFY(outcomes.contains(QString::fromUtf8("Xin chào thế giới")));
    QVERIFY(outcomes.size() >= 4);
    QVERIFY(main.errors.isEmpty());
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // (A sanitizer's allocator keeps freed memory on purpose; there the
    // figure says nothing.)
    QVERIFY2(atEnd <= afterWarmUp * 1.10, qPrintable(QStringLiteral("%1 > %2").arg(atEnd).arg(afterWarmUp)));
#endif
}

int main(int argc, char **argv)
{
    Application app(argc, argv);
    TestSoak test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_soak.moc"
