#include "shell/StartRequests.h"

#include "panes/Panes.h"
#include "platform/ErrorDisplay.h"
#include "platform/WindowActivation.h"
#include "shell/frm_Main.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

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

} // namespace

void ApplyStartRequest(TfrmMain &window, const StartRequest &request, bool atStart)
{
    if (!atStart) {
        ActivateFromOutside(&window, request.activationToken, request.startupId);
    }
    for (const QByteArray &file : request.files)
        ErrorDisplay::run([&] { window.OpenIntoSource(file); });
    if (request.kind == StartRequest::Kind::Show)
        return;
    const QString text = request.kind == StartRequest::Kind::TranslateSelection ? SelectionText() : ReadClipboardText();
    if (!text.isEmpty())
        window.TranslateWhenFree(text);
}
