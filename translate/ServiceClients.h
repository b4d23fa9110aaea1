#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <mutex>

// The client values the service is asked with, in the order they are tried,
// unless the settings file says otherwise. The service refuses some values
// for every request at times (status 429 or 403 with a page of its own); the
// next value then goes.
inline constexpr char DefaultClientList[] = "gtx,dict-chrome-ex,at";
// The longest value taken.
inline constexpr int MaxClientLength = 32;

// The most values taken. A refused value gives way to the next at once, with
// no spacing: a longer list would make a burst of requests.
inline constexpr int MaxClients = 8;

// The client values of a "Client" setting: the values separated by commas,
// the blanks around each dropped, those that are not 1 to MaxClientLength
// letters, digits, ".", "_" or "-" skipped, each taken once, the first
// MaxClients of them. An empty or wholly invalid setting gives
// DefaultClientList's values. `ignored`, when given, gets the valid values
// beyond the first MaxClients, which are not taken.
QStringList ClientList(const QString &configured, QStringList *ignored = nullptr);

// The least time between the starts of the requests of two pieces of a
// text, unless the settings file says otherwise: the service blocks an
// address for a while after a burst of quick requests.
inline constexpr int DefaultPieceIntervalMs = 2000;
inline constexpr int MaxPieceIntervalMs = 60000;

// The spacing in force for a "PieceInterval" value: the value itself from 0
// to MaxPieceIntervalMs, else DefaultPieceIntervalMs.
int PieceIntervalMs(qint64 configured);

// Whether a refused request (its status and what came with it) is the
// service refusing the client value, which another value may get past: a
// 429 or a 403 whose body is not a translation reply.
bool RefusesClient(int status, const QByteArray &body);

// The client values of the program's run and the one that last got a
// translation, which goes first from then on (kept in memory only). Shared
// by the window and the workers of its translations.
class ServiceClients
{
public:
    explicit ServiceClients(const QStringList &values = ClientList(QString()));

    // Takes a new list (the settings were read again); the value that got a
    // translation keeps going first while it is in the list.
    void setValues(const QStringList &values);
    // The values in the order a piece tries them: the one that last got a
    // translation first, then the others in the list's order.
    QStringList order() const;
    // A request with this value got a translation.
    void worked(const QString &value);
    // The value that last got a translation (empty before any did).
    QString working() const;

private:
    mutable std::mutex m_lock;
    QStringList m_values;
    QString m_working;
};
