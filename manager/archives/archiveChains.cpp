#include "manager/archives/archiveChains.h"

#include "app/logCategories.h"
#include "manager/rules/workerQueue.h"

#include "app/QCustomDir.h"
#include "app/globals.h"
#include "platform/nativeFileSystem.h"
#include "platform/tempFolder.h"
#include "platform/tempTools.h"
#include "platform/toolProcess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>
#include <QTimerEvent>

#include <climits>
#include <utility>

using nativeFileSystem::withSlash;

using quorixArchive::ArchiveKind;

namespace {
double stepLimitScale = 1.0;

// How long a step past its first minute waits for its archive's size.
constexpr int sizeWaitMs = 1000;
constexpr int sizePollMs = 10;

// How long the application's end waits for the archivers it stopped, all together.
constexpr int quitWaitMs = 2000;

int timerInterval(qint64 ms)
{
    return int(qBound(qint64(1), ms, qint64(INT_MAX)));
}
} // namespace

archiveChains::archiveChains(QObject* parent) : archiveChains(platformServices::system(), parent) {}

archiveChains::archiveChains(const platformServices& services, QObject* parent)
    : QObject(parent), startTool(services.startTool),
      turns(new workerQueue(qMax(4, 2 * QThread::idealThreadCount()), this))
{
    // The temporary folder is cleared once the event loop has ended: nothing may write there then.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                &archiveChains::stopBeforeQuit);
}

archiveChains::~archiveChains()
{
    stopping = true;
    for (auto& [id, r] : chains) {
        // Stops its archiver and waits for it; no report comes any more.
        delete r.runner.data();
        dropSourceLink(r);
        if (r.removal) {
            r.removal->wait();
            delete r.removal;
        } else if (isRemovable(r)) {
            QCustomDir(r.chain.extractionFolder).clean();
        }
    }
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

int archiveChains::runningLimit() const
{
    return turns->limit();
}

qint64 archiveChains::stepLimitMs(qint64 archiveBytes)
{
    constexpr qint64 baseMs = 60 * 1000;
    constexpr qint64 bytesPerSecond = 128 * 1024;
    if (archiveBytes <= 0)
        return baseMs;
    // Beyond a petabyte nothing is read in any time.
    const qint64 bytes = qMin(archiveBytes, qint64(1) << 50);
    return baseMs + bytes * 1000 / bytesPerSecond;
}

void archiveChains::setStepLimitScale(double scale)
{
    stepLimitScale = scale;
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

    if (!r.ownsFolder) {
        qCDebug(lcManager) << " archiveChains | no extraction folder for" << archivePath;
        r.stepPending = true;
        reportLater(id, r.serial, NoFolder);
    } else if (stopping) {
        r.stepPending = true;
        reportLater(id, r.serial, Stopped);
    } else {
        turns->enqueue(QString::number(id), [this, id] { return takeTurn(id); });
    }
    return r.chain.command;
}

QObject* archiveChains::takeTurn(int id)
{
    const auto found = chains.find(id);
    // A chain stopped while it waited has reported already.
    if (found == chains.end() || found->second.stepPending || found->second.ending || stopping)
        return nullptr;
    running& r = found->second;
    r.turn = new QObject(this);
    beginStep(r);
    return r.turn;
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
    if (stopping) {
        r.stepPending = true;
        reportLater(r.chain.id, ++r.serial, Stopped);
    } else {
        beginStep(r);
    }
    return r.chain.command;
}

void archiveChains::stopAll()
{
    stopping = true;
    for (auto& [id, r] : chains) {
        if (r.runner)
            stopStep(r, Stopped);
        else if (!r.stepPending && !r.turn && !r.ending) {
            // Still waiting for its turn: it ends without one.
            r.stepPending = true;
            reportLater(id, r.serial, Stopped);
        }
    }
}

void archiveChains::stopBeforeQuit()
{
    stopAll();
    const QDeadlineTimer deadline(quitWaitMs);
    for (const auto& [id, r] : chains)
        if (r.runner)
            toolProcess::waitUntilEnded(r.runner->processId(),
                                        int(qMax<qint64>(0, deadline.remainingTime())));
}

void archiveChains::stopStep(running& r, int stoppedAs)
{
    if (!r.runner || r.stoppedAs != 0)
        return;
    r.stoppedAs = stoppedAs;
    r.runner->stop();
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
    return found != byCommand.constEnd() && isRemovable(chains.at(found.value()));
}

bool archiveChains::isRemovable(const running& r) const
{
    const QString base = tempPath();
    const QString folder = r.chain.extractionFolder;
    return r.ownsFolder && !base.isEmpty() && folder.size() > base.size() && folder.startsWith(base) &&
           nativeFileSystem::isLinkFreeBelow(base, folder);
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
    r.stoppedAs = 0;
    // What the previous step wrote stays for this one: none of it comes back.
    guard.release(id);
    const QString launcher = tempPath() + tempTools::archiverName();
    r.runArgument = r.archiveArgument;
    // The archiver gets its arguments as UTF-8: a name holding other bytes reaches it through a
    // link of our own to the archive's bytes.
    if (nativeFileSystem::hasEscapedBytes(r.archiveArgument)) {
        const QString link = tempPath() + QStringLiteral(".archive-%1-%2").arg(id).arg(serial);
        if (nativeFileSystem::makeLink(r.archiveArgument, link)) {
            r.sourceLink = link;
            r.runArgument = link;
        }
    }
    if (!tempTools::isWholeCopy(tempTools::archiverName(), launcher)) {
        qCDebug(lcManager) << " archiveChains | no archiver to run at" << launcher;
        reportLater(id, serial, CannotStart);
        return;
    }
    guard.setFolder(tempPath());
    const qint64 freeSpace = guard.freeSpace();
    if (freeSpace <= 0) {
        qCDebug(lcManager) << " archiveChains | no free space in the temporary folder for"
                           << r.archiveArgument << "has" << freeSpace;
        reportLater(id, serial, NoFreeSpace);
        return;
    }
    // No file of the step may take more than the free space there is now; the guard stops a step whose
    // files together would.
    toolRunner* runner = startTool(
        launcher, quorixArchive::unpackArguments(r.runArgument, r.chain.extractionFolder, freeSpace),
        r.chain.command, true, toolRunner::lifetime::tiedToProgram, this);
    if (runner->failedToStart()) {
        runner->deleteLater();
        reportLater(id, serial, CannotStart);
        return;
    }
    r.runner = runner;
    guard.addWriter(id, runner->processId(), r.chain.extractionFolder);
    connect(runner, &toolRunner::exited, this,
            [this, id, serial](int exitCode) { archiverEnded(id, serial, exitCode); });
    // A runner whose program cannot start reports no end and would stay for good.
    connect(runner, &toolRunner::couldNotStart, this, [this, id, serial, runner] {
        runner->deleteLater();
        archiverEnded(id, serial, CannotStart);
    });
    r.archiveBytes = fileSizeProbe();
    r.stepClock.start();
    r.limitTimer = startTimer(timerInterval(qint64(stepLimitMs(-1) * stepLimitScale)), Qt::CoarseTimer);
}

void archiveChains::timerEvent(QTimerEvent* event)
{
    for (auto& [id, r] : chains) {
        if (r.limitTimer != event->timerId())
            continue;
        killTimer(r.limitTimer);
        r.limitTimer = 0;
        // Most steps end within the first minute; the others learn their archive's size now,
        // beside the GUI thread. One that the stick does not tell within a second (however the
        // limits are scaled) gets the minute alone.
        if (!r.archiveBytes.isStarted()) {
            r.archiveBytes = fileSizeProbe(r.archiveArgument);
            r.sizeClock.start();
        }
        if (r.archiveBytes.bytes() < 0 && r.sizeClock.elapsed() < sizeWaitMs) {
            r.limitTimer = startTimer(sizePollMs, Qt::CoarseTimer);
            return;
        }
        const qint64 limit = qint64(stepLimitMs(r.archiveBytes.bytes()) * stepLimitScale);
        const qint64 elapsed = r.stepClock.elapsed();
        if (elapsed < limit) {
            r.limitTimer = startTimer(timerInterval(limit - elapsed), Qt::CoarseTimer);
            return;
        }
        qCDebug(lcManager) << " archiveChains | past its time limit of" << limit << "ms: stopping"
                           << r.chain.command;
        stopStep(r, TimedOut);
        return;
    }
    QObject::timerEvent(event);
}

void archiveChains::reportLater(int id, int serial, int exitCode)
{
    QTimer::singleShot(0, this, [this, id, serial, exitCode] { stepEnded(id, serial, exitCode); });
}

void archiveChains::archiverEnded(int id, int serial, int exitCode)
{
    const auto found = chains.find(id);
    if (found == chains.end() || found->second.serial != serial || !found->second.runner)
        return;
    running& r = found->second;
    if (r.limitTimer)
        killTimer(r.limitTimer);
    r.limitTimer = 0;
    const bool crashed = r.runner->crashed();
    r.runner.clear();
    // Killed, the archiver reports no exit code of its own.
    if (guard.writerEnded(id))
        exitCode = NoFreeSpace;
    else if (r.stoppedAs != 0)
        exitCode = r.stoppedAs;
    else if (crashed)
        exitCode = Crashed;
    stepEnded(id, serial, exitCode);
}

void archiveChains::stepEnded(int id, int serial, int exitCode)
{
    auto found = chains.find(id);
    if (found == chains.end() || found->second.serial != serial || !found->second.stepPending)
        return;
    running& r = found->second;
    r.stepPending = false;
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
    endChain(r);
}

// The turn goes to the next chain at once. Whatever the folder holds goes, a chain that stopped
// early would leave it only to take free space, on a thread of its own: an archive of many members
// leaves thousands of files. The chain ends once the folder has gone.
void archiveChains::endChain(running& r)
{
    const int id = r.chain.id;
    r.ending = true;
    delete std::exchange(r.turn, nullptr);
    if (!isRemovable(r)) {
        finishChain(id);
        return;
    }
    const QString folder = r.chain.extractionFolder;
    r.removal = QThread::create([folder] { QCustomDir(folder).clean(); });
    connect(r.removal, &QThread::finished, this, [this, id] { finishChain(id); });
    r.removal->start();
}

void archiveChains::finishChain(int id)
{
    const auto found = chains.find(id);
    if (found == chains.end())
        return;
    if (QThread* removal = found->second.removal) {
        removal->wait();
        delete removal;
    }
    guard.release(id);
    const archiveChain ended = found->second.chain;
    chains.erase(found);
    Q_EMIT chainEnded(ended);
}

void archiveChains::dropSourceLink(running& r)
{
    if (!r.sourceLink.isEmpty())
        nativeFileSystem::removeFile(r.sourceLink);
    r.sourceLink.clear();
}
