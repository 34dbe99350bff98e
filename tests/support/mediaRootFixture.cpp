/*
 * Points TILLVANE_MEDIA_ROOTS at a temporary folder for the fixture's life and makes stick folders
 * in it, optionally mounting a FAT image over one of them with mkfs.vfat and fusefat. Every mount
 * it makes is recorded in mounted as a cleaned path. The destructor unmounts each one, lazily when
 * a plain unmount fails, then restores the variable to its earlier value or unsets it. Tools run
 * to completion with every stream on the null device. Mounts are confirmed by reading this
 * process's mountinfo, not from a tool's exit code alone.
 */
#include "mediaRootFixture.h"

#include "support/testSkips.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <utility>

bool mediaRootFixture::runTool(const QString& program, const QStringList& args)
{
    QProcess process;
    // fusefat leaves a daemon behind that keeps any pipe open: send its output nowhere.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, args);
    // Gives up after 20 s; a timeout, a crash or a non-zero exit all return false.
    return process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

bool mediaRootFixture::isMountPoint(const QString& path)
{
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    // cleanPath drops the trailing slash, so "/m/a/" matches the mount point "/m/a". The fifth
    // space-separated field of a mountinfo line, index 4, is the mount point.
    const QByteArray field = QFile::encodeName(QDir::cleanPath(path));
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() > 4 && fields[4] == field)
            return true;
    }
    return false;
}

mediaRootFixture::mediaRootFixture()
    : previousRoots(qgetenv("TILLVANE_MEDIA_ROOTS")),
      hadRoots(qEnvironmentVariableIsSet("TILLVANE_MEDIA_ROOTS"))
{
    // The variable holds only this fixture's folder for as long as the fixture lives.
    qputenv("TILLVANE_MEDIA_ROOTS", QFile::encodeName(folder.path()));
}

mediaRootFixture::~mediaRootFixture()
{
    const QString fusermount = findTool(QStringLiteral("fusermount"));
    for (const QString& mountPoint : std::as_const(mounted)) {
        // When a plain unmount fails, "-z" detaches the mount lazily instead.
        if (!runTool(fusermount, {QStringLiteral("-u"), mountPoint}))
            runTool(fusermount, {QStringLiteral("-u"), QStringLiteral("-z"), mountPoint});
    }
    // hadRoots tells an unset variable from one set to empty, so each is restored as it was.
    if (hadRoots)
        qputenv("TILLVANE_MEDIA_ROOTS", previousRoots);
    else
        qunsetenv("TILLVANE_MEDIA_ROOTS");
}

QString mediaRootFixture::rootOf(const QString& name) const
{
    // For example, a folder "/tmp/x" and the name "A" give "/tmp/x/A/".
    return folder.path() + QLatin1Char('/') + name + QLatin1Char('/');
}

QString mediaRootFixture::addStick(const QString& name, const QStringList& subFolders)
{
    QDir stick(folder.path());
    // mkpath succeeds on a folder that already exists; on a failure the result is empty, and
    // folders made before it stay.
    if (!stick.mkpath(name))
        return QString();
    for (const QString& sub : subFolders) {
        if (!stick.mkpath(name + QLatin1Char('/') + sub))
            return QString();
    }
    return rootOf(name);
}

bool mediaRootFixture::removeStick(const QString& name)
{
    return QDir(rootOf(name)).removeRecursively();
}

QString mediaRootFixture::findTool(const QString& name)
{
    const QString inPath = QStandardPaths::findExecutable(name);
    if (!inPath.isEmpty())
        return inPath;
    // Tools missing from PATH are looked for in the sbin folders.
    return QStandardPaths::findExecutable(name, {"/usr/sbin", "/sbin", "/usr/local/sbin"});
}

QString mediaRootFixture::fatStickUnavailable()
{
    if (!QFileInfo::exists(QStringLiteral("/dev/fuse")))
        return testSkips::platform(QStringLiteral("no /dev/fuse: the kernel offers no FUSE here"));
    const std::pair<const char*, const char*> tools[] = {{"mkfs.vfat", "dosfstools"},
                                                         {"fatlabel", "dosfstools"},
                                                         {"fusefat", "fusefat"},
                                                         {"fusermount", "fuse"}};
    // The first missing tool in this order is reported, for example "fatlabel (dosfstools)".
    for (const auto& [tool, package] : tools) {
        if (findTool(QLatin1String(tool)).isEmpty())
            return testSkips::missing(
                QStringLiteral("%1 (%2)").arg(QLatin1String(tool), QLatin1String(package)));
    }
    return QString();
}

QString mediaRootFixture::mountRefused()
{
    return testSkips::platform(QStringLiteral("fusefat cannot mount here"));
}

QString mediaRootFixture::imageOf(const QString& name) const
{
    return folder.path() + QLatin1Char('/') + name + QStringLiteral(".img");
}

QString mediaRootFixture::mountFatStick(const QString& name, const QString& label, int kilobytes)
{
    // The stick folder is made first because it is the mount point; the image lies beside it in
    // the media root.
    if (!fatStickUnavailable().isEmpty() || addStick(name).isEmpty())
        return QString();
    const QString image = imageOf(name);
    // "-C" makes the image file, sized in kilobytes; the default 8192 gives 8 MiB. "-n" gives its
    // volume label, and an empty label omits the option.
    QStringList format{QStringLiteral("-C"), image, QString::number(kilobytes)};
    if (!label.isEmpty())
        format << QStringLiteral("-n") << label;
    if (!runTool(findTool(QStringLiteral("mkfs.vfat")), format))
        return QString();
    // The cleaned path matches both mountinfo's field and the entries kept in mounted.
    const QString mountPoint = QDir::cleanPath(rootOf(name));
    // fusefat returns once the file system is mounted and its daemon runs.
    if (!runTool(findTool(QStringLiteral("fusefat")),
                 {QStringLiteral("-o"), QStringLiteral("rw+"), image, mountPoint}) ||
        !isMountPoint(mountPoint))
        return QString();
    // Recorded only after mountinfo confirms the mount, so the destructor unmounts only real
    // mounts.
    mounted.append(mountPoint);
    return rootOf(name);
}

bool mediaRootFixture::unmountFatStick(const QString& name)
{
    const QString mountPoint = QDir::cleanPath(rootOf(name));
    // Only a mount this fixture made is unmounted; when the unmount fails, the entry stays in
    // mounted so that the destructor tries again.
    if (!mounted.contains(mountPoint) ||
        !runTool(findTool(QStringLiteral("fusermount")), {QStringLiteral("-u"), mountPoint}))
        return false;
    mounted.removeAll(mountPoint);
    return true;
}

bool mediaRootFixture::remountFatStickReadOnly(const QString& name)
{
    const QString mountPoint = QDir::cleanPath(rootOf(name));
    // If the read-only mount then fails, the stick stays unmounted and off the list, as a plain
    // folder.
    if (!unmountFatStick(name))
        return false;
    if (!runTool(findTool(QStringLiteral("fusefat")),
                 {QStringLiteral("-o"), QStringLiteral("ro"), imageOf(name), mountPoint}) ||
        !isMountPoint(mountPoint))
        return false;
    mounted.append(mountPoint);
    return true;
}
