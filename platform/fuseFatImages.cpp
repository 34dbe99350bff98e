#include "platform/fuseFatImages.h"

#include "platform/nativeFileSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A file of /proc whole, with as few calls as can be: the search reads one or two per process.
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

} // namespace

QString fuseFatImages::imageOf(const mountTable::entry& mount)
{
    // A mount's image stays the same for the mount's life, and the search goes through every process.
    const QString key = keyOf(mount);
    {
        QMutexLocker locker(&lock);
        const auto known = images.constFind(key);
        if (known != images.constEnd())
            return *known;
    }
    const QString image = find(mount);
    if (!image.isEmpty()) {
        QMutexLocker locker(&lock);
        images.insert(key, image);
    }
    return image;
}

void fuseFatImages::keepOnly(const mountTable& table)
{
    QSet<QString> live;
    for (const mountTable::entry& mount : table.entries())
        live.insert(keyOf(mount));
    QMutexLocker locker(&lock);
    images.removeIf(
        [&live](const QHash<QString, QString>::iterator known) { return !live.contains(known.key()); });
}

QString fuseFatImages::keyOf(const mountTable::entry& mount)
{
    return mount.deviceNumber + QLatin1Char(' ') + mount.mountPoint;
}

QString fuseFatImages::find(const mountTable::entry& mount)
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
