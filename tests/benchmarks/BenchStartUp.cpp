// Prints the time from process start to the first screen shown, the processor time up to then and
// the peak memory, for the program and for a minimal Qt window program, side by side. The runs of
// the two alternate, so that a change in the machine's load reaches both alike.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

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
    double cpuMs = 0; // user and system time of the whole run, which ends at the first screen
    long peakKb = 0;
};

double nowMs()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// Runs the program until it reports its first screen; the time is taken at that line.
bool runOnce(const QByteArray& program, sample& out)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    char* argv[] = {const_cast<char*>(program.constData()), nullptr};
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
    ssize_t n;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) {
        seen.append(buffer, size_t(n));
        if (shown < 0 && seen.find("first screen shown") != std::string::npos)
            shown = nowMs();
    }
    close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    out.ms = shown - start;
    out.cpuMs = usage.ru_utime.tv_sec * 1000.0 + usage.ru_utime.tv_usec / 1000.0 +
                usage.ru_stime.tv_sec * 1000.0 + usage.ru_stime.tv_usec / 1000.0;
    out.peakKb = usage.ru_maxrss;
    return shown >= 0;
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
    std::vector<double> ms, cpuMs;
    std::vector<long> peakKb;
    void add(const sample& s)
    {
        ms.push_back(s.ms);
        cpuMs.push_back(s.cpuMs);
        peakKb.push_back(s.peakKb);
    }
    sample median() const { return {medianOf(ms), medianOf(cpuMs), medianOf(peakKb)}; }
};
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? atoi(argv[1]) : 20;
    QTemporaryDir runtime;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit().constData(), 1);
    setenv("TILLVANE_BENCH_EXIT_ON_SHOW", "1", 1);
    setenv("QT_LOGGING_RULES", "*.debug=false", 1);
    QDir(runtime.path()).mkpath("media/STICK A");
    QDir(runtime.path()).mkpath("media/STICK B/sprayer");
    setenv("TILLVANE_MEDIA_ROOTS", (runtime.path() + "/media").toLocal8Bit().constData(), 1);

    // A second argument names another build of the program, to set two builds side by side.
    const QByteArray program = argc > 2 ? QByteArray(argv[2]) : QByteArray(TILLVANE_APP_PATH);
    const QByteArray minimal = (QCoreApplication::applicationDirPath() + "/minimalWindow").toLocal8Bit();
    series realRuns, referenceRuns;
    for (int i = 0; i < runs; ++i) {
        for (const auto& [path, into] : {std::pair{program, &realRuns}, std::pair{minimal, &referenceRuns}}) {
            sample s;
            if (runOnce(path, s))
                into->add(s);
            else
                fprintf(stderr, "run of %s failed\n", path.constData());
        }
    }
    const sample real = realRuns.median();
    const sample reference = referenceRuns.median();
    printf("start-up to first screen, median of %d alternating runs (offscreen platform)\n", runs);
    printf("%-28s %12s %12s %14s\n", "", "time (ms)", "CPU (ms)", "peak RSS (MB)");
    const QByteArray programName = QFileInfo(QString::fromLocal8Bit(program)).fileName().toLocal8Bit();
    printf("%-28s %12.1f %12.1f %14.1f\n", programName.constData(), real.ms, real.cpuMs,
           real.peakKb / 1024.0);
    printf("%-28s %12.1f %12.1f %14.1f\n", "minimal Qt window", reference.ms, reference.cpuMs,
           reference.peakKb / 1024.0);
    if (reference.ms > 0 && reference.cpuMs > 0 && reference.peakKb > 0)
        printf("%-28s %12.2f %12.2f %14.2f\n", "ratio", real.ms / reference.ms, real.cpuMs / reference.cpuMs,
               double(real.peakKb) / reference.peakKb);
    return 0;
}
