#include "platform/linuxVolumeService.h"

#include "platform/linuxLabelChange.h"
#include "platform/nativeFileSystem.h"
#include "platform/volumeLabelReader.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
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

// A file of /proc whole, with as few calls as can be: the search for a FUSE image reads one or two
// per process.
QByteArray readProcFile(const QString& path)
{
    QByteArray text;
    const int fd = ::open(nativeFileSystem::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0)
            text.append(buffer, n);
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(fd);
    return text;
}

// mountinfo writes blanks, tabs, newlines and backslashes in paths as octal escapes.
QString unescapeMountField(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (int i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3') {
            bool ok = false;
            const int value = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out.append(char(value));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return nativeFileSystem::decodeName(out);
}

} // namespace

linuxVolumeService::~linuxVolumeService()
{
    if (tableFd >= 0)
        ::close(tableFd);
}

QStringList linuxVolumeService::driveRoots() const
{
    QStringList roots;
    QSet<QString> listed;
    for (const QString& folder : mediaRootFolders()) {
        // The kinds come from the folder's own entries: a stick mounted there is not entered. A link
        // may lead onto a stick, so what it leads to is left to the drive type, on the stick's lane.
        QStringList names;
        for (const nativeFileSystem::entry& entry : nativeFileSystem::listFolder(folder)) {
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
    for (const mountEntry& mount : mounts().entries) {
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

bool linuxVolumeService::mayBeRemovable(const QString& root) const
{
    return isMediaRootChild(root) || mountDriveType(root) == RemovableDrive;
}

int linuxVolumeService::driveType(const QString& root) const
{
    if (isMediaRootChild(root) && isFolder(root))
        return RemovableDrive;
    return mountDriveType(root);
}

int linuxVolumeService::mountDriveType(const QString& root) const
{
    const std::optional<mountEntry> mount = findMount(root);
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
    if (const std::optional<mountEntry> mount = findMount(root)) {
        if (mount->fsType == fuseFatType) {
            // The FUSE view has no label of its own: read the image it serves.
            const QString image = fuseFatImage(*mount);
            if (image.isEmpty()) {
                qDebug() << " \n linuxVolumeService::volumeLabel() | no image behind :" << mount->mountPoint;
                return false;
            }
            return volumeLabelReader::readFile(image, label);
        }
        deviceLabel(*mount, label);
        return true;
    }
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
    const quint64 unit = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
    freeBytesForCaller = quint64(fs.f_bavail) * unit;
    totalBytes = quint64(fs.f_blocks) * unit;
    return true;
}

void linuxVolumeService::setVolumeLabel(const QString& root, const QString& label, QObject* context,
                                        std::function<void(bool)> done)
{
    const std::optional<mountEntry> mount = findMount(root);
    if (!mount) {
        qDebug() << " \n linuxVolumeService::setVolumeLabel() | not a mounted volume :" << root;
        QTimer::singleShot(0, context, [done = std::move(done)] { done(false); });
        return;
    }
    linuxLabelChange::target volume;
    volume.root = root;
    volume.fsType = mount->fsType;
    volume.source = mount->fsType == fuseFatType ? fuseFatImage(*mount) : mount->source;
    volume.readOnly = mount->readOnly;
    volume.kernelName = QFileInfo(sysfsDevicePath(*mount)).fileName();
    linuxLabelChange::start(volume, label, context, std::move(done));
}

QString linuxVolumeService::deviceName(const QString& root) const
{
    if (const std::optional<mountEntry> mount = findMount(root)) {
        if (mount->fsType == fuseFatType) {
            const QString image = fuseFatImage(*mount);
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
    // The mount with the longest mount point that the path's text lies in: the path's own volume,
    // found without a look at the path itself.
    const QString clean = QDir::cleanPath(path);
    const mountTable current = mounts();
    QString type;
    qsizetype longest = -1;
    for (auto it = current.lastOnPoint.cbegin(); it != current.lastOnPoint.cend(); ++it) {
        const QString& point = it.key();
        if (point.size() > longest && (clean == point || clean.startsWith(withSlash(point)))) {
            longest = point.size();
            type = current.entries.at(it.value()).fsType;
        }
    }
    return type;
}

linuxVolumeService::mountTable linuxVolumeService::mounts() const
{
    QMutexLocker lock(&tableLock);
    bool changed = false;
    if (tableFd < 0) {
        tableFd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
        if (tableFd < 0)
            return mountTable();
        changed = true;
    } else {
        // The kernel flags an open mount table with a priority event once a mount comes or goes;
        // the poll clears the flag.
        pollfd watch{tableFd, POLLPRI, 0};
        changed = ::poll(&watch, 1, 0) > 0 && (watch.revents & (POLLPRI | POLLERR));
    }
    if (changed) {
        QByteArray text;
        if (::lseek(tableFd, 0, SEEK_SET) == 0) {
            char buffer[16384];
            for (;;) {
                const ssize_t n = ::read(tableFd, buffer, sizeof buffer);
                if (n > 0)
                    text.append(buffer, n);
                else if (n == 0 || errno != EINTR)
                    break;
            }
        }
        table = parseMountTable(text);
        // The images of mounts that have gone are forgotten.
        QSet<QString> live;
        for (const mountEntry& mount : std::as_const(table.entries))
            live.insert(fuseImageKey(mount));
        fuseImages.removeIf(
            [&live](const QHash<QString, QString>::iterator known) { return !live.contains(known.key()); });
    }
    return table;
}

linuxVolumeService::mountTable linuxVolumeService::parseMountTable(const QByteArray& text)
{
    mountTable parsed;
    // id parent major:minor root mount-point options [optional...] - type source super-options
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype separator = fields.indexOf("-");
        if (separator < 6 || fields.size() < separator + 3)
            continue;
        mountEntry mount;
        mount.deviceNumber = QString::fromLatin1(fields[2]);
        mount.mountPoint = QDir::cleanPath(unescapeMountField(fields[4]));
        mount.readOnly = fields[5].split(',').contains("ro");
        mount.fsType = unescapeMountField(fields[separator + 1]);
        mount.source = unescapeMountField(fields[separator + 2]);
        mount.superOptions =
            fields.size() > separator + 3 ? unescapeMountField(fields[separator + 3]) : QString();
        parsed.lastOnPoint.insert(mount.mountPoint, parsed.entries.size());
        parsed.entries.append(mount);
    }
    return parsed;
}

std::optional<linuxVolumeService::mountEntry> linuxVolumeService::findMount(const QString& root) const
{
    if (root.isEmpty())
        return std::nullopt;
    const mountTable current = mounts();
    const auto found = current.lastOnPoint.constFind(QDir::cleanPath(root));
    if (found == current.lastOnPoint.constEnd())
        return std::nullopt;
    return current.entries.at(*found);
}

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
    const nativeFileSystem::EntryKind kind = nativeFileSystem::fileStatus(QDir::cleanPath(root)).kind;
    return kind == nativeFileSystem::EntryKind::Folder || kind == nativeFileSystem::EntryKind::Link;
}

QString linuxVolumeService::sysfsDevicePath(const mountEntry& mount)
{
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
    return QString();
}

bool linuxVolumeService::isRemovableDevice(const QString& sysfsPath)
{
    if (sysfsPath.contains(QLatin1String("/usb")))
        return true;
    // A partition has no flag of its own: the disk above it has.
    for (const QString& folder : {sysfsPath, QFileInfo(sysfsPath).path()}) {
        QFile flag(folder + QStringLiteral("/removable"));
        if (flag.open(QIODevice::ReadOnly))
            return flag.readAll().trimmed() == "1";
    }
    return false;
}

QString linuxVolumeService::fuseFatImage(const mountEntry& mount) const
{
    // A mount's image stays the same for the mount's life, and the search goes through every process.
    const QString key = fuseImageKey(mount);
    {
        QMutexLocker lock(&tableLock);
        const auto known = fuseImages.constFind(key);
        if (known != fuseImages.constEnd())
            return *known;
    }
    const QString image = findFuseFatImage(mount);
    if (!image.isEmpty()) {
        QMutexLocker lock(&tableLock);
        fuseImages.insert(key, image);
    }
    return image;
}

QString linuxVolumeService::fuseImageKey(const mountEntry& mount)
{
    return mount.deviceNumber + QLatin1Char(' ') + mount.mountPoint;
}

QString linuxVolumeService::findFuseFatImage(const mountEntry& mount)
{
    // The mount table names no image for fusefat: the daemon's command line does. Only a process
    // of the user that owns the mount is believed. The daemon runs in "/" and cuts its options
    // apart in place, so relative arguments are matched by their ends and the image is taken from
    // the files the daemon holds open.
    bool knownOwner = false;
    uint owner = 0;
    for (const QString& option : mount.superOptions.split(QLatin1Char(','))) {
        if (option.startsWith(QLatin1String("user_id=")))
            owner = option.mid(8).toUInt(&knownOwner);
    }
    const auto sameFile = [](const QString& absolute, const QString& argument) {
        const QString clean = QDir::cleanPath(argument);
        return QDir::isAbsolutePath(clean) ? absolute == clean : absolute.endsWith(QLatin1Char('/') + clean);
    };
    // Entries and links are read, never followed: another process may hold a file of a dead mount.
    for (const nativeFileSystem::entry& pid : nativeFileSystem::listFolder(QStringLiteral("/proc"))) {
        bool numeric = false;
        pid.name.toUInt(&numeric);
        if (!numeric)
            continue;
        const QString process = QStringLiteral("/proc/") + pid.name;
        // The name first: reading a command line waits for a process busy with its memory.
        if (readProcFile(process + QStringLiteral("/comm")) != "fusefat\n")
            continue;
        const QList<QByteArray> args = readProcFile(process + QStringLiteral("/cmdline")).split('\0');
        if (args.isEmpty() ||
            QFileInfo(QFile::decodeName(args.first())).fileName() != QLatin1String("fusefat"))
            continue;
        QStringList positional;
        bool optionsEnded = false;
        for (qsizetype i = 1; i < args.size(); ++i) {
            if (args[i].isEmpty())
                continue;
            if (!optionsEnded && args[i] == "-o")
                ++i;
            else if (!optionsEnded && args[i] == "--")
                optionsEnded = true;
            else if (optionsEnded || !args[i].startsWith('-'))
                positional.append(QFile::decodeName(args[i]));
        }
        if (positional.size() < 2 || !sameFile(mount.mountPoint, positional[1]) ||
            (knownOwner && QFileInfo(process).ownerId() != owner))
            continue;
        const QString openFiles = process + QStringLiteral("/fd/");
        for (const nativeFileSystem::entry& fd : nativeFileSystem::listFolder(openFiles)) {
            const QString target = QFile::symLinkTarget(openFiles + fd.name);
            if (sameFile(target, positional[0]) && QFileInfo(target).isFile())
                return target;
        }
    }
    return QString();
}

void linuxVolumeService::deviceLabel(const mountEntry& mount, QString& label)
{
    label.clear();
    if (!mount.source.startsWith(QLatin1String("/dev/")))
        return;
    const QString device = QFileInfo(mount.source).canonicalFilePath();
    if (device.isEmpty())
        return;
    // The device itself where this user may read it ...
    if (::access(nativeFileSystem::encodeName(device).constData(), R_OK) == 0 &&
        volumeLabelReader::readFile(device, label))
        return;
    // ... else udev's links, named after what blkid read there.
    const QString links = QStringLiteral("/dev/disk/by-label/");
    for (const nativeFileSystem::entry& link : nativeFileSystem::listFolder(links)) {
        if (QFileInfo(links + link.name).canonicalFilePath() == device) {
            label = volumeLabelReader::labelOfUdevLink(nativeFileSystem::encodeName(link.name), mount.fsType);
            return;
        }
    }
}
