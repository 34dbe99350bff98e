/*
 * Watches folders and files through one non-blocking inotify descriptor, which is read whenever a
 * QSocketNotifier fires. Each kernel watch belongs to a folder, keyed by its watch descriptor in
 * folders; a watched file is a name inside its parent folder's entry, and watchedFiles maps each
 * path back to that descriptor and name. readEvents drains the descriptor into a queue of
 * serial-numbered events, and handleEvent turns each one into updates of these maps and into
 * notices collected once per path; only then are the signals emitted. Folders whose watch ends
 * wait in lostFolders and are watched again as soon as they exist once more.
 */
#include "platform/stickWatcher.h"

#include "app/logCategories.h"
#include "platform/nativeFileSystem.h"

#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace {
// What a folder's watch listens to; the events of its entries come with their names.
constexpr quint32 folderMask = IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY |
                               IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_EXCL_UNLINK | IN_ONLYDIR;

// A lone "/" is kept.
QByteArray withoutFinalSlashes(QByteArray path)
{
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

void appendOnce(QStringList& list, const QString& path)
{
    if (!list.contains(path))
        list << path;
}
} // namespace

// toldFiles makes the duplicate test constant-time, while files keeps the order of first report
// for the signals.
void stickWatcher::notices::file(const QString& path)
{
    if (toldFiles.contains(path))
        return;
    toldFiles.insert(path);
    files << path;
}

// A folder added under several paths gives a notice for each of them.
void stickWatcher::notices::folderOf(const folder& f)
{
    for (const QString& path : f.userPaths)
        appendOnce(folders, path);
}

stickWatcher::stickWatcher(const QStringList& paths, QObject* parent) : fileWatcher(parent)
{
    // IN_NONBLOCK lets drain read until the kernel has nothing more to give.
    fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // Without a descriptor the watcher stays inert: watchFolder refuses, and addPath returns false
    // for every path.
    if (fd < 0) {
        qCDebug(lcPlatform) << " stickWatcher | no inotify descriptor, nothing is watched :"
                            << strerror(errno);
    } else {
        notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, &stickWatcher::readEvents);
    }
    for (const QString& path : paths)
        addPath(path);
}

stickWatcher::~stickWatcher()
{
    if (fd >= 0)
        ::close(fd);
}

int stickWatcher::watchFolder(const QByteArray& path, bool followLink)
{
    if (fd < 0)
        return -1;
    // A file's parent is resolved through links, while a watched folder's own path is not.
    const int wd = inotify_add_watch(fd, path.constData(), folderMask | (followLink ? 0 : IN_DONT_FOLLOW));
    if (wd < 0) {
        qCDebug(lcPlatform) << " stickWatcher | cannot watch" << nativeFileSystem::decodeName(path)
                            << strerror(errno);
        return -1;
    }
    // The kernel gives the same descriptor when an inode is watched again, so the entry is made
    // only once and is shared by every path leading to it.
    folders[wd]; // the same folder under another path has the same descriptor
    return wd;
}

bool stickWatcher::addPath(const QString& path)
{
    // A path that is already watched counts as a success and gets no second watch.
    if (watchedFiles.contains(path) || watchedFolders.contains(path))
        return true;
    const nativeFileSystem::EntryKind kind = nativeFileSystem::fileStatus(path).kind;
    // A link is never followed: what it leads to may lie off the stick.
    if (kind == nativeFileSystem::EntryKind::Missing || kind == nativeFileSystem::EntryKind::Link)
        return false;
    const QByteArray bytes = withoutFinalSlashes(nativeFileSystem::encodeName(path));
    if (kind == nativeFileSystem::EntryKind::Folder) {
        const int wd = watchFolder(bytes, false);
        if (wd < 0)
            return false;
        folders[wd].userPaths << path;
        watchedFolders.insert(path, wd);
        folderOrder << path;
        // A lost folder that is added back is no longer waited for.
        lostFolders.removeAll(path);
        return true;
    }
    const qsizetype slash = bytes.lastIndexOf('/');
    // "a" gives ".", "/a" gives "/", and "/s/d/a" gives "/s/d", with the name "a" in each case.
    const QByteArray parent = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : bytes.left(slash);
    const QByteArray name = bytes.mid(slash + 1);
    // What the kernel reported before this moment is not the file's, even when it names it.
    drain();
    const int wd = watchFolder(parent, true);
    if (wd < 0)
        return false;
    folder& f = folders[wd];
    f.files.insert(name, path);
    // A file that is added again starts as not yet reported.
    f.reportedChanged.remove(name);
    // since is nextSerial after the drain, so every event already queued has a lower serial and
    // handleEvent ignores it for this path.
    watchedFiles.insert(path, {wd, name, nextOrder, nextSerial});
    fileOrder.emplace(nextOrder++, path);
    return true;
}

void stickWatcher::dropFile(const QString& path)
{
    const auto found = watchedFiles.constFind(path);
    if (found == watchedFiles.constEnd())
        return;
    const fileWatch w = found.value();
    watchedFiles.erase(found);
    // order is the key in fileOrder, so the entry is removed without a search.
    fileOrder.erase(w.order);
    const auto f = folders.find(w.wd);
    // Removes only this path's pair; another path under the same name in the folder stays watched.
    if (f != folders.end())
        f->second.files.remove(w.name, path);
}

bool stickWatcher::removePath(const QString& path)
{
    if (const auto file = watchedFiles.constFind(path); file != watchedFiles.constEnd()) {
        const int wd = file->wd;
        dropFile(path);
        // The folder's watch goes too when it served only this file.
        dropFolderIfUnused(wd);
        return true;
    }
    // This runs before the lookup, so removing a lost folder stops its re-watch even though false
    // is returned.
    lostFolders.removeAll(path);
    const auto found = watchedFolders.constFind(path);
    if (found == watchedFolders.constEnd())
        return false;
    const int wd = found.value();
    watchedFolders.erase(found);
    folderOrder.removeAll(path);
    folders[wd].userPaths.removeAll(path);
    dropFolderIfUnused(wd);
    return true;
}

void stickWatcher::dropFolderIfUnused(int wd)
{
    const auto f = folders.find(wd);
    // The kernel watch is removed only when no folder path and no file still use it.
    if (f == folders.end() || !f->second.userPaths.isEmpty() || !f->second.files.isEmpty())
        return;
    inotify_rm_watch(fd, wd);
    folders.erase(f);
}

QStringList stickWatcher::files() const
{
    QStringList all;
    all.reserve(qsizetype(fileOrder.size()));
    // fileOrder is keyed by an increasing counter, which gives the order in which paths were
    // added.
    for (const auto& [order, path] : fileOrder)
        all << path;
    return all;
}

QStringList stickWatcher::directories() const
{
    return folderOrder;
}

int stickWatcher::fileCount() const
{
    return int(watchedFiles.size());
}

void stickWatcher::drain()
{
    if (fd < 0)
        return;
    // Aligned so that the records can be read in place.
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t length = ::read(fd, buffer, sizeof buffer);
        // A result of 0 or -1 ends the loop; on a non-blocking descriptor, EAGAIN means the queue
        // is empty.
        if (length <= 0)
            break; // EAGAIN: all read
        for (ssize_t at = 0; at < length;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            // The name is padded with zero bytes to its length.
            events.push_back({e->wd, e->mask,
                              QByteArray(e->name, e->len ? qsizetype(qstrnlen(e->name, e->len)) : 0),
                              nextSerial++});
            // Each record is the header plus len name bytes, so the next record starts right after
            // them.
            at += ssize_t(sizeof(inotify_event) + e->len);
        }
    }
    // What was read outside readEvents is handled on the next turn of the event loop.
    if (!events.empty() && !readScheduled) {
        readScheduled = true;
        QMetaObject::invokeMethod(this, &stickWatcher::readEvents, Qt::QueuedConnection);
    }
}

void stickWatcher::readEvents()
{
    // The flag is cleared only after drain, so events read here are not scheduled a second time.
    readScheduled = true; // what drain reads now is handled right here
    drain();
    readScheduled = false;
    notices reported;
    while (!events.empty()) {
        // handleEvent may call addPath, which drains again and appends later events behind these;
        // they are handled in this same loop.
        const event e = std::move(events.front());
        events.pop_front();
        handleEvent(e, reported);
    }
    // A slot may delete the watcher.
    const QPointer<stickWatcher> alive(this);
    // Order of signals: each file once, then all files as one list, then each folder.
    for (const QString& path : std::as_const(reported.files)) {
        Q_EMIT fileChanged(path);
        if (!alive)
            return;
    }
    if (!reported.files.isEmpty()) {
        Q_EMIT filesChanged(reported.files);
        if (!alive)
            return;
    }
    for (const QString& path : std::as_const(reported.folders)) {
        Q_EMIT directoryChanged(path);
        if (!alive)
            return;
    }
}

void stickWatcher::handleEvent(const event& e, notices& reported)
{
    const int wd = e.wd;
    const quint32 mask = e.mask;
    const QByteArray& name = e.name;
    // An overflow carries no usable descriptor or name, so it is handled before the lookup.
    if (mask & IN_Q_OVERFLOW) {
        overflowed(reported);
        return;
    }
    const auto found = folders.find(wd);
    if (found == folders.end())
        return; // a watch we dropped; its last events may still come
    folder& f = found->second;
    // With no name, the event concerns the watched folder itself; IN_IGNORED also comes when the
    // kernel ends the watch on its own.
    if (name.isEmpty()) {
        if (mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED))
            folderGone(wd, reported);
        else if (mask & IN_ATTRIB)
            reported.folderOf(f);
        return;
    }
    QStringList watched;
    // A path whose since is above the event's serial was added after the event was read and is not
    // reported for it.
    for (const QString& path : f.files.values(name))
        if (watchedFiles.value(path).since <= e.serial)
            watched << path;
    if (mask & (IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM)) {
        // The name now stands for another file, or for none.
        f.reportedChanged.remove(name);
        // Each watched path under that name is reported and stops being watched, since the name no
        // longer leads to the file that was added.
        for (const QString& path : watched) {
            reported.file(path);
            dropFile(path);
        }
        reported.folderOf(f);
        // A folder made inside a watched folder may be one that was lost.
        if ((mask & (IN_CREATE | IN_MOVED_TO)) && (mask & IN_ISDIR))
            watchLostFolders(reported);
        // The folder's watch may have served only the files just dropped.
        dropFolderIfUnused(wd);
        return;
    }
    if (!watched.isEmpty()) {
        // Marks the name so that a later end of a write in it gives no folder notice.
        f.reportedChanged.insert(name);
        for (const QString& path : watched)
            reported.file(path);
    }
    // An attribute change of any entry, watched or not, is a folder notice; a finished write in an
    // unwatched entry that was not reported before means that a file copied in is now whole.
    if (mask & IN_ATTRIB)
        reported.folderOf(f);
    else if ((mask & IN_CLOSE_WRITE) && watched.isEmpty() && !f.reportedChanged.contains(name))
        reported.folderOf(f);
}

// The folder was removed, moved away or unmounted: what was watched in it is gone with it.
void stickWatcher::folderGone(int wd, notices& reported)
{
    const auto found = folders.find(wd);
    if (found == folders.end())
        return;
    // A copy, because the entry is erased before the loops below use it.
    const folder gone = found->second;
    folders.erase(found);
    inotify_rm_watch(fd, wd); // a moved folder would still be followed under its new name
    for (const QString& path : gone.files) {
        reported.file(path);
        dropFile(path);
    }
    reported.folderOf(gone);
    for (const QString& path : gone.userPaths) {
        watchedFolders.remove(path);
        folderOrder.removeAll(path);
        // Kept so that watchLostFolders, here or after a later folder creation, can watch it
        // again.
        appendOnce(lostFolders, path);
    }
    watchLostFolders(reported); // a folder moved away may already be back
}

// Notices were lost: every folder may have changed, and the files that went are reported.
void stickWatcher::overflowed(notices& reported)
{
    qCDebug(lcPlatform) << " stickWatcher | notices lost, every folder is reported";
    // Every folder gets a notice, since what changed in it is unknown.
    for (const auto& [wd, f] : folders)
        reported.folderOf(f);
    // A copy, because dropFile changes fileOrder during the loop.
    const QStringList all = files();
    for (const QString& path : all) {
        // Only files that no longer exist are reported and dropped; the others stay watched.
        if (nativeFileSystem::fileStatus(path).kind != nativeFileSystem::EntryKind::Missing)
            continue;
        const int wd = watchedFiles.value(path).wd;
        reported.file(path);
        dropFile(path);
        dropFolderIfUnused(wd);
    }
    watchLostFolders(reported);
}

void stickWatcher::watchLostFolders(notices& reported)
{
    // A folder made again may hold the next one already (mkdir -p): go on while one comes back.
    for (bool found = true; found;) {
        found = false;
        // A copy, because addPath removes the path from lostFolders; each success removes one
        // path, so the loop ends after at most one pass more than there are lost folders.
        const QStringList lost = lostFolders;
        for (const QString& path : lost) {
            if (nativeFileSystem::fileStatus(path).kind != nativeFileSystem::EntryKind::Folder ||
                !addPath(path))
                continue;
            // The folder's notice is given when it is watched again.
            reported.folderOf(folders[watchedFolders.value(path)]);
            found = true;
        }
    }
}
