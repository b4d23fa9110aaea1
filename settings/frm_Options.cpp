/*
 * Builds the Options dialog in code as two tabs, General and Connection, with Default and OK
 * buttons, and ties it to the current language file through a form resource and a message language
 * resource. Each time it is shown, LoadOptions fills the controls from the Settings record.
 * Closing runs FormClose, which checks the manual proxy fields and writes every control to the
 * settings file through SaveOptions. Choosing a language saves at once and re-applies the dialog's
 * texts, after which alignLabels keeps the right-aligned captions against their fields. The flags
 * m_closingByOk and m_saveFailed let a close after a failed save tell OK from the close box.
 */
#include "settings/frm_Options.h"

#include "lang/SMLFormLangRes.h"
#include "lang/SMLMsgLangRes.h"
#include "platform/Controls.h"
#include "platform/ErrorDisplay.h"
#include "platform/IniFile.h"
#include "settings/InterfaceLanguage.h"
#include "settings/Params.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsTexts.h"
#include "settings/untIni.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QPalette>

#include <utility>

namespace {

// Sized to its text here; alignLabels resizes it again whenever a language file changes the text.
Label *autoLabel(QWidget *parent, const char *name, const QString &text, int left, int top)
{
    auto *label = new Label(text, parent);
    label->setObjectName(QLatin1String(name));
    label->move(left, top);
    label->adjustSize();
    return label;
}

QLineEdit *edit(QWidget *parent, const char *name, const QRect &bounds)
{
    auto *line = new Edit(parent);
    line->setObjectName(QLatin1String(name));
    line->setGeometry(bounds);
    // The settings file gives back at most this much of a value (the quotes
    // SaveOptions may add around it are not counted), so an edit takes no more
    // than what reads back: nothing typed is cut off unseen.
    line->setMaxLength(IniFile::MaxValueLength);
    return line;
}

// Control must take a caption and a parent in its constructor, as the CheckBox, RadioButton,
// GroupBox and Button used here do.
template <typename Control>
Control *control(QWidget *parent, const char *name, const QString &caption, const QRect &bounds)
{
    auto *widget = new Control(caption, parent);
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(bounds);
    return widget;
}

} // namespace

// Made with no parent, so the dialog is a window of its own; centreOn only sets its position.
TfrmOptions::TfrmOptions(QWidget *centreOn)
    : TfrmRoot(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                            | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(Text(SettingsText::OptionsTitle));
    setFixedClientSize(457, 329);
    if (centreOn)
        placeAtCentreOf(centreOn);

    PageControl1 = new PageControl(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setGeometry(8, 14, 438, 272);
    PageControl1->setAccessibleName(QStringLiteral("Option pages"));

    tsGeneral = new TabSheet(QStringLiteral("General"));
    tsGeneral->setObjectName(QStringLiteral("tsGeneral"));
    PageControl1->addSheet(tsGeneral);
    chkAutoPaste = control<CheckBox>(
        tsGeneral, "chkAutoPaste", QStringLiteral("Auto paste from clipboard in source language."), {10, 12, 407, 17});
    chkAutoCopy = control<CheckBox>(tsGeneral, "chkAutoCopy",
                                    QStringLiteral("Auto copy to clipboard in target language."), {10, 35, 407, 17});
    chkAutoDirection = control<CheckBox>(tsGeneral, "chkAutoDirection",
                                         QStringLiteral("Choose the direction from the text"), {10, 58, 407, 17});
    chkResizable =
        control<CheckBox>(tsGeneral, "chkResizable", QStringLiteral("Let the window be resized"), {10, 81, 407, 17});
    chkHistory = control<CheckBox>(tsGeneral, "chkHistory", QStringLiteral("Keep a history of translations"),
                                   {10, 104, 407, 17});
    chkDictionary =
        control<CheckBox>(tsGeneral, "chkDictionary",
                          QStringLiteral("Show dictionary entries for words and short phrases"), {10, 127, 407, 17});
    // The language group below the check boxes; its caption is spelled right.
    rgLang = control<GroupBox>(tsGeneral, "rgLang", QStringLiteral("Interface language setting"), {10, 152, 407, 55});
    labLang = autoLabel(rgLang, "labLang", QStringLiteral("Please select a default Language :"), 12, 27);
    cmbLang = new ComboBox(rgLang);
    cmbLang->setObjectName(QStringLiteral("cmbLang"));
    cmbLang->setGeometry(253, 23, 136, 22);
    cmbLang->setEditable(false);
    for (const InterfaceLanguage::Entry &language : InterfaceLanguage::Available())
        cmbLang->addItem(language.name);

    tsConnection = new TabSheet(QStringLiteral("Connection"));
    tsConnection->setObjectName(QStringLiteral("tsConnection"));
    PageControl1->addSheet(tsConnection);
    rgProxySettings =
        control<GroupBox>(tsConnection, "rgProxySettings", QStringLiteral("Proxy Settings"), {10, 7, 407, 178});
    rbNoProxy = control<RadioButton>(rgProxySettings, "rbNoProxy", QStringLiteral("No Proxy (direct connection)"),
                                     {29, 32, 218, 17});
    rbNoProxy->setChecked(true);
    rbManuallyProxy = control<RadioButton>(rgProxySettings, "rbManuallyProxy",
                                           QStringLiteral("Manually enter proxy settings"), {29, 68, 218, 17});
    labAddress = autoLabel(rgProxySettings, "labAddress", QStringLiteral("Address :"), 28, 103);
    edtAddress = edit(rgProxySettings, "edtAddress", {85, 100, 121, 22});
    labPort = autoLabel(rgProxySettings, "labPort", QStringLiteral("Port :"), 240, 103);
    edtPort = edit(rgProxySettings, "edtPort", {277, 100, 121, 22});
    labUserName = autoLabel(rgProxySettings, "labUserName", QStringLiteral("User name :"), 13, 140);
    edtUserName = edit(rgProxySettings, "edtUserName", {85, 136, 121, 22});
    labPassword = autoLabel(rgProxySettings, "labPassword", QStringLiteral("Password :"), 212, 140);
    edtPassword = edit(rgProxySettings, "edtPassword", {277, 136, 121, 22});
    edtPassword->setEchoMode(QLineEdit::Password);
    // Each field is named for a screen reader, and its caption labels it.
    const std::pair<QLineEdit *, const char *> proxyNames[] = {
        {edtAddress, "Proxy address"},
        {edtPort, "Proxy port"},
        {edtUserName, "Proxy user name"},
        {edtPassword, "Proxy password"},
    };
    for (const auto &[field, name] : proxyNames)
        field->setAccessibleName(QString::fromLatin1(name));
    labAddress->setBuddy(edtAddress);
    labPort->setBuddy(edtPort);
    labUserName->setBuddy(edtUserName);
    labPassword->setBuddy(edtPassword);
    cmbLang->setAccessibleName(QStringLiteral("Interface language"));
    labLang->setBuddy(cmbLang);
    // The right edges are measured from the captions as built. If a translated Address caption
    // comes out 10 pixels wider, alignLabels moves it 10 pixels left, so its right edge stays put
    // and it does not run into edtAddress at x 85. Port and Password keep their left edges
    // instead.
    m_addressRight = labAddress->x() + labAddress->width();
    m_userNameRight = labUserName->x() + labUserName->width();

    btnDefault = control<Button>(this, "btnDefault", QStringLiteral("Default"), {12, 292, 75, 25});
    btnOk = control<Button>(this, "btnOk", QStringLiteral("&OK"), {365, 292, 75, 25});
    // Neither button turns into the default button when it gets the focus.
    btnDefault->setAutoDefault(false);
    btnOk->setAutoDefault(false);
    btnDefault->setAccessibleDescription(QStringLiteral("Puts back the default options"));

    // Tab moves from the pages to Default and then OK; the pairs below set the order among each
    // page's own controls.
    setTabOrder(PageControl1, btnDefault);
    setTabOrder(btnDefault, btnOk);
    setTabOrder(chkAutoPaste, chkAutoCopy);
    setTabOrder(chkAutoCopy, chkAutoDirection);
    setTabOrder(chkAutoDirection, chkResizable);
    setTabOrder(chkResizable, chkHistory);
    setTabOrder(chkHistory, chkDictionary);
    setTabOrder(rbNoProxy, rbManuallyProxy);
    setTabOrder(rbManuallyProxy, edtAddress);
    setTabOrder(edtAddress, edtPort);
    setTabOrder(edtPort, edtUserName);
    setTabOrder(edtUserName, edtPassword);

    // Checking a radio button, by the user or from code, runs its click handler.
    for (RadioButton *button : {rbNoProxy, rbManuallyProxy}) {
        // Switching from one button to the other emits toggled on both, false on the one left and
        // true on the one chosen, so testing checked runs the handler once per switch.
        connect(button, &QRadioButton::toggled, this, [this](bool checked) {
            if (checked)
                rbNoProxyClick();
        });
    }
    connect(btnDefault, &QPushButton::clicked, this, ErrorDisplay::guarded([this] { btnDefaultClick(); }));
    // m_closingByOk is true only while setModalResult runs, so FormClose, when reached from inside
    // that call, can tell an OK close from the close box.
    connect(btnOk, &QPushButton::clicked, this, [this] {
        m_closingByOk = true;
        setModalResult(mrOk);
        m_closingByOk = false;
    });
    // The user's choice of a language (not a selection made by code).
    connect(cmbLang, &QComboBox::activated, this, ErrorDisplay::guarded([this] { cmbLangChange(); }));

    // The dialog's texts come from the language file from the start; the form
    // resource applies once its settings are in place, before the message
    // resource exists.
    m_designTexts = InterfaceLanguage::DesignTexts(this, InterfaceLanguage::TextProperties());
    // IgnoreFormCaption leaves the window title to Text(SettingsText::OptionsTitle), which
    // ApplyLangFile sets again after a language change.
    smlFormLangRes1 = new TsmlFormLangRes(this);
    smlFormLangRes1->setObjectName(QStringLiteral("smlFormLangRes1"));
    smlFormLangRes1->setProperty("LangFileName", CurrentLangFileName);
    smlFormLangRes1->setProperty("IgnoreEmptyString", true);
    smlFormLangRes1->setProperty("AutoCreateMode", false);
    smlFormLangRes1->setProperty("AddBracket", false);
    smlFormLangRes1->setProperty("StringProperties", InterfaceLanguage::TextProperties());
    smlFormLangRes1->setProperty("StringsProperties", QStringList{QStringLiteral("Tabs")});
    smlFormLangRes1->setProperty("IgnoreControls", QStringList{QStringLiteral("rbTransNo2")});
    smlFormLangRes1->setProperty("IgnoreFormCaption", true);
    smlFormLangRes1->setProperty("IncludeListViewItems", false);
    smlFormLangRes1->setProperty("IncludeListViewHead", true);
    smlFormLangRes1->setProperty("IncludeTreeViewItems", false);
    smlFormLangRes1->setProperty("Active", true);

    smlMsgLangRes1 = new TsmlMsgLangRes(this);
    smlMsgLangRes1->setObjectName(QStringLiteral("smlMsgLangRes1"));
    smlMsgLangRes1->setProperty("LangFileName", CurrentLangFileName);
    smlMsgLangRes1->setProperty("IgnoreEmptyString", false);
    smlMsgLangRes1->setProperty("AutoCreateMode", false);
    smlMsgLangRes1->setProperty("AddBracket", false);
    smlMsgLangRes1->setProperty("MsgList", QStringList{QStringLiteral("strInfomation=Information")});
    smlMsgLangRes1->setProperty("Active", true);

    // FormCreate comes after both resources, so the labels are aligned to the texts those
    // resources set.
    FormCreate();
}

TfrmOptions::~TfrmOptions() = default;

void TfrmOptions::FormCreate()
{
    TfrmRoot::FormCreate();
    // A new dialog opens on the General page.
    PageControl1->setCurrentIndex(0);
    followTexts();
}

void TfrmOptions::followTexts()
{
    alignLabels();
    // The drop-down list is named as its box is, in the same language.
    cmbLang->view()->setAccessibleName(cmbLang->accessibleName());
}

void TfrmOptions::alignLabels()
{
    // All five captions are refitted to their current texts; only Address and User name are then
    // moved back so their right edges match the measured ones.
    for (Label *label : {labLang, labAddress, labPort, labUserName, labPassword})
        label->adjustSize();
    labAddress->move(m_addressRight - labAddress->width(), labAddress->y());
    labUserName->move(m_userNameRight - labUserName->width(), labUserName->y());
}

void TfrmOptions::showEvent(QShowEvent *event)
{
    // Each show, including one after the dialog was hidden, reloads the controls from Settings.
    TfrmRoot::showEvent(event);
    FormShow();
}

void TfrmOptions::FormShow()
{
    LoadOptions();
}

void TfrmOptions::LoadOptions()
{
    chkAutoPaste->setChecked(Settings.AutoPaste);
    chkAutoCopy->setChecked(Settings.AutoCopy);
    chkAutoDirection->setChecked(Settings.AutoDirection);
    chkResizable->setChecked(Settings.Resizable);
    chkHistory->setChecked(Settings.KeepHistory);
    chkDictionary->setChecked(Settings.Dictionary);
    // With no choice stored nothing is selected, and saving keeps it so: the
    // interface goes on following the desktop's language.
    cmbLang->setCurrentIndex(cmbLang->findText(Settings.DisplayLanguage, Qt::MatchExactly));
    // The proxy fields show what is stored whichever way the user connects;
    // with "No Proxy" they are only read-only, so opening and closing the
    // dialog never loses a stored proxy.
    if (Settings.NoProxy) {
        rbNoProxy->setChecked(true);
        rbManuallyProxy->setChecked(false);
    } else {
        rbNoProxy->setChecked(false);
        rbManuallyProxy->setChecked(true);
    }
    edtAddress->setText(Settings.Address);
    edtPort->setText(Settings.Port);
    edtUserName->setText(Settings.UserName);
    edtPassword->setText(Settings.Password);
    // Called directly because setChecked emits toggled only when the state changes. With No Proxy
    // already checked from the constructor, the connected handler would not run and the fields
    // would stay editable.
    rbNoProxyClick();
}

void TfrmOptions::rbNoProxyClick()
{
    // The fields are made read-only, not disabled, and their background is painted in the
    // application's Button colour so they look inactive; editable ones get the Base colour back.
    auto setEditable = [this](bool editable) {
        for (QLineEdit *line : {edtAddress, edtPort, edtUserName, edtPassword}) {
            line->setReadOnly(!editable);
            QPalette palette = line->palette();
            palette.setColor(QPalette::Base,
                             QApplication::palette().color(editable ? QPalette::Base : QPalette::Button));
            line->setPalette(palette);
        }
    };
    // With neither button checked, the fields keep their current state.
    if (rbNoProxy->isChecked())
        setEditable(false);
    if (rbManuallyProxy->isChecked())
        setEditable(true);
}

// Resets only the check boxes, the language and the connection choice; the proxy fields keep their
// text and become read-only through the toggled handler. Nothing is saved until the dialog closes.
// A built-in name missing from the list leaves the box empty.
void TfrmOptions::btnDefaultClick()
{
    chkAutoPaste->setChecked(false);
    chkAutoCopy->setChecked(false);
    chkAutoDirection->setChecked(false);
    chkResizable->setChecked(false);
    chkHistory->setChecked(true);
    chkDictionary->setChecked(false);
    cmbLang->setCurrentIndex(cmbLang->findText(QLatin1String(InterfaceLanguage::BuiltInName), Qt::MatchExactly));
    rbNoProxy->setChecked(true);
    rbManuallyProxy->setChecked(false);
}

// With Manually chosen, the address and then the port must be filled: the first empty one is shown
// on the Connection page with the focus, and allow is set false. An exception from SaveOptions
// still reaches the caller, with m_saveFailed set first so that the close box can leave next time.
void TfrmOptions::FormClose(bool &allow)
{
    // After a failed save, the close box leaves without saving: the user's
    // way out when the settings file cannot be written.
    if (m_saveFailed && !m_closingByOk)
        return;
    if (rbManuallyProxy->isChecked()) {
        for (QLineEdit *required : {edtAddress, edtPort}) {
            if (required->text().isEmpty()) {
                PageControl1->setCurrentIndex(1);
                required->setFocus();
                allow = false;
                return;
            }
        }
    }
    try {
        SaveOptions();
    } catch (...) {
        m_saveFailed = true;
        throw;
    }
}

// Each Ini call opens and writes the file on its own. A failure partway through therefore leaves
// the keys written before it saved and the rest as they were. The Settings record itself is not
// touched.
void TfrmOptions::SaveOptions()
{
    const QString &file = SettingsFileName;
    const QString general = SettingsSection::General;
    const QString connection = SettingsSection::Connection;
    IniWriteInteger(file, general, SettingsKey::Translator, 0);
    IniWriteBool(file, general, SettingsKey::AutoPaste, chkAutoPaste->isChecked());
    IniWriteBool(file, general, SettingsKey::AutoCopy, chkAutoCopy->isChecked());
    // Strings go in quotes where reading would otherwise change them, so that
    // a password with blanks or quotes at its ends reads back as typed; a
    // password leaves the file readable by its owner only.
    IniWriteExactString(file, general, SettingsKey::DisplayLanguage, cmbLang->currentText());
    IniWriteBool(file, connection, SettingsKey::NoProxy, rbNoProxy->isChecked());
    IniWriteExactString(file, connection, SettingsKey::Address, edtAddress->text());
    IniWriteExactString(file, connection, SettingsKey::Port, edtPort->text());
    IniWriteExactString(file, connection, SettingsKey::UserName, edtUserName->text());
    // Only the password goes through IniWriteSecretString, so the file is narrowed to its owner
    // once a non-empty password is saved.
    IniWriteSecretString(file, connection, SettingsKey::Password, edtPassword->text());
    IniWriteBool(file, general, SettingsKey::AutoDirection, chkAutoDirection->isChecked());
    IniWriteBool(file, general, SettingsKey::Resizable, chkResizable->isChecked());
    IniWriteBool(file, general, SettingsKey::Dictionary, chkDictionary->isChecked());
    // Switching the history off keeps what it holds.
    IniWriteBool(file, SettingsSection::History, SettingsKey::Keep, chkHistory->isChecked());
}

// A temporary message resource with AutoCreateMode on, unlike smlMsgLangRes1, is pointed at the
// given file and made active; it is destroyed when the method returns.
void TfrmOptions::WriteLanguageEntries(const QString &langFileName)
{
    InterfaceLanguage::WriteEntries(m_designTexts, smlFormLangRes1, langFileName);
    TsmlMsgLangRes messages(this);
    messages.setProperty("LangFileName", langFileName);
    messages.setProperty("AutoCreateMode", true);
    messages.setProperty("MsgList", QStringList{QStringLiteral("strInfomation=Information")});
    messages.setProperty("Active", true);
}

// Saves every control's value, not only the language, before applying it; if saving throws, the
// language is not applied.
void TfrmOptions::cmbLangChange()
{
    SaveOptions();
    ApplyLangFile();
}

void TfrmOptions::ApplyLangFile()
{
    // The dialog in the language chosen at once; the main window follows
    // when the dialog closes.
    CurrentLangFileName = InterfaceLanguage::FileNameFor(cmbLang->currentText());
    // The texts as built are put back before the new file is loaded, so a text the file lacks
    // shows as built rather than staying in the previous language.
    m_designTexts.restore();
    InterfaceLanguage::LoadTexts(CurrentLangFileName);
    setWindowTitle(Text(SettingsText::OptionsTitle));
    smlFormLangRes1->setProperty("LangFileName", CurrentLangFileName);
    smlMsgLangRes1->setProperty("LangFileName", CurrentLangFileName);
    // New texts change caption widths, so the labels are realigned and the list renamed.
    followTexts();
}
