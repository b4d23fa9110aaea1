// The single-instance socket hands a request over byte for byte, and refuses one the program does not take.

#include "platform/SingleInstance.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>

class TestSingleInstance : public QObject
{
    Q_OBJECT

    // What the program takes: anything but a payload that starts "refused".
    static bool wellFormed(const QByteArray &payload) { return !payload.startsWith("refused"); }

private slots:
    void payloadGoesOverAsItIs_data();
    void payloadGoesOverAsItIs();
};

void TestSingleInstance::payloadGoesOverAsItIs_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("taken");
    QByteArray everyByte;
    for (int i = 0; i < 256; ++i)
        everyByte.append(char(i));
    QTest::newRow("every byte value") << everyByte << true;
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("a megabyte") << QByteArray(1 << 20, 'x') << true;
    QTest::newRow("refused by the program") << QByteArray("refused: not a request") << false;
}

void TestSingleInstance::payloadGoesOverAsItIs()
{
    QFETCH(QByteArray, payload);
    QFETCH(bool, taken);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.path()) + "/instance";
    SingleInstance first(&wellFormed, folder);
    QString message;
    QCOMPARE(first.start("the first start's own", &message), SingleInstance::Outcome::First);
    first.serve();
    QSignalSpy requested(&first, &SingleInstance::requested);

    // A later start, as another program would be: it waits for the answer
    // while this thread's event loop reads its request.
    const auto handOver = [&folder](const QByteArray &bytes, QString *why) {
        std::atomic<int> outcome{-1};
        std::thread later([&] {
            SingleInstance start(&wellFormed, folder);
            outcome = int(start.start(bytes, why, 60000));
        });
        const bool answered = QTest::qWaitFor([&] { return outcome != -1; }, 70000);
        later.join();
        return answered ? SingleInstance::Outcome(outcome.load()) : SingleInstance::Outcome::First;
    };
    QString why;
    const SingleInstance::Outcome outcome = handOver(payload, &why);
    if (taken) {
        QCOMPARE(outcome, SingleInstance::Outcome::HandedOver);
        QTRY_COMPARE(requested.size(), 1);
        QCOMPARE(requested.at(0).at(0).toByteArray(), payload);
        return;
    }
    QCOMPARE(outcome, SingleInstance::Outcome::Failed);
    QVERIFY(!why.isEmpty());
    // Nothing of it was given: a request taken after it is the only one.
    QCOMPARE(handOver("after it", &why), SingleInstance::Outcome::HandedOver);
    QTRY_COMPARE(requested.size(), 1);
    QCOMPARE(requested.at(0).at(0).toByteArray(), QByteArray("after it"));
}

QTEST_GUILESS_MAIN(TestSingleInstance)

#include "tst_singleinstance.moc"
