#include "manager/archiveChains.h"

#include "manager/roomGuard.h"

#include "app/QCustomDir.h"
#include "app/customProcess.h"
#include "app/globals.h"
#include "platform/nativeFileSystem.h"
#include "platform/tempFolder.h"
#include "platform/tempTools.h"

#include <QDebug>
#include <QTimer>

#include <sys/statvfs.h>
#include <unistd.h>

using nativeFileSystem::withSlash;

using quorixArchive::ArchiveKind;

namespace {
// A step starts only with at least this much room above the line (twice the reserve).
constexpr qint64 minimumRoom = 64 * 1024;
} // namespace

archiveChains::archiveChains(QObject* parent)
    : QObject(parent), roomCheck(new QTimer(this)), guard(new roomGuard(this))
{
    roomCheck->setInterval(roomCheckMs);
    connect(roomCheck, &QTimer::timeout, this, &archiveChains::checkRoom);
    connect(guard, &roomGuard::frozen, this, &archiveChains::checkRoom);
}

archiveChains::~archiveChains()
{
    for (auto& [id, r] : chains)
        dropSourceLink(r);
}

void archiveChains::setTempPath(const QString& path)
{
    temp = path;
}

QString archiveChains::tempPath() const
{
    const QString path = temp.isEmpty() ? tillvaneTempPath : temp;
    return path.isEmpty() ? path : withSlash(path);
}

qint64 archiveChains::reserveOf(qint64 totalBytes)
{
    constexpr qint64 mib = 1024 * 1024;
    return qBound(mib, totalBytes / 20, 256 * mib);
}

QString archiveChains::startUnpack(const QString& archivePath, ArchiveKind kind, QObject* context,
                                   nextStep next, QObject* queueEntry)
{
    const int id = ++lastId;
    running& r = chains[id];
    r.chain.id = id;
    r.chain.kind = kind;
    r.chain.archivePath = archivePath;
    r.chain.queueEntry = queueEntry;
    r.context = context;
    r.guarded = context != nullptr;
    r.next = std::move(next);
    r.archiveArgument = archivePath;

    const QString base = tempPath();
    const QString folder = allocateFolder(archivePath, kind);
    r.ownsFolder = !folder.isEmpty();
    // Without a folder of its own the text still names the usual one, but nothing is done there.
    r.chain.extractionFolder = r.ownsFolder
                                   ? folder
                                   : base +
                                         quorixArchive::usableFolderName(quorixArchive::extractionFolderName(
                                             quorixArchive::fileNameOf(archivePath), kind)) +
                                         QLatin1Char('/');
    r.chain.command = quorixArchive::unpackCommand(base, archivePath, r.chain.extractionFolder);
    byCommand.insert(r.chain.command, id);

    if (r.ownsFolder) {
        beginStep(r);
    } else {
        qDebug() << " archiveChains | no extraction folder for" << archivePath;
        r.stepPending = true;
        reportLater(id, r.serial, NoFolder);
    }
    return r.chain.command;
}

QString archiveChains::startInnerUnpack(const QString& command, QObject* context, nextStep next)
{
    const auto found = byCommand.constFind(command);
    if (found == byCommand.constEnd())
        return QString();
    running& r = chains.at(found.value());
    if (r.stepPending || !r.ownsFolder)
        return QString();
    r.continued = true;
    r.endedCommands << r.chain.command;
    r.chain.step = 2;
    r.chain.command =
        quorixArchive::unpackCommand(tempPath(), r.chain.extractionFolder, r.chain.extractionFolder);
    r.context = context;
    r.guarded = context != nullptr;
    r.next = std::move(next);
    r.archiveArgument = r.chain.extractionFolder;
    byCommand.insert(r.chain.command, r.chain.id);
    beginStep(r);
    return r.chain.command;
}

const archiveChain* archiveChains::chainOf(const QString& command) const
{
    const auto found = byCommand.constFind(command);
    if (found == byCommand.constEnd())
        return nullptr;
    return &chains.at(found.value()).chain;
}

bool archiveChains::isRunning(const QString& archivePath) const
{
    const QString wanted = quorixArchive::stickPathOf(archivePath);
    for (const auto& [id, r] : chains)
        if (quorixArchive::stickPathOf(r.chain.archivePath) == wanted)
            return true;
    return false;
}

int archiveChains::count() const
{
    return int(chains.size());
}

bool archiveChains::emptyExtractionFolder(const QString& command)
{
    const auto found = byCommand.constFind(command);
    return found != byCommand.constEnd() && removeFolder(chains.at(found.value()));
}

bool archiveChains::removeFolder(const running& r)
{
    const QString base = tempPath();
    const QString folder = r.chain.extractionFolder;
    if (!r.ownsFolder || base.isEmpty() || folder.size() <= base.size() || !folder.startsWith(base) ||
        !nativeFileSystem::isLinkFreeBelow(base, folder))
        return false;
    if (nativeFileSystem::fileStatus(folder).kind != nativeFileSystem::EntryKind::Missing)
        QCustomDir(folder).clean();
    return nativeFileSystem::fileStatus(folder).kind == nativeFileSystem::EntryKind::Missing;
}

QString archiveChains::allocateFolder(const QString& archivePath, ArchiveKind kind) const
{
    const QString base = tempPath();
    if (base.isEmpty() || !tempFolder::ensure(base))
        return QString();
    const QString name = quorixArchive::usableFolderName(
        quorixArchive::extractionFolderName(quorixArchive::fileNameOf(archivePath), kind));
    QStringList taken;
    for (const auto& [id, r] : chains)
        if (r.ownsFolder)
            taken << r.chain.extractionFolder;
    for (int n = 1; n < 10000; ++n) {
        const QString candidate = n == 1 ? name : name + QStringLiteral("(%1)").arg(n);
        // The tools live beside the folders; a temporary folder on FAT would not tell case apart.
        if (tempTools::toolNames().contains(candidate, Qt::CaseInsensitive))
            continue;
        const QString path = base + candidate;
        if (taken.contains(path + QLatin1Char('/')))
            continue;
        // What a chain that stopped early left behind goes now, so that no stale file is read.
        if (nativeFileSystem::fileStatus(path).kind == nativeFileSystem::EntryKind::Folder)
            QCustomDir(path).clean();
        if (nativeFileSystem::makeFolder(path, 0700))
            return path + QLatin1Char('/');
    }
    return QString();
}

void archiveChains::beginStep(running& r)
{
    const int id = r.chain.id;
    const int serial = ++r.serial;
    r.stepPending = true;
    r.stoppedForRoom = false;
    const QString launcher = tempPath() + tempTools::archiverName();
    r.runArgument = r.archiveArgument;
    // The archiver gets its arguments as UTF-8: a name holding other bytes reaches it through a
    // link of our own to the archive's bytes.
    if (nativeFileSystem::hasEscapedBytes(r.archiveArgument)) {
        const QString link = tempPath() + QStringLiteral(".archive-%1-%2").arg(id).arg(serial);
        if (::symlink(nativeFileSystem::encodeName(r.archiveArgument).constData(),
                      nativeFileSystem::encodeName(link).constData()) == 0) {
            r.sourceLink = link;
            r.runArgument = link;
        }
    }
    if (!tempTools::isSoundCopy(tempTools::archiverName(), launcher)) {
        qDebug() << " archiveChains | no archiver to run at" << launcher;
        reportLater(id, serial, CannotStart);
        return;
    }
    const qint64 room = roomBytes();
    if (room < minimumRoom) {
        qDebug() << " archiveChains | no room in the temporary folder for" << r.archiveArgument << "has"
                 << room;
        reportLater(id, serial, NoRoom);
        return;
    }
    // No file of the step may take more than the room there is now; the watch on the free space
    // stops a step whose files together would.
    auto* runner = new customProcess(
        launcher, quorixArchive::unpackArguments(r.runArgument, r.chain.extractionFolder, room),
        r.chain.command, true, false);
    r.process = runner->findChild<QProcess*>();
    if (r.process && r.process->processId() > 0) {
        const qint64 pid = r.process->processId();
        guard->setLine(tempPath(), lineBytes());
        guard->addProcess(pid);
        connect(r.process, &QProcess::finished, guard, [this, pid] { guard->removeProcess(pid); });
    }
    connect(runner, &customProcess::processExitCodeAndCMD, this, [this, id, serial, runner](int exitCode) {
        const QProcess* process = runner->findChild<QProcess*>();
        const auto found = chains.find(id);
        const bool stopped =
            found != chains.end() && found->second.serial == serial && found->second.stoppedForRoom;
        // Killed, the archiver reports no exit code of its own.
        if (stopped)
            exitCode = NoRoom;
        else if (process && process->exitStatus() == QProcess::CrashExit)
            exitCode = Crashed;
        stepEnded(id, serial, exitCode);
    });
    // A runner whose program cannot start reports no end and would stay for good.
    const auto cannotStart = [this, id, serial, runner] {
        runner->deleteLater();
        reportLater(id, serial, CannotStart);
    };
    connect(runner, &customProcess::processErrorCode, this, [cannotStart](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            cannotStart();
    });
    // The framework may have told the failure inside the runner's constructor, before anyone listened.
    if (r.process && r.process->state() == QProcess::NotRunning &&
        r.process->error() == QProcess::FailedToStart) {
        cannotStart();
        return;
    }
    roomCheck->start();
}

void archiveChains::reportLater(int id, int serial, int exitCode)
{
    QTimer::singleShot(0, this, [this, id, serial, exitCode] { stepEnded(id, serial, exitCode); });
}

void archiveChains::stepEnded(int id, int serial, int exitCode)
{
    auto found = chains.find(id);
    if (found == chains.end() || found->second.serial != serial || !found->second.stepPending)
        return;
    running& r = found->second;
    r.stepPending = false;
    r.process.clear();
    dropSourceLink(r);
    r.continued = false;

    // The slot may start the next step, which replaces r.next: call a copy.
    const nextStep next = r.next;
    const QString command = r.chain.command;
    if (next && (!r.guarded || r.context))
        next(exitCode, command);

    // The slot may have started other chains; this entry stays where it was.
    for (const QString& ended : std::as_const(r.endedCommands))
        if (byCommand.value(ended) == id)
            byCommand.remove(ended);
    r.endedCommands.clear();
    if (r.continued)
        return;
    if (byCommand.value(r.chain.command) == id)
        byCommand.remove(r.chain.command);
    // Whatever a chain that stopped early left would only take room.
    removeFolder(r);
    const archiveChain ended = r.chain;
    chains.erase(found);
    Q_EMIT chainEnded(ended);
}

void archiveChains::dropSourceLink(running& r)
{
    if (!r.sourceLink.isEmpty())
        nativeFileSystem::removeFile(r.sourceLink);
    r.sourceLink.clear();
}

qint64 archiveChains::roomBytes() const
{
    struct statvfs fs;
    if (statvfs(nativeFileSystem::encodeName(tempPath()).constData(), &fs) != 0)
        return -1;
    const qint64 freeBytes = qint64(fs.f_bavail) * qint64(fs.f_frsize);
    const qint64 totalBytes = qint64(fs.f_blocks) * qint64(fs.f_frsize);
    // Steps work above twice the reserve: what an archiver still writes while it is being stopped
    // comes out of the upper one.
    return freeBytes - 2 * reserveOf(totalBytes);
}

qint64 archiveChains::lineBytes() const
{
    struct statvfs fs;
    if (statvfs(nativeFileSystem::encodeName(tempPath()).constData(), &fs) != 0)
        return 0;
    return 2 * reserveOf(qint64(fs.f_blocks) * qint64(fs.f_frsize));
}

namespace {
qint64 bytesIn(const QString& folder)
{
    qint64 bytes = 0;
    for (const nativeFileSystem::entry& e : nativeFileSystem::listFolder(folder))
        if (e.kind == nativeFileSystem::EntryKind::File)
            bytes += nativeFileSystem::fileStatus(folder + e.name).size;
    return bytes;
}
} // namespace

// Below the line, the running step that has written most is stopped; one at a time, since
// the room comes back only once a stopped chain's folder has gone.
void archiveChains::checkRoom()
{
    QList<running*> steps;
    for (auto& [id, r] : chains) {
        if (!r.process)
            continue;
        if (r.stoppedForRoom)
            return;
        steps << &r;
    }
    if (steps.isEmpty()) {
        roomCheck->stop();
        guard->thaw();
        return;
    }
    // The others stay frozen until the stopped chain's folder has gone and the room is back.
    if (roomBytes() >= 0) {
        guard->thaw();
        return;
    }
    running* largest = nullptr;
    qint64 largestBytes = -1;
    for (running* r : std::as_const(steps)) {
        const qint64 bytes = bytesIn(r->chain.extractionFolder);
        if (bytes > largestBytes) {
            largest = r;
            largestBytes = bytes;
        }
    }
    qDebug() << " archiveChains | the temporary folder is below its reserve: stopping"
             << largest->chain.command;
    largest->stoppedForRoom = true;
    largest->process->kill();
}
