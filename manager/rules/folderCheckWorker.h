#pragma once

#include "manager/rules/folderCheck.h"
#include "workers/handleVrcFile_Thread.h"

// One folder check of the stick watcher off the GUI thread: lists the folder, compares it with
// the names that the rows list (folderCheck's rules), reads the new Solvik files in one pass as
// its mode reads one, and hands the other new files back for their archive chains. It starts
// itself and goes as every Solvik worker does.
class folderCheckWorker : public handleVrcFile_Thread
{
    Q_OBJECT
public:
    // readMode says how a new ".vrc" is read: Mode_configurationFileManuallyAdded or
    // Mode_updateFileManuallyAdded. A name whose first claimant is ".vrc" is read here; one of any
    // other claimant goes back.
    folderCheckWorker(int readMode, folderCheck::request check, QObject* parent = nullptr);

Q_SIGNALS:
    // The new files of the other claimants, as paths in the folder's order; told before any new
    // Solvik file is read.
    void archivesFound(const QStringList& paths);

protected:
    void run() override;

private:
    folderCheck::request check;
};
