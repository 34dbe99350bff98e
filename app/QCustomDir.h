#pragma once

#include <QDir>
#include <QString>

// A folder that can delete itself with its content, as far as the file system allows.
// Names may be any bytes; symbolic links are removed as links and never entered.
class QCustomDir : public QDir
{
public:
    explicit QCustomDir(QString path);
    ~QCustomDir();

    void clean();
    void deleteDirectoryContent(const QString& folderPath);

private:
    QString folderPath;
};
