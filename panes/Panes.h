#pragma once

#include "panes/LongText.h"

#include <QLabel>
#include <QStringList>
#include <QStringView>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextEdit>

class PendingCaret;
class TRVStyle;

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

// The source pane: an editor that takes pasted and dropped text as plain text
// (PasteIntoPane).
class TRichViewEdit : public QTextEdit
{
    Q_OBJECT
    Q_PROPERTY(int Tag MEMBER m_tag)
public:
    explicit TRichViewEdit(QWidget *parent = nullptr);
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

protected:
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
    QMimeData *createMimeDataFromSelection() const override;
    // Enter starts a real paragraph; Backspace and Delete at the edge of a
    // continued block take the neighbouring character.
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;

private:
    // A large paste is laid out lazily (LazyLayoutScope): its caret waits at
    // the start of the pasted text and moves to its end once the layout has
    // got there (PendingCaret). Open, which appends a file's text, does the
    // same when the caret was at the end of the pane; a large text replacing
    // the pane's own puts the caret after it that way too, and the pane goes
    // on showing its start.
    PendingCaret *m_caret;
    int m_tag = 0;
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

    // Keeps the end of a text that grows at its end in sight: while the
    // pane's last paragraphs are `lines` (one a line) and the view is not at
    // the end of the text, a strip at the foot of the pane (its object name
    // "EndInSight") shows them, each on one line, elided in the middle. The
    // reader's view and selection stay as they are. It ends as soon as the
    // pane's last paragraphs are other ones, or with an empty list.
    void keepEndInSight(const QStringList &lines);

signals:
    void linkActivated(const QString &text);

protected:
    QMimeData *createMimeDataFromSelection() const override;
    void mousePressEvent(QMouseEvent *event) override;
    // Ctrl+Home and Ctrl+End (with Shift: selecting) go to the start and the
    // end of the text.
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void reportLink(const QUrl &link);
    // Shows or hides the strip of keepEndInSight as the text and the view are.
    void updateEndInSight();
    bool endIsTheKeptLines() const;

    int m_tag = 0;
    int m_pressedAt = -1; // document position of the last press
    QStringList m_endLines;
    QLabel *m_endInSight = nullptr;
    bool m_updatingEnd = false;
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

// The clipboard's text, or the empty string when it holds none.
QString ReadClipboardText();
// Puts the text on the clipboard, replacing what was there.
void WriteClipboardText(const QString &text);
