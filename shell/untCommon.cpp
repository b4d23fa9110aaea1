#include "shell/untCommon.h"

#include "platform/AnimatedImage.h"

int ShowMsg(const QString &text, int kind, const std::atomic<bool> *cancel)
{
    return MessageBoxes::show(text, kind, cancel);
}

void LoadResGif(QLabel *image, const QString &name)
{
    AnimatedImage::showFromModule(AnimatedImage::modulePath(), image, name);
}

QString ResourceModulePath()
{
    return AnimatedImage::modulePath();
}

QString SetResourceModulePath(const QString &path)
{
    return AnimatedImage::setModulePath(path);
}

void LoadResGifFrom(const QString &modulePath, QLabel *image, const QString &name)
{
    AnimatedImage::showFromModule(modulePath, image, name);
}

void ShowGifData(QLabel *image, const QByteArray &gif)
{
    AnimatedImage::show(image, gif);
}

void ClearImage(QLabel *image)
{
    AnimatedImage::clear(image);
}
