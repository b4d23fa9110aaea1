#pragma once

#include <QTranslator>

// Qt's own texts that the program's windows show (the edit boxes' context
// menu, the standard buttons of Qt's boxes) in the interface language, from
// the platform layer's wordings. Installed once on the application.
class QtTexts : public QTranslator
{
    Q_OBJECT
public:
    using QTranslator::QTranslator;
    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }
};
