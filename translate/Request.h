#pragma once

#include <QByteArray>
#include <QString>

struct HttpSettings;

// The encoded text below this length goes by GET, from it on by form POST.
inline constexpr int PostThreshold = 1960;

inline constexpr char UserAgent[] =
    "Mozilla/5.0 (Windows; U; Windows NT 6.1; en-US) AppleWebKit/534.13 (KHTML, like Gecko) "
    "Chrome/9.0.597.67 Safari/534";

// Prepares the settings a request starts from: the service's headers in the
// order they are sent, in place of any headers they held (the proxy and the
// limits stay).
void ConfigureRequest(HttpSettings &settings, const QString &baseUrl);

// One request of the translation service for a text.
struct TranslationRequest
{
    bool post = false;
    QByteArray url;  // with the query for a GET
    QByteArray body; // the form fields for a POST
};

// The longest reply accepted for a request of up to `requestChars`
// characters: the client's default (sized for DefaultMaxRequestChars) up to
// that many, in proportion to the characters above, at most twice the default.
qint64 ReplyLimitFor(int requestChars);

// The fields that ask the service for a word's dictionary entry beside its
// translation: by part of speech, definitions, examples, synonyms, the
// reading of the source and other translations.
inline constexpr char DictionaryRequestFields[] = "dt=bd&dt=md&dt=ex&dt=ss&dt=rm&dt=at";

// The longest text that gets a dictionary entry: words and characters after
// trimming.
inline constexpr int DictionaryMaxWords = 5;
inline constexpr int DictionaryMaxCharacters = 80;

// Whether a text is a word or a short phrase: after white space is trimmed
// from its ends, at most DictionaryMaxWords words and DictionaryMaxCharacters
// characters (as a reader counts them: a letter with its marks is one). A
// word is a run between white space that holds a letter or a digit, so
// "well-known", "don't" and "hello!" are one word each and a dash or an
// ellipsis standing alone is none.
bool IsDictionaryText(const QString &text);

// The request for a text with a client value (a valid one: see ClientList);
// the client field is the request's first. With `dictionary`, a GET also
// asks for the dictionary entry (a POST, for a long text, never does).
TranslationRequest BuildTranslationRequest(const QString &baseUrl, const QString &text, const QString &sourceLang,
                                           const QString &targetLang, const QString &client = QStringLiteral("gtx"),
                                           bool dictionary = false);
