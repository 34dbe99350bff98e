#include "manager/configurationNameRule.h"

#include "platform/nativeFileSystem.h"

#include <QFileInfo>

namespace configurationNameRule {

QString newPath(const QString& oldPath, const QString& name)
{
    // The folder is cut at the last "/" rather than by removing the file name wherever it
    // appears: a folder whose name holds the file's name stays as it is.
    const QString folder = oldPath.left(oldPath.lastIndexOf(QLatin1Char('/')) + 1);
    return folder + name + QLatin1Char('.') + QFileInfo(oldPath).suffix();
}

result check(const QString& oldPath, const QString& typed)
{
    const QString name = typed.simplified();
    // A name that is not one plain file name would leave the configuration folder.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QChar(0)) ||
        name == QLatin1String(".") || name == QLatin1String(".."))
        return {verdict::NoInput, QString()};

    const QString path = newPath(oldPath, name);
    // The file system answers by its own rules: a FAT stick finds "Field.vrc" under "FIELD.VRC",
    // and a dangling link still takes the name.
    if (nativeFileSystem::fileStatus(path).kind != nativeFileSystem::EntryKind::Missing)
        return {verdict::Exists, QString()};
    return {verdict::Accepted, path};
}

} // namespace configurationNameRule
