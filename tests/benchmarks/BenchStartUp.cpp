// Prints the time from process start to the first screen shown (the event loop reached) and to its
// first paint, the processor time of the run (which ends at that paint) and the peak memory, for the program
// and for a minimal Qt window program, side by side; and for the minimal window with one line of text, which
// alone brings in the system's font configuration. The runs alternate, so that a change in the machine's load
// reaches all alike.
#include "benchmarks/benchmarkMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {
struct sample
{
    double ms = 0;
    double paintedMs = 0;
    double cpuMs = 0; // user and system time of the whole run, which ends at the first paint
    long peakKb = 0;
};

double nowMs()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// Runs the program until it reports its first screen; the time is taken at that line.
bool runOnce(const QByteArray& program, const char* argument, sample& out)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    char* argv[] = {const_cast<char*>(program.constData()), const_cast<char*>(argument), nullptr};
    const double start = nowMs();
    pid_t pid;
    const int rc = posix_spawn(&pid, program.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (rc != 0)
        return false;
    std::string seen;
    char buffer[4096];
    double shown = -1;
    double painted = -1;
    ssize_t n;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) {
        seen.append(buffer, size_t(n));
        if (shown < 0 && seen.find("first screen shown") != std::string::npos)
            shown = nowMs();
        if (painted < 0 && seen.find("first screen painted") != std::string::npos)
            painted = nowMs();
    }
    close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    out.ms = shown - start;
    out.paintedMs = painted - start;
    out.cpuMs = usage.ru_utime.tv_sec * 1000.0 + usage.ru_utime.tv_usec / 1000.0 +
                usage.ru_stime.tv_sec * 1000.0 + usage.ru_stime.tv_usec / 1000.0;
    out.peakKb = usage.ru_maxrss;
    return shown >= 0 && painted >= 0;
}

template <typename T> T medianOf(std::vector<T> values)
{
    if (values.empty())
        return T();
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct series
{
    std::vector<double> ms, paintedMs, cpuMs;
    std::vector<long> peakKb;
    void add(const sample& s)
    {
        ms.push_back(s.ms);
        paintedMs.push_back(s.paintedMs);
        cpuMs.push_back(s.cpuMs);
        peakKb.push_back(s.peakKb);
    }
    sample median() const { return {medianOf(ms), medianOf(paintedMs), medianOf(cpuMs), medianOf(peakKb)}; }
};
} // namespace

int measure(int argc, char** argv)
{
    const int runs = argc > 1 ? atoi(argv[1]) : 20;
    // The programs run in this run's own folder, with two sticks.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    setenv("TILLVANE_BENCH_EXIT_ON_SHOW", "1", 1);
    QDir(runtime).mkpath("media/STICK A");
    QDir(runtime).mkpath("media/STICK B/sprayer");
    setenv("TILLVANE_MEDIA_ROOTS", (runtime + "/media").toLocal8Bit().constData(), 1);

    // A second argument names another build of the program, to set two builds side by side.
    const QByteArray program = argc > 2 ? QByteArray(argv[2]) : QByteArray(TILLVANE_APP_PATH);
    const QByteArray minimal = (QCoreApplication::applicationDirPath() + "/minimalWindow").toLocal8Bit();
    struct contender
    {
        QByteArray name, path;
        const char* argument;
        series runs;
    };
    std::vector<contender> contenders{
        {QFileInfo(QString::fromLocal8Bit(program)).fileName().toLocal8Bit(), program, nullptr, {}},
        {"minimal Qt window", minimal, nullptr, {}},
        {"minimal window with text", minimal, "--text", {}}};
    for (int i = 0; i < runs; ++i) {
        for (contender& c : contenders) {
            sample s;
            if (runOnce(c.path, c.argument, s))
                c.runs.add(s);
            else
                fprintf(stderr, "run of %s failed\n", c.name.constData());
        }
    }
    printf("start-up to first screen, median of %d alternating runs (offscreen platform)\n", runs);
    printf("%-34s %10s %12s %10s %14s\n", "", "shown (ms)", "painted (ms)", "CPU (ms)", "peak RSS (MB)");
    for (const contender& c : contenders) {
        const sample m = c.runs.median();
        printf("%-34s %10.1f %12.1f %10.1f %14.1f\n", c.name.constData(), m.ms, m.paintedMs, m.cpuMs,
               m.peakKb / 1024.0);
    }
    const sample real = contenders.front().runs.median();
    for (size_t i = 1; i < contenders.size(); ++i) {
        const sample reference = contenders[i].runs.median();
        if (reference.ms > 0 && reference.paintedMs > 0 && reference.cpuMs > 0 && reference.peakKb > 0)
            printf("%-34s %10.2f %12.2f %10.2f %14.2f\n",
                   QByteArray("ratio to " + contenders[i].name).constData(), real.ms / reference.ms,
                   real.paintedMs / reference.paintedMs, real.cpuMs / reference.cpuMs,
                   double(real.peakKb) / reference.peakKb);
    }
    return 0;
}

TILLVANE_BENCHMARK_MAIN(QCoreApplication, measure)
