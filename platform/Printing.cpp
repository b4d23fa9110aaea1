/*
 * Prints through a module that is loaded only at the first non-empty print. Two function-local
 * Seams hold test overrides, one for the module's path and one for a PDF file to print into.
 * printDocument resolves the module's entry function, calls it, and turns the module's English
 * failures into translated AppErrors.
 */
#include "platform/Printing.h"

#include "modules/print/PrintModuleEntry.h"
#include "platform/AppError.h"
#include "platform/Modules.h"
#include "platform/PlatformTexts.h"
#include "platform/Seam.h"

#include <QTextDocument>

namespace Printing {
namespace {

Seam<QString> &pdfSeam()
{
    static Seam<QString> path;
    return path;
}

Seam<QString> &moduleSeam()
{
    static Seam<QString> path;
    return path;
}

} // namespace

QString modulePath()
{
    const QString &path = moduleSeam().get();
    return path.isEmpty() ? Modules::besideProgram(PrintModuleFile) : path;
}

QString setModulePath(QString path)
{
    return moduleSeam().set(std::move(path));
}

void printDocument(const QTextDocument &document, const QString &jobTitle, double marginMm)
{
    if (document.isEmpty())
        return;
    // The module is loaded outside the try, so its "Cannot load" AppError passes through
    // unchanged.
    const auto print = reinterpret_cast<PrintEntry *>(Modules::function(modulePath(), PrintEntryName));
    try {
        print(document, jobTitle, marginMm, pdfSeam().get());
    } catch (const AppError &e) {
        // The module's own failures, in the interface language.
        for (const Wording &known : {PlatformText::NoPrinter, PlatformText::PrintingFailed}) {
            // For example, a module error reading "Printing failed." is rethrown as
            // AppError(Text(PlatformText::PrintingFailed)), so the user sees it in the interface
            // language.
            if (e.text() == QLatin1String(known.english))
                throw AppError(Text(known));
        }
        // Any other AppError is rethrown as it is, untranslated.
        throw;
    }
}

QString setPdfOutput(QString path)
{
    return pdfSeam().set(std::move(path));
}

} // namespace Printing
