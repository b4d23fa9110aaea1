#include "platform/Application.h"
#include "platform/ErrorDisplay.h"
#include "platform/HttpClient.h"
#include "settings/Params.h"
#include "shell/frm_Main.h"
#include "shell/untCommon.h"
#include "support/Memory.h"
#include "support/TestServer.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using Reply = TestServer::Reply;

// Resident memory while the window receives the largest replies it accepts,
// from a local server, and afterwards.
class TestReplyMemory : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QStringList m_errors;
    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<TfrmMain> m_window;

    void translate(const QString &text)
    {
        m_window->SetPaneText(0, text);
        QTest::mouseClick(m_window->findChild<QPushButton *>(QStringLiteral("btnTrans")), Qt::LeftButton);
    }
    bool settled(int timeoutMs = 60000)
    {
        QElapsedTimer timer;
        timer.start();
        while (m_window->translating() && timer.elapsed() < timeoutMs)
            QTest::qWait(5);
        QTest::qWait(50); // the ended worker is deleted
        return !m_window->translating();
    }

private slots:
    void initTestCase();
    void cleanupTestCase();

    void largestReplies_data();
    void largestReplies();
};

namespace {} // namespace

void TestReplyMemory::initTestCase()
{
    ErrorDisplay::setSink([this](const QString &text) { m_errors << text; });
    Settings = TParams();
    SettingsFileName = m_dir.filePath("Zudadir2Evidivezav.ini");
    m_server = std::make_unique<TestServer>();
    m_window = std::make_unique<TfrmMain>();
    TranslateBaseUrl = m_server->baseUrl(); // after the window has set its own
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestReplyMemory::cleanupTestCase()
{
    m_window.reset();
    m_server.reset();
    ErrorDisplay::setSink({});
}

void TestReplyMemory::largestReplies_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("unit");
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<QString>("shown");
    QTest::newRow("[\"\"] segments") << QByteArray("[[") << QByteArray("[\"\"],") << QByteArray("[\"ok\"]]]")
                                     << QStringLiteral("ok");
    QTest::newRow("arrays 1,000 deep") << QByteArray("[[") << QByteArray(998, '[') + QByteArray(998, ']') + ","
                                       << QByteArray("[\"ok\"]]]") << QStringLiteral("ok");
    QTest::newRow("objects") << QByteArray("[[") << QByteArray("{\"\":{}},") << QByteArray("[\"ok\"]]]")
                             << QStringLiteral("ok");
    QTest::newRow("numbers") << QByteArray("[[[\"ok\"],") << QByteArray("1,") << QByteArray("0]]")
                             << QStringLiteral("ok");
}

// The largest reply of each shape takes at most 300 MB more than before it
// came, and the window is back within 10% of that once it is shown.
void TestReplyMemory::largestReplies()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    QSKIP("a sanitizer's allocator keeps freed memory");
#endif
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, unit);
    QFETCH(QByteArray, tail);
    QFETCH(QString, shown);

    // A first translation opens the connection; the window is then idle.
    m_server->enqueue(Reply::text("[[[\"xin chào\"]]]"));
    translate(QStringLiteral("hello"));
    QVERIFY(settled());
    QCOMPARE(m_window->GetPaneText(1), QStringLiteral("xin chào"));

    const qint64 limit = HttpSettings().maxReplyBytes;
    QByteArray body = head;
    body.reserve(limit);
    while (body.size() + unit.size() + tail.size() <= limit)
        body += unit;
    body += tail;
    m_server->enqueue(Reply::text(body));
    body.clear();

    qint64 idle = 0, peak = 0, after = 0;
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        QSKIP("the peak of resident memory cannot be reset here");
    clear.close();
    QVERIFY(residentBytes(idle, peak));
    translate(QStringLiteral("hello again"));
    QVERIFY(settled());
    QVERIFY(residentBytes(after, peak));
    QCOMPARE(m_errors, QStringList());
    QCOMPARE(m_window->GetPaneText(1), shown);

    const auto mib = [](qint64 bytes) { return QByteArray::number(double(bytes) / (1 << 20), 'f', 1); };
    const QByteArray figures = "idle " + mib(idle) + " MiB, peak " + mib(peak) + " MiB, after " + mib(after) + " MiB";
    qInfo("%s", figures.constData());
    QVERIFY2(peak - idle <= 300'000'000, figures.constData());
    QVERIFY2(after <= idle + idle / 10, figures.constData());
}

int main(int argc, char **argv)
{
    Application app(argc, argv);
    TestReplyMemory test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_replymemory.moc"
