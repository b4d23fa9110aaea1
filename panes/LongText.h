#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <QTextBlock>
#include <QTextOption>

class QTextDocument;
class QTextEdit;

// Long paragraphs. The layout lays a document out lazily, a block at a time
// in idle-time steps, but one block always in one go, in time about linear in
// its length. A paragraph longer than MaxBlockLength characters is therefore
// held as several blocks of at most that length: every block after its first
// carries ContinuesParagraphProperty (true) in its block format, and the break
// before such a block is no break of the text. Every reader of the panes
// (PaneText, SelectedPaneText, the pane's copy and drag, the saved files)
// joins such blocks without a break; every writer (WriteIntoPane, for
// FillPane, ShowMessageInPane, AppendFileText, paste and drop; Enter; a
// Backspace or Delete that joins two blocks) splits long paragraphs with
// SplitLongBlocks and starts real paragraphs without the property. Typing
// within a block may make it longer. A block is cut after a blank where the chunk has one in its second
// half, else between two characters (never inside a surrogate pair nor
// between a letter and its combining marks), so the display of a split
// paragraph differs at most by a line that ends early. The one exception is a
// cluster longer than MaxUnbrokenRun (combining marks with no letter, or more
// of them than any writing has): the layout keeps a cluster on one line, so
// such a run is cut into blocks of at most that length, wherever its text is.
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
// lines, or whatever its count when it is a part of a text that has (a step
// of a large paste), else as it is. Lines end at U+2028 and U+2029; in the
// result, a line separator ends a line inside a group and a paragraph
// separator a group. A group also ends once it has MaxBlockLength / 2
// characters. The text's first line joins a block that has linesBefore lines
// up to where it goes in, and its last line one that has linesAfter lines
// from there on: no group, with those, has more than MaxLinesPerBlock lines.
QString GroupManyLines(QString text, bool partOfMany = false, int linesBefore = 1, int linesAfter = 1);

// Whether the text has more than ManyLines lines (line breaks as SplitLines
// takes them); it looks no further than that.
bool HasManyLines(QStringView text);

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

// Tall documents. Qt's layout places nothing below 33,554,431 pixels from
// the top (26.6 fixed point), and a document without a page height is laid
// out as one page 8,388,607 pixels tall: a line that would end below that
// page never gets placed, the layout going round a loop for ever and holding
// the window (in the result pane's font, from about 378,000 lines on). The
// panes' documents are therefore laid out in pages of LayoutPageHeight pixels
// (KeepLayoutPaged), which the layout goes on from, a few pixels apart (the
// document margin) every few million pixels. The text edit works its scroll
// range out in int as the height times 100 divided by the share of the
// document laid out, in percent: beyond 21,474,836 pixels (2^31 / 100) that
// wraps round, the range comes out empty, the scroll bar is hidden, the pane
// is wider by its width and lays the whole document out anew, and the scroll
// bar comes back, over and over. The panes set the range of a document that
// tall themselves (KeepScrollRange). The revealer shows no block that ends
// below MaxShownHeight pixels (about 1,350,000 lines in the result pane's
// font), which leaves the height of a lot of the largest lines below what the
// layout places: blocks past it stay hidden, but readers see them like all
// others, so the text reads back, saves, copies, prints and is translated
// whole.
inline constexpr qreal LayoutPageHeight = 4'194'304;
inline constexpr qreal MaxShownHeight = 30'000'000;

// Keeps the pane's document laid out in pages of the height above, also
// after the pane's changes of width (which set a page size without one).
void KeepLayoutPaged(QTextEdit *pane);

// Keeps the pane's vertical scroll range at the height of its document as the
// layout reports it (the part laid out so far), for a document taller than
// the text edit's own reckoning holds (see above); a lower one keeps the text
// edit's range.
void KeepScrollRange(QTextEdit *pane);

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
// MaxBlockLength, or holds a cluster longer than MaxUnbrokenRun, into
// continued blocks (see above). The text stays the same.
// Call it inside the edit block of the change that made the blocks long, so
// that the layout and the undo history see one change.
void SplitLongBlocks(QTextDocument *document, int from, int to);

// The positions at which a paragraph of this text is cut into blocks of at
// most MaxBlockLength characters, and its clusters longer than MaxUnbrokenRun
// into pieces of at most that length (empty when there is nothing to cut);
// ascending.
QList<qsizetype> BlockCuts(QStringView text);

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

// Fits the pane's wrap mode to a text that is about to become the pane's
// whole content, while the pane is empty, so that the text is laid out once
// and in that mode; the changes made while the scope lasts need no second look
// from the pane's wrap-mode watcher (FollowContentWrapMode).
class FittedWrapMode
{
public:
    FittedWrapMode(QTextEdit *pane, QStringView text);
    ~FittedWrapMode();
    FittedWrapMode(const FittedWrapMode &) = delete;
    FittedWrapMode &operator=(const FittedWrapMode &) = delete;

protected:
    // Only tells the watcher, for the scope, that the mode is fitted already.
    explicit FittedWrapMode(QTextEdit *pane);

private:
    QObject *m_watcher = nullptr;
};

// Fits the pane's wrap mode to a text about to go in at the position without
// replacing anything (a step of a large paste), looking only at the text and
// the runs it may join on either side of it, so that the document is not read
// again; the change made while the scope lasts needs no second look from the
// pane's wrap-mode watcher. Text added never ends a long run: a pane that
// wraps anywhere goes on doing so.
class InsertedWrapMode : public FittedWrapMode
{
public:
    InsertedWrapMode(QTextEdit *pane, int position, QStringView text);
};
