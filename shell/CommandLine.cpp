/*
 * Parses the program's arguments, without the program name, into a CommandLine: an action, a
 * start-request kind, an error text and the files to open as absolute byte paths. Arguments are
 * decoded only to be compared; file names stay the bytes given. It also works out the settings
 * file from the running program's folder and the user's config folder, and builds the usage text
 * that names it.
 */
#include "shell/CommandLine.h"

#include "settings/Params.h"

#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace CommandLineParts {

// The path of a file named on the command line, made absolute from the
// working folder and without "." and ".." steps, byte for byte: a name need
// not be valid in the locale's encoding. Empty when the working folder is
// gone.
QByteArray absoluteNativePath(const QByteArray &name)
{
    QByteArray path = name;
    if (!path.startsWith('/')) {
        // Starts with 4096 bytes and doubles on ERANGE, from 4096 to 8192 and so on; any other
        // getcwd failure gives the empty result that the caller reports.
        QByteArray folder(4096, '\0');
        while (!::getcwd(folder.data(), size_t(folder.size()))) {
            if (errno != ERANGE)
                return QByteArray();
            folder.resize(folder.size() * 2);
        }
        // Taking the buffer up to its first NUL drops the unused zero bytes.
        path = QByteArray(folder.constData()) + '/' + name;
    }
    // Steps are resolved as text, without looking at the file system. In /home/u, "a/./../b"
    // becomes /home/u/a/./../b, then the steps home, u, b, giving /home/u/b. A ".." at the root is
    // dropped.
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
    // With no steps left, as for "/..", the result is "/".
    return '/' + steps.join('/');
}

} // namespace CommandLineParts

CommandLine ParseCommandLine(const QList<QByteArray> &arguments)
{
    CommandLine line;
    // True until a "--" is met; after it every argument, even "-x" or a second "--", is a file.
    bool options = true;
    for (const QByteArray &argument : arguments) {
        const QString arg = QString::fromLocal8Bit(argument);
        if (options && arg == QLatin1String("--")) {
            options = false;
        } else if (options && arg.startsWith(QLatin1Char('-'))) {
            if (arg == QLatin1String("-h") || arg == QLatin1String("--help")) {
                line.action = CommandLine::Action::Help;
            } else if (arg == QLatin1String("--version")) {
                line.action = CommandLine::Action::Version;
            } else if (arg == QLatin1String("--check-service")) {
                line.action = CommandLine::Action::CheckService;
                // The option must be the only argument: ["--check-service", "a"] is an error.
                if (arguments.size() != 1) {
                    line.action = CommandLine::Action::Error;
                    line.error = QStringLiteral("%1 takes no other argument").arg(arg);
                }
            } else if (arg == QLatin1String("--translate-clipboard") || arg == QLatin1String("--translate-selection")) {
                // Like --check-service, these two options must stand alone.
                if (arguments.size() != 1) {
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
            // Any option ends parsing at once: ["-h", "a"] gives Help with no files, while ["a",
            // "-h"] gives Help with a's path already in files.
            return line;
        } else if (arg.isEmpty()) {
            line.action = CommandLine::Action::Error;
            line.error = QStringLiteral("an empty file name");
            return line;
        } else {
            // The raw bytes are used, not arg, so a name that does not decode in the locale still
            // opens as given.
            const QByteArray path = CommandLineParts::absoluteNativePath(argument);
            if (path.isEmpty()) {
                line.action = CommandLine::Action::Error;
                // errno still holds the error from the failed getcwd.
                line.error = QStringLiteral("the working folder cannot be read: %1")
                                 .arg(QString::fromLocal8Bit(std::strerror(errno)));
                return line;
            }
            line.files << path;
        }
    }
    return line;
}

QString SettingsFileWithoutApplication()
{
    // /proc/self/exe is the Linux link to the running binary, and canonicalFilePath follows it, so
    // the program's folder is where the file really lies. The result is empty when the link cannot
    // be resolved.
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const QString userFolder =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Lexorvia");
    // ChooseSettingsFileName decides, from these two arguments, which folder holds the file.
    return ChooseSettingsFileName(QFileInfo(program).absolutePath(), userFolder);
}

QString HelpText(const QString &settingsFile)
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
    // %1 takes the settings file's base name and %2 the path given, printed on its own indented
    // line.
    return text.arg(QLatin1String(SettingsBaseName), settingsFile);
}
