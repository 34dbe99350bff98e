#include "manager/rules/configurationNameRule.h"

#include "platform/nativeFileSystem.h"

#include <QFileInfo>
#include <QStringList>

namespace configurationNameRule {

bool isFatType(const QString& fileSystemType)
{
    static const QStringList fatTypes = {QStringLiteral("vfat"), QStringLiteral("msdos"),
                                         QStringLiteral("exfat"), QStringLiteral("fuse.fusefat")};
    return fatTypes.contains(fileSystemType);
}

bool refusedByFat(const QString& name)
{
    static const QString refused = QStringLiteral("\"*/:<>?\\|");
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || refused.contains(c))
            return true;
    }
    return false;
}

QString newPath(const QString& oldPath, const QString& name)
{
    // The folder is cut at the last "/" rather than by removing the file name wherever it
    // appears: a folder whose name holds the file's name stays as it is.
    const QString folder = oldPath.left(oldPath.lastIndexOf(QLatin1Char('/')) + 1);
    return folder + name + QLatin1Char('.') + QFileInfo(oldPath).suffix();
}

result check(const QString& oldPath, const QString& typed, bool fatNames)
{
    const QString name = typed.simplified();
    // A name that is not one plain file name would leave the configuration folder. One that the
    // stick cannot hold is refused here rather than by the rename, which a FAT driver may answer
    // by losing the file.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QChar(0)) ||
        name == QLatin1String(".") || name == QLatin1String("..") || (fatNames && refusedByFat(name)))
        return {verdict::NoInput, QString()};

    const QString path = newPath(oldPath, name);
    // The file system answers by its own rules: a FAT stick finds "Field.vrc" under "FIELD.VRC",
    // and a dangling link still takes the name.
    if (nativeFileSystem::fileStatus(path).kind != nativeFileSystem::EntryKind::Missing)
        return {verdict::Exists, QString()};
    return {verdict::Accepted, path};
}

} // namespace configurationNameRule
