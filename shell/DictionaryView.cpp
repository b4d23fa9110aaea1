/*
 * Turns a dictionary entry into paragraphs of role-tagged runs, writes them into a text pane after
 * its translation, and recolours them when the pane's palette changes. Paragraphs builds the list.
 * Append inserts it, giving each run the format from formatFor, which stores the run's role in a
 * custom property, and attaches one PaletteFollower to the pane. On a palette change the follower
 * calls Recolour. Recolour finds runs by that property and gives heading and quiet runs colours
 * worked out again from the new background, so Append and Recolour share nothing but the formats
 * in the document.
 */
#include "shell/DictionaryView.h"

#include "panes/FrameMarks.h"
#include "panes/Panes.h"
#include "panes/RichStyle.h"
#include "platform/Colours.h"
#include "shell/ShellTexts.h"

#include <QEvent>
#include <QPalette>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace dictionaryview {

using DictionaryView::Paragraph;
using DictionaryView::Role;

// Where a run keeps its role, so that a new palette can colour it again.
constexpr int RoleProperty = QTextFormat::UserProperty + 20;

// Base colours handed to legibleColour with the background; the pane shows whatever colour that
// returns, which may differ from these shades.
const QColor Maroon(128, 0, 0);
const QColor Grey(0x6e, 0x6e, 0x6e);

// A string of the reply as one line of the pane: its line breaks become
// spaces, and the characters the document takes for its structure stand-ins.
QString line(const QString &text)
{
    // After the frame marks go, each break becomes one space and spaces are not collapsed, so
    // "a\r\nb" gives "a  b". QTextDocument takes U+2029 as a new paragraph and U+2028 as a line
    // break, so leaving one in would split a run across lines or blocks.
    QString out = WithoutFrameMarks(text);
    for (QChar &c : out) {
        if (c == u'\r' || c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    }
    return out;
}

struct PartName
{
    const char *name;
    const Wording &wording;
};

// The parts of speech as the service names them, in English and in
// Vietnamese (it names them in one language of the request or the other).
const PartName PartNames[] = {
    {"noun", ShellText::PosNoun},
    {"danh từ", ShellText::PosNoun},
    {"verb", ShellText::PosVerb},
    {"động từ", ShellText::PosVerb},
    {"adjective", ShellText::PosAdjective},
    {"tính từ", ShellText::PosAdjective},
    {"adverb", ShellText::PosAdverb},
    {"trạng từ", ShellText::PosAdverb},
    {"phó từ", ShellText::PosAdverb},
    {"preposition", ShellText::PosPreposition},
    {"giới từ", ShellText::PosPreposition},
    {"pronoun", ShellText::PosPronoun},
    {"đại từ", ShellText::PosPronoun},
    {"conjunction", ShellText::PosConjunction},
    {"liên từ", ShellText::PosConjunction},
    {"interjection", ShellText::PosInterjection},
    {"thán từ", ShellText::PosInterjection},
    {"exclamation", ShellText::PosExclamation},
    {"từ cảm thán", ShellText::PosExclamation},
    {"article", ShellText::PosArticle},
    {"mạo từ", ShellText::PosArticle},
    {"determiner", ShellText::PosDeterminer},
    {"từ hạn định", ShellText::PosDeterminer},
    {"numeral", ShellText::PosNumeral},
    {"number", ShellText::PosNumeral},
    {"số từ", ShellText::PosNumeral},
    {"abbreviation", ShellText::PosAbbreviation},
    {"từ viết tắt", ShellText::PosAbbreviation},
    {"chữ viết tắt", ShellText::PosAbbreviation},
    {"phrase", ShellText::PosPhrase},
    {"cụm từ", ShellText::PosPhrase},
    {"prefix", ShellText::PosPrefix},
    {"tiền tố", ShellText::PosPrefix},
    {"suffix", ShellText::PosSuffix},
    {"hậu tố", ShellText::PosSuffix},
    {"particle", ShellText::PosParticle},
    {"trợ từ", ShellText::PosParticle},
    {"auxiliary verb", ShellText::PosAuxiliaryVerb},
    {"trợ động từ", ShellText::PosAuxiliaryVerb},
};

// A part of speech in the interface language; one the program does not know
// as the reply names it.
QString partName(const QString &name)
{
    // The key is put in NFC, trimmed and lower-cased, so " NOUN" or a decomposed Vietnamese name
    // still matches. The table's names are compared exactly as written, so a new entry there must
    // be lower-case and precomposed to ever match. Several names share one wording: "number" and
    // "numeral" both show Numeral. An unknown name keeps its own case and spelling.
    const QString key = name.normalized(QString::NormalizationForm_C).trimmed().toLower();
    for (const PartName &known : PartNames) {
        if (key == QString::fromUtf8(known.name))
            return Text(known.wording);
    }
    return line(name);
}

// An example sentence: its <b> and </b> marks start and end emphasis;
// everything else, markup included, is text.
Paragraph example(const QString &sentence)
{
    Paragraph runs;
    const QString text = line(sentence);
    bool bold = false;
    qsizetype from = 0;
    auto flush = [&](qsizetype to) {
        if (to > from)
            runs.append({text.mid(from, to - from), bold ? Role::Emphasis : Role::Plain});
    };
    // Marks are found in any case; each one closes the current run and is dropped. "a <B>big</b>
    // dog" gives "a " plain, "big" emphasis and " dog" plain, and flush skips empty stretches, so
    // "<b></b>" adds no run.
    for (qsizetype at = 0; at < text.size();) {
        const bool open = text.mid(at, 3).compare(QLatin1String("<b>"), Qt::CaseInsensitive) == 0;
        const bool close = !open && text.mid(at, 4).compare(QLatin1String("</b>"), Qt::CaseInsensitive) == 0;
        if (!open && !close) {
            ++at;
            continue;
        }
        flush(at);
        // A stray </b> only switches emphasis off, and an unclosed <b> lasts to the end of the
        // sentence.
        bold = open;
        at += open ? 3 : 4;
        from = at;
    }
    flush(text.size());
    return runs;
}

QString joined(const QStringList &words)
{
    QStringList lines;
    for (const QString &word : words)
        lines.append(line(word));
    return lines.join(QStringLiteral(", "));
}

} // namespace dictionaryview

namespace DictionaryView {

// Sections come in a fixed order. A part with an empty name gets no heading, but its senses,
// definitions or groups still appear. The Definitions, Examples and Synonyms headings follow from
// their lists being non-empty, even when every part in them is empty. An entry with nothing in it
// gives an empty list, which Append writes as nothing.
QList<Paragraph> Paragraphs(const DictionaryEntry &entry)
{
    using namespace dictionaryview;
    QList<Paragraph> out;
    // Label and value share one paragraph, the value after one space: alternatives "a" and "b"
    // show as "Other translations: a, b".
    const auto labelled = [&](const Wording &label, const QString &value) {
        out.append({{Text(label), Role::Heading}, {QLatin1Char(' ') + value, Role::Plain}});
    };
    if (!entry.sourceReading.isEmpty())
        labelled(ShellText::DictReading, line(entry.sourceReading));
    if (!entry.alternatives.isEmpty())
        labelled(ShellText::DictAlternatives, joined(entry.alternatives));
    for (const DictionaryEntry::PartOfSpeech &part : entry.dictionary) {
        if (!part.name.isEmpty())
            out.append({{partName(part.name), Role::Heading}});
        for (const DictionaryEntry::Sense &sense : part.senses) {
            Paragraph paragraph{{line(sense.word), Role::Plain}};
            if (!sense.backTranslations.isEmpty())
                paragraph.append({QStringLiteral(" \u2014 ") + joined(sense.backTranslations), Role::Quiet});
            out.append(paragraph);
        }
    }
    if (!entry.definitions.isEmpty()) {
        out.append({{Text(ShellText::DictDefinitions), Role::Heading}});
        for (const DictionaryEntry::DefinedPart &part : entry.definitions) {
            if (!part.name.isEmpty())
                out.append({{partName(part.name), Role::Heading}});
            // Numbering restarts at 1 for each part. An example gets its own quiet paragraph,
            // indented four spaces and in curly quotes.
            int number = 0;
            for (const DictionaryEntry::Definition &definition : part.definitions) {
                out.append({{QStringLiteral("%1. ").arg(++number) + line(definition.gloss), Role::Plain}});
                if (!definition.example.isEmpty())
                    out.append({{QStringLiteral("    \u201C") + line(definition.example) + QStringLiteral("\u201D"),
                                 Role::Quiet}});
            }
        }
    }
    if (!entry.examples.isEmpty()) {
        out.append({{Text(ShellText::DictExamples), Role::Heading}});
        for (const QString &sentence : entry.examples)
            out.append(example(sentence));
    }
    if (!entry.synonyms.isEmpty()) {
        out.append({{Text(ShellText::DictSynonyms), Role::Heading}});
        for (const DictionaryEntry::SynonymPart &part : entry.synonyms) {
            if (!part.name.isEmpty())
                out.append({{partName(part.name), Role::Heading}});
            for (const QStringList &group : part.groups)
                out.append({{joined(group), Role::Plain}});
        }
    }
    return out;
}

QColor HeadingColour(const QColor &background)
{
    return legibleColour(dictionaryview::Maroon, background);
}

QColor QuietColour(const QColor &background)
{
    return legibleColour(dictionaryview::Grey, background);
}

namespace formats {

// Starts from the style's character format 0, the same one Append gives its blocks, and stores the
// role so that Recolour can find the run later. Plain and Emphasis keep the style's colour, so a
// palette change alters only Heading and Quiet runs.
QTextCharFormat formatFor(Role role, const TRVStyle &style, const QColor &background)
{
    QTextCharFormat format = style.charFormat(0);
    format.setProperty(dictionaryview::RoleProperty, int(role));
    switch (role) {
    case Role::Plain:
        break;
    case Role::Heading:
        format.setFontWeight(QFont::Bold);
        format.setForeground(HeadingColour(background));
        break;
    case Role::Quiet:
        format.setForeground(QuietColour(background));
        break;
    case Role::Emphasis:
        format.setFontWeight(QFont::Bold);
        break;
    }
    return format;
}

// Colours the pane's entry again whenever the pane's palette changes (the
// desktop's theme), once the pane has its new colours.
class PaletteFollower : public QObject
{
public:
    // Parented to the pane, so it is deleted with it; Append looks for this object name so that a
    // pane never gets a second follower.
    explicit PaletteFollower(QTextEdit *pane) : QObject(pane), m_pane(pane)
    {
        setObjectName(QStringLiteral("DictionaryColours"));
        pane->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_pane && event->type() == QEvent::PaletteChange)
            Recolour(m_pane->document(), m_pane->palette().color(QPalette::Base));
        // Returning false lets the pane handle the change as usual. The event comes after the new
        // palette is set, so palette() already gives the new background.
        return false;
    }

private:
    QTextEdit *m_pane;
};

} // namespace formats

void Append(QTextEdit *pane, const DictionaryEntry &entry, const TRVStyle &style)
{
    const QList<Paragraph> paragraphs = Paragraphs(entry);
    if (paragraphs.isEmpty())
        return;
    if (!pane->findChild<QObject *>(QStringLiteral("DictionaryColours"), Qt::FindDirectChildrenOnly))
        new formats::PaletteFollower(pane);
    // The colours come from the background at this moment; later theme changes reach the entry
    // only through the follower.
    const QColor background = pane->palette().color(QPalette::Base);
    QTextDocument *document = pane->document();
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    // One edit block, so a single undo removes the whole entry, separator included.
    cursor.beginEditBlock();
    const QTextBlockFormat block = style.blockFormat(0);
    cursor.insertBlock(block, style.charFormat(0)); // the empty paragraph between
    for (const Paragraph &paragraph : paragraphs) {
        cursor.insertBlock(block, style.charFormat(0));
        for (const Run &run : paragraph)
            cursor.insertText(run.text, formats::formatFor(run.role, style, background));
    }
    cursor.endEditBlock();
}

void Recolour(QTextDocument *document, const QColor &background)
{
    const QColor heading = HeadingColour(background);
    const QColor quiet = QuietColour(background);
    QTextCursor cursor(document);
    bool editing = false;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QVariant role = fragment.charFormat().property(dictionaryview::RoleProperty);
            // Text without the role property, such as the translation, is skipped, as are Plain
            // and Emphasis runs below.
            if (!role.isValid())
                continue;
            QColor colour;
            if (role.toInt() == int(Role::Heading))
                colour = heading;
            else if (role.toInt() == int(Role::Quiet))
                colour = quiet;
            else
                continue;
            // The edit block opens only at the first change, so a document without an entry gets
            // no empty undo step.
            if (!editing) {
                cursor.beginEditBlock();
                editing = true;
            }
            // A format holding only the foreground keeps each run's weight and role property when
            // merged, so recolouring can repeat on every palette change.
            QTextCharFormat format;
            format.setForeground(colour);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.mergeCharFormat(format);
        }
    }
    if (editing)
        cursor.endEditBlock();
}

} // namespace DictionaryView
