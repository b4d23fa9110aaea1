#pragma once

#include <QByteArray>
#include <QString>

class QLabel;

// Animated GIF pictures in a label, read from the resource module
// MorvaneSys.DLL (see ResourceLibrary) or given as bytes.
namespace AnimatedImage {

// Where the resource module is read: MorvaneSys.DLL beside the program,
// unless a test has set another path (an empty path: beside the program
// again).
QString modulePath();

// Sets the path modulePath() returns; returns the path that was set before.
QString setModulePath(QString path);

// Shows the module's resource of type GIF with the name upper-cased in the
// label, centred, and starts it; a picture shown before is replaced. Throws
// AppError "Resource <NAME> not found" when the module or the resource is
// missing and the decoder's message when the bytes are no GIF; the label is
// then untouched.
void showFromModule(const QString &modulePath, QLabel *label, const QString &name);

// Shows these GIF bytes in the label as showFromModule() does; throws the
// decoder's message when they are no GIF, leaving the label untouched.
void show(QLabel *label, const QByteArray &gif);

// Stops and removes the picture; the label stays visible and shows nothing.
void clear(QLabel *label);

} // namespace AnimatedImage
