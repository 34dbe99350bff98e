#include "manager/usbManagerWidget.h"

#include "app/globals.h"
#include "app/styleSheetFile.h"
#include "drives/UsbStickWidget.h"
#include "drives/usbDriveInfoStruct.h"
#include "manager/customTabWidget.h"
#include "manager/fileAddedIndicator.h"
#include "widgets/customListView.h"
#include "widgets/doubleCircleButtonsContainer.h"
#include "widgets/graphicsMultiButton.h"
#include "widgets/multiButtonContainer.h"
#include "workers/fileInfoMetaTypes.h"
#include "workers/handleVrcFile_Thread.h"

#include <QDebug>
#include <QFileSystemWatcher>
#include <QFrame>
#include <QGraphicsBlurEffect>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLocale>
#include <QPropertyAnimation>
#include <QTimer>

namespace {
const char* const captionKeys[] = {"Dialogs/configurationFiles", "Dialogs/updateFiles", "Dialogs/qmfFiles",
                                   "Dialogs/shpFiles", "Dialogs/localizedSprayingFiles"};
const QString longDateFormat = QStringLiteral("dddd d MMMM yyyy, hh:mm");

// Day and month names in the system locale; an invalid date shows as an empty cell.
QString longDateText(const QDateTime& dateTime)
{
    return dateTime.isValid() ? QLocale::system().toString(dateTime, longDateFormat) : QString();
}

QString shortDateText(const QDateTime& dateTime)
{
    return dateTime.isValid() ? dateTime.toString(QStringLiteral("dd/MM/yyyy - hh:mm")) : QString();
}

// The time the file system gives as the file's creation; some report none, then the last change.
QDateTime creationTime(const QFileInfo& file)
{
    const QDateTime birth = file.birthTime();
    return birth.isValid() ? birth : file.lastModified();
}

int numberAt(const QString& text, int position, int length)
{
    return text.mid(position, length).toInt(); // no number reads as 0
}
} // namespace

usbManagerWidget::usbManagerWidget(QWidget* parent)
    : QWidget(parent), windowWidth(0), windowHeight(0), posY(0), posYAnimation(nullptr), dragSide(0),
      configurationListView(nullptr), updateListView(nullptr), qmfListView(nullptr), shpListView(nullptr),
      localizedSprayingListView(nullptr), selectedConfigurationIndex(-1), selectedUpdateIndex(-1),
      selectedQmfIndex(-1), selectedShpIndex(-1), selectedLocalizedSprayingIndex(-1), usbStickWidget(nullptr),
      separatorLine(nullptr), separatorBlur(nullptr), licFileLabel(nullptr),
      addDeleteButtonContainer(nullptr), renameSendButtonContainer(nullptr), systemWatcher(nullptr),
      directoryChangeTimer(nullptr), leaveAppAfterEject(false), ejecting(false), ejectDialog(nullptr),
      justRenamed(false), tabWidget(nullptr), managerBlur(nullptr), pendingQufThread(nullptr)
{
    const QString root = selectedUsbDrivePath;
    qDebug() << " \n usbManagerWidget CONSTRUCTOR";
    qDebug() << " selected USB drive Path :" << root;

    setWindowTitle(QStringLiteral("Tillvane USB Manager"));

    posYAnimation = new QPropertyAnimation(this, "posY", this);
    posYAnimation->setDuration(500);
    posYAnimation->setEasingCurve(QEasingCurve::InOutQuint);

    setWindowFlags(windowFlags() | Qt::MSWindowsFixedSizeDialogHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setAcceptDrops(true);
    dropZonePalette = palette();
    setAutoFillBackground(true);
    dropZoneColour = QColor(40, 100, 255, 255);

    windowWidth = 880;
    windowHeight = 650;
    dropZoneRect = QRect(110, 81, 660, 487);
    dropMessageFont.setPointSize(19);
    dropMessage = xmlData.getUIText(QStringLiteral("Commun/dropMessage"));

    setFixedSize(windowWidth, windowHeight);
    setGeometry((screenWidth - windowWidth) / 2, (screenHeight - windowHeight) / 2, windowWidth,
                windowHeight);

    labelStyleSheet = QStringLiteral("font: bold 12px; color: black; background-color: transparent;");

    registerFileInfoMetaTypes();

    vrcUpdateDirName = QStringLiteral("sprayer/version");
    gpsOutDirName = QStringLiteral("sprayer/gps/out");
    restoreDirName = QStringLiteral("sprayer/restore");
    configurationDirName = QStringLiteral("sprayer/");
    doseModulationDirName = QStringLiteral("shape/");
    localizedSprayingDirName = QStringLiteral("localizedSpraying/");
    watchedDirectories = QStringList{root, root + vrcUpdateDirName, root + configurationDirName,
                                     root + doseModulationDirName, root + localizedSprayingDirName};

    separatorLine = new QFrame(this);
    separatorLine->setLineWidth(15);
    separatorLine->setFrameShape(QFrame::HLine);
    separatorLine->setGeometry(0, 75, windowWidth, 5);
    separatorBlur = new QGraphicsBlurEffect();
    separatorBlur->setBlurRadius(15);
    separatorLine->setGraphicsEffect(separatorBlur); // the line owns its effect from here on

    usbStickWidget = new UsbStickWidget(0, 0, this);
    connect(usbStickWidget, &UsbStickWidget::ejectUsbDeviceAndLeave, this,
            &usbManagerWidget::prepareEjectAndLeave);
    connect(usbStickWidget, &UsbStickWidget::dropViewEvent, this, &usbManagerWidget::handleDropData);
    connect(usbStickWidget, &UsbStickWidget::enterViewEvent, this, &usbManagerWidget::startDragDropEnterAnim);
    connect(usbStickWidget, &UsbStickWidget::leaveViewEvent, this, &usbManagerWidget::startDragDropLeaveAnim);

    addDeleteButtonContainer =
        new multiButtonContainer(QStringList{xmlData.getUIText(QStringLiteral("Buttons/delete")),
                                             xmlData.getUIText(QStringLiteral("Buttons/add"))},
                                 QRect(windowWidth - 80, windowHeight - 80, 80, 80), this);
    connect(addDeleteButtonContainer, &multiButtonContainer::released_State1, this,
            &usbManagerWidget::displaySelectFileDialog);
    connect(addDeleteButtonContainer, &multiButtonContainer::released_State0, this,
            &usbManagerWidget::deleteButtonPressed);
    connect(addDeleteButtonContainer, &multiButtonContainer::dropViewEvent, this,
            &usbManagerWidget::handleDropData);
    connect(addDeleteButtonContainer, &multiButtonContainer::enterViewEvent, this,
            &usbManagerWidget::startDragDropEnterAnim);
    connect(addDeleteButtonContainer, &multiButtonContainer::leaveViewEvent, this,
            &usbManagerWidget::startDragDropLeaveAnim);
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
    connect(renameSendButtonContainer, &doubleCircleButtonsContainer::dropViewEvent, this,
            &usbManagerWidget::handleDropData);
    connect(renameSendButtonContainer, &doubleCircleButtonsContainer::enterViewEvent, this,
            &usbManagerWidget::startDragDropEnterAnim);
    connect(renameSendButtonContainer, &doubleCircleButtonsContainer::leaveViewEvent, this,
            &usbManagerWidget::startDragDropLeaveAnim);
    connect(this, &usbManagerWidget::display_EditButton, renameSendButtonContainer,
            &doubleCircleButtonsContainer::button1ToDisplay);
    connect(this, &usbManagerWidget::display_sendQmfButton, renameSendButtonContainer,
            &doubleCircleButtonsContainer::button2ToDisplay);
    connect(this, &usbManagerWidget::hide_bothButtons, renameSendButtonContainer,
            &doubleCircleButtonsContainer::hideButtons);
    connect(this, &usbManagerWidget::forceHoverLeave, renameSendButtonContainer,
            &doubleCircleButtonsContainer::forceHoverLeave);

    vrcUpdateDirectory_globalPath = root + vrcUpdateDirName;
    doseModulationDirectory_globalPath = root + doseModulationDirName;
    localizedSprayingDirectory_globalPath = root + localizedSprayingDirName;
    vrcUpdateDir = QDir(vrcUpdateDirectory_globalPath);
    gpsOutDir = QDir(root + gpsOutDirName);
    restoreDir = QDir(root + restoreDirName);
    configurationDir = QDir(root + configurationDirName);
    rootDir = QDir(root);
    doseModulationDir = QDir(doseModulationDirectory_globalPath);
    localizedSprayingDir = QDir(localizedSprayingDirectory_globalPath);
    for (const QString& name :
         {vrcUpdateDirName, gpsOutDirName, restoreDirName, doseModulationDirName, localizedSprayingDirName}) {
        const QString folder = root + name;
        if (QDir(folder).exists())
            qDebug() << folder << "exists !!";
        else
            QDir().mkpath(folder);
    }

    systemWatcher = new QFileSystemWatcher(watchedDirectories, this);
    directoryChangeTimer = new QTimer(this);
    directoryChangeTimer->setInterval(500);
    connect(systemWatcher, &QFileSystemWatcher::directoryChanged, this,
            &usbManagerWidget::displayDirectoryChange);
    connect(systemWatcher, &QFileSystemWatcher::fileChanged, this, &usbManagerWidget::displayFileChange);
    connect(directoryChangeTimer, &QTimer::timeout, this, &usbManagerWidget::processDirectoryChanged);

    // The archiver and eject tool are copied into the temporary folder here once archives are read.

    createUsbFileView();
}

usbManagerWidget::~usbManagerWidget()
{
    qDebug() << " \n usbManagerWidget DESTRUCTOR";
}

void usbManagerWidget::setPosY(qreal value)
{
    posY = value;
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
    qDebug() << " \n usbManagerWidget::createUsbFileView()";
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
        auto* table = new customListView(headers, widths, tableRect, pages.at(tab));
        connect(table, &customListView::selectionChange, this, selectionSlot);
        connect(table, &customListView::cancelAllSelection, this,
                &usbManagerWidget::handleCancelAllSelection);
        connect(table, &customListView::dropViewEvent, this, &usbManagerWidget::handleDropData);
        connect(table, &customListView::enterViewEvent, this, &usbManagerWidget::startDragDropEnterAnim);
        connect(table, &customListView::leaveViewEvent, this, &usbManagerWidget::startDragDropLeaveAnim);
        applyDropShadow(table);
        table->show();
        return table;
    };

    configurationFileInfoList.clear();
    configurationListView =
        makeTable(ConfigurationTab, {deviceType, fileName, serialNumber, exportDate}, {80, 300, 150, 115},
                  &usbManagerWidget::handleConfigurationSelectionChanged);
    listVrcConfigurationFile();
    listQcfFile();
    updateTabCaption(ConfigurationTab);

    updateFileInfoList.clear();
    updateListView = makeTable(UpdateTab, {deviceType, QStringLiteral("Version")}, {320, 320},
                               &usbManagerWidget::handleUpdateSelectionChanged);
    listVrcUpdateFile();
    listQufFile();
    updateTabCaption(UpdateTab);

    qmfFileInfoList.clear();
    qmfListView = makeTable(QmfTab, {serialNumber, exportDate, exportState}, {150, 250, 80},
                            &usbManagerWidget::handleQmfSelectionChanged);
    listQmfFiles();
    updateTabCaption(QmfTab);

    shpFileInfoList.clear();
    shpListView =
        makeTable(ShpTab, {fileName, exportDate}, {400, 250}, &usbManagerWidget::handleShpSelectionChanged);
    listDoseModulationFiles();
    updateTabCaption(ShpTab);

    localizedSprayingFileInfoList.clear();
    localizedSprayingListView = makeTable(LocalizedSprayingTab, {fileName, exportDate}, {400, 250},
                                          &usbManagerWidget::handleLocalizedSprayingSelectionChanged);
    listLocalizedSprayingFiles();
    updateTabCaption(LocalizedSprayingTab);

    licFileInfoList.clear();
    listLicFiles();
}

QList<customListView*> usbManagerWidget::listViews() const
{
    return {configurationListView, updateListView, qmfListView, shpListView, localizedSprayingListView};
}

customListView* usbManagerWidget::listView(int tabIndex) const
{
    return listViews().value(tabIndex);
}

int usbManagerWidget::selectedIndex(int tabIndex) const
{
    const QList<int> indexes{selectedConfigurationIndex, selectedUpdateIndex, selectedQmfIndex,
                             selectedShpIndex, selectedLocalizedSprayingIndex};
    return indexes.value(tabIndex, -1);
}

int usbManagerWidget::recordCount(int tabIndex) const
{
    switch (tabIndex) {
    case ConfigurationTab:
        return int(configurationFileInfoList.size());
    case UpdateTab:
        return int(updateFileInfoList.size());
    case QmfTab:
        return int(qmfFileInfoList.size());
    case ShpTab:
        return int(shpFileInfoList.size());
    case LocalizedSprayingTab:
        return int(localizedSprayingFileInfoList.size());
    default:
        return 0;
    }
}

QString usbManagerWidget::buildTabCaption(const QString& caption, int count)
{
    QString text = caption;
    text.replace(QLatin1Char('|'), QLatin1Char('\n'));
    text += QLatin1Char('\n');
    text += xmlData.getUIText(count <= 1 ? QStringLiteral("Dialogs/NoneOrOneFile")
                                         : QStringLiteral("Dialogs/MoreThanOneFile"));
    text.replace(QLatin1Char('#'), QString::number(count));
    return text;
}

void usbManagerWidget::updateTabCaption(int tabIndex)
{
    if (tabIndex < 0 || tabIndex >= TabCount || !tabWidget)
        return;
    tabWidget->setTabText(tabIndex,
                          buildTabCaption(xmlData.getUIText(QString::fromLatin1(captionKeys[tabIndex])),
                                          recordCount(tabIndex)));
}

std::array<int*, usbManagerWidget::TabCount> usbManagerWidget::selectionIndexes()
{
    return {&selectedConfigurationIndex, &selectedUpdateIndex, &selectedQmfIndex, &selectedShpIndex,
            &selectedLocalizedSprayingIndex};
}

// One selection over the five tables: a second click on the selected row clears it.
void usbManagerWidget::selectRow(int tabIndex, int index)
{
    const std::array<int*, TabCount> indexes = selectionIndexes();
    int& own = *indexes[size_t(tabIndex)];
    own = own == index ? -1 : index;
    const QList<customListView*> tables = listViews();
    for (int tab = 0; tab < TabCount; ++tab) {
        if (tab == tabIndex || *indexes[size_t(tab)] == -1)
            continue;
        tables.at(tab)->clearSelection();
        *indexes[size_t(tab)] = -1;
    }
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
    const std::array<int*, TabCount> indexes = selectionIndexes();
    const QList<customListView*> tables = listViews();
    for (int tab = 0; tab < TabCount; ++tab) {
        if (*indexes[size_t(tab)] == -1)
            continue;
        tables.at(tab)->clearSelection();
        *indexes[size_t(tab)] = -1;
    }
    updateActionButtons();
}

void usbManagerWidget::updateActionButtons()
{
    const bool anySelected = selectedConfigurationIndex != -1 || selectedUpdateIndex != -1 ||
                             selectedQmfIndex != -1 || selectedShpIndex != -1 ||
                             selectedLocalizedSprayingIndex != -1;
    addDeleteButtonContainer->multiButton->setState(anySelected ? 0 : 1);
    if (selectedConfigurationIndex != -1)
        Q_EMIT display_EditButton();
    else if (selectedQmfIndex != -1)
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
    qDebug() << " \n usbManagerWidget::highlightTab() | tabIndex :" << tabIndex;
    if (tabIndex < 0 || tabIndex >= fileAddedIndicatorList.size())
        return;
    if (fileAddedIndicatorList.at(tabIndex) || tabWidget->currentIndex() == tabIndex)
        return;
    auto* dot = new fileAddedIndicator(tabWidget);
    dot->setGeometry(160 * tabIndex + 147, 2, 10, 10);
    qDebug() << " fileAddedIndicator CONSTRUCTOR | geometry :" << dot->geometry();
    dot->show();
    fileAddedIndicatorList[tabIndex] = dot;
}

void usbManagerWidget::listVrcConfigurationFile()
{
    configuration_globalPath = selectedUsbDrivePath + configurationDirName;
    auto* worker =
        new handleVrcFile_Thread(handleVrcFile_Thread::Mode_ListConfiguration, configuration_globalPath);
    connect(worker, &handleVrcFile_Thread::vrcConfigurationInfo, this,
            &usbManagerWidget::addNewVrcConfigurationInfo);
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
}

void usbManagerWidget::listVrcUpdateFile()
{
    myVrcUpdateDirPath = selectedUsbDrivePath + vrcUpdateDirName;
    auto* worker = new handleVrcFile_Thread(handleVrcFile_Thread::Mode_ListUpdate, myVrcUpdateDirPath);
    connect(worker, &handleVrcFile_Thread::vrcUpdateInfo, this, &usbManagerWidget::addNewVrcUpdateInfo);
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
}

void usbManagerWidget::listQcfFile()
{
    configuration_globalPath = selectedUsbDrivePath + configurationDirName;
}

void usbManagerWidget::listQufFile()
{
    rootDirectory_globalPath = selectedUsbDrivePath;
}

void usbManagerWidget::addNewVrcConfigurationInfo(const configurationFileInfoStruct& info, bool isNew)
{
    addConfigurationInfoLine(info, isNew);
    configurationFileInfoList.append(info);
    addFileToSystemWatcher(QFileInfo(info.configurationFilePath).filePath());
    updateTabCaption(ConfigurationTab);
}

void usbManagerWidget::addNewVrcUpdateInfo(const updateFileInfoStruct& info, bool isNew)
{
    addUpdateInfoLine(info, isNew);
    updateFileInfoList.append(info);
    addFileToSystemWatcher(info.filePath);
    updateTabCaption(UpdateTab);
    if (isNew)
        highlightTab(UpdateTab);
}

void usbManagerWidget::addNewQmfFileDone(const qmfFileInfoStruct& info)
{
    qmfFileInfoList.append(info);
    addQmfInfoLine(info, true);
    addFileToSystemWatcher(info.filePath);
    updateTabCaption(QmfTab);
    highlightTab(QmfTab);
}

void usbManagerWidget::getQmfInfoFromFileName(qmfFileInfoStruct& info)
{
    QString name = info.fileName;
    name.remove(QStringLiteral("TRANSFERED_"));
    name.remove(QStringLiteral(".qmf"));
    name.remove(QStringLiteral("filesCollection_"));
    const QStringList parts = name.split(QLatin1Char('_'));
    if (parts.size() < 3)
        return;
    info.serialNumber = parts.at(0);
    const QString& date = parts.at(1);
    const QString& time = parts.at(2);
    const QDate day(numberAt(date, 4, 4), numberAt(date, 2, 2), numberAt(date, 0, 2));
    const QTime clock(numberAt(time, 0, 2), numberAt(time, 2, 2), 0);
    // An impossible time must not pass as midnight: the whole date is then invalid.
    info.exportDate = day.isValid() && clock.isValid() ? QDateTime(day, clock, Qt::LocalTime) : QDateTime();
}

void usbManagerWidget::listQmfFiles()
{
    const QFileInfoList entries =
        QDir(rootDirectory_globalPath)
            .entryInfoList({QStringLiteral("*.qmf")},
                           QDir::Files | QDir::Dirs | QDir::Drives | QDir::NoSymLinks | QDir::NoDotAndDotDot,
                           QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        qmfFileInfoStruct info;
        info.fileName = entry.fileName();
        info.serialNumber = QStringLiteral("NULL");
        info.filePath = entry.filePath();
        getQmfInfoFromFileName(info);
        if (entry.fileName().contains(QStringLiteral("TRANSFERED_"))) {
            info.fileName.remove(QStringLiteral("TRANSFERED_"));
            info.exportState = xmlData.getUIText(QStringLiteral("Commun/Yes"));
        } else {
            info.exportState = xmlData.getUIText(QStringLiteral("Commun/No"));
        }
        if (info.serialNumber == QLatin1String("NULL"))
            continue;
        qmfFileInfoList.append(info);
        addQmfInfoLine(info, false);
        addFileToSystemWatcher(info.filePath);
    }
}

QList<QFileInfo> usbManagerWidget::completeShapeSets(const QString& folder, QDir::Filters filters)
{
    QList<QFileInfo> sets;
    const QFileInfoList entries =
        QDir(folder).entryInfoList({QStringLiteral("*.shp")}, filters, QDir::Unsorted);
    for (const QFileInfo& shp : entries) {
        const QString path = shp.absoluteFilePath();
        QString shx = path;
        QString dbf = path;
        shx.replace(QStringLiteral(".shp"), QStringLiteral(".shx"));
        dbf.replace(QStringLiteral(".shp"), QStringLiteral(".dbf"));
        if (QFileInfo::exists(shx) && QFileInfo::exists(dbf))
            sets << shp;
    }
    return sets;
}

void usbManagerWidget::listDoseModulationFiles()
{
    qDebug() << " \n usbManagerWidget::listDoseModulationFiles() | doseModulationDirectory_globalPath :"
             << doseModulationDirectory_globalPath;
    const QList<QFileInfo> sets = completeShapeSets(doseModulationDirectory_globalPath,
                                                    QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    for (const QFileInfo& shp : sets) {
        shpFileInfoList.append(shp);
        addDoseModulationInfoLine(shp, false);
        addFileToSystemWatcher(shp.absoluteFilePath());
    }
}

void usbManagerWidget::listLocalizedSprayingFiles()
{
    const QList<QFileInfo> sets =
        completeShapeSets(localizedSprayingDirectory_globalPath,
                          QDir::Files | QDir::Dirs | QDir::Drives | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    for (const QFileInfo& shp : sets) {
        localizedSprayingFileInfoList.append(shp);
        addLocalizedSprayingInfoLine(shp, false);
        addFileToSystemWatcher(shp.absoluteFilePath());
    }
}

void usbManagerWidget::listLicFiles()
{
    licFileInfoList =
        QDir(rootDirectory_globalPath)
            .entryInfoList({QStringLiteral("*.LIC")},
                           QDir::Files | QDir::Dirs | QDir::Drives | QDir::NoSymLinks | QDir::NoDotAndDotDot,
                           QDir::Unsorted);
    for (const QFileInfo& entry : std::as_const(licFileInfoList))
        addFileToSystemWatcher(entry.filePath());
    updateLicFileLabel();
}

void usbManagerWidget::updateLicFileLabel()
{
    if (licFileInfoList.isEmpty()) {
        delete licFileLabel;
        licFileLabel = nullptr;
        return;
    }
    QString text;
    if (licFileInfoList.size() == 1) {
        text = xmlData.getUIText(QStringLiteral("Dialogs/LicFile"));
    } else {
        text = xmlData.getUIText(QStringLiteral("Dialogs/LicFiles"));
        text.replace(QLatin1Char('#'), QString::number(licFileInfoList.size()));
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

void usbManagerWidget::addConfigurationInfoLine(const configurationFileInfoStruct& info, bool isNew)
{
    configurationListView->addLineItem({info.deviceType, QFileInfo(info.configurationFilePath).fileName(),
                                        info.serialNumber, shortDateText(info.exportDate)},
                                       isNew);
    if (isNew)
        highlightTab(ConfigurationTab);
}

void usbManagerWidget::addUpdateInfoLine(const updateFileInfoStruct& info, bool isNew)
{
    updateListView->addLineItem({info.deviceType, info.fullVersionName}, isNew);
}

void usbManagerWidget::addQmfInfoLine(const qmfFileInfoStruct& info, bool isNew)
{
    qmfListView->addLineItem({info.serialNumber, longDateText(info.exportDate), info.exportState}, isNew);
}

void usbManagerWidget::addDoseModulationInfoLine(const QFileInfo& shpFile, bool isNew)
{
    shpListView->addLineItem({shpFile.fileName(), longDateText(creationTime(shpFile))}, isNew);
}

void usbManagerWidget::addLocalizedSprayingInfoLine(const QFileInfo& shpFile, bool isNew)
{
    localizedSprayingListView->addLineItem({shpFile.fileName(), longDateText(creationTime(shpFile))}, isNew);
}

void usbManagerWidget::addFileToSystemWatcher(const QString& path)
{
    qDebug() << " \n usbManagerWidget::addFileToSystemWatcher() | path :" << path;
    systemWatcher->addPath(path);
    // The count only: the whole list on every call grows with the square of the files.
    qDebug() << " Files watched : " << systemWatcher->files().size();
    usbStickWidget->updateFreeSpace();
}

void usbManagerWidget::startDragDropEnterAnim(int side)
{
    dragSide = side;
}

void usbManagerWidget::startDragDropLeaveAnim() {}

void usbManagerWidget::handleDropData(const QMimeData*) {}

void usbManagerWidget::displaySelectFileDialog() {}

void usbManagerWidget::deleteButtonPressed() {}

void usbManagerWidget::editConfigurationName() {}

void usbManagerWidget::openTransfertQmfFileWindow() {}

void usbManagerWidget::prepareEjectAndLeave(bool leave)
{
    leaveAppAfterEject = leave;
}

void usbManagerWidget::processDirectoryChanged()
{
    directoryChangeTimer->stop();
}

void usbManagerWidget::displayDirectoryChange(const QString& path)
{
    lastChangedDirectory = path;
}

void usbManagerWidget::displayFileChange(const QString&) {}
