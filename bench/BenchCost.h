#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <ctime>
#include <functional>

// What one exchange cost: wall time, and the CPU time of this process (the server is another one).
struct Cost {
    double wallSeconds = 0;
    double cpuSeconds = 0;
};

inline double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

inline Cost Timed(const std::function<void()>& exchange) {
    QElapsedTimer timer;
    const double cpuBefore = ProcessCpuSeconds();
    timer.start();
    exchange();
    return {timer.nsecsElapsed() / 1e9, ProcessCpuSeconds() - cpuBefore};
}

// The instructions that a callgrind profile counted ("totals:" or "summary:" line); 0 when unreadable.
inline double CallgrindInstructions(const QString& profile) {
    QFile file(profile);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    double total = 0;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        for (const char* key : {"totals: ", "summary: "}) {
            if (line.startsWith(key))
                total = line.mid(qstrlen(key)).toDouble();
        }
    }
    return total;
}
