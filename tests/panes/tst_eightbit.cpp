#include "panes/Documents.h"
#include "panes/EightBitEncodings.h"

#include <QtTest>

#include <cerrno>
#include <iconv.h>

Q_DECLARE_METATYPE(EightBitEncoding)

namespace {

// The C library's converters, the reference the tables are checked against
// and the maker of the test files.
class Iconv
{
public:
    Iconv(const char *to, const char *from) : m_cd(iconv_open(to, from))
    {
        if (m_cd == iconv_t(-1))
            qFatal("iconv has no converter from %s to %s", from, to);
    }
    ~Iconv() { iconv_close(m_cd); }
    Iconv(const Iconv &) = delete;
    Iconv &operator=(const Iconv &) = delete;

    // The converted bytes; ok false when some input has no conversion.
    QByteArray convert(const QByteArray &input, bool *ok)
    {
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        QByteArray output(input.size() * 4 + 16, '\0');
        char *in = const_cast<char *>(input.constData());
        size_t inLeft = size_t(input.size());
        char *out = output.data();
        size_t outLeft = size_t(output.size());
        *ok = iconv(m_cd, &in, &inLeft, &out, &outLeft) != size_t(-1)
              && iconv(m_cd, nullptr, nullptr, &out, &outLeft) != size_t(-1);
        output.truncate(output.size() - qsizetype(outLeft));
        return output;
    }

private:
    iconv_t m_cd;
};

const char *charsetOf(EightBitEncoding encoding)
{
    switch (encoding) {
    case EightBitEncoding::Tcvn3:
        return "TCVN5712-1";
    case EightBitEncoding::Viscii:
        return "VISCII";
    case EightBitEncoding::Windows1258:
        return "CP1258";
    case EightBitEncoding::Windows1252:
        break;
    }
    return "CP1252";
}

// The text as a file in that encoding, written by iconv.
QByteArray fileOf(const QString &text, EightBitEncoding encoding)
{
    Iconv encoder(charsetOf(encoding), "UTF-8");
    bool ok = false;
    const QByteArray bytes = encoder.convert(text.toUtf8(), &ok);
    if (!ok)
        qFatal("iconv cannot write the text in %s", charsetOf(encoding));
    return bytes;
}

// Vietnamese as it is found in old documents: prose, a heading in capitals,
// a list, a letter.
const char *const VietnameseTexts[] = {
    "Bảo Thắng",
    "Việt Nam",
    "Kính gửi: Ông Nguyễn Văn Bình, Giám đốc Công ty.",
    "BÁO CÁO TỔNG KẾT NĂM HỌC\r\n\r\nTrường Trung học cơ sở Quang Trung đã hoàn thành tốt nhiệm vụ năm học.",
    "Nước Việt Nam có hình chữ S, trải dài từ Bắc vào Nam với hơn ba nghìn cây số bờ biển. "
    "Khí hậu nhiệt đới gió mùa, mùa hè nóng ẩm và mưa nhiều, mùa đông ở miền Bắc lạnh và khô.",
    "1. Họ và tên: Trần Thị Hương\r\n2. Ngày sinh: 12/05/1978\r\n3. Quê quán: Hải Dương\r\n"
    "4. Nghề nghiệp: Giáo viên\r\n",
    "Sau nhiều năm làm việc ở nước ngoài, anh quyết định trở về quê hương để mở một quán cà phê nhỏ "
    "bên bờ sông, nơi anh đã lớn lên cùng gia đình và bạn bè. Mỗi sáng, những người hàng xóm ghé qua "
    "uống một ly cà phê sữa đá, đọc báo và kể cho nhau nghe chuyện làng xóm.",
    "Điều 1. Phạm vi điều chỉnh\r\nQuy định này áp dụng đối với các cơ quan, tổ chức và cá nhân "
    "có liên quan đến việc quản lý, sử dụng tài sản công.",
};

// Western European text in Windows-1252, which must read as it always has.
const char *const WesternTexts[] = {
    // English.
    "The café on the corner serves the best crème brûlée in town.",
    "\u201CI\u2019m not sure,\u201D she said \u2014 and then she left.",
    "Total: \u20AC 1,250 \u2026 payable within 30 days.",
    "Résumé of the naïve approach \u2013 see the appendix.",
    "Price list \u2014 winter 2023 \u2014 all prices in \u00A3 and \u20AC.",
    // French.
    "À bientôt ! Je suis allé au marché avec ma sœur, et nous avons acheté des pêches.",
    "L'été dernier, nous étions à la plage près de Nice ; c'était très agréable.",
    "Où est la gare ? Voilà, c'est là-bas, à côté de l'hôtel.",
    "Noël approche : les enfants préparent déjà leurs souhaits.",
    // German.
    "Die Straße ist sehr schön, und die Größe des Platzes überrascht jeden Besucher.",
    "Grüße aus München! Wir wünschen Ihnen ein frohes Fest und alles Gute für das neue Jahr.",
    "Übung macht den Meister; Bäcker öffnen früh.",
    // Short files.
    "café",
    "Größe",
    "Noël",
    "à",
    "naïve",
    "\u2014 à \u2014",
    "\u00BD cup",
};

} // namespace

// Reading old 8-bit files: the decoding tables and the guess of the encoding.
class TestEightBit : public QObject
{
    Q_OBJECT

private slots:
    void everyByte_data();
    void everyByte();
    void separateToneMarksCompose();
    void vietnamese_data();
    void vietnamese();
    void western_data();
    void western();
    void largeFileSamplesAllOfIt();
};

void TestEightBit::everyByte_data()
{
    QTest::addColumn<EightBitEncoding>("encoding");
    QTest::newRow("Windows-1252") << EightBitEncoding::Windows1252;
    QTest::newRow("TCVN 5712") << EightBitEncoding::Tcvn3;
    QTest::newRow("VISCII") << EightBitEncoding::Viscii;
    QTest::newRow("Windows-1258") << EightBitEncoding::Windows1258;
}

void TestEightBit::everyByte()
{
    QFETCH(EightBitEncoding, encoding);
    Iconv decoder("UTF-8", charsetOf(encoding));
    for (int byte = 0; byte < 256; ++byte) {
        const QByteArray one(1, char(byte));
        bool ok = false;
        const QByteArray reference = decoder.convert(one, &ok);
        // A byte the encoding leaves undefined keeps its own code point.
        const QString expected = ok ? QString::fromUtf8(reference) : QString(QChar(char16_t(byte)));
        QVERIFY2(ok || encoding == EightBitEncoding::Windows1252 || encoding == EightBitEncoding::Windows1258,
                 qPrintable(QStringLiteral("byte 0x%1 undefined").arg(byte, 2, 16, QLatin1Char('0'))));
        QCOMPARE(DecodeEightBit(one, encoding), expected);
    }
}

void TestEightBit::separateToneMarksCompose()
{
    // "Việt" with the tone as a byte of its own after the letter ê.
    const QByteArray windows1258("Vi\xEA\xF2t");
    QCOMPARE(DecodeEightBit(windows1258, EightBitEncoding::Windows1258), QString::fromUtf8("Việt"));
    const QByteArray tcvn("Vi\xAA\xB4t"); // ê, then the dot below
    QCOMPARE(DecodeEightBit(tcvn, EightBitEncoding::Tcvn3), QString::fromUtf8("Việt"));
    QCOMPARE(DecodeTextFile(windows1258), QString::fromUtf8("Việt"));
    // Two marks on one letter, as a damaged file has them: composed by the
    // general rules (the dot below first).
    QCOMPARE(DecodeEightBit("a\xEC\xF2 o\xCC", EightBitEncoding::Windows1258),
             QStringLiteral("a\u0301\u0323 o\u0300").normalized(QString::NormalizationForm_C));
    QCOMPARE(DecodeEightBit("\xF2x\xF2", EightBitEncoding::Windows1258), QStringLiteral("\u0323x\u0323"));
    // A tone mark after a letter that has one already (TCVN 5712's ấ, then
    // the dot below).
    QCOMPARE(DecodeEightBit("\xCA\xB4", EightBitEncoding::Tcvn3),
             QStringLiteral("\u1EA5\u0323").normalized(QString::NormalizationForm_C));
}

void TestEightBit::vietnamese_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<EightBitEncoding>("encoding");
    for (const char *text : VietnameseTexts) {
        const QString utf16 = QString::fromUtf8(text);
        const QString name = utf16.left(30).simplified();
        QTest::addRow("TCVN 5712: %s", qPrintable(name)) << utf16 << EightBitEncoding::Tcvn3;
        QTest::addRow("VISCII: %s", qPrintable(name)) << utf16 << EightBitEncoding::Viscii;
        QTest::addRow("Windows-1258: %s", qPrintable(name)) << utf16 << EightBitEncoding::Windows1258;
    }
}

void TestEightBit::vietnamese()
{
    QFETCH(QString, text);
    QFETCH(EightBitEncoding, encoding);
    const QByteArray file = fileOf(text, encoding);
    QCOMPARE(GuessEightBitEncoding(file), encoding);
    QCOMPARE(DecodeTextFile(file), text);
}

void TestEightBit::western_data()
{
    QTest::addColumn<QString>("text");
    for (const char *text : WesternTexts)
        QTest::newRow(text) << QString::fromUtf8(text);
}

void TestEightBit::western()
{
    QFETCH(QString, text);
    const QByteArray file = fileOf(text, EightBitEncoding::Windows1252);
    QCOMPARE(GuessEightBitEncoding(file), EightBitEncoding::Windows1252);
    QCOMPARE(DecodeTextFile(file), text);
}

void TestEightBit::largeFileSamplesAllOfIt()
{
    // A file near the largest Open takes, its Vietnamese far from the start:
    // the guess reads samples from all of it, and the whole file is decoded.
    const QString english = QStringLiteral("Plain English text with nothing special in it at all. ");
    const QString vietnamese = QString::fromUtf8(VietnameseTexts[6]) + QLatin1Char(' ');
    QString text;
    while (text.size() < 1024 * 1024)
        text += english;
    while (text.size() < 1900 * 1024)
        text += vietnamese;
    text += QString::fromUtf8(" Hết.");
    for (EightBitEncoding encoding :
         {EightBitEncoding::Tcvn3, EightBitEncoding::Viscii, EightBitEncoding::Windows1258}) {
        const QByteArray file = fileOf(text, encoding);
        QVERIFY(file.size() <= MaxOpenFileSize);
        QCOMPARE(GuessEightBitEncoding(file), encoding);
        QVERIFY(DecodeTextFile(file) == text);
    }
}

QTEST_GUILESS_MAIN(TestEightBit)
#include "tst_eightbit.moc"
