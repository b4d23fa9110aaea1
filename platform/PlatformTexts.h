/*
 * Lists every English text the platform layer shows as one X(name, english) row per entry. Rows
 * hold message-box buttons, file-dialog labels and columns, edit-menu items, and reports about
 * files, modules, the desktop, printing and speech. %1 and %2 are filled in later with
 * QString::arg, as Shell does with NoProgram. An ampersand marks the next letter as the menu or
 * button accelerator. printDocument recognizes the print module's failures by comparing their text
 * with the english of NoPrinter and PrintingFailed, so those two must stay identical to what the
 * module throws.
 */
#pragma once

#include "platform/Wording.h"

// The texts of the platform layer: its boxes' buttons, the file dialogs' own
// labels, the failures of files, modules and the desktop it reports, what
// speaking lacks.
#define LEXORVIA_PLATFORM_TEXTS(X)                                                                                     \
    X(Ok, "OK")                                                                                                        \
    X(Cancel, "Cancel")                                                                                                \
    X(OpenTitle, "Open")                                                                                               \
    X(SaveTitle, "Save As")                                                                                            \
    X(LookIn, "Look in:")                                                                                              \
    X(FileName, "File name:")                                                                                          \
    X(FileType, "Files of type:")                                                                                      \
    X(OpenButton, "&Open")                                                                                             \
    X(SaveButton, "&Save")                                                                                             \
    X(UnknownError, "An unknown error occurred.")                                                                      \
    X(UnableToWrite, "Unable to write to %1")                                                                          \
    X(UnableToWriteIncomplete, "Unable to write to %1; the file could not be restored and may be incomplete")          \
    X(SettingsTooLarge, "Cannot read %1: File too large (more than %2 MiB)")                                           \
    X(CannotLoad, "Cannot load %1: %2")                                                                                \
    X(NotRegularFile, "Not a regular file")                                                                            \
    X(NotModule, "Not a valid module (its ELF header is not that of a shared object for this system)")                 \
    X(ModuleTruncated, "File truncated (its loadable segments reach past its end)")                                    \
    X(NoFunction, "it has no function %1")                                                                             \
    X(ResourceNotFound, "Resource %1 not found")                                                                       \
    X(PictureUnreadable, "The picture could not be read")                                                              \
    X(NoProgram, "No program is set up to open\n%1\nInstall a web browser or a mail program, or choose the one to "    \
                 "use in your desktop's settings.")                                                                    \
    X(ClipboardNotAnswering, "The clipboard did not answer.")                                                          \
    X(EditUndo, "&Undo")                                                                                               \
    X(EditRedo, "&Redo")                                                                                               \
    X(EditCut, "Cu&t")                                                                                                 \
    X(EditCopy, "&Copy")                                                                                               \
    X(EditPaste, "&Paste")                                                                                             \
    X(EditDelete, "Delete")                                                                                            \
    X(EditSelectAll, "Select All")                                                                                     \
    X(Yes, "&Yes")                                                                                                     \
    X(No, "&No")                                                                                                       \
    X(Close, "Close")                                                                                                  \
    X(NoPrinter, "No default printer is available.")                                                                   \
    X(PrintingFailed, "Printing failed.")                                                                              \
    X(ColumnName, "Name")                                                                                              \
    X(ColumnSize, "Size")                                                                                              \
    X(ColumnType, "Type")                                                                                              \
    X(ColumnModified, "Date Modified")                                                                                 \
    X(Computer, "Computer")                                                                                            \
    X(Back, "Back")                                                                                                    \
    X(Forward, "Forward")                                                                                              \
    X(ParentFolder, "Parent Directory")                                                                                \
    X(NewFolderButton, "Create New Folder")                                                                            \
    X(ListView, "List View")                                                                                           \
    X(DetailView, "Detail View")                                                                                       \
    X(Rename, "&Rename")                                                                                               \
    X(DeleteFile, "&Delete")                                                                                           \
    X(ShowHidden, "Show &hidden files")                                                                                \
    X(NewFolder, "&New Folder")                                                                                        \
    X(SpeechNoEngine, "Speaking needs the espeak-ng speech engine, which is not installed. Install the package "       \
                      "libespeak-ng1.")                                                                                \
    X(SpeechNoVoice, "The speech engine has no voice for %1. Install the package espeak-ng-data.")                     \
    X(SpeechNoAudio, "There is no audio device to speak on. Connect speakers or headphones, or start the desktop's "   \
                     "sound service (the package pipewire-pulse or pulseaudio).")

// Each row becomes PlatformText::name, a Wording whose english field holds the row's text; Text()
// turns it into the interface language.
LEXORVIA_WORDINGS(PlatformText, LEXORVIA_PLATFORM_TEXTS)
