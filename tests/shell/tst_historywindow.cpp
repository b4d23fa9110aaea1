// The translation history through the main window, against a local server:
// what a finished translation leaves in it, the setting that switches it
// off, and the History window driven as the user drives it (keys only where
// that is the point), its export files byte for byte and the faults it
// tells of.
#include "history/HistoryStore.h"
#include "history/SqliteLibrary.h"
#include "platform/Seam.h"
#include "support/MainWindowFixture.h"
#include "support/TestServer.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <QtTest>

#include <ctime>
#include <optional>

using Reply = TestServer::Reply;
using testsupport::FileDialogRecorder;
using testsupport::MainWindowFixture;
using testsupport::readBytes;
using Special = QMap<int, Reply>;
// Registering the map type lets it be stored in a QVariant, as Qt's meta-type system requires for
// such values.
Q_DECLARE_METATYPE(Special)

namespace {

// Translates a text into "<vi>" and the text, so that source and result differ;
// `special` answers given requests (by number, from 0) otherwise.
TestServer::Responder service(const Special &special = {})
{
    // The map is captured by value, so the responder stays valid after the caller's map is gone.
    // The index counts requests from 0; with {{1, ...}} only the second request gets the special
    // reply.
    return [special](const QByteArray &request, int index) {
        if (special.contains(index))
            return special.value(index);
        const QString text = TestServer::queryText(request);
        // The reply is a compact JSON array holding one segment of translated text and source,
        // then a null, then "en". For "hi" it reads [[["<vi>hi","hi"]],null,"en"].
        const QJsonArray segment{QStringLiteral("<vi>") + text, text};
        const QJsonArray reply{QJsonArray{segment}, QJsonValue(), QStringLiteral("en")};
        return Reply::text(QJsonDocument(reply).toJson(QJsonDocument::Compact));
    };
}

// Whether SQLite's library is mapped into this process.
bool sqliteMapped()
{
    // /proc/self/maps lists every file mapped into this process, so this check only works on
    // Linux.
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return true; // told as a failure by the callers
    // A substring match also covers versioned names such as libsqlite3.so.0.
    return maps.readAll().contains("/libsqlite3.so");
}

// Qt Test's own wait, with a deadline a busy machine meets.
bool waitFor(const std::function<bool()> &done)
{
    // qWaitFor keeps processing events while it polls and returns false if the 60 s pass.
    return QTest::qWaitFor(done, 60000);
}

// Every entry of the history in that folder, newest first, as another
// program on the file reads them.
QList<HistoryEntry> keptIn(const QString &folder)
{
    // If there is no database file, the result is an empty list and no store is opened on the
    // folder.
    if (!QFileInfo::exists(folder + QStringLiteral("/history.sqlite")))
        return {};
    // This is a second store on the same folder, separate from the window's own, so it reads only
    // what has reached the file.
    HistoryStore store(folder);
    std::optional<QList<HistoryRow>> rows;
    QObject context;
    // Reading happens in two steps. An empty search with AllRows gives every row's id, newest
    // first, and load() then fetches those entries whole in that order. The callbacks are tied to
    // the local context object.
    store.search(
        QString(), &context, [&](const HistoryPage &found) { rows = found.rows; }, HistoryStore::AllRows);
    // If a wait times out, the optional stays empty and value_or gives an empty list, so a stuck
    // store shows up as a failed comparison rather than a hang.
    waitFor([&] { return rows.has_value(); });
    QList<qint64> ids;
    for (const HistoryRow &row : rows.value_or(QList<HistoryRow>()))
        ids << row.id;
    std::optional<QList<HistoryEntry>> entries;
    store.load(ids, &context, [&](const QList<HistoryEntry> &loaded) { entries = loaded; });
    waitFor([&] { return entries.has_value(); });
    return entries.value_or(QList<HistoryEntry>());
}

QStringList sourcesOf(const QList<HistoryEntry> &entries)
{
    QStringList list;
    for (const HistoryEntry &entry : entries)
        list << entry.source;
    return list;
}

// 2026-01-02 03:04:05 UTC plus `minutes`.
qint64 fixedTime(int minutes)
{
    // The 60000LL constant makes the product 64-bit. For example, minutes = 2 adds 120000 ms, and
    // the export rows show that two-minute offset.
    return QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC).toMSecsSinceEpoch() + minutes * 60000LL;
}

} // namespace

class TestHistoryWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<MainWindowFixture> m_main;

    // The window with these settings; `connection` goes into its section,
    // after the pieces' settings of these tests (no pause, one client value).
    TfrmMain &start(const QByteArray &settings = QByteArray(), const QByteArray &connection = QByteArray())
    {
        // The caller's sections come first and the [Connection] block comes last. Text passed as
        // connection therefore lands inside that section; for example, "MaxRequestChars=100\r\n"
        // becomes one of its keys. Lines end in CR LF, like the settings file.
        return m_main->start(settings + "[Connection]\r\nPieceInterval=0\r\nClient=gtx\r\n" + connection);
    }
    // The window's own store has written what it was given.
    bool written() const
    {
        // This polls the window's own store for up to 60 s; it returns false if the store is still
        // busy.
        return waitFor([this] { return m_main->window().history().idle(); });
    }
    QList<HistoryEntry> kept() const { return keptIn(m_main->historyFolder()); }
    // Opens the History window with its key, as the user does.
    TfrmRoot *openHistory() const
    {
        // Ctrl+H only reaches the main window when it is active, so the function returns null if
        // activation never happens.
        m_main->window().activateWindow();
        if (!QTest::qWaitForWindowActive(&m_main->window()))
            return nullptr;
        QTest::keyClick(&m_main->window(), Qt::Key_H, Qt::ControlModifier);
        // The History window is a child of the main window, found by object name. It is null if
        // the key opened nothing.
        TfrmRoot *history = m_main->window().findChild<TfrmRoot *>(QStringLiteral("frmHistory"));
        if (history)
            waitFor([history] { return history->isVisible(); });
        return history;
    }
    template <typename T>
    static T *in(QWidget *window, const char *name)
    {
        return window->findChild<T *>(QLatin1String(name));
    }
    // Writes entries into the history before the window starts.
    void seed(const QList<HistoryEntry> &entries) const
    {
        // Seeding uses a separate store before the window starts and waits until it is idle, so
        // the file holds every entry when the window first reads it.
        HistoryStore store(m_main->historyFolder());
        for (const HistoryEntry &entry : entries)
            store.record(entry);
        waitFor([&] { return store.idle(); });
    }
    // Time comes from fixedTime, so a larger minutes value is a newer entry and is listed first.
    // The client is fixed to match the connection setting that start() writes.
    static HistoryEntry entry(const QString &source, const QString &result, bool english, int minutes)
    {
        HistoryEntry e;
        e.source = source;
        e.result = result;
        e.englishToVietnamese = english;
        e.time = fixedTime(minutes);
        e.client = QStringLiteral("gtx");
        return e;
    }
    // The rows the History window lists, the start of each source.
    static QStringList listed(QWidget *history)
    {
        QStringList list;
        const QAbstractItemModel *model = in<QTreeView>(history, "lvEntries")->model();
        for (int row = 0; row < model->rowCount(); ++row)
            list << model->index(row, 2).data().toString();
        return list;
    }

private slots:
    void initTestCase()
    {
        // The export's times in a known zone.
        qputenv("TZ", "UTC");
        // tzset makes the C library read the new TZ, so the times in the export are formatted in
        // UTC and match the fixed expected text.
        tzset();
    }
    void init()
    {
        // Each test gets a new server with the plain translating responder, and the fixture is
        // pointed at it before the window starts.
        m_server = std::make_unique<TestServer>();
        m_server->setResponder(service());
        m_main = std::make_unique<MainWindowFixture>();
        m_main->serviceUrl = m_server->baseUrl();
    }
    void cleanup()
    {
        // The window is destroyed before the server it sends requests to.
        m_main.reset();
        m_server.reset();
    }

    // First: SQLite, once loaded, stays in the process.
    void libraryLoadedByTheFirstKeptTranslation_data();
    void libraryLoadedByTheFirstKeptTranslation();
    void finishedTranslationKept_data();
    void finishedTranslationKept();
    void failedPartWayKeptWhenItGoesOn();
    void switchedOffKeepsWhatItHas();
    void keyboardOnly();
    void deleteAsks_data();
    void deleteAsks();
    void clearAsksAndShrinks();
    void exportBytes_data();
    void exportBytes();
    void faultToldOnceInTheWindow();
    void pagesAsScrolled_data();
    void pagesAsScrolled();
    void libraryMissingToldInTheWindow_data();
    void libraryMissingToldInTheWindow();
};

void TestHistoryWindow::libraryLoadedByTheFirstKeptTranslation_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<bool>("mapped");
    // In this order: the library is never let go.
    QTest::newRow("history off") << QByteArray("[History]\r\nKeep=0\r\n") << false;
    // Once the "history on" row maps the library, it stays mapped, so the "history off" row must
    // run first to show that keeping nothing never loads it.
    QTest::newRow("history on") << QByteArray() << true;
}

void TestHistoryWindow::libraryLoadedByTheFirstKeptTranslation()
{
    QFETCH(QByteArray, settings);
    QFETCH(bool, mapped);
    start(settings);
    QVERIFY(QTest::qWaitForWindowExposed(&m_main->window()));
    // Even with history on, showing the window must not load the library; only a translation that
    // is kept may do so.
    QVERIFY(!sqliteMapped());
    m_main->translate(QStringLiteral("hello"));
    QVERIFY(m_main->settled());
    QCOMPARE(m_main->result()->toPlainText(), QStringLiteral("<vi>hello"));
    QVERIFY(written());
    QCOMPARE(sqliteMapped(), mapped);
    QCOMPARE(sourcesOf(kept()), mapped ? QStringList{"hello"} : QStringList{});
}

void TestHistoryWindow::libraryMissingToldInTheWindow_data()
{
    QTest::addColumn<QString>("file");       // looked up by the loader; "" a file of a folder of its own
    QTest::addColumn<QByteArray>("content"); // of that file; "" none
    QTest::addColumn<QString>("reason");
    QTest::newRow("no file") << QString() << QByteArray() << "No such file or directory";
    // The reason text is a substring of what the loader reports. An "invalid ELF header" error
    // comes from a file of 4096 'x' bytes that is not a shared library.
    QTest::newRow("not a library") << QString() << QByteArray(4096, 'x') << "invalid ELF header";
    // A library without SQLite's functions.
    QTest::newRow("no functions") << "libz.so.1" << QByteArray() << "it has no function sqlite3_";
}

void TestHistoryWindow::libraryMissingToldInTheWindow()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString library = dir.filePath(QStringLiteral("libsqlite3.so.0"));
    if (!content.isEmpty()) {
        QFile fake(library);
        QVERIFY(fake.open(QIODevice::WriteOnly));
        QVERIFY(fake.write(content) == content.size());
    } else if (!file.isEmpty()) {
        library = file; // looked up by the loader
    }
    // The seam is held in an optional so it can be reset partway through the test, which restores
    // the real library name before the third translation.
    std::optional<ScopedSeam<QString>> seam;
    seam.emplace(&SqliteLibrary::setFileName, library);
    start();
    // Translation must still work and show its result while the store cannot load its library.
    for (const char *text : {"one", "two"}) {
        m_main->translate(QString::fromLatin1(text));
        QVERIFY(m_main->settled());
        QCOMPARE(m_main->result()->toPlainText(), QStringLiteral("<vi>") + QString::fromLatin1(text));
    }
    QVERIFY(written());
    // No box and no error appear; the failure is told only in the History window's status label.
    QCOMPARE(m_main->boxes.size(), 0);
    QCOMPARE(m_main->errors, QStringList());
    TfrmRoot *history = openHistory();
    QVERIFY(history);
    QLabel *status = in<QLabel>(history, "labStatus");
    QTRY_VERIFY_WITH_TIMEOUT(status->text().startsWith(QStringLiteral("The history cannot be kept: libsqlite3.so.0 ")),
                             60000);
    // Besides the library name, the status must name libsqlite3-0 and carry the loader's reason.
    QVERIFY2(status->text().contains(QStringLiteral("libsqlite3-0")), qPrintable(status->text()));
    QVERIFY2(status->text().contains(reason), qPrintable(status->text()));
    QVERIFY(!QFileInfo::exists(m_main->historyFolder() + QStringLiteral("/history.sqlite")));

    // The library put right: the next translation is kept, with those that
    // waited for it.
    seam.reset();
    m_main->translate(QStringLiteral("three"));
    QVERIFY(m_main->settled());
    QVERIFY(written());
    // The entries that waited are written once the library loads, so all three are kept, newest
    // first.
    QCOMPARE(sourcesOf(kept()), (QStringList{"three", "two", "one"}));
    // Once the library loads, the status must stop reporting that the history cannot be kept.
    QTRY_VERIFY_WITH_TIMEOUT(!status->text().contains(QStringLiteral("cannot be kept")), 60000);
}

void TestHistoryWindow::finishedTranslationKept_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selectFrom"); // -1: no selection
    QTest::addColumn<int>("selectLength");
    QTest::addColumn<int>("translations");
    QTest::addColumn<QStringList>("sources"); // what is kept, newest first
    QTest::addColumn<bool>("english");
    QTest::newRow("the whole text") << QByteArray() << "hello world" << -1 << 0 << 1 << QStringList{"hello world"}
                                    << true;
    // Characters 4 to 7 of "one two three" are "two". Only the selection is sent, and only the
    // selection is kept.
    QTest::newRow("the selection sent") << QByteArray() << "one two three" << 4 << 3 << 1 << QStringList{"two"} << true;
    // Translating the same text three times leaves one entry, yet three requests still go to the
    // server, as checked at the end.
    QTest::newRow("translated again: one entry")
        << QByteArray() << "again" << -1 << 0 << 3 << QStringList{"again"} << true;
    QTest::newRow("Vietnamese to English")
        << QByteArray("[General]\r\nDirection=1\r\n") << "xin chào" << -1 << 0 << 1 << QStringList{"xin chào"} << false;
    // A line break in the pane is kept as CR LF in the stored source.
    QTest::newRow("lines as sent") << QByteArray() << "first line\nsecond line" << -1 << 0 << 1
                                   << QStringList{"first line\r\nsecond line"} << true;
    // With Keep=0, two translations keep nothing and do not create the history folder.
    QTest::newRow("off") << QByteArray("[History]\r\nKeep=0\r\n") << "not kept" << -1 << 0 << 2 << QStringList{}
                         << true;
}

void TestHistoryWindow::finishedTranslationKept()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, text);
    QFETCH(int, selectFrom);
    QFETCH(int, selectLength);
    QFETCH(int, translations);
    QFETCH(QStringList, sources);
    QFETCH(bool, english);
    start(settings);
    for (int i = 0; i < translations; ++i) {
        // The text is set again on every round, so each round sends the same text and selection.
        m_main->window().SetPaneText(0, text);
        if (selectFrom >= 0) {
            QTextCursor cursor = m_main->source()->textCursor();
            cursor.setPosition(selectFrom);
            cursor.setPosition(selectFrom + selectLength, QTextCursor::KeepAnchor);
            m_main->source()->setTextCursor(cursor);
        }
        // The button is clicked directly rather than through the translate helper, so the
        // selection set above decides what is sent.
        m_main->click("btnTrans");
        QVERIFY(m_main->settled());
    }
    QVERIFY(written());
    const QList<HistoryEntry> entries = kept();
    QCOMPARE(sourcesOf(entries), sources);
    if (sources.isEmpty()) {
        // Nothing at all: not even the folder.
        QVERIFY(!QFileInfo::exists(m_main->historyFolder()));
        return;
    }
    // The translation as Copy and AutoCopy give it (its lines end in CR LF).
    QCOMPARE(entries[0].result, QStringLiteral("<vi>") + sources[0]);
    QCOMPARE(entries[0].englishToVietnamese, english);
    QCOMPARE(entries[0].pieces, 1);
    QCOMPARE(entries[0].client, QStringLiteral("gtx"));
    // The stored time must fall within ten minutes of now, a loose bound for slow machines.
    QVERIFY(qAbs(entries[0].time - QDateTime::currentMSecsSinceEpoch()) < 600000);
    QCOMPARE(m_server->requests().size(), translations);
}

void TestHistoryWindow::failedPartWayKeptWhenItGoesOn()
{
    // Three pieces; the second fails the first time.
    m_server->setResponder(service({{1, Reply(500, "Internal Server Error", "<html>down</html>")}}));
    // The request size limit splits the text into the pieces that make up the stored entry.
    start(QByteArray(), "MaxRequestChars=100\r\n");
    const QString text =
        QString(QStringLiteral("one two three four five six seven eight nine ten. ")).repeated(2).trimmed()
        + QStringLiteral("\r\n")
        + QString(QStringLiteral("ten nine eight seven six five four three two one. ")).repeated(2).trimmed()
        + QStringLiteral("\r\n") + QStringLiteral("the last piece");
    m_main->translate(text);
    QVERIFY(m_main->settled());
    QVERIFY(written());
    // A translation that fails partway keeps nothing.
    QCOMPARE(sourcesOf(kept()), QStringList());
    // Translate again goes on from the piece that failed: one entry, all of it.
    m_main->click("btnTrans");
    QVERIFY(m_main->settled());
    QVERIFY(written());
    const QList<HistoryEntry> entries = kept();
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries[0].source, text);
    QCOMPARE(entries[0].pieces, 3);
    // The stored result uses CR LF while the pane shows LF, so the line ends are mapped before
    // comparing.
    QCOMPARE(QString(entries[0].result).replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
             m_main->result()->toPlainText());
    QVERIFY(entries[0].result.contains(QStringLiteral("<vi>the last piece")));
}

void TestHistoryWindow::switchedOffKeepsWhatItHas()
{
    start();
    m_main->translate(QStringLiteral("kept before"));
    QVERIFY(m_main->settled());
    m_main->withOptions([](TfrmOptions &options) {
        auto *box = options.findChild<QCheckBox *>(QStringLiteral("chkHistory"));
        // Keeping history must be on by default before it is switched off.
        QVERIFY(box->isChecked());
        box->setChecked(false);
    });
    // Unchecking the box must write Keep=0 into the History section at the end of the settings
    // file.
    QVERIFY(readBytes(SettingsFileName).endsWith("[History]\r\nKeep=0\r\n"));
    m_main->translate(QStringLiteral("not kept"));
    QVERIFY(m_main->settled());
    QVERIFY(written());
    // Switching history off keeps the earlier entry and only stops new ones.
    QCOMPARE(sourcesOf(kept()), QStringList{"kept before"});
    // The window lists what is kept and says the history is off.
    TfrmRoot *history = openHistory();
    QVERIFY(history);
    QTRY_COMPARE(listed(history), QStringList{"kept before"});
    QVERIFY(in<QLabel>(history, "labStatus")->text().startsWith(QStringLiteral("The history is off")));
}

void TestHistoryWindow::keyboardOnly()
{
    // The minutes 1 to 3 make the list order good morning, hello, then the Vietnamese name.
    seed({entry(QStringLiteral("Nguyễn Văn A"), QStringLiteral("Nguyen Van A"), false, 1),
          entry(QStringLiteral("hello"), QStringLiteral("xin chào"), true, 2),
          entry(QStringLiteral("good morning"), QStringLiteral("chào buổi sáng"), true, 3)});
    start();
    TfrmRoot *history = openHistory();
    QVERIFY(history);
    QTRY_COMPARE(listed(history), (QStringList{"good morning", "hello", "Nguyễn Văn A"}));
    QLineEdit *search = in<QLineEdit>(history, "edtSearch");
    // Focus must start in the search box, so typing filters straight away.
    QTRY_COMPARE(QApplication::focusWidget(), search);
    // Typing filters, without marks.
    QTest::keyClicks(search, QStringLiteral("nguy"));
    // "nguy" finds "Nguyễn", so the search ignores diacritics.
    QTRY_COMPARE(listed(history), QStringList{"Nguyễn Văn A"});
    // Down into the list, the entry whole below it, Enter puts it back.
    QTest::keyClick(search, Qt::Key_Down);
    QTreeView *list = in<QTreeView>(history, "lvEntries");
    QTRY_COMPARE(QApplication::focusWidget(), list);
    // The entry view shows the source, a blank line, then the result.
    QTRY_COMPARE(in<QPlainTextEdit>(history, "memEntry")->toPlainText(),
                 QStringLiteral("Nguyễn Văn A\n\nNguyen Van A"));
    // Return writes the entry back into the main window. The entry's direction (not English) turns
    // on rbChnToEng and sets Direction to 1, and no request is sent.
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_COMPARE(m_main->source()->toPlainText(), QStringLiteral("Nguyễn Văn A"));
    QCOMPARE(m_main->result()->toPlainText(), QStringLiteral("Nguyen Van A"));
    QVERIFY(m_main->child<QRadioButton>("rbChnToEng")->isChecked());
    QCOMPARE(Settings.Direction, 1);
    QCOMPARE(m_server->requests().size(), 0); // no request
    // The main window comes forward with the entry.
    QTRY_VERIFY(m_main->window().isActiveWindow());
    QCOMPARE(QApplication::focusWidget(), m_main->source());
    // Tab goes round every control of the window.
    history->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(history));
    list->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), list);
    // The expected tab order starts after the list and ends back at it, so the loop checks one
    // full cycle of eight controls.
    const QStringList order{"memEntry", "btnUse",   "btnDelete", "btnExport",
                            "btnClear", "btnClose", "edtSearch", "lvEntries"};
    for (const QString &name : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), name);
    }
    // Esc closes it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!history->isVisible());
}

void TestHistoryWindow::deleteAsks_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("left");
    // An answer of 1 accepts the box and removes b and a. An answer of 2 cancels and leaves all
    // three entries.
    QTest::newRow("OK") << 1 << QStringList{"c"};
    QTest::newRow("Cancel") << 2 << QStringList{"c", "b", "a"};
}

void TestHistoryWindow::deleteAsks()
{
    QFETCH(int, answer);
    QFETCH(QStringList, left);
    seed({entry("a", "A", true, 1), entry("b", "B", true, 2), entry("c", "C", true, 3)});
    start();
    TfrmRoot *history = openHistory();
    QTRY_COMPARE(listed(history).size(), 3);
    QTreeView *list = in<QTreeView>(history, "lvEntries");
    list->setFocus();
    // "b" and, with Shift+Down, "a" selected.
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(list->selectionModel()->selectedRows().size(), 2);
    m_main->boxAnswer = answer;
    QTest::keyClick(list, Qt::Key_Delete);
    QCOMPARE(m_main->boxes.size(), 1);
    // The question counts the rows actually selected.
    QCOMPARE(m_main->boxes[0].first, QStringLiteral("Remove the 2 selected translations from the history?"));
    QTRY_COMPARE(listed(history), left);
    // The test waits for the window's store to finish before reading the file through a second
    // store.
    QVERIFY(waitFor([&] { return m_main->window().history().idle(); }));
    QCOMPARE(sourcesOf(kept()), left);
}

void TestHistoryWindow::clearAsksAndShrinks()
{
    QList<HistoryEntry> many;
    // There are 100 entries of over 3000 characters each, so the file is large before clearing.
    for (int i = 0; i < 100; ++i)
        many << entry(QStringLiteral("text %1 ").arg(i) + QString(3000, u'x'), QStringLiteral("văn bản"), true, i);
    seed(many);
    start();
    const QString file = m_main->historyFolder() + QStringLiteral("/history.sqlite");
    // The size is measured after seeding but before the window changes anything.
    const qint64 before = QFileInfo(file).size();
    TfrmRoot *history = openHistory();
    QTRY_COMPARE(listed(history).size(), 100);
    m_main->boxAnswer = 1;
    QTest::mouseClick(in<QPushButton>(history, "btnClear"), Qt::LeftButton);
    QCOMPARE(m_main->boxes.size(), 1);
    QCOMPARE(m_main->boxes[0].first, QStringLiteral("Remove every translation from the history?"));
    QTRY_COMPARE(listed(history), QStringList());
    QVERIFY(waitFor([&] { return m_main->window().history().idle(); }));
    // The -wal file is counted too, since recent writes may still sit there. After clearing, the
    // total must be under a fifth of the size before, so space is given back rather than just
    // freed inside the file.
    const qint64 after = QFileInfo(file).size() + QFileInfo(file + QStringLiteral("-wal")).size();
    QVERIFY2(after * 5 < before, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));
    // After clearing, the status counts zero.
    QCOMPARE(in<QLabel>(history, "labStatus")->text(), QStringLiteral("0 translations kept"));
}

void TestHistoryWindow::exportBytes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QByteArray>("bytes");
    // In TSV, fields are split by tabs and lines end in LF, newest first. CR LF, a lone CR and LF
    // each become <br>, a tab inside a field becomes a space, and quotes stay as they are.
    QTest::newRow("tab-separated") << "cards.tsv"
                                   << ""
                                   << QByteArray("say \"hi\"\tnói \"chào\"\ten-vi\t2026-01-02 03:06:05\n"
                                                 "two<br>lines<br>here\thai<br>dòng tab\tvi-en\t2026-01-02 03:05:05\n");
    // Written off the window's thread; a failure is still told, once.
    QTest::newRow("into a folder that is not there") << "gone/cards.tsv"
                                                     << "" << QByteArray();
    // In CSV, every field is quoted, inner quotes are doubled, line breaks and tabs are kept as
    // they are, and lines end in CR LF.
    QTest::newRow("comma-separated")
        << "cards.csv"
        << ""
        << QByteArray("\"say \"\"hi\"\"\",\"nói \"\"chào\"\"\",\"en-vi\",\"2026-01-02 03:06:05\"\r\n"
                      "\"two\r\nlines\rhere\",\"hai\ndòng\ttab\",\"vi-en\",\"2026-01-02 03:05:05\"\r\n");
    // The search "hai" matches only one entry's result, and the export takes only the rows that
    // were found.
    QTest::newRow("what is shown") << "found.tsv"
                                   << "hai"
                                   << QByteArray("two<br>lines<br>here\thai<br>dòng tab\tvi-en\t2026-01-02 03:05:05\n");
}

void TestHistoryWindow::exportBytes()
{
    QFETCH(QString, name);
    QFETCH(QString, search);
    QFETCH(QByteArray, bytes);
    seed({entry(QStringLiteral("two\r\nlines\rhere"), QStringLiteral("hai\ndòng\ttab"), false, 1),
          entry(QStringLiteral("say \"hi\""), QStringLiteral("nói \"chào\""), true, 2)});
    start();
    TfrmRoot *history = openHistory();
    QTRY_COMPARE(listed(history).size(), 2);
    QTest::keyClicks(in<QLineEdit>(history, "edtSearch"), search);
    QTRY_COMPARE(listed(history).size(), search.isEmpty() ? 2 : 1);
    // The recorder answers the save dialog with the given path and lists each kind of dialog
    // shown.
    FileDialogRecorder dialogs;
    dialogs.answer = m_main->path(name);
    QTest::mouseClick(in<QPushButton>(history, "btnExport"), Qt::LeftButton);
    QCOMPARE(dialogs.shown, QStringList{"save"});
    // Null bytes mark a write that must fail. The failure must appear as exactly one error
    // starting "Cannot write " and the path, and no file may be left behind.
    if (bytes.isNull()) {
        QTRY_COMPARE(m_main->errors.size(), 1);
        QVERIFY2(m_main->errors.first().startsWith(QStringLiteral("Cannot write ") + m_main->path(name)),
                 qPrintable(m_main->errors.first()));
        QVERIFY(!QFileInfo::exists(m_main->path(name)));
        return;
    }
    // The file is written off the window's thread, so the test waits for it to appear.
    QTRY_VERIFY(QFileInfo::exists(m_main->path(name)));
    QCOMPARE(readBytes(m_main->path(name)), bytes);
    QCOMPARE(m_main->errors, QStringList());
}

void TestHistoryWindow::faultToldOnceInTheWindow()
{
    // A folder where the file goes.
    QVERIFY(QDir().mkpath(m_main->historyFolder() + QStringLiteral("/history.sqlite")));
    start();
    // Translations still succeed while the store cannot open its file.
    for (const char *text : {"one", "two", "three"}) {
        m_main->translate(QString::fromLatin1(text));
        QVERIFY(m_main->settled());
        QCOMPARE(m_main->result()->toPlainText(), QStringLiteral("<vi>") + QString::fromLatin1(text));
    }
    QVERIFY(written());
    // No box, no error per translation: the History window tells it.
    QCOMPARE(m_main->boxes.size(), 0);
    QCOMPARE(m_main->errors, QStringList());
    TfrmRoot *history = openHistory();
    QTRY_VERIFY(in<QLabel>(history, "labStatus")->text().contains(QStringLiteral("is not a plain file or folder")));
    // The folder in the file's place is left as it was.
    QVERIFY(QFileInfo(m_main->historyFolder() + QStringLiteral("/history.sqlite")).isDir());
}

void TestHistoryWindow::pagesAsScrolled_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<int>("found");
    // Matching entries fill two pages plus 50 rows, and 20 more entries do not contain "word".
    const int matching = HistoryStore::PageRows * 2 + 50;
    QTest::newRow("every entry") << QString() << matching + 20;
    QTest::newRow("a word") << QStringLiteral("word") << matching;
}

// More than a page of matches: the list reads the rest as it is scrolled to
// its end, the count is of every match from the start, the export takes
// them all, a selection across pages is removed whole, and an entry far down
// shows whole.
void TestHistoryWindow::pagesAsScrolled()
{
    QFETCH(QString, search);
    QFETCH(int, found);
    // The tail is twice RowTextLength, so every listed row is cut short and ends in an ellipsis.
    const QString tail(HistoryStore::RowTextLength * 2, u'x');
    QList<HistoryEntry> entries;
    QStringList expected; // newest first
    for (int i = 0; i < HistoryStore::PageRows * 2 + 70; ++i) {
        const bool matches = i % 10 != 3 || i >= 200; // 20 that "word" does not find
        const QString source = (matches ? QStringLiteral("word %1 ") : QStringLiteral("other %1 ")).arg(i) + tail;
        entries << entry(source, QStringLiteral("từ %1").arg(i), true, i);
        // Entries are prepended, so the expected list runs newest first, like the window.
        if (matches || search.isEmpty())
            expected.prepend(source);
    }
    // This checks that the data row's count agrees with the entries built here.
    QCOMPARE(expected.size(), found);
    seed(entries);
    start();
    TfrmRoot *history = openHistory();
    QVERIFY(history);
    QTest::keyClicks(in<QLineEdit>(history, "edtSearch"), search);
    QTreeView *list = in<QTreeView>(history, "lvEntries");
    QLabel *status = in<QLabel>(history, "labStatus");
    const QString counted = search.isEmpty() ? QStringLiteral("%1 translations kept").arg(found)
                                             : QStringLiteral("%1 of them found").arg(found);
    QTRY_COMPARE(status->text(), counted);
    // At first only part of the matches is listed, while the count already covers all of them.
    QVERIFY(listed(history).size() < found);

    // The export, with only the first page read, takes every match.
    FileDialogRecorder dialogs;
    dialogs.answer = m_main->path(QStringLiteral("all.tsv"));
    QTest::mouseClick(in<QPushButton>(history, "btnExport"), Qt::LeftButton);
    QTRY_VERIFY(QFileInfo::exists(dialogs.answer));
    QStringList exported;
    // The first tab field of each line is taken. The sources have no tab or line break, so that
    // field is the whole source.
    for (const QByteArray &line : readBytes(dialogs.answer).split('\n'))
        if (!line.isEmpty())
            exported << QString::fromUtf8(line.split('\t').value(0));
    QCOMPARE(exported, expected);

    // Scrolled to its end, the list reads the rest, each entry once.
    QStringList starts;
    for (const QString &source : expected)
        starts << source.left(HistoryStore::RowTextLength).simplified() + u'…';
    // The list is scrolled again on each poll, because each scroll to the end may read one more
    // page.
    QVERIFY(waitFor([&] {
        list->scrollToBottom();
        return listed(history).size() >= found;
    }));
    // Equal lists mean every entry appears exactly once, with none repeated at a page boundary.
    QCOMPARE(listed(history), starts);
    QCOMPARE(status->text(), counted);

    // An entry on the last page shows whole.
    QAbstractItemModel *model = list->model();
    // Row found - 5 lies on the last page. Its full source is shown, followed by "từ " and the
    // number taken from the source's second word; for example, "word 7 xxx" gives "từ 7".
    const int far = found - 5;
    list->setCurrentIndex(model->index(far, 0));
    QTRY_COMPARE(in<QPlainTextEdit>(history, "memEntry")->toPlainText(),
                 expected[far] + QStringLiteral("\n\ntừ ") + expected[far].section(u' ', 1, 1));

    // A selection from the first page into the second, removed.
    list->setFocus();
    // Rows 150 to 249 are selected across all four columns. Setting the current index with
    // NoUpdate keeps that selection intact for the Delete key.
    list->selectionModel()->select(QItemSelection(model->index(150, 0), model->index(249, 3)),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    list->selectionModel()->setCurrentIndex(model->index(249, 0), QItemSelectionModel::NoUpdate);
    m_main->boxAnswer = 1;
    QTest::keyClick(list, Qt::Key_Delete);
    QCOMPARE(m_main->boxes.size(), 1);
    QCOMPARE(m_main->boxes[0].first, QStringLiteral("Remove the 100 selected translations from the history?"));
    // The rows left are those before index 150 and from index 250 on.
    const QStringList left = expected.mid(0, 150) + expected.mid(250);
    const QString leftCounted = search.isEmpty() ? QStringLiteral("%1 translations kept").arg(found - 100)
                                                 : QStringLiteral("%1 of them found").arg(found - 100);
    QTRY_COMPARE(status->text(), leftCounted);
    QVERIFY(waitFor([&] {
        list->scrollToBottom();
        return listed(history).size() >= found - 100;
    }));
    QCOMPARE(listed(history), starts.mid(0, 150) + starts.mid(250));
    QVERIFY(written());
    const QStringList keptNow = sourcesOf(kept());
    // The file also held the non-matching entries, so only the 100 removed ones are missing.
    QCOMPARE(keptNow.size(), entries.size() - 100);
    for (const QString &gone : expected.mid(150, 100))
        QVERIFY(!keptNow.contains(gone));
}

// QTEST_MAIN creates the application and runs the slots in declaration order, which is why the
// library test comes first.
QTEST_MAIN(TestHistoryWindow)
#include "tst_historywindow.moc"
