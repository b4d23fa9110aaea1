#pragma once

#include <QColor>

// Colour legibility as the Web Content Accessibility Guidelines measure it.

// An sRGB channel's value (0 to 1) as linear light (0 to 1).
double linearChannel(double channel);

// The relative luminance of a colour (sRGB, alpha ignored): 0 for black, 1 for
// white.
double relativeLuminance(const QColor &colour);

// The contrast ratio of two colours: from 1 (the same luminance) to 21 (black
// and white). The order of the two does not matter.
double contrastRatio(const QColor &a, const QColor &b);

// The contrast that text of ordinary size needs to be legible (WCAG level AA).
constexpr double LegibleContrast = 4.5;

// The colour to draw text of colour `wanted` on `background`: `wanted` itself
// when it reaches `minimum` contrast there; otherwise, on a background darker
// than mid grey, the least lighter tint of the same hue (and saturation) that
// reaches it, and on a lighter one the least darker shade. Where no tint
// reaches it, white or black, whichever stands out more.
QColor legibleColour(const QColor &wanted, const QColor &background, double minimum = LegibleContrast);
