#include "platform/Application.h"

#include "platform/ErrorDisplay.h"
#include "platform/PlatformTexts.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QPixmapCache>
#include <QTimer>

#include <cstddef>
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
    cacheStylePictures();
}

void Application::cacheStylePictures()
{
    // Qt's Fusion style draws a group box's frame from a picture of its own,
    // which it loads by name without naming the format; that has every image
    // plug-in (GIF, ICO, JPEG with libjpeg: some 300 KiB) loaded and asked
    // before Qt's own PNG reader. QPixmap::load looks a file up in the pixmap
    // cache first, under its path, time, size and kind of pixmap; read here
    // with the PNG reader alone and put there under that name, the picture
    // is found and no plug-in is loaded. Should a Qt name its cache entries
    // otherwise, the style simply loads the picture itself, as before.
    const QString path = QStringLiteral(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png");
    const QFileInfo info(path);
    if (!info.exists())
        return;
    const QPixmap picture = compiledPicture(path, "PNG");
    if (picture.isNull())
        return;
    // Each value's bytes in memory order, each byte's low hex digit first.
    const auto hex = [](auto value) {
        QString digits;
        const auto *byte = reinterpret_cast<const unsigned char *>(&value);
        for (std::size_t i = 0; i < sizeof(value); ++i) {
            digits += QLatin1Char("0123456789abcdef"[byte[i] & 0xf]);
            digits += QLatin1Char("0123456789abcdef"[byte[i] >> 4]);
        }
        return digits;
    };
    const unsigned pixmapKind = 0; // a pixmap, not a bitmap
    const QString key = QLatin1String("qt_pixmap") + info.absoluteFilePath()
                        + hex(unsigned(info.lastModified().toSecsSinceEpoch())) + hex(quint64(info.size()))
                        + hex(pixmapKind);
    QPixmapCache::insert(key, picture);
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
