/*
 * Reads processor times and parent links from text files under /proc, afresh on each call. Watch
 * stores a baseline per process when made; spentMs() reads the same processes again and sums the
 * differences, leaving the baseline as it was.
 */
#include "ProcessCpu.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

namespace ProcessCpu {
namespace {

QByteArray readProc(qint64 pid, const char* name)
{
    QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The fields of /proc/<pid>/stat after the command name, which may itself
// hold blanks and parentheses: field 3 (the state) comes first.
QList<QByteArray> statFields(qint64 pid)
{
    const QByteArray stat = readProc(pid, "stat");
    const int close = stat.lastIndexOf(')');
    // Splitting after ") " puts field n at index n - 3: the parent's id, field 4, at 1 and utime,
    // field 14, at 11.
    return close < 0 ? QList<QByteArray>() : stat.mid(close + 2).split(' ');
}

} // namespace

double cpuMs(qint64 pid)
{
    const QByteArray sched = readProc(pid, "schedstat");
    if (!sched.isEmpty())
        return double(sched.split(' ').value(0).toLongLong()) / 1e6;
    const QList<QByteArray> fields = statFields(pid);
    if (fields.size() < 13)
        return -1;
    // utime and stime are fields 14 and 15.
    const double ticks = double(fields[11].toLongLong() + fields[12].toLongLong());
    // At 100 ticks a second, 25 ticks give 250 ms.
    return ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

QList<qint64> childrenOf(qint64 pid)
{
    QList<qint64> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool number = false;
        // A process that ends during the scan yields no fields, so its parent reads as 0.
        const qint64 candidate = entry.toLongLong(&number);
        // The parent's id is field 4.
        if (number && statFields(candidate).value(1).toLongLong() == pid)
            children << candidate;
    }
    return children;
}

qint64 postmasterOf(const QString& dataFolder)
{
    QFile f(dataFolder + QStringLiteral("/postmaster.pid"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const qint64 pid = f.readLine().trimmed().toLongLong();
    // The file can outlive a crashed server, so its id counts only while /proc has an entry for
    // it.
    return pid > 0 && QFile::exists(QStringLiteral("/proc/%1").arg(pid)) ? pid : 0;
}

Watch::Watch(qint64 parent, const QSet<qint64>& leaveOut)
{
    if (parent <= 0)
        return;
    QList<qint64> watched = childrenOf(parent);
    watched << parent;
    for (const qint64 pid : watched) {
        const double cpu = cpuMs(pid);
        if (!leaveOut.contains(pid) && cpu >= 0)
            m_before.insert(pid, cpu);
    }
}

double Watch::spentMs() const
{
    double spent = 0;
    for (auto it = m_before.cbegin(); it != m_before.cend(); ++it) {
        const double now = cpuMs(it.key());
        // An ended process reads -1, below any stored baseline, so even what it spent before
        // ending is left out.
        if (now >= it.value())
            spent += now - it.value();
    }
    return spent;
}

} // namespace ProcessCpu
