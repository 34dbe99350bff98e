#include "platform/toolProcess.h"

#include <QDeadlineTimer>
#include <QProcess>

#include <cerrno>
#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace toolProcess {

void tieToProgram(QProcess& process)
{
    const pid_t parent = ::getpid();
    // Runs in the child between fork and exec: only async-signal-safe calls.
    process.setChildProcessModifier([parent] {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The program died before the death signal was set: nobody would ever stop this child.
        if (::getppid() != parent)
            ::_exit(127);
    });
}

bool stopGroup(qint64 pid)
{
    if (pid <= 0)
        return false;
    // Until the child has made its group, only the child itself is there to stop.
    return ::kill(-pid_t(pid), SIGKILL) == 0 || ::kill(pid_t(pid), SIGKILL) == 0;
}

bool waitUntilEnded(qint64 pid, int timeoutMs)
{
    if (pid <= 0)
        return true;
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        siginfo_t info{};
        if (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
            if (errno == EINTR)
                continue;
            return true;
        }
        if (info.si_pid != 0)
            return true;
        if (deadline.hasExpired())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace toolProcess
