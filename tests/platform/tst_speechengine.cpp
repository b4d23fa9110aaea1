/*
 * Tests the speech module's engine with the real espeak-ng, sending its samples into memory
 * through a sink instead of a sound device. Samples gathers what the sink receives, times the
 * first arrival and raises its stop flag after a set count. engineOrSkipReason turns a failed
 * engine construction into a skip message. Each test calls begin, speak and end in that order,
 * passing the same stop flag to speak and end. The missing test builds setups with a wrong
 * library, an empty data folder or an unknown device and checks which Missing kind the Failure
 * carries.
 */
#include "platform/AppError.h"
#include "platform/Speech.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>
#include <vector>

// Registers Missing so that QTest can keep it in the data column of missing_data and QFETCH it
// back.
Q_DECLARE_METATYPE(SpeechEngine::Missing)

namespace {

// The samples an engine hands over, and when the first came.
struct Samples
{
    std::vector<int16_t> samples;
    int rate = 0;
    QElapsedTimer clock;
    // Stays -1 until the sink's first call; speaksIntoMemory starts clock just before speak, so
    // this is the delay from the text to the first samples.
    qint64 firstAfterNs = -1;
    // Set once this many samples have come (0: never).
    std::size_t stopAfter = 0;
    std::atomic<bool> stop{false};

    SpeechSetup setup()
    {
        SpeechSetup setup;
        // The lambda captures this, so the Samples object must outlive every call the engine makes
        // to the sink. Each call appends count samples and records that call's rate.
        setup.sink = [this](const int16_t *data, std::size_t count, int sampleRate) {
            if (firstAfterNs < 0)
                firstAfterNs = clock.nsecsElapsed();
            samples.insert(samples.end(), data, data + count);
            rate = sampleRate;
            // With stopAfter 1, the first call of any size sets stop; speak and end are handed
            // this same atomic, so the engine can see it.
            if (stopAfter > 0 && samples.size() >= stopAfter)
                stop = true;
        };
        return setup;
    }
    bool audible() const
    {
        // A sample beyond ±1000 in the 16-bit range counts as sound, so silence or faint noise
        // fails the check.
        return std::any_of(samples.begin(), samples.end(), [](int16_t s) { return s > 1000 || s < -1000; });
    }
};

// The module's engine, or why the test cannot run here.
std::unique_ptr<SpeechEngine> engineOrSkipReason(const SpeechSetup &setup, QString &reason)
{
    // A Failure names the missing part and becomes the module's standard message; any other
    // AppError gives its own text. In both cases reason is set and null is returned.
    try {
        return Speech::moduleEngine(setup);
    } catch (const SpeechEngine::Failure &e) {
        reason = Speech::missingMessage(e.missing, QStringLiteral("the language"));
    } catch (const AppError &e) {
        reason = e.text();
    }
    return nullptr;
}

} // namespace

// The speech module with the real espeak-ng, into memory: no sound card
// needed. Where espeak-ng or its voices are not installed, the tests that
// need them are skipped and say why.
class TestSpeechEngine : public QObject
{
    Q_OBJECT

private slots:
    void speaksIntoMemory_data();
    void speaksIntoMemory();
    void stopBreaksOff();
    void missing_data();
    void missing();
};

void TestSpeechEngine::speaksIntoMemory_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("text");

    QTest::newRow("en") << "en"
                        << "Hello, how are you today?";
    QTest::newRow("vi") << "vi"
                        << "Xin chào, bạn có khỏe không?";
}

void TestSpeechEngine::speaksIntoMemory()
{
    QFETCH(QString, language);
    QFETCH(QString, text);

    Samples got;
    QElapsedTimer firstUse;
    firstUse.start();
    QString reason;
    // firstUse also covers building the engine and begin, so readyNs is the whole start-up cost.
    const std::unique_ptr<SpeechEngine> engine = engineOrSkipReason(got.setup(), reason);
    if (!engine)
        QSKIP(qPrintable(reason));
    try {
        engine->begin(language);
    } catch (const SpeechEngine::Failure &e) {
        QSKIP(qPrintable(Speech::missingMessage(e.missing, language)));
    }
    const qint64 readyNs = firstUse.nsecsElapsed();
    got.clock.start();
    engine->speak(text, got.stop);
    const qint64 spokenNs = got.clock.nsecsElapsed();
    engine->end(got.stop);

    // Some 1.5 s of speech at the voice's rate, not silence.
    QCOMPARE(got.rate, 22050);
    // More samples than the rate means more than one second: at 22050 Hz, over 22050 samples.
    QVERIFY2(got.samples.size() > std::size_t(got.rate), qPrintable(QString::number(got.samples.size())));
    QVERIFY(got.audible());
    qInfo("%s: engine and voice ready after %.1f ms; first samples %.2f ms after the text, all %.1f ms (%.2f s of "
          "speech)",
          qPrintable(language), readyNs / 1e6, got.firstAfterNs / 1e6, spokenNs / 1e6,
          double(got.samples.size()) / got.rate);
}

void TestSpeechEngine::stopBreaksOff()
{
    // Stopped after the first piece, a long text gives no more than the
    // piece under way.
    Samples got;
    QString reason;
    const std::unique_ptr<SpeechEngine> engine = engineOrSkipReason(got.setup(), reason);
    if (!engine)
        QSKIP(qPrintable(reason));
    try {
        engine->begin(QStringLiteral("en"));
    } catch (const SpeechEngine::Failure &e) {
        QSKIP(qPrintable(Speech::missingMessage(e.missing, QStringLiteral("en"))));
    }
    got.stopAfter = 1;
    engine->speak(QString(QStringLiteral("This sentence goes on and on without an end ")).repeated(40), got.stop);
    engine->end(got.stop);
    QVERIFY(got.stop);
    QVERIFY(!got.samples.empty());
    // 22050 / 50 + 1 = 442 samples, about 20 ms. The stop set by the first call must leave at most
    // that first piece, with no later calls adding to it.
    QVERIFY2(got.samples.size() <= std::size_t(got.rate / 50 + 1), qPrintable(QString::number(got.samples.size())));
}

void TestSpeechEngine::missing_data()
{
    QTest::addColumn<QByteArray>("library");
    QTest::addColumn<bool>("emptyDataFolder");
    QTest::addColumn<QByteArray>("device"); // empty: into memory
    QTest::addColumn<QString>("language");
    QTest::addColumn<SpeechEngine::Missing>("missing");

    QTest::newRow("no library") << QByteArray("libespeak-ng-not-installed.so.1") << false << QByteArray() << "en"
                                << SpeechEngine::Missing::Engine;
    QTest::newRow("not the engine's library")
        << QByteArray("libc.so.6") << false << QByteArray() << "en" << SpeechEngine::Missing::Engine;
    QTest::newRow("no such voice") << QByteArray("libespeak-ng.so.1") << false << QByteArray() << "xx-nowhere"
                                   << SpeechEngine::Missing::Voice;
    QTest::newRow("no audio device") << QByteArray("libespeak-ng.so.1") << false
                                     << QByteArray("lexorvia-no-such-device") << "en" << SpeechEngine::Missing::Audio;
    QTest::newRow("no data") << QByteArray("libespeak-ng.so.1") << true << QByteArray() << "en"
                             << SpeechEngine::Missing::Voice;
    // After the data came back, the voices are there again.
    QTest::newRow("data again") << QByteArray("libespeak-ng.so.1") << false << QByteArray() << "vi"
                                << SpeechEngine::Missing(-1);
}

void TestSpeechEngine::missing()
{
    QFETCH(QByteArray, library);
    QFETCH(bool, emptyDataFolder);
    QFETCH(QByteArray, device);
    QFETCH(QString, language);
    QFETCH(SpeechEngine::Missing, missing);

    Samples got;
    // With a device name, the setup has no sink, so the engine must open that device; otherwise
    // speech goes to the in-memory sink.
    SpeechSetup setup = device.isEmpty() ? got.setup() : SpeechSetup();
    setup.engineLibrary = library.constData();
    QTemporaryDir empty;
    // Kept as a named array so that the constData pointer handed to dataFolder stays valid for the
    // whole run, like library and device.
    const QByteArray emptyPath = QFile::encodeName(empty.path());
    if (emptyDataFolder)
        setup.dataFolder = emptyPath.constData();
    if (!device.isEmpty())
        setup.audioDevice = device.constData();

    std::optional<SpeechEngine::Missing> failed;
    try {
        const std::unique_ptr<SpeechEngine> engine = Speech::moduleEngine(setup);
        QVERIFY(engine);
        engine->begin(language);
        // Runs only if begin did not throw.
        engine->speak(QStringLiteral("Hi."), got.stop);
        engine->end(got.stop);
    } catch (const SpeechEngine::Failure &e) {
        failed = e.missing;
    }
    // Without the real library every row fails as Engine, so rows expecting another kind are
    // skipped rather than failed.
    if (missing != SpeechEngine::Missing::Engine && failed == SpeechEngine::Missing::Engine)
        QSKIP("espeak-ng (libespeak-ng1) is not installed");
    // -1 is the "data again" row's mark for no failure: the voice must speak audibly.
    if (int(missing) == -1) {
        QCOMPARE(failed.has_value(), false);
        QVERIFY(got.audible());
        return;
    }
    QVERIFY(failed.has_value());
    QCOMPARE(int(*failed), int(missing));
}

QTEST_GUILESS_MAIN(TestSpeechEngine)
#include "tst_speechengine.moc"
