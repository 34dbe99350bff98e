// Filling the five tabs and the licence count from the stick, and the row builders that every
// later addition uses too.
#include "manager/usbManagerWidget.h"

#include "app/globals.h"
#include "drives/usbDriveInfoStruct.h"
#include "manager/stickListingRules.h"
#include "manager/timeSlicedQueue.h"
#include "platform/nativeFileSystem.h"
#include "widgets/multiButtonContainer.h"
#include "workers/handleVrcFile_Thread.h"

#include <QDebug>
#include <QLabel>

using namespace stickListingRules;
using nativeFileSystem::displayName;

void usbManagerWidget::listVrcConfigurationFile()
{
    configuration_globalPath = selectedUsbDrivePath + layout.configurationDirName;
    auto* worker =
        new handleVrcFile_Thread(handleVrcFile_Thread::Mode_ListConfiguration, configuration_globalPath);
    vrcConfigurationListing = worker;
    // A listing reports its rows by the thousand: they are taken a slice at a time.
    connect(worker, &handleVrcFile_Thread::vrcConfigurationInfo, this,
            [this](const configurationFileInfoStruct& info, bool isNew) {
                listingRows->post([this, info, isNew] { appendVrcConfiguration(info, isNew); });
            });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
}

void usbManagerWidget::listVrcUpdateFile()
{
    myVrcUpdateDirPath = selectedUsbDrivePath + layout.vrcUpdateDirName;
    auto* worker = new handleVrcFile_Thread(handleVrcFile_Thread::Mode_ListUpdate, myVrcUpdateDirPath);
    vrcUpdateListing = worker;
    connect(worker, &handleVrcFile_Thread::vrcUpdateInfo, this,
            [this](const updateFileInfoStruct& info, bool isNew) {
                listingRows->post([this, info, isNew] { appendVrcUpdate(info, isNew); });
            });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
}

void usbManagerWidget::appendVrcConfiguration(const configurationFileInfoStruct& info, bool isNew)
{
    addConfigurationInfoLine(info, isNew);
    addFileToSystemWatcher(QFileInfo(info.configurationFilePath).filePath());
}

void usbManagerWidget::appendVrcUpdate(const updateFileInfoStruct& info, bool isNew)
{
    addUpdateInfoLine(info, isNew);
    addFileToSystemWatcher(info.filePath);
    if (isNew)
        highlightTab(UpdateTab);
}

void usbManagerWidget::addNewVrcConfigurationInfo(const configurationFileInfoStruct& info, bool isNew)
{
    appendVrcConfiguration(info, isNew);
    updateTabCaption(ConfigurationTab);
}

void usbManagerWidget::addNewVrcUpdateInfo(const updateFileInfoStruct& info, bool isNew)
{
    appendVrcUpdate(info, isNew);
    updateTabCaption(UpdateTab);
}

void usbManagerWidget::addNewQmfFileDone(const qmfFileInfoStruct& info)
{
    addQmfInfoLine(info, true);
    addFileToSystemWatcher(info.filePath);
    updateTabCaption(QmfTab);
    highlightTab(QmfTab);
}

void usbManagerWidget::getQmfInfoFromFileName(qmfFileInfoStruct& info)
{
    stickListingRules::getQmfInfoFromFileName(info);
}

void usbManagerWidget::listQmfFiles()
{
    const QString sent = xmlData.getUIText(QStringLiteral("Commun/Yes"));
    const QString notSent = xmlData.getUIText(QStringLiteral("Commun/No"));
    const QStringList paths = listEntries(selectedUsbDrivePath, rootDirectory_globalPath,
                                          {QStringLiteral("*.qmf")}, entryKinds::FilesAndFolders);
    for (const QString& path : paths) {
        qmfFileInfoStruct info;
        if (!jobCollectionRecord(path, sent, notSent, info))
            continue;
        addQmfInfoLine(info, false);
        addFileToSystemWatcher(info.filePath);
    }
}

void usbManagerWidget::listDoseModulationFiles()
{
    qDebug() << " \n usbManagerWidget::listDoseModulationFiles() | doseModulationDirectory_globalPath :"
             << doseModulationDirectory_globalPath;
    const QStringList sets =
        completeShapeSets(selectedUsbDrivePath, doseModulationDirectory_globalPath, entryKinds::Files);
    for (const QString& shp : sets) {
        addDoseModulationInfoLine(QFileInfo(shp), false);
        addFileToSystemWatcher(shp);
    }
}

void usbManagerWidget::listLocalizedSprayingFiles()
{
    const QStringList sets = completeShapeSets(selectedUsbDrivePath, localizedSprayingDirectory_globalPath,
                                               entryKinds::FilesAndFolders);
    for (const QString& shp : sets) {
        addLocalizedSprayingInfoLine(QFileInfo(shp), false);
        addFileToSystemWatcher(shp);
    }
}

void usbManagerWidget::listLicFiles()
{
    const QStringList paths = listEntries(selectedUsbDrivePath, rootDirectory_globalPath,
                                          {QStringLiteral("*.LIC")}, entryKinds::FilesAndFolders);
    for (const QString& path : paths) {
        tabModel.licFileInfoList << QFileInfo(path);
        addFileToSystemWatcher(path);
    }
    updateLicFileLabel();
}

void usbManagerWidget::updateLicFileLabel()
{
    if (tabModel.licFileInfoList.isEmpty()) {
        delete licFileLabel;
        licFileLabel = nullptr;
        return;
    }
    QString text;
    if (tabModel.licFileInfoList.size() == 1) {
        text = xmlData.getUIText(QStringLiteral("Dialogs/LicFile"));
    } else {
        text = xmlData.getUIText(QStringLiteral("Dialogs/LicFiles"));
        text.replace(QLatin1Char('#'), QString::number(tabModel.licFileInfoList.size()));
    }
    if (licFileLabel) {
        licFileLabel->setText(text);
        return;
    }
    licFileLabel = new QLabel(text, this);
    licFileLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    licFileLabel->setGeometry(addDeleteButtonContainer->x() - windowWidth + 100, windowHeight - 50, 480, 20);
    licFileLabel->setStyleSheet(labelStyleSheet);
    licFileLabel->show();
}

// Names in the cells as a user reads them; the records keep the names' bytes.
void usbManagerWidget::addConfigurationInfoLine(const configurationFileInfoStruct& info, bool isNew)
{
    tabModel.configurationTab.append(info,
                                     {info.deviceType,
                                      displayName(QFileInfo(info.configurationFilePath).fileName()),
                                      info.serialNumber, shortDateText(info.exportDate)},
                                     isNew);
    if (isNew)
        highlightTab(ConfigurationTab);
}

void usbManagerWidget::addUpdateInfoLine(const updateFileInfoStruct& info, bool isNew)
{
    tabModel.updateTab.append(info, {info.deviceType, info.fullVersionName}, isNew);
}

void usbManagerWidget::addQmfInfoLine(const qmfFileInfoStruct& info, bool isNew)
{
    tabModel.qmfTab.append(info, jobCollectionCells(info), isNew);
}

void usbManagerWidget::addDoseModulationInfoLine(const QFileInfo& shpFile, bool isNew)
{
    tabModel.shpTab.append(
        shpFile, {displayName(shpFile.fileName()), longDateText(creationTime(shpFile.filePath()))}, isNew);
}

void usbManagerWidget::addLocalizedSprayingInfoLine(const QFileInfo& shpFile, bool isNew)
{
    tabModel.localizedSprayingTab.append(
        shpFile, {displayName(shpFile.fileName()), longDateText(creationTime(shpFile.filePath()))}, isNew);
}
