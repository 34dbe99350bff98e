#pragma once

#include "manager/rules/folderCheck.h"
#include "manager/tabs/fileTabs.h"
#include "platform/platformServices.h"
#include "workers/configurationFileInfoStruct.h"
#include "workers/updateFileInfoStruct.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QTimer;
class fileWatcher;
class stickWatcher;
class workerQueue;
struct stickLayout;

// What the manager does with the stick watcher's notices. A folder notice leads, 500 ms after the
// last one, to a check of every folder noticed, which takes up the files that no row lists; a file
// notice drops the file's rows. The watcher, the checks' timer and their workers are its own; the
// window and the other parts of the manager are reached through the host, so it runs without one.
class watcherReactions : public QObject
{
    Q_OBJECT
public:
    // What the reactions ask of the window.
    class host
    {
    public:
        // The listing of that Solvik folder still runs, or rows of a listing are still queued.
        virtual bool listingUnderWay(const QString& folder) const = 0;
        // A row of a check, queued behind the listing's rows and taken a slice at a time.
        virtual void queueRow(std::function<void()> row) = 0;
        virtual void appendConfigurationRow(const configurationFileInfoStruct& info, bool isNew) = 0;
        virtual void appendUpdateRow(const updateFileInfoStruct& info, bool isNew) = 0;
        // A Quorix archive that a check found; isPackage: an update package, else an export.
        virtual void takeUpArchive(const QString& path, bool isPackage) = 0;
        // The archive at that stick path is being read by a chain that has not ended.
        virtual bool archiveInChain(const QString& stickPath) const = 0;
        // Rows went: the tab's caption, then once for all tabs the buttons; the licence label.
        virtual void tabRowsGone(int tab) = 0;
        virtual void rowsGone() = 0;
        virtual void licencesGone() = 0;
        // A file is watched or no longer: the stick's free space is read again.
        virtual void watchedFilesChanged() = 0;

    protected:
        virtual ~host() = default;
    };

    // Watches the layout's folders that are reached through no link.
    watcherReactions(fileTabs& tabModel, const stickLayout& stick, host& owner, QObject* parent = nullptr);
    // The watcher is made by the set.
    watcherReactions(fileTabs& tabModel, const stickLayout& stick, host& owner,
                     const platformServices& services, QObject* parent = nullptr);

    // The system's watcher; null once the eject has taken it, or when the set made another kind.
    stickWatcher* watcher() const;
    // The watcher, no longer watched by anyone: nothing noticed from here on starts work.
    fileWatcher* takeWatcher();
    // The eject begins: no check waits or comes back.
    void stopChecks();

    void addFileToSystemWatcher(const QString& path);
    void removeFileFromSystemWatcher(const QString& path);
    // A file that went while its claimant read it gets no row. Watched first, so that it cannot go
    // unnoticed between the look and the row.
    bool watchedWhileOnStick(const QString& archivePath);

    // The manager's own renames call this right before they rename, so that the one folder notice
    // the rename causes is not taken for an outside change; forgetRename when the rename failed.
    void markJustRenamed() { justRenamed = true; }
    void forgetRename() { justRenamed = false; }

    void displayDirectoryChange(const QString& path);
    void processDirectoryChanged();
    void checkConfigurationFolder();
    void checkQuorixUpdateFolder();
    void checkVrcUpdateFolder();
    void displayFileChange(const QString& path) { displayFileChanges({path}); }
    // The files that one read of the watcher reported, handled as one batch.
    void displayFileChanges(const QStringList& paths);
    // A chain's archive, or a folder whose check worker is done: a folder left to it is checked.
    void claimEnded(const QString& path);

private:
    // A folder to check once no notice has come for 500 ms, and a file already taken up by a
    // chain.
    void folderNeedsCheck(const QString& folder);
    bool alreadyClaimed(const QString& path, const QString& folder);
    // While the listing still reports a Solvik folder, a check would take its files for new.
    bool listingReports(const QString& folder);
    // One worker for the folder (the check's key): it lists the folder and reads the new Solvik
    // files in the mode's way; the new archives come back to takeUpArchives.
    void startFolderCheck(const QString& folder, int mode, const folderCheck::request& check);
    bool rowStillWanted(bool listed, const QString& path);
    void takeUpArchives(const QString& folder, const QStringList& paths);

    fileTabs& tabs;
    const stickLayout& layout;
    host& window;
    fileWatcher* systemWatcher = nullptr;
    QTimer* directoryChangeTimer = nullptr;
    // The Solvik workers of the folder checks, a few alive at a time.
    workerQueue* newFileWorkers = nullptr;
    QString lastChangedDirectory;
    bool justRenamed = false;
    // Every folder noticed since the timer last fired, in order; checked together.
    QStringList changedDirectories;
    // Files that a check left to the claimant that had them: their folder is checked again when
    // that claimant is done (a file still being copied may have failed it).
    QHash<QString, QString> recheckAfterClaim;
};
