/*
 * Parses and keeps the client values sent with service requests. ClientList turns a
 * comma-separated setting into at most MaxClients unique valid values, falling back to the
 * defaults. PieceIntervalMs bounds the spacing setting, and RefusesClient tells a refusal of the
 * value from other failures by parsing the body. ServiceClients holds the list and the value that
 * last worked under one mutex, and order puts that value first.
 */
#include "translate/ServiceClients.h"

#include "translate/ReplyParser.h"

namespace {

// Comparing UTF-16 units against ASCII ranges means no non-ASCII character passes.
bool validClient(const QString &value)
{
    if (value.isEmpty() || value.size() > MaxClientLength)
        return false;
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.'
                        || u == '_' || u == '-';
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

QStringList ClientList(const QString &configured, QStringList *ignored)
{
    QStringList values;
    // For example, " gtx , ,gtx,a b" gives only "gtx": the blanks are trimmed, the empty part and
    // "a b" are invalid, and the second "gtx" is a duplicate.
    for (const QString &part : configured.split(QLatin1Char(','))) {
        const QString value = part.trimmed();
        if (!validClient(value) || values.contains(value))
            continue;
        if (values.size() < MaxClients) {
            values.append(value);
        } else if (!ignored) {
            break;
        } else if (!ignored->contains(value)) {
            ignored->append(value);
        }
    }
    // An empty setting splits into one empty part, which is invalid, so it ends here too.
    if (values.isEmpty())
        return QString::fromLatin1(DefaultClientList).split(QLatin1Char(','));
    return values;
}

int PieceIntervalMs(qint64 configured)
{
    // Out-of-range values fall back to the default instead of being clamped, so 60001 gives 2000;
    // checking before the cast keeps the narrowing to int lossless.
    if (configured < 0 || configured > MaxPieceIntervalMs)
        return DefaultPieceIntervalMs;
    return int(configured);
}

bool RefusesClient(int status, const QByteArray &body)
{
    if (status != 429 && status != 403)
        return false;
    // Among 429 and 403, a body that parses as a translation has an empty message and so is not a
    // refusal.
    return !ParseReply(DecodeReply(body)).message.isEmpty();
}

ServiceClients::ServiceClients(const QStringList &values) : m_values(values) {}

void ServiceClients::setValues(const QStringList &values)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_values = values;
}

QStringList ServiceClients::order() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    // When the working value is not in the list, the list goes in its own order.
    if (!m_values.contains(m_working))
        return m_values;
    // With [gtx, dict-chrome-ex, at] and "at" working, the result is [at, gtx, dict-chrome-ex].
    QStringList values{m_working};
    for (const QString &value : m_values) {
        if (value != m_working)
            values.append(value);
    }
    return values;
}

QString ServiceClients::working() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_working;
}

void ServiceClients::worked(const QString &value)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // The value is not checked against the list; order uses it only while the list contains it.
    m_working = value;
}
