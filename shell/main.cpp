#include "platform/Application.h"
#include "platform/ErrorDisplay.h"
#include "platform/HttpClient.h"
#include "platform/QtTexts.h"
#include "platform/SingleInstance.h"
#include "settings/Params.h"
#include "shell/ProxySettings.h"
#include "shell/StartRequests.h"
#include "shell/frm_Main.h"
#include "translate/ServiceCheck.h"
#include "translate/ServiceClients.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#ifndef LEXORVIA_VERSION
#error "LEXORVIA_VERSION must be defined by the build"
#endif

namespace {

// What the command line asks for. The options are read before the application
// object exists, so --help and --version need no display, and a start that
// hands its request to the running program never opens one.
struct CommandLine
{
    enum class Action { Run, Help, Version, CheckService, Error };
    Action action = Action::Run;
    StartRequest::Kind kind = StartRequest::Kind::Show;
    QList<QByteArray> files; // absolute paths as the system has them, in the order given
    QString error;
};

// The path of a file named on the command line, made absolute from the
// working folder and without "." and ".." steps, byte for byte: a name need
// not be valid in the locale's encoding. Empty when the working folder is
// gone.
QByteArray absoluteNativePath(const QByteArray &name)
{
    QByteArray path = name;
    if (!path.startsWith('/')) {
        QByteArray folder(4096, '\0');
        while (!::getcwd(folder.data(), size_t(folder.size()))) {
            if (errno != ERANGE)
                return QByteArray();
            folder.resize(folder.size() * 2);
        }
        path = QByteArray(folder.constData()) + '/' + name;
    }
    QList<QByteArray> steps;
    for (const QByteArray &step : path.split('/')) {
        if (step.isEmpty() || step == ".")
            continue;
        if (step == "..") {
            if (!steps.isEmpty())
                steps.removeLast();
            continue;
        }
        steps.append(step);
    }
    return '/' + steps.join('/');
}

// Options start with '-' up to a lone "--"; every other argument is a file.
// The first option decides: help, version, a translation of the clipboard or
// the selection (which takes no other argument), or an error for anything
// unknown.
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
            } else if (arg == QLatin1String("--check-service")) {
                line.action = CommandLine::Action::CheckService;
                if (argc != 2) {
                    line.action = CommandLine::Action::Error;
                    line.error = QStringLiteral("%1 takes no other argument").arg(arg);
                }
            } else if (arg == QLatin1String("--translate-clipboard") || arg == QLatin1String("--translate-selection")) {
                if (argc != 2) {
                    line.action = CommandLine::Action::Error;
                    line.error = QStringLiteral("%1 takes no other argument").arg(arg);
                } else {
                    line.kind = arg == QLatin1String("--translate-clipboard") ? StartRequest::Kind::TranslateClipboard
                                                                              : StartRequest::Kind::TranslateSelection;
                }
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
            const QByteArray path = absoluteNativePath(QByteArray(argv[i]));
            if (path.isEmpty()) {
                line.action = CommandLine::Action::Error;
                line.error = QStringLiteral("the working folder cannot be read: %1")
                                 .arg(QString::fromLocal8Bit(std::strerror(errno)));
                return line;
            }
            line.files << path;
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
                       "       lexorvia --translate-clipboard | --translate-selection\n"
                       "       lexorvia --check-service\n"
                       "       lexorvia --help | --version\n"
                       "\n"
                       "Lexorvia translates text between English and Vietnamese.\n"
                       "\n"
                       "One window serves each user: when Lexorvia already runs, a new start hands its\n"
                       "files or its translation over to that window, brings it to the front and ends.\n"
                       "\n"
                       "Each FILE is opened into the upper pane when the window comes up, in the\n"
                       "order given, as the Open button opens a file: added as one new paragraph,\n"
                       "read by its byte-order mark (UTF-8, UTF-16), else as UTF-8 when valid, else\n"
                       "as 8-bit text: TCVN3, VISCII or Windows-1258 when it reads clearly as\n"
                       "Vietnamese in one of them, otherwise Windows-1252. A file that cannot be read\n"
                       "is reported in a message box and the next one is opened all the same.\n"
                       "\n"
                       "Options:\n"
                       "  -h, --help           print this help and exit\n"
                       "      --version        print the version and exit\n"
                       "      --translate-clipboard\n"
                       "                       put the clipboard's text into the upper pane and translate it\n"
                       "      --translate-selection\n"
                       "                       the same with the text selected last in any program (the\n"
                       "                       primary selection; the clipboard where there is none)\n"
                       "      --check-service  ask the translation service with each client value of\n"
                       "                       the settings (Client in [Connection]) whether it\n"
                       "                       translates, one line per value; exit 0 when one\n"
                       "                       works, 1 when none does (no window is opened)\n"
                       "      --               end of the options: every later argument is a FILE\n"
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

// --check-service: the service as the program would reach it, with the
// settings file it would read; no window, no display needed.
int checkService(int argc, char **argv)
{
    QCoreApplication app(argc, argv); // the modules are found beside the program
    // What the window would show in a box (a settings file too large to
    // read) goes to the error output.
    ErrorDisplay::setSink(
        [](const QString &text) { std::fprintf(stderr, "lexorvia: %s\n", text.toLocal8Bit().constData()); });
    const QString settingsFile = settingsFileForHelp();
    TParams params;
    ReadSettings(settingsFile, params);
    HttpClient http;
    try {
        ApplyProxySettings(params, http);
        const QString service = ReadServiceUrl(settingsFile);
        std::printf("Service: %s\n", service.toLocal8Bit().constData());
        std::fflush(stdout);
        QStringList ignored;
        const QStringList clients = ClientList(params.Client, &ignored);
        if (!ignored.isEmpty()) {
            // Named as far as a line holds them; the setting may be long.
            QString names = ignored.mid(0, 5).join(QStringLiteral(", "));
            if (ignored.size() > 5)
                names += QStringLiteral(" and %1 more").arg(ignored.size() - 5);
            std::printf("%s\n", QStringLiteral("Client: only the first %1 values are tried; ignored: %2")
                                    .arg(MaxClients)
                                    .arg(names)
                                    .toLocal8Bit()
                                    .constData());
        }
        const bool works = CheckService(service, http.settings(), clients, PieceIntervalMs(params.PieceInterval),
                                        [](const QString &line) {
                                            std::printf("%s\n", line.toLocal8Bit().constData());
                                            std::fflush(stdout);
                                        });
        return works ? 0 : 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "lexorvia: %s\n", e.what());
        return 1;
    }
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
    case CommandLine::Action::CheckService:
        return checkService(argc, argv);
    case CommandLine::Action::Error:
        std::fprintf(stderr, "lexorvia: %s\nTry 'lexorvia --help' for more information.\n",
                     line.error.toLocal8Bit().constData());
        return 2;
    case CommandLine::Action::Run:
        break;
    }

    StartRequest request;
    request.kind = line.kind;
    request.files = line.files;
    request.activationToken = qgetenv("XDG_ACTIVATION_TOKEN");
    request.startupId = qgetenv("DESKTOP_STARTUP_ID");
    SingleInstance instance;
    QString message;
    switch (instance.start(request, &message)) {
    case SingleInstance::Outcome::HandedOver:
        return 0;
    case SingleInstance::Outcome::Failed:
        std::fprintf(stderr, "lexorvia: %s\n", message.toLocal8Bit().constData());
        return 1;
    case SingleInstance::Outcome::Alone:
        std::fprintf(stderr, "lexorvia: %s; later starts will open windows of their own\n",
                     message.toLocal8Bit().constData());
        break;
    case SingleInstance::Outcome::First:
        break;
    }

    // The toolkit gets no arguments of its own: they are all file names here
    // (its settings come from the QT_* environment variables instead).
    int toolkitArgc = 1;
    char *toolkitArgv[] = {argv[0], nullptr};
    Application app(toolkitArgc, toolkitArgv);
    QtTexts qtTexts; // Qt's own texts (edit menus, box buttons) in the interface language
    QCoreApplication::installTranslator(&qtTexts);
    // Later starts are answered from now on, also while a box of the window's
    // start is open (a settings file too large, a file that cannot be read);
    // their requests wait for their turn after this start's own.
    StartRequests requests;
    requests.add(request, true);
    QObject::connect(&instance, &SingleInstance::requested, &requests,
                     [&requests](const StartRequest &later) { requests.add(later, false); });
    instance.serve();
    TfrmMain window;
    window.show();
    requests.setWindow(&window);
    return app.exec();
}
