#include "platform/Shell.h"

#include "platform/Seam.h"

#include <QDesktopServices>
#include <QUrl>

namespace Shell {
namespace {

Seam<Sink> &seam()
{
    static Seam<Sink> sink;
    return sink;
}

} // namespace

void open(const QString &target, Window window)
{
    if (const Sink &sink = seam().get()) {
        sink(target, window);
        return;
    }
    QString address = target;
    if (address.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        address.prepend(QLatin1String("http://"));
    else if (address.startsWith(QLatin1String("ftp."), Qt::CaseInsensitive))
        address.prepend(QLatin1String("ftp://"));
    QDesktopServices::openUrl(QUrl(address, QUrl::TolerantMode));
}

Sink setSink(Sink sink)
{
    return seam().set(std::move(sink));
}

} // namespace Shell
