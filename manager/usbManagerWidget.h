#pragma once

#include "app/XML_Thread.h"
#include "manager/archives/quorixRows.h"
#include "manager/flows/configurationRename.h"
#include "manager/flows/copyQueue.h"
#include "manager/flows/ejectFlow.h"
#include "manager/flows/fileAdding.h"
#include "manager/flows/fileDeletion.h"
#include "manager/flows/stickListing.h"
#include "manager/flows/updateConflictFlow.h"
#include "manager/flows/watcherReactions.h"
#include "manager/rules/stickLayout.h"
#include "manager/tabs/fileTabs.h"
#include "manager/upload/uploadFlow.h"
#include "platform/platformServices.h"
#include "workers/configurationFileInfoStruct.h"
#include "workers/qmfFileInfoStruct.h"
#include "workers/updateFileInfoStruct.h"

#include <QFileInfo>
#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>

class QDragEnterEvent;
class QDragLeaveEvent;
class QDragMoveEvent;
class QDropEvent;
class QFrame;
class QGraphicsBlurEffect;
class QLabel;
class QMimeData;
class QPaintEvent;
class QTimer;
class UsbStickWidget;
class customListView;
class customTabWidget;
class deleteFileDialog;
class doubleCircleButtonsContainer;
class dropZone;
class ejectUsbDialog;
class fileAddedIndicator;
class ftpFileTransfertDialog;
class multiButtonContainer;
class overlayDialog;
class overlayHost;
class shpOrLocalizedSprayingDialog;
class stickWatcher;

// The file manager over the chosen stick: the stick card, five tabs of files and the action
// buttons that follow the selection. This class is the window and its wiring; each topic's state
// and steps live in an object of its own that reaches the window through a small host, which this
// class implements in usbManagerWidget<Topic>.cpp: stickListing, quorixRows, fileAdding with
// copyQueue, watcherReactions, fileDeletion, updateConflictFlow, configurationRename, ejectFlow and
// uploadFlow. They share the tabs' model (fileTabs), the stick's layout (stickLayout) and the
// platform's services (platformServices); the overlays' blur and the drop zone's slide are in
// overlayHost and dropZone. The slots below keep their names as forwarders to those objects.
class usbManagerWidget : public QWidget,
                         private ejectFlow::host,
                         private uploadFlow::host,
                         private watcherReactions::host,
                         private quorixRows::host,
                         private copyQueue::host,
                         private fileAdding::host,
                         private stickListing::host,
                         private fileDeletion::host,
                         private updateConflictFlow::host,
                         private configurationRename::host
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

    qreal getPosY() const;
    void setPosY(qreal value);

    // Tab caption with its file count: "|" breaks the line, "#" takes the count.
    QString buildTabCaption(const QString& caption, int count);
    void updateTabCaption(int tabIndex);
    void updateActionButtons();
    void highlightTab(int tabIndex);

    // Completes a job collection's record from its file name.
    static void getQmfInfoFromFileName(qmfFileInfoStruct& info);

    // The row builders: each adds its row to the tab together with the record it stands for.
    void addConfigurationInfoLine(const configurationFileInfoStruct& info, bool isNew);
    void addUpdateInfoLine(const updateFileInfoStruct& info, bool isNew);
    void addQmfInfoLine(const qmfFileInfoStruct& info, bool isNew) { listing->addQmfInfoLine(info, isNew); }
    void addDoseModulationInfoLine(const QFileInfo& shpFile, bool isNew);
    void addLocalizedSprayingInfoLine(const QFileInfo& shpFile, bool isNew);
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
    customTabWidget* tabs() const { return tabWidget; }
    customListView* listView(int tabIndex) const;
    UsbStickWidget* stickWidget() const { return usbStickWidget; }
    multiButtonContainer* addDeleteButton() const { return addDeleteButtonContainer; }
    doubleCircleButtonsContainer* renameSendButtons() const { return renameSendButtonContainer; }
    QLabel* licenceLabel() const { return licFileLabel; }
    fileAddedIndicator* tabIndicator(int tabIndex) const { return fileAddedIndicatorList.value(tabIndex); }
    int selectedIndex(int tabIndex) const;
    int recordCount(int tabIndex) const;
    const QList<configurationFileInfoStruct>& configurationRecords() const
    {
        return configurationFileInfoList();
    }
    const QList<updateFileInfoStruct>& updateRecords() const { return updateFileInfoList(); }
    const QList<qmfFileInfoStruct>& qmfRecords() const { return qmfFileInfoList(); }
    const QList<QFileInfo>& shpRecords() const { return shpFileInfoList(); }
    const QList<QFileInfo>& localizedSprayingRecords() const { return localizedSprayingFileInfoList(); }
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
    void handleConfigurationSelectionChanged(int index);
    void handleUpdateSelectionChanged(int index);
    void handleQmfSelectionChanged(int index);
    void handleShpSelectionChanged(int index);
    void handleLocalizedSprayingSelectionChanged(int index);
    void handleCancelAllSelection();

    void addNewVrcUpdateInfo(const updateFileInfoStruct& info, bool isNew);
    void addNewVrcConfigurationInfo(const configurationFileInfoStruct& info, bool isNew);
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
    void startDragDropEnterAnim(int side);
    void startDragDropLeaveAnim();
    void handleDropData(const QMimeData* mimeData) { adding->handleDropData(mimeData); }
    void displaySelectFileDialog() { adding->displaySelectFileDialog(); }
    void deleteButtonPressed() { deletion->deleteButtonPressed(); }
    void editConfigurationName() { renamer->editConfigurationName(); }
    void openTransfertQmfFileWindow();
    void prepareEjectAndLeave(bool leave);
    void processDirectoryChanged() { reactions->processDirectoryChanged(); }
    void displayDirectoryChange(const QString& path) { reactions->displayDirectoryChange(path); }
    void displayFileChange(const QString& path) { reactions->displayFileChange(path); }
    // The files that one read of the watcher reported, handled as one batch.
    void displayFileChanges(const QStringList& paths) { reactions->displayFileChanges(paths); }

    // The overlay protocol (usbManagerWidgetOverlay.cpp, kept by overlayHost).
    void applyBlur();
    void handleDialogWillClose();

    // Slots of adding files (fileAdding).
    void shpOrLocalizedSprayingFile(const QFileInfo& currentShpFile)
    {
        adding->shpOrLocalizedSprayingFile(currentShpFile);
    }
    void addDoseModulationFile(const QFileInfo& shpFile) { adding->addDoseModulationFile(shpFile); }
    void addLocalizedSprayingFile(const QFileInfo& shpFile) { adding->addLocalizedSprayingFile(shpFile); }

    // Slots of deletion (usbManagerWidgetDeletion.cpp).
    void deleteConfigurationFile(int index) { deletion->deleteConfigurationFile(index); }
    void deleteUpdateFile(int index) { deletion->deleteUpdateFile(index); }
    void deleteQmfFile(int index) { deletion->deleteQmfFile(index); }
    void deleteShpFile(int index, bool isModulationFile) { deletion->deleteShpFile(index, isModulationFile); }
    void handleDeleteUpdateFile(int index) { deletion->handleDeleteUpdateFile(index); }
    void handleDeleteConfigurationFile(int index) { deletion->handleDeleteConfigurationFile(index); }
    void handleDeleteQmfFile(int index) { deletion->handleDeleteQmfFile(index); }
    void handleDeleteShpFile(int index, bool isDose) { deletion->handleDeleteShpFile(index, isDose); }

    // Slots of the update conflict (usbManagerWidgetConflict.cpp).
    void displayFileConflictWindow(const QList<updateFileInfoStruct>& pair)
    {
        conflict->displayFileConflictWindow(pair);
    }
    void handleFileConflict(const QList<updateFileInfoStruct>& pair) { conflict->handleFileConflict(pair); }

    // Slots of the rename (usbManagerWidgetRename.cpp).
    void handleEditConfigurationName(int index, const QString& originalPath,
                                     const configurationFileInfoStruct& renamed)
    {
        renamer->handleEditConfigurationName(index, originalPath, renamed);
    }

    // Slots of eject and leave (usbManagerWidgetEject.cpp).
    void handleEjectAndLeave();
    void handleLeaveOnly();
    void systemWatcherDestroyed();
    void ejectProcessExitCode(int exitCode);

    // Slots of the upload (usbManagerWidgetUpload.cpp).
    void handleQmfTransfertSucces(int successfullyTransferredQmfIndex);

public:
    // True while a copy, an archive chain or a Solvik add still reads or writes the stick.
    bool stickWritesPending() const { return copies->writesPending(); }

private:
    // Shows the dialog as a child covering the window; relayHover ties its end to forceHoverLeave.
    void showOverlay(overlayDialog* dialog, bool relayHover = true);
    // The copy queue (copyQueue) for the other Parts' writes.
    void trackStickWriter(QObject* worker) { copies->trackStickWriter(worker); }
    void copyOnStick(std::function<QString(const std::function<bool()>& stopRequested)> copy,
                     std::function<void(const QString& copied)> done)
    {
        copies->copyOnStick(std::move(copy), std::move(done));
    }
    void checkStickWritesFinished() { copies->checkWritesFinished(); }

    // Adding files (fileAdding; the drag events in usbManagerWidgetAdding.cpp).
public:
    // Sends each path by its kind to its add; the stick card's free space is read after.
    void addSelectedFiles(const QStringList& fileAbsolutePath_List)
    {
        adding->addSelectedFiles(fileAbsolutePath_List);
    }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // What the copy queue and the adds lend of the window.
    void showCopySpinner(bool shown) override;
    bool archiveChainsRunning() const override;
    QWidget* dialogParent() override { return this; }
    bool overlayShown() const override;
    void showQuestion(shpOrLocalizedSprayingDialog* dialog) override;
    void addQuorixExport(const QFileInfo& chosen) override { addNewQcfFile(chosen); }
    QString freeStickName(const QString& path, const QString& extension) override
    {
        return findSuitableName(path, extension);
    }
    void packageCopied(QObject* queueEntry, const QString& path) override { addNewQufFile(queueEntry, path); }
    void solvikUpdateRead(const updateFileInfoStruct& info, bool isNew) override
    {
        addNewVrcUpdateInfo(info, isNew);
    }
    void solvikConfigurationRead(const configurationFileInfoStruct& info, bool isNew) override
    {
        addNewVrcConfigurationInfo(info, isNew);
    }
    void updateConflict(const QList<updateFileInfoStruct>& pair) override { displayFileConflictWindow(pair); }
    void jobCollectionCopied(const qmfFileInfoStruct& info) override { addNewQmfFileDone(info); }
    void licenceAdded() override { updateLicFileLabel(); }
    void shapeSetAdded(const QFileInfo& shpFile, bool isDoseModulation) override;
    void refreshFreeSpace() override;
    // The stick's writers, and the adds of each kind of file.
    copyQueue* copies = nullptr;
    fileAdding* adding = nullptr;
    // Moves the content by the drop zone's slide step.
    void slideContent(int step);

    // Deletion (usbManagerWidgetDeletion.cpp): what it lends of the window, and its steps.
    QRect managerGeometry() const override;
    void showDeleteQuestion(deleteFileDialog* dialog) override;
    fileDeletion* deletion = nullptr;

    // The update conflict (usbManagerWidgetConflict.cpp): what it lends of the window, and its steps.
    void showConflictQuestion(fileConflictDialog* dialog) override;
    void refreshActionButtons() override;
    void countStickWriter(QObject* worker) override;
    void updateAdded(const updateFileInfoStruct& info, bool isNew) override;
    updateConflictFlow* conflict = nullptr;

    // The rename (usbManagerWidgetRename.cpp): what it lends of the window, and its steps.
    void showRenameQuestion(editConfigurationNameDialog* dialog) override;
    void renameRefused() override;
    void fileVanished(const QString& path) override;
    configurationRename* renamer = nullptr;

    // Eject and leave (usbManagerWidgetEject.cpp).
protected:
    // A close request asks whether to eject; the window closes only when the manager leaves.
    void closeEvent(QCloseEvent* event) override;

private:
    void leaveManager();
    // Runs the eject tool on the stick; its end, or its failure to start, ends the eject.
    void startEjectTool();
    // What the eject lends of the window.
    ejectUsbDialog* openEjectQuestion() override;
    void stopStickReaders() override;
    QObject* takeStickWatcher() override;
    bool stickBusy() const override;
    void showEjectWait() override;
    void closeWindow() override;
    void returnToSelection() override;
    // The eject's state and steps.
    ejectFlow* eject = nullptr;

    // The upload (usbManagerWidgetUpload.cpp).
    ftpFileTransfertDialog* openUploadDialog(const qmfFileInfoStruct& record, int row) override;
    void watchStickFile(const QString& path) override;
    void unwatchStickFile(const QString& path) override;
    void renamingOnStick() override;
    // The upload's state and steps.
    uploadFlow* upload = nullptr;

    void makeStickLayout();
    void createUsbFileView();
    void applyDropShadow(QWidget* widget);
    // The drop zone follows drags over every child that forwards them.
    template <typename Sender> void forwardDrags(Sender* sender);
    void selectRow(int tabIndex, int index);

    void listQcfFile() { quorix->listQcfFile(); }
    void listQufFile() { quorix->listQufFile(); }
    // What the two Solvik slots do for a row, without the caption: a listing refreshes the
    // captions once for many rows.
    void appendVrcConfiguration(const configurationFileInfoStruct& info, bool isNew);
    void appendVrcUpdate(const updateFileInfoStruct& info, bool isNew);

    // The listing (usbManagerWidgetListing.cpp): its captions and new-file dots are those of the
    // Quorix rows' host; the licence label is its own.
    void showLicenceText(const QString& text) override;
    stickListing* listing = nullptr;

    void startNewArchive(const QString& archivePath, bool isPackage)
    {
        quorix->startNewArchive(archivePath, isPackage);
    }
    // What the Quorix rows lend of the window (usbManagerWidgetArchives.cpp).
    void addConfigurationRow(const configurationFileInfoStruct& info, bool isNew) override
    {
        addConfigurationInfoLine(info, isNew);
    }
    void addUpdateRow(const updateFileInfoStruct& info, bool isNew) override
    {
        addUpdateInfoLine(info, isNew);
    }
    void refreshCaption(int tab) override { updateTabCaption(tab); }
    void highlightNewFiles(int tab) override { highlightTab(tab); }
    bool watchWhileOnStick(const QString& path) override { return watchedWhileOnStick(path); }
    void copyToStick(std::function<QString(const std::function<bool()>& stopRequested)> copy,
                     std::function<void(const QString& copied)> done) override
    {
        copyOnStick(std::move(copy), std::move(done));
    }
    void queueEntryDone(QObject* queueEntry) override;
    void archiveClaimEnded(const QString& stickPath) override { claimEnded(stickPath); }
    void stickWriteEnded() override { checkStickWritesFinished(); }
    bool watchedWhileOnStick(const QString& archivePath);

    // The watcher's notices, their folder checks and what the checks take up
    // (usbManagerWidgetWatcher.cpp: what they lend of the window).
    void claimEnded(const QString& path) { reactions->claimEnded(path); }
    bool listingUnderWay(const QString& folder) const override;
    void queueRow(std::function<void()> row) override;
    void appendConfigurationRow(const configurationFileInfoStruct& info, bool isNew) override;
    void appendUpdateRow(const updateFileInfoStruct& info, bool isNew) override;
    void takeUpArchive(const QString& path, bool isPackage) override;
    bool archiveInChain(const QString& stickPath) const override;
    void tabRowsGone(int tab) override { updateTabCaption(tab); }
    void rowsGone() override { updateActionButtons(); }
    void licencesGone() override { updateLicFileLabel(); }
    void watchedFilesChanged() override;
    watcherReactions* reactions = nullptr;

    XML_Thread xmlData;
    static constexpr int windowWidth = 880;
    static constexpr int windowHeight = 650;
    // The five tabs' records, rows and selections; the lists and indexes by their names.
    fileTabs tabModel;
    const QList<configurationFileInfoStruct>& configurationFileInfoList() const
    {
        return tabModel.configurationTab.records();
    }
    const QList<updateFileInfoStruct>& updateFileInfoList() const { return tabModel.updateTab.records(); }
    const QList<qmfFileInfoStruct>& qmfFileInfoList() const { return tabModel.qmfTab.records(); }
    const QList<QFileInfo>& shpFileInfoList() const { return tabModel.shpTab.records(); }
    const QList<QFileInfo>& localizedSprayingFileInfoList() const
    {
        return tabModel.localizedSprayingTab.records();
    }
    int selectedConfigurationIndex() const { return tabModel.configurationTab.selected(); }
    int selectedUpdateIndex() const { return tabModel.updateTab.selected(); }
    int selectedQmfIndex() const { return tabModel.qmfTab.selected(); }
    int selectedShpIndex() const { return tabModel.shpTab.selected(); }
    int selectedLocalizedSprayingIndex() const { return tabModel.localizedSprayingTab.selected(); }
    // The stick's folders and the one way to write there.
    const stickLayout layout;
    UsbStickWidget* usbStickWidget;
    QFrame* separatorLine;
    QLabel* licFileLabel;
    multiButtonContainer* addDeleteButtonContainer;
    doubleCircleButtonsContainer* renameSendButtonContainer;
    static constexpr const char* labelStyleSheet =
        "font: bold 12px; color: black; background-color: transparent;";
    customTabWidget* tabWidget;
    // The blur and the stacking of the overlay dialogs.
    overlayHost* overlays;
    // The drag-and-drop feedback: the slide and the zone it uncovers.
    dropZone* dropArea;
    QList<fileAddedIndicator*> fileAddedIndicatorList;
    // Single-shot, 0 ms: the stick card's free space, read once after a run of watched files.
    QTimer* freeSpaceRefresh;
    // The Quorix rows with their unpacking chains.
    quorixRows* quorix;
    // What the manager's objects get of the platform.
    const platformServices platform;
};
