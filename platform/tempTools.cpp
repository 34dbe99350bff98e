#include "platform/tempTools.h"

#include "app/logCategories.h"
#include "platform/nativeFileSystem.h"
#include "platform/tempFolder.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace tempTools {

namespace {
QString resourceOf(const QString& toolName)
{
    return QStringLiteral(":/tools/") + toolName;
}

QByteArray resourceBytes(const QString& toolName)
{
    QFile resource(resourceOf(toolName));
    if (!resource.open(QIODevice::ReadOnly))
        return QByteArray();
    return resource.readAll();
}

bool writeCopy(const QByteArray& bytes, const QString& target)
{
    QFile file;
    // NewOnly: a name that reappeared in between (a link above all) makes the copy fail.
    if (!nativeFileSystem::openFile(file, target, QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    // A copy that only others may execute cannot be run by its owner here: owner read and execute.
    // A file system without modes (FAT) may refuse the change but give the owner both already.
    if (written &&
        (nativeFileSystem::setPermissions(target, S_IRUSR | S_IXUSR) ||
         (nativeFileSystem::fileStatus(target).permissions & (S_IRUSR | S_IXUSR)) == (S_IRUSR | S_IXUSR)))
        return true;
    nativeFileSystem::removeFile(target);
    return false;
}

bool copyTool(const QString& toolName, const QString& folder)
{
    const QString target = folder + toolName;
    if (isWholeCopy(toolName, target))
        return true;
    const QByteArray bytes = resourceBytes(toolName);
    bool copied = false;
    if (!bytes.isEmpty()) {
        const nativeFileSystem::status st = nativeFileSystem::fileStatus(target);
        // Only a file or a link can stand in the way; a folder of that name is left alone.
        if (st.kind == nativeFileSystem::EntryKind::File || st.kind == nativeFileSystem::EntryKind::Link)
            nativeFileSystem::removeFile(target);
        copied = writeCopy(bytes, target);
    }
    if (!copied)
        qCDebug(lcPlatform) << " Cannot copy " << resourceOf(toolName) << " to " << target;
    return copied;
}
} // namespace

QString archiverName()
{
    return QStringLiteral("7za");
}

QString ejectToolName()
{
    return QStringLiteral("USB_Disk_Eject");
}

QStringList toolNames()
{
    return {archiverName(), ejectToolName()};
}

bool isWholeCopy(const QString& toolName, const QString& path)
{
    const nativeFileSystem::status st = nativeFileSystem::fileStatus(path);
    if (st.kind != nativeFileSystem::EntryKind::File || st.ownerId != getuid() || st.linkCount != 1 ||
        (st.permissions & (S_IRUSR | S_IXUSR)) != (S_IRUSR | S_IXUSR))
        return false;
    QFile file;
    if (!nativeFileSystem::openFile(file, path, QIODevice::ReadOnly))
        return false;
    const QByteArray expected = resourceBytes(toolName);
    return !expected.isEmpty() && file.size() == expected.size() && file.readAll() == expected;
}

bool prepare(const QString& tempPath)
{
    if (tempPath.isEmpty() || !tempFolder::ensure(tempPath)) {
        for (const QString& name : toolNames())
            qCDebug(lcPlatform) << " Cannot copy " << resourceOf(name) << " to " << tempPath + name;
        return false;
    }
    const QString folder = nativeFileSystem::withSlash(tempPath);
    bool ready = true;
    for (const QString& name : toolNames())
        ready = copyTool(name, folder) && ready;
    return ready;
}

} // namespace tempTools
