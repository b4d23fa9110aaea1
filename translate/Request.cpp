#include "translate/Request.h"

#include "platform/HttpConnection.h"
#include "translate/QueryEncoding.h"
#include "translate/TextCutting.h"

#include <QTextBoundaryFinder>

#include <algorithm>

void ConfigureRequest(HttpSettings &settings, const QString &baseUrl)
{
    settings.headers = {
        {"Connection", "keep-alive"},
        {"Content-Type", "application/x-www-form-urlencoded"},
        {"Content-Length", QByteArray()}, // the body's length, for a POST
        {"Cache-control", "no-cache"},
        {"Pragma", "no-cache"},
        {"Host", QByteArray()}, // the host of the address
        {"Accept", "*/*"},
        {"Accept-Language", "en"},
        {"Referer", baseUrl.toUtf8()},
        {"User-Agent", UserAgent},
    };
}

bool IsDictionaryText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    int words = 0;
    bool inWord = false;
    bool counted = false;
    for (const QChar c : trimmed) {
        if (c.isSpace()) {
            inWord = false;
            continue;
        }
        if (!inWord) {
            inWord = true;
            counted = false;
        }
        if (!counted && c.isLetterOrNumber()) {
            counted = true;
            if (++words > DictionaryMaxWords)
                return false;
        }
    }
    if (words == 0)
        return false;
    if (trimmed.size() <= DictionaryMaxCharacters)
        return true;
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, trimmed);
    int characters = 0;
    while (clusters.toNextBoundary() >= 0) {
        if (++characters > DictionaryMaxCharacters)
            return false;
    }
    return true;
}

TranslationRequest BuildTranslationRequest(const QString &baseUrl, const QString &text, const QString &sourceLang,
                                           const QString &targetLang, const QString &client, bool dictionary)
{
    const QByteArray clientField = "client=" + client.toUtf8();
    const QByteArray q = EncodeQueryText(text.toUtf8());
    const QByteArray sl = sourceLang.toUtf8();
    const QByteArray tl = targetLang.toUtf8();
    TranslationRequest request;
    request.url = baseUrl.toUtf8() + "/translate_a/single";
    if (q.size() < PostThreshold) {
        // The dictionary fields go right after "dt=t", so that the fields
        // naming what the reply holds stay together and the text stays the
        // last field as always; the service lays its reply out by place
        // whatever their order, its element 0 still the translation.
        QByteArray fields = "dt=t&";
        if (dictionary)
            fields += QByteArray(DictionaryRequestFields) + '&';
        request.url += "?" + clientField + "&sl=" + sl + "&tl=" + tl + "&" + fields + "q=" + q;
    } else {
        request.post = true;
        request.body = clientField + "&dt=t&q=" + q + "&sl=" + sl + "&tl=" + tl;
    }
    return request;
}

qint64 ReplyLimitFor(int requestChars)
{
    // A real reply holds about 3 bytes for each character sent (the
    // translation, the source again, the JSON around them), so even the
    // longest request the settings take (MaxMaxRequestChars) is answered in
    // well under 2 MiB. The largest reply taken, though, is what a broken or
    // hostile server can send: one string as long as the reply costs the
    // window about 7 bytes of memory a byte (the reply, its text, the pane's
    // copy and layout) and holds its event loop while the pane takes the text.
    // So the limit grows with the request no further than twice the client's
    // default: 8 MiB, some 60 MB at most above idle.
    constexpr qint64 ceiling = qint64(8) << 20;
    const qint64 base = HttpSettings().maxReplyBytes;
    if (requestChars <= DefaultMaxRequestChars)
        return base;
    return std::max(base, std::min(base * requestChars / DefaultMaxRequestChars, ceiling));
}
