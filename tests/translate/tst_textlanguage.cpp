// Choosing the direction from the text, and the shapes of Vietnamese syllables it relies on.

#include "translate/TextLanguage.h"
#include "vietnamese/VietnameseSyllables.h"

#include <QtTest>

// Registers TextLanguage with Qt's meta-type system so that QTest::addColumn<TextLanguage> and
// QFETCH can carry it in data rows; without it the guess columns would not compile.
Q_DECLARE_METATYPE(TextLanguage)

namespace {

// Real sentences as people send them, short and long.
const char *const VietnameseSentences[] = {
    "Xin chào",
    "Cảm ơn bạn",
    "Tôi yêu em",
    "Bạn khỏe không?",
    "Tôi không biết.",
    "Hôm nay trời đẹp quá!",
    "Bạn tên là gì?",
    "Tôi đến từ Việt Nam.",
    "Chúc mừng năm mới!",
    "Bao nhiêu tiền?",
    "Tôi muốn uống cà phê sữa đá.",
    "Nhà vệ sinh ở đâu?",
    "Hẹn gặp lại bạn vào ngày mai.",
    "Xin lỗi, tôi đến muộn.",
    "Anh ấy đang làm việc ở Hà Nội.",
    "Chúng tôi đi du lịch Đà Nẵng vào mùa hè.",
    "Mẹ tôi nấu ăn rất ngon.",
    "Em đã ăn cơm chưa?",
    "Tôi học tiếng Anh mỗi ngày.",
    "Cuốn sách này rất hay.",
    "Đường phố Sài Gòn lúc nào cũng đông đúc.",
    "Hãy gọi cho tôi khi bạn về đến nhà.",
    "Trẻ em cần được chăm sóc và bảo vệ.",
    "Thời tiết hôm nay nóng và ẩm.",
    "Tôi đã sống ở thành phố này mười năm.",
    "Giá xăng tăng mạnh trong tháng trước.",
    "Bác sĩ khuyên tôi nên nghỉ ngơi nhiều hơn.",
    "Chiếc điện thoại của tôi bị hỏng rồi.",
    "Học sinh phải đến trường trước bảy giờ sáng.",
    "Ông bà tôi sống ở quê.",
    "Tôi thích nghe nhạc và đọc sách vào buổi tối.",
    "Công ty chúng tôi tuyển thêm nhân viên mới.",
    "Xe buýt số mười hai dừng ở đâu?",
    "Quyển từ điển này giúp tôi rất nhiều.",
    "Ngày mai chúng ta sẽ họp lúc chín giờ.",
    "Vui lòng gửi cho tôi bản báo cáo trước thứ sáu.",
    "Hồ Gươm nằm ở trung tâm thủ đô Hà Nội.",
    "Phở là món ăn nổi tiếng của người Việt.",
    "Tôi dùng Microsoft Word để viết báo cáo hàng ngày.",
    "Nước Việt Nam có hình chữ S, trải dài từ Bắc vào Nam với hơn ba nghìn cây số bờ biển.",
    "Sau nhiều năm làm việc ở nước ngoài, anh quyết định trở về quê hương để mở một quán cà phê nhỏ "
    "bên bờ sông, nơi anh đã lớn lên cùng gia đình và bạn bè.",
    "Theo báo cáo của Tổng cục Thống kê, kinh tế Việt Nam tăng trưởng ổn định trong năm qua, "
    "xuất khẩu nông sản và hàng dệt may đạt kết quả khả quan, trong khi lạm phát được kiểm soát tốt.",
    "Khi mùa xuân đến, hoa đào nở khắp các con phố, người người nhà nhà chuẩn bị đón Tết cổ truyền.",
    "ở nhà",
    "kỹ sư",
    // Typed without marks.
    "toi khong biet",
    "ban co khoe khong",
    "cam on ban rat nhieu",
    "hom nay toi di hoc",
    "anh yeu em nhieu lam",
};

// English sentences, each expected to come out English; the last two hold French loan words with
// accents and unmarked Vietnamese family names, so a few foreign-looking words must not pull a
// whole English sentence away from English.
const char *const EnglishSentences[] = {
    "Good morning",
    "Thank you",
    "How are you?",
    "I love you.",
    "See you tomorrow!",
    "What is your name?",
    "Where is the station?",
    "I don't know.",
    "Please open the window.",
    "It is raining again.",
    "Can you help me?",
    "This is my first time here.",
    "The meeting starts at nine.",
    "We need more time.",
    "She works in a hospital.",
    "They went to the beach yesterday.",
    "Could you send me the report by Friday?",
    "My phone is broken.",
    "How much does this cost?",
    "Happy new year to you and your family!",
    "I would like a cup of coffee, please.",
    "He has lived in this city for ten years.",
    "The children are playing in the garden.",
    "Do not forget to lock the door.",
    "Our company is looking for new staff.",
    "The weather is hot and humid today.",
    "I think it will rain this afternoon.",
    "The doctor told me to get more rest.",
    "We are going to the cinema tonight.",
    "Is there a bank near here?",
    "I have been learning Vietnamese for two years.",
    "This book is very interesting.",
    "Thanks for your help with the move.",
    "The train was late, so we missed the start of the show.",
    "Please let me know if you have any questions.",
    "It was the best of times, it was the worst of times.",
    "All the students must hand in their homework before the end of the week.",
    "If you want to change your password, go to the settings page and click on the account tab.",
    "The museum is open every day except Monday, and entry is free for children under twelve.",
    "After many years abroad, he decided to return to his home town and open a small cafe by the "
    "river, where he had grown up with his family and friends.",
    "According to the latest figures, the economy grew steadily last year, with exports of farm "
    "goods and textiles doing well while inflation was kept under control.",
    "When spring comes, the streets fill with flowers and every family gets ready for the new year.",
    "I had a café au lait and a crème brûlée in Paris.",
    "Nguyen is a common family name, and so is Tran.",
};

} // namespace

// Deciding from the text which way to translate it.
class TestTextLanguage : public QObject
{
    Q_OBJECT

private slots:
    // Each *_data slot builds a table of rows, and QtTest runs the slot of the same name without
    // the suffix once per row, fetching that row's columns.
    void guess_data();
    void guess();
    void syllables_data();
    void syllables();
};

// Builds the rows for guess in groups: Vietnamese sentences (plus their decomposed forms), English
// sentences, English prose opening with command-like words, Vietnamese prose holding a command
// line, and texts that must stay undecided.
void TestTextLanguage::guess_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<TextLanguage>("language");

    for (const char *sentence : VietnameseSentences) {
        const QString text = QString::fromUtf8(sentence);
        // The sentence itself serves as the row name, so a failure report shows exactly which
        // sentence was misjudged.
        QTest::newRow(sentence) << text << TextLanguage::Vietnamese;
        // The same letters written as a base letter with combining marks.
        const QString decomposed = text.normalized(QString::NormalizationForm_D);
        // Only sentences carrying marks change under form D, e.g. "Xin chào" becomes 'a' plus
        // U+0300, while "toi khong biet" stays the same; skipping unchanged text avoids a second,
        // identical row under a different name.
        if (decomposed != text)
            QTest::addRow("decomposed: %s", sentence) << decomposed << TextLanguage::Vietnamese;
    }
    // Every English sentence must be judged English as written; no decomposed rows are added here.
    for (const char *sentence : EnglishSentences)
        QTest::newRow(sentence) << QString::fromUtf8(sentence) << TextLanguage::English;
    // Words that start commands or statements, in prose.
    const char *const english[] = {
        "Select the files you want to keep and move them to the new folder.",
        "Make sure you have the right tools before you start.",
        "Find the best way to get there and let me know.",
        "Return the book to the library by Friday.",
        "Please run this to see all the files in your home folder:\nls -la ~",
    };
    // These sentences open with Select, Make, Find, Return, words that also open SQL or shell
    // commands, and the last one even ends in a shell line, yet as prose they must still count as
    // English.
    for (const char *sentence : english)
        QTest::newRow(sentence) << QString::fromUtf8(sentence) << TextLanguage::English;
    // The mirror case: Vietnamese prose followed by a shell command must still be judged
    // Vietnamese, not undecided as code.
    QTest::newRow("Vietnamese with a command line")
        << QString::fromUtf8("Để cài đặt chương trình, bạn hãy chạy lệnh này trong cửa sổ dòng lệnh:\n"
                             "sudo apt-get install lexorvia")
        << TextLanguage::Vietnamese;

    // Texts for which no direction should be chosen: blank or whitespace only, numbers and dates,
    // names, single short words, French and German (including their accented letters), program
    // code, SQL, shell lines split over LF or CRLF, and sentences that mix both languages.
    const char *const undecided[] = {
        "",
        "   \r\n",
        "12345",
        "3.14 + 2.72 = 5.86",
        "2024-05-17 08:30",
        // Names.
        "John Smith",
        "Microsoft Windows 11",
        // A single short word.
        "Hello",
        "không",
        "Việt",
        "OK",
        // French and German are neither.
        "café",
        "crème brûlée",
        "Un café, s'il vous plaît.",
        "Je suis à la maison.",
        "Où est la gare?",
        "Ich möchte ein Glas Wasser, bitte.",
        "Die Straße ist sehr schön.",
        "Größe und Übung",
        // Program code.
        "int main() { return 0; }",
        "for (int i = 0; i < n; ++i) sum += a[i];",
        "if (x == null) return this.value;",
        "https://example.com/index.html",
        "SELECT name, age FROM users WHERE age > 30 ORDER BY name;",
        "select * from orders where customer_id = 42",
        "UPDATE users SET name = 'An' WHERE id = 7",
        "CREATE TABLE people (id INTEGER PRIMARY KEY, name TEXT)",
        "sudo apt-get install build-essential",
        "$ git commit -m \"Fix the build before the release\"",
        "git push origin main --force",
        "ls -la /home/user/Documents",
        "cat /etc/hosts",
        "find . -name notes",
        "make install",
        "#include <stdio.h>",
        "printf(\"Hello, world\\n\");",
        "print(\"Good morning, how are you today?\")",
        "return this.value;",
        "const message = getMessage(user);",
        "public static void main(String[] args) {",
        "SELECT *\nFROM users\nWHERE name = 'Nam'\nORDER BY name;",
        "SELECT name, email\r\nFROM customers\r\nWHERE city = 'Hanoi'\r\nORDER BY name",
        // The two languages mixed.
        "Hello, tôi là Nam. How are you?",
        "My name is Nguyễn Văn Bình and I am from Hà Nội.",
    };
    // addRow formats the name with the text as an argument, so the "undecided:" prefix keeps these
    // names apart from the sentence rows and a '%' inside the text would not be read as a format
    // directive.
    for (const char *text : undecided)
        QTest::addRow("undecided: %s", text) << QString::fromUtf8(text) << TextLanguage::Undecided;
}

// Runs once per row and requires GuessTextLanguage to return exactly the expected value; Undecided
// counts as a distinct answer, not a fallback.
void TestTextLanguage::guess()
{
    QFETCH(QString, text);
    QFETCH(TextLanguage, language);
    QCOMPARE(GuessTextLanguage(text), language);
}

// Rows for the syllable shape check: "syllable" says whether the word is a whole Vietnamese
// syllable, "marked" whether it carries any mark the check counts; the two are independent, as
// "café" shows (marked, but no syllable).
void TestTextLanguage::syllables_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("syllable");
    QTest::addColumn<bool>("marked");

    QTest::newRow("plain") << "ban" << true << false;
    QTest::newRow("tone") << "bạn" << true << true;
    QTest::newRow("capitals") << "VIỆT" << true << true;
    // The same word "việt" decomposed, with the circumflex first and the dot below second; the
    // next row swaps the two marks, and both orders must give the same answer.
    QTest::newRow("decomposed") << QStringLiteral("vie\u0302\u0323t") << true << true;
    QTest::newRow("tone before the vowel mark") << QStringLiteral("vie\u0323\u0302t") << true << true;
    QTest::newRow("d with stroke") << "đường" << true << true;
    QTest::newRow("longest initial and final") << "nghiêng" << true << true;
    QTest::newRow("gi") << "gì" << true << true;
    QTest::newRow("qu") << "quyết" << true << true;
    QTest::newRow("three vowels") << "khuỷu" << true << true;
    // A word ending in t with a grave tone is still marked but is expected not to be a syllable,
    // while the same letters without a tone (next row) fail as well.
    QTest::newRow("stop with a grave tone") << "bàt" << false << true;
    QTest::newRow("stop without tone") << "bat" << false << false;
    QTest::newRow("two tones") << "bánà" << false << true;
    QTest::newRow("tone on a consonant") << QStringLiteral("n\u0303a") << false << true;
    QTest::newRow("breve on e") << QStringLiteral("e\u0306m") << false << true;
    // These three rows are shapes where k, c or ng come before the wrong vowel, each expected to
    // be rejected even though every letter is Vietnamese.
    QTest::newRow("k before a") << "ka" << false << false;
    QTest::newRow("c before e") << "ce" << false << false;
    QTest::newRow("ng before i") << "ngi" << false << false;
    QTest::newRow("consonant cluster") << "str" << false << false;
    QTest::newRow("English -ing") << "thing" << false << false;
    QTest::newRow("f") << "fa" << false << false;
    QTest::newRow("café") << "café" << false << true;
    // The diaeresis is not among the marks this check counts, so "über" is neither a syllable nor
    // marked, unlike the acute in "café".
    QTest::newRow("diaeresis") << "über" << false << false;
    // Vowel-group rules: "tiê" needs a final consonant, "taim" has a final its group does not
    // take, and "nghiêngg" goes one letter past the longest initial and final.
    QTest::newRow("vowel group needs a final") << "tiê" << false << true;
    QTest::newRow("vowel group takes no final") << "taim" << false << false;
    QTest::newRow("too long") << "nghiêngg" << false << true;
    // k before y is accepted with each of these three tones, unlike k before a.
    QTest::newRow("k before y, tilde") << "kỹ" << true << true;
    QTest::newRow("k before y, grave") << "kỳ" << true << true;
    QTest::newRow("k before y, acute") << "ký" << true << true;
    QTest::newRow("one letter with horn and hook") << "ở" << true << true;
}

// shapeOf returns both judgements at once; comparing them separately shows which of the two went
// wrong for a failing row.
void TestTextLanguage::syllables()
{
    QFETCH(QString, word);
    QFETCH(bool, syllable);
    QFETCH(bool, marked);
    const VietnameseSyllables::WordShape shape = VietnameseSyllables::shapeOf(word);
    QCOMPARE(shape.syllable, syllable);
    QCOMPARE(shape.marked, marked);
}

// This test needs no window, so the GUI-less main suffices, unlike the soak test, which builds a
// full Application.
QTEST_GUILESS_MAIN(TestTextLanguage)
#include "tst_textlanguage.moc"
