// Paragraphs longer than a block holds read, edit, copy and save as one paragraph.
//
// Paragraphs longer than MaxBlockLength are held as several blocks; every way
// text reaches or leaves a pane gives back exactly the text.
#include "panes/Documents.h"
#include "panes/Panes.h"
#include "panes/RichStyle.h"

#include <QClipboard>
#include <QMimeData>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QtTest>

namespace {

QString repeated(const QString &piece, qsizetype size)
{
    QString text;
    while (text.size() < size)
        text += piece;
    return text;
}

// Long paragraphs of several kinds, each longer than two blocks.
QList<QPair<const char *, QString>> longTexts()
{
    const qsizetype n = 2 * MaxBlockLength + 777;
    const QString grin = QString::fromUcs4(U"\U0001F600");
    return {
        {"unbroken", repeated(QStringLiteral("0123456789"), n)},
        {"words", repeated(QStringLiteral("lorem ipsum dolor "), n)},
        {"CR LF around", "first line\r\n" + repeated(QStringLiteral("ab"), n) + "\r\n\r\nlast line"},
        // Decomposed Vietnamese: letters with one and two combining marks.
        {"decomposed letters", repeated(QString::fromUtf8("Tie\u0302\u0301ngVie\u0323\u0302t"), n)},
        {"decomposed words", repeated(QString::fromUtf8("Tie\u0302\u0301ng Vie\u0323\u0302t "), n)},
        // Pairs at odd and even offsets, so a cut at the limit would fall inside one.
        {"surrogate pairs", "a" + repeated(grin, n)},
        {"pairs and marks", repeated(grin + QString::fromUtf8("e\u0302\u0301"), n)},
        {"line breaks inside", repeated(QStringLiteral("short line\r\n"), 300) + repeated(QStringLiteral("yz"), n)},
    };
}

// The text as a pane gives it: line breaks as CR LF.
QString asPaneText(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    text.replace(u'\n', QLatin1String("\r\n"));
    return text;
}

// Every block starts at a place where the text may be cut and, after a
// writer, is at most MaxBlockLength long; a paragraph longer than that was
// split.
void checkBlocks(const QTextDocument &document, qsizetype longest)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (longest > 0)
            QVERIFY2(block.length() - 1 <= MaxBlockLength, qPrintable(QString::number(block.length())));
        const QString text = block.text();
        if (text.isEmpty())
            continue;
        QVERIFY2(!text.front().isLowSurrogate(), "a block starts inside a surrogate pair");
        QVERIFY2(!text.back().isHighSurrogate(), "a block ends inside a surrogate pair");
        QVERIFY2(!text.front().isMark(), "a block starts with a combining mark");
        // No cut next to a line break, which would show as an empty line.
        if (ContinuesParagraph(block))
            QVERIFY(text.front() != QChar::LineSeparator);
        if (ContinuesParagraph(block.next()))
            QVERIFY(text.back() != QChar::LineSeparator);
    }
    if (longest > MaxBlockLength)
        QVERIFY(document.blockCount() > 1);
}

int paragraphCount(const QTextDocument &document)
{
    int count = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        count += block == document.begin() || !ContinuesParagraph(block);
    return count;
}

} // namespace

class TestLongParagraphs : public QObject
{
    Q_OBJECT

    TRVStyle m_style;

    // The longest paragraph of a text.
    static qsizetype longestLine(const QString &text)
    {
        qsizetype longest = 0;
        for (const QString &line : SplitLines(text))
            longest = qMax(longest, line.size());
        return longest;
    }

private slots:
    void cuts_data();
    void cuts();
    void writersAndReaders_data();
    void writersAndReaders();
    void pasteIntoContinuedBlock();
    void selectionAcrossBlocks();
    void typingAtBoundaries_data();
    void typingAtBoundaries();
    void shortParagraphsStayWhole();
    void manyLines_data();
    void manyLines();
    void longClustersAreCut_data();
    void longClustersAreCut();
};

void TestLongParagraphs::cuts_data()
{
    QTest::addColumn<QString>("text");
    for (const auto &[name, text] : longTexts())
        QTest::newRow(name) << QString(text).remove(u'\r').replace(u'\n', QChar::LineSeparator);
}

void TestLongParagraphs::cuts()
{
    QFETCH(QString, text);
    const QList<qsizetype> cuts = BlockCuts(text);
    QVERIFY(!cuts.isEmpty());
    qsizetype start = 0;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    for (const qsizetype cut : cuts) {
        QVERIFY(cut > start && cut - start <= MaxBlockLength);
        graphemes.setPosition(cut);
        QVERIFY2(graphemes.isAtBoundary(), qPrintable(QString::number(cut)));
        // After a blank where the chunk has one in its second half.
        if (QStringView(text).mid(start + MaxBlockLength / 2, MaxBlockLength / 2).contains(u' '))
            QCOMPARE(text[cut - 1], u' ');
        start = cut;
    }
    QVERIFY(text.size() - start <= MaxBlockLength);
}

void TestLongParagraphs::writersAndReaders_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("text");
    const QStringList paths{"SetPaneText", "ShowPaneMessage", "Open", "paste", "drop"};
    for (const QString &path : paths)
        for (const auto &[name, text] : longTexts())
            QTest::addRow("%s, %s", qPrintable(path), name) << path << text;
}

// Each writer fills a pane; each reader gives back exactly the text.
void TestLongParagraphs::writersAndReaders()
{
    QFETCH(QString, path);
    QFETCH(QString, text);
    TRichViewEdit pane;
    m_style.attach(&pane);
    QMimeData data;
    data.setText(text);
    if (path == "SetPaneText") {
        FillPane(&pane, text, m_style);
    } else if (path == "ShowPaneMessage") {
        ShowMessageInPane(&pane, text, m_style);
    } else if (path == "Open") {
        AppendFileText(&pane, text, m_style);
    } else if (path == "paste") {
        QGuiApplication::clipboard()->setText(text);
        pane.paste();
    } else {
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        const QPoint at(5, 5);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(pane.viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(pane.viewport(), &move);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(pane.viewport(), &drop);
    }
    const QTextDocument &document = *pane.document();
    checkBlocks(document, longestLine(text));
    if (QTest::currentTestFailed())
        return;
    const QString expected = asPaneText(text);
    // GetPaneText, Copy and Cut.
    QCOMPARE(PaneText(document), TrimPaneEnds(expected));
    // Save as text.
    const QByteArray saved = DocumentAsText(document);
    QVERIFY(saved.startsWith("\xFF\xFE"));
    QCOMPARE(QStringDecoder(QStringConverter::Utf16LE).decode(saved.mid(2)), expected);
    // Save as HTML: one paragraph per paragraph of the pane.
    const QString html = QString::fromUtf8(DocumentAsHtml(document, "t", m_style));
    const int paragraphs =
        path == "SetPaneText" || path == "paste" || path == "drop" ? int(SplitLines(text).size()) : 1;
    QCOMPARE(html.count(QLatin1String("<p ")), paragraphs);
    QCOMPARE(paragraphCount(document), paragraphs);
    // The selected text of a translation.
    pane.selectAll();
    QCOMPARE(SelectedPaneText(&pane), expected);
    // The clipboard copy and the drag of a selection.
    pane.copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), QString(expected).replace(QLatin1String("\r\n"), "\n"));
    QCOMPARE(QGuiApplication::clipboard()->mimeData()->html().count(QLatin1String("<p ")), paragraphs);
}

// Pasted line breaks start real paragraphs also inside a continued block.
void TestLongParagraphs::pasteIntoContinuedBlock()
{
    TRichViewEdit pane;
    m_style.attach(&pane);
    const QString text = repeated(QStringLiteral("0123456789"), 3 * MaxBlockLength);
    FillPane(&pane, text, m_style);
    const QTextBlock second = pane.document()->begin().next();
    QVERIFY(ContinuesParagraph(second));
    QTextCursor cursor(second);
    cursor.setPosition(second.position() + 5);
    pane.setTextCursor(cursor);
    const qsizetype at = second.position() - 1 + 5; // in the text
    QMimeData data;
    data.setText("A\nB\r\nC");
    QGuiApplication::clipboard()->setText(data.text());
    pane.paste();
    const QString expected = text.left(at) + "A\r\nB\r\nC" + text.mid(at);
    QCOMPARE(PaneText(*pane.document()), expected);
    QCOMPARE(paragraphCount(*pane.document()), 3);
    pane.undo();
    QCOMPARE(PaneText(*pane.document()), text);
    QCOMPARE(paragraphCount(*pane.document()), 1);
}

// A selection that spans a cut gives the text without a break.
void TestLongParagraphs::selectionAcrossBlocks()
{
    TRichViewEdit pane;
    m_style.attach(&pane);
    const QString text = "start\r\n" + repeated(QStringLiteral("0123456789"), 2 * MaxBlockLength);
    FillPane(&pane, text, m_style);
    const QTextBlock third = pane.document()->begin().next().next();
    QVERIFY(ContinuesParagraph(third));
    QTextCursor cursor(pane.document());
    cursor.setPosition(3);
    cursor.setPosition(third.position() + 4, QTextCursor::KeepAnchor);
    pane.setTextCursor(cursor);
    const QString expected = text.mid(3, third.position() + 4 - 3 - 1 + 1); // CR LF is one position
    QCOMPARE(SelectedPaneText(&pane), expected);
    pane.copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), QString(expected).replace(QLatin1String("\r\n"), "\n"));
    pane.moveCursor(QTextCursor::Start);
    QCOMPARE(SelectedPaneText(&pane), QString());
}

void TestLongParagraphs::typingAtBoundaries_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("offset");     // from the start of the second block
    QTest::addColumn<QString>("insert"); // what the key puts in at the text position
    QTest::addColumn<int>("removedBefore");
    QTest::addColumn<int>("removedAfter");
    QTest::addColumn<int>("paragraphs");
    QTest::addColumn<bool>("bounded"); // every block at most MaxBlockLength long after the key

    QTest::newRow("Enter inside a continued block") << int(Qt::Key_Return) << 7 << "\r\n" << 0 << 0 << 2 << true;
    QTest::newRow("Enter at its start") << int(Qt::Key_Return) << 0 << "\r\n" << 0 << 0 << 2 << true;
    // Backspace and Delete at a block's edge join two full blocks: the joined
    // block is split again.
    QTest::newRow("Backspace at its start") << int(Qt::Key_Backspace) << 0 << "" << 1 << 0 << 1 << true;
    QTest::newRow("Backspace inside it") << int(Qt::Key_Backspace) << 3 << "" << 1 << 0 << 1 << true;
    QTest::newRow("Delete at the end of the block before") << int(Qt::Key_Delete) << -1 << "" << 0 << 1 << 1 << true;
    QTest::newRow("Delete at its start") << int(Qt::Key_Delete) << 0 << "" << 0 << 1 << 1 << true;
    // Typing may make a block longer.
    QTest::newRow("a letter at its start") << int(Qt::Key_Q) << 0 << "q" << 0 << 0 << 1 << false;
}

void TestLongParagraphs::typingAtBoundaries()
{
    QFETCH(int, key);
    QFETCH(int, offset);
    QFETCH(QString, insert);
    QFETCH(int, removedBefore);
    QFETCH(int, removedAfter);
    QFETCH(int, paragraphs);
    QFETCH(bool, bounded);
    TRichViewEdit pane;
    m_style.attach(&pane);
    const QString text = repeated(QStringLiteral("abcdefghij"), 3 * MaxBlockLength);
    FillPane(&pane, text, m_style);
    const int blocks = pane.document()->blockCount();
    const QTextBlock second = pane.document()->begin().next();
    QVERIFY(ContinuesParagraph(second));
    // Offset -1: the end of the first block, the same place in the text.
    const int position = offset < 0 ? second.position() - 1 : second.position() + offset;
    const qsizetype at = second.position() - 1 + qMax(0, offset);
    QTextCursor cursor(pane.document());
    cursor.setPosition(position);
    pane.setTextCursor(cursor);
    QTest::keyClick(&pane, Qt::Key(key));
    const QString expected = text.left(at - removedBefore) + insert + text.mid(at + removedAfter);
    QCOMPARE(PaneText(*pane.document()), expected);
    QCOMPARE(paragraphCount(*pane.document()), paragraphs);
    checkBlocks(*pane.document(), bounded ? expected.size() : 0);
    // The caret stays at its place in the text, wherever the blocks are cut.
    QCOMPARE(PaneRangeText(*pane.document(), 0, pane.textCursor().position()), text.left(at - removedBefore) + insert);
    pane.undo();
    QCOMPARE(PaneText(*pane.document()), text);
    QCOMPARE(paragraphCount(*pane.document()), 1);
    QCOMPARE(pane.document()->blockCount(), blocks);
    pane.redo();
    QCOMPARE(PaneText(*pane.document()), expected);
    QCOMPARE(paragraphCount(*pane.document()), paragraphs);
}

// A paragraph of at most MaxBlockLength characters is one block.
void TestLongParagraphs::shortParagraphsStayWhole()
{
    TRichViewEdit pane;
    m_style.attach(&pane);
    const QString line(MaxBlockLength, u'x');
    FillPane(&pane, line + "\r\n" + line, m_style);
    QCOMPARE(pane.document()->blockCount(), 2);
    QCOMPARE(paragraphCount(*pane.document()), 2);
}

void TestLongParagraphs::manyLines_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("text");
    const QList<QPair<const char *, QString>> texts{
        {"one-letter lines", repeated(QStringLiteral("a\r\n"), 3 * 3 * ManyLines) + "z"},
        {"every kind of break, empty lines", repeated(QStringLiteral("x\r\n\r\ny\nz\r"), 6 * ManyLines) + "end"},
        {"a long line among them", repeated(QStringLiteral("a\n"), 2 * ManyLines)
                                       + repeated(QStringLiteral("0123456789"), 3 * MaxBlockLength)
                                       + repeated(QStringLiteral("\nb"), 2 * ManyLines)},
        {"line breaks alone", QString(3 * ManyLines, u'\n') + "last"},
    };
    for (const char *path : {"SetPaneText", "ShowPaneMessage", "Open", "paste"})
        for (const auto &[name, text] : texts)
            QTest::addRow("%s, %s", path, name) << QString::fromLatin1(path) << text;
}

// A text of many lines is held with many of its lines in a block, and every
// reader gives each line break back where it was.
void TestLongParagraphs::manyLines()
{
    QFETCH(QString, path);
    QFETCH(QString, text);
    TRichViewEdit pane;
    m_style.attach(&pane);
    if (path == "SetPaneText") {
        FillPane(&pane, text, m_style);
    } else if (path == "ShowPaneMessage") {
        ShowMessageInPane(&pane, text, m_style);
    } else if (path == "Open") {
        AppendFileText(&pane, text, m_style);
    } else {
        QGuiApplication::clipboard()->setText(text);
        pane.paste();
    }
    const QTextDocument &document = *pane.document();
    const qsizetype lines = SplitLines(text).size();
    checkBlocks(document, longestLine(text));
    QVERIFY2(document.blockCount() * 10 <= lines, qPrintable(QString::number(document.blockCount())));
    const QString expected = asPaneText(text);
    QCOMPARE(PaneText(document), TrimPaneEnds(expected));
    QCOMPARE(QStringDecoder(QStringConverter::Utf16LE).decode(DocumentAsText(document).mid(2)), expected);
    pane.selectAll();
    QCOMPARE(SelectedPaneText(&pane), expected);
    pane.copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), QString(expected).replace(QLatin1String("\r\n"), "\n"));
}

void TestLongParagraphs::longClustersAreCut_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("text");
    // The marks U+0300 to U+031B one after another.
    QString marks;
    for (char16_t c = 0x0300; marks.size() < 20000; c = c == 0x031B ? 0x0300 : c + 1)
        marks += QChar(c);
    const QList<QPair<const char *, QString>> texts{
        {"combining marks only", marks},
        {"combining marks only, shorter than a block", marks.left(3 * MaxUnbrokenRun)},
        {"a letter and its marks", "e" + marks},
        {"marks after a space, in words", "lorem ipsum " + marks.left(5000) + " dolor"},
        {"joiners", QStringLiteral("a") + QString(3000, QChar(0x200D))},
        {"variation selectors", QStringLiteral("a") + QString(3000, QChar(0xFE0F))},
        {"leading Hangul jamo", QString(3000, QChar(0x1100)) + QChar(0x1161)},
        {"skin tones", "a" + repeated(QString::fromUcs4(U"\U0001F3FB"), 3000)},
    };
    for (const char *path : {"SetPaneText", "paste"})
        for (const auto &[name, text] : texts)
            QTest::addRow("%s, %s", path, name) << QString::fromLatin1(path) << text;
}

// The layout keeps a cluster on one line, however long: text whose clusters
// are longer than a line may be (marks that attach to no letter or to one)
// is held in blocks that cut them, so that no line of the layout is longer
// than MaxUnbrokenRun characters, and the text reads back exactly.
void TestLongParagraphs::longClustersAreCut()
{
    QFETCH(QString, path);
    QFETCH(QString, text);
    TRichViewEdit pane;
    m_style.attach(&pane);
    pane.resize(400, 300);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    if (path == "SetPaneText") {
        FillPane(&pane, text, m_style);
    } else {
        QGuiApplication::clipboard()->setText(text);
        pane.paste();
    }
    const QTextDocument &document = *pane.document();
    QCOMPARE(PaneText(document), TrimPaneEnds(text));
    const auto laidOut = [&] {
        const QTextLayout *layout = document.lastBlock().layout();
        return layout && layout->lineCount() > 0;
    };
    QTRY_VERIFY_WITH_TIMEOUT(laidOut(), 60000);
    qsizetype longest = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QVERIFY(!block.text().isEmpty() && !block.text().front().isLowSurrogate());
        const QTextLayout *layout = block.layout();
        for (int i = 0; layout && i < layout->lineCount(); ++i)
            longest = qMax<qsizetype>(longest, layout->lineAt(i).textLength());
    }
    QVERIFY2(longest <= MaxUnbrokenRun, qPrintable(QString::number(longest)));
    QCOMPARE(paragraphCount(document), 1);
}

QTEST_MAIN(TestLongParagraphs)
#include "tst_longparagraphs.moc"
