// The main window's controls, direction, panes' buttons and menus, pasting and the automatic paste.

#include "panes/Panes.h"
#include "panes/RichStyle.h"
#include "platform/Application.h"
#include "platform/Components.h"
#include "platform/ErrorDisplay.h"
#include "platform/Shell.h"
#include "settings/Params.h"
#include "settings/frm_About.h"
#include "settings/frm_Options.h"
#include "shell/frm_Main.h"
#include "shell/untCommon.h"
#include "support/Files.h"
#include "support/MainWindowFixture.h"

#include <QClipboard>
#include <QDate>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace testsupport;

namespace {

// How much ink a text leaves in a font: the darkness of its pixels, summed.
double ink(const QFont &font, const QString &text)
{
    // Metrics of the font as it resolves on this system, so the image is sized for the face that
    // is actually drawn.
    const QFontMetrics metrics(font);
    // The width is the text's advance plus 20 and the height the line height plus 10. This leaves
    // margins of 10 pixels at the left and 5 at the top, so strokes overhanging the advance or the
    // ascent still land inside the image.
    QImage image(metrics.horizontalAdvance(text) + 20, metrics.height() + 10, QImage::Format_Grayscale8);
    // In Format_Grayscale8, 255 is white; ink is counted as darkness against it.
    image.fill(255);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // The baseline lies ascent below the 5-pixel top margin, so the tallest glyphs start at row 5.
    painter.drawText(10, 5 + metrics.ascent(), text);
    // Ending the painter completes the drawing before the pixels are read.
    painter.end();
    double sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        const uchar *line = image.constScanLine(y);
        // Each pixel is one byte in this format, so 255 minus the byte is its darkness.
        for (int x = 0; x < image.width(); ++x)
            sum += 255 - line[x];
    }
    // Dividing by 255 makes a fully black pixel count 1. For example, 300 black pixels and 120
    // pixels of value 128 score 300 + 120 × 127/255 ≈ 360.
    return sum / 255;
}

// The sink in force behind a seam's setter, left in force.
template <typename Sink>
Sink inForce(Sink (*set)(Sink))
{
    // The setter returns the sink it replaces, so setting a default-constructed Sink reveals the
    // one in force; for that instant no sink is set.
    Sink current = set(Sink());
    set(current);
    // The returned sink has been put back, so the caller can call it and it is still the one in
    // force.
    return current;
}

} // namespace

// Each test function gets a fresh MainWindowFixture from init, starts the window with the settings
// text it needs, and drops it in cleanup. The fixture records reported errors, message boxes and
// opened addresses in errors, boxes and opened.
class TestMainWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainWindowFixture> m_main;

    // Caption text of the QLabel with that object name.
    QString label(const char *name) const { return m_main->child<QLabel>(name)->text(); }
    // Opens pmTrans as a right click on the given pane would, picks the action by object name and
    // closes the menu. One menu serves both panes, so the action must work on the pane that asked
    // for it.
    void chooseFromMenu(int paneTag, const char *action)
    {
        QTextEdit *p = m_main->pane(paneTag);
        // Emitting the signal directly skips mouse handling; the point only places the menu.
        emit p->customContextMenuRequested(QPoint(5, 5));
        auto *menu = m_main->child<PopupMenu>("pmTrans");
        // The menu is opened by the window's handler, so the test waits until it is visible before
        // looking for the action.
        QTRY_VERIFY(menu->isVisible());
        menu->findChild<QAction *>(QLatin1String(action))->trigger();
        // trigger() runs the action without closing the menu, so it is hidden here before the next
        // call opens it again.
        menu->hide();
    }

private slots:
    void init()
    {
        m_main = std::make_unique<MainWindowFixture>();
        // Otherwise a clipboard left by an earlier test function could be pasted by the automatic
        // paste or the paste buttons.
        QGuiApplication::clipboard()->clear();
    }
    void cleanup() { m_main.reset(); }

    void baseFormPanelsPaintTheirColour();
    void controls();
    void pictures();
    void startDirection_data();
    void startDirection();
    void switchDirectionAndBack();
    void failedDirectionWrite();
    void storedDirectionArrangesLabels();
    void fontsAfterSettingsLoad();
    void controlFonts_data();
    void controlFonts();

    void proxyHandOver_data();
    void proxyHandOver();
    void failedProxyKeepsWindow();

    void swap_data();
    void swap();
    void paneButtons();
    void contextMenuActsOnItsPane();
    void paste();
    void automaticPaste();
    void automaticPasteAfterAResult_data();
    void automaticPasteAfterAResult();
    void fileOpenedAtStartSurvivesActivation();
    void enterPressesTranslate();

    void fixtureRestoresWhatItReplaced();
};

namespace {

// A form of the program with two panels, one in the form's colour and one in
// its own, and a panel inside an embedded frame, which the frame owns.
class PanelForm : public TfrmRoot
{
public:
    // Members are initialised in declaration order before the constructor body runs. framed gets
    // the frame as its parent, not the form.
    Panel *plain = new Panel(this);
    Panel *coloured = new Panel(this);
    Frame *frame = new Frame(this);
    Panel *framed = new Panel(frame);

    PanelForm()
    {
        plain->setObjectName("plain");
        coloured->setObjectName("coloured");
        frame->setObjectName("frame");
        framed->setObjectName("framed");
        // coloured and framed get a yellow window colour that differs from the form's; plain keeps
        // the form's.
        for (Panel *panel : {coloured, framed}) {
            QPalette palette = panel->palette();
            palette.setColor(QPalette::Window, Qt::yellow);
            panel->setPalette(palette);
        }
        // FormCreate runs after the palettes are set, so it sees which panels carry a colour of
        // their own.
        FormCreate();
    }
};

} // namespace

void TestMainWindow::baseFormPanelsPaintTheirColour()
{
    PanelForm form;
    QCOMPARE(form.windowTitle(), QStringLiteral("frmRoot"));
    QCOMPARE(form.font().family(), QStringLiteral("Tahoma"));
    QCOMPARE(form.font().pixelSize(), 12);
    // A panel in the form's colour gets no background fill; a panel with a colour of its own fills
    // its background.
    QVERIFY(!form.plain->autoFillBackground());
    QVERIFY(form.coloured->autoFillBackground());
    QVERIFY(!form.framed->autoFillBackground()); // the frame's own
    // Only components the form owns directly are listed, in creation order; framed belongs to the
    // frame.
    QCOMPARE(OwnedComponents(&form), QList<QObject *>({form.plain, form.coloured, form.frame}));
}

void TestMainWindow::controls()
{
    TfrmMain &window = m_main->start();
    QCOMPARE(window.windowTitle(), QStringLiteral("Lexorvia"));
    QCOMPARE(window.size(), QSize(528, 545));
    // Equal minimum and maximum sizes hold the window at 528 × 545.
    QCOMPARE(window.minimumSize(), window.maximumSize());
    QCOMPARE(window.font().family(), QStringLiteral("Tahoma"));

    struct Expect
    {
        const char *name;
        QRect bounds;
        const char *hint;
        const char *accessibleName; // what a screen reader says: the command and its pane
        int tag;
    };
    // The buttons stand in one column at x 491, 30 pixels apart within each group, with Swap
    // between the groups. Tag holds the number each button carries.
    const Expect table[] = {
        {"btnOpen", {491, 62, 25, 25}, "Open", "Open a file into the text to translate", 0},
        {"btnClear", {491, 92, 25, 25}, "Clear", "Clear the text to translate", 0},
        {"btnSave", {491, 122, 25, 25}, "Save", "Save the text to translate", 0},
        {"btnCopy", {491, 152, 25, 25}, "Copy To Clipboard", "Copy the text to translate", 0},
        {"btnPaste", {491, 182, 25, 25}, "Paste From Clipboard", "Paste into the text to translate", 0},
        {"btnSwap", {491, 225, 25, 25}, "Swap", "Swap the text to translate and the translation", 0},
        {"btnClear2", {491, 270, 25, 25}, "Clear", "Clear the translation", 1},
        {"btnSave2", {491, 300, 25, 25}, "Save", "Save the translation", 1},
        {"btnCopy2", {491, 330, 25, 25}, "Copy To Clipboard", "Copy the translation", 1},
        {"btnPaste2", {491, 360, 25, 25}, "Paste From Clipboard", "Paste into the translation", 1},
        {"btnPrint", {491, 390, 25, 25}, "Print", "Print the translation", 0},
    };
    for (const Expect &e : table) {
        auto *button = m_main->child<QToolButton>(e.name);
        QCOMPARE(button->geometry(), e.bounds);
        QCOMPARE(button->property("Hint").toString(), QString::fromLatin1(e.hint)); // the tool tip may name a key
        QCOMPARE(button->accessibleName(), QString::fromLatin1(e.accessibleName));
        QCOMPARE(button->property("Tag").toInt(), e.tag);
        // Every button must draw a 16×16 picture, whether from the theme or built in.
        QVERIFY2(!button->icon().pixmap(16, 16).isNull(), e.name);
    }
    QCOMPARE(m_main->child<QWidget>("E1")->geometry(), QRect(8, 45, 478, 178));
    QCOMPARE(m_main->child<QWidget>("E2")->geometry(), QRect(8, 249, 478, 178));
    // E1 and E2 are the two panes; E2 is the result pane and accepts no typing.
    QVERIFY(m_main->result()->isReadOnly());
    QCOMPARE(m_main->child<QWidget>("rgDirection")->geometry(), QRect(12, 434, 475, 48));
    QCOMPARE(m_main->child<QPushButton>("btnHelp")->text(), QStringLiteral("&Help"));
    QCOMPARE(m_main->translateButton()->text(), QStringLiteral("&Translate"));
    // As the default button, Translate is pressed by Return on controls that do not use the key
    // themselves; enterPressesTranslate checks this.
    QVERIFY(m_main->translateButton()->isDefault());
    QCOMPARE(m_main->child<QRadioButton>("rbEngToChn")->text(), QStringLiteral("Translate English to Vietnamese"));
    QCOMPARE(m_main->child<QRadioButton>("rbChnToEng")->text(), QStringLiteral("Translate Vietnamese to English"));
    QCOMPARE(label("lbl1"), QStringLiteral("Free Get Morvane Translator Pro Full Version Now !"));

    // The notice ends with the current year, so the expected text is built at run time.
    const QString notice = QStringLiteral("Copyright © 2016-%1 Lexorvia").arg(QDate::currentDate().year());
    auto *bar = m_main->child<QStatusBar>("Bar");
    // The bar spans the window's full width along its bottom edge: 523 + 22 = 545.
    QCOMPARE(bar->geometry(), QRect(0, 523, 528, 22));
    // findChild returns the bar's first QLabel, which must hold the notice.
    QVERIFY(bar->findChild<QLabel *>()->text() == notice);

    // No caption is cut off.
    for (const char *name : {"labFrom", "labFromLang", "labTo", "labToLang", "lbl1"}) {
        auto *l = m_main->child<QLabel>(name);
        // A label narrower than its size hint would clip its caption.
        QVERIFY2(l->width() >= l->sizeHint().width(), name);
        // right() is the label's last pixel column, and it must lie inside the window.
        QVERIFY2(l->geometry().right() < window.width(), name);
    }
    for (const char *name : {"rbEngToChn", "rbChnToEng"}) {
        auto *b = m_main->child<QRadioButton>(name);
        QVERIFY2(b->width() >= b->sizeHint().width(), name);
    }

    // The keyboard walks the panes, the direction, Help, Translate, then the
    // pane buttons.
    window.activateWindow();
    // Tab moves focus only within an active window.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    m_main->child<QWidget>("E1")->setFocus();
    QStringList walk;
    // Seven presses record seven stops. In the walk expected below, rbEngToChn is the only stop
    // for the direction group.
    for (int i = 0; i < 7; ++i) {
        walk << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(walk, QStringList({"E1", "E2", "rbEngToChn", "btnHelp", "btnTrans", "btnOpen", "btnClear"}));
}

void TestMainWindow::pictures()
{
    // A theme that has one of the pictures (edit-clear) and none of the others.
    QTemporaryDir themes;
    // themes is removed, contents and all, when the test function ends.
    QVERIFY(themes.isValid());
    QVERIFY(QDir(themes.path()).mkpath(QStringLiteral("probe/16x16/actions")));
    // index.theme names one 16×16 actions directory, which is where QIcon looks for the theme's
    // files.
    QVERIFY(
        testsupport::writeBytes(themes.filePath(QStringLiteral("probe/index.theme")),
                                "[Icon Theme]\nName=probe\nDirectories=16x16/actions\n\n[16x16/actions]\nSize=16\n"));
    // A plain red image lets one pixel tell the theme's picture apart from a built-in one.
    QImage clear(16, 16, QImage::Format_ARGB32);
    clear.fill(Qt::red);
    QVERIFY(clear.save(themes.filePath(QStringLiteral("probe/16x16/actions/edit-clear.png"))));
    // The search paths and theme name are saved so the guard can restore them even when a failed
    // check returns early.
    const QStringList searchPaths = QIcon::themeSearchPaths();
    const QString themeName = QIcon::themeName();
    QIcon::setThemeSearchPaths({themes.path()});
    QIcon::setThemeName(QStringLiteral("probe"));
    const auto restore = qScopeGuard([&] {
        QIcon::setThemeName(themeName);
        QIcon::setThemeSearchPaths(searchPaths);
    });

    TfrmMain &window = m_main->start();
    // A control is looked up as a button first, then as an action, because menu items carry their
    // pictures on QAction.
    const auto icon = [&](const char *name) {
        if (auto *button = window.findChild<QAbstractButton *>(QLatin1String(name)))
            return button->icon();
        return window.findChild<QAction *>(QLatin1String(name))->icon();
    };
    // The theme's picture where it has one, ours where it has none.
    QCOMPARE(icon("btnClear").name(), QStringLiteral("edit-clear"));
    // The centre pixel shows that the theme's red image is the one drawn.
    QCOMPARE(icon("btnClear").pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::red));
    // Pictures the theme lacks come from the program: no theme name, but still something to draw.
    QCOMPARE(icon("btnOpen").name(), QString());
    QVERIFY(!icon("btnOpen").pixmap(16, 16).isNull());
    // Controls that show the same picture share one.
    const QList<QPair<const char *, const char *>> same = {{"btnClear", "btnClear2"},
                                                           {"btnSave", "btnSave2"},
                                                           {"btnCopy", "btnCopy2"},
                                                           {"btnPaste", "btnPaste2"},
                                                           {"miTry", "miAbout"}};
    // Equal cache keys show that the two controls hold one shared icon.
    for (const auto &[first, second] : same)
        QVERIFY2(icon(first).cacheKey() == icon(second).cacheKey(), second);
    QVERIFY(icon("btnOpen").cacheKey() != icon("btnSave").cacheKey());
}

void TestMainWindow::startDirection_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<int>("direction");
    QTest::addColumn<QByteArray>("fileAfter");

    // With no settings text there is no file: the window starts in direction 0 and fileAfter is
    // empty.
    QTest::newRow("no file") << QByteArray() << 0 << QByteArray();
    QTest::newRow("stored 0") << QByteArray("[General]\r\nDirection=0\r\n") << 0
                              << QByteArray("[General]\r\nDirection=0\r\n");
    QTest::newRow("stored 1") << QByteArray("[General]\r\nDirection=1\r\n") << 1
                              << QByteArray("[General]\r\nDirection=1\r\n");
    // A stored 5 is read as direction 1, and the file is rewritten with 1.
    QTest::newRow("stored 5 is written back as 1")
        << QByteArray("[General]\r\nDirection=5\r\n") << 1 << QByteArray("[General]\r\nDirection=1\r\n");
    // A value that is not a number gives direction 0 and leaves the file as it was.
    QTest::newRow("letters") << QByteArray("[General]\r\nDirection=abc\r\n") << 0
                             << QByteArray("[General]\r\nDirection=abc\r\n");
}

void TestMainWindow::startDirection()
{
    QFETCH(QByteArray, settings);
    QFETCH(int, direction);
    QFETCH(QByteArray, fileAfter);

    // Starting reads the settings file, sets Settings.Direction, checks the matching radio button
    // and names the languages on the labels.
    m_main->start(settings);
    QCOMPARE(Settings.Direction, direction);
    QCOMPARE(m_main->child<QRadioButton>("rbEngToChn")->isChecked(), direction == 0);
    QCOMPARE(m_main->child<QRadioButton>("rbChnToEng")->isChecked(), direction != 0);
    QCOMPARE(label("labFromLang"), direction == 0 ? QStringLiteral("English") : QStringLiteral("Vietnamese"));
    QCOMPARE(label("labToLang"), direction == 0 ? QStringLiteral("Vietnamese") : QStringLiteral("English"));
    // The file's bytes after start show whether a value was written back.
    QCOMPARE(readBytes(SettingsFileName), fileAfter);
    // No row reports an error, not even the malformed ones.
    QVERIFY(m_main->errors.isEmpty());
}

void TestMainWindow::switchDirectionAndBack()
{
    TfrmMain &window = m_main->start();
    window.SetPaneText(0, "source text");
    window.SetPaneText(1, "result text");

    // One click switches at once and writes a file holding only the General section.
    m_main->click("rbChnToEng");
    QCOMPARE(Settings.Direction, 1);
    QCOMPARE(readBytes(SettingsFileName), QByteArray("[General]\r\nDirection=1\r\n"));
    QCOMPARE(label("labFromLang"), QStringLiteral("Vietnamese"));
    QCOMPARE(label("labToLang"), QStringLiteral("English"));
    auto *labFrom = m_main->child<QLabel>("labFrom");
    // The labels are rearranged after being renamed: labFromLang starts 4 pixels after labFrom's
    // right edge.
    QCOMPARE(m_main->child<QLabel>("labFromLang")->x(), labFrom->x() + labFrom->width() + 4);
    auto *labToLang = m_main->child<QLabel>("labToLang");
    // The loading image follows 60 pixels after labToLang, so a longer language name pushes it to
    // the right.
    QCOMPARE(m_main->loadingImage()->x(), labToLang->x() + labToLang->width() + 60);

    m_main->click("rbEngToChn");
    QCOMPARE(Settings.Direction, 0);
    QCOMPARE(readBytes(SettingsFileName), QByteArray("[General]\r\nDirection=0\r\n"));
    // Switching direction leaves the text in both panes alone.
    QCOMPARE(window.GetPaneText(0), QStringLiteral("source text"));
    QCOMPARE(window.GetPaneText(1), QStringLiteral("result text"));

    // A click on the button that is already checked does nothing.
    QFile::remove(SettingsFileName);
    m_main->click("rbEngToChn");
    // No file appears, so nothing was written.
    QVERIFY(!QFile::exists(SettingsFileName));
    QVERIFY(m_main->errors.isEmpty());
}

void TestMainWindow::failedDirectionWrite()
{
    // A plain file named plain stands where a folder would have to be, so no file can be created
    // under it.
    writeBytes(m_main->path("plain"), "x");
    const QString unwritable = m_main->path("plain/Zudadir2Evidivezav.ini");
    m_main->start(QByteArray(), unwritable);
    m_main->click("rbChnToEng");
    // The failure is reported once, with the path in the message.
    QCOMPARE(m_main->errors, QStringList{"Unable to write to " + unwritable});
    // The direction changed in memory and on the buttons; the labels did not.
    QCOMPARE(Settings.Direction, 1);
    QVERIFY(m_main->child<QRadioButton>("rbChnToEng")->isChecked());
    QCOMPARE(label("labFromLang"), QStringLiteral("English"));
    QCOMPARE(label("labToLang"), QStringLiteral("Vietnamese"));
}

void TestMainWindow::storedDirectionArrangesLabels()
{
    // Showing a stored direction 1 checks the second button, whose click
    // handler arranges the labels and the loading image after the new names.
    m_main->start("[General]\r\nDirection=1\r\n");
    auto *labTo = m_main->child<QLabel>("labTo");
    auto *labToLang = m_main->child<QLabel>("labToLang");
    QCOMPARE(labToLang->text(), QStringLiteral("English"));
    // labToLang is sized to its text; it starts 4 pixels after labTo, and the image 60 pixels
    // after labToLang.
    QCOMPARE(labToLang->width(), labToLang->sizeHint().width());
    QCOMPARE(labToLang->x(), labTo->x() + labTo->width() + 4);
    QCOMPARE(m_main->loadingImage()->x(), labToLang->x() + labToLang->width() + 60);
    // No picture is shown in the loading image at start.
    QVERIFY(m_main->loadingImage()->pixmap().isNull());
}

void TestMainWindow::fontsAfterSettingsLoad()
{
    {
        // A window that was never started has loaded no settings, so its first text style still
        // names Tahoma.
        const TfrmMain unshown;
        QCOMPARE(unshown.RVStyle1()->textStyle(0).fontName, QStringLiteral("Tahoma"));
    }

    TfrmMain &window = m_main->start();
    window.SetPaneText(0, "typed");
    // After start the first text style is Arial at 14.
    QCOMPARE(window.RVStyle1()->textStyle(0).fontName, QStringLiteral("Arial"));
    QCOMPARE(window.RVStyle1()->textStyle(0).size, 14);
    for (int tag : {0, 1}) {
        // QFontInfo reports the face actually matched; Liberation Sans is accepted where the
        // system substitutes it for Arial.
        const QFontInfo shown(m_main->pane(tag)->font());
        QVERIFY2(shown.family() == QStringLiteral("Liberation Sans") || shown.family() == QStringLiteral("Arial"),
                 qPrintable(shown.family()));
        QCOMPARE(shown.pointSize(), 14);
    }
    // The window's own font is Tahoma, found even where the system has none.
    QCOMPARE(QFontInfo(m_main->child<QWidget>("labFrom")->font()).family(), QStringLiteral("Tahoma"));
    QVERIFY(QFontInfo(m_main->child<QWidget>("labFrom")->font()).bold());
}

void TestMainWindow::proxyHandOver_data()
{
    QTest::addColumn<QByteArray>("connection");
    QTest::addColumn<QString>("server");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("error");

    // Each row gives the Connection lines and then the server, port and user name the HTTP client
    // must end with, plus the one error expected, or an empty string for none.
    QTest::newRow("no file: direct") << QByteArray() << "" << 0 << ""
                                     << "";
    QTest::newRow("proxy 8080") << QByteArray(
        "NoProxy=0\r\nAddress=proxy.lan\r\nPort=8080\r\nUserName=me\r\nPassword=pw\r\n")
                                << "proxy.lan" << 8080 << "me"
                                << "";
    // NoProxy=1 leaves server, port and user empty even when the fields are filled in.
    QTest::newRow("NoProxy set ignores filled fields")
        << QByteArray("NoProxy=1\r\nAddress=proxy.lan\r\nPort=8080\r\nUserName=me\r\n") << "" << 0 << ""
        << "";
    // Without an address the port is still taken over (3128 here), although no proxy server is
    // set.
    QTest::newRow("empty address goes direct")
        << QByteArray("NoProxy=0\r\nAddress=\r\nPort=3128\r\n") << "" << 3128 << ""
        << "";
    // Without an address no proxy is used: the port is not range-checked.
    QTest::newRow("no address, port 0") << QByteArray("NoProxy=0\r\nAddress=\r\nPort=0\r\n") << "" << 0 << ""
                                        << "";
    QTest::newRow("no address, port 70000") << QByteArray("NoProxy=0\r\nPort=70000\r\n") << "" << 70000 << ""
                                            << "";
    // An address of only blanks counts as none once trimmed, so port 0 raises no error.
    QTest::newRow("blank address, port 0") << QByteArray("NoProxy=0\r\nAddress=\"   \"\r\nPort=0\r\n") << "" << 0 << ""
                                           << "";
    // Blanks inside the quotes are trimmed from both the address and the port.
    QTest::newRow("blanks around address and port")
        << QByteArray("NoProxy=0\r\nAddress=\" p \"\r\nPort=\" 8080 \"\r\n") << "p" << 8080 << ""
        << "";
    // A leading $ marks hexadecimal, so $50 gives port 80.
    QTest::newRow("hex port") << QByteArray("NoProxy=0\r\nAddress=p\r\nPort=$50\r\n") << "p" << 80 << ""
                              << "";
    // An empty or non-numeric port is reported; the port stays 0 and the user name is not taken
    // either.
    QTest::newRow("empty port") << QByteArray("NoProxy=0\r\nAddress=p\r\nPort=\r\nUserName=me\r\n") << "p" << 0 << ""
                                << "'' is not a valid integer value";
    QTest::newRow("port abc") << QByteArray("NoProxy=0\r\nAddress=p\r\nPort=abc\r\nUserName=me\r\n") << "p" << 0 << ""
                              << "'abc' is not a valid integer value";
    // 65535 is the highest port accepted.
    QTest::newRow("highest port") << QByteArray("NoProxy=0\r\nAddress=p\r\nPort=65535\r\n") << "p" << 65535 << ""
                                  << "";
    // Out of range, the port set before would stay in use without a word.
    for (const char *outOfRange : {"65536", "$10050", "0", "-1"}) {
        // $10050 is 65616, above 65535, and 0 and -1 are below 1. Each is reported with the range
        // in the message, and server stays p while port and user stay empty.
        QTest::addRow("port %s", outOfRange)
            << QByteArray("NoProxy=0\r\nAddress=p\r\nPort=") + outOfRange + "\r\nUserName=me\r\n"
            << "p" << 0 << ""
            << QStringLiteral("'%1' is not a valid port number (1 to 65535)").arg(QLatin1String(outOfRange));
    }
}

void TestMainWindow::proxyHandOver()
{
    QFETCH(QByteArray, connection);
    QFETCH(QString, server);
    QFETCH(int, port);
    QFETCH(QString, user);
    QFETCH(QString, error);

    // A null connection starts with no settings file at all; otherwise the Connection header is
    // put in front.
    TfrmMain &window = m_main->start(connection.isNull() ? QByteArray() : "[Connection]\r\n" + connection);
    const HttpSettings &http = window.HTTP().settings();
    QCOMPARE(http.proxyServer, server);
    QCOMPARE(http.proxyPort, port);
    QCOMPARE(http.proxyUserName, user);
    // Exactly the expected error, or none.
    QCOMPARE(m_main->errors, error.isEmpty() ? QStringList() : QStringList{error});
}

void TestMainWindow::failedProxyKeepsWindow()
{
    // The window shows, the failure is reported once, and the steps before it
    // (the direction) took effect.
    m_main->start("[General]\r\nDirection=1\r\n[Connection]\r\nNoProxy=0\r\nAddress=p\r\nPort=1x\r\n");
    QVERIFY(m_main->window().isVisible());
    // '1x' is not a number, so the integer message is reported, not the port-range one.
    QCOMPARE(m_main->errors, QStringList{"'1x' is not a valid integer value"});
    QCOMPARE(label("labFromLang"), QStringLiteral("Vietnamese"));
}

void TestMainWindow::swap_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("result");
    // A text with a line break, both panes filled, and both empty; each pair must be exchanged
    // exactly.
    QTest::newRow("empty result") << "hello\r\nworld"
                                  << "";
    QTest::newRow("both filled") << "hello"
                                 << "xin chào";
    QTest::newRow("both empty") << ""
                                << "";
}

void TestMainWindow::swap()
{
    QFETCH(QString, source);
    QFETCH(QString, result);
    TfrmMain &window = m_main->start("[General]\r\nDirection=0\r\n");
    window.SetPaneText(0, source);
    window.SetPaneText(1, result);
    m_main->click("btnSwap");
    QCOMPARE(window.GetPaneText(0), result);
    QCOMPARE(window.GetPaneText(1), source);
    // Swap exchanges only the texts; the direction stays 0.
    QCOMPARE(Settings.Direction, 0);
}

void TestMainWindow::paneButtons()
{
    TfrmMain &window = m_main->start();
    QClipboard *clipboard = QGuiApplication::clipboard();
    // The leading blanks and the trailing line break do not come back: both the copy and
    // GetPaneText give "source".
    window.SetPaneText(0, "  source\r\n");
    window.SetPaneText(1, "result");

    // Copy takes the whole text, whatever is selected.
    QTextCursor cursor = m_main->pane(0)->textCursor();
    // A selection from position 3 to 5 is made to show that the copy ignores it.
    cursor.setPosition(3);
    cursor.setPosition(5, QTextCursor::KeepAnchor);
    m_main->pane(0)->setTextCursor(cursor);
    m_main->click("btnCopy");
    QCOMPARE(clipboard->text(), QStringLiteral("source"));
    m_main->click("btnCopy2");
    QCOMPARE(clipboard->text(), QStringLiteral("result"));

    m_main->click("btnClear2");
    QCOMPARE(window.GetPaneText(1), QString());
    QCOMPARE(window.GetPaneText(0), QStringLiteral("source"));
    m_main->click("btnCopy2");
    // Copying an empty pane leaves the clipboard empty.
    QCOMPARE(clipboard->text(), QString());
    m_main->click("btnClear");
    QCOMPARE(window.GetPaneText(0), QString());
    QVERIFY(m_main->errors.isEmpty());
}

void TestMainWindow::contextMenuActsOnItsPane()
{
    TfrmMain &window = m_main->start();
    window.SetPaneText(0, "source");
    window.SetPaneText(1, "result");

    // Cut empties only the result pane and puts its text on the clipboard.
    chooseFromMenu(1, "Cut1");
    QCOMPARE(window.GetPaneText(1), QString());
    QCOMPARE(window.GetPaneText(0), QStringLiteral("source"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("result"));

    chooseFromMenu(0, "Clear1");
    QCOMPARE(window.GetPaneText(0), QString());

    window.SetPaneText(1, "again");
    chooseFromMenu(1, "Copy1");
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("again"));
    QGuiApplication::clipboard()->setText("pasted");
    // Paste fills only the pane the menu was opened on.
    chooseFromMenu(0, "Paste1");
    QCOMPARE(window.GetPaneText(0), QStringLiteral("pasted"));
    QCOMPARE(window.GetPaneText(1), QStringLiteral("again"));
    chooseFromMenu(1, "Paste1");
    QCOMPARE(window.GetPaneText(1), QStringLiteral("pasted"));
    // What is pasted into the result pane is the window's last result.
    QVERIFY(!m_main->pastesOnComingBack(QStringLiteral("pasted")));
    window.SetPaneText(0, QStringLiteral("pasted"));

    // Cut of an empty pane puts empty text on the clipboard.
    chooseFromMenu(0, "Clear1");
    chooseFromMenu(0, "Cut1");
    QCOMPARE(QGuiApplication::clipboard()->text(), QString());
    QCOMPARE(window.GetPaneText(1), QStringLiteral("pasted"));
}

void TestMainWindow::controlFonts_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<int>("points");
    // The four caption labels are all bold at 9 points.
    for (const char *caption : {"labFrom", "labFromLang", "labTo", "labToLang"})
        QTest::addRow("%s", caption) << "frmMain" << caption << true << 9;
    QTest::newRow("lbl1") << "frmMain"
                          << "lbl1" << false << 9;
    QTest::newRow("rbEngToChn") << "frmMain"
                                << "rbEngToChn" << false << 9;
    QTest::newRow("btnTrans") << "frmMain"
                              << "btnTrans" << false << 9;
    // Dialog controls are checked too; the About dialog's product name is the only row at 12
    // points.
    QTest::newRow("About labProduct") << "frmAbout"
                                      << "labProduct" << true << 12;
    QTest::newRow("About labVer") << "frmAbout"
                                  << "labVer" << true << 9;
    QTest::newRow("About labCopy") << "frmAbout"
                                   << "labCopy" << false << 9;
    QTest::newRow("Options chkAutoPaste") << "frmOptions"
                                          << "chkAutoPaste" << false << 9;
    QTest::newRow("Options labAddress") << "frmOptions"
                                        << "labAddress" << false << 9;
}

void TestMainWindow::controlFonts()
{
    QFETCH(QString, form);
    QFETCH(QString, control);
    QFETCH(bool, bold);
    QFETCH(int, points);
    // Holds a dialog created for the row; the main window belongs to the fixture instead.
    std::unique_ptr<QWidget> dialog;
    QWidget *owner = nullptr;
    if (form == "frmMain") {
        owner = &m_main->start();
    } else {
        if (form == "frmAbout")
            dialog = std::make_unique<TfrmAbout>();
        else
            dialog = std::make_unique<TfrmOptions>(nullptr);
        owner = dialog.get();
    }
    auto *widget = owner->findChild<QWidget *>(control);
    QVERIFY(widget);
    // A control with no text of its own is measured with this text instead.
    QString text = QStringLiteral("Translate from :");
    if (auto *l = qobject_cast<QLabel *>(widget); l && !l->text().isEmpty())
        text = l->text();
    else if (auto *b = qobject_cast<QAbstractButton *>(widget); b && !b->text().isEmpty())
        text = b->text();

    // The font found for the control, not the one it asks for.
    const QFontInfo shown = widget->fontInfo();
    // fontInfo reports the face matched on this system, so a missing Tahoma would show up here as
    // another family.
    QCOMPARE(shown.family(), QStringLiteral("Tahoma"));
    QCOMPARE(shown.bold(), bold);
    QCOMPARE(shown.pointSize(), points);
    if (bold) {
        // Bold shows as bold: the strokes carry clearly more ink than the same
        // text in the regular weight (a face that only claims to be bold draws
        // no more than the regular one).
        QFont regular = widget->font();
        // The same font with only the weight changed, so the comparison isolates boldness.
        regular.setBold(false);
        const double heavy = ink(widget->font(), text);
        const double plain = ink(regular, text);
        // Bold must leave at least 25% more ink; for example, a regular weight of 400 requires a
        // bold of 500 or more.
        QVERIFY2(heavy >= 1.25 * plain, qPrintable(QStringLiteral("bold %1, regular %2").arg(heavy).arg(plain)));
    }
}

void TestMainWindow::paste()
{
    TfrmMain &window = m_main->start();
    QClipboard *clipboard = QGuiApplication::clipboard();
    window.SetPaneText(0, "source");
    window.SetPaneText(1, "result");

    // An empty clipboard first.
    clipboard->clear();
    m_main->click("btnPaste2"); // an empty clipboard changes nothing in the result pane
    QCOMPARE(window.GetPaneText(1), QStringLiteral("result"));
    m_main->click("btnPaste"); // but empties the source pane
    QCOMPARE(window.GetPaneText(0), QString());

    // Lone line feeds come back as CR LF, and the trailing break is dropped.
    clipboard->setText("line one\nline two\n");
    m_main->click("btnPaste");
    QCOMPARE(window.GetPaneText(0), QStringLiteral("line one\r\nline two"));
    m_main->click("btnPaste2");
    QCOMPARE(window.GetPaneText(1), QStringLiteral("line one\r\nline two"));
    // The clipboard's text, as it was, is the last result now: coming back
    // does not paste it; the result pane's text before it never was one.
    QVERIFY(!m_main->pastesOnComingBack(QStringLiteral("line one\nline two\n")));
    // The result pane's earlier text never came in as a last result, so coming back with it on the
    // clipboard does paste.
    QVERIFY(m_main->pastesOnComingBack(QStringLiteral("result")));
}

void TestMainWindow::automaticPaste()
{
    // AutoPaste=1 switches automatic paste on at start.
    TfrmMain &window = m_main->start("[General]\r\nAutoPaste=1\r\n");
    QClipboard *clipboard = QGuiApplication::clipboard();
    QVERIFY(Settings.AutoPaste);
    // The window has to be active first, so that later activations can be told apart.
    QTRY_VERIFY(window.isActiveWindow());

    // The window becoming active again inside the program (one of its own
    // dialogs or boxes closed) leaves the pane to the user.
    window.SetPaneText(0, "typed");
    clipboard->setText("from elsewhere");
    // A WindowActivate sent to the window alone stands for one of the program's own dialogs
    // closing; the application stays active all along.
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&window, &activate);
    // The short wait gives a paste the chance to happen before the check that none did.
    QTest::qWait(20);
    QCOMPARE(window.GetPaneText(0), QStringLiteral("typed"));

    // The program becoming the active application.
    window.SetPaneText(0, "");
    clipboard->setText("switched back");
    // comeBack makes the whole application active again, and that is what triggers the paste.
    m_main->comeBack();
    // The paste may come after a turn of the event loop, hence the retrying compare.
    QTRY_COMPARE(window.GetPaneText(0), QStringLiteral("switched back"));

    // Neither an empty clipboard nor the last result is pasted back.
    window.SetPaneText(0, "kept");
    // An empty clipboard leaves the pane as it was.
    clipboard->clear();
    m_main->comeBack();
    QTest::qWait(20);
    QCOMPARE(window.GetPaneText(0), QStringLiteral("kept"));

    // Pasting into the result pane makes this text the last result.
    clipboard->setText("last result");
    m_main->click("btnPaste2");
    QCOMPARE(window.GetPaneText(1), QStringLiteral("last result"));
    m_main->comeBack();
    QTest::qWait(20);
    QCOMPARE(window.GetPaneText(0), QStringLiteral("kept"));
    m_main->click("btnPaste"); // the explicit paste still pastes
    QCOMPARE(window.GetPaneText(0), QStringLiteral("last result"));

    // With AutoPaste off, activation does nothing.
    Settings.AutoPaste = false;
    // The flag is changed in memory only, and the next activation already heeds it.
    clipboard->setText("ignored");
    m_main->comeBack();
    QTest::qWait(20);
    QCOMPARE(window.GetPaneText(0), QStringLiteral("last result"));
}

void TestMainWindow::automaticPasteAfterAResult_data()
{
    QTest::addColumn<QString>("clipboard"); // what the clipboard holds when the window becomes active
    QTest::newRow("empty") << "empty";
    QTest::newRow("a picture, no text") << "picture";
    QTest::newRow("the last result") << "last result";
}

void TestMainWindow::automaticPasteAfterAResult()
{
    QFETCH(QString, clipboard);
    TfrmMain &window = m_main->start("[General]\r\nAutoPaste=1\r\n");
    QClipboard *board = QGuiApplication::clipboard();
    // A paste into the result pane makes its text the last result.
    board->setText("last result");
    // The paste goes into the result pane, and the compare below shows it landed there.
    m_main->click("btnPaste2");
    QCOMPARE(window.GetPaneText(1), QStringLiteral("last result"));
    // The source holds text of its own, so any paste would show as a change.
    window.SetPaneText(0, "kept");

    if (clipboard == "empty") {
        board->clear();
    } else if (clipboard == "picture") {
        // setMimeData takes ownership of data, so it is not deleted here.
        auto *data = new QMimeData;
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::red);
        data->setImageData(picture);
        board->setMimeData(data);
    }
    // The source must stay as it is for every row. In the last row the clipboard still holds the
    // last result set above.
    m_main->comeBack();
    // 30 ms lets a paste caused by the activation happen before the check.
    QTest::qWait(30);
    QCOMPARE(window.GetPaneText(0), QStringLiteral("kept"));
}

void TestMainWindow::enterPressesTranslate()
{
    m_main->start();
    auto *translate = m_main->translateButton();
    QSignalSpy clicked(translate, &QPushButton::clicked);
    auto *radio = m_main->child<QRadioButton>("rbEngToChn");
    // With focus on the radio button, which does not use Return itself, the default button gets
    // the key.
    radio->setFocus();
    QTest::keyClick(radio, Qt::Key_Return);
    // Exactly one click.
    QTRY_COMPARE(clicked.count(), 1);

    // In the source pane Enter starts a new line.
    m_main->pane(0)->setFocus();
    QTest::keyClicks(m_main->pane(0), "a");
    // Return in the pane starts a new line; the pane reads it back as CR LF.
    QTest::keyClick(m_main->pane(0), Qt::Key_Return);
    QTest::keyClicks(m_main->pane(0), "b");
    // The wait gives a stray default-button click the chance to show before the count is taken.
    QTest::qWait(50);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(m_main->window().GetPaneText(0), QStringLiteral("a\r\nb"));
}

void TestMainWindow::fixtureRestoresWhatItReplaced()
{
    // Globals the inner fixture replaces, saved to compare once it is gone.
    const QString settingsFile = SettingsFileName;
    const QString baseUrl = TranslateBaseUrl;
    // QPointer becomes null when the window it tracks is deleted.
    QPointer<TfrmMain> innerWindow;
    // A test that ends early (a failed check returns from it) drops its
    // fixture as this block does, open window and all.
    [&] {
        // While it lives, the inner fixture takes over the sinks, the settings file name and the
        // base URL; its destructor must put back the outer fixture's values.
        MainWindowFixture inner;
        innerWindow = &inner.start("[General]\r\nDirection=1\r\n");
        // A changed base URL, to check that it gets restored.
        TranslateBaseUrl = QStringLiteral("http://127.0.0.1:9");
        // This message must go to the inner fixture's recorder, not the outer one's.
        ErrorDisplay::show(QStringLiteral("inner"));
        QCOMPARE(inner.errors, QStringList{"inner"});
    }();
    // Dropping the fixture deleted the window it started.
    QVERIFY(innerWindow.isNull());
    QCOMPARE(SettingsFileName, settingsFile);
    QCOMPARE(TranslateBaseUrl, baseUrl);
    // In force again: the recorders of the fixture this test started with
    // (an empty sink here would show real boxes and start real programs).
    const ErrorDisplay::Sink errorSink = inForce(&ErrorDisplay::setSink);
    // Each sink is read through inForce, which leaves it set.
    const MessageBoxes::Sink boxSink = inForce(&MessageBoxes::setSink);
    const Shell::Sink shellSink = inForce(&Shell::setSink);
    // All three must be set again, to the outer fixture's recorders.
    QVERIFY(errorSink && boxSink && shellSink);
    // Calling each sink must add to the outer fixture's records, which shows these are its
    // recorders.
    errorSink(QStringLiteral("outer"));
    // The box recorder answers 1 for this box.
    QCOMPARE(boxSink(QStringLiteral("outer box"), MsgInformation), 1);
    shellSink(QStringLiteral("http://outer.example/"), Shell::Window::Maximized);
    QCOMPARE(m_main->errors, QStringList{"outer"});
    QCOMPARE(m_main->boxes, (QList<QPair<QString, int>>{{"outer box", MsgInformation}}));
    QCOMPARE(m_main->opened,
             (QList<QPair<QString, Shell::Window>>{{"http://outer.example/", Shell::Window::Maximized}}));
}

// A main of its own instead of QTEST_MAIN, so the program's Application class sets up the
// application before any test function runs.
int main(int argc, char **argv)
{
    Application app(argc, argv);
    // Declared after app, so the test object is destroyed before the application.
    TestMainWindow test;
    return QTest::qExec(&test, argc, argv);
}

// A file named on the command line is opened before the window is first
// activated; with automatic paste on, that activation must not put the
// clipboard over it. Later activations paste as usual, and a file that could
// not be read leaves automatic paste as it was.
void TestMainWindow::fileOpenedAtStartSurvivesActivation()
{
    TfrmMain &window = m_main->start("[General]\r\nAutoPaste=1\r\n");
    QClipboard *clipboard = QGuiApplication::clipboard();
    // The file is written into the fixture's folder; missing.txt never is.
    QVERIFY(writeBytes(m_main->path("opened.txt"), "from the file"));
    clipboard->setText("from the clipboard");

    // Opening a missing file throws, and automatic paste stays as it was: the activation after it
    // pastes the clipboard.
    QVERIFY_THROWS_EXCEPTION(std::exception, window.OpenIntoSource(QFile::encodeName(m_main->path("missing.txt"))));
    m_main->comeBack();
    QTRY_COMPARE(window.GetPaneText(0), QStringLiteral("from the clipboard"));

    window.SetPaneText(0, QString());
    // QFile::encodeName gives the path in the local 8-bit encoding, the form OpenIntoSource takes.
    window.OpenIntoSource(QFile::encodeName(m_main->path("opened.txt")));
    // The first activation after a successful open must leave the file's text in place.
    m_main->comeBack();
    QTest::qWait(20);
    QCOMPARE(window.GetPaneText(0), QStringLiteral("from the file"));

    // The activation after that one pastes as usual.
    m_main->comeBack();
    QTRY_COMPARE(window.GetPaneText(0), QStringLiteral("from the clipboard"));
}

#include "tst_mainwindow.moc"
