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
        QList<double> firstTimes;
        QList<double> cpu; // the processor time of the whole answer, both threads
        double longest = 0;
        double longestFirst = 0;
        qsizetype rows = 0;
        for (qsizetype length = 1; length <= word.size(); ++length) {
            const QString typed = word.left(length);
            std::optional<qsizetype> found;
            std::optional<double> shown;
            QEventLoop loop;
            const double cpuBefore = processorMs();
            QElapsedTimer timer;
            timer.start();
            const auto firstRows = [&](const QList<HistoryRow> &) { shown = double(timer.nsecsElapsed()) / 1e6; };
            store.search(
                typed, &context,
                [&](const QList<HistoryRow> &answer) {
                    found = answer.size();
                    loop.quit();
                },
                firstRows);
            if (!found)
                loop.exec();
            const double ms = double(timer.nsecsElapsed()) / 1e6;
            const double first = shown.value_or(ms); // fewer than the first rows: all at once
            times << ms;
            firstTimes << first;
            cpu << processorMs() - cpuBefore;
            longest = std::max(longest, ms);
            longestFirst = std::max(longestFirst, first);
            rows = *found;
        }
        std::printf("search \"%s\" typed letter by letter, a keystroke: newest rows shown after median %.1f ms"
                    " (longest %.1f), all found after median %.1f ms (longest %.1f), processor time median %.1f ms;"
                    " %lld found\n",
                    qPrintable(word), median(firstTimes), longestFirst, median(times), longest, median(cpu),
                    static_cast<long long>(rows));
    }
    // The empty field: every entry listed.
    std::optional<qsizetype> all;
    QEventLoop loop;
    QElapsedTimer timer;
    timer.start();
    store.search(QString(), &context, [&](const QList<HistoryRow> &answer) {
        all = answer.size();
        loop.quit();
    });
    if (!all)
        loop.exec();
    std::printf("list all: %.1f ms for %lld rows\n", double(timer.nsecsElapsed()) / 1e6, static_cast<long long>(*all));
    return 0;
}
