#pragma once

#include <QByteArray>

// The value of the derived "Host" header for an address: its host (an IPv6
// address in brackets, a name in its ASCII form) and the port when the
// address names one.
QByteArray HostHeaderFor(const QByteArray &url);
