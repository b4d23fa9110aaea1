#pragma once

#include <QStringView>
#include <QTextBrowser>
#include <QTextEdit>

class TRVStyle;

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

protected:
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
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

signals:
    void linkActivated(const QString &text);

protected:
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
