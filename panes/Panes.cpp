#include "panes/Panes.h"

#include "panes/RichStyle.h"

#include <QBasicTimer>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>

namespace {

// Set while the revealer lays out blocks it shows again: their text is not
// new, so nothing that watches the text for changes needs to look.
thread_local bool t_revealing = false;

// Shows a document's hidden blocks again, from the top down (see
// ShowInSteps). One per document, its child.
class StepwiseReveal : public QObject
{
public:
    explicit StepwiseReveal(QTextDocument *document) : QObject(document), m_document(document), m_at(document)
    {
        setObjectName(name());
    }

    static QString name() { return QStringLiteral("StepwiseReveal"); }

    // Hidden blocks wait from the position on (and where they waited before).
    void revealFrom(int position)
    {
        if (!m_timer.isActive() || position < m_at.position())
            m_at.setPosition(position);
        m_timer.start(1, Qt::PreciseTimer, this);
    }

protected:
    void timerEvent(QTimerEvent *event) override
    {
        if (event->timerId() != m_timer.timerId()) {
            QObject::timerEvent(event);
            return;
        }
        step();
    }

private:
    void step()
    {
        QElapsedTimer clock;
        clock.start();
        QTextBlock block = m_document->findBlock(m_at.position());
        // The layout's first layout of the document goes from the top in its
        // own steps; laying out a block below where it has got to would have
        // it lay out all before at once. Wait for it.
        const QTextBlock before = block.previous();
        if (before.isValid() && before.isVisible() && (!before.layout() || before.layout()->lineCount() == 0)) {
            m_timer.start(15, this);
            return;
        }
        m_timer.start(1, Qt::PreciseTimer, this);
        const QScopedValueRollback<bool> revealing(t_revealing, true);
        while (block.isValid() && block.isVisible() && clock.elapsed() < StepwiseRevealMs)
            block = block.next();
        // One lot of blocks, laid out in one go: as many lines as the last
        // lot's pace says fit in the time (the layout goes over all hidden
        // blocks after a lot, so fewer, larger lots go faster).
        const QTextBlock first = block;
        const int from = block.position();
        int end = from;
        qsizetype lines = 0;
        qsizetype characters = 0;
        while (block.isValid() && !block.isVisible() && lines < m_lotLines && characters < m_lotCharacters) {
            block.setVisible(true);
            lines += 1 + block.text().count(QChar::LineSeparator);
            characters += block.length();
            end = block.position() + block.length();
            block = block.next();
        }
        if (end > from) {
            QElapsedTimer lot;
            lot.start();
            m_document->markContentsDirty(from, qMin(end, m_document->characterCount()) - from);
            int laidOut = 0; // screen lines
            for (QTextBlock shown = first; shown.isValid() && shown != block; shown = shown.next())
                laidOut += shown.layout() ? shown.layout()->lineCount() : 0;
            // The next lot: what takes StepwiseRevealMs at this pace, and
            // gives at most StepwiseRevealLines screen lines.
            const qint64 ms = qMax<qint64>(1, lot.elapsed());
            qsizetype nextLines = lines * StepwiseRevealMs / ms;
            qsizetype nextCharacters = characters * StepwiseRevealMs / ms;
            if (laidOut > 0) {
                nextLines = qMin(nextLines, lines * StepwiseRevealLines / laidOut);
                nextCharacters = qMin(nextCharacters, characters * StepwiseRevealLines / laidOut);
            }
            m_lotLines = qBound(qsizetype(MaxLinesPerBlock), nextLines, qsizetype(StepwiseRevealLines));
            m_lotCharacters = qBound(MaxBlockLength, nextCharacters, 16 * MaxBlockLength);
        }
        if (!block.isValid()) {
            m_timer.stop();
            return;
        }
        m_at.setPosition(block.position());
    }

    QTextDocument *m_document;
    QTextCursor m_at; // the first block that may be hidden
    QBasicTimer m_timer;
    // The next lot: at most this many lines of text and characters.
    qsizetype m_lotLines = MaxLinesPerBlock;
    qsizetype m_lotCharacters = MaxBlockLength;
};

} // namespace

QString GroupManyLines(QString text)
{
    const qsizetype n = text.size();
    qsizetype breaks = 0;
    for (qsizetype i = 0; i < n && breaks < ManyLines; ++i)
        breaks += text.at(i) == QChar::LineSeparator || text.at(i) == QChar::ParagraphSeparator;
    if (breaks < ManyLines)
        return text; // at most ManyLines lines
    QChar *c = text.data();
    qsizetype groupStart = 0;
    int lines = 1;
    for (qsizetype i = 0; i < n; ++i) {
        if (c[i] != QChar::LineSeparator && c[i] != QChar::ParagraphSeparator)
            continue;
        if (lines >= MaxLinesPerBlock || i - groupStart >= MaxBlockLength / 2) {
            c[i] = QChar::ParagraphSeparator;
            groupStart = i + 1;
            lines = 1;
        } else {
            c[i] = QChar::LineSeparator;
            ++lines;
        }
    }
    return text;
}

void ShowInSteps(QTextDocument *document, int from, int to)
{
    int hiddenFrom = -1;
    const QTextBlock first = document->findBlock(qMax(0, from));
    for (QTextBlock block = first.next(); block.isValid() && block.position() <= to; block = block.next()) {
        block.setVisible(false);
        if (hiddenFrom < 0)
            hiddenFrom = block.position();
    }
    if (hiddenFrom < 0)
        return;
    auto *reveal = static_cast<StepwiseReveal *>(
        document->findChild<QObject *>(StepwiseReveal::name(), Qt::FindDirectChildrenOnly));
    if (!reveal)
        reveal = new StepwiseReveal(document);
    reveal->revealFrom(hiddenFrom);
}

TRichViewEdit::TRichViewEdit(QWidget *parent) : QTextEdit(parent)
{
    setAcceptRichText(false);
    setTabChangesFocus(false);
    FollowContentWrapMode(this);
    connect(this, &QTextEdit::cursorPositionChanged, this, [this] {
        if (!m_placingCaret)
            dropPendingCaret();
    });
}

LazyLayoutScope::LazyLayoutScope(QTextDocument *document, qsizetype changed)
{
    if (changed >= LazyLayoutLength && document->isLayoutEnabled()) {
        m_document = document;
        m_document->setLayoutEnabled(false);
    }
}

LazyLayoutScope::~LazyLayoutScope()
{
    // Switched on again, the layout lays the whole document out anew, lazily.
    if (m_document)
        m_document->setLayoutEnabled(true);
}

bool TRichViewEdit::canInsertFromMimeData(const QMimeData *source) const
{
    return source->hasText();
}

void TRichViewEdit::insertFromMimeData(const QMimeData *source)
{
    if (!source->hasText())
        return;
    const QString text = WithoutFrameMarks(source->text());
    QTextCursor cursor = textCursor();
    const qsizetype changed = qMax<qsizetype>(text.size(), cursor.selectionEnd() - cursor.selectionStart());
    const LazyLayoutScope lazy(document(), changed);
    // A long unbroken run switches the pane to wrapping anywhere before it is
    // laid out, so that it is laid out once and in linear time. A change laid
    // out lazily gets its mode from the wrap-mode watcher before its layout.
    if (!lazy.active() && HasLongUnbrokenRun(text))
        setWordWrapMode(QTextOption::WrapAnywhere);
    // Each line break of the text (CR LF, CR, LF, U+2029) starts a real
    // paragraph, also where the text lands in a continued block; a text of
    // many lines has them grouped.
    QString lines;
    lines.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            continue; // the LF ends the line
        lines += c == u'\r' || c == u'\n' ? QChar(QChar::ParagraphSeparator) : c;
    }
    lines = GroupManyLines(std::move(lines));
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    const int from = cursor.position();
    QTextBlockFormat paragraph = cursor.blockFormat();
    paragraph.clearProperty(ContinuesParagraphProperty);
    const QTextCharFormat format = cursor.charFormat();
    qsizetype start = 0;
    const qsizetype n = lines.size();
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n && lines[i] != QChar::ParagraphSeparator)
            continue;
        if (i > start)
            cursor.insertText(lines.mid(start, i - start), format);
        if (i == n)
            break;
        cursor.insertBlock(paragraph, format);
        start = i + 1;
    }
    SplitLongBlocks(document(), from, cursor.position());
    cursor.endEditBlock();
    if (lazy.active()) {
        ShowInSteps(document(), from, cursor.position());
        placeCaretLater(cursor, from);
    }
}

void TRichViewEdit::placeCaretLater(const QTextCursor &caret, int meanwhile, bool show)
{
    // The layout is off: moving the caret now lays nothing out.
    const QScopedValueRollback<bool> placing(m_placingCaret, true);
    m_pendingCaret = caret;
    m_showPendingCaret = show;
    m_pendingCaret.clearSelection();
    QTextCursor now(document());
    now.setPosition(meanwhile);
    setTextCursor(now);
    m_caretTimer.start(15, this);
}

void TRichViewEdit::placePendingCaret(bool show)
{
    if (m_pendingCaret.isNull())
        return;
    const QTextCursor caret = m_pendingCaret;
    dropPendingCaret();
    const QScopedValueRollback<bool> placing(m_placingCaret, true);
    const int vertical = verticalScrollBar()->value();
    const int horizontal = horizontalScrollBar()->value();
    setTextCursor(caret);
    if (!show) {
        verticalScrollBar()->setValue(vertical);
        horizontalScrollBar()->setValue(horizontal);
    }
}

void TRichViewEdit::dropPendingCaret()
{
    m_pendingCaret = QTextCursor();
    m_caretTimer.stop();
}

void TRichViewEdit::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_caretTimer.timerId()) {
        QTextEdit::timerEvent(event);
        return;
    }
    // The layout goes from the top in order: the caret's block laid out means
    // all before it is too.
    const QTextLayout *layout = m_pendingCaret.isNull() ? nullptr : m_pendingCaret.block().layout();
    if (!layout || layout->lineCount() > 0)
        placePendingCaret(m_showPendingCaret);
}

void TRichViewEdit::inputMethodEvent(QInputMethodEvent *event)
{
    placePendingCaret(true);
    QTextEdit::inputMethodEvent(event);
}

void TRichViewEdit::keyPressEvent(QKeyEvent *event)
{
    placePendingCaret(true); // a key acts where the caret belongs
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
    // same) and then the key takes that character, as it would in one block.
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

TRichView::TRichView(QWidget *parent) : QTextBrowser(parent)
{
    setReadOnly(true);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setUndoRedoEnabled(false);
    FollowContentWrapMode(this);
    connect(this, &QTextBrowser::anchorClicked, this, &TRichView::reportLink);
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

// The pane whose wrap mode its writer has just fitted to the whole of its new
// text: the change that writer makes needs no second look.
thread_local const QTextEdit *t_wrapModeFitted = nullptr;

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
void replaceContent(QTextEdit *pane, const QString &input, const TRVStyle &style)
{
    const QString text = GroupManyLines(WithoutFrameMarks(input));
    QTextDocument *document = pane->document();
    const QTextCharFormat charFormat = style.charFormat(0);
    bool lazily = false;
    {
        const LazyLayoutScope lazy(document, qMax<qsizetype>(text.size(), document->characterCount()));
        lazily = lazy.active();
        QTextCursor cursor(document);
        cursor.beginEditBlock();
        cursor.select(QTextCursor::Document);
        cursor.removeSelectedText();
        cursor.setBlockFormat(style.blockFormat(0));
        cursor.setBlockCharFormat(charFormat);
        cursor.setCharFormat(charFormat);
        cursor.endEditBlock();
        // The wrap mode for the new text is set while the pane is empty: the
        // text is then laid out once, in that mode. The two steps stay one undo
        // step.
        pane->setWordWrapMode(WrapModeFor(text));
        if (!text.isEmpty()) {
            const QScopedValueRollback<const QTextEdit *> fitted(t_wrapModeFitted, pane);
            cursor.joinPreviousEditBlock();
            cursor.insertText(text, charFormat);
            SplitLongBlocks(document, 0, cursor.position());
            cursor.endEditBlock();
            if (lazily)
                ShowInSteps(document, 0, cursor.position());
        }
        if (lazily) {
            // Placed while the layout is off, which lays nothing out.
            if (auto *editor = qobject_cast<TRichViewEdit *>(pane))
                editor->placeCaretLater(cursor, 0, false);
            else
                pane->setTextCursor(QTextCursor(document));
        }
        pane->setCurrentCharFormat(charFormat);
    }
    if (lazily)
        pane->ensureCursorVisible();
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

bool HasLongUnbrokenRun(QStringView text)
{
    if (text.size() <= MaxUnbrokenRun)
        return false;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
    qsizetype last = 0;
    for (qsizetype at = finder.toNextBoundary(); at >= 0; at = finder.toNextBoundary()) {
        if (at - last > MaxUnbrokenRun)
            return true;
        last = at;
    }
    return text.size() - last > MaxUnbrokenRun;
}

QTextOption::WrapMode WrapModeFor(QStringView text)
{
    return HasLongUnbrokenRun(text) ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
}

void FollowContentWrapMode(QTextEdit *pane)
{
    pane->setWordWrapMode(WrapModeFor(pane->document()->toRawText()));
    QObject::connect(pane->document(), &QTextDocument::contentsChange, pane, [pane](int from, int, int added) {
        // Runs before the change is laid out, so a new mode applies to it.
        if (t_wrapModeFitted == pane || t_revealing)
            return;
        QTextDocument *document = pane->document();
        QString text;
        if (pane->wordWrapMode() == QTextOption::WrapAnywhere) {
            text = document->toRawText(); // is a long run left anywhere?
        } else {
            // Only a run through the change can have grown long.
            const int last = qMax(0, document->characterCount() - 1);
            const int reach = int(MaxUnbrokenRun) + 1;
            QTextCursor cursor(document);
            cursor.setPosition(qBound(0, from - reach, last));
            cursor.setPosition(qBound(0, from + added + reach, last), QTextCursor::KeepAnchor);
            text = cursor.selectedText();
        }
        pane->setWordWrapMode(WrapModeFor(text));
    });
}

QString WithoutFrameMarks(QString text)
{
    text.replace(QChar(0xFDD0), QChar::ReplacementCharacter);
    text.replace(QChar(0xFDD1), QChar::ReplacementCharacter);
    return text;
}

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
    return TrimPaneEnds(PaneRangeText(document, 0, document.characterCount() - 1));
}

bool ContinuesParagraph(const QTextBlock &block)
{
    return block.blockFormat().boolProperty(ContinuesParagraphProperty);
}

QList<qsizetype> BlockCuts(QStringView text)
{
    QList<qsizetype> cuts;
    if (text.size() <= MaxBlockLength)
        return cuts;
    // Each chunk's character boundaries are found in the chunk alone (it starts
    // at a boundary, and a little of what follows it is seen), not in the whole
    // paragraph, which may be megabytes long.
    const qsizetype lookahead = 32;
    qsizetype start = 0;
    while (text.size() - start > MaxBlockLength) {
        const qsizetype limit = start + MaxBlockLength;
        const qsizetype window = qMin(text.size() - start, MaxBlockLength + lookahead);
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text.data() + start, window);
        const auto cuttable = [&](qsizetype at) {
            graphemes.setPosition(at - start);
            return graphemes.isAtBoundary();
        };
        qsizetype cut = -1;
        // After a blank in the second half of the chunk: the line then ends
        // there early, as it might have anyway. Not next to a line break, which
        // would show as an empty line.
        for (qsizetype at = limit; at > start + MaxBlockLength / 2 && cut < 0; --at) {
            const QChar before = text[at - 1];
            if ((before == u' ' || before == u'\t' || before.category() == QChar::Separator_Space)
                && text[at] != QChar::LineSeparator && (at < 2 || text[at - 2] != QChar::LineSeparator) && cuttable(at))
                cut = at;
        }
        // Else between two characters, at the last boundary before the limit.
        for (qsizetype at = limit; at > start && cut < 0; --at) {
            if (text[at] != QChar::LineSeparator && text[at - 1] != QChar::LineSeparator && cuttable(at))
                cut = at;
        }
        if (cut < 0) {
            // One character with more combining marks than a chunk holds:
            // the chunk ends after it.
            QTextBoundaryFinder rest(QTextBoundaryFinder::Grapheme, text.data() + start, text.size() - start);
            rest.setPosition(limit - start);
            const qsizetype next = rest.toNextBoundary();
            if (next < 0 || start + next >= text.size())
                break;
            cut = start + next;
        }
        cuts << cut;
        start = cut;
    }
    return cuts;
}

void SplitLongBlocks(QTextDocument *document, int from, int to)
{
    QTextBlock block = document->findBlock(qMax(0, from));
    while (block.isValid() && block.position() <= to) {
        const int length = block.length() - 1;
        if (length <= MaxBlockLength) {
            block = block.next();
            continue;
        }
        const QList<qsizetype> cuts = BlockCuts(block.text());
        QTextBlockFormat format = block.blockFormat();
        format.setProperty(ContinuesParagraphProperty, true);
        const int base = block.position();
        QTextCursor cursor(document);
        // From the last cut to the first: each cut leaves the earlier
        // positions where they were, and the piece after it continues.
        for (auto it = cuts.crbegin(); it != cuts.crend(); ++it) {
            cursor.setPosition(base + int(*it));
            cursor.insertBlock(format, cursor.charFormat());
        }
        to += int(cuts.size());
        block = document->findBlock(base + length + int(cuts.size())).next();
    }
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
