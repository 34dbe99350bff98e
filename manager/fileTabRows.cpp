/*
 * Keeps a tab's table and its one tracked selected index in step. Every removal goes through
 * removeRows, which clears the table's selection and the tracked index. Toggling changes only the
 * tracked index.
 */
#include "manager/fileTabRows.h"

#include "widgets/customListView.h"

void fileTabRows::setTable(customListView* table)
{
    view = table;
}

void fileTabRows::toggleSelection(int index)
{
    // With row 3 selected, a click on 3 gives -1 and a click on 5 gives 5.
    selectedRow = selectedRow == index ? -1 : index;
}

void fileTabRows::clearSelection()
{
    if (selectedRow == -1)
        return;
    view->clearSelection();
    selectedRow = -1;
}

void fileTabRows::addRow(const QStringList& cells, bool isNew)
{
    view->addLineItem(cells, isNew);
}

void fileTabRows::removeRow(int index)
{
    removeRows({index});
}

void fileTabRows::removeRows(const QList<int>& indexes)
{
    view->removeLineItems(indexes);
    view->clearSelection();
    selectedRow = -1;
}

void fileTabRows::setRowCells(int index, const QStringList& cells)
{
    // Only as many columns as the list has cells are updated.
    for (int column = 0; column < cells.size(); ++column)
        view->updateLineItemContent(index, column, cells.at(column));
}
