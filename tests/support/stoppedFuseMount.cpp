/*
 * Makes a 1 MiB FAT image beside the mount point, runs fusefat on it in the foreground as a child
 * process, and waits up to 20 s for the mount to appear. stop sends SIGSTOP and waits until /proc
 * shows the daemon in state T; resume sends SIGCONT. The destructor continues the daemon before
 * unmounting, falls back to a lazy unmount, kills a daemon that does not exit, and removes the
 * image and the folder. The bool constructor gives a writable mount exactly when stopAtOnce is
 * false.
 */
#include "stoppedFuseMount.h"

#include "mediaRootFixture.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <csignal>
#include <sys/prctl.h>

namespace {

// The third field of /proc/<pid>/stat is the state: "T" once a stop signal has taken effect.
bool isStoppedProcess(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    // The name in parentheses may hold spaces or ')', so the state is found after the last ')',
    // past that character and the space after it.
    const qsizetype nameEnd = text.lastIndexOf(')');
    return nameEnd > 0 && text.mid(nameEnd + 2, 1) == "T";
}

} // namespace

stoppedFuseMount::stoppedFuseMount(const QString& mountPoint) : stoppedFuseMount(mountPoint, options()) {}

stoppedFuseMount::stoppedFuseMount(const QString& mountPoint, bool stopAtOnce)
    : stoppedFuseMount(mountPoint, options{stopAtOnce, !stopAtOnce, QStringLiteral("STOPPED")})
{
}

stoppedFuseMount::stoppedFuseMount(const QString& mountPoint, const options& how)
    : point(QDir::cleanPath(mountPoint))
{
    // Any of these failures leaves mounted false with no daemon started, and the destructor then
    // only removes the image and folder.
    if (!mediaRootFixture::fatStickUnavailable().isEmpty() || !QDir().mkpath(point) ||
        !mediaRootFixture::runTool(
            mediaRootFixture::findTool(QStringLiteral("mkfs.vfat")),
            {QStringLiteral("-C"), image(), QStringLiteral("1024"), QStringLiteral("-n"), how.label}))
        return;
    // In the foreground, so that its process is the one to stop; killed should this process die.
    daemon.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    // All three streams go to the null device, so the daemon's output is discarded rather than
    // collected in pipes.
    daemon.setStandardInputFile(QProcess::nullDevice());
    daemon.setStandardOutputFile(QProcess::nullDevice());
    daemon.setStandardErrorFile(QProcess::nullDevice());
    daemon.start(mediaRootFixture::findTool(QStringLiteral("fusefat")),
                 {QStringLiteral("-f"), QStringLiteral("-o"),
                  how.writable ? QStringLiteral("rw+") : QStringLiteral("ro"), image(), point});
    // Mounted needs both the process starting and the mount point appearing within 20 s.
    mounted = daemon.waitForStarted() &&
              QTest::qWaitFor([&] { return mediaRootFixture::isMountPoint(point); }, 20000);
    if (mounted && how.stopAtOnce)
        stop();
}

bool stoppedFuseMount::stop()
{
    // A repeated call returns the current state without signalling again; a fixture that never
    // mounted returns false.
    if (!mounted || stopped)
        return stopped;
    ::kill(pid_t(daemon.processId()), SIGSTOP);
    // kill only delivers the signal; waiting for state T ensures that later accesses meet a daemon
    // that has actually stopped.
    stopped = QTest::qWaitFor([&] { return isStoppedProcess(daemon.processId()); }, 20000);
    return stopped;
}

bool stoppedFuseMount::resume()
{
    if (!mounted || ::kill(pid_t(daemon.processId()), SIGCONT) != 0)
        return false;
    stopped = false;
    return true;
}

stoppedFuseMount::~stoppedFuseMount()
{
    // The daemon is continued first, since a stopped daemon could not answer the unmount; -z
    // detaches the mount lazily when a plain unmount fails.
    if (daemon.state() != QProcess::NotRunning) {
        ::kill(pid_t(daemon.processId()), SIGCONT);
        const QString fusermount = mediaRootFixture::findTool(QStringLiteral("fusermount"));
        if (!mediaRootFixture::runTool(fusermount, {QStringLiteral("-u"), point}))
            mediaRootFixture::runTool(fusermount, {QStringLiteral("-u"), QStringLiteral("-z"), point});
        if (!daemon.waitForFinished(20000)) {
            daemon.kill();
            daemon.waitForFinished();
        }
    }
    QFile::remove(image());
    QDir().rmdir(point);
}
