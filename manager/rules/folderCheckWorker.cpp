/*
 * Runs one stick folder check inside the thread worker. The folder's matching names are compared
 * with the tab's listed names, and each new name goes by its first claimant. The paths of every
 * claimant but ".vrc" are emitted together in one archivesFound, and only then does each ".vrc"
 * path go to the inherited reportNewFile.
 */
#include "manager/rules/folderCheckWorker.h"

#include "app/logCategories.h"
#include "platform/nativeFileSystem.h"

folderCheckWorker::folderCheckWorker(int readMode, folderCheck::request request, QObject* parent)
    : handleVrcFile_Thread(readMode, request.folder, parent), check(std::move(request))
{
}

void folderCheckWorker::run()
{
    const QStringList names = folderCheck::newNames(folderCheck::stickNames(check.folder, check.patterns),
                                                    folderCheck::listedNames(check.listedPaths));
    if (names.isEmpty())
        return;
    qCDebug(lcManager) << " \n manualyAddedFile_SetList: " << names;
    QStringList solvikFiles;
    QStringList archives;
    for (const QString& name : names) {
        const QString claimant = folderCheck::claimantOf(name, check.claimants);
        if (claimant.isEmpty())
            continue;
        (claimant == QLatin1String(".vrc") ? solvikFiles : archives)
            << nativeFileSystem::joined(check.folder, name);
    }
    // The chains run beside the reads rather than after them.
    if (!archives.isEmpty())
        Q_EMIT archivesFound(archives);
    for (const QString& file : std::as_const(solvikFiles))
        reportNewFile(file);
}
