/*
 * Maps file names between the system's raw bytes and QString, and does folder listing, status,
 * opening and small changes through POSIX calls on the encoded bytes. decodeName keeps valid UTF-8
 * as Qt decodes it and turns each stray byte into one lone surrogate in U+DC80 to U+DCFF.
 * encodeName writes those escapes back byte for byte. Every function here that takes a path
 * encodes it before its system call, and listFolder decodes what readdir gives, so a listed name
 * reopens the same file.
 */
#include "platform/nativeFileSystem.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nativeFileSystem {

namespace {
// A stray byte b (0x80 to 0xFF) travels as escapeBase + b - 0x80; for example, Latin-1 0xE9
// becomes U+DCE9. Bytes below 0x80 are always valid ASCII and are never escaped.
constexpr char16_t escapeBase = 0xDC80;

bool isEscape(char16_t unit)
{
    // The 128 escapes cover exactly bytes 0x80 to 0xFF; other lone surrogates are left as ordinary
    // text.
    return unit >= escapeBase && unit <= 0xDCFF;
}

// Length of the valid UTF-8 sequence at bytes[i], or 0 when none starts there.
int validSequenceLength(const QByteArray& bytes, qsizetype i, char32_t& codePoint)
{
    const auto at = [&](qsizetype k) { return uchar(bytes.at(k)); };
    const uchar lead = at(i);
    int length = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        codePoint = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        codePoint = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        codePoint = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the name is invalid, so only its lead byte is escaped and
    // the following bytes are examined afresh.
    if (i + length > bytes.size())
        return 0;
    for (int k = 1; k < length; ++k) {
        const uchar next = at(i + k);
        if ((next & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9, which
        // passes the 0x80 minimum.
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode are not valid UTF-8.
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

int openFolder(const QString& folder)
{
    // O_DIRECTORY makes the open fail on anything but a folder; O_CLOEXEC keeps the descriptor out
    // of any program this process executes.
    return ::open(encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

EntryKind kindOfMode(mode_t mode)
{
    if (S_ISLNK(mode))
        return EntryKind::Link;
    if (S_ISREG(mode))
        return EntryKind::File;
    if (S_ISDIR(mode))
        return EntryKind::Folder;
    return EntryKind::Other;
}

QDateTime fromTimestamp(const struct statx_timestamp& t)
{
    // Truncates to whole milliseconds: 1 s and 999,999,999 ns give 1999 ms.
    return QDateTime::fromMSecsSinceEpoch(qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000);
}

// The wildcards of QDir's name filters that the program uses ("*" and "?"), without regard to
// case; regular expressions would refuse names that hold escaped bytes.
bool matchesWildcard(QStringView name, QStringView pattern)
{
    // starP and starN remember the last "*" and where in the name it began to match, so on a
    // mismatch the star absorbs one more character and matching resumes after it. For example,
    // "*.txt" over "a.txt" first tries the star as empty, fails at "a", then lets it take "a".
    qsizetype n = 0, p = 0, starP = -1, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern.at(p) == QLatin1Char('*')) {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern.at(p) == QLatin1Char('?') ||
                                          pattern.at(p).toCaseFolded() == name.at(n).toCaseFolded())) {
            ++p;
            ++n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Stars left at the end match the empty rest, so "abc*" accepts "abc".
    while (p < pattern.size() && pattern.at(p) == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

QString withoutTrailingSlashes(QString path)
{
    // Stops at one character, so "/" and "///" both stay "/".
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}
} // namespace

QString decodeName(const QByteArray& bytes)
{
    // Any decoding error, even one bad byte, drops the whole result for the byte-by-byte pass, so
    // a valid name is exactly what Qt's UTF-8 decoding gives.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (!decoder.hasError())
        return text;
    text.clear();
    text.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        char32_t codePoint = 0;
        const int length = validSequenceLength(bytes, i, codePoint);
        if (length == 0) {
            // Each byte that starts no valid sequence becomes one escape; for example, the bytes
            // "caf" then 0xE9 give "caf" plus U+DCE9.
            text.append(QChar(char16_t(escapeBase + (uchar(bytes.at(i)) - 0x80))));
            ++i;
            continue;
        }
        // Code points above U+FFFF become a surrogate pair here, which encodeName later converts
        // back as ordinary UTF-8.
        text.append(QString::fromUcs4(&codePoint, 1));
        i += length;
    }
    return text;
}

QByteArray encodeName(const QString& path)
{
    // Text without escapes is plain UTF-8, the same bytes Qt itself would write.
    if (!hasEscapedBytes(path))
        return path.toUtf8();
    QByteArray bytes;
    // A reserve only: no UTF-16 unit needs more than three bytes.
    bytes.reserve(path.size() * 3);
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t unit = path.at(i).unicode();
        if (!isEscape(unit))
            continue;
        // Each escape ends the run before it; the run is converted as UTF-8, and the escape yields
        // its single byte, so U+DCE9 gives 0xE9.
        bytes += QStringView(path).mid(runStart, i - runStart).toUtf8();
        bytes += char(0x80 + (unit - escapeBase));
        runStart = i + 1;
    }
    bytes += QStringView(path).mid(runStart).toUtf8();
    return bytes;
}

bool hasEscapedBytes(const QString& path)
{
    for (const QChar c : path)
        if (isEscape(c.unicode()))
            return true;
    return false;
}

QString withSlash(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString joined(const QString& folder, const QString& name)
{
    return withSlash(folder) + name;
}

QString displayName(const QString& name)
{
    if (!hasEscapedBytes(name))
        return name;
    QString shown = name;
    for (QChar& c : shown)
        if (isEscape(c.unicode()))
            c = QChar(char16_t(0x80 + (c.unicode() - escapeBase)));
    return shown;
}

QList<entry> listFolder(const QString& folder, const QStringList& nameFilters, bool* ok)
{
    QList<entry> entries;
    // Starts false so that every early return reports failure; it turns true only after the whole
    // folder was read.
    if (ok)
        *ok = false;
    const int fd = openFolder(folder);
    if (fd < 0)
        return entries;
    // On success the DIR owns fd, and closedir later closes it; on failure fd is still ours and is
    // closed here.
    DIR* dir = fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return entries;
    }
    while (const struct dirent* d = readdir(dir)) {
        const char* raw = d->d_name;
        if ((raw[0] == '.' && raw[1] == '\0') || (raw[0] == '.' && raw[1] == '.' && raw[2] == '\0'))
            continue;
        entry e;
        e.name = decodeName(QByteArray(raw));
        // Filters are tested on the decoded name, so an escaped byte matches "?" but no ordinary
        // letter.
        if (!nameFilters.isEmpty() &&
            std::none_of(nameFilters.cbegin(), nameFilters.cend(),
                         [&](const QString& filter) { return matchesWildcard(e.name, filter); }))
            continue;
        switch (d->d_type) {
        case DT_REG:
            e.kind = EntryKind::File;
            break;
        case DT_DIR:
            e.kind = EntryKind::Folder;
            break;
        case DT_LNK:
            e.kind = EntryKind::Link;
            break;
        case DT_UNKNOWN: {
            // Some file systems (FUSE ones among them) leave the type to a stat of the entry.
            struct stat st;
            // AT_SYMLINK_NOFOLLOW keeps a link reported as a link. An entry that vanished since
            // readdir fails the stat, becomes Missing, and is left out.
            e.kind = fstatat(dirfd(dir), raw, &st, AT_SYMLINK_NOFOLLOW) == 0 ? kindOfMode(st.st_mode)
                                                                             : EntryKind::Missing;
            break;
        }
        default:
            e.kind = EntryKind::Other;
        }
        if (e.kind != EntryKind::Missing)
            entries << e;
    }
    closedir(dir);
    if (ok)
        *ok = true;
    return entries;
}

status fileStatus(const QString& path)
{
    status result;
    struct statx st;
    // With AT_SYMLINK_NOFOLLOW a link is described itself. On failure the result stays Missing
    // with zero size and invalid times.
    if (statx(AT_FDCWD, encodeName(path).constData(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME,
              &st) != 0)
        return result;
    result.kind = kindOfMode(st.stx_mode);
    result.size = qint64(st.stx_size);
    result.linkCount = st.stx_nlink;
    result.ownerId = st.stx_uid;
    // 07777 keeps the set-id and sticky bits along with read, write and execute.
    result.permissions = st.stx_mode & 07777;
    result.lastModified = fromTimestamp(st.stx_mtime);
    // The mask tells whether the file system filled stx_btime; when it did not, birthTime stays
    // invalid.
    if (st.stx_mask & STATX_BTIME)
        result.birthTime = fromTimestamp(st.stx_btime);
    return result;
}

EntryKind targetKind(const QString& path)
{
    struct stat st;
    // stat follows every link, so a link to a folder reports Folder.
    return ::stat(encodeName(path).constData(), &st) == 0 ? kindOfMode(st.st_mode) : EntryKind::Missing;
}

bool openFile(QFile& file, const QString& path, QIODevice::OpenMode mode, bool followLinks)
{
    int flags = O_CLOEXEC;
    if (!followLinks)
        flags |= O_NOFOLLOW;
    const bool reads = mode & QIODevice::ReadOnly;
    // Append counts as writing even without WriteOnly.
    const bool writes = mode & (QIODevice::WriteOnly | QIODevice::Append);
    if (reads && writes)
        flags |= O_RDWR;
    else if (writes)
        flags |= O_WRONLY;
    else
        flags |= O_RDONLY;
    if (writes) {
        // ExistingOnly withholds O_CREAT, so a missing file makes the open fail.
        if (!(mode & QIODevice::ExistingOnly))
            flags |= O_CREAT;
        if (mode & QIODevice::NewOnly)
            flags |= O_EXCL;
        if (mode & QIODevice::Append)
            flags |= O_APPEND;
        // As QFile: write-only truncates unless it appends, reads too or must be new.
        if ((mode & QIODevice::Truncate) || (!reads && !(mode & (QIODevice::Append | QIODevice::NewOnly))))
            flags |= O_TRUNC;
    }
    // 0644 only applies when O_CREAT actually creates the file, and the process umask may clear
    // bits from it.
    const int fd = ::open(encodeName(path).constData(), flags, 0644);
    if (fd < 0)
        return false;
    // The QFile keeps the name for messages; the descriptor is what it reads and writes.
    file.setFileName(path);
    // The QFile gets the mode without the flags that open() has already acted on. AutoCloseHandle
    // makes it close fd when it closes; if adopting fails, fd is closed here instead.
    if (!file.open(fd, mode & ~(QIODevice::NewOnly | QIODevice::ExistingOnly | QIODevice::Truncate),
                   QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

bool openRegularFile(QFile& file, const QString& path, bool followLinks)
{
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (followLinks ? 0 : O_NOFOLLOW);
    const int fd = ::open(encodeName(path).constData(), flags);
    if (fd < 0)
        return false;
    struct stat st;
    // Reads of a regular file never wait; the flag only kept a FIFO from blocking the open.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::fcntl(fd, F_SETFL, O_RDONLY) != 0) {
        ::close(fd);
        return false;
    }
    file.setFileName(path);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

bool removeFile(const QString& path)
{
    return ::unlink(encodeName(path).constData()) == 0;
}

bool removeFolder(const QString& path)
{
    return ::rmdir(encodeName(path).constData()) == 0;
}

bool makeFolder(const QString& path, uint mode)
{
    return ::mkdir(encodeName(path).constData(), mode_t(mode)) == 0;
}

bool makeLink(const QString& target, const QString& link)
{
    return ::symlink(encodeName(target).constData(), encodeName(link).constData()) == 0;
}

bool setPermissions(const QString& path, uint mode)
{
    return ::chmod(encodeName(path).constData(), mode_t(mode)) == 0;
}

bool isLinkFreeBelow(const QString& root, const QString& path)
{
    const QString base = withoutTrailingSlashes(root);
    const QString full = withoutTrailingSlashes(path);
    // root itself is excluded, so a path equal to root once trailing slashes are gone is link-free
    // without any check.
    if (full == base)
        return true;
    const QString prefix = withSlash(base);
    // A path that merely shares a prefix, such as /media/s2 against root /media/s, is outside
    // root.
    if (!full.startsWith(prefix))
        return false;
    // Empty parts from "//" are dropped, and any ".." is refused outright, since it could climb
    // out of root.
    const QStringList parts = full.mid(prefix.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString walked = base;
    for (const QString& part : parts) {
        if (part == QLatin1String(".."))
            return false;
        // Each step goes one component deeper; root /media/s and path /media/s/a/b check
        // /media/s/a, then /media/s/a/b.
        walked += QLatin1Char('/') + part;
        struct stat st;
        // Any lstat failure other than ENOENT, such as EACCES, counts as not link-free.
        if (::lstat(encodeName(walked).constData(), &st) != 0)
            return errno == ENOENT; // what does not exist yet holds no link
        if (S_ISLNK(st.st_mode))
            return false;
    }
    return true;
}

} // namespace nativeFileSystem
