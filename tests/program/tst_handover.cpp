// One window per user: later starts hand their files and texts to the running window, and nothing else gets in.
//
// One window per user, as a user meets it: the built program started as child
// processes on a display of the test's own (Xvfb), against the local test
// server. A first start is the window; a later start hands its files, or the
// clipboard's or the selection's text, to that window and ends. Whatever else
// reaches the window's socket (another user, garbage, too much) changes
// nothing. Each test has a private runtime folder, so tests running at the same
// time never meet each other's window. handover_probe.cpp, loaded into the
// window, reports what it shows.

#include "support/Files.h"
#include "support/TestServer.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <poll.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::writeBytes;
using Reply = TestServer::Reply;

namespace {

const QString Program = QStringLiteral(LEXORVIA_PROGRAM);
const QString Probe = QStringLiteral(LEXORVIA_HANDOVER_PROBE);
const QString SettingsName = QStringLiteral("Zudadir2Evidivezav.ini");
const QByteArray Prefix = "handover-probe: ";
constexpr int Wait = 20000; // wide: the machine may be busy (or the build a sanitizer's)

// The display the test and the programs share: a private Xvfb, started before
// the application object exists (see main()).
pid_t XvfbPid = -1;

bool startXvfb()
{
    int fds[2];
    if (::pipe(fds) != 0)
        return false;
    XvfbPid = ::fork();
    if (XvfbPid == 0) {
        ::close(fds[0]);
        const QByteArray fd = QByteArray::number(fds[1]);
        // It ends with the test, however the test ends.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.constData(), "-nolisten", "tcp", "-screen", "0", "1024x768x24",
                 static_cast<char *>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    QByteArray number;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n')
        number.append(c);
    ::close(fds[0]);
    if (number.isEmpty())
        return false;
    qputenv("DISPLAY", ":" + number);
    return true;
}

void stopXvfb()
{
    if (XvfbPid > 0) {
        ::kill(XvfbPid, SIGTERM);
        ::waitpid(XvfbPid, nullptr, 0);
    }
}

QString escaped(QString text)
{
    return text.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
}

// A start of the program that stays: the window, with the probe in it.
class Window
{
public:
    explicit Window(const QProcessEnvironment &environment, const QString &folder, const QStringList &arguments = {})
    {
        QProcessEnvironment withProbe = environment;
        withProbe.insert(QStringLiteral("LD_PRELOAD"), Probe);
        // The probe comes before the sanitizer's runtime; the other options
        // of the run stay as they are.
        const QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
        withProbe.insert(QStringLiteral("ASAN_OPTIONS"), (asan.isEmpty() ? QString() : asan + QLatin1Char(':'))
                                                             + QStringLiteral("verify_asan_link_order=0"));
        m_process.setProcessEnvironment(withProbe);
        m_process.setWorkingDirectory(folder);
        m_process.setProgram(folder + QStringLiteral("/lexorvia"));
        m_process.setArguments(arguments);
        m_process.start();
    }
    ~Window()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // The probe's reports so far.
    QStringList reports()
    {
        m_buffer += m_process.readAllStandardError();
        qsizetype end;
        while ((end = m_buffer.indexOf('\n')) >= 0) {
            const QByteArray line = m_buffer.left(end);
            m_buffer.remove(0, end + 1);
            if (line.startsWith(Prefix))
                m_reports << QString::fromUtf8(line.mid(Prefix.size()));
            else
                m_other << QString::fromUtf8(line);
        }
        return m_reports;
    }
    // Waits until the reports so far meet a condition; true when they did.
    bool waitUntil(const std::function<bool(const QStringList &)> &condition, int timeoutMs = Wait)
    {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            if (condition(reports()))
                return true;
            if (timer.elapsed() > timeoutMs || m_process.state() == QProcess::NotRunning)
                return false;
            m_process.waitForReadyRead(50);
            QCoreApplication::processEvents(); // the test's clipboard answers meanwhile
        }
    }
    // Waits for a report (an exact line); true when it came.
    bool waitFor(const QString &report, int timeoutMs = Wait)
    {
        return waitUntil([&report](const QStringList &all) { return all.contains(report); }, timeoutMs);
    }
    // A line to the probe ("quit", "close boxes").
    void command(const QByteArray &line) { m_process.write(line + '\n'); }
    // Waits until the X server gives the keyboard to `owner` ("window", "box");
    // true when it does.
    bool waitForKeyboard(const QString &owner)
    {
        QElapsedTimer timer;
        timer.start();
        while (last(QStringLiteral("focus: ")) != owner && timer.elapsed() < Wait && running()) {
            const qsizetype before = reports().size();
            command("focus");
            waitUntil([before](const QStringList &all) {
                return !all.mid(before).filter(QRegularExpression(QStringLiteral("^focus: "))).isEmpty();
            });
        }
        return last(QStringLiteral("focus: ")) == owner;
    }
    // What the program itself wrote on standard error.
    QStringList otherLines()
    {
        reports();
        return m_other;
    }
    // The last report starting with `what` ("source: ", "result: ").
    QString last(const QString &what)
    {
        const QStringList all = reports();
        for (qsizetype i = all.size() - 1; i >= 0; --i) {
            if (all[i].startsWith(what))
                return all[i].mid(what.size());
        }
        return QString();
    }
    // Closes the window as its close box does; the exit status (-1 when it
    // did not end normally within the time).
    int quit()
    {
        m_process.write("quit\n");
        if (!m_process.waitForFinished(Wait))
            return -1;
        reports();
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    bool running() const { return m_process.state() == QProcess::Running; }
    QString log() { return reports().join(QLatin1Char('\n')) + QLatin1Char('\n') + m_other.join(QLatin1Char('\n')); }
    qint64 pid() const { return m_process.processId(); }
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
    QByteArray m_buffer;
    QStringList m_reports;
    QStringList m_other;
};

struct Ended
{
    int exitCode = -1;
    QString out;
    QString err;
    qint64 ms = 0;
};

// A start that is to end by itself. It runs the test's event loop meanwhile,
// so that the clipboard the test owns answers the window.
Ended runToEnd(const QString &program, const QStringList &arguments, const QString &folder,
               const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    Ended ended;
    QElapsedTimer wait;
    wait.start();
    while (process.state() != QProcess::NotRunning && wait.elapsed() < Wait) {
        process.waitForFinished(20);
        QCoreApplication::processEvents();
    }
    ended.ms = timer.elapsed();
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
        ended.err = QStringLiteral("did not end");
        return ended;
    }
    ended.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    ended.out = QString::fromUtf8(process.readAllStandardOutput());
    ended.err += QString::fromUtf8(process.readAllStandardError());
    return ended;
}

// Connects to a Unix socket; the descriptor, or -1.
int connectTo(const QByteArray &path)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A request as a later start sends it: show the window and open one file.
QByteArray openRequest(const QByteArray &file)
{
    QByteArray payload;
    payload.append('\0');
    const auto number = [&payload](quint32 n) {
        payload.append(char(n >> 24)).append(char(n >> 16)).append(char(n >> 8)).append(char(n));
    };
    number(1);
    number(quint32(file.size()));
    payload.append(file);
    number(0);
    number(0);
    QByteArray message("LXV1");
    const quint32 n = quint32(payload.size());
    message.append(char(n >> 24)).append(char(n >> 16)).append(char(n >> 8)).append(char(n));
    return message + payload;
}

// Hands a message over as a later start would; the answer's byte, or 0 when
// there was none.
char handOverRaw(const QByteArray &socket, const QByteArray &message)
{
    const int fd = connectTo(socket);
    if (fd < 0)
        return 0;
    ::send(fd, message.constData(), size_t(message.size()), MSG_NOSIGNAL);
    timeval limit = {Wait / 1000, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    char answer = 0;
    if (::recv(fd, &answer, 1, 0) != 1)
        answer = 0;
    ::close(fd);
    return answer;
}

// The resident memory of a process, in KiB.
qint64 residentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Whether a process has a file open.
bool hasOpen(qint64 pid, const QString &file)
{
    const QString folder = QStringLiteral("/proc/%1/fd").arg(pid);
    const QByteArray wanted = QFile::encodeName(file);
    for (const QString &name : QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[4096];
        const ssize_t n =
            ::readlink(QFile::encodeName(folder + QLatin1Char('/') + name).constData(), target, sizeof target);
        if (n > 0 && QByteArray(target, n) == wanted)
            return true;
    }
    return false;
}

// Clipboard text that counts how often another program reads it.
class CountedText : public QMimeData
{
public:
    CountedText(const QString &text, int *reads) : m_reads(reads) { setText(text); }

protected:
    QVariant retrieveData(const QString &type, QMetaType preferred) const override
    {
        ++*m_reads;
        return QMimeData::retrieveData(type, preferred);
    }

private:
    int *m_reads;
};

} // namespace

class TestHandOver : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestServer> m_server;
    QString m_programFolder;

    QString path(const QString &name) const { return m_dir->filePath(name); }
    QByteArray socketPath() const { return QFile::encodeName(path(QStringLiteral("runtime/lexorvia/socket"))); }

    // What every start gets: the shared display, a private runtime folder and
    // home.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("runtime")));
        environment.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        // Where the socket would go without a private runtime folder: never
        // the shared /tmp.
        environment.insert(QStringLiteral("TMPDIR"), path(QStringLiteral("tmp")));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.remove(QStringLiteral("LD_PRELOAD"));
        return environment;
    }
    // A later start needs no display at all: without one, a start that tried
    // to open a window would abort.
    QProcessEnvironment withoutDisplay() const
    {
        QProcessEnvironment without = environment();
        without.remove(QStringLiteral("DISPLAY"));
        return without;
    }
    // A window of the test's own takes the focus from the program's.
    static void takeFocus(QWidget &other, Window &window)
    {
        other.setGeometry(0, 0, 200, 100);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QVERIFY2(!window.reports().contains(QStringLiteral("active")), qPrintable(window.log()));
    }
    Ended later(const QStringList &arguments, const QString &folder = QString())
    {
        return runToEnd(m_programFolder + QStringLiteral("/lexorvia"), arguments,
                        folder.isEmpty() ? path(QStringLiteral("elsewhere")) : folder, withoutDisplay());
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "Xvfb did not start");
        QVERIFY(QFileInfo(Program).isExecutable());
    }

    // A fresh folder for each test: the program with its modules and a
    // settings file pointing at the local server (the program keeps its
    // settings beside itself, and its folder is the test's own), a private
    // runtime folder, a second working folder for later starts.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_server = std::make_unique<TestServer>();
        m_server->setDefaultReply(Reply::text(R"([[["bản dịch"]]])"));
        QDir dir(m_dir->path());
        for (const char *sub : {"program", "runtime", "home", "config", "elsewhere", "tmp"})
            QVERIFY(dir.mkpath(QLatin1String(sub)));
        QVERIFY(QFile::setPermissions(path(QStringLiteral("runtime")),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        m_programFolder = path(QStringLiteral("program"));
        const QString built = QFileInfo(Program).absolutePath();
        for (const QString &name : {QStringLiteral("lexorvia"), QStringLiteral("MorvaneSys.DLL"),
                                    QStringLiteral("lexorvia-http.so"), QStringLiteral("lexorvia-print.so")}) {
            const QString copy = m_programFolder + QLatin1Char('/') + name;
            if (QFileInfo::exists(built + QLatin1Char('/') + name)) {
                QVERIFY(QFile::copy(built + QLatin1Char('/') + name, copy));
                QVERIFY(QFile::setPermissions(copy, QFile::permissions(copy) | QFile::WriteOwner));
            }
        }
        QVERIFY(writeBytes(m_programFolder + QLatin1Char('/') + SettingsName,
                           "[Connection]\r\nServiceUrl=" + m_server->baseUrl().toUtf8() + "\r\n"));
    }

    void cleanup()
    {
        m_server.reset();
        m_dir.reset();
    }

    void filesOpenInTheRunningWindow_data();
    void filesOpenInTheRunningWindow();
    void translateFromOutside_data();
    void translateFromOutside();
    void translationUnderWayIsNotInterrupted();
    void informationNeverHandsOver_data();
    void informationNeverHandsOver();
    void endedWindowLeavesNoObstacle_data();
    void endedWindowLeavesNoObstacle();
    void twoStartsAtOnceMakeOneWindow();
    void hostileMessagesChangeNothing_data();
    void hostileMessagesChangeNothing();
    void anotherUsersRequestIsIgnored();
    void socketIsTheUsersAlone_data();
    void socketIsTheUsersAlone();
    void frontUnderAWindowManager();
    void waylandWithoutX11();
    void requestsWaitForTheBoxOfTheStart();
    void waitingRequestsAreBounded();
    void keyboardComesBackAfterTheBox_data();
    void keyboardComesBackAfterTheBox();
    void failedTranslationBoxTakesTheKeyboard_data();
    void failedTranslationBoxTakesTheKeyboard();
    void busyReaderIsWaitedFor();
    void streamPastTheAnnouncedSizeIsCut();
    void lockHeldBrieflyWithoutSocket();
    void lostSocketIsFoundAgain_data();
    void lostSocketIsFoundAgain();
};

void TestHandOver::filesOpenInTheRunningWindow_data()
{
    QTest::addColumn<QList<QByteArray>>("names"); // relative to the later start's working folder
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("boxes");

    QTest::newRow("none: the window comes to the front") << QList<QByteArray>{} << "" << QStringList{};
    QTest::newRow("in order, each decoded as Open does")
        << QList<QByteArray>{"utf8.txt", "cp1252.txt"} << QString::fromUtf8("Xin chào\n\ncafé – 1") << QStringList{};
    QTest::newRow("a missing file is reported, the next one opens")
        << QList<QByteArray>{"missing.txt", "utf8.txt", "sub/../cp1252.txt"}
        << QString::fromUtf8("Xin chào\n\ncafé – 1")
        << QStringList{"Cannot read %1/missing.txt: No such file or directory"};
    QTest::newRow("a name that is not UTF-8, opened by its bytes")
        << QList<QByteArray>{"caf\xe9.txt"} << QString::fromUtf8("Xin chào") << QStringList{};
    QTest::newRow("a folder") << QList<QByteArray>{"sub"} << "" << QStringList{"Cannot read %1/sub: Is a directory"};
    QTest::newRow("files that cannot be read, in one box")
        << QList<QByteArray>{"m1.txt", "sub", "m3.txt", "m4.txt", "cp1252.txt", "m5.txt", "m6.txt", "m7.txt"}
        << QString::fromUtf8("café – 1")
        << QStringList{"Cannot read %1/m1.txt: No such file or directory\n"
                       "Cannot read %1/sub: Is a directory\n"
                       "Cannot read %1/m3.txt: No such file or directory\n"
                       "Cannot read %1/m4.txt: No such file or directory\n"
                       "Cannot read %1/m5.txt: No such file or directory\n"
                       "and 2 more"};
}

void TestHandOver::filesOpenInTheRunningWindow()
{
    QFETCH(QList<QByteArray>, names);
    QFETCH(QString, source);
    QFETCH(QStringList, boxes);

    const QString elsewhere = path(QStringLiteral("elsewhere"));
    QVERIFY(writeBytes(elsewhere + QStringLiteral("/utf8.txt"), QString::fromUtf8("Xin chào\n").toUtf8()));
    QVERIFY(writeBytes(elsewhere + QStringLiteral("/cp1252.txt"), QByteArray("caf\xe9 \x96 1")));
    // Written by its bytes: QFile would make the name valid UTF-8. Removed
    // by its bytes as well, for the same reason.
    const QByteArray native = QFile::encodeName(elsewhere) + "/caf\xe9.txt";
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY(fd >= 0);
    const QByteArray text = QString::fromUtf8("Xin chào").toUtf8();
    QCOMPARE(::write(fd, text.constData(), size_t(text.size())), ssize_t(text.size()));
    ::close(fd);
    const auto removeNative = qScopeGuard([native] { ::unlink(native.constData()); });
    QVERIFY(QDir(elsewhere).mkpath(QStringLiteral("sub")));

    // The window starts in a folder of its own; the names are the later
    // start's, relative to its working folder.
    Window window(environment(), m_programFolder);
    QVERIFY2(window.waitFor(QStringLiteral("ready")), qPrintable(window.log()));
    QWidget other;
    takeFocus(other, window);

    QStringList arguments;
    for (const QByteArray &name : names)
        arguments << QFile::decodeName(name);
    // QProcess passes the arguments encoded as the locale does: the one name
    // that is no UTF-8 goes through a shell.
    Ended ended;
    if (names.size() == 1 && names.first().contains('\xe9')) {
        ended =
            runToEnd(QStringLiteral("/bin/sh"),
                     {QStringLiteral("-c"), m_programFolder + QStringLiteral("/lexorvia \"$(printf 'caf\\351.txt')\"")},
                     elsewhere, withoutDisplay());
    } else {
        ended = later(arguments);
    }
    QVERIFY2(ended.exitCode == 0, qPrintable(QStringLiteral("exit %1: %2").arg(ended.exitCode).arg(ended.err)));
    QCOMPARE(ended.err, QString());
    QVERIFY(window.waitFor(QStringLiteral("active")));
    for (const QString &box : boxes)
        QVERIFY2(window.waitFor(QStringLiteral("box: ") + escaped(box.arg(elsewhere))), qPrintable(window.log()));
    if (!source.isEmpty())
        QVERIFY2(window.waitFor(QStringLiteral("source: ") + escaped(source)), qPrintable(window.log()));
    if (!boxes.isEmpty())
        QVERIFY2(window.waitForKeyboard(QStringLiteral("window")), qPrintable(window.log()));
    // The files open once the window is in front: a box shown before the
    // activation arrives would take the focus and end up behind the window.
    const QStringList reports = window.reports();
    for (qsizetype i = 0; i < reports.size(); ++i) {
        if (!reports.at(i).startsWith(QStringLiteral("box: ")) && !reports.at(i).startsWith(QStringLiteral("source: ")))
            continue;
        // Going back from the first box or change of the source pane, the
        // window's last change of state was its activation.
        qsizetype back = i - 1;
        while (back >= 0 && reports.at(back) != QStringLiteral("active")
               && reports.at(back) != QStringLiteral("inactive"))
            --back;
        QVERIFY2(back >= 0 && reports.at(back) == QStringLiteral("active"), qPrintable(window.log()));
        break;
    }
    QCOMPARE(window.quit(), 0);
    QCOMPARE(window.last(QStringLiteral("source: ")), escaped(source));
    // One box for the request's files, whatever their number.
    QStringList shown = window.reports().filter(QRegularExpression(QStringLiteral("^box: ")));
    QStringList expected;
    for (const QString &box : boxes)
        expected << QStringLiteral("box: ") + escaped(box.arg(elsewhere));
    QCOMPARE(shown, expected);
    QCOMPARE(m_server->requests().size(), 0);
    // The window's socket went with it.
    QVERIFY(!QFileInfo::exists(QFile::decodeName(socketPath())));
}

void TestHandOver::translateFromOutside_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QString>("sent"); // empty: nothing is sent, the pane stays

    QTest::newRow("clipboard") << "--translate-clipboard" << QString::fromUtf8("Xin chào\nthế giới") << "selected"
                               << QString::fromUtf8("Xin chào\r\nthế giới");
    QTest::newRow("selection") << "--translate-selection"
                               << "copied"
                               << "the selected words"
                               << "the selected words";
    QTest::newRow("empty clipboard") << "--translate-clipboard"
                                     << ""
                                     << "selected"
                                     << "";
    QTest::newRow("no selection") << "--translate-selection"
                                  << "copied"
                                  << ""
                                  << "";
}

void TestHandOver::translateFromOutside()
{
    QFETCH(QString, option);
    QFETCH(QString, clipboard);
    QFETCH(QString, selection);
    QFETCH(QString, sent);

    QVERIFY(writeBytes(path(QStringLiteral("elsewhere/typed.txt")), "typed before"));
    Window window(environment(), m_programFolder, {path(QStringLiteral("elsewhere/typed.txt"))});
    QVERIFY2(window.waitFor(QStringLiteral("ready")), qPrintable(window.log()));
    QVERIFY(window.waitFor(QStringLiteral("source: typed before")));
    QWidget other;
    takeFocus(other, window);

    // The test owns the clipboard and the selection; the window asks it for
    // their text.
    QClipboard *board = QGuiApplication::clipboard();
    if (clipboard.isEmpty())
        board->clear(QClipboard::Clipboard);
    else
        board->setText(clipboard, QClipboard::Clipboard);
    if (selection.isEmpty())
        board->clear(QClipboard::Selection);
    else
        board->setText(selection, QClipboard::Selection);
    QCoreApplication::processEvents();

    const Ended ended = later({option});
    QVERIFY2(ended.exitCode == 0, qPrintable(QStringLiteral("exit %1: %2").arg(ended.exitCode).arg(ended.err)));
    QVERIFY2(window.waitFor(QStringLiteral("active")), qPrintable(window.log()));
    if (sent.isEmpty()) {
        QTest::qWait(300);
        QCOMPARE(window.last(QStringLiteral("source: ")), QStringLiteral("typed before"));
        QCOMPARE(m_server->requests().size(), 0);
    } else {
        QVERIFY(m_server->waitForRequests(1, Wait));
        QCOMPARE(TestServer::queryText(m_server->lastRequest()), sent);
        QVERIFY2(window.waitFor(QStringLiteral("result: ") + QString::fromUtf8("bản dịch")), qPrintable(window.log()));
        QCOMPARE(window.last(QStringLiteral("source: ")), escaped(sent).remove(QLatin1Char('\r')));
    }
    QCOMPARE(window.quit(), 0);
}

void TestHandOver::translationUnderWayIsNotInterrupted()
{
    // The window itself starts with the clipboard's text; its translation is
    // slow, and a later start asks for another text meanwhile.
    QClipboard *board = QGuiApplication::clipboard();
    board->setText(QStringLiteral("first text"));
    QCoreApplication::processEvents();
    Reply slow = Reply::text(R"([[["bản một"]]])");
    slow.delayMs = 1500;
    m_server->enqueue(slow);
    m_server->enqueue(Reply::text(R"([[["bản hai"]]])"));

    Window window(environment(), m_programFolder, {QStringLiteral("--translate-clipboard")});
    QVERIFY2(window.waitFor(QStringLiteral("ready")), qPrintable(window.log()));
    QVERIFY2(m_server->waitForRequests(1, Wait), qPrintable(window.log()));
    QCOMPARE(TestServer::queryText(m_server->lastRequest()), QStringLiteral("first text"));

    board->setText(QStringLiteral("second text"));
    QCoreApplication::processEvents();
    const Ended ended = later({QStringLiteral("--translate-clipboard")});
    QCOMPARE(ended.exitCode, 0);

    // The first translation ends as it would have, then the second goes.
    QVERIFY2(window.waitFor(QStringLiteral("result: ") + QString::fromUtf8("bản một")), qPrintable(window.log()));
    QVERIFY(m_server->waitForRequests(2, Wait));
    QCOMPARE(TestServer::queryText(m_server->requests().at(1)), QStringLiteral("second text"));
    QVERIFY2(window.waitFor(QStringLiteral("result: ") + QString::fromUtf8("bản hai")), qPrintable(window.log()));
    QCOMPARE(window.last(QStringLiteral("source: ")), QStringLiteral("second text"));
    // The source pane took the second text only once the first translation
    // had been shown.
    const QStringList reports = window.reports();
    QVERIFY(reports.indexOf(QStringLiteral("source: second text"))
            > reports.indexOf(QStringLiteral("result: ") + QString::fromUtf8("bản một")));
    QCOMPARE(window.quit(), 0);
}

void TestHandOver::informationNeverHandsOver_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("start"); // of the output or the error

    QTest::newRow("--help") << QStringList{"--help", "file.txt"} << 0 << "Usage: lexorvia [FILE...]";
    QTest::newRow("--version") << QStringList{"--version"} << 0 << "Lexorvia 4.0.0";
    QTest::newRow("unknown option") << QStringList{"file.txt", "--bogus"} << 2 << "lexorvia: unknown option";
    QTest::newRow("a translation with a file") << QStringList{"--translate-clipboard", "file.txt"} << 2
                                               << "lexorvia: --translate-clipboard takes no other argument";
}

void TestHandOver::informationNeverHandsOver()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, start);

    QVERIFY(writeBytes(path(QStringLiteral("elsewhere/file.txt")), "a file"));
    QGuiApplication::clipboard()->setText(QStringLiteral("on the clipboard"));
    Window window(environment(), m_programFolder);
    QVERIFY2(window.waitFor(QStringLiteral("ready")), qPrintable(window.log()));
    const Ended ended = later(arguments);
    QCOMPARE(ended.exitCode, exitCode);
    QVERIFY2((ended.out + ended.err).startsWith(start), qPrintable(ended.out + ended.err));
    // A start that hands over is heard within milliseconds; this one was not.
    QTest::qWait(500);
    QCOMPARE(window.quit(), 0);
    QCOMPARE(window.last(QStringLiteral("source: ")), QString());
    QCOMPARE(m_server->requests().size(), 0);
}

void TestHandOver::endedWindowLeavesNoObstacle_data()
{
    QTest::addColumn<bool>("crash"); // the window was killed, else a socket nobody listens on was left

    QTest::newRow("a window killed") << true;
    QTest::newRow("a socket left behind") << false;
}

void TestHandOver::endedWindowLeavesNoObstacle()
{
    QFETCH(bool, crash);

    if (crash) {
        Window killed(environment(), m_programFolder);
        QVERIFY2(killed.waitFor(QStringLiteral("ready")), qPrintable(killed.log()));
        ::kill(pid_t(killed.pid()), SIGKILL);
        QVERIFY(killed.process().waitForFinished(Wait));
    } else {
        QVERIFY(QDir(path(QStringLiteral("runtime"))).mkpath(QStringLiteral("lexorvia")));
        QVERIFY(::chmod(QFile::encodeName(path(QStringLiteral("runtime/lexorvia"))).constData(), 0700) == 0);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, socketPath().constData(), size_t(socketPath().size()));
        QCOMPARE(::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
        ::close(fd);
    }
    QVERIFY(QFileInfo::exists(QFile::decodeName(socketPath())));

    // The next start is the window, and takes the later ones.
    Window window(environment(), m_programFolder);
    QVERIFY2(window.waitFor(QStringLiteral("ready")), qPrintable(window.log()));
    QVERIFY(writeBytes(path(QStringLiteral("elsewhere/after.txt")), "after"));
    const Ended ended = later({QStringLiteral("after.txt")});
    QVERIFY2(ended.exitCode == 0, qPrintable(ended.err));
    QVERIFY2(window.waitFor(QStringLiteral("source: after")), qPrintable(window.log()));
    QCOMPARE(window.quit(), 0);
}

void TestHandOver::twoStartsAtOnceMakeOneWindow()
{
    QVERIFY(writeBytes(path(QStringLiteral("program/one.txt")), "one"));
    QVERIFY(writeBytes(path(QStringLiteral("program/two.txt")), "two"));
    Window first(environment(), m_programFolder, {QStringLiteral("one.txt")});
    Window second(environment(), m_programFolder, {QStringLiteral("two.txt")});
    QVERIFY(first.process().waitForStarted(Wait));
    QVERIFY(second.process().waitForStarted(Wait));

    // One of them ends at once, handed over; the other is the window and
    // shows both files.
    QElapsedTimer timer;
    timer.start();
    while (first.running() && second.running() && timer.elapsed() < Wait)
        QTest::qWait(20);
    QVERIFY2(first.running() != second.running(), "both ended, or both stayed");
    Window &window = first.running() ? first : second;
    Window &handedOver = first.running() ? second : first;
    QCOMPARE(handedOver.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(handedOver.process().exitCode(), 0);
    QVERIFY(!handedOver.reports().contains(QStringLiteral("ready")));
    QVERIFY2(window.waitFor(QStringLiteral("ready")), qPrintable(window.log()));
    timer.restart();
    while (window.last(QStringLiteral("source: ")).size() < 7 && timer.elapsed() < Wait)
        QTest::qWait(20);
    const QString source = window.last(QStringLiteral("source: "));
    QVERIFY2(source == QStringLiteral("one\\ntwo") || source == QStringLiteral("two\\none"), qPrintable(source));
    QCOMPARE(window.quit(), 0);
}

void TestHandOver::hostileMessagesChangeNothing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("close"); // else the connection stays open, silent

    // A request to open a file that exists; the tests give its folder.
    const QByteArray good = openRequest("/FOLDER/secret.txt");
    QTest::newRow("garbage") << QByteArray("GET / HTTP/1.1\r\n\r\n") << true;
    QTest::newRow("another format's magic") << QByteArray("LXV9" + good.mid(4)) << true;
    QTest::newRow("cut short") << good.left(good.size() - 3) << true;
    QTest::newRow("more than announced") << good + "x" << true;
    QByteArray tooLarge = good;
    tooLarge[4] = char(0x7f); // announces about 2 GiB
    QTest::newRow("too large") << tooLarge + QByteArray(1 << 20, 'x') << true;
    QByteArray relative = openRequest("secret.txt");
    QTest::newRow("a relative path") << relative << true;
    QByteArray unknownKind = good;
    unknownKind[8] = char(9);
    QTest::newRow("an unknown request") << unknownKind << true;
    for (const auto &[name, kind] :
         {std::pair{"a clipboard translation with a file", 1}, std::pair{"a selection translation with a file", 2}}) {
        QByteArray translation = good;
        translation[8] = char(kind);
        QTest::newRow(name) << translation << true;
    }
    QTest::newRow("half a request, then silence") << good.left(10) << false;
}

void TestHandOver::hostileMessagesChangeNothing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, close);
    const QByteArray folder = QFile::encodeName(path(QStringLiteral("elsewhere")));
    const qsizetype before = bytes.size();
    bytes.replace("/FOLDER", folder);
    // The payload's length and the file's follow the change.
    if (bytes.size() != before) {
        bytes[7] = char(quint8(bytes[7]) + bytes.size() - before);
        bytes[16] = char(quint8(bytes[16]) + bytes.size() - before);
    }

    QVERIFY(writeBytes(path(QStringLiteral("elsewhere/secret.txt")), "secret"));
    QVERIFY(writeBytes(path(QStringLiteral("elsewhere/good.txt")), "good"));
    Window window(environment(), m_programFolder);
    QVERIFY2(window.waitFor(QStringLiteral("ready")), qPrintable(window.log()));

    const int fd = connectTo(socketPath());
    QVERIFY(fd >= 0);
    ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
    if (close) {
        // The sender is done; the connection is dropped without an answer.
        ::shutdown(fd, SHUT_WR);
        char answer = 0;
        timeval limit = {10, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        // Closed, or reset when the program left bytes of it unread; never
        // answered, and not left waiting (a time-out would be EAGAIN).
        const ssize_t n = ::recv(fd, &answer, 1, 0);
        QVERIFY2(n == 0 || (n < 0 && errno == ECONNRESET),
                 qPrintable(QStringLiteral("recv %1, errno %2").arg(n).arg(errno)));
        ::close(fd);
    }

    // The window keeps working: the next start hands over at once.
    const Ended ended = later({QStringLiteral("good.txt")});
    QVERIFY2(ended.exitCode == 0, qPrintable(ended.err));
    QVERIFY2(window.waitFor(QStringLiteral("source: good")), qPrintable(window.log()));
    if (!close)
        ::close(fd);
    QCOMPARE(window.quit(), 0);
    QCOMPARE(window.last(QStringLiteral("source: ")), QStringLiteral("good"));
}

void TestHandOver::anotherUsersRequestIsIgnored()
{
    if (::geteuid() != 0)
        QSKIP("speaking as another user needs root");
    QVERIFY(writeBytes(path(QStringLiteral("elsewhere/secret.txt")), "secret"));
    QVERIFY(QFile::setPermissions(path(QStringLiteral("elsewhere/secret.txt")), QFile::ReadUser | QFile::ReadOther));
    Window window(environment(), m_programFolder);
    QVERIFY2(window.waitFor(QStringLiteral("ready")), qPrintable(window.log()));

    // The folder and the socket opened to everyone, as a mistake would: the
    // window still hears no one but its user.
    for (const QString &name : {QStringLiteral(""), QStringLiteral("runtime"), QStringLiteral("runtime/lexorvia"),
                                QStringLiteral("runtime/lexorvia/socket")})
        QCOMPARE(::chmod(QFile::encodeName(path(name)).constData(), 0777), 0);
    const QByteArray request = openRequest(QFile::encodeName(path(QStringLiteral("elsewhere/secret.txt"))));
    const QByteArray socket = socketPath();
    const int answer = testsupport::runAsNobody([&] {
        const int fd = connectTo(socket);
        if (fd < 0)
            return 2;
        ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL);
        char byte = 0;
        const ssize_t n = ::recv(fd, &byte, 1, 0);
        return n == 1 ? 1 : 0;
    });
    QCOMPARE(answer, 0); // connected, and dropped without an answer
    // Closed again: a later start of the user's hands over only through a
    // private folder.
    for (const QString &name : {QStringLiteral("runtime"), QStringLiteral("runtime/lexorvia")})
        QCOMPARE(::chmod(QFile::encodeName(path(name)).constData(), 0700), 0);

    QVERIFY(writeBytes(path(QStringLiteral("elsewhere/good.txt")), "good"));
    const Ended ended = later({QStringLiteral("good.txt")});
    QVERIFY2(ended.exitCode == 0, qPrintable(ended.err));
    QVERIFY2(window.waitFor(QStringLiteral("source: good")), qPrintable(window.log()));
    QCOMPARE(window.quit(), 0);
    QCOMPARE(window.last(QStringLiteral("source: ")), QStringLiteral("good"));
}

void TestHandOver::socketIsTheUsersAlone_data()
{
    QTest::addColumn<QString>("runtime"); // XDG_RUNTIME_DIR: "" unset, else under the test folder
    QTest::addColumn<int>("runtimeMode");
    QTest::addColumn<QString>("folder"); // where the socket goes, under the test folder

    const QString user = QString::number(::getuid());
    QTest::newRow("the runtime folder") << "runtime" << 0700 << "runtime/lexorvia";
    QTest::newRow("no runtime folder") << "" << 0 << "tmp/lexorvia-" + user;
    QTest::newRow("a runtime folder open to others") << "open" << 0755 << "tmp/lexorvia-" + user;
    QTest::newRow("a runtime folder its group may read") << "open" << 0750 << "tmp/lexorvia-" + user;
    QTest::newRow("a runtime folder its group may change") << "open" << 0770 << "tmp/lexorvia-" + user;
    // Made by the first start, as the toolkit would make it later: a later
    // start finds the window there.
    QTest::newRow("a runtime folder not made yet") << "later/runtime" << -1 << "later/runtime/lexorvia";
}

void TestHandOver::socketIsTheUsersAlone()
{
    QFETCH(QString, runtime);
    QFETCH(int, runtimeMode);
    QFETCH(QString, folder);

    QProcessEnvironment env = environment();
    if (runtime.isEmpty()) {
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    } else {
        if (runtimeMode >= 0) {
            QVERIFY(QDir(m_dir->path()).mkpath(runtime));
            QCOMPARE(::chmod(QFile::encodeName(path(runtime)).constData(), mode_t(runtimeMode)), 0);
        }
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(runtime));
    }
    Window window(env, m_programFolder);
    QVERIFY2(window.waitFor(QStringLiteral("ready")), qPrintable(window.log()));

    struct stat status = {};
    QCOMPARE(::lstat(QFile::encodeName(path(folder)).constData(), &status), 0);
    QVERIFY(S_ISDIR(status.st_mode));
    QCOMPARE(status.st_uid, ::getuid());
    QCOMPARE(status.st_mode & 0777, mode_t(0700));
    QCOMPARE(::lstat(QFile::encodeName(path(folder + QStringLiteral("/socket"))).constData(), &status), 0);
    QVERIFY(S_ISSOCK(status.st_mode));
    QCOMPARE(status.st_mode & 0077, mode_t(0));

    // A later start with the same environment finds it.
    QVERIFY(writeBytes(path(QStringLiteral("elsewhere/found.txt")), "found"));
    env.remove(QStringLiteral("DISPLAY"));
    const Ended ended = runToEnd(m_programFolder + QStringLiteral("/lexorvia"), {QStringLiteral("found.txt")},
                                 path(QStringLiteral("elsewhere")), env);
    QVERIFY2(ended.exitCode == 0, qPrintable(ended.err));
    QVERIFY2(window.waitFor(QStringLiteral("source: found")), qPrintable(window.log()));
    QCOMPARE(window.quit(), 0);
}

// Under a window manager (openbox) the window asks it for the focus, as the
// user's request: another window that took the focus gives it back.
void TestHandOver::frontUnderAWindowManager()
{
    QProcess manager;
    manager.setProcessEnvironment(environment());
    manager.setStandardOutputFile(QProcess::nullDevice());
    manager.setStandardErrorFile(QProcess::nullDevice());
    manager.start(QStringLiteral("openbox"), {});
    QVERIFY2(manager.waitForStarted(Wait), qPrintable(manager.errorString()));
    const auto endManager = qScopeGuard([&manager] {
        manager.terminate();
        manager.waitForFinished(5000);
    });
    QTest::qWait(500); // managing the display

    Window window(environment(), m_programFolder);
    QVERIFY2(window.waitFor(QStringLiteral("ready")), qPrintable(window.log()));
    QWidget other;
    other.setGeometry(100, 100, 200, 100);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    // The test's own window takes the focus as a tool would.
    QElapsedTimer timer;
    timer.start();
    while (!window.reports().contains(QStringLiteral("inactive")) && timer.elapsed() < Wait) {
        other.activateWindow();
        QTest::qWait(100);
    }
    QVERIFY2(window.reports().contains(QStringLiteral("inactive")), qPrintable(window.log()));
    const qsizetype before = window.reports().size();

    const Ended ended = later({});
    QVERIFY2(ended.exitCode == 0, qPrintable(ended.err));
    timer.restart();
    while (!window.reports().mid(before).contains(QStringLiteral("active")) && timer.elapsed() < Wait)
        QTest::qWait(20);
    QVERIFY2(window.reports().mid(before).contains(QStringLiteral("active")), qPrintable(window.log()));
    QCOMPARE(window.quit(), 0);
}

// Nothing of the above needs X11: the window on a headless Wayland compositor
// (weston), later starts without any display.
void TestHandOver::waylandWithoutX11()
{
    QProcessEnvironment env = environment();
    env.remove(QStringLiteral("DISPLAY"));
    QProcess weston;
    weston.setProcessEnvironment(env);
    weston.setProcessChannelMode(QProcess::MergedChannels);
    weston.start(QStringLiteral("weston"), {QStringLiteral("--backend=headless-backend.so"),
                                            QStringLiteral("--socket=lexorvia-test"), QStringLiteral("--idle-time=0")});
    if (!weston.waitForStarted(Wait))
        QSKIP(qPrintable(QStringLiteral("weston cannot start: %1").arg(weston.errorString())));
    const auto endWeston = qScopeGuard([&weston] {
        weston.terminate();
        if (!weston.waitForFinished(5000)) {
            weston.kill();
            weston.waitForFinished(5000);
        }
    });
    const QString socket = path(QStringLiteral("runtime/lexorvia-test"));
    QElapsedTimer timer;
    timer.start();
    while (!QFileInfo::exists(socket) && weston.state() == QProcess::Running && timer.elapsed() < Wait)
        weston.waitForFinished(20);
    if (!QFileInfo::exists(socket))
        QSKIP(qPrintable(QStringLiteral("weston cannot start:\n") + QString::fromLocal8Bit(weston.readAll())));

    QProcessEnvironment wayland = env;
    wayland.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    wayland.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("lexorvia-test"));
    Window window(wayland, m_programFolder);
    QVERIFY2(window.waitFor(QStringLiteral("ready")), qPrintable(window.log()));

    QVERIFY(writeBytes(path(QStringLiteral("elsewhere/handed.txt")), "handed over"));
    Ended ended = later({QStringLiteral("handed.txt")});
    QVERIFY2(ended.exitCode == 0, qPrintable(ended.err));
    QVERIFY2(window.waitFor(QStringLiteral("source: handed over")), qPrintable(window.log()));

    // A headless compositor has no seat, and so no clipboard: the window
    // comes to the front, and the pane keeps its text.
    ended = later({QStringLiteral("--translate-clipboard")});
    QVERIFY2(ended.exitCode == 0, qPrintable(ended.err));
    QTest::qWait(300);
    QVERIFY(window.running());
    QCOMPARE(window.last(QStringLiteral("source: ")), QStringLiteral("handed over"));
    QCOMPARE(m_server->requests().size(), 0);

    QCOMPARE(window.quit(), 0);
    QVERIFY(!QFileInfo::exists(QFile::decodeName(socketPath())));
}

// A box the window's start shows (a file on its command line that cannot be
// read) holds no later start: each is answered at once, and its request waits
// for the box, in the order they came; a translation takes the text the
// clipboard had when its start came, not the one it has when its turn comes.
void TestHandOver::requestsWaitForTheBoxOfTheStart()
{
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("LEXORVIA_PROBE_KEEP_BOXES"), QStringLiteral("1"));
    Window window(env, m_programFolder, {path(QStringLiteral("elsewhere/missing.txt"))});
    const QString box = QStringLiteral("box: Cannot read %1: No such file or directory")
                            .arg(path(QStringLiteral("elsewhere/missing.txt")));
    QVERIFY2(window.waitFor(box), qPrintable(window.log()));

    QVERIFY(writeBytes(path(QStringLiteral("elsewhere/opened.txt")), "opened later"));
    Ended ended = later({QStringLiteral("opened.txt")});
    QVERIFY2(ended.exitCode == 0, qPrintable(QStringLiteral("exit %1: %2").arg(ended.exitCode).arg(ended.err)));
    QClipboard *board = QGuiApplication::clipboard();
    for (const QString &text : {QStringLiteral("first copy"), QStringLiteral("second copy")}) {
        int reads = 0;
        board->setMimeData(new CountedText(text, &reads));
        ended = later({QStringLiteral("--translate-clipboard")});
        QVERIFY2(ended.exitCode == 0, qPrintable(QStringLiteral("exit %1: %2").arg(ended.exitCode).arg(ended.err)));
        // The window read it on the request's arrival; then it changes.
        QTRY_VERIFY_WITH_TIMEOUT(reads > 0, Wait);
        board->setText(QStringLiteral("copied later"));
        QTRY_VERIFY_WITH_TIMEOUT(board->text() == QLatin1String("copied later"), Wait);
    }
    QCOMPARE(m_server->requests().size(), 0);

    window.command("close boxes");
    QVERIFY2(window.waitFor(QStringLiteral("source: opened later")), qPrintable(window.log()));
    QVERIFY(m_server->waitForRequests(2, Wait));
    QCOMPARE(TestServer::queryText(m_server->requests().at(0)), QStringLiteral("first copy"));
    QCOMPARE(TestServer::queryText(m_server->requests().at(1)), QStringLiteral("second copy"));
    QVERIFY2(window.waitFor(QStringLiteral("source: second copy")), qPrintable(window.log()));
    const QStringList reports = window.reports();
    QVERIFY2(reports.indexOf(QStringLiteral("closed")) < reports.indexOf(QStringLiteral("source: opened later")),
             qPrintable(window.log()));
    QCOMPARE(window.quit(), 0);
    QCOMPARE(m_server->requests().size(), 2);
}

// Requests that come while a box is open wait for it; of a flood of them the
// newest wait, the oldest are dropped, each with a line on standard error.
// Once the box that had the keyboard is closed, the window has it again, also
// where no window manager gives it back (none runs here).
void TestHandOver::waitingRequestsAreBounded()
{
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("LEXORVIA_PROBE_KEEP_BOXES"), QStringLiteral("1"));
    Window window(env, m_programFolder);
    QVERIFY2(window.waitFor(QStringLiteral("ready")), qPrintable(window.log()));
    // The keyboard is another program's when the request comes.
    QWidget other;
    takeFocus(other, window);
    const Ended ended = later({QStringLiteral("missing.txt")});
    QVERIFY2(ended.exitCode == 0, qPrintable(ended.err));
    QVERIFY2(window.waitUntil([](const QStringList &all) { return !all.filter(QStringLiteral("box: ")).isEmpty(); }),
             qPrintable(window.log()));
    QVERIFY2(window.waitForKeyboard(QStringLiteral("box")), qPrintable(window.log()));

    constexpr int Requests = 20;
    constexpr int Kept = 16; // the bound of the waiting requests
    QStringList expected;
    for (int i = 1; i <= Requests; ++i) {
        const QString name = path(QStringLiteral("elsewhere/f%1.txt").arg(i));
        QVERIFY(writeBytes(name, "f" + QByteArray::number(i)));
        QCOMPARE(handOverRaw(socketPath(), openRequest(QFile::encodeName(name))), 'A');
        if (i > Requests - Kept)
            expected << QStringLiteral("f%1").arg(i);
    }
    // The user presses Return: the box's OK.
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")}), 0);
    QVERIFY2(window.waitFor(QStringLiteral("source: ") + expected.join(QStringLiteral("\\n"))),
             qPrintable(window.log()));
    QVERIFY2(window.waitForKeyboard(QStringLiteral("window")), qPrintable(window.log()));
    QCOMPARE(window.quit(), 0);
    QCOMPARE(window.otherLines().filter(QStringLiteral("the oldest was dropped")).size(), Requests - Kept);
}

void TestHandOver::keyboardComesBackAfterTheBox_data()
{
    QTest::addColumn<bool>("handedOver");  // else the file is on the window's own command line
    QTest::addColumn<QString>("closedBy"); // a key, or "click" on the box's button
    QTest::newRow("handed over, Return") << true << QStringLiteral("Return");
    QTest::newRow("handed over, Escape") << true << QStringLiteral("Escape");
    QTest::newRow("handed over, click") << true << QStringLiteral("click");
    QTest::newRow("own start, Return") << false << QStringLiteral("Return");
}

// Once the user has closed the box of a file that cannot be read, what they
// type goes into the source pane. No window manager runs here: without one the
// X server gives the keyboard to no window when the box goes, and keys reach
// only a window the pointer happens to be over, so the pointer is moved off
// the window before typing.
void TestHandOver::keyboardComesBackAfterTheBox()
{
    QFETCH(bool, handedOver);
    QFETCH(QString, closedBy);
    const auto xdotool = [](const QStringList &arguments) {
        return QProcess::execute(QStringLiteral("xdotool"), arguments);
    };
    // The pointer goes back where the display started it, for the next test.
    const auto pointerBack = qScopeGuard([&xdotool] {
        xdotool({QStringLiteral("mousemove"), QStringLiteral("512"), QStringLiteral("384")});
    });
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("LEXORVIA_PROBE_KEEP_BOXES"), QStringLiteral("1"));
    Window window(env, m_programFolder, handedOver ? QStringList() : QStringList{QStringLiteral("missing.txt")});
    QVERIFY2(window.waitFor(QStringLiteral("ready")), qPrintable(window.log()));
    if (handedOver) {
        const Ended ended = later({QStringLiteral("missing.txt")});
        QVERIFY2(ended.exitCode == 0, qPrintable(ended.err));
    }
    QVERIFY2(window.waitUntil([](const QStringList &all) { return !all.filter(QStringLiteral("box: ")).isEmpty(); }),
             qPrintable(window.log()));
    QVERIFY2(window.waitForKeyboard(QStringLiteral("box")), qPrintable(window.log()));

    if (closedBy == QLatin1String("click")) {
        window.command("box button");
        QVERIFY2(window.waitUntil([](const QStringList &all) {
            return !all.filter(QRegularExpression(QStringLiteral("^box button: "))).isEmpty();
        }),
                 qPrintable(window.log()));
        const QStringList at = window.last(QStringLiteral("box button: ")).split(QLatin1Char(' '));
        QCOMPARE(at.size(), 2);
        QCOMPARE(xdotool({QStringLiteral("mousemove"), at[0], at[1], QStringLiteral("click"), QStringLiteral("1")}), 0);
    } else {
        QCOMPARE(xdotool({QStringLiteral("key"), closedBy}), 0);
    }
    // Aside, in the screen's far corner, off the window.
    QCOMPARE(xdotool({QStringLiteral("mousemove"), QStringLiteral("1023"), QStringLiteral("767")}), 0);
    QVERIFY2(window.waitForKeyboard(QStringLiteral("window")), qPrintable(window.log()));
    QCOMPARE(xdotool({QStringLiteral("type"), QStringLiteral("typed")}), 0);
    QVERIFY2(window.waitFor(QStringLiteral("source: typed")), qPrintable(window.log()));
    QCOMPARE(window.quit(), 0);
}

void TestHandOver::failedTranslationBoxTakesTheKeyboard_data()
{
    QTest::addColumn<QString>("closedBy"); // the key that closes the box
    QTest::newRow("Return") << QStringLiteral("Return");
    QTest::newRow("Escape") << QStringLiteral("Escape");
}

// The user types a text and translates it while the service cannot be
// reached: the box that says so, shown while the translation goes on in the
// background, takes the keyboard from the window, and gives it back when it
// closes. No window manager runs here (see keyboardComesBackAfterTheBox).
void TestHandOver::failedTranslationBoxTakesTheKeyboard()
{
    QFETCH(QString, closedBy);
    const auto xdotool = [](const QStringList &arguments) {
        return QProcess::execute(QStringLiteral("xdotool"), arguments);
    };
    const auto pointerBack = qScopeGuard([&xdotool] {
        xdotool({QStringLiteral("mousemove"), QStringLiteral("512"), QStringLiteral("384")});
    });
    // A port where nothing listens.
    QVERIFY(writeBytes(m_programFolder + QLatin1Char('/') + SettingsName,
                       "[Connection]\r\nServiceUrl=http://127.0.0.1:1\r\n"));
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("LEXORVIA_PROBE_KEEP_BOXES"), QStringLiteral("1"));
    Window window(env, m_programFolder);
    QVERIFY2(window.waitFor(QStringLiteral("ready")), qPrintable(window.log()));
    // A start from outside brings the window to the front with the keyboard.
    const Ended ended = later({});
    QVERIFY2(ended.exitCode == 0, qPrintable(ended.err));
    QCOMPARE(xdotool({QStringLiteral("mousemove"), QStringLiteral("1023"), QStringLiteral("767")}), 0);
    QVERIFY2(window.waitForKeyboard(QStringLiteral("window")), qPrintable(window.log()));
    QCOMPARE(xdotool({QStringLiteral("type"), QStringLiteral("short")}), 0);
    QVERIFY2(window.waitFor(QStringLiteral("source: short")), qPrintable(window.log()));
    QCOMPARE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+Return")}), 0);
    QVERIFY2(window.waitUntil([](const QStringList &all) { return !all.filter(QStringLiteral("box: ")).isEmpty(); }),
             qPrintable(window.log()));
    QVERIFY2(window.waitForKeyboard(QStringLiteral("box")), qPrintable(window.log()));

    QCOMPARE(xdotool({QStringLiteral("key"), closedBy}), 0);
    QVERIFY2(window.waitForKeyboard(QStringLiteral("window")), qPrintable(window.log()));
    QCOMPARE(xdotool({QStringLiteral("type"), QStringLiteral(" text")}), 0);
    // The key that closed the box never reached the source pane.
    QVERIFY2(window.waitFor(QStringLiteral("source: short text")), qPrintable(window.log()));
    QVERIFY2(window.reports().filter(QStringLiteral("source: short\\n")).isEmpty(), qPrintable(window.log()));
    QCOMPARE(window.quit(), 0);
}

// Connections held open without a word (as many as the window reads at once)
// do not lock a later start out: it waits until the window has dropped them,
// and hands over.
void TestHandOver::busyReaderIsWaitedFor()
{
    QVERIFY(writeBytes(path(QStringLiteral("elsewhere/good.txt")), "good"));
    Window window(environment(), m_programFolder);
    QVERIFY2(window.waitFor(QStringLiteral("ready")), qPrintable(window.log()));
    const QByteArray half = openRequest("/nowhere.txt").left(10);
    QList<int> silent;
    const auto closeAll = qScopeGuard([&silent] {
        for (int fd : silent)
            ::close(fd);
    });
    for (int i = 0; i < 8; ++i) {
        const int fd = connectTo(socketPath());
        QVERIFY(fd >= 0);
        silent << fd;
        QCOMPARE(::send(fd, half.constData(), size_t(half.size()), MSG_NOSIGNAL), ssize_t(half.size()));
    }
    const Ended ended = later({QStringLiteral("good.txt")});
    QVERIFY2(ended.exitCode == 0,
             qPrintable(QStringLiteral("exit %1 after %2 ms: %3").arg(ended.exitCode).arg(ended.ms).arg(ended.err)));
    QVERIFY2(window.waitFor(QStringLiteral("source: good")), qPrintable(window.log()));
    // The silent ones were dropped, unanswered.
    for (int fd : silent) {
        char answer = 0;
        QCOMPARE(::recv(fd, &answer, 1, MSG_DONTWAIT), ssize_t(0));
    }
    QCOMPARE(window.quit(), 0);
}

// A request that goes on past the size it announced is cut at its first bytes
// too many; the window's memory does not grow with it.
void TestHandOver::streamPastTheAnnouncedSizeIsCut()
{
    QVERIFY(writeBytes(path(QStringLiteral("elsewhere/good.txt")), "good"));
    Window window(environment(), m_programFolder);
    QVERIFY2(window.waitFor(QStringLiteral("ready")), qPrintable(window.log()));
    const qint64 before = residentKiB(window.pid());
    QVERIFY(before > 0);

    const int fd = connectTo(socketPath());
    QVERIFY(fd >= 0);
    const auto closeIt = qScopeGuard([fd] { ::close(fd); });
    QCOMPARE(::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK), 0);
    // A header that announces 1 MiB, and bytes that go on past it.
    const QByteArray start("LXV1\x00\x10\x00\x00", 8);
    QCOMPARE(::send(fd, start.constData(), size_t(start.size()), MSG_NOSIGNAL), ssize_t(start.size()));
    // Much more than any socket buffers: only a reader that stops can end it.
    constexpr qint64 Endless = qint64(256) << 20;
    const QByteArray chunk(1 << 16, 'x');
    qint64 sent = 0;
    int error = 0;
    QElapsedTimer timer;
    timer.start();
    while (sent < Endless && timer.elapsed() < 4 * Wait) {
        const ssize_t n = ::send(fd, chunk.constData(), size_t(chunk.size()), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
            continue;
        }
        if (errno != EAGAIN && errno != EINTR) {
            error = errno;
            break;
        }
        pollfd wait = {fd, POLLOUT, 0};
        ::poll(&wait, 1, 100);
    }
    QVERIFY2(error == EPIPE || error == ECONNRESET,
             qPrintable(QStringLiteral("%1 bytes sent, errno %2").arg(sent).arg(error)));
    QVERIFY2(sent < (qint64(16) << 20), qPrintable(QStringLiteral("%1 bytes sent").arg(sent)));
    const qint64 after = residentKiB(window.pid());
    QVERIFY2(after - before < 32 * 1024, qPrintable(QStringLiteral("%1 KiB -> %2 KiB").arg(before).arg(after)));

    const Ended ended = later({QStringLiteral("good.txt")});
    QVERIFY2(ended.exitCode == 0, qPrintable(ended.err));
    QVERIFY2(window.waitFor(QStringLiteral("source: good")), qPrintable(window.log()));
    QCOMPARE(window.quit(), 0);
    QCOMPARE(window.last(QStringLiteral("source: ")), QStringLiteral("good"));
}

// The lock held for a moment by another program that makes no socket (one
// starting up, say): a start waiting meanwhile becomes the window once it is
// free, and takes the later starts.
void TestHandOver::lockHeldBrieflyWithoutSocket()
{
    const QString folder = path(QStringLiteral("runtime/lexorvia"));
    QVERIFY(QDir().mkpath(folder));
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
    const QString lock = folder + QStringLiteral("/lock");
    int fd = ::open(QFile::encodeName(lock).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    QVERIFY(fd >= 0);
    const auto release = qScopeGuard([&fd] {
        if (fd >= 0)
            ::close(fd);
    });
    QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0);

    Window window(environment(), m_programFolder);
    QVERIFY(window.process().waitForStarted(Wait));
    // The start has found the lock taken, and waits.
    QElapsedTimer timer;
    timer.start();
    while (!hasOpen(window.pid(), lock) && window.running() && timer.elapsed() < Wait)
        QTest::qWait(5);
    QVERIFY2(hasOpen(window.pid(), lock), qPrintable(window.log()));
    ::close(fd);
    fd = -1;

    QVERIFY2(window.waitFor(QStringLiteral("ready")), qPrintable(window.log()));
    QVERIFY(writeBytes(path(QStringLiteral("elsewhere/after.txt")), "after"));
    const Ended ended = later({QStringLiteral("after.txt")});
    QVERIFY2(ended.exitCode == 0, qPrintable(ended.err));
    QVERIFY2(window.waitFor(QStringLiteral("source: after")), qPrintable(window.log()));
    QCOMPARE(window.quit(), 0);
}

void TestHandOver::lostSocketIsFoundAgain_data()
{
    QTest::addColumn<QString>("loss");

    QTest::newRow("socket deleted") << "deleted";
    QTest::newRow("socket replaced by one nobody listens on") << "replaced";
    QTest::newRow("folder deleted") << "folder";
}

// A cleaner of the temporary folder takes the window's socket, or all of its
// folder: the window makes them again, and later starts keep handing over.
void TestHandOver::lostSocketIsFoundAgain()
{
    QFETCH(QString, loss);

    Window window(environment(), m_programFolder);
    QVERIFY2(window.waitFor(QStringLiteral("ready")), qPrintable(window.log()));
    const QByteArray socket = socketPath();
    if (loss == QLatin1String("folder")) {
        QVERIFY(QDir(path(QStringLiteral("runtime/lexorvia"))).removeRecursively());
        // A start before the window has made them again would find no one
        // there; the window makes them within its next look.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(QFile::decodeName(socket)), Wait);
    } else {
        QCOMPARE(::unlink(socket.constData()), 0);
        if (loss == QLatin1String("replaced")) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address = {};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path, socket.constData(), size_t(socket.size()));
            QCOMPARE(::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
            ::close(fd);
        }
    }

    for (const char *name : {"one", "two"}) {
        QVERIFY(writeBytes(path(QStringLiteral("elsewhere/%1.txt").arg(QLatin1String(name))), name));
        const Ended ended = later({QStringLiteral("%1.txt").arg(QLatin1String(name))});
        QVERIFY2(ended.exitCode == 0, qPrintable(QStringLiteral("exit %1: %2").arg(ended.exitCode).arg(ended.err)));
    }
    QVERIFY2(window.waitFor(QStringLiteral("source: one\\ntwo")), qPrintable(window.log()));
    QCOMPARE(window.quit(), 0);
}

int main(int argc, char **argv)
{
    if (!startXvfb()) {
        std::fprintf(stderr, "Xvfb could not be started\n");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    int status = 0;
    {
        QApplication app(argc, argv);
        TestHandOver test;
        status = QTest::qExec(&test, argc, argv);
    }
    stopXvfb();
    return status;
}

#include "tst_handover.moc"
