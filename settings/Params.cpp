#include "settings/Params.h"

#include "platform/ErrorDisplay.h"
#include "platform/IniFile.h"
#include "settings/untIni.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <unistd.h>

TParams Settings;
QString SettingsFileName;
QString CurrentLangFileName;
QString TranslateBaseUrl = QString::fromLatin1(DefaultServiceUrl);

QString ReadServiceUrl(const QString &path)
{
    QString value = IniReadString(path, QStringLiteral("Connection"), QStringLiteral("ServiceUrl"));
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
    const QString general = QStringLiteral("General");
    const QString connection = QStringLiteral("Connection");
    // The file is read once for all the keys.
    const IniFile ini(path);
    if (ini.isTooLarge())
        ErrorDisplay::show(ini.tooLargeMessage());

    params.Translator = 0;
    params.Direction = ini.readInteger(general, QStringLiteral("Direction"), 0);
    params.AutoPaste = ini.readBool(general, QStringLiteral("AutoPaste"), false);
    params.AutoCopy = ini.readBool(general, QStringLiteral("AutoCopy"), false);
    params.DisplayLanguage = ini.readString(general, QStringLiteral("DisplayLanguage"), QString());
    // A missing or empty "NoProxy" means a direct connection; "0" or a word
    // that is no number means the manual proxy.
    params.NoProxy = ini.readBool(connection, QStringLiteral("NoProxy"), false);
    if (ini.readString(connection, QStringLiteral("NoProxy"), QString()).isEmpty())
        params.NoProxy = true;
    params.Address = ini.readString(connection, QStringLiteral("Address"), QString());
    params.Port = ini.readString(connection, QStringLiteral("Port"), QString());
    params.UserName = ini.readString(connection, QStringLiteral("UserName"), QString());
    params.Password = ini.readString(connection, QStringLiteral("Password"), QString());
}

namespace {

bool writable(const QString &path)
{
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

} // namespace

QString ChooseSettingsFileName(const QString &programFolder, const QString &userConfigFolder)
{
    const QString besideProgram = QDir(programFolder).filePath(QString::fromLatin1(SettingsBaseName));
    if (writable(programFolder) || writable(besideProgram))
        return besideProgram;
    return QDir(userConfigFolder).filePath(QString::fromLatin1(SettingsBaseName));
}

QString LocateSettingsFile()
{
    const QString userFolder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    const QString path = ChooseSettingsFileName(QCoreApplication::applicationDirPath(), userFolder);
    if (QFileInfo(path).absolutePath() == QDir(userFolder).absolutePath())
        QDir().mkpath(userFolder);
    return path;
}
