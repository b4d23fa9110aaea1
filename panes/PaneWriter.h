#pragma once

#include <QString>
#include <QTextCursor>

#include <memory>

class QEvent;
class QTextEdit;
class TRVStyle;

// Where a write leaves the caret when its text is laid out lazily (see
// LazyLayoutScope): a caret shown after text that is not laid out yet would
// have the layout lay all of it out in one go. A write laid out at once leaves
// the caret where the document moves it, which is after the text when the
// caret stood where the text went in.
enum class CaretPolicy {
    // The caret waits at the start of the text and moves after it once the
    // layout has got there, and the pane scrolls to it (paste and drop).
    FollowText,
    // The pane goes on showing its start: the source pane's caret moves after
    // the text once the layout has got there, without scrolling; the result
    // pane's caret stays at the start (a text that replaces the pane's own).
    KeepStart,
    // A caret at the end of the pane follows the text as for FollowText, the
    // pane scrolling to it only when it held text before; a caret elsewhere
    // stays where it is (a file appended).
    FollowFromEnd,
    // The caret stays where the document moves it (a result growing at its end).
    Leave,
};

// One write into a pane.
struct PaneWrite
{
    // Paragraphs separated by U+2029, the lines inside a paragraph by U+2028.
    QString text;
    // The text and its paragraphs in the plain style (the style's first); when
    // null, in the formats at the place written, where a paragraph begun is a
    // real one even inside a continued block.
    const TRVStyle *style = nullptr;
    // A paragraph break comes before the text unless the pane is empty.
    bool newParagraph = false;
    // The text replaces the pane's whole content: the pane's wrap mode is
    // fitted to it while the pane is empty, so that it is laid out once.
    bool wholeContent = false;
    // The write is a further step of a paste going in in steps (see
    // PasteStepLength): it joins the undo step of the paste's first step.
    bool pasteStep = false;
    // The text is a step of a paste of many lines: its lines are grouped
    // whatever their own count (see GroupManyLines).
    bool partOfManyLines = false;
    CaretPolicy caret = CaretPolicy::Leave;
};

// The one way text is written into a pane. Replaces the cursor's selection
// (or goes in at the cursor) with the text as one undo step: frame marks in
// the text are written as U+FFFD (WithoutFrameMarks), a text of many lines
// has its lines grouped (GroupManyLines), long paragraphs are split
// (SplitLongBlocks), a large change is laid out lazily and shown in steps
// (LazyLayoutScope, ShowInSteps), and the caret goes where the policy says.
// A paste still going in is put in whole first (CompletePaste).
void WriteIntoPane(QTextEdit *pane, QTextCursor cursor, PaneWrite write);

// Large pastes. The document takes a text in one step, in time about linear
// in its length (some half a second for 50 MB), which would hold the window
// that long. A pasted or dropped text longer than PasteStepLength characters
// therefore goes in in steps of at most that many characters, one step an
// event, each ending after a line break where the step has one in its second
// half, else between two characters (never inside a surrogate pair nor
// between CR and LF). All steps are one undo step, with the selection the
// paste replaced. Nothing comes between them: every other write into the
// pane, every reader of its text (PaneText, SelectedPaneText, the pane's copy
// and drag, DocumentAsText and DocumentAsHtml) and every key and
// input method event the pane gets first puts the rest of the paste in at
// once (CompletePaste), so they act on the whole text and never on a part.
// Only the display of the text follows later, as for any large change.
inline constexpr qsizetype PasteStepLength = 1 << 19;

// Writes a pasted or dropped text at the pane's cursor, replacing its
// selection: each line break (CR LF, CR, LF, U+2029) starts a real paragraph,
// and the caret follows the text (CaretPolicy::FollowText). A text longer
// than PasteStepLength goes in in steps, as above.
void PasteIntoPane(QTextEdit *pane, const QString &text);

// Pastes the clipboard's text at the pane's cursor as PasteIntoPane does,
// replacing its selection, once it is read: another program's large text is
// read without holding the window (ClipboardAnswer::readText). The paste is
// going in from this call on (PasteGoingIn), and whatever would come between
// (CompletePaste) waits for the text first. A clipboard whose owner does not
// answer pastes nothing and says so; one without text pastes nothing.
void PasteClipboardIntoPane(QTextEdit *pane);

// Puts the rest of a paste still going into the document in at once; does
// nothing when none is (or from within one of its steps before its text is
// in).
void CompletePaste(const QTextDocument &document);

// Whether a paste is still going into the document in steps.
bool PasteGoingIn(const QTextDocument &document);

// WriteIntoPane for a text that is already in the pane's form (an opened
// file): one longer than PasteStepLength goes in in steps as a large paste
// does, one undo step, whole to every reader, key and write that comes
// meanwhile; its first step is written as `write` says. Not for a write of
// the pane's whole content.
void WriteIntoPaneInSteps(QTextEdit *pane, const QTextCursor &cursor, PaneWrite write);

// Whether the pane's paste is still waiting for another program's clipboard
// (PasteClipboardIntoPane).
bool PasteBeingRead(const QTextDocument &document);

// Sends the event to the receiver once that read has ended and its text is in
// (a key typed meanwhile), the events kept this way in the order they came.
// The window goes on meanwhile instead of waiting for the clipboard's owner.
// Without such a read the event is sent at once.
void SendAfterPasteRead(const QTextDocument &document, QObject *receiver, std::unique_ptr<QEvent> event);
