// The caption labels and the link stay legible on any desktop palette.

#include "platform/Colours.h"
#include "shell/frm_Main.h"
#include "support/MainWindowFixture.h"

#include <QDir>
#include <QLabel>
#include <QTextEdit>
#include <QtTest>

#include <memory>

using namespace testsupport;

namespace {

const QColor Maroon(128, 0, 0);
const QColor Navy(0, 0, 128);

// A palette as a desktop theme hands it to the application.
QPalette themePalette(const QColor &window, const QColor &text, const QColor &base, const QColor &highlight)
{
    QPalette palette(text, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::Highlight, highlight);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, window);
    palette.setColor(QPalette::ToolTipText, text);
    return palette;
}

QPalette lightTheme()
{
    return themePalette(QColor(0xf6, 0xf5, 0xf4), QColor(0x2e, 0x34, 0x36), Qt::white, QColor(0x35, 0x84, 0xe4));
}

// Adwaita-Dark's colours.
QPalette darkTheme()
{
    return themePalette(QColor(0x35, 0x35, 0x35), QColor(0xee, 0xee, 0xec), QColor(0x2d, 0x2d, 0x2d),
                        QColor(0x15, 0x53, 0x9e));
}

// Whether two colours have one hue (to a degree, as 16-bit channels round it).
bool sameHue(const QColor &a, const QColor &b)
{
    const int apart = qAbs(a.toHsl().hslHue() - b.toHsl().hslHue());
    return qMin(apart, 360 - apart) <= 1;
}

} // namespace

Q_DECLARE_METATYPE(QPalette)

// The caption labels and the link stay legible whatever the desktop's palette:
// contrast figures as the Web Content Accessibility Guidelines compute them.
class TestLegibility : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainWindowFixture> m_main;
    QPalette m_palette;

    QColor background() const
    {
        const TfrmMain &window = m_main->window();
        return window.palette().color(window.backgroundRole());
    }
    QColor textColour(const char *label) const
    {
        return m_main->child<QLabel>(label)->palette().color(QPalette::WindowText);
    }
    // Checks the colours of the labels against the window's background.
    void checkColours(bool light)
    {
        for (const char *label : {"labFrom", "labFromLang", "labTo", "labToLang", "lbl1"}) {
            const QColor wanted = QByteArray(label) == "lbl1" ? Navy : Maroon;
            const QColor shown = textColour(label);
            const double contrast = contrastRatio(shown, background());
            QVERIFY2(contrast >= LegibleContrast, qPrintable(QStringLiteral("%1: %2 on %3, contrast %4")
                                                                 .arg(label, shown.name(), background().name())
                                                                 .arg(contrast)));
            if (light) {
                QCOMPARE(shown.toRgb(), wanted);
            } else {
                QVERIFY2(sameHue(shown, wanted), qPrintable(shown.name()));
                QVERIFY2(shown.lightnessF() > wanted.lightnessF(), label);
            }
        }
    }

private slots:
    void initTestCase() { m_palette = QApplication::palette(); }
    void init() { m_main = std::make_unique<MainWindowFixture>(); }
    void cleanup()
    {
        m_main.reset();
        QApplication::setPalette(m_palette);
    }

    void contrastFigures_data();
    void contrastFigures();
    void legibleColour_data();
    void legibleColour();
    void labelsOnThePalette_data();
    void labelsOnThePalette();
    void paletteChangedAtRunTime();
    void screenshots_data();
    void screenshots();
};

void TestLegibility::contrastFigures_data()
{
    QTest::addColumn<QColor>("a");
    QTest::addColumn<QColor>("b");
    QTest::addColumn<double>("ratio");

    QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
    QTest::newRow("white on black") << QColor(Qt::white) << QColor(Qt::black) << 21.0;
    QTest::newRow("same colour") << QColor(0x35, 0x35, 0x35) << QColor(0x35, 0x35, 0x35) << 1.0;
    QTest::newRow("maroon on white") << Maroon << QColor(Qt::white) << 10.95;
    QTest::newRow("navy on white") << Navy << QColor(Qt::white) << 16.01;
    QTest::newRow("maroon on Adwaita-Dark") << Maroon << QColor(0x35, 0x35, 0x35) << 1.12;
    QTest::newRow("navy on Adwaita-Dark") << Navy << QColor(0x35, 0x35, 0x35) << 1.31;
    QTest::newRow("grey 0x76 on white") << QColor(0x76, 0x76, 0x76) << QColor(Qt::white) << 4.54;
}

void TestLegibility::contrastFigures()
{
    QFETCH(QColor, a);
    QFETCH(QColor, b);
    QFETCH(double, ratio);
    QVERIFY2(qAbs(contrastRatio(a, b) - ratio) < 0.005, qPrintable(QString::number(contrastRatio(a, b))));
}

void TestLegibility::legibleColour_data()
{
    QTest::addColumn<QColor>("wanted");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<bool>("kept");

    QTest::newRow("maroon on white") << Maroon << QColor(Qt::white) << true;
    QTest::newRow("navy on light grey") << Navy << QColor(0xef, 0xef, 0xef) << true;
    QTest::newRow("maroon on Adwaita-Dark") << Maroon << QColor(0x35, 0x35, 0x35) << false;
    QTest::newRow("navy on Adwaita-Dark") << Navy << QColor(0x35, 0x35, 0x35) << false;
    QTest::newRow("maroon on black") << Maroon << QColor(Qt::black) << false;
    QTest::newRow("navy on a dark blue") << Navy << QColor(0x10, 0x18, 0x30) << false;
    QTest::newRow("maroon on mid grey") << Maroon << QColor(0xa0, 0xa0, 0xa0) << false;
    QTest::newRow("pale yellow on white") << QColor(0xff, 0xff, 0xa0) << QColor(Qt::white) << false;
}

void TestLegibility::legibleColour()
{
    QFETCH(QColor, wanted);
    QFETCH(QColor, background);
    QFETCH(bool, kept);

    const QColor chosen = ::legibleColour(wanted, background);
    QVERIFY2(contrastRatio(chosen, background) >= LegibleContrast, qPrintable(chosen.name()));
    if (kept) {
        QCOMPARE(chosen.toRgb(), wanted.toRgb());
        return;
    }
    // A tint or shade of the same hue, no further from the colour than needed.
    QVERIFY2(sameHue(chosen, wanted), qPrintable(chosen.name()));
    // Lighter on a background darker than the middle (where white stands out
    // more than black), darker on a lighter one.
    const bool lighter = chosen.lightnessF() > wanted.lightnessF();
    QCOMPARE(lighter, relativeLuminance(background) < 0.179);
    const float step = lighter ? -0.01f : 0.01f;
    const QColor lessFar = QColor::fromHslF(chosen.hslHueF(), chosen.hslSaturationF(), chosen.lightnessF() + step);
    QVERIFY2(contrastRatio(lessFar, background) < LegibleContrast, qPrintable(chosen.name()));
}

void TestLegibility::labelsOnThePalette_data()
{
    QTest::addColumn<QPalette>("palette");
    QTest::addColumn<bool>("light");

    QTest::newRow("light theme") << lightTheme() << true;
    QTest::newRow("white") << themePalette(Qt::white, Qt::black, Qt::white, Qt::blue) << true;
    QTest::newRow("Adwaita-Dark") << darkTheme() << false;
    QTest::newRow("black") << themePalette(Qt::black, Qt::white, Qt::black, Qt::blue) << false;
}

void TestLegibility::labelsOnThePalette()
{
    QFETCH(QPalette, palette);
    QFETCH(bool, light);
    QApplication::setPalette(palette);
    m_main->start();
    QCOMPARE(background(), palette.color(QPalette::Window));
    checkColours(light);
}

void TestLegibility::paletteChangedAtRunTime()
{
    QApplication::setPalette(lightTheme());
    m_main->start();
    checkColours(true);
    QApplication::setPalette(darkTheme());
    QTRY_COMPARE(background(), darkTheme().color(QPalette::Window));
    checkColours(false);
    QApplication::setPalette(lightTheme());
    QTRY_COMPARE(background(), lightTheme().color(QPalette::Window));
    checkColours(true);
}

void TestLegibility::screenshots_data()
{
    QTest::addColumn<QPalette>("palette");
    QTest::addColumn<QString>("file");
    QTest::newRow("light") << lightTheme() << "screenshot.png";
    QTest::newRow("dark") << darkTheme() << "screenshot-dark.png";
}

void TestLegibility::screenshots()
{
    // What the window shows: the strongest pixel of each label's text stands
    // out from the window by the contrast wanted. With LEXORVIA_SCREENSHOTS
    // naming a folder, the pictures are kept there.
    QFETCH(QPalette, palette);
    QFETCH(QString, file);
    QApplication::setPalette(palette);
    TfrmMain &window = m_main->start();
    window.SetPaneText(0, "The quick brown fox jumps over the lazy dog.\r\nGood morning!");
    window.SetPaneText(1, QString::fromUtf8("Con cáo nâu nhanh nhẹn nhảy qua con chó lười.\r\nChào buổi sáng!"));
    const QImage shot = window.grab().toImage();
    const QColor background = palette.color(QPalette::Window);
    for (const char *name : {"labFrom", "labFromLang", "labTo", "labToLang", "lbl1"}) {
        const QRect area = m_main->child<QLabel>(name)->geometry();
        double strongest = 1;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x)
                strongest = qMax(strongest, contrastRatio(shot.pixelColor(x, y), background));
        }
        QVERIFY2(strongest >= LegibleContrast, qPrintable(QStringLiteral("%1: %2").arg(name).arg(strongest)));
    }
    const QString folder = qEnvironmentVariable("LEXORVIA_SCREENSHOTS");
    if (!folder.isEmpty())
        QVERIFY(shot.save(QDir(folder).filePath(file)));
}

QTEST_MAIN(TestLegibility)
#include "tst_legibility.moc"
