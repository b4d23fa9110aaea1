// The main window from the keyboard: shortcuts, the hints that name them, typing and the focus frame.

#include "lang/SMLFormLangRes.h"
#include "platform/Components.h"
#include "platform/Controls.h"
#include "shell/frm_Main.h"
#include "support/Files.h"
#include "support/MainWindowFixture.h"
#include "support/TestServer.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QMap>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

#include <memory>

using Reply = TestServer::Reply;
using namespace testsupport;

Q_DECLARE_METATYPE(Qt::Key)
Q_DECLARE_METATYPE(Qt::KeyboardModifiers)

// The main window driven from the keyboard: its shortcuts, the hints that name
// them, typing after a translation and the focus frame of the picture buttons.
class TestKeyboard : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainWindowFixture> m_main;
    std::unique_ptr<FileDialogRecorder> m_dialogs;

    TfrmMain &startActive()
    {
        TfrmMain &window = m_main->start();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            qFatal("the window did not become active");
        return window;
    }

private slots:
    void init()
    {
        m_main = std::make_unique<MainWindowFixture>();
        m_dialogs = std::make_unique<FileDialogRecorder>();
    }
    void cleanup()
    {
        m_main.reset();
        m_dialogs.reset();
    }

    void shortcutsPressTheirButton_data();
    void shortcutsPressTheirButton();
    void shortcutsDoTheirCommand();
    void hintsNameTheKeys_data();
    void hintsNameTheKeys();
    void hintsSurviveALanguageFile();
    void hintsReadBackExactly_data();
    void hintsReadBackExactly();
    void typingAfterATranslation();
    void keysTypedIntoTheResultPane_data();
    void keysTypedIntoTheResultPane();
    void pictureButtonsShowTheFocus();
    void pictureButtonsAreNeverNameless();
};

void TestKeyboard::shortcutsPressTheirButton_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("button"); // the button pressed; empty for none

    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers keypad = Qt::ControlModifier | Qt::KeypadModifier;
    for (const char *focus : {"E1", "E2", "rbEngToChn", "btnHelp", "btnOpen"}) {
        const QString f = QLatin1String(focus);
        QTest::addRow("Ctrl+Return in %s", focus) << f << Qt::Key_Return << ctrl << "btnTrans";
        QTest::addRow("Ctrl+Enter (keypad) in %s", focus) << f << Qt::Key_Enter << keypad << "btnTrans";
        QTest::addRow("Ctrl+O in %s", focus) << f << Qt::Key_O << ctrl << "btnOpen";
        QTest::addRow("Ctrl+S in %s", focus) << f << Qt::Key_S << ctrl << "btnSave2";
        QTest::addRow("Ctrl+Shift+S in %s", focus)
            << f << Qt::Key_S << (Qt::ControlModifier | Qt::ShiftModifier) << "btnSwap";
        QTest::addRow("F1 in %s", focus) << f << Qt::Key_F1 << none << "btnHelp";
    }
    // Keys that are no shortcut press nothing.
    QTest::newRow("Ctrl+Shift+O") << "E1" << Qt::Key_O << (Qt::ControlModifier | Qt::ShiftModifier) << "";
    QTest::newRow("Alt+S") << "E2" << Qt::Key_S << Qt::KeyboardModifiers(Qt::AltModifier) << "";
    QTest::newRow("F2") << "E1" << Qt::Key_F2 << none << "";
}

void TestKeyboard::shortcutsPressTheirButton()
{
    QFETCH(QString, focus);
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, button);

    startActive();
    QMap<QString, QSignalSpy *> spies;
    std::vector<std::unique_ptr<QSignalSpy>> owned;
    for (QAbstractButton *b : m_main->window().findChildren<QAbstractButton *>()) {
        owned.push_back(std::make_unique<QSignalSpy>(b, &QAbstractButton::clicked));
        spies.insert(b->objectName(), owned.back().get());
    }
    QWidget *target = m_main->child<QWidget>(qPrintable(focus));
    target->setFocus();
    QCOMPARE(QApplication::focusWidget(), target);

    QTest::keyClick(target, key, modifiers);
    QTest::qWait(20);
    for (auto it = spies.cbegin(); it != spies.cend(); ++it)
        QVERIFY2(it.value()->count() == (it.key() == button ? 1 : 0), qPrintable(it.key()));
    if (auto *menu = m_main->child<PopupMenu>("pmHelp"); menu->isVisible())
        menu->hide();
}

void TestKeyboard::shortcutsDoTheirCommand()
{
    TfrmMain &window = startActive();
    m_main->pane(0)->setFocus();

    // Ctrl+Shift+S swaps the panes.
    window.SetPaneText(0, "source");
    window.SetPaneText(1, "result");
    QTest::keyClick(m_main->pane(0), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(window.GetPaneText(0), QStringLiteral("result"));
    QCOMPARE(window.GetPaneText(1), QStringLiteral("source"));

    // Ctrl+S saves the result pane, not the source pane that has the focus.
    m_dialogs->answer = m_main->path("saved.txt");
    QTest::keyClick(m_main->pane(0), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(m_dialogs->shown, QStringList{"save"});
    QCOMPARE(readBytes(m_dialogs->answer), QByteArray("\xFF\xFEs\0o\0u\0r\0c\0e\0", 14));

    // Ctrl+O opens a file into the source pane, also from the result pane.
    m_dialogs->answer = m_main->path("opened.txt");
    QVERIFY(writeBytes(m_dialogs->answer, "opened"));
    m_main->pane(1)->setFocus();
    QTest::keyClick(m_main->pane(1), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(m_dialogs->shown, QStringList({"save", "open"}));
    QCOMPARE(window.GetPaneText(0), QStringLiteral("result\r\nopened"));
    QCOMPARE(window.GetPaneText(1), QStringLiteral("source"));

    // F1 drops the help menu down under the Help button.
    QTest::keyClick(m_main->pane(1), Qt::Key_F1);
    auto *menu = m_main->child<PopupMenu>("pmHelp");
    QTRY_VERIFY(menu->isVisible());
    auto *help = m_main->child<QWidget>("btnHelp");
    QCOMPARE(menu->pos(), help->mapToGlobal(QPoint(0, help->height())) + QPoint(0, 2));
    menu->hide();

    // In the source pane Ctrl+Return translates and starts no new line; Enter
    // alone still does.
    auto *translate = m_main->child<QAbstractButton>("btnTrans");
    QSignalSpy clicked(translate, &QAbstractButton::clicked);
    window.SetPaneText(0, "a");
    m_main->pane(0)->moveCursor(QTextCursor::End);
    m_main->pane(0)->setFocus();
    QTest::keyClick(m_main->pane(0), Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(m_main->pane(0)->toPlainText(), QStringLiteral("a"));
    QTest::keyClick(m_main->pane(0), Qt::Key_Return);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(m_main->pane(0)->toPlainText(), QStringLiteral("a\n"));
    QVERIFY(m_main->errors.isEmpty());
}

void TestKeyboard::hintsNameTheKeys_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("toolTip");

    QTest::newRow("Translate") << "btnTrans"
                               << "Translate"
                               << "Translate (Ctrl+Return)";
    QTest::newRow("Help") << "btnHelp"
                          << "Help"
                          << "Help (F1)";
    QTest::newRow("Open") << "btnOpen"
                          << "Open"
                          << "Open (Ctrl+O)";
    QTest::newRow("Save result") << "btnSave2"
                                 << "Save"
                                 << "Save (Ctrl+S)";
    QTest::newRow("Swap") << "btnSwap"
                          << "Swap"
                          << "Swap (Ctrl+Shift+S)";
    // The buttons without a key keep their plain hint.
    QTest::newRow("Save source") << "btnSave"
                                 << "Save"
                                 << "Save";
    QTest::newRow("Print") << "btnPrint"
                           << "Print"
                           << "Print";
}

void TestKeyboard::hintsNameTheKeys()
{
    QFETCH(QString, button);
    QFETCH(QString, hint);
    QFETCH(QString, toolTip);

    m_main->start();
    auto *b = m_main->child<QAbstractButton>(qPrintable(button));
    QCOMPARE(b->toolTip(), toolTip);
    QCOMPARE(b->property("Hint").toString(), hint);
    // A picture button's name never carries the key: the tool tip, read after
    // the name, says it.
    if (qobject_cast<SpeedButton *>(b))
        QVERIFY2(!b->accessibleName().contains(QLatin1Char('(')), qPrintable(b->accessibleName()));
}

void TestKeyboard::hintsSurviveALanguageFile()
{
    // A language file that translates the hints (through "Hint", or through Qt's
    // own "toolTip") keeps the key named after the translated text.
    QTemporaryDir program;
    QVERIFY(program.isValid());
    const QString previous = TsmlLangRes::SetProgramFolder(program.path());
    QVERIFY(writeBytes(program.filePath("lang.ini"), "[TfrmMain]\r\nbtnOpen_Hint=Mo tep\r\nbtnTrans_Hint=Dich\r\n"
                                                     "btnPrint_Hint=In\r\nbtnSwap_toolTip=Doi cho\r\n"
                                                     "btnSwap_AccessibleName=Doi cho hai o\r\n"));
    TfrmMain &window = m_main->start();
    {
        TsmlFormLangRes res(&window);
        res.SetLangFileName("lang.ini");
        res.SetAutoCreateMode(false);
        res.SetStringProperties({"Hint", "toolTip", "AccessibleName"});
        res.SetActive(true);
    }
    TsmlLangRes::SetProgramFolder(previous);
    QCOMPARE(m_main->child<QWidget>("btnOpen")->toolTip(), QStringLiteral("Mo tep (Ctrl+O)"));
    // A translated hint leaves a picture button's own name alone; the file's
    // name for it replaces that.
    QCOMPARE(m_main->child<QWidget>("btnOpen")->accessibleName(),
             QStringLiteral("Open a file into the text to translate"));
    QCOMPARE(m_main->child<QWidget>("btnSwap")->accessibleName(), QStringLiteral("Doi cho hai o"));
    QCOMPARE(m_main->child<QWidget>("btnTrans")->toolTip(), QStringLiteral("Dich (Ctrl+Return)"));
    QCOMPARE(m_main->child<QWidget>("btnPrint")->toolTip(), QStringLiteral("In"));
    QCOMPARE(m_main->child<QWidget>("btnSwap")->toolTip(), QStringLiteral("Doi cho (Ctrl+Shift+S)"));
    QCOMPARE(m_main->child<QWidget>("btnSwap")->property("Hint").toString(), QStringLiteral("Doi cho"));
    QCOMPARE(m_main->child<QWidget>("btnHelp")->toolTip(), QStringLiteral("Help (F1)"));
}

void TestKeyboard::hintsReadBackExactly_data()
{
    QTest::addColumn<QStringList>("properties");
    QTest::addColumn<bool>("brackets");
    QTest::newRow("Hint") << QStringList{"Hint"} << false;
    QTest::newRow("toolTip") << QStringList{"toolTip"} << false;
    QTest::newRow("toolTip in brackets") << QStringList{"toolTip"} << true;
    QTest::newRow("Hint and toolTip") << QStringList{"Hint", "toolTip"} << false;
}

// A language file written from the window (the texts as the buttons give them)
// and applied again leaves every hint and tool tip as it was: a tool tip that
// names its key names it once.
void TestKeyboard::hintsReadBackExactly()
{
    QFETCH(QStringList, properties);
    QFETCH(bool, brackets);
    QTemporaryDir program;
    QVERIFY(program.isValid());
    const QString previous = TsmlLangRes::SetProgramFolder(program.path());
    TfrmMain &window = m_main->start();
    QMap<QString, QPair<QString, QString>> before; // tool tip and hint of each button
    QList<QAbstractButton *> buttons = window.findChildren<QAbstractButton *>();
    buttons.removeIf([](const QAbstractButton *button) { return button->objectName().isEmpty(); });
    for (QAbstractButton *button : std::as_const(buttons))
        before.insert(button->objectName(), {button->toolTip(), button->property("Hint").toString()});
    QCOMPARE(before.value("btnTrans").first, QStringLiteral("Translate (Ctrl+Return)"));
    for (const bool write : {true, false}) {
        TsmlFormLangRes res(&window);
        res.SetLangFileName("lang.ini");
        res.SetAutoCreateMode(write);
        res.SetAddBracket(brackets);
        res.SetStringProperties(properties);
        res.SetActive(true);
    }
    TsmlLangRes::SetProgramFolder(previous);
    if (properties.contains("toolTip")) {
        const QByteArray stored = brackets ? "btnTrans_toolTip=<Translate (Ctrl+Return)>\r\n"
                                           : "btnTrans_toolTip=Translate (Ctrl+Return)\r\n";
        QVERIFY(readBytes(program.filePath("lang.ini")).contains(stored));
    }
    for (QAbstractButton *button : std::as_const(buttons)) {
        QCOMPARE(button->toolTip(), before.value(button->objectName()).first);
        QCOMPARE(button->property("Hint").toString(), before.value(button->objectName()).second);
    }
}

void TestKeyboard::typingAfterATranslation()
{
    // The whole way from the keyboard: text typed, Ctrl+Return, the result
    // pane gets the focus, and what is typed next goes on in the source pane.
    TestServer server;
    server.enqueue(Reply::text(R"([[["Xin chao","Hello"]],null,"en"])"));
    m_main->serviceUrl = server.baseUrl();
    TfrmMain &window = startActive();
    m_main->pane(0)->setFocus();
    QTest::keyClicks(m_main->pane(0), "Hello");
    QTest::keyClick(m_main->pane(0), Qt::Key_Return, Qt::ControlModifier);
    QElapsedTimer timer;
    timer.start();
    while (window.GetPaneText(1) != QStringLiteral("Xin chao") && timer.elapsed() < 10000)
        QTest::qWait(10);
    QCOMPARE(window.GetPaneText(1), QStringLiteral("Xin chao"));
    QTRY_COMPARE(QApplication::focusWidget(), m_main->pane(1));

    QTest::keyClicks(QApplication::focusWidget(), " world");
    QCOMPARE(QApplication::focusWidget(), m_main->pane(0));
    QCOMPARE(window.GetPaneText(0), QStringLiteral("Hello world"));
    QCOMPARE(window.GetPaneText(1), QStringLiteral("Xin chao"));
    QVERIFY(m_main->errors.isEmpty());
}

void TestKeyboard::keysTypedIntoTheResultPane_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("text");   // what the key event carries, as X11 gives it
    QTest::addColumn<QString>("source"); // the source pane afterwards, | the cursor; empty: the focus stays
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;

    QTest::newRow("letter") << Qt::Key_X << none << "x"
                            << "one two|x";
    QTest::newRow("capital") << Qt::Key_X << Qt::KeyboardModifiers(Qt::ShiftModifier) << "X"
                             << "one two|X";
    QTest::newRow("letter with a diacritic")
        << Qt::Key_Ecircumflex << none << QString::fromUtf8("ê") << QString::fromUtf8("one two|ê");
    QTest::newRow("digit on the keypad") << Qt::Key_5 << Qt::KeyboardModifiers(Qt::KeypadModifier) << "5"
                                         << "one two|5";
    QTest::newRow("space") << Qt::Key_Space << none << " "
                           << "one two| ";
    // Keys that type nothing keep their meaning in the result pane.
    QTest::newRow("Ctrl+A selects the result") << Qt::Key_A << ctrl << "\x01"
                                               << "";
    QTest::newRow("Ctrl+C copies the result") << Qt::Key_C << ctrl << "\x03"
                                              << "";
    QTest::newRow("arrow") << Qt::Key_Down << none << ""
                           << "";
    QTest::newRow("Backspace") << Qt::Key_Backspace << none << "\b"
                               << "";
    QTest::newRow("Delete") << Qt::Key_Delete << none << "\x7f"
                            << "";
    QTest::newRow("Alt+X") << Qt::Key_X << Qt::KeyboardModifiers(Qt::AltModifier) << "x"
                           << "";
}

void TestKeyboard::keysTypedIntoTheResultPane()
{
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, text);
    QFETCH(QString, source);

    TfrmMain &window = startActive();
    window.SetPaneText(0, "one two");
    window.SetPaneText(1, "result");
    // "two" is selected in the source pane, as for translating it alone: the
    // key is typed after it, the selection is not typed over.
    QTextCursor cursor = m_main->pane(0)->textCursor();
    cursor.setPosition(4);
    cursor.setPosition(7, QTextCursor::KeepAnchor);
    m_main->pane(0)->setTextCursor(cursor);
    m_main->pane(1)->setFocus();

    QTest::sendKeyEvent(QTest::Click, m_main->pane(1), key, text, modifiers);
    QCOMPARE(window.GetPaneText(1), QStringLiteral("result"));
    if (source.isEmpty()) {
        QCOMPARE(QApplication::focusWidget(), m_main->pane(1));
        QCOMPARE(m_main->pane(0)->toPlainText(), QStringLiteral("one two"));
        return;
    }
    QCOMPARE(QApplication::focusWidget(), m_main->pane(0));
    QCOMPARE(m_main->pane(0)->toPlainText(), QString(source).remove('|'));
    QCOMPARE(m_main->pane(0)->textCursor().position(), int(source.size()) - 1); // after what was typed
}

void TestKeyboard::pictureButtonsShowTheFocus()
{
    // With the keyboard focus, a picture button draws a frame in the
    // highlight colour; without it, none of that colour is on its edge.
    startActive();
    const QColor highlight = m_main->window().palette().color(QPalette::Highlight);
    const auto framePixels = [&](QWidget *button) {
        const QImage image = button->grab().toImage();
        const int last = image.width() - 1;
        int count = 0;
        for (int i = 1; i < last; ++i) {
            for (const QPoint at : {QPoint(i, 1), QPoint(1, i), QPoint(i, last - 1), QPoint(last - 1, i)})
                count += image.pixelColor(at) == highlight ? 1 : 0;
        }
        return count;
    };
    for (const char *name : {"btnOpen", "btnClear", "btnSwap", "btnPrint"}) {
        auto *button = m_main->child<QWidget>(name);
        m_main->pane(0)->setFocus();
        QVERIFY2(framePixels(button) == 0, name);
        button->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), button);
        QVERIFY2(framePixels(button) >= 4 * (button->width() - 6), name);
    }
}

QTEST_MAIN(TestKeyboard)
void TestKeyboard::pictureButtonsAreNeverNameless()
{
    // Without a name of its own, a picture button is called by its hint, which
    // it follows; a name given to it stays whatever the hint becomes.
    SpeedButton button;
    button.setToolTip(QStringLiteral("Open"));
    QCOMPARE(button.accessibleName(), QStringLiteral("Open"));
    button.setShortcutHint(QKeySequence(Qt::CTRL | Qt::Key_O));
    QCOMPARE(button.accessibleName(), QStringLiteral("Open"));
    button.setProperty("Hint", QStringLiteral("Mo tep"));
    QCOMPARE(button.accessibleName(), QStringLiteral("Mo tep"));
    button.setAccessibleName(QStringLiteral("Open a file"));
    button.setProperty("Hint", QStringLiteral("Open"));
    QCOMPARE(button.accessibleName(), QStringLiteral("Open a file"));
    QCOMPARE(button.toolTip(), QStringLiteral("Open (Ctrl+O)"));
}

#include "tst_keyboard.moc"
