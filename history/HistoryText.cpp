#include "history/HistoryText.h"

#include <QStringList>

#include <algorithm>
#include <utility>

namespace HistoryText {

namespace {

// The text decomposed (NFD). Qt decomposes a string one character at a time
// in place, moving the rest of the string each time: a text of long words
// with marks takes time by the square of its length. Decomposed in short
// runs that each start with a character of combining class 0 (where
// canonical reordering never reaches across), it gives the same in time by
// its length.
QString decompose(const QString &text)
{
    constexpr qsizetype Run = 32;
    if (text.size() <= Run)
        return text.normalized(QString::NormalizationForm_D);
    const auto starter = [&](qsizetype i) {
        const QChar c = text.at(i);
        if (c.isLowSurrogate())
            return false;
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            return QChar::combiningClass(QChar::surrogateToUcs4(c, text.at(i + 1))) == 0;
        return c.combiningClass() == 0;
    };
    QString decomposed;
    decomposed.reserve(text.size());
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = qMin(start + Run, text.size());
        while (end < text.size() && !starter(end))
            ++end;
        decomposed += text.mid(start, end - start).normalized(QString::NormalizationForm_D);
        start = end;
    }
    return decomposed;
}

} // namespace

QString fold(const QString &text)
{
    // Plain ASCII has no marks to drop: lower case is all (and no copies).
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; }))
        return text.toLower();
    QString decomposed = decompose(text);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.isMark())
            continue;
        // đ and Đ have no decomposition: the letter under the bar is d.
        if (c == u'đ' || c == u'Đ' || c == u'Ð' || c == u'ð')
            folded += u'd';
        else
            folded += c;
    }
    decomposed = QString();
    return std::move(folded).toCaseFolded(); // in place
}

namespace {

// The runs of letters and digits of a folded text. A surrogate pair is
// looked at as the one character it is.
QStringList wordsOf(const QString &folded)
{
    QStringList words;
    QString word;
    for (qsizetype i = 0; i < folded.size(); ++i) {
        char32_t c = folded.at(i).unicode();
        qsizetype length = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < folded.size() && folded.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(folded.at(i), folded.at(i + 1));
            length = 2;
        }
        if (QChar::isLetterOrNumber(c)) {
            word += QStringView(folded).mid(i, length);
        } else if (!word.isEmpty()) {
            words << word;
            word.clear();
        }
        i += length - 1;
    }
    if (!word.isEmpty())
        words << word;
    return words;
}

} // namespace

QString indexWords(const QString &text)
{
    return wordsOf(fold(text)).join(u' ');
}

QString matchQuery(const QString &typed)
{
    // Each word a quoted string (only letters and digits inside, so no quote
    // to double) followed by *: a prefix. Words side by side must all match.
    QStringList terms;
    for (const QString &word : wordsOf(fold(typed)))
        terms << u'"' + word + QStringLiteral("\"*");
    return terms.join(u' ');
}

QString cutToLimit(const QString &text, qsizetype limit)
{
    // Quick answer: even at three bytes a UTF-16 unit, it fits.
    if (text.size() * 3 <= limit)
        return text;
    const QByteArray utf8 = text.toUtf8();
    if (utf8.size() <= limit)
        return text;
    const QString mark = QString::fromUtf16(CutMark);
    qsizetype room = limit - mark.toUtf8().size();
    // Back to the start of a UTF-8 sequence: the bytes 10xxxxxx continue one.
    while (room > 0 && (quint8(utf8.at(room)) & 0xC0) == 0x80)
        --room;
    return QString::fromUtf8(utf8.left(room)) + mark;
}

} // namespace HistoryText
