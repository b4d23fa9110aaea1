// The form language resource: which controls a language file reaches and how their texts change.
//
// The form language resource: which components its walk reaches and how, its
// lists and switches, re-applying, and the Options dialog's configuration.
#include "LangFixture.h"

#include "forms/frm_Root.h"
#include "lang/SMLFormLangRes.h"
#include "lang/SMLMsgLangRes.h"
#include "platform/Components.h"
#include "platform/Controls.h"
#include "platform/FontProperties.h"
#include "platform/ListControls.h"

#include <QAction>
#include <QLineEdit>
#include <QMetaProperty>
#include <QStandardItemModel>
#include <QTimer>
#include <QtTest>

using namespace langtest;

namespace {

// Sets the object name and hands back the same pointer with its own type, so a control can be
// created, named and stored in one expression; the names it gives become the prefixes of the
// language-file keys.
template <typename T>
T *named(T *object, const char *name)
{
    object->setObjectName(QLatin1String(name));
    return object;
}

// A frame that owns one label. A resource owned by the frame reads that label under the section
// "TfraWalk", and a resource owned by the enclosing form does not read it.
class TfraWalk : public Frame
{
    Q_OBJECT
public:
    // The frame names itself, so its font keys start with "Frame1_" whether or not the enclosing
    // form names it.
    explicit TfraWalk(QWidget *parent) : Frame(parent)
    {
        setObjectName("Frame1");
        Label2 = named(new Label("Inside", this), "Label2");
    }
    Label *Label2;
};

// Every kind of component a form can own.
class TfrmWalk : public TfrmRoot
{
    Q_OBJECT
public:
    // Creation order matters here: walkOrder and componentsVisited expect entries in exactly this
    // order. With Caption as the text property, Panel1, Timer1, PopupMenu1, miOpen, Frame1 and
    // Edit1 get no entry in walkOrder.
    TfrmWalk()
    {
        setObjectName("frmWalk");
        setWindowTitle("Walk");
        auto *panel = named(new Panel(this), "Panel1");
        Label1 = named(new Label("First", panel), "Label1");
        Button1 = named(new Button("Press", this), "Button1");
        // The timer never appears in either expected key list, not even for objectName.
        named(new QTimer(this), "Timer1");
        auto *menu = named(new PopupMenu(this), "PopupMenu1");
        menu->setTitle("Menu");
        // The action belongs to the menu, not the form, and gets no entry even when objectName is
        // the text property.
        named(new QAction("Open", menu), "miOpen");
        ComboBox1 = named(new ComboBox(this), "ComboBox1");
        ComboBox1->items()->assign({"x", "y"});
        TabControl1 = named(new TabControl(this), "TabControl1");
        TabControl1->tabs()->assign({"t0", "t1"});
        PageControl1 = named(new PageControl(this), "PageControl1");
        ts1 = named(new TabSheet("Sheet", this), "ts1");
        PageControl1->addSheet(ts1);
        named(new CheckBox("Check", ts1), "CheckBox1");
        ListView1 = named(new ListView(this), "ListView1");
        ListView1->setColumnCaptions({"C0"});
        ListView1->addItem("i0");
        TreeView1 = named(new TreeView(this), "TreeView1");
        // Builds a parent node "A" with a child "B". Node texts are numbered through the whole
        // tree, so the keys come out as ItemText[0]=A and ItemText[1]=B.
        new QTreeWidgetItem(new QTreeWidgetItem(TreeView1, QStringList{"A"}), QStringList{"B"});
        // The tooltip lets listAndTreeSwitches see whether the tree is treated as an ordinary
        // control (toolTip is read) or by its nodes (toolTip is left alone).
        TreeView1->setToolTip("Tree");
        HeaderControl1 = named(new HeaderControl(this), "HeaderControl1");
        HeaderControl1->addSection("H");
        auto *grid = named(new DataGrid(this), "DBGrid1");
        // A one-column model whose header label "G" becomes the entry DBGrid1_ColumnsCaption[0]=G.
        auto *data = new QStandardItemModel(0, 1, grid);
        data->setHorizontalHeaderLabels({"G"});
        grid->setModel(data);
        // The frame's own label (Label2) is absent from the form's walk; only frameOwnsItsControls
        // reads it.
        Frame1 = new TfraWalk(this);
        // An edit with text that gets no Caption entry, yet still counts as a visited component
        // when objectName is the text property.
        named(new QLineEdit("typed", this), "Edit1");
    }
    Label *Label1;
    Button *Button1;
    ComboBox *ComboBox1;
    TabControl *TabControl1;
    PageControl *PageControl1;
    TabSheet *ts1;
    ListView *ListView1;
    TreeView *TreeView1;
    HeaderControl *HeaderControl1;
    TfraWalk *Frame1;
};

// A minimal form for the read tests. With the list-view switches off by default, lvItems adds no
// keys, so every key that is read belongs to the form, btnOk or labName.
class TfrmSmall : public TfrmRoot
{
    Q_OBJECT
public:
    TfrmSmall()
    {
        setObjectName("frmSmall");
        setWindowTitle("Small");
        btnOk = named(new Button("OK", this), "btnOk");
        labName = named(new Label("Name", this), "labName");
        lvItems = named(new ListView(this), "lvItems");
        lvItems->setColumnCaptions({"Column"});
        lvItems->addItem("Item");
    }
    Button *btnOk;
    Label *labName;
    ListView *lvItems;
};

// The Options dialog as the configuration table knows it: its class, its
// controls' names, kinds and texts, in the order it creates them.
class TfrmOptions : public TfrmRoot
{
    Q_OBJECT
public:
    // Controls are created in the order of the key table in optionsDialog; reads are expected in
    // that same order.
    TfrmOptions()
    {
        setObjectName("frmOptions");
        setWindowTitle("Options");
        PageControl1 = named(new PageControl(this), "PageControl1");
        tsGeneral = named(new TabSheet("General", this), "tsGeneral");
        PageControl1->addSheet(tsGeneral);
        chkAutoCopy = named(new CheckBox("Auto copy to clipboard in target language.", tsGeneral), "chkAutoCopy");
        chkAutoPaste = named(new CheckBox("Auto paste from clipboard in source language.", tsGeneral), "chkAutoPaste");
        rgLang = named(new GroupBox("Infterface language setting", tsGeneral), "rgLang");
        // The group is hidden, yet its caption and its label's caption are still read, so
        // visibility does not limit the walk.
        rgLang->hide();
        labLang = named(new Label("Please select a default Language :", rgLang), "labLang");
        cmbLang = named(new ComboBox(rgLang), "cmbLang");
        // The file's cmbLang_Items[0] line is not applied, because the dialog's StringsProperties
        // list holds only "Tabs", so this item stays "English".
        cmbLang->items()->assign({"English"});
        tsConnection = named(new TabSheet("Connection", this), "tsConnection");
        PageControl1->addSheet(tsConnection);
        rgProxySettings = named(new GroupBox("Proxy Settings", tsConnection), "rgProxySettings");
        labAddress = named(new Label("Address :", rgProxySettings), "labAddress");
        // The edits have no entries in the read table, even though the translated file carries
        // edtPort_Caption and edtPort_Text lines.
        named(new QLineEdit(rgProxySettings), "edtAddress");
        labPort = named(new Label("Port :", rgProxySettings), "labPort");
        named(new QLineEdit(rgProxySettings), "edtPort");
        labUserName = named(new Label("User name :", rgProxySettings), "labUserName");
        named(new QLineEdit(rgProxySettings), "edtUserName");
        labPassword = named(new Label("Password :", rgProxySettings), "labPassword");
        named(new QLineEdit(rgProxySettings), "edtPassword");
        rbNoProxy = named(new RadioButton("No Proxy (direct connection)", rgProxySettings), "rbNoProxy");
        rbManuallyProxy = named(new RadioButton("Manually enter proxy settings", rgProxySettings), "rbManuallyProxy");
        // The ampersand is part of the text, and the translated row replaces it as a whole ("&Dong
        // y").
        btnOk = named(new Button("&OK", this), "btnOk");
        btnDefault = named(new Button("Default", this), "btnDefault");
    }

    // The texts the key table names, in its order.
    QStringList texts() const
    {
        // Tab texts come from the page control, so each entry reflects the matching sheet's
        // caption. The fifteen values line up one to one with the keys and translated lists in
        // optionsDialog_data.
        return {PageControl1->tabText(0), chkAutoCopy->text(), chkAutoPaste->text(),
                rgLang->title(),          labLang->text(),     PageControl1->tabText(1),
                rgProxySettings->title(), labAddress->text(),  labPort->text(),
                labUserName->text(),      labPassword->text(), rbNoProxy->text(),
                rbManuallyProxy->text(),  btnOk->text(),       btnDefault->text()};
    }

    // Only the controls whose texts are compared, or whose state is checked, are kept as members;
    // the edits are found only by name.
    PageControl *PageControl1;
    TabSheet *tsGeneral, *tsConnection;
    CheckBox *chkAutoCopy, *chkAutoPaste;
    GroupBox *rgLang, *rgProxySettings;
    Label *labLang, *labAddress, *labPort, *labUserName, *labPassword;
    ComboBox *cmbLang;
    RadioButton *rbNoProxy, *rbManuallyProxy;
    Button *btnOk, *btnDefault;
};

} // namespace

// Each slot builds its own form and ProgramFolder, so no test depends on a file left by another.
// Accesses records the reads, writes and opens made while it is alive.
class TestFormLangRes : public QObject
{
    Q_OBJECT

private slots:
    void defaults();
    void walkOrder();
    void componentsVisited();
    void listAndTreeSwitches_data();
    void listAndTreeSwitches();
    void ignoreListsCompareExactly_data();
    void ignoreListsCompareExactly();
    void emptyStringPropertiesLeavesCaptions();
    void textLinesNamingOtherKinds();

    void everySetterReapplies_data();
    void everySetterReapplies();
    void newlyIgnoredControlKeepsItsText();
    void switchingFilesRevertsNothing();
    void listPropertiesAreCopies();

    void dataModuleOwnerChangesNothing();
    void frameOwnsItsControls();
    void secondResourceAppliesOnItsOwn();

    void optionsDialog_data();
    void optionsDialog();
};

// A new resource has Caption as its only text property, Tabs and Items as its string-list
// properties, no ignored controls, and every switch off, including Active. Each value is checked
// through the Qt property system.
void TestFormLangRes::defaults()
{
    TfrmSmall form;
    TsmlFormLangRes res(&form);
    QCOMPARE(res.property("StringProperties").toStringList(), QStringList{"Caption"});
    QCOMPARE(res.property("StringsProperties").toStringList(), QStringList({"Tabs", "Items"}));
    QCOMPARE(res.property("IgnoreControls").toStringList(), QStringList());
    for (const char *name :
         {"IgnoreFormCaption", "IncludeListViewItems", "IncludeListViewHead", "IncludeTreeViewItems", "Active"})
        QCOMPARE(res.property(name), QVariant(false));
}

// Default AutoCreateMode is left on and no file exists, so activating writes every key with the
// current text. The section is the form's class name. Font entries (Tahoma, 9, charset 0) come
// first, followed by objectName_Property entries in creation order, with list items numbered from
// 0.
void TestFormLangRes::walkOrder()
{
    ProgramFolder program;
    TfrmWalk form;
    auto *res = named(new TsmlFormLangRes(&form), "smlFormLangRes1");
    res->SetLangFileName("lang.ini");
    res->SetIncludeListViewHead(true);
    res->SetIncludeListViewItems(true);
    res->SetIncludeTreeViewItems(true);
    res->SetActive(true);
    QCOMPARE(program.read("lang.ini"), QByteArray("[TfrmWalk]\r\n"
                                                  "frmWalk_FontName=Tahoma\r\n"
                                                  "frmWalk_FontSize=9\r\n"
                                                  "frmWalk_FontCharset=0\r\n"
                                                  "frmWalk_Caption=Walk\r\n"
                                                  "Label1_Caption=First\r\n"
                                                  "Button1_Caption=Press\r\n"
                                                  "ComboBox1_Items[0]=x\r\n"
                                                  "ComboBox1_Items[1]=y\r\n"
                                                  "TabControl1_Tabs[0]=t0\r\n"
                                                  "TabControl1_Tabs[1]=t1\r\n"
                                                  "ts1_Caption=Sheet\r\n"
                                                  "CheckBox1_Caption=Check\r\n"
                                                  "ListView1_ColumnCaption[0]=C0\r\n"
                                                  "ListView1_ItemCaption[0]=i0\r\n"
                                                  "TreeView1_ItemText[0]=A\r\n"
                                                  "TreeView1_ItemText[1]=B\r\n"
                                                  "HeaderControl1_SectionsText[0]=H\r\n"
                                                  "DBGrid1_ColumnsCaption[0]=G\r\n"));

    // What was written reads back as the same texts.
    const QByteArray written = program.read("lang.ini");
    // The file now holds every key, so a second activation adds nothing. The sheet's caption and
    // the page control's first tab text stay equal.
    res->SetActive(true);
    QCOMPARE(program.read("lang.ini"), written);
    QCOMPARE(form.ts1->caption(), "Sheet");
    QCOMPARE(form.PageControl1->tabText(0), "Sheet");
}

// Every component the walk reaches gets its "objectName" entry (the walk's
// text properties include Qt's own), so the entries written list them in order.
void TestFormLangRes::componentsVisited()
{
    // Only objectName is a text property and the string-list properties are empty, so each written
    // key marks one component the walk reached.
    ProgramFolder program;
    TfrmWalk form;
    // Created before the form resources. It is the only resource that appears in the visited list;
    // the two form resources do not.
    named(new TsmlMsgLangRes(&form), "smlMsgLangRes1");
    auto *res = named(new TsmlFormLangRes(&form), "smlFormLangRes1");
    named(new TsmlFormLangRes(&form), "smlFormLangRes2");
    res->SetLangFileName("lang.ini");
    res->SetStringProperties({"objectName"});
    res->SetStringsProperties({});
    Accesses accesses;
    res->SetActive(true);
    // One apply reads the file once; what it wrote is all in the file.
    QCOMPARE(accesses.opens(), 1);
    const QByteArray written = program.read("lang.ini");
    QStringList visited;
    for (const QString &key : accesses.writes()) {
        // Each key is matched as a whole line ("\r\n" before, "=" after), so a key that is only a
        // prefix of another cannot pass.
        QVERIFY2(written.contains("\r\n" + key.toUtf8() + '='), qPrintable(key));
        if (!key.contains("_Font"))
            visited.append(key);
    }
    // HeaderControl1 and DBGrid1 show up only through their section and column entries, even with
    // the string-list properties empty. ListView1 has no entry with both list switches off, and
    // Label2 and Timer1 are missing altogether.
    QCOMPARE(visited,
             QStringList({"frmWalk_objectName", "Panel1_objectName", "Label1_objectName", "Button1_objectName",
                          "PopupMenu1_objectName", "ComboBox1_objectName", "TabControl1_objectName",
                          "PageControl1_objectName", "ts1_objectName", "CheckBox1_objectName", "TreeView1_objectName",
                          "HeaderControl1_SectionsText[0]", "DBGrid1_ColumnsCaption[0]", "Frame1_objectName",
                          "Edit1_objectName", "smlMsgLangRes1_objectName"}));
}

void TestFormLangRes::listAndTreeSwitches_data()
{
    QTest::addColumn<bool>("head");
    QTest::addColumn<bool>("items");
    QTest::addColumn<bool>("tree");
    QTest::addColumn<QStringList>("reads");

    // With every switch off, the list view's ordinary properties are not read either. Only the
    // tree's toolTip is read.
    QTest::newRow("all off: the list view is left alone, the tree is ordinary")
        << false << false << false << QStringList{"TreeView1_toolTip"};
    QTest::newRow("head") << true << false << false << QStringList({"ListView1_ColumnCaption[0]", "TreeView1_toolTip"});
    QTest::newRow("items") << false << true << false << QStringList({"ListView1_ItemCaption[0]", "TreeView1_toolTip"});
    // When the tree switch is on, the tree's nodes are read instead of its toolTip.
    QTest::newRow("tree nodes, nothing else") << true << true << true
                                              << QStringList({"ListView1_ColumnCaption[0]", "ListView1_ItemCaption[0]",
                                                              "TreeView1_ItemText[0]", "TreeView1_ItemText[1]"});
}

// AutoCreateMode is off, so nothing is written. Only reads for the two views are kept, in the
// order made.
void TestFormLangRes::listAndTreeSwitches()
{
    QFETCH(bool, head);
    QFETCH(bool, items);
    QFETCH(bool, tree);
    QFETCH(QStringList, reads);

    ProgramFolder program;
    program.write("lang.ini", "[TfrmWalk]\r\nTreeView1_toolTip=Boom\r\nListView1_toolTip=Lijst\r\n"
                              "ListView1_ColumnCaption[0]=Kolom\r\nTreeView1_ItemText[1]=Be\r\n");
    TfrmWalk form;
    form.ListView1->setToolTip("List");
    TsmlFormLangRes res(&form);
    res.SetLangFileName("lang.ini");
    res.SetAutoCreateMode(false);
    res.SetStringProperties({"toolTip"});
    res.SetIncludeListViewHead(head);
    res.SetIncludeListViewItems(items);
    res.SetIncludeTreeViewItems(tree);
    Accesses accesses;
    res.SetActive(true);
    QStringList seen;
    for (const QString &key : accesses.reads()) {
        if (key.startsWith("ListView1") || key.startsWith("TreeView1"))
            seen.append(key);
    }
    QCOMPARE(seen, reads);
    // ListView1_toolTip is in the file, but the list view's tooltip is never applied in any row.
    QCOMPARE(form.ListView1->toolTip(), "List");
    // "Boom" is applied only when the tree is handled as an ordinary control; with tree nodes on,
    // the designed "Tree" stays.
    QCOMPARE(form.TreeView1->toolTip(), tree ? "Tree" : "Boom");
    // Only node 1 has a line in the file, so "Be" replaces "B" only when the tree switch is on.
    QCOMPARE(form.TreeView1->nodeText(1), tree ? "Be" : "B");
    QCOMPARE(form.ListView1->columnCaption(0), head ? "Kolom" : "C0");
}

// Each row gives the ignore list, the one text property, the form-caption switch, and the expected
// title and button text after applying a file whose lines are frmSmall_Caption=Title and
// btnOk_Caption=Okay.
void TestFormLangRes::ignoreListsCompareExactly_data()
{
    QTest::addColumn<QStringList>("ignoreControls");
    QTest::addColumn<QStringList>("stringProperties");
    QTest::addColumn<bool>("ignoreFormCaption");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("button");

    QTest::newRow("button ignored") << QStringList{"btnOk"} << QStringList{"Caption"} << false << "Title"
                                    << "OK";
    // Names are compared exactly: "btnok" does not match btnOk, so the button still reads "Okay".
    QTest::newRow("other case protects nothing") << QStringList{"btnok"} << QStringList{"Caption"} << false << "Title"
                                                 << "Okay";
    QTest::newRow("blank around the name protects nothing")
        << QStringList{"btnOk "} << QStringList{"Caption"} << false << "Title"
        << "Okay";
    // Naming the owning form in IgnoreControls does not stop its own caption from being applied.
    QTest::newRow("the owner is never ignored") << QStringList{"frmSmall"} << QStringList{"Caption"} << false << "Title"
                                                << "Okay";
    QTest::newRow("form caption skipped") << QStringList() << QStringList{"Caption"} << true << "Small"
                                          << "Okay";
    // The form-caption switch matches only the exact spelling "Caption". The lower-case key
    // frmSmall_caption is read, and it still finds the Caption line, so the title becomes "Title".
    QTest::newRow("lower-case caption line is not skipped")
        << QStringList() << QStringList{"caption"} << true << "Title"
        << "Okay";
}

void TestFormLangRes::ignoreListsCompareExactly()
{
    QFETCH(QStringList, ignoreControls);
    QFETCH(QStringList, stringProperties);
    QFETCH(bool, ignoreFormCaption);
    QFETCH(QString, title);
    QFETCH(QString, button);

    ProgramFolder program;
    program.write("lang.ini", "[TfrmSmall]\r\nfrmSmall_Caption=Title\r\nbtnOk_Caption=Okay\r\n");
    TfrmSmall form;
    TsmlFormLangRes res(&form);
    res.SetLangFileName("lang.ini");
    res.SetAutoCreateMode(false);
    res.SetIgnoreControls(ignoreControls);
    res.SetStringProperties(stringProperties);
    res.SetIgnoreFormCaption(ignoreFormCaption);
    Accesses accesses;
    res.SetActive(true);
    QCOMPARE(form.windowTitle(), title);
    QCOMPARE(form.btnOk->text(), button);
    // The key is spelled as the list spells the property.
    const QString property = stringProperties.first();
    // The form's key is read unless the switch is on and the property is spelled exactly
    // "Caption". In the row where it is skipped the title stays "Small".
    QCOMPARE(accesses.reads().contains("frmSmall_" + property), !ignoreFormCaption || property != "Caption");
    // Apart from font keys, every key read ends in the property exactly as the list spells it, so
    // no other property is read.
    for (const QString &key : accesses.reads()) {
        if (!key.contains("_Font"))
            QVERIFY2(key.endsWith("_" + stringProperties.first()), qPrintable(key));
    }
}

// The text-property list is empty, so the title and the button keep their design texts. The font
// entries, combo items (Items is still a default string-list property), header sections, list
// head, tree nodes and grid column titles are still applied.
void TestFormLangRes::emptyStringPropertiesLeavesCaptions()
{
    ProgramFolder program;
    program.write("lang.ini", "[TfrmWalk]\r\nfrmWalk_FontName=Arial\r\nButton1_Caption=Druk\r\n"
                              "frmWalk_Caption=Loop\r\nComboBox1_Items[1]=Ypsilon\r\n"
                              "HeaderControl1_SectionsText[0]=Kop\r\nDBGrid1_ColumnsCaption[0]=Gee\r\n"
                              "ListView1_ColumnCaption[0]=Kolom\r\nTreeView1_ItemText[0]=Aa\r\n");
    TfrmWalk form;
    TsmlFormLangRes res(&form);
    res.SetLangFileName("lang.ini");
    res.SetAutoCreateMode(false);
    res.SetStringProperties({});
    res.SetIncludeListViewHead(true);
    res.SetIncludeTreeViewItems(true);
    res.SetActive(true);
    QCOMPARE(form.windowTitle(), "Walk");
    QCOMPARE(form.Button1->text(), "Press");
    QCOMPARE(form.font().family(), "Arial");
    QCOMPARE(form.ComboBox1->itemText(1), "Ypsilon");
    QCOMPARE(form.HeaderControl1->sectionText(0), "Kop");
    QCOMPARE(form.ListView1->columnCaption(0), "Kolom");
    QCOMPARE(form.TreeView1->nodeText(0), "Aa");
    QCOMPARE(form.findChild<DataGrid *>("DBGrid1")->columnTitle(0), "Gee");
}

// "enabled" as a text property does not apply "false", and "font" or "Caption" in the string-list
// list reads nothing. AutoCreateMode, left on, adds font lines, then empty "enabled" lines for the
// form and labName. They go after the existing btnOk line, which is neither rewritten nor
// duplicated.
void TestFormLangRes::textLinesNamingOtherKinds()
{
    ProgramFolder program;
    program.write("lang.ini", "[TfrmSmall]\r\nbtnOk_enabled=false\r\n");
    TfrmSmall form;
    TsmlFormLangRes res(&form);
    res.SetLangFileName("lang.ini");
    // A number-like property in the text list, a font in the string-list list.
    res.SetStringProperties({"enabled"});
    res.SetStringsProperties({"font", "Caption"});
    res.SetActive(true);
    QVERIFY(form.btnOk->isEnabled());
    QCOMPARE(program.read("lang.ini"), QByteArray("[TfrmSmall]\r\nbtnOk_enabled=false\r\n"
                                                  "frmSmall_FontName=Tahoma\r\nfrmSmall_FontSize=9\r\n"
                                                  "frmSmall_FontCharset=0\r\nfrmSmall_enabled=\r\n"
                                                  "labName_enabled=\r\n"));
}

void TestFormLangRes::everySetterReapplies_data()
{
    // activeFirst says whether the resource is applied before the change. expected is the button
    // text afterwards: "Second" means a new apply happened, "First" that none did, "OK" that
    // nothing was ever applied.
    QTest::addColumn<bool>("activeFirst");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("expected");

    // Setting any of these, even to its current value, or editing one of the list objects in
    // place, triggers a new apply while the resource is active.
    const QStringList reapplying = {"LangFileName",
                                    "IgnoreEmptyString",
                                    "AutoCreateMode",
                                    "StringProperties",
                                    "StringsProperties",
                                    "IgnoreControls",
                                    "IgnoreFormCaption",
                                    "IncludeListViewItems",
                                    "IncludeListViewHead",
                                    "IncludeTreeViewItems",
                                    "Active",
                                    "StringProperties appended",
                                    "StringsProperties removed",
                                    "IgnoreControls appended",
                                    "StringProperties line replaced"};
    for (const QString &change : reapplying)
        QTest::newRow(qPrintable(change)) << true << change << "Second";
    // AddBracket is the only published setting whose setter does not re-apply.
    QTest::newRow("AddBracket") << true << "AddBracket"
                                << "First";
    // Switching off keeps the applied texts; it does not restore the design texts.
    QTest::newRow("Active off") << true << "Active off"
                                << "First";
    // While inactive, list edits and switch changes apply nothing; only setting Active does.
    QTest::newRow("inactive, list changed") << false << "StringProperties appended"
                                            << "OK";
    QTest::newRow("inactive, switch set") << false << "IgnoreFormCaption"
                                          << "OK";
    QTest::newRow("inactive, activated") << false << "Active"
                                         << "Second";
}

void TestFormLangRes::everySetterReapplies()
{
    QFETCH(bool, activeFirst);
    QFETCH(QString, change);
    QFETCH(QString, expected);

    ProgramFolder program;
    program.write("lang.ini", "[TfrmSmall]\r\nbtnOk_Caption=First\r\n");
    TfrmSmall form;
    TsmlFormLangRes res(&form);
    res.SetLangFileName("lang.ini");
    res.SetAutoCreateMode(false);
    if (activeFirst) {
        res.SetActive(true);
        QCOMPARE(form.btnOk->text(), "First");
    }
    // The file is rewritten after the first apply, so only a later apply can produce "Second".
    program.write("lang.ini", "[TfrmSmall]\r\nbtnOk_Caption=Second\r\n");

    // Each property is set to the value it already has.
    if (change == "StringProperties appended")
        res.StringProperties()->append("Hint");
    else if (change == "StringsProperties removed")
        res.StringsProperties()->removeAt(0);
    else if (change == "IgnoreControls appended")
        res.IgnoreControls()->append("nothing");
    else if (change == "StringProperties line replaced")
        res.StringProperties()->replace(0, "Caption");
    else if (change == "Active off")
        res.SetActive(false);
    else if (change == "LangFileName")
        QVERIFY(res.setProperty("LangFileName", "lang.ini"));
    else if (change == "Active")
        QVERIFY(res.setProperty("Active", true));
    else
        QVERIFY(res.setProperty(qPrintable(change), res.property(qPrintable(change))));
    QCOMPARE(form.btnOk->text(), expected);
}

// Adding a control to the ignore list re-applies the file. labName picks up "Nom", but btnOk keeps
// its earlier "Okay" rather than getting "Ja" or its design text "OK".
void TestFormLangRes::newlyIgnoredControlKeepsItsText()
{
    ProgramFolder program;
    program.write("lang.ini", "[TfrmSmall]\r\nbtnOk_Caption=Okay\r\nlabName_Caption=Naam\r\n");
    TfrmSmall form;
    TsmlFormLangRes res(&form);
    res.SetLangFileName("lang.ini");
    res.SetAutoCreateMode(false);
    res.SetActive(true);
    QCOMPARE(form.btnOk->text(), "Okay");

    program.write("lang.ini", "[TfrmSmall]\r\nbtnOk_Caption=Ja\r\nlabName_Caption=Nom\r\n");
    res.IgnoreControls()->append("btnOk");
    QCOMPARE(form.btnOk->text(), "Okay");
    QCOMPARE(form.labName->text(), "Nom");
}

// The second file's empty labName line leaves "Uno" in place, and nothing returns to the design
// texts when the file changes.
void TestFormLangRes::switchingFilesRevertsNothing()
{
    ProgramFolder program;
    program.write("one.ini", "[TfrmSmall]\r\nbtnOk_Caption=One\r\nlabName_Caption=Uno\r\n");
    program.write("two.ini", "[TfrmSmall]\r\nbtnOk_Caption=Two\r\nlabName_Caption=\r\n");
    TfrmSmall form;
    TsmlFormLangRes res(&form);
    res.SetAutoCreateMode(false);
    res.SetLangFileName("one.ini");
    res.SetActive(true);
    res.setProperty("LangFileName", "two.ini");
    QCOMPARE(form.btnOk->text(), "Two");
    QCOMPARE(form.labName->text(), "Uno");
    QCOMPARE(res.LangFileName(), "two.ini");
}

// Assigning a QStringList fills the resource's own StringList; the pointer does not change, and
// clearing the caller's list afterwards has no effect.
void TestFormLangRes::listPropertiesAreCopies()
{
    ProgramFolder program;
    program.write("lang.ini", "[TfrmSmall]\r\nbtnOk_Caption=Okay\r\n");
    TfrmSmall form;
    TsmlFormLangRes res(&form);
    StringList *own = res.IgnoreControls();
    QStringList lines{"btnOk"};
    res.setProperty("IgnoreControls", lines);
    lines.clear();
    QCOMPARE(res.IgnoreControls(), own);
    QCOMPARE(own->lines(), QStringList{"btnOk"});
    res.SetAutoCreateMode(false);
    res.SetLangFileName("lang.ini");
    res.SetActive(true);
    // btnOk was copied into the ignore list, so "Okay" is not applied.
    QCOMPARE(form.btnOk->text(), "OK");
}

// With a data module as owner, activating touches no file at all, even with auto-create on and
// every kind of property listed.
void TestFormLangRes::dataModuleOwnerChangesNothing()
{
    ProgramFolder program;
    DataModule module;
    module.setObjectName("dmMain");
    auto *child = named(new Label("Text"), "labChild");
    // The label is left without a parent, so the module owns nothing, and the label must be
    // deleted by hand at the end.
    child->setParent(nullptr);
    TsmlFormLangRes res(&module);
    Accesses accesses;
    res.SetLangFileName("lang.ini");
    res.SetStringProperties({"objectName"});
    res.SetIncludeTreeViewItems(true);
    res.SetActive(true);
    QCOMPARE(accesses.all().size(), 0);
    QCOMPARE(program.read("lang.ini"), QByteArray());
    delete child;
}

// A resource created on the frame reports it as its owner frame, reads the frame's font keys and
// its own label under the frame's class section, and reads no caption for the frame itself since
// IgnoreFormCaption is on.
void TestFormLangRes::frameOwnsItsControls()
{
    ProgramFolder program;
    TfrmWalk form;
    auto *formRes = new TsmlFormLangRes(&form);
    auto *frameRes = new TsmlFormLangRes(form.Frame1);
    QCOMPARE(frameRes->OwnerFrame(), form.Frame1);
    for (TsmlFormLangRes *res : {formRes, frameRes}) {
        res->SetLangFileName("lang.ini");
        res->SetStringsProperties({});
        res->SetIgnoreFormCaption(true);
    }
    Accesses accesses;
    frameRes->SetActive(true);
    QCOMPARE(accesses.reads(),
             QStringList({"Frame1_FontName", "Frame1_FontSize", "Frame1_FontCharset", "Label2_Caption"}));
    QCOMPARE(accesses.all().first().section, "TfraWalk");
    accesses.clear();
    formRes->SetActive(true);
    // The form's walk does not enter the frame: Label2 is left to the frame's resource, while the
    // form's own labels are read.
    QVERIFY(!accesses.reads().contains("Label2_Caption"));
    QVERIFY(accesses.reads().contains("Label1_Caption"));
    // The frame's resource applied first with auto-create on, so the file begins with its section.
    QVERIFY(program.read("lang.ini").startsWith("[TfraWalk]\r\nFrame1_FontName=Tahoma\r\n"));
}

void TestFormLangRes::secondResourceAppliesOnItsOwn()
{
    ProgramFolder program;
    program.write("one.ini", "[TfrmSmall]\r\nbtnOk_Caption=One\r\n");
    program.write("two.ini", "[TfrmSmall]\r\nlabName_Caption=Two\r\nbtnOk_Caption=Deux\r\n");
    TfrmSmall form;
    auto *first = named(new TsmlFormLangRes(&form), "smlFormLangRes1");
    auto *second = named(new TsmlFormLangRes(&form), "smlFormLangRes2");
    first->SetAutoCreateMode(false);
    second->SetAutoCreateMode(false);
    first->SetStringProperties({"Caption", "LangFileName"});
    first->SetLangFileName("one.ini");
    second->SetLangFileName("two.ini");
    second->SetIgnoreControls({"btnOk"});
    first->SetActive(true);
    QCOMPARE(form.btnOk->text(), "One");
    QCOMPARE(form.labName->text(), "Name");
    QCOMPARE(second->LangFileName(), "two.ini");
    second->SetActive(true);
    QCOMPARE(form.labName->text(), "Two");
    QCOMPARE(form.btnOk->text(), "One");
}

// Each row gives the file contents, the texts expected after the form resource applies, and the
// message text expected after the message resource applies.
void TestFormLangRes::optionsDialog_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("message");

    const QStringList designed = TfrmOptions().texts();
    QTest::newRow("no file") << QByteArray() << designed << "Information";
    // Empty values leave every design text in place, because the dialog turns IgnoreEmptyString
    // on.
    QTest::newRow("keys without values") << QByteArray("[TfrmOptions]\r\ntsGeneral_Caption=\r\nbtnOk_Caption=\r\n"
                                                       "strInfomation=\r\n")
                                         << designed << "Information";

    const QStringList translated = {
        "Chung",     "Tu dong chep", "Tu dong dan", "Ngon ngu",   "Chon ngon ngu :", "Ket noi", "May chu trung gian",
        "Dia chi :", "Cong :",       "Ten :",       "Mat khau :", "Khong",           "Tu nhap", "&Dong y",
        "Mac dinh"};
    const QStringList keys = {"tsGeneral",    "chkAutoCopy",     "chkAutoPaste",    "rgLang",  "labLang",
                              "tsConnection", "rgProxySettings", "labAddress",      "labPort", "labUserName",
                              "labPassword",  "rbNoProxy",       "rbManuallyProxy", "btnOk",   "btnDefault"};
    // These lines are never applied: the form caption is ignored, cmbLang items and PageControl1
    // tabs are not in the read table, and the edits have no keys in it. Only the font lines and
    // strInfomation are used.
    QByteArray file = "[TfrmOptions]\r\nfrmOptions_Caption=Tuy chon\r\nfrmOptions_FontName=Arial\r\n"
                      "frmOptions_FontSize=10\r\nfrmOptions_FontCharset=163\r\ncmbLang_Items[0]=Anh\r\n"
                      "edtPort_Caption=8080\r\nedtPort_Text=8080\r\nPageControl1_Tabs[0]=x\r\n"
                      "strInfomation=<Thong tin>\r\n";
    // One Caption line per key, in texts() order, so the expected list can be compared directly
    // after the apply.
    for (int i = 0; i < keys.size(); ++i)
        file += (keys.at(i) + "_Caption=" + translated.at(i) + "\r\n").toUtf8();
    // The message row expects the bracketed file value without its angle brackets.
    QTest::newRow("translated") << file << translated << "Thong tin";
}

void TestFormLangRes::optionsDialog()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, texts);
    QFETCH(QString, message);

    ProgramFolder program;
    program.write("English.ini", file);
    TfrmOptions form;
    auto *smlFormLangRes1 = named(new TsmlFormLangRes(&form), "smlFormLangRes1");

    // The dialog's settings, set by name in the order the component publishes them.
    const QList<QPair<QByteArray, QVariant>> settings = {{"LangFileName", QString("English.ini")},
                                                         {"IgnoreEmptyString", true},
                                                         {"AutoCreateMode", false},
                                                         {"AddBracket", false},
                                                         {"StringProperties", QStringList{"Caption"}},
                                                         {"StringsProperties", QStringList{"Tabs"}},
                                                         {"IgnoreControls", QStringList{"rbTransNo2"}},
                                                         {"IgnoreFormCaption", true},
                                                         {"IncludeListViewItems", false},
                                                         {"IncludeListViewHead", true},
                                                         {"IncludeTreeViewItems", false},
                                                         {"Active", true}};
    const QMetaObject *meta = smlFormLangRes1->metaObject();
    // The resource publishes exactly twelve properties beyond QObject's. The loop checks each
    // one's name and type in order and writes it, with Active last, so a single apply runs with
    // every setting in place.
    QCOMPARE(meta->propertyCount() - QObject::staticMetaObject.propertyCount(), settings.size());
    Accesses accesses;
    for (int i = 0; i < settings.size(); ++i) {
        const QMetaProperty property = meta->property(QObject::staticMetaObject.propertyCount() + i);
        QCOMPARE(QByteArray(property.name()), settings.at(i).first);
        QCOMPARE(property.metaType(), settings.at(i).second.metaType());
        QVERIFY(property.write(smlFormLangRes1, settings.at(i).second));
    }

    const QStringList table = {"frmOptions_FontName",     "frmOptions_FontSize", "frmOptions_FontCharset",
                               "tsGeneral_Caption",       "chkAutoCopy_Caption", "chkAutoPaste_Caption",
                               "rgLang_Caption",          "labLang_Caption",     "tsConnection_Caption",
                               "rgProxySettings_Caption", "labAddress_Caption",  "labPort_Caption",
                               "labUserName_Caption",     "labPassword_Caption", "rbNoProxy_Caption",
                               "rbManuallyProxy_Caption", "btnOk_Caption",       "btnDefault_Caption"};
    // The font keys come first, then one Caption key per translated control. There is no read for
    // the form caption, the combo items, the page control's tabs or the edits.
    QCOMPARE(accesses.reads(), table);
    // AutoCreateMode is off, so even missing keys cause no writes.
    QCOMPARE(accesses.writes(), QStringList());
    QCOMPARE(accesses.opens(), 1); // the file is read once for the whole apply
    for (const LangFileAccess &access : accesses.all()) {
        // Every access goes to the file in the program folder, under the dialog's class name as
        // section.
        QCOMPARE(access.path, program.path("English.ini"));
        QCOMPARE(access.section, "TfrmOptions");
    }
    QCOMPARE(form.texts(), texts);
    QCOMPARE(form.windowTitle(), "Options");
    QCOMPARE(form.cmbLang->itemText(0), "English");
    // Only the translated row changes texts, so it alone expects the file's font (Arial, 10,
    // charset 163); the other rows keep Tahoma, 9, 0.
    const bool translated = texts != TfrmOptions().texts();
    QCOMPARE(form.font().family(), translated ? "Arial" : "Tahoma");
    QCOMPARE(FontPointSize(form.font()), translated ? 10 : 9);
    QCOMPARE(FontCharset(&form), translated ? 163 : 0);

    // The message resource, made after it, with its own settings.
    auto *smlMsgLangRes1 = named(new TsmlMsgLangRes(&form), "smlMsgLangRes1");
    accesses.clear();
    smlMsgLangRes1->setProperty("LangFileName", "English.ini");
    smlMsgLangRes1->setProperty("IgnoreEmptyString", false);
    smlMsgLangRes1->setProperty("AutoCreateMode", false);
    smlMsgLangRes1->setProperty("AddBracket", false);
    // The message list starts with the design value "Information" under the key that the file's
    // strInfomation line supplies.
    smlMsgLangRes1->setProperty("MsgList", QStringList{"strInfomation=Information"});
    smlMsgLangRes1->setProperty("Active", true);
    // The message resource reads only its own key, none of the form's.
    QCOMPARE(accesses.reads(), QStringList{"strInfomation"});
    QCOMPARE(smlMsgLangRes1->MsgList()->value("strInfomation"), message);

    // A later apply, with the message resource among the components, reads the same.
    accesses.clear();
    // The message resource now sits among the form's components, but the apply reads the same
    // table, writes nothing and leaves the file byte for byte as it was.
    smlFormLangRes1->SetActive(true);
    QCOMPARE(accesses.reads(), table);
    QCOMPARE(accesses.writes(), QStringList());
    QCOMPARE(accesses.opens(), 1);
    QCOMPARE(program.read("English.ini"), file);
}

QTEST_MAIN(TestFormLangRes)
#include "tst_formlangres.moc"
