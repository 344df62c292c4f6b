#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

// The processor time of other processes of this machine, read from /proc: the
// load run adds up what the exam processes and the server's processes spent
// on the room's starts.
namespace ProcessCpu {

// The processor time the process has used so far in milliseconds: the
// scheduler's own count in nanoseconds where the kernel keeps it, else user
// and system time in clock ticks. -1 when the process is gone.
double cpuMs(qint64 pid);

// The processes whose parent is pid.
QList<qint64> childrenOf(qint64 pid);

// The process id of the PostgreSQL server whose data folder this is
// (postmaster.pid); 0 when it does not run.
qint64 postmasterOf(const QString& dataFolder);

// The processor time that a process and its children, leaving out some of
// them, spend from the watch's making to spentMs(). A child that ends or
// begins in between is not counted.
class Watch
{
public:
    Watch(qint64 parent, const QSet<qint64>& leaveOut);
    double spentMs() const;
    int processes() const { return int(m_before.size()); }

private:
    QHash<qint64, double> m_before;
};

} // namespace ProcessCpu
