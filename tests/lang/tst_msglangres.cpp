// The message language resource: the run-time texts read from a language file.
//
// The message language resource: loading the message list from the language
// file, reloading on every change, and reading a message by name.
#include "LangFixture.h"

#include "forms/frm_Root.h"
#include "lang/SMLMsgLangRes.h"
#include "platform/AppError.h"
#include "platform/Components.h"

#include <QtTest>

using namespace langtest;

namespace {

class TfrmOptions : public TfrmRoot
{
    Q_OBJECT
public:
    TfrmOptions() { setObjectName("frmOptions"); }
};

} // namespace

class TestMsgLangRes : public QObject
{
    Q_OBJECT

private slots:
    void load_data();
    void load();
    void readingAMessage_data();
    void readingAMessage();
    void everyChangeLoadsOnce();
    void switchingFilesKeepsTheLastText();
    void failedLoadLoadsAgainLater();
    void dataModuleOwner();
};

// Each row gives the message list, the starting file bytes (a null array means the file does not
// exist), the IgnoreEmptyString, AutoCreateMode and AddBracket flags, then the list and the file
// bytes expected once Active is set. Every file uses CRLF line ends and the section [TfrmOptions].
void TestMsgLangRes::load_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QByteArray>("file"); // null: no file
    QTest::addColumn<bool>("autoCreate");
    QTest::addColumn<bool>("ignoreEmpty");
    QTest::addColumn<bool>("addBracket");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QByteArray>("expectedFile");

    const QStringList info{"strInfomation=Information"};
    const QByteArray head = "[TfrmOptions]\r\n";

    // The file text replaces everything after the first '=' of the matching list line, and a file
    // that already holds the entry is not rewritten.
    QTest::newRow("entry") << info << head + "strInfomation=Info\r\n"
                           << false << false << false << QStringList{"strInfomation=Info"}
                           << head + "strInfomation=Info\r\n";
    // With AutoCreateMode off, a name missing from the file keeps its list text and nothing is
    // written.
    QTest::newRow("no entry, file untouched") << info << head + "btnOk_Caption=OK\r\n"
                                              << false << false << false << info << head + "btnOk_Caption=OK\r\n";
    QTest::newRow("no file") << info << QByteArray() << false << false << false << info << QByteArray();
    // Angle brackets around a file text are stripped when it is loaded, while the file keeps them.
    // An empty "<>" leaves the list line unchanged.
    QTest::newRow("brackets") << info << head + "strInfomation=<Info>\r\n"
                              << false << false << false << QStringList{"strInfomation=Info"}
                              << head + "strInfomation=<Info>\r\n";
    QTest::newRow("empty brackets keep the line") << info << head + "strInfomation=<>\r\n"
                                                  << false << false << false << info << head + "strInfomation=<>\r\n";
    // Section and name match ignoring case, and the file keeps its own spelling.
    QTest::newRow("name ignores case in the file")
        << info << QByteArray("[tfrmoptions]\r\nSTRINFOMATION=Info\r\n") << false << false << false
        << QStringList{"strInfomation=Info"} << QByteArray("[tfrmoptions]\r\nSTRINFOMATION=Info\r\n");
    // Only the first '=' splits name from text, so the name is strInfomation and the text is
    // "x=y", which is written as it is.
    QTest::newRow("text holding =, auto") << QStringList{"strInfomation=x=y"} << QByteArray() << true << false << false
                                          << QStringList{"strInfomation=x=y"} << head + "strInfomation=x=y\r\n";
    QTest::newRow("text holding =, entry")
        << QStringList{"strInfomation=x=y"} << head + "strInfomation=z\r\n"
        << false << false << false << QStringList{"strInfomation=z"} << head + "strInfomation=z\r\n";
    QTest::newRow("auto creates the file")
        << info << QByteArray() << true << false << false << info << head + "strInfomation=Information\r\n";
    // AddBracket wraps only the text written to the file in angle brackets; the list keeps the
    // bare text.
    QTest::newRow("auto with brackets") << info << QByteArray() << true << false << true << info
                                        << head + "strInfomation=<Information>\r\n";
    // With IgnoreEmptyString an empty text is not written, so no file is made; without it an empty
    // entry is written.
    QTest::newRow("empty text, IgnoreEmptyString") << QStringList{"strEmpty="} << QByteArray() << true << true << false
                                                   << QStringList{"strEmpty="} << QByteArray();
    QTest::newRow("empty text") << QStringList{"strEmpty="} << QByteArray() << true << false << false
                                << QStringList{"strEmpty="} << head + "strEmpty=\r\n";
    // Entries already in the file stay first, and missing ones are appended in list order: strB
    // exists, so strA and strC follow it.
    QTest::newRow("several, in order") << QStringList({"strA=Alpha", "strB=Beta", "strC=Gamma"})
                                       << head + "strB=Bee\r\n"
                                       << true << false << false
                                       << QStringList({"strA=Alpha", "strB=Bee", "strC=Gamma"})
                                       << head + "strB=Bee\r\nstrA=Alpha\r\nstrC=Gamma\r\n";
    // A line with no '=', an empty name or a blank name is neither loaded nor written. The
    // existing "=Entry" line in the file stays where it is.
    QTest::newRow("lines without a name are left alone")
        << QStringList({"hello", "=world", " =blank", "strA=Alpha"}) << head + "=Entry\r\n"
        << true << false << false << QStringList({"hello", "=world", " =blank", "strA=Alpha"})
        << head + "=Entry\r\nstrA=Alpha\r\n";
    // A name holding brackets would read back as a section header, so it is skipped while strA is
    // still written.
    QTest::newRow("a name one line cannot hold is not written")
        << QStringList({"[Other]=x", "strA=Alpha"}) << QByteArray() << true << false << false
        << QStringList({"[Other]=x", "strA=Alpha"}) << head + "strA=Alpha\r\n";
}

// Comparing the file before Active shows that setting the other properties alone does no file
// access.
void TestMsgLangRes::load()
{
    QFETCH(QStringList, lines);
    QFETCH(QByteArray, file);
    QFETCH(bool, autoCreate);
    QFETCH(bool, ignoreEmpty);
    QFETCH(bool, addBracket);
    QFETCH(QStringList, expected);
    QFETCH(QByteArray, expectedFile);

    ProgramFolder program;
    program.write("English.ini", file);
    TfrmOptions form;
    TsmlMsgLangRes res(&form);
    // As the dialog sets them, Active last.
    res.setProperty("LangFileName", "English.ini");
    res.setProperty("IgnoreEmptyString", ignoreEmpty);
    res.setProperty("AutoCreateMode", autoCreate);
    res.setProperty("AddBracket", addBracket);
    res.setProperty("MsgList", lines);
    QCOMPARE(program.read("English.ini"), file); // nothing read or written before Active
    res.setProperty("Active", true);
    QCOMPARE(res.property("MsgList").toStringList(), expected);
    QCOMPARE(program.read("English.ini"), expectedFile);
}

// Every row reads from the same list after loading a file that holds only strInfomation=<Info>.
void TestMsgLangRes::readingAMessage_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");

    QTest::newRow("as spelled") << "strInfomation"
                                << "Info";
    QTest::newRow("other case") << "STRINFOMATION"
                                << "Info";
    // strTwice and STRTWICE are the same name ignoring case, and the first line wins.
    QTest::newRow("first of two") << "strTwice"
                                  << "one";
    QTest::newRow("text holding =") << "strSum"
                                    << "a=b";
    // An unknown name, and a line without '=', both give an empty string.
    QTest::newRow("unknown") << "strNone"
                             << "";
    QTest::newRow("a line without = has no name") << "hello"
                                                  << "";
    // The "=nameless" line makes the empty string a name that can be looked up.
    QTest::newRow("empty name") << ""
                                << "nameless";
}

void TestMsgLangRes::readingAMessage()
{
    QFETCH(QString, name);
    QFETCH(QString, text);

    ProgramFolder program;
    program.write("English.ini", "[TfrmOptions]\r\nstrInfomation=<Info>\r\n");
    TfrmOptions form;
    TsmlMsgLangRes res(&form);
    res.SetLangFileName("English.ini");
    res.SetAutoCreateMode(false);
    res.SetMsgList({"hello", "strInfomation=Information", "strTwice=one", "STRTWICE=two", "strSum=a=b", "=nameless"});
    res.SetActive(true);
    // value() looks the name up ignoring case and returns the text after the first '='.
    QCOMPARE(res.MsgList()->value(name), text);
}

// Accesses records each entry read from the language file, so its count shows how many loads each
// change starts.
void TestMsgLangRes::everyChangeLoadsOnce()
{
    ProgramFolder program;
    program.write("English.ini", "[TfrmOptions]\r\nstrA=Alpha\r\nstrB=Beta\r\nstrC=Gamma\r\nstrD=Delta\r\n");
    TfrmOptions form;
    TsmlMsgLangRes res(&form);
    res.SetLangFileName("English.ini");
    res.SetAutoCreateMode(false);
    res.SetMsgList({"strA=a", "strB=b", "strC=c"});
    Accesses accesses;
    // Only names in the list are read, so strD in the file is never asked for.
    res.SetActive(true);
    // Each replaced line is a change of the list; none of them starts a load.
    QCOMPARE(accesses.reads(), QStringList({"strA", "strB", "strC"}));
    QCOMPARE(res.MsgListLines(), QStringList({"strA=Alpha", "strB=Beta", "strC=Gamma"}));

    program.write("English.ini", "[TfrmOptions]\r\nstrA=Un\r\nstrD=Quatre\r\n");
    accesses.clear();
    // Appending one line reloads the whole list. strB and strC are absent from the new file and
    // keep their last loaded text, Beta and Gamma.
    res.MsgList()->append("strD=d");
    QCOMPARE(accesses.reads(), QStringList({"strA", "strB", "strC", "strD"}));
    QCOMPARE(res.MsgListLines(), QStringList({"strA=Un", "strB=Beta", "strC=Gamma", "strD=Quatre"}));

    accesses.clear();
    // Removing a line and replacing a line each start one full load of the remaining names.
    res.MsgList()->removeAt(0);
    QCOMPARE(accesses.reads(), QStringList({"strB", "strC", "strD"}));
    accesses.clear();
    res.MsgList()->replace(0, "strA=again");
    QCOMPARE(accesses.reads(), QStringList({"strA", "strC", "strD"}));
    // The replaced text is loaded over again, so "again" becomes the file's "Un".
    QCOMPARE(res.MsgList()->value("stra"), "Un");
    accesses.clear();
    // Setting each of the five properties to its current value still loads once per property: 5
    // loads of 3 names give 15 reads.
    for (const char *name : {"LangFileName", "IgnoreEmptyString", "AutoCreateMode", "MsgList", "Active"})
        res.setProperty(name, res.property(name));
    QCOMPARE(accesses.reads().size(), 5 * 3);
    accesses.clear();
    // AddBracket starts no load. Once Active is off, list changes touch the file neither for
    // reading nor for writing.
    res.SetAddBracket(true);
    res.SetActive(false);
    res.MsgList()->append("strE=e");
    QCOMPARE(accesses.all().size(), 0);
}

// Changing LangFileName while active loads from the new file. AutoCreateMode is never set here,
// yet the written file shows that missing entries are created. strB keeps "Bee" from one.ini and
// is written into two.ini with that text.
void TestMsgLangRes::switchingFilesKeepsTheLastText()
{
    ProgramFolder program;
    program.write("one.ini", "[TfrmOptions]\r\nstrA=One\r\nstrB=Bee\r\n");
    program.write("two.ini", "[TfrmOptions]\r\nstrA=Two\r\n");
    TfrmOptions form;
    TsmlMsgLangRes res(&form);
    res.SetLangFileName("one.ini");
    res.SetMsgList({"strA=a", "strB=b"});
    res.SetActive(true);
    res.SetLangFileName("two.ini");
    QCOMPARE(res.MsgListLines(), QStringList({"strA=Two", "strB=Bee"}));
    QCOMPARE(program.read("two.ini"), "[TfrmOptions]\r\nstrA=Two\r\nstrB=Bee\r\n");
}

// A directory at the file's path makes loading fail with AppError. After the directory is removed,
// the next list change loads again and creates the file with all three entries.
void TestMsgLangRes::failedLoadLoadsAgainLater()
{
    ProgramFolder program;
    QVERIFY(QDir().mkpath(program.path("English.ini")));
    TfrmOptions form;
    TsmlMsgLangRes res(&form);
    res.SetLangFileName("English.ini");
    res.SetMsgList({"strA=Alpha", "strB=Beta"});
    QVERIFY_THROWS_EXCEPTION(AppError, res.SetActive(true));

    QVERIFY(QDir().rmdir(program.path("English.ini")));
    res.MsgList()->append("strC=Gamma");
    QCOMPARE(program.read("English.ini"), "[TfrmOptions]\r\nstrA=Alpha\r\nstrB=Beta\r\nstrC=Gamma\r\n");
}

// With a DataModule owner, OwnerDataModule returns it and entries are read from the [DataModule]
// section instead of the form's section.
void TestMsgLangRes::dataModuleOwner()
{
    ProgramFolder program;
    program.write("English.ini", "[DataModule]\r\nstrA=Alpha\r\n");
    DataModule module;
    TsmlMsgLangRes res(&module);
    QCOMPARE(res.OwnerDataModule(), &module);
    res.SetLangFileName("English.ini");
    res.SetMsgList({"strA=a"});
    res.SetActive(true);
    QCOMPARE(res.MsgList()->value("strA"), "Alpha");
}

QTEST_MAIN(TestMsgLangRes)
#include "tst_msglangres.moc"
