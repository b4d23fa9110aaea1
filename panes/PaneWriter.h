#pragma once

#include <QString>
#include <QTextCursor>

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
    CaretPolicy caret = CaretPolicy::Leave;
};

// The one way text is written into a pane. Replaces the cursor's selection
// (or goes in at the cursor) with the text as one undo step: frame marks in
// the text are written as U+FFFD (WithoutFrameMarks), a text of many lines
// has its lines grouped (GroupManyLines), long paragraphs are split
// (SplitLongBlocks), a large change is laid out lazily and shown in steps
// (LazyLayoutScope, ShowInSteps), and the caret goes where the policy says.
void WriteIntoPane(QTextEdit *pane, QTextCursor cursor, PaneWrite write);
