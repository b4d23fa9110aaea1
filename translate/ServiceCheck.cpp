/*
 * Probes the translation service with each client value in turn and reports one aligned line per
 * value. The settings are copied and given the service's headers, and one connection serves every
 * request. Each request starts no sooner than intervalMs after the previous start. A reply counts
 * as working only when it parses without a message; an HTTP status error or any other exception
 * becomes the status text instead.
 */
#include "translate/ServiceCheck.h"

#include "platform/HttpModule.h"
#include "translate/ReplyParser.h"
#include "translate/Request.h"

#include <QThread>

#include <algorithm>
#include <chrono>

bool CheckService(const QString &baseUrl, const HttpSettings &clientSettings, const QStringList &clients,
                  int intervalMs, const std::function<void(const QString &line)> &line)
{
    HttpSettings settings = clientSettings;
    ConfigureRequest(settings, baseUrl);
    const std::unique_ptr<HttpConnection> connection = HttpModule::connect();
    // The longest value pads the first column; with "gtx" and "dict-chrome-ex" the width is 14, so
    // "gtx" gets 11 trailing blanks.
    qsizetype width = 0;
    for (const QString &client : clients)
        width = std::max(width, client.size());

    using Clock = std::chrono::steady_clock;
    bool anyWorks = false;
    bool first = true;
    Clock::time_point lastStart;
    for (const QString &client : clients) {
        if (!first) {
            // The wait runs from the previous start, not its end, so a slow reply shortens it.
            // With intervalMs 2000 and a reply that takes 1500 ms, the next request waits about
            // 500 ms; a reply slower than the interval gives no wait at all.
            const auto wait = lastStart + std::chrono::milliseconds(intervalMs) - Clock::now();
            if (wait.count() > 0)
                QThread::msleep(std::chrono::ceil<std::chrono::milliseconds>(wait).count());
        }
        first = false;
        lastStart = Clock::now();
        // The text is short and no dictionary is asked for, so every value gets a plain GET with
        // the same text and languages.
        const TranslationRequest request = BuildTranslationRequest(baseUrl, QStringLiteral("hello"),
                                                                   QStringLiteral("en"), QStringLiteral("vi"), client);
        QString status;
        bool works = false;
        try {
            QByteArray reply;
            if (request.post)
                connection->post(settings, request.url, request.body, reply);
            else
                connection->get(settings, request.url, reply);
            // A call that returns without throwing is reported as 200.
            status = QStringLiteral("200");
            // A 200 whose body is a known failure text, or no translation array, still counts as
            // refused.
            works = ParseReply(DecodeReply(reply)).message.isEmpty();
            if (!works)
                status += QStringLiteral(" (no translation)");
        } catch (const HttpStatusError &e) {
            status = QString::number(e.status());
        } catch (const std::exception &e) {
            // One line: the failure's own line breaks become blanks.
            status = QString::fromUtf8(e.what()).simplified();
        }
        // One working value makes the result true, but the loop still tries every value so each
        // one gets its line.
        anyWorks = anyWorks || works;
        line(
            QStringLiteral("%1  %2  %3")
                .arg(client.leftJustified(width), status, works ? QStringLiteral("works") : QStringLiteral("refused")));
    }
    return anyWorks;
}
