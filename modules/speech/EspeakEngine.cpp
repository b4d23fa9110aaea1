// The speech module, lexorvia-speech.so: the espeak-ng library speaking into
// an audio output of the module's own (modules/speech/SpeechModuleEntry.h).
//
// Why espeak-ng itself rather than the desktop's speech service (Qt
// TextToSpeech over speech-dispatcher):
// - Start-up: nothing. The module, espeak-ng and the audio libraries are
//   loaded at the first Speak; Qt TextToSpeech would add a Qt module and its
//   plugin, and speech-dispatcher a daemon that is started on first use.
// - Latency to the first sound: espeak-ng, called directly, gives the first
//   samples of a short sentence within half a millisecond of being asked,
//   and all of "Hello, how are you today?" (1.7 s of speech) in 3 to 12 ms;
//   the first Speak also loads this module, the library, its data and the
//   voice, 60 to 85 ms on the speaking worker (tst_speechengine prints these
//   figures; measured on a busy 2-core machine). speech-dispatcher adds a
//   socket round trip per message, the start of its daemon at the first one,
//   and its own output module, which is espeak-ng again on most desktops.
// - Vietnamese: the voice that speaks the six tones on a Debian desktop is
//   espeak-ng's `vi` either way; speech-dispatcher would pick it only when
//   its configuration maps the language to it, and the text would reach it
//   through another layer of language guessing. Called directly, the pane's
//   language picks the voice.
// - What the user installs: libespeak-ng1 (with espeak-ng-data), which the
//   package recommends; without it the program starts and works as before,
//   and Speak says what to install.
//
// The library is loaded by name (dlopen), not linked, so that a system
// without it can still load this module and be told what is missing. The
// samples are taken from espeak-ng (its synchronous mode, a callback) and
// played here, through pcaudiolib (PulseAudio where it runs, else ALSA), the
// audio library espeak-ng itself uses and depends on: every call to the audio
// output is made on the speaking worker, so stopping is a flag that the
// writing loop looks at between pieces of some 20 ms, after which what the
// device still holds is dropped. Playing through espeak-ng's own output would
// flush the device from another thread while its thread writes to it, and a
// missing device would show only as lines on the standard error.

#include "modules/speech/SpeechModuleEntry.h"
#include "platform/SpeechEngine.h"

#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>

#include <QByteArray>
#include <QString>

#include <dlfcn.h>

#include <chrono>
#include <clocale>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace {

using Missing = SpeechEngine::Missing;
using Failure = SpeechEngine::Failure;

// The functions of espeak-ng the module calls, looked up in the library.
struct Espeak
{
    decltype(&espeak_ng_InitializePath) initializePath = nullptr;
    decltype(&espeak_ng_Initialize) initialize = nullptr;
    decltype(&espeak_ng_InitializeOutput) initializeOutput = nullptr;
    decltype(&espeak_ng_ClearErrorContext) clearErrorContext = nullptr;
    decltype(&espeak_ng_Terminate) terminate = nullptr;
    decltype(&espeak_ng_GetSampleRate) sampleRate = nullptr;
    decltype(&espeak_ng_SetVoiceByName) setVoiceByName = nullptr;
    decltype(&espeak_ng_Synthesize) synthesize = nullptr;
    decltype(&espeak_SetSynthCallback) setSynthCallback = nullptr;

    // Loads the library and looks its functions up; false when the library
    // or any of them is missing.
    bool load(const char *library)
    {
        void *handle = ::dlopen(library, RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return false;
        const auto find = [handle](auto &function, const char *name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(handle, name));
            return function != nullptr;
        };
        if (find(initializePath, "espeak_ng_InitializePath") && find(initialize, "espeak_ng_Initialize")
            && find(initializeOutput, "espeak_ng_InitializeOutput")
            && find(clearErrorContext, "espeak_ng_ClearErrorContext") && find(terminate, "espeak_ng_Terminate")
            && find(sampleRate, "espeak_ng_GetSampleRate") && find(setVoiceByName, "espeak_ng_SetVoiceByName")
            && find(synthesize, "espeak_ng_Synthesize") && find(setSynthCallback, "espeak_SetSynthCallback"))
            return true;
        ::dlclose(handle);
        return false;
    }
};

// pcaudiolib's interface (libpcaudio.so.0), which has been the same since its
// first release; its sample format 2 is signed 16-bit little-endian.
struct audio_object;
constexpr int AudioFormatS16LE = 2;

// ALSA's error handler that says nothing.
void quietAlsa(const char *, int, const char *, int, const char *, ...) {}
struct Audio
{
    audio_object *(*create)(const char *device, const char *application, const char *description) = nullptr;
    int (*open)(audio_object *, int format, uint32_t rate, uint8_t channels) = nullptr;
    int (*write)(audio_object *, const void *data, size_t bytes) = nullptr;
    int (*drain)(audio_object *) = nullptr;
    int (*flush)(audio_object *) = nullptr;
    void (*close)(audio_object *) = nullptr;
    void (*destroy)(audio_object *) = nullptr;

    bool load()
    {
        void *handle = ::dlopen("libpcaudio.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return false;
        const auto find = [handle](auto &function, const char *name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(handle, name));
            return function != nullptr;
        };
        if (!(find(create, "create_audio_device_object") && find(open, "audio_object_open")
              && find(write, "audio_object_write") && find(drain, "audio_object_drain")
              && find(flush, "audio_object_flush") && find(close, "audio_object_close")
              && find(destroy, "audio_object_destroy"))) {
            ::dlclose(handle);
            return false;
        }
        // ALSA, which pcaudiolib falls back to, reports a missing sound card
        // on the standard error, line after line; the user gets one message
        // from the program instead.
        using ErrorHandler = void (*)(const char *, int, const char *, int, const char *, ...);
        if (auto *setHandler = reinterpret_cast<int (*)(ErrorHandler)>(::dlsym(handle, "snd_lib_error_set_handler")))
            setHandler(&quietAlsa);
        return true;
    }
};

// espeak-ng keeps its state for the whole process: it is set up once (again
// only when an engine asks for another data folder) and serves one engine at
// a time.
std::mutex &engineLock()
{
    static std::mutex lock;
    return lock;
}

class EspeakEngine;
EspeakEngine *speaking = nullptr; // the engine whose sentence espeak-ng is saying

class EspeakEngine final : public SpeechEngine
{
public:
    EspeakEngine(const SpeechSetup &setup, Espeak functions)
        : m_espeak(functions), m_dataFolder(setup.dataFolder ? setup.dataFolder : ""),
          m_device(setup.audioDevice ? setup.audioDevice : ""), m_hasDevice(setup.audioDevice != nullptr),
          m_sink(setup.sink)
    {}
    ~EspeakEngine() override { closeAudio(); }

    void begin(const QString &language) override
    {
        std::lock_guard<std::mutex> guard(engineLock());
        initialize();
        if (m_espeak.setVoiceByName(language.toUtf8().constData()) != ENS_OK)
            throw Failure(Missing::Voice);
        m_rate = m_espeak.sampleRate();
        m_written = 0;
        m_started = {};
        if (!m_sink)
            openAudio();
    }

    void speak(const QString &sentence, const std::atomic<bool> &stop) override
    {
        std::lock_guard<std::mutex> guard(engineLock());
        const QByteArray text = sentence.toUtf8();
        m_stop = &stop;
        speaking = this;
        m_espeak.synthesize(text.constData(), size_t(text.size()) + 1, 0, POS_CHARACTER, 0,
                            espeakCHARS_UTF8 | espeakENDPAUSE, nullptr, nullptr);
        speaking = nullptr;
        m_stop = nullptr;
    }

    void end(const std::atomic<bool> &stop) override
    {
        if (!m_audio)
            return;
        // Waits, looking at the stop flag, until what was written has played
        // (the device's buffer may hold seconds of it), then lets the device
        // go: what it still holds is dropped when speaking was stopped.
        if (m_written > 0) {
            const auto playedOut = m_started + std::chrono::milliseconds(m_written * 1000 / qMax(1, m_rate));
            while (!stop && std::chrono::steady_clock::now() < playedOut)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (stop)
            m_audioFunctions.flush(m_audio);
        else
            m_audioFunctions.drain(m_audio);
        closeAudio();
    }

    // espeak-ng's callback: samples as they are made.
    static int received(short *samples, int count, espeak_EVENT *)
    {
        EspeakEngine *engine = speaking;
        if (!engine || !engine->m_stop)
            return 1;
        return engine->play(samples, count) ? 0 : 1;
    }

private:
    void initialize()
    {
        static bool initialized = false;
        static std::string initializedFolder;
        if (initialized && initializedFolder == m_dataFolder) {
            m_espeak.setSynthCallback(&EspeakEngine::received);
            return;
        }
        if (initialized)
            m_espeak.terminate();
        initialized = false;
        m_espeak.initializePath(m_dataFolder.empty() ? nullptr : m_dataFolder.c_str());
        // espeak-ng sets the character classification of the process to a
        // UTF-8 one; the program has one already (Qt chose it), which stays.
        const std::string ctype = std::setlocale(LC_CTYPE, nullptr);
        espeak_ng_ERROR_CONTEXT context = nullptr;
        const espeak_ng_STATUS status = m_espeak.initialize(&context);
        std::setlocale(LC_CTYPE, ctype.c_str());
        m_espeak.clearErrorContext(&context);
        // Its data (espeak-ng-data) is missing or unreadable: no voice.
        if (status != ENS_OK)
            throw Failure(Missing::Voice);
        // Synchronous: the samples come to the callback, on this thread, in
        // pieces of 50 ms.
        if (m_espeak.initializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, 50, nullptr) != ENS_OK)
            throw Failure(Missing::Voice);
        m_espeak.setSynthCallback(&EspeakEngine::received);
        initialized = true;
        initializedFolder = m_dataFolder;
    }

    void openAudio()
    {
        if (!m_audioFunctions.create && !m_audioFunctions.load())
            throw Failure(Missing::Audio);
        m_audio = m_audioFunctions.create(m_hasDevice ? m_device.c_str() : nullptr, "Lexorvia", "Speech");
        if (!m_audio)
            throw Failure(Missing::Audio);
        if (m_audioFunctions.open(m_audio, AudioFormatS16LE, uint32_t(m_rate), 1) != 0) {
            m_audioFunctions.destroy(m_audio);
            m_audio = nullptr;
            throw Failure(Missing::Audio);
        }
    }

    void closeAudio()
    {
        if (!m_audio)
            return;
        m_audioFunctions.close(m_audio);
        m_audioFunctions.destroy(m_audio);
        m_audio = nullptr;
    }

    // Plays (or hands to the sink) the samples in pieces of about 20 ms,
    // looking at the stop flag before each; false once it is set.
    bool play(const short *samples, int count)
    {
        const int piece = qMax(1, m_rate / 50);
        for (int at = 0; at < count; at += piece) {
            if (*m_stop)
                return false;
            const int n = qMin(piece, count - at);
            if (m_sink) {
                m_sink(reinterpret_cast<const int16_t *>(samples + at), size_t(n), m_rate);
                continue;
            }
            if (m_written == 0)
                m_started = std::chrono::steady_clock::now();
            if (m_audioFunctions.write(m_audio, samples + at, size_t(n) * sizeof(short)) != 0)
                return false;
            m_written += n;
        }
        return !*m_stop;
    }

    Espeak m_espeak;
    Audio m_audioFunctions;
    const std::string m_dataFolder;
    const std::string m_device;
    const bool m_hasDevice;
    const std::function<void(const int16_t *, std::size_t, int)> m_sink;
    audio_object *m_audio = nullptr;
    int m_rate = 22050;
    qint64 m_written = 0; // samples written to the device in this attempt
    std::chrono::steady_clock::time_point m_started;
    const std::atomic<bool> *m_stop = nullptr;
};

} // namespace

// The module's entry (SpeechEntryName).
extern "C" __attribute__((visibility("default"))) SpeechEngine *LexorviaSpeechEngine(const SpeechSetup &setup)
{
    Espeak functions;
    if (!functions.load(setup.engineLibrary))
        throw SpeechEngine::Failure(SpeechEngine::Missing::Engine);
    return new EspeakEngine(setup, functions);
}
