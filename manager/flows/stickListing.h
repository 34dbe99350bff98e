#pragma once

#include "app/XML_Thread.h"
#include "workers/configurationFileInfoStruct.h"
#include "workers/qmfFileInfoStruct.h"
#include "workers/updateFileInfoStruct.h"

#include <QFileInfo>
#include <QObject>
#include <QPointer>

class fileTabs;
class timeSlicedQueue;
struct stickLayout;

// Fills the five tabs and the licence list from the stick, and builds the rows that every later
// addition uses too. The tabs and the layout are the window's; captions, the new-file dot, the
// licence label and the watcher are reached through the host, so the listing runs without one.
class stickListing : public QObject
{
    Q_OBJECT
public:
    // What the listing asks of the window whose tabs it fills.
    class host
    {
    public:
        // The tab's caption follows its count; the tab shows its new-file dot.
        virtual void refreshCaption(int tab) = 0;
        virtual void highlightNewFiles(int tab) = 0;
        virtual void watchStickFile(const QString& path) = 0;
        // The licence count's text; empty when the stick holds no licence.
        virtual void showLicenceText(const QString& text) = 0;

    protected:
        virtual ~host() = default;
    };

    stickListing(fileTabs& tabs, const stickLayout& layout, host& owner, QObject* parent = nullptr);

    // The Solvik folders are read by a worker each; the rest is read at once.
    void listVrcConfigurationFile();
    void listVrcUpdateFile();
    void listQmfFiles();
    void listDoseModulationFiles();
    void listLocalizedSprayingFiles();
    void listLicFiles();
    void updateLicFileLabel();

    // A row and its watch, without the caption: a listing refreshes the captions once for many
    // rows.
    void appendVrcConfiguration(const configurationFileInfoStruct& info, bool isNew);
    void appendVrcUpdate(const updateFileInfoStruct& info, bool isNew);
    // The same with the caption, for a single new file.
    void addNewVrcConfigurationInfo(const configurationFileInfoStruct& info, bool isNew);
    void addNewVrcUpdateInfo(const updateFileInfoStruct& info, bool isNew);
    void addNewQmfFileDone(const qmfFileInfoStruct& info);

    // The row builders: each adds its row to the tab together with the record it stands for.
    void addConfigurationInfoLine(const configurationFileInfoStruct& info, bool isNew);
    void addUpdateInfoLine(const updateFileInfoStruct& info, bool isNew);
    void addQmfInfoLine(const qmfFileInfoStruct& info, bool isNew);
    void addDoseModulationInfoLine(const QFileInfo& shpFile, bool isNew);
    void addLocalizedSprayingInfoLine(const QFileInfo& shpFile, bool isNew);

    // Rows from the listing workers (and the folder checks), taken a few milliseconds at a time.
    timeSlicedQueue* rows() const { return listingRows; }
    // The listing workers of the two Solvik folders while they live.
    const QPointer<QObject>& configurationWorker() const { return vrcConfigurationListing; }
    const QPointer<QObject>& updateWorker() const { return vrcUpdateListing; }

private:
    fileTabs& tabModel;
    const stickLayout& layout;
    host& window;
    XML_Thread xmlData;
    timeSlicedQueue* listingRows;
    QPointer<QObject> vrcConfigurationListing;
    QPointer<QObject> vrcUpdateListing;
};
