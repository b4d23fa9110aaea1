// A failure in an event handler is shown and the program carries on; every window has the icon.

#include "platform/AppError.h"
#include "platform/Application.h"
#include "platform/Components.h"
#include "platform/ErrorDisplay.h"
#include "settings/Params.h"
#include "shell/frm_Main.h"

#include <QAction>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <stdexcept>

namespace {

// An object whose handler throws whatever it is told to.
class Thrower : public QObject
{
public:
    std::function<void()> onEvent;
    int handled = 0;

    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User) {
            ++handled;
            if (onEvent)
                onEvent();
            return true;
        }
        return QObject::event(e);
    }
};

} // namespace

class TestApplication : public QObject
{
    Q_OBJECT

    QStringList m_shown;

private slots:
    void init()
    {
        m_shown.clear();
        ErrorDisplay::setSink([this](const QString &text) { m_shown << text; });
    }
    void cleanup() { ErrorDisplay::setSink({}); }

    // First, before any other test has a picture loaded.
    void firstWindowLoadsNothingItDoesNotUse();

    void exceptionFromHandlerIsShown_data();
    void exceptionFromHandlerIsShown();
    void programCarriesOnAfterFailure();
    void failureInWidgetHandler();
    void defaultDisplayIsMessageBox();
    void everyWindowHasTheIcon_data();
    void everyWindowHasTheIcon();
};

void TestApplication::exceptionFromHandlerIsShown_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("expected");
    QTest::newRow("our error") << 0 << "Unable to write to /x/Zudadir2Evidivezav.ini";
    QTest::newRow("our error, not ASCII") << 1 << QString::fromUtf8("Không thể ghi – ©");
    QTest::newRow("standard exception") << 2 << "'abc' is not a valid integer value";
    QTest::newRow("anything else") << 3 << "An unknown error occurred.";
}

void TestApplication::exceptionFromHandlerIsShown()
{
    QFETCH(int, kind);
    QFETCH(QString, expected);
    Thrower thrower;
    thrower.onEvent = [kind, expected] {
        switch (kind) {
        case 0:
        case 1:
            throw AppError(expected);
        case 2:
            throw std::runtime_error(expected.toStdString());
        default:
            throw 42;
        }
    };
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QCoreApplication::sendPostedEvents(&thrower);
    QCOMPARE(m_shown, QStringList{expected});
}

void TestApplication::programCarriesOnAfterFailure()
{
    Thrower thrower;
    bool fail = true;
    thrower.onEvent = [&fail] {
        if (fail)
            throw AppError("first");
    };
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QCoreApplication::sendPostedEvents(&thrower);
    fail = false;
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QCoreApplication::sendPostedEvents(&thrower);
    QCOMPARE(thrower.handled, 3);
    QCOMPARE(m_shown, QStringList({"first", "first"}));
}

void TestApplication::failureInWidgetHandler()
{
    // A widget whose key handler fails: the failure is shown, the widget and
    // the program go on taking keys.
    struct Failing : QWidget
    {
        int keys = 0;
        void keyPressEvent(QKeyEvent *) override
        {
            ++keys;
            throw AppError("typed");
        }
    } widget;
    widget.setFocusPolicy(Qt::StrongFocus);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    QTest::keyClick(&widget, Qt::Key_A);
    QTest::keyClick(&widget, Qt::Key_B);
    QCOMPARE(widget.keys, 2);
    QCOMPARE(m_shown, QStringList({"typed", "typed"}));
}

void TestApplication::defaultDisplayIsMessageBox()
{
    ErrorDisplay::setSink({});
    QString caption;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        caption = box->windowTitle();
        text = box->text();
        format = box->textFormat();
        box->accept();
    });
    Thrower thrower;
    // Markup in a failure's text (a server's reply, a file name) stays text.
    thrower.onEvent = [] { throw AppError("Something <b>failed</b>"); };
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QCoreApplication::sendPostedEvents(&thrower);
    QCOMPARE(caption, QStringLiteral("Lexorvia"));
    QCOMPARE(text, QStringLiteral("Something <b>failed</b>"));
    QCOMPARE(format, Qt::PlainText);
}

namespace {

// The picture an icon gives at one size, for comparing two icons.
QImage iconImage(const QIcon &icon, int size)
{
    return icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

void TestApplication::everyWindowHasTheIcon_data()
{
    // How the window is opened, and whose icon it shows: the program's own
    // (the application's), or that of the main window, which draws its own
    // picture of it and passes it on to the boxes shown over it.
    QTest::addColumn<QString>("window");
    QTest::addColumn<bool>("asMainWindow");
    QTest::newRow("main window") << "main" << true;
    QTest::newRow("Options") << "miOptions" << false;
    QTest::newRow("About box") << "miAbout" << false;
    QTest::newRow("message box over the main window") << "message" << true;
}

// The window as it first shows (its group box frame, its button pictures, its
// icon) needs no image plug-in: each would be loaded, with libjpeg, only to
// say the picture is not theirs, and stay in memory for good. Nor does any of
// its controls take Qt's style sheet machinery, which a style sheet on any
// one of them brings in (some 450 KiB at every start).
void TestApplication::firstWindowLoadsNothingItDoesNotUse()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SettingsFileName = dir.filePath("Zudadir2Evidivezav.ini");
    TfrmMain main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QVERIFY(!main.grab().isNull());
    QCoreApplication::processEvents(); // the icon's large sizes
    QFile maps(QStringLiteral("/proc/self/maps"));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    for (const QByteArray &line : mapped.split('\n'))
        QVERIFY2(!line.contains("/imageformats/") && !line.contains("/libsqlite3.so"), line.constData());
    QVERIFY(qApp->styleSheet().isEmpty());
    for (const QWidget *widget : main.findChildren<QWidget *>())
        QVERIFY2(widget->style() == QApplication::style(), qPrintable(widget->objectName()));
}

void TestApplication::everyWindowHasTheIcon()
{
    QFETCH(QString, window);
    QFETCH(bool, asMainWindow);
    ErrorDisplay::setSink({});

    const QIcon program = Application::programIcon();
    for (int size : {16, 32, 48, 64, 128, 256})
        QCOMPARE(iconImage(program, size).size(), QSize(size, size));
    QCOMPARE(iconImage(QApplication::windowIcon(), 48), iconImage(program, 48));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TfrmMain main;
    SettingsFileName = dir.filePath("Zudadir2Evidivezav.ini");
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QApplication::setActiveWindow(&main);
    QTRY_COMPARE(QApplication::activeWindow(), &main);

    QIcon shown;
    bool inspected = false;
    auto inspect = [&](QWidget *widget) {
        QVERIFY(widget);
        QVERIFY(widget->windowHandle());
        inspected = true;
        // What the window system is given, not only what the widget answers.
        shown = widget->windowHandle()->icon();
        QCOMPARE(iconImage(widget->windowIcon(), 32), iconImage(shown, 32));
    };
    if (window == "main") {
        inspect(&main);
    } else {
        QTimer::singleShot(0, this, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            inspect(modal);
            if (modal)
                modal->close();
        });
        if (window == "message")
            ErrorDisplay::show(QStringLiteral("Something failed"));
        else
            main.findChild<PopupMenu *>("pmHelp")->findChild<QAction *>(window)->trigger();
    }
    QVERIFY(inspected);
    QVERIFY(!shown.isNull());
    const QIcon expected = asMainWindow ? main.windowIcon() : program;
    QVERIFY(!expected.isNull());
    for (int size : {16, 32, 48, 256})
        QCOMPARE(iconImage(shown, size), iconImage(expected, size));
    // The large sizes, which the first window is shown without, follow.
    QCOMPARE(iconImage(shown, 256).size(), QSize(256, 256));
}

int main(int argc, char **argv)
{
    Application app(argc, argv);
    TestApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_application.moc"
