#pragma once

#include "platform/fileWatcher.h"

#include <QByteArray>
#include <QHash>
#include <QMultiHash>
#include <QSet>
#include <QStringList>

#include <deque>
#include <map>

class QSocketNotifier;

// The manager's watcher over the stick's folders and files, with the calls and notices of
// QFileSystemWatcher, on one inotify descriptor and by the names' bytes, so that a name that is
// not UTF-8 is watched like any other. Only folders hold a kernel watch: a file is watched by its
// name through the folder that holds it, so that any number of files costs one watch per folder
// and no list is searched.
//
// directoryChanged(folder): an entry of a watched folder was made, removed, renamed or changed
// its attributes; a write ended in a file of it that is not watched (a file copied in is whole
// then); or the folder itself went. A watched folder that goes is watched again as soon as it is
// made again (a folder above it must be watched), and its notice follows then.
// fileChanged(file): a watched file was written, changed its attributes, was removed, renamed or
// replaced. A file that goes, or whose folder goes, is no longer watched afterwards. The end of a
// write in a file whose change was reported is no notice of its folder.
//
// Notices that arrive together are reported once each, the files' before the folders'; the files'
// are reported once more together, by filesChanged, for whoever handles them as one batch.
class stickWatcher : public fileWatcher
{
    Q_OBJECT
public:
    explicit stickWatcher(const QStringList& paths, QObject* parent = nullptr);
    ~stickWatcher() override;

    // True when the path is watched afterwards; a path that does not exist, or is a symbolic
    // link, is not.
    bool addPath(const QString& path) override;
    bool removePath(const QString& path) override;
    // In the order the paths were added.
    QStringList files() const override;
    QStringList directories() const override;
    int fileCount() const override;

private:
    struct folder
    {
        QStringList userPaths;                 // the paths under which it was added as a folder
        QMultiHash<QByteArray, QString> files; // a watched file's name in the folder, and its path
        QSet<QByteArray> reportedChanged;      // watched files whose change was reported
    };
    struct fileWatch
    {
        int wd;
        QByteArray name;
        quint64 order;
        quint64 since; // the first event that can be the file's
    };
    struct event
    {
        int wd;
        quint32 mask;
        QByteArray name;
        quint64 serial;
    };
    // What one read of the descriptor tells, each path once.
    struct notices
    {
        QStringList files;
        QStringList folders;
        QSet<QString> toldFiles; // a burst tells thousands: no list search each
        void file(const QString& path);
        void folderOf(const folder& f);
    };

    int watchFolder(const QByteArray& path, bool followLink);
    void dropFile(const QString& path);
    void dropFolderIfUnused(int wd);
    // Reads what the kernel holds; events keep their order by serial.
    void drain();
    void readEvents();
    void handleEvent(const event& e, notices& reported);
    void folderGone(int wd, notices& reported);
    void overflowed(notices& reported);
    void watchLostFolders(notices& reported);

    int fd = -1;
    QSocketNotifier* notifier = nullptr;
    std::deque<event> events;
    quint64 nextSerial = 0;
    bool readScheduled = false;
    std::map<int, folder> folders; // by watch descriptor
    QHash<QString, fileWatch> watchedFiles;
    std::map<quint64, QString> fileOrder;
    quint64 nextOrder = 0;
    QHash<QString, int> watchedFolders;
    QStringList folderOrder;
    // Folders that were watched and went; watched again when they are back.
    QStringList lostFolders;
};
