#pragma once

#include <QByteArray>
#include <QFile>

// Resident memory of this process (VmRSS) and its peak (VmHWM), in bytes;
// false when the kernel's status file does not give both.
inline bool residentBytes(qint64 &now, qint64 &peak)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    now = peak = -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        const qint64 kib = line.mid(6).trimmed().split(' ').first().toLongLong();
        if (line.startsWith("VmRSS:"))
            now = kib << 10;
        else if (line.startsWith("VmHWM:"))
            peak = kib << 10;
    }
    return now > 0 && peak > 0;
}

// The same in MiB, as the benchmarks print it; 0 when it cannot be read.
inline void residentMiB(double &now, double &peak)
{
    qint64 nowBytes = 0;
    qint64 peakBytes = 0;
    const bool known = residentBytes(nowBytes, peakBytes);
    now = known ? double(nowBytes) / 1048576.0 : 0;
    peak = known ? double(peakBytes) / 1048576.0 : 0;
}
