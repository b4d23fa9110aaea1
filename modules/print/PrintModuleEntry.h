#pragma once

class QString;
class QTextDocument;

// The print module, lexorvia-print.so beside the program: printing with Qt
// Print Support. The program knows it by this header alone: the loader
// (platform/Printing.h) looks the entry up by name and calls it as the type
// below, and the module defines it against the same declaration, so a change
// to either side that the other does not follow stops the build.

// The module's file in the program's folder.
inline constexpr const char *PrintModuleFile = "lexorvia-print.so";
// The one function the program looks up in the module.
inline constexpr const char *PrintEntryName = "LexorviaPrintDocument";

// The entry: prints the document as Printing::printDocument says, with the
// job title and the margins in millimetres, into the PDF file `pdfOutput`
// when that is not empty. Throws AppError.
using PrintEntry = void(const QTextDocument &document, const QString &jobTitle, double marginMm,
                        const QString &pdfOutput);
extern "C" PrintEntry LexorviaPrintDocument;
