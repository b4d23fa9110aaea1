// Reports to tst_commandline what the started program shows: its message boxes and the source pane.
//
// Loaded into the program (LD_PRELOAD) by tst_commandline. It reports, one line
// each on standard error starting with "cmdline-probe:", every message box the
// program shows (and closes it, as a user would with OK), and once the main
// window is up with no box open, the source pane's text; then it ends the
// program normally. Line breaks and backslashes in the texts are escaped.

#include <QApplication>
#include <QMessageBox>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

QString escaped(QString text)
{
    return text.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
}

void report(const QString &line)
{
    std::fprintf(stderr, "cmdline-probe: %s\n", line.toUtf8().constData());
    std::fflush(stderr);
}

void check(QTimer *timer)
{
    QWidget *main = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible()) {
            report(QStringLiteral("box: %1").arg(escaped(box->text())));
            box->accept();
            return;
        }
        if (widget->objectName() == QLatin1String("frmMain") && widget->isVisible())
            main = widget;
    }
    if (!main)
        return;
    auto *source = main->findChild<QTextEdit *>(QStringLiteral("E1"));
    if (!source) {
        report(QStringLiteral("no source pane"));
    } else {
        report(QStringLiteral("source: %1").arg(escaped(source->toPlainText())));
    }
    timer->stop();
    QCoreApplication::quit();
}

void start()
{
    auto *timer = new QTimer(qApp);
    timer->setInterval(50);
    QObject::connect(timer, &QTimer::timeout, timer, [timer] { check(timer); });
    timer->start();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(start)
