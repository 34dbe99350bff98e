#include "app/QCustomDir.h"

#include "app/logCategories.h"
#include "platform/nativeFileSystem.h"

#include <cerrno>
#include <cstring>

namespace nfs = nativeFileSystem;

QCustomDir::QCustomDir(QString path) : QDir(path), folderPath(std::move(path)) {}

QCustomDir::~QCustomDir()
{
    qCDebug(lcApp) << "QCustomDir Destructor";
}

void QCustomDir::clean()
{
    qCDebug(lcApp) << "START CLEANING" << folderPath;
    deleteDirectoryContent(folderPath);
    qCDebug(lcApp) << folderPath << " CLEANED !!! ";
}

// Names are used as the system listed them (their bytes), and a link is always removed as a link:
// nothing outside the folder is entered or changed.
void QCustomDir::deleteDirectoryContent(const QString& path)
{
    qCDebug(lcApp) << "deleteDirectoryContent() | folderPath :" << path;
    QString folder = path;
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    if (nfs::fileStatus(folder).kind == nfs::EntryKind::Link) {
        // A link given as the folder goes as a link; what it points to is not ours.
        nfs::removeFile(folder);
        return;
    }

    const QList<nfs::entry> entries = nfs::listFolder(folder);
    QStringList subFolders;
    for (const nfs::entry& e : entries) {
        const QString entryPath = folder + QLatin1Char('/') + e.name;
        if (e.kind == nfs::EntryKind::Folder) {
            // Hidden folders are not entered; they stay with what they hold.
            if (!e.name.startsWith(QLatin1Char('.')))
                subFolders << entryPath;
            continue;
        }
        if (nfs::removeFile(entryPath))
            continue;
        // Only the owner's rights, and only on a file of its own: through a second hard link the
        // same file lives elsewhere, where its rights are not ours to change.
        const nfs::status st = nfs::fileStatus(entryPath);
        if (st.kind == nfs::EntryKind::File && st.linkCount == 1)
            nfs::setPermissions(entryPath, st.permissions | 0600);
        if (!nfs::removeFile(entryPath)) {
            const int error = errno;
            qCDebug(lcApp) << " WTF ... cannot remove " << nfs::displayName(entryPath) << Qt::oct
                           << nfs::fileStatus(entryPath).permissions << Qt::dec << strerror(error);
        }
    }

    for (const QString& subFolder : std::as_const(subFolders))
        deleteDirectoryContent(subFolder);

    nfs::removeFolder(folder);
}
