#pragma once

#include <QList>
#include <QStringList>

class customListView;

// The rows of one tab's file table and its selected row. fileTab adds the records that the rows
// stand for; together they keep record i on row i.
class fileTabRows
{
public:
    fileTabRows() = default;
    fileTabRows(const fileTabRows&) = delete;
    fileTabRows& operator=(const fileTabRows&) = delete;

    // The table is made once, before the first row.
    void setTable(customListView* view);
    customListView* const& table() const { return view; }

    // The selected row, -1 for none.
    const int& selected() const { return selectedRow; }
    // A click on a row: it becomes the selection, or, when it was the selected row, the table has
    // no selection any more.
    void toggleSelection(int index);
    // Clears the selection of the table when it has one.
    void clearSelection();

protected:
    ~fileTabRows() = default;

    void addRow(const QStringList& cells, bool isNew);
    // Removing a row shifts the rows below it, so no selected index stays right: none is kept.
    void removeRow(int index);
    // Several rows at once, restriped once; the selection goes as for one.
    void removeRows(const QList<int>& indexes);
    void setRowCells(int index, const QStringList& cells);

private:
    customListView* view = nullptr;
    int selectedRow = -1;
};
