/*
 * Shows a card for each removable drive and polls the list of drive roots every second, rebuilding
 * only when that list changes. A rebuild submits one reading per possibly removable root to that
 * root's lane, goes through volumeLane::settle, and then builds cards from the readings that have
 * arrived. Readings that arrive later rebuild the cards when they come. Clicking a card copies its
 * drive into the selected-drive globals and emits nextStep if the drive is still present;
 * otherwise the list is rebuilt.
 */
#include "drives/usbDriveSelectWidget.h"

#include "app/globals.h"
#include "app/logCategories.h"
#include "drives/UsbKeyWidgetItem.h"
#include "drives/driveSpace.h"
#include "platform/volumeLane.h"
#include "platform/volumeService.h"

#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QTimer>

usbDriveSelectWidget::usbDriveSelectWidget(QWidget* parent)
    : usbDriveSelectWidget(volumeService::instance(), parent)
{
}

usbDriveSelectWidget::usbDriveSelectWidget(const volumeService& service, QWidget* parent)
    : QWidget(parent), volumes(service), widgetWidth(600), widgetHeight(280), captionLabel(nullptr),
      separatorLine(nullptr),
      captionStyle(QStringLiteral("font: 14px; color: black; background-color: transparent;")),
      versionLabel(nullptr), pollTimer(nullptr)
{
    qCDebug(lcDrives) << " \n usbDriveSelectWidget::usbDriveSelectWidget() | CONSTRUCTOR";
    setWindowTitle(QStringLiteral("Tillvane USB Manager"));
    setWindowFlags(windowFlags() | Qt::MSWindowsFixedSizeDialogHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(widgetWidth, widgetHeight);
    // The window is centred using the screenWidth and screenHeight globals.
    setGeometry((screenWidth - widgetWidth) / 2, (screenHeight - widgetHeight) / 2, widgetWidth,
                widgetHeight);

    versionLabel = new QLabel(softwareVersion, this);
    versionLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    versionLabel->setGeometry(390, 260, 200, 20);
    versionLabel->setStyleSheet(QStringLiteral("font: 9px; color: black; background-color: transparent;"));

    // The cards exist before the window is first shown.
    lastDriveRoots.clear();
    getDriveListUpdate();
    if (!captionLabel) // no root at all: the poll saw no change, yet the caption must be there
        refreshUsbDriveList();

    pollTimer = new QTimer(this);
    connect(pollTimer, &QTimer::timeout, this, &usbDriveSelectWidget::getDriveListUpdate);
    pollTimer->start(1000);
}

usbDriveSelectWidget::~usbDriveSelectWidget()
{
    qCDebug(lcDrives) << " \n usbDriveSelectWidget::~usbDriveSelectWidget() | DESTRUCTOR";
    pollTimer->stop();
    delete pollTimer;
    pollTimer = nullptr;
}

QString usbDriveSelectWidget::captionText() const
{
    return captionLabel ? captionLabel->text() : QString();
}

// Only a change in the list of roots rebuilds: reading labels and space is left to the rebuild.
void usbDriveSelectWidget::getDriveListUpdate()
{
    const QStringList roots = volumes.driveRoots();
    // The comparison is order-sensitive, so a reordered list also causes a rebuild.
    if (roots == lastDriveRoots)
        return;
    lastDriveRoots = roots;
    refreshUsbDriveList();
}

void usbDriveSelectWidget::refreshUsbDriveList()
{
    qCDebug(lcDrives) << " \n usbDriveSelectWidget::refreshUsbDriveList()";
    // Only what the list's text names as a possible stick is read, each on its own lane, all at once.
    readings.clear();
    for (const QString& root : std::as_const(lastDriveRoots)) {
        // Roots whose name rules out a stick get no reading and no card.
        if (!volumes.mayBeRemovable(root))
            continue;
        volumeLane::of(root)->submit(
            this, [&service = volumes, root] { return readDrive(service, root); },
            [this, root](const driveReading& reading) {
                // A late reading for a root that has since left the list is stored but draws
                // nothing.
                readings.insert(root, reading);
                // A drive that answers late gets its card then.
                if (!readingDrives && reading.removable && lastDriveRoots.contains(root))
                    showDrives();
            });
    }
    // While readingDrives is set, arriving readings are only stored. showDrives then runs once for
    // all of them.
    readingDrives = true;
    volumeLane::settle();
    readingDrives = false;
    showDrives();
}

usbDriveSelectWidget::driveReading usbDriveSelectWidget::readDrive(const volumeService& service,
                                                                   const QString& root)
{
    driveReading reading;
    // Runs on the lane. A drive that is not removable is returned with only that flag read.
    reading.removable = service.driveType(root) == volumeService::RemovableDrive;
    if (!reading.removable)
        return reading;
    reading.label = service.labelOf(root);
    // Drive roots end in "/", so this looks for a sprayer folder directly at the root.
    reading.hasSprayerFolder = QDir(root + QStringLiteral("sprayer")).exists();
    // Space is empty when it cannot be read; the card then shows 0 MB and no gauge.
    reading.space = driveSpace::readSpace(service, root);
    return reading;
}

void usbDriveSelectWidget::showDrives()
{
    // A card may be delivering the click that led here: it goes once its event is done.
    for (UsbKeyWidgetItem* card : std::as_const(usbKeyItems)) {
        card->hide();
        card->deleteLater();
    }
    // Both lists are cleared before rebuilding, so card indexes match positions in usbDrives.
    usbKeyItems.clear();
    usbDrives.clear();

    for (const QString& root : std::as_const(lastDriveRoots)) {
        const auto reading = readings.constFind(root);
        // A possible stick whose reading has not come yet is only logged, and it gets no card
        // until it answers.
        if (reading == readings.constEnd()) {
            if (volumes.mayBeRemovable(root))
                qCDebug(lcDrives) << " \n usbDriveSelectWidget::showDrives() | not answering :" << root;
            continue;
        }
        if (!reading->removable)
            continue;
        usbDriveInfoStruct drive;
        drive.drivePath = root;
        if (reading->label) {
            drive.driveName = reading->label->trimmed();
        } else {
            qCDebug(lcDrives) << " \n usbDriveSelectWidget::getDriveName() | no label for :" << root;
        }
        // A missing or blank label falls back to the catalogue's removable-disk text.
        if (drive.driveName.isEmpty())
            drive.driveName = xmlReader.getUIText(QStringLiteral("Commun/RemovableDisk"));
        drive.hasSprayerFolder = reading->hasSprayerFolder;
        if (reading->space) {
            drive.totalDriveSpace_MB = reading->space->totalDriveSpace_MB;
            drive.availableSpace_MB = reading->space->availableSpace_MB;
        }
        qCDebug(lcDrives) << " \n usbDriveSelectWidget::refreshUsbDriveList() | drive :" << drive.drivePath
                          << "| name :" << drive.driveName << "| total MB :" << drive.totalDriveSpace_MB
                          << "| free MB :" << drive.availableSpace_MB
                          << "| sprayer :" << drive.hasSprayerFolder;
        usbDrives.append(drive);
    }
    addUsbKeyItemUI();
}

QString usbDriveSelectWidget::getDriveName(QString& tdrive)
{
    QString label;
    // Reads the label directly rather than through a lane, with the same fallback text.
    if (!volumes.volumeLabel(tdrive, label)) {
        qCDebug(lcDrives) << " \n usbDriveSelectWidget::getDriveName() | no label for :" << tdrive;
        return xmlReader.getUIText(QStringLiteral("Commun/RemovableDisk"));
    }
    return label.trimmed();
}

bool usbDriveSelectWidget::getFreeTotalSpace(QString sDirPath, int& TotalDriveSpace_MB,
                                             int& AvailableSpace_MB)
{
    // Passes straight through to driveSpace with this screen's volume service.
    return driveSpace::readFreeTotalSpace(volumes, sDirPath, TotalDriveSpace_MB, AvailableSpace_MB);
}

void usbDriveSelectWidget::addUsbKeyItemUI()
{
    // The separator and caption are made once and kept across rebuilds; only the caption text
    // changes.
    if (!separatorLine) {
        separatorLine = new QFrame(this);
        separatorLine->setFrameShape(QFrame::HLine);
        separatorLine->setGeometry(20, 32, widgetWidth - 40, 20);
        separatorLine->show();
    }

    const QString caption =
        xmlReader.getUIText(usbDrives.isEmpty() ? QStringLiteral("Dialogs/noUsbDrive")
                                                : QStringLiteral("Dialogs/selectUsbDrive"));
    if (!captionLabel) {
        captionLabel = new QLabel(this);
        captionLabel->setGeometry(20, 15, widgetWidth - 20, 20);
        captionLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        captionLabel->setStyleSheet(captionStyle);
        captionLabel->show();
    }
    captionLabel->setText(caption);

    // One card centred, else two columns 300 px apart and rows 65 px apart.
    int x = usbDrives.size() == 1 ? 175 : 25;
    int y = usbDrives.size() >= 3 ? 60 : 90;
    for (int i = 0; i < usbDrives.size(); ++i) {
        auto* card = new UsbKeyWidgetItem(usbDrives.at(i), i, x, y, volumes, this);
        connect(card, &UsbKeyWidgetItem::released, this, &usbDriveSelectWidget::currentUsbDriveIndexChanged);
        card->show();
        usbKeyItems.append(card);
        // Even indexes move right by 300; odd ones start a new row 65 px lower at x 25.
        if (i % 2 == 0) {
            x += 300;
        } else {
            y += 65;
            x = 25;
        }
    }
}

void usbDriveSelectWidget::currentUsbDriveIndexChanged(int newDriveIndex)
{
    // Indexes outside usbDrives are ignored.
    if (newDriveIndex < 0 || newDriveIndex >= usbDrives.size())
        return;
    const usbDriveInfoStruct& drive = usbDrives.at(newDriveIndex);
    selectedUsbDrivePath = drive.drivePath;
    selectedUsbDriveName = drive.driveName;
    selectedUsbDriveTotalSpace_MB = drive.totalDriveSpace_MB;
    selectedUsbDriveAvailableSpace_MB = drive.availableSpace_MB;
    selectedUsbDriveHasSprayerFolder = drive.hasSprayerFolder;
    qCDebug(lcDrives) << " \n usbDriveSelectWidget::currentUsbDriveIndexChanged() | drive :"
                      << selectedUsbDrivePath;

    // Presence is checked against a fresh list of roots, not the last poll.
    if (volumes.driveRoots().contains(selectedUsbDrivePath)) {
        Q_EMIT nextStep();
        return;
    }
    // Gone between the last poll and the click.
    qCDebug(lcDrives) << " \n usbDriveSelectWidget::currentUsbDriveIndexChanged() | drive gone :"
                      << selectedUsbDrivePath;
    // The rebuild removes the gone drive's card, and nextStep is not emitted.
    refreshUsbDriveList();
}
