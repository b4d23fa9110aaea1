#pragma once

// Makes the fonts the forms are drawn in available: Tahoma, when the system has
// no font of that family, comes from the Wine font file that Debian ships (its
// regular face; bold text is drawn by emboldening it).
// Arial needs nothing: fontconfig maps it to Liberation Sans.
void EnsureFormFonts();
