#pragma once

#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>

// What speaking asks of a speech engine: a voice for a language, one sentence
// spoken at a time, the audio let out or dropped at the end. The speech
// module (modules/speech/SpeechModuleEntry.h) implements it with espeak-ng;
// tests put an engine of their own in its place (platform/Speech.h). Every
// call comes from the speaking worker, one at a time, never from the window's
// thread.
class SpeechEngine
{
public:
    // What is missing when speaking cannot start. Each has a message of its
    // own that names what to install (platform/Speech.h).
    enum class Missing {
        Engine, // the engine's library
        Voice,  // the voice (or the engine's data) for the language
        Audio,  // an audio device to play on
    };
    // Thrown by begin().
    struct Failure : std::exception
    {
        Missing missing;
        explicit Failure(Missing what) : missing(what) {}
        const char *what() const noexcept override { return "speech cannot start"; }
    };

    virtual ~SpeechEngine() = default;

    // Readies the voice of the language ("en", "vi") and the audio output for
    // an attempt. Throws Failure.
    virtual void begin(const QString &language) = 0;
    // Speaks one sentence and returns when it has gone to the audio output,
    // or as soon as `stop` is set (within some tens of milliseconds).
    virtual void speak(const QString &sentence, const std::atomic<bool> &stop) = 0;
    // Ends the attempt: lets what was spoken play out, or, once `stop` is
    // set, drops it at once; then lets the audio output go.
    virtual void end(const std::atomic<bool> &stop) = 0;
};

// How the speech module is set up (modules/speech/SpeechModuleEntry.h).
struct SpeechSetup
{
    // The engine's library, loaded when the engine is made.
    const char *engineLibrary = "libespeak-ng.so.1";
    // The folder holding espeak-ng-data; null: where the library looks.
    const char *dataFolder = nullptr;
    // The audio device; null: the desktop's own (PulseAudio, else ALSA's
    // default).
    const char *audioDevice = nullptr;
    // When set, the samples (16-bit mono at `rate` per second) go here
    // instead of to an audio device.
    std::function<void(const int16_t *samples, std::size_t count, int rate)> sink;
};
