#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class usbManagerWidget;
class customListView;

// The manager as its screen tests open and wait for it.
namespace managerTesting {

// A manager over the stick at root (selectedUsbDrivePath), shown.
std::unique_ptr<usbManagerWidget> open(const QString& root);

// Nothing of the manager's is at work any more: the listing workers and the rows they queued, the
// archive chains, the folder checks' workers and a pending check.
bool idle(usbManagerWidget* manager);

// Each row's cells joined by "|", sorted.
QStringList sortedRows(const customListView* table);
// The rows drawn as new, by their second cell (the file name), sorted.
QStringList newRowNames(const customListView* table, int column = 1);

} // namespace managerTesting
