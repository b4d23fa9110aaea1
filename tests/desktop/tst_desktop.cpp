// The main window on a real X desktop with a window manager: dialogs, focus, other programs' clipboards.
//
// The main window on a real desktop: an X display with a window manager
// (run-desktop.sh), where dialogs, boxes and menus are real windows that take
// the focus and give it back, the clipboard has owners in other programs, and
// the window manager decides which buttons a title bar offers.

#include "panes/PaneWriter.h"
#include "platform/Application.h"
#include "platform/MessageBoxes.h"
#include "support/MainWindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>

using namespace testsupport;

namespace {

// Longer than the X11 platform waits for the focus to arrive at another of
// the program's windows before it counts the program as left.
constexpr int FocusSettleMs = 700;

// Calls act(window) once, when one of the program's own dialogs, boxes or
// menus is up and has the focus.
void onceOpen(const std::function<void(QWidget *)> &act)
{
    auto *timer = new QTimer(qApp);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        QWidget *shown = QApplication::activePopupWidget();
        if (!shown) {
            shown = QApplication::activeModalWidget();
            if (shown && !shown->isActiveWindow())
                return;
        }
        if (!shown || !shown->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        act(shown);
    });
    timer->start();
}

// Types on the display's keyboard, into whatever window has the focus.
bool typeOnKeyboard(const QStringList &xdotoolArguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), xdotoolArguments) == 0;
}

// Another program on the display; it ends with the object.
class Peer
{
public:
    explicit Peer(const char *mode, const QString &file = QString())
    {
        QStringList arguments{QLatin1String(mode)};
        if (!file.isEmpty())
            arguments << file;
        m_process.start(QStringLiteral(LEXORVIA_X11PEER), arguments);
        m_ready = m_process.waitForReadyRead(5000) && m_process.readLine().trimmed() == "ready";
    }
    ~Peer() { end(); }
    bool ready() const { return m_ready; }
    // Lets a held-clipboard peer send the rest of its text.
    void release()
    {
        m_process.write("go\n");
        m_process.waitForBytesWritten(5000);
    }
    void end()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(5000);
    }

private:
    QProcess m_process;
    bool m_ready = false;
};

// The actions a window manager allows on a window (_NET_WM_ALLOWED_ACTIONS),
// as xprop prints them; empty until it manages the window.
QString allowedActions(const QWidget *window)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-id"), QString::number(window->winId()), QStringLiteral("_NET_WM_ALLOWED_ACTIONS")});
    xprop.waitForFinished(5000);
    const QString out = QString::fromLatin1(xprop.readAllStandardOutput());
    return out.contains(QLatin1String("_NET_WM_ACTION_")) ? out : QString();
}

} // namespace

class TestDesktop : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void ownWindowsLeaveTheSourcePane_data();
    void ownWindowsLeaveTheSourcePane();
    void comingBackFromAnotherProgramPastes();
    void openDialogLeavesNothingBehind();
    void fileDialogsOpenInTheFolderLastUsed();
    void fixedSizeWindowsCannotBeMaximized_data();
    void fixedSizeWindowsCannotBeMaximized();
    void clipboardThatDoesNotAnswer_data();
    void clipboardThatDoesNotAnswer();
    void largeClipboardOfAnotherProgram();
    void resizableWindowGrowsAndMaximizes();
    void placeKeptForTheNextStart();
    void keptPlaceBroughtOntoTheScreen_data();
    void keptPlaceBroughtOntoTheScreen();

private:
    // Starts the window and waits until it has the focus and its first
    // activation is over.
    TfrmMain &startActive(const QByteArray &settings);
    // Waits until the main window has the focus again, none of our dialogs,
    // boxes or menus being up, and what follows its activation is over.
    bool backInMainWindow();

    // Opens Options from the help menu, sets "Let the window be resized" and
    // closes it with OK.
    void setResizableInOptions(bool on);
    // Closes the window as the user does and starts it again, active, on the
    // settings file it left.
    TfrmMain &closeAndStartAgain();

    std::unique_ptr<MainWindowFixture> m_main;
};

void TestDesktop::init()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs the X11 platform (run through run-desktop.sh)");
    m_main = std::make_unique<MainWindowFixture>();
}

void TestDesktop::cleanup()
{
    m_main.reset();
}

TfrmMain &TestDesktop::startActive(const QByteArray &settings)
{
    TfrmMain &window = m_main->start(settings);
    window.activateWindow();
    // The window manager has taken the window in (it lists what it allows on
    // the window once it has) and the window has the focus. A window manager
    // still starting on a busy machine may take a window in later (which then
    // is activated again, as if the user came back to it, and pastes), or
    // pass over a window mapped meanwhile, or leave it without the focus: such
    // a window is shown again, and asks for the focus again, until it is in.
    QElapsedTimer shownFor;
    shownFor.start();
    bool in = false;
    const bool ready = QTest::qWaitFor(
        [&] {
            in = !allowedActions(&window).isEmpty();
            if (in && window.isActiveWindow())
                return true;
            if (shownFor.elapsed() > 3000) {
                if (!in) {
                    window.hide();
                    window.show();
                }
                window.activateWindow();
                shownFor.restart();
            }
            return false;
        },
        60000);
    if (!ready)
        qFatal("the main window %s", in ? "did not get the focus" : "was not taken in by the window manager");
    QTest::qWait(FocusSettleMs);
    return window;
}

bool TestDesktop::backInMainWindow()
{
    const bool back = QTest::qWaitFor(
        [&] {
            return m_main->window().isActiveWindow() && !QApplication::activeModalWidget()
                   && !QApplication::activePopupWidget();
        },
        10000);
    QTest::qWait(FocusSettleMs);
    return back;
}

void TestDesktop::ownWindowsLeaveTheSourcePane_data()
{
    QTest::addColumn<QString>("own"); // the dialog, box or menu opened and closed
    QTest::addColumn<QString>("expected");
    QTest::newRow("message box") << "box"
                                 << "typed";
    QTest::newRow("Open dialog") << "open"
                                 << "typed\r\nfrom the file";
    QTest::newRow("Options") << "options"
                             << "typed";
    QTest::newRow("About") << "about"
                           << "typed";
    QTest::newRow("help menu") << "menu"
                               << "typed";
}

// With automatic paste on, the window getting the focus back from one of the
// program's own windows keeps what the user has in the source pane.
void TestDesktop::ownWindowsLeaveTheSourcePane()
{
    QFETCH(QString, own);
    QFETCH(QString, expected);
    TfrmMain &window = startActive("[General]\r\nAutoPaste=1\r\n");
    QVERIFY(writeBytes(m_main->path("opened.txt"), "from the file"));
    window.SetPaneText(0, "typed");
    QGuiApplication::clipboard()->setText("from the clipboard");
    const MessageBoxes::Sink recorder = MessageBoxes::setSink({}); // real boxes

    if (own == "box") {
        onceOpen([](QWidget *box) { QTest::keyClick(box, Qt::Key_Return); });
        QTimer::singleShot(0, [] { MessageBoxes::show(QStringLiteral("Socket Error # 10061"), MessageBoxes::Error); });
    } else if (own == "open") {
        onceOpen([this](QWidget *dialog) {
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            name->setText(m_main->path("opened.txt"));
            QTest::keyClick(name, Qt::Key_Return);
        });
        QTimer::singleShot(0, [this] { m_main->click("btnOpen"); });
    } else if (own == "options" || own == "about") {
        onceOpen([](QWidget *dialog) { dialog->close(); });
        const char *item = own == "options" ? "miOptions" : "miAbout";
        QTimer::singleShot(0, [&window, item] { window.findChild<QAction *>(QLatin1String(item))->trigger(); });
    } else {
        onceOpen([](QWidget *menu) { QTest::keyClick(menu, Qt::Key_Escape); });
        QTimer::singleShot(0, [this] { m_main->click("btnHelp"); });
    }
    QTest::qWait(100);
    const bool back = backInMainWindow();
    MessageBoxes::setSink(recorder);
    QVERIFY(back);
    QCOMPARE(window.GetPaneText(0), expected);
    QCOMPARE(m_main->errors, QStringList());
}

// Coming back from another program pastes, except the translation the
// window itself put on the clipboard.
void TestDesktop::comingBackFromAnotherProgramPastes()
{
    TfrmMain &window = startActive("[General]\r\nAutoPaste=1\r\n");
    window.SetPaneText(0, "typed");
    QGuiApplication::clipboard()->setText("from the clipboard");
    {
        Peer other("window");
        QVERIFY(other.ready());
        QTRY_VERIFY_WITH_TIMEOUT(!window.isActiveWindow(), 5000);
        QTest::qWait(FocusSettleMs);
        QCOMPARE(window.GetPaneText(0), QStringLiteral("typed"));
    } // the other program ends; the window manager gives our window the focus
    QTRY_VERIFY_WITH_TIMEOUT(window.isActiveWindow(), 5000);
    QTRY_COMPARE(window.GetPaneText(0), QStringLiteral("from the clipboard"));

    m_main->click("btnPaste2"); // the clipboard's text becomes the last result
    window.SetPaneText(0, "typed again");
    {
        Peer other("window");
        QVERIFY(other.ready());
        QTRY_VERIFY_WITH_TIMEOUT(!window.isActiveWindow(), 5000);
    }
    QVERIFY(backInMainWindow());
    QCOMPARE(window.GetPaneText(0), QStringLiteral("typed again"));
}

// The Open dialog after a name typed and Enter: no completion list left over
// the window holding the keyboard, and the next use starts with an empty name.
void TestDesktop::openDialogLeavesNothingBehind()
{
    TfrmMain &window = startActive(QByteArray());
    QVERIFY(writeBytes(m_main->path("first.txt"), "first"));
    QVERIFY(writeBytes(m_main->path("second.md"), "second"));
    m_main->child<QWidget>("E1")->setFocus();
    QStringList filters;
    QString nameAtStart;
    const auto openByTyping = [&](const QString &path) {
        onceOpen([&, path](QWidget *shown) {
            auto *dialog = qobject_cast<QFileDialog *>(shown);
            QVERIFY(dialog);
            filters = dialog->nameFilters();
            nameAtStart = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text();
            // Typed on the keyboard, so that the name field's completion
            // list comes up as it does for the user.
            QVERIFY(typeOnKeyboard({"type", "--delay", "15", path}));
            QTest::qWait(300);
            QVERIFY(typeOnKeyboard({"key", "Return"}));
        });
        QTimer::singleShot(0, [this] { m_main->click("btnOpen"); });
        QTest::qWait(100);
    };

    openByTyping(m_main->path("first.txt"));
    QVERIFY(backInMainWindow());
    QCOMPARE(window.GetPaneText(0), QStringLiteral("first"));
    QCOMPARE(filters, (QStringList{"Text Documents(*.txt)", "All files (*)"}));
    for (QWidget *top : QApplication::topLevelWidgets())
        QVERIFY2(!(top->isVisible() && top->windowType() == Qt::Popup), qPrintable(top->objectName()));
    // The keyboard is the window's: a key typed lands in the source pane.
    QVERIFY(typeOnKeyboard({"type", "z"}));
    QTRY_VERIFY(window.GetPaneText(0).contains(QLatin1Char('z')));

    window.SetPaneText(0, QString());
    openByTyping(m_main->path("second.md"));
    QVERIFY(backInMainWindow());
    QCOMPARE(nameAtStart, QString());
    QCOMPARE(window.GetPaneText(0), QStringLiteral("second"));
    QCOMPARE(m_main->boxes, (QList<QPair<QString, int>>{}));
}

// Open and Save open in the folder either of them last used in this window,
// the first of them in the working folder.
void TestDesktop::fileDialogsOpenInTheFolderLastUsed()
{
    TfrmMain &window = startActive(QByteArray());
    QVERIFY(QDir().mkpath(m_main->path("one")) && QDir().mkpath(m_main->path("two")));
    QVERIFY(writeBytes(m_main->path("one/a.txt"), "from one"));
    window.SetPaneText(0, "to save");
    QStringList openedIn;
    // Clicks the button and, in the dialog that comes up, notes its folder and
    // chooses the file (none: cancels).
    const auto use = [&](const char *button, const QString &path) {
        onceOpen([&openedIn, path](QWidget *shown) {
            auto *dialog = qobject_cast<QFileDialog *>(shown);
            openedIn << (dialog ? QDir(dialog->directory()).canonicalPath() : QStringLiteral("no file dialog"));
            if (!dialog || path.isEmpty()) {
                QTest::keyClick(shown, Qt::Key_Escape);
                return;
            }
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            name->setText(path);
            QTest::keyClick(name, Qt::Key_Return);
        });
        const qsizetype before = openedIn.size();
        QTimer::singleShot(0, [this, button] { m_main->click(button); });
        // Closed again (where the focus goes next is no matter here).
        QTRY_VERIFY_WITH_TIMEOUT(openedIn.size() > before && !QApplication::activeModalWidget(), 30000);
    };
    const QString one = QDir(m_main->path("one")).canonicalPath();
    const QString two = QDir(m_main->path("two")).canonicalPath();
    use("btnOpen", m_main->path("one/a.txt"));
    use("btnSave", m_main->path("two/b.txt"));
    QTRY_VERIFY(QFile::exists(m_main->path("two/b.txt")));
    use("btnOpen", QString());
    use("btnSave", QString());
    QCOMPARE(openedIn, (QStringList{QDir::current().canonicalPath(), one, two, two}));
    QCOMPARE(window.GetPaneText(0), QStringLiteral("to save\r\nfrom one"));
}

void TestDesktop::fixedSizeWindowsCannotBeMaximized_data()
{
    QTest::addColumn<QString>("which");
    QTest::newRow("main window") << "main";
    QTest::newRow("Options") << "miOptions";
    QTest::newRow("About") << "miAbout";
    QTest::newRow("message box") << "box";
}

// None of the program's windows changes size, so the window manager offers
// no maximize button on any of them (openbox lists what it offers in
// _NET_WM_ALLOWED_ACTIONS).
void TestDesktop::fixedSizeWindowsCannotBeMaximized()
{
    QFETCH(QString, which);
    TfrmMain &window = startActive(QByteArray());
    QString actions;
    if (which == "main") {
        QTRY_VERIFY_WITH_TIMEOUT(!(actions = allowedActions(&window)).isEmpty(), 5000);
    } else {
        const MessageBoxes::Sink recorder = MessageBoxes::setSink({});
        onceOpen([&](QWidget *shown) {
            (void)QTest::qWaitFor([&] { return !(actions = allowedActions(shown)).isEmpty(); }, 5000);
            if (which == "box")
                QTest::keyClick(shown, Qt::Key_Return);
            else
                shown->close();
        });
        if (which == "box")
            QTimer::singleShot(0, [] { MessageBoxes::show(QStringLiteral("A box"), MessageBoxes::Information); });
        else
            QTimer::singleShot(0, [&] { window.findChild<QAction *>(which)->trigger(); });
        QTest::qWait(100);
        const bool back = backInMainWindow();
        MessageBoxes::setSink(recorder);
        QVERIFY(back);
    }
    QVERIFY2(actions.contains(QLatin1String("_NET_WM_ACTION_CLOSE")), qPrintable(actions));
    QVERIFY2(!actions.contains(QLatin1String("MAXIMIZE")), qPrintable(actions));
    QVERIFY2(!actions.contains(QLatin1String("_NET_WM_ACTION_RESIZE")), qPrintable(actions));
}

void TestDesktop::clipboardThatDoesNotAnswer_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<int>("tag");
    QTest::newRow("Paste into the source pane") << QByteArray("btnPaste") << 0;
    QTest::newRow("Paste into the result pane") << QByteArray("btnPaste2") << 1;
    QTest::newRow("Ctrl+V in the source pane") << QByteArray("Ctrl+V") << 0;
}

// A program owns the clipboard and never answers: Paste leaves the pane as it
// was and says why, and automatic paste leaves it quietly.
void TestDesktop::clipboardThatDoesNotAnswer()
{
    QFETCH(QByteArray, button);
    QFETCH(int, tag);
    TfrmMain &window = startActive("[General]\r\nAutoPaste=1\r\n");
    window.SetPaneText(tag, "typed");
    Peer silent("silent-clipboard");
    QVERIFY(silent.ready());
    QTRY_VERIFY(!QGuiApplication::clipboard()->ownsClipboard());

    if (button == "Ctrl+V")
        QTest::keyClick(m_main->pane(0), Qt::Key_V, Qt::ControlModifier);
    else
        m_main->click(button.constData());
    // Said within the second the owner has, not after the toolkit's waits.
    QTRY_COMPARE_WITH_TIMEOUT(m_main->errors, QStringList{"The clipboard did not answer."}, 2000);
    QCOMPARE(window.GetPaneText(tag), QStringLiteral("typed"));

    // Coming back from another program with the silent owner still there.
    m_main->errors.clear();
    {
        Peer other("window");
        QVERIFY(other.ready());
        QTRY_VERIFY_WITH_TIMEOUT(!window.isActiveWindow(), 5000);
    }
    QVERIFY(backInMainWindow());
    QTest::qWait(1500);
    QCOMPARE(window.GetPaneText(tag), QStringLiteral("typed"));
    QCOMPARE(m_main->errors, QStringList());
}

// Another program's large clipboard comes over the display in pieces; it is
// read without holding the window (here the owner holds back all but the
// first piece until told), pasted whole, undone in one step, and a key typed
// meanwhile goes after it.
void TestDesktop::largeClipboardOfAnotherProgram()
{
    TfrmMain &window = startActive(QByteArray());
    QTextEdit *pane = m_main->pane(0);
    window.SetPaneText(0, "head ");
    pane->setFocus();
    pane->moveCursor(QTextCursor::End);
    // Over three pieces, with letters of two and three bytes in UTF-8 cut
    // where a piece ends.
    QString text;
    while (text.size() < 1'500'000)
        text += QString::fromUtf8("Ti\u1EBFng Vi\u1EC7t \u00E0 \u0111\u00E2y %1\n").arg(text.size());
    text += "end";
    QVERIFY(writeBytes(m_main->path("clipboard.txt"), text.toUtf8()));
    Peer owner("held-clipboard", m_main->path("clipboard.txt"));
    QVERIFY(owner.ready());
    QTRY_VERIFY(!QGuiApplication::clipboard()->ownsClipboard());

    QTest::keyClick(pane, Qt::Key_V, Qt::ControlModifier);
    // The key has returned while the owner holds the rest back, and the
    // event loop goes on.
    QVERIFY(PasteGoingIn(*pane->document()));
    bool ticked = false;
    QTimer::singleShot(50, [&] { ticked = true; });
    QTRY_VERIFY(ticked);
    QVERIFY(PasteGoingIn(*pane->document()));
    QCOMPARE(pane->document()->toPlainText(), QStringLiteral("head "));

    owner.release();
    const QString pasted = QString(text).replace(u'\n', QLatin1String("\r\n"));
    QTRY_COMPARE_WITH_TIMEOUT(window.GetPaneText(0), "head " + pasted, 20000);
    QCOMPARE(m_main->errors, QStringList());
    pane->undo();
    QCOMPARE(window.GetPaneText(0), QStringLiteral("head"));
    pane->redo();
    QCOMPARE(window.GetPaneText(0), "head " + pasted);

    // A key typed while the text is read goes after it.
    pane->moveCursor(QTextCursor::End);
    QTest::keyClick(pane, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(pane, Qt::Key_Z);
    QTRY_COMPARE_WITH_TIMEOUT(window.GetPaneText(0), "head " + pasted + pasted + "z", 20000);

    // Keys typed while the owner holds the text back wait for it without
    // holding the window (nor making the read give up), and go after it in
    // the order typed.
    QString second(1'200'000, u'x');
    second += "second";
    QVERIFY(writeBytes(m_main->path("second.txt"), second.toUtf8()));
    Peer secondOwner("held-clipboard", m_main->path("second.txt"));
    QVERIFY(secondOwner.ready());
    const QString before = window.GetPaneText(0);
    const int charactersBefore = pane->document()->characterCount();
    pane->moveCursor(QTextCursor::End);
    QTest::keyClick(pane, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClicks(pane, QStringLiteral("ab"));
    ticked = false;
    QTimer::singleShot(50, [&] { ticked = true; });
    QTRY_VERIFY(ticked);
    // (The pane's own text is not read here: a reader waits for the paste.)
    QVERIFY(PasteGoingIn(*pane->document()));
    QCOMPARE(pane->document()->characterCount(), charactersBefore);
    secondOwner.release();
    QTRY_COMPARE_WITH_TIMEOUT(window.GetPaneText(0), before + second + "ab", 20000);
    QCOMPARE(m_main->errors, QStringList());
}

void TestDesktop::setResizableInOptions(bool on)
{
    bool done = false;
    onceOpen([&](QWidget *shown) {
        shown->findChild<QCheckBox *>(QStringLiteral("chkResizable"))->setChecked(on);
        QTest::mouseClick(shown->findChild<QPushButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
        done = true;
    });
    QTimer::singleShot(0, [this] { m_main->window().findChild<QAction *>(QStringLiteral("miOptions"))->trigger(); });
    QVERIFY(QTest::qWaitFor([&] { return done; }, 20000));
    QVERIFY(backInMainWindow());
}

TfrmMain &TestDesktop::closeAndStartAgain()
{
    m_main->window().close();
    return startActive(readBytes(SettingsFileName));
}

// The window manager offers to maximize and resize the resizable window, and
// the controls follow; switched off, the window is the fixed one again.
void TestDesktop::resizableWindowGrowsAndMaximizes()
{
    TfrmMain &window = startActive("[General]\r\nResizable=1\r\n");
    const QSize first(TfrmMain::BaseClientWidth, TfrmMain::BaseClientHeight);
    QCOMPARE(window.size(), first);
    QString actions;
    QTRY_VERIFY_WITH_TIMEOUT((actions = allowedActions(&window)).contains(QLatin1String("MAXIMIZE_HORZ")), 10000);
    QVERIFY2(actions.contains(QLatin1String("_NET_WM_ACTION_RESIZE")), qPrintable(actions));

    // Resized by the window manager, as the user drags the frame.
    QVERIFY(typeOnKeyboard(
        {QStringLiteral("windowsize"), QString::number(window.winId()), QStringLiteral("800"), QStringLiteral("700")}));
    QTRY_COMPARE_WITH_TIMEOUT(window.size(), QSize(800, 700), 10000);
    auto *source = window.findChild<QWidget *>(QStringLiteral("E1"));
    auto *result = window.findChild<QWidget *>(QStringLiteral("E2"));
    auto *bar = window.findChild<QWidget *>(QStringLiteral("Bar"));
    QCOMPARE(source->width(), 478 + 800 - 528);
    QCOMPARE(source->height() + result->height(), 2 * 178 + 700 - 545);
    QCOMPARE(bar->geometry().bottom(), window.height() - 1);
    // Never smaller than the first size.
    QVERIFY(typeOnKeyboard(
        {QStringLiteral("windowsize"), QString::number(window.winId()), QStringLiteral("300"), QStringLiteral("200")}));
    QTRY_COMPARE_WITH_TIMEOUT(window.size(), first, 10000);

    const QRect area = window.screen()->availableGeometry();
    window.showMaximized();
    QTRY_VERIFY_WITH_TIMEOUT(window.isMaximized() && window.windowHandle()->frameGeometry().width() == area.width(),
                             10000);
    QTRY_COMPARE_WITH_TIMEOUT(bar->geometry().bottom(), window.height() - 1, 10000);
    QCOMPARE(result->width(), window.width() - 528 + 478);

    // Off, while maximized: the fixed window, which the window manager no
    // longer offers to maximize.
    setResizableInOptions(false);
    QTRY_VERIFY_WITH_TIMEOUT(!window.isMaximized() && window.size() == first, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!(actions = allowedActions(&window)).contains(QLatin1String("MAXIMIZE")), 10000);
    QVERIFY2(!actions.contains(QLatin1String("_NET_WM_ACTION_RESIZE")), qPrintable(actions));
    QCOMPARE(source->geometry(), QRect(8, 45, 478, 178));
    QCOMPARE(bar->geometry(), QRect(0, 545 - 22, 528, 22));
    // On again: offered again, at the size it has.
    setResizableInOptions(true);
    QTRY_VERIFY_WITH_TIMEOUT(allowedActions(&window).contains(QLatin1String("MAXIMIZE_HORZ")), 10000);
    QCOMPARE(window.size(), first);
    QVERIFY(m_main->errors.isEmpty());
}

void TestDesktop::placeKeptForTheNextStart()
{
    const QRect kept(150, 120, 700, 600);
    TfrmMain &window = startActive("[General]\r\nResizable=1\r\n[Window]\r\nLeft=150\r\nTop=120\r\nWidth=700\r\n"
                                   "Height=600\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(window.geometry(), kept, 10000);
    // Moved and resized by the window manager, then closed: the next start
    // puts it there.
    QVERIFY(typeOnKeyboard(
        {QStringLiteral("windowsize"), QString::number(window.winId()), QStringLiteral("760"), QStringLiteral("640")}));
    QTRY_COMPARE_WITH_TIMEOUT(window.size(), QSize(760, 640), 10000);
    window.setGeometry(QRect(kept.topLeft() + QPoint(40, 30), window.size()));
    QTRY_COMPARE_WITH_TIMEOUT(window.geometry().topLeft(), kept.topLeft() + QPoint(40, 30), 10000);
    const QRect moved = window.geometry();
    TfrmMain &again = closeAndStartAgain();
    QTRY_COMPARE_WITH_TIMEOUT(again.geometry(), moved, 10000);

    // Maximized: it starts maximized, and goes back to its place.
    again.showMaximized();
    QTRY_VERIFY_WITH_TIMEOUT(again.isMaximized() && again.width() > moved.width(), 10000);
    TfrmMain &third = closeAndStartAgain();
    QTRY_VERIFY_WITH_TIMEOUT(third.isMaximized() && third.width() > moved.width(), 10000);
    QVERIFY(readBytes(SettingsFileName).contains("Maximized=1\r\n"));
    third.showNormal();
    QTRY_COMPARE_WITH_TIMEOUT(third.geometry(), moved, 10000);
    QVERIFY(m_main->errors.isEmpty());
}

void TestDesktop::keptPlaceBroughtOntoTheScreen_data()
{
    QTest::addColumn<QByteArray>("window");
    QTest::addColumn<QSize>("size");
    QTest::newRow("right of and below the screen")
        << QByteArray("Left=5000\r\nTop=4000\r\nWidth=700\r\nHeight=600") << QSize(700, 600);
    QTest::newRow("left of and above the screen")
        << QByteArray("Left=-3000\r\nTop=-2000\r\nWidth=700\r\nHeight=600") << QSize(700, 600);
    QTest::newRow("title bar above the screen")
        << QByteArray("Left=100\r\nTop=0\r\nWidth=700\r\nHeight=600") << QSize(700, 600);
    QTest::newRow("larger than the screen") << QByteArray("Left=0\r\nTop=0\r\nWidth=3000\r\nHeight=2500") << QSize();
}

// A place kept on a screen that is gone, or a size a larger screen allowed:
// the window comes back whole on the screen, title bar and all.
void TestDesktop::keptPlaceBroughtOntoTheScreen()
{
    QFETCH(QByteArray, window);
    QFETCH(QSize, size);
    TfrmMain &shown = startActive("[General]\r\nResizable=1\r\n[Window]\r\n" + window + "\r\n");
    const QRect area = shown.screen()->availableGeometry();
    const auto framedOnScreen = [&] {
        const QRect frame = shown.windowHandle()->frameGeometry();
        return frame != shown.geometry() && area.contains(frame);
    };
    QTRY_VERIFY_WITH_TIMEOUT(framedOnScreen(), 10000);
    if (size.isValid())
        QCOMPARE(shown.size(), size);
    else
        QVERIFY(shown.width() > area.width() * 3 / 4 && shown.height() > area.height() * 3 / 4);
}

int main(int argc, char **argv)
{
    Application app(argc, argv);
    TestDesktop test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_desktop.moc"
