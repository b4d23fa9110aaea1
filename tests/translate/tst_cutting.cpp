// Cutting a long text into the pieces that go out one request each, and joining their translations.

#include "translate/TextCutting.h"

#include <QRandomGenerator>
#include <QtTest>

// Cutting a long text into the pieces that go out one request each.
class TestCutting : public QObject
{
    Q_OBJECT

private slots:
    void cut_data();
    void cut();
    void joinsTranslationsLikeTheText();
    void randomTextsKeepTheRules_data();
    void randomTextsKeepTheRules();
    void requestCharLimit_data();
    void requestCharLimit();
};

namespace {

QString times(const QString &s, int n)
{
    return s.repeated(n);
}

// "e" with circumflex and acute as separate marks, as decomposed Vietnamese
// is often typed: three code units, one letter.
const QString ecircAcute = QStringLiteral("e\u0302\u0301");
// U+1F600, one character in two code units.
const QString grin = QString::fromUcs4(U"\U0001F600");

// The spaces that hold words and numbers together: never at a cut.
bool isNoBreakSpace(QChar c)
{
    return c == QChar(0x00A0) || c == QChar(0x2007) || c == QChar(0x202F);
}

bool isMark(QChar c)
{
    const auto cat = c.category();
    return cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining || cat == QChar::Mark_Enclosing;
}

} // namespace

void TestCutting::cut_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("lead");
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<QStringList>("joins");
    QTest::addColumn<QString>("trail");

    QTest::newRow("empty") << QString() << 10 << QString() << QStringList() << QStringList() << QString();
    // Up to the limit the text goes out as it is, blanks and all.
    QTest::newRow("exactly the limit, blanks kept")
        << QStringLiteral("  abc def ") << 10 << QString() << QStringList{QStringLiteral("  abc def ")} << QStringList()
        << QString();
    QTest::newRow("limit + 1 cuts at the blank") << QStringLiteral("abcde fghij") << 10 << QString()
                                                 << QStringList{QStringLiteral("abcde"), QStringLiteral("fghij")}
                                                 << QStringList{QStringLiteral(" ")} << QString();
    QTest::newRow("a long text losing its blanks fits again")
        << QStringLiteral("  abcdefgh  ") << 10 << QStringLiteral("  ") << QStringList{QStringLiteral("abcdefgh")}
        << QStringList() << QStringLiteral("  ");
    // A paragraph break wins over a later sentence end and a later blank.
    QTest::newRow("paragraph break first") << QStringLiteral("One.\r\nTwo. Three four") << 16 << QString()
                                           << QStringList{QStringLiteral("One."), QStringLiteral("Two. Three four")}
                                           << QStringList{QStringLiteral("\r\n")} << QString();
    QTest::newRow("sentence end before a later blank")
        << QStringLiteral("Aa bb. Cc dd ee") << 12 << QString()
        << QStringList{QStringLiteral("Aa bb."), QStringLiteral("Cc dd ee")} << QStringList{QStringLiteral(" ")}
        << QString();
    QTest::newRow("every sentence mark") << QStringLiteral("a! b? c; d\u2026 e. f") << 4 << QString()
                                         << QStringList{QStringLiteral("a!"), QStringLiteral("b?"),
                                                        QStringLiteral("c;"), QStringLiteral("d\u2026"),
                                                        QStringLiteral("e. f")}
                                         << QStringList{QStringLiteral(" "), QStringLiteral(" "), QStringLiteral(" "),
                                                        QStringLiteral(" ")}
                                         << QString();
    QTest::newRow("a dot inside a word is no sentence end")
        << QStringLiteral("see www.a.com now") << 14 << QString()
        << QStringList{QStringLiteral("see www.a.com"), QStringLiteral("now")} << QStringList{QStringLiteral(" ")}
        << QString();
    QTest::newRow("last blank") << QStringLiteral("aa bb cc dd") << 8 << QString()
                                << QStringList{QStringLiteral("aa bb cc"), QStringLiteral("dd")}
                                << QStringList{QStringLiteral(" ")} << QString();
    QTest::newRow("no blank: hard cut at the limit")
        << QStringLiteral("abcdefghijkl") << 5 << QString()
        << QStringList{QStringLiteral("abcde"), QStringLiteral("fghij"), QStringLiteral("kl")}
        << QStringList{QString(), QString()} << QString();
    QTest::newRow("a run of paragraph breaks is one join")
        << QStringLiteral("first\r\n\r\n \r\nsecond") << 8 << QString()
        << QStringList{QStringLiteral("first"), QStringLiteral("second")}
        << QStringList{QStringLiteral("\r\n\r\n \r\n")} << QString();
    QTest::newRow("blanks around a paragraph break stay in the join")
        << QStringLiteral("one two  \r\n  three") << 10 << QString()
        << QStringList{QStringLiteral("one two"), QStringLiteral("three")} << QStringList{QStringLiteral("  \r\n  ")}
        << QString();
    QTest::newRow("blanks longer than the limit between pieces")
        << (QStringLiteral("aaa") + times(QStringLiteral(" "), 30) + QStringLiteral("bbb")) << 10 << QString()
        << QStringList{QStringLiteral("aaa"), QStringLiteral("bbb")} << QStringList{times(QStringLiteral(" "), 30)}
        << QString();
    QTest::newRow("only blanks") << times(QStringLiteral(" \r\n"), 10) << 10 << times(QStringLiteral(" \r\n"), 10)
                                 << QStringList() << QStringList() << QString();
    QTest::newRow("leading and trailing blanks of a long text")
        << QStringLiteral("\r\n  aaaa bbbb\r\n") << 6 << QStringLiteral("\r\n  ")
        << QStringList{QStringLiteral("aaaa"), QStringLiteral("bbbb")} << QStringList{QStringLiteral(" ")}
        << QStringLiteral("\r\n");
    QTest::newRow("a no-break space holds words together")
        << QStringLiteral("ab\u00A0cd ef") << 6 << QString()
        << QStringList{QStringLiteral("ab\u00A0cd"), QStringLiteral("ef")} << QStringList{QStringLiteral(" ")}
        << QString();
    // Numbers written with a narrow no-break space or a figure space between
    // their thousands ("12 345") stay whole: the cut goes to the blank before.
    QTest::newRow("a narrow no-break space holds a number together")
        << QStringLiteral("ab 12\u202F345") << 8 << QString()
        << QStringList{QStringLiteral("ab"), QStringLiteral("12\u202F345")} << QStringList{QStringLiteral(" ")}
        << QString();
    QTest::newRow("a figure space holds a number together")
        << QStringLiteral("ab 12\u2007345") << 8 << QString()
        << QStringList{QStringLiteral("ab"), QStringLiteral("12\u2007345")} << QStringList{QStringLiteral(" ")}
        << QString();
    QTest::newRow("a no-break space holds a number together")
        << QStringLiteral("ab 12\u00A0345") << 8 << QString()
        << QStringList{QStringLiteral("ab"), QStringLiteral("12\u00A0345")} << QStringList{QStringLiteral(" ")}
        << QString();
    // The limit falls after "e" or after its first mark: the cut moves back
    // before the letter.
    QTest::newRow("decomposed letter at the cut, after its base")
        << (QStringLiteral("abcd") + ecircAcute + QStringLiteral("fg")) << 5 << QString()
        << QStringList{QStringLiteral("abcd"), ecircAcute + QStringLiteral("fg")} << QStringList{QString()}
        << QString();
    QTest::newRow("decomposed letter at the cut, after its first mark")
        << (QStringLiteral("abc") + ecircAcute + QStringLiteral("fg")) << 5 << QString()
        << QStringList{QStringLiteral("abc"), ecircAcute + QStringLiteral("fg")} << QStringList{QString()} << QString();
    QTest::newRow("surrogate pair at the cut")
        << (QStringLiteral("abcd") + grin + QStringLiteral("xyz")) << 5 << QString()
        << QStringList{QStringLiteral("abcd"), grin + QStringLiteral("xyz")} << QStringList{QString()} << QString();
    QTest::newRow("a limit smaller than one character takes it whole")
        << (grin + grin) << 1 << QString() << QStringList{grin, grin} << QStringList{QString()} << QString();
}

void TestCutting::cut()
{
    QFETCH(QString, text);
    QFETCH(int, limit);
    QFETCH(QString, lead);
    QFETCH(QStringList, pieces);
    QFETCH(QStringList, joins);
    QFETCH(QString, trail);

    const TextCut cut = CutText(text, limit);
    QCOMPARE(cut.lead, lead);
    QCOMPARE(cut.pieces, pieces);
    QCOMPARE(cut.joins, joins);
    QCOMPARE(cut.trail, trail);
    QCOMPARE(cut.join(cut.pieces), text);
}

// The translations take the place of the pieces; paragraphs and the blanks
// between sentences come back as they were.
void TestCutting::joinsTranslationsLikeTheText()
{
    const QString text = QStringLiteral("\r\nHello there.\r\n\r\nGood day. Bye\r\n");
    const TextCut cut = CutText(text, 12);
    QCOMPARE(cut.pieces,
             (QStringList{QStringLiteral("Hello there."), QStringLiteral("Good day."), QStringLiteral("Bye")}));
    QCOMPARE(cut.join({QStringLiteral("Xin chào."), QStringLiteral("Chúc một ngày tốt."), QStringLiteral("Tạm biệt")}),
             QStringLiteral("\r\nXin chào.\r\n\r\nChúc một ngày tốt. Tạm biệt\r\n"));
}

void TestCutting::randomTextsKeepTheRules_data()
{
    QTest::addColumn<int>("limit");
    for (int limit : {1, 2, 3, 7, 16, 100})
        QTest::addRow("limit %d", limit) << limit;
}

// Texts made of words, blanks, paragraph breaks, sentence marks, decomposed
// letters and characters outside the BMP: whatever the limit, the pieces put
// back give the text, none is empty or over the limit (unless one character
// is longer than the limit), none starts or ends with a blank, and no piece
// starts with a combining mark or half a surrogate pair.
void TestCutting::randomTextsKeepTheRules()
{
    QFETCH(int, limit);
    const QStringList atoms{
        QStringLiteral("a"),       QStringLiteral("b"),      QStringLiteral(" "),  QStringLiteral("\r\n"),
        QStringLiteral("."),       QStringLiteral("?"),      QStringLiteral("\t"), QStringLiteral("\u00A0"),
        QStringLiteral("\u2007"),  QStringLiteral("\u202F"), ecircAcute,           grin,
        QStringLiteral("o\u031B"), QStringLiteral("\u2026")};
    QRandomGenerator random(20261212 + limit);
    for (int round = 0; round < 400; ++round) {
        QString text;
        const int length = int(random.bounded(60));
        for (int i = 0; i < length; ++i)
            text += atoms[int(random.bounded(atoms.size()))];

        const TextCut cut = CutText(text, limit);
        QCOMPARE(cut.join(cut.pieces), text);
        QCOMPARE(cut.joins.size(), qMax<qsizetype>(cut.pieces.size() - 1, 0));
        if (text.size() <= limit)
            continue;
        for (const QString &piece : cut.pieces) {
            QVERIFY2(!piece.isEmpty(), qPrintable(text));
            QVERIFY2(!piece.front().isSpace() || isNoBreakSpace(piece.front()), qPrintable(text));
            QVERIFY2(!piece.back().isSpace() || isNoBreakSpace(piece.back()), qPrintable(text));
            QVERIFY2(!isMark(piece.front()), qPrintable(text));
            QVERIFY2(!piece.front().isLowSurrogate(), qPrintable(text));
            QVERIFY2(!piece.back().isHighSurrogate(), qPrintable(text));
            const bool oneCharacter = piece == grin || piece == ecircAcute || piece == QStringLiteral("o\u031B");
            QVERIFY2(piece.size() <= limit || oneCharacter, qPrintable(text));
        }
        for (const QString &join : cut.joins) {
            for (QChar c : join)
                QVERIFY2(c.isSpace() && !isNoBreakSpace(c), qPrintable(text));
        }
    }
}

void TestCutting::requestCharLimit_data()
{
    // The settings file's value (0: none) and the limit in force.
    QTest::addColumn<qint64>("configured");
    QTest::addColumn<int>("limit");
    QTest::newRow("none") << qint64(0) << 5000;
    QTest::newRow("below the range") << qint64(99) << 5000;
    QTest::newRow("lowest") << qint64(100) << 100;
    QTest::newRow("in between") << qint64(7000) << 7000;
    QTest::newRow("highest") << qint64(100000) << 100000;
    QTest::newRow("above the range") << qint64(100001) << 5000;
    QTest::newRow("negative") << qint64(-200) << 5000;
}

void TestCutting::requestCharLimit()
{
    QFETCH(qint64, configured);
    QFETCH(int, limit);
    QCOMPARE(RequestCharLimit(configured), limit);
}

QTEST_APPLESS_MAIN(TestCutting)
#include "tst_cutting.moc"
