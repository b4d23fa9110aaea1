#pragma once

#include <QString>

#include <optional>

// Whole numbers as people write them in settings and language files: leading
// spaces, an optional sign, then decimal digits within the 32-bit signed range
// or hexadecimal digits after "$", "x", "X", "0x" or "0X" (at most 8
// significant, wrapping into the sign: "$FFFFFFFF" is -1; "-0x10" is -16).
// Anything else, trailing blanks included, is no number.
std::optional<int> ParseInteger(const QString &text);
