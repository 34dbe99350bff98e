/*
 * Builds the manager window over the selected stick and wires its parts together. The constructor
 * creates the topic objects, makes the stick's folders and clears leftover copies before the
 * watcher reactions and listings are created, then builds the five tables and fills each one from
 * the stick. A table's selection change goes through selectRow into the shared tab model, and
 * updateActionButtons then sets the add/delete state and shows the edit button, the send button or
 * neither. Drags over children and over the window go to the drop zone, whose slide step moves the
 * content. A close is accepted only when the eject flow allows it.
 */
#include "manager/usbManagerWidget.h"

#include "app/globals.h"
#include "app/logCategories.h"
#include "drives/UsbStickWidget.h"
#include "drives/usbDriveInfoStruct.h"
#include "manager/customTabWidget.h"
#include "manager/dialogs/overlayDialog.h"
#include "manager/rules/stickListingRules.h"
#include "widgets/customListView.h"
#include "widgets/doubleCircleButtonsContainer.h"
#include "widgets/graphicsMultiButton.h"
#include "widgets/multiButtonContainer.h"
#include "workers/fileInfoMetaTypes.h"

#include <QCloseEvent>
#include <QDropEvent>
#include <QFrame>
#include <QGraphicsBlurEffect>
#include <QLabel>
#include <QPainter>
#include <QTimer>

// Delegates with the platform's system services.
usbManagerWidget::usbManagerWidget(QWidget* parent) : usbManagerWidget(platformServices::system(), parent) {}

// layout is built from selectedUsbDrivePath as it stands at construction; root below copies that
// same value.
usbManagerWidget::usbManagerWidget(const platformServices& services, QWidget* parent)
    : QWidget(parent), layout(selectedUsbDrivePath), overlays(new overlayHost(this)), platform(services)
{
    const QString root = selectedUsbDrivePath;
    qCDebug(lcManager) << " \n usbManagerWidget CONSTRUCTOR";
    qCDebug(lcManager) << " selected USB drive Path :" << root;

    setWindowTitle(QStringLiteral("Tillvane USB Manager"));

    // An overlay's end is re-emitted as forceHoverLeave, which both button containers connect to
    // below, so their hover state is cleared.
    connect(overlays, &overlayHost::overlayGone, this, &usbManagerWidget::forceHoverLeave);

    setWindowFlags(windowFlags() | Qt::MSWindowsFixedSizeDialogHint);
    // An accepted close deletes the window, which runs the destructor.
    setAttribute(Qt::WA_DeleteOnClose);
    setAcceptDrops(true);
    dropArea = new dropZone(this, xmlData.getUIText(QStringLiteral("Commun/dropMessage")));
    connect(dropArea, &dropZone::slid, this, &usbManagerWidget::slideContent);
    setAutoFillBackground(true);

    setFixedSize(windowWidth, windowHeight);
    // Centres the fixed 880×650 window: on a 1920-wide screen x is (1920 − 880) / 2 = 520.
    setGeometry((screenWidth - windowWidth) / 2, (screenHeight - windowHeight) / 2, windowWidth,
                windowHeight);

    registerFileInfoMetaTypes();

    separatorLine = new QFrame(this);
    separatorLine->setLineWidth(15);
    separatorLine->setFrameShape(QFrame::HLine);
    separatorLine->setGeometry(0, 75, windowWidth, 5);
    auto* separatorBlur = new QGraphicsBlurEffect();
    separatorBlur->setBlurRadius(15);
    separatorLine->setGraphicsEffect(separatorBlur); // the line owns its effect from here on

    // Order matters: copies must exist before fileAdding, which takes it by reference. Its
    // writesFinished is re-emitted as stickWritesFinished, which reaches the eject flow's
    // stickWritesEnded.
    eject = new ejectFlow(hosts, platform, this);
    connect(this, &usbManagerWidget::stickWritesFinished, eject, &ejectFlow::stickWritesEnded);
    upload = new uploadFlow(tabModel.qmfTab, layout.stickFiles, hosts, this);
    copies = new copyQueue(layout.root, hosts, this);
    connect(copies, &copyQueue::writesFinished, this, &usbManagerWidget::stickWritesFinished);
    adding = new fileAdding(tabModel, layout, *copies, hosts, this);

    usbStickWidget = new UsbStickWidget(0, 0, platform.volumes, this);
    connect(usbStickWidget, &UsbStickWidget::ejectUsbDeviceAndLeave, this,
            &usbManagerWidget::prepareEjectAndLeave);
    forwardDrags(usbStickWidget);
    // Single-shot with a 0 ms interval: restarting it while a timeout is still pending leaves one
    // timeout, so free space is read once per burst.
    freeSpaceRefresh = new QTimer(this);
    freeSpaceRefresh->setSingleShot(true);
    freeSpaceRefresh->setInterval(0);
    connect(freeSpaceRefresh, &QTimer::timeout, usbStickWidget, &UsbStickWidget::updateFreeSpace);

    // State 0 is delete and state 1 is add, matching updateActionButtons. The 80×80 rect sits in
    // the bottom-right corner at (800, 570).
    addDeleteButtonContainer =
        new multiButtonContainer(QStringList{xmlData.getUIText(QStringLiteral("Buttons/delete")),
                                             xmlData.getUIText(QStringLiteral("Buttons/add"))},
                                 QRect(windowWidth - 80, windowHeight - 80, 80, 80), this);
    connect(addDeleteButtonContainer, &multiButtonContainer::released_State1, this,
            &usbManagerWidget::displaySelectFileDialog);
    connect(addDeleteButtonContainer, &multiButtonContainer::released_State0, this,
            &usbManagerWidget::deleteButtonPressed);
    forwardDrags(addDeleteButtonContainer);
    connect(this, &usbManagerWidget::forceHoverLeave, addDeleteButtonContainer,
            &multiButtonContainer::forceHoverLeave);

    // Placed just left of the add/delete button at x = 880 − 165 = 715; its first button edits a
    // configuration name and its second sends a job collection.
    renameSendButtonContainer = new doubleCircleButtonsContainer(
        QStringLiteral(":/images/editIcon.png"), QStringLiteral(":/images/sendQmf.png"), QColor(255, 120, 50),
        QColor(144, 101, 250), xmlData.getUIText(QStringLiteral("Buttons/rename")),
        xmlData.getUIText(QStringLiteral("Buttons/transfertQmf")),
        QRect(windowWidth - 165, windowHeight - 80, 80, 80), this);
    connect(renameSendButtonContainer, &doubleCircleButtonsContainer::button1_released, this,
            &usbManagerWidget::editConfigurationName);
    connect(renameSendButtonContainer, &doubleCircleButtonsContainer::button2_released, this,
            &usbManagerWidget::openTransfertQmfFileWindow);
    forwardDrags(renameSendButtonContainer);
    connect(this, &usbManagerWidget::display_EditButton, renameSendButtonContainer,
            &doubleCircleButtonsContainer::button1ToDisplay);
    connect(this, &usbManagerWidget::display_sendQmfButton, renameSendButtonContainer,
            &doubleCircleButtonsContainer::button2ToDisplay);
    connect(this, &usbManagerWidget::hide_bothButtons, renameSendButtonContainer,
            &doubleCircleButtonsContainer::hideButtons);
    connect(this, &usbManagerWidget::forceHoverLeave, renameSendButtonContainer,
            &doubleCircleButtonsContainer::forceHoverLeave);

    vrcUpdateDirectory_globalPath = root + layout.vrcUpdateDirName;
    doseModulationDirectory_globalPath = root + layout.doseModulationDirName;
    localizedSprayingDirectory_globalPath = root + layout.localizedSprayingDirName;
    // The folders are made and leftovers removed before watcherReactions and the listings are
    // built, so those never see half-written copies.
    layout.makeFolders();
    // What copies cut short by a pulled stick or an ended program left in the layout.
    layout.stickFiles.removeLeftovers(layout.watchedDirectories());
    reactions = new watcherReactions(tabModel, layout, hosts, platform, this);

    quorix = new quorixRows(tabModel, layout, hosts, platform, this);

    listing = new stickListing(tabModel, layout, hosts, this);
    deletion = new fileDeletion(tabModel, layout, hosts, this);
    conflict = new updateConflictFlow(tabModel, layout, hosts, this);
    renamer = new configurationRename(tabModel, layout, platform.volumes, hosts, this);
    // Runs last, since it uses listing and quorix to fill the tables.
    createUsbFileView();
}

usbManagerWidget::~usbManagerWidget()
{
    qCDebug(lcManager) << " \n usbManagerWidget DESTRUCTOR";
    // Open overlays are children: they go while the manager is still whole, since their ends
    // reach its slots.
    qDeleteAll(findChildren<overlayDialog*>(Qt::FindDirectChildrenOnly));
    // Pending stick writes are stopped once the overlays are gone.
    copies->stopWrites();
}

// Sender must declare dropViewEvent, enterViewEvent and leaveViewEvent.
template <typename Sender> void usbManagerWidget::forwardDrags(Sender* sender)
{
    connect(sender, &Sender::dropViewEvent, this, &usbManagerWidget::handleDropData);
    connect(sender, &Sender::enterViewEvent, this, &usbManagerWidget::startDragDropEnterAnim);
    connect(sender, &Sender::leaveViewEvent, this, &usbManagerWidget::startDragDropLeaveAnim);
}

void usbManagerWidget::createUsbFileView()
{
    qCDebug(lcManager) << " \n usbManagerWidget::createUsbFileView()";
    // The tables take 860×470 at (10, 110); the second rect is 700 wide at x = (880 − 700) / 2 −
    // 10 = 80.
    tabsView = new fileTabsView(tabModel, xmlData, QRect(10, 110, windowWidth - 20, windowHeight - 180),
                                QRect((windowWidth - 700) / 2 - 10, 40, 700, 357), this);
    connect(tabsView->tabs(), &QTabWidget::currentChanged, this, &usbManagerWidget::handleTabChanged);

    const QString deviceType = xmlData.getUIText(QStringLiteral("Commun/DeviceType"));
    const QString fileName = xmlData.getUIText(QStringLiteral("Commun/fileName"));
    const QString serialNumber = xmlData.getUIText(QStringLiteral("Commun/SerialNumber"));
    const QString exportDate = xmlData.getUIText(QStringLiteral("Commun/ExportDate"));
    const QString exportState = xmlData.getUIText(QStringLiteral("Commun/exportState"));

    // Each table forwards its selection to its own slot, sends a cancel to
    // handleCancelAllSelection and forwards its drags.
    auto makeTable = [&](int tab, const QStringList& headers, const QList<int>& widths,
                         void (usbManagerWidget::*selectionSlot)(int)) {
        customListView* table = tabsView->addTable(tab, headers, widths);
        connect(table, &customListView::selectionChange, this, selectionSlot);
        connect(table, &customListView::cancelAllSelection, this,
                &usbManagerWidget::handleCancelAllSelection);
        forwardDrags(table);
    };

    makeTable(ConfigurationTab, {deviceType, fileName, serialNumber, exportDate}, {80, 300, 150, 115},
              &usbManagerWidget::handleConfigurationSelectionChanged);
    listing->listVrcConfigurationFile();
    quorix->listQcfFile();
    // The caption is refreshed after both listers have run, so its count covers the VRC and the
    // Quorix rows.
    updateTabCaption(ConfigurationTab);

    makeTable(UpdateTab, {deviceType, QStringLiteral("Version")}, {320, 320},
              &usbManagerWidget::handleUpdateSelectionChanged);
    listing->listVrcUpdateFile();
    quorix->listQufFile();
    updateTabCaption(UpdateTab);

    makeTable(QmfTab, {serialNumber, exportDate, exportState}, {150, 250, 80},
              &usbManagerWidget::handleQmfSelectionChanged);
    listing->listQmfFiles();
    updateTabCaption(QmfTab);

    makeTable(ShpTab, {fileName, exportDate}, {400, 250}, &usbManagerWidget::handleShpSelectionChanged);
    listing->listDoseModulationFiles();
    updateTabCaption(ShpTab);

    makeTable(LocalizedSprayingTab, {fileName, exportDate}, {400, 250},
              &usbManagerWidget::handleLocalizedSprayingSelectionChanged);
    listing->listLocalizedSprayingFiles();
    updateTabCaption(LocalizedSprayingTab);

    // Cleared so that the list holds only what listLicFiles finds.
    tabModel.licFileInfoList.clear();
    listing->listLicFiles();
}

customListView* usbManagerWidget::listView(int tabIndex) const
{
    const fileTabRows* rows = tabModel.rows(tabIndex);
    // A tab index without rows gives nullptr.
    return rows ? rows->table() : nullptr;
}

void usbManagerWidget::updateTabCaption(int tabIndex)
{
    // tabsView is null until createUsbFileView runs; caption updates made before then are dropped.
    if (tabsView)
        tabsView->refreshCaption(tabIndex);
}

void usbManagerWidget::highlightTab(int tabIndex)
{
    qCDebug(lcManager) << " \n usbManagerWidget::highlightTab() | tabIndex :" << tabIndex;
    if (tabsView)
        tabsView->highlight(tabIndex);
}

void usbManagerWidget::handleTabChanged(int index)
{
    // Switching tabs clears every selection, then removes the new-file dot of the tab now shown.
    handleCancelAllSelection();
    tabsView->removeDot(index);
}

void usbManagerWidget::getQmfInfoFromFileName(qmfFileInfoStruct& info)
{
    stickListingRules::getQmfInfoFromFileName(info);
}

void usbManagerWidget::selectRow(int tabIndex, int index)
{
    tabModel.select(tabIndex, index);
    updateActionButtons();
}

void usbManagerWidget::handleCancelAllSelection()
{
    tabModel.clearSelections();
    updateActionButtons();
}

void usbManagerWidget::updateActionButtons()
{
    // Any selection turns the container to delete (0), and none turns it to add (1). A
    // configuration selection takes the edit button ahead of a job collection selection.
    addDeleteButtonContainer->multiButton->setState(tabModel.anySelected() ? 0 : 1);
    if (tabModel.configurationTab.selected() != -1)
        Q_EMIT display_EditButton();
    else if (tabModel.qmfTab.selected() != -1)
        Q_EMIT display_sendQmfButton();
    else
        Q_EMIT hide_bothButtons();
}

void usbManagerWidget::dropEvent(QDropEvent* event)
{
    // The files are handed to adding before the drop zone ends its animation.
    handleDropData(event->mimeData());
    dropArea->dropped(event);
}

void usbManagerWidget::slideContent(int step)
{
    // Example: a step of 10 moves each part 10 pixels left; a negative step moves them right.
    for (QWidget* content : std::initializer_list<QWidget*>{
             separatorLine, usbStickWidget, tabs(), addDeleteButtonContainer, renameSendButtonContainer})
        content->move(content->x() - step, content->y());
    if (licFileLabel)
        licFileLabel->move(addDeleteButtonContainer->x() - windowWidth + 100, licFileLabel->y());
}

void usbManagerWidget::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    // Only the drop zone is painted here; child widgets paint themselves.
    dropArea->paint(painter);
}

void usbManagerWidget::closeEvent(QCloseEvent* event)
{
    // While the eject flow does not yet allow the close, the event is ignored and the window stays
    // open.
    if (eject->closeRequested())
        event->accept();
    else
        event->ignore();
}
