#pragma once

#include <QList>
#include <QObject>
#include <QStringList>

class customListView;

// The rows of one tab's file table and its selected row. fileTab adds the records that the rows
// stand for; together they keep record i on row i. The table follows the rows' signals, as a
// view follows its model.
class fileTabRows : public QObject
{
    Q_OBJECT
public:
    fileTabRows() = default;

    // The table is made once, before the first row; it follows every later change.
    void setTable(customListView* view);
    customListView* table() const { return view; }

    // The selected row, -1 for none.
    int selected() const { return selectedRow; }
    // A click on a row: it becomes the selection, or, when it was the selected row, the table has
    // no selection any more.
    void toggleSelection(int index);
    // Clears the selection of the table when it has one.
    void clearSelection();

Q_SIGNALS:
    void rowAdded(const QStringList& cells, bool isNew);
    // In ascending order; the table's selection goes with them.
    void rowsRemoved(const QList<int>& indexes);
    void rowChanged(int index, const QStringList& cells);
    void selectionCleared();

protected:
    ~fileTabRows() override = default;

    void addRow(const QStringList& cells, bool isNew) { Q_EMIT rowAdded(cells, isNew); }
    // Removing a row shifts the rows below it, so no selected index stays right: none is kept.
    void removeRow(int index) { removeRows({index}); }
    // Several rows at once, restriped once; the selection goes as for one.
    void removeRows(const QList<int>& indexes);
    void setRowCells(int index, const QStringList& cells) { Q_EMIT rowChanged(index, cells); }

private:
    customListView* view = nullptr;
    int selectedRow = -1;
};
