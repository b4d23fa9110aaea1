/*
 * Loads GIF bytes from a resource module or takes them from the caller, checks them by decoding
 * the first frame, then gives a QLabel a QMovie that reads from an in-memory buffer. The module
 * path is a Seam-held override that tests can set, falling back to a file beside the executable.
 * The label owns the movies shown here through parenting. show and clear delete a previous movie
 * only when the label is its parent, so a movie set by other code is left to its owner.
 */
#include "platform/AnimatedImage.h"

#include "platform/AppError.h"
#include "platform/PlatformTexts.h"
#include "platform/ResourceLibrary.h"
#include "platform/Seam.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QLabel>
#include <QMovie>

#include <memory>
#include <optional>

namespace AnimatedImage {
namespace {

Seam<QString> &modulePathOverride()
{
    static Seam<QString> path;
    return path;
}

} // namespace

QString modulePath()
{
    const QString &path = modulePathOverride().get();
    if (!path.isEmpty())
        return path;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/MorvaneSys.DLL");
}

QString setModulePath(QString path)
{
    return modulePathOverride().set(std::move(path));
}

void showFromModule(const QString &modulePath, QLabel *label, const QString &name)
{
    // Resource names are matched upper-cased: "logo" is looked up as "LOGO".
    const QString resourceName = name.toUpper();
    const std::optional<QByteArray> gif = ResourceLibrary::read(modulePath, QByteArrayLiteral("GIF"), resourceName);
    if (!gif)
        throw AppError(Text(PlatformText::ResourceNotFound).arg(resourceName));
    show(label, *gif);
}

void show(QLabel *label, const QByteArray &gif)
{
    // Reading the first frame is what tells a damaged file from a good one.
    {
        QBuffer probe;
        probe.setData(gif);
        probe.open(QIODevice::ReadOnly);
        QImageReader reader(&probe, QByteArrayLiteral("gif"));
        if (reader.read().isNull()) {
            QString reason = reader.errorString();
            // An empty message or Qt's generic "Unknown error" is replaced by the program's own
            // text.
            if (reason.isEmpty() || reason == QLatin1String("Unknown error"))
                reason = Text(PlatformText::PictureUnreadable);
            throw AppError(reason);
        }
    }

    auto movie = std::make_unique<QMovie>();
    // The buffer is parented to the movie and the movie held by unique_ptr, so a throw at isValid
    // frees both and leaves the label untouched.
    auto *buffer = new QBuffer(movie.get());
    buffer->setData(gif);
    buffer->open(QIODevice::ReadOnly);
    movie->setFormat(QByteArrayLiteral("gif"));
    movie->setDevice(buffer);
    movie->setCacheMode(QMovie::CacheAll);
    if (!movie->isValid())
        throw AppError(movie->lastErrorString());

    QMovie *previous = label->movie();
    label->setAlignment(Qt::AlignCenter);
    label->setMovie(movie.get());
    movie->setParent(label);
    QMovie *shown = movie.release();
    // The old movie is deleted only after the label shows the new one, so the label never points
    // at a freed movie.
    if (previous && previous->parent() == label)
        delete previous;
    label->setVisible(true);
    shown->start();
}

void clear(QLabel *label)
{
    QMovie *movie = label->movie();
    label->clear();
    if (movie) {
        movie->stop();
        if (movie->parent() == label)
            delete movie;
    }
}

} // namespace AnimatedImage
