#pragma once

#include <QBasicTimer>
#include <QObject>
#include <QTextCursor>

#include <functional>

class QTextEdit;

// A caret that waits for the layout. A large change is laid out lazily
// (LazyLayoutScope): the caret belongs after the text, but shown there it
// would need the whole text laid out at once. It therefore waits where the
// change began (or wherever the writer puts it meanwhile) and moves to where
// it belongs once the layout has got there; the pane then scrolls to it, or
// stays where it is. The user placing the caret elsewhere first cancels the
// move; a key or a paste places it at once, so that it acts where the caret
// belongs.
//
// An editing pane makes one, its child; writers find it with of().
class PendingCaret : public QObject
{
    Q_OBJECT
public:
    // `held` keeps the caret waiting while it returns true, however far the
    // layout has got (a paste still going in, whose end the caret follows).
    PendingCaret(QTextEdit *pane, std::function<bool()> held);

    // The pane's pending caret; null for a pane that has none.
    static PendingCaret *of(const QTextEdit *pane);

    // For a change made in a LazyLayoutScope that is active: the caret goes to
    // `meanwhile` now and to where `caret` is (a cursor, which follows later
    // edits) once the layout has got there; the pane then scrolls to it when
    // `show` is set, else it stays where it is.
    void placeLater(const QTextCursor &caret, int meanwhile, bool show = true);

    // Puts a waiting caret where it belongs now, the pane scrolling to it when
    // `show` is set; nothing when none waits.
    void placeNow(bool show);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void drop();

    QTextEdit *m_pane;
    std::function<bool()> m_held;
    QTextCursor m_caret; // null when no caret waits
    QBasicTimer m_timer;
    bool m_placing = false;
    bool m_show = true;
};
