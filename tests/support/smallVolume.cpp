/*
 * Mounts a size-limited volume on a temporary folder: a tmpfs through mount where that works, else
 * a vfat image made by mkfs.vfat and mounted with fusefat. A mount counts only when isMountPoint
 * confirms it, not on the tools' exit codes alone. When neither works, why holds a skip reason.
 * The destructor unmounts with the tool that matches how the volume was mounted, and freeBytes and
 * totalBytes read statvfs of the mount point.
 */
#include "support/smallVolume.h"

#include "support/mediaRootFixture.h"
#include "support/quorixArchiveFixture.h"
#include "support/testSkips.h"

#include <QDir>
#include <QStorageInfo>

#include <sys/statvfs.h>

namespace {
bool isMountPoint(const QString& path)
{
    const QStorageInfo storage(path);
    // A folder is a mount point when the file system holding it is rooted at that same folder; an
    // unmounted folder reports its parent's root instead.
    return storage.isValid() && QDir(storage.rootPath()) == QDir(path);
}

bool runs(const QString& program, const QStringList& arguments)
{
    return !program.isEmpty() && quorixArchiveFixture::run(program, arguments) == 0;
}
} // namespace

smallVolume::smallVolume(int megabytes, bool noExec)
{
    if (!folder.isValid())
        return;
    const QString point = folder.filePath(QStringLiteral("volume"));
    QDir().mkpath(point);
    QString options = QStringLiteral("size=%1m,mode=0700").arg(megabytes);
    if (noExec)
        options += QStringLiteral(",noexec");
    if (runs(mediaRootFixture::findTool(QStringLiteral("mount")),
             {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), options,
              QStringLiteral("tmpfs"), point}) &&
        isMountPoint(point)) {
        mountPoint = point;
        return;
    }
    // A non-empty reason from fatStickUnavailable ends the attempt before the FAT fallback and
    // becomes the skip reason.
    why = mediaRootFixture::fatStickUnavailable();
    if (!why.isEmpty())
        return;
    const QString image = folder.filePath(QStringLiteral("volume.img"));
    QStringList fuseOptions{QStringLiteral("-o"), QStringLiteral("rw+")};
    if (noExec)
        fuseOptions << QStringLiteral("-o") << QStringLiteral("noexec");
    // mkfs.vfat -C takes the size in 1 KiB blocks, so 8 megabytes becomes 8192.
    if (runs(mediaRootFixture::findTool(QStringLiteral("mkfs.vfat")),
             {QStringLiteral("-C"), image, QString::number(megabytes * 1024)}) &&
        runs(mediaRootFixture::findTool(QStringLiteral("fusefat")),
             fuseOptions + QStringList{image, point}) &&
        isMountPoint(point)) {
        mountPoint = point;
        fuse = true;
        return;
    }
    why = testSkips::platform(QStringLiteral("neither a tmpfs (as root) nor fusefat can mount here"));
}

smallVolume::~smallVolume()
{
    // Nothing is done when no volume was mounted or it has already gone; a failing unmount is
    // ignored.
    if (mountPoint.isEmpty() || !isMountPoint(mountPoint))
        return;
    if (fuse)
        runs(mediaRootFixture::findTool(QStringLiteral("fusermount")), {QStringLiteral("-u"), mountPoint});
    else
        runs(mediaRootFixture::findTool(QStringLiteral("umount")), {mountPoint});
}

qint64 smallVolume::freeBytes() const
{
    struct statvfs fs;
    // f_bavail counts the blocks free to unprivileged callers, times the fragment size; the result
    // is -1 when statvfs fails, as on an empty mount point.
    return statvfs(QFile::encodeName(mountPoint).constData(), &fs) == 0
               ? qint64(fs.f_bavail) * qint64(fs.f_frsize)
               : -1;
}

qint64 smallVolume::totalBytes() const
{
    struct statvfs fs;
    return statvfs(QFile::encodeName(mountPoint).constData(), &fs) == 0
               ? qint64(fs.f_blocks) * qint64(fs.f_frsize)
               : -1;
}
