#include "app/QCustomDir.h"

#include <QDebug>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

QCustomDir::QCustomDir(QString path) : QDir(path), folderPath(std::move(path)) {}

QCustomDir::~QCustomDir()
{
    qDebug() << "QCustomDir Destructor";
}

void QCustomDir::clean()
{
    qDebug() << "START CLEANING" << folderPath;
    deleteDirectoryContent(folderPath);
    qDebug() << folderPath << " CLEANED !!! ";
}

void QCustomDir::deleteDirectoryContent(const QString& path)
{
    qDebug() << "deleteDirectoryContent() | folderPath :" << path;
    QFileInfo self(path);
    if (self.isSymLink()) {
        // A link given as the folder goes as a link; what it points to is not ours.
        QFile::remove(self.absoluteFilePath());
        return;
    }
    const QDir dir(path);

    // Links (to files or folders) are listed with the files so that they are unlinked, not entered.
    const QFileInfoList files =
        dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    const QFileInfoList links =
        dir.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    QFileInfoList toRemove = files;
    for (const QFileInfo& entry : links)
        if (entry.isSymLink())
            toRemove.append(entry);

    for (const QFileInfo& entry : toRemove) {
        const QString filePath = entry.absoluteFilePath();
        QFile file(filePath);
        if (file.remove())
            continue;
        if (!entry.isSymLink())
            file.setPermissions(file.permissions() | QFile::ReadOther | QFile::WriteOther | QFile::ReadOwner |
                                QFile::WriteOwner);
        if (!file.remove())
            qDebug() << " WTF ... cannot remove " << filePath << file.permissions() << file.errorString();
    }

    const QFileInfoList folders = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : folders)
        if (!entry.isSymLink())
            deleteDirectoryContent(entry.absoluteFilePath());

    QDir().rmdir(dir.absolutePath());
}
