#include "platform/Fonts.h"

#include <QFile>
#include <QFontDatabase>

void EnsureFormFonts()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    if (QFontDatabase::families().contains(QStringLiteral("Tahoma"), Qt::CaseInsensitive))
        return;
    // Only the regular face. The bold file that comes with it draws regular
    // strokes in other letter shapes, so bold captions would look like a
    // plain fallback font; without it, bold Tahoma is the regular face
    // emboldened, which keeps the letter shapes.
    const QString path = QStringLiteral("/usr/share/wine/fonts/tahoma.ttf");
    if (QFile::exists(path))
        QFontDatabase::addApplicationFont(path);
}
