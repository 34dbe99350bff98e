/*
 * Routes every per-tab query and selection change to one of the five fileTab members by its Tab
 * number, so callers can loop over tabs by index. A number outside the five gets a null, 0 or -1
 * answer. Selection stays single across tabs because each toggle clears every other tab.
 */
#include "manager/tabs/fileTabs.h"

fileTabRows* fileTabs::rows(int tab)
{
    // Shares the lookup with the const overload; casting the constness away holds because each
    // member it returns is itself non-const.
    return const_cast<fileTabRows*>(std::as_const(*this).rows(tab));
}

const fileTabRows* fileTabs::rows(int tab) const
{
    switch (tab) {
    case ConfigurationTab:
        return &configurationTab;
    case UpdateTab:
        return &updateTab;
    case QmfTab:
        return &qmfTab;
    case ShpTab:
        return &shpTab;
    case LocalizedSprayingTab:
        return &localizedSprayingTab;
    default:
        return nullptr;
    }
}

int fileTabs::count(int tab) const
{
    switch (tab) {
    case ConfigurationTab:
        return configurationTab.count();
    case UpdateTab:
        return updateTab.count();
    case QmfTab:
        return qmfTab.count();
    case ShpTab:
        return shpTab.count();
    case LocalizedSprayingTab:
        return localizedSprayingTab.count();
    default:
        return 0;
    }
}

int fileTabs::selected(int tab) const
{
    const fileTabRows* tabRows = rows(tab);
    return tabRows ? tabRows->selected() : -1;
}

bool fileTabs::anySelected() const
{
    for (int tab = 0; tab < TabCount; ++tab) {
        if (selected(tab) != -1)
            return true;
    }
    return false;
}

void fileTabs::select(int tab, int index)
{
    if (fileTabRows* chosen = rows(tab))
        chosen->toggleSelection(index);
    // Runs even when tab is outside the five, so such a call clears all five selections.
    for (int other = 0; other < TabCount; ++other) {
        if (other != tab)
            rows(other)->clearSelection();
    }
}

void fileTabs::clearSelections()
{
    for (int tab = 0; tab < TabCount; ++tab)
        rows(tab)->clearSelection();
}
