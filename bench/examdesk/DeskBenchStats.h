#pragma once

#include <QElapsedTimer>

#include <algorithm>
#include <ctime>
#include <vector>

// Timings of the exam-client benchmarks. The machine is shared, so each
// timing is taken twice: on the wall clock (what a student waits, including
// disk flushes and time lost to other programs) and as the thread's own
// processor time (what the work costs, whatever else runs).
namespace DeskBenchStats {

// The value below which the given share (0..1) of the samples lies.
inline double percentile(std::vector<double> v, double share)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const auto index = std::min(v.size() - 1, size_t(share * double(v.size() - 1) + 0.5));
    return v[index];
}

inline double median(const std::vector<double>& v)
{
    return percentile(v, 0.5);
}

inline double maximum(const std::vector<double>& v)
{
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

// Milliseconds since the timer started.
inline double ms(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

inline double cpuClockMs(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

inline double threadCpuMs()
{
    return cpuClockMs(CLOCK_THREAD_CPUTIME_ID);
}

// Every thread of the process.
inline double processCpuMs()
{
    return cpuClockMs(CLOCK_PROCESS_CPUTIME_ID);
}

class Stopwatch
{
public:
    Stopwatch() { restart(); }
    void restart()
    {
        m_cpu = threadCpuMs();
        m_wall.start();
    }
    double wallMs() const { return ms(m_wall); }
    double cpuMs() const { return threadCpuMs() - m_cpu; }

private:
    QElapsedTimer m_wall;
    double m_cpu = 0;
};

// The samples of one figure, both clocks.
struct Timings
{
    std::vector<double> wall;
    std::vector<double> cpu;
    void add(double wallMs, double cpuMs)
    {
        wall.push_back(wallMs);
        cpu.push_back(cpuMs);
    }
    void add(const Stopwatch& s) { add(s.wallMs(), s.cpuMs()); }
};

} // namespace DeskBenchStats
