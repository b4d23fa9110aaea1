/*
 * Shows the translation history in a window: a search field, a list of the matching entries, the
 * selected entry in full and a status line, with buttons to use, delete, export or clear entries.
 * Each change of the search text asks the store afresh, and the answer replaces the rows of the
 * HistoryRows model; scrolling to the list's end asks the model for the next page, read after its
 * last row. Every store call answers later through a callback, so search and showSelected number
 * their calls and drop answers that are no longer the newest, and HistoryRows tags its page
 * requests with a generation for the same reason. After a deletion, a clearing or a change the
 * store reports while the window shows, the same search runs again, and showRows puts back the
 * selection, the current entry and the scroll position where those rows are still listed.
 */
#include "shell/frm_History.h"

#include "history/HistoryExport.h"
#include "lang/SMLFormLangRes.h"
#include "panes/Documents.h"
#include "platform/AppError.h"
#include "platform/Controls.h"
#include "platform/ErrorDisplay.h"
#include "platform/FileDialog.h"
#include "settings/Params.h"
#include "shell/ShellTexts.h"
#include "shell/untCommon.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

// The rows of the list: the time, the direction and the start of both texts.
// A search brings its newest rows; the older ones are read as the list is
// scrolled to its end, a page at a time (the window asks: a tree view would
// ask the model for every page as it lays the rows out).
class HistoryRows : public QAbstractTableModel
{
public:
    HistoryRows(HistoryStore &store, QObject *parent) : QAbstractTableModel(parent), m_store(store) {}

    // What the search for `query` found (its first rows and how many).
    void setPage(const QString &query, HistoryPage page)
    {
        // A reset, not an insertion: another search's rows replace them all, so the view loses its
        // selection and current index here, and showRows puts them back by id.
        beginResetModel();
        m_query = query;
        m_rows = std::move(page.rows);
        // Never below the rows held: if the store counts fewer than it sends, every row sent is
        // still treated as found.
        m_count = std::max<qint64>(page.count, m_rows.size());
        ++m_generation; // a page asked for before belongs to another search
        // A page still on its way is dropped by the generation check without clearing this flag,
        // so it is cleared here, or no page would ever be read for the new search.
        m_fetching = false;
        endResetModel();
    }
    const QList<HistoryRow> &rows() const { return m_rows; }
    // Every entry the search matches, read or not.
    qint64 count() const { return m_count; }
    const QString &query() const { return m_query; }
    // The texts of the headers and the directions changed language.
    void retranslate() { emit headerDataChanged(Qt::Horizontal, 0, Columns - 1); }

    // Rows the search found that are not read yet, none being read.
    bool more() const { return !m_fetching && m_rows.size() < m_count; }
    // Reads the next page, added at the end when it comes.
    void readMore()
    {
        // The next page is asked for after the last row listed, so with no rows there is nothing
        // to continue from.
        if (!more() || m_rows.isEmpty())
            return;
        // Set until the answer comes: the scroll signals fire often at the end, and more() turns
        // them away meanwhile.
        m_fetching = true;
        const quint64 generation = m_generation;
        m_store.more(m_query, m_rows.last(), HistoryStore::PageRows, this,
                     [this, generation](const QList<HistoryRow> &rows) {
                         if (generation != m_generation)
                             return; // the list shows another search now
                         m_fetching = false;
                         if (rows.isEmpty()) {
                             // Fewer than counted are left (some went
                             // meanwhile): the list ends here.
                             m_count = m_rows.size();
                         } else {
                             // Example: with 200 rows held and 150 coming, rows 200 to 349 are
                             // announced.
                             beginInsertRows(QModelIndex(), int(m_rows.size()), int(m_rows.size() + rows.size() - 1));
                             m_rows.append(rows);
                             m_count = std::max<qint64>(m_count, m_rows.size());
                             endInsertRows();
                         }
                         // The view heard of the new rows through the insert signals; this lets
                         // the window redraw its count line, which may have dropped.
                         pageRead();
                     });
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : Columns; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Only display text is offered, and a row beyond those held answers nothing.
        if (!index.isValid() || index.row() >= m_rows.size() || role != Qt::DisplayRole)
            return {};
        const HistoryRow &row = m_rows[index.row()];
        switch (index.column()) {
        case 0:
            return QDateTime::fromMSecsSinceEpoch(row.time).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        case 1:
            return Text(row.englishToVietnamese ? ShellText::HistoryEnVi : ShellText::HistoryViEn);
        case 2:
            return start(row.source);
        default:
            return start(row.result);
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        const Wording *headers[] = {&ShellText::HistoryTime, &ShellText::HistoryDirection, &ShellText::HistoryText,
                                    &ShellText::HistoryTranslation};
        // A section outside the four columns gets an empty text rather than a read past the array.
        return section >= 0 && section < Columns ? Text(*headers[section]) : QString();
    }

    // A page was added at the end.
    std::function<void()> pageRead = [] {};

private:
    static constexpr int Columns = 4;
    // A text's start on one line.
    static QString start(const QString &text)
    {
        // simplified() turns line breaks and runs of blanks into single spaces, so each row stays
        // one line high, as setUniformRowHeights expects.
        QString line = text.simplified();
        // The length is tested on the text as given, not on the simplified line, which may be
        // shorter.
        if (text.size() >= HistoryStore::RowTextLength)
            line += u'…';
        return line;
    }
    HistoryStore &m_store;
    QString m_query;
    QList<HistoryRow> m_rows;
    qint64 m_count = 0;
    // Raised by each setPage; a readMore answer carrying an older number is ignored.
    quint64 m_generation = 0;
    // True while a page is being read, so at most one readMore is outstanding.
    bool m_fetching = false;
};

TfrmHistory::TfrmHistory(HistoryStore &store, std::function<void(const HistoryEntry &)> use, QWidget *parent)
    : TfrmRoot(parent, Qt::Window), m_store(store), m_use(std::move(use))
{
    setObjectName(QStringLiteral("frmHistory"));
    resize(720, 520);
    if (parent)
        placeAtCentreOf(parent);

    // The ampersand makes Alt+S a shortcut, and the buddy sends it to the search field.
    labSearch = new Label(QStringLiteral("&Search:"), this);
    labSearch->setObjectName(QStringLiteral("labSearch"));
    edtSearch = new Edit(this);
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    edtSearch->setAccessibleName(QStringLiteral("Search the history"));
    labSearch->setBuddy(edtSearch);

    m_rows = new HistoryRows(m_store, this);
    // A page read may lower the count (fewer rows were left than counted), so the status line is
    // redrawn.
    m_rows->pageRead = [this] { showStatus(); };
    lvEntries = new QTreeView(this);
    lvEntries->setObjectName(QStringLiteral("lvEntries"));
    lvEntries->setAccessibleName(QStringLiteral("Translations kept"));
    lvEntries->setModel(m_rows);
    // A flat list without expand markers; uniform heights let the view lay out many rows without
    // measuring each one.
    lvEntries->setRootIsDecorated(false);
    lvEntries->setUniformRowHeights(true);
    lvEntries->setAllColumnsShowFocus(true);
    // Several rows may be selected for Delete, while Use and the entry pane go by the current row.
    lvEntries->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvEntries->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvEntries->header()->setStretchLastSection(true);
    lvEntries->setColumnWidth(0, 120);
    lvEntries->setColumnWidth(1, 150);
    lvEntries->setColumnWidth(2, 210);

    memEntry = new QPlainTextEdit(this);
    memEntry->setObjectName(QStringLiteral("memEntry"));
    memEntry->setAccessibleName(QStringLiteral("Selected translation"));
    memEntry->setReadOnly(true);
    memEntry->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    memEntry->setTabChangesFocus(true);

    labStatus = new QLabel(this);
    labStatus->setObjectName(QStringLiteral("labStatus"));
    labStatus->setWordWrap(true);
    labStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);

    const auto button = [this](const char *name, const char *caption) {
        auto *b = new Button(QString::fromUtf8(caption), this);
        b->setObjectName(QLatin1String(name));
        // No button turns into the default one when it has the focus, so Return is not taken as a
        // button press.
        b->setAutoDefault(false);
        return b;
    };
    btnUse = button("btnUse", "&Use");
    btnUse->setAccessibleDescription(QStringLiteral("Puts the text and its translation back into the main window"));
    btnDelete = button("btnDelete", "&Delete");
    btnExport = button("btnExport", "&Export...");
    btnClear = button("btnClear", "C&lear history");
    btnClose = button("btnClose", "Close");

    auto *layout = new QVBoxLayout(this);
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(labSearch);
    searchRow->addWidget(edtSearch, 1);
    layout->addLayout(searchRow);
    layout->addWidget(lvEntries, 3);
    layout->addWidget(memEntry, 2);
    layout->addWidget(labStatus);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {btnUse, btnDelete, btnExport})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(btnClear);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);

    setTabOrder(edtSearch, lvEntries);
    setTabOrder(lvEntries, memEntry);
    setTabOrder(memEntry, btnUse);
    setTabOrder(btnUse, btnDelete);
    setTabOrder(btnDelete, btnExport);
    setTabOrder(btnExport, btnClear);
    setTabOrder(btnClear, btnClose);
    setCancelButton(btnClose);

    // A save dialog offering tab- or comma-separated files, with tsv as the default suffix;
    // applyTexts sets its filter texts anew when the language changes.
    dgExport = std::make_unique<FileDialog>(
        FileDialog::Mode::Save, QStringList{Text(ShellText::HistoryTsvFilter), Text(ShellText::HistoryCsvFilter)},
        QStringLiteral("tsv"));

    // Each keystroke searches; search() drops the answers to earlier keystrokes.
    connect(edtSearch, &QLineEdit::textChanged, this, [this] { search(); });
    // At the list's end (scrolled or moved there with keys, or every row in
    // sight), the next page is read.
    const auto atEnd = [this] {
        const QScrollBar *bar = lvEntries->verticalScrollBar();
        if (bar->value() >= bar->maximum())
            m_rows->readMore();
    };
    connect(lvEntries->verticalScrollBar(), &QScrollBar::valueChanged, this, atEnd);
    // rangeChanged covers a list whose range changes while it sits at its end, for example to 0..0
    // when all rows fit, where no scrolling would ever send valueChanged.
    connect(lvEntries->verticalScrollBar(), &QScrollBar::rangeChanged, this, atEnd);
    connect(lvEntries->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { showSelected(); });
    connect(lvEntries, &QTreeView::doubleClicked, this, [this] { useSelected(); });
    connect(btnUse, &QPushButton::clicked, this, [this] { useSelected(); });
    connect(btnDelete, &QPushButton::clicked, this, ErrorDisplay::guarded([this] { removeSelected(); }));
    connect(btnExport, &QPushButton::clicked, this, ErrorDisplay::guarded([this] { exportShown(); }));
    connect(btnClear, &QPushButton::clicked, this, ErrorDisplay::guarded([this] { clearAll(); }));
    connect(btnClose, &QPushButton::clicked, this, [this] { close(); });
    connect(&m_store, &HistoryStore::statusChanged, this, [this] { showStatus(); });
    // A hidden window ignores store changes; open() searches again when the window is shown.
    connect(&m_store, &HistoryStore::changed, this, [this] {
        if (isVisible())
            search();
    });
    edtSearch->installEventFilter(this);
    lvEntries->installEventFilter(this);

    // The texts as designed are kept, so applyLanguage can restore them before a new language file
    // is applied over them.
    m_designTexts = InterfaceLanguage::DesignTexts(this, InterfaceLanguage::TextProperties());
    smlFormLangRes1 = InterfaceLanguage::NewFormResource(this);
    smlFormLangRes1->setProperty("LangFileName", CurrentLangFileName);
    smlFormLangRes1->setProperty("Active", true);
    FormCreate();
}

TfrmHistory::~TfrmHistory() = default;

void TfrmHistory::FormCreate()
{
    TfrmRoot::FormCreate();
    applyTexts();
}

void TfrmHistory::applyTexts()
{
    setWindowTitle(Text(ShellText::HistoryTitle));
    // Each button as wide as its caption in this language, with room around.
    for (QPushButton *b : {btnUse, btnDelete, btnExport, btnClear, btnClose})
        b->setMinimumWidth(qMax(75, b->fontMetrics().horizontalAdvance(QString(b->text()).remove(u'&')) + 24));
    m_rows->retranslate();
    // The filter texts are in the interface language, so they are set again.
    dgExport->setFilters({Text(ShellText::HistoryTsvFilter), Text(ShellText::HistoryCsvFilter)});
    showStatus();
}

void TfrmHistory::applyLanguage()
{
    // Back to the design texts first, so the new language file is applied to them rather than to
    // the previous language's texts.
    m_designTexts.restore();
    smlFormLangRes1->setProperty("LangFileName", CurrentLangFileName);
    smlFormLangRes1->setProperty("Active", true);
    applyTexts();
}

void TfrmHistory::WriteLanguageEntries(const QString &langFileName)
{
    InterfaceLanguage::WriteEntries(m_designTexts, smlFormLangRes1, langFileName);
}

void TfrmHistory::open()
{
    if (Settings.KeepHistory)
        m_store.open(); // what is wrong with the file shows at once
    // The search's answer comes later, so showStatus meanwhile describes the rows still held.
    search();
    showStatus();
    show();
    raise();
    activateWindow();
    edtSearch->setFocus();
    edtSearch->selectAll();
}

void TfrmHistory::search()
{
    // Only the answer to the newest search shows: an older one that comes
    // late is what the user typed past. The same search again (entries were
    // written or removed) reads as many rows as are listed, so that the
    // place in the list and the selection stay.
    const quint64 number = ++m_search;
    const QString query = edtSearch->text();
    // Example: with three pages of the same query listed, all three pages' rows are asked for at
    // once, while a new query asks for one page.
    const int limit = query == m_rows->query() ? int(std::max<qsizetype>(HistoryStore::PageRows, m_rows->rows().size()))
                                               : HistoryStore::PageRows;
    m_store.search(
        query, this,
        [this, number, query](const HistoryPage &page) {
            if (number == m_search)
                showRows(query, page);
        },
        limit);
}

void TfrmHistory::showRows(const QString &query, const HistoryPage &page)
{
    // The entry selected stays selected when it is still there.
    const QList<qint64> selected = selectedIds();
    // The current row's id, read before setPage resets the model and the view's indexes go; it is
    // 0 when there is no current row.
    const qint64 current =
        lvEntries->currentIndex().isValid() ? m_rows->rows().value(lvEntries->currentIndex().row()).id : 0;
    // The scroll position is restored below only for the same query; a new query's list starts at
    // the top.
    const int scrolled = lvEntries->verticalScrollBar()->value();
    const bool same = query == m_rows->query();
    m_rows->setPage(query, page);
    const QList<HistoryRow> &rows = m_rows->rows();
    QItemSelection keep;
    // If the old current entry is gone, the first row becomes current.
    int currentRow = rows.isEmpty() ? -1 : 0;
    for (int i = 0; i < rows.size(); ++i) {
        if (selected.contains(rows[i].id))
            keep.select(m_rows->index(i, 0), m_rows->index(i, m_rows->columnCount() - 1));
        if (rows[i].id == current)
            currentRow = i;
    }
    if (currentRow >= 0)
        lvEntries->selectionModel()->setCurrentIndex(m_rows->index(currentRow, 0), QItemSelectionModel::NoUpdate);
    if (keep.isEmpty() && currentRow >= 0)
        keep.select(m_rows->index(currentRow, 0), m_rows->index(currentRow, m_rows->columnCount() - 1));
    // ClearAndSelect replaces whatever selection the reset left with exactly the kept rows.
    lvEntries->selectionModel()->select(keep, QItemSelectionModel::ClearAndSelect);
    if (same)
        lvEntries->verticalScrollBar()->setValue(scrolled);
    // Called outright, so the entry pane loads the text of the current row again.
    showSelected();
    showStatus();
}

QList<qint64> TfrmHistory::selectedIds() const
{
    QList<qint64> ids;
    for (const QModelIndex &index : lvEntries->selectionModel()->selectedRows())
        ids << m_rows->rows().value(index.row()).id;
    std::sort(ids.begin(), ids.end(), std::greater<>()); // newest first, as listed
    return ids;
}

void TfrmHistory::showSelected()
{
    const QModelIndex current = lvEntries->currentIndex();
    // Counted even when the pane is cleared, so a load still pending for an earlier entry cannot
    // fill the pane afterwards.
    const quint64 number = ++m_shownEntry;
    // A current row that is not selected shows nothing.
    if (!current.isValid() || !lvEntries->selectionModel()->isSelected(current)) {
        memEntry->clear();
        return;
    }
    // The list holds only the starts of the texts; the whole entry is loaded from the store by its
    // id.
    m_store.load({m_rows->rows().value(current.row()).id}, this, [this, number](const QList<HistoryEntry> &entries) {
        if (number != m_shownEntry)
            return; // another entry was selected meanwhile
        // The text and its translation, with a blank line between them; an entry gone from the
        // store leaves the pane empty.
        memEntry->setPlainText(entries.isEmpty() ? QString()
                                                 : entries[0].source + QStringLiteral("\n\n") + entries[0].result);
    });
}

void TfrmHistory::showStatus()
{
    QString line;
    const HistoryStatus status = m_store.status();
    const QString path = QDir::toNativeSeparators(status.path);
    // With history off, its state on disk is not reported; the line says only that it is off.
    if (!Settings.KeepHistory) {
        line = Text(ShellText::HistoryOff);
    } else {
        switch (status.kind) {
        case HistoryStatus::Fine:
            break;
        case HistoryStatus::MovedAside:
            line = Text(ShellText::HistoryMovedAside).arg(path);
            break;
        case HistoryStatus::NotAFile:
            line = Text(ShellText::HistoryNotAFile).arg(path);
            break;
        case HistoryStatus::OtherOwner:
            line = Text(ShellText::HistoryOtherOwner).arg(path);
            break;
        case HistoryStatus::CannotOpen:
            line = Text(ShellText::HistoryCannotOpen).arg(path, status.detail);
            break;
        case HistoryStatus::DiskFull:
            line = Text(ShellText::HistoryDiskFull).arg(status.waiting);
            break;
        case HistoryStatus::Locked:
            line = Text(ShellText::HistoryLocked).arg(status.waiting);
            break;
        case HistoryStatus::Newer:
            line = Text(ShellText::HistoryNewer).arg(path);
            break;
        case HistoryStatus::Failed:
            line = Text(ShellText::HistoryFailed).arg(status.detail);
            break;
        }
    }
    // With no problem to report, the line tells how many entries match, counting those not yet
    // read into the list.
    if (line.isEmpty()) {
        const qint64 shown = m_rows->count();
        // A query made only of blanks is worded as no search.
        line = edtSearch->text().trimmed().isEmpty() ? Text(ShellText::HistoryCount).arg(shown)
                                                     : Text(ShellText::HistoryFound).arg(shown);
    }
    labStatus->setText(line);
    labStatus->setAccessibleName(line);
}

void TfrmHistory::useSelected()
{
    // Goes by the current row, not by the whole selection, so one entry is used.
    const QModelIndex current = lvEntries->currentIndex();
    if (!current.isValid())
        return;
    m_store.load({m_rows->rows().value(current.row()).id}, this, [this](const QList<HistoryEntry> &entries) {
        if (!entries.isEmpty())
            ErrorDisplay::run([&] { m_use(entries[0]); });
    });
}

void TfrmHistory::removeSelected()
{
    const QList<qint64> ids = selectedIds();
    if (ids.isEmpty())
        return;
    // The question names how many entries go; any answer but OK cancels.
    if (ShowMsg(Text(ShellText::HistoryDeleteQuestion).arg(ids.size()), MsgQuestion) != MsgOk)
        return;
    // The same query is searched again, which rereads as many rows as were listed, so the rows
    // around the deleted ones keep their place.
    m_store.remove(ids, this, [this] { search(); });
}

void TfrmHistory::clearAll()
{
    if (ShowMsg(Text(ShellText::HistoryClearQuestion), MsgQuestion) != MsgOk)
        return;
    m_store.clear(this, [this] { search(); });
}

void TfrmHistory::exportShown()
{
    // Every entry the search matches, those not read into the list too.
    if (m_rows->count() == 0)
        return;
    // The query of the rows listed, which can differ from the field's text while a search's answer
    // is still pending.
    const QString query = m_rows->query();
    const QString path = dgExport->exec(this);
    if (path.isEmpty())
        return;
    // Only a name ending in .csv, in any case, gives comma-separated output; every other name gets
    // tab-separated output.
    const bool csv = path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive);
    // The entries are read, the file's bytes made and the file written (some
    // megabytes, in one step as every save is) on the store's thread; the
    // window hears only how it went: "K" when written, "E" and the reason
    // when not.
    m_store.matching(
        query,
        [csv, path](const QList<HistoryEntry> &entries) {
            const QByteArray bytes =
                csv ? HistoryExport::commaSeparated(entries) : HistoryExport::tabSeparated(entries);
            try {
                WriteWholeFile(path, bytes);
            } catch (const AppError &failure) {
                return QByteArray("E") + failure.text().toUtf8();
            }
            return QByteArray("K");
        },
        this,
        [](const QByteArray &outcome) {
            // Nothing at all: the history failed; its status line says how.
            if (outcome.startsWith('E'))
                ErrorDisplay::show(QString::fromUtf8(outcome.mid(1)));
        });
}

bool TfrmHistory::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return TfrmRoot::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // Down or PageDown in the search field is taken and not passed on: the list gains the focus,
    // with its first row made current if none was.
    if (watched == edtSearch && (key->key() == Qt::Key_Down || key->key() == Qt::Key_PageDown)) {
        // From the search field down into what it found.
        lvEntries->setFocus();
        if (!lvEntries->currentIndex().isValid() && m_rows->rowCount() > 0)
            lvEntries->setCurrentIndex(m_rows->index(0, 0));
        return true;
    }
    if (watched == lvEntries && key->modifiers() == Qt::NoModifier) {
        // Return or Enter with no modifier uses the current entry, and the key goes no further.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            useSelected();
            return true;
        }
        if (key->key() == Qt::Key_Delete) {
            // The Delete key does what the Delete button does, including its question.
            ErrorDisplay::run([this] { removeSelected(); });
            return true;
        }
    }
    return TfrmRoot::eventFilter(watched, event);
}
