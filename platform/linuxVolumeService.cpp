#include "platform/linuxVolumeService.h"

#include "platform/nativeFileSystem.h"
#include "platform/volumeLabelReader.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QVariantMap>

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

QString findProgram(const QString& name)
{
    // Debian keeps the file-system tools in sbin, which a desktop user's PATH may lack.
    const QString inPath = QStandardPaths::findExecutable(name);
    if (!inPath.isEmpty())
        return inPath;
    return QStandardPaths::findExecutable(name, {"/usr/sbin", "/sbin", "/usr/local/sbin"});
}

// The object path rule of UDisks2: letters, digits and "_" stay, any other byte becomes "_xx".
QString udisksObjectName(const QString& kernelName)
{
    QString out;
    for (const char c : kernelName.toUtf8()) {
        const bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        out +=
            plain ? QString(QLatin1Char(c)) : QStringLiteral("_%1").arg(quint8(c), 2, 16, QLatin1Char('0'));
    }
    return out;
}

// What a FAT label can hold through mlabel: eleven characters of printable Latin-1 (all of which
// code page 850 has), without the one that mtools turns into "_".
bool isStorableFatLabel(const QString& label)
{
    if (label.size() > 11)
        return false;
    return std::all_of(label.begin(), label.end(), [](QChar c) {
        return (c.unicode() >= 0x20 && c.unicode() <= 0x7E) || (c.unicode() >= 0xA0 && c.unicode() <= 0xFE);
    });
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
        // The kinds come from the folder's own entries: a stick mounted there is not entered.
        QStringList names;
        for (const nativeFileSystem::entry& entry : nativeFileSystem::listFolder(folder)) {
            if (entry.name.startsWith(QLatin1Char('.')))
                continue;
            if (entry.kind == nativeFileSystem::EntryKind::Folder ||
                (entry.kind == nativeFileSystem::EntryKind::Link &&
                 isFolder(folder + QLatin1Char('/') + entry.name)))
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

int linuxVolumeService::driveType(const QString& root) const
{
    if (isMediaRootChild(root) && isFolder(root))
        return RemovableDrive;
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

bool linuxVolumeService::setVolumeLabel(const QString& root, const QString& label)
{
    const std::optional<mountEntry> mount = findMount(root);
    if (!mount) {
        qDebug() << " \n linuxVolumeService::setVolumeLabel() | not a mounted volume :" << root;
        return false;
    }
    bool managed = false;
    const bool done = setLabelThroughUDisks(*mount, label, managed);
    if (managed)
        return done;
    return setLabelWithTool(*mount, label);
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
    if (isMediaRootChild(root) && isFolder(root))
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

QString linuxVolumeService::fuseFatImage(const mountEntry& mount)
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
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : pids) {
        bool numeric = false;
        pid.toUInt(&numeric);
        if (!numeric)
            continue;
        const QString process = QStringLiteral("/proc/") + pid;
        if (knownOwner && QFileInfo(process).ownerId() != owner)
            continue;
        QFile cmdline(process + QStringLiteral("/cmdline"));
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> args = cmdline.readAll().split('\0');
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
        if (positional.size() < 2 || !sameFile(mount.mountPoint, positional[1]))
            continue;
        const QDir openFiles(process + QStringLiteral("/fd"));
        for (const QString& fd : openFiles.entryList(QDir::Files | QDir::System)) {
            const QString target = QFile::symLinkTarget(openFiles.filePath(fd));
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

bool linuxVolumeService::setLabelThroughUDisks(const mountEntry& mount, const QString& label, bool& managed)
{
    managed = false;
    const QString device = sysfsDevicePath(mount);
    if (device.isEmpty())
        return false;
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.UDisks2"),
        QStringLiteral("/org/freedesktop/UDisks2/block_devices/") +
            udisksObjectName(QFileInfo(device).fileName()),
        QStringLiteral("org.freedesktop.UDisks2.Filesystem"), QStringLiteral("SetLabel"));
    call << label << QVariantMap();
    // A desktop user may be asked to authorise the change.
    call.setInteractiveAuthorizationAllowed(true);
    const QDBusMessage reply = bus.call(call, QDBus::Block, 60000);
    if (reply.type() == QDBusMessage::ReplyMessage) {
        managed = true;
        return true;
    }
    static const QStringList notManaged = {
        "org.freedesktop.DBus.Error.ServiceUnknown", "org.freedesktop.DBus.Error.UnknownObject",
        "org.freedesktop.DBus.Error.UnknownInterface", "org.freedesktop.DBus.Error.UnknownMethod"};
    managed = !notManaged.contains(reply.errorName());
    qDebug() << " \n linuxVolumeService::setLabelThroughUDisks() | error :" << reply.errorName()
             << reply.errorMessage();
    return false;
}

bool linuxVolumeService::setLabelWithTool(const mountEntry& mount, const QString& label)
{
    QString source = mount.source;
    QString tool;
    QStringList args;
    QByteArray input;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (mount.fsType == fuseFatType)
        source = fuseFatImage(mount);
    if (mount.fsType == fuseFatType || mount.fsType == QLatin1String("vfat") ||
        mount.fsType == QLatin1String("msdos")) {
        if (!isStorableFatLabel(label)) {
            qDebug() << " \n linuxVolumeService::setLabelWithTool() | not a FAT label :" << label;
            return false;
        }
        // Windows writes FAT labels in the OEM code page, 850 in Western Europe; mtools can, where
        // fatlabel refuses every byte above 0x7F. mlabel counts the bytes of a label given on its
        // command line, so an accented label of eleven letters goes by standard input instead, in
        // Latin-1 under the C locale: mtools takes bytes that the locale cannot decode as Latin-1.
        if (!findProgram(QStringLiteral("mlabel")).isEmpty()) {
            tool = QStringLiteral("mlabel");
            args = label.isEmpty() ? QStringList{"-c", "-i", source, "::"} : QStringList{"-i", source, "::"};
            if (!label.isEmpty())
                input = label.toLatin1() + '\n';
            environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
            environment.insert(QStringLiteral("DEFAULT_CODEPAGE"), QStringLiteral("850"));
            environment.insert(QStringLiteral("MTOOLS_SKIP_CHECK"), QStringLiteral("1"));
        } else {
            tool = QStringLiteral("fatlabel");
            args = label.isEmpty() ? QStringList{"-r", "--", source} : QStringList{"--", source, label};
        }
    } else if (mount.fsType == QLatin1String("exfat") || mount.fsType == QLatin1String("fuse.exfat")) {
        // exfatlabel knows no "--"; with options ending at the (absolute) device path a label
        // beginning with "-" stays a label.
        tool = QStringLiteral("exfatlabel");
        args = QStringList{source, label};
        environment.insert(QStringLiteral("POSIXLY_CORRECT"), QStringLiteral("1"));
    } else {
        qDebug() << " \n linuxVolumeService::setLabelWithTool() | no label tool for :" << mount.fsType;
        return false;
    }
    if (!source.startsWith(QLatin1Char('/')) || mount.readOnly || !QFileInfo(source).isWritable()) {
        qDebug() << " \n linuxVolumeService::setLabelWithTool() | source not writable :" << source;
        return false;
    }
    const QString program = findProgram(tool);
    if (program.isEmpty()) {
        qDebug() << " \n linuxVolumeService::setLabelWithTool() | missing tool :" << tool;
        return false;
    }
    QProcess process;
    process.setProcessEnvironment(environment);
    if (input.isEmpty())
        process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, args);
    if (!process.waitForStarted()) {
        qDebug() << " \n linuxVolumeService::setLabelWithTool() | cannot start :" << program;
        return false;
    }
    if (!input.isEmpty()) {
        process.write(input);
        process.closeWriteChannel();
    }
    if (!process.waitForFinished(15000)) {
        process.kill();
        process.waitForFinished();
        qDebug() << " \n linuxVolumeService::setLabelWithTool() | no answer from :" << program;
        return false;
    }
    const bool done = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!done) {
        qDebug() << " \n linuxVolumeService::setLabelWithTool() | failed :" << program << args
                 << process.readAllStandardError();
    }
    return done;
}
