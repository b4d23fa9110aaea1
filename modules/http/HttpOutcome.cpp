#include "modules/http/HttpOutcome.h"

#include "platform/HttpFailures.h"

#include <cerrno>

namespace {

// Socket failures in the numbering and wording people know from Windows
// programs and their error messages.
QString socketError(int code, const char *description)
{
    return QStringLiteral("Socket Error # %1\r\n%2").arg(code).arg(QLatin1String(description));
}

QString socketErrorFromErrno(long osErrno)
{
    switch (osErrno) {
    case ECONNREFUSED:
        return socketError(10061, "Connection refused.");
    case ECONNRESET:
    case EPIPE:
        return socketError(10054, "Connection reset by peer.");
    case ETIMEDOUT:
        return QString::fromLatin1(HttpFailure::TimedOut);
    case EHOSTUNREACH:
        return socketError(10065, "No route to host.");
    case ENETUNREACH:
        return socketError(10051, "Network is unreachable.");
    case ENETDOWN:
        return socketError(10050, "Network is down.");
    case EHOSTDOWN:
        return socketError(10064, "Host is down.");
    case ECONNABORTED:
        return socketError(10053, "Software caused connection abort.");
    default:
        return QString();
    }
}

HttpFailureText failure(const char *text, bool dropBody = false)
{
    return {QString::fromLatin1(text), dropBody};
}

HttpFailureText statusLineFailure(const QByteArray &statusLine)
{
    return {QString::fromLatin1(statusLine), true};
}

// The text for a failed connect, send or receive.
HttpFailureText socketFailure(const HttpOutcome &outcome)
{
    if (outcome.connectStatus >= 300 && !outcome.statusLine.isEmpty())
        return statusLineFailure(outcome.statusLine); // the proxy refused the tunnel
    HttpFailureText result{socketErrorFromErrno(outcome.osErrno)};
    if (result.text.isEmpty() && outcome.osErrno == 0 && outcome.result == CURLE_RECV_ERROR)
        return failure(HttpFailure::ConnectionClosed);
    return result;
}

} // namespace

HttpFailureText HttpFailureFor(const HttpOutcome &outcome)
{
    if (outcome.aborted)
        return failure(HttpFailure::Aborted);
    if (outcome.idleTimedOut || !outcome.finished)
        return failure(HttpFailure::TimedOut);
    // Beyond our limit on the whole, or the library's on a single line (which
    // it reports as lack of memory, after the request went out and before
    // the reply's headers were complete).
    if (outcome.headersTooLarge
        || (outcome.result == CURLE_OUT_OF_MEMORY && outcome.requestSize > 0 && !outcome.headersComplete))
        return failure(HttpFailure::HeadersTooLarge, true);

    HttpFailureText result;
    switch (outcome.result) {
    case CURLE_OK:
        if (!outcome.headersComplete)
            return failure(HttpFailure::ConnectionClosed);
        if (outcome.status >= 300) {
            HttpFailureText refused = statusLineFailure(outcome.statusLine);
            refused.status = outcome.status;
            return refused;
        }
        return {};
    case CURLE_WRITE_ERROR:
        if (outcome.replyTooLarge)
            result = failure(HttpFailure::ReplyTooLarge);
        break;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return failure(HttpFailure::HostNotFound);
    case CURLE_OPERATION_TIMEDOUT:
        return failure(HttpFailure::TimedOut);
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
        return failure(HttpFailure::ConnectionClosed);
    case CURLE_COULDNT_CONNECT:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        result = socketFailure(outcome);
        break;
    default:
        break;
    }
    if (result.text.isEmpty()) {
        // The library's own description, as precise as it has it.
        result.text = outcome.errorText.isEmpty() ? QString::fromUtf8(curl_easy_strerror(outcome.result))
                                                  : QString::fromUtf8(outcome.errorText);
    }
    return result;
}
