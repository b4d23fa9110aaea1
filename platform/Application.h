#pragma once

#include <QApplication>
#include <QIcon>
#include <QPixmap>

// The application object. Whatever a handler throws ends here: the failure's
// text goes to the default error display and the program carries on with the
// next event. It also gives every window (dialogs and message boxes included)
// the program's icon, unless a window sets one of its own.
class Application : public QApplication
{
    Q_OBJECT
public:
    Application(int &argc, char **argv);

    // The program's icon at 16, 32, 48, 64, 128 and 256 pixels (up to the
    // largest given), compiled in.
    static QIcon programIcon(int largest = 256);

    // A picture compiled into the program, decoded as `format` ("PNG",
    // "XPM") by Qt's own reader, without asking every picture plug-in
    // whether the data is theirs (which loads each of them, and libjpeg, at
    // the first picture: QIcon's own file loading does that).
    static QPixmap compiledPicture(const QString &path, const char *format);

    bool notify(QObject *receiver, QEvent *event) override;

private:
    // Puts the pictures the widget style loads by name into the pixmap
    // cache, read by Qt's own reader (see compiledPicture).
    static void cacheStylePictures();
};
