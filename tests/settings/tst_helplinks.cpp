// The addresses the Help menu opens.

#include "settings/HelpLinks.h"

#include <QtTest>

// The addresses the Help menu opens.
class TestHelpLinks : public QObject
{
    Q_OBJECT

private slots:
    void links_data();
    void links();
};

void TestHelpLinks::links_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("expected");
    QTest::newRow("product page") << ProductPageUrl()
                                  << "http://www.lexorvia.example/morvane-translator-pro.html?src=freeware";
    QTest::newRow("home page") << HomePageUrl() << "http://www.lexorvia.example/";
    QTest::newRow("support mail") << SupportMailUrl()
                                  << "mailto:support@lexorvia.example?subject=Question%20for%20Lexorvia";
}

void TestHelpLinks::links()
{
    QFETCH(QString, url);
    QFETCH(QString, expected);
    QCOMPARE(url, expected);
    // A valid address as it stands: nothing in it needs encoding.
    QVERIFY(QUrl(url, QUrl::StrictMode).isValid());
    QCOMPARE(QUrl(url).toString(QUrl::FullyEncoded), url);
}

QTEST_MAIN(TestHelpLinks)
#include "tst_helplinks.moc"
