#include "stoppedFuseMount.h"

#include "mediaRootFixture.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <csignal>
#include <sys/prctl.h>

namespace {

bool isMounted(const QString& mountPoint)
{
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    const QByteArray field = QFile::encodeName(QDir::cleanPath(mountPoint));
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() > 4 && fields[4] == field)
            return true;
    }
    return false;
}

// The third field of /proc/<pid>/stat is the state: "T" once a stop signal has taken effect.
bool isStoppedProcess(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const qsizetype nameEnd = text.lastIndexOf(')');
    return nameEnd > 0 && text.mid(nameEnd + 2, 1) == "T";
}

bool runQuietly(const QString& program, const QStringList& args)
{
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, args);
    return process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

} // namespace

stoppedFuseMount::stoppedFuseMount(const QString& mountPoint) : point(QDir::cleanPath(mountPoint))
{
    const QString image = point + QStringLiteral(".img");
    if (!mediaRootFixture::fatStickUnavailable().isEmpty() || !QDir().mkpath(point) ||
        !runQuietly(mediaRootFixture::findTool(QStringLiteral("mkfs.vfat")),
                    {QStringLiteral("-C"), image, QStringLiteral("1024"), QStringLiteral("-n"),
                     QStringLiteral("STOPPED")}))
        return;
    // In the foreground, so that its process is the one to stop; killed should this process die.
    daemon.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    daemon.setStandardInputFile(QProcess::nullDevice());
    daemon.setStandardOutputFile(QProcess::nullDevice());
    daemon.setStandardErrorFile(QProcess::nullDevice());
    daemon.start(mediaRootFixture::findTool(QStringLiteral("fusefat")),
                 {QStringLiteral("-f"), QStringLiteral("-o"), QStringLiteral("ro"), image, point});
    if (!daemon.waitForStarted() || !QTest::qWaitFor([&] { return isMounted(point); }, 20000))
        return;
    ::kill(pid_t(daemon.processId()), SIGSTOP);
    stopped = QTest::qWaitFor([&] { return isStoppedProcess(daemon.processId()); }, 20000);
}

stoppedFuseMount::~stoppedFuseMount()
{
    if (daemon.state() != QProcess::NotRunning) {
        ::kill(pid_t(daemon.processId()), SIGCONT);
        const QString fusermount = mediaRootFixture::findTool(QStringLiteral("fusermount"));
        if (!runQuietly(fusermount, {QStringLiteral("-u"), point}))
            runQuietly(fusermount, {QStringLiteral("-u"), QStringLiteral("-z"), point});
        if (!daemon.waitForFinished(20000)) {
            daemon.kill();
            daemon.waitForFinished();
        }
    }
    QFile::remove(point + QStringLiteral(".img"));
    QDir().rmdir(point);
}
