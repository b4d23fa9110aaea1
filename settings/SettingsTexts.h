#pragma once

#include "platform/Wording.h"

// The texts of the dialogs that their language resources do not reach: the
// titles, the About box's version line, the built-in language's name.
#define LEXORVIA_SETTINGS_TEXTS(X)                                                                                     \
    X(OptionsTitle, "Options")                                                                                         \
    X(AboutTitle, "About")                                                                                             \
    X(Version, "Ver %1 (Build %2)")

LEXORVIA_WORDINGS(SettingsText, LEXORVIA_SETTINGS_TEXTS)
