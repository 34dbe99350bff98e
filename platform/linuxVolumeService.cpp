/*
 * Answers questions about roots on Linux: which roots exist, their drive type, label, free space
 * and device name, and label changes. It works from snapshots of the mount table taken through
 * mounts(), from sysfs, and from the media-root folders named in TILLVANE_MEDIA_ROOTS. A fusefat
 * mount is answered through the image file that fuseImages finds for it. Each new table prunes
 * that cache. Label changes are handed to linuxLabelChange, with the image as the source for
 * fusefat.
 */
#include "platform/linuxVolumeService.h"

#include "app/logCategories.h"
#include "platform/linuxLabelChange.h"
#include "platform/nativeFileSystem.h"
#include "platform/volumeLabelReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using nativeFileSystem::withSlash;

namespace {

const QString fuseFatType = QStringLiteral("fuse.fusefat");

// Kernel and service file systems that hold no user data; they would only crowd the list of roots.
bool isSystemMount(const QString& fsType, const QString& mountPoint)
{
    static const QStringList systemTypes = {
        "proc",   "sysfs",       "devtmpfs",  "devpts", "tmpfs",    "ramfs",     "cgroup",    "cgroup2",
        "mqueue", "securityfs",  "pstore",    "bpf",    "debugfs",  "tracefs",   "configfs",  "fusectl",
        "autofs", "binfmt_misc", "hugetlbfs", "nsfs",   "efivarfs", "selinuxfs", "rpc_pipefs"};
    if (systemTypes.contains(fsType))
        return true;
    if (mountPoint.startsWith(QLatin1String("/run/media/")))
        return false;
    for (const char* prefix : {"/proc/", "/sys/", "/dev/", "/run/"}) {
        if (mountPoint.startsWith(QLatin1String(prefix)))
            return true;
    }
    return false;
}

} // namespace

// Roots come out in this order: the children of each media-root folder, sorted by name, then mount
// points in table order. The listed set drops a later duplicate of the exact same string, so a
// root listed both ways keeps its first place.
QStringList linuxVolumeService::driveRoots() const
{
    QStringList roots;
    QSet<QString> listed;
    for (const QString& folder : mediaRootFolders()) {
        // The kinds come from the folder's own entries: a stick mounted there is not entered. A link
        // may lead onto a stick, so what it leads to is left to the drive type, on the stick's lane.
        QStringList names;
        for (const nativeFileSystem::entry& entry : nativeFileSystem::listFolder(folder)) {
            // Dot entries are skipped, matching isMediaRootChild(), which refuses them too.
            if (entry.name.startsWith(QLatin1Char('.')))
                continue;
            if (entry.kind == nativeFileSystem::EntryKind::Folder ||
                entry.kind == nativeFileSystem::EntryKind::Link)
                names.append(entry.name);
        }
        std::sort(names.begin(), names.end());
        for (const QString& name : std::as_const(names)) {
            const QString root = folder + QLatin1Char('/') + name + QLatin1Char('/');
            if (!listed.contains(root)) {
                listed.insert(root);
                roots.append(root);
            }
        }
    }
    const mountTable current = mounts();
    for (const mountTable::entry& mount : current.entries()) {
        if (isSystemMount(mount.fsType, mount.mountPoint))
            continue;
        const QString root = withSlash(mount.mountPoint);
        if (!listed.contains(root)) {
            listed.insert(root);
            roots.append(root);
        }
    }
    return roots;
}

// Any media-root child counts here, even one that is no folder now. driveType() also requires it
// to be a folder.
bool linuxVolumeService::mayBeRemovable(const QString& root) const
{
    return isMediaRootChild(root) || mountDriveType(root) == RemovableDrive;
}

int linuxVolumeService::driveType(const QString& root) const
{
    // isFolder() follows links, so a link to a folder also counts as removable, without a look at
    // the mount table.
    if (isMediaRootChild(root) && isFolder(root))
        return RemovableDrive;
    return mountDriveType(root);
}

// The checks run in order: remote, RAM, optical, desktop mount point, sysfs flag, then fixed.
// Optical comes before the "/media/" test because the desktop mounts discs there too. No mount
// gives NoRootDir.
int linuxVolumeService::mountDriveType(const QString& root) const
{
    const std::optional<mountTable::entry> mount = findMount(root);
    if (!mount)
        return NoRootDir;

    static const QStringList remoteTypes = {
        "nfs", "nfs4",       "cifs",  "smb3",        "smbfs",           "afs",  "ceph", "glusterfs",
        "9p",  "fuse.sshfs", "davfs", "fuse.rclone", "fuse.gvfsd-fuse", "ncpfs"};
    if (remoteTypes.contains(mount->fsType))
        return RemoteDrive;
    if (mount->fsType == QLatin1String("tmpfs") || mount->fsType == QLatin1String("ramfs"))
        return RamDisk;
    const QString device = sysfsDevicePath(*mount);
    // Optical drives report removable media and the desktop mounts them below /media, but they are
    // no sticks.
    if (QFileInfo(device).fileName().startsWith(QLatin1String("sr")))
        return OpticalDrive;
    // Where the desktop mounts what is plugged in.
    if (mount->mountPoint.startsWith(QLatin1String("/media/")) ||
        mount->mountPoint.startsWith(QLatin1String("/run/media/")))
        return RemovableDrive;
    if (!device.isEmpty() && isRemovableDevice(device))
        return RemovableDrive;
    return FixedDrive;
}

bool linuxVolumeService::volumeLabel(const QString& root, QString& label) const
{
    if (const std::optional<mountTable::entry> mount = findMount(root)) {
        if (mount->fsType == fuseFatType) {
            // The FUSE view has no label of its own: read the image it serves.
            const QString image = fuseImages.imageOf(*mount);
            if (image.isEmpty()) {
                qCDebug(lcPlatform) << " \n linuxVolumeService::volumeLabel() | no image behind :"
                                    << mount->mountPoint;
                // False when no daemon of the mount's owner was found serving it.
                return false;
            }
            return volumeLabelReader::readFile(image, label);
        }
        // deviceLabel() may leave the label empty, yet the call still succeeds: a mounted volume
        // with an unreadable label reads as having an empty one.
        deviceLabel(*mount, label);
        return true;
    }
    // An unmounted folder under a media root takes its own name as its label: "/media/x/STICK/"
    // gives "STICK".
    if (isMediaRootChild(root) && isFolder(root)) {
        label = QFileInfo(QDir::cleanPath(root)).fileName();
        return true;
    }
    return false;
}

bool linuxVolumeService::volumeSpace(const QString& root, quint64& freeBytesForCaller,
                                     quint64& totalBytes) const
{
    // Measured through a descriptor of the root itself, which also refuses what is no folder.
    const int fd = ::open(nativeFileSystem::encodeName(QDir::cleanPath(root)).constData(),
                          O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct statvfs fs;
    const bool done = fstatvfs(fd, &fs) == 0;
    ::close(fd);
    if (!done)
        return false;
    // Some file systems leave f_frsize at 0. With 1000 blocks available and a unit of 4096, the
    // caller gets 4096000 bytes.
    const quint64 unit = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
    freeBytesForCaller = quint64(fs.f_bavail) * unit;
    totalBytes = quint64(fs.f_blocks) * unit;
    return true;
}

void linuxVolumeService::setVolumeLabel(const QString& root, const QString& label, QObject* context,
                                        std::function<void(bool)> done)
{
    const std::optional<mountTable::entry> mount = findMount(root);
    // The refusal also arrives from the event loop, through context. It is never delivered once
    // context is gone.
    if (!mount) {
        qCDebug(lcPlatform) << " \n linuxVolumeService::setVolumeLabel() | not a mounted volume :" << root;
        QTimer::singleShot(0, context, [done = std::move(done)] { done(false); });
        return;
    }
    linuxLabelChange::target volume;
    volume.root = root;
    volume.fsType = mount->fsType;
    // For fusefat the source is the image, which may be empty; linuxLabelChange then refuses it.
    volume.source = mount->fsType == fuseFatType ? fuseImages.imageOf(*mount) : mount->source;
    volume.readOnly = mount->readOnly;
    // Empty when the mount has no sysfs device, which sends the change straight to the label tool.
    volume.kernelName = QFileInfo(sysfsDevicePath(*mount)).fileName();
    linuxLabelChange::start(volume, label, context, std::move(done));
}

// Tries in order: the fusefat image's file name, the sysfs kernel name, the last part of an
// absolute source, a source that is no path as given, the name of a listed media-root child, and
// finally the root itself.
QString linuxVolumeService::deviceName(const QString& root) const
{
    if (const std::optional<mountTable::entry> mount = findMount(root)) {
        if (mount->fsType == fuseFatType) {
            const QString image = fuseImages.imageOf(*mount);
            if (!image.isEmpty())
                return QFileInfo(image).fileName();
        }
        const QString device = sysfsDevicePath(*mount);
        if (!device.isEmpty())
            return QFileInfo(device).fileName();
        if (mount->source.startsWith(QLatin1Char('/')))
            return QFileInfo(mount->source).fileName();
        if (!mount->source.isEmpty())
            return mount->source;
    }
    if (isMediaRootChild(root) && isListedMediaRootChild(root))
        return QFileInfo(QDir::cleanPath(root)).fileName();
    return root;
}

QString linuxVolumeService::fileSystemType(const QString& path) const
{
    // The path's own volume, found without a look at the path itself.
    return mounts().fileSystemTypeOf(path);
}

mountTable linuxVolumeService::mounts() const
{
    // tableLock serialises watch.current(). When the table has changed, fuseImages forgets mounts
    // that are gone, since its key is the device number and mount point. The caller gets its own
    // copy.
    QMutexLocker lock(&tableLock);
    bool changed = false;
    const mountTable& table = watch.current(changed);
    if (changed)
        fuseImages.keepOnly(table);
    return table;
}

std::optional<mountTable::entry> linuxVolumeService::findMount(const QString& root) const
{
    // An empty root never matches, and the table is not even read.
    if (root.isEmpty())
        return std::nullopt;
    return mounts().onPoint(root);
}

// Read on every call, so a change to the variable takes effect at once. Parts split on ':', empty
// ones skipped, and each made absolute and cleaned so it compares with the cleaned parent in
// isMediaRootChild(). If the variable is unset there are no media roots.
QStringList linuxVolumeService::mediaRootFolders()
{
    QStringList folders;
    const QStringList named =
        qEnvironmentVariable("TILLVANE_MEDIA_ROOTS").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& folder : named)
        folders.append(QDir::cleanPath(QDir(folder).absolutePath()));
    return folders;
}

bool linuxVolumeService::isMediaRootChild(const QString& root)
{
    // "/media/x/STICK/" cleans to "/media/x/STICK". The last slash is at 8, so the name is "STICK"
    // and the parent "/media/x" is looked up. "/" itself has an empty name and is refused.
    const QString clean = QDir::cleanPath(root);
    const qsizetype slash = clean.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return false;
    const QString name = clean.mid(slash + 1);
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        return false;
    return mediaRootFolders().contains(slash == 0 ? QStringLiteral("/") : clean.left(slash));
}

bool linuxVolumeService::isFolder(const QString& path)
{
    struct stat status;
    return ::stat(nativeFileSystem::encodeName(QDir::cleanPath(path)).constData(), &status) == 0 &&
           S_ISDIR(status.st_mode);
}

bool linuxVolumeService::isListedMediaRootChild(const QString& root)
{
    // Folder or Link, the same kinds that driveRoots() lists from a media-root folder.
    const nativeFileSystem::EntryKind kind = nativeFileSystem::fileStatus(QDir::cleanPath(root)).kind;
    return kind == nativeFileSystem::EntryKind::Folder || kind == nativeFileSystem::EntryKind::Link;
}

QString linuxVolumeService::sysfsDevicePath(const mountTable::entry& mount)
{
    // A major number of 0 marks an anonymous device with no node under /sys/dev/block. The
    // canonical path resolves the link to the device's sysfs folder, whose last part is the kernel
    // name.
    if (!mount.deviceNumber.startsWith(QLatin1String("0:"))) {
        const QString path =
            QFileInfo(QStringLiteral("/sys/dev/block/") + mount.deviceNumber).canonicalFilePath();
        if (!path.isEmpty())
            return path;
    }
    // Anonymous device numbers (btrfs, fuseblk): go by the source device instead.
    if (mount.source.startsWith(QLatin1String("/dev/"))) {
        const QString kernelName = QFileInfo(QFileInfo(mount.source).canonicalFilePath()).fileName();
        if (!kernelName.isEmpty())
            return QFileInfo(QStringLiteral("/sys/class/block/") + kernelName).canonicalFilePath();
    }
    // Empty when neither route finds a device. Callers treat that as having no kernel name.
    return QString();
}

bool linuxVolumeService::isRemovableDevice(const QString& sysfsPath)
{
    // Any canonical sysfs path that runs through a USB node counts as removable at once.
    if (sysfsPath.contains(QLatin1String("/usb")))
        return true;
    // A partition has no flag of its own: the disk above it has.
    for (const QString& folder : {sysfsPath, QFileInfo(sysfsPath).path()}) {
        // The first removable file that opens decides. For ".../sdb/sdb1", sdb1 has none, so the
        // flag of sdb, the folder above it, is read.
        QFile flag(folder + QStringLiteral("/removable"));
        if (flag.open(QIODevice::ReadOnly))
            return flag.readAll().trimmed() == "1";
    }
    return false;
}

void linuxVolumeService::deviceLabel(const mountTable::entry& mount, QString& label)
{
    // Cleared first, so every early return leaves an empty label.
    label.clear();
    if (!mount.source.startsWith(QLatin1String("/dev/")))
        return;
    // Resolved so that it compares with the canonical targets of the by-label links.
    const QString device = QFileInfo(mount.source).canonicalFilePath();
    if (device.isEmpty())
        return;
    // The device itself where this user may read it ...
    if (::access(nativeFileSystem::encodeName(device).constData(), R_OK) == 0 &&
        volumeLabelReader::readFile(device, label))
        return;
    // ... else udev's links, named after what blkid read there.
    const QString links = QStringLiteral("/dev/disk/by-label/");
    // The first by-label link that resolves to this device supplies the label. Its name is passed
    // as bytes, together with the file system type, to labelOfUdevLink().
    for (const nativeFileSystem::entry& link : nativeFileSystem::listFolder(links)) {
        if (QFileInfo(links + link.name).canonicalFilePath() == device) {
            label = volumeLabelReader::labelOfUdevLink(nativeFileSystem::encodeName(link.name), mount.fsType);
            return;
        }
    }
}
