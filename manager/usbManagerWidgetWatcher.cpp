// What the stick watcher's reactions lend of the window: the listing's state and rows, the Quorix
// chains, the captions and buttons, the licence label and the stick card's free space.
#include "manager/usbManagerWidget.h"

#include "app/globals.h"
#include "manager/archives/archiveChains.h"
#include "manager/flows/stickListing.h"
#include "manager/rules/timeSlicedQueue.h"

#include <QTimer>

bool usbManagerWidget::listingUnderWay(const QString& folder) const
{
    const QPointer<QObject>& worker =
        folder == configuration_globalPath ? listing->configurationWorker() : listing->updateWorker();
    return worker || !listing->rows()->isEmpty();
}

void usbManagerWidget::queueRow(std::function<void()> row)
{
    listing->rows()->post(std::move(row));
}

void usbManagerWidget::appendConfigurationRow(const configurationFileInfoStruct& info, bool isNew)
{
    appendVrcConfiguration(info, isNew);
}

void usbManagerWidget::appendUpdateRow(const updateFileInfoStruct& info, bool isNew)
{
    appendVrcUpdate(info, isNew);
}

void usbManagerWidget::takeUpArchive(const QString& path, bool isPackage)
{
    startNewArchive(path, isPackage);
}

bool usbManagerWidget::archiveInChain(const QString& stickPath) const
{
    return quorix->chains().isRunning(stickPath);
}

void usbManagerWidget::watchedFilesChanged()
{
    // Read once for all the files that one turn of the event loop adds.
    freeSpaceRefresh->start();
}

bool usbManagerWidget::watchedWhileOnStick(const QString& archivePath)
{
    return reactions->watchedWhileOnStick(archivePath);
}
