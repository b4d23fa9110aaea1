#include "platform/FileDialog.h"

#include "platform/Seam.h"

#include <QFileDialog>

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
    if (!m_dialog) {
        m_dialog = std::make_unique<QFileDialog>(parent);
        m_dialog->setAcceptMode(m_mode == Mode::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        m_dialog->setFileMode(m_mode == Mode::Open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        m_dialog->setNameFilters(m_filters);
        m_dialog->setDefaultSuffix(m_defaultSuffix);
    }
    if (m_dialog->exec() != QDialog::Accepted)
        return QString();
    const QStringList chosen = m_dialog->selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.first();
}

FileDialog::Answer FileDialog::setAnswer(Answer answer)
{
    return seam().set(std::move(answer));
}
