// The Help button's menu, its links, the promotional label and the About box.

#include "platform/Application.h"
#include "platform/Components.h"
#include "platform/ErrorDisplay.h"
#include "platform/PlatformTexts.h"
#include "platform/Shell.h"
#include "settings/Params.h"
#include "settings/frm_About.h"
#include "shell/frm_Main.h"
#include "support/MainWindowFixture.h"

#include <QDate>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

using testsupport::MainWindowFixture;

// The Help button's menu, its link commands, the promotional label and the
// About box.
class TestHelp : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainWindowFixture> m_main;

    // The Help popup is looked up by object name on each call, so it always belongs to the fixture
    // that init() made for the current test.
    PopupMenu *menu() const { return m_main->child<PopupMenu>("pmHelp"); }
    // Actions are found by object name, such as "miTry", and not by caption, so a caption change
    // does not affect the link tests.
    QAction *item(const char *name) const { return menu()->findChild<QAction *>(QLatin1String(name)); }
    QPushButton *helpButton() const { return m_main->child<QPushButton>("btnHelp"); }

private slots:
    // Each test gets a new main window, so the fixture's records of opened addresses, boxes and
    // errors start empty.
    void init()
    {
        m_main = std::make_unique<MainWindowFixture>();
        m_main->start();
    }
    void cleanup() { m_main.reset(); }

    void menuItems();
    void menuOpensUnderTheButton();
    void links_data();
    void links();
    void linksWithNoProgramSaySo_data();
    void linksWithNoProgramSaySo();
    void promotionalLabel();
    void aboutBox();
    void aboutBoxSurvivesMinimize();
};

// Separators go into the list as "-", so the comparison checks where they sit as well as the
// captions. Every other item must have an icon that renders at 16x16.
void TestHelp::menuItems()
{
    QStringList shown;
    for (QAction *action : menu()->actions()) {
        shown << (action->isSeparator() ? "-" : action->text());
        if (!action->isSeparator())
            QVERIFY2(!action->icon().pixmap(16, 16).isNull(), qPrintable(action->text()));
    }
    QCOMPARE(shown, QStringList({"Options", "History", "-", "Try Morvane Translator Pro", "-", "Visit Home",
                                 "Contact Us", "-", "About"}));
}

void TestHelp::menuOpensUnderTheButton()
{
    // Two window positions show that the menu follows the button and does not open at a fixed
    // place.
    for (const QPoint &windowAt : {QPoint(10, 10), QPoint(200, 40)}) {
        m_main->window().move(windowAt);
        // The short wait lets the move take effect before the click reads the button's global
        // position.
        QTest::qWait(20);
        QTest::mouseClick(helpButton(), Qt::LeftButton);
        QTRY_VERIFY(menu()->isVisible());
        // The expected position is the button's bottom-left corner in screen coordinates, two
        // pixels lower. For a button at global (x, y) that is 23 high, this gives (x, y + 25).
        const QPoint expected = helpButton()->mapToGlobal(QPoint(0, helpButton()->height())) + QPoint(0, 2);
        // This precondition checks that the menu fits above the bottom of the available screen.
        // main() provides a 1024-high screen for it, so a menu moved upward for lack of room
        // cannot fail the position check for an unrelated reason.
        QVERIFY(expected.y() + menu()->height() <= m_main->window().screen()->availableGeometry().bottom());
        QCOMPARE(menu()->pos(), expected);
        menu()->hide();
    }
}

// Each row names an action, the exact address it must hand to the shell, and whether the window
// opens maximized. The web pages open maximized and the mail address opens normal.
void TestHelp::links_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("maximized");
    QTest::newRow("Try") << "miTry"
                         << "http://www.lexorvia.example/morvane-translator-pro.html?src=freeware" << true;
    QTest::newRow("Visit Home") << "miWebSite"
                                << "http://www.lexorvia.example/" << true;
    QTest::newRow("Contact Us") << "miContactUs"
                                << "mailto:support@lexorvia.example?subject=Question%20for%20Lexorvia" << false;
}

void TestHelp::links()
{
    QFETCH(QString, item);
    QFETCH(QString, target);
    QFETCH(bool, maximized);
    // Triggering the action skips the popup. The fixture's opened list records what the shell was
    // asked to open.
    this->item(qPrintable(item))->trigger();
    // There must be exactly one open request, with both the address and the window state matching.
    QCOMPARE(m_main->opened, (QList<QPair<QString, Shell::Window>>{
                                 {target, maximized ? Shell::Window::Maximized : Shell::Window::Normal}}));
}

void TestHelp::linksWithNoProgramSaySo_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("target");
    // How the desktop's opener ends: an exit code, or -1 for no opener at all.
    QTest::addColumn<int>("openerExit");
    // The box column says whether a message box naming the address is expected.
    QTest::addColumn<bool>("box");
    const QString home = QStringLiteral("http://www.lexorvia.example/");
    const QString mail = QStringLiteral("mailto:support@lexorvia.example?subject=Question%20for%20Lexorvia");
    // The rows with exit code 3 stand for an opener that finds no program for the address, as
    // their names say.
    QTest::newRow("Visit Home, no browser") << "miWebSite" << home << 3 << true;
    QTest::newRow("Contact Us, no mail program") << "miContactUs" << mail << 3 << true;
    QTest::newRow("Try, no opener installed")
        << "miTry"
        << "http://www.lexorvia.example/morvane-translator-pro.html?src=freeware" << -1 << true;
    QTest::newRow("Visit Home, opened") << "miWebSite" << home << 0 << false;
    // The browser's own failure (4) is the browser's to report.
    QTest::newRow("Visit Home, the browser failed") << "miWebSite" << home << 4 << false;
}

// Without a program for the address (no browser or mail program installed),
// the link says so in a box instead of failing silently; an address that
// opened says nothing.
void TestHelp::linksWithNoProgramSaySo()
{
    QFETCH(QString, item);
    QFETCH(QString, target);
    QFETCH(int, openerExit);
    QFETCH(bool, box);
    // The temporary folder becomes the whole PATH, so the fake xdg-open written there is the only
    // opener that can be found. With openerExit -1 nothing is written, so no opener exists at all.
    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    const QString called = bin.filePath(QStringLiteral("called"));
    if (openerExit >= 0) {
        QFile opener(bin.filePath(QStringLiteral("xdg-open")));
        QVERIFY(opener.open(QIODevice::WriteOnly));
        // The script writes its first argument to the called file with no trailing newline and
        // exits with the row's code. The file therefore holds exactly the address that was passed.
        opener.write(
            QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\nexit %2\n").arg(called).arg(openerExit).toUtf8());
        opener.close();
        // The owner execute bit is needed for the script to be run at all.
        opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // PATH and BROWSER are saved before the test replaces them. BROWSER is unset so that a value
    // set in the environment cannot send the address to some other program.
    const QByteArray path = qgetenv("PATH");
    const QByteArray browser = qgetenv("BROWSER");
    qputenv("PATH", bin.path().toLocal8Bit());
    qunsetenv("BROWSER");
    // The fixture's recorder is swapped for an empty sink and kept. This means the trigger is not
    // just recorded, and the recorder is put back afterwards.
    const Shell::Sink recorder = Shell::setSink({});
    this->item(qPrintable(item))->trigger();
    // PATH is restored straight after the trigger, so the test relies on the trigger having used
    // the test's PATH by the time it returns.
    qputenv("PATH", path);
    // qgetenv gives a null array for an unset variable, so BROWSER is set back only if it was set
    // before.
    if (!browser.isNull())
        qputenv("BROWSER", browser);
    Shell::setSink(recorder);

    // The test waits up to 30 s until no opener is still running, so the called file and any box
    // are final before they are checked.
    QTRY_COMPARE_WITH_TIMEOUT(Shell::openersRunning(), 0, 30000);
    if (openerExit >= 0) {
        QFile calledWith(called);
        QVERIFY(calledWith.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(calledWith.readAll()), target);
    }
    // The expected text is the NoProgram message with the address filled in.
    const QString said = Text(PlatformText::NoProgram).arg(target);
    if (box) {
        QTRY_COMPARE(m_main->boxes, (QList<QPair<QString, int>>{{said, 0}}));
        // This proves that the message template really carries the address, so the box is not just
        // a bare notice.
        QVERIFY(said.contains(target));
    } else {
        // Processing events gives any queued box a chance to appear before the test checks that
        // none did.
        QCoreApplication::processEvents();
        QCOMPARE(m_main->boxes, (QList<QPair<QString, int>>{}));
    }
}

void TestHelp::promotionalLabel()
{
    // The label must look like a link (hand cursor, underline, tooltip). A click on it must open
    // the same thing as the Try item.
    auto *label = m_main->window().findChild<QLabel *>("lbl1");
    QCOMPARE(label->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(label->toolTip(), QStringLiteral("Quick translation your content between 72 international languages."));
    QVERIFY(label->font().underline());
    QTest::mouseClick(label, Qt::LeftButton);
    item("miTry")->trigger();
    // There are two opens: one from the label click and one from the action, and they must be
    // equal in address and window state.
    QCOMPARE(m_main->opened.size(), 2);
    QCOMPARE(m_main->opened.at(0), m_main->opened.at(1)); // the same page, maximized
}

void TestHelp::aboutBox()
{
    QStringList seen;
    int boxes = 0;
    // The About box is modal, so trigger() does not return until it closes. The checks therefore
    // run from a zero-delay timer that fires inside the box's own event loop.
    auto inspect = [&] {
        auto *about = qobject_cast<TfrmAbout *>(QApplication::activeModalWidget());
        QVERIFY(about);
        ++boxes;
        seen = {about->windowTitle(), about->findChild<QLabel *>("labProduct")->text(),
                about->findChild<QLabel *>("labVer")->text(), about->findChild<QLabel *>("labCopy")->text()};
        QCOMPARE(about->size(), QSize(367, 192));
        QVERIFY(about->findChild<QLabel *>("labProduct")->font().bold());
        QTest::keyClick(about, Qt::Key_Escape); // Esc closes it
    };
    // The timer must be queued before the trigger, because trigger() blocks.
    QTimer::singleShot(0, this, inspect);
    item("miAbout")->trigger();
    // A count of 1 proves the lambda ran exactly once and that the trigger returned only after Esc
    // closed the box.
    QCOMPARE(boxes, 1);
    QCOMPARE(seen, QStringList({"About", "Lexorvia", "Ver 4.0.0 (Build 20160809)",
                                QStringLiteral("Copyright © 2016-%1 Lexorvia").arg(QDate::currentDate().year())}));
    QVERIFY(!QApplication::activeModalWidget());

    // Each command makes a fresh box; OK closes it too.
    QTimer::singleShot(0, this, [&] {
        auto *about = qobject_cast<TfrmAbout *>(QApplication::activeModalWidget());
        QVERIFY(about);
        ++boxes;
        QTest::mouseClick(about->findChild<QPushButton *>("btnOk"), Qt::LeftButton);
    });
    item("miAbout")->trigger();
    QCOMPARE(boxes, 2);
    // No TfrmAbout is left as a child of the main window, so each box is destroyed when closed
    // rather than reused.
    QVERIFY(m_main->window().findChildren<TfrmAbout *>().isEmpty());
    QVERIFY(m_main->errors.isEmpty());
}

void TestHelp::aboutBoxSurvivesMinimize()
{
    // Minimized as a window manager does it, the box stays open and comes
    // back when restored; only a close ends it.
    QStringList seen;
    // The QPointer becomes null if the box is destroyed, so the later timers return early instead
    // of touching a deleted widget.
    QPointer<TfrmAbout> about;
    QTimer::singleShot(0, this, [&] {
        about = qobject_cast<TfrmAbout *>(QApplication::activeModalWidget());
        QVERIFY(about);
        about->setWindowState(Qt::WindowMinimized);
        // If the box still exists 100 ms after being minimized, minimizing did not close it.
        QTimer::singleShot(100, this, [&] {
            if (!about)
                return;
            seen << "open while minimized";
            about->setWindowState(Qt::WindowNoState);
            about->show();
            // 50 ms after the restore, the box must be visible and again the active modal widget.
            QTimer::singleShot(50, this, [&] {
                if (!about)
                    return;
                if (about->isVisible() && QApplication::activeModalWidget() == about)
                    seen << "back";
                // Esc ends the modal loop, which lets the trigger call below return.
                QTest::keyClick(about, Qt::Key_Escape);
            });
        });
    });
    item("miAbout")->trigger();
    // Both steps must have happened, and in this order; a box closed early would leave the list
    // short.
    QCOMPARE(seen, QStringList({"open while minimized", "back"}));
    QVERIFY(!QApplication::activeModalWidget());
}

int main(int argc, char **argv)
{
    // A screen tall enough for the menu to open below the Help button.
    QTemporaryDir config;
    // The screen file must exist and QT_QPA_PLATFORM must be set before the Application is built,
    // because the offscreen platform reads them when the application starts.
    const QString screens = config.filePath("screens.json");
    QFile file(screens);
    file.open(QIODevice::WriteOnly);
    // The file describes one 1280x1024 screen at the origin, at 96 dpi with a device pixel ratio
    // of 1.
    file.write(R"({"screens": [{"name": "tall", "x": 0, "y": 0, "width": 1280, "height": 1024,
                   "logicalDpiX": 96, "logicalDpiY": 96, "dpr": 1}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screens.toLocal8Bit());
    Application app(argc, argv);
    // The test object is built after the application, because the tests create widgets.
    TestHelp test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_help.moc"
