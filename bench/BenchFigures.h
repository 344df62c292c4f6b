#pragma once

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <vector>

// Figures every benchmark reports: a value of the process's status (its
// memory) and the median of a run's samples.
namespace BenchFigures {

// A value of /proc/self/status in kB, e.g. "VmRSS:"; 0 when not found.
inline long statusKilobytes(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toLong();
    return 0;
}

// The process's peak resident memory (VmHWM: unlike ru_maxrss it starts
// afresh at exec, so a child does not inherit its parent's figure).
inline long peakKilobytes()
{
    return statusKilobytes("VmHWM:");
}

// The middle sample (the upper one of the two middle samples of an even
// count).
inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace BenchFigures
