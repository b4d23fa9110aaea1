// Translate choosing the direction from the text, in the window, against the local server.

#include "platform/Application.h"
#include "settings/Params.h"
#include "shell/frm_Main.h"
#include "support/Files.h"
#include "support/MainWindowFixture.h"
#include "support/TestServer.h"

#include <QLabel>
#include <QRadioButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QtTest>

#include <memory>

using Reply = TestServer::Reply;
using namespace testsupport;

// Translate choosing the direction from the text, as the user meets it in the
// window, against the local server.
class TestAutoDirection : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestServer> m_server;
    // Main window fixture, pointed at m_server. cleanup destroys the window before the server.
    std::unique_ptr<MainWindowFixture> m_main;

    // Returns the "sl=..&tl=.." part of the last request line: 11 characters starting at "sl=",
    // which fits two-letter codes with tl directly after. Returns an empty array when "sl=" is
    // absent.
    QByteArray languages() const
    {
        const QByteArray line = TestServer::requestLine(m_server->lastRequest());
        const int at = line.indexOf("sl=");
        return at < 0 ? QByteArray() : line.mid(at, 11); // "sl=xx&tl=yy"
    }

private slots:
    // Qt runs init before every test function and every data row, so each row gets a new server
    // and window. The default reply translates any text to "done".
    void init()
    {
        m_server = std::make_unique<TestServer>();
        m_server->setDefaultReply(Reply::text(R"([[["done","text"]],null,"en"])"));
        m_main = std::make_unique<MainWindowFixture>();
        m_main->serviceUrl = m_server->baseUrl();
    }
    void cleanup()
    {
        m_main.reset();
        m_server.reset();
    }

    void direction_data();
    void direction();
    void selectionDecides();
};

void TestAutoDirection::direction_data()
{
    // Direction 0 sends English to Vietnamese ("sl=en&tl=vi") and 1 sends it the other way. With
    // AutoDirection on, a text found to be in the other language flips Direction and writes it
    // back into the file. An undecided text, such as the French words or the SQL statement, leaves
    // Direction as it was.
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("languages"); // of the one request sent
    QTest::addColumn<QByteArray>("file");      // the settings file afterwards

    const QString vietnamese = QString::fromUtf8("Hôm nay trời đẹp quá, chúng ta đi dạo nhé.");
    const QString english = QStringLiteral("The weather is lovely today, let's go for a walk.");
    QTest::newRow("off: a Vietnamese text goes the stored way")
        << QByteArray("[General]\r\nDirection=0\r\n") << vietnamese << QByteArray("sl=en&tl=vi")
        << QByteArray("[General]\r\nDirection=0\r\n");
    QTest::newRow("on: a Vietnamese text turns English to Vietnamese round")
        << QByteArray("[General]\r\nAutoDirection=1\r\nDirection=0\r\n") << vietnamese << QByteArray("sl=vi&tl=en")
        << QByteArray("[General]\r\nAutoDirection=1\r\nDirection=1\r\n");
    QTest::newRow("on: an English text turns Vietnamese to English round")
        << QByteArray("[General]\r\nAutoDirection=1\r\nDirection=1\r\n") << english << QByteArray("sl=en&tl=vi")
        << QByteArray("[General]\r\nAutoDirection=1\r\nDirection=0\r\n");
    QTest::newRow("on: a text already going its way is left alone")
        << QByteArray("[General]\r\nAutoDirection=1\r\nDirection=1\r\n") << vietnamese << QByteArray("sl=vi&tl=en")
        << QByteArray("[General]\r\nAutoDirection=1\r\nDirection=1\r\n");
    QTest::newRow("on: an undecided text keeps the direction")
        << QByteArray("[General]\r\nAutoDirection=1\r\nDirection=1\r\n") << QString::fromUtf8("crème brûlée")
        << QByteArray("sl=vi&tl=en") << QByteArray("[General]\r\nAutoDirection=1\r\nDirection=1\r\n");
    QTest::newRow("on: an SQL statement keeps the direction")
        << QByteArray("[General]\r\nAutoDirection=1\r\nDirection=1\r\n")
        << QStringLiteral("SELECT name, age FROM users WHERE age > 30 ORDER BY name;") << QByteArray("sl=vi&tl=en")
        << QByteArray("[General]\r\nAutoDirection=1\r\nDirection=1\r\n");
    QTest::newRow("on: \"ở nhà\" is Vietnamese")
        << QByteArray("[General]\r\nAutoDirection=1\r\nDirection=0\r\n") << QString::fromUtf8("ở nhà")
        << QByteArray("sl=vi&tl=en") << QByteArray("[General]\r\nAutoDirection=1\r\nDirection=1\r\n");
}

void TestAutoDirection::direction()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, text);
    QFETCH(QByteArray, languages);
    QFETCH(QByteArray, file);

    // The window starts from these settings bytes, translates the text, and must settle before
    // anything is checked.
    m_main->start(settings);
    m_main->translate(text);
    QVERIFY(m_main->settled());
    // One request, the translation itself: nothing is asked to find the language.
    QCOMPARE(m_server->requests().size(), 1);
    QCOMPARE(this->languages(), languages);
    // Direction is updated in place in the file, and the AutoDirection line is left where it was.
    QCOMPARE(readBytes(SettingsFileName), file);

    // The window shows the direction the text went, as after a click.
    const bool fromEnglish = languages.startsWith("sl=en");
    // The expected window state is worked out from the request: "sl=en" means Direction 0, its
    // radio button, and English shown as the source language.
    QCOMPARE(Settings.Direction, fromEnglish ? 0 : 1);
    QVERIFY(m_main->child<QRadioButton>(fromEnglish ? "rbEngToChn" : "rbChnToEng")->isChecked());
    QCOMPARE(m_main->child<QLabel>("labFromLang")->text(), fromEnglish ? "English" : "Vietnamese");
    QCOMPARE(m_main->child<QLabel>("labToLang")->text(), fromEnglish ? "Vietnamese" : "English");
    // Pane 1 shows the server's default reply.
    QCOMPARE(m_main->window().GetPaneText(1), QStringLiteral("done"));
    QVERIFY(m_main->errors.isEmpty());
}

void TestAutoDirection::selectionDecides()
{
    // The text sent is what counts: a Vietnamese selection inside English.
    m_main->start("[General]\r\nAutoDirection=1\r\n");
    const QString before = QStringLiteral("Please translate this for me: ");
    const QString selected = QString::fromUtf8("Tôi không biết nói tiếng Anh.");
    m_main->window().SetPaneText(0, before + selected + QStringLiteral(" Thanks a lot, see you on Monday."));
    auto *source = m_main->source();
    QTextCursor cursor(source->document());
    // The anchor is placed at the start of the Vietnamese sentence and the cursor at its end, so
    // only that sentence is selected. The int casts match what setPosition takes.
    cursor.setPosition(int(before.size()));
    cursor.setPosition(int(before.size() + selected.size()), QTextCursor::KeepAnchor);
    source->setTextCursor(cursor);
    // Translating through a click, as a user would.
    QTest::mouseClick(m_main->child<QAbstractButton>("btnTrans"), Qt::LeftButton);
    QVERIFY(m_main->settled());
    QCOMPARE(languages(), QByteArray("sl=vi&tl=en"));
    // No Direction is stored, yet the Vietnamese selection switched it to 1, even though the text
    // around it is English.
    QCOMPARE(Settings.Direction, 1);
}

int main(int argc, char **argv)
{
    // A full Application object is built here, instead of the non-GUI main used by the other
    // tests, because this test drives the window's widgets.
    Application app(argc, argv);
    TestAutoDirection test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_autodirection.moc"
