#pragma once

#include "translate/DictionaryEntry.h"

#include <QByteArrayView>
#include <QString>

// Where a reply's dictionary parts are: the JSON text of each element of the
// top-level array that holds one, and the readings of the source found in
// the rows of element 0. The text stays the reply's; nothing is copied.
struct DictionaryParts
{
    // The places in the top-level array (the service's layout).
    static constexpr int DictionaryIndex = 1;   // by part of speech, with back-translations
    static constexpr int AlternativesIndex = 5; // other translations of each segment
    static constexpr int SynonymsIndex = 11;
    static constexpr int DefinitionsIndex = 12;
    static constexpr int ExamplesIndex = 13;
    // The place of the source's reading in a row of element 0.
    static constexpr int ReadingIndex = 3;

    QByteArrayView dictionary;
    QByteArrayView alternatives;
    QByteArrayView synonyms;
    QByteArrayView definitions;
    QByteArrayView examples;
    QString reading;

    // The part kept at that place of the top-level array; null for the others.
    QByteArrayView *at(int index)
    {
        switch (index) {
        case DictionaryIndex:
            return &dictionary;
        case AlternativesIndex:
            return &alternatives;
        case SynonymsIndex:
            return &synonyms;
        case DefinitionsIndex:
            return &definitions;
        case ExamplesIndex:
            return &examples;
        default:
            return nullptr;
        }
    }
    // The first reading that is neither empty nor too long is kept.
    void addReading(const QString &text)
    {
        if (reading.isEmpty() && text.size() <= DictionaryLimit::StringLength)
            reading = text.trimmed();
    }
};

// Reads the parts into an entry; `translation` is left out of the
// alternatives.
DictionaryEntry ReadDictionary(const DictionaryParts &parts, const QString &translation);
