#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>

class QFile;

// File names as the system stores them: strings of bytes that need not be valid UTF-8 (a FAT stick
// written elsewhere holds Latin-1 names). Qt decodes such names lossily, so a name that Qt lists
// cannot be opened again. Here every byte that is not part of valid UTF-8 travels inside the
// QString as the lone surrogate U+DC80 + byte, and encodeName gives the same bytes back. Valid
// names decode exactly as Qt decodes them, so paths from Qt and from here compare equal.
//
// Whatever lists a folder and then opens, copies, renames or removes what it found goes through
// these functions rather than through QFile and QDir, which re-encode the name.
namespace nativeFileSystem {

QString decodeName(const QByteArray& bytes);
QByteArray encodeName(const QString& path);
// The name as a user reads it: each escaped byte shown as its Latin-1 letter.
QString displayName(const QString& name);
// True when the text holds an escaped byte, so that Qt's own file classes would miss the file.
bool hasEscapedBytes(const QString& path);

// The folder with one final "/", and a name inside it: folders come with or without theirs.
QString withSlash(const QString& folder);
QString joined(const QString& folder, const QString& name);

enum class EntryKind
{
    Missing,
    File,
    Folder,
    Link,
    Other // FIFO, socket, device
};

struct entry
{
    QString name;
    EntryKind kind = EntryKind::Missing;
};

// The entries of a folder, without "." and "..", in the file system's order. The kind is the
// entry's own: a link is a Link, never what it points to. Name filters are wildcards matched
// without regard to case, as QDir matches them; no filter takes every entry. A folder that cannot
// be read gives an empty list and false in ok.
QList<entry> listFolder(const QString& folder, const QStringList& nameFilters = QStringList(),
                        bool* ok = nullptr);

struct status
{
    EntryKind kind = EntryKind::Missing;
    qint64 size = 0;
    quint64 linkCount = 0;
    uint ownerId = 0;
    uint permissions = 0; // the mode's permission bits
    QDateTime lastModified;
    QDateTime birthTime; // invalid where the file system keeps none
};

// What the path itself is; a link is reported as a link.
status fileStatus(const QString& path);
// What the path leads to through its links, as a copy reads it; a dangling link is Missing.
EntryKind targetKind(const QString& path);

// Opens a file by its bytes into the QFile (which then owns the descriptor). A final symbolic link
// is refused unless followLinks is set. WriteOnly creates the file with mode 0644 (truncating an
// existing one unless NewOnly is given, which fails on any existing name, dangling links included).
bool openFile(QFile& file, const QString& path, QIODevice::OpenMode mode, bool followLinks = false);
// Opens a regular file for reading by its bytes. Anything else (a folder, a FIFO, a device) is
// refused without blocking, which opening a FIFO would.
bool openRegularFile(QFile& file, const QString& path, bool followLinks = false);

// For the program's own folders (the temporary folder): on the stick every write, removal and
// rename goes through stickFileSystem, which no link below the stick's root can lead elsewhere.
bool removeFile(const QString& path);   // unlinks a file or a link, never a folder
bool removeFolder(const QString& path); // an empty folder
bool makeFolder(const QString& path, uint mode = 0755);
// A symbolic link at link to the target's bytes as they stand; fails when the name is taken.
bool makeLink(const QString& target, const QString& link);
bool setPermissions(const QString& path, uint mode);

// True when no component of path below root (root itself excluded) is a symbolic link, so that
// work on the path stays on the volume of root. A path outside root is not link-free.
bool isLinkFreeBelow(const QString& root, const QString& path);

} // namespace nativeFileSystem
