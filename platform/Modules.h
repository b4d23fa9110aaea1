#pragma once

#include <QString>

// The program's own modules: shared objects beside the program that it loads
// by full path when their work is first asked for (the connection module at
// the first request, the print module at the first print), so that a start
// that needs neither pays nothing for the libraries they bring. A module
// stays loaded for the rest of the run once it is.
namespace Modules {

// The full path of the module file `fileName` in the program's folder.
QString besideProgram(const char *fileName);

// The address of the function `symbol` (extern "C") in the module at `path`,
// which is loaded now unless it is loaded already. Throws AppError "Cannot
// load PATH: REASON" when the file is missing, no regular file, cut short
// (its loadable segments reach past its end), an ELF file whose header is no
// shared object's for this system ("Not a valid module ...") or no shared
// object at all, when a symbol it needs is defined nowhere (all are resolved at
// once), or when it lacks the function; nothing is kept of a failed attempt,
// so a later call tries again. Any thread.
void *function(const QString &path, const char *symbol);

} // namespace Modules
