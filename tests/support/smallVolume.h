#pragma once

#include <QString>
#include <QTemporaryDir>

// A small volume of its own, mounted on a temporary folder for the fixture's lifetime: a tmpfs
// where this process may mount one (as root), else a FAT image through fusefat. Unmounted again by
// the destructor.
class smallVolume
{
public:
    explicit smallVolume(int megabytes, bool noExec = false);
    ~smallVolume();
    smallVolume(const smallVolume&) = delete;
    smallVolume& operator=(const smallVolume&) = delete;

    bool isValid() const { return !mountPoint.isEmpty(); }
    // Why no volume could be mounted, as a skip's reason (testSkips.h).
    QString unavailable() const { return why; }
    // The mount point, ending in "/".
    QString path() const { return mountPoint + QLatin1Char('/'); }
    // Free bytes for the caller, and the volume's size.
    qint64 freeBytes() const;
    qint64 totalBytes() const;

private:
    QTemporaryDir folder;
    QString mountPoint;
    QString why;
    bool fuse = false;
};
