// Every replaceable piece a test sets is put back at the end of its scope, also when a test leaves early.

#include "lang/SMLLangRes.h"
#include "platform/AnimatedImage.h"
#include "platform/ErrorDisplay.h"
#include "platform/FileDialog.h"
#include "platform/HttpModule.h"
#include "platform/MessageBoxes.h"
#include "platform/Printing.h"
#include "platform/Seam.h"
#include "platform/Shell.h"

#include <QtTest>

#include <stdexcept>

// Every adapter's replaceable piece is set through a setter that returns what
// was in force, so that a test's ScopedSeam puts it back: at the end of its
// scope, and also when the test leaves early (a failed check, an exception).
class TestSeam : public QObject
{
    Q_OBJECT

private slots:
    void seamSetReturnsPrevious()
    {
        Seam<QString> seam;
        QCOMPARE(seam.get(), QString());
        QCOMPARE(seam.set(QStringLiteral("a")), QString());
        QCOMPARE(seam.set(QStringLiteral("b")), QStringLiteral("a"));
        QCOMPARE(seam.get(), QStringLiteral("b"));
    }

    // The paths and folders tests set: the outer value comes back after an
    // inner scope, whether it ends normally or by an exception.
    void scopedPathRestored_data()
    {
        QTest::addColumn<int>("adapter");
        QTest::newRow("printing's PDF file") << 0;
        QTest::newRow("resource module path") << 1;
        QTest::newRow("language files' program folder") << 2;
        QTest::newRow("connection module path") << 3;
        QTest::newRow("print module path") << 4;
    }
    void scopedPathRestored()
    {
        using Setter = QString (*)(QString);
        static const Setter setters[] = {&Printing::setPdfOutput, &AnimatedImage::setModulePath,
                                         &TsmlLangRes::SetProgramFolder, &HttpModule::setPath,
                                         &Printing::setModulePath};
        QFETCH(int, adapter);
        const Setter setter = setters[adapter];
        {
            ScopedSeam<QString> outer(setter, QStringLiteral("/outer"));
            {
                ScopedSeam<QString> inner(setter, QStringLiteral("/inner"));
                QCOMPARE(setter(QStringLiteral("/inner")), QStringLiteral("/inner"));
            }
            QCOMPARE(setter(QStringLiteral("/outer")), QStringLiteral("/outer"));
            try {
                ScopedSeam<QString> leaving(setter, QStringLiteral("/leaving"));
                throw std::runtime_error("left early");
            } catch (const std::runtime_error &) {
            }
            QCOMPARE(setter(QStringLiteral("/outer")), QStringLiteral("/outer"));
        }
        QCOMPARE(setter(QString()), QString());
    }

    // The recorders tests put in place of boxes, dialogs and the desktop: the
    // outer one answers again once an inner one has gone, also by an early exit.
    void scopedSinksRestored()
    {
        QStringList calls;
        ScopedSeam errors(&ErrorDisplay::setSink, [&](const QString &text) { calls << "outer error " + text; });
        ScopedSeam shell(&Shell::setSink,
                         [&](const QString &target, Shell::Window) { calls << "outer open " + target; });
        ScopedSeam boxes(&MessageBoxes::setSink, [&](const QString &text, int) {
            calls << "outer box " + text;
            return int(MessageBoxes::Ok);
        });
        ScopedSeam answer(&FileDialog::setAnswer, [&](const FileDialog &) { return QStringLiteral("/outer.txt"); });
        ScopedSeam watcher(&TsmlLangRes::SetFileWatcher,
                           [&](const LangFileAccess &access) { calls << "outer watch " + access.key; });
        try {
            ScopedSeam innerErrors(&ErrorDisplay::setSink, [&](const QString &) { calls << "inner"; });
            ScopedSeam innerShell(&Shell::setSink, [&](const QString &, Shell::Window) { calls << "inner"; });
            ScopedSeam innerBoxes(&MessageBoxes::setSink, [&](const QString &, int) {
                calls << "inner";
                return int(MessageBoxes::Cancel);
            });
            ScopedSeam innerAnswer(&FileDialog::setAnswer, [&](const FileDialog &) { return QStringLiteral("/in"); });
            ScopedSeam innerWatcher(&TsmlLangRes::SetFileWatcher, [&](const LangFileAccess &) { calls << "inner"; });
            throw std::runtime_error("left early");
        } catch (const std::runtime_error &) {
        }

        ErrorDisplay::show(QStringLiteral("e"));
        Shell::open(QStringLiteral("www.example.org"), Shell::Window::Normal);
        QCOMPARE(MessageBoxes::show(QStringLiteral("m"), MessageBoxes::Warning), int(MessageBoxes::Ok));
        FileDialog dialog(FileDialog::Mode::Open, {QStringLiteral("Text Files(*.txt)")}, QStringLiteral("txt"));
        QCOMPARE(dialog.exec(nullptr), QStringLiteral("/outer.txt"));
        const auto current = TsmlLangRes::SetFileWatcher({});
        TsmlLangRes::SetFileWatcher(current);
        QVERIFY(current);
        current(LangFileAccess{LangFileAccess::Read, {}, {}, QStringLiteral("k"), {}});
        QCOMPARE(calls, QStringList({"outer error e", "outer open www.example.org", "outer box m", "outer watch k"}));
    }
};

QTEST_MAIN(TestSeam)
#include "tst_seam.moc"
