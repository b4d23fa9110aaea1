#pragma once

#include "platform/SingleInstance.h"

class TfrmMain;

// What the window does for a start of the program: its own (atStart) or a
// later one's, handed over. A later start brings the window to the front
// (with the launcher's activation token, where the platform takes one); the
// files named open into the source pane as Open opens them, each failure in a
// message box of its own; the clipboard's or the selection's text, when there
// is any, is translated (TfrmMain::TranslateWhenFree).
void ApplyStartRequest(TfrmMain &window, const StartRequest &request, bool atStart);
