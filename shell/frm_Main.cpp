#include "shell/frm_Main.h"

#include "history/HistoryStore.h"
#include "lang/SMLFormLangRes.h"
#include "lang/SMLLangRes.h"
#include "panes/Documents.h"
#include "panes/LinkTests.h"
#include "panes/PaneWriter.h"
#include "panes/Panes.h"
#include "panes/RichStyle.h"
#include "platform/AppError.h"
#include "platform/Application.h"
#include "platform/ClipboardAnswer.h"
#include "platform/Colours.h"
#include "platform/Components.h"
#include "platform/Controls.h"
#include "platform/ErrorDisplay.h"
#include "platform/FileDialog.h"
#include "platform/IniFile.h"
#include "platform/PlatformTexts.h"
#include "platform/Printing.h"
#include "platform/Shell.h"
#include "platform/Speech.h"
#include "settings/HelpLinks.h"
#include "settings/InterfaceLanguage.h"
#include "settings/Params.h"
#include "settings/SettingsKeys.h"
#include "settings/frm_About.h"
#include "settings/frm_Options.h"
#include "settings/untIni.h"
#include "shell/DictionaryView.h"
#include "shell/InterfaceTexts.h"
#include "shell/ProxySettings.h"
#include "shell/ShellTexts.h"
#include "shell/WindowPlace.h"
#include "shell/frm_History.h"
#include "shell/untCommon.h"
#include "translate/TextLanguage.h"
#include "translate/TranslationJob.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace {

// Whether the desktop names an icon theme. Without one, Qt looks pictures up
// in its fallback theme (hicolor), which holds the applications' own icons
// and none of the buttons' (and looking there reads hundreds of folders).
bool DesktopIconTheme()
{
    const QString theme = QIcon::themeName();
    return !theme.isEmpty() && theme != QIcon::fallbackThemeName();
}

const QColor Maroon(128, 0, 0);
const QColor Navy(0, 0, 128);

QLabel *captionLabel(QWidget *parent, const char *name, const QString &text, int left, int top)
{
    auto *label = new Label(text, parent);
    label->setObjectName(QLatin1String(name));
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->move(left, top);
    label->adjustSize();
    return label;
}

int rightEdge(const QWidget *widget)
{
    return widget->x() + widget->width();
}

void setTextColour(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

// Whether a key press types text: a printable character, without Ctrl, Alt or
// Meta (those are commands).
bool typesText(const QKeyEvent &key)
{
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = key.text();
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); });
}

// The picture that plays while a translation runs. It stays in place, empty,
// between translations; a screen reader then skips it (the accessibility
// tree shows it as hidden) and finds it, named, while it plays.
class LoadingImage : public QLabel
{
public:
    explicit LoadingImage(QWidget *parent) : QLabel(parent)
    {
        [[maybe_unused]] static const bool installed = installFactory();
    }

private:
    class Accessible : public QAccessibleWidget
    {
    public:
        explicit Accessible(QWidget *image) : QAccessibleWidget(image, QAccessible::Animation) {}
        QAccessible::State state() const override
        {
            QAccessible::State state = QAccessibleWidget::state();
            if (!qobject_cast<const QLabel *>(widget())->movie())
                state.invisible = true;
            return state;
        }
    };

    static bool installFactory()
    {
        QAccessible::installFactory(&accessibleOf);
        return true;
    }

    static QAccessibleInterface *accessibleOf(const QString &, QObject *object)
    {
        auto *image = dynamic_cast<LoadingImage *>(object);
        return image ? new Accessible(image) : nullptr;
    }
};

// Tells a screen reader that the loading picture started or stopped playing.
void loadingImageChanged(QLabel *image)
{
    QAccessible::State changed;
    changed.invisible = true;
    QAccessibleStateChangeEvent event(image, changed);
    QAccessible::updateAccessibility(&event);
}

} // namespace

TfrmMain::TfrmMain(QWidget *parent)
    : TfrmRoot(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                           | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_job(std::make_unique<TranslationJob>(this, m_http.connection()))
{
    setObjectName(QStringLiteral("frmMain"));
    setFixedClientSize(BaseClientWidth, BaseClientHeight);
    m_style = new TRVStyle(this);

    // The controls in their keyboard order, then what they do.
    createPanes();
    createDirection();
    createCommandButtons();
    createPaneButtons();
    createNotices();
    createMenus();
    createFileDialogs();
    createShortcuts();
    arrangeTabOrder();
    connectCommands();
    applyTextColours();
    anchorControls();

    // The texts come from the language file chosen; those it lacks stay as
    // built in (the resource applies only when the window's language is set).
    smlFormLangRes1 = InterfaceLanguage::NewFormResource(this);
    // The direction's languages are named by code.
    smlFormLangRes1->setProperty("IgnoreControls",
                                 QStringList{QStringLiteral("labFromLang"), QStringLiteral("labToLang")});
    InterfaceLanguage::SetTextsLoader([](const QString &name) { InterfaceTexts::Load(name); });
    m_designTexts = InterfaceLanguage::DesignTexts(this, InterfaceLanguage::TextProperties());

    FormCreate();
}

// A translation under way ends with the run: nothing reaches this window any
// more and the worker is gone before the window is.
TfrmMain::~TfrmMain()
{
    // The History window goes before the store it reads; the store writes
    // what is queued before it closes.
    delete m_historyWindow;
}

void TfrmMain::createPanes()
{
    labFrom = captionLabel(this, "labFrom", QStringLiteral("Translate from :"), 9, 27);
    labFromLang = captionLabel(this, "labFromLang", QStringLiteral("English"), 0, 27);

    E1 = new TRichViewEdit(this);
    E1->setObjectName(QStringLiteral("E1"));
    E1->setGeometry(8, 45, 478, 178);
    E1->setTag(0);
    E1->setTabChangesFocus(true);
    E1->setAccessibleName(QStringLiteral("Text to translate"));
    E1->setAccessibleDescription(
        QStringLiteral("Type or paste the text here; Ctrl+Return translates it, Ctrl+Shift+Space speaks it"));

    labTo = captionLabel(this, "labTo", QStringLiteral("Translate into :"), 9, 231);
    labToLang = captionLabel(this, "labToLang", QStringLiteral("Vietnamese"), 0, 231);

    ImgLoad = new LoadingImage(this);
    ImgLoad->setObjectName(QStringLiteral("ImgLoad"));
    ImgLoad->setGeometry(0, 230, 44, 16);
    ImgLoad->setAlignment(Qt::AlignCenter);
    ImgLoad->setAccessibleName(QStringLiteral("Translating"));

    E2 = new TRichView(this);
    E2->setObjectName(QStringLiteral("E2"));
    E2->setGeometry(8, 249, 478, 178);
    E2->setTag(1);
    E2->setTabChangesFocus(true);
    E2->setAccessibleName(QStringLiteral("Translation"));
    E2->setAccessibleDescription(QStringLiteral("The translation of the text, read-only; Ctrl+Shift+Space speaks it"));

    // The captions label their panes for a screen reader.
    labFrom->setBuddy(E1);
    labFromLang->setBuddy(E1);
    labTo->setBuddy(E2);
    labToLang->setBuddy(E2);

    m_style->attach(E1);
    m_style->attach(E2);
}

void TfrmMain::createDirection()
{
    rgDirection = new GroupBox(QStringLiteral("Translation Direction"), this);
    rgDirection->setObjectName(QStringLiteral("rgDirection"));
    rgDirection->setGeometry(12, 434, 475, 48);
    rgDirection->setAccessibleName(QStringLiteral("Translation direction"));
    rbEngToChn = new QRadioButton(rgDirection);
    rbEngToChn->setObjectName(QStringLiteral("rbEngToChn"));
    rbEngToChn->setGeometry(27, 20, 203, 17);
    rbEngToChn->setChecked(true);
    rbEngToChn->setAccessibleName(QStringLiteral("Translate English to Vietnamese"));
    rbChnToEng = new QRadioButton(rgDirection);
    rbChnToEng->setObjectName(QStringLiteral("rbChnToEng"));
    rbChnToEng->setGeometry(251, 20, 203, 17);
    rbChnToEng->setAccessibleName(QStringLiteral("Translate Vietnamese to English"));
}

void TfrmMain::createCommandButtons()
{
    btnHelp = new Button(glyph("help", "help-browser"), QStringLiteral("&Help"), this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    btnHelp->setGeometry(13, 489, 88, 25);
    btnTrans = new Button(glyph("translate", nullptr), QStringLiteral("&Translate"), this);
    btnTrans->setObjectName(QStringLiteral("btnTrans"));
    btnTrans->setGeometry(373, 489, 113, 25);
    btnTrans->setDefault(true);
    setDefaultButton(btnTrans);
}

void TfrmMain::createPaneButtons()
{
    // The column at the right edge, top to bottom; each button acts on the
    // pane of its Tag.
    struct Button
    {
        const char *name, *icon, *themeIcon, *hint;
        // What a screen reader calls the button, which shows only a picture:
        // the command and the pane it acts on.
        const char *accessibleName;
        int tag, top, iconWidth;
        void (*click)(TfrmMain &, int tag);
    };
    static const Button buttons[] = {
        {"btnOpen", "open", "document-open", "Open", "Open a file into the text to translate", 0, 62, 16,
         [](TfrmMain &w, int) { w.btnOpenClick(); }},
        {"btnClear", "clear", "edit-clear", "Clear", "Clear the text to translate", 0, 92, 16,
         [](TfrmMain &w, int t) { w.btnClearClick(t); }},
        {"btnSave", "save", "document-save", "Save", "Save the text to translate", 0, 122, 16,
         [](TfrmMain &w, int t) { w.btnSaveClick(t); }},
        {"btnCopy", "copy", "edit-copy", "Copy To Clipboard", "Copy the text to translate", 0, 152, 16,
         [](TfrmMain &w, int t) { w.btnCopyClick(t); }},
        {"btnPaste", "paste", "edit-paste", "Paste From Clipboard", "Paste into the text to translate", 0, 182, 16,
         [](TfrmMain &w, int t) { w.btnPasteClick(t); }},
        {"btnSwap", "swap", nullptr, "Swap", "Swap the text to translate and the translation", 0, 225, 14,
         [](TfrmMain &w, int) { w.btnSwapClick(); }},
        {"btnClear2", "clear", "edit-clear", "Clear", "Clear the translation", 1, 270, 16,
         [](TfrmMain &w, int t) { w.btnClearClick(t); }},
        {"btnSave2", "save", "document-save", "Save", "Save the translation", 1, 300, 16,
         [](TfrmMain &w, int t) { w.btnSaveClick(t); }},
        {"btnCopy2", "copy", "edit-copy", "Copy To Clipboard", "Copy the translation", 1, 330, 16,
         [](TfrmMain &w, int t) { w.btnCopyClick(t); }},
        {"btnPaste2", "paste", "edit-paste", "Paste From Clipboard", "Paste into the translation", 1, 360, 16,
         [](TfrmMain &w, int t) { w.btnPasteClick(t); }},
        {"btnPrint", "print", "document-print", "Print", "Print the translation", 0, 390, 16,
         [](TfrmMain &w, int) { w.btnPrintClick(); }},
    };
    for (const Button &entry : buttons) {
        SpeedButton *button =
            speedButton(entry.name, entry.icon, entry.themeIcon, QString::fromLatin1(entry.hint), entry.tag, entry.top);
        button->setIconSize(QSize(entry.iconWidth, 16));
        button->setAccessibleName(QString::fromLatin1(entry.accessibleName));
        connect(button, &QToolButton::clicked, this, ErrorDisplay::guarded([this, button, click = entry.click] {
                    click(*this, button->property("Tag").toInt());
                }));
    }
}

void TfrmMain::createNotices()
{
    lbl1 = new Label(QStringLiteral("Free Get Morvane Translator Pro Full Version Now !"), this);
    lbl1->setObjectName(QStringLiteral("lbl1"));
    lbl1->setToolTip(QStringLiteral("Quick translation your content between 72 international languages."));
    lbl1->setCursor(Qt::PointingHandCursor);
    QFont font = lbl1->font();
    font.setUnderline(true);
    lbl1->setFont(font);
    lbl1->move(248, 8);
    lbl1->adjustSize();
    lbl1->installEventFilter(this); // a click opens the product page
    lbl1->setAccessibleName(QStringLiteral("Get Morvane Translator Pro"));
    lbl1->setAccessibleDescription(QStringLiteral("Link: opens the product's web page in the browser"));

    Bar = new QStatusBar(this);
    Bar->setObjectName(QStringLiteral("Bar"));
    Bar->setSizeGripEnabled(false);
    Bar->setGeometry(0, height() - 22, width(), 22);
    Bar->setAccessibleName(QStringLiteral("Status bar"));
    auto *notice = new QLabel(CopyrightNotice(), Bar);
    notice->setObjectName(QStringLiteral("labNotice"));
    notice->setAccessibleDescription(QStringLiteral("Copyright notice"));
    notice->setMinimumWidth(50);
    notice->setContentsMargins(4, 0, 0, 0);
    Bar->addWidget(notice, 1);
}

QAction *TfrmMain::menuItem(PopupMenu *menu, const char *name, const QIcon &icon, const Wording &text,
                            const std::function<void()> &click)
{
    QAction *item = menu->addAction(icon, Text(text));
    m_menuTexts.append({item, &text});
    item->setObjectName(QLatin1String(name));
    connect(item, &QAction::triggered, this, ErrorDisplay::guarded(click));
    return item;
}

void TfrmMain::createMenus()
{
    // The panes' context menu; it acts on the pane it was opened on.
    pmTrans = new PopupMenu(this);
    pmTrans->setObjectName(QStringLiteral("pmTrans"));
    const auto popupPane = [this] { return pmTrans->tag() == 0 ? 0 : 1; };
    menuItem(pmTrans, "Cut1", QIcon(), ShellText::Cut, [this] { Cut1Click(); });
    menuItem(pmTrans, "Copy1", QIcon(), ShellText::Copy, [=, this] { btnCopyClick(popupPane()); });
    menuItem(pmTrans, "Paste1", QIcon(), ShellText::Paste, [=, this] { btnPasteClick(popupPane()); });
    pmTrans->addSeparator()->setObjectName(QStringLiteral("N6"));
    menuItem(pmTrans, "Clear1", QIcon(), ShellText::Clear, [=, this] { btnClearClick(popupPane()); });
    pmTrans->addSeparator()->setObjectName(QStringLiteral("N7"));
    m_speakItem = menuItem(pmTrans, "Speak1", QIcon(), ShellText::Speak, [=, this] { speakPane(popupPane()); });
    // The key shows beside the item; the panes' own shortcuts press it.
    m_speakItem->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Space));
    m_speakItem->setShortcutContext(Qt::WidgetShortcut);

    pmHelp = new PopupMenu(this);
    pmHelp->setObjectName(QStringLiteral("pmHelp"));
    menuItem(pmHelp, "miOptions", glyph("options", nullptr), ShellText::Options, [this] { miOptionsClick(); });
    QAction *history =
        menuItem(pmHelp, "miHistory", glyph("history", nullptr), ShellText::History, [this] { miHistoryClick(); });
    history->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    history->setShortcutContext(Qt::WindowShortcut);
    addAction(history); // Ctrl+H works while the menu is closed
    pmHelp->addSeparator()->setObjectName(QStringLiteral("N3"));
    menuItem(pmHelp, "miTry", glyph("about", nullptr), ShellText::Try, [this] { miTryClick(); });
    pmHelp->addSeparator()->setObjectName(QStringLiteral("N2"));
    menuItem(pmHelp, "miWebSite", glyph("web", nullptr), ShellText::VisitHome, [this] { miWebSiteClick(); });
    menuItem(pmHelp, "miContactUs", glyph("mail", nullptr), ShellText::ContactUs, [this] { miContactUsClick(); });
    pmHelp->addSeparator()->setObjectName(QStringLiteral("N1"));
    menuItem(pmHelp, "miAbout", glyph("about", nullptr), ShellText::About, [this] { miAboutClick(); });
}

void TfrmMain::createFileDialogs()
{
    // Text files of other names (notes.md, a log) are opened through "All files".
    // Open and Save open in the folder either of them last used.
    const FileDialog::Folder folder = std::make_shared<QString>();
    dgOpen = std::make_unique<FileDialog>(FileDialog::Mode::Open, openFilters(), QStringLiteral("txt"), folder);
    dgSave = std::make_unique<FileDialog>(FileDialog::Mode::Save, saveFilters(), QStringLiteral("txt"), folder);
}

void TfrmMain::createShortcuts()
{
    // Keys that work wherever the focus is in the window, the source pane
    // included (Enter alone still starts a new line there); each presses its
    // button, which names the key in its hint.
    const auto press = [this](QAbstractButton *button, const QKeySequence &keys) {
        auto *shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, button, &QAbstractButton::click);
    };
    const QKeySequence translate(Qt::CTRL | Qt::Key_Return);
    press(btnTrans, translate);
    press(btnTrans, QKeySequence(Qt::CTRL | Qt::Key_Enter)); // Enter on the keypad
    btnTrans->setShortcutHint(translate);
    btnTrans->setToolTip(QStringLiteral("Translate"));
    press(btnHelp, QKeySequence(Qt::Key_F1));
    btnHelp->setShortcutHint(QKeySequence(Qt::Key_F1));
    btnHelp->setToolTip(QStringLiteral("Help"));
    const std::pair<const char *, QKeySequence> paneKeys[] = {
        {"btnOpen", QKeySequence(Qt::CTRL | Qt::Key_O)},
        {"btnSave2", QKeySequence(Qt::CTRL | Qt::Key_S)},
        {"btnSwap", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
    };
    for (const auto &[name, keys] : paneKeys) {
        auto *button = findChild<SpeedButton *>(QLatin1String(name));
        press(button, keys);
        button->setShortcutHint(keys);
    }
    // Speak in the pane that has the focus.
    for (QTextEdit *textPane : {static_cast<QTextEdit *>(E1), static_cast<QTextEdit *>(E2)}) {
        auto *speak = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Space), textPane);
        speak->setContext(Qt::WidgetShortcut);
        connect(speak, &QShortcut::activated, this,
                ErrorDisplay::guarded([this, textPane] { speakPane(textPane == E1 ? 0 : 1); }));
    }
    E2->installEventFilter(this); // typing in the result pane goes to the source pane
    E1->installEventFilter(this); // the font size keys
    E1->viewport()->installEventFilter(this);
    E2->viewport()->installEventFilter(this);
    // Esc stops the speaking, else a translation under way (a second Esc
    // stops that); otherwise it does nothing here, as before.
    auto *stop = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    stop->setObjectName(QStringLiteral("scStop"));
    stop->setContext(Qt::WindowShortcut);
    connect(stop, &QShortcut::activated, this, ErrorDisplay::guarded([this] {
                if (speaking())
                    m_speaker->stop();
                else
                    stopTranslation();
            }));
}

void TfrmMain::applyTextColours()
{
    // The labels are drawn on the window's background.
    const QColor background = palette().color(backgroundRole());
    const QColor caption = legibleColour(Maroon, background);
    for (QLabel *label : {labFrom, labFromLang, labTo, labToLang})
        setTextColour(label, caption);
    setTextColour(lbl1, legibleColour(Navy, background));
}

void TfrmMain::changeEvent(QEvent *event)
{
    TfrmRoot::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        applyTextColours();
}

bool TfrmMain::typeIntoSource(QKeyEvent *key)
{
    if (!typesText(*key))
        return false;
    E1->setFocus(Qt::OtherFocusReason);
    // Typing goes in where the cursor is; a selection made for the last
    // translation stays in the pane instead of being typed over.
    QTextCursor cursor = E1->textCursor();
    cursor.clearSelection();
    E1->setTextCursor(cursor);
    QKeyEvent again(QEvent::KeyPress, key->key(), key->modifiers(), key->text(), key->isAutoRepeat(), key->count());
    QCoreApplication::sendEvent(E1, &again);
    return true;
}

void TfrmMain::arrangeTabOrder()
{
    // Keyboard order: the panes, the direction, Help, Translate, then the
    // pane buttons top to bottom.
    setTabOrder(E1, E2);
    setTabOrder(E2, rbEngToChn);
    setTabOrder(rbEngToChn, rbChnToEng);
    setTabOrder(rbChnToEng, btnHelp);
    setTabOrder(btnHelp, btnTrans);
}

void TfrmMain::connectCommands()
{
    using ErrorDisplay::guarded;
    connect(btnTrans, &QPushButton::clicked, this, guarded([this] { StartTranslation(); }));
    connect(btnHelp, &QPushButton::clicked, this, guarded([this] { btnHelpClick(); }));
    connect(E2, &TRichView::linkActivated, this,
            [this](const QString &text) { ErrorDisplay::run([this, &text] { E2Jump(text); }); });
    for (QTextEdit *textPane : {static_cast<QTextEdit *>(E1), static_cast<QTextEdit *>(E2)}) {
        textPane->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(textPane, &QWidget::customContextMenuRequested, this,
                [this, textPane](const QPoint &pos) { E1ContextPopup(textPane, pos); });
    }
    for (QRadioButton *button : {rbEngToChn, rbChnToEng})
        connect(button, &QRadioButton::toggled, this, &TfrmMain::directionToggled);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            scheduleActivate(true);
    });
}

void TfrmMain::directionToggled(bool checked)
{
    // A click that checks a direction button; setting the check from code
    // counts as well, as long as it changes the state.
    if (!checked)
        return;
    if (m_checkingFromCode == 0) {
        ErrorDisplay::run([this] { rbEngToChnClick(); });
        return;
    }
    // Checked by ApplyDirection: its caller gets the failure.
    try {
        rbEngToChnClick();
    } catch (...) {
        m_directionFailure = std::current_exception();
    }
}

QIcon TfrmMain::glyph(const char *own, const char *themeName)
{
    // Each picture is made once and shared by the buttons that show it, and
    // our own is decoded only when the theme has none.
    const QByteArray key = QByteArray(own) + '/' + (themeName ? themeName : "");
    if (const auto found = m_glyphs.constFind(key); found != m_glyphs.constEnd())
        return *found;
    QIcon icon;
    if (themeName && DesktopIconTheme())
        icon = QIcon::fromTheme(QLatin1String(themeName));
    if (icon.isNull() || icon.availableSizes().isEmpty())
        icon = QIcon(Application::compiledPicture(QStringLiteral(":/icons/%1.xpm").arg(QLatin1String(own)), "XPM"));
    m_glyphs.insert(key, icon);
    return icon;
}

SpeedButton *TfrmMain::speedButton(const char *name, const char *icon, const char *themeIcon, const QString &hint,
                                   int tag, int top)
{
    auto *button = new SpeedButton(this);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(491, top, 25, 25);
    button->setIcon(glyph(icon, themeIcon));
    button->setIconSize(QSize(16, 16));
    button->setToolTip(hint); // a screen reader gives it as the button's description
    button->setProperty("Tag", tag);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

void TfrmMain::FormCreate()
{
    // The main window's own creation step; the base form's walk has nothing to
    // do here (no panels).
    setWindowTitle(QStringLiteral("Lexorvia"));
    QApplication::setApplicationName(QStringLiteral("Lexorvia"));
    SettingsFileName = LocateSettingsFile();
    TranslateBaseUrl = ReadServiceUrl(SettingsFileName);
    // The window speaks its language from the start; the other settings are
    // read when it is shown.
    Settings.DisplayLanguage = IniReadString(SettingsFileName, SettingsSection::General, SettingsKey::DisplayLanguage);
    ApplyInterfaceLanguage();
}

void TfrmMain::ApplyInterfaceLanguage()
{
    const QString file = InterfaceLanguage::Chosen(Settings.DisplayLanguage).fileName;
    // Starting in English, the window holds the built-in texts already.
    if (m_languageApplied || file != QLatin1String(InterfaceLanguage::BuiltInFile)) {
        m_languageApplied = true;
        CurrentLangFileName = file;
        InterfaceLanguage::LoadTexts(CurrentLangFileName);
        // Back to the built-in texts first: a text the file lacks is English,
        // not what the language before gave it.
        m_designTexts.restore();
        smlFormLangRes1->setProperty("LangFileName", CurrentLangFileName);
        smlFormLangRes1->setProperty("Active", true);
    }
    for (const auto &[item, text] : m_menuTexts)
        item->setText(Text(*text));
    dgOpen->setFilters(openFilters());
    dgSave->setFilters(saveFilters());
    const Wording &format = ShellText::Direction;
    rbEngToChn->setText(Text(format).arg(Text(ShellText::English), Text(ShellText::Vietnamese)));
    rbChnToEng->setText(Text(format).arg(Text(ShellText::Vietnamese), Text(ShellText::English)));
    labFrom->adjustSize();
    labTo->adjustSize();
    lbl1->adjustSize();
    if (m_historyWindow)
        m_historyWindow->applyLanguage();
    relayout();
    if (m_shown)
        ApplyDirection();
    ArrangeLangLabels();
}

void TfrmMain::WriteLanguageEntries(const QString &langFileName)
{
    // The language's own name first: the translator writes it in the language.
    IniFile file(TsmlLangRes::ProgramFolder() + u'/' + langFileName);
    const QString section = QLatin1String(InterfaceLanguage::NameSection);
    const QString key = QLatin1String(InterfaceLanguage::NameKey);
    if (file.readString(section, key, QString()).isEmpty())
        file.writeString(section, key, QLatin1String(InterfaceLanguage::BuiltInName));
    InterfaceLanguage::WriteEntries(m_designTexts, smlFormLangRes1, langFileName);
    TfrmOptions options(this);
    options.WriteLanguageEntries(langFileName);
    TfrmAbout about(this);
    about.WriteLanguageEntries(langFileName);
    TfrmHistory historyWindow(history(), [](const HistoryEntry &) {});
    historyWindow.WriteLanguageEntries(langFileName);
    InterfaceTexts::Load(langFileName, true);
    InterfaceTexts::Load(CurrentLangFileName);
}

QStringList TfrmMain::openFilters()
{
    return {Text(ShellText::OpenTextFilter), Text(ShellText::OpenAllFilter)};
}

QStringList TfrmMain::saveFilters()
{
    return {Text(ShellText::SaveTextFilter), Text(ShellText::SaveHtmlFilter)};
}

void TfrmMain::showEvent(QShowEvent *event)
{
    TfrmRoot::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    // A failure here is shown and the window appears all the same; the steps
    // after the failing one are skipped.
    ErrorDisplay::run([this] { FormShow(); });
}

void TfrmMain::FormShow()
{
    m_keptWindow = ReadWindowSettings(SettingsFileName);
    if (m_keptWindow.FontSize != 0)
        m_fontSize = m_keptWindow.FontSize;
    LoadSettings();
    restoreWindowPlace();
    ApplyDirection();
    ApplyProxy();
}

bool TfrmMain::event(QEvent *event)
{
    m_job->received(); // a message may come from the worker
    switch (int(event->type())) {
    case QEvent::WindowActivate:
        scheduleActivate(false);
        break;
    case WM_TRANSLATE_OK:
        TranslateOk();
        return true;
    case WM_TRANSLATE_ERROR:
        TranslateError();
        return true;
    default:
        break;
    }
    return TfrmRoot::event(event);
}

void TfrmMain::scheduleActivate(bool fromAnotherProgram)
{
    // Switching back from another program activates both the application and
    // the window; the two arrive together and make one activation. Closing
    // one of our own dialogs, boxes or menus activates the window alone: the
    // application stayed active all along.
    m_cameBack = m_cameBack || fromAnotherProgram;
    if (m_activatePending)
        return;
    m_activatePending = true;
    QTimer::singleShot(0, this, [this] {
        m_activatePending = false;
        const bool cameBack = std::exchange(m_cameBack, false);
        ErrorDisplay::run([this, cameBack] { FormActivate(cameBack); });
    });
}

void TfrmMain::FormActivate(bool fromAnotherProgram)
{
    if (std::exchange(m_keepSourceOnActivation, false))
        return; // a file just opened at start stays where the user asked for it
    // Only the user coming back to this window pastes: the text in the source
    // pane is theirs while they use our own dialogs, and coming back into one
    // of those (an Open dialog) leaves the pane alone too.
    if (!fromAnotherProgram || !isActiveWindow())
        return;
    if (Settings.AutoPaste)
        PasteFromClipboard(0, true);
}

void TfrmMain::LoadSettings()
{
    ReadSettings(SettingsFileName, Settings);
    ApplyDirection();
    m_style->setTextStyleFont(0, QStringLiteral("Arial"), DefaultPaneFontSize);
    m_style->setPaneFontSize(m_fontSize);
    applyResizable(Settings.Resizable);
}

void TfrmMain::checkDirectionButton(QRadioButton *button)
{
    ++m_checkingFromCode;
    button->setChecked(true);
    --m_checkingFromCode;
    if (m_directionFailure)
        std::rethrow_exception(std::exchange(m_directionFailure, nullptr));
}

void TfrmMain::ApplyDirection()
{
    if (Settings.Direction == 0) {
        checkDirectionButton(rbEngToChn);
        labFromLang->setText(Text(ShellText::English));
        labToLang->setText(Text(ShellText::Vietnamese));
    } else {
        checkDirectionButton(rbChnToEng);
        labFromLang->setText(Text(ShellText::Vietnamese));
        labToLang->setText(Text(ShellText::English));
    }
    labFromLang->adjustSize();
    labToLang->adjustSize();
    E1->viewport()->update();
    E2->viewport()->update();
}

void TfrmMain::ArrangeLangLabels()
{
    labFromLang->move(rightEdge(labFrom) + 4, labFromLang->y());
    labToLang->move(rightEdge(labTo) + 4, labToLang->y());
    ImgLoad->move(rightEdge(labToLang) + 60, ImgLoad->y());
}

void TfrmMain::rbEngToChnClick()
{
    Settings.Direction = rbEngToChn->isChecked() ? 0 : 1;
    IniWriteInteger(SettingsFileName, SettingsSection::General, SettingsKey::Direction, Settings.Direction);
    ApplyDirection();
    ArrangeLangLabels();
}

void TfrmMain::ChooseDirectionFromText(const QString &text)
{
    if (!Settings.AutoDirection)
        return;
    const TextLanguage language = GuessTextLanguage(text);
    if (language == TextLanguage::Undecided)
        return;
    const bool fromEnglish = language == TextLanguage::English;
    if (fromEnglish == (Settings.Direction == 0))
        return;
    (fromEnglish ? rbEngToChn : rbChnToEng)->click();
}

void TfrmMain::ApplyProxy()
{
    ApplyProxySettings(Settings, m_http);
}

QTextEdit *TfrmMain::pane(int tag) const
{
    if (tag == 0)
        return E1;
    return E2;
}

QString TfrmMain::GetPaneText(int tag) const
{
    return PaneText(*pane(tag)->document());
}

void TfrmMain::SetPaneText(int tag, const QString &text)
{
    FillPane(pane(tag), text, *m_style);
}

void TfrmMain::ShowPaneMessage(int tag, const QString &text)
{
    ShowMessageInPane(pane(tag), text, *m_style);
}

void TfrmMain::PasteFromClipboard(int tag, bool automatic)
{
    // A clipboard whose owner does not answer is not an empty one: the pane
    // keeps its text. The explicit command says so; the automatic paste
    // leaves the pane quietly, as it does for a clipboard without text.
    ClipboardAnswer::readText(this, [this, tag, automatic](bool answered, const QString &text) {
        ErrorDisplay::run([&] {
            if (!answered) {
                if (automatic)
                    return;
                throw AppError(Text(PlatformText::ClipboardNotAnswering));
            }
            if (tag == 0) {
                if (!automatic || (!text.isEmpty() && text != m_lastResultText))
                    SetPaneText(0, text);
                return;
            }
            if (!text.isEmpty()) {
                SetPaneText(1, text);
                m_lastResultText = text;
            }
        });
    });
}

void TfrmMain::btnSwapClick()
{
    const QString source = GetPaneText(0);
    const QString result = GetPaneText(1);
    SetPaneText(1, source);
    SetPaneText(0, result);
}

void TfrmMain::btnClearClick(int tag)
{
    ClearPane(pane(tag), *m_style);
}

void TfrmMain::btnCopyClick(int tag)
{
    WriteClipboardText(tag == 1 && translating() ? finishedResultText() : GetPaneText(tag));
}

QString TfrmMain::finishedResultText() const
{
    // While a translation is under way its wait line ends the result pane:
    // what is finished is what comes before it.
    const QTextDocument &document = *E2->document();
    const int end = qMax(0, document.lastBlock().position() - 1);
    return TrimPaneEnds(PaneRangeText(document, 0, end));
}

void TfrmMain::btnPasteClick(int tag)
{
    PasteFromClipboard(tag, false);
}

void TfrmMain::Cut1Click()
{
    const int tag = pmTrans->tag() == 0 ? 0 : 1;
    const QString text = GetPaneText(tag);
    ClearPane(pane(tag), *m_style);
    WriteClipboardText(text);
}

void TfrmMain::E1ContextPopup(QTextEdit *textPane, const QPoint &pos)
{
    pmTrans->setTag(textPane->property("Tag").toInt());
    m_speakItem->setText(Text(speaking() ? ShellText::StopSpeaking : ShellText::Speak));
    pmTrans->popup(textPane->viewport()->mapToGlobal(pos));
}

bool TfrmMain::speaking() const
{
    return m_speaker && m_speaker->speaking();
}

void TfrmMain::speakPane(int tag)
{
    if (speaking()) {
        m_speaker->stop();
        return;
    }
    // Mid-translation, the result pane's finished part, as Copy takes it.
    QString text = SelectedPaneText(pane(tag));
    if (text.isEmpty())
        text = tag == 1 && translating() ? finishedResultText() : GetPaneText(tag);
    // The source pane speaks the direction's source language, the result
    // pane its target.
    const bool english = (tag == 0) == (Settings.Direction == 0);
    if (!m_speaker) {
        m_speaker = new Speaker(this);
        connect(m_speaker, &Speaker::failed, this, [](const QString &message) { ErrorDisplay::show(message); });
    }
    m_speaker->speak(text, english ? QStringLiteral("en") : QStringLiteral("vi"),
                     Text(english ? ShellText::English : ShellText::Vietnamese));
}

bool TfrmMain::translating() const
{
    return m_job->inFlight();
}

void TfrmMain::StartTranslation()
{
    if (m_job->inFlight())
        return; // one translation at a time
    SourceText = textToTranslate();
    if (!SourceText.isEmpty())
        ChooseDirectionFromText(SourceText);
    TranslationOrder order{
        SourceText,      Settings.Direction == 0, TranslateBaseUrl,   m_http.settings(), Settings.MaxRequestChars,
        Settings.Client, Settings.PieceInterval,  Settings.Dictionary};
    m_job->start(order, *this);
}

QString TfrmMain::textToTranslate() const
{
    const QString text = SelectedPaneText(E1);
    return text.isEmpty() ? GetPaneText(0) : text;
}

void TfrmMain::TranslateOk()
{
    m_job->arrived(true, *this);
}

void TfrmMain::TranslateError()
{
    m_job->arrived(false, *this);
}

void TfrmMain::stopTranslation()
{
    m_job->stop(*this);
}

bool TfrmMain::confirmRequests(const QString &question)
{
    return ShowMsg(question, MsgQuestion) == MsgOk;
}

void TfrmMain::showWaiting(const QString &soFar, const QString &waitLine)
{
    if (soFar.isEmpty())
        ShowPaneMessage(1, waitLine);
    else
        SetPaneText(1, soFar + QStringLiteral("\r\n") + waitLine);
    // How far the text has come shows without scrolling, wherever the reader
    // looks in the translation so far.
    E2->keepEndInSight({waitLine});
    E2->repaint(); // shown before the work goes on
}

void TfrmMain::startTranslating()
{
    ImgLoad->setVisible(true);
    LoadResGif(ImgLoad, QStringLiteral("loading"));
    loadingImageChanged(ImgLoad);
    btnTrans->setEnabled(false);
}

void TfrmMain::showProgress(const QString &added, const QString &waitLine)
{
    // Only the new piece and the wait line are laid out: the pieces before
    // stay as they are, readable and selectable.
    ReplaceLastParagraph(E2, added + QStringLiteral("\r\n") + waitLine, *m_style);
    E2->keepEndInSight({waitLine});
}

void TfrmMain::showTranslation(const QString &translation, const DictionaryEntry &entry)
{
    if (!endTranslating([&] {
            SetPaneText(1, translation);
            DictionaryView::Append(E2, entry, *m_style);
        }))
        return;
    // Only a translation goes to the clipboard, an empty one included; a
    // failure message leaves whatever the user had there.
    if (Settings.AutoCopy) {
        m_lastResultText = translation;
        WriteClipboardText(translation);
    }
    keepInHistory(translation);
    E2->setFocus();
}

void TfrmMain::showEnded(const QString &shown, bool messageOnly, bool focusResult)
{
    const QString finished = messageOnly ? QString() : finishedResultText();
    const bool ok = endTranslating([&] {
        if (messageOnly) {
            ShowPaneMessage(1, shown); // the message alone, in one paragraph
            return;
        }
        if (finished.isEmpty() || !shown.startsWith(finished + QStringLiteral("\r\n")))
            SetPaneText(1, shown);
        else
            replaceWaitLine(SplitLines(shown.mid(finished.size() + 2)));
        // Why it ended and how to go on show without scrolling, as the
        // progress did.
        const QStringList lines = SplitLines(shown);
        E2->keepEndInSight(lines.mid(qMax<qsizetype>(0, lines.size() - 2)));
    });
    if (ok && focusResult)
        E2->setFocus();
}

void TfrmMain::replaceWaitLine(const QStringList &lines)
{
    // The finished part stays as it was shown, laid out, a reader who
    // scrolled or selected in it keeping their place: the blanks and the wait
    // line after it give way to the lines, each a paragraph.
    QTextDocument *document = E2->document();
    int end = qMax(0, document->lastBlock().position() - 1);
    while (end > 0) {
        const QChar c = document->characterAt(end - 1);
        if (!c.isSpace() && c != QChar::ParagraphSeparator && c != QChar::LineSeparator)
            break;
        --end;
    }
    QTextCursor cursor(document);
    cursor.setPosition(end);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    PaneWrite write;
    for (const QString &line : lines)
        write.text += QChar::ParagraphSeparator + line;
    write.style = m_style;
    WriteIntoPane(E2, cursor, std::move(write));
}

HistoryStore &TfrmMain::history()
{
    if (!m_history)
        m_history = std::make_unique<HistoryStore>();
    return *m_history;
}

void TfrmMain::keepInHistory(const QString &translation)
{
    if (!Settings.KeepHistory)
        return;
    const FinishedText &finished = m_job->finished();
    HistoryEntry entry;
    entry.source = finished.text;
    entry.result = translation;
    entry.englishToVietnamese = finished.englishToVietnamese;
    entry.time = QDateTime::currentMSecsSinceEpoch();
    entry.pieces = finished.pieces;
    entry.client = finished.client;
    history().record(entry); // queued: the window does not wait for the disk
}

bool TfrmMain::endTranslating(const std::function<void()> &showOutcome)
{
    QString failure;
    try {
        showOutcome();
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    // Whatever happened, Translate is usable again and the animation stops;
    // a failure to show the outcome is reported after that.
    btnTrans->setEnabled(true);
    ClearImage(ImgLoad);
    loadingImageChanged(ImgLoad);
    if (!failure.isEmpty()) {
        ErrorDisplay::show(failure);
        return false;
    }
    return true;
}

void TfrmMain::btnOpenClick()
{
    const QString path = dgOpen->exec(this);
    if (path.isEmpty())
        return;
    AppendFileText(E1, DecodeTextFile(ReadWholeFile(path)), *m_style);
}

void TfrmMain::OpenIntoSource(const QByteArray &nativePath)
{
    AppendFileText(E1, DecodeTextFile(ReadWholeFile(nativePath)), *m_style);
    m_keepSourceOnActivation = true;
}

void TfrmMain::TranslateWhenFree(const QString &text)
{
    m_waitingText = text;
    translateWaitingText();
}

void TfrmMain::translateWaitingText()
{
    if (!m_waitingText)
        return;
    if (m_job->inFlight() || QApplication::activeModalWidget()) {
        if (!m_waitingTimer) {
            m_waitingTimer = new QTimer(this);
            m_waitingTimer->setInterval(50);
            m_waitingTimer->setSingleShot(true);
            connect(m_waitingTimer, &QTimer::timeout, this, [this] { translateWaitingText(); });
        }
        m_waitingTimer->start();
        return;
    }
    const QString text = *std::exchange(m_waitingText, std::nullopt);
    // The activation that brings the window to the front keeps this text, as
    // it keeps a file opened from outside.
    if (!isActiveWindow())
        m_keepSourceOnActivation = true;
    SetPaneText(0, text);
    ErrorDisplay::run([this] { StartTranslation(); });
}

void TfrmMain::btnSaveClick(int tag)
{
    if (tag != 0 && tag != 1)
        return;
    if (GetPaneText(tag).isEmpty())
        return; // nothing but white space: nothing to save
    const QString path = dgSave->exec(this);
    if (path.isEmpty())
        return;
    const QTextDocument &document = *pane(tag)->document();
    if (IsTextFileName(path))
        WriteWholeFile(path, DocumentAsText(document));
    else
        WriteWholeFile(path, DocumentAsHtml(document, HtmlTitleFor(path), *m_style));
}

void TfrmMain::btnPrintClick()
{
    Printing::printDocument(*E2->document(), QStringLiteral("Morvane Translator Pro"), 20);
}

void TfrmMain::E2Jump(const QString &linkText)
{
    QString target = linkText;
    if (!HasUrlPrefix(target) && LooksLikeMailAddress(target))
        target.prepend(QLatin1String("mailto:"));
    Shell::open(target, Shell::Window::Maximized);
}

void TfrmMain::btnHelpClick()
{
    // The menu opens 2 pixels under the Help button's bottom-left corner.
    QPoint corner = mapToGlobal(QPoint(btnHelp->x(), btnHelp->y() + btnHelp->height()));
    corner.ry() += 2;
    pmHelp->popup(corner);
}

void TfrmMain::miOptionsClick()
{
    // The dialog writes the file; the window then reloads it. The dialog goes
    // whatever fails after it closed.
    TfrmOptions options(this);
    options.ShowModal();
    ArrangeLangLabels();
    LoadSettings();
    ApplyInterfaceLanguage();
    ApplyProxy();
}

void TfrmMain::miTryClick()
{
    Shell::open(ProductPageUrl(), Shell::Window::Maximized);
}

void TfrmMain::lbl1Click()
{
    miTryClick();
}

void TfrmMain::miWebSiteClick()
{
    Shell::open(HomePageUrl(), Shell::Window::Maximized);
}

void TfrmMain::miContactUsClick()
{
    Shell::open(SupportMailUrl(), Shell::Window::Normal);
}

void TfrmMain::miHistoryClick()
{
    if (!m_historyWindow) {
        m_historyWindow = new TfrmHistory(
            history(), [this](const HistoryEntry &entry) { useHistoryEntry(entry); }, this);
    }
    m_historyWindow->open();
}

void TfrmMain::useHistoryEntry(const HistoryEntry &entry)
{
    if (m_job->inFlight())
        return; // the result pane belongs to the translation under way
    if (entry.englishToVietnamese != (Settings.Direction == 0))
        (entry.englishToVietnamese ? rbEngToChn : rbChnToEng)->click();
    SetPaneText(0, entry.source);
    SetPaneText(1, entry.result);
    // The text waits in the panes as the translation left it; the next
    // Translate of the same text asks again.
    SourceText = entry.source;
    raise();
    activateWindow();
    E1->setFocus();
}

void TfrmMain::miAboutClick()
{
    TfrmAbout about;
    about.ShowModal();
}

bool TfrmMain::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == E1 || watched == E2) && event->type() == QEvent::KeyPress
        && paneFontKey(static_cast<QKeyEvent *>(event)))
        return true;
    if (watched == E2 && event->type() == QEvent::KeyPress && typeIntoSource(static_cast<QKeyEvent *>(event)))
        return true;
    // Ctrl and the wheel over a pane: the font size keys' steps, one a notch
    // (the read-only pane would otherwise zoom on its own).
    if ((watched == E1->viewport() || watched == E2->viewport()) && event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            const int notches = wheel->angleDelta().y() / QWheelEvent::DefaultDeltasPerStep;
            if (notches != 0)
                setPaneFontSize(m_fontSize + notches);
            return true;
        }
    }
    if (watched == lbl1 && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton
        && lbl1->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint())) {
        ErrorDisplay::run([this] { lbl1Click(); });
        return true;
    }
    return TfrmRoot::eventFilter(watched, event);
}

void TfrmMain::anchorControls()
{
    // The panes share the extra height as they share the window now; each
    // pane's buttons stay beside it at the right edge, the swap button between
    // them; "Translate into" and the loading picture stay above the result
    // pane; the direction, Help and Translate below it; the link keeps its
    // distance from the top-right corner; the status bar the bottom.
    struct Rule
    {
        const char *name;
        bool right, wide;
        int down, tall;
        bool keepSize;
    };
    static const Rule rules[] = {
        {"E1", false, true, 0, 1, false},        {"labTo", false, false, 1, 0, true},
        {"labToLang", false, false, 1, 0, true}, {"ImgLoad", false, false, 1, 0, true},
        {"E2", false, true, 1, 2, false},        {"rgDirection", false, false, 2, 0, false},
        {"btnHelp", false, false, 2, 0, false},  {"btnTrans", true, false, 2, 0, false},
        {"btnOpen", true, false, 0, 0, false},   {"btnClear", true, false, 0, 0, false},
        {"btnSave", true, false, 0, 0, false},   {"btnCopy", true, false, 0, 0, false},
        {"btnPaste", true, false, 0, 0, false},  {"btnSwap", true, false, 1, 0, false},
        {"btnClear2", true, false, 1, 0, false}, {"btnSave2", true, false, 1, 0, false},
        {"btnCopy2", true, false, 1, 0, false},  {"btnPaste2", true, false, 1, 0, false},
        {"btnPrint", true, false, 1, 0, false},  {"lbl1", true, false, 0, 0, true},
        {"Bar", false, true, 2, 0, false},
    };
    for (const Rule &rule : rules) {
        auto *control = findChild<QWidget *>(QLatin1String(rule.name), Qt::FindDirectChildrenOnly);
        if (!control)
            continue;
        m_anchors.push_back({control, control->geometry(), rule.right, rule.wide, rule.down, rule.tall, rule.keepSize});
    }
}

void TfrmMain::relayout()
{
    const int extraWidth = qMax(0, width() - BaseClientWidth);
    const int extraHeight = qMax(0, height() - BaseClientHeight);
    const int upper = extraHeight / 2;
    const int lower = extraHeight - upper;
    const int down[] = {0, upper, extraHeight};
    const int tall[] = {0, upper, lower};
    for (const Anchor &anchor : m_anchors) {
        QWidget *control = anchor.control;
        // A label keeps the x and size its text gave it (the captions beside
        // each other); the others are placed from where they were at first.
        // The link keeps its right edge where it was, whatever its text's width.
        const int x = anchor.right && anchor.keepSize ? anchor.base.right() + 1 + extraWidth - control->width()
                      : anchor.right                  ? anchor.base.x() + extraWidth
                      : anchor.keepSize               ? control->x()
                                                      : anchor.base.x();
        const int y = anchor.base.y() + down[anchor.down];
        const QSize size = anchor.keepSize ? control->size()
                                           : QSize(anchor.base.width() + (anchor.wide ? extraWidth : 0),
                                                   anchor.base.height() + tall[anchor.tall]);
        control->setGeometry(QRect(QPoint(x, y), size));
    }
}

void TfrmMain::resizeEvent(QResizeEvent *event)
{
    TfrmRoot::resizeEvent(event);
    relayout();
}

void TfrmMain::applyResizable(bool on)
{
    const bool was = m_resizable;
    m_resizable = on;
    if (on) {
        setMinimumSize(BaseClientWidth, BaseClientHeight);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else {
        if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
            setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
        setFixedSize(BaseClientWidth, BaseClientHeight);
    }
    Bar->setSizeGripEnabled(on);
    // The window manager offers the maximize button from these flags; they
    // change on the window as it is, which stays where it is, shown.
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::WindowMaximizeButtonHint, on);
    if (flags != windowFlags()) {
        overrideWindowFlags(flags);
        if (QWindow *handle = windowHandle())
            handle->setFlags(flags);
    }
    if (was != on)
        relayout();
}

namespace {

// The available areas of the screens, the primary screen's first.
QList<QRect> ScreenAreas()
{
    QList<QRect> areas;
    const QScreen *primary = QGuiApplication::primaryScreen();
    if (primary)
        areas << primary->availableGeometry();
    for (const QScreen *screen : QGuiApplication::screens()) {
        if (screen != primary)
            areas << screen->availableGeometry();
    }
    return areas;
}

} // namespace

void TfrmMain::restoreWindowPlace()
{
    if (!m_resizable)
        return;
    if (m_keptWindow.Bounds.isValid()) {
        // The window manager has not framed the window yet: room is left for
        // a title bar and a border of the usual size, and once it has, the
        // window is brought wholly onto the screen by its real frame.
        const QMargins frame(4, 28, 4, 4);
        setGeometry(PlaceOnScreens(m_keptWindow.Bounds, ScreenAreas(), minimumSize(), frame));
        keepFrameOnScreen();
    }
    if (m_keptWindow.Maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TfrmMain::keepFrameOnScreen()
{
    // Looked at every 50 ms for two seconds at most, until the frame is there
    // (a desktop without a window manager frames nothing).
    auto *timer = new QTimer(this);
    timer->setInterval(50);
    auto looks = std::make_shared<int>(40);
    connect(timer, &QTimer::timeout, this, [this, timer, looks] {
        // The window's own frame, as the window system has it now (the
        // widget's copy is taken at its moves, which may come before the
        // window manager says how wide its frame is).
        const QWindow *handle = windowHandle();
        const QRect client = geometry();
        const QRect frame = handle ? handle->frameGeometry() : client;
        if (isVisible() && frame == client && --*looks > 0)
            return;
        timer->deleteLater();
        if (!isVisible() || frame == client || (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
            return;
        const QMargins margins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                               frame.bottom() - client.bottom());
        const QRect placed = PlaceOnScreens(client, ScreenAreas(), minimumSize(), margins);
        if (placed != client)
            setGeometry(placed);
    });
    timer->start();
}

void TfrmMain::FormClose(bool &)
{
    keepWindowSettings();
}

void TfrmMain::keepWindowSettings()
{
    TWindowSettings now;
    now.FontSize = m_fontSize;
    if (m_resizable) {
        now.Maximized = isMaximized();
        now.Bounds = (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) ? normalGeometry() : geometry();
    }
    try {
        WriteWindowSettings(SettingsFileName, now, m_keptWindow, m_resizable);
        m_keptWindow = now;
    } catch (const std::exception &) {
        // The window's place and font size are no work of the user's; a file
        // that cannot be written keeps the other settings as they were, and
        // the program ends without a box about it.
    }
}

void TfrmMain::setPaneFontSize(int points)
{
    m_fontSize = qBound(MinPaneFontSize, points, MaxPaneFontSize);
    m_style->setPaneFontSize(m_fontSize);
}

bool TfrmMain::paneFontKey(QKeyEvent *key)
{
    const Qt::KeyboardModifiers modifiers = key->modifiers();
    if (!(modifiers & Qt::ControlModifier) || (modifiers & (Qt::AltModifier | Qt::MetaModifier)))
        return false;
    switch (key->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        setPaneFontSize(m_fontSize + 1);
        return true;
    case Qt::Key_Minus:
        setPaneFontSize(m_fontSize - 1);
        return true;
    case Qt::Key_0:
        setPaneFontSize(DefaultPaneFontSize);
        return true;
    default:
        return false;
    }
}
