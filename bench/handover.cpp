// The time a later start takes to hand its request to the running window and
// end, from the moment it is started to its exit, against the same program's
// --version (a start that does nothing but print) as the floor. The window
// runs offscreen unless DISPLAY is set; a private runtime folder keeps it
// apart from any other window of the user's.
//
//   bench_handover [RUNS]      (20 by default)

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>

namespace {

const QString Program = QStringLiteral(LEXORVIA_PROGRAM);

double startToExitMs(const QStringList &arguments, const QProcessEnvironment &environment, const QString &folder)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(Program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        std::fprintf(stderr, "lexorvia %s failed: %s\n", qPrintable(arguments.join(QLatin1Char(' '))),
                     process.readAllStandardError().constData());
        return -1;
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

void printFigures(const char *what, QList<double> times)
{
    std::sort(times.begin(), times.end());
    std::printf("%-36s median %7.1f ms   min %7.1f ms   max %7.1f ms\n", what, times[times.size() / 2], times.first(),
                times.last());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile file(dir.filePath(QStringLiteral("short.txt")));
    file.open(QIODevice::WriteOnly);
    file.write("A short file.\n");
    file.close();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
    if (!environment.contains(QStringLiteral("DISPLAY")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QProcess window;
    window.setProcessEnvironment(environment);
    window.setStandardErrorFile(QProcess::nullDevice());
    window.start(Program, {});
    window.waitForStarted(30000);
    const QString socket = dir.filePath(QStringLiteral("runtime/lexorvia/socket"));
    QElapsedTimer wait;
    wait.start();
    while (!QFileInfo::exists(socket) && wait.elapsed() < 30000)
        QThread::msleep(10);
    QThread::msleep(1000); // the window up and idle
    if (window.waitForFinished(0) || window.state() != QProcess::Running) {
        std::fprintf(stderr, "the window did not start\n");
        return 1;
    }

    struct Case
    {
        const char *what;
        QStringList arguments;
    };
    const QList<Case> cases = {
        {"--version (a start that only prints)", {QStringLiteral("--version")}},
        {"lexorvia (to the front)", {}},
        {"lexorvia FILE (opened in the window)", {QStringLiteral("short.txt")}},
        {"lexorvia --translate-clipboard", {QStringLiteral("--translate-clipboard")}},
    };
    std::printf("hand-over to the running window, %d runs each, start to exit:\n", runs);
    for (const Case &c : cases) {
        QList<double> times;
        for (int i = 0; i < runs; ++i) {
            const double ms = startToExitMs(c.arguments, environment, dir.path());
            if (ms < 0)
                return 1;
            times.append(ms);
        }
        printFigures(c.what, times);
    }
    window.terminate();
    window.waitForFinished(10000);
    return 0;
}
