#pragma once

#include "shell/StartRequest.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>
#include <memory>

class QTimer;
class TfrmMain;

// What the window does for the starts of the program: its own and the later
// ones', handed over. Requests are taken in the order they came, one at a
// time, each once the window is free for it (no dialog or message box of the
// window's is open; for a translation, none is under way or waiting). A
// later start brings the window to the front (with the launcher's activation
// token, where the platform takes one); the files named open into the source
// pane as Open opens them, and those that cannot be read are reported
// together in one message box; the clipboard's or the selection's text, read
// when the request came, is translated (TfrmMain::TranslateWhenFree).
//
// At most MaxWaiting requests wait: the oldest is dropped for a new one, with
// a line on standard error, so a flood of starts cannot pile up without end.
class StartRequests : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxWaiting = 16;
    // A box names this many files that cannot be read, then says how many more.
    static constexpr int MaxNamedFailures = 5;

    StartRequests();
    ~StartRequests() override;

    // A request to take in turn; atStart for the program's own command line
    // (no activation: the window is being shown).
    void add(const StartRequest &request, bool atStart);
    // The window the requests go to: from then on they are taken.
    void setWindow(TfrmMain *window);

private:
    struct Waiting;
    void readText(Waiting &waiting);
    void takeNext();
    void retryLater();
    void run(const std::shared_ptr<Waiting> &waiting);

    QPointer<TfrmMain> m_window;
    std::deque<std::shared_ptr<Waiting>> m_waiting;
    bool m_busy = false;
    QTimer *m_retry = nullptr;
};
