// Large INI files: the time until the main window is shown with a settings
// file of the given size beside the program, or until the Options dialog is
// shown with a language file (English.ini) of that size, and the process's
// peak resident memory. One measurement per process, so that the peak is that
// of the case alone:
//   bench_inifiles settings MiB     bench_inifiles language MiB
// The files are made in a temporary program folder and removed afterwards.
#include "common.h"
#include "lang/SMLLangRes.h"
#include "platform/Application.h"
#include "platform/ErrorDisplay.h"
#include "settings/Params.h"
#include "settings/frm_Options.h"
#include "shell/frm_Main.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// A file of about `mib` MiB: the section and its keys first, then comment
// lines of 100 bytes.
void writeBig(const QString &path, const QByteArray &head, int mib)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write(head);
    const QByteArray line = ';' + QByteArray(97, 'x') + "\r\n";
    QByteArray block;
    for (int i = 0; i < 10486; ++i)
        block += line; // about 1 MiB
    for (int i = 0; i < mib; ++i)
        file.write(block);
}

} // namespace

int main(int argc, char **argv)
{
    Application app(argc, argv);
    const QString what = argc > 1 ? QString::fromLatin1(argv[1]) : QStringLiteral("settings");
    const int mib = argc > 2 ? QByteArray(argv[2]).toInt() : 100;
    ErrorDisplay::setSink([](const QString &text) { std::fprintf(stderr, "error shown: %s\n", qPrintable(text)); });

    QTemporaryDir folder;
    SettingsFileName = QDir(folder.path()).filePath(QString::fromLatin1(SettingsBaseName));
    TsmlLangRes::SetProgramFolder(folder.path());
    double now = 0, peak = 0;
    residentMiB(now, peak);
    const double before = peak;

    QElapsedTimer timer;
    if (what == QLatin1String("settings")) {
        writeBig(SettingsFileName, "[General]\r\nAutoCopy=1\r\n[Connection]\r\nNoProxy=1\r\nAddress=proxy\r\n", mib);
        timer.start();
        TfrmMain window;
        SettingsFileName = QDir(folder.path()).filePath(QString::fromLatin1(SettingsBaseName));
        window.show();
        QCoreApplication::processEvents();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        residentMiB(now, peak);
        std::printf("settings file of %d MiB: window shown after %.1f ms, peak resident %.1f MiB (%.1f before)\n", mib,
                    ms, peak, before);
    } else {
        QByteArray head = "[TfrmOptions]\r\nbtnOk_Caption=&Dong y\r\ntsGeneral_Caption=Chung\r\n";
        writeBig(QDir(folder.path()).filePath(QStringLiteral("English.ini")), head, mib);
        timer.start();
        TfrmOptions dialog(nullptr);
        dialog.show();
        QCoreApplication::processEvents();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        residentMiB(now, peak);
        std::printf("language file of %d MiB: Options shown after %.1f ms, peak resident %.1f MiB (%.1f before)\n", mib,
                    ms, peak, before);
    }
    return 0;
}
