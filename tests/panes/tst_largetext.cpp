// Large texts reach a pane in steps without holding the window, whole to every reader.
//
// Large texts reach a pane without holding the event loop: the pane holds the
// whole text at once and lays it out in idle-time steps from the top; the
// caret never asks for the layout of text that is not laid out yet.
#include "panes/Documents.h"
#include "panes/PaneWriter.h"
#include "panes/Panes.h"
#include "panes/RichStyle.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QtTest>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

QString repeated(const QString &piece, qsizetype size)
{
    QString text;
    text.reserve(size + piece.size());
    while (text.size() < size)
        text += piece;
    return text;
}

bool laidOut(const QTextBlock &block)
{
    return block.layout() && block.layout()->lineCount() > 0;
}

bool laidOutToEnd(const QTextEdit &pane)
{
    return laidOut(pane.document()->lastBlock());
}

// Watches how far a pane is laid out, every millisecond the event loop lets
// it: the largest stretch of text laid out between two looks is what one
// event laid out in one go. The layout goes from the top, block after block.
class LayoutWatch
{
public:
    explicit LayoutWatch(const QTextEdit &pane) : m_pane(pane)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { look(); });
        look();
        m_timer.start(1);
    }

    // Looks now; call it right after a writer, which is one event too.
    void look()
    {
        const QTextDocument &document = *m_pane.document();
        QTextBlock block = document.findBlock(m_end > 0 ? m_end - 1 : 0);
        if (!laidOut(block))
            block = document.firstBlock();
        int end = 0;
        int lines = 0;
        for (; block.isValid() && laidOut(block); block = block.next()) {
            if (block.position() >= m_end)
                lines += block.layout()->lineCount();
            end = block.position() + block.length();
        }
        m_largest = qMax(m_largest, end - m_end);
        m_largestLines = qMax(m_largestLines, lines);
        m_end = end;
    }

    int largestStep() const { return m_largest; }
    // The most screen lines laid out between two looks.
    int largestLineStep() const { return m_largestLines; }

private:
    const QTextEdit &m_pane;
    QTimer m_timer;
    int m_end = 0;
    int m_largest = 0;
    int m_largestLines = 0;
};

// The most laid out between two looks: Qt's idle-time steps grow to 200,000
// characters (and end at a block's end); more than one may fall between two
// looks on a busy machine. Far less than the texts below. The time goes by
// lines: the panes lay out the blocks of a large change in steps of at most
// StepwiseRevealLines screen lines (and one lot of blocks more).
const int LargestLayoutStep = 3 * 200'000;
const int LargestLineStep = 3 * StepwiseRevealLines;

// A pane as the window shows it: on screen, with the focus (so its caret is
// painted and blinks).
void showFocused(QTextEdit &pane)
{
    pane.resize(400, 300);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    pane.activateWindow();
    pane.setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&pane));
}

const qsizetype Large = 1'000'000;

// Ends the test program when the scope is still there after the time: a
// layout that never ends holds the event loop, where no time-out of the test
// itself can act.
class Watchdog
{
public:
    Watchdog(int seconds, const char *what)
        : m_thread([this, seconds, what] {
              std::unique_lock lock(m_mutex);
              if (!m_done.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_over; })) {
                  std::fprintf(stderr, "FAIL! : %s took more than %d s\n", what, seconds);
                  std::abort();
              }
          })
    {}
    ~Watchdog()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_over = true;
        }
        m_done.notify_one();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_over = false;
    std::thread m_thread;
};

// Counts the times a widget is hidden.
class HideCount : public QObject
{
public:
    explicit HideCount(QWidget *widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        count += event->type() == QEvent::Hide;
        return false;
    }
};

// The blocks at the end of the document that are not shown.
QTextBlock firstHiddenAtEnd(const QTextDocument &document)
{
    QTextBlock first;
    for (QTextBlock block = document.lastBlock(); block.isValid() && !block.isVisible(); block = block.previous())
        first = block;
    return first;
}

// A result pane (read-only) or a source pane.
std::unique_ptr<QTextEdit> newPane(bool readOnly)
{
    if (readOnly)
        return std::make_unique<TRichView>();
    return std::make_unique<TRichViewEdit>();
}

} // namespace

class TestLargeText : public QObject
{
    Q_OBJECT

    TRVStyle m_style;

private slots:
    void smallTextLeavesTheCaretAfterIt();
    void laidOutInSteps_data();
    void laidOutInSteps();
    void typingDuringLayoutGoesAfterThePaste();
    void caretPlacedByTheUserStays();
    void largeFillIsOneUndoStep();
    void openShowsTheStartOfTheFile_data();
    void openShowsTheStartOfTheFile();
    void tallTextsAreShown_data();
    void tallTextsAreShown();
    void largePasteGoesInInSteps_data();
    void largePasteGoesInInSteps();
    void largePasteIsOneUndoStep();
    void largeFileGoesInInSteps();
    void pasteIsWholeToWhatComesDuringIt_data();
    void pasteIsWholeToWhatComesDuringIt();
    void paneClosedDuringPaste();
};

// A text replacing the source pane's (the Paste button, the automatic paste,
// Swap) leaves the caret after it: typing goes on at its end.
void TestLargeText::smallTextLeavesTheCaretAfterIt()
{
    TRichViewEdit pane;
    m_style.attach(&pane);
    showFocused(pane);
    FillPane(&pane, QStringLiteral("hello"), m_style);
    QTest::keyClicks(&pane, QStringLiteral(" world"));
    QCOMPARE(PaneText(*pane.document()), QStringLiteral("hello world"));
}

void TestLargeText::laidOutInSteps_data()
{
    QTest::addColumn<QString>("writer");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("text");
    const QList<QPair<const char *, QString>> texts{
        {"words", repeated(QStringLiteral("The quick brown fox jumps over the lazy dog. "), Large)},
        {"one unbroken run", QString(Large, u'x')},
        {"short lines", repeated(QStringLiteral("a short line\r\n"), Large)},
        {"one-letter lines", repeated(QStringLiteral("a\r\n"), 180'000)},
    };
    const QList<QPair<const char *, bool>> writers{
        {"SetPaneText", false}, {"SetPaneText", true}, {"ShowPaneMessage", true}, {"Open", false}, {"paste", false}};
    for (const auto &[writer, readOnly] : writers)
        for (const auto &[name, text] : texts)
            QTest::addRow("%s into the %s pane, %s", writer, readOnly ? "result" : "source", name)
                << QString::fromLatin1(writer) << readOnly << text;
}

// Each writer returns with the whole text in the pane and only its top laid
// out; the rest follows in steps, and the pane's text is the text throughout.
void TestLargeText::laidOutInSteps()
{
    QFETCH(QString, writer);
    QFETCH(bool, readOnly);
    QFETCH(QString, text);
    const std::unique_ptr<QTextEdit> pane = newPane(readOnly);
    m_style.attach(pane.get());
    FillPane(pane.get(), QStringLiteral("what the pane held before"), m_style);
    showFocused(*pane);
    LayoutWatch watch(*pane);
    QString expected = text;
    if (writer == "SetPaneText") {
        FillPane(pane.get(), text, m_style);
        expected = TrimPaneEnds(text);
    } else if (writer == "ShowPaneMessage") {
        ShowMessageInPane(pane.get(), text, m_style);
        expected = TrimPaneEnds(text);
    } else if (writer == "Open") {
        ClearPane(pane.get(), m_style);
        AppendFileText(pane.get(), text, m_style);
        expected = TrimPaneEnds(text);
    } else {
        ClearPane(pane.get(), m_style);
        QGuiApplication::clipboard()->setText(text);
        pane->paste();
        expected = TrimPaneEnds(text);
    }
    watch.look();
    // An input method asks where the caret is after every move of it.
    pane->inputMethodQuery(Qt::ImCursorRectangle);
    watch.look();
    QCOMPARE(PaneText(*pane->document()), expected);
    // Paint, caret blink and focus handling run meanwhile: none of them may
    // lay out the rest of the text in one go.
    QTRY_VERIFY_WITH_TIMEOUT(laidOutToEnd(*pane), 60000);
    QVERIFY2(watch.largestStep() <= LargestLayoutStep,
             qPrintable(QStringLiteral("%1 characters laid out in one go").arg(watch.largestStep())));
    QVERIFY2(watch.largestLineStep() <= LargestLineStep,
             qPrintable(QStringLiteral("%1 lines laid out in one go").arg(watch.largestLineStep())));
    QCOMPARE(PaneText(*pane->document()), expected);
    const int end = pane->document()->characterCount() - 1;
    // The caret of a paste ends after the new text once the layout has got
    // there, and the pane shows it there. Replaced text, and a file opened
    // into the empty pane, are shown from their start; in the source pane the
    // caret goes after them all the same, in the read-only result pane it
    // stays at the start.
    if (writer == "paste") {
        QTRY_COMPARE(pane->textCursor().position(), end);
        QVERIFY(pane->viewport()->rect().intersects(pane->cursorRect()));
    } else {
        QTRY_COMPARE(pane->textCursor().position(), readOnly ? 0 : end);
        QTest::qWait(50);
        QCOMPARE(pane->verticalScrollBar()->value(), 0);
    }
}

// A key typed while the caret waits for the layout acts after the pasted
// text, where the caret belongs.
void TestLargeText::typingDuringLayoutGoesAfterThePaste()
{
    TRichViewEdit pane;
    m_style.attach(&pane);
    FillPane(&pane, QStringLiteral("head "), m_style);
    showFocused(pane);
    pane.moveCursor(QTextCursor::End);
    const QString pasted = repeated(QStringLiteral("lorem ipsum dolor "), Large);
    QGuiApplication::clipboard()->setText(pasted);
    pane.paste();
    QVERIFY(!laidOutToEnd(pane));
    QTest::keyClicks(&pane, QStringLiteral("Z!"));
    QCOMPARE(PaneText(*pane.document()), TrimPaneEnds("head " + pasted + "Z!"));
    QCOMPARE(pane.textCursor().position(), pane.document()->characterCount() - 1);
}

// The user placing the caret while the layout catches up keeps it there.
void TestLargeText::caretPlacedByTheUserStays()
{
    TRichViewEdit pane;
    m_style.attach(&pane);
    showFocused(pane);
    QGuiApplication::clipboard()->setText(repeated(QStringLiteral("lorem ipsum dolor "), Large));
    pane.paste();
    QVERIFY(!laidOutToEnd(pane));
    QTest::mouseClick(pane.viewport(), Qt::LeftButton, {}, QPoint(40, 5));
    const int placed = pane.textCursor().position();
    QVERIFY(placed > 0 && placed < 100);
    QTRY_VERIFY_WITH_TIMEOUT(laidOutToEnd(pane), 60000);
    QTest::qWait(50);
    QCOMPARE(pane.textCursor().position(), placed);
}

// Replacing the source pane's text with a large one stays one undo step.
void TestLargeText::largeFillIsOneUndoStep()
{
    TRichViewEdit pane;
    m_style.attach(&pane);
    showFocused(pane);
    QTest::keyClicks(&pane, QStringLiteral("typed"));
    const QString large = repeated(QStringLiteral("lorem ipsum dolor "), Large);
    FillPane(&pane, large, m_style);
    QCOMPARE(PaneText(*pane.document()), TrimPaneEnds(large));
    pane.undo();
    QCOMPARE(PaneText(*pane.document()), QStringLiteral("typed"));
    pane.redo();
    QCOMPARE(PaneText(*pane.document()), TrimPaneEnds(large));
}

void TestLargeText::openShowsTheStartOfTheFile_data()
{
    QTest::addColumn<QString>("held");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("fromStart");
    const QString line = QStringLiteral("a line of the opened file\r\n");
    const QString small = repeated(line, LazyLayoutLength / 2);
    const QString large = repeated(line, 30'000);
    QTest::newRow("small file into the empty pane") << QString() << small << true;
    QTest::newRow("30 KB file into the empty pane") << QString() << large << true;
    QTest::newRow("30 KB file after the pane's text") << QStringLiteral("held") << large << false;
}

// Open leaves the caret after the file when it was at the end of the pane. A
// file opened into the empty pane is shown from its start meanwhile; one
// added after text the pane held is shown where the caret went.
void TestLargeText::openShowsTheStartOfTheFile()
{
    QFETCH(QString, held);
    QFETCH(QString, file);
    QFETCH(bool, fromStart);
    TRichViewEdit pane;
    m_style.attach(&pane);
    showFocused(pane);
    FillPane(&pane, held, m_style);
    pane.moveCursor(QTextCursor::End);
    AppendFileText(&pane, file, m_style);
    const int end = pane.document()->characterCount() - 1;
    QTRY_VERIFY_WITH_TIMEOUT(laidOutToEnd(pane), 60000);
    QTRY_COMPARE(pane.textCursor().position(), end);
    QTest::qWait(50);
    if (fromStart)
        QCOMPARE(pane.verticalScrollBar()->value(), 0);
    else
        QVERIFY(pane.viewport()->rect().intersects(pane.cursorRect()));
}

void TestLargeText::tallTextsAreShown_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<qreal>("height"); // of the text, in pixels
    QTest::addColumn<bool>("whole");   // whether all of it is shown
    // A document without a page height is laid out as one page of 8,388,607
    // pixels; a text edit reckons its scroll range right up to 21,474,836
    // pixels; the panes show up to MaxShownHeight pixels.
    for (const bool readOnly : {false, true}) {
        const char *pane = readOnly ? "result" : "source";
        QTest::addRow("%s pane, taller than one page of the layout", pane) << readOnly << 11'000'000.0 << true;
        QTest::addRow("%s pane, taller than a text edit's own scroll range", pane) << readOnly << 24'000'000.0 << true;
        QTest::addRow("%s pane, taller than the panes show", pane) << readOnly << 36'000'000.0 << false;
    }
}

// A text of lines whose display is taller than the layout lays out in one
// page is shown down to its end, in steps; one taller than the panes show
// is shown down to there. Either way the pane holds the whole text, and its
// scroll bar reaches the last line shown. Lines in a large font stand for
// the many more lines of the same height in the panes' own font.
void TestLargeText::tallTextsAreShown()
{
    QFETCH(bool, readOnly);
    QFETCH(qreal, height);
    QFETCH(bool, whole);
    const std::unique_ptr<QTextEdit> pane = newPane(readOnly);
    TRVStyle tall;
    tall.attach(pane.get());
    tall.setTextStyleFont(0, pane->font().family(), 150);
    showFocused(*pane);
    const int lineHeight = QFontMetrics(pane->font()).lineSpacing();
    const QString text = repeated(QStringLiteral("a\r\n"), 3 * qsizetype(height / lineHeight)) + "z";
    const Watchdog watchdog(120, "the layout of a tall text");
    FillPane(pane.get(), text, tall);
    const HideCount scrollBarHidden(pane->verticalScrollBar());
    QTextDocument &document = *pane->document();
    const auto shownToTheEnd = [&] {
        const QTextBlock hidden = firstHiddenAtEnd(document);
        const QTextBlock last = hidden.isValid() ? hidden.previous() : document.lastBlock();
        return laidOut(last)
               && (!hidden.isValid() || document.documentLayout()->blockBoundingRect(last).bottom() > MaxShownHeight);
    };
    QTRY_VERIFY_WITH_TIMEOUT(shownToTheEnd(), 100000);
    QCOMPARE(PaneText(document), TrimPaneEnds(QString(text)));
    const QTextBlock hidden = firstHiddenAtEnd(document);
    const QTextBlock last = hidden.isValid() ? hidden.previous() : document.lastBlock();
    const qreal bottom = document.documentLayout()->blockBoundingRect(last).bottom();
    QVERIFY2(bottom > qMin(height, MaxShownHeight), qPrintable(QString::number(bottom)));
    // Settled: the scroll bar goes down to the last line shown, and it stayed
    // throughout (the text edit hiding it would have the pane laid out anew).
    QTest::qWait(200);
    QVERIFY(pane->verticalScrollBar()->isVisible());
    QCOMPARE(scrollBarHidden.count, 0);
    QVERIFY2(pane->verticalScrollBar()->maximum() + pane->viewport()->height() >= bottom,
             qPrintable(QString::number(pane->verticalScrollBar()->maximum())));
    QCOMPARE(hidden.isValid(), !whole);
    // A short text after it has the scroll range of a short text.
    FillPane(pane.get(), QStringLiteral("z"), tall);
    const int shortHeight = qCeil(document.documentLayout()->documentSize().height());
    QVERIFY(shortHeight < pane->viewport()->height());
    QTRY_COMPARE(pane->verticalScrollBar()->maximum(), 0);
    QTRY_VERIFY(!pane->verticalScrollBar()->isVisible());
}

void TestLargeText::largePasteGoesInInSteps_data()
{
    QTest::addColumn<QString>("before"); // in the pane, the paste going in after it
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("wrapAnywhere");
    const qsizetype step = PasteStepLength;
    const QString words = repeated(QStringLiteral("lorem ipsum dolor "), 3 * step);
    const auto at = [&](qsizetype position, const QString &piece) {
        return words.left(position) + piece + words.mid(position);
    };
    const QString head = QStringLiteral("head ");
    // Lines of 200 characters: a step holds fewer than ManyLines of them,
    // the whole text many more.
    QTest::newRow("long lines") << head << repeated(QString(198, u'w') + "\r\n", 3 * step) << false;
    // A step ends inside a group of lines, which the next step's lines join.
    QTest::newRow("short lines") << head << repeated(QStringLiteral("abcd\r\n"), 3 * step) << false;
    QTest::newRow("CR LF at the end of a step") << head << at(step - 1, QStringLiteral("\r\n")) << false;
    const QString smiles = repeated(QStringLiteral("\U0001F600"), 3 * step);
    QTest::newRow("surrogate pairs over the end of a step") << head << "a" + smiles << false;
    // 300 characters on either side of where the first step ends.
    QTest::newRow("unbroken run over the end of a step") << head << at(step - 300, QString(600, u'x')) << true;
    QTest::newRow("after an unbroken run") << head + QString(600, u'x') << words << true;
}

// A large paste returns after its first step; the rest goes in over the
// next events, the text exact at the end and the lines held as for a paste
// in one go. No step ends inside a character.
void TestLargeText::largePasteGoesInInSteps()
{
    QFETCH(QString, before);
    QFETCH(QString, text);
    QFETCH(bool, wrapAnywhere);
    TRichViewEdit pane;
    m_style.attach(&pane);
    FillPane(&pane, before, m_style);
    showFocused(pane);
    pane.moveCursor(QTextCursor::End);
    QGuiApplication::clipboard()->setText(text);
    QTextDocument &document = *pane.document();
    // What the document ends with while the paste goes in (it goes in at the
    // end): never the first half of a surrogate pair.
    QString halves;
    const auto look = [&] {
        const QChar last = document.characterAt(document.characterCount() - 2);
        if (PasteGoingIn(document) && last.isHighSurrogate())
            halves += QString::number(document.characterCount()) + ' ';
    };
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, look);
    pane.paste();
    QVERIFY(PasteGoingIn(document));
    QVERIFY(document.characterCount() < text.size() / 2);
    look();
    watch.start(0);
    QTRY_VERIFY_WITH_TIMEOUT(!PasteGoingIn(document), 60000);
    watch.stop();
    QCOMPARE(halves, QString());
    const QString expected = TrimPaneEnds(before + text);
    QCOMPARE(PaneText(document), expected);
    QCOMPARE(pane.wordWrapMode() == QTextOption::WrapAnywhere, wrapAnywhere);
    // Lines grouped as for the whole text, not by the steps' own counts, and
    // no block holds more lines than a group.
    const qsizetype lines = SplitLines(text).size();
    if (lines > ManyLines)
        QVERIFY2(document.blockCount() < lines / 4, qPrintable(QString::number(document.blockCount())));
    for (QTextBlock block = document.firstBlock(); block.isValid(); block = block.next()) {
        const qsizetype inBlock = 1 + block.text().count(QChar::LineSeparator);
        QVERIFY2(inBlock <= MaxLinesPerBlock,
                 qPrintable(QStringLiteral("block %1: %2 lines").arg(block.blockNumber()).arg(inBlock)));
    }
    QTRY_COMPARE(pane.textCursor().position(), document.characterCount() - 1);
}

// Undo takes a large paste back in one step, with the selection it replaced;
// redo puts it back.
void TestLargeText::largePasteIsOneUndoStep()
{
    TRichViewEdit pane;
    m_style.attach(&pane);
    showFocused(pane);
    QTest::keyClicks(&pane, QStringLiteral("head SELECTED tail"));
    QTextCursor selection(pane.document());
    selection.setPosition(5);
    selection.setPosition(13, QTextCursor::KeepAnchor);
    pane.setTextCursor(selection);
    const QString pasted = repeated(QStringLiteral("lorem ipsum dolor\r\n"), 3 * PasteStepLength);
    QGuiApplication::clipboard()->setText(pasted);
    pane.paste();
    QTRY_VERIFY_WITH_TIMEOUT(!PasteGoingIn(*pane.document()), 60000);
    const QString whole = "head " + pasted + " tail";
    QCOMPARE(PaneText(*pane.document()), whole);
    pane.undo();
    QCOMPARE(PaneText(*pane.document()), QStringLiteral("head SELECTED tail"));
    pane.redo();
    QCOMPARE(PaneText(*pane.document()), whole);
}

// A large opened file goes in in steps as a large paste does (so that it
// never holds the window long), in the file's paragraph after what the pane
// held, one undo step; a reader meanwhile gets all of it.
void TestLargeText::largeFileGoesInInSteps()
{
    TRichViewEdit pane;
    m_style.attach(&pane);
    showFocused(pane);
    FillPane(&pane, QStringLiteral("typed before"), m_style);
    QString file = repeated(QStringLiteral("Ti\u1EBFng Vi\u1EC7t \u00E0 \u0111\u00E2y\r\n"), 3 * PasteStepLength);
    file += QString::fromUtf8("\xF0\x9F\x98\x80 end");
    AppendFileText(&pane, file, m_style);
    QTextDocument &document = *pane.document();
    QVERIFY(PasteGoingIn(document));
    QVERIFY(document.characterCount() < file.size() / 2);
    const QString whole = QStringLiteral("typed before\r\n") + TrimPaneEnds(file);
    QTRY_VERIFY_WITH_TIMEOUT(!PasteGoingIn(document), 60000);
    QCOMPARE(PaneText(document), whole);
    pane.undo();
    QCOMPARE(PaneText(document), QStringLiteral("typed before"));
    pane.redo();
    QCOMPARE(PaneText(document), whole);

    // Read while it goes in: the whole file.
    ClearPane(&pane, m_style);
    AppendFileText(&pane, file, m_style);
    QVERIFY(PasteGoingIn(document));
    QCOMPARE(PaneText(document), TrimPaneEnds(file));
    QVERIFY(!PasteGoingIn(document));
}

void TestLargeText::pasteIsWholeToWhatComesDuringIt_data()
{
    QTest::addColumn<QString>("what");
    for (const char *what :
         {"pane text", "selected text", "copy", "saved text", "saved page", "key", "file opened", "change signal"})
        QTest::newRow(what) << QString::fromLatin1(what);
}

// Whatever reads or writes the pane while a paste is still going in acts on
// the whole paste, never on a part: Translate, Copy and Save read it whole,
// a key typed goes after it, a file opened goes after it.
void TestLargeText::pasteIsWholeToWhatComesDuringIt()
{
    QFETCH(QString, what);
    TRichViewEdit pane;
    m_style.attach(&pane);
    FillPane(&pane, QStringLiteral("head "), m_style);
    showFocused(pane);
    pane.moveCursor(QTextCursor::End);
    const QString pasted = repeated(QStringLiteral("lorem ipsum dolor\r\n"), 3 * PasteStepLength) + "end";
    const QString whole = "head " + pasted;
    QGuiApplication::clipboard()->setText(pasted);
    // A reader woken by the pane's changes, from within the paste's steps.
    QStringList reads;
    if (what == "change signal")
        QObject::connect(pane.document(), &QTextDocument::contentsChanged, &pane,
                         [&] { reads << PaneText(*pane.document()); });
    pane.paste();
    QVERIFY(PasteGoingIn(*pane.document()) || what == "change signal");
    QString seen;
    QString expected = whole;
    if (what == "change signal") {
        QTRY_VERIFY_WITH_TIMEOUT(!PasteGoingIn(*pane.document()), 60000);
        QVERIFY(!reads.isEmpty());
        reads.removeAll(whole);
        seen = reads.isEmpty() ? whole : QStringLiteral("%1 reads of a part").arg(reads.size());
    } else if (what == "pane text") {
        seen = PaneText(*pane.document());
    } else if (what == "selected text") {
        pane.selectAll();
        seen = SelectedPaneText(&pane);
    } else if (what == "copy") {
        pane.selectAll();
        pane.copy();
        seen = QGuiApplication::clipboard()->text();
        expected.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    } else if (what == "saved text") {
        const QByteArray bytes = DocumentAsText(*pane.document());
        seen = QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    } else if (what == "saved page") {
        const QString page = QString::fromUtf8(DocumentAsHtml(*pane.document(), QStringLiteral("t"), m_style));
        // Every line, down to the last.
        seen = QString::number(page.count(QLatin1String("lorem")));
        if (page.contains(QLatin1String(">end<")))
            seen += " end";
        expected = QString::number(pasted.count(QLatin1String("lorem"))) + " end";
    } else if (what == "key") {
        QTest::keyClicks(&pane, QStringLiteral("Z"));
        seen = PaneText(*pane.document());
        expected = whole + "Z";
    } else {
        AppendFileText(&pane, QStringLiteral("file"), m_style);
        seen = PaneText(*pane.document());
        expected = whole + "\r\nfile";
    }
    QCOMPARE(seen, expected);
    QVERIFY(!PasteGoingIn(*pane.document()));
    QCOMPARE(PaneText(*pane.document()), what == "key" || what == "file opened" ? expected : whole);
}

// A pane that goes away while a paste goes in ends it: the steps left are
// never made (nothing is written into a pane that is no more).
void TestLargeText::paneClosedDuringPaste()
{
    auto pane = std::make_unique<TRichViewEdit>();
    m_style.attach(pane.get());
    showFocused(*pane);
    QGuiApplication::clipboard()->setText(repeated(QStringLiteral("lorem ipsum dolor\r\n"), 4 * PasteStepLength));
    pane->paste();
    QVERIFY(PasteGoingIn(*pane->document()));
    QTest::qWait(1);
    pane.reset();
    QTest::qWait(100);
}

QTEST_MAIN(TestLargeText)
#include "tst_largetext.moc"
