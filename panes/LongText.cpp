#include "panes/LongText.h"

#include <QAbstractTextDocumentLayout>
#include <QBasicTimer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimerEvent>
#include <QtMath>

#include <limits>

namespace {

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

    // The document's revealer, if it has one.
    static StepwiseReveal *of(const QTextDocument *document)
    {
        return static_cast<StepwiseReveal *>(document->findChild<QObject *>(name(), Qt::FindDirectChildrenOnly));
    }

    // Whether the revealer is laying out blocks it shows again: their text is
    // not new, so nothing that watches the text for changes needs to look.
    bool revealing() const { return m_revealing; }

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
        const QScopedValueRollback<bool> revealing(m_revealing, true);
        while (block.isValid() && block.isVisible() && clock.elapsed() < StepwiseRevealMs)
            block = block.next();
        if (pastShownHeight(block.previous())) {
            m_timer.stop();
            return;
        }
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
        if (!block.isValid() || pastShownHeight(block.previous())) {
            m_timer.stop();
            return;
        }
        m_at.setPosition(block.position());
    }

    // Whether the block, laid out, ends below what the layout can place
    // safely (see MaxShownHeight).
    bool pastShownHeight(const QTextBlock &block) const
    {
        return block.isValid() && block.isVisible() && block.layout() && block.layout()->lineCount() > 0
               && m_document->documentLayout()->blockBoundingRect(block).bottom() > MaxShownHeight;
    }

    QTextDocument *m_document;
    QTextCursor m_at; // the first block that may be hidden
    QBasicTimer m_timer;
    bool m_revealing = false;
    // The next lot: at most this many lines of text and characters.
    qsizetype m_lotLines = MaxLinesPerBlock;
    qsizetype m_lotCharacters = MaxBlockLength;
};

// Keeps a pane's wrap mode fitted to its document (FollowContentWrapMode).
// One per pane, its child.
class ContentWrapMode : public QObject
{
public:
    explicit ContentWrapMode(QTextEdit *pane) : QObject(pane), m_pane(pane)
    {
        setObjectName(name());
        pane->setWordWrapMode(WrapModeFor(pane->document()->toRawText()));
        // Runs before the change is laid out, so a new mode applies to it.
        connect(pane->document(), &QTextDocument::contentsChange, this, &ContentWrapMode::changed);
    }

    static QString name() { return QStringLiteral("ContentWrapMode"); }

    static ContentWrapMode *of(const QTextEdit *pane)
    {
        return static_cast<ContentWrapMode *>(pane->findChild<QObject *>(name(), Qt::FindDirectChildrenOnly));
    }

    // Set while a writer puts in a text it has fitted the mode to already.
    bool fitted() const { return m_fitted; }
    void setFitted(bool fitted) { m_fitted = fitted; }

private:
    void changed(int from, int, int added)
    {
        if (m_fitted)
            return;
        QTextDocument *document = m_pane->document();
        if (const StepwiseReveal *reveal = StepwiseReveal::of(document); reveal && reveal->revealing())
            return;
        QString text;
        if (m_pane->wordWrapMode() == QTextOption::WrapAnywhere) {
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
        m_pane->setWordWrapMode(WrapModeFor(text));
    }

    QTextEdit *m_pane;
    bool m_fitted = false;
};

} // namespace

bool HasManyLines(QStringView text)
{
    const qsizetype n = text.size();
    qsizetype breaks = 0;
    for (qsizetype i = 0; i < n && breaks < ManyLines; ++i) {
        const QChar c = text[i];
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            continue; // the LF ends the line
        breaks += c == u'\r' || c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
    }
    return breaks >= ManyLines;
}

QString GroupManyLines(QString text, bool partOfMany, int linesBefore, int linesAfter)
{
    if (!partOfMany && !HasManyLines(text))
        return text; // at most ManyLines lines
    const qsizetype n = text.size();
    QChar *c = text.data();
    qsizetype groupStart = 0;
    qsizetype lastBreak = -1;
    int lines = linesBefore;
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
        lastBreak = i;
    }
    // The last group and the lines after it would be too many: the last
    // group ends at the last line break, the last line alone joining them.
    if (lastBreak >= 0 && lines + linesAfter - 1 > MaxLinesPerBlock)
        c[lastBreak] = QChar::ParagraphSeparator;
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
    StepwiseReveal *reveal = StepwiseReveal::of(document);
    if (!reveal)
        reveal = new StepwiseReveal(document);
    reveal->revealFrom(hiddenFrom);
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

bool HasLongUnbrokenRun(QStringView text)
{
    if (text.size() <= MaxUnbrokenRun)
        return false;
    // A line may always break after a line break (CR, LF, CR LF, U+2028,
    // U+2029), so a text whose lines are all shorter than a long run, their
    // breaks counted, has none; that takes one pass over, say, 50 MB of prose,
    // where finding every place to break would take a second.
    qsizetype longestLine = 0;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < text.size() && longestLine <= MaxUnbrokenRun - 2; ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
            longestLine = qMax(longestLine, i - lineStart);
            lineStart = i + 1;
        }
    }
    if (qMax(longestLine, text.size() - lineStart) <= MaxUnbrokenRun - 2)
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
    if (!ContentWrapMode::of(pane))
        new ContentWrapMode(pane);
}

namespace {

// Gives the document the page height where the pane's last change of width
// left it without one.
void givePageHeight(QTextDocument *document)
{
    const QSizeF size = document->pageSize();
    // Without a width yet, the pane has not been laid out: its first resize
    // gives it one.
    if (size.width() > 0 && size.height() <= 0)
        document->setPageSize(QSizeF(size.width(), LayoutPageHeight));
}

} // namespace

void KeepLayoutPaged(QTextEdit *pane)
{
    // The pane sets a page size without a height whenever its width changes
    // (and then lays the document out down to where it shows); every change
    // of the page size has the layout start over and report an update at
    // once, before it lays out anything further.
    QTextDocument *document = pane->document();
    QObject::connect(document->documentLayout(), &QAbstractTextDocumentLayout::update, pane,
                     [document] { givePageHeight(document); });
    givePageHeight(document);
}

namespace {

// Sets the vertical scroll range of a pane whose document is too tall for the
// text edit's reckoning (KeepScrollRange). One per pane, its child.
class ScrollRange : public QObject
{
public:
    explicit ScrollRange(QTextEdit *pane) : QObject(pane), m_pane(pane)
    {
        connect(pane->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                [this](const QSizeF &size) {
                    m_height = size.height();
                    if (fit() || !m_set)
                        return;
                    // The range set here stood in for a height that has turned
                    // out short (the text replaced, or laid out anew from the
                    // top): the range of that height, and the text edit shows or
                    // hides its scroll bar by it.
                    m_set = false;
                    m_pane->verticalScrollBar()->setRange(0, qMax(0, qCeil(m_height) - m_pane->viewport()->height()));
                    QCoreApplication::postEvent(m_pane, new QEvent(QEvent::LayoutRequest));
                });
        // The text edit sets its range when the layout reports a new height
        // (before this object hears of it) and when its own size changes. The
        // range is put right as soon as it is set, before the text edit
        // shows or hides its scroll bar by it and before the scroll bar
        // bounds its position by it.
        connect(pane->verticalScrollBar(), &QScrollBar::rangeChanged, this, &ScrollRange::fit);
    }

private:
    // Sets the range when the text edit's does not hold; whether it did.
    bool fit()
    {
        // The text edit's product wraps round beyond this height, to a
        // negative range, which the scroll bar takes as none.
        const qreal wrapsAbove = qreal(std::numeric_limits<int>::max()) / 100;
        QScrollBar *bar = m_pane->verticalScrollBar();
        // A report that takes the height over that point reaches the text
        // edit first: the height last reported, already half as tall or
        // more, stands in for it until this object hears of the new one.
        const bool wrapped = m_height > wrapsAbove || (m_height > wrapsAbove / 2 && bar->maximum() <= 0);
        if (!wrapped)
            return false; // the text edit's own range holds
        m_set = true;
        const int maximum = qMax(0, qCeil(m_height) - m_pane->viewport()->height());
        if (bar->minimum() != 0 || bar->maximum() != maximum)
            bar->setRange(0, maximum);
        return true;
    }

    QTextEdit *m_pane;
    qreal m_height = 0; // of the document, as the layout last reported it
    bool m_set = false; // whether the range is one set here
};

} // namespace

void KeepScrollRange(QTextEdit *pane)
{
    new ScrollRange(pane);
}

FittedWrapMode::FittedWrapMode(QTextEdit *pane, QStringView text) : FittedWrapMode(pane)
{
    pane->setWordWrapMode(WrapModeFor(text));
}

FittedWrapMode::FittedWrapMode(QTextEdit *pane)
{
    if (ContentWrapMode *watcher = ContentWrapMode::of(pane)) {
        if (!watcher->fitted()) {
            watcher->setFitted(true);
            m_watcher = watcher;
        }
    }
}

FittedWrapMode::~FittedWrapMode()
{
    if (m_watcher)
        static_cast<ContentWrapMode *>(m_watcher)->setFitted(false);
}

InsertedWrapMode::InsertedWrapMode(QTextEdit *pane, int position, QStringView text) : FittedWrapMode(pane)
{
    if (pane->wordWrapMode() != QTextOption::WrapAnywhere) {
        // A long run that reaches over an end of the text has more than
        // MaxUnbrokenRun characters within this reach of that end, on its two
        // sides together.
        QTextDocument *document = pane->document();
        const int last = qMax(0, document->characterCount() - 1);
        const int at = qBound(0, position, last);
        const qsizetype reach = MaxUnbrokenRun + 1;
        QTextCursor cursor(document);
        cursor.setPosition(qMax(0, at - int(reach)));
        cursor.setPosition(at, QTextCursor::KeepAnchor);
        const QString before = cursor.selectedText();
        cursor.setPosition(at);
        cursor.setPosition(qMin(last, at + int(reach)), QTextCursor::KeepAnchor);
        const QString after = cursor.selectedText();
        const auto joined = [](QStringView a, QStringView b, QStringView c) {
            QString text;
            text.reserve(a.size() + b.size() + c.size());
            text.append(a).append(b).append(c);
            return text;
        };
        const bool longRun = text.size() <= 2 * reach
                                 ? HasLongUnbrokenRun(joined(before, text, after))
                                 : HasLongUnbrokenRun(text) || HasLongUnbrokenRun(joined(before, text.first(reach), {}))
                                       || HasLongUnbrokenRun(joined({}, text.last(reach), after));
        if (longRun)
            pane->setWordWrapMode(QTextOption::WrapAnywhere);
    }
}

bool ContinuesParagraph(const QTextBlock &block)
{
    return block.blockFormat().boolProperty(ContinuesParagraphProperty);
}

namespace {

// Whether the character may belong to the cluster of the one before it (a
// combining mark, a joiner or other format character, a Hangul jamo or
// syllable, a spacing vowel written as a letter, a consonant after a mark,
// and anything outside the Basic Multilingual Plane): where such characters
// do not come in a long run, no cluster is long.
bool mayContinueCluster(char16_t c, char16_t before)
{
    if (QChar::isSurrogate(c))
        return true;
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format:
        return true;
    case QChar::Letter_Other:
        return (c >= 0x1100 && c <= 0x11FF) || (c >= 0xA960 && c <= 0xA97F) || (c >= 0xAC00 && c <= 0xD7FF)
               || c == 0x0D4E || c == 0x0E33 || c == 0x0EB3 || QChar::isMark(before);
    default:
        return false;
    }
}

// Whether the text may hold a cluster (a character with what attaches to it,
// as the layout keeps it on one line) longer than MaxUnbrokenRun.
bool mayHoldLongCluster(QStringView text)
{
    qsizetype run = 0;
    char16_t before = 0;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        run = mayContinueCluster(c, before) ? run + 1 : 0;
        if (run >= MaxUnbrokenRun)
            return true;
        before = c;
    }
    return false;
}

// Adds, in order, cuts that leave no cluster of text[from, to) longer than
// MaxUnbrokenRun: such a cluster (combining marks without a letter, or more of
// them than any letter has) is cut between two of its characters, never inside
// a surrogate pair. The layout can end a line only between two clusters, so a
// longer one would make one line of its whole length, which every repaint of
// that line shapes again.
void cutLongClusters(QStringView text, qsizetype from, qsizetype to, QList<qsizetype> &cuts)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text.data() + from, to - from);
    qsizetype previous = 0;
    for (qsizetype next = graphemes.toNextBoundary(); next >= 0; next = graphemes.toNextBoundary()) {
        const bool cutUp = next - previous > MaxUnbrokenRun;
        // The pieces are blocks of their own, the text on either side not
        // joining a line of them (where no line break would show as an empty
        // line).
        if (cutUp && previous > 0 && text[from + previous - 1] != QChar::LineSeparator)
            cuts << from + previous;
        for (qsizetype at = previous + MaxUnbrokenRun; cutUp && at < next; at = previous + MaxUnbrokenRun) {
            qsizetype cut = at;
            if (text[from + cut - 1].isHighSurrogate() && text[from + cut].isLowSurrogate())
                --cut;
            cuts << from + cut;
            previous = cut;
        }
        if (cutUp && next < to - from && text[from + next] != QChar::LineSeparator)
            cuts << from + next;
        previous = next;
    }
}

} // namespace

QList<qsizetype> BlockCuts(QStringView text)
{
    QList<qsizetype> cuts;
    if (text.size() <= MaxUnbrokenRun)
        return cuts;
    const bool longClusters = mayHoldLongCluster(text);
    if (text.size() <= MaxBlockLength && !longClusters)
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
        // A cluster longer than a line may be reaches over the limit: it is
        // cut there (see cutLongClusters).
        if (cut <= limit - MaxUnbrokenRun) {
            bool boundaryNear = false;
            for (qsizetype at = limit; at > limit - MaxUnbrokenRun && !boundaryNear; --at)
                boundaryNear = cuttable(at);
            if (!boundaryNear || cut < 0)
                cut = text[limit - 1].isHighSurrogate() && text[limit].isLowSurrogate() ? limit - 1 : limit;
        }
        if (longClusters)
            cutLongClusters(text, start, cut, cuts);
        cuts << cut;
        start = cut;
    }
    if (longClusters)
        cutLongClusters(text, start, text.size(), cuts);
    return cuts;
}

void SplitLongBlocks(QTextDocument *document, int from, int to)
{
    QTextBlock block = document->findBlock(qMax(0, from));
    while (block.isValid() && block.position() <= to) {
        const int length = block.length() - 1;
        const QList<qsizetype> cuts = length > MaxUnbrokenRun ? BlockCuts(block.text()) : QList<qsizetype>();
        if (cuts.isEmpty()) {
            block = block.next();
            continue;
        }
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
