#pragma once

#include <QBasicTimer>
#include <QStringView>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextEdit>

class TRVStyle;

// Long paragraphs. The layout lays a document out lazily, a block at a time
// in idle-time steps, but one block always in one go, in time about linear in
// its length. A paragraph longer than MaxBlockLength characters is therefore
// held as several blocks of at most that length: every block after its first
// carries ContinuesParagraphProperty (true) in its block format, and the break
// before such a block is no break of the text. Every reader of the panes
// (PaneText, SelectedPaneText, the pane's copy and drag, the saved files)
// joins such blocks without a break; every writer (FillPane,
// ShowMessageInPane, AppendFileText, paste and drop, Enter) splits long
// paragraphs with SplitLongBlocks and starts real paragraphs without the
// property. A block is cut after a blank where the chunk has one in its second
// half, else between two characters (never inside a surrogate pair nor
// between a letter and its combining marks), so the display of a split
// paragraph differs at most by a line that ends early.
inline constexpr int ContinuesParagraphProperty = QTextFormat::UserProperty + 3;
inline constexpr qsizetype MaxBlockLength = 8192;

// Large changes are laid out lazily. The layout lays out at once whatever a
// change touches, however large, and only the first layout of a whole
// document in idle-time steps (a small part first, then steps growing to
// about 200,000 characters, each a short hold of the event loop). An edit of
// at least LazyLayoutLength characters is therefore made with the layout of
// the document switched off (LazyLayoutScope); switched on again, the layout
// starts over from the top of the document, in steps. The text is all in the
// document at once: only its display fills in over the next moments.
inline constexpr qsizetype LazyLayoutLength = 16384;

// Many lines. The layout takes about the same time for each line of a text,
// whether the line is a paragraph (a block) of its own or a line inside one,
// while taking in a block costs more than a line inside one. A text of more
// than ManyLines lines is therefore held with up to MaxLinesPerBlock of its
// lines in one block, the lines inside a block ended by line separators
// (U+2028), which every reader gives back as the line breaks they stand for:
// the text reads back the same, only its paragraphs are grouped (the HTML of
// a saved or copied text breaks lines inside a paragraph there).
inline constexpr qsizetype ManyLines = 4096;
inline constexpr int MaxLinesPerBlock = 1024;

// The text with its lines grouped as above when it has more than ManyLines
// lines, else as it is. Lines end at U+2028 and U+2029; in the result, a line
// separator ends a line inside a group and a paragraph separator a group. A
// group also ends once it has MaxBlockLength / 2 characters.
QString GroupManyLines(QString text);

// Stepwise display. Qt's layout lays out a document's first layout in steps
// of up to 200,000 characters; a step of very short lines takes far longer
// than one of words (the time goes by lines). A change laid out lazily
// therefore shows its first block at once and hides the blocks after it
// (QTextBlock::setVisible); the document's revealer shows them again in order,
// a lot of blocks at a time, and lays each lot out at once: a lot is as large
// as the pace of the last one says takes StepwiseRevealMs of the event loop
// and gives at most StepwiseRevealLines screen lines (and at least one block).
// Readers see every block, hidden or not.
inline constexpr int StepwiseRevealMs = 20;
inline constexpr int StepwiseRevealLines = 4096;

// Hides the blocks after the first of those holding a position in [from, to]
// and has the document's revealer show them in steps. Call it while the
// document's layout is off (in an active LazyLayoutScope), after the change.
void ShowInSteps(QTextDocument *document, int from, int to);

class LazyLayoutScope
{
public:
    // Switches the document's layout off while the scope lasts when the change
    // about to be made has at least LazyLayoutLength characters (removed or
    // added), else leaves it as it is.
    LazyLayoutScope(QTextDocument *document, qsizetype changed);
    ~LazyLayoutScope();
    LazyLayoutScope(const LazyLayoutScope &) = delete;
    LazyLayoutScope &operator=(const LazyLayoutScope &) = delete;
    // Whether the layout is off for this change.
    bool active() const { return m_document != nullptr; }

private:
    QTextDocument *m_document = nullptr;
};

// Whether the block continues the paragraph of the block before it.
bool ContinuesParagraph(const QTextBlock &block);

// Splits every block that holds a character in [from, to] and is longer than
// MaxBlockLength into continued blocks (see above). The text stays the same.
// Call it inside the edit block of the change that made the blocks long, so
// that the layout and the undo history see one change.
void SplitLongBlocks(QTextDocument *document, int from, int to);

// The positions at which a paragraph of this text is cut into blocks of at
// most MaxBlockLength characters (empty when it is not longer); ascending.
QList<qsizetype> BlockCuts(QStringView text);

// The text of the document from one position to another: paragraphs and the
// line breaks inside them as CR LF, a continued block joined to the one
// before it without a break. Nothing is trimmed. The panes hold no pictures:
// an object replacement character (U+FFFC) is the user's text like any other.
QString PaneRangeText(const QTextDocument &document, int from, int to);

// The text selected in a pane, as PaneRangeText gives it; empty without a
// selection.
QString SelectedPaneText(const QTextEdit *pane);

// What the pane's copy and drag put on the clipboard for its selection: plain
// text (paragraphs and lines ended by LF) and HTML, a continued block joined
// to the one before it. Nothing when nothing is selected.
QMimeData *SelectionMimeData(const QTextEdit *pane);

// The longest stretch of text without a place where a line may break that a
// pane still wraps at word boundaries. Wrapping at word boundaries lays such a
// stretch out in time about the square of its length (each of its screen lines
// looks for the end of the word first), so a pane that holds a longer stretch
// wraps anywhere instead, which lays out in time linear in the length (the
// mode is the whole pane's, so ordinary words in that pane may then be cut at
// a line end too). Words of ordinary text are far shorter. Only the display
// differs: the pane's text is the same either way.
inline constexpr qsizetype MaxUnbrokenRun = 500;

// Whether the text holds a piece longer than MaxUnbrokenRun characters between
// two line-break opportunities (Unicode line breaking, as the layout uses it;
// the space or hyphen that ends a piece counts with it).
bool HasLongUnbrokenRun(QStringView text);

// The wrap mode a pane uses for text: anywhere when it holds a long unbroken
// run, else at word boundaries, and anywhere inside a word only when a single
// word is wider than the pane.
QTextOption::WrapMode WrapModeFor(QStringView text);

// Keeps the pane's wrap mode fitted to what its document holds, after every
// change of the document, however it is made (typing, paste, drop, undo, a
// file appended). Both pane classes do this from their construction.
void FollowContentWrapMode(QTextEdit *pane);

// The source pane: an editor that takes pasted and dropped text as plain text.
class TRichViewEdit : public QTextEdit
{
    Q_OBJECT
    Q_PROPERTY(int Tag MEMBER m_tag)
public:
    explicit TRichViewEdit(QWidget *parent = nullptr);
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    // For a change made in a LazyLayoutScope that is active: the caret goes to
    // meanwhile now and to where caret is (a cursor, which follows later
    // edits) once the layout has got there; the pane then scrolls to it when
    // show is set, else it stays where it is. See below.
    void placeCaretLater(const QTextCursor &caret, int meanwhile, bool show = true);

protected:
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
    QMimeData *createMimeDataFromSelection() const override;
    // Enter starts a real paragraph; Backspace and Delete at the edge of a
    // continued block take the neighbouring character.
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    // A large paste is laid out lazily (LazyLayoutScope). The caret belongs
    // after the pasted text, but shown there it would need the whole text laid
    // out at once; it therefore waits at the start of the pasted text and
    // moves to its end once the layout has got there. Typing before then
    // moves it first; the user placing the caret elsewhere cancels the move.
    // Open, which appends a file's text, does the same when the caret was at
    // the end of the pane; a large text replacing the pane's own puts the
    // caret after it that way too, and the pane goes on showing its start.
    void placePendingCaret(bool show);
    void dropPendingCaret();

    int m_tag = 0;
    QTextCursor m_pendingCaret; // null when no caret waits
    QBasicTimer m_caretTimer;
    bool m_placingCaret = false;
    bool m_showPendingCaret = true;
};

// The result pane: a read-only view. A click on a link item (a run in a link
// style) is reported with the item's text; the view itself follows nothing.
class TRichView : public QTextBrowser
{
    Q_OBJECT
    Q_PROPERTY(int Tag MEMBER m_tag)
public:
    explicit TRichView(QWidget *parent = nullptr);
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

signals:
    void linkActivated(const QString &text);

protected:
    QMimeData *createMimeDataFromSelection() const override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void reportLink(const QUrl &link);

    int m_tag = 0;
    int m_pressedAt = -1; // document position of the last press
};

// The whole text of a pane: its lines (paragraphs and the line breaks inside
// them) joined by CR LF, a tab as a tab character, and then white space,
// control and format characters removed from both ends.
QString PaneText(const QTextDocument &document);

// The lines of a text: it breaks at CR LF, a lone CR, a lone LF and the
// Unicode line and paragraph separators. A final break gives a final empty
// line; the empty text has no line.
QStringList SplitLines(const QString &text);

// Replaces the pane's content by the text, one paragraph per line in the plain
// styles. Lines break at CR LF, a lone CR and a lone LF; a last empty line
// (after a final line break) is dropped, so "" leaves the pane empty.
void FillPane(QTextEdit *pane, const QString &text, const TRVStyle &style);

// Replaces the pane's content by one paragraph that holds the whole text; its
// line breaks become breaks inside that paragraph.
void ShowMessageInPane(QTextEdit *pane, const QString &text, const TRVStyle &style);

// Replaces the pane's last paragraph with the text: its first line continues
// the paragraph before (or starts the pane), each further line is a paragraph
// of its own, as FillPane makes them (a final line break gives a final empty
// paragraph). The rest of the pane is left as it is and is not laid out
// again, so a text that grows at its end costs only its new part.
void ReplaceLastParagraph(QTextEdit *pane, const QString &text, const TRVStyle &style);

// Empties the pane.
void ClearPane(QTextEdit *pane, const TRVStyle &style);

// Removes white space, control and format characters (Zs, Zl, Zp, Cc, Cf and
// the bidirectional segment separators and white space) from both ends.
QString TrimPaneEnds(const QString &text);

// The text with U+FDD0 and U+FDD1 written as U+FFFD. A pane's document takes
// these two noncharacters for frame marks: text that holds them (a file, a
// reply, the clipboard) would break the pane's structure.
QString WithoutFrameMarks(QString text);

// The clipboard's text, or the empty string when it holds none.
QString ReadClipboardText();
// Puts the text on the clipboard, replacing what was there.
void WriteClipboardText(const QString &text);
