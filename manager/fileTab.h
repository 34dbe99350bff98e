#pragma once

#include "manager/fileTabRows.h"
#include "manager/stickListingRules.h"
#include "workers/configurationFileInfoStruct.h"
#include "workers/qmfFileInfoStruct.h"
#include "workers/updateFileInfoStruct.h"

#include <QFileInfo>
#include <QList>

// The path on the stick that a tab's record stands for: a shape set by its ".shp" file.
QString recordPath(const configurationFileInfoStruct& record);
QString recordPath(const updateFileInfoStruct& record);
QString recordPath(const qmfFileInfoStruct& record);
QString recordPath(const QFileInfo& shpFile);

// One tab of the manager: its records, the rows of its table and its selection. A record comes
// and goes only with its row, so that record i is row i.
template <typename Record> class fileTab : public fileTabRows
{
public:
    const QList<Record>& records() const { return list; }
    int count() const { return int(list.size()); }

    void append(const Record& record, const QStringList& cells, bool isNew)
    {
        addRow(cells, isNew);
        list.append(record);
    }

    // An index outside the list removes nothing.
    void removeAt(int index)
    {
        if (index < 0 || index >= count())
            return;
        removeRow(index);
        list.removeAt(index);
    }

    // A record that changed on the stick (a rename, a sent collection), with its new cells.
    void replaceAt(int index, const Record& record, const QStringList& cells)
    {
        if (index < 0 || index >= count())
            return;
        list[index] = record;
        setRowCells(index, cells);
    }

    // The first record whose path names the file, or -1.
    int indexOfPath(const QString& path) const;

private:
    QList<Record> list;
};

template <typename Record> int fileTab<Record>::indexOfPath(const QString& path) const
{
    for (int i = 0; i < count(); ++i) {
        if (stickListingRules::sameStickPath(recordPath(list.at(i)), path))
            return i;
    }
    return -1;
}
