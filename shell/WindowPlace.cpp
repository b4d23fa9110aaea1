/*
 * Puts a window's kept client rectangle back onto the screens. The available area that overlaps
 * its framed rectangle most is chosen. The size is capped by that area's room less the frame, but
 * never made smaller than the minimum. Then the frame's corner is clamped into the area, and its
 * top-left wins when the frame is too big.
 */
#include "shell/WindowPlace.h"

#include <QtGlobal>

namespace {

// Shared area, in 64 bits, since width times height on large screens can pass the range of int.
qint64 overlap(const QRect &a, const QRect &b)
{
    const QRect common = a.intersected(b);
    return common.isEmpty() ? 0 : qint64(common.width()) * common.height();
}

// The start of a span of `length` within [low, low + room), moved the least;
// a span longer than the room starts at `low`.
int within(int start, int length, int low, int room)
{
    // Example: start 1900, length 400, low 0, room 1920: min(1900, 1520) is 1520, and max(0, 1520)
    // keeps 1520.
    return qMax(low, qMin(start, low + room - length));
}

} // namespace

QRect PlaceOnScreens(const QRect &kept, const QList<QRect> &areas, const QSize &minimum, const QMargins &frame)
{
    if (areas.isEmpty())
        return kept;
    const QRect framed = kept.marginsAdded(frame);
    QRect area = areas.first();
    qint64 most = 0;
    for (const QRect &candidate : areas) {
        if (const qint64 held = overlap(framed, candidate); held > most) {
            most = held;
            area = candidate;
        }
    }
    const int roomWidth = area.width() - frame.left() - frame.right();
    const int roomHeight = area.height() - frame.top() - frame.bottom();
    const QSize size(qMax(minimum.width(), qMin(kept.width(), roomWidth)),
                     qMax(minimum.height(), qMin(kept.height(), roomHeight)));
    const int frameLeft =
        within(kept.x() - frame.left(), size.width() + frame.left() + frame.right(), area.x(), area.width());
    const int frameTop =
        within(kept.y() - frame.top(), size.height() + frame.top() + frame.bottom(), area.y(), area.height());
    return QRect(QPoint(frameLeft + frame.left(), frameTop + frame.top()), size);
}
