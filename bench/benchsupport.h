#pragma once

#include "desktop/singleinstance.h"

#include <QFile>
#include <QList>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <cstdio>

// What the agent benchmarks measure alike.
namespace BenchSupport {

// A process's resident memory (VmRSS) in MiB; the benchmark's own by default; 0 when it cannot be read.
inline double residentMegabytes(const QString &pid = QStringLiteral("self"))
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

inline double residentMegabytes(qint64 pid)
{
    return residentMegabytes(QString::number(pid));
}

// The agent has launched and runs no prompt.
inline bool idle(const SingleInstance &agent)
{
    const auto status = agent.handOver({QStringLiteral("--status")});
    return status && (*status)[QStringLiteral("launched")].toBool()
        && (*status)[QStringLiteral("running")].toString().isEmpty();
}

// Starts the agent as a later launch, which shows nothing: a first launch opens the sidebar, so one is made
// and ended before. False, with a message, when the agent did not start.
inline bool startAfterFirstLaunch(QProcess &scrivlo, const QString &program, const SingleInstance &agent)
{
    QProcess first;
    first.start(program, {});
    if (!QTest::qWaitFor([&] { return idle(agent); }, 20000)) {
        std::fprintf(stderr, "the agent did not start\n");
        return false;
    }
    first.terminate();
    first.waitForFinished();
    scrivlo.start(program, {});
    return QTest::qWaitFor([&] { return idle(agent); }, 20000);
}

inline double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

} // namespace BenchSupport
