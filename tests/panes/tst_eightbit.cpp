// Files in the old 8-bit encodings: each byte decoded, and the encoding told from the text.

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
    // News.
    "Hà Nội, ngày 15 tháng 3 năm 2024 - Sáng nay, Thủ tướng Chính phủ đã chủ trì cuộc họp với các bộ, "
    "ngành về tình hình kinh tế - xã hội quý I. Giá xăng tăng mạnh trong tháng trước.",
    // Dialogue.
    "- Chị đi đâu đấy?\r\n- Em ra chợ mua ít rau, chị có cần gì không?\r\n- Mua giúp chị hai quả trứng nhé.",
    // Dialogue and prose whose letters all have a byte of their own in
    // Windows-1258 (no tone mark written apart).
    "Anh ơi, em ăn cơm chưa? Chưa anh ơi, em chờ anh về ăn cơm.",
    "Mưa rơi trên sân nhà, năm nay trời lạnh hơn.",
    "Tôi ăn cơm trưa ở nhà. Năm nay trời nắng hơn.",
    "Năm nay em đi chơi đâu? Em đi xa, anh ơi.",
    "Em đi chơi, anh đi làm, tôi ăn cơm.",
    // A list.
    "Danh sách cần mua:\r\n- Gạo: 5 kg\r\n- Nước mắm: 1 chai\r\n- Rau muống\r\n- Thịt lợn\r\n",
    // All capitals.
    "TRƯỜNG ĐẠI HỌC BÁCH KHOA HÀ NỘI",
    "THÔNG BÁO TUYỂN SINH NĂM HỌC MỚI",
    // Short files of three words.
    "Cảm ơn bạn",
    "Xin chào bạn",
    "Tôi ăn cơm",
    "Mưa rơi nhẹ",
    "Năm mới vui",
    "Hẹn gặp lại",
    "Chúc ngủ ngon",
    "Đường về nhà",
    // As good in VISCII ("Cãn nhà đõn sõ"), with as many common words.
    "Căn nhà đơn sơ",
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
    // French words that are Vietnamese syllables too: no clear win.
    "là",
    "Il est déjà là.",
    "Là, c'est déjà fait ; voilà.",
    // Portuguese, whose ã and õ Windows-1258 reads as ă and ơ.
    "Não sei, mas põe aqui.",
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
    void clearWin_data();
    void clearWin();
    void largeFileSamplesAllOfIt();
    void sampleEndsCutNoWord_data();
    void sampleEndsCutNoWord();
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

void TestEightBit::clearWin_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<EightBitEncoding>("written");
    QTest::addColumn<EightBitEncoding>("guess");
    // Windows-1258 reads the Vietnamese words well; "café" and "crème" are no
    // Vietnamese in any encoding. The Vietnamese reading is taken only when
    // its good words are at least twice its bad ones.
    QTest::newRow("three good words, two bad")
        << QString::fromUtf8("Cảm ơn bạn café crème") << EightBitEncoding::Windows1258 << EightBitEncoding::Windows1252;
    QTest::newRow("four good words, three bad") << QString::fromUtf8("Cảm ơn bạn, mẹ, crème brûlée, café")
                                                << EightBitEncoding::Windows1258 << EightBitEncoding::Windows1252;
    QTest::newRow("four good words, two bad") << QString::fromUtf8("Cảm ơn bạn nhé café crème")
                                              << EightBitEncoding::Windows1258 << EightBitEncoding::Windows1258;
}

void TestEightBit::clearWin()
{
    QFETCH(QString, text);
    QFETCH(EightBitEncoding, written);
    QFETCH(EightBitEncoding, guess);
    QCOMPARE(GuessEightBitEncoding(fileOf(text, written)), guess);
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

void TestEightBit::sampleEndsCutNoWord_data()
{
    QTest::addColumn<EightBitEncoding>("encoding");
    QTest::newRow("TCVN 5712") << EightBitEncoding::Tcvn3;
    QTest::newRow("VISCII") << EightBitEncoding::Viscii;
    QTest::newRow("Windows-1258") << EightBitEncoding::Windows1258;
}

void TestEightBit::sampleEndsCutNoWord()
{
    // A file too large to be read whole by the guess (64 KiB: sixteen
    // samples of 2 KiB, one every 4 KiB), English but for a few Vietnamese
    // words: one inside each sample and one across each sample's end. Cut
    // there, "Việt" would read "Việ", which is no Vietnamese.
    QFETCH(EightBitEncoding, encoding);
    constexpr qsizetype Size = 64 * 1024;
    constexpr qsizetype Stride = Size / 16;
    constexpr qsizetype Piece = 2048;
    const QByteArray word = fileOf(QString::fromUtf8("Việt"), encoding);
    QVERIFY(word.size() > 3);
    QByteArray file;
    while (file.size() < Size)
        file += "text ";
    file.truncate(Size);
    auto put = [&file, &word](qsizetype at) {
        file[at - 1] = ' ';
        file.replace(at, word.size(), word);
        file[at + word.size()] = ' ';
    };
    for (qsizetype begin = 0; begin < Size; begin += Stride) {
        put(begin + Piece / 2);
        put(begin + Piece - 3);
    }
    QCOMPARE(file.size(), Size);
    QCOMPARE(GuessEightBitEncoding(file), encoding);
}

QTEST_GUILESS_MAIN(TestEightBit)
#include "tst_eightbit.moc"
