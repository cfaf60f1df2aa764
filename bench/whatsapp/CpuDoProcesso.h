/*
 * Takes one snapshot of /proc, then follows each process's parents to decide whether its time
 * counts; the total is cumulative, so callers subtract two readings.
 */
#pragma once
// The benchmarks' CPU figure: seconds of CPU (user + system) of this process and of every process
// below it (the browser engine's helpers), read from /proc.

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <unistd.h>

#include <map>

inline double CpuSeconds() {
    std::map<int, int> parentOf;
    std::map<int, double> cpu;
    const double tick = static_cast<double>(::sysconf(_SC_CLK_TCK));
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const int pid = entry.toInt(&ok);
        if (!ok)
            continue;
        QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString stat = QString::fromLatin1(f.readAll());
        // The name in parentheses may itself hold spaces or a ')', so the split starts after the
        // last one: index 0 is the state, 1 the parent, 11 and 12 the user and system ticks.
        const QStringList fields = stat.mid(stat.lastIndexOf(QLatin1Char(')')) + 2).split(QLatin1Char(' '));
        if (fields.size() < 13)
            continue;
        parentOf[pid] = fields[1].toInt();
        cpu[pid] = (fields[11].toDouble() + fields[12].toDouble()) / tick;
    }
    const int self = static_cast<int>(::getpid());
    double total = 0;
    for (const auto& [pid, seconds] : cpu) {
        // A parent missing from the snapshot gives 0, which ends the walk uncounted.
        for (int p = pid; p > 1; p = parentOf.count(p) ? parentOf[p] : 0) {
            if (p == self) {
                total += seconds;
                break;
            }
        }
    }
    return total;
}

