#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;

// An open or save dialog that remembers, as long as its window lives, the
// file type chosen the last time, and for Save the name. The folder it opens
// in is the one last used by any dialog that shares it (the window's Open and
// Save share one), the working folder before the first use. The save dialog
// asks before it replaces an existing file.
class FileDialog
{
public:
    enum class Mode { Open, Save };

    // Filters as the user sees them: "Text Files(*.txt)", "HTML Files(*.html *.htm)".
    // The folder last used, shared between the dialogs given the same one.
    using Folder = std::shared_ptr<QString>;
    FileDialog(Mode mode, const QStringList &filters, const QString &defaultSuffix, Folder folder = {});
    ~FileDialog();

    // The chosen file's full path, or an empty string when the user cancelled.
    QString exec(QWidget *parent);

    Mode mode() const { return m_mode; }
    const QStringList &filters() const { return m_filters; }
    // New wordings of the same filters, in the same order (another interface
    // language).
    void setFilters(const QStringList &filters);
    const QString &defaultSuffix() const { return m_defaultSuffix; }
    // The folder the dialog opens in.
    QString folder() const;

    // Tests answer the dialogs themselves: the function gets the dialog and
    // returns the chosen path, or an empty string for a cancel.
    using Answer = std::function<QString(const FileDialog &dialog)>;
    static Answer setAnswer(Answer answer);

private:
    Mode m_mode;
    QStringList m_filters;
    QString m_defaultSuffix;
    // What the last use chose.
    Folder m_folder;
    QString m_filter;
    QString m_name;
};
