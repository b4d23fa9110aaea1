#pragma once

#include <QLatin1String>

// The sections and keys of the settings file, named once for every place that
// reads or writes them: the reader (ReadSettings, ReadServiceUrl), the Options
// dialog's writer and the main window's direction switch. The names are the
// file's format: files written by earlier versions are read by the same names.

namespace SettingsSection {
inline constexpr QLatin1String General("General");
inline constexpr QLatin1String Connection("Connection");
// The main window's place, size and pane font size, kept by the window itself.
inline constexpr QLatin1String Window("Window");
// The translation history.
inline constexpr QLatin1String History("History");
} // namespace SettingsSection

namespace SettingsKey {
// In General.
inline constexpr QLatin1String Translator("Translator"); // always written as 0
inline constexpr QLatin1String Direction("Direction");   // 0: English to Vietnamese, else the other way
inline constexpr QLatin1String AutoPaste("AutoPaste");
inline constexpr QLatin1String AutoCopy("AutoCopy");
inline constexpr QLatin1String DisplayLanguage("DisplayLanguage");
// 1: Translate chooses the direction from the text it is about to send.
inline constexpr QLatin1String AutoDirection("AutoDirection");
// 1: the main window can be resized and maximized.
inline constexpr QLatin1String Resizable("Resizable");
// 1: a word or short phrase shows its dictionary entry after the translation.
inline constexpr QLatin1String Dictionary("Dictionary");
// In Connection.
inline constexpr QLatin1String NoProxy("NoProxy");
inline constexpr QLatin1String Address("Address");
inline constexpr QLatin1String Port("Port");
inline constexpr QLatin1String UserName("UserName");
inline constexpr QLatin1String Password("Password");
inline constexpr QLatin1String ServiceUrl("ServiceUrl"); // read only: no dialog writes it
// Read only: characters of text per request (the translation keeps it within
// its own range).
inline constexpr QLatin1String MaxRequestChars("MaxRequestChars");
// Read only: the service's client values to try, in order, and the least time
// between the starts of two pieces' requests (the translation reads them).
inline constexpr QLatin1String Client("Client");
inline constexpr QLatin1String PieceInterval("PieceInterval");
// In Window: the client area of the resizable window when it is not
// maximized (its top-left corner on the desktop and its size), whether it was
// maximized, and the panes' font size in points (whether or not the window is
// resizable).
inline constexpr QLatin1String Left("Left");
inline constexpr QLatin1String Top("Top");
inline constexpr QLatin1String Width("Width");
inline constexpr QLatin1String Height("Height");
inline constexpr QLatin1String Maximized("Maximized");
inline constexpr QLatin1String FontSize("FontSize");
// In History: 1 (the default): every finished translation is kept.
inline constexpr QLatin1String Keep("Keep");
} // namespace SettingsKey
