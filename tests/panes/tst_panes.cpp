// The panes' text in and out: lines, trimming, messages, pasting as plain text, wrapping and links.

#include "panes/Documents.h"
#include "panes/Panes.h"
#include "panes/RichStyle.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextLayout>
#include <QtTest>

namespace {

// A pane's paragraphs as the user sees them, line breaks inside a paragraph
// shown as "|".
QStringList paragraphs(const QTextEdit &pane)
{
    // Collects one entry per block, so a paragraph longer than a block holds would show here as
    // several entries.
    QStringList out;
    const QTextDocument *document = pane.document();
    // An empty document still has one empty block, so without this check an empty pane would give
    // {""} instead of an empty list; fillPane's "empty" row relies on this.
    if (document->isEmpty())
        return out;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        out << block.text().replace(QChar::LineSeparator, u'|');
    return out;
}

// Builds a pane from paragraphs; inside a paragraph, "|" is a line break.
void build(QTextEdit &pane, const TRVStyle &style, const QStringList &paras)
{
    pane.clear();
    QTextCursor cursor(pane.document());
    bool first = true;
    for (QString para : paras) {
        // A cleared document already has one block, so the first paragraph goes into it and a new
        // block is opened only before each later one; this keeps the pane at exactly paras.size()
        // blocks, or one empty block when paras is empty.
        if (!first)
            cursor.insertBlock(style.blockFormat(0), style.charFormat(0));
        first = false;
        // para is a copy from the range-for, so this replace leaves the caller's list untouched.
        cursor.insertText(para.replace(u'|', QChar::LineSeparator), style.charFormat(0));
    }
}

} // namespace

// Slots share one style and one editable pane, attached once before the first slot; the slots that
// use m_pane first put in their own content, while slots that change fonts or need a shown widget
// make panes of their own.
class TestPanes : public QObject
{
    Q_OBJECT

    TRVStyle m_style;
    TRichViewEdit m_pane;

private slots:
    // Runs once before every other slot, so m_pane carries m_style for all of them.
    void initTestCase() { m_style.attach(&m_pane); }

    void paneText_data();
    void paneText();
    void paneTextJoinsRunsOfOneLine();
    void trimEnds_data();
    void trimEnds();

    void objectReplacementCharacterIsText_data();
    void objectReplacementCharacterIsText();

    void fillPane_data();
    void fillPane();
    void messageIsOneParagraph();
    void clear();
    void styleChangeKeepsContent();
    void sourcePanePastesPlainText();

    void longUnbrokenRun_data();
    void longUnbrokenRun();
    void wrapModeFollowsText_data();
    void wrapModeFollowsText();
    void wrapModeFollowsEdits();
    void ordinaryTextWrapsAtWordEnds();
    void linkClickOpensItsOwnItem_data();
    void linkClickOpensItsOwnItem();
};

// Each row lists the pane's paragraphs and the text PaneText must give: paragraphs joined by CR
// LF, with blanks trimmed only at the ends of the whole text, never inside it.
void TestPanes::paneText_data()
{
    QTest::addColumn<QStringList>("paras");
    QTest::addColumn<QString>("text");

    QTest::newRow("trimmed at both ends") << QStringList{"  a", "b  ", ""} << "a\r\nb";
    // Spaces and tabs in every paragraph, including the tab-only one, trim down to an empty text.
    QTest::newRow("only blanks") << QStringList{"  ", "", " \t "} << "";
    QTest::newRow("empty pane") << QStringList{} << "";
    QTest::newRow("inner empty lines stay") << QStringList{"a", "", "b"} << "a\r\n\r\nb";
    QTest::newRow("tab inside a line") << QStringList{"a\tb"} << "a\tb";
    // A line separator inside one block reads back as CR LF, just like a break between blocks.
    QTest::newRow("line break inside a paragraph") << QStringList{"a|b", "c"} << "a\r\nb\r\nc";
    QTest::newRow("inner blanks untouched") << QStringList{"a \u00A0 b"} << QString::fromUtf8("a \u00A0 b");
    QTest::newRow("object replacement character is text")
        << QStringList{QString(QChar::ObjectReplacementCharacter) + "x"}
        << QString(QChar::ObjectReplacementCharacter) + "x";
}

void TestPanes::paneText()
{
    QFETCH(QStringList, paras);
    QFETCH(QString, text);
    build(m_pane, m_style, paras);
    QCOMPARE(PaneText(*m_pane.document()), text);
}

// charFormat(0), (1) and (3) are different styles, so the document holds three runs in one block;
// PaneText must join them without a break.
void TestPanes::paneTextJoinsRunsOfOneLine()
{
    // Two differently styled runs and a tab on one line stay one line.
    m_pane.clear();
    QTextCursor cursor(m_pane.document());
    cursor.insertText("Hello ", m_style.charFormat(0));
    cursor.insertText("world", m_style.charFormat(1));
    cursor.insertText("\tagain", m_style.charFormat(3));
    QCOMPARE(PaneText(*m_pane.document()), QStringLiteral("Hello world\tagain"));
}

// TrimPaneEnds strips blanks, line ends, format and control characters at both ends, those beyond
// the BMP included, but keeps emoji and a lone surrogate, and changes nothing inside the text.
void TestPanes::trimEnds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("trimmed");
    QTest::newRow("nothing to trim") << "abc"
                                     << "abc";
    QTest::newRow("spaces tabs line ends") << " \t\r\nabc\r\n\t "
                                           << "abc";
    QTest::newRow("no-break space and BOM") << QString::fromUtf8("\u00A0\uFEFFabc\u00A0") << "abc";
    QTest::newRow("ideographic space") << QString::fromUtf8("\u3000abc\u3000") << "abc";
    QTest::newRow("zero width space and joiners") << QString::fromUtf8("\u200Babc\u200D") << "abc";
    QTest::newRow("line and paragraph separators") << QString::fromUtf8("\u2028abc\u2029") << "abc";
    QTest::newRow("controls") << QString::fromUtf8("\u0001\u007Fabc\u0085") << "abc";
    QTest::newRow("format character beyond the BMP") << QString::fromUtf8("\U000E0001abc\U000E0001") << "abc";
    QTest::newRow("emoji at the ends stay")
        << QString::fromUtf8("\U0001F600abc\U0001F600") << QString::fromUtf8("\U0001F600abc\U0001F600");
    QTest::newRow("inside untouched") << QString::fromUtf8(" a \u00A0\t b ") << QString::fromUtf8("a \u00A0\t b");
    QTest::newRow("all trimmable") << QString::fromUtf8(" \u00A0\t\r\n\uFEFF") << "";
    // The trailing space goes, while the unpaired high surrogate stays.
    QTest::newRow("lone surrogate stays") << QString(QChar(0xD800)) + " " << QString(QChar(0xD800));
}

void TestPanes::trimEnds()
{
    QFETCH(QString, text);
    QFETCH(QString, trimmed);
    QCOMPARE(TrimPaneEnds(text), trimmed);
}

// One row per reader, so a failure names the reader that lost U+FFFC.
void TestPanes::objectReplacementCharacterIsText_data()
{
    QTest::addColumn<QString>("reader");
    for (const char *reader : {"pane text", "selected text", "saved text", "saved HTML", "copied text", "copied HTML"})
        QTest::newRow(reader) << QString::fromLatin1(reader);
}

// The panes hold no pictures: U+FFFC is the user's text, and every reader
// gives it back, at the end of the text too.
void TestPanes::objectReplacementCharacterIsText()
{
    QFETCH(QString, reader);
    const QString object(QChar::ObjectReplacementCharacter);
    // U+FFFC appears twice: once inside the first line and once as the whole last line, where
    // trimming at the end could drop it.
    FillPane(&m_pane, "a" + object + "b\r\n" + object, m_style);
    // The selection is needed by the selected-text reader and by SelectionMimeData.
    m_pane.selectAll();
    const QTextDocument &document = *m_pane.document();
    QString read;
    if (reader == "pane text") {
        read = PaneText(document);
    } else if (reader == "selected text") {
        read = SelectedPaneText(&m_pane);
    } else if (reader == "saved text") {
        // mid(2) skips the two-byte byte order mark that DocumentAsText writes before the UTF-16LE
        // text.
        read = QStringDecoder(QStringConverter::Utf16LE).decode(DocumentAsText(document).mid(2));
    } else if (reader == "saved HTML") {
        read = QString::fromUtf8(DocumentAsHtml(document, QStringLiteral("t"), m_style));
    } else {
        const std::unique_ptr<QMimeData> data(SelectionMimeData(&m_pane));
        // The HTML may carry U+FFFC as a numeric character reference, so it is turned back into
        // the character before counting.
        read = reader == "copied text" ? data->text() : data->html().replace("&#xFFFC;", object);
    }
    // A count of exactly two proves that neither occurrence, the one at the end included, was
    // dropped or doubled.
    QVERIFY2(read.contains("a" + object + "b") && read.count(object) == 2, qPrintable(read));
}

// Columns: the text handed to FillPane, the blocks it must make, and what PaneText reads back,
// trimmed at both ends.
void TestPanes::fillPane_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("paras");
    QTest::addColumn<QString>("readBack");

    QTest::newRow("empty") << "" << QStringList{} << "";
    QTest::newRow("one line") << "x" << QStringList{"x"} << "x";
    // A final break only closes the last line, so "x\r\n" makes one block, while "a\r\n\r\n" keeps
    // a single empty last block.
    QTest::newRow("final break ends the line") << "x\r\n" << QStringList{"x"} << "x";
    QTest::newRow("final empty line kept once") << "a\r\n\r\n" << QStringList{"a", ""} << "a";
    QTest::newRow("two lines") << "a\r\nb" << QStringList{"a", "b"} << "a\r\nb";
    QTest::newRow("leading empty lines") << "\r\n\r\na" << QStringList{"", "", "a"} << "a";
    QTest::newRow("lone LF and CR") << "a\nb\rc" << QStringList{"a", "b", "c"} << "a\r\nb\r\nc";
    // Only CR followed by LF is one break; LF followed by CR counts as two, which leaves an empty
    // paragraph between them.
    QTest::newRow("LF CR is two breaks") << "a\n\rb" << QStringList{"a", "", "b"} << "a\r\n\r\nb";
    QTest::newRow("tabs and blanks kept") << "  a\tb  " << QStringList{"  a\tb  "} << "a\tb";
    // U+FDD0 and U+FDD1 reach the pane as U+FFFD, so they can never act as frame marks in the
    // document.
    QTest::newRow("frame marks are no frames")
        << QString::fromUtf8("a\uFDD0b\uFDD1c") << QStringList{QString::fromUtf8("a\uFFFDb\uFFFDc")}
        << QString::fromUtf8("a\uFFFDb\uFFFDc");
    QTest::newRow("Vietnamese") << QString::fromUtf8("Xin chào\r\nthế giới")
                                << QStringList{QString::fromUtf8("Xin chào"), QString::fromUtf8("thế giới")}
                                << QString::fromUtf8("Xin chào\r\nthế giới");
}

void TestPanes::fillPane()
{
    QFETCH(QString, text);
    QFETCH(QStringList, paras);
    QFETCH(QString, readBack);
    // Old content is put in first, so the test proves that FillPane replaces the pane's text
    // rather than adding to it.
    build(m_pane, m_style, {"old", "content"});
    FillPane(&m_pane, text, m_style);
    QCOMPARE(paragraphs(m_pane), paras);
    QCOMPARE(PaneText(*m_pane.document()), readBack);
    // Every paragraph and every run must carry style number 0, whatever was in the pane before.
    for (QTextBlock block = m_pane.document()->begin(); block.isValid(); block = block.next()) {
        QCOMPARE(block.blockFormat().intProperty(TRVStyle::ParaStyleProperty), 0);
        for (auto it = block.begin(); !it.atEnd(); ++it)
            QCOMPARE(it.fragment().charFormat().intProperty(TRVStyle::TextStyleProperty), 0);
    }
}

void TestPanes::messageIsOneParagraph()
{
    // A message keeps its line breaks as separators inside a single paragraph, yet still reads
    // back with CR LF.
    ShowMessageInPane(&m_pane, "a\r\nb", m_style);
    QCOMPARE(paragraphs(m_pane), QStringList{"a|b"});
    QCOMPARE(PaneText(*m_pane.document()), QStringLiteral("a\r\nb"));

    const QString wait = QStringLiteral("Translation, please wait ...");
    ShowMessageInPane(&m_pane, wait, m_style);
    QCOMPARE(paragraphs(m_pane), QStringList{wait});

    // FillPane, unlike a message, turns each line into its own paragraph.
    FillPane(&m_pane, "a\r\nb", m_style);
    QCOMPARE(paragraphs(m_pane), QStringList({"a", "b"}));
}

void TestPanes::clear()
{
    FillPane(&m_pane, "some\r\ntext", m_style);
    ClearPane(&m_pane, m_style);
    QVERIFY(m_pane.document()->isEmpty());
    QCOMPARE(PaneText(*m_pane.document()), QString());
    // Clearing a pane that is already empty must leave it empty as well.
    ClearPane(&m_pane, m_style); // an empty pane stays empty
    QVERIFY(m_pane.document()->isEmpty());
}

void TestPanes::styleChangeKeepsContent()
{
    // A style and panes of its own, so the font changes below cannot reach m_style or m_pane,
    // which the other slots use.
    TRVStyle style;
    TRichViewEdit first;
    TRichView second;
    style.attach(&first);
    style.attach(&second);
    QCOMPARE(first.font().family(), QStringLiteral("Tahoma"));

    FillPane(&first, "one\r\ntwo", style);
    QTextCursor cursor(second.document());
    cursor.insertText("plain ", style.charFormat(0));
    cursor.insertText("heading", style.charFormat(1));

    // Changing style 0 must reach both panes: the widget font, the document's default font, and
    // the runs already in them.
    style.setTextStyleFont(0, "Arial", 14);
    for (QTextEdit *pane : {static_cast<QTextEdit *>(&first), static_cast<QTextEdit *>(&second)}) {
        QCOMPARE(pane->font().family(), QStringLiteral("Arial"));
        QCOMPARE(pane->font().pointSize(), 14);
        QCOMPARE(pane->document()->defaultFont().family(), QStringLiteral("Arial"));
        // QFontInfo reports the font that is actually matched for the first run, not merely the
        // size that was asked for.
        const QFontInfo shown(pane->document()->begin().begin().fragment().charFormat().font());
        QCOMPARE(shown.pointSize(), 14);
    }
    QCOMPARE(PaneText(*first.document()), QStringLiteral("one\r\ntwo"));
    QCOMPARE(PaneText(*second.document()), QStringLiteral("plain heading"));

    // Another style's runs take its new font; plain runs keep the plain one.
    style.setTextStyleFont(1, "Liberation Serif", 20);
    const QTextBlock block = second.document()->begin();
    auto it = block.begin();
    QCOMPARE(it.fragment().charFormat().font().pointSize(), 14);
    ++it;
    QCOMPARE(it.fragment().text(), QStringLiteral("heading"));
    QCOMPARE(it.fragment().charFormat().fontFamilies().toStringList().value(0), QStringLiteral("Liberation Serif"));
    QCOMPARE(it.fragment().charFormat().fontPointSize(), 20.0);
    // The heading run keeps its weight when family and size change.
    QVERIFY(it.fragment().charFormat().fontWeight() >= QFont::Bold);
}

void TestPanes::sourcePanePastesPlainText()
{
    TRichViewEdit pane;
    // The clipboard takes ownership of the mime data, so it is not deleted here.
    auto *data = new QMimeData;
    data->setHtml("<b>bold</b> <a href='http://x'>link</a>");
    data->setText("bold link");
    QApplication::clipboard()->setMimeData(data);
    pane.paste();
    QCOMPARE(pane.toPlainText(), QStringLiteral("bold link"));
    QTextCursor cursor(pane.document());
    // Position 2 lies inside "bold"; a rich paste would have given it bold weight, and the link an
    // anchor.
    cursor.setPosition(2);
    QVERIFY(!cursor.charFormat().isAnchor());
    QVERIFY(cursor.charFormat().fontWeight() <= QFont::Normal);

    // Frame marks from the clipboard or a drop stay text: the pane remains one
    // frame of plain paragraphs.
    pane.clear();
    auto *marks = new QMimeData;
    marks->setText(QString::fromUtf8("a\uFDD0b\uFDD1c"));
    QApplication::clipboard()->setMimeData(marks);
    pane.paste();
    QCOMPARE(pane.toPlainText(), QString::fromUtf8("a\uFFFDb\uFFFDc"));
    // Pasted noncharacters create no child frame and no extra block, and they show as U+FFFD.
    QVERIFY(pane.document()->rootFrame()->childFrames().isEmpty());
    QCOMPARE(pane.document()->blockCount(), 1);
}

// A piece runs up to and including the space or hyphen that ends it. The text counts as long only
// when some piece is longer than MaxUnbrokenRun; for example, shorter plus " " makes exactly
// MaxUnbrokenRun characters, which is still within the limit.
void TestPanes::longUnbrokenRun_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isLong");
    // A piece between two places to break counts with the space or hyphen
    // that ends it.
    const QString run(MaxUnbrokenRun, u'x');
    const QString shorter(MaxUnbrokenRun - 1, u'x');
    const QString words = QStringLiteral("The quick brown fox jumps over the lazy dog. ").repeated(40);
    QTest::newRow("empty") << "" << false;
    QTest::newRow("words") << words << false;
    QTest::newRow("run at the limit") << run << false;
    QTest::newRow("run past the limit") << run + "x" << true;
    QTest::newRow("long run among words") << words + run + "yz " + words << true;
    QTest::newRow("long run at the end") << words + run + "y" << true;
    QTest::newRow("two runs at the limit") << shorter + " " + run << false;
    QTest::newRow("runs split by a paragraph end") << shorter + QChar::ParagraphSeparator + run << false;
    QTest::newRow("runs split by a hyphen") << shorter + "-" + run << false;
    // The no-break space at index 250 offers no break, so the whole piece is MaxUnbrokenRun + 2
    // characters long.
    QTest::newRow("no-break spaces do not break") << QString(run).replace(250, 1, QChar::Nbsp) + "xy" << true;
    // Ideographs allow a break between any two of them, so 1200 characters are never one piece.
    QTest::newRow("ideographs break anywhere") << QString::fromUtf8("\u4E2D\u6587").repeated(600) << false;
    QTest::newRow("Vietnamese") << QString::fromUtf8("Xin chào thế giới. ").repeated(100) << false;
}

void TestPanes::longUnbrokenRun()
{
    QFETCH(QString, text);
    QFETCH(bool, isLong);
    QCOMPARE(HasLongUnbrokenRun(text), isLong);
    // WrapModeFor picks WrapAnywhere exactly when the text has a long run, and word-boundary
    // wrapping otherwise.
    QCOMPARE(WrapModeFor(text), isLong ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);
}

void TestPanes::wrapModeFollowsText_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("anywhere");
    const QString words = QStringLiteral("hello world, the quick brown fox");
    const QString run(3 * MaxUnbrokenRun, u'x');
    // Six paths times two texts give twelve rows; the long run is three times the limit, with
    // words on both sides of it.
    for (const char *path : {"fill source", "fill result", "message in result", "paste", "append file", "typing"}) {
        QTest::addRow("%s: words", path) << path << words << false;
        QTest::addRow("%s: long run", path) << path << words + " " + run + " " + words << true;
    }
}

// Every way text reaches a pane leaves it with the wrap mode that lays the
// text out in linear time, in force in the document, and the text unchanged.
void TestPanes::wrapModeFollowsText()
{
    QFETCH(QString, path);
    QFETCH(QString, text);
    QFETCH(bool, anywhere);
    TRVStyle style;
    TRichViewEdit source;
    TRichView result;
    style.attach(&source);
    style.attach(&result);
    // Text goes into the source pane unless the path names the result pane.
    QTextEdit *pane = &source;
    if (path == "fill source") {
        FillPane(&source, text, style);
    } else if (path == "fill result") {
        pane = &result;
        FillPane(&result, text, style);
    } else if (path == "message in result") {
        pane = &result;
        ShowMessageInPane(&result, text, style);
    } else if (path == "paste") {
        QApplication::clipboard()->setText(text);
        source.paste();
    } else if (path == "append file") {
        AppendFileText(&source, text, style);
    } else {
        // Typing enters the text one key at a time, so the wrap mode must change while the edit is
        // in progress too.
        QTest::keyClicks(&source, text);
    }
    const QTextOption::WrapMode mode = anywhere ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
    QCOMPARE(PaneText(*pane->document()), text);
    QCOMPARE(pane->wordWrapMode(), mode);
    // Both the widget's wrap mode and the document's default text option must agree.
    QCOMPARE(pane->document()->defaultTextOption().wrapMode(), mode);

    // Emptied, the pane wraps at word boundaries again.
    ClearPane(pane, style);
    QCOMPARE(pane->document()->defaultTextOption().wrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
}

void TestPanes::wrapModeFollowsEdits()
{
    TRVStyle style;
    TRichViewEdit pane;
    style.attach(&pane);
    // The run plus its following space makes exactly MaxUnbrokenRun characters, so the filled text
    // is not yet long.
    const QString run(MaxUnbrokenRun - 1, u'x');
    FillPane(&pane, "a " + run + " bc", style);
    QCOMPARE(pane.document()->defaultTextOption().wrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);

    // Deleting the space after the run makes it one character too long...
    QTextCursor cursor(pane.document());
    // "a " takes positions 0 and 1, and the run takes 2 up to MaxUnbrokenRun, so 1 +
    // MaxUnbrokenRun is the space after the run; deleting it joins run and "bc" into
    // MaxUnbrokenRun + 1 characters.
    cursor.setPosition(1 + int(MaxUnbrokenRun));
    cursor.deleteChar();
    QCOMPARE(pane.document()->defaultTextOption().wrapMode(), QTextOption::WrapAnywhere);
    // ...undoing that gives it back its place to break,
    pane.undo();
    QCOMPARE(PaneText(*pane.document()), "a " + run + " bc");
    QCOMPARE(pane.document()->defaultTextOption().wrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    // and a long run in another paragraph than the one edited counts as well.
    FillPane(&pane, "a\r\n" + run + "xy", style);
    QCOMPARE(pane.document()->defaultTextOption().wrapMode(), QTextOption::WrapAnywhere);
    cursor.setPosition(0);
    cursor.insertText("b ");
    QCOMPARE(pane.document()->defaultTextOption().wrapMode(), QTextOption::WrapAnywhere);
    QCOMPARE(PaneText(*pane.document()), "b a\r\n" + run + "xy");
}

// Wrapping words of ordinary text stay whole: each screen line but the last
// ends after a space.
void TestPanes::ordinaryTextWrapsAtWordEnds()
{
    TRVStyle style;
    TRichView pane;
    style.attach(&pane);
    pane.resize(300, 200);
    pane.show();
    const QString text = QStringLiteral("Lexorvia translates between English and Vietnamese sentences. ").repeated(8);
    FillPane(&pane, text, style);
    const QTextBlock block = pane.document()->begin();
    // blockBoundingRect forces the layout, so block.layout() holds lines before this is checked.
    pane.document()->documentLayout()->blockBoundingRect(block); // lays the block out
    const QTextLayout *layout = block.layout();
    QVERIFY(layout->lineCount() > 4);
    // The last line is skipped because it ends the paragraph rather than a wrap.
    for (int i = 0; i + 1 < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        QCOMPARE(block.text().at(line.textStart() + line.textLength() - 1), u' ');
    }
    // PaneText trims the final space of the repeated sentence, hence the comparison with the
    // trimmed text.
    QCOMPARE(PaneText(*pane.document()), text.trimmed());
}

void TestPanes::linkClickOpensItsOwnItem_data()
{
    // The result pane holds "see " + "www.a.com" + "b@c.de" + " tail": two link
    // items side by side, each a run of its own in a link style.
    QTest::addColumn<int>("character"); // the clicked character's index in the paragraph
    QTest::addColumn<double>("where");  // across that character, 0 its left edge, 1 its right edge
    QTest::addColumn<QString>("opened");
    QTest::newRow("first item, first character") << 4 << 0.5 << "www.a.com";
    QTest::newRow("first item, right half of its last character") << 12 << 0.8 << "www.a.com";
    QTest::newRow("second item, left half of its first character") << 13 << 0.2 << "b@c.de";
    QTest::newRow("second item, right half of its first character") << 13 << 0.8 << "b@c.de";
    QTest::newRow("second item, right half of its last character") << 18 << 0.8 << "b@c.de";
}

void TestPanes::linkClickOpensItsOwnItem()
{
    QFETCH(int, character);
    QFETCH(double, where);
    QFETCH(QString, opened);

    TRichView view;
    m_style.attach(&view);
    view.resize(400, 100);
    QTextCursor cursor(view.document());
    cursor.insertText("see ", m_style.charFormat(0));
    // Styles 4 and 5 are the link styles; each item's href is its own text, which the signal then
    // reports.
    for (const auto &[text, style] : {std::pair{QStringLiteral("www.a.com"), 4}, {QStringLiteral("b@c.de"), 5}}) {
        QTextCharFormat link = m_style.charFormat(style);
        link.setAnchorHref(text);
        cursor.insertText(text, link);
    }
    cursor.insertText(" tail", m_style.charFormat(0));
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    const QTextLayout *layout = view.document()->firstBlock().layout();
    const QTextLine line = layout->lineAt(0);
    // cursorToX gives the x of the caret before and after the character; where picks a point
    // between those two, and adding the layout position gives the click point at mid-line height.
    const qreal left = line.cursorToX(character);
    const qreal right = line.cursorToX(character + 1);
    const QPointF at = layout->position() + QPointF(left + (right - left) * where, line.y() + line.height() / 2);
    // Exactly one linkActivated signal must carry the href of the clicked item.
    QSignalSpy links(&view, &TRichView::linkActivated);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at.toPoint());
    QCOMPARE(links.count(), 1);
    QCOMPARE(links.first().first().toString(), opened);
}

// QTEST_MAIN builds the application object and runs every private slot of TestPanes in order.
QTEST_MAIN(TestPanes)
#include "tst_panes.moc"
