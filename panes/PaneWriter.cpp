#include "panes/PaneWriter.h"

#include "panes/Panes.h"
#include "panes/RichStyle.h"

#include <QBasicTimer>
#include <QPointer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimerEvent>

#include <optional>
#include <utility>

void WriteIntoPane(QTextEdit *pane, QTextCursor cursor, PaneWrite write)
{
    if (!write.pasteStep)
        CompletePaste(*pane->document());
    const QString text = GroupManyLines(WithoutFrameMarks(std::move(write.text)), write.partOfManyLines);
    QTextDocument *document = pane->document();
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
            // Placed while the layout is off, which lays nothing out.
            auto *editor = qobject_cast<TRichViewEdit *>(pane);
            switch (write.caret) {
            case CaretPolicy::FollowText:
                if (editor)
                    editor->placeCaretLater(cursor, from);
                break;
            case CaretPolicy::KeepStart:
                if (editor)
                    editor->placeCaretLater(cursor, 0, false);
                else
                    pane->setTextCursor(QTextCursor(document));
                break;
            case CaretPolicy::FollowFromEnd:
                if (editor && caretAtEnd)
                    editor->placeCaretLater(cursor, end, !wasEmpty);
                break;
            case CaretPolicy::Leave:
                break;
            }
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
    // The text up to done is in the document already; at stands after it.
    PendingPaste(QTextEdit *pane, QString text, qsizetype done, const QTextCursor &at, bool manyLines)
        : QObject(pane->document()), m_pane(pane), m_text(std::move(text)), m_done(done), m_at(at),
          m_manyLines(manyLines)
    {
        setObjectName(name());
        m_timer.start(0, this);
    }

    static QString name() { return QStringLiteral("PendingPaste"); }

    static PendingPaste *of(const QTextDocument &document)
    {
        return static_cast<PendingPaste *>(document.findChild<QObject *>(name(), Qt::FindDirectChildrenOnly));
    }

    // Puts the rest in at once.
    void complete()
    {
        if (!m_writing)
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
    void putIn(qsizetype end)
    {
        PaneWrite write;
        write.text = pastedParagraphs(QStringView(m_text).mid(m_done, end - m_done));
        write.pasteStep = true;
        write.partOfManyLines = m_manyLines;
        m_done = end;
        const bool last = m_done == m_text.size();
        if (last) {
            // Done once this step is in: nothing is to wait for it any more.
            m_timer.stop();
            setObjectName(QString());
            deleteLater();
        }
        if (!m_pane)
            return;
        m_writing = true;
        // The cursor stands where the step goes in and moves after it, with
        // the text inserted there.
        WriteIntoPane(m_pane, m_at, std::move(write));
        m_writing = false;
    }

    QPointer<QTextEdit> m_pane;
    QString m_text;
    qsizetype m_done; // characters of m_text in the document
    QTextCursor m_at;
    QBasicTimer m_timer;
    bool m_manyLines;
    bool m_writing = false;
};

} // namespace

void PasteIntoPane(QTextEdit *pane, const QString &text)
{
    CompletePaste(*pane->document());
    const qsizetype first = stepEnd(text, 0);
    // The steps of a text of many lines group their lines as the whole text
    // would have them grouped.
    const bool manyLines = first < text.size() && HasManyLines(text);
    PaneWrite write;
    write.text = pastedParagraphs(QStringView(text).first(first));
    write.partOfManyLines = manyLines;
    write.caret = CaretPolicy::FollowText;
    QTextCursor at = pane->textCursor();
    WriteIntoPane(pane, at, std::move(write));
    if (first < text.size())
        new PendingPaste(pane, text, first, at, manyLines);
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
