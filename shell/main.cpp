#include "platform/Application.h"
#include "platform/ErrorDisplay.h"
#include "settings/Params.h"
#include "shell/frm_Main.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <cstdio>

#ifndef LEXORVIA_VERSION
#error "LEXORVIA_VERSION must be defined by the build"
#endif

namespace {

// What the command line asks for. The options are read before the application
// object exists, so --help and --version need no display.
struct CommandLine
{
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    QStringList files; // absolute paths, in the order given
    QString error;
};

// Options start with '-' up to a lone "--"; every other argument is a file.
// The first option decides: help, version, or an error for anything unknown.
CommandLine parseCommandLine(int argc, char **argv)
{
    CommandLine line;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (options && arg == QLatin1String("--")) {
            options = false;
        } else if (options && arg.startsWith(QLatin1Char('-'))) {
            if (arg == QLatin1String("-h") || arg == QLatin1String("--help")) {
                line.action = CommandLine::Action::Help;
            } else if (arg == QLatin1String("--version")) {
                line.action = CommandLine::Action::Version;
            } else {
                line.action = CommandLine::Action::Error;
                line.error = QStringLiteral("unknown option '%1'").arg(arg);
            }
            return line;
        } else if (arg.isEmpty()) {
            line.action = CommandLine::Action::Error;
            line.error = QStringLiteral("an empty file name");
            return line;
        } else {
            line.files << QFileInfo(arg).absoluteFilePath();
        }
    }
    return line;
}

// The settings file the program would use, found by the same rule as at run
// time but without an application object: the program's folder comes from
// /proc/self/exe, the per-user folder from XDG_CONFIG_HOME (or ~/.config).
QString settingsFileForHelp()
{
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const QString userFolder =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Lexorvia");
    return ChooseSettingsFileName(QFileInfo(program).absolutePath(), userFolder);
}

void printHelp()
{
    const QString text =
        QStringLiteral("Usage: lexorvia [FILE...]\n"
                       "       lexorvia --help | --version\n"
                       "\n"
                       "Lexorvia translates text between English and Vietnamese.\n"
                       "\n"
                       "Each FILE is opened into the upper pane when the window comes up, in the\n"
                       "order given, as the Open button opens a file: added as one new paragraph,\n"
                       "read by its byte-order mark (UTF-8, UTF-16), else as UTF-8 when valid, else\n"
                       "as Windows-1252. A file that cannot be read is reported in a message box and\n"
                       "the next one is opened all the same.\n"
                       "\n"
                       "Options:\n"
                       "  -h, --help     print this help and exit\n"
                       "      --version  print the version and exit\n"
                       "      --         end of the options: every later argument is a FILE\n"
                       "\n"
                       "Settings: %1 is kept in $XDG_CONFIG_HOME/Lexorvia/ (~/.config/Lexorvia/ when\n"
                       "XDG_CONFIG_HOME is not set) by an installed copy; a copy run from its build folder keeps\n"
                       "it beside the program when that folder is writable.\n"
                       "This program uses:\n"
                       "  %2\n"
                       "\n"
                       "See lexorvia(1) for the settings' keys.\n");
    std::fputs(text.arg(QLatin1String(SettingsBaseName), settingsFileForHelp()).toLocal8Bit().constData(), stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    const CommandLine line = parseCommandLine(argc, argv);
    switch (line.action) {
    case CommandLine::Action::Help:
        printHelp();
        return std::fflush(stdout) == 0 ? 0 : 1;
    case CommandLine::Action::Version:
        std::fputs("Lexorvia " LEXORVIA_VERSION "\n", stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    case CommandLine::Action::Error:
        std::fprintf(stderr, "lexorvia: %s\nTry 'lexorvia --help' for more information.\n",
                     line.error.toLocal8Bit().constData());
        return 2;
    case CommandLine::Action::Run:
        break;
    }

    // The toolkit gets no arguments of its own: they are all file names here
    // (its settings come from the QT_* environment variables instead).
    int toolkitArgc = 1;
    char *toolkitArgv[] = {argv[0], nullptr};
    Application app(toolkitArgc, toolkitArgv);
    TfrmMain window;
    window.show();
    for (const QString &file : line.files)
        ErrorDisplay::run([&] { window.OpenIntoSource(file); });
    return app.exec();
}
