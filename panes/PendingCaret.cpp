/*
 * Holds where a pane's caret belongs while a lazily laid-out document catches up. placeLater parks
 * the shown caret at an interim spot and starts a 15 ms timer. On each tick the timer asks the
 * hold callback, then checks whether the target's block has any laid-out line; if it has, placeNow
 * moves the caret there. Any caret move made elsewhere drops the wait, so every move made here
 * runs with m_placing set.
 */
#include "panes/PendingCaret.h"

#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimerEvent>

#include <utility>

PendingCaret::PendingCaret(QTextEdit *pane, std::function<bool()> held)
    : QObject(pane), m_pane(pane), m_held(std::move(held))
{
    connect(pane, &QTextEdit::cursorPositionChanged, this, [this] {
        if (!m_placing)
            drop();
    });
}

PendingCaret *PendingCaret::of(const QTextEdit *pane)
{
    return pane->findChild<PendingCaret *>(QString(), Qt::FindDirectChildrenOnly);
}

void PendingCaret::placeLater(const QTextCursor &caret, int meanwhile, bool show)
{
    // The layout is off: moving the caret now lays nothing out.
    const QScopedValueRollback<bool> placing(m_placing, true);
    m_caret = caret;
    m_show = show;
    // The target keeps no selection, so the caret lands as a bare position.
    m_caret.clearSelection();
    QTextCursor now(m_pane->document());
    now.setPosition(meanwhile);
    m_pane->setTextCursor(now);
    m_timer.start(15, this);
}

void PendingCaret::placeNow(bool show)
{
    if (m_caret.isNull())
        return;
    const QTextCursor caret = m_caret;
    drop();
    const QScopedValueRollback<bool> placing(m_placing, true);
    // Saved so that, without show, the scrolling that setTextCursor does is undone.
    const int vertical = m_pane->verticalScrollBar()->value();
    const int horizontal = m_pane->horizontalScrollBar()->value();
    m_pane->setTextCursor(caret);
    if (!show) {
        m_pane->verticalScrollBar()->setValue(vertical);
        m_pane->horizontalScrollBar()->setValue(horizontal);
    }
}

void PendingCaret::drop()
{
    m_caret = QTextCursor();
    m_timer.stop();
}

void PendingCaret::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    if (m_held && m_held())
        return;
    // The layout goes from the top in order: the caret's block laid out
    // means all before it is too.
    const QTextLayout *layout = m_caret.isNull() ? nullptr : m_caret.block().layout();
    // A block with no lines has not been laid out yet; the timer keeps ticking every 15 ms until
    // it has.
    if (!layout || layout->lineCount() > 0)
        placeNow(m_show);
}
