/*
 * Implements the base language resource. Each handler opens a File, a per-call view of an IniFile
 * taken from a small cache keyed on the file's stat state, and passes every text through
 * ApplyEntry, which reads the key and either sets the text or auto-creates the entry.
 * ApplyIfActive brackets an apply: while m_applying is set, the first OpenFile creates
 * m_applyFile, later handlers share it, and a scope guard drops it when the apply ends. Two
 * function-local seams, the program folder and the file watcher, let callers redirect the folder
 * and observe each open, read and write.
 */
#include "lang/SMLLangRes.h"

#include "lang/SMLPublic.h"
#include "platform/AppError.h"
#include "platform/AtomicFile.h"
#include "platform/Components.h"
#include "platform/ErrorDisplay.h"
#include "platform/FontProperties.h"
#include "platform/IniFile.h"
#include "platform/IntegerText.h"
#include "platform/ListControls.h"
#include "platform/Properties.h"
#include "platform/Seam.h"
#include "platform/StringList.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QScopeGuard>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include <sys/stat.h>

namespace {

const QString DefaultLangFile = QStringLiteral("DefLang.ini");

Seam<QString> &programFolderOverride()
{
    static Seam<QString> folder;
    return folder;
}

Seam<std::function<void(const LangFileAccess &)>> &fileWatcher()
{
    static Seam<std::function<void(const LangFileAccess &)>> watcher;
    return watcher;
}

// Whether one INI line holds the entry as it is, so that reading it back gives
// the same key and text.
bool storable(const QString &key, const QString &value)
{
    // The name checks use the trimmed key, and the character checks use the whole key. " ;note"
    // trims to ";note" and is refused, and so is "a=b", whose "=" would end the key early.
    const QString name = key.trimmed();
    if (name.isEmpty() || name.startsWith(u'[') || name.startsWith(u';'))
        return false;
    for (const QChar c : key) {
        if (c.unicode() < 0x20 || c == u'=')
            return false;
    }
    return !value.contains(u'\r') && !value.contains(u'\n');
}

QString indexed(const QString &key, int index)
{
    // indexed("Memo1_Lines", 2) gives "Memo1_Lines[2]".
    return key + u'[' + QString::number(index) + u']';
}

} // namespace

namespace {

// What tells one state of a file from another: a write (ours or anyone's)
// changes at least its change time.
struct FileState
{
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    static FileState of(const QString &path)
    {
        // A failed stat leaves exists false and every field zero, so two checks of a missing file
        // compare equal and the cached empty read is reused.
        FileState state;
        struct stat info
        {};
        if (::stat(QFile::encodeName(path).constData(), &info) != 0)
            return state;
        state.exists = true;
        state.device = info.st_dev;
        state.inode = info.st_ino;
        state.size = info.st_size;
        state.modified = info.st_mtim;
        state.changed = info.st_ctim;
        return state;
    }
    bool operator==(const FileState &other) const
    {
        return exists == other.exists && device == other.device && inode == other.inode && size == other.size
               && modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec
               && changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
    }
};

// The files read lately, each with the state it had when read: a handler call
// on a file that has not changed since takes what was read instead of reading
// and parsing the whole file again (a window's apply makes a call per text).
// Only the thread that owns the forms uses it.
std::shared_ptr<IniFile> readLangFile(const QString &path)
{
    struct Entry
    {
        QString path;
        FileState state;
        std::shared_ptr<IniFile> ini;
    };
    static std::vector<Entry> recent;
    // The state is taken before the file is read. A write landing in between leaves a cached state
    // older than the content, so the next call sees a different state and reads again.
    const FileState state = FileState::of(path);
    for (const Entry &entry : recent) {
        if (entry.path == path && entry.state == state)
            return entry.ini;
    }
    auto ini = std::make_shared<IniFile>(path);
    // The cache holds one entry per path; once eight paths are held, the oldest read is dropped.
    std::erase_if(recent, [&](const Entry &entry) { return entry.path == path; });
    if (recent.size() >= 8)
        recent.erase(recent.begin());
    recent.push_back({path, state, ini});
    return ini;
}

} // namespace

// The language file as one handler call sees it: read once, every write
// passed on to the file at once.
class TsmlLangRes::File
{
public:
    // The section is fixed here from the owner's class name and kept for the whole call.
    explicit File(const TsmlLangRes &owner) : m_ini(readLangFile(owner.m_langFilePath)), m_section(owner.Section())
    {
        m_ini->setNewFilePermissions(DefaultNewFileMode());
        watch(LangFileAccess::Open, QString(), QString());
    }

    QString read(const QString &key) const
    {
        QString value = m_ini->readString(m_section, key, QString());
        watch(LangFileAccess::Read, key, value);
        return value;
    }

    const QString &path() const { return m_ini->path(); }
    bool isTooLarge() const { return m_ini->isTooLarge(); }
    QString tooLargeMessage() const { return m_ini->tooLargeMessage(); }

    int readInteger(const QString &key, int defaultValue) const
    {
        // A missing entry and one that ParseInteger rejects both yield defaultValue.
        return ParseInteger(read(key)).value_or(defaultValue);
    }

    void write(const QString &key, const QString &value)
    {
        // A file too large to be read is never replaced (nor reported again).
        if (!storable(key, value) || m_ini->isTooLarge())
            return;
        m_ini->writeString(m_section, key, value);
        watch(LangFileAccess::Write, key, value);
    }

private:
    void watch(LangFileAccess::Kind kind, const QString &key, const QString &value) const
    {
        // The watcher is called for the open, and for each read and write after it has happened.
        if (const auto &watcher = fileWatcher().get())
            watcher(LangFileAccess{kind, m_ini->path(), m_section, key, value});
    }

    std::shared_ptr<IniFile> m_ini;
    QString m_section;
};

QObject *TsmlLangRes::CheckedOwner(QObject *owner)
{
    // CheckedOwner runs in the base initializer before QObject is built, so a wrong owner throws
    // before any object exists.
    const auto *widget = qobject_cast<QWidget *>(owner);
    const bool form = widget && widget->isWindow() && !qobject_cast<Frame *>(owner);
    if (!form && !qobject_cast<DataModule *>(owner) && !qobject_cast<Frame *>(owner))
        throw AppError(QStringLiteral("Owner must be a Form or a DataModule!"));
    return owner;
}

// The owner becomes the QObject parent. m_owner turns null once the owner is destroyed, and each
// handler then returns at once.
TsmlLangRes::TsmlLangRes(QObject *owner) : QObject(CheckedOwner(owner)), m_langFilePath(DefaultLangFile), m_owner(owner)
{
    auto *widget = qobject_cast<QWidget *>(owner);
    // This is the same test as in CheckedOwner, so a frame that is also a window lands in
    // m_ownerFrame, never in m_ownerForm.
    if (widget && widget->isWindow() && !qobject_cast<Frame *>(owner))
        m_ownerForm = widget;
    else if (auto *module = qobject_cast<DataModule *>(owner))
        m_ownerDataModule = module;
    else
        m_ownerFrame = qobject_cast<Frame *>(owner);
}

TsmlLangRes::~TsmlLangRes() = default;

QString TsmlLangRes::ProgramFolder()
{
    const QString &folder = programFolderOverride().get();
    return folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
}

QString TsmlLangRes::SetProgramFolder(QString folder)
{
    return programFolderOverride().set(std::move(folder));
}

std::function<void(const LangFileAccess &)> TsmlLangRes::SetFileWatcher(
    std::function<void(const LangFileAccess &)> watcher)
{
    return fileWatcher().set(std::move(watcher));
}

QString TsmlLangRes::LangFileName() const
{
    // With no "/", lastIndexOf gives -1 and the whole path is returned, so "DefLang.ini" stays
    // "DefLang.ini".
    return m_langFilePath.mid(m_langFilePath.lastIndexOf(u'/') + 1);
}

void TsmlLangRes::SetLangFileName(const QString &name)
{
    QString folder = ProgramFolder();
    // The folder "/opt/app" and the name "fr.ini" give "/opt/app/fr.ini"; the folder "/" is used
    // as it is.
    if (!folder.endsWith(u'/'))
        folder += u'/';
    m_langFilePath = folder + name;
    ApplyIfActive();
}

void TsmlLangRes::SetIgnoreEmptyString(bool ignore)
{
    m_ignoreEmptyString = ignore;
    ApplyIfActive();
}

void TsmlLangRes::SetAutoCreateMode(bool autoCreate)
{
    m_autoCreateMode = autoCreate;
    ApplyIfActive();
}

void TsmlLangRes::SetAddBracket(bool addBracket)
{
    // Only WrapInBrackets reads this flag, so it changes nothing already applied and first shows
    // in the next auto-created entry.
    m_addBracket = addBracket;
}

void TsmlLangRes::SetActive(bool active)
{
    m_active = active;
    ApplyIfActive();
}

void TsmlLangRes::ApplyIfActive()
{
    if (!m_active)
        return;
    // A nested call, such as a setter or list change reached from inside a handler, runs
    // ApplyLanguage again without a new guard. Only the outer guard clears the shared file.
    if (m_applying) {
        ApplyLanguage(); // started by the apply in progress: it shares its file
        return;
    }
    // One apply reads the file once: the handlers it calls share one copy,
    // opened by the first of them, which also holds what the apply writes.
    m_applying = true;
    // The guard also runs when a failed write throws AppError, so a later apply never finds a
    // leftover m_applyFile or m_applying still set.
    const auto done = qScopeGuard([this] {
        m_applying = false;
        m_applyFile.reset();
    });
    ApplyLanguage();
}

TsmlLangRes::File &TsmlLangRes::OpenFile(std::optional<File> &own)
{
    // The shared file is opened by the first handler, not by ApplyIfActive, so an apply that
    // handles nothing reads nothing.
    if (m_applying && !m_applyFile) {
        m_applyFile = std::make_unique<File>(*this);
        ReportIfTooLarge(*m_applyFile);
    }
    // A file named anew during the apply is opened on its own.
    if (m_applyFile && m_applyFile->path() == m_langFilePath)
        return *m_applyFile;
    // own belongs to the caller, so this File ends when the handler returns, while the IniFile it
    // read stays in the cache.
    own.emplace(*this);
    ReportIfTooLarge(*own);
    return *own;
}

void TsmlLangRes::ReportIfTooLarge(const File &file)
{
    if (!file.isTooLarge())
        return;
    // The same unchanged file is reported once.
    static QString reported;
    const QFileInfo info(file.path());
    // The key joins the absolute path, the size and the modification time, so a changed file is
    // reported again. Only the last reported file is remembered: alternating between two oversized
    // files reports each one every time.
    const QString key = info.absoluteFilePath() + u'|' + QString::number(info.size()) + u'|'
                        + QString::number(info.lastModified().toMSecsSinceEpoch());
    if (reported == key)
        return;
    reported = key;
    ErrorDisplay::show(file.tooLargeMessage());
}

QString TsmlLangRes::Section() const
{
    // An owner of class MainWindow reads and writes the section "MainWindow".
    return m_owner ? QString::fromLatin1(m_owner->metaObject()->className()) : QString();
}

QString TsmlLangRes::StripBrackets(const QString &value)
{
    // Only one pair is stripped. "<OK>" gives "OK", "<>" gives "", "<<a>>" gives "<a>", and a lone
    // "<" or "x>" is kept as it is.
    if (value.size() >= 2 && value.startsWith(u'<') && value.endsWith(u'>'))
        return value.mid(1, value.size() - 2);
    return value;
}

QString TsmlLangRes::WrapInBrackets(const QString &text) const
{
    return m_addBracket ? u'<' + text + u'>' : text;
}

void TsmlLangRes::ApplyEntry(File &file, const QString &key, const QString &current,
                             const std::function<void(const QString &)> &set, bool consultIgnoreEmpty)
{
    const QString value = file.read(key);
    // Any non-empty value is applied, even one made only of spaces, and "<>" empties the text.
    if (!value.isEmpty()) {
        set(StripBrackets(value));
        return;
    }
    // With the current text empty, IgnoreEmptyString set and consultIgnoreEmpty true, nothing is
    // written. The same empty text with consultIgnoreEmpty false, as for a font name, is written
    // as "", or as "<>" with AddBracket.
    const bool wanted = !current.isEmpty() || !consultIgnoreEmpty || !m_ignoreEmptyString;
    if (wanted && m_autoCreateMode)
        file.write(key, WrapInBrackets(current));
}

QString TsmlLangRes::ReadLangString(const QString &key, const QString &defaultText)
{
    // Without an owner there is no section, so the result is empty and no file is opened.
    if (!m_owner)
        return QString();
    std::optional<File> own;
    File &file = OpenFile(own);
    QString text;
    // text changes only when the file has a value, so defaultText can be written to the file but
    // is never returned.
    ApplyEntry(file, key, defaultText, [&](const QString &found) { text = found; });
    return text;
}

void TsmlLangRes::ApplyFont(QObject *owner)
{
    if (!m_owner || !HasProperty(owner, QStringLiteral("Font")))
        return;
    const QMetaProperty property = FindProperty(owner, QStringLiteral("Font"));
    // Only a readable, writable QFont property is handled. A "Font" of any other type leaves the
    // font and its entries untouched.
    if (property.metaType() != QMetaType::fromType<QFont>() || !property.isReadable() || !property.isWritable())
        return;
    // The font is read afresh each time, so the size step starts from the family just written, not
    // from the font as it was before.
    const auto font = [&] { return property.read(owner).value<QFont>(); };
    const QString name = owner->objectName();
    std::optional<File> own;
    File &file = OpenFile(own);

    ApplyEntry(
        file, name + QStringLiteral("_FontName"), font().family(),
        [&](const QString &face) {
            QFont changed = font();
            changed.setFamily(face);
            property.write(owner, changed);
        },
        false);

    const QString sizeKey = name + QStringLiteral("_FontSize");
    // The default 0 stands for a missing entry. A size of "abc", "0" or "1500" counts as missing
    // and, with AutoCreateMode, is overwritten by the current point size.
    const int size = file.readInteger(sizeKey, 0);
    if (size >= 1 && size <= MaxFontPoints) {
        QFont changed = font();
        SetFontPointSize(changed, size);
        property.write(owner, changed);
    } else if (m_autoCreateMode) {
        file.write(sizeKey, QString::number(FontPointSize(font())));
    }

    const QString charsetKey = name + QStringLiteral("_FontCharset");
    const int charset = file.readInteger(charsetKey, -1);
    // -1 marks a missing entry, so an entry reading "-1" is treated as missing and, with
    // AutoCreateMode, replaced by the owner's current charset.
    if (charset != -1)
        SetFontCharset(owner, charset);
    else if (m_autoCreateMode)
        file.write(charsetKey, QString::number(FontCharset(owner)));
}

void TsmlLangRes::ApplyStringProperty(QObject *component, const QString &propertyName)
{
    if (!component || !m_owner)
        return;
    std::optional<File> own;
    File &file = OpenFile(own);
    // A component "OkButton" with the property "Caption" gives the key "OkButton_Caption".
    ApplyEntry(file, component->objectName() + u'_' + propertyName, ReadTextProperty(component, propertyName),
               [&](const QString &text) { WriteTextProperty(component, propertyName, text); });
}

void TsmlLangRes::ApplyStringsProperty(QObject *component, const QString &propertyName)
{
    if (!component || !m_owner)
        return;
    // The list is held by a QPointer because a replace can run code that destroys it; the loop
    // stops once it is gone.
    const QPointer<StringList> lines = qobject_cast<StringList *>(ReadObjectProperty(component, propertyName));
    if (!lines)
        return;
    const QString key = component->objectName() + u'_' + propertyName;
    std::optional<File> own;
    File &file = OpenFile(own);
    // The count is taken afresh each time: whoever watches the list may change it.
    for (int i = 0; lines && i < lines->count(); ++i)
        ApplyEntry(file, indexed(key, i), lines->at(i), [&](const QString &text) { lines->replace(i, text); });
}

void TsmlLangRes::ApplyHeaderSections(HeaderControl *header)
{
    if (!header || !m_owner)
        return;
    const QPointer<HeaderControl> guard(header);
    const QString key = header->objectName() + QStringLiteral("_SectionsText");
    std::optional<File> own;
    File &file = OpenFile(own);
    // The guard and the section count are checked on every pass, so sections that a setter adds or
    // removes are followed.
    for (int i = 0; guard && i < header->sectionCount(); ++i)
        ApplyEntry(file, indexed(key, i), header->sectionText(i),
                   [&](const QString &text) { header->setSectionText(i, text); });
}

void TsmlLangRes::ApplyListViewColumns(ListView *listView)
{
    if (!listView || !m_owner)
        return;
    const QPointer<ListView> guard(listView);
    const QString key = listView->objectName() + QStringLiteral("_ColumnCaption");
    std::optional<File> own;
    File &file = OpenFile(own);
    for (int i = 0; guard && i < listView->columnCount(); ++i)
        ApplyEntry(file, indexed(key, i), listView->columnCaption(i),
                   [&](const QString &text) { listView->setColumnCaption(i, text); });
}

void TsmlLangRes::ApplyListViewItems(ListView *listView)
{
    if (!listView || !m_owner)
        return;
    const QPointer<ListView> guard(listView);
    const QString name = listView->objectName();
    std::optional<File> own;
    File &file = OpenFile(own);
    for (int i = 0; guard && i < listView->itemCount(); ++i) {
        ApplyEntry(file, indexed(name + QStringLiteral("_ItemCaption"), i), listView->itemCaption(i),
                   [&](const QString &text) { listView->setItemCaption(i, text); });
        // Sub-item 0 of item 3 in a list view named "List1" gets the key
        // "List1_SubItem[3]Caption[0]".
        const QString subKey = indexed(name + QStringLiteral("_SubItem"), i) + QStringLiteral("Caption");
        for (int j = 0; guard && j < listView->subItemCount(i); ++j)
            ApplyEntry(file, indexed(subKey, j), listView->subItem(i, j),
                       [&](const QString &text) { listView->setSubItem(i, j, text); });
    }
}

void TsmlLangRes::ApplyTreeViewItems(TreeView *treeView)
{
    if (!treeView || !m_owner)
        return;
    const QPointer<TreeView> guard(treeView);
    const QString key = treeView->objectName() + QStringLiteral("_ItemText");
    std::optional<File> own;
    File &file = OpenFile(own);
    for (int i = 0; guard && i < treeView->nodeCount(); ++i)
        ApplyEntry(file, indexed(key, i), treeView->nodeText(i),
                   [&](const QString &text) { treeView->setNodeText(i, text); });
}

void TsmlLangRes::ApplyGridColumns(DataGrid *grid)
{
    if (!grid || !m_owner)
        return;
    const QPointer<DataGrid> guard(grid);
    const QString key = grid->objectName() + QStringLiteral("_ColumnsCaption");
    std::optional<File> own;
    File &file = OpenFile(own);
    for (int i = 0; guard && i < grid->columnCount(); ++i)
        ApplyEntry(file, indexed(key, i), grid->columnTitle(i),
                   [&](const QString &text) { grid->setColumnTitle(i, text); });
}
