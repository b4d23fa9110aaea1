// Message boxes from any thread, the resource module and its animated pictures in a label.

#include "platform/AnimatedImage.h"
#include "platform/AppError.h"
#include "platform/Application.h"
#include "platform/ErrorDisplay.h"
#include "platform/ResourceLibrary.h"
#include "platform/ShownText.h"
#include "shell/untCommon.h"
#include "support/Files.h"

#include <QLabel>
#include <QLibrary>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QMovie>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <dlfcn.h>
#include <functional>
#include <memory>

using namespace testsupport;

namespace {

// The visible message box, if any.
QMessageBox *visibleBox()
{
    // The box has no owner pointer the tests can follow, so every top-level widget is scanned. The
    // first visible one found is returned, so with two boxes open the order of topLevelWidgets()
    // decides which one it is.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (box && box->isVisible())
            return box;
    }
    // Callers read nullptr both as "not shown yet" (while polling) and as "closed" (in
    // QTRY_VERIFY(!visibleBox())).
    return nullptr;
}

// Waits (from timers, while a modal box runs its own loop) for the box to
// appear, then hands it to the handler. A box that appears too late is closed
// so that the test does not hang.
void whenBoxShown(std::function<void(QMessageBox *)> handler, int attemptsLeft = 200)
{
    // Each attempt waits 10 ms on a single-shot timer. These timers fire inside the modal box's
    // own event loop, which is why polling works while ShowMsg blocks the caller. With the default
    // 200 attempts the box has about 200 × 10 ms = 2 s to appear. The lambda is mutable so the
    // handler can be moved on into the next attempt.
    QTimer::singleShot(10, [handler = std::move(handler), attemptsLeft]() mutable {
        if (QMessageBox *box = visibleBox()) {
            // The handler runs at most once, on the first attempt that finds a box; no further
            // timer is queued after it.
            handler(box);
        } else if (attemptsLeft > 0) {
            // The call only schedules the next timer and returns, so 200 attempts never nest stack
            // frames. At zero attempts nothing more is scheduled and the handler is dropped unrun;
            // tests notice this through seen.seen staying false or the captured text staying
            // empty.
            whenBoxShown(std::move(handler), attemptsLeft - 1);
        }
    });
}

// How a box is dismissed.
enum class Dismiss { Ok, Cancel, Escape, CloseButton };

} // namespace

// Lets Dismiss serve as a QTest data column and be read with QFETCH. The macro specialises a
// template, so it has to stand at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(Dismiss)

namespace {

// Dismisses the box the way a user would, so ShowMsg sees the same answer it would get on screen.
void dismiss(QMessageBox *box, Dismiss how)
{
    switch (how) {
    case Dismiss::Ok:
        // Ok and Cancel click the box's own standard buttons, so the box must actually carry the
        // button the row names.
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        break;
    case Dismiss::Cancel:
        QTest::mouseClick(box->button(QMessageBox::Cancel), Qt::LeftButton);
        break;
    case Dismiss::Escape:
        // Escape lets QMessageBox pick its escape button itself. Per the data rows this answers 2
        // on a question box and 1 on an OK-only box.
        QTest::keyClick(box, Qt::Key_Escape);
        break;
    case Dismiss::CloseButton:
        // close() sends a close event, the same route as a title-bar close button. The data rows
        // expect the same answer as Escape.
        box->close();
        break;
    }
}

// What a box looked like when it was on screen.
struct SeenBox
{
    // Only look() sets this to true, so a default SeenBox tells the test its handler never ran.
    bool seen = false;
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    // True if either flag marks the box modal: isModal() covers setModal, and windowModality
    // covers modality set directly.
    bool modal = false;
    // AutoText would let Qt guess rich text from markup in the message; the tests require
    // PlainText.
    Qt::TextFormat format = Qt::AutoText;
};

SeenBox look(QMessageBox *box)
{
    // Aggregate initialisation follows the field order of SeenBox, so reordering its fields would
    // pair these values with the wrong members.
    return {true,
            box->windowTitle(),
            box->text(),
            box->icon(),
            box->standardButtons(),
            box->isModal() || box->windowModality() != Qt::NonModal,
            box->textFormat()};
}

// A thread that calls ShowMsg once and keeps its answer. It gives up waiting
// when it is destroyed, so that a failed test does not leave it hanging.
class MsgThread
{
public:
    // The thread starts inside the constructor, so ShowMsg may already have asked for its box
    // before the constructor returns. The thread captures this, so the object must stay where it
    // is for its whole life.
    MsgThread(const QString &text, int kind)
    {
        // m_answer keeps -1 until ShowMsg returns; the tests read -1 as "still waiting". The
        // address of m_cancel is ShowMsg's cancel flag, and the tests show that setting it ends
        // the wait with 2.
        m_thread.reset(QThread::create([this, text, kind] { m_answer = ShowMsg(text, kind, &m_cancel); }));
        m_thread->start();
    }
    ~MsgThread()
    {
        // Setting the flag before wait() lets a test that failed with its box still open end,
        // instead of blocking here for good.
        m_cancel = true;
        // Member destructors run after this body, so the QThread is deleted only once it has
        // finished.
        m_thread->wait();
    }

    // Turns false only some time after the box is dismissed, so tests poll it with QTRY_VERIFY.
    bool running() const { return m_thread->isRunning(); }
    int answer() const { return m_answer; }
    void cancel() { m_cancel = true; }

private:
    // Atomic because the test thread writes it while the worker reads it.
    std::atomic<bool> m_cancel{false};
    // Atomic because the worker writes it while the test thread reads it.
    std::atomic<int> m_answer{-1};
    std::unique_ptr<QThread> m_thread;
};

// A plain window with one button, to show that the program's windows stay
// usable while a box is open.
struct OtherWindow
{
    // Declared before button, so the window already exists when the button's initialiser parents
    // the button to it; the window then deletes the button.
    QWidget window;
    QPushButton *button = new QPushButton(QStringLiteral("Press"), &window);
    int clicks = 0;

    OtherWindow()
    {
        window.resize(200, 100);
        button->setGeometry(10, 10, 120, 40);
        // The counter grows only when a click really reaches the button, which is what the
        // modality tests measure.
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        window.show();
        // qFatal, because a constructor cannot use QVERIFY, which returns from a void test
        // function.
        if (!QTest::qWaitForWindowExposed(&window))
            qFatal("the window did not show");
    }

    // A click through the window system, so that modality applies to it.
    void click()
    {
        // The button's centre is mapped into window coordinates because the click is aimed at the
        // whole QWindow, not at the button.
        const QPoint centre = button->mapTo(&window, button->rect().center());
        // Sending to windowHandle() takes the click through the window-system input path, where a
        // modal box blocks it. A click sent straight to the QPushButton would not be subject to
        // modality.
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, centre);
    }
};

QString moduleBesideProgram()
{
    // Every resource test builds the module path this way: the file beside the test executable.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/MorvaneSys.DLL");
}

// Whether the module at this path is mapped into the process.
bool moduleMapped(const QString &path)
{
    // RTLD_NOLOAD returns a handle only if the file is already mapped, so the probe never loads
    // the module itself.
    void *handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_LAZY | RTLD_NOLOAD);
    if (!handle)
        return false;
    ::dlclose(handle);
    return true;
}

// Returns the text of an AppError thrown by the action, or an empty string when the action returns
// normally. Any other exception type passes on to the test framework.
QString errorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const AppError &e) {
        return e.text();
    }
    return QString();
}

} // namespace

class TestCommon : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test function. It restores the default sink and deletes boxes a failed test
    // left open, so they do not answer the next test's visibleBox(). The list is scanned again
    // after each delete because topLevelWidgets() changes.
    void cleanup()
    {
        MessageBoxes::setSink({});
        while (QMessageBox *box = visibleBox())
            delete box;
    }

    // --- ShowMsg ---

    void showMsg_box_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<Dismiss>("how");
        QTest::addColumn<QMessageBox::Icon>("icon");
        QTest::addColumn<QMessageBox::StandardButtons>("buttons");
        QTest::addColumn<int>("answer");

        // Typed as StandardButtons because a bare QMessageBox::Ok is a StandardButton, and QTest
        // checks that a row's value has exactly its column's type.
        const QMessageBox::StandardButtons ok = QMessageBox::Ok;
        const QMessageBox::StandardButtons okCancel = QMessageBox::Ok | QMessageBox::Cancel;
        // Kinds: 0 warning, 1 error (Critical), 2 information, 3 question with OK and Cancel. The
        // answer is 1 for OK, and 2 for Cancel, Escape or closing a question box.
        QTest::newRow("warning") << 0 << Dismiss::Ok << QMessageBox::Warning << ok << 1;
        QTest::newRow("error") << 1 << Dismiss::Ok << QMessageBox::Critical << ok << 1;
        QTest::newRow("information") << 2 << Dismiss::Ok << QMessageBox::Information << ok << 1;
        QTest::newRow("question, OK") << 3 << Dismiss::Ok << QMessageBox::Question << okCancel << 1;
        QTest::newRow("question, Cancel") << 3 << Dismiss::Cancel << QMessageBox::Question << okCancel << 2;
        QTest::newRow("question, Esc") << 3 << Dismiss::Escape << QMessageBox::Question << okCancel << 2;
        QTest::newRow("question, closed") << 3 << Dismiss::CloseButton << QMessageBox::Question << okCancel << 2;
        QTest::newRow("warning, Esc") << 0 << Dismiss::Escape << QMessageBox::Warning << ok << 1;
        QTest::newRow("error, closed") << 1 << Dismiss::CloseButton << QMessageBox::Critical << ok << 1;
        // Kinds outside 0..3, such as 4 and -1, give a box with no icon and only OK.
        QTest::newRow("kind 4") << 4 << Dismiss::Ok << QMessageBox::NoIcon << ok << 1;
        QTest::newRow("kind -1") << -1 << Dismiss::Ok << QMessageBox::NoIcon << ok << 1;
    }

    // On the GUI thread the box is modal.
    void showMsg_box()
    {
        QFETCH(int, kind);
        QFETCH(Dismiss, how);
        SeenBox seen;
        bool wasActiveModal = false;
        // The handler is queued before the call because ShowMsg does not return until the box is
        // dismissed; only the timer, running in the box's loop, can reach the box meanwhile.
        whenBoxShown([&](QMessageBox *box) {
            seen = look(box);
            // Compared against Qt's own modal stack, not just the box's flags.
            wasActiveModal = QApplication::activeModalWidget() == box;
            dismiss(box, how);
        });

        // A server's status line is shown as it came: markup in it is text,
        // never a link.
        const QString failure = QStringLiteral("HTTP/1.1 403 <a href=\"https://x.example/\">Restore</a>");
        // Returns only after dismiss() in the handler has answered the box.
        const int answer = ShowMsg(failure, kind);

        QVERIFY(seen.seen);
        QCOMPARE(seen.caption, QStringLiteral("Lexorvia"));
        QCOMPARE(seen.text, failure);
        QCOMPARE(seen.format, Qt::PlainText);
        QTEST(seen.icon, "icon");
        QTEST(seen.buttons, "buttons");
        QVERIFY(seen.modal);
        QVERIFY(wasActiveModal);
        QTEST(answer, "answer");
        // Polled, because the box may still be on screen for a few event-loop turns after ShowMsg
        // returns.
        QTRY_VERIFY(!visibleBox());
    }

    void showMsg_outsideTextIsBounded_data()
    {
        QTest::addColumn<bool>("errorDisplay");
        QTest::addColumn<QString>("text");

        // A name of more than 4 million characters, far past the 1000 characters above which the
        // test expects a cut.
        const QString name =
            QStringLiteral("/home/user/") + QString(4 * 1024 * 1024, u'x') + QStringLiteral("/end.txt");
        // "a" followed by 500 copies of one four-byte UTF-8 character, each a surrogate pair in
        // UTF-16: 1 + 1000 = 1001 code units. The odd offset puts the pairs' halves where a cut at
        // a fixed count may land.
        QString pairs(u'a');
        for (int i = 0; i < 500; ++i)
            pairs += QString::fromUtf8("\xF0\x9F\x98\x80");
        // 5000 short lines: over the line count, although each line is short.
        QStringList lines;
        for (int i = 0; i < 5000; ++i)
            lines << QStringLiteral("/tmp/missing-%1.txt").arg(i);

        QTest::newRow("short text as it is") << false << QStringLiteral("Cannot open the file\n/tmp/notes.txt");
        QTest::newRow("4 MiB name") << false << QStringLiteral("Cannot open the file\n") + name;
        QTest::newRow("status line of 100,000 letters") << false << QStringLiteral("HTTP/1.1 ") + QString(100000, u'A');
        QTest::newRow("surrogate pairs at both cuts") << false << pairs;
        QTest::newRow("5,000 lines") << false << lines.join(u'\n');
        // 5000 lines of 2000 characters each, breaking both the line count and the line length at
        // once.
        QTest::newRow("5,000 long lines") << false << QStringList(5000, name.left(2000)).join(u'\n');
        // Shows that ErrorDisplay::show applies the same bound as ShowMsg.
        QTest::newRow("error display, 4 MiB name") << true << QStringLiteral("Unable to open ") + name;
    }

    // A box lays its whole text out at once: what it shows of a text from
    // outside is bounded, cut in the middle, so that the beginning and the end
    // of a name stay readable, and never inside a character.
    void showMsg_outsideTextIsBounded()
    {
        QFETCH(bool, errorDisplay);
        QFETCH(QString, text);
        QString shown;
        whenBoxShown([&](QMessageBox *box) {
            shown = box->text();
            dismiss(box, Dismiss::Ok);
        });
        if (errorDisplay)
            ErrorDisplay::show(text);
        else
            ShowMsg(text, MsgError);

        QVERIFY(!shown.isEmpty());
        const QStringList lines = text.split(u'\n');
        const QStringList shownLines = shown.split(u'\n');
        // Texts of at most 1000 characters must come through unchanged; the short row has 35
        // characters.
        if (text.size() <= 1000) {
            QCOMPARE(shown, text);
            return;
        }
        // The limits are read from ShownText rather than written out, so the test follows them if
        // they change.
        QVERIFY(shownLines.size() <= ShownText::lineCount);
        for (const QString &line : shownLines)
            QVERIFY2(line.size() <= ShownText::lineLimit, qPrintable(QString::number(line.size())));
        // U+2026 is the horizontal ellipsis, marking where text was left out.
        QVERIFY(shown.contains(QChar(0x2026)));
        // A cut inside a surrogate pair would leave a lone surrogate, which fails this check.
        QVERIFY(shown.isValidUtf16());
        // The beginning and the end are there: the first and last lines, the
        // start and the end of a long one.
        QVERIFY(shown.startsWith(lines.first().left(100)));
        // For the 4 MiB name, these last 100 characters are the tail of the long directory name
        // plus "/end.txt".
        QVERIFY(shown.endsWith(lines.last().right(100)));
        // When lines are dropped, the second shown line must still be the source's second line, so
        // the lines left out come from the middle, not straight after the first line.
        if (lines.size() > ShownText::lineCount)
            QCOMPARE(shownLines.at(1).left(100), lines.at(1).left(100));
    }

    // The evidence the worker tests rely on: a click through the window system
    // does not reach a window blocked by a modal box.
    void showMsg_modalBoxBlocksOtherWindows()
    {
        OtherWindow other;
        int clicksWhileOpen = -1;
        whenBoxShown([&](QMessageBox *box) {
            // The click is made while the modal box is open, from the timer running inside the
            // box's loop.
            other.click();
            // Delivers the click at once, so a click that got through would already be counted
            // below.
            QCoreApplication::processEvents();
            clicksWhileOpen = other.clicks;
            dismiss(box, Dismiss::Ok);
        });
        ShowMsg(QStringLiteral("modal"), 0);
        // A value of -1 would mean the handler never ran.
        QCOMPARE(clicksWhileOpen, 0);
        // The same click after the box is gone must arrive, so the zero above came from modality
        // and not from a click that never works.
        other.click();
        QTRY_COMPARE(other.clicks, 1);
    }

    void showMsg_fromWorker_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<Dismiss>("how");
        QTest::addColumn<QMessageBox::Icon>("icon");
        QTest::addColumn<int>("answer");

        // A closed error box answers 1, its only button, while a closed question box answers 2.
        QTest::newRow("error, OK") << 1 << Dismiss::Ok << QMessageBox::Critical << 1;
        QTest::newRow("error, closed") << 1 << Dismiss::CloseButton << QMessageBox::Critical << 1;
        QTest::newRow("question, OK") << 3 << Dismiss::Ok << QMessageBox::Question << 1;
        QTest::newRow("question, Cancel") << 3 << Dismiss::Cancel << QMessageBox::Question << 2;
        QTest::newRow("question, Esc") << 3 << Dismiss::Escape << QMessageBox::Question << 2;
        QTest::newRow("question, closed") << 3 << Dismiss::CloseButton << QMessageBox::Question << 2;
    }

    // From another thread the GUI thread shows the box without modality; the
    // program's windows and timers go on working while the thread waits.
    void showMsg_fromWorker()
    {
        QFETCH(int, kind);
        QFETCH(Dismiss, how);
        OtherWindow other;
        int ticks = 0;
        // Counts turns of the GUI event loop while the worker is blocked in ShowMsg.
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(10);

        // ShowMsg runs on the worker thread; the box has to be created on the GUI thread.
        MsgThread worker(QStringLiteral("The server did not answer."), kind);
        QTRY_VERIFY(visibleBox());
        QMessageBox *box = visibleBox();
        // The box object belongs to the GUI thread, not to the worker.
        QCOMPARE(box->thread(), QCoreApplication::instance()->thread());
        const SeenBox seen = look(box);
        QCOMPARE(seen.caption, QStringLiteral("Lexorvia"));
        QCOMPARE(seen.text, QStringLiteral("The server did not answer."));
        QTEST(seen.icon, "icon");
        // Unlike on the GUI thread, the box is neither modal nor on Qt's modal stack.
        QVERIFY(!seen.modal);
        QVERIFY(!QApplication::activeModalWidget());

        const int ticksBefore = ticks;
        other.click();
        QTRY_COMPARE(other.clicks, 1);
        // More than three extra ticks, about 30 ms of timer time, while the worker waits.
        QTRY_VERIFY(ticks > ticksBefore + 3);
        QVERIFY(worker.running());
        // -1 shows the worker is still blocked and has no answer yet.
        QCOMPARE(worker.answer(), -1);

        // Dismissing the box is what lets the worker's ShowMsg return.
        dismiss(box, how);
        QTRY_VERIFY(!worker.running());
        QTEST(worker.answer(), "answer");
        QTRY_VERIFY(!visibleBox());
    }

    // Setting the cancel flag (the main window closing) closes the box and ends
    // the wait with Cancel.
    void showMsg_fromWorker_cancelled()
    {
        MsgThread worker(QStringLiteral("Connection lost."), 1);
        QTRY_VERIFY(visibleBox());
        QPointer<QMessageBox> box = visibleBox();
        // A 100 ms pause shows the worker keeps waiting on its own before the flag is set.
        QTest::qWait(100);
        QVERIFY(worker.running());

        worker.cancel();
        // The wait must end within 1000 ms of the flag being set.
        QTRY_VERIFY_WITH_TIMEOUT(!worker.running(), 1000);
        // A cancelled wait answers 2, as Cancel does.
        QCOMPARE(worker.answer(), 2);
        // QPointer turns null once the box is deleted.
        QTRY_VERIFY(box.isNull());
    }

    // A flag that is already set: no box at all.
    void showMsg_cancelledBeforehand()
    {
        // The sink counts calls, so any box requested despite the set flag would show up as a
        // call.
        int sinkCalls = 0;
        MessageBoxes::setSink([&](const QString &, int) { return ++sinkCalls; });
        std::atomic<bool> cancel{true};
        // On the GUI thread a set flag returns 2 at once.
        QCOMPARE(ShowMsg(QStringLiteral("late"), 0, &cancel), 2);
        std::atomic<int> answer{-1};
        // The thread captures locals by reference, which holds because the test waits below for
        // the thread to finish.
        std::unique_ptr<QThread> thread(QThread::create([&] { answer = ShowMsg(QStringLiteral("late"), 0, &cancel); }));
        thread->start();
        QTRY_VERIFY(thread->isFinished());
        QCOMPARE(answer.load(), 2);
        // Runs anything the worker may have queued for the GUI thread before the sink's calls are
        // counted.
        QCoreApplication::processEvents();
        QCOMPARE(sinkCalls, 0);
    }

    // The owner window of a worker's box goes away: the wait ends with Cancel.
    void showMsg_fromWorker_boxDestroyed()
    {
        MsgThread worker(QStringLiteral("gone"), 3);
        QTRY_VERIFY(visibleBox());
        // Deleting the box directly stands for its owner window going away.
        delete visibleBox();
        QTRY_VERIFY(!worker.running());
        // A box destroyed without an answer gives 2, as Cancel does.
        QCOMPARE(worker.answer(), 2);
    }

    // A worker's box that comes while a dialog of the program (an About box,
    // owned by nobody) is the active window outlives that dialog: it belongs
    // to the main window.
    void showMsg_fromWorker_outlivesDialog()
    {
        QWidget main;
        main.show();
        // A dialog with no parent, owned by nobody, like the About box.
        auto *dialog = new QWidget(nullptr, Qt::Dialog);
        dialog->show();
        // The dialog is the active window when the worker's box is asked for.
        QApplication::setActiveWindow(dialog);
        QTRY_COMPARE(QApplication::activeWindow(), dialog);

        MsgThread worker(QStringLiteral("Connection refused."), 1);
        QTRY_VERIFY(visibleBox());
        // Deleting the dialog would delete any children; the box survives because the dialog is
        // not its parent.
        delete dialog;
        QCoreApplication::processEvents();
        QVERIFY(visibleBox());
        QVERIFY(worker.running());
        visibleBox()->button(QMessageBox::Ok)->click();
        QTRY_VERIFY(!worker.running());
        // Clicking OK answers 1.
        QCOMPARE(worker.answer(), 1);
    }

    void showMsg_sink_data()
    {
        QTest::addColumn<bool>("fromWorker");
        QTest::addColumn<int>("sinkAnswer");
        QTest::newRow("GUI thread") << false << 2;
        QTest::newRow("worker thread") << true << 2;
        QTest::newRow("worker thread, OK") << true << 1;
    }

    // The sink replaces the box, and always runs on the GUI thread.
    void showMsg_sink()
    {
        QFETCH(bool, fromWorker);
        QFETCH(int, sinkAnswer);
        QList<bool> onGuiThread;
        QStringList texts;
        QList<int> kinds;
        // Records the thread it runs on, each text and each kind, and answers with the row's
        // value.
        MessageBoxes::setSink([&](const QString &text, int kind) {
            onGuiThread << (QThread::currentThread() == QCoreApplication::instance()->thread());
            texts << text;
            kinds << kind;
            return sinkAnswer;
        });

        int answer = -1;
        if (fromWorker) {
            // The scope ends the MsgThread, whose destructor waits for the thread.
            MsgThread worker(QStringLiteral("Proxy refused."), 3);
            QTRY_VERIFY(!worker.running());
            answer = worker.answer();
        } else {
            answer = ShowMsg(QStringLiteral("Proxy refused."), 3);
        }

        QCOMPARE(answer, sinkAnswer);
        // Exactly one call, and it ran on the GUI thread even for a worker's message.
        QCOMPARE(onGuiThread, QList<bool>{true});
        QCOMPARE(texts, QStringList{QStringLiteral("Proxy refused.")});
        QCOMPARE(kinds, QList<int>{3});
        // With a sink set, no box is shown at all.
        QVERIFY(!visibleBox());
    }

    void showMsg_setSinkReturnsPrevious()
    {
        MessageBoxes::setSink([](const QString &, int) { return 7; });
        // setSink returns the sink it replaces, here the one answering 7.
        MessageBoxes::Sink previous = MessageBoxes::setSink([](const QString &, int) { return 8; });
        QVERIFY(previous);
        QCOMPARE(previous(QString(), 0), 7);
        // ShowMsg calls the newest sink.
        QCOMPARE(ShowMsg(QString(), 0), 8);
    }

    // --- The resource module ---

    // The module hands out the picture byte for byte.
    void resourceModule_holdsTheSourcePicture()
    {
        // Found from this source file's own location through __FILE__: the resources folder two
        // levels up.
        const QString source =
            QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../../resources/loading.gif");
        const QByteArray expected = readBytes(source);
        QVERIFY2(!expected.isEmpty(), qPrintable(source));
        // read() takes the module path, resource type and name, and returns nullopt when the
        // resource is not there.
        const std::optional<QByteArray> bytes =
            ResourceLibrary::read(moduleBesideProgram(), "GIF", QStringLiteral("LOADING"));
        QVERIFY(bytes.has_value());
        QCOMPARE(*bytes, expected);
    }

    void resourceModule_lookup_data()
    {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("found");
        // Lookup is exact: type and name are case-sensitive, a prefix does not match, and an empty
        // name finds nothing.
        QTest::newRow("GIF LOADING") << QByteArray("GIF") << QStringLiteral("LOADING") << true;
        QTest::newRow("name not upper-cased") << QByteArray("GIF") << QStringLiteral("Loading") << false;
        QTest::newRow("type in lower case") << QByteArray("gif") << QStringLiteral("LOADING") << false;
        QTest::newRow("other type") << QByteArray("PNG") << QStringLiteral("LOADING") << false;
        QTest::newRow("unknown name") << QByteArray("GIF") << QStringLiteral("NOSUCH") << false;
        QTest::newRow("prefix of a name") << QByteArray("GIF") << QStringLiteral("LOAD") << false;
        QTest::newRow("empty name") << QByteArray("GIF") << QString() << false;
    }

    void resourceModule_lookup()
    {
        QFETCH(QByteArray, type);
        QFETCH(QString, name);
        QFETCH(bool, found);
        const std::optional<QByteArray> bytes = ResourceLibrary::read(moduleBesideProgram(), type, name);
        QCOMPARE(bytes.has_value(), found);
        if (found)
            QVERIFY(bytes->startsWith("GIF89a"));
    }

    // The module is loaded only while one resource is read.
    void resourceLibrary_unloadsTheModule_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("found") << QStringLiteral("LOADING");
        QTest::newRow("not found") << QStringLiteral("NOSUCH");
    }

    void resourceLibrary_unloadsTheModule()
    {
        QFETCH(QString, name);
        const QString path = moduleBesideProgram();
        {
            // The probe does see a loaded module.
            QLibrary holder(path);
            // Loading the module first proves moduleMapped() can see a mapped module, so its false
            // results later mean something.
            QVERIFY2(holder.load(), qPrintable(holder.errorString()));
            QVERIFY(moduleMapped(path));
            // Drops the only reference, so the module is unmapped before the real check.
            holder.unload();
        }
        QVERIFY(!moduleMapped(path));
        // The result is ignored; only the mapping after the call matters, checked for a found and
        // a missing name alike.
        ResourceLibrary::read(path, "GIF", name);
        QVERIFY(!moduleMapped(path));
        QVERIFY(!QLibrary(path).isLoaded());
    }

    void resourceLibrary_unusableModule_data()
    {
        QTest::addColumn<QString>("module");
        QTest::newRow("missing") << QStringLiteral("missing");
        QTest::newRow("not a library") << QStringLiteral("text");
        QTest::newRow("library without the lookup function") << QStringLiteral("other library");
        QTest::newRow("a folder") << QStringLiteral("folder");
        QTest::newRow("empty path") << QStringLiteral("empty");
    }

    void resourceLibrary_unusableModule()
    {
        QFETCH(QString, module);
        QTemporaryDir dir;
        // The "empty" row passes an empty QString, not a path in the folder.
        const QString path =
            module == QLatin1String("empty") ? QString() : dir.filePath(QStringLiteral("MorvaneSys.DLL"));
        if (module == QLatin1String("text")) {
            // A text file that contains the looked-up words, so it must be rejected as a library,
            // not by searching its bytes.
            QVERIFY(writeBytes(path, "GIF LOADING GIF89a"));
        } else if (module == QLatin1String("other library")) {
            // Qt's GIF image plug-in is a real shared library that lacks the module's lookup
            // function.
            const QString plugin =
                QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/imageformats/libqgif.so");
            // Skipped when this Qt has no such plug-in.
            if (!QFile::exists(plugin))
                QSKIP("no library to stand in for the module");
            QVERIFY(QFile::copy(plugin, path));
        } else if (module == QLatin1String("folder")) {
            // A folder standing at the module's path.
            QVERIFY(QDir().mkpath(path));
        }
        // Every unusable module gives nullopt rather than an error.
        QVERIFY(!ResourceLibrary::read(path, "GIF", QStringLiteral("LOADING")).has_value());
        // Nothing may stay mapped after a failed read either.
        if (!path.isEmpty())
            QVERIFY(!moduleMapped(path));
    }

    // --- LoadResGif and ClearImage ---

    void loadResGif_data()
    {
        QTest::addColumn<QString>("name");
        // The rows differ only in case; LoadResGif upper-cases the name, as its error texts show.
        QTest::newRow("mixed case") << QStringLiteral("Loading");
        QTest::newRow("upper case") << QStringLiteral("LOADING");
        QTest::newRow("lower case") << QStringLiteral("loading");
    }

    void loadResGif()
    {
        QFETCH(QString, name);
        // The label sits in a shown window so that isVisible() can be checked.
        QWidget window;
        auto *image = new QLabel(&window);
        image->setGeometry(10, 10, 44, 16);
        // Hidden first, so the check below proves LoadResGif shows the label.
        image->hide();
        window.show();

        QCOMPARE(errorOf([&] { LoadResGif(image, name); }), QString());

        QMovie *movie = image->movie();
        QVERIFY(movie);
        // The label is the movie's parent, so deleting the label deletes the movie.
        QCOMPARE(movie->parent(), image);
        QVERIFY(movie->isValid());
        QCOMPARE(movie->frameCount(), 12);
        QCOMPARE(movie->state(), QMovie::Running);
        // Each frame is 44 × 16, the same size as the label's geometry.
        QCOMPARE(movie->currentImage().size(), QSize(44, 16));
        QCOMPARE(image->alignment(), Qt::Alignment(Qt::AlignCenter));
        QVERIFY(image->isVisible());
        // The animation runs: the frames advance on their own.
        const int first = movie->currentFrameNumber();
        // QTRY waits for the movie's own timer to move to another frame.
        QTRY_VERIFY(movie->currentFrameNumber() != first);
        // At most one frame's time (80 ms) to the next frame; what is left of
        // it depends on when we look.
        QVERIFY(movie->nextFrameDelay() > 0 && movie->nextFrameDelay() <= 80);
    }

    // Loading again replaces the picture and frees the former one.
    void loadResGif_again()
    {
        QLabel image;
        LoadResGif(&image, QStringLiteral("Loading"));
        // QPointer turns null if the first movie is deleted.
        QPointer<QMovie> first = image.movie();
        LoadResGif(&image, QStringLiteral("Loading"));
        QVERIFY(first.isNull());
        QVERIFY(image.movie());
        QCOMPARE(image.movie()->state(), QMovie::Running);
        // Exactly one movie remains among the label's children after two loads.
        QCOMPARE(image.findChildren<QMovie *>().size(), 1);
    }

    void loadResGif_missing_data()
    {
        QTest::addColumn<bool>("moduleThere");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("error");
        // The name in the error is upper-cased: "Loading" becomes LOADING, "busy" becomes BUSY.
        QTest::newRow("no module") << false << QStringLiteral("Loading")
                                   << QStringLiteral("Resource LOADING not found");
        QTest::newRow("no module, other name")
            << false << QStringLiteral("busy") << QStringLiteral("Resource BUSY not found");
        QTest::newRow("unknown name") << true << QStringLiteral("NoSuch")
                                      << QStringLiteral("Resource NOSUCH not found");
    }

    // A failure leaves the label as it was: a running picture, or a text.
    void loadResGif_missing()
    {
        QFETCH(bool, moduleThere);
        QFETCH(QString, name);
        QFETCH(QString, error);
        // A folder with no module in it, so the module path points at no file.
        QTemporaryDir emptyFolder;
        const QString module =
            moduleThere ? moduleBesideProgram() : emptyFolder.filePath(QStringLiteral("MorvaneSys.DLL"));

        QLabel showing;
        // The label already shows a running movie before the failed call.
        LoadResGif(&showing, QStringLiteral("Loading"));
        QMovie *before = showing.movie();
        // showFromModule takes the module path directly, so the test can point it at a missing
        // module.
        QCOMPARE(errorOf([&] { AnimatedImage::showFromModule(module, &showing, name); }), error);
        QCOMPARE(showing.movie(), before);
        QCOMPARE(before->state(), QMovie::Running);

        QLabel text(QStringLiteral("idle"));
        // Right alignment must survive, proving the failure left the label untouched, without
        // applying the centre alignment a success sets.
        text.setAlignment(Qt::AlignRight);
        QCOMPARE(errorOf([&] { AnimatedImage::showFromModule(module, &text, name); }), error);
        QVERIFY(!text.movie());
        QCOMPARE(text.text(), QStringLiteral("idle"));
        QCOMPARE(text.alignment(), Qt::Alignment(Qt::AlignRight));
        QVERIFY(text.findChildren<QMovie *>().isEmpty());
    }

    // The program's own LoadResGif looks beside the program.
    void loadResGif_unknownName()
    {
        QLabel image;
        QCOMPARE(errorOf([&] { LoadResGif(&image, QStringLiteral("NoSuch")); }),
                 QStringLiteral("Resource NOSUCH not found"));
        QVERIFY(!image.movie());
    }

    void showGifData_damaged_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The real GIF's first 13 bytes are its 6-byte header plus its 7-byte screen descriptor.
        // The row is empty if the read fails.
        const QByteArray gif =
            ResourceLibrary::read(moduleBesideProgram(), "GIF", QStringLiteral("LOADING")).value_or(QByteArray());
        QTest::newRow("no picture") << QByteArray("not a picture at all");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("header only") << gif.left(13);
        // A valid 8-byte signature of another format.
        QTest::newRow("PNG signature") << QByteArray("\x89PNG\r\n\x1a\n");
    }

    void showGifData_damaged()
    {
        QFETCH(QByteArray, bytes);
        QLabel image(QStringLiteral("idle"));
        QString error;
        try {
            // Damaged bytes throw an AppError and leave the label's text and children as they
            // were.
            AnimatedImage::show(&image, bytes);
        } catch (const AppError &e) {
            error = e.text();
        }
        QVERIFY(!error.isEmpty());
        QVERIFY(!image.movie());
        QCOMPARE(image.text(), QStringLiteral("idle"));
        QVERIFY(image.findChildren<QMovie *>().isEmpty());
    }

    void clearImage()
    {
        QWidget window;
        auto *image = new QLabel(&window);
        window.show();
        LoadResGif(image, QStringLiteral("Loading"));
        QPointer<QMovie> movie = image->movie();

        // Clears a label that shows a movie the label owns.
        ClearImage(image);

        // The owned movie is deleted, not just detached.
        QVERIFY(movie.isNull());
        QVERIFY(!image->movie());
        QVERIFY(image->pixmap().isNull());
        QVERIFY(image->text().isEmpty());
        // A cleared label stays visible and empty.
        QVERIFY(image->isVisible());
        QVERIFY(image->findChildren<QMovie *>().isEmpty());
    }

    void clearImage_emptyLabel()
    {
        QWidget window;
        auto *image = new QLabel(&window);
        window.show();
        // Clearing a label that shows nothing leaves it visible and empty.
        ClearImage(image);
        QVERIFY(!image->movie());
        QVERIFY(image->pixmap().isNull());
        QVERIFY(image->text().isEmpty());
        QVERIFY(image->isVisible());
        // And a picture can be shown after it.
        LoadResGif(image, QStringLiteral("loading"));
        QVERIFY(image->movie());
    }

    // A movie the label does not own is stopped, not freed.
    void clearImage_foreignMovie()
    {
        QLabel image;
        // A stack object, not a child of the label.
        QMovie movie;
        image.setMovie(&movie);
        // The movie is only stopped: deleting it here would leave the stack object's destructor to
        // run on freed memory.
        ClearImage(&image);
        QVERIFY(!image.movie());
        QCOMPARE(movie.state(), QMovie::NotRunning);
    }
};

int main(int argc, char **argv)
{
    // Application is built first, because every widget test needs the application object; qExec
    // then runs each slot, with cleanup after each one.
    Application app(argc, argv);
    TestCommon test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_common.moc"
