/*
 * Builds every stick path by joining the root and a folder name, so the root must end in "/".
 * makeFolders creates the missing subfolders through the stick's file system wrapper, and
 * watchedDirectories gives the paths a watcher follows.
 */
#include "manager/rules/stickLayout.h"

#include "app/logCategories.h"
#include "platform/nativeFileSystem.h"

stickLayout::stickLayout(const QString& stickRoot)
    : root(stickRoot), vrcUpdateDir(stickRoot + vrcUpdateDirName), gpsOutDir(stickRoot + gpsOutDirName),
      restoreDir(stickRoot + restoreDirName), configurationDir(stickRoot + configurationDirName),
      rootDir(stickRoot), doseModulationDir(stickRoot + doseModulationDirName),
      localizedSprayingDir(stickRoot + localizedSprayingDirName), stickFiles(stickRoot)
{
}

void stickLayout::makeFolders() const
{
    // Each folder is tested for a link between the root and itself before it is made. One that
    // exists already is only logged.
    for (const QString& name :
         {vrcUpdateDirName, gpsOutDirName, restoreDirName, doseModulationDirName, localizedSprayingDirName}) {
        const QString folder = root + name;
        if (!nativeFileSystem::isLinkFreeBelow(root, folder))
            qCDebug(lcManager) << folder << "lies behind a link: not made";
        else if (nativeFileSystem::fileStatus(folder).kind == nativeFileSystem::EntryKind::Folder)
            qCDebug(lcManager) << folder << "exists !!";
        else
            stickFiles.makeFolders(folder);
    }
}

QStringList stickLayout::watchedDirectories() const
{
    return {root, root + vrcUpdateDirName, root + configurationDirName, root + doseModulationDirName,
            root + localizedSprayingDirName};
}
