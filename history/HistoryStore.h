#pragma once

// The translation history: one SQLite file, written and read on a thread of
// its own. It uses SQLite's C interface (the system's libsqlite3) rather than
// Qt SQL's driver, which gives no hold on what the history needs: the time a
// write waits for another process's lock (busy_timeout), our own word
// folding for the full-text index, interrupting a search that a newer
// keystroke made useless (sqlite3_interrupt), and how the file is opened (no
// symbolic link followed, never created by the library itself).

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

struct sqlite3;

// One translation kept.
struct HistoryEntry
{
    qint64 id = 0;  // 0 for an entry not yet written
    QString source; // the text that was sent
    QString result; // its translation
    bool englishToVietnamese = true;
    qint64 time = 0; // when it finished, milliseconds since 1970 (UTC)
    int pieces = 1;  // the requests it took
    QString client;  // the client value that answered
};

// What is wrong with the history, if anything.
struct HistoryStatus
{
    enum Kind {
        Fine,
        // The file was no history of ours or was damaged: it was renamed
        // to `path` and a new one started.
        MovedAside,
        // Something other than a plain file is where the file goes (a
        // folder, a symbolic link, a device): `path`.
        NotAFile,
        // The file or its folder belongs to another user: `path`.
        OtherOwner,
        // The folder or the file cannot be made or opened: `path`, `detail`.
        CannotOpen,
        // The disk is full: entries wait (up to MaxWaiting) to be written.
        DiskFull,
        // Another program holds the file: entries wait.
        Locked,
        // The file was written by a newer version of the program.
        Newer,
        // Any other failure: `detail`.
        Failed,
    };
    Kind kind = Fine;
    QString path;
    QString detail;
    int waiting = 0; // entries not written yet
};

// The start of each text, as the history's list shows them.
struct HistoryRow
{
    qint64 id = 0;
    qint64 time = 0;
    bool englishToVietnamese = true;
    QString source; // the first RowTextLength characters
    QString result;
};

// What a search found: the newest rows asked for, and how many entries
// match in all (the rows that follow are read by HistoryStore::more).
struct HistoryPage
{
    QList<HistoryRow> rows;
    qint64 count = 0;
    bool complete() const { return rows.size() >= count; }
};

// How much is kept, the oldest entries going first: the newest 20,000
// entries, at most 200 MB of text (the UTF-8 bytes of both texts).
struct HistoryLimits
{
    int entries = 20000;
    qint64 textBytes = 200LL * 1000 * 1000;
};

class HistoryStore : public QObject
{
    Q_OBJECT
public:
    // Entries kept in memory while the file cannot take them.
    static constexpr int MaxWaiting = 200;
    static constexpr int RowTextLength = 120;
    // The rows a search answers with at once, and each further page: what a
    // list shows first comes in a few milliseconds however much is found.
    static constexpr int PageRows = 200;
    static constexpr int AllRows = -1;
    // How long a write waits for another program's lock.
    static constexpr int BusyTimeoutMs = 2000;

    // The folder of the history file: $XDG_DATA_HOME/Lexorvia when that is
    // an absolute path, else ~/.local/share/Lexorvia.
    static QString defaultFolder();
    static QString fileName() { return QStringLiteral("history.sqlite"); }

    using Limits = HistoryLimits;

    // Nothing is opened until the first call that needs the file.
    explicit HistoryStore(const QString &folder = defaultFolder(), Limits limits = Limits{}, QObject *parent = nullptr);
    // Writes what is queued, then closes the file.
    ~HistoryStore() override;

    QString path() const;

    // Queues the entry and returns at once; the same source in the same
    // direction replaces the entry it has (which becomes the newest).
    void record(const HistoryEntry &entry);
    // The entries whose source or result has every word of `query` (all
    // entries when it has none), newest first: the newest `limit` of them
    // (all for AllRows) and how many there are. The answer goes to `done`
    // on `context`'s thread, unless a newer search was asked for meanwhile
    // (the older one is then interrupted and never answered). Returns the
    // search's number.
    quint64 search(const QString &query, QObject *context, std::function<void(HistoryPage)> done, int limit = PageRows);
    // The next `limit` rows of the search for `query` after `last` (older
    // than it, in the list's order).
    void more(const QString &query, const HistoryRow &last, int limit, QObject *context,
              std::function<void(QList<HistoryRow>)> done);
    // Every entry that `query` finds, whole, newest first, given to `shape`
    // on the store's thread (what is made of many entries is made there),
    // whose result goes to `done` on `context`'s thread.
    void matching(const QString &query, std::function<QByteArray(const QList<HistoryEntry> &)> shape, QObject *context,
                  std::function<void(QByteArray)> done);
    // The whole entries of those ids, in the order given (those that exist).
    void load(const QList<qint64> &ids, QObject *context, std::function<void(QList<HistoryEntry>)> done);
    // Removes those entries; `done` is called (on `context`'s thread) after.
    void remove(const QList<qint64> &ids, QObject *context, std::function<void()> done);
    // Removes every entry and gives the room back to the disk.
    void clear(QObject *context, std::function<void()> done);
    // Opens the file if it is not open yet (the History window shows what
    // is wrong with it at once).
    void open();

    HistoryStatus status() const;
    // Every call made before has been carried out.
    bool idle() const;

signals:
    // The status changed (emitted on the store's thread).
    void statusChanged();
    // Entries were written or removed.
    void changed();

protected:
    bool event(QEvent *event) override;

private:
    void post(std::function<void()> task);
    void run();
    quint64 latestSearch() const;
    // Runs the call on the store's own thread.
    void answer(std::function<void()> call);

    // On the worker thread.
    bool ensureOpen();
    bool openFile();
    void closeFile();
    bool prepareSchema();
    void moveAside();
    void writeWaiting();
    bool writeEntry(const HistoryEntry &entry);
    void trim();
    void setStatus(HistoryStatus::Kind kind, const QString &path = QString(), const QString &detail = QString());
    // A failed call: the status it means; for a damaged or foreign file,
    // the file is moved aside and true returned (try again).
    bool failed(int code);
    bool exec(const char *sql);
    // The rows `query` finds after `last` (all when its id is 0), newest
    // first, at most `limit`; false when the search failed or was
    // interrupted.
    bool readRows(const QString &match, const HistoryRow &last, int limit, QList<HistoryRow> &rows);
    // The disk, or the size a file may have, has no room for more.
    bool noRoom() const;

    const QString m_folder;
    const Limits m_limits;
    sqlite3 *m_db = nullptr;
    QList<HistoryEntry> m_waiting;
    bool m_startedAgain = false; // a new file is being started in place of one moved aside

    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    int m_busy = 0; // tasks queued or running
    bool m_stop = false;
    HistoryStatus m_status;
    quint64 m_searchWanted = 0;  // the newest search asked for
    quint64 m_searchRunning = 0; // the search running, 0 for none
    std::thread m_thread;
};
