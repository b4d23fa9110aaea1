#include "platform/Application.h"

#include "platform/ErrorDisplay.h"

#include <exception>
#include <malloc.h>

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
    // Large buffers (a long reply, a big file) go back to the system as soon
    // as they are freed, instead of staying with the allocator after a peak.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    setApplicationName(QStringLiteral("Lexorvia"));
    setWindowIcon(programIcon());
}

QIcon Application::programIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/appicon/lexorvia-%1.png").arg(size), QSize(size, size));
    return icon;
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        ErrorDisplay::show(QString::fromUtf8(e.what()));
    } catch (...) {
        ErrorDisplay::show(QStringLiteral("An unknown error occurred."));
    }
    return false;
}
