#include "platform/FileDialog.h"

#include "platform/Seam.h"

#include <QFileDialog>
#include <QFileInfo>

namespace {

Seam<FileDialog::Answer> &seam()
{
    static Seam<FileDialog::Answer> answer;
    return answer;
}

} // namespace

FileDialog::FileDialog(Mode mode, const QStringList &filters, const QString &defaultSuffix)
    : m_mode(mode), m_filters(filters), m_defaultSuffix(defaultSuffix)
{}

FileDialog::~FileDialog() = default;

QString FileDialog::exec(QWidget *parent)
{
    if (const Answer &answer = seam().get())
        return answer(*this);
    // A dialog for each use, so that nothing of the last one outlives it: its
    // name field's completion list would still come up once the folder's
    // names were read, over the window and holding the keyboard. The folder
    // and the file type carry over, and so does the name for Save; Open
    // starts with an empty name, as a name typed there is a new one.
    QFileDialog dialog(parent);
    dialog.setAcceptMode(m_mode == Mode::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(m_mode == Mode::Open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setNameFilters(m_filters);
    dialog.setDefaultSuffix(m_defaultSuffix);
    if (!m_folder.isEmpty())
        dialog.setDirectory(m_folder);
    if (!m_filter.isEmpty())
        dialog.selectNameFilter(m_filter);
    if (m_mode == Mode::Save && !m_name.isEmpty())
        dialog.selectFile(m_name);
    const int result = dialog.exec();
    m_folder = dialog.directory().absolutePath();
    m_filter = dialog.selectedNameFilter();
    const QStringList chosen = dialog.selectedFiles();
    if (result != QDialog::Accepted || chosen.isEmpty())
        return QString();
    m_name = QFileInfo(chosen.first()).fileName();
    return chosen.first();
}

FileDialog::Answer FileDialog::setAnswer(Answer answer)
{
    return seam().set(std::move(answer));
}
