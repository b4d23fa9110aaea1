/*
 * Passes the forms' message boxes and pictures straight on to MessageBoxes and AnimatedImage,
 * adding nothing of its own.
 */
#include "shell/untCommon.h"

#include "platform/AnimatedImage.h"

int ShowMsg(const QString &text, int kind, const std::atomic<bool> *cancel)
{
    return MessageBoxes::show(text, kind, cancel);
}

void LoadResGif(QLabel *image, const QString &name)
{
    // The module's path is asked for again on every call.
    AnimatedImage::showFromModule(AnimatedImage::modulePath(), image, name);
}

void ClearImage(QLabel *image)
{
    AnimatedImage::clear(image);
}
