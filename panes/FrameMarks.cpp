/*
 * Works on its own by-value copy, so the caller's string stays unchanged while both frame marks
 * become U+FFFD.
 */
#include "panes/FrameMarks.h"

QString WithoutFrameMarks(QString text)
{
    text.replace(QChar(0xFDD0), QChar::ReplacementCharacter);
    text.replace(QChar(0xFDD1), QChar::ReplacementCharacter);
    return text;
}
