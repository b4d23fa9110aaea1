// Reading text files into a pane, saving a pane as text or HTML, and telling links in a text.

#include "panes/Documents.h"
#include "panes/LinkTests.h"
#include "panes/Panes.h"
#include "panes/RichStyle.h"
#include "platform/AppError.h"
#include "support/Files.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QtTest>

#include <csignal>
#include <new>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <utility>

using namespace testsupport;

// Reading text files into a pane, writing a pane as text or HTML, and the
// link tests.
class TestDocuments : public QObject
{
    Q_OBJECT

    TRVStyle m_style;
    // Holds files written by savedTextReadsBack for the run; a QTemporaryDir removes its folder
    // and contents when the test object is destroyed, so nothing is left behind.
    QTemporaryDir m_dir;

private slots:
    // Each row pairs raw file bytes with the text DecodeTextFile must return: BOM-marked UTF-16 in
    // either byte order, UTF-8 with or without a BOM, and 8-bit text read as Windows-1252, which
    // is also what invalid or truncated UTF-8 falls back to.
    void decode_data();
    void decode();
    void append_data();
    void append();
    void appendKeepsWhatThePaneHolds();

    void textFormat_data();
    void textFormat();
    void savedTextReadsBack();
    void html();
    void fileNames_data();
    void fileNames();
    void fileFailures();
    void openRefusesWhatIsNoTextFile();
    void readingStopsPastTheLimit();
    void saveLeavesReadOnlyFileAlone();
    void saveRewritesFileInLockedFolder();
    void saveInPlaceOnFullDiskKeepsFile();

    void urlPrefix_data();
    void urlPrefix();
    void mailAddress_data();
    void mailAddress();
};

// Byte strings with embedded NULs are built with an explicit length, because a QByteArray made
// from a bare char literal stops at the first NUL.
void TestDocuments::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("ASCII") << QByteArray("plain text") << "plain text";
    QTest::newRow("UTF-8 Vietnamese") << QByteArray("Ti\xE1\xBA\xBFng Vi\xE1\xBB\x87t")
                                      << QString::fromUtf8("Tiếng Việt");
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBFTi\xE1\xBA\xBFng") << QString::fromUtf8("Tiếng");
    // The BOM is consumed and does not appear in the text, so six bytes give two characters.
    QTest::newRow("UTF-16 LE") << QByteArray("\xFF\xFEx\0\xE9\0", 6) << QString::fromUtf8("xé");
    QTest::newRow("UTF-16 BE") << QByteArray("\xFE\xFF\0x\0\xE9", 6) << QString::fromUtf8("xé");
    QTest::newRow("Windows-1252") << QByteArray("caf\xE9 \x80 \x93quoted\x94") << QString::fromUtf8("café € “quoted”");
    QTest::newRow("undefined Windows-1252 byte") << QByteArray("a\x81z") << QString::fromUtf8("a\u0081z");
    // NUL characters are replaced by '?' whether they come from 8-bit or UTF-16 input, so the pane
    // never holds a NUL.
    QTest::newRow("NUL becomes ?") << bytesOf("a\0b") << "a?b";
    // The literal is split after "\xFE" because a hex escape swallows every following hex digit,
    // and "a" is one; written as one literal, "\xFEa" would be a single escape.
    QTest::newRow("NUL in UTF-16") << QByteArray("\xFF\xFE"
                                                 "a\0\0\0b\0",
                                                 8)
                                   << "a?b";
    // A damaged file's dangling last byte shows as a replacement character.
    QTest::newRow("UTF-16 LE of odd length") << QByteArray("\xFF\xFE"
                                                           "a\0b",
                                                           5)
                                             << QString::fromUtf8("a\uFFFD");
    // Five bytes leave one unpaired byte after the BOM and the 'a', which becomes U+FFFD rather
    // than being dropped.
    QTest::newRow("UTF-16 BE of odd length") << QByteArray("\xFE\xFF\0a\0", 5) << QString::fromUtf8("a\uFFFD");
    QTest::newRow("empty") << QByteArray() << "";
    // Valid UTF-8 at the edges of its ranges, and what only looks like it:
    // such files are 8-bit text.
    QTest::newRow("UTF-8 of every length")
        << QByteArray(
               "A\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBD\xF0\x90\x80\x80\xF4\x8F\xBF\xBF")
        << QStringLiteral("A\u0080\u07FF\u0800\uD7FF\uE000\uFFFD") + QString::fromUcs4(U"\U00010000\U0010FFFF", 2);
    // These rows check that the UTF-8 test is strict: overlong forms, encoded surrogates and code
    // points past U+10FFFF each make the whole file fall back to 8-bit, where every byte is read
    // on its own.
    QTest::newRow("overlong UTF-8") << QByteArray("\xC1\xA9 \xE0\x9F\xBF") << QString::fromUtf8("Á© à\u0178¿");
    QTest::newRow("encoded surrogate") << QByteArray("\xED\xA0\x80") << QString::fromUtf8("í\u00A0\u20AC");
    QTest::newRow("past U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << QString::fromUtf8("ô\u0090\u20AC\u20AC");
    // A lead byte with no continuation at end of file also rejects UTF-8; the file is not cut, and
    // the stray byte reads as an 8-bit character.
    QTest::newRow("UTF-8 cut short at the end") << QByteArray("caf\xC3") << QString::fromUtf8("cafÃ");
    // The 65535 'a' bytes put the two-byte é at offsets 65535 and 65536, straddling the 64 KiB
    // mark, and it must still be seen as one valid sequence.
    QTest::newRow("UTF-8 across 64 KiB") << QByteArray(65535, 'a') + "\xC3\xA9\xE1\xBB\x87"
                                         << QString(65535, u'a') + QString::fromUtf8("éệ");
    // Here the three-byte sequence starts at offset 65534 but only two of its bytes follow before
    // the 'b's, so the break at the 64 KiB mark must not hide the error, and the whole file is
    // read as 8-bit.
    QTest::newRow("UTF-8 across 64 KiB, cut short there")
        << QByteArray(65534, 'a') + "\xE1\xBB" + QByteArray(10, 'b')
        << QString(65534, u'a') + QString::fromUtf8("á»") + QString(10, u'b');
    // The only non-ASCII byte sits after the first 65536 bytes, so the encoding verdict has to
    // take in the whole file, not just its start.
    QTest::newRow("8-bit after 64 KiB of ASCII")
        << QByteArray(65536, 'a') + "caf\xE9" << QString(65536, u'a') + QString::fromUtf8("café");
}

void TestDocuments::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(DecodeTextFile(bytes), text);
}

// Each row gives a file text, how many lines the single resulting paragraph splits into at
// QChar::LineSeparator, and the CR LF form PaneText reports.
void TestDocuments::append_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("lines"); // lines in the one paragraph
    QTest::addColumn<QString>("paneText");

    // The final break leaves an empty third line inside the paragraph, yet PaneText reports only
    // "a\r\nb"; the row holds both facts together.
    QTest::newRow("CR LF with a final break") << "a\r\nb\r\n" << 3 << "a\r\nb";
    QTest::newRow("LF only") << "a\nb\nc" << 3 << "a\r\nb\r\nc";
    QTest::newRow("CR only") << "a\rb" << 2 << "a\r\nb";
    // LF followed by CR counts as one break, giving two lines, not three.
    QTest::newRow("LF CR is one break") << "a\n\rb" << 2 << "a\r\nb";
    // A form feed also ends a line; a tab, in the next row, does not.
    QTest::newRow("form feed") << "page one\fpage two" << 2 << "page one\r\npage two";
    QTest::newRow("tab stays in its line") << "a\tb" << 1 << "a\tb";
    QTest::newRow("blank lines kept inside") << "a\r\n\r\nb" << 3 << "a\r\n\r\nb";
}

// The file text lands in exactly one paragraph whatever its breaks, each break becoming a line
// separator inside that block.
void TestDocuments::append()
{
    QFETCH(QString, file);
    QFETCH(int, lines);
    QFETCH(QString, paneText);
    TRichViewEdit pane;
    m_style.attach(&pane);
    AppendFileText(&pane, file, m_style);
    QCOMPARE(pane.document()->blockCount(), 1);
    QCOMPARE(pane.document()->begin().text().split(QChar::LineSeparator).size(), lines);
    QCOMPARE(PaneText(*pane.document()), paneText);
}

// Text already in the pane stays in front of appended file text, and the two are joined with a
// break between them.
void TestDocuments::appendKeepsWhatThePaneHolds()
{
    TRichViewEdit pane;
    m_style.attach(&pane);
    FillPane(&pane, "kept\r\nhere", m_style);
    AppendFileText(&pane, "from\r\nfile", m_style);
    QCOMPARE(pane.document()->blockCount(), 3);
    QCOMPARE(PaneText(*pane.document()), QStringLiteral("kept\r\nhere\r\nfrom\r\nfile"));
    // Appending an empty string must not add an empty paragraph; the block count stays at three.
    AppendFileText(&pane, "", m_style); // an empty file adds nothing
    QCOMPARE(pane.document()->blockCount(), 3);
}

// DocumentAsText writes UTF-16 LE behind a BOM, with CR LF between paragraphs, so n paragraphs
// give n-1 breaks.
void TestDocuments::textFormat_data()
{
    QTest::addColumn<QStringList>("paragraphs");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("one paragraph x") << QStringList{"x"} << QByteArray("\xFF\xFEx\0", 4);
    QTest::newRow("two paragraphs") << QStringList{"a", "b"}
                                    << QByteArray("\xFF\xFE"
                                                  "a\0\r\0\n\0b\0",
                                                  10);
    // Three paragraphs give two CR LF pairs: 2 BOM bytes plus 5 characters of 2 bytes each make
    // the 12 bytes.
    QTest::newRow("empty lines are written too")
        << QStringList{"", "a", ""} << QByteArray("\xFF\xFE\r\0\n\0a\0\r\0\n\0", 12);
    QTest::newRow("tab") << QStringList{"a\tb"}
                         << QByteArray("\xFF\xFE"
                                       "a\0\t\0b\0",
                                       8);
    QTest::newRow("Vietnamese") << QStringList{QString::fromUtf8("ệ")} << QByteArray("\xFF\xFE\xC7\x1E", 4);
}

void TestDocuments::textFormat()
{
    QFETCH(QStringList, paragraphs);
    QFETCH(QByteArray, bytes);
    TRichView pane;
    m_style.attach(&pane);
    // When the last paragraph is empty, the join already ends in CR LF (for {"", "a", ""} it is
    // "\r\na\r\n"); one more CR LF is added so the pane also receives a break for that empty
    // paragraph.
    FillPane(&pane, paragraphs.join("\r\n") + (paragraphs.last().isEmpty() ? "\r\n" : ""), m_style);
    QCOMPARE(DocumentAsText(*pane.document()), bytes);
}

void TestDocuments::savedTextReadsBack()
{
    // What Save writes, Open reads back unchanged.
    TRichView source;
    m_style.attach(&source);
    // The text mixes non-ASCII letters, a tab and an empty line, the cases most likely to change
    // in a round trip.
    const QString text = QString::fromUtf8("Xin chào\r\nthế giới\tvà\r\n\r\nbạn");
    FillPane(&source, text, m_style);
    const QString path = m_dir.filePath("round.txt");
    WriteWholeFile(path, DocumentAsText(*source.document()));

    TRichViewEdit target;
    m_style.attach(&target);
    // The target gets the file as one paragraph with line separators while the source has separate
    // paragraphs; PaneText gives CR LF for both, so the comparison still holds.
    AppendFileText(&target, DecodeTextFile(ReadWholeFile(path)), m_style);
    QCOMPARE(PaneText(*target.document()), text);
}

// Builds three paragraphs: two differently styled runs, a second paragraph in block format 1
// holding a tab and a line separator, and an empty last one.
void TestDocuments::html()
{
    TRichView pane;
    m_style.attach(&pane);
    QTextCursor cursor(pane.document());
    // The run holds &, ", < and ' so that every character HTML must escape is checked.
    cursor.insertText("Tom & \"Jerry\" <3 'x'", m_style.charFormat(0));
    cursor.insertText(" heading", m_style.charFormat(1));
    cursor.insertBlock(m_style.blockFormat(1), m_style.charFormat(0));
    cursor.insertText(QString::fromUtf8("tab\there") + QChar(QChar::LineSeparator) + QString::fromUtf8("dòng"),
                      m_style.charFormat(0));
    cursor.insertBlock(m_style.blockFormat(0), m_style.charFormat(0));

    // The title is passed raw and must come out escaped inside <title>.
    const QString page = QString::fromUtf8(DocumentAsHtml(*pane.document(), "a<b>&c", m_style));
    QVERIFY(page.contains("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"));
    QVERIFY(page.contains("<title>a&lt;b&gt;&amp;c</title>"));
    QVERIFY(page.contains("Tom &amp; &quot;Jerry&quot; &lt;3 &#39;x&#39;"));
    // Each run gets its own inline style from its character format, in the order font, size,
    // colour, then weight.
    QVERIFY(page.contains("font-family: 'Tahoma'; font-size: 14pt; color: #000000\">Tom"));
    QVERIFY(page.contains("font-family: 'Arial'; font-size: 10pt; color: #0000ff; font-weight: bold\"> heading"));
    // Block format 1 shows up as centred text on the paragraph.
    QVERIFY(page.contains("text-align: center\"><span"));
    // A line separator becomes <br>, and a tab is written as it is.
    QVERIFY(page.contains(QString::fromUtf8("tab\there<br>dòng")));
    // One <p element per block, the empty last one included.
    QCOMPARE(page.count("<p "), 3);
    QVERIFY(page.contains("<p style=\"margin: 0\"><br></p>")); // the empty last paragraph
    // No script is ever written, even though the text holds markup-like characters.
    QVERIFY(!page.contains("<script"));
}

// IsTextFileName accepts only a final ".txt" in any letter case, and HtmlTitleFor strips the
// folder and only the last suffix.
void TestDocuments::fileNames_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("text");
    QTest::addColumn<QString>("title");
    QTest::newRow("txt") << "/x/notes.txt" << true << "notes";
    QTest::newRow("TXT") << "/x/NOTES.TXT" << true << "NOTES";
    QTest::newRow("tXt") << "/x/a.tXt" << true << "a";
    QTest::newRow("html") << "/x/report.final.html" << false << "report.final";
    QTest::newRow("htm") << "/x/page.htm" << false << "page";
    QTest::newRow("doc") << "/x/letter.doc" << false << "letter";
    QTest::newRow("no extension") << "/x/readme" << false << "readme";
    // A dot in a folder name is not taken as the file's extension.
    QTest::newRow("dot in folder only") << "/x.txt/readme" << false << "readme";
    // Only the last suffix counts, so ".txt" in the middle neither makes a text file nor leaves
    // the title.
    QTest::newRow("txt in the middle") << "/x/a.txt.html" << false << "a.txt";
}

void TestDocuments::fileNames()
{
    QFETCH(QString, path);
    QFETCH(bool, text);
    QFETCH(QString, title);
    QCOMPARE(IsTextFileName(path), text);
    QCOMPARE(HtmlTitleFor(path), title);
}

void TestDocuments::fileFailures()
{
    QTemporaryDir dir;
    // "plain" is a regular file, so "plain/out.txt" fails with "Not a directory", while
    // "missing/out.txt" fails with "No such file or directory".
    writeBytes(dir.filePath("plain"), "x");
    const QString old = dir.filePath("old.txt");
    writeBytes(old, "old content");

    // Root writes into read-only folders, so these fail by their shape.
    for (const QString &path : {dir.filePath("plain/out.txt"), dir.filePath("missing/out.txt")}) {
        // Every error message has the form "Cannot write <path>: <system error text>".
        try {
            WriteWholeFile(path, "data");
            QFAIL("the write should have failed");
        } catch (const AppError &e) {
            QVERIFY2(e.text().startsWith("Cannot write " + path + ": "), qPrintable(e.text()));
            QVERIFY(e.text().contains(path.contains("plain/") ? "Not a directory" : "No such file or directory"));
        }
    }
    try {
        WriteWholeFile(dir.path(), "data");
        QFAIL("writing over a folder should have failed");
    } catch (const AppError &e) {
        QCOMPARE(e.text(), "Cannot write " + dir.path() + ": Is a directory");
    }
    // None of the failed writes touched the existing file.
    QCOMPARE(readBytes(old), QByteArray("old content"));

    // A missing file and a folder both fail with the "Cannot read <path>: " form.
    for (const QString &path : {dir.filePath("nothing.txt"), dir.path()}) {
        try {
            ReadWholeFile(path);
            QFAIL("the read should have failed");
        } catch (const AppError &e) {
            QVERIFY2(e.text().startsWith("Cannot read " + path + ": "), qPrintable(e.text()));
        }
    }
    WriteWholeFile(old, "new");
    QCOMPARE(ReadWholeFile(old), QByteArray("new"));
    // Neither the failed writes nor the overwrite leave extra entries in the folder.
    QCOMPARE(folderEntries(dir.path()), QStringList({"old.txt", "plain"}));

    // A name at the length limit is saved like any other.
    const QString longName = dir.filePath(QString(251, u'n') + ".txt");
    WriteWholeFile(longName, "long");
    QCOMPARE(ReadWholeFile(longName), QByteArray("long"));
    QFile::remove(longName);
}

void TestDocuments::openRefusesWhatIsNoTextFile()
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("pipe.txt");
    // The FIFO is made with owner read and write only; opening it to read would block until a
    // writer appears.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString big = dir.filePath("big.txt");
    // One byte over MaxOpenFileSize must be refused, while exactly MaxOpenFileSize, checked last,
    // is read in full, so the limit is inclusive.
    QVERIFY(writeBytes(big, QByteArray(MaxOpenFileSize + 1, 'x')));
    const QString limit = dir.filePath("limit.txt");
    QVERIFY(writeBytes(limit, QByteArray(MaxOpenFileSize, 'x')));

    // A pipe with no writer would hold the window at open; a device like
    // /dev/zero has no end and would fill the memory.
    const QList<std::pair<QString, QString>> refused = {
        {fifo, "Cannot read " + fifo + ": Not a regular file"},
        {"/dev/zero", "Cannot read /dev/zero: Not a regular file"},
        {big, "Cannot read " + big + ": File too large (more than 2 MiB)"},
    };
    // Each refused path must give exactly its message, naming the path and the reason.
    for (const auto &[path, message] : refused) {
        try {
            ReadWholeFile(path);
            QFAIL(qPrintable("reading " + path + " should have failed"));
        } catch (const AppError &e) {
            QCOMPARE(e.text(), message);
        }
    }
    QCOMPARE(ReadWholeFile(limit).size(), MaxOpenFileSize);
}

void TestDocuments::readingStopsPastTheLimit()
{
    // The system's own files say they hold nothing, and this one holds a
    // word for every page the process could map (gigabytes). Reading it must
    // stop one byte past the largest file Open takes, at once and in little
    // memory. A child process reads it, with its memory capped where the
    // build allows, so that a reader that never stops is ended, not the test.
    const QByteArray path("/proc/self/pagemap");
    // Skips rather than fails on systems that hide the page map.
    if (::access(path.constData(), R_OK) != 0)
        QSKIP("this system does not let a process read its page map");
    // The child reports its outcome as text through this pipe; the parent only reads.
    int fds[2];
    QCOMPARE(::pipe(fds), 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        ::close(fds[0]);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        // The first field of /proc/self/statm is the process's total size in pages; if it cannot
        // be read, pages stays 0 and the cap is just the extra room.
        long pages = 0;
        if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1)
                pages = 0;
            std::fclose(statm);
        }
        // The cap is the current size in bytes plus 512 MiB (512u << 20 = 536870912 bytes), enough
        // for a bounded read but too little to read the whole page map.
        const rlim_t cap = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + (512u << 20);
        const rlimit memory = {cap, cap};
        ::setrlimit(RLIMIT_AS, &memory);
#endif
        // One of three outcomes ends up here: the byte count of a read that went through, the
        // AppError text, or "out of memory" when the cap is hit.
        QByteArray said;
        try {
            said = "read " + QByteArray::number(ReadWholeFile(path).size()) + " bytes";
        } catch (const AppError &e) {
            said = e.text().toUtf8();
        } catch (const std::bad_alloc &) {
            said = "out of memory";
        }
        // Exit status 0 means the whole report reached the pipe; _exit ends the forked child
        // without running the parent's exit-time cleanup.
        const bool written = ::write(fds[1], said.constData(), size_t(said.size())) == said.size();
        ::_exit(written ? 0 : 1);
    }
    ::close(fds[1]);
    // On every way out of the test, including a failed check that returns early, the Reaper kills
    // and reaps a child still running and closes the read end.
    struct Reaper
    {
        pid_t pid;
        int fd;
        ~Reaper()
        {
            if (pid > 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
            ::close(fd);
        }
    } reaper{child, fds[0]};
    int status = -1;
    bool ended = false;
    // Once waitpid has reaped the child, ended latches true so it is never called again; a second
    // call would fail and status would be lost.
    auto hasEnded = [&] { return ended = ended || ::waitpid(child, &status, WNOHANG) == child; };
    // Polls for up to 60 seconds; on timeout the macro returns and the Reaper kills the child.
    QTRY_VERIFY_WITH_TIMEOUT(hasEnded(), 60000);
    // The child is already reaped, so the Reaper must not kill or wait on it again.
    reaper.pid = 0;
    QByteArray said(4096, '\0');
    // The child wrote its short message in one write and has exited, so one read gets all of it; a
    // failed read leaves the buffer empty.
    const ssize_t got = ::read(fds[0], said.data(), size_t(said.size()));
    said.truncate(got > 0 ? qsizetype(got) : 0);
    QCOMPARE(said, QByteArray("Cannot read /proc/self/pagemap: File too large (more than 2 MiB)"));
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

void TestDocuments::saveLeavesReadOnlyFileAlone()
{
    // Root writes read-only files all the same; a user does not.
    QTemporaryDir dir;
    // The folder is open to everyone, so only the file's own 0444 mode stands between the
    // unprivileged user and the save.
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0777) == 0);
    const QString kept = dir.filePath("kept.txt");
    QVERIFY(writeBytes(kept, "precious"));
    // When not running as root the chown may fail, and that is accepted; runAsNobody then reports
    // it cannot switch and the test skips.
    QVERIFY(::chown(QFile::encodeName(kept).constData(), 65534, 65534) == 0 || ::geteuid() != 0);
    QVERIFY(::chmod(QFile::encodeName(kept).constData(), 0444) == 0);
    // 0 means the write went through, 1 the expected refusal, and 2 any other error.
    const int result = runAsNobody([&] {
        try {
            WriteWholeFile(kept, "new");
            return 0;
        } catch (const AppError &e) {
            return e.text() == "Cannot write " + kept + ": Permission denied" ? 1 : 2;
        }
    });
    if (result < 0)
        QSKIP("needs root to act as an unprivileged user");
    QCOMPARE(result, 1);
    QCOMPARE(readBytes(kept), QByteArray("precious"));
    // The refused save left no temporary or replacement file beside the original.
    QCOMPARE(folderEntries(dir.path()), QStringList{"kept.txt"});
}

namespace {

// A file of the unprivileged user in a folder of root's (0755), which takes no
// new files from that user.
QString lockedFolderFile(const QString &folder, const QByteArray &content)
{
    // Steps run in order and stop at the first failure, and any failure aborts the whole run with
    // qFatal, since later checks would be meaningless.
    const QString path = folder + "/kept.txt";
    if (::chmod(QFile::encodeName(folder).constData(), 0755) != 0 || !writeBytes(path, content)
        || ::chown(QFile::encodeName(path).constData(), 65534, 65534) != 0
        || ::chmod(QFile::encodeName(path).constData(), 0644) != 0)
        qFatal("cannot make the fixture");
    return path;
}

// WriteWholeFile as the unprivileged user: its error text, "" when it went
// through, or a null string when the tests cannot act as that user.
QString saveAsNobody(const QString &path, const QByteArray &bytes)
{
    // The lambda's result is only an int, so the error text travels through this file, opened up
    // to 0666 so the unprivileged user can write it.
    QTemporaryFile report;
    if (!report.open() || ::chmod(QFile::encodeName(report.fileName()).constData(), 0666) != 0)
        qFatal("no report file");
    const int result = runAsNobody([&] {
        try {
            WriteWholeFile(path, bytes);
            return 0;
        } catch (const AppError &e) {
            return writeBytes(report.fileName(), e.text().toUtf8()) ? 1 : 2;
        }
    });
    if (result < 0)
        return QString();
    // A null string means the test could not act as the user; a non-null empty one means the save
    // went through.
    return result == 0 ? QStringLiteral("") : QString::fromUtf8(readBytes(report.fileName()));
}

} // namespace

void TestDocuments::saveRewritesFileInLockedFolder()
{
    if (::geteuid() != 0)
        QSKIP("needs root to act as an unprivileged user");
    QTemporaryDir dir;
    // The old content is longer than "new", so the check below also proves the file was cut to the
    // new length.
    const QString path = lockedFolderFile(dir.path(), "an older and longer text");
    const QString error = saveAsNobody(path, "new");
    // A null result would mean the save never ran as the unprivileged user.
    QVERIFY(!error.isNull());
    QCOMPARE(error, QStringLiteral(""));
    QCOMPARE(readBytes(path), QByteArray("new"));
    QCOMPARE(folderEntries(dir.path()), QStringList{"kept.txt"});
    // After the rewrite the file keeps its 0644 mode and its owner, uid 65534.
    struct stat st = {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, 0644u);
    QCOMPARE(st.st_uid, 65534u);

    // A new file cannot be made there.
    const QString fresh = dir.filePath("fresh.txt");
    // Creating a file is refused in the same folder where rewriting one succeeded.
    QCOMPARE(saveAsNobody(fresh, "x"), "Cannot write " + fresh + ": Permission denied");
    QCOMPARE(folderEntries(dir.path()), QStringList{"kept.txt"});
}

void TestDocuments::saveInPlaceOnFullDiskKeepsFile()
{
    if (::geteuid() != 0)
        QSKIP("needs root to act as an unprivileged user");
    QTemporaryDir mountPoint;
    const QString where = mountPoint.path();
    // A 64 KiB tmpfs fills up quickly; if mounting is not possible the test skips.
    if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=64k,mode=0755", "tmpfs", where}) != 0)
        QSKIP("cannot mount a small file system here");
    // Unmounts on every way out, failed checks included.
    auto unmount = qScopeGuard([&] { QProcess::execute("umount", {where}); });

    const QByteArray original = "the saved text";
    const QString path = lockedFolderFile(where, original);
    QFile filler(where + "/filler");
    QVERIFY(filler.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'x');
    // Writes 4 KiB blocks until a write or flush falls short, leaving the file system full.
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    filler.close();

    // The room is taken before any byte changes: the file keeps its text.
    QCOMPARE(saveAsNobody(path, QByteArray(40000, 'n')), "Cannot write " + path + ": No space left on device");
    QCOMPARE(readBytes(path), original);
    // The failed save left no partial or temporary file behind.
    QCOMPARE(folderEntries(where), QStringList({"filler", "kept.txt"}));
}

void TestDocuments::urlPrefix_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("prefix");
    QTest::newRow("http") << "http://example.com" << true;
    QTest::newRow("HTTPS upper") << "HTTPS://EXAMPLE.COM" << true;
    QTest::newRow("mixed case www") << "wWw.example.com" << true;
    QTest::newRow("ftp dot") << "ftp.example.com" << true;
    QTest::newRow("ftp scheme") << "Ftp://host/file" << true;
    QTest::newRow("file") << "file:///tmp/x" << true;
    QTest::newRow("gopher") << "gopher://x" << true;
    QTest::newRow("mailto") << "MailTo:someone@example.com" << true;
    QTest::newRow("mailto slashes") << "mailto://x" << true;
    QTest::newRow("news") << "news:comp.lang" << true;
    QTest::newRow("telnet") << "telnet:host" << true;
    QTest::newRow("wais") << "wais:x" << true;
    // The prefix alone counts, with nothing after it; one slash short, in "http:/", does not.
    QTest::newRow("prefix alone") << "HTTP://" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("too short") << "http:/" << false;
    QTest::newRow("not at the start") << " http://x" << false;
    QTest::newRow("mail address") << "someone@example.com" << false;
    QTest::newRow("dotless i is no i") << QString::fromUtf8("fıle://x") << false;
}

void TestDocuments::urlPrefix()
{
    QFETCH(QString, text);
    QFETCH(bool, prefix);
    QCOMPARE(HasUrlPrefix(text), prefix);
}

// LooksLikeMailAddress needs an @ with a dot somewhere after it; a dot only before the @ is not
// enough.
void TestDocuments::mailAddress_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("mail");
    QTest::newRow("address") << "someone@example.com" << true;
    QTest::newRow("dot before and after") << "first.last@mail.example.org" << true;
    QTest::newRow("dot only before @") << "first.last@localhost" << false;
    QTest::newRow("no dot") << "someone@example" << false;
    QTest::newRow("no @") << "example.com" << false;
    QTest::newRow("empty") << "" << false;
    // A second @ does not reject the text, since a dot still follows an @.
    QTest::newRow("two @") << "a@b@c.d" << true;
}

void TestDocuments::mailAddress()
{
    QFETCH(QString, text);
    QFETCH(bool, mail);
    QCOMPARE(LooksLikeMailAddress(text), mail);
}

// QTEST_MAIN gives the run a QApplication when the widgets library is linked, which these tests
// need because they build panes.
QTEST_MAIN(TestDocuments)
#include "tst_documents.moc"
