/*
 * Confines file operations to a stick's root by splitting each path into its chain of names and
 * opening each folder relative to the one before with O_NOFOLLOW, then acting with the *at calls
 * on the last folder opened. namesBelow turns a path into names, and openFolder and placeOf turn
 * names into an open folder and a final name. The public methods act relative to that folder.
 * copyAsNew writes into a randomly named part file beside the target, syncs and closes it, and
 * only then renames it without replacing; removeLeftovers deletes such part files left by an
 * interrupted copy. Descriptors are held by a move-only wrapper that closes them when it goes out
 * of scope, so every early return releases what was opened.
 */
#include "platform/stickFileSystem.h"

#include "app/logCategories.h"
#include "platform/nativeFileSystem.h"

#include <QByteArrayList>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Together with leftoverDigits these make the part-file names that copyAsNew creates and
// isLeftoverName recognises; a change here changes both, and leftovers named under a former
// pattern would no longer be removed.
const QLatin1String leftoverPrefix(".tillvane-");
const QLatin1String leftoverSuffix(".part");
constexpr int leftoverDigits = 8;

// Owns one file descriptor, -1 when none; a move hands it over and leaves the source at -1, so
// only one wrapper ever closes it.
class descriptor
{
public:
    descriptor() = default;
    explicit descriptor(int value) : fd(value) {}
    ~descriptor() { reset(); }
    descriptor(const descriptor&) = delete;
    descriptor& operator=(const descriptor&) = delete;
    descriptor(descriptor&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
    descriptor& operator=(descriptor&& other) noexcept
    {
        if (this != &other) {
            reset();
            fd = std::exchange(other.fd, -1);
        }
        return *this;
    }

    bool isOpen() const { return fd >= 0; }
    int get() const { return fd; }
    // Closes it and tells whether the close went well: on some file systems (FUSE, NFS) only the
    // close reports what the medium refused.
    bool close() { return ::close(std::exchange(fd, -1)) == 0; }

private:
    // Restores errno around the close: openFolder replaces a valid folder with a failed openat
    // result, and without this the close of the old folder would overwrite the error that
    // logRefusal prints.
    void reset()
    {
        if (fd >= 0) {
            const int saved = errno;
            ::close(fd);
            errno = saved;
        }
        fd = -1;
    }

    int fd = -1;
};

// A lone "/" is kept as it is; "/a//" becomes "/a".
QString withoutTrailingSlashes(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// The names between root and path, by their bytes: none for the root itself. False for a path
// that is not below root or that holds "." or "..".
bool namesBelow(const QString& root, const QString& path, QByteArrayList& names)
{
    names.clear();
    const QString base = withoutTrailingSlashes(root);
    const QString full = withoutTrailingSlashes(path);
    // The root itself gives true with no names; an empty root is refused whatever the path is.
    if (base.isEmpty() || full == base)
        return !base.isEmpty();
    const QString prefix = nativeFileSystem::withSlash(base);
    // Example: root "/m/S/" and path "/m/S/a//b/" trim to "/m/S" and "/m/S/a//b"; what follows the
    // prefix splits, with empty parts skipped, into "a" and "b".
    if (!full.startsWith(prefix))
        return false;
    const QStringList parts = full.mid(prefix.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        // Refusing these keeps a path that passed the prefix test from climbing back out of the
        // root.
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
        names << nativeFileSystem::encodeName(part);
    }
    return true;
}

// The descriptor serves only as a starting point for further *at calls, not for reading.
int openBelow(int folder, const char* name)
{
    // With O_PATH a final link would be opened as the link itself; O_DIRECTORY refuses it.
    return ::openat(folder, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The folder of the first count names below the root, walked one name at a time and never
// through a link; with make, a missing folder is made on the way.
descriptor openFolder(const QString& root, const QByteArrayList& names, qsizetype count, bool make = false,
                      mode_t mode = 0755)
{
    // The root is opened without O_NOFOLLOW, so the root itself may be reached through links; only
    // the names below it are checked.
    descriptor folder(
        ::open(nativeFileSystem::encodeName(root).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    // Each pass replaces the folder by its child and so closes the parent; a failure leaves folder
    // closed, which ends the loop with errno telling why.
    for (qsizetype i = 0; i < count && folder.isOpen(); ++i) {
        const char* name = names.at(i).constData();
        int next = openBelow(folder.get(), name);
        // EEXIST covers a folder made by someone else in between; the second open still refuses
        // whatever stands there if it is a link or not a folder.
        if (next < 0 && errno == ENOENT && make &&
            (::mkdirat(folder.get(), name, mode) == 0 || errno == EEXIST))
            next = openBelow(folder.get(), name);
        folder = descriptor(next);
    }
    return folder;
}

// The folder that holds path, opened as openFolder does, and path's own name in it.
struct place
{
    descriptor folder;
    QByteArray name;
};

place placeOf(const QString& root, const QString& path)
{
    place result;
    QByteArrayList names;
    // An empty names list means the path is the root itself, which has no folder above it to act
    // in, so it is refused like a path outside.
    if (!namesBelow(root, path, names) || names.isEmpty()) {
        errno = EPERM;
        return result;
    }
    // Opens only the folders above the last name; for "a/b/c" it opens a, then b, and keeps "c" as
    // bytes for the *at call.
    result.folder = openFolder(root, names, names.size() - 1);
    if (result.folder.isOpen())
        result.name = names.last();
    return result;
}

void logRefusal(const char* method, const QString& path)
{
    qCDebug(lcPlatform).nospace() << " \n stickFileSystem::" << method
                                  << " | refused (outside the stick, a link on the way"
                                  << " or no such folder) : " << path << " : " << qt_error_string(errno);
}

bool renameWithoutReplacing(int fromFolder, const QByteArray& from, int toFolder, const QByteArray& to)
{
    // RENAME_NOREPLACE makes the test and the rename one step; EINVAL or ENOSYS mean the flag or
    // the call is not supported there.
    if (::renameat2(fromFolder, from.constData(), toFolder, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // File systems without the no-replace flag (FUSE ones): look first, then rename.
    struct stat st;
    // AT_SYMLINK_NOFOLLOW counts even a dangling link under the target name as taken.
    if (::fstatat(toFolder, to.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    // Only a missing name allows the rename; any other stat error is passed on in errno.
    if (errno != ENOENT)
        return false;
    return ::renameat(fromFolder, from.constData(), toFolder, to.constData()) == 0;
}

// Retries only on EINTR; returns 0 at end of file and -1 with errno on any other error.
qint64 readSome(int fd, char* data, qint64 size)
{
    for (;;) {
        const ssize_t got = ::read(fd, data, size_t(size));
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

// write may take fewer bytes than asked, so it loops until all are written; a zero or negative
// result other than EINTR ends it as a failure.
bool writeAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size_t(size));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        data += put;
        size -= put;
    }
    return true;
}

bool stopAsked(const std::function<bool()>& stopRequested)
{
    // An empty function means a stop can never be asked.
    return stopRequested && stopRequested();
}

// All of source into out; false on a read or write error, when the source ends at another size
// than it had when it was opened (it was cut or grew while it was read), or when a stop is asked.
bool copyContent(QFile& in, const QString& source, int out, const QString& target,
                 const std::function<bool()>& stopRequested)
{
    // The size at open time is the yardstick: a 3 MiB source read as three full blocks ends with
    // total 3145728 and passes, while one cut to 2 MiB meanwhile ends at 2097152 and fails.
    const qint64 expected = in.size();
    // One 1 MiB buffer serves every block, and a stop is checked once per block.
    QByteArray buffer(1024 * 1024, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        if (stopAsked(stopRequested)) {
            qCDebug(lcPlatform) << " \n stickFileSystem::copyAsNew() | stopped :" << target;
            return false;
        }
        // Reads the QFile's raw descriptor, bypassing QFile's own buffering.
        const qint64 got = readSome(in.handle(), buffer.data(), buffer.size());
        if (got < 0) {
            qCDebug(lcPlatform) << " \n stickFileSystem::copyAsNew() | cannot read" << source << ":"
                                << qt_error_string(errno);
            return false;
        }
        if (got == 0)
            break;
        if (!writeAll(out, buffer.constData(), got)) {
            qCDebug(lcPlatform) << " \n stickFileSystem::copyAsNew() | cannot write" << target << ":"
                                << qt_error_string(errno);
            return false;
        }
        total += got;
    }
    if (total != expected) {
        qCDebug(lcPlatform)
            << " \n stickFileSystem::copyAsNew() | the source changed size while it was copied :" << source
            << expected << "bytes, then" << total;
        return false;
    }
    // What the medium cannot take shows here at the latest, while the copy can still fail.
    if (::fsync(out) != 0) {
        qCDebug(lcPlatform) << " \n stickFileSystem::copyAsNew() | cannot write" << target
                            << "to its medium :" << qt_error_string(errno);
        return false;
    }
    return true;
}

} // namespace

stickFileSystem::stickFileSystem(QString root) : rootPath(std::move(root)) {}

bool stickFileSystem::makeFolders(const QString& folder, uint mode) const
{
    QByteArrayList names;
    // Every missing folder is made with mode and existing ones are only walked; the whole chain
    // from the root is opened, so a link anywhere on the way makes it fail.
    if (namesBelow(rootPath, folder, names) &&
        openFolder(rootPath, names, names.size(), true, mode_t(mode)).isOpen())
        return true;
    logRefusal("makeFolders()", folder);
    return false;
}

bool stickFileSystem::copyAsNew(const QString& source, const QString& target,
                                const std::function<bool()>& stopRequested) const
{
    if (stopAsked(stopRequested)) {
        qCDebug(lcPlatform) << " \n stickFileSystem::copyAsNew() | stopped before it began :" << target;
        return false;
    }
    QFile in;
    // The source is opened by nativeFileSystem rather than by the walk below the root, since it
    // need not lie on the stick.
    if (!nativeFileSystem::openRegularFile(in, source, true)) {
        qCDebug(lcPlatform) << " \n stickFileSystem::copyAsNew() | cannot open :" << source;
        return false;
    }
    const place to = placeOf(rootPath, target);
    if (!to.folder.isOpen()) {
        logRefusal("copyAsNew()", target);
        return false;
    }
    QByteArray partName;
    descriptor out;
    // Up to 8 random names are tried; only EEXIST moves on to the next, and any other error ends
    // the loop with out closed and errno kept for the message.
    for (int attempt = 0; attempt < 8 && !out.isOpen(); ++attempt) {
        // A generated value of 0x1a2b becomes "00001a2b", so the name is
        // ".tillvane-00001a2b.part", the 23 characters that isLeftoverName expects.
        partName = (leftoverPrefix +
                    QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), leftoverDigits, 16,
                                             QLatin1Char('0')) +
                    leftoverSuffix)
                       .toLatin1();
        // O_EXCL with O_NOFOLLOW never opens an existing file or a link planted under the part
        // name.
        out = descriptor(::openat(to.folder.get(), partName.constData(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (!out.isOpen() && errno != EEXIST)
            break;
    }
    if (!out.isOpen()) {
        qCDebug(lcPlatform) << " \n stickFileSystem::copyAsNew() | cannot create a file beside :" << target
                            << ":" << qt_error_string(errno);
        return false;
    }
    bool copied = copyContent(in, source, out.get(), target, stopRequested);
    // close runs first, so the descriptor is closed even when the copy failed, and a failing close
    // marks the copy as failed.
    copied = out.close() && copied;
    // A stop asked while the copy reached its medium: the copy is not made.
    if (copied && stopAsked(stopRequested)) {
        qCDebug(lcPlatform) << " \n stickFileSystem::copyAsNew() | stopped :" << target;
        copied = false;
    }
    // Both sides use the same folder: the part file takes the target name only if that name is
    // still free.
    if (copied && renameWithoutReplacing(to.folder.get(), partName, to.folder.get(), to.name))
        return true;
    if (copied)
        qCDebug(lcPlatform) << " \n stickFileSystem::copyAsNew() | the name was taken meanwhile :" << target;
    ::unlinkat(to.folder.get(), partName.constData(), 0);
    return false;
}

bool stickFileSystem::removeFile(const QString& path) const
{
    const place at = placeOf(rootPath, path);
    if (!at.folder.isOpen()) {
        logRefusal("removeFile()", path);
        return false;
    }
    // Flag 0 makes unlinkat refuse a folder; a link is unlinked itself, since the last name is
    // never resolved.
    return ::unlinkat(at.folder.get(), at.name.constData(), 0) == 0;
}

bool stickFileSystem::rename(const QString& from, const QString& to) const
{
    const place source = placeOf(rootPath, from);
    if (!source.folder.isOpen()) {
        logRefusal("rename()", from);
        return false;
    }
    // Each end is resolved by its own walk from the root, so the two folders may differ.
    const place target = placeOf(rootPath, to);
    if (!target.folder.isOpen()) {
        logRefusal("rename()", to);
        return false;
    }
    return renameWithoutReplacing(source.folder.get(), source.name, target.folder.get(), target.name);
}

int stickFileSystem::removeLeftovers(const QStringList& folders) const
{
    int removed = 0;
    for (const QString& folder : folders) {
        QByteArrayList names;
        // A folder outside the root, or one not reachable without links, gives a closed descriptor
        // and is skipped.
        const descriptor at =
            namesBelow(rootPath, folder, names) ? openFolder(rootPath, names, names.size()) : descriptor();
        // An O_PATH descriptor cannot be listed, so "." is reopened for reading; fdopendir takes
        // that descriptor over and closedir closes it, and a failed openat gives -1, for which
        // fdopendir returns null.
        DIR* listing =
            at.isOpen() ? ::fdopendir(::openat(at.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) : nullptr;
        if (!listing)
            continue;
        // Names are collected first and removed only after the listing is closed, so the folder is
        // not changed while it is being read.
        QByteArrayList leftovers;
        while (const struct dirent* e = ::readdir(listing)) {
            if (isLeftoverName(nativeFileSystem::decodeName(QByteArray(e->d_name))))
                leftovers << QByteArray(e->d_name);
        }
        ::closedir(listing);
        for (const QByteArray& name : std::as_const(leftovers)) {
            // A link, or a file that is also elsewhere (a second hard link), is not ours.
            struct stat st;
            // Stat without following: a link, an entry that is not a regular file, or a file with
            // other hard links is left alone, and only a successful unlink is counted.
            if (::fstatat(at.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
                !S_ISREG(st.st_mode) || st.st_nlink != 1 || ::unlinkat(at.get(), name.constData(), 0) != 0)
                continue;
            ++removed;
            qCDebug(lcPlatform) << " \n stickFileSystem::removeLeftovers() | removed :"
                                << nativeFileSystem::joined(folder, QString::fromLatin1(name));
        }
    }
    return removed;
}

bool stickFileSystem::isLeftoverName(const QString& name)
{
    // The length is checked first: ".tillvane-0.part" has 16 characters, not 23, and fails there.
    if (name.size() != leftoverPrefix.size() + leftoverDigits + leftoverSuffix.size() ||
        !name.startsWith(leftoverPrefix) || !name.endsWith(leftoverSuffix))
        return false;
    // Only lower-case hex digits pass: "00001A2B" is refused.
    for (const QChar c : QStringView(name).mid(leftoverPrefix.size(), leftoverDigits)) {
        if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) &&
            !(c >= QLatin1Char('a') && c <= QLatin1Char('f')))
            return false;
    }
    return true;
}
