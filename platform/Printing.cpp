#include "platform/Printing.h"

#include "modules/print/PrintModuleEntry.h"
#include "platform/Modules.h"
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
    const auto print = reinterpret_cast<PrintEntry *>(Modules::function(modulePath(), PrintEntryName));
    print(document, jobTitle, marginMm, pdfSeam().get());
}

QString setPdfOutput(QString path)
{
    return pdfSeam().set(std::move(path));
}

} // namespace Printing
