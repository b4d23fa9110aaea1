#pragma once

#include "platform/SpeechEngine.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// Speaking a text aloud. The engine is the speech module
// (modules/speech/SpeechModuleEntry.h), loaded at the first Speak and kept
// until the program ends (platform/Modules.h), so that a start that speaks
// nothing loads none of it.
namespace Speech {

// Makes a new engine. Tests put a factory of their own in place of the
// module's; the module's loads it now (throws AppError "Cannot load PATH:
// REASON" when it cannot) and the engine's library (throws
// SpeechEngine::Failure).
using EngineFactory = std::function<std::unique_ptr<SpeechEngine>()>;
// Puts `factory` in place (an empty one: the module again) and returns the
// factory that was in force.
EngineFactory setEngineFactory(EngineFactory factory);

// Where the speech module is loaded from: SpeechModuleFile in the program's
// folder, unless a test has set another path (an empty path: the program's
// folder again). The setter returns the path that was set before.
QString modulePath();
QString setModulePath(QString path);

// A new engine of the module at modulePath(), set up as `setup` says.
std::unique_ptr<SpeechEngine> moduleEngine(const SpeechSetup &setup);

// The text cut into the pieces it is spoken in: its sentences (a line break
// ends one too), each trimmed, none empty, a sentence longer than
// MaxSentenceLength cut at the last blank before that length (at that length
// when it has none).
inline constexpr int MaxSentenceLength = 500;
QStringList sentences(const QString &text);

// The message the user gets when something is missing: what, and the Debian
// package that provides it; `languageName` names the language spoken.
QString missingMessage(SpeechEngine::Missing missing, const QString &languageName);

} // namespace Speech

// Speaks one text at a time, sentence by sentence, on a worker thread of its
// own, started at the first speak(): the window's thread only hands the text
// over and never waits for the engine. The engine is made on the worker at
// the first attempt (the module is loaded there) and kept for the next.
class Speaker : public QObject
{
    Q_OBJECT
public:
    explicit Speaker(QObject *parent = nullptr);
    // Stops what is being said and waits for the worker to end.
    ~Speaker() override;

    // Starts saying `text` in `language` ("en", "vi"), which the messages
    // call `languageName`; a text with nothing to say (blank) starts
    // nothing. What was being said stops first.
    void speak(const QString &text, const QString &language, const QString &languageName);
    // Stops at once: the sentence under way breaks off, the rest is not said.
    void stop();
    // From speak() until the text has been said, stop() or a failure.
    bool speaking() const { return m_speaking; }

signals:
    // Speaking cannot start: the message names what is missing. Once an
    // attempt, on the window's thread.
    void failed(const QString &message);
    // The attempt ended (said, stopped or failed); on the window's thread.
    void finished();

private:
    struct Attempt
    {
        int id = 0;
        QString text; // cut into sentences on the worker
        QString language;
        QString languageName;
        std::shared_ptr<std::atomic<bool>> stop;
    };
    void work();
    void run(const Attempt &attempt);
    // Tells the window's thread that the attempt `id` ended, with its
    // failure's message (empty: none); event() takes it there.
    void report(int id, QString failure);
    bool event(QEvent *event) override;

    std::thread m_worker;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::optional<Attempt> m_next;             // under m_lock
    bool m_quit = false;                       // under m_lock
    std::shared_ptr<std::atomic<bool>> m_stop; // the current attempt's flag
    std::unique_ptr<SpeechEngine> m_engine;    // the worker's alone
    int m_attempt = 0;
    bool m_speaking = false;
};
