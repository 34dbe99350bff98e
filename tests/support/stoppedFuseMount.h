#pragma once

#include <QProcess>
#include <QString>

// A FAT image mounted through fusefat whose daemon is then stopped with SIGSTOP: every access to
// the mount waits for an answer that never comes, as with a dead network share. The destructor
// resumes the daemon and unmounts, whatever happened in between; the daemon also dies with the
// process that made it. Best made inside isolatedRun's private mount namespace, so that no other
// process on the machine ever meets the dead mount.
class stoppedFuseMount
{
public:
    // mountPoint: an empty folder; the image is made beside it. With stopAtOnce false the mount is
    // writable and answers until stop(), so that a test can open the stick before it dies.
    explicit stoppedFuseMount(const QString& mountPoint, bool stopAtOnce = true);
    ~stoppedFuseMount();
    stoppedFuseMount(const stoppedFuseMount&) = delete;
    stoppedFuseMount& operator=(const stoppedFuseMount&) = delete;

    // Mounted, and the daemon stopped.
    bool isStopped() const { return stopped; }
    // Mounted and answering.
    bool isAnswering() const { return mounted && !stopped; }
    bool stop();
    QString root() const { return point + QLatin1Char('/'); }

private:
    QString point;
    QProcess daemon;
    bool mounted = false;
    bool stopped = false;
};
