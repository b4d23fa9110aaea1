#pragma once

#include <QString>

class QTextDocument;

// Printing a document on the system's default printer, without a dialog.
// The printing itself (Qt Print Support) is the print module
// (modules/print/PrintModuleEntry.h) beside the program, loaded at the first
// print (platform/Modules.h), so that a start that prints nothing does not
// load it.
namespace Printing {

// Lays a copy of the document out on the default printer's pages with the
// given margins and prints all of them as one job of one copy. An empty
// document prints nothing (and loads nothing). Throws AppError "No default
// printer is available." when the system has none, and "Cannot load PATH:
// REASON" when the print module cannot be loaded.
void printDocument(const QTextDocument &document, const QString &jobTitle, double marginMm);

// Tests print into this PDF file instead of a printer (empty: the printer).
// Returns the file that was in force.
QString setPdfOutput(QString path);

// Where the print module is loaded from: PrintModuleFile in the program's
// folder, unless a test has set another path (an empty path: the program's
// folder again). The setter returns the path that was set before.
QString modulePath();
QString setModulePath(QString path);

} // namespace Printing
