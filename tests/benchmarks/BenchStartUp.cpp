// Prints the time from process start to the first screen shown and the peak memory, for the program
// and for a minimal Qt window program, side by side.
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
    out.peakKb = usage.ru_maxrss;
    return shown >= 0;
}

sample median(const QByteArray& program, int runs)
{
    std::vector<double> times;
    std::vector<long> peaks;
    for (int i = 0; i < runs; ++i) {
        sample s;
        if (!runOnce(program, s)) {
            fprintf(stderr, "run of %s failed\n", program.constData());
            continue;
        }
        times.push_back(s.ms);
        peaks.push_back(s.peakKb);
    }
    sample m;
    if (times.empty())
        return m;
    std::sort(times.begin(), times.end());
    std::sort(peaks.begin(), peaks.end());
    m.ms = times[times.size() / 2];
    m.peakKb = peaks[peaks.size() / 2];
    return m;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? atoi(argv[1]) : 10;
    QTemporaryDir runtime;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit().constData(), 1);
    setenv("TILLVANE_BENCH_EXIT_ON_SHOW", "1", 1);
    setenv("QT_LOGGING_RULES", "*.debug=false", 1);
    QDir(runtime.path()).mkpath("media/STICK A");
    QDir(runtime.path()).mkpath("media/STICK B/sprayer");
    setenv("TILLVANE_MEDIA_ROOTS", (runtime.path() + "/media").toLocal8Bit().constData(), 1);

    const QByteArray program = QByteArray(TILLVANE_APP_PATH);
    const QByteArray minimal = (QCoreApplication::applicationDirPath() + "/minimalWindow").toLocal8Bit();
    const sample real = median(program, runs);
    const sample reference = median(minimal, runs);
    printf("start-up to first screen, median of %d runs (offscreen platform)\n", runs);
    printf("%-28s %12s %14s\n", "", "time (ms)", "peak RSS (MB)");
    printf("%-28s %12.1f %14.1f\n", "TillvaneUsbManager", real.ms, real.peakKb / 1024.0);
    printf("%-28s %12.1f %14.1f\n", "minimal Qt window", reference.ms, reference.peakKb / 1024.0);
    if (reference.ms > 0 && reference.peakKb > 0)
        printf("%-28s %12.2f %14.2f\n", "ratio", real.ms / reference.ms,
               double(real.peakKb) / reference.peakKb);
    return 0;
}
