#pragma once

#include "manager/tabs/fileTab.h"

#include <QFileInfo>
#include <QList>

// The manager's five tabs as one model: each tab's records with their rows and its selection,
// and the licence files, which have no tab. The tables follow the tabs' signals.
class fileTabs
{
public:
    enum Tab
    {
        ConfigurationTab = 0,
        UpdateTab,
        QmfTab,
        ShpTab,
        LocalizedSprayingTab,
        TabCount
    };

    fileTab<configurationFileInfoStruct> configurationTab;
    fileTab<updateFileInfoStruct> updateTab;
    fileTab<qmfFileInfoStruct> qmfTab;
    fileTab<QFileInfo> shpTab;
    fileTab<QFileInfo> localizedSprayingTab;
    QList<QFileInfo> licFileInfoList;

    // Null outside the five.
    fileTabRows* rows(int tab);
    const fileTabRows* rows(int tab) const;
    // 0 and -1 outside the five.
    int count(int tab) const;
    int selected(int tab) const;
    bool anySelected() const;
    // One selection over the five tables: a click toggles its row, the other tabs lose theirs.
    void select(int tab, int index);
    void clearSelections();
};
