// The interface languages: the files that ship, switching every window between them, the English template.
//
// The interface languages: the files that ship, switching the windows between
// English and Vietnamese and back, the desktop's locale, and texts that fit.
#include "history/HistoryStore.h"
#include "lang/SMLLangRes.h"
#include "panes/PaneTexts.h"
#include "platform/Components.h"
#include "platform/IniFile.h"
#include "platform/PlatformTexts.h"
#include "platform/QtTexts.h"
#include "platform/Wording.h"
#include "settings/InterfaceLanguage.h"
#include "settings/Params.h"
#include "settings/SettingsTexts.h"
#include "settings/frm_About.h"
#include "settings/frm_Options.h"
#include "shell/InterfaceTexts.h"
#include "shell/ShellTexts.h"
#include "shell/frm_Main.h"
#include "support/Files.h"
#include "support/MainWindowFixture.h"
#include "translate/FailureText.h"
#include "translate/PiecedText.h"
#include "translate/TranslateTexts.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include <functional>
#include <memory>

using namespace testsupport;

namespace {

// The name the Vietnamese file gives itself in its Language section; the options list shows it,
// the desktop choice returns it, and several checks compare against it.
const QString Vietnamese = QStringLiteral("Tiếng Việt");

QString shippedFile(const char *name)
{
    // The languages folder comes in as a string literal at build time and is joined with the bare
    // file name, so the tests read the files in the source tree, not copies.
    return QStringLiteral(LEXORVIA_LANGUAGES_DIR "/") + QLatin1String(name);
}

// The entries of a language file by section and key (lower case), in order.
QList<std::pair<QString, QString>> entries(const QString &path)
{
    // Entries are kept in a list, not a map, so duplicates and file order survive; callers
    // lower-case keys themselves when they need lookups to ignore case.
    QList<std::pair<QString, QString>> found;
    const QByteArray bytes = readBytes(path);
    QString section;
    for (const QByteArray &raw : bytes.split('\n')) {
        // Trimming also drops the carriage return left by splitting CRLF lines on '\n'.
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(u'[')) {
            // For "[TfrmMain]" this takes the text between the brackets, giving "TfrmMain".
            section = line.mid(1, line.indexOf(u']') - 1);
        } else if (line.contains(u'=') && !line.startsWith(u';')) {
            const qsizetype equals = line.indexOf(u'=');
            // Only the first '=' splits: "TfrmMain/btnOpen_Hint=Open" gives key
            // "TfrmMain/btnOpen_Hint" and value "Open", and later '=' signs stay in the value.
            found.append({section + u'/' + line.left(equals).trimmed(), line.mid(equals + 1).trimmed()});
        }
    }
    return found;
}

} // namespace

// Each test gets a fresh fixture whose folder serves as the program folder, and cleanup puts the
// language state back to English so no test inherits another's choice.
class TestLanguage : public QObject
{
    Q_OBJECT
    std::unique_ptr<MainWindowFixture> m_main;

    // Copies the shipped language files into the fixture's folder, which the
    // language resources take for the program's.
    void shipLanguages()
    {
        // The copies go into the fixture's folder, which init made the program folder, so language
        // lookups find them there.
        for (const char *name : {"English.ini", "Vietnamese.ini"})
            QVERIFY(QFile::copy(shippedFile(name), m_main->path(QLatin1String(name))));
    }

    static void choose(TfrmOptions &dialog, const QString &language)
    {
        auto *list = dialog.findChild<QComboBox *>(QStringLiteral("cmbLang"));
        // Matching is by the shown text, so the Vietnamese entry is found by its own name, not by
        // its file name.
        const int index = list->findText(language);
        QVERIFY2(index >= 0, qPrintable(language));
        list->setCurrentIndex(index);
        // setCurrentIndex raises no activated signal, which a user's pick would raise, so the test
        // emits it to make the dialog react.
        emit list->activated(index);
    }

private slots:
    void init()
    {
        m_main = std::make_unique<MainWindowFixture>();
        // Set before any window is built, so every language resource resolves files in this test's
        // folder.
        TsmlLangRes::SetProgramFolder(m_main->folder());
    }
    void cleanup()
    {
        m_main.reset();
        // Resets the global wordings, the current file name and the program folder; later tests
        // expect English texts and the default folder.
        Wordings::set({});
        CurrentLangFileName = QStringLiteral("English.ini");
        TsmlLangRes::SetProgramFolder(QString());
    }

    void englishFileIsWhatAutoCreationWrites();
    void vietnameseFileHasEveryEntry();
    void languagesOffered();
    void desktopLocale_data();
    void desktopLocale();
    void switchingAppliesToEveryWindowAndBack();
    void textsFitTheirControls_data();
    void textsFitTheirControls();
};

// The shipped English file is the template a translator fills: exactly what
// the auto-create mode writes for every window and every run-time text, so a
// text added to the program and not to the file fails here.
void TestLanguage::englishFileIsWhatAutoCreationWrites()
{
    TfrmMain &window = m_main->start();
    // Writes the entries of every window and run-time text, as auto-creation would, into a scratch
    // file in the fixture folder.
    window.WriteLanguageEntries(QStringLiteral("New.ini"));
    const QByteArray written = readBytes(m_main->path(QStringLiteral("New.ini")));
    QVERIFY(!written.isEmpty());
    // With this environment variable set, the shipped template is overwritten first, so the
    // comparison below passes and the file is regenerated.
    if (qEnvironmentVariableIsSet("LEXORVIA_WRITE_ENGLISH"))
        QVERIFY(writeBytes(shippedFile("English.ini"), written));
    // A byte-for-byte comparison, so entry order, line endings and encoding must all match the
    // template.
    QCOMPARE(written, readBytes(shippedFile("English.ini")));
}

// Every entry of the template has a Vietnamese text, in NFC, and the file
// names itself.
void TestLanguage::vietnameseFileHasEveryEntry()
{
    const auto english = entries(shippedFile("English.ini"));
    const auto vietnamese = entries(shippedFile("Vietnamese.ini"));
    // Lower-cased keys let a translated file spell a section or key in another case.
    QHash<QString, QString> byKey;
    for (const auto &[key, value] : vietnamese)
        byKey.insert(key.toLower(), value);
    QCOMPARE(byKey.value(QStringLiteral("language/name")), Vietnamese);
    for (const auto &[key, value] : english) {
        // The language name is the one entry meant to differ, and it was checked above.
        if (key.toLower() == QLatin1String("language/name"))
            continue;
        QVERIFY2(byKey.contains(key.toLower()), qPrintable(key));
        const QString text = byKey.value(key.toLower());
        QVERIFY2(!text.isEmpty(), qPrintable(key));
        // A text in another normal form may look the same but compares unequal, so it fails here.
        QVERIFY2(text == text.normalized(QString::NormalizationForm_C), qPrintable(key));
        // A value's place holders are the English one's.
        for (int n = 1; n <= 3; ++n) {
            const QString mark = u'%' + QString::number(n);
            // Each of %1 to %3 must be present in both texts or in neither, so an argument is
            // never lost or invented.
            QVERIFY2(value.contains(mark) == text.contains(mark), qPrintable(key + u' ' + mark));
        }
    }
    // Every English key has a match, so a size difference means extra or duplicated Vietnamese
    // entries.
    QCOMPARE(vietnamese.size(), english.size());
}

void TestLanguage::languagesOffered()
{
    shipLanguages();
    // Not language files: the settings file, a file naming no language, one
    // naming English again, an empty one.
    QVERIFY(writeBytes(m_main->path(QStringLiteral("Zudadir2Evidivezav.ini")), "[General]\r\nAutoCopy=1\r\n"));
    QVERIFY(writeBytes(m_main->path(QStringLiteral("Other.ini")), "[Language]\r\nName=English\r\n"));
    QVERIFY(writeBytes(m_main->path(QStringLiteral("Empty.ini")), ""));
    // The explicit length keeps the bytes after the embedded NUL, which would otherwise end the
    // literal.
    QVERIFY(writeBytes(m_main->path(QStringLiteral("Junk.ini")), QByteArray("\0\xff[Language\nName", 16)));
    QStringList names;
    for (const InterfaceLanguage::Entry &entry : InterfaceLanguage::Available())
        names << entry.name + u':' + entry.fileName;
    // Only the two shipped files count, English first; all four written files are rejected.
    QCOMPARE(names,
             (QStringList{QStringLiteral("English:English.ini"), Vietnamese + QStringLiteral(":Vietnamese.ini")}));
    QCOMPARE(InterfaceLanguage::FileNameFor(Vietnamese), QStringLiteral("Vietnamese.ini"));
    // An unknown name falls back to the English file rather than failing.
    QCOMPARE(InterfaceLanguage::FileNameFor(QStringLiteral("Klingon")), QStringLiteral("English.ini"));
}

void TestLanguage::desktopLocale_data()
{
    QTest::addColumn<QByteArray>("lcAll");
    QTest::addColumn<QByteArray>("lcMessages");
    QTest::addColumn<QByteArray>("lang");
    QTest::addColumn<bool>("vietnamese");
    // An empty value means the variable is unset, not set to an empty string.
    QTest::newRow("LANG vi_VN") << QByteArray() << QByteArray() << QByteArray("vi_VN.UTF-8") << true;
    QTest::newRow("LANG vi") << QByteArray() << QByteArray() << QByteArray("vi") << true;
    QTest::newRow("LANG en_US") << QByteArray() << QByteArray() << QByteArray("en_US.UTF-8") << false;
    QTest::newRow("LC_MESSAGES wins over LANG")
        << QByteArray() << QByteArray("en_GB.UTF-8") << QByteArray("vi_VN") << false;
    QTest::newRow("LC_MESSAGES vi") << QByteArray() << QByteArray("vi_VN.UTF-8") << QByteArray("C") << true;
    // LC_ALL set to C.UTF-8 overrides Vietnamese in both other variables, so English wins.
    QTest::newRow("LC_ALL wins") << QByteArray("C.UTF-8") << QByteArray("vi_VN") << QByteArray("vi_VN") << false;
    QTest::newRow("nothing set") << QByteArray() << QByteArray() << QByteArray() << false;
}

void TestLanguage::desktopLocale()
{
    QFETCH(QByteArray, lcAll);
    QFETCH(QByteArray, lcMessages);
    QFETCH(QByteArray, lang);
    QFETCH(bool, vietnamese);
    shipLanguages();
    // Saved first so the process environment is restored for the tests that follow.
    const QByteArray saved[] = {qgetenv("LC_ALL"), qgetenv("LC_MESSAGES"), qgetenv("LANG")};
    const char *names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    const QByteArray values[] = {lcAll, lcMessages, lang};
    for (int i = 0; i < 3; ++i) {
        if (values[i].isEmpty())
            qunsetenv(names[i]);
        else
            qputenv(names[i], values[i]);
    }
    const QString chosen = InterfaceLanguage::DesktopChoice();
    // Restored before the comparison, so a failing QCOMPARE, which returns at once, cannot leave
    // the variables changed.
    for (int i = 0; i < 3; ++i) {
        if (saved[i].isEmpty())
            qunsetenv(names[i]);
        else
            qputenv(names[i], saved[i]);
    }
    QCOMPARE(chosen, vietnamese ? Vietnamese : QStringLiteral("English"));
}

// Choosing Tiếng Việt in Options turns the dialog at once, the main window,
// its menus and the texts code shows when the dialog closes, and the About
// box; choosing English again gives back every English text exactly.
void TestLanguage::switchingAppliesToEveryWindowAndBack()
{
    shipLanguages();
    // The translation below must therefore fail with a refused connection, which shows a
    // translated error box.
    m_main->serviceUrl = QStringLiteral("http://127.0.0.1:1"); // nothing listens there
    TfrmMain &window = m_main->start();
    // Every text of the window as built, to compare with after the way back.
    const auto snapshot = [&window] {
        QStringList texts;
        for (QObject *object : window.findChildren<QObject *>()) {
            for (const char *property : {"text", "title", "toolTip", "accessibleName", "accessibleDescription"}) {
                const QVariant value = object->property(property);
                if (value.typeId() == QMetaType::QString)
                    texts << object->objectName() + u'.' + QLatin1String(property) + u'=' + value.toString();
            }
        }
        texts << window.windowTitle();
        return texts;
    };
    const QStringList english = snapshot();

    QString titleAfterChoice;
    QString generalTab;
    // Title and tab text are read inside the callback, while the dialog is still open.
    m_main->withOptions([&](TfrmOptions &dialog) {
        choose(dialog, Vietnamese);
        titleAfterChoice = dialog.windowTitle();
        generalTab = dialog.findChild<QTabWidget *>(QStringLiteral("PageControl1"))->tabText(0);
    });
    QCOMPARE(titleAfterChoice, QStringLiteral("Tuỳ chọn"));
    QCOMPARE(generalTab, QStringLiteral("Chung"));
    // The choice is stored in the settings file by its UTF-8 name.
    QVERIFY(readBytes(SettingsFileName).contains(Vietnamese.toUtf8()));

    // A text of each kind, in each window and in what code shows.
    const auto child = [&window](const char *name) { return window.findChild<QObject *>(QLatin1String(name)); };
    struct Row
    {
        QString shown;
        QString expected;
    };
    // These texts are read after the dialog has closed, showing that the switch reached the main
    // window and the run-time texts too.
    const Row rows[] = {
        {child("btnTrans")->property("text").toString(), QStringLiteral("&Dịch")},
        {child("labFrom")->property("text").toString(), QStringLiteral("Dịch từ:")},
        {child("labFromLang")->property("text").toString(), QStringLiteral("tiếng Anh")},
        {child("rbEngToChn")->property("text").toString(), QStringLiteral("Dịch tiếng Anh sang tiếng Việt")},
        {child("btnOpen")->property("Hint").toString(), QStringLiteral("Mở tệp")},
        {child("miOptions")->property("text").toString(), QStringLiteral("Tuỳ chọn")},
        {child("miHistory")->property("text").toString(), QStringLiteral("Lịch sử")},
        {child("Paste1")->property("text").toString(), QStringLiteral("Dán")},
        {Text(TranslateText::Wait), QStringLiteral("Đang dịch, vui lòng chờ ...")},
        {Text(PlatformText::Cancel), QStringLiteral("Huỷ")},
        {Text(SettingsText::AboutTitle), QStringLiteral("Giới thiệu")},
        {GoOnMessage(2, 5), QStringLiteral("Nhấn Dịch để dịch tiếp từ đoạn 2 trong 5 đoạn.")},
        {ManyRequestsQuestion(30, 3000),
         QStringLiteral("Văn bản này cần 30 yêu cầu. Sau khoảng một trăm yêu cầu, dịch vụ có thể từ chối các yêu cầu "
                        "tiếp theo từ máy tính này trong một thời gian. Gửi cách nhau 3 giây, chúng cần ít nhất 87 "
                        "giây. Vẫn dịch văn bản này?")},
        {Text(FileText::CannotReadTooLarge).arg(QStringLiteral("a.txt"), QStringLiteral("64")),
         QStringLiteral("Không đọc được a.txt: tệp quá lớn (hơn 64 MiB)")},
    };
    for (const Row &row : rows)
        QCOMPARE(row.shown, row.expected);
    // A failure of the connection in its box: the service's port is closed.
    m_main->translate(QStringLiteral("hello"));
    // settled() must hold before waiting; the error box may still arrive later, within twenty
    // seconds.
    QVERIFY(m_main->settled());
    QTRY_VERIFY_WITH_TIMEOUT(!m_main->boxes.isEmpty(), 20000);
    QCOMPARE(m_main->boxes.first().first, QStringLiteral("Lỗi socket # 10061\r\nKết nối bị từ chối."));
    // A server's status line is shown as it came, with no translation added.
    QCOMPARE(ShownFailure(QStringLiteral("HTTP/1.1 502 Bad Gateway")), QStringLiteral("HTTP/1.1 502 Bad Gateway"));

    // Qt's own texts in the program's windows: an edit box's menu.
    QtTexts qtTexts;
    // Qt's own strings are fixed when the menu and the model are built, so the translator is
    // installed only around their creation.
    QCoreApplication::installTranslator(&qtTexts);
    QLineEdit edit;
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QFileSystemModel files; // the file dialogs' list
    const QString column = files.headerData(3, Qt::Horizontal).toString();
    QCoreApplication::removeTranslator(&qtTexts);
    // Only the start is compared, since the action text may carry more after the words.
    QVERIFY(menu->actions().last()->text().startsWith(QStringLiteral("Chọn tất cả")));
    QCOMPARE(column, QStringLiteral("Ngày sửa đổi"));
    {
        // Built after the switch and destroyed at the end of the block, before English is chosen
        // again.
        TfrmAbout about(&window);
        QCOMPARE(about.windowTitle(), QStringLiteral("Giới thiệu"));
        QCOMPARE(about.findChild<QPushButton *>(QStringLiteral("btnOk"))->text(), QStringLiteral("Đóng"));
    }

    m_main->withOptions([&](TfrmOptions &dialog) { choose(dialog, QStringLiteral("English")); });
    // Every property recorded before the switch must return exactly, so nothing Vietnamese remains
    // after the way back.
    QCOMPARE(snapshot(), english);
    QCOMPARE(window.windowTitle(), QStringLiteral("Lexorvia"));
    // The run-time text must equal its built-in English once the wordings are reset by the switch.
    QCOMPARE(Text(TranslateText::Wait), QString::fromUtf8(TranslateText::Wait.english));
}

void TestLanguage::textsFitTheirControls_data()
{
    QTest::addColumn<QString>("language");
    // Each row runs the whole layout check in one language.
    QTest::newRow("English") << QStringLiteral("English");
    QTest::newRow("Tiếng Việt") << Vietnamese;
}

// Each caption fits its control as the font draws it, and no two controls
// side by side overlap, in every window.
void TestLanguage::textsFitTheirControls()
{
    QFETCH(QString, language);
    shipLanguages();
    TfrmMain &window = m_main->start();
    // For English this is a round trip through the same file, so both rows go through the language
    // switch.
    m_main->withOptions([&](TfrmOptions &dialog) { choose(dialog, language); });
    // With LEXORVIA_SCREENSHOTS naming a folder, each window's picture is
    // kept there ("options-general-vi.png").
    const QString pictures = qEnvironmentVariable("LEXORVIA_SCREENSHOTS");
    // Keeps the pictures of the two languages apart in the same folder.
    const QString suffix = language == Vietnamese ? QStringLiteral("-vi.png") : QStringLiteral("-en.png");
    const auto keep = [&](QWidget *form, const char *name) {
        if (!pictures.isEmpty())
            QVERIFY(form->grab().save(QDir(pictures).filePath(QLatin1String(name) + suffix)));
    };
    const auto check = [](QWidget *form) {
        const QList<QWidget *> widgets = form->findChildren<QWidget *>();
        for (QWidget *widget : widgets) {
            // Unnamed or hidden widgets are skipped, so each window must be checked with the
            // relevant tab or page showing.
            if (widget->objectName().isEmpty() || !widget->isVisibleTo(form))
                continue;
            const QString name = form->objectName() + u'.' + widget->objectName();
            if (auto *push = qobject_cast<QPushButton *>(widget)) {
                // A push button's size hint has the style's least width; the
                // text with its icon and a margin must fit.
                const QString text = QString(push->text()).remove(u'&');
                // For example, 40 pixels of text and a 16-pixel icon need 40 + 20 + 12 = 72 pixels
                // of button width.
                const int icon = push->icon().isNull() ? 0 : push->iconSize().width() + 4;
                QVERIFY2(push->fontMetrics().horizontalAdvance(text) + icon + 12 <= push->width(), qPrintable(name));
            } else if (qobject_cast<QAbstractButton *>(widget) || qobject_cast<QLabel *>(widget)) {
                QVERIFY2(widget->sizeHint().width() <= widget->width(), qPrintable(name));
                // right() is x + width - 1, so this requires the whole control to lie inside its
                // parent.
                QVERIFY2(widget->geometry().right() < widget->parentWidget()->width(), qPrintable(name));
                QVERIFY2(widget->x() >= 0, qPrintable(name));
            }
            if (auto *group = qobject_cast<QGroupBox *>(widget)) {
                QVERIFY2(group->fontMetrics().horizontalAdvance(group->title()) + 16 <= group->width(),
                         qPrintable(name));
            }
            for (QWidget *sibling : widgets) {
                if (sibling == widget || sibling->parentWidget() != widget->parentWidget()
                    || sibling->objectName().isEmpty() || !sibling->isVisibleTo(form))
                    continue;
                // Only pairs of labels and buttons with the same parent are compared; each pair is
                // tested in both orders.
                const bool labelled = (qobject_cast<QLabel *>(widget) || qobject_cast<QAbstractButton *>(widget))
                                      && (qobject_cast<QLabel *>(sibling) || qobject_cast<QAbstractButton *>(sibling));
                if (labelled)
                    QVERIFY2(!widget->geometry().intersects(sibling->geometry()),
                             qPrintable(name + QStringLiteral(" overlaps ") + sibling->objectName()));
            }
        }
    };
    // Panes hold text in both scripts while the window is measured and photographed.
    window.SetPaneText(0, QStringLiteral("Good morning!"));
    window.SetPaneText(1, QStringLiteral("Chào buổi sáng!"));
    check(&window);
    keep(&window, "window");
    m_main->withOptions([&](TfrmOptions &dialog) {
        // A hidden tab's widgets fail isVisibleTo and would be skipped, so each tab is made
        // current and checked in turn.
        dialog.findChild<QTabWidget *>(QStringLiteral("PageControl1"))->setCurrentIndex(0);
        check(&dialog);
        keep(&dialog, "options-general");
        dialog.findChild<QTabWidget *>(QStringLiteral("PageControl1"))->setCurrentIndex(1);
        check(&dialog);
        keep(&dialog, "options-connection");
    });
    TfrmAbout about(&window);
    check(&about);
    keep(&about, "about");
    // The History window with a few entries.
    {
        // Entries go straight into the fixture's history folder before the History window opens.
        HistoryStore seed(m_main->historyFolder());
        const std::pair<const char *, const char *> entries[] = {
            {"Good morning!", "Chào buổi sáng!"},
            {"Tiếng Việt là ngôn ngữ chính thức của Việt Nam.", "Vietnamese is the official language of Vietnam."},
            {"Where is the railway station?", "Nhà ga ở đâu?"}};
        for (const auto &[source, result] : entries) {
            HistoryEntry entry;
            entry.source = QString::fromUtf8(source);
            entry.result = QString::fromUtf8(result);
            // Only the Vietnamese sentence starts with 'T', so it is marked as Vietnamese to
            // English.
            entry.englishToVietnamese = entry.source.startsWith(u'T') ? false : true;
            entry.time = QDateTime::currentMSecsSinceEpoch();
            seed.record(entry);
        }
        // Waits for the store to finish writing before it goes out of scope and the window reads
        // the folder.
        QTRY_VERIFY(seed.idle());
    }
    window.findChild<QAction *>(QStringLiteral("miHistory"))->trigger();
    auto *history = window.findChild<QWidget *>(QStringLiteral("frmHistory"));
    QVERIFY(history);
    // The list fills asynchronously; the checks wait for all three rows and then for the entry
    // text, so the layout is measured with content.
    QTRY_COMPARE(history->findChild<QTreeView *>(QStringLiteral("lvEntries"))->model()->rowCount(), 3);
    QTRY_VERIFY(!history->findChild<QPlainTextEdit *>(QStringLiteral("memEntry"))->toPlainText().isEmpty());
    check(history);
    keep(history, "history");
}

// Creates the application object and runs every private slot above as a test.
QTEST_MAIN(TestLanguage)
#include "tst_language.moc"
