#include "platform/MessageBoxes.h"

#include "platform/PlatformTexts.h"
#include "platform/Seam.h"
#include "platform/ShownText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <memory>
#include <semaphore>
#include <vector>

namespace MessageBoxes {
namespace {

// How often a waiting thread looks at its cancel flag, and how often a box
// shown for a thread looks whether that thread gave up waiting.
constexpr int pollMs = 25;

Seam<Sink> &seam()
{
    static Seam<Sink> sink;
    return sink;
}

QMessageBox *createBox(const QString &text, int kind, QWidget *parent)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    switch (kind) {
    case Warning:
        icon = QMessageBox::Warning;
        break;
    case Error:
        icon = QMessageBox::Critical;
        break;
    case Information:
        icon = QMessageBox::Information;
        break;
    case Question:
        icon = QMessageBox::Question;
        buttons = QMessageBox::Ok | QMessageBox::Cancel;
        break;
    default:
        break;
    }
    auto *box = new QMessageBox(icon, QStringLiteral("Lexorvia"), text, buttons, parent);
    // The text may come from a server (a status line): it is shown as text,
    // never as markup with links in it.
    box->setTextFormat(Qt::PlainText);
    box->setDefaultButton(QMessageBox::Ok);
    box->button(QMessageBox::Ok)->setText(Text(PlatformText::Ok));
    if (QAbstractButton *cancel = box->button(QMessageBox::Cancel))
        cancel->setText(Text(PlatformText::Cancel));
    return box;
}

// The button the user chose. A box closed without a click (Esc, the close
// button) counts as Cancel when it has one, as OK otherwise.
int answerOf(const QMessageBox *box)
{
    if (QAbstractButton *clicked = box->clickedButton())
        return box->standardButton(clicked) == QMessageBox::Cancel ? Cancel : Ok;
    return box->button(QMessageBox::Cancel) ? Cancel : Ok;
}

bool onGuiThread(const QCoreApplication *app)
{
    return QThread::currentThread() == app->thread();
}

// --- Boxes shown for other threads ---

// One show() call from another thread. The calling thread waits on
// `answered`; the GUI thread releases it once, with the answer set.
struct PendingMsg
{
    QString text;
    int kind = Warning;
    std::counting_semaphore<> answered{0};
    std::atomic<int> answer{Cancel};
    std::atomic<bool> abandoned{false}; // the calling thread stopped waiting

    // GUI thread only.
    bool done = false;
    QPointer<QMessageBox> box;
};

// The boxes on screen for waiting threads (GUI thread only); closed when the
// application ends, so that no thread waits for a box that is gone.
std::vector<std::shared_ptr<PendingMsg>> &openBoxes()
{
    static std::vector<std::shared_ptr<PendingMsg>> boxes;
    return boxes;
}

void finish(const std::shared_ptr<PendingMsg> &pending, int answer)
{
    if (pending->done)
        return;
    pending->done = true;
    auto &boxes = openBoxes();
    boxes.erase(std::remove(boxes.begin(), boxes.end(), pending), boxes.end());
    pending->answer = answer;
    pending->answered.release();
}

bool closeAtShutdownAdded = false;

// Runs in the application's destructor, before the windows go.
void closeBoxesAtShutdown()
{
    closeAtShutdownAdded = false;
    std::vector<std::shared_ptr<PendingMsg>> boxes;
    boxes.swap(openBoxes());
    for (const auto &pending : boxes) {
        finish(pending, Cancel);
        delete pending->box.data();
    }
}

// The main window (the window the active one belongs to), so that the box
// appears over it; none when no window of the program is active. A dialog
// that belongs to no window (the About box, the Options dialog) is not
// taken: the box would go with it when it closes, before the user could read
// it. The program's ordinary window is taken then.
QWidget *ownerWindow()
{
    QWidget *window = QApplication::activeWindow();
    while (window && window->parentWidget())
        window = window->parentWidget()->window();
    if (window && window->windowType() == Qt::Dialog) {
        for (QWidget *candidate : QApplication::topLevelWidgets()) {
            if (!candidate->parentWidget() && candidate->windowType() == Qt::Window && candidate->isVisible())
                return candidate;
        }
    }
    return window;
}

// On the GUI thread: answers a pending call through the sink, or shows its
// box without modality.
void presentPending(const std::shared_ptr<PendingMsg> &pending)
{
    if (pending->abandoned)
        return;
    if (const Sink &sink = seam().get()) {
        int answer = Cancel;
        try {
            answer = sink(pending->text, pending->kind);
        } catch (...) {
            finish(pending, Cancel);
            throw;
        }
        finish(pending, answer);
        return;
    }

    if (!closeAtShutdownAdded) {
        qAddPostRoutine(closeBoxesAtShutdown);
        closeAtShutdownAdded = true;
    }
    openBoxes().push_back(pending);

    // A window of the program has the keyboard (none when the user is in
    // another program, which keeps it).
    QWidget *owner = ownerWindow();
    QMessageBox *box = createBox(pending->text, pending->kind, owner);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->setWindowModality(Qt::NonModal);
    pending->box = box;
    // Whether the box has the keyboard, as last seen while it was up (the
    // toolkit forgets it once the box is hidden, before it says it closed).
    auto hadKeyboard = std::make_shared<bool>(false);
    QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, box, [box, hadKeyboard](QWindow *focus) {
        if (focus && focus == box->windowHandle())
            *hadKeyboard = true;
        else if (!box->isHidden())
            *hadKeyboard = false;
    });
    QObject::connect(box, &QDialog::finished, box, [box, pending, hadKeyboard, owner = QPointer<QWidget>(owner)] {
        finish(pending, answerOf(box));
        // The box had the keyboard: it goes back to the window, also where no
        // window manager gives it back (the X server then gives it to no
        // window).
        if (owner && owner->isVisible() && *hadKeyboard)
            owner->activateWindow();
    });
    // Deleted with its owner window: nobody will answer.
    QObject::connect(box, &QObject::destroyed, [pending] { finish(pending, Cancel); });
    // The waiting thread gave up (its cancel flag was set): close the box.
    auto *watch = new QTimer(box);
    QObject::connect(watch, &QTimer::timeout, box, [box, pending] {
        if (!pending->abandoned)
            return;
        finish(pending, Cancel);
        box->hide();
        box->deleteLater();
    });
    watch->start(pollMs);
    box->show();
    // The box comes up while the user works in the window, and takes the
    // keyboard from it, as a window manager would give it; where none runs,
    // nothing else would, and keys would go on to the window behind it.
    if (owner)
        box->activateWindow();
}

// Travels with the queued call to the GUI thread. When the call is dropped
// without running (the application ends first), the waiting thread is let go.
struct PendingTicket
{
    std::shared_ptr<PendingMsg> pending;
    bool delivered = false;

    ~PendingTicket()
    {
        if (!delivered) {
            pending->answer = Cancel;
            pending->answered.release();
        }
    }
};

int showFromOtherThread(QCoreApplication *app, const QString &text, int kind, const std::atomic<bool> *cancel)
{
    auto pending = std::make_shared<PendingMsg>();
    pending->text = text;
    pending->kind = kind;
    {
        auto ticket = std::make_shared<PendingTicket>();
        ticket->pending = pending;
        QMetaObject::invokeMethod(
            app,
            [ticket] {
                ticket->delivered = true;
                presentPending(ticket->pending);
            },
            Qt::QueuedConnection);
    }
    for (;;) {
        if (pending->answered.try_acquire_for(std::chrono::milliseconds(pollMs)))
            return pending->answer;
        if (cancel && cancel->load()) {
            pending->abandoned = true;
            return Cancel;
        }
    }
}

int showModal(const QString &text, int kind)
{
    if (const Sink &sink = seam().get())
        return sink(text, kind);
    QPointer<QMessageBox> box = createBox(text, kind, QApplication::activeWindow());
    box->exec();
    if (!box)
        return Cancel;
    const int answer = answerOf(box);
    delete box.data();
    return answer;
}

} // namespace

int show(const QString &fullText, int kind, const std::atomic<bool> *cancel)
{
    if (cancel && cancel->load())
        return Cancel;
    const QString text = ShownText::forBox(fullText);
    QCoreApplication *app = QCoreApplication::instance();
    if (!qobject_cast<QApplication *>(app))
        return Cancel;
    if (onGuiThread(app))
        return QCoreApplication::closingDown() ? Cancel : showModal(text, kind);
    return showFromOtherThread(app, text, kind, cancel);
}

Sink setSink(Sink sink)
{
    return seam().set(std::move(sink));
}

} // namespace MessageBoxes
