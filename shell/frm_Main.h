#pragma once

#include "forms/frm_Root.h"
#include "platform/HttpClient.h"
#include "settings/InterfaceLanguage.h"
#include "settings/Params.h"
#include "translate/TranslationJob.h"

#include <QByteArray>
#include <QHash>
#include <QIcon>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Button;
class PopupMenu;
class QAction;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QRadioButton;
class QResizeEvent;
class QStatusBar;
class QTextEdit;
class QTimer;
class SpeedButton;
class Speaker;
class TRVStyle;
class TRichView;
class TRichViewEdit;
class TsmlFormLangRes;
struct Wording;
class FileDialog;
class HistoryStore;
struct HistoryEntry;
class TfrmHistory;

// The main window: the source pane above, the result pane below, the
// direction choice, the pane buttons in a column at the right edge.
class TfrmMain : public TfrmRoot, private TranslationView
{
    Q_OBJECT
public:
    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;

    // Pane operations; a pane is chosen by its Tag: 0 the source pane, any
    // other value the result pane.
    QString GetPaneText(int tag) const;
    void SetPaneText(int tag, const QString &text);
    void ShowPaneMessage(int tag, const QString &text);
    // The clipboard's text into a pane: explicit (a Paste command) or automatic
    // (on activation, when AutoPaste is on).
    void PasteFromClipboard(int tag, bool automatic);
    // Adds a file to the end of the source pane as the Open button does; a file
    // that cannot be read throws and leaves the pane as it was. Used for the
    // files named when the program starts: the activation that follows keeps
    // them in the pane instead of pasting the clipboard over them. The path is
    // as the system has it (a name that is not valid in the locale's encoding
    // is opened by its bytes).
    void OpenIntoSource(const QByteArray &nativePath);

    // A text from outside (the clipboard, the selection) replaces the source
    // pane as the Paste button does and is translated as Translate does. A
    // translation under way is not interrupted, nor a dialog of the window:
    // the text waits until they end (the latest text given, when several
    // came meanwhile).
    void TranslateWhenFree(const QString &text);
    // Whether a text given to TranslateWhenFree still waits for its turn.
    bool WaitingToTranslate() const { return m_waitingText.has_value(); }

    // Writes every entry of the program's texts that a language file lacks,
    // each in English (a translator's template): this window's, the Options
    // dialog's, the About box's and the run-time texts.
    void WriteLanguageEntries(const QString &langFileName);

    HttpClient &HTTP() { return m_http; }
    // Whether a translation is being started or is under way.
    bool translating() const;
    // Whether a pane's text is being spoken (Speak, until it is said or
    // stopped).
    bool speaking() const;
    TRVStyle *RVStyle1() const { return m_style; }
    // The translation history, opened on first use (never at start-up).
    HistoryStore &history();

    // The size the window has at first, which is also its size when it is not
    // resizable and its smallest when it is.
    static constexpr int BaseClientWidth = 528;
    static constexpr int BaseClientHeight = 545;
    // Whether the window can be resized and maximized ("Resizable" in the
    // settings, applied when the window is shown and after Options).
    bool resizable() const { return m_resizable; }
    // The panes' font size in points (the font size keys change it).
    int paneFontSize() const { return m_fontSize; }

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // Keeps the window's place and the panes' font size in the settings file.
    void FormClose(bool &allow) override;

private:
    // The parts of the window, created in their keyboard order.
    void createPanes();
    void createDirection();
    void createCommandButtons();
    void createPaneButtons();
    void createNotices();
    void createMenus();
    void createFileDialogs();
    // The window's keys (Ctrl+Return, Ctrl+O, Ctrl+S, Ctrl+Shift+S, F1), each
    // pressing a button that names it in its hint; Esc, which stops a
    // translation; and typing from the result pane into the source pane.
    void createShortcuts();
    void arrangeTabOrder();
    void connectCommands();
    // The caption labels and the link in their colours, or, where the window's
    // background is too dark for those, in lighter tints of them that stay
    // legible; again whenever the palette changes.
    void applyTextColours();
    // The controls that follow the window's size, each with its place in the
    // window of the first size; relayout() places them for the size it has.
    void anchorControls();
    void relayout();
    // Lets the window be resized and maximized, or makes it the fixed window
    // of the first size again (leaving the maximized state first).
    void applyResizable(bool on);
    // Puts the window where it was last closed (when resizable), on a screen.
    void restoreWindowPlace();
    // Once the window manager has framed the window, moves (and shrinks) it
    // as little as brings the whole frame onto a screen.
    void keepFrameOnScreen();
    void keepWindowSettings();
    // The panes' font size, within MinPaneFontSize..MaxPaneFontSize.
    void setPaneFontSize(int points);
    // Ctrl+plus (Ctrl+=, the keypad plus), Ctrl+minus and Ctrl+0 in a pane:
    // true when the key was one of them.
    bool paneFontKey(QKeyEvent *key);
    // A key typed into the result pane, which takes no typing, goes on in the
    // source pane (the focus moves there); true when it did.
    bool typeIntoSource(QKeyEvent *key);
    QAction *menuItem(PopupMenu *menu, const char *name, const QIcon &icon, const Wording &text,
                      const std::function<void()> &click);
    static QStringList openFilters();
    static QStringList saveFilters();
    void directionToggled(bool checked);

    void FormCreate() override;
    void FormShow();
    // The window was activated; fromAnotherProgram: the application became
    // active with it, the user coming back from another program.
    void FormActivate(bool fromAnotherProgram);
    void scheduleActivate(bool fromAnotherProgram);

    void LoadSettings();
    // The interface language chosen (Settings.DisplayLanguage, else the
    // desktop's) into every text of the window and into the texts code shows.
    void ApplyInterfaceLanguage();
    void ApplyDirection();
    // Checks a direction button from code; a failure of the click handler
    // that this runs is thrown here.
    void checkDirectionButton(QRadioButton *button);
    void ArrangeLangLabels();
    void ApplyProxy();

    void StartTranslation();
    // The selection of the source pane (its line ends as CR LF), or the whole
    // pane when nothing is selected.
    QString textToTranslate() const;
    void TranslateOk();
    void TranslateError();
    // Esc: ends the translation under way, keeping what has arrived.
    void stopTranslation();
    // What the window does for the translation (TranslationView).
    bool confirmRequests(const QString &question) override;
    void showWaiting(const QString &soFar, const QString &waitLine) override;
    void startTranslating() override;
    void showProgress(const QString &added, const QString &waitLine) override;
    void showTranslation(const QString &translation, const DictionaryEntry &entry) override;
    void showEnded(const QString &shown, bool messageOnly, bool focusResult) override;
    // Shows a reply's outcome and leaves the translating state (Translate
    // usable again, no animation) whatever happens; a failure to show is
    // reported afterwards and gives false.
    bool endTranslating(const std::function<void()> &showOutcome);

    void btnHelpClick();
    void miOptionsClick();
    void miTryClick();
    void miWebSiteClick();
    void miContactUsClick();
    void miAboutClick();
    void lbl1Click();
    bool eventFilter(QObject *watched, QEvent *event) override;

    void btnOpenClick();
    void btnSaveClick(int tag);
    void btnPrintClick();
    void E2Jump(const QString &linkText);

    void rbEngToChnClick();
    // With AutoDirection on: when the text reads clearly as the other
    // language than the one the direction translates from, switches the
    // direction as a click on the other direction button does.
    void ChooseDirectionFromText(const QString &text);
    void btnSwapClick();
    void btnClearClick(int tag);
    // Copy: the pane's text; mid-translation, the result pane's finished
    // part, without the wait line.
    void btnCopyClick(int tag);
    QString finishedResultText() const;
    // Ends the result pane with the lines in place of its wait line.
    void replaceWaitLine(const QStringList &lines);
    void btnPasteClick(int tag);
    void Cut1Click();
    void E1ContextPopup(QTextEdit *pane, const QPoint &pos);
    // Speak (the context menu, Ctrl+Shift+Space): says the pane's selection,
    // else its text, in the pane's language; while something is being said,
    // stops it instead.
    void speakPane(int tag);

    QTextEdit *pane(int tag) const;
    // A picture from the desktop's icon theme, or our own when the theme has
    // none (or no theme name is given).
    QIcon glyph(const char *own, const char *themeName);
    SpeedButton *speedButton(const char *name, const char *icon, const char *themeIcon, const QString &hint, int tag,
                             int top);

    TRVStyle *m_style = nullptr;
    TsmlFormLangRes *smlFormLangRes1 = nullptr;
    InterfaceLanguage::DesignTexts m_designTexts;
    bool m_languageApplied = false;                           // a language file was applied since the window was built
    QList<std::pair<QAction *, const Wording *>> m_menuTexts; // the menu items and their texts
    QLabel *labFrom = nullptr;
    QLabel *labFromLang = nullptr;
    TRichViewEdit *E1 = nullptr;
    QLabel *labTo = nullptr;
    QLabel *labToLang = nullptr;
    QLabel *ImgLoad = nullptr;
    TRichView *E2 = nullptr;
    QGroupBox *rgDirection = nullptr;
    QRadioButton *rbEngToChn = nullptr;
    QRadioButton *rbChnToEng = nullptr;
    Button *btnHelp = nullptr;
    Button *btnTrans = nullptr;
    QLabel *lbl1 = nullptr;
    QStatusBar *Bar = nullptr;
    PopupMenu *pmTrans = nullptr;
    PopupMenu *pmHelp = nullptr;
    QAction *m_speakItem = nullptr;
    Speaker *m_speaker = nullptr; // made at the first Speak
    std::unique_ptr<FileDialog> dgOpen;
    std::unique_ptr<FileDialog> dgSave;
    QHash<QByteArray, QIcon> m_glyphs; // the pictures looked up, by our name and the theme's

    // Keeps the translation just shown in the history (when it is on).
    void keepInHistory(const QString &translation);
    void miHistoryClick();
    // An entry of the history back in the panes, with its direction.
    void useHistoryEntry(const HistoryEntry &entry);

    std::unique_ptr<HistoryStore> m_history;
    TfrmHistory *m_historyWindow = nullptr;
    HttpClient m_http;
    std::unique_ptr<TranslationJob> m_job; // after m_http: its requests use m_http's connection
    QString SourceText;
    QString m_lastResultText;
    bool m_shown = false;
    bool m_activatePending = false;
    bool m_cameBack = false; // the pending activation came from another program
    bool m_keepSourceOnActivation = false;
    // The text given to TranslateWhenFree that waits for its turn; the timer
    // looks again while something is in its way.
    void translateWaitingText();
    std::optional<QString> m_waitingText;
    QTimer *m_waitingTimer = nullptr;
    int m_checkingFromCode = 0;
    std::exception_ptr m_directionFailure;

    // How a control follows the window's extra width and height.
    struct Anchor
    {
        QWidget *control;
        QRect base;    // its place in the window of the first size
        bool right;    // moves with the right edge (else keeps its x)
        bool wide;     // takes the extra width
        int down;      // moves down: 0 not, 1 by the upper pane's share, 2 by all
        int tall;      // takes extra height: 0 none, 1 the upper pane's share, 2 the lower's
        bool keepSize; // its size is its own (a label sized to its text)
    };
    std::vector<Anchor> m_anchors;
    bool m_resizable = false;
    int m_fontSize = DefaultPaneFontSize;
    TWindowSettings m_keptWindow; // what the settings file held at start
};
