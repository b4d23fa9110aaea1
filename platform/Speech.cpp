/*
 * Speaks texts on a worker thread and cuts them into spoken pieces. speak() puts one pending
 * Attempt under m_lock, and work() takes it and runs it through the engine sentence by sentence.
 * run() posts an Ended event back to the Speaker's thread, where event() emits failed and finished
 * unless the attempt was stopped or replaced meanwhile. The engine factory and the module path sit
 * behind one mutex because tests set them while the worker reads them.
 */
#include "platform/Speech.h"

#include "modules/speech/SpeechModuleEntry.h"
#include "platform/AppError.h"
#include "platform/Modules.h"
#include "platform/PlatformTexts.h"
#include "platform/RaceAnnotations.h"
#include "platform/Seam.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <utility>

namespace Speech {
namespace {

std::mutex &seamLock()
{
    static std::mutex lock;
    return lock;
}

Seam<EngineFactory> &factorySeam()
{
    static Seam<EngineFactory> factory;
    return factory;
}

Seam<QString> &moduleSeam()
{
    static Seam<QString> path;
    return path;
}

// Copies the factory under the lock, so the worker calls it, and loads the module, without holding
// the lock.
EngineFactory currentFactory()
{
    std::lock_guard<std::mutex> guard(seamLock());
    return factorySeam().get();
}

// Adds the piece, trimmed, unless blank, cut into pieces of at most
// MaxSentenceLength characters at blanks where it has them (never between a
// surrogate pair).
void addPiece(QStringList &pieces, QString piece)
{
    piece = piece.trimmed();
    while (piece.size() > MaxSentenceLength) {
        // Searches backward from index MaxSentenceLength, so a blank there still leaves a piece of
        // at most that length. For 620 characters with the last such blank at 480, the piece is
        // the first 480 characters, and the rest starts after the blank.
        qsizetype cut = piece.lastIndexOf(QLatin1Char(' '), MaxSentenceLength);
        // A trimmed piece has no blank at 0, so this is the no-blank case. If character 499 is a
        // high surrogate, the cut moves to 499 to keep the pair together.
        if (cut <= 0) {
            cut = MaxSentenceLength;
            if (piece.at(cut - 1).isHighSurrogate())
                --cut;
        }
        pieces << piece.left(cut).trimmed();
        piece = piece.mid(cut).trimmed();
    }
    if (!piece.isEmpty())
        pieces << piece;
}

} // namespace

EngineFactory setEngineFactory(EngineFactory factory)
{
    std::lock_guard<std::mutex> guard(seamLock());
    return factorySeam().set(std::move(factory));
}

QString modulePath()
{
    std::lock_guard<std::mutex> guard(seamLock());
    const QString &path = moduleSeam().get();
    return path.isEmpty() ? Modules::besideProgram(SpeechModuleFile) : path;
}

QString setModulePath(QString path)
{
    std::lock_guard<std::mutex> guard(seamLock());
    return moduleSeam().set(std::move(path));
}

std::unique_ptr<SpeechEngine> moduleEngine(const SpeechSetup &setup)
{
    const auto entry = reinterpret_cast<SpeechEntry *>(Modules::function(modulePath(), SpeechEntryName));
    return std::unique_ptr<SpeechEngine>(entry(setup));
}

QStringList sentences(const QString &text)
{
    QStringList pieces;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Sentence, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        addPiece(pieces, text.mid(start, end - start));
        start = end;
    }
    // Keeps any text after the last boundary the finder gave. Empty text gives no pieces.
    if (start < text.size())
        addPiece(pieces, text.mid(start));
    return pieces;
}

QString missingMessage(SpeechEngine::Missing missing, const QString &languageName)
{
    switch (missing) {
    case SpeechEngine::Missing::Engine:
        return Text(PlatformText::SpeechNoEngine);
    case SpeechEngine::Missing::Voice:
        return Text(PlatformText::SpeechNoVoice).arg(languageName);
    case SpeechEngine::Missing::Audio:
        // Audio, and any value outside the enum, get the no-audio message.
        break;
    }
    return Text(PlatformText::SpeechNoAudio);
}

} // namespace Speech

namespace {

// An attempt ended, posted from the worker to the speaker's thread.
class Ended : public QEvent
{
public:
    static QEvent::Type type()
    {
        // Registered once, the first time it is asked for, so every Ended shares one type.
        static const auto registered = QEvent::Type(QEvent::registerEventType());
        return registered;
    }
    Ended(int attempt, QString message) : QEvent(type()), id(attempt), failure(std::move(message)) {}
    const int id;
    const QString failure;
};

} // namespace

Speaker::Speaker(QObject *parent) : QObject(parent) {}

Speaker::~Speaker()
{
    if (!m_worker.joinable())
        return;
    {
        // Setting m_quit and dropping the pending attempt under the lock makes the worker's wait
        // end and return, without starting another text.
        std::lock_guard<std::mutex> guard(m_lock);
        m_quit = true;
        m_next.reset();
    }
    // Breaks off the engine call under way, so join() waits about as long as a stopped sentence
    // takes.
    if (m_stop)
        *m_stop = true;
    m_wake.notify_all();
    m_worker.join();
}

void Speaker::speak(const QString &text, const QString &language, const QString &languageName)
{
    stop();
    // Counts blank texts too, so an Ended still queued from the previous attempt no longer
    // matches.
    ++m_attempt;
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); }))
        return;
    // Each attempt gets a flag of its own. Stopping it cannot touch a later attempt, and the
    // worker's copy keeps the flag alive after m_stop is reset.
    Attempt attempt{m_attempt, text, language, languageName, std::make_shared<std::atomic<bool>>(false)};
    m_stop = attempt.stop;
    m_speaking = true;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Replaces any attempt the worker has not yet taken: only the latest waits.
        m_next = std::move(attempt);
    }
    if (!m_worker.joinable())
        m_worker = std::thread([this] { work(); });
    m_wake.notify_all();
}

void Speaker::stop()
{
    if (m_stop)
        *m_stop = true;
    m_stop.reset();
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_next.reset();
    }
    // Emits finished at most once per attempt, and only while one was under way.
    if (std::exchange(m_speaking, false))
        emit finished();
}

void Speaker::work()
{
    for (;;) {
        Attempt attempt;
        {
            std::unique_lock<std::mutex> guard(m_lock);
            m_wake.wait(guard, [this] { return m_quit || m_next; });
            // Quit is checked before m_next, so a pending attempt is dropped at shutdown.
            if (m_quit)
                return;
            attempt = std::move(*m_next);
            m_next.reset();
        }
        // Runs outside the lock, so speak() can queue the next attempt meanwhile.
        run(attempt);
    }
}

void Speaker::run(const Attempt &attempt)
{
    const std::atomic<bool> &stop = *attempt.stop;
    QString failure;
    try {
        // When making the engine throws, m_engine stays empty and the next attempt tries again.
        if (!m_engine) {
            const Speech::EngineFactory factory = Speech::currentFactory();
            m_engine = factory ? factory() : Speech::moduleEngine(SpeechSetup());
        }
        // A long text is cut here, not on the window's thread.
        const QStringList sentences = Speech::sentences(attempt.text);
        m_engine->begin(attempt.language);
        for (const QString &sentence : sentences) {
            if (stop)
                break;
            m_engine->speak(sentence, stop);
        }
        // Called even after a stop, so the engine drops queued audio and lets the output go.
        m_engine->end(stop);
    } catch (const SpeechEngine::Failure &e) {
        failure = Speech::missingMessage(e.missing, attempt.languageName);
    } catch (const std::exception &e) {
        // Exceptions derived from std::exception are reported with their what() text.
        failure = QString::fromUtf8(e.what());
    }
    report(attempt.id, std::move(failure));
}

void Speaker::report(int id, QString failure)
{
    auto *event = new Ended(id, std::move(failure));
    // Marks what the worker wrote into the event for the race checker; event() pairs it with
    // acquired(). Qt's queue takes ownership of the event.
    RaceAnnotations::released(event);
    QCoreApplication::postEvent(this, event);
}

bool Speaker::event(QEvent *event)
{
    // What the worker wrote into the event before posting it (the race
    // checker cannot follow Qt's queue; for any other event this is nothing).
    RaceAnnotations::acquired(event);
    if (event->type() != Ended::type())
        return QObject::event(event);
    const auto *ended = static_cast<const Ended *>(event);
    // An attempt the window stopped or replaced meanwhile is over already.
    if (ended->id != m_attempt || !m_speaking)
        return true;
    m_speaking = false;
    m_stop.reset();
    if (!ended->failure.isEmpty())
        emit failed(ended->failure);
    // failed, when there is one, comes before finished, so listeners see the message first.
    emit finished();
    return true;
}
