#include "platform/ErrorDisplay.h"

#include "platform/PlatformTexts.h"
#include "platform/Seam.h"
#include "platform/ShownText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

namespace ErrorDisplay {
namespace {

Seam<Sink> &seam()
{
    static Seam<Sink> sink;
    return sink;
}

void showBox(const QString &text)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Lexorvia"), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText); // a failure's text is never markup
    box.button(QMessageBox::Ok)->setText(Text(PlatformText::Ok));
    box.exec();
}

} // namespace

void show(const QString &fullText)
{
    // A failure's text may carry a name or a reply of any length.
    const QString text = ShownText::forBox(fullText);
    const Sink &sink = seam().get();
    if (sink)
        sink(text);
    else
        showBox(text);
}

Sink setSink(Sink sink)
{
    return seam().set(std::move(sink));
}

} // namespace ErrorDisplay
