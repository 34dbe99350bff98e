#pragma once

#include "workers/configurationFileInfoStruct.h"
#include "workers/updateFileInfoStruct.h"

#include <QFileInfo>
#include <QObject>
#include <QString>

#include <functional>

class archiveChains;
struct platformServices;
class fileTabs;
struct archiveChain;
struct stickLayout;

// The Quorix rows, read through the archiver: exports (".qcf" in "sprayer/") in one step,
// packages (".quf" in the root, gzip around tar) in two. Each step's slot finds its chain by the
// command it receives; the pieces that need no window are in quorixArchive and archiveChains. The
// tabs and the stick are the window's; the rest of the window is reached through the host, so the
// rows are read without one.
class quorixRows : public QObject
{
    Q_OBJECT
public:
    // What the rows ask of the window whose tabs they fill.
    class host
    {
    public:
        // The row builders: each adds its row with the record it stands for.
        virtual void addConfigurationRow(const configurationFileInfoStruct& info, bool isNew) = 0;
        virtual void addUpdateRow(const updateFileInfoStruct& info, bool isNew) = 0;
        virtual void refreshCaption(int tab) = 0;
        virtual void highlightNewFiles(int tab) = 0;
        virtual void watchStickFile(const QString& path) = 0;
        // Watches the file from now on; false when it has gone from the stick already.
        virtual bool watchWhileOnStick(const QString& path) = 0;
        virtual void refreshFreeSpace() = 0;
        // A copy on the stick's lane, never on the GUI thread; done(path) follows on this thread.
        virtual void copyToStick(std::function<QString(const std::function<bool()>& stopRequested)> copy,
                                 std::function<void(const QString& copied)> done) = 0;
        // A chain's end: the copy queue's entry it carried, the archive a folder check left to it,
        // and the writes that may all be done now.
        virtual void queueEntryDone(QObject* queueEntry) = 0;
        virtual void archiveClaimEnded(const QString& stickPath) = 0;
        virtual void stickWriteEnded() = 0;

    protected:
        virtual ~host() = default;
    };

    quorixRows(const fileTabs& tabs, const stickLayout& layout, host& owner, QObject* parent = nullptr);
    // The chains' archivers start through the set's tool runner.
    quorixRows(const fileTabs& tabs, const stickLayout& layout, host& owner, const platformServices& services,
               QObject* parent = nullptr);

    static void prepareTempTools();
    // The free-name rule of the copies for one extension ("qcf", without its dot).
    static QString findSuitableName(const QString& path, const QString& extension);
    static bool getQuorixConfigurationInfo(configurationFileInfoStruct& info, const QString& currentPath);
    static QString generateCRC(const QString& filePath);

    // The stick's exports and packages, each read by a chain of its own.
    void listQcfFile();
    void listQufFile();
    void addNewQcfFile(const QFileInfo& chosenFile);
    // The package that the copy queue's entry copied onto the stick; the entry ends with its chain.
    void addNewQufFile(QObject* copyQufThreadId, const QString& usbQufFileNameToAdd);
    // The new-archive chains of the adds and of the folder checks, each with the tools made ready.
    void startNewArchive(const QString& archivePath, bool isPackage, QObject* queueEntry = nullptr);

    // The step slots: the listing's chains and the new archives' chains.
    void getDataFromExtractedQcf(int exitCode, QString CMD) { readExport(exitCode, CMD, false); }
    void getDataFromNewExtractedQcf(int exitCode, QString CMD) { readExport(exitCode, CMD, true); }
    void extractQufStep2(int exitCode, QString CMD) { unpackInnerLayer(exitCode, CMD, false); }
    void extractNewQufStep2(int exitCode, QString CMD) { unpackInnerLayer(exitCode, CMD, true); }
    void getDataFromExtractedQuf(int exitCode, QString CMD) { readPackage(exitCode, CMD, false); }
    void getDataFromNewExtractedQuf(int exitCode, QString CMD) { readPackage(exitCode, CMD, true); }

    archiveChains& chains() const { return *quorixChains; }

private:
    bool extractedArchive(const QString& command, QString* archivePath, QString* extractionFolder) const;
    void readExport(int exitCode, const QString& command, bool isNew);
    void unpackInnerLayer(int exitCode, const QString& command, bool isNew);
    void readPackage(int exitCode, const QString& command, bool isNew);
    void archiveChainEnded(const archiveChain& chain);

    const fileTabs& tabModel;
    const stickLayout& layout;
    host& window;
    // The unpacking chains that run, each with its own extraction folder.
    archiveChains* quorixChains;
};
