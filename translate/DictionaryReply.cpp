/*
 * Reads the dictionary parts of a translation reply into a DictionaryEntry, each part being the
 * JSON text of one element of the reply. ReadDictionary parses each part once with partValue and
 * hands it to the reader for its layout. The readers walk it with item, list and text, which turn
 * an unexpected shape into undefined, an empty array or an empty string, so a missing or odd part
 * gives empty lists rather than a failure.
 */
#include "translate/DictionaryReply.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

namespace dictionaryreply {

// A part's JSON value; undefined when it is missing or too large. The whole
// reply was read before, so a part is always well-formed JSON.
QJsonValue partValue(QByteArrayView bytes)
{
    // An absent part is an empty view; a part over PartBytes is dropped whole, not cut.
    if (bytes.isEmpty() || bytes.size() > DictionaryLimit::PartBytes)
        return QJsonValue(QJsonValue::Undefined);
    QByteArray wrapped;
    wrapped.reserve(bytes.size() + 2);
    // Wrapping makes the part the single element of an array document, so a part that is a bare
    // string or number parses too, since QJsonDocument::fromJson takes only an array or an object
    // at the top.
    wrapped.append('[').append(bytes).append(']');
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(wrapped, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return QJsonValue(QJsonValue::Undefined);
    return document.array().at(0);
}

// The value at an index of an array; undefined for anything else.
QJsonValue item(const QJsonValue &value, int index)
{
    if (!value.isArray())
        return QJsonValue(QJsonValue::Undefined);
    // An index past the end also gives undefined, so callers never check the array's size.
    return value.toArray().at(index);
}

QJsonArray list(const QJsonValue &value)
{
    // A non-array gives an empty array, so the readers' loops run zero times over a missing or odd
    // element.
    return value.isArray() ? value.toArray() : QJsonArray();
}

// A string worth showing: not empty, not blank, not too long.
QString text(const QJsonValue &value)
{
    if (!value.isString())
        return {};
    QString string = value.toString();
    // The length is checked before trimming, so an over-long string is left out even if it is
    // mostly blanks.
    if (string.size() > DictionaryLimit::StringLength)
        return {};
    string = string.trimmed();
    return string;
}

// The strings of a list, at most `limit`, each once.
QStringList texts(const QJsonValue &value, int limit)
{
    QStringList out;
    for (const QJsonValue element : list(value)) {
        // The limit is checked before each element, and skipped empty or repeated strings do not
        // count: with limit 2, ["a", "a", " ", "b", "c"] gives ["a", "b"].
        if (out.size() >= limit)
            break;
        const QString string = text(element);
        if (!string.isEmpty() && !out.contains(string))
            out.append(string);
    }
    return out;
}

// [[name, [terms...], [[word, [back-translations...], null, score], ...], base form, n], ...]
QList<DictionaryEntry::PartOfSpeech> readDictionary(const QJsonValue &part)
{
    QList<DictionaryEntry::PartOfSpeech> parts;
    for (const QJsonValue entry : list(part)) {
        if (parts.size() >= DictionaryLimit::PartsOfSpeech)
            break;
        DictionaryEntry::PartOfSpeech pos;
        pos.name = text(item(entry, 0));
        QStringList seen;
        for (const QJsonValue sense : list(item(entry, 2))) {
            if (pos.senses.size() >= DictionaryLimit::Senses)
                break;
            const QString word = text(item(sense, 0));
            // A sense without a word is skipped, and a repeated word keeps only its first
            // back-translations.
            if (word.isEmpty() || seen.contains(word))
                continue;
            seen.append(word);
            pos.senses.append({word, texts(item(sense, 1), DictionaryLimit::BackTranslations)});
        }
        // Without the detailed list, the plain list of translations.
        if (pos.senses.isEmpty()) {
            // Used only when no detailed sense gave a word; these senses have no
            // back-translations.
            for (const QString &word : texts(item(entry, 1), DictionaryLimit::Senses))
                pos.senses.append({word, {}});
        }
        // A part with no sense is dropped, so it takes none of the PartsOfSpeech places.
        if (!pos.senses.isEmpty())
            parts.append(pos);
    }
    return parts;
}

// [[segment, null, [[alternative, score, ...], ...], [[from, to]], segment, ...], ...]
QStringList readAlternatives(const QJsonValue &part, const QString &translation)
{
    QStringList out;
    const QString shown = translation.trimmed();
    for (const QJsonValue segment : list(part)) {
        for (const QJsonValue alternative : list(item(segment, 2))) {
            // The limit spans all segments together; returning ends both loops at once.
            if (out.size() >= DictionaryLimit::Alternatives)
                return out;
            const QString word = text(item(alternative, 0));
            // Both sides are trimmed before comparing, so the shown translation is left out even
            // when padded with blanks.
            if (!word.isEmpty() && word != shown && !out.contains(word))
                out.append(word);
        }
    }
    return out;
}

// [[name, [[[synonym, ...], id], ...], base form, n], ...]
QList<DictionaryEntry::SynonymPart> readSynonyms(const QJsonValue &part)
{
    QList<DictionaryEntry::SynonymPart> parts;
    for (const QJsonValue entry : list(part)) {
        if (parts.size() >= DictionaryLimit::PartsOfSpeech)
            break;
        DictionaryEntry::SynonymPart pos;
        pos.name = text(item(entry, 0));
        for (const QJsonValue group : list(item(entry, 1))) {
            if (pos.groups.size() >= DictionaryLimit::SynonymGroups)
                break;
            const QStringList words = texts(item(group, 0), DictionaryLimit::Synonyms);
            if (!words.isEmpty())
                pos.groups.append(words);
        }
        if (!pos.groups.isEmpty())
            parts.append(pos);
    }
    return parts;
}

// [[name, [[gloss, id, example], ...], base form, n], ...]
QList<DictionaryEntry::DefinedPart> readDefinitions(const QJsonValue &part)
{
    QList<DictionaryEntry::DefinedPart> parts;
    for (const QJsonValue entry : list(part)) {
        if (parts.size() >= DictionaryLimit::PartsOfSpeech)
            break;
        DictionaryEntry::DefinedPart pos;
        pos.name = text(item(entry, 0));
        for (const QJsonValue definition : list(item(entry, 1))) {
            if (pos.definitions.size() >= DictionaryLimit::Definitions)
                break;
            const QString gloss = text(item(definition, 0));
            if (!gloss.isEmpty())
                pos.definitions.append({gloss, text(item(definition, 2))});
        }
        if (!pos.definitions.isEmpty())
            parts.append(pos);
    }
    return parts;
}

// [[[sentence, null, null, null, null, id], ...]]
QStringList readExamples(const QJsonValue &part)
{
    QStringList out;
    // The sentences sit in the first element of the part, not in the part itself.
    for (const QJsonValue example : list(item(part, 0))) {
        if (out.size() >= DictionaryLimit::Examples)
            break;
        const QString sentence = text(item(example, 0));
        if (!sentence.isEmpty() && !out.contains(sentence))
            out.append(sentence);
    }
    return out;
}

} // namespace dictionaryreply

DictionaryEntry ReadDictionary(const DictionaryParts &parts, const QString &translation)
{
    using namespace dictionaryreply;
    DictionaryEntry entry;
    entry.sourceReading = parts.reading;
    entry.alternatives = readAlternatives(partValue(parts.alternatives), translation);
    entry.dictionary = readDictionary(partValue(parts.dictionary));
    entry.definitions = readDefinitions(partValue(parts.definitions));
    entry.examples = readExamples(partValue(parts.examples));
    entry.synonyms = readSynonyms(partValue(parts.synonyms));
    return entry;
}
