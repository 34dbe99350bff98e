/*
 * Keeps a tab's selected row and passes row changes to its table view by signals. Changes made
 * before setTable connects them never reach the view.
 */
#include "manager/tabs/fileTabRows.h"

#include "widgets/customListView.h"

void fileTabRows::setTable(customListView* table)
{
    view = table;
    connect(this, &fileTabRows::rowAdded, table, &customListView::addLineItem);
    // The view's selection is cleared on every removal, as removeRows also resets selectedRow.
    connect(this, &fileTabRows::rowsRemoved, table, [table](const QList<int>& indexes) {
        table->removeLineItems(indexes);
        table->clearSelection();
    });
    connect(this, &fileTabRows::rowChanged, table, [table](int index, const QStringList& cells) {
        for (int column = 0; column < cells.size(); ++column)
            table->updateLineItemContent(index, column, cells.at(column));
    });
    connect(this, &fileTabRows::selectionCleared, table, &customListView::clearSelection);
}

void fileTabRows::toggleSelection(int index)
{
    // Toggling the selected row again unselects it: index 3, then 3 again, gives -1.
    selectedRow = selectedRow == index ? -1 : index;
}

void fileTabRows::clearSelection()
{
    if (selectedRow == -1)
        return;
    selectedRow = -1;
    Q_EMIT selectionCleared();
}

void fileTabRows::removeRows(const QList<int>& indexes)
{
    selectedRow = -1;
    Q_EMIT rowsRemoved(indexes);
}
