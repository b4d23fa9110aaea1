#include "shell/StartRequests.h"

#include "panes/Panes.h"
#include "platform/ErrorDisplay.h"
#include "platform/WindowActivation.h"
#include "shell/ShellTexts.h"
#include "shell/frm_Main.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMetaObject>
#include <QMimeData>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <exception>
#include <functional>

namespace {

// The primary selection (the text last selected anywhere), where the window
// system offers one; elsewhere the clipboard.
QString SelectionText()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection())
        return ReadClipboardText();
    const QMimeData *data = clipboard->mimeData(QClipboard::Selection);
    return data && data->hasText() ? data->text() : QString();
}

// How long a handed-over request waits for the window's activation before it
// goes on without it (a window manager may refuse to move the focus; on a
// busy machine one that does move it may take over a second).
constexpr int ActivationWaitMs = 3000;
// How long it waits for the toolkit to hear of a focus that the window system
// has given already (a busy machine may be that slow).
constexpr int FocusNewsWaitMs = 10000;
// How often a request that waits for a dialog or a translation looks again.
constexpr int RetryMs = 50;

// Runs `work` once the window is the active one, or when it will not become
// so. Work that opens message boxes must not race the activation: a box shown
// first takes the focus, and the activation arriving after it would leave the
// box behind the window.
void AfterActivation(QWidget *window, std::function<void()> work)
{
    if (window->isActiveWindow()) {
        work();
        return;
    }
    auto *context = new QObject(window);
    auto pending = std::make_shared<std::function<void()>>(std::move(work));
    auto runOnce = [context, pending] {
        std::function<void()> job = std::move(*pending);
        *pending = nullptr;
        context->deleteLater();
        if (job)
            job();
    };
    QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, context, [window, runOnce] {
        if (window->isActiveWindow())
            runOnce();
    });
    QTimer::singleShot(ActivationWaitMs, context, [window, context, runOnce] {
        // The focus given but not yet heard of: its news is on the way.
        if (!window->isActiveWindow() && HasFocusFromWindowSystem(window))
            QTimer::singleShot(FocusNewsWaitMs, context, runOnce);
        else
            runOnce();
    });
}

// One box's text for the files of one request that could not be read: the
// first few failures, then how many more.
QString FailureText(const QStringList &failures)
{
    QStringList lines = failures.mid(0, StartRequests::MaxNamedFailures);
    if (failures.size() > StartRequests::MaxNamedFailures)
        lines << Text(ShellText::MoreFailures).arg(failures.size() - StartRequests::MaxNamedFailures);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

struct StartRequests::Waiting
{
    StartRequest request;
    bool atStart = false;
    bool ready = true; // false while its text is being read
    QString text;      // the clipboard's or the selection's, as it was when the request came
};

StartRequests::StartRequests() = default;
StartRequests::~StartRequests() = default;

void StartRequests::add(const StartRequest &request, bool atStart)
{
    auto waiting = std::make_shared<Waiting>();
    waiting->request = request;
    waiting->atStart = atStart;
    const bool wantsText = request.kind != StartRequest::Kind::Show;
    waiting->ready = !wantsText;
    // In the line before its text is read: a request that comes meanwhile
    // (reading may wait for the clipboard's owner) stays behind it.
    m_waiting.push_back(waiting);
    if (m_waiting.size() > size_t(MaxWaiting)) {
        m_waiting.pop_front();
        std::fprintf(stderr, "lexorvia: more than %d requests wait for the window; the oldest was dropped\n",
                     MaxWaiting);
    }
    // Read now: the text the start asked for, not what the clipboard holds
    // once the request's turn comes. The window's own start reads it once the
    // window is shown, as the window system may offer it only to a window.
    if (wantsText && (!atStart || m_window))
        readText(*waiting);
    takeNext();
}

void StartRequests::readText(Waiting &waiting)
{
    waiting.text =
        waiting.request.kind == StartRequest::Kind::TranslateSelection ? SelectionText() : ReadClipboardText();
    waiting.ready = true;
}

void StartRequests::setWindow(TfrmMain *window)
{
    m_window = window;
    // A copy: a request may come while the clipboard is read.
    const std::deque<std::shared_ptr<Waiting>> waitingNow = m_waiting;
    for (const std::shared_ptr<Waiting> &waiting : waitingNow) {
        if (waiting->atStart && !waiting->ready)
            readText(*waiting);
    }
    takeNext();
}

void StartRequests::retryLater()
{
    if (!m_retry) {
        m_retry = new QTimer(this);
        m_retry->setSingleShot(true);
        m_retry->setInterval(RetryMs);
        connect(m_retry, &QTimer::timeout, this, [this] { takeNext(); });
    }
    if (!m_retry->isActive())
        m_retry->start();
}

void StartRequests::takeNext()
{
    if (m_busy || !m_window || m_waiting.empty())
        return;
    const std::shared_ptr<Waiting> next = m_waiting.front();
    if (!next->ready)
        return; // add() goes on once its text is read
    const bool translates = !next->text.isEmpty();
    if (QApplication::activeModalWidget()
        || (translates && (m_window->translating() || m_window->WaitingToTranslate()))) {
        retryLater();
        return;
    }
    m_waiting.pop_front();
    run(next);
}

void StartRequests::run(const std::shared_ptr<Waiting> &waiting)
{
    m_busy = true;
    auto work = [this, waiting] {
        if (!m_window)
            return;
        QStringList failures;
        for (const QByteArray &file : waiting->request.files) {
            try {
                m_window->OpenIntoSource(file);
            } catch (const std::exception &e) {
                failures << QString::fromUtf8(e.what());
            }
        }
        if (!failures.isEmpty()) {
            ErrorDisplay::show(FailureText(failures));
            if (!m_window)
                return;
            // The box had the keyboard: it goes back to the window, also
            // where no window manager gives it back (the X server then gives
            // it to no window), and also after the box of the window's own
            // start, shown before the window ever had the keyboard.
            ActivateFromOutside(m_window, QByteArray(), QByteArray());
        }
        if (!waiting->text.isEmpty())
            m_window->TranslateWhenFree(waiting->text);
        m_busy = false;
        // The next one in a turn of its own: what this one changed is
        // painted first, and a long line of requests never holds the window.
        QMetaObject::invokeMethod(this, &StartRequests::takeNext, Qt::QueuedConnection);
    };
    if (waiting->atStart) {
        work();
        return;
    }
    ActivateFromOutside(m_window, waiting->request.activationToken, waiting->request.startupId);
    AfterActivation(m_window, std::move(work));
}
