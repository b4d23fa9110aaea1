/*
 * Turns text into an int by hand, scanning it once: spaces, an optional sign, then a hexadecimal
 * path or a decimal path. The hexadecimal path builds 32 unsigned bits and wraps them into the
 * sign. The decimal path keeps 64 bits and checks the signed 32-bit range. Any stray character
 * makes the whole text no number.
 */
#include "platform/IntegerText.h"

namespace {

// Compares UTF-16 units, so any non-ASCII digit gives -1.
int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

} // namespace

std::optional<int> ParseInteger(const QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text.at(i) == u' ')
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == u'+' || text.at(i) == u'-')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    if (i >= n)
        return std::nullopt;

    const QChar lead = text.at(i);
    const bool zeroX = lead == u'0' && i + 1 < n && (text.at(i + 1) == u'x' || text.at(i + 1) == u'X');
    if (lead == u'$' || lead == u'x' || lead == u'X' || zeroX) {
        i += zeroX ? 2 : 1;
        if (i >= n)
            return std::nullopt;
        quint32 value = 0;
        int significant = 0;
        for (; i < n; ++i) {
            const int digit = hexDigit(text.at(i));
            if (digit < 0)
                return std::nullopt;
            // Leading zeros are not counted: "$000000001" still has one significant digit.
            if (significant > 0 || digit != 0)
                ++significant;
            if (significant > 8)
                return std::nullopt;
            value = (value << 4) | quint32(digit);
        }
        // Unsigned negation wraps: "-0x10" becomes 0xFFFFFFF0, which is -16.
        if (negative)
            value = 0u - value;
        return int(qint32(value));
    }

    qint64 value = 0;
    bool any = false;
    for (; i < n; ++i) {
        const char16_t u = text.at(i).unicode();
        if (u < '0' || u > '9')
            return std::nullopt;
        value = value * 10 + (u - '0');
        any = true;
        if (value > qint64(2147483648LL))
            return std::nullopt;
    }
    if (!any)
        return std::nullopt;
    if (negative)
        value = -value;
    if (value > 2147483647LL)
        return std::nullopt;
    return int(value);
}
