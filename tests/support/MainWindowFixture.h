#pragma once

#include "platform/Components.h"
#include "platform/ErrorDisplay.h"
#include "platform/FileDialog.h"
#include "platform/Seam.h"
#include "platform/Shell.h"
#include "settings/Params.h"
#include "settings/frm_Options.h"
#include "shell/frm_Main.h"
#include "shell/untCommon.h"
#include "support/Files.h"

#include <QAbstractButton>
#include <QByteArray>
#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QList>
#include <QPair>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <functional>
#include <memory>
#include <utility>

namespace testsupport {

// The main window as the program starts it, for the tests that drive it.
//
// While a fixture lives, error texts, message boxes and what the shell is
// asked to open are recorded in its lists instead of being shown (a message
// box answers boxAnswer, 1 unless a test sets it); the program's settings start from their defaults and the
// settings file is in the fixture's own temporary folder. Its destructor
// closes the window, then puts back every sink it replaced, the settings file
// name and the service address as they were before it, also when a test ends
// early (a failed QVERIFY returns from the test function; a test that owns the
// fixture in a local or in a member reset by cleanup() gets it destroyed).
class MainWindowFixture
{
public:
    QStringList errors;
    QList<QPair<QString, int>> boxes; // text and kind of each message box
    int boxAnswer = 1;                // what every message box answers (1: OK, 2: Cancel)
    QList<QPair<QString, Shell::Window>> opened;
    // When set, the address the window's translations go to (in place of the
    // one the window finds when it is created).
    QString serviceUrl;

    MainWindowFixture()
        : m_settingsFileName(SettingsFileName), m_baseUrl(TranslateBaseUrl), m_dataHome(qgetenv("XDG_DATA_HOME"))
    {
        if (!m_dir.isValid())
            qFatal("no temporary folder: %s", qPrintable(m_dir.errorString()));
        // The translation history goes into the fixture's folder.
        qputenv("XDG_DATA_HOME", QFile::encodeName(path(QStringLiteral("data"))));
        m_errorSink = ErrorDisplay::setSink([this](const QString &text) { errors << text; });
        m_boxSink = MessageBoxes::setSink([this](const QString &text, int kind) {
            boxes.append({text, kind});
            return boxAnswer;
        });
        m_shellSink = Shell::setSink([this](const QString &target, Shell::Window w) { opened.append({target, w}); });
        Settings = TParams();
        SettingsFileName = path(QStringLiteral("Zudadir2Evidivezav.ini"));
    }
    ~MainWindowFixture()
    {
        close();
        Shell::setSink(std::move(m_shellSink));
        MessageBoxes::setSink(std::move(m_boxSink));
        ErrorDisplay::setSink(std::move(m_errorSink));
        TranslateBaseUrl = m_baseUrl;
        SettingsFileName = m_settingsFileName;
        qputenv("XDG_DATA_HOME", m_dataHome);
    }
    MainWindowFixture(const MainWindowFixture &) = delete;
    MainWindowFixture &operator=(const MainWindowFixture &) = delete;

    // Creates the window and shows it, with the settings file at
    // `settingsPath` (empty: the fixture folder's) holding `settings` (a null
    // array: no file at all), and `serviceUrl` when set. A window still open
    // is closed first.
    TfrmMain &start(const QByteArray &settings = QByteArray(), const QString &settingsPath = QString())
    {
        close();
        m_window = std::make_unique<TfrmMain>();
        SettingsFileName = settingsPath.isEmpty() ? path(QStringLiteral("Zudadir2Evidivezav.ini")) : settingsPath;
        QFile::remove(SettingsFileName);
        if (!settings.isNull() && !writeBytes(SettingsFileName, settings))
            qFatal("cannot write the settings file %s", qPrintable(SettingsFileName));
        if (!serviceUrl.isEmpty())
            TranslateBaseUrl = serviceUrl;
        m_window->show();
        if (!QTest::qWaitForWindowExposed(m_window.get()))
            qFatal("the window did not show");
        return *m_window;
    }
    // Destroys the window (nothing when none is open).
    void close() { m_window.reset(); }

    // Opens Options from the help menu, lets `drive` work in it while it is
    // shown, and closes it with OK when `drive` left it open; returns once
    // the dialog has closed.
    void withOptions(const std::function<void(TfrmOptions &)> &drive) const
    {
        bool driven = false;
        QTimer::singleShot(0, &window(), [&] {
            auto *dialog = qobject_cast<TfrmOptions *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            driven = true;
            drive(*dialog);
            if (dialog->isVisible())
                QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
        });
        window()
            .findChild<PopupMenu *>(QStringLiteral("pmHelp"))
            ->findChild<QAction *>(QStringLiteral("miOptions"))
            ->trigger();
        QVERIFY(driven);
    }

    bool isOpen() const { return m_window != nullptr; }
    TfrmMain &window() const
    {
        if (!m_window)
            qFatal("the main window is not open");
        return *m_window;
    }
    // The window's control of that name; stops the test program when there
    // is none.
    template <typename T>
    T *child(const char *name) const
    {
        T *found = window().findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }

    // The controls the tests look at most: the source pane (tag 0), the
    // result pane (tag 1), Translate and the picture beside "Translate into"
    // that holds the animation while a translation runs.
    QTextEdit *source() const { return child<QTextEdit>("E1"); }
    QTextEdit *result() const { return child<QTextEdit>("E2"); }
    QTextEdit *pane(int tag) const { return tag == 0 ? source() : result(); }
    QPushButton *translateButton() const { return child<QPushButton>("btnTrans"); }
    QLabel *loadingImage() const { return child<QLabel>("ImgLoad"); }

    // Clicks the button of that name with the mouse.
    void click(const char *name) const { QTest::mouseClick(child<QAbstractButton>(name), Qt::LeftButton); }
    // Puts the text in the source pane and clicks Translate, as the user does.
    void translate(const QString &text) const
    {
        window().SetPaneText(0, text);
        click("btnTrans");
    }
    // Waits for the window to leave the translating state; whether it did.
    // A long text goes in several requests, hence the generous default.
    bool settled(int timeoutMs = 20000) const
    {
        QElapsedTimer timer;
        timer.start();
        while (window().translating() && timer.elapsed() < timeoutMs)
            QTest::qWait(5);
        return !window().translating();
    }
    // No translation under way: Translate usable and no animation.
    bool idle() const { return !window().translating() && translateButton()->isEnabled() && !loadingImage()->movie(); }

    // The user coming back from another program: the application becomes
    // active again, and its window with it.
    void comeBack() const
    {
        QMetaObject::invokeMethod(qApp, "applicationStateChanged", Q_ARG(Qt::ApplicationState, Qt::ApplicationActive));
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(&window(), &activate);
    }
    // Whether coming back to the window with `text` on the clipboard and
    // automatic paste on puts it into the source pane. The window pastes any
    // text but its own last result (the translation it copied, a text pasted
    // into the result pane), so this tells whether `text` is that result.
    // Leaves `text` on the clipboard and the source pane changed; the setting
    // is put back.
    bool pastesOnComingBack(const QString &text) const
    {
        if (!QTest::qWaitFor([this] { return window().isActiveWindow(); }))
            qFatal("the main window does not become active");
        const bool autoPaste = std::exchange(Settings.AutoPaste, true);
        const QString untouched = QStringLiteral("(not pasted)");
        window().SetPaneText(0, untouched);
        QGuiApplication::clipboard()->setText(text);
        comeBack();
        // The activation's work is queued: a call queued after it runs once
        // it is done.
        bool done = false;
        QMetaObject::invokeMethod(
            &window(), [&done] { done = true; }, Qt::QueuedConnection);
        if (!QTest::qWaitFor([&done] { return done; }, 20000))
            qFatal("the window's events are not handled");
        Settings.AutoPaste = autoPaste;
        return window().GetPaneText(0) != untouched;
    }

    QString folder() const { return m_dir.path(); }
    // Where the window keeps its translation history.
    QString historyFolder() const { return path(QStringLiteral("data/Lexorvia")); }
    QString path(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    const QString m_settingsFileName;
    const QString m_baseUrl;
    const QByteArray m_dataHome;
    ErrorDisplay::Sink m_errorSink;
    MessageBoxes::Sink m_boxSink;
    Shell::Sink m_shellSink;
    std::unique_ptr<TfrmMain> m_window;
};

// Answers the open and save dialogs in place of the user for as long as it
// lives, then puts back what answered them before: each dialog shown is
// recorded in `shown` ("open" or "save") and gets `answer`, the chosen path
// (empty: the user cancels).
class FileDialogRecorder
{
public:
    QStringList shown;
    QString answer;

    FileDialogRecorder()
        : m_seam(&FileDialog::setAnswer, [this](const FileDialog &dialog) {
              shown << (dialog.mode() == FileDialog::Mode::Open ? QStringLiteral("open") : QStringLiteral("save"));
              return answer;
          })
    {}
    FileDialogRecorder(const FileDialogRecorder &) = delete;
    FileDialogRecorder &operator=(const FileDialogRecorder &) = delete;

private:
    ScopedSeam<FileDialog::Answer> m_seam;
};

} // namespace testsupport
