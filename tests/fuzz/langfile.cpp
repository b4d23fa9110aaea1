// A language file of arbitrary contents applied to a form never crashes.
//
// A language file applied to forms. The input is the file; it is applied
//  1. as English.ini to the Options dialog, the way the program applies it
//     (nothing auto-created): the file must stay as it was, and every text of
//     the dialog must be the file's entry (one pair of "<" ">" taken off) where
//     the INI reader finds a non-empty one, and the designed text elsewhere (a
//     message also where the entry is only "<>");
//  2. to a small form holding every kind of component the form resource
//     handles, with a message resource beside it, creating missing entries
//     (in brackets): applying both a second time must then write nothing and
//     change no text, since every text was either read from the file or
//     written to it.
#include "FuzzSupport.h"

#include "forms/frm_Root.h"
#include "lang/SMLFormLangRes.h"
#include "lang/SMLMsgLangRes.h"
#include "platform/AppError.h"
#include "platform/Components.h"
#include "platform/Controls.h"
#include "platform/IniFile.h"
#include "platform/ListControls.h"
#include "settings/frm_Options.h"

#include <QAction>
#include <QHash>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTimer>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

// Sets the object's name and hands back the same pointer, so a component can be created, named and
// used in one expression. textsOf prefixes every text with this name, and findChild looks
// components up by it.
template <typename T>
T *named(T *object, const char *name)
{
    object->setObjectName(QLatin1String(name));
    return object;
}

// A frame with a label of its own, placed inside the walk form, so the walked texts include a
// component nested in a frame.
class TfraWalk : public Frame
{
    Q_OBJECT
public:
    explicit TfraWalk(QWidget *parent) : Frame(parent)
    {
        // The frame names itself because TfrmWalk creates it without named().
        setObjectName(QStringLiteral("Frame1"));
        named(new Label(QStringLiteral("Inside"), this), "Label2");
    }
};

// A small form with one component of each kind.
class TfrmWalk : public TfrmRoot
{
    Q_OBJECT
public:
    // Every component is parented to the form or to one of its children, so findChildren in
    // textsOf reaches each of them.
    TfrmWalk()
    {
        setObjectName(QStringLiteral("frmWalk"));
        setWindowTitle(QStringLiteral("Walk"));
        auto *panel = named(new Panel(this), "Panel1");
        named(new Label(QStringLiteral("First"), panel), "Label1");
        auto *button = named(new Button(QStringLiteral("Press"), this), "Button1");
        button->setToolTip(QStringLiteral("Press it"));
        named(new CheckBox(QStringLiteral("Check"), this), "CheckBox1");
        auto *group = named(new GroupBox(QStringLiteral("Group"), this), "GroupBox1");
        named(new RadioButton(QStringLiteral("Radio"), group), "RadioButton1");
        // A timer has none of the properties textsOf reads, so the walk has to pass over a
        // component that has no text.
        named(new QTimer(this), "Timer1");
        auto *menu = named(new PopupMenu(this), "PopupMenu1");
        menu->setTitle(QStringLiteral("Menu"));
        named(new QAction(QStringLiteral("Open"), menu), "miOpen");
        // Items is one of the strings properties set on the form resource at the Items/Tabs setup,
        // so these two lines take part as a list.
        named(new ComboBox(this), "ComboBox1")->items()->assign({QStringLiteral("x"), QStringLiteral("y")});
        named(new TabControl(this), "TabControl1")->tabs()->assign({QStringLiteral("t0"), QStringLiteral("t1")});
        auto *pages = named(new PageControl(this), "PageControl1");
        auto *sheet = named(new TabSheet(QStringLiteral("Sheet"), this), "ts1");
        pages->addSheet(sheet);
        // This check box is parented to a sheet rather than to the form, so it is nested two
        // levels down.
        named(new CheckBox(QStringLiteral("On a sheet"), sheet), "CheckBox2");
        pages->addSheet(named(new TabSheet(QStringLiteral("Other"), this), "ts2"));
        auto *list = named(new ListView(this), "ListView1");
        list->setColumnCaptions({QStringLiteral("C0"), QStringLiteral("C1")});
        // i0 has one sub-item and i1 has none, so subItemCount differs between the rows: three
        // texts for i0 and one for i1.
        list->addItem(QStringLiteral("i0"), {QStringLiteral("s0")});
        list->addItem(QStringLiteral("i1"));
        auto *tree = named(new TreeView(this), "TreeView1");
        // A holds B as a child and C is a second top-level node, so the tree gives nodes on two
        // levels.
        new QTreeWidgetItem(new QTreeWidgetItem(tree, QStringList{QStringLiteral("A")}),
                            QStringList{QStringLiteral("B")});
        new QTreeWidgetItem(tree, QStringList{QStringLiteral("C")});
        auto *header = named(new HeaderControl(this), "HeaderControl1");
        header->addSection(QStringLiteral("H0"));
        header->addSection(QStringLiteral("H1"));
        auto *grid = named(new DataGrid(this), "DBGrid1");
        // An empty model with two columns, whose header labels serve as the grid's column titles.
        auto *model = new QStandardItemModel(0, 2, grid);
        model->setHorizontalHeaderLabels({QStringLiteral("G0"), QStringLiteral("G1")});
        grid->setModel(model);
        new TfraWalk(this);
        named(new QLineEdit(QStringLiteral("typed"), this), "Edit1");
    }
};

// Every text of the walk form and its messages, in one list.
QStringList textsOf(TfrmWalk &form, TsmlMsgLangRes &messages)
{
    // The title and the font's family and pixel size come first. Any font the file gives the form
    // shows up here as well.
    QStringList texts{form.windowTitle(), form.font().family(), QString::number(form.font().pixelSize())};
    // Both calls list the children in the order of the object tree. A second apply that added or
    // removed a child would shift the list, and the length check at the end of applyToWalkForm
    // catches that.
    for (QObject *object : form.findChildren<QObject *>()) {
        const QString name = object->objectName() + u':';
        // An invalid QVariant means the object has no such property, so it is skipped rather than
        // listed as an empty text.
        for (const char *property : {"Caption", "Hint", "text"}) {
            const QVariant value = object->property(property);
            if (value.isValid())
                texts << name + value.toString();
        }
        if (auto *combo = qobject_cast<ComboBox *>(object))
            texts << name + combo->items()->lines().join(u'|');
        if (auto *tabs = qobject_cast<TabControl *>(object))
            texts << name + tabs->tabs()->lines().join(u'|');
        if (auto *pages = qobject_cast<PageControl *>(object)) {
            for (int i = 0; i < pages->count(); ++i)
                texts << name + pages->tabText(i);
        }
        if (auto *list = qobject_cast<ListView *>(object)) {
            for (int i = 0; i < list->columnCount(); ++i)
                texts << name + list->columnCaption(i);
            for (int i = 0; i < list->itemCount(); ++i) {
                texts << name + list->itemCaption(i);
                for (int j = 0; j < list->subItemCount(i); ++j)
                    texts << name + list->subItem(i, j);
            }
        } else if (auto *tree = qobject_cast<TreeView *>(object)) {
            for (int i = 0; i < tree->nodeCount(); ++i)
                texts << name + tree->nodeText(i);
        }
        if (auto *header = qobject_cast<HeaderControl *>(object)) {
            for (int i = 0; i < header->sectionCount(); ++i)
                texts << name + header->sectionText(i);
        }
        if (auto *grid = qobject_cast<DataGrid *>(object)) {
            for (int i = 0; i < grid->columnCount(); ++i)
                texts << name + grid->columnTitle(i);
        }
    }
    // The message list is appended last, one text per line, after every component's texts.
    texts << messages.MsgList()->lines();
    return texts;
}

// Takes off at most one pair. For example, "<<a>>" becomes "<a>" and "<>" becomes "". A lone "<"
// or ">" is under two characters and stays as it is.
QString withoutBrackets(const QString &value)
{
    if (value.size() >= 2 && value.front() == u'<' && value.back() == u'>')
        return value.mid(1, value.size() - 2);
    return value;
}

// The controls whose Caption is compared. optionsCaptions fails the run if any one of them is
// missing from the dialog.
const char *const OptionsControls[] = {
    "tsGeneral",    "chkAutoCopy",     "chkAutoPaste",    "rgLang",  "labLang",
    "tsConnection", "rgProxySettings", "labAddress",      "labPort", "labUserName",
    "labPassword",  "rbNoProxy",       "rbManuallyProxy", "btnOk",   "btnDefault",
};

// Set once in LLVMFuzzerInitialize. The two values below it are captured there from a dialog built
// without English.ini, and are only read afterwards.
QString programFolder;
QHash<QString, QString> designedOptions; // control name -> designed caption
QString designedFontFamily;

// A control without a Caption property yields an empty string, because an invalid QVariant
// converts to an empty text.
QHash<QString, QString> optionsCaptions(const QWidget &dialog)
{
    QHash<QString, QString> captions;
    for (const char *name : OptionsControls) {
        const QObject *control = dialog.findChild<QObject *>(QLatin1String(name));
        if (!control)
            fuzz::fail("the Options dialog lacks a control", QLatin1String(name));
        captions.insert(QLatin1String(name), control->property("Caption").toString());
    }
    return captions;
}

// The file is written before the dialog is built so that the constructor reads it. Reading it back
// right after construction checks that the dialog wrote nothing.
void applyToOptionsDialog(const QByteArray &bytes)
{
    const QString path = programFolder + QStringLiteral("/English.ini");
    fuzz::writeFile(path, bytes);
    const auto dialog = std::make_unique<TfrmOptions>();
    fuzz::check(fuzz::readFile(path) == bytes, "the Options dialog changed its language file");

    // The expectations come from this IniFile reader, so "the file's entry" means whatever this
    // reader returns for the key.
    const IniFile ini(path);
    const QString section = QStringLiteral("TfrmOptions");
    const QHash<QString, QString> captions = optionsCaptions(*dialog);
    for (const char *name : OptionsControls) {
        const QString key = QLatin1String(name);
        const QString value = ini.readString(section, key + QStringLiteral("_Caption"), QString());
        // Example: "btnOk_Caption=<Go>" expects "Go". A missing or empty entry expects the
        // designed caption. "<>" is non-empty, so it expects an empty caption, unlike the message
        // further down.
        const QString expected = value.isEmpty() ? designedOptions.value(key) : withoutBrackets(value);
        fuzz::check(captions.value(key) == expected, "an Options caption is not the file's",
                    key + QStringLiteral(": ") + fuzz::shown(captions.value(key)) + QStringLiteral(" expected ")
                        + fuzz::shown(expected));
    }
    // The tab texts must equal the sheet captions just checked, so a tab would fail even if only
    // its sheet took the entry.
    const auto *pages = dialog->findChild<QTabWidget *>(QStringLiteral("PageControl1"));
    fuzz::check(pages && pages->count() == 2 && pages->tabText(0) == captions.value(QStringLiteral("tsGeneral"))
                    && pages->tabText(1) == captions.value(QStringLiteral("tsConnection")),
                "the Options tabs do not show their sheets' captions");

    // The font entry follows the caption rule: empty falls back to the designed family, and
    // anything else has one bracket pair taken off.
    const QString family = ini.readString(section, QStringLiteral("frmOptions_FontName"), QString());
    const QString expectedFamily = family.isEmpty() ? designedFontFamily : withoutBrackets(family);
    fuzz::check(dialog->font().family() == expectedFamily, "the Options font is not the file's",
                fuzz::shown(dialog->font().family()) + QStringLiteral(" expected ") + fuzz::shown(expectedFamily));

    const auto *messages = dialog->findChild<TsmlMsgLangRes *>(QStringLiteral("smlMsgLangRes1"));
    fuzz::check(messages != nullptr, "the Options dialog has no message resource");
    const QString message = ini.readString(section, QStringLiteral("strInfomation"), QString());
    // A message keeps its text when the file's entry is empty, brackets taken off.
    const QString expectedMessage =
        withoutBrackets(message).isEmpty() ? QStringLiteral("Information") : withoutBrackets(message);
    fuzz::check(messages->MsgList()->value(QStringLiteral("strInfomation")) == expectedMessage,
                "an Options message is not the file's");
}

// The file is written before the form and its resources exist, so the first SetActive(true) reads
// it.
void applyToWalkForm(const QByteArray &bytes)
{
    const QString path = programFolder + QStringLiteral("/Walk.ini");
    fuzz::writeFile(path, bytes);

    TfrmWalk form;
    // Both resources are children of the form, so textsOf's findChildren also visits them.
    auto *formRes = named(new TsmlFormLangRes(&form), "smlFormLangRes1");
    auto *msgRes = named(new TsmlMsgLangRes(&form), "smlMsgLangRes1");
    // Every setting is made before SetActive(true), which comes last on each resource. An AppError
    // is turned into a fuzz failure carrying its text instead of escaping the fuzzer.
    try {
        formRes->SetLangFileName(QStringLiteral("Walk.ini"));
        formRes->SetAddBracket(true);
        formRes->SetStringProperties({QStringLiteral("Caption"), QStringLiteral("Hint")});
        formRes->SetStringsProperties({QStringLiteral("Tabs"), QStringLiteral("Items")});
        formRes->SetIncludeListViewHead(true);
        formRes->SetIncludeListViewItems(true);
        formRes->SetIncludeTreeViewItems(true);
        formRes->SetActive(true);

        msgRes->SetLangFileName(QStringLiteral("Walk.ini"));
        msgRes->SetAddBracket(true);
        // The list covers an empty value, a line without "=", and a value that itself contains
        // "=".
        msgRes->SetMsgList({QStringLiteral("strHello=Hello"), QStringLiteral("strEmpty="), QStringLiteral("no name"),
                            QStringLiteral("strSum=a=b")});
        msgRes->SetActive(true);
    } catch (const AppError &error) {
        fuzz::fail("applying the language file failed", error.text());
    }

    // The texts and the file are snapshotted after the first apply, so the second apply can be
    // compared against them.
    const QStringList texts = textsOf(form, *msgRes);
    const QByteArray file = fuzz::readFile(path);
    int writes = 0;
    // Counts only write accesses; a read made during the second apply is allowed.
    TsmlLangRes::SetFileWatcher([&writes](const LangFileAccess &access) {
        if (access.kind == LangFileAccess::Write)
            ++writes;
    });
    formRes->SetActive(true);
    msgRes->SetActive(true);
    // The watcher is static and its lambda captures the local writes by reference, so it is
    // cleared before writes goes out of scope.
    TsmlLangRes::SetFileWatcher({});
    fuzz::check(writes == 0, "a second apply wrote entries again");
    fuzz::check(fuzz::readFile(path) == file, "a second apply changed the file");
    const QStringList again = textsOf(form, *msgRes);
    // Compared element by element over the common length first, to report the first text that
    // changed; the length is compared afterwards.
    for (qsizetype i = 0; i < texts.size() && i < again.size(); ++i)
        fuzz::check(texts.at(i) == again.at(i), "a second apply changed a text",
                    fuzz::shown(texts.at(i)) + QStringLiteral(" became ") + fuzz::shown(again.at(i)));
    fuzz::check(texts.size() == again.size(), "a second apply changed the number of texts");
}

} // namespace

// Sets the program folder before any dialog exists, and removes an English.ini left behind by an
// earlier run, so that the captions captured below are the dialog's own designed texts.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::quietQt();
    fuzz::ensureApplication();
    programFolder = fuzz::scratchFolder() + QStringLiteral("/program");
    QDir().mkpath(programFolder);
    TsmlLangRes::SetProgramFolder(programFolder);
    // The dialog's own texts, without a language file.
    QFile::remove(programFolder + QStringLiteral("/English.ini"));
    const TfrmOptions designed;
    designedOptions = optionsCaptions(designed);
    designedFontFamily = designed.font().family();
    return 0;
}

// Each input is applied to both forms, with the Options dialog first. Each one writes its own file
// in the program folder.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    applyToOptionsDialog(bytes);
    applyToWalkForm(bytes);
    return 0;
}

#include "langfile.moc"
