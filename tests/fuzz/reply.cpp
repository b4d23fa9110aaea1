// Any reply body of the translation service is read into a translation or a message, never a crash.
//
// A reply of the translation service as the main window handles it: the body's
// bytes decoded by DecodeReply, then read by ParseReply. Rules checked:
//  - well-formed UTF-8 decodes to exactly those characters (a leading
//    byte-order mark dropped); anything else decodes to nothing at all;
//  - the parse either understands the reply (no message) or gives one of the
//    known messages and no translation;
//  - a translation only comes from a JSON array, and holds no more characters
//    than the reply;
//  - the reply is understood exactly when Qt's JSON document reader finds an
//    array whose element 0 is an array, and the translation is then the same
//    (element 0 of each array segment, joined);
//  - read with its dictionary parts, it gives the same translation and
//    message, and an entry within the lists' limits.
#include "FuzzSupport.h"

#include "translate/ReplyParser.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstddef>
#include <cstdint>

namespace {

const char *const ParseFailure = "ERROR: Failed to parse translation results.";

const char *const Messages[] = {
    "Internet Connection Closed.",
    "Connection timed out. ( Blocked? )",
    "Translate Engine disabled, Please try again later.",
    "Too many requests, Please try again later.",
    ParseFailure,
};

bool knownMessage(const QString &message)
{
    for (const char *known : Messages) {
        if (message == QLatin1String(known))
            return true;
    }
    return false;
}

// The translation as the document reader gives it; false when the reply is
// not understood.
bool documentTranslation(const QString &text, QString &translation)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    const QJsonArray top = document.array();
    if (error.error != QJsonParseError::NoError || !document.isArray() || top.isEmpty() || !top.at(0).isArray())
        return false;
    for (const QJsonValue &segment : top.at(0).toArray()) {
        const QJsonValue piece = segment.toArray().at(0);
        if (segment.isArray() && piece.isString())
            translation += piece.toString();
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::quietQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const QString text = DecodeReply(bytes);

    if (fuzz::isValidUtf8(bytes)) {
        const QByteArray body = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
        fuzz::check(text.toUtf8() == body, "well-formed UTF-8 decoded to other characters", fuzz::shown(text));
    } else {
        fuzz::check(text.isEmpty(), "broken UTF-8 decoded to text", fuzz::shown(text));
    }

    const ParsedReply reply = ParseReply(text);
    if (!reply.message.isEmpty()) {
        fuzz::check(knownMessage(reply.message), "unknown message", fuzz::shown(reply.message));
        fuzz::check(reply.translation.isEmpty(), "a message together with a translation");
    } else {
        // The JSON reader itself passes over one byte-order mark (a second one,
        // after the one the decoding dropped).
        const QString json = text.startsWith(QChar::ByteOrderMark) ? text.mid(1) : text;
        fuzz::check(json.trimmed().startsWith(u'['), "a translation from something other than an array",
                    fuzz::shown(text));
        fuzz::check(reply.translation.size() <= text.size(), "a translation longer than the reply");
    }

    const bool failureText = !reply.message.isEmpty() && reply.message != QLatin1String(ParseFailure);
    QString translation;
    if (!failureText) {
        const bool understood = documentTranslation(text, translation);
        fuzz::check(understood == reply.message.isEmpty(), "understood otherwise than by the document reader",
                    fuzz::shown(text));
        fuzz::check(translation == reply.translation, "another translation than the document reader's",
                    fuzz::shown(text));
    }

    const ParsedReply withDictionary = ParseReply(text, true);
    fuzz::check(withDictionary.message == reply.message && withDictionary.translation == reply.translation,
                "the dictionary parts changed the translation or the message", fuzz::shown(text));
    const DictionaryEntry &entry = withDictionary.dictionary;
    fuzz::check(entry.alternatives.size() <= DictionaryLimit::Alternatives
                    && entry.dictionary.size() <= DictionaryLimit::PartsOfSpeech
                    && entry.definitions.size() <= DictionaryLimit::PartsOfSpeech
                    && entry.synonyms.size() <= DictionaryLimit::PartsOfSpeech
                    && entry.examples.size() <= DictionaryLimit::Examples
                    && entry.sourceReading.size() <= DictionaryLimit::StringLength,
                "a dictionary list beyond its limit", fuzz::shown(text));
    for (const DictionaryEntry::PartOfSpeech &part : entry.dictionary) {
        fuzz::check(!part.senses.isEmpty() && part.senses.size() <= DictionaryLimit::Senses,
                    "a part of speech without senses or with too many", fuzz::shown(text));
        for (const DictionaryEntry::Sense &sense : part.senses)
            fuzz::check(!sense.word.isEmpty() && sense.backTranslations.size() <= DictionaryLimit::BackTranslations,
                        "an empty sense or too many back-translations", fuzz::shown(text));
    }
    return 0;
}
