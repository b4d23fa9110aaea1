// Reports to tst_handover what the running window shows and does.
//
// Loaded into the program (LD_PRELOAD) by tst_handover. It reports, one line
// each on standard error starting with "handover-probe:", what a user would
// see of the window: "ready" once the main window is up, the source and the
// result pane's texts whenever they have changed ("source: ...",
// "result: ..."), every message box (closed at once, as with OK), and the
// window's activation ("active", "inactive"). Line breaks and backslashes in the texts are
// escaped. A line "quit" on standard input closes the window as its close box
// does; a line "focus" is answered "focus: window" when the X server gives the
// main window the keyboard, "focus: box" when a message box has it, else
// "focus: elsewhere". With LEXORVIA_PROBE_KEEP_BOXES set, boxes stay open (a user who has
// not read them yet) until a line "close boxes", which closes the open ones
// ("closed", once they are) and every later one at once; a line "box button"
// is answered "box button: X Y", the screen position of the middle of the open
// box's button (where a user clicks it).

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QSocketNotifier>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

#include <QtGui/qguiapplication_platform.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

QString escaped(QString text)
{
    return text.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
}

void report(const QString &line)
{
    std::fprintf(stderr, "handover-probe: %s\n", line.toUtf8().constData());
    std::fflush(stderr);
}

// Which of the program's windows the X server gives the keyboard (the
// toolkit may think a window has it when the server does not): "window" (the
// main window), "box" (a message box) or "elsewhere".
QString keyboardOwner(QWidget *window)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return QStringLiteral("elsewhere");
    xcb_connection_t *connection = x11->connection();
    xcb_get_input_focus_reply_t *reply =
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    const xcb_window_t focus = reply ? reply->focus : xcb_window_t(XCB_NONE);
    std::free(reply);
    if (focus == xcb_window_t(window->winId()))
        return QStringLiteral("window");
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMessageBox *>(widget) && widget->isVisible() && focus == xcb_window_t(widget->winId()))
            return QStringLiteral("box");
    }
    return QStringLiteral("elsewhere");
}

class Probe : public QObject
{
public:
    explicit Probe(QObject *parent) : QObject(parent)
    {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, [this] { look(); });
        m_timer.start();
        auto *input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
        connect(input, &QSocketNotifier::activated, this, [this, input] { command(input); });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_main && event->type() == QEvent::WindowActivate)
            report(QStringLiteral("active"));
        if (watched == m_main && event->type() == QEvent::WindowDeactivate)
            report(QStringLiteral("inactive"));
        return false;
    }

private:
    void look()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible()) {
                if (m_keepBoxes) {
                    if (!m_kept.contains(box)) {
                        m_kept.append(box);
                        report(QStringLiteral("box: %1").arg(escaped(box->text())));
                    }
                    continue;
                }
                report(QStringLiteral("box: %1").arg(escaped(box->text())));
                box->accept();
            }
        }
        if (!m_main) {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (widget->objectName() == QLatin1String("frmMain") && widget->isVisible()) {
                    m_main = widget;
                    m_main->installEventFilter(this);
                    // Besides the regular look: each change of a pane's text
                    // is seen when it is made, however soon the next one
                    // follows (a text shown and replaced in one turn of the
                    // event loop, say: a translation that ends as the next
                    // one waiting for it starts).
                    for (const char *name : {"E1", "E2"}) {
                        if (auto *pane = m_main->findChild<QTextEdit *>(QLatin1String(name)))
                            connect(pane->document(), &QTextDocument::contentsChanged, this, [this] {
                                lookAtPanes();
                                QTimer::singleShot(0, this, [this] { look(); });
                            });
                    }
                    report(QStringLiteral("ready"));
                    if (m_main->isActiveWindow())
                        report(QStringLiteral("active"));
                }
            }
            if (!m_main)
                return;
        }
        lookAtPanes();
    }

    // Reports each pane whose text changed since it was last reported.
    void lookAtPanes()
    {
        if (!m_main)
            return;
        for (const auto &[name, last] : {std::pair{"E1", &m_source}, std::pair{"E2", &m_result}}) {
            auto *pane = m_main->findChild<QTextEdit *>(QLatin1String(name));
            const QString text = pane ? pane->toPlainText() : QString();
            if (text != *last) {
                *last = text;
                report(QStringLiteral("%1: %2").arg(QLatin1String(name == QLatin1String("E1") ? "source" : "result"),
                                                    escaped(text)));
            }
        }
    }

    void command(QSocketNotifier *input)
    {
        char chunk[4096];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) {
            input->setEnabled(false);
            return;
        }
        m_input.append(chunk, n);
        qsizetype end;
        while ((end = m_input.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(m_input.left(end));
            m_input.remove(0, end + 1);
            if (line == QLatin1String("quit") && m_main)
                m_main->close();
            if (line == QLatin1String("focus") && m_main)
                report(QStringLiteral("focus: %1").arg(keyboardOwner(m_main)));
            if (line == QLatin1String("box button")) {
                for (const QPointer<QMessageBox> &box : std::as_const(m_kept)) {
                    const QList<QAbstractButton *> buttons = box ? box->buttons() : QList<QAbstractButton *>();
                    if (box && box->isVisible() && !buttons.isEmpty()) {
                        const QPoint middle = buttons.first()->mapToGlobal(buttons.first()->rect().center());
                        report(QStringLiteral("box button: %1 %2").arg(middle.x()).arg(middle.y()));
                        break;
                    }
                }
            }
            if (line == QLatin1String("close boxes")) {
                m_keepBoxes = false;
                for (const QPointer<QMessageBox> &box : std::as_const(m_kept)) {
                    if (box)
                        box->accept();
                }
                m_kept.clear();
                report(QStringLiteral("closed"));
            }
        }
    }

    QTimer m_timer;
    bool m_keepBoxes = qEnvironmentVariableIsSet("LEXORVIA_PROBE_KEEP_BOXES");
    QList<QPointer<QMessageBox>> m_kept;
    QWidget *m_main = nullptr;
    QString m_source;
    QString m_result;
    QByteArray m_input;
};

void start()
{
    new Probe(qApp);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(start)
