#include "panes/Panes.h"

#include "panes/FrameMarks.h"
#include "panes/PaneWriter.h"
#include "panes/PendingCaret.h"
#include "panes/RichStyle.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <memory>
#include <utility>

TRichViewEdit::TRichViewEdit(QWidget *parent) : QTextEdit(parent)
{
    setAcceptRichText(false);
    setTabChangesFocus(false);
    FollowContentWrapMode(this);
    KeepLayoutPaged(this);
    KeepScrollRange(this);
    // The caret belongs after the whole of a paste going in.
    m_caret = new PendingCaret(this, [this] { return PasteGoingIn(*document()); });
}

bool TRichViewEdit::canInsertFromMimeData(const QMimeData *source) const
{
    return source->hasText();
}

void TRichViewEdit::insertFromMimeData(const QMimeData *source)
{
    if (!source->hasText())
        return;
    // A paste acts where the caret belongs, after a paste before it.
    CompletePaste(*document());
    m_caret->placeNow(true);
    PasteIntoPane(this, source->text());
}

void TRichViewEdit::inputMethodEvent(QInputMethodEvent *event)
{
    // Another program's clipboard still coming: the text typed goes after
    // it, and the window does not wait for it meanwhile.
    if (PasteBeingRead(*document())) {
        SendAfterPasteRead(*document(), this, std::unique_ptr<QEvent>(event->clone()));
        event->accept();
        return;
    }
    CompletePaste(*document());
    m_caret->placeNow(true);
    QTextEdit::inputMethodEvent(event);
}

void TRichViewEdit::keyPressEvent(QKeyEvent *event)
{
    // A key acts on the whole of a paste, where the caret belongs; during
    // the read of another program's clipboard it waits for the text without
    // holding the window.
    if (PasteBeingRead(*document())) {
        SendAfterPasteRead(*document(), this, std::unique_ptr<QEvent>(event->clone()));
        event->accept();
        return;
    }
    CompletePaste(*document());
    m_caret->placeNow(true);
    if (event == QKeySequence::Paste && !isReadOnly()) {
        // Another program's clipboard is read without holding the window.
        PasteClipboardIntoPane(this);
        event->accept();
        return;
    }
    if (isReadOnly() || textCursor().hasSelection()) {
        QTextEdit::keyPressEvent(event);
        return;
    }
    QTextCursor cursor = textCursor();
    if (event == QKeySequence::InsertParagraphSeparator) {
        // The new block is a real paragraph, even where it is split from a
        // continued one.
        QTextEdit::keyPressEvent(event);
        cursor = textCursor();
        if (cursor.atBlockStart() && ContinuesParagraph(cursor.block())) {
            QTextBlockFormat format = cursor.blockFormat();
            format.clearProperty(ContinuesParagraphProperty);
            cursor.joinPreviousEditBlock();
            cursor.setBlockFormat(format);
            cursor.endEditBlock();
        }
        return;
    }
    // At the edge of a continued block the character before (or after) is in
    // the neighbouring block: the blocks are joined first (the text stays the
    // same), the key takes that character, as it would in one block, and the
    // joined block, longer than a block may be, is split again.
    const bool back = event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier);
    const bool forward = event == QKeySequence::Delete;
    const QTextBlock next = cursor.block().next();
    if (back && cursor.atBlockStart() && ContinuesParagraph(cursor.block())) {
        cursor.beginEditBlock();
        while (cursor.atBlockStart() && ContinuesParagraph(cursor.block()) && cursor.block().previous().isValid()) {
            const QTextBlockFormat format = cursor.block().previous().blockFormat();
            cursor.deletePreviousChar();
            cursor.setBlockFormat(format);
        }
        cursor.deletePreviousChar();
        SplitLongBlocks(document(), cursor.position(), cursor.position());
        cursor.endEditBlock();
    } else if (forward && cursor.atBlockEnd() && next.isValid() && ContinuesParagraph(next)) {
        cursor.beginEditBlock();
        for (QTextBlock after = next; cursor.atBlockEnd() && after.isValid() && ContinuesParagraph(after);
             after = cursor.block().next()) {
            const QTextBlockFormat format = cursor.blockFormat();
            cursor.deleteChar();
            cursor.setBlockFormat(format);
        }
        cursor.deleteChar();
        SplitLongBlocks(document(), cursor.position(), cursor.position());
        cursor.endEditBlock();
    } else {
        QTextEdit::keyPressEvent(event);
        return;
    }
    setTextCursor(cursor);
    event->accept();
}

QMimeData *TRichViewEdit::createMimeDataFromSelection() const
{
    return SelectionMimeData(this);
}

namespace richview {

// The strip at the foot of the result pane: the pane's own colours, a line of
// the theme's mid tone along its top, the text 4 pixels in from the sides.
// Drawn here rather than by a style sheet, which would bring Qt's style sheet
// machinery (some 450 KiB) into every start for a strip rarely shown.
class EndStrip : public QLabel
{
public:
    explicit EndStrip(QWidget *parent) : QLabel(parent)
    {
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Base);
        setForegroundRole(QPalette::Text);
        setContentsMargins(4, 2, 4, 1); // the line and a pixel above the text
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QLabel::paintEvent(event);
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawLine(0, 0, width() - 1, 0);
    }
};

} // namespace richview

using richview::EndStrip;

TRichView::TRichView(QWidget *parent) : QTextBrowser(parent)
{
    setReadOnly(true);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setUndoRedoEnabled(false);
    FollowContentWrapMode(this);
    KeepLayoutPaged(this);
    KeepScrollRange(this);
    connect(this, &QTextBrowser::anchorClicked, this, &TRichView::reportLink);

    m_endInSight = new EndStrip(this);
    m_endInSight->setObjectName(QStringLiteral("EndInSight"));
    m_endInSight->setTextFormat(Qt::PlainText);
    m_endInSight->setWordWrap(false);
    m_endInSight->hide();
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &TRichView::updateEndInSight);
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &TRichView::updateEndInSight);
}

void TRichView::keepEndInSight(const QStringList &lines)
{
    // The document may be replaced (setDocument); the pane follows the one
    // it shows.
    disconnect(document(), &QTextDocument::contentsChanged, this, &TRichView::updateEndInSight);
    m_endLines = lines;
    if (!m_endLines.isEmpty())
        connect(document(), &QTextDocument::contentsChanged, this, &TRichView::updateEndInSight);
    updateEndInSight();
}

bool TRichView::endIsTheKeptLines() const
{
    QTextBlock block = document()->lastBlock();
    for (qsizetype i = m_endLines.size() - 1; i >= 0; --i) {
        if (!block.isValid() || block.text() != m_endLines[i])
            return false;
        block = block.previous();
    }
    return true;
}

void TRichView::updateEndInSight()
{
    if (m_updatingEnd)
        return;
    const QScopedValueRollback<bool> updating(m_updatingEnd, true);
    if (!m_endLines.isEmpty() && !endIsTheKeptLines())
        keepEndInSight({});
    const QScrollBar *bar = verticalScrollBar();
    const bool show = !m_endLines.isEmpty() && bar->value() < bar->maximum();
    if (!show) {
        if (!m_endInSight->isHidden()) {
            m_endInSight->hide();
            setViewportMargins(0, 0, 0, 0);
        }
        return;
    }
    const QFontMetrics metrics(font());
    const int height = int(m_endLines.size()) * metrics.lineSpacing() + 3;
    if (viewportMargins().bottom() != height)
        setViewportMargins(0, 0, 0, height);
    const QRect view = viewport()->geometry();
    m_endInSight->setFont(font());
    m_endInSight->setGeometry(view.left(), view.bottom() + 1, view.width(), height);
    QStringList shown;
    for (QString line : std::as_const(m_endLines)) {
        // A line of outside text may be long: a strip shows a few hundred
        // characters at most, its start and its end.
        if (line.size() > 400) {
            qsizetype head = 199;
            qsizetype tail = 200;
            if (line.at(head - 1).isHighSurrogate())
                --head;
            if (line.at(line.size() - tail).isLowSurrogate())
                --tail;
            line = line.left(head) + QChar(0x2026) + line.right(tail);
        }
        shown << metrics.elidedText(line, Qt::ElideMiddle, qMax(0, view.width() - 8));
    }
    m_endInSight->setText(shown.join(QLatin1Char('\n')));
    m_endInSight->show();
    m_endInSight->raise();
}

void TRichView::resizeEvent(QResizeEvent *event)
{
    QTextBrowser::resizeEvent(event);
    updateEndInSight();
}

void TRichView::keyPressEvent(QKeyEvent *event)
{
    const bool toStart =
        event->matches(QKeySequence::MoveToStartOfDocument) || event->matches(QKeySequence::SelectStartOfDocument);
    const bool toEnd =
        event->matches(QKeySequence::MoveToEndOfDocument) || event->matches(QKeySequence::SelectEndOfDocument);
    if (!toStart && !toEnd) {
        QTextBrowser::keyPressEvent(event);
        return;
    }
    // A read-only view has a caret of its own for selecting: it goes there,
    // and the view with it.
    const bool select =
        event->matches(QKeySequence::SelectStartOfDocument) || event->matches(QKeySequence::SelectEndOfDocument);
    QTextCursor cursor = textCursor();
    cursor.movePosition(toStart ? QTextCursor::Start : QTextCursor::End,
                        select ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    setTextCursor(cursor);
    QScrollBar *bar = verticalScrollBar();
    bar->setValue(toStart ? bar->minimum() : bar->maximum());
    event->accept();
}

QMimeData *TRichView::createMimeDataFromSelection() const
{
    return SelectionMimeData(this);
}

void TRichView::mousePressEvent(QMouseEvent *event)
{
    m_pressedAt = cursorForPosition(event->position().toPoint()).position();
    QTextBrowser::mousePressEvent(event);
}

void TRichView::reportLink(const QUrl &link)
{
    // The item clicked: the link run under the press, or, when the link was
    // chosen with the keyboard, the selected one. A run ends where the next
    // begins: a position equal to its end belongs to the item after it.
    const QString href = link.toString();
    QTextCursor selection = textCursor();
    const int at = selection.hasSelection() ? selection.selectionStart() : m_pressedAt;
    const QTextBlock block = document()->findBlock(qMax(0, at));
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const int start = fragment.position();
        const int end = start + fragment.length();
        if (fragment.charFormat().isAnchor() && at >= start && at < end) {
            emit linkActivated(fragment.text());
            return;
        }
    }
    emit linkActivated(href);
}

namespace {

bool trimmable(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Control:
    case QChar::Other_Format:
        return true;
    default:
        break;
    }
    const QChar::Direction direction = QChar::direction(c);
    return direction == QChar::DirS || direction == QChar::DirWS;
}

// Replaces the pane's content with text whose paragraphs are separated by
// U+2029, all in style 0. The caret ends after the new text. A large text is
// shown from its top: its layout goes in steps from there, and the source
// pane's caret moves after it once the layout has got there (asked for at
// once, the caret's place would have the whole text laid out in one go); the
// read-only result pane's caret stays at the start.
void replaceContent(QTextEdit *pane, const QString &text, const TRVStyle &style)
{
    QTextCursor cursor(pane->document());
    cursor.select(QTextCursor::Document);
    PaneWrite write;
    write.text = text;
    write.style = &style;
    write.wholeContent = true;
    write.caret = CaretPolicy::KeepStart;
    WriteIntoPane(pane, cursor, std::move(write));
}

// The document as HTML. Qt's HTML writer takes an object replacement
// character (U+FFFC) for a picture and leaves out the run that holds it; the
// panes hold no pictures, so each one is written as its character reference,
// through a noncharacter the text does not hold standing in for it meanwhile.
QString htmlOf(QTextDocument &document)
{
    const QString object(QChar::ObjectReplacementCharacter);
    const QString raw = document.toRawText();
    char16_t standIn = 0;
    if (raw.contains(object)) {
        for (char16_t c = 0xFDD2; c <= 0xFDEF && standIn == 0; ++c) {
            if (!raw.contains(QChar(c)))
                standIn = c;
        }
    }
    if (standIn == 0)
        return QTextDocumentFragment(&document).toHtml();
    for (QTextCursor found = document.find(object); !found.isNull(); found = document.find(object, found))
        found.insertText(QString(QChar(standIn)));
    return QTextDocumentFragment(&document).toHtml().replace(QChar(standIn), QLatin1String("&#xFFFC;"));
}

} // namespace

QString TrimPaneEnds(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end) {
        char32_t c = text.at(begin).unicode();
        qsizetype width = 1;
        if (QChar::isHighSurrogate(c) && begin + 1 < end && text.at(begin + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(begin), text.at(begin + 1));
            width = 2;
        }
        if (!trimmable(c))
            break;
        begin += width;
    }
    while (end > begin) {
        char32_t c = text.at(end - 1).unicode();
        qsizetype width = 1;
        if (QChar::isLowSurrogate(c) && end - 2 >= begin && text.at(end - 2).isHighSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(end - 2), text.at(end - 1));
            width = 2;
        }
        if (!trimmable(c))
            break;
        end -= width;
    }
    return text.mid(begin, end - begin);
}

QStringList SplitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n' && c != QChar::ParagraphSeparator && c != QChar::LineSeparator)
            continue;
        lines << text.mid(start, i - start);
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (n > 0)
        lines << text.mid(start);
    return lines;
}

QString PaneText(const QTextDocument &document)
{
    CompletePaste(document); // read whole
    return TrimPaneEnds(PaneRangeText(document, 0, document.characterCount() - 1));
}

QString PaneRangeText(const QTextDocument &document, int from, int to)
{
    QString result;
    if (to <= from)
        return result;
    result.reserve(to - from + (to - from) / 16);
    for (QTextBlock block = document.findBlock(from); block.isValid() && block.position() <= to; block = block.next()) {
        const int start = qMax(from, block.position());
        if (block.position() > from && !ContinuesParagraph(block))
            result += QLatin1String("\r\n");
        const int end = qMin(to, block.position() + block.length() - 1);
        if (end <= start)
            continue;
        const QString text = block.text();
        for (const QChar c : QStringView(text).mid(start - block.position(), end - start)) {
            if (c == QChar::LineSeparator)
                result += QLatin1String("\r\n");
            else
                result += c;
        }
    }
    return result;
}

QMimeData *SelectionMimeData(const QTextEdit *pane)
{
    auto *data = new QMimeData;
    CompletePaste(*pane->document());
    const QTextCursor cursor = pane->textCursor();
    if (!cursor.hasSelection())
        return data;
    // A copy of the selection in which each continued block is joined to the
    // one before it, so that its plain text and HTML hold the paragraphs.
    QTextDocument joined;
    QTextCursor(&joined).insertFragment(QTextDocumentFragment(cursor));
    QTextBlock block = joined.lastBlock();
    while (block.isValid() && block != joined.firstBlock()) {
        const QTextBlock previous = block.previous();
        if (ContinuesParagraph(block)) {
            const QTextBlockFormat format = previous.blockFormat();
            QTextCursor join(block);
            join.deletePreviousChar();
            join.setBlockFormat(format);
        }
        block = previous;
    }
    data->setText(QTextDocumentFragment(&joined).toPlainText());
    data->setHtml(htmlOf(joined));
    return data;
}

QString SelectedPaneText(const QTextEdit *pane)
{
    // A selection that reaches where a paste goes in grows with it.
    CompletePaste(*pane->document());
    const QTextCursor cursor = pane->textCursor();
    if (!cursor.hasSelection())
        return QString();
    return PaneRangeText(*pane->document(), cursor.selectionStart(), cursor.selectionEnd());
}

namespace {

// The text with each of its line breaks (as SplitLines takes them) written as
// the one separator, in one pass: a text may have a million lines.
QString withBreaksAs(const QString &text, QChar separator)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
            continue; // the LF ends the line
        out += c == u'\r' || c == u'\n' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator ? separator : c;
    }
    return out;
}

} // namespace

void FillPane(QTextEdit *pane, const QString &text, const TRVStyle &style)
{
    // Lines become paragraphs; a final line break ends the last line instead
    // of starting an empty one.
    QString paragraphs = withBreaksAs(text, QChar::ParagraphSeparator);
    if (paragraphs.endsWith(QChar::ParagraphSeparator))
        paragraphs.chop(1);
    replaceContent(pane, paragraphs, style);
}

void ShowMessageInPane(QTextEdit *pane, const QString &text, const TRVStyle &style)
{
    // One paragraph; its line breaks become breaks inside it.
    replaceContent(pane, withBreaksAs(text, QChar::LineSeparator), style);
}

void ReplaceLastParagraph(QTextEdit *pane, const QString &text, const TRVStyle &style)
{
    const QStringList lines = SplitLines(WithoutFrameMarks(text));
    QTextDocument *document = pane->document();
    const QTextCharFormat charFormat = style.charFormat(0);
    QTextBlock paragraph = document->lastBlock();
    while (paragraph.previous().isValid() && ContinuesParagraph(paragraph))
        paragraph = paragraph.previous();
    const int from = qMax(0, paragraph.position() - 1); // with the break before it
    const int end = document->characterCount() - 1;
    const LazyLayoutScope lazy(document, qMax<qsizetype>(text.size(), end - from));
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    cursor.setPosition(from);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    if (document->isEmpty()) {
        cursor.setBlockFormat(style.blockFormat(0));
        cursor.setBlockCharFormat(charFormat);
    }
    const int start = cursor.position();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            cursor.insertBlock(style.blockFormat(0), charFormat);
        cursor.insertText(lines[i], charFormat);
    }
    SplitLongBlocks(document, start, cursor.position());
    cursor.endEditBlock();
}

void ClearPane(QTextEdit *pane, const TRVStyle &style)
{
    replaceContent(pane, QString(), style);
}

QString ReadClipboardText()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText())
        return QString();
    return data->text();
}

void WriteClipboardText(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
}
