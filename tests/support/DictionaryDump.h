#pragma once

#include "translate/DictionaryEntry.h"

#include <QString>
#include <QStringList>

namespace testsupport {

// A dictionary entry as lines a test compares: "reading: ...",
// "alternatives: a | b", "pos NAME: word = back, back; word", "md NAME: gloss
// {example}", "ex: sentence", "ss NAME: a, b | c" (nothing for what the entry
// lacks).
inline QStringList dumped(const DictionaryEntry &entry)
{
    QStringList lines;
    if (!entry.sourceReading.isEmpty())
        lines << QStringLiteral("reading: ") + entry.sourceReading;
    if (!entry.alternatives.isEmpty())
        lines << QStringLiteral("alternatives: ") + entry.alternatives.join(QStringLiteral(" | "));
    for (const DictionaryEntry::PartOfSpeech &part : entry.dictionary) {
        QStringList senses;
        for (const DictionaryEntry::Sense &sense : part.senses)
            senses << (sense.backTranslations.isEmpty()
                           ? sense.word
                           : sense.word + QStringLiteral(" = ") + sense.backTranslations.join(QStringLiteral(", ")));
        lines << QStringLiteral("pos %1: %2").arg(part.name, senses.join(QStringLiteral("; ")));
    }
    for (const DictionaryEntry::DefinedPart &part : entry.definitions) {
        for (const DictionaryEntry::Definition &definition : part.definitions)
            lines << QStringLiteral("md %1: %2 {%3}").arg(part.name, definition.gloss, definition.example);
    }
    for (const QString &example : entry.examples)
        lines << QStringLiteral("ex: ") + example;
    for (const DictionaryEntry::SynonymPart &part : entry.synonyms) {
        QStringList groups;
        for (const QStringList &group : part.groups)
            groups << group.join(QStringLiteral(", "));
        lines << QStringLiteral("ss %1: %2").arg(part.name, groups.join(QStringLiteral(" | ")));
    }
    return lines;
}

} // namespace testsupport
