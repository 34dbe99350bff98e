/*
 * Sets up the manager's per-tab objects over a stick without its window: it saves the stick
 * globals, points them at this stick's root and gives each tab a real table. The constructor saves
 * the globals in stickGlobals' order and the destructor takes them back in that same order, so
 * that array's order is what pairs each saved value with its global. At first only three folder
 * globals are set and the rest are emptied; setListedFolders fills those in as a whole listing
 * would.
 */
#include "support/objectStickFixture.h"

#include "app/globals.h"
#include "drives/usbDriveInfoStruct.h"
#include "manager/rules/stickListingRules.h"
#include "widgets/customListView.h"

namespace {
// The stick's paths that the program keeps in globals.
QString* const stickGlobals[] = {&selectedUsbDrivePath,
                                 &rootDirectory_globalPath,
                                 &configuration_globalPath,
                                 &vrcUpdateDirectory_globalPath,
                                 &myVrcUpdateDirPath,
                                 &doseModulationDirectory_globalPath,
                                 &localizedSprayingDirectory_globalPath};

// Each tab's table as the window lays it out.
void addTable(fileTabRows* rows, const QStringList& headers, const QList<int>& widths, QWidget* parent)
{
    // Each table is parented to tableParent, so it is deleted along with that widget.
    rows->setTable(new customListView(headers, widths, QRect(0, 40, 700, 357), parent));
}
} // namespace

// The stickFixture base is built before the members, so root() is already valid when layout is
// made from it.
objectStickFixture::objectStickFixture() : layout(root())
{
    for (const QString* global : stickGlobals)
        savedGlobals << *global;
    selectedUsbDrivePath = root();
    vrcUpdateDirectory_globalPath = root() + layout.vrcUpdateDirName;
    doseModulationDirectory_globalPath = root() + layout.doseModulationDirName;
    localizedSprayingDirectory_globalPath = root() + layout.localizedSprayingDirName;
    rootDirectory_globalPath.clear();
    configuration_globalPath.clear();
    myVrcUpdateDirPath.clear();

    addTable(tabs.rows(fileTabs::ConfigurationTab), {"Type", "Name", "Serial", "Date"}, {80, 300, 150, 115},
             &tableParent);
    addTable(tabs.rows(fileTabs::UpdateTab), {"Type", "Version"}, {320, 320}, &tableParent);
    addTable(tabs.rows(fileTabs::QmfTab), {"Serial", "Date", "Sent"}, {150, 250, 80}, &tableParent);
    addTable(tabs.rows(fileTabs::ShpTab), {"Name", "Date"}, {400, 250}, &tableParent);
    addTable(tabs.rows(fileTabs::LocalizedSprayingTab), {"Name", "Date"}, {400, 250}, &tableParent);
}

objectStickFixture::~objectStickFixture()
{
    // takeFirst pairs with the append order in the constructor, so each global gets back its own
    // value.
    for (QString* global : stickGlobals)
        *global = savedGlobals.takeFirst();
}

void objectStickFixture::setListedFolders()
{
    rootDirectory_globalPath = root();
    configuration_globalPath = root() + layout.configurationDirName;
    myVrcUpdateDirPath = root() + layout.vrcUpdateDirName;
}

bool objectStickFixture::addJobCollection(const QString& name, const QByteArray& data)
{
    if (!addFile(name, data))
        return false;
    // A record with the file's name, its path on the stick and the export state "No".
    qmfFileInfoStruct record;
    record.fileName = name;
    record.filePath = path(name);
    record.exportState = QStringLiteral("No");
    tabs.qmfTab.append(record, stickListingRules::jobCollectionCells(record), false);
    return true;
}
