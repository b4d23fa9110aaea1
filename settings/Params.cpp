/*
 * Holds the program's one settings record, its file path and the service address, and reads the
 * settings file into TParams and TWindowSettings through one IniFile per call. Window values are
 * written back only where they differ from what was read at start. ReadServiceUrl accepts a
 * service address only after checking it. ChooseSettingsFileName decides between the program's
 * folder and the per-user configuration folder, and LocateSettingsFile applies that choice to the
 * running program and creates the folder it needs.
 */
#include "settings/Params.h"

#include "platform/ErrorDisplay.h"
#include "platform/IniFile.h"
#include "platform/IntegerText.h"
#include "settings/SettingsKeys.h"
#include "settings/untIni.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <optional>

#include <unistd.h>

TParams Settings;
QString SettingsFileName;
QString CurrentLangFileName = QStringLiteral("English.ini");
QString TranslateBaseUrl = QString::fromLatin1(DefaultServiceUrl);

QString ReadServiceUrl(const QString &path)
{
    QString value = IniReadString(path, SettingsSection::Connection, SettingsKey::ServiceUrl);
    while (value.endsWith(u'/'))
        value.chop(1);
    const QUrl url(value, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (value.isEmpty() || !url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty()
        || url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty())
        return QString::fromLatin1(DefaultServiceUrl);
    return value;
}

void ReadSettings(const QString &path, TParams &params)
{
    const QString general = SettingsSection::General;
    const QString connection = SettingsSection::Connection;
    // The file is read once for all the keys.
    const IniFile ini(path);
    // Reading goes on after the message; each read then gives its default.
    if (ini.isTooLarge())
        ErrorDisplay::show(ini.tooLargeMessage());

    // Whatever the file holds, the record always takes 0.
    params.Translator = 0;
    params.Direction = ini.readInteger(general, SettingsKey::Direction, 0);
    params.AutoPaste = ini.readBool(general, SettingsKey::AutoPaste, false);
    params.AutoCopy = ini.readBool(general, SettingsKey::AutoCopy, false);
    params.DisplayLanguage = ini.readString(general, SettingsKey::DisplayLanguage, QString());
    // A missing or empty "NoProxy" means a direct connection; "0" or a word
    // that is no number means the manual proxy.
    params.NoProxy = ini.readBool(connection, SettingsKey::NoProxy, false);
    if (ini.readString(connection, SettingsKey::NoProxy, QString()).isEmpty())
        params.NoProxy = true;
    params.Address = ini.readString(connection, SettingsKey::Address, QString());
    params.Port = ini.readString(connection, SettingsKey::Port, QString());
    params.UserName = ini.readString(connection, SettingsKey::UserName, QString());
    params.Password = ini.readString(connection, SettingsKey::Password, QString());
    params.MaxRequestChars = ini.readInteger(connection, SettingsKey::MaxRequestChars, 0);
    params.AutoDirection = ini.readBool(general, SettingsKey::AutoDirection, false);
    params.Client = ini.readString(connection, SettingsKey::Client, QString());
    params.PieceInterval = ini.readInteger(connection, SettingsKey::PieceInterval, -1);
    params.Resizable = ini.readBool(general, SettingsKey::Resizable, false);
    params.Dictionary = ini.readBool(general, SettingsKey::Dictionary, false);
    // The only key read from History; missing, it keeps the history.
    params.KeepHistory = ini.readBool(SettingsSection::History, SettingsKey::Keep, true);
}

TWindowSettings ReadWindowSettings(const QString &path)
{
    const QString window = SettingsSection::Window;
    const IniFile ini(path);
    TWindowSettings kept;
    // An empty optional for a missing key or a value that is no integer.
    const auto number = [&](const QString &key) { return ParseInteger(ini.readString(window, key, QString())); };
    const auto left = number(SettingsKey::Left);
    const auto top = number(SettingsKey::Top);
    const auto width = number(SettingsKey::Width);
    const auto height = number(SettingsKey::Height);
    // Far beyond any desktop: such numbers are no place a window was at.
    constexpr int Far = 1 << 20;
    const auto within = [](const std::optional<int> &value, int low, int high) {
        return value && *value >= low && *value <= high;
    };
    // All four are needed: a Width of "0" or a missing Top leaves Bounds null, while Maximized is
    // still read.
    if (within(left, -Far, Far) && within(top, -Far, Far) && within(width, 1, Far) && within(height, 1, Far))
        kept.Bounds = QRect(*left, *top, *width, *height);
    kept.Maximized = ini.readBool(window, SettingsKey::Maximized, false);
    // A size outside 8..48, such as 6, leaves FontSize at 0.
    if (const auto size = number(SettingsKey::FontSize); within(size, MinPaneFontSize, MaxPaneFontSize))
        kept.FontSize = *size;
    return kept;
}

void WriteWindowSettings(const QString &path, const TWindowSettings &now, const TWindowSettings &stored,
                         bool withBounds)
{
    const QString window = SettingsSection::Window;
    IniFile ini(path);
    // The four bounds are written together, and only when they changed, so an unchanged window
    // writes nothing.
    if (withBounds && now.Bounds.isValid() && now.Bounds != stored.Bounds) {
        ini.writeInteger(window, SettingsKey::Left, now.Bounds.x());
        ini.writeInteger(window, SettingsKey::Top, now.Bounds.y());
        ini.writeInteger(window, SettingsKey::Width, now.Bounds.width());
        ini.writeInteger(window, SettingsKey::Height, now.Bounds.height());
    }
    // Maximized is rewritten when the bounds changed too, even with its own value the same.
    if (withBounds && (now.Maximized != stored.Maximized || now.Bounds != stored.Bounds))
        ini.writeBool(window, SettingsKey::Maximized, now.Maximized);
    // No size kept is the default size: a window whose panes kept it writes none.
    const int storedSize = stored.FontSize != 0 ? stored.FontSize : DefaultPaneFontSize;
    if (now.FontSize != storedSize && now.FontSize != 0)
        ini.writeInteger(window, SettingsKey::FontSize, now.FontSize);
}

namespace {

bool writable(const QString &path)
{
    // access checks the real user's permission; on a folder, W_OK means files can be created in
    // it.
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

} // namespace

QString ChooseSettingsFileName(const QString &programFolder, const QString &userConfigFolder)
{
    // An installed copy: the folder belongs to the system (or the package
    // manager), whoever runs the program, root included.
    if (QFileInfo::exists(QDir(programFolder).filePath(QString::fromLatin1(InstalledMarkName))))
        return QDir(userConfigFolder).filePath(QString::fromLatin1(SettingsBaseName));
    QString besideProgram = QDir(programFolder).filePath(QString::fromLatin1(SettingsBaseName));
    // A missing file fails access, so the second test only helps a settings file that already
    // exists and is writable in a folder that is not.
    if (writable(programFolder) || writable(besideProgram))
        return besideProgram;
    return QDir(userConfigFolder).filePath(QString::fromLatin1(SettingsBaseName));
}

QString LocateSettingsFile()
{
    const QString userFolder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QString path = ChooseSettingsFileName(QCoreApplication::applicationDirPath(), userFolder);
    // The folder is created only when the chosen file lies directly in the per-user folder.
    if (QFileInfo(path).absolutePath() == QDir(userFolder).absolutePath())
        QDir().mkpath(userFolder);
    return path;
}
