// Captions, the link and dictionary entries stay legible on any palette; contrast as WCAG measures it.

#include "panes/RichStyle.h"
#include "platform/Colours.h"
#include "shell/DictionaryView.h"
#include "shell/frm_Main.h"
#include "support/DictionaryReplies.h"
#include "support/MainWindowFixture.h"
#include "translate/ReplyParser.h"

#include <QDir>
#include <QLabel>
#include <QTextBlock>
#include <QTextEdit>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace testsupport;

namespace {

// Colours checkColours expects: Navy for lbl1 and Maroon for the other captions. On a light
// palette they must be shown exactly; on a dark one they must be lightened at the same hue.
const QColor Maroon(128, 0, 0);
const QColor Navy(0, 0, 128);

// A palette as a desktop theme hands it to the application.
QPalette themePalette(const QColor &window, const QColor &text, const QColor &base, const QColor &highlight)
{
    // QPalette(windowText, window) derives the remaining roles from those two colours. The roles
    // the tests read are then set outright instead of being left to that derivation.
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
    // A light desktop palette. labelsOnThePalette expects Maroon and Navy to be shown unchanged on
    // its window colour.
    return themePalette(QColor(0xf6, 0xf5, 0xf4), QColor(0x2e, 0x34, 0x36), Qt::white, QColor(0x35, 0x84, 0xe4));
}

// Adwaita-Dark's colours.
QPalette darkTheme()
{
    // The 0x35 grey window has a relative luminance of about 0.036, so Maroon reaches only 1.12:1
    // and Navy 1.31:1 on it (see contrastFigures). This forces lighter caption colours.
    return themePalette(QColor(0x35, 0x35, 0x35), QColor(0xee, 0xee, 0xec), QColor(0x2d, 0x2d, 0x2d),
                        QColor(0x15, 0x53, 0x9e));
}

// Whether two colours have one hue (to a degree, as 16-bit channels round it).
bool sameHue(const QColor &a, const QColor &b)
{
    // hslHue gives whole degrees from 0 to 359, so the raw difference can be as large as 359.
    const int apart = qAbs(a.toHsl().hslHue() - b.toHsl().hslHue());
    // The shorter way round the colour wheel is what counts. Hues 359 and 0 give apart = 359 but a
    // distance of 360 - 359 = 1, which passes. One degree of slack absorbs the rounding when a
    // colour is lightened.
    return qMin(apart, 360 - apart) <= 1;
}

} // namespace

// Registers QPalette as a metatype so it can be a QTest data column, which
// labelsOnThePalette_data, screenshots_data and dictionaryColours_data need.
Q_DECLARE_METATYPE(QPalette)

// The caption labels and the link stay legible whatever the desktop's palette:
// contrast figures as the Web Content Accessibility Guidelines compute them.
class TestLegibility : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainWindowFixture> m_main;
    // The application palette as it stood before any test. cleanup puts it back so that a palette
    // set by one test function does not carry into the next.
    QPalette m_palette;

    // The colour the window paints behind its children: its background role, looked up in the
    // window's own palette. labelsOnThePalette expects this to equal the application palette's
    // Window colour.
    QColor background() const
    {
        const TfrmMain &window = m_main->window();
        return window.palette().color(window.backgroundRole());
    }
    // QLabel draws its text with WindowText, so this is the colour the program set through the
    // label's palette.
    QColor textColour(const char *label) const
    {
        return m_main->child<QLabel>(label)->palette().color(QPalette::WindowText);
    }
    // Checks the colours of the labels against the window's background.
    void checkColours(bool light)
    {
        for (const char *label : {"labFrom", "labFromLang", "labTo", "labToLang", "lbl1"}) {
            // lbl1 is expected in Navy, and every other listed label in Maroon.
            const QColor wanted = QByteArray(label) == "lbl1" ? Navy : Maroon;
            const QColor shown = textColour(label);
            // The ratio puts the lighter luminance on top, so argument order does not matter;
            // contrastFigures checks both orders for black and white.
            const double contrast = contrastRatio(shown, background());
            QVERIFY2(contrast >= LegibleContrast, qPrintable(QStringLiteral("%1: %2 on %3, contrast %4")
                                                                 .arg(label, shown.name(), background().name())
                                                                 .arg(contrast)));
            // On a light palette the exact colour must survive. toRgb is used because QColor's ==
            // also compares the colour spec the value was stored in.
            if (light) {
                QCOMPARE(shown.toRgb(), wanted);
            } else {
                // On a dark palette only the hue is held, and the shown colour must be lighter
                // than the wanted one.
                QVERIFY2(sameHue(shown, wanted), qPrintable(shown.name()));
                QVERIFY2(shown.lightnessF() > wanted.lightnessF(), label);
            }
        }
    }

private slots:
    // Runs once before all test functions, so m_palette holds the palette from before any test
    // changed it.
    void initTestCase() { m_palette = QApplication::palette(); }
    void init() { m_main = std::make_unique<MainWindowFixture>(); }
    void cleanup()
    {
        // The fixture, and with it the window, is dropped first, so restoring the palette
        // afterwards reaches no window from this test.
        m_main.reset();
        QApplication::setPalette(m_palette);
    }

    void contrastFigures_data();
    void contrastFigures();
    void linearLightOfEveryChannelValue();
    void legibleColour_data();
    void legibleColour();
    void labelsOnThePalette_data();
    void labelsOnThePalette();
    void paletteChangedAtRunTime();
    void screenshots_data();
    void screenshots();
    void dictionaryColours_data();
    void dictionaryColours();
};

void TestLegibility::contrastFigures_data()
{
    QTest::addColumn<QColor>("a");
    QTest::addColumn<QColor>("b");
    QTest::addColumn<double>("ratio");

    // Black has relative luminance 0 and white 1, so (1 + 0.05) / (0 + 0.05) = 21, the highest
    // ratio possible. The next row swaps the order and must give the same figure.
    QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
    QTest::newRow("white on black") << QColor(Qt::white) << QColor(Qt::black) << 21.0;
    // Identical colours give the lowest ratio, 1.
    QTest::newRow("same colour") << QColor(0x35, 0x35, 0x35) << QColor(0x35, 0x35, 0x35) << 1.0;
    // Maroon's red channel 128 linearises to about 0.216. Times 0.2126 that gives luminance
    // 0.0459, and 1.05 / 0.0959 = 10.95.
    QTest::newRow("maroon on white") << Maroon << QColor(Qt::white) << 10.95;
    // Navy has the same linear value, weighted by 0.0722 for blue: luminance 0.0156, and 1.05 /
    // 0.0656 = 16.01.
    QTest::newRow("navy on white") << Navy << QColor(Qt::white) << 16.01;
    QTest::newRow("maroon on Adwaita-Dark") << Maroon << QColor(0x35, 0x35, 0x35) << 1.12;
    QTest::newRow("navy on Adwaita-Dark") << Navy << QColor(0x35, 0x35, 0x35) << 1.31;
    // Grey 0x76 has luminance about 0.181, giving 1.05 / 0.231 = 4.54.
    QTest::newRow("grey 0x76 on white") << QColor(0x76, 0x76, 0x76) << QColor(Qt::white) << 4.54;
}

void TestLegibility::contrastFigures()
{
    QFETCH(QColor, a);
    QFETCH(QColor, b);
    QFETCH(double, ratio);
    // The expected figures are rounded to two decimals, so the computed ratio must lie within half
    // a unit of the last place. The message shows the unrounded value.
    QVERIFY2(qAbs(contrastRatio(a, b) - ratio) < 0.005, qPrintable(QString::number(contrastRatio(a, b))));
}

// Every value a colour channel can hold (QColor keeps 16 bits) becomes linear
// light as the sRGB formula says, to far below what a contrast figure shows.
void TestLegibility::linearLightOfEveryChannelValue()
{
    // Holds the largest deviation found and the channel value where it occurred, for the failure
    // message.
    double worst = 0;
    int worstAt = 0;
    // Tries all 65536 values, 0 through 0xffff inclusive.
    for (int value = 0; value <= 0xffff; ++value) {
        // Dividing by 65535 maps the channel to [0, 1], with 0xffff giving exactly 1.
        const double channel = value / 65535.0;
        // The piecewise sRGB transfer: a linear segment up to 0.04045 and the 2.4 power curve
        // above it.
        const double wanted = channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
        const double error = qAbs(linearChannel(channel) - wanted);
        if (error > worst) {
            worst = error;
            worstAt = value;
        }
    }
    // 1e-12 is many orders below the 0.005 tolerance contrast figures are checked with, so any
    // difference that could show up in a ratio fails here.
    QVERIFY2(worst < 1e-12, qPrintable(QStringLiteral("off by %1 at %2").arg(worst).arg(worstAt)));
}

void TestLegibility::legibleColour_data()
{
    QTest::addColumn<QColor>("wanted");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<bool>("kept");

    // kept is true where the wanted colour already reaches the required contrast, so it must come
    // back unchanged.
    QTest::newRow("maroon on white") << Maroon << QColor(Qt::white) << true;
    QTest::newRow("navy on light grey") << Navy << QColor(0xef, 0xef, 0xef) << true;
    // Each remaining row needs a tint or shade: these backgrounds are either too dark for Maroon
    // or Navy, or (mid grey, and white behind pale yellow) too close to the colour's luminance.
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
    // Whatever is chosen, kept or not, must reach the required contrast.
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
    // 0.179 is where a colour contrasts equally with white and black: 1.05 / (L + 0.05) = (L +
    // 0.05) / 0.05 gives L ≈ 0.179. Adwaita-Dark's grey (0.036) lies below it, so the colour must
    // be lighter; mid grey 0xa0 (about 0.35) lies above it, so darker.
    QCOMPARE(lighter, relativeLuminance(background) < 0.179);
    // One hundredth of lightness back toward the wanted colour.
    const float step = lighter ? -0.01f : 0.01f;
    const QColor lessFar = QColor::fromHslF(chosen.hslHueF(), chosen.hslSaturationF(), chosen.lightnessF() + step);
    // That nearer colour must fall short of the contrast. This shows the chosen one goes no more
    // than about 0.01 in lightness past the least that works.
    QVERIFY2(contrastRatio(lessFar, background) < LegibleContrast, qPrintable(chosen.name()));
}

void TestLegibility::labelsOnThePalette_data()
{
    QTest::addColumn<QPalette>("palette");
    QTest::addColumn<bool>("light");

    // light says whether the labels keep Maroon and Navy exactly (true) or only their hue in a
    // lighter shade (false).
    QTest::newRow("light theme") << lightTheme() << true;
    QTest::newRow("white") << themePalette(Qt::white, Qt::black, Qt::white, Qt::blue) << true;
    QTest::newRow("Adwaita-Dark") << darkTheme() << false;
    QTest::newRow("black") << themePalette(Qt::black, Qt::white, Qt::black, Qt::blue) << false;
}

void TestLegibility::labelsOnThePalette()
{
    QFETCH(QPalette, palette);
    QFETCH(bool, light);
    // The palette is set before the window starts, so the labels take their colours from it when
    // they are created.
    QApplication::setPalette(palette);
    m_main->start();
    // The window takes the application palette instead of keeping one of its own.
    QCOMPARE(background(), palette.color(QPalette::Window));
    checkColours(light);
}

void TestLegibility::paletteChangedAtRunTime()
{
    QApplication::setPalette(lightTheme());
    m_main->start();
    checkColours(true);
    QApplication::setPalette(darkTheme());
    // QTRY_COMPARE waits while the palette change reaches the window through events.
    QTRY_COMPARE(background(), darkTheme().color(QPalette::Window));
    checkColours(false);
    // Back on the light palette the colours must again be exactly Maroon and Navy, so the
    // lightened ones are not kept.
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
    // grab renders the window into a pixmap regardless of what covers it on the desktop.
    const QImage shot = window.grab().toImage();
    const QColor background = palette.color(QPalette::Window);
    for (const char *name : {"labFrom", "labFromLang", "labTo", "labToLang", "lbl1"}) {
        const QRect area = m_main->child<QLabel>(name)->geometry();
        // A ratio of 1 is the least any pair can give, so it is the starting point. Anti-aliased
        // edge pixels are weaker than the core of the strokes, which is why the maximum over the
        // label is taken.
        double strongest = 1;
        // QRect's bottom() and right() are the last rows and columns inside the rectangle, so both
        // bounds are inclusive.
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x)
                strongest = qMax(strongest, contrastRatio(shot.pixelColor(x, y), background));
        }
        QVERIFY2(strongest >= LegibleContrast, qPrintable(QStringLiteral("%1: %2").arg(name).arg(strongest)));
    }
    const QString folder = qEnvironmentVariable("LEXORVIA_SCREENSHOTS");
    // With the variable unset or empty, no file is written.
    if (!folder.isEmpty())
        QVERIFY(shot.save(QDir(folder).filePath(file)));
}

void TestLegibility::dictionaryColours_data()
{
    QTest::addColumn<QPalette>("palette");
    QTest::addColumn<QPalette>("changedTo");
    QTest::addColumn<QString>("file");
    QTest::newRow("light") << lightTheme() << darkTheme() << "dictionary.png";
    QTest::newRow("dark") << darkTheme() << lightTheme() << "dictionary-dark.png";
    QTest::newRow("white") << themePalette(Qt::white, Qt::black, Qt::white, Qt::blue) << darkTheme() << "";
    QTest::newRow("black") << themePalette(Qt::black, Qt::white, Qt::black, Qt::blue) << lightTheme() << "";
}

// A word's dictionary entry in the result pane: the headings and the quieter
// back-translations legible on the pane's background, the quiet ones less
// prominent than the text, and both following a change of the palette.
void TestLegibility::dictionaryColours()
{
    QFETCH(QPalette, palette);
    QFETCH(QPalette, changedTo);
    QFETCH(QString, file);
    QApplication::setPalette(palette);
    // Tall enough for the picture to show the whole entry.
    TfrmMain &window = m_main->start("[General]\r\nResizable=1\r\n");
    // The window cannot be resized unless the settings passed to start hold Resizable=1; controls
    // in tst_mainwindow finds its minimum and maximum sizes equal without it.
    window.resize(560, 1040);
    // The resize may reach the window later through the window system, hence the wait.
    QTRY_COMPARE(window.size(), QSize(560, 1040));
    const ParsedReply reply = ParseReply(QString::fromUtf8(testsupport::replies::HelloToVietnamese), true);
    window.SetPaneText(0, "hello");
    window.SetPaneText(1, reply.translation);
    // The dictionary entry is appended after the translation that was set just before.
    DictionaryView::Append(m_main->result(), reply.dictionary, *window.findChild<TRVStyle *>());
    // check runs once on the starting palette and once after the change. A failing check inside
    // returns only from the lambda; the test is still counted as failed.
    const auto check = [this](const QPalette &now) {
        // The pane's Base must equal the palette's, showing that the pane follows the application
        // palette.
        const QColor base = m_main->result()->palette().color(QPalette::Base);
        QCOMPARE(base, now.color(QPalette::Base));
        const QColor text = now.color(QPalette::Text);
        int headings = 0, quiet = 0;
        for (QTextBlock block = m_main->result()->document()->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat format = it.fragment().charFormat();
                // Fragments without a foreground brush draw in the pane's Text colour, so only
                // colours the entry set itself are checked.
                if (format.foreground().style() == Qt::NoBrush)
                    continue;
                const QColor colour = format.foreground().color();
                const double contrast = contrastRatio(colour, base);
                QVERIFY2(contrast >= LegibleContrast,
                         qPrintable(QStringLiteral("%1: %2 on %3, contrast %4")
                                        .arg(it.fragment().text(), colour.name(), base.name())
                                        .arg(contrast)));
                // Bold fragments are headings and parts of speech; any other coloured fragment
                // counts as quiet.
                if (format.fontWeight() == QFont::Bold) {
                    ++headings;
                    QCOMPARE(colour, DictionaryView::HeadingColour(base));
                } else {
                    ++quiet;
                    QCOMPARE(colour, DictionaryView::QuietColour(base));
                    // Quiet text stays less prominent: its contrast is below that of the pane's
                    // ordinary text on the same base.
                    QVERIFY2(contrast < contrastRatio(text, base), qPrintable(colour.name()));
                }
            }
        }
        QCOMPARE(headings, 9); // 5 headings, 4 parts of speech
        QCOMPARE(quiet, 4);    // 3 senses' back-translations, 1 definition's example
    };
    check(palette);
    const QString folder = qEnvironmentVariable("LEXORVIA_SCREENSHOTS");
    if (!folder.isEmpty() && !file.isEmpty())
        QVERIFY(window.grab().toImage().save(QDir(folder).filePath(file)));
    QApplication::setPalette(changedTo);
    // Waiting for the new Base shows the pane has taken the change. The colours must then be
    // recomputed for it, not left from the first palette.
    QTRY_COMPARE(m_main->result()->palette().color(QPalette::Base), changedTo.color(QPalette::Base));
    check(changedTo);
}

QTEST_MAIN(TestLegibility)
#include "tst_legibility.moc"
