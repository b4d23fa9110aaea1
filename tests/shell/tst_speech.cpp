#include "platform/PlatformTexts.h"
#include "platform/Seam.h"
#include "platform/Speech.h"
#include "support/MainWindowFixture.h"
#include "support/TestServer.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>
#include <QThread>

#include <dlfcn.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

using testsupport::MainWindowFixture;

Q_DECLARE_METATYPE(SpeechEngine::Missing)

namespace {

// What the fake engines of a test were asked, in order, and how they answer.
struct Recorder
{
    std::mutex lock;
    QStringList calls;           // "begin en", "speak TEXT", "end played" / "end stopped"
    int engines = 0;             // engines made
    bool onWindowThread = false; // an engine was called on the window's thread
    // begin() throws this (none: it succeeds).
    std::optional<SpeechEngine::Missing> missing;
    // speak() waits until the attempt is stopped.
    bool hold = false;

    // A copy that shares no data with the worker's list.
    QStringList taken()
    {
        std::lock_guard<std::mutex> guard(lock);
        QStringList copy;
        for (const QString &call : calls)
            copy << QString(call.constData(), call.size());
        return copy;
    }
    void add(const QString &call)
    {
        std::lock_guard<std::mutex> guard(lock);
        calls << call;
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            onWindowThread = true;
    }
};

class FakeEngine : public SpeechEngine
{
public:
    explicit FakeEngine(Recorder &recorder) : m_recorder(recorder) {}
    void begin(const QString &language) override
    {
        m_recorder.add(QStringLiteral("begin ") + language);
        std::optional<Missing> missing;
        {
            std::lock_guard<std::mutex> guard(m_recorder.lock);
            missing = m_recorder.missing;
        }
        if (missing)
            throw Failure(*missing);
    }
    void speak(const QString &sentence, const std::atomic<bool> &stop) override
    {
        m_recorder.add(QStringLiteral("speak ") + sentence);
        for (;;) {
            {
                std::lock_guard<std::mutex> guard(m_recorder.lock);
                if (!m_recorder.hold)
                    return;
            }
            if (stop)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void end(const std::atomic<bool> &stop) override
    {
        m_recorder.add(stop ? QStringLiteral("end stopped") : QStringLiteral("end played"));
    }

private:
    Recorder &m_recorder;
};

// Whether the shared object is mapped into this process.
bool mapped(const QByteArray &file)
{
    void *handle = ::dlopen(file.constData(), RTLD_LAZY | RTLD_NOLOAD);
    if (!handle)
        return false;
    ::dlclose(handle);
    return true;
}

} // namespace

// Speak in the panes' context menu and Ctrl+Shift+Space: what is said, in
// which language, stopping, the messages when something is missing, long
// texts; the engine is a fake one, on the speaking worker as the module's is.
class TestSpeech : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainWindowFixture> m_main;
    std::unique_ptr<Recorder> m_recorder;
    std::unique_ptr<ScopedSeam<Speech::EngineFactory>> m_engines;

    TfrmMain &startActive(int direction)
    {
        TfrmMain &window =
            m_main->start(QByteArray("[General]\r\nDirection=") + QByteArray::number(direction) + "\r\n");
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            qFatal("the window did not become active");
        return window;
    }
    QAction *speakItem(int tag)
    {
        QTextEdit *pane = m_main->pane(tag);
        emit pane->customContextMenuRequested(QPoint(5, 5));
        auto *menu = m_main->child<PopupMenu>("pmTrans");
        [&] { QTRY_VERIFY(menu->isVisible()); }();
        return menu->findChild<QAction *>(QStringLiteral("Speak1"));
    }
    // Speak, from the pane's context menu or with its key.
    void speak(int tag, bool key)
    {
        if (key) {
            // A key is a shortcut of the active window (a menu that was open
            // may have kept the activation).
            m_main->window().activateWindow();
            if (!QTest::qWaitForWindowActive(&m_main->window()))
                qFatal("the window did not become active");
            m_main->pane(tag)->setFocus();
            // Through the window system, as the user's key comes.
            QTest::keyClick(m_main->window().windowHandle(), Qt::Key_Space, Qt::ControlModifier | Qt::ShiftModifier);
            return;
        }
        QAction *item = speakItem(tag);
        item->trigger();
        m_main->child<PopupMenu>("pmTrans")->hide();
    }
    void select(int tag, int from, int to)
    {
        QTextCursor cursor = m_main->pane(tag)->textCursor();
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        m_main->pane(tag)->setTextCursor(cursor);
    }
    bool ended() { return m_recorder->taken().join(u'\n').contains(QStringLiteral("end ")); }

private slots:
    void init()
    {
        m_main = std::make_unique<MainWindowFixture>();
        m_recorder = std::make_unique<Recorder>();
        m_engines = std::make_unique<ScopedSeam<Speech::EngineFactory>>(&Speech::setEngineFactory, [this] {
            std::lock_guard<std::mutex> guard(m_recorder->lock);
            ++m_recorder->engines;
            return std::make_unique<FakeEngine>(*m_recorder);
        });
    }
    void cleanup()
    {
        m_main.reset(); // the worker ends before the engines' recorder goes
        m_engines.reset();
        m_recorder.reset();
    }

    void nothingLoadedBeforeFirstSpeak();
    void speaksPaneInItsLanguage_data();
    void speaksPaneInItsLanguage();
    void stops_data();
    void stops();
    void escStopsSpeakingBeforeTranslation();
    void missing_data();
    void missing();
    void longTextSentenceBySentence();
    void sentences_data();
    void sentences();
};

void TestSpeech::nothingLoadedBeforeFirstSpeak()
{
    // The module's own engine: nothing of speech is in the process until the
    // first Speak, which loads the module on the worker (and, where it is
    // installed, espeak-ng), whatever the attempt's outcome on this system.
    m_engines.reset();
    const QByteArray module = QFile::encodeName(Speech::modulePath());
    QVERIFY(QFile::exists(Speech::modulePath()));
    startActive(0);
    m_main->window().SetPaneText(0, QStringLiteral("Hi."));
    QAction *item = speakItem(0);
    QCOMPARE(item->text(), QStringLiteral("Speak"));
    QCOMPARE(item->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Space));
    m_main->child<PopupMenu>("pmTrans")->hide();
    QVERIFY(!mapped(module));
    QVERIFY(!mapped("libespeak-ng.so.1"));

    speak(0, true);
    QTRY_VERIFY_WITH_TIMEOUT(!m_main->window().speaking(), 30000);
    QVERIFY(mapped(module));
    QVERIFY(m_main->errors.size() <= 1);
    qInfo("the first Speak here: %s", m_main->errors.isEmpty() ? "spoken" : qPrintable(m_main->errors.first()));
}

void TestSpeech::speaksPaneInItsLanguage_data()
{
    QTest::addColumn<int>("tag");
    QTest::addColumn<int>("direction");
    QTest::addColumn<bool>("key");
    QTest::addColumn<int>("selectFrom"); // -1: nothing selected
    QTest::addColumn<int>("selectTo");
    QTest::addColumn<QString>("said");
    QTest::addColumn<QString>("language");

    // The source pane holds "Good morning friend", the result pane "Chào buổi sáng bạn".
    const QString source = QStringLiteral("Good morning friend");
    const QString result = QStringLiteral("Chào buổi sáng bạn");
    QTest::newRow("source, en-vi, menu") << 0 << 0 << false << -1 << -1 << source << "en";
    QTest::newRow("source, en-vi, key") << 0 << 0 << true << -1 << -1 << source << "en";
    QTest::newRow("result, en-vi, menu") << 1 << 0 << false << -1 << -1 << result << "vi";
    QTest::newRow("result, en-vi, key") << 1 << 0 << true << -1 << -1 << result << "vi";
    QTest::newRow("source, vi-en, menu") << 0 << 1 << false << -1 << -1 << source << "vi";
    QTest::newRow("source, vi-en, key") << 0 << 1 << true << -1 << -1 << source << "vi";
    QTest::newRow("result, vi-en, menu") << 1 << 1 << false << -1 << -1 << result << "en";
    QTest::newRow("result, vi-en, key") << 1 << 1 << true << -1 << -1 << result << "en";
    QTest::newRow("source selection, key") << 0 << 0 << true << 5 << 12 << "morning"
                                           << "en";
    QTest::newRow("source selection, menu") << 0 << 1 << false << 13 << 19 << "friend"
                                            << "vi";
    QTest::newRow("result selection, key") << 1 << 0 << true << 5 << 9 << "buổi"
                                           << "vi";
    QTest::newRow("result selection backwards, menu") << 1 << 1 << false << 14 << 5 << "buổi sáng"
                                                      << "en";
}

void TestSpeech::speaksPaneInItsLanguage()
{
    QFETCH(int, tag);
    QFETCH(int, direction);
    QFETCH(bool, key);
    QFETCH(int, selectFrom);
    QFETCH(int, selectTo);
    QFETCH(QString, said);
    QFETCH(QString, language);

    TfrmMain &window = startActive(direction);
    window.SetPaneText(0, QStringLiteral("Good morning friend"));
    window.SetPaneText(1, QStringLiteral("Chào buổi sáng bạn"));
    if (selectFrom >= 0)
        select(tag, selectFrom, selectTo);
    speak(tag, key);
    QTRY_VERIFY(ended());
    QTRY_VERIFY(!window.speaking());
    QCOMPARE(m_recorder->taken(), QStringList({QStringLiteral("begin ") + language, QStringLiteral("speak ") + said,
                                               QStringLiteral("end played")}));
    QVERIFY(!m_recorder->onWindowThread);
    QCOMPARE(m_main->errors, QStringList());
    // Nothing selected and nothing typed changed.
    QCOMPARE(window.GetPaneText(0), QStringLiteral("Good morning friend"));
}

void TestSpeech::stops_data()
{
    QTest::addColumn<int>("tag");
    QTest::addColumn<QString>("how"); // the key again, the menu item again, Esc, the other pane's key

    QTest::newRow("key again") << 0 << "key";
    QTest::newRow("menu again") << 1 << "menu";
    QTest::newRow("Esc in the source pane") << 0 << "esc";
    QTest::newRow("Esc in the result pane") << 1 << "esc";
    QTest::newRow("key in the other pane") << 0 << "other";
}

void TestSpeech::stops()
{
    QFETCH(int, tag);
    QFETCH(QString, how);

    TfrmMain &window = startActive(0);
    window.SetPaneText(tag, QStringLiteral("One. Two. Three."));
    window.SetPaneText(1 - tag, QStringLiteral("Other."));
    m_recorder->hold = true;
    speak(tag, true);
    QVERIFY(window.speaking());
    QTRY_COMPARE(m_recorder->taken().size(), 2); // begin, the first sentence under way
    if (how == QLatin1String("menu")) {
        QAction *item = speakItem(tag);
        QCOMPARE(item->text(), QStringLiteral("Stop Speaking"));
        item->trigger();
        m_main->child<PopupMenu>("pmTrans")->hide();
    } else if (how == QLatin1String("esc")) {
        m_main->pane(tag)->setFocus();
        QTest::keyClick(m_main->pane(tag), Qt::Key_Escape);
    } else {
        speak(how == QLatin1String("other") ? 1 - tag : tag, true);
    }
    // Stopped at once on the window's side; the engine breaks off the
    // sentence under way and says none of the rest.
    QVERIFY(!window.speaking());
    QTRY_VERIFY(ended());
    // Direction English to Vietnamese: the source pane speaks English, the
    // result pane Vietnamese.
    const QString begin = tag == 0 ? QStringLiteral("begin en") : QStringLiteral("begin vi");
    QCOMPARE(m_recorder->taken(), QStringList({begin, "speak One.", "end stopped"}));
    QCOMPARE(speakItem(tag)->text(), QStringLiteral("Speak"));
    m_main->child<PopupMenu>("pmTrans")->hide();

    // The next Speak starts again, with the same engine.
    {
        std::lock_guard<std::mutex> guard(m_recorder->lock);
        m_recorder->hold = false;
        m_recorder->calls.clear();
    }
    speak(tag, true);
    QTRY_VERIFY(ended());
    QCOMPARE(m_recorder->taken(), QStringList({begin, "speak One.", "speak Two.", "speak Three.", "end played"}));
    {
        std::lock_guard<std::mutex> guard(m_recorder->lock);
        QCOMPARE(m_recorder->engines, 1);
    }
    QCOMPARE(m_main->errors, QStringList());
}

void TestSpeech::escStopsSpeakingBeforeTranslation()
{
    // Esc while a translation waits for its answer and a pane is spoken: the
    // first stops the speaking and leaves the translation; the next one stops
    // that.
    TestServer server;
    server.setDefaultReply(TestServer::Reply::withBehaviour(TestServer::Reply::Stall));
    m_main->serviceUrl = server.baseUrl();
    TfrmMain &window = startActive(0);
    window.SetPaneText(1, QStringLiteral("Hello."));
    m_recorder->hold = true;
    speak(1, true);
    QTRY_COMPARE(m_recorder->taken().size(), 2);
    m_main->translate(QStringLiteral("Text"));
    QVERIFY(server.waitForRequests(1, 20000));
    QVERIFY(window.translating());

    QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
    QVERIFY(!window.speaking());
    QTRY_VERIFY(ended());
    QVERIFY(window.translating());

    QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
    QVERIFY(m_main->settled());
}

void TestSpeech::missing_data()
{
    QTest::addColumn<SpeechEngine::Missing>("missing");
    QTest::addColumn<int>("tag");
    QTest::addColumn<QString>("message");

    QTest::newRow("no engine") << SpeechEngine::Missing::Engine << 0
                               << "Speaking needs the espeak-ng speech engine, which is not installed. Install the "
                                  "package libespeak-ng1.";
    QTest::newRow("no voice, source") << SpeechEngine::Missing::Voice << 0
                                      << "The speech engine has no voice for English. Install the package "
                                         "espeak-ng-data.";
    QTest::newRow("no voice, result") << SpeechEngine::Missing::Voice << 1
                                      << "The speech engine has no voice for Vietnamese. Install the package "
                                         "espeak-ng-data.";
    QTest::newRow("no audio device")
        << SpeechEngine::Missing::Audio << 1
        << "There is no audio device to speak on. Connect speakers or headphones, or start the desktop's sound "
           "service (the package pipewire-pulse or pulseaudio).";
}

void TestSpeech::missing()
{
    QFETCH(SpeechEngine::Missing, missing);
    QFETCH(int, tag);
    QFETCH(QString, message);

    m_recorder->missing = missing;
    TfrmMain &window = startActive(0);
    window.SetPaneText(tag, QStringLiteral("First sentence. Second sentence."));
    // One message an attempt, however many sentences; each attempt tries
    // again; the window goes on working meanwhile and after.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        speak(tag, attempt == 1);
        QTRY_COMPARE(m_main->errors.size(), attempt);
        QCOMPARE(m_main->errors.last(), message);
        QVERIFY(!window.speaking());
    }
    QTest::qWait(50); // no late second message of an attempt
    QCOMPARE(m_main->errors.size(), 2);
    QCOMPARE(m_recorder->taken().filter(QStringLiteral("speak ")), QStringList());
    m_main->click("btnSwap");
    QCOMPARE(window.GetPaneText(1 - tag), QStringLiteral("First sentence. Second sentence."));
}

void TestSpeech::longTextSentenceBySentence()
{
    // A long text goes to the engine a sentence at a time, in order, from the
    // worker; the window's thread only hands it over.
    TfrmMain &window = startActive(0);
    QString text;
    QStringList expected{QStringLiteral("begin en")};
    for (int i = 1; i <= 300; ++i) {
        const QString sentence = QStringLiteral("Sentence number %1 is here.").arg(i);
        text += sentence + (i % 10 == 0 ? QStringLiteral("\r\n") : QStringLiteral(" "));
        expected << QStringLiteral("speak ") + sentence;
    }
    expected << QStringLiteral("end played");
    window.SetPaneText(0, text);
    speak(0, false);
    QTRY_VERIFY_WITH_TIMEOUT(ended(), 20000);
    QCOMPARE(m_recorder->taken(), expected);
    QVERIFY(!m_recorder->onWindowThread);
}

void TestSpeech::sentences_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("pieces");

    QTest::newRow("blank") << " \r\n\t " << QStringList();
    QTest::newRow("one, no stop") << "hello world" << QStringList{"hello world"};
    QTest::newRow("two") << "Hello world. How are you?" << QStringList{"Hello world.", "How are you?"};
    QTest::newRow("numbers stay whole") << "Pi is 3.14 today! Yes." << QStringList{"Pi is 3.14 today!", "Yes."};
    QTest::newRow("Vietnamese") << "Xin chào. Bạn có khỏe không?" << QStringList{"Xin chào.", "Bạn có khỏe không?"};
    QTest::newRow("line breaks") << "first line\r\nsecond line\n\nthird"
                                 << QStringList{"first line", "second line", "third"};
    const QString words = QString(QStringLiteral("word ")).repeated(200).trimmed(); // 999 characters
    QTest::newRow("long, cut at blanks") << words
                                         << QStringList{QString(QStringLiteral("word ")).repeated(99) + "word",
                                                        QString(QStringLiteral("word ")).repeated(99) + "word"};
    const QString run = QString(QStringLiteral("x")).repeated(499) + QString::fromUtf8("😀") + "yy";
    QTest::newRow("long run, no pair split")
        << run << QStringList{QString(QStringLiteral("x")).repeated(499), QString::fromUtf8("😀") + "yy"};
}

void TestSpeech::sentences()
{
    QFETCH(QString, text);
    QFETCH(QStringList, pieces);
    QCOMPARE(Speech::sentences(text), pieces);
}

QTEST_MAIN(TestSpeech)
#include "tst_speech.moc"
