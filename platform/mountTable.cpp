/*
 * Builds a mountTable from a mountinfo file through libmount and answers lookups from the parsed
 * entries without touching any mounted file system. Each text field is decoded into the program's
 * byte-preserving names. read fills list in file order and lastOnPoint with the index of the
 * latest entry for each clean mount point. onPoint and fileSystemTypeOf search only that hash, so
 * a mount stacked over another on the same point hides it.
 */
#include "platform/mountTable.h"

#include "platform/nativeFileSystem.h"

#include <QDir>

#include <libmount/libmount.h>
#include <memory>
#include <sys/sysmacros.h>

namespace {

// libmount hands back its fields unescaped (the kernel writes blanks, tabs, newlines and
// backslashes in paths as octal escapes).
QString field(const char* text)
{
    return text ? nativeFileSystem::decodeName(QByteArray(text)) : QString();
}

// Lines the kernel never writes are passed over rather than ending the table.
int skipLine(libmnt_table*, const char*, int)
{
    return 1;
}

} // namespace

mountTable mountTable::read(const QString& path)
{
    mountTable parsed;
    const std::unique_ptr<libmnt_table, void (*)(libmnt_table*)> table(mnt_new_table(), mnt_unref_table);
    if (!table)
        return parsed;
    mnt_table_set_parser_errcb(table.get(), skipLine);
    if (mnt_table_parse_file(table.get(), nativeFileSystem::encodeName(path).constData()) != 0)
        return parsed;
    const std::unique_ptr<libmnt_iter, void (*)(libmnt_iter*)> next(mnt_new_iter(MNT_ITER_FORWARD),
                                                                    mnt_free_iter);
    if (!next)
        return parsed;
    libmnt_fs* fs = nullptr;
    while (mnt_table_next_fs(table.get(), next.get(), &fs) == 0) {
        entry mount;
        const dev_t device = mnt_fs_get_devno(fs);
        // Written as "major:minor"; for example, major 8 and minor 17 give "8:17".
        mount.deviceNumber =
            QString::number(major(device)) + QLatin1Char(':') + QString::number(minor(device));
        mount.mountPoint = QDir::cleanPath(field(mnt_fs_get_target(fs)));
        // Only the per-mount (VFS) options decide readOnly; an "ro" among the super-block options
        // kept in superOptions does not count.
        mount.readOnly =
            field(mnt_fs_get_vfs_options(fs)).split(QLatin1Char(',')).contains(QLatin1String("ro"));
        mount.fsType = field(mnt_fs_get_fstype(fs));
        mount.source = field(mnt_fs_get_source(fs));
        mount.superOptions = field(mnt_fs_get_fs_options(fs));
        // A later entry on the same point overwrites the index, so the hash names the topmost
        // mount while list keeps them all.
        parsed.lastOnPoint.insert(mount.mountPoint, parsed.list.size());
        parsed.list.append(mount);
    }
    return parsed;
}

std::optional<mountTable::entry> mountTable::onPoint(const QString& point) const
{
    const auto found = lastOnPoint.constFind(QDir::cleanPath(point));
    if (found == lastOnPoint.constEnd())
        return std::nullopt;
    return list.at(*found);
}

QString mountTable::fileSystemTypeOf(const QString& path) const
{
    const QString clean = QDir::cleanPath(path);
    QString type;
    qsizetype longest = -1;
    for (auto it = lastOnPoint.cbegin(); it != lastOnPoint.cend(); ++it) {
        const QString& point = it.key();
        // Matching against the point plus "/" keeps /media/usb from claiming /media/usb2. "/"
        // already ends in a slash, so it matches every absolute path as the fallback.
        if (point.size() > longest &&
            (clean == point || clean.startsWith(nativeFileSystem::withSlash(point)))) {
            longest = point.size();
            type = list.at(it.value()).fsType;
        }
    }
    // Empty when no mount point covers the path's text, as for a relative path.
    return type;
}
