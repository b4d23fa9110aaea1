#include "platform/Printing.h"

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

using EntryPoint = void (*)(const QTextDocument &, const QString &, double, const QString &);

} // namespace

QString modulePath()
{
    const QString &path = moduleSeam().get();
    return path.isEmpty() ? Modules::besideProgram(moduleFileName) : path;
}

QString setModulePath(QString path)
{
    return moduleSeam().set(std::move(path));
}

void printDocument(const QTextDocument &document, const QString &jobTitle, double marginMm)
{
    if (document.isEmpty())
        return;
    const auto print = reinterpret_cast<EntryPoint>(Modules::function(modulePath(), entryPoint));
    print(document, jobTitle, marginMm, pdfSeam().get());
}

QString setPdfOutput(QString path)
{
    return pdfSeam().set(std::move(path));
}

} // namespace Printing
