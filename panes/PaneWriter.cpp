#include "panes/PaneWriter.h"

#include "panes/Panes.h"
#include "panes/RichStyle.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

#include <optional>
#include <utility>

void WriteIntoPane(QTextEdit *pane, QTextCursor cursor, PaneWrite write)
{
    const QString text = GroupManyLines(WithoutFrameMarks(std::move(write.text)));
    QTextDocument *document = pane->document();
    const int end = document->characterCount() - 1;
    const bool caretAtEnd = pane->textCursor().position() == end;
    const bool wasEmpty = document->isEmpty();
    bool lazily = false;
    {
        const LazyLayoutScope lazy(document,
                                   qMax<qsizetype>(text.size(), cursor.selectionEnd() - cursor.selectionStart()));
        lazily = lazy.active();
        // A long unbroken run switches the pane to wrapping anywhere before it
        // is laid out, so that it is laid out once and in linear time. A change
        // laid out lazily gets its mode from the wrap-mode watcher before its
        // layout; a whole new content gets it below.
        if (!lazily && !write.wholeContent && HasLongUnbrokenRun(text))
            pane->setWordWrapMode(QTextOption::WrapAnywhere);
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
