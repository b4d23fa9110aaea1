#pragma once

#include "shell/StartRequest.h"

#include <QByteArray>
#include <QList>
#include <QString>

// What the command line asks for. The options are read before the application
// object exists, so --help and --version need no display, and a start that
// hands its request to the running program never opens one.
struct CommandLine
{
    enum class Action { Run, Help, Version, CheckService, Error };
    Action action = Action::Run;
    StartRequest::Kind kind = StartRequest::Kind::Show;
    QList<QByteArray> files; // absolute paths as the system has them, in the order given
    QString error;           // with Error: what is wrong, for "lexorvia: <error>"
};

// Reads the arguments that follow the program's name. Options start with '-'
// up to a lone "--"; every other argument is a file, made absolute from the
// working folder and without "." and ".." steps, byte for byte (a name need
// not be valid in the locale's encoding). The first option decides: help,
// version, --check-service or a translation of the clipboard or the selection
// (these three take no other argument), or an error for anything unknown; an
// empty file name, and a working folder that cannot be read, are errors too.
CommandLine ParseCommandLine(const QList<QByteArray> &arguments);

// The settings file the program would use, found by the same rule as at run
// time but without an application object: the program's folder comes from
// /proc/self/exe, the per-user folder from XDG_CONFIG_HOME (or ~/.config).
QString SettingsFileWithoutApplication();

// What --help prints, with the settings file it names.
QString HelpText(const QString &settingsFile);
