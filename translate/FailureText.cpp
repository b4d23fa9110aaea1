/*
 * Puts a connection failure into the interface language for a message box: a text equal to a known
 * line becomes its wording, and a socket error keeps its number while its second line goes through
 * the same lookup.
 */
#include "translate/FailureText.h"

#include "platform/HttpFailures.h"
#include "translate/TranslateTexts.h"

#include <QRegularExpression>

namespace {

struct KnownText
{
    const char *text;
    const Wording &wording;
};

// The lines the connection writes, each compared whole.
const KnownText KnownLines[] = {
    {HttpFailure::Aborted, TranslateText::Aborted},
    {HttpFailure::NotStarted, TranslateText::NotStarted},
    {HttpFailure::ConnectionClosed, TranslateText::ClosedGracefully},
    {HttpFailure::HeadersTooLarge, TranslateText::HeadersTooLarge},
    {HttpFailure::ReplyTooLarge, TranslateText::ReplyTooLarge},
    {"Connection timed out.", TranslateText::ConnectionTimedOut},
    {"Host not found.", TranslateText::HostNotFound},
    {"Connection refused.", TranslateText::ConnectionRefused},
    {"Connection reset by peer.", TranslateText::ConnectionReset},
    {"No route to host.", TranslateText::NoRoute},
    {"Network is unreachable.", TranslateText::NetworkUnreachable},
    {"Network is down.", TranslateText::NetworkDown},
    {"Host is down.", TranslateText::HostDown},
    {"Software caused connection abort.", TranslateText::ConnectionAborted},
};

QString shownLine(const QString &line)
{
    // Only a whole, exact match counts; any other line, such as a status line, comes back
    // unchanged.
    for (const KnownText &known : KnownLines) {
        if (line == QLatin1String(known.text))
            return Text(known.wording);
    }
    return line;
}

} // namespace

QString ShownFailure(const QString &failure)
{
    // Anchored, with no CR or LF allowed in the second line: "Socket Error # 10061" CR LF
    // "Connection refused." gives the SocketError wording with 10061, CR LF, then the
    // ConnectionRefused wording.
    static const QRegularExpression socketError(QStringLiteral("^Socket Error # (\\d+)\r\n([^\r\n]*)$"));
    const QRegularExpressionMatch match = socketError.match(failure);
    if (match.hasMatch())
        return Text(TranslateText::SocketError).arg(match.captured(1)) + QStringLiteral("\r\n")
               + shownLine(match.captured(2));
    return shownLine(failure);
}
