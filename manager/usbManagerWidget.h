#pragma once

#include "app/XML_Thread.h"
#include "manager/archives/quorixRows.h"
#include "manager/dialogs/overlayHost.h"
#include "manager/dropZone.h"
#include "manager/flows/configurationRename.h"
#include "manager/flows/copyQueue.h"
#include "manager/flows/ejectFlow.h"
#include "manager/flows/fileAdding.h"
#include "manager/flows/fileDeletion.h"
#include "manager/flows/stickListing.h"
#include "manager/flows/updateConflictFlow.h"
#include "manager/flows/watcherReactions.h"
#include "manager/managerHosts.h"
#include "manager/rules/stickLayout.h"
#include "manager/tabs/fileTabs.h"
#include "manager/tabs/fileTabsView.h"
#include "manager/upload/uploadFlow.h"
#include "platform/platformServices.h"
#include "workers/configurationFileInfoStruct.h"
#include "workers/qmfFileInfoStruct.h"
#include "workers/updateFileInfoStruct.h"

#include <QFileInfo>
#include <QList>
#include <QStringList>
#include <QWidget>

class QCloseEvent;
class QDragEnterEvent;
class QDragLeaveEvent;
class QDragMoveEvent;
class QDropEvent;
class QFrame;
class QLabel;
class QMimeData;
class QPaintEvent;
class QTimer;
class UsbStickWidget;
class customListView;
class customTabWidget;
class doubleCircleButtonsContainer;
class fileAddedIndicator;
class multiButtonContainer;
class stickWatcher;

// The file manager over the chosen stick: the stick card, five tabs of files and the action
// buttons that follow the selection. This class is the window and its wiring; each topic's state
// and steps live in an object of its own: stickListing, quorixRows, fileAdding with copyQueue,
// watcherReactions, fileDeletion, updateConflictFlow, configurationRename, ejectFlow and
// uploadFlow. They reach the window through their hosts, all answered by managerHosts, and share
// the tabs' model (fileTabs), the stick's layout (stickLayout) and the platform's services
// (platformServices). The tabs as shown are fileTabsView's; the overlays' blur and the drop
// zone's slide are overlayHost's and dropZone's. The slots below keep their names as forwarders.
class usbManagerWidget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(qreal posY READ getPosY WRITE setPosY)
public:
    enum Tab
    {
        ConfigurationTab = fileTabs::ConfigurationTab,
        UpdateTab = fileTabs::UpdateTab,
        QmfTab = fileTabs::QmfTab,
        ShpTab = fileTabs::ShpTab,
        LocalizedSprayingTab = fileTabs::LocalizedSprayingTab,
        TabCount = fileTabs::TabCount
    };

    explicit usbManagerWidget(QWidget* parent = nullptr);
    // The watcher, the archivers, the eject tool and the uploads' connections come from the set.
    explicit usbManagerWidget(const platformServices& services, QWidget* parent = nullptr);
    ~usbManagerWidget() override;

    qreal getPosY() const { return dropArea->getPosY(); }
    void setPosY(qreal value) { dropArea->setPosY(value); }

    // Tab caption with its file count: "|" breaks the line, "#" takes the count.
    QString buildTabCaption(const QString& caption, int count)
    {
        return tabsView->buildCaption(caption, count);
    }
    void updateTabCaption(int tabIndex);
    void updateActionButtons();
    void highlightTab(int tabIndex);

    // Completes a job collection's record from its file name.
    static void getQmfInfoFromFileName(qmfFileInfoStruct& info);

    // The row builders: each adds its row to the tab together with the record it stands for.
    void addConfigurationInfoLine(const configurationFileInfoStruct& info, bool isNew)
    {
        listing->addConfigurationInfoLine(info, isNew);
    }
    void addUpdateInfoLine(const updateFileInfoStruct& info, bool isNew)
    {
        listing->addUpdateInfoLine(info, isNew);
    }
    void addQmfInfoLine(const qmfFileInfoStruct& info, bool isNew) { listing->addQmfInfoLine(info, isNew); }
    void addDoseModulationInfoLine(const QFileInfo& shpFile, bool isNew)
    {
        listing->addDoseModulationInfoLine(shpFile, isNew);
    }
    void addLocalizedSprayingInfoLine(const QFileInfo& shpFile, bool isNew)
    {
        listing->addLocalizedSprayingInfoLine(shpFile, isNew);
    }
    void updateLicFileLabel() { listing->updateLicFileLabel(); }

    // The manager's own renames call this right before they rename, so that the one folder notice
    // the rename causes is not taken for an outside change.
    void markJustRenamed() { reactions->markJustRenamed(); }

    // The Quorix archives (quorixRows).
    void prepareTempTools() { quorixRows::prepareTempTools(); }
    void addNewQcfFile(const QFileInfo& chosenFile) { quorix->addNewQcfFile(chosenFile); }
    // The free-name rule of the copies for one extension ("qcf", without its dot).
    QString findSuitableName(const QString& path, const QString& extension)
    {
        return quorixRows::findSuitableName(path, extension);
    }
    bool getQuorixConfigurationInfo(configurationFileInfoStruct& info, const QString& currentPath)
    {
        return quorixRows::getQuorixConfigurationInfo(info, currentPath);
    }
    QString generateCRC(const QString& filePath) { return quorixRows::generateCRC(filePath); }

    // Read access for the screens' tests.
    customTabWidget* tabs() const { return tabsView->tabs(); }
    customListView* listView(int tabIndex) const;
    UsbStickWidget* stickWidget() const { return usbStickWidget; }
    multiButtonContainer* addDeleteButton() const { return addDeleteButtonContainer; }
    doubleCircleButtonsContainer* renameSendButtons() const { return renameSendButtonContainer; }
    QLabel* licenceLabel() const { return licFileLabel; }
    fileAddedIndicator* tabIndicator(int tabIndex) const { return tabsView->dot(tabIndex); }
    int selectedIndex(int tabIndex) const { return tabModel.selected(tabIndex); }
    int recordCount(int tabIndex) const { return tabModel.count(tabIndex); }
    const QList<configurationFileInfoStruct>& configurationRecords() const
    {
        return tabModel.configurationTab.records();
    }
    const QList<updateFileInfoStruct>& updateRecords() const { return tabModel.updateTab.records(); }
    const QList<qmfFileInfoStruct>& qmfRecords() const { return tabModel.qmfTab.records(); }
    const QList<QFileInfo>& shpRecords() const { return tabModel.shpTab.records(); }
    const QList<QFileInfo>& localizedSprayingRecords() const
    {
        return tabModel.localizedSprayingTab.records();
    }
    const QList<QFileInfo>& licenceFiles() const { return tabModel.licFileInfoList; }
    stickWatcher* watcher() const { return reactions->watcher(); }

Q_SIGNALS:
    void displaySelectUsbWidget();
    void display_EditButton();
    void display_sendQmfButton();
    void hide_bothButtons();
    void forceHoverLeave(QObject* dialog);
    // No copy, archive chain or Solvik add is left that reads or writes the stick.
    void stickWritesFinished();

public Q_SLOTS:
    void handleTabChanged(int index);
    void handleConfigurationSelectionChanged(int index) { selectRow(ConfigurationTab, index); }
    void handleUpdateSelectionChanged(int index) { selectRow(UpdateTab, index); }
    void handleQmfSelectionChanged(int index) { selectRow(QmfTab, index); }
    void handleShpSelectionChanged(int index) { selectRow(ShpTab, index); }
    void handleLocalizedSprayingSelectionChanged(int index) { selectRow(LocalizedSprayingTab, index); }
    void handleCancelAllSelection();

    void addNewVrcUpdateInfo(const updateFileInfoStruct& info, bool isNew)
    {
        listing->addNewVrcUpdateInfo(info, isNew);
    }
    void addNewVrcConfigurationInfo(const configurationFileInfoStruct& info, bool isNew)
    {
        listing->addNewVrcConfigurationInfo(info, isNew);
    }
    void addNewQmfFileDone(const qmfFileInfoStruct& info) { listing->addNewQmfFileDone(info); }

    // The copy queue's entry is the package's until its chain ends.
    void addNewQufFile(QObject* copyQufThreadId, QString usbQufFileNameToAdd)
    {
        copies->packageCopied(copyQufThreadId);
        quorix->addNewQufFile(copyQufThreadId, usbQufFileNameToAdd);
    }
    void getDataFromExtractedQcf(int exitCode, QString CMD)
    {
        quorix->getDataFromExtractedQcf(exitCode, CMD);
    }
    void getDataFromNewExtractedQcf(int exitCode, QString CMD)
    {
        quorix->getDataFromNewExtractedQcf(exitCode, CMD);
    }
    void extractQufStep2(int exitCode, QString CMD) { quorix->extractQufStep2(exitCode, CMD); }
    void extractNewQufStep2(int exitCode, QString CMD) { quorix->extractNewQufStep2(exitCode, CMD); }
    void getDataFromExtractedQuf(int exitCode, QString CMD)
    {
        quorix->getDataFromExtractedQuf(exitCode, CMD);
    }
    void getDataFromNewExtractedQuf(int exitCode, QString CMD)
    {
        quorix->getDataFromNewExtractedQuf(exitCode, CMD);
    }
    void copyThreadDestroyed(QObject* thread) { copies->copyThreadDestroyed(thread); }

    void addFileToSystemWatcher(const QString& path) { reactions->addFileToSystemWatcher(path); }
    void removeFileFromSystemWatcher(const QString& path) { reactions->removeFileFromSystemWatcher(path); }
    void checkConfigurationFolder() { reactions->checkConfigurationFolder(); }
    void checkQuorixUpdateFolder() { reactions->checkQuorixUpdateFolder(); }
    void checkVrcUpdateFolder() { reactions->checkVrcUpdateFolder(); }

    // Reactions that the add, watch, delete, rename, eject and upload paths fill in.
    void startDragDropEnterAnim(int side) { dropArea->startDragDropEnterAnim(side); }
    void startDragDropLeaveAnim() { dropArea->startDragDropLeaveAnim(); }
    void handleDropData(const QMimeData* mimeData) { adding->handleDropData(mimeData); }
    void displaySelectFileDialog() { adding->displaySelectFileDialog(); }
    void deleteButtonPressed() { deletion->deleteButtonPressed(); }
    void editConfigurationName() { renamer->editConfigurationName(); }
    void openTransfertQmfFileWindow() { upload->openTransfertWindow(); }
    void prepareEjectAndLeave(bool leave) { eject->start(leave); }
    void processDirectoryChanged() { reactions->processDirectoryChanged(); }
    void displayDirectoryChange(const QString& path) { reactions->displayDirectoryChange(path); }
    void displayFileChange(const QString& path) { reactions->displayFileChange(path); }
    // The files that one read of the watcher reported, handled as one batch.
    void displayFileChanges(const QStringList& paths) { reactions->displayFileChanges(paths); }

    // The overlay protocol, kept by overlayHost.
    void applyBlur() { overlays->applyBlur(); }
    void handleDialogWillClose() { overlays->handleDialogWillClose(); }

    // Slots of adding files (fileAdding).
    void shpOrLocalizedSprayingFile(const QFileInfo& currentShpFile)
    {
        adding->shpOrLocalizedSprayingFile(currentShpFile);
    }
    void addDoseModulationFile(const QFileInfo& shpFile) { adding->addDoseModulationFile(shpFile); }
    void addLocalizedSprayingFile(const QFileInfo& shpFile) { adding->addLocalizedSprayingFile(shpFile); }

    // Slots of deletion (fileDeletion).
    void deleteConfigurationFile(int index) { deletion->deleteConfigurationFile(index); }
    void deleteUpdateFile(int index) { deletion->deleteUpdateFile(index); }
    void deleteQmfFile(int index) { deletion->deleteQmfFile(index); }
    void deleteShpFile(int index, bool isModulationFile) { deletion->deleteShpFile(index, isModulationFile); }
    void handleDeleteUpdateFile(int index) { deletion->handleDeleteUpdateFile(index); }
    void handleDeleteConfigurationFile(int index) { deletion->handleDeleteConfigurationFile(index); }
    void handleDeleteQmfFile(int index) { deletion->handleDeleteQmfFile(index); }
    void handleDeleteShpFile(int index, bool isDose) { deletion->handleDeleteShpFile(index, isDose); }

    // Slots of the update conflict (updateConflictFlow).
    void displayFileConflictWindow(const QList<updateFileInfoStruct>& pair)
    {
        conflict->displayFileConflictWindow(pair);
    }
    void handleFileConflict(const QList<updateFileInfoStruct>& pair) { conflict->handleFileConflict(pair); }

    // Slots of the rename (configurationRename).
    void handleEditConfigurationName(int index, const QString& originalPath,
                                     const configurationFileInfoStruct& renamed)
    {
        renamer->handleEditConfigurationName(index, originalPath, renamed);
    }

    // Slots of eject and leave (ejectFlow).
    void handleEjectAndLeave() { eject->ejectAndLeave(); }
    void handleLeaveOnly() { eject->leaveOnly(); }
    void systemWatcherDestroyed() { eject->watcherGone(); }
    void ejectProcessExitCode(int exitCode) { eject->toolEnded(exitCode); }

    // Slots of the upload (uploadFlow).
    void handleQmfTransfertSucces(int successfullyTransferredQmfIndex)
    {
        upload->transfertSucceeded(successfullyTransferredQmfIndex);
    }

public:
    // True while a copy, an archive chain or a Solvik add still reads or writes the stick.
    bool stickWritesPending() const { return copies->writesPending(); }
    // Sends each path by its kind to its add; the stick card's free space is read after.
    void addSelectedFiles(const QStringList& fileAbsolutePath_List)
    {
        adding->addSelectedFiles(fileAbsolutePath_List);
    }

protected:
    // The drop zone follows drags over the window itself.
    void dragEnterEvent(QDragEnterEvent* event) override { dropArea->dragEntered(event); }
    void dragMoveEvent(QDragMoveEvent* event) override { dropArea->dragMoved(event); }
    void dragLeaveEvent(QDragLeaveEvent* event) override { dropArea->dragLeft(event); }
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // A close request asks whether to eject; the window closes only when the manager leaves.
    void closeEvent(QCloseEvent* event) override;

private:
    // The hosts answer with the window's parts.
    friend class managerHosts;

    void createUsbFileView();
    // The drop zone follows drags over every child that forwards them.
    template <typename Sender> void forwardDrags(Sender* sender);
    void selectRow(int tabIndex, int index);
    // Moves the content by the drop zone's slide step.
    void slideContent(int step);

    static constexpr int windowWidth = 880;
    static constexpr int windowHeight = 650;
    static constexpr const char* labelStyleSheet =
        "font: bold 12px; color: black; background-color: transparent;";

    // What the manager's objects borrow of the window.
    managerHosts hosts{*this};
    // The objects of each topic.
    copyQueue* copies = nullptr;
    fileAdding* adding = nullptr;
    fileDeletion* deletion = nullptr;
    updateConflictFlow* conflict = nullptr;
    configurationRename* renamer = nullptr;
    ejectFlow* eject = nullptr;
    uploadFlow* upload = nullptr;
    stickListing* listing = nullptr;
    watcherReactions* reactions = nullptr;
    // The Quorix rows with their unpacking chains.
    quorixRows* quorix = nullptr;

    XML_Thread xmlData;
    // The five tabs' records, rows and selections.
    fileTabs tabModel;
    // The stick's folders and the one way to write there.
    const stickLayout layout;
    UsbStickWidget* usbStickWidget = nullptr;
    QFrame* separatorLine = nullptr;
    QLabel* licFileLabel = nullptr;
    multiButtonContainer* addDeleteButtonContainer = nullptr;
    doubleCircleButtonsContainer* renameSendButtonContainer = nullptr;
    // The tab widget, its tables, captions and new-file dots.
    fileTabsView* tabsView = nullptr;
    // The blur and the stacking of the overlay dialogs.
    overlayHost* overlays;
    // The drag-and-drop feedback: the slide and the zone it uncovers.
    dropZone* dropArea = nullptr;
    // Single-shot, 0 ms: the stick card's free space, read once after a run of watched files.
    QTimer* freeSpaceRefresh = nullptr;
    // What the manager's objects get of the platform.
    const platformServices platform;
};
