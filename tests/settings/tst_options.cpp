// The Options dialog as the user drives it, what it stores, and what the window does after it.

#include "lang/SMLLangRes.h"
#include "platform/Application.h"
#include "platform/Components.h"
#include "platform/ErrorDisplay.h"
#include "settings/Params.h"
#include "settings/frm_Options.h"
#include "shell/frm_Main.h"
#include "support/Files.h"
#include "support/MainWindowFixture.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using namespace testsupport;

// The Options dialog as the user drives it from the help menu, and what the
// main window does after it.
class TestOptions : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainWindowFixture> m_main;

    // Opens the dialog from the help menu and lets `drive` work in it while
    // it is shown; returns once the dialog has closed.
    void withDialog(const std::function<void(TfrmOptions &)> &drive)
    {
        // Set only after a modal Options dialog has been found, so the check after trigger fails
        // if the timer fired with no such dialog open.
        bool driven = false;
        // A zero timer runs on the next turn of the event loop, which here is the dialog's own
        // modal loop started by trigger below. A failing QVERIFY in this lambda returns from the
        // lambda alone, and the failure is still recorded for the test.
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<TfrmOptions *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            driven = true;
            drive(*dialog);
            // Skipped when the driver already closed the dialog through ok() or close(), so no
            // second close is sent. Otherwise the close box ends the modal loop and lets trigger
            // return.
            if (dialog->isVisible() && QApplication::activeModalWidget() == dialog)
                dialog->close(); // the close box, when the test left it open
        });
        // The whole dialog run happens inside this call: the timer above does the work, and the
        // check after it relies on the lambda having run before trigger returns.
        m_main->window().findChild<PopupMenu *>("pmHelp")->findChild<QAction *>("miOptions")->trigger();
        QVERIFY(driven);
    }

    // Looks a control up by object name anywhere under the dialog. qFatal ends the whole test
    // program, so a renamed control stops the run rather than handing a null pointer to later
    // steps.
    template <typename T>
    static T *in(TfrmOptions &dialog, const char *name)
    {
        T *found = dialog.findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }
    // A real left click on the OK button, so the dialog's own click handling, checks and saving
    // run as they would for a user.
    static void ok(TfrmOptions &dialog) { QTest::mouseClick(in<QPushButton>(dialog, "btnOk"), Qt::LeftButton); }
    // Raw bytes of whatever file SettingsFileName names at call time; unwritableSettings points
    // that name elsewhere during its run.
    QByteArray file() const { return readBytes(SettingsFileName); }

private slots:
    void init()
    {
        // A fresh fixture for each test, so settings, errors and the window never carry over.
        // languageFile uses its folder before calling start, which works because init has already
        // run.
        m_main = std::make_unique<MainWindowFixture>();
        // Points the language resources at the fixture's folder, where languageFile and
        // hugeLanguageFileIsNotApplied place English.ini.
        TsmlLangRes::SetProgramFolder(m_main->folder());
    }
    void cleanup()
    {
        // The fixture goes first and the folder is cleared after it, undoing init in reverse
        // order.
        m_main.reset();
        TsmlLangRes::SetProgramFolder(QString());
    }

    void opensAsStored();
    void saveWritesNineKeysInOrder();
    void dictionary();
    void autoDirection();
    void resizable();
    void pastedLineBreaksAreDropped();
    void requiredProxyFields_data();
    void requiredProxyFields();
    void defaultThenOk();
    void switchToNoProxyKeepsTexts();
    void noProxyKeepsStoredValues();
    void closeBoxSavesLikeOk();
    void unwritableSettings();
    void windowReloadsAfterwards();
    void languageFile();
    void stringsReadBackAsTyped_data();
    void stringsReadBackAsTyped();
    void editsTakeWhatReadsBack_data();
    void editsTakeWhatReadsBack();
    void passwordLeavesFileOwnerOnly_data();
    void passwordLeavesFileOwnerOnly();
    void hugeSettingsFileIsLeftAlone();
    void hugeLanguageFileIsNotApplied();
    void minimizeKeepsItOpen();
    void framePlacement_data();
    void framePlacement();
    void opensCentredOnTheWindow();
};

void TestOptions::opensAsStored()
{
    // NoProxy=0 selects the manual proxy button, and the stored address and port fill its edits,
    // which are then writable.
    m_main->start("[General]\r\nAutoPaste=1\r\nAutoCopy=0\r\n[Connection]\r\nNoProxy=0\r\nAddress=proxy.lan\r\n"
                  "Port=3128\r\nUserName=me\r\nPassword=pw\r\n");
    withDialog([](TfrmOptions &d) {
        QCOMPARE(d.windowTitle(), QStringLiteral("Options"));
        // Client size, without the window manager's frame; opensCentredOnTheWindow expects the
        // same size.
        QCOMPARE(d.size(), QSize(457, 329));
        QCOMPARE(in<QTabWidget>(d, "PageControl1")->currentIndex(), 0);
        QVERIFY(in<QCheckBox>(d, "chkAutoPaste")->isChecked());
        QVERIFY(!in<QCheckBox>(d, "chkAutoCopy")->isChecked());
        QVERIFY(in<QGroupBox>(d, "rgLang")->isVisibleTo(&d));
        QVERIFY(in<QRadioButton>(d, "rbManuallyProxy")->isChecked());
        QCOMPARE(in<QLineEdit>(d, "edtAddress")->text(), QStringLiteral("proxy.lan"));
        QCOMPARE(in<QLineEdit>(d, "edtPort")->text(), QStringLiteral("3128"));
        QCOMPARE(in<QLineEdit>(d, "edtPassword")->echoMode(), QLineEdit::Password);
        QVERIFY(!in<QLineEdit>(d, "edtAddress")->isReadOnly());
        QCOMPARE(in<QGroupBox>(d, "rgProxySettings")->geometry(), QRect(10, 7, 407, 178));
        QCOMPARE(in<QPushButton>(d, "btnOk")->geometry(), QRect(365, 292, 75, 25));
        // Neither Enter nor Esc alone closes it.
        QTest::keyClick(&d, Qt::Key_Escape);
        // The Escape above left it open; only the OK click below hides it.
        QVERIFY(d.isVisible());
        ok(d);
        QVERIFY(!d.isVisible());
    });
}

void TestOptions::saveWritesNineKeysInOrder()
{
    // Translator=7 comes back as 0 below, while Direction keeps 1. Keys already in the file keep
    // their place, and missing ones follow in the dialog's own order.
    m_main->start("[General]\r\nTranslator=7\r\nDirection=1\r\n");
    withDialog([](TfrmOptions &d) {
        QTest::mouseClick(in<QCheckBox>(d, "chkAutoCopy"), Qt::LeftButton);
        ok(d);
    });
    // General ends with eight keys, Connection with five and History with one, each section added
    // after the ones the file already had.
    QCOMPARE(file(), QByteArray("[General]\r\nTranslator=0\r\nDirection=1\r\nAutoPaste=0\r\nAutoCopy=1\r\n"
                                "DisplayLanguage=\r\nAutoDirection=0\r\nResizable=0\r\nDictionary=0\r\n[Connection]\r\n"
                                "NoProxy=1\r\n"
                                "Address=\r\n"
                                "Port=\r\nUserName=\r\nPassword=\r\n[History]\r\nKeep=1\r\n"));
    // A successful save reports nothing through the error display.
    QVERIFY(m_main->errors.isEmpty());
}

void TestOptions::dictionary()
{
    m_main->start("[General]\r\nDictionary=1\r\n");
    // Read when the window starts, before the dialog exists.
    QVERIFY(Settings.Dictionary);
    withDialog([](TfrmOptions &d) {
        auto *check = in<QCheckBox>(d, "chkDictionary");
        QCOMPARE(check->text(), QStringLiteral("Show dictionary entries for words and short phrases"));
        QVERIFY(check->isChecked());
        QVERIFY(check->isVisibleTo(&d));
        // Below the history's switch, next after it in the keyboard order; the
        // language group below it.
        QCOMPARE(check->parentWidget()->objectName(), QStringLiteral("tsGeneral"));
        QCOMPARE(check->geometry(), QRect(10, 127, 407, 17));
        // The keyboard order runs from the history switch straight to this one.
        QCOMPARE(in<QCheckBox>(d, "chkHistory")->nextInFocusChain(), check);
        QVERIFY(in<QGroupBox>(d, "rgLang")->geometry().top() > check->geometry().bottom());
        // The language group, placed under this switch, must still lie wholly inside the current
        // page's rectangle.
        QVERIFY(in<QTabWidget>(d, "PageControl1")
                    ->currentWidget()
                    ->rect()
                    .contains(in<QGroupBox>(d, "rgLang")->geometry()));
        QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(8, 8)); // on its box
        ok(d);
    });
    QVERIFY(file().contains("Dictionary=0\r\n"));
    QVERIFY(!Settings.Dictionary); // reloaded by the window
    withDialog([](TfrmOptions &d) {
        QVERIFY(!in<QCheckBox>(d, "chkDictionary")->isChecked());
        QTest::mouseClick(in<QCheckBox>(d, "chkDictionary"), Qt::LeftButton, {}, QPoint(8, 8));
        ok(d);
    });
    QVERIFY(file().contains("Dictionary=1\r\n"));
    QVERIFY(Settings.Dictionary);
    // Default clears it.
    withDialog([](TfrmOptions &d) {
        // Default clears the switch before OK, so the saved 0 comes from Default and not from the
        // stored 1.
        QTest::mouseClick(in<QPushButton>(d, "btnDefault"), Qt::LeftButton);
        QVERIFY(!in<QCheckBox>(d, "chkDictionary")->isChecked());
        ok(d);
    });
    QVERIFY(!Settings.Dictionary);
}

void TestOptions::autoDirection()
{
    // A stored 1 means the switch opens checked, and one click turns it off.
    m_main->start("[General]\r\nAutoDirection=1\r\n");
    QVERIFY(Settings.AutoDirection);
    withDialog([](TfrmOptions &d) {
        auto *check = in<QCheckBox>(d, "chkAutoDirection");
        QCOMPARE(check->text(), QStringLiteral("Choose the direction from the text"));
        QVERIFY(check->isChecked());
        QVERIFY(check->isVisibleTo(&d));
        // Below the two clipboard switches, which stay where they were.
        QCOMPARE(check->parentWidget()->objectName(), QStringLiteral("tsGeneral"));
        // The switches are 23 pixels apart: y 12 and 35 for the clipboard switches, then 58 here.
        QCOMPARE(check->geometry(), QRect(10, 58, 407, 17));
        QCOMPARE(in<QCheckBox>(d, "chkAutoPaste")->geometry(), QRect(10, 12, 407, 17));
        QCOMPARE(in<QCheckBox>(d, "chkAutoCopy")->geometry(), QRect(10, 35, 407, 17));
        QCOMPARE(in<QCheckBox>(d, "chkAutoCopy")->nextInFocusChain(), check);
        QTest::mouseClick(check, Qt::LeftButton);
        ok(d);
    });
    // The window reloads the file after the dialog closes, so Settings matches what was written as
    // soon as withDialog returns.
    QVERIFY(file().contains("AutoDirection=0\r\n"));
    QVERIFY(!Settings.AutoDirection); // reloaded by the window
    withDialog([](TfrmOptions &d) {
        QVERIFY(!in<QCheckBox>(d, "chkAutoDirection")->isChecked());
        QTest::mouseClick(in<QCheckBox>(d, "chkAutoDirection"), Qt::LeftButton);
        ok(d);
    });
    QVERIFY(file().contains("AutoDirection=1\r\n"));
    QVERIFY(Settings.AutoDirection);
}

void TestOptions::resizable()
{
    // Stored 1, so the switch opens checked and the click below clears it.
    m_main->start("[General]\r\nResizable=1\r\n");
    QVERIFY(Settings.Resizable);
    withDialog([](TfrmOptions &d) {
        auto *check = in<QCheckBox>(d, "chkResizable");
        QCOMPARE(check->text(), QStringLiteral("Let the window be resized"));
        QVERIFY(check->isChecked());
        QVERIFY(check->isVisibleTo(&d));
        // Below the direction switch, next after it in the keyboard order.
        QCOMPARE(check->parentWidget()->objectName(), QStringLiteral("tsGeneral"));
        // 81 is 58 + 23, the same step as between the switches above it.
        QCOMPARE(check->geometry(), QRect(10, 81, 407, 17));
        QCOMPARE(in<QCheckBox>(d, "chkAutoDirection")->nextInFocusChain(), check);
        QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(8, 8)); // on its box
        ok(d);
    });
    QVERIFY(file().contains("Resizable=0\r\n"));
    QVERIFY(!Settings.Resizable); // reloaded by the window
    withDialog([](TfrmOptions &d) {
        QVERIFY(!in<QCheckBox>(d, "chkResizable")->isChecked());
        QTest::mouseClick(in<QCheckBox>(d, "chkResizable"), Qt::LeftButton, {}, QPoint(8, 8));
        ok(d);
    });
    QVERIFY(file().contains("Resizable=1\r\n"));
    QVERIFY(Settings.Resizable);
}

void TestOptions::pastedLineBreaksAreDropped()
{
    // A password copied with its line end, an address pasted with a second
    // line: the edits keep one line, and the file one line per key.
    m_main->start("[Connection]\r\nNoProxy=0\r\nAddress=a\r\nPort=1\r\n");
    withDialog([](TfrmOptions &d) {
        // Page 1 is the connection page, where the proxy edits are.
        in<QTabWidget>(d, "PageControl1")->setCurrentIndex(1);
        // Replaces the edit's whole text through the edit's own paste, and returns what the edit
        // then holds.
        auto paste = [&d](const char *name, const QString &text) {
            QLineEdit *line = in<QLineEdit>(d, name);
            QApplication::clipboard()->setText(text);
            line->setFocus();
            line->selectAll();
            line->paste();
            return line->text();
        };
        // Breaks are removed, not turned into blanks, so "Port=9999" joins the address and never
        // becomes a key line of its own.
        QCOMPARE(paste("edtAddress", "proxy.lan\r\nPort=9999"), QStringLiteral("proxy.lanPort=9999"));
        QCOMPARE(paste("edtPort", "3128\n"), QStringLiteral("3128"));
        // A lone CR inside the text and an LF at its end are both dropped.
        QCOMPARE(paste("edtPassword", "pa\rss\n"), QStringLiteral("pass"));
        // The text around a pasted break stays, the cursor after the paste.
        QLineEdit *user = in<QLineEdit>(d, "edtUserName");
        user->setText("meyou");
        user->setCursorPosition(2);
        QApplication::clipboard()->setText("\nand\r\n");
        user->paste();
        // "and" goes in at position 2, between "me" and "you", and the cursor ends at 2 + 3 = 5.
        QCOMPARE(user->text(), QStringLiteral("meandyou"));
        QCOMPARE(user->cursorPosition(), 5);
        ok(d);
    });
    // The Connection section the file started with stays first; General and History follow it,
    // appended.
    QCOMPARE(file(), QByteArray("[Connection]\r\nNoProxy=0\r\nAddress=proxy.lanPort=9999\r\nPort=3128\r\n"
                                "UserName=meandyou\r\nPassword=pass\r\n[General]\r\nTranslator=0\r\n"
                                "AutoPaste=0\r\nAutoCopy=0\r\nDisplayLanguage=\r\nAutoDirection=0\r\nResizable=0\r\n"
                                "Dictionary=0\r\n[History]\r\nKeep=1\r\n"));
    QVERIFY(m_main->errors.isEmpty());
}

void TestOptions::requiredProxyFields_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("focused"); // "" when the dialog closes
    // The first empty field gets the focus, the address before the port.
    QTest::newRow("empty address") << ""
                                   << "8080"
                                   << "edtAddress";
    QTest::newRow("empty port") << "proxy"
                                << ""
                                << "edtPort";
    QTest::newRow("both empty") << ""
                                << ""
                                << "edtAddress";
    // Three blanks count as filled, and a port that is no number is not checked here; only an
    // empty field keeps the dialog open.
    QTest::newRow("three blanks pass") << "   "
                                       << "x"
                                       << "";
}

void TestOptions::requiredProxyFields()
{
    QFETCH(QString, address);
    QFETCH(QString, port);
    QFETCH(QString, focused);
    // With an empty settings file the dialog starts with no proxy, so manual proxy has to be
    // clicked first.
    m_main->start(QByteArray());
    bool stayedOpen = false;
    QString focus;
    int page = -1;
    withDialog([&](TfrmOptions &d) {
        QTest::mouseClick(in<QRadioButton>(d, "rbManuallyProxy"), Qt::LeftButton);
        in<QLineEdit>(d, "edtAddress")->setText(address);
        in<QLineEdit>(d, "edtPort")->setText(port);
        // The General page is showing when OK is pressed, so a later page index of 1 can only come
        // from the dialog's check.
        in<QTabWidget>(d, "PageControl1")->setCurrentIndex(0);
        ok(d);
        stayedOpen = d.isVisible();
        page = in<QTabWidget>(d, "PageControl1")->currentIndex();
        // Name of the focused control, or empty when nothing has focus.
        focus = d.focusWidget() ? d.focusWidget()->objectName() : QString();
        if (stayedOpen) { // leave properly
            // Going back to no proxy drops the required fields, so the next OK closes the dialog.
            QTest::mouseClick(in<QRadioButton>(d, "rbNoProxy"), Qt::LeftButton);
            QVERIFY(!QFile::exists(SettingsFileName)); // nothing written yet
            ok(d);
        }
    });
    // Rows that name a control to focus are exactly the ones that must stay open.
    QCOMPARE(stayedOpen, !focused.isEmpty());
    if (stayedOpen) {
        QCOMPARE(page, 1);
        QCOMPARE(focus, focused);
    } else {
        QVERIFY(file().contains("Address=\"   \"\r\n")); // quoted, so that it reads back as typed
    }
}

void TestOptions::defaultThenOk()
{
    // Every General and Connection value differs from its default, and history is off.
    m_main->start("[General]\r\nAutoPaste=1\r\nAutoCopy=1\r\nDisplayLanguage=English\r\nAutoDirection=1\r\n"
                  "Resizable=1\r\n[Connection]\r\nNoProxy=0\r\nAddress=a\r\nPort=1\r\nUserName=u\r\nPassword=p\r\n"
                  "[History]\r\nKeep=0\r\n");
    withDialog([](TfrmOptions &d) {
        QVERIFY(!in<QCheckBox>(d, "chkHistory")->isChecked());
        // Default makes the proxy edits read-only, as no proxy does, and ticks the history switch
        // that was clear before.
        QTest::mouseClick(in<QPushButton>(d, "btnDefault"), Qt::LeftButton);
        QVERIFY(in<QLineEdit>(d, "edtAddress")->isReadOnly());
        // After Default: the switches are off, NoProxy=1 keeps the address, port, user and
        // password, and Keep=1. Translator and Dictionary were absent before, so they are appended
        // at the end of General.
        ok(d);
    });
    // Default chooses English, so that the next start stays English.
    QCOMPARE(file(),
             QByteArray("[General]\r\nAutoPaste=0\r\nAutoCopy=0\r\nDisplayLanguage=English\r\nAutoDirection=0\r\n"
                        "Resizable=0\r\nTranslator=0\r\nDictionary=0\r\n[Connection]\r\nNoProxy=1\r\nAddress=a\r\nPort="
                        "1\r\nUserName=u\r\nPassword=p\r\n[History]\r\nKeep=1\r\n"));
}

void TestOptions::switchToNoProxyKeepsTexts()
{
    m_main->start("[Connection]\r\nNoProxy=0\r\nAddress=proxy\r\nPort=80\r\n");
    withDialog([](TfrmOptions &d) {
        QTest::mouseClick(in<QRadioButton>(d, "rbNoProxy"), Qt::LeftButton);
        // Read-only rather than cleared: the text stays, and is saved next to NoProxy=1.
        QVERIFY(in<QLineEdit>(d, "edtPort")->isReadOnly());
        QCOMPARE(in<QLineEdit>(d, "edtPort")->text(), QStringLiteral("80"));
        ok(d);
    });
    QVERIFY(file().contains("NoProxy=1\r\nAddress=proxy\r\nPort=80\r\n"));
}

void TestOptions::noProxyKeepsStoredValues()
{
    // Merely opening and closing the dialog keeps the stored proxy.
    m_main->start("[Connection]\r\nNoProxy=1\r\nAddress=proxy.lan\r\nPort=3128\r\nUserName=me\r\nPassword=pw\r\n");
    withDialog([](TfrmOptions &d) {
        QCOMPARE(in<QLineEdit>(d, "edtAddress")->text(), QStringLiteral("proxy.lan"));
        // Under no proxy each of the four edits is read-only yet still enabled.
        for (const char *name : {"edtAddress", "edtPort", "edtUserName", "edtPassword"}) {
            QVERIFY(in<QLineEdit>(d, name)->isReadOnly());
            QVERIFY(in<QLineEdit>(d, name)->isEnabled());
        }
        ok(d);
    });
    // All four stored values are written back unchanged.
    QVERIFY(file().contains("NoProxy=1\r\nAddress=proxy.lan\r\nPort=3128\r\nUserName=me\r\nPassword=pw\r\n"));
}

void TestOptions::closeBoxSavesLikeOk()
{
    m_main->start(QByteArray());
    withDialog([](TfrmOptions &d) {
        QTest::mouseClick(in<QCheckBox>(d, "chkAutoPaste"), Qt::LeftButton);
        // The close box, with no OK click, still writes the change.
        d.close();
    });
    QVERIFY(file().contains("AutoPaste=1\r\n"));
    QVERIFY(Settings.AutoPaste); // reloaded by the window
}

void TestOptions::unwritableSettings()
{
    m_main->start(QByteArray());
    // A plain file named "plain" sits where the settings path below needs a folder, so writing
    // there fails.
    writeBytes(m_main->path("plain"), "x");
    // The global name is redirected after start, so only the save is aimed at the impossible path.
    SettingsFileName = m_main->path("plain/Zudadir2Evidivezav.ini");
    bool stayedOpen = false;
    withDialog([&](TfrmOptions &d) {
        ok(d);
        // Still shown after ok(), because the save failed.
        stayedOpen = d.isVisible();
        // The way out: the close box, after the failure, closes without saving.
        d.close();
        QVERIFY(!d.isVisible());
    });
    QVERIFY(stayedOpen);
    // Exactly one error, naming the path that could not be written.
    QCOMPARE(m_main->errors, QStringList{"Unable to write to " + SettingsFileName});
    // The file in the way is left as it was.
    QCOMPARE(readBytes(m_main->path("plain")), QByteArray("x"));
}

void TestOptions::windowReloadsAfterwards()
{
    m_main->start(QByteArray());
    withDialog([](TfrmOptions &d) {
        // Settings start with no proxy, so manual proxy is chosen to make the edits writable.
        QTest::mouseClick(in<QRadioButton>(d, "rbManuallyProxy"), Qt::LeftButton);
        in<QLineEdit>(d, "edtAddress")->setText("proxy.lan");
        in<QLineEdit>(d, "edtPort")->setText("8080");
        in<QLineEdit>(d, "edtUserName")->setText("me");
        QTest::mouseClick(in<QCheckBox>(d, "chkAutoCopy"), Qt::LeftButton);
        ok(d);
    });
    // The window reloads and hands the proxy values to its HTTP client; the port text "8080"
    // arrives as the number 8080.
    QVERIFY(Settings.AutoCopy);
    QVERIFY(!Settings.NoProxy);
    QCOMPARE(m_main->window().HTTP().settings().proxyServer, QStringLiteral("proxy.lan"));
    QCOMPARE(m_main->window().HTTP().settings().proxyPort, 8080);
    QCOMPARE(m_main->window().HTTP().settings().proxyUserName, QStringLiteral("me"));

    // A port that is no number is saved as typed and reported by the window.
    withDialog([](TfrmOptions &d) {
        // The dialog saves this text unchecked; the error comes from the window when it reads the
        // port back as a number.
        in<QLineEdit>(d, "edtPort")->setText("80a");
        ok(d);
    });
    QCOMPARE(m_main->errors, QStringList{"'80a' is not a valid integer value"});
    QVERIFY(file().contains("Port=80a\r\n"));
    // After reporting the bad port, the program still has a top-level window, and no Options
    // dialog is left among the window's children.
    QVERIFY(QApplication::topLevelWidgets().size() >= 1);
    QVERIFY(m_main->window().findChildren<TfrmOptions *>().isEmpty());
}

void TestOptions::languageFile()
{
    // Captions are keyed by control name plus _Caption under the dialog's class name. They are
    // written before start, into the folder that init gave the language resources.
    writeBytes(m_main->path("English.ini"),
               "[TfrmOptions]\r\nfrmOptions_Caption=Tuy chon\r\ntsGeneral_Caption=Chung\r\n"
               "tsConnection_Caption=<Ket noi>\r\nchkAutoCopy_Caption=Tu dong sao chep\r\n"
               "chkAutoDirection_Caption=Chon chieu dich theo van ban\r\n"
               "labAddress_Caption=Dia chi cua may chu :\r\nbtnOk_Caption=&Dong y\r\nbtnDefault_Caption=\r\n"
               "strInfomation=Thong tin\r\n");
    m_main->start(QByteArray());
    const QByteArray before = readBytes(m_main->path("English.ini"));
    withDialog([](TfrmOptions &d) {
        QCOMPARE(d.windowTitle(), QStringLiteral("Options")); // the title is not translated
        auto *pages = in<QTabWidget>(d, "PageControl1");
        QCOMPARE(pages->tabText(0), QStringLiteral("Chung"));
        // The angle brackets in the file's caption do not show in the tab text.
        QCOMPARE(pages->tabText(1), QStringLiteral("Ket noi"));
        QCOMPARE(in<QCheckBox>(d, "chkAutoCopy")->text(), QStringLiteral("Tu dong sao chep"));
        // The file has no key for this switch, so its built-in text stays.
        QCOMPARE(in<QCheckBox>(d, "chkAutoPaste")->text(),
                 QStringLiteral("Auto paste from clipboard in source language."));
        QCOMPARE(in<QCheckBox>(d, "chkAutoDirection")->text(), QStringLiteral("Chon chieu dich theo van ban"));
        QCOMPARE(in<QPushButton>(d, "btnOk")->text(), QStringLiteral("&Dong y"));
        // An empty caption in the file keeps the built-in one.
        QCOMPARE(in<QPushButton>(d, "btnDefault")->text(), QStringLiteral("Default"));
        // A right-aligned label keeps its right edge with a longer text.
        auto *address = in<QLabel>(d, "labAddress");
        QCOMPARE(address->text(), QStringLiteral("Dia chi cua may chu :"));
        // Width equals the size hint, so the label grew to fit the longer text.
        QCOMPARE(address->width(), address->sizeHint().width());
        ok(d);
    });
    QCOMPARE(readBytes(m_main->path("English.ini")), before); // nothing written
}

void TestOptions::stringsReadBackAsTyped_data()
{
    QTest::addColumn<QString>("field"); // the control, and the key of the same name
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("stored"); // the key's line in the file

    // Each control is paired with the key it saves to; the loops below cross these five with the
    // eleven values, giving 55 rows.
    const QList<std::pair<const char *, const char *>> keys = {
        {"cmbLang", "DisplayLanguage"}, {"edtAddress", "Address"},   {"edtPort", "Port"},
        {"edtUserName", "UserName"},    {"edtPassword", "Password"},
    };
    // Pairs of typed text and its form after '=' in the file. Quotes are added when the text has a
    // leading or trailing blank or tab, or starts and ends with the same quote mark, so 'single'
    // is stored as "'single'". A lone quote, a quote at one end only, or an inner blank leave the
    // text bare.
    const QList<std::pair<QString, QByteArray>> values = {
        {"pw", "pw"},
        {"\"pw\" ", "\"\"pw\" \""},
        {" lead", "\" lead\""},
        {"trail\t", "\"trail\t\""},
        {"\"quoted\"", "\"\"quoted\"\""},
        {"'single'", "\"'single'\""},
        {"\"\"", "\"\"\"\""},
        {"\"", "\""},
        {"a\"b\"", "a\"b\""},
        {"\"mixed'", "\"mixed'"},
        {"x y", "x y"},
    };
    // Row names join key and typed text, such as "Port  lead"; the stored column holds the whole
    // line, such as Port=" lead".
    for (const auto &[control, key] : keys) {
        for (const auto &[typed, stored] : values)
            QTest::addRow("%s %s", key, qPrintable(typed)) << control << typed << (key + ('=' + stored));
    }
}

void TestOptions::stringsReadBackAsTyped()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QByteArray, stored);
    m_main->start(QByteArray());
    withDialog([&](TfrmOptions &d) {
        // The language list only holds its own entries, so the typed text is added as the last
        // item and chosen.
        if (field == "cmbLang") {
            auto *list = in<QComboBox>(d, "cmbLang");
            list->addItem(typed);
            list->setCurrentIndex(list->count() - 1);
        } else {
            in<QLineEdit>(d, qPrintable(field))->setText(typed);
        }
        ok(d);
    });
    // CRLF on both sides makes the match a whole line rather than part of another; on failure the
    // file's text is printed.
    QVERIFY2(file().contains("\r\n" + stored + "\r\n"), file().constData());
    // Values the window loaded from the file after the dialog closed; each must equal the typed
    // text, quotes and blanks included.
    const QMap<QString, QString> loaded = {
        {"cmbLang", Settings.DisplayLanguage}, {"edtAddress", Settings.Address},   {"edtPort", Settings.Port},
        {"edtUserName", Settings.UserName},    {"edtPassword", Settings.Password},
    };
    QCOMPARE(loaded.value(field), typed);
}

void TestOptions::editsTakeWhatReadsBack_data()
{
    QTest::addColumn<QString>("field"); // the edit, and the key of the same name
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("kept"); // what the edit holds, and what reads back

    // The settings file gives back at most 2047 characters of a value.
    const QString most(2047, u'7');
    // Pasted text and what is kept. 3000 sevens keep the first 2047. A blank, 2045 sevens and a
    // blank make 2047, written as 2049 with the quotes, and are kept whole. 2046 sevens plus a
    // character of two UTF-16 units would end at 2048, so that character is dropped and 2046
    // remain.
    const QList<std::pair<QString, QString>> values = {
        {QString(3000, u'7'), most},
        {most, most},
        // Written in quotes, which do not count.
        {u' ' + QString(2045, u'7') + u' ', u' ' + QString(2045, u'7') + u' '},
        // A character of two code units that would end one past the limit
        // is not taken by halves.
        {QString(2046, u'7') + QString::fromUcs4(U"\U0001F600"), QString(2046, u'7')},
    };
    // Only the four connection edits; the language list takes no paste.
    for (const char *field : {"edtAddress", "edtPort", "edtUserName", "edtPassword"}) {
        for (const auto &[pasted, kept] : values) {
            QTest::addRow("%s, %d characters%s", field, int(pasted.size()), pasted.startsWith(u' ') ? " in blanks" : "")
                << field << pasted << kept;
        }
    }
}

// A text longer than what the settings file reads back is not taken in
// whole, and so never cut off unseen when the file is read again.
void TestOptions::editsTakeWhatReadsBack()
{
    QFETCH(QString, field);
    QFETCH(QString, pasted);
    QFETCH(QString, kept);
    // Manual proxy, so the edits are writable and accept the paste.
    m_main->start("[Connection]\r\nNoProxy=0\r\nAddress=a\r\nPort=1\r\n");
    withDialog([&](TfrmOptions &d) {
        in<QTabWidget>(d, "PageControl1")->setCurrentIndex(1);
        QLineEdit *line = in<QLineEdit>(d, qPrintable(field));
        QApplication::clipboard()->setText(pasted);
        line->setFocus();
        line->selectAll();
        line->paste();
        // The cut happens as the edit takes the paste, before anything is saved.
        QCOMPARE(line->text(), kept);
        ok(d);
    });
    const QMap<QString, QString> loaded = {
        {"edtAddress", Settings.Address},
        {"edtPort", Settings.Port},
        {"edtUserName", Settings.UserName},
        {"edtPassword", Settings.Password},
    };
    // The value read back after the save matches the edit, so nothing was lost on the way through
    // the file.
    QCOMPARE(loaded.value(field), kept);
}

void TestOptions::passwordLeavesFileOwnerOnly_data()
{
    QTest::addColumn<QString>("password");
    // The permission bits the settings file must have after the save.
    QTest::addColumn<unsigned>("mode");
    // 0600 allows only the owner to read and write; with no password the hand-set 0644 stays.
    QTest::newRow("password") << "Pa55-Secret" << 0600u;
    QTest::newRow("no password") << "" << 0644u;
}

void TestOptions::passwordLeavesFileOwnerOnly()
{
    // A settings file made by hand, readable by everyone.
    QFETCH(QString, password);
    QFETCH(unsigned, mode);
    // start writes the file; the chmod below then opens it to everyone, so any tighter mode
    // afterwards must come from the save.
    m_main->start("[Connection]\r\nServiceUrl=http://127.0.0.1:8080\r\n");
    QVERIFY(::chmod(QFile::encodeName(SettingsFileName).constData(), 0644) == 0);
    withDialog([&](TfrmOptions &d) {
        in<QLineEdit>(d, "edtPassword")->setText(password);
        ok(d);
    });
    // The password is written into the file as typed.
    QVERIFY(file().contains("Password=" + password.toUtf8() + "\r\n"));
    struct stat st = {};
    QCOMPARE(::stat(QFile::encodeName(SettingsFileName).constData(), &st), 0);
    // Only the permission bits are compared; the file-type bits are masked off.
    QCOMPARE(unsigned(st.st_mode & 0777), mode);
}

void TestOptions::hugeSettingsFileIsLeftAlone()
{
    // A valid key followed by 5 MiB of comment, more than the 4 MiB limit named in the message
    // below.
    const QByteArray huge = "[General]\r\nDirection=1\r\n;" + QByteArray(5 * 1024 * 1024, 'x') + "\r\n";
    m_main->start(huge);
    // The window comes up with the defaults and says why.
    QVERIFY(m_main->window().isVisible());
    QCOMPARE(m_main->errors, QStringList{"Cannot read " + SettingsFileName + ": File too large (more than 4 MiB)"});
    // The file's Direction=1 is not applied; the default 0 stands.
    QCOMPARE(Settings.Direction, 0);

    // The error from start is cleared, so the checks below see only the save's.
    m_main->errors.clear();
    bool stayedOpen = false;
    withDialog([&](TfrmOptions &d) {
        // ok() cannot write over the oversized file and keeps the dialog open; the close box then
        // ends it.
        ok(d);
        stayedOpen = d.isVisible();
        d.close();
    });
    QVERIFY(stayedOpen);
    // Only the first reported error is compared.
    QCOMPARE(m_main->errors.value(0), "Unable to write to " + SettingsFileName);
    // The oversized file is left byte for byte as it was.
    QVERIFY(file() == huge);
}

void TestOptions::hugeLanguageFileIsNotApplied()
{
    // The caption key is valid, but the file is over the limit, so none of it is used.
    const QByteArray huge = "[TfrmOptions]\r\nbtnOk_Caption=Dong y\r\n;" + QByteArray(5 * 1024 * 1024, 'x') + "\r\n";
    writeBytes(m_main->path("English.ini"), huge);
    m_main->start(QByteArray());
    // Two rounds show that the refusal of an unchanged file is reported only once.
    for (int round = 0; round < 2; ++round) {
        withDialog([](TfrmOptions &d) {
            // The built-in caption, not the one in the file.
            QCOMPARE(in<QPushButton>(d, "btnOk")->text(), QStringLiteral("&OK"));
            ok(d);
        });
    }
    // Reported once for the unchanged file, never written.
    const QString refused = "Cannot read " + m_main->path("English.ini") + ": File too large (more than 4 MiB)";
    QCOMPARE(m_main->errors, QStringList{refused});
    QVERIFY(readBytes(m_main->path("English.ini")) == huge);
}

void TestOptions::minimizeKeepsItOpen()
{
    m_main->start(QByteArray());
    // Minimized as a window manager does it, the dialog stays open with what
    // the user changed; it comes back as it was, and only closing saves.
    QStringList seen;
    // QPointer becomes null if the dialog is deleted, so the later timers return instead of
    // touching a freed widget.
    QPointer<TfrmOptions> dialog;
    // Its own timer rather than withDialog, because the driving here spans several timer shots
    // inside the dialog's modal loop.
    QTimer::singleShot(0, this, [&] {
        dialog = qobject_cast<TfrmOptions *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        QTest::mouseClick(in<QCheckBox>(*dialog, "chkAutoPaste"), Qt::LeftButton);
        // Minimized through its window state, with no close sent.
        dialog->setWindowState(Qt::WindowMinimized);
        // 100 ms later, still inside the modal loop: the dialog must be open and nothing written
        // yet.
        QTimer::singleShot(100, this, [&] {
            if (!dialog)
                return;
            seen << "open while minimized";
            if (QFile::exists(SettingsFileName))
                seen << "written while minimized";
            // Restored and shown again; 50 ms later the check confirms the tick survived before
            // the dialog is closed.
            dialog->setWindowState(Qt::WindowNoState);
            dialog->show();
            QTimer::singleShot(50, this, [&] {
                if (!dialog)
                    return;
                if (dialog->isVisible() && in<QCheckBox>(*dialog, "chkAutoPaste")->isChecked())
                    seen << "back unchanged";
                // Closing through the close box saves, and then trigger returns.
                dialog->close();
            });
        });
    });
    m_main->window().findChild<PopupMenu *>("pmHelp")->findChild<QAction *>("miOptions")->trigger();
    // Both steps appear in order, and "written while minimized" does not.
    QCOMPARE(seen, QStringList({"open while minimized", "back unchanged"}));
    QVERIFY(file().contains("AutoPaste=1\r\n"));
    QVERIFY(Settings.AutoPaste);
}

void TestOptions::framePlacement_data()
{
    QTest::addColumn<QRect>("ownerFrame");
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QPoint>("expected");
    // The main window's frame under a window manager: client 528 x 545 with a
    // 4-pixel border and a 20-pixel title bar; the dialog has the same frame.
    const QRect mainFrame(376, 219, 536, 569);
    const QMargins wm(4, 20, 4, 4);
    // The dialog frame is 465 x 307 (457 + 8, 283 + 24). The owner's centre x is (376 + 911) / 2 =
    // 643 and the dialog's at 411 is (411 + 875) / 2 = 643; in y both are 503.
    QTest::newRow("frames centred on each other") << mainFrame << QSize(457, 283) << wm << QRect() << QPoint(411, 350);
    // With no margins, frame and client coincide, and both centres are (643, 511).
    QTest::newRow("no frame") << QRect(380, 239, 528, 545) << QSize(457, 283) << QMargins() << QRect()
                              << QPoint(415, 370);
    // Centring would run past the 1280 x 1024 screen, so the frame is clamped to 1280 − 465 = 815
    // and 1024 − 307 = 717.
    QTest::newRow("kept on the screen, right and bottom")
        << QRect(900, 700, 536, 569) << QSize(457, 283) << wm << QRect(0, 0, 1280, 1024) << QPoint(815, 717);
    // Centring would give negative coordinates, so the frame is clamped to the screen's top-left
    // corner.
    QTest::newRow("kept on the screen, left and top")
        << QRect(-300, -200, 536, 569) << QSize(457, 283) << wm << QRect(0, 0, 1280, 1024) << QPoint(0, 0);
}

void TestOptions::framePlacement()
{
    QFETCH(QRect, ownerFrame);
    QFETCH(QSize, client);
    QFETCH(QMargins, frame);
    QFETCH(QRect, screen);
    QFETCH(QPoint, expected);
    // Top-left of the dialog's frame; an invalid screen rectangle means no clamping.
    const QPoint at = CentredFramePosition(ownerFrame, client, frame, screen);
    QCOMPARE(at, expected);
    // Only the unclamped rows must share their centre with the owner.
    if (!screen.isValid()) {
        // The two frames share their centre, to the pixel a halving rounds off.
        const QRect dialogFrame(at, client.grownBy(frame));
        QVERIFY(qAbs(dialogFrame.center().x() - ownerFrame.center().x()) <= 1);
        QVERIFY(qAbs(dialogFrame.center().y() - ownerFrame.center().y()) <= 1);
    }
}

void TestOptions::opensCentredOnTheWindow()
{
    m_main->start(QByteArray());
    // Moved away from where it opened, so the dialog has to follow the window's current place; the
    // short wait lets the move take effect.
    m_main->window().move(120, 90);
    QTest::qWait(20);
    QRect dialogFrame, dialogClient;
    withDialog([&](TfrmOptions &d) {
        // frameGeometry includes the window manager's border; geometry is the client area only.
        dialogFrame = d.frameGeometry();
        dialogClient = d.geometry();
    });
    // The same client size that opensAsStored expects.
    QCOMPARE(dialogClient.size(), QSize(457, 329));
    // Distance between the two frame centres, allowed one pixel either way for rounding.
    const QPoint offset = dialogFrame.center() - m_main->window().frameGeometry().center();
    QVERIFY2(qAbs(offset.x()) <= 1 && qAbs(offset.y()) <= 1,
             qPrintable(QStringLiteral("frame centres %1, %2 apart").arg(offset.x()).arg(offset.y())));
}

int main(int argc, char **argv)
{
    // The program's own Application object, made before any widget; qExec then runs each private
    // slot, with init before it and cleanup after it.
    Application app(argc, argv);
    TestOptions test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_options.moc"
