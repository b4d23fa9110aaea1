// Open, Save, Print and links through the window's buttons, with the dialogs, printer and shell recorded.

#include "panes/RichStyle.h"
#include "platform/Application.h"
#include "platform/ErrorDisplay.h"
#include "platform/FileDialog.h"
#include "platform/Printing.h"
#include "platform/Shell.h"
#include "settings/Params.h"
#include "shell/frm_Main.h"
#include "support/Files.h"
#include "support/MainWindowFixture.h"

#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QtTest>

#include <memory>

using namespace testsupport;

// Open, Save, Print and links, through the main window's buttons, with the
// dialogs, the printer and the shell replaced by recorders.
class TestFiles : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainWindowFixture> m_main;
    // The recorder answers every file dialog with `answer` and records each dialog's kind ("open"
    // or "save") in `shown`. An empty answer acts as a cancelled dialog.
    std::unique_ptr<FileDialogRecorder> m_dialogs;

    // Runs pdftotext with its output on stdout and waits up to 10 s. If the tool fails or times
    // out, the result is an empty string.
    static QString pdfText(const QString &pdf)
    {
        QProcess tool;
        // -layout keeps the text in its page layout, and "-" writes the text to stdout instead of
        // to a file.
        tool.start("pdftotext", {"-layout", pdf, "-"});
        tool.waitForFinished(10000);
        return QString::fromUtf8(tool.readAllStandardOutput());
    }
    // Runs pdfinfo and reads its "Pages:" line. For example, "Pages:          3" gives mid(6) = "
    // 3", which trims to 3.
    static int pdfPages(const QString &pdf)
    {
        QProcess tool;
        tool.start("pdfinfo", {pdf});
        tool.waitForFinished(10000);
        for (const QByteArray &line : tool.readAllStandardOutput().split('\n')) {
            if (line.startsWith("Pages:"))
                return line.mid(6).trimmed().toInt();
        }
        // The value -1 means no "Pages:" line was found, for instance when pdfinfo is not
        // installed.
        return -1;
    }

private slots:
    // The window starts with default settings. The recorder takes over the file dialogs from here
    // until cleanup.
    void init()
    {
        m_main = std::make_unique<MainWindowFixture>();
        m_dialogs = std::make_unique<FileDialogRecorder>();
        m_main->start();
    }
    // The PDF output and module path are process-wide, so they are reset here; otherwise a print
    // test would redirect printing in later tests.
    void cleanup()
    {
        m_main.reset();
        m_dialogs.reset();
        Printing::setPdfOutput(QString());
        Printing::setModulePath(QString());
    }

    // This test checks the filters and default suffix of each dialog, and that both Save buttons
    // share one save dialog.
    void dialogsAsConfigured();
    void openAppends_data();
    void openAppends();
    void openCancelledOrFailing();
    void saveFormats_data();
    void saveFormats();
    void saveRoundTrip();
    void saveBlankPaneOpensNoDialog();
    void saveFailureKeepsOldFile();
    void print();
    void printWithoutPrinter();
    void printModuleNotLoaded_data();
    void printModuleNotLoaded();
    void linkClick_data();
    void linkClick();
    void plainTextIsNoLink();
};

void TestFiles::dialogsAsConfigured()
{
    const FileDialog *open = nullptr;
    const FileDialog *save = nullptr;
    // For this test the dialog answer is replaced by a hook that stores each dialog by its mode.
    // It returns an empty string, so nothing is read or written; the ScopedSeam restores the
    // previous answer at scope exit.
    ScopedSeam keep(&FileDialog::setAnswer, [&](const FileDialog &dialog) {
        (dialog.mode() == FileDialog::Mode::Open ? open : save) = &dialog;
        return QString();
    });
    // The source pane needs text, because Save on a blank pane opens no dialog (see
    // saveBlankPaneOpensNoDialog).
    m_main->window().SetPaneText(0, "text");
    m_main->click("btnOpen");
    m_main->click("btnSave");
    QVERIFY(open && save);
    QCOMPARE(open->filters(), QStringList({"Text Documents(*.txt)", "All files (*)"}));
    QCOMPARE(open->defaultSuffix(), QStringLiteral("txt"));
    QCOMPARE(save->filters(), QStringList({"Text Files(*.txt)", "HTML Files(*.html *.htm)"}));
    QCOMPARE(save->defaultSuffix(), QStringLiteral("txt"));
    // One save dialog serves both panes, so it remembers the last choice.
    m_main->window().SetPaneText(1, "result");
    // The same save dialog object must come back for the result pane's Save, so comparing pointers
    // is enough.
    const FileDialog *first = save;
    m_main->click("btnSave2");
    QCOMPARE(save, first);
}

void TestFiles::openAppends_data()
{
    // `bytes` is the file content on disk. `added` is what must appear after the existing text
    // once the file is opened.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("added");
    // The file's final CRLF is not kept, so the added text ends at "giới".
    QTest::newRow("UTF-8 Vietnamese") << QByteArray("Xin ch\xC3\xA0o\r\nth\xE1\xBA\xBF gi\xE1\xBB\x9Bi\r\n")
                                      << QString::fromUtf8("Xin chào\r\nthế giới");
    // The length of 10 is given explicitly because the literal contains NUL bytes. After FF FE,
    // the bytes are a, CR, LF and b as 16-bit little-endian units.
    QTest::newRow("UTF-16 LE") << QByteArray("\xFF\xFE"
                                             "a\0\r\0\n\0b\0",
                                             10)
                               << "a\r\nb";
    // The byte \xEF alone is not valid UTF-8, so the file is read as Windows-1252, where that byte
    // is "ï".
    QTest::newRow("Windows-1252") << QByteArray("na\xEFve") << QString::fromUtf8("naïve");
    // A lone LF becomes CRLF in the pane, while the tab is kept as it is.
    QTest::newRow("LF lines and a tab") << QByteArray("a\tb\nc") << "a\tb\r\nc";
}

void TestFiles::openAppends()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, added);
    writeBytes(m_main->path("in.txt"), bytes);
    m_main->window().SetPaneText(0, "already here");
    m_dialogs->answer = m_main->path("in.txt");
    m_main->click("btnOpen");
    QCOMPARE(m_dialogs->shown, QStringList{"open"});
    // Opening appends: the file's text follows the existing text after one line break, and nothing
    // is replaced.
    QCOMPARE(m_main->window().GetPaneText(0), "already here\r\n" + added);
    QCOMPARE(m_main->pane(0)->document()->blockCount(), 2); // the file is one new paragraph
    QVERIFY(m_main->errors.isEmpty());
}

void TestFiles::openCancelledOrFailing()
{
    m_main->window().SetPaneText(0, "keep me");
    // An empty answer stands for Cancel, which must leave the pane and the error list untouched.
    m_dialogs->answer.clear();
    m_main->click("btnOpen");
    QCOMPARE(m_main->window().GetPaneText(0), QStringLiteral("keep me"));
    QVERIFY(m_main->errors.isEmpty());

    m_dialogs->answer = m_main->path("missing.txt");
    m_main->click("btnOpen");
    // A failed read reports "Cannot read <path>: <system reason>" and keeps the pane as it was.
    QCOMPARE(m_main->errors, QStringList{"Cannot read " + m_dialogs->answer + ": No such file or directory"});
    QCOMPARE(m_main->window().GetPaneText(0), QStringLiteral("keep me"));
}

void TestFiles::saveFormats_data()
{
    // tag 0 is the source pane's btnSave and tag 1 the result pane's btnSave2. `text` is true only
    // for .txt names, matched in any letter case.
    QTest::addColumn<int>("tag");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("text");
    QTest::newRow("result as txt") << 1 << "out.txt" << true;
    QTest::newRow("source as TXT") << 0 << "OUT.TXT" << true;
    QTest::newRow("html") << 1 << "report.final.html" << false;
    QTest::newRow("htm") << 0 << "page.HTM" << false;
    // Any name without a .txt extension is saved as HTML, whether its extension is another one
    // (.doc) or it has none.
    QTest::newRow("doc is HTML") << 1 << "letter.doc" << false;
    QTest::newRow("no extension is HTML") << 1 << "plain" << false;
}

void TestFiles::saveFormats()
{
    QFETCH(int, tag);
    QFETCH(QString, name);
    QFETCH(bool, text);
    m_main->window().SetPaneText(0, "x");
    m_main->window().SetPaneText(1, "x");
    m_dialogs->answer = m_main->path(name);
    // A file with the same name already exists, so the check also shows that saving overwrites it.
    writeBytes(m_dialogs->answer, "an older file of that name");
    m_main->click(tag == 0 ? "btnSave" : "btnSave2");
    QCOMPARE(m_dialogs->shown, QStringList{"save"});
    const QByteArray written = readBytes(m_dialogs->answer);
    if (text) {
        // A pane holding "x" is written as the bytes FF FE, then 'x' and NUL: 4 bytes in all.
        QCOMPARE(written, QByteArray("\xFF\xFEx\0", 4));
    } else {
        QVERIFY(written.startsWith("<!DOCTYPE html>"));
        const qsizetype dot = name.lastIndexOf('.');
        // The title is the name without its last extension. For example, "report.final.html" gives
        // "report.final", and "plain" stays "plain".
        QVERIFY(written.contains("<title>" + (dot < 0 ? name : name.left(dot)).toUtf8() + "</title>"));
        QVERIFY(written.contains(">x</span>"));
    }
    QVERIFY(m_main->errors.isEmpty());
}

// The same recorded answer serves both the save and the open. Blank lines and tabs must survive
// the trip unchanged.
void TestFiles::saveRoundTrip()
{
    const QString text = QString::fromUtf8("Dòng một\r\n\r\nDòng\tba");
    m_main->window().SetPaneText(1, text);
    m_dialogs->answer = m_main->path("round.txt");
    m_main->click("btnSave2");
    // The source pane is emptied first because Open appends to what is already there.
    m_main->window().SetPaneText(0, "");
    m_main->click("btnOpen");
    QCOMPARE(m_main->window().GetPaneText(0), text);
}

void TestFiles::saveBlankPaneOpensNoDialog()
{
    // A source pane of only blanks counts as empty, and the result pane starts empty. Neither
    // button may open a dialog or create the file.
    m_main->window().SetPaneText(0, "   \r\n\t ");
    m_dialogs->answer = m_main->path("never.txt");
    m_main->click("btnSave");
    m_main->click("btnSave2");
    QVERIFY(m_dialogs->shown.isEmpty());
    QVERIFY(!QFile::exists(m_dialogs->answer));
}

void TestFiles::saveFailureKeepsOldFile()
{
    writeBytes(m_main->path("plain"), "a regular file");
    m_main->window().SetPaneText(1, "result");
    // The parent of this path is a regular file, so the write fails with "Not a directory" and the
    // existing file is left as it was.
    m_dialogs->answer = m_main->path("plain/out.txt");
    m_main->click("btnSave2");
    QCOMPARE(m_main->errors, QStringList{"Cannot write " + m_dialogs->answer + ": Not a directory"});
    QCOMPARE(readBytes(m_main->path("plain")), QByteArray("a regular file"));
}

void TestFiles::print()
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        QSKIP("pdftotext is not installed");
    const QString pdf = m_main->path("printed.pdf");
    // Printing goes to this PDF file instead of a printer, and cleanup removes that redirection.
    Printing::setPdfOutput(pdf);
    QStringList lines;
    // 150 lines are enough to span at least three pages, which the page count checks below.
    for (int i = 1; i <= 150; ++i)
        lines << QStringLiteral("Line %1 of the translation").arg(i);
    m_main->window().SetPaneText(1, lines.join("\r\n"));
    // The user last worked in the source pane: Print still prints the result.
    m_main->window().SetPaneText(0, "SOURCE PANE TEXT");
    // Focus is given to the source pane to show that Print does not depend on which pane has
    // focus.
    m_main->pane(0)->setFocus();
    m_main->click("btnPrint");
    QVERIFY(m_main->errors.isEmpty());
    const QString text = pdfText(pdf);
    QVERIFY(text.contains("Line 1 of the translation"));
    QVERIFY(text.contains("Line 150 of the translation"));
    QVERIFY(!text.contains("SOURCE PANE TEXT"));
    // If the check fails, the message shows the actual page count.
    QVERIFY2(pdfPages(pdf) >= 3, qPrintable(QString::number(pdfPages(pdf))));

    // An empty result pane prints nothing.
    QFile::remove(pdf);
    // btnClear2 empties the result pane, and Print on an empty pane must not create the PDF.
    m_main->click("btnClear2");
    m_main->click("btnPrint");
    QVERIFY(!QFile::exists(pdf));
}

void TestFiles::printWithoutPrinter()
{
    // This test only runs where no default printer exists. No PDF output is set, so Print takes
    // the real printer path and must report the missing printer.
    if (!QPrinterInfo::defaultPrinter().isNull())
        QSKIP("this machine has a default printer");
    m_main->window().SetPaneText(1, "something");
    m_main->click("btnPrint");
    QCOMPARE(m_main->errors, QStringList{"No default printer is available."});
}

void TestFiles::printModuleNotLoaded_data()
{
    // An empty `module` is replaced in the test by a path in the fixture's folder, where no such
    // file exists.
    QTest::addColumn<QString>("module"); // empty: none where it is looked for
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << QString() << "cannot open shared object file: No such file or directory";
    // Its entry calls a function that nothing defines.
    QTest::newRow("undefined symbol") << QStringLiteral(LEXORVIA_UNRESOLVED_MODULE)
                                      << "undefined symbol: lexorvia_defined_nowhere";
}

void TestFiles::printModuleNotLoaded()
{
    // Printing is loaded at the first print: a module that cannot be loaded
    // makes Print say why and print nothing; with the module back, Print prints.
    QFETCH(QString, module);
    QFETCH(QString, reason);
    const QString pdf = m_main->path("printed.pdf");
    Printing::setPdfOutput(pdf);
    // The path sits in the fixture's fresh folder, so the loader cannot find a file there.
    if (module.isEmpty())
        module = m_main->path("lexorvia-print.so");
    Printing::setModulePath(module);
    m_main->window().SetPaneText(1, "something");
    m_main->click("btnPrint");
    // The message has the form "Cannot load <module path>: <loader's reason>", and it appears
    // without anything being printed.
    QCOMPARE(m_main->errors, QStringList{QStringLiteral("Cannot load %1: %2").arg(module, reason)});
    QVERIFY(!QFile::exists(pdf));
    QCOMPARE(m_main->window().GetPaneText(1), QStringLiteral("something"));

    m_main->errors.clear();
    // An empty module path is the setting cleanup() also restores. With it the next Print loads
    // the module and writes the PDF.
    Printing::setModulePath(QString());
    m_main->click("btnPrint");
    QVERIFY(m_main->errors.isEmpty());
    QVERIFY(QFile::exists(pdf));
}

void TestFiles::linkClick_data()
{
    // `style` is an index into RVStyle1's character formats used for the link text. `opened` is
    // the address that must reach the shell.
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("opened");
    QTest::newRow("web address") << 4 << "http://example.com/a"
                                 << "http://example.com/a";
    QTest::newRow("www") << 5 << "WWW.example.com"
                         << "WWW.example.com";
    QTest::newRow("mailto unchanged") << 4 << "MAILTO:a@b.org"
                                      << "MAILTO:a@b.org";
    // A bare mail address is opened with "mailto:" added in front.
    QTest::newRow("bare mail address") << 4 << "someone@example.com"
                                       << "mailto:someone@example.com";
    // With a dot only before the @ and none after it, the text is opened as it is, without the
    // mailto: prefix.
    QTest::newRow("dot before @ only") << 5 << "first.last@host"
                                       << "first.last@host";
}

void TestFiles::linkClick()
{
    QFETCH(int, style);
    QFETCH(QString, text);
    QFETCH(QString, opened);
    // The program itself makes no link items; build one as a document could hold it.
    QTextCursor cursor(m_main->pane(1)->document());
    // Format 0 is used for the plain text around the link, so only the middle run carries an
    // anchor.
    cursor.insertText("See ", m_main->window().RVStyle1()->charFormat(0));
    QTextCharFormat link = m_main->window().RVStyle1()->charFormat(style);
    link.setAnchorHref(text);
    cursor.insertText(text, link);
    cursor.insertText(" now.", m_main->window().RVStyle1()->charFormat(0));

    QTextCursor probe(m_main->pane(1)->document());
    // "See " is 4 characters, so position 6 is inside the link. The click lands 2 pixels right of
    // that caret, on a link character.
    probe.setPosition(6);
    const QRect where = m_main->pane(1)->cursorRect(probe);
    QTest::mouseClick(m_main->pane(1)->viewport(), Qt::LeftButton, {}, where.center() + QPoint(2, 0));
    // `opened` records each address with its window mode, and exactly one open, maximised, is
    // expected.
    QCOMPARE(m_main->opened, (QList<QPair<QString, Shell::Window>>{{opened, Shell::Window::Maximized}}));
}

// Text that looks like a web address but carries no anchor must not open anything when clicked.
void TestFiles::plainTextIsNoLink()
{
    m_main->window().SetPaneText(1, "http://example.com is plain text here");
    QTextCursor probe(m_main->pane(1)->document());
    probe.setPosition(3);
    QTest::mouseClick(m_main->pane(1)->viewport(), Qt::LeftButton, {}, m_main->pane(1)->cursorRect(probe).center());
    QVERIFY(m_main->opened.isEmpty());
}

// main() is written out so the program's own Application object runs the tests, instead of the
// application that QTEST_MAIN would create.
int main(int argc, char **argv)
{
    Application app(argc, argv);
    TestFiles test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_files.moc"
