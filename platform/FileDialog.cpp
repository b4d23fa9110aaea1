#include "platform/FileDialog.h"

#include "platform/PlatformTexts.h"
#include "platform/Seam.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {

Seam<FileDialog::Answer> &seam()
{
    static Seam<FileDialog::Answer> answer;
    return answer;
}

} // namespace

FileDialog::FileDialog(Mode mode, const QStringList &filters, const QString &defaultSuffix, Folder folder)
    : m_mode(mode), m_filters(filters), m_defaultSuffix(defaultSuffix),
      m_folder(folder ? std::move(folder) : std::make_shared<QString>())
{}

QString FileDialog::folder() const
{
    return m_folder->isEmpty() ? QDir::currentPath() : *m_folder;
}

FileDialog::~FileDialog() = default;

QString FileDialog::exec(QWidget *parent)
{
    if (const Answer &answer = seam().get()) {
        QString chosen = answer(*this);
        if (!chosen.isEmpty())
            *m_folder = QFileInfo(chosen).absolutePath();
        return chosen;
    }
    // A dialog for each use, so that nothing of the last one outlives it: its
    // name field's completion list would still come up once the folder's
    // names were read, over the window and holding the keyboard. The folder
    // and the file type carry over, and so does the name for Save; Open
    // starts with an empty name, as a name typed there is a new one.
    QFileDialog dialog(parent);
    dialog.setAcceptMode(m_mode == Mode::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(m_mode == Mode::Open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    const bool open = m_mode == Mode::Open;
    dialog.setWindowTitle(Text(open ? PlatformText::OpenTitle : PlatformText::SaveTitle));
    dialog.setLabelText(QFileDialog::LookIn, Text(PlatformText::LookIn));
    dialog.setLabelText(QFileDialog::FileName, Text(PlatformText::FileName));
    dialog.setLabelText(QFileDialog::FileType, Text(PlatformText::FileType));
    dialog.setLabelText(QFileDialog::Accept, Text(open ? PlatformText::OpenButton : PlatformText::SaveButton));
    dialog.setLabelText(QFileDialog::Reject, Text(PlatformText::Cancel));
    dialog.setNameFilters(m_filters);
    dialog.setDefaultSuffix(m_defaultSuffix);
    // Set also for the first use: left unset, the dialog would open in the
    // folder some other file dialog of the program last showed.
    dialog.setDirectory(folder());
    if (!m_filter.isEmpty())
        dialog.selectNameFilter(m_filter);
    if (m_mode == Mode::Save && !m_name.isEmpty())
        dialog.selectFile(m_name);
    const int result = dialog.exec();
    m_filter = dialog.selectedNameFilter();
    const QStringList chosen = dialog.selectedFiles();
    // The folder of the file chosen (a name typed with its folder leaves the
    // dialog's own where it was), else the one the user went to.
    if (result != QDialog::Accepted || chosen.isEmpty()) {
        *m_folder = dialog.directory().absolutePath();
        return QString();
    }
    const QFileInfo file(chosen.first());
    *m_folder = file.absolutePath();
    m_name = file.fileName();
    return chosen.first();
}

FileDialog::Answer FileDialog::setAnswer(Answer answer)
{
    return seam().set(std::move(answer));
}

void FileDialog::setFilters(const QStringList &filters)
{
    // The type last chosen stays chosen under its new wording.
    const qsizetype chosen = m_filters.indexOf(m_filter);
    m_filters = filters;
    m_filter = chosen >= 0 ? m_filters.value(chosen) : QString();
}
