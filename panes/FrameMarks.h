#pragma once

#include <QString>

// The text with U+FDD0 and U+FDD1 written as U+FFFD. A pane's document takes
// these two noncharacters for frame marks: text that holds them (a file, a
// reply, the clipboard) would break the pane's structure.
QString WithoutFrameMarks(QString text);
