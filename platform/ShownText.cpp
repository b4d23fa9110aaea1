#include "platform/ShownText.h"

#include <cstdio>

namespace ShownText {

namespace {

const QChar ellipsis(0x2026);

} // namespace

QString elideMiddle(const QString &text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    const qsizetype keep = limit > 1 ? limit - 1 : 0;
    qsizetype head = keep - keep / 2;
    qsizetype tail = keep / 2;
    // A pair's high half ending the head, or its low half starting the tail,
    // goes with the part that is left out.
    if (head > 0 && text.at(head - 1).isHighSurrogate())
        --head;
    if (tail > 0 && text.at(text.size() - tail).isLowSurrogate())
        --tail;
    QString shown;
    shown.reserve(head + 1 + tail);
    shown.append(QStringView(text).left(head));
    shown.append(ellipsis);
    shown.append(QStringView(text).right(tail));
    return shown;
}

QString bounded(const QString &text, bool *cut)
{
    const QStringView whole(text);
    // Where each line starts; only as many as are shown are kept.
    qsizetype lines = whole.count(u'\n') + 1;
    const bool tooMany = lines > lineCount;
    const qsizetype firstLines = tooMany ? lineCount / 2 : lines;
    const qsizetype lastLines = tooMany ? lineCount - firstLines - 1 : 0;

    bool anyCut = tooMany;
    QString shown;
    qsizetype index = 0;
    auto appendLine = [&](qsizetype start) {
        qsizetype end = whole.indexOf(u'\n', start);
        if (end < 0)
            end = whole.size();
        const QStringView line = whole.sliced(start, end - start);
        if (line.size() > lineLimit) {
            anyCut = true;
            shown.append(elideMiddle(line.toString(), lineLimit));
        } else {
            shown.append(line);
        }
        return end + 1;
    };
    for (qsizetype i = 0; i < firstLines; ++i) {
        if (i > 0)
            shown.append(u'\n');
        index = appendLine(index);
    }
    if (tooMany) {
        shown.append(u'\n');
        shown.append(ellipsis);
        // The start of the first of the last lines, found from the end.
        qsizetype start = whole.size();
        for (qsizetype i = 0; i < lastLines; ++i)
            start = whole.lastIndexOf(u'\n', start - 1);
        index = start + 1;
        for (qsizetype i = 0; i < lastLines; ++i) {
            shown.append(u'\n');
            index = appendLine(index);
        }
    }
    if (cut)
        *cut = anyCut;
    return shown;
}

QString forBox(const QString &text)
{
    bool cut = false;
    QString shown = bounded(text, &cut);
    if (cut)
        std::fprintf(stderr, "lexorvia: %s\n", text.toLocal8Bit().constData());
    return shown;
}

} // namespace ShownText
