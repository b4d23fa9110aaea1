// The program started with a command line: help and errors without a display, files opened into the window.
//
// The program's command line, run as a user would: the built program started
// as a child process. --help, --version and bad arguments must answer without
// a display; files named on the command line must land in the source pane the
// way the Open button puts them there (tests/program/cmdline_probe.cpp reports
// what the window shows). How the arguments are read is tested in-process
// (tests/shell/tst_arguments.cpp).

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

namespace {

const QString Program = QStringLiteral(LEXORVIA_PROGRAM);
const QString Probe = QStringLiteral(LEXORVIA_CMDLINE_PROBE);

struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the program with the arguments in `folder` and a private home; the
// environment decides whether it may open a window at all.
Run runProgram(const QStringList &arguments, const QString &folder, const QProcessEnvironment &environment,
               const QString &program = Program)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(folder);
    process.setProcessEnvironment(environment);
    process.start();
    Run run;
    if (!process.waitForStarted(30000)) {
        run.err = process.errorString();
        return run;
    }
    // Wide: the machine may be busy, and a window that never closes is caught
    // by the kill below.
    if (!process.waitForFinished(90000)) {
        process.kill();
        process.waitForFinished(10000);
        run.err =
            QStringLiteral("the program did not end within 90 s\n") + QString::fromUtf8(process.readAllStandardError());
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Offscreen, with the probe, which reports what the window shows.
    QProcessEnvironment withProbe() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("LD_PRELOAD"), Probe);
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("verify_asan_link_order=0"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath("runtime"));
        return environment;
    }
    static QStringList probeReports(const Run &run);
    static QStringList expectedReports(const QString &source, const QStringList &boxes);

    // No display of any kind: a program that tried to open a window here
    // would fail to start its toolkit and abort.
    QProcessEnvironment withoutDisplay() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("HOME"), m_dir.filePath("home"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath("config"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath("runtime"));
        return environment;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir(m_dir.path()).mkpath("home"));
        // A runtime folder of this test's own: a window of another test or
        // of the user's is never handed these starts.
        QVERIFY(QDir(m_dir.path()).mkpath("runtime"));
        QVERIFY(
            QFile::setPermissions(m_dir.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(QFileInfo(Program).isExecutable());
    }

    void information_data();
    void information();
    void badArguments_data();
    void badArguments();
    void filesOpenAtStart_data();
    void filesOpenAtStart();
    void nameNotInTheLocaleEncoding();
};

void TestCommandLine::information_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("expected"); // lines of the output, in order

    const QString settings = QFileInfo(Program).absolutePath() + QStringLiteral("/Zudadir2Evidivezav.ini");
    const QStringList help = {
        "Usage: lexorvia [FILE...]",
        "       lexorvia --translate-clipboard | --translate-selection",
        "       lexorvia --check-service",
        "as 8-bit text: TCVN3, VISCII or Windows-1258 when it reads clearly as",
        "Vietnamese in one of them, otherwise Windows-1252. A file that cannot be read",
        "  -h, --help           print this help and exit",
        "      --version        print the version and exit",
        "      --translate-clipboard",
        "      --translate-selection",
        "      --check-service  ask the translation service with each client value of",
        "Settings: Zudadir2Evidivezav.ini is kept in $XDG_CONFIG_HOME/Lexorvia/ (~/.config/Lexorvia/ when",
        "XDG_CONFIG_HOME is not set) by an installed copy; a copy run from its build folder keeps",
        "it beside the program when that folder is writable.",
        "This program uses:",
        // A copy in its build folder, which can be written to: the file goes
        // beside the program.
        "  " + settings,
    };
    QTest::newRow("--help") << QStringList{"--help"} << help;
    QTest::newRow("--version") << QStringList{"--version"} << QStringList{"Lexorvia 4.0.0"};
}

void TestCommandLine::information()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, expected);
    const Run run = runProgram(arguments, m_dir.path(), withoutDisplay());
    QVERIFY2(run.exitCode == 0, qPrintable(QStringLiteral("exit %1: %2").arg(run.exitCode).arg(run.err)));
    QCOMPARE(run.err, QString());
    QVERIFY(run.out.endsWith(QLatin1Char('\n')));
    const QStringList lines = run.out.split(QLatin1Char('\n'));
    qsizetype at = 0;
    for (const QString &line : expected) {
        at = lines.indexOf(line, at);
        QVERIFY2(at >= 0, qPrintable(QStringLiteral("missing or out of order: '%1' in\n%2").arg(line, run.out)));
    }
    if (expected.size() == 1)
        QCOMPARE(run.out, expected.first() + QLatin1Char('\n'));
    // Nothing was created for the settings.
    QVERIFY(!QFileInfo::exists(m_dir.filePath("config/Lexorvia")));
}

void TestCommandLine::badArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    QTest::newRow("unknown long option") << QStringList{"--bogus"} << "lexorvia: unknown option '--bogus'";
    // What else is an error, and its message: tests/shell/tst_arguments.cpp.
    QTest::newRow("a translation with a file")
        << QStringList{"--translate-clipboard", "a.txt"} << "lexorvia: --translate-clipboard takes no other argument";
}

void TestCommandLine::badArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const Run run = runProgram(arguments, m_dir.path(), withoutDisplay());
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.out, QString());
    QCOMPARE(run.err, message + QStringLiteral("\nTry 'lexorvia --help' for more information.\n"));
}

void TestCommandLine::filesOpenAtStart_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("source");    // the source pane's text, lines joined by \n
    QTest::addColumn<QStringList>("boxes"); // the message boxes shown, in order

    // Files in the test folder (the program runs there): names relative to it.
    const QString dir = m_dir.path();
    QTest::newRow("no file") << QStringList{} << "" << QStringList{};
    // utf8.txt ends in a line break, which the pane keeps.
    QTest::newRow("UTF-8") << QStringList{"utf8.txt"} << QString::fromUtf8("Xin chào thế giới\n") << QStringList{};
    QTest::newRow("in order, each decoded as Open does")
        << QStringList{"utf16.txt", "cp1252.txt", "utf8.txt"}
        << QString::fromUtf8("two\nlines\ncafé – 1\nXin chào thế giới\n") << QStringList{};
    QTest::newRow("absolute path") << QStringList{dir + "/cp1252.txt"} << QString::fromUtf8("café – 1")
                                   << QStringList{};
    QTest::newRow("a missing file is reported, the next one opens")
        << QStringList{"utf8.txt", "missing.txt", "cp1252.txt"} << QString::fromUtf8("Xin chào thế giới\n\ncafé – 1")
        << QStringList{"Cannot read " + dir + "/missing.txt: No such file or directory"};
    QTest::newRow("a folder") << QStringList{"folder"} << ""
                              << QStringList{"Cannot read " + dir + "/folder: Is a directory"};
    QTest::newRow("files that cannot be read, in one box")
        << QStringList{"missing.txt", "utf8.txt", "folder"} << QString::fromUtf8("Xin chào thế giới\n")
        << QStringList{"Cannot read " + dir + "/missing.txt: No such file or directory\\nCannot read " + dir
                       + "/folder: Is a directory"};
    QTest::newRow("a name starting with a dash after --")
        << QStringList{"--", "-dash.txt", "--version"} << "dash\nversion"
        << QStringList{"Cannot read " + dir + "/--version: No such file or directory"};
}

void TestCommandLine::filesOpenAtStart()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, source);
    QFETCH(QStringList, boxes);

    writeFile(m_dir.filePath("utf8.txt"), QString::fromUtf8("Xin chào thế giới\n").toUtf8());
    QByteArray utf16("\xff\xfe");
    const QString twoLines = QStringLiteral("two\r\nlines");
    utf16.append(reinterpret_cast<const char *>(twoLines.utf16()), twoLines.size() * 2);
    writeFile(m_dir.filePath("utf16.txt"), utf16);
    writeFile(m_dir.filePath("cp1252.txt"), QByteArray("caf\xe9 \x96 1"));
    writeFile(m_dir.filePath("-dash.txt"), QByteArray("dash\nversion"));
    QVERIFY(QDir(m_dir.path()).mkpath("folder"));

    const Run run = runProgram(arguments, m_dir.path(), withProbe());
    QVERIFY2(run.exitCode == 0, qPrintable(QStringLiteral("exit %1: %2").arg(run.exitCode).arg(run.err)));
    QCOMPARE(probeReports(run), expectedReports(source, boxes));
}

// A name as the system has it, in no encoding of the locale's: the file is
// opened by its bytes.
void TestCommandLine::nameNotInTheLocaleEncoding()
{
    // Written by its bytes: a QString name would become valid UTF-8.
    const QByteArray native = QFile::encodeName(m_dir.path()) + "/caf\xe9.txt";
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY(fd >= 0);
    const QByteArray text = QString::fromUtf8("Xin chào").toUtf8();
    QCOMPARE(::write(fd, text.constData(), size_t(text.size())), ssize_t(text.size()));
    ::close(fd);
    const auto removeNative = qScopeGuard([native] { ::unlink(native.constData()); });

    // QProcess hands arguments over in the locale's encoding; the shell
    // passes the bytes.
    const Run run = runProgram({"-c", "exec \"$0\" \"$(printf 'caf\\351.txt')\"", Program}, m_dir.path(), withProbe(),
                               QStringLiteral("/bin/sh"));
    QVERIFY2(run.exitCode == 0, qPrintable(QStringLiteral("exit %1: %2").arg(run.exitCode).arg(run.err)));
    QCOMPARE(probeReports(run), expectedReports(QString::fromUtf8("Xin chào"), {}));
}

QStringList TestCommandLine::probeReports(const Run &run)
{
    QStringList reports;
    const QString prefix = QStringLiteral("cmdline-probe: ");
    for (const QString &line : run.err.split(QLatin1Char('\n'))) {
        if (line.startsWith(prefix))
            reports << line.mid(prefix.size());
    }
    return reports;
}

QStringList TestCommandLine::expectedReports(const QString &source, const QStringList &boxes)
{
    QStringList expected;
    for (const QString &box : boxes)
        expected << QStringLiteral("box: ") + box;
    expected << QStringLiteral("source: ") + QString(source).replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return expected;
}

QTEST_GUILESS_MAIN(TestCommandLine)

#include "tst_commandline.moc"
