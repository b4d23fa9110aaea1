/*
 * Lists the messages for files that a pane cannot read or write, each an X entry pairing a name
 * with a text whose %1 and %2 markers are filled in where it is used.
 */
#pragma once

#include "platform/Wording.h"

// The texts of opening and saving files.
#define LEXORVIA_PANE_TEXTS(X)                                                                                         \
    X(CannotReadNotRegular, "Cannot read %1: Not a regular file")                                                      \
    X(CannotReadTooLarge, "Cannot read %1: File too large (more than %2 MiB)")                                         \
    X(CannotRead, "Cannot read %1: %2")                                                                                \
    X(CannotWriteIncomplete, "Cannot write %1: %2. The file could not be restored and may hold only part of the "      \
                             "text; the pane still holds all of it.")                                                  \
    X(CannotWrite, "Cannot write %1: %2")

// The whole list is handed to LEXORVIA_WORDINGS under the name FileText, so a new message only
// needs another X line above.
LEXORVIA_WORDINGS(FileText, LEXORVIA_PANE_TEXTS)
