#include "platform/Colours.h"

#include <algorithm>

namespace {

// t to the power 2.4, for t in (0, 1]: t * t times the fifth root of t * t,
// the root found by Newton's method from above, where it falls steadily
// until it stops changing. This keeps libm's pow, and the pages of tables it
// touches (some 200 KiB of the program's memory at start), out of a start
// that wants only a few of these.
double powerTwoPointFour(double t)
{
    const double square = t * t;
    double root = 1.0; // never below the fifth root of a number up to 1
    for (int step = 0; step < 64; ++step) {
        const double fourth = (root * root) * (root * root);
        const double next = (4.0 * root + square / fourth) / 5.0;
        if (next >= root)
            break;
        root = next;
    }
    return square * root;
}

} // namespace

double linearChannel(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : powerTwoPointFour((channel + 0.055) / 1.055);
}

double relativeLuminance(const QColor &colour)
{
    const QColor rgb = colour.toRgb();
    return 0.2126 * linearChannel(rgb.redF()) + 0.7152 * linearChannel(rgb.greenF())
           + 0.0722 * linearChannel(rgb.blueF());
}

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor legibleColour(const QColor &wanted, const QColor &background, double minimum)
{
    if (contrastRatio(wanted, background) >= minimum)
        return wanted;
    // Text stands out more from a dark background the lighter it gets, and
    // from a light one the darker. Along the lightness of one hue and
    // saturation the luminance only grows, so the least change that is
    // enough is found by halving the interval.
    const bool lighten = contrastRatio(Qt::white, background) >= contrastRatio(Qt::black, background);
    const QColor hsl = wanted.toHsl();
    // Colours are drawn with 8 bits a channel: each one tried is rounded so,
    // and the contrast is that of the colour drawn.
    const auto at = [&](double lightness) {
        return QColor(QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), float(lightness)).rgb());
    };
    double enough = lighten ? 1.0 : 0.0; // white or black
    double tooLittle = hsl.lightnessF();
    if (contrastRatio(at(enough), background) < minimum)
        return at(enough);
    for (int step = 0; step < 24; ++step) {
        const double middle = (enough + tooLittle) / 2;
        (contrastRatio(at(middle), background) >= minimum ? enough : tooLittle) = middle;
    }
    return at(enough);
}
