#include "history/HistoryStore.h"

#include "history/HistoryText.h"
#include "history/SqliteLibrary.h"
#include "platform/RaceAnnotations.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// "LxHi": what tells our file from another program's SQLite file.
constexpr int ApplicationId = 0x4C784869;
constexpr int SchemaVersion = 1;
// Characters written at once beyond which the memory it took is given back.
constexpr qint64 LargeWrite = 256 * 1024;

const char *const Schema[] = {
    // The small columns first: the list and the limits read them without
    // touching the texts.
    "CREATE TABLE IF NOT EXISTS entries(id INTEGER PRIMARY KEY, time INTEGER NOT NULL, direction INTEGER NOT NULL,"
    " pieces INTEGER NOT NULL, size INTEGER NOT NULL, client TEXT NOT NULL, source_key BLOB NOT NULL,"
    " source TEXT NOT NULL, result TEXT NOT NULL)",
    "CREATE UNIQUE INDEX IF NOT EXISTS entries_source ON entries(direction, source_key)",
    "CREATE INDEX IF NOT EXISTS entries_age ON entries(time, size)",
    // The list's order: a search walks it from the newest and stops at a
    // page's end, never sorting all it finds.
    "CREATE INDEX IF NOT EXISTS entries_time ON entries(time)",
    // The folded words of both texts (HistoryText::indexWords): only letters
    // and digits, one blank between them, so the ASCII tokenizer cuts them
    // exactly there. Prefix queries need no positions.
    "CREATE VIRTUAL TABLE IF NOT EXISTS entries_words USING fts5(words, tokenize='ascii', detail=none)",
    "CREATE TRIGGER IF NOT EXISTS entries_gone AFTER DELETE ON entries BEGIN"
    " DELETE FROM entries_words WHERE rowid = old.id; END",
};

QString homeFolder()
{
    const QByteArray home = qgetenv("HOME");
    if (!home.isEmpty())
        return QFile::decodeName(home);
    if (const passwd *user = getpwuid(geteuid()))
        return QFile::decodeName(user->pw_dir);
    return QDir::homePath();
}

// A prepared statement that finalizes itself.
class Statement
{
public:
    Statement(sqlite3 *db, const char *sql) { m_code = Sqlite().prepare_v2(db, sql, -1, &m_statement, nullptr); }
    ~Statement() { Sqlite().finalize(m_statement); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    int prepared() const { return m_code; }
    void bind(int index, qint64 value) { Sqlite().bind_int64(m_statement, index, value); }
    void bind(int index, const QString &text)
    {
        const QByteArray utf8 = text.toUtf8();
        Sqlite().bind_text(m_statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    // UTF-8 text that stays as it is until the statement has run.
    void bindUtf8(int index, const QByteArray &utf8)
    {
        Sqlite().bind_text(m_statement, index, utf8.constData(), int(utf8.size()), SQLITE_STATIC);
    }
    void bind(int index, const QByteArray &blob)
    {
        Sqlite().bind_blob(m_statement, index, blob.constData(), int(blob.size()), SQLITE_TRANSIENT);
    }
    // SQLITE_ROW, SQLITE_DONE or the failure.
    int step() { return m_code == SQLITE_OK ? Sqlite().step(m_statement) : m_code; }
    // Runs it to its end: SQLITE_OK or the failure.
    int run()
    {
        int code = step();
        while (code == SQLITE_ROW)
            code = step();
        return code == SQLITE_DONE ? SQLITE_OK : code;
    }
    void reset()
    {
        Sqlite().reset(m_statement);
        Sqlite().clear_bindings(m_statement);
    }
    qint64 integer(int column) const { return Sqlite().column_int64(m_statement, column); }
    QString text(int column) const
    {
        const auto *bytes = reinterpret_cast<const char *>(Sqlite().column_text(m_statement, column));
        return QString::fromUtf8(bytes, Sqlite().column_bytes(m_statement, column));
    }

private:
    sqlite3_stmt *m_statement = nullptr;
    int m_code = SQLITE_OK;
};

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Makes the folders of `path` that are missing, each owner-only, as the
// data folders' rules ask.
int makeFolders(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info
    {};
    if (lstat(native.constData(), &info) == 0 || errno != ENOENT)
        return 0;
    const QString parent = QFileInfo(path).path();
    if (parent != path)
        makeFolders(parent);
    if (mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return errno;
    return 0;
}

// The tables of a new file, in one transaction.
int createSchema(sqlite3 *db)
{
    int code = Sqlite().exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (const char *sql : Schema) {
        if (code == SQLITE_OK)
            code = Sqlite().exec(db, sql, nullptr, nullptr, nullptr);
    }
    if (code == SQLITE_OK) {
        const QByteArray pragmas = QStringLiteral("PRAGMA application_id=%1; PRAGMA user_version=%2; COMMIT")
                                       .arg(ApplicationId)
                                       .arg(SchemaVersion)
                                       .toLatin1();
        code = Sqlite().exec(db, pragmas.constData(), nullptr, nullptr, nullptr);
    }
    if (code != SQLITE_OK && !Sqlite().get_autocommit(db))
        Sqlite().exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return code;
}

// What keeps the history from using a folder or file it found in its place:
// not of the kind wanted (a link, a device, a file for the folder), or another
// user's. One that is ours but open to others is narrowed to its owner.
HistoryStatus::Kind refusal(const QByteArray &native, const struct stat &info, bool folder)
{
    if (folder ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode))
        return HistoryStatus::NotAFile;
    if (info.st_uid != geteuid())
        return HistoryStatus::OtherOwner;
    if ((info.st_mode & 077) != 0)
        chmod(native.constData(), folder ? 0700 : 0600);
    return HistoryStatus::Fine;
}

// A new history file, made whole under a name of its own and then linked
// into place: another process starting at the same moment never sees a
// file half made (which would look damaged), and the first one made wins.
// Owner-only: SQLite gives its log the same mode. 0, or the errno.
int makeNewFile(const QByteArray &target)
{
    const QByteArray draft = target + ".new-" + QByteArray::number(qint64(getpid()));
    const auto removeDraft = [&] {
        for (const char *suffix : {"", "-wal", "-shm", "-journal"})
            ::unlink((draft + suffix).constData());
    };
    removeDraft(); // left by an earlier process of the same number
    const int fd = ::open(draft.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    ::close(fd);
    sqlite3 *db = nullptr;
    int code = Sqlite().open_v2(draft.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (code == SQLITE_OK)
        code = Sqlite().exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    if (code == SQLITE_OK)
        code = createSchema(db);
    const int system = db ? Sqlite().system_errno(db) : 0;
    Sqlite().close_v2(db);
    if (code != SQLITE_OK) {
        removeDraft();
        return system != 0 ? system : EIO;
    }
    const int linked = ::link(draft.constData(), target.constData()) == 0 ? 0 : errno;
    removeDraft();
    return linked == EEXIST ? 0 : linked;
}

} // namespace

QString HistoryStore::defaultFolder()
{
    // Only an absolute path counts; a relative one is to be ignored.
    const QString data = QFile::decodeName(qgetenv("XDG_DATA_HOME"));
    const QString base = QDir::isAbsolutePath(data) ? data : homeFolder() + QStringLiteral("/.local/share");
    return QDir::cleanPath(base + QStringLiteral("/Lexorvia"));
}

HistoryStore::HistoryStore(const QString &folder, Limits limits, QObject *parent)
    : QObject(parent), m_folder(folder), m_limits(limits)
{}

HistoryStore::~HistoryStore()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

QString HistoryStore::path() const
{
    return m_folder + u'/' + fileName();
}

void HistoryStore::post(std::function<void()> task)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_tasks.push_back(std::move(task));
        ++m_busy;
        // The thread starts with the first call: a program that never
        // records or looks pays nothing for the history.
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
    }
    m_wake.notify_one();
}

void HistoryStore::run()
{
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> guard(m_lock);
            m_wake.wait(guard, [this] { return m_stop || !m_tasks.empty(); });
            if (m_tasks.empty())
                break; // stopping, everything done
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        task();
        std::lock_guard<std::mutex> guard(m_lock);
        --m_busy;
    }
    closeFile();
}

quint64 HistoryStore::latestSearch() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_searchWanted;
}

bool HistoryStore::idle() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_busy == 0;
}

HistoryStatus HistoryStore::status() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_status;
}

namespace historystore {

// A call the store's thread hands to the thread the store lives in.
class Call : public QEvent
{
public:
    explicit Call(std::function<void()> function) : QEvent(kind()), function(std::move(function)) {}

    static QEvent::Type kind()
    {
        static const auto type = QEvent::Type(QEvent::registerEventType());
        return type;
    }

    std::function<void()> function;
};

} // namespace historystore

void HistoryStore::answer(std::function<void()> call)
{
    // Through an event of our own, marked for the race checker, which cannot
    // follow Qt's queue: what the store's thread made (the call and what it
    // holds) is the window thread's once the event arrives.
    auto *event = new historystore::Call(std::move(call));
    RaceAnnotations::released(event);
    QCoreApplication::postEvent(this, event);
}

bool HistoryStore::event(QEvent *event)
{
    // First, before the event is read at all (for any other event this is
    // nothing).
    RaceAnnotations::acquired(event);
    if (event->type() != historystore::Call::kind())
        return QObject::event(event);
    static_cast<historystore::Call *>(event)->function();
    return true;
}

void HistoryStore::setStatus(HistoryStatus::Kind kind, const QString &path, const QString &detail)
{
    bool changedNow = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Having moved a file aside is told until something else goes wrong.
        if (kind == HistoryStatus::Fine && m_status.kind == HistoryStatus::MovedAside)
            kind = HistoryStatus::MovedAside;
        HistoryStatus next;
        next.kind = kind;
        next.path = kind == HistoryStatus::MovedAside && path.isEmpty() ? m_status.path : path;
        next.detail = detail;
        next.waiting = int(m_waiting.size());
        // Told once: more entries waiting is no news.
        changedNow = next.kind != m_status.kind || next.path != m_status.path || next.detail != m_status.detail;
        m_status = next;
    }
    if (changedNow)
        answer([this] { emit statusChanged(); });
}

bool HistoryStore::exec(const char *sql)
{
    return Sqlite().exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool HistoryStore::ensureOpen()
{
    return m_db || openFile();
}

bool HistoryStore::openFile()
{
    // SQLite is loaded here, on the history's thread, the first time the
    // history is needed; without it the window goes on translating.
    if (const QString missing = SqliteLibrary::load(); !missing.isEmpty()) {
        setStatus(HistoryStatus::Failed, path(), missing);
        return false;
    }
    if (const int error = makeFolders(m_folder)) {
        setStatus(HistoryStatus::CannotOpen, m_folder, systemError(error));
        return false;
    }
    // The folder and the file (and the write-ahead log beside it) must be
    // ours and plain: a link planted in their place by someone else is not
    // followed.
    const QByteArray folder = QFile::encodeName(m_folder);
    struct stat info
    {};
    if (lstat(folder.constData(), &info) != 0) {
        setStatus(HistoryStatus::CannotOpen, m_folder, systemError(errno));
        return false;
    }
    if (const HistoryStatus::Kind refused = refusal(folder, info, true); refused != HistoryStatus::Fine) {
        setStatus(refused, m_folder);
        return false;
    }

    const QString file = path();
    for (const QString &name : {file + QStringLiteral("-wal"), file + QStringLiteral("-shm"), file}) {
        const QByteArray native = QFile::encodeName(name);
        if (lstat(native.constData(), &info) != 0) {
            if (errno == ENOENT && name == file) {
                if (const int error = makeNewFile(native)) {
                    setStatus(HistoryStatus::CannotOpen, name, systemError(error));
                    return false;
                }
                continue;
            }
            if (errno == ENOENT)
                continue;
            setStatus(HistoryStatus::CannotOpen, name, systemError(errno));
            return false;
        }
        if (const HistoryStatus::Kind refused = refusal(native, info, false); refused != HistoryStatus::Fine) {
            setStatus(refused, name);
            return false;
        }
    }

    const int code = Sqlite().open_v2(QFile::encodeName(file).constData(), &m_db,
                                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (code != SQLITE_OK) {
        const QString detail = m_db ? QString::fromUtf8(Sqlite().errmsg(m_db)) : QString();
        closeFile();
        setStatus(HistoryStatus::CannotOpen, file, detail);
        return false;
    }
    Sqlite().busy_timeout(m_db, BusyTimeoutMs);
    Sqlite().extended_result_codes(m_db, 1);
    return prepareSchema();
}

bool HistoryStore::prepareSchema()
{
    const auto number = [this](const char *sql, qint64 &value) {
        Statement query(m_db, sql);
        const int code = query.step();
        if (code == SQLITE_ROW)
            value = query.integer(0);
        return code == SQLITE_ROW ? SQLITE_OK : code;
    };
    // A file that fails is moved aside and a new one started in its place,
    // once.
    const auto startAgain = [this](int code) {
        if (failed(code) && !m_db && !m_startedAgain) {
            m_startedAgain = true;
            const bool opened = openFile();
            m_startedAgain = false;
            return opened;
        }
        closeFile();
        return false;
    };
    qint64 application = 0;
    qint64 version = 0;
    qint64 objects = 0;
    int code = number("PRAGMA application_id", application);
    if (code == SQLITE_OK)
        code = number("PRAGMA user_version", version);
    if (code == SQLITE_OK)
        code = number("SELECT count(*) FROM sqlite_master", objects);
    if (code != SQLITE_OK)
        return startAgain(code);
    if (application == ApplicationId && version > SchemaVersion) {
        closeFile();
        setStatus(HistoryStatus::Newer, path());
        return false;
    }
    if (application != ApplicationId && objects > 0) {
        // Another program's database: put aside, and a new one started.
        return startAgain(SQLITE_NOTADB);
    }
    // The log survives a crash of the program and of the system alike
    // (synchronous NORMAL may lose the last writes to a power cut, never the
    // file).
    {
        Statement wal(m_db, "PRAGMA journal_mode=WAL");
        code = wal.step();
    }
    if (code != SQLITE_ROW)
        return startAgain(code);
    exec("PRAGMA synchronous=NORMAL");
    if (application == ApplicationId) {
        // The list's index, in a file made before it was: made once. Without
        // it (the file is locked or read-only) searches are slower, not
        // wrong.
        Sqlite().exec(m_db, "CREATE INDEX IF NOT EXISTS entries_time ON entries(time)", nullptr, nullptr, nullptr);
        return true;
    }
    // An empty file (left by a program that stopped before it wrote a
    // page): its tables, made once however many programs start it at the
    // same time.
    code = createSchema(m_db);
    if (code == SQLITE_OK)
        return true;
    return startAgain(code);
}

void HistoryStore::closeFile()
{
    if (m_db) {
        Sqlite().close_v2(m_db);
        m_db = nullptr;
    }
}

void HistoryStore::moveAside()
{
    closeFile();
    const QString file = path();
    QString aside =
        file + QStringLiteral(".broken-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // Never over an earlier one.
    const QString base = aside;
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo::exists(aside + QStringLiteral("-wal")); ++n)
        aside = base + u'-' + QString::number(n);
    const QByteArray from = QFile::encodeName(file);
    const QByteArray to = QFile::encodeName(aside);
    if (::rename(from.constData(), to.constData()) != 0) {
        setStatus(HistoryStatus::CannotOpen, file, systemError(errno));
        return;
    }
    // Its log (which may hold its last writes) goes beside it, and so does
    // the log's index.
    for (const char *suffix : {"-wal", "-shm"})
        ::rename((from + suffix).constData(), (to + suffix).constData());
    setStatus(HistoryStatus::MovedAside, aside);
}

bool HistoryStore::noRoom() const
{
    // SQLite keeps the system's error of a failed write only at times: a
    // write that failed on a disk with (almost) no room left, or on a file
    // at the size the process may write, was for want of room.
    constexpr qint64 Spare = 1024 * 1024;
    struct statvfs disk
    {};
    if (statvfs(QFile::encodeName(m_folder).constData(), &disk) == 0
        && qint64(disk.f_bavail) * qint64(disk.f_frsize) < Spare)
        return true;
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        for (const QString &name : {path(), path() + QStringLiteral("-wal")}) {
            if (QFileInfo(name).size() + 64 * 1024 >= qint64(limit.rlim_cur))
                return true;
        }
    }
    return false;
}

bool HistoryStore::failed(int code)
{
    const QString detail = m_db ? QString::fromUtf8(Sqlite().errmsg(m_db)) : QString::fromUtf8(Sqlite().errstr(code));
    const int system = m_db ? Sqlite().system_errno(m_db) : 0;
    // What was begun is undone (after reading why it failed).
    if (m_db && !Sqlite().get_autocommit(m_db))
        exec("ROLLBACK");
    switch (code & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        moveAside();
        return m_status.kind == HistoryStatus::MovedAside;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        setStatus(HistoryStatus::Locked, path());
        return false;
    case SQLITE_FULL:
        setStatus(HistoryStatus::DiskFull, path());
        return false;
    case SQLITE_IOERR:
        if (system == ENOSPC || system == EFBIG || system == EDQUOT || noRoom()) {
            setStatus(HistoryStatus::DiskFull, path());
            return false;
        }
        setStatus(HistoryStatus::Failed, path(), detail);
        return false;
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        // Opened again at the next call: the user may have put it right.
        closeFile();
        setStatus(HistoryStatus::CannotOpen, path(), detail);
        return false;
    default:
        setStatus(HistoryStatus::Failed, path(), detail);
        return false;
    }
}

void HistoryStore::open()
{
    post([this] {
        if (ensureOpen())
            setStatus(HistoryStatus::Fine);
    });
}

void HistoryStore::record(const HistoryEntry &entry)
{
    post([this, entry] {
        HistoryEntry kept = entry;
        kept.source = HistoryText::cutToLimit(entry.source);
        kept.result = HistoryText::cutToLimit(entry.result);
        m_waiting.append(std::move(kept));
        // The oldest that wait give way when the file stays unwritable.
        while (m_waiting.size() > MaxWaiting)
            m_waiting.removeFirst();
        writeWaiting();
    });
}

void HistoryStore::writeWaiting()
{
    for (int attempt = 0; attempt < 2 && !m_waiting.isEmpty(); ++attempt) {
        if (!ensureOpen())
            return;
        // Everything waiting in one transaction: all of it or none.
        int code = Sqlite().exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (const HistoryEntry &entry : std::as_const(m_waiting)) {
            if (code != SQLITE_OK)
                break;
            code = writeEntry(entry) ? SQLITE_OK : Sqlite().extended_errcode(m_db);
        }
        if (code == SQLITE_OK) {
            trim();
            code = Sqlite().exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
        }
        if (code == SQLITE_OK) {
            qint64 written = 0;
            for (const HistoryEntry &entry : std::as_const(m_waiting))
                written += entry.source.size() + entry.result.size();
            m_waiting.clear();
            // A long text leaves megabytes behind on this thread (SQLite's
            // pages, the allocator's free lists); they go back to the system
            // rather than staying with the program for as long as it runs.
            if (written > LargeWrite) {
                Sqlite().db_release_memory(m_db);
                malloc_trim(0);
            }
            setStatus(HistoryStatus::Fine);
            answer([this] { emit changed(); });
            return;
        }
        if (!failed(code))
            return;
    }
}

bool HistoryStore::writeEntry(const HistoryEntry &entry)
{
    const QByteArray source = entry.source.toUtf8();
    const QByteArray key = QCryptographicHash::hash(source, QCryptographicHash::Sha256);
    const int direction = entry.englishToVietnamese ? 0 : 1;
    Statement upsert(m_db, "INSERT INTO entries(time, direction, pieces, size, client, source_key, source, result)"
                           " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) ON CONFLICT(direction, source_key) DO UPDATE SET"
                           " time = excluded.time, pieces = excluded.pieces, size = excluded.size,"
                           " client = excluded.client, result = excluded.result");
    upsert.bind(1, entry.time);
    upsert.bind(2, qint64(direction));
    upsert.bind(3, qint64(entry.pieces));
    {
        // One UTF-8 copy of each text, handed to SQLite as it is.
        const QByteArray result = entry.result.toUtf8();
        upsert.bind(4, qint64(source.size() + result.size()));
        upsert.bind(5, entry.client);
        upsert.bind(6, key);
        upsert.bindUtf8(7, source);
        upsert.bindUtf8(8, result);
        if (upsert.run() != SQLITE_OK)
            return false;
    }
    Statement which(m_db, "SELECT id FROM entries WHERE direction = ?1 AND source_key = ?2");
    which.bind(1, qint64(direction));
    which.bind(2, key);
    if (which.step() != SQLITE_ROW)
        return false;
    const qint64 id = which.integer(0);
    Statement forget(m_db, "DELETE FROM entries_words WHERE rowid = ?1");
    forget.bind(1, id);
    if (forget.run() != SQLITE_OK)
        return false;
    Statement words(m_db, "INSERT INTO entries_words(rowid, words) VALUES(?1, ?2)");
    words.bind(1, id);
    const QByteArray indexed =
        (HistoryText::indexWords(entry.source) + u' ' + HistoryText::indexWords(entry.result)).toUtf8();
    words.bindUtf8(2, indexed);
    return words.run() == SQLITE_OK;
}

void HistoryStore::trim()
{
    Statement totals(m_db, "SELECT count(*), CAST(total(size) AS INTEGER) FROM entries");
    if (totals.step() != SQLITE_ROW)
        return;
    qint64 count = totals.integer(0);
    qint64 bytes = totals.integer(1);
    if (count <= m_limits.entries && bytes <= m_limits.textBytes)
        return;
    // The oldest go first, until both limits are kept.
    QList<qint64> gone;
    Statement oldest(m_db, "SELECT id, size FROM entries ORDER BY time, id");
    while ((count > m_limits.entries || bytes > m_limits.textBytes) && oldest.step() == SQLITE_ROW) {
        gone << oldest.integer(0);
        bytes -= oldest.integer(1);
        --count;
    }
    Statement remove(m_db, "DELETE FROM entries WHERE id = ?1");
    for (const qint64 id : gone) {
        remove.bind(1, id);
        remove.run();
        remove.reset();
    }
}

bool HistoryStore::readRows(const QString &match, const HistoryRow &last, int limit, QList<HistoryRow> &rows)
{
    // The page's ids first, from the index in the list's order (each checked
    // against what the words found); then only the start of each text is
    // read, for those rows alone: the list shows no more.
    QByteArray page = "SELECT id FROM entries WHERE 1";
    if (!match.isEmpty())
        page += " AND +id IN (SELECT rowid FROM entries_words WHERE entries_words MATCH ?1)";
    if (last.id != 0)
        page += " AND (time < ?2 OR (time = ?2 AND id < ?3))";
    page += " ORDER BY time DESC, id DESC LIMIT ?4";
    const QByteArray sql =
        QByteArrayLiteral("SELECT e.id, e.time, e.direction, substr(e.source, 1, %1), substr(e.result, 1, %1)"
                          " FROM (")
            .replace("%1", QByteArray::number(RowTextLength))
        + page + QByteArrayLiteral(") AS p JOIN entries AS e ON e.id = p.id ORDER BY e.time DESC, e.id DESC");
    Statement find(m_db, sql.constData());
    if (!match.isEmpty())
        find.bind(1, match);
    if (last.id != 0) {
        find.bind(2, last.time);
        find.bind(3, last.id);
    }
    find.bind(4, qint64(limit < 0 ? -1 : limit));
    int code = SQLITE_OK;
    while ((code = find.step()) == SQLITE_ROW)
        rows.append(HistoryRow{find.integer(0), find.integer(1), find.integer(2) == 0, find.text(3), find.text(4)});
    if (code == SQLITE_DONE)
        return true;
    if (code != SQLITE_INTERRUPT)
        failed(code);
    return false;
}

quint64 HistoryStore::search(const QString &query, QObject *context, std::function<void(HistoryPage)> done, int limit)
{
    quint64 number = 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        number = ++m_searchWanted;
        // The search under way answers a keystroke the user has gone past.
        if (m_searchRunning != 0)
            Sqlite().interrupt(m_db);
    }
    QPointer<QObject> receiver(context);
    post([this, number, query, limit, receiver, done = std::move(done)] {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (number != m_searchWanted)
                return; // a newer search is queued
            m_searchRunning = number;
        }
        HistoryPage page;
        bool read = false;
        if (ensureOpen()) {
            const QString match = HistoryText::matchQuery(query);
            read = readRows(match, HistoryRow{}, limit, page.rows);
            page.count = page.rows.size();
            if (read && limit >= 0 && page.rows.size() >= limit) {
                // How many there are in all, from the index alone: no text
                // is read.
                Statement count(m_db, match.isEmpty()
                                          ? "SELECT count(*) FROM entries"
                                          : "SELECT count(*) FROM entries_words WHERE entries_words MATCH ?1");
                if (!match.isEmpty())
                    count.bind(1, match);
                const int code = count.step();
                if (code == SQLITE_ROW)
                    page.count = std::max<qint64>(count.integer(0), page.rows.size());
                else if (code != SQLITE_INTERRUPT)
                    failed(code);
            }
        }
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_searchRunning = 0;
            if (number != m_searchWanted)
                return; // interrupted or overtaken: nobody waits for it
        }
        if (!read)
            page = HistoryPage{};
        answer([receiver, done, page = std::move(page)] {
            if (receiver)
                done(page);
        });
    });
    return number;
}

void HistoryStore::more(const QString &query, const HistoryRow &last, int limit, QObject *context,
                        std::function<void(QList<HistoryRow>)> done)
{
    QPointer<QObject> receiver(context);
    post([this, query, last, limit, receiver, done = std::move(done)] {
        QList<HistoryRow> rows;
        if (ensureOpen() && !readRows(HistoryText::matchQuery(query), last, limit, rows))
            rows.clear();
        answer([receiver, done, rows = std::move(rows)] {
            if (receiver)
                done(rows);
        });
    });
}

void HistoryStore::matching(const QString &query, std::function<QByteArray(const QList<HistoryEntry> &)> shape,
                            QObject *context, std::function<void(QByteArray)> done)
{
    QPointer<QObject> receiver(context);
    post([this, query, receiver, shape = std::move(shape), done = std::move(done)] {
        QList<HistoryEntry> entries;
        bool read = false;
        if (ensureOpen()) {
            const QString match = HistoryText::matchQuery(query);
            QByteArray sql = "SELECT id, source, result, direction, time, pieces, client FROM entries";
            if (!match.isEmpty())
                sql += " WHERE id IN (SELECT rowid FROM entries_words WHERE entries_words MATCH ?1)";
            sql += " ORDER BY time DESC, id DESC";
            Statement all(m_db, sql.constData());
            if (!match.isEmpty())
                all.bind(1, match);
            int code = SQLITE_OK;
            while ((code = all.step()) == SQLITE_ROW)
                entries.append(HistoryEntry{all.integer(0), all.text(1), all.text(2), all.integer(3) == 0,
                                            all.integer(4), int(all.integer(5)), all.text(6)});
            read = code == SQLITE_DONE;
            if (!read)
                failed(code);
        }
        // Nothing is made of a search that failed (the status says why).
        QByteArray shaped = read ? shape(entries) : QByteArray();
        answer([receiver, done, shaped = std::move(shaped)] {
            if (receiver)
                done(shaped);
        });
    });
}

void HistoryStore::load(const QList<qint64> &ids, QObject *context, std::function<void(QList<HistoryEntry>)> done)
{
    QPointer<QObject> receiver(context);
    post([this, ids, receiver, done = std::move(done)] {
        QList<HistoryEntry> entries;
        if (ensureOpen()) {
            Statement one(m_db, "SELECT id, source, result, direction, time, pieces, client FROM entries"
                                " WHERE id = ?1");
            for (const qint64 id : ids) {
                one.bind(1, id);
                if (one.step() == SQLITE_ROW)
                    entries.append(HistoryEntry{one.integer(0), one.text(1), one.text(2), one.integer(3) == 0,
                                                one.integer(4), int(one.integer(5)), one.text(6)});
                one.reset();
            }
        }
        answer([receiver, done, entries = std::move(entries)] {
            if (receiver)
                done(entries);
        });
    });
}

void HistoryStore::remove(const QList<qint64> &ids, QObject *context, std::function<void()> done)
{
    QPointer<QObject> receiver(context);
    post([this, ids, receiver, done = std::move(done)] {
        for (int attempt = 0; attempt < 2 && ensureOpen(); ++attempt) {
            int code = Sqlite().exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            {
                Statement gone(m_db, "DELETE FROM entries WHERE id = ?1");
                for (const qint64 id : ids) {
                    if (code != SQLITE_OK)
                        break;
                    gone.bind(1, id);
                    code = gone.run();
                    gone.reset();
                }
            }
            if (code == SQLITE_OK)
                code = Sqlite().exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
            if (code == SQLITE_OK)
                break;
            if (!failed(code))
                break;
        }
        answer([this] { emit changed(); });
        answer([receiver, done] {
            if (receiver)
                done();
        });
    });
}

void HistoryStore::clear(QObject *context, std::function<void()> done)
{
    QPointer<QObject> receiver(context);
    post([this, receiver, done = std::move(done)] {
        for (int attempt = 0; attempt < 2 && ensureOpen(); ++attempt) {
            int code = Sqlite().exec(m_db, "BEGIN IMMEDIATE; DELETE FROM entries_words; DELETE FROM entries; COMMIT",
                                     nullptr, nullptr, nullptr);
            if (code == SQLITE_OK) {
                // The room the entries took goes back to the disk, the log's
                // too.
                Sqlite().exec(m_db, "VACUUM", nullptr, nullptr, nullptr);
                Sqlite().exec(m_db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
                break;
            }
            if (!failed(code))
                break;
        }
        answer([this] { emit changed(); });
        answer([receiver, done] {
            if (receiver)
                done();
        });
    });
}
