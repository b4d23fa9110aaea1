#pragma once

class SpeechEngine;
struct SpeechSetup;

// The speech module, lexorvia-speech.so beside the program: speaking with the
// espeak-ng library and playing what it says. The program knows it by this
// header alone: the loader (platform/Speech.h) looks the entry up by name and
// calls it as the type below, and the module defines it against the same
// declaration, so a change to either side that the other does not follow
// stops the build.

// The module's file in the program's folder.
inline constexpr const char *SpeechModuleFile = "lexorvia-speech.so";
// The one function the program looks up in the module.
inline constexpr const char *SpeechEntryName = "LexorviaSpeechEngine";

// The entry: a new engine (platform/SpeechEngine.h) that the caller owns, set
// up as `setup` says. Throws SpeechEngine::Failure (Missing::Engine) when the
// engine's library cannot be loaded.
using SpeechEntry = SpeechEngine *(const SpeechSetup &setup);
extern "C" SpeechEntry LexorviaSpeechEngine;
