#include "manager/usbManagerWidget.h"

#include "app/globals.h"
#include "app/logCategories.h"
#include "app/styleSheetFile.h"
#include "drives/UsbStickWidget.h"
#include "drives/usbDriveInfoStruct.h"
#include "manager/customTabWidget.h"
#include "manager/dialogs/overlayDialog.h"
#include "manager/dialogs/overlayHost.h"
#include "manager/dropZone.h"
#include "manager/fileAddedIndicator.h"
#include "manager/rules/stickListingRules.h"
#include "widgets/customListView.h"
#include "widgets/doubleCircleButtonsContainer.h"
#include "widgets/graphicsMultiButton.h"
#include "widgets/multiButtonContainer.h"
#include "workers/fileInfoMetaTypes.h"

#include <QFrame>
#include <QGraphicsBlurEffect>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QTimer>

namespace {
const char* const captionKeys[] = {"Dialogs/configurationFiles", "Dialogs/updateFiles", "Dialogs/qmfFiles",
                                   "Dialogs/shpFiles", "Dialogs/localizedSprayingFiles"};
} // namespace

usbManagerWidget::usbManagerWidget(QWidget* parent) : usbManagerWidget(platformServices::system(), parent) {}

usbManagerWidget::usbManagerWidget(const platformServices& services, QWidget* parent)
    : QWidget(parent), layout(selectedUsbDrivePath), usbStickWidget(nullptr), separatorLine(nullptr),
      licFileLabel(nullptr), addDeleteButtonContainer(nullptr), renameSendButtonContainer(nullptr),
      tabWidget(nullptr), overlays(new overlayHost(this)), dropArea(nullptr), freeSpaceRefresh(nullptr),
      quorix(nullptr), platform(services)
{
    const QString root = selectedUsbDrivePath;
    qCDebug(lcManager) << " \n usbManagerWidget CONSTRUCTOR";
    qCDebug(lcManager) << " selected USB drive Path :" << root;

    setWindowTitle(QStringLiteral("Tillvane USB Manager"));

    connect(overlays, &overlayHost::overlayGone, this, &usbManagerWidget::forceHoverLeave);

    setWindowFlags(windowFlags() | Qt::MSWindowsFixedSizeDialogHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setAcceptDrops(true);
    dropArea = new dropZone(this, xmlData.getUIText(QStringLiteral("Commun/dropMessage")));
    connect(dropArea, &dropZone::slid, this, &usbManagerWidget::slideContent);
    setAutoFillBackground(true);

    setFixedSize(windowWidth, windowHeight);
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

    eject = new ejectFlow(*this, platform, this);
    connect(this, &usbManagerWidget::stickWritesFinished, eject, &ejectFlow::stickWritesEnded);
    upload = new uploadFlow(tabModel.qmfTab, layout.stickFiles, *this, this);
    copies = new copyQueue(layout.root, *this, this);
    connect(copies, &copyQueue::writesFinished, this, &usbManagerWidget::stickWritesFinished);
    adding = new fileAdding(tabModel, layout, *copies, *this, this);

    usbStickWidget = new UsbStickWidget(0, 0, this);
    connect(usbStickWidget, &UsbStickWidget::ejectUsbDeviceAndLeave, this,
            &usbManagerWidget::prepareEjectAndLeave);
    forwardDrags(usbStickWidget);
    freeSpaceRefresh = new QTimer(this);
    freeSpaceRefresh->setSingleShot(true);
    freeSpaceRefresh->setInterval(0);
    connect(freeSpaceRefresh, &QTimer::timeout, usbStickWidget, &UsbStickWidget::updateFreeSpace);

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
    makeStickLayout();
    // What copies cut short by a pulled stick or an ended program left in the layout.
    layout.stickFiles.removeLeftovers(layout.watchedDirectories());
    reactions = new watcherReactions(tabModel, layout, *this, platform, this);

    quorix = new quorixRows(tabModel, layout, *this, platform, this);

    listing = new stickListing(tabModel, layout, *this, this);
    deletion = new fileDeletion(tabModel, layout, *this, this);
    conflict = new updateConflictFlow(tabModel, layout, *this, this);
    renamer = new configurationRename(tabModel, layout, platform.volumes, *this, this);
    createUsbFileView();
}

usbManagerWidget::~usbManagerWidget()
{
    qCDebug(lcManager) << " \n usbManagerWidget DESTRUCTOR";
    // Open overlays are children: they go while the manager is still whole, since their ends
    // reach its slots.
    qDeleteAll(findChildren<overlayDialog*>(Qt::FindDirectChildrenOnly));
    copies->stopWrites();
}

void usbManagerWidget::makeStickLayout()
{
    layout.makeFolders();
}

template <typename Sender> void usbManagerWidget::forwardDrags(Sender* sender)
{
    connect(sender, &Sender::dropViewEvent, this, &usbManagerWidget::handleDropData);
    connect(sender, &Sender::enterViewEvent, this, &usbManagerWidget::startDragDropEnterAnim);
    connect(sender, &Sender::leaveViewEvent, this, &usbManagerWidget::startDragDropLeaveAnim);
}

void usbManagerWidget::applyDropShadow(QWidget* widget)
{
    auto* shadow = new QGraphicsDropShadowEffect(widget);
    shadow->setOffset(0, 0);
    shadow->setColor(QColor(0, 0, 0, 75));
    shadow->setBlurRadius(50);
    widget->setGraphicsEffect(shadow);
}

void usbManagerWidget::createUsbFileView()
{
    qCDebug(lcManager) << " \n usbManagerWidget::createUsbFileView()";
    const QString tabStyle = readStyleSheet(QStringLiteral(":/css/TabStyle.css"));

    tabWidget = new customTabWidget(this);
    QList<QWidget*> pages;
    for (const char* key : captionKeys) {
        auto* page = new QWidget();
        pages << page;
        tabWidget->addTab(page, xmlData.getUIText(QString::fromLatin1(key))); // the tab widget owns the page
    }
    tabWidget->setGeometry(10, 110, windowWidth - 20, windowHeight - 180);
    tabWidget->setStyleSheet(tabStyle);
    connect(tabWidget, &QTabWidget::currentChanged, this, &usbManagerWidget::handleTabChanged);

    fileAddedIndicatorList = QList<fileAddedIndicator*>(TabCount, nullptr);

    const QString deviceType = xmlData.getUIText(QStringLiteral("Commun/DeviceType"));
    const QString fileName = xmlData.getUIText(QStringLiteral("Commun/fileName"));
    const QString serialNumber = xmlData.getUIText(QStringLiteral("Commun/SerialNumber"));
    const QString exportDate = xmlData.getUIText(QStringLiteral("Commun/ExportDate"));
    const QString exportState = xmlData.getUIText(QStringLiteral("Commun/exportState"));
    const QRect tableRect((windowWidth - 700) / 2 - 10, 40, 700, 357);

    auto makeTable = [&](int tab, const QStringList& headers, const QList<int>& widths,
                         void (usbManagerWidget::*selectionSlot)(int)) {
        // The shadow lies on a still backing under the table: on the table itself, each row that
        // comes or goes would blur the whole table again, which stalls the window in a burst.
        auto* shadowBacking = new QWidget(pages.at(tab));
        shadowBacking->setGeometry(tableRect);
        shadowBacking->setAutoFillBackground(true);
        applyDropShadow(shadowBacking);
        shadowBacking->show();
        auto* table = new customListView(headers, widths, tableRect, pages.at(tab));
        connect(table, &customListView::selectionChange, this, selectionSlot);
        connect(table, &customListView::cancelAllSelection, this,
                &usbManagerWidget::handleCancelAllSelection);
        forwardDrags(table);
        table->show();
        tabModel.rows(tab)->setTable(table);
    };

    makeTable(ConfigurationTab, {deviceType, fileName, serialNumber, exportDate}, {80, 300, 150, 115},
              &usbManagerWidget::handleConfigurationSelectionChanged);
    listing->listVrcConfigurationFile();
    listQcfFile();
    updateTabCaption(ConfigurationTab);

    makeTable(UpdateTab, {deviceType, QStringLiteral("Version")}, {320, 320},
              &usbManagerWidget::handleUpdateSelectionChanged);
    listing->listVrcUpdateFile();
    listQufFile();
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

    tabModel.licFileInfoList.clear();
    listing->listLicFiles();
}

customListView* usbManagerWidget::listView(int tabIndex) const
{
    const fileTabRows* rows = tabModel.rows(tabIndex);
    return rows ? rows->table() : nullptr;
}

int usbManagerWidget::selectedIndex(int tabIndex) const
{
    return tabModel.selected(tabIndex);
}

int usbManagerWidget::recordCount(int tabIndex) const
{
    return tabModel.count(tabIndex);
}

QString usbManagerWidget::buildTabCaption(const QString& caption, int count)
{
    return stickListingRules::buildTabCaption(caption, count,
                                              xmlData.getUIText(QStringLiteral("Dialogs/NoneOrOneFile")),
                                              xmlData.getUIText(QStringLiteral("Dialogs/MoreThanOneFile")));
}

void usbManagerWidget::updateTabCaption(int tabIndex)
{
    if (tabIndex < 0 || tabIndex >= TabCount || !tabWidget)
        return;
    tabWidget->setTabText(tabIndex,
                          buildTabCaption(xmlData.getUIText(QString::fromLatin1(captionKeys[tabIndex])),
                                          recordCount(tabIndex)));
}

void usbManagerWidget::selectRow(int tabIndex, int index)
{
    tabModel.select(tabIndex, index);
    updateActionButtons();
}

void usbManagerWidget::handleConfigurationSelectionChanged(int index)
{
    selectRow(ConfigurationTab, index);
}

void usbManagerWidget::handleUpdateSelectionChanged(int index)
{
    selectRow(UpdateTab, index);
}

void usbManagerWidget::handleQmfSelectionChanged(int index)
{
    selectRow(QmfTab, index);
}

void usbManagerWidget::handleShpSelectionChanged(int index)
{
    selectRow(ShpTab, index);
}

void usbManagerWidget::handleLocalizedSprayingSelectionChanged(int index)
{
    selectRow(LocalizedSprayingTab, index);
}

void usbManagerWidget::handleCancelAllSelection()
{
    tabModel.clearSelections();
    updateActionButtons();
}

void usbManagerWidget::updateActionButtons()
{
    addDeleteButtonContainer->multiButton->setState(tabModel.anySelected() ? 0 : 1);
    if (selectedConfigurationIndex() != -1)
        Q_EMIT display_EditButton();
    else if (selectedQmfIndex() != -1)
        Q_EMIT display_sendQmfButton();
    else
        Q_EMIT hide_bothButtons();
}

void usbManagerWidget::handleTabChanged(int index)
{
    handleCancelAllSelection();
    if (index < 0 || index >= fileAddedIndicatorList.size())
        return;
    if (fileAddedIndicator* dot = fileAddedIndicatorList.at(index)) {
        delete dot;
        fileAddedIndicatorList[index] = nullptr;
    }
}

void usbManagerWidget::highlightTab(int tabIndex)
{
    qCDebug(lcManager) << " \n usbManagerWidget::highlightTab() | tabIndex :" << tabIndex;
    if (tabIndex < 0 || tabIndex >= fileAddedIndicatorList.size())
        return;
    if (fileAddedIndicatorList.at(tabIndex) || tabWidget->currentIndex() == tabIndex)
        return;
    auto* dot = new fileAddedIndicator(tabWidget);
    dot->setGeometry(160 * tabIndex + 147, 2, 10, 10);
    qCDebug(lcManager) << " fileAddedIndicator CONSTRUCTOR | geometry :" << dot->geometry();
    dot->show();
    fileAddedIndicatorList[tabIndex] = dot;
}
