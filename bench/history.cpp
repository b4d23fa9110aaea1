// The translation history at its fullest: the time to write an entry, the
// time from a keystroke in the search field to the list's answer at 20,000
// entries (words typed letter by letter, with and without marks), and the
// size of the file. With a folder named, the history is left there (for
// bench/startup-compare with XDG_DATA_HOME pointing at its parent).
#include "history/HistoryStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>

namespace {

QString sentence(QRandomGenerator &random, int words)
{
    static const QStringList vocabulary{"the",    "quick",   "brown",  "fox",   "jumps", "over",  "lazy",   "dog",
                                        "street", "morning", "hello",  "world", "water", "house", "river",  "Nguyễn",
                                        "Tiếng",  "Việt",    "đường",  "phố",   "xin",   "chào",  "thế",    "giới",
                                        "một",    "ngày",    "đẹp",    "trời",  "người", "nước",  "thương", "yêu",
                                        "học",    "sinh",    "trường", "sách",  "bàn",   "ghế",   "cửa",    "sổ"};
    QStringList picked;
    for (int i = 0; i < words; ++i)
        picked << vocabulary[random.bounded(int(vocabulary.size()))];
    return picked.join(u' ') + u'.';
}

void settle(HistoryStore &store)
{
    while (!store.idle())
        QThread::msleep(1);
    QCoreApplication::processEvents();
}

// The processor time the process has used, in milliseconds.
double processorMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temporary;
    const QString folder = argc > 1 ? QDir(QString::fromLocal8Bit(argv[1])).absoluteFilePath(QStringLiteral("Lexorvia"))
                                    : temporary.path();
    constexpr int Entries = 20000;
    QRandomGenerator random(20261213);
    // A history already filled there is searched as it is.
    if (!QFileInfo::exists(folder + QStringLiteral("/history.sqlite"))) {
        HistoryStore store(folder);
        QElapsedTimer timer;
        timer.start();
        const qint64 start = QDateTime::currentMSecsSinceEpoch() - Entries * 1000LL;
        for (int i = 0; i < Entries; ++i) {
            HistoryEntry entry;
            entry.source = QStringLiteral("%1 ").arg(i) + sentence(random, 3 + random.bounded(60));
            entry.result = sentence(random, 3 + random.bounded(60));
            entry.englishToVietnamese = random.bounded(2) == 0;
            entry.time = start + i * 1000LL;
            entry.client = QStringLiteral("gtx");
            store.record(entry);
            // Entries come one by one, each its own write, as translations do.
            settle(store);
        }
        const double perEntry = double(timer.nsecsElapsed()) / 1e6 / Entries;
        std::printf("insert: %d entries, %.3f ms an entry (each its own transaction)\n", Entries, perEntry);
    }
    const qint64 bytes = QFileInfo(folder + QStringLiteral("/history.sqlite")).size();
    std::printf("file: %.1f MB at %d entries (%lld bytes)\n", bytes / 1e6, Entries, static_cast<long long>(bytes));

    HistoryStore store(folder);
    store.open();
    settle(store);
    QObject context;
    for (const QString &word :
         {QStringLiteral("nguyen"), QStringLiteral("nguyễn"), QStringLiteral("tieng viet"),
          QStringLiteral("tiếng việt"), QStringLiteral("duong pho"), QStringLiteral("quick fox")}) {
        QList<double> times;
        QList<double> cpu; // the processor time of the whole answer, both threads
        double longest = 0;
        double longestCpu = 0;
        HistoryPage found;
        for (qsizetype length = 1; length <= word.size(); ++length) {
            const QString typed = word.left(length);
            std::optional<HistoryPage> answered;
            QEventLoop loop;
            const double cpuBefore = processorMs();
            QElapsedTimer timer;
            timer.start();
            store.search(typed, &context, [&](const HistoryPage &page) {
                answered = page;
                loop.quit();
            });
            if (!answered)
                loop.exec();
            const double ms = double(timer.nsecsElapsed()) / 1e6;
            times << ms;
            cpu << processorMs() - cpuBefore;
            longest = std::max(longest, ms);
            longestCpu = std::max(longestCpu, cpu.last());
            found = *answered;
        }
        std::printf("search \"%s\" typed letter by letter, a keystroke: the newest %lld rows and the count after"
                    " median %.1f ms (worst %.1f), processor time median %.1f ms (worst %.1f); %lld found\n",
                    qPrintable(word), static_cast<long long>(found.rows.size()), median(times), longest, median(cpu),
                    longestCpu, static_cast<long long>(found.count));
        // Scrolling to the end of the list: the pages after the first.
        if (!found.rows.isEmpty()) {
            QList<double> pages;
            QList<HistoryRow> last = found.rows;
            for (int page = 0; page < 5 && !last.isEmpty(); ++page) {
                std::optional<QList<HistoryRow>> next;
                QEventLoop wait;
                QElapsedTimer timer;
                timer.start();
                store.more(word, last.last(), HistoryStore::PageRows, &context, [&](const QList<HistoryRow> &rows) {
                    next = rows;
                    wait.quit();
                });
                if (!next)
                    wait.exec();
                pages << double(timer.nsecsElapsed()) / 1e6;
                last = *next;
            }
            std::printf("  a further page of %d rows: median %.1f ms\n", HistoryStore::PageRows, median(pages));
        }
    }
    // The empty field: the newest rows of every entry, then every entry
    // whole, as the export reads them.
    std::optional<HistoryPage> all;
    QEventLoop loop;
    QElapsedTimer timer;
    timer.start();
    store.search(QString(), &context, [&](const HistoryPage &page) {
        all = page;
        loop.quit();
    });
    if (!all)
        loop.exec();
    std::printf("list all: %.1f ms for the newest %lld rows of %lld\n", double(timer.nsecsElapsed()) / 1e6,
                static_cast<long long>(all->rows.size()), static_cast<long long>(all->count));
    std::optional<qsizetype> exported;
    timer.restart();
    store.matching(
        QString(), [](const QList<HistoryEntry> &entries) { return QByteArray::number(entries.size()); }, &context,
        [&](const QByteArray &count) {
            exported = count.toLongLong();
            loop.quit();
        });
    if (!exported)
        loop.exec();
    std::printf("every entry whole (the export's reading): %.1f ms for %lld\n", double(timer.nsecsElapsed()) / 1e6,
                static_cast<long long>(*exported));
    return 0;
}
