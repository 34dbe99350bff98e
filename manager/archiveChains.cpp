#include "manager/archiveChains.h"

#include "app/QCustomDir.h"
#include "app/customProcess.h"
#include "app/globals.h"
#include "platform/nativeFileSystem.h"
#include "platform/tempFolder.h"
#include "platform/tempTools.h"

#include <QDebug>
#include <QTimer>

#include <limits>

#include <sys/statvfs.h>
#include <unistd.h>

using quorixArchive::ArchiveKind;

namespace {
// Beyond the stated bytes: a block per entry (a file of one byte takes a block) and some slack.
constexpr qint64 entryAllowance = 4096;
constexpr qint64 slackBytes = 64 * 1024;
// A listing this long names far more entries than any controller's archive holds.
constexpr qint64 maxListingBytes = 32 * 1024 * 1024;

qint64 saturatingAdd(qint64 a, qint64 b)
{
    return a > std::numeric_limits<qint64>::max() - b ? std::numeric_limits<qint64>::max() : a + b;
}

QString withSlash(const QString& path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}
} // namespace

archiveChains::archiveChains(QObject* parent) : QObject(parent) {}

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
    return qMax<qint64>(totalBytes / 20, 1024 * 1024);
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
    if (found == byCommand.constEnd())
        return false;
    const running& r = chains.at(found.value());
    const QString base = tempPath();
    const QString folder = r.chain.extractionFolder;
    if (!r.ownsFolder || base.isEmpty() || folder.size() <= base.size() || !folder.startsWith(base) ||
        !nativeFileSystem::isLinkFreeBelow(base, folder))
        return false;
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
    auto* lister = new QProcess(this);
    lister->setStandardInputFile(QProcess::nullDevice());
    lister->setStandardErrorFile(QProcess::nullDevice());
    connect(lister, &QProcess::finished, this,
            [this, id, serial, lister](int code, QProcess::ExitStatus status) {
                lister->deleteLater();
                listed(id, serial, status == QProcess::NormalExit ? code : CannotStart,
                       lister->readAllStandardOutput());
            });
    connect(lister, &QProcess::errorOccurred, this, [this, id, serial, lister](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        lister->deleteLater();
        reportLater(id, serial, CannotStart);
    });
    connect(lister, &QProcess::readyReadStandardOutput, this, [lister] {
        if (lister->bytesAvailable() > maxListingBytes)
            lister->kill();
    });
    lister->start(launcher, quorixArchive::listArguments(r.runArgument));
}

void archiveChains::listed(int id, int serial, int exitCode, const QByteArray& listing)
{
    const auto found = chains.find(id);
    if (found == chains.end() || found->second.serial != serial)
        return;
    running& r = found->second;
    if (exitCode != 0) {
        qDebug() << " archiveChains | cannot list" << r.archiveArgument << "exitCode :" << exitCode;
        stepEnded(id, serial, exitCode);
        return;
    }
    const quorixArchive::statedContent content = quorixArchive::statedContentOf(listing);
    // No file can be larger than the whole stated content; a gzip that states less is stopped there.
    const qint64 maxFileBytes = saturatingAdd(content.bytes, slackBytes);
    const qint64 needed =
        saturatingAdd(maxFileBytes, qMin<qint64>(content.entries, 1 << 20) * entryAllowance);
    const qint64 available = availableBytes();
    if (needed > available) {
        qDebug() << " archiveChains | no room in the temporary folder for" << r.archiveArgument << "needs"
                 << needed << "has" << available;
        stepEnded(id, serial, NoRoom);
        return;
    }
    r.reserved = needed;
    reservedBytes += needed;
    unpack(r, maxFileBytes);
}

void archiveChains::unpack(running& r, qint64 maxFileBytes)
{
    const int id = r.chain.id;
    const int serial = r.serial;
    auto* runner = new customProcess(
        tempPath() + tempTools::archiverName(),
        quorixArchive::unpackArguments(r.runArgument, r.chain.extractionFolder, maxFileBytes),
        r.chain.command, true, false);
    connect(runner, &customProcess::processExitCodeAndCMD, this,
            [this, id, serial](int exitCode, const QString&) { stepEnded(id, serial, exitCode); });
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
    const QProcess* process = runner->findChild<QProcess*>();
    if (process && process->state() == QProcess::NotRunning && process->error() == QProcess::FailedToStart)
        cannotStart();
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
    dropSourceLink(r);
    reservedBytes -= r.reserved;
    r.reserved = 0;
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

qint64 archiveChains::availableBytes() const
{
    struct statvfs fs;
    if (statvfs(nativeFileSystem::encodeName(tempPath()).constData(), &fs) != 0)
        return 0;
    const qint64 freeBytes = qint64(fs.f_bavail) * qint64(fs.f_frsize);
    const qint64 totalBytes = qint64(fs.f_blocks) * qint64(fs.f_frsize);
    return freeBytes - reserveOf(totalBytes) - reservedBytes;
}
