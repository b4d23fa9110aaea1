#include "platform/Application.h"

#include "platform/ErrorDisplay.h"
#include "platform/PlatformTexts.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QTimer>

#include <exception>
#include <malloc.h>

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
    // Large buffers (a long reply, a big file) go back to the system as soon
    // as they are freed, instead of staying with the allocator after a peak.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    setApplicationName(QStringLiteral("Lexorvia"));
    // A window hands the window system every size of its icon when it is
    // shown. The small ones, which window lists and title bars take, go with
    // the first window; the large ones follow once the event loop runs.
    setWindowIcon(programIcon(64));
    QTimer::singleShot(0, this, [this] { setWindowIcon(programIcon()); });
}

QIcon Application::programIcon(int largest)
{
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256}) {
        if (size <= largest)
            icon.addPixmap(compiledPicture(QStringLiteral(":/appicon/lexorvia-%1.png").arg(size), "PNG"));
    }
    return icon;
}

QPixmap Application::compiledPicture(const QString &path, const char *format)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&file, format);
    // Without this, a format that no plug-in claims (PNG and XPM are Qt's
    // own) still has every plug-in loaded and asked before Qt's own reader.
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        ErrorDisplay::show(QString::fromUtf8(e.what()));
    } catch (...) {
        ErrorDisplay::show(Text(PlatformText::UnknownError));
    }
    return false;
}
