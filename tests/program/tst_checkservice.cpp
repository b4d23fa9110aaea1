// lexorvia --check-service run as a process against the local server: its lines and its exit code.
//
// lexorvia --check-service, run as a user runs it: no display, the settings
// file beside the program naming the service (here the local test server)
// and the client values to try.

#include "support/TestServer.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using Reply = TestServer::Reply;

class TestCheckService : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_program;

    struct Run
    {
        int exitCode = -1;
        QStringList lines;
        QString err;
    };

    // Runs the program's copy with --check-service and the settings file.
    Run check(const QByteArray &settings)
    {
        QFile file(m_dir.filePath("Zudadir2Evidivezav.ini"));
        if (!file.open(QIODevice::WriteOnly) || file.write(settings) != settings.size())
            qFatal("cannot write the settings file");
        file.close();
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")); // a window would fail
        environment.insert(QStringLiteral("HOME"), m_dir.filePath("home"));
        process.setProcessEnvironment(environment);
        process.start(m_program, {QStringLiteral("--check-service")});
        Run run;
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            run.err = QStringLiteral("did not end within 60 s");
            return run;
        }
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // A copy of its own: the program keeps its settings beside itself
        // when its folder is writable, and finds its connection module there.
        m_program = m_dir.filePath("lexorvia");
        QVERIFY(QFile::copy(QStringLiteral(LEXORVIA_PROGRAM), m_program));
        QVERIFY(QFile::copy(QStringLiteral(LEXORVIA_HTTP_MODULE), m_dir.filePath("lexorvia-http.so")));
        QFile::setPermissions(m_program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void outcome_data()
    {
        QTest::addColumn<QByteArray>("client");         // the setting; empty: none
        QTest::addColumn<QList<QByteArray>>("refused"); // by the server
        QTest::addColumn<QStringList>("lines");         // after the service line
        QTest::addColumn<int>("exitCode");
        using L = QList<QByteArray>;
        QTest::newRow("first refused, second works")
            << QByteArray() << L{"gtx"}
            << QStringList{"gtx             429  refused", "dict-chrome-ex  200  works", "at              200  works"}
            << 0;
        QTest::newRow("all refused") << QByteArray("gtx, at") << L{"gtx", "at"}
                                     << QStringList{"gtx  429  refused", "at   429  refused"} << 1;
        QTest::newRow("one value, works") << QByteArray("at") << L{} << QStringList{"at  200  works"} << 0;
        // Values beyond the eighth are not tried, and the check says so.
        QStringList eight;
        for (int i = 1; i <= 8; ++i)
            eight << QStringLiteral("c%1  200  works").arg(i);
        QTest::newRow("ten values") << QByteArray("c1,c2,c3,c4,c5,c6,c7,c8,c9,c10") << L{}
                                    << QStringList{"Client: only the first 8 values are tried; ignored: c9, c10"}
                                           + eight
                                    << 0;
        QTest::newRow("fifteen values")
            << QByteArray("c1,c2,c3,c4,c5,c6,c7,c8,c9,c10,c11,c12,c13,c14,c15") << L{}
            << QStringList{"Client: only the first 8 values are tried; ignored: c9, c10, c11, c12, c13 and 2 more"}
                   + eight
            << 0;
    }

    void outcome()
    {
        QFETCH(QByteArray, client);
        QFETCH(QList<QByteArray>, refused);
        QFETCH(QStringList, lines);
        QFETCH(int, exitCode);
        TestServer server;
        server.setDefaultReply(Reply::text("[[[\"xin chào\",\"hello\"]],null,\"en\"]"));
        server.refuseClients(refused);
        QByteArray settings = "[Connection]\r\nServiceUrl=" + server.baseUrl().toLatin1() + "\r\nPieceInterval=100\r\n";
        if (!client.isEmpty())
            settings += "Client=" + client + "\r\n";
        const Run run = check(settings);
        QCOMPARE(run.err, QString());
        QCOMPARE(run.lines, QStringList{"Service: " + server.baseUrl()} + lines);
        QCOMPARE(run.exitCode, exitCode);
        // One request per value, "hello" from English to Vietnamese, spaced.
        const QList<QByteArray> requests = server.requests();
        QCOMPARE(requests.size(), lines.filter(QRegularExpression(QStringLiteral("(works|refused)$"))).size());
        for (const QByteArray &request : requests) {
            QCOMPARE(TestServer::queryText(request), QStringLiteral("hello"));
            QCOMPARE(TestServer::fieldValue(request, "sl"), QByteArray("en"));
            QCOMPARE(TestServer::fieldValue(request, "tl"), QByteArray("vi"));
        }
        const QList<qint64> times = server.requestTimes();
        for (qsizetype i = 1; i < times.size(); ++i)
            QVERIFY2(times[i] - times[i - 1] >= 80, qPrintable(QString::number(times[i] - times[i - 1])));
    }

    void noServer()
    {
        // Nothing listens there: each value reports the failure, exit 1.
        quint16 port = 0;
        {
            TestServer gone;
            port = gone.port();
        }
        const Run run = check("[Connection]\r\nServiceUrl=http://127.0.0.1:" + QByteArray::number(port)
                              + "\r\nClient=gtx\r\nPieceInterval=0\r\n");
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.lines.size(), 2);
        QVERIFY2(run.lines[1].startsWith(QLatin1String("gtx  Socket Error # 10061")), qPrintable(run.lines[1]));
        QVERIFY2(run.lines[1].endsWith(QLatin1String("  refused")), qPrintable(run.lines[1]));
    }
};

QTEST_GUILESS_MAIN(TestCheckService)
#include "tst_checkservice.moc"
