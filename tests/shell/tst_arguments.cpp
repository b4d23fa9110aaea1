// What a start of the program asks: its command line and the request it hands over, read in-process.

#include "shell/CommandLine.h"
#include "shell/StartRequest.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

// These enums must be registered as metatypes to serve as QTest data columns and to be read back
// with QFETCH.
Q_DECLARE_METATYPE(CommandLine::Action)
Q_DECLARE_METATYPE(StartRequest::Kind)

class TestArguments : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The working folder found at start; cleanupTestCase restores it before m_dir and its folder
    // are removed.
    QString m_before;

private slots:
    // Each relative name that parse expects is made absolute against m_dir, so m_dir must be valid
    // and current before any test runs.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_before = QDir::currentPath();
        // Relative names are made absolute from the working folder.
        QVERIFY(QDir::setCurrent(m_dir.path()));
    }
    void cleanupTestCase() { QDir::setCurrent(m_before); }

    void parse_data();
    void parse();
    void workingFolderGone();
    void helpText();
    void requestGoesOverWhole_data();
    void requestGoesOverWhole();
    void malformedRequestIsRefused_data();
    void malformedRequestIsRefused();
};

// The files column holds the expected paths as bytes; parse() turns relative entries into absolute
// ones. The rows show several rules: "." and ".." steps and doubled slashes are removed from the
// text alone; --help wins over an earlier file, but files parsed before it are kept; after the
// first option, later ones are ignored; and "--" makes every later argument a file.
void TestArguments::parse_data()
{
    QTest::addColumn<QList<QByteArray>>("arguments");
    QTest::addColumn<CommandLine::Action>("action");
    QTest::addColumn<StartRequest::Kind>("kind");
    QTest::addColumn<QList<QByteArray>>("files"); // relative to the working folder unless absolute
    QTest::addColumn<QString>("error");

    using A = CommandLine::Action;
    using K = StartRequest::Kind;
    using L = QList<QByteArray>;
    QTest::newRow("nothing") << L{} << A::Run << K::Show << L{} << "";
    QTest::newRow("files in order") << L{"b.txt", "a.txt"} << A::Run << K::Show << L{"b.txt", "a.txt"} << "";
    QTest::newRow("absolute") << L{"/srv/x/y.txt"} << A::Run << K::Show << L{"/srv/x/y.txt"} << "";
    // "./sub/../c.txt" reduces to "c.txt". "/a//b/./../d.txt" becomes /a/b/.. and then "/a/d.txt".
    QTest::newRow("dot and dot-dot steps")
        << L{"./sub/../c.txt", "/a//b/./../d.txt"} << A::Run << K::Show << L{"c.txt", "/a/d.txt"} << "";
    // ".." at the root stays at the root.
    QTest::newRow("above the root") << L{"/../../e.txt"} << A::Run << K::Show << L{"/e.txt"} << "";
    // Names are bytes, so a byte that is valid in no encoding passes through unchanged.
    QTest::newRow("a name in no encoding") << L{"caf\xe9.txt"} << A::Run << K::Show << L{"caf\xe9.txt"} << "";
    QTest::newRow("--help") << L{"--help"} << A::Help << K::Show << L{} << "";
    QTest::newRow("-h") << L{"-h"} << A::Help << K::Show << L{} << "";
    QTest::newRow("--help after a file") << L{"a.txt", "--help"} << A::Help << K::Show << L{"a.txt"} << "";
    QTest::newRow("--version") << L{"--version"} << A::Version << K::Show << L{} << "";
    QTest::newRow("the first option decides") << L{"--version", "--bogus"} << A::Version << K::Show << L{} << "";
    QTest::newRow("--check-service") << L{"--check-service"} << A::CheckService << K::Show << L{} << "";
    QTest::newRow("--check-service with a file")
        << L{"--check-service", "a.txt"} << A::Error << K::Show << L{} << "--check-service takes no other argument";
    QTest::newRow("--translate-clipboard")
        << L{"--translate-clipboard"} << A::Run << K::TranslateClipboard << L{} << "";
    QTest::newRow("--translate-selection")
        << L{"--translate-selection"} << A::Run << K::TranslateSelection << L{} << "";
    QTest::newRow("unknown long option") << L{"--bogus"} << A::Error << K::Show << L{} << "unknown option '--bogus'";
    QTest::newRow("unknown short option") << L{"-x"} << A::Error << K::Show << L{} << "unknown option '-x'";
    // Toolkit options such as -platform are refused like any other unknown option.
    QTest::newRow("toolkit option") << L{"-platform", "offscreen"} << A::Error << K::Show << L{}
                                    << "unknown option '-platform'";
    QTest::newRow("after a file") << L{"a.txt", "--verison"} << A::Error << K::Show << L{"a.txt"}
                                  << "unknown option '--verison'";
    QTest::newRow("a lone dash") << L{"-"} << A::Error << K::Show << L{} << "unknown option '-'";
    QTest::newRow("an empty name") << L{""} << A::Error << K::Show << L{} << "an empty file name";
    QTest::newRow("a translation with a file") << L{"--translate-clipboard", "a.txt"} << A::Error << K::Show << L{}
                                               << "--translate-clipboard takes no other argument";
    QTest::newRow("a file with a translation") << L{"a.txt", "--translate-selection"} << A::Error << K::Show
                                               << L{"a.txt"} << "--translate-selection takes no other argument";
    // When two translation options are given, the error names the first one.
    QTest::newRow("two translations") << L{"--translate-selection", "--translate-clipboard"} << A::Error << K::Show
                                      << L{} << "--translate-selection takes no other argument";
    QTest::newRow("options end at --") << L{"--", "-dash.txt", "--version", "--"} << A::Run << K::Show
                                       << L{"-dash.txt", "--version", "--"} << "";
}

void TestArguments::parse()
{
    QFETCH(QList<QByteArray>, arguments);
    QFETCH(CommandLine::Action, action);
    QFETCH(StartRequest::Kind, kind);
    QFETCH(QList<QByteArray>, files);
    QFETCH(QString, error);
    // The working folder is encoded with QFile::encodeName, because the parser's files are
    // compared as bytes.
    const QByteArray folder = QFile::encodeName(QDir::currentPath());
    for (QByteArray &file : files) {
        if (!file.startsWith('/'))
            file = folder + '/' + file;
    }
    const CommandLine line = ParseCommandLine(arguments);
    QCOMPARE(line.action, action);
    QCOMPARE(line.kind, kind);
    QCOMPARE(line.files, files);
    QCOMPARE(line.error, error);
}

// A relative name needs the working folder; one that is gone is an error,
// not a file at the root.
void TestArguments::workingFolderGone()
{
    // The temporary folder is made current and then deleted, so the process's working folder no
    // longer exists.
    QTemporaryDir gone;
    QVERIFY(gone.isValid());
    QVERIFY(QDir::setCurrent(gone.path()));
    QVERIFY(gone.remove());
    const CommandLine relative = ParseCommandLine({"a.txt"});
    const CommandLine absolute = ParseCommandLine({"/a.txt"});
    // The working folder is restored before the comparisons, because a failing QCOMPARE returns at
    // once and would otherwise leave the process inside a removed folder.
    QVERIFY(QDir::setCurrent(m_dir.path()));
    QCOMPARE(relative.action, CommandLine::Action::Error);
    QCOMPARE(relative.error, QStringLiteral("the working folder cannot be read: No such file or directory"));
    // An absolute name needs no working folder and is still accepted.
    QCOMPARE(absolute.action, CommandLine::Action::Run);
    QCOMPARE(absolute.files, QList<QByteArray>{"/a.txt"});
}

void TestArguments::helpText()
{
    const QString text = HelpText(QStringLiteral("/home/someone/.config/Lexorvia/Zudadir2Evidivezav.ini"));
    QVERIFY(text.endsWith(QLatin1Char('\n')));
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Every option the parser knows, the settings file's name and where it is.
    const QStringList expected = {
        "Usage: lexorvia [FILE...]",
        "       lexorvia --translate-clipboard | --translate-selection",
        "       lexorvia --check-service",
        "       lexorvia --help | --version",
        "  -h, --help           print this help and exit",
        "      --version        print the version and exit",
        "      --translate-clipboard",
        "      --translate-selection",
        "      --check-service  ask the translation service with each client value of",
        "      --               end of the options: every later argument is a FILE",
        "Settings: Zudadir2Evidivezav.ini is kept in $XDG_CONFIG_HOME/Lexorvia/ (~/.config/Lexorvia/ when",
        "This program uses:",
        "  /home/someone/.config/Lexorvia/Zudadir2Evidivezav.ini",
    };
    // Each expected line is searched for starting at the previous match, so the lines must appear
    // in this order. Other lines may lie between them, and each must match a whole line of the
    // text.
    qsizetype at = 0;
    for (const QString &line : expected) {
        at = lines.indexOf(line, at);
        QVERIFY2(at >= 0, qPrintable(QStringLiteral("missing or out of order: '%1' in\n%2").arg(line, text)));
    }
}

void TestArguments::requestGoesOverWhole_data()
{
    // The kind is given as a number and converted with StartRequest::Kind; the rows use 0 for
    // showing, 1 for the clipboard and 2 for the selection.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QList<QByteArray>>("files");
    QTest::addColumn<QByteArray>("token");
    QTest::addColumn<QByteArray>("startupId");
    QTest::newRow("show") << 0 << QList<QByteArray>{} << QByteArray() << QByteArray();
    // Paths holding a non-UTF-8 byte and a newline must survive the round trip in their given
    // order.
    QTest::newRow("files in order, any bytes")
        << 0 << QList<QByteArray>{"/b/z.txt", "/a/caf\xe9.txt", "/x\ny"} << QByteArray("tok") << QByteArray("id_1");
    // 4096 bytes is accepted for the token and the startup id; 4097 is refused below.
    QTest::newRow("clipboard") << 1 << QList<QByteArray>{} << QByteArray(4096, 't') << QByteArray();
    QTest::newRow("selection") << 2 << QList<QByteArray>{} << QByteArray() << QByteArray(4096, 'i');
}

void TestArguments::requestGoesOverWhole()
{
    QFETCH(int, kind);
    QFETCH(QList<QByteArray>, files);
    QFETCH(QByteArray, token);
    QFETCH(QByteArray, startupId);
    StartRequest request;
    request.kind = StartRequest::Kind(kind);
    request.files = files;
    request.activationToken = token;
    request.startupId = startupId;
    // Encoding and then decoding must give back every field unchanged.
    const std::optional<StartRequest> back = StartRequest::decode(request.encode());
    QVERIFY(back);
    QCOMPARE(back->kind, request.kind);
    QCOMPARE(back->files, files);
    QCOMPARE(back->activationToken, token);
    QCOMPARE(back->startupId, startupId);
}

void TestArguments::malformedRequestIsRefused_data()
{
    QTest::addColumn<QByteArray>("payload");
    // A valid one-file request is the base. It is checked to decode, so each row below fails only
    // because of its single change.
    StartRequest open;
    open.files = {"/tmp/a.txt"};
    const QByteArray good = open.encode();
    QVERIFY(StartRequest::decode(good));
    QTest::newRow("empty") << QByteArray();
    // The length must match exactly: one byte short and one byte too many are both refused.
    QTest::newRow("cut short") << good.left(good.size() - 1);
    QTest::newRow("a byte too many") << good + "x";
    QByteArray kind = good;
    // The first byte holds the kind, and 3 is not a valid kind.
    kind[0] = char(3);
    QTest::newRow("an unknown kind") << kind;
    // Kind 1, the clipboard translation, may not carry a file.
    kind[0] = char(1);
    QTest::newRow("a translation with a file") << kind;
    StartRequest relative;
    relative.files = {"a.txt"};
    QTest::newRow("a relative path") << relative.encode();
    StartRequest nul;
    // The length is passed explicitly so that the NUL inside the path is kept.
    nul.files = {QByteArray("/a\0b", 4)};
    QTest::newRow("a NUL in a path") << nul.encode();
    StartRequest longToken;
    longToken.activationToken = QByteArray(4097, 't');
    QTest::newRow("a token too long") << longToken.encode();
    QByteArray count = good;
    count[1] = char(0x7f); // about two thousand million files announced
    // Every other byte matches the valid request; only the announced file count is wrong.
    QTest::newRow("more files than bytes") << count;
}

void TestArguments::malformedRequestIsRefused()
{
    QFETCH(QByteArray, payload);
    // decode must return an empty optional for each malformed payload.
    QVERIFY(!StartRequest::decode(payload));
}

QTEST_GUILESS_MAIN(TestArguments)

#include "tst_arguments.moc"
