#pragma once

#include "manager/archives/archiveChains.h"
#include "workers/configurationFileInfoStruct.h"
#include "workers/updateFileInfoStruct.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

// Runs the Quorix chains the way the manager's slots do: an export in one step, a package in two
// (the second started from the first one's slot), each read in its extraction folder, which is
// then emptied. Records what every chain gave, in the order the chains ended.
class quorixChainDriver : public QObject
{
    Q_OBJECT
public:
    struct outcome
    {
        QString archivePath;
        QString extractionFolder;
        QString command;
        int exitCode = 0;
        int step = 1;
        bool sound = false; // an export whose qcfInfo checks passed, or a package read to its end
        configurationFileInfoStruct exportRecord;
        updateFileInfoStruct packageRecord;
        QStringList unpackedNames; // what the folder held when it was read
        bool folderEmptied = false;
    };

    explicit quorixChainDriver(archiveChains* chains, QObject* parent = nullptr);

    QString startExport(const QString& archivePath);
    QString startPackage(const QString& archivePath);
    // True once every chain has ended.
    bool waitForAll(int timeoutMs = 60000);

    archiveChains* chains;
    QList<outcome> outcomes;
    QList<archiveChain> ended;
    // Cleared, the folders keep what the archiver left.
    bool emptyFolders = true;

public Q_SLOTS:
    void getDataFromExtractedQcf(int exitCode, QString CMD);
    void extractQufStep2(int exitCode, QString CMD);
    void getDataFromExtractedQuf(int exitCode, QString CMD);

private:
    outcome begin(int exitCode, const QString& command) const;
    void finish(outcome result);
};
