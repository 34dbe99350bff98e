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
    struct options
    {
        bool stopAtOnce = true; // else it answers until stop()
        bool writable = false;
        QString label = QStringLiteral("STOPPED");
    };

    // mountPoint: an empty folder; the image is made beside it.
    explicit stoppedFuseMount(const QString& mountPoint);
    stoppedFuseMount(const QString& mountPoint, const options& how);
    // With stopAtOnce false the mount is writable and answers until stop(), so that a test can open
    // the stick before it dies.
    stoppedFuseMount(const QString& mountPoint, bool stopAtOnce);
    ~stoppedFuseMount();
    stoppedFuseMount(const stoppedFuseMount&) = delete;
    stoppedFuseMount& operator=(const stoppedFuseMount&) = delete;

    bool isMounted() const { return mounted; }
    // Mounted, and the daemon stopped.
    bool isStopped() const { return stopped; }
    // Mounted and answering.
    bool isAnswering() const { return mounted && !stopped; }
    QString root() const { return point + QLatin1Char('/'); }
    QString image() const { return point + QStringLiteral(".img"); }

    // True once the stop has taken effect.
    bool stop();
    // The daemon answers again, and what waited for it goes on.
    bool resume();

private:
    QString point;
    QProcess daemon;
    bool mounted = false;
    bool stopped = false;
};
