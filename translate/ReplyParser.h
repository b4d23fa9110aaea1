#pragma once

#include "translate/DictionaryEntry.h"

#include <QByteArray>
#include <QString>

struct ParsedReply
{
    QString translation;        // the translated text; empty when message is set
    QString message;            // empty exactly when the reply was understood
    DictionaryEntry dictionary; // what the reply tells of a word, when asked for
};

// The reply bytes as text: UTF-8, and nothing at all when any sequence in
// them is broken.
QString DecodeReply(const QByteArray &bytes);

// Reads a reply of the translation service (or the failure text that stands in
// its place). A known failure text gives its friendly message; a JSON array
// gives the concatenated translations of its segments; anything else gives
// "ERROR: Failed to parse translation results.". Of the reply only the
// translation is kept, so reading takes about the memory of the text and the
// translation, whatever the reply's shape.
//
// With `dictionary`, the dictionary parts of the reply (see
// DictionaryRequestFields) are read too, each within DictionaryLimit: a part
// that is missing, too large or of another shape than the service gives is
// left out, quietly, and never changes the translation or the message.
ParsedReply ParseReply(const QString &text, bool dictionary = false);
