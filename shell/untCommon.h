#pragma once

// The common helpers of the program's forms, under their own names. The work
// is done beneath: message boxes in platform/MessageBoxes.h, pictures in
// platform/AnimatedImage.h, the copyright notice in forms/Notices.h
// (CopyrightNotice); the maker's host and the support address (MakerHost,
// SupportMailAddress) are in settings/HelpLinks.h.

#include "forms/Notices.h"
#include "platform/MessageBoxes.h"

#include <QString>

#include <atomic>

class QLabel;

// The kinds of message box ShowMsg shows; any other value gives a box with no
// icon and an OK button.
enum MsgKind : int {
    MsgWarning = MessageBoxes::Warning,         // warning icon, OK
    MsgError = MessageBoxes::Error,             // stop icon, OK
    MsgInformation = MessageBoxes::Information, // information icon, OK
    MsgQuestion = MessageBoxes::Question,       // question icon, OK and Cancel
};

// What ShowMsg returns: the button the user pressed.
enum MsgAnswer : int {
    MsgOk = MessageBoxes::Ok,
    // Also: Esc or the close button on a box with Cancel, and a wait that was given up.
    MsgCancel = MessageBoxes::Cancel,
};

// Shows the text in a message box captioned "Lexorvia" and returns the button
// pressed. On the GUI thread the box is modal. From any other thread (a worker
// reporting a failure) the GUI thread shows the box without modality, so the
// windows stay usable, and the calling thread waits for the user to close it;
// when `cancel` becomes true the box is closed and the wait ends with
// MsgCancel, as it does when the application is shutting down. Tests replace
// the boxes with MessageBoxes::setSink.
int ShowMsg(const QString &text, int kind, const std::atomic<bool> *cancel = nullptr);

// Shows the animated picture of the resource module MorvaneSys.DLL beside the
// program (resource type GIF, the name upper-cased) in the label, centred, and
// starts it; a picture shown before is replaced. Throws AppError "Resource
// <NAME> not found" when the module or the resource is missing and the
// decoder's message when the bytes are no GIF; the label is then untouched.
void LoadResGif(QLabel *image, const QString &name);

// Stops and removes the picture; the label stays visible and shows nothing.
void ClearImage(QLabel *image);
