/*
 * Opens the manager over a stick root and reads its state for screen tests. idle finds the
 * manager's row queue, archive chains, worker queue and folder-change timer by their object names,
 * and counts the live file workers. The row helpers read the texts of a customListView, one list
 * of cells per row.
 */
#include "support/managerTesting.h"

#include "drives/usbDriveInfoStruct.h"
#include "manager/archives/archiveChains.h"
#include "manager/rules/timeSlicedQueue.h"
#include "manager/rules/workerQueue.h"
#include "manager/usbManagerWidget.h"
#include "widgets/configurationLineItem.h"
#include "widgets/customListView.h"
#include "workers/fileWorkerThread.h"

#include <QTimer>

namespace managerTesting {

std::unique_ptr<usbManagerWidget> open(const QString& root)
{
    // The global is set before the widget is built and is left set afterwards; managerStickFixture
    // clears it when it goes.
    selectedUsbDrivePath = root;
    auto manager = std::make_unique<usbManagerWidget>(nullptr);
    manager->show();
    return manager;
}

bool idle(usbManagerWidget* manager)
{
    return fileWorkerThread::liveCount() == 0 &&
           manager->findChild<timeSlicedQueue*>(QStringLiteral("listingRows"))->isEmpty() &&
           manager->findChild<archiveChains*>(QStringLiteral("quorixChains"))->count() == 0 &&
           manager->findChild<workerQueue*>(QStringLiteral("newFileWorkers"))->waiting() == 0 &&
           !manager->findChild<QTimer*>(QStringLiteral("directoryChangeTimer"))->isActive();
}

QStringList sortedRows(const customListView* table)
{
    QStringList rows;
    for (const QStringList& row : table->getAllLineTexts())
        rows << row.join(QLatin1Char('|'));
    rows.sort();
    return rows;
}

QStringList newRowNames(const customListView* table, int column)
{
    QStringList names;
    const QList<QStringList> rows = table->getAllLineTexts();
    // Row i of getAllLineTexts is taken to be lineItem(i); a row shorter than the column yields an
    // empty name through value().
    for (int i = 0; i < rows.size(); ++i)
        if (table->lineItem(i)->isNewRow())
            names << rows.at(i).value(column);
    names.sort();
    return names;
}

} // namespace managerTesting
