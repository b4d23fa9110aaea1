/*
 * Builds the About dialog in code: a group box holding three centred labels, and an OK button that
 * closes it with mrOk, also on Esc. The constructor lays out the widgets and hooks their texts to
 * the current language file through a form language resource. Only then does it call FormCreate,
 * which fills the labels. WriteLanguageEntries reuses the recorded design texts to give a language
 * file the box's missing entries.
 */
#include "settings/frm_About.h"

#include "forms/Notices.h"
#include "lang/SMLFormLangRes.h"
#include "platform/Controls.h"
#include "settings/InterfaceLanguage.h"
#include "settings/Params.h"
#include "settings/SettingsTexts.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace {

// A pointSize of 0 or less keeps the parent's font as it is and ignores bold; labCopy is made that
// way.
QLabel *centredLabel(QWidget *parent, const char *name, const QRect &bounds, int pointSize, bool bold)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(bounds);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    if (pointSize > 0) {
        QFont font = label->font();
        font.setPointSize(pointSize);
        font.setBold(bold);
        label->setFont(font);
    }
    return label;
}

} // namespace

TfrmAbout::TfrmAbout(QWidget *parent)
    : TfrmRoot(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                           | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(Text(SettingsText::AboutTitle));
    setFixedClientSize(367, 192);

    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(8, 8, 350, 145);
    GroupBox1->setAccessibleName(QStringLiteral("About Lexorvia"));
    labProduct = centredLabel(GroupBox1, "labProduct", QRect(6, 25, 339, 21), 12, true);
    labVer = centredLabel(GroupBox1, "labVer", QRect(9, 64, 332, 14), 9, true);
    labCopy = centredLabel(GroupBox1, "labCopy", QRect(5, 116, 340, 14), 0, false);
    // The labels are named by their texts; what each text is:
    labProduct->setAccessibleDescription(QStringLiteral("Program name"));
    labVer->setAccessibleDescription(QStringLiteral("Version"));
    labCopy->setAccessibleDescription(QStringLiteral("Copyright notice"));

    btnOk = new Button(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setGeometry(145, 159, 75, 25);
    // OK is also the cancel button, so Esc closes the box with the same result as a click.
    setCancelButton(btnOk);
    connect(btnOk, &QPushButton::clicked, this, [this] { setModalResult(mrOk); });

    // The box's texts in the interface language.
    m_designTexts = InterfaceLanguage::DesignTexts(this, InterfaceLanguage::TextProperties());
    smlFormLangRes1 = InterfaceLanguage::NewFormResource(this);
    smlFormLangRes1->setProperty("LangFileName", CurrentLangFileName);
    smlFormLangRes1->setProperty("Active", true);

    // FormCreate runs last, once the language resource is active, and sets the labels' texts
    // itself; the version line's %1 takes the version and %2 the build.
    FormCreate();
    btnOk->setFocus();
}

void TfrmAbout::WriteLanguageEntries(const QString &langFileName)
{
    InterfaceLanguage::WriteEntries(m_designTexts, smlFormLangRes1, langFileName);
}

void TfrmAbout::FormCreate()
{
    TfrmRoot::FormCreate();
    labProduct->setText(QStringLiteral("Lexorvia"));
    labVer->setText(Text(SettingsText::Version).arg(QStringLiteral("4.0.0"), QStringLiteral("20160809")));
    labCopy->setText(CopyrightNotice());
}
