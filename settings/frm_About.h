#pragma once

#include "forms/frm_Root.h"
#include "settings/InterfaceLanguage.h"

class QGroupBox;
class QLabel;
class QPushButton;
class TsmlFormLangRes;

// The About box: the product's name, version and copyright notice, closed by
// OK or Esc.
class TfrmAbout : public TfrmRoot
{
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget *parent = nullptr);

    // Writes the box's entries a language file lacks (a translator's template).
    void WriteLanguageEntries(const QString &langFileName);

private:
    void FormCreate() override;

    QGroupBox *GroupBox1 = nullptr;
    QLabel *labProduct = nullptr;
    QLabel *labVer = nullptr;
    QLabel *labCopy = nullptr;
    QPushButton *btnOk = nullptr;
    TsmlFormLangRes *smlFormLangRes1 = nullptr;
    InterfaceLanguage::DesignTexts m_designTexts;
};
