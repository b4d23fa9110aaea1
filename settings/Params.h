#pragma once

#include "settings/SettingsKeys.h"

#include <QRect>
#include <QString>
#include <QtGlobal>

// The settings record. The main window fills it from the settings file when it
// is first shown and again after the Options dialog; everything else reads it.
struct TParams
{
    qint32 Translator = 0;
    qint32 Direction = 0; // 0: English to Vietnamese, anything else: Vietnamese to English
    bool AutoPaste = false;
    bool AutoCopy = false;
    QString DisplayLanguage;
    bool NoProxy = false;
    QString Address;
    QString Port; // text; it becomes a number only when the proxy is applied
    QString UserName;
    QString Password;
    // "MaxRequestChars" in "Connection" as the file holds it: 0 when the key
    // is missing or holds no integer. The translation decides which values
    // it takes (and uses its default for the others).
    qint32 MaxRequestChars = 0;
    // Translate first chooses the direction from the text it sends.
    bool AutoDirection = false;
    // "Client" and "PieceInterval" in "Connection" as the file holds them
    // (empty, and -1, when missing); the translation reads them, keeping
    // its defaults for what it does not take.
    QString Client;
    qint32 PieceInterval = -1;
    // The main window can be resized and maximized.
    bool Resizable = false;
    // A word or short phrase shows its dictionary entry after the translation.
    bool Dictionary = false;
    // Finished translations are kept in the history.
    bool KeepHistory = true;
};

// The panes' font size in points: the size they start with and the range the
// font size keys keep to.
inline constexpr int DefaultPaneFontSize = 14;
inline constexpr int MinPaneFontSize = 8;
inline constexpr int MaxPaneFontSize = 48;

// What the main window keeps of itself in "Window".
struct TWindowSettings
{
    // The client area when not maximized; null when none is kept (or what is
    // kept is incomplete, or not numbers).
    QRect Bounds;
    bool Maximized = false;
    // 0 when none is kept, or the value is no number within
    // MinPaneFontSize..MaxPaneFontSize.
    int FontSize = 0;
};

// Reads "Window" from the settings file (a file that cannot be read gives the
// defaults, quietly: ReadSettings reports it).
TWindowSettings ReadWindowSettings(const QString &path);
// Writes what differs from `stored` (what ReadWindowSettings gave at start),
// so that a window that changed nothing leaves the file as it was: the
// bounds and the maximized state when `withBounds`, and the font size. A
// failed write throws AppError as every settings write does and leaves the
// file as it was.
void WriteWindowSettings(const QString &path, const TWindowSettings &now, const TWindowSettings &stored,
                         bool withBounds);

// The one settings record of the program and the full path of its settings file.
extern TParams Settings;
extern QString SettingsFileName;

// The language file of the interface language in use, as every window's
// language resources take it: "English.ini" (the built-in texts) until the
// main window applies the language chosen.
extern QString CurrentLangFileName;

inline constexpr char SettingsBaseName[] = "Zudadir2Evidivezav.ini";

// The translation service's base address, scheme and host without a trailing
// slash; set once when the main window is created.
extern QString TranslateBaseUrl;
inline constexpr char DefaultServiceUrl[] = "https://translate.googleapis.com";

// The service address for the settings file: "ServiceUrl" in "Connection"
// when it holds an absolute http:// or https:// address (without its trailing
// slashes), otherwise the public service.
QString ReadServiceUrl(const QString &path);

// Reads every setting from the file (read once) into the record. A missing
// file, section or key gives the defaults: direction 0, both clipboard switches
// and the direction from the text off, no proxy, empty strings,
// MaxRequestChars 0, PieceInterval -1, a window of fixed size. A file larger than IniFile::MaxFileSize
// is not read: the record takes the defaults and the error display shows
// "Cannot read <path>: File too large (more than 4 MiB)"; writes then leave
// that file alone.
void ReadSettings(const QString &path, TParams &params);

// The file that installation puts beside the program: an installed copy keeps
// its settings in the per-user configuration folder, always.
inline constexpr char InstalledMarkName[] = "installed-copy";

// Where the settings file lives: in the per-user configuration folder for an
// installed copy (InstalledMarkName beside the program); otherwise in the
// program's folder when that folder is writable, or when the file already
// exists there and is writable, and in the per-user folder when not.
QString ChooseSettingsFileName(const QString &programFolder, const QString &userConfigFolder);

// ChooseSettingsFileName for the running program; creates the per-user folder
// when that is where the file goes.
QString LocateSettingsFile();
