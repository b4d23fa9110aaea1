// The translation history's store: finding entries whatever marks they were
// typed with, keeping one entry a text, the limits, the file's place and
// permissions, and the faults it lives through (damaged or foreign files,
// things planted in its place, locks, a full disk, a killed writer, two
// writers at once).
#include "history/HistoryStore.h"
#include "history/HistoryText.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Qt Test's own wait, with a deadline a busy machine meets.
bool waitFor(const std::function<bool()> &done)
{
    // Returns whether the condition held before the deadline. Callers that wrap it in QVERIFY fail
    // at once, and the others go on and fail on the value they did not get.
    return QTest::qWaitFor(done, 60000);
}

// Every call made before is carried out and its signals delivered.
bool settle(HistoryStore &store)
{
    const bool idle = waitFor([&] { return store.idle(); });
    // qWaitFor returns without processing events when the store is already idle. This extra pass
    // delivers queued answers and statusChanged signals posted by the last step, so a check made
    // right after settle sees them.
    QCoreApplication::processEvents();
    return idle;
}

// A time of 0 means "now", so a test cannot ask for time 0 itself. Tests that need a fixed
// newest-first order pass explicit times such as 1000, 1001 and so on.
HistoryEntry entry(const QString &source, const QString &result, bool english = true, qint64 time = 0)
{
    HistoryEntry e;
    e.source = source;
    e.result = result;
    e.englishToVietnamese = english;
    e.time = time ? time : QDateTime::currentMSecsSinceEpoch();
    e.pieces = 1;
    e.client = QStringLiteral("gtx");
    return e;
}

// With AllRows, one answer carries every match. The result stays empty when no answer comes within
// the deadline, so callers check it or dereference it. The local QObject is the receiver the
// answer is tied to, and it lives only for this call.
std::optional<QList<HistoryRow>> find(HistoryStore &store, const QString &query)
{
    std::optional<QList<HistoryRow>> rows;
    QObject context;
    store.search(
        query, &context,
        [&](const HistoryPage &found) {
            rows = found.rows;
            // A failing QCOMPARE here only returns from the lambda, but the failure is still
            // recorded for the running test function.
            QCOMPARE(found.count, found.rows.size());
        },
        HistoryStore::AllRows);
    // The wait's result is not checked here: a timeout shows up as an empty optional to the
    // caller.
    waitFor([&] { return rows.has_value(); });
    return rows;
}

QStringList sources(const QList<HistoryRow> &rows)
{
    QStringList list;
    for (const HistoryRow &row : rows)
        list << row.source;
    return list;
}

// Works in two steps. An empty query gives every row's id, newest first. load then fetches the
// full entries for those ids. The tests read entries[0] as the newest, so they rely on load
// keeping the order of the ids.
QList<HistoryEntry> loadAll(HistoryStore &store)
{
    const auto rows = find(store, QString());
    QList<qint64> ids;
    // If the search timed out, an empty id list is loaded, and the caller sees no entries.
    for (const HistoryRow &row : rows.value_or(QList<HistoryRow>()))
        ids << row.id;
    std::optional<QList<HistoryEntry>> entries;
    QObject context;
    store.load(ids, &context, [&](const QList<HistoryEntry> &loaded) { entries = loaded; });
    waitFor([&] { return entries.has_value(); });
    return entries.value_or(QList<HistoryEntry>());
}

// Opens the file as another program would: the answer of one query, or the
// error.
QString askFile(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    QString answer;
    // The file is opened without SQLITE_OPEN_CREATE, so asking about a missing file gives an empty
    // answer instead of making a new database there.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK) {
            QStringList lines;
            // Only column 0 of each row is read, one line per row. A statement that returns no
            // rows, such as setting user_version, gives an empty answer but still runs.
            while (sqlite3_step(statement) == SQLITE_ROW)
                lines << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
            answer = lines.join(u'\n');
        } else {
            answer = QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(db));
        }
        // Finalizing and closing run whether or not prepare or open succeeded. SQLite accepts a
        // null statement and a null handle here.
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return answer;
}

mode_t modeOf(const QString &path)
{
    struct stat info
    {};
    // lstat reports a link itself rather than its target. A missing path gives 0, so a compare
    // against 0600 or 0700 fails instead of passing by chance.
    if (lstat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    // The mask keeps the permission bits together with the setuid, setgid and sticky bits, and
    // drops the file type.
    return info.st_mode & 07777;
}

QStringList brokenFiles(const QString &folder)
{
    // Only regular files are listed, sorted by name, so a test can compare the list to an empty
    // one or take its single element.
    return QDir(folder).entryList({QStringLiteral("history.sqlite.broken-*")}, QDir::Files, QDir::Name);
}

// A history file with entries, closed.
void makeHistory(const QString &folder, int count)
{
    // The store is destroyed at the end of this function, closing the file. The settle before that
    // makes sure every record was written first.
    HistoryStore store(folder);
    for (int i = 0; i < count; ++i)
        store.record(entry(QStringLiteral("old text %1").arg(i), QStringLiteral("văn bản cũ %1").arg(i)));
    settle(store);
}

QByteArray probeOutput(QProcess &probe)
{
    // The output is read even when the 120-second wait runs out, so a hung probe shows as missing
    // lines rather than a hang of the test.
    probe.waitForFinished(120000);
    return probe.readAllStandardOutput();
}

} // namespace

// Each slot with a _data partner runs once per row that the partner adds, with its columns read
// through QFETCH.
class tst_history : public QObject
{
    Q_OBJECT

private slots:
    void searchFindsWithAndWithoutMarks_data();
    void searchFindsWithAndWithoutMarks();
    void cutAtCharacterBoundary_data();
    void cutAtCharacterBoundary();
    void longTextKeptCut();
    void sameTextUpdatesItsEntry();
    void oldestGoFirst_data();
    void oldestGoFirst();
    void dataFolder_data();
    void dataFolder();
    void ownerOnlyAndOpenedOnFirstUse();
    void faults_data();
    void faults();
    void otherUser_data();
    void otherUser();
    void lockedEntriesWaitAndAreWritten();
    void fullDisk();
    void killedWriterLosesNothingCommitted();
    void twoWritersAtOnce();
    void removeAndClear();
    void pages_data();
    void pages();
};

void tst_history::searchFindsWithAndWithoutMarks_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("found");
    // The entries: a source and a result each.
    const QString nfd = QStringLiteral("Tiếng Việt").normalized(QString::NormalizationForm_D);
    // Found lists are newest first. Entries get times 1000 to 1005 in array order, so "NEAR AND OR
    // NOT" (1005) leads and "Nguyễn Văn A" (1000) comes last, as the lone-quote row shows in full.
    QTest::newRow("without marks") << "nguyen" << QStringList{"Nguyễn Văn A"};
    QTest::newRow("two words without marks") << "tieng viet" << QStringList{"NFD", "Tiếng Việt"};
    QTest::newRow("with marks") << "Tiếng Việt" << QStringList{"NFD", "Tiếng Việt"};
    QTest::newRow("typed decomposed") << nfd << QStringList{"NFD", "Tiếng Việt"};
    QTest::newRow("d for đ") << "duong" << QStringList{"đường phố"};
    QTest::newRow("Đ capital") << "DUONG" << QStringList{"đường phố"};
    QTest::newRow("prefix while typing") << "nguy" << QStringList{"Nguyễn Văn A"};
    // "nguyen" is in one entry and "pho" in another. Since every word must match within a single
    // entry, nothing is found.
    QTest::newRow("every word needed") << "nguyen pho" << QStringList{};
    QTest::newRow("word in the result") << "street" << QStringList{"đường phố"};
    QTest::newRow("words across source and result") << "duong street" << QStringList{"đường phố"};
    // "uyen" sits inside "nguyen" but does not begin a word, so prefix matching does not find it.
    QTest::newRow("not inside a word") << "uyen" << QStringList{};
    QTest::newRow("quotes are text") << "\"hello" << QStringList{"say \"hello\" (now)"};
    QTest::newRow("star and minus are text") << "-hello*" << QStringList{"say \"hello\" (now)"};
    QTest::newRow("NEAR is a word") << "NEAR" << QStringList{"NEAR AND OR NOT"};
    QTest::newRow("AND is a word") << "not and" << QStringList{"NEAR AND OR NOT"};
    QTest::newRow("brackets, caret and colon") << "(now) ^say words:" << QStringList{"say \"hello\" (now)"};
    // A query made only of a quote behaves like an empty query and finds all six entries.
    QTest::newRow("lone quote") << "\"" << QStringList{"NEAR AND OR NOT", "say \"hello\" (now)", "đường phố", "NFD",
                                                       "Tiếng Việt",      "Nguyễn Văn A"};
}

void tst_history::searchFindsWithAndWithoutMarks()
{
    QFETCH(QString, query);
    QFETCH(QStringList, found);
    QTemporaryDir dir;
    HistoryStore store(dir.path());
    const std::pair<const char16_t *, const char16_t *> entries[] = {
        {u"Nguyễn Văn A", u"Nguyen Van A"}, {u"Tiếng Việt", u"Vietnamese"},         {u"NFD", u"Tiếng Việt"},
        {u"đường phố", u"street"},          {u"say \"hello\" (now)", u"nói words"}, {u"NEAR AND OR NOT", u"gần"},
    };
    // Distinct, rising times fix the newest-first order the expected lists are written in.
    qint64 time = 1000;
    for (const auto &[source, result] : entries) {
        QString decomposed = QString::fromUtf16(result);
        // Only the "NFD" entry stores its result decomposed, so folding is checked on the stored
        // text as well as on the query.
        if (QString::fromUtf16(source) == u"NFD")
            decomposed = decomposed.normalized(QString::NormalizationForm_D);
        store.record(entry(QString::fromUtf16(source), decomposed, true, time++));
    }
    QVERIFY(settle(store));
    const auto rows = find(store, query);
    QVERIFY(rows);
    QCOMPARE(sources(*rows), found); // newest first
    QCOMPARE(store.status().kind, HistoryStatus::Fine);
}

void tst_history::cutAtCharacterBoundary_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("kept");
    const QString mark = QString::fromUtf16(HistoryText::CutMark); // 6 bytes
    // Text that fits the limit exactly is kept whole, with no mark added.
    QTest::newRow("fits") << "abcdef" << 6 << "abcdef";
    // 16 bytes against a limit of 10: the mark takes 6 bytes, leaving room for 4, so "abcd" is
    // kept.
    QTest::newRow("ASCII cut") << "abcdefghijklmnop" << 10 << "abcd" + mark;
    // ế is three bytes: cutting after its first or second byte takes it out.
    QTest::newRow("in a letter") << "aếbcdefghijk" << 9 << "a" + mark;
    QTest::newRow("after a letter") << "aếbcdefghijk" << 10 << "aế" + mark;
    // A character beyond U+FFFF: four bytes, two UTF-16 units.
    QTest::newRow("in a surrogate pair") << QString::fromUtf16(u"a😀bcdefghijk") << 10 << "a" + mark;
    QTest::newRow("after a surrogate pair")
        << QString::fromUtf16(u"a😀bcdefghijk") << 11 << QString::fromUtf16(u"a😀") + mark;
}

void tst_history::cutAtCharacterBoundary()
{
    QFETCH(QString, text);
    QFETCH(int, limit);
    QFETCH(QString, kept);
    const QString cut = HistoryText::cutToLimit(text, limit);
    QCOMPARE(cut, kept);
    // The kept text, mark included, never exceeds the limit in UTF-8 bytes.
    QVERIFY(cut.toUtf8().size() <= limit);
}

void tst_history::longTextKeptCut()
{
    QTemporaryDir dir;
    HistoryStore store(dir.path());
    // Five MiB of three-byte letters and a short result.
    const QString huge(5 * 1024 * 1024 / 3, u'ế');
    store.record(entry(huge, QStringLiteral("short")));
    QVERIFY(settle(store));
    const QList<HistoryEntry> entries = loadAll(store);
    QCOMPARE(entries.size(), 1);
    const QByteArray kept = entries[0].source.toUtf8();
    QVERIFY2(kept.size() <= HistoryText::MaxTextBytes, QByteArray::number(kept.size()));
    // The cut may only lose a partially fitting letter, so the kept size must fall within 16 bytes
    // of the limit.
    QVERIFY(kept.size() > HistoryText::MaxTextBytes - 16);
    QVERIFY(entries[0].source.endsWith(QString::fromUtf16(HistoryText::CutMark)));
    // std::size counts the terminating zero of the CutMark array, hence the minus one. Chopping
    // the mark off must leave a prefix of the original text.
    QVERIFY(huge.startsWith(entries[0].source.chopped(int(std::size(HistoryText::CutMark)) - 1)));
    QCOMPARE(entries[0].result, QStringLiteral("short"));
}

void tst_history::sameTextUpdatesItsEntry()
{
    QTemporaryDir dir;
    HistoryStore store(dir.path());
    store.record(entry(QStringLiteral("hello"), QStringLiteral("xin chào"), true, 1000));
    store.record(entry(QStringLiteral("other"), QStringLiteral("khác"), true, 2000));
    // The same source in the other direction is a separate entry, not an update of the first.
    store.record(entry(QStringLiteral("hello"), QStringLiteral("chào"), false, 3000)); // the other direction
    HistoryEntry again = entry(QStringLiteral("hello"), QStringLiteral("chào bạn"), true, 4000);
    again.pieces = 3;
    again.client = QStringLiteral("at");
    // Same source and the same direction as the 1000 entry, so it replaces that entry with every
    // field from this run.
    store.record(again);
    QVERIFY(settle(store));
    const QList<HistoryEntry> entries = loadAll(store);
    // Three entries: "hello" English (4000), "hello" Vietnamese (3000) and "other" (2000). That is
    // why entries[1] is the false direction and entries[2] is "other".
    QCOMPARE(entries.size(), 3);
    // The entry translated again is the newest, with what the last run gave.
    QCOMPARE(entries[0].source, QStringLiteral("hello"));
    QCOMPARE(entries[0].result, QStringLiteral("chào bạn"));
    QCOMPARE(entries[0].englishToVietnamese, true);
    QCOMPARE(entries[0].time, 4000);
    QCOMPARE(entries[0].pieces, 3);
    QCOMPARE(entries[0].client, QStringLiteral("at"));
    QCOMPARE(entries[1].englishToVietnamese, false);
    QCOMPARE(entries[2].source, QStringLiteral("other"));
    // The index follows the new result, not the old one.
    QCOMPARE(sources(*find(store, QStringLiteral("ban"))), QStringList{"hello"});
    QCOMPARE(sources(*find(store, QStringLiteral("xin"))), QStringList{});
}

void tst_history::oldestGoFirst_data()
{
    QTest::addColumn<int>("maxEntries");
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<QStringList>("kept");
    // Entries "e0".."e5" with results of 100 bytes: 102 bytes each.
    QTest::newRow("by number") << 3 << 100000 << QStringList{"e5", "e4", "e3"};
    // 3 × 102 = 306 fits in 350, but 4 × 102 = 408 does not, so the three newest stay.
    QTest::newRow("by size") << 100 << 350 << QStringList{"e5", "e4", "e3"};
    // The entry limit of 2 is the tighter of the two limits here, so it decides.
    QTest::newRow("both") << 2 << 350 << QStringList{"e5", "e4"};
    // 6 × 102 = 612 bytes, within 1000 and within six entries, so nothing is removed.
    QTest::newRow("within both") << 6 << 1000 << QStringList{"e5", "e4", "e3", "e2", "e1", "e0"};
}

void tst_history::oldestGoFirst()
{
    QFETCH(int, maxEntries);
    QFETCH(int, maxBytes);
    QFETCH(QStringList, kept);
    QTemporaryDir dir;
    // The limits are given at construction, in the order entries, then bytes.
    HistoryStore store(dir.path(), HistoryStore::Limits{maxEntries, maxBytes});
    for (int i = 0; i < 6; ++i)
        store.record(entry(QStringLiteral("e%1").arg(i), QString(100, u'r'), true, 1000 + i));
    QVERIFY(settle(store));
    QCOMPARE(sources(*find(store, QString())), kept);
    // Nothing of what went is found any more.
    QCOMPARE(sources(*find(store, QStringLiteral("rrrr"))), kept);
}

void tst_history::dataFolder_data()
{
    QTest::addColumn<QByteArray>("xdg");
    QTest::addColumn<QString>("folder");
    QTest::newRow("absolute") << QByteArray("/data/home") << "/data/home/Lexorvia";
    // A relative XDG_DATA_HOME is treated like an unset one, falling back to HOME's .local/share.
    QTest::newRow("relative ignored") << QByteArray("data/home") << "/home/someone/.local/share/Lexorvia";
    QTest::newRow("empty") << QByteArray("") << "/home/someone/.local/share/Lexorvia";
    QTest::newRow("unset") << QByteArray() << "/home/someone/.local/share/Lexorvia";
}

void tst_history::dataFolder()
{
    QFETCH(QByteArray, xdg);
    QFETCH(QString, folder);
    const QByteArray home = qgetenv("HOME");
    const QByteArray data = qgetenv("XDG_DATA_HOME");
    // qgetenv gives an empty array both for unset and for empty variables. The flag tells the two
    // apart so the original state can be restored.
    const bool hadData = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    qputenv("HOME", "/home/someone");
    if (xdg.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", xdg);
    const QString found = HistoryStore::defaultFolder();
    // The environment is restored before QCOMPARE, because a failing compare returns at once and
    // would leave HOME changed for the tests that follow.
    qputenv("HOME", home);
    if (hadData)
        qputenv("XDG_DATA_HOME", data);
    else
        qunsetenv("XDG_DATA_HOME");
    QCOMPARE(found, folder);
}

void tst_history::ownerOnlyAndOpenedOnFirstUse()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("share/Lexorvia"));
    {
        HistoryStore store(folder);
        // Events are processed once, so any work the constructor queued has run. The folder must
        // still not exist, because only the first use creates it.
        QCoreApplication::processEvents();
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("share"))));
        store.record(entry(QStringLiteral("a"), QStringLiteral("b")));
        QVERIFY(settle(store));
        // Every folder the store creates, including the missing parent, is made owner-only, not
        // just the last one.
        QCOMPARE(modeOf(dir.filePath(QStringLiteral("share"))), mode_t(0700));
        QCOMPARE(modeOf(folder), mode_t(0700));
        QCOMPARE(modeOf(store.path()), mode_t(0600));
        QCOMPARE(modeOf(store.path() + QStringLiteral("-wal")), mode_t(0600));
        QCOMPARE(modeOf(store.path() + QStringLiteral("-shm")), mode_t(0600));
        // The log and shared-memory files checked above exist because the store runs in WAL mode,
        // which this confirms from outside.
        QCOMPARE(askFile(store.path(), "PRAGMA journal_mode"), QStringLiteral("wal"));
    }
    // A folder and a file made wider are made owner-only again.
    chmod(QFile::encodeName(folder).constData(), 0755);
    chmod(QFile::encodeName(folder + QStringLiteral("/history.sqlite")).constData(), 0644);
    HistoryStore store(folder);
    // open() is called explicitly, without recording anything, to show that opening alone puts the
    // permissions right again.
    store.open();
    QVERIFY(settle(store));
    QCOMPARE(modeOf(folder), mode_t(0700));
    QCOMPARE(modeOf(store.path()), mode_t(0600));
}

void tst_history::faults_data()
{
    QTest::addColumn<std::function<void(const QString &)>>("plant");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("movedAside");
    // Each row plants a fault, then states the expected status kind, whether the file should be
    // renamed aside, and what should be left at the file's path.
    QTest::addColumn<QString>("leftInPlace"); // what stays where the file goes ("" for a new history)

    const auto file = [](const QString &folder) { return folder + QStringLiteral("/history.sqlite"); };
    using Plant = std::function<void(const QString &)>;
    QTest::newRow("damaged") << Plant([=](const QString &folder) {
        makeHistory(folder, 50);
        QFile f(file(folder));
        f.open(QIODevice::ReadWrite);
        const QByteArray bytes = f.readAll();
        f.seek(4096); // every page after the first
        // The first page and its header stay intact, so the file still looks like SQLite while its
        // content is ruined.
        f.write(QByteArray(bytes.size() - 4096, '\x5a'));
    }) << int(HistoryStatus::MovedAside)
                             << true << "";
    QTest::newRow("truncated") << Plant([=](const QString &folder) {
        makeHistory(folder, 300);
        QFile f(file(folder));
        const qint64 size = f.size();
        // A QVERIFY inside the lambda only returns from the lambda. faults() checks
        // currentTestFailed after planting for that reason.
        QVERIFY(size > 3 * 4096);
        // The file is cut to a third of its size: with more than three pages, some pages are lost.
        f.resize(size / 3);
    }) << int(HistoryStatus::MovedAside)
                               << true << "";
    // A sound SQLite file that lacks the store's tables is still moved aside, not taken over.
    QTest::newRow("another program's database") << Plant([=](const QString &folder) {
        QDir().mkpath(folder);
        sqlite3 *db = nullptr;
        sqlite3_open(QFile::encodeName(file(folder)).constData(), &db);
        sqlite3_exec(db, "CREATE TABLE notes(text); INSERT INTO notes VALUES('mine')", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }) << int(HistoryStatus::MovedAside) << true << "";
    QTest::newRow("not a database") << Plant([=](const QString &folder) {
        QDir().mkpath(folder);
        QFile f(file(folder));
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray("These are my notes, not a database.\n").repeated(200));
    }) << int(HistoryStatus::MovedAside)
                                    << true << "";
    // A zero-length file is expected to be used as a new history, with status Fine and nothing
    // renamed.
    QTest::newRow("empty file") << Plant([=](const QString &folder) {
        QDir().mkpath(folder);
        QFile(file(folder)).open(QIODevice::WriteOnly);
    }) << int(HistoryStatus::Fine)
                                << false << "";
    QTest::newRow("a folder in its place") << Plant([=](const QString &folder) { QDir().mkpath(file(folder)); })
                                           << int(HistoryStatus::NotAFile) << false << "folder";
    QTest::newRow("a link in its place") << Plant([=](const QString &folder) {
        QDir().mkpath(folder);
        QFile target(folder + QStringLiteral("/../target"));
        target.open(QIODevice::WriteOnly);
        target.write("someone else's file");
        target.close();
        QFile::link(folder + QStringLiteral("/../target"), file(folder));
    }) << int(HistoryStatus::NotAFile) << false
                                         << "link";
    QTest::newRow("a link in place of its log") << Plant([=](const QString &folder) {
        makeHistory(folder, 1);
        // The main file is sound, but its -wal path is a link. The store is expected to refuse it
        // and leave history.sqlite byte for byte as it was.
        QFile::link(folder + QStringLiteral("/../target"), file(folder) + QStringLiteral("-wal"));
    }) << int(HistoryStatus::NotAFile) << false << "file";
    QTest::newRow("a newer version's") << Plant([=](const QString &folder) {
        makeHistory(folder, 1);
        // The read-write open in askFile sets the version. Its empty answer is ignored.
        askFile(file(folder), "PRAGMA user_version=99");
    }) << int(HistoryStatus::Newer) << false
                                       << "file";
}

void tst_history::faults()
{
    QFETCH(std::function<void(const QString &)>, plant);
    QFETCH(int, kind);
    QFETCH(bool, movedAside);
    QFETCH(QString, leftInPlace);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Lexorvia"));
    plant(folder);
    // Stops here when a QVERIFY inside the plant lambda failed, since the rest of the test would
    // then check a fault that was never planted.
    if (QTest::currentTestFailed())
        return;
    const QString file = folder + QStringLiteral("/history.sqlite");
    QByteArray bytes;
    // The bytes are kept only for a regular file, to compare later with the renamed copy or with
    // the file left in place.
    if (QFileInfo(file).isFile() && !QFileInfo(file).isSymLink()) {
        QFile before(file);
        QVERIFY(before.open(QIODevice::ReadOnly));
        bytes = before.readAll();
    }

    HistoryStore store(folder);
    int statusSignals = 0;
    connect(&store, &HistoryStore::statusChanged, this, [&] { ++statusSignals; });
    // Two translations: the fault is told once, not once each.
    store.record(entry(QStringLiteral("first"), QStringLiteral("một")));
    store.record(entry(QStringLiteral("second"), QStringLiteral("hai")));
    QVERIFY(settle(store));
    QCOMPARE(int(store.status().kind), kind);
    // At most one signal: a fault seen by both records is reported once, and a Fine row may emit
    // none.
    QVERIFY(statusSignals <= 1);

    const QStringList broken = brokenFiles(folder);
    if (movedAside) {
        // The old file kept, whole, under the new name; the status names it.
        QCOMPARE(broken.size(), 1);
        // The renamed file's name ends in a stamp of eight digits, a dash, then six digits.
        QVERIFY(QRegularExpression(QStringLiteral("^history\\.sqlite\\.broken-\\d{8}-\\d{6}$"))
                    .match(broken[0])
                    .hasMatch());
        QCOMPARE(store.status().path, folder + u'/' + broken[0]);
        QFile aside(folder + u'/' + broken[0]);
        aside.open(QIODevice::ReadOnly);
        QCOMPARE(aside.readAll(), bytes);
    } else {
        QCOMPARE(broken, QStringList());
    }
    if (leftInPlace.isEmpty()) {
        // A new history took both entries.
        QCOMPARE(sources(*find(store, QString())), (QStringList{"second", "first"}));
        return;
    }
    const QFileInfo inPlace(file);
    QCOMPARE(inPlace.isSymLink(), leftInPlace == u"link");
    QCOMPARE(inPlace.isDir(), leftInPlace == u"folder");
    if (leftInPlace == u"file") {
        QFile same(file);
        same.open(QIODevice::ReadOnly);
        QCOMPARE(same.readAll(), bytes);
    }
    QFile target(dir.filePath(QStringLiteral("target")));
    if (target.open(QIODevice::ReadOnly))
        QCOMPARE(target.readAll(), QByteArray("someone else's file"));
    // For faults that leave the path alone, nothing was written anywhere, so a search finds no
    // rows.
    QCOMPARE(find(store, QString())->size(), 0);
}

void tst_history::otherUser_data()
{
    QTest::addColumn<QString>("owner"); // who owns the folder: "self" the probe, "other" someone else
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("kind");
    // The probe owns the folder, but mode 0500 denies writing, so the file cannot be made.
    QTest::newRow("read-only folder") << "self" << 0500 << int(HistoryStatus::CannotOpen);
    // A folder anyone may write to is still refused when its owner is someone other than the
    // probe's user.
    QTest::newRow("someone else's folder") << "other" << 0777 << int(HistoryStatus::OtherOwner);
    QTest::newRow("own folder") << "self" << 0700 << int(HistoryStatus::Fine);
}

void tst_history::otherUser()
{
    QFETCH(QString, owner);
    QFETCH(int, mode);
    QFETCH(int, kind);
    // The probe runs as an unprivileged user: root would pass any
    // permission, and only root can make a folder someone else's.
    if (geteuid() != 0 && owner == u"other")
        QSKIP("making a folder someone else's needs root");
    QTemporaryDir dir;
    // Opens the temporary folder to others, so a probe running as another user can reach the
    // folder inside it.
    chmod(QFile::encodeName(dir.path()).constData(), 0755);
    const QString folder = dir.filePath(QStringLiteral("Lexorvia"));
    QVERIFY(QDir().mkdir(folder));
    // As root, the probe drops to uid 65534, and the folder stays root's for the "other" row.
    // Otherwise the probe runs as the test's own user.
    const uid_t probeUser = geteuid() == 0 ? 65534 : geteuid();
    if (owner == u"self")
        QCOMPARE(chown(QFile::encodeName(folder).constData(), probeUser, gid_t(-1)), 0);
    QCOMPARE(chmod(QFile::encodeName(folder).constData(), mode_t(mode)), 0);
    QProcess probe;
    // HISTORY_PROBE holds the probe program's path. The status mode prints the status kind as a
    // number.
    probe.start(QStringLiteral(HISTORY_PROBE), {QStringLiteral("status"), folder, QString::number(probeUser)});
    QCOMPARE(probeOutput(probe).trimmed(), QByteArray::number(kind));
    QCOMPARE(probe.exitCode(), 0);
    if (kind != int(HistoryStatus::Fine))
        QCOMPARE(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

void tst_history::lockedEntriesWaitAndAreWritten()
{
    QTemporaryDir dir;
    HistoryStore store(dir.path());
    store.record(entry(QStringLiteral("before"), QStringLiteral("trước")));
    QVERIFY(settle(store));
    QProcess holder;
    // The probe holds an exclusive transaction on the file until it reads a line on stdin.
    holder.start(QStringLiteral(HISTORY_PROBE), {QStringLiteral("lock"), store.path()});
    QVERIFY(holder.waitForReadyRead(60000));
    // Nothing is recorded until the probe confirms that it holds the lock, so the next write
    // really meets it.
    QCOMPARE(holder.readLine().trimmed(), QByteArray("locked"));

    store.record(entry(QStringLiteral("while locked"), QStringLiteral("khi bị khoá")));
    QVERIFY(settle(store));
    QCOMPARE(store.status().kind, HistoryStatus::Locked);
    // The entry is kept in memory, waiting, and is counted here instead of being dropped.
    QCOMPARE(store.status().waiting, 1);
    // Reading goes on meanwhile.
    QCOMPARE(sources(*find(store, QString())), QStringList{"before"});

    // The newline lets the probe commit and exit, which releases the lock.
    holder.write("\n");
    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished(60000));
    // The next record also writes the waiting entry, so both appear below and the waiting count
    // drops to 0.
    store.record(entry(QStringLiteral("after"), QStringLiteral("sau")));
    QVERIFY(settle(store));
    QCOMPARE(store.status().kind, HistoryStatus::Fine);
    QCOMPARE(store.status().waiting, 0);
    QCOMPARE(sources(*find(store, QString())), (QStringList{"after", "while locked", "before"}));
}

void tst_history::fullDisk()
{
    QTemporaryDir dir;
    QProcess probe;
    // No file may grow beyond 1 MiB: the entries of 20 KB soon fill it.
    probe.start(QStringLiteral(HISTORY_PROBE), {QStringLiteral("full"), dir.path(), QStringLiteral("1048576")});
    const QList<QByteArray> lines = probeOutput(probe).trimmed().split('\n');
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    QCOMPARE(probe.exitCode(), 0);
    const QList<QByteArray> last = lines.last().split(' ');
    QCOMPARE(last.value(0), QByteArray("status"));
    QCOMPARE(last.value(1).toInt(), int(HistoryStatus::DiskFull));
    const int written = last.value(2).toInt();
    // More than two entries must fit before the limit, so the check below tests real writes rather
    // than an empty file.
    QVERIFY(written > 2);
    // What was written before is all there, and the file is sound.
    const QString file = dir.filePath(QStringLiteral("history.sqlite"));
    QCOMPARE(askFile(file, "PRAGMA integrity_check"), QStringLiteral("ok"));
    // For example, if entries 0 to 41 committed and entry 42 failed, the line carries 42 and the
    // table holds 42 rows.
    QCOMPARE(askFile(file, "SELECT count(*) FROM entries"), QString::number(written));
}

void tst_history::killedWriterLosesNothingCommitted()
{
    QTemporaryDir dir;
    QProcess writer;
    // "kill" is the prefix, with no count, so the probe writes without end, and sources read
    // "kill0", "kill1" and so on.
    writer.start(QStringLiteral(HISTORY_PROBE), {QStringLiteral("write"), dir.path(), QStringLiteral("kill")});
    QStringList committed;
    // Each number printed by the probe was committed before printing. The wait collects at least
    // 40 of them.
    QVERIFY(waitFor([&] {
        while (writer.canReadLine())
            committed << QString::fromLatin1(writer.readLine().trimmed());
        if (committed.size() < 40)
            writer.waitForReadyRead(100);
        return committed.size() >= 40;
    }));
    writer.kill(); // SIGKILL, in the middle of a write
    QVERIFY(writer.waitForFinished(60000));
    // Lines printed before the kill but not yet read are collected too.
    while (writer.canReadLine())
        committed << QString::fromLatin1(writer.readLine().trimmed());
    const QString file = dir.filePath(QStringLiteral("history.sqlite"));
    QCOMPARE(askFile(file, "PRAGMA integrity_check"), QStringLiteral("ok"));
    // SQLite's substr is 1-based, so starting at 5 drops "kill": for example, "kill12" gives "12".
    const QStringList kept = askFile(file, "SELECT substr(source, 5) FROM entries").split(u'\n');
    // Every printed number must survive. Extra rows, committed but not yet printed before the
    // kill, are allowed.
    for (const QString &number : std::as_const(committed))
        QVERIFY2(kept.contains(number), qPrintable(number));
    // And the store goes on with it.
    HistoryStore store(dir.path());
    store.record(entry(QStringLiteral("after the kill"), QStringLiteral("sau")));
    QVERIFY(settle(store));
    QCOMPARE(store.status().kind, HistoryStatus::Fine);
    // The file left by the kill is reused as it is, not renamed aside as damaged.
    QCOMPARE(brokenFiles(dir.path()), QStringList());
}

void tst_history::twoWritersAtOnce()
{
    QTemporaryDir dir;
    QProcess first;
    QProcess second;
    // Both start the file at the same time, then write side by side.
    first.start(QStringLiteral(HISTORY_PROBE), {QStringLiteral("write"), dir.path(), QStringLiteral("a"), "60"});
    second.start(QStringLiteral(HISTORY_PROBE), {QStringLiteral("write"), dir.path(), QStringLiteral("b"), "60"});
    const QByteArray one = probeOutput(first);
    const QByteArray two = probeOutput(second);
    // A "status" line means one writer met a fault, and the output is shown on failure.
    QVERIFY2(!one.contains("status") && !two.contains("status"), (one + two).constData());
    const QString file = dir.filePath(QStringLiteral("history.sqlite"));
    QCOMPARE(askFile(file, "PRAGMA integrity_check"), QStringLiteral("ok"));
    QCOMPARE(askFile(file, "SELECT count(*) FROM entries"), QStringLiteral("120"));
    QCOMPARE(brokenFiles(dir.path()), QStringList());
}

void tst_history::removeAndClear()
{
    QTemporaryDir dir;
    HistoryStore store(dir.path());
    // The long sources make the file large, so the shrinking after clear() below can be measured.
    for (int i = 0; i < 200; ++i)
        store.record(entry(QStringLiteral("text %1 ").arg(i) + QString(2000, u'x'), QStringLiteral("văn bản %1").arg(i),
                           true, 1000 + i));
    QVERIFY(settle(store));
    const auto rows = *find(store, QString());
    bool removed = false;
    // With times 1000+i, rows[0] is "text 199" and rows[2] is "text 197". Removing them leaves 198
    // entries, and "198" is still found.
    store.remove({rows[0].id, rows[2].id}, this, [&] { removed = true; });
    QVERIFY(waitFor([&] { return removed; }));
    QCOMPARE(find(store, QString())->size(), 198);
    QCOMPARE(find(store, QStringLiteral("199"))->size(), 0);
    QCOMPARE(find(store, QStringLiteral("198"))->size(), 1);
    QCOMPARE(find(store, QStringLiteral("197"))->size(), 0);

    // The main file and its log together, because pages may still sit in the log.
    const qint64 full = QFileInfo(store.path()).size() + QFileInfo(store.path() + QStringLiteral("-wal")).size();
    bool cleared = false;
    store.clear(this, [&] { cleared = true; });
    QVERIFY(waitFor([&] { return cleared; }));
    QCOMPARE(find(store, QString())->size(), 0);
    QCOMPARE(find(store, QStringLiteral("text"))->size(), 0);
    // The room is given back: a few pages are left.
    const qint64 empty = QFileInfo(store.path()).size() + QFileInfo(store.path() + QStringLiteral("-wal")).size();
    // After clearing, under 256 KiB and less than a tenth of the earlier size.
    QVERIFY2(empty < 256 * 1024 && empty * 10 < full, qPrintable(QStringLiteral("%1 -> %2").arg(full).arg(empty)));
    // And it goes on.
    store.record(entry(QStringLiteral("new"), QStringLiteral("mới")));
    QVERIFY(settle(store));
    QCOMPARE(sources(*find(store, QString())), QStringList{"new"});
}

void tst_history::pages_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("sameTime"); // every entry finished in the same millisecond
    QTest::addColumn<int>("found");
    // Of PageRows × 2 + 80 entries, 30 lack "word", so this is the count that "word" matches.
    const int matching = HistoryStore::PageRows * 2 + 50;
    QTest::newRow("every entry") << QString() << false << matching + 30;
    QTest::newRow("a word") << QStringLiteral("wo") << false << matching;
    QTest::newRow("a word, the same time") << QStringLiteral("wo") << true << matching;
    // Folding case and marks turns "WÓRD" into "word" and "tư" into a prefix of the folded "từ",
    // so each word matches in a different field.
    QTest::newRow("two words with marks") << QStringLiteral("WÓRD tư") << false << matching;
}

// A search answers with its newest page and the count; the pages after it
// read the rest, each entry once, in the list's order; every match can be
// had whole at once.
void tst_history::pages()
{
    QFETCH(QString, query);
    QFETCH(bool, sameTime);
    QFETCH(int, found);
    QTemporaryDir dir;
    HistoryStore store(dir.path());
    // Three times the row length, so every row's source is cut to exactly RowTextLength.
    const QString longText(HistoryStore::RowTextLength * 3, u'x');
    QStringList expected; // newest first
    for (int i = 0; i < HistoryStore::PageRows * 2 + 80; ++i) {
        // Below 270, i % 9 == 4 picks 4, 13, …, 265: thirty entries.
        const bool matches = i % 9 != 4 || i >= 270; // 30 that "word" does not find
        const QString source = (matches ? QStringLiteral("word %1 ") : QStringLiteral("other %1 ")).arg(i) + longText;
        // With sameTime, every entry has time 5000, so the order of recording alone must decide
        // the order, and paging must not skip or repeat entries that tie.
        store.record(entry(source, QStringLiteral("từ"), true, sameTime ? 5000 : 1000 + i));
        if (matches || query.isEmpty())
            expected.prepend(source);
    }
    QVERIFY(settle(store));
    QCOMPARE(expected.size(), found);

    std::optional<HistoryPage> first;
    QObject context;
    // Without AllRows, the answer is the first page only, with count still giving every match.
    store.search(query, &context, [&](const HistoryPage &page) { first = page; });
    QVERIFY(waitFor([&] { return first.has_value(); }));
    QCOMPARE(first->count, found);
    QCOMPARE(first->rows.size(), HistoryStore::PageRows);
    QVERIFY(!first->complete());
    // Rows carry the start of the texts only.
    for (const HistoryRow &row : first->rows)
        QCOMPARE(row.source.size(), HistoryStore::RowTextLength);

    QList<HistoryRow> rows = first->rows;
    for (int page = 0; page < 10 && rows.size() < found; ++page) {
        std::optional<QList<HistoryRow>> next;
        // The last row received is the point from which the next page goes on.
        store.more(query, rows.last(), HistoryStore::PageRows, &context,
                   [&](const QList<HistoryRow> &more) { next = more; });
        QVERIFY(waitFor([&] { return next.has_value(); }));
        // An empty page before everything is read would mean rows were lost, and the loop would
        // never finish.
        QVERIFY(!next->isEmpty());
        QVERIFY(next->size() <= HistoryStore::PageRows);
        rows += *next;
    }
    QStringList starts;
    for (const QString &source : expected)
        starts << source.left(HistoryStore::RowTextLength);
    // Comparing full lists checks order, completeness and that no entry appears twice.
    QCOMPARE(sources(rows), starts);
    // After the last row, nothing.
    std::optional<QList<HistoryRow>> after;
    store.more(query, rows.last(), HistoryStore::PageRows, &context,
               [&](const QList<HistoryRow> &more) { after = more; });
    QVERIFY(waitFor([&] { return after.has_value(); }));
    QCOMPARE(after->size(), 0);

    // Every match whole, made into one thing on the store's thread.
    std::optional<QByteArray> whole;
    store.matching(
        query,
        [](const QList<HistoryEntry> &entries) {
            QStringList list;
            for (const HistoryEntry &e : entries)
                list << e.source;
            return list.join(u'\n').toUtf8();
        },
        &context, [&](const QByteArray &bytes) { whole = bytes; });
    QVERIFY(waitFor([&] { return whole.has_value(); }));
    // The joined texts are whole, not cut to the row length.
    QCOMPARE(QString::fromUtf8(*whole), expected.join(u'\n'));
}

// Runs the tests with a QCoreApplication, which lets them work without a display.
QTEST_GUILESS_MAIN(tst_history)
#include "tst_history.moc"
