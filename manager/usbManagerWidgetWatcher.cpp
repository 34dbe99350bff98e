// The stick watcher: files and folders that change while the manager is open.
#include "manager/usbManagerWidget.h"

#include "platform/stickWatcher.h"

#include <QDebug>
#include <QTimer>

void usbManagerWidget::addFileToSystemWatcher(const QString& path)
{
    qDebug() << " \n usbManagerWidget::addFileToSystemWatcher() | path :" << path;
    systemWatcher->addPath(path);
    // The count only: the whole list on every call grows with the square of the files.
    qDebug() << " Files watched : " << systemWatcher->fileCount();
    // Read once for all the files that one turn of the event loop adds.
    freeSpaceRefresh->start();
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
