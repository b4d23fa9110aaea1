// The resizable window, its place kept for the next start, and the panes' font size keys.

#include "panes/RichStyle.h"
#include "platform/Application.h"
#include "platform/Components.h"
#include "settings/Params.h"
#include "settings/frm_Options.h"
#include "shell/WindowPlace.h"
#include "shell/frm_Main.h"
#include "support/Files.h"
#include "support/MainWindowFixture.h"

#include <QCheckBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <QtTest>

#include <functional>
#include <memory>

using namespace testsupport;

// The window that can grow (its controls following the edges, its place kept
// for the next start, on a screen) and the panes' font size keys, offscreen.
// The window manager's side (the maximize button, maximizing, a real frame)
// is in tst_desktop.
class TestResizable : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainWindowFixture> m_main;

    // Asks the fixture on each call instead of keeping a reference, so places() and isFixed() use
    // whatever m_main->window() returns at that moment, including after start() has been called
    // again.
    TfrmMain &window() const { return m_main->window(); }
    // Closes the window as the user does (its close handler runs) and starts
    // it again on the settings file it left.
    TfrmMain &closeAndStartAgain()
    {
        window().close();
        // When closing left no settings file, start() gets a null QByteArray, the same value the
        // "no file" data rows give it.
        const QByteArray kept = QFile::exists(SettingsFileName) ? readBytes(SettingsFileName) : QByteArray();
        return m_main->start(kept);
    }
    void setResizableInOptions(bool on)
    {
        // The checkbox is changed inside the options dialog that the fixture runs, so the window
        // learns of it only through that dialog. switchingInOptions then checks both the window
        // and the file written.
        m_main->withOptions([on](TfrmOptions &d) { d.findChild<QCheckBox *>("chkResizable")->setChecked(on); });
    }
    // The places of the controls that follow the window's size.
    QHash<QString, QRect> places() const
    {
        QHash<QString, QRect> all;
        // Only direct, named children that are not windows count, so popup menus and dialogs owned
        // by the window stay out. QHash::insert replaces, so of two children sharing a name only
        // the later one found is kept.
        for (QWidget *child : window().findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            if (!child->objectName().isEmpty() && !child->isWindow())
                all.insert(child->objectName(), child->geometry());
        return all;
    }
    // True only when no sign of resizing is left: minimum, maximum and current size all equal the
    // base client size, there is no maximize button hint, and the status bar has no size grip.
    bool isFixed() const
    {
        const QSize base(TfrmMain::BaseClientWidth, TfrmMain::BaseClientHeight);
        return window().minimumSize() == base && window().maximumSize() == base && window().size() == base
               && !(window().windowFlags() & Qt::WindowMaximizeButtonHint)
               && !window().findChild<QStatusBar *>("Bar")->isSizeGripEnabled();
    }

private slots:
    // QtTest calls init before each test function runs, so each test starts on a fresh fixture and
    // window; cleanup drops it afterwards.
    void init() { m_main = std::make_unique<MainWindowFixture>(); }
    void cleanup() { m_main.reset(); }

    void placeOnScreens_data();
    void placeOnScreens();
    void readWindowSettings_data();
    void readWindowSettings();
    void fixedUnlessResizable_data();
    void fixedUnlessResizable();
    void controlsFollowTheirEdges_data();
    void controlsFollowTheirEdges();
    void switchingInOptions();
    void placeKeptForTheNextStart();
    void closingWritesOnlyWhatChanged_data();
    void closingWritesOnlyWhatChanged();
    void unwritableFileAtClose();
    void fontSizeKeys_data();
    void fontSizeKeys();
    void fontSizeKeepsTextAndStyles();
    void ctrlWheelStepsBothPanes();
    void largeTextLaidOutInSteps();
    void fontSizeKeptForTheNextStart();
};

void TestResizable::placeOnScreens_data()
{
    // Each row holds the kept rectangle, the screens' available areas (the first being the primary
    // one) and the rectangle expected back.
    QTest::addColumn<QRect>("kept");
    QTest::addColumn<QList<QRect>>("areas");
    QTest::addColumn<QRect>("placed");
    const QRect one(0, 0, 1280, 1024);
    const QRect right(1280, 0, 1920, 1080);
    const QList<QRect> single{one};
    const QList<QRect> two{one, right};
    // Frame: 4 at the sides and the bottom, 28 at the top; smallest 528x545.
    QTest::newRow("fits: stays") << QRect(100, 100, 700, 600) << single << QRect(100, 100, 700, 600);
    // It is pushed back inside on both axes, keeping the right and bottom frame on screen: x =
    // 1280 - 4 - 700 = 576 and y = 1024 - 4 - 600 = 420.
    QTest::newRow("off every screen, right and below")
        << QRect(5000, 4000, 700, 600) << single << QRect(1280 - 4 - 700, 1024 - 4 - 600, 700, 600);
    // It is clamped to the frame's left and top margins, so the title bar stays reachable at (4,
    // 28).
    QTest::newRow("off every screen, left and above")
        << QRect(-3000, -2000, 700, 600) << single << QRect(4, 28, 700, 600);
    // Touching neither screen, it goes to the first area in the list. It lay below that area, so y
    // becomes 1024 - 4 - 600 = 420 and x becomes the left margin, 4.
    QTest::newRow("off every screen: the primary one")
        << QRect(-3000, 2000, 700, 600) << two << QRect(4, 1024 - 4 - 600, 700, 600);
    // It is shrunk to the area less the frame, 1280 - 8 = 1272 wide and 1024 - 32 = 992 tall, then
    // placed at the margins.
    QTest::newRow("larger than the screen") << QRect(0, 0, 3000, 2500) << single << QRect(4, 28, 1280 - 8, 1024 - 32);
    QTest::newRow("title bar above the top") << QRect(200, 10, 700, 600) << single << QRect(200, 28, 700, 600);
    QTest::newRow("half off the right edge")
        << QRect(1000, 100, 700, 600) << single << QRect(1280 - 4 - 700, 100, 700, 600);
    QTest::newRow("on the second screen: stays") << QRect(1500, 200, 1000, 700) << two << QRect(1500, 200, 1000, 700);
    // Of its 1000 px width, 180 lie on the first screen and 820 on the second, so it moves onto
    // the second, at that screen's left edge plus the margin: 1280 + 4 = 1284.
    QTest::newRow("mostly on the second screen: onto it")
        << QRect(1100, 200, 1000, 700) << two << QRect(1284, 200, 1000, 700);
    // Here 580 px lie on the first screen and 420 on the second, so it stays on the first and its
    // right side comes in: x = 1280 - 4 - 1000 = 276.
    QTest::newRow("mostly on the first screen: onto it")
        << QRect(700, 200, 1000, 700) << two << QRect(1280 - 4 - 1000, 200, 1000, 700);
    QTest::newRow("larger than the second screen: its size")
        << QRect(1400, 0, 2500, 1500) << two << QRect(1284, 28, 1920 - 8, 1080 - 32);
    // The smallest size wins over the screen: 528x545 is kept at the margins even though it
    // overflows the 500x400 area.
    QTest::newRow("screen smaller than the window's smallest")
        << QRect(50, 50, 600, 600) << QList<QRect>{QRect(0, 0, 500, 400)} << QRect(4, 28, 528, 545);
    // With an empty list of areas there is nothing to fit to, so the kept rectangle comes back
    // unchanged.
    QTest::newRow("no screens: as kept") << QRect(5000, 4000, 700, 600) << QList<QRect>{}
                                         << QRect(5000, 4000, 700, 600);
}

void TestResizable::placeOnScreens()
{
    QFETCH(QRect, kept);
    QFETCH(QList<QRect>, areas);
    QFETCH(QRect, placed);
    // The arguments are the kept rectangle, the areas, the window's smallest size, and the frame
    // as left, top, right and bottom margins.
    QCOMPARE(PlaceOnScreens(kept, areas, QSize(528, 545), QMargins(4, 28, 4, 4)), placed);
}

void TestResizable::readWindowSettings_data()
{
    QTest::addColumn<QByteArray>("window");
    QTest::addColumn<QRect>("bounds");
    QTest::addColumn<bool>("maximized");
    QTest::addColumn<int>("fontSize");
    QTest::newRow("nothing kept") << QByteArray() << QRect() << false << 0;
    // A negative Left is accepted as it stands; bringing such a place back onto a screen is left
    // to PlaceOnScreens.
    QTest::newRow("all kept") << QByteArray("Left=-20\r\nTop=30\r\nWidth=700\r\nHeight=600\r\nMaximized=1\r\n"
                                            "FontSize=20\r\n")
                              << QRect(-20, 30, 700, 600) << true << 20;
    QTest::newRow("no height: no bounds") << QByteArray("Left=20\r\nTop=30\r\nWidth=700\r\n") << QRect() << false << 0;
    QTest::newRow("a word: no bounds") << QByteArray("Left=20\r\nTop=x\r\nWidth=700\r\nHeight=600\r\n") << QRect()
                                       << false << 0;
    // A zero width counts like a missing key: there are no bounds at all, not a rectangle of zero
    // width.
    QTest::newRow("no width: no bounds") << QByteArray("Left=20\r\nTop=30\r\nWidth=0\r\nHeight=600\r\n") << QRect()
                                         << false << 0;
    QTest::newRow("font size 8") << QByteArray("FontSize=8\r\n") << QRect() << false << 8;
    QTest::newRow("font size 48") << QByteArray("FontSize=48\r\n") << QRect() << false << 48;
    // The accepted font sizes run from 8 to 48 inclusive. 7 and 49, just outside, read as 0,
    // meaning no size kept.
    QTest::newRow("font size 7 is ignored") << QByteArray("FontSize=7\r\n") << QRect() << false << 0;
    QTest::newRow("font size 49 is ignored") << QByteArray("FontSize=49\r\n") << QRect() << false << 0;
    QTest::newRow("font size -14 is ignored") << QByteArray("FontSize=-14\r\n") << QRect() << false << 0;
    QTest::newRow("font size not a number") << QByteArray("FontSize=big\r\n") << QRect() << false << 0;
    QTest::newRow("font size with a unit") << QByteArray("FontSize=12pt\r\n") << QRect() << false << 0;
}

void TestResizable::readWindowSettings()
{
    QFETCH(QByteArray, window);
    QFETCH(QRect, bounds);
    QFETCH(bool, maximized);
    QFETCH(int, fontSize);
    const QString path = m_main->path(QStringLiteral("window.ini"));
    // Each row's keys go under a [Window] header, in a file of the row's own, apart from
    // SettingsFileName.
    QVERIFY(writeBytes(path, "[Window]\r\n" + window));
    const TWindowSettings kept = ReadWindowSettings(path);
    QCOMPARE(kept.Bounds, bounds);
    QCOMPARE(kept.Maximized, maximized);
    QCOMPARE(kept.FontSize, fontSize);
}

void TestResizable::fixedUnlessResizable_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<bool>("resizable");
    QTest::newRow("no file") << QByteArray() << false;
    QTest::newRow("off") << QByteArray("[General]\r\nResizable=0\r\n") << false;
    // Even with a kept place and Maximized=1, a window started fixed ignores them: the checks
    // below still find it unmaximized at the first size.
    QTest::newRow("off, with a place kept")
        << QByteArray("[General]\r\nResizable=0\r\n[Window]\r\nLeft=10\r\nTop=40\r\nWidth=700\r\nHeight=600\r\n"
                      "Maximized=1\r\n")
        << false;
    QTest::newRow("on") << QByteArray("[General]\r\nResizable=1\r\n") << true;
}

void TestResizable::fixedUnlessResizable()
{
    QFETCH(QByteArray, settings);
    QFETCH(bool, resizable);
    TfrmMain &w = m_main->start(settings);
    QCOMPARE(Settings.Resizable, resizable);
    QCOMPARE(w.resizable(), resizable);
    // isFixed compares with TfrmMain's base client size, so the fixed rows also show that this
    // base is the 528x545 checked below.
    QCOMPARE(isFixed(), !resizable);
    QVERIFY(!w.isMaximized());
    QCOMPARE(w.size(), QSize(528, 545)); // the first size either way
    w.resize(800, 700);
    // The fixed window's minimum and maximum hold it at 528x545, while the resizable one takes the
    // new size.
    QCOMPARE(w.size(), resizable ? QSize(800, 700) : QSize(528, 545));
    w.resize(300, 300); // never smaller than the first size
    QCOMPARE(w.size(), QSize(528, 545));
}

void TestResizable::controlsFollowTheirEdges_data()
{
    // How each control moves and grows with the extra width and height; the
    // two panes share the extra height, the upper one taking the smaller half.
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("followsRight"); // x moves with the right edge
    QTest::addColumn<bool>("widens");
    QTest::addColumn<int>("down");   // moves down: 0, 1 with the upper pane's bottom, 2 with the window's
    QTest::addColumn<int>("taller"); // 0, 1 the upper pane's share, 2 the lower pane's
    const auto row = [](const char *name, bool right, bool wide, int down, int tall) {
        QTest::newRow(name) << QString::fromLatin1(name) << right << wide << down << tall;
    };
    row("labFrom", false, false, 0, 0);
    row("labFromLang", false, false, 0, 0);
    row("E1", false, true, 0, 1);
    row("labTo", false, false, 1, 0);
    row("labToLang", false, false, 1, 0);
    row("ImgLoad", false, false, 1, 0);
    row("E2", false, true, 1, 2);
    row("rgDirection", false, false, 2, 0);
    row("btnHelp", false, false, 2, 0);
    row("btnTrans", true, false, 2, 0);
    // The source pane's buttons only move right, with the extra width.
    for (const char *source : {"btnOpen", "btnClear", "btnSave", "btnCopy", "btnPaste"})
        row(source, true, false, 0, 0);
    // These buttons move right and also down with the upper pane's bottom, so they stay beside the
    // lower pane.
    for (const char *between : {"btnSwap", "btnClear2", "btnSave2", "btnCopy2", "btnPaste2", "btnPrint"})
        row(between, true, false, 1, 0);
    row("lbl1", true, false, 0, 0);
    row("Bar", false, true, 2, 0);
}

void TestResizable::controlsFollowTheirEdges()
{
    QFETCH(QString, control);
    QFETCH(bool, followsRight);
    QFETCH(bool, widens);
    QFETCH(int, down);
    QFETCH(int, taller);
    TfrmMain &w = m_main->start("[General]\r\nResizable=1\r\n");
    // The places at the first size are the base that every resize is measured from. An unknown
    // name gives an invalid QRect, and the failure message then names the control.
    const QRect base = places().value(control);
    QVERIFY2(base.isValid(), qPrintable(control));
    // An odd extra height: 50 for the upper pane, 51 for the lower.
    for (const QSize extra : {QSize(200, 101), QSize(37, 0), QSize(0, 300), QSize(0, 0)}) {
        // The sizes go up and down in turn. The last one, (0, 0), returns to the first size and
        // must restore each place exactly.
        w.resize(QSize(528, 545) + extra);
        QCOMPARE(w.size(), QSize(528, 545) + extra);
        // Integer division rounds down, so the upper pane gets the smaller half: for 101, upper =
        // 50 and lower = 51, and a control with down 2 moves by the whole 101.
        const int upper = extra.height() / 2;
        const int lower = extra.height() - upper;
        const QRect expected(base.x() + (followsRight ? extra.width() : 0),
                             base.y()
                                 + (down == 0   ? 0
                                    : down == 1 ? upper
                                                : extra.height()),
                             base.width() + (widens ? extra.width() : 0),
                             base.height()
                                 + (taller == 0   ? 0
                                    : taller == 1 ? upper
                                                  : lower));
        QCOMPARE(places().value(control), expected);
    }
    // The status bar is the window's bottom, the panes' buttons beside them.
    w.resize(900, 800);
    // QRect::bottom() is y + height - 1, so a bar flush with the window's bottom ends at height -
    // 1.
    QCOMPARE(places().value("Bar").bottom(), w.height() - 1);
    QCOMPARE(places().value("Bar").width(), w.width());
    // At 900x800, the buttons of the lower pane lie to its right and not above its top, and the
    // upper pane's buttons end no lower than that pane.
    QVERIFY(places().value("btnClear2").left() > places().value("E2").right());
    QVERIFY(places().value("btnClear2").top() >= places().value("E2").top());
    QVERIFY(places().value("btnPaste").bottom() <= places().value("E1").bottom());
}

void TestResizable::switchingInOptions()
{
    TfrmMain &w = m_main->start("[General]\r\nAutoCopy=1\r\n");
    // These places are taken while the window is still fixed, so the comparison after switching
    // off proves that each control went back to the fixed layout.
    const QHash<QString, QRect> fixedPlaces = places();
    QVERIFY(isFixed());
    setResizableInOptions(true);
    QVERIFY(w.resizable());
    QVERIFY(!isFixed());
    QCOMPARE(w.size(), QSize(528, 545));
    QVERIFY(w.windowFlags() & Qt::WindowMaximizeButtonHint);
    // Turning resizing on lifts the maximum to Qt's widget limit, while the size stays 528x545
    // until it is changed.
    QCOMPARE(w.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    QVERIFY(readBytes(SettingsFileName).contains("Resizable=1\r\n"));
    w.resize(900, 760);
    QCOMPARE(w.size(), QSize(900, 760));
    // Off: the fixed window of the first size again, every control where it
    // was in it.
    setResizableInOptions(false);
    QVERIFY(!w.resizable());
    QVERIFY(isFixed());
    // The window was 900x760 just before; switching off brings it back to the base size and every
    // named child back to its fixed place.
    QCOMPARE(places(), fixedPlaces);
    QVERIFY(readBytes(SettingsFileName).contains("Resizable=0\r\n"));
    QVERIFY(m_main->errors.isEmpty());
}

void TestResizable::placeKeptForTheNextStart()
{
    TfrmMain &w = m_main->start("[General]\r\nResizable=1\r\n");
    // setGeometry sets the client area, not the frame, and these are the numbers the [Window] keys
    // store on close.
    w.setGeometry(40, 60, 700, 620);
    TfrmMain &again = closeAndStartAgain();
    QVERIFY(again.resizable());
    QCOMPARE(again.geometry(), QRect(40, 60, 700, 620));
    // The keys are written in the order Left, Top, Width, Height, Maximized, each ending in CRLF,
    // right after the header.
    QVERIFY(readBytes(SettingsFileName)
                .contains("[Window]\r\nLeft=40\r\nTop=60\r\nWidth=700\r\nHeight=620\r\n"
                          "Maximized=0\r\n"));
    // Kept far off the screen (800x600 offscreen) and larger than it: back on it.
    TfrmMain &off = m_main->start("[General]\r\nResizable=1\r\n[Window]\r\nLeft=4000\r\nTop=-3000\r\n"
                                  "Width=2000\r\nHeight=560\r\n");
    const QRect area = off.screen()->availableGeometry();
    QVERIFY2(area.contains(off.geometry()),
             qPrintable(QStringLiteral("%1,%2 %3x%4").arg(off.x()).arg(off.y()).arg(off.width()).arg(off.height())));
    // Of the kept 2000x560 only the width exceeds the screen, so the height stays 560 and the
    // width is cut, but not below the smallest 528.
    QCOMPARE(off.height(), 560);
    QVERIFY(off.width() < 2000 && off.width() >= 528);
    QVERIFY(m_main->errors.isEmpty());
}

void TestResizable::closingWritesOnlyWhatChanged_data()
{
    QTest::addColumn<QByteArray>("settings");
    // A null array makes the fixture start with no settings file, and the check below expects
    // close not to make one.
    QTest::newRow("no file") << QByteArray();
    QTest::newRow("fixed window") << QByteArray("[General]\r\nResizable=0\r\n");
    QTest::newRow("resizable, place kept")
        << QByteArray("[General]\r\nResizable=1\r\n[Window]\r\nLeft=40\r\nTop=60\r\nWidth=700\r\nHeight=560\r\n"
                      "Maximized=0\r\nFontSize=14\r\n");
    QTest::newRow("font size kept") << QByteArray("[Window]\r\nFontSize=17\r\n");
}

// A window closed as it started leaves the settings file as it was (or
// makes none).
void TestResizable::closingWritesOnlyWhatChanged()
{
    QFETCH(QByteArray, settings);
    m_main->start(settings);
    window().close();
    // The file is compared byte for byte: a window closed as it started must not rewrite the file,
    // even with the same keys.
    QCOMPARE(QFile::exists(SettingsFileName), !settings.isNull());
    if (!settings.isNull())
        QCOMPARE(readBytes(SettingsFileName), settings);
}

void TestResizable::unwritableFileAtClose()
{
    // A folder that is gone: nothing can be written there, and closing says
    // nothing about it.
    TfrmMain &w = m_main->start(QByteArray(), m_main->path(QStringLiteral("gone/settings.ini")));
    // Ctrl+plus raises the size from 14 to 15, which gives close a change to write into the
    // missing folder.
    QTest::keyClick(m_main->source(), Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(w.paneFontSize(), 15);
    QVERIFY(w.close());
    QVERIFY(!w.isVisible());
    // The failed write must show neither an error message nor a message box, and the window still
    // closes.
    QCOMPARE(m_main->errors, QStringList());
    QVERIFY(m_main->boxes.isEmpty());
}

void TestResizable::fontSizeKeys_data()
{
    QTest::addColumn<QByteArray>("window"); // the [Window] section at start
    QTest::addColumn<int>("tag");           // the pane the keys go to
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("presses");
    QTest::addColumn<int>("size");
    const int ctrl = Qt::ControlModifier;
    // The default size is 14 and each press moves it by one point, so one Ctrl+plus gives 15 and
    // two Ctrl+minus give 12.
    QTest::newRow("Ctrl+plus, source") << QByteArray() << 0 << int(Qt::Key_Plus) << ctrl << 1 << 15;
    QTest::newRow("Ctrl+Shift+plus, result")
        << QByteArray() << 1 << int(Qt::Key_Plus) << int(ctrl | Qt::ShiftModifier) << 2 << 16;
    QTest::newRow("Ctrl+=, result") << QByteArray() << 1 << int(Qt::Key_Equal) << ctrl << 1 << 15;
    QTest::newRow("keypad plus") << QByteArray() << 0 << int(Qt::Key_Plus) << int(ctrl | Qt::KeypadModifier) << 3 << 17;
    QTest::newRow("Ctrl+minus, source") << QByteArray() << 0 << int(Qt::Key_Minus) << ctrl << 2 << 12;
    QTest::newRow("keypad minus, result")
        << QByteArray() << 1 << int(Qt::Key_Minus) << int(ctrl | Qt::KeypadModifier) << 1 << 13;
    // From 46, five presses reach 48 and stop there; from 10, five presses down stop at 8.
    QTest::newRow("up to 48") << QByteArray("FontSize=46\r\n") << 0 << int(Qt::Key_Plus) << ctrl << 5 << 48;
    QTest::newRow("down to 8") << QByteArray("FontSize=10\r\n") << 1 << int(Qt::Key_Minus) << ctrl << 5 << 8;
    // Ctrl+0 returns to 14 from either side.
    QTest::newRow("Ctrl+0 from larger") << QByteArray("FontSize=30\r\n") << 0 << int(Qt::Key_0) << ctrl << 1 << 14;
    QTest::newRow("Ctrl+0 from smaller") << QByteArray("FontSize=9\r\n") << 1 << int(Qt::Key_0) << ctrl << 1 << 14;
    // The kept 60 is out of range, so the start size is 14 and one Ctrl+minus gives 13.
    QTest::newRow("a kept size outside the range is ignored")
        << QByteArray("FontSize=60\r\n") << 0 << int(Qt::Key_Minus) << ctrl << 1 << 13;
    // Without Ctrl, or with Alt added, the plus key is not taken as a size key and the size stays
    // 14.
    QTest::newRow("plus without Ctrl types") << QByteArray() << 0 << int(Qt::Key_Plus) << 0 << 1 << 14;
    QTest::newRow("Ctrl+Alt+plus is not a font key")
        << QByteArray() << 0 << int(Qt::Key_Plus) << int(ctrl | Qt::AltModifier) << 1 << 14;
}

void TestResizable::fontSizeKeys()
{
    QFETCH(QByteArray, window);
    QFETCH(int, tag);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, presses);
    QFETCH(int, size);
    // A null row starts with no file at all; otherwise the row's keys go under a [Window] header.
    TfrmMain &w = m_main->start(window.isNull() ? QByteArray() : "[Window]\r\n" + window);
    QTextEdit *pane = m_main->pane(tag);
    pane->setFocus();
    for (int i = 0; i < presses; ++i)
        QTest::keyClick(pane, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // Keys sent to either pane set one shared size, and both panes' fonts follow it.
    QCOMPARE(w.paneFontSize(), size);
    QCOMPARE(m_main->source()->font().pointSize(), size);
    QCOMPARE(m_main->result()->font().pointSize(), size);
}

void TestResizable::fontSizeKeepsTextAndStyles()
{
    TfrmMain &w = m_main->start();
    QTextEdit *source = m_main->source();
    source->setFocus();
    QTest::keyClicks(source, "typed words");
    w.SetPaneText(1, QStringLiteral("translation"));
    // Styled runs in the result pane: a 10-point blue heading and a link.
    const TRVStyle &style = *w.RVStyle1();
    QTextCursor cursor(m_main->result()->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral(" heading"), style.charFormat(1));
    cursor.insertText(QStringLiteral(" link"), style.charFormat(4));
    const auto formatAt = [&](int position) {
        QTextCursor at(m_main->result()->document());
        at.setPosition(position);
        return at.charFormat();
    };
    // QTextCursor::charFormat returns the format of the character before the position.
    // "translation h" has 13 characters, so position 13 reads the 'h' at index 12, the heading's
    // first letter.
    const int heading = int(QStringLiteral("translation h").size());
    const int link = int(QStringLiteral("translation heading l").size());
    QCOMPARE(formatAt(heading).fontPointSize(), 10.0);
    // Fourteen presses from 14 reach 28, double the default, so the heading's own 10 points scale
    // to 20 while the link goes with the pane's size, 28.
    for (int i = 0; i < 14; ++i)
        QTest::keyClick(m_main->result(), Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(w.paneFontSize(), 28);
    QCOMPARE(formatAt(heading).fontPointSize(), 20.0);
    QCOMPARE(formatAt(heading).foreground().color(), QColor(0, 0, 255));
    QVERIFY(formatAt(heading).font().bold());
    QCOMPARE(formatAt(link).fontPointSize(), 28.0);
    QCOMPARE(formatAt(link).foreground().color(), QColor(0, 0, 179));
    QVERIFY(formatAt(link).isAnchor());
    // Ctrl+0 in the other pane resets the shared size: the heading returns to 10 and the link to
    // 14.
    QTest::keyClick(source, Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(formatAt(heading).fontPointSize(), 10.0);
    QCOMPARE(formatAt(link).fontPointSize(), 14.0);
    // Nothing typed is lost, nor undone: the typing is still one undo away.
    QCOMPARE(w.GetPaneText(0), QStringLiteral("typed words"));
    QCOMPARE(w.GetPaneText(1), QStringLiteral("translation heading link"));
    QVERIFY(source->document()->isUndoAvailable());
    // A saved HTML file keeps the styles' own sizes.
    QCOMPARE(style.textStyle(1).size, 10);
}

void TestResizable::ctrlWheelStepsBothPanes()
{
    TfrmMain &w = m_main->start();
    w.SetPaneText(1, QStringLiteral("translation"));
    // A delta of 120 is one wheel notch, so the angle delta carries the notch count. The event
    // goes straight to the viewport, where a text edit receives wheel input.
    const auto wheel = [](QTextEdit *pane, int notches) {
        const QPointF at(20, 20);
        QWheelEvent event(at, pane->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(pane->viewport(), &event);
    };
    wheel(m_main->result(), 2); // the read-only pane would zoom itself alone
    // Two notches up from 14 give 16, applied to both panes even though only the result pane got
    // the event.
    QCOMPARE(w.paneFontSize(), 16);
    QCOMPARE(m_main->result()->font().pointSize(), 16);
    QCOMPARE(m_main->source()->font().pointSize(), 16);
    // Three notches down from 16 give 13.
    wheel(m_main->source(), -3);
    QCOMPARE(w.paneFontSize(), 13);
    QCOMPARE(m_main->result()->font().pointSize(), 13);
}

// A large text takes its new size in steps, as a large change does: the
// first block at once, the rest shown a lot at a time, the window answering
// meanwhile (a whole megabyte at once held it for about a second); the text
// reads back the same all along.
void TestResizable::largeTextLaidOutInSteps()
{
    TfrmMain &w = m_main->start();
    QString lines;
    // Each line carries the text's length at that point, so no two lines are alike; each pane ends
    // up with about 400000 characters.
    while (lines.size() < 400000)
        lines += QStringLiteral("line %1\n").arg(lines.size());
    w.SetPaneText(0, lines);
    w.SetPaneText(1, lines);
    const QString source = w.GetPaneText(0);
    QTextDocument *documents[] = {m_main->source()->document(), m_main->result()->document()};
    for (QTextDocument *document : documents)
        QTRY_VERIFY_WITH_TIMEOUT(document->lastBlock().isVisible(), 30000); // shown whole first
    // One Ctrl+plus starts the new layout. Checked without waiting, the first block is already
    // shown while the last is not yet.
    QTest::keyClick(m_main->source(), Qt::Key_Plus, Qt::ControlModifier);
    for (QTextDocument *document : documents) {
        QVERIFY(document->firstBlock().isVisible());
        QVERIFY(!document->lastBlock().isVisible());
    }
    // While the layout is still under way the text reads back unchanged, and it does again once
    // the last block is shown.
    QCOMPARE(w.GetPaneText(0), source);
    for (QTextDocument *document : documents)
        QTRY_VERIFY_WITH_TIMEOUT(document->lastBlock().isVisible(), 30000);
    QCOMPARE(w.GetPaneText(0), source);
    QCOMPARE(m_main->result()->font().pointSize(), 15);
}

void TestResizable::fontSizeKeptForTheNextStart()
{
    m_main->start("[General]\r\nDirection=1\r\n");
    // Two presses in the result pane raise the shared size from 14 to 16.
    QTest::keyClick(m_main->result(), Qt::Key_Plus, Qt::ControlModifier);
    QTest::keyClick(m_main->result(), Qt::Key_Plus, Qt::ControlModifier);
    // Options reloads the settings: the size stays.
    m_main->withOptions([](TfrmOptions &) {});
    QCOMPARE(window().paneFontSize(), 16);
    QCOMPARE(m_main->source()->font().pointSize(), 16);
    // Close writes FontSize=16, and the new window reads it back into both panes.
    TfrmMain &again = closeAndStartAgain();
    QCOMPARE(again.paneFontSize(), 16);
    QCOMPARE(m_main->source()->font().pointSize(), 16);
    QCOMPARE(m_main->result()->font().pointSize(), 16);
    // The fixed window keeps no place, only the font size.
    const QByteArray file = readBytes(SettingsFileName);
    // No Resizable key was given, so the window is fixed, and its [Window] section holds only
    // FontSize.
    QVERIFY(file.contains("[Window]\r\nFontSize=16\r\n"));
    QVERIFY(!file.contains("Left="));
}

int main(int argc, char **argv)
{
    // The project's Application is built before the test object. qExec then runs the private slots
    // of TestResizable in declaration order, with init and cleanup around each.
    Application app(argc, argv);
    TestResizable test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_resizable.moc"
