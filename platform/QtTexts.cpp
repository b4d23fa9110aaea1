/*
 * Supplies Qt's own widget texts in the interface language. translate looks up the (context,
 * source) pair Qt asks for in a fixed table and returns the matching wording through Text(). Any
 * other pair gets a null QString, so Qt keeps its own text.
 */
#include "platform/QtTexts.h"

#include "platform/PlatformTexts.h"

#include <cstring>

namespace {

// Both strings are compared byte for byte with what Qt passes, so a source must match Qt's text
// exactly, including any ampersand.
struct QtText
{
    const char *context;
    const char *source;
    const Wording &wording;
};

// The texts as Qt asks for them (context, text): the edit menus of line and
// text edits, the standard buttons of boxes and button boxes, and what the
// file dialogs show besides the labels the program sets.
const QtText QtTextList[] = {
    {"QLineEdit", "&Undo", PlatformText::EditUndo},
    {"QLineEdit", "&Redo", PlatformText::EditRedo},
    {"QLineEdit", "Cu&t", PlatformText::EditCut},
    {"QLineEdit", "&Copy", PlatformText::EditCopy},
    {"QLineEdit", "&Paste", PlatformText::EditPaste},
    {"QLineEdit", "Delete", PlatformText::EditDelete},
    {"QLineEdit", "Select All", PlatformText::EditSelectAll},
    {"QWidgetTextControl", "&Undo", PlatformText::EditUndo},
    {"QWidgetTextControl", "&Redo", PlatformText::EditRedo},
    {"QWidgetTextControl", "Cu&t", PlatformText::EditCut},
    {"QWidgetTextControl", "&Copy", PlatformText::EditCopy},
    {"QWidgetTextControl", "&Paste", PlatformText::EditPaste},
    {"QWidgetTextControl", "Delete", PlatformText::EditDelete},
    {"QWidgetTextControl", "Select All", PlatformText::EditSelectAll},
    {"QPlatformTheme", "OK", PlatformText::Ok},
    {"QPlatformTheme", "Cancel", PlatformText::Cancel},
    {"QPlatformTheme", "&Yes", PlatformText::Yes},
    {"QPlatformTheme", "&No", PlatformText::No},
    {"QPlatformTheme", "Close", PlatformText::Close},
    {"QFileSystemModel", "Name", PlatformText::ColumnName},
    {"QFileSystemModel", "Size", PlatformText::ColumnSize},
    {"QFileSystemModel", "Type", PlatformText::ColumnType},
    {"QFileSystemModel", "Date Modified", PlatformText::ColumnModified},
    {"QFileSystemModel", "Computer", PlatformText::Computer},
    {"QFileDialog", "Back", PlatformText::Back},
    {"QFileDialog", "Forward", PlatformText::Forward},
    {"QFileDialog", "Parent Directory", PlatformText::ParentFolder},
    {"QFileDialog", "Create New Folder", PlatformText::NewFolderButton},
    {"QFileDialog", "List View", PlatformText::ListView},
    {"QFileDialog", "Detail View", PlatformText::DetailView},
    {"QFileDialog", "&Rename", PlatformText::Rename},
    {"QFileDialog", "&Delete", PlatformText::DeleteFile},
    {"QFileDialog", "Show &hidden files", PlatformText::ShowHidden},
    {"QFileDialog", "&New Folder", PlatformText::NewFolder},
};

} // namespace

// Disambiguation and count are ignored, so every variant of a listed source gets the same wording.
QString QtTexts::translate(const char *context, const char *sourceText, const char *, int) const
{
    // A null context or source cannot be matched, so it is treated as untranslated.
    if (!context || !sourceText)
        return QString();
    for (const QtText &text : QtTextList) {
        // First match wins in a linear scan; for example ("QPlatformTheme", "OK") returns
        // Text(PlatformText::Ok), while ("QLineEdit", "OK") matches no row.
        if (std::strcmp(context, text.context) == 0 && std::strcmp(sourceText, text.source) == 0)
            return Text(text.wording);
    }
    return QString(); // Qt's own text
}
