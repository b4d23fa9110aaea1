#include "shell/StartRequests.h"

#include "panes/Panes.h"
#include "platform/ErrorDisplay.h"
#include "platform/WindowActivation.h"
#include "shell/frm_Main.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <memory>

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
// goes on without it (a window manager may refuse to move the focus).
constexpr int ActivationWaitMs = 1000;

// Runs `work` once the window is the active one, or after ActivationWaitMs.
// Work that opens message boxes must not race the activation: a box shown
// first takes the focus, and the activation arriving after it would leave the
// box behind the window. Requests handed over one after another keep their
// order (connections run in the order they were made; timers started earlier
// fire earlier).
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
    QTimer::singleShot(ActivationWaitMs, context, runOnce);
}

} // namespace

void ApplyStartRequest(TfrmMain &window, const StartRequest &request, bool atStart)
{
    auto work = [&window, files = request.files, kind = request.kind] {
        for (const QByteArray &file : files)
            ErrorDisplay::run([&] { window.OpenIntoSource(file); });
        if (kind == StartRequest::Kind::Show)
            return;
        const QString text = kind == StartRequest::Kind::TranslateSelection ? SelectionText() : ReadClipboardText();
        if (!text.isEmpty())
            window.TranslateWhenFree(text);
    };
    if (atStart) {
        work();
        return;
    }
    ActivateFromOutside(&window, request.activationToken, request.startupId);
    AfterActivation(&window, std::move(work));
}
