#pragma once

#include <QList>
#include <QMargins>
#include <QRect>
#include <QSize>

// Where a window whose client area was kept at `kept` goes on the desktop
// whose screens offer `areas` (their available areas, the primary screen's
// first), its frame adding `frame` around the client area: on the screen that
// holds most of its frame (the primary one when none holds any of it), no
// larger than that screen leaves room for (but never smaller than
// `minimum`), and moved the least that brings its frame onto the screen, the
// title bar first. A client area that fits stays as it was. No areas: `kept`.
QRect PlaceOnScreens(const QRect &kept, const QList<QRect> &areas, const QSize &minimum, const QMargins &frame);
