#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What the service's reply tells about a word or a short phrase beside its
// translation, as far as the reply holds it. Every list may be empty; the
// strings are the reply's own (an example keeps its <b>..</b> marks).
struct DictionaryEntry
{
    // One translation of the text with the words it translates back into.
    struct Sense
    {
        QString word;
        QStringList backTranslations;
    };
    // A part of speech as the reply names it, with its translations.
    struct PartOfSpeech
    {
        QString name;
        QList<Sense> senses;
    };
    struct Definition
    {
        QString gloss;
        QString example; // empty when the reply gives none
    };
    struct DefinedPart
    {
        QString name;
        QList<Definition> definitions;
    };
    struct SynonymPart
    {
        QString name;
        QList<QStringList> groups; // each group words of one sense
    };

    QString sourceReading;          // how the text is pronounced
    QStringList alternatives;       // other translations of the whole text
    QList<PartOfSpeech> dictionary; // translations by part of speech
    QList<DefinedPart> definitions; // meanings in the source language
    QStringList examples;           // sentences using the text
    QList<SynonymPart> synonyms;    // words of the same meaning

    bool isEmpty() const
    {
        return sourceReading.isEmpty() && alternatives.isEmpty() && dictionary.isEmpty() && definitions.isEmpty()
               && examples.isEmpty() && synonyms.isEmpty();
    }
};

// How much of each list is kept: the reply of a common word holds dozens of
// translations and examples; a learner reads a handful, and a reply that
// holds thousands costs no more than these.
namespace DictionaryLimit {
inline constexpr int Alternatives = 8;
inline constexpr int PartsOfSpeech = 12;
inline constexpr int Senses = 12;
inline constexpr int BackTranslations = 8;
inline constexpr int Definitions = 6;
inline constexpr int Examples = 5;
inline constexpr int SynonymGroups = 6;
inline constexpr int Synonyms = 10;
// The longest reading, word or sentence kept, in UTF-16 units; a longer one
// is left out.
inline constexpr int StringLength = 2000;
// The largest dictionary part of a reply (its bytes) that is read; a larger
// one is left out whole.
inline constexpr int PartBytes = 256 * 1024;
} // namespace DictionaryLimit
