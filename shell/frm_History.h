#pragma once

#include "forms/frm_Root.h"
#include "history/HistoryStore.h"
#include "settings/InterfaceLanguage.h"

#include <functional>
#include <memory>

class FileDialog;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QTreeView;
class TsmlFormLangRes;
class HistoryRows;

// The History window: the translations kept, newest first, a search field
// that filters them as the user types, the selected entry whole below, and
// the commands: put an entry back into the main window's panes, remove
// entries, clear the history, export what is shown.
class TfrmHistory : public TfrmRoot
{
    Q_OBJECT
public:
    // `use` puts an entry back into the panes (Enter, a double-click, Use).
    TfrmHistory(HistoryStore &store, std::function<void(const HistoryEntry &)> use, QWidget *parent = nullptr);
    ~TfrmHistory() override;

    // Shows the window (again) with the list as it is now, the search field
    // focused.
    void open();
    // The interface language chosen since the window was made.
    void applyLanguage();
    // Writes the window's entries a language file lacks.
    void WriteLanguageEntries(const QString &langFileName);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate() override;
    void search();
    void showRows(const QString &query, const HistoryPage &page);
    void showSelected();
    void showStatus();
    void useSelected();
    void removeSelected();
    void clearAll();
    void exportShown();
    QList<qint64> selectedIds() const;
    void applyTexts();

    HistoryStore &m_store;
    std::function<void(const HistoryEntry &)> m_use;
    quint64 m_search = 0; // the search whose answer the list waits for
    quint64 m_shownEntry = 0;
    QLabel *labSearch = nullptr;
    QLineEdit *edtSearch = nullptr;
    QTreeView *lvEntries = nullptr;
    HistoryRows *m_rows = nullptr;
    QPlainTextEdit *memEntry = nullptr;
    QLabel *labStatus = nullptr;
    QPushButton *btnUse = nullptr;
    QPushButton *btnDelete = nullptr;
    QPushButton *btnExport = nullptr;
    QPushButton *btnClear = nullptr;
    QPushButton *btnClose = nullptr;
    QTimer *m_typing = nullptr;
    std::unique_ptr<FileDialog> dgExport;
    TsmlFormLangRes *smlFormLangRes1 = nullptr;
    InterfaceLanguage::DesignTexts m_designTexts;
};
