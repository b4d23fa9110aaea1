// A second program on the history file, for the tests that need one: it
// writes entries through the store while the test kills it, holds the
// file's write lock, writes under a file-size limit (a full disk), or
// writes as another user.
//
//   history_probe write FOLDER PREFIX [COUNT]   records PREFIX0, PREFIX1 ...,
//                                                printing each number once it
//                                                is committed (for ever
//                                                without COUNT)
//   history_probe lock FILE                      holds the write lock, says
//                                                "locked", until a line on stdin
//   history_probe full FOLDER BYTES              as write, with files limited
//                                                to BYTES, until the store
//                                                reports the disk full
//   history_probe status FOLDER [UID]            opens (as UID when root) and
//                                                prints the status's kind
#include "history/HistoryStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>

#include <sqlite3.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

void settle(HistoryStore &store)
{
    while (!store.idle())
        QThread::msleep(1);
}

HistoryEntry entry(const QString &source, int size = 0)
{
    HistoryEntry e;
    e.source = source;
    e.result = QStringLiteral("dịch ") + source + QString(size, u'x');
    e.time = QDateTime::currentMSecsSinceEpoch();
    e.client = QStringLiteral("gtx");
    return e;
}

int write(const QString &folder, const QString &prefix, long count, int size)
{
    HistoryStore store(folder);
    for (long i = 0; count < 0 || i < count; ++i) {
        store.record(entry(prefix + QString::number(i), size));
        settle(store);
        const HistoryStatus status = store.status();
        if (status.kind != HistoryStatus::Fine) {
            std::printf("status %d %ld %s\n", int(status.kind), i, qPrintable(status.detail));
            std::fflush(stdout);
            return 0;
        }
        std::printf("%ld\n", i);
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "write" && argc >= 4)
        return write(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                     argc > 4 ? std::atol(argv[4]) : -1, 0);
    if (mode == "lock" && argc == 3) {
        sqlite3 *db = nullptr;
        if (sqlite3_open(argv[2], &db) != SQLITE_OK || sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr))
            return 2;
        std::printf("locked\n");
        std::fflush(stdout);
        std::string line;
        std::getline(std::cin, line);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return 0;
    }
    if (mode == "full" && argc == 4) {
        // A write beyond the limit fails (EFBIG) instead of ending the
        // program, as on a disk with no room left.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{rlim_t(std::atoll(argv[3])), rlim_t(std::atoll(argv[3]))};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 2;
        return write(QString::fromLocal8Bit(argv[2]), QStringLiteral("full "), 100000, 20000);
    }
    if (mode == "status" && argc >= 3) {
        if (argc > 3 && geteuid() == 0) {
            const auto uid = uid_t(std::atol(argv[3]));
            if (setgid(uid) != 0 || setuid(uid) != 0)
                return 2;
        }
        HistoryStore store(QString::fromLocal8Bit(argv[2]));
        store.record(entry(QStringLiteral("probe")));
        settle(store);
        std::printf("%d\n", int(store.status().kind));
        return 0;
    }
    std::fprintf(stderr, "usage: history_probe write|lock|full|status ...\n");
    return 2;
}
