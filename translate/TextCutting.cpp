#include "translate/TextCutting.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

// Blanks at which a text may be cut. Non-breaking spaces hold words together
// and are no place to cut.
bool isBlank(QChar c)
{
    switch (c.unicode()) {
    case 0x00A0: // no-break space
    case 0x2007: // figure space
    case 0x202F: // narrow no-break space
        return false;
    default:
        return c.isSpace();
    }
}

bool isSentenceEnd(QChar c)
{
    switch (c.unicode()) {
    case '.':
    case '!':
    case '?':
    case ';':
    case 0x2026: // horizontal ellipsis
        return true;
    default:
        return false;
    }
}

// A cut: the piece ends at `end`, the next one starts at `next`; the blanks
// in between are the join.
struct Cut
{
    qsizetype end = -1;
    qsizetype next = -1;
};

// The cut around the blank at `blank`: the piece ends where the run of
// blanks holding it starts, the next piece starts where the run ends.
Cut cutAtBlankRun(const QString &text, qsizetype pos, qsizetype blank)
{
    Cut cut{blank, blank};
    while (cut.end > pos && isBlank(text[cut.end - 1]))
        --cut.end;
    while (cut.next < text.size() && isBlank(text[cut.next]))
        ++cut.next;
    return cut;
}

// The best cut among the blanks of the piece's window, looking backwards from
// its end (`windowEnd`: the piece may end there at the latest): the last
// paragraph break (CR LF), else the last sentence end followed by a blank (the
// sentence mark stays in the piece), else the last blank. One pass.
Cut blankRunCut(const QString &text, qsizetype pos, qsizetype windowEnd)
{
    qsizetype sentence = -1;
    qsizetype blank = -1;
    const QChar *chars = text.constData();
    for (qsizetype j = std::min(windowEnd, text.size() - 1); j > pos; --j) {
        const QChar c = chars[j];
        if (!isBlank(c))
            continue;
        if (c == QLatin1Char('\r') && j + 1 < text.size() && chars[j + 1] == QLatin1Char('\n'))
            return cutAtBlankRun(text, pos, j);
        if (sentence < 0 && isSentenceEnd(chars[j - 1]))
            sentence = j;
        if (blank < 0)
            blank = j;
    }
    if (sentence >= 0)
        return cutAtBlankRun(text, pos, sentence);
    if (blank >= 0)
        return cutAtBlankRun(text, pos, blank);
    return {};
}

// A cut inside a word: the last boundary between user-perceived characters
// (a surrogate pair, a letter with its combining marks) at or before the
// limit. Only a short stretch around the limit is looked at, so cutting a long
// text stays linear.
Cut hardCut(const QString &text, qsizetype pos, qsizetype windowEnd)
{
    constexpr qsizetype lookBack = 64;
    constexpr qsizetype lookAhead = 8;
    const qsizetype from = std::max(pos, windowEnd - lookBack);
    const qsizetype to = std::min(text.size(), windowEnd + lookAhead);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.constData() + from, to - from);
    const qsizetype limitAt = windowEnd - from;
    finder.setPosition(limitAt);
    const qsizetype before = finder.isAtBoundary() ? limitAt : finder.toPreviousBoundary();
    qsizetype end = from + before;
    if (before < 0 || end <= pos) {
        // One character longer than the whole limit (only with absurdly
        // small limits): take it whole.
        finder.setPosition(limitAt);
        const qsizetype after = finder.toNextBoundary();
        end = after > 0 ? from + after : to;
    }
    // Taken whole, the character may end just before blanks: they are the
    // join, as at any other cut.
    qsizetype next = end;
    while (next < text.size() && isBlank(text[next]))
        ++next;
    return {end, next};
}

} // namespace

QString TextCut::join(const QStringList &parts) const
{
    QString out = lead;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0 && i - 1 < joins.size())
            out += joins[i - 1];
        out += parts[i];
    }
    out += trail;
    return out;
}

int RequestCharLimit(qint64 configured)
{
    if (configured < MinMaxRequestChars || configured > MaxMaxRequestChars)
        return DefaultMaxRequestChars;
    return int(configured);
}

TextCut CutText(const QString &text, int limit)
{
    limit = std::max(limit, 1);
    TextCut cut;
    if (text.size() <= limit) {
        if (!text.isEmpty())
            cut.pieces.append(text);
        return cut;
    }

    qsizetype start = 0;
    while (start < text.size() && isBlank(text[start]))
        ++start;
    qsizetype end = text.size();
    while (end > start && isBlank(text[end - 1]))
        --end;
    cut.lead = text.left(start);
    cut.trail = text.mid(end);

    qsizetype pos = start;
    while (end - pos > limit) {
        const qsizetype windowEnd = pos + limit;
        Cut at = blankRunCut(text, pos, windowEnd);
        if (at.end < 0)
            at = hardCut(text, pos, windowEnd);
        cut.pieces.append(text.mid(pos, at.end - pos));
        pos = at.next;
        if (pos < end)
            cut.joins.append(text.mid(at.end, at.next - at.end));
    }
    if (pos < end)
        cut.pieces.append(text.mid(pos, end - pos));
    return cut;
}
