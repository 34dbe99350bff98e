#pragma once

#include "app/XML_Thread.h"
#include "workers/configurationFileInfoStruct.h"
#include "workers/fileWorkerThread.h"
#include "workers/updateFileInfoStruct.h"

#include <QByteArray>
#include <QList>
#include <QString>

// One-shot worker for the Solvik ".vrc" files: lists a stick folder, adds a chosen file, or reports
// a file that appeared on the stick. It starts itself 100 ms after construction and deletes itself
// once its thread has finished; results leave by queued signals. Nothing on the stick is listed,
// read or written through a symbolic link.
class handleVrcFile_Thread : public fileWorkerThread
{
    Q_OBJECT
public:
    enum Mode
    {
        Mode_ListUpdate = 0,
        Mode_ListConfiguration = 1,
        Mode_Add = 2,
        Mode_configurationFileManuallyAdded = 3,
        // Any other value works as this one.
        Mode_updateFileManuallyAdded = 4
    };

    // Must run on the thread that owns the stick paths (the GUI thread): the update and
    // configuration folders are copied here, so later listings cannot race with this worker.
    handleVrcFile_Thread(int mode, QString path, QObject* parent = nullptr);
    ~handleVrcFile_Thread() override;

    // The readers, thin calls to vrcFileReader. run() calls them on the worker's thread; they are
    // public so that tests can drive them directly on a worker that is never started.
    bool getVersionInfoFromVrc(const QString& filePath);
    bool getConfigurationInfo(configurationFileInfoStruct& info, const QString& filePath, bool descramble);
    void getVrcConfigurationVersion(configurationFileInfoStruct& info, const QByteArray& content);
    bool checkVrcFileIntegrity(const QByteArray& content);
    QByteArray decodeVrcFile(const QByteArray& stored, bool chained);
    QString getIdFromBA(const QByteArray& record);
    int getTypeFromBA(const QByteArray& record);
    int getDeceimalPointFromBA(const QByteArray& record);
    QString getValueFromBA(const QByteArray& record);

Q_SIGNALS:
    void vrcConfigurationInfo(const configurationFileInfoStruct& info, bool isNew);
    void vrcUpdateInfo(const updateFileInfoStruct& info, bool isNew);
    void isNotUpdateVRC(const QString& path);
    void procTestError(const QString& path);
    void headerTestError(const QString& path);
    // [the update file already on the stick, the new file of the same name]
    void fileConflict(const QList<updateFileInfoStruct>& conflict);

protected:
    void run() override;
    // A file that appeared on the stick, read and reported as the mode says (3: a configuration,
    // 4 and the rest: an update file); a worker that checks a folder reads each new file so.
    void reportNewFile(const QString& file);

private:
    void listUpdateFolder();
    void listConfigurationFolder();
    void addChosenFile();
    void reportNewConfiguration(const QString& file);
    void reportNewUpdate(const QString& file);
    QString updateText();
    // The file the user chose is the one outside the stick, and the only one read through a link.
    bool followsLinks(const QString& filePath) const;
    void copyOrLog(const QString& target);

    XML_Thread xmlData;
    int mode;
    int rotationCount;
    QString path;
    QList<QString> periphCode_List;
    QList<QString> periphName_List;
    updateFileInfoStruct updateInfo;
    // Copies of myVrcUpdateDirPath and configuration_globalPath taken at construction.
    QString updateFolder;
    QString configurationFolder;
    // "Commun/Update", looked up once per worker.
    QString updatePrefix;
};
