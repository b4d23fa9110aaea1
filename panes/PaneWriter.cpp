#include "panes/PaneWriter.h"

#include "panes/FrameMarks.h"
#include "panes/LongText.h"
#include "panes/PendingCaret.h"
#include "panes/RichStyle.h"
#include "platform/ClipboardAnswer.h"
#include "platform/ErrorDisplay.h"
#include "platform/PlatformTexts.h"

#include <QBasicTimer>
#include <QCoreApplication>
#include <QPointer>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QTimerEvent>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace PaneWriterCaret {

// Where a write laid out lazily leaves the caret (see CaretPolicy): the text
// went in from `from` to the cursor; before the write, the document ended at
// `end` and the caret stood there or not, and the pane was empty or not.
// Placed while the layout is off, which lays nothing out.
void place(QTextEdit *pane, const QTextCursor &cursor, CaretPolicy policy, int from, int end, bool caretAtEnd,
           bool wasEmpty)
{
    PendingCaret *caret = PendingCaret::of(pane);
    switch (policy) {
    case CaretPolicy::FollowText:
        if (caret)
            caret->placeLater(cursor, from);
        break;
    case CaretPolicy::KeepStart:
        if (caret)
            caret->placeLater(cursor, 0, false);
        else
            pane->setTextCursor(QTextCursor(pane->document()));
        break;
    case CaretPolicy::FollowFromEnd:
        if (caret && caretAtEnd)
            caret->placeLater(cursor, end, !wasEmpty);
        break;
    case CaretPolicy::Leave:
        break;
    }
}

} // namespace PaneWriterCaret

void WriteIntoPane(QTextEdit *pane, QTextCursor cursor, PaneWrite write)
{
    if (!write.pasteStep)
        CompletePaste(*pane->document());
    QTextDocument *document = pane->document();
    // The lines of the text join those of the block on either side of where
    // it goes in (unless it starts a paragraph or replaces everything).
    int linesBefore = 1;
    int linesAfter = 1;
    if (!write.wholeContent && !(write.newParagraph && !document->isEmpty())) {
        const QTextBlock first = document->findBlock(cursor.selectionStart());
        const QTextBlock last = document->findBlock(cursor.selectionEnd());
        linesBefore += int(
            QStringView(first.text()).first(cursor.selectionStart() - first.position()).count(QChar::LineSeparator));
        linesAfter +=
            int(QStringView(last.text()).sliced(cursor.selectionEnd() - last.position()).count(QChar::LineSeparator));
    }
    const QString text =
        GroupManyLines(WithoutFrameMarks(std::move(write.text)), write.partOfManyLines, linesBefore, linesAfter);
    const int end = document->characterCount() - 1;
    const bool caretAtEnd = pane->textCursor().position() == end;
    const bool wasEmpty = document->isEmpty();
    bool lazily = false;
    {
        const LazyLayoutScope lazy(document,
                                   qMax<qsizetype>(text.size(), cursor.selectionEnd() - cursor.selectionStart()));
        lazily = lazy.active();
        // A step of a paste goes in where nothing is selected.
        std::optional<InsertedWrapMode> inserted;
        if (write.pasteStep)
            inserted.emplace(pane, cursor.position(), text);
        // A long unbroken run switches the pane to wrapping anywhere before it
        // is laid out, so that it is laid out once and in linear time. A change
        // laid out lazily gets its mode from the wrap-mode watcher before its
        // layout; a whole new content gets it below.
        if (!lazily && !write.wholeContent && !write.pasteStep && HasLongUnbrokenRun(text))
            pane->setWordWrapMode(QTextOption::WrapAnywhere);
        if (write.pasteStep)
            cursor.joinPreviousEditBlock();
        else
            cursor.beginEditBlock();
        cursor.removeSelectedText();
        QTextBlockFormat paragraph;
        QTextCharFormat format;
        if (write.style) {
            paragraph = write.style->blockFormat(0);
            format = write.style->charFormat(0);
            if (document->isEmpty()) {
                cursor.setBlockFormat(paragraph);
                cursor.setBlockCharFormat(format);
                cursor.setCharFormat(format);
            }
        } else {
            paragraph = cursor.blockFormat();
            paragraph.clearProperty(ContinuesParagraphProperty);
            format = cursor.charFormat();
        }
        if (write.newParagraph && !document->isEmpty())
            cursor.insertBlock(paragraph, format);
        std::optional<FittedWrapMode> fitted;
        if (write.wholeContent) {
            // The wrap mode for the new text is set while the pane is empty:
            // the text is then laid out once, in that mode. The two steps stay
            // one undo step.
            cursor.endEditBlock();
            fitted.emplace(pane, text);
            cursor.joinPreviousEditBlock();
        }
        const int from = cursor.position();
        // Each paragraph separator starts a real paragraph, also where the
        // text lands in a continued block.
        qsizetype start = 0;
        const qsizetype n = text.size();
        for (qsizetype i = 0; i <= n; ++i) {
            if (i < n && text[i] != QChar::ParagraphSeparator)
                continue;
            if (i > start)
                cursor.insertText(text.mid(start, i - start), format);
            if (i == n)
                break;
            cursor.insertBlock(paragraph, format);
            start = i + 1;
        }
        SplitLongBlocks(document, from, cursor.position());
        cursor.endEditBlock();
        if (lazily) {
            ShowInSteps(document, from, cursor.position());
            PaneWriterCaret::place(pane, cursor, write.caret, from, end, caretAtEnd, wasEmpty);
        }
        if (write.wholeContent && write.style)
            pane->setCurrentCharFormat(format);
    }
    if (lazily && write.caret == CaretPolicy::KeepStart)
        pane->ensureCursorVisible();
}

namespace {

// The pasted text with each of its line breaks (CR LF, CR, LF) written as a
// paragraph separator.
QString pastedParagraphs(QStringView text)
{
    QString paragraphs(text.size(), Qt::Uninitialized);
    QChar *out = paragraphs.data();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            continue; // the LF ends the line
        *out++ = c == u'\r' || c == u'\n' ? QChar(QChar::ParagraphSeparator) : c;
    }
    paragraphs.truncate(out - paragraphs.constData());
    return paragraphs;
}

// Where the step of the text that starts at from ends (see PasteStepLength).
qsizetype stepEnd(QStringView text, qsizetype from)
{
    if (text.size() - from <= PasteStepLength)
        return text.size();
    const qsizetype limit = from + PasteStepLength;
    for (qsizetype at = limit; at > from + PasteStepLength / 2; --at) {
        const QChar c = text[at - 1];
        if (c == u'\n' || (c == u'\r' && text[at] != u'\n') || c == QChar::ParagraphSeparator
            || c == QChar::LineSeparator)
            return at;
    }
    qsizetype at = limit;
    while ((text[at - 1].isHighSurrogate() && text[at].isLowSurrogate())
           || (text[at - 1] == u'\r' && text[at] == u'\n'))
        --at;
    return at;
}

// A paste going into a pane's document in steps (see PasteStepLength). One
// at most per document, its child: it ends with the document.
class PendingPaste : public QObject
{
public:
    // The text goes in at the cursor, replacing its selection; the first step
    // goes in at once.
    PendingPaste(QTextEdit *pane, QString text, const QTextCursor &at)
        : QObject(pane->document()), m_pane(pane), m_at(at)
    {
        setObjectName(name());
        start(std::move(text));
    }

    // A text in the pane's own form (an opened file: its lines separated by
    // U+2028) goes in at the cursor in steps, the first written as `write`
    // says (its style, paragraph and caret), the later ones joining it.
    PendingPaste(QTextEdit *pane, PaneWrite write, const QTextCursor &at)
        : QObject(pane->document()), m_pane(pane), m_at(at), m_prepared(true), m_style(write.style),
          m_newParagraph(write.newParagraph), m_firstCaret(write.caret)
    {
        setObjectName(name());
        start(std::move(write.text));
    }

    // The clipboard's text goes in at the cursor once it is read.
    PendingPaste(QTextEdit *pane, const QTextCursor &at) : QObject(pane->document()), m_pane(pane), m_at(at)
    {
        setObjectName(name());
        m_reading = true;
        m_read = ClipboardAnswer::readText(this, [this](bool answered, const QString &text) {
            m_reading = false;
            if (!answered) {
                drop();
                // Said from the event loop: the read may have ended inside a
                // reader of the pane, which waited for it.
                QTimer::singleShot(0, qApp, [] { ErrorDisplay::show(Text(PlatformText::ClipboardNotAnswering)); });
            } else if (text.isEmpty() || !m_pane) {
                drop();
            } else {
                start(text);
                // A text laid out at once shows where the caret went (a large
                // one scrolls there once laid out, see CaretPolicy::FollowText).
                if (m_pane && text.size() < LazyLayoutLength)
                    m_pane->ensureCursorVisible();
            }
            sendKeptEvents();
        });
    }

    bool reading() const { return m_reading; }

    // Keeps the event for the end of the read (see SendAfterPasteRead).
    void keep(QObject *receiver, std::unique_ptr<QEvent> event) { m_kept.emplace_back(receiver, std::move(event)); }

    static QString name() { return QStringLiteral("PendingPaste"); }

    static PendingPaste *of(const QTextDocument &document)
    {
        return static_cast<PendingPaste *>(document.findChild<QObject *>(name(), Qt::FindDirectChildrenOnly));
    }

    // Puts the rest in at once (the clipboard read first). From within a
    // step, once the step's text is in (a reader woken by the document's
    // change signals), the rest follows it there, so that the reader reads
    // the whole text.
    void complete()
    {
        if (m_reading && m_read)
            m_read->finish(); // which ends the read, one way or the other
        if (!m_writing || (m_pane && m_pane->document()->characterCount() != m_lengthBefore))
            putIn(m_text.size());
    }

protected:
    void timerEvent(QTimerEvent *event) override
    {
        if (event->timerId() != m_timer.timerId()) {
            QObject::timerEvent(event);
            return;
        }
        putIn(stepEnd(m_text, m_done));
    }

private:
    void start(QString text)
    {
        m_text = std::move(text);
        // The steps of a text of many lines group their lines as the whole
        // text would have them grouped.
        m_manyLines = HasManyLines(m_text);
        m_timer.start(0, this);
        putIn(stepEnd(m_text, 0), m_firstCaret);
    }

    // The events that came during the read, now that its text is in. This
    // object may be gone once the first is sent (a key that closes the pane).
    void sendKeptEvents()
    {
        std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> kept;
        kept.swap(m_kept);
        for (auto &[receiver, event] : kept) {
            if (receiver)
                QCoreApplication::sendEvent(receiver, event.get());
        }
    }

    // Ends the paste with nothing put in.
    void drop()
    {
        m_timer.stop();
        setObjectName(QString());
        deleteLater();
    }

    void putIn(qsizetype end, CaretPolicy caret = CaretPolicy::Leave)
    {
        if (m_done == m_text.size())
            return;
        PaneWrite write;
        write.caret = caret;
        const QStringView step = QStringView(m_text).mid(m_done, end - m_done);
        write.text = m_prepared ? step.toString() : pastedParagraphs(step);
        write.style = m_style;
        // The first step is a write of its own, the later ones join it.
        write.pasteStep = m_done > 0;
        write.newParagraph = m_newParagraph && !write.pasteStep;
        write.partOfManyLines = m_manyLines;
        m_done = end;
        const bool last = m_done == m_text.size();
        if (last)
            drop(); // done once this step is in: nothing is to wait for it any more
        if (!m_pane)
            return;
        const QScopedValueRollback<bool> writing(m_writing, true);
        const QScopedValueRollback<int> lengthBefore(m_lengthBefore, m_pane->document()->characterCount());
        // The cursor stands where the step goes in and moves after it, with
        // the text inserted there.
        WriteIntoPane(m_pane, m_at, std::move(write));
    }

    QPointer<QTextEdit> m_pane;
    QString m_text;
    qsizetype m_done = 0; // characters of m_text in the document
    QTextCursor m_at;
    QBasicTimer m_timer;
    bool m_manyLines = false;
    // The text is in the pane's form already (no line breaks to convert),
    // written in this style, its first step starting a paragraph or not,
    // with this caret policy.
    bool m_prepared = false;
    const TRVStyle *m_style = nullptr;
    bool m_newParagraph = false;
    CaretPolicy m_firstCaret = CaretPolicy::FollowText;
    bool m_writing = false;
    bool m_reading = false; // the text is still being read from the clipboard
    std::shared_ptr<ClipboardAnswer::TextRead> m_read;
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> m_kept; // during the read
    int m_lengthBefore = 0; // of the document, before the step being written
};

} // namespace

void PasteIntoPane(QTextEdit *pane, const QString &text)
{
    CompletePaste(*pane->document());
    if (text.size() <= PasteStepLength) {
        PaneWrite write;
        write.text = pastedParagraphs(text);
        write.caret = CaretPolicy::FollowText;
        WriteIntoPane(pane, pane->textCursor(), std::move(write));
        return;
    }
    // The paste is going in from its first step on, so that whatever its
    // writes wake acts on the whole of it.
    new PendingPaste(pane, text, pane->textCursor());
}

void WriteIntoPaneInSteps(QTextEdit *pane, const QTextCursor &cursor, PaneWrite write)
{
    if (write.text.size() <= PasteStepLength || write.wholeContent) {
        WriteIntoPane(pane, cursor, std::move(write));
        return;
    }
    CompletePaste(*pane->document());
    new PendingPaste(pane, std::move(write), cursor);
}

void PasteClipboardIntoPane(QTextEdit *pane)
{
    CompletePaste(*pane->document());
    new PendingPaste(pane, pane->textCursor());
}

void CompletePaste(const QTextDocument &document)
{
    if (PendingPaste *paste = PendingPaste::of(document))
        paste->complete();
}

bool PasteGoingIn(const QTextDocument &document)
{
    return PendingPaste::of(document) != nullptr;
}

bool PasteBeingRead(const QTextDocument &document)
{
    const PendingPaste *paste = PendingPaste::of(document);
    return paste && paste->reading();
}

void SendAfterPasteRead(const QTextDocument &document, QObject *receiver, std::unique_ptr<QEvent> event)
{
    PendingPaste *paste = PendingPaste::of(document);
    if (paste && paste->reading())
        paste->keep(receiver, std::move(event));
    else
        QCoreApplication::sendEvent(receiver, event.get());
}
