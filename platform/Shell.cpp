#include "platform/Shell.h"

#include "platform/MessageBoxes.h"
#include "platform/PlatformTexts.h"
#include "platform/Seam.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>
#include <vector>

namespace Shell {
namespace {

Seam<Sink> &seam()
{
    static Seam<Sink> sink;
    return sink;
}

// The openers still running. They are never destroyed while they run, not
// even when the program ends: a process object's destructor kills its
// process, and xdg-open may wait for the browser it started.
std::vector<QProcess *> &openers()
{
    static std::vector<QProcess *> running;
    return running;
}

void sayNoProgram(const QString &target)
{
    MessageBoxes::show(Text(PlatformText::NoProgram).arg(target), MessageBoxes::Warning);
}

// xdg-open's exit codes that mean it found nothing to open the target with:
// 1 a malformed call, 2 no such file, 3 no program (browser, mail program or
// tool) for it. 4, the program's own failure, is the program's to report: a
// browser that the user closes may well end with it.
bool nothingOpened(int exitCode)
{
    return exitCode >= 1 && exitCode <= 3;
}

void startOpener(const QString &xdgOpen, const QString &address, const QString &target)
{
    auto *process = new QProcess;
    process->setProgram(xdgOpen);
    process->setArguments({address});
    // What the opener says goes to our standard error, as a detached
    // start's would; it reads nothing.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    openers().push_back(process);
    auto ended = [process] {
        auto &running = openers();
        running.erase(std::remove(running.begin(), running.end(), process), running.end());
        process->deleteLater();
    };
    QObject::connect(process, &QProcess::finished, process,
                     [process, target, ended](int exitCode, QProcess::ExitStatus status) {
                         ended();
                         if (status == QProcess::NormalExit && nothingOpened(exitCode))
                             sayNoProgram(target);
                     });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, target, ended](QProcess::ProcessError e) {
        if (e != QProcess::FailedToStart)
            return;
        ended();
        sayNoProgram(target);
    });
    process->start();
}

} // namespace

int openersRunning()
{
    return static_cast<int>(openers().size());
}

void open(const QString &target, Window window)
{
    if (const Sink &sink = seam().get()) {
        sink(target, window);
        return;
    }
    QString address = target;
    if (address.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        address.prepend(QLatin1String("http://"));
    else if (address.startsWith(QLatin1String("ftp."), Qt::CaseInsensitive))
        address.prepend(QLatin1String("ftp://"));
    // The desktop's opener is started here rather than through Qt, which
    // starts it detached and never learns that it found no program.
    const QUrl url(address, QUrl::TolerantMode);
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!xdgOpen.isEmpty()) {
        startOpener(xdgOpen, url.toString(QUrl::FullyEncoded), target);
        return;
    }
    if (!QDesktopServices::openUrl(url))
        sayNoProgram(target);
}

Sink setSink(Sink sink)
{
    return seam().set(std::move(sink));
}

} // namespace Shell
