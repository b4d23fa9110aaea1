/*
 * Builds a Host header value from an encoded URL.
 */
#include "modules/http/HostHeader.h"

#include <QUrl>

QByteArray HostHeaderFor(const QByteArray &url)
{
    const QUrl parsed = QUrl::fromEncoded(url);
    QByteArray host = parsed.host(QUrl::FullyEncoded).toUtf8();
    // An IPv6 host such as ::1 becomes [::1].
    if (host.contains(':'))
        host = '[' + host + ']';
    if (parsed.port() > 0)
        host += ':' + QByteArray::number(parsed.port());
    return host;
}
