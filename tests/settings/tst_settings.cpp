// The settings file: its defaults, reading, writing and where it is kept.

#include "platform/AppError.h"
#include "platform/ErrorDisplay.h"
#include "platform/IniFile.h"
#include "settings/Params.h"
#include "settings/untIni.h"
#include "support/Files.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace testsupport;

// Qt Test class whose private slots each run as a test; each `_data` slot fills the rows that its
// namesake reads with QFETCH. All fixture files live in m_dir, which exists for as long as the
// test object does.
class TestSettings : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Returns the settings path inside m_dir, with the file holding exactly `bytes`. A null
    // QByteArray leaves no file at all, while an empty but non-null one, such as QByteArray(""),
    // leaves an empty file; load_data tests these two cases separately.
    QString settingsWith(const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(QString::fromLatin1(SettingsBaseName));
        // Every row shares one path, so the file is removed first; without this, a "no file" row
        // would read whatever the previous row wrote.
        QFile::remove(path);
        // A fixture that cannot be written stops the whole run, because any comparison made after
        // it would test the wrong file.
        if (!bytes.isNull() && !writeBytes(path, bytes))
            qFatal("cannot write the fixture");
        return path;
    }

private slots:
    void readDefaults_data();
    void readDefaults();
    void eachCallSeesTheFileAsItIsNow();
    void failedWriteNamesTheFile();

    void load_data();
    void load();
    void loadMaxRequestChars_data();
    void loadMaxRequestChars();
    void loadServiceClientSettings_data();
    void loadServiceClientSettings();
    void loadWithoutFileWritesNothing();
    void loadRefusesHugeFile();

    void location_data();
    void location();
    void locationKeepsWritableFileInLockedFolder();
};

// Every row leaves key "k" of section "s" unreadable as a number. The string column is what the
// string reader must return. Only "no number" has any text there: it comes back as is, while the
// bool and integer readers fall back.
void TestSettings::readDefaults_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("string");
    QTest::newRow("no file") << QByteArray() << "";
    QTest::newRow("no section") << QByteArray("[Other]\r\nk=5\r\n") << "";
    QTest::newRow("no key") << QByteArray("[s]\r\nj=5\r\n") << "";
    QTest::newRow("no number") << QByteArray("[s]\r\nk=five\r\n") << "five";
}

// The same key of the same file is read as bool, integer and string, so one row checks all three
// defaults. In every row the bool must be false and the integer 0.
void TestSettings::readDefaults()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, string);
    const QString path = settingsWith(file);
    QCOMPARE(IniReadBool(path, "s", "k"), false);
    QCOMPARE(IniReadInteger(path, "s", "k"), 0);
    QCOMPARE(IniReadString(path, "s", "k"), string);
}

void TestSettings::eachCallSeesTheFileAsItIsNow()
{
    const QString path = settingsWith("[General]\r\nDirection=1\r\n");
    // The first read returns 1. The file is then overwritten behind the readers' back, and the
    // next read must return 0, so nothing read earlier may be cached.
    QCOMPARE(IniReadInteger(path, "General", "Direction"), 1);
    QVERIFY(writeBytes(path, "[General]\r\nDirection=0\r\n"));
    QCOMPARE(IniReadInteger(path, "General", "Direction"), 0);

    // These three writes change a key in place, append a new key to the end of its existing
    // section, and append a new section at the end of the file, all with CRLF line ends. The exact
    // bytes compared below fix that layout.
    IniWriteInteger(path, "General", "Direction", 1);
    IniWriteBool(path, "General", "AutoCopy", true);
    IniWriteString(path, "Connection", "Port", "8080");
    QCOMPARE(readBytes(path), QByteArray("[General]\r\nDirection=1\r\nAutoCopy=1\r\n[Connection]\r\nPort=8080\r\n"));
    // Section and key names match regardless of case: "general"/"autocopy" finds the
    // "General"/"AutoCopy" written above.
    QCOMPARE(IniReadBool(path, "general", "autocopy"), true);
    QCOMPARE(IniReadString(path, "CONNECTION", "port"), QStringLiteral("8080"));
}

void TestSettings::failedWriteNamesTheFile()
{
    // A plain file is made where the settings folder would have to be, so the path below can never
    // be created and every write must fail.
    QVERIFY(writeBytes(m_dir.filePath("file"), "x"));
    const QString path = m_dir.filePath("file/Zudadir2Evidivezav.ini");
    // The exception is caught as std::exception so its text can be checked: "Unable to write to "
    // followed by the full path. QFAIL is reached only if no exception was thrown.
    try {
        IniWriteInteger(path, "General", "Direction", 1);
        QFAIL("the write should have failed");
    } catch (const std::exception &e) {
        QCOMPARE(QString::fromUtf8(e.what()), "Unable to write to " + path);
    }
    // The bool and string writers must fail in the same way, with AppError.
    QVERIFY_THROWS_EXCEPTION(AppError, IniWriteBool(path, "General", "AutoCopy", true));
    QVERIFY_THROWS_EXCEPTION(AppError, IniWriteString(path, "Connection", "Port", "1"));
    // The failed writes must leave the blocking file's single byte untouched.
    QCOMPARE(readBytes(m_dir.filePath("file")), QByteArray("x"));
}

// Each row gives the file's bytes and the values that ReadSettings must produce. NoProxy is true
// unless [Connection] holds 0 or a non-numeric word. The switches are on for any nonzero integer.
// Direction is kept as read, and non-numbers give 0.
void TestSettings::load_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("direction");
    QTest::addColumn<bool>("autoPaste");
    QTest::addColumn<bool>("autoCopy");
    QTest::addColumn<bool>("noProxy");

    QTest::newRow("no file") << QByteArray() << 0 << false << false << true;
    QTest::newRow("empty file") << QByteArray("") << 0 << false << false << true;
    QTest::newRow("direction 1") << QByteArray("[General]\r\nDirection=1\r\n") << 1 << false << false << true;
    // Reading does not check the range: 5 comes back as 5.
    QTest::newRow("direction 5 kept as read")
        << QByteArray("[General]\r\nDirection=5\r\n") << 5 << false << false << true;
    QTest::newRow("direction letters") << QByteArray("[General]\r\nDirection=abc\r\n") << 0 << false << false << true;
    // Names match in any case, and 2 counts as on because it is nonzero.
    QTest::newRow("switches on, other case")
        << QByteArray("[general]\r\nautopaste=1\r\nAUTOCOPY=2\r\n") << 0 << true << true << true;
    // "true" is not a number, so AutoCopy stays off.
    QTest::newRow("AutoCopy true is no number")
        << QByteArray("[General]\r\nAutoCopy=true\r\n") << 0 << false << false << true;
    // An empty value, with or without quotes, keeps the default of true.
    QTest::newRow("NoProxy empty") << QByteArray("[Connection]\r\nNoProxy=\r\n") << 0 << false << false << true;
    QTest::newRow("NoProxy quoted empty")
        << QByteArray("[Connection]\r\nNoProxy=\"\"\r\n") << 0 << false << false << true;
    QTest::newRow("NoProxy 0") << QByteArray("[Connection]\r\nNoProxy=0\r\n") << 0 << false << false << false;
    // Unlike AutoCopy's "true", this word turns the switch to false.
    QTest::newRow("NoProxy word") << QByteArray("[Connection]\r\nNoProxy=off\r\n") << 0 << false << false << false;
    QTest::newRow("NoProxy 2") << QByteArray("[Connection]\r\nNoProxy=2\r\n") << 0 << false << false << true;
    // "0x1" does not give false, so NoProxy stays true.
    QTest::newRow("NoProxy 0x1") << QByteArray("[Connection]\r\nNoProxy=0x1\r\n") << 0 << false << false << true;
    QTest::newRow("NoProxy in the wrong section")
        << QByteArray("[General]\r\nNoProxy=0\r\n") << 0 << false << false << true;
}

void TestSettings::load()
{
    QFETCH(QByteArray, file);
    QFETCH(int, direction);
    QFETCH(bool, autoPaste);
    QFETCH(bool, autoCopy);
    QFETCH(bool, noProxy);

    // Stale values are set first, to show that ReadSettings overwrites these fields. Translator
    // must come back 0 in every row.
    TParams params;
    params.Translator = 3;
    params.Address = "stale";
    ReadSettings(settingsWith(file), params);
    QCOMPARE(params.Translator, 0);
    QCOMPARE(params.Direction, direction);
    QCOMPARE(params.AutoPaste, autoPaste);
    QCOMPARE(params.AutoCopy, autoCopy);
    QCOMPARE(params.NoProxy, noProxy);
    QCOMPARE(params.Address, QString());
}

void TestSettings::loadMaxRequestChars_data()
{
    // Read as the file holds it; which values count is the translation's
    // business (0 stands for none).
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("value");
    QTest::newRow("missing") << QByteArray("[Connection]\r\nNoProxy=1\r\n") << 0;
    QTest::newRow("decimal") << QByteArray("[Connection]\r\nMaxRequestChars=7000\r\n") << 7000;
    // Blanks around '=' and around the value are ignored, and the names match in any case.
    QTest::newRow("other case, blanks") << QByteArray("[connection]\r\nmaxrequestchars = 300 \r\n") << 300;
    // A '$' prefix is read as hexadecimal: $FF gives 255.
    QTest::newRow("hexadecimal") << QByteArray("[Connection]\r\nMaxRequestChars=$FF\r\n") << 255;
    QTest::newRow("negative") << QByteArray("[Connection]\r\nMaxRequestChars=-5\r\n") << -5;
    QTest::newRow("word") << QByteArray("[Connection]\r\nMaxRequestChars=many\r\n") << 0;
    // A number too large for 32 bits gives 0, not a cut-down value.
    QTest::newRow("beyond 32 bits") << QByteArray("[Connection]\r\nMaxRequestChars=99999999999\r\n") << 0;
    QTest::newRow("wrong section") << QByteArray("[General]\r\nMaxRequestChars=7000\r\n") << 0;
}

// The preset 1234 stands for an earlier load; a missing or unreadable value must reset the field
// to 0 rather than keep that value.
void TestSettings::loadMaxRequestChars()
{
    QFETCH(QByteArray, file);
    QFETCH(int, value);
    TParams params;
    params.MaxRequestChars = 1234; // from an earlier load
    ReadSettings(settingsWith(file), params);
    QCOMPARE(params.MaxRequestChars, value);
}

void TestSettings::loadServiceClientSettings_data()
{
    // "Client" and "PieceInterval" as the file holds them: an empty text and
    // -1 stand for none.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("client");
    QTest::addColumn<int>("interval");
    QTest::newRow("missing") << QByteArray("[Connection]\r\nNoProxy=1\r\n") << QString() << -1;
    // The blanks around the client value are trimmed: " at,gtx " gives "at,gtx".
    QTest::newRow("both") << QByteArray("[Connection]\r\nClient= at,gtx \r\nPieceInterval=500\r\n") << "at,gtx" << 500;
    // Surrounding quotes are removed, and an interval of 0 is kept as 0, which differs from the -1
    // that stands for none.
    QTest::newRow("quoted, zero") << QByteArray("[connection]\r\nclient=\"at\"\r\npieceinterval=0\r\n") << "at" << 0;
    // An interval that is not a number gives -1 (none), not 0.
    QTest::newRow("interval a word") << QByteArray("[Connection]\r\nPieceInterval=soon\r\n") << QString() << -1;
    QTest::newRow("wrong section") << QByteArray("[General]\r\nClient=at\r\nPieceInterval=5\r\n") << QString() << -1;
}

void TestSettings::loadServiceClientSettings()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, client);
    QFETCH(int, interval);
    // The preset values show that missing entries reset both fields to none instead of keeping
    // what an earlier load left.
    TParams params;
    params.Client = "from an earlier load";
    params.PieceInterval = 1234;
    ReadSettings(settingsWith(file), params);
    QCOMPARE(params.Client, client);
    QCOMPARE(params.PieceInterval, interval);
}

void TestSettings::loadWithoutFileWritesNothing()
{
    const QString path = settingsWith(QByteArray());
    TParams params;
    ReadSettings(path, params);
    // Reading when no file exists must not create one.
    QVERIFY(!QFileInfo::exists(path));

    // The strings come back as stored, the password exactly as typed.
    const QByteArray stored = "[General]\r\nTranslator=7\r\nDisplayLanguage=English\r\n"
                              "[Connection]\r\nNoProxy=1\r\nAddress=proxy.local\r\nPort=abc\r\n"
                              "UserName=me\r\nPassword=\" p=;#w \"\r\n";
    // `params` is reused from the first load, so every value checked below has to come from this
    // file.
    ReadSettings(settingsWith(stored), params);
    // Translator comes back 0 even though the file stores 7.
    QCOMPARE(params.Translator, 0);
    QCOMPARE(params.DisplayLanguage, QStringLiteral("English"));
    QCOMPARE(params.NoProxy, true); // filled-in fields do not turn the proxy on
    QCOMPARE(params.Address, QStringLiteral("proxy.local"));
    // Port is kept as text, so "abc" survives unchanged.
    QCOMPARE(params.Port, QStringLiteral("abc"));
    QCOMPARE(params.UserName, QStringLiteral("me"));
    // Only the outer quotes are removed; the blanks, '=', ';' and '#' between them are kept.
    QCOMPARE(params.Password, QStringLiteral(" p=;#w "));

    // Fresh path with no file; the first IniWriteString creates it.
    const QString written = settingsWith(QByteArray());
    IniWriteString(written, "Connection", "Password", "s3cr=t;x");
    ReadSettings(written, params);
    // A password containing '=' and ';' must make the trip through writing and reading unchanged.
    QCOMPARE(params.Password, QStringLiteral("s3cr=t;x"));
    // A 3000-character value comes back cut to 2047 characters.
    IniWriteString(written, "General", "DisplayLanguage", QString(3000, u'L'));
    ReadSettings(written, params);
    QCOMPARE(params.DisplayLanguage, QString(2047, u'L'));
}

void TestSettings::loadRefusesHugeFile()
{
    // Stored values up front, then more bytes than a settings file may have.
    QByteArray huge = "[General]\r\nDirection=1\r\nAutoCopy=1\r\n[Connection]\r\nNoProxy=0\r\nAddress=p\r\n";
    // A single comment line of IniFile::MaxFileSize bytes pushes the file past the limit, even
    // though valid values come before it.
    huge += ';' + QByteArray(IniFile::MaxFileSize, 'x') + "\r\n";
    const QString path = settingsWith(huge);
    QStringList errors;
    // Error messages are collected here instead of being shown. The scope guard resets the sink
    // even when a failed QCOMPARE returns early.
    ErrorDisplay::setSink([&](const QString &text) { errors << text; });
    auto restore = qScopeGuard([] { ErrorDisplay::setSink({}); });

    TParams params;
    params.Direction = 5;
    params.Address = "stale";
    // The whole file is refused: the values at its start are not used. The fields fall back to
    // their defaults (Direction 0, AutoCopy false, NoProxy true, Address empty), and exactly one
    // error names the path.
    ReadSettings(path, params);
    QCOMPARE(errors, QStringList{"Cannot read " + path + ": File too large (more than 4 MiB)"});
    QCOMPARE(params.Direction, 0);
    QCOMPARE(params.AutoCopy, false);
    QCOMPARE(params.NoProxy, true);
    QCOMPARE(params.Address, QString());

    // Writing a key would leave a file of that one key in its place.
    QVERIFY_THROWS_EXCEPTION(AppError, IniWriteInteger(path, "General", "Direction", 0));
    // After the failed write the oversized file must still be identical, byte for byte.
    QVERIFY(readBytes(path) == huge);
}

// programFolder is the candidate folder beside the program. besideProgram tells whether the
// settings file should be placed there instead of in the per-user folder. A missing folder, or a
// path under a plain file, sends it to the per-user folder.
void TestSettings::location_data()
{
    QTest::addColumn<QString>("programFolder");
    QTest::addColumn<bool>("besideProgram");
    QTest::newRow("writable program folder") << m_dir.filePath("program") << true;
    QTest::newRow("program folder missing") << m_dir.filePath("gone/program") << false;
    QTest::newRow("program folder under a file") << m_dir.filePath("plain/program") << false;
    // Installed: writable (root may write anywhere) and with a settings file
    // already there, the folder still is the installation's.
    QTest::newRow("installed copy") << m_dir.filePath("installed") << false;
}

// Every row rebuilds the same layout in m_dir: a writable "program" folder, a plain file "plain",
// and an "installed" folder that holds a file named installed-copy and an existing settings file.
void TestSettings::location()
{
    QFETCH(QString, programFolder);
    QFETCH(bool, besideProgram);
    QDir(m_dir.path()).mkpath("program");
    QDir(m_dir.path()).mkpath("installed");
    QVERIFY(writeBytes(m_dir.filePath("plain"), "x"));
    QVERIFY(writeBytes(m_dir.filePath("installed/installed-copy"), "x"));
    QVERIFY(writeBytes(m_dir.filePath("installed/Zudadir2Evidivezav.ini"), "[General]\r\n"));
    // The per-user folder is never created by the test; it can be chosen without existing yet.
    const QString user = m_dir.filePath("config/Lexorvia");

    const QString chosen = ChooseSettingsFileName(programFolder, user);
    const QString expectedFolder = besideProgram ? programFolder : user;
    // The result is the chosen folder joined with the settings file's fixed name.
    QCOMPARE(chosen, expectedFolder + "/Zudadir2Evidivezav.ini");
}

void TestSettings::locationKeepsWritableFileInLockedFolder()
{
    QTemporaryDir program;
    // With mode 0755 the owner may write, but no one else may add files to the folder.
    QVERIFY(::chmod(QFile::encodeName(program.path()).constData(), 0755) == 0);
    const QString user = m_dir.filePath("config/Lexorvia");
    const QString beside = program.filePath("Zudadir2Evidivezav.ini");

    // As an ordinary user: the folder takes no files, so the per-user folder is
    // used, until a writable settings file is already there.
    const int withoutFile = runAsNobody([&] { return ChooseSettingsFileName(program.path(), user) == beside ? 1 : 0; });
    if (withoutFile < 0)
        QSKIP("needs root to act as an unprivileged user");
    QCOMPARE(withoutFile, 0);

    QVERIFY(writeBytes(beside, "[General]\r\nDirection=1\r\n"));
    // With mode 0666 the existing file is writable by anyone, so the unprivileged user gets the
    // file beside the program.
    QVERIFY(::chmod(QFile::encodeName(beside).constData(), 0666) == 0);
    QCOMPARE(runAsNobody([&] { return ChooseSettingsFileName(program.path(), user) == beside ? 1 : 0; }), 1);

    // With mode 0644 the file is read-only for others, so the choice falls back to the per-user
    // folder. An existing file counts only when it can be written.
    QVERIFY(::chmod(QFile::encodeName(beside).constData(), 0644) == 0);
    QCOMPARE(runAsNobody([&] { return ChooseSettingsFileName(program.path(), user) == beside ? 1 : 0; }), 0);
}

// Builds main() with a non-GUI application object and runs every test slot.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
