#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QString>

#include <cstdio>
#include <ctime>

// Prints one moment of a start for scripts/bench-startup: `what`, the real-time clock in
// nanoseconds, the resident memory and its peak so far, and the process's CPU time.
inline void printMoment(const char* what)
{
    long resident = 0;
    long peak = 0;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
            if (line.startsWith("VmRSS:"))
                resident = line.mid(6).trimmed().split(' ').constFirst().toLong();
            else if (line.startsWith("VmHWM:"))
                peak = line.mid(6).trimmed().split(' ').constFirst().toLong();
        }
    }
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    timespec cpu {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    std::printf("%s %lld resident-kB %ld main-ms 0 peak-kB %ld cpu-ms %lld\n", what,
        static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec, resident, peak,
        static_cast<long long>(cpu.tv_sec) * 1000LL + cpu.tv_nsec / 1000000);
    std::fflush(stdout);
}

// With KAVELO_FIRST_FRAME set, prints the first frame's moment once the engine's window has put it
// out, and hands the window to `follow` to wait for its content (nothing without the variable).
template <class Follow> void measureStart(QQmlApplicationEngine& engine, Follow follow)
{
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreated, &engine, [follow](QObject* object) {
        auto* shown = qobject_cast<QQuickWindow*>(object);
        if (!shown || qEnvironmentVariableIsEmpty("KAVELO_FIRST_FRAME"))
            return;
        QObject::connect(
            shown, &QQuickWindow::frameSwapped, shown, [] { printMoment("first-frame-ns"); },
            static_cast<Qt::ConnectionType>(Qt::DirectConnection | Qt::SingleShotConnection));
        follow(shown);
    });
}

// The moment the window's content is out; the program then quits.
inline void contentShown()
{
    printMoment("content-ns");
    QMetaObject::invokeMethod(
        qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}
