// The window's resident memory while it receives the largest replies it accepts, and afterwards.

#include "history/HistoryStore.h"
#include "platform/Application.h"
#include "platform/ErrorDisplay.h"
#include "platform/HttpClient.h"
#include "settings/Params.h"
#include "shell/frm_Main.h"
#include "shell/untCommon.h"
#include "support/Memory.h"
#include "support/TestServer.h"
#include "translate/Request.h"
#include "translate/TextCutting.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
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

namespace {

// Whether the document is laid out down to its end.
bool shownToTheEnd(const QTextDocument &document)
{
    const QTextBlock last = document.lastBlock();
    return last.isVisible() && last.layout() && last.layout()->lineCount() > 0;
}

} // namespace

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
    QTest::addColumn<qint64>("requestChars"); // MaxRequestChars in the settings (0: none)
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("unit");
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<QString>("shown"); // empty: the reply's one string, whole (line breaks as CR LF)
    QTest::addColumn<int>("units");     // 0: as many as the reply limit takes

    struct Shape
    {
        const char *name;
        QByteArray head, unit, tail;
        QString shown;
    };
    const QList<Shape> shapes = {
        {"[\"\"] segments", "[[", "[\"\"],", "[\"ok\"]]]", QStringLiteral("ok")},
        {"arrays 1,000 deep", "[[", QByteArray(998, '[') + QByteArray(998, ']') + ",", "[\"ok\"]]]",
         QStringLiteral("ok")},
        {"objects", "[[", "{\"\":{}},", "[\"ok\"]]]", QStringLiteral("ok")},
        {"numbers", "[[[\"ok\"],", "1,", "0]]", QStringLiteral("ok")},
        // A translation as long as the reply: the result pane shows all of it.
        {"one string", "[[[\"", "x", "\"]]]", QString()},
    };
    // A translation of 400,000 line breaks: the result pane holds them all
    // and shows them down to the last.
    QTest::addRow("400,000 line breaks, MaxRequestChars 0")
        << qint64(0) << QByteArray("[[[\"a") << QByteArray("\\n") << QByteArray("b\"]]]") << QString() << 400'000;
    // The reply limit follows the request limit: the default one, and the
    // highest the settings file takes.
    for (const qint64 requestChars : {qint64(0), qint64(MaxMaxRequestChars)}) {
        for (const Shape &shape : shapes) {
            QTest::addRow("%s, MaxRequestChars %lld", shape.name, requestChars)
                << requestChars << shape.head << shape.unit << shape.tail << shape.shown << 0;
        }
    }
}

// The largest reply of each shape takes at most 300 MB more than before it
// came, and the window is back within 10% of that once it is shown.
void TestReplyMemory::largestReplies()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    QSKIP("a sanitizer's allocator keeps freed memory");
#endif
    QFETCH(qint64, requestChars);
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, unit);
    QFETCH(QByteArray, tail);
    QFETCH(QString, shown);
    QFETCH(int, units);
    Settings.MaxRequestChars = qint32(requestChars);
    const auto restore = qScopeGuard([] { Settings.MaxRequestChars = 0; });

    // A first translation opens the connection; the window is then idle.
    m_server->enqueue(Reply::text("[[[\"xin chào\"]]]"));
    translate(QStringLiteral("hello"));
    QVERIFY(settled());
    QCOMPARE(m_window->GetPaneText(1), QStringLiteral("xin chào"));

    const qint64 limit = ReplyLimitFor(RequestCharLimit(requestChars));
    QByteArray body = head;
    body.reserve(limit);
    if (units > 0)
        body += unit.repeated(units);
    while (units == 0 && body.size() + unit.size() + tail.size() <= limit)
        body += unit;
    const bool lineBreaks = unit == "\\n";
    if (lineBreaks) {
        // The reply's one string, its line breaks shown as CR LF.
        shown = QJsonDocument::fromJson(body + tail).array().at(0).toArray().at(0).toArray().at(0).toString();
        shown.replace(u'\n', QLatin1String("\r\n"));
    } else if (shown.isEmpty()) {
        shown = QString::fromLatin1(body.mid(head.size()));
    }
    body += tail;
    m_server->enqueue(Reply::text(body));
    body.clear();

    qint64 idle = 0, peak = 0, after = 0;
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        QSKIP("the peak of resident memory cannot be reset here");
    clear.close();
    // A pane that lays many lines out goes on growing step by step while the
    // history writes: its memory is taken as the translation settles, with
    // no history writing beside it.
    Settings.KeepHistory = !lineBreaks;
    const auto keep = qScopeGuard([] { Settings.KeepHistory = true; });
    // The history's file and thread are the program's from its first
    // translation on: in place before the reply is measured.
    m_window->history().open();
    QTRY_VERIFY_WITH_TIMEOUT(m_window->history().idle(), 60000);
    QVERIFY(residentBytes(idle, peak));
    translate(QStringLiteral("hello again"));
    QVERIFY(settled());
    // The translation is kept in the history on a thread of its own: at rest
    // once that is written too.
    QTRY_VERIFY_WITH_TIMEOUT(m_window->history().idle(), 60000);
    QVERIFY(residentBytes(after, peak));
    QCOMPARE(m_errors, QStringList());
    QVERIFY(m_window->GetPaneText(1) == shown);
    if (lineBreaks) {
        // The pane shows the lines down to the last, a step at a time.
        auto *pane = m_window->findChild<QTextEdit *>(QStringLiteral("E2"));
        QTRY_VERIFY_WITH_TIMEOUT(shownToTheEnd(*pane->document()), 60000);
    }
    const qint64 shownLength = shown.size();
    shown.clear();

    const auto mib = [](qint64 bytes) { return QByteArray::number(double(bytes) / (1 << 20), 'f', 1); };
    const QByteArray figures = "idle " + mib(idle) + " MiB, peak " + mib(peak) + " MiB, after " + mib(after) + " MiB";
    qInfo("%s", figures.constData());
    QVERIFY2(peak - idle <= 300'000'000, figures.constData());
    // The pane holds the text it shows (two bytes a character) on top.
    QVERIFY2(after <= idle + idle / 10 + 2 * shownLength, figures.constData());
}

int main(int argc, char **argv)
{
    Application app(argc, argv);
    TestReplyMemory test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_replymemory.moc"
